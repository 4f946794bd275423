// Tone lookup tables, curves and levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/color/ZTToneCurves.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

// The tables from the formulas, written independently: one line of 65536 hex values per table.
const char* kModel = R"PY(
import sys

def interpolate(count, pts, n):
    vals = [0] * n
    if count < 2:
        return vals
    d = abs(int(pts[-1][0] - pts[0][0])) / (n - 1)
    if d <= 0:
        return vals
    if count == 2:
        (x0, y0), (x1, y1) = pts
        x = 0.0
        for i in range(n):
            y = y0 if x1 == x0 else y0 + (y1 - y0) / (x1 - x0) * (x - x0)
            vals[i] = int(y + 0.5) & 0xFFFF
            x += d
        return vals
    first = True
    last = 0
    origin = px = py = 0.0
    for s in range(1, count - 1):
        a, b, c = pts[s - 1], pts[s], pts[s + 1]
        if s == 1:
            a = (2 * pts[0][0] - pts[1][0], 2 * pts[0][1] - pts[1][1])
        if s == count - 2:
            c = (2 * pts[-1][0] - pts[-2][0], 2 * pts[-1][1] - pts[-2][1])
        for j in range(33):
            t = j / 32.0
            b0 = (1 - t) * (1 - t) / 2
            b1 = t - t * t + 0.5
            b2 = t * t / 2
            X = b0 * a[0] + b1 * b[0] + b2 * c[0]
            Y = b0 * a[1] + b1 * b[1] + b2 * c[1]
            if first:
                first = False
                origin, px, py = X, X, Y
                continue
            lo = min(X, px)
            span = abs(X - px)
            step = 0
            while step * d <= span:
                o = step * d
                k = int((lo + o - origin) / d + 0.5)
                if 0 <= k < n:
                    v = py if X == px else py + (Y - py) / (X - px) * (lo + o - px)
                    vals[k] = int(v + 0.5) & 0xFFFF
                    for i in range(last + 1, k):
                        vals[i] = vals[k]
                    last = k
                step += 1
            px, py = X, Y
    return vals

def curve_table(record, complement):
    count = min(record[0], 32)
    pts = [(record[1 + 2 * k] / 65535.0, record[2 + 2 * k] / 65535.0) for k in range(count)]
    if count < 2:
        vals = list(range(65536))
    else:
        scaled = [(min(x * 65535, 65535.0), min(y * 65535, 65535.0)) for x, y in pts]
        vals = interpolate(count, scaled, 65536)
        if pts[0][1] <= 0:
            vals[0] = 0
        if pts[-1][1] >= 1.0:
            vals[65535] = 65535
    if complement:
        vals = [65535 - v for v in vals]
    return vals

def levels_table(e):
    b, m, w, ob, ow = e
    g = 1.0
    if w != b:
        r = (m - b) / (w - b)
        best = 0.5
        for i in range(1, 65536):
            p = 0.000244140625 * i
            try:
                dist = abs(r ** p - 0.5)
            except (ValueError, ZeroDivisionError):
                continue
            if isinstance(dist, complex):
                continue
            if dist < best:
                best, g = dist, p
    clamp = lambda v, a, z: max(a, min(z, v))
    b, w, ob, ow = clamp(b, 0, 65536), clamp(w, 0, 65536), clamp(ob, 0, 65536), clamp(ow, 0, 65536)
    g = clamp(g, 0.1, 9.99)
    vals = [0] * 65536
    for v in range(0, min(b, 65535) + 1):
        vals[v] = ob
    for v in range(b + 1, min(w, 65536)):
        vals[v] = clamp(int(ob + (ow - ob) * ((v - b) / (w - b)) ** g + 0.5), 0, 65536) & 0xFFFF
    for v in range(w, 65536):
        vals[v] = ow
    return vals

def compose(t, other):
    return [other[e] for e in t]

def mirror(t):
    return [65535 - t[65535 - x] for x in range(65536)]

lines = [list(map(int, l.split())) for l in sys.stdin.read().splitlines() if l.strip()]
cmyk = lines[0][0] == 1
curves = lines[1:6]
levels = lines[6:11]
tables = [curve_table(curves[i], cmyk) for i in range(5)]
m = 5 if cmyk else 4
for i in range(1, m):
    tables[i] = compose(tables[i], tables[0])
temp = [levels_table(levels[i]) for i in range(5)]
if cmyk:
    temp = [mirror(t) for t in temp]
for i in range(1, m):
    temp[i] = compose(temp[i], temp[0])
for i in range(1, m):
    tables[i] = compose(tables[i], temp[i])
for t in tables:
    print(''.join('%04x' % v for v in t))
)PY";

// Writes four digits an entry, highest first, to match the model's %04x: 0x1234 becomes "1234".
// The table is taken by non-const reference because reading may first have to create its storage.
std::string TableHex(ZTLookupTable& t) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(65536 * 4);
    const uint16_t* v = t.Get16();
    for (int i = 0; i < 65536; ++i)
        for (int shift = 12; shift >= 0; shift -= 4) s += digits[(v[i] >> shift) & 15];
    return s;
}

// A negative count means the number of points given. A caller can pass a larger one to state more
// points than the record stores; only the first 32 are copied.
void SetCurve(SToneCurves& c, int record, std::vector<std::pair<int, int>> points, int count = -1) {
    // Clearing the record first leaves unused points at zero, whatever the reset or an earlier
    // call put there.
    std::memset(&c.curves[record], 0, sizeof c.curves[record]);
    c.curves[record].count = uint16_t(count < 0 ? int(points.size()) : count);
    for (size_t k = 0; k < points.size() && k < 32; ++k) {
        c.curves[record].points[k][0] = uint16_t(points[k].first);
        c.curves[record].points[k][1] = uint16_t(points[k].second);
    }
}

std::vector<std::string> ModelLines(bool cmyk, const SToneCurves& curves, const SToneLevels& levels) {
    std::vector<std::string> in;
    in.push_back(cmyk ? "1" : "0");
    for (int i = 0; i < 5; ++i) {
        std::ostringstream line;
        line << curves.curves[i].count;
        // Every stored point is written, also those past the count; the model reads the count
        // first and takes only that many pairs, at most 32.
        for (const auto& p : curves.curves[i].points) line << ' ' << p[0] << ' ' << p[1];
        in.push_back(line.str());
    }
    for (int i = 0; i < 5; ++i) {
        std::ostringstream line;
        for (uint16_t v : levels.entries[i]) line << v << ' ';
        in.push_back(line.str());
    }
    return in;
}

} // namespace

TEST(LookupTable, SetFillsTheRestWithTheIndexAndDerivesTheByteTable) {
    std::vector<uint16_t> values(100, 7);
    ZTLookupTable t;
    EXPECT_FALSE(t.HasStorage());
    t.Set(values.data(), 100);
    EXPECT_EQ(t.Get16()[99], 7);
    // Entries from 100 on were not supplied and must map to themselves, up to the very last one.
    for (int i : {100, 101, 5000, 65535}) EXPECT_EQ(t.Get16()[i], i);
    std::vector<uint16_t> all(65536);
    for (int i = 0; i < 65536; ++i) all[size_t(i)] = uint16_t(i);
    all[0x8080] = 0x1234;
    // The count is larger than the table, and only 65536 values stand behind the pointer, so Set
    // has to stop at the table's end.
    t.Set(all.data(), 70000);
    // Byte entry 0x80 follows the 16-bit entry at 0x8080, that is 0x80 * 257, and 0x1234 comes out
    // as 0x12. Its neighbour 0x81 follows 0x8181, which was left as the identity.
    EXPECT_EQ(t.Get8()[0x80], 0x12);
    EXPECT_EQ(t.Get8()[0x81], 0x81);
}

TEST(LookupTable, CopiesShareUntilOneWrites) {
    ZTLookupTable a;
    EXPECT_EQ(a.Get16()[1234], 1234);  // identity made on first read
    EXPECT_EQ(a.Get8()[200], 200);
    ZTLookupTable b(a);
    // Equal pointers show that the copy shares the storage and did not duplicate it.
    EXPECT_EQ(a.Get16(), b.Get16());
    std::vector<uint16_t> zeros(65536, 0);
    // Writing to b must give it storage of its own first, or a would turn to zeros as well.
    b.Set(zeros.data(), 65536);
    EXPECT_EQ(a.Get16()[1234], 1234);
    EXPECT_EQ(b.Get16()[1234], 0);
    ZTLookupTable none, other;
    other.Set(zeros.data(), 65536);
    // A table without storage reads as the identity, yet Compose and Mirror leave it without
    // storage, even though other maps everything to zero.
    none.Compose(other);
    EXPECT_FALSE(none.HasStorage());
    none.Mirror();
    EXPECT_FALSE(none.HasStorage());
}

TEST(LookupTable, ComposeAppliesThisTableFirstAndMirrorReflects) {
    std::vector<uint16_t> half(65536), plus(65536);
    for (int i = 0; i < 65536; ++i) {
        half[size_t(i)] = uint16_t(i / 2);
        // The minimum keeps the last ten entries at 65535; without it the cast to 16 bits would
        // wrap them round to small values.
        plus[size_t(i)] = uint16_t(std::min(i + 10, 65535));
    }
    ZTLookupTable a, b;
    a.Set(half.data(), 65536);
    b.Set(plus.data(), 65536);
    a.Compose(b);
    // 1000 is halved to 500 and then raised to 510; the opposite order would give 1010 / 2 = 505.
    EXPECT_EQ(a.Get16()[1000], 510);
    b.Mirror();
    // Mirror reflects both axes, so entry x becomes 65535 minus the old entry at 65535 - x. Here
    // entry 0 is 65535 - 65535 = 0 and entry 65535 is 65535 - 10 = 65525.
    EXPECT_EQ(b.Get16()[0], 65535 - plus[65535]);
    EXPECT_EQ(b.Get16()[65535], 65535 - plus[0]);
}

TEST(ToneTables, ResetSettingsGiveIdentities) {
    SToneCurves curves;
    SToneLevels levels;
    ResetToneCurves(curves);
    ResetToneLevels(levels);
    for (bool cmyk : {false, true}) {
        ZTLookupTable tables[5];
        BuildToneTables(tables, cmyk, curves, levels);
        // Table 0 is left out because in the CMYK form it is a complement, 65535 - v. The others
        // become identities there by passing through two complements: 65535 - (65535 - v) = v. The
        // step of 97 samples the range to keep the loop short.
        for (int i = 1; i <= (cmyk ? 4 : 3); ++i)
            for (int v = 0; v < 65536; v += 97) ASSERT_EQ(tables[i].Get16()[v], v) << cmyk << " table " << i;
    }
}

TEST(ToneTables, LevelsGammaAndClipping) {
    std::vector<uint16_t> v(65536);
    // The five values are input black, midpoint and white, then output black and white. The
    // midpoint 32767 lies almost halfway, so the gamma search settles on 1 and nothing changes.
    const uint16_t identity[5] = {0, 32767, 65535, 0, 65535};
    ComputeLevelsCurve(v.data(), identity);
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(v[size_t(i)], i);
    // The midpoint is a quarter of the range, and 0.25 to the power 0.5 is 0.5, so the gamma is
    // 0.5 and entry 16384 rises to 32768.
    const uint16_t brighter[5] = {0, 16384, 65535, 0, 65535};
    ComputeLevelsCurve(v.data(), brighter);
    EXPECT_EQ(v[16384], uint16_t(0 + 65535 * std::pow(16384.0 / 65535.0, 0.5) + 0.5));
    EXPECT_GT(v[16384], 32000);
    const uint16_t clipped[5] = {1000, 30000, 60000, 5000, 50000};
    ComputeLevelsCurve(v.data(), clipped);
    // Inputs up to and including black take the output black, and inputs from white on take the
    // output white; both limits belong to the flat parts.
    for (int i : {0, 500, 1000}) EXPECT_EQ(v[size_t(i)], 5000);
    for (int i : {60000, 62000, 65535}) EXPECT_EQ(v[size_t(i)], 50000);
    // The first entry past black may equal the output black after rounding but must not drop below
    // it.
    EXPECT_GT(v[1001], 5000 - 1);
}

TEST(ToneTables, CurvesFallingBackInXWriteOnlyInsideTheTable) {
    // The table under test is the middle eight values; the four on each side are guards that must
    // keep 0xAAAA.
    std::vector<uint16_t> values(16, 0xAAAA);
    // The x range of 61000 - 60000 spread over 7 steps makes about 143 a step, counted from 60000.
    // The dip to x = 75 between the middle points therefore asks for an index near -419, which has
    // to be dropped.
    SCurvePoint scaled[4] = {{60000, 0}, {100, 65535}, {50, 100}, {61000, 500}};
    EXPECT_TRUE(InterpolateCurve(4, values.data() + 4, scaled, 8));
    for (int i : {0, 1, 2, 3, 12, 13, 14, 15}) EXPECT_EQ(values[size_t(i)], 0xAAAA) << i;
    // Both points have the same x, so the step would be zero and the function reports failure.
    SCurvePoint flat[2] = {{100, 0}, {100, 65535}};
    EXPECT_FALSE(InterpolateCurve(2, values.data(), flat, 8));
}

TEST(ToneTables, RecordsRoundTripThroughTheirStreamForms) {
    SToneCurves curves;
    SToneLevels levels;
    ResetToneCurves(curves);
    ResetToneLevels(levels);
    SetCurve(curves, 3, {{0, 100}, {30000, 40000}, {65535, 60000}});
    levels.entries[2][1] = 20000;
    auto stream = std::make_shared<ZTDataStream>();
    {
        // The writer lives in its own block, so it is gone before the stream is measured and read.
        ZTExportStream out(stream);
        WriteToneCurves(curves, out);
        WriteToneLevels(levels, out);
    }
    // A curve record takes 2 bytes of count and 32 points of 4 bytes, 130 in all, and 32 of them
    // make 4160. A levels record is five 16-bit values, so 32 of those make 320.
    ASSERT_EQ(stream->GetSize(), 4160 + 320);
    // Record 3 starts at byte 390, with the high byte of its count; the low byte at 391 holds the
    // 3.
    EXPECT_EQ(stream->GetBytes()[3 * 130 + 1], 3);  // big-endian count of record 3
    SToneCurves c2;
    SToneLevels l2;
    ZTImportStream in(stream);
    // The records carry no marker that is checked here, so the reads must follow the order of the
    // writes: the levels begin where the curves end.
    ReadToneCurves(c2, in);
    ReadToneLevels(l2, in);
    EXPECT_EQ(std::memcmp(&c2, &curves, sizeof c2), 0);
    EXPECT_EQ(std::memcmp(&l2, &levels, sizeof l2), 0);
    ZTImportStream again(stream);
    // Only 20 bytes remain from here, enough for two levels records, so the read runs out at the
    // third and must throw.
    again.Seek(4160 + 300);
    EXPECT_THROW(ReadToneLevels(l2, again), ZTException);
}

// The five tables against a model written from the formulas, in both forms, exactly.
TEST(ToneTables, BuiltTablesMatchTheModel) {
    SToneCurves curves;
    SToneLevels levels;
    ResetToneCurves(curves);
    ResetToneLevels(levels);
    // Curve 0 is applied after each of the other channel curves, so its shape shows up in their
    // tables too.
    SetCurve(curves, 0, {{0, 3000}, {20000, 30000}, {65535, 62000}});
    // The first y is 0 and the last is 65535, which makes the builder pin the end entries to
    // exactly these values.
    SetCurve(curves, 1, {{0, 0}, {10000, 20000}, {25000, 24000}, {40000, 50000}, {65535, 65535}});
    // Two points take the straight-line branch, here falling from left to right.
    SetCurve(curves, 2, {{5000, 65535}, {60000, 0}});
    std::vector<std::pair<int, int>> many;
    for (int k = 0; k < 32; ++k) many.push_back({k * 2114, (k * k * 67) % 65536});
    // The record claims 40 points but stores 32, so the count must be cut to 32 before the last
    // point is looked up.
    SetCurve(curves, 3, many, 40);
    // The x values go back twice, so stretches of the curve overwrite entries set by earlier ones,
    // and the order of writing decides the result.
    SetCurve(curves, 4, {{30000, 1000}, {10000, 50000}, {50000, 20000}, {40000, 65535}});
    // Besides plain settings these cover a reversed output range, black equal to white, where no
    // ratio can be formed and gamma stays 1, and black above white. In that last record the white
    // part is filled last, so entries from 300 on are 65535 and those below are 0.
    const uint16_t entries[5][5] = {{0, 30000, 65535, 0, 65535},
                                    {2000, 20000, 60000, 1000, 64000},
                                    {0, 50000, 65535, 65535, 0},
                                    {30000, 30000, 30000, 100, 60000},
                                    {500, 400, 300, 0, 65535}};
    std::memcpy(levels.entries, entries, sizeof entries);
    for (bool cmyk : {false, true}) {
        ZTLookupTable tables[5];
        BuildToneTables(tables, cmyk, curves, levels);
        const auto lines = testkit::RunPython(kModel, ModelLines(cmyk, curves, levels));
        ASSERT_EQ(lines.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            const std::string got = TableHex(tables[i]);
            if (got != lines[size_t(i)]) {
                // at counts hex digits, four to an entry: a difference at digit 4098 belongs to
                // entry 1024, whose text starts at 4098 / 4 * 4 = 4096.
                size_t at = 0;
                while (at < got.size() && got[at] == lines[size_t(i)][at]) ++at;
                // A non-fatal failure, so the remaining tables are still compared; it prints only
                // the first differing entry instead of two strings of 262144 digits.
                ADD_FAILURE() << (cmyk ? "CMYK" : "RGB") << " table " << i << " differs first at entry " << at / 4
                              << ": " << got.substr(at / 4 * 4, 4) << " against " << lines[size_t(i)].substr(at / 4 * 4, 4);
            }
        }
    }
}
