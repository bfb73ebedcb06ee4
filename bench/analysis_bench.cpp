// Time of one analysis of a segment of a real recording, at every segment size and frame length.
#include "analysis/analysis_core.h"
#include "state/analysis_state.h"
#include "state/private_heap.h"
#include "state/wave_reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

void loadSample()
{
    if (siii)
        return;
    m_hHeap = heapCreate();
    WaveReadResult wave = readWaveFile(QELM_SOURCE_DIR "/samples/speech.wav");
    heapDestroy(m_hHeap);
    m_hHeap = nullptr;
    if (!wave.accepted()) {
        std::fprintf(stderr, "bench: samples/speech.wav: %s\n", wave.message);
        std::exit(1);
    }
    replaceRecording(wave.samples.release(), int32_t(wave.count), wave.sampleFreq);
}

void BM_AnalyseSegment(benchmark::State& state)
{
    loadSample();
    releaseSegment();
    selsize = int32_t(state.range(0));
    selFreqSize = int32_t(state.range(1));
    makeSegmentAtStart();
    copySegmentAt(4000);
    remakeAnalysisArrays(selsize);
    for (auto _ : state) {
        const MapSize size = analyseSegment();
        benchmark::DoNotOptimize(size);
        benchmark::DoNotOptimize(resultPow[0]);
    }
    state.SetItemsProcessed(state.iterations() * (selsize - selFreqSize));
}

BENCHMARK(BM_AnalyseSegment)
    ->ArgNames({"segment", "frame"})
    ->ArgsProduct({{512, 1024, 2048, 4096}, {32, 64, 128}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
