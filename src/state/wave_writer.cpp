/*
 * Builds the whole file in memory, header first, putting each number low byte first whatever the
 * machine's own byte order.
 */
#include "state/wave_writer.h"

#include "state/analysis_state.h"

namespace {

void put16(std::string& b, uint32_t v)
{
    b += char(v & 0xff);
    b += char((v >> 8) & 0xff);
}

void put32(std::string& b, uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

} // namespace

std::string waveFileBytes(const int16_t* samples, long count)
{
    constexpr uint32_t kBlockAlign = 2;
    const uint32_t dataBytes = uint32_t(count) * 2;
    std::string b;
    b.reserve(44 + dataBytes);
    b += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 22050 samples give 44100 data bytes, 44136
    // here and a file of 44144. Data is always even, so no pad byte follows.
    put32(b, 36 + dataBytes);
    b += "WAVEfmt ";
    put32(b, 16);
    put16(b, 1); // PCM
    put16(b, 1); // mono
    put32(b, kSampleRate);
    put32(b, kSampleRate * kBlockAlign);
    put16(b, kBlockAlign);
    put16(b, 16);
    b += "data";
    put32(b, dataBytes);
    for (long i = 0; i < count; ++i)
        put16(b, uint16_t(samples[i]));
    return b;
}
