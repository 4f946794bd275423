// The data folder moved to a chosen folder on a real data root: the material and document trees copied
// to the new place, the document whose folder file points into the old download folder relinked (its
// folder file in the new place and its catalog row read back with the sqlite3 tool), the other one left
// as it was, the new location stored; the refusals as a table; a cancel during the copy and one during
// the relink leaving the location, the catalog rows and the chosen folder as they were (and the same move
// asked again running); a link in the copied trees refusing the move; the move's lock held by a second
// process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTOperationRecord.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/MaterialRestoreRun.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "hub/tests/OpenHoldKit.h"
#include "testkit/CarriedTrees.h"
#include "testkit/ChildProcess.h"
#include "testkit/KillPoints.h"
#include "testkit/KilledStoreCheck.h"
#include "testkit/LibraryChecker.h"
#include "testkit/PackageCatalogChecker.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SiblingStates.h"
#include "testkit/SqliteTool.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaDataFolderMove.h"
#include "hub/import/RDMaterialTagImport.h"
#include "hub/materials/RDMaterialLocationPage.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

// A second process of the family moving the data: it holds the move's lock until told to let go.
QV_CHILD_MAIN(MoveLockHolder) {
    Zantor::RegisterProcessLocks(Zantor::ZTString("VANDREL"));
    Zantor::ZTInterProcessLock lock(Zantor::ZTString("ChangeDataFolderPathProcessLock"));
    if (!lock.TimedLock(false, Zantor::ZTTimeSecond(5.0))) return 3;
    testkit::ChildSend("ready");
    testkit::ChildReceive();
    lock.Unlock(false);
    return 0;
}

// The user as the progress windows ask: once the given number of cancellable progresses was seen (the
// material copy, the document copy, the relink), the next look of the one after them cancels: by the
// Escape key while no progress window shows, by the window's cancel button once it does.
struct SCancelScript {
    static inline RDInfoAreaController* controller = nullptr;
    static inline int cancelAfterCopies = -1;
    static inline int copiesSeen = 0;
    // Held weakly, so that the next copy's progress cannot take the ended one's address and pass unseen.
    static inline std::weak_ptr<ZTProgress> lastCopy;
    // In a child: the first look of the copy numbered pauseAtCopy once pauseWhenMade exists waits for a kill.
    static inline int pauseAtCopy = -1;
    static inline std::string pauseWhenMade;
    static bool Wants() {
        w32c::clock::Advance(200);
        if (!controller) return false;
        const std::shared_ptr<ZTProgress>& now = controller->copyProgress;
        if (now && lastCopy.lock() != now) {
            lastCopy = now;
            ++copiesSeen;
        }
        if (now && copiesSeen == pauseAtCopy && std::filesystem::exists(pauseWhenMade)) {
            testkit::ChildSend("paused");
            testkit::ChildReceive();
        }
        if (cancelAfterCopies < 0) return false;
        // During a copy: cancel the copy numbered cancelAfterCopies + 1; after the last copy: the relink.
        return cancelAfterCopies < 2 ? now && copiesSeen == cancelAfterCopies + 1
                                     : !now && copiesSeen == 2;
    }
    static bool Escape() { return Wants(); }
    // The open window's messages: the click on its cancel button.
    static int Drain() {
        const std::shared_ptr<ZTProgress> copy = controller ? controller->copyProgress : nullptr;
        if (copy && copy->GetWindowId() != 0 && Wants()) ZTProgressWindow::MarkCancelled(copy->GetWindowId());
        return 0;
    }
};

class InfoAreaDataFolderMove : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        InstallStrings(true, {{0x1600C2, "a-missing"},
                              {0x1600BB, "a-taken"},
                              {0x1600C1, "a-in-use"},
                              {0x1600C0, "a-job"},
                              {0x1600C6, "a-moved"},
                              {0x1600C4, "a-cancelled"},
                              {0x1600C3, "a-failed"},
                              {0x1600C5, "Copying"},
                              {0x1600BF, "Relinking"},
                              {0x1600E2, "a-uncarried %d"},
                              {0x1600BE, "a-recycled"},
                              {0x1600E3, "a-kept"},
                              {0x1600E5, "a-cut-removed"},
                              {0x1600E7, "a-import-discarded"},
                              {0x1600EA, "a-move-finished"},
                              {0x10085, "QuilvaneData"}});
        CreateProcessWindowRegistry(ZTString(hubwebviewtest::ConfigStore::kFamilyFolder));
        SProgressHooks hooks;
        hooks.isEscapeDown = &SCancelScript::Escape;
        hooks.drainMessages = &SCancelScript::Drain;
        SetProgressHooks(hooks);
        SCancelScript::cancelAfterCopies = -1;
        SCancelScript::copiesSeen = 0;
        SCancelScript::lastCopy.reset();
        ZTProgressWindow::Create();
        GetNamedString(DefaultDataFolder.Get(), oldRoot_);
        old_ = w32c::ToUnixPath(oldRoot_.GetView(), true);
        chosen_ = testkit::CurrentPrefix() + "/drive_c/Chosen";
        fs::create_directories(chosen_);
        moved_ = chosen_ + "/QuilvaneData";
    }
    void TearDown() override {
        SCancelScript::controller = nullptr;
        ZTProgressWindow::Destroy();
        SetProgressHooks(SProgressHooks{});
        DestroyProcessWindowRegistry();
        InfoAreaServiceTest::TearDown();
    }
    void Answer(testkit::ScriptedModal& script, size_t count) {
        for (size_t i = 0; i < count; ++i)
            script.Then([this](Legacy::SPlatformWindow* record) {
                texts_ += (texts_.empty() ? "" : ",") + hubwebviewtest::AlertBoxes::Text(record);
                Legacy::EndModalLoop(record, 1);
            });
    }
    static void WriteBytes(const std::string& path, size_t size) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i) out.put(char((i * 7 + 3) & 0xFF));
    }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static ZTString W(const std::string& path) { return browsertest::WinPath(path); }
    // Every path below root, relative and sorted, folders marked with a trailing "/"; links not followed.
    static std::vector<std::string> Listing(const std::string& root) {
        std::vector<std::string> out;
        if (!fs::exists(root)) return out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            out.push_back(fs::relative(e.path(), root).string() + (e.is_directory() && !e.is_symlink() ? "/" : ""));
        std::sort(out.begin(), out.end());
        return out;
    }

    // A document package under the documents root, registered; its folder file names folderText.
    void AddDocument(const std::string& name, const std::string& folderText) {
        AddDocumentPackage(Documents(), old_ + "/Document/" + name, name, Z(folderText));
    }
    std::shared_ptr<ZTDocumentManager> Documents() {
        auto model = controller_->GetDocumentManageModel();
        return model ? model->GetManager() : nullptr;
    }
    // The catalog's data paths, with ":" for each separator as the catalog keeps them.
    static std::string Kept(std::string path) {
        for (char& ch : path)
            if (ch == '\\') ch = ':';
        return path;
    }
    std::string Rows() {
        ZTString catalog, documents, tags;
        GetDocumentCatalogPaths(documents, catalog, tags);
        return testkit::Sqlite3(w32c::ToUnixPath(catalog.GetView(), true),
                                "SELECT DocumentPath FROM DocumentModifier ORDER BY DocumentPath;\n");
    }
    // The tree of the old place: materials of 0 bytes, 1 MiB, 1 MiB + 1 and an empty folder, and two
    // documents, one of them downloaded (its data in the old download folder).
    void MakeOldPlace() {
        WriteBytes(old_ + "/Material/m1/zero.bin", 0);
        WriteBytes(old_ + "/Material/m1/exact.bin", 1 << 20);
        WriteBytes(old_ + "/Material/m2/plus.bin", (1 << 20) + 1);
        fs::create_directories(old_ + "/Material/empty");
        WriteBytes(old_ + "/Document/DocumentDownload/d1/page.qvd", 5);
        AddDocument("down", U(oldRoot_) + "\\Document\\DocumentDownload\\d1");
        AddDocument("elsewhere", "C:\\Elsewhere\\d2");
    }
    void LoadRecords(RDInfoAreaController& c) {
        LoadAppConfig(c.currentConfig);
        LoadAppConfig(c.editedConfig);
        ASSERT_TRUE(c.currentConfig && c.editedConfig);
        c.currentConfig->dataFolderPath = oldRoot_;
        c.editedConfig->dataFolderPath = oldRoot_;
        c.editedConfig->kindlePreviewerPath = Z("C:\\Previewer\\previewer.exe");
    }
    static SAppConfig Stored() {
        std::shared_ptr<SAppConfig> config;
        LoadAppConfig(config);
        return config ? *config : SAppConfig{};
    }
    static std::string Named(const ZTIdentifier& id) {
        ZTString path;
        GetNamedString(id.Get(), path);
        return U(path);
    }

    // What a move killed while the catalog's records may name its copy leaves: a marked copy at the target and
    // its record, of the earlier plain form.
    void LeaveCopyTheRecordsMayName() const {
        WriteBytes(moved_ + "/Material/m1/exact.bin", 4);
        std::ofstream(moved_ + "/DataFolderMove.pending").close();
        std::ofstream(old_ + "/DataFolderMove.target", std::ios::binary) << "1\n" << U(W(moved_)) << "\nrelinking";
    }
    // What a killed move left, before the start: the library whole (each catalog as a cut writer's journal
    // leaves it once rolled back), or each finding at the copy the move's record on disk names.
    void ExpectKilledAsRecorded() const {
        const std::string scratch = testkit::CurrentPrefix() + "/rolled-back";
        testkit::LibraryPlaces library = ConfiguredDataRoot::LibraryStore();
        library.materialCatalog = testkit::RolledBackCopy(library.materialCatalog, scratch);
        library.documentCatalog = testkit::RolledBackCopy(library.documentCatalog, scratch);
        EXPECT_EQ(testkit::UnexplainedFindings(testkit::CheckLibrary(library),
                                               testkit::DataFolderMovePlaces(old_ + "/DataFolderMove.target")),
                  "")
            << "the library a killed move left";
    }
    // The library the start left whole, and the catalog of each of its document packages whole.
    void ExpectLiveLibraryWhole() const {
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckLibrary(ConfiguredDataRoot::LibraryStore()), "\n  "), "")
            << "the library the start left";
        for (const char* package : {"down", "elsewhere"}) {
            ZTString folder;
            GetNamedString(DocumentFolder.Get(), folder);
            AppendPath(folder, Z(package));
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(folder), "\n  "), "")
                << "the catalog of " << U(folder);
        }
    }

    // The next start undoes the move and says so: the old place stored, nothing left at the target, the records
    // naming the old place, the library whole.
    void ExpectStartUndoesTheMove() {
        texts_.clear();
        {
            testkit::ScriptedModal script;
            Answer(script, 1);
            SweepLeftDataFolderMove(Documents());
        }
        EXPECT_EQ(texts_.substr(0, texts_.find('\n')), "a-cut-removed") << texts_;
        EXPECT_EQ(U(Stored().dataFolderPath), "");
        EXPECT_FALSE(fs::exists(moved_));
        EXPECT_FALSE(fs::exists(old_ + "/DataFolderMove.target"));
        EXPECT_EQ(Rows(), Kept("C:\\Elsewhere\\d2\\page.qvd\n" + U(oldRoot_) + "\\Document\\DocumentDownload\\d1\\page.qvd\n"));
        ExpectLiveLibraryWhole();
    }
    // The move to chosen_ run in a forked child killed right after its step of that name.
    void KillMoveAfter(RDInfoAreaController& c, const char* step) {
        static std::string killedAfter;
        killedAfter = step;
        const std::string run = w32c::ToUnixPath(GetInterProcessFolder().GetView(), false);
        ASSERT_EQ(testkit::RunKilledAtPoint(1, [run] { testkit::OwnLockFiles(run); }, [&] {
                      SetDataFolderMoveStepHookForTests([](const char* at) {
                          if (killedAfter == at) testkit::KillPoint();
                      });
                      testkit::ScriptedModal script;
                      Answer(script, 1);
                      c.ChangeDataFolderPath(W(chosen_));
                  }),
                  -1);
    }

    ZTString oldRoot_;
    std::string old_, chosen_, moved_, texts_;
};

// The move run in a second process of the family that is killed during its copy.
struct KilledMove : InfoAreaDataFolderMove {
    void TestBody() override {}
    int Run(const std::vector<std::string>& args) {
        SetUp();
        auto c = ControllerWithModel();
        SCancelScript::controller = c.get();
        SCancelScript::pauseAtCopy = std::stoi(args.at(0));
        SCancelScript::pauseWhenMade = moved_ + args.at(1);
        LoadRecords(*c);
        c->ChangeDataFolderPath(W(chosen_));
        testkit::ChildSend("ended");
        return 0;
    }
};

QV_CHILD_MAIN(KilledDataFolderMove) { return KilledMove().Run(args); }

TEST_F(InfoAreaDataFolderMove, TheDataFolderMovesWithItsCatalogsConsistent) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    const std::string before = Rows();
    ASSERT_NE(before.find("DocumentDownload"), std::string::npos) << before;
    LoadRecords(*c);
    testkit::ScriptedModal script;
    Answer(script, 1);
    c->ChangeDataFolderPath(W(chosen_));
    EXPECT_EQ(texts_, "a-moved");
    EXPECT_EQ(c->dataFolderMoveCount, 1);
    EXPECT_FALSE(c->currentConfig || c->editedConfig);

    for (const char* file : {"/Material/m1/zero.bin", "/Material/m1/exact.bin", "/Material/m2/plus.bin",
                             "/Document/DocumentDownload/d1/page.qvd"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::exists(moved_ + file));
        EXPECT_EQ(ReadBytes(moved_ + file), ReadBytes(old_ + file));
    }
    EXPECT_TRUE(fs::is_directory(moved_ + "/Material/empty"));
    EXPECT_TRUE(fs::exists(old_ + "/Material/m1/exact.bin")) << "the old place stays";

    const std::string newRoot = U(W(moved_));
    ZTString text;
    ASSERT_TRUE(ReadDocumentFolderFile(W(moved_ + "/Document/down"), text));
    EXPECT_EQ(U(text), newRoot + "\\Document\\DocumentDownload\\d1");
    ASSERT_TRUE(ReadDocumentFolderFile(W(old_ + "/Document/down"), text));
    EXPECT_EQ(U(text), U(oldRoot_) + "\\Document\\DocumentDownload\\d1") << "the old place's file is untouched";
    ASSERT_TRUE(ReadDocumentFolderFile(W(moved_ + "/Document/elsewhere"), text));
    EXPECT_EQ(U(text), "C:\\Elsewhere\\d2");

    const std::string after = Rows();
    EXPECT_EQ(after, Kept(newRoot + "\\Document\\DocumentDownload\\d1\\page.qvd\nC:\\Elsewhere\\d2\\page.qvd\n"))
        << "one row per document, the downloaded one pointing into the new place";

    const SAppConfig stored = Stored();
    EXPECT_EQ(U(stored.dataFolderPath), newRoot);
    EXPECT_EQ(U(stored.oldDataFolderPath), U(oldRoot_));
    EXPECT_EQ(U(stored.kindlePreviewerPath), "C:\\Previewer\\previewer.exe");
    EXPECT_EQ(Named(MaterialFolder), newRoot + "\\Material");
    EXPECT_EQ(Named(DocumentFolder), newRoot + "\\Document");
}

// Under every state of the document catalog the move either ends with the downloaded document relinked
// into the new place, or fails and keeps the location: it never ends with a document that still points into
// the old place, which the quit recycles.
class InfoAreaDataFolderMoveUnderCatalogState : public InfoAreaDataFolderMove,
                                                public ::testing::WithParamInterface<testkit::SCatalogStateRow> {};

TEST_P(InfoAreaDataFolderMoveUnderCatalogState, NoMoveEndsWithADocumentLeftPointingIntoTheOldPlace) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    const std::string before = Rows();
    LoadRecords(*c);
    testkit::ScriptedModal script;
    Answer(script, 1);
    ZTString catalog, documents, tags;
    GetDocumentCatalogPaths(documents, catalog, tags);
    {
        testkit::CatalogStateHold state(GetParam(),
                                        testkit::DocumentCatalogPlace("VANDREL", w32c::ToUnixPath(catalog.GetView(), true)));
        c->ChangeDataFolderPath(W(chosen_));
    }
    const std::string newRoot = U(W(moved_));
    if (c->dataFolderMoveCount == 0) {
        EXPECT_EQ(U(Stored().dataFolderPath), U(oldRoot_)) << texts_;
        EXPECT_EQ(Rows(), before);
        return;
    }
    EXPECT_EQ(texts_, "a-moved");
    EXPECT_EQ(U(Stored().dataFolderPath), newRoot);
    ZTString text;
    ASSERT_TRUE(ReadDocumentFolderFile(W(moved_ + "/Document/down"), text));
    EXPECT_EQ(U(text), newRoot + "\\Document\\DocumentDownload\\d1");
    EXPECT_NE(Rows().find(Kept(newRoot + "\\Document\\DocumentDownload\\d1")), std::string::npos) << Rows();
}

INSTANTIATE_TEST_SUITE_P(EveryState, InfoAreaDataFolderMoveUnderCatalogState, ::testing::ValuesIn(testkit::kCatalogStates),
                         [](const ::testing::TestParamInfo<testkit::SCatalogStateRow>& info) {
                             return "Row" + std::to_string(info.index);
                         });

TEST_F(InfoAreaDataFolderMove, ACancelLeavesTheLocationAndTheCatalogAsTheyWere) {
    // 0: during the material copy, 1: during the document copy, 2: during the relink.
    const struct {
        int cancelAfterCopies;
        const char* alert;
    } cases[] = {{0, "a-cancelled"}, {1, "a-cancelled"}, {2, "a-failed"}};
    auto c = ControllerWithModel();
    MakeOldPlace();
    const std::string before = Rows();
    const std::string materials = Named(MaterialFolder);
    SCancelScript::controller = c.get();
    const auto oldPlace = Listing(old_);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.cancelAfterCopies);
        texts_.clear();
        SCancelScript::cancelAfterCopies = k.cancelAfterCopies;
        SCancelScript::copiesSeen = 0;
        SCancelScript::lastCopy.reset();
        LoadRecords(*c);
        testkit::ScriptedModal script;
        Answer(script, 1);
        c->ChangeDataFolderPath(W(chosen_));
        EXPECT_EQ(texts_, k.alert);
        EXPECT_EQ(c->dataFolderMoveCount, 0);
        EXPECT_EQ(Rows(), before);
        EXPECT_EQ(U(Stored().dataFolderPath), U(oldRoot_));
        EXPECT_EQ(U(Stored().kindlePreviewerPath), "C:\\Previewer\\previewer.exe") << "the other settings are kept";
        EXPECT_EQ(Named(MaterialFolder), materials);
        EXPECT_EQ(Listing(old_), oldPlace);
        EXPECT_EQ(Listing(chosen_), std::vector<std::string>{}) << "what the move made is taken away";
    }
    // The same move asked again finds its target free.
    texts_.clear();
    SCancelScript::cancelAfterCopies = -1;
    LoadRecords(*c);
    testkit::ScriptedModal script;
    Answer(script, 1);
    c->ChangeDataFolderPath(W(chosen_));
    EXPECT_EQ(texts_, "a-moved");
    EXPECT_TRUE(fs::exists(moved_ + "/Material/m2/plus.bin"));
}

TEST_F(InfoAreaDataFolderMove, ACancelIntoAnExistingDataFolderLeavesItAsItWas) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    fs::create_directories(moved_);
    WriteBytes(moved_ + "/mine.txt", 3);
    SCancelScript::controller = c.get();
    SCancelScript::cancelAfterCopies = 1;
    LoadRecords(*c);
    testkit::ScriptedModal script;
    Answer(script, 1);
    c->ChangeDataFolderPath(W(moved_));
    EXPECT_EQ(texts_, "a-cancelled");
    EXPECT_EQ(Listing(chosen_), (std::vector<std::string>{"QuilvaneData/", "QuilvaneData/mine.txt"}))
        << "the chosen folder stays with what it held, the copied roots go";
    EXPECT_FALSE(IsFileHidden(W(moved_)));
}

// A link in a copied tree, to a folder above it or to one elsewhere, is never walked through: the move is
// refused with the link named, nothing stays at the new place, and once the link is gone the move runs.
TEST_F(InfoAreaDataFolderMove, ALinkInTheTreeRefusesTheMoveNamingIt) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    const std::string elsewhere = testkit::CurrentPrefix() + "/drive_c/Elsewhere";
    WriteBytes(elsewhere + "/private.txt", 9);
    const struct {
        const char* link;
        std::string target;
    } cases[] = {{"/Material/m1/loop", old_ + "/Material"}, {"/Material/m2/ext", elsewhere},
                 {"/Document/file-link", elsewhere + "/private.txt"}};
    const auto oldPlace = Listing(old_);
    const std::string rows = Rows();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.link);
        ASSERT_EQ(symlink(k.target.c_str(), (old_ + k.link).c_str()), 0);
        texts_.clear();
        LoadRecords(*c);
        testkit::ScriptedModal script;
        Answer(script, 1);
        c->ChangeDataFolderPath(W(chosen_));
        EXPECT_EQ(texts_, "a-uncarried 1\n" + old_ + k.link) << "named as the host names it";
        EXPECT_EQ(Listing(chosen_), std::vector<std::string>{});
        EXPECT_EQ(U(Stored().dataFolderPath), U(oldRoot_));
        EXPECT_EQ(c->dataFolderMoveCount, 0);
        fs::remove(old_ + k.link);
        EXPECT_EQ(Listing(old_), oldPlace);
        EXPECT_EQ(Rows(), rows);
    }
    texts_.clear();
    LoadRecords(*c);
    testkit::ScriptedModal script;
    Answer(script, 1);
    c->ChangeDataFolderPath(W(chosen_));
    EXPECT_EQ(texts_, "a-moved");
}

TEST_F(InfoAreaDataFolderMove, RefusalsKeepTheLocationAndSaveTheOtherSettings) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    const std::string before = Rows();
    testkit::ScriptedModal script;

    // A folder that does not exist.
    LoadRecords(*c);
    Answer(script, 1);
    c->ChangeDataFolderPath(W(chosen_ + "/none"));
    EXPECT_EQ(texts_, "a-missing");
    EXPECT_EQ(U(Stored().kindlePreviewerPath), "");

    // A target that already holds a root, even an empty one.
    texts_.clear();
    fs::create_directories(moved_ + "/Document");
    Answer(script, 1);
    c->ChangeDataFolderPath(W(chosen_));
    EXPECT_EQ(texts_, "a-taken");
    EXPECT_EQ(U(Stored().kindlePreviewerPath), "C:\\Previewer\\previewer.exe");
    EXPECT_EQ(U(Stored().dataFolderPath), U(oldRoot_));
    fs::remove_all(moved_);

    // The current folder again: only the settings are stored.
    texts_.clear();
    LoadRecords(*c);
    c->editedConfig->kindlePreviewerPath = Z("C:\\Other.exe");
    c->ChangeDataFolderPath(oldRoot_);
    EXPECT_EQ(texts_, "");
    EXPECT_EQ(U(Stored().kindlePreviewerPath), "C:\\Other.exe");
    EXPECT_FALSE(fs::exists(moved_));

    // A job waiting in the list.
    LoadRecords(*c);
    ASSERT_TRUE(c->GetJobManagementController());
    ASSERT_TRUE(c->GetJobManagementController()->AddPreinstallDownloadJob(ZTString(), ZTString(), ZTString(), 1, 0));
    Answer(script, 1);
    c->ChangeDataFolderPath(W(chosen_));
    EXPECT_EQ(texts_, "a-job");
    EXPECT_FALSE(fs::exists(moved_ + "/Material")) << "nothing is copied";
    EXPECT_EQ(Rows(), before);
}

// A move killed during its copy leaves partial roots at the target; asked again, the move clears them and
// runs, and the new place holds the library as it was.
struct SKillPoint {
    const char* copy;  // 1 the material copy, 2 the document copy
    const char* made;  // the kill comes once this is at the target
};

class InfoAreaKilledDataFolderMove : public InfoAreaDataFolderMove,
                                     public ::testing::WithParamInterface<SKillPoint> {};

TEST_P(InfoAreaKilledDataFolderMove, IsCompletedWhenAskedAgain) {
    const SKillPoint k = GetParam();
    auto c = ControllerWithModel();
    MakeOldPlace();
    const auto materials = Listing(old_ + "/Material"), documents = Listing(old_ + "/Document");
    {
        testkit::ChildProcess child("KilledDataFolderMove", {k.copy, k.made});
        ASSERT_EQ(child.Expect(60000), "paused");
        child.Kill();
        child.Wait();
    }
    ASSERT_TRUE(fs::exists(moved_ + k.made)) << "the kill came during the copy";
    EXPECT_EQ(U(Stored().dataFolderPath), "");
    LoadRecords(*c);
    testkit::ScriptedModal script;
    Answer(script, 1);
    c->ChangeDataFolderPath(W(chosen_));
    EXPECT_EQ(texts_, "a-moved");
    EXPECT_EQ(Listing(moved_ + "/Material"), materials);
    const auto movedDocuments = Listing(moved_ + "/Document");
    // The relink rewrites the package files of a relinked document; its data stays as it was.
    for (const std::string& entry : documents)
        EXPECT_TRUE(std::binary_search(movedDocuments.begin(), movedDocuments.end(), entry)) << entry;
    for (const char* file : {"/Material/m1/exact.bin", "/Material/m2/plus.bin", "/Document/DocumentDownload/d1/page.qvd",
                             "/Document/down/page.qvd", "/Document/elsewhere/page.qvd"})
        EXPECT_EQ(ReadBytes(moved_ + file), ReadBytes(old_ + file)) << file;
    for (const auto& entry : fs::directory_iterator(moved_))
        EXPECT_TRUE(entry.path().filename() == "Material" || entry.path().filename() == "Document")
            << "left at the new place: " << entry.path();
    const std::string newRoot = U(W(moved_));
    EXPECT_EQ(Rows(), Kept(newRoot + "\\Document\\DocumentDownload\\d1\\page.qvd\nC:\\Elsewhere\\d2\\page.qvd\n"));
    EXPECT_EQ(U(Stored().dataFolderPath), newRoot);
}

INSTANTIATE_TEST_SUITE_P(KillPoints, InfoAreaKilledDataFolderMove,
                         ::testing::Values(SKillPoint{"1", "/Material/m1"}, SKillPoint{"1", "/Material/m2/plus.bin"},
                                           SKillPoint{"2", "/Document/down"}));

// The move killed at every point of its table (each of its own steps, each entry copied, each step of its
// record's, the stored location's and the registration's writes), each on a fresh data root: after the next
// start the old place is the library with nothing of the move left at the target, or the new place is, whole
// and stored, with the catalog's rows pointing into it; whatever the start took away or left it said, with its
// place. A point that leaves the rows naming the copy runs again with a document saved into the copy before
// that start, once by the safe save and once in place at its own size: the start keeps the edit by finishing
// the move.
TEST_F(InfoAreaDataFolderMove, AMoveKilledAtEveryPointIsUndoneOrFinishedByTheNextStart) {
    const auto killedAt = [this](int point) {
        auto c = ControllerWithModel();
        MakeOldPlace();
        LoadRecords(*c);
        const std::string run = w32c::ToUnixPath(GetInterProcessFolder().GetView(), false);
        return testkit::RunKilledAtPoint(point, [run] { testkit::OwnLockFiles(run); }, [&] {
            SetDataFolderMoveStepHookForTests([](const char*) { testkit::KillPoint(); });
            ZTTemporaryFilePath::SetStepHookForTests([](const char*) { testkit::KillPoint(); });
            ZTOperationRecord::SetStepHookForTests([](std::string_view) { testkit::KillPoint(); });
            testkit::ScriptedModal script;
            Answer(script, 1);
            c->ChangeDataFolderPath(W(chosen_));
        });
    };
    const int points = killedAt(0);
    ASSERT_GT(points, 10) << "the move's table";
    // Each point on a data root of its own.
    const auto onFreshRoot = [this](const std::function<void()>& body) {
        TearDown();
        {
            const testkit::TempPrefix fresh;
            SetUp();
            body();
            TearDown();
        }
        SetUp();
    };
    enum class Edit { kNone, kSafeSave, kInPlace };
    const std::string edited = "/Document/DocumentDownload/d1/page.qvd";
    int namingCopy = 0;
    // Whether the kill left the catalog's rows naming the copy while the old location stayed stored.
    const auto killAndStart = [&](int point, Edit edit) {
        bool named = false;
        onFreshRoot([&] {
            SCOPED_TRACE("killed at point " + std::to_string(point) + " of " + std::to_string(points) +
                         (edit == Edit::kNone ? "" : edit == Edit::kSafeSave ? ", then saved into the copy"
                                                                              : ", then written into the copy in place"));
            const std::string newRoot = U(W(moved_));
            ASSERT_EQ(killedAt(point), -1) << "the point was not reached";
            ExpectKilledAsRecorded();
            const auto materials = Listing(old_ + "/Material");
            const std::string storedAfterKill = U(Stored().dataFolderPath);
            // Something of a move that was not stored is left at the target: the start takes it away and says so.
            const bool left = fs::exists(moved_) && storedAfterKill.empty();
            named = storedAfterKill.empty() && Rows().find(Kept(newRoot)) != std::string::npos;
            // Once stored, the move's record lives until the user was told of the move.
            const bool untold = !storedAfterKill.empty() && fs::exists(old_ + "/DataFolderMove.target");
            if (edit != Edit::kNone) {
                ASSERT_TRUE(named);
                if (edit == Edit::kSafeSave) {
                    ZTTemporaryFilePath save(W(moved_ + edited));
                    std::ofstream(w32c::ToUnixPath(save.GetWritePath().GetView(), true), std::ios::binary) << "saved";
                    save.Commit();
                } else {
                    std::ofstream(moved_ + edited, std::ios::binary | std::ios::in) << "edits";
                }
            }
            const std::string content = ReadBytes(moved_ + edited);
            // The next start: the stored folders registered, then the sweep.
            RegisterDataFolders();
            texts_.clear();
            {
                testkit::ScriptedModal script;
                Answer(script, left || untold ? 1 : 0);
                SweepLeftDataFolderMove(Documents());
            }
            EXPECT_FALSE(fs::exists(old_ + "/DataFolderMove.target")) << "the record stays";
            const std::string stored = U(Stored().dataFolderPath);
            if (stored.empty()) {
                EXPECT_EQ(edit, Edit::kNone) << "the edit went with the copy";
                EXPECT_FALSE(fs::exists(moved_)) << "left at the target: " << testing::PrintToString(Listing(moved_));
                if (left) {
                    EXPECT_NE(texts_.find("a-cut-removed"), std::string::npos) << "untold: " << texts_;
                }
                EXPECT_EQ(Rows(), Kept("C:\\Elsewhere\\d2\\page.qvd\n" + U(oldRoot_) + "\\Document\\DocumentDownload\\d1\\page.qvd\n"));
            } else {
                EXPECT_EQ(stored, newRoot);
                EXPECT_EQ(Listing(moved_ + "/Material"), materials);
                EXPECT_FALSE(fs::exists(moved_ + "/DataFolderMove.pending")) << "the move's marker stays in the library";
                EXPECT_EQ(Rows(), Kept(newRoot + "\\Document\\DocumentDownload\\d1\\page.qvd\nC:\\Elsewhere\\d2\\page.qvd\n"));
                EXPECT_EQ(ReadBytes(moved_ + edited), content) << "the edit was lost";
                EXPECT_EQ(Named(DocumentFolder), newRoot + "\\Document") << "the start goes on in the old place";
                // The old folders stay where they are, and a user not told of the move yet is told where.
                if (untold || edit != Edit::kNone) {
                    EXPECT_NE(texts_.find(edit == Edit::kNone ? "a-kept" : "a-move-finished"), std::string::npos)
                        << "untold: " << texts_;
                    EXPECT_NE(texts_.find(old_), std::string::npos) << "its place untold: " << texts_;
                }
            }
            EXPECT_EQ(Listing(old_ + "/Material"), materials) << "the old place changed";
            ExpectLiveLibraryWhole();
        });
        return named;
    };
    for (int point = 1; point <= points && !HasFailure(); ++point) {
        if (!killAndStart(point, Edit::kNone) || HasFailure()) continue;
        ++namingCopy;
        for (const Edit edit : {Edit::kSafeSave, Edit::kInPlace}) killAndStart(point, edit);
    }
    EXPECT_GT(namingCopy, 0) << "no point left the rows naming the copy";
}

// A move killed while the catalog's records may name its copy: a start that cannot point them back (here without
// the document catalog) keeps the copy and the record for a later start, which does and then removes the copy.
TEST_F(InfoAreaDataFolderMove, ACopyTheRecordsMayNameWaitsForAStartThatCanPointThemBack) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    WriteBytes(moved_ + "/Material/m1/exact.bin", 4);
    std::ofstream(moved_ + "/DataFolderMove.pending").close();
    std::ofstream(old_ + "/DataFolderMove.target", std::ios::binary) << "1\n" << U(W(moved_)) << "\nrelinking";
    SweepLeftDataFolderMove();
    EXPECT_TRUE(fs::exists(moved_ + "/Material/m1/exact.bin")) << "taken without pointing the records back";
    EXPECT_TRUE(fs::exists(old_ + "/DataFolderMove.target"));
    texts_.clear();
    {
        testkit::ScriptedModal script;
        Answer(script, 1);
        SweepLeftDataFolderMove(Documents());
    }
    EXPECT_NE(texts_.find("a-cut-removed"), std::string::npos) << texts_;
    EXPECT_FALSE(fs::exists(moved_));
    EXPECT_FALSE(fs::exists(old_ + "/DataFolderMove.target"));
    EXPECT_EQ(Rows(), Kept("C:\\Elsewhere\\d2\\page.qvd\n" + U(oldRoot_) + "\\Document\\DocumentDownload\\d1\\page.qvd\n"));
    ZTString text;
    ASSERT_TRUE(ReadDocumentFolderFile(W(old_ + "/Document/down"), text));
    EXPECT_EQ(U(text), U(oldRoot_) + "\\Document\\DocumentDownload\\d1") << "the old place's file changed";
}

// The move's record damaged in one byte (its step, its first line), in its earlier plain form or as an operation
// record (a step this build does not know, a relinked step without the copy's print, the flag, no target)
// beside a marked copy: the start cannot tell what the copy is, so it takes nothing away, keeps the record and
// says so, naming it.
TEST_F(InfoAreaDataFolderMove, ADamagedRecordIsKeptAndToldWithItsPlace) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    const std::string record = old_ + "/DataFolderMove.target";
    const std::string target = "target=" + U(W(moved_)) + "\n";
    // The earlier plain form's bytes, or an operation record's state (after "state:").
    for (const std::string& bytes :
         {"1\n" + U(W(moved_)) + "\nrelinkinG", "2\n" + U(W(moved_)), std::string(),
          "state:made=1\n" + target + "step=relinkeD\n", "state:made=1\n" + target + "step=relinked\n",
          "state:made=2\n" + target + "step=copying\n", std::string("state:made=1\nstep=copying\n")}) {
        SCOPED_TRACE(bytes);
        WriteBytes(moved_ + "/Material/m1/exact.bin", 4);
        std::ofstream(moved_ + "/DataFolderMove.pending").close();
        if (bytes.rfind("state:", 0) == 0) {
            fs::remove(record);
            ZTOperationRecord(W(record), "data folder move", bytes.substr(6));
        } else {
            std::ofstream(record, std::ios::binary) << bytes;
        }
        texts_.clear();
        {
            testkit::ScriptedModal script;
            Answer(script, 1);
            SweepLeftDataFolderMove(Documents());
        }
        EXPECT_NE(texts_.find("a-failed"), std::string::npos) << "untold: " << texts_;
        EXPECT_NE(texts_.find("DataFolderMove.target"), std::string::npos) << "its place untold: " << texts_;
        EXPECT_TRUE(fs::exists(record)) << "the record went";
        EXPECT_TRUE(fs::exists(moved_ + "/Material/m1/exact.bin"));
        fs::remove_all(moved_);
    }
}

// The same with a catalog another program holds in its write: the start keeps the copy and the record, and says
// so, naming the copy; once the catalog is free a later start points the records back and removes it.
TEST_F(InfoAreaDataFolderMove, ACopyKeptForALaterStartIsTold) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    LeaveCopyTheRecordsMayName();
    ZTString catalog, documents, tags;
    GetDocumentCatalogPaths(documents, catalog, tags);
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "the catalog held" : "the catalog free");
        texts_.clear();
        {
            testkit::CatalogStateHold state(testkit::kCatalogStates[held ? 1 : 0],
                                            testkit::DocumentCatalogPlace("VANDREL", w32c::ToUnixPath(catalog.GetView(), true)));
            testkit::ScriptedModal script;
            Answer(script, 1);
            SweepLeftDataFolderMove(Documents());
        }
        EXPECT_EQ(fs::exists(moved_ + "/Material/m1/exact.bin"), held);
        EXPECT_EQ(fs::exists(old_ + "/DataFolderMove.target"), held);
        EXPECT_NE(texts_.find(held ? "a-failed" : "a-cut-removed"), std::string::npos) << "untold: " << texts_;
        EXPECT_NE(texts_.find(moved_), std::string::npos) << "its place untold: " << texts_;
    }
}

// A copy kept for a later start (its catalog was held then) and a move asked to another folder before that
// start: the move settles the kept copy first, as a start does, and says so; nothing of it is left untold.
TEST_F(InfoAreaDataFolderMove, ACopyKeptForALaterStartIsSettledBeforeAnotherMove) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    LeaveCopyTheRecordsMayName();
    const std::string other = testkit::CurrentPrefix() + "/drive_c/Other";
    fs::create_directories(other);
    testkit::ScriptedModal script;
    Answer(script, 2);
    c->ChangeDataFolderPath(W(other));
    EXPECT_EQ(texts_.substr(0, texts_.find('\n')), "a-cut-removed") << texts_;
    EXPECT_NE(texts_.find("a-moved"), std::string::npos) << texts_;
    EXPECT_FALSE(fs::exists(moved_)) << "the kept copy was left untold";
    EXPECT_FALSE(fs::exists(old_ + "/DataFolderMove.target"));
    EXPECT_EQ(U(Stored().dataFolderPath), U(W(other + "/QuilvaneData")));
}

// A move killed once its relink committed, its copy kept by a start whose catalog was held, and a document then
// saved into the copy, which the catalog's records name: the same move asked again finishes the cut one for the
// saved work and goes no further, so that it neither clears the copy it finished nor puts the old place back.
TEST_F(InfoAreaDataFolderMove, AMoveAskedAgainOverACopyFinishedForItsEditsKeepsThem) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    KillMoveAfter(*c, "relinked");
    RegisterDataFolders();
    ZTString catalog, documents, tags;
    GetDocumentCatalogPaths(documents, catalog, tags);
    {
        testkit::CatalogStateHold state(testkit::kCatalogStates[1],
                                        testkit::DocumentCatalogPlace("VANDREL", w32c::ToUnixPath(catalog.GetView(), true)));
        testkit::ScriptedModal script;
        Answer(script, 1);
        SweepLeftDataFolderMove(Documents());
    }
    ASSERT_TRUE(fs::exists(old_ + "/DataFolderMove.target")) << texts_;
    const std::string edited = moved_ + "/Document/DocumentDownload/d1/page.qvd";
    std::ofstream(edited, std::ios::binary | std::ios::in) << "edits";
    const std::string content = ReadBytes(edited);
    LoadRecords(*c);
    c->editedConfig->kindlePreviewerPath = Z("C:\\Other\\previewer.exe");
    texts_.clear();
    {
        testkit::ScriptedModal script;
        Answer(script, 1);
        c->ChangeDataFolderPath(W(chosen_));
    }
    EXPECT_EQ(texts_.substr(0, texts_.find('\n')), "a-move-finished") << texts_;
    EXPECT_EQ(ReadBytes(edited), content) << "the saved work was lost";
    const SAppConfig stored = Stored();
    EXPECT_EQ(U(stored.dataFolderPath), U(W(moved_)));
    EXPECT_EQ(U(stored.kindlePreviewerPath), "C:\\Other\\previewer.exe");
    EXPECT_FALSE(fs::exists(old_ + "/DataFolderMove.target"));
    EXPECT_FALSE(fs::exists(moved_ + "/DataFolderMove.pending"));
    EXPECT_TRUE(fs::exists(old_ + "/Material/m1/exact.bin")) << "the old place stays";
    EXPECT_EQ(Rows(), Kept(U(W(moved_)) + "\\Document\\DocumentDownload\\d1\\page.qvd\nC:\\Elsewhere\\d2\\page.qvd\n"));
    ExpectLiveLibraryWhole();
}

// A move killed once its relink committed, and a document of the copy then written in place at its own size by a
// program that sets its last-write time back as it was: the start still sees the copy changed and finishes the
// move; with the copy untouched it undoes it.
TEST_F(InfoAreaDataFolderMove, AnEditThatKeepsItsSizeAndTimeStillFinishesTheMove) {
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "written in place" : "untouched");
        TearDown();
        {
        const testkit::TempPrefix fresh;
        SetUp();
        auto c = ControllerWithModel();
        MakeOldPlace();
        LoadRecords(*c);
        KillMoveAfter(*c, "relinked");
        const std::string edited = moved_ + "/Document/DocumentDownload/d1/page.qvd";
        const std::string before = ReadBytes(edited);
        if (edit) {
            const auto written = fs::last_write_time(edited);
            std::ofstream(edited, std::ios::binary | std::ios::in) << "edits";
            fs::last_write_time(edited, written);
        }
        const std::string content = ReadBytes(edited);
        ASSERT_EQ(content.size(), before.size());
        RegisterDataFolders();
        texts_.clear();
        {
            testkit::ScriptedModal script;
            Answer(script, 1);
            SweepLeftDataFolderMove(Documents());
        }
        EXPECT_EQ(texts_.substr(0, texts_.find('\n')), edit ? "a-move-finished" : "a-cut-removed") << texts_;
        EXPECT_EQ(U(Stored().dataFolderPath), edit ? U(W(moved_)) : "");
        if (edit) {
            EXPECT_EQ(ReadBytes(edited), content) << "the edit was lost";
        }
        EXPECT_EQ(fs::exists(moved_), edit);
        ExpectLiveLibraryWhole();
        TearDown();
        }
        SetUp();
    }
}

// A move killed once its relink committed, and then a document saved into the copy and the copy's material folder
// taken away: the start finishes the move for the saved work and tells where the old folders stayed, instead of
// dropping the record without a word and leaving the records naming the copy.
TEST_F(InfoAreaDataFolderMove, ACopyWithWorkSavedAndARootTakenAwayIsFinishedAndTold) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    KillMoveAfter(*c, "relinked");
    const std::string edited = moved_ + "/Document/DocumentDownload/d1/page.qvd";
    std::ofstream(edited, std::ios::binary | std::ios::in) << "edits";
    const std::string content = ReadBytes(edited);
    fs::remove_all(moved_ + "/Material");
    const auto materials = Listing(old_ + "/Material");
    RegisterDataFolders();
    texts_.clear();
    {
        testkit::ScriptedModal script;
        Answer(script, 1);
        SweepLeftDataFolderMove(Documents());
    }
    EXPECT_EQ(texts_.substr(0, texts_.find('\n')), "a-move-finished") << texts_;
    EXPECT_NE(texts_.find(old_), std::string::npos) << "the old place untold: " << texts_;
    EXPECT_EQ(U(Stored().dataFolderPath), U(W(moved_)));
    EXPECT_EQ(ReadBytes(edited), content) << "the saved work was lost";
    EXPECT_FALSE(fs::exists(old_ + "/DataFolderMove.target"));
    EXPECT_FALSE(fs::exists(moved_ + "/DataFolderMove.pending"));
    EXPECT_EQ(Listing(old_ + "/Material"), materials) << "the old place changed";
    EXPECT_EQ(Rows(), Kept(U(W(moved_)) + "\\Document\\DocumentDownload\\d1\\page.qvd\nC:\\Elsewhere\\d2\\page.qvd\n"));
}

// The relink's unit of work undone after the record took the copy's print (here its write reports a failure once
// the state is on disk), and the move killed while it takes its copy away (held in the open of a folder of the
// copy): the start undoes the move, and stores no part of a copy as the data folder.
TEST_F(InfoAreaDataFolderMove, ACopyTakenAwayAfterAnUndoneRelinkIsNeverFinished) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    static std::string record, failed;
    record = old_ + "/DataFolderMove.target";
    failed = testkit::CurrentPrefix() + "/relink-failed";
    hubtest::OpenHold hold;
    std::thread killer([&] {
        if (!hold.Watch(moved_ + "/Material/m1", 20000, true) || !hold.HoldAfter(failed, 20000)) return;
        std::ifstream in(failed);
        pid_t child = 0;
        if (in >> child && child > 0) kill(child, SIGKILL);
        hold.Release();
    });
    const std::string run = w32c::ToUnixPath(GetInterProcessFolder().GetView(), false);
    const int killed = testkit::RunKilledAtPoint(0, [run] { testkit::OwnLockFiles(run); }, [&] {
        ZTOperationRecord::SetStepHookForTests([](std::string_view) {
            if (fs::exists(failed) || ReadBytes(record).find("step=relinked\n") == std::string::npos) return;
            std::ofstream(failed) << getpid();
            throw ZTFileException(104, __FILE__, __LINE__, "the record's write reported failing", W(record));
        });
        testkit::ScriptedModal script;
        Answer(script, 1);
        c->ChangeDataFolderPath(W(chosen_));
    });
    hold.Release();
    killer.join();
    ASSERT_EQ(killed, -1) << hold.Why();
    RegisterDataFolders();
    ExpectStartUndoesTheMove();
}

// A move killed once its relink committed, and the start that undoes it killed in turn while it takes the copy
// away (held in the open of a folder of the copy once the records were pointed back): the next start still
// undoes the move, and stores no part of a copy as the data folder.
TEST_F(InfoAreaDataFolderMove, AStartKilledWhileItTakesTheCopyAwayIsUndoneByTheNext) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    KillMoveAfter(*c, "relinked");
    const std::string newRoot = U(W(moved_)), pidFile = testkit::CurrentPrefix() + "/sweep.pid";
    ASSERT_NE(Rows().find(Kept(newRoot)), std::string::npos) << "the records do not name the copy";
    RegisterDataFolders();
    hubtest::OpenHold hold;
    ASSERT_TRUE(hold.Watch(moved_ + "/Material/m1", 5000, true)) << hold.Why();
    std::thread killer([&] {
        while (hold.HoldNext(20000)) {
            if (Rows().find(Kept(newRoot)) != std::string::npos) continue;
            std::ifstream in(pidFile);
            pid_t child = 0;
            if (in >> child && child > 0) kill(child, SIGKILL);
            break;
        }
        hold.Release();
    });
    const std::string run = w32c::ToUnixPath(GetInterProcessFolder().GetView(), false);
    const int killed = testkit::RunKilledAtPoint(0, [run] { testkit::OwnLockFiles(run); }, [&] {
        std::ofstream(pidFile) << getpid();
        testkit::ScriptedModal script;
        Answer(script, 1);
        SweepLeftDataFolderMove(Documents());
    });
    killer.join();
    ASSERT_EQ(killed, -1) << hold.Why();
    ASSERT_TRUE(fs::exists(moved_)) << "nothing left to try";
    ExpectStartUndoesTheMove();
}

// A move killed once the catalog's records named its copy, and the copy then taken away by the user before the
// next start: that start still points the records back into the library's place.
TEST_F(InfoAreaDataFolderMove, RecordsNamingACopyTheUserRemovedArePointedBack) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    fs::create_directories(moved_);
    fs::copy(old_ + "/Material", moved_ + "/Material", fs::copy_options::recursive);
    fs::copy(old_ + "/Document", moved_ + "/Document", fs::copy_options::recursive);
    ASSERT_EQ(RDInfoAreaController::RelinkMovedDocuments(Documents(), nullptr, W(moved_), oldRoot_), 1);
    ASSERT_EQ(Rows(), Kept(U(W(moved_)) + "\\Document\\DocumentDownload\\d1\\page.qvd\nC:\\Elsewhere\\d2\\page.qvd\n"));
    Documents()->ReleaseAllModels();
    fs::remove_all(moved_);
    std::ofstream(old_ + "/DataFolderMove.target", std::ios::binary) << "1\n" << U(W(moved_)) << "\nrelinking";
    SweepLeftDataFolderMove(Documents());
    EXPECT_EQ(Rows(), Kept("C:\\Elsewhere\\d2\\page.qvd\n" + U(oldRoot_) + "\\Document\\DocumentDownload\\d1\\page.qvd\n"));
    EXPECT_FALSE(fs::exists(old_ + "/DataFolderMove.target"));
}

// A start's own removal of a cut move's copy killed after the marker went: the record still names the empty
// folder the move made, which the next start removes and tells.
TEST_F(InfoAreaDataFolderMove, AnEmptyTargetLeftByAKilledRecoveryIsRemovedAndTold) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    fs::create_directories(moved_);
    std::ofstream(old_ + "/DataFolderMove.target", std::ios::binary) << "1\n" << U(W(moved_)) << "\nrelinking";
    texts_.clear();
    {
        testkit::ScriptedModal script;
        Answer(script, 1);
        SweepLeftDataFolderMove(Documents());
    }
    EXPECT_FALSE(fs::exists(moved_));
    EXPECT_NE(texts_.find("a-cut-removed"), std::string::npos) << "untold: " << texts_;
    EXPECT_FALSE(fs::exists(old_ + "/DataFolderMove.target"));
}

// An import of folder tags cut while it unpacked left its record beside the material folder, which the move
// does not carry, and the store it brought in the material folder, which it does: the move settles the import
// first and says so, and the new place holds no store that no record names.
TEST_F(InfoAreaDataFolderMove, AnImportCutShortIsSettledBeforeTheMoveCarriesItsStore) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    const std::string store = old_ + "/Material/MaterialFolderTag.mfta", record = old_ + "/MaterialTagImport.record";
    ASSERT_EQ(testkit::RunKilledAtPoint(0, nullptr, [&] {
        RDMaterialTagImport cut(W(old_ + "/Material"));
        WriteBytes(store, 9);
        raise(SIGKILL);
    }), -1);
    ASSERT_TRUE(fs::exists(record));
    testkit::ScriptedModal script;
    Answer(script, 2);
    c->ChangeDataFolderPath(W(chosen_));
    EXPECT_EQ(texts_, "a-import-discarded,a-moved");
    EXPECT_FALSE(fs::exists(moved_ + "/Material/MaterialFolderTag.mfta")) << "carried without its record";
    EXPECT_FALSE(fs::exists(record));
    EXPECT_FALSE(fs::exists(store));
}

// A target that nests with a root or with the data folder is refused before anything is made: the copy
// would take itself in, and the clean-up of the old place would take the new one away.
TEST_F(InfoAreaDataFolderMove, ATargetNestingWithARootOrTheDataFolderIsRefused) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    fs::create_directories(old_ + "/Sub");
    fs::create_directories(old_ + "/Material/QuilvaneData");
    fs::create_directories(moved_ + "/Inner");
    // Other spellings of a place inside the library: a link to it, and drive Z:'s name for it.
    fs::create_directories(old_ + "/Material/m1/inner");
    const std::string via = testkit::CurrentPrefix() + "/drive_c/Via";
    ASSERT_EQ(symlink((old_ + "/Material/m1/inner").c_str(), via.c_str()), 0);
    // A link of the standard name is the target itself: the place it leads to is what would be filled.
    const std::string named = testkit::CurrentPrefix() + "/drive_c/Named/QuilvaneData";
    fs::create_directories(fs::path(named).parent_path());
    ASSERT_EQ(symlink((old_ + "/Material/m1/inner").c_str(), named.c_str()), 0);
    std::string onZ = "Z:" + old_ + "/Sub";
    for (char& ch : onZ)
        if (ch == '/') ch = '\\';
    const std::string rows = Rows();
    const auto oldPlace = Listing(old_);
    const auto chosenPlace = Listing(chosen_);
    const struct {
        std::string chosen;
        std::string dataFolder;  // the stored data folder when not the old place
    } cases[] = {
        {old_ + "/Material/m1", ""},            // inside the material root
        {old_ + "/Material/QuilvaneData", ""},  // inside it, by the standard name
        {old_ + "/Document", ""},               // inside the document root
        {old_ + "/Sub", ""},                    // inside the data folder
        {chosen_, moved_ + "/Inner"},           // around the data folder
        {via, ""},                              // a link into the material root
        {named, ""},                            // the same, by the standard name
        {onZ, ""},                              // inside the data folder, by drive Z:
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.chosen);
        texts_.clear();
        LoadRecords(*c);
        if (!k.dataFolder.empty()) c->currentConfig->dataFolderPath = c->editedConfig->dataFolderPath = W(k.dataFolder);
        testkit::ScriptedModal script;
        Answer(script, 1);
        c->ChangeDataFolderPath(k.chosen.rfind("Z:", 0) == 0 ? Z(k.chosen) : W(k.chosen));
        EXPECT_EQ(texts_, "a-taken");
        EXPECT_EQ(c->dataFolderMoveCount, 0);
        EXPECT_EQ(Listing(old_), oldPlace);
        EXPECT_EQ(Listing(chosen_), chosenPlace);
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(U(Stored().dataFolderPath), k.dataFolder.empty() ? U(oldRoot_) : U(W(k.dataFolder)));
        EXPECT_EQ(U(Stored().kindlePreviewerPath), "C:\\Previewer\\previewer.exe") << "the other settings are kept";
    }
}

// Entries the folder listings cannot show would stay behind and go to the recycle bin with the old place
// at the quit: the move is refused before anything is made, naming the first and counting them all; the
// old place and the stored location stay, and the quit recycles nothing.
TEST_F(InfoAreaDataFolderMove, EntriesTheListingsCannotShowRefuseTheMoveBeforeAnythingIsMade) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    for (const char* name : {"12:30.png", "caf\xE9.png", "com1.log", "trail."})
        WriteBytes(old_ + "/Material/m1/" + name, 3);
    const auto oldPlace = Listing(old_);
    const std::string rows = Rows();
    LoadRecords(*c);
    testkit::ScriptedModal script;
    Answer(script, 1);
    c->ChangeDataFolderPath(W(chosen_));
    EXPECT_EQ(texts_, "a-uncarried 4\n" + old_ + "/Material/m1/12:30.png");
    EXPECT_EQ(c->dataFolderMoveCount, 0);
    EXPECT_EQ(Listing(chosen_), std::vector<std::string>{});
    EXPECT_EQ(U(Stored().dataFolderPath), U(oldRoot_));
    EXPECT_EQ(U(Stored().kindlePreviewerPath), "C:\\Previewer\\previewer.exe") << "the other settings are kept";
    EXPECT_EQ(Rows(), rows);
    texts_.clear();
    EXPECT_EQ(c->RemoveOldCommonDataFolders(1), 1);
    EXPECT_EQ(texts_, "") << "no move, no clean-up";
    EXPECT_EQ(Listing(old_), oldPlace);
}

// The quit after a move recycles the old place's Material and Document folders (its catalogs stay) and
// then says what it did: a folder that gained an entry the listings cannot show since the move stays
// where it is, and the notice says so.
TEST_F(InfoAreaDataFolderMove, TheQuitRecyclesTheOldFoldersAndSaysWhatItDid) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    testkit::ScriptedModal script;
    Answer(script, 1);
    c->ChangeDataFolderPath(W(chosen_));
    ASSERT_EQ(texts_, "a-moved");
    WriteBytes(old_ + "/Document/late:name.txt", 2);
    const auto catalogs = Listing(old_ + "/MaterialDB");
    texts_.clear();
    Answer(script, 1);
    EXPECT_EQ(c->RemoveOldCommonDataFolders(1), 1);
    EXPECT_EQ(texts_, "a-recycled\n" + old_ + "/Material\n\na-kept\n" + old_ + "/Document");
    EXPECT_FALSE(fs::exists(old_ + "/Material"));
    EXPECT_TRUE(fs::exists(old_ + "/Document/late:name.txt"));
    EXPECT_TRUE(fs::exists(old_ + "/Document/DocumentDownload/d1/page.qvd"));
    EXPECT_EQ(Listing(old_ + "/MaterialDB"), catalogs);
    EXPECT_TRUE(fs::exists(moved_ + "/Material/m1/exact.bin"));
    bool binHoldsIt = false;
    for (const auto& e : fs::recursive_directory_iterator(testkit::CurrentPrefix() + "/recycle"))
        binHoldsIt = binHoldsIt || e.path().filename() == "exact.bin";
    EXPECT_TRUE(binHoldsIt) << "the old Material folder is in the recycle bin";
}

// The table of trees host tools leave: a tree the copy cannot carry whole (names that fold alike in one
// folder, links) refuses the move naming its first such entry, with the old place, the stored location and
// the recycle bin untouched; the trees it can carry all arrive byte for byte. A file written into the old
// place after the move keeps its folder there at the quit; the folder that arrived whole goes.
TEST_F(InfoAreaDataFolderMove, EveryTreeOfTheTableIsCarriedWholeOrRefusedUntouched) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    const testkit::SLibraryRoots roots{old_ + "/Material", old_ + "/Document"};
    const std::string outside = testkit::CurrentPrefix() + "/drive_c/Outside";
    const auto recycleBin = [] {
        const std::string bin = testkit::CurrentPrefix() + "/recycle";
        return fs::exists(bin) ? Listing(bin) : std::vector<std::string>{};
    };
    std::vector<const testkit::SCarriedTree*> carried;
    for (const auto& tree : testkit::CarriedTrees()) {
        if (tree.refused.empty()) {
            carried.push_back(&tree);
            continue;
        }
        SCOPED_TRACE(tree.what);
        testkit::MakeCarriedTree(tree, roots, outside);
        const auto oldPlace = Listing(old_);
        texts_.clear();
        LoadRecords(*c);
        testkit::ScriptedModal script;
        Answer(script, 1);
        c->ChangeDataFolderPath(W(chosen_));
        EXPECT_EQ(texts_, "a-uncarried 1\n" + old_ + "/" + tree.refused);
        EXPECT_EQ(c->dataFolderMoveCount, 0);
        EXPECT_EQ(Listing(chosen_), std::vector<std::string>{});
        EXPECT_EQ(U(Stored().dataFolderPath), U(oldRoot_));
        EXPECT_EQ(Listing(old_), oldPlace);
        for (const auto& [path, bytes] : tree.files) EXPECT_EQ(ReadBytes(roots.Place(path)), bytes) << path;
        EXPECT_EQ(recycleBin(), std::vector<std::string>{});
        testkit::RemoveCarriedTree(tree, roots);
    }
    for (const auto* tree : carried) testkit::MakeCarriedTree(*tree, roots, outside);
    texts_.clear();
    LoadRecords(*c);
    testkit::ScriptedModal script;
    Answer(script, 1);
    c->ChangeDataFolderPath(W(chosen_));
    ASSERT_EQ(texts_, "a-moved");
    const testkit::SLibraryRoots arrived{moved_ + "/Material", moved_ + "/Document"};
    for (const auto* tree : carried)
        for (const auto& [path, bytes] : tree->files) EXPECT_EQ(ReadBytes(arrived.Place(path)), bytes) << path;

    WriteBytes(old_ + "/Material/after-move.png", 4);
    const std::string added = ReadBytes(old_ + "/Material/after-move.png");
    texts_.clear();
    Answer(script, 1);
    EXPECT_EQ(c->RemoveOldCommonDataFolders(1), 1);
    EXPECT_EQ(texts_, "a-recycled\n" + old_ + "/Document\n\na-kept\n" + old_ + "/Material");
    EXPECT_EQ(ReadBytes(old_ + "/Material/after-move.png"), added) << "what never reached the new place stays";
    for (const auto* tree : carried)
        for (const auto& [path, bytes] : tree->files)
            if (path.rfind("Material/", 0) == 0) {
                EXPECT_EQ(ReadBytes(roots.Place(path)), bytes) << path;
            }
    EXPECT_FALSE(fs::exists(old_ + "/Document"));
}

TEST_F(InfoAreaDataFolderMove, TheMoveLockHeldElsewhereIsToldAndNothingIsCopied) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    testkit::ChildProcess holder("MoveLockHolder");
    ASSERT_EQ(holder.Expect(), "ready");
    testkit::ScriptedModal script;
    Answer(script, 1);
    c->ChangeDataFolderPath(W(chosen_));
    EXPECT_EQ(texts_, "a-in-use");
    EXPECT_FALSE(fs::exists(moved_ + "/Material"));
    EXPECT_EQ(U(Stored().dataFolderPath), "");
    holder.Send("quit");
    EXPECT_EQ(holder.Wait(), 0);
}

// A folder someone keeps under the name of the move's record is no record: neither the start's sweep nor a
// move that cannot write its record there takes it or anything in it away.
TEST_F(InfoAreaDataFolderMove, AFolderUnderTheRecordsNameStaysThroughTheStartAndTheMove) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    const std::string kept = old_ + "/DataFolderMove.target";
    WriteBytes(kept + "/mine/notes.txt", 5);
    const auto before = Listing(kept);
    SweepLeftDataFolderMove();
    EXPECT_EQ(Listing(kept), before) << "the start took it";
    testkit::ScriptedModal script;
    Answer(script, 1);
    c->ChangeDataFolderPath(W(chosen_));
    EXPECT_EQ(texts_, "a-failed");
    EXPECT_EQ(Listing(kept), before) << "the move took it";
    EXPECT_FALSE(fs::exists(moved_)) << "the move made its target without a record";
    EXPECT_EQ(U(Stored().dataFolderPath), "");
}

// A restore cut short in the folder moved into is put right as the move registers its folders there, and the
// move tells what became of it, as a start would.
TEST_F(InfoAreaDataFolderMove, ACutRestoreInTheTargetIsPutRightAndTold) {
    // The framework's own texts, which the notice shows.
    fs::copy_file(std::string(std::getenv("QV_TEST_BIN_DIR")) + "/resource/other/" + kFrameworkModuleGuid,
                  testkit::CurrentPrefix() + "/resource/other/" + kFrameworkModuleGuid,
                  fs::copy_options::overwrite_existing);
    DestroyResourceManager();
    InstallResourceServices();
    ZTResourceManager::Create(W(testkit::CurrentPrefix() + "/resource"));
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    WriteBytes(moved_ + "/Material.restoring/p/new.bin", 4);
    ZTOperationRecord(W(moved_ + "/MaterialRestore.record"), kMaterialRestoreKind,
                      ZTOperationRecord::Line("step", kRestoreStepUnpacking));
    testkit::ScriptedModal script;
    Answer(script, 2);
    c->ChangeDataFolderPath(W(chosen_));
    EXPECT_NE(texts_.find("A restore of the materials was cut short the last time. It was undone"), std::string::npos)
        << texts_;
    EXPECT_NE(texts_.find("a-moved"), std::string::npos) << texts_;
    EXPECT_FALSE(fs::exists(moved_ + "/Material.restoring"));
    EXPECT_FALSE(fs::exists(moved_ + "/MaterialRestore.record"));
    EXPECT_TRUE(fs::exists(moved_ + "/Material/m1/exact.bin"));
}

// A record left beside the library whose target, spelt another way, is the library's folder or the stored
// location, each with the move's marker in it: the start removes nothing of either.
TEST_F(InfoAreaDataFolderMove, AStartRemovesNothingOfTheLibraryOrTheStoredLocationSpeltAnotherWay) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    WriteBytes(moved_ + "/Material/s/kept.bin", 3);
    WriteBytes(moved_ + "/Document/s/kept.bin", 3);
    for (const std::string& at : {old_, moved_}) std::ofstream(at + "/DataFolderMove.pending").close();
    const std::string linked = chosen_ + "/Linked";
    ASSERT_EQ(symlink(fs::path(old_).parent_path().c_str(), linked.c_str()), 0);
    const auto onZ = [](std::string path) {
        for (char& ch : path)
            if (ch == '/') ch = '\\';
        return "Z:" + path;
    };
    const auto upper = [](std::string text) {
        for (char& ch : text) ch = char(toupper(static_cast<unsigned char>(ch)));
        return text;
    };
    const struct {
        const char* row;
        std::string target;
        bool stored;  // the stored location is the chosen copy
    } rows[] = {
        {"the library by drive Z:", onZ(old_), false},
        {"the library in capitals", upper(U(W(old_))), false},
        {"the library through a linked folder", U(W(linked)) + "\\" + fs::path(old_).filename().string(), false},
        {"the stored location by drive Z:", onZ(moved_), true},
        {"the stored location in capitals", upper(U(W(moved_))), true},
    };
    for (const auto& k : rows) {
        SCOPED_TRACE(k.row);
        SAppConfig config = Stored();
        config.dataFolderPath = k.stored ? W(moved_) : ZTString();
        WriteAppConfig(std::make_shared<SAppConfig>(config));
        const auto library = Listing(old_), copy = Listing(moved_);
        std::ofstream(old_ + "/DataFolderMove.target", std::ios::binary) << "1\n" << k.target;
        // A notice of a removal would fail the test: no answer is scripted.
        testkit::ScriptedModal script;
        SweepLeftDataFolderMove();
        EXPECT_EQ(Listing(old_), library);
        EXPECT_EQ(Listing(moved_), copy);
    }
}

// The move's target always bears the data folder's name: a record naming another folder (cut short in the
// path or in its last name) was not written by a move, and the start removes nothing there, marker or not.
TEST_F(InfoAreaDataFolderMove, AStartRemovesNothingInAFolderNotOfTheDataFoldersName) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    for (const std::string& at : {chosen_, chosen_ + "/QuilvaneDat"}) {
        SCOPED_TRACE(at);
        WriteBytes(at + "/Material/mine/kept.bin", 3);
        WriteBytes(at + "/Document/mine/kept.bin", 3);
        std::ofstream(at + "/DataFolderMove.pending").close();
        const auto before = Listing(chosen_), library = Listing(old_);
        std::ofstream(old_ + "/DataFolderMove.target", std::ios::binary) << "1\n" << U(W(at));
        // A notice of a removal would fail the test: no answer is scripted.
        testkit::ScriptedModal script;
        SweepLeftDataFolderMove();
        EXPECT_EQ(Listing(chosen_), before);
        EXPECT_EQ(Listing(old_), library);
    }
}

// A file someone keeps under a case twin of the record's name is no record: the start leaves it, and a move
// that would write its record through it fails before it makes anything, the file as it was.
TEST_F(InfoAreaDataFolderMove, ACaseTwinOfTheRecordsNameStaysThroughTheStartAndTheMove) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    const std::string twin = old_ + "/datafoldermove.TARGET";
    std::ofstream(twin, std::ios::binary) << "mine";
    {
        // A notice of a removal would fail the test: no answer is scripted.
        testkit::ScriptedModal script;
        SweepLeftDataFolderMove();
    }
    EXPECT_EQ(ReadBytes(twin), "mine") << "the start";
    testkit::ScriptedModal script;
    Answer(script, 1);
    c->ChangeDataFolderPath(W(chosen_));
    EXPECT_EQ(texts_, "a-failed");
    EXPECT_EQ(ReadBytes(twin), "mine") << "the move";
    EXPECT_FALSE(fs::exists(moved_)) << "the move made its target without a record";
}

// The common-settings page's confirmation reaches the move with the folder the page holds.
TEST_F(InfoAreaDataFolderMove, ThePagesConfirmationMovesToTheFolderItHolds) {
    auto c = ControllerWithModel();
    MakeOldPlace();
    LoadRecords(*c);
    c->ReplacePageView(c->GetView());
    ASSERT_TRUE(c->GetPageView());
    SetMaterialLocationPath(c->GetPageView(), W(chosen_), ZTString(), 0);
    testkit::ScriptedModal script;
    Answer(script, 1);
    ZTEvent event;
    c->GetPageView()->NotifyWith(kCmdChangeCommonLocation.Get(), event);
    EXPECT_EQ(texts_, "a-moved");
    EXPECT_EQ(Named(MaterialFolder), U(W(moved_)) + "\\Material");
}

} // namespace

namespace {

// The notices a start shows of a cut data-folder move, read in Japanese from the hub's built package: the move
// finished for work saved in its copy, and the old folders left where they are.
TEST(DataFolderMoveNotices, ReadInJapanese) {
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
    const char* before = std::getenv("QUILVANE_UILANG");
    const std::string saved = before ? before : "";
    setenv("QUILVANE_UILANG", "1041", 1);
    {
        ZTResourceManager resources(browsertest::WinPath(std::string(bin) + "/resource"));
        const auto package = resources.OpenPackage(ZTString("5E2A9C47-1B83-4D6F-9A20-C7E4B38F15D2"));
        for (const uint32_t id : {0x1600EAu, 0x1600E3u}) {
            ZTString text;
            GetResourceString(text, id, package);
            const std::u16string_view view = text.GetView();
            EXPECT_TRUE(std::any_of(view.begin(), view.end(), [](char16_t ch) { return ch >= 0x3000; }))
                << std::hex << id << ": " << U(text);
        }
    }
    if (before) setenv("QUILVANE_UILANG", saved.c_str(), 1);
    else unsetenv("QUILVANE_UILANG");
}

} // namespace
