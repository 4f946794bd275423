// The mask kind's drawing: the alpha arithmetic of the block buffer, layers that cut away or keep what lies
// below them, and frame hooks that redraw only the stale part of an image.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/parameters/ZTMaskLayerDraw.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/BrushDrawTestKit.h"
#include "framework/document/tests/ComicFrameTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/foundation/ZTColor.h"
#include "framework/document/vector/ZTFillStyle.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/StoredValues.h"

using namespace projecttest;

namespace {

// Every pixel of rect gets the alpha (8-bit images), its blocks made where missing.
void FillAlpha(ZTVOffscreen* image, const SRect& rect, uint8_t alpha) {
    // The accessor holds the image open until it leaves scope, so the image is free again for the
    // caller when the fill returns.
    ZTVOffscreenAccessor a(image);
    ASSERT_EQ(a.Lock(1, rect), 1);
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            if (a.PixelAddress(x, y) && a.AlphaAddress()) a.AlphaAddress()[0] = alpha;
}

// The alpha is set and the colour bytes are not, which is enough for tests that look at how a hook
// changes alpha.
std::shared_ptr<ZTVOffscreen> FilledColor(int32_t width, int32_t height, uint8_t alpha) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(width, height, 1);
    FillAlpha(image.get(), image->GetBounds(), alpha);
    return image;
}

// The result -1 lies outside 0..255, so an image that will not open or a pixel without data cannot
// be taken for a transparent one. It reads one byte and therefore suits 8-bit images.
int32_t AlphaAt(ZTVOffscreen& image, int32_t x, int32_t y) {
    ZTVOffscreenAccessor a(&image);
    if (!a.LockAll(0) || !a.PixelAddress(x, y) || !a.AlphaAddress()) return -1;
    return a.AlphaAddress()[0];
}

// One pixel of the one-image arithmetic: t is the destination alpha, changed in place, s the
// source alpha, and amount the opacity, with 256 as full.
struct AlphaCase {
    uint8_t t, s;
    int32_t amount;
    bool erase;
    uint8_t expected;
};

// The same for two source images, m and o, whose alphas are multiplied together before they act on
// t.
struct PairCase {
    uint8_t t, m, o;
    int32_t amount;
    bool erase, invert;
    uint8_t expected;
};

} // namespace

// The source is first weakened to k = s x amount / 256, cut down, and then t is multiplied by k,
// or by 255 - k when erasing, with 127 added before the division by 255. For t 100 and k 127 that
// is 12827 / 255 = 50 when keeping and 12927 / 255 = 50 when erasing. Alpha 1 times 1 falls to 0.
TEST(MaskLayerAlphaTest, OneImageEdgeCasesGiveTheExactIntegers) {
    const AlphaCase cases[] = {
        {200, 128, 256, false, 100},  // (200 x 128 + 127) / 255
        {200, 128, 256, true, 100},   // ((255 - 128) x 200 + 127) / 255
        {0, 128, 256, false, 0},      {0, 128, 256, true, 0},
        {200, 0, 256, true, 200},     // a transparent source erases nothing
        {200, 0, 256, false, 0},      {255, 255, 256, false, 255}, {255, 255, 256, true, 0},
        {100, 255, 128, false, 50},   // k = 128 x 255 / 256 = 127
        {100, 255, 128, true, 50},    {1, 255, 256, false, 1},     {1, 1, 256, false, 0},
    };
    for (const auto& c : cases) {
        uint8_t t = c.t;
        const uint8_t s = c.s;
        // One row of one pixel is the smallest call the row function takes, so its strides have no
        // effect on the result.
        MultiplyAlphaRows(&t, 1, &s, 1, 1, c.amount, c.erase);
        EXPECT_EQ(int(t), int(c.expected)) << int(c.t) << " under " << int(c.s) << " at " << c.amount << " erase " << c.erase;
    }
}

// Both alphas and the opacity go into a single division by 65280, which is 255 x 256, so there is
// one rounding of k. With 255, 255 and amount 128 it is 127.5, cut to 127, and t 200 becomes 25527
// / 255 = 100. With invert set, 255 with 255 covers nothing and 255 with 0 covers fully.
TEST(MaskLayerAlphaTest, ImagePairEdgeCasesGiveTheExactIntegers) {
    const PairCase cases[] = {
        {200, 255, 255, 256, false, false, 200}, {200, 255, 255, 256, true, false, 0},
        {200, 255, 255, 256, false, true, 0},    {200, 255, 0, 256, true, true, 0},
        {200, 128, 255, 256, false, false, 100},  // k = 128 x 255 x 256 / 65280 = 128
        {200, 0, 255, 256, true, false, 200},    {0, 255, 255, 256, false, false, 0},
        {200, 255, 255, 128, false, false, 100},  // k = 127
    };
    for (const auto& c : cases) {
        uint8_t t = c.t;
        MultiplyAlphaRowsPair(&t, 1, &c.m, 1, &c.o, 1, 1, c.amount, c.erase, c.invert);
        EXPECT_EQ(int(t), int(c.expected)) << int(c.t) << " " << int(c.m) << " " << int(c.o) << " " << c.amount << " "
                                           << c.erase << c.invert;
    }
}

// A layer's opacity comes from its file: every stored integer edge is taken to the nearer end of 0..256.
TEST(MaskLayerAlphaTest, AStoredOpacityOutsideItsRangeActsAsTheNearerEnd) {
    for (const auto& stored : testkit::StoredValues()) {
        // The shared list also holds stored values that are not integers; they have no amount to
        // compare and are passed over.
        if (!stored.integer) continue;
        // The number is narrowed to 32 bits before it is clamped, so the reference is the nearer
        // end for the narrowed value: 300 acts as 256 and -5 as 0.
        const int32_t amount = int32_t(*stored.integer);
        const int32_t bounded = std::clamp(amount, 0, 256);
        int32_t wrong = 0;
        // Both steps divide 255, so the sampled alphas include the two ends 0 and 255 as well as
        // values between them.
        for (int32_t t = 0; t < 256; t += 17)
            for (int32_t s = 0; s < 256; s += 15)
                for (const bool erase : {false, true}) {
                    wrong += MultiplyAlphaValue(uint8_t(t), uint8_t(s), amount, erase) !=
                             MultiplyAlphaValue(uint8_t(t), uint8_t(s), bounded, erase);
                    for (const bool invert : {false, true})
                        wrong += MultiplyAlphaPairValue(uint8_t(t), uint8_t(s), 200, amount, erase, invert) !=
                                 MultiplyAlphaPairValue(uint8_t(t), uint8_t(s), 200, bounded, erase, invert);
                }
        // The mismatches are summed and checked once, giving one message per stored value instead
        // of one per pixel combination.
        EXPECT_EQ(wrong, 0) << stored.sql;
    }
}

// Keeping treats whatever the source lacks as alpha 0 and clears the destination there, while
// erasing leaves it alone. Both act inside the given rectangle and nowhere else.
TEST(MaskLayerAlphaTest, WithoutEraseWhatTheSourceDoesNotCoverBecomesTransparent) {
    // The source lies at x 10: its first block holds alpha 128, its second (x 266 to 310) holds no data.
    auto source = ZTVOffscreen::Create();
    source->InitAlpha(300, 256, 1);
    // Blocks are 256 pixels wide. Filling exactly the first one leaves the second unallocated,
    // which the next line confirms, since the test needs a block without data inside the source.
    FillAlpha(source.get(), SRect{0, 0, 256, 256}, 128);
    ASSERT_FALSE(source->IsBlockAllocated(1));
    struct Probe {
        int32_t x;
        int32_t cleared, erased;
    };
    // x 5 lies before the source, 100 in its filled block, 280 in its block without data, 350
    // beyond its end at 310 but still inside the rectangle, and 450 past the rectangle's edge at
    // 400. At x 100 both modes give 100, because 128 and 255 - 128 round alike for alpha 200.
    const Probe probes[] = {{5, 0, 200}, {100, 100, 100}, {280, 0, 200}, {350, 0, 200}, {450, 200, 200}};
    for (const bool erase : {false, true}) {
        auto destination = FilledColor(512, 256, 200);
        ZTVOffscreenAccessor open(destination.get());
        ASSERT_EQ(open.LockAll(1), 1);
        MultiplyAlphaByImage(source.get(), open, 256, SRect{0, 0, 400, 256}, 10, 0, erase);
        // The destination is closed here because AlphaAt opens it again through an accessor of its
        // own.
        open.Unlock();
        for (const auto& p : probes)
            EXPECT_EQ(AlphaAt(*destination, p.x, 50), erase ? p.erased : p.cleared) << "x " << p.x << " erase " << erase;
    }
}

// Each test gets a one-byte canvas of 512 x 256, which is two blocks side by side, and the global
// temporary vector that the frame hooks borrow their drawer from.
class MaskLayerDrawTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        project = std::make_unique<Project>();
        canvas = NewCanvas(*project, 512, 256);
        ZTTemporaryVector::CreateGlobal();
    }
    // Teardown runs in the reverse order of setup, with the canvas let go before its project.
    // DestroyGlobal may run a second time here, since one test destroys the drawer early to see
    // what happens without it.
    void TearDown() override {
        ZTTemporaryVector::DestroyGlobal();
        canvas.reset();
        project.reset();
        ProjectTest::TearDown();
    }
    std::unique_ptr<Project> project;
    std::shared_ptr<ZTCanvas> canvas;
};

// Cutting and keeping are complements. Where the layer is opaque, cut gives 0 and keep leaves 200;
// where it is transparent or absent the results swap. The mask counts as part of the layer's
// shape, so a pixel it hides behaves like a transparent one.
TEST_F(MaskLayerDrawTest, CutBelowAndKeepBelowActOnAKnownBlock) {
    // The layer's left half is opaque; beyond its 64 pixels lies nothing of it.
    auto layer = ZTLayer::CreateWithColorType(canvas, 64, 64, SLayerColorType{}, 1, 512, 256);
    // The flag marks the pixels as the layer's own, so the alpha filled in below is what the hooks
    // read. The tests that want a draw hook to supply the pixels clear it.
    layer->SetTypeFlags(LayerBits::kTypeRenderOwn, true);
    FillAlpha(layer->GetRenderOffscreen().get(), SRect{0, 0, 32, 64}, 255);
    FillAlpha(layer->GetRenderOffscreen().get(), SRect{32, 0, 64, 64}, 0);
    // Its mask shows the top half only.
    auto mask = ZTVOffscreen::CreateElement(layer);
    mask->InitAlpha(64, 64, 1);
    layer->SetMaskOffscreen(mask, true);
    FillAlpha(mask.get(), SRect{0, 0, 64, 32}, 255);
    FillAlpha(mask.get(), SRect{0, 32, 64, 64}, 0);
    struct Row {
        LayerSpecialRenderHook hook;
        uint32_t maskSwitch;
        int32_t opaque, transparent, beyond, maskedOut;
    };
    // The last column is the one that changes with the mask switch. At (10, 50) the layer is
    // opaque but the mask is 0, so cut gives 0 without the mask and 200 through it.
    const Row rows[] = {{&CutBelowSpecialRender, 0, 0, 200, 200, 0},
                        {&KeepBelowSpecialRender, 0, 200, 0, 0, 200},
                        {&CutBelowSpecialRender, 1, 0, 200, 200, 200},
                        {&KeepBelowSpecialRender, 1, 200, 0, 0, 0}};
    for (const auto& row : rows) {
        // A new destination for each row is needed because a hook changes the alpha in place, and
        // the next row must again start from 200.
        auto destination = FilledColor(128, 64, 200);
        ZTVOffscreenAccessor open(destination.get());
        ASSERT_EQ(open.LockAll(1), 1);
        ZTBlockRender render;
        row.hook(layer, SRect{0, 0, 128, 64}, 256, open, render, 100.0, 0, 0, row.maskSwitch, layer->GetRenderMipmap());
        open.Unlock();
        const char* what = row.maskSwitch ? "through the mask" : "without the mask";
        EXPECT_EQ(AlphaAt(*destination, 10, 10), row.opaque) << what;
        EXPECT_EQ(AlphaAt(*destination, 40, 10), row.transparent) << what;
        EXPECT_EQ(AlphaAt(*destination, 100, 10), row.beyond) << what;
        EXPECT_EQ(AlphaAt(*destination, 10, 50), row.maskedOut) << what << ": an opaque pixel the mask hides";
    }
}

// The mask is two blocks wide, one made stale and one fresh. The frame hook has to redraw by block
// state, and the marker values 77 and 9 show whether it wrote where it should not.
TEST_F(MaskLayerDrawTest, OnlyStalePartsAreRedrawnAndThenMarked) {
    brushdrawtest::VectorFile file;
    auto layer = ZTLayer::CreateWithColorType(canvas, 512, 256, SLayerColorType{}, 1, 512, 256);
    auto mask = ZTVOffscreen::CreateElement(layer);
    mask->InitAlpha(512, 256, 1);
    layer->SetMaskOffscreen(mask, false);
    auto manager = std::make_shared<ZTVectorManager>(layer, file.styles, 3);
    ZTVectorBalloon* frame = manager->NewBalloon(0);
    ASSERT_TRUE(frame);
    frame->SetFillStyle(brushdrawtest::PlainFill(file));
    // The shape runs from x 20 to 400 and so crosses into the second block. A redraw there would
    // turn (300, 100) into 255, which makes the surviving 77 meaningful.
    vectortest::AddPoints(*frame, {{20, 10}, {400, 10}, {400, 200}, {20, 200}});
    SRect changed{0, 0, 0, 0};
    // The bounds are worked out once the points are in place.
    frame->UpdateBounds(changed);
    SetLayerVectorManager(layer, manager);
    // The second block is fresh and holds a mark that a redraw would lose.
    FillAlpha(mask.get(), SRect{256, 0, 512, 256}, 77);
    // The order matters: the whole mask is marked clean first and block 0 stale afterwards. The
    // other way round nothing would be stale and the hook would draw nothing.
    mask->MarkRectClean(0, 0, 512, 256);
    mask->MarkBlockUpdated(0);
    ComicFrameDrawToMaskOffscreen(layer, mask->GetBounds(), nullptr);
    EXPECT_EQ(AlphaAt(*mask, 100, 100), 255) << "the stale block is drawn";
    EXPECT_EQ(AlphaAt(*mask, 5, 5), 0);
    EXPECT_EQ(AlphaAt(*mask, 300, 100), 77) << "the fresh block is left alone";
    EXPECT_TRUE(mask->IsRectClean(0, 0, 512, 256));
    // Nothing stale: nothing drawn, block states kept.
    FillAlpha(mask.get(), SRect{0, 0, 8, 8}, 9);
    // The mark follows the fill, so that block 0 counts as fresh although its pixels have just
    // been changed.
    mask->MarkRectClean(0, 0, 512, 256);
    ComicFrameDrawToMaskOffscreen(layer, mask->GetBounds(), nullptr);
    EXPECT_EQ(AlphaAt(*mask, 5, 5), 9);
    // Without a drawer to lend, nothing is drawn and the area stays stale for a later call.
    ZTTemporaryVector::DestroyGlobal();
    mask->MarkBlockUpdated(0);
    ComicFrameDrawToMaskOffscreen(layer, mask->GetBounds(), nullptr);
    EXPECT_EQ(AlphaAt(*mask, 5, 5), 9);
    // If the block were marked clean without having been drawn, the missing content would never be
    // made up for later.
    EXPECT_FALSE(mask->IsBlockClean(0));
}

// If the preview is not in use, or its index is 0, the whole output record replaces it and it
// becomes used. Otherwise the preview keeps its own values and takes just the larger of the two
// indexes: 1 against 2 gives 2, and 2 against 1 stays 2.
TEST(MaskLayerPreviewTest, AFramePreviewMeetsTheOutputRecord) {
    struct Case {
        int32_t preview;
        uint32_t use;
        int32_t output;
        int32_t index;
        uint32_t useAfter;
        bool outputTaken;
    };
    const Case cases[] = {{1, 1, 2, 2, 1, false}, {1, 0, 2, 2, 1, true}, {0, 1, 1, 1, 1, true},
                          {2, 1, 1, 2, 1, false}, {1, 1, 1, 1, 1, false}};
    for (const auto& c : cases) {
        SPreviewColorRecord preview, output;
        preview.render.index = c.preview;
        // The thresholds 5 and 9 tell the two records apart, so the test can see whether the rest
        // of the record was taken over or only the index changed.
        preview.render.imageThreshold = 5;
        output.render.index = c.output;
        output.render.imageThreshold = 9;
        uint32_t use = c.use;
        MergeComicFramePreview(preview, use, output);
        EXPECT_EQ(preview.render.index, c.index) << c.preview << " " << c.use << " " << c.output;
        EXPECT_EQ(use, c.useAfter);
        EXPECT_EQ(preview.render.imageThreshold, c.outputTaken ? 9u : 5u) << "the rest of the record";
    }
}

namespace {

// The draw hook is a plain function pointer with no room for a context, so it reports through this
// variable. It keeps its value between calls, and a check has to empty it first.
SRect g_drawnRect{0, 0, 0, 0};
// Nothing is drawn; the hook just notes the rectangle of its latest call.
void RecordDraw(std::shared_ptr<ZTLayer>, SRect rect, std::shared_ptr<ZTProgress>) { g_drawnRect = rect; }

// A frame folder of the canvas size with one rectangular frame shape and a hard three-pixel outline.
std::shared_ptr<ZTLayer> RectangleFrame(const std::shared_ptr<ZTCanvas>& canvas, const SLayerColorType& type,
                                       int32_t width = 512, int32_t height = 256) {
    // The style manager must exist before it is fetched, because both the folder and the shape
    // added to it take their styles from it.
    EnsureCanvasBrushStyleManager(canvas);
    const auto styles = GetCanvasBrushStyleManager(canvas);
    std::shared_ptr<ZTLayer> frame;
    CreateComicFrameFolder(frame, canvas, width, height, &type, 1, 512, 256, styles);
    if (!frame) return nullptr;
    // The shape covers x 20..120 and y 10..70. The tests build on this: (60, 40) is inside it,
    // (300, 200) outside, and (20, 40) lies on its left line.
    comicframetest::AddFrameShape(frame, styles, {{20, 10}, {120, 10}, {120, 70}, {20, 70}});
    return frame;
}

// Alpha, then blue, green, red of one pixel.
std::vector<int32_t> PixelAt(ZTVOffscreen& image, int32_t x, int32_t y) {
    // A pixel without data or colour gives an empty vector, which is unequal to any expected set
    // of four values. The bytes are copied out, since the address is good only while the accessor
    // is open.
    ZTVOffscreenAccessor a(&image);
    if (!a.LockAll(0) || !a.PixelAddress(x, y) || !a.AlphaAddress() || !a.ColorAddress()) return {};
    const uint8_t* c = a.ColorAddress();
    return {a.AlphaAddress()[0], c[0], c[1], c[2]};
}

} // namespace

// A level is requested in scaled canvas coordinates but drawn in those of the base image. The
// recording hook shows which base rectangle the request was turned into.
TEST_F(MaskLayerDrawTest, LevelsAreFoundAtScaledOriginsAndDrawnOverBaseRectangles) {
    auto layer = ZTLayer::CreateWithColorType(canvas, 1024, 1024, SLayerColorType{}, 1, 512, 256);
    layer->SetOffset(101, -3);
    RebuildMipmapLevels(layer->GetRenderMipmap(), layer->GetRenderOffscreen()->GetBounds(), true);
    // Its pixels come from its hook, not from editing.
    layer->SetTypeFlags(LayerBits::kTypeRenderOwn, false);
    SetLayerDrawToRenderOffscreen(layer, &RecordDraw, 99);
    // The hook is called for stale content, so the base is marked before each request that is
    // expected to draw.
    layer->GetRenderOffscreen()->MarkAllUpdated();
    // At 50 percent the origin is halved away from zero: (101, -3) -> (51, -2).
    SRect rect{51, -2, 51 + 100, -2 + 100};
    SPoint origin{0, 0};
    // The request (51, -2)..(151, 98) less the origin is 0..100, which widens to one block,
    // 0..256. Level 1 is half size, so the hook is asked for 0..512 of the base.
    ASSERT_TRUE(PrepareRenderMipmapLevel(layer, layer->GetRenderMipmap(), 50.0, &rect, &origin));
    EXPECT_EQ(origin, (SPoint{51, -2}));
    EXPECT_EQ(rect, (SRect{0, 0, 256, 256})) << "shifted and widened to whole blocks";
    EXPECT_EQ(g_drawnRect, (SRect{0, 0, 512, 512})) << "level 1 is drawn over its base rectangle";
    g_drawnRect = SRect{0, 0, 0, 0};
    layer->GetRenderOffscreen()->MarkAllUpdated();
    // Level 2 is a quarter of the size, so a block of 256 goes back to 1024 on the base.
    UpdateLayerMipmapLevelRect(layer, SRect{0, 0, 256, 256}, 2, false);
    EXPECT_EQ(g_drawnRect, (SRect{0, 0, 1024, 1024}));
    // A folder's level is only taken, never drawn.
    auto folder = ZTLayer::CreateWithOffscreen(canvas, 512, 256, 1, 512, 256);
    SetLayerDrawToRenderOffscreen(folder, &RecordDraw, 99);
    folder->GetRenderOffscreen()->MarkAllUpdated();
    // Emptied first, so that a rectangle still empty after the call proves that the folder's hook
    // was not run.
    g_drawnRect = SRect{0, 0, 0, 0};
    rect = SRect{0, 0, 100, 100};
    EXPECT_TRUE(PrepareRenderMipmapLevel(folder, folder->GetRenderMipmap(), 100.0, &rect, &origin));
    EXPECT_TRUE(g_drawnRect.IsEmpty());
    // Without a mipmap there is no level to prepare, and the call reports failure instead of
    // reading through the null.
    EXPECT_FALSE(PrepareRenderMipmapLevel(layer, nullptr, 100.0, &rect, &origin));
}

// The folder hook combines three things: the children's pixels, the mask that limits them to the
// frame, and the frame line on top. The two colour types differ in the grey of that line, 255 for
// the first and 0 for the second.
TEST_F(MaskLayerDrawTest, AFrameFolderShowsItsChildrenInsideTheFrameAndItsLineInTheColourTypesColour) {
    struct Case {
        SLayerColorType type;
        int32_t line;  // grey level of the frame line
    };
    const Case cases[] = {{{1, 0, 1}, 255}, {{1, 1, 0}, 0}};
    for (const auto& c : cases) {
        auto frame = RectangleFrame(canvas, c.type);
        ASSERT_TRUE(frame);
        // The composited children: opaque red everywhere.
        auto children = frame->GetRenderOffscreen();
        {
            // The block closes the accessor before the hook reads the same image.
            ZTVOffscreenAccessor a(children.get());
            ASSERT_EQ(a.LockAll(1), 1);
            for (int32_t y = 0; y < 256; ++y)
                for (int32_t x = 0; x < 512; ++x)
                    if (a.PixelAddress(x, y)) {
                        a.AlphaAddress()[0] = 255;
                        uint8_t* p = a.ColorAddress();
                        // The bytes are in the order blue, green, red, so this is pure red, a
                        // colour neither frame line can have.
                        p[0] = 0, p[1] = 0, p[2] = 255;
                    }
        }
        // The mask starts stale, so the hook has to draw the shape before it can use it. The check
        // at the end that it is clean shows that this happened.
        frame->GetMaskOffscreen()->MarkAllUpdated();
        // The destination starts transparent, so alpha 0 outside the frame means that nothing was
        // painted there.
        auto destination = FilledColor(512, 256, 0);
        ZTVOffscreenAccessor open(destination.get());
        ASSERT_EQ(open.LockAll(1), 1);
        ZTBlockRender render;
        // The hook is taken from the folder instead of being called by name, which also checks
        // that creating the folder installed it.
        const auto hook = GetLayerSpecialRender(frame);
        ASSERT_EQ(hook, &ComicFrameFolderSpecialRender);
        hook(frame, SRect{0, 0, 512, 256}, 256, open, render, 100.0, 0, 0, 1, frame->GetRenderMipmap());
        open.Unlock();
        EXPECT_EQ(PixelAt(*destination, 60, 40), (std::vector<int32_t>{255, 0, 0, 255})) << "a child inside the frame";
        EXPECT_EQ(PixelAt(*destination, 300, 200)[0], 0) << "a child outside the frame";
        EXPECT_EQ(PixelAt(*destination, 20, 40), (std::vector<int32_t>{255, c.line, c.line, c.line})) << "the frame line";
        EXPECT_TRUE(frame->GetMaskOffscreen()->IsRectClean(0, 0, 512, 256));
    }
}

// A frame folder made as a user makes one, at the canvas's depth, and one whose mask and frame line are held at
// two bytes a channel (as a file written on a canvas of two bytes may hold them), drawn through the view: each
// shows its children inside its frame and its line, as on a canvas of one byte.
TEST_F(MaskLayerDrawTest, AFrameFolderOnATwoByteCanvasDrawsAsOnAOneByteCanvas) {
    constexpr int32_t kW = 512, kH = 256;
    struct SRow {
        const char* name;
        int32_t canvasBytes;
        bool imagesAtTwoBytes;
    };
    // The one-byte row has to stay first, as its views are the reference the other two are
    // compared with at the end.
    const SRow rows[] = {{"one byte", 1, false}, {"two bytes, as made", 2, false}, {"two bytes, as stored", 2, true}};
    // The second index is the zoom: 0 holds the view at 100 percent and 1 the view at 50.
    testkit::Plane views[std::size(rows)][2];
    for (size_t r = 0; r < std::size(rows); ++r) {
        const SRow& row = rows[r];
        SCOPED_TRACE(row.name);
        Project deep;
        auto at = NewCanvas(deep, kW, kH, row.canvasBytes);
        auto frame = comicframetest::FrameFolderOverAChild(at);
        ASSERT_TRUE(frame);
        if (row.imagesAtTwoBytes) {
            // Both images are replaced by two-byte ones while the child and the canvas stay as
            // they were. The new line image takes its channel order from the line the folder
            // already had.
            const int32_t twoBytes = 2;
            auto mask = ZTVOffscreen::CreateElement(frame);
            mask->InitAlpha(kW, kH, twoBytes);
            frame->SetMaskOffscreen(mask, false);
            auto line = ZTMipmap::Create(frame);
            auto base = ZTVOffscreen::CreateElement(line);
            base->InitKind(kW, kH, twoBytes, GetComicFrameLineMipmap(frame)->GetBaseLevel()->GetChannelOrder());
            line->ResetToBase(base);
            line->BuildLevelsToQuarter(kW, kH, false);
            frame->SetParameter(LayerParam::kMaskMipmap, line);
            mask->MarkAllUpdated();
            // The new images are empty and marked stale, so the folder's levels are rebuilt first
            // and the root's after them, since the root is composed from the folder.
            frame->UpdateMipmapsToQuarter(SRect{0, 0, kW, kH}, false);
            at->GetLayerManager()->GetRoot()->UpdateMipmapsToQuarter(SRect{0, 0, kW, kH}, false);
        }
        for (const int32_t zoom : {100, 50}) {
            SCOPED_TRACE(std::to_string(zoom) + " %");
            ZTRender render;
            render.SetShowBackground(0);
            render.SetCanvas(at);
            render.SetViewTransform(zoom, 0, 0, 0);
            bool drawn = false;
            testkit::Plane& view = views[r][zoom == 100 ? 0 : 1];
            view = rendertest::DrawView(render, &drawn);
            EXPECT_TRUE(drawn) << "the view was drawn whole";
            // Points are given at full size and divided by f, which is 1 at 100 percent and 2 at
            // 50, so (60, 40) is read at (30, 20). The view's At takes the row first and the
            // column second.
            const int32_t f = 100 / zoom;
            // This guards the probes that follow: the lowest of them is row 200 / f.
            ASSERT_GT(view.height, 200 / f);
            EXPECT_EQ(view.At(40 / f, 60 / f)[3], 255) << "a child inside the frame";
            EXPECT_EQ(view.At(200 / f, 300 / f)[3], 0) << "a child outside the frame";
            // The line is three pixels wide, and at half size its pixels may be mixed with their
            // surroundings, so full opacity is asked for at 100 percent alone.
            if (zoom == 100) {
                EXPECT_EQ(view.At(40, 20)[3], 255) << "the frame line";
            }
        }
    }
    for (size_t r = 1; r < std::size(rows); ++r)
        for (int32_t z = 0; z < 2; ++z) {
            // The sizes have to agree before the loop uses one index for both views.
            ASSERT_EQ(views[0][z].bytes.size(), views[r][z].bytes.size());
            int32_t worst = 0;
            for (size_t i = 0; i < views[0][z].bytes.size(); ++i)
                worst = std::max(worst, std::abs(int32_t(views[0][z].bytes[i]) - views[r][z].bytes[i]));
            // The two depths round differently, so a byte may be off by up to 2; a missing line or
            // child would differ by far more.
            EXPECT_LE(worst, 2) << rows[r].name << " against one byte, view " << z;
        }
}

// The mask and the frame line describe the same shape and must keep the same size. For a layer
// that is no frame folder the three functions return 0.
TEST_F(MaskLayerDrawTest, AFrameFolderMovesItsFrameLineWithItsMaskAndBoundsItsShapes) {
    auto frame = RectangleFrame(canvas, SLayerColorType{});
    ASSERT_TRUE(frame);
    uint32_t changed = 0;
    auto line = GetComicFrameLineMipmap(frame)->GetBaseLevel();
    ASSERT_EQ(GetLayerFixOffsetAndExpand(frame), &ComicFrameFolderFixOffsetAndExpand);
    EXPECT_EQ(ComicFrameFolderMoveOffsetAndExpand(frame, 1024, 300, 0, changed), 1u);
    EXPECT_EQ(changed, 1u);
    // The width may come out larger than asked for, so the test asks for at least 1024 and then
    // for equality with the mask, which is the rule that matters.
    EXPECT_GE(line->GetWidth(), 1024);
    EXPECT_EQ(line->GetWidth(), frame->GetMaskOffscreen()->GetWidth()) << "the frame line keeps the mask's geometry";
    EXPECT_EQ(line->GetHeight(), frame->GetMaskOffscreen()->GetHeight());
    SRect bound{0, 0, 0, 0};
    // The shape with its outline reaches (124, 74). Joined with the area 0..1 it begins at (0, 0),
    // and moved by 5 to the right it becomes (5, 0)..(129, 74).
    EXPECT_EQ(ComicFrameFolderMaskBoundForLayerMove(frame, 0, 0, SPoint{5, 0}, SRect{0, 0, 1, 1}, SPoint{0, 0}, bound), 1u);
    EXPECT_EQ(bound, (SRect{5, 0, 129, 74})) << "the shape with its outline, with the area, moved";
    auto plain = ZTLayer::CreateWithColorType(canvas, 64, 64, SLayerColorType{}, 1, 512, 256);
    EXPECT_EQ(ComicFrameFolderMaskBoundForLayerMove(plain, 0, 0, SPoint{5, 0}, SRect{0, 0, 1, 1}, SPoint{0, 0}, bound), 0u);
    EXPECT_EQ(ComicFrameFolderMoveOffsetAndExpand(plain, 1024, 300, 0, changed), 0u);
    EXPECT_EQ(ComicFrameFolderFixOffsetAndExpand(plain, 1024, 300, changed, nullptr), 0u);
}

// The folder starts larger than the canvas, 1024 x 768 against 512 x 256, so the refit has real
// work to do and both images must shrink together.
TEST_F(MaskLayerDrawTest, AFrameFolderRefitsItsMaskAndFrameLineTogether) {
    auto frame = RectangleFrame(canvas, SLayerColorType{}, 1024, 768);
    ASSERT_TRUE(frame);
    frame->GetMaskOffscreen()->MarkAllUpdated();
    // The mask is drawn first so that there is content whose position can be checked after the
    // refit.
    ComicFrameFolderDrawToMaskOffscreen(frame, frame->GetMaskOffscreen()->GetBounds(), nullptr);
    auto line = GetComicFrameLineMipmap(frame)->GetBaseLevel();
    uint32_t changed = 0;
    {
        // An image open elsewhere refuses the refit.
        ZTVOffscreenAccessor held(line.get());
        // Opening the frame line is enough to stop the whole refit. Changing the mask alone would
        // leave the two images with different sizes.
        ASSERT_EQ(held.LockAll(0), 1);
        EXPECT_EQ(ComicFrameFolderFixOffsetAndExpand(frame, 512, 256, changed, nullptr), 0u);
        EXPECT_EQ(changed, 0u);
        EXPECT_EQ(line->GetWidth(), 1024);
    }
    // The accessor went out of scope above, so the same call now succeeds. The images are changed
    // in place: the pointer fetched earlier sees the new size.
    EXPECT_EQ(ComicFrameFolderFixOffsetAndExpand(frame, 512, 256, changed, nullptr), 1u);
    EXPECT_EQ(changed, 1u);
    for (const auto& image : {frame->GetMaskOffscreen(), line}) {
        EXPECT_EQ(image->GetWidth(), 512);
        EXPECT_EQ(image->GetHeight(), 256);
    }
    EXPECT_EQ(AlphaAt(*frame->GetMaskOffscreen(), 60, 40), 255) << "the content stays in place";
    EXPECT_EQ(frame->GetMaskOffscreenOffset(), (SPoint{0, 0}));
    // Reset by hand, so that the 0 checked below comes from the second call and not from a
    // leftover 1. The return value is still 1, since having nothing to do is not a refusal.
    changed = 0;
    EXPECT_EQ(ComicFrameFolderFixOffsetAndExpand(frame, 512, 256, changed, nullptr), 1u);
    EXPECT_EQ(changed, 0u) << "already fitted";
}

// A frame folder whose mask lies so far out that the canvas seen from it passes the 32-bit range: its mask and
// frame line keep their size instead of being refitted toward a wrapped rectangle.
TEST_F(MaskLayerDrawTest, AFrameFolderFarOutKeepsItsImagesWhenRefitted) {
    // From a mask at INT32_MIN + 10 the canvas begins at 2147483638, which still fits, but its
    // right edge 512 further on does not. In the other case the top is 2147483548 and the bottom,
    // 256 further on, passes the limit.
    struct Case {
        const char* name;
        SPoint maskOffset;
    } const cases[] = {{"left of the range", {INT32_MIN + 10, 0}}, {"above the range", {0, INT32_MIN + 100}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = RectangleFrame(canvas, SLayerColorType{}, 1024, 768);
        ASSERT_TRUE(frame);
        frame->GetMaskOffscreen()->MarkAllUpdated();
        ComicFrameFolderDrawToMaskOffscreen(frame, frame->GetMaskOffscreen()->GetBounds(), nullptr);
        // The offset is set after the drawing, so the images hold normal content and it is the
        // refit alone that meets the extreme position.
        frame->SetMaskOffset(c.maskOffset.x, c.maskOffset.y);
        auto line = GetComicFrameLineMipmap(frame)->GetBaseLevel();
        uint32_t changed = 0;
        // Unlike a refit refused because an image is open, this one returns 1: the folder is
        // handled, and changed stays 0 because neither image was touched.
        EXPECT_EQ(ComicFrameFolderFixOffsetAndExpand(frame, 512, 256, changed, nullptr), 1u);
        EXPECT_EQ(changed, 0u);
        for (const auto& image : {frame->GetMaskOffscreen(), line}) EXPECT_EQ(image->GetBounds(), (SRect{0, 0, 1024, 768}));
        EXPECT_EQ(frame->GetMaskOffscreenOffset(), (SPoint{0, 0}));
    }
}

// Unlike the folder, a frame layer has no children of its own to show. Its mask limits what is
// already in the destination, and its render image, holding the line, is drawn over that.
TEST_F(MaskLayerDrawTest, AFrameLayerCutsWhatLiesBelowToItsAreaAndDrawsItsLineInItsDrawingColour) {
    EnsureCanvasBrushStyleManager(canvas);
    auto layer = ZTLayer::CreateWithColorType(canvas, 512, 256, SLayerColorType{}, 1, 512, 256);
    auto mask = ZTVOffscreen::CreateElement(layer);
    mask->InitAlpha(512, 256, 1);
    layer->SetMaskOffscreen(mask, false);
    // Both images are drawn by the frame hooks where stale.
    layer->SetTypeFlags(LayerBits::kTypeRenderOwn, false);
    SetLayerVectorManager(layer, std::make_shared<ZTVectorManager>(layer, GetCanvasBrushStyleManager(canvas), 3));
    comicframetest::AddFrameShape(layer, GetCanvasBrushStyleManager(canvas), {{20, 10}, {120, 10}, {120, 70}, {20, 70}});
    // The three hooks work together: the special render hook finds the two images stale, and the
    // other two draw them from the same vector shape.
    SetLayerDrawToRenderOffscreen(layer, &ComicFrameDrawToRenderOffscreen, 30);
    SetLayerDrawToMaskOffscreen(layer, &ComicFrameDrawToMaskOffscreen, 20);
    SetLayerSpecialRender(layer, &ComicFrameSpecialRender, 12);
    // The colour takes effect together with the enable switch set on the next line. Pure green at
    // 200 cannot be mistaken for a grey line.
    SetLayerDrawColor(layer, ZTRGBColor(uint8_t(0), uint8_t(200), uint8_t(0)));
    SetLayerDrawColorEnable(layer, 1);
    layer->GetRenderOffscreen()->MarkAllUpdated();
    mask->MarkAllUpdated();
    // Alpha 200 is neither empty nor full, so the destination shows separately what was kept
    // (200), cut away (0) and drawn over (255).
    auto destination = FilledColor(512, 256, 200);
    ZTVOffscreenAccessor open(destination.get());
    ASSERT_EQ(open.LockAll(1), 1);
    ZTBlockRender render;
    GetLayerSpecialRender(layer)(layer, SRect{0, 0, 512, 256}, 256, open, render, 100.0, 0, 0, 1, layer->GetRenderMipmap());
    open.Unlock();
    EXPECT_EQ(PixelAt(*destination, 60, 40)[0], 200) << "inside the frame what lies below stays";
    EXPECT_EQ(PixelAt(*destination, 300, 200)[0], 0) << "outside it is cut away";
    EXPECT_EQ(PixelAt(*destination, 20, 40), (std::vector<int32_t>{255, 0, 200, 0})) << "the line in the drawing colour";
    // Both images are clean afterwards, so drawing the layer again would not repeat the vector
    // work.
    EXPECT_TRUE(mask->IsRectClean(0, 0, 512, 256) && layer->GetRenderOffscreen()->IsRectClean(0, 0, 512, 256));
}

// The shape's points stay as they are and the placement is applied while drawing, to the fill in
// the mask and to the line alike.
TEST_F(MaskLayerDrawTest, AFrameFolderWithAPlacementDrawsItsShapesThroughIt) {
    auto frame = RectangleFrame(canvas, SLayerColorType{});
    ASSERT_TRUE(frame);
    auto placement = ZTResizableImageInfo::Create(0, 512, 256, 256.0, 128.0);
    // The six numbers are two rows of three, so x becomes x + 30 and y is unchanged. The shape
    // moves from 20..120 to 50..150.
    const double moveRight[6] = {1, 0, 30, 0, 1, 0};
    placement->SetMatrix(moveRight);
    frame->SetParameter(LayerParam::kPlacementTransform, placement);
    frame->GetMaskOffscreen()->MarkAllUpdated();
    ComicFrameFolderDrawToMaskOffscreen(frame, frame->GetMaskOffscreen()->GetBounds(), nullptr);
    // x 35 was inside the shape before the move and x 140 outside it, so the two probes together
    // tell a shift from a missing or a widened shape.
    EXPECT_EQ(AlphaAt(*frame->GetMaskOffscreen(), 35, 40), 0);
    EXPECT_EQ(AlphaAt(*frame->GetMaskOffscreen(), 140, 40), 255);
    SRect line{0, 0, 0, 0};
    ASSERT_TRUE(GetComicFrameLineMipmap(frame)->GetBaseLevel()->GetDataBounds(line));
    EXPECT_EQ(AlphaAt(*GetComicFrameLineMipmap(frame)->GetBaseLevel(), 20, 40), 0) << "the line moved too";
    EXPECT_GT(AlphaAt(*GetComicFrameLineMipmap(frame)->GetBaseLevel(), 50, 40), 0);
}

namespace {

// The canvas drawn at a zoom (percent) without the checkerboard.
testkit::Plane DrawAtZoom(const std::shared_ptr<ZTCanvas>& canvas, int32_t zoom) {
    // A new render object for each call keeps anything from one zoom from being reused at the
    // next.
    ZTRender render;
    render.SetShowBackground(0);
    render.SetCanvas(canvas);
    render.SetViewTransform(zoom, 0, 0, 0);
    return rendertest::DrawView(render);
}

} // namespace

// A layer whose mask was attached with no reduced levels (as a plug-in attaches one) shows at 50 % and 25 %
// what it shows at 100 %, reduced: the mask is read at the layer's own level, whose missing levels are made
// where it is drawn. At both depths.
TEST_F(MaskLayerDrawTest, AMaskWithoutReducedLevelsHidesAtEveryZoomWhatItHidesAtFull) {
    // The mask shows the upper half of a square layer. Each view is checked row by row against
    // that edge, scaled to the zoom.
    constexpr int32_t kSide = 300;
    for (const int32_t bytes : {1, 2}) {
        SCOPED_TRACE(bytes);
        Project project;
        auto canvas = NewCanvas(project, kSide, kSide, bytes);
        auto layer = ZTLayer::CreateWithColorType(canvas, kSide, kSide, SLayerColorType{}, bytes, kSide, kSide);
        ASSERT_TRUE(canvas->GetLayerManager()->GetRoot()->AppendChild(layer));
        ASSERT_EQ(layer->GetRenderOffscreen()->GetChannelDepth(), bytes);
        // Channel 0 is set to 255 and the others to 120, which makes the layer opaque, so any
        // lower alpha in the view comes from the mask.
        rendertest::Paint(*layer->GetRenderOffscreen(), [](int32_t, int32_t, int32_t c) { return c == 0 ? 255 : 120; });
        // The layer's levels are built before the mask is attached, so at reduced zooms it is the
        // mask alone that lacks its levels.
        layer->UpdateMipmapsToQuarter(SRect{0, 0, kSide, kSide}, true);
        auto mask = ZTVOffscreen::CreateElement(layer);
        mask->InitAlpha(kSide, kSide, 1);
        rendertest::Paint(*mask, [](int32_t, int32_t y, int32_t) { return y < kSide / 2 ? 255 : 0; });
        layer->SetMaskOffscreen(mask, true);
        ASSERT_EQ(layer->GetMaskMipmap()->GetLevelCount(), 1) << "attached with its base level alone";
        for (const int32_t zoom : {100, 50, 25}) {
            SCOPED_TRACE(zoom);
            const testkit::Plane view = DrawAtZoom(canvas, zoom);
            // The mask's edge is at row 150, so 75 at 50 percent and 37 at 25 percent, where the
            // exact 37.5 is cut down. That is why the rows on both sides of the edge are skipped.
            const int32_t edge = kSide / 2 * zoom / 100;
            int32_t wrong = 0, rows = std::min(view.height, kSide * zoom / 100);
            for (int32_t y = 0; y < rows; ++y)
                for (int32_t x = 0; x < std::min(view.width, kSide * zoom / 100); ++x) {
                    // The row of the mask's edge may be mixed at a reduced zoom.
                    if (y == edge - 1 || y == edge) continue;
                    const uint8_t alpha = view.At(y, x)[3];
                    // Above the edge anything but 255 counts as wrong, below it anything but 0, so
                    // half-transparent pixels are caught in both halves.
                    wrong += y < edge ? alpha != 255 : alpha != 0;
                }
            EXPECT_EQ(wrong, 0) << "pixels shown where the mask hides or hidden where it shows";
        }
    }
}

// Zooms between the levels and below the smallest a quarter reaches, and a mask smaller than its layer: the
// mask hides at each what it hides at full.
TEST_F(MaskLayerDrawTest, AMaskWithoutReducedLevelsHidesAtZoomsBetweenLevelsToo) {
    // There is no simple edge to compute at these zooms, so the view at 100 percent serves as the
    // reference and each reduced pixel is compared with the full-size pixel it shows.
    constexpr int32_t kSide = 256;
    for (const int32_t bytes : {1, 2})
        for (const int32_t maskSide : {kSide, 6}) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes, mask " + std::to_string(maskSide));
            Project project;
            auto canvas = NewCanvas(project, kSide, kSide, bytes);
            auto layer = ZTLayer::CreateWithColorType(canvas, kSide, kSide, SLayerColorType{}, bytes, kSide, kSide);
            ASSERT_TRUE(canvas->GetLayerManager()->GetRoot()->AppendChild(layer));
            rendertest::Paint(*layer->GetRenderOffscreen(), [](int32_t, int32_t, int32_t c) { return c == 0 ? 255 : 120; });
            layer->UpdateMipmapsToQuarter(SRect{0, 0, kSide, kSide}, true);
            auto mask = ZTVOffscreen::CreateElement(layer);
            mask->InitAlpha(maskSide, maskSide, 1);
            // With the 6-pixel mask this is just three rows. What happens beyond so small a mask
            // is not assumed here but taken from the full view.
            rendertest::Paint(*mask, [&](int32_t, int32_t y, int32_t) { return y < maskSide / 2 ? 255 : 0; });
            layer->SetMaskOffscreen(mask, true);
            const testkit::Plane full = DrawAtZoom(canvas, 100);
            // 75 and 33 lie between the levels at 100, 50 and 25 percent, while 20, 12 and 6 are
            // smaller than a quarter.
            for (const int32_t zoom : {75, 33, 20, 12, 6}) {
                SCOPED_TRACE(zoom);
                const testkit::Plane view = DrawAtZoom(canvas, zoom);
                int32_t wrong = 0, checked = 0;
                const int32_t side = kSide * zoom / 100;
                // The last row and column are left out, since they may be mixed with what lies
                // beyond the canvas.
                for (int32_t y = 0; y + 1 < std::min(view.height, side); ++y)
                    for (int32_t x = 0; x + 1 < std::min(view.width, side); ++x) {
                        // The pixel at full size that this one shows, away from every edge of the mask.
                        const int32_t fy = (y * 100 + 50) / zoom, fx = (x * 100 + 50) / zoom;
                        // The mapping takes the pixel's centre: at 33 percent, row 10 shows row
                        // 1050 / 33 = 31. The tolerance grows as the zoom falls, 5 full-size
                        // pixels at 33 percent and 18 at 6, because a reduced pixel gathers more
                        // of its neighbours.
                        const int32_t tol = 100 / zoom + 2;
                        bool nearEdge = false;
                        for (int32_t d = -tol; d <= tol; ++d)
                            for (int32_t e = -tol; e <= tol; ++e) {
                                // Neighbours outside the view are clamped to its border, so the
                                // border itself does not count as an edge.
                                const int32_t yy = std::clamp(fy + d, 0, full.height - 1),
                                              xx = std::clamp(fx + e, 0, full.width - 1);
                                nearEdge |= full.At(yy, xx)[3] != full.At(std::clamp(fy, 0, full.height - 1),
                                                                          std::clamp(fx, 0, full.width - 1))[3];
                            }
                        if (nearEdge || fy >= full.height || fx >= full.width) continue;
                        ++checked;
                        // The two views must agree on being fully opaque and on being fully
                        // transparent, so a partly covered pixel is wrong where the full view has
                        // 0 or 255.
                        wrong += (full.At(fy, fx)[3] == 255) != (view.At(y, x)[3] == 255) ||
                                 (full.At(fy, fx)[3] == 0) != (view.At(y, x)[3] == 0);
                    }
                // At low zooms the tolerance excludes many pixels, and without this check a test
                // that compared none would pass.
                EXPECT_GT(checked, 0);
                EXPECT_EQ(wrong, 0) << "of " << checked;
            }
        }
}
