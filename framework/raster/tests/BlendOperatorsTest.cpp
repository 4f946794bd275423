// The channel blend operators against the Python model: the per-channel ones over every pair of values,
// the whole-colour ones over random and edge triples, and the worked examples.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/raster/ZTBlendOperators.h"
#include "framework/raster/tests/CompositeModel.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;

using ChannelOp = int32_t (*)(int32_t, int32_t);
using ColorOp = int32_t* (*)(int32_t*, const int32_t*, const int32_t*);

// The names are keys into the model's CHANNEL_OPS table, so a renamed entry must change on both
// sides.
const std::pair<const char*, ChannelOp> kChannelOps[] = {
    {"source", BlendSource},   {"backdrop", BlendBackdrop},         {"darken", BlendDarken},
    {"lighten", BlendLighten}, {"dodge", BlendColorDodge},          {"burn", BlendColorBurn},
    {"vivid", BlendVividLight}, {"linear_light", BlendLinearLight}, {"pin", BlendPinLight},
    {"hard_mix", BlendHardMix}, {"exclusion", BlendExclusion},      {"divide", BlendDivide}};

// The order matters: results are joined in this sequence, and the names list in the Python text
// below must follow the same one.
const std::pair<const char*, ColorOp> kColorOps[] = {{"darker", BlendDarkerColor}, {"lighter", BlendLighterColor},
                                                     {"hue", BlendHue},           {"saturation", BlendSaturation},
                                                     {"color", BlendColor},       {"luminosity", BlendLuminosity}};

TEST(BlendOperatorsTest, ChannelOperatorsAgreeWithTheModelOnEveryPair) {
    std::vector<std::string> lines;
    std::vector<std::string> ours;
    for (const auto& [name, op] : kChannelOps) {
        lines.push_back(name);
        std::vector<uint8_t> values;
        for (int32_t b = 0; b < 256; ++b)
            for (int32_t s = 0; s < 256; ++s) {
                // The range is checked before the value is narrowed to a byte; 256 would otherwise
                // wrap to 0 and could pass as a correct result.
                const int32_t v = op(b, s);
                ASSERT_TRUE(v >= 0 && v <= 255) << name << " " << b << " " << s << " gives " << v;
                values.push_back(uint8_t(v));
            }
        // One string holds all 65536 results, with the backdrop as the outer loop and the source
        // as the inner one. The Python generator has to run in the same order.
        ours.push_back(testkit::Hex(values.data(), values.size()));
    }
    const auto out = testkit::RunPython(std::string(kCompositeModel) + R"PY(
import sys
for line in sys.stdin:
    op = CHANNEL_OPS[line.strip()]
    print(bytes(op(b, s) for b in range(256) for s in range(256)).hex())
)PY",
                                        lines);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        if (out[k] == ours[k]) continue;
        // Two hex digits make a byte and 256 bytes make a backdrop row. A first difference at
        // digit 51403 is byte 25701, which is backdrop 100 and source 101.
        size_t at = 0;
        while (at < out[k].size() && out[k][at] == ours[k][at]) ++at;
        ADD_FAILURE() << lines[k] << " differs first at b " << at / 2 / 256 << " s " << at / 2 % 256;
    }
}

TEST(BlendOperatorsTest, WholeColourOperatorsAgreeWithTheModel) {
    std::mt19937 rng(4206);
    std::uniform_int_distribution<int32_t> any(0, 255), pick(0, 5);
    const int32_t edges[] = {0, 1, 127, 128, 254, 255};
    std::vector<std::string> lines;
    std::vector<std::string> ours;
    for (int n = 0; n < 3000; ++n) {
        int32_t b[3], s[3];
        for (int k = 0; k < 3; ++k) {
            // One draw in six takes an edge value, since the extremes and the middle are where
            // clamping and rounding change course. The same distribution, 0 to 5, also indexes the
            // six edges.
            b[k] = pick(rng) == 0 ? edges[pick(rng)] : any(rng);
            s[k] = pick(rng) == 0 ? edges[pick(rng)] : any(rng);
        }
        if (n % 7 == 0) b[1] = b[0];  // ties in the ordering
        // A gray source has no spread between its channels, the case in which hue and saturation
        // have nothing to work with.
        if (n % 11 == 0) s[2] = s[1] = s[0];
        std::string line = std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]) + " " +
                           std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + std::to_string(s[2]);
        std::string mine;
        for (const auto& [name, op] : kColorOps) {
            int32_t r[3];
            // The operators return the pointer they were given for the result.
            EXPECT_EQ(op(r, b, s), r);
            for (int k = 0; k < 3; ++k) {
                EXPECT_TRUE(r[k] >= 0 && r[k] <= 255) << name << " " << line;
                mine += " " + std::to_string(r[k]);
            }
        }
        lines.push_back(line);
        // Every value was written with a space before it; dropping the first one matches Python's
        // join.
        ours.push_back(mine.substr(1));
    }
    const auto out = testkit::RunPython(std::string(kCompositeModel) + R"PY(
import sys
names = ['darker', 'lighter', 'hue', 'saturation', 'color', 'luminosity']
for line in sys.stdin:
    v = [int(t) for t in line.split()]
    b, s = v[:3], v[3:]
    print(' '.join(str(x) for n in names for x in COLOR_OPS[n](b, s)))
)PY",
                                        lines);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(ours[k], out[k]) << "backdrop, source " << lines[k];
}

TEST(BlendOperatorsTest, WorkedExamples) {
    const struct {
        ChannelOp op;
        int32_t b, s, expected;
    } cases[] = {
        {BlendColorDodge, 0, 255, 0},   {BlendColorDodge, 1, 255, 255}, {BlendColorDodge, 128, 128, 255},
        {BlendColorDodge, 100, 100, 165}, {BlendColorBurn, 255, 0, 255}, {BlendColorBurn, 200, 0, 0},
        {BlendColorBurn, 100, 200, 57}, {BlendColorBurn, 50, 100, 0},   {BlendVividLight, 100, 128, 100},
        {BlendVividLight, 77, 0, 0},    {BlendVividLight, 77, 255, 255}, {BlendHardMix, 127, 128, 0},
        {BlendHardMix, 127, 129, 255},  {BlendHardMix, 128, 127, 255},  {BlendExclusion, 255, 255, 0},
        {BlendExclusion, 0, 90, 90},    {BlendExclusion, 90, 0, 90},    {BlendDivide, 0, 0, 0},
        {BlendDivide, 10, 0, 255},      {BlendDivide, 100, 200, 128},
    };
    // Dodge of 100 by 100 is 100 * 255 / 155 = 164.5, rounded to 165. Burn of 100 by 200 is 255 -
    // 155 * 255 / 200, which is 255 - 198 = 57. Hard mix is not symmetric at a sum of 255:
    // backdrop 127 with source 128 gives 0, but 128 with 127 gives 255.
    for (const auto& c : cases) EXPECT_EQ(c.op(c.b, c.s), c.expected) << c.b << " " << c.s;

    const int32_t white[3] = {255, 255, 255}, red[3] = {255, 0, 0}, green[3] = {0, 255, 0}, blue[3] = {0, 0, 255};
    // The three primaries give 77, 150 and 28, which add up to 255, so white keeps the full value.
    EXPECT_EQ(BlendLum(white), 255);
    EXPECT_EQ(BlendLum(red), 77);
    EXPECT_EQ(BlendLum(green), 150);
    EXPECT_EQ(BlendLum(blue), 28);
    // A gray source takes the backdrop's luminance and stays gray.
    const int32_t gray[3] = {90, 90, 90}, backdrop[3] = {10, 200, 40};
    int32_t r[3];
    BlendColor(r, backdrop, gray);
    EXPECT_EQ(r[0], BlendLum(backdrop));
    EXPECT_EQ(r[1], r[0]);
    EXPECT_EQ(r[2], r[0]);
}

} // namespace
