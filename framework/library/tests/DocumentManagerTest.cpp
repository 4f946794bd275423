// The document manager: the catalog's connections and locks (as a table over both catalog managers, with
// a second process holding the lock), its events, the rows of single documents, the model cache (also
// raced by two threads) and the manage model that owns it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <thread>
#include <vector>
#include <xercesc/util/PlatformUtils.hpp>

#include "framework/app/ZTEvent.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSource.h"
#include "framework/foundation/ZTException.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/document/ZTDocumentCatalogDB.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/tests/MarkerBlockKit.h"
#include "framework/net/CloudFeature.h"
#include "framework/library/tags/ZTTagTables.h"
#include "framework/library/tests/DocumentTestKit.h"
#include "framework/library/tests/FileSizeLimit.h"
#include "framework/library/tests/SiblingHoldKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "testkit/ChildProcess.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Clock.h"

using namespace documenttest;

namespace {

// Both child mains below pass this name to RegisterProcessLocks before they touch a lock or a
// manager, so a lock one process takes under a given name is the one the other process meets.
const ZTString kFamily("VANDREL");

// Holds one side of the lock named args[0] on command: "shared" or "exclusive" answer "held" or "refused";
// "release" lets it go.
QV_CHILD_MAIN(CatalogSideLockHolder) {
    // The locks are registered before the lock object is built, and "ready" goes out after both
    // steps. A parent that waits for "ready" can therefore send its first command without racing
    // the setup.
    RegisterProcessLocks(kFamily);
    ZTInterProcessLock lock{U16(args.at(0))};
    // Remembers the side of the latest request, because the "release" command carries no mode and
    // Unlock has to be told which side to let go. A refused request overwrites it too, so
    // "release" belongs after an answer of "held".
    bool shared = false;
    testkit::ChildSend("ready");
    // An empty line ends the loop and with it the process. Lines are handled strictly one at a
    // time and each gets one answer, so the parent has to read the answer before it can rely on
    // the new lock state.
    for (std::string line; !(line = testkit::ChildReceive()).empty();) {
        if (line == "release") {
            lock.Unlock(shared);
            testkit::ChildSend("released");
            continue;
        }
        // A line other than "release" or "shared" counts as a request for the exclusive side, so a
        // misspelt command would quietly ask for the stronger lock.
        shared = line == "shared";
        testkit::ChildSend(lock.TimedLock(shared, ZTTimeSecond(int64_t(1000))) ? "held" : "refused");
    }
    return 0;
}

// A progress that, at the second package folder of a rebuild, answers "middle" and waits for a line
// the parent never sends: it kills the process there.
class PausingProgress : public ZTProgress {
public:
    PausingProgress() : ZTProgress(0, true) {}

protected:
    // The pause sits in the cancel poll because that is the point where a running rebuild calls
    // back into this class. The answer is always false, so this progress never cancels: the
    // rebuild either runs to its end or dies with the process.
    bool PollCancel() override {
        // The next refresh polls again.
        w32c::clock::Advance(100);
        // The position can still be 2 at a later poll. Setting m_paused before the message goes
        // out keeps "middle" to one send, and ChildReceive then blocks the rebuild with its new
        // file half filled.
        if (GetPosition() == 2 && !m_paused) {
            m_paused = true;
            testkit::ChildSend("middle");
            testkit::ChildReceive();
        }
        return false;
    }

private:
    bool m_paused = false;
};

// Rebuilds the document catalog args[1] (folder-tag store args[2]) from the documents root args[0],
// answering the result unless stopped in the middle.
QV_CHILD_MAIN(DocumentCatalogRebuilder) {
    // A child starts with none of the parent's process-wide state, so this repeats the setup a
    // manager needs: the XML platform, the identifier registry, the named strings, the database
    // sources, the clock, the locks and the catalog version. The named folders are set after
    // CreateNamedStrings, and the manager is built last.
    xercesc::XMLPlatformUtils::Initialize("en_US");
    SetUpTemporaryRoot(ZTString("{6C1F3A90-2B4D-4E8F-9A71-05D3C2B8E4F6}"));
    ZTIdentifierRegistry::Create();
    CreateNamedStrings();
    dbtest::RegisterPlainSources();
    // PausingProgress moves this clock forward by hand, so the test clock has to be on before the
    // rebuild starts to poll.
    w32c::clock::EnableTestClock();
    RegisterProcessLocks(kFamily);
    SetCurrentCatalogVersion(ZTString("2.0.5"));
    SetNamedString(DocumentFolder.Get(), ziptest::Win(args.at(0)));
    SetNamedString(DocumentUpdateFolder.Get(), ziptest::Win(args.at(0) + "/Update"));
    ZTDocumentManager manager(ziptest::Win(args.at(1)), ziptest::Win(args.at(2)), ziptest::Win(args.at(0)));
    manager.Initialize();
    // Sent after Initialize and before the rebuild, so the parent can tell a failed setup from a
    // stop in the middle. An undisturbed run would send "ready", "middle" and then the result
    // number.
    testkit::ChildSend("ready");
    const int32_t result = manager.RebuildCatalog(std::make_shared<PausingProgress>(), nullptr, false);
    testkit::ChildSend(std::to_string(result));
    return 0;
}

// What the lock and event tests need of one catalog manager.
struct MaterialSide {
    using Manager = ZTMaterialManager;
    // Each side has its own lock name, and the typed tests use this constant both for a second
    // lock object and for the sibling process. With the other side's name they would hold a lock
    // the manager under test does not ask for.
    static constexpr const char* kLock = "ReadDBProcessLock";
    // Takes slash paths as the test file system uses them and converts them with Win. The root
    // gives the place of the folder-tag store, while the catalog path is passed separately so the
    // fixture can inspect that same file.
    static std::shared_ptr<Manager> Make(const std::string& root, const std::string& catalog) {
        return std::make_shared<Manager>(1, ZTString(ziptest::Win(catalog)),
                                         ziptest::Win(root + "/mdb/MaterialFolderTag.mfta"),
                                         ZTString(), ZTString());
    }
    // Serves the tests of refused catalog paths: the path goes through unconverted and the
    // remaining arguments are fillers, because the constructor is expected to throw on the catalog
    // path.
    static std::shared_ptr<Manager> MakeAt(const ZTString& catalog) {
        return std::make_shared<Manager>(1, catalog, ZTString("C:\\x.mfta"), ZTString(), ZTString());
    }
    static void CreateModel(const ZTString& catalog) {
        ZTMaterialManageModel::Create(catalog, ZTString("C:\\x.mfta"), ZTString(), ZTString());
    }
    static uint32_t Begin() { return CatalogWriteBeginEvent.Get(); }
    static uint32_t End() { return CatalogWriteEndEvent.Get(); }
};

// Offers the same member names as MaterialSide, which is what lets one test body compile for both
// managers. The differences stay in here: the document manager takes three paths and no leading
// number, has its own lock name, and keeps its write events as its own static members.
struct DocumentSide {
    using Manager = ZTDocumentManager;
    static constexpr const char* kLock = "ReadDBProcessLockD";
    static std::shared_ptr<Manager> Make(const std::string& root, const std::string& catalog) {
        return std::make_shared<Manager>(ziptest::Win(catalog),
                                         ziptest::Win(root + "/ddb/DocumentFolderTag.mfta"),
                                         ziptest::Win(root + "/Document"));
    }
    static std::shared_ptr<Manager> MakeAt(const ZTString& catalog) {
        return std::make_shared<Manager>(catalog, ZTString("C:\\x.mfta"), ZTString());
    }
    static void CreateModel(const ZTString& catalog) {
        ZTDocumentManageModel::Create(catalog, ZTString("C:\\x.mfta"), ZTString());
    }
    static uint32_t Begin() { return ZTDocumentManager::BeginWriteEvent.Get(); }
    static uint32_t End() { return ZTDocumentManager::EndWriteEvent.Get(); }
};

// Runs one set of expectations against whichever manager the Side names. The test bodies call Make
// first, act on the manager, and compare the answers with the file on disk and with the recorded
// begin and end events.
template <class Side>
class CatalogManagerTable : public DocumentPackageTest {
protected:
    // The slots capture this fixture, so they are disconnected before the manager goes. The
    // manager in turn is destroyed before the base class takes down the environment it was built
    // in.
    void TearDown() override {
        connections.clear();
        manager.reset();
        DocumentPackageTest::TearDown();
    }
    // May be called again in one test after the manager was reset, as long as the events were read
    // out in between. The recorders are connected after Initialize, so the string holds what was
    // sent from then on. Passing false leaves the manager constructed but not initialised.
    void Make(bool initialize = true) {
        path = root + "/ddb/Catalog.cmdb";
        manager = Side::Make(root, path);
        if (initialize) manager->Initialize();
        connections.emplace_back(manager->ConnectEvent(Side::Begin(), [this](ZTEvent&) {
            events += events.empty() ? "begin" : ",begin";
            return 1u;
        }));
        connections.emplace_back(manager->ConnectEvent(Side::End(), [this](ZTEvent&) {
            events += events.empty() ? "end" : ",end";
            return 1u;
        }));
    }
    // Hands out the recorded names and empties the store in one step, so each check covers just
    // the time since the previous call. Two events since then read "begin,end", none reads as the
    // empty string.
    std::string Events() {
        std::string out;
        out.swap(events);
        return out;
    }

    std::string path, events;
    std::shared_ptr<typename Side::Manager> manager;
    std::vector<boost::signals2::scoped_connection> connections;
};

using Sides = ::testing::Types<MaterialSide, DocumentSide>;
TYPED_TEST_SUITE(CatalogManagerTable, Sides);

// An uninitialised manager answers 0 to both opens, and closing without an open does no harm. The
// empty event string matters: this refusal comes before the begin event, unlike a failed open
// after Initialize, which sends "begin,end". No file may appear on disk either.
TYPED_TEST(CatalogManagerTable, BeforeInitializeNothingOpens) {
    this->Make(false);
    EXPECT_EQ(this->manager->OpenReadOnly(), 0);
    EXPECT_EQ(this->manager->OpenWritable(), 0);
    this->manager->CloseReadOnly();
    EXPECT_EQ(this->manager->CloseWritable(), 0);
    EXPECT_EQ(this->Events(), "");
    EXPECT_FALSE(this->Exists(this->path));
}

// A bare drive with or without its backslash and a bare server name leave no file name for a
// catalog. The constructor and the manage model's Create must both throw code 2; ADD_FAILURE after
// each call catches the case where nothing is thrown at all.
TYPED_TEST(CatalogManagerTable, RootCatalogPathsAreRefused) {
    for (const char* root : {"C:\\", "C:", "\\\\server\\"}) {
        try {
            TypeParam::MakeAt(ZTString(root));
            ADD_FAILURE() << root;
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 2) << root;
        }
        try {
            TypeParam::CreateModel(ZTString(root));
            ADD_FAILURE() << root;
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 2) << root;
        }
    }
}

TYPED_TEST(CatalogManagerTable, InitializeMakesTheCatalogOnceAndNestedOpensShareOneLock) {
    this->Make();
    ASSERT_TRUE(this->Exists(this->path));
    EXPECT_EQ(testkit::Sqlite3(this->path, "PRAGMA integrity_check;\n"), "ok\n");
    EXPECT_EQ(this->Events(), "");
    // GetOpenConnection picks between the two connections by their state, and this pins its choice
    // when neither is open. The addresses are compared because a caller gets a reference to the
    // chosen connection, not a copy.
    EXPECT_EQ(&this->manager->GetOpenConnection(), &this->manager->GetWritableConnection())
        << "both closed: the writable one";
    // Opens are counted: after two opens and one close the connection must still be usable, and
    // only the second close brings IsReadOnlyOpen down to 0.
    ASSERT_EQ(this->manager->OpenReadOnly(), 1);
    ASSERT_EQ(this->manager->OpenReadOnly(), 1);
    this->manager->CloseReadOnly();
    EXPECT_EQ(this->manager->IsReadOnlyOpen(), 1);
    EXPECT_TRUE(this->manager->GetOpenConnection().IsOpen());
    this->manager->CloseReadOnly();
    EXPECT_EQ(this->manager->IsReadOnlyOpen(), 0);
    {
        ZTInterProcessLock other{ZTString(TypeParam::kLock)};
        // Asks for the exclusive side (shared is false) with no waiting time. That succeeds only
        // if nobody holds even the shared side, so it shows that the last CloseReadOnly released
        // the process lock and not just the connection.
        ASSERT_TRUE(other.TimedLock(false, ZTTimeSecond(0.0))) << "the last close let the shared side go";
        other.Unlock(false);
    }
    // Two nested writable opens form one unit: "begin" is sent once, the inner close answers 1
    // without an event, and the outer close commits and sends "end". A further close finds nothing
    // open, answers 0 and sends nothing.
    ASSERT_EQ(this->manager->OpenWritable(), 1);
    ASSERT_EQ(this->manager->OpenWritable(), 1);
    EXPECT_EQ(this->manager->CloseWritable(), 1);
    EXPECT_EQ(this->Events(), "begin");
    EXPECT_EQ(this->manager->CloseWritable(), 1) << "the unit committed";
    EXPECT_EQ(this->Events(), "end");
    EXPECT_EQ(this->manager->CloseWritable(), 0) << "nothing open";
    EXPECT_EQ(this->Events(), "");
    // An existing file is not opened by Initialize.
    this->manager.reset();
    // The manager was reset first, so no connection is attached when the file is overwritten.
    // Reading the same text back after Make shows that Initialize neither replaces nor repairs a
    // file that already exists.
    this->Write(this->path, "not a database");
    this->Make();
    EXPECT_EQ(this->Read(this->path), "not a database");
    this->manager.reset();
    fs::remove(this->path);
    fs::create_directories(this->path);  // a folder in the catalog's place
    this->Make();
    EXPECT_EQ(this->Events(), "");
    // With a folder in the file's place the database cannot be opened. The begin event has already
    // gone out by then, so the failing open has to send the matching end, or listeners would stay
    // suspended.
    EXPECT_EQ(this->manager->OpenWritable(), 0);
    EXPECT_EQ(this->Events(), "begin,end") << "a failed first open ends what it began";
    EXPECT_EQ(this->manager->IsWritableOpen(), 0);
}

// Uses a real second process, because the question is how the manager behaves towards a lock held
// outside its own process. The exclusive side blocks readers and writers, the shared side blocks
// writers only.
TYPED_TEST(CatalogManagerTable, ASecondProcessHoldingTheLockForTenSeconds) {
    this->Make();
    testkit::ChildProcess sibling("CatalogSideLockHolder", {TypeParam::kLock});
    ASSERT_EQ(sibling.Expect(), "ready");
    sibling.Send("exclusive");
    ASSERT_EQ(sibling.Expect(), "held");
    uint64_t start = w32c::clock::MonotonicMs();
    EXPECT_EQ(this->manager->OpenReadOnly(), 0);
    // A refused open is not immediate: the manager keeps trying for at least 10000 ms. Only the
    // lower bound is checked, since the upper one depends on the machine.
    EXPECT_GE(w32c::clock::MonotonicMs() - start, 10000u);
    EXPECT_EQ(this->manager->IsReadOnlyOpen(), 0);
    EXPECT_EQ(this->manager->OpenWritable(), 0);
    EXPECT_EQ(this->Events(), "begin,end") << "the lists suspended by begin resume";
    sibling.Send("release");
    ASSERT_EQ(sibling.Expect(), "released");
    // The earlier refusals must leave no count or half-open connection behind. If they did, this
    // open would count as a nested one and the "begin,end" expected below would not be complete.
    ASSERT_EQ(this->manager->OpenWritable(), 1);
    this->manager->CloseWritable();
    EXPECT_EQ(this->Events(), "begin,end");
    sibling.Send("shared");
    ASSERT_EQ(sibling.Expect(), "held");
    ASSERT_EQ(this->manager->OpenReadOnly(), 1) << "readers share";
    this->manager->CloseReadOnly();
    // The manager has closed its own read side by now, so the sibling's shared hold is the only
    // thing in the way. One reader elsewhere is enough to refuse a writer, again with a paired
    // begin and end.
    EXPECT_EQ(this->manager->OpenWritable(), 0);
    EXPECT_EQ(this->Events(), "begin,end");
    sibling.Send("release");
    ASSERT_EQ(sibling.Expect(), "released");
}

// ---- The document manager's own ----

class DocumentManagerTest : public DocumentPackageTest {
protected:
    // The order matters: the preference folder is made and named before the preference manager is
    // created, and the document manager is initialised after that. The event recorders are
    // attached last.
    void SetUp() override {
        DocumentPackageTest::SetUp();
        fs::create_directories(root + "/pref");
        SetNamedString(PreferenceFolder.Get(), Win(root + "/pref"));
        CreatePreferenceManager();
        manager = std::make_shared<ZTDocumentManager>(Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                      Win(documents));
        manager->Initialize();
        using M = ZTDocumentManager;
        // Connects one recorder to five kinds of event. Each slot captures a pointer to the static
        // identifier, not to a loop copy, so the comparison inside the slot still holds long after
        // the loop is over.
        for (ZTIdentifier* kind : {&M::DocumentChangedEvent, &M::DocumentStatusChangedEvent, &M::ModelsReleasedEvent,
                                   &M::DocumentsResetEvent, &M::DocumentsRemovedEvent})
            connections.emplace_back(manager->ConnectEvent(kind->Get(), [this, kind](ZTEvent& e) {
                const std::string name = kind == &M::DocumentChangedEvent         ? "changed"
                                         : kind == &M::DocumentStatusChangedEvent ? "status"
                                         : kind == &M::ModelsReleasedEvent        ? "released"
                                         : kind == &M::DocumentsRemovedEvent      ? "removed"
                                                                                  : "reset";
                events += (events.empty() ? "" : ",") + name;
                // Only the latest event is kept whole; earlier ones survive just as names in the
                // string. Serials and Mask therefore describe the last event sent, whatever came
                // before it.
                last = e;
                return 1u;
            }));
    }
    // Undoes SetUp from the end: slots first, because they write into this fixture, then the
    // manager, then the preference manager, then the base environment.
    void TearDown() override {
        connections.clear();
        manager.reset();
        DestroyPreferenceManager();
        DocumentPackageTest::TearDown();
    }
    std::string Events() {
        std::string out;
        out.swap(events);
        return out;
    }
    // Reads or changes the catalog file from outside the manager, so it sees committed data only.
    // Tests use that to tell a pending change from a stored one, and to plant rows and triggers
    // the manager knows nothing about.
    std::string Sql(const std::string& sql) { return testkit::Sqlite3(documentCatalog, sql + "\n"); }
    // Makes a package on disk and reads a model from it without writing rows or giving it a
    // modifier. Until Register is called the catalog knows nothing of the document, and
    // ReadModifier answers null for it.
    std::shared_ptr<ZTDocumentModel> Model(const std::string& dir, const std::string& uuid) {
        MakeDocument(dir, uuid);
        auto model = manager->ReadFolderRecord(Win(dir), ZTString());
        EXPECT_TRUE(model);
        return model;
    }
    // The model's rows written as a registration would.
    void Register(ZTDocumentModel& model) {
        // The document row goes in first because the free words, the metadata and the tag are all
        // attached through its element id. All of it happens inside one writable open, so the
        // close commits the rows together. A document registered here has one row each in four
        // tables, the tag being "red".
        ASSERT_EQ(manager->OpenWritable(), 1);
        auto record = model.MakeModifier();
        AddDocumentRow(manager->GetWritableConnection(), *record);
        ZTStringList words;
        model.GetSearchWords(words);
        SetDocumentFreeWords(manager->GetWritableConnection(), record->GetElementId(), words);
        ZTCatalogDocumentDBItem item;
        model.GetCatalogMetaData(item);
        SetDocumentMetaData(manager->GetWritableConnection(), record->GetElementId(), item);
        AddElementToTag(manager->GetWritableConnection(), ZTString("red"), record->GetElementId());
        // Ties the model to its new row. Calls that work from the model's modifier, such as the
        // path uniqueness check, answer differently without it.
        model.SetModifier(record);
        ASSERT_EQ(manager->CloseWritable(), 1);
    }
    // Yields the model serials carried by the last event. An event without the parameter fails the
    // expectation and gives an empty list, so the caller's comparison fails too instead of
    // crashing on a null pointer.
    std::vector<int32_t> Serials() {
        std::shared_ptr<std::vector<int32_t>> serials;
        EXPECT_EQ(last.GetParameters().GetHeapIntVectorValue(ZTDocumentManager::DocumentModelsParameter.Get(), serials), 1);
        return serials ? *serials : std::vector<int32_t>();
    }

    // Stays 0 when the last event carries no mask, which differs from the masks the tests expect.
    // The value is a set of bits: 0x23, for instance, is 32 + 2 + 1.
    uint32_t Mask() {
        uint32_t mask = 0;
        last.GetParameters().GetUIntValue(ZTDocumentManager::ChangeMaskParameter.Get(), mask);
        return mask;
    }

    std::shared_ptr<ZTDocumentManager> manager;
    std::vector<boost::signals2::scoped_connection> connections;
    std::string events;
    ZTEvent last;
};

// Walks one document through the stages a path check can meet: not registered, registered alone,
// in conflict with another row, a placeholder, and a connection that cannot be read. Where
// uniqueness cannot be shown the answer is false.
TEST_F(DocumentManagerTest, FolderRecordsModifiersAndPathUniqueness) {
    LeaveLibraryNotWhole("rows of folders that are not made are written by hand");
    auto model = Model(documents + "/A", "a");
    ZTString text;
    model->GetDocumentPath(text);
    EXPECT_TRUE(ResolvesToSamePath(text, Win(documents + "/A/page.qvd"))) << U8(text);
    EXPECT_EQ(manager->ReadFolderRecord(Win(documents + "/none"), ZTString()), nullptr);
    EXPECT_EQ(manager->ReadModifier(*model), nullptr) << "not registered yet";
    EXPECT_FALSE(manager->IsDocumentPathUnique(manager->GetWritableConnection(), *model)) << "no modifier";
    Register(*model);
    ASSERT_EQ(manager->OpenReadOnly(), 1);
    auto read = manager->ReadModifier(*model);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetElementId(), model->GetModifier()->GetElementId());
    EXPECT_TRUE(manager->IsDocumentPathUnique(manager->GetOpenConnection(), *model));
    manager->CloseReadOnly();

    // Another row naming the file in other letter case, or the same file with a combining voiced mark.
    const std::string upper = U8(text);
    std::string other = upper;
    // Capitals are made byte by byte, which is enough for a path in plain letters. The planted row
    // is named 'x' so it can be deleted again by that name; left in place it would spoil the next
    // comparison.
    for (char& c : other) c = char(std::toupper(static_cast<unsigned char>(c)));
    Sql("INSERT INTO DocumentModifier (DocumentName, DocumentUuid, Path, DocumentPath) VALUES ('x', 'y', '.:X', '" +
        other + "');");
    ASSERT_EQ(manager->OpenReadOnly(), 1);
    EXPECT_FALSE(manager->IsDocumentPathUnique(manager->GetOpenConnection(), *model)) << "letter case differs only";
    manager->CloseReadOnly();
    Sql("DELETE FROM DocumentModifier WHERE DocumentName = 'x';");

    // Kana composition keys on the platform kind, which answers 1 here: the two forms stay distinct.
    const std::string kanaDir = documents + "/\xE3\x81\x8C";  // precomposed "ga"
    auto kana = Model(kanaDir, "k");
    Register(*kana);
    kana->GetDocumentPath(text);
    std::string decomposed = U8(text);
    // Replaces the three bytes of the single character U+304C by six bytes: U+304B followed by the
    // combining mark U+3099. Both look the same on screen, but the stored strings differ, and here
    // the check must treat them as two files.
    decomposed.replace(decomposed.find("\xE3\x81\x8C"), 3, "\xE3\x81\x8B\xE3\x82\x99");
    Sql("INSERT INTO DocumentModifier (DocumentName, DocumentUuid, Path, DocumentPath) VALUES ('x', 'y', '.:X', '" +
        decomposed + "');");
    ASSERT_EQ(manager->OpenReadOnly(), 1);
    EXPECT_TRUE(manager->IsDocumentPathUnique(manager->GetOpenConnection(), *kana));
    manager->CloseReadOnly();

    // A placeholder is never unique; nor is a document whose walk failed.
    Write(documents + "/A/cloud_husk.dat", "");
    ASSERT_EQ(manager->OpenReadOnly(), 1);
    EXPECT_FALSE(manager->IsDocumentPathUnique(manager->GetOpenConnection(), *model));
    manager->CloseReadOnly();
    fs::remove(documents + "/A/cloud_husk.dat");
    // A connection that was never opened makes the search for other rows fail. The answer has to
    // be false, since "no row found" and "could not look" must not be confused.
    ZTDB closed;
    EXPECT_FALSE(manager->IsDocumentPathUnique(closed, *model)) << "a failed walk cannot vouch for the path";
}

// Only the rows that can name the file are read: each form of the same path is still found, through a
// read-only connection and a writable one (which indexes the paths), and other files' rows are not taken
// for it. The folder "\uFF21x" puts letters after a unit the search cannot narrow by.
TEST_F(DocumentManagerTest, PathUniquenessFindsEveryFormOfTheSameFileAmongOthers) {
    // The second folder name is the fullwidth letter followed by a plain x, four bytes in UTF-8,
    // so the two documents get the uuids "b1" and "b4". The first document's row is still present
    // while the second is tested.
    for (const std::string folder : {"B", "\xEF\xBC\xA1x"}) {
        SCOPED_TRACE(folder);
        auto model = Model(documents + "/" + folder, "b" + std::to_string(folder.size()));
        Register(*model);
        ZTString text;
        model->GetDocumentPath(text);
        const std::string path = U8(text);
        // Builds the stored forms from the one real path. Colon form swaps each backslash, so
        // "C:\a" becomes "C::a"; the capitals start from the colon form and the small letters from
        // the backslash form, which mixes separator and case differences.
        std::string colons = path, upper, lower;
        for (char& c : colons)
            if (c == '\\') c = ':';
        for (char c : colons) upper += char(std::toupper(static_cast<unsigned char>(c)));
        for (char c : path) lower += char(std::tolower(static_cast<unsigned char>(c)));
        std::string fullwidthLower = colons;
        // The folder "B" has no such letter, so there this form equals the plain colon form and is
        // still expected to conflict. For the other folder the three-byte letter gives way to its
        // small counterpart of the same length.
        if (size_t at = fullwidthLower.find("\xEF\xBC\xA1"); at != std::string::npos)
            fullwidthLower.replace(at, 3, "\xEF\xBD\x81");  // the fullwidth letter in small
        const struct {
            const char* name;
            std::string stored;
            bool unique;
        } cases[] = {
            {"the same path in colon form", colons, false},
            {"in colon form and capitals", upper, false},
            {"in backslash form and small letters", lower, false},
            {"the fullwidth letter in small", fullwidthLower, false},
            {"a file beside it", colons.substr(0, colons.size() - 4) + "2.qvd", true},
            {"a name it begins with", colons.substr(0, colons.size() - 1), true},
            {"a longer name", colons + "x", true},
        };
        // Each form is planted alone, checked over both kinds of connection and then deleted. The
        // near misses for page.qvd are page2.qvd, page.qv and page.qvdx: a search by prefix may
        // come across them, but none may count as the same file.
        for (const auto& k : cases) {
            SCOPED_TRACE(k.name);
            Sql("INSERT INTO DocumentModifier (DocumentName, DocumentUuid, Path, DocumentPath) VALUES ('x', 'y', "
                "'.:X', '" + k.stored + "');");
            ASSERT_EQ(manager->OpenReadOnly(), 1);
            EXPECT_EQ(manager->IsDocumentPathUnique(manager->GetOpenConnection(), *model), k.unique) << "read-only";
            manager->CloseReadOnly();
            ASSERT_EQ(manager->OpenWritable(), 1);
            EXPECT_EQ(manager->IsDocumentPathUnique(manager->GetWritableConnection(), *model), k.unique) << "writable";
            ASSERT_EQ(manager->CloseWritable(), 1);
            Sql("DELETE FROM DocumentModifier WHERE DocumentName = 'x';");
        }
    }
}

TEST_F(DocumentManagerTest, RemovalDeletesEveryRowOrNothing) {
    auto model = Model(documents + "/R", "r");
    Register(*model);
    auto record = model->GetModifier();
    const std::string id = std::to_string(record->GetElementId());
    // Gives the row counts of four tables as one line, for example "1 1 1 1" for a single
    // registered document. A partial deletion shows up as a mixed line such as "0 1 1 1".
    const std::string count = "SELECT (SELECT count(*) FROM DocumentModifier) || ' ' || (SELECT count(*) FROM "
                              "DocumentInterpret) || ' ' || (SELECT count(*) FROM CatalogMetaData) || ' ' || "
                              "(SELECT count(*) FROM TableTagElementMap);";
    EXPECT_EQ(Sql(count), "1 1 1 1\n");

    // Busy: nothing deleted.
    {
        ZTInterProcessLock other{ZTString("ReadDBProcessLockD")};
        // A shared hold from a second lock object is enough, because removal needs the writable
        // side. The method must answer false before it has deleted a row.
        ASSERT_TRUE(other.TimedLock(true, ZTTimeSecond(0.0)));
        EXPECT_FALSE(manager->RemoveDocumentRows(*record, true));
        other.Unlock(true);
    }
    EXPECT_EQ(Sql(count), "1 1 1 1\n");

    // A delete that fails halfway rolls the own unit back, whichever table refuses it.
    ZTString uuid;
    model->GetDocumentUuid(uuid);
    // The trigger refuses deletes on one table at a time, so the failure falls at different points
    // of the removal, whichever order the method follows. Restoring all four counts needs a
    // rollback; merely stopping at the error would not do it.
    for (const char* table : {"DocumentInterpret", "CatalogMetaData", "TableTagElementMap", "DocumentModifier"}) {
        SCOPED_TRACE(table);
        Sql(std::string("CREATE TRIGGER refuse BEFORE DELETE ON ") + table + " BEGIN SELECT RAISE(ABORT, 'no'); END;");
        EXPECT_FALSE(manager->RemoveDocumentRows(*record, true));
        EXPECT_EQ(Sql(count), "1 1 1 1\n") << "the rows deleted before the failure came back";
        // The same through the removal of the document: a refusal is no removal.
        EXPECT_EQ(manager->RemoveDocument(Win(documents + "/R"), uuid, true, false, 0, false), 0);
        EXPECT_EQ(Sql(count), "1 1 1 1\n");
        Sql("DROP TRIGGER refuse;");
    }

    EXPECT_TRUE(manager->RemoveDocumentRows(*record, true));
    EXPECT_EQ(Sql(count), "0 0 0 0\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM Tag;"), "0\n") << "a tag left without elements goes";
}

TEST_F(DocumentManagerTest, SystemTagsRewriteTheMetaDataOnlyWhenFavoriteChanges) {
    auto model = Model(documents + "/S", "s");
    Register(*model);
    // Plants an alias the manager would not write by itself. As long as 77 survives, the metadata
    // row was not rewritten as a whole, and a favorite change touched its own column alone.
    Sql("UPDATE CatalogMetaData SET Alias = 77;");
    // The last two arguments are read off the results in this test: the first true lets the method
    // open and commit by itself, the second asks for the event. A system tag change is announced
    // with mask 4, a folder change with mask 8.
    manager->AddSystemTag(*model, ZTString("Other"), true, true);
    EXPECT_EQ(Events(), "status");
    EXPECT_EQ(Mask(), 4u);
    EXPECT_EQ(Sql("SELECT Alias, Favorite FROM CatalogMetaData;"), "77|0\n");
    EXPECT_TRUE(manager->AddSystemTag(*model, ZTString("Favorite"), true, false));
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(Sql("SELECT Alias, Favorite FROM CatalogMetaData;"), "77|1\n") << "only the favorite column";
    EXPECT_EQ(Sql("SELECT group_concat(t.Title, ',') FROM SystemTag t JOIN TableSystemTagElementMap m ON "
                  "m.TagId = t._ZT_ID ORDER BY t.Title;"),
              "Other,Favorite\n");
    // The tag was added as "Favorite" and is removed as "favorite", so names are matched
    // regardless of letter case. The column has to follow the tag back to 0.
    manager->RemoveSystemTag(*model, ZTString("favorite"), true, false);
    EXPECT_EQ(Sql("SELECT Favorite FROM CatalogMetaData;"), "0\n");

    // The document is not in a folder "Old", and the move must still put it into "New". The lookup
    // with "new" in small letters shows that folder titles ignore case as well.
    manager->MoveFolderTag(*model, ZTString("Old"), ZTString("New"), true, true);
    EXPECT_EQ(Events(), "status");
    EXPECT_EQ(Mask(), 8u);
    EXPECT_EQ(model->HasFolderTag(ZTString("new")), 1);

    // A busy catalog leaves the rows and the model as they were, and answers so.
    ZTInterProcessLock other{ZTString("ReadDBProcessLockD")};
    ASSERT_TRUE(other.TimedLock(true, ZTTimeSecond(0.0)));
    EXPECT_FALSE(manager->AddSystemTag(*model, ZTString("Favorite"), true, false));
    other.Unlock(true);
    EXPECT_EQ(Sql("SELECT Favorite FROM CatalogMetaData;"), "0\n");
    // The rows could be right while the model had already taken the favorite. Reading the model's
    // own metadata shows that its flag waits for the catalog.
    ZTCatalogDocumentDBItem item;
    model->GetCatalogMetaData(item);
    EXPECT_EQ(item.GetFavorite(), 0);
}

// A folder move for a document whose package cannot be written answers so, and the package, the model and
// the rows all keep the old folder; a package that can be written again takes the move.
TEST_F(DocumentManagerTest, AFolderMoveThePackageCannotTakeAnswersFalseAndKeepsTheOldFolderEverywhere) {
    auto model = Model(documents + "/W", "w");
    Register(*model);
    ASSERT_TRUE(manager->MoveFolderTag(*model, ZTString("None"), ZTString("Old"), true, false));
    // Opens the package anew on each call, so the answer comes from disk and not from the model
    // under test. A failed read gives "unread", which cannot be mistaken for a package without
    // folders, as that gives the empty string.
    const auto packageFolders = [&] {
        ZTCatalogData data;
        const ZTString folder = Win(documents + "/W");
        SCatalogInfo info;
        std::string out;
        if (data.Open(&folder, 1, ZTString()) != 1 || !InitCatalogInfo(info) || !data.ReadCatalogInfo(info, ZTString()))
            return std::string("unread");
        if (info.folderTags)
            for (const auto& tag : *info.folderTags) out += (out.empty() ? "" : ",") + (tag ? U8(*tag) : "-");
        return out;
    };
    const std::string rows =
        "SELECT group_concat(t.Title) FROM FolderTag t JOIN TableFolderTagElementMap m ON m.TagId = t._ZT_ID;";
    ASSERT_EQ(packageFolders(), "Old");
    // Every save stops at its first step, before any file of the package is replaced.
    SetCatalogSaveStepHook([](const char*) { throw ZTException(1, __FILE__, __LINE__, "not writable"); });
    // The result is kept and the hook taken out before anything is checked. The hook is global, so
    // leaving it in place would also stop the later move, which is meant to succeed.
    const bool moved = manager->MoveFolderTag(*model, ZTString("Old"), ZTString("New"), true, false);
    SetCatalogSaveStepHook(nullptr);
    EXPECT_FALSE(moved) << "the package did not take it";
    EXPECT_EQ(packageFolders(), "Old");
    EXPECT_EQ(model->HasFolderTag(ZTString("Old")), 1);
    EXPECT_EQ(model->HasFolderTag(ZTString("New")), 0);
    EXPECT_EQ(Sql(rows), "Old\n") << "the rows follow only a saved package";
    EXPECT_TRUE(manager->MoveFolderTag(*model, ZTString("Old"), ZTString("New"), true, false));
    EXPECT_EQ(packageFolders(), "New");
    // After the successful move all three places agree on "New". The package is saved before the
    // rows are touched, so a refusal by the package can leave the rows alone.
    EXPECT_EQ(Sql(rows), "New\n");
}

// Drives each status setter through one table and compares four results of the same call: the
// marker files, the row, the event and its mask. The cases run in sequence on one document, so
// values stored by earlier cases stay until another case overwrites them.
TEST_F(DocumentManagerTest, StatusFlagsReachTheModelTheMarkersAndTheRows) {
    auto model = Model(documents + "/St", "st");
    Register(*model);
    const std::string dir = documents + "/St/";
    using Setter = bool (ZTDocumentManager::*)(ZTDocumentModel&, int32_t, bool, bool);
    // The setters share one signature, which lets the table hold them as member pointers. The
    // value is what is passed in, while stored is what the column then holds; for the husk flag
    // the two differ, as 1 is stored as an alias of 101 and 0 brings it back to 1.
    struct Case {
        const char* name;
        Setter set;
        int32_t value;
        std::vector<const char*> before;  // markers present before the call
        const char* present;              // markers present after, among the seven, joined by ","
        const char* column;               // the row's column and its value after
        const char* stored;
        uint32_t mask;
    } cases[] = {
        {"uploaded", &ZTDocumentManager::SetUploaded, 1, {}, "uploaded2.dat", "Uploaded", "1", 32},
        {"uploaded off", &ZTDocumentManager::SetUploaded, 0, {"uploaded2.dat"}, "", "Uploaded", "0", 32},
        {"downloaded", &ZTDocumentManager::SetDownloaded, 1, {}, "downloaded.dat", "Downloaded", "1", 32},
        {"created", &ZTDocumentManager::SetCreated, 1, {}, "created.dat", "Created", "1", 32},
        {"editing", &ZTDocumentManager::SetEditing, 1, {}, "editing.dat", "Editing", "1", 32},
        {"sync", &ZTDocumentManager::SetCloudSync, 1, {}, "cloud_sync.dat", "CloudSync", "1", 256},
        {"husk", &ZTDocumentManager::SetCloudHusk, 1, {}, "cloud_husk.dat", "Alias", "101", 128},
        {"husk off", &ZTDocumentManager::SetCloudHusk, 0, {"cloud_husk.dat"}, "", "Alias", "1", 128},
        {"lost", &ZTDocumentManager::SetCloudSyncError, 2, {"cloud_collision.dat"}, "cloud_lost.dat", "CloudSyncError",
         "2", 256},
        {"collision", &ZTDocumentManager::SetCloudSyncError, 1, {"cloud_lost.dat"}, "cloud_collision.dat",
         "CloudSyncError", "1", 256},
        {"no error", &ZTDocumentManager::SetCloudSyncError, 0, {"cloud_lost.dat", "cloud_collision.dat"}, "",
         "CloudSyncError", "0", 256},
        {"unknown error", &ZTDocumentManager::SetCloudSyncError, 5, {"cloud_lost.dat"}, "cloud_lost.dat",
         "CloudSyncError", "5", 256},
    };
    const char* markers[] = {"uploaded2.dat",  "downloaded.dat",      "created.dat",   "editing.dat",
                             "cloud_husk.dat", "cloud_collision.dat", "cloud_lost.dat", "cloud_sync.dat"};
    for (const Case& c : cases) {
        // Clears the markers of the previous round, so the files found afterwards come from the
        // case's own starting set and the one call. Error value 2 has to replace the collision
        // marker by the lost one, value 0 removes both, and the unknown value 5 leaves the files
        // alone but is still stored in the row.
        for (const char* m : markers) fs::remove(dir + m);
        for (const char* m : c.before) Write(dir + m, "");
        EXPECT_TRUE(((*manager).*c.set)(*model, c.value, true, true)) << c.name;
        std::string present;
        // Names are joined in the order of the markers array, which fixes the text to compare. A
        // marker that should have gone appears in it just as clearly as one that is missing.
        for (const char* m : markers)
            if (Exists(dir + m)) present += (present.empty() ? "" : ",") + std::string(m);
        EXPECT_EQ(present, c.present) << c.name;
        EXPECT_EQ(Sql(std::string("SELECT ") + c.column + " FROM CatalogMetaData;"), std::string(c.stored) + "\n")
            << c.name;
        EXPECT_EQ(Events(), "status") << c.name;
        EXPECT_EQ(Mask(), c.mask) << c.name;
        ZTString path;
        last.GetParameters().GetStringValue(ZTDocumentManager::PathParameter.Get(), path);
        EXPECT_TRUE(ResolvesToSamePath(path, Win(documents + "/St"))) << c.name;
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM DocumentModifier;"), "1\n") << "the same row rewritten each time";

    // Busy: neither the marker, the model nor the rows change, nothing is sent, and the answer says so.
    {
        testkit::ChildProcess sibling("CatalogSideLockHolder", {"ReadDBProcessLockD"});
        ASSERT_EQ(sibling.Expect(), "ready");
        sibling.Send("exclusive");
        ASSERT_EQ(sibling.Expect(), "held");
        // Later rounds of the loop deleted editing.dat, yet the row and the model still say 1 from
        // the "editing" case. The refused call must leave exactly this state: no file, row 1,
        // model 1, and no event.
        EXPECT_FALSE(manager->SetEditing(*model, 0, true, true));
        sibling.Send("release");
        ASSERT_EQ(sibling.Expect(), "released");
    }
    EXPECT_FALSE(Exists(dir + "editing.dat"));
    EXPECT_EQ(Sql("SELECT Editing FROM CatalogMetaData;"), "1\n");
    EXPECT_EQ(Events(), "");
    ZTCatalogDocumentDBItem item;
    model->GetCatalogMetaData(item);
    EXPECT_EQ(item.GetEditing(), 1);

    // Inside the caller's open: one close commits both.
    ASSERT_EQ(manager->OpenWritable(), 1);
    // Passing false for both flags makes the setters work inside the open that is already there
    // and send nothing. The outside reader still sees "11" until the close commits both changes at
    // once and it reads "00".
    manager->SetCreated(*model, 0, false, false);
    manager->SetDownloaded(*model, 0, false, false);
    EXPECT_EQ(manager->IsWritableOpen(), 1);
    EXPECT_EQ(Sql("SELECT Created || Downloaded FROM CatalogMetaData;"), "11\n") << "not committed yet";
    ASSERT_EQ(manager->CloseWritable(), 1);
    EXPECT_EQ(Sql("SELECT Created || Downloaded FROM CatalogMetaData;"), "00\n");
    EXPECT_EQ(Events(), "");
}

// A marker that cannot be deleted or made: every status setter answers false and leaves the marker, the row
// and the model as they were, so that the rebuild, which reads the markers, agrees with the catalog.
TEST_F(DocumentManagerTest, AStatusMarkerThatCannotChangeLeavesTheFlagAsItWasAndTheRebuildAgrees) {
    auto model = Model(documents + "/M", "m");
    Register(*model);
    const std::string dir = documents + "/M/";
    using Setter = bool (ZTDocumentManager::*)(ZTDocumentModel&, int32_t, bool, bool);
    using Item = ZTCatalogDocumentDBItem;
    // Each case pairs a setter with the marker it controls and a getter for the model's copy of
    // the flag. SetCloudSyncError appears twice because its values 1 and 2 belong to different
    // marker files.
    struct Case {
        const char* name;
        Setter set;
        const char* marker;
        int32_t on;
        int32_t (*get)(const Item&);
    } cases[] = {
        {"uploaded", &ZTDocumentManager::SetUploaded, "uploaded2.dat", 1, [](const Item& i) { return i.GetUploaded(); }},
        {"downloaded", &ZTDocumentManager::SetDownloaded, "downloaded.dat", 1,
         [](const Item& i) { return i.GetDownloaded(); }},
        {"created", &ZTDocumentManager::SetCreated, "created.dat", 1, [](const Item& i) { return i.GetCreated(); }},
        {"editing", &ZTDocumentManager::SetEditing, "editing.dat", 1, [](const Item& i) { return i.GetEditing(); }},
        {"cloud sync", &ZTDocumentManager::SetCloudSync, "cloud_sync.dat", 1,
         [](const Item& i) { return i.GetCloudSync(); }},
        {"collision", &ZTDocumentManager::SetCloudSyncError, "cloud_collision.dat", 1,
         [](const Item& i) { return i.GetCloudSyncError(); }},
        {"lost", &ZTDocumentManager::SetCloudSyncError, "cloud_lost.dat", 2,
         [](const Item& i) { return i.GetCloudSyncError(); }},
    };
    // Created is left out: the rebuild also marks a document that has no content id as the user's own.
    const std::string flags = "SELECT Uploaded, Downloaded, Editing, CloudSync, CloudSyncError FROM CatalogMetaData;";
    for (const Case& c : cases)
        markerblock::TryEveryBlock(
            dir + c.marker, c.name, c.on,
            [&](int32_t value, bool notify) { return ((*manager).*c.set)(*model, value, true, notify); },
            [&] {
                // Builds one text from the whole metadata row, the model's flag and the events
                // sent since the last look, so a change in any of the three shows as a difference.
                // Reading it also empties the event record.
                Item item;
                model->GetCatalogMetaData(item);
                return Sql("SELECT * FROM CatalogMetaData;") + "model " + std::to_string(c.get(item)) + ", events " +
                       Events();
            });
    // Two flags are set to values other than 0 before the rebuild. With all flags at 0 a rebuild
    // that ignored the markers would give the same row and the comparison would prove little.
    ASSERT_TRUE(manager->SetEditing(*model, 1, true, false));
    ASSERT_TRUE(manager->SetCloudSyncError(*model, 2, true, false));
    const std::string stored = Sql(flags);
    EXPECT_EQ(manager->RebuildCatalog(nullptr, nullptr, false), 1);
    EXPECT_EQ(Sql(flags), stored) << "the markers say what the rows said";
}

// A flag read from a marker of any of its names (an older writer's "uploaded.dat" too) is cleared by its
// setter under every name, so that the rebuild agrees; a folder of a marker's name is no marker for either.
TEST_F(DocumentManagerTest, AClearedFlagLeavesNoMarkerOfAnyNameAndTheRebuildAgrees) {
    auto model = Model(documents + "/U", "u");
    Register(*model);
    const std::string dir = documents + "/U/";
    const std::string uploaded = "SELECT Uploaded FROM CatalogMetaData;";
    // Covers the old name alone, the current name alone and both together. The case with both
    // needs the setter to delete two files; if it stopped at the first, the next rebuild would
    // read the flag as 1 again.
    const std::vector<std::vector<const char*>> stored = {{"uploaded.dat"}, {"uploaded2.dat"},
                                                          {"uploaded.dat", "uploaded2.dat"}};
    for (const auto& names : stored) {
        SCOPED_TRACE(names.size() == 2 ? "both" : names[0]);
        // The markers are written behind the manager's back, so at this point the row does not
        // know of them. The rebuild that follows picks them up, which puts the document into the
        // state the setter then has to clear.
        for (const char* m : names) Write(dir + m, "");
        EXPECT_EQ(manager->RebuildCatalog(nullptr, nullptr, false), 1);
        ASSERT_EQ(Sql(uploaded), "1\n") << "the rebuild reads every name";
        // The rebuild registers the package afresh: its model is the one the cache now holds.
        if (auto found = manager->FindEqualModel(*model)) model = found;
        EXPECT_TRUE(manager->SetUploaded(*model, 0, true, false));
        for (const char* m : {"uploaded.dat", "uploaded2.dat"}) EXPECT_FALSE(Exists(dir + m)) << m;
        EXPECT_EQ(manager->RebuildCatalog(nullptr, nullptr, false), 1);
        EXPECT_EQ(Sql(uploaded), "0\n") << "the rebuild agrees with the setter";
    }
    // The loop left no files of these names, so folders can take their place. A folder passes a
    // plain test for existence, so the flags stay 0 only if the reader insists on a file.
    for (const char* m : {"uploaded.dat", "uploaded2.dat", "editing.dat"}) fs::create_directories(dir + m);
    EXPECT_EQ(manager->RebuildCatalog(nullptr, nullptr, false), 1);
    EXPECT_EQ(Sql("SELECT Uploaded, Editing FROM CatalogMetaData;"), "0|0\n") << "folders are no markers";
}

// Another program holding the catalog's read side (a long list fill or search): every tag and status
// change answers that it was not stored and leaves the rows, the model, the markers and the events as they
// were. Once it lets go the change is stored, and only its own rows and columns: another program's rename
// of the record and its other columns stay.
TEST_F(DocumentManagerTest, TagAndStatusChangesAreStoredOrAnsweredUnstoredAndKeepASiblingsRename) {
    auto model = Model(documents + "/H", "h");
    Register(*model);
    const std::string dir = documents + "/H/";
    const ZTString work("Work");
    // Each entry holds a name, the change, the query that shows it and the value expected once it
    // is stored. The order matters, because "unfavorite" has something to undo only after
    // "favorite" has been stored.
    const std::vector<siblingtest::SStoredChange> changes = {
        {"favorite", [&] { return manager->AddSystemTag(*model, ZTString("Favorite"), true, true); },
         "SELECT Favorite FROM CatalogMetaData;", "1"},
        {"unfavorite", [&] { return manager->RemoveSystemTag(*model, ZTString("Favorite"), true, true); },
         "SELECT Favorite FROM CatalogMetaData;", "0"},
        {"folder", [&] { return manager->MoveFolderTag(*model, ZTString("Old"), work, true, true); },
         "SELECT group_concat(t.Title) FROM FolderTag t JOIN TableFolderTagElementMap m ON m.TagId = t._ZT_ID;",
         "Work"},
        {"uploaded", [&] { return manager->SetUploaded(*model, 1, true, true); },
         "SELECT Uploaded FROM CatalogMetaData;", "1"},
        {"editing", [&] { return manager->SetEditing(*model, 1, true, true); }, "SELECT Editing FROM CatalogMetaData;",
         "1"},
        {"sync", [&] { return manager->SetCloudSync(*model, 1, true, true); }, "SELECT CloudSync FROM CatalogMetaData;",
         "1"},
        {"husk", [&] { return manager->SetCloudHusk(*model, 1, true, true); }, "SELECT Alias FROM CatalogMetaData;",
         "101"},
        {"collision", [&] { return manager->SetCloudSyncError(*model, 1, true, true); },
         "SELECT CloudSyncError FROM CatalogMetaData;", "1"},
    };
    // Condenses the model's flags, tags and folders plus the marker files into one line. With only
    // the favorite set and an alias of 1 it reads "1000 1 0 Favorite". A refused change must leave
    // this line the same to the letter.
    const auto modelState = [&] {
        ZTCatalogDocumentDBItem item;
        model->GetCatalogMetaData(item);
        std::string out = std::to_string(item.GetFavorite()) + std::to_string(item.GetUploaded()) +
                          std::to_string(item.GetEditing()) + std::to_string(item.GetCloudSync()) + " " +
                          std::to_string(item.GetAlias()) + " " + std::to_string(item.GetCloudSyncError());
        ZTSystemTagItemList tags;
        model->GetSystemTags(tags);
        for (const auto& tag : tags) out += " " + U8(tag->GetName());
        ZTFolderTagItemList folders;
        model->GetFolderTags(folders);
        for (const auto& folder : folders) out += " /" + U8(folder->GetTitle());
        for (const char* m :
             {"uploaded2.dat", "editing.dat", "cloud_husk.dat", "cloud_sync.dat", "cloud_collision.dat"})
            if (Exists(dir + m)) out += std::string(" ") + m;
        return out;
    };
    // Passes on what a sibling needs to get in the way: the catalog file, the lock to hold, and
    // the column that the other program's rename writes. The last two callbacks let the check
    // watch the model and the events without knowing the manager.
    siblingtest::CheckChangesAgainstASibling(
        {documentCatalog, "ReadDBProcessLockD", "DocumentModifier.DocumentName", modelState,
         [this] { return Events(); }},
        changes);
}

// On a full disk (file-size limits below, at and above the catalog's size) a tag or status change is either
// stored or answered as not stored with the model and the rows as they were; none is answered as done and
// then missing.
TEST_F(DocumentManagerTest, OnAFullDiskATagOrStatusChangeIsStoredOrAnsweredUnstored) {
    auto model = Model(documents + "/F", "f");
    Register(*model);
    const std::string catalogRows = "SELECT Favorite, Editing FROM CatalogMetaData;";
    const std::string tagged = "SELECT count(*) FROM TableSystemTagElementMap;";
    // Taken after the registration, so the limits are set around a catalog that already holds the
    // document. They run from nothing at all through one byte short of the present size to a
    // mebibyte beyond it, which makes writes fail at different points.
    const int64_t size = int64_t(fs::file_size(documentCatalog));
    const int64_t limits[] = {0, 512, 1024, 4096, size / 2, size - 1, size, size + 4096, size + (1 << 20)};
    int refused = 0;
    for (const int64_t limit : limits) {
        for (const bool on : {true, false}) {
            const std::string rows = Sql(catalogRows) + Sql(tagged);
            ZTCatalogDocumentDBItem before;
            model->GetCatalogMetaData(before);
            bool favorite = false, editing = false;
            {
                // The limit covers just the two changes and ends with this block. The checks
                // below, which read through another tool, must run without it or they could fail
                // for the same reason as the changes.
                fulldisktest::FileSizeLimit full{rlim_t(limit)};
                favorite = on ? manager->AddSystemTag(*model, ZTString("Favorite"), true, false)
                              : manager->RemoveSystemTag(*model, ZTString("Favorite"), true, false);
                editing = manager->SetEditing(*model, on ? 1 : 0, true, false);
            }
            refused += (favorite ? 0 : 1) + (editing ? 0 : 1);
            ZTCatalogDocumentDBItem after;
            model->GetCatalogMetaData(after);
            const std::string what = "limit " + std::to_string(limit) + (on ? " on" : " off");
            // The rule in one line: an answer of true means the model has the new value, false
            // means it kept the old one. When switching on, a stored favorite reads 1 and a
            // refused one stays at what it was before.
            EXPECT_EQ(after.GetFavorite(), favorite ? int32_t(on) : before.GetFavorite()) << what;
            EXPECT_EQ(after.GetEditing(), editing ? int32_t(on) : before.GetEditing()) << what;
            EXPECT_EQ(Sql(catalogRows), std::to_string(after.GetFavorite()) + "|" + std::to_string(after.GetEditing()) +
                                            "\n")
                << what << ": the rows hold what the model shows";
            // Favorite is the only system tag used here, so the number of tag links has to equal
            // the favorite flag, 0 or 1. A link without the flag, or the flag without a link,
            // would be a change stored by halves.
            EXPECT_EQ(Sql(tagged), std::to_string(after.GetFavorite()) + "\n") << what;
            // The one case where nothing may have moved at all, so the rows are compared with
            // their full text from before the calls.
            if (!favorite && !editing) {
                EXPECT_EQ(Sql(catalogRows) + Sql(tagged), rows) << what;
            }
        }
    }
    // Keeps the test from passing on nothing: if no limit had led to a refusal, the checks above
    // would have covered successful changes only.
    EXPECT_GT(refused, 0) << "no limit refused a change";
}

TEST_F(DocumentManagerTest, RegistrationWritesOneRowPerDocument) {
    const std::string dir = documents + "/Reg";
    MakeDocument(dir, "reg");
    // The facts are written into the package itself, while the info passed to AddDocument below
    // carries only the identity. The name, tags and folder found in the rows must therefore have
    // been read from the package.
    EditFacts(dir, [](SCatalogInfo& info) {
        info.name = std::make_shared<ZTString>("Registered 3");
        info.tags = std::make_shared<ZTStringList>(ZTStringList{std::make_shared<ZTString>("blue")});
        info.systemTags = std::make_shared<ZTStringList>(ZTStringList{std::make_shared<ZTString>("Favorite")});
        info.folderTags = std::make_shared<ZTStringList>(ZTStringList{std::make_shared<ZTString>("Work")});
    });
    SCatalogInfo info;
    InitCatalogInfo(info);
    info.catalogUuid = std::make_shared<ZTString>("reg");
    info.uuid = std::make_shared<ZTString>("");
    const ZTString folder = Win(dir), file = Win(dir + "/page.qvd");
    // The last argument asks for the event: it is true here and "changed" is sent, and false in
    // the later calls, which leave the event string empty. Both calls register the same document,
    // so the second must rewrite the row and not add another.
    auto first = manager->AddDocument(folder, file, info, true, 1, false, true, true, false, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(Events(), "changed");
    auto second = manager->AddDocument(folder, file, info, true, 1, false, true, false, false, false);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first) << "each call answers its own model";
    EXPECT_EQ(manager->FindEqualModel(*second), first) << "the cache keeps the first";
    // The second name is a sort key: small letters, with the number padded to eight digits, so
    // "Registered 3" becomes "registered 00000003". Sorted as text, an item 3 then comes before an
    // item 10.
    EXPECT_EQ(Sql("SELECT count(*), DocumentName, NatDocumentName FROM DocumentModifier;"),
              "1|Registered 3|registered 00000003\n");
    EXPECT_EQ(Sql("SELECT FreeWord FROM DocumentInterpret;"), "registered 3\tblue\n");
    // The row follows the latest call, whose eighth argument was false, so Downloaded reads 0
    // although the marker file of the first call still exists. Nothing in a registration removes
    // that marker.
    EXPECT_EQ(Sql("SELECT Alias, InCatalog, Created, Downloaded, Favorite FROM CatalogMetaData;"), "1|0|1|0|1\n");
    EXPECT_EQ(Sql("SELECT (SELECT count(*) FROM TableTagElementMap) || (SELECT count(*) FROM "
                  "TableSystemTagElementMap) || (SELECT count(*) FROM TableFolderTagElementMap);"),
              "111\n");
    EXPECT_TRUE(Exists(dir + "/created.dat"));
    EXPECT_TRUE(Exists(dir + "/downloaded.dat")) << "made by the first call";

    // A placeholder inside a catalog of catalogs.
    const std::string husk = documents + "/Husk";
    MakeDocument(husk, "husk", 1);
    info.catalogUuid = std::make_shared<ZTString>("husk");
    info.uuid = std::make_shared<ZTString>("it-husk");
    // For an item inside a catalog of catalogs the alias of 100 makes the husk marker, but the
    // created and download flags go into the row only. The package folder is shared by its items,
    // so a marker there would not speak for a single one.
    ASSERT_TRUE(manager->AddDocument(Win(husk), ZTString(), info, true, 100, true, true, true, true, false));
    EXPECT_TRUE(Exists(husk + "/cloud_husk.dat"));
    for (const char* marker : {"created.dat", "downloaded.dat", "downloadnotyet.dat"})
        EXPECT_FALSE(Exists(husk + "/" + marker)) << marker << ": not inside a catalog";
    EXPECT_EQ(Sql("SELECT m.Alias, m.InCatalog, m.Created, m.DownloadNotYet FROM CatalogMetaData m JOIN "
                  "DocumentModifier d ON d._ZT_ID = m.ModifierID WHERE d.CatalogUuid = 'husk';"),
              "100|2|1|1\n");

    // A kept model: nothing written, nothing sent.
    const std::string before = Sql("SELECT * FROM DocumentModifier;");
    // The model is found in the cache by folder and identity, so the flag that asks for an event
    // has no effect. Returning first, and not the model of the second call, shows again which one
    // the cache kept.
    EXPECT_EQ(manager->FindOrCreateModel(folder, ZTString(), true, true), first);
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(Sql("SELECT * FROM DocumentModifier;"), before);

    // Models from rows read back.
    ZTDocumentModifier row;
    // The row gives the folder relative to the documents root, and the uuid "other" keeps it from
    // matching the cached model of the same folder. MakeModel must therefore build a new model,
    // announce it once, and return that same object on the next call.
    row.SetPath(ZTString(".\\Reg"));
    row.SetIdentity(SDocumentIdentity{std::make_shared<ZTString>("other"), 0, 0, std::make_shared<ZTString>(""), 0,
                                      0, nullptr});
    auto made = manager->MakeModel(row, true);
    ASSERT_TRUE(made) << "a relative path under the documents root";
    ZTString path;
    made->GetPath(path);
    EXPECT_TRUE(ResolvesToSamePath(path, folder)) << U8(path);
    EXPECT_EQ(Events(), "changed");
    EXPECT_EQ(manager->MakeModel(row, true), made) << "an equal kept model";
    row.SetPath(Win(documents + "/Gone"));
    EXPECT_EQ(manager->MakeModel(row, true), nullptr) << "a vanished absolute folder";
    EXPECT_EQ(Events(), "");
}

TEST_F(DocumentManagerTest, AFailedRegistrationLeavesTheCatalogAsItWas) {
    auto kept = Model(documents + "/K", "k");
    Register(*kept);
    const std::string dump = "SELECT * FROM DocumentModifier; SELECT * FROM CatalogMetaData; SELECT * FROM "
                             "DocumentInterpret; SELECT * FROM TableTagElementMap;";
    const std::string before = Sql(dump);
    // A registration also writes free words, so this trigger breaks it off partway. The trigger
    // stays in the file for the rest of the test; the dump lists rows and not the schema, so it
    // does not disturb the comparison.
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON DocumentInterpret BEGIN SELECT RAISE(ABORT, 'no'); END;");
    const std::string dir = documents + "/New";
    MakeDocument(dir, "new");
    SCatalogInfo info;
    InitCatalogInfo(info);
    info.catalogUuid = std::make_shared<ZTString>("new");
    info.uuid = std::make_shared<ZTString>("");
    EXPECT_EQ(manager->AddDocument(Win(dir), Win(dir + "/page.qvd"), info, true, 1, false, true, false, false, true),
              nullptr);
    EXPECT_EQ(Events(), "");
    // The marker must not outlive the failed registration, or a later rebuild would read a flag
    // the catalog never stored. For the same reason the model must not be in the cache.
    EXPECT_FALSE(Exists(dir + "/created.dat"));
    EXPECT_EQ(Sql(dump), before) << "row for row as before";
    EXPECT_EQ(manager->LookupModel(Win(dir), ZTString()), nullptr);

    // Inside the caller's open the failure reaches the caller.
    ASSERT_EQ(manager->OpenWritable(), 1);
    auto model = manager->ReadFolderRecord(Win(dir), ZTString());
    ASSERT_TRUE(model);
    // WriteModelRows works inside an open it does not own, so it cannot decide the fate of the
    // whole unit and lets the exception through. The caller then marks the connection for
    // rollback; without that the close would commit whatever rows were written before the failure.
    EXPECT_ANY_THROW(manager->WriteModelRows(*model, false));
    manager->GetWritableConnection().SetRollbackOnClose(true);
    manager->CloseWritable();
    EXPECT_EQ(Sql(dump), before);
}

TEST_F(DocumentManagerTest, UpdatesRewriteTheRowsAndSendByTheirKind) {
    auto model = Model(documents + "/U", "u");
    Register(*model);
    const int32_t id = model->GetModifier()->GetElementId();
    ZTCatalogData data;
    const ZTString folder = Win(documents + "/U");
    ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
    SCatalogInfo info;
    InitCatalogInfo(info);
    // The package is read into info first and only the name is changed, so the update carries the
    // remaining facts as they were. A fresh info would lack them.
    ASSERT_EQ(data.ReadCatalogInfo(info, ZTString()), 1);
    info.name = std::make_shared<ZTString>("Renamed");
    EXPECT_EQ(manager->UpdateDocument(*model, data, info, true, -1), 1);
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(Sql("SELECT _ZT_ID, DocumentName FROM DocumentModifier;"), std::to_string(id) + "|Renamed\n");
    // The last argument selects the announcement: -1 sends nothing, 0 sends "status" with mask
    // 0x23, and 1 in the call further down gives mask 8. The rows are written in each of these
    // cases.
    EXPECT_EQ(manager->UpdateDocument(*model, data, info, true, 0), 1);
    EXPECT_EQ(Events(), "status");
    EXPECT_EQ(Mask(), 0x23u);

    // Into the previous row: the element id stays although the key changed.
    auto previous = model->GetModifier();
    // The catalog uuid is part of how a row is found, so a plain update could miss the old row
    // once it changes. UpdateDocumentFrom is given the previous record, which lets it rewrite that
    // row and keep its element id, and with it the tags that point there.
    info.catalogUuid = std::make_shared<ZTString>("changed");
    EXPECT_EQ(manager->UpdateDocumentFrom(*model, data, info, *previous, true, 1), 1);
    EXPECT_EQ(Mask(), 8u);
    EXPECT_EQ(Sql("SELECT _ZT_ID, CatalogUuid FROM DocumentModifier;"), std::to_string(id) + "|changed\n");
    ZTString uuid;
    model->GetCatalogUuid(uuid);
    EXPECT_EQ(U8(uuid), "changed") << "the model takes the new identity";
}

TEST_F(DocumentManagerTest, RemovalStrikesRowsAndRecyclesFilesNoOtherRowNames) {
    LeaveLibraryNotWhole("a package is deleted by hand behind the catalog");
    auto kept = [&](const std::string& uuid) {
        MakeDocument(documents + "/" + uuid, uuid);
        auto model = manager->FindOrCreateModel(Win(documents + "/" + uuid), ZTString(), true, false);
        EXPECT_TRUE(model) << uuid;
        return model;
    };
    auto alone = kept("alone"), shared = kept("shared"), vanished = kept("vanished");
    ZTString sharedFile;
    shared->GetDocumentPath(sharedFile);
    std::string colons = U8(sharedFile);
    // The planted row names the same file in colon form. The check for other users of a file has
    // to see through the different spelling, or the file of "shared" would be recycled while
    // "twin" still needs it.
    for (char& c : colons)
        if (c == '\\') c = ':';
    Sql("INSERT INTO DocumentModifier (DocumentName, DocumentUuid, Path, DocumentPath) VALUES ('twin', 'x', '.:T', '" +
        colons + "');");
    fs::remove_all(documents + "/vanished");
    // Points at the same folder as "alone" but has an empty identity and was never kept. It shows
    // that the cache lookup goes by identity and not by folder alone.
    auto stranger = ZTDocumentModel::Create(Win(documents + "/alone"), ZTString(), SDocumentIdentity{});
    ZTDocumentManager::ModelList list{alone, stranger, shared, vanished};
    const std::vector<int32_t> announced{alone->GetSerialNumber(), shared->GetSerialNumber()};
    // The four entries take different paths in one call: removed with its files, skipped as not
    // cached, removed with its file kept, and skipped because the folder is gone. The slots of the
    // removed ones are set to null, which is how the caller learns which went.
    EXPECT_EQ(manager->RemoveDocuments(list, 0, true, true, false), 1);
    EXPECT_EQ(Events(), "removed");
    EXPECT_EQ(Serials(), announced) << "the vanished one is not announced";
    EXPECT_EQ(list[0], nullptr);
    EXPECT_NE(list[1], nullptr) << "not cached: left as it is";
    EXPECT_EQ(list[2], nullptr);
    EXPECT_NE(list[3], nullptr) << "a vanished folder is skipped";
    EXPECT_EQ(manager->FindEqualModel(*list[3]), nullptr) << "but leaves the cache";
    EXPECT_FALSE(Exists(documents + "/alone")) << "recycled";
    EXPECT_TRUE(Exists(documents + "/shared/page.qvd")) << "another row names the file";
    EXPECT_EQ(Sql("SELECT group_concat(DocumentName, ',') FROM DocumentModifier ORDER BY _ZT_ID;"),
              "Item vanished,twin\n");
    // Of the two rows left only the one for "vanished" has metadata, because "twin" was planted as
    // a bare document row. The count of 1 thus shows that the metadata of both removed documents
    // is gone.
    EXPECT_EQ(Sql("SELECT count(*) FROM CatalogMetaData;"), "1\n");
}

// A member of a catalog of catalogs goes by taking its element out of the catalog: its own file goes, a
// file that another member names stays.
TEST_F(DocumentManagerTest, AMembersRemovalKeepsTheFilesAnotherMemberNames) {
    const std::string dir = documents + "/pair";
    MakeDocument(dir, "pair", 1);
    {
        ZTCatalogData d;
        const ZTString path = Win(dir);
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        auto* first = d.FindElement(nullptr, U16("it-pair"));
        // Extends a package with one item by a second item in its own group. own.qvd is given to
        // the first item alone, while page.qvd is given to the second, so removing the first must
        // treat the two files differently.
        ASSERT_TRUE(first);
        Q4TCatalogGroup* group = d.AddGroup(nullptr, U16("Other"), U16("document"), false);
        group->uuid = U16("g2-pair");
        Q4TCatalogItem* second = d.AddItem(group, U16("Second"), U16("page"), false);
        second->uuid = U16("two-pair");
        Write(dir + "/own.qvd", "own");
        ASSERT_EQ(d.AddFileRefs(first, 1, List({".\\own.qvd"}), 0), 1);
        ASSERT_EQ(d.AddFileRefs(second, 0, List({".\\page.qvd"}), 0), 1);
        // Saving has to happen inside this block, so that the package on disk is complete and this
        // handle closed before the manager opens it to read the two members.
        ASSERT_TRUE(d.Save());
    }
    auto first = manager->FindOrCreateModel(Win(dir), U16("it-pair"), true, false);
    auto second = manager->FindOrCreateModel(Win(dir), U16("two-pair"), true, false);
    ASSERT_TRUE(first && second);
    ZTDocumentManager::ModelList list{first};
    first.reset();
    EXPECT_EQ(manager->RemoveDocuments(list, 0, true, false, false), 1);
    EXPECT_FALSE(Exists(dir + "/own.qvd"));
    EXPECT_TRUE(Exists(dir + "/page.qvd")) << "the other member's file stays";
    // Opens the package again from disk. The earlier handle and the cached models could not show
    // whether the removal was really saved into the catalog file.
    ZTCatalogData after;
    const ZTString path = Win(dir);
    ASSERT_EQ(after.Open(&path, 1, ZTString()), 1);
    EXPECT_EQ(after.FindElement(nullptr, U16("it-pair")), nullptr);
    EXPECT_NE(after.FindElement(nullptr, U16("two-pair")), nullptr);
}

TEST_F(DocumentManagerTest, RemovalAnnouncesAndReadsUncachedFolders) {
    MakeDocument(documents + "/one", "one");
    auto one = manager->FindOrCreateModel(Win(documents + "/one"), ZTString(), true, false);
    ASSERT_TRUE(one);
    one->GetCatalogDocument();
    // Taken before the removal, so the expected serial does not depend on what the call does to
    // the model. The event must name exactly this one.
    const int32_t serial = one->GetSerialNumber();
    ZTString uuid;
    one->GetDocumentUuid(uuid);
    EXPECT_EQ(manager->RemoveDocument(Win(documents + "/one"), uuid, true, true, 0, false), 1);
    EXPECT_EQ(Events(), "removed");
    EXPECT_EQ(Serials(), std::vector<int32_t>{serial});
    EXPECT_FALSE(Exists(documents + "/one"));

    // Not cached: the folder's catalog gives the model.
    MakeDocument(documents + "/two", "two");
    ASSERT_TRUE(manager->FindOrCreateModel(Win(documents + "/two"), ZTString(), true, false));
    // Empties the cache, which sends "reset"; the next line discards that event. From here on the
    // manager has to read the package folder to learn which document is meant.
    manager->ReleaseAllModels();
    Events();
    EXPECT_EQ(manager->RemoveDocument(Win(documents + "/two"), ZTString(), true, false, 0, false), 1);
    EXPECT_EQ(Sql("SELECT count(*) FROM DocumentModifier;"), "0\n");
    fs::create_directories(documents + "/broken");
    Write(documents + "/broken/catalog.xml", "not a catalog");
    // An unreadable catalog gives no model, so there is nothing that could be removed. The answer
    // is 0 and the folder stays, because its contents are unknown.
    EXPECT_EQ(manager->RemoveDocument(Win(documents + "/broken"), ZTString(), true, false, 0, false), 0);
    EXPECT_TRUE(Exists(documents + "/broken/catalog.xml"));
}

TEST_F(DocumentManagerTest, CloudSyncKeepsSynchronisedDocumentsAsCloudRows) {
    // The cloud switch and the writer flag are process-wide. Resetting them in a destructor also
    // covers the ASSERT lines, which leave the test early and would otherwise carry the settings
    // into the next one.
    struct Restore {
        ~Restore() {
            SetCloudFeatureOn(false);
            SetConfigWriterFlag(0);
        }
    } restore;
    SetConfigWriterFlag(1);
    SetCloudFeatureOn(true);
    auto config = std::make_shared<SAppConfig>();
    config->useCloudSync = 1;
    WriteAppConfig(config);
    // Reads the configuration back before relying on it. Had the write been dropped, the synced
    // document would be struck like a plain one, and the failure would seem to lie in the removal.
    std::shared_ptr<SAppConfig> loaded;
    LoadAppConfig(loaded);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->useCloudSync, 1u) << "the configuration says cloud sync is on";
    MakeDocument(documents + "/plain", "plain");
    MakeDocument(documents + "/synced", "synced");
    // The marker is written before the document is registered, because registration takes the sync
    // flag from it. That flag then decides on removal whether the row stays.
    Write(documents + "/synced/cloud_sync.dat", "");
    auto plain = manager->FindOrCreateModel(Win(documents + "/plain"), ZTString(), true, false);
    auto synced = manager->FindOrCreateModel(Win(documents + "/synced"), ZTString(), true, false);
    ASSERT_TRUE(plain && synced);
    ZTDocumentManager::ModelList list{plain, synced};
    // One call handles both kinds. The plain row is deleted, while the synced one stays with alias
    // 201 and its sync flag still 1, although its local files go.
    EXPECT_EQ(manager->RemoveDocuments(list, 0, true, false, true), 1);
    EXPECT_EQ(Sql("SELECT d.DocumentName, m.Alias, m.CloudSync FROM DocumentModifier d JOIN CatalogMetaData m ON "
                  "m.ModifierID = d._ZT_ID;"),
              "Item synced|201|1\n")
        << "the decision is taken per document";
    EXPECT_FALSE(Exists(documents + "/synced/page.qvd")) << "its files still go to the recycle bin";

    // Sync off in the configuration: struck like any other.
    config->useCloudSync = 0;
    // The document again carries the sync marker and the last argument is again true; only the
    // configuration differs. That singles out the setting as the reason for the plain removal.
    WriteAppConfig(config);
    MakeDocument(documents + "/again", "again");
    Write(documents + "/again/cloud_sync.dat", "");
    auto again = manager->FindOrCreateModel(Win(documents + "/again"), ZTString(), true, false);
    ZTDocumentManager::ModelList one{again};
    EXPECT_EQ(manager->RemoveDocuments(one, 0, true, false, true), 1);
    EXPECT_EQ(Sql("SELECT count(*) FROM DocumentModifier WHERE DocumentName = 'Item again';"), "0\n");
}

TEST_F(DocumentManagerTest, PackageFoldersAreCollectedInPreOrderSkippingDownloadsAndUpdates) {
    const std::string base = root + "/walk";
    // The folders test one rule each: a package inside a package is found, "DocumentDownload" and
    // "Update" are skipped with all below them, and "update" in small letters is an ordinary name.
    // catalog.txt does not make a package.
    MakeDocument(base + "/a", "a");
    MakeDocument(base + "/a/inner", "inner");
    MakeDocument(base + "/b/deep/c", "c");
    MakeDocument(base + "/DocumentDownload/d", "d");
    MakeDocument(base + "/b/Update/e", "e");
    MakeDocument(base + "/update/f", "f");
    fs::create_directories(base + "/z");
    // The link leads back to a folder that is already in the tree. Following it would list package
    // a twice, and a link to a parent folder could keep the walk from ending.
    fs::create_symlink(base + "/a", base + "/z/link");
    Write(base + "/b/catalog.txt", "not a package");
    ZTStringList list;
    ZTDocumentManager::CollectDocumentFolders(Win(base), list);
    std::string found;
    const std::string prefix = U8(Win(base));
    // Cuts the base path and the one separator after it, leaving names relative to the walk's
    // root. The order is kept as found, so the expected text also checks that a parent comes
    // before its inner package.
    for (const auto& p : list) found += (found.empty() ? "" : " ") + U8(*p).substr(prefix.size() + 1);
    EXPECT_EQ(found, "a a\\inner b\\deep\\c update\\f") << "links are not passed";
    ZTStringList none;
    ZTDocumentManager::CollectDocumentFolders(Win(root + "/missing"), none);
    EXPECT_TRUE(none.empty());
}

TEST_F(DocumentManagerTest, RebuildRegistersEveryPackageBelowTheRootFromItsMarkers) {
    // A row whose folder is gone does not come back.
    auto gone = Model(documents + "/Vanished", "vanished");
    // Registers a document and then deletes its package. If the rebuild copied old rows instead of
    // reading the disk, "Item vanished" would turn up in the result.
    Register(*gone);
    fs::remove_all(documents + "/Vanished");
    // Package folder, catalog uuid, whether its data file stays, the markers it carries.
    const struct {
        const char* dir;
        const char* uuid;
        bool data;
        std::vector<const char*> markers;
    } packages[] = {
        {"A", "a", true, {}},
        {"A/Inner", "inner", true, {}},
        {"DocumentDownload/D", "d", true, {}},
        {"Update/U", "u", true, {}},
        {"b/DocumentDownload/D2", "d2", true, {}},
        {"b/Update/U2", "u2", true, {}},
        {"update/L", "lower", true, {}},
        {"Husk", "husk", false, {"cloud_husk.dat", "cloud_sync.dat"}},
        {"NoData", "nodata", false, {}},
        {"Both", "both", true, {"cloud_lost.dat", "cloud_collision.dat"}},
        {"Old", "old", true, {"uploaded.dat", "editing.dat", "downloaded.dat"}},
    };
    for (const auto& p : packages) {
        const std::string dir = documents + "/" + p.dir;
        MakeDocument(dir, p.uuid);
        // Removes the data file but keeps the package folder. For "Husk" the marker explains the
        // absence and the row is made with alias 101; "NoData" has no such marker and must get no
        // row.
        if (!p.data) fs::remove(dir + "/page.qvd");
        for (const char* m : p.markers) Write(dir + "/" + m, "");
    }
    fs::create_directories(documents + "/Broken");
    Write(documents + "/Broken/catalog.xml", "<not a catalog");

    int changed = 0;
    boost::signals2::scoped_connection watch = manager->ConnectEvent(
        ZTDocumentManager::CatalogChangedEvent.Get(), [&changed](ZTEvent&) { return ++changed, 1u; });
    auto errors = std::make_shared<ZTStringList>();
    EXPECT_EQ(manager->RebuildCatalog(nullptr, errors, true), 1);
    EXPECT_EQ(changed, 1);
    // Only the unreadable package is reported. "NoData" is left out silently, so a missing data
    // file does not count as an error of the rebuild.
    ASSERT_EQ(errors->size(), 1u);
    EXPECT_TRUE(ResolvesToSamePath(*errors->front(), Win(documents + "/Broken")));
    // The flags come from the markers: "both" carries the lost and the collision marker and ends
    // as 2, so lost wins, and "old" is uploaded through the older marker name. Created is 1
    // throughout although no package has created.dat.
    EXPECT_EQ(Sql("SELECT d.DocumentName, m.Alias, m.Uploaded, m.Downloaded, m.Created, m.Editing, m.CloudSync, "
                  "m.CloudSyncError FROM DocumentModifier d JOIN CatalogMetaData m ON m.ModifierID = d._ZT_ID "
                  "ORDER BY d._ZT_ID;"),
              "Item a|1|0|0|1|0|0|0\n"
              "Item inner|1|0|0|1|0|0|0\n"
              "Item both|1|0|0|1|0|0|2\n"
              "Item husk|101|0|0|1|0|1|0\n"
              "Item old|1|1|1|1|1|0|0\n"
              "Item lower|1|0|0|1|0|0|0\n")
        << "walk order: A, A\\Inner, Both, Broken, Husk, NoData, Old, update\\L";
    EXPECT_FALSE(Exists(documentCatalog + ".rebuild"));
}

TEST_F(DocumentManagerTest, ARefusedKilledOrFailedRebuildKeepsTheOldCatalog) {
    auto kept = Model(documents + "/Kept", "kept");
    Register(*kept);
    MakeDocument(documents + "/A", "a");
    MakeDocument(documents + "/B", "b");
    MakeDocument(documents + "/C", "c");
    // A writable open indexes the tag tables: from here on the catalog must stay exactly as it is.
    ASSERT_EQ(manager->OpenWritable(), 1);
    ASSERT_EQ(manager->CloseWritable(), 1);
    // The dump holds the schema as well as the rows, so an added index or table would show too.
    // That is why the writable open and close come first: whatever they add must already be in the
    // text.
    const std::string before = Sql(".dump");
    ASSERT_NE(before.find("Item kept"), std::string::npos);

    {
        testkit::ChildProcess sibling("CatalogSideLockHolder", {"ReadDBProcessLockD"});
        ASSERT_EQ(sibling.Expect(), "ready");
        sibling.Send("shared");
        ASSERT_EQ(sibling.Expect(), "held");
        // A result of 2 stands for a catalog in use, as opposed to 0 for a rebuild that failed and
        // 1 for success. Even a sibling that only reads is enough, since the file is to be
        // replaced.
        EXPECT_EQ(manager->RebuildCatalog(nullptr, nullptr, false), 2);
        sibling.Send("release");
        ASSERT_EQ(sibling.Expect(), "released");
    }
    EXPECT_EQ(Sql(".dump"), before) << "a sibling reading";

    {
        testkit::ChildProcess rebuilder("DocumentCatalogRebuilder",
                                        {documents, documentCatalog, root + "/ddb/DocumentFolderTag.mfta"});
        ASSERT_EQ(rebuilder.Expect(), "ready");
        ASSERT_EQ(rebuilder.Expect(), "middle");
        // At this point the child is stuck between two packages, so the new file exists but is
        // incomplete. The old catalog has to be readable and unchanged at the same moment.
        EXPECT_TRUE(Exists(documentCatalog + ".rebuild")) << "the new catalog is built beside the old one";
        EXPECT_EQ(Sql(".dump"), before) << "while the rebuild runs";
        rebuilder.Kill();
        // The exit code 128 + 9 is that of a process ended by signal 9. It proves the child was
        // really killed and ran no cleanup, so neither the lock nor the new file was tidied up by
        // its own code.
        EXPECT_EQ(rebuilder.Wait(), 128 + 9);
    }
    EXPECT_EQ(Sql(".dump"), before) << "after a kill in the middle";
    EXPECT_EQ(manager->OpenWritable(), 1) << "the killed rebuilder left the lock";
    ASSERT_EQ(manager->CloseWritable(), 1);

    // A fill that fails or throws, and a rebuild while this process has the catalog open.
    ZTCatalogConnections& connections = manager->GetConnections();
    for (bool throws : {false, true}) {
        // Runs the rebuild's frame with a fill of the test's own, once answering false and once
        // throwing. Both must give 0, discard the new file and leave the exclusive side and the
        // writable count as they were before.
        EXPECT_EQ(connections.RebuildBeside([&] {
            EXPECT_EQ(connections.IsExclusiveSideHeld(), 1);
            EXPECT_EQ(manager->RebuildCatalog(nullptr, nullptr, false), 2) << "nested";
            const std::string late = documents + (throws ? "/Late1" : "/Late0");
            MakeDocument(late, throws ? "late1" : "late0");
            // While the frame is active an ordinary registration goes to the new file. When that
            // file is thrown away the row goes with it, but the package folder stays on disk,
            // which is why both late items appear in the final rebuild.
            EXPECT_TRUE(manager->FindOrCreateModel(Win(late), ZTString(), true, false)) << "written to the new file";
            if (throws) throw ZTException(1, "", 0, "");
            return false;
        }), 0) << throws;
        EXPECT_EQ(Sql(".dump"), before) << throws;
        EXPECT_FALSE(Exists(documentCatalog + ".rebuild")) << throws;
        EXPECT_EQ(connections.IsExclusiveSideHeld(), 0) << throws;
        EXPECT_EQ(connections.GetWritableCount(), 0) << throws;
    }
    ASSERT_EQ(manager->OpenWritable(), 1);
    // Even this process's own open connection refuses the rebuild with 2. Replacing the file under
    // an open unit would leave that unit writing to a file that is no longer the catalog.
    EXPECT_EQ(manager->RebuildCatalog(nullptr, nullptr, false), 2) << "this process has it open";
    ASSERT_EQ(manager->CloseWritable(), 1);
    EXPECT_EQ(Sql(".dump"), before);

    // A stale new file of the killed rebuild is no obstacle to the next.
    Write(documentCatalog + ".rebuild", "stale");
    EXPECT_EQ(manager->RebuildCatalog(nullptr, nullptr, false), 1);
    // The rows follow the order of the walk and not that of the first registration: "Kept" was
    // registered first and now stands fourth.
    EXPECT_EQ(Sql("SELECT DocumentName FROM DocumentModifier ORDER BY _ZT_ID;"),
              "Item a\nItem b\nItem c\nItem kept\nItem late0\nItem late1\n");
    EXPECT_FALSE(Exists(documentCatalog + ".rebuild"));
}

// A progress that runs a step once, when the walk has reached its position-th folder.
class StepAtProgress : public ZTProgress {
public:
    StepAtProgress(int64_t position, std::function<void()> step)
        : ZTProgress(0, true), m_position(position), m_step(std::move(step)) {}

protected:
    bool PollCancel() override {
        // The next refresh polls again.
        w32c::clock::Advance(100);
        // The step is moved out of the member before it runs. A later poll at the same position,
        // or one triggered from within the step, then finds it empty and does not run it twice.
        if (GetPosition() == m_position && m_step) std::exchange(m_step, nullptr)();
        return false;
    }

private:
    int64_t m_position;
    std::function<void()> m_step;
};

// Refuses every row write that names the document "Item <uuid>", on the connection of rows.
void RefuseDocument(ZTDB& rows, const std::string& uuid, const char* schema) {
    // Covers INSERT and UPDATE, so the document is refused whether its row is new or rewritten.
    // With the schema "TEMP" the trigger belongs to this one connection and is not written to the
    // catalog file, yet it watches the table of the main database.
    for (const char* when : {"INSERT", "UPDATE"})
        rows.GetSource()->Execute(ZTString(("CREATE " + std::string(schema) + " TRIGGER refuse_" + when + " BEFORE " +
                                            when + " ON main.DocumentModifier WHEN NEW.DocumentName = 'Item " + uuid +
                                            "' BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                               .c_str()),
                                  nullptr);
}

TEST_F(DocumentManagerTest, AFailedRegistrationInsideTheCallersOpenUndoesItselfAlone) {
    Register(*Model(documents + "/K", "k"));
    MakeDocument(documents + "/A", "a");
    MakeDocument(documents + "/B", "b");
    ASSERT_EQ(manager->OpenWritable(), 1);
    // Set on the connection that is already open, since a TEMP trigger would not reach another
    // one. It hits only "Item b", so A and B go through the same code with different results.
    RefuseDocument(manager->GetWritableConnection(), "b", "TEMP");
    EXPECT_TRUE(manager->FindOrCreateModel(Win(documents + "/A"), ZTString(), true, false));
    EXPECT_FALSE(manager->FindOrCreateModel(Win(documents + "/B"), ZTString(), true, false));
    // The failure of B must not mark the whole unit for rollback. The close answers 1 and commits
    // A, and the metadata count of 2, for k and a, shows that B left no stray row.
    EXPECT_EQ(manager->CloseWritable(), 1);
    EXPECT_EQ(Sql("SELECT DocumentName FROM DocumentModifier ORDER BY _ZT_ID; SELECT COUNT(*) FROM CatalogMetaData;"),
              "Item k\nItem a\n2\n");
}

TEST_F(DocumentManagerTest, ARebuildReportsAFailedRegistrationAndKeepsTheRest) {
    for (const char* uuid : {"a", "b", "c"}) Register(*Model(documents + "/" + uuid, uuid));
    ASSERT_EQ(Sql("SELECT COUNT(*) FROM DocumentModifier;"), "3\n");
    // At the second folder the first registration has made the new file's tables.
    auto errors = std::make_shared<ZTStringList>();
    bool refused = false;
    // A step at position 1 would come too early, as the table the trigger refers to does not exist
    // in the new file yet. The connection asked for inside the step is the one writing to that
    // file.
    auto refuseB = std::make_shared<StepAtProgress>(2, [&] {
        RefuseDocument(manager->GetWritableConnection(), "b", "TEMP");
        refused = true;
    });
    // One refused package does not fail the rebuild: it answers 1, reports the folder of b, and
    // replaces the catalog with the remaining two.
    EXPECT_EQ(manager->RebuildCatalog(refuseB, errors, false), 1);
    EXPECT_TRUE(refused);
    ASSERT_EQ(errors->size(), 1u);
    EXPECT_TRUE(ResolvesToSamePath(*errors->front(), Win(documents + "/b")));
    EXPECT_EQ(Sql("SELECT DocumentName FROM DocumentModifier ORDER BY _ZT_ID; SELECT COUNT(*) FROM CatalogMetaData;"),
              "Item a\nItem c\n2\n");

    // A new catalog whose commit a reader refuses does not replace the old one.
    const std::string before = Sql(".dump");
    dbtest::NoBusyWait quick;
    std::unique_ptr<dbtest::ReadingSibling> reader;
    // The sibling opens the new file, not the catalog, and keeps reading from it. Row writes can
    // still go on, but the final commit cannot, so the failure comes at the last possible moment.
    auto readNewFile = std::make_shared<StepAtProgress>(
        2, [&] { reader = std::make_unique<dbtest::ReadingSibling>(documentCatalog + ".rebuild"); });
    EXPECT_EQ(manager->RebuildCatalog(readNewFile, nullptr, false), 0);
    // Confirms the reader was really reading. Without this the 0 above might come from some other
    // failure and the test would prove nothing about the commit.
    ASSERT_TRUE(reader && reader->IsReading());
    reader.reset();
    EXPECT_EQ(Sql(".dump"), before);
    EXPECT_FALSE(Exists(documentCatalog + ".rebuild"));
}

TEST_F(DocumentManagerTest, ARemovalWhoseCommitIsRefusedKeepsRowAndPackage) {
    MakeDocument(documents + "/kept", "kept");
    auto model = manager->FindOrCreateModel(Win(documents + "/kept"), ZTString(), true, false);
    ASSERT_TRUE(model);
    ZTString uuid;
    model->GetDocumentUuid(uuid);
    const std::string before = Sql(".dump");
    Events();
    dbtest::NoBusyWait quick;
    {
        dbtest::ReadingSibling reader(documentCatalog);
        ASSERT_TRUE(reader.IsReading());
        ZTDocumentManager::ModelList list{model};
        EXPECT_EQ(manager->RemoveDocuments(list, 0, true, true, false), 0);
        EXPECT_EQ(list[0], model);
        EXPECT_EQ(manager->FindEqualModel(*model), model) << "the model stays cached";
        // Sends the "reset" that is the only event expected below. It also makes the second
        // attempt start without a cached model, so both ways into the removal meet the refused
        // commit.
        manager->ReleaseAllModels();
        EXPECT_EQ(manager->RemoveDocument(Win(documents + "/kept"), uuid, true, true, 0, false), 0);
    }
    EXPECT_EQ(Events(), "reset") << "nothing announced as removed";
    EXPECT_EQ(Sql(".dump"), before);
    // The files may be recycled only once the deletion of the rows is committed. In the opposite
    // order this refusal would leave a row whose package is gone.
    EXPECT_TRUE(Exists(documents + "/kept/page.qvd")) << "no row without its package";
}

TEST_F(DocumentManagerTest, TheCacheKeepsBatchesOfAHundredSerials) {
    // Models are numbered process-wide: take the boundaries of the next hundred.
    std::vector<std::shared_ptr<ZTDocumentModel>> made;
    auto next = [&] {
        // The folder alternates between F0 and F1 with the number of models made so far. The
        // serials base and base + 99 lie an odd distance apart, so mid and high are sure to be in
        // different folders, as the folder count below needs.
        made.push_back(ZTDocumentModel::Create(Win(documents + "/F" + std::to_string(made.size() % 2) + "/d"),
                                               ZTString(), SDocumentIdentity{}));
        return made.back();
    };
    // Rounds up to the start of the next hundred. If the first serial were 137, base would be 200,
    // low 199, mid 200 and high 299, so the records would cover 100 to 199 and 200 to 299.
    const int32_t base = (next()->GetSerialNumber() / 100 + 1) * 100;
    std::shared_ptr<ZTDocumentModel> low, mid, high;
    while (!high) {
        auto m = next();
        if (m->GetSerialNumber() == base - 1) low = m;
        if (m->GetSerialNumber() == base) mid = m;
        if (m->GetSerialNumber() == base + 99) high = m;
    }
    for (const auto& m : {low, mid, high}) manager->KeepModel(m);
    auto records = manager->GetModelManages();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->firstSerial, base - 100);
    EXPECT_EQ(records[0]->lastSerial, base - 1);
    EXPECT_EQ(records[1]->firstSerial, base);
    EXPECT_EQ(records[1]->models.size(), 2u);
    EXPECT_EQ(records[1]->folders.size(), 2u) << "two folders, each once";

    int32_t index = 0;
    // FindModelManage hands the lock of the record it found to this holder, and the lock stays
    // held after the call returns. It is given back with Reset before the manager is called again
    // below.
    ZTDocumentManager::BucketLock holder;
    EXPECT_EQ(manager->FindModelManage(*high, index, holder), records[1]);
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(holder.IsHeld());
    holder.Reset();
    ZTString path;
    high->GetPath(path);
    std::u16string units(path.GetView());
    for (char16_t& u : units) u = ToUpperChar(u);
    const ZTString upper(units);
    auto found = manager->LookupModel(upper, ZTString());
    ASSERT_TRUE(found) << "paths compare folded";
    ZTString foundPath;
    found->GetPath(foundPath);
    EXPECT_TRUE(ResolvesToSamePath(foundPath, path));
    EXPECT_EQ(manager->LookupModel(path, ZTString("other")), nullptr) << "uuids compare exactly";
    EXPECT_EQ(manager->LookupModel(Win(documents + "/Elsewhere/d"), ZTString()), nullptr);

    // A model a view still holds stays; one nobody else holds goes, and its record with it.
    auto view = low;
    ZTDocumentManager::ModelList list{low, high};
    // The local names and the vector made are emptied so that the list is the last owner outside
    // the cache. Any forgotten copy would make high count as still in use and keep it cached; low
    // stays on purpose, through view.
    low.reset();
    high.reset();
    made.clear();
    manager->ReleaseModels(list);
    EXPECT_EQ(Events(), "released");
    // Only high is announced. The slot of low is cleared like the other, but its model stays in
    // the cache because view still holds it, so it is not reported as released.
    EXPECT_EQ(Serials(), std::vector<int32_t>{base + 99});
    EXPECT_EQ(list[0], nullptr);
    EXPECT_EQ(list[1], nullptr);
    EXPECT_EQ(manager->FindEqualModel(*view), view);
    ZTDocumentManager::ModelList again{mid};
    mid.reset();
    manager->ReleaseModels(again);
    // Releasing mid empties the upper record, which is then dropped. The one left is the record of
    // low.
    EXPECT_EQ(manager->GetModelManages().size(), 1u) << "the emptied record is gone";
    Events();
    ZTDocumentManager::ModelList strangers{ZTDocumentModel::Create(Win(documents), ZTString(), SDocumentIdentity{})};
    manager->ReleaseModels(strangers);
    EXPECT_EQ(Events(), "") << "nothing cached, nothing sent";
    EXPECT_NE(strangers[0], nullptr) << "an entry not in the cache is left as it is";

    manager->AddModel(view, true);
    EXPECT_EQ(Events(), "") << "an equal model is kept already";
    manager->AddModel(strangers[0], true);
    EXPECT_EQ(Events(), "changed");
    manager->ReleaseAllModels();
    EXPECT_EQ(Events(), "reset");
    EXPECT_TRUE(manager->GetModelManages().empty());
    manager->ReleaseAllModels();
    EXPECT_EQ(Events(), "reset") << "also on an empty cache";
}

// One thread keeps models it holds; the other keeps and releases models nobody holds, emptying records
// now and then. Every model of the first thread must stay kept.
TEST_F(DocumentManagerTest, KeepingAndReleasingOnTwoThreadsLosesNoKeptModel) {
    constexpr int kRounds = 10000;
    std::vector<std::shared_ptr<ZTDocumentModel>> kept;
    // Room for all models is reserved up front, so no reallocation slows the keeper between two
    // calls. The vector itself is touched by that one thread only and read after the join.
    kept.reserve(kRounds);
    // Both threads spin on this flag, so their loops overlap from the first round and one does not
    // finish while the other is still starting.
    std::atomic<bool> go{false};
    std::thread keeper([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) {
            auto m = ZTDocumentModel::Create(ZTString("C:\\K\\d"), ZTString(), SDocumentIdentity{});
            manager->KeepModel(m);
            kept.push_back(m);
        }
    });
    std::thread releaser([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) {
            auto m = ZTDocumentModel::Create(ZTString("C:\\R\\d"), ZTString(), SDocumentIdentity{});
            manager->KeepModel(m);
            // The model is moved into the list, which leaves no owner outside the cache but the
            // list itself. Each round can therefore really release it, and a record it leaves
            // empty may vanish just as the keeper wants to add to it.
            ZTDocumentManager::ModelList list{std::move(m)};
            manager->ReleaseModels(list);
        }
    });
    go = true;
    keeper.join();
    releaser.join();
    connections.clear();
    // Counts instead of failing on the first miss, so the result shows how many kept models were
    // lost. The holder is made anew in each round and so lets its lock go before the next lookup.
    int lost = 0;
    for (const auto& m : kept) {
        int32_t index = -1;
        ZTDocumentManager::BucketLock holder;
        if (!manager->FindModelManage(*m, index, holder)) ++lost;
    }
    EXPECT_EQ(lost, 0);
    size_t cached = 0;
    for (const auto& record : manager->GetModelManages()) cached += record->models.size();
    // The complement of the lost count: it also catches released models left behind, or a model
    // cached twice. Both checks together mean the cache holds exactly the kept ones.
    EXPECT_EQ(cached, kept.size()) << "only the kept models remain";
}

TEST_F(DocumentManagerTest, ManageModelOwnsAnInitialisedManager) {
    const std::string other = root + "/ddb/Other.cmdb";
    auto model = ZTDocumentManageModel::Create(Win(other), Win(root + "/ddb/x.mfta"), Win(documents));
    ASSERT_TRUE(model && model->GetManager());
    EXPECT_TRUE(Exists(other));
    // Takes a share in the manager before the model goes. The open that follows shows the manager
    // does not depend on the model for its connections, so a caller may go on using it.
    std::shared_ptr<ZTDocumentManager> kept = model->GetManager();
    model.reset();
    EXPECT_EQ(kept->OpenReadOnly(), 1) << "the manager outlives its model";
    kept->CloseReadOnly();
    EXPECT_EQ(PostRefreshDocumentMessage(), 0) << "no family window registry here";
}

} // namespace
