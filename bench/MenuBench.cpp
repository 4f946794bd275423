// Opening a menu of 500 items (the menu view's rebuild: one command query per item, answered by a handler
// three views up, a display label and its measure) beside measuring the 500 labels alone with the same
// font. Prints ours / anchor: a rebuild should cost about one query and one measure per item.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/controls/ZTMenuView.h"
#include "framework/ui/view/ZTView.h"

using namespace Zantor;

namespace {

// Times the rebuild of a menu view against the bare measuring of its labels. The menu, the chain
// of views and the query handler are made ahead of the loop, so an iteration covers little more
// than SetUpMenuView. Both benchmarks take their texts from Label, which keeps the measured
// strings the same on both sides.
constexpr int kItems = 500;

std::string Label(int i) { return "Menu item number " + std::to_string(i) + " of the long list"; }

struct Setup {
    Setup() {
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        CreateFontManager();
    }
};

void BM_OpenMenu(benchmark::State& state) {
    // Static because the benchmark function may be entered several times while the iteration count
    // is worked out, and the set-up is to run only on the first entry.
    static Setup setup;
    auto menu = std::make_shared<ZTMenu>();
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_shared<ZTMenuItem>();
        item->SetCaption(ZTString(Label(i).c_str()));
        item->SetCommand(uint32_t(0x7000 + i));
        // The keys repeat after 26 items: item 27 gets B, as item 1 does.
        item->SetAccessKey(char16_t(u'A' + i % 26));
        item->SetEnabled(1);
        menu->Append(item);
    }
    auto top = ZTView::Create(), middle = ZTView::Create(), inner = ZTView::Create();
    auto view = ZTMenuView::Create();
    top->AddSubview(middle);
    middle->AddSubview(inner);
    inner->AddSubview(view);
    boost::signals2::scoped_connection answers = top->GetEventSender().ConnectKind(
        [](ZTEvent& e) -> uint32_t {
            ZTCommandEventParameter query(e);
            // 0x7000 is 28,672, a multiple of 7, so items 0, 7, 14 and so on up to 497 are
            // answered as disabled, 72 of the 500.
            query.SetEnabled(query.GetCommand() % 7 != 0);
            query.WriteTo(e);
            return 1;
        },
        CommandQueryEvent);
    for (auto _ : state) {
        SetUpMenuView(view, menu, nullptr, 0);
        benchmark::DoNotOptimize(view->GetItems().data());
    }
}

void BM_MeasureLabels(benchmark::State& state) {
    static Setup setup;
    std::vector<ZTString> labels;
    // The labels are made before the loop, so building the texts is not part of the anchor's time.
    for (int i = 0; i < kItems; ++i) labels.emplace_back(Label(i).c_str());
    const auto font = FindMenuFont();
    for (auto _ : state) {
        for (const ZTString& label : labels) {
            int32_t w = 0, h = 0;
            font->MeasureText(label, 0, w, h);
            benchmark::DoNotOptimize(w);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_OpenMenu", BM_OpenMenu)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_MeasureLabels", BM_MeasureLabels)->Unit(benchmark::kMicrosecond);
    BenchRatioPairs pairs;
    // The rebuild comes first and its anchor second, under the names registered above.
    pairs.emplace_back("BM_OpenMenu", "BM_MeasureLabels");
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
