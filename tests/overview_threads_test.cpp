// The overview's threads, built with ThreadSanitizer: a file read in parallel pieces, each with its
// own decoder, and stopped from another thread while it reads; samples held in memory the same.
#include "import/overview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <sys/stat.h>

namespace {

const std::string kFile = std::string(QELM_IMPORT_DIR) + "/seek_trap.flac";

TEST(OverviewThreads, PiecesReadSideBySideAndStopWhenAsked)
{
    std::mutex mutex;
    std::vector<int> made(780, 0);
    OverviewMade report;
    report.made = [&](int c, const OverviewColumn&) {
        const std::lock_guard lock(mutex);
        ++made[std::size_t(c)];
    };
    const std::atomic<bool> never(false);
    const OverviewOutcome whole = summarise({kFile, 0, 0, 780, 4}, report, never);
    EXPECT_EQ(whole.readable, whole.count);
    EXPECT_EQ(std::count(made.begin(), made.end(), 1), 780);

    std::atomic<bool> cancelled(false);
    std::fill(made.begin(), made.end(), 0);
    std::thread stopper([&] {
        for (;;) {
            {
                const std::lock_guard lock(mutex);
                if (std::count(made.begin(), made.end(), 1) >= 20)
                    break;
            }
            std::this_thread::yield();
        }
        cancelled = true;
    });
    const OverviewOutcome stopped = summarise({kFile, 0, 0, 780, 4}, report, cancelled);
    stopper.join();
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_LT(std::count(made.begin(), made.end(), 1), 780);
}

// MP3 files quiet standard error while libsndfile reads them: four readers at once leave it as it was.
TEST(OverviewThreads, StandardErrorIsPutBackAfterReadersOfMp3)
{
    const std::atomic<bool> never(false);
    OverviewMade report;
    report.made = [](int, const OverviewColumn&) {};
    const OverviewOutcome outcome = summarise({std::string(QELM_IMPORT_DIR) + "/mp3_44100_stereo.mp3", 0, 0, 200, 4}, report, never);
    EXPECT_EQ(outcome.readable, outcome.count);
    struct stat before {}, after {};
    ASSERT_EQ(::fstat(2, &after), 0);
    ASSERT_EQ(::stat("/dev/null", &before), 0);
    EXPECT_FALSE(after.st_rdev == before.st_rdev && S_ISCHR(after.st_mode)) << "standard error was left on /dev/null";
}

TEST(OverviewThreads, HeldSamplesReadSideBySide)
{
    auto samples = std::make_shared<const std::vector<int16_t>>(44100 * 5, int16_t(1000));
    std::atomic<int> columns(0);
    OverviewMade report;
    report.made = [&](int, const OverviewColumn& column) {
        EXPECT_FLOAT_EQ(column.high, 1000 / 32768.0f);
        ++columns;
    };
    const std::atomic<bool> never(false);
    summariseSamples(samples, 44100, {{}, 0, 0, 780, 3}, report, never);
    EXPECT_EQ(columns, 780);
}

} // namespace
