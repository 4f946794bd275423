// The plug-in tables of gradation fill layers and free-standing gradations: layer creation through a folder
// handle, the shape and transparency settings, single colour and redraw, node setting, and the handles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTGradationFillPlugIn.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/render/ZTGradation.h"
#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"

using namespace projecttest;

namespace {

// Each test starts with a 300 by 200 canvas, a folder handle on its root and the two function
// tables. The fixture releases only the folder handle; layer, fill and gradation handles made in a
// test are released by that test.
class GradationFillPlugInTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        RegisterCommonParameterFactory(0);
        RegisterGradationFillLayerUtility();
        canvas = NewCanvas(project, 300, 200);
        folder = new ZTWrapLayer(canvas->GetLayerManager()->GetRoot(), canvas);
        fills = GetGradationFillFunctions();
        gradations = GetGradationFunctions();
    }
    void TearDown() override {
        ReleaseWrapper(folder);
        ProjectTest::TearDown();
    }
    // The length 3 is passed with the name, so the terminating zero is not counted. Gives null
    // when the table refuses the index; otherwise the caller releases the handle.
    ZTWrapLayer* NewFill(int32_t index = -1) {
        const char16_t name[] = u"sky";
        return fills->CreateGradationFillLayer(folder, index, name, 3);
    }

    Project project;
    std::shared_ptr<ZTCanvas> canvas;
    ZTWrapLayer* folder = nullptr;
    SGradationFillFunctionsForPlugIn* fills = nullptr;
    SGradationFunctionsForPlugIn* gradations = nullptr;
};

} // namespace

TEST_F(GradationFillPlugInTest, TablesHoldTheirSizeAndEveryEntry) {
    // The size counts bytes and includes the slot it stands in: ten slots are the size and nine
    // entries, which is why the loop below runs from 1 to 9.
    EXPECT_EQ(fills->size, 10 * sizeof(void*));
    EXPECT_EQ(gradations->size, 4 * sizeof(void*));
    void* const* slots = reinterpret_cast<void* const*>(fills);
    for (int32_t i = 1; i <= 9; ++i) EXPECT_NE(slots[i], nullptr) << i;
    EXPECT_EQ(fills, GetGradationFillFunctions());
    // The gradation fill factory publishes its table in the layer table.
    SLayerFunctionsForPlugIn layerTable;
    BuildLayerFunctionsForPlugIn(layerTable);
    EXPECT_EQ(layerTable.GradationFillFunctions, static_cast<void*>(fills));
}

TEST_F(GradationFillPlugInTest, LayersAreMadeInFoldersOnly) {
    ZTWrapLayer* layer = NewFill();
    ASSERT_TRUE(layer);
    auto made = layer->GetLayer();
    EXPECT_EQ("sky", dbtest::Narrow(made->GetName()));
    EXPECT_EQ(300, made->GetRenderOffscreen()->GetWidth());
    EXPECT_EQ(200, made->GetRenderOffscreen()->GetHeight());
    EXPECT_EQ(1, fills->IsGradationFill(layer));
    ZTWrapLayer* second = NewFill(0);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetLayer(), canvas->GetLayerManager()->GetRoot()->GetChildAt(0));
    // Not a folder, an index past the end, a released handle.
    EXPECT_EQ(nullptr, fills->CreateGradationFillLayer(layer, -1, nullptr, 0));
    EXPECT_EQ(nullptr, NewFill(7));
    // A live handle to the wrong kind of layer: the three calls have to look at the layer's type
    // as well as the handle, and answer 0 or null.
    auto plain = new ZTWrapLayer(AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "r"), canvas);
    EXPECT_EQ(0, fills->IsGradationFill(plain));
    EXPECT_EQ(nullptr, fills->GetGradationFill(plain));
    EXPECT_EQ(0, fills->UpdateGradationFillLayer(plain));
    fills->Release(plain);
    fills->Release(second);
    fills->Release(second);  // a second release is ignored
    EXPECT_EQ(0, fills->IsGradationFill(second));
    EXPECT_EQ(nullptr, fills->CreateGradationFillLayer(nullptr, -1, nullptr, 0));
    fills->Release(layer);
}

TEST_F(GradationFillPlugInTest, ShapeSettings) {
    // The first four members are the arguments, the rest the expected record. For the linear shape
    // size1 is the length from start to end and size2 is not compared.
    struct Case {
        int32_t kind, repeat;
        double aspect, size;
        int32_t shape, repeatMode;
        double size1, size2;
    } cases[] = {
        {2, 1, 50, 40, 2, 1, 160, 80},    // an ellipse: radius 80 along the angle, 40 across
        {2, 2, 100, 40, 1, 2, 80, 80},    // a circle at aspect 100
        {0, 3, 50, 40, 0, 0, 40, 0},    // linear, 40 long; repeat 3 is no repeat
        {7, -1, 100, 25, 0, 0, 25, 0},  // any other kind is linear
    };
    for (const auto& c : cases) {
        auto info = CreateGradationFillInfo();
        // Sizes come out as diameters. With size 40 and aspect 50, size2 is 2 x 40 = 80 and size
        // is 80 / 0.5 = 160; at aspect 100 both are 80 and the shape becomes a circle.
        SetGradationFillShape(*info, c.kind, c.repeat, c.aspect, c.size, 30);
        EXPECT_EQ(c.shape, info->GetShape()) << c.kind << " " << c.aspect;
        EXPECT_EQ(c.repeatMode, info->repeatMode);
        if (c.shape != 0) {
            EXPECT_DOUBLE_EQ(c.size1, info->size) << c.kind << " " << c.aspect;
            EXPECT_DOUBLE_EQ(c.size2, info->size2);
        } else {
            EXPECT_NEAR(c.size1, std::hypot(info->endX - info->startX, info->endY - info->startY), 1e-9) << c.kind;
        }
        EXPECT_DOUBLE_EQ(30, info->angle);
    }
    // Through the table on a layer's shared record.
    ZTWrapLayer* layer = NewFill();
    ZTWrapGradationFill* fill = fills->GetGradationFill(layer);
    ASSERT_TRUE(fill);
    fills->SetFillShape(fill, 2, 1, 50, 40, 0);
    fills->SetFillStartPoint(fill, 12.5, 7);
    const auto record = GetGradationFillInfo(layer->GetLayer());
    EXPECT_DOUBLE_EQ(160, record->size);
    EXPECT_DOUBLE_EQ(12.5, record->startX);
    EXPECT_DOUBLE_EQ(7, record->startY);
    fills->Release(fill);
    fills->SetFillStartPoint(fill, 1, 1);  // released: nothing
    EXPECT_DOUBLE_EQ(12.5, record->startX);
    fills->Release(layer);
}

TEST_F(GradationFillPlugInTest, TransparencyCurveMakesABlackProfile) {
    auto info = CreateGradationFillInfo();
    ASSERT_TRUE(info->GetGradation());
    const int32_t before = info->GetGradation()->GetNodeCount();
    const double one[2] = {0, 10};
    SetGradationFillTransparencyCurve(*info, one, 1);  // one point: unchanged
    EXPECT_EQ(before, info->GetGradation()->GetNodeCount());
    SetGradationFillTransparencyCurve(*info, nullptr, 4);
    EXPECT_EQ(before, info->GetGradation()->GetNodeCount());
    // Pairs of position and transparency, both on a scale of 0 to 255. They become four nodes: the
    // inner two run from opacity 0 to 255 and the curve between them draws the profile, while the
    // outer two carry the end values.
    const double points[6] = {0, 40, 128, 200, 255, 250};
    SetGradationFillTransparencyCurve(*info, points, 3);
    const auto& g = *info->GetGradation();
    ASSERT_EQ(4, g.GetNodeCount());
    const int32_t positions[4] = {RoundToPosition15(0), RoundToPosition15(0.01), RoundToPosition15(0.99),
                                  RoundToPosition15(1.0)};
    // Opacity is 255 less the transparency: 255 - 40 = 215 at the start and 255 - 250 = 5 at the
    // end.
    const uint32_t opacity[4] = {215, 0, 255, 5};
    for (int32_t i = 0; i < 4; ++i) {
        const auto node = g.GetNode(i);
        EXPECT_EQ(positions[i], node->position) << i;
        EXPECT_EQ(opacity[i], uint32_t(node->opacity.Get8())) << i;
        EXPECT_EQ(ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)), node->color) << i;
        // A curve shapes the stretch from its node to the next, so the last node has none.
        EXPECT_EQ(i < 3, (node->flags & SGradationNode::HasCurve) != 0) << i;
    }
    const auto& curve = *g.GetNode(1)->curve;
    ASSERT_EQ(3u, curve.size());
    EXPECT_DOUBLE_EQ(128.0 / 255, curve[1].x);
    // The middle point (128, 200) turns into weight (255 - 200) / 255 = 55 / 255.
    EXPECT_DOUBLE_EQ(55.0 / 255, curve[1].y);
    // Weights on the outer stretches: node 2 starts at weight 1, so opacity 5 applies at once, and
    // node 0 is still at weight 0 at its second point, so 215 holds.
    EXPECT_DOUBLE_EQ(1.0, (*g.GetNode(2)->curve)[0].y);
    EXPECT_DOUBLE_EQ(0.0, (*g.GetNode(0)->curve)[1].y);
    // Transparencies outside 0..255 are taken to the nearer end.
    const double wild[4] = {0, -30, 255, std::numeric_limits<double>::quiet_NaN()};
    // -30 counts as transparency 0, and so does NaN, which compares false with both limits; both
    // ends get opacity 255.
    SetGradationFillTransparencyCurve(*info, wild, 2);
    EXPECT_EQ(255u, uint32_t(g.GetNode(0)->opacity.Get8()));
    EXPECT_EQ(255u, uint32_t(g.GetNode(3)->opacity.Get8()));
}

TEST_F(GradationFillPlugInTest, SingleColourShowsInTheRedrawnPixels) {
    ZTWrapLayer* layer = NewFill();
    ZTWrapGradationFill* fill = fills->GetGradationFill(layer);
    // Channels are 32 bits wide. 0x80808080 is the byte 0x80 repeated four times and comes back as
    // 128 in an 8-bit pixel.
    fills->SetSingleColor(fill, 0xFFFFFFFFu, 0x80808080u, 0u);
    const auto record = GetGradationFillInfo(layer->GetLayer());
    EXPECT_TRUE(record->IsSingleColor());
    EXPECT_EQ(1, fills->UpdateGradationFillLayer(layer));
    const auto p = rendertest::ReadPixel(*layer->GetLayer()->GetRenderOffscreen(), 150, 100);
    EXPECT_EQ(255u, p.c[2]);  // red (colour bytes blue, green, red)
    EXPECT_EQ(128u, p.c[1]);
    EXPECT_EQ(0u, p.c[0]);
    fills->Release(fill);
    fills->Release(layer);
}

TEST_F(GradationFillPlugInTest, GradationNodes) {
    ZTWrapGradation* handle = gradations->CreateGradation();
    ASSERT_TRUE(handle);
    const auto& g = *handle->GetGradation();
    EXPECT_EQ(0, g.GetNodeCount());
    double none[2] = {0, 0};
    // Index equal to the count at 1.5: refused, nothing added.
    EXPECT_EQ(0, gradations->SetGradationNode(handle, 0, 0, 0, 0, 0, 0, 0, 1.5, 0, none));
    EXPECT_EQ(0, g.GetNodeCount());
    // The arguments after the index are the main and sub colour switches, red, green, blue,
    // opacity, position, point count and points.
    EXPECT_EQ(1, gradations->SetGradationNode(handle, 0, 0, 0, 0xFFFFFFFFu, 0, 0, 0x80000000u, 0.25, 0, nullptr));
    // Index 5 is beyond the one existing node and adds a second one instead of failing; at 0.75 it
    // lands after the node at 0.25.
    EXPECT_EQ(1, gradations->SetGradationNode(handle, 5, 1, 1, 0, 0, 0, 0xFFFFFFFFu, 0.75, 0, nullptr));
    ASSERT_EQ(2, g.GetNodeCount());
    EXPECT_EQ(ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)), g.GetNode(0)->color);
    EXPECT_EQ(0x80000000u, g.GetNode(0)->opacity.Get32());
    EXPECT_EQ(SGradationNode::UseMainColor, g.GetNode(1)->flags);  // the main flag wins over the sub flag
    // An existing node takes the new position and, with 40 points, 32 of them.
    std::vector<double> points;
    for (int32_t i = 0; i < 40; ++i) points.insert(points.end(), {i / 40.0, 0.5});
    EXPECT_EQ(1, gradations->SetGradationNode(handle, 0, 0, 1, 0, 0, 0, 0, 0.5, 40, points.data()));
    const auto node = g.GetNode(0);
    EXPECT_EQ(RoundToPosition15(0.5), node->position);
    EXPECT_EQ(SGradationNode::UseSubColor | SGradationNode::HasCurve, node->flags);
    ASSERT_TRUE(node->curve);
    ASSERT_EQ(32u, node->curve->size());
    // The last point kept is given y 1.0 in the node's own copy, where the caller has 0.5, so the
    // curve ends at the full weight.
    EXPECT_DOUBLE_EQ(1.0, (*node->curve)[31].y);
    // Seen failing first: the caller's 32nd point was written (a constant array crashed).
    EXPECT_DOUBLE_EQ(0.5, points[2 * 31 + 1]);
    EXPECT_DOUBLE_EQ(0.5, points[2 * 32 + 1]);
    // The 78 values not listed are zero, so the y of the 32nd point is 0 before the call and must
    // be 0 after it.
    static const double kConstant[80] = {0.1, 0.2};
    EXPECT_EQ(1, gradations->SetGradationNode(handle, 1, 0, 0, 0, 0, 0, 0, 0.9, 40, kConstant));
    ASSERT_TRUE(g.GetNode(1)->curve);
    EXPECT_DOUBLE_EQ(1.0, (*g.GetNode(1)->curve)[31].y);
    EXPECT_DOUBLE_EQ(0.0, kConstant[2 * 31 + 1]);
    gradations->Release(handle);
    EXPECT_EQ(0, gradations->SetGradationNode(handle, 0, 0, 0, 0, 0, 0, 0, 0.5, 0, nullptr));
}

TEST_F(GradationFillPlugInTest, ANegativeNameLengthMakesNoLayer) {
    // Counting the root's children shows that a refused call leaves no layer behind, which the
    // null result alone would not.
    const int32_t before = PlugInLayerOf(folder)->GetChildCount();
    const char16_t name[] = u"sky";
    EXPECT_EQ(nullptr, fills->CreateGradationFillLayer(folder, -1, name, -1));
    // The length is refused for itself, with or without a name; a null name of length 0 is
    // accepted below.
    EXPECT_EQ(nullptr, fills->CreateGradationFillLayer(folder, -1, nullptr, -5));
    EXPECT_EQ(before, PlugInLayerOf(folder)->GetChildCount());
    ZTWrapLayer* made = fills->CreateGradationFillLayer(folder, -1, nullptr, 0);
    ASSERT_TRUE(made);
    fills->Release(made);
}
