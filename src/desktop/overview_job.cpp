#include "desktop/overview_job.h"

#include <algorithm>

OverviewJob::OverviewJob(OverviewRequest request, std::shared_ptr<const std::vector<int16_t>> samples)
    : request_(std::move(request)), samples_(std::move(samples)), thread_([this] { run(); })
{
}

OverviewJob::~OverviewJob()
{
    cancelled_ = true;
    thread_.join();
}

void OverviewJob::run()
{
    OverviewMade made;
    made.began = [this](int rate, int64_t frames, int64_t count) {
        const std::lock_guard lock(mutex_);
        rate_ = rate;
        frames_ = frames;
        count_ = count;
        columns_.resize(request_.columns, kOverviewBands);
        began_ = true;
    };
    made.made = [this](int c, const OverviewColumn& column) {
        const std::lock_guard lock(mutex_);
        columns_.made[std::size_t(c)] = 1;
        columns_.low[std::size_t(c)] = column.low;
        columns_.high[std::size_t(c)] = column.high;
        std::copy(column.db.begin(), column.db.end(), columns_.db.begin() + std::ptrdiff_t(c) * kOverviewBands);
        ++fresh_;
    };
    constexpr int kSampleRate = 44100;
    OverviewOutcome outcome = samples_ ? summariseSamples(samples_, kSampleRate, request_, made, cancelled_)
                                       : summariseFile(request_, made, cancelled_);
    const std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
    finished_ = true;
}

OverviewJob::Progress OverviewJob::look(OverviewColumns& into)
{
    const std::lock_guard lock(mutex_);
    Progress progress{began_, finished_, fresh_ > 0, rate_, frames_, count_, outcome_};
    if (fresh_ > 0 || (began_ && into.size() != columns_.size()))
        into = columns_;
    fresh_ = 0;
    return progress;
}
