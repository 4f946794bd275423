// Special rulers in a real element file: the manager row and the nine ruler tables with their chains,
// guides and perspective rulers with their vanishing points, moves and copies, and the two blobs
// ("PointData", "Guide") against Python's struct module and against hostile counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/document/vector/ZTSpecialRulerManager.h"
#include "framework/foundation/ZTException.h"
#include "testkit/PythonOracle.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace Zantor;
using dbtest::DBFile;
using dbtest::FileInRoot;
using dbtest::S;

// A canvas or layer of the test's file: only its MainId and the key it gives the rows below it.
class OwnerElement : public ZTElement {
public:
    static std::shared_ptr<OwnerElement> Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                              const std::shared_ptr<ZTElement>& parent, uint32_t mainId) {
        // The weak pointer can only be set once a shared_ptr owns the element, so m_self is filled
        // here after construction. A GetSelf call from inside a constructor would still return
        // null.
        std::shared_ptr<OwnerElement> e(new OwnerElement(ZTElementConstruction{scheme, parent, mainId}));
        e->m_self = e;
        return e;
    }
    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

private:
    using ZTElement::ZTElement;
    // Weak on purpose: a shared_ptr held by the element to itself would keep its count above zero,
    // and the element would never be freed.
    std::weak_ptr<OwnerElement> m_self;
};

std::string Hex(const ZTData& d) { return testkit::Hex(d.GetBytes(), size_t(d.GetSize())); }

ZTData FromHex(const std::string& hex) {
    auto bytes = testkit::FromHex(hex);
    return ZTData(bytes.data(), int32_t(bytes.size()));
}

// Runs f and turns the outcome into a number the tables of cases can compare: 0 when f returns
// normally, otherwise the code of the ZTException. Exceptions of other types pass through and fail
// the test.
template <class F>
int32_t ErrorCode(F&& f) {
    try {
        f();
    } catch (const ZTException& e) {
        return e.GetCode();
    }
    return 0;
}

// Fixture in which one file is worked on from two sides, by the library through db and by the
// sqlite3 tool through Ask. The helpers keep the two apart by closing db at the end of each Save
// and Load, and before each Ask.
class SpecialRulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sources are registered before a test can open db. The directory is made as well,
        // because SQLite creates a missing file but not a missing folder.
        dbtest::RegisterPlainSources();
        std::filesystem::create_directories(std::filesystem::path(file.host).parent_path());
        Declare();
    }
    void TearDown() override {
        // A failed ASSERT can leave a test with db still open, so it is closed here, before the
        // registry of sources is destroyed.
        if (db.IsOpen()) db.Close();
        DestroyDBSourceRegistry();
    }
    // A fresh scheme list for the file, with the canvas (MainId 1) and the ruler layer (MainId 3).
    void Declare() {
        // The layer hangs under the canvas, and rulers made with this layer as parent store
        // CanvasId 1 and LayerId 3 in their rows. A test that calls this again must build its
        // managers afterwards, since canvas, layer and schemes are all replaced and older rulers
        // still hang under the old layer.
        schemes = ZTElementSchemeArray::Create();
        canvas = OwnerElement::Make(schemes->FindOrAdd(S("Canvas"), kOwnerCanvas), nullptr, 1);
        layer = OwnerElement::Make(schemes->FindOrAdd(S("Layer"), kOwnerLayer), canvas, 3);
        ZTSpecialRulerManager::DeclareTable(*schemes);
    }
    void Open() {
        if (!db.IsOpen()) db.Open(kDBKindSQLite, file.path, 0);
    }
    void Close() {
        if (db.IsOpen()) {
            // ASSERT_TRUE returns only from this helper, so a failed close marks the test as
            // failed while the caller carries on.
            ASSERT_TRUE(db.Close());
        }
    }
    // Writes the manager with its rulers, then the scheme records that end up in ParamScheme. The
    // final Close completes the file for the sqlite3 tool or for a later Load.
    void Save(ZTSpecialRulerManager& manager) {
        Open();
        manager.WriteRecord(db, false);
        schemes->WriteSchemes(db, false);
        Close();
    }
    std::shared_ptr<ZTSpecialRulerManager> Load(uint32_t mainId) {
        Open();
        // The result is null when the table has no row of this MainId. If the read throws, Close
        // is skipped and db stays open until the next Close or TearDown.
        auto manager = ZTSpecialRulerManager::ReadRecord(db, layer, mainId);
        Close();
        return manager;
    }
    std::string Ask(const std::string& sql) {
        // The tool works on the file from outside, so the library's own connection is closed
        // first. The answer is the tool's plain output, with a newline after each row, which is
        // why the expected texts end in one.
        Close();
        return testkit::Sqlite3(file.host, sql);
    }
    template <class R>
    std::shared_ptr<R> Add(ZTSpecialRulerManager& manager, int32_t kind) {
        // The manager's list and the caller share the ruler, so values set through the returned
        // pointer after Append are the ones that get saved. R must be the class that belongs to
        // kind; nothing here checks the pair.
        auto ruler = ZTSpecialRuler::Create<R>(layer);
        manager.Append(kind, ruler);
        return ruler;
    }
    std::shared_ptr<ZTRulerGuide> AddGuide(ZTSpecialRulerManager& manager, double x, double y, uint32_t horz = 1) {
        auto guide = Add<ZTRulerGuide>(manager, kRulerKindGuide);
        guide->centerX = x;
        guide->centerY = y;
        guide->isHorz = horz;
        return guide;
    }
    // One ruler of every kind, the perspective ruler with two vanishing points.
    std::shared_ptr<ZTSpecialRulerManager> FullManager() {
        // The main values run from 1 to 13 across the kinds, so a value that lands in the wrong
        // table or column shows up as a wrong number instead of matching by chance.
        auto m = ZTSpecialRulerManager::Create(layer);
        Add<ZTRulerParallel>(*m, kRulerKindParallel)->centerX = 1;
        Add<ZTRulerCurveParallel>(*m, kRulerKindCurveParallel)->curve->points = {{1, 2, 3}};
        Add<ZTRulerMultiCurve>(*m, kRulerKindMultiCurve)->curve->points = {{4, 5, 6}};
        Add<ZTRulerEmit>(*m, kRulerKindEmit)->centerX = 7;
        Add<ZTRulerCurveEmit>(*m, kRulerKindCurveEmit)->curve->points = {{8, 9, 1}};
        Add<ZTRulerConcentricCircle>(*m, kRulerKindConcentricCircle)->radiusX = 10;
        AddGuide(*m, 11, 12);
        auto p = Add<ZTRulerPerspective>(*m, kRulerKindPerspective);
        for (int i = 0; i < 2; ++i) {
            auto v = ZTSpecialRuler::Create<ZTRulerVanishPoint>(layer);
            v->x = 100.0 * (i + 1);
            // The third member, 7, is the guide's state. It has no place in the blob and is not
            // cloned either, so both a read and a copy must give 0 for it.
            v->guides = {{1.5, 2.5, 7}};
            p->vanishPoints.push_back(v);
        }
        Add<ZTRulerSymmetry>(*m, kRulerKindSymmetry)->centerY = 13;
        return m;
    }

    // Has two names for the same file: path is what ZTDB opens, host is what the filesystem calls
    // and the sqlite3 tool use.
    DBFile file = FileInRoot("docs/rulers.clip");
    std::shared_ptr<ZTElementSchemeArray> schemes;
    std::shared_ptr<OwnerElement> canvas, layer;
    ZTDB db;
};

std::vector<double> GuideXs(const ZTSpecialRulerManager& m) {
    std::vector<double> xs;
    // Relies on GetGuideAt returning null one past the last guide; that null is what ends the
    // loop, and an empty list gives an empty vector.
    for (size_t i = 0; auto g = m.GetGuideAt(i); ++i) xs.push_back(g->centerX);
    return xs;
}

// ---- tables ---------------------------------------------------------------------------------------------

TEST_F(SpecialRulerTest, TablesHaveTheDeclaredColumnsInOrder) {
    // A ruler table is created only when a ruler of its kind is written, so one of each kind is
    // needed for all the tables to exist.
    auto manager = FullManager();
    Save(*manager);
    struct Case {
        const char* table;
        const char* columns;
    };
    const Case cases[] = {
        {"SpecialRulerManager", "MainId CanvasId LayerId FirstParallel FirstCurveParallel FirstMultiCurve FirstEmit "
                                "FirstCurveEmit FirstConcentricCircle FirstGuide FirstPerspective FirstSymmetry"},
        {"RulerParallel", "MainId CanvasId LayerId NextIndex Snap Rotate CenterX CenterY"},
        {"RulerCurveParallel", "MainId CanvasId LayerId NextIndex Snap CurveKind PointData"},
        {"RulerMultiCurve", "MainId CanvasId LayerId NextIndex Snap CurveKind OffsetAngle CenterX CenterY PointData"},
        {"RulerEmit", "MainId CanvasId LayerId NextIndex Snap CenterX CenterY"},
        {"RulerCurveEmit", "MainId CanvasId LayerId NextIndex Snap PointData CurveKind"},
        {"RulerConcentricCircle", "MainId CanvasId LayerId NextIndex Snap RadiusX RadiusY Rotate CenterX CenterY"},
        {"RulerGuide", "MainId CanvasId LayerId NextIndex Snap IsHorz CenterX CenterY"},
        {"RulerPerspective", "MainId CanvasId LayerId NextIndex FirstVanishIndex Flag PerspectiveType "
                             "EyeLevelHandleX EyeLevelHandleY MoveHandleX MoveHandleY GridOriginX GridOriginY "
                             "GridFlag GridSize CameraNear"},
        {"RulerVanishPoint", "MainId CanvasId LayerId NextIndex Flag VanishPointX VanishPointY ParallelAngle "
                             "GuideNumber GuideDataSize Guide"},
        {"RulerSymmetry", "MainId CanvasId LayerId NextIndex Snap LineNumber LineSymmetry Rotate CenterX CenterY"},
    };
    // The expected text starts with _ZT_ID because the stored tables carry that key column ahead
    // of the declared ones. The order of names matters as much as their presence.
    for (const Case& c : cases)
        EXPECT_EQ(Ask(std::string("SELECT group_concat(name, ' ') FROM pragma_table_info('") + c.table + "');\n"),
                  "_ZT_ID " + std::string(c.columns) + "\n")
            << c.table;
    // The file's record of the declarations: each column's type, flag, lock type and whether a lock was given.
    const Case declared[] = {
        {"SpecialRulerManager", "FirstParallel:1:4:1:0:RulerParallel FirstCurveParallel:1:4:1:0:RulerCurveParallel "
                                "FirstMultiCurve:1:4:1:0:RulerMultiCurve FirstEmit:1:4:1:0:RulerEmit "
                                "FirstCurveEmit:1:4:1:0:RulerCurveEmit "
                                "FirstConcentricCircle:1:4:1:0:RulerConcentricCircle FirstGuide:1:4:1:0:RulerGuide "
                                "FirstPerspective:1:4:1:0:RulerPerspective FirstSymmetry:1:4:1:0:RulerSymmetry"},
        {"RulerCurveEmit", "NextIndex:1:6:1:0: Snap:1:0:1:0: PointData:4:0:1:0: CurveKind:1:0:0:0:"},
        {"RulerMultiCurve", "NextIndex:1:6:1:0: Snap:1:0:1:0: CurveKind:1:0:1:0: OffsetAngle:2:0:1:0: "
                            "CenterX:2:0:1:0: CenterY:2:0:1:0: PointData:4:0:1:0:"},
        {"RulerPerspective", "NextIndex:1:6:1:0: FirstVanishIndex:1:4:1:0:RulerVanishPoint Flag:1:0:1:0: "
                             "PerspectiveType:1:0:0:0: EyeLevelHandleX:2:0:1:0: EyeLevelHandleY:2:0:1:0: "
                             "MoveHandleX:2:0:1:0: MoveHandleY:2:0:1:0: GridOriginX:2:0:1:0: GridOriginY:2:0:1:0: "
                             "GridFlag:1:0:1:0: GridSize:2:0:1:0: CameraNear:2:0:1:0:"},
        {"RulerGuide", "NextIndex:1:6:1:0: Snap:1:0:1:0: IsHorz:1:0:1:0: CenterX:2:0:1:0: CenterY:2:0:1:0:"},
    };
    // Each column becomes one word such as "FirstParallel:1:4:1:0:RulerParallel", which is
    // DataType 1, Flag 4, LockType 1, LockSpecified 0 and the linked table. The ifnull is needed
    // because joining with NULL gives NULL, and group_concat would then drop the column without a
    // trace. The inner ORDER BY rowid keeps the order in which the columns were recorded.
    for (const Case& c : declared)
        EXPECT_EQ(Ask(std::string("SELECT group_concat(LabelName || ':' || DataType || ':' || Flag || ':' || LockType "
                                  "|| ':' || LockSpecified || ':' || ifnull(LinkTable, ''), ' ') FROM (SELECT * FROM "
                                  "ParamScheme WHERE TableName = '") +
                          c.table + "' AND LabelName NOT IN ('CanvasId', 'LayerId') ORDER BY rowid);\n"),
                  std::string(c.columns) + "\n")
            << c.table;
}

TEST_F(SpecialRulerTest, EmptyManagerWritesZeroOrNullAndReadsBackEmpty) {
    auto manager = ZTSpecialRulerManager::Create(layer);
    // MainId 0 is the value that links use for "no row", so a created manager must get another
    // one.
    ASSERT_NE(manager->GetMainId(), 0u);
    Save(*manager);
    // The quote() calls keep NULL and 0 apart, which plain list output would show as an empty
    // field and 0. Of the nine head columns, the curve parallel, multi-curve and symmetry ones are
    // NULL when the list is empty, and the other six are 0.
    EXPECT_EQ(Ask(".mode list\n.separator ,\nSELECT CanvasId, LayerId, quote(FirstParallel), "
                  "quote(FirstCurveParallel), quote(FirstMultiCurve), quote(FirstEmit), quote(FirstCurveEmit), "
                  "quote(FirstConcentricCircle), quote(FirstGuide), quote(FirstPerspective), quote(FirstSymmetry) "
                  "FROM SpecialRulerManager;\n"),
              "1,3,0,NULL,NULL,0,0,0,0,0,NULL\n");
    // With no rulers to write, not one of the ruler tables is created, so reading must cope with
    // tables that are absent.
    EXPECT_EQ(Ask("SELECT name FROM sqlite_master WHERE name LIKE 'Ruler%';\n"), "");
    auto read = Load(manager->GetMainId());
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->HasRulers());
    EXPECT_FALSE(Load(manager->GetMainId() + 1)) << "no row of that MainId";
}

TEST_F(SpecialRulerTest, GuidesAreChainedInListOrderAndReadBack) {
    auto manager = ZTSpecialRulerManager::Create(layer);
    auto a = AddGuide(*manager, 10, 1), b = AddGuide(*manager, 20, 2, 0), c = AddGuide(*manager, 30, 3);
    c->snap = 5;
    Save(*manager);
    // The manager row names only the first guide. From there each row's NextIndex holds the MainId
    // of the next one, here a to b to c, and 0 in the last row ends the chain.
    EXPECT_EQ(Ask("SELECT FirstGuide FROM SpecialRulerManager;\n"), std::to_string(a->GetMainId()) + "\n");
    EXPECT_EQ(Ask(".mode list\n.separator ,\nSELECT MainId, NextIndex, Snap, IsHorz, CenterX, CenterY FROM RulerGuide "
                  "ORDER BY rowid;\n"),
              std::to_string(a->GetMainId()) + "," + std::to_string(b->GetMainId()) + ",0,1,10.0,1.0\n" +
                  std::to_string(b->GetMainId()) + "," + std::to_string(c->GetMainId()) + ",0,0,20.0,2.0\n" +
                  std::to_string(c->GetMainId()) + ",0,5,1,30.0,3.0\n");
    auto read = Load(manager->GetMainId());
    ASSERT_TRUE(read);
    EXPECT_EQ(GuideXs(*read), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(read->GetGuideAt(1)->isHorz, 0u);
    EXPECT_EQ(read->GetGuideAt(2)->snap, 5u);
    EXPECT_EQ(read->GetGuideAt(1)->GetMainId(), b->GetMainId());
}

// Chains damaged with the sqlite3 tool: a missing middle row, a head naming no row, a loop back to the first
// guide, a guide naming itself, NULL in the head column, and a missing table.
TEST_F(SpecialRulerTest, DamagedChainsEndWhereTheyBreakOrComeBack) {
    auto manager = ZTSpecialRulerManager::Create(layer);
    auto a = AddGuide(*manager, 10, 0), b = AddGuide(*manager, 20, 0), c = AddGuide(*manager, 30, 0);
    Add<ZTRulerEmit>(*manager, kRulerKindEmit)->centerX = 4;
    Add<ZTRulerSymmetry>(*manager, kRulerKindSymmetry)->centerX = 9;
    Save(*manager);
    const std::string A = std::to_string(a->GetMainId()), B = std::to_string(b->GetMainId()),
                      C = std::to_string(c->GetMainId());
    // Copies the undamaged rows inside the same file, so that each case can start from the same
    // three guides. The restore text also resets the head column, which some cases change.
    Ask("CREATE TABLE GuideBackup AS SELECT * FROM RulerGuide;\n");
    const std::string restore = "DELETE FROM RulerGuide;\nINSERT INTO RulerGuide SELECT * FROM GuideBackup;\n"
                                "UPDATE SpecialRulerManager SET FirstGuide = " + A + ";\n";
    struct Case {
        std::string damage;
        std::vector<double> guides;
    };
    // A link to a missing row ends the chain there: without B, guide A is read and C is no longer
    // reachable, giving {10}. A link to a guide already read ends it too, so C pointing to A gives
    // all three once, and B pointing to itself gives {10, 20}. The two DROP cases must stay last
    // and in this order, since restore brings back neither table and would itself fail without
    // RulerGuide.
    const Case cases[] = {
        {"", {10, 20, 30}},
        {"DELETE FROM RulerGuide WHERE MainId = " + B + ";", {10}},
        {"UPDATE SpecialRulerManager SET FirstGuide = 999;", {}},
        {"UPDATE RulerGuide SET NextIndex = " + A + " WHERE MainId = " + C + ";", {10, 20, 30}},
        {"UPDATE RulerGuide SET NextIndex = " + B + " WHERE MainId = " + B + ";", {10, 20}},
        {"UPDATE RulerGuide SET NextIndex = 0 WHERE MainId = " + A + ";", {10}},
        {"UPDATE SpecialRulerManager SET FirstGuide = NULL;", {}},
        {"UPDATE SpecialRulerManager SET FirstGuide = 0;", {}},
        {"DROP TABLE RulerSymmetry;", {10, 20, 30}},
        {"DROP TABLE RulerGuide;", {}},
    };
    for (const Case& c : cases) {
        Ask(restore + c.damage + "\n");
        auto read = Load(manager->GetMainId());
        ASSERT_TRUE(read) << c.damage;
        EXPECT_EQ(GuideXs(*read), c.guides) << c.damage;
        // The other chains must not suffer from damage to the guides, so the emit ruler is
        // expected in every case.
        ASSERT_TRUE(read->GetEmitAt(0)) << c.damage;
        EXPECT_EQ(read->GetEmitAt(0)->centerX, 4.0);
        // Any DROP counts, not just that of RulerSymmetry, because the table dropped in the case
        // before the last is still missing in the last one.
        const bool symmetryGone = c.damage.find("DROP") != std::string::npos;
        EXPECT_EQ(read->GetList(kRulerKindSymmetry).size(), symmetryGone ? 0u : 1u) << c.damage;
    }
}

// A link of a chain that finds no row (the row's keys damaged): the rulers before it read, the manager says
// so, and a save after an edit writes every link back as stored.
TEST_F(SpecialRulerTest, AChainLinkThatFindsNoRowIsWrittenBackAfterAnEdit) {
    auto manager = FullManager();
    AddGuide(*manager, 21, 0);
    AddGuide(*manager, 31, 0);
    Save(*manager);
    const std::string pristine = file.host + ".pristine";
    // The whole file is copied, since each case goes on to save into it and restoring single
    // tables would not undo that.
    std::filesystem::copy_file(file.host, pristine, std::filesystem::copy_options::overwrite_existing);
    // Collects each link of the guide and vanish point chains together with the keys they point
    // to. quote() shows the stored type as well, so a text or blob key put there by a case must
    // come back as the same type.
    const char* const kLinks =
        "SELECT FirstGuide, FirstPerspective FROM SpecialRulerManager;\n"
        "SELECT quote(MainId), quote(LayerId), NextIndex FROM RulerGuide ORDER BY rowid;\n"
        "SELECT FirstVanishIndex FROM RulerPerspective;\n"
        "SELECT quote(MainId), NextIndex FROM RulerVanishPoint ORDER BY rowid;\n";
    // The guides sit at 11, 21 and 31 and the vanish points at 100 and 200. Losing the guide at 21
    // leaves only the first, so 1 is read; losing the one at 11 leaves none, though the two after
    // it are intact. The LayerId and CanvasId cases show that a matching MainId is not enough, as
    // the row must also belong to the same layer and canvas.
    const struct {
        const char* damage;
        size_t guides, points;
    } cases[] = {
        {"UPDATE RulerGuide SET MainId = 999999 WHERE centerX = 21;", 1, 2},
        {"UPDATE RulerGuide SET LayerId = -1 WHERE centerX = 31;", 2, 2},
        {"UPDATE RulerGuide SET MainId = 'abc' WHERE centerX = 11;", 0, 2},
        {"UPDATE RulerVanishPoint SET MainId = 9223372036854775807 WHERE VanishPointX = 200;", 3, 1},
        {"UPDATE RulerVanishPoint SET CanvasId = x'00' WHERE VanishPointX = 100;", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        // The copy replaces the database file itself, so no connection may be open on it.
        Close();
        std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
        Ask(std::string(c.damage) + "\n");
        // Taken after the damage and before the load, so this is the state the save must
        // reproduce, broken links included.
        const std::string links = Ask(kLinks);
        auto read = Load(manager->GetMainId());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetList(kRulerKindGuide).size(), c.guides);
        ASSERT_TRUE(read->GetPerspectiveAt(0));
        EXPECT_EQ(read->GetPerspectiveAt(0)->vanishPoints.size(), c.points);
        EXPECT_TRUE(read->HasUnreadRulers());
        // Moves the rulers that were read, so the save has changed rows to write. A writer that
        // rebuilt the links from the lists alone would end the chain at the last ruler it knows,
        // for instance with 0 in the guide at 11, and so cut off the rows behind the gap.
        read->Translate(3, 4, false);
        Save(*read);
        EXPECT_EQ(Ask(kLinks), links);
    }
}

TEST_F(SpecialRulerTest, EveryKindRoundTripsItsValues) {
    auto manager = FullManager();
    auto sym = manager->GetSymmetryAt(0);
    sym->lineNumber = 5;
    sym->lineSymmetry = 0;
    sym->rotate = 12.5;
    manager->GetMultiCurveAt(0)->offsetAngle = 33;
    manager->GetCurveEmitAt(0)->curve->settingA = 7;
    manager->GetCurveEmitAt(0)->curve->settingB = 8;
    Save(*manager);
    // "CurveKind" is always written as NULL.
    EXPECT_EQ(Ask("SELECT quote(CurveKind) FROM RulerCurveEmit UNION ALL SELECT quote(CurveKind) FROM RulerMultiCurve "
                  "UNION ALL SELECT quote(CurveKind) FROM RulerCurveParallel;\n"),
              "NULL\nNULL\nNULL\n");
    auto read = Load(manager->GetMainId());
    ASSERT_TRUE(read);
    for (int32_t kind : ZTSpecialRulerManager::kListKinds) EXPECT_EQ(read->GetList(kind).size(), 1u) << kind;
    EXPECT_EQ(std::static_pointer_cast<ZTRulerParallel>(read->GetList(kRulerKindParallel)[0])->centerX, 1.0);
    EXPECT_EQ(read->GetEmitAt(0)->centerX, 7.0);
    EXPECT_EQ(read->GetConcentricCircleAt(0)->radiusX, 10.0);
    EXPECT_EQ(read->GetSymmetryAt(0)->lineNumber, 5);
    EXPECT_EQ(read->GetSymmetryAt(0)->lineSymmetry, 0u);
    EXPECT_EQ(read->GetSymmetryAt(0)->rotate, 12.5);
    EXPECT_EQ(read->GetSymmetryAt(0)->centerY, 13.0);
    EXPECT_EQ(read->GetMultiCurveAt(0)->offsetAngle, 33.0);
    const auto& curve = *read->GetCurveEmitAt(0)->curve;
    ASSERT_EQ(curve.points.size(), 1u);
    EXPECT_EQ(curve.points[0].x, 8.0);
    EXPECT_EQ(curve.points[0].value, 1u);
    // The settings come back although CurveKind was written as NULL, because they travel in the
    // header of the PointData blob.
    EXPECT_EQ(curve.settingA, 7);
    EXPECT_EQ(curve.settingB, 8);
    auto p = read->GetPerspectiveAt(0);
    ASSERT_EQ(p->vanishPoints.size(), 2u);
    EXPECT_EQ(p->vanishPoints[1]->x, 200.0);
    EXPECT_EQ(p->vanishPoints[0]->guides.size(), 1u);
    EXPECT_EQ(p->vanishPoints[0]->guides[0].y, 2.5);
    // FullManager set this state to 7. The blob holds just the two coordinates of each guide, so
    // the state starts again at 0.
    EXPECT_EQ(p->vanishPoints[0]->guides[0].state, 0);
    // Rows from elsewhere: NULL symmetry fields keep the creation values, a stored "CurveKind" becomes setting A.
    Ask("UPDATE RulerSymmetry SET LineNumber = NULL, LineSymmetry = NULL, Rotate = NULL;\n"
        "UPDATE RulerCurveEmit SET CurveKind = 42;\n");
    read = Load(manager->GetMainId());
    ASSERT_TRUE(read);
    // These are the values of a newly created symmetry ruler: 2 lines, symmetry on, -90 degrees. A
    // NULL column must leave them alone and not turn them into 0.
    EXPECT_EQ(read->GetSymmetryAt(0)->lineNumber, 2);
    EXPECT_EQ(read->GetSymmetryAt(0)->lineSymmetry, 1u);
    EXPECT_EQ(read->GetSymmetryAt(0)->rotate, -90.0);
    // The blob of this ruler still says 7, so a CurveKind that is not NULL wins over the setting
    // in the blob. The curve parallel ruler, whose column stayed NULL, keeps its 1.
    EXPECT_EQ(read->GetCurveEmitAt(0)->curve->settingA, 42);
    EXPECT_EQ(read->GetCurveParallelAt(0)->curve->settingA, 1);
}

// Every value column of the member-listed kinds set apart from its neighbours, read, copied to another layer
// and written: the copy's row must equal the source's column for column.
TEST_F(SpecialRulerTest, EveryValueColumnComesBackThroughAReadACopyAndAWrite) {
    const std::pair<const char*, const char*> tables[] = {
        {"RulerParallel", "Snap Rotate CenterX CenterY"},
        {"RulerEmit", "Snap CenterX CenterY"},
        {"RulerConcentricCircle", "Snap RadiusX RadiusY Rotate CenterX CenterY"},
        {"RulerSymmetry", "Snap LineNumber LineSymmetry Rotate CenterX CenterY"},
        {"RulerCurveParallel", "Snap"},
        {"RulerCurveEmit", "Snap"},
        {"RulerMultiCurve", "Snap OffsetAngle CenterX CenterY"},
        {"RulerGuide", "Snap IsHorz CenterX CenterY"},
    };
    auto manager = FullManager();
    Save(*manager);
    std::string update, select;
    std::map<std::string, std::string> expected;
    // Counts on across the tables, so no two columns share a number. RulerParallel gets Snap 2,
    // Rotate 3.25, CenterX 4.25 and CenterY 5.25, and RulerEmit goes on with Snap 6.
    int value = 2;
    for (const auto& [table, columns] : tables) {
        std::istringstream words(columns);
        std::string sets, list;
        for (std::string column; words >> column; ++value) {
            // Snap, IsHorz and the columns starting with "Line" hold integers. The others get a
            // fraction of .25, which a double stores exactly and SQLite prints unchanged, so a
            // value squeezed through an integer on its way would be noticed.
            const bool real = column != "Snap" && column != "IsHorz" && column.rfind("Line", 0) != 0;
            const std::string text = std::to_string(value) + (real ? ".25" : "");
            sets += (sets.empty() ? "" : ", ") + column + " = " + text;
            list += (list.empty() ? "" : " || ' ' || ") + column;
            expected[table] += (expected[table].empty() ? "" : " ") + text;
        }
        update += std::string("UPDATE ") + table + " SET " + sets + ";\n";
        select += std::string("SELECT '") + table + "', LayerId, " + list + " FROM " + table + " ORDER BY LayerId;\n";
    }
    Ask(update);
    auto read = Load(manager->GetMainId());
    ASSERT_TRUE(read);
    auto other = OwnerElement::Make(schemes->Find(S("Layer")), canvas, 4);
    // The copy takes new MainIds, so saving it adds rows beside those of the source instead of
    // replacing them. Both layers are then in the file, MainId 3 with the tool's values and MainId
    // 4 with what the read, the copy and the write made of them.
    auto copy = ZTSpecialRulerManager::Clone(other, *read, false);
    Save(*copy);
    std::istringstream rows(Ask(select));
    std::map<std::string, std::vector<std::string>> byTable;
    for (std::string line; std::getline(rows, line);) {
        // A line looks like "RulerEmit|3|6 7.25 8.25". The table name ends at the first bar and
        // the values start after the second one, so the LayerId between them is left out of the
        // comparison.
        const auto bar = line.find('|');
        byTable[line.substr(0, bar)].push_back(line.substr(line.find('|', bar + 1) + 1));
    }
    for (const auto& [table, columns] : tables) {
        const auto& found = byTable[table];
        // Sorted by LayerId, the first row is the source and the second is the copy. Any other
        // count means that the copy was not written or has overwritten its source.
        ASSERT_EQ(found.size(), 2u) << table;
        EXPECT_EQ(found[0], expected[table]) << table << ": " << columns;
        EXPECT_EQ(found[1], expected[table]) << table << ": " << columns;
    }
}

TEST_F(SpecialRulerTest, HostileUnknownColumnIsKeptThroughASave) {
    auto manager = ZTSpecialRulerManager::Create(layer);
    AddGuide(*manager, 1, 2);
    Save(*manager);
    // Already escaped for use between double quotes, where two quotes stand for one. The column's
    // real name therefore has a single quote, and that is how it is spelled in the ParamScheme row
    // below, which uses a single-quoted text.
    const std::string name = "x\"\"); DROP TABLE RulerGuide; --";
    Ask("ALTER TABLE SpecialRulerManager ADD COLUMN \"" + name + "\" TEXT;\nUPDATE SpecialRulerManager SET \"" + name +
        "\" = 'kept';\nINSERT INTO ParamScheme (TableName, LabelName, DataType, Flag, LockType, LockSpecified) VALUES "
        "('SpecialRulerManager', 'x\"); DROP TABLE RulerGuide; --', 3, 0, 1, 0);\n");
    Declare();
    Open();
    // The new scheme list knows only the declared columns and learns of the extra one here from
    // ParamScheme. This has to come before ReadRecord, which reads the manager row by the list.
    schemes->ReadSchemes(db);
    auto read = ZTSpecialRulerManager::ReadRecord(db, layer, manager->GetMainId());
    Close();
    ASSERT_TRUE(read);
    read->GetGuideAt(0)->centerX = 5;
    AddGuide(*read, 6, 7);
    Save(*read);
    // The value must still be there, and the count of 2 shows that RulerGuide survived with both
    // the edited and the added guide. Neither would hold if the name were put into a statement
    // without doubling its quote.
    EXPECT_EQ(Ask("SELECT \"" + name + "\" FROM SpecialRulerManager;\nSELECT count(*) FROM RulerGuide;\n"),
              "kept\n2\n");
}

// ---- moves and copies ----------------------------------------------------------------------------------

TEST_F(SpecialRulerTest, TranslateMovesEveryKindButParallelAndOnlyTheSelectedOnRequest) {
    for (const bool onlySelected : {false, true}) {
        auto m = FullManager();
        // The selection is kept in different places: in the ruler's own mark for a guide, in the
        // curve's mark for a curve ruler, and in selection for a perspective ruler. One of each is
        // selected here so that all three are exercised.
        m->GetGuideAt(0)->mark = 1;
        m->GetCurveEmitAt(0)->curve->mark = 1;
        m->GetPerspectiveAt(0)->selection = 1;
        m->Translate(5, -3, onlySelected);
        // The marked rulers move by 5 in both passes. The unmarked ones move by 5 in the first
        // pass, which ignores the selection, and by 0 in the second.
        const double guideMoved = 5, unselected = onlySelected ? 0 : 5;
        auto parallel = std::static_pointer_cast<ZTRulerParallel>(m->GetList(kRulerKindParallel)[0]);
        EXPECT_EQ(parallel->centerX, 1.0) << "parallel rulers never move";
        EXPECT_EQ(m->GetGuideAt(0)->centerX, 11 + guideMoved);
        EXPECT_EQ(m->GetGuideAt(0)->centerY, 12 - 3.0);
        EXPECT_EQ(m->GetCurveEmitAt(0)->curve->points[0].x, 8 + 5.0);
        EXPECT_EQ(m->GetPerspectiveAt(0)->vanishPoints[1]->guides[0].y, 2.5 - 3);
        EXPECT_EQ(m->GetPerspectiveAt(0)->eyeLevelHandleX, 5.0);
        EXPECT_EQ(m->GetEmitAt(0)->centerX, 7 + unselected);
        EXPECT_EQ(m->GetSymmetryAt(0)->centerX, unselected);
        EXPECT_EQ(m->GetConcentricCircleAt(0)->centerX, unselected);
        EXPECT_EQ(m->GetMultiCurveAt(0)->curve->points[0].x, 4 + unselected);
        EXPECT_EQ(m->GetMultiCurveAt(0)->centerX, unselected);
        EXPECT_EQ(m->GetCurveParallelAt(0)->curve->points[0].y, 2 - (onlySelected ? 0 : 3.0));
    }
}

TEST_F(SpecialRulerTest, MovesByZeroOrWithoutPointsAndMarksAreNotStored) {
    auto m = FullManager();
    m->GetMultiCurveAt(0)->curve->points.clear();
    m->GetCurveEmitAt(0)->curve->points.clear();
    m->GetMultiCurveAt(0)->centerX = 3;
    m->Translate(0, 0, false);
    EXPECT_EQ(m->GetGuideAt(0)->centerX, 11.0);
    EXPECT_EQ(m->GetCurveParallelAt(0)->curve->points[0].x, 1.0);
    m->Translate(2, 4, false);
    // The centre goes from (3, 0) to (5, 4) even though the curve is empty. An empty curve must
    // neither stop the centre from moving nor gain points from the move.
    EXPECT_EQ(m->GetMultiCurveAt(0)->centerX, 5.0) << "only the centre of a multi-curve without points moves";
    EXPECT_EQ(m->GetMultiCurveAt(0)->centerY, 4.0);
    EXPECT_TRUE(m->GetCurveEmitAt(0)->curve->points.empty());
    // Marked rulers are read back unmarked.
    m->GetGuideAt(0)->mark = 1;
    m->GetEmitAt(0)->mark = 1;
    m->GetCurveEmitAt(0)->curve->mark = 1;
    m->GetPerspectiveAt(0)->selection = 1;
    Save(*m);
    auto read = Load(m->GetMainId());
    ASSERT_TRUE(read);
    for (int32_t kind : ZTSpecialRulerManager::kListKinds) {
        // The two rulers whose points were cleared are counted as well: a curve without points is
        // stored and read like any other and does not make its ruler disappear.
        ASSERT_EQ(read->GetList(kind).size(), 1u) << kind;
        EXPECT_FALSE(read->GetList(kind)[0]->IsSelected()) << kind;
    }
}

TEST_F(SpecialRulerTest, TranslateRulerAtAddressesOneRulerByKindAndPosition) {
    auto m = FullManager();
    AddGuide(*m, 50, 0);
    struct Case {
        int32_t kind, position;
        double guide0, guide1, emit;
    };
    // Positions -1 and 2 lie outside the two guides, and 42 is no kind at all; all three must
    // change nothing and raise nothing. The valid entries move one ruler by 2, the second guide
    // from 50 to 52 or the emit ruler from 7 to 9, and leave its neighbours alone.
    const Case cases[] = {
        {kRulerKindParallel, 0, 11, 50, 7}, {kRulerKindGuide, 2, 11, 50, 7}, {kRulerKindGuide, -1, 11, 50, 7},
        {kRulerKindGuide, 1, 11, 52, 7},    {kRulerKindEmit, 0, 11, 50, 9},  {42, 0, 11, 50, 7},
    };
    for (const Case& c : cases) {
        // Each case moves a copy of its own, so the shifts do not add up and m keeps its original
        // values.
        auto copy = ZTSpecialRulerManager::Clone(layer, *m, false);
        copy->TranslateRulerAt(c.kind, c.position, 2, 1);
        EXPECT_EQ(copy->GetGuideAt(0)->centerX, c.guide0) << c.kind << "/" << c.position;
        EXPECT_EQ(copy->GetGuideAt(1)->centerX, c.guide1) << c.kind << "/" << c.position;
        EXPECT_EQ(copy->GetEmitAt(0)->centerX, c.emit) << c.kind << "/" << c.position;
    }
    EXPECT_FALSE(m->GetGuideAt(2));
}

TEST_F(SpecialRulerTest, AppendCopiesReportsKindAndPositionInListOrder) {
    auto target = ZTSpecialRulerManager::Create(layer);
    AddGuide(*target, 1, 1);
    AddGuide(*target, 2, 2);
    auto source = ZTSpecialRulerManager::Create(layer);
    AddGuide(*source, 3, 3);
    Add<ZTRulerEmit>(*source, kRulerKindEmit);
    Add<ZTRulerParallel>(*source, kRulerKindParallel);
    AddGuide(*source, 4, 4);
    std::vector<std::pair<int32_t, int32_t>> results;
    target->AppendCopies(*source, results);
    // Each pair is the kind and the position of the new copy in the target's list. The target
    // already held two guides, so the copied ones, of kind 6, land at 2 and 3. The pairs go by
    // kind and not by the order of adding: the guide at 3 was appended to the source first but is
    // reported after the emit and parallel rulers.
    EXPECT_EQ(results, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 0}, {6, 2}, {6, 3}}));
    EXPECT_EQ(GuideXs(*target), (std::vector<double>{1, 2, 3, 4}));
    // Source and target may be saved to the same file, so a copy needs a MainId of its own.
    EXPECT_NE(target->GetGuideAt(2)->GetMainId(), source->GetGuideAt(0)->GetMainId());
}

TEST_F(SpecialRulerTest, ClonesKeepMainIdsOnlyWithTheFlagAndStartUnselected) {
    auto source = FullManager();
    source->GetGuideAt(0)->mark = 1;
    source->GetMultiCurveAt(0)->curve->mark = 1;
    source->GetMultiCurveAt(0)->curve->points[0].value = 0x12345678;
    source->GetPerspectiveAt(0)->selection = 1;
    auto target = OwnerElement::Make(schemes->Find(S("Layer")), canvas, 4);
    for (const bool keep : {true, false}) {
        auto copy = ZTSpecialRulerManager::Clone(target, *source, keep);
        // Comparing the equality with keep tests both directions at once: the ids must match with
        // the flag and must differ without it.
        EXPECT_EQ(copy->GetMainId() == source->GetMainId(), keep);
        EXPECT_EQ(copy->GetParent(), target);
        for (int32_t kind : ZTSpecialRulerManager::kListKinds) {
            ASSERT_EQ(copy->GetList(kind).size(), 1u);
            const auto& ruler = copy->GetList(kind)[0];
            EXPECT_EQ(ruler->GetMainId() == source->GetList(kind)[0]->GetMainId(), keep) << kind;
            EXPECT_EQ(ruler->GetParent(), target) << kind;
            EXPECT_FALSE(ruler->IsSelected()) << kind;
            EXPECT_NE(ruler, source->GetList(kind)[0]);
        }
        const auto& points = copy->GetPerspectiveAt(0)->vanishPoints;
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[0]->GetMainId() == source->GetPerspectiveAt(0)->vanishPoints[0]->GetMainId(), keep);
        EXPECT_EQ(points[1]->x, 200.0);
        EXPECT_EQ(points[0]->guides[0].state, 0);
        // Only the low 24 bits of a point's value are carried over, so 0x12345678 becomes 0x345678
        // in the clone, just as it does in the stored blob.
        EXPECT_EQ(copy->GetMultiCurveAt(0)->curve->points[0].value, 0x345678u);
        // The curve must be a new object. If both rulers shared it, moving the copy would move the
        // source's points as well.
        EXPECT_NE(copy->GetMultiCurveAt(0)->curve, source->GetMultiCurveAt(0)->curve);
    }
}

TEST_F(SpecialRulerTest, RemovalQueuesEveryRulerAndVanishPointAndCanBeWithdrawn) {
    auto manager = FullManager();
    Save(*manager);
    // Marking only queues the rows; nothing is deleted until FlushRemovals. Withdrawing in between
    // must empty the queue again, so the flush below finds nothing to do and the two vanish points
    // and one guide add up to 3.
    manager->MarkRemoved();
    manager->UnmarkRemoved();
    Open();
    schemes->FlushRemovals(db, false);
    Close();
    EXPECT_EQ(Ask("SELECT (SELECT count(*) FROM RulerVanishPoint) + (SELECT count(*) FROM RulerGuide);\n"), "3\n");
    manager->MarkRemoved();
    Open();
    schemes->FlushRemovals(db, false);
    Close();
    // Vanish points are reached only through their perspective ruler, so their count shows that
    // the marking goes down that extra level and not just through the manager's lists.
    EXPECT_EQ(Ask("SELECT (SELECT count(*) FROM RulerVanishPoint) + (SELECT count(*) FROM RulerGuide) + (SELECT "
                  "count(*) FROM SpecialRulerManager) + (SELECT count(*) FROM RulerSymmetry);\n"),
              "0\n");
    manager->RemoveAll();
    EXPECT_FALSE(manager->HasRulers());
}

// ---- perspective rulers --------------------------------------------------------------------------------

TEST_F(SpecialRulerTest, DefaultPerspectiveRoundTripsAndItsTypeFollowsTheVanishPointsWhenNotStored) {
    auto manager = ZTSpecialRulerManager::Create(layer);
    auto p = Add<ZTRulerPerspective>(*manager, kRulerKindPerspective);
    Save(*manager);
    // A perspective ruler without vanish points stores 0 as its first index, and its type is
    // written as 1, so the type is really stored here and not worked out on reading.
    EXPECT_EQ(Ask(".mode list\n.separator ,\nSELECT quote(FirstVanishIndex), PerspectiveType, GridSize, CameraNear, "
                  "EyeLevelHandleX, GridFlag FROM RulerPerspective;\n"),
              "0,1,10.0,300.0,0.0,0\n");
    auto read = Load(manager->GetMainId());
    ASSERT_TRUE(read && read->GetPerspectiveAt(0));
    EXPECT_EQ(read->GetPerspectiveAt(0)->perspectiveType, 1);
    EXPECT_EQ(read->GetPerspectiveAt(0)->gridSize, 10.0);
    EXPECT_EQ(read->GetPerspectiveAt(0)->cameraNear, 300.0);
    EXPECT_TRUE(read->GetPerspectiveAt(0)->vanishPoints.empty());

    struct Case {
        const char* damage;
        int32_t type;
    };
    // A missing type is taken from the number of vanish points that can be read. The chain of
    // three gives 3; setting the second point's NextIndex to 0 gives 2; ending every link, or
    // pointing each point at itself, leaves one and gives 1. No points at all also gives 3,
    // whether the head is 0 or the table is gone. A dropped column counts like NULL, while a
    // stored type such as 2 is kept whatever the points say.
    const Case cases[] = {
        {"UPDATE RulerPerspective SET PerspectiveType = NULL;", 3},
        {"UPDATE RulerPerspective SET PerspectiveType = NULL; UPDATE RulerVanishPoint SET NextIndex = 0 WHERE MainId = "
         "(SELECT NextIndex FROM RulerVanishPoint WHERE MainId = (SELECT FirstVanishIndex FROM RulerPerspective));",
         2},
        {"UPDATE RulerPerspective SET PerspectiveType = NULL; UPDATE RulerVanishPoint SET NextIndex = 0;", 1},
        {"UPDATE RulerPerspective SET PerspectiveType = NULL, FirstVanishIndex = 0;", 3},
        {"UPDATE RulerPerspective SET PerspectiveType = NULL; UPDATE RulerVanishPoint SET NextIndex = MainId;", 1},
        {"ALTER TABLE RulerPerspective DROP COLUMN PerspectiveType; UPDATE RulerVanishPoint SET NextIndex = 0;", 1},
        {"UPDATE RulerPerspective SET PerspectiveType = 2, FirstVanishIndex = 0;", 2},
        {"UPDATE RulerPerspective SET PerspectiveType = NULL; DROP TABLE RulerVanishPoint;", 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The cases drop a column and a table, which cannot be put back by resetting values, so
        // each one gets a file of its own. Declare follows at once so that the new file also
        // starts with its own schemes, canvas and layer.
        file = FileInRoot("docs/perspective" + std::to_string(n++) + ".clip");
        Declare();
        auto m = ZTSpecialRulerManager::Create(layer);
        auto three = Add<ZTRulerPerspective>(*m, kRulerKindPerspective);
        for (int i = 0; i < 3; ++i) three->vanishPoints.push_back(ZTSpecialRuler::Create<ZTRulerVanishPoint>(layer));
        Save(*m);
        Ask(std::string(c.damage) + "\n");
        auto again = Load(m->GetMainId());
        ASSERT_TRUE(again && again->GetPerspectiveAt(0)) << c.damage;
        EXPECT_EQ(again->GetPerspectiveAt(0)->perspectiveType, c.type) << c.damage;
    }
    (void)p;
}

TEST_F(SpecialRulerTest, VanishPointFlagLocksItWhateverItsLayer) {
    auto v = ZTSpecialRuler::Create<ZTRulerVanishPoint>(layer);
    EXPECT_EQ(v->flag, 16u);
    EXPECT_EQ(v->IsLocked(), 0);
    // Added with |= so that the initial flag of 16 stays set. The lock is read from the vanish
    // point's own flag, and setting it must not reach up to the layer.
    v->flag |= ZTRulerVanishPoint::kFlagLocked;
    EXPECT_EQ(v->IsLocked(), 1);
    EXPECT_EQ(layer->IsLocked(), 0);
}

TEST_F(SpecialRulerTest, TranslatingAPerspectiveMovesHandlesAndPointsButNotItsSizes) {
    auto manager = ZTSpecialRulerManager::Create(layer);
    auto p = Add<ZTRulerPerspective>(*manager, kRulerKindPerspective);
    p->moveHandleY = 1;
    p->gridOriginX = 2;
    auto v = ZTSpecialRuler::Create<ZTRulerVanishPoint>(layer);
    v->parallelAngle = 0.5;
    v->guides = {{1, 1, 0}, {2, 2, 0}};
    p->vanishPoints.push_back(v);
    p->Translate(3, 4);
    // The untouched coordinates start at 0 and become 3 or 4. moveHandleY goes from 1 to 5,
    // gridOriginX from 2 to 5, and the second guide from (2, 2) to (5, 6), so the guides of a
    // vanish point move along with it.
    EXPECT_EQ((std::vector<double>{p->eyeLevelHandleX, p->eyeLevelHandleY, p->moveHandleX, p->moveHandleY,
                                   p->gridOriginX, p->gridOriginY, v->x, v->y, v->guides[1].x, v->guides[1].y}),
              (std::vector<double>{3, 4, 3, 5, 5, 4, 3, 4, 5, 6}));
    // Grid size, camera distance and angle are not positions, so a move must leave them as they
    // were.
    EXPECT_EQ(p->gridSize, 10.0);
    EXPECT_EQ(p->cameraNear, 300.0);
    EXPECT_EQ(v->parallelAngle, 0.5);
}

TEST_F(SpecialRulerTest, GuideTranslatesBothCoordinatesAndItsCloneIsUnselected) {
    auto manager = ZTSpecialRulerManager::Create(layer);
    auto g = AddGuide(*manager, 1, 2, 0);
    g->mark = 1;
    // This guide has isHorz 0, yet both coordinates move, from (1, 2) to (8, 11); the direction
    // does not limit the move to one axis.
    g->Translate(7, 9);
    EXPECT_EQ(g->centerX, 8.0);
    EXPECT_EQ(g->centerY, 11.0);
    auto copy = ZTRulerGuide::Clone(layer, *g, false);
    EXPECT_FALSE(copy->IsSelected());
    EXPECT_EQ(copy->isHorz, 0u);
    EXPECT_EQ(copy->centerY, 11.0);
}

// ---- blobs against Python's struct -----------------------------------------------------------------------

const char* const kStructOracle = R"(import struct, sys
for line in sys.stdin:
    f = line.split()
    if f[0] == 'curve':
        a, b = int(f[1]), int(f[2])
        pts = [tuple(map(float, p.split(':')[:2])) + (int(p.split(':')[2]),) for p in f[3:]]
        out = struct.pack('>iiiiii', 24, len(pts), 20, 1, b, a)
        for x, y, v in pts: out += struct.pack('>ddi', x, y, v & 0xFFFFFF)
    elif f[0] == 'raw':
        header, rec = int(f[1]), int(f[2])
        fields = [int(v) for v in f[3].split(',')] if f[3] != '-' else []
        pts = [tuple(map(float, p.split(':')[:2])) + (int(p.split(':')[2]),) for p in f[4:]]
        out = struct.pack('>iii', header, len(pts), rec) + struct.pack('>%di' % len(fields), *fields)
        out = out.ljust(header, b'\x00')
        for x, y, v in pts: out += struct.pack('>ddI', x, y, v).ljust(rec, b'\xee')
    elif f[0] == 'guide':
        rec = int(f[1])
        out = b''.join(struct.pack('>dd', *map(float, p.split(':'))).ljust(rec, b'\xee') for p in f[2:])
    print(out.hex())
)";

TEST_F(SpecialRulerTest, PointDataHasTheBigEndianLayoutAndReadsLongerForms) {
    ZTSimplePointCurve curve;
    ZTSimplePointCurve empty;
    curve.settingA = 3;
    curve.settingB = -2;
    curve.points = {{0.5, -1.25, 0x12345678}, {1e300, 2, 7}};
    // A "curve" line gives setting A, setting B and the points as x:y:value. The expected blob has
    // a 24-byte header of six big-endian integers, with the header size, the count, the record
    // size 20, a 1, and then B before A, followed by two doubles and an integer per point.
    // 305419896 is 0x12345678 in decimal, and the script keeps its low 24 bits. A "raw" line sets
    // the header and record sizes freely, with filler bytes behind longer records.
    const auto answers = testkit::RunPython(kStructOracle, {
                                                               "curve 1 0",
                                                               "curve 3 -2 0.5:-1.25:305419896 1e300:2:7",
                                                               "raw 12 20 - 1.5:2.5:9 3:4:0",
                                                               "raw 32 28 5,6,7,99,98 1.5:2.5:9 3:4:0",
                                                               "raw 16 20 0 1.5:2.5:9",
                                                           });
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(Hex(*empty.ToData()), answers[0]);
    // 0x18 is 24, the header size, with its high byte first.
    EXPECT_EQ(Hex(*empty.ToData()).substr(0, 8), "00000018");
    EXPECT_EQ(Hex(*curve.ToData()), answers[1]);
    struct Case {
        size_t answer;
        int32_t a, b;
        uint32_t firstValue, secondValue;
    };
    // 12-byte header: no value mode (values become 0 or 1), default settings; 32 bytes with 28-byte records:
    // the extra fields skipped; 16 bytes: a value mode but no settings.
    const Case cases[] = {{2, 1, 0, 1, 0}, {3, 7, 6, 9, 0}, {4, 1, 0, 1, 0}};
    // In the 32-byte header the fields after the first 12 bytes are 5, 6 and 7, so the value mode
    // is 5, setting B is 6 and setting A is 7, and the value 9 is kept as it is. With no mode, or
    // a mode of 0, the same 9 is reduced to 1, and the settings are 1 and 0.
    for (const Case& c : cases) {
        ZTSimplePointCurve read;
        // Differs from each expected result, so a header without settings must really reset the
        // value to the default of 1 and not just leave the old one in place.
        read.settingA = 55;
        read.ReadFromData(FromHex(answers[c.answer]));
        EXPECT_EQ(read.settingA, c.a) << answers[c.answer];
        EXPECT_EQ(read.settingB, c.b) << answers[c.answer];
        ASSERT_GE(read.points.size(), 1u);
        EXPECT_EQ(read.points[0].x, 1.5);
        EXPECT_EQ(read.points[0].y, 2.5);
        EXPECT_EQ(read.points[0].value, c.firstValue);
        if (read.points.size() > 1) {
            EXPECT_EQ(read.points[1].value, c.secondValue);
            // The second point is where a wrong record size shows: stepping by 20 instead of 28
            // would land in the filler bytes of the first record.
            EXPECT_EQ(read.points[1].x, 3.0);
        }
    }
    ZTSimplePointCurve back;
    back.ReadFromData(*curve.ToData());
    ASSERT_EQ(back.points.size(), 2u);
    EXPECT_EQ(back.points[0].value, 0x345678u);
    EXPECT_EQ(back.settingA, 3);
    EXPECT_EQ(back.settingB, -2);
    back.Translate(3, -2);
    EXPECT_EQ(back.points[0].x, 3.5);
    EXPECT_EQ(back.points[0].y, -3.25);
}

TEST_F(SpecialRulerTest, GuideBlobRecordsOf16And24BytesReadTheirFirst16) {
    const auto answers = testkit::RunPython(kStructOracle, {"guide 16 1:2 3:4 5:6", "guide 24 1.5:-2 7:8"});
    ASSERT_EQ(answers.size(), 2u);
    std::vector<SVanishGuidePoint> three = {{1, 2, 0}, {3, 4, 0}, {5, 6, 0}};
    EXPECT_EQ(Hex(*WriteVanishGuideBlob(three)), answers[0]);
    // The blob has no header, so the count and the record size come from outside, in the file from
    // GuideNumber and GuideDataSize. In a 24-byte record the two doubles fill the first 16 bytes,
    // and the other 8 are passed over.
    const auto read = ReadVanishGuideBlob(FromHex(answers[1]), 2, 24);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].x, 1.5);
    EXPECT_EQ(read[0].y, -2.0);
    EXPECT_EQ(read[1].x, 7.0);
    EXPECT_EQ(read[1].y, 8.0);

    // The same through the file: a row written by the sqlite3 tool with 24-byte records.
    auto manager = ZTSpecialRulerManager::Create(layer);
    auto p = Add<ZTRulerPerspective>(*manager, kRulerKindPerspective);
    auto v = ZTSpecialRuler::Create<ZTRulerVanishPoint>(layer);
    v->guides = three;
    p->vanishPoints.push_back(v);
    Save(*manager);
    EXPECT_EQ(Ask(".mode list\n.separator ,\nSELECT GuideNumber, GuideDataSize, length(Guide) FROM "
                  "RulerVanishPoint;\n"),
              "3,16,48\n");
    // Two records of 24 bytes take 48 bytes, the same as the three of 16 saved before. The length
    // alone cannot tell the two forms apart, so the reader has to go by GuideDataSize.
    Ask("UPDATE RulerVanishPoint SET GuideNumber = 2, GuideDataSize = 24, Guide = X'" + answers[1] + "';\n");
    auto again = Load(manager->GetMainId());
    ASSERT_TRUE(again && again->GetPerspectiveAt(0));
    const auto& guides = again->GetPerspectiveAt(0)->vanishPoints.at(0)->guides;
    ASSERT_EQ(guides.size(), 2u);
    EXPECT_EQ(guides[1].x, 7.0);
}

TEST_F(SpecialRulerTest, HostileCountsAndSizesAreRefusedAtOnce) {
    struct CurveCase {
        int32_t header, count, record;
        int32_t length;
        int32_t code;
    };
    // A block is accepted when the header has at least 12 bytes, a record at least 20, the count
    // is not negative, and header + count * record fits the length. One point needs 24 + 20 = 44
    // and passes, while two need 64 and are refused at 44. With a count of 0x7FFFFFFF the sum
    // would wrap to 4 in 32 bits and seem to fit, so the check must not be made in that width.
    const CurveCase curves[] = {
        {24, 0, 20, 24, 0},          {24, 1, 20, 44, 0},          {24, 2, 20, 44, 1},
        {24, -1, 20, 44, 1},         {24, 0x7FFFFFFF, 20, 64, 1}, {11, 0, 20, 24, 1},
        {24, 1, 19, 44, 1},          {24, 1, 0, 44, 1},           {100, 0, 20, 44, 1},
        {24, 1, 0x7FFFFFFF, 44, 1},  {12, 1, 20, 32, 0},          {-24, 0, 20, 24, 1},
    };
    for (const CurveCase& c : curves) {
        std::vector<unsigned char> bytes(size_t(c.length), 0);
        const int32_t head[3] = {c.header, c.count, c.record};
        // Writes the three integers by hand with the high byte first, so 24 becomes 00 00 00 18.
        // The rest of the block stays zero, which is enough because just the sizes matter here.
        for (int i = 0; i < 3; ++i)
            for (int b = 0; b < 4; ++b) bytes[size_t(i * 4 + b)] = uint8_t(uint32_t(head[i]) >> (24 - 8 * b));
        ZTSimplePointCurve curve;
        // An old point is put in first, so that a refused read which had already cleared or filled
        // the list would be caught.
        curve.points = {{9, 9, 9}};
        const int32_t code = ErrorCode([&] { curve.ReadFromData(ZTData(bytes.data(), int32_t(bytes.size()))); });
        EXPECT_EQ(code, c.code) << c.header << "/" << c.count << "/" << c.record << "/" << c.length;
        if (c.code != 0) {
            EXPECT_EQ(curve.points.size(), 1u) << "a refused block changes nothing";
        }
    }
    EXPECT_EQ(ErrorCode([] { ZTSimplePointCurve().ReadFromData(ZTData()); }), 1);

    struct GuideCase {
        int32_t number, size, length, code;
    };
    // A count of 0 or below means no guides and is no error, whatever the size says. Otherwise a
    // record needs at least 16 bytes and count * size must fit: 2 * 16 passes with 32 bytes and
    // fails with 31. As with the curves, 0x7FFFFFFF * 16 would wrap to -16 in 32 bits and slip
    // past a plain length comparison.
    const GuideCase guides[] = {
        {0, 0, 0, 0},  {-5, 16, 0, 0},          {2, 16, 32, 0},  {2, 16, 31, 1},
        {1, 15, 64, 1}, {0x7FFFFFFF, 16, 64, 1}, {3, 0x7FFFFFFF, 64, 1}, {2, -16, 64, 1},
    };
    for (const GuideCase& c : guides) {
        std::vector<unsigned char> bytes(size_t(c.length), 0);
        const ZTData blob(bytes.data(), int32_t(bytes.size()));
        EXPECT_EQ(ErrorCode([&] { ReadVanishGuideBlob(blob, c.number, c.size); }), c.code)
            << c.number << "/" << c.size << "/" << c.length;
    }
    // The same through the file: the vanish point whose guides cannot be read is a row left unread, its
    // perspective ruler kept with the others and the open told; nothing is thrown past the read.
    auto manager = ZTSpecialRulerManager::Create(layer);
    auto p = Add<ZTRulerPerspective>(*manager, kRulerKindPerspective);
    p->vanishPoints.push_back(ZTSpecialRuler::Create<ZTRulerVanishPoint>(layer));
    Save(*manager);
    Ask("UPDATE RulerVanishPoint SET GuideNumber = 2147483647, GuideDataSize = 16, Guide = X'00';\n");
    std::shared_ptr<ZTSpecialRulerManager> read;
    // The refusal that ReadVanishGuideBlob raises as an exception must be caught inside the read,
    // so the load as a whole still gives 0. One bad vanish point may cost itself, but not its
    // perspective ruler or the manager.
    EXPECT_EQ(ErrorCode([&] { read = Load(manager->GetMainId()); }), 0);
    ASSERT_TRUE(read && read->GetPerspectiveAt(0));
    EXPECT_TRUE(read->GetPerspectiveAt(0)->vanishPoints.empty());
    // The dropped point must be reported, because the lists alone look the same as for a ruler
    // that never had one.
    EXPECT_TRUE(read->HasUnreadRulers());
}

} // namespace
