// The overview's summaries of files built sample by sample: extremes and band powers against values
// worked by hand, the same columns whether read in one piece or several, and stopping on request.
#include "import/overview.h"
#include "import/overview_spectrum.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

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
    // Column 9's last window reaches 60 frames into the sine, and the windows across the sine's
    // start (column 10) and its end (column 19, whose last window runs past the file) hear the
    // steps as clicks in every band: the highest power of a column's windows shows them.
    for (int c = 0; c < 20; ++c) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(s.made[std::size_t(c)]);
        const OverviewColumn& column = s.columns[std::size_t(c)];
        if (c < 10) {
            EXPECT_EQ(column.low, 0);
            EXPECT_EQ(column.high, 0);
            for (float db : column.db)
                EXPECT_LE(db, c < 9 ? -150 : -20);
        } else {
            EXPECT_NEAR(column.high, 0.5, 1.0 / 32768);
            EXPECT_NEAR(column.low, -0.5, 1.0 / 32768);
            EXPECT_NEAR(column.db[3], 20 * std::log10(0.5), 0.05); // -6.02 dBFS: half of full scale
            EXPECT_LT(column.db[10], c == 10 || c == 19 ? -30 : -60);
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

// The real FFT against the definition, worked in long double: random frames and a lone impulse.
TEST(OverviewSpectrum, EqualsAPlainDftOfTheWindowedFrames)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::vector<std::array<double, kSpectrumWindow>> cases(2);
    for (double& frame : cases[0])
        frame = uniform(random);
    cases[1][77] = 1;
    const long double pi = std::acos(-1.0L);
    long double sum = 0;
    for (int i = 0; i < kSpectrumWindow; ++i)
        sum += 0.5L - 0.5L * std::cos(2 * pi * i / kSpectrumWindow);
    for (const auto& frames : cases) {
        std::array<double, kSpectrumBins> power{};
        windowedPower(frames.data(), power.data());
        for (int k = 0; k < kSpectrumBins; ++k) {
            long double re = 0, im = 0;
            for (int i = 0; i < kSpectrumWindow; ++i) {
                const long double x = frames[std::size_t(i)] * (0.5L - 0.5L * std::cos(2 * pi * i / kSpectrumWindow));
                re += x * std::cos(2 * pi * k * i / kSpectrumWindow);
                im -= x * std::sin(2 * pi * k * i / kSpectrumWindow);
            }
            EXPECT_NEAR(power[std::size_t(k)], double((re * re + im * im) / (sum * sum / 4)), 1e-12) << k;
        }
    }
}

// Twenty minutes of noise at -40 dBFS holding 12 tones of 0.3 s and 12 of 50 ms at 5 kHz, each 25 dB
// above the noise in a 200 Hz band, in the middle of columns of the strip's width: every tone
// stands at least 10 dB above the same band in the columns on either side.
TEST(Overview, EveryToneShowsHoweverShortInTwentyMinutesOfNoise)
{
    constexpr int kRateHere = 22050, kColumns = 420, kToneHz = 5000;
    constexpr int64_t kFrames = int64_t(20) * 60 * kRateHere;
    const double pi = std::acos(-1.0), noise = 0.01;
    const double amplitude = std::sqrt(2 * noise * noise * 200 / (kRateHere / 2.0) * std::pow(10, 2.5));
    std::mt19937 random(38);
    std::normal_distribution<double> gaussian(0, noise * 32768);
    std::vector<int16_t> samples(kFrames);
    for (int16_t& sample : samples)
        sample = int16_t(std::lround(gaussian(random)));
    std::vector<int> toneColumns;
    for (int i = 0; i < 24; ++i) {
        const int column = 10 + 17 * i;
        const int64_t length = i % 2 ? kRateHere * 3 / 10 : kRateHere / 20;
        const int64_t start = (2 * column + 1) * kFrames / (2 * kColumns) - length / 2;
        for (int64_t n = 0; n < length; ++n)
            samples[std::size_t(start + n)] = int16_t(std::clamp<long>(
                samples[std::size_t(start + n)] + std::lround(32768 * amplitude * std::sin(2 * pi * kToneHz * double(n) / kRateHere)),
                -32768, 32767));
        toneColumns.push_back(column);
    }
    const std::string path = std::filesystem::temp_directory_path() / "overview_tones.wav";
    const wav::Bytes bytes = wav::riff("WAVE", {wav::fmtChunk(1, kRateHere, 16), wav::dataChunk(samples)});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const Summary s = summaryOf(path, kColumns, 2);
    std::filesystem::remove(path);
    ASSERT_EQ(s.outcome.readable, kFrames);
    const std::size_t band = std::size_t(kToneHz * 2 * kOverviewBands / kRateHere);
    for (int column : toneColumns) {
        const auto db = [&](int c) { return s.columns[std::size_t(c)].db[band]; };
        EXPECT_GE(db(column) - std::max(db(column - 1), db(column + 1)), 10) << "the tone in column " << column;
    }
}

// Why a file cannot be read is its own, however many other files are opened meanwhile on other
// threads (libsndfile keeps the reason of a failed open in one variable for the whole process).
TEST(Overview, AFilesReasonIsItsOwnWhileOthersOpen)
{
    const std::string good = writeWave("overview_good.wav", silenceThenSine());
    const std::string junk = std::filesystem::temp_directory_path() / "overview_junk_threads.wav";
    std::ofstream(junk) << "not a sound file at all, only words";
    std::atomic<bool> done(false);
    std::vector<std::thread> openers;
    for (int i = 0; i < 3; ++i)
        openers.emplace_back([&] {
            while (!done)
                summaryOf(good, 1, 1);
        });
    int wrong = 0;
    for (int i = 0; i < 2000; ++i)
        wrong += summaryOf(junk, 1, 1).outcome.reason != "it is in no format that can be imported";
    done = true;
    for (std::thread& opener : openers)
        opener.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
