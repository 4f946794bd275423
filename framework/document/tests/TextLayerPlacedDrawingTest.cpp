// A text layer drawn through a placement transform: the same glyphs as without one, carried by the
// transform (a move and a quarter turn, the layer's own transform and one of an animation folder), the
// placed layout's offset and box, and a layer without a transform drawn as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/tests/ComposerTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/document/text/ZTTextLayerManager.h"
#include "framework/document/text/ZTTextLayout.h"
#include "framework/document/text/ZTTextObject.h"
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTVOffscreen.h"

namespace composertest {
namespace {

using projecttest::Project;

// Ids of the layer parameters the tests set. The transform record and the placement rectangle go
// together on the layer that is to be moved. The mark goes on the folder and is 1 when the folder,
// not the text layer, carries the transform.
constexpr uint32_t kTransform = 2100, kPlacementRect = 2130, kAnimationMark = 2000;
// The text's box on the canvas.
const SRect kBox{20, 10, 120, 50};

// Holds a project with one 200 by 160 canvas and its root layer. Tests make their text layers
// through AddText and compare what Drawn returns before and after a placement is set.
class TextLayerPlacedDrawingTest : public ComposerTest {
protected:
    // The order matters: the global parameter manager exists before the parameter kinds are
    // registered, and both steps come before the project and canvas whose layers use those
    // parameters.
    void SetUp() override {
        ComposerTest::SetUp();
        ZTProjectParameterManager::CreateGlobal();
        RegisterCommonParameterFactory(0);
        RegisterTextLayerUtility();
        project = std::make_unique<Project>();
        canvas = projecttest::NewCanvas(*project, 200, 160);
        root = canvas->GetLayerManager()->GetRoot();
    }
    void TearDown() override {
        // Layers, canvas and project go in that order, the reverse of their making, and before the
        // global parameter manager, so that nothing holding parameters outlives it.
        root.reset();
        canvas.reset();
        project.reset();
        ZTProjectParameterManager::DestroyGlobal();
        ComposerTest::TearDown();
    }
    // A text layer in the folder whose one object is laid out by the text layout in kBox.
    std::shared_ptr<ZTLayer> AddText(const std::shared_ptr<ZTLayer>& folder, int32_t wrap = 0, int32_t alignment = 0) {
        auto layer = BuildTextLayer(canvas, 200, 160, SLayerColorType{}, 1);
        EXPECT_TRUE(folder->AppendChild(layer));
        // The layer comes from BuildTextLayer with a text object already at index 0, so the object
        // is styled here and not added.
        auto object = GetTextLayerManager(layer)->GetTextObject(0);
        object->SetFont(std::make_shared<ZTFont>(ZTString(u"QvSquare"), 16, 0));
        object->SetColor(std::make_shared<ZTRGBColor>(uint8_t(200), uint8_t(40), uint8_t(10)));
        object->SetPlainText(ZTString(u"AgB"));
        object->SetEngineMode(1000);
        object->SetWrapInFrame(wrap);
        object->SetFrameAlignment(alignment);
        object->SetFrame(kBox);
        return layer;
    }

    std::unique_ptr<Project> project;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTLayer> root;
};

// Draws the whole layer image and returns it row by row, so pixel (x, y) is at y * width + x, the
// index ExpectCarried uses. The full rectangle is marked updated first because tests draw the same
// layer again after changing its placement.
std::vector<rendertest::Pixel> Drawn(const std::shared_ptr<ZTLayer>& layer) {
    auto offscreen = layer->GetRenderOffscreen();
    offscreen->MarkRectUpdated(0, 0, offscreen->GetWidth(), offscreen->GetHeight());
    TextDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    std::vector<rendertest::Pixel> out;
    for (int32_t y = 0; y < offscreen->GetHeight(); ++y)
        for (int32_t x = 0; x < offscreen->GetWidth(); ++x) out.push_back(rendertest::ReadPixel(*offscreen, x, y));
    return out;
}

// Counts pixels with any alpha at all, so the faint antialiased edges of a glyph count as much as
// its solid middle.
int32_t Inked(const std::vector<rendertest::Pixel>& pixels) {
    int32_t n = 0;
    for (const auto& p : pixels) n += p.alpha != 0;
    return n;
}

// The placed drawing against the model: each pixel's centre taken back through the matrix to the pixel
// of the plain drawing it shows. Alpha within one level (the turn resamples antialiased edges); the
// colour where both are opaque.
void ExpectCarried(const std::vector<rendertest::Pixel>& plain, const std::vector<rendertest::Pixel>& placed,
                   const double matrix[6], int32_t width, int32_t height) {
    // The matrix holds two rows of three: x' = m[0]x + m[1]y + m[2] and y' = m[3]x + m[4]y + m[5].
    // A matrix with no inverse fails the assertion, which leaves this helper but not the test that
    // called it.
    double inverse[6];
    ASSERT_TRUE(InvertAffine(matrix, inverse));
    int32_t off = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Centres, not corners, are carried back, or a turn would pick the neighbouring pixel.
            // With a move of (5, 7), pixel (10, 20) has its centre at (10.5, 20.5), which goes
            // back to (5.5, 13.5) and so to plain pixel (5, 13).
            const double cx = x + 0.5, cy = y + 0.5;
            const int32_t sx = int32_t(std::floor(inverse[0] * cx + inverse[1] * cy + inverse[2]));
            const int32_t sy = int32_t(std::floor(inverse[3] * cx + inverse[4] * cy + inverse[5]));
            rendertest::Pixel want;
            // A source outside the plain image leaves the default pixel as the expected one, so
            // the placed drawing must show nothing there.
            if (sx >= 0 && sy >= 0 && sx < width && sy < height) want = plain[size_t(sy * width + sx)];
            const rendertest::Pixel& got = placed[size_t(y * width + x)];
            // Widened to a signed type before subtracting, so that a smaller alpha less a larger
            // one gives a negative number and does not wrap.
            if (std::abs(int64_t(want.alpha) - int64_t(got.alpha)) > 1) {
                // Five mismatches are reported singly and the rest just counted, which keeps a
                // wholly misplaced drawing from flooding the log. The check of the count at the
                // end still fails the test.
                if (++off <= 5) {
                    ADD_FAILURE() << "alpha at " << x << "," << y << ": " << got.alpha << " for " << want.alpha;
                }
                continue;
            }
            if (want.alpha != 255 || got.alpha != 255) continue;
            for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(double(want.c[c]), double(got.c[c]), 1.0) << x << "," << y;
        }
    EXPECT_EQ(off, 0) << "pixels off by more than one level";
}

TEST_F(TextLayerPlacedDrawingTest, APlacedLayerShowsThePlainDrawingCarriedByThePlacement) {
    struct Case {
        const char* name;
        int32_t kind;
        double angle;
        bool animation;
        SPoint layerOffset;
    } cases[] = {{"a move", 0, 0, false, {0, 0}},
                 {"a quarter turn", 1, 90, false, {0, 0}},
                 {"a half turn", 1, 180, false, {0, 0}},
                 {"the folder's move", 0, 0, true, {6, -4}},
                 {"the folder's quarter turn", 1, -90, true, {6, -4}}};
    // Every case gets a new folder and text layer, so the transform and mark of one case cannot
    // reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = projecttest::AddFolder(canvas, root, c.name);
        auto layer = AddText(folder);
        const auto plain = Drawn(layer);
        // Two empty images would agree under any matrix, so the plain drawing must first prove to
        // have glyphs.
        ASSERT_GT(Inked(plain), 40) << "glyphs drawn without a placement";

        // The box's size about its centre, put at (90, 80); the placement rectangle is the box.
        auto record = ZTResizableImageInfo::Create(c.kind, 100, 40, 90, 80);
        record->SetAngle(c.angle);
        auto& holder = c.animation ? folder : layer;
        holder->SetParameter(kTransform, record);
        holder->SetParameter(kPlacementRect, kBox);
        folder->SetParameterUInt(kAnimationMark, c.animation ? 1 : 0);
        // The offset is set after the plain drawing was taken, so plain is the picture at offset
        // zero and the matrix below has to account for the offset.
        layer->SetOffset(c.layerOffset.x, c.layerOffset.y);
        const auto placed = Drawn(layer);

        // Canvas point q lands at P(q - box corner + offset) - offset.
        const SPoint o = c.layerOffset;
        // GetAffineMatrix adds the record's transform to the matrix it is given, so the shift to
        // box coordinates goes in first. With offset (6, -4) it is (6 - 20, -4 - 10) = (-14, -14).
        // For a pure move the offset cancels out again below; for a turn it does not, which is
        // what the folder's quarter turn checks.
        double matrix[6] = {1, 0, double(o.x - kBox.left), 0, 1, double(o.y - kBox.top)};
        ASSERT_TRUE(record->GetAffineMatrix(matrix, 1.0));
        matrix[2] -= o.x;
        matrix[5] -= o.y;
        ExpectCarried(plain, placed, matrix, 200, 160);
    }
}

// The bounding box of the inked pixels.
SRect InkBox(const std::vector<rendertest::Pixel>& pixels, int32_t width) {
    // Starts inside out so that the first inked pixel sets all four edges; with no ink it stays
    // inside out. Right and bottom are exclusive: a lone pixel at x = 7 gives 7 to 8.
    SRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i].alpha == 0) continue;
        const int32_t x = int32_t(i) % width, y = int32_t(i) / width;
        box = SRect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
    return box;
}

TEST_F(TextLayerPlacedDrawingTest, AScaledPlacementDrawsTheTextAtItsScale) {
    for (const auto& [sx, sy] : {std::pair{2.0, 2.0}, {0.5, 0.5}, {1.5, 0.75}}) {
        SCOPED_TRACE(testing::Message() << sx << " x " << sy);
        auto layer = AddText(root);
        const SRect plain = InkBox(Drawn(layer), 200);
        // The centre is at x = 100 so that the doubled box, 200 wide, spans 0 to 200 and just fits
        // the canvas.
        auto record = ZTResizableImageInfo::Create(0, 100, 40, 100, 80);
        record->SetScale(sx, sy);
        layer->SetParameter(kTransform, record);
        layer->SetParameter(kPlacementRect, kBox);
        const SRect placed = InkBox(Drawn(layer), 200);
        double matrix[6] = {1, 0, double(-kBox.left), 0, 1, double(-kBox.top)};
        ASSERT_TRUE(record->GetAffineMatrix(matrix, 1.0));
        // The glyphs laid out at the scale: their box is the plain one scaled, to a pixel or two.
        const double left = matrix[0] * plain.left + matrix[2], top = matrix[4] * plain.top + matrix[5];
        // Without a turn the matrix has no cross terms, so its diagonal and shift are enough. At
        // scale 2 the shift in x is -40, and the box's left edge 20 goes to 2 * 20 - 40 = 0, its
        // right edge 120 to 200.
        const double right = matrix[0] * plain.right + matrix[2], bottom = matrix[4] * plain.bottom + matrix[5];
        EXPECT_NEAR(placed.left, left, 2);
        EXPECT_NEAR(placed.top, top, 2);
        EXPECT_NEAR(placed.right, right, 2);
        EXPECT_NEAR(placed.bottom, bottom, 2);
    }
}

TEST_F(TextLayerPlacedDrawingTest, ABackgroundIsTheBoxCarriedByThePlacement) {
    for (const double angle : {0.0, 90.0, 30.0}) {
        SCOPED_TRACE(angle);
        auto layer = AddText(root);
        auto object = GetTextLayerManager(layer)->GetTextObject(0);
        // With no characters the ink is the background alone, which makes the expected count
        // exact: 100 * 40 = 4000 pixels.
        object->SetPlainText(ZTString(u""));
        object->SetBackground(1);
        object->SetBackgroundColor(ZTRGBColor(uint8_t(30), uint8_t(60), uint8_t(90)));
        object->SetBackgroundOpacity(ZTChannel(uint8_t(255)));
        const auto plain = Drawn(layer);
        ASSERT_EQ(Inked(plain), (kBox.right - kBox.left) * (kBox.bottom - kBox.top)) << "the box filled";
        auto record = ZTResizableImageInfo::Create(0, 100, 40, 90, 80);
        record->SetAngle(angle);
        layer->SetParameter(kTransform, record);
        layer->SetParameter(kPlacementRect, kBox);
        const auto placed = Drawn(layer);
        double matrix[6] = {1, 0, double(-kBox.left), 0, 1, double(-kBox.top)};
        ASSERT_TRUE(record->GetAffineMatrix(matrix, 1.0));
        // Pixel centres within a hair of the turned edges may fall either side.
        if (angle == 30.0) {
            const int32_t inked = Inked(placed);
            // The tolerance is the perimeter of the box, 280, about one pixel for each unit of
            // edge. A pixel by pixel comparison is left to the two angles whose edges stay on the
            // pixel grid.
            EXPECT_NEAR(inked, Inked(plain), 2 * (100 + 40));
            continue;
        }
        ExpectCarried(plain, placed, matrix, 200, 160);
    }
}

TEST_F(TextLayerPlacedDrawingTest, WithoutAPlacementTheLayerDrawsItsObjectsImages) {
    auto layer = AddText(root);
    auto object = GetTextLayerManager(layer)->GetTextObject(0);
    const auto drawn = Drawn(layer);
    // The object's own drawing into a like image, at its box.
    auto alone = rendertest::MakeImage(200, 160, 1, layer->GetRenderOffscreen()->GetChannelOrder());
    // Drawn at the box corner by hand, which is where the layer must put the object when no
    // transform is set.
    object->DrawInto(alone, alone->GetBounds(), kBox.left, kBox.top, nullptr);
    ASSERT_GT(Inked(drawn), 40);
    for (int32_t y = 0; y < 160; ++y)
        for (int32_t x = 0; x < 200; ++x)
            ASSERT_EQ(drawn[size_t(y * 200 + x)].alpha, rendertest::ReadPixel(*alone, x, y).alpha) << x << "," << y;
    // A record of a free form places by the move alone.
    auto record = ZTResizableImageInfo::Create(2, 100, 40, 90, 80);
    layer->SetParameter(kTransform, record);
    // The box corner now lies at (-5, -7), and the move takes it to the origin, hence the expected
    // shift of (5, 7). The record's centre (90, 80) has no part in it.
    layer->SetParameter(kPlacementRect, SRect{-5, -7, 95, 33});
    const auto moved = Drawn(layer);
    const double shift[6] = {1, 0, 5, 0, 1, 7};
    ExpectCarried(drawn, moved, shift, 200, 160);
}

TEST_F(TextLayerPlacedDrawingTest, ThePlacedLayoutSitsInItsBoxByTheBoxAlignment) {
    struct Case {
        int32_t wrap, alignment;
    } cases[] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}};
    const SSize box{kBox.right - kBox.left, kBox.bottom - kBox.top};
    // Set by the unwrapped case, which must stay first in the table: the wrapped cases measure
    // their offsets from it.
    int32_t plainY = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wrap << " " << c.alignment);
        auto layer = AddText(root, c.wrap, c.alignment);
        auto object = GetTextLayerManager(layer)->GetTextObject(0);
        // The record's centre (50, 20) is the middle of the 100 by 40 box, so the placement moves
        // nothing and the offsets come from the layout alone.
        const SPlacedTextLayout placed = MakePlacedTextLayout(object, ZTResizableImageInfo::Create(0, 100, 40, 50, 20));
        ASSERT_TRUE(placed.layout);
        // The glyphs drawn at the offset lie inside the box, where the plain drawing puts them.
        SRect ink = GetTextLayoutBounds(placed.layout);
        ink.Offset(placed.x, placed.y);
        EXPECT_GE(ink.left, 0);
        EXPECT_GE(ink.top, 0);
        EXPECT_LE(ink.right, box.width);
        EXPECT_LE(ink.bottom, box.height);
        object->Render(nullptr, layer->GetRenderOffscreen());
        // The free height is read after Render, once the content has been laid out. With content
        // 16 high, room is 24: alignment 1 lowers the text by 12 and alignment 2 by 24.
        const int32_t room = box.height - object->GetContentSize().height;
        if (c.wrap == 0) plainY = placed.y;
        else EXPECT_EQ(placed.y, plainY + (c.alignment == 1 ? room / 2 : c.alignment == 2 ? room : 0));
    }
    EXPECT_FALSE(MakePlacedTextLayout(nullptr, nullptr).layout);
}

} // namespace
} // namespace composertest
