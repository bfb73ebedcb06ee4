#include "files/decimal_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t kTenTo16 = 10000000000000000ull;
constexpr uint64_t kTenTo17 = 100000000000000000ull;

struct PowersOfFive {
    uint64_t values[28];
    constexpr PowersOfFive() : values()
    {
        values[0] = 1;
        for (int k = 1; k < 28; ++k)
            values[k] = values[k - 1] * 5;
    }
};
constexpr PowersOfFive kPowersOfFive;

// The first 17 decimal digits of value * 10^k, exactly: value = m * 2^q with m below 2^53, and
// for the magnitudes taken here m * 5^k fits 128 bits and q + k is not positive, so the product is
// m * 5^k shifted right by -(q + k). The floor, and whether the rest is below, at or above one half.
struct Scaled {
    uint64_t digits;
    int rest; // -1, 0 or 1: the part after the digits against one half
};

Scaled scaled(uint64_t m, int q, int k)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(m) * kPowersOfFive.values[k];
    const int shift = -(q + k);
    if (shift == 0)
        return {uint64_t(product), -1};
    const unsigned __int128 one = 1;
    const unsigned __int128 rest = product & ((one << shift) - 1), half = one << (shift - 1);
    return {uint64_t(product >> shift), rest < half ? -1 : rest == half ? 0 : 1};
}

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// Eight decimal digits of a value below 10^8, two at a time.
void writeEightDigits(char* out, uint32_t value)
{
    const uint32_t high = value / 10000, low = value % 10000;
    std::memcpy(out, kDigitPairs + 2 * (high / 100), 2);
    std::memcpy(out + 2, kDigitPairs + 2 * (high % 100), 2);
    std::memcpy(out + 4, kDigitPairs + 2 * (low / 100), 2);
    std::memcpy(out + 6, kDigitPairs + 2 * (low % 100), 2);
}

// The 17 digits of a value in [10^16, 10^17).
void writeSeventeenDigits(char* out, uint64_t value)
{
    const uint64_t high = value / 100000000; // nine digits
    out[0] = char('0' + high / 100000000);
    writeEightDigits(out + 1, uint32_t(high % 100000000));
    writeEightDigits(out + 9, uint32_t(value % 100000000));
}

} // namespace

char* writeDecimal17(char* out, double value)
{
    // The values taken here have a decimal exponent from -3 to 14, which "%.17g" writes without an
    // exponent even after rounding; the rest go the standard library's way.
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-3 && magnitude < 1e15))
        return std::to_chars(out, out + 32, value, std::chars_format::general, 17).ptr;

    uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const uint64_t m = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    const int q = int(bits >> 52) - 1075;

    // The decimal exponent x, so that 10^16 <= magnitude * 10^(16 - x) < 10^17: from the binary
    // exponent e, floor(e log10(2)) (1262611 / 2^22 is log10(2) within 1e-7), one short at most,
    // then corrected on the exact digits.
    int x = ((q + 52) * 1262611) >> 22;
    Scaled s = scaled(m, q, 16 - x);
    if (s.digits < kTenTo16)
        s = scaled(m, q, 16 - --x);
    else if (s.digits >= kTenTo17)
        s = scaled(m, q, 16 - ++x);
    uint64_t digits = s.digits;
    if (s.rest > 0 || (s.rest == 0 && digits % 2 == 1)) // to nearest, ties to even
        ++digits;
    if (digits == kTenTo17) {
        digits = kTenTo16;
        ++x;
    }

    if (value < 0)
        *out++ = '-';
    char text[17];
    writeSeventeenDigits(text, digits);
    int used = 17; // trailing zeros after the point are not written
    while (used > 1 && used > x + 1 && text[used - 1] == '0')
        --used;
    if (x >= 0) {
        std::memcpy(out, text, std::size_t(x + 1));
        out += x + 1;
        if (used > x + 1) {
            *out++ = '.';
            std::memcpy(out, text + x + 1, std::size_t(used - x - 1));
            out += used - x - 1;
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < -x - 1; ++i)
            *out++ = '0';
        std::memcpy(out, text, std::size_t(used));
        out += used;
    }
    return out;
}
