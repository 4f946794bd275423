// Ruler layers: their ruler objects saved and opened again, merged and moved with their layers, frame
// shapes turned into rulers, and the canvas's rotation centre read from a row that holds only its x.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/tests/ComicFrameTestKit.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/document/tests/VectorTestKit.h"
#include "framework/document/vector/ZTSpecialRulerManager.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorRuler.h"

using namespace projecttest;

namespace {

// A guide at (100, 50), a parallel ruler through (7, 7) and a perspective ruler with one vanishing point.
std::shared_ptr<ZTSpecialRulerManager> AddSpecialRulers(const std::shared_ptr<ZTLayer>& layer) {
    // The rulers are created with the layer they belong to, and the manager becomes the layer's
    // parameter once it is filled. The returned manager lets a test compare its MainId with the
    // stored link.
    auto manager = ZTSpecialRulerManager::Create(layer);
    auto guide = ZTSpecialRuler::Create<ZTRulerGuide>(layer);
    guide->centerX = 100;
    guide->centerY = 50;
    manager->Append(kRulerKindGuide, guide);
    auto parallel = ZTSpecialRuler::Create<ZTRulerParallel>(layer);
    parallel->centerX = parallel->centerY = 7;
    manager->Append(kRulerKindParallel, parallel);
    auto perspective = ZTSpecialRuler::Create<ZTRulerPerspective>(layer);
    auto point = ZTSpecialRuler::Create<ZTRulerVanishPoint>(layer);
    point->x = 400;
    // The vanishing point hangs in its perspective ruler and is not appended to the manager, so
    // tests reach it through GetPerspectiveAt(0).
    perspective->vanishPoints.push_back(point);
    manager->Append(kRulerKindPerspective, perspective);
    layer->SetParameter(LayerParam::kSpecialRuler, manager);
    return manager;
}

// Answers -1 when the layer has no manager or no guide at index 0. The tests expect values such as
// 100, 105 and 110, so a missing guide shows up as a failed comparison instead of a null access.
double GuideX(const std::shared_ptr<ZTLayer>& layer) {
    auto manager = GetLayerSpecialRulerManager(layer);
    return manager && manager->GetGuideAt(0) ? manager->GetGuideAt(0)->centerX : -1;
}

// Supplies layers that hold rulers or frame shapes. The builders append their layers to the root
// in call order, and the tests later find them again by that child index after opening the file.
class RulerLayerTest : public LayerKindFileTest {
protected:
    RulerLayerTest() : LayerKindFileTest("rulers.clip") {}
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterBalloonLayerUtility(0);
        RegisterMaskLayerUtility(0);
        RegisterRulerLayerUtility();
    }
    // A ruler layer whose manager holds one ruler through the points.
    std::shared_ptr<ZTLayer> AddRuler(const char* name, const std::vector<SPointD>& points) {
        auto layer = AddRaster(canvas, root, name);
        // The manager's kind is what marks its objects as rulers. It gets an empty weak pointer
        // where the frame and vector managers are given the canvas's brush styles.
        auto manager = std::make_shared<ZTVectorManager>(layer, std::weak_ptr<ZTBrushStyleManager>(), vectortest::kRulers);
        ZTVectorRuler* ruler = manager->NewRuler(0);
        EXPECT_TRUE(ruler);
        vectortest::AddPoints(*ruler, points);
        SRect changed{0, 0, 0, 0};
        // The bounds are brought up to date after the points are in. The changed rectangle is
        // required by the call and not used here.
        ruler->UpdateBounds(changed);
        layer->SetParameter(LayerParam::kRulerVectorData, manager);
        return layer;
    }
    // With an empty point list the folder is still created and appended, but it gets no shape.
    // That is the empty frame for which copying into a ruler has to answer false.
    std::shared_ptr<ZTLayer> AddFrame(const std::vector<SPointD>& points) {
        // Has to run before the folder is created, because the creation call below is handed the
        // canvas's brush style manager.
        EnsureCanvasBrushStyleManager(canvas);
        std::shared_ptr<ZTLayer> frame;
        const SLayerColorType type;
        CreateComicFrameFolder(frame, canvas, 200, 100, &type, 1, 200, 100, GetCanvasBrushStyleManager(canvas));
        EXPECT_TRUE(frame && root->AppendChild(frame));
        if (!points.empty()) {
            ZTVectorBalloon* shape = GetLayerVectorManager(frame)->NewBalloon(0);
            vectortest::AddPoints(*shape, points);
            SRect changed{0, 0, 0, 0};
            shape->UpdateBounds(changed);
        }
        return frame;
    }
};

// Follows the curve links from the first one and collects their points in order. A null object
// gives an empty list, so comparing a missing ruler with expected points fails without a crash.
std::vector<SPointD> PointsOf(const ZTVectorObject* object) {
    std::vector<SPointD> out;
    for (const ZTVectorCurve* c = object ? object->GetFirstCurve() : nullptr; c; c = c->GetNextLink())
        out.push_back(c->GetPoint());
    return out;
}

// The fractions are quarters and halves, which a double holds exactly. Whole-number moves keep
// them exact, so the tests can compare points with plain equality.
const std::vector<SPointD> kLine = {{10.5, 20.25}, {150.75, 80.5}};

} // namespace

TEST_F(RulerLayerTest, RulerObjectsAreSavedAndOpenedAgain) {
    AddRuler("ruler", kLine);
    auto gone = AddRuler("gone", kLine);
    // The layer had rulers but loses them before the first save, so its link must be NULL just
    // like that of a layer that had none.
    gone->RemoveParameter(LayerParam::kRulerVectorData);
    AddRaster(canvas, root, "plain");
    SaveCanvas(file, *project, canvas);
    // In SQL, NULL IN a non-empty list gives NULL, not 0. The row of the first layer keeps the
    // list non-empty, so a layer without a link prints NULL and a link to a missing row would
    // print 0.
    EXPECT_EQ(Ask(".mode quote\nSELECT LayerName, RulerVectorIndex IN (SELECT MainId FROM VectorObjectList) FROM Layer "
                  "WHERE LayerName != '' ORDER BY MainId;\n"),
              "'ruler',1\n'gone',NULL\n'plain',NULL\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto ruler = ChildOf(opened.canvas, 0);
    auto manager = GetLayerRulerVectorManager(ruler);
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->GetKind(), vectortest::kRulers);
    EXPECT_EQ(PointsOf(manager->FirstRuler()), kLine);
    EXPECT_TRUE(IsRulerLayer(ruler) && HasRulerLayerContent(ruler));
    EXPECT_TRUE(ruler->TestAttributeFlags(0x40));
    // Children 1 and 2 are "gone" and "plain", in the order they were added.
    for (int32_t i : {1, 2}) {
        EXPECT_FALSE(GetLayerRulerVectorManager(ChildOf(opened.canvas, i))) << i;
        EXPECT_FALSE(HasRulerLayerContent(ChildOf(opened.canvas, i)));
    }
    // The move is added to the points: 10.5 + 5 = 15.5 and 20.25 - 2 = 18.25.
    MoveRulerLayerContent(ruler, 5, -2);
    EXPECT_EQ(PointsOf(manager->FirstRuler()), (std::vector<SPointD>{{15.5, 18.25}, {155.75, 78.5}}));

    // A copy gets rulers of its own; remove-absent drops them from a destination.
    auto copy = AddRaster(opened.canvas, opened.canvas->GetLayerManager()->GetRoot(), "copy");
    // The destination comes first and the source second. Checking that the managers differ while
    // their points agree shows a deep copy, not a shared manager.
    ZTProjectParameterManager::BroadcastCopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, ruler));
    ASSERT_TRUE(GetLayerRulerVectorManager(copy));
    EXPECT_NE(GetLayerRulerVectorManager(copy), manager);
    EXPECT_EQ(PointsOf(GetLayerRulerVectorManager(copy)->FirstRuler()), PointsOf(manager->FirstRuler()));
    // Child 2 has no rulers. With remove-absent set, that absence is carried over to the copy, and
    // the removal stays on record as a removed parameter.
    auto remove = std::make_shared<ZTLayerCopyParameterInfo>(copy, ChildOf(opened.canvas, 2));
    remove->SetRemoveAbsent(1);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(remove);
    EXPECT_FALSE(GetLayerRulerVectorManager(copy));
    EXPECT_TRUE(copy->IsParameterRemoved(LayerParam::kRulerVectorData));
}

// A damaged list value, or a list row whose keys no longer match its layer's link: the link and the row
// stay as stored through an edit and a save, and the open says which part it left out.
TEST_F(RulerLayerTest, ADamagedRulerListKeepsItsRowLinkedThroughEditsAndSaves) {
    AddRuler("ruler", kLine);
    SaveCanvas(file, *project, canvas);
    // The undamaged file is set aside and restored for each kind of damage, so that one damage
    // does not add to the one before.
    const std::string pristine = FileInRoot("ruler-pristine.clip").host;
    std::filesystem::copy_file(file.host, pristine);
    // The first entry replaces the list value. The others break one key each: a number that fits
    // no layer link, a text, a negative number, the largest signed 64-bit value and a blob.
    for (const char* damage : {"VectorData = x'0000000100000002'", "MainId = 999999", "MainId = 'abc'",
                               "CanvasId = -1", "LayerId = 9223372036854775807", "LayerId = x'00'"}) {
        SCOPED_TRACE(damage);
        std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
        // No WHERE clause is needed, because one ruler layer was saved and the table holds a
        // single row.
        Ask(std::string("UPDATE VectorObjectList SET ") + damage + ";\n");
        // Folds the layer's link and the whole list row into one text. quote() keeps the storage
        // type visible, so a key that changed from text to number would be noticed as well.
        const std::string kLink = ".mode quote\nSELECT RulerVectorIndex, (SELECT group_concat(quote(MainId) || quote(CanvasId) "
                                  "|| quote(LayerId) || hex(VectorData)) FROM VectorObjectList) FROM Layer WHERE "
                                  "LayerName = 'ruler';\n";
        const std::string link = Ask(kLink);
        {
            OpenedProject opened(file, 3);
            ASSERT_TRUE(opened.canvas);
            auto layer = ChildOf(opened.canvas, 0);
            const auto& unread = opened.canvas->GetUnreadParts();
            ASSERT_EQ(unread.size(), 1u);
            EXPECT_EQ(unread[0].layerId, layer->GetMainId());
            EXPECT_EQ(unread[0].part, ZTUnreadPart::kRulerData);
            // The layer still gets a manager, but one that refuses new rulers. A new ruler would
            // need a list of its own and so would push out the stored one.
            auto manager = GetLayerRulerVectorManager(layer);
            ASSERT_TRUE(manager);
            EXPECT_EQ(manager->NewRuler(0), nullptr) << "a new ruler would take the damaged list's place";
            // Reports the layer as changed, so that the save is tested after an edit and not on an
            // untouched layer.
            layer->NotifyChanged();
            opened.Save();
            ASSERT_TRUE(opened.db.Close());
        }
        EXPECT_EQ(Ask(kLink), link);
        // The stored row must also stay the single one: a second list written beside it would be
        // counted here.
        EXPECT_EQ(Ask("SELECT COUNT(*) FROM VectorObjectList;\n"), "1\n");
    }
}

TEST_F(RulerLayerTest, MergingFollowsTheRangePrecedence) {
    // The smaller range wins, and a destination without a range takes the source's. With 2 and 0
    // the source wins, giving range 0 and guide move 2. With 1 and 2 the destination wins, giving
    // range 1 and guide move 1. In the case without a destination range its value 0 is a filler
    // that is not set on the layer.
    struct Case {
        bool destinationHasRange;
        int32_t destination, source, expected;
        uint32_t guideMoveAfter;
    };
    // The destination's guide move is 1, the source's 2: it follows the range that wins.
    const Case cases[] = {{true, 2, 0, 0, 2}, {true, 2, 1, 1, 2}, {true, 1, 2, 1, 1},
                          {true, 0, 1, 0, 1}, {false, 0, 2, 2, 2}, {true, 1, 0, 0, 2}};
    for (const auto& c : cases) {
        auto destination = AddRaster(canvas, root, "d");
        if (c.destinationHasRange) SetLayerRulerRange(destination, c.destination);
        destination->SetParameterUInt(LayerParam::kRulerFlag, 1);
        // The source needs a real ruler here, since a source without rulers merges nothing, as the
        // end of this test shows.
        auto source = AddRuler("s", kLine);
        SetLayerRulerRange(source, c.source);
        source->SetParameterUInt(LayerParam::kRulerFlag, 2);
        MergeRulerLayer(destination, source);
        // Neither start value is an expected result, so a value left untouched cannot pass for a
        // merged one.
        int32_t range = -1;
        uint32_t guideMove = 0;
        EXPECT_TRUE(destination->GetParameterInt(LayerParam::kRulerValue, range) && range == c.expected)
            << c.destination << " <- " << c.source << ": " << range;
        EXPECT_TRUE(destination->GetParameterUInt(LayerParam::kRulerFlag, guideMove) && guideMove == c.guideMoveAfter)
            << c.destination << " <- " << c.source;
        EXPECT_TRUE(destination->TestAttributeFlags(0x40));
    }
    // Nothing to merge: nothing changes, not even the attribute bit.
    auto destination = AddRaster(canvas, root, "d");
    auto source = AddRaster(canvas, root, "s");
    SetLayerRulerRange(source, 0);
    // Range and select bit are set on a source that has no rulers, to show that they are not
    // carried over by themselves. With a ruler present the select bit does move to the
    // destination, as the next test checks.
    source->SetSelectBit9(true);
    MergeRulerLayer(destination, source);
    EXPECT_FALSE(destination->HasParameter(LayerParam::kRulerValue) || destination->TestAttributeFlags(0x40) ||
                 destination->TestSelectBit9());
}

TEST_F(RulerLayerTest, MergedRulersKeepTheirCanvasPlace) {
    auto destination = AddRaster(canvas, root, "d");
    // Points are stored relative to their layer, so a merge adds the source's offset and subtracts
    // the destination's: 10.5 + 10 - 30 = -9.5 and 20.25 + 0 - 5 = 15.25.
    destination->SetOffset(30, 5);
    auto source = AddRuler("s", kLine);
    source->SetOffset(10, 0);
    source->SetSelectBit9(true);
    MergeRulerLayer(destination, source);
    auto merged = GetLayerRulerVectorManager(destination);
    ASSERT_TRUE(merged);
    EXPECT_EQ(PointsOf(merged->FirstRuler()), (std::vector<SPointD>{{-9.5, 15.25}, {130.75, 75.5}}));
    EXPECT_EQ(PointsOf(GetLayerRulerVectorManager(source)->FirstRuler()), kLine) << "the source keeps its own";
    EXPECT_TRUE(destination->TestSelectBit9());
}

TEST_F(RulerLayerTest, FrameShapesBecomeRulersAtTheirCanvasPlace) {
    const std::vector<SPointD> shape = {{20, 10}, {120, 10}, {120, 70}, {20, 70}};
    auto frame = AddFrame(shape);
    auto ruler = AddRaster(canvas, root, "ruler");
    // The ruler layer lies 10 to the right, so the same canvas place has an x smaller by 10: 20
    // becomes 10 and 120 becomes 110, while y stays.
    ruler->SetOffset(10, 0);
    ASSERT_TRUE(CopyComicFrameIntoRuler(ruler, frame));
    auto manager = GetLayerRulerVectorManager(ruler);
    ASSERT_TRUE(manager && manager->FirstRuler());
    EXPECT_EQ(PointsOf(manager->FirstRuler()), (std::vector<SPointD>{{10, 10}, {110, 10}, {110, 70}, {10, 70}}))
        << "10 pixels to the left";
    // Two different marks: the object's kRuler flag is set because it now lives among rulers,
    // while GetRulerFlag answers for the ruler flag bit, which a copied frame shape does not have
    // set.
    EXPECT_TRUE(manager->FirstRuler()->GetFlags() & ZTVectorObject::kRuler);
    // The bounds have to follow the moved points and not keep the frame's left edge of 20.
    EXPECT_EQ(manager->FirstRuler()->GetBounds().left, 10);
    EXPECT_FALSE(manager->FirstRuler()->GetRulerFlag()) << "a frame shape is no ruler: its ruler flag is clear";
    EXPECT_TRUE(GetLayerVectorManager(frame)->FirstBalloon()->IsSwitchOn());

    // A plain vector layer adds nothing; an empty frame answers false, leaving at most an empty manager.
    auto plain = AddRaster(canvas, root, "vector");
    SetLayerVectorManager(plain, std::make_shared<ZTVectorManager>(plain, GetCanvasBrushStyleManager(canvas), 0));
    auto other = AddRaster(canvas, root, "other");
    EXPECT_FALSE(CopyComicFrameIntoRuler(other, plain));
    EXPECT_FALSE(GetLayerRulerVectorManager(other));
    EXPECT_FALSE(CopyComicFrameIntoRuler(other, AddFrame({})));
    // Asks for content and not for the manager, because a failed copy from an empty frame may
    // leave a manager without rulers.
    EXPECT_FALSE(HasRulerLayerContent(other));

    // Merging a frame folder into a ruler layer turns its frame into rulers and takes its range 0.
    auto target = AddRaster(canvas, root, "target");
    // Starting from 2 makes the later 0 a visible change. It fits the rule that the smaller range
    // wins.
    SetLayerRulerRange(target, 2);
    MergeRulerLayer(target, frame);
    EXPECT_TRUE(HasRulerLayerContent(target));
    EXPECT_EQ(target->GetIntOrZero(LayerParam::kRulerValue), 0);
}

TEST_F(RulerLayerTest, ARowWithOnlyTheCentresXReadsYZero) {
    // The stored y is not zero, so the zero read later can come from the NULL column alone and not
    // from the saved value.
    canvas->SetParameter(CanvasParam::kRulerOrigin, SPointD{12.5, -3.25});
    SaveCanvas(file, *project, canvas);
    Ask("UPDATE Canvas SET RulerRotateCenterY = NULL;\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    // Filled with -1 beforehand, so that a y the read left alone would be told apart from a y read
    // as zero.
    SPointD centre{-1, -1};
    ASSERT_TRUE(opened.canvas->GetParameter(CanvasParam::kRulerOrigin, centre));
    EXPECT_EQ(centre.x, 12.5);
    EXPECT_EQ(centre.y, 0.0);
}

TEST_F(RulerLayerTest, SpecialRulersAreSavedOpenedCopiedAndDropped) {
    auto layer = AddRaster(canvas, root, "specials");
    auto manager = AddSpecialRulers(layer);
    AddRaster(canvas, root, "plain");
    SaveCanvas(file, *project, canvas);
    // The layer's column holds the manager's MainId. The guide and the vanishing point have rows
    // in tables of their own, one each.
    EXPECT_EQ(Ask(".mode quote\nSELECT LayerName, SpecialRulerManager FROM Layer WHERE LayerName != '' ORDER BY "
                  "MainId;\n"
                  "SELECT count(*) FROM RulerGuide;\nSELECT count(*) FROM RulerVanishPoint;\n"),
              "'specials'," + std::to_string(manager->GetMainId()) + "\n'plain',NULL\n1\n1\n");
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto read = ChildOf(opened.canvas, 0);
        auto specials = GetLayerSpecialRulerManager(read);
        ASSERT_TRUE(specials);
        // The opened manager has to name the opened layer as its parent, since the link is made
        // anew on reading.
        EXPECT_EQ(specials->GetParent(), read);
        EXPECT_EQ(GuideX(read), 100.0);
        ASSERT_TRUE(specials->GetPerspectiveAt(0));
        EXPECT_EQ(specials->GetPerspectiveAt(0)->vanishPoints.at(0)->x, 400.0);
        EXPECT_TRUE(IsRulerLayer(read) && HasRulerLayerContent(read));
        EXPECT_TRUE(read->TestAttributeFlags(0x40));
        EXPECT_FALSE(GetLayerSpecialRulerManager(ChildOf(opened.canvas, 1)));
        EXPECT_FALSE(HasRulerLayerContent(ChildOf(opened.canvas, 1)));

        // Moving the layer's content moves every special ruler but the parallel ones.
        MoveRulerLayerContent(read, 5, -2);
        EXPECT_EQ(GuideX(read), 105.0);
        EXPECT_EQ(specials->GetGuideAt(0)->centerY, 48.0);
        EXPECT_EQ(std::static_pointer_cast<ZTRulerParallel>(specials->GetList(kRulerKindParallel)[0])->centerX, 7.0);

        // A copy gets its own manager under the copied layer, with fresh MainIds.
        auto copy = AddRaster(opened.canvas, opened.canvas->GetLayerManager()->GetRoot(), "copy");
        ZTProjectParameterManager::BroadcastCopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, read));
        auto copied = GetLayerSpecialRulerManager(copy);
        ASSERT_TRUE(copied);
        EXPECT_NE(copied, specials);
        EXPECT_EQ(copied->GetParent(), copy);
        // Both managers are saved to the same tables, so the copied guide needs a MainId of its
        // own to have its own row.
        EXPECT_NE(copied->GetGuideAt(0)->GetMainId(), specials->GetGuideAt(0)->GetMainId());
        EXPECT_EQ(GuideX(copy), 105.0);
        // Remove-absent from a plain layer drops the source's special rulers, and the save deletes their rows.
        auto remove = std::make_shared<ZTLayerCopyParameterInfo>(read, ChildOf(opened.canvas, 1));
        remove->SetRemoveAbsent(1);
        ZTProjectParameterManager::BroadcastCopyLayerParameters(remove);
        EXPECT_FALSE(GetLayerSpecialRulerManager(read));
        EXPECT_TRUE(read->IsParameterRemoved(LayerParam::kSpecialRuler));
        // Both layers and the canvas are reported as changed before the save, which has to drop
        // the rows of one layer and write those of the other.
        read->NotifyChanged();
        copy->NotifyChanged();
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    // One row is left in each table: the original's guide and vanishing point are gone, and the
    // copy's have been added. The layer names show which of them kept a manager.
    EXPECT_EQ(Ask(".mode quote\nSELECT LayerName, SpecialRulerManager IS NULL FROM Layer WHERE LayerName != '' "
                  "ORDER BY MainId;\nSELECT count(*) FROM RulerGuide;\nSELECT count(*) FROM RulerVanishPoint;\n"),
              "'specials',1\n'plain',1\n'copy',0\n1\n1\n");
}

TEST_F(RulerLayerTest, ALayerRowNamingNoManagerRowOpensWithoutSpecialRulers) {
    auto layer = AddRaster(canvas, root, "specials");
    AddSpecialRulers(layer);
    SaveCanvas(file, *project, canvas);
    // The layer's own column still names the manager after this, so the open meets a link that
    // leads to no row. The layer must open all the same, just without special rulers.
    Ask("DELETE FROM SpecialRulerManager;\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto read = ChildOf(opened.canvas, 0);
    EXPECT_FALSE(GetLayerSpecialRulerManager(read));
    EXPECT_FALSE(HasRulerLayerContent(read));
    LeaveProjectsNotWhole("it deletes the ruler list row by hand, so the guide rows it led to are reached by no link");
}

TEST_F(RulerLayerTest, MergedSpecialRulersKeepTheirCanvasPlaceAndTheRange) {
    auto destination = AddRaster(canvas, root, "d");
    // The move is the source's offset minus the destination's, (10 - 30, 0 - 5) = (-20, -5). It
    // takes the guide from (100, 50) to (80, 45) and the vanishing point from 400 to 380.
    destination->SetOffset(30, 5);
    SetLayerRulerRange(destination, 2);
    auto existing = ZTSpecialRulerManager::Create(destination);
    auto first = ZTSpecialRuler::Create<ZTRulerGuide>(destination);
    existing->Append(kRulerKindGuide, first);
    destination->SetParameter(LayerParam::kSpecialRuler, existing);
    auto source = AddRaster(canvas, root, "s");
    source->SetOffset(10, 0);
    SetLayerRulerRange(source, 1);
    AddSpecialRulers(source);
    MergeRulerLayer(destination, source);
    auto merged = GetLayerSpecialRulerManager(destination);
    // The destination keeps its own manager and its first guide at index 0. The merged guide is
    // added behind it at index 1, with the destination as its new parent.
    ASSERT_EQ(merged, existing);
    ASSERT_TRUE(merged->GetGuideAt(1));
    EXPECT_EQ(merged->GetGuideAt(0), first);
    EXPECT_EQ(merged->GetGuideAt(1)->centerX, 80.0);
    EXPECT_EQ(merged->GetGuideAt(1)->centerY, 45.0);
    EXPECT_EQ(merged->GetGuideAt(1)->GetParent(), destination);
    EXPECT_EQ(merged->GetPerspectiveAt(0)->vanishPoints.at(0)->x, 380.0);
    EXPECT_EQ(std::static_pointer_cast<ZTRulerParallel>(merged->GetList(kRulerKindParallel).at(0))->centerX, 7.0)
        << "parallel rulers are never moved";
    EXPECT_EQ(GuideX(source), 100.0) << "the source keeps its own";
    // The ranges were 2 and 1, and the smaller one wins.
    EXPECT_EQ(destination->GetIntOrZero(LayerParam::kRulerValue), 1);
    EXPECT_TRUE(destination->TestAttributeFlags(0x40));
    // A destination without special rulers gets a manager of its own.
    auto fresh = AddRaster(canvas, root, "fresh");
    // This layer has no offset, so the guide moves by the source's offset alone: 100 + 10 = 110.
    MergeRulerLayer(fresh, source);
    ASSERT_TRUE(GetLayerSpecialRulerManager(fresh));
    EXPECT_EQ(GetLayerSpecialRulerManager(fresh)->GetParent(), fresh);
    EXPECT_EQ(GuideX(fresh), 110.0);
}

// A rasterised copy of a ruler layer carries its rulers at the same canvas place, through a save and an open.
TEST_F(RulerLayerTest, ARasterisedCopyKeepsTheRulersWhereTheyWere) {
    auto source = AddRuler("inked", kLine);
    // Channel 0 is 255 for x from 20 to 59 and y from 10 to 39 and 0 elsewhere. The other channels
    // are 90 throughout.
    rendertest::Paint(*source->GetRenderOffscreen(), [](int32_t x, int32_t y, int32_t c) -> uint32_t {
        if (c == 0) return x >= 20 && x < 60 && y >= 10 && y < 40 ? 255u : 0u;
        return 90u;
    });
    source->SetOffset(14, 6);
    AddSpecialRulers(source);
    auto copy = ZTCanvas::RasterizeLayer(canvas, source);
    ASSERT_TRUE(copy && root->AppendChild(copy));
    // A point p of the source lies at p plus the source's offset on the canvas, so in the copy it
    // has to be p + d. For a copy at (0, 0), d would be (14, 6) and x = 10.5 would become 24.5.
    const SPoint d{source->GetOffset().x - copy->GetOffset().x, source->GetOffset().y - copy->GetOffset().y};
    // With equal offsets, rulers copied without a move would pass as well, so the test insists on
    // a difference.
    ASSERT_NE(d, (SPoint{0, 0})) << "the two layers lie apart";
    const std::vector<SPointD> moved = {{kLine[0].x + d.x, kLine[0].y + d.y}, {kLine[1].x + d.x, kLine[1].y + d.y}};
    // Run on the fresh copy and again after opening. A failed ASSERT leaves just this lambda, so
    // the test goes on, and the trace names which of the two layers failed.
    const auto expectRulers = [&](const std::shared_ptr<ZTLayer>& layer, const char* where) {
        SCOPED_TRACE(where);
        ASSERT_TRUE(GetLayerRulerVectorManager(layer));
        EXPECT_EQ(PointsOf(GetLayerRulerVectorManager(layer)->FirstRuler()), moved);
        const auto specials = GetLayerSpecialRulerManager(layer);
        ASSERT_TRUE(specials && specials->GetGuideAt(0) && specials->GetPerspectiveAt(0));
        EXPECT_EQ(specials->GetGuideAt(0)->centerX, 100.0 + d.x);
        EXPECT_EQ(specials->GetGuideAt(0)->centerY, 50.0 + d.y);
        EXPECT_EQ(specials->GetPerspectiveAt(0)->vanishPoints.at(0)->x, 400.0 + d.x);
        EXPECT_EQ(std::static_pointer_cast<ZTRulerParallel>(specials->GetList(kRulerKindParallel).at(0))->centerX, 7.0);
    };
    expectRulers(copy, "the copy");
    EXPECT_NE(GetLayerSpecialRulerManager(copy), GetLayerSpecialRulerManager(source));
    EXPECT_EQ(PointsOf(GetLayerRulerVectorManager(source)->FirstRuler()), kLine) << "the source keeps its own";
    EXPECT_EQ(GuideX(source), 100.0);
    SaveCanvas(file, *project, canvas);
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    // The source was appended first, so the rasterised copy is child 1.
    expectRulers(ChildOf(opened.canvas, 1), "opened again");
}

TEST_F(RulerLayerTest, TheRulerFlagIsBitZeroOfARulersFlagsAndClearForOtherKinds) {
    auto layer = AddRuler("r", kLine);
    auto* ruler = static_cast<ZTVectorRuler*>(GetLayerRulerVectorManager(layer)->FirstRuler());
    ASSERT_TRUE(ruler);
    EXPECT_TRUE(ruler->GetRulerFlag());
    // 0x6 has bit 0 clear and two other bits set. Setting the flag gives 0x7 and clearing it gives
    // 0x6 again, so the other bits must survive both calls.
    ruler->rulerFlags = 0x6;
    EXPECT_FALSE(ruler->GetRulerFlag());
    ruler->SetRulerFlag(true);
    EXPECT_EQ(ruler->rulerFlags, 0x7u);
    ruler->SetRulerFlag(false);
    EXPECT_EQ(ruler->rulerFlags, 0x6u);
    auto frame = AddFrame({{0, 0}, {10, 0}, {10, 10}});
    ZTVectorObject* shape = GetLayerVectorManager(frame)->FirstBalloon();
    ASSERT_TRUE(shape);
    // On a frame shape the setter leaves the answer false, and the shape's switch stays on.
    shape->SetRulerFlag(true);
    EXPECT_FALSE(shape->GetRulerFlag());
    EXPECT_TRUE(shape->IsSwitchOn());
}

// The canvas's rotation centre is written only by a canvas at load level 3, and read only for value 0.
TEST_F(RulerLayerTest, CanvasColumnsFollowTheLoadLevelAndTheValueArgument) {
    canvas->SetParameter(CanvasParam::kRulerOrigin, SPointD{1.5, 2.5});
    SaveCanvas(file, *project, canvas);
    const std::string stored = ".mode list\n.separator ,\nSELECT RulerRotateCenterX, RulerRotateCenterY FROM Canvas;\n";
    EXPECT_EQ(Ask(stored), "1.5,2.5\n");
    // A different centre is set and the canvas reported as changed, so a write at these levels
    // would show as 7,8 in the file.
    for (int32_t level : {1, 2}) {
        OpenedProject opened(file, level);
        ASSERT_TRUE(opened.canvas) << level;
        ASSERT_NE(opened.canvas->GetLoadLevel(), 3) << level;
        opened.canvas->SetParameter(CanvasParam::kRulerOrigin, SPointD{7, 8});
        opened.canvas->NotifyChanged();
        opened.Save();
        // The database is closed before the file is queried from outside.
        opened.db.Close();
        EXPECT_EQ(Ask(stored), "1.5,2.5\n") << "a canvas at load level " << level << " writes no centre";
    }
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        ASSERT_EQ(opened.canvas->GetLoadLevel(), 3);
        SPointD centre{};
        ASSERT_TRUE(opened.canvas->GetParameter(CanvasParam::kRulerOrigin, centre));
        EXPECT_EQ(centre.y, 2.5);
        // A non-zero value reads nothing and answers true.
        opened.canvas->SetParameter(CanvasParam::kRulerOrigin, SPointD{9, 9});
        // The row is bound to no table, and the centre is set to 9, unlike the stored 1.5. With
        // the value argument 1 the call has to succeed and leave the 9 in place.
        ZTDBTableRow unattached;
        EXPECT_TRUE(ZTRulerLayerUtility().ReadCanvasParameters(opened.canvas, &opened.db, &unattached, 1, nullptr,
                                                               nullptr));
        ASSERT_TRUE(opened.canvas->GetParameter(CanvasParam::kRulerOrigin, centre));
        EXPECT_EQ(centre.x, 9.0);
        // At load level 3 a removal is written too, and both columns become NULL.
        opened.canvas->RemoveParameter(CanvasParam::kRulerOrigin);
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask(".mode quote\nSELECT RulerRotateCenterX, RulerRotateCenterY FROM Canvas;\n"), "NULL,NULL\n")
        << "a removed centre is written as NULL";
}

// A frame folder on a canvas of two bytes a channel, with a child and a frame shape, is drawn, saved and opened
// again, and then draws as before: its children inside the frame, its line, nothing outside.
TEST_F(RulerLayerTest, AFrameFolderOnATwoByteCanvasIsSavedAndOpenedAndDrawsAsBefore) {
    constexpr int32_t kW = 200, kH = 100, kTwoBytes = 2;
    // The frame's drawers come from the temporary vector pool.
    struct SPoolHeld {
        SPoolHeld() { ZTTemporaryVector::CreateGlobal(); }
        ~SPoolHeld() { ZTTemporaryVector::DestroyGlobal(); }
    } pool;
    {
        // A project of its own, because the canvas needs another size and channel width than the
        // one the fixture holds.
        Project deep;
        auto at = NewCanvas(deep, kW, kH, kTwoBytes);
        ASSERT_TRUE(comicframetest::FrameFolderOverAChild(at));
        bool drawn = false;
        const testkit::Plane before = rendertest::DrawCanvas(at, &drawn);
        EXPECT_TRUE(drawn);
        SaveCanvas(file, deep, at);
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        EXPECT_EQ(opened.canvas->GetChannelBytes(), kTwoBytes);
        const testkit::Plane after = rendertest::DrawCanvas(opened.canvas, &drawn);
        EXPECT_TRUE(drawn) << "opened";
        // Equal bytes alone would also hold for two blank drawings, so the three places below pin
        // down what must be there. At takes the row first: 150 fits the width of 200 but not the
        // height of 100.
        EXPECT_EQ(before.bytes, after.bytes);
        EXPECT_EQ(after.At(40, 60)[3], 255) << "a child inside the frame";
        EXPECT_EQ(after.At(40, 20)[3], 255) << "the frame line";
        EXPECT_EQ(after.At(90, 150)[3], 0) << "a child outside the frame";
    }
}
