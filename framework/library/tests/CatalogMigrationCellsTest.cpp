// Both catalog migrations against old-layout catalogs made with the sqlite3 tool, compared cell by cell
// with a copy of the old file by Python's sqlite3: every stored value stays, only the missing columns
// are added and filled. Also a migrating process killed in the middle, and a sibling holding the
// catalog's shared side.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>
#include <xercesc/util/PlatformUtils.hpp>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tests/CatalogMigrationTestKit.h"
#include "framework/library/tests/FileSizeLimit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "testkit/ChildProcess.h"
#include "testkit/PythonOracle.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Clock.h"

using namespace documenttest;

namespace {

// Lines in: "compare OLD NEW". Lines out for that pair, then "end": "lost T ID" (an old row missing),
// "changed T ID COLUMN OLD NEW" (an old cell differs, type included), "dropped T COLUMN", "table T" (a
// table the old file lacks), "added T ID" (a row the old file lacks), and "new T COLUMN ID VALUE" for
// every cell of a column the old table lacks. Column names match ignoring case, as SQLite's do.
const char* const kCellCompareScript = R"PY(
import sqlite3, sys

def load(path):
    db = sqlite3.connect(path)
    tables = {}
    for (name,) in db.execute("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"):
        cols = [r[1] for r in db.execute('PRAGMA table_info("%s")' % name)]
        rows = {}
        for r in db.execute('SELECT rowid, * FROM "%s"' % name):
            rows[r[0]] = dict(zip([c.lower() for c in cols], r[1:]))
        tables[name.lower()] = (name, cols, rows)
    db.close()
    return tables

def show(v):
    if v is None: return "NULL"
    if isinstance(v, bytes): return "x'" + v.hex() + "'"
    return type(v).__name__ + ":" + str(v).replace(" ", "_")

for line in sys.stdin:
    _, old_path, new_path = line.split()
    old, new = load(old_path), load(new_path)
    for key in sorted(old):
        name, cols, rows = old[key]
        if key not in new:
            print("dropped", name, "*")
            continue
        _, new_cols, new_rows = new[key]
        lower = [c.lower() for c in new_cols]
        for c in cols:
            if c.lower() not in lower: print("dropped", name, c)
        for rid in sorted(rows):
            if rid not in new_rows:
                print("lost", name, rid)
                continue
            for c in cols:
                a, b = rows[rid].get(c.lower()), new_rows[rid].get(c.lower())
                if type(a) != type(b) or a != b:
                    print("changed", name, rid, c, show(a), show(b))
        for rid in sorted(new_rows):
            if rid not in rows: print("added", name, rid)
        old_lower = [c.lower() for c in cols]
        for c in new_cols:
            if c.lower() in old_lower: continue
            for rid in sorted(new_rows):
                print("new", name, c, rid, show(new_rows[rid][c.lower()]))
    for key in sorted(new):
        if key not in old: print("table", new[key][0])
    print("end")
    sys.stdout.flush()
)PY";

struct SCellReport {
    std::vector<std::string> faults;              // every line that is not about a new column
    std::map<std::string, std::string> newCells;  // "TABLE COLUMN ID" -> value
};

// One Python call for every pair.
std::vector<SCellReport> CompareCells(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<std::string> in;
    for (const auto& p : pairs) in.push_back("compare " + p.first + " " + p.second);
    std::vector<SCellReport> reports(1);
    for (const std::string& line : testkit::RunPython(kCellCompareScript, in)) {
        if (line == "end") {
            reports.emplace_back();
            continue;
        }
        if (line.rfind("new ", 0) == 0) {
            const size_t last = line.rfind(' ');
            reports.back().newCells[line.substr(4, last - 4)] = line.substr(last + 1);
        } else {
            reports.back().faults.push_back(line);
        }
    }
    reports.pop_back();
    EXPECT_EQ(reports.size(), pairs.size()) << "one report per pair";
    return reports;
}

// The first twenty lines and how many there were.
std::string FirstLines(const std::vector<std::string>& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size() && i < 20; ++i) s += lines[i] + "\n";
    if (lines.size() > 20) s += "... " + std::to_string(lines.size()) + " lines\n";
    return s;
}

const ZTString kMigrationFamily("VANDREL");

// A progress window whose every refresh moves the test clock on; once the position passes half the
// range it answers "half" and waits for a line the parent never sends: the parent kills the process there.
std::shared_ptr<ZTProgress> g_pausing;
bool g_paused = false;

int PauseAtHalf() {
    w32c::clock::Advance(100);
    if (g_pausing && !g_paused && g_pausing->GetTotal() > 0 && g_pausing->GetPosition() * 2 > g_pausing->GetTotal()) {
        g_paused = true;
        testkit::ChildSend("half " + std::to_string(g_pausing->GetPosition()));
        testkit::ChildReceive();
    }
    return 1;
}

// Common set-up of a migrating child: args[0] the data root of the parent's test.
void StartMigratingChild(const std::string& root) {
    xercesc::XMLPlatformUtils::Initialize("en_US");
    SetUpTemporaryRoot(ZTString("{6C1F3A90-2B4D-4E8F-9A71-05D3C2B8E4F6}"));
    ZTIdentifierRegistry::Create();
    CreateNamedStrings();
    CreateEventPool();
    ZTProgressWindow::Create();
    dbtest::RegisterPlainSources();
    w32c::clock::EnableTestClock();
    RegisterProcessLocks(kMigrationFamily);
    SetCurrentCatalogVersion(ZTString("2.0.5"));
    SetNamedString(PreferenceFolder.Get(), ziptest::Win(root + "/pref"));
    CreatePreferenceManager();
    SetNamedString(DocumentFolder.Get(), ziptest::Win(root + "/Document"));
    SetNamedString(DocumentUpdateFolder.Get(), ziptest::Win(root + "/Document/Update"));
    SetNamedString(MaterialFolder.Get(), ziptest::Win(root + "/Material"));
    SetNamedString(CommonMaterialFolder.Get(), ziptest::Win(root + "/Common/Material"));
    SProgressHooks hooks;
    hooks.drainMessages = &PauseAtHalf;
    SetProgressHooks(hooks);
    g_pausing = ZTProgress::Create(1, false);
    // Past the window's delay: the first refresh opens it.
    w32c::clock::Advance(4000);
}

// Migrates the catalogs under the data root args[0]: "document" or "material" as args[1].
QV_CHILD_MAIN(CatalogMigrator) {
    const std::string& root = args.at(0);
    StartMigratingChild(root);
    testkit::ChildSend("ready");
    if (args.at(1) == "document") {
        ZTDocumentManager manager(ziptest::Win(root + "/ddb/CatalogDocument.cmdb"),
                                  ziptest::Win(root + "/ddb/DocumentFolderTag.mfta"), ziptest::Win(root + "/Document"));
        manager.Initialize();
        manager.MigrateCatalog(g_pausing);
    } else {
        ZTMaterialManager manager(1, ziptest::Win(root + "/mdb/CatalogMaterial.cmdb"),
                                  ziptest::Win(root + "/mdb/MaterialFolderTag.mfta"),
                                  ziptest::Win(root + "/Common/Material"), ziptest::Win(root + "/Material"));
        manager.Initialize();
        manager.UpgradeCatalog(g_pausing);
    }
    testkit::ChildSend("done");
    return 0;
}

class CatalogMigrationCellsTest : public migrationtest::CatalogMigrationTest {
protected:
    // One document and one material in catalogs of the old layout; the snapshots of both, in that order.
    std::pair<std::string, std::string> OldCatalogsOfOne() {
        RegisterDocument("one", false);
        RegisterMaterial(material + "/one", "one");
        Sql(documentCatalog, migrationtest::kOldDocumentLayout);
        Sql(catalog, migrationtest::kOldMaterialLayout);
        return {Snapshot(documentCatalog, "old-documents.cmdb"), Snapshot(catalog, "old-materials.cmdb")};
    }
    // A migration left the catalogs due: the next start migrates them and keeps every stored cell.
    void MigratesAgainKeepingEveryCell(const std::string& oldDocuments, const std::string& oldMaterials) {
        documentManager->MigrateCatalog(nullptr);
        materialManager->UpgradeCatalog(nullptr);
        EXPECT_EQ(documentManager->CheckCatalogColumns(), 1);
        EXPECT_EQ(materialManager->IsCatalogCurrent(), 1);
        const auto reports = CompareCells({{oldDocuments, documentCatalog}, {oldMaterials, catalog}});
        ASSERT_EQ(reports.size(), 2u);
        for (const auto& r : reports) EXPECT_EQ(FirstLines(r.faults), "");
    }
};

TEST_F(CatalogMigrationCellsTest, AnOldDocumentCatalogKeepsEveryStoredCell) {
    LeaveLibraryNotWhole("an old catalog is made by hand, with rows of packages that are gone");
    const int32_t fav = RegisterDocument("fav", true);
    const int32_t placeholder = RegisterDocument("placeholder", false);
    const int32_t gone = RegisterDocument("gone", false);
    const int32_t rel = RegisterDocument("rel", true);
    ASSERT_EQ(std::vector<int32_t>({fav, placeholder, gone, rel}), std::vector<int32_t>({1, 2, 3, 4}));
    // An earlier release's layout, a column a sibling added, and the values that
    // only the catalog holds: a cloud placeholder's alias, InCatalog, Updated, an unparsable CreateTime.
    // The new column Favorite is there in lower case, as a sibling of a later release wrote it.
    Sql(documentCatalog, std::string(migrationtest::kOldDocumentLayout) +
                             "ALTER TABLE CatalogMetaData ADD COLUMN favorite INTEGER;\n"
                             "UPDATE CatalogMetaData SET favorite = 7 WHERE ModifierID = 3;\n"
                             "ALTER TABLE DocumentModifier ADD COLUMN SiblingNote TEXT;\n"
                             "UPDATE DocumentModifier SET SiblingNote = 'kept ' || _ZT_ID;\n"
                             "UPDATE DocumentModifier SET CreateTime = 'not a time' WHERE _ZT_ID = 1;\n"
                             "UPDATE DocumentModifier SET Path = '.\\rel' WHERE _ZT_ID = 4;\n"
                             "UPDATE CatalogMetaData SET Alias = 200, InCatalog = 2 WHERE ModifierID = 2;\n"
                             "UPDATE CatalogMetaData SET Updated = 1, Uploaded = 1 WHERE ModifierID IN (1, 2);\n"
                             "INSERT INTO CatalogMetaData(ModifierID, Kind) VALUES(99, 'orphan');");
    fs::remove_all(documents + "/gone");
    EXPECT_EQ(documentManager->CheckCatalogColumns(), 0);
    const std::string old = Snapshot(documentCatalog, "old.cmdb");

    documentManager->MigrateCatalog(ZTProgress::Create(0, false));
    EXPECT_EQ(documentManager->CheckCatalogColumns(), 1);
    EXPECT_EQ(Sql(documentCatalog, "PRAGMA integrity_check;"), "ok\n");

    const auto reports = CompareCells({{old, documentCatalog}});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(FirstLines(reports[0].faults), "") << "every old cell as it was";
    const auto& cells = reports[0].newCells;
    EXPECT_EQ(cells.size(), 4u + 6u * 5u) << "one new column of four rows, six of five";
    for (int32_t id : {1, 2, 4}) EXPECT_NE(cells.at("DocumentModifier NatDocumentName " + std::to_string(id)), "NULL") << id;
    EXPECT_EQ(cells.at("DocumentModifier NatDocumentName 3"), "NULL") << "its package is gone";
    // "favorite" counted as present: it was not written, its 7 and its NULLs are among the old cells.
    // The metadata rows 1-4 belong to the documents 1-4, row 5 to no document.
    for (const char* column : {"CloudSyncError", "CloudSync", "ExportFanzine", "ExportKindle", "ExportEpub",
                               "ExportNetPrint"})
        for (int id = 1; id <= 5; ++id)
            EXPECT_EQ(cells.at(std::string("CatalogMetaData ") + column + " " + std::to_string(id)), "int:0")
                << column << " " << id;
}

TEST_F(CatalogMigrationCellsTest, AnOldMaterialCatalogKeepsEveryStoredCell) {
    LeaveLibraryNotWhole("an old catalog is made by hand, with rows of packages that are gone");
    RegisterMaterial(material + "/mine", "mine");
    RegisterMaterial(common + "/shared", "shared");
    RegisterMaterial(material + "/gone", "gone");
    RegisterMaterial(material + "/placeholder", "placeholder");
    Sql(catalog, std::string(migrationtest::kOldMaterialLayout) +
                     "ALTER TABLE MaterialModifier ADD COLUMN natmaterialname TEXT;\n"
                     "UPDATE MaterialModifier SET natmaterialname = 'stored' WHERE _ZT_ID = 1;\n"
                     "ALTER TABLE MaterialModifier ADD COLUMN SiblingNote TEXT;\n"
                     "UPDATE MaterialModifier SET SiblingNote = 'kept ' || _ZT_ID;\n"
                     "UPDATE MaterialModifier SET Path = '.\\shared', PathType = 1 WHERE _ZT_ID = 2;\n"
                     "UPDATE CatalogMetaData SET MaterialAlias = 200, InCatalog = 2, Updated = 1 WHERE ModifierID = 4;\n"
                     "UPDATE CatalogMetaData SET Uploaded = 1 WHERE ModifierID = 1;");
    fs::remove_all(material + "/gone");
    EXPECT_EQ(materialManager->IsCatalogCurrent(), 0);
    const std::string old = Snapshot(catalog, "old.cmdb");

    materialManager->UpgradeCatalog(nullptr);
    EXPECT_EQ(materialManager->IsCatalogCurrent(), 1);
    EXPECT_EQ(Sql(catalog, "PRAGMA integrity_check;"), "ok\n");

    const auto reports = CompareCells({{old, catalog}});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(FirstLines(reports[0].faults), "") << "every old cell as it was";
    const auto& cells = reports[0].newCells;
    EXPECT_EQ(cells.size(), 2u * 4u + 4u) << "natmaterialname in lower case counts as present";
    for (const char* column : {"CreateTime", "UpdateTime"}) {
        for (int id : {1, 2, 4})
            EXPECT_EQ(cells.at(std::string("MaterialModifier ") + column + " " + std::to_string(id)).rfind("str:", 0), 0u)
                << column << " " << id << ": filled from the package (the common one resolved under its folder)";
        EXPECT_EQ(cells.at(std::string("MaterialModifier ") + column + " 3"), "NULL") << column;
    }
    for (int id = 1; id <= 4; ++id) EXPECT_EQ(cells.at("CatalogMetaData CloudSyncError " + std::to_string(id)), "int:0");
}

// 5,000 documents, one in ten a copy of the first with its package; the others' folders are gone.
void WriteFiveThousandDocuments(const std::string& catalogPath) {
    testkit::Sqlite3(catalogPath,
                     std::string(migrationtest::kOldDocumentLayout) +
                         "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)\n"
                         "INSERT INTO DocumentModifier(_ZT_ID, DocumentName, CatalogUuid, CatalogContentId, "
                         "CatalogUserId, DocumentUuid, DocumentContentId, DocumentUserId, ParentUuid, CreateTime, "
                         "UpdateTime, PathType, Path, DocumentPath)\n"
                         "SELECT i, 'Doc ' || i, b.CatalogUuid, b.CatalogContentId, b.CatalogUserId, "
                         "CASE WHEN i % 10 = 0 THEN b.DocumentUuid ELSE 'du' || i END, "
                         "b.DocumentContentId, b.DocumentUserId, b.ParentUuid, b.CreateTime, b.UpdateTime, b.PathType, "
                         "CASE WHEN i % 10 = 0 THEN b.Path ELSE b.Path || 'gone' END, b.DocumentPath "
                         "FROM n, DocumentModifier b WHERE b._ZT_ID = 1;\n"
                         "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)\n"
                         "INSERT INTO CatalogMetaData(ModifierID, Kind, Alias, InCatalog, Updated) "
                         "SELECT i, b.Kind, CASE WHEN i % 7 = 0 THEN 200 ELSE b.Alias END, b.InCatalog, i % 3 = 0 "
                         "FROM n, CatalogMetaData b WHERE b.ModifierID = 1;\n");
}

TEST_F(CatalogMigrationCellsTest, ADocumentMigrationKilledInTheMiddleLeavesTheOldCatalog) {
    LeaveLibraryNotWhole("an old catalog is made by hand, with rows of packages that are gone");
    ASSERT_EQ(RegisterDocument("base", true), 1);
    WriteFiveThousandDocuments(documentCatalog);
    ASSERT_EQ(Sql(documentCatalog, "SELECT count(*) FROM DocumentModifier;"), "5000\n");
    const std::string old = Snapshot(documentCatalog, "old.cmdb");
    {
        testkit::ChildProcess migrator("CatalogMigrator", {root, "document"});
        ASSERT_EQ(migrator.Expect(), "ready");
        // The name pass has written its 501 rows and added its column; the metadata pass is under way.
        EXPECT_EQ(migrator.Expect(120000), "half 5001");
        migrator.Kill();
        EXPECT_EQ(migrator.Wait(), 128 + 9);
    }
    EXPECT_EQ(Sql(documentCatalog, "PRAGMA integrity_check;"), "ok\n") << "the journal rolled the unit back";
    EXPECT_EQ(documentManager->CheckCatalogColumns(), 0) << "still old: the next start migrates again";
    const std::string afterKill = Snapshot(documentCatalog, "killed.cmdb");

    documentManager->MigrateCatalog(nullptr);
    EXPECT_EQ(documentManager->CheckCatalogColumns(), 1);
    const auto reports = CompareCells({{old, afterKill}, {old, documentCatalog}});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(FirstLines(reports[0].faults), "");
    EXPECT_TRUE(reports[0].newCells.empty()) << "no column added by the killed run";
    EXPECT_EQ(FirstLines(reports[1].faults), "") << "the second run keeps every stored cell";
    const auto& cells = reports[1].newCells;
    int filled = 0, favorites = 0;
    for (int id = 1; id <= 5000; ++id) {
        const std::string natural = cells.at("DocumentModifier NatDocumentName " + std::to_string(id));
        filled += natural != "NULL";
        favorites += cells.at("CatalogMetaData Favorite " + std::to_string(id)) == "int:1";
    }
    EXPECT_EQ(filled, 501);
    EXPECT_EQ(favorites, 501);
}

TEST_F(CatalogMigrationCellsTest, AMaterialUpgradeKilledInTheMiddleLeavesTheOldCatalog) {
    LeaveLibraryNotWhole("an old catalog is made by hand, with rows of packages that are gone");
    RegisterMaterial(material + "/base", "base");
    Sql(catalog, std::string(migrationtest::kOldMaterialLayout) +
                     "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)\n"
                     "INSERT INTO MaterialModifier(_ZT_ID, MaterialName, CatalogUuid, CatalogContentId, CatalogUserId, "
                     "MaterialUuid, MaterialContentId, MaterialUserId, ParentUuid, PathType, Path)\n"
                     "SELECT i, 'Mat ' || i, b.CatalogUuid, b.CatalogContentId, b.CatalogUserId, 'mu' || i, "
                     "b.MaterialContentId, b.MaterialUserId, b.ParentUuid, b.PathType, "
                     "CASE WHEN i % 10 = 0 THEN b.Path ELSE b.Path || 'gone' END FROM n, MaterialModifier b "
                     "WHERE b._ZT_ID = 1;\n"
                     "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)\n"
                     "INSERT INTO CatalogMetaData(ModifierID, MaterialKind, MaterialAlias, InCatalog) "
                     "SELECT i, b.MaterialKind, CASE WHEN i % 7 = 0 THEN 200 ELSE b.MaterialAlias END, b.InCatalog "
                     "FROM n, CatalogMetaData b WHERE b.ModifierID = 1;\n");
    const std::string old = Snapshot(catalog, "old.cmdb");
    {
        testkit::ChildProcess migrator("CatalogMigrator", {root, "material"});
        ASSERT_EQ(migrator.Expect(), "ready");
        EXPECT_EQ(migrator.Expect(120000), "half 5001");
        migrator.Kill();
        EXPECT_EQ(migrator.Wait(), 128 + 9);
    }
    EXPECT_EQ(Sql(catalog, "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(materialManager->IsCatalogCurrent(), 0);
    const std::string afterKill = Snapshot(catalog, "killed.cmdb");

    materialManager->UpgradeCatalog(nullptr);
    EXPECT_EQ(materialManager->IsCatalogCurrent(), 1);
    const auto reports = CompareCells({{old, afterKill}, {old, catalog}});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(FirstLines(reports[0].faults), "");
    EXPECT_TRUE(reports[0].newCells.empty());
    EXPECT_EQ(FirstLines(reports[1].faults), "");
    int filled = 0;
    for (int id = 1; id <= 5000; ++id) filled += reports[1].newCells.at("MaterialModifier CreateTime " + std::to_string(id)) != "NULL";
    EXPECT_EQ(filled, 501);
}

// On a full disk the migration's unit is not stored, and with it go the columns it added: the catalog
// stays due, so that the next start migrates again, which then keeps every stored cell.
TEST_F(CatalogMigrationCellsTest, AMigrationOnAFullDiskIsDueAgainAtTheNextStart) {
    const auto [oldDocuments, oldMaterials] = OldCatalogsOfOne();
    for (const rlim_t limit : {rlim_t(0), rlim_t(512)}) {
        SCOPED_TRACE(limit);
        {
            fulldisktest::FileSizeLimit full{limit};
            documentManager->MigrateCatalog(nullptr);
            materialManager->UpgradeCatalog(nullptr);
        }
        EXPECT_EQ(documentManager->CheckCatalogColumns(), 0);
        EXPECT_EQ(materialManager->IsCatalogCurrent(), 0);
    }
    MigratesAgainKeepingEveryCell(oldDocuments, oldMaterials);
}

// The drain of the hub's loop while a close from outside waits for the operation to return.
int CloseWaits() {
    w32c::clock::Advance(100);
    constexpr int kCloseWaits = 4;
    return kCloseWaits;
}

// A close from outside during the migration, behind its window: the migration stops after its first row,
// and its unit goes as on a full disk, the columns it added with it; the next start migrates again and
// keeps every stored cell.
TEST_F(CatalogMigrationCellsTest, AMigrationStoppedByACloseIsDueAgainAtTheNextStart) {
    for (const char* name : {"one", "two", "three"}) {
        RegisterDocument(name, false);
        RegisterMaterial(material + "/" + name, name);
    }
    Sql(documentCatalog, migrationtest::kOldDocumentLayout);
    Sql(catalog, migrationtest::kOldMaterialLayout);
    const std::string oldDocuments = Snapshot(documentCatalog, "old-documents.cmdb");
    const std::string oldMaterials = Snapshot(catalog, "old-materials.cmdb");
    // The window's requests go through the event pool.
    CreateEventPool();
    ZTProgressWindow::Create();
    SProgressHooks hooks;
    hooks.drainMessages = &CloseWaits;
    SetProgressHooks(hooks);
    for (const bool documents : {true, false}) {
        SCOPED_TRACE(documents ? "documents" : "materials");
        const auto progress = ZTProgress::Create(1, false);
        progress->SetState(ZTProgress::kWindow);
        if (documents)
            documentManager->MigrateCatalog(progress);
        else
            materialManager->UpgradeCatalog(progress);
        EXPECT_EQ(ProgressGetPosition(progress), 1) << "stopped after the first row";
        EXPECT_EQ(documents ? documentManager->CheckCatalogColumns() : materialManager->IsCatalogCurrent(), 0);
    }
    SetProgressHooks(SProgressHooks{});
    ZTProgressWindow::Destroy();
    DestroyEventPool();
    EXPECT_EQ(documentManager->IsWritableOpen() + materialManager->IsWritableOpen(), 0);
    const auto untouched = CompareCells({{oldDocuments, documentCatalog}, {oldMaterials, catalog}});
    ASSERT_EQ(untouched.size(), 2u);
    for (const auto& r : untouched) {
        EXPECT_EQ(FirstLines(r.faults), "");
        EXPECT_TRUE(r.newCells.empty()) << "no column added";
    }
    MigratesAgainKeepingEveryCell(oldDocuments, oldMaterials);
}

TEST_F(CatalogMigrationCellsTest, ASiblingHoldingTheSharedSideChangesNothing) {
    const auto [oldDocuments, oldMaterials] = OldCatalogsOfOne();
    for (const char* lock : {"ReadDBProcessLockD", "ReadDBProcessLock"}) {
        testkit::ChildProcess sibling("CatalogSideLockHolder", {lock});
        ASSERT_EQ(sibling.Expect(), "ready");
        sibling.Send("shared");
        ASSERT_EQ(sibling.Expect(), "held");
        // The wait for the exclusive side runs out on the test clock.
        const uint64_t start = w32c::clock::MonotonicMs();
        auto progress = ZTProgress::Create(0, false);
        if (std::string(lock) == "ReadDBProcessLockD") {
            documentManager->MigrateCatalog(progress);
            EXPECT_EQ(documentManager->CheckCatalogColumns(), 0) << "readers share";
        } else {
            materialManager->UpgradeCatalog(progress);
            EXPECT_EQ(materialManager->IsCatalogCurrent(), 0);
        }
        EXPECT_GE(w32c::clock::MonotonicMs() - start, 10000u) << lock;
        EXPECT_EQ(ProgressGetRange(progress), 0) << lock;
        sibling.Send("release");
        ASSERT_EQ(sibling.Expect(), "released");
    }
    EXPECT_EQ(documentManager->IsWritableOpen() + materialManager->IsWritableOpen(), 0);
    const auto reports = CompareCells({{oldDocuments, documentCatalog}, {oldMaterials, catalog}});
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& r : reports) {
        EXPECT_EQ(FirstLines(r.faults), "");
        EXPECT_TRUE(r.newCells.empty());
    }
}

} // namespace
