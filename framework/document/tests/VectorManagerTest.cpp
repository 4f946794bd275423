// The vector manager and its object lists: what each kind admits, copies between kinds, transforms and
// bounds, the list operations, and the "VectorObjectList" rows looked at with the sqlite3 tool.
#include <gtest/gtest.h>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/VectorTestKit.h"
#include "framework/document/vector/ZTVectorData.h"
#include "framework/document/vector/ZTVectorTransformInfo.h"
#include "framework/foundation/ZTException.h"
#include "testkit/PythonOracle.h"

using namespace vectortest;

namespace {

// Applies x' = scale * x + dx and y' = scale * y + dy to the object handed in, and counts the
// calls so that a test can tell how many objects the manager passed on. With scale 2 and dx 0, a
// point at x = 11 lands at 22.
struct Shift : ZTVectorTransformInfo {
    int32_t calls = 0;
    void TransformObject(ZTVectorObject* object, double scale, int32_t dx, int32_t dy,
                         const std::shared_ptr<ZTBrushStyleManager>& styles) override {
        ++calls;
        EXPECT_TRUE(styles) << "the manager's brush styles are handed on";
        const double matrix[6] = {scale, 0, double(dx), 0, scale, double(dy)};
        object->Transform(matrix, scale);
    }
};

// Adds three corners, not four: the first point is (x, y) and the last (x + 10, y + 10), and later
// checks read those two. The bounds end one past the last coordinate, so a call with 0, 0 gives 0,
// 0, 11, 11.
void Square(ZTVectorObject* o, double x, double y) {
    AddPoints(*o, {{x, y}, {x + 10, y}, {x + 10, y + 10}});
    SRect changed{0, 0, 0, 0};
    o->UpdateBounds(changed);
}

} // namespace

TEST(VectorManagerTest, EachKindAdmitsItsObjectsOnly) {
    VectorFile file;
    const struct {
        int32_t kind;
        bool strokes, balloons, rulers;
    } kinds[] = {{0, true, false, false}, {1, false, true, false}, {2, true, false, false},
                 {3, false, true, false}, {4, true, true, true},   {5, false, false, true}};
    for (const auto& k : kinds) {
        // A new manager for each row keeps the objects and lists of one kind out of the checks of
        // the next.
        auto m = file.Manager(k.kind);
        EXPECT_EQ(m->NewStroke(0) != nullptr, k.strokes) << k.kind;
        EXPECT_EQ(m->NewFill(0) != nullptr, k.strokes) << k.kind;
        EXPECT_EQ(m->NewBalloon(0) != nullptr, k.balloons) << k.kind;
        EXPECT_EQ(m->NewRuler(0) != nullptr, k.rulers) << k.kind;
        // After a refused call GetList still gives null, so a caller has to test the list before
        // using it.
        EXPECT_EQ(m->GetList(ZTVectorManager::kBalloon) != nullptr, k.balloons) << "a refusal makes no list";
        EXPECT_EQ(m->GetList(ZTVectorManager::kRuler) != nullptr, k.rulers);
        EXPECT_EQ(m->StrokeCount(), k.strokes ? 1 : 0);
    }
    auto scratch = file.Manager(kScratch);
    // The value holds two kind bits. Bit 1 decides, so the object goes into the stroke list, and
    // its flags stay 3 with nothing added.
    ZTVectorObject* both = scratch->NewObject(3);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetFlags(), 3u) << "bit 1 is tested first and both stay";
    EXPECT_EQ(scratch->FirstStroke(), both);
    ZTVectorObject* balloon = scratch->NewObject(12);
    ASSERT_TRUE(dynamic_cast<ZTVectorBalloon*>(balloon)) << "bit 8 before bit 4";
    // 12 is 8 + 4. The balloon bit wins and 0x108 is joined in, which makes 0x10C. A fill made
    // from 0 ends up with 2 and the same 0x100, while a ruler gets its 4 and nothing else.
    EXPECT_EQ(balloon->GetFlags(), 12u | 0x108u);
    EXPECT_EQ(scratch->NewFill(0)->GetFlags(), 0x102u);
    EXPECT_EQ(scratch->NewRuler(0)->GetFlags(), 4u);
    EXPECT_FALSE(scratch->NewObject(0x20)) << "no kind bit";
    // Taking out the one stroke has to reset the head of the list as well as the count.
    scratch->RemoveObject(both);
    EXPECT_EQ(scratch->StrokeCount(), 0);
    EXPECT_FALSE(scratch->FirstStroke());
}

TEST(VectorManagerTest, CopiesGoBetweenEqualOrPlainKindsWithoutSelection) {
    VectorFile file;
    auto overlay = file.Manager(kOverlay);
    Square(overlay->NewStroke(ZTVectorObject::kSelected), 0, 0);
    Square(overlay->NewFill(0), 20, 0);
    auto plain = file.Manager(kPlain);
    plain->CopyFrom(*overlay, false);
    ASSERT_EQ(plain->StrokeCount(), 1);
    EXPECT_EQ(plain->FillCount(), 1);
    EXPECT_FALSE(plain->FirstStroke()->GetFlags() & ZTVectorObject::kSelected) << "selection is not copied";
    // The fill was not selected, so its description can match the source in full.
    EXPECT_EQ(Describe(*plain->FirstFill()), Describe(*overlay->FirstFill()));
    // A copy must point back to the manager that now holds it, not to the one it came from.
    EXPECT_EQ(plain->FirstStroke()->GetManager(), plain.get());
    // Passing false appends to what is there (1 + 1 = 2); passing true clears first, which brings
    // the count back to 1.
    plain->CopyFrom(*overlay, false);
    EXPECT_EQ(plain->StrokeCount(), 2) << "appended";
    plain->CopyFrom(*overlay, true);
    EXPECT_EQ(plain->StrokeCount(), 1) << "replaced";
    auto balloons = file.Manager(kBalloons);
    Square(balloons->NewBalloon(0), 0, 0);
    // The kinds have to be compared before anything is cleared: although replace is set, the
    // stroke already present is still there afterwards.
    plain->CopyFrom(*balloons, true);
    EXPECT_EQ(plain->StrokeCount(), 1) << "another kind: nothing happens";
    auto empty = file.Manager(kPlain);
    plain->CopyFrom(*empty, false);
    EXPECT_EQ(plain->StrokeCount(), 1);
    plain->CopyFrom(*empty, true);
    EXPECT_EQ(plain->StrokeCount(), 0) << "an empty source list clears with replace";
}

TEST(VectorManagerTest, BoundsTranslationsAndTransforms) {
    VectorFile file;
    auto m = file.Manager(kScratch);
    EXPECT_EQ(m->GetBounds(false), (SRect{0, 0, 0, 0}));
    ZTVectorObject* a = m->NewStroke(0);
    ZTVectorObject* b = m->NewBalloon(0);
    Square(a, 0, 0);
    Square(b, 100, 50);
    // This is the union of 0, 0, 11, 11 and 100, 50, 111, 61. Passing true below leaves out the
    // unselected stroke.
    EXPECT_EQ(m->GetBounds(false), (SRect{0, 0, 111, 61}));
    b->SetFlags(b->GetFlags() | ZTVectorObject::kSelected);
    EXPECT_EQ(m->GetBounds(true), (SRect{100, 50, 111, 61}));
    SRect changed{0, 0, 0, 0};
    m->TranslateObjects(5, -5, true, changed);
    // The changed area joins the old and the new place: 100, 50, 111, 61 moves to 105, 45, 116,
    // 56, and the union is 100, 45, 116, 61. The stroke was not selected and stays where it was.
    EXPECT_EQ(changed, (SRect{100, 45, 116, 61}));
    EXPECT_EQ(b->GetFirstCurve()->GetX(), 105.0);
    EXPECT_EQ(a->GetFirstCurve()->GetX(), 0.0);
    Shift shift;
    // Set back to empty so that the next result comes from the transform alone.
    changed = SRect{0, 0, 0, 0};
    m->TransformObjects(shift, 1, 2, false, changed);
    // One call for each of the two objects. This is checked before the copy below, which goes
    // through the same transform.
    EXPECT_EQ(shift.calls, 2);
    EXPECT_EQ(a->GetFirstCurve()->GetY(), 2.0);
    // The stroke goes from 0, 0, 11, 11 to 1, 2, 12, 13 and the balloon from 105, 45, 116, 56 to
    // 106, 47, 117, 58; old and new places together give 0, 0, 117, 58.
    EXPECT_EQ(changed, (SRect{0, 0, 117, 58}));
    // The last point of the source stood at x = 10 and was shifted to 11, so doubling gives 22 in
    // the copy.
    ZTVectorObject* copy = m->MakeTransformedCopy(*a, shift, 2.0, 0, 0);
    EXPECT_EQ(copy->GetLastCurve()->GetX(), 22.0);
    EXPECT_EQ(a->GetLastCurve()->GetX(), 11.0) << "the source stays";
    // The copy goes back to the manager that made it, and is not used after this.
    m->ReleaseTransformedCopy(copy);
}

TEST(VectorManagerTest, ListsInsertRemoveCopyAndTransformCopies) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorObject* tail = m->NewStroke(0);
    ZTVectorObject* head = m->InsertStroke(0, tail);
    auto list = m->GetList(ZTVectorManager::kStroke);
    EXPECT_EQ(list->GetFirst(), head) << "inserted before the head";
    EXPECT_EQ(list->GetLast(), tail);
    // The head is removed while it still has a follower, then the tail as the last object left.
    // After both steps neither end of the list may keep a pointer to a removed object.
    list->Remove(head);
    list->Remove(tail);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_FALSE(list->GetFirst());
    EXPECT_FALSE(list->GetLast());

    auto source = file.Manager(kPlain);
    ZTVectorObject* s = source->NewStroke(0);
    Square(s, 0, 0);
    s->opacity = 0.5;
    s->mainColor.SetRGB8(10, 10, 10);
    list->CopyFrom(m.get(), *source->GetList(ZTVectorManager::kStroke), false);
    list->CopyFrom(m.get(), *source->GetList(ZTVectorManager::kStroke), false);
    EXPECT_EQ(list->GetCount(), 2) << "appended after the existing";
    const ZTRGBColor white(uint8_t(255), uint8_t(255), uint8_t(255));
    // The source has opacity 0.5 and red 10. Factor 3 would give 1.5, which is limited to 1;
    // factor 0.5 gives 0.25, and recolouring puts colorA, white, in place of the colour; factor 1
    // keeps 0.5 while the mapping turns the dark colour into black.
    const struct {
        double factor;
        bool recolor, map;
        double opacity;
        uint8_t red;
    } settings[] = {{3, false, false, 1.0, 10}, {0.5, true, false, 0.25, 255}, {1, false, true, 0.5, 0}};
    for (const auto& c : settings) {
        SVectorCopySettings copy;
        copy.opacityFactor = c.factor;
        copy.recolor = c.recolor;
        copy.mapColors = c.map;
        copy.colorA = c.map ? ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)) : white;
        copy.colorB = white;
        // This is set in the three rows but shows in the mapping one. A gradual mapping from black
        // to white would leave red near 10; with the threshold the dark colour goes fully to
        // colorA, so red is 0. The first row keeps its 10 although the threshold is set.
        copy.threshold = true;
        copy.dx = 3;
        int32_t called = 0;
        copy.callback = [&called](ZTVectorObject*) { ++called; };
        // Emptied for each row, since copies are appended and the count below expects a single
        // one.
        list->Clear();
        list->AppendTransformedCopies(m.get(), *source->GetList(ZTVectorManager::kStroke), copy);
        ASSERT_EQ(list->GetCount(), 1);
        EXPECT_EQ(called, 1);
        EXPECT_DOUBLE_EQ(list->GetFirst()->opacity, c.opacity);
        EXPECT_EQ(list->GetFirst()->mainColor.GetRed8(), c.red);
        EXPECT_EQ(list->GetFirst()->GetFirstCurve()->GetX(), 3.0);
    }
    SVectorCopySettings none;
    auto fills = file.Manager(kPlain);
    Square(source->NewFill(0), 0, 0);
    // The source now holds a stroke and a fill. A plain manager does accept a new fill, as the
    // first test shows, but this call carries over the stroke alone.
    fills->AppendTransformedCopies(*source, none);
    EXPECT_EQ(fills->FillCount(), 0) << "fills only into kinds 2 and 4";
    EXPECT_EQ(fills->StrokeCount(), 1);
}

TEST(VectorManagerTest, NoIndexReadsNoTableAndARulerListAloneWritesNoStrokeRows) {
    VectorFile file;
    auto m = file.Manager(kRulers);
    Square(m->NewRuler(0), 0, 0);
    ZTDB db;
    const uint32_t none[3] = {0, 0, 0};
    // Index 0 stands for no stored list. The database object has not been opened in this test, so
    // the call must return without needing a table.
    m->ReadLists(db, none);
    EXPECT_FALSE(m->GetList(ZTVectorManager::kStroke));
    // Recognisable values that no list produced: if a missing list were written as index 0, the
    // caller's 7 or 9 would be lost.
    uint32_t ids[3] = {7, 8, 9};
    m->WriteLists(db, false, ids);
    EXPECT_EQ(ids[0], 7u);
    EXPECT_EQ(ids[2], 9u) << "missing lists leave what the caller set";
    EXPECT_TRUE(m->HasObjects());
}

namespace {

class VectorManagerFileTest : public projecttest::LayerKindFileTest {
protected:
    VectorManagerFileTest() : LayerKindFileTest("vectors.clip") {}
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterTextLayerUtility();
        RegisterBalloonLayerUtility(0);
    }
};

} // namespace

TEST_F(VectorManagerFileTest, ListsGoIntoTheirRowsAndComeBackObjectByObject) {
    // The canvas must have its brush-style manager before the vector manager is built, because the
    // constructor call below fetches it from the canvas.
    EnsureCanvasBrushStyleManager(canvas);
    auto layer = projecttest::AddRaster(canvas, root, "vector");
    auto manager = std::make_shared<ZTVectorManager>(layer, GetCanvasBrushStyleManager(canvas), kPlain);
    SetLayerVectorManager(layer, manager);
    ZTVectorObject* curve = manager->NewStroke(0x20);
    Square(curve, 1, 2);
    // Both numbers are exact in binary floating point, so the comparison after reading back needs
    // no tolerance.
    curve->GetFirstCurve()->SetControlHandle({4.5, -1.25}, 0);
    Square(manager->NewStroke(0), 30, 2);
    Square(manager->NewFill(0x40), 50, 2);
    EXPECT_TRUE(IsNormalVectorLayer(layer));
    auto other = projecttest::AddRaster(canvas, root, "other");
    EXPECT_FALSE(IsNormalVectorLayer(other)) << "no vector data";
    SetLayerVectorManager(other, std::make_shared<ZTVectorManager>(other, GetCanvasBrushStyleManager(canvas), kBalloons));
    EXPECT_FALSE(IsNormalVectorLayer(other)) << "vector data of another kind";
    // The second layer's vector data is taken off again before saving, so the rows counted below
    // belong to the first layer.
    other->RemoveParameter(LayerParam::kVectorData);
    const auto strokes = WriteVectorData(*manager->GetList(ZTVectorManager::kStroke));
    const auto fills = WriteVectorData(*manager->GetList(ZTVectorManager::kFill));
    projecttest::SaveCanvas(file, *project, canvas);
    // There is one row per list, not per object: the two strokes share a row and the fill has its
    // own. The expected size comes from the lists written out in memory before the save.
    EXPECT_EQ(Ask("SELECT COUNT(*), SUM(length(VectorData)) FROM VectorObjectList;\n"),
              "2|" + std::to_string(strokes->GetSize() + fills->GetSize()) + "\n");
    EXPECT_EQ(Ask("SELECT lower(hex(VectorData)) FROM VectorObjectList ORDER BY MainId;\n"),
              testkit::Hex(strokes->GetBytes(), size_t(strokes->GetSize())) + "\n" +
                  testkit::Hex(fills->GetBytes(), size_t(fills->GetSize())) + "\n");
    // A list that does not exist is stored as index 0, which is what ReadLists takes as nothing to
    // read.
    EXPECT_EQ(Ask("SELECT VectorNormalStrokeIndex > 0, VectorNormalFillIndex > 0, VectorNormalBalloonIndex "
                  "FROM Layer WHERE LayerName = 'vector';\n"),
              "1|1|0\n");
    {
        // The block closes this project again before the sqlite3 tool looks at the file.
        projecttest::OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto read = GetLayerVectorManager(projecttest::ChildOf(opened.canvas, 0));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->StrokeCount(), 2);
        EXPECT_EQ(Describe(*read->FirstStroke()), Describe(*curve));
        EXPECT_EQ(read->FirstStroke()->GetManager(), read.get());
        EXPECT_EQ(Describe(*read->FirstFill()), Describe(*manager->FirstFill()));
        // An edit reaches the file at the next save.
        read->RemoveObject(read->FirstStroke());
        // The object was removed through the manager, so the test reports the change on the layer
        // itself before saving.
        projecttest::ChildOf(opened.canvas, 0)->NotifyChanged();
        opened.Save();
    }
    // One stroke with three points is left in the list: 88 + 3 * 88 = 352 bytes.
    EXPECT_EQ(Ask("SELECT length(VectorData) FROM VectorObjectList ORDER BY MainId LIMIT 1;\n"),
              std::to_string(88 + 3 * 88) + "\n");

    // An empty value reads as an empty list.
    Ask("UPDATE VectorObjectList SET VectorData = X'';\n");
    {
        projecttest::OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto read = GetLayerVectorManager(projecttest::ChildOf(opened.canvas, 0));
        // The list exists here and has no objects, unlike the damaged case below, where GetList
        // gives null.
        ASSERT_TRUE(read && read->GetList(ZTVectorManager::kStroke));
        EXPECT_EQ(read->StrokeCount(), 0);
        EXPECT_FALSE(read->HasObjects());
    }

    // A damaged value leaves its list out, and the manager tells which; the project opens.
    Ask("UPDATE VectorObjectList SET VectorData = X'0000000800000048000000000000000000000000';\n");
    projecttest::OpenedProject damaged(file, 3);
    ASSERT_TRUE(damaged.canvas);
    auto read = GetLayerVectorManager(projecttest::ChildOf(damaged.canvas, 0));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->GetList(ZTVectorManager::kStroke)) << "a damaged value was opened";
    // Each list has its own bit, found by shifting 1 by the list's number. The update above had no
    // condition and hit the fill row as well, so the stroke bit is masked out before comparing.
    EXPECT_EQ(read->GetDamagedLists() & (1u << ZTVectorManager::kStroke), 1u << ZTVectorManager::kStroke);
}
