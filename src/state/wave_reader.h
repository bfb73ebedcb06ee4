// Reads a mono 44.1 kHz 16-bit WAV file: at most its first 22050 samples, or why it was refused.
#pragma once

#include "state/analysis_state.h"

#include <cstdint>
#include <memory>

class ByteSource;

struct WaveReadResult {
    const char* message = nullptr;     // refusal text; null when the file was accepted
    std::unique_ptr<int16_t[]> samples; // accepted: count samples, never null
    long count = 0;
    bool cut = false;                   // the data held more than kMaxSamples samples
    int32_t sampleFreq = 0;

    bool accepted() const { return message == nullptr; }
};

// Blocks of the file go into the private heap m_hHeap, which the caller creates and destroys.
WaveReadResult readWaveFile(const char* path);
WaveReadResult readWaveFile(ByteSource& source);
// The same into a heap of the caller's: touches nothing shared, so any thread may read.
WaveReadResult readWaveFile(ByteSource& source, PrivateHeap* heap);
WaveReadResult readWaveFile(const char* path, PrivateHeap* heap);
