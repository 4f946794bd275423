// Two costs of the material window's collection screens, each beside its anchor:
// - loading 2,000 collections into the collection list (enumeration and item jobs on the job thread, rows
//   added on this thread batch by batch) beside a plain loop on one thread that enumerates the same rows,
//   opens each collection's catalog and reads its facts (goal: at most 1.5x);
// - redrawing 40 member rows whose thumbnails are cached beside drawing the 40 thumbnails alone (goal: at
//   most 2x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "hub/materials/RDMaterialCollectionItemData.h"
#include "hub/materials/RDMaterialCollectionListController.h"
#include "hub/materials/RDMaterialItemInCollectionView.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
namespace fs = std::filesystem;

namespace {

// Fills a material database with small catalogs, as many as QV_BENCH_COLLECTIONS says or 2000, and
// times reading them back through the list controller and through a plain enumeration. Shared()
// builds that database and the application services once, on first use. The controller's jobs
// report through a message window, so the load benchmark has to run Pump on this thread until they
// are done. The drawing benchmarks use Rows, which paints a list view into an offscreen and
// answers its thumbnail requests itself; it calls Shared() first because it needs the same
// services.
int Collections() {
    const char* n = std::getenv("QV_BENCH_COLLECTIONS");
    return n ? std::atoi(n) : 2000;
}
// Read once at start-up. Both loading benchmarks check their results against this number.
const int kCollections = Collections();
constexpr int kRows = 40;

ZTString Text(const std::string& s) { return ZTString(s.c_str()); }

// The Linux root appears as drive Z, so /tmp/a becomes Z:\tmp\a.
ZTString Win(const std::string& path) {
    std::string w = "Z:" + path;
    for (char& c : w)
        if (c == '/') c = '\\';
    return Text(w);
}

// The application's message window: job reports and posted handlers run on this thread.
LRESULT CALLBACK PumpProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_ZTAPPLICATIONEVENT) return DefWindowProcW(hwnd, message, wParam, lParam);
    // wParam is the number under which the event waits in the pool. If none comes back, the
    // message still counts as handled.
    if (auto event = TakeEvent(uint32_t(wParam))) {
        if (event->GetKind() == JobReportEvent.Get())
            DeliverJobReport(*event);
        else
            InvokePostedHandler(*event);
    }
    return 0;
}

// Dispatches messages until done() holds. The condition is tested again after the queue has been
// drained, so that a result brought by the last message does not cost another wait.
template <class Done>
void Pump(Done done) {
    MSG message;
    while (!done()) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        if (done()) break;
        // The wait ends after 50 ms even without a message, since the condition may come true
        // without one being posted.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

struct Catalog {
    // Declared first, so the folder exists before the other members are set up and is released
    // after the model that has its database in it.
    testkit::TempPrefix prefix;
    std::string root, material;
    std::shared_ptr<ZTMaterialManageModel> model;
    HWND window = nullptr;

    Catalog() {
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        CreateNamedStrings();
        InitDBSourceRegistry();
        RegisterDBSourceKind(kDBKindSQLite, CreateSQLiteSource, IsSQLiteFile);
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        CreateEventPool();
        WNDCLASSW wc{};
        wc.lpfnWndProc = PumpProc;
        wc.lpszClassName = u"CollectionBenchPump";
        RegisterClassW(&wc);
        // A message-only window: it is never shown and serves just to receive what is posted to
        // it.
        window = CreateWindowExW(0, u"CollectionBenchPump", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 nullptr);
        // Set before the job thread starts, so that its reports have a window to go to.
        SetApplicationMessageWindow(window);
        ZTJobThread::Create();

        root = prefix.Path() + "/drive_c/bench";
        material = root + "/Material";
        fs::create_directories(material);
        fs::create_directories(root + "/Common/Material");
        fs::create_directories(root + "/mdb");
        SetNamedString(MaterialFolder.Get(), Win(material));
        SetNamedString(CommonMaterialFolder.Get(), Win(root + "/Common/Material"));
        SetNamedString(MaterialInstallFolder.Get(), Win(material + "/Install"));
        SetNamedString(MaterialInstall2Folder.Get(), Win(material + "/Install2"));
        SetNamedString(CommonInstallFolder.Get(), Win(root + "/Common/Install"));
        SetCurrentCatalogVersion(ZTString("2.0.5"));
        model = ZTMaterialManageModel::Create(Win(root + "/mdb/CatalogMaterial.cmdb"),
                                              Win(root + "/mdb/MaterialFolderTag.mfta"),
                                              Win(root + "/Common/Material"), Win(material));
        auto manager = model->GetManager();
        int added = 0;
        // The database is opened once for all the additions, and closed after the loop so that the
        // benchmarks can open it for reading.
        ASSERT_OPEN(manager->OpenWritable());
        for (int i = 0; i < kCollections; ++i) {
            const std::string dir = material + "/c" + std::to_string(i);
            fs::create_directories(dir);
            ZTCatalogData d;
            const ZTString path = Win(dir);
            d.CreateCatalog(path, Text("u" + std::to_string(i)), 1, Text("Cat " + std::to_string(i)),
                            ZTString("2.0.2"));
            d.AddGroup(nullptr, ZTString("Group"), ZTString("material"), false);
            d.Save();
            // The saved catalog is opened again through a second object to get its facts as
            // stored. They are given the kind "catalog", written back, and passed to AddMaterial,
            // so that file and database row agree.
            ZTCatalogData facts;
            SCatalogInfo info;
            facts.Open(&path, 1, ZTString());
            // The structure is initialised before it is read into, so that a fact the read leaves
            // alone has a defined value.
            InitCatalogInfo(info);
            facts.ReadCatalogInfo(info, ZTString());
            info.materialKind = std::make_shared<ZTString>("catalog");
            facts.WriteCatalogInfo(info, ZTString());
            facts.Save();
            if (manager->AddMaterial(path, info, 0, 1, 0, i % 2, 0, 0, 0)) ++added;
        }
        manager->CloseWritable();
        // A shortfall is only reported here; the loading benchmarks then miss their expected count
        // and mark themselves as failed.
        if (added != kCollections) std::fprintf(stderr, "only %d collections registered\n", added);
    }
    // Without a writable database there would be nothing to measure, so the process stops.
    static void ASSERT_OPEN(int32_t opened) {
        if (!opened) std::abort();
    }
};

Catalog& Shared() {
    static Catalog catalog;
    return catalog;
}

void BM_CollectionListLoad(benchmark::State& state) {
    Catalog& c = Shared();
    auto controller = RDMaterialCollectionListController::Create();
    auto view = controller->GetView();
    view->SetFrame(SRect{0, 0, 240, 600});
    controller->SetModel(c.model);
    for (auto _ : state) {
        controller->Reload();
        // Both conditions are needed: no job may be running yet while a reload is still waiting to
        // start.
        Pump([&] { return controller->GetRunningJobCount() == 0 && !controller->IsReloadPending(); });
        // A load that lost rows would look fast, so the count is checked in each pass.
        if (controller->GetSources().size() != size_t(kCollections)) {
            std::fprintf(stderr, "loaded %zu\n", controller->GetSources().size());
            state.SkipWithError("not every collection");
        }
    }
    // The shared model outlives this controller, so the controller is taken off it before it goes.
    controller->SetModel(std::shared_ptr<ZTMaterialManageModel>());
}

// The same rows, models and facts, read in one loop on this thread.
void BM_PlainEnumeration(benchmark::State& state) {
    Catalog& c = Shared();
    auto manager = c.model->GetManager();
    for (auto _ : state) {
        ZTMaterialSetAttribute attribute;
        ApplyHubMaterialFilter(attribute);
        attribute.SetStateFilter(6);
        attribute.SetSortKey(2);
        attribute.SetSortDirection(2);
        ZTMaterialEnumerator enumerator(manager);
        enumerator.SetAttribute(attribute);
        // The database stays open for the whole enumeration, as each Next and MakeModel works
        // through the same manager.
        manager->OpenReadOnly();
        // One record serves all the rows: Next fills it again, so each row is finished before the
        // following call.
        auto record = std::make_shared<ZTMaterialModifier>(1);
        size_t filled = 0;
        while (enumerator.Next(*record, false)) {
            auto model = manager->MakeModel(record, 0);
            // A row without a model or a material is passed over here and shows up as a missing
            // one in the count after the loop.
            if (!model) continue;
            auto material = model->GetCatalogMaterial();
            if (!material) continue;
            ZTCatalogMaterialDBItem values;
            material->GetDBItem(values);
            auto data = material->OpenCatalog(ZTString());
            SMaterialCollectionListItemData row;
            // The pointers are tested before they are dereferenced, and the row counts only if its
            // facts could be filled in.
            if (data && model->GetModifier() && FillCollectionItemData(row, *model->GetModifier(), values, *data))
                ++filled;
        }
        manager->CloseReadOnly();
        if (filled != size_t(kCollections)) {
            std::fprintf(stderr, "filled %zu\n", filled);
            state.SkipWithError("not every collection");
        }
    }
}

// ---- drawing ----

struct Rows {
    std::shared_ptr<ZTView> scroll;
    RDMaterialItemInCollectionView* list = nullptr;
    std::shared_ptr<ZTVOffscreen> target = ZTVOffscreen::Create();
    ZTVOffscreenGraphicContext context;
    std::vector<std::shared_ptr<ZTVOffscreen>> thumbnails;
    int32_t height = 0;

    // count rows in a view that shows the first visible of them.
    explicit Rows(int count = kRows, int visible = kRows) {
        // Several Rows are made in one process, but the interface services must be set up just
        // once. Shared() comes first because it starts the registry and platform services.
        static const bool ui = [] {
            Shared();
            InstallResourceServices();
            InstallResourceImageServices();
            ZTResourceManager::Create();
            CreateCursorTable();
            CreateApplicationColors();
            CreateFontManager();
            // The font can be set only once the font manager exists.
            SetFont(FontIdInterface, ZTFont(ZTString("DejaVu Sans"), 9, 0));
            return true;
        }();
        (void)ui;
        // At most 40 images are made, however long the list; the handler below shares them out
        // among the members.
        for (int i = 0; i < std::min(count, kRows); ++i) {
            auto image = ZTVOffscreen::Create();
            image->InitColor(60, 60, 1);
            thumbnails.push_back(image);
        }
        scroll = RDMaterialItemInCollectionView::Create();
        // A plain pointer into the scroll view's content; scroll keeps the view alive.
        list = static_cast<RDMaterialItemInCollectionView*>(ZTScrollView::GetContentView(scroll).get());
        // A row is 80 high: four visible rows give 322, forty give 3202.
        height = visible * 80 + 2;
        scroll->SetFrame(SRect{0, 0, 500, height});
        // Connected before the first Draw, since the list asks for its thumbnails while it is
        // painted. Events of other kinds return 0 and are left unhandled.
        scroll->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() != ControlNotificationEvent || GetSenderId(e) != NotifyCollectionItemThumbnailRequest.Get())
                return 0;
            int64_t id = 0;
            std::shared_ptr<SMaterialItemInCollectionRequestThumbnail> request;
            e.GetParameters().GetInt64Value(ParamCollectionItemId, id);
            e.GetParameters().GetValue(ParamCollectionItemThumbnailRequest, request);
            // A request that already carries an image is left as it is. Ids beyond the prepared
            // images wrap round: member 45 gets thumbnail 5.
            if (request && !request->image) {
                request->image = std::make_shared<SCollectionItemImage>();
                request->image->image = thumbnails[size_t(id) % thumbnails.size()];
            }
            return 1;
        });
        // The count is set first, so that each position given to SetItemAt lies within the list.
        list->SetTotalCount(count);
        for (int i = 0; i < count; ++i) {
            SMaterialItemInCollectionItemData data;
            data.itemId = i;
            data.name = Text("Material " + std::to_string(i));
            data.groupPath = Text("Shelf / Row " + std::to_string(i % 5));
            // The values vary from row to row: member 7 has the path "Shelf / Row 2", state 2 and
            // flag 1.
            data.state = i % 5;
            data.flag = i % 2;
            list->SetItemAt(data, i);
        }
        // Positions are worked out after the last item is in and before the first painting.
        list->UpdateLayout();
        target->InitColor(500, height, 1);
        context.SetTarget(target);
        // The clip has the size of the offscreen, which holds the visible rows only.
        context.SetClipRect(SRect{0, 0, 500, height});
        Draw();  // the thumbnails are answered once and kept
    }
    void Draw() {
        ZTDrawEventParameter p(DrawEvent);
        // The context is a member, so the shared pointer gets a deleter that does nothing; the
        // default one would delete part of this object.
        p.SetGraphicContext(std::shared_ptr<ZTGraphicContext>(&context, [](ZTGraphicContext*) {}));
        p.SetUpdateRect(list->GetBounds());
        p.SetDrawFlags(1);
        ZTEvent event;
        // The list receives an event only, so the context, update rectangle and flags have to be
        // written into it first.
        p.WriteTo(event);
        list->Draw(event);
    }
};

// Kept until the process ends: destroyed at exit, the views outlived the services their teardown calls.
Rows& SharedRows() {
    static Rows* rows = new Rows;
    return *rows;
}

void BM_RedrawRows(benchmark::State& state) {
    Rows& rows = SharedRows();
    for (auto _ : state) rows.Draw();
}

// The same four visible rows painted from lists of 2,000 and 8,000 members: the larger over the smaller
// should stay near 1x, at most 5x.
void BM_PaintVisibleRows(benchmark::State& state) {
    static auto* lists = new std::map<int64_t, Rows*>;
    // A reference to the slot in the map: a new size starts as null, and the object made below is
    // stored there for later calls. The library may call this function several times for one size,
    // and the long lists are then not built again.
    Rows*& rows = (*lists)[state.range(0)];
    if (!rows) rows = new Rows(int(state.range(0)), 4);
    for (auto _ : state) rows->Draw();
}

void BM_ThumbnailsAlone(benchmark::State& state) {
    Rows& rows = SharedRows();
    const ZTChannel opaque(uint8_t(255));
    // The same images and context as in Draw, at x 10 and 10 below the top of each 80-high row:
    // row 3 is drawn at y 250. Text, backgrounds and the view's own work are left out.
    for (auto _ : state)
        for (int i = 0; i < kRows; ++i)
            rows.context.DrawOffscreen(10, i * 80 + 10, *rows.thumbnails[size_t(i)], 0, 0, 60, 60, opaque, 2);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_CollectionListLoad", BM_CollectionListLoad)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PlainEnumeration", BM_PlainEnumeration)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RedrawRows", BM_RedrawRows)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ThumbnailsAlone", BM_ThumbnailsAlone)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PaintVisibleRows", BM_PaintVisibleRows)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
    // The names must match the registrations above, and Arg adds the size to them, as in "/2000".
    // The first of each pair is the one measured, the second its anchor.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_CollectionListLoad", "BM_PlainEnumeration"},
                                    {"BM_RedrawRows", "BM_ThumbnailsAlone"},
                                    {"BM_PaintVisibleRows/8000", "BM_PaintVisibleRows/2000"}});
}
