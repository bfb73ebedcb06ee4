// One computation of the overview strip's columns on a thread of its own (a file, or samples held
// in memory at 44.1 kHz). For the whole file it first looks in the cache folder, and keeps what it
// made there; every file and cache entry is touched on that thread, never the window's. The
// window reads what is made through a mutex and never waits for more. Destroying the job cancels
// the work without waiting for it: the thread stops within one read and ends on its own.
#pragma once

#include "draw/overview_draw.h"
#include "files/cache_folder.h"
#include "import/overview.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where a whole file's overview is kept, under which key (empty: not kept).
struct OverviewKeeping {
    CacheFolder folder;
    std::string key;
};

class OverviewJob {
public:
    OverviewJob(OverviewRequest request, std::shared_ptr<const std::vector<int16_t>> samples,
                std::optional<OverviewKeeping> keeping = std::nullopt);
    ~OverviewJob();
    OverviewJob(const OverviewJob&) = delete;
    OverviewJob& operator=(const OverviewJob&) = delete;

    struct Progress {
        bool began = false, finished = false, fresh = false;
        bool fromCache = false; // the whole came from the cache folder
        int rate = 0;
        int64_t frames = 0, count = 0;
        OverviewOutcome outcome;
    };
    // What is new since the last look: the columns are copied into `into` only when there are new ones.
    Progress look(OverviewColumns& into);

    // Waits, at most so long, until every job's thread has ended (cancelled ones too): for the
    // program's end, so that no thread reads on while the libraries are taken down.
    static bool waitForAll(int milliseconds);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};
