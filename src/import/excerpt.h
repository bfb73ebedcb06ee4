// Half a second of any recording, as "select WAVE" takes it: one channel (the mean of the file's, or
// one of them), 44.1 kHz, 16 bits.
//
// The file is seen as if wholly resampled to 44.1 kHz (libsoxr, very high quality); an excerpt
// is a stretch of that, read and resampled with a margin on either side, so its cost does not
// grow with the file. Resampling is done in fixed stretches of the whole, so a sample has the
// same value whichever excerpt holds it: excerpts side by side join exactly.
#pragma once

#include "import/source_format.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct Excerpt {
    std::vector<int16_t> samples; // kMaxSamples, or fewer at the end of a short file
    int64_t start = 0;            // the first sample, in samples at 44.1 kHz from the file's start
    int64_t length = 0;           // the whole file, in samples at 44.1 kHz
    long clipped = 0;             // samples of the excerpt beyond full scale, kept at its ends
    SourceFormat source;
    int channel = -1;             // the channel read (from 0), or -1: the mean of them all
};

struct ImportResult {
    std::optional<Excerpt> excerpt;
    std::string reason; // when there is no excerpt: why, in the words of the library that read the file
};

// A file opened for importing: its decoder stays open, so moving from one excerpt to another
// reads only the new one.
class ImportedFile {
public:
    struct Opened {
        std::unique_ptr<ImportedFile> file; // null when it cannot be imported
        std::string reason;                 // then why
    };
    // Read as one channel (from 0), or the mean of them all (-1, or a channel the file lacks).
    static Opened open(const std::string& path, int channel = -1);

    ~ImportedFile();
    ImportedFile(const ImportedFile&) = delete;
    ImportedFile& operator=(const ImportedFile&) = delete;

    // The excerpt starting at start (samples at 44.1 kHz).
    ImportResult excerpt(int64_t start);

private:
    explicit ImportedFile(void* handle) : handle_(handle) {}
    void* handle_;
};

// The libraries that read and resample files, with their versions ("libsndfile-1.2.0,
// libsoxr-0.1.3, ..."), or why the import module cannot be loaded.
std::string importLibraryVersions();

// The excerpt of the file at path starting at start: the file opened for it alone.
ImportResult importExcerpt(const std::string& path, int64_t start);
