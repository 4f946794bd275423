// The renderer's work image: placing and growing it over the canvas, what each prepare clears, and the
// pending marks that rendering ends.
#include <gtest/gtest.h>

#include "framework/document/render/ZTRenderVOffscreen.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;

namespace {

// Paints one canvas pixel opaque red (alpha 255).
void Paint(ZTRenderVOffscreen& work, int32_t x, int32_t y) {
    // Origin() gives the canvas position of the image's top-left pixel, so canvas coordinates are
    // shifted by it first: with an origin of (256, 256), canvas (310, 310) is image pixel (54,
    // 54).
    const SPoint o = work.Origin();
    ZTVOffscreenAccessor a(work.GetImage().get());
    // Right and bottom are exclusive, so this locks a single pixel. A failed assertion returns
    // from this helper only; the calling test runs on with the failure recorded.
    ASSERT_EQ(1, a.Lock(1, SRect{x - o.x, y - o.y, x - o.x + 1, y - o.y + 1}));
    ASSERT_TRUE(a.PixelAddress(x - o.x, y - o.y));
    a.SetPixel(255, 0, 0, 255);
}

uint32_t AlphaAt(ZTRenderVOffscreen& work, int32_t x, int32_t y) {
    const SPoint o = work.Origin();
    return rendertest::ReadPixel(*work.GetImage(), x - o.x, y - o.y).alpha;
}

// The blocks under the rectangle start out pending, so a test that needs them valid has to mark
// them itself.
std::shared_ptr<ZTRenderVOffscreen> Prepared() {
    auto work = ZTRenderVOffscreen::Create(1, 33);
    work->Reset(1000, 800);
    work->Prepare(SRect{300, 300, 600, 500}, 0, 0);
    return work;
}

} // namespace

TEST(RenderVOffscreenTest, FirstPreparePlacesTheImageOverTheBlocks) {
    auto work = ZTRenderVOffscreen::Create(1, 33);
    // Before any Reset or Prepare there is no placed image: block lookups answer -1 and every
    // rectangle asked about here counts as empty.
    EXPECT_EQ(-1, work->BlockIndexAt(0, 0));
    EXPECT_EQ(1, work->IsRectEmpty(SRect{0, 0, 10, 10}));
    work->Reset(1000, 800);
    work->Prepare(SRect{300, 300, 600, 500}, 0, 0);
    // The image covers whole 256-pixel blocks: 300 rounds down to 256, 600 up to 768 and 500 up to
    // 512, which gives 512 x 256 pixels. The placed rectangle below stays as requested, without
    // rounding.
    EXPECT_EQ(256, work->Origin().x);
    EXPECT_EQ(256, work->Origin().y);
    EXPECT_EQ(512, work->GetImage()->GetWidth());
    EXPECT_EQ(256, work->GetImage()->GetHeight());
    EXPECT_EQ(SRect({300, 300, 600, 500}), work->GetPlacedRect());
    // Indexes count from the image's own first block, not from the canvas corner; y 600 lies below
    // the image's bottom edge at 512 and gives -1.
    EXPECT_EQ(0, work->BlockIndexAt(300, 300));
    EXPECT_EQ(1, work->BlockIndexAt(600, 400));
    EXPECT_EQ(-1, work->BlockIndexAt(600, 600));
    EXPECT_EQ(SRect({512, 256, 768, 512}), work->UsedRectOfBlock(1));
    // A block under the prepared rectangle is pending until it is marked. The area in the next
    // check has no block in the image, so nothing is pending there and it counts as valid.
    EXPECT_FALSE(work->IsAreaValid(SRect{300, 300, 301, 301}));
    EXPECT_TRUE(work->IsAreaValid(SRect{0, 0, 256, 256}));
    // Rendering fills the area and marks its blocks valid; the marks leave the pixels as they are.
    Paint(*work, 310, 310);
    Paint(*work, 590, 490);
    EXPECT_EQ(0, work->IsRectEmpty(SRect{300, 300, 600, 500}));
    for (int32_t bx : {256, 512}) work->MarkBlockValid(bx, 256);
    EXPECT_TRUE(work->IsAreaValid(SRect{300, 300, 600, 500}));
    EXPECT_EQ(255u, AlphaAt(*work, 310, 310));
    EXPECT_EQ(255u, AlphaAt(*work, 590, 490));
}

TEST(RenderVOffscreenTest, PrepareClearsOnlyWhatHoldsNoRenderedPixels) {
    // The pixel at 650 lies in the second block but right of the placed edge at 600. A prepare
    // whose rectangle reaches it clears it, since nothing rendered is expected there; "reset"
    // clears inside its own rectangle instead, so that pixel survives.
    struct Case {
        const char* what;
        SRect rect;
        int32_t reset, force;
        SRect placedAfter;
        SPoint originAfter;
        uint32_t kept;     // alpha at (450, 450), painted before
        uint32_t outside;  // alpha at (650, 450), painted before; outside the first placed rectangle
        bool validAfter;   // whether (300, 300, 600, 500) is still valid
    } cases[] = {
        {"fits and overlaps", {400, 400, 700, 510}, 0, 0, {300, 300, 600, 500}, {256, 256}, 255, 0, true},
        {"force with the same rectangle", {300, 300, 600, 500}, 0, 1, {300, 300, 600, 500}, {256, 256}, 255, 255, true},
        {"grows", {100, 100, 900, 700}, 0, 0, {100, 100, 900, 700}, {0, 0}, 255, 0, true},
        {"reset", {300, 300, 600, 500}, 1, 0, {300, 300, 600, 500}, {256, 256}, 0, 255, false},
        {"fits without overlap", {650, 300, 700, 350}, 0, 0, {300, 300, 600, 500}, {256, 256}, 255, 255, true},
        {"moves away", {1200, 300, 1300, 400}, 0, 0, {1200, 300, 1300, 400}, {1024, 256}, 0, 0, true},
        {"empty", {500, 500, 500, 600}, 0, 1, {300, 300, 600, 500}, {256, 256}, 255, 255, true},
    };
    for (const auto& c : cases) {
        auto work = Prepared();
        Paint(*work, 450, 450);
        Paint(*work, 650, 450);
        work->MarkBlockValid(256, 256);
        work->MarkBlockValid(512, 256);
        ASSERT_TRUE(work->IsAreaValid(SRect{300, 300, 600, 500})) << c.what;
        const auto before = work->GetImage();
        work->Prepare(c.rect, c.reset, c.force);
        EXPECT_EQ(c.placedAfter, work->GetPlacedRect()) << c.what;
        EXPECT_EQ(c.originAfter.x, work->Origin().x) << c.what;
        EXPECT_EQ(c.originAfter.y, work->Origin().y) << c.what;
        const bool replaced = work->GetImage() != before;
        // A new image appears when the placed rectangle changes or when force is set. An empty
        // rectangle does nothing even with force, and a reset alone clears within the existing
        // image.
        EXPECT_EQ(c.rect.IsNotEmpty() && (c.force || c.placedAfter != SRect({300, 300, 600, 500})), replaced) << c.what;
        // After "moves away" the image starts at x 1024, so the painted pixels have no place in it
        // and cannot be read.
        if (c.originAfter.x < 1000) {
            EXPECT_EQ(c.kept, AlphaAt(*work, 450, 450)) << c.what;
            EXPECT_EQ(c.outside, AlphaAt(*work, 650, 450)) << c.what;
        }
        EXPECT_EQ(c.validAfter, work->IsAreaValid(SRect{300, 300, 600, 500})) << c.what;
    }
}

TEST(RenderVOffscreenTest, ClearingOutsideTheCanvasAndReleasingBlocks) {
    auto work = Prepared();
    Paint(*work, 450, 450);
    work->MarkBlockValid(256, 256);
    // Both rectangles lie wholly outside the 1000 x 800 canvas; the second begins at x 1000, the
    // first column past the edge.
    work->ClearRect(SRect{-50, -50, -1, -1}, 0);
    work->ClearRect(SRect{1000, 0, 1100, 800}, 0);
    EXPECT_TRUE(work->IsAreaValid(SRect{256, 256, 512, 512}));
    EXPECT_EQ(255u, AlphaAt(*work, 450, 450));
    // Releasing empties the block but leaves its validity alone.
    EXPECT_EQ(1, work->ReleaseBlockAt(450, 450));
    EXPECT_EQ(1, work->IsRectEmpty(SRect{256, 256, 512, 512}));
    EXPECT_TRUE(work->IsAreaValid(SRect{256, 256, 512, 512}));
    // Only the last two numbers, width and height, reach the result; 7 and 8 are ignored.
    const int32_t record[4] = {7, 8, 30, 40};
    EXPECT_EQ(SRect({0, 0, 30, 40}), SizeRect(record));
    // The renderer's names for the same operations.
    ZTVBlockGetter getter = work->GetBlockGetter(SRect{300, 300, 600, 500}, 1);
    EXPECT_EQ(2, getter.BlockCount());
    SRect first;
    ASSERT_TRUE(getter.NextBlock(first));
    // The corner is 300 - 256 = 44. The right side is cut at the block's edge, 256, and the bottom
    // is 500 - 256 = 244.
    EXPECT_EQ(SRect({44, 44, 256, 244}), first);  // in the image's own space
    EXPECT_EQ(256, work->GetOrigin().x);
    // Even an unchanged size drops the placement.
    work->SetSize(1000, 800);
    EXPECT_TRUE(work->GetPlacedRect().IsEmpty());
}

TEST(RenderVOffscreenTest, LayerFlagList) {
    ZTRenderLayerFlagList list;
    // Only pointer identity matters to the list, so a plain int sits behind each layer pointer and
    // must not be used as a layer. The deleter casts back so that it is freed as an int.
    auto a = std::shared_ptr<ZTLayer>(reinterpret_cast<ZTLayer*>(new int(0)), [](ZTLayer* p) { delete reinterpret_cast<int*>(p); });
    auto b = std::shared_ptr<ZTLayer>(reinterpret_cast<ZTLayer*>(new int(0)), [](ZTLayer* p) { delete reinterpret_cast<int*>(p); });
    list.entries = {{a, 7, 0}, {b, 0, -2}, {a, 0, 1}};
    // Any non-zero flag reads as 1: 7 here and -2 below.
    EXPECT_EQ(1, list.FirstFlagOf(a));
    EXPECT_EQ(0, list.SecondFlagOf(a));  // the first entry of the layer decides
    EXPECT_EQ(1, list.SecondFlagOf(b));
    EXPECT_EQ(0, list.FirstFlagOf(nullptr));
    std::shared_ptr<ZTLayer> layer;
    int32_t first = 9, second = 9;
    list.EntryAt(1, layer, first, second);
    EXPECT_EQ(b, layer);
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, second);
    // Index 3 is one past the last entry, and the layer passed in is emptied.
    list.EntryAt(3, layer, first, second);
    EXPECT_FALSE(layer);
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, second);
}
