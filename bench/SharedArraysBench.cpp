// Sharing position arrays through the store: arrays that agree at every sampled element and differ
// only at their last one, at two counts, beside as many arrays that differ at a sampled element (the
// anchor). Each new array must cost the same whatever its neighbours in the index.
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "velkor/core/VKCFlyweightFactoryT.h"

using namespace Velkor;

namespace {

constexpr size_t kLength = 2000;

void ShareArrays(benchmark::State& state, bool agreeAtSamples) {
    const auto count = size_t(state.range(0));
    std::vector<VKDVec3fVector> arrays;
    for (size_t k = 0; k < count; ++k) {
        VKDVec3fVector v(kLength, Imath::V3f(1.0f, 2.0f, 3.0f));
        v[agreeAtSamples ? kLength - 1 : 0].x = float(k);
        arrays.push_back(std::move(v));
    }
    for (auto _ : state) {
        VKCFlyweightFactoryT<VKUFlyWeightTraits<VKDVec3fVector>> store;
        std::vector<std::shared_ptr<VKCFlyweightDataT<VKDVec3fVector>>> held;
        for (const auto& v : arrays) held.push_back(store.Share(v));
        benchmark::DoNotOptimize(held.data());
    }
}

void BM_ShareArraysAgreeingAtTheSamples(benchmark::State& state) { ShareArrays(state, true); }
BENCHMARK(BM_ShareArraysAgreeingAtTheSamples)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ShareArraysDifferingAtASample(benchmark::State& state) { ShareArrays(state, false); }
BENCHMARK(BM_ShareArraysDifferingAtASample)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_ShareArraysAgreeingAtTheSamples/1000", "BM_ShareArraysAgreeingAtTheSamples/500"},
         {"BM_ShareArraysAgreeingAtTheSamples/500", "BM_ShareArraysDifferingAtASample/500"},
         {"BM_ShareArraysAgreeingAtTheSamples/1000", "BM_ShareArraysDifferingAtASample/1000"}});
}
