// Drawing vector layers: 2,000 strokes of widths 4 to 20, hard and soft, into a 2048 x 2048 layer beside
// cairo stroking the same polylines with round caps and joins; the layer's draw split over two workers
// beside one (the halves the layer routine cuts, each with its own drawer, through the parallel loop);
// and 2,000 small fills beside starting and joining two unit threads 2,000 times, which is what fills would
// spend if each started its own (the drawer keeps its two workers parked between fills instead).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/brush/ZTBrushDraw.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/tests/ProjectRoot.h"
#include "framework/document/parameters/ZTVectorLayerDraw.h"
#include "framework/document/vector/ZTFillStyle.h"
#include "framework/document/vector/ZTVectorFill.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorStroke.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/raster/ZTVOffscreen.h"

namespace {

using namespace Zantor;

constexpr int32_t kSide = 2048;
constexpr int32_t kStrokes = 2000;
constexpr int32_t kFills = 2000;

struct SPolyline {
    std::vector<SPointD> points;
    double width;
};

std::vector<SPolyline> Polylines() {
    std::vector<SPolyline> out;
    uint32_t seed = 77;
    auto next = [&seed](double range) {
        seed = seed * 1103515245u + 1234567u;
        return double((seed >> 8) & 0xFFFF) / 65536.0 * range;
    };
    for (int32_t i = 0; i < kStrokes; ++i) {
        SPolyline p;
        const double x = next(kSide), y = next(kSide);
        for (int32_t k = 0; k < 4; ++k) p.points.push_back({x + next(120) - 60, y + next(120) - 60});
        p.width = 4 + next(16);
        out.push_back(p);
    }
    return out;
}

// The scene's manager with its styles: half the strokes hard, half soft; the fills small squares.
struct Scene {
    // Styles are listed only in a manager whose owner belongs to a file.
    std::shared_ptr<ZTElementSchemeArray> schemes = ZTElementSchemeArray::Create();
    std::shared_ptr<projecttest::RootElement> owner =
        projecttest::RootElement::Make(schemes->FindOrAdd(ZTString("Canvas"), kOwnerCanvas));
    std::shared_ptr<ZTBrushStyleManager> styles = ZTBrushStyleManager::Create(owner);
    std::shared_ptr<ZTVectorManager> manager =
        std::make_shared<ZTVectorManager>(std::weak_ptr<ZTElement>(), styles, 0);

    explicit Scene(bool strokes, bool fills) {
        ZTBrushStyleManager::DeclareTable(*schemes);
        auto hard = ZTBrushStyle::Create(owner);
        hard->antiAlias = 0;
        hard->autoIntervalType = 0;
        hard->intervalBase = 0.08;
        auto soft = ZTBrushStyle::Create(owner);
        soft->hardness = 0.5;
        soft->antiAlias = 1;
        if (strokes) {
            int32_t i = 0;
            for (const SPolyline& p : Polylines()) {
                ZTVectorStroke* s = manager->NewStroke(0);
                s->SetBrushStyle(i++ % 2 ? soft : hard);
                // The stroke's width is the dab's radius.
                s->SetWidth(p.width / 2);
                for (const SPointD& q : p.points) s->AppendCurve()->SetPosition(q.x, q.y);
                SRect changed{0, 0, 0, 0};
                s->UpdateBounds(changed);
                s->SetRenderPending(1);
            }
        }
        if (fills) {
            auto style = ZTFillStyle::Create(owner);
            SFillStyleSettings settings;
            style->SetSettings(settings);
            uint32_t seed = 5;
            for (int32_t i = 0; i < kFills; ++i) {
                seed = seed * 1103515245u + 1234567u;
                const double x = double((seed >> 8) % (kSide - 40)), y = double((seed >> 4) % (kSide - 40));
                ZTVectorFill* f = manager->NewFill(0);
                f->SetFillStyle(style);
                for (const SPointD& q : {SPointD{x, y}, SPointD{x + 24.5, y}, SPointD{x + 24.5, y + 18.5}, SPointD{x, y + 18.5}})
                    f->AppendCurve()->SetPosition(q.x, q.y);
                SRect changed{0, 0, 0, 0};
                f->UpdateBounds(changed);
            }
        }
    }
};

std::shared_ptr<ZTVOffscreen> Layer() {
    auto image = ZTVOffscreen::Create();
    image->InitColor(kSide, kSide, 1);
    return image;
}

void BM_VectorStrokes(benchmark::State& state) {
    Scene scene(true, false);
    ZTBrushDraw drawer;
    for (auto _ : state) {
        auto target = Layer();
        scene.manager->DrawObjects(drawer, target, target->GetBounds(), 0, 0);
        benchmark::ClobberMemory();
    }
}

void BM_CairoStrokes(benchmark::State& state) {
    const auto lines = Polylines();
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
        cairo_t* cr = cairo_create(surface);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        int32_t i = 0;
        for (const SPolyline& p : lines) {
            cairo_set_antialias(cr, i++ % 2 ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
            cairo_set_source_rgb(cr, 1, 0, 0);
            cairo_set_line_width(cr, p.width);
            cairo_move_to(cr, p.points[0].x, p.points[0].y);
            for (size_t k = 1; k < p.points.size(); ++k) cairo_line_to(cr, p.points[k].x, p.points[k].y);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

// The layer routine's split: two halves at a block border, each with its own drawer, through the loop.
void BM_SplitDraw(benchmark::State& state) {
    const int32_t workers = int32_t(state.range(0));
    ZTParallelLoop::SetWorkerCount(workers);
    Scene scene(true, false);
    ZTBrushDraw first, second;
    for (auto _ : state) {
        auto target = Layer();
        SRect a{0, 0, 0, 0}, b{0, 0, 0, 0};
        SplitAreaAt256(target->GetBounds(), a, b);
        ZTBrushDraw* drawers[2] = {&first, &second};
        const SRect halves[2] = {a, b};
        ZTParallelLoop::For(2, [&](int32_t i) { scene.manager->DrawObjects(*drawers[i], target, halves[i], 0, 0); });
        benchmark::ClobberMemory();
    }
    ZTParallelLoop::SetWorkerCount(0);
}

void BM_SmallFills(benchmark::State& state) {
    Scene scene(false, true);
    ZTBrushDraw drawer;
    for (auto _ : state) {
        auto target = Layer();
        scene.manager->DrawObjects(drawer, target, target->GetBounds(), 0, 0);
        benchmark::ClobberMemory();
    }
}

// Two unit threads started and joined once a fill.
void BM_FillThreads(benchmark::State& state) {
    ZTBrushDraw drawer;
    drawer.EnsureParts();
    for (auto _ : state)
        for (int32_t i = 0; i < kFills; ++i) {
            drawer.StartThreads();
            drawer.JoinThreads();
        }
}

} // namespace

BENCHMARK(BM_VectorStrokes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStrokes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallFills)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_VectorStrokes", "BM_CairoStrokes"},
                                    {"BM_SplitDraw/2/real_time", "BM_SplitDraw/1/real_time"},
                                    {"BM_FillThreads/real_time", "BM_SmallFills/real_time"}});
}
