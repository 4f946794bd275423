/*
 * Drives a cursor and the pixel writers over images stored in blocks of 256 by 256 pixels and
 * checks what ends up in memory. The two random tests give each operation both to a writer and to
 * a plain model, with the same drawn values, and compare the whole image at the end. The other
 * tests pin single rules with fixed numbers: rounding, block edges, positions outside the image,
 * and one-bit blocks that are unpacked while held. The last argument of MoveTo and NextPixel is 1
 * to open a block for writing and 0 for reading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenCursor.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/raster/tests/PixelModel.h"

using namespace Zantor;
using imagetest::ImageTest;

using namespace pixelmodel;

// Seeds two blocks, then lets one cursor wander for 20000 steps, so that runs along a row, jumps,
// absent blocks and positions outside the image mix with all eight write operations.
TEST_F(ImageTest, CursorWritersMatchAReferenceModelOnRandomWalks) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(Name(c));
        const int32_t width = 600, height = 300;
        auto image = imagetest::Make(c.order, c.bytes, width, height);
        PixelModel model(c, width, height);
        // The seed depends on the layout alone, so a failure repeats: order 33 with 1 byte per
        // value starts from 331.
        std::mt19937 rng(uint32_t(c.order * 10 + c.bytes));
        // Two blocks seeded; the others are first reached by the walk or stay absent.
        {
            ZTVOffscreenCursor cursor(image.get());
            Follower f{model, cursor};
            // The image is 3 blocks across and 2 down, so block 4 starts at 256, 256.
            for (int32_t block : {0, 4}) {
                const int32_t bx = block % 3 * 256, by = block / 3 * 256;
                // Block 4 is cut by the bottom edge: only its rows 256 to 299 are seeded.
                for (int32_t y = by; y < std::min(height, by + 256); ++y) {
                    cursor.MoveTo(image.get(), bx, y, 1);
                    for (int32_t x = bx; x < bx + 256; ++x, cursor.NextPixel(image.get(), 1)) {
                        if (!f.Step()) continue;
                        const uint32_t a = Value(rng, model.full), b = Value(rng, model.full);
                        // The writers take alpha, blue, green and red; green and red are derived
                        // from a and b here, which saves two draws.
                        W::SetPixel(cursor, a, b, a ^ b, b / 2);
                        model.SetPixel(model.At(x, y), a, b, a ^ b, b / 2);
                    }
                }
            }
            f.End(image.get());
        }
        ZTVOffscreenCursor cursor(image.get());
        Follower f{model, cursor};
        for (int step = 0; step < 20000; ++step) {
            // On average one step in eight jumps; the others go to the next pixel, which carries
            // the cursor across block edges and past the right side.
            if (rng() % 8 == 0) {
                // Jumps mostly near block edges, sometimes outside the image.
                const int32_t x = int32_t(rng() % 3) * 256 - 3 + int32_t(rng() % 8) + (rng() % 4 == 0 ? int32_t(rng() % 256) : 0);
                // Rows -2 to 301, two beyond the image at the top and at the bottom.
                const int32_t y = int32_t(rng() % (height + 4)) - 2;
                // A column may come out as high as 771 and is cut to 602. Columns 600 to 602 lie
                // outside the image but still within the span of the third block column, which
                // ends at 767.
                cursor.MoveTo(image.get(), std::min(x, width + 2), y, 1);
            } else {
                cursor.NextPixel(image.get(), 1);
            }
            if (!f.Step()) continue;
            // The model pixel is found by the cursor's own position and holds alpha first, then
            // the colour values.
            uint32_t* p = model.At(cursor.GetX(), cursor.GetY());
            const uint32_t full = model.full;
            const uint32_t a = Value(rng, full), b = Value(rng, full), g = Value(rng, full), r = Value(rng, full);
            // The two colour writers take full 32-bit values and reduce them to the layout's
            // depth; the model does the same through Depth. All values are drawn before the
            // operation is chosen.
            const uint32_t a32 = uint32_t(rng()), r32 = uint32_t(rng()), g32 = uint32_t(rng()), b32 = uint32_t(rng());
            switch (rng() % 8) {
            case 0: W::SetPixel(cursor, a, b, g, r), model.SetPixel(p, a, b, g, r); break;
            // Only the alpha changes; the colour values stay as they were.
            case 1: W::SetAlpha(cursor, a), p[0] = a; break;
            case 2: W::BlendPixel(cursor, a, b, g, r), model.Blend(p, a, b, g, r); break;
            case 3: W::BlendValue(cursor, a, b), model.BlendValue(p, a, b); break;
            case 4: W::CompositePixel(cursor, a, b, g, r), model.Composite(p, a, b, g, r); break;
            case 5: W::XorPixel(cursor, a, b, g, r), model.Xor(p, a, b, g, r); break;
            case 6:
                W::SetPixelColor(cursor, SVColorValue{r32, g32, b32});
                // A colour written without an alpha is opaque. SVColorValue lists red first, while
                // the model takes blue first.
                model.SetPixel(p, full, model.Depth(b32), model.Depth(g32), model.Depth(r32));
                break;
            default:
                W::BlendPixelColor(cursor, SVColorValue{r32, g32, b32}, a32);
                // Alpha is the last argument of the writer but the first of the model.
                model.Blend(p, model.Depth(a32), model.Depth(b32), model.Depth(g32), model.Depth(r32));
                break;
            }
        }
        // The cursor may still hold a block here, so the follower is ended before the image is
        // read.
        f.End(image.get());
        ExpectImageMatches(*image, model, "after the walk");
    }
}

// Fills random rectangles block by block, opaque or blended, some of them partly outside the
// image, and compares the whole image after 30 rectangles.
TEST_F(ImageTest, BlockFillsMatchAReferenceModelOverRectanglesCrossingBlocks) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(Name(c));
        SeededImage seeded(c, 100);
        auto& [rng, image, model] = seeded;
        const int32_t width = SeededImage::kWidth, height = SeededImage::kHeight;
        ZTVOffscreenCursor cursor(image.get());
        Follower f{model, cursor};
        for (int n = 0; n < 30; ++n) {
            // The corner lies from 20 before the image to 19 past its far edge, while width and
            // height are at least 1, so a rectangle may miss the image but is never empty.
            const int32_t left = int32_t(rng() % (width + 40)) - 20, top = int32_t(rng() % (height + 40)) - 20;
            const SRect rect{left, top, left + 1 + int32_t(rng() % 400), top + 1 + int32_t(rng() % 300)};
            // Each channel is full about one time in three, so plain white turns up about once in
            // 27 fills beside the mixed colours.
            const SVColorValue color{rng() % 3 ? uint32_t(rng()) : 0xFFFFFFFFu, rng() % 3 ? uint32_t(rng()) : 0xFFFFFFFFu,
                                     rng() % 3 ? uint32_t(rng()) : 0xFFFFFFFFu};
            const uint32_t alphaChoices[] = {0, 0xFFFFFFFFu, 0x80808080u, uint32_t(rng())};
            const uint32_t alpha = alphaChoices[rng() % 4];
            // Half of the fills pass no alpha, which means an opaque fill rather than a blended
            // one.
            const uint32_t* a = rng() % 2 ? &alpha : nullptr;
            // Shifting by 8 turns a pixel row into a block row: rows 100 to 259 give block rows 0
            // and 1. A rectangle that ends at or above row 0 gives -1 as its last block row, and
            // the loop does not run.
            for (int32_t by = std::max(0, top) >> 8; by <= (std::min(rect.bottom, height) - 1) >> 8; ++by)
                for (int32_t bx = std::max(0, left) >> 8; bx <= (std::min(rect.right, width) - 1) >> 8; ++bx) {
                    // The first pixel of the rectangle inside this block. An opaque FillBlockRect
                    // leaves the cursor on that very pixel, so a cursor that already stands there
                    // keeps its place in opaque and blended fills alike.
                    const int32_t x = std::max(rect.left, bx * 256), y = std::max(rect.top, by * 256);
                    // A rectangle that starts just past the right or bottom edge can still fall
                    // into the span of the last block column or row.
                    if (x >= width || y >= height) continue;
                    cursor.MoveTo(image.get(), x, y, 1);
                    ASSERT_TRUE(f.Step());
                    const int32_t block = bx + by * model.across;
                    // The full square of the block, even where it reaches past the image's edge.
                    const SRect whole{bx * 256, by * 256, bx * 256 + 256, by * 256 + 256};
                    if (rng() % 4 == 0) {
                        W::FillBlock(cursor, color, a);
                        model.Fill(whole, block, color.red, color.green, color.blue, a);
                    } else {
                        // The whole rectangle: the writer keeps to the held block.
                        W::FillBlockRect(cursor, rect, color, a);
                        model.Fill(rect, block, color.red, color.green, color.blue, a);
                    }
                }
        }
        f.End(image.get());
        ExpectImageMatches(*image, model, "after the fills");
    }
}

TEST_F(ImageTest, PixelWritersAtTheEdgesOfTheirRules) {
    auto image = imagetest::Make(33, 1, 256, 1);
    ZTVOffscreenCursor cursor(image.get());
    ASSERT_EQ(cursor.MoveTo(image.get(), 0, 0, 1), 1);
    // Reads alpha, then the four colour values in stored order: blue, green, red and the fourth.
    const auto pixel = [&] {
        std::vector<uint32_t> v{*cursor.GetAlphaAddress()};
        for (int k = 0; k < 4; ++k) v.push_back(cursor.GetColorAddress()[k]);
        return v;
    };
    // Each 32-bit value shrinks to one byte: 0x0A is 10, 0x14 is 20 and 0x1E is 30, stored blue
    // first.
    W::SetPixelColor(cursor, SVColorValue{0x0A0A0A0Au, 0x14141414u, 0x1E1E1E1Eu});
    EXPECT_EQ(pixel(), (std::vector<uint32_t>{255, 30, 20, 10, 255}));
    W::SetPixel(cursor, 255, 100, 100, 100);
    // Weight 128 of 255: (200 * 128 + 100 * 127) / 255 is about 150.2, stored as 150.
    W::BlendPixel(cursor, 128, 200, 200, 200);
    EXPECT_EQ(pixel(), (std::vector<uint32_t>{255, 150, 150, 150, 255}));
    // Two equal xors cancel: 150 is 0x96, becomes 0xCC with 0x5A and returns to 0x96 with the
    // second call.
    W::XorPixel(cursor, 255, 0x5A, 0x33, 0x0F);
    W::XorPixel(cursor, 255, 0x5A, 0x33, 0x0F);
    EXPECT_EQ(pixel(), (std::vector<uint32_t>{255, 150, 150, 150, 255}));
    W::SetPixel(cursor, 0, 1, 2, 3);
    // Over a fully transparent pixel the new colour is taken whole, since the 1, 2, 3 underneath
    // has no weight, and the result has alpha 128. The fourth value reads 0 and does not follow
    // that alpha.
    W::CompositePixel(cursor, 128, 40, 50, 60);
    EXPECT_EQ(pixel(), (std::vector<uint32_t>{128, 40, 50, 60, 0}));
    W::SetPixel(cursor, 255, 0, 0, 0);
    // Over an opaque pixel the alpha stays 255 and the colour mixes by 128 / 255, so white over
    // black gives 128.
    W::CompositePixel(cursor, 128, 255, 255, 255);
    EXPECT_EQ(pixel(), (std::vector<uint32_t>{255, 128, 128, 128, 255}));
    // A faint colour over a faint pixel: the new colour's share stays within one.
    W::SetPixel(cursor, 1, 255, 255, 255);
    // The exact combined alpha, 1 + 1 - 1/255, lies just under 2 and is stored as 1. The new
    // colour then counts in full, so the white below leaves no trace.
    W::CompositePixel(cursor, 1, 0, 0, 0);
    EXPECT_EQ(pixel(), (std::vector<uint32_t>{1, 0, 0, 0, 1}));
    // Moving off the image releases the block, so the hold ends before the cursor and the image
    // do.
    cursor.MoveTo(image.get(), -1, -1, 1);

    auto deep = imagetest::Make(33, 2, 256, 1);
    ZTVOffscreenCursor c16(deep.get());
    ASSERT_EQ(c16.MoveTo(deep.get(), 0, 0, 1), 1);
    // With 2 bytes per value the colours sit at byte offsets 0, 2 and 4, and each keeps 16 bits of
    // its 32-bit value.
    W::SetPixelColor(c16, SVColorValue{0x0A0A0A0Au, 0x14141414u, 0x1E1E1E1Eu});
    EXPECT_EQ(imagetest::Get(c16.GetColorAddress(), 2), 0x1E1Eu);
    EXPECT_EQ(imagetest::Get(c16.GetColorAddress() + 2, 2), 0x1414u);
    EXPECT_EQ(imagetest::Get(c16.GetColorAddress() + 4, 2), 0x0A0Au);
    EXPECT_EQ(imagetest::Get(c16.GetAlphaAddress(), 2), 0xFFFFu);
    c16.MoveTo(deep.get(), -1, -1, 1);
}

TEST_F(ImageTest, WritersStayInsideTheirPixelOnNarrowLayouts) {
    // Colour writers on gray and alpha-only planes touch only the values the pixel has: not the right
    // neighbour, not the block's first pixel, and nothing past the block's last pixel.
    for (const LayoutCase c : {LayoutCase{1, 1}, LayoutCase{1, 4}, LayoutCase{17, 1}, LayoutCase{17, 2}}) {
        SCOPED_TRACE(Name(c));
        auto image = imagetest::Make(c.order, c.bytes, 512, 256);
        ZTVOffscreenCursor cursor(image.get());
        ASSERT_EQ(cursor.MoveTo(image.get(), 0, 0, 1), 1);
        // Equal colour arguments make the gray value 9 whichever of them the layout uses.
        W::SetPixel(cursor, 7, 9, 9, 9);
        // Column 254 in the block's last row is the pixel under guard.
        ASSERT_EQ(cursor.MoveTo(image.get(), 254, 255, 1), 1);
        W::SetPixel(cursor, 7, 9, 9, 9);
        // These are the neighbours on both sides of the guarded pixel; 255, 255 is also the last
        // pixel of block 0, where one colour value too many would land past the end.
        for (int32_t x : {253, 255}) {
            ASSERT_EQ(cursor.MoveTo(image.get(), x, 255, 1), 1);
            W::SetPixel(cursor, 1, 2, 3, 4);
            W::BlendPixel(cursor, 5, 6, 7, 8);
            W::XorPixel(cursor, 5, 6, 7, 8);
            W::CompositePixel(cursor, 5, 6, 7, 8);
        }
        cursor.MoveTo(image.get(), -1, -1, 1);
        // Order 17 reads back as alpha and gray, order 1 as alpha alone.
        const std::vector<uint32_t> kept = c.order == 17 ? std::vector<uint32_t>{7, 9} : std::vector<uint32_t>{7};
        EXPECT_EQ(imagetest::ReadPixel(*image, 0, 0), kept);
        EXPECT_EQ(imagetest::ReadPixel(*image, 254, 255), kept);
    }
}

TEST_F(ImageTest, FillBlockWhiteAndAlphaOnly) {
    auto color = imagetest::Make(33, 1, 256, 256);
    ZTVOffscreenCursor cursor(color.get());
    ASSERT_EQ(cursor.MoveTo(color.get(), 0, 0, 1), 1);
    W::FillBlock(cursor, SVColorValue{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, nullptr);
    const uint8_t* data = cursor.GetBlockData();
    // 65536 pixels with one alpha byte and four colour bytes each make 327680 bytes, and an opaque
    // white fill sets them all.
    EXPECT_TRUE(std::all_of(data, data + 327680, [](uint8_t b) { return b == 0xFF; }));
    cursor.MoveTo(color.get(), -1, -1, 1);

    auto alpha = imagetest::Make(1, 2, 256, 256);
    ZTVOffscreenCursor ac(alpha.get());
    ASSERT_EQ(ac.MoveTo(alpha.get(), 0, 0, 1), 1);
    const uint32_t a = 0x12341234u;
    W::FillBlock(ac, SVColorValue{}, &a);
    // Samples 16 pixels. 4099 is 16 rows and 3 columns, so each sample lies in another column.
    for (int32_t i = 0; i < 65536; i += 4099) EXPECT_EQ(imagetest::Get(ac.GetBlockData() + 2 * i, 2), 0x1234u);
    ac.MoveTo(alpha.get(), -1, -1, 1);
}

// A step off a block's last column opens the next block. A step off the image still counts the
// column on, but the addresses go only when the held block's own columns end as well.
TEST_F(ImageTest, CursorStepsAcrossBlocksAndThePastTheRightEdge) {
    auto image = imagetest::Make(17, 1, 512, 2);
    ZTVOffscreenCursor cursor(image.get());
    ASSERT_EQ(cursor.MoveTo(image.get(), 255, 0, 1), 1);
    cursor.NextPixel(image.get(), 1);
    EXPECT_EQ(cursor.GetX(), 256);
    EXPECT_EQ(cursor.GetBlockIndex(), 1);
    // The alpha plane begins the block, so the alpha address of its first pixel is the block's own
    // address.
    EXPECT_EQ(cursor.GetAlphaAddress(), cursor.GetBlockData());
    ASSERT_EQ(cursor.MoveTo(image.get(), 511, 1, 1), 1);
    cursor.NextPixel(image.get(), 1);
    EXPECT_EQ(cursor.GetX(), 512);
    EXPECT_EQ(cursor.GetBlockIndex(), -1);
    EXPECT_EQ(cursor.GetAlphaAddress(), nullptr);
    cursor.MoveTo(image.get(), -1, -1, 1);

    auto narrow = imagetest::Make(17, 1, 300, 1);
    ZTVOffscreenCursor c2(narrow.get());
    ASSERT_EQ(c2.MoveTo(narrow.get(), 299, 0, 1), 1);
    uint8_t* before = c2.GetAlphaAddress();
    c2.NextPixel(narrow.get(), 1);
    EXPECT_EQ(c2.GetX(), 300);
    EXPECT_EQ(c2.GetBlockIndex(), 1);
    // Block 1 stores columns 256 to 511, so the step from 299 to 300 stays within its memory and
    // moves the address on by one byte, although column 300 is outside the image. A non-null
    // address therefore does not prove that the pixel belongs to the image.
    EXPECT_EQ(c2.GetAlphaAddress(), before + 1);
    c2.MoveTo(narrow.get(), -1, -1, 1);
}

TEST_F(ImageTest, OneBitCursorUnpacksEachBlockItReads) {
    auto image = imagetest::Make(1, 0, 256 * 5, 1);
    ZTVOffscreenBlock::Hold held;
    uint8_t* packed = image->GetBlockData(0, true, nullptr, held);
    ASSERT_NE(packed, nullptr);
    // 0xB0 is 1011 0000: the highest bit is the leftmost pixel, and set bits read as 255.
    packed[0] = 0xB0;
    image->ReleaseBlockData(0, true, held);
    // Opening for writing makes the other four blocks present, so the cursor can hold each of them
    // later.
    for (int32_t b = 1; b < 5; ++b) {
        ASSERT_NE(image->GetBlockData(b, true, nullptr, held), nullptr);
        image->ReleaseBlockData(b, true, held);
    }
    ZTVOffscreenCursor cursor(image.get());
    ASSERT_EQ(cursor.MoveTo(image.get(), 0, 0, 0), 1);
    std::vector<uint32_t> seen;
    for (int i = 0; i < 8; ++i, cursor.NextPixel(image.get(), 0)) seen.push_back(*cursor.GetAlphaAddress());
    EXPECT_EQ(seen, (std::vector<uint32_t>{255, 0, 255, 255, 0, 0, 0, 0}));
    // Visits all five blocks before returning to the first, which must then read as it did before
    // the others were unpacked.
    for (int32_t b = 0; b < 5; ++b) ASSERT_EQ(cursor.MoveTo(image.get(), b * 256, 0, 0), 1);
    ASSERT_EQ(cursor.MoveTo(image.get(), 0, 0, 0), 1);
    EXPECT_EQ(*cursor.GetAlphaAddress(), 255u);
    cursor.MoveTo(image.get(), -1, -1, 0);
}

// A read expansion goes with the block's release: another accessor's later write shows at the next read.
TEST_F(ImageTest, OneBitReadAfterAnotherWriterSeesItsPixels) {
    auto image = imagetest::Make(1, 0, 512, 1);
    ZTVOffscreenBlock::Hold held;
    for (int32_t b = 0; b < 2; ++b) {
        ASSERT_NE(image->GetBlockData(b, true, nullptr, held), nullptr);
        image->ReleaseBlockData(b, true, held);
    }
    ZTVOffscreenCursor cursor(image.get());
    // Both ways of leaving block 0 must drop its expansion. The bit is flipped in each round, so
    // the second round starts from the opposite value.
    for (const int32_t away : {-1, 256}) {
        SCOPED_TRACE(away);
        ASSERT_EQ(cursor.MoveTo(image.get(), 0, 0, 0), 1);
        const uint32_t before = *cursor.GetAlphaAddress();
        cursor.MoveTo(image.get(), away, 0, 0);  // released: off the image, or onto the next block
        uint8_t* packed = image->GetBlockData(0, true, nullptr, held);
        packed[0] = uint8_t(packed[0] ^ 0x80);
        image->ReleaseBlockData(0, true, held);
        ASSERT_EQ(cursor.MoveTo(image.get(), 0, 0, 0), 1);
        // Unpacked values are 0 or 255, so 255 - before is the flipped one; a stale expansion
        // would still give before.
        EXPECT_EQ(*cursor.GetAlphaAddress(), 255u - before);
        cursor.MoveTo(image.get(), -1, -1, 0);
    }
}

TEST_F(ImageTest, StepFromOutsideTheImageFindsThePixelByPosition) {
    auto image = imagetest::Make(17, 1, 512, 300);
    ZTVOffscreenCursor cursor(image.get());
    struct Case {
        int32_t x, y;        // where the cursor stood, outside the image
        int32_t present;     // whether the next pixel has addresses
    } const cases[] = {{-1, 0, 1}, {-1, 299, 1}, {255, -1, 0}, {255, 300, 0}, {-1, -1, 0}};
    // The case -1, 299 steps to 0, 299, which is row 43 of block 2. The case 255, 300 steps to
    // 256, 300, a row within the span of the lower blocks but outside the image, so it gets no
    // addresses.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Outside the image MoveTo answers 0 and leaves no address to advance, so the next step
        // has to look the pixel up by its position.
        EXPECT_EQ(cursor.MoveTo(image.get(), c.x, c.y, 1), 0);
        cursor.NextPixel(image.get(), 1);
        EXPECT_EQ(cursor.GetX(), c.x + 1);
        EXPECT_EQ(cursor.GetY(), c.y);
        if (c.present) {
            const int32_t x = c.x + 1, y = c.y;
            EXPECT_EQ(cursor.GetBlockIndex(), (x >> 8) + (y >> 8) * 2);
            const ZTVBlockDataLayout& l = cursor.GetLayout();
            // The column is 0 in both present cases, so only the row moves the address.
            EXPECT_EQ(cursor.GetAlphaAddress(), cursor.GetBlockData() + (y & 255) * l.OffsetAlphaRowBytes);
        } else {
            EXPECT_EQ(cursor.GetBlockIndex(), -1);
            EXPECT_EQ(cursor.GetAlphaAddress(), nullptr);
            EXPECT_EQ(cursor.GetColorAddress(), nullptr);
        }
    }
    cursor.MoveTo(image.get(), -1, -1, 1);
}

TEST_F(ImageTest, OpaqueBlockRectFillLeavesTheCursorOnItsFirstPixel) {
    // Image 300 x 300: block 3 (256..299, 256..299) is cut by the image's right and bottom edges.
    auto image = imagetest::Make(33, 1, 300, 300);
    const SVColorValue red{0xFFFFFFFFu, 0, 0};
    const uint32_t half = 0x80808080u;
    struct Case {
        int32_t standX, standY;  // the pixel the cursor holds its block by
        SRect rect;
        const uint32_t* alpha;
        int32_t endX, endY;      // where the cursor stands afterwards
    } const cases[] = {
        {0, 0, SRect{10, 20, 30, 40}, nullptr, 10, 20},         // the corner, inside the block
        {5, 5, SRect{-50, -60, 30, 40}, nullptr, 0, 0},         // cut at the block's corner
        {260, 5, SRect{100, 10, 280, 20}, nullptr, 256, 10},    // begins in the block to the left
        {0, 0, SRect{10, 20, 30, 40}, &half, 0, 0},             // blended: the cursor stays
        {0, 0, SRect{300, 20, 330, 40}, nullptr, 0, 0},         // not in the held block: nothing moves
        {0, 0, SRect{30, 20, 10, 40}, nullptr, 0, 0},           // empty
        {290, 290, SRect{295, 300, 310, 320}, nullptr, 290, 290},  // filled part lies below the image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rect.left) + "," + std::to_string(c.rect.top));
        ZTVOffscreenCursor cursor(image.get());
        ASSERT_EQ(cursor.MoveTo(image.get(), c.standX, c.standY, 1), 1);
        const uint8_t* block = cursor.GetBlockData();
        W::FillBlockRect(cursor, c.rect, red, c.alpha);
        EXPECT_EQ(cursor.GetX(), c.endX);
        EXPECT_EQ(cursor.GetY(), c.endY);
        // The block held is still the same afterwards, even when the rectangle begins in another
        // one.
        EXPECT_EQ(cursor.GetBlockData(), block);
        const ZTVBlockDataLayout& l = cursor.GetLayout();
        // Position within the block: 290 & 255 is 34.
        const int32_t dx = c.endX & 255, dy = c.endY & 255;
        EXPECT_EQ(cursor.GetAlphaAddress(), block + dy * l.OffsetAlphaRowBytes + dx * l.OffsetAlphaPixelBytes);
        EXPECT_EQ(cursor.GetColorAddress(),
                  block + l.OffsetImageBlockBytes + dy * l.OffsetImageRowBytes + dx * l.OffsetImagePixelBytes);
        if (c.endX != c.standX || c.endY != c.standY) {
            // The pixel stood on was filled.
            EXPECT_EQ(*cursor.GetAlphaAddress(), 255);
            // Red is the third colour value.
            EXPECT_EQ(cursor.GetColorAddress()[2], 255);
        }
        cursor.MoveTo(image.get(), -1, -1, 1);
    }
}

TEST_F(ImageTest, OneBitWriteStartsFromThePackedBlockNotAnEarlierRead) {
    auto image = imagetest::Make(1, 0, 256, 1);
    ZTVOffscreenBlock::Hold held;
    ASSERT_NE(image->GetBlockData(0, true, nullptr, held), nullptr);
    image->ReleaseBlockData(0, true, held);
    ZTVOffscreenCursor cursor(image.get());
    ASSERT_EQ(cursor.MoveTo(image.get(), 0, 0, 0), 1);  // the block's expansion is kept for reading
    EXPECT_EQ(*cursor.GetAlphaAddress(), 0);
    cursor.MoveTo(image.get(), -1, -1, 0);

    uint8_t* packed = image->GetBlockData(0, true, nullptr, held);  // another writer sets the first eight pixels
    packed[0] = 0xFF;
    image->ReleaseBlockData(0, true, held);

    // Opening for writing must unpack the block again. With the old expansion the first pixel
    // would read 0, and the release would pack the old values over those of the other writer.
    ASSERT_EQ(cursor.MoveTo(image.get(), 0, 0, 1), 1);
    EXPECT_EQ(*cursor.GetAlphaAddress(), 255);
    W::SetAlpha(cursor, 0);
    cursor.MoveTo(image.get(), -1, -1, 1);
    // The cursor's change reaches the packed bits when it lets the block go; 0xFF without its
    // highest bit is 0x7F.
    packed = image->GetBlockData(0, false, nullptr, held);
    EXPECT_EQ(packed[0], 0x7F);  // only the pixel written changed
    image->ReleaseBlockData(0, false, held);
}
