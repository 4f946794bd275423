// The view's hot paths beside the least work that does the same: dispatching an event to a view with 0, 1
// and 5 handlers against a plain virtual call; finding the view under a point in a tree of 1,001 views
// against a flat scan of the same rectangles in window coordinates; drawing a parent of 10,000 children for
// a small update rectangle against a loop intersecting their frames with it.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/view/ZTView.h"

using namespace Zantor;

namespace {

ZTIdentifier BenchKind;

bool Setup() {
    ZTIdentifierRegistry::Create();
    return true;
}

uint32_t Pass(ZTEvent& event) {
    benchmark::DoNotOptimize(&event);
    return 0;
}

void BM_DispatchEvent(benchmark::State& state) {
    static const bool ready = Setup();
    (void)ready;
    auto view = ZTView::Create();
    for (int64_t i = 0; i < state.range(0); ++i) view->GetEventSender().ConnectKind(&Pass, BenchKind);
    ZTEvent event(BenchKind);
    for (auto _ : state) benchmark::DoNotOptimize(view->DispatchEvent(event));
}
BENCHMARK(BM_DispatchEvent)->Arg(0)->Arg(1)->Arg(5);

struct Handler {
    virtual ~Handler() = default;
    virtual uint32_t Handle(ZTEvent& event) = 0;
};
struct Passing : Handler {
    uint32_t Handle(ZTEvent& event) override { return Pass(event); }
};

// Out of line, so that the call below cannot be resolved at compile time.
__attribute__((noinline)) Handler* MakeHandler() { return new Passing; }

void BM_VirtualCall(benchmark::State& state) {
    std::unique_ptr<Handler> handler(MakeHandler());
    benchmark::DoNotOptimize(handler.get());
    ZTEvent event(1);
    for (auto _ : state) benchmark::DoNotOptimize(handler->Handle(event));
}
BENCHMARK(BM_VirtualCall);

// Ten panels of 100 x 1000 side by side, each with 99 rows of 10 pixels: 1,001 views.
struct HitTree {
    std::shared_ptr<ZTView> root = ZTView::Create();
    std::vector<SRect> windowRects;  // every view's rectangle in window coordinates, in drawing order
    std::vector<SPoint> points;

    HitTree() {
        Setup();
        root->SetFrame(SRect{0, 0, 1000, 1000});
        windowRects.push_back(SRect{0, 0, 1000, 1000});
        for (int32_t p = 0; p < 10; ++p) {
            auto panel = ZTView::Create();
            panel->SetFrame(SRect{p * 100, 0, p * 100 + 100, 1000});
            root->AddSubview(panel);
            windowRects.push_back(panel->GetFrame());
            for (int32_t r = 0; r < 99; ++r) {
                auto row = ZTView::Create();
                row->SetFrame(SRect{0, r * 10, 100, r * 10 + 10});
                panel->AddSubview(row);
                windowRects.push_back(SRect{p * 100, r * 10, p * 100 + 100, r * 10 + 10});
            }
        }
        std::mt19937 random(7);
        for (int i = 0; i < 256; ++i) points.push_back(SPoint{int32_t(random() % 1000), int32_t(random() % 1000)});
    }
};

void BM_FindViewAt(benchmark::State& state) {
    static HitTree tree;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.root->FindViewAt(tree.points[i++ & 255]));
    }
}
BENCHMARK(BM_FindViewAt);

void BM_FlatScan(benchmark::State& state) {
    static HitTree tree;
    size_t i = 0;
    for (auto _ : state) {
        const SPoint p = tree.points[i++ & 255];
        size_t hit = tree.windowRects.size();
        for (size_t k = tree.windowRects.size(); k-- > 0;) {
            const SRect& r = tree.windowRects[k];
            if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
                hit = k;
                break;
            }
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_FlatScan);

// A parent of 1000 x 1000 with 10,000 children of 10 x 10 in a grid.
struct DrawTree {
    std::shared_ptr<ZTView> root = ZTView::Create();
    std::vector<SRect> frames;
    const SRect update{495, 495, 525, 525};

    DrawTree() {
        Setup();
        root->SetFrame(SRect{0, 0, 1000, 1000});
        for (int32_t y = 0; y < 100; ++y) {
            for (int32_t x = 0; x < 100; ++x) {
                auto child = ZTView::Create();
                child->SetFrame(SRect{x * 10, y * 10, x * 10 + 10, y * 10 + 10});
                root->AddSubview(child);
                frames.push_back(child->GetFrame());
            }
        }
    }
};

void BM_DrawSmallUpdate(benchmark::State& state) {
    static DrawTree tree;
    auto context = std::make_shared<ZTGraphicContext>();
    context->SetClipRect(SRect{0, 0, 1000, 1000});
    ZTDrawEventParameter draw(DrawEvent);
    draw.SetGraphicContext(context);
    draw.SetUpdateRect(tree.update);
    ZTEvent event;
    draw.WriteTo(event);
    for (auto _ : state) benchmark::DoNotOptimize(tree.root->DispatchEvent(event));
}
BENCHMARK(BM_DrawSmallUpdate);

void BM_IntersectFrames(benchmark::State& state) {
    static DrawTree tree;
    for (auto _ : state) {
        int hits = 0;
        for (const SRect& frame : tree.frames) {
            SRect r = frame;
            hits += r.Intersect(tree.update);
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_IntersectFrames);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_DispatchEvent/0", "BM_VirtualCall"},
                                    {"BM_DispatchEvent/1", "BM_VirtualCall"},
                                    {"BM_DispatchEvent/5", "BM_VirtualCall"},
                                    {"BM_FindViewAt", "BM_FlatScan"},
                                    {"BM_DrawSmallUpdate", "BM_IntersectFrames"}});
}
