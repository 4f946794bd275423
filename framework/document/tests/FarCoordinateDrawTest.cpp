// Outlines and lines that reach far off the canvas draw what the same shapes from near by draw: the vector
// fill with a far vertex (plain and anti-aliased, past the sub-rows' 32 bits) and hairlines from far away,
// pixel for pixel against the near shape; and strokes on the vector layers of canvases of either depth.
#include <gtest/gtest.h>

#include "framework/document/brush/ZTBrushDraw.h"
#include "framework/document/brush/ZTDrawVectorFill.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/tests/BrushDrawTestKit.h"
#include "framework/document/tests/BrushPlotTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"

namespace {

using namespace brushdrawtest;

constexpr int32_t kSide = 256;

std::vector<uint16_t> FillMask(const std::vector<SPointD>& outline, int32_t antiAlias) {
    auto mask = brushplottest::Mask16(kSide, kSide);
    ZTDrawVectorFill fill;
    fill.SetTarget(mask, SRect{0, 0, kSide, kSide});
    fill.SetAntiAlias(antiAlias);
    fill.SetPolygon(outline);
    fill.Fill();
    return brushplottest::Read16(*mask).v;
}

// The corners at the given top, left and right, the rest near: the edges from the far corners are upright
// or level, so that a far and a near outline cross the canvas's rows at the same places.
std::vector<SPointD> Outline(double top, double left, double right) {
    return {{left, top},      {right, top},     {right, 40.3},   {230.6, 40.3},
            {230.6, 90.2},    {140.4, 240.7},   {60.2, 170.4},   {20.1, 120.9}, {left, 120.9}};
}

TEST(FarCoordinateDraw, AFillWithFarVerticesDrawsAsTheNearOutline) {
    const struct {
        const char* what;
        double top, left, right;
    } cases[] = {
        {"a top 1e9 above", -1e9, 10.25, 200.75},
        {"a top past the sub-rows' 32 bits", -6e8, 10.25, 200.75},
        {"corners far to the sides too", -1e9, -3e8, 5e8},
    };
    for (int32_t antiAlias : {0, 1}) {
        const std::vector<uint16_t> near = FillMask(Outline(-10.5, 10.25, 200.75), antiAlias);
        const std::vector<uint16_t> nearWide = FillMask(Outline(-10.5, -20.5, kSide + 20.5), antiAlias);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (antiAlias ? " anti-aliased" : ""));
            const std::vector<uint16_t>& reference = c.left < 0 ? nearWide : near;
            const std::vector<uint16_t> far = FillMask(Outline(c.top, c.left, c.right), antiAlias);
            ASSERT_EQ(far.size(), reference.size());
            size_t differing = 0, covered = 0;
            for (size_t i = 0; i < far.size(); ++i) {
                differing += far[i] != reference[i];
                covered += reference[i] != 0;
            }
            EXPECT_EQ(differing, 0u);
            EXPECT_GT(covered, 20000u);
        }
    }
}

// Hairline pixels of segments drawn into a 256 x 256 image.
testkit::Plane Hairlines(const std::vector<std::vector<SPointD>>& lines) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    for (const auto& points : lines) MakeStroke(*m, HardStyle(file), 3.0, points);
    auto target = ColorImage(kSide, kSide);
    ZTBrushDraw drawer;
    drawer.DrawVectorObjects(*m, target, target->GetBounds(), 0, 0, 0);
    return AlphaPlane(*target);
}

// A segment from A to B and the same line from far behind A: Bresenham's steps repeat with the line, so
// the pixels from A on are the same.
TEST(FarCoordinateDraw, HairlinesFromFarAwayDrawAsTheirNearPart) {
    const struct {
        const char* what;
        SPointD a, b;
    } cases[] = {
        {"shallow", {-5.0, 20.0}, {120.0, 70.0}},
        {"steep", {40.0, -7.0}, {90.0, 250.0}},
        {"falling", {300.0, 31.0}, {13.0, 200.0}},
        {"diagonal", {-1.0, 258.0}, {200.0, 57.0}},
        {"level", {-3.0, 128.0}, {100.0, 128.0}},
    };
    for (double distance : {1e5, 1e7, 1e9}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " from " + std::to_string(distance));
            const double dx = c.b.x - c.a.x, dy = c.b.y - c.a.y;
            // Whole copies of B - A behind A, so that the far end is a pixel corner of the same line.
            const double n = std::floor(distance / std::max(std::fabs(dx), std::fabs(dy)));
            const SPointD far{c.a.x - n * dx, c.a.y - n * dy};
            const testkit::Plane near = Hairlines({{c.a, c.b}});
            const testkit::Plane wide = Hairlines({{far, c.b}});
            EXPECT_EQ(CountDifferent(near, wide), 0);
            int32_t drawn = 0;
            for (uint8_t v : near.bytes) drawn += v != 0;
            EXPECT_GT(drawn, 90);
        }
    }
}

} // namespace

namespace {

// Strokes of a hard round brush (steps of one pixel) drawn into an image of the width whose left column is
// object x = left.
testkit::Plane Dabs(const std::vector<std::vector<SPointD>>& lines, double width, bool randomSize = false,
                    int32_t imageWidth = kSide, int32_t left = 0) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    auto style = HardStyle(file);
    if (randomSize) {
        // A random size: every dab draws a random number, and the steps follow the sizes.
        style->sizeEffector.SetFlags(ZTBrushParameterEffector::kEnabled | ZTBrushParameterEffector::kRandom);
        style->sizeEffector.SetMinimum(3, 0.3f);
    }
    auto target = ColorImage(imageWidth, kSide);
    ZTBrushDraw drawer;
    for (const auto& points : lines) {
        SBrushDrawParam param = ParamFor(target, target->GetBounds());
        param.originX = left;
        ZTVectorStroke* stroke = MakeStroke(*m, style, width, points);
        // One seed for every drawing of the stroke.
        stroke->SetSeed(12345);
        drawer.DrawStroke(stroke, param);
    }
    return ColorPlane(*target);
}

// A stroke whose first point lies far away: its dabs from the near end on are those of the stroke from
// there, the walk's phase kept (whole steps of one pixel behind the near end).
TEST(FarCoordinateDraw, AStrokeFromFarAwayDrawsAsItsNearPart) {
    const struct {
        const char* what;
        SPointD a, b;  // B - A of a whole length
    } cases[] = {
        {"shallow", {-6.37, 20.41}, {113.63, 70.41}},   // length 130
        {"steep", {40.29, -9.83}, {70.29, 30.17}},      // length 50, continued below
        {"falling", {290.13, 31.77}, {170.13, 191.77}}, // length 200
    };
    for (double distance : {1e5, 1e7}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " from " + std::to_string(distance));
            const double dx = c.b.x - c.a.x, dy = c.b.y - c.a.y;
            const double n = std::floor(distance / std::hypot(dx, dy));
            const SPointD far{c.a.x - n * dx, c.a.y - n * dy};
            const testkit::Plane near = Dabs({{c.a, c.b}}, 4.0);
            const testkit::Plane wide = Dabs({{far, c.b}}, 4.0);
            EXPECT_EQ(CountDifferent(near, wide), 0);
            int32_t drawn = 0;
            for (size_t i = 0; i < near.bytes.size(); i += 4) drawn += near.bytes[i] != 0;
            EXPECT_GT(drawn, 200);
        }
    }
}

// Dabs that draw random numbers are all walked, the unseen ones too: the dabs on the canvas are those of
// the stroke drawn where every dab is seen.
TEST(FarCoordinateDraw, DabsDrawingRandomNumbersAreAllWalked) {
    const SPointD a{-306.37, 20.41}, b{113.63, 70.41};
    for (const bool randomSize : {false, true}) {
        SCOPED_TRACE(randomSize ? "random sizes" : "plain");
        const testkit::Plane canvas = Dabs({{a, b}}, 4.0, randomSize);
        const testkit::Plane whole = Dabs({{a, b}}, 4.0, randomSize, 720, -400);
        int32_t differing = 0, drawn = 0;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                for (int32_t k = 0; k < 4; ++k) {
                    differing += canvas.At(y, x)[k] != whole.At(y, x + 400)[k];
                    drawn += k == 0 && canvas.At(y, x)[0] != 0;
                }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(drawn, 200);
    }
}

} // namespace

namespace {

// Two strokes drawn into the picture of a vector layer made for a canvas of `bytes` a channel.
testkit::Plane StrokesOnAVectorLayer(int32_t bytes) {
    projecttest::Project project;
    auto canvas = projecttest::NewCanvas(project, kSide, kSide, bytes);
    EnsureCanvasBrushStyleManager(canvas);
    auto layer = CreateVectorLayer(canvas, kSide, kSide, SLayerColorType{}, canvas->GetChannelBytes(), kSide, kSide,
                                   GetCanvasBrushStyleManager(canvas));
    EXPECT_TRUE(layer && canvas->GetLayerManager()->GetRoot()->AppendChild(layer));
    VectorFile file;
    auto m = file.Manager(kPlain);
    auto style = HardStyle(file);
    ZTBrushDraw drawer;
    for (const auto& points : {std::vector<SPointD>{{10.5, 20.5}, {240.5, 200.5}}, std::vector<SPointD>{{30.5, 230.5}, {220.5, 15.5}}}) {
        ZTVectorStroke* stroke = MakeStroke(*m, style, 6.0, points);
        stroke->SetSeed(12345);
        drawer.DrawStroke(stroke, ParamFor(layer->GetRenderOffscreen(), layer->GetRenderOffscreen()->GetBounds()));
    }
    return ColorPlane(*layer->GetRenderOffscreen());
}

} // namespace

// Vector layers draw on a canvas of two bytes a channel as on one of one byte: their picture is at the depth
// the brush kernels draw at, and the composite widens it.
TEST(FarCoordinateDraw, VectorStrokesDrawOnATwoByteCanvasAsOnAOneByteOne) {
    const testkit::Plane narrow = StrokesOnAVectorLayer(1), deep = StrokesOnAVectorLayer(2);
    int32_t drawn = 0;
    for (size_t i = 0; i < narrow.bytes.size(); i += 4) drawn += narrow.bytes[i] != 0;
    EXPECT_GT(drawn, 1000);
    EXPECT_EQ(CountDifferent(narrow, deep), 0);
}
