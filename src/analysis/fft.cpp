/*
 * Transforms complex data held as separate real and imaginary arrays, and supplies the windowing,
 * power, phase, logarithm and peak steps used around it. fft finds its sine and bit-reversal
 * tables in a static cache indexed by log2(n), which the first call for a size fills through
 * make_sintbl and make_bitrev. The cache has no lock, so first calls for a size must not overlap.
 */
#include "analysis/fft.h"

#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kFourPi = 12.566370614359172;

// Sine and bit-reversal tables of one size, built once and kept for the run.
struct FftTables {
    std::unique_ptr<double[]> sintbl;
    std::unique_ptr<int[]> bitrev;
};

// 2^30 is the largest power of two an int holds, so neither the shift in log2IfPowerOfTwo nor n +
// n / 4 overflows.
constexpr int kMaxLog2 = 30;

int log2IfPowerOfTwo(int n)
{
    if (n < 4 || (n & (n - 1)) != 0)
        return -1;
    int log2 = 0;
    while ((1 << log2) < n)
        ++log2;
    return log2;
}

const FftTables* tablesFor(int n, int log2)
{
    static std::array<FftTables, kMaxLog2 + 1> cache;
    FftTables& tables = cache[log2];
    // sintbl marks a filled slot. Both tables are allocated before either is stored, so a failed
    // attempt leaves the slot empty and a later call tries again.
    if (!tables.sintbl) {
        std::unique_ptr<double[]> sintbl(new (std::nothrow) double[n + n / 4]);
        std::unique_ptr<int[]> bitrev(new (std::nothrow) int[n]);
        if (!sintbl || !bitrev)
            return nullptr;
        make_sintbl(n, sintbl.get());
        make_bitrev(n, bitrev.get());
        tables.bitrev = std::move(bitrev);
        tables.sintbl = std::move(sintbl);
    }
    return &tables;
}

} // namespace

void make_sintbl(int n, double* sintbl)
{
    const int n2 = n / 2, n4 = n / 4, n8 = n / 8;
    // With a = 2*pi/n, dc starts as 1 - cos(a) and ds as sin(a). The loop updates these
    // differences instead of calling sin for each entry.
    double t = std::sin(kPi / n);
    double dc = 2 * t * t;
    double ds = std::sqrt(dc * (2 - dc));
    t = 2 * dc;
    double c = sintbl[n4] = 1;
    double s = sintbl[0] = 0;
    // Fills the first quarter from both ends, as sin(pi/2 - x) = cos(x): for n = 16, i = 1 sets
    // entries 1 and 3, and entry 2 is the square root below.
    for (int i = 1; i < n8; ++i) {
        c -= dc;
        dc += t * c;
        s += ds;
        ds -= t * s;
        sintbl[i] = s;
        sintbl[n4 - i] = c;
    }
    // For n = 4, n8 is 0 and this would overwrite sin(0).
    if (n8 != 0)
        sintbl[n8] = std::sqrt(0.5);
    for (int i = 0; i < n4; ++i)
        sintbl[n2 - i] = sintbl[i];
    // Reads entries this loop itself wrote earlier, so it must run upwards.
    for (int i = 0; i < n2 + n4; ++i)
        sintbl[i + n2] = -sintbl[i];
}

void make_bitrev(int n, int* bitrev)
{
    const int n2 = n / 2;
    int i = 0, j = 0;
    for (;;) {
        bitrev[i] = j;
        // Must leave before the carry loop: after the last index j is all ones, k would reach 0
        // and the loop would never end.
        if (++i >= n)
            break;
        // Adds 1 at the top bit and carries downwards: for n = 8, j runs 0, 4, 2, 6, 1, 5, 3, 7.
        int k = n2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

int fft(double* x, double* y, int n, int flag)
{
    const int log2 = log2IfPowerOfTwo(n);
    if (log2 < 0 || log2 > kMaxLog2)
        return 1;
    const FftTables* tables = tablesFor(n, log2);
    if (!tables)
        return 1;
    const double* sintbl = tables->sintbl.get();
    const int* bitrev = tables->bitrev.get();

    for (int i = 0; i < n; ++i) {
        const int j = bitrev[i];
        // Swaps each pair once; without the test the second visit would undo the first.
        if (i < j) {
            std::swap(x[i], x[j]);
            std::swap(y[i], y[j]);
        }
    }
    const int n4 = n / 4;
    for (int k = 1, k2; k < n; k = k2) {
        int h = 0;
        k2 = k + k;
        // Table step for this stage: with n = 8 and k = 2, d is 2, so j = 1 reads entry 2, a
        // quarter turn.
        const int d = n / k2;
        for (int j = 0; j < k; ++j) {
            const double c = sintbl[h + n4];
            const double s = flag == 0 ? sintbl[h] : -sintbl[h];
            h += d;
            for (int i = j; i < n; i += k2) {
                const int ik = i + k;
                const double dx = s * y[ik] + c * x[ik];
                const double dy = c * y[ik] - s * x[ik];
                // The difference is written first, while x[i] still holds its old value.
                x[ik] = x[i] - dx;
                x[i] += dx;
                y[ik] = y[i] - dy;
                y[i] += dy;
            }
        }
    }
    if (flag == 0) {
        for (int i = 0; i < n; ++i) {
            x[i] /= n;
            y[i] /= n;
        }
    }
    return 0;
}

void WindowFunction(double* x, long n, int type)
{
    if (type < kHamming || type > kBlackman || n < 2)
        return; // unknown type: unweighted; one point: weight 1
    for (long i = 0; i < n; ++i) {
        double w;
        switch (type) {
        case kHamming:
            w = 0.54 - 0.46 * std::cos(i * kTwoPi / (n - 1));
            break;
        case kHann:
            w = 0.5 - 0.5 * std::cos(i * kTwoPi / (n - 1));
            break;
        default:
            w = 0.42 - 0.5 * std::cos(i * kTwoPi / (n - 1)) + 0.08 * std::cos(i * kFourPi / (n - 1));
            break;
        }
        x[i] = w * x[i];
    }
}

void PowAndPhs(double* re, double* im, double* pow, double* phs, long n, long* half)
{
    *half = n / 2;
    for (long i = 0; i < n; ++i) {
        pow[i] = im[i] * im[i] + re[i] * re[i];
        if (pow[i] <= 1e-16) {
            phs[i] = 0;
        } else if (re[i] > 0) {
            phs[i] = std::atan(im[i] / re[i]);
        } else if (re[i] < 0) {
            // Left half-plane: re = im = -1 gives pi/4 + pi = 5pi/4, folded to -3pi/4.
            double a = std::atan(im[i] / re[i]) + kPi;
            if (a > kPi)
                a -= kTwoPi;
            phs[i] = a;
        } else {
            phs[i] = im[i] > 0 ? kHalfPi : -kHalfPi;
        }
    }
}

void logPlus1(double* x, long n)
{
    for (long i = 0; i < n; ++i)
        x[i] = std::log(x[i] + 1);
}

int16_t findMax(const int16_t* samples, long count)
{
    int16_t r = -1;
    for (long i = 0; i < count; ++i) {
        int16_t a = samples[i];
        if (a < 0)
            a = int16_t(-a); // -32768 stays -32768
        if (a > r)
            r = a;
    }
    return r;
}

double findMax(const double* values, long count)
{
    // A NaN fails both comparisons and is skipped.
    double r = -1.0;
    for (long i = 0; i < count; ++i) {
        const double a = values[i] < 0 ? -values[i] : values[i];
        if (a > r)
            r = a;
    }
    return r;
}
