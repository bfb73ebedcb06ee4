/*
 * Checks the weighting of a frame by a window, power and phase, the logarithm of one plus a value,
 * and the largest magnitude. Expected values come from closed formulas or are written out, and
 * many are compared exactly, so reordering the arithmetic on either side can fail a test. The
 * window and the logarithm overwrite their input; PowAndPhs writes to separate arrays.
 */
#include "analysis/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

TEST(WindowFunction, HammingOf64Points)
{
    std::vector<double> x(64, 1.0);
    WindowFunction(x.data(), 64, kHamming);
    EXPECT_NEAR(x[0], 0.08, 1e-15);
    EXPECT_NEAR(x[63], 0.08, 1e-15);
    // With an even length the centre, 31.5, falls between two samples: 31 and 32 share the peak of
    // 0.54 + 0.46 * cos(pi / 63), just below 1.
    EXPECT_NEAR(x[31], 0.99943, 1e-5);
    EXPECT_EQ(x[31], x[32]);
    for (int i = 0; i < 64; ++i)
        EXPECT_LE(x[i], x[31]);
}

TEST(WindowFunction, WeightsOfEachType)
{
    struct Case {
        int type;
        double (*weight)(double i, double n);
    } cases[] = {
        {kHamming, [](double i, double n) { return 0.54 - 0.46 * std::cos(i * 6.283185307179586 / (n - 1)); }},
        {kHann, [](double i, double n) { return 0.5 - 0.5 * std::cos(i * 6.283185307179586 / (n - 1)); }},
        {kBlackman, [](double i, double n) {
             return 0.42 - 0.5 * std::cos(i * 6.283185307179586 / (n - 1)) + 0.08 * std::cos(i * 12.566370614359172 / (n - 1));
         }},
    };
    for (const Case& c : cases) {
        for (int n : {2, 5, 32, 128}) {
            std::vector<double> x(n);
            for (int i = 0; i < n; ++i)
                x[i] = 3.0 - i;
            WindowFunction(x.data(), n, c.type);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(x[i], c.weight(i, n) * (3.0 - i)) << "type " << c.type << " n " << n << " i " << i;
        }
    }
    std::vector<double> hann(16, 2.0);
    WindowFunction(hann.data(), 16, kHann);
    EXPECT_EQ(hann[0], 0.0);
    EXPECT_EQ(hann[15], 0.0);
}

TEST(WindowFunction, OtherTypesAndOnePointLeaveTheFrame)
{
    for (int type : {0, 4, -1}) {
        std::vector<double> x = {1, 2, 3, 4};
        WindowFunction(x.data(), 4, type);
        EXPECT_EQ(x, (std::vector<double>{1, 2, 3, 4})) << type;
    }
    double one = 5.0;
    // For one point n - 1 is 0, and the formula would divide by it; the sample must stay as it is.
    WindowFunction(&one, 1, kHamming);
    EXPECT_EQ(one, 5.0);
}

TEST(PowAndPhs, FivePointsOnTheAxes)
{
    double re[] = {1, 0, -1, 0, 0}, im[] = {0, 1, 0, -1, 0}, pw[5], ph[5];
    long half = -1;
    PowAndPhs(re, im, pw, ph, 5, &half);
    EXPECT_EQ(half, 2);
    const double powers[] = {1, 1, 1, 1, 0};
    const double phases[] = {0, kPi / 2, kPi, -kPi / 2, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pw[i], powers[i]) << i;
        EXPECT_EQ(ph[i], phases[i]) << i;
    }
}

TEST(PowAndPhs, PhaseEdges)
{
    // Power is re * re + im * im without a root, so (3, 4) gives 25. Phase lies above -pi and goes
    // up to pi: for (-3, -4) atan gives 0.927, adding pi gives 4.069, and subtracting 2 pi gives
    // -2.214.
    struct Case {
        double re, im, power, phase;
    } cases[] = {
        {-1, -1e-9, 1.0, -kPi + 1e-9},  // corrected by 2 pi: just above -pi
        {-1, +1e-9, 1.0, kPi - 1e-9},
        {-1, -0.0, 1.0, kPi},           // the negative real axis is +pi
        {1e-9, 0, 1e-18, 0.0},          // at most 1e-16: phase 0
        {1e-8, 0, 1e-16, 0.0},          // equality counts
        {3, 4, 25, std::atan(4.0 / 3.0)},
        {-3, -4, 25, std::atan(4.0 / 3.0) + kPi - 2 * kPi},
    };
    for (const Case& c : cases) {
        double re = c.re, im = c.im, pw, ph;
        long half;
        PowAndPhs(&re, &im, &pw, &ph, 1, &half);
        // The tolerance scales with the power, since a fixed 1e-15 would let 0 pass for 1e-18.
        EXPECT_NEAR(pw, c.power, 1e-15 * c.power) << c.re << "," << c.im;
        EXPECT_NEAR(ph, c.phase, 1e-15) << c.re << "," << c.im;
        EXPECT_GT(ph, -kPi);
        EXPECT_LE(ph, kPi);
    }
}

TEST(LogPlus1, IsTheNaturalLogarithmOfOnePlus)
{
    double x[] = {0, M_E - 1, 1e-300};
    logPlus1(x, 3);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_NEAR(x[1], 1.0, 1e-15);
    // 1 + 1e-300 rounds to 1, whose logarithm is 0; log1p would give 1e-300 and fail here.
    EXPECT_EQ(x[2], 0.0);
}

TEST(FindMax, SamplesAndValues)
{
    // -32768 has no positive counterpart in 16 bits and is passed over: beside 100 the result is
    // 100, alone it is -1, as for no samples.
    struct ShortCase {
        std::vector<int16_t> samples;
        int16_t max;
    } shortCases[] = {
        {{3, -7, 5}, 7}, {{-32768, 100}, 100}, {{-32768}, -1}, {{}, -1}, {{0, 0}, 0}, {{32767, -32767}, 32767},
    };
    for (const ShortCase& c : shortCases)
        EXPECT_EQ(findMax(c.samples.data(), long(c.samples.size())), c.max);
    EXPECT_EQ(findMax(static_cast<const int16_t*>(nullptr), -3), -1);

    // NaN must not hide the values after it: {NAN, 0.5} gives 0.5.
    struct DoubleCase {
        std::vector<double> values;
        double max;
    } doubleCases[] = {
        {{-2.5, 1.0}, 2.5}, {{}, -1.0}, {{NAN, 0.5}, 0.5}, {{0.0}, 0.0},
    };
    for (const DoubleCase& c : doubleCases)
        EXPECT_EQ(findMax(c.values.data(), long(c.values.size())), c.max);
}

} // namespace
