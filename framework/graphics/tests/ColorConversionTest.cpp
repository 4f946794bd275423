/*
 * Checks the colour conversions against a second computation in Python and against fixed edge
 * values. Samples and Hues supply the inputs, which are sent as text lines to one Python run per
 * test, while the C++ functions convert the same numbers. Answers are matched by position and
 * compared as decimal text, so cases, request lines and answers must keep one order, and a
 * difference of a single unit fails. The last two tests do without Python.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/ZTColorConversion.h"
#include "framework/graphics/tests/ColorConversionOracle.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

// The conversions written out again in Python's doubles, one request a line: "<op> a b c".
const std::string kOracle = std::string(colortest::kConversionPython) + R"(
ops = {'rgb2hsv': rgb2hsv, 'hsv2rgb': hsv2rgb, 'rgb2hls': rgb2hls, 'hls2rgb': hls2rgb, 'rgb2lab': rgb2lab,
       'lab2rgb': lab2rgb, 'scaled': scaled}
for line in sys.stdin:
    p = line.split()
    print(' '.join(str(v) for v in ops[p[0]](*map(int, p[1:]))))
)";

// The format has to equal the Python's ' '.join output exactly: plain decimals, single spaces and
// nothing at the end.
std::string Triple(uint32_t a, uint32_t b, uint32_t c) {
    std::ostringstream s;
    s << a << ' ' << b << ' ' << c;
    return s.str();
}

// Black, white, greys, primaries and secondaries, hue boundaries and a seeded spread of 16-bit values.
std::vector<std::array<uint32_t, 3>> Samples() {
    // Some entries sit on edges of the formulas. 32767 and 32768 lie on either side of half
    // lightness; {65535, 0, 1} has a hue just short of a full turn, 65534 after truncation; {1, 0,
    // 0} has the smallest possible spread yet full saturation.
    std::vector<std::array<uint32_t, 3>> v = {
        {0, 0, 0},          {65535, 65535, 65535}, {32767, 32767, 32767}, {32768, 32768, 32768}, {1, 1, 1},
        {65534, 65534, 65534}, {65535, 0, 0},      {0, 65535, 0},         {0, 0, 65535},         {65535, 65535, 0},
        {0, 65535, 65535}, {65535, 0, 65535},      {65535, 0, 1},         {65535, 1, 0},         {1, 0, 0},
        {0x8080, 0x4040, 0xC0C0}, {10922, 21845, 43690}, {65535, 32767, 0}, {0, 32767, 65535}, {21845, 43690, 65535}};
    // The fixed seed repeats the same 300 triples on every run with the same standard library; the
    // distribution's method is left to the library, so another one may draw different values.
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<uint32_t> d(0, 65535);
    for (int i = 0; i < 300; ++i) v.push_back({d(rng), d(rng), d(rng)});
    return v;
}

// Hue values at and around the wrap and the sixths of a turn.
std::vector<uint32_t> Hues() {
    // 21845 and 43690 are a third and two thirds of 65535, and the sixths fall between two
    // integers, as 10922.5 does. The neighbours are listed because the oracle's comparisons switch
    // branch at 10922, 32767 and 43690.
    return {0, 1, 10921, 10922, 10923, 21844, 21845, 21846, 32767, 32768, 43689, 43690, 43691, 54612, 54613,
            65534, 65535};
}

// The inputs are 16-bit values for the HSV and HLS conversions and full 32-bit values for the two
// Lab ones.
struct Case {
    std::string op;
    std::array<uint32_t, 3> in;
};

// Returns 16-bit results in the order the Python prints them, so HLS gives lightness before
// saturation. The argument types matter: the uint16_t casts pick the 16-bit colour constructor,
// while the Lab cases pass uint32_t unchanged to keep all 32 bits. A name that matches none of the
// tests is converted as "lab2rgb".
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
        // The lower half comes from another channel: {65535, 0, 1} becomes 0xFFFF0001, 0x0000FFFF
        // and 0x00010000.
        cases.push_back({"rgb2lab", {s[0] << 16 | s[2], s[1] << 16 | s[0], s[2] << 16 | s[1]}});
        cases.push_back({"lab2rgb", {s[0] * 0x10001u, s[1] * 0x10001u, s[2] * 0x10001u}});
    }
    for (uint32_t h : Hues())
        for (uint32_t sv : {0u, 1u, 32767u, 65535u}) {
            // Each hue meets the extremes and the middle of one component while the other is held.
            // Lightness 32767 and 32768 are both held because the formula for the upper mix
            // changes between them.
            cases.push_back({"hsv2rgb", {h, 65535, sv}});
            cases.push_back({"hsv2rgb", {h, sv, 65535}});
            cases.push_back({"hls2rgb", {h, sv, 65535}});
            cases.push_back({"hls2rgb", {h, 32767, sv}});
            cases.push_back({"hls2rgb", {h, 32768, sv}});
        }
    std::vector<std::string> lines;
    for (const auto& c : cases) lines.push_back(c.op + " " + Triple(c.in[0], c.in[1], c.in[2]));
    const auto expected = testkit::RunPython(kOracle, lines);
    // Stops the test here if the script failed part way, since the loop indexes both lists by the
    // same number.
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto got = Convert(cases[i]);
        EXPECT_EQ(Triple(got[0], got[1], got[2]), expected[i]) << lines[i];
    }
}

TEST(ColorConversion, ScaledHSVAgreesWithAnIndependentComputation) {
    // full is the channel value that counts as 1; the other three are the results' values for a
    // full turn of hue, full saturation and full value.
    struct Scales {
        uint32_t full, hue, saturation, value;
    };
    const Scales scales[] = {{255, 360, 100, 100}, {255, 65535, 65535, 65535}, {65535, 360, 255, 255},
                             {0xFFFFFFFFu, 1000, 1000, 1000}};
    std::vector<std::array<uint32_t, 7>> cases;
    for (const auto& s : Samples())
        for (const auto& sc : scales) {
            // Brings a 16-bit sample to the range of the scale: 32767 becomes 127 for 255, stays
            // as it is for 65535, and becomes 0x7FFF7FFF for the 32-bit range.
            const auto at = [&](uint32_t v) {
                return sc.full == 255 ? v >> 8 : sc.full == 65535 ? v : v * 0x10001u;
            };
            // The seven numbers are in the argument order of both RGBToHSVScaled and the Python's
            // scaled.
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
        // The outputs start at a value other than 0, so one that is not written cannot pass for
        // the zeros expected of black and greys.
        uint32_t h = 7, s = 7, v = 7;
        RGBToHSVScaled(c[0], c[1], c[2], c[3], c[4], c[5], c[6], h, s, v);
        EXPECT_EQ(Triple(h, s, v), expected[i]) << lines[i];
    }
}

TEST(ColorConversion, EdgeValues) {
    const ZTHSVColor black = RGBToHSV(ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)));
    // Black has neither a largest channel nor a spread to divide by, and must give zeros
    // throughout.
    EXPECT_EQ(black, ZTHSVColor(0, 0, 0, 16));
    EXPECT_EQ(RGBToHSV(ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255))), ZTHSVColor(0, 0, 65535, 16));
    EXPECT_EQ(RGBToHSV(ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0))), ZTHSVColor(0, 65535, 65535, 16));
    EXPECT_EQ(RGBToHSV(ZTRGBColor(uint16_t(0x4321), uint16_t(0x4321), uint16_t(0x4321))),
              ZTHSVColor(0, 0, 0x4321, 16));

    // Without saturation the hue of 12345 has no effect and each channel equals the value.
    const ZTRGBColor grey = HSVToRGB(ZTHSVColor(12345, 0, 40000, 16));
    EXPECT_EQ(grey, ZTRGBColor(uint16_t(40000), uint16_t(40000), uint16_t(40000)));
    // A full turn is drawn as 359 degrees: red with a little blue, not pure red.
    const ZTRGBColor wrap = HSVToRGB(ZTHSVColor(65535, 65535, 65535, 16));
    EXPECT_EQ(wrap.GetRed16(), 65535u);
    EXPECT_EQ(wrap.GetGreen16(), 0u);
    // At 359 degrees blue is a sixtieth of the full value, 65535 / 60, or about 1092, which lies
    // well inside the limits checked here.
    EXPECT_GT(wrap.GetBlue16(), 0u);
    EXPECT_LT(wrap.GetBlue16(), 2000u);

    const ZTHLSColor white = RGBToHLS(ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)));
    EXPECT_EQ(white.GetLightness16(), 65535u);
    EXPECT_EQ(white.GetSaturation16(), 0u);
    // A lightness without saturation must give the same grey at each hue, with no rounding loss.
    for (uint32_t h : Hues())
        EXPECT_EQ(HLSToRGB(ZTHLSColor(h, 32767, 0, 16)), ZTRGBColor(uint16_t(32767), uint16_t(32767), uint16_t(32767)));

    // Greys keep the hue the user chose.
    EXPECT_EQ(HSVToHLS(ZTHSVColor(10000, 0, 30000, 16)).GetHue16(), 10000u);
    // A detour through RGB would lose it: equal channels convert to hue 0.
    EXPECT_EQ(HLSToHSV(ZTHLSColor(10000, 30000, 0, 16)).GetHue16(), 10000u);

    // Neutral a and b are 32896, or 128 * 257, the middle value 128 of a byte widened to 16 bits.
    EXPECT_EQ(RGBToLab(ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255))),
              ZTLabColor(uint16_t(65535), uint16_t(32896), uint16_t(32896)));
    EXPECT_EQ(RGBToLab(ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0))),
              ZTLabColor(uint16_t(0), uint16_t(32896), uint16_t(32896)));
    EXPECT_EQ(LabToRGB(ZTLabColor(uint16_t(65535), uint16_t(32896), uint16_t(32896))),
              ZTRGBColor(uint16_t(65535), uint16_t(65535), uint16_t(65535)));

    // The fourth argument is the full channel value and the result is a fraction of it, so green
    // alone gives its weight whatever the depth.
    EXPECT_EQ(Luminance(255, 255, 255, 255), 1.0);
    EXPECT_EQ(Luminance(0, 0, 0, 255), 0.0);
    EXPECT_NEAR(Luminance(0, 65535, 0, 65535), 0.586611, 1e-12);

    uint32_t h = 9, s = 9, v = 9;
    RGBToHSVScaled(0, 0, 0, 255, 360, 100, 100, h, s, v);
    EXPECT_EQ(Triple(h, s, v), "0 0 0");
    RGBToHSVScaled(128, 128, 128, 255, 360, 100, 100, h, s, v);
    // The value is (100 * 128 + 127) / 255 = 12927 / 255, which truncates to 50; hue and
    // saturation are 0 for a grey.
    EXPECT_EQ(Triple(h, s, v), "0 0 50");
}

TEST(ColorConversion, HueComponentWrapsAThirdOfATurn) {
    // Red at hue 0: the red component takes the upper mix, green and blue the lower.
    EXPECT_EQ(HueToComponent(100, 900, 21845), 900u);
    // Between these hues the component climbs from the lower mix at 0 to the upper one at 10922. A
    // negative hue stays at the lower mix and is not brought round, unlike one past a full turn.
    EXPECT_EQ(HueToComponent(100, 900, 0), 100u);
    EXPECT_EQ(HueToComponent(100, 900, -1), 100u);
    // Past a full turn the hue comes round again.
    EXPECT_EQ(HueToComponent(100, 900, 65535 + 5461), HueToComponent(100, 900, 5461));
    // One step before the plateau: (10921 * 65535 + 5461) / 10922 truncates to 65529, so the
    // division and the added half must both be on integers.
    EXPECT_EQ(HueToComponent(0, 65535, 10921), 65529u);
}
