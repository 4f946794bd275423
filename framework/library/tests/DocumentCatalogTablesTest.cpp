// The document catalog's three tables as the binders write them and as the sqlite3 tool sees them, rows
// the tool wrote read back, the document record, and the stored text forms against a Python model.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "framework/db/tests/DBTestKit.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/catalog/ZTSearchText.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/document/ZTDocumentCatalogDB.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/tests/MaterialTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/SqliteTool.h"
#include "testkit/StoredValues.h"
#include "win32compat/kernel/Clock.h"

using namespace dbtest;
using materialtest::P;
using materialtest::Utf8;

namespace {

// 2021-06-15 10:20:30 UTC; the tests run with TZ=UTC.
constexpr int64_t kNowMs = 1623752430000;
const SDateTime kNow{2021, 6, 15, 10, 20, 30};

// Turns a UTF-8 literal into a ZTString. The byte length comes from strlen, so the text ends at
// the first NUL byte of the literal.
ZTString T(const char* utf8) {
    ZTString out;
    UTF8ToString(out, utf8, int32_t(std::strlen(utf8)));
    return out;
}

// Prints a time as fixed-width text, so that a failed comparison shows two readable dates.
std::string Time(const SDateTime& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

// Keeps an absent text apart from a present but empty one: a null pointer gives "<absent>", an
// empty string gives "". Tests below rest on that difference, because a NULL cell reads back as
// the empty form.
std::string Text(const std::shared_ptr<ZTString>& s) { return s ? Utf8(*s) : std::string("<absent>"); }

// Builds a record whose content ids, user ids and times are fixed, so rows differ just in what the
// caller passes. A null uuid stays absent, and the parent uuid is absent in any case. The catalog
// user id 4000000000 lies above INT32_MAX (2147483647), so a signed 32-bit step on the way to the
// column would turn it negative.
ZTDocumentModifier Record(const char* name, const char* path, const char* documentPath,
                          std::shared_ptr<ZTString> catalogUuid, const char* documentUuid) {
    ZTDocumentModifier r;
    r.SetName(T(name));
    r.SetPath(T(path));
    r.SetDocumentPath(T(documentPath));
    r.SetIdentity(std::move(catalogUuid), 7, 4000000000u, documentUuid ? P(std::u16string_view(T(documentUuid).GetView())) : nullptr,
                  9, 10, nullptr);
    r.SetCreateTime(SDateTime{2020, 1, 2, 3, 4, 5}, false);
    r.SetUpdateTime(SDateTime{2021, 11, 12, 13, 14, 15}, false);
    return r;
}

// Gives the tests one database file and a fixed clock. The tests close db before they call Sql(),
// so the sqlite3 tool works on a finished file and not beside an open connection, and they open it
// again to read what the tool wrote.
class DocumentCatalogTablesTest : public DBTest {
protected:
    void SetUp() override {
        DBTest::SetUp();
        // The clock is pinned because a stored time that cannot be parsed reads back as the
        // current time, which must be predictable.
        w32c::clock::EnableTestClock(1000000, kNowMs);
        file = FileInRoot("CatalogDocument.cmdb");
    }
    void TearDown() override {
        // A failed ASSERT leaves the test body early, possibly with the database open, so it is
        // closed here before the base class tears down.
        if (db.IsOpen()) db.Close();
        w32c::clock::DisableTestClock();
        DBTest::TearDown();
    }
    void Open() { db.Open(kDBKindSQLite, file.path, 0); }
    std::string Sql(const std::string& sql) { return testkit::Sqlite3(file.host, sql + "\n"); }

    DBFile file;
    ZTDB db;
};

} // namespace

// The columns are declared from the first values written, so the order of the writes matters here:
// the records go in first, and the tool is then asked for types, defaults and cell contents.
TEST_F(DocumentCatalogTablesTest, TheFirstWritersSetTheColumnsTheSqliteToolReads) {
    Open();
    // The first record has no catalog uuid and the second has one. The column is declared from the
    // first and so ends up without a type, yet it still takes the second record's text 'cat-2'.
    ZTDocumentModifier first = Record("Page 7 of 12", ".\\Work\\Book 1", "C:\\Docs\\Book 1\\page.qvd", nullptr, "doc-1");
    EXPECT_EQ(AddDocumentRow(db, first), 0);
    // The id is the key into the two other tables, so the test cannot go on without it.
    ASSERT_NE(first.GetElementId(), kDocumentNoElement);
    ZTDocumentModifier second = Record("Other", "D:\\X", "", P(u"cat-2"), "doc-2");
    AddDocumentRow(db, second);

    // Full-width "Cat", an empty word and hiragana. Folding turns U+FF23 U+FF41 U+FF54 into 63 61
    // 74 and adds 0x60 to U+306D and U+3053, giving U+30CD and U+30B3. The empty word is dropped
    // and leaves no second tab.
    ZTStringList words{P(u"\uFF23\uFF41\uFF54"), P(u""), P(u"\u306D\u3053")};
    SetDocumentFreeWords(db, first.GetElementId(), words);

    ZTCatalogDocumentDBItem item;
    // 0x96 has bits 1, 2, 4 and 7 set. In the row read below, Growth, Uploadable, Antisocial and
    // Violence are 1, while ReadOnly, Ideology and Sexual are 0.
    item.SetFlags(0x96);
    item.SetKind(P(u"velmorawork"));
    item.SetAlias(101);
    item.SetInCatalog(2);
    // Uploaded is given 5 and stored as 1, while InCatalog and CloudSyncError keep their 2: the
    // first is reduced to a yes or no, the others hold a state.
    item.SetUploaded(5);
    item.SetFavorite(1);
    item.SetExportEpub(1);
    item.SetCloudSyncError(2);
    item.SetGildo(-3);
    SetDocumentMetaData(db, first.GetElementId(), item);
    // An empty tool list is not the same as no list: this row stores '' in UseTool, and the first
    // row, whose list was not set, stores NULL.
    ZTCatalogDocumentDBItem tools;
    tools.SetUseTools(std::make_shared<ZTStringList>());
    SetDocumentMetaData(db, second.GetElementId(), tools);
    ASSERT_TRUE(db.Close());

    EXPECT_EQ(Sql("SELECT group_concat(name || ' ' || type, ',') FROM pragma_table_info('DocumentModifier');"),
              "_ZT_ID INTEGER,DocumentName TEXT,NatDocumentName TEXT,CatalogUuid ,CatalogContentId INTEGER,"
              "CatalogUserId INTEGER,DocumentUuid TEXT,DocumentContentId INTEGER,DocumentUserId INTEGER,"
              "ParentUuid ,CreateTime TEXT,UpdateTime TEXT,PathType INTEGER,Path TEXT,DocumentPath TEXT\n");
    const std::string table = Sql("SELECT sql FROM sqlite_master WHERE name = 'DocumentModifier';");
    EXPECT_NE(table.find("\"CatalogUuid\" NULL DEFAULT NULL"), std::string::npos)
        << "a first NULL value declares the type NULL: " << table;
    EXPECT_NE(table.find("\"DocumentUuid\" TEXT DEFAULT NULL"), std::string::npos) << table;
    // Both paths are stored with each backslash turned into a colon and the drive's own colon
    // kept, hence the double colon after the drive letter. Padding digit runs to eight makes names
    // sort by number when compared as text: 00000007 comes before 00000012, while "7" would come
    // after "12". quote() tells NULL from text.
    EXPECT_EQ(Sql("SELECT DocumentName, NatDocumentName, quote(CatalogUuid), CatalogUserId, ParentUuid IS NULL, "
                  "CreateTime, UpdateTime, PathType, Path, DocumentPath FROM DocumentModifier ORDER BY _ZT_ID;"),
              "Page 7 of 12|page 00000007 of 00000012|NULL|4000000000|1|20200102030405|20211112131415|0|"
              ".:Work:Book 1|C::Docs:Book 1:page.qvd\n"
              "Other|other|'cat-2'|4000000000|1|20200102030405|20211112131415|0|D::X|\n");
    // Unlike CatalogMetaData below, no column of this table may default to 0.
    EXPECT_EQ(table.find("DEFAULT 0"), std::string::npos);

    // The comparison prints 1 when ModifierID holds the element id, so the expected text does not
    // depend on the id's value.
    EXPECT_EQ(Sql("SELECT ModifierID = " + std::to_string(first.GetElementId()) +
                  ", hex(FreeWord) FROM DocumentInterpret;"),
              "1|" "636174" "09" "E3838DE382B3" "\n")
        << "'cat', one tab, katakana 'neko'";

    EXPECT_EQ(Sql("SELECT group_concat(name, ',') FROM pragma_table_info('CatalogMetaData');"),
              "_ZT_ID,ModifierID,CreateTool,Kind,Lead,UseTool,RegistDate,UpdateDate,ReadOnly,Growth,Uploadable,"
              "Antisocial,Ideology,Sexual,Violence,Gildo,Gold,Alias,Uploaded,Downloaded,Created,InCatalog,"
              "DownloadNotYet,Updated,Editing,CloudSyncError,CloudSync,Favorite,ExportFanzine,ExportKindle,"
              "ExportEpub,ExportNetPrint\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM pragma_table_info('CatalogMetaData') WHERE type = 'INTEGER' AND "
                  "dflt_value = '0';"),
              "25\n")
        << "every integer column of this table defaults to 0";
    EXPECT_EQ(Sql("SELECT quote(CreateTool), Kind, quote(UseTool), ReadOnly, Growth, Uploadable, Antisocial, Ideology, "
                  "Sexual, Violence, Gildo, Alias, Uploaded, InCatalog, CloudSyncError, Favorite, ExportEpub "
                  "FROM CatalogMetaData ORDER BY _ZT_ID;"),
              "NULL|velmorawork|NULL|0|1|1|1|0|0|1|-3|101|1|2|2|1|1\n"
              "NULL||''|0|0|0|0|0|0|0|0|0|0|0|0|0|0\n");
    EXPECT_EQ(Sql("PRAGMA integrity_check;"), "ok\n");
}

// Exercises the key a row is found by. The name is not part of it: records with an empty or a
// different name still find the row.
TEST_F(DocumentCatalogTablesTest, KeyLookupsFindAddAndRewriteOneRow) {
    Open();
    ZTDocumentModifier a = Record("A", ".\\A", "C:\\A\\a.qvd", P(u"c"), "d");
    AddDocumentRow(db, a);
    ZTDocumentModifier again = Record("A2", ".\\A", "C:\\A\\a.qvd", P(u"c"), "d");
    AddDocumentRow(db, again);
    EXPECT_EQ(again.GetElementId(), a.GetElementId()) << "the same key rewrites the row";

    // An empty document path leaves DocumentPath out of the key: the row of any file is found.
    ZTDocumentModifier anyFile = Record("", ".\\A", "", P(u"c"), "d");
    // A hit overwrites the record that was used for the search: its empty name becomes "A2" and
    // its empty document path becomes the stored one.
    ASSERT_EQ(FindDocumentRow(db, anyFile), 1);
    EXPECT_EQ(anyFile.GetElementId(), a.GetElementId());
    ZTString text;
    anyFile.GetName(text);
    EXPECT_EQ(Utf8(text), "A2");
    anyFile.GetPath(text);
    EXPECT_EQ(Utf8(text), ".\\A");
    anyFile.GetDocumentPath(text);
    EXPECT_EQ(Utf8(text), "C:\\A\\a.qvd") << "'C::A:a.qvd' reads back with its drive";
    EXPECT_EQ(Text(anyFile.Identity().parentUuid), "") << "a NULL parent reads back present and empty";

    // Another content id is another document.
    ZTDocumentModifier other = Record("B", ".\\A", "C:\\A\\a.qvd", P(u"c"), "d");
    other.SetIdentity(P(u"c"), 8, 0, P(u"d"), 9, 0, nullptr);
    EXPECT_EQ(FindDocumentRow(db, other), 0);
    EXPECT_EQ(other.GetElementId(), kDocumentNoElement);

    // Replace: found by the old key, written with the new values.
    ZTDocumentModifier old = Record("", ".\\A", "C:\\A\\a.qvd", P(u"c"), "d");
    ZTDocumentModifier moved = Record("Moved", ".\\B", "C:\\B\\a.qvd", P(u"c"), "d");
    // The old record supplies the key; the new one supplies the values and receives the id, so the
    // row keeps its id while its path changes.
    ReplaceDocumentRow(db, old, moved);
    EXPECT_EQ(moved.GetElementId(), a.GetElementId());
    ZTDocumentModifier byId;
    ASSERT_EQ(ReadDocumentRowById(db, byId, a.GetElementId()), 1);
    byId.GetPath(text);
    EXPECT_EQ(Utf8(text), ".\\B");

    // Update by key without an id writes every matching row; by id only that row.
    ZTDocumentModifier renamed = Record("Renamed", ".\\B", "C:\\B\\a.qvd", P(u"c"), "d");
    // The first record is empty, so the row is matched through renamed itself, whose path and ids
    // already equal the stored ones; the name alone differs.
    UpdateDocumentRow(db, ZTDocumentModifier(), renamed);
    ASSERT_EQ(ReadDocumentRowById(db, byId, a.GetElementId()), 1);
    byId.GetName(text);
    EXPECT_EQ(Utf8(text), "Renamed");

    RemoveDocumentRow(db, Record("", ".\\B", "", P(u"c"), "d"));
    EXPECT_EQ(ReadDocumentRowById(db, byId, a.GetElementId()), 0);
    ASSERT_TRUE(db.Close());
    EXPECT_EQ(Sql("SELECT count(*) FROM DocumentModifier;"), "0\n");
}

TEST_F(DocumentCatalogTablesTest, RowsTheToolWroteAreReadAsTheRulesSay) {
    Open();
    ZTDocumentModifier seed = Record("Seed", ".\\S", "", P(u"c"), "d");
    AddDocumentRow(db, seed);
    // Element 5 has no row in DocumentModifier, where the ids in this test run from 1 to 4. The
    // two side tables are keyed by ModifierID and do not need one.
    SetDocumentFreeWords(db, 5, ZTStringList{P(u"x")});
    SetDocumentMetaData(db, 5, ZTCatalogDocumentDBItem());
    ASSERT_TRUE(db.Close());
    // The seed row has id 1, so these rows get ids 2, 3 and 4. Row 2 lacks the document uuid, row
    // 3 has one time that is too short and one with letters in the month's place, and row 4 is
    // well formed.
    Sql("INSERT INTO DocumentModifier (DocumentName, DocumentUuid, Path, CreateTime, UpdateTime, CatalogUuid) VALUES "
        "('no uuid', NULL, '.:N', '20200101000000', '20200101000000', 'c'),"
        "('short', 'u1', '.:T', '2015', '2015ab0101000000', NULL),"
        "('good', 'u2', '.:G', '19991231235958', '20000101000000', NULL);"
        "INSERT INTO DocumentInterpret (ModifierID, FreeWord) VALUES (5, 'second');"
        "INSERT INTO CatalogMetaData (ModifierID, Alias) VALUES (5, 77);");

    Open();
    // A missing document uuid makes a row unreadable, whereas a bad time does not: it is replaced
    // by the pinned clock's time.
    struct Case {
        int32_t id;
        int32_t read;
        const char* created;
        const char* updated;
    } cases[] = {
        {2, 0, "", ""},
        {3, 1, "2021-06-15 10:20:30", "2021-06-15 10:20:30"},
        {4, 1, "1999-12-31 23:59:58", "2000-01-01 00:00:00"},
    };
    for (const Case& c : cases) {
        ZTDocumentModifier r;
        r.SetName(T("before"));
        EXPECT_EQ(ReadDocumentRowById(db, r, c.id), c.read) << c.id;
        EXPECT_EQ(r.GetElementId(), c.id) << "set also when the row is not read";
        ZTString name;
        r.GetName(name);
        if (!c.read) {
            EXPECT_EQ(Utf8(name), "before") << "an unread row changes nothing else";
            continue;
        }
        SDateTime created, updated;
        r.GetCreateTime(created, false);
        r.GetUpdateTime(updated, false);
        EXPECT_EQ(Time(created), c.created) << c.id;
        EXPECT_EQ(Time(updated), c.updated) << c.id;
        EXPECT_EQ(Text(r.Identity().catalogUuid), "") << "NULL reads back present and empty";
    }
    // A second row of one element: the first is rewritten, the other left.
    SetDocumentFreeWords(db, 5, ZTStringList{P(u"Third")});
    ZTCatalogDocumentDBItem item;
    item.SetAlias(1);
    SetDocumentMetaData(db, 5, item);
    ASSERT_TRUE(db.Close());
    // Words are folded when they are written, so "Third" is stored as "third".
    EXPECT_EQ(Sql("SELECT FreeWord FROM DocumentInterpret ORDER BY _ZT_ID;"), "third\nsecond\n");
    EXPECT_EQ(Sql("SELECT Alias FROM CatalogMetaData ORDER BY _ZT_ID;"), "1\n77\n");
    Open();
    // Removal takes both rows of the element from each table, where rewriting touched just the
    // first.
    RemoveDocumentFreeWords(db, 5);
    RemoveDocumentMetaData(db, 5);
    ASSERT_TRUE(db.Close());
    EXPECT_EQ(Sql("SELECT (SELECT count(*) FROM DocumentInterpret) + (SELECT count(*) FROM CatalogMetaData);"),
              "0\n");
}

TEST_F(DocumentCatalogTablesTest, AFailedInsertThrows101) {
    Open();
    // The seed row creates the table, without which the trigger could not be defined.
    ZTDocumentModifier seed = Record("Seed", ".\\S", "", P(u"c"), "d");
    AddDocumentRow(db, seed);
    ASSERT_TRUE(db.Close());
    // A trigger refuses every further row.
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON DocumentModifier BEGIN SELECT RAISE(ABORT, 'no'); END;");
    Open();
    // This path and uuid match no stored row, so the call has to insert and meets the trigger. A
    // record with the seed's key would rewrite the existing row instead.
    ZTDocumentModifier fresh = Record("New", ".\\N", "", P(u"c"), "other");
    try {
        AddDocumentRow(db, fresh);
        ADD_FAILURE() << "no exception";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 101);
    }
    // An id left in the record would look to a caller like a row that exists.
    EXPECT_EQ(fresh.GetElementId(), kDocumentNoElement);
}

TEST(DocumentModifier, CopiesShareNothingAndTimesConvert) {
    ZTDocumentModifier empty;
    // A getter with nothing to give returns 0 and leaves its output alone, so the old text must
    // survive the call.
    ZTString out = T("kept");
    EXPECT_EQ(empty.GetName(out), 0);
    EXPECT_EQ(Utf8(out), "kept");
    EXPECT_EQ(empty.GetElementId(), kDocumentNoElement);

    ZTDocumentModifier source;
    source.SetPath(T(".\\A"));
    source.SetIdentity(P(u"c"), 1, 2, P(u""), 3, 4, nullptr);
    ZTDocumentModifier copy(source);
    EXPECT_EQ(Text(copy.Identity().documentUuid), "") << "an empty uuid stays present";
    EXPECT_EQ(Text(copy.Identity().parentUuid), "<absent>");
    // The pointers must differ: a copy that shared its texts would change along with its source.
    EXPECT_NE(copy.Identity().catalogUuid.get(), source.Identity().catalogUuid.get());
    copy.SetPath(T(".\\B"));
    source.GetPath(out);
    EXPECT_EQ(Utf8(out), ".\\A");

    ZTDocumentModifier timed;
    // Half past midnight on the first of a month makes a one-sided conversion easy to see: one
    // hour back would give 2015-03-31 23:30. The same flag is passed both ways, so the two
    // conversions must cancel out.
    timed.SetCreateTime(SDateTime{2015, 4, 1, 0, 30, 0}, true);
    SDateTime back;
    timed.GetCreateTime(back, true);
    EXPECT_EQ(Time(back), "2015-04-01 00:30:00");
}

TEST(DocumentCatalogItem, PlaceholderKindsAndCopies) {
    EXPECT_FALSE(IsCloudPlaceholderKind(1));
    EXPECT_TRUE(IsCloudPlaceholderKind(100));
    EXPECT_TRUE(IsCloudPlaceholderKind(101));
    EXPECT_FALSE(IsCloudPlaceholderKind(403)) << "only the material side's placeholders include 403";
    ZTCatalogDocumentDBItem item;
    item.SetLead(P(u"lead"));
    item.SetUseTools(std::make_shared<ZTStringList>(ZTStringList{P(u"a")}));
    ZTCatalogDocumentDBItem other;
    // Assignment shares the text pointers, while the Copy functions below make new texts, down to
    // the single words of the tool list. Code that is going to change a text of one item needs the
    // copies.
    other = item;
    EXPECT_EQ(other.Lead().get(), item.Lead().get()) << "assignment shares the texts";
    EXPECT_NE(item.CopyLead().get(), item.Lead().get());
    EXPECT_NE(item.CopyUseTools()->front().get(), item.UseTools()->front().get());
    item.SetFlags(0xFF);
    EXPECT_EQ(item.GetFlags(), 0xF7u) << "bit 3 is never kept";
    // The value 2 counts as being in the catalog too; the check is not for exactly 1.
    item.SetInCatalog(2);
    EXPECT_TRUE(item.IsInCatalog());
}

// NatDocumentName and FreeWord against a model of the folding: NFKC for the half-width and full-width
// forms, hiragana shifted to katakana, lower case, digit runs padded to eight.
TEST_F(DocumentCatalogTablesTest, StoredTextFormsMatchAModel) {
    // The C++ standard fixes the output of mt19937, and a plain remainder is used instead of a
    // library distribution, so a fixed seed gives the same 400 names on each run.
    std::mt19937 random(118);
    // Sound marks only after half-width letters: one with a voiced form, one without (the mark is dropped).
    const std::vector<std::u16string> pool = {
        u"a", u"Z", u"7", u"0", u" ", u"\u3000", u"\uFF21", u"\uFF4B", u"\uFF10", u"\uFF19", u"\u3042",
        u"\u304C", u"\u3093", u"\u30A2", u"\u30F4", u"\uFF71", u"\uFF76", u"\uFF76\uFF9E", u"\uFF8A\uFF9F",
        u"\uFF73\uFF9E", u"\uFF71\uFF9E", u"\u6F22", u"-", u"1", u"2", u"3"};
    std::vector<std::string> lines;
    Open();
    for (int i = 0; i < 400; ++i) {
        std::u16string name;
        const int length = 1 + int(random() % 14);
        for (int k = 0; k < length; ++k) name += pool[random() % pool.size()];
        // The records share their path and catalog ids, so the document uuid has to be unique;
        // otherwise a later name would rewrite an earlier row.
        ZTDocumentModifier r = Record("", ".\\N", "", P(u"c"), ("d" + std::to_string(i)).c_str());
        r.SetName(ZTString(name));
        AddDocumentRow(db, r);
        SetDocumentFreeWords(db, r.GetElementId(), ZTStringList{std::make_shared<ZTString>(name), P(u"Tag")});
        // Names travel to the script as hexadecimal code units separated by spaces, so that blanks
        // inside a name survive the splitting of the line.
        lines.push_back(materialtest::Units(ZTString(name)));
    }
    ASSERT_TRUE(db.Close());
    // A half-width letter with a sound mark is combined when one character exists for the pair:
    // U+FF76 U+FF9E gives U+30AC. For U+FF71 U+FF9E there is none, so U+30A2 remains. Lower-casing
    // touches A to Z, after full-width letters have become ASCII. Runs of eight or more digits
    // stay as they are. Each output line is the padded name, the byte 01 and the words joined by
    // tabs, in hex.
    const char* script = R"PY(
import sys, unicodedata, re
def fold(s):
    out, i = [], 0
    while i < len(s):
        ch, c = s[i], ord(s[i])
        if 0xFF61 <= c <= 0xFF9F:
            k = unicodedata.normalize('NFKC', ch)
            if i + 1 < len(s) and s[i + 1] in '\uFF9E\uFF9F':
                both = unicodedata.normalize('NFC', k + ('\u3099' if s[i + 1] == '\uFF9E' else '\u309A'))
                if len(both) == 1:
                    k = both
                i += 1
            out.append(k)
        elif 0xFF01 <= c <= 0xFF5E or c == 0x3000:
            out.append(unicodedata.normalize('NFKC', ch))
        elif 0x3041 <= c <= 0x3096:
            out.append(chr(c + 0x60))
        else:
            out.append(ch)
        i += 1
    return ''.join(chr(ord(c) + 32) if 'A' <= c <= 'Z' else c for c in ''.join(out))
def pad(s):
    return re.sub(r'[0-9]+', lambda m: m.group(0) if len(m.group(0)) >= 8 else m.group(0).rjust(8, '0'), s)
for line in sys.stdin:
    units = line.split()
    name = '' if units == ['-'] else ''.join(chr(int(u, 16)) for u in units)
    f = fold(name)
    words = [w for w in [f, 'tag'] if w]
    print((pad(f) + '\x01' + '\t'.join(words)).encode('utf-8').hex())
    sys.stdout.flush()
)PY";
    const std::vector<std::string> expected = testkit::RunPython(script, lines);
    ASSERT_EQ(expected.size(), lines.size());
    // Builds the same layout as the script, so one comparison covers both columns. The join needs
    // ModifierID to hold the row id: a wrong one would lose the row and fail the size check.
    const std::string stored = Sql("SELECT hex(m.NatDocumentName || char(1) || i.FreeWord) FROM DocumentModifier m "
                                   "JOIN DocumentInterpret i ON i.ModifierID = m._ZT_ID ORDER BY m._ZT_ID;");
    std::vector<std::string> rows;
    for (size_t at = 0, end; (end = stored.find('\n', at)) != std::string::npos; at = end + 1)
        rows.push_back(stored.substr(at, end - at));
    ASSERT_EQ(rows.size(), expected.size());
    int mismatches = 0;
    // Stops after five mismatches, so one broken folding rule does not fill the log with hundreds
    // of names.
    for (size_t i = 0; i < rows.size() && mismatches < 5; ++i) {
        std::string want = expected[i];
        // SQLite's hex() writes capital digits and Python's hex() small ones.
        for (char& c : want) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (rows[i] != want) {
            ++mismatches;
            ADD_FAILURE() << "name " << lines[i] << ": stored " << rows[i] << ", model " << want;
        }
    }
}

namespace {

// Everything a read gives of a document row, as one line.
std::string Shown(const ZTDocumentModifier& r) {
    ZTString name, path, documentPath;
    r.GetName(name);
    r.GetPath(path);
    r.GetDocumentPath(documentPath);
    SDateTime created, updated;
    r.GetCreateTime(created, false);
    r.GetUpdateTime(updated, false);
    const SDocumentIdentity ids = r.Identity();
    return Utf8(name) + "|" + Utf8(path) + "|" + Utf8(documentPath) + "|" + Time(created) + "|" + Time(updated) + "|" +
           Text(ids.catalogUuid) + "|" + Text(ids.documentUuid) + "|" + Text(ids.parentUuid) + "|" +
           std::to_string(ids.catalogContentId) + "|" + std::to_string(ids.catalogUserId) + "|" +
           std::to_string(ids.documentContentId) + "|" + std::to_string(ids.documentUserId);
}

} // namespace

// Every stored value in every cell of the middle of three document rows: the read by id and the read of the
// whole list agree on every row, the other rows read as before, and an id column takes what a 32-bit word
// read of the value takes, else none.
TEST_F(DocumentCatalogTablesTest, EveryStoredValueInEveryCellReadsAsTheTableSaysThroughBothReaders) {
    Open();
    for (const char* name : {"A", "B", "C"}) {
        ZTDocumentModifier r = Record(name, (std::string(".\\") + name).c_str(), "C:\\D\\d.qvd", P(u"cat"), name);
        AddDocumentRow(db, r);
    }
    ASSERT_TRUE(db.Close());
    // The intact file is kept beside the database and copied back before each case, so no damaged
    // cell carries over into the next one.
    const std::string pristine = file.host + ".pristine";
    std::filesystem::copy_file(file.host, pristine);
    // Reads ids 1 to 3 one by one and then the whole table, and puts "unread" where a row is
    // refused. Both lists have one entry per row in the same order, so they can be compared
    // directly.
    const auto readAll = [&](std::vector<std::string>& byId, std::vector<std::string>& listed, std::vector<int32_t>& results) {
        byId.clear();
        listed.clear();
        results.clear();
        for (int32_t id = 1; id <= 3; ++id) {
            ZTDocumentModifier r;
            results.push_back(ReadDocumentRowById(db, r, id));
            byId.push_back(results.back() ? Shown(r) : "unread");
        }
        ZTDBTable query;
        db.OpenTable(query, kDocumentModifierTable);
        std::vector<ZTDocumentModifierDB::SRecordColumns> rows;
        ZTDocumentModifierDB::ReadRecords(query, rows);
        for (const auto& row : rows) {
            ZTDocumentModifier r;
            listed.push_back(row.Apply(r) ? Shown(r) : "unread");
        }
    };
    std::vector<std::string> intact, unusedListed;
    std::vector<int32_t> unusedResults;
    Open();
    readAll(intact, unusedListed, unusedResults);
    ASSERT_TRUE(db.Close());
    const char* const idColumns[] = {"CatalogContentId", "CatalogUserId", "DocumentContentId", "DocumentUserId"};
    const char* const columns[] = {"DocumentName", "NatDocumentName", "CatalogUuid", "CatalogContentId", "CatalogUserId",
                                   "DocumentUuid", "DocumentContentId", "DocumentUserId", "ParentUuid", "CreateTime",
                                   "UpdateTime", "PathType", "Path", "DocumentPath"};
    for (const char* column : columns) {
        for (const auto& v : testkit::StoredValues()) {
            SCOPED_TRACE(std::string(column) + " = " + v.sql);
            std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
            // The value is pasted in as SQL text, so it reaches the cell with the type the literal
            // has, after the column's own affinity is applied.
            Sql(std::string("UPDATE DocumentModifier SET ") + column + " = " + v.sql + " WHERE _ZT_ID = 2;");
            Open();
            std::vector<std::string> byId, listed;
            std::vector<int32_t> results;
            readAll(byId, listed, results);
            ASSERT_TRUE(db.Close());
            EXPECT_EQ(listed, byId) << "the list reads each row as the read by id does";
            EXPECT_EQ(byId[0], intact[0]);
            EXPECT_EQ(byId[2], intact[2]);
            for (size_t k = 0; k < std::size(idColumns); ++k) {
                if (std::strcmp(column, idColumns[k]) != 0 || !results[1]) continue;
                // The accepted range joins the signed and the unsigned 32-bit ranges: -1 is read
                // as 4294967295 and 4294967295 as itself, while 4294967296 and non-integers give
                // 0.
                const bool word = v.integer && *v.integer >= INT32_MIN && *v.integer <= int64_t(UINT32_MAX);
                const uint32_t expected = word ? uint32_t(*v.integer) : 0u;
                // The first pass kept the rows as text, so the row is read once more for its
                // numeric ids.
                const SDocumentIdentity ids = [&] {
                    Open();
                    ZTDocumentModifier r;
                    ReadDocumentRowById(db, r, 2);
                    db.Close();
                    return r.Identity();
                }();
                // Same order as idColumns, so that k picks the matching field.
                const uint32_t read[] = {ids.catalogContentId, ids.catalogUserId, ids.documentContentId,
                                         ids.documentUserId};
                EXPECT_EQ(read[k], expected);
            }
            EXPECT_EQ(Sql("PRAGMA integrity_check;"), "ok\n");
        }
    }
}
