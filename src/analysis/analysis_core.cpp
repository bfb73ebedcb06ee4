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
#include <vector>

// Consecutive frames are independent and share every table, so several of them are transformed at
// once, one per vector lane. Each lane performs exactly the operations of the scalar kernel
// (window, bit reversal, butterflies, division by n, power, phase), in the same order, so the
// spectra are the scalar kernel's to the bit; only arctangent and logarithm come from
// vmath and may differ from the C library's by an ulp.

namespace {

using vmath::v2d;
using vmath::v4d;
using vmath::v8d;

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
// phase * 128.0 / 3.14 as one multiplication: within an ulp of the quotient, and a division per
// value cheaper.
constexpr double kPhaseScale = 128.0 / 3.14;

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

// Frames first .. first + kLanes - 1 (indices past the last frame repeat it and are not stored):
// ln(1 + power) into pow and the scaled phase into phs, bin b of frame i at b * frames + i.
// Returns the largest ln(1 + power) of the block.
template <class V>
VMATH_INLINE double analyseFrameBlock(Plan& plan, const double* segment, long first, long frames, double* pow, double* phs)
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
    // a last, partial block repeats its last frame instead.
    const bool full = first + kLanes <= frames;
    long frame[kLanes];
    for (int l = 0; l < kLanes; ++l)
        frame[l] = first + l < frames ? first + l : frames - 1;
    const auto windowed = [&](int k) {
        const int j = plan.bitrev[k];
        V samples;
        if (full) {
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
    for (int k = 0; k < n; k += 4) {
        const V a = windowed(k), b = windowed(k + 1), c = windowed(k + 2), d = windowed(k + 3);
        const V ab = a + b, cd = c + d, aMinusB = a - b, cMinusD = c - d;
        re[k] = ab + cd;
        re[k + 1] = aMinusB;
        re[k + 2] = ab - cd;
        re[k + 3] = aMinusB;
        im[k] = vmath::splat<V>(0.0);
        im[k + 1] = -cMinusD;
        im[k + 2] = vmath::splat<V>(0.0);
        im[k + 3] = cMinusD;
    }
    const int n4 = n / 4;
    for (int k = 4, k2; k < n; k = k2) {
        int h = 0;
        k2 = k + k;
        const int d = n / k2;
        const bool last = k2 == n; // only the lower half of its outputs enter the maps
        for (int j = 0; j < k; ++j) {
            const double c = sintbl[h + n4];
            const double s = sintbl[h];
            h += d;
            for (int i = j; i < n; i += k2) {
                const int ik = i + k;
                const V dx = s * im[ik] + c * re[ik];
                const V dy = c * im[ik] - s * re[ik];
                if (!last) {
                    re[ik] = re[i] - dx;
                    im[ik] = im[i] - dy;
                }
                re[i] = re[i] + dx;
                im[i] = im[i] + dy;
            }
        }
    }

    const int bins = n / 2;
    const double inverseN = 1.0 / n;
    V largest = vmath::splat<V>(0.0);
    for (int b = 0; b < bins; ++b) {
        // n is a power of two, so multiplying by 1/n is the division, to the bit.
        const V xr = re[b] * inverseN;
        const V xi = im[b] * inverseN;
        const V p = xi * xi + xr * xr;

        const V a = vmath::atanOfQuotient(xi, xr);
        V around = a + kPi;
        around = around > kPi ? around - kTwoPi : around;
        V angle = xi > 0.0 ? vmath::splat<V>(kHalfPi) : vmath::splat<V>(-kHalfPi);
        angle = xr < 0.0 ? around : angle;
        angle = xr > 0.0 ? a : angle;
        angle = p <= 1e-16 ? vmath::splat<V>(0.0) : angle;

        const V logPower = vmath::logAtLeastOne(p + 1.0);
        largest = logPower > largest ? logPower : largest;
        const V scaledPhase = angle * kPhaseScale + 128.0;
        double* powRow = pow + long(b) * frames + first;
        double* phsRow = phs + long(b) * frames + first;
        if (full) {
            *reinterpret_cast<VU*>(powRow) = logPower;
            *reinterpret_cast<VU*>(phsRow) = scaledPhase;
        } else {
            for (long l = 0; first + l < frames; ++l) {
                powRow[l] = logPower[l];
                phsRow[l] = scaledPhase[l];
            }
        }
    }
    double peak = 0.0;
    for (int l = 0; l < kLanes; ++l)
        peak = std::max(peak, largest[l]);
    return peak;
}

// map[k] = map[k] * 255.0 / peak, kLanes values at a time.
template <class V>
VMATH_INLINE void scalePowerMap(double* map, long count, double peak)
{
    constexpr int kLanes = vmath::Traits<V>::lanes;
    typedef double VU __attribute__((vector_size(sizeof(V)), aligned(8)));
    long k = 0;
    for (; k + kLanes <= count; k += kLanes) {
        VU& values = *reinterpret_cast<VU*>(map + k);
        values = values * 255.0 / peak;
    }
    for (; k < count; ++k)
        map[k] = map[k] * 255.0 / peak;
}

// The whole analysis of a segment for one vector kind; returns the peak of ln(1 + power).
template <class V>
VMATH_INLINE void analyseAll(Plan& plan, const double* segment, long frames, long bins)
{
    // ln(1 + power) is never negative, so the largest magnitude is the largest value.
    double peak = 0.0;
    for (long first = 0; first < frames; first += vmath::Traits<V>::lanes)
        peak = std::max(peak, analyseFrameBlock<V>(plan, segment, first, frames, resultPow, resultPhs));
    const long used = frames * bins;
    if (peak == 0)
        std::memset(resultPow, 0, sizeof(double) * std::size_t(used));
    else
        scalePowerMap<V>(resultPow, used, peak);
}

// One instance per instruction set, chosen once at run time: every one gives the same maps.
__attribute__((target("avx512f,avx512dq"))) void analyseAvx512(Plan& plan, const double* segment, long frames, long bins)
{
    analyseAll<v8d>(plan, segment, frames, bins);
}

__attribute__((target("avx2"))) void analyseAvx2(Plan& plan, const double* segment, long frames, long bins)
{
    analyseAll<v4d>(plan, segment, frames, bins);
}

void analyseSse2(Plan& plan, const double* segment, long frames, long bins)
{
    analyseAll<v2d>(plan, segment, frames, bins);
}

using Kernel = void (*)(Plan&, const double*, long, long);

Kernel kernelFor(AnalysisKernel kind)
{
    switch (kind) {
    case AnalysisKernel::Avx512:
        return analyseAvx512;
    case AnalysisKernel::Avx2:
        return analyseAvx2;
    case AnalysisKernel::Sse2:
        break;
    }
    return analyseSse2;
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
    const int n = selFreqSize;
    const long frames = long(selsize) - n;
    const long bins = n / 2;
    std::vector<double>& segment = segmentScratch();
    if (segment.size() < std::size_t(selsize))
        segment.resize(std::size_t(selsize));
    for (long k = 0; k < selsize; ++k)
        segment[k] = seliii[k];
    kernelFor(kind)(planFor(n), segment.data(), frames, bins);
    return {frames, bins};
}

MapSize analyseSegment()
{
    static const AnalysisKernel fastest = availableAnalysisKernels().front();
    return analyseSegmentWith(fastest);
}
