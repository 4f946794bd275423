// Replaying a material detail page that was filled before it loaded (200 group rows, 50 tags and the
// other values) through the scriptable bridge, beside sending the same page calls bare, without the cache.
// Prints ours / anchor: the cache and the replay's reads should add little to the round trips.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTException.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/materials/RDMaterialDetailPage.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Modules.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace {

// Times the detail page's replay against a prepared list of page calls sent to the same container.
// One shared set-up brings up the application services, a shown window and a web view container on
// the test bridge. The replay benchmark fills the page's values with the clock stopped and times
// only the command that starts the replay. The bare benchmark prepares its calls once and times
// only the sending. Its list is written out by hand, so a change in what the replay sends has to
// be copied there, or the ratio compares different work.
constexpr int kRows = 200;
constexpr int kTags = 50;

ZTString Text(const std::string& s) { return ZTString(s.c_str()); }

// A shown window with a page view whose browser is the scriptable bridge's board.
struct Setup {
    testkit::TempPrefix prefix;
    Legacy::SPlatformApplication app;
    std::shared_ptr<ZTWindow> window;
    std::shared_ptr<RDWebViewContainerView> container;

    Setup() {
        w32c::clock::EnableTestClock();
        // 38 is the length of the braced identifier: 32 digits, four hyphens and two braces.
        app.applicationId = ZTString(u"{5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8c}", 38);
        // The address of a member is handed over here, so the set-up has to stay alive while the
        // platform code may use it. The static in Shared keeps it until the process exits.
        Legacy::SetPlatformApplication(&app);
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        try {
            CreateCursorTable();
            CreateFrameworkTexts();
        } catch (const ZTException&) {
            // Without the framework's package the window does without cursors and texts.
        }
        CreateEventPool();
        CreateModalModeManager();
        ZTWindowRegistry::Create();
        CreateNamedStrings();
        WCHAR self[1024] = {};
        const DWORD n = GetModuleFileNameW(nullptr, self, 1024);
        std::u16string bridge(self, n);
        // Keeps the folder up to and including the last backslash, so Z:\out\bench.exe leads to
        // Z:\out\QvTestBridge.dll. Without a backslash, rfind gives npos, npos + 1 wraps to 0 and
        // the bare file name is left.
        bridge = bridge.substr(0, bridge.rfind(u'\\') + 1) + u"QvTestBridge.dll";
        LoadBrowserBridgeFrom(ZTString(std::u16string_view(bridge)), Text("Agent/1 bench"), EditDeleteCommand);
        window = ZTWindow::Create(SWindowDescription{1, 0x16, 1, 0});
        window->SetFrame(SRect{0, 0, 800, 600});
        window->Show(true);
        container = CreateWebViewContainer();
        container->SetFrame(SRect{0, 0, 600, 400});
        window->AddSubview(container);
        // Handles the messages that creating and showing the window left in the queue, so that
        // they do not wait there into the benchmarks.
        Legacy::DrainPendingMessages(&app);
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

PageGroupColumns Columns() {
    PageGroupColumns columns;
    // The loop variable is a reference because each column needs its list put in place before the
    // first push_back below.
    for (auto& column : columns) column = std::make_shared<std::vector<std::shared_ptr<const ZTString>>>();
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        columns[0]->push_back(std::make_shared<const ZTString>(Text("group " + n)));
        columns[1]->push_back(std::make_shared<const ZTString>(Text("name " + n)));
        // The angle brackets and the ampersand give the replay something to escape. BM_BareCalls
        // sends the same text with the entities already written out.
        columns[2]->push_back(std::make_shared<const ZTString>(Text("<row> & " + n)));
        columns[3]->push_back(std::make_shared<const ZTString>(Text(n)));
    }
    return columns;
}

// The page is registered before its values are set. Tags go in one call each, in rising number,
// which is also their order in the bare list.
void Fill(const std::shared_ptr<ZTView>& view, const PageGroupColumns& columns) {
    RegisterMaterialDetailPage(view);
    SetMaterialDetailContentId(view, Text("1234"));
    SetMaterialDetailTitle(view, Text("A material title"));
    SetMaterialDetailLead(view, Text("The lead text of the material"));
    SetMaterialDetailDescription(view, Text("<p>A description</p>"));
    SetMaterialDetailModeMakeCatalog(view, true);
    SetMaterialDetailVersion(view, Text("1.0"), Text("2.0"));
    SetMaterialDetailMaterialGroup(view, columns);
    for (int i = 0; i < kTags; ++i) AddMaterialDetailTag(view, Text("tag " + std::to_string(i)));
}

void BM_ReplayDetailPage(benchmark::State& state) {
    Setup& setup = Shared();
    const PageGroupColumns columns = Columns();
    ZTStringList none;
    for (auto _ : state) {
        // Filling is preparation and stays outside the measured time. It is repeated so that each
        // iteration replays a page that has just been filled.
        state.PauseTiming();
        Fill(setup.container, columns);
        state.ResumeTiming();
        // The list holds a key followed by its value: the key for the command's name, then the
        // name itself.
        OnMaterialDetailPageCommand(setup.container,
                                    {std::make_shared<const ZTString>(kPageCommandNameKey),
                                     std::make_shared<const ZTString>(Text("initializeMaterialDetail"))});
    }
}

// The same page calls in the same order, each argument already in its final form.
void BM_BareCalls(benchmark::State& state) {
    Setup& setup = Shared();
    std::vector<std::pair<ZTString, std::vector<std::shared_ptr<ZTString>>>> calls;
    // Turns the arguments into shared strings of the type CallPageFunction takes, so the timed
    // loop builds no strings of its own.
    auto add = [&](const char* name, std::initializer_list<std::string> arguments) {
        std::vector<std::shared_ptr<ZTString>> list;
        for (const auto& a : arguments) list.push_back(std::make_shared<ZTString>(Text(a)));
        calls.emplace_back(Text(name), list);
    };
    add("setMaterialPath", {"file:////"});
    for (const char* name : {"setContentId", "setTitle", "setLocalTitle", "setCreatedTool", "setMaterialType", "setLead",
                             "setDescription", "setTempSavedIcon", "setUploadedIcon", "setGrowthId"})
        add(name, {"value"});
    add("setMode", {"make_catalog"});
    add("setUpdateHistory", {""});
    add("setVersion", {"1.0", "2.0"});
    // 14 calls come before the rows and 53 after them (the number, 50 tags, the growth and the
    // completion), so one iteration sends 14 + 200 + 53 = 267 calls.
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        add("setMaterialGroup", {"group " + n, "name " + n, "&lt;row&gt; &amp; " + n, n});
    }
    add("setMaterialNumber", {"0"});
    for (int i = 0; i < kTags; ++i) add("addTag", {"tag " + std::to_string(i)});
    add("setGrowth", {""});
    add("initializeComplete", {});
    ZTString reply;
    for (auto _ : state)
        for (const auto& [name, arguments] : calls) CallPageFunction(setup.container, reply, name, arguments);
}

} // namespace

int main(int argc, char** argv) {
    // The set-up is first touched inside the benchmark functions, so registering here starts no
    // window or bridge. The names have to equal those in the pair below.
    benchmark::RegisterBenchmark("BM_ReplayDetailPage", BM_ReplayDetailPage)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_BareCalls", BM_BareCalls)->Unit(benchmark::kMicrosecond);
    return RunBenchmarksWithRatios(argc, argv, {{"BM_ReplayDetailPage", "BM_BareCalls"}});
}
