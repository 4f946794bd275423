// The document set model's tag clouds rebuilt over 10,000 results carrying 1,000 distinct user tags (and
// a few system tags in mixed case), beside counting the same names in a std::unordered_map.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/library/tags/ZTTagCloudCounter.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace {

using namespace Zantor;

// Builds one shared set of results, then counts its tag names in two ways: through a pair of tag
// cloud counters and through plain hash maps. Both benchmarks walk the same data from Results(),
// so their times can be compared, and main pairs them for the ratio report.
struct SResultTags {
    ZTTagItemList tags;
    ZTSystemTagItemList systemTags;
};

const std::vector<SResultTags>& Results() {
    // A function-local static is built once, on the first call; later calls return the same
    // vector.
    static const std::vector<SResultTags> results = [] {
        std::vector<SResultTags> out(10000);
        const char* const kSystem[] = {"Favorite", "favorite", "Shared", "SHARED"};
        for (size_t i = 0; i < out.size(); ++i) {
            for (size_t k = 0; k < 5; ++k) {
                auto tag = std::make_shared<ZTTagCloudItem>();
                // 7 shares no factor with 1000, so the names cover tag-0 to tag-999, 50 uses each.
                // For i = 1, k = 2 the name is tag-269; the five names within one result differ.
                tag->SetName(ZTString(("tag-" + std::to_string((i * 7 + k * 131) % 1000)).c_str()));
                out[i].tags.push_back(tag);
            }
            auto system = std::make_shared<ZTSystemTagCloudItem>();
            system->SetName(ZTString(kSystem[i % 4]));
            out[i].systemTags.push_back(system);
        }
        return out;
    }();
    return results;
}

void BM_RebuildTagClouds(benchmark::State& state) {
    ZTTagCloudCounter<ZTTagCloudItem> users(false);
    ZTTagCloudCounter<ZTSystemTagCloudItem> systems(true);
    for (auto _ : state) {
        users.Clear();
        systems.Clear();
        for (const auto& result : Results()) {
            for (const auto& tag : result.tags) users.Add(*tag);
            for (const auto& tag : result.systemTags) systems.Add(*tag);
        }
        benchmark::DoNotOptimize(users.GetEntries().data());
    }
    // The four system spellings must fall into two entries, so the systems counter has to ignore
    // case while counting.
    if (users.GetEntries().size() != 1000 || systems.GetEntries().size() != 2) state.SkipWithError("wrong clouds");
}
BENCHMARK(BM_RebuildTagClouds)->Unit(benchmark::kMillisecond);

// The anchor: the names counted in a hash map, system names folded the same way.
void BM_UnorderedMapCount(benchmark::State& state) {
    for (auto _ : state) {
        // Fresh maps each iteration, so their allocation and destruction are timed too.
        std::unordered_map<std::u16string, int32_t> users, systems;
        for (const auto& result : Results()) {
            for (const auto& tag : result.tags) ++users[std::u16string(tag->GetName().GetView())];
            for (const auto& tag : result.systemTags) {
                std::u16string key(tag->GetName().GetView());
                // Folds ASCII capitals only: 'S' (0x53) becomes 's' (0x73).
                for (char16_t& unit : key)
                    if (unit >= u'A' && unit <= u'Z') unit = char16_t(unit + 0x20);
                ++systems[key];
            }
        }
        benchmark::DoNotOptimize(users.size() + systems.size());
    }
}
BENCHMARK(BM_UnorderedMapCount)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_RebuildTagClouds", "BM_UnorderedMapCount"}});
}
