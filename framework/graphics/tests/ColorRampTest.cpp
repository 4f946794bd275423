// Colour ramps: the lines and pixels a recording context receives, against a Python model of the ramps
// built on the Python conversions of the conversion tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/ZTColorRamp.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/graphics/tests/ColorConversionOracle.h"
#include "framework/graphics/tests/ColorTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/RecordingGraphicContext.h"

using namespace Zantor;

namespace {

// Requests: "ramp <rgb|hsv|hls> l t r b vertical s0 s1 s2 e0 e1 e2" answers the drawn lines
// "x1 y1 x2 y2 R G B" (16-bit) joined by ";"; "opacity l t r b vertical cw ch R G B" answers the drawn
// pixels "x y R G B" (8-bit) joined by ";", in drawing order.
const std::string kOracle = std::string(colortest::kConversionPython) + R"(
def ramp(kind, l, t, r, b, vertical, s, e):
    if l >= r or t >= b: return []
    n = b - t if vertical else r - l
    cur = [float(v) for v in s]
    step = [(e[c] - s[c]) / n for c in range(3)]
    out = []
    for i in range(n):
        v = [int(c) for c in cur]
        rgb = hsv2rgb(*v) if kind == 'hsv' else hls2rgb(*v) if kind == 'hls' else v
        geometry = (l, t + i, r - 1, t + i) if vertical else (l + i, t, l + i, b - 1)
        out.append(' '.join(str(x) for x in list(geometry) + list(rgb)))
        cur = [cur[c] + step[c] for c in range(3)]
    return out
def opacity(l, t, r, b, vertical, cw, ch, C):
    if l >= r or t >= b: return []
    w, h = r - l, b - t
    def pixel(x, y):
        k = 255 if (x // cw) % 2 == (y // ch) % 2 else 192
        if vertical: v = [((h - y) * c + k * y) // h for c in C]
        else: v = [(x * c + k * (w - x)) // w for c in C]
        return ' '.join(str(q) for q in [l + x, t + y] + v)
    if vertical: return [pixel(x, y) for x in range(w) for y in range(h)]
    return [pixel(x, y) for y in range(h) for x in range(w)]
for line in sys.stdin:
    p = line.split()
    if p[0] == 'ramp':
        q = list(map(int, p[2:]))
        print(';'.join(ramp(p[1], *q[:5], q[5:8], q[8:11])))
    else:
        q = list(map(int, p[1:]))
        print(';'.join(opacity(*q[:7], q[7:10])))
)";

// Keeps the 16-bit colour of every line besides the 8-bit record of all calls.
class RampRecorder : public testkit::RecordingGraphicContext {
public:
    // Holds one entry for each DrawLine call, in drawing order. A fill or a pixel lands in the
    // inherited calls list but not here, so the two lists are equally long only when nothing but
    // lines was drawn.
    std::vector<std::string> lines16;

    // Writes the line in the oracle's own format, "x1 y1 x2 y2 R G B", so that results can be
    // compared as plain text. Width and opacity are left out of that text and are only passed on
    // to the base class.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, const ZTRGBColor& c,
                  const ZTChannel& a) override {
        std::ostringstream s;
        s << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << ' ' << c.GetRed16() << ' ' << c.GetGreen16() << ' '
          << c.GetBlue16();
        lines16.push_back(s.str());
        // Without this forwarding the call would be missing from calls, and the count comparison
        // in ExpectOnlyOpaqueLines would fail.
        RecordingGraphicContext::DrawLine(x1, y1, x2, y2, width, c, a);
    }
};

// The separator goes in front of every element but the first, so an empty list gives an empty
// string, just as Python's ';'.join([]) does.
std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ";" : "") + v[i];
    return out;
}

// One ramp to draw and to model. The kind picks both the drawing function and the model's
// conversion, and start and end hold 16-bit channels in the order that kind's colour constructor
// takes them. The brace lists below depend on the order of these members.
struct RampCase {
    std::string kind;
    SRect rect;
    bool vertical;
    uint32_t start[3], end[3];
};

// The order of the words is fixed by the oracle: after the kind it takes five numbers for
// rectangle and direction, then three for the start and three for the end.
std::string Request(const RampCase& c) {
    std::ostringstream s;
    s << "ramp " << c.kind << ' ' << c.rect.left << ' ' << c.rect.top << ' ' << c.rect.right << ' ' << c.rect.bottom
      << ' ' << int(c.vertical);
    for (uint32_t v : c.start) s << ' ' << v;
    for (uint32_t v : c.end) s << ' ' << v;
    return s.str();
}

// Any kind other than "rgb" and "hsv" is drawn as HLS here, whereas the model treats an unknown
// kind as RGB. A new kind therefore has to be added on both sides.
RampRecorder Draw(const RampCase& c) {
    RampRecorder gc;
    if (c.kind == "rgb")
        DrawRGBRamp(gc, c.rect, ZTRGBColor(c.start[0], c.start[1], c.start[2], 16),
                    ZTRGBColor(c.end[0], c.end[1], c.end[2], 16), c.vertical);
    else if (c.kind == "hsv")
        DrawHSVRamp(gc, c.rect, ZTHSVColor(c.start[0], c.start[1], c.start[2], 16),
                    ZTHSVColor(c.end[0], c.end[1], c.end[2], 16), c.vertical);
    else
        DrawHLSRamp(gc, c.rect, ZTHLSColor(c.start[0], c.start[1], c.start[2], 16),
                    ZTHLSColor(c.end[0], c.end[1], c.end[2], 16), c.vertical);
    return gc;
}

// Every call a line of thickness 1, opaque.
void ExpectOnlyOpaqueLines(const RampRecorder& gc, const std::string& what) {
    // ASSERT leaves only this helper, not the calling test, so the caller still goes on to its own
    // comparison after a mismatch here.
    ASSERT_EQ(gc.calls.size(), gc.lines16.size()) << what;
    for (const auto& call : gc.calls) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(call.rfind("L ", 0), 0u) << what << ": " << call;
        // The last field of a record is the opacity. The space in " 255" makes sure the whole
        // field is compared and not just its last digits.
        EXPECT_EQ(call.substr(call.size() - 4), " 255") << what << ": " << call;
    }
}

} // namespace

TEST(ColorRamp, TwoColourRampsMatchTheModel) {
    // The third case shows the truncation: over 37 columns the step is 2 / 37 = 0.054, so blue
    // falls from 3 to 2.95 and is drawn as 2 in the second column already, while red stays 1 until
    // column 19 (1 + 19 x 0.054 = 2.03).
    std::vector<RampCase> cases = {
        {"rgb", {3, 5, 259, 9}, false, {0, 0, 0}, {65535, 65535, 65535}},
        {"rgb", {-4, -2, 3, 298}, true, {65535, 100, 3}, {0, 40000, 65535}},
        {"rgb", {0, 0, 37, 1}, false, {1, 2, 3}, {3, 2, 1}},
        {"rgb", {10, 10, 11, 20}, false, {1234, 5678, 9012}, {65535, 0, 0}},
        {"hsv", {0, 0, 59, 4}, false, {60000, 65535, 65535}, {1000, 65535, 65535}},
        {"hsv", {2, 3, 6, 104}, true, {0, 0, 65535}, {65535, 65535, 0}},
        {"hsv", {0, 0, 360, 2}, false, {0, 65535, 65535}, {65535, 65535, 65535}},
        {"hls", {0, 0, 77, 3}, false, {10000, 32767, 65535}, {50000, 60000, 1000}},
        {"hls", {5, 0, 8, 255}, true, {65535, 0, 65535}, {0, 65535, 32768}},
        {"hls", {0, 0, 256, 1}, false, {21845, 32767, 65535}, {43690, 32768, 65535}},
    };
    // The fixed seed gives the same cases on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<uint32_t> channel(0, 65535);
    // Sizes start at 1, which keeps every random rectangle non-empty, and places reach below zero
    // to cover negative coordinates.
    std::uniform_int_distribution<int32_t> size(1, 300), place(-50, 50);
    for (const char* kind : {"rgb", "hsv", "hls"})
        for (int i = 0; i < 8; ++i) {
            const int32_t l = place(rng), t = place(rng);
            const bool vertical = i % 2 == 1;
            // n is the length along the ramp, 1 to 300, and across is the thickness, 1 to 9. A
            // drawn size of 300, for instance, gives 300 % 9 + 1 = 4. For vertical cases n becomes
            // the height.
            const int32_t n = size(rng), across = size(rng) % 9 + 1;
            RampCase c{kind, vertical ? SRect{l, t, l + across, t + n} : SRect{l, t, l + n, t + across}, vertical, {}, {}};
            for (auto& v : c.start) v = channel(rng);
            for (auto& v : c.end) v = channel(rng);
            cases.push_back(c);
        }
    std::vector<std::string> requests;
    for (const auto& c : cases) requests.push_back(Request(c));
    // All cases go to Python in one run, which answers one line per request in the same order. The
    // size check below protects the indexing by i.
    const auto expected = testkit::RunPython(kOracle, requests);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const RampRecorder gc = Draw(cases[i]);
        ExpectOnlyOpaqueLines(gc, requests[i]);
        // The comparison is exact to one step of 16 bits. The model adds a floating-point step
        // line after line and truncates before converting, so a ramp that rounded, or that
        // converted the ends first and blended in RGB, would differ.
        EXPECT_EQ(Join(gc.lines16), expected[i]) << requests[i];
    }
}

TEST(ColorRamp, EdgeValuesOfTheTwoColourRamps) {
    // One column: one line in the start colour.
    RampRecorder one = Draw({"rgb", {7, 2, 8, 12}, false, {1000, 2000, 3000}, {65535, 65535, 65535}});
    // The rectangle spans rows 2 to 11, as its bottom of 12 is exclusive while a line's end point
    // is inclusive.
    ASSERT_EQ(one.lines16.size(), 1u);
    EXPECT_EQ(one.lines16[0], "7 2 7 11 1000 2000 3000");

    // Black to white over 256 columns: column i has red i x 65535 / 256, so white is never reached.
    RampRecorder grey = Draw({"rgb", {0, 0, 256, 1}, false, {0, 0, 0}, {65535, 65535, 65535}});
    ASSERT_EQ(grey.lines16.size(), 256u);
    EXPECT_EQ(grey.lines16[0], "0 0 0 0 0 0 0");
    // The step is 65535 / 256 = 255.996, truncated to 255.
    EXPECT_EQ(grey.lines16[1], "1 0 1 0 255 255 255");
    // 255 x 255.996 = 65279.004, one whole step short of 65535.
    EXPECT_EQ(grey.lines16[255], "255 0 255 0 65279 65279 65279");

    // Hue 60000 down to 1000 in steps of 1000 runs through blue, cyan, green and yellow (each line just past
    // them, 241.7, 181.3, 120.9 and 60.4 degrees), not across red.
    RampRecorder hues = Draw({"hsv", {0, 0, 59, 1}, false, {60000, 65535, 65535}, {1000, 65535, 65535}});
    ASSERT_EQ(hues.calls.size(), 59u);
    struct Seen {
        size_t line;
        const char* rgb8;
    } seen[] = {{16, "7 0 255"}, {27, "0 250 255"}, {38, "0 255 3"}, {49, "254 255 0"}};
    for (const auto& s : seen) {
        const std::string& call = hues.calls[s.line];
        // A record ends in "R G B 255". This skips the four characters of " 255" and takes as many
        // before them as the expected text has.
        EXPECT_EQ(call.substr(call.size() - 4 - std::string(s.rgb8).size(), std::string(s.rgb8).size()), s.rgb8)
            << call;
    }
}

TEST(ColorRamp, EmptyRectanglesDrawNothing) {
    // In turn: no width, no height, left and right reversed, top and bottom reversed. Both
    // directions are tried because the empty side is the ramp's length in one and its thickness in
    // the other.
    for (const SRect& r : {SRect{5, 5, 5, 9}, SRect{5, 5, 9, 5}, SRect{9, 5, 5, 9}, SRect{5, 9, 9, 5}})
        for (bool vertical : {false, true}) {
            RampRecorder gc;
            DrawRGBRamp(gc, r, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)), ZTRGBColor(), vertical);
            DrawHSVRamp(gc, r, ZTHSVColor(1, 2, 3), ZTHSVColor(), vertical);
            DrawHLSRamp(gc, r, ZTHLSColor(1, 2, 3), ZTHLSColor(), vertical);
            DrawOpacityRamp(gc, r, ZTRGBColor(), 4, 4, vertical);
            EXPECT_TRUE(gc.calls.empty()) << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom;
        }
}

TEST(ColorRamp, OpacityRampsMatchTheCheckerboardModel) {
    // The 37 x 11 cases cut off the last cells, and a cell size of 100 on one axis leaves plain
    // stripes. The rectangles starting at -3 show that cells are counted from the rectangle's
    // corner, not from the origin. In the single-pixel cases the horizontal ramp gives the bare
    // board (255) and the vertical one the full colour.
    struct Case {
        SRect rect;
        bool vertical;
        int32_t cw, ch;
        uint32_t rgb[3];
    } cases[] = {
        {{0, 0, 37, 11}, false, 4, 3, {10, 200, 255}},  {{0, 0, 37, 11}, true, 4, 3, {10, 200, 255}},
        {{-3, 4, 2, 30}, true, 2, 2, {0, 0, 0}},        {{-3, 4, 60, 6}, false, 7, 1, {255, 255, 255}},
        {{1, 1, 2, 2}, false, 4, 4, {128, 64, 32}},     {{1, 1, 2, 2}, true, 4, 4, {128, 64, 32}},
        {{0, 0, 9, 9}, false, 1, 100, {17, 34, 51}},    {{0, 0, 9, 9}, true, 100, 1, {17, 34, 51}},
    };
    std::vector<std::string> requests;
    for (const auto& c : cases) {
        std::ostringstream s;
        s << "opacity " << c.rect.left << ' ' << c.rect.top << ' ' << c.rect.right << ' ' << c.rect.bottom << ' '
          << int(c.vertical) << ' ' << c.cw << ' ' << c.ch << ' ' << c.rgb[0] << ' ' << c.rgb[1] << ' ' << c.rgb[2];
        requests.push_back(s.str());
    }
    const auto expected = testkit::RunPython(kOracle, requests);
    ASSERT_EQ(expected.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        testkit::RecordingGraphicContext gc;
        DrawOpacityRamp(gc, c.rect, ZTRGBColor(c.rgb[0], c.rgb[1], c.rgb[2], 8), c.cw, c.ch, c.vertical);
        std::vector<std::string> pixels;
        for (const auto& call : gc.calls) {
            ASSERT_EQ(call.rfind("P ", 0), 0u) << call;
            ASSERT_EQ(call.substr(call.size() - 4), " 255") << call;
            // Drops "P " in front and " 255" behind, six characters in all: "P 0 0 255 255 255
            // 255" becomes "0 0 255 255 255".
            pixels.push_back(call.substr(2, call.size() - 6));
        }
        // Drawing order counts too: a horizontal ramp goes row by row, a vertical one column by
        // column.
        EXPECT_EQ(Join(pixels), expected[i]) << requests[i];
    }
}

TEST(ColorRamp, OpacityRampEdges) {
    testkit::RecordingGraphicContext across;
    DrawOpacityRamp(across, {0, 0, 16, 8}, ZTRGBColor(uint8_t(0), uint8_t(128), uint8_t(255)), 4, 4, false);
    ASSERT_EQ(across.calls.size(), 128u);
    EXPECT_EQ(across.calls[0], "P 0 0 255 255 255 255");
    // Column 4 lies in the second cell, whose shade is 192. Blue gives (4 x 255 + 2304) / 16 =
    // 207.75, truncated to 207.
    EXPECT_EQ(across.calls[4], "P 4 0 144 176 207 255");  // (4 C + 192 x 12) / 16

    testkit::RecordingGraphicContext down;
    DrawOpacityRamp(down, {0, 0, 16, 8}, ZTRGBColor(uint8_t(0), uint8_t(128), uint8_t(255)), 4, 4, true);
    ASSERT_EQ(down.calls.size(), 128u);
    // Each column contributes 8 pixels, so index 8 x is the top pixel of column x, where the
    // vertical ramp shows the pure colour on light and dark cells alike.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(down.calls[size_t(x) * 8], "P " + std::to_string(x) + " 0 0 128 255 255");

    // A cell size of 0 would divide by zero: nothing is drawn.
    for (auto [cw, ch] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{0, 0}}) {
        testkit::RecordingGraphicContext gc;
        DrawOpacityRamp(gc, {0, 0, 8, 8}, ZTRGBColor(), cw, ch, false);
        EXPECT_TRUE(gc.calls.empty()) << cw << ' ' << ch;
    }
}

class ColorRampCMYK : public colortest::ColorFixture {};

TEST_F(ColorRampCMYK, ConvertsTheEndsWhenColourManagementPreparesElseFillsWhite) {
    auto cm = std::make_shared<ZTColorManagement>();
    ASSERT_TRUE(cm->Prepare());
    const ZTCMYKColor start(0, 0, 0, 0, 8), end(255, 40, 0, 10, 8);
    ZTRGBColor rgbStart, rgbEnd;
    ASSERT_TRUE(cm->ConvertCMYKToRGB(rgbStart, start));
    ASSERT_TRUE(cm->ConvertCMYKToRGB(rgbEnd, end));
    // With equal ends the ramp would be one flat colour, and swapped or ignored ends would go
    // unnoticed.
    ASSERT_FALSE(rgbStart == rgbEnd);
    for (bool vertical : {false, true}) {
        const SRect rect = vertical ? SRect{2, 3, 9, 103} : SRect{2, 3, 102, 9};
        RampRecorder gc;
        DrawCMYKRamp(gc, rect, start, end, cm, vertical);
        // The model is an RGB ramp between the two converted ends: CMYK is converted twice per
        // ramp, not once per line.
        const RampCase model{"rgb", rect, vertical,
                             {rgbStart.GetRed16(), rgbStart.GetGreen16(), rgbStart.GetBlue16()},
                             {rgbEnd.GetRed16(), rgbEnd.GetGreen16(), rgbEnd.GetBlue16()}};
        const auto expected = testkit::RunPython(kOracle, {Request(model)});
        ASSERT_EQ(expected.size(), 1u);
        ExpectOnlyOpaqueLines(gc, Request(model));
        EXPECT_EQ(Join(gc.lines16), expected[0]);
    }

    // No colour management, or one that cannot prepare (an unknown module kind).
    auto unknown = std::make_shared<ZTColorManagement>();
    unknown->SetModuleKind(3);
    // The first entry is a null pointer, the second an object whose Prepare fails. Both must end
    // in the same single fill.
    for (const auto& none : {std::shared_ptr<ZTColorManagement>(), unknown}) {
        testkit::RecordingGraphicContext gc;
        DrawCMYKRamp(gc, {2, 3, 102, 9}, start, end, none, false);
        ASSERT_EQ(gc.calls.size(), 1u);
        // The fill carries the rectangle's own exclusive edges, 102 and 9, unlike lines, which end
        // on the last pixel.
        EXPECT_EQ(gc.calls[0], "F 2 3 102 9 255 255 255 255");
    }
}
