// Masks, colour types, tone tables, patterns and the through-mask inversions against the Python model of
// their rules, on tiled images with absent blocks and rectangles that cross block edges; and what they
// refuse.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/foundation/ZTColor.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/tests/ClipModel.h"
#include "framework/raster/tests/CompositeModel.h"
#include "framework/raster/tests/CompositeTestKit.h"
#include "framework/raster/tests/ImagePlaneIO.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using compositetest::Join;
using imagetest::Make;

// Takes its setup from ImageTest, so swap memory is ready before a test makes its first image.
class MaskOpsTest : public imagetest::ImageTest {};

// Pixel-by-pixel rules, built on helpers such as has_block, luminance and clip from the strings
// joined in front. Colour is stored blue, green, red, hence the reversed indices in tone.
// Thresholds are 32-bit values of which the top byte counts: 0x80000000 gives 128. Divisions round
// down: turning tone 55 at alpha 128 into black-only alpha gives (255 - 55) * 128 // 255 = 100. In
// invert_mix, d = 200, c = 0 and m = 128 give inv = 55 and (128 * 55 + 200 * 127) // 255 = 127.
const char* kMaskModel = R"PY(
def tone(img, x, y, colour):
    c = img['C'][y, x]
    return int(luminance(int(c[2]), int(c[1]), int(c[0]), 255) * 255) if colour else int(c[0])
def set_colour(img, x, y, colour, v):
    img['C'][y, x, 0] = v
    if colour: img['C'][y, x, 1] = v; img['C'][y, x, 2] = v
def present(img, x, y): return has_block(img, x, y)

def mask_from_image(mask, src, rec):
    idx, black, white = rec[0], bool(rec[1]), bool(rec[2])
    L, T = rec[4] >> 24, rec[5] >> 24
    colour = src['order'] == 33
    for y in range(src['h']):
        for x in range(src['w']):
            if not present(src, x, y): continue
            a = int(src['A'][y, x])
            if a == 0: continue
            t = tone(src, x, y, colour)
            if idx == 2: v = 0 if a < T else ((255 if black else 0) if t < L else (255 if white else 0))
            elif not black: v = a * t // 255
            elif not white: v = (255 - t) * a // 255
            else: continue
            mask['A'][y, x] = v

def apply_color_type(img, rec, rect, o, as_mask):
    idx, black, white, toa, lthr, athr, apply_op, thr_on, mbin, mthr = rec
    if not (mbin if as_mask else idx not in (0, -1)): return
    black, white, toa = bool(black), bool(white), bool(toa)
    L = max(1, lthr >> 24); T = max(1, (mthr if as_mask else athr) >> 24)
    order = img['order']; colour = bool(order & 0x60)
    for y in range(max(rect[1], 0), min(rect[3], img['h'])):
        for x in range(max(rect[0], 0), min(rect[2], img['w'])):
            if not present(img, x, y): continue
            F = int(img['A'][y, x])
            s = (F * o) >> 8 if apply_op else F
            if order == 1:
                if idx == 2 or as_mask: img['A'][y, x] = 255 if s >= T else 0
                continue
            if F == 0: continue
            t = tone(img, x, y, colour)
            if idx == 2:
                if s < T: img['A'][y, x] = 0; set_colour(img, x, y, colour, 255)
                elif toa and black != white:
                    dark = t < L
                    set_colour(img, x, y, colour, 0 if dark else 255)
                    img['A'][y, x] = 255 if (black if dark else white) else 0
                else:
                    set_colour(img, x, y, colour, 0 if not white else ((0 if t < L else 255) if black else 255))
                    img['A'][y, x] = 255
            elif toa and black != white:
                if black: img['A'][y, x] = (255 - t) * F // 255; set_colour(img, x, y, colour, 0)
                else: img['A'][y, x] = F * t // 255; set_colour(img, x, y, colour, 255)
            else:
                set_colour(img, x, y, colour, 0 if not white else (t if black else 255))

def apply_tone_table(img, rect, table, gray, dark):
    C = lambda v: table[v * 4 + 3]
    order = img['order']; colour = bool(order & 0x60)
    for y in range(max(rect[1], 0), min(rect[3], img['h'])):
        for x in range(max(rect[0], 0), min(rect[2], img['w'])):
            a = int(img['A'][y, x])
            if order == 1: img['A'][y, x] = C(a); continue
            t = tone(img, x, y, colour)
            na = C((255 - t) * a // 255) if dark else C(a)
            img['A'][y, x] = na
            if na == 0: set_colour(img, x, y, colour, 255)
            elif dark: set_colour(img, x, y, colour, 0)
            elif colour and gray: set_colour(img, x, y, colour, 255 - C(255 - t))
            else:
                for k in range(3 if colour else 1): img['C'][y, x, k] = 255 - C(255 - int(img['C'][y, x, k]))

def apply_mask(img, mask, mx, my):
    for y in range(img['h']):
        for x in range(img['w']):
            u, v = x - mx, y - my
            if 0 <= u < mask['w'] and 0 <= v < mask['h']:
                m = int(mask['A'][v, u]) if present(mask, u, v) else 0
                img['A'][y, x] = int(img['A'][y, x]) * m // 255
            else:
                img['A'][y, x] = 0

def through(dst, dx, dy, w, h, other, sx, sy, fn):
    r = clip(dx, dy, w, h, sx, sy, dst['w'], dst['h'], other['w'], other['h'])
    if not r[0]: return
    D, S = r[1:5], r[5:9]
    for y in range(D[1], D[3]):
        for x in range(D[0], D[2]):
            u, v = x - D[0] + S[0], y - D[1] + S[1]
            if present(other, u, v): fn(x, y, u, v)

def invert_mix(d, c, m):
    inv = ~(d ^ c) & 255
    return inv if m == 255 else (m * inv + d * (255 - m)) // 255
)PY";

// Each input line holds case number, operation, channel order and the C++ answer, then values
// whose meaning depends on the operation; the test below must append them in the order read here.
// The model is applied to the "before" image and compared with "after", and an answer other than 1
// fails the case without a comparison. Every case prints one line, which keeps results aligned
// with inputs. Pattern coordinates wrap with a bit mask: for side 8, k is 7 and x = 13 reads
// column 5.
const char* kMaskCases = R"PY(
for line in sys.stdin:
    f = [int(v) for v in line.split()]
    i, op, order, answer = f[0], f[1], f[2], f[3]
    rest = f[4:]
    tag = 'm%d_' % i
    img = load_image(tag + 'before'); img['order'] = order
    got = load_image(tag + 'after')
    if op == 0:
        src = load_image(tag + 'other'); src['order'] = rest[0]
        mask_from_image(img, src, rest[1:11])
    elif op == 1:
        apply_color_type(img, rest[0:10], rest[10:14], rest[14], rest[15])
    elif op == 2:
        table = list(load_plane(tag + 'table').reshape(-1))
        apply_tone_table(img, rest[0:4], [int(v) for v in table], rest[4], rest[5])
    elif op == 3:
        mask = load_image(tag + 'other')
        apply_mask(img, mask, rest[0], rest[1])
    elif op == 4:
        mask = load_image(tag + 'other'); pat = load_image(tag + 'pattern')
        k = rest[6] - 1
        def fill(x, y, u, v):
            if mask['A'][v, u]: img['C'][y, x, 0:3] = pat['C'][y & k, x & k, 0:3]
        through(img, rest[0], rest[1], rest[2], rest[3], mask, rest[4], rest[5], fill)
    elif op == 5:
        mask = load_image(tag + 'other'); col = rest[6:9]
        def inv(x, y, u, v):
            m = int(mask['A'][v, u])
            if m:
                for k in range(3): img['C'][y, x, k] = invert_mix(int(img['C'][y, x, k]), col[k], m)
        through(img, rest[0], rest[1], rest[2], rest[3], mask, rest[4], rest[5], inv)
    elif op == 6:
        src = load_image(tag + 'other')
        def inv(x, y, u, v):
            m = int(src['A'][v, u])
            if m:
                for k in range(3): img['C'][y, x, k] = invert_mix(int(img['C'][y, x, k]), int(src['C'][v, u, k]), m)
        through(img, rest[0], rest[1], rest[2], rest[3], src, rest[4], rest[5], inv)
    diff = same(got, img, False) if answer == 1 else 'answer %d' % answer
    print('ok' if not diff else 'case %d op %d: %s' % (i, op, diff))
)PY";

// Runs seven operations for 14 rounds each, 98 cases in all. Each case saves its image before and
// after the C++ call and records the parameters as one text line; Python then judges all of them
// in a single run. The fixed seed makes the cases repeatable, but adding or removing a random draw
// changes every case after it.
TEST_F(MaskOpsTest, EveryOperationAgreesWithTheModel) {
    std::mt19937 rng(4107);
    // On a 300 x 280 image these ranges give rectangles that start left of or above the image,
    // cross the block edge at 256, or run past the far side, as 270 + 44 = 314 does.
    std::uniform_int_distribution<int32_t> pick(0, 9), coord(-12, 270), size(1, 44), byte(0, 255);
    // Opacity is applied as (alpha * o) >> 8, so 256 leaves alpha unchanged while 255 turns 255
    // into 254.
    const int32_t opacities[] = {0, 1, 128, 255, 256};
    std::vector<std::string> lines;
    int32_t i = 0;
    for (int32_t op = 0; op <= 6; ++op)
        for (int32_t round = 0; round < 14; ++round, ++i) {
            // The number keeps counting across operations, so no case overwrites planes that
            // Python has yet to read.
            const std::string tag = "m" + std::to_string(i) + "_";
            const SBlockRenderColorType rec = compositetest::RandomColorType(rng, -1);
            const std::vector<int64_t> recWords = compositetest::Words(rec);
            const int32_t orders[] = {33, 17, 1};
            // Operations 4 to 6 write colour and need layout 33, and operation 0 writes into an
            // alpha-only mask. The others take any of the three layouts.
            int32_t order = op >= 4 ? 33 : op == 0 ? 1 : orders[size_t(pick(rng)) % 3];
            auto image = Make(order, 1, 300, 280);
            // In four cases of ten one of the image's 2 x 2 blocks is named as absent; -1 matches
            // no block.
            compositetest::FillEdgy(*image, rng, {pick(rng) < 4 ? int32_t(pick(rng) % 4) : -1});
            imagetest::WriteImage(*image, tag + "before");
            SRect rect{coord(rng), coord(rng), 0, 0};
            rect.right = rect.left + size(rng), rect.bottom = rect.top + size(rng);
            // The source corner can lie at or past the end of the 290 x 270 second image, for
            // instance sy = 270. The overlap is then empty and the model changes nothing, yet the
            // answer must still be 1.
            int32_t dx = coord(rng), dy = coord(rng), w = size(rng), h = size(rng), sx = coord(rng), sy = coord(rng);
            std::vector<int64_t> f{i, op, order};
            std::vector<int64_t> rest;
            int32_t answer = 0;
            if (op == 0) {
                const int32_t sorder = pick(rng) < 5 ? 33 : 17;
                auto src = Make(sorder, 1, 300, 280);
                // Index 4 names no block of this four-block source, so one case in five has all
                // its blocks.
                compositetest::FillEdgy(*src, rng, {int32_t(pick(rng) % 5)});
                imagetest::WriteImage(*src, tag + "other");
                answer = ZTVOffscreen::MaskFromImage(image.get(), src.get(), rec);
                rest.push_back(sorder);
                rest.insert(rest.end(), recWords.begin(), recWords.end());
            } else if (op == 1) {
                // With asMask set, the model decides by the record's mbin and mthr fields instead
                // of idx and athr.
                const int32_t o = opacities[size_t(pick(rng)) % 5], asMask = pick(rng) < 3;
                answer = ZTVOffscreen::ApplyColorType(image.get(), rec, rect, o, asMask);
                rest = recWords;
                rest.insert(rest.end(), {rect.left, rect.top, rect.right, rect.bottom, o, asMask});
            } else if (op == 2) {
                // 256 entries of four bytes, of which the model reads the last: value 10 is looked
                // up at byte 43. Filling all bytes at random exposes a lookup that uses another
                // byte of the entry.
                testkit::Plane table = testkit::MakePlane(1, 1024, 1);
                for (auto& b : table.bytes) b = uint8_t(byte(rng));
                testkit::WritePlane(tag + "table", table);
                const int32_t gray = pick(rng) < 5, dark = pick(rng) < 4;
                answer = ZTVOffscreen::ApplyToneTable(image.get(), rect, table.bytes.data(), gray, dark);
                rest = {rect.left, rect.top, rect.right, rect.bottom, gray, dark};
            } else if (op == 3) {
                // Sizes run from 40 x 30 to 310 x 300, so the mask often leaves part of the image
                // uncovered, where alpha must become 0.
                auto mask = Make(1, 1, 40 + pick(rng) * 30, 30 + pick(rng) * 30);
                compositetest::FillEdgy(*mask, rng, {pick(rng) < 4 ? 0 : -1});
                imagetest::WriteImage(*mask, tag + "other");
                // From -52 to 230, so the mask may hang over any side of the image.
                const int32_t x = coord(rng) - 40, y = coord(rng) - 40;
                answer = ZTVOffscreen::ApplyMask(image.get(), mask.get(), x, y);
                rest = {x, y};
            } else {
                // Operation 6 takes its inverting colour from this image, so it needs colour
                // channels; 4 and 5 read only alpha.
                auto other = Make(op == 6 ? 33 : 1, 1, 290, 270);
                compositetest::FillEdgy(*other, rng, {pick(rng) < 4 ? int32_t(pick(rng) % 4) : -1});
                imagetest::WriteImage(*other, tag + "other");
                rest = {dx, dy, w, h, sx, sy};
                if (op == 4) {
                    // Sides from 1 to 256, powers of two because the pattern is tiled with a bit
                    // mask.
                    const int32_t side = 1 << (pick(rng) % 9);
                    auto pattern = Make(33, 1, side, side);
                    compositetest::FillEdgy(*pattern, rng, {});
                    imagetest::WriteImage(*pattern, tag + "pattern");
                    answer = ZTVOffscreen::FillPatternThroughMask(image.get(), dx, dy, w, h, other.get(), sx, sy,
                                                                  pattern.get());
                    rest.push_back(side);
                } else if (op == 5) {
                    const int32_t b = byte(rng), g = byte(rng), r = byte(rng);
                    answer = ZTVOffscreen::InvertColorThroughMask(image.get(), dx, dy, w, h, other.get(), sx, sy,
                                                                  ZTRGBColor(uint8_t(r), uint8_t(g), uint8_t(b)));
                    // Passed on as blue, green, red to match the channel order of the planes,
                    // although the ZTRGBColor above takes red first.
                    rest.insert(rest.end(), {b, g, r});
                } else {
                    answer = ZTVOffscreen::InvertImageThroughAlpha(image.get(), dx, dy, w, h, other.get(), sx, sy);
                }
            }
            imagetest::WriteImage(*image, tag + "after");
            // The answer has to come fourth, ahead of the values specific to the operation,
            // because the script reads it at a fixed place.
            f.push_back(answer);
            f.insert(f.end(), rest.begin(), rest.end());
            lines.push_back(Join(f));
        }
    // kMaskCases goes last: its loop runs as soon as Python reaches it, so all functions must be
    // defined by then.
    const auto out = testkit::RunPythonWithPlanes(std::string(kClipModel) + kCompositeModel + compositetest::kImageGlue +
                                                      kMaskModel + kMaskCases,
                                                  lines);
    // Stops here if the script printed too few or too many lines, since the loop below indexes
    // both lists together.
    ASSERT_EQ(out.size(), lines.size());
    for (size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k], "ok") << lines[k];
}

// Each call gets a full-size overlap and filled inputs where they matter, so that a 0 comes from
// the layout or size check and not from having nothing to draw.
TEST_F(MaskOpsTest, OperationsThatWouldWriteColourIntoAGrayPlaneRefuse) {
    auto gray = Make(17, 1, 64, 64), mask = Make(1, 1, 64, 64), color = Make(33, 1, 64, 64), pattern = Make(33, 1, 8, 8);
    const uint32_t full = 0xFFFFFFFFu;
    ZTVOffscreen::FillRect(mask.get(), SRect{0, 0, 64, 64}, SVColorValue{}, &full);
    ZTVOffscreen::FillRect(pattern.get(), SRect{0, 0, 8, 8}, SVColorValue{full, 0, 0}, nullptr);
    ZTVOffscreen::FillRect(color.get(), SRect{0, 0, 64, 64}, SVColorValue{0, full, 0}, nullptr);
    EXPECT_EQ(ZTVOffscreen::FillPatternThroughMask(gray.get(), 0, 0, 64, 64, mask.get(), 0, 0, pattern.get()), 0);
    EXPECT_EQ(ZTVOffscreen::InvertColorThroughMask(gray.get(), 0, 0, 64, 64, mask.get(), 0, 0, SVColorValue{}), 0);
    EXPECT_EQ(ZTVOffscreen::InvertImageThroughAlpha(gray.get(), 0, 0, 64, 64, color.get(), 0, 0), 0);
    // The refusal comes before the target is touched: not even a block was allocated for it.
    EXPECT_FALSE(gray->IsBlockAllocated(0));
    // A gray source has no colour pixels to invert with; a gray pattern none to tile.
    EXPECT_EQ(ZTVOffscreen::InvertImageThroughAlpha(color.get(), 0, 0, 64, 64, gray.get(), 0, 0), 0);
    auto grayPattern = Make(17, 1, 8, 8);
    ZTVOffscreen::FillRect(grayPattern.get(), SRect{0, 0, 8, 8}, SVColorValue{}, nullptr);
    EXPECT_EQ(ZTVOffscreen::FillPatternThroughMask(color.get(), 0, 0, 64, 64, mask.get(), 0, 0, grayPattern.get()), 0);
    // Side 6 cannot be tiled with a bit mask: x & 5 gives 0, 1, 0, 1, 4, 5 and never reaches
    // columns 2 and 3.
    auto odd = Make(33, 1, 6, 6);
    EXPECT_EQ(ZTVOffscreen::FillPatternThroughMask(color.get(), 0, 0, 64, 64, mask.get(), 0, 0, odd.get()), 0);
    // ApplyMask reads both alphas at the mask's depth: another depth is refused.
    auto wide = Make(1, 2, 64, 64);
    // The target has one byte per channel and the mask two.
    EXPECT_EQ(ZTVOffscreen::ApplyMask(color.get(), wide.get(), 0, 0), 0);
}

// Covers the deeper channels, which the model comparison above leaves out since all its images
// have one byte per channel.
TEST_F(MaskOpsTest, ApplyMaskAtTwoAndFourBytes) {
    for (int32_t bytes : {2, 4}) {
        auto image = Make(1, bytes, 300, 40), mask = Make(1, bytes, 100, 30);
        // Fill values span 32 bits and are scaled to the channel depth: half is expected as 0x8000
        // at two bytes.
        const uint32_t full = 0xFFFFFFFFu, half = 0x80000000u;
        ZTVOffscreen::FillRect(image.get(), image->GetBounds(), SVColorValue{}, &full);
        ZTVOffscreen::FillRect(mask.get(), SRect{0, 0, 50, 30}, SVColorValue{}, &half);
        ZTVOffscreen::FillRect(mask.get(), SRect{50, 0, 100, 30}, SVColorValue{}, &full);
        // The mask lands on columns 200 to 299 and rows 5 to 34, crossing the block edge at 256.
        // Its half-strength part ends at column 249.
        ASSERT_EQ(ZTVOffscreen::ApplyMask(image.get(), mask.get(), 200, 5), 1);
        const uint32_t max = bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu, mid = bytes == 2 ? 0x8000u : 0x80000000u;
        EXPECT_EQ(imagetest::ReadPixel(*image, 10, 10)[0], 0u);
        // Mask column 10, half strength. The product needs 64 bits, as 0xFFFFFFFF * 0x80000000
        // does not fit in 32.
        EXPECT_EQ(imagetest::ReadPixel(*image, 210, 10)[0], uint32_t(uint64_t(max) * mid / max));
        EXPECT_EQ(imagetest::ReadPixel(*image, 260, 10)[0], max);
        // Row 2 lies above the mask and row 36 below it, so both lose their alpha although column
        // 260 is covered.
        EXPECT_EQ(imagetest::ReadPixel(*image, 260, 2)[0], 0u);
        EXPECT_EQ(imagetest::ReadPixel(*image, 260, 36)[0], 0u);
    }
}

} // namespace
