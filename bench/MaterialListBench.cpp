// The item lists while the user scrolls: one draw of a 600 x 400 viewport into a list of 100,000 cells
// with 1,000 items delivered around the view, beside the same cells drawn in a list of one viewport, for
// the material list and for the document child list. Only the rows shown may be visited. Prints ours /
// anchor.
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
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/library/lists/ZTMaterialList.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTScrollView.h"

using namespace Zantor;

namespace {

constexpr int32_t kWidth = 600;
constexpr int32_t kHeight = 400;

void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    ZTIdentifierRegistry::Create();
    InstallPlatformServices();
    CreateFontManager();
    SetFont(FontIdInterface, ZTFont(ZTString("DejaVu Sans"), 9, 0));
}

// Draws the whole view into an offscreen at every iteration.
void DrawRepeatedly(benchmark::State& state, ZTView& list) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(kWidth, kHeight, 1);
    auto context = std::make_shared<ZTVOffscreenGraphicContext>();
    context->SetTarget(image);
    context->SetClipRect(list.GetBounds());
    ZTDrawEventParameter p(DrawEvent);
    p.SetGraphicContext(context);
    p.SetUpdateRect(list.GetBounds());
    p.SetColorTable(std::make_shared<std::vector<ZTRGBColor>>(20, ZTRGBColor(uint8_t(200), uint8_t(200), uint8_t(200))));
    for (auto _ : state) {
        ZTEvent event;
        p.WriteTo(event);
        list.DispatchEvent(event);
    }
}

// count cells, items delivered at first .. first + items - 1, the view scrolled to the row of shown.
void BM_DrawViewport(benchmark::State& state) {
    Prepare();
    const int32_t count = int32_t(state.range(0)), items = int32_t(state.range(1));
    const int32_t first = int32_t(state.range(2)), shown = int32_t(state.range(3));
    auto scroll = ZTMaterialList::Create();
    ZTScrollView::SetScrollBarPlacement(scroll, 0);
    scroll->SetFrame(SRect{0, 0, kWidth, kHeight});
    auto list = AsMaterialList(ZTScrollView::GetContentView(scroll));
    list->SetFrame(SRect{0, 0, kWidth, kHeight});
    list->SetListStyle(ZTMaterialList::kStyleMultiple);
    list->SetDisplayMode(ZTMaterialList::kModeLargeGrid);
    for (int32_t i = 0; i < items; ++i) {
        SMaterialListItemData d;
        d.id = first + i;
        d.name = ZTString(("Material " + std::to_string(first + i)).c_str());
        list->SetItemAt(d, first + i);
    }
    list->SetMinimumCount(count);
    list->UpdateLayout();
    ZTScrollView::SetScrollPosition(scroll, 0, (shown / list->GetColumns()) * list->GetCellHeight());
    // Every item's thumbnail is the same ready picture, as a provider's cache would answer.
    auto picture = ZTVOffscreen::Create();
    picture->InitColor(96, 96, 1);
    boost::signals2::scoped_connection answer = scroll->ConnectSenderHandler(
        [picture](ZTEvent& e) -> uint32_t {
            std::shared_ptr<SMaterialListItemRequestThumbnail> r;
            if (e.GetParameters().GetValue(ZTMaterialList::kMaterialListParamThumbnailRequest.Get(), r) && r)
                r->image = picture;
            return 1;
        },
        ZTMaterialList::kMaterialListRequestThumbnail.Get());
    DrawRepeatedly(state, *list);
    state.counters["pending"] = double(list->GetPendingIndexes().size());
}

// The same for the document child list in its small grid.
void BM_ChildListViewport(benchmark::State& state) {
    Prepare();
    const int32_t count = int32_t(state.range(0)), items = int32_t(state.range(1));
    const int32_t first = int32_t(state.range(2)), shown = int32_t(state.range(3));
    auto scroll = ZTDocumentChildList::Create();
    ZTScrollView::SetScrollBarPlacement(scroll, 0);
    scroll->SetFrame(SRect{0, 0, kWidth, kHeight});
    auto list = AsDocumentChildList(ZTScrollView::GetContentView(scroll));
    list->SetFrame(SRect{0, 0, kWidth, kHeight});
    list->SetListStyle(ZTDocumentChildList::kStyleMultiple);
    list->SetDisplayMode(ZTDocumentChildList::kModeLargeGrid);
    for (int32_t i = 0; i < items; ++i) {
        SDocumentListItemData d;
        d.serial = first + i;
        d.title = ZTString(("Document " + std::to_string(first + i)).c_str());
        list->SetItemAt(d, first + i);
    }
    list->SetMinimumCount(count);
    list->UpdateLayout();
    ZTScrollView::SetScrollPosition(scroll, 0, (shown / list->GetColumnCount()) * list->GetCellHeight());
    auto picture = ZTVOffscreen::Create();
    picture->InitColor(96, 96, 1);
    boost::signals2::scoped_connection answer = scroll->ConnectSenderHandler(
        [picture](ZTEvent& e) -> uint32_t {
            std::shared_ptr<SDocumentListItemRequestThumbnail> r;
            if (e.GetParameters().GetValue(ZTDocumentChildList::kDocChildListParamThumbnailRequest.Get(), r) && r)
                r->image = picture;
            return 1;
        },
        ZTDocumentChildList::kDocChildListRequestThumbnail.Get());
    DrawRepeatedly(state, *list);
    state.counters["pending"] = double(list->GetPendingIndexes().size());
}

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    // 100,000 cells, 1,000 items from 50,000, the view at 50,400; beside 20 cells, all delivered.
    benchmark::RegisterBenchmark("BM_DrawViewport/100000", BM_DrawViewport)
        ->Args({100000, 1000, 50000, 50400})
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DrawViewport/oneview", BM_DrawViewport)
        ->Args({20, 20, 0, 0})
        ->Unit(benchmark::kMicrosecond);
    pairs.emplace_back("BM_DrawViewport/100000/100000/1000/50000/50400", "BM_DrawViewport/oneview/20/20/0/0");
    benchmark::RegisterBenchmark("BM_ChildListViewport/100000", BM_ChildListViewport)
        ->Args({100000, 1000, 50000, 50400})
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ChildListViewport/oneview", BM_ChildListViewport)
        ->Args({12, 12, 0, 0})
        ->Unit(benchmark::kMicrosecond);
    pairs.emplace_back("BM_ChildListViewport/100000/100000/1000/50000/50400", "BM_ChildListViewport/oneview/12/12/0/0");
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
