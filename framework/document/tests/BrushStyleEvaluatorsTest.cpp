// The per-dab evaluators of a brush style: the worked cases, and a Python model over random styles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/brush/SBrushDab.h"
#include "framework/document/brush/SStrokePoint.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTVectorDraw.h"
#include "framework/document/tests/BrushTestKit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace brushtest;
using E = ZTBrushParameterEffector;

// Fixture for the evaluator tests. GoogleTest builds a new one for each test, so the file behind
// the styles is not carried over from one test to the next.
class BrushStyleEvaluatorsTest : public BrushTest {
protected:
    // Flags of exactly 1 mean switched on with no input driving the value, so the size passed to
    // an evaluator is used as given. The worked numbers below rely on that.
    std::shared_ptr<ZTBrushStyle> NewStyle() {
        auto style = ZTBrushStyle::Create(file.owner);
        style->sizeEffector.SetFlags(1);
        return style;
    }
    // Has to outlive the calls to NewStyle, which hands its owner to each style it creates.
    BrushFile file;
};

// Each block starts from a fresh style, so settings made for one evaluator cannot leak into the
// numbers of the next. Within a block the settings do accumulate, and the order of the lines
// matters.
TEST_F(BrushStyleEvaluatorsTest, WorkedCases) {
    ZTBrushDabInput in;
    auto s = NewStyle();
    // Sizes have a floor of 0.1, so 0.05 comes back as 0.1. Style flag 0x08 raises the floor to
    // 0.51: 0.3 is lifted to it, while 0.6 is already above and passes unchanged.
    EXPECT_EQ(s->GetDabSize(in, 0.05), 0.1);
    s->styleFlag |= 0x08;
    EXPECT_EQ(s->GetDabSize(in, 0.3), 0.51);
    EXPECT_EQ(s->GetDabSize(in, 0.6), 0.6);

    s = NewStyle();
    // The stroke size has its own floor of 1. Once spraying is on, the spray size of 40 is
    // returned in place of the 3 passed in.
    EXPECT_EQ(s->GetStrokeSize(0.5), 1.0);
    s->sprayFlag = 1;
    s->spraySizeBase = 40;
    EXPECT_EQ(s->GetStrokeSize(3), 40.0);

    s = NewStyle();
    s->antiAlias = 2;
    // With the last argument 0, antialiasing pulls the extent inwards by a quarter of a width that
    // is 2.5 for level 2: 10 - 0.25 * 2.5 = 9.375.
    EXPECT_DOUBLE_EQ(s->GetDabExtent(in, 10, 0), 9.375);
    s->hardness = 0.5;
    // With the last argument 1 the result is an outer bound that grows as the dab softens: the
    // factor is 1.5 - 0.5 * hardness, here 1.25, giving 12.5.
    EXPECT_DOUBLE_EQ(s->GetDabExtent(in, 10, 1), 12.5);
    ZTBrushDabInput half;
    // The sixth input value scales the size: 1.5 * 0.5 = 0.75, which is then raised to the
    // extent's minimum of 1.
    half.values[5] = 0.5;
    s->antiAlias = 0;
    EXPECT_DOUBLE_EQ(s->GetDabExtent(half, 1.5, 0), 1.0);

    s = NewStyle();
    s->sizeEffector.SetFlags(1);
    // The thickness effector is still off here, so the dab is round and the offset is the
    // direction turned by a quarter: (w * dy, -w * dx) with w = 10 gives (0, -10).
    auto offset = s->GetEdgeOffset(in, 10, 1, 0, 1);
    EXPECT_DOUBLE_EQ(offset.x, 0);
    EXPECT_DOUBLE_EQ(offset.y, -10);
    s->thicknessEffector.SetFlags(1);
    // The dab is now an ellipse with half axes 10 and 5 at angle 0. Moving along y, its widest
    // point sideways lies on the short axis, hence x = 5.
    s->thicknessBase = 0.5;
    s->rotationEffector = 1;
    offset = s->GetEdgeOffset(in, 10, 0, 1, 1);
    EXPECT_NEAR(offset.x, 5, 1e-12);
    EXPECT_NEAR(offset.y, 0, 1e-12);
    // A zero direction has no side to offset to, and the elliptical path must return zero instead
    // of dividing by a zero length.
    offset = s->GetEdgeOffset(in, 10, 0, 0, 1);
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, 0);

    s = NewStyle();
    // Bit 0 switches rotation on and 0x40 adds the stroke direction: 350 + 20 = 370, wrapped to
    // 10.
    s->rotationEffector = 0x41;
    s->rotationBase = 350;
    ZTBrushDabInput dir;
    dir.direction = 20;
    EXPECT_DOUBLE_EQ(s->GetRotation(dir), 10);

    s = NewStyle();
    // At full hardness no size counts as large unless other settings change the rule. Below it the
    // limit is 600 and is exclusive, so 600 gives 0 and 601 gives 1.
    for (double size : {1.0, 600.0, 601.0, 1e6}) EXPECT_EQ(s->IsLargeDab(size, 0), 0) << size;
    s->hardness = 0.5;
    EXPECT_EQ(s->IsLargeDab(601, 0), 1);
    EXPECT_EQ(s->IsLargeDab(600, 0), 0);
    s->sizeEffector.SetFlags(0x11);
    // With input 0x10 driving the size, a minimum below 0.2 rules out a large dab. The comparison
    // is strict and made in float precision, so exactly 0.2f still passes.
    s->sizeEffector.SetMinimum(0, 0.2f);
    EXPECT_EQ(s->IsLargeDab(601, 0), 1);
    s->sizeEffector.SetMinimum(0, 0.19f);
    EXPECT_EQ(s->IsLargeDab(601, 0), 0);

    s = NewStyle();
    // Antialiasing has to be off first, because it alone refuses a solid stroke when the argument
    // is 0. Each setting below is then broken and restored in turn, so that a 0 has a single
    // cause.
    s->antiAlias = 0;
    EXPECT_EQ(s->CanDrawAsSolidStroke(0), 1);
    s->flowBase = 0.99;
    EXPECT_EQ(s->CanDrawAsSolidStroke(0), 0);
    s->flowBase = 1.0;
    s->sizeEffector.SetFlags(0x81);
    EXPECT_EQ(s->CanDrawAsSolidStroke(0), 0);
    s->sizeEffector.SetFlags(1);
    s->antiAlias = 2;
    EXPECT_EQ(s->CanDrawAsSolidStroke(0), 0);
    // An argument of 1 lifts the antialiasing condition, so the same style is accepted.
    EXPECT_EQ(s->CanDrawAsSolidStroke(1), 1);

    s = NewStyle();
    s->blurEffector.SetFlags(1);
    s->waterColorType = 1;
    s->styleFlag |= 0x2000;
    s->blurBase = 0.7;
    // The same mix is passed to all three calls, so the last expectation also proves that a blur
    // of 0.7 left by the call before is overwritten with 0.
    ZTBrushColorMix mix;
    SBrushRandomState state;
    s->GetColorMixValues(in, 0, mix, state);
    EXPECT_EQ(mix.styleBlur, 1);
    EXPECT_EQ(mix.blur, 0.0);
    s->styleFlag &= ~0x2000u;
    s->GetColorMixValues(in, 0, mix, state);
    EXPECT_EQ(mix.styleBlur, 0);
    EXPECT_EQ(mix.blur, 0.7);
    s->GetColorMixValues(in, 1, mix, state);
    EXPECT_EQ(mix.blur, 0.0);

    ZTBrushLastDab last;
    last.x = 3;
    last.quadrant = 2;
    last.Reset();
    EXPECT_EQ(last.x, 0);
    EXPECT_EQ(last.quadrant, 0);
}

// A stored rotation outside the circle, or not a number, is read in range by the table lookup.
TEST_F(BrushStyleEvaluatorsTest, StoredRotationsAreReadInRange) {
    auto s = NewStyle();
    // A thickness below 1 is needed for the rotation to count at all: a round dab takes a shortcut
    // that never looks the angle up.
    s->thicknessEffector.SetFlags(1);
    s->thicknessBase = 0.5;
    s->rotationEffector = 1;
    ZTBrushDabInput in;
    struct Case {
        double stored, equivalent;
    };
    // Whole turns are removed and negatives lifted, so 725 becomes 5 and -30 becomes 330. Values
    // that are not finite count as 0. The 0 paired with -1e300 is only a filler, as that case is
    // not compared.
    const Case cases[] = {{725, 5}, {-30, 330}, {std::numeric_limits<double>::quiet_NaN(), 0}, {360, 0},
                          {std::numeric_limits<double>::infinity(), 0}, {-1e300, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        s->rotationBase = c.stored;
        // A unit direction off both axes makes both components of the offset depend on the angle,
        // so a wrong table entry shows up in x or y.
        const auto got = s->GetEdgeOffset(in, 10, 0.6, 0.8, 1);
        s->rotationBase = c.equivalent;
        const auto want = s->GetEdgeOffset(in, 10, 0.6, 0.8, 1);
        if (c.stored == -1e300) {
            // Far from the circle fmod still lands inside it; only finiteness is asked.
            EXPECT_TRUE(std::isfinite(got.x) && std::isfinite(got.y));
            continue;
        }
        EXPECT_NEAR(got.x, want.x, 1e-9);
        EXPECT_NEAR(got.y, want.y, 1e-9);
    }
}

// Linear congruential generator returning bits 16 to 30 of the state, a value from 0 to 32767. The
// multiplication wraps modulo 2^32, which is well defined for unsigned types, so a seed gives the
// same sequence on every platform.
uint32_t Next(uint32_t& seed) {
    seed = seed * 1103515245u + 1234567u;
    return (seed >> 16) & 0x7FFF;
}

// Steps of 1/32768 from 0 up to but not including 1, so a scaled range never reaches its upper
// end.
double Uniform(uint32_t& seed) { return Next(seed) / 32768.0; }

// Random styles and inputs through GetDabSize, GetDabExtent, GetEdgeOffset, GetEndFactors, IsLargeDab and
// CanDrawAsSolidStroke, against a Python model written from the rules.
TEST_F(BrushStyleEvaluatorsTest, AgreeWithAModelOverRandomStyles) {
    uint32_t seed = 2026;
    // Repeating a value in the list raises its odds. Where two draws share one expression, their
    // order is up to the compiler. That is harmless, because the model receives the drawn values
    // and not the seed.
    auto pick = [&](std::initializer_list<uint32_t> v) { return *(v.begin() + Next(seed) % v.size()); };
    auto effector = [&](E& e) {
        // The mix covers off (0), plain (1), single inputs and combinations. 0x40 has an input but
        // lacks bit 0: thickness and flow then count as off, while the size still applies it.
        e.SetFlags(pick({0, 1, 0x41, 0x81, 0x101, 0x141, 0x40, 0x11, 0x1C1, 0x21}));
        // Minimums run from 0 to just under 0.3, so they fall on both sides of the 0.2 cutoff in
        // IsLargeDab.
        for (int32_t i = 0; i < 5; ++i) e.SetMinimum(i, float(pick({0, 1, 2, 3, 4}) * 0.05 + Uniform(seed) * 0.1));
    };
    std::vector<std::string> lines;
    std::vector<std::vector<double>> results;
    char buf[160];
    for (int32_t n = 0; n < 2000; ++n) {
        auto s = NewStyle();
        s->styleFlag = pick({0xC000, 0x4000, 0xC002, 0xC004, 0xC008, 0xC010, 0xC030, 0xC040, 0xC050, 0x8000}) |
                       pick({0, 0x4, 0x8, 0x40});
        s->antiAlias = int32_t(Next(seed) % 5);
        s->hardness = pick({0, 1}) ? 1.0 : Uniform(seed);
        // About a third each of 0.99, 1.0 and a random flow. Random values alone would practically
        // never meet the near-1 flow that a solid stroke requires.
        s->flowBase = pick({0, 1, 2}) == 0 ? 0.99 : pick({0, 1}) ? 1.0 : Uniform(seed);
        s->autoIntervalType = int32_t(Next(seed) % 4);
        s->intervalBase = Uniform(seed);
        s->thicknessBase = Uniform(seed) * 1.2;
        // Half the styles get an angle from -400 to 800, so wrapping is exercised in both
        // directions.
        s->rotationBase = pick({0, 1}) ? 0.0 : Uniform(seed) * 1200 - 400;
        s->rotationEffector = pick({0, 1, 0x11, 0x21, 0x41, 0x81, 0x40, 0xF1, 0x1});
        s->rotationInSprayBase = pick({0, 1}) ? 0.0 : 5e-9 + Uniform(seed) * 90;
        s->rotationEffectorInSpray = pick({0, 1, 0x41, 0x101, 0x201, 0x81, 0x1});
        s->sprayFlag = pick({0, 1, 3, 2});
        s->spraySizeBase = 1 + Uniform(seed) * 50;
        s->useWaterColor = pick({0, 1});
        s->waterColorType = int32_t(pick({0, 1}));
        s->waterEdgeFlag = pick({0, 1});
        s->texture.flag = pick({0, 0, 1});
        s->subColorBase = pick({0, 0, 1}) * 0.5;
        effector(s->sizeEffector);
        effector(s->spraySizeEffector);
        effector(s->thicknessEffector);
        effector(s->flowEffector);
        effector(s->opacityEffector);
        effector(s->subColorEffector);
        ZTBrushDabInput in;
        for (double& v : in.values) v = Uniform(seed) * 1.5;
        // This value is an angle in degrees that gets added to the rotation base, so it replaces
        // the 0 to 1.5 drawn for it in the loop.
        in.values[3] = Uniform(seed) * 360;
        in.direction = Uniform(seed) * 360;
        in.flags = uint8_t(Next(seed) % 4);
        // The three scales reach the size floors near 0.1 and 0.51, ordinary sizes, and the
        // large-dab limits of 300 to 600.
        const double size = 0.05 + Uniform(seed) * pick({1, 10, 700});
        const int32_t plain = int32_t(Next(seed) % 2);
        double dx = 0, dy = 0;
        // One direction in four stays zero, to reach the early return of the elliptical path.
        if (pick({0, 1, 1, 1})) {
            const double a = Uniform(seed) * 6.283185307179586;
            dx = std::cos(a);
            dy = std::sin(a);
        }
        std::string line;
        auto add = [&](double v) {
            // Seventeen significant digits bring a double back exactly, so the model computes on
            // the same inputs bit for bit.
            std::snprintf(buf, sizeof buf, "%.17g ", v);
            line += buf;
        };
        // The order is a contract with the script, which unpacks by position: 18 settings, six
        // effectors of six numbers each, seven input values and six trailing numbers. A field
        // added here must be added there at the same place.
        for (double v : {double(s->styleFlag), double(s->antiAlias), s->hardness, s->flowBase,
                         double(s->autoIntervalType), s->intervalBase, s->thicknessBase, s->rotationBase,
                         double(s->rotationEffector), s->rotationInSprayBase, double(s->rotationEffectorInSpray),
                         double(s->sprayFlag), s->spraySizeBase, double(s->useWaterColor), double(s->waterColorType),
                         double(s->waterEdgeFlag), double(s->texture.flag), s->subColorBase})
            add(v);
        for (const E* e : {&s->sizeEffector, &s->spraySizeEffector, &s->thicknessEffector, &s->flowEffector,
                           &s->opacityEffector, &s->subColorEffector}) {
            add(e->GetFlags());
            for (int32_t i = 0; i < 5; ++i) add(e->GetMinimum(i));
        }
        for (double v : in.values) add(v);
        for (double v : {in.direction, double(in.flags), size, double(plain), dx, dy}) add(v);
        lines.push_back(line);

        std::vector<double> r;
        r.push_back(s->GetDabSize(in, size));
        r.push_back(s->GetDabExtent(in, size, 0));
        r.push_back(s->GetDabExtent(in, size, 1));
        // With 0 the offset is measured from GetDabExtent, with 1 from GetDabSize.
        for (int32_t use : {0, 1}) {
            const auto o = s->GetEdgeOffset(in, size, dx, dy, use);
            r.push_back(o.x);
            r.push_back(o.y);
        }
        double sf = 0, ff = 0;
        s->GetEndFactors(in, sf, ff);
        r.push_back(sf);
        r.push_back(ff);
        r.push_back(s->IsLargeDab(size, plain));
        r.push_back(s->CanDrawAsSolidStroke(plain));
        r.push_back(s->GetThickness(in));
        r.push_back(s->GetRotation(in));
        results.push_back(r);
    }
    // The model interpolates a sine table of whole degrees instead of calling sin, since exact
    // sines would differ by more than the tolerance. The cosine reads the same table 90 entries
    // on, up to index 450 for angles just under 360. Only inputs 0x40 and 0x100 scale a value: a
    // minimum of 0.2 and an input of 0.5 give 0.2 + 0.5 * 0.8 = 0.6.
    const auto answers = testkit::RunPython(R"PY(
import sys, math
T = [math.sin(i * math.pi / 180.0) for i in range(452)]
def sincos(a):
    i = int(a); f = a - i
    return T[i] + f * (T[i + 1] - T[i]), T[i + 90] + f * (T[i + 91] - T[i + 90])
def table_deg(a):
    if not math.isfinite(a): return 0.0
    if a >= 360 or a < 0:
        a = math.fmod(a, 360.0)
        if a < 0: a += 360
        if a >= 360: a -= 360
    return a
def norm(a):
    while a > 360: a -= 360
    while a < 0: a += 360
    return a
class Eff:
    def __init__(s, f, m): s.f = int(f); s.m = m
    def on(s): return s.f & 1
    def plain(s): return s.f == 1
    def apply(s, base, v):
        r = base
        # Curves have no graphs in these styles and are skipped; no random without a state.
        if s.f & 0x40: r = r * (s.m[2] + (1 - v[2]) * (1 - s.m[2]))
        if s.f & 0x100: r = r * (s.m[4] + (1 - s.m[4]) * v[4])
        return r
    def mono(s): return (1 if s.f & 0x40 else 0) + (1 if s.f & 0x100 else 0) < 2
    def src(s, bits):
        for i, b in enumerate((0x10, 0x20, 0x40, 0x80, 0x100)):
            if bits & b: return s.m[i]
        return 0.0
for line in sys.stdin:
    a = [float(x) for x in line.split()]
    (sf, aa, hard, flowb, ait, ib, thb, rotb, rote, rsb, rse, spf, ssb, uwc, wct, wef, tf, scb) = a[:18]
    sf = int(sf); aa = int(aa); rote = int(rote); rse = int(rse); spf = int(spf); wef = int(wef); tf = int(tf)
    k = 18
    effs = []
    for j in range(6):
        effs.append(Eff(a[k], a[k + 1:k + 6])); k += 6
    size_e, spray_e, thick_e, flow_e, opac_e, sub_e = effs
    v = a[k:k + 7]; k += 7
    direction, flags, size, plain, dx, dy = a[k:k + 6]
    flags = int(flags); plain = int(plain)
    def dab_size(size):
        w = size if (size_e.f == 1 or flags & 1) else size_e.apply(size, v)
        w = w * v[5]
        if (sf & 8) and w < 0.51: return 0.51
        if w < 0.1: return 0.1
        return w
    def extent(size, bound):
        if size_e.f == 1 or flags & 1: q = size
        elif bound: q = size_e.apply(size, v) if size_e.mono() else size
        else:
            q = size_e.apply(size, v)
            if size_e.f & 0x80: q = q * (1 - 0.3 * (1 - size_e.src(0x80)))
        q = q * v[5]
        if q < 1: q = 1.0
        spray = spf & 1
        g = 0.0
        if spray:
            h = ssb if spray_e.f == 1 else spray_e.apply(ssb, v)
            if not bound: q = 0.7 * q
            elif (spf & 2) and (rote & 1): q = 1.415 * q
            g = h * v[5]
        if bound:
            if not sf & 0x10:
                kk = 1.5 - 0.5 * hard
                return q + kk * g if spray else kk * q
            if spray:
                if not rse & 1: return q + g
                if abs(rsb) <= 1e-8 and not rse & 0x3F0: return q + g
                return q + 1.415 * g
            if (sf & 0x20) or not rote & 1: return q
            if abs(rotb) <= 1e-8 and not rote & 0xF0: return q
            return 1.415 * q
        if aa == 0: return q + g
        if sf & 0x10:
            if spray: g = 0.7 * g
            else: q = 0.7 * q
        L = {1: 1.5, 2: 2.5, 3: 3.5}.get(aa, 0.0)
        return g + q - 0.25 * min(L, q)
    def rotation():
        if not rote & 1: return 0.0
        if rote & 0x30: return norm(rotb + v[3])
        if rote & 0x40: return norm(rotb + direction)
        return rotb
    def thickness():
        if not thick_e.on(): return 1.0
        if thick_e.plain(): return thb
        return thick_e.apply(thb, v)
    def edge(use):
        w = dab_size(size) if use else extent(size, 0)
        if not thick_e.on(): return (w * dy, -w * dx)
        t = thb if thick_e.plain() else thick_e.apply(thb, v)
        if not t < 1.0: return (w * dy, -w * dx)
        if abs(dx) <= 1e-8 and abs(dy) <= 1e-8: return (0.0, 0.0)
        an = table_deg(rotation())
        if sf & 0x40:
            an += 90
            if an >= 360: an -= 360
        S, C = sincos(an)
        TT = C * dx + S * dy
        if t > 0.01:
            V = t * (C * dy - S * dx)
            kk = w / math.sqrt(V * V + TT * TT)
            m = t * kk * V; u = -kk * TT
        else:
            m = 0.0; u = -w if TT > 0 else w
        return (m * C - u * S, m * S + u * C)
    def end_factors():
        h = 0.0 if sf & 0x10 else hard
        d = 1.0
        if flow_e.on():
            d = flowb if (flow_e.plain() or flags & 2) else flow_e.apply(flowb, v)
            d = d * v[6]
        return (0.2 * (1 - h) * v[5], h * d * v[6])
    def large():
        e = spray_e if spf & 1 else size_e
        if (e.f & 0x10) and e.src(0x10) < 0.20000000298023224: return 0
        if uwc and not plain:
            if wct: return 0
            if sf & 0x10:
                if sf & 0x20: return 0
                L = 300
            else: L = 400 if hard < 1 else 600
        elif sf & 0x10:
            if sf & 0x20: return 0
            L = 400
        else:
            if not hard < 1: return 0
            L = 600
        return 1 if size > L else 0
    def solid():
        off_or_plain = lambda e: (not e.on()) or e.plain()
        if not sf & 0x4000 or sf & 0x12: return 0
        if not plain and ((sf & 4) or aa != 0 or uwc or (wef & 1)): return 0
        if not off_or_plain(opac_e): return 0
        if not flowb >= 0.99999999 or not off_or_plain(flow_e): return 0
        if not hard >= 0.99999999: return 0
        if ait == 0: return 0
        if (tf & 1) or (spf & 1): return 0
        if (size_e.f & 0x80) or (thick_e.f & 0x80) or (rote & 0x80): return 0
        if not scb <= 1e-8 or not off_or_plain(sub_e): return 0
        return 1
    out = [dab_size(size), extent(size, 0), extent(size, 1)]
    out += list(edge(0)) + list(edge(1)) + list(end_factors())
    out += [large(), solid(), thickness(), rotation()]
    print(' '.join('%.17g' % x for x in out))
)PY",
                                            lines);
    // Must be fatal, because the loop below indexes the answers by style number.
    ASSERT_EQ(answers.size(), lines.size());
    // Labels follow the order in which the results were pushed and the script prints them.
    const char* names[] = {"GetDabSize", "GetDabExtent(0)", "GetDabExtent(1)", "GetEdgeOffset extent x",
                           "GetEdgeOffset extent y", "GetEdgeOffset size x", "GetEdgeOffset size y",
                           "GetEndFactors size", "GetEndFactors flow", "IsLargeDab", "CanDrawAsSolidStroke",
                           "GetThickness", "GetRotation"};
    int32_t failures = 0;
    // The cap is tested between styles, so the style that reaches ten failures is still reported
    // in full.
    for (size_t n = 0; n < lines.size() && failures < 10; ++n) {
        std::vector<double> want;
        std::istringstream in(answers[n]);
        for (double v; in >> v;) want.push_back(v);
        ASSERT_EQ(want.size(), results[n].size()) << answers[n];
        for (size_t i = 0; i < want.size(); ++i) {
            const double got = results[n][i];
            // The tolerance is relative for values above 1 and absolute below, so results near
            // zero are not held to an impossible precision: 1e-9 at 0.1, but 5e-7 at 500.
            if (std::fabs(got - want[i]) > 1e-9 * std::max(1.0, std::fabs(want[i]))) {
                ADD_FAILURE() << names[i] << " of style " << n << ": " << got << " vs model " << want[i] << "\n"
                              << lines[n];
                ++failures;
            }
        }
    }
}

} // namespace
