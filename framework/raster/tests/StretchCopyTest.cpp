// The scaled copy, halving, power-of-two reduction and general affine copy against the Python model of
// their rules, at every layout and depth they take; Pillow's nearest resize as a second check of the
// nearest kernel at power-of-two scales.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/raster/SVOffscreenStretchParam.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/tests/ImagePlaneIO.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/raster/tests/ResampleModel.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using imagetest::FillRandom;
using imagetest::Make;
using imagetest::WriteImage;

// Used directly by the TEST_F cases, which take no layout, and as the base of the parameterised
// fixtures, so setup added here reaches the whole suite.
class StretchCopyTest : public imagetest::ImageTest {};

// The pair passed to Make. The scripts use bytes as the key to an unsigned 1, 2 or 4 byte sample
// type, so any other value fails in load_img with a missing key.
struct Layout {
    int32_t order, bytes;
};

// Python: the image planes as an Img of the model.
const char* kLoad = R"PY(
import sys
def load_img(name, order, nbytes):
    dt = {1: '<u1', 2: '<u2', 4: '<u4'}[nbytes]
    a = load_plane(name + '_a'); c = load_plane(name + '_c'); p = load_plane(name + '_p')[:, :, 0]
    h, w = a.shape[0], a.shape[1]
    alpha = np.ascontiguousarray(a).view(dt).reshape(h, w).astype(np.int64)
    color = np.ascontiguousarray(c).view(dt).reshape(h, w, -1).astype(np.int64)
    return Img(alpha, color, p, order, nbytes)
def save_img(name, img):
    dt = {1: '<u1', 2: '<u2', 4: '<u4'}[img.bytes]
    h, w = img.a.shape
    save_plane(name + '_a', img.a.astype(dt).view(np.uint8).reshape(h, w, img.bytes))
    save_plane(name + '_c', img.c.astype(dt).view(np.uint8).reshape(h, w, -1))
    save_plane(name + '_p', img.present[:, :, None].astype(np.uint8))
)PY";

// The same text serves the failure messages and the input lines of the scripts, which split on
// whitespace and slice four fields in the order left, top, right, bottom. Changing the separator
// or the order breaks that parsing.
std::string Rect(const SRect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// Hexadecimal floating point keeps each bit, so float.fromhex gives the model the very double the
// C++ call received. std::to_string prints six decimals and would turn 1e-300 into 0.000000, which
// the reduction script would read as a request to halve.
std::string Hex(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%a", v);
    return b;
}

// The destination after the call against the model's; values may differ by tolerance.
void ExpectImage(ZTVOffscreen& image, const std::string& expectedName, const std::string& what, uint32_t tolerance) {
    // The image goes out through the plane files and is read back, so both sides are compared in
    // the same byte form that save_img produces.
    WriteImage(image, "got");
    const testkit::Plane ea = testkit::ReadPlane(expectedName + "_a"), ec = testkit::ReadPlane(expectedName + "_c");
    const testkit::Plane ga = testkit::ReadPlane("got_a"), gc = testkit::ReadPlane("got_c");
    // The size checks come first because the loops index both sets of planes with the dimensions
    // of the result. A fatal failure here leaves only this function; the calling test carries on
    // with its next case.
    ASSERT_EQ(ea.bytes.size(), ga.bytes.size()) << what;
    ASSERT_EQ(ec.bytes.size(), gc.bytes.size()) << what;
    // The alpha plane holds one sample per pixel, split into bytes along its channel axis, so its
    // channel count is the number of bytes per sample. The colour plane is stepped with the same
    // number.
    const int32_t c = ga.channels;
    int reported = 0;
    // Both loop conditions test the counter, so reporting stops after four differing pixels
    // instead of flooding the log when a whole image is wrong.
    for (int32_t y = 0; y < ga.height && reported < 4; ++y)
        for (int32_t x = 0; x < ga.width && reported < 4; ++x) {
            std::string diff;
            const auto cmp = [&](const uint8_t* e, const uint8_t* g, int32_t count, const char* label) {
                for (int32_t k = 0; k < count; ++k) {
                    // Samples are widened to 64 bits before the subtraction, so a four-byte pair
                    // such as 0 and 4294967295 gives its true distance and not a wrapped one.
                    const int64_t ev = imagetest::Get(e + k * c, c), gv = imagetest::Get(g + k * c, c);
                    if (std::llabs(ev - gv) > int64_t(tolerance))
                        diff += std::string(" ") + label + std::to_string(k) + " got " + std::to_string(gv) + " model " +
                                std::to_string(ev);
                }
            };
            cmp(ea.At(y, x), ga.At(y, x), 1, "alpha");
            // Colour samples lie one after another within the pixel, so sample k starts at byte k
            // * c; with two-byte samples, colour2 starts at byte 4.
            cmp(ec.At(y, x), gc.At(y, x), image.GetLayout().ChannelImageCount, "colour");
            if (!diff.empty()) {
                ADD_FAILURE() << what << " pixel (" << x << ", " << y << "):" << diff;
                ++reported;
            }
        }
}

// Each entry runs both TEST_P bodies of StretchCopyLayoutTest. Entries must differ, because the
// test name is built from these two numbers and GoogleTest rejects duplicate names.
const Layout kLayouts[] = {{33, 1}, {33, 2}, {33, 4}, {17, 1}, {17, 2}, {1, 1}, {65, 1}, {1, 4}};

class StretchCopyLayoutTest : public StretchCopyTest, public ::testing::WithParamInterface<Layout> {};

// For each random case the library and the model start from the same source and the same
// destination content. The destination is filled with noise, so a pixel written outside the
// permitted area shows up as a difference.
TEST_P(StretchCopyLayoutTest, ScaledCopiesAgreeWithTheModel) {
    // The seed depends only on the layout, so a failure repeats when its test is run alone. For
    // order 33 with 1 byte it is 4106 + 265 = 4371. Adding or moving a draw changes the cases
    // after it.
    std::mt19937 rng(4106 + uint32_t(GetParam().order * 8 + GetParam().bytes));
    for (const Layout& layout : {GetParam()}) {
        auto source = Make(layout.order, layout.bytes, 300, 280);
        FillRandom(*source, rng, {1});
        WriteImage(*source, "src");
        // Rectangles may start 20 pixels before the image and end at 260 + 48 = 308, past the
        // right and bottom edges of source and destination, so clipping is exercised on all sides.
        std::uniform_int_distribution<int32_t> coord(-20, 260), size(1, 48), pick(0, 9);
        for (int n = 0; n < 9; ++n) {
            auto destination = Make(layout.order, layout.bytes, 280, 270);
            FillRandom(*destination, rng, {});
            // This must be saved before the call, which changes the destination in place; the
            // model applies its own copy to these planes.
            WriteImage(*destination, "before");
            SVOffscreenStretchParam p;
            p.dst = destination;
            p.src = source;
            p.srcRect = SRect{coord(rng), coord(rng), 0, 0};
            p.srcRect.right = p.srcRect.left + size(rng);
            p.srcRect.bottom = p.srcRect.top + size(rng);
            p.dstRect = SRect{coord(rng), coord(rng), 0, 0};
            p.dstRect.right = p.dstRect.left + size(rng);
            p.dstRect.bottom = p.dstRect.top + size(rng);
            // In six draws of ten the limit is the destination rectangle itself. Otherwise the
            // opposite edges are drawn independently, so the limit can be empty or inverted: left
            // 200 with a right draw of 10 gives right 70.
            p.limitRect = pick(rng) < 6 ? p.dstRect : SRect{coord(rng), coord(rng), coord(rng) + 60, coord(rng) + 60};
            // Cases 0 to 4 go through filters 0 to 4, and cases 5 to 8 repeat 0 to 3.
            p.filter = n % 5;
            p.flipX = pick(rng) < 3;
            p.flipY = pick(rng) < 2;
            // The second draw is made only when the first one selects tiling, so the number of
            // random values used differs from case to case.
            p.tiling = pick(rng) < 3 ? std::array<int32_t, 6>{0x02, 0x01, 0x03, 0x13, 0x23, 0x22}[size_t(pick(rng) % 6)] : 0;
            // The 300 x 280 source goes to exactly 150 x 140. All the random settings are
            // overridden, since a flip, tiling or other limit would no longer describe a plain
            // halving.
            if (n == 8) {  // the whole-image halving shortcut
                p.srcRect = source->GetBounds();
                p.dstRect = p.limitRect = SRect{0, 0, 150, 140};
                p.filter = 3, p.flipX = p.flipY = 0, p.tiling = 0;
            }
            const bool sameSize = p.srcRect.right - p.srcRect.left == p.dstRect.right - p.dstRect.left &&
                                  p.srcRect.bottom - p.srcRect.top == p.dstRect.bottom - p.dstRect.top;
            // A copy of equal size without flip or tiling involves no scaling, so the destination
            // is widened by one column: 20 x 10 becomes 21 x 10. A limit taken from the
            // destination rectangle earlier keeps the old width and cuts that column off.
            if (sameSize && !p.flipX && !p.flipY && !p.tiling) p.dstRect.right += 1;
            const std::string what = "order " + std::to_string(layout.order) + " bytes " + std::to_string(layout.bytes) +
                                     " S " + Rect(p.srcRect) + " D " + Rect(p.dstRect) + " L " + Rect(p.limitRect) +
                                     " filter " + std::to_string(p.filter) + " tiling " + std::to_string(p.tiling) +
                                     " flips " + std::to_string(p.flipX) + std::to_string(p.flipY);
            const int32_t answer = ZTVOffscreen::StretchCopy(p);
            // Field positions matter to the script: 0 and 1 layout, 2 to 5 source, 6 to 9
            // destination, 10 to 13 limit, then filter, tiling and the two flips. The model
            // function takes the destination rectangle before the source one, hence the swapped
            // slices.
            const std::string line = std::to_string(layout.order) + " " + std::to_string(layout.bytes) + " " +
                                     Rect(p.srcRect) + " " + Rect(p.dstRect) + " " + Rect(p.limitRect) + " " +
                                     std::to_string(p.filter) + " " + std::to_string(p.tiling) + " " +
                                     std::to_string(p.flipX) + " " + std::to_string(p.flipY);
            const auto out = testkit::RunPythonWithPlanes(std::string(kStretchModel) + kLoad + R"PY(
f = [int(v) for v in sys.stdin.readline().split()]
order, nb = f[0], f[1]
src = load_img('src', order, nb); dst = load_img('before', order, nb)
r = stretch(dst, src, tuple(f[6:10]), tuple(f[2:6]), tuple(f[10:14]), f[14], f[15], f[16], f[17], 0)
save_img('expect', dst)
print(r)
)PY",
                                                          {line});
            // The script prints just the model's return value. Anything but one line means it did
            // not finish as planned, and reading out[0] would then be invalid.
            ASSERT_EQ(out.size(), 1u) << what;
            EXPECT_EQ(std::to_string(answer), out[0]) << what;
            // The exact-area kernel's double sums leave one step of rounding open.
            const int32_t filter = p.filter == 0 ? -1 : p.filter;
            // Filter 0 leaves the kernel to the copy, so it gets the same allowance of 1 as filter
            // 4. Filters 1, 2 and 3 must match exactly.
            ExpectImage(*destination, "expect", what, filter == 4 || filter == -1 ? 1 : 0);
        }
    }
}

// One test per layout: each runs the model seven times over a large image.
class StretchCopyReductionTest : public StretchCopyTest, public ::testing::WithParamInterface<Layout> {};

// Refused scales go through the same comparison as accepted ones, so both the return value and the
// destination content must agree with the model.
TEST_P(StretchCopyReductionTest, HalvingAndPowerOfTwoReductionsAgreeWithTheModel) {
    std::mt19937 rng(2 + uint32_t(GetParam().order * 8 + GetParam().bytes));
    for (const Layout& layout : {GetParam()}) {
        auto source = Make(layout.order, layout.bytes, 520, 513);
        FillRandom(*source, rng, {4});
        WriteImage(*source, "src");
        // With the rectangles read as destination pixels, 0.25 reaches 130 / 0.25 = 520 columns
        // and 129 / 0.25 = 516 rows, three more than the source has, which tests the partial last
        // row. At 0.125 the rectangle ends at column 520 and row 512 of the source.
        const struct {
            const char* what;
            double scale;  // 0: Halve
            SRect rect;
        } cases[] = {{"halve", 0, {}},
                     {"0.5", 0.5, {3, 5, 200, 180}},
                     {"0.25", 0.25, {0, 0, 130, 129}},
                     {"0.125 across blocks", 0.125, {10, 10, 65, 64}},
                     {"0.3 refused", 0.3, {0, 0, 10, 10}},
                     {"negative refused", -0.5, {0, 0, 10, 10}},
                     {"tiny refused", 1e-300, {0, 0, 10, 10}}};
        for (const auto& c : cases) {
            auto destination = Make(layout.order, layout.bytes, 300, 280);
            FillRandom(*destination, rng, {1});
            WriteImage(*destination, "before");
            // Zero is a marker in the table and is never passed on as a scale. The script makes
            // the same choice from the same value, so the two branches must stay in step.
            const int32_t answer = c.scale == 0 ? ZTVOffscreen::Halve(destination.get(), source.get())
                                                : ZTVOffscreen::ReducePow2(destination.get(), c.rect, source.get(), c.scale);
            // The rectangle is sent for the halving case too, where the script ignores it, so that
            // the field positions are the same for each case.
            const std::string line = std::to_string(layout.order) + " " + std::to_string(layout.bytes) + " " +
                                     Hex(c.scale) + " " + Rect(c.rect);
            const auto out = testkit::RunPythonWithPlanes(std::string(kStretchModel) + kLoad + R"PY(
f = sys.stdin.readline().split()
order, nb, scale = int(f[0]), int(f[1]), float.fromhex(f[2])
rect = tuple(int(v) for v in f[3:7])
src = load_img('src', order, nb); dst = load_img('before', order, nb)
r = halve(dst, src) if scale == 0 else reduce_pow2(dst, rect, src, scale)
save_img('expect', dst)
print(r)
)PY",
                                                          {line});
            const std::string what = std::string(c.what) + " order " + std::to_string(layout.order) + " bytes " +
                                     std::to_string(layout.bytes);
            ASSERT_EQ(out.size(), 1u) << what;
            EXPECT_EQ(std::to_string(answer), out[0]) << what;
            ExpectImage(*destination, "expect", what, 0);
        }
    }
}

// Each case places a rotated and scaled source rectangle inside a fixed destination window and
// compares the result exactly, without tolerance.
TEST_P(StretchCopyLayoutTest, GeneralAffineCopiesAgreeWithTheModel) {
    std::mt19937 rng(5 + uint32_t(GetParam().order * 8 + GetParam().bytes));
    std::uniform_real_distribution<double> unit(0, 1);
    for (const Layout& layout : {GetParam()}) {
        auto source = Make(layout.order, layout.bytes, 300, 280);
        FillRandom(*source, rng, {1});
        WriteImage(*source, "src");
        for (int n = 0; n < 9; ++n) {
            auto destination = Make(layout.order, layout.bytes, 280, 270);
            FillRandom(*destination, rng, {});
            WriteImage(*destination, "before");
            SVOffscreenAffineParam p;
            p.dst = destination;
            p.src = source;
            // The rectangle is 1 to 90 pixels on a side and never empty. Its bottom can reach 199
            // + 90 = 289, beyond the 280 source rows, while its right edge stays inside the 300
            // columns.
            p.srcRect = SRect{int32_t(unit(rng) * 200), int32_t(unit(rng) * 200), 0, 0};
            p.srcRect.right = p.srcRect.left + 1 + int32_t(unit(rng) * 90);
            p.srcRect.bottom = p.srcRect.top + 1 + int32_t(unit(rng) * 90);
            const double angle = unit(rng) * 6.283185307179586, scale = 0.3 + unit(rng) * 2.5;
            p.matrix[0] = std::cos(angle) * scale, p.matrix[1] = -std::sin(angle) * scale;
            p.matrix[3] = std::sin(angle) * scale, p.matrix[4] = std::cos(angle) * scale;
            if (n % 3 == 0) p.matrix[0] = -p.matrix[0];  // mirrored
            // The offsets send the top left corner of the source rectangle to (140, 130), near the
            // middle of the destination window, so that the copy has something to draw. They
            // depend on the final matrix terms and must be computed after the sign change above.
            p.matrix[2] = 140 - (p.matrix[0] * p.srcRect.left + p.matrix[1] * p.srcRect.top);
            p.matrix[5] = 130 - (p.matrix[3] * p.srcRect.left + p.matrix[4] * p.srcRect.top);
            p.dstRect = SRect{70, 60, 200, 190};
            p.filter = n % 3;
            // Cases 0 to 5 are untiled. Cases 6, 7 and 8 take one tiling value each, paired with
            // filters 0, 1 and 2; raising the case count needs a longer array, as it is indexed by
            // n - 6.
            const int32_t tiling = n >= 6 ? std::array<int32_t, 3>{0x03, 0x13, 0x23}[size_t(n - 6)] : 0;
            const int32_t answer = ZTVOffscreen::AffineCopyWithKernel(p, tiling);
            std::string line = std::to_string(layout.order) + " " + std::to_string(layout.bytes) + " " + Rect(p.srcRect) +
                               " " + Rect(p.dstRect) + " " + std::to_string(p.filter) + " " + std::to_string(tiling);
            // The six matrix terms follow as fields 12 to 17. They are sent in exact form because
            // a rounded term could move a sample point across a pixel boundary.
            for (double v : p.matrix) line += " " + Hex(v);
            const auto out = testkit::RunPythonWithPlanes(std::string(kStretchModel) + kLoad + R"PY(
f = sys.stdin.readline().split()
order, nb = int(f[0]), int(f[1])
S = tuple(int(v) for v in f[2:6]); D = tuple(int(v) for v in f[6:10]); filt, tiling = int(f[10]), int(f[11])
m = [float.fromhex(v) for v in f[12:18]]
src = load_img('src', order, nb); dst = load_img('before', order, nb)
r = affine_general(dst, src, S, m, D, filt, tiling, 0)
save_img('expect', dst)
print(r)
)PY",
                                                          {line});
            // The input line doubles as the failure message, so a failing case can be fed to the
            // script again as it stands.
            ASSERT_EQ(out.size(), 1u) << line;
            EXPECT_EQ(std::to_string(answer), out[0]) << line;
            ExpectImage(*destination, "expect", line, 0);
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so the two numbers are
// joined with words, as in order33bytes1.
INSTANTIATE_TEST_SUITE_P(Layouts, StretchCopyLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return "order" + std::to_string(info.param.order) + "bytes" +
                                    std::to_string(info.param.bytes);
                         });

// Kept apart from kLayouts so that the costly reduction tests can run on fewer layouts; the pair
// {1, 2} occurs only here.
const Layout kReductionLayouts[] = {{33, 1}, {33, 2}, {17, 1}, {1, 2}, {65, 1}};
INSTANTIATE_TEST_SUITE_P(Layouts, StretchCopyReductionTest, ::testing::ValuesIn(kReductionLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return "order" + std::to_string(info.param.order) + "bytes" +
                                    std::to_string(info.param.bytes);
                         });

// Pillow's nearest resize samples pixel centres too: at power-of-two scales it picks the same pixels.
TEST_F(StretchCopyTest, NearestMatchesPillowAtPowerOfTwoScales) {
    std::mt19937 rng(7);
    auto source = Make(33, 1, 128, 96);
    FillRandom(*source, rng, {});
    WriteImage(*source, "src");
    // From 128 x 96 these sizes enlarge by 4, reduce by 4, and finally double the width while
    // halving the height, so the axes are also tested with different scales.
    for (const SRect& D : {SRect{0, 0, 512, 384}, SRect{0, 0, 32, 24}, SRect{0, 0, 256, 48}}) {
        // The rectangles start at 0, so right and bottom are the width and height, and the copy
        // fills the whole image that Pillow's result is compared with.
        auto destination = Make(33, 1, D.right, D.bottom);
        ASSERT_EQ(ZTVOffscreen::StretchCopyNearest(destination, D, source, source->GetBounds(), 0, 0), 1);
        WriteImage(*destination, "got");
        const auto out = testkit::RunPythonWithPlanes(R"PY(
import sys
from PIL import Image
w, h = [int(v) for v in sys.stdin.readline().split()]
c = load_plane('src_c')
img = Image.fromarray(np.ascontiguousarray(c[:, :, :3]), 'RGB').resize((w, h), Image.NEAREST)
got = load_plane('got_c')[:, :, :3]
print(int(np.count_nonzero(np.asarray(img) != got)))
)PY",
                                                      {std::to_string(D.right) + " " + std::to_string(D.bottom)});
        ASSERT_EQ(out.size(), 1u);
        // The script prints the number of differing bytes in the first three colour channels;
        // alpha takes no part, as the Pillow image is RGB.
        EXPECT_EQ(out[0], "0") << Rect(D);
    }
}

TEST_F(StretchCopyTest, WorkedExamples) {
    auto source = Make(33, 1, 400, 400);
    std::mt19937 rng(9);
    FillRandom(*source, rng, {});
    // Automatic filter: 100 -> 400 nearest, 400 -> 100 box, 100 -> 150 bilinear: the same result as asked.
    const struct {
        SRect S, D;
        int32_t filter;
    } autos[] = {{{0, 0, 100, 100}, {0, 0, 400, 400}, 1}, {{0, 0, 400, 400}, {0, 0, 100, 100}, 3},
                 {{0, 0, 100, 100}, {0, 0, 150, 150}, 2}};
    for (const auto& a : autos) {
        // Both destinations are created alike, so the area outside the target rectangle cannot
        // make the planes differ and whole planes can be compared byte for byte.
        auto automatic = Make(33, 1, 400, 400), chosen = Make(33, 1, 400, 400);
        ASSERT_EQ(ZTVOffscreen::StretchCopyTo(automatic, a.D, source, a.S, 0), 1);
        ASSERT_EQ(ZTVOffscreen::StretchCopyTo(chosen, a.D, source, a.S, a.filter), 1);
        WriteImage(*automatic, "a");
        WriteImage(*chosen, "b");
        EXPECT_EQ(testkit::ReadPlane("a_c").bytes, testkit::ReadPlane("b_c").bytes) << a.filter;
        EXPECT_EQ(testkit::ReadPlane("a_a").bytes, testkit::ReadPlane("b_a").bytes) << a.filter;
    }
    // Equal sizes with a flip: the first destination column takes the last source column.
    auto flipped = Make(33, 1, 10, 1);
    // The source rectangle covers columns 5 to 14 of row 7, its right edge being exclusive. With
    // the horizontal flip, destination column x takes column 14 - x: 0 takes 14 and 9 takes 5.
    ASSERT_EQ(ZTVOffscreen::StretchCopyNearest(flipped, {0, 0, 10, 1}, source, {5, 7, 15, 8}, 1, 0), 1);
    EXPECT_EQ(imagetest::ReadPixel(*flipped, 0, 0), imagetest::ReadPixel(*source, 14, 7));
    EXPECT_EQ(imagetest::ReadPixel(*flipped, 9, 0), imagetest::ReadPixel(*source, 5, 7));
    // Halve of 513 x 513 writes 256 x 256 pixels.
    auto odd = Make(33, 1, 513, 513);
    FillRandom(*odd, rng, {});
    // The target is larger than the result on purpose: if the odd size were rounded up to 257, the
    // extra column or row would allocate the blocks that are checked below to be absent.
    auto half = Make(33, 1, 300, 300);
    ASSERT_EQ(ZTVOffscreen::Halve(half.get(), odd.get()), 1);
    EXPECT_TRUE(half->IsBlockAllocatedAt(255, 255));
    EXPECT_FALSE(half->IsBlockAllocatedAt(256, 0));
    EXPECT_FALSE(half->IsBlockAllocatedAt(0, 256));
    // Different layouts, empty rectangles: refused.
    auto gray = Make(17, 1, 10, 10);
    // Each refusal has a single cause. Here the rectangles are valid and only the layouts differ;
    // the next call uses a destination of the source's own layout, so only the zero width can be
    // the reason.
    EXPECT_EQ(ZTVOffscreen::StretchCopyTo(gray, {0, 0, 5, 5}, source, {0, 0, 10, 10}, 2), 0);
    EXPECT_EQ(ZTVOffscreen::StretchCopyTo(flipped, {0, 0, 0, 5}, source, {0, 0, 10, 10}, 2), 0);
    EXPECT_EQ(ZTVOffscreen::Halve(gray.get(), source.get()), 0);
}

} // namespace
