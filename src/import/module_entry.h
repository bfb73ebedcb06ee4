// The import module (qelm-import.so): the decoding and resampling libraries are linked into it
// alone, and it is loaded the first time a file is imported, so that starting the program does
// not load the dozens of libraries FFmpeg and libsndfile bring.
#pragma once

#include "import/excerpt.h"

// What importExcerpt() answers, worked out here.
ImportResult decodeExcerpt(const std::string& path, int64_t start);

// The module's one entry point, found by name when it is loaded.
extern "C" void qelmImportExcerpt(const char* path, int64_t start, ImportResult* answer);
