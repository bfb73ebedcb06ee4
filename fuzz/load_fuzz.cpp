// libFuzzer target: the whole path from a file's bytes to the pictures. The input is a few user
// actions followed by a file; the file is loaded through "select WAVE" (from memory: a memfd),
// then the actions run the selectors, the slider and the buttons, with the analysis and the
// drawing behind them. The sanitizers catch every bad access; the state is checked after each action.
//
// Input: byte 0 = number of actions (mod 9), then 3 bytes per action (kind, 16-bit argument),
// then the file.
#include "fresh_window.h"
#include "state/analysis_state.h"
#include "window/newwin000.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int memoryFile = -1;

std::string memoryFilePath() { return "/proc/self/fd/" + std::to_string(memoryFile); }

void checkState()
{
    if (siii && (maxsize < 0 || maxsize > 22050 || sampleFreq != 44100))
        std::abort();
    if (seliii && (selsize > maxsize || (selsize != 512 && selsize != 1024 && selsize != 2048 && selsize != 4096)))
        std::abort();
    if (seliii && selFreqSize != 32 && selFreqSize != 64 && selFreqSize != 128)
        std::abort();
}

void act(uint8_t kind, unsigned argument)
{
    static const char* const segments[] = {"512", "1024", "2048", "4096"};
    static const char* const frames[] = {"32", "64", "128"};
    switch (kind % 7) {
    case 0: newcomb_000->userChoose(segments[argument % 4]); break;
    case 1: newcomb_001->userChoose(frames[argument % 3]); break;
    case 2: newvsli_000->userMoveTo(long(argument) - 1000, false); break;
    case 3: newvsli_000->execProcedure(WSEV_ACTIVATE); break;
    case 4: newvbtn_001->execProcedure(WSEV_ACTIVATE); break;
    case 5: newvbtn_002->execProcedure(WSEV_ACTIVATE); break;
    case 6: newvsli_000->userMoveTo(long(argument) * 4, true); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startApplicationOffscreen(argc, argv);
    memoryFile = memfd_create("qelm-fuzz-file", MFD_CLOEXEC);
    if (memoryFile < 0)
        std::abort();
    WSGFsetDialogAnswers([](const WSCfileSelect&) { return std::optional<std::string>(memoryFilePath()); },
                         [](const WSCmessageDialog&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t actions = data[0] % 9;
    if (size < 1 + 3 * actions)
        return 0;
    const uint8_t* file = data + 1 + 3 * actions;
    const std::size_t fileSize = size - 1 - 3 * actions;
    if (ftruncate(memoryFile, 0) != 0 || pwrite(memoryFile, file, fileSize, 0) != ssize_t(fileSize))
        std::abort();

    buildFreshWindow();
    newvbtn_000->execProcedure(WSEV_ACTIVATE);
    checkState();
    for (std::size_t i = 0; i < actions; ++i) {
        const uint8_t* a = data + 1 + 3 * i;
        act(a[0], unsigned(a[1]) | unsigned(a[2]) << 8);
        checkState();
    }
    return 0;
}
