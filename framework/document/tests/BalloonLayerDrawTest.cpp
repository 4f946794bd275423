// Balloon layers drawn into their render offscreen: the balloons, then the texts at their balloons'
// centres, in the stale part only; the balloon a text names counted over separate balloons; texts left out
// when suppressed or absent; the texts laid out again relative to their balloons; and a balloon layer with
// shapes and texts saved, opened and drawn to the same pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/document/tests/TextProjectTestKit.h"
#include "framework/document/tests/VectorTestKit.h"
#include "framework/document/text/ZTTextLayerManager.h"
#include "framework/raster/ZTVOffscreen.h"

namespace composertest {
namespace {

using projecttest::ChildOf;
using projecttest::DBFile;
using projecttest::OpenedProject;
using rendertest::Pixel;
using rendertest::ReadPixel;

constexpr int32_t kWidth = 300, kHeight = 200;
// The top of the 32-bit component range, used for colour and for alpha; it reads back from a pixel
// as 255.
constexpr uint32_t kFull = 0xFFFFFFFFu;

// Gives the tests a 300 by 200 canvas, one shared fill style and helpers that add balloons and
// texts with known places and colours, so that single pixels can be checked against exact values.
class BalloonLayerDrawTest : public TextProjectTest {
protected:
    BalloonLayerDrawTest() : TextProjectTest(kWidth, kHeight) {}
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterTextLayerUtility();
        RegisterBalloonLayerUtility(0);
    }
    // The base goes first because it provides the canvas. The global temporary vector must exist
    // before a balloon layer is drawn, or the draw call does nothing, and the style manager must
    // be ensured before it is fetched and used.
    void SetUp() override {
        TextProjectTest::SetUp();
        ZTTemporaryVector::CreateGlobal();
        EnsureCanvasBrushStyleManager(canvas);
        fill = GetCanvasBrushStyleManager(canvas)->FindOrAddFillStyle(*Plain());
    }
    // Undoes SetUp in reverse, letting go of the style while the canvas's project is still up.
    void TearDown() override {
        fill.reset();
        ZTTemporaryVector::DestroyGlobal();
        TextProjectTest::TearDown();
    }
    // Anti-aliasing is off so that a balloon's pixels hold its exact colour, which the tests
    // compare with 10 for red and 120 for blue.
    std::shared_ptr<ZTFillStyle> Plain() {
        auto style = ZTFillStyle::Create(shapes.file.owner);
        SFillStyleSettings s;
        s.antiAlias = 0;
        style->SetSettings(s);
        return style;
    }
    std::shared_ptr<ZTLayer> Balloons() {
        auto layer = CreateBalloonLayer(canvas, kWidth, kHeight, SLayerColorType{}, 1, kWidth, kHeight,
                                        GetCanvasBrushStyleManager(canvas));
        EXPECT_TRUE(root->AppendChild(layer));
        return layer;
    }
    // A filled balloon over the rectangle in dark blue; flags 1 join it to the balloon before.
    ZTVectorBalloon* AddBalloon(const std::shared_ptr<ZTLayer>& layer, const SRect& r, uint32_t flags = 0) {
        ZTVectorBalloon* balloon = GetLayerVectorManager(layer)->NewBalloon(0);
        EXPECT_TRUE(balloon);
        if (!balloon) return nullptr;
        balloon->balloonFlags |= flags;
        balloon->SetFillStyle(fill);
        balloon->subColor = ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(120));
        // The corners are pulled in by half a pixel to lie on pixel centres: {20, 20, 120, 100}
        // gives points from (20.5, 20.5) to (119.5, 99.5).
        const double l = r.left + 0.5, t = r.top + 0.5, rr = r.right - 0.5, b = r.bottom - 0.5;
        vectortest::AddPoints(*balloon, {{l, t}, {rr, t}, {rr, b}, {l, b}});
        SRect changed{0, 0, 0, 0};
        // This must follow the points, because the centre of the bounds is what texts are placed
        // from.
        balloon->UpdateBounds(changed);
        return balloon;
    }
    // Text object i: its box at offset from its balloon's centre, its image a block of one colour.
    void SetText(const std::shared_ptr<ZTLayer>& layer, int32_t i, int32_t balloon, SPoint offset, uint32_t red,
                 uint32_t green) {
        // Objects are appended until index i exists, so calls may skip indices, and a second call
        // for the same i overwrites that object.
        auto manager = GetTextLayerManager(layer);
        while (manager->GetTextObjectCount() <= i) manager->AppendTextObject();
        // One byte is enough to make the text non-empty, which matters to
        // SuppressBalloonTextDrawing.
        manager->SetTextBytes(std::make_shared<ZTData>("t", 1), i);
        auto object = manager->GetTextObject(i);
        object->SetFrameLink(balloon);
        // The frame is stored relative to the balloon's centre, not to the canvas: an offset of
        // (-5, -3) centres the 10 by 6 box on the balloon.
        object->SetFrame(SRect{offset.x, offset.y, offset.x + 10, offset.y + 6});
        auto image = rendertest::MakeImage(10, 6, 1, layer->GetRenderOffscreen()->GetChannelOrder());
        ZTVOffscreen::FillRect(image.get(), SRect{0, 0, 10, 6}, SVColorValue{red, green, 0}, &kFull);
        object->SetImage(image);
        object->SetContentSize(SSize{10, 6});
        // Comes last, so that drawing takes the block given above instead of laying the text out
        // anew.
        object->ClearContentStale();
    }
    // The whole offscreen is marked clean first; otherwise parts left stale by earlier steps would
    // be drawn as well and hide whether r alone was honoured.
    static void MarkStale(const std::shared_ptr<ZTLayer>& layer, const SRect& r) {
        auto o = layer->GetRenderOffscreen();
        o->MarkRectClean(0, 0, o->GetWidth(), o->GetHeight());
        o->MarkRectUpdated(r.left, r.top, r.right, r.bottom);
    }
    // Pixels go row by row, so (x, y) is found at y * width + x; the placement test relies on this
    // order.
    static std::vector<Pixel> All(ZTVOffscreen& image) {
        std::vector<Pixel> out;
        for (int32_t y = 0; y < image.GetHeight(); ++y)
            for (int32_t x = 0; x < image.GetWidth(); ++x) out.push_back(ReadPixel(image, x, y));
        return out;
    }

    vectortest::VectorFile shapes;
    std::shared_ptr<ZTFillStyle> fill;
};

// The pixels' components come blue, green, red.
uint32_t Red(const Pixel& p) { return p.c[2]; }
uint32_t Blue(const Pixel& p) { return p.c[0]; }

// The colour of transparent pixels is not looked at.
bool Same(const Pixel& a, const Pixel& b) {
    // Alpha must match in every case; colours count only where there is something to see.
    return a.alpha == b.alpha && (a.alpha == 0 || (a.c[0] == b.c[0] && a.c[1] == b.c[1] && a.c[2] == b.c[2]));
}

} // namespace

// The stale part ends at x = 140. The first balloon ends at 120 and lies within it, while the
// second starts at 180 and the unattached text at 150, so both must stay undrawn until the second
// pass marks everything stale.
TEST_F(BalloonLayerDrawTest, BalloonsThenTextsAtTheirCentresInTheStalePartOnly) {
    auto layer = Balloons();
    AddBalloon(layer, SRect{20, 20, 120, 100});
    AddBalloon(layer, SRect{180, 40, 260, 120});
    // About (70, 60). Reading it from the bounds keeps the pixel checks right however the
    // half-pixel corners are rounded.
    const SPoint first = GetLayerVectorManager(layer)->FirstBalloon()->GetBounds().Center();
    SetText(layer, 0, 0, SPoint{-5, -3}, kFull, 0);
    SetText(layer, 1, 0, SPoint{20, 10}, kFull, 0);
    // Index 7 names no balloon: the text stands at its offset from (0, 0).
    SetText(layer, 2, 7, SPoint{150, 170}, 0, kFull);
    auto offscreen = layer->GetRenderOffscreen();
    MarkStale(layer, SRect{0, 0, 140, kHeight});
    BalloonDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);

    auto at = [&](int32_t x, int32_t y) { return ReadPixel(*offscreen, x, y); };
    EXPECT_EQ(at(30, 90).alpha, 255u) << "the first balloon";
    EXPECT_EQ(Red(at(30, 90)), 10u);
    EXPECT_EQ(Red(at(first.x, first.y)), 255u) << "its first text, drawn over it";
    EXPECT_EQ(Red(at(first.x - 5, first.y - 3)), 255u);
    // One pixel left of the text block, where the balloon's own red of 10 must still show.
    EXPECT_EQ(Red(at(first.x - 6, first.y - 3)), 10u);
    // The block starts at offset (20, 10) and is 10 by 6, so (29, 15) is its last pixel.
    EXPECT_EQ(Red(at(first.x + 29, first.y + 15)), 255u) << "the second text naming the same balloon";
    EXPECT_EQ(at(200, 60).alpha, 0u) << "the second balloon lies in the part that was up to date";
    EXPECT_EQ(at(155, 172).alpha, 0u);
    EXPECT_TRUE(offscreen->IsRectClean(0, 0, kWidth, kHeight)) << "the whole rectangle is up to date";

    MarkStale(layer, offscreen->GetBounds());
    BalloonDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    EXPECT_EQ(at(200, 60).alpha, 255u);
    EXPECT_EQ(at(150, 170).c[1], 255u) << "the text of no balloon";
    EXPECT_EQ(at(159, 175).c[1], 255u);
    // The block covers x from 150 to 159, so 160 is the first column outside it.
    EXPECT_EQ(at(160, 175).alpha, 0u);
}

// Of the three balloons the middle one is joined to the first, so index 0 is the first and index 1
// the third. Index 2 already names nothing, though three objects exist. Indices out of range, a
// layer without balloons, a raster layer and a null layer give (0, 0).
TEST_F(BalloonLayerDrawTest, JoinedPartsCountOnceAndAnIndexOfNoBalloonGivesTheOrigin) {
    auto layer = Balloons();
    EXPECT_EQ(GetBalloonCenter(layer, 0), (SPoint{0, 0})) << "no balloons";
    AddBalloon(layer, SRect{0, 0, 40, 40});
    AddBalloon(layer, SRect{60, 0, 100, 40}, ZTVectorBalloon::kMember);
    AddBalloon(layer, SRect{0, 100, 80, 140});
    auto* objects = GetLayerVectorManager(layer)->FirstBalloon();
    const SPoint a = objects->GetBounds().Center();
    // Two links on from the first balloon, stepping over the joined part.
    const SPoint c = objects->GetNextLink()->GetNextLink()->GetBounds().Center();
    const struct {
        int32_t index;
        SPoint centre;
    } cases[] = {{0, a}, {1, c}, {2, {0, 0}}, {-1, {0, 0}}, {1000, {0, 0}}};
    for (const auto& k : cases) EXPECT_EQ(GetBalloonCenter(layer, k.index), k.centre) << k.index;
    EXPECT_NEAR(c.y, 120, 1);
    EXPECT_EQ(GetBalloonCenter(projecttest::AddRaster(canvas, root, "plain"), 0), (SPoint{0, 0}));
    EXPECT_EQ(GetBalloonCenter(nullptr, 0), (SPoint{0, 0}));

    // The text naming balloon 1 lands on the separate balloon, not on the joined part.
    SetText(layer, 0, 1, SPoint{0, 0}, kFull, 0);
    MarkStale(layer, layer->GetRenderOffscreen()->GetBounds());
    BalloonDrawToRenderOffscreen(layer, layer->GetRenderOffscreen()->GetBounds(), nullptr);
    EXPECT_EQ(Red(ReadPixel(*layer->GetRenderOffscreen(), c.x + 1, c.y + 1)), 255u);
    // Just inside where the block would start, near (80, 20), had the joined part been counted as
    // balloon 1.
    EXPECT_EQ(Red(ReadPixel(*layer->GetRenderOffscreen(), 81, 21)), 10u);
}

TEST_F(BalloonLayerDrawTest, SuppressedOrMissingTextsLeaveTheShapesAndWhatIsNotStaleIsLeftAlone) {
    auto layer = Balloons();
    AddBalloon(layer, SRect{20, 20, 120, 100});
    auto offscreen = layer->GetRenderOffscreen();
    const SPoint centre = GetBalloonCenter(layer, 0);
    // Empty texts suppress nothing.
    SuppressBalloonTextDrawing(layer);
    uint32_t value = 0;
    // With its text still empty the layer gets no parameter; once a text is set, the same call
    // stores the value 1.
    EXPECT_FALSE(layer->GetParameterUInt(LayerParam::kBalloonValue, value));
    SetText(layer, 0, 0, SPoint{0, 0}, kFull, 0);
    SuppressBalloonTextDrawing(layer);
    EXPECT_TRUE(layer->GetParameterUInt(LayerParam::kBalloonValue, value) && value == 1);
    MarkStale(layer, offscreen->GetBounds());
    BalloonDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    EXPECT_EQ(Red(ReadPixel(*offscreen, centre.x + 1, centre.y + 1)), 10u) << "the shape without its text";
    // Leaving out the texts still counts as a finished draw, so the rectangle is marked clean.
    EXPECT_TRUE(offscreen->IsRectClean(0, 0, kWidth, kHeight));

    // Nothing stale: nothing drawn, even with the texts back.
    layer->RemoveParameter(LayerParam::kBalloonValue);
    // The counts are cleared so that HasChangedBlocks tells of the next draw alone. The last draw
    // left everything clean, so the text does not appear although the suppressing parameter is
    // gone.
    offscreen->ResetChangeCounts();
    BalloonDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    EXPECT_FALSE(offscreen->HasChangedBlocks());
    EXPECT_EQ(Red(ReadPixel(*offscreen, centre.x + 1, centre.y + 1)), 10u);

    // Without text data the shapes are drawn and the rectangle marked.
    layer->RemoveParameter(LayerParam::kTextLayerManager);
    MarkStale(layer, offscreen->GetBounds());
    BalloonDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    EXPECT_EQ(ReadPixel(*offscreen, 30, 90).alpha, 255u);
    EXPECT_TRUE(offscreen->IsRectClean(0, 0, kWidth, kHeight));

    // Without a brush drawer, or without vector data, nothing is drawn or marked.
    ZTTemporaryVector::DestroyGlobal();
    MarkStale(layer, offscreen->GetBounds());
    BalloonDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    // The draw gives up before marking, so the block stays stale and can be drawn once a drawer
    // exists.
    EXPECT_FALSE(offscreen->IsBlockCleanAt(0, 0));
    // The global is brought back so that the missing vector data is the one thing that stops the
    // next draw, and so that TearDown has it to destroy. The layer is still stale from above.
    ZTTemporaryVector::CreateGlobal();
    layer->RemoveParameter(LayerParam::kVectorData);
    BalloonDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    EXPECT_FALSE(offscreen->IsBlockCleanAt(0, 0));
}

// The first box is shown at the balloon's centre plus (-10, -3), the second at its own coordinates
// because link -1 names no balloon. The changed rectangle is the union of both shown boxes, so it
// ends at (210, 156), while the stored frames do not move.
TEST_F(BalloonLayerDrawTest, TextsAreLaidOutAgainRelativeToTheirBalloons) {
    auto layer = Balloons();
    AddBalloon(layer, SRect{20, 20, 120, 100});
    const SPoint centre = GetBalloonCenter(layer, 0);
    SetText(layer, 0, 0, SPoint{-10, -3}, kFull, 0);
    SetText(layer, 1, -1, SPoint{200, 150}, kFull, 0);
    SRect changed{0, 0, 0, 0};
    RelayoutTextLayer(layer, changed);
    // Nothing is of this engine's mode, so the boxes keep their sizes; the first counts where it is shown.
    EXPECT_EQ(changed, (SRect{centre.x - 10, centre.y - 3, 210, 156}));
    auto manager = GetTextLayerManager(layer);
    EXPECT_EQ(manager->GetFrame(0), (SRect{-10, -3, 0, 3})) << "still held relative to the balloon";
    EXPECT_EQ(manager->GetFrame(1), (SRect{200, 150, 210, 156}));
}

TEST_F(BalloonLayerDrawTest, ABalloonLayerWithShapesAndTextsIsSavedOpenedAndDrawnAlike) {
    auto layer = Balloons();
    layer->SetName(dbtest::S("talk"));
    AddBalloon(layer, SRect{20, 20, 200, 120});
    auto manager = GetTextLayerManager(layer);
    // A new balloon layer already has text object 0, so none is appended.
    auto object = manager->GetTextObject(0);
    object->SetFont(std::make_shared<ZTFont>(ZTString(u"DejaVu Sans"), 14, 0));
    object->SetColor(std::make_shared<ZTRGBColor>(uint8_t(250), uint8_t(240), uint8_t(10)));
    object->SetPlainText(ZTString(u"Hey you"));
    object->SetEngineMode(1000);
    object->SetFrameLink(0);
    // A box of 120 by 30 about the balloon's centre, well within the shape, so the glyphs lie over
    // dark blue.
    object->SetFrame(SRect{-60, -15, 60, 15});
    auto offscreen = layer->GetRenderOffscreen();
    MarkStale(layer, offscreen->GetBounds());
    BalloonDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    // Taken before saving, as the picture the opened layer must reproduce.
    const std::vector<Pixel> before = All(*offscreen);
    int32_t yellow = 0;
    // Counts opaque pixels near the text's colour (250, 240, 10). The balloon's (10, 20, 120)
    // fails all three colour tests, so the shape adds nothing to the count.
    for (const Pixel& p : before) yellow += p.alpha == 255 && Red(p) > 200 && p.c[1] > 200 && Blue(p) < 100;
    EXPECT_GT(yellow, 20) << "the text over the balloon";

    const DBFile file = dbtest::FileInRoot("talk.clip");
    projecttest::SaveCanvas(file, *project, canvas);
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto reopened = ChildOf(opened.canvas, 0);
    ASSERT_TRUE(IsBalloonLayer(reopened, true));
    // The opened layer must have its draw function attached again, as a function is not something
    // the file can hold.
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(reopened), &BalloonDrawToRenderOffscreen);
    ASSERT_TRUE(GetTextLayerManager(reopened));
    EXPECT_EQ(GetTextLayerManager(reopened)->GetLayerType(), 1);
    // The link must survive the file, or the text would be placed from (0, 0) instead of the
    // balloon's centre.
    EXPECT_EQ(GetTextLayerManager(reopened)->GetFrameLink(0), 0);
    auto drawn = reopened->GetRenderOffscreen();
    // Everything is marked stale to force a fresh drawing from the opened shapes and texts, rather
    // than a comparison with pixels already there.
    MarkStale(reopened, drawn->GetBounds());
    BalloonDrawToRenderOffscreen(reopened, drawn->GetBounds(), nullptr);
    const std::vector<Pixel> after = All(*drawn);
    // Stops here when the sizes differ, since the loop below indexes both lists together.
    ASSERT_EQ(after.size(), before.size());
    int32_t differ = 0;
    for (size_t i = 0; i < after.size(); ++i) differ += !Same(after[i], before[i]);
    EXPECT_EQ(differ, 0);
}

} // namespace composertest

namespace composertest {

// Draws once without a placement and once with a plain move, then expects the second picture to be
// the first one shifted. Balloon and text travel by different routes, so either one left behind
// shows up in the comparison.
TEST_F(BalloonLayerDrawTest, APlacedBalloonLayerDrawsItsShapesAndTextsCarriedByThePlacement) {
    auto layer = Balloons();
    AddBalloon(layer, SRect{20, 20, 160, 110});
    auto object = GetTextLayerManager(layer)->GetTextObject(0);
    object->SetFont(std::make_shared<ZTFont>(ZTString(u"DejaVu Sans"), 14, 0));
    object->SetColor(std::make_shared<ZTRGBColor>(uint8_t(250), uint8_t(240), uint8_t(10)));
    object->SetPlainText(ZTString(u"Wow"));
    object->SetEngineMode(1000);
    object->SetFrameLink(0);
    object->SetFrame(SRect{-40, -12, 40, 12});
    auto offscreen = layer->GetRenderOffscreen();
    MarkStale(layer, offscreen->GetBounds());
    BalloonDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    const std::vector<Pixel> plain = All(*offscreen);

    // The whole layer moved by (25, 30): its centre put 25 right and 30 down of where it was.
    constexpr int32_t dx = 25, dy = 30;
    // The record is given the new centre: 150 + 25 and 100 + 30, that is (175, 130).
    auto record = ZTResizableImageInfo::Create(0, kWidth, kHeight, kWidth / 2 + dx, kHeight / 2 + dy);
    // The shapes go through the record's vector matrix, the texts through its placement.
    const double move[6] = {1, 0, dx, 0, 1, dy};
    // The matrix must describe the same move as the centre above, or shapes and texts would drift
    // apart.
    record->SetMatrix(move);
    layer->SetParameter(LayerParam::kPlacementTransform, record);
    layer->SetParameter(2130, SRect{0, 0, kWidth, kHeight});
    MarkStale(layer, offscreen->GetBounds());
    BalloonDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    const std::vector<Pixel> placed = All(*offscreen);

    int32_t off = 0, yellow = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const Pixel& got = placed[size_t(y * kWidth + x)];
            Pixel want;
            // A pixel is wanted from 25 to the left and 30 up: (47, 52) from (22, 22). Left of x =
            // 25 or above y = 30 there is no source, and the default pixel stands.
            if (x >= dx && y >= dy) want = plain[size_t((y - dy) * kWidth + x - dx)];
            // The alphas are widened to signed values before subtracting, since an unsigned
            // difference would wrap round. A difference of 1 is let pass as rounding.
            off += std::abs(int64_t(got.alpha) - int64_t(want.alpha)) > 1;
            yellow += got.alpha == 255 && Red(got) > 200 && got.c[1] > 200 && Blue(got) < 100;
        }
    EXPECT_EQ(off, 0) << "pixels not carried by the move";
    EXPECT_GT(yellow, 20) << "the text drawn over the moved balloon";
    // Looks at (47, 52), two pixels inside the corner that moved from (20, 20) to (45, 50), and
    // clear of the text.
    EXPECT_EQ(Blue(placed[size_t((20 + dy + 2) * kWidth + 20 + dx + 2)]), 120u) << "the balloon's corner moved";
}

} // namespace composertest
