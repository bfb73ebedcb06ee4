// What an imported file holds before it is made mono 44.1 kHz 16-bit: as its library reads it.
#pragma once

#include <cstdint>
#include <string>

struct SourceFormat {
    std::string container; // "FLAC (Free Lossless Audio Codec)"
    std::string codec;     // "Signed 24 bit PCM"
    int rate = 0;          // frames per second
    int channels = 0;
    int bits = 0;          // bits per sample as stored; 0 where the codec has none (lossy codecs)
    int64_t frames = 0;    // the file's length in frames: what can be read
    int64_t statedFrames = 0; // a file cut short: the length its header states (frames when it states none); 0 otherwise

    // "FLAC (Free Lossless Audio Codec), Signed 24 bit PCM, 96000 Hz, 2 channels, 24 bits, 10:00.000"
    std::string description() const;
};
