// The reference-layer renderer: only the chosen layers, everything inside them and the folders above them
// are drawn, folders through working images of their own; its options, levels and draw colours; and the
// dab area limiter reading its reference and coverage through it, alone and under a stroke.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/render/ZTLayerRenderForRefer.h"
#include "framework/document/tests/BrushDrawTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTBlockRender.h"

using namespace brushdrawtest;
using namespace projecttest;

namespace {

constexpr int32_t kSide = 64;

// The tree is root over folder and C, with A and B in the folder. Siblings added later lie on top,
// so B hides A from column 32, and C would hide both from column 48 if it were chosen.
class LayerRenderForReferTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        canvas = NewCanvas(project, kSide, kSide);
        root = canvas->GetLayerManager()->GetRoot();
        folder = ZTLayer::CreateWithOffscreen(canvas, kSide, kSide, 1, kSide, kSide);
        ASSERT_TRUE(root->AppendChild(folder));
        a = Painted(folder, 0, kSide, 200, 0, 0);
        b = Painted(folder, 32, kSide, 0, 200, 0);
        c = Painted(root, 48, kSide, 0, 0, 200);
    }
    // Paints an opaque strip over the full height, from column "from" up to but not including
    // "to". Because the strips span every row, looking at a single row is enough.
    std::shared_ptr<ZTLayer> Painted(const std::shared_ptr<ZTLayer>& parent, int32_t from, int32_t to, uint8_t r,
                                     uint8_t g, uint8_t bl) {
        auto layer = AddRaster(canvas, parent, "P", kSide, kSide);
        const ZTChannel full(uint8_t(255));
        ZTVOffscreen::FillRect(layer->GetRenderOffscreen().get(), SRect{from, 0, to, kSide}, ZTRGBColor(r, g, bl), &full);
        return layer;
    }
    // Expects a renderer that has already been prepared. It draws the tree from the root into a
    // new image each time, so no pixel is left over from an earlier call and one renderer can be
    // asked for several columns.
    rendertest::Pixel RenderAt(ZTLayerRenderForRefer& render, int32_t x) {
        auto target = rendertest::MakeImage(kSide, kSide, 1, 33);
        {
            // The inner scope destroys the accessor and the block renderer before the pixel is
            // read back.
            ZTVOffscreenAccessor access(target.get());
            access.Lock(1, target->GetBounds());
            ZTBlockRender blocks;
            render.RenderBlock(root, access, 0, 0, kSide, kSide, blocks);
        }
        return rendertest::ReadPixel(*target, x, 5);
    }

    // Members are destroyed in reverse order, so the fixture lets go of its layers and canvas
    // before the project goes.
    Project project;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTLayer> root, folder, a, b, c;
};

} // namespace

TEST_F(LayerRenderForReferTest, OnlyTheChosenLayersAndTheFoldersAboveThemAreDrawn) {
    // A (red) covers everything, B (green) from 32 and C (blue) from 48; looked at in 10, 40 and 60.
    using Rgb = std::array<uint32_t, 3>;
    const Rgb none{0, 0, 0}, red{200, 0, 0}, green{0, 200, 0}, blue{0, 0, 200};
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<ZTLayer>> chosen;
        // How many records Prepare should make: one for each layer on the way from the root to a
        // chosen layer, and one for each layer inside a chosen folder. Choosing A gives root,
        // folder and A, so 3; choosing the folder adds B and gives 4; choosing C gives root and C,
        // so 2. Naming A twice still gives 3.
        size_t records;
        Rgb at10, at40, at60;
    };
    // With only A chosen, red shows even at 40 and 60, where B and C would cover it. With the
    // folder chosen, 60 is green and not blue, since C lies outside the folder.
    const Case cases[] = {
        {"one layer in a folder", {a}, 3, red, red, red},
        {"the folder", {folder}, 4, red, green, green},
        {"a layer named twice", {a, a}, 3, red, red, red},
        {"the layer over the root", {c}, 2, none, none, blue},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ZTLayerRenderForRefer render;
        render.Prepare(k.chosen, 0);
        EXPECT_EQ(render.TempData().size(), k.records);
        for (const auto& [x, want] : {std::pair{10, k.at10}, std::pair{40, k.at40}, std::pair{60, k.at60}}) {
            const auto p = RenderAt(render, x);
            // Colour bytes are blue, green, red.
            EXPECT_EQ((Rgb{p.c[2], p.c[1], p.c[0]}), want) << "at " << x;
            // Alpha tells a place where nothing was drawn from one drawn in black, which the
            // colour alone could not.
            EXPECT_EQ(p.alpha, want == none ? 0u : 255u) << "at " << x;
        }
    }
}

TEST_F(LayerRenderForReferTest, OptionsAndLevels) {
    // A (red) at 10 in the first block, as each option and level leaves it.
    struct Case {
        const char* name;
        // Full opacity is 256, not 255. Half is 128, which turns an alpha of 255 into 127.5.
        int32_t opacity;
        uint32_t options;
        int32_t level;
        uint32_t alpha;
        // Left empty where only the alpha matters: at half opacity and where nothing is drawn.
        std::optional<std::array<uint32_t, 3>> rgb;
    };
    const Case cases[] = {
        {"half opacity", 128, 0, 0, 128, std::nullopt},
        {"children at full opacity", 128, ZTLayerRenderForRefer::kChildrenOpaque, 0, 255,
         std::array<uint32_t, 3>{200, 0, 0}},
        // Colour type {1, 0, 1} under the white rule draws the layer white.
        {"the white rule", 256, ZTLayerRenderForRefer::kWhiteRuleOnly, 0, 255, std::array<uint32_t, 3>{255, 255, 255}},
        {"folders from level 1", 256, 0, 1, 255, std::array<uint32_t, 3>{200, 0, 0}},
        // Folders made down to level 2 hold no level 3: nothing above the chosen layer is drawn.
        {"level 3", 256, 0, 3, 0, std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // All cases share layer A, so opacity and colour type are both set anew each time;
        // otherwise the white rule's type or the half opacity would carry over into the next case.
        a->SetOpacity(k.opacity);
        SetLayerColorType(a, k.options & ZTLayerRenderForRefer::kWhiteRuleOnly ? SLayerColorType{1, 0, 1}
                                                                                 : SLayerColorType{});
        ZTLayerRenderForRefer render;
        // Column 10 still falls on A at level 1, where the 64 pixels have shrunk to 32.
        render.mipmapLevel = k.level;
        render.Prepare({a}, k.options);
        const auto p = RenderAt(render, 10);
        // The tolerance of 1 takes in either rounding of 127.5.
        EXPECT_NEAR(double(p.alpha), double(k.alpha), 1.0);
        if (k.rgb) {
            EXPECT_EQ((std::array<uint32_t, 3>{p.c[2], p.c[1], p.c[0]}), *k.rgb);
        }
    }
}

// Asks for the draw colours directly, without rendering. The white rule replaces a layer's draw
// colour with white, except for a fill that takes the draw colour itself, and gives no colour at
// all to a layer of another colour type.
TEST_F(LayerRenderForReferTest, TheWhiteRuleSparesFillsThatTakeTheDrawColour) {
    // Every layer has colour type {1, 0, 1} and draw colour 10, 20, 30 switched on.
    const ZTRGBColor drawColour(uint8_t(10), uint8_t(20), uint8_t(30)), white(uint8_t(255), uint8_t(255), uint8_t(255));
    // The two fills differ only in the last argument: 1 makes the fill take the layer's draw
    // colour, 0 leaves it its own.
    auto takesColour = BuildMonochromeFillLayer(canvas, kSide, kSide, 1);
    auto ownColour = BuildMonochromeFillLayer(canvas, kSide, kSide, 0);
    ASSERT_TRUE(folder->AppendChild(takesColour));
    ASSERT_TRUE(folder->AppendChild(ownColour));
    struct Case {
        const char* name;
        std::shared_ptr<ZTLayer> layer;
        SLayerColorType type;
        uint32_t options;
        // Empty means that no draw colour is to be used, so the first flag must come back as 0 and
        // the colour is not looked at.
        std::optional<ZTRGBColor> want;
    };
    const Case cases[] = {
        {"a raster layer", a, {1, 0, 1}, 0, drawColour},
        {"a raster layer, white rule", a, {1, 0, 1}, ZTLayerRenderForRefer::kWhiteRuleOnly, white},
        {"another colour type, white rule", a, {1, 1, 1}, ZTLayerRenderForRefer::kWhiteRuleOnly, std::nullopt},
        {"a fill taking the draw colour, white rule", takesColour, {1, 0, 1}, ZTLayerRenderForRefer::kWhiteRuleOnly,
         drawColour},
        {"a fill of its own colour, white rule", ownColour, {1, 0, 1}, ZTLayerRenderForRefer::kWhiteRuleOnly, white},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The first three cases use the same raster layer, so its type has to be set again for
        // each of them. Colour and switch are set for every case, so a missing colour can only
        // come from the type and the options.
        SetLayerColorType(k.layer, k.type);
        SetLayerDrawColor(k.layer, drawColour);
        SetLayerDrawColorEnable(k.layer, 1);
        ZTLayerRenderForRefer render;
        render.Prepare({k.layer}, k.options);
        ZTRGBColor first, second;
        // Starting from -1, which is neither answer, shows that the call really wrote both flags.
        int32_t useFirst = -1, useSecond = -1;
        render.GetLayerDrawColors(k.layer, std::nullopt, first, second, useFirst, useSecond);
        EXPECT_EQ(useFirst, k.want ? 1 : 0);
        EXPECT_EQ(useSecond, 0);
        if (k.want) {
            EXPECT_EQ(first, *k.want);
        }
    }
}

namespace {

// With blocks of 256 pixels the second column of blocks is 44 pixels wide and the second row 4
// high, so the fills and strokes have to cope with partly used blocks.
constexpr int32_t kW = 300, kH = 260;

// Line art for the area limiter, over two blocks each way. In a folder: "art", a black box with lines 3 wide
// at 20 and 120 (inside: 23 to 120), and "bar", black rows 60 to 63 across it. At the root: "paper", white
// over everything, and "ink", a vector layer whose stroke crosses the box at row 90.
class ReferenceForLimiterTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // Created before any layer or stroke exists, and paired with the destruction in TearDown.
        ZTTemporaryVector::CreateGlobal();
        canvas = NewCanvas(project, kW, kH);
        root = canvas->GetLayerManager()->GetRoot();
        folder = ZTLayer::CreateWithOffscreen(canvas, kW, kH, 1, kW, kH);
        ASSERT_TRUE(root->AppendChild(folder));
        const ZTRGBColor black(uint8_t(0), uint8_t(0), uint8_t(0)), white(uint8_t(255), uint8_t(255), uint8_t(255));
        // Top, bottom, left and right line. Right and bottom edges are exclusive, so the inside
        // runs from 23 to 119 both ways, 97 pixels each.
        art = Painted(folder, "art", {{20, 20, 123, 23}, {20, 120, 123, 123}, {20, 20, 23, 123}, {120, 20, 123, 123}},
                      black);
        // The bar spans the whole width, so it also closes the box: an area started above it ends
        // at row 60.
        bar = Painted(folder, "bar", {{0, 60, kW, 64}}, black);
        paper = Painted(root, "paper", {{0, 0, kW, kH}}, white);
        auto manager = file.Manager(kPlain);
        // The stroke runs from edge to edge along row 90 and reaches about 4 pixels to either
        // side. It becomes the content of a layer only when its manager is handed over below.
        MakeStroke(*manager, HardStyle(file), 4.0, {{0, 90}, {double(kW), 90}});
        ink = AddRaster(canvas, root, "ink", kW, kH);
        SetLayerVectorManager(ink, manager);
    }
    void TearDown() override {
        // The shared vector goes before the base class tears down the project environment, the
        // reverse of the set-up.
        ZTTemporaryVector::DestroyGlobal();
        ProjectTest::TearDown();
    }
    std::shared_ptr<ZTLayer> Painted(const std::shared_ptr<ZTLayer>& parent, const char* name,
                                     const std::vector<SRect>& rects, const ZTRGBColor& colour) {
        auto layer = AddRaster(canvas, parent, name, kW, kH);
        const ZTChannel full(uint8_t(255));
        for (const SRect& r : rects) ZTVOffscreen::FillRect(layer->GetRenderOffscreen().get(), r, colour, &full);
        return layer;
    }
    // A limiter whose reference (and, with ink, the coverage image) the renderer draws.
    std::shared_ptr<ZTBrushAreaLimiter> Limiter(const std::vector<std::shared_ptr<ZTLayer>>& chosen, bool withInk,
                                                std::shared_ptr<ZTVOffscreen>& coverage) {
        auto renderer = std::make_shared<ZTLayerRenderForRefer>();
        renderer->Prepare(chosen, 0);
        SBrushAreaSettings settings;
        settings.tolerance = 10;
        auto limiter = std::make_shared<ZTBrushAreaLimiter>();
        // Handed back to the caller, who can then look at what was drawn into it. Null without
        // ink, and the test uses that to tell the two kinds of case apart.
        coverage = withInk ? ColorImage(kW, kH) : nullptr;
        if (withInk) {
            // Added after Prepare, because preparing empties this list; an ink layer put in
            // earlier would be lost.
            renderer->vectorLayers.push_back(ink);
            settings.flags = ZTBrushAreaLimiter::kRenderCoverage;
        }
        // The reference image starts out blank. What the limiter finds in it comes from the
        // renderer, so the chosen layers alone decide where the area ends.
        limiter->Configure(ColorImage(kW, kH), 0, 0, renderer, SRect{0, 0, kW, kH}, settings);
        limiter->SetCoverageImages(coverage, nullptr, 0, 0, 0);
        return limiter;
    }

    Project project;
    VectorFile file;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTLayer> root, folder, art, bar, paper, ink;
};

} // namespace

TEST_F(ReferenceForLimiterTest, TheLimiterSeesOnlyTheChosenLayers) {
    // Seed (70, 40) inside the box above the bar, square 200: at most {0, 0, 270, 240}.
    const SRect square{0, 0, 270, 240};
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<ZTLayer>> chosen;
        bool withInk;
        SRect want;  // with ink its bottom is where the ink starts
    };
    // The bar alone stops the area only downwards, so it keeps the square's full width of 270.
    // White paper over the box hides its lines, and with nothing chosen there are none; both leave
    // the whole square. In the ink case the 0 is a placeholder, filled in from the coverage image.
    const Case cases[] = {
        {"the box", {art}, false, {23, 23, 120, 120}},
        {"the box and its sibling", {art, bar}, false, {23, 23, 120, 60}},
        {"the folder", {folder}, false, {23, 23, 120, 60}},
        {"the sibling alone", {bar}, false, {0, 0, 270, 60}},
        {"the box under white paper", {art, paper}, false, square},
        {"nothing", {}, false, square},
        {"the box and the ink", {art}, true, {23, 23, 120, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::shared_ptr<ZTVOffscreen> coverage;
        auto limiter = Limiter(k.chosen, k.withInk, coverage);
        SRect found{0, 0, 0, 0};
        ASSERT_EQ(limiter->Prepare(70, 40, 200, found), 1);
        SRect want = k.want;
        if (coverage) {
            const auto a = AlphaPlane(*coverage);
            // Walks down the seed's column to the first row with ink. The bound on the height ends
            // the search if no ink was drawn, and the check against 91 then fails.
            int32_t top = 0;
            while (top < kH && *a.At(top, 70) == 0) ++top;
            ASSERT_GT(top, 80) << "the ink drawn into the coverage image";
            ASSERT_LT(top, 91);
            EXPECT_NE(*a.At(90, 200), 0) << "outside the box too, over the blocks the fill reached";
            // The bottom edge is exclusive, so the area must end exactly on the first inked row.
            // Measuring that row keeps the test independent of how the stroke's edge is rounded.
            want.bottom = top;
        }
        EXPECT_EQ(found, want);
    }
}

// At column 116 a radius of 7 reaches to 123, past the inner edge at 120, so an unlimited stroke
// would certainly mark the right line.
TEST_F(ReferenceForLimiterTest, AnAreaLimitedStrokeReadsItsReferenceThroughTheRenderer) {
    // Inside the box, 4 pixels from its right line, with a radius of 7: the box stops it unless white paper
    // over it is chosen too.
    const std::vector<SPointD> points = {{40.5, 40.5}, {116.0, 40.5}, {116.0, 110.0}};
    auto m = file.Manager(kPlain);
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<ZTLayer>> chosen;
        bool leaves;
    };
    const Case cases[] = {{"the box", {art}, false}, {"the box under white paper", {art, paper}, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::shared_ptr<ZTVOffscreen> coverage;
        auto target = ColorImage(kW, kH);
        ZTBrushDraw drawer;
        // No ink here, so the coverage image stays null and only the reference limits the stroke.
        drawer.SetAreaLimiter(Limiter(k.chosen, false, coverage), 0, 0);
        drawer.DrawStroke(MakeStroke(*m, HardStyle(file, true), 7.0, points), ParamFor(target, target->GetBounds()));
        const auto a = AlphaPlane(*target);
        int32_t outside = 0, inside = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                // The box's own lines count as outside, so a stroke that merely touches them
                // already fails the first case.
                const bool interior = x >= 23 && x < 120 && y >= 23 && y < 120;
                (interior ? inside : outside) += *a.At(y, x) != 0;
            }
        // Without this, a stroke that drew nothing at all would pass as one that stayed inside.
        EXPECT_GT(inside, 500);
        if (k.leaves) {
            EXPECT_GT(outside, 0);
        } else {
            EXPECT_EQ(outside, 0);
        }
    }
}

// The list's order is the drawing order: the later layer covers the earlier where they cross.
TEST_F(ReferenceForLimiterTest, VectorLayersAreDrawnInTheirOrderWithoutTheSpecialModes) {
    // "cross": blue down column 150 over the ink's red row 90, and an erasing stroke along row 200.
    auto manager = file.Manager(kPlain);
    const ZTRGBColor blue(uint8_t(0), uint8_t(0), uint8_t(255)), white(uint8_t(255), uint8_t(255), uint8_t(255));
    // Blue sets this stroke apart from the red ink, so the pixel at the crossing shows which layer
    // was drawn last.
    MakeStroke(*manager, HardStyle(file), 4.0, {{150, 0}, {150, double(kH)}}, blue);
    auto erasing = HardStyle(file);
    erasing->compositeMode = 27;
    MakeStroke(*manager, erasing, 4.0, {{20, 200}, {280, 200}});
    auto cross = AddRaster(canvas, root, "cross", kW, kH);
    SetLayerVectorManager(cross, manager);
    ZTLayerRenderForRefer render;
    // Filled before Prepare on purpose, to show that preparing drops what the list held.
    render.vectorLayers = {ink};
    render.Prepare({art}, 0);
    EXPECT_TRUE(render.vectorLayers.empty()) << "preparing starts a new list";
    // The raster layer among them has nothing to draw with.
    render.vectorLayers = {ink, art, cross};
    auto target = ColorImage(kW, kH);
    const ZTChannel full(uint8_t(255));
    // An opaque white ground makes an erasing stroke visible if it were applied: it would lower
    // the alpha, which has to be 255 at every point.
    ZTVOffscreen::FillRect(target.get(), target->GetBounds(), white, &full);
    // The rectangle ends at column 200 although the ink runs on to 300, so the point at 250 must
    // stay white.
    render.DrawVectorLayers(target, SRect{0, 0, 200, kH});
    using Rgb = std::array<uint32_t, 3>;
    struct Case {
        int32_t x, y;
        Rgb want;
        const char* why;
    };
    const Case cases[] = {
        {50, 90, {255, 0, 0}, "the ink"},
        {150, 90, {0, 0, 255}, "the later layer over the earlier"},
        {150, 30, {0, 0, 255}, "the cross"},
        {100, 200, {255, 255, 255}, "the erasing stroke left out"},
        {250, 90, {255, 255, 255}, "outside the rectangle"},
        {50, 30, {255, 255, 255}, "the raster layer draws nothing"},
    };
    for (const auto& k : cases) {
        const auto p = rendertest::ReadPixel(*target, k.x, k.y);
        EXPECT_EQ(p.alpha, 255u) << k.why;
        EXPECT_EQ((Rgb{p.c[2], p.c[1], p.c[0]}), k.want) << k.why;
    }
}
