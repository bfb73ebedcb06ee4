// libFuzzer target: the import path from any bytes: decoding (libsndfile, or FFmpeg for MP4/AAC),
// resampling, loading the excerpt and analysing it, then a page move.
//
// Input: byte 0 = where the excerpt starts (in twentieths of a second), byte 1 = the page move
// (mod 5: none, next, prev, first, last), then the file.
#include "fresh_window.h"
#include "import/excerpt.h"
#include "session/session.h"
#include "state/analysis_state.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int memoryFile = -1;

void checkState()
{
    if (siii && (maxsize < 1 || maxsize > 22050 || sampleFreq != 44100))
        std::abort();
    const Held& held = session::held();
    if (held.source == Source::ImportedFile && (held.start < 0 || held.start >= held.length || held.length - held.start < maxsize))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startApplicationOffscreen(argc, argv);
    memoryFile = memfd_create("qelm-fuzz-import", MFD_CLOEXEC);
    if (memoryFile < 0)
        std::abort();
    WSGFsetDialogAnswers(nullptr, [](const WSCmessageDialog&) {});
    // The import module is loaded at the first import: here, so that its code is instrumented
    // from the first input on.
    importExcerpt("/nonexistent", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t* file = data + 2;
    const std::size_t fileSize = size - 2;
    if (ftruncate(memoryFile, 0) != 0 || pwrite(memoryFile, file, fileSize, 0) != ssize_t(fileSize))
        std::abort();

    buildFreshWindow();
    session::install(false);
    session::importFile("/proc/self/fd/" + std::to_string(memoryFile), int64_t(data[0]) * 2205);
    checkState();
    static const Page kPages[] = {Page::Next, Page::Prev, Page::First, Page::Last};
    if (data[1] % 5 != 0) {
        session::page(kPages[data[1] % 5 - 1]);
        checkState();
    }
    return 0;
}
