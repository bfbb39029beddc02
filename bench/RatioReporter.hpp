#pragma once
// The console report, plus each run's real time per iteration kept so that
// a benchmark can print its ratio against the floor measured in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so a saved report holds plain text.
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime() * unitSeconds(run.time_unit);
    }

    // "what: a / b" on standard output, when both runs took place.
    void printRatio(const std::string& a, const std::string& b, const std::string& what) const {
        auto x = seconds.find(a), y = seconds.find(b);
        if (x != seconds.end() && y != seconds.end() && y->second > 0)
            std::cout << what << ": " << x->second / y->second << "\n";
    }

    static double unitSeconds(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1e-9;
            case benchmark::kMicrosecond: return 1e-6;
            case benchmark::kMillisecond: return 1e-3;
            default: return 1;
        }
    }

    std::map<std::string, double> seconds;
};
