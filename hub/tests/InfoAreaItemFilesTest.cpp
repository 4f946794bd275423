// The import of a chosen archive into the material root (entries kept inside it, the folder tags it
// brings merged into the live store and kept when the manager writes back), the element whose files a
// page collects, and the page download's progress reports in any order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/db/ZTDBSQLite.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tags/ImportFolderTags.h"
#include "hub/import/RDInfoAreaInvokers.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "framework/app/ZTOperationRecord.h"
#include "hub/import/RDMaterialTagImport.h"
#include "testkit/FolderTagStoreChecker.h"
#include "testkit/KillPoints.h"
#include "testkit/KilledStoreCheck.h"
#include "testkit/PythonOracle.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"
#include "win32compat/testing/TestDialogs.h"

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

class InfoAreaItemFiles : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        root_ = std::make_unique<ConfiguredDataRoot>();
    }
    void TearDown() override {
        w32c::testdialogs::Reset();
        controller_.reset();
        model_.reset();
        root_.reset();
        InfoAreaTest::TearDown();
    }
    std::string Materials() const { return ConfiguredDataRoot::Folder(MaterialFolder); }
    std::string LiveStore() const { return ConfiguredDataRoot::Folder(MaterialDBFolder) + "/MaterialFolderTag.mfta"; }
    // A folder-tag store of rows id|parent (0 for none)|title|IsSystem|IsRoot.
    static void WriteStore(const std::string& path, const std::string& rows) {
        std::string sql =
            "DROP TABLE IF EXISTS TagCloudList;\nCREATE TABLE TagCloudList (_ZT_ID INTEGER PRIMARY KEY, ParentId "
            "INTEGER, Title TEXT, IsRoot INTEGER, IsEditable INTEGER, IsSystem INTEGER, IconId TEXT, Uuid BLOB);\n";
        size_t at = 0;
        while (at < rows.size()) {
            size_t end = rows.find(';', at);
            if (end == std::string::npos) end = rows.size();
            std::vector<std::string> f;
            std::string line = rows.substr(at, end - at), part;
            for (char ch : line + "|") {
                if (ch == '|') {
                    f.push_back(part);
                    part.clear();
                } else {
                    part += ch;
                }
            }
            sql += "INSERT INTO TagCloudList VALUES (" + f[0] + ", " + (f[1] == "0" ? "NULL" : f[1]) + ", '" + f[2] +
                   "', " + f[4] + ", 1, " + f[3] + ", '', randomblob(16));\n";
            at = end + 1;
        }
        testkit::Sqlite3(path, sql);
    }
    static std::string Titles(const std::string& path) {
        return testkit::Sqlite3(path, "SELECT group_concat(Title, ',') FROM (SELECT Title FROM TagCloudList ORDER BY _ZT_ID);\n");
    }
    // A zip of the entries (name, content) through Python's zipfile.
    static void Zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
        std::vector<std::string> lines{path};
        for (const auto& [name, file] : entries) lines.push_back(name + "\t" + file);
        const auto out = testkit::RunPython(R"(import sys, zipfile
lines = sys.stdin.read().split('\n')[:-1]
with zipfile.ZipFile(lines[0], 'w') as z:
    for line in lines[1:]:
        name, source = line.split('\t')
        z.writestr(name, open(source, 'rb').read() if source.startswith('/') else source.encode())
print('ok')
)",
                                            lines);
        ASSERT_EQ(out, std::vector<std::string>{"ok"});
    }
    // The live store holding the user's own folder, read into the manager; then an archive of a folder
    // of the name with one file, the extra entries and a folder-tag store of the rows brought with them.
    std::string ArchiveOverMine(const std::shared_ptr<ZTMaterialManager>& manager, const std::string& name,
                                const std::string& rows, std::vector<std::pair<std::string, std::string>> entries = {}) {
        WriteStore(LiveStore(), "1|0|root|1|1;2|1|Mine|0|0");
        EXPECT_TRUE(LoadMaterialFolderTagTrees(manager));
        const std::string brought = testkit::CurrentPrefix() + "/brought.mfta";
        WriteStore(brought, rows);
        entries.insert(entries.begin(), {name + "/a.txt", "a"});
        entries.push_back({"MaterialFolderTag.mfta", brought});
        const std::string archive = testkit::CurrentPrefix() + "/" + name + ".zip";
        Zip(archive, entries);
        return archive;
    }
    // The archive imported while another program reads the store past the busy wait; told gets what the
    // import shows.
    void ImportWhileTheStoreIsRead(RDInfoAreaController& c, const std::string& archive, std::vector<std::string>& told) {
        const auto busyWait = ZTDBSQLite::GetBusyTimeout();
        ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0));
        testkit::Sqlite3Holder reader(LiveStore(), true);
        ASSERT_TRUE(reader.IsHeld());
        testkit::ScriptedModal script;
        script.Then([&told](Legacy::SPlatformWindow* record) {
            told.push_back(hubwebviewtest::AlertBoxes::Text(record));
            Legacy::EndModalLoop(record, 1);
        });
        Choose(archive);
        c.ImportIntoMaterialRoot();
        ZTDBSQLite::SetBusyTimeout(busyWait);
    }
    // What an import killed left, before the start settles it: the live store and the library whole (each
    // database as a cut writer's journal leaves it once rolled back), and a store the archive brought at the root
    // only while the import's record on disk is there to settle it.
    void ExpectKilledAsRecorded() const {
        const std::string record = fs::path(Materials()).parent_path().string() + "/MaterialTagImport.record";
        const std::string scratch = testkit::CurrentPrefix() + "/rolled-back";
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckFolderTagStore(testkit::RolledBackCopy(LiveStore(), scratch)),
                                          "\n  "),
                  "")
            << "the live store a killed import left";
        testkit::LibraryPlaces library = ConfiguredDataRoot::LibraryStore();
        library.materialCatalog = testkit::RolledBackCopy(library.materialCatalog, scratch);
        library.documentCatalog = testkit::RolledBackCopy(library.documentCatalog, scratch);
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckLibrary(library), "\n  "), "")
            << "the library a killed import left";
        if (!testkit::ReadLeftRecord(record, "material folder-tag import")) {
            EXPECT_FALSE(fs::exists(Materials() + "/MaterialFolderTag.mfta")) << "a brought store no record names";
        }
    }
    // The archive imported in a child killed at the n-th point of the import's own record (-1 when it was).
    int ImportKilledAt(RDInfoAreaController& c, const std::string& archive, int n) {
        ZTOperationRecord::SetStepHookForTests([](std::string_view kind) {
            if (kind == "material folder-tag import") testkit::KillPoint();
        });
        const int got = testkit::RunKilledAtPoint(n, nullptr, [&] {
            Choose(archive);
            c.ImportIntoMaterialRoot();
        });
        ZTOperationRecord::SetStepHookForTests(nullptr);
        return got;
    }
    void Choose(const std::string& path) {
        const ZTString win = browsertest::WinPath(path);
        w32c::testdialogs::Choose({std::u16string(win.GetView())});
    }

    std::unique_ptr<ConfiguredDataRoot> root_;
};

TEST_F(InfoAreaItemFiles, AnImportedArchiveStaysInsideTheRootAndBringsItsFolderTags) {
    UseProgramResources();
    auto c = ControllerWithModel();
    const auto manager = c->GetMaterialManageModel()->GetManager();
    const std::string archive =
        ArchiveOverMine(manager, "pack", "1|0|root|1|1;2|1|Imported|0|0;3|2|Deeper|0|0", {{"../x.txt", "out"}});
    Choose(archive);
    c->ImportIntoMaterialRoot();
    EXPECT_EQ(w32c::testdialogs::Remaining(), 0u);
    EXPECT_TRUE(fs::exists(Materials() + "/pack/a.txt"));
    EXPECT_FALSE(fs::exists(Materials() + "/../x.txt")) << "an entry leading out of the root is kept out";
    EXPECT_FALSE(fs::exists(Materials() + "/MaterialFolderTag.mfta")) << "the brought store is removed";
    const std::string merged = Titles(LiveStore());
    EXPECT_NE(merged.find("Mine"), std::string::npos) << merged;
    EXPECT_NE(merged.find("Imported"), std::string::npos) << merged;
    EXPECT_NE(merged.find("Deeper"), std::string::npos) << merged;
    // The manager's tree was read again: its write keeps the brought tags.
    SaveMaterialFolderTagTreesOnExit(manager);
    const std::string after = Titles(LiveStore());
    EXPECT_NE(after.find("Imported"), std::string::npos) << after;
    EXPECT_NE(after.find("Mine"), std::string::npos) << after;
}

// Brought folder tags that the store does not take (another program reads it past the busy wait) are
// not passed over: the user hears that the change was not stored, and the brought store stays for the
// next import, which stores them.
TEST_F(InfoAreaItemFiles, BroughtFolderTagsTheStoreDoesNotTakeAreToldAndKept) {
    UseProgramResources();
    hubwebviewtest::AlertBoxes boxes;
    auto c = ControllerWithModel();
    const std::string archive =
        ArchiveOverMine(c->GetMaterialManageModel()->GetManager(), "tags", "1|0|root|1|1;2|1|Imported|0|0");
    std::vector<std::string> told;
    ImportWhileTheStoreIsRead(*c, archive, told);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("could not be stored"), std::string::npos) << told[0];
    EXPECT_TRUE(fs::exists(Materials() + "/tags/a.txt")) << "the files are imported";
    EXPECT_TRUE(fs::exists(Materials() + "/MaterialFolderTag.mfta")) << "the brought store stays";
    EXPECT_EQ(Titles(LiveStore()).find("Imported"), std::string::npos);
    // Once the store is free the import again stores them, and the brought store goes.
    testkit::ScriptedModal noAlert;
    Choose(archive);
    c->ImportIntoMaterialRoot();
    EXPECT_NE(Titles(LiveStore()).find("Imported"), std::string::npos) << Titles(LiveStore());
    EXPECT_FALSE(fs::exists(Materials() + "/MaterialFolderTag.mfta"));
}

// The start's settling of an import cut short, and the texts of its notices; with told false it is to
// show none (the script, then, fails on any).
std::vector<std::string> SettleAtStart(RDInfoAreaController& c, bool tells = true) {
    std::vector<std::string> told;
    testkit::ScriptedModal script;
    if (tells)
        script.Then([&told](Legacy::SPlatformWindow* record) {
            told.push_back(hubwebviewtest::AlertBoxes::Text(record));
            Legacy::EndModalLoop(record, 1);
        });
    c.SettleLeftFolderTagImport();
    return told;
}

// An import killed at every point of its record (made, unpacking, merging) and then a start: the tags the
// archive brought are merged or discarded, the start says which, no store is left at the root for a later
// import to take or a backup to refuse on, and the next import brings the tags.
TEST_F(InfoAreaItemFiles, AnImportKilledAtEveryPointIsFinishedOrDiscardedByTheNextStartWhichSaysWhich) {
    UseProgramResources();
    hubwebviewtest::AlertBoxes boxes;
    auto c = ControllerWithModel();
    const auto manager = c->GetMaterialManageModel()->GetManager();
    const std::string archive = ArchiveOverMine(manager, "cut", "1|0|root|1|1;2|1|Imported|0|0");
    const std::string record = fs::path(Materials()).parent_path().string() + "/MaterialTagImport.record";
    ZTOperationRecord::SetStepHookForTests([](std::string_view) { testkit::KillPoint(); });
    struct SUnhook {
        ~SUnhook() { ZTOperationRecord::SetStepHookForTests(nullptr); }
    } unhook;
    const auto import = [&] {
        Choose(archive);
        c->ImportIntoMaterialRoot();
    };
    const auto mine = [&] {
        WriteStore(LiveStore(), "1|0|root|1|1;2|1|Mine|0|0");
        ASSERT_TRUE(LoadMaterialFolderTagTrees(manager));
    };
    const int points = testkit::RunKilledAtPoint(0, nullptr, import);
    ASSERT_GE(points, 4) << "the record made, its unpacking and its merging written";
    bool merged = false, discarded = false;
    for (int point = 1; point <= points; ++point) {
        SCOPED_TRACE("killed at point " + std::to_string(point));
        mine();
        fs::remove_all(Materials() + "/cut");
        ASSERT_EQ(testkit::RunKilledAtPoint(point, nullptr, import), -1);
        ExpectKilledAsRecorded();
        const bool left = fs::exists(record) && fs::file_size(record) > 0;
        const std::vector<std::string> told = SettleAtStart(*c, left);
        EXPECT_FALSE(fs::exists(record));
        EXPECT_FALSE(fs::exists(Materials() + "/MaterialFolderTag.mfta")) << "no store stays at the root";
        const bool in = Titles(LiveStore()).find("Imported") != std::string::npos;
        if (!left) continue;
        ASSERT_EQ(told.size(), 1u);
        if (in) {
            merged = true;
            EXPECT_NE(told[0].find("were merged"), std::string::npos) << told[0];
            EXPECT_NE(Titles(LiveStore()).find("Mine"), std::string::npos);
        } else {
            discarded = true;
            EXPECT_NE(told[0].find("were not merged"), std::string::npos) << told[0];
        }
        testkit::ScriptedModal noAlert;
        import();
        EXPECT_NE(Titles(LiveStore()).find("Imported"), std::string::npos) << "the next import brings them";
        EXPECT_FALSE(fs::exists(record));
    }
    EXPECT_TRUE(merged);
    EXPECT_TRUE(discarded);
}

// An import cut while it unpacked, the archive's store already at the root: the start discards it and says
// so; a file of the user's at that name, standing there before the import, is neither merged nor removed.
TEST_F(InfoAreaItemFiles, AnImportCutWhileUnpackingIsDiscardedAndAUsersFileAtTheStoresNameStays) {
    UseProgramResources();
    hubwebviewtest::AlertBoxes boxes;
    auto c = ControllerWithModel();
    const auto manager = c->GetMaterialManageModel()->GetManager();
    WriteStore(LiveStore(), "1|0|root|1|1;2|1|Mine|0|0");
    ASSERT_TRUE(LoadMaterialFolderTagTrees(manager));
    const std::string store = Materials() + "/MaterialFolderTag.mfta", brought = testkit::CurrentPrefix() + "/b.mfta";
    WriteStore(brought, "1|0|root|1|1;2|1|Imported|0|0");
    for (const bool users : {false, true}) {
        SCOPED_TRACE(users ? "a file of the user's there before" : "nothing there before");
        if (users) WriteStore(store, "1|0|root|1|1;2|1|Users|0|0");
        ASSERT_EQ(testkit::RunKilledAtPoint(0, nullptr,
                                            [&] {
                                                RDMaterialTagImport cut(browsertest::WinPath(Materials()));
                                                // The unpacking put the archive's store in place, or did not reach it.
                                                if (!users) fs::copy_file(brought, store);
                                                raise(SIGKILL);
                                            }),
                  -1);
        const std::vector<std::string> told = SettleAtStart(*c);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("were not merged"), std::string::npos) << told[0];
        EXPECT_EQ(fs::exists(store), users);
        const std::string titles = Titles(LiveStore());
        EXPECT_EQ(titles.find("Imported"), std::string::npos) << titles;
        EXPECT_EQ(titles.find("Users"), std::string::npos) << titles;
    }
}

// A file of the user's at the import's record's name: the import does not run and says where it stands, and
// the file stays as it was.
TEST_F(InfoAreaItemFiles, AnImportBesideAFileAtItsRecordsNameSaysWhereItStandsAndImportsNothing) {
    UseProgramResources();
    hubwebviewtest::AlertBoxes boxes;
    auto c = ControllerWithModel();
    const std::string archive =
        ArchiveOverMine(c->GetMaterialManageModel()->GetManager(), "beside", "1|0|root|1|1;2|1|Imported|0|0");
    const std::string record = fs::path(Materials()).parent_path().string() + "/MaterialTagImport.record";
    std::ofstream(record) << "mine";
    std::vector<std::string> told;
    testkit::ScriptedModal script;
    script.Then([&told](Legacy::SPlatformWindow* shown) {
        told.push_back(hubwebviewtest::AlertBoxes::Text(shown));
        Legacy::EndModalLoop(shown, 1);
    });
    Choose(archive);
    c->ImportIntoMaterialRoot();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("No import of materials can run"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(record), std::string::npos) << told[0];
    EXPECT_FALSE(fs::exists(Materials() + "/beside"));
    std::ifstream in(record);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
}

// Brought tags the store did not take, and a hub that ends before another import: the next start merges them
// and says so, and removes their file.
TEST_F(InfoAreaItemFiles, BroughtTagsTheStoreDidNotTakeAreMergedByTheNextStart) {
    UseProgramResources();
    hubwebviewtest::AlertBoxes boxes;
    auto c = ControllerWithModel();
    const std::string archive =
        ArchiveOverMine(c->GetMaterialManageModel()->GetManager(), "later", "1|0|root|1|1;2|1|Imported|0|0");
    std::vector<std::string> notStored;
    ImportWhileTheStoreIsRead(*c, archive, notStored);
    ASSERT_EQ(notStored.size(), 1u);
    ASSERT_EQ(Titles(LiveStore()).find("Imported"), std::string::npos);
    const std::vector<std::string> told = SettleAtStart(*c);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("were merged"), std::string::npos) << told[0];
    EXPECT_NE(Titles(LiveStore()).find("Imported"), std::string::npos) << Titles(LiveStore());
    EXPECT_FALSE(fs::exists(Materials() + "/MaterialFolderTag.mfta"));
}

// An import killed once it had merged the store it brought and deleted its file, before its record went:
// the next start says the tags were merged, as they were, and the record goes.
TEST_F(InfoAreaItemFiles, AnImportKilledAfterItsStoreWasMergedAndDeletedIsToldAsMerged) {
    UseProgramResources();
    hubwebviewtest::AlertBoxes boxes;
    auto c = ControllerWithModel();
    const auto manager = c->GetMaterialManageModel()->GetManager();
    const std::string archive = ArchiveOverMine(manager, "gone", "1|0|root|1|1;2|1|Imported|0|0");
    const std::string record = fs::path(Materials()).parent_path().string() + "/MaterialTagImport.record";
    const std::string store = Materials() + "/MaterialFolderTag.mfta";
    // Killed at the last point of its record before the store's file goes (made, unpacking, merging, merged),
    // the file's deletion that comes next done here, so that only the record's removal is missing.
    ASSERT_EQ(ImportKilledAt(*c, archive, 6), -1);
    ExpectKilledAsRecorded();
    ASSERT_TRUE(fs::exists(record));
    ASSERT_NE(Titles(LiveStore()).find("Imported"), std::string::npos) << "the merge is in";
    ASSERT_TRUE(fs::remove(store));
    const std::vector<std::string> told = SettleAtStart(*c);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("were merged"), std::string::npos) << told[0];
    EXPECT_FALSE(fs::exists(record));
    EXPECT_NE(Titles(LiveStore()).find("Imported"), std::string::npos);
}

// A writer of the live store killed in its unit leaves the store with its journal, which the next reader rolls
// back: what is checked after the kill is the store as that reader finds it.
TEST_F(InfoAreaItemFiles, AStoreWhoseWriterWasKilledInItsUnitIsCheckedAsTheNextReaderFindsIt) {
    UseProgramResources();
    hubwebviewtest::AlertBoxes boxes;
    auto c = ControllerWithModel();
    const auto manager = c->GetMaterialManageModel()->GetManager();
    const std::string archive = ArchiveOverMine(manager, "gone", "1|0|root|1|1;2|1|Imported|0|0");
    const std::string store = Materials() + "/MaterialFolderTag.mfta";
    ASSERT_EQ(ImportKilledAt(*c, archive, 6), -1);
    ASSERT_TRUE(testkit::LeaveKilledWriter(LiveStore(), "CREATE TABLE KilledWriter(x); INSERT INTO KilledWriter "
                                                        "VALUES (randomblob(100000)); UPDATE TagCloudList SET "
                                                        "ParentId = 99 WHERE ParentId IS NOT NULL;"));
    ExpectKilledAsRecorded();
    EXPECT_NE(Titles(LiveStore()).find("Imported"), std::string::npos) << "the merge is in, the cut unit undone";
    EXPECT_FALSE(fs::exists(LiveStore() + "-journal"));
    ASSERT_TRUE(fs::remove(store));
    EXPECT_EQ(SettleAtStart(*c).size(), 1u);
}

// What other programs hand over while an import runs (a restore, a reset, a backup of the materials) waits
// for its end, as it does for the restore's: the import serves the queue behind its progress.
TEST_F(InfoAreaItemFiles, AnImportHoldsOtherProgramsRequestsUntilItEnds) {
    UseProgramResources();
    auto c = ControllerWithModel();
    const std::string archive =
        ArchiveOverMine(c->GetMaterialManageModel()->GetManager(), "held", "1|0|root|1|1;2|1|Imported|0|0");
    static int steps = 0, held = 0;
    steps = held = 0;
    ZTOperationRecord::SetStepHookForTests([](std::string_view kind) {
        if (kind != "material folder-tag import") return;
        ++steps;
        held += IsLibraryOperationRunning();
    });
    struct SUnhook {
        ~SUnhook() { ZTOperationRecord::SetStepHookForTests(nullptr); }
    } unhook;
    Choose(archive);
    c->ImportIntoMaterialRoot();
    ASSERT_GE(steps, 4);
    EXPECT_EQ(held, steps);
    EXPECT_EQ(IsLibraryOperationRunning(), 0);
    EXPECT_NE(Titles(LiveStore()).find("Imported"), std::string::npos);
}

// An import killed before its merge whose store is no longer what its record names (the file changed since,
// or the record damaged in one byte): the start neither merges nor removes the file, and says so with its
// place rather than that it was removed.
TEST_F(InfoAreaItemFiles, AStoreNoLongerWhatTheRecordNamesIsKeptAndToldWithItsPlace) {
    UseProgramResources();
    hubwebviewtest::AlertBoxes boxes;
    auto c = ControllerWithModel();
    const auto manager = c->GetMaterialManageModel()->GetManager();
    const std::string archive = ArchiveOverMine(manager, "changed", "1|0|root|1|1;2|1|Imported|0|0");
    const std::string record = fs::path(Materials()).parent_path().string() + "/MaterialTagImport.record";
    const std::string store = Materials() + "/MaterialFolderTag.mfta";
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "the record damaged" : "the file changed");
        fs::remove(store);
        // Killed just after the record named the store to merge.
        ASSERT_EQ(ImportKilledAt(*c, archive, 4), -1);
        ExpectKilledAsRecorded();
        ASSERT_TRUE(fs::exists(store));
        if (damaged) {
            std::fstream file(record, std::ios::in | std::ios::out | std::ios::binary);
            std::string block(4096, '\0');
            file.read(block.data(), std::streamsize(block.size()));
            const size_t at = block.find('\n', block.find("store="));
            ASSERT_NE(at, std::string::npos);
            file.seekp(std::streamoff(at - 1));
            file.put(block[at - 1] == '1' ? '2' : '1');
        } else {
            fs::last_write_time(store, fs::last_write_time(store) + std::chrono::hours(1));
        }
        const std::vector<std::string> told = SettleAtStart(*c);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].find("was removed"), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(store), std::string::npos) << told[0];
        EXPECT_TRUE(fs::exists(store));
        EXPECT_FALSE(fs::exists(record));
        EXPECT_EQ(Titles(LiveStore()).find("Imported"), std::string::npos);
    }
}

TEST_F(InfoAreaItemFiles, AnArchiveWithoutFolderTagsLeavesTheStoreAndACancelImportsNothing) {
    auto c = ControllerWithModel();
    WriteStore(LiveStore(), "1|0|root|1|1;2|1|Mine|0|0");
    const std::string before = testkit::Sqlite3(LiveStore(), "SELECT _ZT_ID, Title, hex(Uuid) FROM TagCloudList;\n");
    const std::string archive = testkit::CurrentPrefix() + "/plain.zip";
    Zip(archive, {{"plain/b.txt", "b"}});
    Choose(archive);
    // The main window's way in, which holds the controller weakly.
    EXPECT_EQ(InvokeImportIntoMaterialRoot(std::weak_ptr<ZTController>(c)), 1);
    EXPECT_TRUE(fs::exists(Materials() + "/plain/b.txt"));
    EXPECT_EQ(testkit::Sqlite3(LiveStore(), "SELECT _ZT_ID, Title, hex(Uuid) FROM TagCloudList;\n"), before);
    // The user cancels the file dialog: nothing happens.
    w32c::testdialogs::Cancel();
    fs::remove_all(Materials() + "/plain");
    c->ImportIntoMaterialRoot();
    EXPECT_FALSE(fs::exists(Materials() + "/plain"));
    // An archive that is none imports nothing.
    std::ofstream(testkit::CurrentPrefix() + "/junk.zip") << "not an archive";
    Choose(testkit::CurrentPrefix() + "/junk.zip");
    c->ImportIntoMaterialRoot();
    EXPECT_EQ(testkit::Sqlite3(LiveStore(), "SELECT _ZT_ID, Title, hex(Uuid) FROM TagCloudList;\n"), before);
}

TEST_F(InfoAreaItemFiles, TheElementOfAnEmptyUuidDependsOnTheCatalogsKind) {
    for (int32_t typeCode : {0, 1}) {
        SCOPED_TRACE(typeCode);
        SPackageSpec spec;
        spec.typeCode = typeCode;
        spec.groupType = typeCode == 1 ? "material" : "image";
        const std::string dir = testkit::CurrentPrefix() + "/pkg" + std::to_string(typeCode);
        MakePackage(dir, spec);
        ZTCatalogData catalog;
        ZTString folder = browsertest::WinPath(dir);
        ASSERT_EQ(catalog.Open(&folder, 1, ZTString()), 1);
        ZTStringList thumbnails, descriptions;
        // A catalog of catalogs answers with its catalog element.
        if (typeCode == 1) {
            EXPECT_EQ(RDInfoAreaController::CollectItemFileRefs(thumbnails, descriptions, catalog, ZTString()), 1);
        }
        ZTStringList byUuid, none;
        EXPECT_EQ(RDInfoAreaController::CollectItemFileRefs(byUuid, none, catalog, Z(spec.itemUuid)), 1);
        EXPECT_FALSE(byUuid.empty()) << "the item's thumbnail";
    }
}

TEST_F(InfoAreaItemFiles, ThumbnailsAreWrittenAtTheSquareSizeAlsoOverTheirSource) {
    const std::string dir = testkit::CurrentPrefix();
    const auto made = testkit::RunPython(R"(import sys
from PIL import Image
d = sys.stdin.readline().strip()
Image.new('RGB', (100, 50), (200, 10, 10)).save(d + '/wide.png')
Image.new('RGB', (30, 90), (10, 200, 10)).save(d + '/tall.png')
print('ok')
)",
                                         {dir});
    ASSERT_EQ(made, std::vector<std::string>{"ok"});
    const auto win = [](const std::string& p) { return browsertest::WinPath(p); };
    const SCatalogToneSettings none;
    EXPECT_EQ(RDInfoAreaController::WriteItemThumbnail(win(dir + "/thumb.png"), win(dir + "/wide.png"), none, 0), 1);
    EXPECT_EQ(RDInfoAreaController::WriteItemThumbnail(win(dir + "/tall.png"), win(dir + "/tall.png"), none, 0), 1);
    EXPECT_EQ(RDInfoAreaController::WriteItemThumbnail(win(dir + "/none.png"), win(dir + "/missing.png"), none, 0), 0);
    EXPECT_FALSE(fs::exists(dir + "/none.png"));
    const auto read = testkit::RunPython(R"(import sys
from PIL import Image
for line in sys.stdin:
    im = Image.open(line.strip()).convert('RGB')
    print(im.size[0], im.size[1], *im.getpixel((120, 120)))
)",
                                         {dir + "/thumb.png", dir + "/tall.png"});
    EXPECT_EQ(read, (std::vector<std::string>{"240 240 200 10 10", "240 240 10 200 10"}));
}

TEST_F(InfoAreaItemFiles, TheThumbnailIsDrawnWithTheItemsTone) {
    const std::string dir = testkit::CurrentPrefix();
    // Two greys side by side: a dark and a light half.
    const auto made = testkit::RunPython(R"(import sys
from PIL import Image
d = sys.stdin.readline().strip()
im = Image.new('RGB', (120, 120), (64, 64, 64))
im.paste((192, 192, 192), (60, 0, 120, 120))
im.save(d + '/two.png')
print('ok')
)",
                                         {dir});
    ASSERT_EQ(made, std::vector<std::string>{"ok"});
    struct Case {
        const char* name;
        int32_t tone, densityType, density, changeThumbnail, kind;
        const char* expected;  // plain, image (the screen's cover follows the grey) or fixed (the density's)
    };
    const std::vector<Case> cases = {
        {"no-tone", 0, 1, 30, 0, 1, "plain"},
        {"density-from-grey", 1, 1, 30, 0, 1, "image"},
        {"fixed-density", 1, 2, 30, 0, 1, "fixed"},
        {"fixed-density-60", 1, 2, 60, 0, 1, "fixed"},
        {"changed-thumbnail", 1, 1, 30, 1, 1, "plain"},
    };
    const auto win = [](const std::string& p) { return browsertest::WinPath(p); };
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        SCatalogToneSettings tone;
        tone.tone = c.tone;
        tone.toneLines = 30;
        tone.concentrationType = c.densityType;
        tone.concentration = c.density;
        tone.toneKind = 1;
        tone.toneAngle = 45;
        tone.isChangeThumbnail = c.changeThumbnail;
        const std::string target = dir + "/" + c.name + ".png";
        EXPECT_EQ(RDInfoAreaController::WriteItemThumbnail(win(target), win(dir + "/two.png"), tone, c.kind), 1)
            << c.name;
        lines.push_back(std::string(c.name) + " " + target + " " + c.expected + " " + std::to_string(c.density));
    }
    // The oracle: the plain thumbnail is the source scaled to 240 x 240, opaque inside; a toned one holds
    // black screen dots on clear pixels, covering each half as dark as its grey (1 - grey / 255; only
    // whole dots then) or, with a fixed density, the density's share everywhere.
    const char* oracle = R"PY(
import sys
import numpy as np
from PIL import Image
d = sys.stdin.readline().strip()
source = np.asarray(Image.open(d + '/two.png').convert('RGB').resize((240, 240), Image.NEAREST)).astype(int)
for line in sys.stdin:
    name, path, expected, density = line.split()
    im = Image.open(path)
    a = np.asarray(im.convert('RGBA')).astype(int)
    problems = []
    if a.shape[:2] != (240, 240):
        problems.append('size %r' % (a.shape[:2],))
    elif expected == 'plain':
        inner = (slice(8, 232), np.r_[8:112, 128:232])
        if a[..., 3][inner].min() != 255:
            problems.append('not opaque')
        if np.abs(a[..., :3][inner] - source[inner]).max() > 2:
            problems.append('differs from the scaled source')
    else:
        levels = set(map(tuple, a.reshape(-1, 4).tolist()))
        if expected == 'image' and not levels <= {(0, 0, 0, 255), (255, 255, 255, 0)}:
            problems.append('more than dots and clear pixels: %d levels' % len(levels))
        if a[..., :3][a[..., 3] > 0].max(initial=0) != 0:
            problems.append('dots not black')
        cover = a[..., 3] > 127
        for half, cols in (('dark', slice(0, 120)), ('light', slice(120, 240))):
            grey = source[:, cols, 0].mean()
            want = 1 - grey / 255 if expected == 'image' else int(density) / 100
            got = cover[:, cols].mean()
            if abs(got - want) > 0.03:
                problems.append('%s half covers %.3f, not %.3f' % (half, got, want))
    print(name + ': ' + ('; '.join(problems) if problems else 'ok'))
)PY";
    lines.insert(lines.begin(), dir);
    const auto verdicts = testkit::RunPython(oracle, lines);
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(std::string(c.name) + ": ok");
    EXPECT_EQ(verdicts, expected);
    // The thumbnail kind picks the screen's resolution: the monochrome material's is finer.
    SCatalogToneSettings tone;
    tone.tone = 1;
    tone.toneLines = 30;
    tone.concentrationType = 1;
    tone.toneKind = 1;
    EXPECT_EQ(RDInfoAreaController::WriteItemThumbnail(win(dir + "/coarse.png"), win(dir + "/two.png"), tone, 0), 1);
    EXPECT_EQ(RDInfoAreaController::WriteItemThumbnail(win(dir + "/fine.png"), win(dir + "/two.png"), tone, 1), 1);
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(read(dir + "/coarse.png"), read(dir + "/fine.png"));
    // An unreadable source leaves the target as it was.
    browsertest::WriteText(dir + "/kept.png", "kept");
    browsertest::WriteText(dir + "/broken.png", "not a picture");
    EXPECT_EQ(RDInfoAreaController::WriteItemThumbnail(win(dir + "/kept.png"), win(dir + "/broken.png"), tone, 1), 0);
    EXPECT_EQ(read(dir + "/kept.png"), "kept");
}

TEST_F(InfoAreaItemFiles, DownloadReportsInAnyOrder) {
    // A byte report before the start does nothing and goes on.
    EXPECT_EQ(ReportDownloadProgress(6, 10, 0, 0, 0), 1);
    EXPECT_FALSE(HasDownloadProgress());
    EXPECT_EQ(ReportDownloadProgress(5, 0, 0, 100, 0), 1);
    EXPECT_FALSE(HasDownloadProgress());
    EXPECT_EQ(ReportDownloadProgress(1, 0, 0, 0, 0), 1);
    ASSERT_TRUE(HasDownloadProgress());
    EXPECT_EQ(IsDownloadCancelled(), 0);
    EXPECT_EQ(ReportDownloadProgress(5, 0, 0, 0, 1), 1) << "a total past 4 GB";
    EXPECT_EQ(ReportDownloadProgress(6, -1, 0, 0, 0), 1);
    EXPECT_EQ(ReportDownloadProgress(1, 0, 0, 0, 0), 1) << "a second start keeps the progress";
    EXPECT_EQ(ReportDownloadProgress(3, 0, 0, 0, 0), 1);
    EXPECT_EQ(ReportDownloadProgress(8, 0, 0, 0, 0), 1);
    EXPECT_FALSE(HasDownloadProgress());
    EXPECT_EQ(ReportDownloadProgress(6, 10, 0, 0, 0), 1);
    EXPECT_EQ(ReportDownloadProgress(8, 0, 0, 0, 0), 1);
}

} // namespace
