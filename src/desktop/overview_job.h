// One computation of the overview strip's columns on threads of its own (a file, or samples held
// in memory at 44.1 kHz); the window reads what is made through a mutex and never waits for more.
// Destroying it cancels the work and waits for its threads, which stop within one read.
#pragma once

#include "draw/overview_draw.h"
#include "import/overview.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class OverviewJob {
public:
    OverviewJob(OverviewRequest request, std::shared_ptr<const std::vector<int16_t>> samples);
    ~OverviewJob();
    OverviewJob(const OverviewJob&) = delete;
    OverviewJob& operator=(const OverviewJob&) = delete;

    struct Progress {
        bool began = false, finished = false, fresh = false;
        int rate = 0;
        int64_t frames = 0, count = 0;
        OverviewOutcome outcome;
    };
    // What is new since the last look: the columns are copied into `into` only when there are new ones.
    Progress look(OverviewColumns& into);

private:
    void run();

    OverviewRequest request_;
    std::shared_ptr<const std::vector<int16_t>> samples_;
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_; // guards what follows, which run() fills in
    bool began_ = false, finished_ = false;
    int fresh_ = 0;
    int rate_ = 0;
    int64_t frames_ = 0, count_ = 0;
    OverviewColumns columns_;
    OverviewOutcome outcome_;
    std::thread thread_;
};
