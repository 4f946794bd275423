#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/ZTColorConversion.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

// The conversions written out again in Python's doubles, one request a line: "<op> a b c".
const char* kOracle = R"(
import sys, math
HUE = 65535 / 360
def unit(v): return v / 65535.0
def rgb2hsv(r, g, b):
    r, g, b = unit(r), unit(g), unit(b)
    mx, mn = max(r, g, b), min(r, g, b)
    d = mx - mn
    h = s = 0.0
    if mx != 0:
        s = 65535.0 * d / mx
        if d != 0:
            if mx == b: h = (r - g) / d + 4
            elif mx == g: h = (b - r) / d + 2
            else: h = (g - b) / d
            h *= 60
            if h < 0: h += 360
    return int(h * 182.04166666666666), int(s), int(65535.0 * mx)
def hsv2rgb(h, s, v):
    h = h * 0.005493247882810712
    s = min(max(s / 65535.0, 0.0), 1.0)
    v = min(max(v / 65535.0, 0.0), 1.0)
    if h >= 360: h = 359
    h = math.fmod(h, 360.0)
    if h < 0: h += 360
    i = int(h / 60); f = h / 60 - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    rgb = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i] if i < 6 else (0, 0, 0)
    return tuple(int(c * 65535) for c in rgb)
def rgb2hls(r, g, b):
    r, g, b = unit(r), unit(g), unit(b)
    mx, mn = max(r, g, b), min(r, g, b)
    l = (mx + mn) * 0.5
    d = mx - mn
    h = s = 0.0
    if d != 0:
        s = d / (mx + mn) if l <= 0.5 else d / (2 - mx - mn)
        cr, cg, cb = (mx - r) / d, (mx - g) / d, (mx - b) / d
        if mx == r: h = cb - cg
        elif mx == g: h = 2 + cr - cb
        else: h = 4 + cg - cr
        h *= 60
        if h < 0: h += 360
    return int(h * 182.04166666666666), int(65535 * l), int(65535 * s)
def comp(m1, m2, h):
    if h > 65535: h -= 65535
    if h < 0: return m1
    if h < 10922: v = m1 + (h * (m2 - m1) + 5461) // 10922
    elif h < 32767: v = m2
    elif h < 43690: v = m1 + ((43690 - h) * (m2 - m1) + 5461) // 10922
    else: v = m1
    return min(v, 65535)
def hls2rgb(h, l, s):
    m2 = (l * (s + 65535) + 32767) // 65535 if l <= 32767 else l + s - (l * s + 32767) // 65535
    m1 = 2 * l - m2
    return comp(m1, m2, h + 21845), comp(m1, m2, h), comp(m1, m2, h - 21845)
def lin(v): return v / 12.92 if v < 0.04045 else ((v + 0.055) / 1.055) ** 2.4
def f(t): return math.cbrt(t) if 24389 * t > 216 else (24389 * t + 432) / 3132
def r16(v): return int(v + 0.50000001) & 0xFFFF
def rgb2lab(r, g, b):
    r, g, b = (lin(c / 4294967295.0) for c in (r, g, b))
    x = 0.45222 * r + 0.3994 * g + 0.14838 * b
    y = 0.222438 * r + 0.716943 * g + 0.060619 * b
    z = 0.016847 * r + 0.117683 * g + 0.86547 * b
    fx, fy, fz = f(x), f(y), f(z)
    return r16((116 * fy - 16) / 100 * 65535), r16(5 * (fx - fy) * 25700 + 32896), r16(2 * (fy - fz) * 25700 + 32896)
def finv(t):
    if 29 * abs(t) > 6: return t * t * t
    v = (3132 * abs(t) - 432) / 24389
    return -v if t < 0 else v
def to16(v):
    if v <= 0: return 0
    if v >= 1: return 65535
    if v <= 0.0031308: return int(v * 846712.2 + 0.50000001)
    return int(v ** 0.4166666666666667 * 69139.425 - 3604.425 + 0.50000001)
def lab2rgb(L, A, B):
    l = L * 100 / 4294967295.0
    a = (A - 0x80808080) / 16843009
    b = (B - 0x80808080) / 16843009
    fy = (l + 16) / 116; fx = fy + a / 500; fz = fy - b / 200
    y = fy ** 3 if 29 * abs(fy) > 6 else 27 * l / 24389
    x, z = finv(fx), finv(fz)
    return (to16(3.021723 * x - 1.616917 * y - 0.404806 * z), to16(-0.94339 * x + 1.915839 * y + 0.027551 * z),
            to16(0.069458 * x - 0.229033 * y + 1.159575 * z))
def scaled(r, g, b, full, hs, ss, vs):
    mx, mn = max(r, g, b), min(r, g, b)
    v = (vs * mx + full // 2) // full
    if v == 0: return 0, 0, 0
    s = ((mx - mn) * ss + mx // 2) // mx
    if s == 0: return 0, 0, v
    k = (1 / 6) / (mx - mn)
    if mx == r: h = (g - b) * k if g >= b else 1 - (b - g) * k
    elif mx == g: h = 1 / 3 - (r - b) * k if r >= b else 1 / 3 + (b - r) * k
    else: h = 2 / 3 + (r - g) * k if r >= g else 2 / 3 - (g - r) * k
    return int(h * hs + 0.50000001), s, v
ops = {'rgb2hsv': rgb2hsv, 'hsv2rgb': hsv2rgb, 'rgb2hls': rgb2hls, 'hls2rgb': hls2rgb, 'rgb2lab': rgb2lab,
       'lab2rgb': lab2rgb, 'scaled': scaled}
for line in sys.stdin:
    p = line.split()
    print(' '.join(str(v) for v in ops[p[0]](*map(int, p[1:]))))
)";

std::string Triple(uint32_t a, uint32_t b, uint32_t c) {
    std::ostringstream s;
    s << a << ' ' << b << ' ' << c;
    return s.str();
}

// Black, white, greys, primaries and secondaries, hue boundaries and a seeded spread of 16-bit values.
std::vector<std::array<uint32_t, 3>> Samples() {
    std::vector<std::array<uint32_t, 3>> v = {
        {0, 0, 0},          {65535, 65535, 65535}, {32767, 32767, 32767}, {32768, 32768, 32768}, {1, 1, 1},
        {65534, 65534, 65534}, {65535, 0, 0},      {0, 65535, 0},         {0, 0, 65535},         {65535, 65535, 0},
        {0, 65535, 65535}, {65535, 0, 65535},      {65535, 0, 1},         {65535, 1, 0},         {1, 0, 0},
        {0x8080, 0x4040, 0xC0C0}, {10922, 21845, 43690}, {65535, 32767, 0}, {0, 32767, 65535}, {21845, 43690, 65535}};
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<uint32_t> d(0, 65535);
    for (int i = 0; i < 300; ++i) v.push_back({d(rng), d(rng), d(rng)});
    return v;
}

// Hue values at and around the wrap and the sixths of a turn.
std::vector<uint32_t> Hues() {
    return {0, 1, 10921, 10922, 10923, 21844, 21845, 21846, 32767, 32768, 43689, 43690, 43691, 54612, 54613,
            65534, 65535};
}

struct Case {
    std::string op;
    std::array<uint32_t, 3> in;
};

std::array<uint32_t, 3> Convert(const Case& c) {
    const auto [a, b, d] = c.in;
    if (c.op == "rgb2hsv") {
        const ZTHSVColor o = RGBToHSV(ZTRGBColor(uint16_t(a), uint16_t(b), uint16_t(d)));
        return {o.GetHue16(), o.GetSaturation16(), o.GetValue16()};
    }
    if (c.op == "hsv2rgb") {
        const ZTRGBColor o = HSVToRGB(ZTHSVColor(a, b, d, 16));
        return {o.GetRed16(), o.GetGreen16(), o.GetBlue16()};
    }
    if (c.op == "rgb2hls") {
        const ZTHLSColor o = RGBToHLS(ZTRGBColor(uint16_t(a), uint16_t(b), uint16_t(d)));
        return {o.GetHue16(), o.GetLightness16(), o.GetSaturation16()};
    }
    if (c.op == "hls2rgb") {
        const ZTRGBColor o = HLSToRGB(ZTHLSColor(a, b, d, 16));
        return {o.GetRed16(), o.GetGreen16(), o.GetBlue16()};
    }
    if (c.op == "rgb2lab") {
        const ZTLabColor o = RGBToLab(ZTRGBColor(a, b, d));
        return {o.GetL16(), o.GetA16(), o.GetB16()};
    }
    const ZTRGBColor o = LabToRGB(ZTLabColor(a, b, d));
    return {o.GetRed16(), o.GetGreen16(), o.GetBlue16()};
}

} // namespace

TEST(ColorConversion, AgreesWithAnIndependentComputation) {
    std::vector<Case> cases;
    for (const auto& s : Samples()) {
        cases.push_back({"rgb2hsv", s});
        cases.push_back({"hsv2rgb", s});
        cases.push_back({"rgb2hls", s});
        cases.push_back({"hls2rgb", s});
        // Full 32-bit channels: 16-bit values repeated, and values that are not.
        cases.push_back({"rgb2lab", {s[0] * 0x10001u, s[1] * 0x10001u, s[2] * 0x10001u}});
        cases.push_back({"rgb2lab", {s[0] << 16 | s[2], s[1] << 16 | s[0], s[2] << 16 | s[1]}});
        cases.push_back({"lab2rgb", {s[0] * 0x10001u, s[1] * 0x10001u, s[2] * 0x10001u}});
    }
    for (uint32_t h : Hues())
        for (uint32_t sv : {0u, 1u, 32767u, 65535u}) {
            cases.push_back({"hsv2rgb", {h, 65535, sv}});
            cases.push_back({"hsv2rgb", {h, sv, 65535}});
            cases.push_back({"hls2rgb", {h, sv, 65535}});
            cases.push_back({"hls2rgb", {h, 32767, sv}});
            cases.push_back({"hls2rgb", {h, 32768, sv}});
        }
    std::vector<std::string> lines;
    for (const auto& c : cases) lines.push_back(c.op + " " + Triple(c.in[0], c.in[1], c.in[2]));
    const auto expected = testkit::RunPython(kOracle, lines);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto got = Convert(cases[i]);
        EXPECT_EQ(Triple(got[0], got[1], got[2]), expected[i]) << lines[i];
    }
}

TEST(ColorConversion, ScaledHSVAgreesWithAnIndependentComputation) {
    struct Scales {
        uint32_t full, hue, saturation, value;
    };
    const Scales scales[] = {{255, 360, 100, 100}, {255, 65535, 65535, 65535}, {65535, 360, 255, 255},
                             {0xFFFFFFFFu, 1000, 1000, 1000}};
    std::vector<std::array<uint32_t, 7>> cases;
    for (const auto& s : Samples())
        for (const auto& sc : scales) {
            const auto at = [&](uint32_t v) {
                return sc.full == 255 ? v >> 8 : sc.full == 65535 ? v : v * 0x10001u;
            };
            cases.push_back({at(s[0]), at(s[1]), at(s[2]), sc.full, sc.hue, sc.saturation, sc.value});
        }
    std::vector<std::string> lines;
    for (const auto& c : cases) {
        std::ostringstream l;
        l << "scaled";
        for (uint32_t v : c) l << ' ' << v;
        lines.push_back(l.str());
    }
    const auto expected = testkit::RunPython(kOracle, lines);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        uint32_t h = 7, s = 7, v = 7;
        RGBToHSVScaled(c[0], c[1], c[2], c[3], c[4], c[5], c[6], h, s, v);
        EXPECT_EQ(Triple(h, s, v), expected[i]) << lines[i];
    }
}

TEST(ColorConversion, EdgeValues) {
    const ZTHSVColor black = RGBToHSV(ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)));
    EXPECT_EQ(black, ZTHSVColor(0, 0, 0, 16));
    EXPECT_EQ(RGBToHSV(ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255))), ZTHSVColor(0, 0, 65535, 16));
    EXPECT_EQ(RGBToHSV(ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0))), ZTHSVColor(0, 65535, 65535, 16));
    EXPECT_EQ(RGBToHSV(ZTRGBColor(uint16_t(0x4321), uint16_t(0x4321), uint16_t(0x4321))),
              ZTHSVColor(0, 0, 0x4321, 16));

    const ZTRGBColor grey = HSVToRGB(ZTHSVColor(12345, 0, 40000, 16));
    EXPECT_EQ(grey, ZTRGBColor(uint16_t(40000), uint16_t(40000), uint16_t(40000)));
    // A full turn is drawn as 359 degrees: red with a little blue, not pure red.
    const ZTRGBColor wrap = HSVToRGB(ZTHSVColor(65535, 65535, 65535, 16));
    EXPECT_EQ(wrap.GetRed16(), 65535u);
    EXPECT_EQ(wrap.GetGreen16(), 0u);
    EXPECT_GT(wrap.GetBlue16(), 0u);
    EXPECT_LT(wrap.GetBlue16(), 2000u);

    const ZTHLSColor white = RGBToHLS(ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)));
    EXPECT_EQ(white.GetLightness16(), 65535u);
    EXPECT_EQ(white.GetSaturation16(), 0u);
    for (uint32_t h : Hues())
        EXPECT_EQ(HLSToRGB(ZTHLSColor(h, 32767, 0, 16)), ZTRGBColor(uint16_t(32767), uint16_t(32767), uint16_t(32767)));

    // Greys keep the hue the user chose.
    EXPECT_EQ(HSVToHLS(ZTHSVColor(10000, 0, 30000, 16)).GetHue16(), 10000u);
    EXPECT_EQ(HLSToHSV(ZTHLSColor(10000, 30000, 0, 16)).GetHue16(), 10000u);

    EXPECT_EQ(RGBToLab(ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255))),
              ZTLabColor(uint16_t(65535), uint16_t(32896), uint16_t(32896)));
    EXPECT_EQ(RGBToLab(ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0))),
              ZTLabColor(uint16_t(0), uint16_t(32896), uint16_t(32896)));
    EXPECT_EQ(LabToRGB(ZTLabColor(uint16_t(65535), uint16_t(32896), uint16_t(32896))),
              ZTRGBColor(uint16_t(65535), uint16_t(65535), uint16_t(65535)));

    EXPECT_EQ(Luminance(255, 255, 255, 255), 1.0);
    EXPECT_EQ(Luminance(0, 0, 0, 255), 0.0);
    EXPECT_NEAR(Luminance(0, 65535, 0, 65535), 0.586611, 1e-12);

    uint32_t h = 9, s = 9, v = 9;
    RGBToHSVScaled(0, 0, 0, 255, 360, 100, 100, h, s, v);
    EXPECT_EQ(Triple(h, s, v), "0 0 0");
    RGBToHSVScaled(128, 128, 128, 255, 360, 100, 100, h, s, v);
    EXPECT_EQ(Triple(h, s, v), "0 0 50");
}

TEST(ColorConversion, HueComponentWrapsAThirdOfATurn) {
    // Red at hue 0: the red component takes the upper mix, green and blue the lower.
    EXPECT_EQ(HueToComponent(100, 900, 21845), 900u);
    EXPECT_EQ(HueToComponent(100, 900, 0), 100u);
    EXPECT_EQ(HueToComponent(100, 900, -1), 100u);
    // Past a full turn the hue comes round again.
    EXPECT_EQ(HueToComponent(100, 900, 65535 + 5461), HueToComponent(100, 900, 5461));
    EXPECT_EQ(HueToComponent(0, 65535, 10921), 65529u);
}
