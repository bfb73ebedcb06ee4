#include "analysis/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>

namespace {

// The functions are the same for every vector kind; the tests use the widest.
using vd = vmath::v8d;
constexpr int kLanes = 8;

double relativeError(double a, long double exact)
{
    return double(std::abs(((long double)a - exact) / exact));
}

// The phase as the analysis defines it: atan2, except that the negative x axis gives pi for
// either zero y.
long double exactPhase(double y, double x)
{
    if (y == 0 && x < 0)
        return std::acos(-1.0L);
    return std::atan2((long double)y, (long double)x);
}

TEST(VectorMath, PhaseWithin2e12Radians)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-30, 30);
    double worst = 0;
    for (int round = 0; round < 20000; ++round) {
        vd y, x;
        for (int l = 0; l < kLanes; ++l) {
            y[l] = std::ldexp(mantissa(rng), exponent(rng));
            x[l] = std::ldexp(mantissa(rng), exponent(rng));
        }
        if (round < 2) { // the reduction's borders and the axes, in every quadrant
            const double cases[8][2] = {{1, 1}, {0.41421356237309504880, 1}, {1, 0.41421356237309504880}, {-1, 1e-300},
                                        {5, -5}, {0, 3}, {-0.0, -3}, {1e10, 1e-10}};
            for (int l = 0; l < kLanes; ++l) {
                y[l] = cases[l][0] * (round ? -1 : 1);
                x[l] = cases[l][1] * (round ? -1 : 1);
            }
        }
        const vd phase = vmath::phaseAndLog(y, x, vmath::splat<vd>(2.0)).phase;
        for (int l = 0; l < kLanes; ++l) {
            const double error = double(std::abs((long double)phase[l] - exactPhase(y[l], x[l])));
            worst = std::max(worst, error);
            ASSERT_LE(error, 2e-12) << y[l] << ", " << x[l];
        }
    }
    std::printf("phase: at most %.3g from the exact value\n", worst);
}

TEST(VectorMath, LogarithmFromOneUpWithin2e14OfItsValue)
{
    std::mt19937 rng(6);
    std::uniform_real_distribution<double> exponent(-52, 40);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    double worst = 0;
    for (int round = 0; round < 20000; ++round) {
        vd x, y, v;
        for (int l = 0; l < kLanes; ++l) {
            v[l] = 1 + std::exp2(exponent(rng));
            y[l] = std::ldexp(mantissa(rng), 10); // the phase's quotient shares the reciprocal
            x[l] = std::ldexp(mantissa(rng), -10);
        }
        if (round == 0) {
            const double cases[8] = {1, 1 + 1e-16, std::sqrt(2.0), 2, 1.4142135623730951, 1e9, 4.5e15, 1.0000001};
            for (int l = 0; l < kLanes; ++l)
                v[l] = cases[l];
        }
        const vd log = vmath::phaseAndLog(y, x, v).log;
        for (int l = 0; l < kLanes; ++l) {
            const long double exact = std::log((long double)v[l]);
            if (v[l] == 1) {
                EXPECT_EQ(log[l], 0.0);
                continue;
            }
            worst = std::max(worst, relativeError(log[l], exact));
            ASSERT_LE(relativeError(log[l], exact), 2e-14) << v[l];
        }
    }
    std::printf("logarithm: at most %.3g of its value from the exact value\n", worst);
}

// The AVX-512 forms of the steps give the portable forms' bits, at the borders of the mantissa's
// range and the reduction's and on random values.
// The vectors come by reference: by value, they would pass under two calling conventions.
__attribute__((target("avx512f,avx512dq"))) bool sameBitsWithAvx512(const vd& y, const vd& x, const vd& v)
{
    const vmath::PhaseAndLog<vd> portable = vmath::phaseAndLog(y, x, v);
    const vmath::PhaseAndLog<vd> avx512 = vmath::phaseAndLog<vmath::Avx512Ops>(y, x, v);
    return std::memcmp(&portable, &avx512, sizeof portable) == 0;
}

TEST(VectorMath, Avx512StepsGiveThePortableBits)
{
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512dq"))
        GTEST_SKIP() << "no AVX-512 here";
    const double values[] = {1, 1.5, std::nextafter(1.5, 0.0), std::nextafter(1.0, 2.0), 0.75, 3, 2, 4.5e15, 1e300,
                             0.41421356237309504880, 2.4142135623730950488, -0.0, 0, -7, 1e-300};
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-60, 60);
    for (int round = 0; round < 20000; ++round) {
        vd y, x, v;
        for (int l = 0; l < kLanes; ++l) {
            if (round < 200) {
                y[l] = values[(round + l) % std::size(values)];
                x[l] = values[(round / 15 + 3 * l) % std::size(values)];
            } else {
                y[l] = std::ldexp(mantissa(rng), exponent(rng));
                x[l] = std::ldexp(mantissa(rng), exponent(rng));
            }
            v[l] = 1 + std::abs(y[l]);
        }
        ASSERT_TRUE(sameBitsWithAvx512(y, x, v)) << "round " << round;
    }
}

} // namespace
