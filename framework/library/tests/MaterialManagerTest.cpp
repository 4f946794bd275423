// The material manager: nested connections behind the catalog's inter-process lock (also held by a second
// process), its events, the folder-tag store, the model registry through the manager, the refresh messages
// to the family's windows and the manage model that owns it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTThread.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/catalog/ZTCatalogRowIndex.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/tags/MaterialSystemTags.h"
#include "framework/library/tags/ZTTagTables.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"
#include "framework/platform/CopyDataWin.h"
#include "framework/platform/MonitorsWin.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "testkit/ChildProcess.h"
#include "testkit/SqliteTool.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace materialpackage;

namespace {

// Drives a material manager against a catalog in a test folder and judges it from three sides: its
// own counts and events, the named lock as another holder finds it, and the database file as a
// separate SQLite tool reads it. Two child programs talk with the tests line by line: one takes
// and releases the catalog lock on command, the other runs a window that posts and hears the
// refresh messages. The fixture owns the manager and records its events. For the rebuild test, one
// shared series of writes goes into two databases, whose contents must then be equal.
const ZTString kFamily("VANDREL");

// Holds one side of the catalog lock on command: "shared" or "exclusive" answer "held" or "refused";
// "release" lets it go ("released").
QV_CHILD_MAIN(MaterialCatalogLockHolder) {
    RegisterProcessLocks(kFamily);
    // The manager's catalog lock goes by this name; the tests below also take it directly to see
    // whether the manager has let go.
    ZTInterProcessLock lock{ZTString("ReadDBProcessLock")};
    // Remembers which side was last asked for, because Unlock has to be told. A "release"
    // therefore belongs after a "held", not after a "refused".
    bool shared = false;
    testkit::ChildSend("ready");
    // An empty line ends the loop, and with it the process.
    for (std::string line; !(line = testkit::ChildReceive()).empty();) {
        if (line == "release") {
            lock.Unlock(shared);
            testkit::ChildSend("released");
            continue;
        }
        // Any word other than "shared" or "release" asks for the exclusive side.
        shared = line == "shared";
        // The answer goes out after TimedLock has returned, so a parent that reads "held" can
        // count on the lock being taken.
        testkit::ChildSend(lock.TimedLock(shared, ZTTimeSecond(int64_t(1000))) ? "held" : "refused");
    }
    return 0;
}

// Carries one command line from the reader thread to the window's thread, as a heap string in
// lParam.
constexpr UINT kCommandMessage = WM_APP + 9;

// Runs on the thread that pumps the messages. Copied data goes to the family's handler, pooled
// events to their connected handlers, and command lines are carried out here, so broadcasting and
// quitting happen on the window's own thread.
LRESULT CALLBACK FamilyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) return Legacy::HandleCopyDataMessage(hwnd, wParam, lParam);
    // Family messages reach their handlers through the event pool.
    if (msg == WM_ZTAPPLICATIONEVENT) {
        // wParam is the event's key in the pool. If the pool gives nothing back, the message is
        // answered with 0 and no handler runs.
        if (std::shared_ptr<ZTEvent> event = TakeEvent(uint32_t(wParam))) return InvokePostedHandler(*event);
        return 0;
    }
    if (msg == kCommandMessage) {
        // Takes over the string the reader thread allocated, so it is freed whichever branch runs.
        std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lParam));
        if (*line == "send") {
            // The listener's test expects the two messages in this order. "sent" follows once both
            // have been posted.
            PostRefreshMaterialMessage(nullptr);
            PostRefreshFolderTagMessage();
            testkit::ChildSend("sent");
        } else {
            // Any line but "send" ends the process, an empty one included. The registry is taken
            // down while the window still exists.
            DestroyProcessWindowRegistry();
            PostQuitMessage(0);
        }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A family process with a main window of class args[0]: reports the refresh messages it receives, and
// on "send" broadcasts both itself.
QV_CHILD_MAIN(MaterialFamilyWindow) {
    // Identifiers, event pool and shared folder are set up before the window exists, so no message
    // can arrive ahead of them.
    ZTIdentifierRegistry::Create();
    CreateEventPool();
    PrepareInterProcessFolder(kFamily);
    std::u16string cls;
    // Widens byte by byte, which is right for plain ASCII names such as "QvMaterialListener".
    for (char c : args.at(0)) cls += char16_t(c);
    WNDCLASSW wc{};
    wc.lpfnWndProc = FamilyProc;
    wc.lpszClassName = cls.c_str();
    // A failed setup step returns a code of its own, so the parent's check for exit code 0 also
    // shows which step failed.
    if (!RegisterClassW(&wc)) return 4;
    HWND main = CreateWindowExW(0, cls.c_str(), u"Family", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
    if (!main) return 5;
    Legacy::SetMainWindowHandle(main);
    SetApplicationMessageWindow(main);
    // The registry is created under the window's class name; the listener and the sender are
    // started with different ones.
    CreateProcessWindowRegistry(ZTString(cls));
    // Plain connections do not disconnect when they are destroyed; both handlers stay connected
    // until the process ends.
    boost::signals2::connection c1, c2;
    ConnectFamilyMessage(c1, [](const ZTString&) { testkit::ChildSend("got RefreshMaterialMessage"); },
                         ZTString("RefreshMaterialMessage"));
    ConnectFamilyMessage(c2, [](const ZTString&) { testkit::ChildSend("got RefreshFolderTagMessage"); },
                         ZTString("RefreshFolderTagMessage"));
    // Sent after both handlers are connected, so a broadcast made after "ready" cannot come too
    // early for them.
    testkit::ChildSend("ready");
    // Reading blocks, so it has a thread of its own while this one keeps pumping messages. The
    // reader stops after the first line that is not "send", the same line that makes the window
    // quit, so the join below returns.
    std::thread reader([main] {
        for (;;) {
            std::string line = testkit::ChildReceive();
            // Ownership of the new string passes to the window procedure along with the message.
            PostMessageW(main, kCommandMessage, 0, reinterpret_cast<LPARAM>(new std::string(line)));
            if (line != "send") return;
        }
    });
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; the comparison with 0 ends the loop on
    // both.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    reader.join();
    return 0;
}

// Adds a manager and an event recorder to the catalog fixture. A test calls Make first, then
// Record if it checks events, then Events to read what has arrived.
class MaterialManagerTest : public MaterialCatalogTest {
protected:
    // The manager goes before the base fixture is torn down, and so before the members its event
    // handlers write to are destroyed.
    void TearDown() override {
        manager.reset();
        MaterialCatalogTest::TearDown();
    }

    // Replaces any earlier manager. With initialize false the manager is only constructed, which
    // leaves the catalog file unmade.
    std::shared_ptr<ZTMaterialManager> Make(bool initialize = true) {
        manager = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(root + "/mdb/MaterialFolderTag.mfta"),
                                                      Win(common), Win(material));
        if (initialize) manager->Initialize();
        return manager;
    }

    // Records the kinds of the manager's events in arrival order.
    void Record() {
        // Connects to the manager of the moment, so Make has to come first; a manager made later
        // would need a new Record.
        for (ZTIdentifier* kind : {&CatalogWriteBeginEvent, &CatalogWriteEndEvent, &ModelsReleasedEvent,
                                   &ModelsClearedEvent, &MaterialAddedEvent, &MaterialChangedEvent})
            connections.push_back(manager->ConnectEvent(kind->Get(), [this, kind](ZTEvent& e) {
                std::lock_guard<std::mutex> guard(eventLock);
                // The kind is recognised by the address of its identifier. The pointer is captured
                // by value, since the loop variable is gone when an event arrives.
                events.push_back(kind == &CatalogWriteBeginEvent   ? "begin"
                                 : kind == &CatalogWriteEndEvent   ? "end"
                                 : kind == &ModelsReleasedEvent    ? "released"
                                 : kind == &ModelsClearedEvent     ? "cleared"
                                 : kind == &MaterialAddedEvent     ? "added"
                                                                   : "changed");
                // A copy of the newest event, so that a test can read its parameters after the
                // handler has returned.
                last = e;
                return 1u;
            }));
    }
    // Joins the recorded kinds with commas and empties the list, so a call reports what came since
    // the previous one: "begin,end" first, then "" if nothing followed. The copy in last stays as
    // it is.
    std::string Events() {
        std::lock_guard<std::mutex> guard(eventLock);
        std::string out;
        for (const auto& e : events) out += (out.empty() ? "" : ",") + e;
        events.clear();
        return out;
    }

    std::shared_ptr<ZTMaterialManager> manager;
    // Destroyed after the manager has been reset; disconnecting from a signal that no longer
    // exists does nothing.
    std::vector<boost::signals2::scoped_connection> connections;
    // Guards the list against events sent from another thread. Tests read last without it, after
    // the sending call has returned.
    std::mutex eventLock;
    std::vector<std::string> events;
    ZTEvent last;
};

TEST_F(MaterialManagerTest, BeforeInitializeNothingOpensAndClosesDoNothing) {
    Make(false);
    EXPECT_EQ(manager->OpenReadOnly(), 0);
    EXPECT_EQ(manager->OpenWritable(), 0);
    // A close without an open must not move the counts; the sum below checks both.
    manager->CloseReadOnly();
    EXPECT_EQ(manager->CloseWritable(), 0);
    EXPECT_EQ(manager->IsReadOnlyOpen() + manager->IsWritableOpen(), 0);
    // Neither constructing the manager nor the refused opens may create the file.
    EXPECT_FALSE(Exists(catalog));
    ZTFolderTagDBTrees forest;
    EXPECT_EQ(manager->LoadFolderTags(forest), 0);
}

TEST_F(MaterialManagerTest, AConstructorRefusesARootCatalogPath) {
    // Three forms of a root: a drive with its backslash, a bare drive, and a server without a
    // share.
    for (const char* path : {"C:\\", "C:", "\\\\server\\"}) {
        try {
            ZTMaterialManager m(1, ZTString(path), ZTString("C:\\x.mfta"), ZTString(), ZTString());
            // Reached only if the constructor accepted the path.
            ADD_FAILURE() << path;
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 2) << path;
        }
    }
    // Create must pass the same exception on instead of returning an empty model.
    try {
        ZTMaterialManageModel::Create(ZTString("C:\\"), ZTString("C:\\x.mfta"), ZTString(), ZTString());
        ADD_FAILURE();
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 2);
    }
}

TEST_F(MaterialManagerTest, InitializeCreatesACatalogTheSqliteToolOpens) {
    LeaveLibraryNotWhole("a file that is no database stands at the name of the catalog");
    auto model = ZTMaterialManageModel::Create(Win(catalog), Win(root + "/mdb/MaterialFolderTag.mfta"), Win(common),
                                               Win(material));
    ASSERT_TRUE(model && model->GetManager());
    ASSERT_TRUE(Exists(catalog)) << "made before Create returns";
    // The separate tool accepts the file as a sound database, so the check does not rest on the
    // manager's own reading.
    EXPECT_EQ(testkit::Sqlite3(catalog, "PRAGMA integrity_check;\n"), "ok\n");
    // Creating the catalog must not leave it open for writing.
    EXPECT_EQ(model->GetManager()->IsWritableOpen(), 0);
    // An existing catalog is not opened.
    model.reset();
    // This text is no database. If initializing created the file anew or wrote to it, the
    // comparison below would see the text changed.
    Write(catalog, "not opened at all");
    Make();
    EXPECT_EQ(Read(catalog), "not opened at all");
}

// Each index of the catalog as "table(columns)", by table.
const char kIndexList[] = "SELECT tbl_name || '(' || group_concat(name, ',') || ')' FROM (SELECT tbl_name, "
                          "(SELECT group_concat(name) FROM pragma_index_info(m.name)) AS name FROM sqlite_master m "
                          "WHERE type = 'index' ORDER BY tbl_name, name) GROUP BY tbl_name ORDER BY tbl_name;\n";
// The tag tables' indexes as kIndexList gives them, before and after the path index of the rows.
const char kTagIndexesBeforePath[] = "FolderTag(Title)\n";
// The list is cut here because the query sorts by table name and MaterialModifier falls between
// FolderTag and SystemTag. The indexes of one table are joined by commas: one on ElementId and one
// on TagId show as "ElementId,TagId".
const char kTagIndexesAfterPath[] = "SystemTag(Title)\nTableFolderTagElementMap(ElementId,TagId)\n"
                                    "TableSystemTagElementMap(ElementId,TagId)\nTableTagElementMap(ElementId,TagId)\n"
                                    "Tag(Title)\n";

// Puts the extra lines where the query's sorting would: TagIndexes("MaterialModifier(Path)\n")
// gives the FolderTag line, then MaterialModifier, then SystemTag and the rest.
std::string TagIndexes(const char* between = "") {
    return std::string(kTagIndexesBeforePath) + between + kTagIndexesAfterPath;
}

// A writable open of an old catalog indexes the tag maps by element and by tag and the tag tables by title,
// making the tag tables it lacks, and changes no row; a read-only open adds nothing, and a table of rows
// made later is indexed by path at a later open.
TEST_F(MaterialManagerTest, AWritableOpenIndexesTheTagTables) {
    LeaveLibraryNotWhole("the tag rows are written by hand");
    // An old catalog in small: one tag table and one map, without any index and without the system
    // and folder tag tables.
    testkit::Sqlite3(catalog, "CREATE TABLE Tag(_ZT_ID INTEGER PRIMARY KEY, Title TEXT);"
                              "CREATE TABLE TableTagElementMap(_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER);"
                              "INSERT INTO Tag VALUES(1, 'red'); INSERT INTO TableTagElementMap VALUES(1, 1, 7);\n");
    Make();
    const std::string rows = "SELECT * FROM Tag; SELECT * FROM TableTagElementMap;\n";
    // Taken before the manager touches the file, to be compared after the writable open.
    const std::string before = testkit::Sqlite3(catalog, rows);
    // The read-only open comes first, while there are still no indexes whose absence it could
    // hide.
    ASSERT_EQ(manager->OpenReadOnly(), 1);
    manager->CloseReadOnly();
    EXPECT_EQ(testkit::Sqlite3(catalog, kIndexList), "") << "a read-only open changes nothing";
    ASSERT_EQ(manager->OpenWritable(), 1);
    EXPECT_EQ(manager->CloseWritable(), 1);
    EXPECT_EQ(testkit::Sqlite3(catalog, kIndexList), TagIndexes());
    EXPECT_EQ(testkit::Sqlite3(catalog, rows), before) << "no row changed";
    // A removal or a registration finds its material's row by path.
    testkit::Sqlite3(catalog, "CREATE TABLE MaterialModifier(_ZT_ID INTEGER PRIMARY KEY, Path TEXT, PathType INTEGER);\n");
    // The row table appeared after the first writable open, so this passes only if a later open
    // looks for missing indexes again.
    ASSERT_EQ(manager->OpenWritable(), 1);
    EXPECT_EQ(manager->CloseWritable(), 1);
    EXPECT_EQ(testkit::Sqlite3(catalog, kIndexList), TagIndexes("MaterialModifier(Path)\n"));
    EXPECT_EQ(testkit::Sqlite3(catalog, "PRAGMA integrity_check;\n"), "ok\n");
}

TEST_F(MaterialManagerTest, NestedOpensCountAndOnlyTheLastCloseUnlocks) {
    Make();
    Record();
    ZTCatalogConnections& c = manager->GetConnections();
    ASSERT_EQ(manager->OpenReadOnly(), 1);
    ASSERT_EQ(manager->OpenReadOnly(), 1);
    manager->CloseReadOnly();
    EXPECT_EQ(manager->IsReadOnlyOpen(), 1);
    // Two opens and one close leave a count of 1, and the shared side must stay held for the outer
    // reader.
    EXPECT_EQ(c.IsSharedSideHeld(), 1);
    EXPECT_EQ(&manager->GetOpenConnection(), &c.GetOpenConnection());
    EXPECT_TRUE(manager->GetOpenConnection().IsOpen());
    manager->CloseReadOnly();
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
    EXPECT_EQ(c.IsSharedSideHeld(), 0);
    // With no read-only open left, the open connection falls back to the writable one.
    EXPECT_EQ(&manager->GetOpenConnection(), &manager->GetWritableConnection());
    // Another holder can now have the exclusive side at once.
    {
        ZTInterProcessLock other{ZTString("ReadDBProcessLock")};
        // Wait time zero: the exclusive side is granted only if nobody holds either side at this
        // moment.
        ASSERT_TRUE(other.TimedLock(false, ZTTimeSecond(0.0)));
        other.Unlock(false);
    }
    ASSERT_EQ(manager->OpenWritable(), 1);
    ASSERT_EQ(manager->OpenWritable(), 1);
    EXPECT_EQ(Events(), "begin") << "one begin for nested opens";
    // The inner close succeeds too but leaves the unit of work open, so no event is sent until the
    // count reaches 0.
    EXPECT_EQ(manager->CloseWritable(), 1);
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(manager->CloseWritable(), 1) << "the unit of work committed";
    EXPECT_EQ(Events(), "end");
    EXPECT_EQ(c.IsExclusiveSideHeld(), 0);
    // The silent open leaves out "begin", yet its close still announces "end"; a listener cannot
    // rely on the two coming in pairs.
    ASSERT_EQ(manager->OpenWritableSilently(), 1);
    manager->CloseWritable();
    EXPECT_EQ(Events(), "end");
}

TEST_F(MaterialManagerTest, ACatalogThatCannotBeOpenedLeavesNoSideHeld) {
    LeaveLibraryNotWhole("the catalog is made unopenable by hand");
    Make();
    fs::remove(catalog);
    // SQLite cannot open a folder as a database file, so both opens get past the lock and fail at
    // the file.
    fs::create_directories(catalog);  // a folder in the catalog's place
    Record();
    EXPECT_EQ(manager->OpenReadOnly(), 0);
    // The "begin,end" below comes from this call; the read-only open sends neither.
    EXPECT_EQ(manager->OpenWritable(), 0);
    EXPECT_EQ(Events(), "begin,end") << "a failed first open ends what it began";
    EXPECT_EQ(manager->IsReadOnlyOpen() + manager->IsWritableOpen(), 0);
    ZTInterProcessLock other{ZTString("ReadDBProcessLock")};
    // An exclusive lock without waiting succeeds only if the two failed opens gave back both
    // sides.
    EXPECT_TRUE(other.TimedLock(false, ZTTimeSecond(0.0)));
    other.Unlock(false);
}

TEST_F(MaterialManagerTest, ASecondProcessHoldingTheLock) {
    Make();
    Record();
    testkit::ChildProcess sibling("MaterialCatalogLockHolder");
    ASSERT_EQ(sibling.Expect(), "ready");

    sibling.Send("exclusive");
    ASSERT_EQ(sibling.Expect(), "held");
    // The manager waits ten seconds for the lock before it gives up. The upper bound of eleven
    // shows that it waits once and does not try again.
    uint64_t start = w32c::clock::MonotonicMs();
    EXPECT_EQ(manager->OpenReadOnly(), 0);
    EXPECT_GE(w32c::clock::MonotonicMs() - start, 10000u);
    EXPECT_LT(w32c::clock::MonotonicMs() - start, 11000u);
    EXPECT_EQ(manager->OpenWritable(), 0);
    // "begin" is sent before the wait for the exclusive side, so an open that times out has to
    // send "end" as well.
    EXPECT_EQ(Events(), "begin,end");
    EXPECT_EQ(manager->IsReadOnlyOpen() + manager->IsWritableOpen(), 0);
    sibling.Send("release");
    ASSERT_EQ(sibling.Expect(), "released");
    // A later open starts again from the beginning.
    ASSERT_EQ(manager->OpenWritable(), 1);
    // The earlier failures must leave no count behind, or this open would pass for a nested one
    // and send no "begin".
    manager->CloseWritable();
    EXPECT_EQ(Events(), "begin,end");

    sibling.Send("shared");
    ASSERT_EQ(sibling.Expect(), "held");
    ASSERT_EQ(manager->OpenReadOnly(), 1) << "readers share";
    manager->CloseReadOnly();
    start = w32c::clock::MonotonicMs();
    // A writer cannot join a reader, so this waits out the full ten seconds although reading was
    // possible just before.
    EXPECT_EQ(manager->OpenWritable(), 0);
    EXPECT_GE(w32c::clock::MonotonicMs() - start, 10000u);
    EXPECT_EQ(Events(), "begin,end");
    sibling.Send("release");
    ASSERT_EQ(sibling.Expect(), "released");

    // A holder that dies lets go.
    sibling.Send("exclusive");
    ASSERT_EQ(sibling.Expect(), "held");
    sibling.Kill();
    // The holder must be gone before the time is taken, so that its ending does not count as
    // waiting.
    sibling.Wait();
    start = w32c::clock::MonotonicMs();
    ASSERT_EQ(manager->OpenWritable(), 1);
    // Well under the ten seconds: the lock came free with the process and was not waited out.
    EXPECT_LT(w32c::clock::MonotonicMs() - start, 1000u);
    manager->CloseWritable();
}

// On the real clock: the UI thread reads while a job thread's first writable open waits for the
// exclusive side; the UI thread's close must not wait for the job thread, which then gets the catalog.
TEST_F(MaterialManagerTest, TheUIThreadsCloseReturnsWhileAJobThreadWaitsToWrite) {
    // The waits have to pass in real time here, because two threads are timed against each other.
    w32c::clock::DisableTestClock();
    Make();
    std::mutex m;
    std::condition_variable cv;
    bool waiting = false;
    // Runs on the job thread. "begin" goes out before the wait for the exclusive side, so it tells
    // this thread that the job is about to block.
    auto begin = manager->ConnectEvent(CatalogWriteBeginEvent.Get(), [&](ZTEvent&) {
        std::lock_guard<std::mutex> guard(m);
        waiting = true;
        cv.notify_all();
        return 1u;
    });
    ASSERT_EQ(manager->OpenReadOnly(), 1);
    // -1 stays if the job never assigns a result, which keeps that apart from a refused open, 0.
    // The join orders the write before the read, so no lock is needed.
    int32_t written = -1;
    std::thread job([&] {
        written = manager->OpenWritable();
        if (written) manager->CloseWritable();
    });
    {
        // The condition is also tested before waiting, so a notification that came earlier is not
        // lost.
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return waiting; }));
    }
    const auto before = std::chrono::steady_clock::now();
    // If this close waited for the job, the job would be waiting for the shared side held here. It
    // would give up after ten seconds with 0, so both a written of 1 and a close under five
    // seconds are checked.
    manager->CloseReadOnly();
    const auto closeTook = std::chrono::steady_clock::now() - before;
    job.join();
    EXPECT_EQ(written, 1) << "the job's open failed: the close waited for it";
    EXPECT_LT(closeTook, std::chrono::seconds(5));
    // The handler refers to locals of this test and must be disconnected before they go out of
    // scope.
    begin.disconnect();
}

TEST_F(MaterialManagerTest, FolderTagTreesGoThroughTheStore) {
    Make();
    ZTFolderTagDBTrees forest;
    auto node = std::make_shared<SFolderTagTreeDBItem>();
    node->Title = std::make_shared<ZTString>(U16("Tones"));
    node->IsRoot = 1;
    forest.push_back(node);
    manager->SaveFolderTags(forest);
    ZTFolderTagDBTrees back;
    ASSERT_EQ(manager->LoadFolderTags(back), 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(U8(*back[0]->Title), "Tones");
    EXPECT_EQ(manager->IsWritableOpen(), 0) << "the store never touches the catalog";
    // A writer elsewhere holds the store: the save is skipped after ten seconds.
    ZTInterProcessLock other{ZTString("ReadFolderDBProcessLock")};
    // The store has a lock under a name of its own, apart from the catalog's.
    ASSERT_TRUE(other.TimedLock(false, ZTTimeSecond(0.0)));
    forest[0]->Title = std::make_shared<ZTString>(U16("Changed"));
    // The save reports nothing here, so its being skipped shows only when the old title is loaded
    // again.
    manager->SaveFolderTags(forest);
    // Released before the load, which would otherwise meet the same lock.
    other.Unlock(false);
    ASSERT_EQ(manager->LoadFolderTags(back), 1);
    EXPECT_EQ(U8(*back[0]->Title), "Tones");
}

TEST_F(MaterialManagerTest, ModelsThroughTheManager) {
    Make();
    Record();
    MakePackage(material + "/Plain/a", "a");
    MakePackage(material + "/Plain/b", "b");
    // The second argument becomes the material's identity, "it-a", while the catalog's identity
    // "a" comes from the package itself.
    auto a = manager->ReadFolderRecord(Win(material + "/Plain/a"), U16("it-a"));
    auto b = manager->ReadFolderRecord(Win(material + "/Plain/b"), ZTString());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(manager->ReadFolderRecord(Win(material + "/Plain/none"), ZTString()), nullptr);
    ZTString uuid;
    a->GetMaterialUuid(uuid);
    EXPECT_EQ(U8(uuid), "it-a");
    a->GetCatalogUuid(uuid);
    EXPECT_EQ(U8(uuid), "a");
    manager->AddModelToRegistry(a);
    manager->AddModelToRegistry(b);
    // The path is compared without regard to case, but the identity exactly: "it-a" matches and
    // "IT-A" does not.
    EXPECT_EQ(manager->FindModel(Win(material + "/plain/A"), U16("it-a")), a);
    EXPECT_EQ(manager->FindModel(Win(material + "/Plain/a"), U16("IT-A")), nullptr);
    EXPECT_EQ(manager->FindEqualModel(*a), a);
    EXPECT_EQ(manager->GetModelAt(1), b);

    // Not stored yet; stored through the writable connection, found through the open one.
    ASSERT_EQ(manager->OpenWritable(), 1);
    EXPECT_EQ(manager->FindStoredRecord(*a), nullptr);
    auto record = a->MakeModifier();
    ZTMaterialModifierDB store;
    store.WriteRecord(manager->GetWritableConnection(), *record);
    // Writing gives the record its id, which the search below must return.
    ASSERT_NE(record->GetRecordId(), kMaterialNoRecord);
    auto found = manager->FindStoredRecord(*a);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetRecordId(), record->GetRecordId());
    manager->CloseWritable();
    // Drops the "begin,end" of the writable open, so the next check sees just the two material
    // events.
    Events();

    manager->SendMaterialAddedEvent(a);
    manager->SendMaterialChangedEvent(*a, 0x20);
    EXPECT_EQ(Events(), "added,changed");
    uint32_t mask = 0;
    ZTString path;
    // last holds the changed event, as it was sent second.
    EXPECT_EQ(last.GetParameters().GetUIntValue(ChangeMaskParameter.Get(), mask), 1);
    EXPECT_EQ(mask, 0x20u);
    EXPECT_EQ(last.GetParameters().GetStringValue(MaterialPathParameter.Get(), path), 1);
    EXPECT_EQ(U8(path), U8(Win(material + "/Plain/a")));

    std::vector<std::shared_ptr<ZTMaterialModel>> list = {a, b};
    auto view = b;  // a view still holds b
    // After these resets a is held by the list and the registry alone, while view still holds b.
    // ReleaseModels must let a go and keep b.
    a.reset();
    b.reset();
    manager->ReleaseModels(list);
    EXPECT_EQ(Events(), "released");
    std::shared_ptr<std::vector<int32_t>> serials;
    ASSERT_EQ(last.GetParameters().GetValue(ModelSerialsParameter.Get(), serials), 1);
    ASSERT_EQ(serials->size(), 1u);
    // With a gone, b moves from position 1 to position 0.
    EXPECT_EQ(manager->GetModelAt(0), view);
    // Read from a folder that was registered before, but this model itself was never added.
    std::vector<std::shared_ptr<ZTMaterialModel>> strangers = {manager->ReadFolderRecord(Win(material + "/Plain/a"),
                                                                                          ZTString())};
    manager->ReleaseModels(strangers);
    EXPECT_EQ(Events(), "") << "nothing registered, nothing released";
    manager->ClearModels();
    // Clearing an empty registry still sends its event, hence two of them.
    manager->ClearModels();
    EXPECT_EQ(Events(), "cleared,cleared");
    // A model whose folder was deleted is not announced.
    fs::remove_all(material + "/Plain/b");
    // The model is alive through view, but its folder no longer exists on disk.
    manager->SendMaterialAddedEvent(view);
    EXPECT_EQ(Events(), "");
}

using WriteUnit = std::function<void(const std::function<void(ZTDB&)>&)>;

// Builds a record in which only name, path and material identity vary. The fixed times matter:
// rows written to two files at different moments must come out equal.
ZTMaterialModifier CatalogRecord(const char* name, const char* path, const char* materialUuid) {
    ZTMaterialModifier r(1);
    r.SetName(ZTString(name));
    r.SetPath(ZTString(path), 0);
    r.SetCatalogIds(std::make_shared<ZTString>("cat"), 7, 8, std::make_shared<ZTString>(materialUuid), 9, 10, nullptr);
    r.SetCreateTime(SDateTime{2020, 1, 2, 3, 4, 5}, false);
    r.SetUpdateTime(SDateTime{2021, 1, 2, 3, 4, 5}, false);
    return r;
}

// Registrations as a rebuild writes them, in units of their own (the second one fails and is undone):
// identities met again, a record whose stored columns never match its search (a file record), a
// deletion, metadata and search words written twice for one record.
void WriteRegistrations(const WriteUnit& unit) {
    // Works on a copy, so an id set by one write is not carried into the next write of the same
    // record.
    auto record = [](ZTDB& db, ZTMaterialModifier r) {
        ZTMaterialModifierDB().WriteRecord(db, r);
        return r.GetRecordId();
    };
    auto meta = [](ZTDB& db, int32_t id, int32_t uploaded) {
        ZTCatalogMaterialDBItem item;
        item.SetUploaded(uploaded);
        ZTCatalogMetaDBItemDB().WriteRow(db, id, item);
    };
    auto words = [](ZTDB& db, int32_t id, const char* word) {
        ZTMaterialInterpretDB().WriteRow(db, id, {std::make_shared<ZTString>(word)});
    };
    unit([&](ZTDB& db) {
        const int32_t a = record(db, CatalogRecord("A", "C:\\m\\a", "ma"));
        const int32_t b = record(db, CatalogRecord("B", "C:\\m\\b", "mb"));
        meta(db, a, 0);
        words(db, a, "first");
        // Same path and identity, new name: the existing row must be found, so the id is a again.
        EXPECT_EQ(record(db, CatalogRecord("A again", "C:\\m\\a", "ma")), a);
        // Differs from a's path only in the case of the last letter. Whether it meets a's row is
        // not checked here, but both databases must treat it alike.
        record(db, CatalogRecord("A elsewhere", "C:\\m\\A", "ma"));
        meta(db, a, 1);
        words(db, a, "second");
        meta(db, b, 1);
        words(db, b, "third");
        ZTMaterialModifier file(0);
        file.SetName(ZTString("file"));
        file.SetPath(ZTString("C:\\f.mat"), 0);
        for (int i = 0; i < 2; ++i) record(db, file);
        record(db, CatalogRecord("B again", "C:\\m\\b", "mb"));
    });
    // The throw comes after the writes, so the unit has to undo them. The exception ends here, and
    // the next unit still runs.
    try {
        unit([&](ZTDB& db) {
            meta(db, record(db, CatalogRecord("C", "C:\\m\\c", "mc")), 1);
            throw ZTException(101, "", 0, "");
        });
    } catch (const ZTException&) {
    }
    unit([&](ZTDB& db) {
        // C's first row was undone with the failed unit. An index that still remembered it would
        // lead this write to a row that does not exist.
        meta(db, record(db, CatalogRecord("C", "C:\\m\\c", "mc")), 0);
        // The same for a deletion: the write after it must not be led to the removed row.
        ZTMaterialModifierDB().DeleteRecord(db, CatalogRecord("", "C:\\m\\b", "mb"));
        record(db, CatalogRecord("B anew", "C:\\m\\b", "mb"));
        record(db, CatalogRecord("A last", "C:\\m\\a", "ma"));
    });
}

// Reads the rows in id order, and sqlite_master, which has no _ZT_ID, in its stored order. The
// schema rows include root pages, so tables and indexes must also have been created in the same
// order.
std::string CatalogRows(const std::string& file) {
    std::string rows;
    for (const char* table : {"MaterialModifier", "CatalogMetaData", "MaterialInterpret", "sqlite_master"})
        rows += testkit::Sqlite3(file, std::string("SELECT * FROM ") + table + (table[0] == 's' ? "" : " ORDER BY _ZT_ID") +
                                           ";\n");
    return rows;
}

// A rebuild finds the rows it wrote through an index of its own: the file holds exactly the rows and the
// schema the same writes leave in a catalog written without one.
TEST_F(MaterialManagerTest, ARebuildWritesTheRowsAPlainOpenWrites) {
    LeaveLibraryNotWhole("the rows are written by hand and name no package");
    Make();
    ZTCatalogConnections& c = manager->GetConnections();
    ASSERT_EQ(c.RebuildBeside([&] {
        if (c.OpenWritable(true) != 1) return false;
        EXPECT_NE(ZTCatalogRowIndex::Of(c.GetWritableConnection()), nullptr);
        WriteRegistrations([&](const std::function<void(ZTDB&)>& write) { c.WriteNested(write); });
        // The fill counts as done only if the close committed it.
        return c.CloseWritable() == 1;
    }),
              1);
    EXPECT_EQ(ZTCatalogRowIndex::Of(c.GetWritableConnection()), nullptr) << "the index lives as long as the fill";

    const std::string plain = root + "/mdb/Plain.cmdb";
    ZTDB db;
    db.Open(kDBKindSQLite, Win(plain), 0);
    // As a writable open of a catalog makes its tag tables.
    EnsureTagTables(db);
    WriteRegistrations([&](const std::function<void(ZTDB&)>& write) {
        // Each unit gets its own nested level, so undoing the failed one leaves the first unit's
        // rows in place. The exception is passed on, as WriteRegistrations catches it itself.
        const int64_t token = db.BeginNested();
        try {
            write(db);
        } catch (...) {
            db.RollbackNested(token);
            throw;
        }
        db.ReleaseNested(token);
    });
    // As the next writable open indexes the rows' paths.
    IndexTableColumn(db, ZTString("MaterialModifier"), ZTString("Path"));
    // Closed before the separate tool reads the file.
    ASSERT_TRUE(db.Close());
    const std::string rows = CatalogRows(plain);
    // Guards against two empty results passing as equal.
    ASSERT_NE(rows.find("A last"), std::string::npos);
    EXPECT_EQ(CatalogRows(catalog), rows);
}

// A new catalog and a rebuilt one hold the indexes of an old one from their first writable open on, so that
// the tag writes of that open find their rows by index; the rebuilt one also holds the path index by which
// the next registrations find their rows.
TEST_F(MaterialManagerTest, ANewAndARebuiltCatalogHoldTheIndexesOfAnOldOne) {
    LeaveLibraryNotWhole("the rows are written by hand and name no package");
    Make();
    // No path index yet: the table of material rows does not exist until the first record is
    // written.
    EXPECT_EQ(testkit::Sqlite3(catalog, kIndexList), TagIndexes()) << "a new catalog";
    ZTCatalogConnections& c = manager->GetConnections();
    ASSERT_EQ(c.RebuildBeside([&] {
        if (c.OpenWritable(true) != 1) return false;
        c.WriteNested([](ZTDB& db) {
            ZTMaterialModifier r = CatalogRecord("A", "C:\\m\\a", "ma");
            ZTMaterialModifierDB().WriteRecord(db, r);
            // These writes run inside the fill, one for each of the three sorts of tag.
            AddElementToTag(db, ZTString("red"), r.GetRecordId());
            AddElementToSystemTag(db, ZTString("tone"), r.GetRecordId());
            AddElementToFolderTag(db, ZTString("Top:Sub"), r.GetRecordId());
        });
        return c.CloseWritable() == 1;
    }),
              1);
    EXPECT_EQ(testkit::Sqlite3(catalog, kIndexList), TagIndexes("MaterialModifier(Path)\n")) << "a rebuilt catalog";
    // The join proves that the map row points at the right tag. A nested folder tag is stored
    // under its whole path, "Top:Sub", as one title.
    EXPECT_EQ(testkit::Sqlite3(catalog, "SELECT t.Title FROM Tag t JOIN TableTagElementMap m ON m.TagId = t._ZT_ID;"
                                        "SELECT Title FROM FolderTag; PRAGMA integrity_check;\n"),
              "red\nTop:Sub\nok\n");
}

TEST_F(MaterialManagerTest, RefreshMessagesReachTheFamilysWindowsAndFailQuietlyAlone) {
    // No window registry in this process: nothing is reported.
    PostRefreshMaterialMessage(nullptr);
    PostRefreshFolderTagMessage();
    PrepareInterProcessFolder(kFamily);
    testkit::ChildProcess listener("MaterialFamilyWindow", {"QvMaterialListener"});
    // The listener must be ready before the sender is told to broadcast, or it could miss the
    // messages.
    ASSERT_EQ(listener.Expect(), "ready");
    testkit::ChildProcess sender("MaterialFamilyWindow", {"QvMaterialSender"});
    ASSERT_EQ(sender.Expect(), "ready");
    sender.Send("send");
    std::vector<std::string> heard = {listener.Expect(), listener.Expect()};
    EXPECT_EQ(heard, (std::vector<std::string>{"got RefreshMaterialMessage", "got RefreshFolderTagMessage"}));
    // The sender may hear its own broadcast before it reports.
    std::string line;
    // At most two of its own messages can come before "sent", so three reads are enough, and the
    // loop stops as soon as "sent" is read.
    for (int i = 0; i < 3 && (line = sender.Expect()) != "sent";) ++i;
    EXPECT_EQ(line, "sent");
    sender.Send("quit");
    listener.Send("quit");
    // Exit code 0 shows that the window was made, the message loop ended and the reader thread was
    // joined.
    EXPECT_EQ(sender.Wait(), 0);
    EXPECT_EQ(listener.Wait(), 0);
}

} // namespace
