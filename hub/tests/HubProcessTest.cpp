// The hub as a user starts it: a real process on a fresh data root, its main window listed, closed by
// the close message or a signal, and a second start handing over to the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/settings/ZTQUILInterProcessDocumentCommandParameter.h"
#include "hub/app/RDApplication.h"
#include "hub/tests/HubProcess.h"
#include "hub/tests/HubTestKit.h"
#include "hub/tests/RecordingOpener.h"
#include "testkit/LoopbackServer.h"
#include "testkit/ServiceReplies.h"
#include "testkit/TempPrefix.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"

namespace {

using hubtest::HubProcess;

TEST(HubProcess, StartsHeadlessShowsItsMainWindowAndQuitsOnClose) {
    HubProcess hub({}, {"DISPLAY="});
    ASSERT_TRUE(hub.Started());
    HWND window = hub.WaitForWindow();
    ASSERT_NE(window, nullptr) << hub.Stderr() << hub.DescribeWindows();
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_TRUE(hub.GroupEmpty());
    EXPECT_NE(hub.Stderr().find("headless"), std::string::npos) << hub.Stderr();
}

TEST(HubProcess, QuitsOnSignalsAsOnTheCloseBox) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        HubProcess hub({}, {"DISPLAY="});
        ASSERT_NE(hub.WaitForWindow(), nullptr) << hub.Stderr() << hub.DescribeWindows();
        ASSERT_EQ(kill(hub.Pid(), signal), 0);
        EXPECT_EQ(hub.WaitExit(), 0) << "signal " << signal << ": " << hub.Stderr();
        EXPECT_TRUE(hub.GroupEmpty());
    }
}

// A fresh data root installs the program's sample materials behind a notice that waits for its button;
// a close asked from outside while it waits still ends the hub, also where no one can see the notice.
TEST(HubProcess, ASignalEndsAStartThatWaitsOnTheInstallationNotice) {
    HubProcess hub({}, {"DISPLAY="}, hubtest::SharedMaterials::kShipped);
    ASSERT_NE(hub.WaitForWindow(), nullptr) << hub.Stderr() << hub.DescribeWindows();
    ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
    EXPECT_EQ(hub.WaitExit(30000), 0) << hub.Stderr() << hub.DescribeWindows();
    EXPECT_TRUE(hub.GroupEmpty());
}

TEST(HubProcess, ASecondStartHandsOverAtOnceAndEndsWithZero) {
    HubProcess first({}, {"DISPLAY="});
    HWND window = first.WaitForWindow();
    ASSERT_NE(window, nullptr) << first.Stderr() << first.DescribeWindows();
    {
        HubProcess second({"-url", "quilvane:open"}, {"DISPLAY="});
        EXPECT_EQ(second.WaitExit(), 0) << second.Stderr();
    }
    EXPECT_TRUE(IsWindow(window));
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(first.WaitExit(), 0) << first.Stderr();
}

// Without arguments too: a first hub that is up takes the start at once, where an instance that may be
// ending is waited for 14 s. The bound lies far below that and far above the hand-over's own time.
TEST(HubProcess, ASecondStartWithoutArgumentsEndsAtOnceWhenTheFirstIsUp) {
    HubProcess first({}, {"DISPLAY="});
    HWND window = first.WaitForWindow();
    ASSERT_NE(window, nullptr) << first.Stderr() << first.DescribeWindows();
    const auto start = std::chrono::steady_clock::now();
    {
        HubProcess second({}, {"DISPLAY="});
        EXPECT_EQ(second.WaitExit(7000), 0) << second.Stderr();
        EXPECT_EQ(second.Stderr().find("waiting"), std::string::npos) << second.Stderr();
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    RecordProperty("SecondStartMs", int(ms.count()));
    EXPECT_TRUE(IsWindow(window));
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(first.WaitExit(), 0) << first.Stderr();
}

// A first hub still starting holds its instance name but shows no window yet: a second start says that it
// waits, and hands over as soon as the window shows. The test holds the name and makes the window.
TEST(HubProcess, ASecondStartWaitsOnlyForAFirstHubStillStartingAndSaysSo) {
    // The first hub's name and, later, its window, both gone with the test whatever it found.
    struct StandIn {
        Zantor::ZTString id = Zantor::Rhodane::ApplicationIdentity();
        HANDLE name = CreateMutexW(nullptr, FALSE, id.GetBuffer());
        HWND window = nullptr;
        bool registered = false;
        ~StandIn() {
            if (window) DestroyWindow(window);
            if (registered) UnregisterClassW(id.GetBuffer(), GetModuleHandleW(nullptr));
            if (name) CloseHandle(name);
        }
    } first;
    ASSERT_NE(first.name, nullptr);
    HubProcess second({}, {"DISPLAY="});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (second.Stderr().find("waiting") == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           second.WaitExit(20) == -1000) {
    }
    ASSERT_NE(second.Stderr().find("waiting for its window"), std::string::npos) << second.Stderr();
    ASSERT_EQ(second.WaitExit(0), -1000) << "the start ended without its window: " << second.Stderr();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = first.id.GetBuffer();
    ASSERT_NE(RegisterClassW(&wc), 0);
    first.registered = true;
    first.window = CreateWindowExW(0, first.id.GetBuffer(), hubtest::kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                   nullptr, wc.hInstance, nullptr);
    ASSERT_NE(first.window, nullptr);
    ShowWindow(first.window, SW_SHOW);
    int status = -1000;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         status == -1000 && std::chrono::steady_clock::now() < end;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        status = second.WaitExit(20);
    }
    EXPECT_EQ(status, 0) << second.Stderr();
}

TEST(HubProcess, ASecondStartHandsOverACommandFileAndALinkThatTheFirstActsOn) {
    hubtest::RecordingOpener opener;
    HubProcess first({}, {"DISPLAY="});
    HWND window = first.WaitForWindow();
    ASSERT_NE(window, nullptr) << first.Stderr() << first.DescribeWindows();
    // A sibling leaves its command in the family's command folder and starts the hub with its path, as
    // the family's programs name files.
    Zantor::ZTIdentifierRegistry::Create();
    Zantor::CreateNamedStrings();
    Zantor::SetCommandFolder(Zantor::ZTString("CommandFile"), Zantor::ZTString("VANDREL"));
    Zantor::ZTString folder;
    Zantor::GetNamedString(Zantor::CommandFolderIdentifier.Get(), folder);
    Zantor::CreateFolderTree(folder);
    Zantor::ZTString path = folder;
    Zantor::AppendPath(path, Zantor::ZTString("guide.qvlcommand"));
    Zantor::ZTQUILInterProcessDocumentCommandParameter command;
    command.SetCommandText(Zantor::ZTString("QUILPrintGuideURL"));
    ASSERT_TRUE(command.WriteFile(path));
    {
        std::string windowsPath;
        for (char16_t c : path.GetView()) windowsPath += char(c);
        HubProcess second({"-url", windowsPath}, {"DISPLAY="});
        EXPECT_EQ(second.WaitExit(), 0) << second.Stderr();
    }
    {
        HubProcess third({"-url", "quilvanes://other.invalid/quil_zel/b"}, {"DISPLAY="});
        EXPECT_EQ(third.WaitExit(), 0) << third.Stderr();
    }
    // Both reach the opener: the guide's address from the hub's package, the jump to a host the hub's
    // pages do not admit.
    EXPECT_EQ(opener.Wait(2), (std::vector<std::string>{"https://other.invalid/quil_zel/b",
                                                "https://www.quilvane.invalid/guide/print"}))
        << first.Stderr();
    EXPECT_FALSE(Zantor::PathExists(path)) << "the command file was read and removed";
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(first.WaitExit(), 0) << first.Stderr();
}

TEST(HubProcess, AgainstTheLoopbackServiceTheWindowShowsFirstThenTheTasksRun) {
    testkit::LoopbackServer server;
    const std::string svc = server.Url("https", "/svc");
    // The service's base document is slow: the window must not wait for it.
    server.SetRoutes("{\"/base/en-us.xml\": {\"responses\": [{\"delay_ms\": 3000, \"xml\": \"<?xml version=\\\"1.0\\\"?>"
                     "<base><url>" + svc + "</url></base>\"}]}}");
    const std::string packages = hubtest::LoopbackPackages(server);
    ASSERT_FALSE(packages.empty()) << "the packages could not be re-packed";
    HubProcess hub({}, {"DISPLAY=", "QUILVANE_RESOURCE_FOLDER=" + packages, "QUILVANE_CA_FILE=" + server.CAFile()});
    HWND window = hub.WaitForWindow();
    ASSERT_NE(window, nullptr) << hub.Stderr() << hub.DescribeWindows();
    const auto paths = [&] {
        std::vector<std::string> out;
        for (const auto& c : server.Captures()) out.push_back(c.path);
        return out;
    };
    // The background tasks start once the window is shown: the software-risk check may be out too.
    for (const auto& path : paths())
        EXPECT_TRUE(path == "/base/en-us.xml" || path == "/svc/en-us/risks.xml") << path << ": only the slow first request may be out";
    // The configuration task then asks in its order: the intervals, the white list, the server's settings.
    const auto position = [](const std::vector<std::string>& seen, const std::string& tail) {
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].size() >= tail.size() && seen[i].compare(seen[i].size() - tail.size(), tail.size(), tail) == 0)
                return int(i);
        return -1;
    };
    std::vector<std::string> seen;
    for (int waited = 0; waited < 60000; waited += 100) {
        seen = paths();
        if (position(seen, "/config/en.xml") >= 0) break;
        usleep(100000);
    }
    const int interval = position(seen, "/getInterval.xml"), whiteList = position(seen, "/serverWhiteList2.xml"),
              configuration = position(seen, "/config/en.xml");
    std::string all;
    for (const auto& p : seen) all += p + " ";
    ASSERT_GE(interval, 0) << all;
    EXPECT_LT(interval, whiteList) << all;
    EXPECT_LT(whiteList, configuration) << all;
    EXPECT_TRUE(IsWindow(window));
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
}

// A quit while the start-up's requests are out, to a service that holds each of them as long as it may,
// ends the hub within a few seconds, by the close box as by a signal: the request in flight is cut and no
// later one of the start-up is sent.
TEST(HubProcess, AQuitWhileAStallingServiceHoldsTheStartupRequestsEndsTheHubAtOnce) {
    // The risk list is not found (the hub stays online); each request after it stalls.
    const char* const stalled[] = {"/svc/en-us/getInterval.xml", "/svc/en-us/serverWhiteList2.xml", "/config/en.xml"};
    const auto& replies = testkit::StallingServiceReplies();
    for (size_t run = 0; run < replies.size(); ++run) {
        const bool bySignal = run % 2 == 0;
        SCOPED_TRACE(std::string(replies[run].name) + (bySignal ? ", SIGTERM" : ", WM_CLOSE"));
        testkit::LoopbackServer server;
        std::string routes = "{\"/base/en-us.xml\": {\"responses\": [{\"xml\": \"<?xml version=\\\"1.0\\\"?><base><url>" +
                             server.Url("https", "/svc") + "</url></base>\"}]}";
        for (const char* path : stalled)
            routes += std::string(", \"") + path + "\": {\"responses\": [" + replies[run].response + "]}";
        server.SetRoutes(routes + "}");
        const std::string packages = hubtest::LoopbackPackages(server);
        ASSERT_FALSE(packages.empty()) << "the packages could not be re-packed";
        HubProcess hub({}, {"DISPLAY=", "QUILVANE_RESOURCE_FOLDER=" + packages, "QUILVANE_CA_FILE=" + server.CAFile()});
        HWND window = hub.WaitForWindow();
        ASSERT_NE(window, nullptr) << hub.Stderr() << hub.DescribeWindows();
        const auto asked = [&] {
            std::string all;
            for (const auto& c : server.Captures()) all += c.path + " ";
            return all;
        };
        bool held = false;
        for (int waited = 0; waited < 60000 && !held; waited += 50) {
            for (const auto& c : server.Captures())
                held = held || std::find(std::begin(stalled), std::end(stalled), c.path) != std::end(stalled);
            if (!held) usleep(50000);
        }
        ASSERT_TRUE(held) << "no start-up request reached the stalling routes: " << asked();
        const size_t before = server.Captures().size();
        const auto quit = std::chrono::steady_clock::now();
        if (bySignal) ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
        else ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
        const int status = hub.WaitExit(60000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count();
        EXPECT_EQ(status, 0) << hub.Stderr();
        EXPECT_LT(seconds, 5.0) << "the quit waited for the start-up's requests: " << asked();
        EXPECT_EQ(server.Captures().size(), before) << "requests went out after the quit: " << asked();
    }
}

} // namespace

namespace {

// A folder of the running test's data root by its Windows path under roaming application data.
std::string RoamingPath(const std::string& relative) {
    Zantor::ZTString base;
    Zantor::GetSpecialFolderPath(base, Zantor::kSpecialFolderRoamingAppData);
    std::u16string path(base.GetView());
    for (char c : "\\" + relative) path += c == '/' ? u'\\' : char16_t(c);
    return w32c::ToUnixPath(path, true);
}

const std::string kSharedConfig = "VANDREL/QuilvaneVer2_0_0/Preference/Config.sqlite";

void RunAndClose(const char* what) {
    HubProcess hub({}, {"DISPLAY="});
    HWND window = hub.WaitForWindow();
    ASSERT_NE(window, nullptr) << what << ": " << hub.Stderr() << hub.DescribeWindows();
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(hub.WaitExit(), 0) << what << ": " << hub.Stderr();
}

TEST(HubProcess, WritesTheDefaultsTheSharedStoreLacksAndKeepsWhatItHolds) {
    RunAndClose("first start");
    const std::string config = RoamingPath(kSharedConfig);
    EXPECT_EQ(testkit::Sqlite3(config, "select MaxCapacity, UseCapacity, typeof(MaxCapacity) from Cloud;"),
              "10737418240|0|text\n");
    EXPECT_EQ(testkit::Sqlite3(config, "select VramLimitPercent, UndoCount, UndoDelayInterval from Performance;"),
              "70|30|200\n");
    // Values another process of the family stored, and a key the file lacks.
    testkit::Sqlite3(config, "update Cloud set MaxCapacity = '53687091200', UseCapacity = '1234';"
                             "update Performance set UndoCount = 55;"
                             "alter table Login drop column LoginID;");
    RunAndClose("second start");
    EXPECT_EQ(testkit::Sqlite3(config, "select MaxCapacity, UseCapacity from Cloud;"), "53687091200|1234\n");
    EXPECT_EQ(testkit::Sqlite3(config, "select UndoCount from Performance;"), "55\n");
    EXPECT_EQ(testkit::Sqlite3(config, "select LoginID is not null from Login;"), "1\n");
    // No session token is kept in the clear.
    EXPECT_EQ(testkit::Sqlite3(config, "select coalesce(Token, '') from Login;"), "\n");
}

TEST(HubProcess, TheFirstStartTakesOverTheOlderCommonFoldersMaterials) {
    namespace fs = std::filesystem;
    Zantor::ZTString documents;
    Zantor::GetSpecialFolderPath(documents, Zantor::kSpecialFolderDocuments);
    const std::string docs = w32c::ToUnixPath(documents.GetView(), true);
    fs::create_directories(docs + "/QuilvaneCommon/Material/pack");
    std::ofstream(docs + "/QuilvaneCommon/Material/pack/older.mat") << "older";
    RunAndClose("first start");
    std::vector<std::string> copies;
    for (const auto& entry : fs::recursive_directory_iterator(docs))
        if (entry.path().filename() == "older.mat" && entry.path().string().find("/QuilvaneCommon/") == std::string::npos)
            copies.push_back(entry.path().string().substr(docs.size()));
    ASSERT_EQ(copies.size(), 1u) << "the material is in this version's material folder once";
    EXPECT_NE(copies[0].find("/Material/pack/older.mat"), std::string::npos) << copies[0];
}

TEST(HubProcess, ADamagedSettingsStoreIsMovedAsideAndTheHubStartsWithDefaults) {
    {
        HubProcess hub({}, {"DISPLAY="});
        HWND window = hub.WaitForWindow();
        ASSERT_NE(window, nullptr) << hub.Stderr() << hub.DescribeWindows();
        ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
        ASSERT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    }
    // Every settings store the first start left (the family's and the roaming one) is overwritten.
    std::vector<std::filesystem::path> stores;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testkit::CurrentPrefix()))
        if (entry.is_regular_file() && entry.path().filename() == "Config.sqlite") stores.push_back(entry.path());
    ASSERT_FALSE(stores.empty());
    for (const auto& store : stores) std::ofstream(store, std::ios::binary | std::ios::trunc) << "damaged beyond reading";
    HubProcess hub({}, {"DISPLAY="});
    HWND window = hub.WaitForWindow();
    ASSERT_NE(window, nullptr) << hub.Stderr() << hub.DescribeWindows();
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_NE(hub.Stderr().find("is damaged"), std::string::npos) << hub.Stderr();
    for (const auto& store : stores) {
        EXPECT_EQ(testkit::Sqlite3(store.string(), "PRAGMA quick_check;"), "ok\n") << store << " was not made anew";
        size_t aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(store.parent_path()))
            if (entry.path().filename().string().rfind("Config.sqlite.damaged-", 0) == 0) ++aside;
        EXPECT_EQ(aside, 1u) << store;
    }
}

TEST(HubProcess, ADataRootThatCannotBeMadeEndsTheStartAtOnceWithItsPathAndTheReason) {
    // A plain file in the data root's place, and one in the place of a folder on its way.
    const std::string file = testkit::CurrentPrefix() + "/plain";
    std::ofstream(file) << "not a folder";
    for (const std::string& root : {file, file + "/below/root"}) {
        HubProcess hub({}, {"DISPLAY=", "QUILVANE_PREFIX=" + root});
        // Far below the 14 seconds of waiting for another instance.
        EXPECT_EQ(hub.WaitExit(5000), 2) << root << ": " << hub.Stderr();
        EXPECT_NE(hub.Stderr().find("cannot create the data root " + root + ": Not a directory"), std::string::npos)
            << hub.Stderr();
    }
}

TEST(HubProcess, AFailingStartSaysWhyAndEndsWithAnErrorCode) {
    // A file where the hub's per-user folder belongs.
    Zantor::ZTString parent;
    Zantor::GetSpecialFolderPath(parent, Zantor::kSpecialFolderRoamingAppData);
    Zantor::AppendPath(parent, Zantor::ZTString("VANDREL\\Quilvane"));
    Zantor::CreateFolderTree(parent);
    Zantor::AppendPath(parent, Zantor::ZTString("2.0.0"));
    { Zantor::ZTFileStream file(parent, Zantor::ZTFileHandle::kCreateNew, Zantor::ZTFileHandle::kWrite, 0); }
    HubProcess hub({}, {"DISPLAY="});
    const int code = hub.WaitExit();
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1000) << "still running";
    EXPECT_NE(hub.Stderr().find("cannot start"), std::string::npos) << hub.Stderr();
    EXPECT_TRUE(hub.GroupEmpty());
}

} // namespace
