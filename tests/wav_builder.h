// Builds RIFF/WAVE files byte by byte, including malformed ones, for the reader's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace wav {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
inline void put32(Bytes& b, uint32_t v) { put16(b, v & 0xffff); put16(b, v >> 16); }
inline void putId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A chunk whose header declares declaredSize, followed by the payload and a pad byte when padded.
inline Bytes chunkDeclaring(const char* id, uint32_t declaredSize, const Bytes& payload, bool pad = true)
{
    Bytes b;
    putId(b, id);
    put32(b, declaredSize);
    b.insert(b.end(), payload.begin(), payload.end());
    if (pad && payload.size() % 2)
        b.push_back(0);
    return b;
}

inline Bytes chunk(const char* id, const Bytes& payload) { return chunkDeclaring(id, uint32_t(payload.size()), payload); }

inline Bytes fmtPayload(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1)
{
    Bytes b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * channels * (bits / 8));
    put16(b, uint16_t(channels * (bits / 8)));
    put16(b, bits);
    return b;
}

inline Bytes fmtChunk(uint16_t channels = 1, uint32_t rate = 44100, uint16_t bits = 16, uint16_t tag = 1)
{
    return chunk("fmt ", fmtPayload(channels, rate, bits, tag));
}

inline Bytes samplesPayload(const std::vector<int16_t>& samples)
{
    Bytes b;
    for (int16_t s : samples)
        put16(b, uint16_t(s));
    return b;
}

inline Bytes dataChunk(const std::vector<int16_t>& samples) { return chunk("data", samplesPayload(samples)); }

// A RIFF form of the given type holding the given chunks, its size declared honestly.
inline Bytes riff(const char* formType, std::initializer_list<Bytes> chunks)
{
    Bytes body;
    putId(body, formType);
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return chunkDeclaring("RIFF", uint32_t(body.size()), body);
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// Samples whose values tell their index apart: i * 7 - 1000, wrapped to 16 bits.
inline std::vector<int16_t> ramp(long count)
{
    std::vector<int16_t> s(count);
    for (long i = 0; i < count; ++i)
        s[i] = int16_t(i * 7 - 1000);
    return s;
}

// A plain mono 44.1 kHz 16-bit file.
inline Bytes monoWav(const std::vector<int16_t>& samples)
{
    return riff("WAVE", {fmtChunk(), dataChunk(samples)});
}

} // namespace wav
