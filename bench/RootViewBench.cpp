// A mouse move routed by a window's root view through a tree of 1,000 views, beside the least work that
// does the same: finding the view under the point and dispatching one event to it.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"

using namespace Zantor;

namespace {

// A view that answers its own cursor: a window without platform window takes no input, and its views
// would otherwise ask for the framework's default cursor.
class Leaf : public ZTView {
public:
    static std::shared_ptr<ZTView> Make(const SRect& frame) {
        auto view = ZTView::MakeShared(new Leaf);
        view->SetFrame(frame);
        return view;
    }
    std::shared_ptr<ZTCursor> GetCursor() override { return GetOwnCursor(); }
};

struct Tree {
    std::shared_ptr<ZTWindow> window;
    std::shared_ptr<ZTSash> root;
};

// 100 views in a grid over the content, each holding 9 in a grid of its own: 1,000 below the content.
Tree& Shared() {
    static Tree tree = [] {
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        Tree t;
        t.window = ZTWindow::Create(SWindowDescription{1, 0x1, 1, 0});
        t.root = t.window->GetFrameView();
        auto content = t.window->GetContentView();
        content->SetMouseAcceptance(0x10);
        for (int32_t row = 0; row < 10; ++row)
            for (int32_t column = 0; column < 10; ++column) {
                auto cell = ZTView::Create();
                cell->SetFrame(SRect{column * 60, row * 45, column * 60 + 60, row * 45 + 45});
                content->AddSubview(cell);
                for (int32_t i = 0; i < 9; ++i) {
                    cell->AddSubview(Leaf::Make(SRect{(i % 3) * 20, (i / 3) * 15, (i % 3) * 20 + 20, (i / 3) * 15 + 15}));
                }
            }
        return t;
    }();
    return tree;
}

ZTEvent Move(double x, double y) {
    ZTMouseEventParameter mouse(MouseMovedEvent);
    mouse.SetWindowLocation(SPointD{x, y});
    ZTEvent event;
    mouse.WriteTo(event);
    return event;
}

void BM_RootViewMouseMove(benchmark::State& state) {
    Tree& tree = Shared();
    ZTEvent event = Move(305, 230);
    tree.root->DispatchEvent(event);
    for (auto _ : state) {
        ZTEvent copy(event);
        benchmark::DoNotOptimize(tree.root->HandleMouse(copy));
    }
}
BENCHMARK(BM_RootViewMouseMove);

void BM_FindViewAtAndDispatch(benchmark::State& state) {
    Tree& tree = Shared();
    ZTEvent event = Move(305, 230);
    for (auto _ : state) {
        ZTEvent copy(event);
        auto view = tree.root->FindViewAt(SPoint{305, 230});
        benchmark::DoNotOptimize(view->DispatchEvent(copy));
    }
}
BENCHMARK(BM_FindViewAtAndDispatch);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_RootViewMouseMove", "BM_FindViewAtAndDispatch"}});
}
