// Writes samples as the WAV file the reader accepts: a RIFF/WAVE file with a 16-byte PCM format
// chunk (mono, 44100 Hz, 16-bit) and the data chunk.
#pragma once

#include <cstdint>
#include <string>

// The whole file's bytes.
std::string waveFileBytes(const int16_t* samples, long count);
