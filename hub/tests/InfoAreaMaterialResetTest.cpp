// The material library's reset, the remake of its folders, and the writing and the restore of a backup
// archive, driven from the main view controller on a real data root: the folder-tag marker, the alerts
// shown once, the backup's folder-tag store taking the live one's place, the former folder in the recycle
// bin and the catalog rebuilt (read with the sqlite3 tool); and the progress watcher's bounded wait.
#include <algorithm>
#include <ctime>
#include <fstream>
#include <thread>
#include <atomic>
#include <functional>
#include <map>
#include <optional>

#include "framework/app/ZTOperationRecord.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/MaterialRestoreRun.h"
#include "framework/library/tags/FolderTagAdding.h"
#include "framework/graphics/ZTProgress.h"
#include "hub/infoarea/RDProgressWatcher.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "hub/tests/CatalogMaintenanceKit.h"
#include "hub/tests/OpenHoldKit.h"
#include "testkit/CarriedTrees.h"
#include "testkit/ChildProcess.h"
#include "win32compat/shell/ShellFileOps.h"
#include "win32compat/testing/TestDialogs.h"

namespace {

// How the warning that something at a restore's own names refuses every restore begins, up to its place.
const std::string kInTheWay = "No restore of the materials can run while \"";

using namespace infoareatest;
namespace td = w32c::testdialogs;

// Another process of the family writing the folder-tag store: it holds the store's lock until told to end.
QV_CHILD_MAIN(FolderTagStoreHolder) {
    RegisterProcessLocks(ZTString("VANDREL"));
    ZTInterProcessLock lock(ZTString("ReadFolderDBProcessLock"));
    testkit::ChildSend(lock.TimedLock(false, ZTTimeSecond(int64_t(1000))) ? "held" : "refused");
    testkit::ChildReceive();
    return 0;
}

// Another process of the family that tries the folder-tag store's lock alone at each "try", and lets it go.
QV_CHILD_MAIN(FolderTagStoreTrier) {
    RegisterProcessLocks(ZTString("VANDREL"));
    ZTInterProcessLock lock(ZTString("ReadFolderDBProcessLock"));
    testkit::ChildSend("ready");
    while (testkit::ChildReceive() == "try") {
        const bool held = lock.TimedLock(false, ZTTimeSecond(int64_t(0)));
        if (held) lock.Unlock(false);
        testkit::ChildSend(held ? "held" : "refused");
    }
    return 0;
}

// Another process's restore of the material folder given, running from its start until told to end, then
// given up.
QV_CHILD_MAIN(RestoreRunner) {
    ZTMaterialRestoreRun run(ZTString(args.at(0).c_str()));
    testkit::ChildSend("running");
    testkit::ChildReceive();
    run.Discard();
    return 0;
}

// Another process's start putting right, long steps and all, what a cut restore left of the material folder
// given: it answers what it has to tell.
QV_CHILD_MAIN(RestoreRecoverer) {
    RegisterProcessLocks(ZTString("VANDREL"));
    testkit::ChildSend(std::to_string(RecoverMaterialRestore(ZTString(args.at(0).c_str()))));
    return 0;
}

class InfoAreaMaterialReset : public CatalogMaintenanceTest {
protected:
    // A backup archive written by Python's tarfile: the package folder and the folder-tag store.
    // The archive's folder-tag store holds the text given, or with storeIsFile the bytes of that file.
    std::string Backup(const std::string& packageDir, const std::string& store, bool storeIsFile = false) {
        const std::string archive = testkit::CurrentPrefix() + "/drive_c/backup.tar";
        const auto lines = testkit::RunPython(
            "import io, os, sys, tarfile\n"
            "archive, package, store, is_file = [sys.stdin.readline().rstrip('\\n') for _ in range(4)]\n"
            "with tarfile.open(archive, 'w', format=tarfile.USTAR_FORMAT) as t:\n"
            "    for base, dirs, files in os.walk(package):\n"
            "        for name in sorted(files):\n"
            "            path = os.path.join(base, name)\n"
            "            t.add(path, arcname='restored/' + os.path.relpath(path, package))\n"
            "    data = open(store, 'rb').read() if is_file == '1' else store.encode('utf-8')\n"
            "    info = tarfile.TarInfo('MaterialFolderTag.mfta'); info.size = len(data)\n"
            "    t.addfile(info, io.BytesIO(data))\n"
            "print('ok')\n",
            {archive, packageDir, store, storeIsFile ? "1" : "0"});
        EXPECT_EQ(lines, std::vector<std::string>{"ok"});
        return archive;
    }
    // A backup of one package "restored" whose store is the live one with a table of its own added.
    std::string MarkedBackup() {
        const std::string marked = testkit::CurrentPrefix() + "/drive_c/marked.mfta";
        fs::copy_file(MaterialDB() + "/MaterialFolderTag.mfta", marked, fs::copy_options::overwrite_existing);
        testkit::Sqlite3(marked, "CREATE TABLE RestoredMarker(x);\n");
        SPackageSpec spec;
        spec.uuid = "restored";
        const std::string outside = testkit::CurrentPrefix() + "/drive_c/packed";
        MakePackage(outside, spec);
        return Backup(outside, marked, true);
    }
    // The store holds the marked backup's own table.
    static bool StoreMarked(const std::string& store) {
        return testkit::Sqlite3(store, "SELECT name FROM sqlite_master WHERE name = 'RestoredMarker';\n") == "RestoredMarker\n";
    }
    void TearDown() override {
        td::Reset();
        CatalogMaintenanceTest::TearDown();
    }
    // Every path below root, relative and sorted, folders marked with a trailing "/".
    static std::vector<std::string> Listing(const std::string& root) {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            out.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
        std::sort(out.begin(), out.end());
        return out;
    }
    static void Choose(const std::string& path) { td::Choose({w32c::ToWindowsPath(path)}); }
    // The library emptied and the archive restored into it.
    void RestoreIntoEmptiedLibrary(const std::string& archive) {
        fs::remove_all(MaterialRoot());
        fs::create_directories(MaterialRoot());
        shown_.clear();
        Choose(archive);
        Answer({&YesCommand});
        main_->RestoreMaterialBackup();
    }
    // The titles of the folder tags the page shows, each followed by ",".
    std::string ShownTitles() {
        std::string out;
        std::function<void(const std::vector<std::shared_ptr<SFolderTagTreeItem>>&)> walk = [&](const auto& items) {
            for (const auto& item : items) {
                if (!item) continue;
                if (item->title) out += browsertest::U(*item->title) + ",";
                walk(item->children);
            }
        };
        walk(Materials()->GetFolderTagTrees());
        return out;
    }
    // The live store with one folder of the user's below its root in place of the other's.
    void StoreWith(const char* title, const char* instead) {
        ZTFolderTagDBTrees forest;
        ASSERT_TRUE(Materials()->LoadFolderTags(forest));
        ASSERT_FALSE(forest.empty());
        auto& children = forest.front()->children;
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [&](const auto& c) { return c->Title && browsertest::U(*c->Title) == instead; }),
                       children.end());
        children.push_back(NewUserFolderTagDBItem(ZTString(title)));
        ASSERT_TRUE(Materials()->SaveFolderTags(forest));
    }
    // A library of one package "old/kept" in place of whatever stood there, its catalog rebuilt, the bin empty.
    void FreshLibrary() {
        fs::remove_all(MaterialRoot());
        fs::remove_all(testkit::CurrentPrefix() + "/recycle");
        Material("old/kept", "kept");
        Answer({&OkCommand, &OkCommand});
        main_->RebuildMaterialDatabase();
    }
    // A restore of archive asked and refused before it changed anything, with a notice holding told.
    void RefusedRestore(const std::string& archive, const std::string& told) {
        shown_.clear();
        Choose(archive);
        Answer({&YesCommand, &OkCommand});
        main_->RestoreMaterialBackup();
        ASSERT_EQ(Shown().size(), 2u);
        EXPECT_EQ(Shown()[0], "q-restore");
        EXPECT_NE(Shown()[1].find(told), std::string::npos) << Shown()[1];
    }
    static std::vector<std::string> Recycled(const std::string& name) {
        std::vector<std::string> out;
        const std::string bin = testkit::CurrentPrefix() + "/recycle";
        if (!fs::exists(bin)) return out;
        for (const auto& slot : fs::directory_iterator(bin))
            if (fs::exists(slot.path() / name)) out.push_back((slot.path() / name).string());
        return out;
    }
};

TEST_F(InfoAreaMaterialReset, TheResetDeletesTheFolderTagMarkerFileButNoFolderOfThatName) {
    RDInfoAreaController& area = Area();
    const std::string marker = MaterialDB() + "/changeFolderTag";
    browsertest::WriteText(marker, "");
    area.workPath = Z("C:\\work");
    area.pageMode = 3;
    Answer({&OkCommand});
    main_->InitializeMaterials();
    EXPECT_EQ(Shown(), std::vector<std::string>{"q-initialize"}) << "no failure alert";
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(IsEmpty(area.workPath));
    EXPECT_EQ(area.pageMode, 0);
    EXPECT_EQ(area.GetShownPage(), kPageMaterials);

    fs::create_directories(marker);
    Answer({&OkCommand});
    main_->InitializeMaterials();
    EXPECT_TRUE(fs::is_directory(marker));
}

// A folder of the user's at the reset's work folder's name refuses the reset, named, and is kept.
TEST_F(InfoAreaMaterialReset, AResetRefusedByAFolderAtItsWorkNameNamesIt) {
    Area();
    const std::string work = fs::path(MaterialRoot()).parent_path().string() + "/MaterialReinstall.work";
    fs::create_directories(work);
    browsertest::WriteText(work + "/mine.txt", "the user's own");
    shown_.clear();
    Answer({&OkCommand, &OkCommand});
    main_->InitializeMaterials();
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0], "q-initialize");
    EXPECT_EQ(Shown()[1], "initialize-failed\n" + work);
    EXPECT_EQ(browsertest::ReadText(work + "/mine.txt"), "the user's own");
}

TEST_F(InfoAreaMaterialReset, TheFolderRemakeShowsItsOutcomeOnce) {
    root_->LeaveLibraryNotWhole("the catalog is made unopenable by hand");
    Material("a/one", "one");
    RDInfoAreaController& area = Area();
    Answer({&OkCommand, &OkCommand});
    main_->RemakeMaterialFolders();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"q-material-folders", "material-folders-remade"}));
    EXPECT_EQ(area.catalogRebuilt, 1);
    EXPECT_EQ(area.GetShownPage(), kPageMaterials);

    // A catalog that cannot be opened fails the remake: its alert once, the page still switched.
    shown_.clear();
    area.catalogRebuilt = 0;
    area.ShowPage(kPageStart);
    fs::remove(MaterialCatalog());
    fs::create_directories(MaterialCatalog());
    Answer({&OkCommand, &OkCommand});
    main_->RemakeMaterialFolders();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"q-material-folders", "material-folders-failed"}));
    EXPECT_EQ(area.catalogRebuilt, 1);
    EXPECT_EQ(area.GetShownPage(), kPageMaterials);
}

TEST_F(InfoAreaMaterialReset, ABackupReplacesTheMaterialFolderItsStoreAndTheCatalog) {
    Material("old/kept", "kept");
    RDInfoAreaController& area = Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    ASSERT_EQ(MaterialSql("SELECT Path FROM MaterialModifier;"), ".:old:kept\n");
    // The archive's store is a whole folder-tag store with a table of its own, which a store written anew
    // would not have (a damaged store is replaced when the tags are read back).
    const std::string store = MaterialDB() + "/MaterialFolderTag.mfta";
    ASSERT_TRUE(fs::exists(store));
    const std::string archive = MarkedBackup();
    browsertest::WriteText(store, "the old store");

    shown_.clear();
    Choose(archive);
    Answer({&YesCommand});
    main_->RestoreMaterialBackup();
    EXPECT_EQ(Shown(), std::vector<std::string>{"q-restore"}) << "no success alert";
    EXPECT_EQ(testkit::Sqlite3(store, "SELECT name FROM sqlite_master WHERE name = 'RestoredMarker';\n"),
              "RestoredMarker\n")
        << "the archive's store replaced the old one";
    EXPECT_FALSE(fs::exists(MaterialRoot() + "/MaterialFolderTag.mfta"));
    EXPECT_FALSE(fs::exists(MaterialRoot() + "/old"));
    const auto recycled = Recycled("Material");
    ASSERT_EQ(recycled.size(), 1u);
    EXPECT_TRUE(fs::exists(recycled.front() + "/old/kept"));
    EXPECT_EQ(MaterialSql("SELECT Path FROM MaterialModifier;"), ".:restored\n");
    EXPECT_EQ(area.GetShownPage(), kPageMaterials);
    EXPECT_EQ(area.pageFlag, 1);
}

// What a restore killed at each of its steps leaves, its record naming the step: the next start undoes one
// cut before the swap (the library as it was) and finishes one cut after it (the archive's store live, the
// catalog rebuilt, the former library recycled, nothing of the archive left in the library), and says which;
// then a backup of the library and its restore go through with the archive's folder tags live. Without a
// record, the same folders are the user's and stay as they are.
TEST_F(InfoAreaMaterialReset, ARestoreCutAtEachStepIsUndoneOrFinishedByTheNextStart) {
    const std::string root = MaterialRoot(), unpacked = root + ".restoring", holder = root + ".replaced";
    const std::string dataRoot = fs::path(root).parent_path().string(), store = MaterialDB() + "/MaterialFolderTag.mfta";
    const auto marked = [&] { return StoreMarked(store); };
    // The restored library as the swap puts it in place, and the archive's store carried beside it.
    const auto restored = [&](const std::string& at) {
        SPackageSpec spec;
        spec.uuid = "restored";
        MakePackage(at + "/restored", spec);
        fs::copy_file(testkit::CurrentPrefix() + "/drive_c/marked.mfta", holder + "/MaterialFolderTag.mfta");
    };
    const auto setAside = [&] {
        fs::create_directories(holder);
        fs::rename(root, holder + "/Material");
    };
    enum { kUndone, kFinished, kUntouched };
    const struct {
        const char* step;
        const char* record;  // the step the record names; null: no record
        int end;
        std::function<void()> leave;
    } cases[] = {
        {"during the unpacking", kRestoreStepUnpacking, kUndone, [&] {
             fs::create_directories(unpacked + "/restored");
             browsertest::WriteText(unpacked + "/restored/catalog.xml", "<arch");
         }},
        {"after the flush", kRestoreStepUnpacking, kUndone, [&] { fs::create_directories(holder), restored(unpacked); }},
        {"between the renames", kRestoreStepSwapping, kUndone, [&] {
             fs::create_directories(unpacked);
             setAside();
             restored(unpacked);
         }},
        {"after the second rename", kRestoreStepSwapping, kFinished, [&] { setAside(), restored(root); }},
        {"after the swap", kRestoreStepSwapped, kFinished, [&] { setAside(), restored(root); }},
        {"after the store", kRestoreStepStored, kFinished, [&] {
             setAside();
             restored(root);
             fs::copy_file(holder + "/MaterialFolderTag.mfta", store, fs::copy_options::overwrite_existing);
             fs::remove(holder + "/MaterialFolderTag.mfta");
         }},
        {"during the recycle", kRestoreStepRebuilt, kFinished, [&] {
             setAside();
             restored(root);
             fs::copy_file(holder + "/MaterialFolderTag.mfta", store, fs::copy_options::overwrite_existing);
             fs::remove(holder + "/MaterialFolderTag.mfta");
             fs::remove_all(holder + "/Material/old/kept/thumb.png");
             Answer({&OkCommand, &OkCommand});
             main_->RebuildMaterialDatabase();
         }},
        {"a user's folders without a record", nullptr, kUntouched, [&] {
             fs::create_directories(unpacked + "/mine");
             browsertest::WriteText(unpacked + "/mine/notes.txt", "mine");
             fs::create_directories(holder + "/Material");
             browsertest::WriteText(holder + "/Material/notes.txt", "mine too");
         }},
    };
    RDInfoAreaController& area = Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    MarkedBackup();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.step);
        fs::remove_all(root);
        fs::remove_all(testkit::CurrentPrefix() + "/recycle");
        Material("old/kept", "kept");
        RegisterDataFolders();
        Answer({&OkCommand, &OkCommand});
        main_->RebuildMaterialDatabase();
        if (marked()) testkit::Sqlite3(store, "DROP TABLE RestoredMarker;\n");
        const auto library = Listing(root);
        k.leave();
        if (k.record)
            ZTOperationRecord(ZTString(std::u16string_view(w32c::ToWindowsPath(dataRoot + "/MaterialRestore.record"))),
                              kMaterialRestoreKind, ZTOperationRecord::Line("step", k.record));
        const auto left = Listing(dataRoot);
        // The start: the folders registered before the window, the rest once it is up.
        shown_.clear();
        RegisterDataFolders();
        Answer({&OkCommand});
        NoticeRecoveredRestore();
        if (k.end == kUntouched) {
            EXPECT_EQ(Listing(dataRoot), left) << "nothing a record does not name is touched";
            // Told with its place, as it keeps every restore from running.
            ASSERT_EQ(Shown().size(), 1u);
            EXPECT_NE(Shown()[0].find(kInTheWay + holder + "/Material\""), std::string::npos) << Shown()[0];
            fs::remove_all(unpacked);
            fs::remove_all(holder);
            continue;
        }
        EXPECT_FALSE(fs::exists(unpacked));
        EXPECT_FALSE(fs::exists(holder));
        EXPECT_FALSE(fs::exists(dataRoot + "/MaterialRestore.record"));
        ASSERT_EQ(Shown().size(), 1u);
        if (k.end == kUndone) {
            EXPECT_NE(Shown()[0].find("It was undone"), std::string::npos) << Shown()[0];
            EXPECT_EQ(Listing(root), library) << "the library as it was";
            EXPECT_FALSE(marked());
            EXPECT_TRUE(Recycled("Material").empty());
            continue;
        }
        EXPECT_NE(Shown()[0].find("They are kept"), std::string::npos) << Shown()[0];
        EXPECT_TRUE(marked()) << "the archive's store is the live one";
        EXPECT_FALSE(fs::exists(root + "/MaterialFolderTag.mfta")) << "and none lies in the library";
        EXPECT_FALSE(fs::exists(root + "/old"));
        EXPECT_EQ(MaterialSql("SELECT Path FROM MaterialModifier;"), ".:restored\n") << "the catalog rebuilt";
        const auto recycled = Recycled("Material");
        ASSERT_EQ(recycled.size(), 1u);
        EXPECT_TRUE(fs::exists(recycled.front() + "/old/kept/catalog.xml"));
        // A backup of the restored library, then its restore, with the archive's tags live throughout.
        const std::string saved = testkit::CurrentPrefix() + "/drive_c/saved.zip";
        fs::remove(saved);
        shown_.clear();
        Choose(saved);
        Answer({&OkCommand});
        main_->BackUpMaterials();
        EXPECT_EQ(Shown(), std::vector<std::string>{"backup-written"});
        shown_.clear();
        Choose(saved);
        Answer({&YesCommand});
        main_->RestoreMaterialBackup();
        EXPECT_EQ(Shown(), std::vector<std::string>{"q-restore"}) << "the restore goes through";
        EXPECT_TRUE(marked());
        EXPECT_EQ(MaterialSql("SELECT Path FROM MaterialModifier;"), ".:restored\n");
        EXPECT_EQ(area.GetShownPage(), kPageMaterials);
    }
}

// A restore cut short after this run's start (in another process, killed since), at any step before its swap or
// after it: the user's restore command puts it right, says which once before it goes on, and then restores the
// archive with its folder tags live; the former library goes to the recycle bin, never lost.
TEST_F(InfoAreaMaterialReset, ARestoreCutAfterTheStartIsPutRightAndToldByTheNextRestore) {
    const std::string root = MaterialRoot(), unpacked = root + ".restoring", holder = root + ".replaced";
    const std::string dataRoot = fs::path(root).parent_path().string(), store = MaterialDB() + "/MaterialFolderTag.mfta";
    const auto marked = [&] { return StoreMarked(store); };
    const auto leftRestore = [&](const std::string& at) {
        SPackageSpec spec;
        spec.uuid = "left";
        MakePackage(at + "/left", spec);
        browsertest::WriteText(holder + "/MaterialFolderTag.mfta", "the cut restore's store");
    };
    // The former library set aside and the restored one in its place.
    const auto swapped = [&] {
        fs::create_directories(holder);
        fs::rename(root, holder + "/Material");
        leftRestore(root);
    };
    const struct {
        const char* step;
        const char* record;
        const char* told;
        std::function<void()> leave;
    } cases[] = {
        {"before the swap", kRestoreStepSwapping, "It was undone", [&] {
             fs::create_directories(holder);
             fs::rename(root, holder + "/Material");
             leftRestore(unpacked);
         }},
        {"after the swap", kRestoreStepSwapped, "They are kept", swapped},
        {"after the store", kRestoreStepStored, "They are kept", swapped},
        {"after the rebuild", kRestoreStepRebuilt, "They are kept", swapped},
        {"in the unpacking", kRestoreStepUnpacking, "It was undone", [&] { leftRestore(unpacked); }},
    };
    RDInfoAreaController& area = Area();
    const std::string archive = MarkedBackup();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.step);
        FreshLibrary();
        if (marked()) testkit::Sqlite3(store, "DROP TABLE RestoredMarker;\n");
        k.leave();
        ZTOperationRecord(ZTString(std::u16string_view(w32c::ToWindowsPath(dataRoot + "/MaterialRestore.record"))),
                          kMaterialRestoreKind, ZTOperationRecord::Line("step", k.record));
        shown_.clear();
        Choose(archive);
        Answer({&YesCommand, &OkCommand});
        main_->RestoreMaterialBackup();
        ASSERT_EQ(Shown().size(), 2u) << "the question, then what was put right";
        EXPECT_EQ(Shown()[0], "q-restore");
        EXPECT_NE(Shown()[1].find(k.told), std::string::npos) << Shown()[1];
        EXPECT_TRUE(marked()) << "the archive's store is the live one";
        EXPECT_FALSE(fs::exists(root + "/MaterialFolderTag.mfta"));
        EXPECT_EQ(MaterialSql("SELECT Path FROM MaterialModifier;"), ".:restored\n");
        EXPECT_EQ(area.GetShownPage(), kPageMaterials);
        EXPECT_FALSE(fs::exists(unpacked));
        EXPECT_FALSE(fs::exists(holder));
        EXPECT_FALSE(fs::exists(dataRoot + "/MaterialRestore.record"));
        const auto recycled = Recycled("Material");
        EXPECT_TRUE(std::any_of(recycled.begin(), recycled.end(),
                                [](const std::string& r) { return fs::exists(r + "/old/kept/catalog.xml"); }))
            << "the user's former library is in the recycle bin";
        shown_.clear();
        NoticeRecoveredRestore();
        EXPECT_TRUE(Shown().empty()) << "told once";
    }
}

// A restore cut after its swap that the restore command finishes makes the archive's store live; the
// user's new restore then fails (refused, or its archive damaged): the page's folder tags are read again
// all the same, so that they are the archive's and a later save of them keeps them.
TEST_F(InfoAreaMaterialReset, TheTagsARestoreCommandsRecoveryMadeLiveAreShownWhateverItsOwnRestoreEnds) {
    const std::string root = MaterialRoot(), unpacked = root + ".restoring", holder = root + ".replaced";
    const std::string dataRoot = fs::path(root).parent_path().string(), store = MaterialDB() + "/MaterialFolderTag.mfta";
    const std::string junk = testkit::CurrentPrefix() + "/drive_c/damaged.tar";
    const std::string archiveStore = dataRoot + "/archive.mfta";
    browsertest::WriteText(junk, std::string(700, 'x'));
    const auto titles = [&] { return testkit::Sqlite3(store, "SELECT group_concat(Title, ',') FROM TagCloudList;\n"); };
    const struct {
        const char* how;
        std::function<void()> fail;
    } ways[] = {
        {"refused", [&] { browsertest::WriteText(unpacked, "a file of the user's"); }},
        {"with a damaged archive", [] {}},
    };
    Area();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        FreshLibrary();
        StoreWith("FromTheArchive", "OfTheReplacedLibrary");
        fs::copy_file(store, archiveStore, fs::copy_options::overwrite_existing);
        Answer({&OkCommand, &OkCommand});
        main_->RebuildMaterialDatabase();
        StoreWith("OfTheReplacedLibrary", "FromTheArchive");
        ASSERT_EQ(LoadMaterialFolderTags(Materials()), 1);
        ASSERT_NE(ShownTitles().find("OfTheReplacedLibrary"), std::string::npos);
        ASSERT_EQ(ShownTitles().find("FromTheArchive"), std::string::npos);
        // Killed after its swap: the former library set aside, the archive's in its place, its store carried.
        fs::create_directories(holder);
        fs::rename(root, holder + "/Material");
        SPackageSpec spec;
        spec.uuid = "restored";
        MakePackage(root + "/restored", spec);
        fs::rename(archiveStore, holder + "/MaterialFolderTag.mfta");
        ZTOperationRecord(ZTString(std::u16string_view(w32c::ToWindowsPath(dataRoot + "/MaterialRestore.record"))),
                          kMaterialRestoreKind, ZTOperationRecord::Line("step", kRestoreStepSwapped));
        way.fail();
        shown_.clear();
        Choose(junk);
        Answer({&YesCommand, &OkCommand, &OkCommand});
        main_->RestoreMaterialBackup();
        ASSERT_EQ(Shown().size(), 3u);
        EXPECT_NE(Shown()[1].find("They are kept"), std::string::npos) << Shown()[1];
        // The user's file at the unpacked folder's name refuses the restore, named.
        if (std::string(way.how) == "refused") {
            EXPECT_NE(Shown()[2].find(kInTheWay + unpacked + "\""), std::string::npos) << Shown()[2];
        } else {
            EXPECT_EQ(Shown()[2], "restore-failed");
        }
        EXPECT_EQ(MaterialSql("SELECT Path FROM MaterialModifier;"), ".:restored\n") << "the recovery's rebuild";
        const std::string shown = ShownTitles();
        EXPECT_NE(shown.find("FromTheArchive"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("OfTheReplacedLibrary"), std::string::npos) << shown;
        SaveMaterialFolderTagTreesOnExit(Materials());
        const std::string saved = titles();
        EXPECT_NE(saved.find("FromTheArchive"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("OfTheReplacedLibrary"), std::string::npos) << saved;
        fs::remove_all(unpacked);
    }
}

// The live store's path while a test's step hook looks at it, and whether the hook threw already.
std::string g_watchedStore;
bool g_thrownOnce = false;

// The restore command's own restore failing once the archive's store is live (its record cannot take the
// step that follows): the page's folder tags are read again all the same, the archive's.
TEST_F(InfoAreaMaterialReset, TheTagsOfARestoreThatFailsOnceItsStoreIsLiveAreShown) {
    root_->LeaveLibraryNotWhole("the catalog rebuild of the restore is a stand-in");
    const std::string store = MaterialDB() + "/MaterialFolderTag.mfta";
    const std::string archiveStore = testkit::CurrentPrefix() + "/drive_c/archive.mfta";
    Area();
    FreshLibrary();
    StoreWith("FromTheArchive", "OfTheReplacedLibrary");
    fs::copy_file(store, archiveStore, fs::copy_options::overwrite_existing);
    SPackageSpec spec;
    spec.uuid = "restored";
    const std::string outside = testkit::CurrentPrefix() + "/drive_c/packed";
    MakePackage(outside, spec);
    const std::string archive = Backup(outside, archiveStore, true);
    StoreWith("OfTheReplacedLibrary", "FromTheArchive");
    ASSERT_EQ(LoadMaterialFolderTags(Materials()), 1);
    ASSERT_EQ(ShownTitles().find("FromTheArchive"), std::string::npos);
    g_watchedStore = store;
    g_thrownOnce = false;
    ZTOperationRecord::SetStepHookForTests([](std::string_view) {
        if (g_thrownOnce || testkit::Sqlite3(g_watchedStore, "SELECT count(*) FROM TagCloudList WHERE Title = "
                                                              "'FromTheArchive';\n") != "1\n")
            return;
        g_thrownOnce = true;
        throw ZTFileException(104, __FILE__, __LINE__, "the operation's record cannot be written", ZTString());
    });
    struct SUnhook {
        ~SUnhook() { ZTOperationRecord::SetStepHookForTests(nullptr); }
    } unhook;
    shown_.clear();
    Choose(archive);
    Answer({&YesCommand, &OkCommand});
    main_->RestoreMaterialBackup();
    ASSERT_TRUE(g_thrownOnce) << "the archive's store never became the live one";
    EXPECT_EQ(Shown(), (std::vector<std::string>{"q-restore", "restore-failed"}));
    const std::string shown = ShownTitles();
    EXPECT_NE(shown.find("FromTheArchive"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("OfTheReplacedLibrary"), std::string::npos) << shown;
}

// The loop's turns, as the drain it wraps answers them, while a file the sweep removes is still there.
struct SSweepTurns {
    static inline int (*answer)() = nullptr;
    static inline std::string swept;
    static inline int turns = 0;
    static int Drain() {
        if (fs::exists(swept)) ++turns;
        return answer();
    }
};

// The unpacked folder of a cut restore that the restore command undoes is swept behind the progress window:
// the sweep is held in its first open there while the test clock passes the window's delay, and the window
// then turns the loop. A close asked from that turn ends the restore with the library as it was; the rest of
// the folder, named by its record, is the next start's to sweep.
TEST_F(InfoAreaMaterialReset, TheRestoreSweepsACutRestoresUnpackedFolderBehindItsProgress) {
    const std::string root = MaterialRoot(), unpacked = root + ".restoring", holder = root + ".replaced";
    const std::string dataRoot = fs::path(root).parent_path().string(), record = dataRoot + "/MaterialRestore.record";
    constexpr int kUnpackedFiles = 20, kHoldLimitMs = 20000;
    constexpr uint64_t kPastTheWindowDelayMs = 4000;
    w32c::clock::EnableTestClock();
    struct SRealClock {
        ~SRealClock() { w32c::clock::DisableTestClock(); }
    } realClock;
    SDrainAnswers drain;
    SProgressHooks hooks = GetProgressHooks();
    SSweepTurns::answer = hooks.drainMessages;
    SSweepTurns::swept = unpacked + "/left/0";
    hooks.drainMessages = &SSweepTurns::Drain;
    SetProgressHooks(hooks);
    RDInfoAreaController& area = Area();
    const std::string archive = MarkedBackup();
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "the hub closing during the sweep" : "a whole sweep");
        FreshLibrary();
        fs::create_directories(holder);
        fs::rename(root, holder + "/Material");
        fs::create_directories(unpacked + "/left");
        for (int i = 0; i < kUnpackedFiles; ++i) browsertest::WriteText(unpacked + "/left/" + std::to_string(i), "x");
        ZTOperationRecord(ZTString(std::u16string_view(w32c::ToWindowsPath(record))), kMaterialRestoreKind,
                          ZTOperationRecord::Line("step", kRestoreStepSwapping));
        const auto library = Listing(holder + "/Material");
        hubtest::OpenHold hold;
        if (!hold.Watch(unpacked, kHoldLimitMs, true)) GTEST_SKIP() << hold.Why();
        bool held = false;
        std::thread pass([&] {
            held = hold.HoldNext(kHoldLimitMs);
            if (held) w32c::clock::Advance(kPastTheWindowDelayMs);
            hold.Release();
        });
        shown_.clear();
        Choose(archive);
        SDrainAnswers::answer = closing ? SDrainAnswers::kCloseWaits : SDrainAnswers::kQueueEmpty;
        SSweepTurns::turns = 0;
        if (closing) Answer({&YesCommand});
        else Answer({&YesCommand, &OkCommand});
        main_->RestoreMaterialBackup();
        pass.join();
        SDrainAnswers::answer = SDrainAnswers::kQueueEmpty;
        ASSERT_TRUE(held) << hold.Why();
        EXPECT_GT(SSweepTurns::turns, 0) << "the sweep's progress window never turned the loop";
        if (!closing) {
            EXPECT_EQ(Shown().size(), 2u);
            EXPECT_NE(Shown().back().find("It was undone"), std::string::npos) << Shown().back();
            EXPECT_FALSE(fs::exists(unpacked));
            EXPECT_FALSE(fs::exists(record));
            EXPECT_EQ(MaterialSql("SELECT Path FROM MaterialModifier;"), ".:restored\n") << "then restored";
            EXPECT_EQ(area.GetShownPage(), kPageMaterials);
            const auto recycled = Recycled("Material");
            ASSERT_EQ(recycled.size(), 1u);
            EXPECT_EQ(Listing(recycled.front()), library) << "the former library in the recycle bin";
            continue;
        }
        EXPECT_EQ(Shown(), std::vector<std::string>{"q-restore"}) << "the restore ends without going on";
        EXPECT_EQ(Listing(root), library) << "the former library back";
        EXPECT_TRUE(fs::exists(unpacked)) << "the rest is left";
        EXPECT_TRUE(fs::exists(record));
        EXPECT_EQ(MaterialSql("SELECT Path FROM MaterialModifier;"), ".:old:kept\n");
        shown_.clear();
        RegisterDataFolders();
        Answer({&OkCommand});
        NoticeRecoveredRestore();
        EXPECT_FALSE(fs::exists(unpacked)) << "the next start sweeps it";
        EXPECT_FALSE(fs::exists(record));
        const auto after = Listing(root);
        EXPECT_TRUE(std::includes(after.begin(), after.end(), library.begin(), library.end())) << "beside the start's folders";
        EXPECT_EQ(Shown().size(), 1u);
    }
}

// The long steps a cut restore left, at the next start (the unpacked folder of one undone swept, the former
// library of one finished recycled, across disks a whole copy) and in the restore command's own recovery
// (the recycle), run behind the progress window: each is held in an open of its folder while the test clock
// passes the window's delay, and the window then turns the loop. A close asked from that turn stops the
// step: nothing is told, the library is whole where it was, and the record stays; the next start finishes
// it and tells once.
TEST_F(InfoAreaMaterialReset, ACutRestoresLongStepsRunBehindTheProgressAndAStopLeavesThemToTheNextStart) {
    root_->LeaveLibraryNotWhole("the catalog rebuild of the restore is a stand-in");
    const std::string root = MaterialRoot(), unpacked = root + ".restoring", holder = root + ".replaced";
    const std::string aside = holder + "/Material";
    const std::string record = fs::path(root).parent_path().string() + "/MaterialRestore.record";
    constexpr int kUnpackedFiles = 20, kHoldLimitMs = 20000;
    constexpr uint64_t kPastTheWindowDelayMs = 4000;
    w32c::clock::EnableTestClock();
    const w32c::shellops::RecycleAcrossDisksForTests acrossDisks;
    struct SRestore {
        ~SRestore() { w32c::clock::DisableTestClock(); }
    } restore;
    SDrainAnswers drain;
    SProgressHooks hooks = GetProgressHooks();
    SSweepTurns::answer = hooks.drainMessages;
    hooks.drainMessages = &SSweepTurns::Drain;
    SetProgressHooks(hooks);
    Area();
    const std::string archive = MarkedBackup();
    const struct {
        const char* what;
        bool recycle;    // the former library of a finished restore; else the unpacked folder of one undone
        bool byCommand;  // the restore command's recovery; else the start's
    } steps[] = {
        {"the start's sweep", false, false},
        {"the start's recycle", true, false},
        {"the command's recycle", true, true},
    };
    const auto start = [&] {
        shown_.clear();
        RefreshDataFoldersAfterMigration();
        NoticeRecoveredRestore();
    };
    for (const auto& step : steps) {
        for (const bool closing : {false, true}) {
            SCOPED_TRACE(std::string(step.what) + (closing ? ", the hub closing during it" : ", whole"));
            FreshLibrary();
            const auto library = Listing(root);
            const auto kept = [&] {
                const auto now = Listing(root);
                return std::includes(now.begin(), now.end(), library.begin(), library.end());
            };
            fs::create_directories(holder);
            fs::rename(root, aside);
            std::string watched = aside + "/old/kept";
            SSweepTurns::swept = watched + "/catalog.xml";
            if (step.recycle) {
                SPackageSpec spec;
                spec.uuid = "restored";
                MakePackage(root + "/restored", spec);
            } else {
                fs::create_directories(unpacked + "/left");
                for (int i = 0; i < kUnpackedFiles; ++i)
                    browsertest::WriteText(unpacked + "/left/" + std::to_string(i), "x");
                watched = unpacked;
                SSweepTurns::swept = unpacked + "/left/0";
            }
            const char* left = step.recycle ? kRestoreStepRebuilt : kRestoreStepSwapping;
            ZTOperationRecord(ZTString(std::u16string_view(w32c::ToWindowsPath(record))), kMaterialRestoreKind,
                              ZTOperationRecord::Line("step", left));
            hubtest::OpenHold hold;
            if (!hold.Watch(watched, kHoldLimitMs, !step.recycle)) GTEST_SKIP() << hold.Why();
            bool held = false;
            std::thread pass([&] {
                held = hold.HoldNext(kHoldLimitMs);
                if (held) w32c::clock::Advance(kPastTheWindowDelayMs);
                hold.Release();
            });
            SDrainAnswers::answer = closing ? SDrainAnswers::kCloseWaits : SDrainAnswers::kQueueEmpty;
            SSweepTurns::turns = 0;
            const char* told = step.recycle ? "They are kept" : "It was undone";
            if (step.byCommand) {
                shown_.clear();
                Choose(archive);
                if (closing) Answer({&YesCommand});
                else Answer({&YesCommand, &OkCommand});
                main_->RestoreMaterialBackup();
            } else {
                if (!closing) Answer({&OkCommand});
                start();
            }
            pass.join();
            SDrainAnswers::answer = SDrainAnswers::kQueueEmpty;
            ASSERT_TRUE(held) << hold.Why();
            EXPECT_GT(SSweepTurns::turns, 0) << "the step's progress window never turned the loop";
            testkit::ModalScript().clear();
            const std::vector<std::string> asked = step.byCommand ? std::vector<std::string>{"q-restore"}
                                                                  : std::vector<std::string>{};
            if (!closing) {
                ASSERT_EQ(Shown().size(), asked.size() + 1);
                EXPECT_NE(Shown().back().find(told), std::string::npos) << Shown().back();
                EXPECT_FALSE(fs::exists(record));
                EXPECT_FALSE(fs::exists(holder));
                EXPECT_FALSE(fs::exists(unpacked));
                if (step.recycle) {
                    const auto recycled = Recycled("Material");
                    EXPECT_TRUE(std::any_of(recycled.begin(), recycled.end(),
                                            [&](const std::string& r) { return Listing(r) == library; }))
                        << "the former library whole in the recycle bin";
                } else {
                    EXPECT_TRUE(kept()) << "the former library back, beside the start's folders";
                }
                continue;
            }
            EXPECT_EQ(Shown(), asked) << "nothing told while the record stays";
            EXPECT_TRUE(fs::exists(record));
            if (step.recycle) {
                EXPECT_EQ(Listing(aside), library) << "the former library whole where it was";
                EXPECT_TRUE(Recycled("Material").empty());
            } else {
                EXPECT_TRUE(fs::exists(unpacked)) << "the rest is left";
                EXPECT_TRUE(kept()) << "the former library back, beside the start's folders";
            }
            Answer({&OkCommand});
            start();
            testkit::ModalScript().clear();
            ASSERT_EQ(Shown().size(), 1u) << "the next start tells, once";
            EXPECT_NE(Shown()[0].find(told), std::string::npos) << Shown()[0];
            EXPECT_FALSE(fs::exists(record));
            EXPECT_FALSE(fs::exists(holder));
            EXPECT_FALSE(fs::exists(unpacked));
            shown_.clear();
            NoticeRecoveredRestore();
            EXPECT_TRUE(Shown().empty()) << "told once";
        }
    }
}

// Another process acts on a cut restore between a start's registration of its folders and its window: one
// the start put right whole is told by it even while the other runs a restore of its own; one whose long
// step the start left and the other's start put right is told by that one alone. Told once either way.
TEST_F(InfoAreaMaterialReset, ACutRestoreAnotherProcessActsOnBeforeTheWindowIsUpIsToldOnce) {
    const std::string root = MaterialRoot(), unpacked = root + ".restoring";
    const std::string record = fs::path(root).parent_path().string() + "/MaterialRestore.record";
    const std::string material = browsertest::U(ZTString(std::u16string_view(w32c::ToWindowsPath(root))));
    Area();
    const struct {
        const char* what;
        bool leftForTheWindow;  // the unpacked folder stands: its sweep waits for the window
    } cases[] = {
        {"put right whole, the other process restoring meanwhile", false},
        {"its sweep left for the window, the other process's start putting it right", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        FreshLibrary();
        const auto library = Listing(root);
        if (k.leftForTheWindow) {
            fs::create_directories(unpacked + "/left");
            browsertest::WriteText(unpacked + "/left/file", "x");
        }
        ZTOperationRecord(ZTString(std::u16string_view(w32c::ToWindowsPath(record))), kMaterialRestoreKind,
                          ZTOperationRecord::Line("step", kRestoreStepUnpacking));
        shown_.clear();
        RefreshDataFoldersAfterMigration();
        EXPECT_EQ(fs::exists(record), k.leftForTheWindow);
        std::optional<testkit::ChildProcess> restoring;
        if (k.leftForTheWindow) {
            testkit::ChildProcess other("RestoreRecoverer", {material});
            EXPECT_EQ(other.Expect(), std::to_string(kRestoreUndone)) << "the other start tells it";
            EXPECT_EQ(other.Wait(), 0);
        } else {
            restoring.emplace("RestoreRunner", std::vector<std::string>{material});
            ASSERT_EQ(restoring->Expect(), "running");
        }
        Answer({&OkCommand});
        NoticeRecoveredRestore();
        testkit::ModalScript().clear();
        const auto shown = Shown();
        const auto told = std::count_if(shown.begin(), shown.end(),
                                        [](const std::string& s) { return s.find("It was undone") != std::string::npos; });
        EXPECT_EQ(told, k.leftForTheWindow ? 0 : 1) << "told by this start";
        if (restoring) {
            restoring->Send("end");
            EXPECT_EQ(restoring->Wait(), 0);
        }
        EXPECT_FALSE(fs::exists(record));
        EXPECT_FALSE(fs::exists(unpacked));
        const auto after = Listing(root);
        EXPECT_TRUE(std::includes(after.begin(), after.end(), library.begin(), library.end())) << "the library kept";
    }
}

// A cut restore undone as far as its unpacked folder, found by the restore command while another process
// holds the folder-tag store: the command sweeps the folder and tells that the restore was undone, once.
TEST_F(InfoAreaMaterialReset, ACutRestoreSweptWhileTheStoreIsHeldIsTold) {
    const std::string root = MaterialRoot(), unpacked = root + ".restoring";
    const std::string record = fs::path(root).parent_path().string() + "/MaterialRestore.record";
    Material("old/kept", "kept");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    const std::string archive = MarkedBackup();
    fs::create_directories(unpacked + "/left");
    browsertest::WriteText(unpacked + "/left/file", "x");
    ZTOperationRecord(ZTString(std::u16string_view(w32c::ToWindowsPath(record))), kMaterialRestoreKind,
                      ZTOperationRecord::Line("step", kRestoreStepDiscarding));
    testkit::ChildProcess holder("FolderTagStoreHolder");
    ASSERT_EQ(holder.Expect(), "held");
    shown_.clear();
    Choose(archive);
    Answer({&YesCommand, &OkCommand, &OkCommand});
    main_->RestoreMaterialBackup();
    holder.Send("end");
    EXPECT_EQ(holder.Wait(), 0);
    testkit::ModalScript().clear();
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 3u) << shown.back();
    EXPECT_NE(shown[1].find("It was undone"), std::string::npos) << shown[1];
    EXPECT_EQ(shown[2], "restore-failed") << "the store is still held";
    EXPECT_FALSE(fs::exists(unpacked));
    EXPECT_FALSE(fs::exists(record));
}

// A swap that fails with the former library set aside and not put back (something stands in its place)
// keeps the unpacked folder beside it, so that the next start moves the library back instead of taking the
// swap for done and recycling it.
TEST_F(InfoAreaMaterialReset, ASwapThatFailsLeavesTheNextStartTheLibraryToPutBack) {
    Material("old/kept", "kept");
    const std::string root = MaterialRoot(), unpacked = root + ".restoring";
    const std::string twin = fs::path(root).parent_path().string() + "/material";
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    const auto library = Listing(root);
    const std::string archive = MarkedBackup();
    // A folder whose name folds like the library's takes its place once it is set aside.
    fs::create_directories(twin + "/Install");
    shown_.clear();
    Choose(archive);
    Answer({&YesCommand, &OkCommand});
    main_->RestoreMaterialBackup();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"q-restore", "restore-failed"}));
    EXPECT_TRUE(Recycled("Material").empty());
    RegisterDataFolders();
    EXPECT_TRUE(Recycled("Material").empty()) << "the library is not recycled";
    ASSERT_TRUE(fs::exists(root));
    EXPECT_EQ(Listing(root), library) << "the library as it was";
    EXPECT_FALSE(fs::exists(unpacked));
}

// A library that cannot be set aside (another program holds its folder open against deletion) fails the
// restore with nothing of it left beside the library, so that the next start has nothing to put right and
// tells of no restore.
TEST_F(InfoAreaMaterialReset, ASetAsideThatFailsLeavesNothingForTheNextStartToTell) {
    Material("old/kept", "kept");
    const std::string root = MaterialRoot(), unpacked = root + ".restoring", holder = root + ".replaced";
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    const auto library = Listing(root);
    const std::string archive = MarkedBackup();
    const HANDLE held = CreateFileW(w32c::ToWindowsPath(root).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    shown_.clear();
    Choose(archive);
    Answer({&YesCommand, &OkCommand});
    main_->RestoreMaterialBackup();
    CloseHandle(held);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"q-restore", "restore-failed"}));
    EXPECT_FALSE(fs::exists(holder)) << "the folder made to set the library aside in";
    EXPECT_FALSE(fs::exists(unpacked));
    EXPECT_EQ(Listing(root), library) << "the library as it was";
    EXPECT_EQ(RecoverMaterialRestore(ZTString(std::u16string_view(w32c::ToWindowsPath(root)))), kRestoreLeftNothing) << "a start tells of no restore";
    EXPECT_EQ(Listing(root), library);
    EXPECT_TRUE(Recycled("Material").empty());
}

// A restore that finds the former library still set aside by a restore cut short with something that is no
// library folder in its place (a link here) refuses, saying where the library is kept and what to do, and changes nothing.
TEST_F(InfoAreaMaterialReset, ARestoreBesideASetAsideLibraryThatCannotGoBackSaysWhyNot) {
    Material("old/kept", "kept");
    const std::string root = MaterialRoot(), aside = root + ".replaced/Material";
    const std::string elsewhere = fs::path(root).parent_path().string() + "/elsewhere";
    Area();
    const std::string archive = MarkedBackup();
    fs::create_directories(fs::path(aside).parent_path());
    fs::rename(root, aside);
    fs::create_directories(elsewhere + "/other");
    fs::create_directory_symlink(elsewhere, root);
    ZTOperationRecord(ZTString(std::u16string_view(w32c::ToWindowsPath(fs::path(root).parent_path().string() +
                                                                       "/MaterialRestore.record"))),
                      kMaterialRestoreKind, ZTOperationRecord::Line("step", kRestoreStepSwapping));
    const auto library = Listing(aside), other = Listing(elsewhere);
    RefusedRestore(archive, "could not be put back");
    EXPECT_EQ(Listing(aside), library) << "the set-aside library as it was";
    EXPECT_EQ(Listing(elsewhere), other);
    EXPECT_TRUE(fs::is_symlink(root));
    EXPECT_FALSE(fs::exists(root + ".restoring"));
    EXPECT_TRUE(Recycled("Material").empty());
}

// A restore cut past its swap whose catalog rebuild fails again when the restore command finds it refuses the
// new restore and says why: the last restore's materials wait for their catalog. Its record stays, the
// libraries as they are.
TEST_F(InfoAreaMaterialReset, ARestoreWhileTheLastOnesRebuildIsPendingSaysItCannotStartNow) {
    Material("old/kept", "kept");
    const std::string root = MaterialRoot(), holder = root + ".replaced";
    const std::string record = fs::path(root).parent_path().string() + "/MaterialRestore.record";
    Area();
    const std::string archive = MarkedBackup();
    fs::create_directories(holder);
    fs::rename(root, holder + "/Material");
    SPackageSpec spec;
    spec.uuid = "left";
    MakePackage(root + "/left", spec);
    ZTOperationRecord(ZTString(std::u16string_view(w32c::ToWindowsPath(record))), kMaterialRestoreKind,
                      ZTOperationRecord::Line("step", kRestoreStepStored));
    SetMaterialRestoreRebuild([] { return false; });
    struct SReinstall {
        ~SReinstall() { SetMaterialRestoreRebuild(nullptr); }
    } reinstall;
    const auto library = Listing(root), aside = Listing(holder);
    RefusedRestore(archive, "No restore of the materials can start now");
    EXPECT_TRUE(fs::exists(record));
    EXPECT_EQ(Listing(root), library);
    EXPECT_EQ(Listing(holder), aside);
    EXPECT_FALSE(fs::exists(root + ".restoring"));
}

// What an earlier build's restore left without a record (its unpacked backup, the library it set aside) is
// no restore's to put right: a restore refused because of it says why and where, and moves nothing.
TEST_F(InfoAreaMaterialReset, ARestoreBesideWhatNoRecordNamesSaysWhereItStands) {
    Material("old/kept", "kept");
    const std::string root = MaterialRoot();
    Area();
    const std::string archive = MarkedBackup();
    for (const std::string& left : {root + ".restoring/p/new.bin", root + ".replaced/Material/p/older.bin"}) {
        fs::create_directories(fs::path(left).parent_path());
        std::ofstream(left) << "left by an earlier build";
    }
    const auto library = Listing(root), unpacked = Listing(root + ".restoring"), aside = Listing(root + ".replaced");
    RefusedRestore(archive, kInTheWay + root + ".replaced/Material\"");
    EXPECT_EQ(Listing(root), library);
    EXPECT_EQ(Listing(root + ".restoring"), unpacked);
    EXPECT_EQ(Listing(root + ".replaced"), aside);
}

TEST_F(InfoAreaMaterialReset, ADamagedArchiveIsReportedAndTheLibraryStoreAndCatalogStay) {
    Material("old/kept", "kept");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    ASSERT_EQ(MaterialSql("SELECT Path FROM MaterialModifier;"), ".:old:kept\n");
    const std::string store = MaterialDB() + "/MaterialFolderTag.mfta";
    browsertest::WriteText(store, "the live store");
    root_->LeaveFolderTagStoresNotWhole("the live store is stood in for by a text, to be seen unchanged");
    const std::string rows = MaterialSql("SELECT Path, MaterialName FROM MaterialModifier ORDER BY Path;");
    const std::string dataRoot = fs::path(MaterialRoot()).parent_path().string();
    const auto before = Listing(dataRoot);
    const std::string catalog = Read(MaterialCatalog());

    // A real backup of a package and a big store, cut 150 KB short inside its last entry.
    SPackageSpec spec;
    spec.uuid = "restored";
    const std::string outside = testkit::CurrentPrefix() + "/drive_c/packed";
    MakePackage(outside, spec);
    std::string big;
    for (int i = 0; big.size() < 400000; ++i) big += std::to_string(i * 7919) + ",";
    const std::string cut = Backup(outside, big);
    fs::resize_file(cut, fs::file_size(cut) - 150000);
    const std::string junk = testkit::CurrentPrefix() + "/drive_c/damaged.tar";
    browsertest::WriteText(junk, std::string(700, 'x'));
    for (const std::string& archive : {junk, cut}) {
        SCOPED_TRACE(archive);
        shown_.clear();
        Choose(archive);
        Answer({&YesCommand, &OkCommand});
        main_->RestoreMaterialBackup();
        EXPECT_EQ(Shown(), (std::vector<std::string>{"q-restore", "restore-failed"}));
        EXPECT_EQ(Listing(dataRoot), before) << "no folder recycled, none half restored, no sibling left";
        EXPECT_TRUE(Recycled("Material").empty());
        EXPECT_EQ(Read(store), "the live store");
        EXPECT_EQ(Read(MaterialCatalog()), catalog);
        EXPECT_EQ(MaterialSql("SELECT Path, MaterialName FROM MaterialModifier ORDER BY Path;"), rows);
    }
}

// The store is replaced under the lock its other writers take: while another process holds it, the
// restore fails before anything is swapped; once the lock is free it goes through.
TEST_F(InfoAreaMaterialReset, AStoreHeldByAnotherProcessFailsTheRestoreBeforeAnythingChanges) {
    Material("old/kept", "kept");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    const std::string store = MaterialDB() + "/MaterialFolderTag.mfta";
    const std::string archive = MarkedBackup();
    const std::string dataRoot = fs::path(MaterialRoot()).parent_path().string();
    const auto before = Listing(dataRoot);
    const std::string storeBytes = Read(store);
    const std::string rows = MaterialSql("SELECT Path FROM MaterialModifier ORDER BY Path;");

    testkit::ChildProcess holder("FolderTagStoreHolder");
    ASSERT_EQ(holder.Expect(), "held");
    shown_.clear();
    Choose(archive);
    Answer({&YesCommand, &OkCommand});
    main_->RestoreMaterialBackup();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"q-restore", "restore-failed"}));
    EXPECT_EQ(Listing(dataRoot), before);
    EXPECT_TRUE(Read(store) == storeBytes) << "the live store is as it was";
    EXPECT_TRUE(Recycled("Material").empty());
    EXPECT_EQ(MaterialSql("SELECT Path FROM MaterialModifier ORDER BY Path;"), rows);
    holder.Send("end");
    EXPECT_EQ(holder.Wait(), 0);

    shown_.clear();
    Choose(archive);
    Answer({&YesCommand});
    main_->RestoreMaterialBackup();
    EXPECT_EQ(Shown(), std::vector<std::string>{"q-restore"});
    EXPECT_EQ(testkit::Sqlite3(store, "SELECT name FROM sqlite_master WHERE name = 'RestoredMarker';\n"),
              "RestoredMarker\n");
    EXPECT_EQ(MaterialSql("SELECT Path FROM MaterialModifier;"), ".:restored\n");
}

TEST_F(InfoAreaMaterialReset, CancelOrNoAtTheRestoreChangesNothing) {
    Material("old/kept", "kept");
    Area();
    td::Cancel();
    main_->RestoreMaterialBackup();
    EXPECT_TRUE(Shown().empty());
    Choose(testkit::CurrentPrefix() + "/drive_c/any.tar");
    Answer({&NoCommand});
    main_->RestoreMaterialBackup();
    EXPECT_EQ(Shown(), std::vector<std::string>{"q-restore"});
    EXPECT_TRUE(fs::exists(MaterialRoot() + "/old/kept"));
    EXPECT_TRUE(Recycled("Material").empty());
}

// A backup written by the command, restored into an emptied library: every file back byte for byte, the
// store's folder tags as they were; a link inside the library refuses the backup, naming it.
TEST_F(InfoAreaMaterialReset, AWrittenBackupIsRestoredWhole) {
    Material("a/one", "one");
    Material("b/two", "two");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    const std::string root = MaterialRoot(), store = MaterialDB() + "/MaterialFolderTag.mfta";
    ASSERT_TRUE(fs::exists(store));
    const auto titles = [&] {
        return testkit::Sqlite3(store, "SELECT group_concat(Title, ',') FROM "
                                       "(SELECT Title FROM TagCloudList ORDER BY _ZT_ID);\n");
    };
    const std::string storeTitles = titles();
    ASSERT_FALSE(storeTitles.empty());
    const auto library = Listing(root);
    std::map<std::string, std::string> bytes;
    for (const auto& name : library)
        if (name.back() != '/') bytes[name] = Read(root + "/" + name);
    ASSERT_GE(bytes.size(), 2u);
    fs::create_directory_symlink("..", root + "/a/up");

    const std::string saved = testkit::CurrentPrefix() + "/drive_c/saved";
    fs::create_directories(saved);
    const std::string archive = saved + "/materials.zip";
    shown_.clear();
    Choose(archive);
    Answer({&OkCommand});
    main_->BackUpMaterials();
    EXPECT_EQ(Shown(), std::vector<std::string>{"backup-uncarried 1\n" + root + "/a/up"})
        << "a link is refused, not left out unsaid";
    EXPECT_TRUE(fs::is_empty(saved));
    fs::remove(root + "/a/up");
    shown_.clear();
    Choose(archive);
    Answer({&OkCommand});
    main_->BackUpMaterials();
    EXPECT_EQ(Shown(), std::vector<std::string>{"backup-written"});
    EXPECT_EQ(Listing(saved), std::vector<std::string>{"materials.zip"}) << "no side file left";
    ASSERT_EQ(td::Requests().size(), 2u);

    fs::remove_all(root);
    fs::create_directories(root);
    browsertest::WriteText(store, "the old store");
    shown_.clear();
    Choose(archive);
    Answer({&YesCommand});
    main_->RestoreMaterialBackup();
    EXPECT_EQ(Shown(), std::vector<std::string>{"q-restore"});
    // Only files cross: the archive holds no empty folder (the library's own are made again at its start).
    std::vector<std::string> files, restored;
    for (const auto& [name, content] : bytes) files.push_back(name);
    for (const auto& name : Listing(root))
        if (name.back() != '/') restored.push_back(name);
    EXPECT_EQ(restored, files);
    for (const auto& [name, content] : bytes) EXPECT_TRUE(Read(root + "/" + name) == content) << name;
    EXPECT_EQ(titles(), storeTitles);
}

// Names the code page cannot spell, and names too long for a tar header's fields, back name for name and
// byte for byte; Python's tarfile reads the same names from the archive.
TEST_F(InfoAreaMaterialReset, OddAndLongNamesSurviveABackupAndItsRestore) {
    std::string hiragana;
    for (int i = 0; i < 51; ++i) hiragana += "\xe3\x81\x82";
    const std::vector<std::string> names = {
        "caf\xc3\xa9.png", "caf\xc3\xa8.png", "\xed\x95\x9c.png", "x\xe3\x80\x9cy.png", "x\xe2\x88\x92y.png",
        "x\xe2\x80\x96y.png", "x\xc2\xa2y.png", "x\xef\xbd\x9ey.png", "\xef\xbf\xbd.png", "x\xc2\xa3y.png",
        "x\xc2\xacy.png", "x\xe2\x80\x94y.png", "x\xe2\x88\xa5y.png", hiragana + ".png",
        std::string(101, 'n') + ".png", "deep/" + hiragana + "/" + hiragana + ".png",
    };
    const std::string root = MaterialRoot();
    for (const auto& n : names) {
        fs::create_directories(fs::path(root + "/odd/" + n).parent_path());
        browsertest::WriteText(root + "/odd/" + n, "content " + n);
    }
    Area();
    const auto library = Listing(root);
    ASSERT_GE(library.size(), names.size());
    const std::string saved = testkit::CurrentPrefix() + "/drive_c/saved", archive = saved + "/materials.tar";
    fs::create_directories(saved);
    Choose(archive);
    Answer({&OkCommand});
    main_->BackUpMaterials();
    ASSERT_EQ(Shown(), std::vector<std::string>{"backup-written"});

    const std::vector<std::string> listed = testkit::RunPython(R"PY(
import sys, tarfile
with tarfile.open(sys.stdin.readline().strip()) as t:
    for m in t.getmembers():
        if m.name.startswith("odd/"):
            print(m.name[4:].encode("utf-8").hex(), t.extractfile(m).read().decode("utf-8") == "content " + m.name[4:])
)PY", {archive});
    std::vector<std::string> expected;
    for (const auto& n : names) expected.push_back(testkit::Hex(n.data(), n.size()) + " True");
    std::vector<std::string> sortedListed = listed;
    std::sort(sortedListed.begin(), sortedListed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedListed, expected);

    RestoreIntoEmptiedLibrary(archive);
    EXPECT_EQ(Shown(), std::vector<std::string>{"q-restore"});
    std::vector<std::string> restored = Listing(root);
    restored.erase(std::remove_if(restored.begin(), restored.end(),
                                  [&](const std::string& n) { return n.rfind("odd", 0) != 0; }),
                   restored.end());
    std::vector<std::string> before = library;
    before.erase(std::remove_if(before.begin(), before.end(), [&](const std::string& n) { return n.rfind("odd", 0) != 0; }),
                 before.end());
    EXPECT_EQ(restored, before);
    for (const auto& n : names) EXPECT_EQ(Read(root + "/odd/" + n), "content " + n) << n;
}

// The table of trees host tools leave, through the backup and its restore: a library the backup cannot
// carry whole (names that fold alike in one folder, links) is refused naming the first such entry, with no
// archive written and the library as it was; an archive holding such twins, made by Python, fails its
// restore with the library untouched; the trees it can carry are written, and that backup restores every
// byte into an emptied library.
TEST_F(InfoAreaMaterialReset, EveryTreeOfTheTableIsBackedUpWholeOrRefused) {
    Material("base", "base");
    Area();
    const std::string root = MaterialRoot();
    const testkit::SLibraryRoots roots{root, testkit::CurrentPrefix() + "/drive_c/NoDocuments"};
    const std::string outside = testkit::CurrentPrefix() + "/drive_c/Outside";
    const std::string saved = testkit::CurrentPrefix() + "/drive_c/saved", archive = saved + "/materials.tar";
    fs::create_directories(saved);
    std::vector<const testkit::SCarriedTree*> carried;
    for (const auto& tree : testkit::CarriedTrees()) {
        if (tree.files.front().first.rfind("Material/", 0) != 0) continue;
        if (tree.refused.empty()) {
            carried.push_back(&tree);
            continue;
        }
        SCOPED_TRACE(tree.what);
        testkit::MakeCarriedTree(tree, roots, outside);
        const auto before = Listing(root);
        shown_.clear();
        Choose(archive);
        Answer({&OkCommand});
        main_->BackUpMaterials();
        std::string first = tree.refused.substr(std::string("Material/").size());
        EXPECT_EQ(Shown(), std::vector<std::string>{"backup-uncarried 1\n" + root + "/" + first});
        EXPECT_TRUE(fs::is_empty(saved)) << "no archive, no side file";
        EXPECT_EQ(Listing(root), before);
        const bool ascii = std::all_of(tree.files.begin(), tree.files.end(), [](const auto& f) {
            return std::all_of(f.first.begin(), f.first.end(), [](char ch) { return (ch & 0x80) == 0; });
        });
        if (tree.links.empty() && ascii) {
            // The same twins packed by another program (names in ASCII, which every code page reads alike):
            // the restore refuses them before the library changes.
            std::vector<std::string> args = {archive};
            for (const auto& [path, bytes] : tree.files) {
                args.push_back(testkit::Hex(path.data(), path.size()));
                args.push_back(bytes);
            }
            const auto made = testkit::RunPython(
                "import io, os, sys, tarfile\n"
                "lines = [l.rstrip('\\n') for l in sys.stdin]\n"
                "with tarfile.open(lines[0], 'w', format=tarfile.GNU_FORMAT, encoding='utf-8') as t:\n"
                "    for name, data in zip(lines[1::2], lines[2::2]):\n"
                "        i = tarfile.TarInfo(bytes.fromhex(name).decode('utf-8')[len('Material/'):])\n"
                "        i.size = len(data); t.addfile(i, io.BytesIO(data.encode()))\n"
                "print('ok')\n",
                args);
            ASSERT_EQ(made, std::vector<std::string>{"ok"});
            shown_.clear();
            Choose(archive);
            Answer({&YesCommand, &OkCommand});
            main_->RestoreMaterialBackup();
            EXPECT_EQ(Shown(), (std::vector<std::string>{"q-restore", "restore-failed"}));
            EXPECT_EQ(Listing(root), before);
            EXPECT_TRUE(Recycled("Material").empty());
            fs::remove(archive);
        }
        for (const auto& [path, bytes] : tree.files) EXPECT_EQ(Read(roots.Place(path)), bytes) << path;
        testkit::RemoveCarriedTree(tree, roots);
    }
    for (const auto* tree : carried) testkit::MakeCarriedTree(*tree, roots, outside);
    shown_.clear();
    Choose(archive);
    Answer({&OkCommand});
    main_->BackUpMaterials();
    ASSERT_EQ(Shown(), std::vector<std::string>{"backup-written"});
    // Only files cross: the archive holds no empty folder.
    const auto files = [&] {
        auto out = Listing(root);
        out.erase(std::remove_if(out.begin(), out.end(), [](const std::string& n) { return n.back() == '/'; }), out.end());
        return out;
    };
    const auto library = files();
    RestoreIntoEmptiedLibrary(archive);
    EXPECT_EQ(Shown(), std::vector<std::string>{"q-restore"});
    // Every file is back (the catalog rebuild may add its own marks to the packages).
    const auto restored = files();
    EXPECT_TRUE(std::includes(restored.begin(), restored.end(), library.begin(), library.end()));
    for (const auto* tree : carried)
        for (const auto& [path, bytes] : tree->files) EXPECT_EQ(Read(roots.Place(path)), bytes) << path;
}

// Names no Windows path holds, as host tools and cameras make them (code-page bytes, reserved characters,
// device names, trailing dots and spaces): the folder listings never show them.
const std::vector<std::string> kUnlistedNames = {"a:b.png", "q?.png",  "x|y.png",  "trail.",   "space ",
                                                 "back\\slash.png", "con.txt", "NUL",     "aux.png",
                                                 "com1.log", "caf\xE9.png", "\x83\x5C.png"};

// A cut restore's unpacked folder holding an entry the listings cannot show stays, with its record, through
// the restore command's sweep and the starts' after it: nothing tells of what could not be finished while its
// record stays; the start that puts it right tells, so that the user is told once. Whatever the name, the
// library is as it was.
TEST_F(InfoAreaMaterialReset, ACutRestoreTheRestoreCannotSweepIsToldOnceByTheNextStart) {
    const std::string root = MaterialRoot(), unpacked = root + ".restoring";
    const std::string record = fs::path(root).parent_path().string() + "/MaterialRestore.record";
    const auto told = [&] {
        const auto shown = Shown();
        return std::count_if(shown.begin(), shown.end(),
                             [](const std::string& s) { return s.find("It was undone") != std::string::npos; });
    };
    Area();
    const std::string archive = MarkedBackup();
    std::error_code ignored;
    std::vector<std::string> names = {"plain.png"};
    names.insert(names.end(), kUnlistedNames.begin(), kUnlistedNames.end());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fs::remove_all(root);
        fs::remove_all(unpacked);
        fs::remove(record, ignored);
        Material("old/kept", "kept");
        Answer({&OkCommand, &OkCommand});
        main_->RebuildMaterialDatabase();
        const auto library = Listing(root);
        fs::create_directories(unpacked + "/left");
        browsertest::WriteText(unpacked + "/left/" + name, "x");
        ZTOperationRecord(ZTString(std::u16string_view(w32c::ToWindowsPath(record))), kMaterialRestoreKind,
                          ZTOperationRecord::Line("step", kRestoreStepUnpacking));
        shown_.clear();
        Choose(archive);
        Answer({&YesCommand, &OkCommand, &OkCommand});
        main_->RestoreMaterialBackup();
        // Answers the command did not ask for are dropped: what it showed is counted.
        testkit::ModalScript().clear();
        const auto byCommand = told();
        const bool stays = fs::exists(record);
        if (stays) {
            ASSERT_EQ(Shown().size(), 2u) << "the restore does not go on";
            EXPECT_EQ(Shown()[0], "q-restore");
            EXPECT_NE(Shown()[1].find(kInTheWay + unpacked + "\""), std::string::npos) << Shown()[1];
        }
        // As a start registers its folders before its window is up, then tells once the window is up.
        const auto start = [&] {
            shown_.clear();
            RefreshDataFoldersAfterMigration();
            Answer({&OkCommand});
            NoticeRecoveredRestore();
            testkit::ModalScript().clear();
            return told();
        };
        int byStarts = start();
        if (stays) {
            const auto after = Listing(root);
            EXPECT_TRUE(std::includes(after.begin(), after.end(), library.begin(), library.end())) << "the library kept";
            // The start cannot remove the entry either: the record stays, and nothing is told while it does.
            EXPECT_TRUE(fs::exists(record));
            EXPECT_EQ(byStarts, 0) << "told while the record stays";
            EXPECT_EQ(start(), 0) << "nor by the start after it";
            // Once the entry is gone (the user removed it) the next start finishes the sweep and tells.
            fs::remove(unpacked + "/left/" + name);
            byStarts += start();
            EXPECT_FALSE(fs::exists(unpacked));
            EXPECT_FALSE(fs::exists(record));
        }
        EXPECT_EQ(byCommand + byStarts, 1) << "told by the command " << byCommand << " times";
    }
    fs::remove_all(unpacked);
    fs::remove(record, ignored);
}

// A library holding entries the listings cannot show is not backed up: a backup without them would be
// restored over the library and lose them. The failure names the first and counts them all; nothing is
// written and the library stays as it was.
TEST_F(InfoAreaMaterialReset, ABackupOfALibraryWithEntriesTheListingCannotShowIsRefusedNamingTheFirst) {
    Material("odd", "odd");
    const std::string root = MaterialRoot();
    for (const auto& n : kUnlistedNames) browsertest::WriteText(root + "/odd/" + n, "content");
    Area();
    const std::string saved = testkit::CurrentPrefix() + "/drive_c/saved", archive = saved + "/materials.tar";
    fs::create_directories(saved);
    const auto before = Listing(root);
    Choose(archive);
    Answer({&OkCommand});
    main_->BackUpMaterials();
    EXPECT_EQ(Shown(), std::vector<std::string>{"backup-uncarried 12\n" + root + "/odd/NUL"});
    EXPECT_TRUE(fs::is_empty(saved)) << "no archive, no side file";
    EXPECT_EQ(Listing(root), before);
    for (const auto& n : kUnlistedNames) EXPECT_EQ(Read(root + "/odd/" + n), "content") << n;
}

// A file of the folder-tag store's name at the library's top (an import's tags that could not be merged,
// in any letter case) would be packed beside the archive's own store, and its restore would keep only one of
// them: the backup is refused, naming it.
TEST_F(InfoAreaMaterialReset, ABackupOfALibraryHoldingAStoreOfItsOwnIsRefusedNamingIt) {
    Material("a/one", "one");
    const std::string root = MaterialRoot();
    Area();
    const std::string saved = testkit::CurrentPrefix() + "/drive_c/saved", archive = saved + "/materials.tar";
    fs::create_directories(saved);
    for (const char* name : {"MaterialFolderTag.mfta", "materialfoldertag.MFTA"}) {
        SCOPED_TRACE(name);
        browsertest::WriteText(root + "/" + name, "imported tags");
        shown_.clear();
        Choose(archive);
        Answer({&OkCommand});
        main_->BackUpMaterials();
        EXPECT_EQ(Shown(), std::vector<std::string>{"backup-uncarried 1\n" + root + "/" + name});
        EXPECT_TRUE(fs::is_empty(saved)) << "no archive, no side file";
        EXPECT_EQ(Read(root + "/" + name), "imported tags");
        fs::remove(root + "/" + name);
    }
    // A file of that name deeper down is library content like any other.
    browsertest::WriteText(root + "/a/MaterialFolderTag.mfta", "a file of the package");
    shown_.clear();
    Choose(archive);
    Answer({&OkCommand});
    main_->BackUpMaterials();
    EXPECT_EQ(Shown(), std::vector<std::string>{"backup-written"});
}

// A folder of the store's name at the library's top (in any case) would stand in the archive beside the
// archive's own store, and its restore would keep only the store, losing the folder: the backup is refused,
// naming it.
TEST_F(InfoAreaMaterialReset, ABackupOfALibraryHoldingAFolderOfTheStoresNameIsRefusedNamingIt) {
    Material("a/one", "one");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    ASSERT_TRUE(fs::exists(MaterialDB() + "/MaterialFolderTag.mfta"));
    const std::string root = MaterialRoot();
    const std::string saved = testkit::CurrentPrefix() + "/drive_c/saved", archive = saved + "/materials.tar";
    fs::create_directories(saved);
    for (const char* name : {"MaterialFolderTag.mfta", "materialfoldertag.MFTA"}) {
        SCOPED_TRACE(name);
        fs::create_directories(root + "/" + name);
        browsertest::WriteText(root + "/" + name + "/notes.txt", "the user's notes");
        ASSERT_EQ(Read(root + "/" + name + "/notes.txt"), "the user's notes");
        shown_.clear();
        Choose(archive);
        Answer({&OkCommand});
        main_->BackUpMaterials();
        EXPECT_EQ(Shown(), std::vector<std::string>{"backup-uncarried 1\n" + root + "/" + name});
        EXPECT_TRUE(fs::is_empty(saved)) << "no archive, no side file";
        EXPECT_EQ(Read(root + "/" + name + "/notes.txt"), "the user's notes");
        fs::remove_all(root + "/" + name);
    }
}

// An archive with an entry the restore cannot write (a name no file may have here) fails the restore before
// the library is touched: nothing recycled, the library and its store as they were.
TEST_F(InfoAreaMaterialReset, ARestoreThatWouldLeaveAFileOutFailsBeforeTheLibraryIsReplaced) {
    Material("old/kept", "kept");
    Area();
    // One archive per name, its bytes as the entry's name between two plain entries. Names Windows reads
    // its own way (a trailing dot or space dropped, a backslash between folders, bytes that are no UTF-8
    // in the code page) are restored that way, and seen by the listings, so they are not among them.
    std::vector<std::string> names = {"what?.txt"}, args = {testkit::CurrentPrefix() + "/drive_c"};
    const auto readOwnWay = [](const std::string& n) {
        return n == "trail." || n == "space " || n.find_first_of("\\\x83\xE9") != std::string::npos;
    };
    for (const auto& n : kUnlistedNames)
        if (!readOwnWay(n)) names.push_back(n);
    for (const auto& n : names) args.push_back(testkit::Hex(n.data(), n.size()));
    const auto made = testkit::RunPython(
        "import io, os, sys, tarfile\n"
        "folder = sys.stdin.readline().strip()\n"
        "for number, line in enumerate(sys.stdin):\n"
        "    odd = 'restored/' + os.fsdecode(bytes.fromhex(line.strip()))\n"
        "    with tarfile.open('%s/odd%d.tar' % (folder, number), 'w', format=tarfile.GNU_FORMAT,\n"
        "                      encoding='utf-8', errors='surrogateescape') as t:\n"
        "        for name in ('restored/first.txt', odd, 'restored/last.txt'):\n"
        "            i = tarfile.TarInfo(name); i.size = 1; t.addfile(i, io.BytesIO(b'x'))\n"
        "print('ok')\n",
        args);
    ASSERT_EQ(made, std::vector<std::string>{"ok"});
    const std::string dataRoot = fs::path(MaterialRoot()).parent_path().string();
    const auto before = Listing(dataRoot);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        shown_.clear();
        Choose(testkit::CurrentPrefix() + "/drive_c/odd" + std::to_string(i) + ".tar");
        Answer({&YesCommand, &OkCommand});
        main_->RestoreMaterialBackup();
        EXPECT_EQ(Shown(), (std::vector<std::string>{"q-restore", "restore-failed"}));
        EXPECT_EQ(Listing(dataRoot), before);
        EXPECT_TRUE(Recycled("Material").empty());
    }
}

// The store is held only while it is copied: while the library is packed another program of the family
// takes the store's lock at once (a writer that waited the whole backup would be dropped).
TEST_F(InfoAreaMaterialReset, TheStoreIsFreeWhileTheLibraryIsPacked) {
    Material("a/one", "one");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    ASSERT_TRUE(fs::exists(MaterialDB() + "/MaterialFolderTag.mfta"));
    shown_.clear();
    // A big file makes the packing last long enough to be seen from outside.
    const std::string big = MaterialRoot() + "/a/big.bin";
    {
        std::ofstream out(big, std::ios::binary);
        const std::string chunk(1 << 20, 'b');
        for (int i = 0; i < 96; ++i) out << chunk;
    }
    const std::string saved = testkit::CurrentPrefix() + "/drive_c/saved", archive = saved + "/materials.tar";
    fs::create_directories(saved);
    testkit::ChildProcess trier("FolderTagStoreTrier");
    ASSERT_EQ(trier.Expect(), "ready");
    std::atomic<bool> done{false};
    int held = 0, refused = 0;
    std::thread watch([&] {
        while (!done) {
            bool packing = false;
            for (const auto& e : fs::directory_iterator(saved)) packing |= e.path().filename() != "materials.tar";
            if (!packing) continue;
            trier.Send("try");
            (trier.Expect() == "held" ? held : refused)++;
        }
    });
    Choose(archive);
    Answer({&OkCommand});
    main_->BackUpMaterials();
    done = true;
    watch.join();
    trier.Send("end");
    EXPECT_EQ(trier.Wait(), 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{"backup-written"});
    ASSERT_GT(held + refused, 0) << "the packing ended before it could be watched";
    EXPECT_EQ(refused, 0) << "the store was held while the library was packed";
    const auto listed = testkit::RunPython(
        "import sys, tarfile\n"
        "with tarfile.open(sys.stdin.readline().strip()) as t:\n"
        "    print(sorted(m.name for m in t.getmembers() if not m.name.startswith('a/one/')))\n",
        {archive});
    EXPECT_EQ(listed, std::vector<std::string>{"['MaterialFolderTag.mfta', 'a/big.bin']"});
}

// The backup as the user meets it: a dated name suggested in the documents folder, the files' own modes
// kept but never writable by others or runnable, and a word that it was written.
TEST_F(InfoAreaMaterialReset, ABackupSuggestsADatedNameKeepsSafeModesAndSaysItWasWritten) {
    Material("a/one", "one");
    Area();
    const std::string root = MaterialRoot();
    browsertest::WriteText(root + "/a/run.sh", "#!/bin/sh\n");
    browsertest::WriteText(root + "/a/private.txt", "mine");
    fs::permissions(root + "/a/run.sh", fs::perms(0777));
    fs::permissions(root + "/a/private.txt", fs::perms(0600));
    const std::string archive = testkit::CurrentPrefix() + "/drive_c/saved.zip";
    Choose(archive);
    Answer({&OkCommand});
    main_->BackUpMaterials();
    EXPECT_EQ(Shown(), std::vector<std::string>{"backup-written"});
    ASSERT_EQ(td::Requests().size(), 1u);
    const auto& asked = td::Requests()[0];
    ZTString documents;
    GetSpecialFolderPath(documents, kSpecialFolderDocuments);
    EXPECT_EQ(asked.initialFolder, std::u16string(documents.GetView()));
    const std::string name(asked.fileName.begin(), asked.fileName.end());
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(today, sizeof today, "%Y%m%d", &local);
    EXPECT_EQ(name, "MaterialBackup_" + std::string(today) + ".zip");
    const auto modes = testkit::RunPython(
        "import sys, tarfile\n"
        "with tarfile.open(sys.stdin.readline().strip()) as t:\n"
        "    for m in t.getmembers():\n"
        "        if m.name in ('a/run.sh', 'a/private.txt') or m.mode & 0o133:\n"
        "            print(m.name, oct(m.mode))\n",
        {archive});
    EXPECT_EQ(modes, (std::vector<std::string>{"a/private.txt 0o600", "a/run.sh 0o644"}));
}

TEST_F(InfoAreaMaterialReset, ACancelledBackupWritesNothing) {
    Material("a/one", "one");
    Area();
    const std::string drive = testkit::CurrentPrefix() + "/drive_c";
    const auto before = Listing(drive);
    td::Cancel();
    main_->BackUpMaterials();
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(td::Requests().size(), 1u) << "the save dialog was asked";
    EXPECT_EQ(Listing(drive), before);
}

// A target whose folder cannot take the archive: the failure shown, no file left anywhere near it.
TEST_F(InfoAreaMaterialReset, ABackupThatCannotBeWrittenLeavesNoFileAndSaysSo) {
    Material("a/one", "one");
    Area();
    const std::string drive = testkit::CurrentPrefix() + "/drive_c";
    browsertest::WriteText(drive + "/plain", "a file");
    const struct {
        const char* what;
        std::string target;
    } cases[] = {
        {"a missing folder", drive + "/missing/materials.zip"},
        {"a file where the folder would be", drive + "/plain/materials.zip"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto before = Listing(drive);
        shown_.clear();
        Choose(k.target);
        Answer({&OkCommand});
        main_->BackUpMaterials();
        EXPECT_EQ(Shown(), std::vector<std::string>{"backup-failed"});
        EXPECT_EQ(Listing(drive), before);
        EXPECT_EQ(Read(drive + "/plain"), "a file");
    }
}

// A target inside the library would be packed into each later backup and restored as library content: it
// is refused however its path is spelt, and nothing is written.
TEST_F(InfoAreaMaterialReset, ABackupTargetInsideTheLibraryIsRefused) {
    Material("a/one", "one");
    Area();
    const std::string root = MaterialRoot();
    const std::u16string win = w32c::ToWindowsPath(root), db = w32c::ToWindowsPath(MaterialDB());
    std::u16string upper = win;
    for (auto& c : upper)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    // The same folder by drive Z:'s spelling, and by a link from outside the library.
    std::u16string zSpelt = u"Z:";
    for (char c : root) zSpelt += c == '/' ? u'\\' : char16_t(c);
    const std::string via = fs::path(root).parent_path().parent_path().string() + "/Via";
    fs::create_directory_symlink(root, via);
    const struct {
        const char* what;
        std::u16string target;
    } cases[] = {
        {"in the material folder", win + u"\\materials.tar"},
        {"by drive Z:", zSpelt + u"\\materials.tar"},
        {"through a link from outside", w32c::ToWindowsPath(via) + u"\\a\\materials.tar"},
        {"deeper in it", win + u"\\a\\materials.tar"},
        {"spelt in other case", upper + u"\\MATERIALS.TAR"},
        {"through a folder and back", win + u"\\a\\..\\materials.tar"},
        {"in the material database folder", db + u"\\materials.tar"},
    };
    const std::string dataRoot = fs::path(root).parent_path().string();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto before = Listing(dataRoot);
        shown_.clear();
        td::Choose({k.target});
        Answer({&OkCommand});
        main_->BackUpMaterials();
        EXPECT_EQ(Shown(), std::vector<std::string>{"backup-failed"});
        EXPECT_EQ(Listing(dataRoot), before) << "nothing written";
    }
}

// The watcher's wait: it turns the loop while a window is open and ends once the window closed, when a
// turn fails, or at its limit of turns.
struct SWatchedLoop {
    static inline int turns = 0;
    static inline int closeAt = 0;
    static inline int answer = 1;
    static int Drain() {
        if (++turns == closeAt) ZTProgressWindow::Announce(ZTProgressWindow::WindowClosedKind());
        return answer;
    }
};

TEST_F(InfoAreaMaterialReset, TheProgressWatcherWaitsBoundedWhileAWindowIsOpen) {
    SProgressHooks hooks;
    hooks.drainMessages = &SWatchedLoop::Drain;
    SetProgressHooks(hooks);
    struct SCase {
        int closeAt, answer;
        bool waited;
        int turns;
    };
    for (const SCase& t : {SCase{3, 1, true, 3}, SCase{0, 1, false, RDProgressWatcher::kWaitTurnLimit},
                           SCase{0, 2, false, 1}}) {
        SCOPED_TRACE(t.closeAt * 10 + t.answer);
        SWatchedLoop::turns = 0;
        SWatchedLoop::closeAt = t.closeAt;
        SWatchedLoop::answer = t.answer;
        RDProgressWatcher watcher;
        EXPECT_EQ(watcher.IsBusy(), 0);
        EXPECT_TRUE(watcher.WaitWhileBusy()) << "nothing open: no turn";
        EXPECT_EQ(SWatchedLoop::turns, 0);
        ZTProgressWindow::Announce(ZTProgressWindow::WindowOpenedKind());
        EXPECT_EQ(watcher.IsBusy(), 1);
        EXPECT_EQ(watcher.WaitWhileBusy(), t.waited);
        EXPECT_EQ(SWatchedLoop::turns, t.turns);
        ZTProgressWindow::Announce(ZTProgressWindow::WindowClosedKind());
    }
    SetProgressHooks(SProgressHooks{});
}

} // namespace
