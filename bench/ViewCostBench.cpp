// Per-view costs of a shown window at each count of the view cost table (1,000, 4,000, 16,000 views of 3 x 3
// in a grid): attaching a panel of views that carry tooltips, or timers, invalidating every view and painting
// once, and hiding and showing the panel. Each count runs beside the count a quarter its size, its anchor, and
// the ratio printed is the growth per fourfold: 4 is linear.
#include "BenchRatioReporter.h"
#include "BenchWindowServices.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"
#include "testkit/ViewCostTable.h"

using namespace Zantor;
using namespace Zantor::Legacy;

namespace {

constexpr int32_t kAcross = 150, kPitch = 4, kSide = 3, kClient = 700;

bool SetUpOnce() { return SetUpBenchWindowServices(); }

struct Panel {
    std::shared_ptr<ZTWindow> window;
    std::shared_ptr<ZTView> panel;
    std::vector<std::shared_ptr<ZTView>> views;
};

enum class Carry { nothing, tooltip, timer };

// A shown window and, not yet attached, a panel of count views, each carrying what is asked.
Panel MakePanel(int32_t count, Carry carry) {
    Panel p;
    p.window = ZTWindow::Create(SWindowDescription{1, kWindowStyleSystemFrame, kWindowKindOrdinary, 0});
    p.window->SetFrame(SRect{0, 0, kClient, kClient});
    p.window->Show(true);
    DrainPendingMessages(&BenchApplication());
    p.panel = ZTView::Create();
    p.panel->SetFrame(SRect{0, 0, kAcross * kPitch, kAcross * kPitch});
    for (int32_t i = 0; i < count; ++i) {
        auto v = ZTView::Create();
        const int32_t x = (i % kAcross) * kPitch, y = (i / kAcross) * kPitch;
        v->SetFrame(SRect{x, y, x + kSide, y + kSide});
        if (carry == Carry::tooltip) v->SetToolTipText(ZTString("tip"));
        if (carry == Carry::timer) v->SetTimer(1, ZTTimeSecond(int64_t(1000)));
        p.panel->AddSubview(v);
        p.views.push_back(v);
    }
    return p;
}

void Close(Panel& p) {
    DestroyPlatformWindow(p.window->GetPlatformWindow(), false);
    DrainPendingMessages(&BenchApplication());
}

void AttachAndDetach(benchmark::State& state, Carry carry) {
    if (!SetUpOnce()) return state.SkipWithError("no window services");
    Panel p = MakePanel(int32_t(state.range(0)), carry);
    for (auto _ : state) {
        p.window->AddSubview(p.panel);
        p.panel->RemoveFromParent();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    Close(p);
}

void BM_AttachTooltipViews(benchmark::State& state) { AttachAndDetach(state, Carry::tooltip); }
void BM_AttachTimerViews(benchmark::State& state) { AttachAndDetach(state, Carry::timer); }

void BM_InvalidateEachAndPaint(benchmark::State& state) {
    if (!SetUpOnce()) return state.SkipWithError("no window services");
    Panel p = MakePanel(int32_t(state.range(0)), Carry::nothing);
    p.window->AddSubview(p.panel);
    for (auto _ : state) {
        for (const auto& v : p.views) v->Invalidate();
        p.window->Update();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    Close(p);
}

void BM_HideAndShowTooltipPanel(benchmark::State& state) {
    if (!SetUpOnce()) return state.SkipWithError("no window services");
    Panel p = MakePanel(int32_t(state.range(0)), Carry::tooltip);
    p.window->AddSubview(p.panel);
    for (auto _ : state) {
        p.panel->SetVisible(false);
        p.panel->SetVisible(true);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    Close(p);
}

void Counts(benchmark::internal::Benchmark* b) {
    for (const int32_t count : testkit::ViewCostCounts()) b->Arg(count);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_AttachTooltipViews)->Apply(Counts);
BENCHMARK(BM_AttachTimerViews)->Apply(Counts);
BENCHMARK(BM_InvalidateEachAndPaint)->Apply(Counts);
BENCHMARK(BM_HideAndShowTooltipPanel)->Apply(Counts);

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    const auto& counts = testkit::ViewCostCounts();
    for (const char* name :
         {"BM_AttachTooltipViews", "BM_AttachTimerViews", "BM_InvalidateEachAndPaint", "BM_HideAndShowTooltipPanel"})
        for (size_t i = 1; i < counts.size(); ++i)
            pairs.emplace_back(std::string(name) + "/" + std::to_string(counts[i]),
                               std::string(name) + "/" + std::to_string(counts[i - 1]));
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
