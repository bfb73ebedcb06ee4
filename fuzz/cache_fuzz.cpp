// libFuzzer target: the overview's cache entries as anyone may leave them in the folder. The bytes
// are put at an entry's name, read through the cache folder and unpacked; what is taken is drawn.
//
// Input: byte 0 = how (bit 0: 0 the bytes are the whole file, 1 they are the payload, written with
// a good header and checksum, so that the fuzzer reaches the unpacking); byte 1 = the columns asked
// for (1 to 8); then the bytes.
#include "desktop/overview_cache.h"
#include "files/cache_folder.h"
#include "toolkit/ws_device.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char name[] = "/tmp/qelm-cache-fuzz-XXXXXX";
    if (!::mkdtemp(name))
        std::abort();
    folder = name;
    std::atexit([] { std::filesystem::remove_all(folder); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool payload = data[0] & 1;
    const int columns = 1 + data[1] % 8;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    const CacheFolder cache(folder, 1 << 20);
    const std::string key = "overview 1\n/fuzz.flac\n" + std::to_string(columns);
    if (payload) {
        if (!cache.write(key, bytes))
            std::abort();
    } else {
        const int fd = ::open(cache.pathOf(key).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            std::abort();
        ::close(fd);
    }
    const std::optional<std::string> read = cache.read(key);
    if (payload && read != bytes)
        std::abort(); // what is written whole is read back whole
    const std::optional<KeptOverview> kept = read ? unpackOverview(*read, columns) : std::nullopt;
    if (!kept)
        return 0;
    // What is taken is within the ranges the strip works with.
    if (kept->rate <= 0 || kept->frames <= 0 || kept->frames > kMostFrames || kept->readable >= kept->frames ||
        kept->columns.size() != columns)
        std::abort();
    for (float value : kept->columns.db)
        if (!std::isfinite(value))
            std::abort();
    const std::unique_ptr<WSDmwindowDev> device(WSDmwindowDev::getNewInstance());
    device->createImage(uint16_t(columns), 64);
    drawOverview(device.get(), kept->columns);
    return 0;
}
