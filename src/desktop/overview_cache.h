// The overview of a whole file as the cache folder keeps it: its key (the file's path, size and
// modification time, and the strip's width) and its bytes.
#pragma once

#include "draw/overview_draw.h"

#include <cstdint>
#include <optional>
#include <string>

struct KeptOverview {
    int rate = 0;
    int64_t frames = 0;
    int64_t readable = -1; // where reading stopped short (frames: the file is cut and its end missing); -1: all of it
    OverviewColumns columns;
};

// The most a kept overview may state: beyond any sound file (a week at 384 kHz).
constexpr int64_t kMostRate = 1 << 22, kMostFrames = int64_t(384000) * 7 * 24 * 3600;

// Empty when the file cannot be looked at.
std::string overviewCacheKey(const std::string& path, int columns, int channel = -1);

std::string packOverview(const KeptOverview& kept);
// Nothing unless the bytes are a packed overview of that many columns of the bands the program makes.
std::optional<KeptOverview> unpackOverview(const std::string& bytes, int columns);
