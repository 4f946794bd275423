/*
 * Runs the adjustment kernels on single rows of pixels and compares the results with Python
 * models, small hand-made tables or fixed values. Rows holds random source pixels and a
 * destination filled with marker bytes, so one comparison covers both the new colours and the
 * bytes a kernel must leave alone. For the Python checks the source is written out as text first,
 * one script run answers for several rows, and only then do the kernels write. HSV deltas are
 * normalized to fixed point before they reach either the kernel or its model. The binary trace is
 * tested one pixel at a time against hue ranges, a dark colour and transparency.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "framework/document/render/ZTAdjustmentSpans.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

// Source and destination rows of pixels: colour blue, green, red plus a fourth byte, alpha apart.
struct Rows {
    std::vector<uint8_t> sourceColor, sourceAlpha, destinationColor, destinationAlpha;
    // Colours lie 4 bytes apart and alphas 1 byte apart on both sides; the last value is the pixel
    // count, which the constructor fills in.
    SColspan span{4, 1, 4, 1, 0};

    explicit Rows(int32_t count, uint32_t seed = 7) : span{4, 1, 4, 1, count} {
        std::mt19937 random(seed);
        sourceColor.resize(size_t(count) * 4);
        sourceAlpha.resize(size_t(count));
        for (auto& b : sourceColor) b = uint8_t(random());
        // The low bit is set on visible alphas, so 0 comes only from the one-in-four branch.
        for (auto& a : sourceAlpha) a = uint8_t(random() % 4 == 0 ? 0 : random() | 1);
        // Marker values: 0x5A in the colour bytes and 0x33 in the alphas show later whether a
        // kernel wrote where it should not.
        destinationColor.assign(size_t(count) * 4, 0x5A);
        destinationAlpha.assign(size_t(count), 0x33);
    }
    uint8_t* dc() { return destinationColor.data(); }
    uint8_t* da() { return destinationAlpha.data(); }
    const uint8_t* sc() const { return sourceColor.data(); }
    const uint8_t* sa() const { return sourceAlpha.data(); }
    // "b g r" of each visible source pixel, for the oracle.
    std::string SourceLine() const {
        // Pixels with alpha 0 are written too, so triple i of an answer belongs to pixel i.
        std::ostringstream out;
        for (size_t i = 0; i < sourceAlpha.size(); ++i)
            out << int(sourceColor[4 * i]) << ' ' << int(sourceColor[4 * i + 1]) << ' ' << int(sourceColor[4 * i + 2])
                << ' ';
        return out.str();
    }
    // Destination colours of the visible pixels against the oracle's triples; untouched elsewhere.
    void ExpectColors(const std::string& answer, const std::string& what) const {
        std::istringstream in(answer);
        for (size_t i = 0; i < sourceAlpha.size(); ++i) {
            // The triple is read before the alpha check because the answer has one for hidden
            // pixels as well. Skipping the read would shift the later comparisons.
            int b, g, r;
            in >> b >> g >> r;
            const uint8_t* d = &destinationColor[4 * i];
            if (!sourceAlpha[i]) {
                EXPECT_TRUE(d[0] == 0x5A && d[1] == 0x5A && d[2] == 0x5A) << what << " pixel " << i;
                continue;
            }
            EXPECT_TRUE(d[0] == b && d[1] == g && d[2] == r)
                << what << " pixel " << i << ": got " << int(d[0]) << ' ' << int(d[1]) << ' ' << int(d[2])
                << " want " << b << ' ' << g << ' ' << r;
        }
        // These kernels write three colour bytes only: the destination alpha and the fourth colour
        // byte must keep their markers even on visible pixels.
        for (size_t i = 0; i < destinationAlpha.size(); ++i) EXPECT_EQ(0x33, destinationAlpha[i]) << what;
        for (size_t i = 0; i < sourceAlpha.size(); ++i) EXPECT_EQ(0x5A, destinationColor[4 * i + 3]) << what;
    }
};

// Answers each input line with one line of b g r values. The luminance weights add up to 1.000001,
// so white needs the clip to stay at 1. In the HSV part a full hue circle is 0x30000, each sixth
// is 0x8000 and full saturation is 0x10000. The tdiv helper truncates toward zero as C++ division
// does, where Python's // rounds down, and the 0xFFFFFFFF masks imitate 32-bit unsigned products.
const char* const kKernelOracle = R"(
import sys
import numpy as np
W = (0.298912, 0.586611, 0.114478)
def lum(b, g, r):
    y = (W[0] * r + W[1] * g + W[2] * b) / 255
    return np.clip(y, 0.0, 1.0)
def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q
def hsv(r, g, b, dh, ds, dv):
    mx, mn = max(r, g, b), min(r, g, b)
    v, h, s = mx, 0, 0
    if mx:
        s = (mx - mn) * 0x10000 // mx
        if s:
            d = mx - mn
            if r >= g and r >= b:
                h = tdiv((g - b) * 0x8000, d)
                if h < 0: h += 0x30000
            elif g >= b: h = 0x10000 + tdiv((b - r) * 0x8000, d)
            else: h = 0x20000 + tdiv((r - g) * 0x8000, d)
    M = 0xFFFFFFFF
    if dh:
        h += dh
        if h >= 0x30000: h -= 0x30000
    if dv > 0:
        v = min(v + ((((255 - v) * dv) & M) >> 15), 255)
        s = max(s - (((s * dv) & M) >> 15), 0)
    elif dv < 0:
        v = max(v - (((v * -dv) & M) >> 15), 0)
    if ds and s > 0 and v > 0:
        if ds > 0:
            k = ((0x10000 - s) * ds) >> 15
            m = (k * v) >> 16
            if v + m <= 255: v, s = v + m, s + k
            else: s, v = s + (255 - v) * k // m, 255
            s = min(s, 0x10000)
        else:
            s2 = max(s - ((s * -ds) >> 15), 0)
            v = max(v - (((s - s2) * v) >> 17), 0)
            s = s2
    f = h & 0x7FFF
    p = v * (0x10000 - s) >> 16
    q = v * (0x10000 - ((s * f) >> 15)) >> 16
    t = v * (0x10000 - ((s * (0x8000 - f)) >> 15)) >> 16
    return [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][h >> 15]
for line in sys.stdin:
    f = line.split()
    kind, args = f[0], f[1:]
    if kind == 'hsv':
        dh, ds, dv = (int(x) for x in args[:3])
        px = [int(x) for x in args[3:]]
    else:
        px = [int(x) for x in args]
    a = np.array(px, dtype=np.float64).reshape(-1, 3)
    b, g, r = a[:, 0], a[:, 1], a[:, 2]
    out = []
    if kind == 'invert':
        out = np.stack([255 - b, 255 - g, 255 - r], axis=1)
    elif kind.startswith('threshold'):
        th = int(kind[9:])
        v = np.trunc(lum(b, g, r) * 255)
        w = np.where(v >= th, 255, 0)
        out = np.stack([w, w, w], axis=1)
    elif kind == 'gray':
        y = np.trunc(lum(b, g, r) * 255 + 0.50000001)
        out = np.stack([y, y, y], axis=1)
    elif kind == 'map':
        p = np.trunc(lum(b, g, r) * 255 + 0.50000001).astype(int)
        out = np.stack([(p * 3) % 256, 255 - p, p // 2], axis=1)
    elif kind == 'hsv':
        out = []
        for i in range(0, len(px), 3):
            rr, gg, bb = hsv(px[i + 2], px[i + 1], px[i], dh, ds, dv)
            out.append((bb & 255, gg & 255, rr & 255))
    print(' '.join(str(int(x)) for row in out for x in row))
)";

} // namespace

TEST(AdjustmentSpansTest, PlainKernelsMatchNumpy) {
    const int32_t count = 600;
    uint8_t blueTable[256], greenTable[256], redTable[256];
    for (int32_t p = 0; p < 256; ++p) {
        // These three formulas are repeated in the 'map' branch of the oracle and have to stay
        // equal to it.
        blueTable[p] = uint8_t((p * 3) % 256);
        greenTable[p] = uint8_t(255 - p);
        redTable[p] = uint8_t(p / 2);
    }
    const uint8_t* tables[3] = {blueTable, greenTable, redTable};
    struct Kernel {
        std::string kind;
        std::function<void(Rows&)> run;
    };
    // The name doubles as the oracle's command, and the digits after "threshold" are parsed as the
    // limit. Limit 0 turns each visible pixel white; 256 turns each one black, since luminance
    // ends at 255.
    const std::vector<Kernel> kernels = {
        {"invert", [](Rows& r) { InvertSpan(r.span, r.dc(), r.da(), r.sc(), r.sa()); }},
        {"threshold127", [](Rows& r) { ThresholdSpan(127, r.span, r.dc(), r.da(), r.sc(), r.sa()); }},
        {"threshold0", [](Rows& r) { ThresholdSpan(0, r.span, r.dc(), r.da(), r.sc(), r.sa()); }},
        {"threshold256", [](Rows& r) { ThresholdSpan(256, r.span, r.dc(), r.da(), r.sc(), r.sa()); }},
        {"gray", [](Rows& r) { GrayscaleSpan(r.span, r.dc(), r.da(), r.sc(), r.sa()); }},
        {"map", [&](Rows& r) { GradientMapSpan(tables, r.span, r.dc(), r.da(), r.sc(), r.sa()); }},
    };
    std::vector<Rows> rows;
    std::vector<std::string> lines;
    for (size_t k = 0; k < kernels.size(); ++k) {
        rows.emplace_back(count, uint32_t(11 + k));
        // Greys and the extremes besides the random colours.
        for (int32_t i = 0; i < 256; ++i) std::fill_n(&rows.back().sourceColor[size_t(i) * 4], 3, uint8_t(i));
        // The line is built after the greys have replaced the first 256 colours, so Python sees
        // the same pixels as the kernel.
        lines.push_back(kernels[k].kind + " " + rows.back().SourceLine());
    }
    const auto answers = testkit::RunPython(kKernelOracle, lines);
    ASSERT_EQ(lines.size(), answers.size());
    for (size_t k = 0; k < kernels.size(); ++k) {
        kernels[k].run(rows[k]);
        rows[k].ExpectColors(answers[k], kernels[k].kind);
    }
}

TEST(AdjustmentSpansTest, TableKernelsLookUpEachChannel) {
    Rows rows(64);
    uint8_t table[256], blue[256], green[256], red[256];
    for (int32_t p = 0; p < 256; ++p) {
        table[p] = uint8_t(p ^ 0x55);
        // A different offset per channel makes swapped tables show up. The sums wrap at a byte, so
        // a blue of 255 becomes 0.
        blue[p] = uint8_t(p + 1), green[p] = uint8_t(p + 2), red[p] = uint8_t(p + 3);
    }
    LookupTableSpan(table, rows.span, rows.dc(), rows.da(), rows.sc(), rows.sa());
    for (size_t i = 0; i < 64; ++i)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(rows.sourceAlpha[i] ? uint8_t(rows.sourceColor[4 * i + c] ^ 0x55) : 0x5A, rows.destinationColor[4 * i + c]);
    const uint8_t* tables[3] = {blue, green, red};
    // Reuses the rows of the first kernel: visible pixels are looked up from the unchanged source
    // and overwritten, while hidden ones must still hold the marker from the start.
    LookupTableListSpan(tables, rows.span, rows.dc(), rows.da(), rows.sc(), rows.sa());
    for (size_t i = 0; i < 64; ++i)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(rows.sourceAlpha[i] ? uint8_t(rows.sourceColor[4 * i + c] + c + 1) : 0x5A,
                      rows.destinationColor[4 * i + c]);
    EXPECT_EQ(std::vector<uint8_t>(64, 0x33), rows.destinationAlpha);
}

TEST(AdjustmentSpansTest, HSVMatchesTheIntegerSteps) {
    const int32_t deltas[][3] = {{0, 0, 0},    {120, 0, 0},  {-90, 40, 0},  {400, -60, 30},
                                 {0, 100, -100}, {45, -100, 100}, {359, 75, -20}, {-720, 0, 60}};
    std::vector<Rows> rows;
    std::vector<std::string> lines;
    std::vector<std::array<int32_t, 3>> normalized;
    for (const auto& d : deltas) {
        int32_t h = d[0], s = d[1], v = d[2];
        // Normalizes in place, and both the oracle and HSVSpan get the result. A mistake in the
        // normalizing itself wouldn't show here; NormalizedDeltas covers that.
        NormalizeHSVSettings(h, s, v);
        normalized.push_back({h, s, v});
        rows.emplace_back(700, uint32_t(h + s + v + 5));
        auto& px = rows.back().sourceColor;
        // The first 64 pixels become greys from 0 to 252 in steps of 4, to cover black and zero
        // saturation, where the hue has no meaning.
        for (int32_t i = 0; i < 64; ++i) px[size_t(i) * 4] = px[size_t(i) * 4 + 1] = px[size_t(i) * 4 + 2] = uint8_t(i * 4);
        lines.push_back("hsv " + std::to_string(h) + " " + std::to_string(s) + " " + std::to_string(v) + " " +
                        rows.back().SourceLine());
    }
    const auto answers = testkit::RunPython(kKernelOracle, lines);
    ASSERT_EQ(lines.size(), answers.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto& n = normalized[k];
        HSVSpan(n[0], n[1], n[2], rows[k].span, rows[k].dc(), rows[k].da(), rows[k].sc(), rows[k].sa());
        rows[k].ExpectColors(answers[k], lines[k].substr(0, 24));
    }
}

TEST(AdjustmentSpansTest, HSVWithoutDeltasStaysWithinOneOfColorsys) {
    static const char* const kColorsys = R"(
import colorsys, sys
for line in sys.stdin:
    v = [int(x) for x in line.split()]
    out = []
    for i in range(0, len(v), 3):
        b, g, r = v[i], v[i + 1], v[i + 2]
        h, s, val = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
        rr, gg, bb = colorsys.hsv_to_rgb(h, s, val)
        out += [round(bb * 255), round(gg * 255), round(rr * 255)]
    print(' '.join(map(str, out)))
)";
    Rows rows(4096, 99);
    // Makes all the pixels visible, because the loop below compares each one without looking at
    // alpha.
    std::fill(rows.sourceAlpha.begin(), rows.sourceAlpha.end(), uint8_t(255));
    const auto answers = testkit::RunPython(kColorsys, {rows.SourceLine()});
    ASSERT_EQ(1u, answers.size());
    HSVSpan(0, 0, 0, rows.span, rows.dc(), rows.da(), rows.sc(), rows.sa());
    std::istringstream in(answers[0]);
    int32_t worst = 0;
    for (size_t i = 0; i < 4096; ++i)
        for (size_t c = 0; c < 3; ++c) {
            int32_t want;
            in >> want;
            worst = std::max(worst, std::abs(want - int32_t(rows.destinationColor[4 * i + c])));
        }
    EXPECT_LE(worst, 1);

    int32_t r, g, b, h, s, v;
    // Orange gives hue 128 * 0x8000 / 255 = 16448, full saturation and value 255. On the way back
    // green is 255 * 32896 >> 16, just under 128, so it truncates to the 127 expected below.
    RGBToHSVFixed(h, s, v, 255, 128, 0);
    HSVFixedToRGB(r, g, b, h, s, v);
    EXPECT_EQ(255, r);
    EXPECT_EQ(127, g) << "the fixed-point round trip loses a step";
    EXPECT_EQ(0, b);
    RGBToHSVFixed(h, s, v, 77, 77, 77);
    EXPECT_EQ(0, h);
    EXPECT_EQ(0, s);
    // Raising saturation by the maximum must not touch a pixel whose saturation is 0, or greys
    // would take on the colour of hue 0, which is red.
    ShiftHSVFixed(h, s, v, 0, 0x8000, 0);
    HSVFixedToRGB(r, g, b, h, s, v);
    EXPECT_TRUE(r == 77 && g == 77 && b == 77) << "saturation leaves greys grey";
}

TEST(AdjustmentSpansTest, NormalizedDeltas) {
    struct Case {
        int32_t hue, saturation, value, dH, dS, dV;
    };
    // Hue wraps into one circle of 0x30000: -90 becomes 270 degrees, or 0x24000. Saturation and
    // value are limited to 100 either way and scaled to 0x8000, so 250 gives 0x8000 and 33 gives
    // 10813 after truncation. INT32_MIN leaves a remainder of -128, which wraps to 232 degrees.
    const Case cases[] = {
        {360, 0, 0, 0, 0, 0},          {-360, 0, 0, 0, 0, 0},          {-90, 0, 0, 0x24000, 0, 0},
        {90, 100, -100, 0xC000, 0x8000, -0x8000}, {0, 250, -250, 0, 0x8000, -0x8000}, {1, 33, -33, 546, 10813, -10813},
        {INT32_MIN, 0, 0, (232 * 0x30000) / 360, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t h = c.hue, s = c.saturation, v = c.value;
        NormalizeHSVSettings(h, s, v);
        EXPECT_EQ(c.dH, h) << c.hue;
        EXPECT_EQ(c.dS, s) << c.saturation;
        EXPECT_EQ(c.dV, v) << c.value;
    }
}

namespace {

// Takes hue limits and minimums as shares from 0 to 1 and scales them to 32-bit channels, so 1
// becomes 0xFFFFFFFF. A start above the end, such as 0.9 to 0.1, describes a range that runs
// through hue 0.
SAdjustmentBinaryTrace::ChannelParam Range(double from, double to, double minS = 0, double minV = 0) {
    const auto full = [](double share) { return ZTChannel(uint32_t(share * 4294967295.0)); };
    return {full(from), full(to), full(minS), full(minV)};
}

ZTRGBColor Rgb(uint8_t r, uint8_t g, uint8_t b) { return ZTRGBColor(r, g, b); }

// One pixel through the kernel: destination bytes b, g, r, alpha.
std::array<uint8_t, 4> Trace(const SAdjustmentBinaryTrace& trace, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha) {
    const uint8_t source[4] = {b, g, r, 0};
    // The values 1, 2, 3 and 9 are markers: getting them back means that the kernel skipped the
    // pixel.
    uint8_t color[4] = {1, 2, 3, 4}, destinationAlpha = 9;
    BinaryTraceSpan(trace, SColspan{4, 1, 4, 1, 1}, color, &destinationAlpha, source, &alpha);
    return {color[0], color[1], color[2], destinationAlpha};
}

} // namespace

TEST(AdjustmentSpansTest, BinaryTraceClassifiesByHueRanges) {
    SAdjustmentBinaryTrace trace;
    // Classifies the pixel's own colour, without first blending it over white.
    trace.keepTransparency = 1;
    EXPECT_EQ((std::array<uint8_t, 4>{255, 255, 255, 255}), Trace(trace, 10, 200, 30, 128)) << "no ranges: white";
    EXPECT_EQ((std::array<uint8_t, 4>{1, 2, 3, 9}), Trace(trace, 10, 200, 30, 0)) << "invisible pixels untouched";

    // A range across hue 0: red in, green out.
    trace.channels.push_back({Range(0.9, 0.1), Rgb(0, 0, 255)});
    // Results come back blue first, so the range colour Rgb(0, 0, 255) reads as 255, 0, 0.
    EXPECT_EQ((std::array<uint8_t, 4>{255, 0, 0, 255}), Trace(trace, 255, 0, 0, 255));
    EXPECT_EQ((std::array<uint8_t, 4>{255, 0, 0, 255}), Trace(trace, 255, 0, 40, 255)) << "just below hue 1";
    EXPECT_EQ((std::array<uint8_t, 4>{255, 255, 255, 255}), Trace(trace, 0, 255, 0, 255));

    // Overlapping ranges: the later one wins where both hold.
    trace.channels.push_back({Range(0.0, 0.05), Rgb(0, 255, 0)});
    EXPECT_EQ((std::array<uint8_t, 4>{0, 255, 0, 255}), Trace(trace, 255, 0, 0, 255));
    // A blue of 60 puts the hue at about 0.96, inside 0.9 to 0.1 but outside 0 to 0.05.
    EXPECT_EQ((std::array<uint8_t, 4>{255, 0, 0, 255}), Trace(trace, 255, 0, 60, 255)) << "only the first holds";

    // Minimum saturation and value.
    trace.channels.push_back({Range(0.3, 0.4, 0.5, 0.5), Rgb(9, 9, 9)});
    // Pure green has hue 1/3 and lies in this range alone. Its value of 200 / 255 = 0.78 passes
    // the minimum of 0.5. Below, 100 / 255 = 0.39 fails on value, and (150, 200, 150) fails on
    // saturation with 50 / 200 = 0.25.
    EXPECT_EQ((std::array<uint8_t, 4>{9, 9, 9, 255}), Trace(trace, 0, 200, 0, 255));
    EXPECT_EQ((std::array<uint8_t, 4>{255, 255, 255, 255}), Trace(trace, 0, 100, 0, 255)) << "too dark";
    EXPECT_EQ((std::array<uint8_t, 4>{255, 255, 255, 255}), Trace(trace, 150, 200, 150, 255)) << "too pale";
}

TEST(AdjustmentSpansTest, BinaryTraceDarkColourAndTransparency) {
    SAdjustmentBinaryTrace trace;
    trace.darkColorEnabled = 1;
    trace.darkColor = Rgb(10, 20, 30);
    trace.keepTransparency = 1;
    // The dark limit is inclusive: black equals a threshold of 0 and counts as dark, while a red
    // of 1 already lies above it and turns white.
    EXPECT_EQ((std::array<uint8_t, 4>{30, 20, 10, 255}), Trace(trace, 0, 0, 0, 255)) << "black is dark at threshold 0";
    EXPECT_EQ((std::array<uint8_t, 4>{255, 255, 255, 255}), Trace(trace, 1, 0, 0, 255));
    trace.darkThreshold = ZTChannel(uint8_t(64));
    EXPECT_EQ((std::array<uint8_t, 4>{30, 20, 10, 255}), Trace(trace, 64, 10, 0, 255));
    // Spans the whole hue circle with both minimums at 0, so even black falls inside it.
    trace.channels.push_back({Range(0, 1), Rgb(1, 2, 3)});
    EXPECT_EQ((std::array<uint8_t, 4>{3, 2, 1, 255}), Trace(trace, 0, 0, 0, 255)) << "a range wins over dark";

    // Seen over white, a half-transparent pure red is a pale red: inside a range that asks for little
    // saturation, outside one that asks for much.
    SAdjustmentBinaryTrace overWhite;
    // Alpha 128 over white turns pure red into about (255, 127, 127), a saturation near 0.5. That
    // passes the minimum of 0.4 but not 0.6, so the first range decides.
    overWhite.channels.push_back({Range(0.95, 0.05, 0.4), Rgb(0, 0, 255)});
    overWhite.channels.push_back({Range(0.95, 0.05, 0.6), Rgb(0, 255, 0)});
    EXPECT_EQ((std::array<uint8_t, 4>{255, 0, 0, 255}), Trace(overWhite, 255, 0, 0, 128));
    // Without the blend the saturation is 1 and both ranges hold, so the later one gives its
    // green.
    overWhite.keepTransparency = 1;
    EXPECT_EQ((std::array<uint8_t, 4>{0, 255, 0, 255}), Trace(overWhite, 255, 0, 0, 128));

    EBinaryTraceResult result;
    ZTRGBColor color = Rgb(0, 0, 0);
    ClassifyBinaryTracePixel(result, color, ZTChannel(uint8_t(255)), trace);
    EXPECT_EQ(EBinaryTraceResult::kColor, result);
    trace.channels.clear();
    // The colour argument carries the pixel in and the result out, so it is set back to black
    // before the second call.
    color = Rgb(0, 0, 0);
    ClassifyBinaryTracePixel(result, color, ZTChannel(uint8_t(255)), trace);
    EXPECT_EQ(EBinaryTraceResult::kDarkColor, result);
    EXPECT_EQ(Rgb(10, 20, 30), color);
}
