/*
 * Gives random access to bytes held in memory or in an open file through one interface. Both kinds
 * answer a read past the end with a short count, so callers compare the result with what they
 * asked for.
 */
#include "state/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::size_t MemoryByteSource::readAt(uint64_t offset, void* into, std::size_t count)
{
    // Checked before the subtraction below, which would wrap round for an offset past the end.
    // With 10 bytes, offset 8 and count 4, 2 bytes are copied.
    if (offset >= bytes_.size())
        return 0;
    const std::size_t n = std::min<uint64_t>(count, bytes_.size() - offset);
    std::memcpy(into, bytes_.data() + offset, n);
    return n;
}

namespace {

class FileByteSource final : public ByteSource {
public:
    FileByteSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~FileByteSource() override { ::close(fd_); }
    // The object owns its descriptor; a copy would close it a second time.
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    uint64_t size() const override { return size_; }

    std::size_t readAt(uint64_t offset, void* into, std::size_t count) override
    {
        auto* out = static_cast<char*>(into);
        std::size_t done = 0;
        // pread may return less than asked, so the loop goes on until count is reached, the file
        // ends or an error stops it; a call interrupted by a signal is repeated.
        while (done < count) {
            const ssize_t n = ::pread(fd_, out + done, count - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        return done;
    }

private:
    int fd_;
    uint64_t size_;
};

} // namespace

std::unique_ptr<ByteSource> openFileByteSource(const char* path)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused right after.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the one that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileByteSource>(fd, uint64_t(st.st_size));
}
