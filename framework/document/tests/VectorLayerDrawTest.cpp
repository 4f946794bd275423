// A vector layer drawn into its render offscreen: the split at a block border, identical pixels at every
// worker count and with layers sharing their styles drawn at once, transformed layers drawn through
// copies, balloon layers, the reference entry, and a failure in one half that leaves no thread behind.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushPatternStyle.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/parameters/ZTVectorLayerDraw.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/render/ZTDrawWorkerLimit.h"
#include "framework/document/tests/BrushDrawTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/foundation/ZTParallelLoop.h"

using namespace brushdrawtest;
using namespace projecttest;

namespace {

// Split borders lie at multiples of 256, so this size spans three columns and three rows of
// blocks, and the last ones are partial: 188 pixels wide (700 - 512) and 8 high (520 - 512).
constexpr int32_t kWidth = 700, kHeight = 520;

class VectorLayerDrawTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The pool of drawers is global. Making it here and destroying it in TearDown gives each
        // test a new one, so a drawer put in by one test, such as the failing one below, is not
        // picked up by the next.
        ZTTemporaryVector::CreateGlobal();
    }
    void TearDown() override {
        // Both worker settings are global and outlive the fixture, so they go back to 0 here and
        // the next test does not inherit them.
        SetDrawWorkerSetting(0);
        ZTParallelLoop::SetWorkerCount(0);
        ZTTemporaryVector::DestroyGlobal();
        ProjectTest::TearDown();
    }
    // A layer of the canvas's size holding the manager, its render offscreen all blocks with data.
    std::shared_ptr<ZTLayer> VectorLayer(const std::shared_ptr<ZTVectorManager>& manager) {
        auto layer = AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "V", kWidth, kHeight);
        auto target = ColorImage(kWidth, kHeight);
        {
            // A pixel written in each block gives the block its data; cleared, the blocks keep it.
            ZTVOffscreenAccessor a(target.get());
            EXPECT_TRUE(a.LockAll(1));
            for (int32_t i = 0; i < target->GetBlockCount(); ++i) {
                const SRect block = target->BlockRect(i);
                EXPECT_TRUE(a.PixelAddress(block.left, block.top));
                *a.AlphaAddress() = 1;
            }
        }
        // The braces above end the accessor's life before the image is cleared.
        ZTVOffscreen::ClearRect(target.get(), target->GetBounds());
        SRect data{0, 0, 0, 0};
        EXPECT_TRUE(target->GetDataBounds(data));
        // Intersect runs first and clips data in place, and the comparison then reads the clipped
        // rectangle. With the operands swapped, the unclipped bounds would be compared, and those
        // may reach past the image where a border block is partial.
        EXPECT_TRUE(data.Intersect(target->GetBounds()) && data == target->GetBounds());
        layer->SetRenderOffscreen(target, true);
        // With offset 0, 0 a position in the render offscreen equals the object's own coordinate;
        // the pixel checks in the tests depend on that.
        layer->SetRenderOffscreenOffset(0, 0);
        SetLayerVectorManager(layer, manager);
        return layer;
    }
    Project project;
    // The initializer uses project, so project has to stay declared above canvas: members are
    // built in the order of their declaration and destroyed in reverse.
    std::shared_ptr<ZTCanvas> canvas = NewCanvas(project, kWidth, kHeight);
    VectorFile file;
};

// Strokes, soft and hard, of many widths and fills over every block of the layer.
void Scene(VectorFile& file, ZTVectorManager& m) {
    uint32_t seed = 2024;
    auto next = [&seed](double range) {
        // A linear congruential step; unsigned arithmetic wraps modulo 2^32 by definition. Bits 8
        // to 23 become a fraction below 1, so the result lies from 0 to just under range. From
        // seed 2024 the first step leaves 133096527, whose bits give 61156, and with range 700 the
        // first x is about 653.2.
        seed = seed * 1103515245u + 1234567u;
        return double((seed >> 8) & 0xFFFF) / 65536.0 * range;
    };
    auto soft = HardStyle(file);
    soft->hardness = 0.4;
    soft->antiAlias = 1;
    for (int32_t i = 0; i < 3; ++i) {
        std::vector<SPointD> points;
        // Elements of a braced list are evaluated from left to right, so x takes its random number
        // before y with any compiler.
        for (int32_t k = 0; k < 4; ++k) points.push_back({next(kWidth), next(kHeight)});
        // next(255) stays below 255, so the conversion to uint8_t cannot overflow; the largest
        // channel value it gives is 254.
        MakeFill(m, PlainFill(file), points, ZTRGBColor(uint8_t(next(255)), uint8_t(next(255)), uint8_t(200)));
    }
    for (int32_t i = 0; i < 24; ++i) {
        std::vector<SPointD> points;
        for (int32_t k = 0; k < 3; ++k) points.push_back({next(kWidth), next(kHeight)});
        // Odd strokes share the one soft style and even ones get theirs from HardStyle; widths run
        // from 2 to just under 14.
        MakeStroke(m, i % 2 ? soft : HardStyle(file), 2 + next(12), points,
                   ZTRGBColor(uint8_t(next(255)), uint8_t(60), uint8_t(next(255))));
    }
}

// A drawer whose strokes fail.
struct FailingDraw : ZTBrushDraw {
    void DrawStroke(ZTVectorObject*, const SBrushDrawParam&) override { throw std::runtime_error("injected"); }
};

} // namespace

TEST(VectorLayerSplitTest, AreasAreCutAtTheNearestBlockBorderInside) {
    // The rows agree with this rule: take the middle of the longer side, round it to the nearest
    // multiple of 256, and cut there if that falls strictly inside. For 0 to 300 the middle 150
    // rounds to 256; for 10 to 200 the middle 105 rounds to 0, so there is no cut. The 600 by 600
    // row shows that equal sides are cut across the height.
    const struct {
        SRect area;
        bool split;
        SRect first, second;
    } cases[] = {
        {{0, 0, 300, 100}, true, {0, 0, 256, 100}, {256, 0, 300, 100}},
        {{0, 0, 255, 100}, false, {}, {}},
        {{0, 0, 600, 600}, true, {0, 0, 600, 256}, {0, 256, 600, 600}},
        {{10, 0, 200, 100}, false, {}, {}},
        // The midpoint 384 rounds to 512, which lies outside.
        {{256, 0, 512, 100}, false, {}, {}},
        {{100, 0, 900, 300}, true, {100, 0, 512, 300}, {512, 0, 900, 300}},
    };
    for (const auto& c : cases) {
        SRect first{0, 0, 0, 0}, second{0, 0, 0, 0};
        EXPECT_EQ(SplitAreaAt256(c.area, first, second), c.split) << c.area.left << " " << c.area.right;
        // Where no cut is expected the output rectangles stay unchecked, so the empty ones in the
        // table promise nothing about what the function leaves there.
        if (!c.split) continue;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST_F(VectorLayerDrawTest, EveryWorkerCountGivesThePixelsOfTheUnsplitDraw) {
    auto manager = file.Manager(kPlain);
    Scene(file, *manager);
    auto layer = VectorLayer(manager);
    const SRect all{0, 0, kWidth, kHeight};
    SetDrawWorkerSetting(0);
    DrawVectorObjectsOnThread(layer, all, nullptr);
    const auto unsplit = ColorPlane(*layer->GetRenderOffscreen());
    // Without this guard a draw that produced nothing would match later empty planes, and the
    // comparisons below would pass.
    ASSERT_GT(std::count_if(unsplit.bytes.begin(), unsplit.bytes.end(), [](uint8_t b) { return b == 255; }), 10000);
    for (int32_t workers : {1, 2, 8}) {
        SetDrawWorkerSetting(workers);
        ZTParallelLoop::SetWorkerCount(workers);
        // The render offscreen is not cleared between draws, so a match also shows that a draw
        // replaces what was in its area. If it painted on top, the partly covered edges of the
        // soft strokes would grow denser with each pass.
        DrawVectorObjectsOnThread(layer, all, nullptr);
        EXPECT_EQ(CountDifferent(unsplit, ColorPlane(*layer->GetRenderOffscreen())), 0) << workers << " workers";
        // A part drawn again over the whole gives the same pixels there.
        DrawVectorObjectsOnThread(layer, SRect{100, 50, 650, 400}, nullptr);
        EXPECT_EQ(CountDifferent(unsplit, ColorPlane(*layer->GetRenderOffscreen())), 0) << workers << " workers, part";
    }
    // After a finished draw neither unit may still hold a waiting rectangle. A drawer without a
    // first unit is passed over; when the first exists the second is used without a check of its
    // own, so the two are expected to come as a pair.
    for (const auto& drawer : ZTTemporaryVector::GetDrawers())
        EXPECT_FALSE(drawer->GetUnit(0) && (drawer->GetUnit(0)->IsRectPending() || drawer->GetUnit(1)->IsRectPending()));
    // Seven draws have run by now, one for the baseline and two for each of three worker counts; a
    // drawer kept per draw would push the pool past 2.
    EXPECT_LE(ZTTemporaryVector::GetDrawerPoolSize(), 2u) << "drawers come back to the pool";
}

// What a renderer does with the layers of one block each on a worker of its own: three layers sharing
// their brush styles (hard, soft and anti-aliased, sprayed, a tip) drawn at once, each split in two.
TEST_F(VectorLayerDrawTest, LayersSharingTheirStylesDrawAtOnceAsTheyDrawAlone) {
    auto tipImage = ZTVOffscreen::Create();
    tipImage->InitAlpha(10, 10, 1);
    {
        ZTVOffscreenAccessor a(tipImage.get());
        ASSERT_TRUE(a.LockAll(1));
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                // The tip is a diagonal ramp: the remainder runs from 0 to 9, so alpha runs from 0
                // to 225 and fits a byte. At x + y = 9 it is 225, and at x + y = 10 it falls back
                // to 0.
                ASSERT_TRUE(a.PixelAddress(x, y));
                *a.AlphaAddress() = uint8_t(25 * ((x + y) % 10));
            }
    }
    auto tip = ZTBrushPatternImage::Create(file.file.owner);
    tip->SetImage(tipImage);
    auto pattern = ZTBrushPatternStyle::Create(file.file.owner);
    pattern->SetImages({tip});
    auto tipped = HardStyle(file);
    tipped->styleFlag |= 0x10;
    tipped->patternStyle = pattern;
    auto sprayed = HardStyle(file);
    sprayed->sprayFlag = 1;
    sprayed->spraySizeBase = 7.0;
    const std::shared_ptr<ZTBrushStyle> styles[] = {HardStyle(file), RoundStyle(file, 0.4, 2), sprayed, tipped};
    const auto fill = PlainFill(file);
    std::vector<std::shared_ptr<ZTLayer>> layers;
    uint32_t seed = 77;
    auto next = [&seed](double range) {
        seed = seed * 1103515245u + 1234567u;
        return double((seed >> 8) & 0xFFFF) / 65536.0 * range;
    };
    for (int32_t l = 0; l < 3; ++l) {
        auto manager = file.Manager(kPlain);
        MakeFill(*manager, fill, {{next(kWidth), next(kHeight)}, {next(kWidth), next(kHeight)}, {next(kWidth), next(kHeight)}});
        for (int32_t i = 0; i < 16; ++i) {
            std::vector<SPointD> points;
            for (int32_t k = 0; k < 3; ++k) points.push_back({next(kWidth), next(kHeight)});
            // With 16 strokes and four styles, each style is used four times per layer. The seeds
            // 0 to 15 are set explicitly, so they do not depend on what MakeStroke would leave.
            MakeStroke(*manager, styles[i % 4], 3 + next(10), points)->SetSeed(uint32_t(i));
        }
        layers.push_back(VectorLayer(manager));
    }
    const SRect all{0, 0, kWidth, kHeight};
    std::vector<testkit::Plane> alone;
    for (const auto& layer : layers) {
        DrawVectorObjectsOnThread(layer, all, nullptr);
        alone.push_back(ColorPlane(*layer->GetRenderOffscreen()));
        // Clearing after the plane is taken makes the second round start blank; otherwise a layer
        // that the concurrent round failed to draw would still show its old pixels and pass.
        ZTVOffscreen::ClearRect(layer->GetRenderOffscreen().get(), all);
    }
    SetDrawWorkerSetting(2);
    ZTParallelLoop::SetWorkerCount(8);
    // Each index draws into the offscreen of its own layer, while the styles are common to the
    // three. The planes are read right after the loop, so For must not return before the three
    // calls have ended.
    ZTParallelLoop::For(3, [&](int32_t i) { DrawVectorObjectsOnThread(layers[size_t(i)], all, nullptr); });
    for (size_t i = 0; i < layers.size(); ++i) {
        EXPECT_GT(std::count_if(alone[i].bytes.begin(), alone[i].bytes.end(), [](uint8_t b) { return b != 0; }), 5000);
        EXPECT_EQ(CountDifferent(alone[i], ColorPlane(*layers[i]->GetRenderOffscreen())), 0) << "layer " << i;
    }
}

TEST_F(VectorLayerDrawTest, ATransformedLayerDrawsTransformedCopiesAndKeepsItsObjects) {
    auto manager = file.Manager(kPlain);
    MakeStroke(*manager, HardStyle(file), 4.0, {{100, 100}, {200, 100}});
    MakeFill(*manager, PlainFill(file), {{300.5, 300.5}, {350.5, 300.5}, {350.5, 350.5}, {300.5, 350.5}});
    auto layer = VectorLayer(manager);
    std::vector<std::string> before;
    for (int32_t list : {ZTVectorManager::kStroke, ZTVectorManager::kFill})
        for (ZTVectorObject* o = manager->GetList(list)->GetFirst(); o; o = o->GetNextLink()) before.push_back(Describe(*o));
    auto record = std::make_shared<ZTResizableImageInfo>();
    // The six values are two rows of a matrix: x' = 1 * x + 0 * y + 40 and y' = 0 * x + 1 * y +
    // 25.
    const double shift[6] = {1, 0, 40, 0, 1, 25};
    record->SetMatrix(shift);
    // The draw call takes no matrix, so this parameter is how the shift reaches it; it has to be
    // set before the draw.
    layer->SetParameter(2100, record);
    SetDrawWorkerSetting(8);
    ZTParallelLoop::SetWorkerCount(8);
    DrawVectorObjectsOnThread(layer, SRect{0, 0, kWidth, kHeight}, nullptr);
    const auto a = AlphaPlane(*layer->GetRenderOffscreen());
    // Positions are given as row, then column. The stroke from x 100 to 200 at y 100 moves to x
    // 140 to 240 at y 125, so row 125, column 190 is covered. The fill moves to x 340.5 to 390.5
    // and y 325.5 to 375.5, which takes in 350, 350 and leaves out 310, 310.
    EXPECT_EQ(*a.At(125, 190), 255) << "the stroke moved by (40, 25)";
    EXPECT_EQ(*a.At(100, 150), 0) << "nothing at its own place";
    EXPECT_EQ(*a.At(350, 350), 255) << "the fill moved too";
    EXPECT_EQ(*a.At(310, 310), 0);
    std::vector<std::string> after;
    for (int32_t list : {ZTVectorManager::kStroke, ZTVectorManager::kFill})
        for (ZTVectorObject* o = manager->GetList(list)->GetFirst(); o; o = o->GetNextLink()) after.push_back(Describe(*o));
    EXPECT_EQ(before, after) << "the layer's objects are unchanged";
}

TEST_F(VectorLayerDrawTest, ABalloonLayerDrawsItsBalloonsAndNothingOutsideTheOffscreenIsMarked) {
    auto balloons = file.Manager(kBalloons);
    ZTVectorBalloon* balloon = balloons->NewBalloon(0);
    ASSERT_TRUE(balloon);
    balloon->SetFillStyle(PlainFill(file));
    balloon->subColor = ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30));
    AddPoints(*balloon, {{50.5, 50.5}, {400.5, 50.5}, {400.5, 300.5}, {50.5, 300.5}});
    SRect changed{0, 0, 0, 0};
    balloon->UpdateBounds(changed);
    auto layer = VectorLayer(balloons);
    SetDrawWorkerSetting(8);
    DrawVectorObjectsOnThread(layer, SRect{0, 0, kWidth, kHeight}, nullptr);
    const auto a = AlphaPlane(*layer->GetRenderOffscreen());
    EXPECT_EQ(*a.At(200, 200), 255) << "the balloon's fill";
    // Row 400 is below the balloon, which ends near 300, and column 600 is right of its edge near
    // 400.
    EXPECT_EQ(*a.At(400, 600), 0);

    // A rectangle outside the render offscreen draws nothing.
    auto empty = file.Manager(kPlain);
    MakeStroke(*empty, HardStyle(file), 4.0, {{10, 10}, {90, 10}});
    auto other = VectorLayer(empty);
    // Preparing the layer wrote to its blocks, so the counts are reset first; a changed block
    // found afterwards comes from the draw.
    other->GetRenderOffscreen()->ResetChangeCounts();
    DrawVectorObjectsOnThread(other, SRect{2000, 2000, 2100, 2100}, nullptr);
    EXPECT_FALSE(other->GetRenderOffscreen()->HasChangedBlocks());
    // Row 10, column 50 lies on the stroke itself, so it would not be 0 had the stroke been drawn.
    EXPECT_EQ(*AlphaPlane(*other->GetRenderOffscreen()).At(10, 50), 0);
}

TEST_F(VectorLayerDrawTest, AFailureInOneHalfReachesTheCallerWithNoThreadLeft) {
    auto manager = file.Manager(kPlain);
    Scene(file, *manager);
    auto layer = VectorLayer(manager);
    SetDrawWorkerSetting(2);
    ZTParallelLoop::SetWorkerCount(2);
    auto failing = std::make_shared<FailingDraw>();
    ZTTemporaryVector::AddDrawer(failing);
    // The local pointer is dropped so that the test no longer holds the drawer when the draw goes
    // to the pool for one.
    failing.reset();
    // An exception that escapes a thread's function ends the process through std::terminate, so an
    // error raised on a worker has to be caught there and thrown again on the calling thread with
    // its type kept.
    EXPECT_THROW(DrawVectorObjectsOnThread(layer, SRect{0, 0, kWidth, kHeight}, nullptr), std::runtime_error);
    for (const auto& drawer : ZTTemporaryVector::GetDrawers()) EXPECT_FALSE(drawer->ThreadsRunning());
}

TEST_F(VectorLayerDrawTest, TheReferenceEntryDrawsTheWholeManagerAtTheLayersOffset) {
    auto manager = file.Manager(kPlain);
    auto erasing = HardStyle(file);
    erasing->compositeMode = 27;
    MakeStroke(*manager, HardStyle(file), 4.0, {{100, 100}, {200, 100}});
    MakeStroke(*manager, erasing, 4.0, {{100, 200}, {200, 200}});
    auto layer = VectorLayer(manager);
    for (int32_t skip : {0, 1}) {
        auto target = ColorImage(kWidth, kHeight);
        // A new target for each pass keeps the first result from hiding the second. The return
        // value is 1 for a layer with a vector manager and 0 for the raster layer below.
        EXPECT_EQ(DrawVectorLayerForReference(layer, target, target->GetBounds(), skip), 1);
        const auto a = AlphaPlane(*target);
        EXPECT_EQ(*a.At(100, 150), 255);
        EXPECT_EQ(*a.At(200, 150), 0) << "mode 27 erases on an empty target either way";
    }
    EXPECT_EQ(DrawVectorLayerForReference(AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "R"),
                                          ColorImage(10, 10), SRect{0, 0, 10, 10}, 0),
              0)
        << "a layer without vector data";
}

TEST_F(VectorLayerDrawTest, TheVectorDrawTypeInstallsTheRoutine) {
    auto layer = VectorLayer(file.Manager(kPlain));
    ZTVectorLayerUtility utility(1);
    utility.InstallDrawRoutine(layer, 10);
    // The stored function pointer is compared with the routine the other tests call; nothing is
    // drawn here.
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(layer), &DrawVectorObjectsOnThread);
}
