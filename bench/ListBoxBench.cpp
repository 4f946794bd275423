// The list box: a draw and twenty hit tests of a 10,000-row list showing 20 rows beside the same for a
// 20-row list (only the visible rows may be visited), and laying out 10,000 captions beside measuring the
// same captions in a loop. Prints ours / anchor.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTListBox.h"
#include "framework/ui/controls/ZTScrollView.h"

using namespace Zantor;

namespace {

// Each benchmark calls this first, and only the first call does the work. The font manager is
// created before the interface font is set, and both the list and the measuring loop rely on that
// font.
void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    ZTIdentifierRegistry::Create();
    InstallPlatformServices();
    CreateFontManager();
    SetFont(FontIdInterface, ZTFont(ZTString("DejaVu Sans"), 9, 0));
}

// Builds the captions "Caption number 0" onwards. Callers do this before their timed loop, so
// string building is not counted.
ZTListBoxItems Captions(int count) {
    ZTListBoxItems items(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) items[size_t(i)].SetText(ZTString(("Caption number " + std::to_string(i)).c_str()));
    return items;
}

void BM_DrawAndHit(benchmark::State& state) {
    Prepare();
    const int rows = int(state.range(0));
    auto scroll = ZTListBox::Create();
    // The list is the content view of the scroll view. This pointer does not own it, so scroll has
    // to stay alive as long as the list is used.
    auto* list = static_cast<ZTListBox*>(ZTScrollView::GetContentView(scroll).get());
    SetScrolledListBoxItems(scroll, Captions(rows));
    const int32_t r = list->GetRowHeight();
    // The frame depends on the row height, so that is read first. Twenty rows plus 2 pixels: a row
    // height of 15 gives 302.
    scroll->SetFrame(SRect{0, 0, 202, 20 * r + 2});
    ZTScrollView::SetScrollBarPlacement(scroll, 4);
    // Brings both cases to the same picture. With 10,000 rows the top row is 4990 and row 5000 is
    // selected; with 20 rows they are 0 and 10. The selection is the eleventh visible row either
    // way.
    list->ScrollToItem(rows / 2 - 10, true);
    list->SetSelection(rows / 2);
    auto image = ZTVOffscreen::Create();
    image->InitColor(202, 20 * r + 2, 1);
    auto context = std::make_shared<ZTVOffscreenGraphicContext>();
    context->SetTarget(image);
    context->SetClipRect(list->GetBounds());
    ZTDrawEventParameter p(DrawEvent);
    p.SetGraphicContext(context);
    p.SetUpdateRect(list->GetBounds());
    p.SetDrawFlags(1);
    auto colors = std::make_shared<std::vector<ZTRGBColor>>(20, ZTRGBColor(uint8_t(200), uint8_t(200), uint8_t(200)));
    p.SetColorTable(colors);
    int64_t hits = 0;
    for (auto _ : state) {
        ZTEvent event;
        p.WriteTo(event);
        list->DispatchEvent(event);
        // Aims at the middle of each of the twenty rows: with a row height of 15 the y values are
        // 7, 22 and so on to 292. Summing the results keeps the calls from being optimised away.
        for (int i = 0; i < 20; ++i) hits += list->HitTestItem(SPoint{20, i * r + r / 2});
    }
    benchmark::DoNotOptimize(hits);
}

// The items are built once and the same list is set in each iteration, so the time is that of
// SetItems alone.
void BM_SetItems(benchmark::State& state) {
    Prepare();
    auto scroll = ZTListBox::Create();
    auto* list = static_cast<ZTListBox*>(ZTScrollView::GetContentView(scroll).get());
    const ZTListBoxItems items = Captions(int(state.range(0)));
    for (auto _ : state) list->SetItems(items);
}

// The anchor for SetItems: it measures the same captions with the interface font that Prepare set,
// and stores nothing but a running sum.
void BM_MeasureCaptions(benchmark::State& state) {
    Prepare();
    const ZTListBoxItems items = Captions(int(state.range(0)));
    const std::shared_ptr<ZTFont> font = GetFont(FontIdInterface);
    int64_t total = 0;
    for (auto _ : state) {
        for (const auto& item : items) {
            int32_t w = 0, h = 0;
            font->MeasureText(item.GetText(), 0, w, h);
            total += w + h;
        }
    }
    benchmark::DoNotOptimize(total);
}

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    benchmark::RegisterBenchmark("BM_DrawAndHit/10000", BM_DrawAndHit)->Arg(10000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DrawAndHit/20", BM_DrawAndHit)->Arg(20)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_SetItems/10000", BM_SetItems)->Arg(10000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MeasureCaptions/10000", BM_MeasureCaptions)->Arg(10000)->Unit(benchmark::kMillisecond);
    // The argument is appended to the registered name, which already ends in the row count, so the
    // number appears twice. A pair has to use this full name to match.
    pairs.emplace_back("BM_DrawAndHit/10000/10000", "BM_DrawAndHit/20/20");
    pairs.emplace_back("BM_SetItems/10000/10000", "BM_MeasureCaptions/10000/10000");
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
