// Arctangent of a quotient and natural logarithm of several doubles at once, accurate to about one ulp
// (Cephes' rational approximations). Plain arithmetic on GCC vector types: the same code serves
// every instruction set, and with contraction off every lane rounds as scalar code would.
#pragma once

#include <cstdint>

namespace vmath {

// Eight doubles: one 512-bit register, two 256-bit or four 128-bit ones, as the machine has.
typedef double vd __attribute__((vector_size(64)));
typedef int64_t vi __attribute__((vector_size(64)));
constexpr int kLanes = 8;
// The mask type of a vector type.
template <class V> struct MaskOf;
template <> struct MaskOf<vd> { using type = vi; };
template <class V> using Mask = typename MaskOf<V>::type;

template <class V>
inline V splat(double value) { return V{} + value; }

// Lane-wise a where mask, else b (mask lanes are all ones or all zeros).
template <class V>
inline V select(Mask<V> mask, V a, V b)
{
    return (V)((mask & (Mask<V>)a) | (~mask & (Mask<V>)b));
}

// atan(y / x) for x != 0, without forming the quotient first: the reduction works on |y| and |x|,
// so one division serves (|y| / |x|, (|y| - |x|) / (|y| + |x|) or -|x| / |y|).
template <class V>
inline V atanOfQuotient(V y, V x)
{
    constexpr double kTan3PiOver8 = 2.41421356237309504880;
    constexpr double kMiddleFrom = 0.66;
    constexpr double kMoreBits = 6.123233995736765886130e-17;
    const Mask<V> negative = (y < 0.0) ^ (x < 0.0);
    const V ay = select(y < 0.0, -y, y);
    const V ax = select(x < 0.0, -x, x);
    const Mask<V> large = ay > kTan3PiOver8 * ax;
    const Mask<V> middle = ~large & (ay > kMiddleFrom * ax);
    // atan(q) = pi/2 - atan(1/q), or pi/4 + atan((q - 1) / (q + 1)), or atan(q) itself.
    const V numerator = select(large, -ax, select(middle, ay - ax, ay));
    const V denominator = select(large, ay, select(middle, ay + ax, ax));
    const V reduced = numerator / denominator;
    const V base = select(large, splat<V>(1.57079632679489661923), select(middle, splat<V>(0.78539816339744830962), splat<V>(0.0)));
    const V extra = select(large, splat<V>(kMoreBits), select(middle, splat<V>(0.5 * kMoreBits), splat<V>(0.0)));
    const V z = reduced * reduced;
    const V p = (((-8.750608600031904122785e-1 * z - 1.615753718733365076637e1) * z - 7.500855792314704667340e1) * z -
                   1.228866684490136173410e2) * z - 6.485021904942025371773e1;
    const V q = ((((z + 2.485846490142306297962e1) * z + 1.650270098316988542046e2) * z + 4.328810604912902668951e2) * z +
                   4.853903996359136964868e2) * z + 1.945506571482613964425e2;
    V r = reduced * (z * p / q) + reduced;
    r = base + (r + extra);
    return select(negative, -r, r);
}

// For x >= 1 (finite): what the analysis passes, 1 + power.
template <class V>
inline V logAtLeastOne(V x)
{
    constexpr double kSqrtHalf = 0.70710678118654752440;
    // x = m * 2^e with m in [0.5, 1).
    const Mask<V> bits = (Mask<V>)x;
    // The biased exponent as a double without an integer conversion (which older vector sets
    // lack): placed in the mantissa of 2^52, it reads as 2^52 + field, exactly.
    V e = (V)(((bits >> 52) & 0x7ff) | 0x4330000000000000LL) - (4503599627370496.0 + 1022.0);
    V m = (V)((bits & 0x000fffffffffffffLL) | 0x3fe0000000000000LL);
    const Mask<V> small = m < kSqrtHalf;
    e = select(small, e - 1.0, e);
    m = select(small, m + m - 1.0, m - 1.0);
    const V z = m * m;
    const V p = ((((1.01875663804580931796e-4 * m + 4.97494994976747001425e-1) * m + 4.70579119878881725854e0) * m +
                    1.44989225341610930846e1) * m + 1.79368678507819816313e1) * m + 7.70838733755885391666e0;
    const V q = ((((m + 1.12873587189167450590e1) * m + 4.52279145837532221105e1) * m + 8.29875266912776603211e1) * m +
                   7.11544750618563894466e1) * m + 2.31251620126765340583e1;
    V y = m * (z * p / q);
    y = y - e * 2.121944400546905827679e-4;
    y = y - 0.5 * z;
    return (m + y) + e * 0.693359375;
}

} // namespace vmath
