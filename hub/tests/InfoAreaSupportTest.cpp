// The information area's small operations: the sibling application of a content kind, the catalog
// element a command names, the page work folder's clean-up, the material lists' refresh that reads the
// folder tags from their store again, and the latch that waits for a background job's end while the user
// interface runs: it sleeps between rounds instead of asking the queue again and again.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "framework/db/tests/DBTestKit.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tags/FolderTagAdding.h"
#include "framework/library/tests/HeldFolderTagStore.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/SPlatformWindow.h"
#include "hub/import/RDWaitLatch.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "testkit/SqliteTool.h"
#include "win32compat/Windows.h"

namespace {

using namespace infoareatest;

TEST(InfoAreaSupport, EachContentKindNamesItsApplications) {
    const struct {
        const char* kind;
        int32_t velmora, brisel, ostrane;
    } cases[] = {
        {"velmorapage", 1, 0, 0},    {"velmorawork", 1, 1, 0},    {"quilvaneformat", 1, 1, 0},
        {"velmorawork2", 1, 1, 0},   {"tamvoro", 1, 0, 0},        {"tdv", 1, 0, 0},
        {"ostranework", 0, 0, 1},    {"ostranefeature", 0, 0, 1}, {"ostranecharacter", 0, 0, 1},
        {"ostranebg", 0, 0, 1},      {"ostraneobject", 0, 0, 1},  {"VelmoraPage", 0, 0, 0},
        {"", 0, 0, 0},               {"gulvanework", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        int32_t v = 9, b = 9, o = 9, g = 9;
        GetContentKindApplications(Z(c.kind), v, b, o, g);
        EXPECT_EQ(v, c.velmora);
        EXPECT_EQ(b, c.brisel);
        EXPECT_EQ(o, c.ostrane);
        EXPECT_EQ(g, 0);
    }
}

class InfoAreaSupportArea : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        root_.emplace();
    }
    void TearDown() override {
        controller_.reset();
        root_.reset();
        InfoAreaTest::TearDown();
    }
    std::optional<ConfiguredDataRoot> root_;
};

TEST_F(InfoAreaSupportArea, ACatalogTargetIsTheCatalogElementOnlyForACatalogOfCatalogsWithoutUuid) {
    const std::string dir = testkit::CurrentPrefix() + "/drive_c/pkgs";
    SPackageSpec collection;
    collection.uuid = "coll";
    collection.typeCode = 1;
    MakePackage(dir + "/coll", collection);
    SPackageSpec single;
    single.uuid = "single";
    MakePackage(dir + "/single", single);
    for (const char* name : {"coll", "single"}) {
        SCOPED_TRACE(name);
        ZTCatalogData d;
        ZTString folder = browsertest::WinPath(dir + "/" + name);
        ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
        if (std::string(name) == "coll") {
            EXPECT_EQ(FindCatalogTarget(d, ZTString()), static_cast<Q4TCatalogElement*>(d.GetCatalogElement()));
        }
        // A uuid is searched for, in a catalog of catalogs too.
        EXPECT_EQ(FindCatalogTarget(d, Z("it-pkg")), d.FindElement(d.GetCatalogElement(), Z("it-pkg")));
        EXPECT_NE(FindCatalogTarget(d, Z("it-pkg")), nullptr);
        EXPECT_EQ(FindCatalogTarget(d, Z("absent")), nullptr);
    }
}

TEST_F(InfoAreaSupportArea, APageWorkFolderOutsideTheTemporaryFolderIsLeftUntouched) {
    auto c = Controller();
    const std::string outside = testkit::CurrentPrefix() + "/drive_c/work";
    for (const char* sub : {"", "/img", "/page"}) mkdir((outside + sub).c_str(), 0700);
    browsertest::WriteText(outside + "/index.html", "i");
    browsertest::WriteText(outside + "/img/a.png", "a");
    c->localPageFolder = browsertest::WinPath(outside);
    c->ClearPageWorkFolder();
    EXPECT_TRUE(std::filesystem::exists(outside + "/index.html"));
    EXPECT_TRUE(std::filesystem::exists(outside + "/img/a.png"));
    // Inside the temporary folder the page's files go.
    ZTString temporary;
    GetSpecialFolderPath(temporary, 5);
    const std::string inside = w32c::ToUnixPath(temporary.GetView(), true) + "/page-work";
    for (const char* sub : {"", "/img", "/page"}) mkdir((inside + sub).c_str(), 0700);
    browsertest::WriteText(inside + "/index.html", "i");
    browsertest::WriteText(inside + "/page/p.html", "p");
    c->localPageFolder = browsertest::WinPath(inside);
    c->ClearPageWorkFolder();
    EXPECT_FALSE(std::filesystem::exists(inside + "/index.html"));
    EXPECT_FALSE(std::filesystem::exists(inside + "/page/p.html"));
    EXPECT_EQ(c->localPageFolder.GetLength(), 0);
}

// Titles of a stored tree, each node's children in brackets.
std::string Titles(const ZTFolderTagDBTrees& trees) {
    std::string out;
    for (const auto& node : trees) {
        if (!node) continue;
        out += (out.empty() ? "" : ",") + (node->Title ? U(*node->Title) : std::string());
        if (!node->children.empty()) out += "[" + Titles(node->children) + "]";
    }
    return out;
}

// Without a readable store the default tree takes its place on the manager and in the store, announced
// once; a store that reads is only read, and a folder another program filed there shows after the refresh.
TEST_F(InfoAreaSupportArea, RefreshedMaterialListsReadTheFolderTagsFromTheirStore) {
    // The default tree's titles and pictures are the program's own.
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
    DestroyResourceManager();
    InstallResourceServices();
    ZTResourceManager::Create(browsertest::WinPath(std::string(bin) + "/resource"));
    auto c = ControllerWithModel();
    const auto manager = c->GetMaterialManageModel()->GetManager();
    ASSERT_TRUE(manager);
    ZTString store;
    manager->GetFolderTagPath(store);
    std::filesystem::remove(w32c::ToUnixPath(store.GetView(), true));
    int rebuilt = 0, reset = 0;
    boost::signals2::scoped_connection a =
        manager->ConnectEvent(FolderTagsRebuiltEvent.Get(), [&rebuilt](ZTEvent&) { return ++rebuilt, 0u; });
    boost::signals2::scoped_connection b =
        manager->ConnectEvent(MaterialSetResetEvent.Get(), [&reset](ZTEvent&) { return ++reset, 0u; });
    EXPECT_EQ(LoadMaterialFolderTags(nullptr), 0);

    EXPECT_EQ(LoadMaterialFolderTags(manager), 0);
    EXPECT_EQ(rebuilt, 1);
    ZTFolderTagDBTrees stored, held;
    ASSERT_EQ(manager->LoadFolderTags(stored), 1) << "the default tree is stored";
    ASSERT_TRUE(GetMaterialFolderTagDBTrees(held, manager));
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(Titles(stored), Titles(held));
    EXPECT_NE(Titles(held).find('['), std::string::npos) << "the default tree has folders below its root";
    EXPECT_EQ(LoadMaterialFolderTags(manager), 1);
    EXPECT_EQ(rebuilt, 1) << "a store that reads is not written again";

    ASSERT_FALSE(stored.empty());
    stored.front()->children.push_back(NewUserFolderTagDBItem(ZTString("Filed elsewhere")));
    manager->SaveFolderTags(stored);
    c->RefreshMaterialLists();
    EXPECT_EQ(reset, 1);
    held.clear();
    ASSERT_TRUE(GetMaterialFolderTagDBTrees(held, manager));
    ASSERT_FALSE(held.empty());
    EXPECT_TRUE(FindFolderTagDBChild(*held.front(), ZTString("Filed elsewhere")));
}

// A store another program holds at start-up is neither replaced by the default tree then nor later, when
// the hub saves its tree on the way out; it is read at the next load. A file that is no database is.
TEST_F(InfoAreaSupportArea, AFolderTagStoreHeldAtStartUpIsKeptAndReadLater) {
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
    DestroyResourceManager();
    InstallResourceServices();
    ZTResourceManager::Create(browsertest::WinPath(std::string(bin) + "/resource"));
    dbtest::NoBusyWait quick;
    auto c = ControllerWithModel();
    const auto manager = c->GetMaterialManageModel()->GetManager();
    ASSERT_TRUE(manager);
    ZTString store;
    manager->GetFolderTagPath(store);
    const std::string path = w32c::ToUnixPath(store.GetView(), true);
    for (const auto& k : foldertagtest::kHeldStoreCases) {
        SCOPED_TRACE(k.name);
        manager->SetFolderTagTree({});
        auto holder = foldertagtest::PrepareHeldStore(*manager, path, k);
        EXPECT_EQ(LoadMaterialFolderTags(manager), 0);
        holder.reset();
        EXPECT_EQ(SaveMaterialFolderTags(manager), k.damaged ? 1 : 0) << "the hub's tree on the way out";
        const std::string stored = testkit::Sqlite3(path, "SELECT Title FROM TagCloudList ORDER BY _ZT_ID;\n");
        if (k.damaged) {
            EXPECT_EQ(stored.find("Mine"), std::string::npos);
            EXPECT_NE(stored.find('\n'), std::string::npos) << "the default tree took its place";
        } else {
            EXPECT_EQ(stored, "Mine\nKept\n");
            EXPECT_EQ(LoadMaterialFolderTags(manager), 1);
            ZTFolderTagDBTrees held;
            ASSERT_TRUE(GetMaterialFolderTagDBTrees(held, manager));
            EXPECT_NE(Titles(held).find("Kept"), std::string::npos) << "the stored tree was read";
        }
    }
}

TEST_F(InfoAreaSupportArea, ALatchWithoutAWaitReturnsAtOnce) {
    auto c = Controller();
    int drains = 0;
    RDWaitLatch latch(c->GetEventSender(), [&drains] {
        ++drains;
        return 1;
    });
    EXPECT_EQ(latch.GetCount(), 2u);
    latch.Finish();
    EXPECT_EQ(drains, 0);
    EXPECT_EQ(latch.GetCount(), 0u) << "the connections are cut";
}

// The end comes from another thread while the UI thread waits; meanwhile the other thread's sent
// messages are the only traffic. A latch that asked the queue again without sleeping would drain
// thousands of times; this one drains about once per message.
TEST_F(InfoAreaSupportArea, ALatchEndedFromAnotherThreadSleepsBetweenRounds) {
    auto c = Controller();
    const HWND target = window_->GetPlatformWindow()->handle;
    ASSERT_TRUE(target);
    std::atomic<int> drains{0};
    RDWaitLatch latch(c->GetEventSender(), [&drains] {
        ++drains;
        return Legacy::DrainPendingMessages(Legacy::GetPlatformApplication());
    });
    ZTEvent start(WaitLatchStartEvent.Get());
    c->GetEventSender().Send(start);
    ASSERT_EQ(latch.flag, 1);
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    constexpr int kSends = 5;
    std::thread worker([&] {
        for (int i = 0; i < kSends; ++i) SendMessageW(target, WM_NULL, 0, 0);
        c->PostEvent(ZTEvent(WaitLatchEndEvent.Get()));
        // Bounded: a latch that never ends fails the test instead of hanging it.
        std::unique_lock<std::mutex> lock(m);
        if (!done.wait_for(lock, std::chrono::seconds(20), [&] { return finished; })) {
            ADD_FAILURE() << "the latch did not end";
            latch.flag = 0;
            PostMessageW(target, WM_NULL, 0, 0);
        }
    });
    latch.Finish();
    {
        std::lock_guard<std::mutex> lock(m);
        finished = true;
    }
    done.notify_all();
    worker.join();
    EXPECT_EQ(latch.flag, 0);
    EXPECT_LE(drains.load(), 2 * kSends + 4);
    EXPECT_EQ(latch.GetCount(), 0u);
}

} // namespace
