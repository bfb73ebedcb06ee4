#include "files/cache_folder.h"

#include "files/replace_files.h"

#include <algorithm>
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

uint64_t fnv1a(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

void putNumber(std::string& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char(value >> (8 * i)));
}

bool takeNumber(const std::string& in, std::size_t& at, uint64_t& value)
{
    if (in.size() - at < 8)
        return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
        value |= uint64_t(uint8_t(in[at + std::size_t(i)])) << (8 * i);
    at += 8;
    return true;
}

std::optional<std::string> wholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return bytes;
}

} // namespace

std::string CacheFolder::usersFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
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

std::optional<std::string> CacheFolder::read(const std::string& key) const
{
    if (folder_.empty())
        return std::nullopt;
    const std::optional<std::string> file = wholeFile(pathOf(key));
    const std::size_t magic = sizeof kMagic - 1;
    if (!file || file->compare(0, magic, kMagic) != 0)
        return std::nullopt;
    std::size_t at = magic;
    uint64_t keyLength = 0, length = 0, sum = 0;
    if (!takeNumber(*file, at, keyLength) || keyLength > file->size() - at || file->compare(at, keyLength, key) != 0)
        return std::nullopt;
    at += keyLength;
    if (!takeNumber(*file, at, length) || length != file->size() - at - 8)
        return std::nullopt;
    std::string bytes = file->substr(at, length);
    at += length;
    if (!takeNumber(*file, at, sum) || sum != fnv1a(bytes))
        return std::nullopt;
    return bytes;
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
    if (replaceFilesInFolder(folder_, {{name, file}}, {}))
        return false;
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
            if (name.size() <= sizeof kEnding - 1 || name.compare(name.size() - (sizeof kEnding - 1), std::string::npos, kEnding) != 0)
                continue;
            struct stat status {};
            const std::string path = pathInFolder(folder_, name);
            if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
                continue;
            kept.push_back({path, int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec, uint64_t(status.st_size)});
            total += uint64_t(status.st_size);
        }
        ::closedir(dir);
    }
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.changed < b.changed; });
    for (const Kept& file : kept) {
        if (total <= mostBytes_)
            break;
        if (::unlink(file.path.c_str()) == 0)
            total -= file.bytes;
    }
}
