// The library checker against stores written by the managers themselves, which must pass, and against
// stores damaged by hand with the sqlite3 tool or plain file operations, one row per invariant.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/tests/CatalogMigrationTestKit.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/CheckerFindings.h"
#include "testkit/LibraryChecker.h"
#include "testkit/SqliteTool.h"

using namespace Zantor;
using namespace migrationtest;

namespace {

// Each test starts from a small store that the real managers wrote, then reads or damages it from
// outside. The helpers are public because the damage table's functions are not members and reach
// the store through a reference to the fixture.
class LibraryCheckerTest : public CatalogMigrationTest {
protected:
    // Two material packages and two documents, each registered through its manager, which is then let go.
    void SetUp() override {
        CatalogMigrationTest::SetUp();
        // The order of registration fixes the row ids that the tests rely on: "ma" is row 1 and
        // "mb" row 2, and likewise "da" and "db" in the document catalog.
        for (const char* uuid : {"ma", "mb"}) {
            MakePackage(material + "/" + uuid, uuid);
            ASSERT_TRUE(materialManager->FindOrCreateModel(Win(material + "/" + uuid), ZTString(), 1, 0)) << uuid;
        }
        for (const char* uuid : {"da", "db"}) {
            MakeDocument(documents + "/" + uuid, uuid);
            ASSERT_TRUE(documentManager->FindOrCreateModel(Win(documents + "/" + uuid), ZTString(), true, false))
                << uuid;
        }
        // The managers are let go before a test touches the files, so the sqlite3 tool and the
        // file operations do not work behind a live manager's back.
        documentManager.reset();
        materialManager.reset();
    }

    // The flag tells the checker whether a program of the family is running, which decides if an
    // editing or job marker is live or left over.
    testkit::LibraryPlaces Places(bool familyRunning = false) const {
        return {catalog, Win(material), Win(common), documentCatalog, Win(documents), familyRunning};
    }
public:
    // All findings joined into one text; an empty text means that the checker found the store
    // whole.
    std::string Findings(bool familyRunning = false) const {
        return testkit::JoinedFindings(testkit::CheckLibrary(Places(familyRunning)));
    }
    void MaterialSql(const std::string& sql) const { testkit::Sqlite3(catalog, sql + "\n"); }
    void DocumentSql(const std::string& sql) const { testkit::Sqlite3(documentCatalog, sql + "\n"); }
    std::string MaterialPackage(const char* uuid) const { return material + "/" + uuid; }
    std::string DocumentPackage(const char* uuid) const { return documents + "/" + uuid; }
    std::string MaterialCatalog() const { return catalog; }
};

// The counts come first because an empty list of findings would prove little if the managers had
// written no rows.
TEST_F(LibraryCheckerTest, AStoreTheManagersWroteIsWhole) {
    EXPECT_EQ(testkit::Sqlite3(catalog, "SELECT count(*) FROM MaterialModifier;\n"), "2\n");
    EXPECT_EQ(testkit::Sqlite3(documentCatalog, "SELECT count(*) FROM DocumentModifier;\n"), "2\n");
    EXPECT_EQ(Findings(), "");
}

// One row of the damage table. "finding" is a fragment of the expected report and is searched for
// within it, so it can leave out the parts that differ from run to run, such as full paths.
struct Damage {
    const char* name;
    std::function<void(LibraryCheckerTest&)> make;
    const char* finding;
};

// Hand-made copies of a row keep every column but the id, which the table gives anew.
std::string CopyRow(const char* table, const char* where) {
    // The copy goes through a temporary table because CREATE TABLE AS keeps no primary key or
    // other constraint, which lets the id be set to NULL. On the insert SQLite gives a NULL
    // integer key a new value: copying row 1 of a table with rows 1 and 2 makes row 3. The columns
    // need not be named, so this works for tables of different shapes.
    return std::string("CREATE TEMP TABLE copied AS SELECT * FROM ") + table + " WHERE " + where +
           "; UPDATE copied SET _ZT_ID = NULL; INSERT INTO " + table + " SELECT * FROM copied;";
}

using LibraryDamageTest = LibraryCheckerTest;

const std::vector<Damage>& Damages() {
    // The row numbers in the expected findings follow from SetUp, which registers two packages in
    // each catalog; a copied row is therefore row 3. A new entry can count on the same starting
    // store, as the test rebuilds it for each one.
    static const std::vector<Damage> table{
        {"a material package folder gone",
         [](const LibraryCheckerTest& t) { fs::remove_all(t.MaterialPackage("mb")); },
         "MaterialModifier row 2: names the package"},
        {"a document package folder gone",
         [](const LibraryCheckerTest& t) { fs::remove_all(t.DocumentPackage("da")); },
         "DocumentModifier row 1: names the package"},
        {"a package without its catalog",
         [](const LibraryCheckerTest& t) { fs::remove(t.MaterialPackage("ma") + "/catalog.xml"); },
         "MaterialModifier row 1: the package"},
        {"a material row without a path",
         [](const LibraryCheckerTest& t) { t.MaterialSql("UPDATE MaterialModifier SET Path = NULL WHERE _ZT_ID = 1;"); },
         "MaterialModifier row 1: no path"},
        {"a path that climbs above every root",
         [](const LibraryCheckerTest& t) {
             // Stored paths separate their parts with ":", so each ".." here is one step up.
             t.DocumentSql("UPDATE DocumentModifier SET Path = '..:..:..:..:..:..:..:..:..:..:..:..:..:..:..:..:"
                           "..:..:..:..:x' WHERE _ZT_ID = 2;");
         },
         "DocumentModifier row 2: its path"},
        {"a material file row naming a folder",
         [](const LibraryCheckerTest& t) { t.MaterialSql("ALTER TABLE MaterialModifier ADD COLUMN MaterialContentType INTEGER DEFAULT NULL;"
                           "UPDATE MaterialModifier SET MaterialContentType = 3 WHERE _ZT_ID = 2;"); },
         "MaterialModifier row 2: names the file"},
        {"one material registered twice",
         [](const LibraryCheckerTest& t) { t.MaterialSql(CopyRow("MaterialModifier", "_ZT_ID = 1")); },
         "MaterialModifier row 3: registers the package of row 1 a second time"},
        {"one document registered twice",
         [](const LibraryCheckerTest& t) { t.DocumentSql(CopyRow("DocumentModifier", "_ZT_ID = 2")); },
         "DocumentModifier row 3: registers the package of row 2 a second time"},
        {"a search-text row naming no material",
         [](const LibraryCheckerTest& t) { t.MaterialSql("UPDATE MaterialInterpret SET ModifierID = 77 WHERE ModifierID = 1;"); },
         "MaterialInterpret row 1: its ModifierID names no row"},
        {"a metadata row naming no document",
         [](const LibraryCheckerTest& t) { t.DocumentSql("UPDATE CatalogMetaData SET ModifierID = NULL WHERE ModifierID = 2;"); },
         "CatalogMetaData row 2: its ModifierID names no row"},
        {"two metadata rows of one material",
         [](const LibraryCheckerTest& t) { t.MaterialSql(CopyRow("CatalogMetaData", "ModifierID = 2")); },
         "CatalogMetaData row 3: a second row for the row 2"},
        {"a tag-map row naming no material",
         [](const LibraryCheckerTest& t) {
             // There are only two materials, so element 9 names none of them.
             t.MaterialSql("INSERT INTO TableTagElementMap(TagId, ElementId) VALUES (NULL, 9);");
         },
         "TableTagElementMap row 1: its ElementId names no row"},
        {"a tag-map row naming no tag",
         [](const LibraryCheckerTest& t) {
             // The tag id is computed to lie past the last one, so it is missing whatever the
             // table holds: with no tags it is 0 + 5 = 5. The element, 2, is a real document,
             // which leaves the tag as the only broken reference.
             t.DocumentSql("INSERT INTO TableTagElementMap(TagId, ElementId) "
                           "VALUES ((SELECT ifnull(max(_ZT_ID), 0) + 5 FROM Tag), 2);");
         },
         "its TagId names no row"},
        {"an editing marker of a program that is gone",
         [](const LibraryCheckerTest& t) { ziptest::WriteFile(t.DocumentPackage("db") + "/uuid.txt", "{x}"); },
         "holds the marker \"uuid.txt\" while no program of the family runs"},
        {"a job marker left",
         [](const LibraryCheckerTest& t) { ziptest::WriteFile(t.MaterialPackage("ma") + "/runningjob", ""); },
         "holds the marker \"runningjob\" while no program of the family runs"},
        {"a catalog database that is no database",
         [](const LibraryCheckerTest& t) { ziptest::WriteFile(t.MaterialCatalog(), std::string(4096, 'q')); },
         "the material catalog: "},
    };
    return table;
}

TEST_F(LibraryDamageTest, EachDamagedStoreIsReportedWithItsPlace) {
    // Said ahead of the loop, because the loop itself tears down stores that have just been
    // damaged.
    LeaveLibraryNotWhole("each row leaves its damage for the next set-up to clear");
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.name);
        // The store is rebuilt by hand for each entry, so no damage carries over to the next. The
        // calls stay paired: the first TearDown here matches the framework's own SetUp, and the
        // framework's final TearDown matches the last SetUp here.
        TearDown();
        fs::remove_all(root);
        SetUp();
        // A clean start shows that what is reported below comes from this entry's damage. If it
        // fails, the whole test stops, since later entries would prove nothing.
        ASSERT_EQ(Findings(), "") << "the store before the damage";
        d.make(*this);
        const std::string findings = Findings();
        // Only the expected fragment is required, because one damage may lead to further findings
        // as well.
        EXPECT_NE(findings.find(d.finding), std::string::npos) << findings;
    }
}

TEST_F(LibraryCheckerTest, AMarkerIsLiveWhileAProgramOfTheFamilyRuns) {
    Write(documents + "/da/runningedit", "");
    Write(material + "/mb/uuid.txt", "{y}");
    // The same two markers are checked twice with nothing changed but the flag, so the flag alone
    // decides whether they are reported.
    EXPECT_EQ(Findings(true), "");
    EXPECT_NE(Findings(false).find("runningedit"), std::string::npos);
    // A folder of a marker's name is no marker.
    fs::remove(documents + "/da/runningedit");
    fs::remove(material + "/mb/uuid.txt");
    // Both marker files are gone by now, so a finding could come only from this folder.
    fs::create_directories(documents + "/da/runningedit");
    EXPECT_EQ(Findings(false), "");
}

// A "runningjob" that holds bytes, or is a link, is the user's file: no job's marker, never cleared.
TEST_F(LibraryCheckerTest, AUsersFileNamedLikeTheJobMarkerIsNoMarker) {
    Write(material + "/ma/runningjob", "my notes");
    // The job marker is told by more than its name: the first file has content, and this one is a
    // symbolic link.
    fs::create_symlink(material + "/ma/catalog.xml", documents + "/da/runningjob");
    EXPECT_EQ(Findings(), "");
    // The link must go before the next write, which would otherwise follow it and empty the
    // catalog.xml of the package "ma".
    fs::remove(documents + "/da/runningjob");
    Write(documents + "/da/runningjob", "");
    LeaveLibraryNotWhole("an empty one is the marker shown");
    EXPECT_NE(Findings().find("holds the marker \"runningjob\""), std::string::npos);
}

// A removed install's row stays with its alias code while its package is recycled.
TEST_F(LibraryCheckerTest, ARemovedInstallsRowNamesNoPackage) {
    // The folder goes but row 2 stays, which is normally a finding. The alias codes tried below
    // decide whether the row is excused.
    fs::remove_all(material + "/mb");
    for (const char* code : {"302", "503"}) {
        MaterialSql(std::string("UPDATE CatalogMetaData SET MaterialAlias = ") + code + " WHERE ModifierID = 2;");
        EXPECT_EQ(Findings(), "") << code;
    }
    MaterialSql("UPDATE CatalogMetaData SET MaterialAlias = 200 WHERE ModifierID = 2;");
    EXPECT_NE(Findings().find("MaterialModifier row 2: names the package"), std::string::npos)
        << "a kept placeholder keeps its folder";
    // Back to a code that excuses the missing folder, so the test ends with a store that has no
    // findings.
    MaterialSql("UPDATE CatalogMetaData SET MaterialAlias = 302 WHERE ModifierID = 2;");
}

// The same package named by another spelling of its folder (its case, a climb back into it) is the
// package registered a second time: the disk and the managers take both for one folder.
TEST_F(LibraryCheckerTest, APackageRegisteredAgainUnderAnotherSpellingIsReported) {
    LeaveLibraryNotWhole("each spelling leaves its twin row");
    // These are SQL expressions, not plain paths. The first changes only the case; the second
    // appends a step up out of the folder "ma" and back into it.
    for (const char* spelling : {"upper(Path)", "Path || ':..:ma'"}) {
        SCOPED_TRACE(spelling);
        // The copy and its new spelling are run as one batch. The twin has the highest id, so
        // max(_ZT_ID) picks it and leaves row 1 as it was.
        MaterialSql(CopyRow("MaterialModifier", "_ZT_ID = 1") +
                    "UPDATE MaterialModifier SET Path = " + spelling + " WHERE _ZT_ID = (SELECT max(_ZT_ID) FROM MaterialModifier);");
        const std::string findings = Findings();
        EXPECT_NE(findings.find("registers the package of row 1 a second time"), std::string::npos)
            << findings << testkit::Sqlite3(catalog, "SELECT _ZT_ID, Path FROM MaterialModifier;\n");
        // The two original rows have ids 1 and 2, so this removes just the twin and the next
        // spelling starts from the same store.
        MaterialSql("DELETE FROM MaterialModifier WHERE _ZT_ID > 2;");
    }
    // A third way to name the folder: "mc" shares no spelling with "ma", so only following the
    // link on disk shows that both are one package.
    fs::create_directory_symlink(material + "/ma", material + "/mc");
    MaterialSql(CopyRow("MaterialModifier", "_ZT_ID = 1") +
                "UPDATE MaterialModifier SET Path = '.:mc' WHERE _ZT_ID = (SELECT max(_ZT_ID) FROM MaterialModifier);");
    EXPECT_NE(Findings().find("registers the package of row 1 a second time"), std::string::npos) << "a link";
    MaterialSql("DELETE FROM MaterialModifier WHERE _ZT_ID > 2;");
    fs::remove(material + "/mc");
    // With the twin rows and the link gone the store is whole again, so the findings above came
    // from the twins alone.
    EXPECT_EQ(Findings(), "");
}

// The packages are still on disk. With neither catalog present there are no rows to check, and
// folders that no row names are not reported here.
TEST_F(LibraryCheckerTest, NoCatalogYetHoldsNoRows) {
    fs::remove(catalog);
    fs::remove(documentCatalog);
    EXPECT_EQ(Findings(), "");
}

} // namespace
