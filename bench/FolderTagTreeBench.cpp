// A folder-tag tree of 2,000 folders set, laid out and its visible rows drawn on an offscreen context,
// beside drawing the same 2,000 titles straight into that context. Prints ours / anchor (goal 2x).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;

namespace {

// Times two ways of putting the same 2,000 folder titles onto one offscreen context and compares
// them. Both benchmarks take their font, colours, context and folder items from a single Setup,
// built on the first call of Shared and so outside the timed loops. One hands the items to a tree
// inside a scroll view, lays it out and draws it through an event; the other flattens the items
// into a list and draws each title directly.
constexpr int32_t kWidth = 300, kHeight = 600, kFolders = 2000;

struct Setup {
    // Member initialisers run before the constructor body, so the font, image and context are
    // built before the registry and resource services exist.
    ZTFont font{ZTString("DejaVu Sans"), 9, 0};
    std::shared_ptr<ZTVOffscreen> image = ZTVOffscreen::Create();
    std::shared_ptr<ZTVOffscreenGraphicContext> context = std::make_shared<ZTVOffscreenGraphicContext>();
    std::shared_ptr<std::vector<ZTRGBColor>> colors = std::make_shared<std::vector<ZTRGBColor>>();
    // 200 folders with 9 subfolders each.
    ZTFolderTagTrees items;
    Setup() {
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        SetResourceLanguage([] { return int32_t(3); });
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        CreateFontManager();
        SetFont(FontIdInterface, font);
        CreateApplicationColors();
        ZTApplicationColor::CopyColors(*colors);
        image->InitKind(kWidth, kHeight, 1, 33);
        context->SetTarget(image);
        context->SetClipRect(SRect{0, 0, kWidth, kHeight});
        // 200 top folders plus 200 * 9 subfolders make the 2,000. kFolders has to be a multiple of
        // 10, as 2,005 would still give 2,000 here.
        for (int32_t i = 0; i < kFolders / 10; ++i) {
            auto top = Folder("Folder " + std::to_string(i));
            for (int32_t k = 0; k < 9; ++k) top->children.push_back(Folder("Sub " + std::to_string(i) + "." + std::to_string(k)));
            items.push_back(top);
        }
    }
    static std::shared_ptr<SFolderTagTreeItem> Folder(const std::string& title) {
        auto item = std::make_shared<SFolderTagTreeItem>();
        item->title = std::make_shared<ZTString>(title.c_str());
        // Both titles point at one string object, so a change made through either pointer shows in
        // both.
        item->alternateTitle = item->title;
        item->expanded = 1;
        item->enabled = 1;
        return item;
    }
    // Appends in depth-first order, a folder before its children: Folder 0, Sub 0.0 to Sub 0.8,
    // then Folder 1. It goes into every folder whatever its expanded flag, and does not clear out
    // first.
    void Titles(const ZTFolderTagTrees& level, std::vector<std::shared_ptr<ZTString>>& out) const {
        for (const auto& item : level) {
            out.push_back(item->title);
            Titles(item->children, out);
        }
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_TreeSetLayoutDraw(benchmark::State& state) {
    Setup& s = Shared();
    auto scroll = CreateFolderTagTreeView();
    scroll->SetFrame(SRect{0, 0, kWidth, kHeight});
    auto tree = AsFolderTagTree(ZTScrollView::GetContentView(scroll));
    for (auto _ : state) {
        // The view is kept across passes, so from the second pass on this replaces items already
        // set instead of filling an empty tree.
        FolderTagTreeSetItems(scroll, s.items);
        FolderTagTreeRelayout(scroll);
        ZTDrawEventParameter draw(DrawEvent);
        draw.SetGraphicContext(s.context);
        // Read after the relayout, so these are the bounds that pass left. They are the tree's
        // own; the context's clip stays at the 300 x 600 set in Setup.
        draw.SetUpdateRect(tree->GetBounds());
        draw.SetColorTable(s.colors);
        ZTEvent event;
        draw.WriteTo(event);
        tree->Draw(event);
    }
    state.counters["rows"] = double(tree->GetRows().size());
}

void BM_TitlesStraight(benchmark::State& state) {
    Setup& s = Shared();
    std::vector<std::shared_ptr<ZTString>> titles;
    s.Titles(s.items, titles);
    const ZTRGBColor ink(uint8_t(0), uint8_t(0), uint8_t(0));
    const ZTChannel opaque(uint8_t(255));
    for (auto _ : state) {
        int32_t y = 0;
        for (const auto& title : titles) {
            // Title i starts at y = 24 * i, so the first 25 fill the 600-high image and the last
            // starts at 47,976. The calls for titles below the image are still made and timed.
            s.context->DrawTextInRect(34, y, kWidth, y + 24, *title, s.font, 9, 1, ink, opaque);
            y += 24;
        }
    }
}

BENCHMARK(BM_TreeSetLayoutDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitlesStraight)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_TreeSetLayoutDraw", "BM_TitlesStraight"}});
}
