// The first screen of a document list: 60 delivered documents of real packages turned into item records
// (each opening its package's catalog, as the controller does on the UI thread) and drawn, beside drawing
// the same items from records made before. The catalog documents are loaded first, as the preload job
// has done by the time the documents are delivered. Prints ours / anchor.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDocumentPackages.h"
#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/library/lists/ZTDocumentListController.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

// Measures how much making the item records adds to filling and drawing a document list off
// screen. Fixture builds the packages, models, controller, list, target image and one ready record
// per document a single time, and both benchmarks reach it through Get(). Each iteration empties
// the list, sets 60 items and calls Draw(), which lays the list out and sends it a draw event. The
// two differ only in whether MakeItemData runs inside the timed loop or ran during setup.
constexpr int32_t kDocuments = 60;
constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 430;

ZTString Win(const std::string& path) { return ZTString(std::u16string_view(w32c::ToWindowsPath(path))); }

// The order of the setup matters: the prefix is set before paths are translated, and the documents
// and the controller must exist before the ready records are made from them.
struct Fixture {
    Fixture() {
        // A writable array, since mkdtemp replaces the XXXXXX in place.
        char root[] = "/tmp/documentlistbench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        InstallPlatformServices();
        CreateFontManager();
        SetFont(FontIdInterface, ZTFont(ZTString("DejaVu Sans"), 9, 0));
        SetCurrentCatalogVersion(ZTString("2.0.5"));
        for (int32_t i = 0; i < kDocuments; ++i) {
            const std::string dir = prefix + "/drive_c/Document/d" + std::to_string(i);
            MakeBenchDocumentPackage(dir, "d" + std::to_string(i));
            auto model = ZTDocumentModel::Create(Win(dir), Win(dir + "/page.qvd"), SDocumentIdentity{});
            // Called for its loading alone, so that this cost falls in the setup and not in the
            // timed MakeItemData.
            model->GetCatalogDocument();
            documents.push_back(model);
        }
        controller = ZTDocumentListController::Create(0);
        scroll = ZTDocumentChildList::Create();
        ZTScrollView::SetScrollBarPlacement(scroll, 0);
        // The scroll view, its content list and the target image share one size, so the whole list
        // frame fits the image.
        scroll->SetFrame(SRect{0, 0, kWidth, kHeight});
        list = AsDocumentChildList(ZTScrollView::GetContentView(scroll));
        list->SetFrame(SRect{0, 0, kWidth, kHeight});
        list->SetDisplayMode(ZTDocumentChildList::kModeSmallGrid);
        picture = ZTVOffscreen::Create();
        picture->InitColor(48, 48, 1);
        // Answers thumbnail requests with the one 48 by 48 picture, so both benchmarks draw the
        // same image for each answered request. The handler captures this, so the Fixture must
        // stay at its address while connected.
        answer = scroll->ConnectSenderHandler(
            [this](ZTEvent& e) -> uint32_t {
                std::shared_ptr<SDocumentListItemRequestThumbnail> r;
                if (e.GetParameters().GetValue(ZTDocumentChildList::kDocChildListParamThumbnailRequest.Get(), r) && r)
                    r->image = picture;
                return 1;
            },
            ZTDocumentChildList::kDocChildListRequestThumbnail.Get());
        // ready[i] belongs to documents[i], so both benchmarks put the same document at index i.
        for (const auto& document : documents) ready.push_back(controller->MakeItemData(*document));
        image = ZTVOffscreen::Create();
        image->InitColor(kWidth, kHeight, 1);
        context = std::make_shared<ZTVOffscreenGraphicContext>();
        context->SetTarget(image);
        context->SetClipRect(list->GetBounds());
    }
    ~Fixture() { fs::remove_all(prefix); }
    void Draw() {
        // The count and the layout come before the event, so the items have their places when the
        // list is asked to draw.
        list->SetMinimumCount(kDocuments);
        list->UpdateLayout();
        ZTDrawEventParameter p(DrawEvent);
        p.SetGraphicContext(context);
        p.SetUpdateRect(list->GetBounds());
        p.SetColorTable(
            std::make_shared<std::vector<ZTRGBColor>>(20, ZTRGBColor(uint8_t(200), uint8_t(200), uint8_t(200))));
        ZTEvent event;
        p.WriteTo(event);
        list->DispatchEvent(event);
    }

    std::string prefix;
    std::vector<std::shared_ptr<ZTDocumentModel>> documents;
    std::vector<std::shared_ptr<SDocumentListItemData>> ready;
    std::shared_ptr<ZTDocumentListController> controller;
    std::shared_ptr<ZTView> scroll;
    std::shared_ptr<ZTDocumentChildList> list;
    std::shared_ptr<ZTVOffscreen> picture, image;
    std::shared_ptr<ZTVOffscreenGraphicContext> context;
    // Declared last, so it is destroyed first and disconnects the handler before the picture that
    // the handler uses goes away.
    boost::signals2::scoped_connection answer;
};

// The setup runs on the first call, which the benchmarks make before their timed loops. As a
// function static, the fixture is destroyed at normal exit, and its destructor removes the
// temporary folder.
Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void BM_FirstScreenDelivered(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        f.list->ClearItems();
        for (int32_t i = 0; i < kDocuments; ++i) f.list->SetItemAt(*f.controller->MakeItemData(*f.documents[size_t(i)]), i);
        f.Draw();
    }
    // Puts the list's final item count in the report, so that a side that filled fewer items than
    // the other shows up.
    state.counters["items"] = double(f.list->GetItemVector()->size());
}

void BM_FirstScreenReady(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        f.list->ClearItems();
        for (int32_t i = 0; i < kDocuments; ++i) f.list->SetItemAt(*f.ready[size_t(i)], i);
        f.Draw();
    }
    state.counters["items"] = double(f.list->GetItemVector()->size());
}

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    benchmark::RegisterBenchmark("BM_FirstScreenDelivered", BM_FirstScreenDelivered)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FirstScreenReady", BM_FirstScreenReady)->Unit(benchmark::kMicrosecond);
    // These strings must match the names registered above; the anchor comes second.
    pairs.emplace_back("BM_FirstScreenDelivered", "BM_FirstScreenReady");
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
