// One render of each layer effect's stored sizes (the test kit's stored-sizes table: 0, negative, the bound,
// past it, huge, no number, a heavy user's largest length at 600 and 1200 dpi) over a 2048 x 2048 layer of line art, beside the same effect's render at its default
// record; the ratios print each row's time over its default's.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/document/tests/ProjectRoot.h"
#include "framework/document/tests/StoredEffectSizesTestKit.h"
#include "testkit/StoredSizes.h"

namespace {

using namespace Zantor;
using effectsizestest::EffectSizes;

constexpr int32_t kSide = 2048;
// The row index that stands for the effect's default record.
constexpr int64_t kDefaultRow = -1;

const std::shared_ptr<ZTLayer>& Layer() {
    static projecttest::Project project;
    static const std::shared_ptr<ZTLayer> layer = [] {
        auto canvas = ZTCanvas::Create(project.root);
        canvas->Setup(SLength{double(kSide), 0}, SLength{double(kSide), 0}, 72.0, 1);
        return effectsizestest::LineArtLayer(canvas, kSide);
    }();
    return layer;
}

// range 0: the size; range 1: the row of the table, or the default.
void BM_StoredEffectSize(benchmark::State& state) {
    const auto& size = EffectSizes()[size_t(state.range(0))];
    const auto rows = testkit::StoredSizes(size.bound, size.pageLength);
    const auto info = state.range(1) == kDefaultRow
                          ? effectsizestest::StoredWith(size, size.get(ZTLayerEffectInfo{}))
                          : effectsizestest::StoredWith(size, rows[size_t(state.range(1))].value);
    const auto& layer = Layer();
    for (auto _ : state) {
        effectsizestest::RenderEffect(*info, size.effect, layer);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(size.name) + (state.range(1) == kDefaultRow ? " default" : std::string(" ") + rows[size_t(state.range(1))].what));
}

void AllRows(benchmark::internal::Benchmark* b) {
    for (size_t s = 0; s < EffectSizes().size(); ++s) {
        b->Args({int64_t(s), kDefaultRow});
        for (size_t r = 0; r < testkit::StoredSizes(EffectSizes()[s].bound, EffectSizes()[s].pageLength).size(); ++r) b->Args({int64_t(s), int64_t(r)});
    }
}
BENCHMARK(BM_StoredEffectSize)->Apply(AllRows)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    for (size_t s = 0; s < EffectSizes().size(); ++s) {
        const std::string name = "BM_StoredEffectSize/" + std::to_string(s) + "/";
        for (size_t r = 0; r < testkit::StoredSizes(EffectSizes()[s].bound, EffectSizes()[s].pageLength).size(); ++r)
            pairs.emplace_back(name + std::to_string(r) + "/iterations:1", name + "-1/iterations:1");
    }
    return RunBenchmarksWithRatios(argc, argv, std::move(pairs));
}
