#include "analysis/analysis_core.h"

#include "analysis/fft.h"
#include "analysis/vector_math.h"
#include "state/analysis_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

// Consecutive frames are independent and share every table, so several of them are transformed at
// once, one per vector lane. Each lane performs the operations of the scalar kernel (window, bit
// reversal, butterflies) in the same order, leaving out only butterflies whose results are
// conjugates of others, so the spectra are the scalar kernel's to the bit, and so is the power
// (scaled by 1/n^2 instead of dividing by n first, the same bits); phase and logarithm come from
// vmath, within a few parts in 10^12 of the exact values, the same bits in every kernel.

namespace {

using vmath::v2d;
using vmath::v4d;
using vmath::v8d;

constexpr double kTwoPi = 6.283185307179586;
// phase * 128.0 / 3.14 as one multiplication: within an ulp of the quotient, and a division per
// value cheaper.
constexpr double kPhaseScale = 128.0 / kPhaseMapPi;

constexpr int kMostLanes = 8;

// Room for n vectors of the widest kind, aligned for whole-vector loads and stores.
struct LanesDeleter {
    void operator()(double* p) const { ::operator delete[](p, std::align_val_t(64)); }
};

double* lanes(int n)
{
    return static_cast<double*>(::operator new[](sizeof(double) * kMostLanes * std::size_t(n), std::align_val_t(64)));
}

// Everything that depends only on the frame length, made once per length, with the work space
// of one block of frames.
struct Plan {
    explicit Plan(int n) : n(n), window(n), sintbl(n + n / 4), bitrev(n), re(lanes(n)), im(lanes(n))
    {
        for (int i = 0; i < n; ++i)
            window[i] = 0.54 - 0.46 * std::cos(i * kTwoPi / (n - 1)); // the Hamming weights, as windowed
        make_sintbl(n, sintbl.data());
        make_bitrev(n, bitrev.data());
    }
    int n;
    std::vector<double> window;
    std::vector<double> sintbl;
    std::vector<int> bitrev;
    std::unique_ptr<double[], LanesDeleter> re, im;
};

Plan& planFor(int n)
{
    static std::array<std::unique_ptr<Plan>, 31> plans;
    int log2 = 0;
    while ((1 << log2) < n)
        ++log2;
    if (!plans[log2])
        plans[log2] = std::make_unique<Plan>(n);
    return *plans[log2];
}

// The segment as doubles, kept between runs so that a run allocates nothing once warm.
std::vector<double>& segmentScratch()
{
    static std::vector<double> scratch;
    return scratch;
}

// The twiddle factor (c, s) of a butterfly: 1 and -i have exact tables entries (1, 0) and (0, 1),
// so their multiplications can be left out without changing a bit (only the sign of a zero, which
// no map value sees).
enum class Twiddle { One, MinusI, Other };

// One radix-2 butterfly in registers: the operations of the scalar transform, in its order.
template <Twiddle T, class V>
VMATH_INLINE void butterfly(V& ar, V& ai, V& br, V& bi, double c, double s)
{
    V dx, dy;
    if constexpr (T == Twiddle::One) {
        dx = br;
        dy = bi;
    } else if constexpr (T == Twiddle::MinusI) {
        dx = bi;
        dy = -br;
    } else {
        dx = s * bi + c * br;
        dy = c * bi - s * br;
    }
    br = ar - dx;
    bi = ai - dy;
    ar = ar + dx;
    ai = ai + dy;
}

// The input is real, so after every stage each block of 2k values holds the transform of a real
// sequence, which is conjugate-symmetric: Y[2k - j] = conj(Y[j]). Only Y[0] .. Y[k] of a block are
// kept, which halves the butterflies: the one of twiddle j gives Y[j] and Y[j + k], and the latter is
// kept as its conjugate Y[k - j], in the upper half of the first block, which holds nothing. The
// twiddle table is symmetric to the bit (entry k - j is minus the conjugate of entry j) and rounding
// is symmetric, so the values kept are those of the whole transform, to the bit.
template <class V>
VMATH_INLINE void halfStage(V* re, V* im, const double* sintbl, int n, int k)
{
    const int n4 = n / 4, stride = n / (2 * k);
    for (int i = 0; i < n; i += 2 * k) {
        V ar = re[i], ai = im[i], br = re[i + k], bi = im[i + k];
        butterfly<Twiddle::One>(ar, ai, br, bi, 1.0, 0.0);
        re[i] = ar, im[i] = ai, re[i + k] = br, im[i + k] = bi;
    }
    for (int j = 1; j < k / 2; ++j) {
        const double c = sintbl[j * stride + n4], s = sintbl[j * stride];
        for (int i = 0; i < n; i += 2 * k) {
            V ar = re[i + j], ai = im[i + j], br = re[i + k + j], bi = im[i + k + j];
            butterfly<Twiddle::Other>(ar, ai, br, bi, c, s);
            re[i + j] = ar, im[i + j] = ai, re[i + k - j] = br, im[i + k - j] = -bi;
        }
    }
    // Twiddle -i: Y[k + k/2] is the conjugate of Y[k/2], so only the sum is needed.
    for (int i = k / 2; i < n; i += 2 * k) {
        V ar = re[i], ai = im[i], br = re[i + k], bi = im[i + k];
        butterfly<Twiddle::MinusI>(ar, ai, br, bi, 0.0, 1.0);
        re[i] = ar, im[i] = ai;
    }
}

// Where a run of the kernel puts what it makes of frames first .. end - 1: maps whose rows hold
// `stride` frames, bin b of frame i at b * stride + i + ringShift (they are rings, see LastAnalysis).
struct Output {
    long end;
    long stride;
    double* logPower;  // ln(1 + power), not yet scaled
    double* phase;     // the scaled phase
    double* framePeak; // the largest ln(1 + power) of each frame
    long ringShift;
};

// Frames first .. first + kLanes - 1 (all of them before out.end when Full; otherwise indices
// from out.end on repeat the last frame and are not stored).
template <class V, class Ops, bool Full>
VMATH_INLINE void analyseFrameBlock(Plan& plan, const double* segment, long first, const Output& out)
{
    constexpr int kLanes = vmath::Traits<V>::lanes;
    // Unaligned access to kLanes consecutive doubles.
    typedef double VU __attribute__((vector_size(sizeof(V)), aligned(8)));
    const int n = plan.n;
    const double* w = plan.window.data();
    const double* sintbl = plan.sintbl.data();
    V* re = reinterpret_cast<V*>(plan.re.get());
    V* im = reinterpret_cast<V*>(plan.im.get());
    // Frames start one sample apart, so sample j of every lane's frame is one vector load away;
    // a last, partial block repeats its last frame instead. It has code of its own, which keeps
    // the lane-by-lane stores out of the full blocks' loops.
    long frame[kLanes];
    for (int l = 0; l < kLanes; ++l)
        frame[l] = first + l < out.end ? first + l : out.end - 1;
    // Forced inline: a lambda of its own would be built without the caller's instruction set, and
    // would hand its vector back under another calling convention.
    const auto windowed = [&](int k) __attribute__((always_inline)) {
        const int j = plan.bitrev[k];
        V samples;
        if constexpr (Full) {
            samples = *reinterpret_cast<const VU*>(segment + first + j);
        } else {
            for (int l = 0; l < kLanes; ++l)
                samples[l] = segment[frame[l] + j];
        }
        return w[j] * samples;
    };

    // Window and bit reversal while loading, then the first two butterfly stages at once. Their
    // twiddles are 1 and -i and the input is real, so they come down to sums and differences;
    // the only change from the general butterfly is the sign of some zeros, which no map value sees.
    // Y[3] of each block is the conjugate of Y[1] and is not kept.
    for (int k = 0; k < n; k += 4) {
        const V a = windowed(k), b = windowed(k + 1), c = windowed(k + 2), d = windowed(k + 3);
        const V ab = a + b, cd = c + d;
        re[k] = ab + cd;
        re[k + 1] = a - b;
        re[k + 2] = ab - cd;
        im[k] = vmath::splat<V>(0.0);
        im[k + 1] = d - c;
        im[k + 2] = vmath::splat<V>(0.0);
    }
    const int bins = n / 2;
    for (int k = 4; k < bins; k *= 2)
        halfStage(re, im, sintbl, n, k);

    if (n > 4) {
        // The last stage, of which only bins 0 .. n/2 - 1 are wanted: the butterfly of twiddle b
        // gives bin b and, as the conjugate of its other output, bin n/2 - b, kept in the free
        // upper half of the first block.
        const int n4 = n / 4;
        for (int b = 0; b <= n4; ++b) {
            V xr = re[b], xi = im[b], upperRe = re[b + bins], upperIm = im[b + bins];
            if (b == 0) {
                butterfly<Twiddle::One>(xr, xi, upperRe, upperIm, 1.0, 0.0);
            } else if (b == n4) {
                butterfly<Twiddle::MinusI>(xr, xi, upperRe, upperIm, 0.0, 1.0);
            } else {
                butterfly<Twiddle::Other>(xr, xi, upperRe, upperIm, sintbl[b + n4], sintbl[b]);
                re[bins - b] = upperRe, im[bins - b] = -upperIm;
            }
            re[b] = xr, im[b] = xi;
        }
    }

    // n is a power of two, so dividing by n and squaring is the same as squaring and multiplying
    // by 1/n^2, to the bit; and the phase does not depend on the scale.
    const double inverseNSquared = 1.0 / (double(n) * n);
    V largest = vmath::splat<V>(0.0);
    for (int b = 0; b < bins; ++b) {
        const V xr = re[b], xi = im[b];
        const V p = (xi * xi + xr * xr) * inverseNSquared;
        const vmath::PhaseAndLog<V> measures = vmath::phaseAndLog<Ops>(xi, xr, p + 1.0);
        const V logPower = measures.log;
        largest = logPower > largest ? logPower : largest;
        // Phase 0 at power 1e-16 and below, which also covers the NaN phase of a zero bin.
        const V scaledPhase = (p <= 1e-16 ? vmath::splat<V>(0.0) : measures.phase * kPhaseScale) + 128.0;
        double* powRow = out.logPower + long(b) * out.stride + first + out.ringShift;
        double* phsRow = out.phase + long(b) * out.stride + first + out.ringShift;
        if constexpr (Full) {
            *reinterpret_cast<VU*>(powRow) = logPower;
            *reinterpret_cast<VU*>(phsRow) = scaledPhase;
        } else {
            for (long l = 0; first + l < out.end; ++l) {
                powRow[l] = logPower[l];
                phsRow[l] = scaledPhase[l];
            }
        }
    }
    if constexpr (Full) {
        *reinterpret_cast<VU*>(out.framePeak + first + out.ringShift) = largest;
    } else {
        for (long l = 0; first + l < out.end; ++l)
            out.framePeak[first + l + out.ringShift] = largest[l];
    }
}

// Frames first .. out.end - 1 for one vector kind and its instruction set's steps (Ops).
template <class V, class Ops>
VMATH_INLINE void analyseFrames(Plan& plan, const double* segment, long first, const Output& out)
{
    constexpr int kLanes = vmath::Traits<V>::lanes;
    for (; first + kLanes <= out.end; first += kLanes)
        analyseFrameBlock<V, Ops, true>(plan, segment, first, out);
    if (first < out.end)
        analyseFrameBlock<V, Ops, false>(plan, segment, first, out);
}

// to[k] = from[k] * factor, kLanes values at a time.
template <class V>
VMATH_INLINE void scaleInto(double* to, const double* from, long count, double factor)
{
    constexpr int kLanes = vmath::Traits<V>::lanes;
    typedef double VU __attribute__((vector_size(sizeof(V)), aligned(8)));
    long k = 0;
    for (; k + kLanes <= count; k += kLanes)
        *reinterpret_cast<VU*>(to + k) = *reinterpret_cast<const VU*>(from + k) * factor;
    for (; k < count; ++k)
        to[k] = from[k] * factor;
}

// One instance per instruction set, chosen once at run time: every one gives the same maps.
__attribute__((target("avx512f,avx512dq"))) void analyseAvx512(Plan& plan, const double* segment, long first, const Output& out)
{
    analyseFrames<v8d, vmath::Avx512Ops>(plan, segment, first, out);
}

__attribute__((target("avx512f,avx512dq"))) void scaleAvx512(double* to, const double* from, long count, double factor)
{
    scaleInto<v8d>(to, from, count, factor);
}

__attribute__((target("avx2"))) void analyseAvx2(Plan& plan, const double* segment, long first, const Output& out)
{
    analyseFrames<v4d, vmath::PortableOps>(plan, segment, first, out);
}

__attribute__((target("avx2"))) void scaleAvx2(double* to, const double* from, long count, double factor)
{
    scaleInto<v4d>(to, from, count, factor);
}

void analyseSse2(Plan& plan, const double* segment, long first, const Output& out)
{
    analyseFrames<v2d, vmath::PortableOps>(plan, segment, first, out);
}

void scaleSse2(double* to, const double* from, long count, double factor)
{
    scaleInto<v2d>(to, from, count, factor);
}

struct Kernel {
    void (*frames)(Plan&, const double* segment, long first, const Output& out);
    void (*scale)(double* to, const double* from, long count, double factor);
};

Kernel kernelFor(AnalysisKernel kind)
{
    switch (kind) {
    case AnalysisKernel::Avx512:
        return {analyseAvx512, scaleAvx512};
    case AnalysisKernel::Avx2:
        return {analyseAvx2, scaleAvx2};
    case AnalysisKernel::Sse2:
        break;
    }
    return {analyseSse2, scaleSse2};
}

// What the last analysis left. Frames start one sample apart and a frame's values depend on its
// own samples alone, so when the segment has only moved, the frames it shares with the last one
// are kept instead of being made again, with the same bits. The maps are kept as rings: frame i
// is at (origin + i) mod frames of each row, so a move only turns the origin. resultPow and
// resultPhs are written from them in order when the maps are settled.
struct LastAnalysis {
    bool held = false;
    uint64_t arraysGeneration = 0; // the analysis arrays these maps were made for
    int n = 0;
    long frames = 0, bins = 0;
    long start = 0;                // the segment's position, and its samples
    std::vector<int16_t> segment;
    std::vector<double> logPower;  // ln(1 + power) before scaling
    std::vector<double> phase;     // the scaled phase, as resultPhs holds it
    std::vector<double> framePeak;
    long origin = 0;
    double powerPeak = 0;          // the largest ln(1 + power), which resultPow's 255 stands for
    bool settled = false;          // resultPow and resultPhs hold these maps
};

LastAnalysis& lastAnalysis()
{
    static LastAnalysis last;
    return last;
}

// The shift d = start - last.start, when frame i of the current segment is frame i + d of the last
// one for every i where both exist: the samples are compared, so samples of another recording, or
// those left past the recording's end, never pass for the moved ones. None otherwise, or when the
// segments share no frame. Only the first `used` samples matter: the last sample is in no frame.
std::optional<long> shiftFromLast(const LastAnalysis& last, long start, long frames, long used)
{
    const long d = start - last.start;
    if (d <= -frames || d >= frames)
        return std::nullopt;
    const std::size_t shared = std::size_t(used - std::labs(d)) * sizeof(int16_t);
    const int16_t* now = seliii + std::max(-d, 0L);
    const int16_t* before = last.segment.data() + std::max(d, 0L);
    if (std::memcmp(now, before, shared) != 0)
        return std::nullopt;
    return d;
}

// The factor that takes ln(1 + power) to resultPow's scale: each value times 255 / peak, within
// an ulp of scaling by 255 and dividing by the peak, without a division per value. A silent
// segment's map is all 0.
double powerFactor(double peak) { return peak == 0 ? 0.0 : 255.0 / peak; }

// Writes a ring in frame order: each row in two pieces, times factor.
void unturn(const Kernel& kernel, const LastAnalysis& last, const std::vector<double>& ring, double factor, double* to)
{
    const long frames = last.frames, tail = frames - last.origin;
    for (long b = 0; b < last.bins; ++b) {
        const double* row = ring.data() + b * frames;
        kernel.scale(to + b * frames, row + last.origin, tail, factor);
        if (last.origin > 0)
            kernel.scale(to + b * frames + tail, row, last.origin, factor);
    }
}

void settle(const Kernel& kernel, LastAnalysis& last)
{
    if (last.settled)
        return;
    unturn(kernel, last, last.logPower, powerFactor(last.powerPeak), resultPow);
    unturn(kernel, last, last.phase, 1.0, resultPhs);
    last.settled = true;
}

// Makes frames first .. end - 1 of the current segment with the given kernel into the rings,
// then takes the peak and keeps the segment and its position.
void analyseFrames(Kernel kernel, LastAnalysis& last, long first, long end)
{
    const int n = selFreqSize;
    std::vector<double>& segment = segmentScratch();
    if (segment.size() < std::size_t(selsize))
        segment.resize(std::size_t(selsize));
    for (long k = 0; k < selsize; ++k)
        segment[k] = seliii[k];
    // The frames in the ring's order: up to its end, then from its start.
    const long frames = last.frames;
    const long wrap = std::clamp(frames - last.origin, first, end);
    if (first < wrap)
        kernel.frames(planFor(n), segment.data(), first,
                      {wrap, frames, last.logPower.data(), last.phase.data(), last.framePeak.data(), last.origin});
    if (wrap < end)
        kernel.frames(planFor(n), segment.data(), wrap,
                      {end, frames, last.logPower.data(), last.phase.data(), last.framePeak.data(), last.origin - frames});
    // ln(1 + power) is never negative, so the largest magnitude is the largest value.
    last.powerPeak = *std::max_element(last.framePeak.begin(), last.framePeak.end());
    last.settled = false;
    last.segment.assign(seliii, seliii + selsize);
    last.start = segmentStart;
}

AnalysisKernel fastestKernel()
{
    static const AnalysisKernel fastest = availableAnalysisKernels().front();
    return fastest;
}

MapSize analyseAll(AnalysisKernel kind)
{
    const int n = selFreqSize;
    LastAnalysis& last = lastAnalysis();
    last.held = false;
    last.n = n;
    last.frames = long(selsize) - n;
    last.bins = n / 2;
    const std::size_t values = std::size_t(last.frames * last.bins);
    last.logPower.resize(values);
    last.phase.resize(values);
    last.framePeak.resize(std::size_t(last.frames));
    last.origin = 0;
    analyseFrames(kernelFor(kind), last, 0, last.frames);
    last.held = true;
    last.arraysGeneration = analysisArraysGeneration;
    return {last.frames, last.bins};
}

// The analysis of the current segment in the rings, from the last one where it can be.
MapSize analyseIntoRings()
{
    const int n = selFreqSize;
    const long frames = long(selsize) - n;
    LastAnalysis& last = lastAnalysis();
    const bool sameMaps = last.held && last.arraysGeneration == analysisArraysGeneration && last.n == n &&
                          last.segment.size() == std::size_t(selsize);
    const std::optional<long> shift = sameMaps ? shiftFromLast(last, segmentStart, frames, selsize - 1) : std::nullopt;
    if (!shift)
        return analyseAll(fastestKernel());
    const long d = *shift;
    if (d == 0) // the same frames: the maps are already theirs
        return {frames, last.bins};
    last.origin = ((last.origin + d) % frames + frames) % frames;
    // The frames the last segment did not have: at the end after a move forward, at the start
    // after a move back.
    analyseFrames(kernelFor(fastestKernel()), last, d >= 0 ? frames - d : 0, d >= 0 ? frames : -d);
    return {frames, last.bins};
}

MapRing ringOf(const std::vector<double>& values, double factor)
{
    const LastAnalysis& last = lastAnalysis();
    return {values.data(), last.frames, last.bins, last.origin, factor};
}

} // namespace

std::vector<AnalysisKernel> availableAnalysisKernels()
{
    std::vector<AnalysisKernel> kinds;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"))
        kinds.push_back(AnalysisKernel::Avx512);
    if (__builtin_cpu_supports("avx2"))
        kinds.push_back(AnalysisKernel::Avx2);
    kinds.push_back(AnalysisKernel::Sse2);
    return kinds;
}

MapSize analyseSegmentWith(AnalysisKernel kind)
{
    const MapSize size = analyseAll(kind);
    settle(kernelFor(kind), lastAnalysis());
    return size;
}

MapSize analyseSegment()
{
    const MapSize size = analyseIntoRings();
    settle(kernelFor(fastestKernel()), lastAnalysis());
    return size;
}

MapSize analyseSegmentForScreen() { return analyseIntoRings(); }

void settleMaps()
{
    LastAnalysis& last = lastAnalysis();
    if (last.held && last.arraysGeneration == analysisArraysGeneration)
        settle(kernelFor(fastestKernel()), last);
}

MapRing powerMapRing() { return ringOf(lastAnalysis().logPower, powerFactor(lastAnalysis().powerPeak)); }

MapRing phaseMapRing() { return ringOf(lastAnalysis().phase, 1.0); }

double powerMapPeak() { return lastAnalysis().powerPeak; }
