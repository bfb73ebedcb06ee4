// Where the WAV reader gets its bytes: a file on disk, or memory in tests and fuzzers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Total size in bytes.
    virtual uint64_t size() const = 0;
    // Reads up to count bytes from offset; returns how many were read (short at the end or on error).
    virtual std::size_t readAt(uint64_t offset, void* into, std::size_t count) = 0;
};

class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t size() const override { return bytes_.size(); }
    std::size_t readAt(uint64_t offset, void* into, std::size_t count) override;

private:
    std::span<const uint8_t> bytes_;
};

// Opens a regular file for reading. Anything else (missing, unreadable, a directory, a FIFO,
// a device) gives null at once, without blocking.
std::unique_ptr<ByteSource> openFileByteSource(const char* path);
