/*
 * Preference stores keep categories as SQLite tables and keys as columns of a single row, and
 * these tests compare what the stores answer with what the sqlite3 tool finds in the file. Managed
 * stores of one file work on a shared copy, which DestroyPreferenceManager merges back if it was
 * changed; unmanaged stores write the file themselves. The manager must exist before a managed
 * store is opened, and the tests drop their stores before destroying it. The last tests start
 * child processes and step them with short messages, so that loads and saves happen in a chosen
 * order or compete.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

#include <span>

#include <string>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDBTable.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/ChildProcess.h"
#include "testkit/SqliteTool.h"

using namespace Zantor;
using namespace settingstest;

namespace {

const ZTString kCategory("General");

// Lists the entries as readdir gives them, including the dot entries; a folder that cannot be
// opened gives an empty list.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Ignores the result of GetValue: a key that is not found leaves the text "unset", which stays
// distinct from a stored empty string.
ZTString Text(const std::shared_ptr<ZTPreference>& store, const ZTString& category, const ZTString& key) {
    ZTString value("unset");
    store->GetValue(category, key, ZTDBRecvVariant(&value));
    return value;
}

bool Put(const std::shared_ptr<ZTPreference>& store, const ZTString& category, const char* key, const char* value) {
    const ZTString text(value);
    return store->SetValue(category, ZTString(key), ZTDBVariant(text));
}

class PreferenceTest : public ::testing::Test {
protected:
    // Cleans up after a test that stopped at a failed assertion with the manager still alive; a
    // second destroy does nothing. Destroying saves, and a save may throw, so the exception is
    // dropped here. This runs before sources_ is destroyed.
    void TearDown() override {
        ClearAppPreferenceLocation();
        try {
            DestroyPreferenceManager();
        } catch (const ZTException&) {
        }
    }
    // HostFile and File name the same file: the first is the path for the C library and the
    // sqlite3 tool, the second the path for the framework.
    std::string HostFile(const char* name = "Config.sqlite") const { return testkit::CurrentPrefix() + "/" + name; }
    ZTString File(const char* name = "Config.sqlite") const { return InRoot(name); }
    WithDatabaseSources sources_;
};

} // namespace

TEST_F(PreferenceTest, ManagedStoresShareOneCopyWrittenBackAtTheEnd) {
    EXPECT_EQ(CodeOf([&] { OpenManagedPreference(File()); }), 1) << "no manager yet";
    CreatePreferenceManager();
    auto first = OpenManagedPreference(File());
    ASSERT_TRUE(HostExists(HostFile())) << "a missing file is made at the first registration";
    EXPECT_TRUE(Put(first, kCategory, "Theme", "dark"));
    ZTString upper = File();
    // Changes the path in place, one character for one, so its length stays valid. A registry that
    // compared paths by exact case would give the second store its own copy.
    for (char16_t& c : std::span(upper.GetWritableBuffer(), size_t(upper.GetLength()))) c = ToUpperChar(c);
    auto second = OpenManagedPreference(upper);
    EXPECT_EQ(second->GetWorkingDatabase(), first->GetWorkingDatabase()) << "another letter case, one copy";
    EXPECT_EQ(Text(second, kCategory, ZTString("Theme")).GetView(), u"dark");
    // The file already exists but holds no table: Theme is so far only in the shared copy.
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "SELECT count(*) FROM sqlite_master;"), "0\n") << "the file waits for the end";

    int32_t number = 0;
    EXPECT_TRUE(first->SetValue(kCategory, ZTString("Count"), ZTDBVariant(int32_t(42))));
    EXPECT_TRUE(second->GetValue(kCategory, ZTString("Count"), ZTDBRecvVariant(&number)));
    EXPECT_EQ(number, 42);
    first.reset();
    second.reset();
    DestroyPreferenceManager();
    // Both keys are columns of the one row with id 1, though each was written by its own call.
    EXPECT_EQ(testkit::Sqlite3(HostFile(), ".mode list\nSELECT _ZT_ID, Theme, Count FROM General;"), "1|dark|42\n");
    DestroyPreferenceManager();  // nothing left to do
    EXPECT_EQ(CodeOf([&] { OpenManagedPreference(File()); }), 1);
}

TEST_F(PreferenceTest, ADamagedFileIsMovedAsideAndTheStoreStartsAnew) {
    // Not a database at all, and a database whose pages were overwritten.
    struct Case {
        const char* name;
        // Chooses how the file is damaged. True overwrites pages in place and leaves the file's
        // length as it was.
        bool truncatedDatabase;
    };
    for (const Case& c : {Case{"Config.sqlite", false}, Case{"Roaming.sqlite", true}}) {
        const std::string host = HostFile(c.name);
        if (c.truncatedDatabase) {
            // The 20000-byte blob makes the file long enough for the overwritten range to lie
            // inside it.
            testkit::Sqlite3(host, "CREATE TABLE General (_ZT_ID INTEGER PRIMARY KEY, Theme TEXT);"
                                   "INSERT INTO General VALUES (1, 'dark');"
                                   "CREATE TABLE Big (x BLOB); INSERT INTO Big VALUES (zeroblob(20000));");
            // Mode r+b keeps the existing content. The junk covers bytes 4096 to 12287, so with
            // SQLite's default page of 4096 bytes the first page, with header and schema, stays
            // readable and the damage lies behind it.
            FILE* f = std::fopen(host.c_str(), "r+b");
            ASSERT_NE(f, nullptr);
            std::fseek(f, 4096, SEEK_SET);
            const std::string junk(8192, '\x5a');
            std::fwrite(junk.data(), 1, junk.size(), f);
            std::fclose(f);
        } else {
            WriteHostFile(host, "this is no database, and its first page is not one either");
        }
        CreatePreferenceManager();
        std::shared_ptr<ZTPreference> store;
        // CodeOf gives -1 when nothing was thrown, so damage must not reach the caller as an
        // exception.
        ASSERT_EQ(CodeOf([&] { store = OpenManagedPreference(File(c.name)); }), -1) << c.name << " stopped the start";
        ASSERT_TRUE(store);
        // Holds for the second case too: the old value 'dark' is not recovered from the damaged
        // database.
        EXPECT_EQ(Text(store, kCategory, ZTString("Theme")).GetView(), u"unset") << "the store starts empty";
        EXPECT_TRUE(Put(store, kCategory, "Theme", "light"));
        store.reset();
        DestroyPreferenceManager();
        EXPECT_EQ(testkit::Sqlite3(host, "SELECT Theme FROM General;"), "light\n") << c.name;
        // The damaged file is kept beside it, named with the time.
        int aside = 0;
        for (const auto& name : Names(testkit::CurrentPrefix()))
            if (name.rfind(std::string(c.name) + ".damaged-", 0) == 0) ++aside;
        // The two cases use different file names in one folder, and the prefix match counts only
        // the copies of the current one.
        EXPECT_EQ(aside, 1) << c.name;
    }
}

TEST_F(PreferenceTest, NamesWithQuotesAndSqlPunctuationStayNames) {
    CreatePreferenceManager();
    auto store = OpenManagedPreference(File());
    // The category becomes a table name and the key a column name, so quotes and comment signs in
    // them would break a statement that inserted them unquoted.
    const ZTString category("a\"b--;c'd"), key("k'ey\"--;");
    const ZTString value("v'\"; DROP TABLE x; --");
    ASSERT_TRUE(store->SetValue(category, key, ZTDBVariant(value)));
    EXPECT_EQ(Text(store, category, key).GetView(), value.GetView());
    EXPECT_TRUE(store->HasCategory(category));
    store.reset();
    DestroyPreferenceManager();
    // Inside a quoted SQL name a double quote is written twice, so the tool asks for the table
    // a"b--;c'd by doubling its quote.
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "SELECT \"k'ey\"\"--;\" FROM \"a\"\"b--;c'd\";"), "v'\"; DROP TABLE x; --\n");
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "SELECT count(*) FROM \"a\"\"b--;c'd\";"), "1\n") << "one row per category";
}

TEST_F(PreferenceTest, ReadsOfMissingKeysFallBackToTheVolatileDatabase) {
    CreatePreferenceManager();
    auto store = OpenManagedPreference(File());
    int32_t value = 7;
    EXPECT_FALSE(store->GetValue(kCategory, ZTString("Missing"), ZTDBRecvVariant(&value)));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(store->HasCategory(kCategory)) << "the read left an empty category in the copy";
    // Volatile values are consulted only when the working database has no value for the key, as
    // the following reads show: 3 first, then 5 once a real value is set.
    store->SetVolatileValue(kCategory, ZTString("Missing"), ZTDBVariant(int32_t(3)));
    EXPECT_TRUE(store->GetValue(kCategory, ZTString("Missing"), ZTDBRecvVariant(&value)));
    EXPECT_EQ(value, 3);
    auto other = OpenManagedPreference(File());
    // The variable still holds 3 from the read before, so it is the returned true that shows the
    // second store sees the volatile value.
    EXPECT_TRUE(other->GetValue(kCategory, ZTString("Missing"), ZTDBRecvVariant(&value))) << "one volatile database per file";
    EXPECT_TRUE(store->SetValue(kCategory, ZTString("Missing"), ZTDBVariant(int32_t(5))));
    EXPECT_TRUE(store->GetValue(kCategory, ZTString("Missing"), ZTDBRecvVariant(&value)));
    EXPECT_EQ(value, 5) << "the working database wins";
    store.reset();
    other.reset();
    DestroyPreferenceManager();
    // Only the value written with SetValue is expected in the file.
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "SELECT Missing FROM General;"), "5\n");
}

TEST_F(PreferenceTest, RemovedCategoriesAreMadeAgainOnTheNextWrite) {
    CreatePreferenceManager();
    auto store = OpenManagedPreference(File());
    ASSERT_TRUE(Put(store, kCategory, "A", "1"));
    store->RemoveCategory(kCategory);
    EXPECT_FALSE(store->HasCategory(kCategory));
    ASSERT_TRUE(Put(store, kCategory, "B", "2"));
    // The category comes back empty: writing B makes the table again without the old key A.
    EXPECT_EQ(Text(store, kCategory, ZTString("A")).GetView(), u"unset");
    EXPECT_EQ(Text(store, kCategory, ZTString("B")).GetView(), u"2");
    // Declared after the store, so it is destroyed before it. Opening a table for a category that
    // does not exist creates the category.
    ZTDBTable table;
    store->OpenCategoryTable(table, ZTString("Rows"));
    EXPECT_TRUE(store->HasCategory(ZTString("Rows")));
}

TEST_F(PreferenceTest, UnmanagedStoresWriteTheFileThemselves) {
    {
        // The store is closed at the end of the block, and no manager is involved: the file must
        // hold the value by then.
        auto store = OpenPreference(File());
        ASSERT_TRUE(Put(store, kCategory, "Key", "direct"));
        // Volatile values need a managed store; an unmanaged one refuses them with code 3.
        EXPECT_EQ(CodeOf([&] { store->SetVolatileValue(kCategory, ZTString("K"), ZTDBVariant(int32_t(1))); }), 3);
    }
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "SELECT Key FROM General;"), "direct\n");
    auto readOnly = OpenPreference(File());
    EXPECT_EQ(Text(readOnly, kCategory, ZTString("Key")).GetView(), u"direct");
}

// What another program saved after this one loaded the file stays, beside what this one changed: only a
// key both wrote takes this one's value, and a category this one removed or rewrote is its own.
TEST_F(PreferenceTest, AChangedCopyWritesOnlyWhatItChangedOverWhatOthersSavedMeanwhile) {
    {
        // Lays down the common starting state, closed and on disk before the managed copy is
        // loaded from it.
        auto first = OpenPreference(File());
        ASSERT_TRUE(Put(first, kCategory, "Both", "old"));
        ASSERT_TRUE(Put(first, ZTString("Gone"), "Key", "old"));
    }
    CreatePreferenceManager();
    // Loaded here, before the other program's writes, so the copy knows nothing of Direct or
    // Theirs when it is saved.
    auto managed = OpenManagedPreference(File());
    ASSERT_TRUE(Put(managed, kCategory, "Managed", "mine"));
    ASSERT_TRUE(Put(managed, kCategory, "Both", "mine"));
    ASSERT_TRUE(Put(managed, ZTString("Fresh"), "Key", "mine"));
    managed->RemoveCategory(ZTString("Gone"));
    {
        // Another program, meanwhile.
        auto other = OpenPreference(File());
        // These writes are in the file before the managed copy is saved, so that save has to merge
        // with them and not replace the file.
        ASSERT_TRUE(Put(other, kCategory, "Direct", "theirs"));
        ASSERT_TRUE(Put(other, kCategory, "Both", "theirs"));
        ASSERT_TRUE(Put(other, ZTString("Gone"), "Other", "theirs"));
        ASSERT_TRUE(Put(other, ZTString("Theirs"), "Key", "theirs"));
    }
    managed.reset();
    DestroyPreferenceManager();
    // Both was written by each side and the later save wins, Direct survives, and the count shows
    // that the keys were merged into one row.
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "SELECT Managed, Both, Direct, count(*) FROM General;"), "mine|mine|theirs|1\n");
    // Gone is missing although the other program added a key to it meanwhile: removing a category
    // takes it whole. SQLite's own tables are filtered out.
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                           "ORDER BY name;"),
              "Fresh\nGeneral\nTheirs\n");
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "SELECT Key FROM Fresh; SELECT Key FROM Theirs;"), "mine\ntheirs\n");
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "PRAGMA integrity_check;"), "ok\n");
}

TEST_F(PreferenceTest, ACopyNobodyWroteIsNotWrittenBack) {
    CreatePreferenceManager();
    auto managed = OpenManagedPreference(File());
    // A read of a missing key leaves an empty category in the copy. That must not count as a
    // change, or the save could disturb the value written below.
    EXPECT_EQ(Text(managed, kCategory, ZTString("Direct")).GetView(), u"unset");
    {
        auto direct = OpenPreference(File());
        ASSERT_TRUE(Put(direct, kCategory, "Direct", "kept"));
    }
    managed.reset();
    DestroyPreferenceManager();
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "SELECT Direct FROM General;"), "kept\n");
}

TEST_F(PreferenceTest, AFailingFileStopsNoOtherAndIsReportedAfterwards) {
    mkdir((testkit::CurrentPrefix() + "/a").c_str(), 0755);
    CreatePreferenceManager();
    auto broken = OpenManagedPreference(File("a/One.sqlite"));
    auto fine = OpenManagedPreference(File("Two.sqlite"));
    ASSERT_TRUE(Put(broken, kCategory, "K", "1"));
    ASSERT_TRUE(Put(fine, kCategory, "K", "2"));
    // The first file's place becomes a folder: its save cannot open it.
    unlink(HostFile("a/One.sqlite").c_str());
    // With a folder in its place the path can be neither opened as a database nor created as a
    // file.
    mkdir(HostFile("a/One.sqlite").c_str(), 0755);
    broken.reset();
    fine.reset();
    // The failure is still thrown, but only once the other file has been saved, as the next check
    // shows.
    EXPECT_NE(CodeOf([] { DestroyPreferenceManager(); }), -1);
    EXPECT_EQ(testkit::Sqlite3(HostFile("Two.sqlite"), "SELECT K FROM General;"), "2\n");
    EXPECT_EQ(CodeOf([&] { OpenManagedPreference(File()); }), 1) << "the manager is gone all the same";
}

TEST_F(PreferenceTest, OpeningByFolderIdentifierAndTheApplicationLocation) {
    NeedNamedStrings();
    ZTIdentifier folder, empty, unregistered;
    SetNamedString(folder.Get(), InRoot(""));
    SetNamedString(empty.Get(), ZTString());
    // The codes are those of a folder that cannot be resolved: 1 for an empty string, 2 for an
    // identifier with none registered.
    EXPECT_EQ(CodeOf([&] { OpenManagedPreferenceAt(empty.Get(), ZTString("x.sqlite")); }), 1);
    EXPECT_EQ(CodeOf([&] { OpenPreferenceAt(unregistered.Get(), ZTString("x.sqlite")); }), 2);
    EXPECT_FALSE(HostExists(HostFile("x.sqlite")));

    EXPECT_EQ(CodeOf([] { ReadAppPreferenceUInt(ZTString("Flag")); }), 1) << "no location";
    CreatePreferenceManager();
    SetAppPreferenceLocation(folder.Get(), ZTString("dontshowmessage.sqlite"), ZTString("DontShowMessage"));
    // A key that was never written reads as 1, not 0. The same answer returns after the category
    // is removed.
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString("Flag")), 1u);
    WriteAppPreferenceInt(ZTString("Flag"), 0);
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString("Flag")), 0u);
    // The largest unsigned value checks that all 32 bits survive storing; a signed reading of them
    // would be -1.
    WriteAppPreferenceInt(ZTString("Big"), 0xFFFFFFFFu);
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString("Big")), 0xFFFFFFFFu);
    RemoveAppPreferenceCategory();
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString("Flag")), 1u);
    WriteAppPreferenceInt(ZTString("Flag"), 2);
    // The application's values go through the manager as well, so they are looked for in the file
    // only after it has saved.
    DestroyPreferenceManager();
    EXPECT_EQ(testkit::Sqlite3(HostFile("dontshowmessage.sqlite"), "SELECT Flag FROM DontShowMessage;"), "2\n");
    ClearAppPreferenceLocation();
    // Without a location there is no category to remove, and the call fails with code 1, like the
    // read at the start.
    EXPECT_EQ(CodeOf([] { RemoveAppPreferenceCategory(); }), 1);
}

// ---- several processes on one file ----

namespace {

// args: file, key, value ("-" writes nothing). Loads, answers "ready", saves on "end" and answers
// "saved" or "failed".
QV_CHILD_MAIN(PreferenceWriter) {
    // Each child has its own manager and its own copy; the children have only the file in common.
    WithDatabaseSources sources;
    CreatePreferenceManager();
    const ZTString path(args.at(0).c_str());
    auto store = OpenManagedPreference(path);
    if (args.at(2) != "-") {
        const ZTString value(args.at(2).c_str());
        store->SetValue(ZTString("General"), ZTString(args.at(1).c_str()), ZTDBVariant(value));
    } else {
        ZTString ignored;
        // The idle child reads, so its copy is loaded like the others', but it changes nothing.
        store->GetValue(ZTString("General"), ZTString("Any"), ZTDBRecvVariant(&ignored));
    }
    // The store is dropped before "ready", so what is left for "end" is the manager's save alone.
    store.reset();
    testkit::ChildSend("ready");
    if (testkit::ChildReceive() != "end") return 2;
    try {
        // A failed save is answered as a message, so the parent sees "failed" and not a child that
        // ended without a word.
        DestroyPreferenceManager();
        testkit::ChildSend("saved");
    } catch (const ZTException&) {
        testkit::ChildSend("failed");
    }
    return 0;
}

// args: file, name. Writes rows into one database under the exclusive side of the catalog's lock.
QV_CHILD_MAIN(LockedWriter) {
    WithDatabaseSources sources;
    // Comes before the lock is made. The children pass the same two names, so they contend for one
    // lock.
    RegisterProcessLocks(ZTString("QuilFamily"));
    ZTInterProcessLock lock(ZTString("ReadDBProcessLock"));
    testkit::ChildSend("ready");
    if (testkit::ChildReceive() != "go") return 2;
    int committed = 0;
    for (int i = 0; i < 25; ++i) {
        // A wait that runs out ends the loop, and the smaller count then fails the parent's check
        // for 25.
        if (!lock.TimedLock(false, ZTTimeSecond(20.0))) break;
        {
            // The inner block destroys the row, the table and the database before the lock is
            // given up, so the next process never finds them still open.
            ZTDB db;
            db.Open(kDBKindSQLite, ZTString(args.at(0).c_str()), 0);
            ZTDBTable table;
            db.OpenTable(table, ZTString("Rows"));
            ZTDBTableRow row;
            table.AddRow(row);
            const ZTString who(args.at(1).c_str());
            row.SetValue(ZTString("Who"), ZTDBVariant(who));
            // With the child's name the index makes each row unique, which the parent uses to find
            // lost or doubled rows.
            row.SetValue(ZTString("N"), ZTDBVariant(int32_t(i)));
            row.WriteValues();
            // A row is counted only when Close reports success, not when its values are written.
            if (db.Close()) ++committed;
        }
        // Takes the same false as TimedLock, so the side released is the side that was taken.
        lock.Unlock(false);
    }
    ReleaseProcessLocks();
    testkit::ChildSend("committed " + std::to_string(committed));
    return 0;
}

std::string Expect(testkit::ChildProcess& child) { return child.Expect(60000); }

} // namespace

TEST_F(PreferenceTest, EachProcessKeepsTheKeysItChangedAndIdleOnesOverwriteNothing) {
    const std::string path = Narrow(File());
    testkit::ChildProcess a("PreferenceWriter", {path, "FromA", "a"});
    testkit::ChildProcess b("PreferenceWriter", {path, "FromB", "b"});
    testkit::ChildProcess idle("PreferenceWriter", {path, "-", "-"});
    // All three have loaded the file before any of them saves, so B and the idle child hold copies
    // without A's key.
    for (auto* c : {&a, &b, &idle}) ASSERT_EQ(Expect(*c), "ready");
    a.Send("end");
    ASSERT_EQ(Expect(a), "saved");
    // Sent only after A has answered "saved", so B's save finds A's result in the file and must
    // add to it.
    b.Send("end");
    ASSERT_EQ(Expect(b), "saved");
    idle.Send("end");
    // The idle child ends last, when writing back its old copy would wipe out both keys.
    ASSERT_EQ(Expect(idle), "saved");
    for (auto* c : {&a, &b, &idle}) EXPECT_EQ(c->Wait(), 0);
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "SELECT name FROM pragma_table_info('General') WHERE name LIKE 'From%' "
                                           "ORDER BY name;"),
              "FromA\nFromB\n")
        << "B ended last, and kept what A saved before it";
    // A count of 1 shows that B's key joined A's row and did not start a second one.
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "SELECT FromA, FromB, count(*) FROM General;"), "a|b|1\n");
}

TEST_F(PreferenceTest, TwoSavesAtOnceBothComplete) {
    const std::string path = Narrow(File());
    testkit::ChildProcess a("PreferenceWriter", {path, "FromA", "a"});
    testkit::ChildProcess b("PreferenceWriter", {path, "FromB", "b"});
    ASSERT_EQ(Expect(a), "ready");
    ASSERT_EQ(Expect(b), "ready");
    // Both are told to end before either answer is awaited, so the two saves may overlap. The
    // order is open, and the checks below do not depend on it.
    a.Send("end");
    b.Send("end");
    EXPECT_EQ(Expect(a), "saved");
    EXPECT_EQ(Expect(b), "saved");
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "PRAGMA integrity_check;"), "ok\n");
    // Both children write to the same category, whose single row must not be doubled by saves that
    // meet.
    EXPECT_EQ(testkit::Sqlite3(HostFile(), "SELECT count(*) FROM General;"), "1\n");
}

TEST_F(PreferenceTest, FourProcessesWriteOneDatabaseUnderTheRegisteredLock) {
    const std::string path = Narrow(File("Catalog.sqlite"));
    std::vector<std::unique_ptr<testkit::ChildProcess>> children;
    for (int i = 0; i < 4; ++i)
        children.push_back(std::make_unique<testkit::ChildProcess>(
            "LockedWriter", std::vector<std::string>{path, "w" + std::to_string(i)}));
    // Waiting for all four first lets them start together, so they really compete for the lock.
    for (auto& c : children) ASSERT_EQ(Expect(*c), "ready");
    for (auto& c : children) c->Send("go");
    for (auto& c : children) EXPECT_EQ(Expect(*c), "committed 25");
    for (auto& c : children) EXPECT_EQ(c->Wait(), 0);
    EXPECT_EQ(testkit::Sqlite3(HostFile("Catalog.sqlite"), "PRAGMA integrity_check;"), "ok\n");
    // Four children with 25 rows each give 100. The plain count finds lost rows; the distinct
    // count of name and index finds a row written twice in place of another.
    EXPECT_EQ(testkit::Sqlite3(HostFile("Catalog.sqlite"), "SELECT count(*), count(DISTINCT Who || '/' || N) FROM Rows;"),
              "100|100\n");
}
