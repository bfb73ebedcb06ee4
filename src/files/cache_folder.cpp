/*
 * Keeps each result in a file of its own, named by a hash of its key. write() lays down the magic,
 * key length, key, data length, data and checksum, has the file put in place, then calls
 * dropOldest() to bring the folder back under its bound. read() checks the same layout in the same
 * order and gives nothing at the first mismatch, so a caller sees a plain miss whatever the cause.
 * The two must change together. An empty folder name turns both off.
 */
#include "files/cache_folder.h"

#include "files/replace_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kMagic[] = "QELM cache 1\n";
constexpr char kEnding[] = ".cache";
constexpr char kTemporaryEnding[] = ".tmp";

// Serves for file names and checksums alike, so changing it turns every file already kept into a
// miss.
uint64_t fnv1a(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Eight bytes, lowest first, whatever the machine's byte order: 258 becomes 2, 1 and six zeros.
void putNumber(std::string& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char(value >> (8 * i)));
}

bool takeNumber(const std::string& in, std::size_t& at, uint64_t& value)
{
    // Needs at <= in.size(), as the unsigned difference would wrap otherwise.
    if (in.size() - at < 8)
        return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
        value |= uint64_t(uint8_t(in[at + std::size_t(i)])) << (8 * i);
    at += 8;
    return true;
}

// Exactly count bytes from fd; false when fewer come.
bool readExactly(int fd, char* into, std::size_t count)
{
    // One read may return less than asked or be interrupted by a signal, so it goes on until the
    // count is met; end of file before that is a failure.
    while (count > 0) {
        const ssize_t n = ::read(fd, into, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        count -= std::size_t(n);
    }
    return true;
}

struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
};

bool endsWith(const std::string& name, const char* ending, std::size_t length)
{
    return name.size() > length && name.compare(name.size() - length, length, ending) == 0;
}

} // namespace

std::string CacheFolder::usersFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative path is passed over, since it would make the folder depend on the working
    // directory. With neither variable usable the result is empty, which means no cache.
    if (cache && cache[0] == '/')
        return std::string(cache) + "/qelm";
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + "/.cache/qelm" : std::string();
}

std::string CacheFolder::pathOf(const std::string& key) const
{
    char name[32];
    std::snprintf(name, sizeof name, "%016llx%s", static_cast<unsigned long long>(fnv1a(key)), kEnding);
    return pathInFolder(folder_, name);
}

// Whatever lies at the name is read as hostile: only a regular file, not through a link, never
// waiting on a FIFO, its size checked against what its header implies before the rest is read.
std::optional<std::string> CacheFolder::read(const std::string& key) const
{
    if (folder_.empty())
        return std::nullopt;
    const int fd = ::open(pathOf(key).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    const Closer closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const uint64_t size = uint64_t(status.st_size);
    // A 5-byte key gives 13 + 8 + 5 + 8 = 34 bytes of head, so the smallest file, with no data,
    // has 42.
    const std::size_t magic = sizeof kMagic - 1, head = magic + 8 + key.size() + 8;
    if (size < head + 8 || size > mostBytes_)
        return std::nullopt;
    std::string header(head, '\0');
    if (!readExactly(fd, header.data(), head) || header.compare(0, magic, kMagic) != 0)
        return std::nullopt;
    std::size_t at = magic;
    uint64_t keyLength = 0, length = 0, sum = 0;
    takeNumber(header, at, keyLength);
    // Two keys with the same hash share a file name; the stored key tells them apart, and the
    // later write replaces the earlier.
    if (keyLength != key.size() || header.compare(at, keyLength, key) != 0)
        return std::nullopt;
    at += keyLength;
    takeNumber(header, at, length);
    // The size check above keeps this subtraction from wrapping, and the match bounds the
    // allocation below by the file's real size.
    if (length != size - head - 8)
        return std::nullopt;
    std::string rest(std::size_t(length) + 8, '\0');
    char beyond = 0;
    if (!readExactly(fd, rest.data(), rest.size()) || ::read(fd, &beyond, 1) != 0) // grown while read
        return std::nullopt;
    at = std::size_t(length);
    takeNumber(rest, at, sum);
    rest.resize(std::size_t(length));
    if (sum != fnv1a(rest))
        return std::nullopt;
    return rest;
}

bool CacheFolder::write(const std::string& key, const std::string& bytes) const
{
    if (folder_.empty())
        return false;
    std::vector<std::string> made;
    if (makeFolders(folder_, made))
        return false;
    std::string file = kMagic;
    putNumber(file, key.size());
    file += key;
    putNumber(file, bytes.size());
    file += bytes;
    putNumber(file, fnv1a(bytes));
    const std::string path = pathOf(key);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    // Something else at the name (a folder, a FIFO) is put aside where it can be: an empty
    // folder is removed, anything but a folder unlinked.
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
        S_ISDIR(status.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    if (replaceFilesInFolder(folder_, {{name, file}}, {}))
        return false;
    // The bound is applied once the new file is in place, so the folder can exceed it for a
    // moment.
    dropOldest();
    return true;
}

// The folder's results, oldest first, removed until the rest fit.
void CacheFolder::dropOldest() const
{
    struct Kept {
        std::string path;
        int64_t changed;
        uint64_t bytes;
    };
    std::vector<Kept> kept;
    uint64_t total = 0;
    if (DIR* dir = ::opendir(folder_.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const bool temporary = name[0] == '.' && endsWith(name, kTemporaryEnding, sizeof kTemporaryEnding - 1);
            if (!temporary && !endsWith(name, kEnding, sizeof kEnding - 1))
                continue;
            struct stat status {};
            const std::string path = pathInFolder(folder_, name);
            if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
                continue;
            // A killed writer's temporary is removed; a live one's counts against the bound.
            if (temporary) {
                // A temporary that is still in use, or that cannot be removed, takes up space but
                // is no candidate for removal below.
                if (!isStaleTemporary(name, int64_t(status.st_mtim.tv_sec)) || ::unlink(path.c_str()) != 0)
                    total += uint64_t(status.st_size);
                continue;
            }
            // Nanoseconds keep the order of files written within one second. Reading does not
            // renew a file's time, so age counts from the last write.
            kept.push_back({path, int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec, uint64_t(status.st_size)});
            total += uint64_t(status.st_size);
        }
        ::closedir(dir);
    }
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.changed < b.changed; });
    // With a bound of 100 and files of 50, 40 and 30, oldest first, the total of 120 drops to 70
    // after one removal and the rest stay.
    for (const Kept& file : kept) {
        if (total <= mostBytes_)
            break;
        // A file that could not be removed stays in the total, so newer ones go in its place.
        if (::unlink(file.path.c_str()) == 0)
            total -= file.bytes;
    }
}
