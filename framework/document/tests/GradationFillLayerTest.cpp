// Gradation fill layers: blocks drawn through the layer equal the record drawn into a fresh image, reduced
// levels, per-level drawing while moving, single colour, thumbnails, and the stored operation codes.
#include <gtest/gtest.h>

#include <string>

#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/PythonOracle.h"

using namespace projecttest;
using rendertest::ReadPixel;
using testkit::Sqlite3;

namespace {

// Pixels that differ between two images of one layout over rect (absent blocks read as nothing).
int32_t Differences(ZTVOffscreen& a, ZTVOffscreen& b, const SRect& rect) {
    int32_t n = 0;
    // Samples every third pixel in both directions, 20,000 points for 600 by 300. A result of 0
    // speaks for those points only.
    for (int32_t y = rect.top; y < rect.bottom; y += 3)
        for (int32_t x = rect.left; x < rect.right; x += 3) {
            const auto p = ReadPixel(a, x, y), q = ReadPixel(b, x, y);
            // Colours count even where alpha is 0, so both images must agree on what a transparent
            // pixel holds.
            if (p.alpha != q.alpha || p.c[0] != q.c[0] || p.c[1] != q.c[1] || p.c[2] != q.c[2]) ++n;
        }
    return n;
}

// Gives each test a 600 by 300 canvas and one gradation layer that is not yet in the layer tree.
// Tests that save or render it must append it to the root first.
class GradationFillLayerTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        RegisterCommonParameterFactory(0);
        RegisterGradationFillLayerUtility();
        RegisterMonochromeFillLayerUtility();
        project = std::make_unique<Project>();
        canvas = NewCanvas(*project, 600, 300);
        root = canvas->GetLayerManager()->GetRoot();
        layer = NewGradationFillLayer(canvas, 600, 300, 600, 300);
        // This is the layer's own record, not a copy: changes made through it show in what the
        // layer draws and reports.
        info = GetGradationFillInfo(layer);
        info->startX = 50, info->startY = 20, info->endX = 500, info->endY = 260;
        info->DropTable();
    }
    // Lets go of the record, layers and canvas before the project they were made from, and runs
    // the base teardown last.
    void TearDown() override {
        info.reset();
        layer.reset();
        root.reset();
        canvas.reset();
        project.reset();
        ProjectTest::TearDown();
    }
    // Draws the record straight into a cleared image, past the layer and its mipmap, to give a
    // reference picture. A scale of 0.5 with a 300 by 150 image is the whole fill at half size.
    std::shared_ptr<ZTVOffscreen> Direct(int32_t width, int32_t height, double scale) {
        auto image = rendertest::MakeImage(width, height, 1, 33);
        ZTVOffscreen::ClearRect(image.get(), image->GetBounds());
        info->RenderFill(image, 0, 0, image->GetBounds(), scale);
        return image;
    }

    DBFile file = FileInRoot("gradation.clip");
    std::unique_ptr<Project> project;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTLayer> root, layer;
    std::shared_ptr<ZTGradationFillInfo> info;
};

} // namespace

TEST_F(GradationFillLayerTest, BlocksAndLevelsEqualTheRecordDrawnDirectly) {
    EXPECT_TRUE(IsGradationFillLayer(layer));
    EXPECT_FALSE(IsSingleColorFillLayer(layer));
    EXPECT_EQ(GetFillLayerColor(layer), ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)));
    auto mipmap = layer->GetRenderMipmap();
    // The loops and lookups below use levels 1 and 2, so the test cannot go on with fewer.
    ASSERT_EQ(mipmap->GetLevelCount(), 3);
    auto base = mipmap->GetBaseLevel();
    // The getter returns the operation installed on the layer; the second pair of brackets calls
    // it with layer, rectangle and level.
    GetLayerDrawToRenderMipmap(layer)(layer, SRect{0, 0, 600, 300}, 0);
    // A clean block is one whose pixels are up to date, so this shows that the draw covered the
    // whole level.
    EXPECT_TRUE(base->IsRectClean(0, 0, 600, 300));
    auto direct = Direct(600, 300, 1.0);
    EXPECT_EQ(Differences(*base, *direct, base->GetBounds()), 0);
    // The sum equals twice the first value exactly when both pixels match, so this asks whether
    // red, green or blue channel 0 differs between two far corners.
    EXPECT_NE(ReadPixel(*base, 20, 10).c[0] + ReadPixel(*base, 590, 290).c[0], 2 * ReadPixel(*base, 20, 10).c[0])
        << "a gradation, not one colour";
    // The reduced levels carry the raster's box reduction of level 0.
    for (int32_t level = 1; level < 3; ++level) {
        auto image = mipmap->GetLevel(level);
        EXPECT_TRUE(image->IsRectClean(0, 0, image->GetWidth(), image->GetHeight())) << level;
        auto reduced = rendertest::MakeImage(image->GetWidth(), image->GetHeight(), 1, 33);
        // Reduces the finished level 0 with the raster's own code, so level 0 must already be
        // drawn at this point.
        ASSERT_EQ(ZTVOffscreen::ReducePow2(reduced.get(), reduced->GetBounds(), base.get(), MipmapLevelScale(level)), 1);
        EXPECT_EQ(Differences(*image, *reduced, image->GetBounds()), 0) << level;
    }
    // While the layer moves, level 1 is drawn straight at its own scale.
    layer->SetSelected(true);
    uint32_t changed = 0;
    // With 0 as the fourth argument the fill enters its moving state and the effect level is
    // fixed; the later call with 1 removes that parameter.
    GradationFillMoveOffsetAndExpand(layer, 600, 300, 0, changed);
    EXPECT_TRUE(info->IsMoving());
    EXPECT_TRUE(layer->HasParameter(LayerParam::kEffectLevelFixed));
    auto level1 = mipmap->GetLevel(1);
    EXPECT_FALSE(level1->IsBlockClean(0)) << "the move dropped the pixels";
    // The rectangle is in pixels of level 1, half the canvas size each way.
    GetLayerDrawToRenderMipmap(layer)(layer, SRect{0, 0, 300, 150}, 1);
    auto half = Direct(300, 150, 0.5);
    EXPECT_EQ(Differences(*level1, *half, level1->GetBounds()), 0);
    GradationFillMoveOffsetAndExpand(layer, 600, 300, 1, changed);
    EXPECT_FALSE(layer->HasParameter(LayerParam::kEffectLevelFixed));
    // Set again by hand, since the call above has already removed it and the next step must be
    // seen to remove it itself.
    layer->SetParameterUInt(LayerParam::kEffectLevelFixed, 1);
    bool grew = false;
    layer->FixOffsetAndExpand(600, 300, grew, nullptr);  // through the installed operation
    EXPECT_FALSE(info->IsMoving());
    EXPECT_FALSE(layer->HasParameter(LayerParam::kEffectLevelFixed));
    SRect bound;
    // With both offsets equal and an empty rectangle passed in, the area to redraw is still the
    // whole canvas.
    EXPECT_EQ(GradationFillRenderBoundForLayerMove(layer, 600, 300, SPoint{0, 0}, SRect{}, SPoint{0, 0}, bound), 1u);
    EXPECT_EQ(bound, (SRect{0, 0, 600, 300}));
}

TEST_F(GradationFillLayerTest, SingleColourDrawsNothingAndReadsAsTheColour) {
    // Mode 1 makes the fill a single colour. The record is changed directly, so the update call
    // must follow before the layer is used.
    info->SetColorMode(1);
    info->SetColor(ZTRGBColor(uint8_t(10), uint8_t(200), uint8_t(30)));
    UpdateGradationFillLayer(layer);
    EXPECT_TRUE(IsSingleColorFillLayer(layer));
    EXPECT_EQ(GetFillLayerColor(layer).GetGreen8(), 200u);
    auto base = layer->GetRenderMipmap()->GetBaseLevel();
    GetLayerDrawToRenderMipmap(layer)(layer, SRect{0, 0, 600, 300}, 0);
    EXPECT_FALSE(base->IsBlockClean(0)) << "the mipmap operation draws nothing";
    // For a single colour this operation does the work, and the mipmap one leaves the blocks as
    // they were.
    GradationFillDrawToRenderOffscreen(layer, SRect{0, 0, 600, 300}, nullptr);
    EXPECT_TRUE(base->IsRectClean(0, 0, 600, 300));
    // The blocks are up to date yet hold no pixel memory, and reading a pixel still gives the full
    // colour. Code that goes to block memory directly must expect this.
    EXPECT_FALSE(base->IsBlockAllocated(0));
    const auto pixel = ReadPixel(*base, 100, 100);
    EXPECT_EQ(pixel.alpha, 255u);
    EXPECT_EQ(pixel.c[1], 200u);
    // A null argument is accepted and gives black.
    EXPECT_EQ(GetGradationFillSingleColor(nullptr), ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)));
}

TEST_F(GradationFillLayerTest, ThumbnailsFitTheCanvasShape) {
    auto target = rendertest::MakeImage(64, 64, 1, 33);
    // The drawn box is centred but does not follow the canvas ratio exactly: 400 by 100 and 1000
    // by 10 both fill 64 by 32, and 100 by 300 in a side of 40 fills 24 by 40.
    const struct {
        int32_t canvasWidth, canvasHeight, side;
        SRect drawn;
    } cases[] = {{400, 100, 64, SRect{0, 16, 64, 48}},
                 {1000, 10, 64, SRect{0, 16, 64, 48}},
                 {100, 300, 40, SRect{8, 0, 32, 40}},
                 {300, 300, 40, SRect{0, 0, 40, 40}}};
    for (const auto& c : cases) {
        // The target is reused, so pixels of the case before would otherwise count as drawn.
        ZTVOffscreen::ClearRect(target.get(), target->GetBounds());
        EXPECT_EQ(GradationFillDrawRenderThumbnail(layer, target, SRect{0, 0, c.side, c.side}, 1, c.canvasWidth,
                                                   c.canvasHeight),
                  1u);
        // The box edges are even numbers, so steps of 2 meet both the first pixel inside and the
        // first one past the far edge.
        for (int32_t y = 0; y < c.side; y += 2)
            for (int32_t x = 0; x < c.side; x += 2) {
                const bool inside = x >= c.drawn.left && x < c.drawn.right && y >= c.drawn.top && y < c.drawn.bottom;
                EXPECT_EQ(ReadPixel(*target, x, y).alpha != 0, inside)
                    << c.canvasWidth << "x" << c.canvasHeight << " at " << x << "," << y;
            }
    }
    auto plain = ZTLayer::Create(canvas);
    DrawGradationFillThumbnail(plain, target, SRect{0, 0, 8, 8}, 0, 0, 0, 0);
    // Channel 2 is red and channel 1 green in the order ReadPixel uses.
    EXPECT_EQ(ReadPixel(*target, 4, 4).c[2], 255u);
    EXPECT_EQ(ReadPixel(*target, 4, 4).c[1], 0u) << "no record: red";
    // Touching edges count as inside: right and bottom of 5 fit in 5, while a right edge of 6 does
    // not.
    EXPECT_TRUE(IsRectInsideRect(SRect{1, 1, 5, 5}, SRect{0, 0, 5, 5}));
    EXPECT_FALSE(IsRectInsideRect(SRect{1, 1, 6, 5}, SRect{0, 0, 5, 5}));
}

// A thumbnail drawn into an image of two bytes a channel holds what one of one byte holds, within rounding.
TEST_F(GradationFillLayerTest, AThumbnailOfTwoBytesAChannelIsTheOneOfOneByte) {
    for (const bool recoloured : {false, true}) {
        SCOPED_TRACE(recoloured ? "in the draw colours" : "in its own colours");
        // The layer is kept between the two passes, so the switch is set explicitly each time.
        SetLayerDrawColorEnable(layer, recoloured ? 1 : 0);
        if (recoloured) {
            SetLayerDrawColor(layer, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
            SetLayerSubDrawColor(layer, ZTRGBColor(uint8_t(240), uint8_t(230), uint8_t(220)));
        }
        auto narrow = rendertest::MakeImage(64, 64, 1, 33);
        auto wide = rendertest::MakeImage(64, 64, 2, 33);
        for (const auto& target : {narrow, wide})
            EXPECT_EQ(GradationFillDrawRenderThumbnail(layer, target, SRect{0, 0, 64, 64}, 1, 400, 100), 1u);
        int32_t worst = 0, shown = 0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const auto a = ReadPixel(*narrow, x, y), b = ReadPixel(*wide, x, y);
                if (a.alpha != 0) ++shown;
                // A wide value is compared by its upper byte: 0xC8C8 >> 8 is 0xC8, or 200. The
                // worst gap over alpha and colours is kept.
                worst = std::max(worst, std::abs(int32_t(a.alpha) - int32_t(b.alpha >> 8)));
                // Colours are compared only where the narrow image shows something.
                for (int32_t c = 0; c < 3 && a.alpha != 0; ++c)
                    worst = std::max(worst, std::abs(int32_t(a.c[c]) - int32_t(b.c[c] >> 8)));
            }
        // A 400 by 100 canvas draws a 64 by 32 box, 2048 pixels; asking for more than 1920 proves
        // the fill is there, so two blank images cannot pass.
        EXPECT_GT(shown, 64 * 30) << "the one-byte thumbnail shows the fill";
        EXPECT_LE(worst, 1);
    }
}

TEST_F(GradationFillLayerTest, StoredCodesInstallTheOperationsAgain) {
    // The SQL below finds the row by this name.
    layer->SetName(S("grad"));
    ASSERT_TRUE(root->AppendChild(layer));
    SaveCanvas(file, *project, canvas);
    // Each operation is stored as a number. The mipmap and offscreen codes, 32 and 60, differ from
    // the 30 of the others, and the last column shows that the record was saved too.
    EXPECT_EQ(Sqlite3(file.host, "SELECT DrawToRenderMipmapType, DrawToRenderOffscreenType, MoveOffsetAndExpandType, "
                                 "FixOffsetAndExpandType, RenderBoundForLayerMoveType, SetRenderThumbnailInfoType, "
                                 "DrawRenderThumbnailType, length(GradationFillInfo) > 0 FROM Layer WHERE LayerName = 'grad';\n"),
              "32|60|30|30|30|30|30|1\n");
    // The updates add up, as all cases use the same file: the third also has the mipmap code 30
    // from the second.
    const struct {
        const char* sql;
        bool mipmap;
    } files[] = {{"", true},
                 {"UPDATE Layer SET DrawToRenderMipmapType = 30 WHERE LayerName = 'grad';\n", true},
                 {"UPDATE Layer SET DrawToRenderOffscreenType = NULL WHERE LayerName = 'grad';\n", false}};
    for (const auto& f : files) {
        if (*f.sql) Sqlite3(file.host, f.sql);
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto read = opened.canvas->GetLayerManager()->GetRoot()->GetChildAt(0);
        ASSERT_TRUE(GetGradationFillInfo(read));
        EXPECT_EQ(GetGradationFillInfo(read)->endX, 500.0);
        // A stored 30 installs the same mipmap operation as 32. With no offscreen code the mipmap
        // operation is not installed either, although its own code is still in the row.
        EXPECT_EQ(GetLayerDrawToRenderMipmap(read) == &GradationFillDrawToRenderMipmap, f.mipmap) << f.sql;
        int32_t code = 0;
        if (!f.mipmap) continue;
        // Whether the file held 32 or 30, the layer reads back as 32.
        EXPECT_TRUE(read->GetParameterInt(LayerParam::kDrawToRenderMipmapType, code) && code == 32);
        // Drawn again through the reinstalled operation, as before the save.
        GetLayerDrawToRenderMipmap(read)(read, SRect{0, 0, 600, 300}, 0);
        // Uses the fixture's record, not the one read from the file, so a match shows that the
        // saved record draws the same fill.
        auto direct = Direct(600, 300, 1.0);
        auto base = read->GetRenderMipmap()->GetBaseLevel();
        EXPECT_EQ(Differences(*base, *direct, base->GetBounds()), 0);
    }
}

// A new gradation fill shows through the renderer without being drawn by hand, in both colour modes, and
// again after a move has ended.
TEST_F(GradationFillLayerTest, ANewFillShowsThroughTheRendererAndAfterAMove) {
    ASSERT_TRUE(root->AppendChild(layer));
    // Compares the renderer's view with the record drawn directly. Both byte arrays must have one
    // layout, since they are walked by a single index.
    const auto expectView = [&](const char* what) {
        bool drawn = false;
        const auto view = rendertest::DrawCanvas(canvas, &drawn);
        EXPECT_TRUE(drawn) << what;
        const auto direct = rendertest::PlaneOf(*Direct(600, 300, 1.0), SRect{0, 0, 600, 300});
        int32_t differ = 0;
        // A byte may be off by 1 for rounding on the way through the renderer; larger gaps are
        // counted.
        for (size_t i = 0; i < view.bytes.size(); ++i) differ += std::abs(int32_t(view.bytes[i]) - direct.bytes[i]) > 1;
        EXPECT_EQ(differ, 0) << what << ": of " << view.bytes.size() << " bytes";
    };
    expectView("just made");
    uint32_t changed = 0;
    layer->SetSelected(true);
    GradationFillMoveOffsetAndExpand(layer, 600, 300, 0, changed);
    GradationFillMoveOffsetAndExpand(layer, 600, 300, 1, changed);
    bool grew = false;
    // The move is over only after this call, which clears the moving state; the view must then be
    // complete again without a manual draw.
    layer->FixOffsetAndExpand(600, 300, grew, nullptr);
    expectView("after a move");
    info->SetColorMode(1);
    info->SetColor(ZTRGBColor(uint8_t(10), uint8_t(200), uint8_t(30)));
    UpdateGradationFillLayer(layer);
    bool drawn = false;
    const auto view = rendertest::DrawCanvas(canvas, &drawn);
    // The row comes first: 150, 300 is the middle of the 600 by 300 canvas. The bytes run red,
    // green, blue, alpha, unlike the channel order of ReadPixel.
    const uint8_t* p = view.At(150, 300);
    EXPECT_EQ(int32_t(p[0]), 10);
    EXPECT_EQ(int32_t(p[1]), 200);
    EXPECT_EQ(int32_t(p[2]), 30);
    EXPECT_EQ(int32_t(p[3]), 255) << "one colour";
}
