/*
 * Turns strings and numbers into JSON text. jsonString escapes quotes, backslashes and control
 * characters, and has utf8Length judge every sequence that starts at 0x80 or above, so its output
 * is valid UTF-8 whatever bytes come in. Both jsonNumber overloads share one template.
 */
#include "files/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at bytes[at], or 0.
std::size_t utf8Length(const std::string& bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned least = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - at < length)
        return 0;
    // Keeps the lead byte's payload bits: the mask is 0x1f for two bytes, 0x0f for three and 0x07
    // for four.
    unsigned code = lead & (0xff >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + i) & 0x3f);
    }
    // Refuses overlong forms (e0 80 80 decodes to 0, below 0x800), surrogates and codes past
    // Unicode's end.
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

template <class T>
std::string shortest(T value)
{
    // JSON has no notation for infinities or NaN.
    if (!std::isfinite(value))
        return "null";
    char text[40];
    // Without a precision, to_chars writes the fewest digits that read back as the same T, so a
    // float 0.1 stays "0.1".
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

} // namespace

std::string jsonString(const std::string& bytes)
{
    std::string text = "\"";
    for (std::size_t at = 0; at < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += char(c);
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            text += escaped;
        } else if (c >= 0x80) {
            const std::size_t length = utf8Length(bytes, at);
            if (length == 0) {
                text += "\\ufffd";
                // Only one byte is skipped, so a valid character right after a broken one
                // survives.
                ++at;
                continue;
            }
            text.append(bytes, at, length);
            at += length;
            continue;
        } else {
            text += char(c);
        }
        ++at;
    }
    return text + "\"";
}

std::string jsonNumber(float value) { return shortest(value); }
std::string jsonNumber(double value) { return shortest(value); }
