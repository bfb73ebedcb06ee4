// A double as text with 17 significant digits, the way printf's "%.17g" writes it (enough to read
// back the same double), written fast for the map files' hundreds of thousands of values.
#pragma once

// Writes the text at `out` and returns the end; `out` needs room for 32 characters. The same
// characters as std::to_chars(out, end, value, std::chars_format::general, 17).
char* writeDecimal17(char* out, double value);
