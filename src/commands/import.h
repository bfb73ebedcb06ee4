// Importing: any recording libsndfile or FFmpeg reads, taken half a second at a time as "select
// WAVE" takes a file. The arithmetic of pages and names; the file itself is held by the session.
#pragma once

#include <cstdint>
#include <string>

enum class Page { Next, Prev, First, Last };

// Where a page move takes an excerpt at start of a file length samples long: half a second on or
// back, kept within the file, the last page ending where the file ends.
int64_t pageStart(Page page, int64_t start, int64_t length);

// The text of the file-name label for an excerpt of the file named name: "name 2:37.500".
std::string excerptLabel(const std::string& name, int64_t start);

// Whether "select WAVE" takes the file, read as it reads it, on any thread.
bool waveReaderTakes(const std::string& path);

// The last part of a path.
std::string baseName(const std::string& path);
