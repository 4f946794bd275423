// Ruler layers: their ruler objects saved and opened again, merged and moved with their layers, frame
// shapes turned into rulers, and the canvas's rotation centre read from a row that holds only its x.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/VectorTestKit.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorRuler.h"

using namespace projecttest;

namespace {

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
        auto manager = std::make_shared<ZTVectorManager>(layer, std::weak_ptr<ZTBrushStyleManager>(), vectortest::kRulers);
        ZTVectorRuler* ruler = manager->NewRuler(0);
        EXPECT_TRUE(ruler);
        vectortest::AddPoints(*ruler, points);
        SRect changed{0, 0, 0, 0};
        ruler->UpdateBounds(changed);
        layer->SetParameter(LayerParam::kRulerVectorData, manager);
        return layer;
    }
    std::shared_ptr<ZTLayer> AddFrame(const std::vector<SPointD>& points) {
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

std::vector<SPointD> PointsOf(const ZTVectorObject* object) {
    std::vector<SPointD> out;
    for (const ZTVectorCurve* c = object ? object->GetFirstCurve() : nullptr; c; c = c->GetNextLink())
        out.push_back(c->GetPoint());
    return out;
}

const std::vector<SPointD> kLine = {{10.5, 20.25}, {150.75, 80.5}};

} // namespace

TEST_F(RulerLayerTest, RulerObjectsAreSavedAndOpenedAgain) {
    AddRuler("ruler", kLine);
    auto gone = AddRuler("gone", kLine);
    gone->RemoveParameter(LayerParam::kRulerVectorData);
    AddRaster(canvas, root, "plain");
    SaveCanvas(file, *project, canvas);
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
    for (int32_t i : {1, 2}) {
        EXPECT_FALSE(GetLayerRulerVectorManager(ChildOf(opened.canvas, i))) << i;
        EXPECT_FALSE(HasRulerLayerContent(ChildOf(opened.canvas, i)));
    }
    MoveRulerLayerContent(ruler, 5, -2);
    EXPECT_EQ(PointsOf(manager->FirstRuler()), (std::vector<SPointD>{{15.5, 18.25}, {155.75, 78.5}}));

    // A copy gets rulers of its own; remove-absent drops them from a destination.
    auto copy = AddRaster(opened.canvas, opened.canvas->GetLayerManager()->GetRoot(), "copy");
    ZTProjectParameterManager::BroadcastCopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, ruler));
    ASSERT_TRUE(GetLayerRulerVectorManager(copy));
    EXPECT_NE(GetLayerRulerVectorManager(copy), manager);
    EXPECT_EQ(PointsOf(GetLayerRulerVectorManager(copy)->FirstRuler()), PointsOf(manager->FirstRuler()));
    auto remove = std::make_shared<ZTLayerCopyParameterInfo>(copy, ChildOf(opened.canvas, 2));
    remove->SetRemoveAbsent(1);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(remove);
    EXPECT_FALSE(GetLayerRulerVectorManager(copy));
    EXPECT_TRUE(copy->IsParameterRemoved(LayerParam::kRulerVectorData));
}

TEST_F(RulerLayerTest, MergingFollowsTheRangePrecedence) {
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
        auto source = AddRuler("s", kLine);
        SetLayerRulerRange(source, c.source);
        source->SetParameterUInt(LayerParam::kRulerFlag, 2);
        MergeRulerLayer(destination, source);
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
    source->SetSelectBit9(true);
    MergeRulerLayer(destination, source);
    EXPECT_FALSE(destination->HasParameter(LayerParam::kRulerValue) || destination->TestAttributeFlags(0x40) ||
                 destination->TestSelectBit9());
}

TEST_F(RulerLayerTest, MergedRulersKeepTheirCanvasPlace) {
    auto destination = AddRaster(canvas, root, "d");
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
    ruler->SetOffset(10, 0);
    ASSERT_TRUE(CopyComicFrameIntoRuler(ruler, frame));
    auto manager = GetLayerRulerVectorManager(ruler);
    ASSERT_TRUE(manager && manager->FirstRuler());
    EXPECT_EQ(PointsOf(manager->FirstRuler()), (std::vector<SPointD>{{10, 10}, {110, 10}, {110, 70}, {10, 70}}))
        << "10 pixels to the left";
    EXPECT_TRUE(manager->FirstRuler()->GetFlags() & ZTVectorObject::kRuler);
    EXPECT_EQ(manager->FirstRuler()->GetBounds().left, 10);

    // A plain vector layer adds nothing; an empty frame answers false, leaving at most an empty manager.
    auto plain = AddRaster(canvas, root, "vector");
    SetLayerVectorManager(plain, std::make_shared<ZTVectorManager>(plain, GetCanvasBrushStyleManager(canvas), 0));
    auto other = AddRaster(canvas, root, "other");
    EXPECT_FALSE(CopyComicFrameIntoRuler(other, plain));
    EXPECT_FALSE(GetLayerRulerVectorManager(other));
    EXPECT_FALSE(CopyComicFrameIntoRuler(other, AddFrame({})));
    EXPECT_FALSE(HasRulerLayerContent(other));

    // Merging a frame folder into a ruler layer turns its frame into rulers and takes its range 0.
    auto target = AddRaster(canvas, root, "target");
    SetLayerRulerRange(target, 2);
    MergeRulerLayer(target, frame);
    EXPECT_TRUE(HasRulerLayerContent(target));
    EXPECT_EQ(target->GetIntOrZero(LayerParam::kRulerValue), 0);
}

TEST_F(RulerLayerTest, ARowWithOnlyTheCentresXReadsYZero) {
    canvas->SetParameter(CanvasParam::kRulerOrigin, SPointD{12.5, -3.25});
    SaveCanvas(file, *project, canvas);
    Ask("UPDATE Canvas SET RulerRotateCenterY = NULL;\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    SPointD centre{-1, -1};
    ASSERT_TRUE(opened.canvas->GetParameter(CanvasParam::kRulerOrigin, centre));
    EXPECT_EQ(centre.x, 12.5);
    EXPECT_EQ(centre.y, 0.0);
}
