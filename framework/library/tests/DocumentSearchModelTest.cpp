// The document search against random catalogs written by Python's sqlite3, checked by an independent model
// of the conditions as set logic, every case in one Python call; and a large half-matching catalog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/tests/CatalogSearchModelKit.h"
#include "framework/library/tests/DocumentTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/SqliteTool.h"

using namespace documenttest;

namespace {

// The document side of the model: a catalog of the real layout, the metadata, name, uuid, id and path
// conditions, and random searches over all of them.
const char* const kDocumentSearchSide = R"PY(
SYS = ["Favorite", "s1", "S2", "q'q"]
KINDS = [None, "gulvanebg", "velmorawork", "it's", "%_"]
ALIASES = [0, 1, 100, 101, 200, 201]
FLAGS = [None, 0, 1, 1]
META = ["Alias", "InCatalog", "Uploaded", "CloudSyncError", "CloudSync", "Kind", "Favorite", "ExportKindle",
        "ExportEpub", "ExportFanzine", "ExportNetPrint"]

def build(path, seed, count):
    r = random.Random(seed)
    db = sqlite3.connect(path)
    db.executescript("""
    CREATE TABLE DocumentModifier(_ZT_ID INTEGER PRIMARY KEY, DocumentName TEXT, CatalogUuid TEXT,
      DocumentUuid TEXT, ParentUuid TEXT, CatalogContentId INTEGER, DocumentContentId INTEGER, CreateTime TEXT,
      UpdateTime TEXT, PathType INTEGER, Path TEXT, DocumentPath TEXT);
    CREATE TABLE CatalogMetaData(_ZT_ID INTEGER PRIMARY KEY, ModifierID INTEGER, Alias INTEGER, InCatalog INTEGER,
      Uploaded INTEGER, CloudSyncError INTEGER, CloudSync INTEGER, Kind TEXT, Favorite INTEGER,
      ExportKindle INTEGER, ExportEpub INTEGER, ExportFanzine INTEGER, ExportNetPrint INTEGER);
    CREATE TABLE DocumentInterpret(_ZT_ID INTEGER PRIMARY KEY, ModifierID INTEGER, FreeWord TEXT);
    """)
    ids = make_tags(db, SYS)
    for i in range(1, count + 1):
        db.execute("INSERT INTO DocumentModifier VALUES(?,?,?,?,?,?,?,?,?,?,?,?)",
                   (i, r.choice(["d", "e", "it's"]), r.choice(["c1", "c2", "c'3"]), r.choice(["u1", "u'2", "u%d" % i]),
                    "", r.choice([5, 7, 2**31 + 3, 4000000000]), r.choice([1, 2**32 - 1]), "20200102030405",
                    "20200102030405", r.choice([0, 0, 1]), "C::p%d" % i, r.choice(["C::d1", "C::d'2", "C::d%d" % i])))
        if r.random() < 0.9:
            # The metadata rows' own keys run backwards: only ModifierID links them.
            db.execute("INSERT INTO CatalogMetaData(_ZT_ID, ModifierID, " + ", ".join(META) + ") "
                       "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       (5000 - i, i, r.choice(ALIASES + [None]), r.choice([0, 1, 2, None]), r.choice(FLAGS),
                        r.choice(FLAGS), r.choice(FLAGS), r.choice(KINDS), r.choice(FLAGS), r.choice(FLAGS),
                        r.choice(FLAGS), r.choice(FLAGS), r.choice(FLAGS)))
        if r.random() < 0.9:
            words = " ".join(r.sample(WORDS, r.randint(0, 3)))
            db.execute("INSERT INTO DocumentInterpret(_ZT_ID, ModifierID, FreeWord) VALUES(?,?,?)", (i * 7 + 3, i, words))
        tag_element(db, r, ids, i)
    db.commit()
    db.close()

def rows(path):
    db = sqlite3.connect(path)
    m = {}
    for (i, name, cu, du, cid, did, pt, dp) in db.execute(
            "SELECT _ZT_ID, DocumentName, CatalogUuid, DocumentUuid, CatalogContentId, DocumentContentId, PathType, "
            "DocumentPath FROM DocumentModifier"):
        m[i] = dict(name=name, cu=cu, du=du, cid=cid, did=did, pt=pt, dp=dp, meta=None, words=None)
    for row in db.execute("SELECT ModifierID, " + ", ".join(META) + " FROM CatalogMetaData"):
        m[row[0]]["meta"] = dict(zip(META, row[1:]))
    for (i, w) in db.execute("SELECT ModifierID, FreeWord FROM DocumentInterpret"):
        m[i]["words"] = w
    collect_tags(db, m)
    return m

# SQL compares a NULL as neither equal nor unequal: every test on a NULL cell fails.
def eq(v, x): return v is not None and v == x
def ne(v, x): return v is not None and v != x

def meta_tests(a):
    tests = []
    f = a["filter"]
    if f >= 0:
        col = {1: ("CloudSync", ne), 2: ("CloudSync", eq), 3: ("ExportKindle", ne), 4: ("ExportFanzine", ne),
               5: ("ExportEpub", ne), 6: ("ExportNetPrint", ne)}
        if f in col:
            c, op = col[f]
            tests.append(lambda M, c=c, op=op: op(M[c], 0))
        if f <= 6:
            tests.append(lambda M: eq(M["Alias"], 1) or eq(M["Alias"], 101))
    elif a["alias"] == -1 and a["up"] == -1 and a["incat"] == -1 and a["cse"] == -1 and a["cs"] == -1:
        tests.append(lambda M: eq(M["Alias"], 1) or eq(M["Alias"], 101))
    else:
        al = a["alias"]
        if al != -1: tests.append(lambda M: eq(M["Alias"], al))
        if a["up"] != -1: tests.append(lambda M: eq(M["Uploaded"], a["up"]))
        if a["incat"] == 0: tests.append(lambda M: eq(M["InCatalog"], 0))
        elif a["incat"] != -1 and al == -1: tests.append(lambda M: eq(M["InCatalog"], 1) or eq(M["InCatalog"], 2))
        elif a["incat"] != -1:
            want = 2 if al in (100, 101, 200, 201) else 1
            tests.append(lambda M: eq(M["InCatalog"], want))
        if a["cse"] != -1: tests.append(lambda M: eq(M["CloudSyncError"], a["cse"]))
        if a["cs"] != -1: tests.append(lambda M: eq(M["CloudSync"], a["cs"]))
    if a["kinds"]:
        tests.append(lambda M: any(eq(M["Kind"], k) for k in a["kinds"]))
    if a["exkinds"]:
        tests.append(lambda M: all(ne(M["Kind"], k) for k in a["exkinds"]))
    return tests

def matches(m, a):
    for key in ["cu", "du", "cid", "did"]:
        if a[key] is not None and m[key] != a[key]: return False
    if a["name"] and m["name"] != a["name"]: return False
    if a["marker"] and m["pt"] != 0: return False
    if a["dpath"] and m["dp"] != a["dpath"].replace("\\", ":"): return False
    if not tags_hold(m, a): return False
    tests = meta_tests(a)
    if tests and (m["meta"] is None or not all(t(m["meta"]) for t in tests)): return False
    return words_hold(m, a)

def attribute(r):
    a = dict(cu=None, du=None, cid=None, did=None, name="", marker=0, dpath="", sysall=None, sysany=None, tags=None,
             folders=None, trees=None, filter=-1, alias=-1, up=-1, incat=-1, cse=-1, cs=-1, kinds=None, exkinds=None,
             words=None)
    for _ in range(r.randint(1, 3)):
        k = r.choice(["cu", "du", "ids", "name", "marker", "dpath", "sysall", "sysany", "tags", "tags", "folders",
                      "trees", "trees", "filter", "flags", "flags", "kinds", "exkinds", "words", "words"])
        if k == "cu": a["cu"] = r.choice(["c1", "c'3"])
        elif k == "du": a["du"] = r.choice(["u1", "u'2"])
        elif k == "ids":
            a["cid"] = r.choice([None, 7, 2**31 + 3, 4000000000]); a["did"] = r.choice([None, 1, 2**32 - 1])
        elif k == "name": a["name"] = r.choice(["d", "it's"])
        elif k == "marker": a["marker"] = 1
        elif k == "dpath": a["dpath"] = r.choice(["C:\\d1", "C:\\d'2", "C::d1"])
        elif k in ("sysall", "sysany"): a[k] = r.sample(SYS + ["s2", ""], r.randint(1, 2))
        elif k == "tags": a["tags"] = r.sample(TAGS, r.randint(1, 2))
        elif k in ("folders", "trees"): a[k] = r.sample(FOLDERS + ["a", "A:"], r.randint(1, 2))
        elif k == "filter": a["filter"] = r.randint(0, 8)
        elif k == "flags":
            a["alias"] = r.choice([-1] + ALIASES); a["up"] = r.choice([-1, 0, 1])
            a["incat"] = r.choice([-1, 0, 1]); a["cse"] = r.choice([-1, 0, 1]); a["cs"] = r.choice([-1, 0, 1])
        elif k in ("kinds", "exkinds"): a[k] = r.sample([x for x in KINDS if x], r.randint(1, 2))
        elif k == "words": a["words"] = r.sample(WORDS + ["%", "_", "\\", "RED", "O'K"], r.randint(1, 2))
    return a

serve(build, rows, attribute, matches,
      ["cu", "du", "cid", "did", "name", "marker", "dpath", "sysall", "sysany", "tags", "folders", "trees", "filter",
       "alias", "up", "incat", "cse", "cs", "kinds", "exkinds", "words"])
)PY";

// The attribute of one model line; false when the line is malformed.
bool ReadSearch(const std::vector<std::string>& f, ZTDocumentSetAttribute& a) {
    if (f.size() != 21) return false;
    auto has = [&](size_t i) { return f[i] != "~"; };
    // The setters copy the text.
    auto text = [&](size_t i, void (ZTDocumentSetAttribute::*set)(const ZTString*)) {
        if (!has(i)) return;
        const ZTString t = U16(f[i]);
        (a.*set)(&t);
    };
    text(0, &ZTDocumentSetAttribute::SetCatalogUuid);
    text(1, &ZTDocumentSetAttribute::SetDocumentUuid);
    text(2, &ZTDocumentSetAttribute::SetCatalogContentId);
    text(3, &ZTDocumentSetAttribute::SetDocumentContentId);
    if (!f[4].empty()) a.SetDocumentName(U16(f[4]));
    const ZTString marker("x");
    if (f[5] == "1") a.SetPathTypeMarker(&marker);
    if (!f[6].empty()) a.SetDocumentPath(U16(f[6]));
    for (size_t i : {size_t(7), size_t(8)}) {
        if (!has(i)) continue;
        for (const std::string& n : searchmodel::ListEntries(f[i])) {
            ZTSystemTagCloudItem item;
            item.SetName(U16(n));
            if (i == 7) a.AddSystemTag(item);
            else a.AddAnySystemTag(item);
        }
    }
    if (has(9))
        for (const std::string& n : searchmodel::ListEntries(f[9])) {
            ZTTagCloudItem item;
            item.SetName(U16(n));
            a.AddTag(item);
        }
    if (has(10)) {
        ZTFolderTagItemList items;
        for (const std::string& n : searchmodel::ListEntries(f[10])) {
            items.push_back(std::make_shared<ZTFolderTagCloudItem>());
            items.back()->SetTitle(U16(n));
        }
        a.AppendFolderTags(items);
    }
    if (has(11))
        for (const std::string& n : searchmodel::ListEntries(f[11])) {
            ZTFolderTagCloudItem item;
            item.SetTitle(U16(n));
            a.AddFolderTagWithSubTags(item);
        }
    a.SetDocumentFilter(std::stoi(f[12]));
    a.SetAlias(std::stoi(f[13]));
    a.SetUploaded(std::stoi(f[14]));
    a.SetInCatalog(std::stoi(f[15]));
    a.SetCloudSyncError(std::stoi(f[16]));
    a.SetCloudSync(std::stoi(f[17]));
    auto list = [&](const std::string& field) {
        ZTStringList out;
        for (const std::string& n : searchmodel::ListEntries(field)) out.push_back(std::make_shared<ZTString>(U16(n)));
        return out;
    };
    if (has(18)) a.SetKinds(list(f[18]));
    if (has(19)) a.SetExcludedKinds(list(f[19]));
    if (has(20))
        for (const std::string& w : searchmodel::ListEntries(f[20])) a.AddFreeWords(U16(w), false);
    return true;
}

class DocumentSearchModelTest : public DocumentPackageTest {
protected:
    void TearDown() override {
        manager.reset();
        DocumentPackageTest::TearDown();
    }
    std::shared_ptr<ZTDocumentManager> manager;
};

TEST_F(DocumentSearchModelTest, RandomSearchesMatchTheSetModel) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    constexpr int kSearches = 500;
    const auto lines = testkit::RunPython(std::string(searchmodel::kPythonPieces) + kDocumentSearchSide, {"catalog " + documentCatalog + " 21 300",
                                                                  "model " + documentCatalog + " 9 " +
                                                                      std::to_string(kSearches)});
    ASSERT_EQ(lines.size(), size_t(kSearches + 1));
    ASSERT_EQ(lines[0], "ok");
    manager = std::make_shared<ZTDocumentManager>(Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                  Win(documents));
    manager->Initialize();
    int found = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t arrow = line.find("\t=>\t");
        ASSERT_NE(arrow, std::string::npos) << line;
        ZTDocumentSetAttribute a;
        ASSERT_TRUE(ReadSearch(searchmodel::SplitFields(line.substr(0, arrow), '\t'), a)) << line;
        const std::string expected = line.substr(arrow + 4);
        found += expected.empty() ? 0 : 1;
        ZTDocumentEnumerator e(manager);
        e.SetAttribute(a);
        std::vector<int32_t> ids;
        e.GetPageIds(ids, true);
        std::sort(ids.begin(), ids.end());
        std::string got;
        for (int32_t id : ids) got += (got.empty() ? "" : " ") + std::to_string(id);
        EXPECT_EQ(got, expected) << line;
        EXPECT_EQ(e.GetTotalCount(), int32_t(ids.size())) << line;
    }
    EXPECT_GT(found, kSearches / 5) << "the random searches must mostly find something";
    EXPECT_LT(found, kSearches);
}

} // namespace

namespace {

// Every other document of 4,000 carries the tag "a" and one of 25 others: the search finds all 2,000 and
// the tag list holds every tag of them, no id range or term count cutting it short.
TEST_F(DocumentSearchModelTest, HalfOfFourThousandDocumentsComeWholeWithTheirTags) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    testkit::Sqlite3(documentCatalog,
                     "CREATE TABLE DocumentModifier(_ZT_ID INTEGER PRIMARY KEY, DocumentName TEXT, CatalogUuid TEXT, "
                     "DocumentUuid TEXT, CatalogContentId INTEGER, DocumentContentId INTEGER, PathType INTEGER, "
                     "Path TEXT, DocumentPath TEXT);\n"
                     "CREATE TABLE CatalogMetaData(_ZT_ID INTEGER PRIMARY KEY, ModifierID INTEGER, Alias INTEGER);\n"
                     "CREATE TABLE Tag(_ZT_ID INTEGER PRIMARY KEY, Title TEXT);\n"
                     "CREATE TABLE TableTagElementMap(_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER);\n"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)\n"
                     "INSERT INTO DocumentModifier SELECT i, 'd' || i, 'c', 'u' || i, 1, 1, 0, 'C::p' || i, 'C::d' || i "
                     "FROM n;\n"
                     "INSERT INTO CatalogMetaData(ModifierID, Alias) SELECT _ZT_ID, 1 FROM DocumentModifier;\n"
                     "INSERT INTO Tag(Title) VALUES('a');\n"
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49)\n"
                     "INSERT INTO Tag(Title) SELECT 'r' || i FROM n;\n"
                     "INSERT INTO TableTagElementMap(TagId, ElementId) SELECT 1, _ZT_ID FROM DocumentModifier "
                     "WHERE _ZT_ID % 2 = 0;\n"
                     "INSERT INTO TableTagElementMap(TagId, ElementId) SELECT t._ZT_ID, d._ZT_ID FROM DocumentModifier d "
                     "JOIN Tag t ON t.Title = 'r' || (d._ZT_ID % 50);\n");
    manager = std::make_shared<ZTDocumentManager>(Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                  Win(documents));
    manager->Initialize();
    ZTDocumentSetAttribute a;
    ZTTagCloudItem tag;
    tag.SetName(ZTString("a"));
    a.AddTag(tag);
    ZTDocumentEnumerator e(manager);
    e.SetAttribute(a);
    std::vector<int32_t> ids;
    ASSERT_TRUE(e.GetPageIds(ids, true));
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids.size(), 2000u);
    for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], int32_t(2 * (i + 1)));
    ZTTagItemList matching;
    EXPECT_EQ(e.CollectTags(nullptr, &matching, nullptr, nullptr, true, {}, true, true), 1);
    // "a" and the 25 even remainders; the odd ones are on no matching document.
    EXPECT_EQ(matching.size(), 26u);
}

} // namespace
