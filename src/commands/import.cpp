#include "commands/import.h"

#include "commands/live.h"
#include "commands/open.h"
#include "commands/record.h"
#include "import/time_text.h"
#include "state/analysis_state.h"
#include "state/private_heap.h"
#include "state/wave_reader.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

struct Imported {
    std::string path;
    Excerpt excerpt;
    uint64_t generation = 0; // the recording generation its excerpt was loaded as
};

std::optional<Imported> imported;

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool excerptHeld() { return imported && imported->generation == recordingGeneration && siii; }

// Whether "select WAVE" takes the file, read as it reads it.
bool waveReaderTakes(const std::string& path)
{
    PrivateHeap* const held = m_hHeap;
    m_hHeap = heapCreate();
    const bool taken = readWaveFile(path.c_str()).accepted();
    heapDestroy(m_hHeap);
    m_hHeap = held;
    return taken;
}

} // namespace

std::string excerptLabel(const std::string& name, int64_t start) { return name + ' ' + timeText(start); }

int64_t pageStart(Page page, int64_t start, int64_t length)
{
    const int64_t last = std::max<int64_t>(0, length - kMaxSamples);
    switch (page) {
    case Page::Next:
        return std::min(start + kMaxSamples, last);
    case Page::Prev:
        return std::max<int64_t>(0, start - kMaxSamples);
    case Page::First:
        return 0;
    case Page::Last:
        return last;
    }
    return start;
}

std::optional<std::string> importFile(const std::string& path, int64_t start)
{
    const std::string name = baseName(path);
    if (!excerptHeld() && !mayDropRecording())
        return std::nullopt;
    ImportResult result = importExcerpt(path, start);
    if (!result.excerpt)
        return "cannot import " + name + ": " + result.reason;
    stopLive(); // the file replaces the live sound
    if (const std::optional<std::string> problem = openSamplesAs(excerptLabel(name, start), result.excerpt->samples))
        return "cannot import " + name + ": " + *problem;
    imported = Imported{path, std::move(*result.excerpt), recordingGeneration};
    return std::nullopt;
}

std::optional<std::string> openOrImport(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || waveReaderTakes(path)) {
        openAsIfChosen(path);
        return std::nullopt;
    }
    return importFile(path, 0);
}

std::optional<std::string> seekImported(int64_t start)
{
    if (!excerptHeld())
        return std::string("nothing is imported");
    if (start == imported->excerpt.start)
        return std::nullopt;
    const std::string path = imported->path; // importing replaces what imported holds
    return importFile(path, start);
}

std::optional<std::string> pageImported(Page page)
{
    if (!excerptHeld())
        return std::string("nothing is imported");
    return seekImported(pageStart(page, imported->excerpt.start, imported->excerpt.length));
}

const Excerpt* heldExcerpt() { return excerptHeld() ? &imported->excerpt : nullptr; }
