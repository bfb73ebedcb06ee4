/*
 * Works out page starts and labels for excerpts of a long file, and tries whether the wave reader
 * accepts one.
 */
#include "commands/import.h"

#include "state/byte_source.h"

#include "import/time_text.h"
#include "state/analysis_state.h"
#include "state/private_heap.h"
#include "state/wave_reader.h"

#include <algorithm>

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool waveReaderTakes(const std::string& path)
{
    const std::unique_ptr<ByteSource> file = openFileByteSource(path.c_str());
    if (!file)
        return false;
    // The trial read gets a heap of its own, destroyed once accepted() is in a bool.
    PrivateHeap* const heap = heapCreate();
    const bool taken = readWaveFile(*file, heap).accepted();
    heapDestroy(heap);
    return taken;
}

std::string excerptLabel(const std::string& name, int64_t start) { return name + ' ' + timeText(start); }

int64_t pageStart(Page page, int64_t start, int64_t length)
{
    // In a file of 2.5 pages last is 1.5 pages: Next from page 1 stops there, and Prev then gives
    // 0.5.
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
