// Phase and natural logarithm of several doubles at once, accurate to a few ulps. Plain arithmetic
// on GCC vector types: the same code serves every instruction set, and with contraction off every
// lane rounds as scalar code would. Everything is forced inline, so each instruction set's caller
// gets its own native code.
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
// [1e-20, 1e20] (smaller ones give a finite angle of no meaning). Both use Cephes' rational
// approximations; divisions are the slowest operation here, so the arctangent's is written over a
// common denominator and the two quotients share a single reciprocal.
template <class V>
VMATH_INLINE PhaseAndLog<V> phaseAndLog(V y, V x, V v)
{
    using M = Mask<V>;
    constexpr int64_t kSign = INT64_MIN;
    constexpr double kPi = 3.14159265358979323846;

    // The arctangent of |y| / |x| in [0, pi/2]: atan(q) = pi/2 - atan(1/q), or pi/4 +
    // atan((q - 1) / (q + 1)), or atan(q) itself, which leaves a quotient num / den within tan(pi/8).
    constexpr double kTan3PiOver8 = 2.41421356237309504880;
    constexpr double kMiddleFrom = 0.66;
    constexpr double kMoreBits = 6.123233995736765886130e-17;
    const V ay = (V)((M)y & ~kSign);
    const V ax = (V)((M)x & ~kSign);
    const V largeFrom = kTan3PiOver8 * ax, middleFrom = kMiddleFrom * ax;
    const V num = ay > largeFrom ? -ax : (ay > middleFrom ? ay - ax : ay);
    V den = ay > largeFrom ? ay : (ay > middleFrom ? ay + ax : ax);
    den = den < 1e-20 ? splat<V>(1.0) : den;
    const V base = ay > largeFrom ? splat<V>(1.57079632679489661923) : (ay > middleFrom ? splat<V>(0.78539816339744830962) : splat<V>(0.0));
    const V extra = ay > largeFrom ? splat<V>(kMoreBits) : (ay > middleFrom ? splat<V>(0.5 * kMoreBits) : splat<V>(0.0));
    // atan(q) = q + q z P(z) / Q(z) with z = q^2, P of degree 4 and Q of degree 5. With t = num^2 and
    // s = den^2, P(t/s) s^4 and Q(t/s) s^5 are the homogeneous polynomials pt and qt, and
    // atan(q) = num (qt + t pt) / (den qt).
    const V t = num * num, s = den * den;
    const V s2 = s * s, s3 = s2 * s, s4 = s3 * s, s5 = s4 * s;
    const V pt = (((-8.750608600031904122785e-1 * t - 1.615753718733365076637e1 * s) * t - 7.500855792314704667340e1 * s2) * t -
                  1.228866684490136173410e2 * s3) * t - 6.485021904942025371773e1 * s4;
    const V qt = ((((t + 2.485846490142306297962e1 * s) * t + 1.650270098316988542046e2 * s2) * t + 4.328810604912902668951e2 * s3) * t +
                  4.853903996359136964868e2 * s4) * t + 1.945506571482613964425e2 * s5;
    const V atanNumerator = num * (qt + t * pt);
    const V atanDenominator = den * qt;

    // v = m * 2^e with m in [0.5, 1). The biased exponent becomes a double without an integer
    // conversion (which older vector sets lack): placed in the mantissa of 2^52, it reads as
    // 2^52 + field, exactly.
    constexpr double kSqrtHalf = 0.70710678118654752440;
    const M bits = (M)v;
    V e = (V)(((bits >> 52) & 0x7ff) | 0x4330000000000000LL) - (4503599627370496.0 + 1022.0);
    V m = (V)((bits & 0x000fffffffffffffLL) | 0x3fe0000000000000LL);
    e = m < kSqrtHalf ? e - 1.0 : e;
    m = m < kSqrtHalf ? m + m - 1.0 : m - 1.0;
    const V z = m * m;
    const V logP = ((((1.01875663804580931796e-4 * m + 4.97494994976747001425e-1) * m + 4.70579119878881725854e0) * m +
                     1.44989225341610930846e1) * m + 1.79368678507819816313e1) * m + 7.70838733755885391666e0;
    const V logQ = ((((m + 1.12873587189167450590e1) * m + 4.52279145837532221105e1) * m + 8.29875266912776603211e1) * m +
                    7.11544750618563894466e1) * m + 2.31251620126765340583e1;

    const V reciprocal = 1.0 / (atanDenominator * logQ);
    const V reduced = atanNumerator * logQ * reciprocal;
    const V angle = base + (reduced + extra);
    V phase = x < 0.0 ? kPi - angle : angle;
    phase = y < 0.0 ? -phase : phase;

    V l = m * (z * (logP * atanDenominator * reciprocal));
    l = l - e * 2.121944400546905827679e-4;
    l = l - 0.5 * z;
    return {phase, (m + l) + e * 0.693359375};
}

} // namespace vmath
