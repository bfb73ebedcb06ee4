#include "analysis/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The functions are the same for every vector kind; the tests use the widest.
using vd = vmath::v8d;
constexpr int kLanes = 8;

double ulpsApart(double a, long double exact)
{
    const double e = double(exact);
    return std::abs(double((long double)a - exact)) / std::max(std::nextafter(std::abs(e), INFINITY) - std::abs(e), 1e-300);
}

// The phase as the analysis defines it: atan2, except that the negative x axis gives pi for
// either zero y.
long double exactPhase(double y, double x)
{
    if (y == 0 && x < 0)
        return std::acos(-1.0L);
    return std::atan2((long double)y, (long double)x);
}

TEST(VectorMath, PhaseWithin32Ulps)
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
            const long double exact = exactPhase(y[l], x[l]);
            worst = std::max(worst, ulpsApart(phase[l], exact));
            ASSERT_LE(ulpsApart(phase[l], exact), 32.0) << y[l] << ", " << x[l];
        }
    }
    std::printf("phase: at most %.2f ulps from the exact value\n", worst);
}

TEST(VectorMath, LogarithmFromOneUpWithinEightUlps)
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
            worst = std::max(worst, ulpsApart(log[l], exact));
            ASSERT_LE(ulpsApart(log[l], exact), 8.0) << v[l];
        }
    }
    std::printf("logarithm: at most %.2f ulps from the exact value\n", worst);
}

} // namespace
