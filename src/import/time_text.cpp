/*
 * Turns sample counts into clock text and typed text back into sample counts, in integers
 * throughout. parseTime() splits its text at the colons and leaves the last field to
 * parseSeconds(), so a text without a colon is plain decimal seconds.
 */
#include "import/time_text.h"

#include "state/analysis_state.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int64_t kYear = 365LL * 24 * 3600;

} // namespace

std::string timeText(int64_t samples)
{
    if (samples > kYear * kSampleRate)
        return "more than a year";
    // Rounding comes before the split into fields, so a carry reaches the minutes: 2645999 samples
    // give 60000 ms, "1:00.000".
    const int64_t ms = (samples * 1000 + kSampleRate / 2) / kSampleRate;
    const int64_t seconds = ms / 1000, minutes = seconds / 60, hours = minutes / 60;
    char text[48];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes % 60), static_cast<long long>(seconds % 60), static_cast<long long>(ms % 1000));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(minutes),
                      static_cast<long long>(seconds % 60), static_cast<long long>(ms % 1000));
    return text;
}

std::optional<int64_t> parseSeconds(const std::string& text)
{
    // Whole seconds and the fraction are read as integers, so "0.5" is exactly 22050 samples.
    int64_t whole = 0;
    std::size_t at = 0;
    // Past a year the digits are still consumed but no longer added, so a long run of them cannot
    // overflow.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        whole = whole > kYear ? whole : whole * 10 + (text[at] - '0');
    const bool hasWhole = at > 0;
    int64_t fractionSamples = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t digitsFrom = at;
        int64_t numerator = 0, denominator = 1;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            // Twelve decimals count; later ones are only checked to be digits.
            if (denominator < 1000000000000LL) {
                numerator = numerator * 10 + (text[at] - '0');
                denominator *= 10;
            }
        }
        if (!hasWhole && at == digitsFrom)
            return std::nullopt;
        // Rounds half up: ".25" gives (2 * 25 * 44100 + 100) / 200 = 11025.
        fractionSamples = (2 * numerator * kSampleRate + denominator) / (2 * denominator);
    }
    if (at != text.size() || (!hasWhole && at == 0))
        return std::nullopt;
    // One second over the limit, so timeText() shows it as "more than a year".
    if (whole > kYear)
        whole = kYear + 1;
    return whole * kSampleRate + fractionSamples;
}

std::optional<int64_t> parseTime(const std::string& text)
{
    std::vector<std::string> fields(1);
    for (const char c : text)
        if (c == ':')
            fields.emplace_back();
        else
            fields.back() += c;
    if (fields.size() > 3)
        return std::nullopt;
    const std::optional<int64_t> seconds = parseSeconds(fields.back());
    // Only after a colon must seconds stay below 60.
    if (!seconds || (fields.size() > 1 && *seconds >= 60 * kSampleRate))
        return std::nullopt;
    int64_t whole = 0; // the minutes, from the hours and minutes before the seconds
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
        const std::string& part = fields[i];
        // Six digits at most keep std::stoll and the products below in range.
        if (part.empty() || part.size() > 6 || part.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const int64_t value = std::stoll(part);
        // Index 1 comes up only with hours in front, so "90:00" passes.
        if (i == 1 && value >= 60)
            return std::nullopt;
        // "1:02:03" gives 1, then 62 minutes.
        whole = whole * 60 + value;
    }
    return whole * 60 * kSampleRate + *seconds;
}
