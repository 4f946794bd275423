// The grid box beside framing the same views by hand: a layout of 200 leaves three boxes deep (4 boxes of
// 5 boxes of 10 leaves) built cell by cell, then one leaf asking for another size, which re-places its box
// and every box around it; the anchor makes the same views and gives each its final frame directly, twice.
// Then a box loaded from a layout record of 16,000 cells beside one of 4,000: a load linear in its cells runs
// about four times as long.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/controls/ZTLayoutBox.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "testkit/HostileLayoutRecords.h"

using namespace Zantor;

namespace {

constexpr int kMiddle = 4, kInner = 5, kLeaves = 10;

bool Setup() {
    ZTIdentifierRegistry::Create();
    return true;
}

// A leaf that asks for a size of its own.
class Leaf : public ZTView {
public:
    static std::shared_ptr<Leaf> Make(int32_t w, int32_t h) {
        auto leaf = std::shared_ptr<Leaf>(new Leaf);
        ZTView::CompleteCreation(leaf);
        leaf->m_wanted = SSize{w, h};
        return leaf;
    }
    void Want(int32_t w, int32_t h) {
        m_wanted = SSize{w, h};
        InvalidatePreferredSize();
    }
    void UpdatePreferredSize() override { SetPreferredSize(m_wanted); }

private:
    SSize m_wanted{0, 0};
};

SSize LeafSize(int index) { return SSize{20 + (index * 7) % 31, 12 + (index * 5) % 9}; }

// The boxes of the layout and its leaves, in the order they are made.
struct BoxTree {
    std::shared_ptr<ZTLayoutBox> outer;
    std::vector<std::shared_ptr<ZTView>> middles, inners;
    std::vector<std::shared_ptr<Leaf>> leaves;
};

BoxTree BuildBoxes() {
    BoxTree tree;
    tree.outer = ZTLayoutBox::Create();
    int index = 0;
    for (int m = 0; m < kMiddle; ++m) {
        auto middle = ZTLayoutBox::Create();
        for (int i = 0; i < kInner; ++i) {
            auto inner = ZTLayoutBox::Create();
            for (int l = 0; l < kLeaves; ++l, ++index) {
                const SSize size = LeafSize(index);
                auto leaf = Leaf::Make(size.width, size.height);
                inner->AddView(leaf, l % 5, l / 5, 1, 1);
                tree.leaves.push_back(leaf);
            }
            middle->AddView(inner, 0, i, 1, 1);
            tree.inners.push_back(inner);
        }
        tree.outer->AddView(middle, m % 2, m / 2, 1, 1);
        tree.middles.push_back(middle);
    }
    return tree;
}

constexpr size_t kChangedLeaf = 77;

void BM_LayoutBoxes(benchmark::State& state) {
    static const bool ready = Setup();
    (void)ready;
    for (auto _ : state) {
        BoxTree tree = BuildBoxes();
        tree.leaves[kChangedLeaf]->Want(61, 23);
        benchmark::DoNotOptimize(tree.outer.get());
    }
}

// The frames the boxes end with, computed once outside the timing.
struct HandFrames {
    std::vector<SRect> middles, inners, leaves;
};

HandFrames ComputeFrames() {
    BoxTree tree = BuildBoxes();
    tree.leaves[kChangedLeaf]->Want(61, 23);
    HandFrames f;
    for (auto& v : tree.middles) f.middles.push_back(v->GetFrame());
    for (auto& v : tree.inners) f.inners.push_back(v->GetFrame());
    for (auto& v : tree.leaves) f.leaves.push_back(v->GetFrame());
    return f;
}

void BM_FramesByHand(benchmark::State& state) {
    static const bool ready = Setup();
    (void)ready;
    static const HandFrames frames = ComputeFrames();
    for (auto _ : state) {
        auto outer = ZTView::Create();
        std::vector<std::shared_ptr<ZTView>> placed;
        int index = 0;
        for (int m = 0; m < kMiddle; ++m) {
            auto middle = ZTView::Create();
            for (int i = 0; i < kInner; ++i) {
                auto inner = ZTView::Create();
                for (int l = 0; l < kLeaves; ++l, ++index) {
                    const SSize size = LeafSize(index);
                    auto leaf = Leaf::Make(size.width, size.height);
                    inner->AddSubview(leaf);
                    leaf->SetFrame(frames.leaves[size_t(index)]);
                    placed.push_back(leaf);
                }
                middle->AddSubview(inner);
                inner->SetFrame(frames.inners[size_t(m * kInner + i)]);
                placed.push_back(inner);
            }
            outer->AddSubview(middle);
            middle->SetFrame(frames.middles[size_t(m)]);
            placed.push_back(middle);
        }
        // The change: every view framed once more.
        for (auto& v : placed) v->SetFrame(SRect{0, 0, 1, 1});
        benchmark::DoNotOptimize(outer.get());
    }
}

bool SetupFactory() {
    Setup();
    // Loading scales each frame by the screen's factor.
    InstallPlatformServices();
    CreateViewAttachmentFactory();
    CreateViewFactory();
    CreateWindowFactory();
    RegisterStandardViewClasses();
    return true;
}

constexpr int32_t kFewCells = 4000, kManyCells = 16000;

void BM_LoadCells(benchmark::State& state) {
    static const bool ready = SetupFactory();
    (void)ready;
    const fixture::Bytes bytes = testkit::hostilelayout::WideBox(int32_t(state.range(0)), int32_t(state.range(0)));
    auto data = std::make_shared<ZTDataStream>();
    data->Write(bytes.data(), int32_t(bytes.size()));
    for (auto _ : state) {
        data->Seek(0);
        ZTImportStream in(data);
        ZTImportResourceStream record(in);
        auto view = CreateViewFromResource(record, nullptr);
        benchmark::DoNotOptimize(view.get());
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_LayoutBoxes", BM_LayoutBoxes)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FramesByHand", BM_FramesByHand)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_LoadCells", BM_LoadCells)
        ->Arg(kFewCells)
        ->Arg(kManyCells)
        ->Unit(benchmark::kMillisecond);
    const std::string many = "BM_LoadCells/" + std::to_string(kManyCells);
    const std::string few = "BM_LoadCells/" + std::to_string(kFewCells);
    return RunBenchmarksWithRatios(argc, argv, {{"BM_LayoutBoxes", "BM_FramesByHand"}, {many, few}});
}
