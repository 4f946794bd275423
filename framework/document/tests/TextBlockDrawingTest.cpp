// A text block's draw offset inside its frame, and its drawing with a background, under the process-wide
// text drawing mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "framework/document/3d/ZTTextBlockDrawing.h"
#include "framework/document/tests/BrushCompositeTestKit.h"
#include "framework/document/text/ZTTextObject.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "testkit/ImagePlanes.h"

using namespace Zantor;
using namespace brushcompositetest;

namespace {

// Keeps a change of the process-wide mode inside one scope. The member initializer reads the old
// mode before the body overwrites it, and the destructor writes it back, also when an ASSERT
// leaves the test early.
struct DrawingMode {
    explicit DrawingMode(int32_t mode) : saved(GetTextDrawingMode()) { SetTextDrawingMode(mode); }
    ~DrawingMode() { SetTextDrawingMode(saved); }
    int32_t saved;
};

// The tests choose a block's direction through its font: a new font with only the vertical style
// replaces the one the block had.
void MakeVertical(ZTTextObject& block) {
    auto font = std::make_shared<ZTFont>();
    font->SetStyle(ZTFont::kStyleVertical);
    block.SetFont(font);
}

// A block of 30 x 20 with a background, its laid-out text an opaque 12 x 6 image of a colour of its own.
void SetUpBlock(ZTTextObject& block) {
    block.SetFrame(SRect{0, 0, 30, 20});
    // With a left of -2 the draw offset is (2, 0), so a block drawn at (5, 7) has its text image's
    // corner at (7, 7).
    block.SetTextRect(SRect{-2, 0, 10, 6});
    block.SetBackground(1);
    block.SetBackgroundColor(ZTRGBColor(uint8_t(200), uint8_t(100), uint8_t(50)));
    block.SetBackgroundOpacity(ZTChannel(uint8_t(180)));
    auto content = Image8(12, 6, 33);
    testkit::Plane p = testkit::MakePlane(6, 12, 4);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            uint8_t* q = p.At(y, x);
            // Alpha comes first and is full. The next byte follows x and the one after it y, so a
            // shifted or transposed image cannot match the expected pixels.
            q[0] = 255, q[1] = uint8_t(10 + x), q[2] = uint8_t(20 + y), q[3] = 30;
        }
    WritePlane8(*content, p);
    block.SetImage(content);
    block.SetContentSize(SSize{12, 6});
    // Done after the image and its size are set: the drawing tests count on this very image, so
    // the block must not pass for stale.
    block.ClearContentStale();
}

// The image's pixels at one byte (each value's high byte) as ReadPlane8 lays them out.
testkit::Plane ReadHighBytes(ZTVOffscreen& image) {
    const int32_t n = ColorBytes(image.GetChannelOrder()), d = image.GetChannelDepth();
    testkit::Plane p = testkit::MakePlane(image.GetHeight(), image.GetWidth(), 1 + n);
    ZTVOffscreenAccessor a(&image);
    // After a failed lock the plane is returned as MakePlane made it.
    if (!a.LockAll(0)) return p;
    // One byte a channel is shifted by 0 bits and two bytes by 8, so 0xB4B4 reads as 0xB4.
    const auto high = [d](const uint8_t* v) { return uint8_t(imagetest::Get(v, d) >> (8 * (d - 1))); };
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            // PixelAddress selects the pixel that AlphaAddress and ColorAddress then refer to, so
            // it has to be called first.
            if (!a.PixelAddress(x, y) || !a.AlphaAddress()) continue;
            uint8_t* q = p.At(y, x);
            q[0] = high(a.AlphaAddress());
            for (int32_t i = 0; i < n; ++i) q[1 + i] = high(a.ColorAddress() + i * d);
        }
    return p;
}

} // namespace

// Without wrapping, horizontal text negates the top always and the left only when it is negative:
// left -3, top 5 give (3, -5). Vertical text swaps the two roles. With wrapping, the alignment
// shares out the free space: horizontally the height, 100 - 61 = 39, as none, half or all of it;
// vertically the width, 100 - 40 = 60, counted from the right, so alignment 0 gives 60 and
// alignment 2 gives 0.
TEST(TextBlockDrawing, TheOffsetFollowsTheStoredRectTheDirectionAndTheFrameAlignment) {
    const DrawingMode mode(1);
    struct Case {
        bool vertical;
        int32_t wrap, alignment;
        SRect text, frame;
        SPoint want;
    } cases[] = {
        {false, 0, 0, {-3, 5, 40, 30}, {0, 0, 100, 100}, {3, -5}},
        {false, 0, 0, {4, -2, 40, 30}, {0, 0, 100, 100}, {0, 2}},   // a positive left is kept
        {true, 0, 0, {4, -2, 40, 30}, {0, 0, 100, 100}, {-4, 2}},
        {true, 0, 0, {4, 3, 40, 30}, {0, 0, 100, 100}, {-4, 0}},    // a positive top is kept
        {false, 1, 1, {0, 0, 50, 61}, {0, 0, 200, 100}, {0, 19}},   // half of 39, toward zero
        {false, 1, 2, {0, 0, 50, 61}, {0, 0, 200, 100}, {0, 39}},
        {false, 1, 0, {0, 0, 50, 61}, {0, 0, 200, 100}, {0, 0}},
        {false, 1, 1, {0, 0, 50, 110}, {0, 0, 200, 100}, {0, -5}},  // -10 / 2 rounds toward zero
        {true, 1, 0, {0, 0, 40, 61}, {0, 0, 100, 100}, {60, 0}},
        {true, 1, 1, {0, 0, 40, 61}, {0, 0, 100, 100}, {30, 0}},
        {true, 1, 2, {0, 0, 40, 61}, {0, 0, 100, 100}, {0, 0}},
        {false, 0, 1, {0, 0, 50, 61}, {0, 0, 200, 100}, {0, 0}},    // alignment applies only in its mode
    };
    for (const auto& k : cases) {
        ZTTextObject block;
        if (k.vertical) MakeVertical(block);
        block.SetWrapInFrame(k.wrap);
        block.SetFrameAlignment(k.alignment);
        block.SetFrame(k.frame);
        block.SetTextRect(k.text);
        const SPoint got = GetTextBlockDrawOffset(block);
        std::ostringstream where;
        where << (k.vertical ? "vertical" : "horizontal") << " wrap " << k.wrap << " alignment " << k.alignment
              << " text " << k.text.left << "," << k.text.top;
        EXPECT_EQ(got.x, k.want.x) << where.str();
        EXPECT_EQ(got.y, k.want.y) << where.str();
    }
}

TEST(TextBlockDrawing, OnlyModeTwoDrawsTheBackgroundAndTheTextInsideTheLimit) {
    {
        // The inner scope ends this mode before the second one is set, so the two drawings do not
        // share a mode.
        const DrawingMode mode(1);
        ZTTextObject block;
        SetUpBlock(block);
        auto target = Image8(64, 48, 33);
        // The limit is the whole target, so an empty result comes from the mode and not from
        // clipping.
        DrawTextBlock(block, target, SRect{0, 0, 64, 48}, 5, 7);
        const auto plane = ReadPlane8(*target);
        for (size_t i = 0; i < plane.bytes.size(); ++i) ASSERT_EQ(plane.bytes[i], 0) << "mode 1 draws nothing, byte " << i;
    }
    const DrawingMode mode(2);
    ZTTextObject block;
    SetUpBlock(block);
    auto target = Image8(64, 48, 33);
    // The limit starts at x 8 while the text starts at x 7, so the text's first column must be cut
    // off. Its right edge, 60, lies beyond the frame's at 5 + 30 = 35, so there the frame does the
    // cutting.
    const SRect limit{8, 3, 60, 22};
    DrawTextBlock(block, target, limit, 5, 7);
    testkit::WritePlane("drawn", ReadPlane8(*target));
    const auto answer = testkit::RunPythonWithPlanes(R"(
import numpy as np
drawn = load_plane("drawn")
want = np.zeros((48, 64, 4), np.uint8)
# area = limit (8, 3, 60, 22) cut by the frame at (5, 7): (8, 7, 35, 22)
area = (slice(7, 22), slice(8, 35))
want[area] = (180, 50, 100, 200)  # alpha, then blue, green, red
# text at (5 + 2, 7 + 0), 12 x 6, inside the area only
text = np.zeros((6, 12, 4), np.uint8)
for y in range(6):
    for x in range(12):
        text[y, x] = (255, 10 + x, 20 + y, 30)
canvas = np.zeros((48, 64, 4), np.uint8)
canvas[7:13, 7:19] = text
inside = np.zeros((48, 64), bool)
inside[area] = True
mask = inside & (canvas[:, :, 0] == 255)
want[mask] = canvas[mask]
print("same" if np.array_equal(drawn, want) else "differs at %s" % (np.argwhere(drawn != want)[:4].tolist(),))
)");
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0], "same");
}

TEST(TextBlockDrawing, ASolidBlockHoldsItsColourAndAlphaEverywhere) {
    // A width of 0 yields no block at all, not an empty image.
    EXPECT_FALSE(MakeSolidBlock(0, 4, ZTRGBColor(), ZTChannel(uint8_t(1))));
    auto solid = MakeSolidBlock(300, 2, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)), ZTChannel(uint8_t(77)));
    ASSERT_TRUE(solid);
    EXPECT_EQ(solid->GetWidth(), 300);
    // The columns are both ends and the two sides of x 256, in the last row. Pixel8 gives alpha
    // first, then blue, green and red.
    for (int32_t x : {0, 255, 256, 299}) EXPECT_EQ(Pixel8(*solid, x, 1), (std::vector<int32_t>{77, 3, 2, 1})) << x;
}

// On a target of two bytes a channel the block draws its background and its text as on one of one byte.
TEST(TextBlockDrawing, ADeeperTargetGetsTheOneByteDrawing) {
    const DrawingMode mode(2);
    const SRect limit{8, 3, 60, 22};
    testkit::Plane drawn[2];
    for (const int32_t bytes : {1, 2}) {
        ZTTextObject block;
        SetUpBlock(block);
        auto target = ZTVOffscreen::Create();
        target->InitKind(64, 48, bytes, 33);
        DrawTextBlock(block, target, limit, 5, 7);
        // Slot 0 holds the one-byte drawing and slot 1 the two-byte one. Both targets have the
        // same size and order, so the planes can be compared byte by byte.
        drawn[bytes - 1] = ReadHighBytes(*target);
    }
    int32_t worst = 0;
    for (size_t i = 0; i < drawn[0].bytes.size(); ++i)
        worst = std::max(worst, std::abs(int32_t(drawn[0].bytes[i]) - int32_t(drawn[1].bytes[i])));
    // One step is allowed because taking the high byte cuts off the finer value instead of
    // rounding it.
    EXPECT_LE(worst, 1) << "the two-byte drawing read at one byte against the one-byte drawing";
}
