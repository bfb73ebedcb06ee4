// The import module (qelm-import.so): the decoding and resampling libraries are linked into it
// alone, and it is loaded the first time a file is imported, so that starting the program does
// not load the dozens of libraries FFmpeg and libsndfile bring. Its entry points are found by name.
#pragma once

#include "import/excerpt.h"
#include "import/overview.h"

// An open file, read as one channel (from 0) or the mean of them all (-1), or null with the
// reason it cannot be imported.
extern "C" void* qelmOpenImport(const char* path, int channel, std::string* reason);
// The excerpt of an open file starting at start.
extern "C" void qelmReadExcerpt(void* file, int64_t start, ImportResult* answer);
extern "C" void qelmCloseImport(void* file);
// The decoding and resampling libraries and their versions, for About ("libsndfile-1.2.0, libsoxr-0.1.3, ...").
extern "C" void qelmLibraryVersions(std::string* versions);
// The overview of a file.
extern "C" void qelmSummarise(const OverviewRequest* request, const OverviewMade* made, const std::atomic<bool>* cancelled,
                              OverviewOutcome* outcome);
