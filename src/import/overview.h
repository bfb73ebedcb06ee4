// The whole of a sound file at a glance: for each of a number of columns (equal stretches of the
// file, at its own rate), the lowest and highest sample and the power in bands of frequency, from
// 0 Hz to half the file's rate. Read straight from the decoder: nothing is resampled.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr int kOverviewBands = 64;

// The mean square under which a stretch counts as quiet: -60 dBFS, a full-scale sine being 0 dBFS.
constexpr double kQuietMeanSquare = 0.5e-6;

struct OverviewColumn {
    float low = 0, high = 0;                  // the extremes of the mean of the channels (or the one asked for), full scale 1
    std::array<float, kOverviewBands> db{};    // power per band in dBFS: a full-scale sine at a bin's centre is 0
    // Of the same mean: the first frame whose magnitude is the column's largest; the frames at or
    // beyond full scale (16-bit full scale, 32767/32768, or more); the frames in quiet stretches
    // (the column cut into stretches of 128 frames on the windows' grid).
    int64_t peakFrame = 0, clipped = 0, quietFrames = 0;
};

struct OverviewRequest {
    std::string path;
    int64_t first = 0, count = 0;  // the frames summarised, at the file's own rate; count 0: to the end
    int columns = 0;
    int pieces = 1;                // read side by side by up to so many threads (at most 4), each with its own decoders
    int channel = -1;              // the channel summarised (from 0), or -1 for the mean of them all
};

struct OverviewOutcome {
    int rate = 0;           // the file's own rate and length in frames, as its header gives them
    int channels = 0;
    std::string format;     // the container, as its library names it
    int64_t frames = 0;
    int64_t count = 0;      // the frames summarised
    int64_t readable = 0;   // frames from `first` that could be read: less than count where the file is cut
    bool cut = false;       // the file is cut short (not only shorter than a length its library guessed)
    bool cancelled = false;
    std::string reason;     // when the file cannot be opened or read
};

// Column c covers frames [first + c * count / columns, first + (c + 1) * count / columns). began()
// is told the file's rate and length and the frames summarised once the file is open; each column
// is given to made() as soon as it is complete, from the thread that made it (pieces > 1: several);
// the work stops soon after cancelled turns true.
struct OverviewMade {
    std::function<void(int rate, int64_t frames, int64_t count)> began;
    std::function<void(int column, const OverviewColumn&)> made;
};
// Through the import module, loaded on first use (a missing module is the outcome's reason).
OverviewOutcome summariseFile(const OverviewRequest& request, const OverviewMade& made, const std::atomic<bool>& cancelled);
// The module's own work, which summariseFile() calls.
OverviewOutcome summarise(const OverviewRequest& request, const OverviewMade& made, const std::atomic<bool>& cancelled);

// The same of samples held in memory (16-bit, mono, at rate), read in the program itself; the
// request's path is not used.
OverviewOutcome summariseSamples(std::shared_ptr<const std::vector<int16_t>> samples, int rate, const OverviewRequest& request,
                                 const OverviewMade& made, const std::atomic<bool>& cancelled);

// Both, from decoders open() gives (one a piece).
struct OpenedDecoder;
using OpenDecoder = std::function<OpenedDecoder()>;
OverviewOutcome summariseWith(const OpenDecoder& open, const OverviewRequest& request, const OverviewMade& made,
                              const std::atomic<bool>& cancelled);
