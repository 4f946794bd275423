// The crop frame's geometry against a Python model written from its formulas, and its plain operations.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/canvas/ZTCropFrame.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

// Feeds the crop frame settings in kCases to the C++ class and to a Python version of its
// formulas, and compares the two results number by number. MakeFrame builds a frame from a row,
// Geometry flattens its answers into one list of doubles, and the script prints a list in the same
// order, so a value added on one side has to be added at the same place on the other. The
// remaining two tests need no script: one covers setters, copying and unit conversion, the other
// checks the safe-area outline against coordinates worked out by hand.
struct FrameCase {
    uint32_t flags;
    double canvasWidth, canvasHeight, resolution;  // canvas in pixels
    // Millimetres: width, height, ditch, crop x, crop y, inner w, inner h, inner x, inner y, merge, margins l t r b.
    double mm[14];
    bool secondPage;
};

// Flag 0x1 makes a spread, 0x4 mirrors the horizontal offsets, 0x10 switches on the merge ditch
// and 0x10000 stops the mirroring, also that which a second page brings by itself. The ditches
// pick the branches of the mark lengths: 3 scales the 5, 10 and 20 mm marks by 3/5 to 3, 6 and 12
// mm, while 0 and 5 leave them as they are.
const FrameCase kCases[] = {
    {0x0, 2480, 3508, 300, {182, 257, 3, 0, 0, 150, 220, 0, 0, 0, 0, 0, 0, 0}, false},
    {0x0, 2480, 3508, 300, {182, 257, 5, 2, -1.5, 150, 220, 4, 3, 8, 5, 6, 7, 8}, false},
    {0x1, 4960, 3508, 300, {182, 257, 3, 2, 1, 150, 220, 4, 3, 0, 5, 5, 5, 5}, false},
    {0x1, 4960, 3508, 300, {182, 257, 3, 2, 1, 150, 220, 4, 3, 0, 5, 5, 5, 5}, true},
    {0x11, 4960, 3508, 350, {182, 257, 3, 2, 1, 150, 220, 4, 3, 6, 0, 0, 0, 0}, false},
    {0x11, 4960, 3508, 350, {182, 257, 3, 2, 1, 150, 220, 4, 3, 6, 0, 0, 0, 0}, true},
    {0x4, 2480, 3508, 300, {182, 257, 0, 2, 1, 150, 220, 4, 3, 0, 1, 2, 3, 4}, false},
    {0x10004, 2480, 3508, 300, {182, 257, 5, 2, 1, 150, 220, 4, 3, 0, 1, 2, 3, 4}, true},
    {0x10000, 2480, 3508, 600, {182, 257, 3, 2, 1, 150, 220, 4, 3, 0, 0, 0, 0, 0}, true},
    {0x15, 4960, 3508, 600, {100, 150, 5, -3, 2, 80, 120, -2, 1, 10, 3, 3, 3, 3}, true},
};

// Starts from the settings of a new frame, so fields outside the table keep what the constructor
// gave them.
ZTCropFrame MakeFrame(const FrameCase& c) {
    ZTCropFrame frame(2);
    frame.SetOptionFlags(c.flags);
    SCropFrameSettings s = frame.GetSettings();
    // Runs parallel to mm. Entry 9 is null because the merge ditch is no part of the settings; the
    // loop skips it and SetMergeDitch takes mm[9] afterwards.
    SLength* order[] = {&s.width,       &s.height,       &s.ditch,          &s.cropOffsetX,    &s.cropOffsetY,
                        &s.innerWidth,  &s.innerHeight,  &s.innerOffsetX,   &s.innerOffsetY,   nullptr,
                        &s.safeMarginLeft, &s.safeMarginTop, &s.safeMarginRight, &s.safeMarginBottom};
    for (int i = 0; i < 14; ++i)
        if (order[i]) *order[i] = SLength{c.mm[i], 2};
    frame.SetSettings(s);
    frame.SetMergeDitch(c.mm[9], 2);
    return frame;
}

// The order is fixed by the model: crop offset, gutter shift, inner rectangle, outer rectangle
// without and with bleed, corner marks, centre marks, safe area. Point lists are preceded by their
// length, so a missing mark shows up as a wrong count and not merely as shifted coordinates.
std::vector<double> Geometry(const FrameCase& c) {
    const ZTCropFrame frame = MakeFrame(c);
    // Unit 0 is pixels, so the canvas size passes unconverted while the frame's millimetres are
    // scaled by the resolution.
    const SLength w{c.canvasWidth, 0}, h{c.canvasHeight, 0};
    std::vector<double> out;
    const SPointD o = frame.GetCropOffset(c.resolution, c.secondPage);
    out.push_back(o.x);
    out.push_back(o.y);
    // The model repeats these arguments in gutter(1000, 120). On a spread with a 6 mm merge ditch
    // at 350 dpi, 82.68 pixels, the first page gives 120 - 41.34 = 78.66 and the second 1000 -
    // 78.66 = 921.34.
    out.push_back(frame.GetGutterShift(1000, 120, c.resolution, c.secondPage));
    for (const SRectD& r : {frame.GetInnerRect(w, h, c.resolution, c.secondPage),
                            frame.GetOuterRect(w, h, c.resolution, c.secondPage, false),
                            frame.GetOuterRect(w, h, c.resolution, c.secondPage, true)}) {
        out.insert(out.end(), {r.left, r.top, r.right, r.bottom});
    }
    std::vector<SPointD> points;
    // Corners run 0 top left, 1 top right, 2 bottom right, 3 bottom left. Index 4 is past the last
    // corner and has to append nothing, for which the model emits a bare count of 0.
    for (int corner = 0; corner < 5; ++corner)
        for (bool single : {false, true}) {
            // The marks are added to what the vector holds, so without the clear a count would
            // include the previous corner.
            points.clear();
            frame.AppendCornerMarks(w, h, c.resolution, corner, c.secondPage, single, points);
            out.push_back(double(points.size()));
            for (const SPointD& p : points) out.insert(out.end(), {p.x, p.y});
        }
    // Sides are 0 left, 1 top, 2 right, 3 bottom, and 4 again yields nothing. On a spread the side
    // at the fold is also empty: right for the first page, left for the second.
    for (int side = 0; side < 5; ++side) {
        points.clear();
        frame.AppendCenterMarks(w, h, c.resolution, side, c.secondPage, points);
        out.push_back(double(points.size()));
        for (const SPointD& p : points) out.insert(out.end(), {p.x, p.y});
    }
    points.clear();
    frame.AppendSafeAreaOutline(w, h, c.resolution, SPointD{7, -3}, points);
    out.push_back(double(points.size()));
    for (const SPointD& p : points) out.insert(out.end(), {p.x, p.y});
    return out;
}

// A row arrives as 19 numbers: flags, canvas width, height, resolution, 14 millimetre values and
// the second-page flag. px turns millimetres into pixels, so 182 mm at 300 dpi is 182 / 25.4 * 300
// = 2149.61. inner_side marks the two corners at the fold of a merged spread, where the horizontal
// trim mark is left out or, for single marks, replaced by a vertical one. repr prints floats in
// full, so nothing is lost on the way back.
const char* const kModel = R"(
import math, sys
def model(a):
    flags = int(a[0]); cw, ch, res = a[1], a[2], a[3]; mm = a[4:18]; s = a[18] != 0
    px = lambda v: v / 25.4 * res
    W, H, D, CX, CY, IW, IH, IX, IY, M, ML, MT, MR, MB = [px(v) for v in mm]
    spread, merge, never = flags & 1, flags & 0x10, flags & 0x10000
    mirror = not never and ((flags & 4) or s)
    def gutter(p, d):
        if not spread: return 0.0
        if merge:
            r = d - M * 0.5
            return p - r if s else r
        return p if s else 0.0
    ox = -CX if mirror else CX
    oy = CY
    def page():
        u = cw
        v = 0.0
        if spread:
            u = u * 0.5
            v = gutter(u, (u - W) * 0.5)
        return u, v
    def inner():
        u, v = page()
        ix = -IX if mirror else IX
        l = (u - IW) * 0.5 + ox + ix + v
        t = (ch - IH) * 0.5 + oy + IY
        return [l, t, l + IW, t + IH]
    def outer(bleed):
        u, v = page()
        w, h = W, H
        if bleed: w += 2 * D; h += 2 * D
        l = v + ox + (u - w) * 0.5
        t = oy + (ch - h) * 0.5
        return [l, t, l + w, t + h]
    m = [px(5), px(10), px(20)]
    if D > 0 and abs(D - m[0]) > 1e-8:
        m = [x * D / px(5) for x in m]
    out = [ox, oy, gutter(1000, 120)] + inner() + outer(False) + outer(True)
    trim = outer(False)
    inner_side = lambda k: bool(spread and merge) and (k in (0, 3) if s else k in (1, 2))
    for k in range(5):
        for single in (False, True):
            seg = []
            if k < 4:
                right, bottom = k in (1, 2), k >= 2
                sx, sy = (1 if right else -1), (1 if bottom else -1)
                tx = trim[2] if right else trim[0]
                ty = trim[3] if bottom else trim[1]
                bx, by = tx + sx * D, ty + sy * D
                ex, ey = bx + sx * m[0], by + sy * m[1]
                if single:
                    seg = [tx, by, tx, ey] + ([bx, by, bx, ey] if inner_side(k) else [bx, ty, ex, ty])
                else:
                    seg = [tx, by, tx, ey, bx, by, bx, ey, bx, by, ex, by]
                    if not inner_side(k): seg += [bx, ty, ex, ty]
            out += [len(seg) / 2] + seg
    for side in range(5):
        seg = []
        u = cw
        skip = False
        if spread:
            skip = side == (0 if s else 2)
            u = u * 0.5
        if side < 4 and not skip:
            A, C = m[1], m[2]
            g = gutter(u, (u - W) * 0.5)
            cx, cy = u * 0.5 + ox, ch * 0.5 + oy
            L, R = cx - (W * 0.5 + D), cx + (W * 0.5 + D)
            T, B = cy - (H * 0.5 + D), cy + (H * 0.5 + D)
            seg = {0: [L - A, cy, L, cy, L - A / 2, cy - C / 2, L - A / 2, cy + C / 2],
                   1: [cx - C / 2, T - A / 2, cx + C / 2, T - A / 2, cx, T - A, cx, T],
                   2: [R, cy, R + A, cy, R + A / 2, cy - C / 2, R + A / 2, cy + C / 2],
                   3: [cx - C / 2, B + A / 2, cx + C / 2, B + A / 2, cx, B, cx, B + A]}[side]
            seg = [v + g if i % 2 == 0 else v for i, v in enumerate(seg)]
        out += [len(seg) / 2] + seg
    s_saved = s
    # The safe area uses the first page's inner rectangle.
    s = False
    mirror = not never and (flags & 4)
    ox = -CX if mirror else CX
    r = inner(); r = [r[0] + 7, r[1] - 3, r[2] + 7, r[3] - 3]
    cx, cy = (r[0] + r[2]) / 2, (r[1] + r[3]) / 2
    S = [r[0] + ML, r[1] + MT, r[2] - MR, r[3] - MB]
    cs = [(S[0] + 14, S[1] + 14), (S[2] - 14, S[1] + 14), (S[2] - 14, S[3] - 14), (S[0] + 14, S[3] - 14)]
    sin = lambda d: math.sin(math.radians(d % 360))
    pts = [(cs[k][0] - 14 * sin(90 * k + 90 + 15 * i), cs[k][1] - 14 * sin(90 * k + 15 * i)) for k in range(4) for i in range(7)]
    seg = []
    for j in range(28):
        seg += [pts[j][0], pts[j][1], pts[(j + 1) % 28][0], pts[(j + 1) % 28][1]]
    seg += [cx - 15, cy, cx + 15, cy, cx, cy - 15, cx, cy + 15, cx, r[1], cx, r[1] + 30, cx, r[3], cx, r[3] - 30,
            r[0], cy, r[0] + 30, cy, r[2], cy, r[2] - 30, cy]
    out += [len(seg) / 2] + seg
    return out
for line in sys.stdin.read().split('\n'):
    if line:
        print(' '.join(repr(float(v)) for v in model([float(x) for x in line.split()])))
)";

} // namespace

TEST(CanvasCropFrameTest, GeometryMatchesTheModel) {
    std::vector<std::string> lines;
    for (const FrameCase& c : kCases) {
        std::ostringstream line;
        // 17 significant digits let a double survive the trip through text unchanged.
        line.precision(17);
        line << c.flags << ' ' << c.canvasWidth << ' ' << c.canvasHeight << ' ' << c.resolution;
        for (double v : c.mm) line << ' ' << v;
        line << ' ' << (c.secondPage ? 1 : 0);
        lines.push_back(line.str());
    }
    const auto answers = testkit::RunPython(kModel, lines);
    // Guards the lookups in kCases below, which are bounded by the number of answers.
    ASSERT_EQ(answers.size(), std::size(kCases));
    for (size_t i = 0; i < answers.size(); ++i) {
        std::istringstream in(answers[i]);
        std::vector<double> expected;
        for (double v; in >> v;) expected.push_back(v);
        const std::vector<double> got = Geometry(kCases[i]);
        ASSERT_EQ(got.size(), expected.size()) << "case " << i;
        for (size_t j = 0; j < got.size(); ++j) ASSERT_NEAR(got[j], expected[j], 1e-6) << "case " << i << " value " << j;
    }
}

TEST(CanvasCropFrameTest, PlainOperations) {
    ZTCropFrame frame(2);
    EXPECT_EQ(frame.GetDesignationType(), 1);
    EXPECT_EQ(frame.GetInnerOffsetBasePosition(), 4);
    EXPECT_EQ(frame.GetOptionFlags(), 0u);
    EXPECT_EQ(frame.GetSettings().safeMarginBottom.unit, 2);
    frame.SetOptionFlags(0x1015);
    // TestFlags returns the bits of the mask that are set, not a yes or no: 0x1015 & 0x1010 =
    // 0x1010.
    EXPECT_EQ(frame.TestFlags(0x1010), 0x1010u);
    // Not a spread: no gutter shift whatever the merge ditch.
    ZTCropFrame single(2);
    single.SetOptionFlags(ZTCropFrame::kMergeDitch);
    single.SetMergeDitch(10, 2);
    EXPECT_EQ(single.GetGutterShift(1000, 100, 300, true), 0.0);

    SCropFrameSettings s = frame.GetSettings();
    s.width = SLength{182, 2};
    s.cropOffsetX = SLength{2.5, 2};
    s.safeMarginTop = SLength{1, 1};  // 1 cm among millimetres
    frame.SetSettings(s);
    frame.SetMergeDitch(6, 2);
    frame.SetDesignationType(3);
    frame.SetInnerOffsetBasePosition(7);
    // The draw mode belongs to the receiving frame: copy keeps its own 9 instead of taking over
    // this 5. The unit does come from the source, so copy goes from unit 0 to 2.
    frame.SetDrawMode(5);
    ZTCropFrame copy(0);
    copy.SetDrawMode(9);
    copy.CopyFrom(frame);
    EXPECT_EQ(copy.GetDrawMode(), 9);
    EXPECT_EQ(copy.GetOptionFlags(), 0x1015u);
    EXPECT_EQ(copy.GetUnit(), 2);
    EXPECT_EQ(copy.GetDesignationType(), 3);
    EXPECT_EQ(copy.GetInnerOffsetBasePosition(), 7);
    EXPECT_EQ(copy.GetMergeDitch().value, 6.0);

    // Conversion goes by the unit stored in a length, not by the frame's: 182 mm at 600 dpi become
    // 182 * 600 / 25.4 = 4299.21 pixels, while the 1 cm margin becomes 600 / 2.54 = 236.22. The
    // height, which was not set here, changes its unit too.
    copy.ConvertUnit(0, 600);
    EXPECT_EQ(copy.GetUnit(), 0);
    EXPECT_NEAR(copy.GetSettings().width.value, 182 * 600 / 25.4, 1e-9);
    EXPECT_NEAR(copy.GetSettings().cropOffsetX.value, 2.5 * 600 / 25.4, 1e-9);
    EXPECT_NEAR(copy.GetSettings().safeMarginTop.value, 600 / 2.54, 1e-9);
    EXPECT_NEAR(copy.GetMergeDitch().value, 6 * 600 / 25.4, 1e-9);
    EXPECT_EQ(copy.GetSettings().height.unit, 0);
    EXPECT_EQ(copy.GetMergeDitch().unit, 0);
}

TEST(CanvasCropFrameTest, SafeAreaSidesLieOnTheInnerFrameWithoutMargins) {
    // Unit 0 keeps the lengths in pixels, so the 72 dpi passed below does not alter them. The
    // frame is centred: (600 - 400) / 2 = 100 and (500 - 300) / 2 = 100 give its left and top.
    ZTCropFrame frame(0);
    SCropFrameSettings s = frame.GetSettings();
    s.width = s.innerWidth = SLength{400, 0};
    s.height = s.innerHeight = SLength{300, 0};
    frame.SetSettings(s);
    std::vector<SPointD> points;
    frame.AppendSafeAreaOutline(SLength{600, 0}, SLength{500, 0}, 72, SPointD{0, 0}, points);
    // Four arcs of seven points make 28 joined segments, or 56 points, and six straight marks (two
    // for the centre cross, one at each side) add 12. The arcs have a radius of 14, hence 114 and
    // 486 along the top and 114 and 386 along the right.
    ASSERT_EQ(points.size(), 68u);
    // Inner frame 100..500 x 100..400; the joining segments are the straight sides.
    // Pair 6 joins the top-left arc's top end to the top-right arc's: the top side.
    EXPECT_NEAR(points[12].x, 114, 1e-9);
    EXPECT_NEAR(points[12].y, 100, 1e-9);
    EXPECT_NEAR(points[13].x, 486, 1e-9);
    EXPECT_NEAR(points[13].y, 100, 1e-9);
    // Pair 13: the right side.
    EXPECT_NEAR(points[26].x, 500, 1e-9);
    EXPECT_NEAR(points[26].y, 114, 1e-9);
    EXPECT_NEAR(points[27].x, 500, 1e-9);
    EXPECT_NEAR(points[27].y, 386, 1e-9);
    EXPECT_NEAR(points[55].x, 100, 1e-9);  // closing pair back to the start
    EXPECT_NEAR(points[55].y, 114, 1e-9);
}
