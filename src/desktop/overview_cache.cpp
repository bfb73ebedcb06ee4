/*
 * Builds the lookup key for a cached overview and turns the overview into a flat byte string and
 * back. The key is made from the file's present state, so a changed size or modification time
 * leads to a different entry. Packing writes a fixed header and then three float arrays; unpacking
 * checks the header and exact length before it copies them in the same order, so both sides must
 * change together.
 */
#include "desktop/overview_cache.h"

#include "import/overview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

std::string overviewCacheKey(const std::string& path, int columns, int channel)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {};
    // The channel is added only when it is 0 or more, so -1 gives a key without that part.
    return "overview 1\n" + path + "\n" + std::to_string(status.st_size) + "\n" +
           std::to_string(int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec) + "\n" + std::to_string(columns) +
           (channel >= 0 ? "\nchannel " + std::to_string(channel) : std::string());
}

// Rate, frames, readable, columns and bands, then every column's lowest, highest and band values.
std::string packOverview(const KeptOverview& kept)
{
    std::string bytes;
    const auto put = [&bytes](const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), size); };
    const OverviewColumns& c = kept.columns;
    // Five 64-bit values, 40 bytes, in the machine's own byte order; the made flags are not
    // stored.
    const int64_t header[] = {kept.rate, kept.frames, kept.readable, c.size(), c.bands};
    put(header, sizeof header);
    put(c.low.data(), sizeof(float) * c.low.size());
    put(c.high.data(), sizeof(float) * c.high.size());
    put(c.db.data(), sizeof(float) * c.db.size());
    return bytes;
}

// Every field is checked: the bytes may have been put there by anyone.
std::optional<KeptOverview> unpackOverview(const std::string& bytes, int columns)
{
    int64_t header[5];
    if (bytes.size() < sizeof header)
        return std::nullopt;
    std::memcpy(header, bytes.data(), sizeof header);
    const int64_t rate = header[0], frames = header[1], readable = header[2], bands = header[4];
    // A readable of -1 passes as whole, and one equal to frames as cut at its end. The exact
    // length test is what lets the copies below run without bounds checks of their own.
    if (rate <= 0 || rate > kMostRate || frames <= 0 || frames > kMostFrames || (readable != -1 && (readable < 0 || readable > frames)) ||
        header[3] != columns || bands != kOverviewBands ||
        bytes.size() != sizeof header + sizeof(float) * std::size_t(columns) * std::size_t(2 + bands))
        return std::nullopt;
    KeptOverview kept;
    kept.rate = int(rate);
    kept.frames = frames;
    kept.readable = readable;
    kept.columns.resize(columns, int(bands));
    const char* at = bytes.data() + sizeof header;
    bool finite = true;
    const auto take = [&](float* to, std::size_t count) {
        std::memcpy(to, at, sizeof(float) * count);
        at += sizeof(float) * count;
        // One NaN or infinity anywhere rejects the whole entry.
        finite = finite && std::all_of(to, to + count, [](float value) { return std::isfinite(value); });
    };
    take(kept.columns.low.data(), std::size_t(columns));
    take(kept.columns.high.data(), std::size_t(columns));
    take(kept.columns.db.data(), std::size_t(columns * bands));
    if (!finite)
        return std::nullopt;
    // Only complete overviews are packed, so each column counts as made.
    std::fill(kept.columns.made.begin(), kept.columns.made.end(), 1);
    return kept;
}
