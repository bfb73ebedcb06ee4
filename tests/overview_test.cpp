// The overview's summaries of files built sample by sample: extremes and band powers against values
// worked by hand, the same columns whether read in one piece or several, and stopping on request.
#include "import/overview.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

constexpr int kRate = 44100;

std::string writeWave(const std::string& name, const std::vector<int16_t>& samples)
{
    const std::string path = std::filesystem::temp_directory_path() / name;
    const wav::Bytes bytes = wav::riff("WAVE", {wav::fmtChunk(1, kRate, 16), wav::dataChunk(samples)});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

struct Summary {
    OverviewOutcome outcome;
    std::vector<OverviewColumn> columns;
    std::vector<bool> made;
};

Summary summaryOf(const std::string& path, int columns, int pieces, const std::atomic<bool>& cancelled = std::atomic<bool>(false))
{
    Summary summary;
    summary.columns.resize(std::size_t(columns));
    summary.made.resize(std::size_t(columns));
    std::mutex mutex;
    OverviewMade made;
    made.made = [&](int c, const OverviewColumn& column) {
        const std::lock_guard lock(mutex);
        summary.columns[std::size_t(c)] = column;
        summary.made[std::size_t(c)] = true;
    };
    summary.outcome = summariseFile({path, 0, 0, columns, pieces}, made, cancelled);
    return summary;
}

// One second of silence, then one of a sine at half of full scale whose frequency is the centre of
// the transform's bin 6 (band 3): 6 * 44100 / 256 Hz.
std::vector<int16_t> silenceThenSine()
{
    std::vector<int16_t> samples(2 * kRate, 0);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < kRate; ++i)
        samples[std::size_t(kRate + i)] = int16_t(std::lround(16384 * std::sin(2 * pi * 6.0 / 256 * i)));
    return samples;
}

TEST(Overview, ExtremesAndBandPowersOnAbsoluteScales)
{
    const Summary s = summaryOf(writeWave("overview_sine.wav", silenceThenSine()), 20, 1);
    ASSERT_EQ(s.outcome.reason, "");
    EXPECT_EQ(s.outcome.rate, kRate);
    EXPECT_EQ(s.outcome.frames, 2 * kRate);
    EXPECT_EQ(s.outcome.count, 2 * kRate);
    EXPECT_EQ(s.outcome.readable, 2 * kRate);
    for (int c = 0; c < 20; ++c) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(s.made[std::size_t(c)]);
        const OverviewColumn& column = s.columns[std::size_t(c)];
        if (c < 10) {
            EXPECT_EQ(column.low, 0);
            EXPECT_EQ(column.high, 0);
            for (float db : column.db)
                EXPECT_LE(db, -150);
        } else {
            EXPECT_NEAR(column.high, 0.5, 1.0 / 32768);
            EXPECT_NEAR(column.low, -0.5, 1.0 / 32768);
            EXPECT_NEAR(column.db[3], 20 * std::log10(0.5), 0.05); // -6.02 dBFS: half of full scale
            EXPECT_LT(column.db[10], -60);
        }
    }
}

TEST(Overview, ThePiecesReadSideBySideGiveTheSameColumns)
{
    const std::string path = writeWave("overview_pieces.wav", silenceThenSine());
    const Summary one = summaryOf(path, 37, 1), three = summaryOf(path, 37, 3);
    for (int c = 0; c < 37; ++c) {
        ASSERT_TRUE(three.made[std::size_t(c)]);
        EXPECT_EQ(one.columns[std::size_t(c)].low, three.columns[std::size_t(c)].low);
        EXPECT_EQ(one.columns[std::size_t(c)].high, three.columns[std::size_t(c)].high);
        EXPECT_EQ(one.columns[std::size_t(c)].db, three.columns[std::size_t(c)].db);
    }
}

TEST(Overview, ColumnsNarrowerThanTheTransformStillHaveSpectra)
{
    // 5 ms columns: 220 frames each, less than one window.
    const Summary s = summaryOf(writeWave("overview_narrow.wav", silenceThenSine()), 400, 2);
    ASSERT_TRUE(s.made[399]);
    EXPECT_NEAR(s.columns[300].db[3], 20 * std::log10(0.5), 0.05);
}

TEST(Overview, StopsWhenCancelledAndSaysWhyAFileCannotBeRead)
{
    const std::atomic<bool> cancelled(true);
    const Summary s = summaryOf(writeWave("overview_cancel.wav", silenceThenSine()), 20, 2, cancelled);
    EXPECT_TRUE(s.outcome.cancelled);
    EXPECT_EQ(std::count(s.made.begin(), s.made.end(), true), 0);

    const std::string junk = std::filesystem::temp_directory_path() / "overview_junk.wav";
    std::ofstream(junk) << "not a sound file at all, only words";
    const Summary none = summaryOf(junk, 20, 1);
    EXPECT_EQ(none.outcome.reason, "it is in no format that can be imported");
    EXPECT_EQ(none.outcome.readable, 0);
}

} // namespace
