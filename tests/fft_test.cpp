/*
 * Compares the sine and bit-reversal tables with written-out values, and the in-place transform
 * with a direct long double DFT. directDft fixes the convention: a last argument of 0 to fft means
 * a negative exponent and division by n, and 1 means a positive exponent and no division, so one
 * after the other gives back the input. fft overwrites both arrays, so the reference or a copy of
 * the input is taken before the call. The random inputs have fixed seeds.
 */
#include "analysis/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

TEST(SineTable, FourPointsHasANegativeZero)
{
    // The table needs n + n / 4 entries, one period of the sine and a quarter more: 5 for n = 4.
    double t[5];
    make_sintbl(4, t);
    const double expected[5] = {0, 1, -0.0, -1, 0};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(t[k], expected[k]) << k;
    // -0.0 == 0 holds, so the comparison above cannot tell the two zeros apart; the sign bit can.
    EXPECT_TRUE(std::signbit(t[2]));
    EXPECT_FALSE(std::signbit(t[4]));
}

TEST(SineTable, EightPointsTakesItsEighthFromTheSquareRoot)
{
    double t[10];
    make_sintbl(8, t);
    const double r = std::sqrt(0.5);
    const double expected[10] = {0, r, 1, r, -0.0, -r, -1, -r, 0, r};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(t[k], expected[k]) << k;
    EXPECT_TRUE(std::signbit(t[4]));
}

TEST(SineTable, AgreesWithTheSineForTheFrameSizes)
{
    for (int n : {16, 32, 64, 128}) {
        std::vector<double> t(n + n / 4);
        make_sintbl(n, t.data());
        for (int k = 0; k < n + n / 4; ++k)
            EXPECT_NEAR(t[k], std::sin(2 * 3.14159265358979323846L * k / n), 1e-15) << "n " << n << " k " << k;
    }
}

TEST(BitReversal, IsTheReverseCarryCounter)
{
    // Index 3 is 011 in three bits and 110 reversed, which is 6; with two bits index 1 goes from
    // 01 to 10, which is 2.
    int t[8];
    make_bitrev(8, t);
    EXPECT_EQ(std::vector<int>(t, t + 8), (std::vector<int>{0, 4, 2, 6, 1, 5, 3, 7}));
    int t4[4];
    make_bitrev(4, t4);
    EXPECT_EQ(std::vector<int>(t4, t4 + 4), (std::vector<int>{0, 2, 1, 3}));
}

// The transform the kernel must compute, in long double.
std::vector<std::complex<long double>> directDft(const std::vector<double>& x, const std::vector<double>& y, int sign)
{
    const int n = int(x.size());
    const long double pi = 3.14159265358979323846264338327950288L;
    std::vector<std::complex<long double>> out(n);
    for (int k = 0; k < n; ++k) {
        std::complex<long double> sum = 0;
        for (int m = 0; m < n; ++m) {
            // Reducing k * m modulo n keeps the angle within one turn, where cos and sin lose the
            // least: for n = 4 and k = m = 3 the 9 becomes 1, a quarter turn.
            const long double a = sign * 2 * pi * ((long(k) * m) % n) / n;
            sum += std::complex<long double>(x[m], y[m]) * std::complex<long double>(std::cos(a), std::sin(a));
        }
        out[k] = sign < 0 ? sum / (long double)n : sum;
    }
    return out;
}

TEST(Fft, ForwardAgreesWithADirectDftUpTo1024Points)
{
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> value(-32768, 32767);
    long double worst = 0;
    for (int n = 4; n <= 1024; n *= 2) {
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            x[i] = value(rng);
            y[i] = value(rng);
        }
        const auto expected = directDft(x, y, -1);
        ASSERT_EQ(fft(x.data(), y.data(), n, 0), 0);
        for (int k = 0; k < n; ++k) {
            worst = std::max(worst, std::abs(std::complex<long double>(x[k], y[k]) - expected[k]));
            ASSERT_NEAR(x[k], double(expected[k].real()), 1e-9) << "n " << n << " k " << k;
            ASSERT_NEAR(y[k], double(expected[k].imag()), 1e-9) << "n " << n << " k " << k;
        }
    }
    RecordProperty("worst_error", std::to_string(double(worst)));
    std::printf("worst error against the direct DFT, n = 4 .. 1024: %.3g\n", double(worst));
}

TEST(Fft, InverseAgreesWithADirectDftAndUndoesTheForward)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(-1, 1);
    for (int n = 4; n <= 256; n *= 2) {
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            x[i] = value(rng);
            y[i] = value(rng);
        }
        const std::vector<double> x0 = x, y0 = y;
        const auto expected = directDft(x, y, +1);
        // The inverse runs on copies because x and y must still hold the input for the round trip
        // below.
        std::vector<double> xi = x, yi = y;
        ASSERT_EQ(fft(xi.data(), yi.data(), n, 1), 0);
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(xi[k], double(expected[k].real()), 1e-12);
            EXPECT_NEAR(yi[k], double(expected[k].imag()), 1e-12);
        }
        ASSERT_EQ(fft(x.data(), y.data(), n, 0), 0);
        ASSERT_EQ(fft(x.data(), y.data(), n, 1), 0);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(x[i], x0[i], 1e-14);
            EXPECT_NEAR(y[i], y0[i], 1e-14);
        }
    }
}

TEST(Fft, SinglePointSpreadsEvenly)
{
    const int n = 32;
    std::vector<double> x(n, 0.0), y(n, 0.0);
    // Sample 0 has the factor 1 in every bin, so each bin is 3 / 32 = 0.09375 with no imaginary
    // part.
    x[0] = 3.0;
    ASSERT_EQ(fft(x.data(), y.data(), n, 0), 0);
    for (int k = 0; k < n; ++k) {
        EXPECT_DOUBLE_EQ(x[k], 3.0 / n);
        EXPECT_EQ(y[k], 0.0);
    }
}

TEST(Fft, CosineLandsInBinsOneAndNMinusOne)
{
    for (int n : {32, 64, 128}) {
        std::vector<double> x(n), y(n, 0.0);
        for (int m = 0; m < n; ++m)
            x[m] = std::cos(2 * M_PI * m / n);
        ASSERT_EQ(fft(x.data(), y.data(), n, 0), 0);
        for (int k = 0; k < n; ++k) {
            // A cosine is half the sum of two opposite exponentials, at bins 1 and n - 1 (that is,
            // -1); the division by n leaves 0.5 in each.
            const double expected = (k == 1 || k == n - 1) ? 0.5 : 0.0;
            EXPECT_NEAR(x[k], expected, 1e-15) << k;
            EXPECT_NEAR(y[k], 0.0, 1e-15) << k;
        }
    }
}

TEST(Fft, RefusesSizesItCannotTransformAndLeavesTheArrays)
{
    // Sizes below 4 and sizes that are not powers of two must return 1 with both arrays as they
    // were.
    for (int n : {-8, 0, 1, 2, 3, 6, 12, 100}) {
        double x[128], y[128];
        for (int i = 0; i < 128; ++i) {
            x[i] = i;
            y[i] = -i;
        }
        EXPECT_EQ(fft(x, y, n, 0), 1) << n;
        for (int i = 0; i < 128; ++i) {
            ASSERT_EQ(x[i], i);
            ASSERT_EQ(y[i], -i);
        }
    }
}

} // namespace
