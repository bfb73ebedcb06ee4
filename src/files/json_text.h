// Pieces of JSON text: a string from any bytes (valid UTF-8 kept, each invalid byte shown as
// U+FFFD, so the text is always valid JSON), and a number (null when it is not finite).
#pragma once

#include <string>

std::string jsonString(const std::string& bytes);
// The shortest text that reads back as the same float.
std::string jsonNumber(float value);
std::string jsonNumber(double value);
