// The database rebuilds and the document folder remake driven from the main view controller on real
// catalogs (read back with the sqlite3 tool): the outcome alerts, the error files in the documents
// folder, the page shown afterwards, a cancel that changes nothing, and a second process that never
// finds the material catalog missing while it is rebuilt.
#include <fcntl.h>
#include <unistd.h>

#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "hub/documents/RDDocumentController.h"
#include "hub/documents/RDDocumentFeatureController.h"
#include "hub/services/RDFlatButton.h"
#include "hub/tests/CatalogMaintenanceKit.h"
#include "testkit/ChildProcess.h"

namespace {

using namespace infoareatest;

// Opens the catalog file again and again until the stop file appears; reports the opens that failed.
QV_CHILD_MAIN(CatalogOpener) {
    const std::string catalog = args.at(0), stop = args.at(1);
    long opens = 0, misses = 0;
    testkit::ChildSend("ready");
    for (long turn = 0; turn < 200000000L && access(stop.c_str(), F_OK) != 0; ++turn) {
        const int fd = open(catalog.c_str(), O_RDONLY);
        if (fd < 0) {
            ++misses;
        } else {
            ++opens;
            close(fd);
        }
    }
    testkit::ChildSend(std::to_string(misses) + " " + std::to_string(opens));
    return 0;
}

class InfoAreaCatalogRebuilds : public CatalogMaintenanceTest {
protected:
    static std::string ErrorLines(std::initializer_list<std::string> folders) {
        std::string out;
        for (const auto& folder : folders) out += browsertest::U(browsertest::WinPath(folder)) + "\r\n";
        return out;
    }
};

TEST_F(InfoAreaCatalogRebuilds, TheMaterialRebuildRegistersEveryPackageAndListsTheFailuresInItsErrorFile) {
    Material("a/one", "one");
    Material("b/two", "two", "42");
    Material("c/three", "three");
    for (const char* name : {"z1", "z2", "z3"}) Broken(MaterialRoot() + "/" + name);
    RDInfoAreaController& area = Area();
    area.pageMode = 3;
    bool windowOpenAtTheEnd = false;
    boost::signals2::scoped_connection ends = Materials()->ConnectEvent(CatalogWriteEndEvent.Get(), [&](ZTEvent&) {
        windowOpenAtTheEnd = windowOpenAtTheEnd || ZTCommandDispatcher::IsBlocked();
        return 0u;
    });
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();

    EXPECT_EQ(Shown(), (std::vector<std::string>{"q-material-rebuild", "material-rebuilt-with-errors"}));
    EXPECT_TRUE(windowOpenAtTheEnd) << "the rebuild's progress window opened";
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_FALSE(shown_[1].progressOpen) << "the progress window is gone before the outcome is shown";
    // Row for row the packages: the one without a content id is marked created.
    EXPECT_EQ(MaterialSql("SELECT m.Path, c.Created FROM MaterialModifier m JOIN CatalogMetaData c ON "
                          "c.ModifierID = m._ZT_ID ORDER BY m.Path;"),
              ".:a:one|1\n.:b:two|0\n.:c:three|1\n");
    const std::string errors = Read(DocumentsFolder() + "/RemakeMaterialDB_Error.txt");
    EXPECT_EQ(errors, ErrorLines({MaterialRoot() + "/z1", MaterialRoot() + "/z2", MaterialRoot() + "/z3"}));
    EXPECT_NE(errors.rfind("\xEF\xBB\xBF", 0), 0u) << "no byte-order mark";
    EXPECT_EQ(area.GetShownPage(), kPageMaterials);
    EXPECT_EQ(area.pageFlag, 1);
    EXPECT_EQ(area.pageMode, 0);
    EXPECT_EQ(U(main_->GetHandedRequests().back()), "RebuildMaterialDatabase()");
}

TEST_F(InfoAreaCatalogRebuilds, ASecondProcessNeverFindsTheMaterialCatalogMissingDuringTheRebuild) {
    for (int i = 0; i < 40; ++i) Material("p/" + std::to_string(i), "m" + std::to_string(i));
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    ASSERT_TRUE(fs::exists(MaterialCatalog()));
    const std::string stop = testkit::CurrentPrefix() + "/stop-opening";
    testkit::ChildProcess opener("CatalogOpener", {MaterialCatalog(), stop});
    ASSERT_EQ(opener.Expect(), "ready");
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    browsertest::WriteText(stop, "");
    const std::string counts = opener.Expect();
    EXPECT_EQ(counts.substr(0, counts.find(' ')), "0") << "opens that found no catalog, and opens: " << counts;
    EXPECT_EQ(opener.Wait(), 0);
    EXPECT_EQ(MaterialSql("SELECT count(*) FROM MaterialModifier;"), "40\n");
}

TEST_F(InfoAreaCatalogRebuilds, ARefusedMaterialRebuildIsReportedAndTheOldCatalogStays) {
    Material("a/one", "one");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    Material("b/two", "two");
    // A writable open indexes the catalog's tables once; the file is taken after that.
    ASSERT_EQ(Materials()->OpenWritable(), 1);
    Materials()->CloseWritable();
    const std::string before = Read(MaterialCatalog());
    ASSERT_EQ(Materials()->OpenWritable(), 1);
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    Materials()->CloseWritable();
    EXPECT_EQ(Shown().back(), "material-rebuild-failed");
    EXPECT_EQ(Read(MaterialCatalog()), before);
    EXPECT_EQ(Area().GetShownPage(), kPageMaterials) << "the page is shown again after a failure too";
}

TEST_F(InfoAreaCatalogRebuilds, TheDocumentRebuildWritesOneLinePerFailedPackage) {
    Area();
    AddDocumentPackage(Documents(), DocumentRoot() + "/d1", "d1", browsertest::WinPath(DocumentRoot() + "/d1"));
    for (const char* name : {"x1", "x2", "x3"}) Broken(DocumentRoot() + "/" + name);
    DocumentSql("DELETE FROM DocumentModifier;");
    const auto documents = GetDocumentFeatureController(Area().documentController);
    if (documents) documents->GetDeleteButton()->SetEnabled(true);
    Answer({&OkCommand, &OkCommand});
    main_->RebuildDocumentDatabase();
    if (documents) {
        EXPECT_FALSE(documents->GetDeleteButton()->IsEnabled()) << "the window's buttons asked again";
    }
    EXPECT_EQ(Shown(), (std::vector<std::string>{"q-document-rebuild", "document-rebuilt-with-errors"}));
    EXPECT_EQ(DocumentSql("SELECT count(*) FROM DocumentModifier;"), "1\n");
    EXPECT_EQ(Read(DocumentsFolder() + "/RemakeDocumentDB_Error.txt"),
              ErrorLines({DocumentRoot() + "/x1", DocumentRoot() + "/x2", DocumentRoot() + "/x3"}));
    EXPECT_EQ(Area().GetShownPage(), kPageDocuments);
    EXPECT_EQ(Area().pageFlag, 1);
}

// The rebuild shows its progress window as it begins, however little time its walk takes: the window is
// open at its first write, before the test's clock moved on.
TEST_F(InfoAreaCatalogRebuilds, TheRebuildShowsItsProgressAtOnce) {
    Area();
    Material("a/one", "one");
    int writes = 0;
    bool open = false;
    // Connected before the kit's handler runs again: the clock has not moved for this write yet.
    writeBegins_.disconnect();
    boost::signals2::scoped_connection first = Materials()->ConnectEvent(CatalogWriteBeginEvent.Get(), [&](ZTEvent&) {
        if (writes++ == 0) open = ZTCommandDispatcher::IsBlocked();
        w32c::clock::Advance(4000);
        return 0u;
    });
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    EXPECT_GT(writes, 0);
    EXPECT_TRUE(open) << "the progress window was not open at the rebuild's first write";
}

// Cloud jobs mark document packages too. With no other process of the family answering, a "runningjob"
// marker is a job's of the hub's list: a package a running upload or download works on is left to that
// job, and a marker whose job is not running (or gone) is deleted and its package registered.
TEST_F(InfoAreaCatalogRebuilds, TheDocumentRebuildClearsAMarkerNoRunningJobHoldsAndLeavesAJobsPackageToIt) {
    const SHubAlone alone;
    Area();
    const auto jobs = Area().GetJobManagementController();
    const auto list = jobs ? jobs->GetTypedModel() : nullptr;
    ASSERT_TRUE(list);
    struct SCase {
        const char* name;
        int32_t state;  // of the job on the package, -1 for none
        bool upload;
        bool keptOut;
    };
    const SCase cases[] = {
        {"orphan", -1, false, false},           {"uploading", kJobUploading, true, true},
        {"downloading", kJobDownloading, false, true}, {"preparing", kJobPreparing, true, true},
        {"paused", kJobPaused, true, false},    {"failed", kJobFailed, false, false},
        {"waiting", kJobWaiting, true, false},
    };
    for (const SCase& one : cases) {
        const std::string dir = DocumentRoot() + "/" + one.name;
        AddDocumentPackage(Documents(), dir, one.name, browsertest::WinPath(dir));
        browsertest::WriteText(dir + "/runningjob", "");
        if (one.state < 0) continue;
        auto job = std::make_shared<ZTJobInfo>();
        if (one.upload) {
            job->upload = std::make_shared<ZTCloudUploadJobInfo>();
            job->upload->currentFolder = browsertest::WinPath(dir);
        } else {
            job->download = std::make_shared<ZTCloudDownloadJobInfo>();
            job->download->currentFolder = browsertest::WinPath(dir);
        }
        job->SetState(one.state);
        list->AddJob(job);
    }
    AddDocumentPackage(Documents(), DocumentRoot() + "/unmarked", "unmarked",
                       browsertest::WinPath(DocumentRoot() + "/unmarked"));
    DocumentSql("DELETE FROM DocumentModifier;");
    Answer({&OkCommand, &OkCommand});
    main_->RebuildDocumentDatabase();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"q-document-rebuild", "document-rebuilt"}));
    EXPECT_EQ(DocumentSql("SELECT DocumentName FROM DocumentModifier ORDER BY DocumentName;"),
              "failed\norphan\npaused\nunmarked\nwaiting\n");
    for (const SCase& one : cases)
        EXPECT_EQ(fs::exists(DocumentRoot() + "/" + one.name + "/runningjob"), one.keptOut) << one.name;
    while (list->GetCount() > 0) list->RemoveJobAt(0);
}

// The twins side by side: a rebuild without failures leaves an older error file alone, and a folder in
// the error file's place stays while the outcome is still told and the page shown.
TEST_F(InfoAreaCatalogRebuilds, TheErrorFileOfBothTwins) {
    struct SCase {
        bool material;
        const char* file;
        const char* question;
        const char* done;
        const char* withErrors;
        int32_t page;
    };
    for (const SCase& t : {SCase{true, "RemakeMaterialDB_Error.txt", "q-material-rebuild", "material-rebuilt",
                                 "material-rebuilt-with-errors", kPageMaterials},
                           SCase{false, "RemakeDocumentDB_Error.txt", "q-document-rebuild", "document-rebuilt",
                                 "document-rebuilt-with-errors", kPageDocuments}}) {
        SCOPED_TRACE(t.file);
        shown_.clear();
        Area();
        const std::string file = DocumentsFolder() + "/" + t.file;
        const std::string broken = (t.material ? MaterialRoot() : DocumentRoot()) + "/broken";
        fs::create_directories(DocumentsFolder());
        browsertest::WriteText(file, "older\r\n");
        const auto run = [&] { t.material ? main_->RebuildMaterialDatabase() : main_->RebuildDocumentDatabase(); };
        Answer({&OkCommand, &OkCommand});
        run();
        EXPECT_EQ(Shown(), (std::vector<std::string>{t.question, t.done}));
        EXPECT_EQ(Read(file), "older\r\n");

        fs::remove(file);
        fs::create_directories(file);
        Broken(broken);
        Area().ShowPage(kPageStart);
        Area().pageFlag = 0;
        Answer({&OkCommand, &OkCommand});
        run();
        EXPECT_EQ(Shown(), (std::vector<std::string>{t.question, t.done, t.question, t.withErrors}));
        EXPECT_TRUE(fs::is_directory(file));
        EXPECT_EQ(Area().GetShownPage(), t.page);
        EXPECT_EQ(Area().pageFlag, 1);
        fs::remove_all(broken);
        fs::remove_all(file);
    }
}

TEST_F(InfoAreaCatalogRebuilds, TheDocumentFolderRemakeReportsAndShowsTheDocumentPage) {
    Area();
    AddDocumentPackage(Documents(), DocumentRoot() + "/d1", "d1", browsertest::WinPath(DocumentRoot() + "/d1"));
    const auto documents = GetDocumentFeatureController(Area().documentController);
    if (documents) documents->GetDeleteButton()->SetEnabled(true);
    Answer({&OkCommand, &OkCommand});
    main_->RemakeDocumentFolders();
    if (documents) {
        EXPECT_FALSE(documents->GetDeleteButton()->IsEnabled()) << "the window's buttons asked again";
    }
    EXPECT_EQ(Shown(), (std::vector<std::string>{"q-document-folders", "document-folders-remade"}));
    EXPECT_EQ(Area().GetShownPage(), kPageDocuments);
    EXPECT_EQ(Area().pageFlag, 1);
    EXPECT_FALSE(fs::exists(DocumentsFolder() + "/RemakeDocumentDB_Error.txt"));
}

// Cancelling any of the confirmations leaves the catalogs, the work context, the page and the folder-tag
// marker as they were.
TEST_F(InfoAreaCatalogRebuilds, CancelChangesNothing) {
    Material("a/one", "one");
    RDInfoAreaController& area = Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    const std::string marker = MaterialDB() + "/changeFolderTag";
    browsertest::WriteText(marker, "");
    Material("b/two", "two");
    struct SCase {
        const char* name;
        void (RDMainViewController::*command)();
        const char* question;
    };
    for (const SCase& t : {SCase{"material rebuild", &RDMainViewController::RebuildMaterialDatabase, "q-material-rebuild"},
                           SCase{"document rebuild", &RDMainViewController::RebuildDocumentDatabase, "q-document-rebuild"},
                           SCase{"document folders", &RDMainViewController::RemakeDocumentFolders, "q-document-folders"},
                           SCase{"material folders", &RDMainViewController::RemakeMaterialFolders, "q-material-folders"},
                           SCase{"initialisation", &RDMainViewController::InitializeMaterials, "q-initialize"}}) {
        SCOPED_TRACE(t.name);
        shown_.clear();
        area.ShowPage(kPageStart);
        area.pageMode = 3;
        area.pageFlag = 0;
        area.workPath = Z("C:\\work");
        const std::string materials = Read(MaterialCatalog()), documents = FileState(DocumentCatalog());
        Answer({&CancelCommand});
        ((*main_).*t.command)();
        EXPECT_EQ(Shown(), std::vector<std::string>{t.question});
        EXPECT_EQ(Read(MaterialCatalog()), materials);
        EXPECT_EQ(FileState(DocumentCatalog()), documents);
        EXPECT_EQ(area.GetShownPage(), kPageStart);
        EXPECT_EQ(area.pageMode, 3);
        EXPECT_EQ(area.pageFlag, 0);
        EXPECT_EQ(U(area.workPath), "C:\\work");
        EXPECT_TRUE(fs::exists(marker));
    }
}

} // namespace


namespace {

using namespace infoareatest;

// A list that reloads after the rebuild meets a database failure: the exception ends the run inside it,
// after the user agreed.
TEST_F(InfoAreaCatalogRebuilds, ARebuildEndedByAnExceptionTellsItsFailureAndShowsThePageAgain) {
    Material("a/one", "one");
    RDInfoAreaController& area = Area();
    const auto fail = [](ZTEvent&) -> uint32_t { throw ZTDBException(5, __FILE__, __LINE__, "database is locked"); };
    boost::signals2::scoped_connection materials = Materials()->ConnectEvent(MaterialsReloadEvent.Get(), fail);
    boost::signals2::scoped_connection documents = Documents()->ConnectEvent(ZTDocumentManager::CatalogChangedEvent.Get(), fail);
    const struct {
        const char* name;
        void (RDMainViewController::*command)();
        std::vector<std::string> shown;
        int page;
    } cases[] = {
        {"material rebuild", &RDMainViewController::RebuildMaterialDatabase,
         {"q-material-rebuild", "material-rebuild-failed"}, kPageMaterials},
        {"document rebuild", &RDMainViewController::RebuildDocumentDatabase,
         {"q-document-rebuild", "document-rebuild-failed"}, kPageDocuments},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        shown_.clear();
        area.ShowPage(kPageStart);
        Answer({&OkCommand, &OkCommand});
        ((*main_).*t.command)();
        EXPECT_EQ(Shown(), t.shown);
        EXPECT_FALSE(shown_.empty() || shown_.back().progressOpen) << "the progress window closed before the alert";
        EXPECT_EQ(area.GetShownPage(), t.page);
    }
}

// The hub's own package as the program ships it: every catalog maintenance command of the application menu
// asks and reports in words.
class InfoAreaShippedMaintenanceTexts : public CatalogMaintenanceTest {
protected:
    void SetUp() override {
        CatalogMaintenanceTest::SetUp();
        DestroyResourceManager();
        InstallResourceServices();
        ZTResourceManager::Create(browsertest::WinPath(std::string(std::getenv("QV_TEST_BIN_DIR")) + "/resource"));
    }
    static std::string Text(uint32_t id) { return U(Rhodane::GetHubModuleText(id)); }
};

TEST_F(InfoAreaShippedMaintenanceTexts, EachCommandAsksWithItsQuestion) {
    Area();
    const struct {
        const char* name;
        void (RDMainViewController::*command)();
        uint32_t question;
    } cases[] = {
        {"material rebuild", &RDMainViewController::RebuildMaterialDatabase, 0x100a6},
        {"material folders", &RDMainViewController::RemakeMaterialFolders, 0x100ab},
        {"document rebuild", &RDMainViewController::RebuildDocumentDatabase, 0x100af},
        {"document folders", &RDMainViewController::RemakeDocumentFolders, 0x100b4},
        {"initialisation", &RDMainViewController::InitializeMaterials, 0x100b8},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        shown_.clear();
        Answer({&CancelCommand});
        ((*main_).*t.command)();
        ASSERT_EQ(Shown().size(), 1u) << "no question was asked";
        EXPECT_FALSE(Shown()[0].empty());
        EXPECT_EQ(Shown()[0], Text(t.question));
    }
}

// The start leaves an empty catalog file on a fresh data root; the rebuild registers the packages found
// since and says so.
TEST_F(InfoAreaShippedMaintenanceTexts, TheMaterialRebuildOnAFreshDataRootReportsItsOutcome) {
    Area();
    browsertest::WriteText(MaterialCatalog(), "");
    Material("Mine/one", "one");
    Material("Install/Group/two", "two");
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    EXPECT_EQ(Shown(), (std::vector<std::string>{Text(0x100a6), Text(0x100a9)}));
    EXPECT_EQ(MaterialSql("SELECT m.Path FROM MaterialModifier m ORDER BY m.Path;"), ".:Install:Group:two\n.:Mine:one\n");
    EXPECT_EQ(Area().GetShownPage(), kPageMaterials);
}

} // namespace
