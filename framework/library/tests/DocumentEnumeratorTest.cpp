// The document search against a catalog written by the sqlite3 tool: the metadata conditions, bound tag
// and word terms, paging, the metadata sort and the two tag collections.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/tests/DocumentTestKit.h"
#include "framework/library/tests/MaterialTestKit.h"
#include "testkit/SqliteTool.h"

using namespace documenttest;

namespace {

// Documents 1-30 named "docNN". Alias 1 unless listed; InCatalog 1 unless listed; only 29 uploaded; kinds alternate
// between "gulvanebg" (even ids) and "gulvaneobject"; CloudSync on for multiples of 3. The interpret rows
// are written in reverse, so their own keys never equal their documents' ids. No NatDocumentName column.
const char* const kCatalog = R"SQL(
CREATE TABLE DocumentModifier(_ZT_ID INTEGER PRIMARY KEY, DocumentName TEXT, CatalogUuid TEXT,
  DocumentUuid TEXT, ParentUuid TEXT, CatalogContentId INTEGER, DocumentContentId INTEGER, CreateTime TEXT,
  UpdateTime TEXT, PathType INTEGER, Path TEXT, DocumentPath TEXT);
CREATE TABLE CatalogMetaData(_ZT_ID INTEGER PRIMARY KEY, ModifierID INTEGER, Alias INTEGER, InCatalog INTEGER,
  Uploaded INTEGER, CloudSyncError INTEGER, CloudSync INTEGER, Kind TEXT, Favorite INTEGER,
  ExportKindle INTEGER, ExportEpub INTEGER, ExportFanzine INTEGER, ExportNetPrint INTEGER);
CREATE TABLE DocumentInterpret(_ZT_ID INTEGER PRIMARY KEY, ModifierID INTEGER, FreeWord TEXT);
CREATE TABLE Tag(_ZT_ID INTEGER PRIMARY KEY, Title TEXT);
CREATE TABLE TableTagElementMap(_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER);
CREATE TABLE SystemTag(_ZT_ID INTEGER PRIMARY KEY, Title TEXT);
CREATE TABLE TableSystemTagElementMap(_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER);
CREATE TABLE FolderTag(_ZT_ID INTEGER PRIMARY KEY, Title TEXT);
CREATE TABLE TableFolderTagElementMap(_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)
INSERT INTO DocumentModifier SELECT i, printf('doc%02d', i), 'c1', 'u' || i, '', 5, 7, '20200102030405',
  '20200102030405', 0, 'C::p' || i, 'C::d' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)
INSERT INTO CatalogMetaData(ModifierID, Alias, InCatalog, Uploaded, CloudSyncError, CloudSync, Kind, Favorite,
  ExportKindle, ExportEpub, ExportFanzine, ExportNetPrint)
SELECT i, CASE i WHEN 26 THEN 101 WHEN 27 THEN 0 WHEN 28 THEN 100 WHEN 30 THEN 200 ELSE 1 END,
  CASE i WHEN 26 THEN 2 WHEN 28 THEN 2 WHEN 30 THEN 2 WHEN 27 THEN 0 ELSE 1 END, i = 29, 0, i % 3 = 0,
  CASE i % 2 WHEN 0 THEN 'gulvanebg' ELSE 'gulvaneobject' END, 0, i = 4, 0, 0, 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 30 UNION ALL SELECT i - 1 FROM n WHERE i > 1)
INSERT INTO DocumentInterpret(ModifierID, FreeWord) SELECT i, CASE i WHEN 3 THEN 'sale 50%off' WHEN 4 THEN
  'sale 50xoff' WHEN 5 THEN 'o''k' ELSE 'word' || i END FROM n;
INSERT INTO Tag(_ZT_ID, Title) VALUES(1, 'it''s'), (2, 'x'') OR 1=1 --'), (3, 'b');
INSERT INTO TableTagElementMap(TagId, ElementId) VALUES(1, 1), (1, 2), (2, 3);
WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 2 FROM n WHERE i < 24)
INSERT INTO TableTagElementMap(TagId, ElementId) SELECT 3, i FROM n;
INSERT INTO SystemTag(_ZT_ID, Title) VALUES(1, 'Favorite'), (2, 's1');
INSERT INTO TableSystemTagElementMap(TagId, ElementId) VALUES(1, 2), (2, 4);
)SQL";

// Each test gets a freshly written catalog and a manager opened on it. The helpers below turn a
// set of conditions into a list of ids, so most tests reduce to comparing that list with one
// worked out from the catalog rows.
class DocumentEnumeratorTest : public DocumentPackageTest {
protected:
    // The base class goes first, and the catalog is filled before the manager is created and
    // initialized, so the manager starts from a database that already has its tables and rows.
    void SetUp() override {
        DocumentPackageTest::SetUp();
        testkit::Sqlite3(documentCatalog, kCatalog);
        manager = std::make_shared<ZTDocumentManager>(Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                      Win(documents));
        manager->Initialize();
    }
    // The manager is released before the base class tears down, so the fixture no longer holds it
    // when that clean-up runs.
    void TearDown() override {
        manager.reset();
        DocumentPackageTest::TearDown();
    }
    // A new enumerator is made for each call, so no page or earlier result carries over. Page size
    // is left at its default, and the largest answer expected through this helper is 29 ids. Pass
    // false for sorted when the order itself is under test, since sorting would hide it.
    std::vector<int32_t> Ids(const ZTDocumentSetAttribute& a, bool sorted = true) {
        ZTDocumentEnumerator e(manager);
        e.SetAttribute(a);
        std::vector<int32_t> ids;
        e.GetPageIds(ids, true);
        if (sorted) std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Both ends are included, and the extra ids are appended as given without sorting. They must
    // therefore be larger than last and in ascending order to compare equal with a sorted result:
    // Range(1, 26, {29}) is 27 ids.
    static std::vector<int32_t> Range(int32_t first, int32_t last, std::vector<int32_t> more = {}) {
        std::vector<int32_t> out;
        for (int32_t i = first; i <= last; ++i) out.push_back(i);
        out.insert(out.end(), more.begin(), more.end());
        return out;
    }
    // The tag carries a name and no id, so the search has to find the tag row by its title.
    static ZTDocumentSetAttribute WithTag(const char* name) {
        ZTDocumentSetAttribute a;
        ZTTagCloudItem tag;
        tag.SetName(U16(name));
        a.AddTag(tag);
        return a;
    }

    std::shared_ptr<ZTDocumentManager> manager;
};

// With nothing set, aliases 1 and 101 pass. That keeps document 26, whose alias is 101, and drops
// 27, 28 and 30, whose aliases are 0, 100 and 200. Document 29 stays, because being uploaded is no
// condition by default.
TEST_F(DocumentEnumeratorTest, DefaultConditionsSelectTheInstalledDocuments) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    EXPECT_EQ(Ids(ZTDocumentSetAttribute()), Range(1, 26, {29}));
    ZTDocumentSetAttribute a;
    a.SetDocumentFilter(ZTDocumentSetAttribute::kFilterNotCloudSync);
    a.SetCloudSync(1);  // not looked at under a filter
    // Cloud sync is on for multiples of 3, so 3, 6 and so on up to 24 fall out of the 27 defaults
    // and 19 ids remain.
    std::vector<int32_t> expected;
    for (int32_t i : Range(1, 26, {29}))
        if (i % 3) expected.push_back(i);
    EXPECT_EQ(Ids(a), expected);
    // Document 4 is the only one flagged for this export. Its cloud sync is off while the
    // attribute still asks for 1, so finding it shows again that the setting has no say under a
    // filter.
    a.SetDocumentFilter(ZTDocumentSetAttribute::kFilterExportKindle);
    EXPECT_EQ(Ids(a), std::vector<int32_t>{4});
}

TEST_F(DocumentEnumeratorTest, TheLiteralFormOfTheConditionsReadsAsTheSearch) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    // BuildConditions is handed the manager's open connection, so the catalog is opened first and
    // closed again at the end of the test.
    ASSERT_EQ(manager->OpenReadOnly(), 1);
    ZTDocumentSetAttribute a;
    // The apostrophe puts the quoting to the test: as literal text it must come out doubled, as
    // 'velmora''work'.
    a.SetKinds(ZTStringList{std::make_shared<ZTString>(U16("velmora'work"))});
    auto attribute = std::make_shared<ZTDocumentSetAttribute>(a);
    ZTDBComplexConditional where;
    ASSERT_TRUE(ZTDocumentEnumerator::BuildConditions(where, manager->GetOpenConnection(), attribute, true, true, true));
    ZTString sql;
    where.ToSQL(sql, false);
    // The default alias choice and the kind share one subselect on the metadata table, so a single
    // metadata row has to meet both. The parentheses keep the OR of the two aliases from mixing
    // with the AND that follows.
    EXPECT_EQ(materialtest::Utf8(sql),
              "\"DocumentModifier\".\"_ZT_ID\" IN(SELECT \"ModifierID\" FROM \"CatalogMetaData\" WHERE "
              "(\"CatalogMetaData\".\"Alias\" = 1 OR \"CatalogMetaData\".\"Alias\" = 101) AND "
              "\"CatalogMetaData\".\"Kind\" = 'velmora''work')");
    ZTString bound;
    where.ToSQL(bound, true);
    // In the bound form no quote may appear at all, which shows that the kind travels as a
    // parameter and not as text inside the statement.
    EXPECT_EQ(materialtest::Utf8(bound).find('\''), std::string::npos) << materialtest::Utf8(bound);
    manager->CloseReadOnly();
}

// Each row asks for InCatalog 1, yet documents 26, 28 and 30 are found although they store 2, the
// value that goes with aliases 101, 100 and 200. With alias -1 any alias will do, and only
// document 27, which stores 0, is missing.
TEST_F(DocumentEnumeratorTest, InCatalogFollowsTheAlias) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    struct Case {
        int32_t alias;
        std::vector<int32_t> expected;
    };
    const std::vector<Case> cases = {
        {-1, Range(1, 26, {28, 29, 30})}, {101, {26}}, {1, Range(1, 25, {29})}, {200, {30}}, {100, {28}}};
    for (const Case& c : cases) {
        ZTDocumentSetAttribute a;
        a.SetAlias(c.alias);
        a.SetInCatalog(1);
        EXPECT_EQ(Ids(a), c.expected) << c.alias;
    }
}

TEST_F(DocumentEnumeratorTest, WordsAndTagsAreMatchedLiterally) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    ZTDocumentSetAttribute percent;
    // Taken as a LIKE wildcard, the percent sign would also match the "50xoff" of document 4. Only
    // document 3 holds "50%" as written.
    percent.AddFreeWords(U16("50%"), false);
    EXPECT_EQ(Ids(percent), std::vector<int32_t>{3});
    ZTDocumentSetAttribute quote;
    quote.AddFreeWords(U16("o'k"), false);
    EXPECT_EQ(Ids(quote), std::vector<int32_t>{5});
    EXPECT_EQ(Ids(WithTag("it's")), (std::vector<int32_t>{1, 2}));
    // This is the real title of tag 2, which is mapped to document 3 alone. Were the name pasted
    // into the statement, its quote would end the string and the OR would let other documents
    // through.
    EXPECT_EQ(Ids(WithTag("x') OR 1=1 --")), std::vector<int32_t>{3});
    // The same name twice asks for one tag, not for two rows of it.
    ZTDocumentSetAttribute twice = WithTag("it's");
    ZTTagCloudItem again;
    again.SetName(U16("it's"));
    twice.AddTag(again);
    EXPECT_EQ(Ids(twice), (std::vector<int32_t>{1, 2}));

    ZTDocumentSetAttribute nothing;
    nothing.AddFreeWords(U16("absent"), false);
    ZTDocumentEnumerator e(manager);
    e.SetAttribute(nothing);
    ZTDocumentModifier record;
    // A search without matches is reported as an ordinary end, 0, and the total is 0 too.
    EXPECT_EQ(e.Next(record, true), 0);
    EXPECT_EQ(e.GetTotalCount(), 0);
}

TEST_F(DocumentEnumeratorTest, PagesOfTenOutOfTwentyFive) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    ZTDocumentSetAttribute a;
    a.SetAlias(1);
    a.SetInCatalog(1);
    // The names are padded to two digits, so their text order equals the id order and the first
    // page can be checked as doc01 to doc10.
    a.SetSortKey(1);
    a.SetSortOrder(1);
    // Alias 1 and InCatalog 1 leave 26 documents, 1 to 25 and 29. Document 29 is the uploaded one,
    // so this condition brings the number down to 25.
    a.SetUploaded(0);
    ZTDocumentEnumerator e(manager);
    e.SetPageSize(10);
    e.SetAttribute(a);
    // 25 documents carry alias 1 and InCatalog 1 and are not uploaded.
    ZTDocumentModifier record;
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(e.Next(record, true), 1) << i;
        // The count excludes the record just returned, so it runs from 9 after the first call down
        // to 0 after the tenth.
        EXPECT_EQ(e.GetRemainingInPage(), 9 - i);
        ZTString name;
        record.GetName(name);
        names.push_back(materialtest::Utf8(name));
    }
    // The end of the page is reported like the end of the search: Next does not move on to the
    // second page, although 15 more documents match. The total still covers all 25.
    EXPECT_EQ(e.Next(record, true), 0);
    EXPECT_EQ(e.GetTotalCount(), 25);
    EXPECT_EQ(names.front(), "doc01");
    EXPECT_EQ(names.back(), "doc10");
    e.SetPageSize(10);  // the same size changes nothing
    // Had setting the same size restarted the page, this call would return doc01 again instead of
    // 0.
    EXPECT_EQ(e.Next(record, true), 0);
    e.SetPageSize(0);  // one page of every match, from the start
    int32_t count = 0;
    while (e.Next(record, true) == 1) ++count;
    EXPECT_EQ(count, 25);
}

TEST_F(DocumentEnumeratorTest, NextSkipsDocumentsDeletedAfterTheQuery) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    ZTDocumentEnumerator e(manager);
    // Counting first makes the enumerator run its query, so it already holds the matches when the
    // rows are deleted behind its back.
    EXPECT_EQ(e.Count(true), 27);
    testkit::Sqlite3(documentCatalog, "DELETE FROM DocumentModifier WHERE _ZT_ID IN (1, 2, 5);\n");
    ZTDocumentModifier record;
    // Next must step over an id whose row is gone. If it returned 0 there, the loop would take
    // that for the end and stop early. With 3 of the 27 documents deleted, 24 records are left to
    // read.
    int32_t count = 0;
    while (e.Next(record, true) == 1) ++count;
    EXPECT_EQ(count, 24);
}

TEST_F(DocumentEnumeratorTest, KindSortBringsTheListedKindsForward) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    ZTDocumentSetAttribute a;
    a.SetSortKey(5);
    a.SetSortOrder(1);
    std::vector<int32_t> expected = Range(1, 26, {29});
    // The expected order compares cloud sync first, off before on, then the alias, then the kind
    // with "gulvanebg" ahead, then the id. It starts 2, 4, 8, 10, goes on after 22 with the odd
    // ids 1, 5, 7 up to 29, then 26 because of its alias 101, then 6, 12, 18, 24 and finally 3, 9,
    // 15, 21.
    auto key = [](int32_t i) {
        const int alias = i == 26 ? 101 : 1;
        return std::make_tuple(i % 3 == 0, alias, i % 2 != 0, i);
    };
    std::sort(expected.begin(), expected.end(), [&](int32_t x, int32_t y) { return key(x) < key(y); });
    EXPECT_EQ(Ids(a, false), expected);
    a.SetSortOrder(2);
    // Descending order turns every part of the key around, the id included, so the result is the
    // exact mirror of the ascending one.
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Ids(a, false), expected);
}

TEST_F(DocumentEnumeratorTest, CallsInsideTheWritableOpenReadThroughIt) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    // The writable connection stays open during the calls below, and they must read through it
    // while it is held.
    ASSERT_EQ(manager->OpenWritable(), 1);
    ZTDocumentEnumerator e(manager);
    EXPECT_EQ(e.Count(true), 27);
    ZTTagItemList tags;
    EXPECT_EQ(e.CollectTags(nullptr, &tags, nullptr, nullptr, true, {}, true, true), 1);
    // Each of the three tags is on at least one default document: tag 1 on 1 and 2, tag 2 on 3,
    // and tag 3 on the even ids up to 24.
    EXPECT_EQ(tags.size(), 3u);
    manager->CloseWritable();
    ZTDocumentEnumerator closed(manager);
    // With false and no connection open, the calls have nothing to read from. Count then gives 0,
    // which looks the same as no matches, while CollectTags gives -1.
    EXPECT_EQ(closed.Count(false), 0);
    EXPECT_EQ(closed.CollectTags(nullptr, &tags, nullptr, nullptr, false, {}, true, true), -1);
}

// Keeps the order of the list, so the comparisons below also check that tags come sorted by title.
std::string Names(const ZTTagItemList& list) {
    std::string s;
    for (const auto& t : list) s += (s.empty() ? "" : "|") + materialtest::Utf8(t->GetName());
    return s;
}

TEST_F(DocumentEnumeratorTest, NarrowTagsLeaveTheirOwnConditionOut) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    ZTDocumentEnumerator e(manager);
    e.SetAttribute(WithTag("it's"));
    EXPECT_TRUE(e.HasTagOrWordConditions());
    ZTTagItemList narrow, matching;
    ZTSystemTagItemList narrowSystem, matchingSystem;
    // The tag "it's" selects documents 1 and 2. The matching lists describe just those two: "b"
    // and "it's", both found on document 2, and its system tag "Favorite". The narrow lists are
    // collected as if no tag had been chosen, so they add the tag of document 3 and the system tag
    // "s1" of document 4.
    ASSERT_EQ(e.CollectTags(&narrow, &matching, &narrowSystem, &matchingSystem, true, {}, true, true), 1);
    EXPECT_EQ(Names(narrow), "b|it's|x') OR 1=1 --");
    EXPECT_EQ(Names(matching), "b|it's");
    EXPECT_EQ(matchingSystem.size(), 1u);
    EXPECT_EQ(narrowSystem.size(), 2u);  // narrow passes leave both kinds of tag condition out
    // The callback agrees the first time and declines the second, which ends the collection early
    // with the result 0.
    int asked = 0;
    EXPECT_EQ(e.CollectTags(&narrow, nullptr, nullptr, nullptr, true, [&] { return ++asked < 2; }, true, true), 0);
    // Asking for no list at all is an error, -1, and not an empty success.
    EXPECT_EQ(e.CollectTags(nullptr, nullptr, nullptr, nullptr, true, {}, true, true), -1);
    ZTDocumentEnumerator none(manager);
    ZTDocumentSetAttribute absent;
    absent.AddFreeWords(U16("absent"), false);
    none.SetAttribute(absent);
    EXPECT_TRUE(none.HasTagOrWordConditions());
    // The result 2 tells a search that matched no document apart from 1, where lists were
    // collected.
    EXPECT_EQ(none.CollectTags(nullptr, &matching, nullptr, nullptr, true, {}, true, true), 2);
}

TEST_F(DocumentEnumeratorTest, ADocumentIsFoundByItsCatalogUuid) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    // The model needs its package folder; the catalog keeps the folder in its colon form.
    const std::string dir = documents + "/p7";
    // The uuid contains an apostrophe so that the lookup also proves its quoting. The same text
    // goes into the package and, with the quote doubled for SQL, into the catalog row.
    MakeDocument(dir, "c'7");
    ZTString colons;
    BackslashesToColons(colons, Win(dir));
    // Document 7 gets the uuid and the path of the new package. Document 27 gets "c9"; its alias
    // and InCatalog are both 0, which makes it the row that exists but must not be found.
    testkit::Sqlite3(documentCatalog, "UPDATE DocumentModifier SET CatalogUuid = 'c''7', Path = '" +
                                          materialtest::Utf8(colons) + "' WHERE _ZT_ID = 7;\n"
                                          "UPDATE DocumentModifier SET CatalogUuid = 'c9' WHERE _ZT_ID = 27;\n");
    const auto model = FindDocumentModelByCatalogUuid(manager, U16("c'7"));
    ASSERT_TRUE(model);
    // The model must carry its catalog record, since the id checked next is what ties it to row 7.
    ASSERT_TRUE(model->GetModifier());
    EXPECT_EQ(model->GetModifier()->GetElementId(), 7);
    ZTString uuid;
    model->GetCatalogUuid(uuid);
    EXPECT_EQ(materialtest::Utf8(uuid), "c'7");
    // An empty uuid finds nothing, and neither does "c8", which no row has. The null manager is
    // tried with "c1", a uuid that many rows share, so the missing manager is the reason for that
    // refusal.
    EXPECT_FALSE(FindDocumentModelByCatalogUuid(manager, ZTString()));
    EXPECT_FALSE(FindDocumentModelByCatalogUuid(manager, U16("c8")));
    EXPECT_FALSE(FindDocumentModelByCatalogUuid(manager, U16("c9")));  // not installed
    EXPECT_FALSE(FindDocumentModelByCatalogUuid(nullptr, U16("c1")));
}

} // namespace
