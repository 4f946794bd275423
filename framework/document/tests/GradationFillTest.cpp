/*
 * Draws gradation fills into small images and checks the pixels that come back. The main test
 * compares linear, circular and elliptical fills in three repeat modes with the same gradients
 * drawn by cairo in a Python process. The others set the record's fields directly, render, and
 * read pixels to pin down dithering, degenerate and unusable geometry, previews and transformed
 * fills. Rendering also leaves a colour table in the record, and its length and its sharing
 * between two threads are checked too.
 */
#include <cmath>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/document/tests/RenderTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace rendertest;

namespace {

// The size and the colours below are repeated as W, H, ENDS and MIDDLE in the Python script; a
// change on one side alone breaks the comparison.
constexpr int32_t kWidth = 96, kHeight = 80;
const uint8_t kEnds[3] = {40, 90, 200}, kMiddle[3] = {120, 40, 150};

// Ends of one colour around a middle one, every node with a straight curve: continuous under repetition
// and linear between nodes, as the oracle's colour stops are.
std::shared_ptr<ZTGradationFillInfo> StopsFill() {
    auto info = CreateGradationFillInfo();
    auto& gradation = *info->gradation;
    gradation.Reset();
    // The ends are coloured while they are still nodes 0 and 1; the node added at 0.5 goes between
    // them and moves the second end to index 2.
    gradation.GetNode(0)->color.SetRGB8(kEnds[0], kEnds[1], kEnds[2]);
    gradation.GetNode(1)->color.SetRGB8(kEnds[0], kEnds[1], kEnds[2]);
    gradation.AddNode(0.5)->color.SetRGB8(kMiddle[0], kMiddle[1], kMiddle[2]);
    for (int32_t i = 0; i < gradation.GetNodeCount(); ++i) {
        auto node = gradation.GetNode(i);
        // Enabling the curve comes first because it provides the point list that the next line
        // writes through a pointer.
        SetNodeCurveEnabled(*node, true);
        *node->curve = {{0, 0}, {1, 1}};
    }
    return info;
}

// The oracle: cairo's gradients with the same stops, sampled at pixel centres, so the geometry handed to
// it is moved by half a pixel, less the shift by which a reduced drawing samples past its pixels' corners (the
// mean of the full pixels' corners it stands for). Each line: kind extend numbers... shift; each answer the
// BGRA bytes in hex.
const char* const kCairoOracle = R"(
import cairo, math, sys
W, H = 96, 80
ENDS, MIDDLE = (40, 90, 200), (120, 40, 150)
EXTEND = {'pad': cairo.EXTEND_PAD, 'repeat': cairo.EXTEND_REPEAT, 'reflect': cairo.EXTEND_REFLECT}
for line in sys.stdin:
    f = line.split()
    kind, extend, v = f[0], f[1], [float(x) for x in f[2:]]
    *v, shift = v
    m = 0.5 - shift
    if kind == 'linear':
        x0, y0, x1, y1 = v
        p = cairo.LinearGradient(x0 + m, y0 + m, x1 + m, y1 + m)
    else:
        cx, cy, ra, rb, angle = v
        a = math.radians(angle)
        cx, cy = cx + m, cy + m
        p = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
        c, s = math.cos(a), math.sin(a)
        p.set_matrix(cairo.Matrix(c / ra, -s / rb, s / ra, c / rb, -(cx * c + cy * s) / ra, (cx * s - cy * c) / rb))
    for offset, color in ((0, ENDS), (0.5, MIDDLE), (1, ENDS)):
        p.add_color_stop_rgb(offset, *(k / 255 for k in color))
    p.set_extend(EXTEND[extend])
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, W, H)
    ctx = cairo.Context(surface)
    ctx.set_source(p)
    ctx.paint()
    surface.flush()
    print(bytes(surface.get_data()).hex())
)";

struct OracleCase {
    std::string line;
    int32_t shape;
    int32_t repeatMode;
};

} // namespace

TEST(GradationFillTest, FillsMatchCairoGradients) {
    // Canvas geometry drawn at a quarter scale: tables as long as the canvas lengths, pixels a quarter.
    const double scale = 0.25;
    const char* const extends[3] = {"pad", "repeat", "reflect"};
    std::vector<OracleCase> cases;
    // The mode number picks both the record's repeatMode and cairo's extend word, so the order of
    // extends matters.
    for (int32_t mode = 0; mode < 3; ++mode) {
        const std::string e = extends[mode];
        cases.push_back({"linear " + e + " 8 10 80 70", 0, mode});
        cases.push_back({"radial " + e + " 40 35 30 30 0", 1, mode});
        cases.push_back({"radial " + e + " 40 35 30 20 30", 2, mode});
    }
    std::vector<std::string> lines;
    // At scale 0.25 one drawn pixel stands for four canvas pixels per axis, with corners 0 to 3
    // and mean 1.5, which is 1.5 x 0.25 = 0.375 drawn pixels: (1 - 0.25) / 2.
    const std::string shift = std::to_string((1 - scale) / 2);
    for (const auto& c : cases) lines.push_back(c.line + " " + shift);
    const auto answers = testkit::RunPython(kCairoOracle, lines);
    ASSERT_EQ(cases.size(), answers.size());
    for (size_t k = 0; k < cases.size(); ++k) {
        auto info = StopsFill();
        info->repeatMode = cases[k].repeatMode;
        info->shape = cases[k].shape;
        if (info->shape == 0) {
            info->startX = 8 / scale, info->startY = 10 / scale;
            info->endX = 80 / scale, info->endY = 70 / scale;
        } else {
            info->startX = 40 / scale, info->startY = 35 / scale;
            // The record takes diameters where cairo takes radii: radius 30 gives 60 / 0.25 = 240.
            info->size = 60 / scale;
            info->size2 = (info->shape == 1 ? 60 : 40) / scale;
            info->angle = info->shape == 1 ? 0 : 30;
        }
        auto image = MakeImage(kWidth, kHeight, 1, 33);
        info->RenderFill(image, 0, 0, SRect{0, 0, kWidth, kHeight}, scale);
        // cairo's ARGB32 words lie in memory as blue, green, red, alpha on a little-endian
        // machine, the channel order ReadPixel gives.
        const auto expected = testkit::FromHex(answers[k]);
        ASSERT_EQ(size_t(kWidth * kHeight * 4), expected.size());
        int32_t worst = 0, worstX = 0, worstY = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const Pixel p = ReadPixel(*image, x, y);
                ASSERT_TRUE(p.present);
                ASSERT_EQ(255u, p.alpha);
                for (int32_t c = 0; c < 3; ++c) {
                    const int32_t d = std::abs(int32_t(p.c[c]) - expected[size_t((y * kWidth + x) * 4 + c)]);
                    // Only the largest difference and its place are kept, so a failing case
                    // reports one line, not one for each pixel.
                    if (d > worst) worst = d, worstX = x, worstY = y;
                }
            }
        EXPECT_LE(worst, 2) << cases[k].line << " at (" << worstX << ", " << worstY << ")";
    }
}

TEST(GradationFillTest, DitheredSixteenBitGreyStaysNearTheUndithered) {
    auto info = StopsFill();
    info->startX = 0, info->startY = 0, info->endX = 300, info->endY = 200;
    auto plain = MakeImage(64, 64, 2, 17), dithered = MakeImage(64, 64, 2, 17);
    info->RenderFill(plain, 0, 0, SRect{0, 0, 64, 64}, 1.0);
    info->dither = 1;
    info->RenderFill(dithered, 0, 0, SRect{0, 0, 64, 64}, 1.0);
    int32_t worst = 0, differing = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const Pixel a = ReadPixel(*plain, x, y), b = ReadPixel(*dithered, x, y);
            const int32_t d = std::abs(int32_t(a.c[0]) - int32_t(b.c[0]));
            worst = std::max(worst, d);
            differing += d != 0;
            EXPECT_EQ(65535u, a.alpha);
            EXPECT_GE(b.alpha, 65280u);
        }
    // One 8-bit step is 65535 / 255 = 257 in 16 bits, so dithering may move a value by less than
    // one such step. The alpha limit above, 65535 - 255 = 65280, allows the same amount.
    EXPECT_LE(worst, 255);
    EXPECT_GT(differing, 64 * 64 / 2) << "dithering moved the values";
}

TEST(GradationFillTest, CoincidentEndsStepOnePixelDown) {
    auto info = CreateGradationFillInfo();
    info->startX = info->endX = 10;
    info->startY = info->endY = 10;
    auto image = MakeImage(20, 20, 1, 33);
    info->RenderFill(image, 0, 0, SRect{0, 0, 20, 20}, 1.0);
    // Without a direction the fill turns into a step downwards from the shared point: black above
    // row 10, white from row 12. Rows 10 and 11 are left out of the check.
    for (int32_t y : {0, 9, 12, 19}) {
        const uint32_t want = y < 10 ? 0 : 255;
        const Pixel p = ReadPixel(*image, 5, y);
        EXPECT_EQ(want, p.c[0]) << y;
        EXPECT_EQ(want, p.c[2]) << y;
    }
}

TEST(GradationFillTest, NoRepeatLeavesTheOutsideTransparentWhite) {
    auto info = CreateGradationFillInfo();
    info->shape = 1;
    info->repeatMode = 3;
    info->startX = info->startY = 20;
    // Diameter 20 around (20, 20), so radius 10: pixel (0, 0) is about 28 away and outside, (25,
    // 20) is 5 away and halfway along.
    info->size = 20;
    auto image = MakeImage(40, 40, 1, 33);
    info->RenderFill(image, 0, 0, SRect{0, 0, 40, 40}, 1.0);
    const Pixel outside = ReadPixel(*image, 0, 0), inside = ReadPixel(*image, 25, 20);
    EXPECT_EQ(0u, outside.alpha);
    for (uint32_t c : outside.c) EXPECT_EQ(255u, c);
    EXPECT_EQ(255u, inside.alpha);
    EXPECT_GT(inside.c[1], 100u);
}

TEST(GradationFillTest, UnusableGeometryDrawsTransparent) {
    auto info = CreateGradationFillInfo();
    info->startX = std::nan("");
    auto image = MakeImage(8, 8, 1, 1);
    info->RenderFill(image, 0, 0, SRect{0, 0, 8, 8}, 1.0);
    EXPECT_EQ(0u, ReadPixel(*image, 3, 3).alpha);
    info->shape = 2;
    // The shape is written straight into the field, so a table left by the draw before is dropped
    // by hand.
    info->DropTable();
    info->RenderFill(image, 0, 0, SRect{0, 0, 8, 8}, 1.0);
    EXPECT_EQ(0u, ReadPixel(*image, 3, 3).alpha);
}

TEST(GradationFillTest, PreviewFitsTheRectangle) {
    auto info = CreateGradationFillInfo();
    // The preview keeps the direction, here right to left, but fits the fill to the 64 by 32
    // rectangle, although the canvas line is 100 long.
    info->startX = 100, info->startY = 5;
    info->endX = 0, info->endY = 5;
    auto image = MakeImage(64, 32, 1, 33);
    info->RenderPreview(image, 0, 0, 64, 32);
    EXPECT_FALSE(info->GetCachedTable()) << "the preview does not fill the cache";
    EXPECT_LT(ReadPixel(*image, 63, 16).c[0], 8u) << "right to left starts at the right edge";
    EXPECT_GT(ReadPixel(*image, 0, 16).c[0], 247u);

    auto ellipse = CreateGradationFillInfo();
    ellipse->shape = 2;
    // A flat ellipse previews as nothing, leaving the block unallocated, while RenderFill below
    // draws the same record with radius 1 across.
    ellipse->size2 = 0;
    auto empty = MakeImage(16, 16, 1, 33);
    ellipse->RenderPreview(empty, 0, 0, 16, 16);
    EXPECT_FALSE(empty->IsBlockAllocatedAt(0, 0));
    ellipse->startX = ellipse->startY = 8;
    ellipse->RenderFill(empty, 0, 0, SRect{0, 0, 16, 16}, 1.0);
    // radiusB 1: one row below the centre is already past the middle of the gradation.
    EXPECT_EQ(0u, ReadPixel(*empty, 8, 8).c[0]);
    EXPECT_EQ(255u, ReadPixel(*empty, 8, 10).c[0]);
}

TEST(GradationFillTest, TransformedFillScalesTheTable) {
    auto info = CreateGradationFillInfo();
    const double matrix[6] = {0, -2, 30, 2, 0, 5};  // a quarter turn and twice the size
    auto image = MakeImage(64, 64, 1, 17);
    EXPECT_EQ(1, info->RenderFillTransformed(image, matrix, SRect{0, 0, 64, 64}));
    // The default line is 100 long and the matrix doubles it, so the table needs 200 entries.
    EXPECT_EQ(200u, info->GetCachedTable()->size());
    // The canvas segment (0, 0)-(0, 100) lands on (30, 5)-(-170, 5): darkest at x = 30.
    EXPECT_LT(ReadPixel(*image, 30, 20).c[0], ReadPixel(*image, 10, 20).c[0]);
}

TEST(GradationFillTest, ConcurrentRendersShareOneTable) {
    auto info = StopsFill();
    info->shape = 1;
    info->startX = info->startY = 100;
    info->size = 300;
    auto reference = MakeImage(256, 256, 1, 33);
    {
        // The reference uses a record of its own, so info still has no table when the threads
        // start and both may find it missing.
        auto single = StopsFill();
        single->shape = 1;
        single->startX = single->startY = 100;
        single->size = 300;
        single->RenderFill(reference, 0, 0, SRect{0, 0, 256, 256}, 1.0);
    }
    auto a = MakeImage(256, 256, 1, 33), b = MakeImage(256, 256, 1, 33);
    std::thread first([&] { info->RenderFill(a, 0, 0, SRect{0, 0, 256, 256}, 1.0); });
    std::thread second([&] { info->RenderFill(b, 0, 0, SRect{0, 0, 256, 256}, 1.0); });
    first.join();
    second.join();
    for (int32_t y = 0; y < 256; y += 17)
        for (int32_t x = 0; x < 256; x += 13) {
            const Pixel r = ReadPixel(*reference, x, y), pa = ReadPixel(*a, x, y), pb = ReadPixel(*b, x, y);
            for (int32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(r.c[c], pa.c[c]) << x << "," << y;
                EXPECT_EQ(r.c[c], pb.c[c]) << x << "," << y;
            }
        }
    // Radius 300 / 2 = 150 at scale 1, one entry for each pixel of it.
    EXPECT_EQ(150u, info->GetCachedTable()->size());
}
