// Phase and natural logarithm of several doubles at once, to within a few parts in 10^12.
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

// Steps that AVX-512 does in one instruction each, in portable form. Both give the same bits.
struct PortableOps {
    // The smaller and the larger of |a| and |b|.
    template <class V>
    static VMATH_INLINE V smallerMagnitude(V a, V b)
    {
        const V aa = (V)((Mask<V>)a & ~INT64_MIN), ab = (V)((Mask<V>)b & ~INT64_MIN);
        return aa > ab ? ab : aa;
    }
    template <class V>
    static VMATH_INLINE V largerMagnitude(V a, V b)
    {
        const V aa = (V)((Mask<V>)a & ~INT64_MIN), ab = (V)((Mask<V>)b & ~INT64_MIN);
        return aa > ab ? aa : ab;
    }

    // v = m * 2^e with m in [0.75, 1.5), for normal v > 0. The biased exponent becomes a double
    // without an integer conversion (which older vector sets lack): placed in the mantissa of 2^52,
    // it reads as 2^52 + field, exactly.
    template <class V>
    static VMATH_INLINE void split(V v, V& e, V& m)
    {
        using M = Mask<V>;
        const M bits = (M)v;
        e = (V)(((bits >> 52) & 0x7ff) | 0x4330000000000000LL) - (4503599627370496.0 + 1023.0);
        m = (V)((bits & 0x000fffffffffffffLL) | 0x3ff0000000000000LL); // in [1, 2)
        e = m >= 1.5 ? e + 1.0 : e;
        m = m >= 1.5 ? m * 0.5 : m;
    }
};

#if defined(__clang__)
// Clang checks assembly operands where they are written, in templates not built for AVX-512, and
// refuses them there; its builds take the portable steps, which give the same bits.
using Avx512Ops = PortableOps;
#else
// The same steps with AVX-512's range, exponent and mantissa instructions, for v8d in code built
// for AVX-512. Written as assembly: the intrinsics cannot be inlined into the portable templates
// that carry them to the AVX-512 kernel, which are not themselves built for AVX-512; GCC places
// assembly operands only once everything is inlined there.
struct Avx512Ops {
    static VMATH_INLINE v8d smallerMagnitude(v8d a, v8d b)
    {
        v8d r;
        asm("vrangepd $0b1010, %2, %1, %0" : "=v"(r) : "v"(a), "v"(b)); // smaller magnitude, sign cleared
        return r;
    }
    static VMATH_INLINE v8d largerMagnitude(v8d a, v8d b)
    {
        v8d r;
        asm("vrangepd $0b1011, %2, %1, %0" : "=v"(r) : "v"(a), "v"(b)); // larger magnitude, sign cleared
        return r;
    }
    static VMATH_INLINE void split(v8d v, v8d& e, v8d& m)
    {
        v8d exponentOfV, exponentOfM;
        asm("vgetmantpd $0b0011, %1, %0" : "=v"(m) : "v"(v)); // mantissa in [0.75, 1.5)
        asm("vgetexppd %1, %0" : "=v"(exponentOfV) : "v"(v));   // floor(log2(v))
        // -1 for a mantissa below 1, when v's own exponent is one short.
        asm("vgetexppd %1, %0" : "=v"(exponentOfM) : "v"(m));
        e = exponentOfV - exponentOfM;
    }
};
#endif

template <class V>
struct PhaseAndLog {
    V phase; // atan2(y, x) in (-pi, pi]; pi (not -pi) on the negative x axis, whatever the sign of y's zero
    V log;   // ln(v)
};

// The phase of x + iy and the natural logarithm of v >= 1: the phase within 2e-12 of its value
// and the logarithm within 2e-14 of its value, far inside what a map needs. x = y = 0 gives a NaN
// phase; the caller has no use for that angle. Each reduces to a quotient, the arctangent to
// r = num / den with |r| <= tan(pi/8) and the logarithm to s = f / (2 + f) with -1/7 <= s < 1/5,
// and then to a polynomial fitted over that range (Chebyshev fits, degree 6 in r^2 and 5 in s^2).
// Two divisions measured faster than one shared reciprocal and the four multiplications it takes.
template <class Ops = PortableOps, class V>
VMATH_INLINE PhaseAndLog<V> phaseAndLog(V y, V x, V v)
{
    using M = Mask<V>;
    constexpr int64_t kSign = INT64_MIN;
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kTanPiOver8 = 0.41421356237309504880;

    // The arctangent of |y| / |x| in [0, pi/2]: with lo / hi the smaller magnitude over the larger,
    // it is atan(lo / hi), or pi/2 minus that when |y| is the larger; above tan(pi/8),
    // atan(lo / hi) = pi/4 + atan((lo - hi) / (lo + hi)).
    const V ax = (V)((M)x & ~kSign);
    const V lo = Ops::smallerMagnitude(y, x);
    const V hi = Ops::largerMagnitude(y, x);
    const V upper = lo > kTanPiOver8 * hi ? splat<V>(1.0) : splat<V>(0.0);
    const V num = upper > 0.0 ? lo - hi : lo;
    const V den = upper > 0.0 ? lo + hi : hi;

    // v = m * 2^e; ln(m) = 2 atanh(s) with s = (m - 1) / (m + 1).
    V e, m;
    Ops::split(v, e, m);

    const V r = num / den;
    const V s = (m - 1.0) / (m + 1.0);

    // atan(r) = r + r z P(z) with z = r^2 in [0, tan(pi/8)^2].
    const V z = r * r;
    // Estrin's scheme: a shorter chain of dependent operations than Horner's.
    const V z2 = z * z, z4 = z2 * z2;
    const V atanP = ((-0.33333333331440731111 + 0.19999998917288581515 * z) + z2 * (-0.14285612511387015984 + 0.11107495135714460249 * z)) +
                    z4 * ((-0.090289835003503026818 + 0.071353251223297735231 * z) + z2 * -0.040432248258852498264);
    const V reduced = r + r * (z * atanP);
    V angle = upper * 0.78539816339744830962 + reduced;
    angle = hi > ax ? 1.57079632679489661923 - angle : angle; // |y| > |x|
    angle = x < 0.0 ? kPi - angle : angle;
    // The sign of y, with -0 counted as +0 (adding +0 makes it so).
    const V phase = (V)((M)angle ^ ((M)(y + 0.0) & kSign));

    // 2 atanh(s) = 2s + s w Q(w) with w = s^2 in [0, 1/25].
    const V w = s * s;
    const V logQ = ((((0.17096513962755493163 * w + 0.18103110642957216318) * w + 0.22223871161458709362) * w +
                     0.28571413031087195957) * w + 0.40000000053416773156) * w + 0.66666666666636976105;
    const V logM = (s + s) + s * (w * logQ);
    return {phase, e * 0.69314718055994530942 + logM};
}

} // namespace vmath
