#pragma once
// The main of a benchmark program that runs subjects beside their anchors: prints the runs as usual,
// then each subject's time per iteration over its anchor's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

using BenchRatioPairs = std::vector<std::pair<std::string, std::string>>;

class BenchRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit BenchRatioReporter(BenchRatioPairs pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                m_seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (auto& [subject, anchor] : m_pairs) {
            auto a = m_seconds.find(subject), b = m_seconds.find(anchor);
            if (a != m_seconds.end() && b != m_seconds.end() && b->second > 0)
                std::printf("%-34s %6.2fx %s\n", subject.c_str(), a->second / b->second, anchor.c_str());
        }
    }

private:
    BenchRatioPairs m_pairs;
    std::map<std::string, double> m_seconds;
};

inline int RunBenchmarksWithRatios(int argc, char** argv, BenchRatioPairs pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BenchRatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
