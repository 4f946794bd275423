#pragma once
// The main of a benchmark program that runs subjects beside their anchors: prints the runs as usual,
// then each subject's time per iteration over its anchor's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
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

// A subject at n, 4n and 16n: each size registered under name(count) and paired with the size before, so that
// a linear cost prints about 4x per step.
inline void RegisterGrowthSteps(BenchRatioPairs& pairs, int n, const std::function<std::string(int)>& name,
                                const std::function<void(benchmark::State&, int)>& run) {
    std::string previous;
    for (int step : {1, 4, 16}) {
        const int count = n * step;
        const std::string named = name(count);
        benchmark::RegisterBenchmark(named.c_str(), [run, count](benchmark::State& state) { run(state, count); })
            ->Unit(benchmark::kMillisecond);
        if (!previous.empty()) pairs.emplace_back(named, previous);
        previous = named;
    }
}

inline int RunBenchmarksWithRatios(int argc, char** argv, BenchRatioPairs pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BenchRatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
