// The analysis at every segment size and frame length on a real recording, side by side with a
// peer that computes the same maps with FFTW and the C library, as an engineer would with the
// field's standard tools. After the timings: each setting's ratio and the largest difference
// between the two sets of maps.
#include "analysis/analysis_core.h"
#include "state/analysis_state.h"
#include "state/private_heap.h"
#include "state/wave_reader.h"

#include "summary_reporter.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr long kSegments[] = {512, 1024, 2048, 4096};
constexpr int kFrames[] = {32, 64, 128};
constexpr long kPosition = 4000;

std::vector<int16_t> loadSample()
{
    m_hHeap = heapCreate();
    WaveReadResult wave = readWaveFile(QELM_SOURCE_DIR "/samples/speech.wav");
    heapDestroy(m_hHeap);
    m_hHeap = nullptr;
    if (!wave.accepted()) {
        std::fprintf(stderr, "bench: samples/speech.wav: %s\n", wave.message);
        std::exit(1);
    }
    return std::vector<int16_t>(wave.samples.get(), wave.samples.get() + wave.count);
}

const std::vector<int16_t>& recording()
{
    static const std::vector<int16_t> samples = loadSample();
    return samples;
}

// Puts the segment at kPosition into the analysis state, with arrays as a selector makes them.
void prepareState(long segmentLength, int frameLength)
{
    resetAnalysisState();
    siii = new int16_t[recording().size()];
    std::copy(recording().begin(), recording().end(), siii);
    maxsize = int32_t(recording().size());
    sampleFreq = 44100;
    selsize = int32_t(segmentLength);
    selFreqSize = frameLength;
    makeSegmentAtStart();
    copySegmentAt(kPosition);
    remakeAnalysisArrays(selsize);
}

// The same maps with FFTW: one plan per frame length made once with FFTW_MEASURE, a real-to-complex
// transform of each Hamming-windowed frame, then power, atan2 phase and log1p for the lower half.
class FftwPeer {
public:
    explicit FftwPeer(int n) : n_(n), window_(n)
    {
        in_ = fftw_alloc_real(std::size_t(n));
        out_ = fftw_alloc_complex(std::size_t(n / 2 + 1));
        plan_ = fftw_plan_dft_r2c_1d(n, in_, out_, FFTW_MEASURE);
        for (int i = 0; i < n; ++i)
            window_[i] = 0.54 - 0.46 * std::cos(2 * M_PI * i / (n - 1));
    }
    ~FftwPeer()
    {
        fftw_destroy_plan(plan_);
        fftw_free(in_);
        fftw_free(out_);
    }
    FftwPeer(const FftwPeer&) = delete;
    FftwPeer& operator=(const FftwPeer&) = delete;

    void analyse(const int16_t* segment, long segmentLength, double* pow, double* phs)
    {
        const long frames = segmentLength - n_, bins = n_ / 2;
        double peak = 0;
        for (long i = 0; i < frames; ++i) {
            for (int j = 0; j < n_; ++j)
                in_[j] = segment[i + j] * window_[j];
            fftw_execute(plan_);
            for (long b = 0; b < bins; ++b) {
                const double re = out_[b][0] / n_, im = out_[b][1] / n_;
                const double p = re * re + im * im;
                const double logPower = std::log1p(p);
                peak = std::max(peak, logPower);
                pow[b * frames + i] = logPower;
                phs[b * frames + i] = (p <= 1e-16 ? 0.0 : std::atan2(im, re)) * 128.0 / 3.14 + 128.0;
            }
        }
        for (long k = 0; k < frames * bins; ++k)
            pow[k] = peak == 0 ? 0.0 : pow[k] * 255.0 / peak;
    }

private:
    int n_;
    std::vector<double> window_;
    double* in_;
    fftw_complex* out_;
    fftw_plan plan_;
};

FftwPeer& peerFor(int n)
{
    static std::map<int, std::unique_ptr<FftwPeer>> peers;
    auto& peer = peers[n];
    if (!peer)
        peer = std::make_unique<FftwPeer>(n);
    return *peer;
}

// The whole analysis of a segment, as after a load or a new size (a segment that has only moved
// reuses the frames it shares with the last one; BM_AnalysisOneSampleOn measures that).
void BM_Analysis(benchmark::State& state)
{
    prepareState(state.range(0), int(state.range(1)));
    const AnalysisKernel fastest = availableAnalysisKernels().front();
    for (auto _ : state) {
        const MapSize size = analyseSegmentWith(fastest);
        benchmark::DoNotOptimize(size);
        benchmark::ClobberMemory();
    }
}

// The segment moved by one sample, forward and back in turn.
void BM_AnalysisOneSampleOn(benchmark::State& state)
{
    prepareState(state.range(0), int(state.range(1)));
    analyseSegment();
    long position = kPosition;
    for (auto _ : state) {
        copySegmentAt(position ^= 1);
        const MapSize size = analyseSegment();
        benchmark::DoNotOptimize(size);
        benchmark::ClobberMemory();
    }
}

void BM_FftwPeer(benchmark::State& state)
{
    const long segmentLength = state.range(0);
    const int n = int(state.range(1));
    FftwPeer& peer = peerFor(n);
    std::vector<double> pow(std::size_t(segmentLength * n)), phs(pow.size());
    const int16_t* segment = recording().data() + kPosition;
    for (auto _ : state) {
        peer.analyse(segment, segmentLength, pow.data(), phs.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Analysis)->ArgNames({"segment", "frame"})->ArgsProduct({{512, 1024, 2048, 4096}, {32, 64, 128}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalysisOneSampleOn)->ArgNames({"segment", "frame"})->ArgsProduct({{512, 4096}, {32, 128}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftwPeer)->ArgNames({"segment", "frame"})->ArgsProduct({{512, 1024, 2048, 4096}, {32, 64, 128}})->Unit(benchmark::kMillisecond);

double largestDifference(long segmentLength, int n)
{
    prepareState(segmentLength, n);
    const MapSize size = analyseSegment();
    std::vector<double> pow(std::size_t(segmentLength * n)), phs(pow.size());
    peerFor(n).analyse(seliii, segmentLength, pow.data(), phs.data());
    double worst = 0;
    for (long k = 0; k < size.frames * size.bins; ++k)
        worst = std::max({worst, std::abs(resultPow[k] - pow[k]), std::abs(resultPhs[k] - phs[k])});
    return worst;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-8s %-6s %12s %12s %8s %16s\n", "segment", "frame", "analysis ms", "FFTW peer ms", "ratio", "largest diff");
    for (long segment : kSegments) {
        for (int frame : kFrames) {
            const std::string args = "/segment:" + std::to_string(segment) + "/frame:" + std::to_string(frame);
            const double ours = reporter.milliseconds("BM_Analysis" + args);
            const double peer = reporter.milliseconds("BM_FftwPeer" + args);
            std::printf("%-8ld %-6d %12.3f %12.3f %8.3f %16.3g\n", segment, frame, ours, peer, ours / peer,
                        largestDifference(segment, frame));
        }
    }
    benchmark::Shutdown();
    return 0;
}
