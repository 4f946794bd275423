/*
 * Checks that colour channels keep their value across bit depths and that the colour types built
 * from them set, read, copy and compare correctly. A channel holds 32 bits; a value of fewer bits
 * is repeated from the top until they are full, and reading at a depth takes the top bits. That
 * makes full scale at one depth full scale at every other, and lets colours set at different
 * depths compare equal. The channel tests establish this rule, and the colour tests then rely on
 * it for their expected numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/foundation/ZTColor.h"

using namespace Zantor;

TEST(Channel, EightBitValuesReadAtEveryDepth) {
    ZTChannel c;
    EXPECT_EQ(c.Get32(), 0u);
    c.Set8(255);
    EXPECT_EQ(c.Get8(), 255u);
    EXPECT_EQ(c.Get16(), 65535u);
    EXPECT_EQ(c.Get32(), 0xFFFFFFFFu);
    // Reading takes the highest bits, so four bits of a full channel give 15.
    EXPECT_EQ(c.GetBits(4), 15u);
    c.Set8(128);
    // 128 is 0x80, and the byte is repeated: 0x8080 at 16 bits, 0x80808080 at 32.
    EXPECT_EQ(c.Get16(), 0x8080u);
    EXPECT_EQ(c.Get32(), 0x80808080u);
    c.Set8(1);
    EXPECT_EQ(c.Get32(), 0x01010101u);
    c.Set8(0x1FF);  // only the low byte counts
    EXPECT_EQ(c.Get32(), 0xFFFFFFFFu);
}

TEST(Channel, SixteenBitValues) {
    ZTChannel c;
    c.Set16(0x1234);
    // The narrower read cuts off and does not round: 0x1234 gives its upper byte 0x12.
    EXPECT_EQ(c.Get8(), 0x12u);
    EXPECT_EQ(c.Get16(), 0x1234u);
    EXPECT_EQ(c.Get32(), 0x12341234u);
    c.Set16(0x8080);
    EXPECT_EQ(c.Get32(), 0x80808080u);
    // Bits above the sixteenth are dropped, leaving 0x2345.
    c.Set16(0x12345);
    EXPECT_EQ(c.Get16(), 0x2345u);
}

TEST(Channel, ConstructorsAndAssign) {
    // The casts pick the constructor, and with it the depth: 8 and 16 bits are repeated, while 32
    // bits are stored as given.
    EXPECT_EQ(ZTChannel(uint8_t(0xAB)).Get32(), 0xABABABABu);
    EXPECT_EQ(ZTChannel(uint16_t(0xABCD)).Get32(), 0xABCDABCDu);
    EXPECT_EQ(ZTChannel(uint32_t(0x12345678)).Get32(), 0x12345678u);
    ZTChannel a(uint32_t(7)), b;
    b.Assign(a);
    EXPECT_EQ(b.Get32(), 7u);
    ZTChannel c(a);
    EXPECT_EQ(c.Get32(), 7u);
}

// Expected values by bit replication of the binary text of v, worked out independently.
TEST(Channel, SetBitsRepeatsTheValueFromTheTop) {
    struct Case {
        uint32_t v;
        int32_t n;
        uint32_t expected;
    } cases[] = {
        {0x1, 1, 0xFFFFFFFF}, {0x1, 2, 0x55555555}, {0x3, 2, 0xFFFFFFFF},
        {0x1, 3, 0x24924924}, {0x7, 3, 0xFFFFFFFF}, {0x1, 4, 0x11111111},
        {0x7, 4, 0x77777777}, {0xF, 4, 0xFFFFFFFF}, {0x1, 5, 0x08421084},
        {0x17, 5, 0xBDEF7BDE}, {0x1F, 5, 0xFFFFFFFF}, {0x1, 6, 0x04104104},
        {0x37, 6, 0xDF7DF7DF}, {0x3F, 6, 0xFFFFFFFF}, {0x1, 7, 0x02040810},
        {0x37, 7, 0x6EDDBB76}, {0x7F, 7, 0xFFFFFFFF}, {0x1, 8, 0x01010101},
        {0x37, 8, 0x37373737}, {0xFF, 8, 0xFFFFFFFF}, {0x1, 9, 0x00804020},
        {0x37, 9, 0x1B8DC6E3}, {0x1FF, 9, 0xFFFFFFFF}, {0x1, 11, 0x00200400},
        {0x437, 11, 0x86F0DE1B}, {0x7FF, 11, 0xFFFFFFFF}, {0x1, 12, 0x00100100},
        {0xC37, 12, 0xC37C37C3}, {0xFFF, 12, 0xFFFFFFFF}, {0x1, 15, 0x00020004},
        {0x1C37, 15, 0x386E70DC}, {0x7FFF, 15, 0xFFFFFFFF}, {0x1, 16, 0x00010001},
        {0x9C37, 16, 0x9C379C37}, {0xFFFF, 16, 0xFFFFFFFF}, {0x1, 17, 0x00008000},
        {0x9C37, 17, 0x4E1BA70D}, {0x1FFFF, 17, 0xFFFFFFFF}, {0x1, 23, 0x00000200},
        {0x5A9C37, 23, 0xB5386F6A}, {0x7FFFFF, 23, 0xFFFFFFFF}, {0x1, 24, 0x00000100},
        {0x5A9C37, 24, 0x5A9C375A}, {0xFFFFFF, 24, 0xFFFFFFFF}, {0x1, 30, 0x00000004},
        {0x2D5A9C37, 30, 0xB56A70DE}, {0x3FFFFFFF, 30, 0xFFFFFFFF}, {0x1, 31, 0x00000002},
        {0x2D5A9C37, 31, 0x5AB5386E}, {0x7FFFFFFF, 31, 0xFFFFFFFF}, {0x1, 32, 0x00000001},
        {0x2D5A9C37, 32, 0x2D5A9C37}, {0xFFFFFFFF, 32, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "v " << c.v << " n " << c.n);
        ZTChannel channel;
        // Value 1 at 3 bits is 001, repeated ten times with the first two bits of an eleventh
        // copy: 0x24924924. At 17 bits the second copy is cut after 15 bits, leaving only
        // 0x00008000.
        channel.SetBits(c.v, c.n);
        EXPECT_EQ(channel.Get32(), c.expected);
        EXPECT_EQ(channel.GetBits(c.n), c.v);  // read back at the depth written
    }
}

// Depths 8 and 16 can be reached by two routes, which must fill the channel identically or equal
// colours would compare as different.
TEST(Channel, SetBitsAgreesWithTheFixedDepths) {
    for (uint32_t v : {0u, 1u, 0x7Fu, 0x80u, 0xC3u, 0xFFu}) {
        ZTChannel bits, fixed;
        bits.SetBits(v, 8);
        fixed.Set8(v);
        EXPECT_EQ(bits.Get32(), fixed.Get32()) << v;
    }
    for (uint32_t v : {0u, 1u, 0x8000u, 0xBEEFu, 0xFFFFu}) {
        ZTChannel bits, fixed;
        bits.SetBits(v, 16);
        fixed.Set16(v);
        EXPECT_EQ(bits.Get32(), fixed.Get32()) << v;
    }
}

TEST(Channel, ValuesReadBackAtTheirDepthAndConvertByReplication) {
    for (int32_t n = 1; n <= 32; ++n) {
        const uint32_t max = MaxValueOfBits(n);
        // Takes both ends and the middle of the range, where the top bit changes: at 8 bits these
        // are 0, 1, 85, 127, 128, 254 and 255.
        for (uint32_t v : {0u, 1u, max / 3, max / 2, max / 2 + 1, max - 1, max}) {
            ZTChannel c;
            c.SetBits(v & max, n);
            // A failure ends the test at once, since one broken depth would otherwise report many
            // times over.
            ASSERT_EQ(c.GetBits(n), v & max) << "n " << n << " v " << v;
        }
        ZTChannel full;
        full.SetBits(max, n);
        EXPECT_EQ(full.Get32(), 0xFFFFFFFFu) << n;  // full scale stays full scale
    }
    ZTChannel c;
    c.SetBits(0x5, 3);  // 101 101 101 ...
    // The first eight bits of the pattern are 10110110, which is 0xB6.
    EXPECT_EQ(c.Get8(), 0xB6u);
    EXPECT_EQ(c.GetBits(32), c.Get32());
    EXPECT_EQ(c.GetBits(1), 1u);
}

// A count of 0 answers the same full mask as 32, so callers can't use it to get an empty range.
TEST(Channel, MaxValueOfBits) {
    const struct {
        int32_t n;
        uint32_t max;
    } cases[] = {{1, 1}, {2, 3}, {4, 15}, {8, 255}, {12, 4095}, {16, 65535}, {31, 0x7FFFFFFF}, {32, 0xFFFFFFFF},
                 {0, 0xFFFFFFFF}};
    for (const auto& c : cases) EXPECT_EQ(MaxValueOfBits(c.n), c.max) << c.n;
}

TEST(RGBColor, EightAndSixteenBitFormsOfOneColourAreEqual) {
    ZTRGBColor a(uint8_t(10), uint8_t(20), uint8_t(30));
    // 10 is 0x0A, so 8-bit 10 and 16-bit 0x0A0A both fill the channel as 0x0A0A0A0A. Equality
    // looks at the filled channels, not at the depth used to set them.
    ZTRGBColor b(uint16_t(0x0A0A), uint16_t(0x1414), uint16_t(0x1E1E));
    ZTRGBColor c(uint8_t(10), uint8_t(20), uint8_t(31));
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(a.GetRed(), 0x0A0A0A0Au);
    EXPECT_EQ(a.GetGreen8(), 20u);
    EXPECT_EQ(a.GetBlue16(), 0x1E1Eu);
    // Blue is 30, or 0x1E, and its upper four bits are 1.
    EXPECT_EQ(a.GetBlueBits(4), 1u);
}

TEST(RGBColor, SettersAndDepthDispatch) {
    ZTRGBColor c;
    EXPECT_EQ(c, ZTRGBColor(0u, 0u, 0u));
    c.SetRGB8(1, 2, 3);
    EXPECT_EQ(c.GetRed(), 0x01010101u);
    c.SetRGB16(0x1234, 0, 0xFFFF);
    EXPECT_EQ(c.GetRed(), 0x12341234u);
    EXPECT_EQ(c.GetBlue(), 0xFFFFFFFFu);
    c.SetRGB32(1, 2, 3);
    EXPECT_EQ(c.GetGreen(), 2u);

    // Inputs at a given depth, then the filled channels expected from them. At depth 5, green 0x10
    // is 10000, which repeats to 0x84210842; at depth 32 the values pass unchanged.
    struct Case {
        uint32_t r, g, b;
        int32_t depth;
        uint32_t red, green, blue;
    } cases[] = {
        {1, 0, 1, 1, 0xFFFFFFFF, 0, 0xFFFFFFFF},
        {2, 1, 3, 2, 0xAAAAAAAA, 0x55555555, 0xFFFFFFFF},
        {0x1F, 0x10, 1, 5, 0xFFFFFFFF, 0x84210842, 0x08421084},
        {0xFF, 0x80, 0, 8, 0xFFFFFFFF, 0x80808080, 0},
        {0xFFFF, 0x8000, 1, 16, 0xFFFFFFFF, 0x80008000, 0x00010001},
        {5, 6, 7, 32, 5, 6, 7},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.depth);
        ZTRGBColor set;
        set.SetRGB(k.r, k.g, k.b, k.depth);
        // The constructor with a depth and SetRGB must agree, so both are built from the same
        // inputs and compared.
        ZTRGBColor made(k.r, k.g, k.b, k.depth);
        EXPECT_EQ(set.GetRed(), k.red);
        EXPECT_EQ(set.GetGreen(), k.green);
        EXPECT_EQ(set.GetBlue(), k.blue);
        EXPECT_EQ(set, made);
        EXPECT_EQ(set.GetRedBits(k.depth), k.r);
    }
}

TEST(RGBColor, CopyAndAssign) {
    ZTRGBColor a(uint8_t(9), uint8_t(8), uint8_t(7));
    ZTRGBColor b;
    b.Assign(a);
    EXPECT_EQ(b, a);
    ZTRGBColor c(a);
    EXPECT_EQ(c, a);
}

TEST(CMYKColor, DefaultIsNoInkAndAllFourChannelsCount) {
    ZTCMYKColor none;
    EXPECT_EQ(none.GetCyan(), 0u);
    EXPECT_EQ(none.GetMagenta(), 0u);
    EXPECT_EQ(none.GetYellow(), 0u);
    EXPECT_EQ(none.GetBlack(), 0u);

    ZTCMYKColor a;
    a.SetCMYK8(1, 2, 3, 4);
    EXPECT_EQ(a, ZTCMYKColor(0x01010101u, 0x02020202u, 0x03030303u, 0x04040404u));
    ZTCMYKColor b(a);
    // Differs from a in the lowest bit of black alone, so an equality that skips the fourth
    // channel or compares at a lower depth would fail here.
    b.SetCMYK32(a.GetCyan(), a.GetMagenta(), a.GetYellow(), a.GetBlack() + 1);
    EXPECT_FALSE(a.IsEqual(b));
    // The last argument is the depth. At 2 bits cyan 1 is 01, repeated to 0x55555555, and black 3
    // is full scale.
    ZTCMYKColor c(1u, 1u, 0u, 3u, 2);
    EXPECT_EQ(c.GetCyan(), 0x55555555u);
    EXPECT_EQ(c.GetBlackBits(2), 3u);
    c.SetCMYK(0xFF, 0, 0, 0, 8);
    EXPECT_EQ(c.GetCyan16(), 0xFFFFu);
    ZTCMYKColor d;
    d.Assign(c);
    EXPECT_EQ(d, c);
}

TEST(HSVAndHLSColor, ChannelsInMemberOrder) {
    ZTHSVColor hsv;
    EXPECT_EQ(hsv, ZTHSVColor(0u, 0u, 0u));
    hsv.SetHSV16(0x4000, 0x8000, 0xFFFF);
    EXPECT_EQ(hsv.GetHue16(), 0x4000u);
    EXPECT_EQ(hsv.GetSaturation(), 0x80008000u);
    EXPECT_EQ(hsv.GetValue8(), 0xFFu);
    ZTHSVColor other(hsv);
    // Only the value channel differs, by one step at 16 bits.
    other.SetHSV(0x4000, 0x8000, 0xFFFE, 16);
    EXPECT_FALSE(other == hsv);
    // Copying at the full 32 bits loses nothing, so the two become equal again.
    other.SetHSV32(hsv.GetHue(), hsv.GetSaturation(), hsv.GetValue());
    EXPECT_TRUE(other == hsv);

    // Three different numbers show a swap of channels. Lightness comes before saturation here,
    // unlike the HSV type, where saturation is second.
    ZTHLSColor hls(1u, 2u, 3u);
    EXPECT_EQ(hls.GetHue(), 1u);
    EXPECT_EQ(hls.GetLightness(), 2u);
    EXPECT_EQ(hls.GetSaturation(), 3u);
    // At depth 1 a channel is either empty or full.
    hls.SetHLS(1, 0, 1, 1);
    EXPECT_EQ(hls.GetHue(), 0xFFFFFFFFu);
    EXPECT_EQ(hls.GetLightnessBits(1), 0u);
    ZTHLSColor copy;
    copy.Assign(hls);
    EXPECT_TRUE(copy.IsEqual(hls));
    copy.SetHLS32(0, 0, 0);
    EXPECT_EQ(copy, ZTHLSColor());
}

TEST(LabColor, SixteenBitScale) {
    // L* 100, a* 0, b* -128
    ZTLabColor lab(uint16_t(65535), uint16_t(0x8080), uint16_t(0));
    EXPECT_EQ(lab.GetL(), 0xFFFFFFFFu);
    // 0x8080 is 32896, the neutral point of the a axis at this scale; it repeats to 0x80808080.
    EXPECT_EQ(lab.GetA16(), 32896u);
    EXPECT_EQ(lab.GetA8(), 0x80u);
    EXPECT_EQ(lab.GetB(), 0u);
    EXPECT_EQ(lab, ZTLabColor(0xFFFFFFFFu, 0x80808080u, 0u));
    // One step in the lowest of the 32 bits is enough to make two colours unequal.
    EXPECT_FALSE(lab == ZTLabColor(0xFFFFFFFFu, 0x80808081u, 0u));
}
