// A folder of results kept between runs, each under a key (any text), bounded in size: the oldest
// go first. Each file holds its key and a checksum, so a damaged, cut or foreign file is never
// taken for a result; it is replaced by the next one written under its key. A folder that cannot
// be made or written means nothing is kept, nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CacheFolder {
public:
    CacheFolder(std::string folder, uint64_t mostBytes) : folder_(std::move(folder)), mostBytes_(mostBytes) {}

    // The user's cache folder for the program: $XDG_CACHE_HOME/qelm, else ~/.cache/qelm.
    static std::string usersFolder();

    std::optional<std::string> read(const std::string& key) const;
    // All or nothing, through a temporary file renamed into place; false when it could not be kept.
    bool write(const std::string& key, const std::string& bytes) const;

    std::string pathOf(const std::string& key) const;

private:
    void dropOldest() const;

    std::string folder_;
    uint64_t mostBytes_;
};
