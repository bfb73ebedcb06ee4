// The WAV reader's chunk search on files built to make it work: 2 GiB of zeros with and without a
// RIFF/WAVE header in front (every 8 bytes an empty chunk), and a good file whose JUNK chunk
// declares nearly 4 GiB. The files are sparse, made once and read once before the timing, so the
// reads come from the page cache.
#include "state/analysis_state.h"
#include "state/private_heap.h"
#include "state/wave_reader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t kZerosBytes = 2ull << 30;

void put32(std::string& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b += char(v >> (8 * i));
}

std::vector<std::string>& madeFiles()
{
    static std::vector<std::string> files;
    return files;
}

void removeMadeFiles()
{
    for (const std::string& path : madeFiles())
        ::unlink(path.c_str());
}

// A sparse file: head at offset 0, tail at tailAt, zeros elsewhere, size bytes in all.
std::string makeFile(const char* name, const std::string& head, uint64_t size, uint64_t tailAt = 0, const std::string& tail = {})
{
    const std::string path = "/tmp/qelm-bench-" + std::to_string(::getpid()) + "-" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(head.data(), 1, head.size(), f) != head.size() || ::ftruncate(fileno(f), off_t(size)) != 0 ||
        (!tail.empty() && (std::fseek(f, long(tailAt), SEEK_SET) != 0 || std::fwrite(tail.data(), 1, tail.size(), f) != tail.size()))) {
        std::fprintf(stderr, "bench: cannot make %s\n", path.c_str());
        std::exit(1);
    }
    std::fclose(f);
    if (madeFiles().empty())
        std::atexit(removeMadeFiles);
    madeFiles().push_back(path);
    return path;
}

std::string openEndedWaveHeader()
{
    std::string h = "RIFF";
    put32(h, 0xffffffffu);
    return h + "WAVE";
}

bool readsAs(const std::string& path, const char* expected)
{
    m_hHeap = heapCreate();
    const WaveReadResult result = readWaveFile(path.c_str());
    heapDestroy(m_hHeap);
    m_hHeap = nullptr;
    return (expected == nullptr) == result.accepted() && (!expected || std::string(expected) == result.message);
}

void readFile(benchmark::State& state, const std::string& path, const char* expected)
{
    if (!readsAs(path, expected)) // also brings the file into the page cache
        state.SkipWithError("unexpected answer");
    for (auto _ : state)
        benchmark::DoNotOptimize(readsAs(path, expected));
}

void BM_ReaderZeros2GiB(benchmark::State& state)
{
    static const std::string path = makeFile("zeros.wav", {}, kZerosBytes);
    readFile(state, path, "riff chunk not found");
}

void BM_ReaderHeaderAndZeros2GiB(benchmark::State& state)
{
    static const std::string path = makeFile("header-zeros.wav", openEndedWaveHeader(), kZerosBytes);
    readFile(state, path, "format chunk not found");
}

void BM_ReaderHugeJunkChunk(benchmark::State& state)
{
    std::string head = openEndedWaveHeader() + "JUNK";
    const uint32_t junk = 0xfffff000u;
    put32(head, junk);
    std::string tail = "fmt ";
    put32(tail, 16);
    tail += std::string("\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00", 16);
    tail += "data";
    put32(tail, 2000);
    tail += std::string(2000, '\x01');
    const uint64_t tailAt = head.size() + uint64_t(junk);
    static const std::string path = makeFile("huge-junk.wav", head, tailAt + tail.size(), tailAt, tail);
    readFile(state, path, nullptr);
}

} // namespace

BENCHMARK(BM_ReaderZeros2GiB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReaderHeaderAndZeros2GiB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReaderHugeJunkChunk)->Unit(benchmark::kMicrosecond);
