// Phase and natural logarithm of several doubles at once, accurate to a few dozen ulps at most.
// Plain arithmetic on GCC vector types: the same code serves every instruction set, and with
// contraction off every lane rounds as scalar code would. Everything is forced inline, so each
// instruction set's caller gets its own native code.
#pragma once

#include <cstdint>

#define VMATH_INLINE inline __attribute__((always_inline))

namespace vmath {

// Two, four or eight doubles: one SSE2, AVX2 or AVX-512 register.
typedef double v2d __attribute__((vector_size(16)));
typedef double v4d __attribute__((vector_size(32)));
typedef double v8d __attribute__((vector_size(64)));
typedef int64_t v2i __attribute__((vector_size(16)));
typedef int64_t v4i __attribute__((vector_size(32)));
typedef int64_t v8i __attribute__((vector_size(64)));

// The mask type of a vector type, and its lane count.
template <class V> struct Traits;
template <> struct Traits<v2d> { using Mask = v2i; static constexpr int lanes = 2; };
template <> struct Traits<v4d> { using Mask = v4i; static constexpr int lanes = 4; };
template <> struct Traits<v8d> { using Mask = v8i; static constexpr int lanes = 8; };
template <class V> using Mask = typename Traits<V>::Mask;

template <class V>
VMATH_INLINE V splat(double value) { return V{} + value; }

// Lane choices are written as `comparison ? a : b` with the comparison in place: kept that way,
// the compiler turns them into blends; a mask first stored in a variable can cost a lane-by-lane loop.

template <class V>
struct PhaseAndLog {
    V phase; // atan2(y, x) in (-pi, pi]; pi (not -pi) on the negative x axis, whatever the sign of y's zero
    V log;   // ln(v)
};

// The phase of x + iy and the natural logarithm of v >= 1, for x and y with a larger magnitude in
// [1e-20, 1e20] (smaller ones give a finite angle of no meaning): the phase within 32 ulps and the
// logarithm within 8 (4e-15 and 1.5e-15 of their values), far inside what a map needs. Each
// reduces to a quotient, the arctangent to r = num / den with |r| <= tan(pi/8) and the logarithm
// to s = f / (2 + f) with |s| <= 3 - 2 sqrt(2), and then to a polynomial fitted over that range
// (Chebyshev fits, degree 8 in r^2 and 5 in s^2). Two divisions measured faster than one shared
// reciprocal and the four multiplications it takes: the chain of dependent operations is shorter.
template <class V>
VMATH_INLINE PhaseAndLog<V> phaseAndLog(V y, V x, V v)
{
    using M = Mask<V>;
    constexpr int64_t kSign = INT64_MIN;
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kTanPiOver8 = 0.41421356237309504880;

    // The arctangent of |y| / |x| in [0, pi/2]: with lo / hi the smaller magnitude over the larger,
    // it is atan(lo / hi), or pi/2 minus that when |y| is the larger; above tan(pi/8),
    // atan(lo / hi) = pi/4 + atan((lo - hi) / (lo + hi)).
    const V ay = (V)((M)y & ~kSign);
    const V ax = (V)((M)x & ~kSign);
    const V lo = ay > ax ? ax : ay;
    const V hi = ay > ax ? ay : ax;
    const V upper = lo > kTanPiOver8 * hi ? splat<V>(1.0) : splat<V>(0.0);
    const V num = upper > 0.0 ? lo - hi : lo;
    V den = upper > 0.0 ? lo + hi : hi;
    den = den < 1e-20 ? splat<V>(1.0) : den;

    // v = (1 + f) * 2^e with 1 + f in [sqrt(1/2), sqrt(2)). The biased exponent becomes a double
    // without an integer conversion (which older vector sets lack): placed in the mantissa of 2^52,
    // it reads as 2^52 + field, exactly. ln(1 + f) = 2 atanh(s) with s = f / (2 + f).
    constexpr double kSqrtHalf = 0.70710678118654752440;
    const M bits = (M)v;
    V e = (V)(((bits >> 52) & 0x7ff) | 0x4330000000000000LL) - (4503599627370496.0 + 1022.0);
    const V m = (V)((bits & 0x000fffffffffffffLL) | 0x3fe0000000000000LL); // in [0.5, 1)
    e = m < kSqrtHalf ? e - 1.0 : e;
    const V f = m < kSqrtHalf ? m + m - 1.0 : m - 1.0;
    const V twoPlusF = 2.0 + f;

    const V r = num / den;
    const V s = f / twoPlusF;

    // atan(r) = r + r z P(z) with z = r^2 in [0, tan(pi/8)^2].
    const V z = r * r;
    // Estrin's scheme: a shorter chain of dependent operations than Horner's, which keeps the
    // vector units busy.
    const V z2 = z * z, z4 = z2 * z2;
    const V atanP = ((-0.33333333333330926096 + 0.199999999977248869 * z) + z2 * (-0.14285713930378566907 + 0.11111089649211055265 * z)) +
                    z4 * (((-0.090902559526906533354 + 0.07681045202742908681 * z) + z2 * (-0.065509073075628054188 + 0.051688349359182685492 * z)) + z4 * -0.027232884060557929338);
    const V reduced = r + r * (z * atanP);
    V angle = upper * 0.78539816339744830962 + reduced;
    angle = ay > ax ? 1.57079632679489661923 - angle : angle;
    V phase = x < 0.0 ? kPi - angle : angle;
    phase = y < 0.0 ? -phase : phase;

    // 2 atanh(s) = 2s + s w Q(w) with w = s^2 in [0, (3 - 2 sqrt(2))^2].
    const V w = s * s;
    const V logQ = ((((0.16621817152860227548 * w + 0.18140193802865905091) * w + 0.22222862280108717519) * w +
                     0.28571424138324160567) * w + 0.40000000011206506321) * w + 0.66666666666662083223;
    const V logM = (s + s) + s * (w * logQ);
    return {phase, e * 0.69314718055994530942 + logM};
}

} // namespace vmath
