// Dab plotting: generated dabs against numpy models of their span rules, tip dabs against a model of
// the tip cursors, and properties over random dabs of every mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/brush/ZTBrushBlur.h"
#include "framework/document/brush/ZTBrushColorAverage.h"
#include "framework/document/brush/ZTBrushHardnessEffect.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushPlot.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTDrawBrushTexture.h"
#include "framework/document/tests/BrushPlotTestKit.h"
#include "framework/document/tests/BrushTestKit.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace brushplottest;

// A linear congruential step that updates the caller's seed in place, with unsigned wrap-around as
// its modulus. It returns bits 16 to 30 of the state, so results run from 0 to 32767. The tests
// start from fixed seeds, so adding, removing or reordering one draw changes all the random cases
// after it.
uint32_t Next(uint32_t& seed) {
    seed = seed * 1103515245u + 1234567u;
    return (seed >> 16) & 0x7FFF;
}

// Steps of 1/32768 from 0 up to 32767/32768. The value 1.0 is not reachable, so a test that needs
// exactly 1.0 has to pass it separately.
double Uniform(uint32_t& seed) { return Next(seed) / 32768.0; }

// One plotter with its collaborators. The plot has to stay the last member, because members are
// initialised in declaration order and its initialiser reads the four pointers above it. Keeping
// those pointers here lets a test set up the texture, allocate the blur or read the colour sums of
// the same objects the plot was given.
struct Unit {
    std::shared_ptr<ZTBrushHardnessEffect> hardness = std::make_shared<ZTBrushHardnessEffect>(10);
    std::shared_ptr<ZTBrushColorAverage> average = std::make_shared<ZTBrushColorAverage>();
    std::shared_ptr<ZTDrawBrushTexture> texture = std::make_shared<ZTDrawBrushTexture>();
    std::shared_ptr<ZTBrushBlur> blur = std::make_shared<ZTBrushBlur>();
    ZTBrushPlot plot{hardness, average, texture, blur, nullptr};
};

const ZTRGBColor kBlack(uint8_t(0), uint8_t(0), uint8_t(0));

// Prepares a stroke that writes a mask alone, with no source, work image or selection. It goes
// through targets, stroke parameters and colour, the order in which the tests in this file prepare
// a stroke before the first dab. Calling it again with a fresh mask points the same plotter at
// that mask.
void MaskStroke(ZTBrushPlot& plot, const std::shared_ptr<ZTVOffscreen>& mask, double hardness = 1.0, int32_t maximum = 0) {
    plot.SetTargets(nullptr, mask, nullptr, nullptr, 0, 0);
    plot.SetStrokeParameters(hardness, kBlack, maximum, ZTBrushPlot::kMask, 0, 0, 0, 1);
    plot.SetColor(kBlack, ZTChannel(uint8_t(255)), 0);
}

// The scripts for the hard and the anti-aliased dabs repeat this side as S = 400, so both have to
// change together. It is larger than 256, so a dab near column 256 lies across the border of the
// 256-pixel blocks that the tip cursor model walks.
constexpr int32_t kSide = 400;
const SRect kAll{0, 0, kSide, kSide};

// Hard dabs without anti-aliasing: every pixel of the numpy model of the span rule, and nothing else.
TEST(BrushPlotTest, HardDabsEqualTheSpanModel) {
    Unit unit;
    std::vector<std::string> lines;
    int32_t n = 0;
    // The third centre puts dabs across the block corner at 256. The fourth sits 3.25 pixels from
    // the left border, so larger radii are cut off at column 0. Radius 0 must leave the mask
    // empty, since r * r minus a square is not above 0 in any row.
    const double centres[][2] = {{100.3, 90.7}, {127.55, 128.45}, {255.8, 256.2}, {3.25, 200.5}};
    for (double r : {0.0, 0.3, 1.0, 2.5, 10.0, 50.0, 130.0}) {
        for (const auto& c : centres) {
            for (int32_t look = 0; look < 2; ++look) {
                // The second look makes both factors fractional, which tests the rounding. Opacity
                // 0.6 becomes 19661 and flow 0.7 becomes 22938 in 15-bit fixed point, and (19661 *
                // 22938) >> 15 gives 13762 for each covered pixel.
                const double opacity = look ? 0.6 : 1.0, flow = look ? 0.7 : 1.0;
                auto mask = Mask16(kSide, kSide);
                MaskStroke(unit.plot, mask);
                unit.plot.PlotDab(c[0], c[1], kAll, r, 0, 1.0, 0, 0, opacity, flow, 0);
                const std::string name = "hard" + std::to_string(n++);
                testkit::WritePlane(name, ToPlane(Read16(*mask)));
                // Taking the rectangle also empties it. The plotter is shared by all dabs of this
                // test, so without this the rectangle would keep growing and the check for pixels
                // outside it would prove little.
                const SRect dirty = unit.plot.TakeDirtyRect();
                char buf[200];
                // Seventeen significant digits carry a double through text unchanged, so the model
                // starts from exactly the centre and radius that the plotter got. Fewer digits
                // could move a span end across a pixel border.
                std::snprintf(buf, sizeof buf, "%s %.17g %.17g %.17g %.17g %.17g %d %d %d %d", name.c_str(), c[0], c[1], r,
                              opacity, flow, dirty.left, dirty.top, dirty.right, dirty.bottom);
                lines.push_back(buf);
            }
        }
    }
    // A row takes part if its middle lies within r of cy. Its half width is shortened by 0.4 and
    // both span ends are truncated to columns. For centre (100.3, 90.7) and r = 2.5, row 90 gives
    // sqrt(6.25 - 0.04) - 0.4 = 2.092, so columns 98 to 102 are set. Each answer holds the count
    // of wrong pixels, the model's covered pixels and the pixels outside the dirty rectangle.
    const auto out = testkit::RunPythonWithPlanes(std::string(kPlanes16) + R"PY(
import sys, math
S = 400
def r15(v): return int(v * 32768 + 0.50000001)
for line in sys.stdin:
    f = line.split()
    name = f[0]; cx, cy, r, op, fl = [float(v) for v in f[1:6]]
    dl, dt, dr, db = [int(v) for v in f[6:10]]
    got = load16(name, 1)[:, :, 0]
    want = np.zeros((S, S), dtype=np.int64)
    O, F = r15(op), r15(fl)
    d = (0x8000 * F) >> 15
    value = (O * d) >> 15
    L = max(math.floor(cx - r) - 1, 0); R = min(math.ceil(cx + r) + 1, S)
    T = max(math.floor(cy - r) - 1, 0); B = min(math.ceil(cy + r) + 1, S)
    for i in range(T, B):
        g = r * r - (i - (cy - 0.5)) ** 2
        if g <= 0: continue
        h = max(math.sqrt(g) - 0.4, 0.0)
        x0 = max(L, int(cx - h)); x1 = min(R - 1, int(cx + h))
        if cx - h >= R or cx + h < L: continue
        want[i, x0:x1 + 1] = value
    ys, xs = np.nonzero(got)
    outside = 0
    if len(xs): outside = int(((xs < dl) | (xs >= dr) | (ys < dt) | (ys >= db)).sum())
    print(int((got != want).sum()), int((want != 0).sum()), outside)
)PY",
                                                  lines);
    // Answers are matched to cases by index, so a script that stopped early has to end the test
    // here, before the loop pairs them up.
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) {
        std::istringstream s(out[i]);
        // An empty answer line leaves these at -1, which fails the comparisons with 0 below.
        int32_t bad = -1, covered = -1, outside = -1;
        s >> bad >> covered >> outside;
        EXPECT_EQ(bad, 0) << lines[i];
        EXPECT_EQ(outside, 0) << lines[i];
    }
}

TEST(BrushPlotTest, TinyDabsAndEdgeCases) {
    Unit unit;
    auto mask = Mask16(64, 64);
    MaskStroke(unit.plot, mask);
    // Radius 0.3: exactly column trunc(cx) of each row within 0.3 of cy - 0.5.
    unit.plot.PlotDab(20.7, 30.6, SRect{0, 0, 64, 64}, 0.3, 0, 1.0, 0, 0, 1, 1, 0);
    Values16 v = Read16(*mask);
    int32_t count = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            if (v.At(x, y)) {
                ++count;
                EXPECT_EQ(x, 20);
                EXPECT_LT(std::fabs(y - 30.1), 0.3);
            }
    // Row 30 is 0.1 away from 30.1 and row 31 is 0.9 away, so one row qualifies. Its half width,
    // sqrt(0.09 - 0.01) = 0.28, is below the 0.4 that is taken off and is clamped to 0, which
    // leaves the single column int(20.7) = 20.
    EXPECT_EQ(count, 1);
    // A dab that misses the clip draws nothing and leaves the dirty rectangle as it was.
    unit.plot.TakeDirtyRect();
    unit.plot.PlotDab(20, 20, SRect{40, 40, 64, 64}, 5, 0, 1.0, 0, 0, 1, 1, 0);
    EXPECT_TRUE(unit.plot.GetDirtyRect().IsEmpty());
    // Values that are not numbers draw nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // A new mask, because the earlier one already holds the pixel of the tiny dab and the check
    // below expects zeros throughout.
    auto blank = Mask16(64, 64);
    MaskStroke(unit.plot, blank);
    unit.plot.PlotDab(20, 20, SRect{0, 0, 64, 64}, nan, 2, 1.0, 0, 0, 1, 1, 0);
    unit.plot.PlotDab(20, 20, SRect{0, 0, 64, 64}, inf, 0, 1.0, 0, 0, 1, 1, 0);
    unit.plot.PlotDab(20, 20, SRect{0, 0, 64, 64}, 5, 0, 1.0, 0, 0, nan, 1, 0);
    unit.plot.PlotDab(20, 20, SRect{0, 0, 64, 64}, 5, 0, 1.0, 0, 0, 1, nan, 0);
    unit.plot.PlotDab(nan, 20, SRect{0, 0, 64, 64}, 5, 0, 1.0, 0, 0, 1, 1, 0);
    // Combines a centre far beyond the range of 32-bit coordinates, a radius whose square
    // underflows to 0 and an angle that is not a number, so several conversions are put at risk in
    // one call.
    unit.plot.PlotDab(1e300, -1e300, SRect{0, 0, 64, 64}, 1e-300, 3, 0.5, nan, 1, 1, 1, 0);
    // ASSERT stops at the first bad value; EXPECT could report up to 4096 failures for one broken
    // dab.
    for (uint16_t x : Read16(*blank).v) ASSERT_EQ(x, 0);
    // Tip dabs and ribbons of sizes far outside what a brush draws keep their cursors in range.
    brushtest::BrushFile file;
    auto tip = ZTBrushPatternImage::Create(file.owner);
    tip->SetImage(RandomAlpha8(5, 4, 1, "tiny"));
    for (double size : {1e-300, 1e-9, 1e9, 5e8}) {
        for (double angle : {0.0, 45.0}) {
            // The anti-alias argument follows the angle: 0 degrees gives 0 and 45 degrees gives 45
            // % 2 = 1. Upright dabs are therefore drawn plain here and turned ones with
            // anti-aliasing, each with a thickness that is practically zero.
            unit.plot.PlotTipDab(20, 20, SRect{0, 0, 64, 64}, size, tip, int32_t(angle) % 2, 1e-300, angle, 0, 0, 1, 1, 0);
        }
    }
    SBrushRibbonDab ribbon;
    ribbon.clip = SRect{0, 0, 64, 64};
    ribbon.tip = tip;
    ribbon.x1 = 10;
    ribbon.y1 = 10;
    // The two ends are almost the same point, so a direction or slope derived from them divides by
    // a length near 1e-12. The endless alongEnd and the NaN angle stay set for both ribbon calls,
    // while the width goes from absurd to ordinary between them.
    ribbon.x2 = 10 + 1e-12;
    ribbon.y2 = 10;
    ribbon.halfWidth1 = ribbon.halfWidth2 = 1e300;
    ribbon.angle1 = nan;
    ribbon.alongEnd = inf;
    ribbon.opacity = ribbon.flow = 1;
    unit.plot.PlotRibbonDab(ribbon);
    ribbon.halfWidth1 = ribbon.halfWidth2 = 4;
    unit.plot.PlotRibbonDab(ribbon);
    // These shapes are allowed to draw, so the check is a bound and not emptiness. 0x8000 is full
    // coverage in the 15-bit mask.
    for (uint16_t x : Read16(*blank).v) ASSERT_LE(x, 0x8000);
    // Maximum mode: a second equal dab changes nothing; over mode moves further toward the opacity.
    for (int32_t maximum : {1, 0}) {
        auto m = Mask16(64, 64);
        MaskStroke(unit.plot, m, 1.0, maximum);
        unit.plot.PlotDab(30, 30, SRect{0, 0, 64, 64}, 6, 0, 1.0, 0, 0, 0.8, 0.5, 0);
        const uint16_t once = Read16(*m).At(30, 30);
        unit.plot.PlotDab(30, 30, SRect{0, 0, 64, 64}, 6, 0, 1.0, 0, 0, 0.8, 0.5, 0);
        const uint16_t twice = Read16(*m).At(30, 30);
        if (maximum) EXPECT_EQ(once, twice);
        else EXPECT_GT(twice, once);
        // 26214 is opacity 0.8 in 15-bit fixed point, the ceiling for repeated dabs. With flow 0.5
        // the first dab gives (16384 * 26214) >> 15 = 13107. Moving half of the remaining way by
        // the over rule modelled in BlendRulesEqualTheModel then gives 13107 + 6553 = 19660.
        EXPECT_LE(twice, 26214);
    }
}

// 271.5 degrees with the direction flag is 272 + 90 - 360 = 2 degrees; thickness 0.99999999 is a circle.
TEST(BrushPlotTest, EllipseAnglesAndThickness) {
    Unit unit;
    // Each call draws one dab of radius 30 on its own mask and returns all its values, so two
    // shapes can be compared pixel by pixel with no trace of an earlier one.
    auto draw = [&](double thickness, double angle, int32_t direction, int32_t aa) {
        auto m = Mask16(128, 128);
        MaskStroke(unit.plot, m);
        unit.plot.PlotDab(60.3, 62.8, SRect{0, 0, 128, 128}, 30, aa, thickness, angle, direction, 1, 1, 0);
        return Read16(*m).v;
    };
    for (int32_t aa : {0, 2}) {
        // Whole vectors are compared because both calls must end up at the same whole-degree
        // angle. A result that is merely close would mean that the angle was rounded after the
        // quarter turn was applied or was not brought back into one turn.
        EXPECT_EQ(draw(0.4, 271.5, 0x40, aa), draw(0.4, 2.0, 0, aa));
        EXPECT_EQ(draw(0.99999999, 33, 0, aa), draw(1.0, 0, 0, aa));
        // One digit fewer than the thickness above, which is enough to leave the circle path. The
        // two results therefore show nearly the same shape drawn by different code, and they are
        // compared by coverage, not by value.
        const auto almost = draw(0.9999999, 33, 0, aa), circle = draw(1.0, 0, 0, aa);
        int32_t differ = 0, covered = 0;
        for (size_t i = 0; i < circle.size(); ++i) {
            differ += (almost[i] != 0) != (circle[i] != 0);
            covered += circle[i] != 0;
        }
        // A disc of radius 30 has an area of about 2827 pixels. The lower limit leaves room for
        // the shortened spans and still rules out two empty masks agreeing with each other.
        EXPECT_GT(covered, 2500);
        // Only the rim may differ between the two rasterisations of one shape.
        EXPECT_LT(differ, 2 * 3.1416 * 30 * 2);
        // An ellipse half as thick covers about half the area.
        const auto half = draw(0.5, 33, 0, aa);
        int32_t halfCovered = 0;
        for (uint16_t x : half) halfCovered += x != 0;
        EXPECT_NEAR(double(halfCovered) / covered, 0.5, 0.08);
    }
    // Thin dabs (the minor semi-axis below w / 2 + 2) still cover along their length.
    for (int32_t aa : {0, 1, 3}) {
        const auto thin = draw(0.05, 45, 0, aa);
        int32_t c = 0;
        for (uint16_t x : thin) c += x != 0;
        // The minor semi-axis is 0.05 * 30 = 1.5. The major axis is 60 pixels long and at 45
        // degrees crosses about 42 columns, so more than 40 covered pixels means that the line has
        // hardly any gaps.
        EXPECT_GT(c, 40) << aa;
    }
}

// Anti-aliased circles: the numpy model of their rule exactly, and their coverage against a 16 x 16
// supersampled disc whose edge lies in the middle of the ramp.
TEST(BrushPlotTest, AntiAliasedDabsFollowTheirRamp) {
    Unit unit;
    std::vector<std::string> lines;
    int32_t n = 0;
    for (int32_t level : {1, 2, 3}) {
        for (double r : {1.0, 2.5, 10.0, 50.0}) {
            // 255.6 places the dab across column and row 256, and the 0.35 added for cy keeps the
            // two fractions apart, so a mix-up of the axes would show.
            for (double cx : {100.3, 255.6}) {
                const double cy = cx + 0.35;
                auto mask = Mask16(kSide, kSide);
                MaskStroke(unit.plot, mask);
                unit.plot.PlotDab(cx, cy, kAll, r, level, 1.0, 0, 0, 1, 1, 0);
                const std::string name = "aa" + std::to_string(n++);
                testkit::WritePlane(name, ToPlane(Read16(*mask)));
                char buf[160];
                std::snprintf(buf, sizeof buf, "%s %d %.17g %.17g %.17g", name.c_str(), level, cx, cy, r);
                lines.push_back(buf);
            }
        }
    }
    // Coverage falls linearly from full at r - w to 0 at r, where w is the ramp width of the level
    // but at most r. For level 1 and r = 10, a pixel 9.25 from the centre gets (10 - 9.25) / 1.5 =
    // 0.5, stored as 16384. The inner span i0 to i1 is filled without measuring distances. For
    // radii up to w there is no inner span and the ramp reaches the centre.
    const auto out = testkit::RunPythonWithPlanes(std::string(kPlanes16) + R"PY(
import sys, math
S = 400
for line in sys.stdin:
    f = line.split()
    name, level = f[0], int(f[1]); cx, cy, r = [float(v) for v in f[2:5]]
    got = load16(name, 1)[:, :, 0]
    w = min({1: 1.5, 2: 2.5, 3: 3.5}[level], r)
    ri = max(r - w, 0.0)
    want = np.zeros((S, S), dtype=np.int64)
    L = max(math.floor(cx - r) - 1, 0); R = min(math.ceil(cx + r) + 1, S)
    T = max(math.floor(cy - r) - 1, 0); B = min(math.ceil(cy + r) + 1, S)
    for i in range(T, B):
        dy = i - (cy - 0.5); dy2 = dy * dy
        if not dy2 < r * r: continue
        s = math.sqrt(r * r - dy2)
        o0 = max(L, int(cx - s) - 1); o1 = min(R, int(cx + s) + 1)
        i0 = i1 = o1
        if ri * ri - dy2 > 0:
            si = math.sqrt(ri * ri - dy2)
            i0 = min(max(int(cx - si) + 1, o0), o1); i1 = min(max(int(cx + si), i0), o1)
        for x in range(o0, o1):
            if i0 <= x < i1: want[i, x] = 32768; continue
            dx = x - (cx - 0.5); dist = math.sqrt(dx * dx + dy2)
            if dist == 0: want[i, x] = 32768; continue
            v = (r - dist) / w
            if not v > 0: continue
            want[i, x] = 32768 if v >= 1 else int(v * 32768)
    # Supersampled disc of radius r - w/2 (the ramp's middle), 16 x 16 samples a pixel.
    k = (np.arange(16) + 0.5) / 16
    ys = np.arange(T, B)[:, None, None, None] + k[None, None, :, None]
    xs = np.arange(L, R)[None, :, None, None] + k[None, None, None, :]
    inside = ((xs - cx) ** 2 + (ys - cy) ** 2) < (r - w / 2) ** 2
    cover = inside.mean(axis=(2, 3))
    have = got[T:B, L:R] / 32768.0
    print(int((got != want).sum()), '%.4f' % np.abs(have - cover).max(), '%.5f' % (abs(have.sum() - cover.sum()) / cover.sum()))
)PY",
                                                  lines);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) {
        std::istringstream s(out[i]);
        int32_t bad = -1;
        // The defaults of 1 lie above the tolerance, so an empty answer cannot pass the area
        // check.
        double maxDiff = 1, areaDiff = 1;
        s >> bad >> maxDiff >> areaDiff;
        EXPECT_EQ(bad, 0) << lines[i];
        // The ramp spreads the edge over w pixels: per pixel it departs from box coverage, the area of a
        // dab larger than its ramp does not.
        const double r = std::stod(lines[i].substr(lines[i].rfind(' ') + 1));
        // The ramp's area exceeds that of the disc with radius r - w/2 by pi * w * w / 12. For r =
        // 10 and w = 3.5 that is about 1.5 percent, well below the limit. For r = w = 2.5 it is a
        // third, so small dabs are held to the exact model alone.
        if (r >= 10) {
            EXPECT_LT(areaDiff, 0.05) << lines[i] << " " << out[i];
        }
        (void)maxDiff;
    }
}

// A tip image of 9 x 7 pixels stamped upright, turned and mirrored, against a model of the cursors.
TEST(BrushPlotTest, TipDabsFollowTheCursorModel) {
    brushtest::BrushFile file;
    // The sides differ and neither is even, so swapped axes or a wrong centre change the result.
    // The script takes both sizes from the tip plane itself.
    const int32_t TW = 9, TH = 7;
    // The name given here is the one under which the script loads the tip's pixels, so the two
    // have to stay equal.
    auto pixels = RandomAlpha8(TW, TH, 3, "tip");
    auto tip = ZTBrushPatternImage::Create(file.owner);
    tip->SetImage(pixels);
    Unit unit;
    std::vector<std::string> lines;
    int32_t n = 0;
    // size is half the length of the tip's longer side on the canvas. Size 12 for the 9 x 7 tip
    // gives a scale of 24 / 9 = 2.667 and a dab of 24 x 18.7 pixels. onHeight chooses whether the
    // thickness shrinks the height or the width.
    struct Case {
        double cx, cy, size, thickness, angle;
        int32_t onHeight, mirror, antiAlias;
    };
    // Together the cases reach the three branches of the model: upright, upright with
    // anti-aliasing, and the edge walk that turned or mirrored tips share. Three of them cross
    // column 256 or come close to it on purpose, and the one of size 3 steps about one and a half
    // tip pixels per canvas pixel.
    const Case cases[] = {{50.3, 40.6, 12, 1, 0, 0, 0, 0},      {60.5, 70.25, 20, 0.6, 0, 1, 0, 0},
                          {50.3, 40.6, 12, 1, 0, 0, 1, 0},      {70.1, 60.9, 15, 1, 30, 0, 0, 0},
                          {70.1, 60.9, 15, 0.7, 200.4, 0, 1, 0}, {255.5, 40.3, 25, 1, 90, 0, 0, 0},
                          {33.3, 44.4, 3, 1, 0, 0, 0, 0},       {50.3, 40.6, 12, 1, 0, 0, 0, 1},
                          {250.7, 60.2, 30, 0.8, 0, 0, 0, 1}};
    for (const auto& c : cases) {
        auto mask = Mask16(300, 120);
        MaskStroke(unit.plot, mask);
        unit.plot.PlotTipDab(c.cx, c.cy, SRect{0, 0, 300, 120}, c.size, tip, c.antiAlias, c.thickness, c.angle,
                             c.onHeight, c.mirror, 1, 1, 0);
        const std::string name = "tipdab" + std::to_string(n++);
        testkit::WritePlane(name, ToPlane(Read16(*mask)));
        char buf[200];
        std::snprintf(buf, sizeof buf, "%s %.17g %.17g %.17g %.17g %.17g %d %d %d", name.c_str(), c.cx, c.cy, c.size,
                      c.thickness, c.angle, c.onHeight, c.mirror, c.antiAlias);
        lines.push_back(buf);
    }
    // Tip positions are fixed-point cursors with 15 fraction bits. Their truncated steps add up to
    // a drift, and the plotter starts the cursors afresh in each 256-pixel block, so the model has
    // to do the same to match exactly. Turned tips interpolate the corners' tip coordinates along
    // the edges, then across each row's span. A row through a corner can meet three or four edges,
    // hence the merging of crossings closer than 1e-8. A tip value of 128 becomes 32768 * 128 //
    // 255 = 16448.
    const auto out = testkit::RunPythonWithPlanes(std::string(kPlanes16) + R"PY(
import sys, math
tip = load_plane('tip')[:, :, 0].astype(int)
TH, TW = tip.shape
W, H = 300, 120
T = [math.sin(i * math.pi / 180.0) for i in range(452)]
maxU, maxV = TW * 32768 - 1, TH * 32768 - 1
def sample(u, v):
    if u < 0 or u > maxU or v < 0 or v > maxV: return 0
    return tip[v >> 15, u >> 15]
def blocks(l, t, r, b):
    for by in range(t >> 8, ((b - 1) >> 8) + 1):
        for bx in range(l >> 8, ((r - 1) >> 8) + 1):
            yield (max(l, bx * 256), max(t, by * 256), min(r, bx * 256 + 256), min(b, by * 256 + 256))
def enclosing(l, t, r, b):
    return (max(math.floor(l), 0), max(math.floor(t), 0), min(math.ceil(r), W), min(math.ceil(b), H))
def put(want, x, y, a):
    d = (32768 * a) // 255
    want[y, x] = (32768 * d) >> 15
for line in sys.stdin:
    f = line.split()
    name = f[0]; cx, cy, size, th, ang = [float(v) for v in f[1:6]]; onh, mirror, aa = int(f[6]), int(f[7]), int(f[8])
    got = load16(name, 1)[:, :, 0]
    want = np.zeros((H, W), dtype=np.int64)
    s = size * 2 / max(TW, TH)
    sx = s if onh else s * th; sy = s * th if onh else s
    a = int(ang + 0.50000001)
    if a == 0 and not mirror and aa:
        # Two by two samples at the quarter points: half steps across, the second row half a row lower.
        left, top = cx - TW * sx / 2, cy - TH * sy / 2
        rect = enclosing(left, top, cx + TW * sx / 2, cy + TH * sy / 2)
        du = int(32768 / sx); du = int(du / 2); step = int(32768 / sy)
        for (bl, bt, br, bb) in blocks(*rect):
            u0 = int((bl - left) / sx * 32768); v = int((bt - top) / sy * 32768)
            for i in range(bt, bb):
                v2 = v + int(step / 2)
                u = u0
                for x in range(bl, br):
                    total = sample(u, v) + sample(u + du, v) + sample(u, v2) + sample(u + du, v2)
                    want[i, x] = (32768 * ((32768 * total) // 1020)) >> 15
                    u += 2 * du
                v += step
    elif a == 0 and not mirror:
        left, top = cx - TW * sx / 2, cy - TH * sy / 2
        rect = enclosing(left, top, cx + TW * sx / 2, cy + TH * sy / 2)
        du = int(32768 / sx); step = int(32768 / sy)
        for (bl, bt, br, bb) in blocks(*rect):
            u0 = int((bl - left + 0.5) / sx * 32768); v = int((bt - top + 0.5) / sy * 32768)
            for i in range(bt, bb):
                u = u0
                for x in range(bl, br):
                    put(want, x, i, sample(u, v)); u += du
                v += step
    else:
        dx, dy = TW * sx / 2, TH * sy / 2
        S, C = T[a % 360], T[a % 360 + 90]
        cs = [(cx - dx * S + dy * C, cy - dx * C - dy * S, TW if mirror else 0, 0),
              (cx + dx * S + dy * C, cy + dx * C - dy * S, 0 if mirror else TW, 0),
              (cx + dx * S - dy * C, cy + dx * C + dy * S, 0 if mirror else TW, TH),
              (cx - dx * S - dy * C, cy - dx * C + dy * S, TW if mirror else 0, TH)]
        rect = enclosing(min(c[0] for c in cs), min(c[1] for c in cs), max(c[0] for c in cs), max(c[1] for c in cs))
        edges = []
        for k in range(4):
            p, q = cs[k], cs[(k + 1) % 4]
            up, lo = (p, q) if p[1] <= q[1] else (q, p)
            if abs(lo[1] - up[1]) <= 1e-8: continue
            d = lo[1] - up[1]
            edges.append((up[1], lo[1], up[0], up[2], up[3], (lo[0] - up[0]) / d, (lo[2] - up[2]) / d, (lo[3] - up[3]) / d))
        for (bl, bt, br, bb) in blocks(*rect):
            for y in range(bt, bb):
                xs = []
                for (y0, y1, x0, u0, v0, ddx, ddu, ddv) in edges:
                    if y < y0 or y > y1: continue
                    t = y - y0
                    xs.append((x0 + t * ddx, u0 + t * ddu, v0 + t * ddv))
                if len(xs) == 3:
                    if abs(xs[0][0] - xs[1][0]) <= 1e-8: xs[1] = xs[2]
                    xs = xs[:2]
                    if abs(xs[0][0] - xs[1][0]) <= 1e-8: continue
                xs.sort(key=lambda c: c[0])
                if len(xs) == 2: spans = [(xs[0], xs[1])]
                elif len(xs) == 4:
                    if abs(xs[0][0] - xs[1][0]) <= 1e-8 and abs(xs[2][0] - xs[3][0]) <= 1e-8: spans = [(xs[0], xs[3])]
                    else: spans = [(xs[0], xs[1]), (xs[2], xs[3])]
                else: spans = []
                for (l, r) in spans:
                    if not r[0] > l[0] or r[0] < bl or l[0] >= br: continue
                    wd = r[0] - l[0]; dudx = (r[1] - l[1]) / wd; dvdx = (r[2] - l[2]) / wd
                    u, v = l[1], l[2]
                    if l[0] < bl:
                        first = bl; st = bl - math.trunc(l[0]); u += st * dudx; v += st * dvdx
                    else: first = int(l[0])
                    last = (int(r[0]) if r[0] < br else br) - 1
                    if first > last: continue
                    u += dudx / 2; v += dvdx / 2
                    U, V, DU, DV = int(u * 32768), int(v * 32768), int(dudx * 32768), int(dvdx * 32768)
                    for x in range(first, last + 1):
                        put(want, x, y, sample(U, V)); U += DU; V += DV
    print(int((got != want).sum()), int((want != 0).sum()))
)PY",
                                                  lines);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) {
        std::istringstream s(out[i]);
        int32_t bad = -1, covered = 0;
        s >> bad >> covered;
        EXPECT_EQ(bad, 0) << lines[i];
        // Zero wrong pixels would also result if plotter and model both drew nothing, so the model
        // must have covered something.
        EXPECT_GT(covered, 0) << lines[i];
    }
}

// Random dabs of every drawing mode and work layout: the dirty rectangle holds every written pixel, the
// mask stays within 0x8000, and a work image of layout 65 receives nothing.
TEST(BrushPlotTest, RandomDabsKeepTheirInvariants) {
    brushtest::BrushFile file;
    // The colour tip varies along both axes, while its last SetPixel argument stays constant. The
    // block around the accessor ends its use of the image before the tip is given that image.
    auto tipPixels = ZTVOffscreen::Create();
    tipPixels->InitKind(11, 8, 1, 33);
    {
        ZTVOffscreenAccessor a(tipPixels.get());
        ASSERT_TRUE(a.LockAll(1));
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 11; ++x) {
                ASSERT_TRUE(a.PixelAddress(x, y));
                a.SetPixel(uint32_t((x * 23 + y * 41) & 0xFF), uint32_t(x * 20), uint32_t(y * 30), 128);
            }
    }
    auto tip = ZTBrushPatternImage::Create(file.owner);
    tip->SetImage(tipPixels);
    auto textureImage = ZTVOffscreen::Create();
    textureImage->InitAlpha(16, 16, 1);
    ZTVOffscreen::FillRect(textureImage.get(), SRect{0, 0, 8, 16}, SVColorValue{}, nullptr);
    auto texturePattern = ZTBrushPatternImage::Create(file.owner);
    texturePattern->SetImage(textureImage);
    auto selection = std::make_shared<ZTBitmap1Bit>();
    selection->Allocate(200, 200);
    // The right quarter of the bitmap stays unselected, so strokes that use it have both selected
    // and unselected columns to deal with.
    selection->FillRect(0, 0, 150, 200);

    // A fixed seed repeats the same rounds on each run, and SCOPED_TRACE names the failing one.
    // Some draws below happen only in certain modes, so a round cannot be replayed alone without
    // the draws before it.
    uint32_t seed = 123;
    const int32_t W = 300, H = 280;
    for (int32_t round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const int32_t mode = int32_t(Next(seed) % 3);
        // Mode 0 stays with layout 33; the other modes pick among four layouts. The list's backing
        // array lives until the end of the full expression, so the value must be read out right
        // here and no pointer to it may be kept.
        const int32_t order = mode ? int32_t(std::initializer_list<int32_t>{33, 17, 1, 65}.begin()[Next(seed) % 4]) : 33;
        Unit unit;
        auto mask = Mask16(W, H);
        std::shared_ptr<ZTVOffscreen> work;
        auto source = ZTVOffscreen::Create();
        source->InitKind(W, H, 1, order);
        // Alpha 0 under visible colour. The source thereby offers pixels to copy without making an
        // untouched part of the work image look drawn, which the check at the end of the round
        // depends on.
        const uint32_t clear = 0;
        ZTVOffscreen::FillRect(source.get(), SRect{40, 40, 200, 200}, SVColorValue{0x80000000u, 0x40000000u, 0xFFFFFFFFu},
                               &clear);
        // Mode 0 may run without a work image, so half of its rounds test the mask alone. Its work
        // image has 8-bit channels, while the other modes need one with 16 bits.
        if (mode || Next(seed) % 2) {
            work = ZTVOffscreen::Create();
            work->InitKind(W, H, mode ? 2 : 1, mode ? order : 33);
        }
        const bool texture = Next(seed) % 3 == 0;
        const bool unclamped = texture && Next(seed) % 2;
        if (texture) {
            SBrushTextureSetting setting;
            setting.pattern = texturePattern;
            setting.flag = 1 | (Next(seed) % 2 ? 0x200 : 0);
            setting.composite = int32_t(Next(seed) % 5);
            setting.scale = 1 + (Next(seed) % 2) * 0.5;
            unit.texture->Setup(setting, 3, 4);
        }
        const bool selected = Next(seed) % 4 == 0;
        const double hardness = Next(seed) % 2 ? 1.0 : Uniform(seed);
        if (mode == ZTBrushPlot::kMixing) {
            // A mixing stroke needs its blur buffer before the first dab. Layout 65 has the buffer
            // allocated as layout 33, and the work image itself keeps layout 65.
            ASSERT_TRUE(unit.blur->Allocate(128, order == 65 ? 33 : order));
        }
        unit.plot.SetTargets(source, mask, work, selected ? selection : nullptr, 10, 5);
        const int32_t keep = int32_t(Next(seed) % 2);
        unit.plot.SetStrokeParameters(hardness, kBlack, int32_t(Next(seed) % 2), mode, texture ? 1 : 0, keep,
                                      unclamped ? 1 : 0, int32_t(Next(seed) % 2));
        if (mode == ZTBrushPlot::kMixing) unit.plot.SetMixing(3, Uniform(seed), Uniform(seed));
        const ZTRGBColor color(uint8_t(Next(seed)), uint8_t(Next(seed)), uint8_t(Next(seed)));
        // Setting the lowest bit keeps the brush alpha between 1 and 255, so no round uses a fully
        // transparent brush. The last argument is set in about a fifth of the rounds of mode 1.
        unit.plot.SetColor(color, ZTChannel(uint8_t(Next(seed) | 1)), mode == 1 && Next(seed) % 5 == 0);
        for (int32_t d = 0; d < 6; ++d) {
            // Centres run from -20 to 320 across and from -20 to 300 down on a 300 x 280 image, so
            // dabs are cut at all four borders and some miss the image altogether.
            const double cx = Uniform(seed) * 340 - 20, cy = Uniform(seed) * 320 - 20;
            const int32_t aa = int32_t(Next(seed) % 4);
            const double r = Uniform(seed) * 40;
            const int32_t kind = int32_t(Next(seed) % 3);
            if (kind == 0) {
                // Opacity and flow go up to 1.2 on purpose: values above 1 must still leave the
                // mask at or below 0x8000. Angles from -180 to 540 degrees need bringing back into
                // one turn.
                unit.plot.PlotDab(cx, cy, SRect{0, 0, W, H}, r, aa, Next(seed) % 2 ? 1.0 : Uniform(seed),
                                  Uniform(seed) * 720 - 180, int32_t(Next(seed) % 2) * 0x40, Uniform(seed) * 1.2,
                                  Uniform(seed) * 1.2, Uniform(seed));
            } else if (kind == 1) {
                // Half of the tip dabs are exactly upright, because a random angle would seldom
                // round to 0 and the upright branches would hardly run.
                unit.plot.PlotTipDab(cx, cy, SRect{0, 0, W, H}, r, tip, aa, 0.5 + Uniform(seed) / 2,
                                     Next(seed) % 2 ? 0.0 : Uniform(seed) * 360, int32_t(Next(seed) % 2),
                                     int32_t(Next(seed) % 2), 1, Uniform(seed), Uniform(seed));
            } else {
                SBrushRibbonDab ribbon;
                ribbon.clip = SRect{0, 0, W, H};
                ribbon.antiAlias = aa;
                ribbon.tip = tip;
                ribbon.x1 = cx;
                ribbon.y1 = cy;
                // The second end lies within 15 pixels of the first on each axis, about the
                // spacing of neighbouring dabs, and alongEnd is built so that it does not fall
                // below alongStart.
                ribbon.x2 = cx + Uniform(seed) * 30 - 15;
                ribbon.y2 = cy + Uniform(seed) * 30 - 15;
                ribbon.halfWidth1 = r / 2;
                ribbon.halfWidth2 = r / 3;
                ribbon.angle1 = Uniform(seed) * 360;
                ribbon.angle2 = Uniform(seed) * 360;
                ribbon.alongStart = Uniform(seed) * 4;
                ribbon.alongEnd = ribbon.alongStart + Uniform(seed) * 6;
                ribbon.orientation = int32_t(Next(seed) % 4);
                ribbon.mirror = int32_t(Next(seed) % 2);
                ribbon.opacity = 1;
                ribbon.flow = Uniform(seed);
                unit.plot.PlotRibbonDab(ribbon);
            }
        }
        // Read once after six dabs, so the rectangle has to be the union of them all and not that
        // of the last one.
        const SRect dirty = unit.plot.TakeDirtyRect();
        const Values16 m = Read16(*mask);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const uint16_t v = m.At(x, y);
                ASSERT_LE(v, 0x8000) << x << "," << y;
                if (v) {
                    ASSERT_TRUE(x >= dirty.left && x < dirty.right && y >= dirty.top && y < dirty.bottom)
                        << x << "," << y << " outside the dirty rectangle";
                }
            }
        // Mode 0 is left out because its work image has 8-bit channels and Read16 is meant for
        // 16-bit ones.
        if (work && mode) {
            const Values16 wv = Read16(*work);
            // The source holds colour without alpha, so the work image's first touch leaves it empty: every
            // value that is not 0 was drawn.
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x)
                    for (int32_t c = 0; c < wv.channels; ++c)
                        if (wv.At(x, y, c)) {
                            ASSERT_TRUE(x >= dirty.left && x < dirty.right && y >= dirty.top && y < dirty.bottom)
                                << x << "," << y << " of the work image outside the dirty rectangle";
                        }
            if (order == 65) {
                for (uint16_t v : wv.v) ASSERT_EQ(v, 0) << "layout 65 received a pixel";
            }
        }
    }
}

TEST(BrushPlotTest, ColourRuleTakesTheBrushColourOnEmptyPixels) {
    Unit unit;
    auto work = ZTVOffscreen::Create();
    work->InitKind(64, 64, 2, 33);
    auto mask = Mask16(64, 64);
    unit.plot.SetTargets(nullptr, mask, work, nullptr, 0, 0);
    unit.plot.SetStrokeParameters(1.0, kBlack, 0, ZTBrushPlot::kColor, 0, 1, 0, 1);
    const ZTRGBColor color(uint8_t(200), uint8_t(100), uint8_t(50));
    unit.plot.SetColor(color, ZTChannel(uint8_t(255)), 0);
    unit.plot.PlotDab(30, 30, SRect{0, 0, 64, 64}, 8, 0, 1.0, 0, 0, 1, 0.5, 0);
    const Values16 w = Read16(*work);
    // Flow 0.5 in 15-bit fixed point, at full dab coverage.
    const int32_t d = 0x4000;
    // Alpha moves from 0 toward 0xFFFF by half: (16384 * 65535 + 16384) >> 15 = 32768. The added
    // 0x4000 rounds to nearest.
    EXPECT_EQ(w.At(30, 30, 0), (d * 0xFFFF + 0x4000) >> 15);
    // The colour is the brush's own and is not halved, since an empty pixel has no colour to mix
    // with. Multiplying by 257 widens 8 bits to 16, so that 255 becomes 65535. The channels are
    // stored as alpha, blue, green, red.
    EXPECT_EQ(w.At(30, 30, 1), 50 * 257);
    EXPECT_EQ(w.At(30, 30, 2), 100 * 257);
    EXPECT_EQ(w.At(30, 30, 3), 200 * 257);
    // The mask takes the drawn alpha scaled by the dab: (16384 * 32768) >> 16 = 8192.
    EXPECT_EQ(Read16(*mask).At(30, 30), (d * w.At(30, 30, 0)) >> 16);
    // Every drawn pixel was counted, transparent ones too.
    EXPECT_GT(unit.average->count, 150u);
    // The sums take the pixels as they were before the dab, and this work image was still empty
    // then, so alpha adds nothing although the pixels were counted.
    EXPECT_EQ(unit.average->sumAlpha, 0u);
    // The work image's blocks are filled from the source layer on first touch, at 16 bits.
    auto source = ZTVOffscreen::Create();
    source->InitKind(64, 64, 1, 33);
    {
        ZTVOffscreenAccessor a(source.get());
        ASSERT_TRUE(a.LockAll(1));
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                ASSERT_TRUE(a.PixelAddress(x, y));
                a.SetPixel(0x80, 0x80, 0, 0xFF);
            }
    }
    auto filled = ZTVOffscreen::Create();
    filled->InitKind(64, 64, 2, 33);
    unit.plot.SetTargets(source, mask, filled, nullptr, 0, 0);
    unit.plot.SetStrokeParameters(1.0, kBlack, 0, ZTBrushPlot::kColor, 0, 0, 0, 1);
    unit.plot.SetColor(color, ZTChannel(uint8_t(255)), 0);
    unit.plot.PlotDab(30, 30, SRect{0, 0, 64, 64}, 4, 0, 1.0, 0, 0, 1, 1, 0);
    const Values16 f = Read16(*filled);
    // Pixel (60, 60) is far outside the dab of radius 4 around (30, 30). It is filled all the
    // same, because the copy works on whole blocks and not on the area of the dab.
    EXPECT_EQ(f.At(60, 60, 0), 0x80 * 257);
    EXPECT_EQ(f.At(60, 60, 1), 0x80 * 257);
    EXPECT_EQ(f.At(60, 60, 2), 0);
    EXPECT_EQ(f.At(60, 60, 3), 0xFFFF);
    // Under the dab the brush colour mixes with the copied pixel.
    EXPECT_GT(f.At(30, 30, 3), 200 * 257);
    EXPECT_LT(f.At(30, 30, 3), 0xFFFF);
    // A work image of layout 65 receives nothing.
    auto deep = ZTVOffscreen::Create();
    deep->InitKind(64, 64, 2, 65);
    unit.plot.SetTargets(nullptr, mask, deep, nullptr, 0, 0);
    unit.plot.SetStrokeParameters(1.0, kBlack, 0, ZTBrushPlot::kColor, 0, 0, 0, 1);
    unit.plot.SetColor(color, ZTChannel(uint8_t(255)), 0);
    unit.plot.PlotDab(30, 30, SRect{0, 0, 64, 64}, 8, 0, 1.0, 0, 0, 1, 1, 0);
    for (uint16_t v : Read16(*deep).v) ASSERT_EQ(v, 0);
}

TEST(BrushPlotTest, MaskAndColourIgnoresFaintPixels) {
    Unit unit;
    auto work = ZTVOffscreen::Create();
    work->InitKind(64, 64, 1, 33);
    auto mask = Mask16(64, 64);
    unit.plot.SetTargets(nullptr, mask, work, nullptr, 0, 0);
    unit.plot.SetStrokeParameters(1.0, kBlack, 0, ZTBrushPlot::kMask, 0, 0, 0, 1);
    unit.plot.SetColor(ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)), ZTChannel(uint8_t(255)), 0);
    // d x O below 0x8000: flow and opacity of a 1/1000 each.
    unit.plot.PlotDab(30, 30, SRect{0, 0, 64, 64}, 8, 0, 1.0, 0, 0, 0.001, 0.001, 0);
    // 0.001 becomes 33 in 15-bit fixed point, and 33 * 33 = 1089 is below 0x8000, so the product
    // shifts down to 0 and the pixel is skipped.
    for (uint16_t v : Read16(*mask).v) ASSERT_EQ(v, 0);
    unit.plot.PlotDab(30, 30, SRect{0, 0, 64, 64}, 8, 0, 1.0, 0, 0, 1, 1, 0);
    EXPECT_EQ(Read16(*mask).At(30, 30), 0x8000);
    ZTVOffscreenAccessor a(work.get());
    ASSERT_TRUE(a.LockAll(0));
    ASSERT_TRUE(a.PixelAddress(30, 30));
    // At full opacity and flow the colour replaces the old one outright. The bytes are stored as
    // blue, green, red, so index 0 holds 30 and index 2 holds 10.
    EXPECT_EQ(a.ColorAddress()[0], 30);
    EXPECT_EQ(a.ColorAddress()[2], 10);
}

} // namespace

namespace {

// The colour, gray and alpha rules of the colour mode and the mask-and-colour rule of mask mode, under a
// hard dab, against a Python model of the rules on random images.
TEST(BrushPlotTest, BlendRulesEqualTheModel) {
    // The script repeats this size, the dab's centre and radius, the flow, the mask mode's
    // opacity, and the brush colour and alpha as literals. A change on one side has to be made on
    // the other.
    const int32_t S = 64;
    std::vector<std::string> lines;
    std::vector<std::string> stats;
    uint32_t seed = 99;
    int32_t n = 0;
    const ZTRGBColor color(uint8_t(200), uint8_t(100), uint8_t(50));
    // The 8-bit colour plane: blue, green, red of each pixel.
    auto colourPlane = [&](ZTVOffscreen& image) {
        testkit::Plane p = testkit::MakePlane(S, S, 3);
        ZTVOffscreenAccessor a(&image);
        if (!a.LockAll(0)) return p;
        for (int32_t y = 0; y < S; ++y)
            for (int32_t x = 0; x < S; ++x)
                if (a.PixelAddress(x, y))
                    for (int32_t c = 0; c < 3; ++c) p.At(y, x)[c] = a.ColorAddress()[c];
        return p;
    };
    // 0 is not a layout but this test's mark for mask mode, which then uses an 8-bit work image of
    // layout 33.
    for (int32_t order : {33, 17, 1, 0}) {
        Unit unit;
        const bool maskMode = order == 0;
        auto work = ZTVOffscreen::Create();
        work->InitKind(S, S, maskMode ? 1 : 2, maskMode ? 33 : order);
        auto mask = Mask16(S, S);
        Values16 w0 = Read16(*work), m0 = Read16(*mask);
        if (!maskMode) {
            // Next yields 15 bits, so a second draw supplies the lowest bit and the values cover
            // the whole range from 0 to 65535.
            for (auto& v : w0.v) v = uint16_t(Next(seed) * 2 + (Next(seed) & 1));
            for (int32_t y = 0; y < S; ++y)
                for (int32_t x = 0; x < S; ++x)
                    if ((x + y) % 5 == 0) w0.At(x, y, 0) = 0;
            Write16(*work, w0);
        } else {
            ZTVOffscreenAccessor a(work.get());
            ASSERT_TRUE(a.LockAll(1));
            for (int32_t y = 0; y < S; ++y)
                for (int32_t x = 0; x < S; ++x) {
                    ASSERT_TRUE(a.PixelAddress(x, y));
                    for (int32_t c = 0; c < 4; ++c) a.ColorAddress()[c] = uint8_t(Next(seed));
                }
            // About a third of the mask starts at 0, which has its own branch in the rule. The
            // rest goes up to 0x8000, so some values already exceed the opacity of 26214 and must
            // stay as they are.
            for (auto& v : m0.v) v = uint16_t(Next(seed) % 3 == 0 ? 0 : Next(seed) % 0x8001);
            Write16(*mask, m0);
        }
        // Has to be read before the dab, which changes the image in place. For the 16-bit modes w0
        // already holds the values from before.
        const testkit::Plane workBefore = maskMode ? colourPlane(*work) : testkit::Plane();
        unit.plot.SetTargets(nullptr, mask, work, nullptr, 0, 0);
        unit.plot.SetStrokeParameters(1.0, kBlack, 0, maskMode ? ZTBrushPlot::kMask : ZTBrushPlot::kColor, 0, 1, 0, 1);
        unit.plot.SetColor(color, ZTChannel(uint8_t(180)), 0);
        unit.plot.PlotDab(30.3, 30.6, SRect{0, 0, S, S}, 10, 0, 1.0, 0, 0, maskMode ? 0.8 : 1.0, 0.7, 0);
        Values16 w1, m1 = Read16(*mask);
        testkit::Plane workAfter;
        if (maskMode) {
            workAfter = colourPlane(*work);
        } else {
            w1 = Read16(*work);
        }
        const std::string tag = std::to_string(n++);
        if (maskMode) {
            testkit::WritePlane("wb" + tag, workBefore);
            testkit::WritePlane("wa" + tag, workAfter);
        } else {
            testkit::WritePlane("wb" + tag, ToPlane(w0));
            testkit::WritePlane("wa" + tag, ToPlane(w1));
        }
        testkit::WritePlane("mb" + tag, ToPlane(m0));
        testkit::WritePlane("ma" + tag, ToPlane(m1));
        lines.push_back(tag + " " + std::to_string(order) + " " + std::to_string(maskMode ? 3 : w0.channels));
        char buf[160];
        // The fields are in the order in which the script prints its sums: alpha, red, green,
        // blue, count. For the gray layout the model puts the gray sum in the green field.
        std::snprintf(buf, sizeof buf, "%llu %llu %llu %llu %u", (unsigned long long)unit.average->sumAlpha,
                      (unsigned long long)unit.average->sumRed, (unsigned long long)unit.average->sumGreen,
                      (unsigned long long)unit.average->sumBlue, unit.average->count);
        stats.push_back(buf);
    }
    // In mask mode the mask value M rises toward opacity O, and the brush's share of the colour is
    // the dab's d * O divided by the new mask value. With d = 22938, O = 26214 and M = 10000, the
    // mask becomes 21349 and the share 601296732 // 21349 = 28165 of 32768. The colour modes
    // weight the old colour by its alpha against the sum of both alphas. Gray uses the brush's
    // luminance, 31911 for this colour.
    const auto out = testkit::RunPythonWithPlanes(std::string(kPlanes16) + R"PY(
import sys, math
S = 64
def r15(v): return int(v * 32768 + 0.50000001)
cx, cy, r = 30.3, 30.6, 10.0
covered = np.zeros((S, S), dtype=bool)
L = max(math.floor(cx - r) - 1, 0); R = min(math.ceil(cx + r) + 1, S)
for i in range(max(math.floor(cy - r) - 1, 0), min(math.ceil(cy + r) + 1, S)):
    g = r * r - (i - (cy - 0.5)) ** 2
    if g <= 0: continue
    h = max(math.sqrt(g) - 0.4, 0.0)
    if cx - h >= R or cx + h < L: continue
    covered[i, max(L, int(cx - h)):min(R - 1, int(cx + h)) + 1] = True
F = r15(0.7)
d = (0x8000 * F) >> 15
Ab = 180 * 257
rgb16 = (200 * 257, 100 * 257, 50 * 257)
full = [v * 0x01010101 for v in (200, 100, 50)]
lum = min(max((0.298912 * full[0] + 0.586611 * full[1] + 0.114478 * full[2]) / 0xFFFFFFFF, 0.0), 1.0)
gray = int(lum * 65535 + 0.50000001)
for line in sys.stdin:
    tag, order, ch = line.split(); order = int(order); ch = int(ch)
    mb = load16('mb' + tag, 1)[:, :, 0]; ma = load16('ma' + tag, 1)[:, :, 0]
    bad = 0
    stats = [0, 0, 0, 0, 0]
    if order == 0:
        wb = load_plane('wb' + tag).astype(np.int64); wa = load_plane('wa' + tag).astype(np.int64)
        O = r15(0.8)
        cn = (50, 100, 200)
        for y in range(S):
            for x in range(S):
                M = int(mb[y, x]); col = [int(v) for v in wb[y, x]]
                if covered[y, x]:
                    f = min(d * O, 0x40000000)
                    if f >= 0x8000:
                        g = f >> 15
                        if M == 0 or g == 0x8000: hh = g
                        else: hh = M + (((O - M) * d) >> 15) if M < O else M
                        if g != hh and hh != 0:
                            k = f // hh
                            col = [min(max((k * cn[c] - (k - 0x8000) * col[c] + 0x4000) >> 15, 0), 255) for c in range(3)]
                        else:
                            col = list(cn)
                        M = hh
                bad += int(M != ma[y, x]) + int(col != [int(v) for v in wa[y, x]])
        print(bad, 0, 0, 0, 0, 0)
        continue
    wb = load16('wb' + tag, ch); wa = load16('wa' + tag, ch)
    colours = 3 if order == 33 else (1 if order == 17 else 0)
    Cb = [rgb16[2], rgb16[1], rgb16[0]] if order == 33 else [gray]
    for y in range(S):
        for x in range(S):
            A = int(wb[y, x, 0]); C = [int(v) for v in wb[y, x, 1:1 + colours]]
            M = int(mb[y, x])
            if covered[y, x]:
                if A:
                    stats[0] += A
                    if order == 33:
                        stats[3] += A * C[0]; stats[2] += A * C[1]; stats[1] += A * C[2]
                    elif order == 17:
                        stats[2] += A * C[0]
                stats[4] += 1
                if colours:
                    if A:
                        w = A * 0x8000 // (A + ((d * Ab) >> 15))
                        C = [(w * C[c] + (0x8000 - w) * Cb[c] + 0x4000) >> 15 for c in range(colours)]
                    else:
                        C = list(Cb)
                A = ((0x8000 - d) * A + d * Ab + 0x4000) >> 15
                M = max(M, (d * A) >> 16)
            bad += int(A != wa[y, x, 0]) + int(C != [int(v) for v in wa[y, x, 1:1 + colours]]) + int(M != ma[y, x])
    print(bad, *stats)
)PY",
                                                  lines);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) {
        std::istringstream s(out[i]);
        int32_t bad = -1;
        s >> bad;
        EXPECT_EQ(bad, 0) << lines[i];
        std::string rest;
        std::getline(s, rest);
        // The middle field of a case line is the layout, so " 0 " matches the mask mode case
        // alone, for which the script prints zeros instead of sums. A leading tag of 0 has no
        // space before it and does not match.
        if (lines[i].find(" 0 ") == std::string::npos) {
            // getline keeps the space that follows the first number, hence the one put in front of
            // the expected text. Comparing text keeps the 64-bit sums exact.
            EXPECT_EQ(" " + stats[i], rest) << lines[i];
        }
    }
}

} // namespace

namespace {

// The mixing kernels of colour, gray and alpha-only work images under a hard dab, the smudged sample being
// the work image itself (blur radius 0, nothing kept of a previous dab), against a Python model.
TEST(BrushPlotTest, MixingRulesEqualTheModel) {
    const int32_t S = 64;
    std::vector<std::string> lines;
    uint32_t seed = 5150;
    int32_t n = 0;
    const ZTRGBColor color(uint8_t(30), uint8_t(160), uint8_t(240));
    for (int32_t order : {33, 17, 1}) {
        // The first number is the brush's share in the mixed colour and the second its share in
        // the mixed alpha. The pairs include 0 and 1 for both, because the model branches on a
        // share of zero and on a full colour share.
        for (const auto& k : {std::pair{0.3, 0.6}, std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{0.5, 0.25}}) {
            // Alpha 0 reaches the branches in which the brush adds no colour and the smudged
            // sample's colour is kept.
            for (int32_t alpha8 : {0, 200}) {
                // A new plotter for each case means that no earlier dab can affect the smudged
                // sample. The mask is new as well, which is why the model starts it at 0.
                Unit unit;
                auto work = ZTVOffscreen::Create();
                work->InitKind(S, S, 2, order);
                auto mask = Mask16(S, S);
                Values16 w0 = Read16(*work);
                for (auto& v : w0.v) v = uint16_t(Next(seed) * 2 + (Next(seed) & 1));
                // Scatters empty pixels over the image, since a smudged sample with alpha 0 is
                // handled differently in each of the colour layouts.
                for (int32_t y = 0; y < S; ++y)
                    for (int32_t x = 0; x < S; ++x)
                        if ((x * 3 + y) % 7 == 0) w0.At(x, y, 0) = 0;
                Write16(*work, w0);
                // The buffer has the layout of the work image it samples and must exist before the
                // dab is plotted.
                ASSERT_TRUE(unit.blur->Allocate(64, order));
                unit.plot.SetTargets(nullptr, mask, work, nullptr, 0, 0);
                unit.plot.SetStrokeParameters(1.0, kBlack, 0, ZTBrushPlot::kMixing, 0, 1, 0, 1);
                // With blur radius 0 the smudged sample equals the pixel itself, so the model can
                // use the old work value for both the sample and the destination.
                unit.plot.SetMixing(0, k.first, k.second);
                unit.plot.SetColor(color, ZTChannel(uint8_t(alpha8)), 0);
                unit.plot.PlotDab(30.3, 30.6, SRect{0, 0, S, S}, 10, 0, 1.0, 0, 0, 1.0, 0.7, 0);
                const std::string tag = std::to_string(n++);
                testkit::WritePlane("xb" + tag, ToPlane(w0));
                testkit::WritePlane("xa" + tag, ToPlane(Read16(*work)));
                testkit::WritePlane("xm" + tag, ToPlane(Read16(*mask)));
                char buf[160];
                std::snprintf(buf, sizeof buf, "%s %d %d %.17g %.17g %d", tag.c_str(), order, w0.channels, k.first, k.second,
                              alpha8);
                lines.push_back(buf);
            }
        }
    }
    // The model first mixes brush and sample into a target, then blends that target over the pixel
    // by d. With an alpha share of 0.6 (19661), brush alpha 51400 and sample alpha 10000, the
    // target alpha is (19661 * 51400 + 13107 * 10000) >> 15 = 34840. X is the alpha that weights
    // the target's colour: the brush's own for the colour layout, the mixed one for gray. Merging
    // the two cases would break one of them.
    const auto out = testkit::RunPythonWithPlanes(std::string(kPlanes16) + R"PY(
import sys, math
S = 64
def r15(v): return min(max(int(v * 32768 + 0.50000001), 0), 32768)
def mix(k, a, b): return (k * a + (0x8000 - k) * b) >> 15
cx, cy, r = 30.3, 30.6, 10.0
covered = np.zeros((S, S), dtype=bool)
L = max(math.floor(cx - r) - 1, 0); R = min(math.ceil(cx + r) + 1, S)
for i in range(max(math.floor(cy - r) - 1, 0), min(math.ceil(cy + r) + 1, S)):
    g = r * r - (i - (cy - 0.5)) ** 2
    if g <= 0: continue
    h = max(math.sqrt(g) - 0.4, 0.0)
    if cx - h >= R or cx + h < L: continue
    covered[i, max(L, int(cx - h)):min(R - 1, int(cx + h)) + 1] = True
d = (0x8000 * r15(0.7)) >> 15
full = [v * 0x01010101 for v in (30, 160, 240)]
lum = min(max((0.298912 * full[0] + 0.586611 * full[1] + 0.114478 * full[2]) / 0xFFFFFFFF, 0.0), 1.0)
gray = int(lum * 65535 + 0.50000001)
for line in sys.stdin:
    tag, order, ch, kc, ka, a8 = line.split()
    order, ch, a8 = int(order), int(ch), int(a8)
    kc, ka = r15(float(kc)), r15(float(ka))
    Ab = a8 * 257
    wb = load16('xb' + tag, ch); wa = load16('xa' + tag, ch); ma = load16('xm' + tag, 1)[:, :, 0]
    colours = 3 if order == 33 else (1 if order == 17 else 0)
    Cb = [240 * 257, 160 * 257, 30 * 257] if order == 33 else [gray]
    bad = 0
    for y in range(S):
        for x in range(S):
            A = int(wb[y, x, 0]); C = [int(v) for v in wb[y, x, 1:1 + colours]]
            M = 0
            if covered[y, x]:
                As, Cs = A, list(C)
                mixed = mix(ka, Ab, As)
                Ct = list(Cb); At = Ab; X = Ab
                if colours == 0:
                    At = mixed
                elif colours == 3:
                    if As == 0 and ka != 0:
                        At = (ka * Ab) >> 15
                    elif Ab != 0 and kc != 0:
                        Ct = [Cb[c] if kc >= 0x8000 else mix(kc, Cb[c], Cs[c]) for c in range(3)]; At = mixed
                    else:
                        Ct = list(Cs); At = 0 if As == 0 else mixed
                else:
                    if Ab != 0 and kc != 0:
                        Ct = [Cb[0] if (As == 0 or kc >= 0x8000) else mix(kc, Cb[0], Cs[0])]; At = mixed
                    else:
                        Ct = [Cs[0]]; At = 0 if As == 0 else mixed
                    X = At
                if colours:
                    if A:
                        den = A + ((d * X) >> 15)
                        w = A * 0x8000 // den if den > 0 else 0x8000
                        C = [(w * C[c] + (0x8000 - w) * Ct[c] + 0x4000) >> 15 for c in range(colours)]
                    else:
                        C = list(Ct)
                A = min(max(((0x8000 - d) * A + d * At + 0x4000) >> 15, 0), 0xFFFF)
                M = (d * A) >> 16
            bad += int(A != wa[y, x, 0]) + int(C != [int(v) for v in wa[y, x, 1:1 + colours]]) + int(M != ma[y, x])
    print(bad)
)PY",
                                                  lines);
    ASSERT_EQ(out.size(), lines.size());
    // The answer is a bare count of differing values and is compared as text, so an empty or
    // garbled line fails as well.
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], "0") << lines[i];
}

} // namespace
