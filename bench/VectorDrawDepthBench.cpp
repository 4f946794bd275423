// A vector layer's strokes drawn over a 2048 x 2048 picture held at two bytes a channel (drawn through a one-byte
// copy of the area) beside the same strokes drawn over a picture of one byte; the ratio prints the two-byte
// draw's time over the one-byte draw's.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchRatioReporter.h"
#include "framework/document/brush/ZTBrushDraw.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/tests/ProjectRoot.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorStroke.h"
#include "framework/raster/ZTVOffscreen.h"

namespace {

using namespace Zantor;

constexpr int32_t kSide = 2048;
constexpr int32_t kStrokes = 24;
constexpr double kWidth = 8.0;
constexpr double kInterval = 0.08;

const std::shared_ptr<ZTVectorManager>& Strokes() {
    static projecttest::Project project;
    static const auto canvas = [] {
        auto made = ZTCanvas::Create(project.root);
        made->Setup(SLength{double(kSide), 0}, SLength{double(kSide), 0}, 72.0, 1);
        return made;
    }();
    static const auto styles = ZTBrushStyleManager::Create(canvas);
    static const std::shared_ptr<ZTVectorManager> manager = [] {
        auto m = std::make_shared<ZTVectorManager>(std::weak_ptr<ZTElement>(), styles, 0);
        auto style = ZTBrushStyle::Create(canvas);
        style->autoIntervalType = 0;
        style->intervalBase = kInterval;
        for (int32_t i = 0; i < kStrokes; ++i) {
            ZTVectorStroke* stroke = m->NewStroke(0);
            stroke->SetBrushStyle(style);
            stroke->SetWidth(kWidth);
            const double y = (i + 0.5) * kSide / kStrokes;
            stroke->AppendCurve()->SetPosition(16.0, y);
            stroke->AppendCurve()->SetPosition(kSide - 16.0, kSide - y);
            SRect changed{0, 0, 0, 0};
            stroke->UpdateBounds(changed);
        }
        return m;
    }();
    return manager;
}

// range 0: the picture's bytes a channel.
void BM_VectorDrawAtDepth(benchmark::State& state) {
    const auto& manager = Strokes();
    auto target = ZTVOffscreen::Create();
    target->InitColor(kSide, kSide, int32_t(state.range(0)));
    ZTBrushDraw drawer;
    for (auto _ : state) {
        ZTVOffscreen::ClearRect(target.get(), target->GetBounds());
        manager->DrawObjects(drawer, target, target->GetBounds(), 0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VectorDrawAtDepth)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_VectorDrawAtDepth/2/iterations:3", "BM_VectorDrawAtDepth/1/iterations:3"}});
}
