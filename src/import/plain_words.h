// The decoding libraries' own error texts, as a user meets them: in plain words.
#pragma once

#include <string>

// The plain words for a library's text; a text with none is given as it is.
std::string plainWords(const std::string& libraryText);
