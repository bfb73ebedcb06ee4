// A console reporter that also keeps each benchmark's time per iteration in milliseconds (the
// median when runs are repeated), for the summary tables printed after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type == Run::RT_Iteration || median) && !run.error_occurred)
                milliseconds_[run.run_name.str()] = run.GetAdjustedRealTime() * millisecondsPer(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // NaN for a benchmark that did not run.
    double milliseconds(const std::string& name) const
    {
        const auto it = milliseconds_.find(name);
        return it == milliseconds_.end() ? NAN : it->second;
    }

private:
    static double millisecondsPer(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kSecond:
            return 1e3;
        default:
            return 1.0;
        }
    }
    std::map<std::string, double> milliseconds_;
};
