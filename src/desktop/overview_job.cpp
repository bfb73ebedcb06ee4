/*
 * Runs one overview computation on a detached thread, which fills a state shared with the job
 * object. The thread tries the kept copy first and otherwise summarises the samples or the file,
 * publishing columns one by one under the state's mutex. The owner polls with look(), which copies
 * out what is new. A separate global count of threads lets the program wait for them at its end.
 */
#include "desktop/overview_job.h"

#include "desktop/overview_cache.h"
#include "state/analysis_state.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The threads of all jobs still running, cancelled or not.
std::mutex runningMutex;
std::condition_variable runningEnded;
int running = 0;

} // namespace

// Held by both the job and its thread, so it outlives whichever lets go first.
struct OverviewJob::Shared {
    OverviewRequest request;
    std::shared_ptr<const std::vector<int16_t>> samples;
    std::optional<OverviewKeeping> keeping;
    std::atomic<bool> cancelled{false};
    std::mutex mutex; // guards what follows, which run() fills in
    bool began = false, finished = false, fromCache = false;
    // Columns made since the last look, which sets it back to 0.
    int fresh = 0;
    int rate = 0;
    int64_t frames = 0, count = 0;
    OverviewColumns columns;
    OverviewOutcome outcome;

    void run();
    bool takeKept();
};

// The whole file as kept, when it is: shown as if made at once.
bool OverviewJob::Shared::takeKept()
{
    // Reading and unpacking happen before the lock is taken, so look() never waits for the disk.
    const std::optional<std::string> bytes = keeping->folder.read(keeping->key);
    const std::optional<KeptOverview> kept = bytes ? unpackOverview(*bytes, request.columns) : std::nullopt;
    if (!kept)
        return false;
    const std::lock_guard lock(mutex);
    began = finished = fromCache = true;
    fresh = 1;
    rate = kept->rate;
    frames = count = kept->frames;
    columns = kept->columns;
    outcome.rate = kept->rate;
    outcome.frames = outcome.count = kept->frames;
    // A kept readable of -1 means not cut, and the outcome then reports all frames as readable.
    outcome.cut = kept->readable >= 0;
    outcome.readable = outcome.cut ? kept->readable : kept->frames;
    return true;
}

void OverviewJob::Shared::run()
{
    if (keeping && takeKept())
        return;
    OverviewMade made;
    // Sizes the columns before began is set; the callback below writes into them by index.
    made.began = [this](int fileRate, int64_t fileFrames, int64_t framesSummarised) {
        const std::lock_guard lock(mutex);
        rate = fileRate;
        frames = fileFrames;
        count = framesSummarised;
        columns.resize(request.columns, kOverviewBands);
        began = true;
    };
    made.made = [this](int c, const OverviewColumn& column) {
        const std::lock_guard lock(mutex);
        columns.made[std::size_t(c)] = 1;
        columns.low[std::size_t(c)] = column.low;
        columns.high[std::size_t(c)] = column.high;
        // Bands lie column after column: column 2 starts at 2 * kOverviewBands.
        std::copy(column.db.begin(), column.db.end(), columns.db.begin() + std::ptrdiff_t(c) * kOverviewBands);
        ++fresh;
    };
    // The mutex must not be held here, since both callbacks lock it.
    OverviewOutcome summary = samples ? summariseSamples(samples, kSampleRate, request, made, cancelled)
                                    : summariseFile(request, made, cancelled);
    // Kept before it is told finished, so that the next look for the same file finds it.
    if (keeping && !summary.cancelled && summary.rate > 0 && summary.readable > 0) {
        // A file cut where its header states no length (Ogg, Opus) is kept as cut at its end.
        const int64_t readable = !summary.cut ? -1 : summary.readable < summary.count ? request.first + summary.readable : summary.frames;
        // Columns are copied under the lock, but packed and written after it is released. For a
        // cut whole file of 1000 frames, readable 600 is kept as 600, and readable 1000 as 1000,
        // which still marks it cut.
        std::unique_lock lock(mutex);
        const KeptOverview kept{summary.rate, summary.frames, readable, columns};
        lock.unlock();
        keeping->folder.write(keeping->key, packOverview(kept));
    }
    const std::lock_guard lock(mutex);
    outcome = std::move(summary);
    // Set after cancelled or failed work too; the outcome tells which.
    finished = true;
}

OverviewJob::OverviewJob(OverviewRequest request, std::shared_ptr<const std::vector<int16_t>> samples,
                         std::optional<OverviewKeeping> keeping)
    : shared_(std::make_shared<Shared>())
{
    shared_->request = std::move(request);
    shared_->samples = std::move(samples);
    shared_->keeping = std::move(keeping);
    {
        const std::lock_guard lock(runningMutex);
        // Counted before the thread starts, so waitForAll() cannot miss a job just created.
        ++running;
    }
    std::thread([shared = shared_]() mutable {
        shared->run();
        // The thread's hold on the state is dropped before the count falls, so a count of 0 means
        // no thread still holds one.
        shared.reset();
        const std::lock_guard lock(runningMutex);
        --running;
        runningEnded.notify_all();
    }).detach();
}

OverviewJob::~OverviewJob() { shared_->cancelled = true; }

OverviewJob::Progress OverviewJob::look(OverviewColumns& into)
{
    Shared& s = *shared_;
    const std::lock_guard lock(s.mutex);
    Progress progress{s.began, s.finished, s.fresh > 0, s.fromCache, s.rate, s.frames, s.count, s.outcome};
    // The second case hands over the blank columns once work has begun, before the first is made.
    if (s.fresh > 0 || (s.began && into.size() != s.columns.size()))
        into = s.columns;
    s.fresh = 0;
    return progress;
}

bool OverviewJob::waitForAll(int milliseconds)
{
    std::unique_lock lock(runningMutex);
    // False when the time runs out with threads still running.
    return runningEnded.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return running == 0; });
}
