// Shapes that reach far off the canvas beside the same shapes at small coordinates, in one program: the
// vector fill with a vertex 1e9 above (plain and anti-aliased), the raster polygon with corners at the
// ends of the 32-bit range, and hairlines and brush strokes from 1e7 away. Each ratio should stay near 1: the far part
// costs nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/brush/ZTBrushDraw.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/brush/ZTDrawVectorFill.h"
#include "framework/document/tests/ProjectRoot.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/document/vector/ZTVectorStroke.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenPolygon.h"

namespace {

using namespace Zantor;

constexpr int32_t kSide = 256;

// Argument 0: top of the outline 1e9 above (1) or just above (0); 1: anti-aliasing.
void BM_Fill(benchmark::State& state) {
    const double top = state.range(0) ? -1e9 : -10.5;
    const std::vector<SPointD> outline = {{10.25, top},  {200.75, top},  {200.75, 40.3}, {230.6, 40.3}, {230.6, 90.2},
                                          {140.4, 240.7}, {60.2, 170.4}, {20.1, 120.9},  {10.25, 120.9}};
    auto mask = ZTVOffscreen::Create();
    mask->InitAlpha(kSide, kSide, 2);
    ZTDrawVectorFill fill;
    fill.SetTarget(mask, SRect{0, 0, kSide, kSide});
    fill.SetAntiAlias(int32_t(state.range(1)));
    fill.SetPolygon(outline);
    for (auto _ : state) {
        fill.Fill();
        benchmark::ClobberMemory();
    }
}

// Argument: corners at the ends of the 32-bit range (1) or just outside the image (0).
void BM_Polygon(benchmark::State& state) {
    const bool far = state.range(0) != 0;
    const int32_t top = far ? INT32_MIN + 2 : -10, right = far ? INT32_MAX - 2 : kSide + 10;
    const std::vector<SPoint> points = {{10, top}, {right, top}, {right, 60}, {250, 60}, {150, 200}, {10, 120}};
    auto image = ZTVOffscreen::Create();
    image->InitColor(kSide, kSide, 1);
    const SVPaint paint{{0xFFFFFFFFu, 0, 0}, nullptr};
    for (auto _ : state) {
        FillPolygon(image.get(), points, paint, nullptr, 0);
        benchmark::ClobberMemory();
    }
}

// Strokes in a manager whose styles belong to a file, as a vector layer's are.
struct Strokes {
    std::shared_ptr<ZTElementSchemeArray> schemes = ZTElementSchemeArray::Create();
    std::shared_ptr<projecttest::RootElement> owner =
        projecttest::RootElement::Make(schemes->FindOrAdd(ZTString("Canvas"), kOwnerCanvas));
    std::shared_ptr<ZTBrushStyleManager> styles = ZTBrushStyleManager::Create(owner);
    std::shared_ptr<ZTVectorManager> manager = std::make_shared<ZTVectorManager>(std::weak_ptr<ZTElement>(), styles, 0);

    explicit Strokes(const std::vector<std::vector<SPointD>>& lines, double width) {
        ZTBrushStyleManager::DeclareTable(*schemes);
        auto hard = ZTBrushStyle::Create(owner);
        hard->antiAlias = 0;
        hard->autoIntervalType = 0;
        hard->intervalBase = 0.08;
        for (const auto& points : lines) {
            ZTVectorStroke* s = manager->NewStroke(0);
            s->SetBrushStyle(hard);
            s->SetWidth(width);
            for (const SPointD& q : points) s->AppendCurve()->SetPosition(q.x, q.y);
            SRect changed{0, 0, 0, 0};
            s->UpdateBounds(changed);
            s->SetRenderPending(1);
        }
    }
};

// The far ends: the same lines from 1e7 behind their near ends.
std::vector<std::vector<SPointD>> Lines(bool far) {
    const SPointD ends[][2] = {{{-5.0, 20.0}, {120.0, 70.0}}, {{40.0, -7.0}, {90.0, 250.0}}, {{300.0, 31.0}, {13.0, 200.0}}};
    std::vector<std::vector<SPointD>> out;
    for (const auto& [a, b] : ends) {
        const double dx = b.x - a.x, dy = b.y - a.y, n = far ? std::floor(1e7 / std::max(std::fabs(dx), std::fabs(dy))) : 0;
        out.push_back({SPointD{a.x - n * dx, a.y - n * dy}, b});
    }
    return out;
}

// Argument: from 1e7 away (1) or from near the image (0).
void BM_Hairlines(benchmark::State& state) {
    Strokes strokes(Lines(state.range(0) != 0), 3.0);
    auto target = ZTVOffscreen::Create();
    target->InitColor(kSide, kSide, 1);
    ZTBrushDraw drawer;
    for (auto _ : state) {
        drawer.DrawVectorObjects(*strokes.manager, target, target->GetBounds(), 0, 0, 0);
        benchmark::ClobberMemory();
    }
}

// Argument: the strokes from 1e7 away (1) or from near the image (0).
void BM_DabWalk(benchmark::State& state) {
    auto target = ZTVOffscreen::Create();
    target->InitColor(kSide, kSide, 1);
    ZTBrushDraw drawer;
    const auto lines = Lines(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        // A new stroke is walked in full, as at its first drawing.
        Strokes strokes(lines, 2.0);
        SBrushDrawParam param;
        param.target = target;
        param.limit = target->GetBounds();
        state.ResumeTiming();
        for (ZTVectorObject* o = strokes.manager->GetList(ZTVectorManager::kStroke)->GetFirst(); o; o = o->GetNextLink())
            drawer.DrawStroke(o, param);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_Fill)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Polygon)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hairlines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DabWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_Fill/1/0", "BM_Fill/0/0"},
                                    {"BM_Fill/1/1", "BM_Fill/0/1"},
                                    {"BM_Polygon/1", "BM_Polygon/0"},
                                    {"BM_Hairlines/1", "BM_Hairlines/0"},
                                    {"BM_DabWalk/1", "BM_DabWalk/0"}});
}
