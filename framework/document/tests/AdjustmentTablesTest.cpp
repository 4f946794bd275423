/*
 * Checks the builders of 65536-entry lookup tables for tone and colour adjustments: brightness
 * with contrast, posterize, colour balance, levels, curves and gradient maps. Two tests write
 * their cases as text lines, send them in one batch to the Python script below, and pair answers
 * with cases by position. The script computes the same formulas independently, printing whole
 * tables as hex, or three levels per channel for colour balance. The other tests need no script:
 * they pin edge entries, range limits and the order in which tables are chained, mostly by
 * comparing one built table with another.
 */
#include <cstring>
#include <array>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "framework/document/render/ZTAdjustmentTables.h"
#include "framework/document/render/ZTGradation.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

// Each line a builder and its arguments; each answer the 65536 entries as hex of big-endian 16-bit values.
const char* const kTableOracle = R"(
import sys
import numpy as np
def away(x):
    return np.sign(x) * np.floor(np.abs(x) + 0.5)
def ramp(x0, y0, x1, y1):
    t = np.empty(65536)
    t[:x0] = y0
    c = 0.0 if x0 == x1 else (y1 - y0) / (x1 - x0)
    e = away(np.float64(y0 - c * x0))
    i = np.arange(x0, x1, dtype=np.float64)
    t[x0:x1] = np.minimum(away(e + c * i), 0xFFFF)
    t[x1:] = y1
    return t.astype(np.int64)
def brightness(v):
    b = int(v * -32767 / 127)
    b = max(-32767, min(32767, b))
    if b == 0: return np.arange(65536)
    return ramp(b, 0, 65535, 65535 - b) if b > 0 else ramp(0, -b, 65535 + b, 65535)
def contrast(v):
    k = int(v * 32767 / 100)
    k = max(-32767, min(32767, k))
    if k == 0: return np.arange(65536)
    return ramp(k, 0, 65535 - k, 65535) if k > 0 else ramp(0, -k, 65535, 65535 + k)
def posterize(n):
    n = max(2, min(20, n))
    step, inc = 65536.0 / n, 65535.0 / (n - 1)
    c, nxt = 0.0, step
    t = np.arange(65536)
    for i in range(65535):
        t[i] = int(c)
        if i >= nxt:
            c = min(c + inc, 65535.0)
            nxt += step
    return t
def force(lo, mid, hi):
    if lo < hi:
        if mid <= lo: mid = lo + 1
        if mid >= hi: mid = hi - 1
    elif lo == hi: mid = lo
    else:
        if mid >= lo: mid = lo - 1
        if mid <= hi: mid = hi + 1
    return mid
def balance(v):
    flag, sh, mi, hi = v[0], v[1:4], v[4:7], v[7:10]
    sh, mi, hi = [x * 255 for x in sh], [x * 255 for x in mi], [x * 255 for x in hi]
    out = []
    for c in range(3):
        if not flag:
            s, m, h = sh[c] / 25500, mi[c] / 25500, hi[c] / 25500
            top = 65535 - 24480 * h if hi[c] > 0 else 65535.0
            low = -24480 * s if sh[c] < 0 else 0.0
            f = 0.5 - 0.2 * m
            if hi[c] > 0: f -= 0.12 * h
            elif hi[c] < 0: f -= 0.08 * h
            if sh[c] > 0: f -= 0.08 * s
            elif sh[c] < 0: f -= 0.12 * s
            lo_, hi_ = int(low), int(top)
            out += [lo_, force(lo_, int(low + f * (top - low)), hi_), hi_]
        else:
            o1, o2 = (c + 1) % 3, (c + 2) % 3
            gap = max(sh[o1], sh[o2]) - sh[c]
            low = gap if gap > 0 else 0
            least = min(hi[o1], hi[o2])
            top = 65535 - (hi[c] - least) if hi[c] > least else 65535
            f = 0.5 - (2.0 * mi[c] - mi[o1] - mi[o2]) * 0.3 / 102000
            out += [int(low), force(int(low), int(low + f * (top - low)), int(top)), int(top)]
    return out
for line in sys.stdin:
    f = line.split()
    v = [int(x) for x in f[1:]]
    if f[0] == 'bc':
        b, c = brightness(-v[0] if v[2] else v[0]), contrast(v[1])
        t = c[b] if v[1] >= 0 else b[c]
    elif f[0] == 'post':
        t = posterize(v[0])
    elif f[0] == 'balance':
        print(' '.join(map(str, balance(v))))
        continue
    print(t.astype('>u2').tobytes().hex())
)";

std::vector<uint16_t> Entries(ZTLookupTable& table) { return std::vector<uint16_t>(table.Get16(), table.Get16() + 65536); }

// Joins each byte pair high byte first, so the result does not depend on the host's byte order: 7F
// FF gives 32767. A full table is 131072 bytes.
std::vector<uint16_t> FromBigEndianHex(const std::string& hex) {
    const auto bytes = testkit::FromHex(hex);
    std::vector<uint16_t> v(bytes.size() / 2);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    return v;
}

} // namespace

// The text line and the lambda of a case must carry the same arguments; nothing else ties them
// together, and a mismatch shows up as a table difference.
TEST(AdjustmentTablesTest, RampsAndPosterizeMatchNumpy) {
    struct Case {
        std::string line;
        std::function<void(ZTLookupTable&)> build;
    };
    // In a "bc" line a nonzero third number makes the script negate the brightness, so "33 -7 1"
    // is worked out with -33. With contrast of zero or more the script applies brightness first,
    // with negative contrast it applies contrast first. The 900 and -400 case passes the limits:
    // both shifts are cut to -32767.
    const std::vector<Case> cases = {
        {"bc 0 0 0", [](ZTLookupTable& t) { MakeBrightnessAndContrastTable(t, 0, 0, 0); }},
        {"bc 127 0 0", [](ZTLookupTable& t) { MakeBrightnessAndContrastTable(t, 127, 0, 0); }},
        {"bc 0 100 0", [](ZTLookupTable& t) { MakeBrightnessAndContrastTable(t, 0, 100, 0); }},
        {"bc -50 30 0", [](ZTLookupTable& t) { MakeBrightnessAndContrastTable(t, -50, 30, 0); }},
        {"bc 40 -60 0", [](ZTLookupTable& t) { MakeBrightnessAndContrastTable(t, 40, -60, 0); }},
        {"bc 33 -7 1", [](ZTLookupTable& t) { MakeBrightnessAndContrastTable(t, 33, -7, 1); }},
        {"bc 900 -400 0", [](ZTLookupTable& t) { MakeBrightnessAndContrastTable(t, 900, -400, 0); }},
        {"post 2", [](ZTLookupTable& t) { MakePosterizeTable(t, 2); }},
        {"post 3", [](ZTLookupTable& t) { MakePosterizeTable(t, 3); }},
        {"post 7", [](ZTLookupTable& t) { MakePosterizeTable(t, 7); }},
        {"post 20", [](ZTLookupTable& t) { MakePosterizeTable(t, 20); }},
    };
    std::vector<std::string> lines;
    for (const auto& c : cases) lines.push_back(c.line);
    const auto answers = testkit::RunPython(kTableOracle, lines);
    // Stops the test here on a count mismatch, because the loop below indexes answers by case
    // number.
    ASSERT_EQ(cases.size(), answers.size());
    for (size_t k = 0; k < cases.size(); ++k) {
        ZTLookupTable table;
        cases[k].build(table);
        const auto want = FromBigEndianHex(answers[k]);
        const auto got = Entries(table);
        ASSERT_EQ(want.size(), got.size());
        // Finds the first differing entry so that a failure prints one index and two values
        // instead of whole tables. Equal tables leave first at 65536, which is what the check
        // expects.
        size_t first = 0;
        while (first < got.size() && got[first] == want[first]) ++first;
        EXPECT_EQ(got.size(), first) << cases[k].line << ": entry " << first << " is "
                                     << (first < got.size() ? got[first] : 0) << ", want "
                                     << (first < got.size() ? want[first] : 0);
    }
}

TEST(AdjustmentTablesTest, BrightnessContrastAndPosterizeEdges) {
    ZTLookupTable t;
    MakeBrightnessAndContrastTable(t, 127, 0, 0);
    // Brightness 127 gives a shift of 127 * -32767 / 127 = -32767, so the ramp starts at 32767 for
    // entry 0 and reaches 65535 at entry 32768.
    EXPECT_EQ(32767, t.Get16()[0]) << "black becomes mid grey";
    EXPECT_EQ(65535, t.Get16()[65535]);
    MakeBrightnessAndContrastTable(t, 0, 100, 0);
    // Contrast 100 gives a shift of 32767, which leaves a ramp from entry 32767 to 65535 - 32767 =
    // 32768, one entry wide.
    EXPECT_EQ(0, t.Get16()[32767]);
    EXPECT_EQ(65535, t.Get16()[32768]) << "a hard step at mid grey";
    ZTLookupTable two, other;
    MakePosterizeTable(two, 2);
    // With two levels the step is 65536 / 2 = 32768. An entry is written before the threshold is
    // tested, so entry 32768 still gets 0 and the jump to 65535 takes effect at 32769.
    EXPECT_EQ(0, two.Get16()[32768]);
    EXPECT_EQ(65535, two.Get16()[32769]);
    // Counts below 2 act as 2; with a count of 1 the level spacing 65535 / (n - 1) would divide by
    // zero.
    for (int32_t n : {-5, 0, 1}) {
        MakePosterizeTable(other, n);
        EXPECT_EQ(0, std::memcmp(two.Get16(), other.Get16(), 65536 * 2)) << n;
    }
    ZTLookupTable twenty;
    // The upper limit is 20, so 25 must give the same table.
    MakePosterizeTable(twenty, 20);
    MakePosterizeTable(other, 25);
    EXPECT_EQ(0, std::memcmp(twenty.Get16(), other.Get16(), 65536 * 2));
}

// The script yields a low, middle and high level for each channel, and the test turns them into
// tables with MakeLevelsTable. It therefore checks how the levels are chosen, not the levels curve
// itself, which is common to both sides.
TEST(AdjustmentTablesTest, ColourBalanceLevelsMatchTheFormulas) {
    // Each record is the luminosity flag, then three shadows, three midtones and three highlights.
    // The fourth record turns the range of channel 0 round: low is (100 + 40) * 255 = 35700, high
    // is 65535 - (60 + 100) * 255 = 24735, and the middle lands at 31245. That reaches the branch
    // that keeps the middle strictly between reversed ends.
    const std::vector<std::array<int32_t, 10>> records = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},          {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, -40, 20, 100, 30, -70, 5, 60, -100, 0}, {1, -40, 20, 100, 30, -70, 5, 60, -100, 0},
        {0, 100, -100, 1, -1, 100, -100, -3, 3, 100}, {1, 100, -100, 1, -1, 100, -100, -3, 3, 100},
        {0, -100, -100, -100, 100, 100, 100, 100, 100, 100},
    };
    std::vector<std::string> lines;
    for (const auto& r : records) {
        std::string line = "balance";
        for (int32_t v : r) line += " " + std::to_string(v);
        lines.push_back(line);
    }
    const auto answers = testkit::RunPython(kTableOracle, lines);
    ASSERT_EQ(records.size(), answers.size());
    for (size_t k = 0; k < records.size(); ++k) {
        const auto& v = records[k];
        SAdjustmentColorBalance balance;
        balance.preserveLuminosity = v[0];
        for (int32_t c = 0; c < 3; ++c) {
            balance.shadows[c] = v[size_t(1 + c)];
            balance.midtones[c] = v[size_t(4 + c)];
            balance.highlights[c] = v[size_t(7 + c)];
        }
        ZTLookupTable tables[3];
        MakeColorBalanceTables(tables[0], tables[1], tables[2], balance);
        std::istringstream in(answers[k]);
        for (int32_t c = 0; c < 3; ++c) {
            int32_t lo, mid, hi;
            in >> lo >> mid >> hi;
            // The script supplies the first three levels; the last two are the same for every
            // channel. Inputs from -100 to 100 keep all script levels within 0 to 65535, so the
            // casts lose nothing.
            const uint16_t levels[5] = {uint16_t(lo), uint16_t(mid), uint16_t(hi), 0, 65535};
            ZTLookupTable want;
            MakeLevelsTable(want, levels);
            EXPECT_EQ(0, std::memcmp(want.Get16(), tables[c].Get16(), 65536 * 2))
                << lines[k] << " channel " << c << " levels " << lo << " " << mid << " " << hi;
        }
    }
}

// One channel is pushed out of range in each of the three groups, and the tables must equal those
// built with 100 or -100 there.
TEST(AdjustmentTablesTest, ColourBalanceValuesBeyondTheirRangeCountAsTheEnds) {
    SAdjustmentColorBalance wild, ends;
    wild.preserveLuminosity = ends.preserveLuminosity = 0;
    // Values this large must be limited before they are multiplied by 255, since 2^30 * 255 does
    // not fit in int32_t.
    wild.shadows[0] = 1 << 30, ends.shadows[0] = 100;
    wild.midtones[1] = -(1 << 30), ends.midtones[1] = -100;
    wild.highlights[2] = 250, ends.highlights[2] = 100;
    ZTLookupTable a[3], b[3];
    MakeColorBalanceTables(a[0], a[1], a[2], wild);
    MakeColorBalanceTables(b[0], b[1], b[2], ends);
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(0, std::memcmp(a[c].Get16(), b[c].Get16(), 65536 * 2)) << c;
}

TEST(AdjustmentTablesTest, ChannelTablesRunBeforeTheMaster) {
    SAdjustmentLevels levels;
    ResetToneLevels(levels);
    // The two settings do not commute: one narrows the last pair to 0..0x7FFF, the other narrows
    // the first three to 0x4000..0xC000. Swapped lookups would thus change the red table.
    const uint16_t master[5] = {0, 0x7FFF, 0xFFFF, 0, 0x7FFF}, red[5] = {0x4000, 0x7FFF, 0xC000, 0, 0xFFFF};
    std::memcpy(levels.entries[0], master, sizeof master);
    std::memcpy(levels.entries[1], red, sizeof red);
    ZTLookupTable r, g, b, m, l;
    MakeLevelsTables(r, g, b, levels);
    MakeLevelsTable(m, master);
    MakeLevelsTable(l, red);
    for (int32_t x : {0, 0x3000, 0x5000, 0x8000, 0xB000, 0xFFFF}) {
        // The input goes through the red table first and its result indexes the master. Green,
        // left as reset, must show the master alone.
        EXPECT_EQ(m.Get16()[l.Get16()[x]], r.Get16()[x]) << x;
        EXPECT_EQ(m.Get16()[x], g.Get16()[x]) << x;
    }

    SAdjustmentCurves curves;
    ResetToneCurves(curves);
    curves.curves[0] = {2, {{0, 65535}, {65535, 0}}};  // the master inverts
    // Index 3 drives the blue table, index 0 the master.
    curves.curves[3] = {3, {{0, 0}, {32768, 60000}, {65535, 65535}}};
    MakeCurvesTables(r, g, b, curves);
    // MakeCurveTable takes points on a 0 to 1 scale while the curves record holds 0 to 65535,
    // hence the division.
    SCurvePoint points[3] = {{0, 0}, {32768 / 65535.0, 60000 / 65535.0}, {1, 1}};
    MakeCurveTable(l, 3, points, false);
    for (int32_t x : {0, 0x2000, 0x8000, 0xFFFF}) {
        // At 0x8000 the blue curve gives about 60000, so inverting afterwards yields about 5535.
        // Inverting first would look the curve up near 32767 and give about 60000 instead.
        EXPECT_EQ(65535 - l.Get16()[x], b.Get16()[x]) << x;
        EXPECT_EQ(65535 - x, r.Get16()[x]) << x;
    }
}

TEST(AdjustmentTablesTest, GradientMapSamplesTheGradation) {
    auto gradation = std::make_shared<ZTGradation>();
    gradation->Reset();
    for (int32_t i = 0; i < 2; ++i) {
        // The curve must be enabled before the next line writes through the node's curve pointer.
        // Straight curves make the gradient an even ramp, so 8-bit entry j stays within 1 of j.
        SetNodeCurveEnabled(*gradation->GetNode(i), true);
        *gradation->GetNode(i)->curve = {{0, 0}, {1, 1}};
    }
    ZTLookupTable r, g, b;
    MakeGradientMapTables(r, g, b, gradation);
    for (int32_t j = 0; j < 256; ++j) {
        EXPECT_LE(std::abs(int32_t(r.Get8()[j]) - j), 1) << j;
        EXPECT_EQ(r.Get8()[j], b.Get8()[j]);
    }
    // With both ends the same red, each position has one colour, which makes exact checks
    // possible.
    gradation->GetNode(0)->color.SetRGB8(255, 0, 0);
    gradation->GetNode(1)->color.SetRGB8(255, 0, 0);
    MakeGradientMapTables(r, g, b, gradation);
    EXPECT_EQ(255, r.Get8()[0]);
    EXPECT_EQ(0, g.Get8()[128]);
    SGradationTableVector samples;
    gradation->BuildPlainTable(256, samples);
    // Sample 100 of 256 corresponds to 16-bit entry 100 * 257 = 25700, as 255 * 257 = 65535. The
    // shift keeps the upper 16 bits of the sample's channel.
    EXPECT_EQ(samples[100].red >> 16, r.Get16()[100 * 257]);
    ZTLookupTable untouched = r;
    MakeGradientMapTables(r, g, b, nullptr);
    EXPECT_EQ(0, std::memcmp(untouched.Get16(), r.Get16(), 65536 * 2)) << "no gradation keeps the tables";
}
