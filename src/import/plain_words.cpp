/*
 * Swaps a decoding library's error text for plain words by searching a fixed table from the top.
 */
#include "import/plain_words.h"

namespace {

// libsndfile's texts that a file can bring about, and what each means to the person who chose it.
const struct {
    // The key must equal the library's text to the last character, capitals and full stop
    // included; several keys may share one plain text.
    const char* library;
    const char* plain;
} kPlainWords[] = {
    {"Format not recognised.", "it is in no format that can be imported"},
    {"Supported file format but file is malformed.", "the file is damaged"},
    {"Unspecified internal error.", "the file is damaged"},
    {"Internal psf_fseek() failed.", "the file is cut short: it holds less than its header says"},
    {"Supported file format but unsupported encoding.", "its sound is coded in a way that cannot be decoded"},
    {"File contains data in an unimplemented format.", "its sound is coded in a way that cannot be decoded"},
    {"File exists but no data could be read.", "the file holds no sound"},
    {"File does not exist or is not a regular file (possibly a pipe?).", "it is not a file"},
    {"Could not open file.", "the file cannot be read"},
    {"System error.", "the file cannot be read"},
};

} // namespace

std::string plainWords(const std::string& libraryText)
{
    for (const auto& known : kPlainWords)
        if (libraryText == known.library)
            return known.plain;
    // A text that matches no key, such as one worded differently in another library release, still
    // reaches the user unchanged instead of being lost.
    return libraryText;
}
