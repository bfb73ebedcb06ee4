// A file of sound, read through the library that knows its format: any stretch of it, averaged
// to one channel, or one channel alone. libsndfile reads what it can; FFmpeg reads only the MP4/M4A and ADTS AAC files
// libsndfile cannot.
#pragma once

#include "import/source_format.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Decoder {
public:
    virtual ~Decoder() = default;
    const SourceFormat& format() const { return format_; }

    // Frames [first, first + count) as the mean of their channels (or the chosen channel), in
    // [-1, 1) for integer formats; fewer where the file ends. False, with the library's reason, when
    // the file cannot be read.
    virtual bool read(int64_t first, int64_t count, std::vector<double>& mono, std::string& reason) = 0;

    // Reads one channel (from 0) alone from now on, or the mean of them all (-1, or a channel the
    // file does not have). Chosen before the first read.
    void chooseChannel(int channel) { channel_ = channel >= 0 && channel < format_.channels ? channel : -1; }
    int channel() const { return channel_; }

protected:
    SourceFormat format_;
    int channel_ = -1;
};

struct OpenedDecoder {
    std::unique_ptr<Decoder> decoder; // null when no library reads the file
    std::string reason;               // then why
};

OpenedDecoder openDecoder(const std::string& path);

// Each library's own opening; null with its reason when it cannot read the file.
OpenedDecoder openSndfileDecoder(const std::string& path);
OpenedDecoder openFfmpegDecoder(const std::string& path);
