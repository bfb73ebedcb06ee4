#include "files/decimal_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

std::string fast(double value)
{
    char text[32];
    return std::string(text, writeDecimal17(text, value));
}

std::string standard(double value)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17).ptr);
}

// Hand-checked texts: what "%.17g" gives, trailing zeros dropped.
TEST(DecimalText, KnownValues)
{
    const struct {
        double value;
        const char* text;
    } rows[] = {
        {255, "255"},
        {128, "128"},
        {0.1, "0.10000000000000001"},
        {0.001, "0.001"},
        {128.5, "128.5"},
        {1.0 / 3, "0.33333333333333331"},
        {-2.5, "-2.5"},
        {999999999999999.875, "999999999999999.88"},
        {0, "0"},
        {1e-5, "1.0000000000000001e-05"},
        {1e15, "1000000000000000"},
        {1e17, "1e+17"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(fast(row.value), row.text) << row.text;
}

// Ties at the 17th digit go to the even digit, as the exact value is halfway: 2^-3 and 2^-4
// fractions of values with 15 and 14 integer digits.
TEST(DecimalText, HalfwayValuesRoundToEven)
{
    EXPECT_EQ(fast(123456789012345.125), "123456789012345.12");
    EXPECT_EQ(fast(123456789012345.375), "123456789012345.38");
    EXPECT_EQ(fast(12345678901234.0625), "12345678901234.062");
    EXPECT_EQ(fast(12345678901234.1875), "12345678901234.188");
}

// The same text as the standard library at every magnitude around the fast range's ends and
// inside it, for random bit patterns and the map values' own kinds (0 .. 256 and their steps).
TEST(DecimalText, SameTextAsTheStandardLibrary)
{
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> exponent(-6, 18);
    for (int i = 0; i < 300000; ++i) {
        const double value = std::exp2(exponent(rng) * 3.3219280948873623) * (i % 2 ? 1 : -1);
        ASSERT_EQ(fast(value), standard(value)) << value;
    }
    for (int i = 0; i < 300000; ++i) {
        const uint64_t bits = rng();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        ASSERT_EQ(fast(value), standard(value)) << bits;
    }
    for (int k = 0; k <= 256 * 64; ++k) {
        for (double value : {k / 64.0, std::nextafter(k / 64.0, 0.0), std::nextafter(k / 64.0, 512.0), k * 255.0 / 16384}) {
            ASSERT_EQ(fast(value), standard(value)) << value;
        }
    }
    for (int power = -5; power <= 16; ++power) {
        const double ten = std::pow(10.0, power);
        for (double value : {ten, std::nextafter(ten, 0.0), std::nextafter(ten, INFINITY)})
            ASSERT_EQ(fast(value), standard(value)) << value;
    }
}

} // namespace
