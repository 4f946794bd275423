// The material search against catalogs written by Python's sqlite3, checked by an independent model of the
// conditions as set logic.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/db/ZTDB.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"
#include "framework/library/tests/CatalogSearchModelKit.h"
#include "framework/library/tests/MaterialTestKit.h"
#include "testkit/SqliteTool.h"

using namespace materialpackage;

namespace {

// The material side of the model: a catalog of the real layout, the state, kind, name, uuid, id and path
// conditions, and random searches over all of them.
const char* const kMaterialSearchSide = R"PY(
SYS = ["s1", "S2", "s3", "q'q"]
KINDS = [None, "tone", "brush", "it's", "%_"]
ALIASES = [0, 1, 2, 3, 100, 101, 200, 201, 403]

def build(path, seed, count):
    r = random.Random(seed)
    db = sqlite3.connect(path)
    db.executescript("""
    CREATE TABLE MaterialModifier(_ZT_ID INTEGER PRIMARY KEY, MaterialName TEXT, NatMaterialName TEXT,
      CatalogUuid TEXT, CatalogContentId INTEGER, CatalogUserId INTEGER, MaterialUuid TEXT,
      MaterialContentId INTEGER, MaterialUserId INTEGER, ParentUuid, CreateTime TEXT, UpdateTime TEXT,
      PathType INTEGER, Path TEXT, MaterialContentType INTEGER, Uuid BLOB);
    CREATE TABLE CatalogMetaData(_ZT_ID INTEGER PRIMARY KEY, ModifierID INTEGER, MaterialAlias INTEGER,
      InCatalog INTEGER, Uploaded INTEGER, CloudSyncError INTEGER, MaterialKind TEXT, Created INTEGER,
      Downloaded INTEGER, Uploadable INTEGER, ReadOnly INTEGER);
    CREATE TABLE MaterialInterpret(_ZT_ID INTEGER PRIMARY KEY, ModifierID INTEGER, FreeWord TEXT);
    """)
    ids = make_tags(db, SYS)
    for i in range(1, count + 1):
        cid = r.choice([5, 7, 2**31 + 3, 4000000000])
        db.execute("INSERT INTO MaterialModifier(_ZT_ID, MaterialName, NatMaterialName, CatalogUuid, CatalogContentId,"
                   " MaterialUuid, MaterialContentId, CreateTime, UpdateTime, PathType, Path) "
                   "VALUES(?,?,?,?,?,?,?,?,?,?,?)",
                   (i, r.choice(["m", "n", "it's"]), "nat", r.choice(["c1", "c2", "c'3"]), cid, "u%d" % i,
                    r.choice([1, 2**32 - 1]), "20200102030405", "20200102030405", r.choice([0, 1]), "C::p%d" % i))
        if r.random() < 0.9:
            db.execute("INSERT INTO CatalogMetaData(_ZT_ID, ModifierID, MaterialAlias, InCatalog, Uploaded, "
                       "CloudSyncError, MaterialKind, Created, Downloaded, Uploadable, ReadOnly) "
                       "VALUES(?,?,?,?,?,?,?,?,?,?,?)",
                       (5000 - i, i, r.choice(ALIASES), r.choice([0, 1, 2]), r.choice([0, 1]), r.choice([0, 1]),
                        r.choice(KINDS), r.choice([0, 1]), r.choice([0, 1]), r.choice([0, 1]), r.choice([0, 1])))
        if r.random() < 0.9:
            words = " ".join(r.sample(WORDS, r.randint(0, 3)))
            db.execute("INSERT INTO MaterialInterpret(_ZT_ID, ModifierID, FreeWord) VALUES(?,?,?)",
                       (i * 7 + 3, i, words))
        tag_element(db, r, ids, i)
    db.commit()
    db.close()

def rows(path):
    db = sqlite3.connect(path)
    m = {}
    for (i, name, cu, cid, pt) in db.execute(
            "SELECT _ZT_ID, MaterialName, CatalogUuid, CatalogContentId, PathType FROM MaterialModifier"):
        m[i] = dict(name=name, cu=cu, cid=cid, pt=pt, meta=None, words=None)
    for row in db.execute("SELECT ModifierID, MaterialAlias, InCatalog, Uploaded, CloudSyncError, MaterialKind, "
                          "Created, Downloaded, Uploadable, ReadOnly FROM CatalogMetaData"):
        m[row[0]]["meta"] = row[1:]
    for (i, w) in db.execute("SELECT ModifierID, FreeWord FROM MaterialInterpret"):
        m[i]["words"] = w
    collect_tags(db, m)
    return m

def state_ok(meta, a):
    if a["state"] < 0 and a["alias"] == -1 and a["up"] == -1 and a["incat"] == -1 and a["cse"] == -1:
        return True
    st = a["state"]
    if not (0 <= st <= 6 or st < 0 or a["kinds"] or a["exkinds"] or a["exalias"]):
        return True  # nothing to test: no sub-select at all
    if meta is None:
        return False
    A, I, up, cse, kind, created, dl, upl, ro = meta
    ok = True
    st = a["state"]
    if st >= 0:
        inst = (A == 1 and I == 0) or (A == 101 and I == 0)
        ok = [A in (0, 2, 100, 3, 403) or (A == 1 and I == 1) or (A == 101 and I == 2),
              A in (0, 100) and created == 1, A in (0, 100) and dl == 1,
              A in (0, 100) and upl == 1 and ro == 0, inst and created == 1, inst and dl == 1, inst,
              True][min(st, 7)]
    else:
        al = a["alias"]
        if al != -1: ok = ok and A == al
        if a["up"] != -1: ok = ok and up == a["up"]
        if a["incat"] != -1:
            if a["incat"] == 0: ok = ok and I == 0
            elif al == -1: ok = ok and I in (1, 2)
            elif al in (100, 101, 403, 200, 201): ok = ok and I == 2
            else: ok = ok and I == 1
        if a["cse"] != -1: ok = ok and cse == a["cse"]
    if a["kinds"]:
        ok = ok and kind is not None and kind in a["kinds"]
    if a["exkinds"]:
        ok = ok and kind is not None and kind not in a["exkinds"]
    if a["exalias"]:
        # NOT ((kind = k OR ...) AND A = 2) under SQL's three-valued logic
        inner = None if kind is None else (kind in a["exalias"])
        if A != 2: conj = False
        else: conj = inner
        ok = ok and conj is False
    return ok

def matches(m, a):
    if a["cu"] is not None and m["cu"] != a["cu"]: return False
    if a["cid"] is not None and m["cid"] != a["cid"]: return False
    if a["name"] and m["name"] != a["name"]: return False
    if a["paths"] and m["pt"] not in a["paths"]: return False
    if not tags_hold(m, a): return False
    if not state_ok(m["meta"], a): return False
    return words_hold(m, a)

def attribute(r):
    a = dict(cu=None, cid=None, name="", paths=[], sysall=None, sysany=None, tags=None, folders=None, trees=None,
             state=-1, alias=-1, up=-1, incat=-1, cse=-1, kinds=None, exkinds=None, exalias=None, words=None)
    for _ in range(r.randint(1, 3)):
        k = r.choice(["cu", "cid", "name", "paths", "sysall", "sysany", "tags", "tags", "folders", "trees", "trees",
                      "state", "flags", "kinds", "exkinds", "exalias", "words", "words"])
        if k == "cu": a["cu"] = r.choice(["c1", "c'3"])
        elif k == "cid": a["cid"] = r.choice([7, 2**31 + 3, 4000000000])
        elif k == "name": a["name"] = r.choice(["m", "it's"])
        elif k == "paths": a["paths"] = r.choice([[1], [0], [1, 0]])
        elif k in ("sysall", "sysany"): a[k] = r.sample(SYS + ["s2", ""], r.randint(1, 2))
        elif k == "tags": a["tags"] = r.sample(TAGS, r.randint(1, 2))
        elif k in ("folders", "trees"): a[k] = r.sample(FOLDERS + ["a", "A:"], r.randint(1, 2))
        elif k == "state": a["state"] = r.randint(0, 8)
        elif k == "flags":
            a["alias"] = r.choice([-1] + ALIASES); a["up"] = r.choice([-1, 0, 1])
            a["incat"] = r.choice([-1, 0, 1]); a["cse"] = r.choice([-1, 0, 1])
        elif k in ("kinds", "exkinds", "exalias"):
            a[k] = r.sample([k2 for k2 in KINDS if k2], r.randint(1, 2))
            if a["state"] < 0 and a["alias"] == -1: a["state"] = 7
        elif k == "words": a["words"] = r.sample(WORDS + ["%", "_", "\\"], r.randint(1, 2))
    return a

serve(build, rows, attribute, matches,
      ["cu", "cid", "name", "paths", "sysall", "sysany", "tags", "folders", "trees", "state", "alias", "up", "incat",
       "cse", "kinds", "exkinds", "exalias", "words"])
)PY";

const std::string kMaterialSearchScript = std::string(searchmodel::kPythonPieces) + kMaterialSearchSide;

// The attribute of one model line; false when the line is malformed.
bool ParseAttribute(const std::vector<std::string>& f, ZTMaterialSetAttribute& a) {
    if (f.size() < 18) return false;
    auto has = [&](size_t i) { return f[i] != "~"; };
    if (has(0)) {
        const ZTString t = U16(f[0]);
        a.SetCatalogUuid(&t);
    }
    if (has(1)) a.SetCatalogContentId(int32_t(uint32_t(std::stoull(f[1]))));
    if (has(2) && !f[2].empty()) a.SetMaterialName(U16(f[2]));
    const ZTString some("x");
    for (const std::string& p : searchmodel::ListEntries(f[3])) {
        if (p == "1") a.SetRootPathFilter(&some);
        if (p == "0") a.SetMaterialFolderPathFilter(&some);
    }
    auto systemTags = [&](const std::string& field) {
        auto list = std::make_shared<ZTSystemTagItemList>();
        for (const std::string& n : searchmodel::ListEntries(field)) {
            auto item = std::make_shared<ZTSystemTagCloudItem>();
            item->SetName(U16(n));
            list->push_back(item);
        }
        return list;
    };
    if (has(4)) a.SetSystemTagsAll(systemTags(f[4]));
    if (has(5)) a.SetSystemTagsAny(systemTags(f[5]));
    if (has(6))
        for (const std::string& n : searchmodel::ListEntries(f[6])) {
            ZTTagCloudItem item;
            item.SetName(U16(n));
            a.AddTag(item);
        }
    for (size_t i : {size_t(7), size_t(8)}) {
        if (!has(i)) continue;
        for (const std::string& n : searchmodel::ListEntries(f[i])) {
            // A title and an empty path: the path of a folder tag names it too and is checked apart.
            ZTFolderTagCloudItem item;
            item.SetTitle(U16(n));
            if (i == 7) a.AddFolderTag(item);
            else a.AddFolderTagTree(item);
        }
    }
    a.SetStateFilter(std::stoi(f[9]));
    a.SetMaterialAlias(std::stoi(f[10]));
    a.SetUploaded(std::stoi(f[11]));
    a.SetInCatalog(std::stoi(f[12]));
    a.SetCloudSyncError(std::stoi(f[13]));
    auto texts = [&](const std::string& field) {
        auto list = std::make_shared<ZTSearchTextList>();
        for (const std::string& n : searchmodel::ListEntries(field)) list->push_back(std::make_shared<ZTString>(U16(n)));
        return list;
    };
    if (has(14)) a.SetKinds(texts(f[14]));
    if (has(15)) a.SetExcludedKinds(*texts(f[15]));
    if (has(16)) a.SetExcludedAliasKinds(*texts(f[16]));
    if (has(17))
        for (const std::string& w : searchmodel::ListEntries(f[17])) a.AddFreeWord(U16(w), false);
    return true;
}

class MaterialEnumeratorTest : public MaterialCatalogTest {
protected:
    void TearDown() override {
        manager.reset();
        MaterialCatalogTest::TearDown();
    }
    void Make() {
        manager = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(root + "/mdb/MaterialFolderTag.mfta"),
                                                      Win(common), Win(material));
        manager->Initialize();
    }
    // The catalog is written before the manager is made, so its file is the Python one.
    void WriteCatalog(int seed, int count) {
        const auto out = testkit::RunPython(kMaterialSearchScript, {"catalog " + catalog + " " + std::to_string(seed) + " " +
                                                             std::to_string(count)});
        ASSERT_EQ(out, std::vector<std::string>{"ok"});
        Make();
    }
    std::vector<int32_t> Ids(const ZTMaterialSetAttribute& a) {
        ZTMaterialEnumerator e(manager);
        e.SetAttribute(a);
        std::vector<int32_t> ids;
        e.GetMatchIds(ids, true);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::string Sql(const std::string& sql) { return testkit::Sqlite3(catalog, sql + "\n"); }

    std::shared_ptr<ZTMaterialManager> manager;
};

std::string Join(const std::vector<int32_t>& ids) {
    std::string s;
    for (int32_t i : ids) s += (s.empty() ? "" : " ") + std::to_string(i);
    return s;
}

TEST_F(MaterialEnumeratorTest, RandomSearchesMatchTheSetModel) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    WriteCatalog(11, 300);
    const auto lines = testkit::RunPython(kMaterialSearchScript, {"model " + catalog + " 5 500"});
    ASSERT_EQ(lines.size(), 500u);
    int nonEmpty = 0;
    for (const std::string& line : lines) {
        const size_t arrow = line.find("\t=>\t");
        ASSERT_NE(arrow, std::string::npos) << line;
        ZTMaterialSetAttribute a;
        ASSERT_TRUE(ParseAttribute(searchmodel::SplitFields(line.substr(0, arrow), '\t'), a)) << line;
        const std::string expected = line.substr(arrow + 4);
        nonEmpty += expected.empty() ? 0 : 1;
        EXPECT_EQ(Join(Ids(a)), expected) << line;
    }
    EXPECT_GT(nonEmpty, 100) << "the random searches must mostly find something";
    EXPECT_LT(nonEmpty, 500);
}

TEST_F(MaterialEnumeratorTest, ATagWrittenLikeSqlMatchesOnlyItself) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    WriteCatalog(3, 60);
    ZTMaterialSetAttribute a;
    ZTTagCloudItem item;
    item.SetName(U16("x') OR 1=1 --"));
    a.AddTag(item);
    const std::string expected =
        Sql("SELECT group_concat(ElementId, ' ') FROM (SELECT ElementId FROM TableTagElementMap JOIN Tag ON TagId = "
            "Tag._ZT_ID WHERE Title = 'x'') OR 1=1 --' ORDER BY ElementId);");
    ASSERT_FALSE(expected == "\n");
    EXPECT_EQ(Join(Ids(a)) + "\n", expected);
}

TEST_F(MaterialEnumeratorTest, TheLiteralFormOfTheConditionsReadsAsTheSearch) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    WriteCatalog(3, 5);
    ASSERT_EQ(manager->OpenReadOnly(), 1);
    ZTMaterialSetAttribute a;
    a.SetStateFilter(2);
    a.SetExcludedKinds(ZTSearchTextList{std::make_shared<ZTString>(U16("it's"))});
    auto all = std::make_shared<ZTSystemTagItemList>();
    for (const char* n : {"first", "", "se'cond"}) {
        all->push_back(std::make_shared<ZTSystemTagCloudItem>());
        all->back()->SetName(U16(n));
    }
    a.SetSystemTagsAll(all);
    a.AddFreeWord(U16("5_%"), false);
    auto attribute = std::make_shared<ZTMaterialSetAttribute>(a);
    ZTDBComplexConditional where;
    ASSERT_TRUE(ZTMaterialEnumerator::BuildConditions(where, manager->GetOpenConnection(), attribute, true, true, true));
    ZTString sql;
    where.ToSQL(sql, false);
    EXPECT_EQ(materialtest::Utf8(sql),
              "(\"MaterialModifier\".\"_ZT_ID\" IN(SELECT \"ElementId\" FROM \"TableSystemTagElementMap\" INNER JOIN "
              "\"SystemTag\" ON \"TableSystemTagElementMap\".\"TagId\" = \"SystemTag\".\"_ZT_ID\" WHERE "
              "\"SystemTag\".\"Title\" IN('first','se''cond') GROUP BY \"ElementId\" HAVING 2 = "
              "count(DISTINCT \"SystemTag\".\"Title\")) AND \"MaterialModifier\".\"_ZT_ID\" IN(SELECT \"ModifierID\" "
              "FROM \"CatalogMetaData\" WHERE (\"CatalogMetaData\".\"MaterialAlias\" = 0 OR "
              "\"CatalogMetaData\".\"MaterialAlias\" = 100) AND \"CatalogMetaData\".\"Downloaded\" = 1 AND "
              "\"CatalogMetaData\".\"MaterialKind\" != 'it''s')) AND \"MaterialModifier\".\"_ZT_ID\" IN(SELECT "
              "\"ModifierID\" FROM \"MaterialInterpret\" WHERE \"MaterialInterpret\".\"FreeWord\" LIKE '%5\\_\\%%' "
              "ESCAPE '\\')");
    ZTString bound;
    where.ToSQL(bound, true);
    EXPECT_EQ(materialtest::Utf8(bound).find('\''), materialtest::Utf8(bound).find("ESCAPE '") + 7)
        << "the bound form holds no value: " << materialtest::Utf8(bound);
    manager->CloseReadOnly();
}

TEST_F(MaterialEnumeratorTest, NextSkipsRowsDeletedAfterTheQueryAndEndsOnlyAtTheEnd) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    WriteCatalog(4, 6);
    ZTMaterialEnumerator e(manager);
    ZTMaterialSetAttribute a;
    e.SetAttribute(a);
    ZTMaterialModifier record(1);
    ASSERT_TRUE(e.Next(record, true));
    EXPECT_EQ(record.GetRecordId(), 1);
    EXPECT_EQ(e.GetRemainingCount(), 5);
    Sql("DELETE FROM MaterialModifier WHERE _ZT_ID IN (2, 3, 5);");
    std::vector<int32_t> read;
    while (e.Next(record, true)) read.push_back(record.GetRecordId());
    EXPECT_EQ(Join(read), "4 6");
    EXPECT_EQ(e.GetRemainingCount(), 0);
    EXPECT_FALSE(e.Next(record, true));
}

TEST_F(MaterialEnumeratorTest, CallsInsideTheWritableOpenReadThroughItAtOnce) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    WriteCatalog(4, 6);
    ASSERT_EQ(manager->OpenWritable(), 1);
    ZTMaterialEnumerator e(manager);
    e.SetAttribute(ZTMaterialSetAttribute());
    // The test clock never moves: a wait for the read-only side would fail, not pass late.
    EXPECT_EQ(e.Count(true), 6);
    EXPECT_EQ(e.GetReturnedCount(), 6);
    ZTMaterialModifier record(1);
    EXPECT_FALSE(e.Next(record, true)) << "after Count nothing is handed out";
    e.SetAttribute(ZTMaterialSetAttribute());
    std::vector<int32_t> ids;
    EXPECT_TRUE(e.GetMatchIds(ids, true));
    EXPECT_EQ(ids.size(), 6u);
    e.SetAttribute(ZTMaterialSetAttribute());
    EXPECT_FALSE(e.Next(record, false)) << "without its own open the call needs the read-only side";
    EXPECT_TRUE(e.Next(record, true));
    EXPECT_EQ(manager->IsWritableOpen(), 1);
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
    manager->CloseWritable();
}

TEST_F(MaterialEnumeratorTest, AWalkReadInOneQueryStillSkipsRowsItsOwnUnitDeleted) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    WriteCatalog(4, 6);
    ASSERT_EQ(manager->OpenWritable(), 1);
    ZTMaterialEnumerator e(manager);
    e.SetAttribute(ZTMaterialSetAttribute());
    ZTMaterialModifier record(1), gone(1);
    ASSERT_TRUE(e.Next(record, true));
    EXPECT_EQ(record.GetRecordId(), 1);
    // The rows were read with the query; a deletion through the same connection is seen all the same.
    for (int32_t id : {2, 4}) {
        gone.SetRecordId(id);
        ZTMaterialModifierDB().DeleteRecord(manager->GetWritableConnection(), gone);
    }
    std::vector<int32_t> read;
    while (e.Next(record, true)) read.push_back(record.GetRecordId());
    EXPECT_EQ(Join(read), "3 5 6");
    manager->GetWritableConnection().SetRollbackOnClose(true);
    manager->CloseWritable();

    // Read with the read-only side held all along, every record comes with its values.
    ASSERT_EQ(manager->OpenReadOnly(), 1);
    ZTMaterialEnumerator held(manager);
    held.SetAttribute(ZTMaterialSetAttribute());
    read.clear();
    while (held.Next(record, false)) {
        read.push_back(record.GetRecordId());
        EXPECT_EQ(ZTMaterialModifierDB().ReadRecord(manager->GetOpenConnection(), gone, record.GetRecordId()), 1);
        ZTString a, b;
        record.GetPath(a);
        gone.GetPath(b);
        EXPECT_EQ(materialtest::Utf8(a), materialtest::Utf8(b)) << record.GetRecordId();
        EXPECT_EQ(record.GetPathType(), gone.GetPathType());
    }
    EXPECT_EQ(Join(read), "1 2 3 4 5 6");
    manager->CloseReadOnly();
}

TEST_F(MaterialEnumeratorTest, FreeWordsFollowTheInterpretRowsLinkNotTheirKeys) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    WriteCatalog(4, 40);
    ZTMaterialSetAttribute a;
    a.AddFreeWord(U16("o'k"), false);
    const std::string expected = Sql("SELECT group_concat(ModifierID, ' ') FROM (SELECT ModifierID FROM "
                                     "MaterialInterpret WHERE instr(FreeWord, 'o''k') ORDER BY ModifierID);");
    ASSERT_NE(expected, "\n");
    EXPECT_EQ(Join(Ids(a)) + "\n", expected);
    ZTMaterialSetAttribute none;
    none.AddFreeWord(U16("nowhere"), false);
    ZTMaterialEnumerator e(manager);
    e.SetAttribute(none);
    ZTMaterialModifier record(1);
    EXPECT_FALSE(e.Next(record, true));
    EXPECT_EQ(e.GetMatchCount(), 0);
}

TEST_F(MaterialEnumeratorTest, SortingByNameFollowsTheNaturalColumnThenTheName) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    WriteCatalog(4, 5);
    Sql("UPDATE MaterialModifier SET NatMaterialName = CASE _ZT_ID WHEN 1 THEN 'b' WHEN 2 THEN 'a' WHEN 3 THEN 'c' "
        "WHEN 4 THEN 'a' ELSE 'b' END, MaterialName = CASE _ZT_ID WHEN 2 THEN 'z' WHEN 5 THEN 'x' ELSE 'y' END;");
    ZTMaterialSetAttribute a;
    a.SetSortKey(1);
    a.SetSortDirection(2);
    ZTMaterialEnumerator e(manager);
    e.SetAttribute(a);
    std::vector<int32_t> ids;
    ASSERT_TRUE(e.GetMatchIds(ids, true));
    EXPECT_EQ(Join(ids), "3 1 5 2 4");
}

} // namespace

namespace {

template <class Item>
std::string Names(const std::vector<std::shared_ptr<Item>>& list) {
    std::string s;
    for (const auto& t : list) s += (s.empty() ? "" : ",") + materialtest::Utf8(t->GetName());
    return s;
}

ZTMaterialSetAttribute WithTag(const char* name) {
    ZTMaterialSetAttribute a;
    ZTTagCloudItem tag;
    tag.SetName(U16(name));
    a.AddTag(tag);
    return a;
}

std::shared_ptr<ZTSystemTagItemList> SystemTags(std::initializer_list<const char*> names) {
    auto list = std::make_shared<ZTSystemTagItemList>();
    for (const char* n : names) {
        list->push_back(std::make_shared<ZTSystemTagCloudItem>());
        list->back()->SetName(U16(n));
    }
    return list;
}

class MaterialTagCollectionTest : public MaterialEnumeratorTest {
protected:
    // Three materials: the first tagged a and b, the second b, the third c; system tags x, y, w on the first.
    void SetUp() override {
        MaterialEnumeratorTest::SetUp();
        WriteCatalog(1, 3);
        Sql("DELETE FROM TableTagElementMap; DELETE FROM TableSystemTagElementMap; DELETE FROM SystemTag;"
            "INSERT INTO SystemTag(_ZT_ID, Title) VALUES(1,'x'),(2,'y'),(3,'w'),(4,'z');"
            "INSERT INTO TableTagElementMap(TagId, ElementId) SELECT _ZT_ID, 1 FROM Tag WHERE Title IN ('a','b');"
            "INSERT INTO TableTagElementMap(TagId, ElementId) SELECT _ZT_ID, 2 FROM Tag WHERE Title = 'b';"
            "INSERT INTO TableTagElementMap(TagId, ElementId) SELECT _ZT_ID, 3 FROM Tag WHERE Title = 'c';"
            "INSERT INTO TableSystemTagElementMap(TagId, ElementId) VALUES(1,1),(2,1),(3,1);");
    }
};

TEST_F(MaterialTagCollectionTest, TheFirstPassLeavesTheTagsOutTheSecondKeepsThem) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    ZTMaterialEnumerator e(manager);
    e.SetAttribute(WithTag("a"));
    EXPECT_TRUE(e.HasTagConditions());
    ZTTagItemList filtered, all;
    EXPECT_EQ(e.CollectTags(&filtered, &all, nullptr, nullptr, true, {}, true, true), 1);
    EXPECT_EQ(Names(filtered), "a,b,c");
    EXPECT_EQ(Names(all), "a,b");
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0) << "the call closes what it opened";
}

TEST_F(MaterialTagCollectionTest, SystemTagsTheSearchRequiresAreNotOfferedAgain) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    ZTMaterialSetAttribute a;
    a.SetSystemTagsAll(SystemTags({"X"}));
    a.SetSystemTagsAny(SystemTags({"y", "z"}));
    ZTSystemTagItemList collected = *SystemTags({"x", "y", "w"});
    ZTMaterialEnumerator::RemoveSelectedSystemTags(a, collected, false);
    EXPECT_EQ(Names(collected), "w");
    collected = *SystemTags({"x", "y", "z", "w"});
    ZTMaterialEnumerator::RemoveSelectedSystemTags(a, collected, false);
    EXPECT_EQ(Names(collected), "y,z,w") << "two any-of tags present stay";
    collected = *SystemTags({"x", "y", "w"});
    ZTMaterialEnumerator::RemoveSelectedSystemTags(a, collected, true);
    EXPECT_EQ(Names(collected), "y,w");

    // Through the catalog, whose titles match with letter case: the first material carries x, y and w.
    a.SetSystemTagsAll(SystemTags({"x"}));
    ZTMaterialEnumerator e(manager);
    e.SetAttribute(a);
    ZTSystemTagItemList filtered, all;
    EXPECT_EQ(e.CollectTags(nullptr, nullptr, &filtered, &all, true, {}, false, true), 1);
    EXPECT_EQ(Names(filtered), "w");
    EXPECT_EQ(Names(all), "w,y");
}

TEST_F(MaterialTagCollectionTest, CodesForNoListNoMatchCancelAndAClosedCatalog) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    ZTMaterialEnumerator e(manager);
    EXPECT_FALSE(e.HasTagConditions());
    EXPECT_EQ(e.CollectTags(nullptr, nullptr, nullptr, nullptr, true, {}, false, false), -1);
    ZTTagItemList filtered, all;
    EXPECT_EQ(e.CollectTags(&filtered, nullptr, nullptr, nullptr, false, {}, false, false), -1)
        << "without its own open the catalog must be open";

    ZTMaterialSetAttribute none;
    const ZTString missing("missing");
    none.SetCatalogUuid(&missing);
    e.SetAttribute(none);
    EXPECT_EQ(e.CollectTags(&filtered, &all, nullptr, nullptr, true, {}, false, false), 2);
    EXPECT_TRUE(filtered.empty() && all.empty());

    ZTMaterialSetAttribute a;
    ZTTagCloudItem tag;
    tag.SetName(U16("b"));
    a.AddTag(tag);
    e.SetAttribute(a);
    int asked = 0;
    // Asked before each of the three steps of the first pass; the fourth question opens the second.
    EXPECT_EQ(e.CollectTags(&filtered, &all, nullptr, nullptr, true, [&] { return ++asked <= 3; }, true, true), 0);
    EXPECT_EQ(Names(filtered), "a,b,c");
    EXPECT_TRUE(all.empty());
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
}

TEST_F(MaterialEnumeratorTest, AHalfOfFourThousandMaterialsComesWholeWithItsTags) {
    LeaveLibraryNotWhole("the search rows are written by hand and name no package");
    WriteCatalog(1, 0);
    Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
        "INSERT INTO MaterialModifier(_ZT_ID, MaterialName, MaterialUuid, Path, PathType) "
        "SELECT i, 'm', 'u' || i, 'C::p', 0 FROM n;"
        "INSERT INTO Tag(Title) SELECT 'even' || (_ZT_ID % 50) FROM MaterialModifier WHERE _ZT_ID <= 50;"
        "INSERT INTO TableTagElementMap(TagId, ElementId) SELECT t._ZT_ID, m._ZT_ID FROM MaterialModifier m "
        "JOIN Tag t ON t.Title = 'even' || (m._ZT_ID % 50) WHERE m._ZT_ID % 2 = 0;"
        "INSERT INTO TableTagElementMap(TagId, ElementId) SELECT _ZT_ID, 0 FROM Tag WHERE Title = 'a';"
        "INSERT INTO TableTagElementMap(TagId, ElementId) SELECT t._ZT_ID, m._ZT_ID FROM MaterialModifier m, Tag t "
        "WHERE t.Title = 'a' AND m._ZT_ID % 2 = 0;");
    ZTMaterialEnumerator e(manager);
    e.SetAttribute(WithTag("a"));
    std::vector<int32_t> ids;
    ASSERT_TRUE(e.GetMatchIds(ids, true));
    ASSERT_EQ(ids.size(), 2000u);
    for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], int32_t(2 * (i + 1)));
    ZTTagItemList all;
    EXPECT_EQ(e.CollectTags(nullptr, &all, nullptr, nullptr, true, {}, true, true), 1);
    // "a" and the 25 even remainders; the odd ones are on no matching material.
    EXPECT_EQ(all.size(), 26u) << Names(all);
}

} // namespace

namespace {

TEST_F(MaterialEnumeratorTest, MissingTablesMatchNothing) {
    WriteCatalog(2, 4);
    Sql("DROP TABLE MaterialInterpret;");
    ZTMaterialSetAttribute words;
    words.AddFreeWord(U16("red"), false);
    EXPECT_EQ(Join(Ids(words)), "");
    EXPECT_EQ(Join(Ids(ZTMaterialSetAttribute())), "1 2 3 4") << "without words the table is not needed";
    Sql("DROP TABLE MaterialModifier;");
    ZTMaterialEnumerator e(manager);
    e.SetAttribute(ZTMaterialSetAttribute());
    ZTMaterialModifier record(1);
    EXPECT_FALSE(e.Next(record, true));
    EXPECT_EQ(e.Count(true), 0);
    ZTTagItemList all;
    EXPECT_EQ(e.CollectTags(nullptr, &all, nullptr, nullptr, true, {}, false, false), 2);
}

} // namespace
