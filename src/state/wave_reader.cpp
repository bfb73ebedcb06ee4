#include "state/wave_reader.h"

#include "state/analysis_state.h"
#include "state/byte_source.h"
#include "state/private_heap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kFormatRecordBytes = 16;   // the fields the checks read
constexpr std::size_t kMaxDataBytes = kMaxSamples * 2;

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct Chunk {
    uint64_t dataStart = 0;
    uint32_t size = 0;
};

// Chunk headers come through a buffer: a file of many empty chunks costs one read per block, not
// one per chunk, and a chunk's payload is skipped without being read.
class HeaderReader {
public:
    explicit HeaderReader(ByteSource& source) : source_(source), buffer_(kBlockBytes) {}

    // count (at most 12) bytes at offset, or null when the file ends before them.
    const uint8_t* bytesAt(uint64_t offset, std::size_t count)
    {
        if (offset < start_ || offset - start_ + count > held_) {
            start_ = offset;
            held_ = source_.readAt(offset, buffer_.data(), buffer_.size());
            if (held_ < count)
                return nullptr;
        }
        return buffer_.data() + (offset - start_);
    }

    // Follows the chain of chunk headers from pos to the first whose id is wanted, among those that
    // lie wholly before limit. On success pos is that header's offset.
    bool findId(uint64_t& pos, uint64_t limit, const char* wanted)
    {
        while (pos <= limit && limit - pos >= 8) {
            if (!bytesAt(pos, 8))
                return false;
            // Walk the headers that lie within the buffered block; this loop carries files of
            // millions of empty chunks.
            const uint64_t end = std::min(start_ + held_, limit);
            uint64_t at = pos;
            while (at + 8 <= end) {
                const uint8_t* header = buffer_.data() + (at - start_);
                if (std::memcmp(header, wanted, 4) == 0) {
                    pos = at;
                    return true;
                }
                const uint32_t size = le32(header + 4);
                at += 8 + uint64_t(size) + (size & 1u);
            }
            pos = at;
        }
        return false;
    }

private:
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    ByteSource& source_;
    std::vector<uint8_t> buffer_;
    uint64_t start_ = 0;
    std::size_t held_ = 0;
};

// Walks RIFF chunks from a position. Every size is checked against the file before it is used,
// so a wild size ends the search instead of driving a read or an allocation.
class ChunkWalker {
public:
    explicit ChunkWalker(ByteSource& source) : headers_(source), fileSize_(source.size()) {}

    // Top-level search from the start of the file for a RIFF chunk of form type "WAVE".
    // On success the position is just after the form type and formEnd is the form's declared end.
    bool findWaveForm()
    {
        pos_ = 0;
        Chunk chunk;
        while (headerOf("RIFF", fileSize_, chunk)) {
            const uint8_t* formType = headers_.bytesAt(chunk.dataStart, 4);
            if (formType && std::memcmp(formType, "WAVE", 4) == 0) {
                formEnd_ = chunk.dataStart + chunk.size;
                pos_ = chunk.dataStart + 4;
                return true;
            }
            skip(chunk);
        }
        return false;
    }

    // Subchunk search within the form, from the current position; non-matching chunks are skipped
    // with their pad bytes. On success the position is at the chunk's data.
    bool findChunk(const char* wanted, Chunk& found)
    {
        if (!headerOf(wanted, std::min(formEnd_, fileSize_), found))
            return false;
        pos_ = found.dataStart;
        return true;
    }

    // Leaves a chunk: the position moves past its data and pad byte.
    void ascend(const Chunk& chunk) { skip(chunk); }

    // Bytes of the file from the chunk's data on.
    uint64_t bytesHeldFrom(const Chunk& chunk) const
    {
        return chunk.dataStart < fileSize_ ? fileSize_ - chunk.dataStart : 0;
    }

private:
    // The next chunk of that id from the current position, wholly before limit.
    bool headerOf(const char* wanted, uint64_t limit, Chunk& chunk)
    {
        if (!headers_.findId(pos_, limit, wanted))
            return false;
        chunk.size = le32(headers_.bytesAt(pos_, 8) + 4);
        chunk.dataStart = pos_ + 8;
        return true;
    }

    void skip(const Chunk& chunk) { pos_ = chunk.dataStart + chunk.size + (chunk.size & 1u); }

    HeaderReader headers_;
    uint64_t fileSize_;
    uint64_t pos_ = 0;
    uint64_t formEnd_ = 0;
};

WaveReadResult refuse(const char* message)
{
    WaveReadResult result;
    result.message = message;
    return result;
}

} // namespace

WaveReadResult readWaveFile(ByteSource& source) { return readWaveFile(source, m_hHeap); }

WaveReadResult readWaveFile(ByteSource& source, PrivateHeap* heap)
{
    ChunkWalker walker(source);
    if (!walker.findWaveForm())
        return refuse("riff chunk not found");

    Chunk fmt;
    if (!walker.findChunk("fmt ", fmt))
        return refuse("format chunk not found");
    // A format chunk the file does not hold in full cannot be read; refuse it before allocating.
    if (fmt.size > walker.bytesHeldFrom(fmt))
        return refuse("can not read format data");
    // Only the first 16 bytes are ever looked at; missing fields of a short chunk stay zero.
    auto* record = static_cast<uint8_t*>(heapAllocZeroed(heap, kFormatRecordBytes));
    if (!record)
        return refuse("can not alloc heap memory for format data");
    const std::size_t fmtBytes = std::min<std::size_t>(fmt.size, kFormatRecordBytes);
    if (source.readAt(fmt.dataStart, record, fmtBytes) != fmtBytes)
        return refuse("can not read format data");

    if (le16(record + 2) != 1)
        return refuse("Sorry, this program is for single-channel only");
    const uint32_t samplesPerSec = le32(record + 4);
    if (samplesPerSec != kSampleRate)
        return refuse("Sorry, this program need 44100 SamplePerSec");
    if (le16(record + 14) != 16)
        return refuse("Sorry, this program need 16 BitsPerSample");
    walker.ascend(fmt);

    Chunk data;
    if (!walker.findChunk("data", data))
        return refuse("data chunk not found");
    if (data.size > walker.bytesHeldFrom(data))
        return refuse("can not read wave data");
    // The whole chunk is in the file; only the bytes of the samples that are kept are read.
    const std::size_t dataBytes = std::min<std::size_t>(data.size, kMaxDataBytes);
    auto* raw = static_cast<uint8_t*>(heapAllocZeroed(heap, dataBytes));
    if (!raw)
        return refuse("can not alloc heap memory for wave data");
    if (source.readAt(data.dataStart, raw, dataBytes) != dataBytes)
        return refuse("can not read wave data");

    WaveReadResult result;
    const long available = long(data.size / 2);
    result.count = std::min(available, kMaxSamples);
    result.cut = available > kMaxSamples;
    result.sampleFreq = int32_t(samplesPerSec);
    result.samples.reset(new int16_t[std::max(result.count, 1L)]);
    for (long i = 0; i < result.count; ++i)
        result.samples[i] = int16_t(le16(raw + 2 * i));
    return result;
}

WaveReadResult readWaveFile(const char* path) { return readWaveFile(path, m_hHeap); }

WaveReadResult readWaveFile(const char* path, PrivateHeap* heap)
{
    std::unique_ptr<ByteSource> file = openFileByteSource(path);
    if (!file)
        return refuse("file not found");
    return readWaveFile(*file, heap);
}
