// The overview of a whole recording made in full, off the caller's thread, and written as the
// strip's picture (PNG, as the window shows the whole file) or as its numbers (JSON).
#pragma once

#include "commands/outcome.h"
#include "draw/overview_draw.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A file, or samples held in memory (mono, 16-bit, 44.1 kHz: what a freeze kept of live sound).
struct OverviewSource {
    std::string path;
    std::shared_ptr<const std::vector<int16_t>> samples;
    int channel = -1; // of the file: one channel (from 0), or -1 for the mix of them all
};

struct WholeOverview {
    std::string file;       // as the source names it
    std::string format;     // the container, as its library names it
    int rate = 0, channels = 0;
    int64_t frames = 0;     // as the header states them
    int64_t readable = 0;   // frames that could be read: less than frames where the file is cut
    OverviewColumns columns;
    std::string reason;     // when the file could not be read at all (rate 0), or why it stops early
    // Of the mean of the channels, over what could be read: the largest magnitude and the first
    // frame that has it, the frames at or beyond full scale, the frames in quiet stretches.
    double peak = 0;
    int64_t peakFrame = 0, clipped = 0, quietFrames = 0;
};

// The whole recording at the strip's width, read in so many pieces side by side (0: one a core);
// the caller waits.
WholeOverview makeWholeOverview(const OverviewSource& source, const std::atomic<bool>& cancelled, int pieces = 0);

std::string overviewJson(const WholeOverview& overview);
std::optional<std::string> overviewPng(const WholeOverview& overview);

// What the batch verb does: the overview of the source, made while the event loop runs (a signal
// still ends the program at once), written to a path ending in .png or .json.
Outcome writeOverview(const OverviewSource& source, const std::string& path);
