// Positions in a long file, as the user reads and types them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A count of samples at 44.1 kHz as "m:ss.mmm" ("2:37.500"), or "h:mm:ss.mmm" from an hour on;
// to the nearest millisecond; "more than a year" beyond one.
std::string timeText(int64_t samples);

// Decimal seconds ("157.5", "0", ".25") as a count of samples at 44.1 kHz, to the nearest sample;
// nothing for any other text (signs, exponents, blanks). Values beyond a year are kept at a year and a second.
std::optional<int64_t> parseSeconds(const std::string& text);

// A time as people write it: decimal seconds ("70.25"), minutes and seconds ("1:10.250") or hours,
// minutes and seconds ("1:02:03"), the seconds (and the minutes after hours) below 60; as a count of
// samples at 44.1 kHz. Nothing for any other text.
std::optional<int64_t> parseTime(const std::string& text);
