// libFuzzer target: any bytes, read as a WAV file from memory. The reader must accept with at
// most 22050 samples or refuse with one of its messages; the sanitizers catch every bad access.
#include "state/analysis_state.h"
#include "state/byte_source.h"
#include "state/private_heap.h"
#include "state/wave_reader.h"

#include <cstdlib>
#include <cstring>

namespace {

bool isRefusalText(const char* message)
{
    static const char* const texts[] = {
        "file not found", "riff chunk not found", "format chunk not found",
        "can not alloc heap memory for format data", "can not read format data",
        "Sorry, this program is for single-channel only", "Sorry, this program need 44100 SamplePerSec",
        "Sorry, this program need 16 BitsPerSample", "data chunk not found",
        "can not alloc heap memory for wave data", "can not read wave data"};
    for (const char* text : texts)
        if (std::strcmp(message, text) == 0)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    m_hHeap = heapCreate();
    MemoryByteSource source({data, size});
    const WaveReadResult result = readWaveFile(source);
    // Nothing is held beyond the file's own bytes and the 16-byte format record.
    if (m_hHeap->bytesHeld > size + 16)
        std::abort();
    heapDestroy(m_hHeap);
    m_hHeap = nullptr;
    if (result.accepted()) {
        if (!result.samples || result.count < 0 || result.count > kMaxSamples || result.sampleFreq != 44100)
            std::abort();
        volatile int16_t sink = 0;
        for (long i = 0; i < result.count; ++i)
            sink = sink ^ result.samples[i]; // every sample handed back is readable
    } else if (!isRefusalText(result.message)) {
        std::abort();
    }
    return 0;
}
