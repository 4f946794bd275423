// The line cutting and thick-point plotting that views draw lines through, against the full rules as an
// independent Python reading of them computes: every result flag and every output coordinate must match
// exactly, for random segments (integral, fractional, axis-parallel, degenerate) and margins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "framework/graphics/context/ZTLineClip.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

// The clip grown by the margin is half-open, so a point on its right or bottom edge is outside:
// (50,0)-(60,10) against 0..50 is a miss. Crossings are collected left, right, top, bottom, and
// two of them come back in that order, whichever way the segment runs. A lone crossing is paired
// with the inside endpoint, keeping the segment's direction. From (-5,55) to (55,-5), left gives
// (0,50) and right (50,0); top and bottom then meet the same corners and are skipped because
// something was already found. Python reads the indentation, so the text must stay at column 0.
const char* const kRules = R"(
import sys
E = 1e-8
def cut(x1, y1, x2, y2, l, t, r, b, m):
    L, T, R, B = float(l - m), float(t - m), float(r + m), float(b + m)
    inside = lambda x, y: L <= x < R and T <= y < B
    i1, i2 = inside(x1, y1), inside(x2, y2)
    if i1 and i2:
        return (x1, y1, x2, y2)
    found = []
    if not (abs(x2 - x1) <= E and abs(y2 - y1) <= E):
        minx, miny = min(x1, x2), min(y1, y2)
        maxx, maxy = max(x1, x2) + E, max(y1, y2) + E
        if minx < R and maxx > L and miny < B and maxy > T:
            dx, dy = x2 - x1, y2 - y1
            if abs(dx) <= E:
                if miny <= T: found.append((x1, T))
                if B < maxy: found.append((x1, B))
            elif abs(dy) <= E:
                if L >= minx: found.append((L, y1))
                if R < maxx: found.append((R, y1))
            else:
                s = dy / dx
                for edge, test in ((L, L > minx), (R, R < maxx)):
                    if test:
                        y = y1 + s * (edge - x1)
                        if T <= y <= B: found.append((edge, y))
                for edge, test in ((T, T > miny), (B, B < maxy)):
                    if test:
                        x = x1 + (edge - y1) / s
                        if L < x < R or (not found and (abs(x - L) <= E or abs(x - R) <= E)):
                            found.append((x, edge))
    found = found[:2]
    if len(found) == 2:
        return found[0] + found[1]
    if len(found) == 1:
        if i1: return (x1, y1) + found[0]
        if i2: return found[0] + (x2, y2)
    return None
for line in sys.stdin:
    f = line.split()
    x1, y1, x2, y2 = (float(v) for v in f[:4])
    l, t, r, b, m = (int(v) for v in f[4:9])
    out = cut(x1, y1, x2, y2, l, t, r, b, m)
    print('0' if out is None else '1 ' + ' '.join(repr(v) for v in out))
)";

// Seventeen significant digits let a double survive the trip through text unchanged, so the script
// computes on exactly the values the C++ call receives.
std::string Repr(double v) {
    char s[40];
    std::snprintf(s, sizeof s, "%.17g", v);
    return s;
}

// The table in Cases fills this by position, so the field order matters. The margin widens the
// clip on all four sides before anything is tested.
struct Case {
    SPointD a, b;
    SRect clip;
    int32_t margin;
};

// The fixed seed makes each run produce the same cases, so a reported failure can be reproduced.
std::vector<Case> Cases() {
    std::mt19937 random(5150);
    auto coordinate = [&](int kind) {
        // The cast to int comes before the subtraction because the generator is unsigned and would
        // wrap below zero. Whole parts run from -20 to 119.
        const double whole = double(int(random() % 140) - 20);
        if (kind == 0) return whole;
        // Eighths are exact in binary, whereas most of the millionths below are not and bring
        // rounding into the cut.
        if (kind == 1) return whole + double(random() % 8) / 8.0;
        return whole + double(random() % 1000000) / 1e6;
    };
    // Hand-picked edges: corner hits, points on the excluded border, zero-length segments, and
    // widths below the 1e-8 tolerance. The segment from x = -1e-9 to 1e-9 counts as vertical and
    // crosses neither top nor bottom, so the rules report a miss although its second end is
    // inside.
    std::vector<Case> cases = {
        {{10, 10}, {20, 20}, {0, 0, 50, 50}, 0},    {{-10, 5}, {60, 5}, {0, 0, 50, 50}, 0},
        {{5, -10}, {5, 60}, {0, 0, 50, 50}, 0},     {{-10, -10}, {0, 0}, {0, 0, 50, 50}, 0},
        {{50, 0}, {60, 10}, {0, 0, 50, 50}, 0},     {{-5, 55}, {55, -5}, {0, 0, 50, 50}, 0},
        {{7, 7}, {7, 7}, {0, 0, 50, 50}, 0},        {{70, 70}, {70, 70}, {0, 0, 50, 50}, 2},
        {{-3, 10}, {-1, 10}, {0, 0, 50, 50}, 2},    {{25, -30}, {25, 80}, {0, 0, 50, 50}, 3},
        {{0, 50}, {50, 0}, {0, 0, 50, 50}, 0},      {{-1e-9, 10}, {1e-9, 20}, {0, 0, 50, 50}, 0},
        {{10, 49.5}, {60, 49.5}, {0, 0, 50, 50}, 0}, {{49.999999999, 10}, {49.999999999, 60}, {0, 0, 50, 50}, 0},
    };
    for (int i = 0; i < 3000; ++i) {
        const int kind = i % 3;
        Case c;
        // Braces evaluate their elements left to right, which fixes the order of the random draws;
        // parentheses would leave it to the compiler.
        c.a = SPointD{coordinate(kind), coordinate(kind)};
        c.b = SPointD{coordinate(kind), coordinate(kind)};
        // Ten and three share no factor, so vertical and horizontal segments occur with all three
        // kinds of coordinate.
        if (i % 10 == 1) c.b.x = c.a.x;
        if (i % 10 == 2) c.b.y = c.a.y;
        const int32_t l = int32_t(random() % 60), t = int32_t(random() % 60);
        // Adding 1 keeps width and height between 1 and 60, so the clip is never empty.
        c.clip = SRect{l, t, l + 1 + int32_t(random() % 60), t + 1 + int32_t(random() % 60)};
        c.margin = int32_t(random() % 4);
        cases.push_back(c);
    }
    return cases;
}

} // namespace

TEST(LineCutRules, TheDoubleCutMatchesTheRulesExactly) {
    const std::vector<Case> cases = Cases();
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        // The script splits on spaces and reads by position: four doubles, then left, top, right,
        // bottom and margin.
        std::ostringstream s;
        s << Repr(c.a.x) << ' ' << Repr(c.a.y) << ' ' << Repr(c.b.x) << ' ' << Repr(c.b.y) << ' ' << c.clip.left << ' '
          << c.clip.top << ' ' << c.clip.right << ' ' << c.clip.bottom << ' ' << c.margin;
        lines.push_back(s.str());
    }
    const std::vector<std::string> answers = testkit::RunPython(kRules, lines);
    // Answers pair with cases by index, so a short reply must stop the test before the loop reads
    // past its end.
    ASSERT_EQ(answers.size(), cases.size());
    int wrong = 0, cut = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // No expected coordinate can be -777, so a hit that leaves an output unwritten fails the
        // comparison.
        SPointD out[2] = {{-777, -777}, {-777, -777}};
        const bool got = ClipLineToRectD(c.a, c.b, c.clip, c.margin, out);
        std::istringstream want(answers[i]);
        int flag = 0;
        want >> flag;
        bool same = got == (flag == 1);
        if (same && got) {
            std::string v[4];
            want >> v[0] >> v[1] >> v[2] >> v[3];
            const double expected[4] = {std::strtod(v[0].c_str(), nullptr), std::strtod(v[1].c_str(), nullptr),
                                        std::strtod(v[2].c_str(), nullptr), std::strtod(v[3].c_str(), nullptr)};
            // Equality without tolerance works because Python's repr reads back as the same
            // double. It also means that reordering the arithmetic in the cut can fail here
            // through the last bit alone.
            same = out[0].x == expected[0] && out[0].y == expected[1] && out[1].x == expected[2] && out[1].y == expected[3];
            ++cut;
        }
        // Each mismatch is counted, but only the first eight are printed.
        if (!same && wrong++ < 8)
            ADD_FAILURE() << lines[i] << " gives " << got << ' ' << Repr(out[0].x) << ',' << Repr(out[0].y) << ' '
                          << Repr(out[1].x) << ',' << Repr(out[1].y) << " not " << answers[i];
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(cut, 600) << "the cases must exercise the cut, not only the misses";
}

TEST(LineCutRules, TheIntegerCutRoundsHalvesAwayFromZeroAndLeavesTheOutputOnAMiss) {
    SPoint out[2] = {{9, 9}, {9, 9}};
    EXPECT_FALSE(ClipLineToRect(SPoint{-20, -20}, SPoint{-10, -10}, SRect{0, 0, 50, 50}, 0, out));
    EXPECT_EQ(out[0], (SPoint{9, 9}));
    EXPECT_EQ(out[1], (SPoint{9, 9}));
    // A slope of 1/2 crosses x = 0 at y = 4.5 and x = -20 margins at y = -5.5: halves go away from zero.
    ASSERT_TRUE(ClipLineToRect(SPoint{-11, -1}, SPoint{9, 9}, SRect{0, 0, 50, 50}, 0, out));
    EXPECT_EQ(out[0], (SPoint{0, 5}));
    EXPECT_EQ(out[1], (SPoint{9, 9}));
    // Here the first point is inside, so it stays first and the crossing follows: 10 + 0.5 * (-25
    // - 10) = -7.5. Rounding by floor(v + 0.5) would give -7.
    ASSERT_TRUE(ClipLineToRect(SPoint{10, 10}, SPoint{-30, -10}, SRect{-25, -25, 50, 50}, 0, out));
    EXPECT_EQ(out[0], (SPoint{10, 10}));
    EXPECT_EQ(out[1], (SPoint{-25, -8})) << "-7.5 rounds to -8";
}

TEST(LineCutRules, AThickPointPlotsItsPixelsAlternatelyAroundTheCentre) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(8, 16, 1);
    ZTVOffscreenAccessor accessor(image.get());
    ASSERT_TRUE(accessor.LockAll(1));
    // PixelAddress selects the pixel that ColorAddress then refers to, so it must be called first.
    // Red is the third byte.
    auto red = [&](int32_t x, int32_t y) {
        EXPECT_TRUE(accessor.PixelAddress(x, y));
        return int(accessor.ColorAddress()[2]);
    };
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            accessor.PixelAddress(x, y);
            for (int k = 0; k < 4; ++k) accessor.ColorAddress()[k] = 0;
        }
    const ZTRGBColor color(uint8_t(200), uint8_t(0), uint8_t(0));
    // The clip ends at row 12 while the image has 16 rows, so a plot that ignored the clip would
    // show up in rows 12 to 15.
    const SRect clip{0, 0, 8, 12};
    // Four pixels: offsets 0, +1, -1, +2 along y; the plus side takes the extra one.
    PlotThickPoint(false, color, accessor, 3, 6, 4, 0, 1, clip, ZTChannel(uint8_t(255)));
    for (int32_t y = 0; y < 16; ++y) EXPECT_EQ(red(3, y), (y >= 5 && y <= 8) ? 200 : 0) << y;
    // Clipped at the bottom edge (12 is outside) and nothing for a count below 1.
    PlotThickPoint(false, color, accessor, 5, 11, 5, 0, 1, clip, ZTChannel(uint8_t(255)));
    PlotThickPoint(false, color, accessor, 1, 1, 0, 0, 1, clip, ZTChannel(uint8_t(255)));
    // Five pixels around row 11 are tried as 11, 12, 10, 13, 9. Rows 12 and 13 are dropped but
    // still use up their turns, and plotting must continue past them to reach row 9.
    for (int32_t y = 0; y < 16; ++y) EXPECT_EQ(red(5, y), (y >= 9 && y <= 11) ? 200 : 0) << y;
    EXPECT_EQ(red(1, 1), 0);
    // Along x, translucent: blended between the old value and the colour.
    PlotThickPoint(true, color, accessor, 4, 14, 3, 1, 0, SRect{0, 0, 8, 16}, ZTChannel(uint8_t(128)));
    // Row 14 is still zero, so alpha 128 gives about 200 * 128 / 255 = 100.4; the range 99 to 101
    // leaves room for how the blend rounds.
    for (int32_t x = 0; x < 8; ++x) {
        const int v = red(x, 14);
        if (x >= 3 && x <= 5) {
            EXPECT_GE(v, 99) << x;
            EXPECT_LE(v, 101) << x;
        } else {
            EXPECT_EQ(v, 0) << x;
        }
    }
}
