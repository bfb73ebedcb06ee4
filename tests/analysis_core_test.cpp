/*
 * Checks the spectral analysis that turns a segment of samples into a power map and a phase map,
 * with one value per frame and bin. The analysis is compared with a direct DFT, with a plain
 * transcription, between instruction-set kernels, and between moved and freshly made segments;
 * smaller tests pin exact values. Tests load a segment, run the analysis, then read the shared
 * arrays resultPow and resultPhs. Each further analysis writes to those same arrays, so a test
 * that compares two runs must copy the first result before starting the second.
 */
#include "analysis/analysis_core.h"

#include "analysis_fixture.h"
#include "reference_analysis.h"
#include "state/private_heap.h"
#include "state/wave_reader.h"

#include <cmath>
#include <cstring>
#include <complex>
#include <random>

namespace {

using AnalysisCoreTest = AnalysisStateTest;

// Samples spread over the whole 16-bit range, both extremes included. The same seed repeats the
// same samples within one standard library, but uniform_int_distribution is not specified to give
// the same numbers in another, so no test should rely on particular values.
std::vector<int16_t> noise(long count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<int16_t> s(count);
    for (auto& v : s)
        v = int16_t(value(rng));
    return s;
}

// The frame count is segment length minus frame length, one less than the number of windows that
// would fit: 512 - 32 = 480, though 481 positions exist. Bins are half the frame length, so the
// bin at n/2 is left out.
TEST_F(AnalysisCoreTest, FrameAndBinCountsForEverySetting)
{
    const long segments[] = {512, 1024, 2048, 4096};
    const struct {
        int frame;
        long bins;
        long frames[4];
    } rows[] = {
        {32, 16, {480, 992, 2016, 4064}},
        {64, 32, {448, 960, 1984, 4032}},
        {128, 64, {384, 896, 1920, 3968}},
    };
    for (const auto& row : rows) {
        for (int s = 0; s < 4; ++s) {
            setSegment(noise(segments[s], 1), row.frame);
            const MapSize size = analyseSegment();
            EXPECT_EQ(size.frames, row.frames[s]) << segments[s] << "/" << row.frame;
            EXPECT_EQ(size.bins, row.bins) << segments[s] << "/" << row.frame;
            // Exactly 255 because the largest value is scaled by itself. This holds only for a
            // segment that isn't silent, which noise ensures.
            EXPECT_DOUBLE_EQ(*std::max_element(resultPow, resultPow + size.frames * size.bins), 255.0);
        }
    }
}

// Independent reference: Hamming window, direct DFT in long double, atan2 and log1p.
struct ReferenceMaps {
    // Both maps are flat and stored bin by bin: the value for bin k at frame i is at k * frames +
    // i, the same layout the tests read from resultPow and resultPhs.
    std::vector<double> pow, phs;
};

// Works in two passes, since the scale depends on the peak of the whole map: the first fills log
// power and phase and finds the peak, the second scales. Cost grows as frames * bins * n, so it
// suits only a few settings.
ReferenceMaps reference(const std::vector<int16_t>& segment, int n)
{
    const long frames = long(segment.size()) - n, bins = n / 2;
    const long double pi = 3.14159265358979323846264338327950288L;
    std::vector<long double> logPower(frames * bins), phase(frames * bins);
    long double peak = 0;
    for (long i = 0; i < frames; ++i) {
        for (long k = 0; k < bins; ++k) {
            std::complex<long double> sum = 0;
            for (int m = 0; m < n; ++m) {
                // The divisor is n - 1, not n, so the window is symmetric and both ends have
                // weight 0.08. A periodic window would differ by far more than the 1e-9 tolerance.
                const long double w = 0.54L - 0.46L * std::cos(2 * pi * m / (n - 1));
                // Taking k * m modulo n keeps the angle within one turn, where cos and sin lose
                // least precision. For n = 32, k = 15, m = 31 the product 465 becomes 17, which is
                // the same angle.
                const long double a = -2 * pi * ((k * m) % n) / n;
                sum += w * segment[i + m] * std::complex<long double>(std::cos(a), std::sin(a));
            }
            // The division must come before the power is taken, because both log1p and the 1e-16
            // threshold act on the scaled value.
            sum /= n;
            const long double p = std::norm(sum);
            logPower[k * frames + i] = std::log1p(p);
            // When the power is practically zero, the angle would be only rounding noise, so it is
            // fixed at 0, which the second pass stores as 128.
            phase[k * frames + i] = p <= 1e-16L ? 0 : std::atan2(sum.imag(), sum.real());
            peak = std::max(peak, logPower[k * frames + i]);
        }
    }
    ReferenceMaps maps;
    for (long idx = 0; idx < frames * bins; ++idx) {
        // A silent segment has peak 0; the test avoids 0 / 0 and gives a map of zeros.
        maps.pow.push_back(double(peak == 0 ? 0 : logPower[idx] * 255 / peak));
        // The divisor is 3.14, not pi, and is part of the expected result: a phase of pi gives
        // about 256.065 and -pi about -0.065. Using a more exact pi here would break the 1e-9
        // agreement.
        maps.phs.push_back(double(phase[idx] * 128 / 3.14L + 128));
    }
    return maps;
}

TEST_F(AnalysisCoreTest, AgreesWithADirectDftReference)
{
    for (const auto& [segmentLength, frameLength] : {std::pair{512, 32}, std::pair{1024, 64}, std::pair{512, 128}}) {
        const std::vector<int16_t> segment = noise(segmentLength, segmentLength + frameLength);
        const ReferenceMaps expected = reference(segment, frameLength);
        setSegment(segment, frameLength);
        const MapSize size = analyseSegment();
        // Stops the test on a size mismatch, before the loop indexes the result arrays by the
        // reference's size.
        ASSERT_EQ(long(expected.pow.size()), size.frames * size.bins);
        for (std::size_t k = 0; k < expected.pow.size(); ++k) {
            ASSERT_NEAR(resultPow[k], expected.pow[k], 1e-9) << segmentLength << "/" << frameLength << " at " << k;
            ASSERT_NEAR(resultPhs[k], expected.phs[k], 1e-9) << segmentLength << "/" << frameLength << " at " << k;
        }
    }
}

// The heap exists only while the file is read. The samples are copied out after it is destroyed,
// so this relies on wave.samples not living in that heap.
std::vector<int16_t> recording(const char* sample)
{
    m_hHeap = heapCreate();
    WaveReadResult wave = readWaveFile((std::string(QELM_SOURCE_DIR) + "/samples/" + sample).c_str());
    heapDestroy(m_hHeap);
    m_hHeap = nullptr;
    EXPECT_TRUE(wave.accepted()) << sample;
    return std::vector<int16_t>(wave.samples.get(), wave.samples.get() + wave.count);
}

// The fast analysis against the plain transcription, at every setting, on real recordings,
// silence, full-scale noise and a full-scale square wave.
TEST_F(AnalysisCoreTest, AgreesWithThePlainTranscriptionAtEverySetting)
{
    std::vector<std::pair<std::string, std::vector<int16_t>>> signals;
    for (const char* sample : {"speech.wav", "chirp.wav", "click-train.wav", "two-tones.wav"})
        signals.emplace_back(sample, recording(sample));
    signals.emplace_back("silence", std::vector<int16_t>(22050, 0));
    signals.emplace_back("noise", noise(22050, 99));
    std::vector<int16_t> square(22050);
    // Each level lasts 50 samples, starting at -32768, so one period is 100 samples.
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 50) % 2 ? 32767 : -32768;
    signals.emplace_back("square", square);

    double worst = 0;
    for (const auto& [name, samples] : signals) {
        for (int segmentLength : {512, 1024, 2048, 4096}) {
            for (int frameLength : {32, 64, 128}) {
                // Starts well inside the signal, and the remainder keeps the segment in range for
                // shorter recordings. With 22050 samples and a segment of 512 it is 7001 % 21538 =
                // 7001. Every signal must be longer than the segment, or the divisor is zero or
                // negative.
                const long start = 7001 % long(samples.size() - segmentLength);
                const std::vector<int16_t> segment(samples.begin() + start, samples.begin() + start + segmentLength);
                setSegment(segment, frameLength);
                const MapSize expected = referenceAnalysis();
                // referenceAnalysis writes to the same arrays as analyseSegment, so its maps are
                // copied before the next call replaces them.
                const std::vector<double> pow0(resultPow, resultPow + expected.frames * expected.bins);
                const std::vector<double> phs0(resultPhs, resultPhs + expected.frames * expected.bins);
                const MapSize size = analyseSegment();
                ASSERT_EQ(size.frames, expected.frames);
                ASSERT_EQ(size.bins, expected.bins);
                for (std::size_t k = 0; k < pow0.size(); ++k) {
                    worst = std::max({worst, std::abs(resultPow[k] - pow0[k]), std::abs(resultPhs[k] - phs0[k])});
                    ASSERT_NEAR(resultPow[k], pow0[k], 1e-9) << name << " " << segmentLength << "/" << frameLength << " at " << k;
                    ASSERT_NEAR(resultPhs[k], phs0[k], 1e-9) << name << " " << segmentLength << "/" << frameLength << " at " << k;
                }
            }
        }
    }
    std::printf("largest difference from the plain transcription: %.3g\n", worst);
}

// Every instruction set's kernel that this processor can run gives the same maps, to the bit.
TEST_F(AnalysisCoreTest, EveryInstructionSetGivesTheSameMaps)
{
    const std::vector<AnalysisKernel> kinds = availableAnalysisKernels();
    ASSERT_EQ(kinds.back(), AnalysisKernel::Sse2);
    std::printf("kernels on this processor: %zu\n", kinds.size());
    const std::vector<int16_t> samples = recording("two-tones.wav");
    for (int segmentLength : {512, 4096}) {
        for (int frameLength : {32, 64, 128}) {
            // One sample short of the selector's sizes, so that the last block of frames is partial.
            setSegment(std::vector<int16_t>(samples.begin() + 13, samples.begin() + 13 + segmentLength - 1), frameLength);
            std::vector<std::vector<double>> maps;
            for (AnalysisKernel kind : kinds) {
                const MapSize size = analyseSegmentWith(kind);
                std::vector<double> map(resultPow, resultPow + size.frames * size.bins);
                map.insert(map.end(), resultPhs, resultPhs + size.frames * size.bins);
                maps.push_back(map);
            }
            // The first kernel in the list is the yardstick for the others, so the index in a
            // failure message is a position in kinds. memcmp is stricter than ==, as it also tells
            // 0.0 from -0.0.
            for (std::size_t k = 1; k < maps.size(); ++k)
                EXPECT_EQ(std::memcmp(maps[k].data(), maps[0].data(), maps[0].size() * sizeof(double)), 0)
                    << "kernel " << k << " at " << segmentLength << "/" << frameLength;
        }
    }
}

// The maps of the current segment, made afresh by the fastest kernel.
std::vector<double> freshMaps(MapSize size)
{
    // Overwrites resultPow and resultPhs, so the caller must already have copied any maps it wants
    // to compare.
    const long count = size.frames * size.bins;
    analyseSegmentWith(availableAnalysisKernels().front());
    std::vector<double> fresh(resultPow, resultPow + count);
    fresh.insert(fresh.end(), resultPhs, resultPhs + count);
    return fresh;
}

// A segment that has only moved reuses the frames it shares with the last one; the maps are those
// of a fresh analysis to the bit, whatever the move: one sample either way, many, none, more than
// the frames, onto samples past the recording's end (which keep their earlier values), onto
// another recording, and after the arrays were made anew.
TEST_F(AnalysisCoreTest, AMovedSegmentGivesTheMapsOfAFreshAnalysis)
{
    const std::vector<int16_t> speech = recording("speech.wav");
    const std::vector<int16_t> chirp = recording("chirp.wav");
    for (const auto& [segmentLength, frameLength] : {std::pair{512, 32}, {1024, 64}, {4096, 128}}) {
        const auto load = [&](const std::vector<int16_t>& samples) {
            int16_t* copy = new int16_t[samples.size()];
            std::copy(samples.begin(), samples.end(), copy);
            replaceRecording(copy, int32_t(samples.size()), 44100);
        };
        // Clears what the previous setting left, so that each setting starts from its own first
        // analysis at the start of the recording, which gives the first move frames to reuse.
        resetAnalysisState();
        load(speech);
        selsize = segmentLength;
        selFreqSize = frameLength;
        makeSegmentAtStart();
        remakeAnalysisArrays(selsize);
        analyseSegment();
        const long frames = segmentLength - frameLength;
        // The last position at which the segment still fits in the speech recording. It is
        // computed once and keeps that value after the other recording is loaded.
        const long end = maxsize - segmentLength;
        // Positions are absolute, so each move's distance depends on the entry before it, and
        // reordering changes what is tested. With 480 frames, going from 5 to 484 shifts by 479
        // and leaves one shared frame; going on to 964 shifts by 480 and leaves none.
        const struct {
            const char* what;
            long position;
        } moves[] = {
            {"forward one", 1},          {"back one", 0},           {"forward some", 37},       {"back some", 5},
            {"to the last shared frame", 5 + frames - 1}, {"by all the frames", 5 + 2 * frames - 1},
            {"back by more", 3},         {"not at all", 3},         {"near the end", end - 3},  {"past the end", end + 50},
            {"back from past the end", end + 20}, {"another recording", end + 20}, {"back into the recording", 99},
            {"arrays made anew", 100},
        };
        for (const auto& move : moves) {
            // Loaded before the segment is copied, at the same position as the previous move, so
            // only the samples differ: an analysis that looked at the position alone would wrongly
            // keep the old maps.
            if (std::string(move.what) == "another recording")
                load(chirp);
            if (std::string(move.what) == "arrays made anew") {
                remakeAnalysisArrays(selsize);
                // The move from 99 to 100 would normally share nearly all its frames. Filling the
                // new array with 7.0 makes any frame wrongly taken as already computed show up in
                // the comparison.
                std::fill(resultPhs, resultPhs + long(selsize) * selFreqSize, 7.0);
            }
            copySegmentAt(move.position);
            const MapSize size = analyseSegment();
            ASSERT_EQ(size.frames, frames);
            const long count = size.frames * size.bins;
            // Must be copied before freshMaps runs, as that replaces the contents of both arrays.
            const std::vector<double> moved = [&] {
                std::vector<double> maps(resultPow, resultPow + count);
                maps.insert(maps.end(), resultPhs, resultPhs + count);
                return maps;
            }();
            const std::vector<double> fresh = freshMaps(size);
            EXPECT_EQ(std::memcmp(moved.data(), fresh.data(), moved.size() * sizeof(double)), 0)
                << move.what << " at " << segmentLength << "/" << frameLength;
        }
    }
}

// With 512 samples and a frame of 64 there are 448 frames. The last starts at 447 and ends at
// sample 510, so sample 511 is never read.
TEST_F(AnalysisCoreTest, TheLastSampleOfTheSegmentChangesNothing)
{
    std::vector<int16_t> segment = noise(512, 3);
    setSegment(segment, 64);
    const MapSize size = analyseSegment();
    const std::vector<double> pow0(resultPow, resultPow + size.frames * size.bins);
    const std::vector<double> phs0(resultPhs, resultPhs + size.frames * size.bins);
    // Flipping all bits always gives a different value, whatever the noise produced, and stays
    // within 16 bits: 0 becomes -1 and 32767 becomes -32768.
    segment.back() = int16_t(~segment.back());
    setSegment(segment, 64);
    analyseSegment();
    EXPECT_EQ(std::vector<double>(resultPow, resultPow + pow0.size()), pow0);
    EXPECT_EQ(std::vector<double>(resultPhs, resultPhs + phs0.size()), phs0);
}

// Covers both special cases of silence: a zero peak must not lead to 0 / 0, and a phase of 0 is
// stored as 128. Both values are exact, so no tolerance is needed.
TEST_F(AnalysisCoreTest, SilenceGivesPowerZeroAndPhase128)
{
    setSegment(std::vector<int16_t>(1024, 0), 64);
    const MapSize size = analyseSegment();
    for (long k = 0; k < size.frames * size.bins; ++k) {
        ASSERT_EQ(resultPow[k], 0.0);
        ASSERT_EQ(resultPhs[k], 128.0);
    }
}

TEST_F(AnalysisCoreTest, AConstantPeaksAlongBinZero)
{
    setSegment(std::vector<int16_t>(512, 1000), 32);
    const MapSize size = analyseSegment();
    for (long i = 0; i < size.frames; ++i) {
        // Every frame sees the same samples, so bin 0 reaches the peak in all of them; the small
        // tolerance allows for rounding between frames.
        EXPECT_NEAR(pow(i, 0, size.frames), 255.0, 1e-12);
        for (long j = 1; j < size.bins; ++j)
            EXPECT_LT(pow(i, j, size.frames), 255.0);
    }
}

TEST_F(AnalysisCoreTest, ASinusoidAtABinPeaksInItsRowInEveryFrame)
{
    for (int n : {32, 64, 128}) {
        // The lowest bin above zero, a low one and the highest bin in the map, for instance 1, 3
        // and 15 when n is 32. The sinusoid makes j0 whole cycles in n samples, which centres it
        // on that bin.
        for (int j0 : {1, 3, n / 2 - 1}) {
            std::vector<int16_t> segment(1024);
            for (int k = 0; k < 1024; ++k)
                segment[k] = int16_t(std::lround(20000 * std::sin(2 * M_PI * j0 * k / n + 0.3)));
            setSegment(segment, n);
            const MapSize size = analyseSegment();
            for (long i = 0; i < size.frames; ++i) {
                long best = 0;
                for (long j = 1; j < size.bins; ++j)
                    if (pow(i, j, size.frames) > pow(i, best, size.frames))
                        best = j;
                ASSERT_EQ(best, j0) << "n " << n << " frame " << i;
            }
            // Frames are one sample apart, so the phase advances by 2 * pi * j0 / n from one to
            // the next. For n = 32 and j0 = 1 that is about 8 on the stored scale, which shows
            // that phase is measured from each frame's own start.
            EXPECT_NE(phs(0, j0, size.frames), phs(1, j0, size.frames));
        }
    }
}

TEST_F(AnalysisCoreTest, APhaseOfExactlyPiIsStoredUnclamped)
{
    // A negative constant: bin 0 lies on the negative real axis, phase +pi.
    setSegment(std::vector<int16_t>(512, -300), 32);
    const MapSize size = analyseSegment();
    // The imaginary part must come out as +0, since atan2 would turn -0 into -pi and store about
    // -0.065. The comparison below is exact, so it also depends on multiplying by 128 before
    // dividing by 3.14.
    const double expected = 3.141592653589793 * 128.0 / 3.14 + 128.0;
    EXPECT_NEAR(expected, 256.0649, 1e-4);
    for (long i = 0; i < size.frames; ++i)
        ASSERT_EQ(phs(i, 0, size.frames), expected);
}

} // namespace
