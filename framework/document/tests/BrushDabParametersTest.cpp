// The drawing target's base behaviour and the dab parameters a brush style computes for each dab.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "framework/document/brush/SBrushDab.h"
#include "framework/document/brush/SStrokePoint.h"
#include "framework/document/brush/ZTBrushFixedSpray.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTVectorDraw.h"
#include "framework/document/tests/BrushTestKit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace brushtest;
using E = ZTBrushParameterEffector;

TEST(VectorDrawTest, TheBaseTargetAcceptsEveryCallAndDrawsNothing) {
    // Seed 77 and, further down, `more = 5` are nonzero markers: a base method that cleared or
    // wrote its in/out arguments would change them, which a zero start would hide.
    ZTVectorDraw target;
    SBrushDrawParam param;
    SStrokePoint point;
    SBrushRandomState state;
    state.seed = 77;
    target.DrawStroke(nullptr, param);
    target.PreparePointFactors(point);
    target.DrawDab(point, 1, 1, state);
    EXPECT_EQ(target.AddEdgePoint(point, 1.0, 0.0, 1), 0.0);
    target.AddDot(point);
    target.UnusedSlot7();
    target.UnusedSlot8();
    target.DrawHairline(0, 0, 10, 10);
    target.DrawFill(nullptr, param);
    target.FlushPolygon();
    int32_t more = 5;
    // A step count of 0 together with an untouched `more` means the base target leaves its
    // caller's continuation flag exactly as it was passed in.
    EXPECT_EQ(target.DrawStrokeStep(nullptr, param, &more), 0);
    EXPECT_EQ(more, 5);
    EXPECT_EQ(state.seed, 77u);
    EXPECT_EQ(state.counter, 0u);
    EXPECT_EQ(state.stepDistance, 0.0);
    EXPECT_FALSE(state.order);
}

class BrushDabParametersTest : public BrushTest {
protected:
    // Only anti-aliasing is set here, the rest stays as `Create` leaves it. Tests switch on the
    // effectors they need afterwards, so a changed default in the style shows up in the expected
    // numbers below.
    std::shared_ptr<ZTBrushStyle> NewStyle() {
        auto style = ZTBrushStyle::Create(file.owner);
        // A plain hard round brush: no effector draws random numbers.
        style->antiAlias = 0;
        return style;
    }
    BrushFile file;
};

TEST_F(BrushDabParametersTest, WorkedNumbers) {
    // The fields up to `twoLevel` are inputs, the rest are expected results. `width` is the radius
    // before hardness widens it.
    struct Case {
        const char* what;
        double width;
        double hardness;
        int32_t antiAlias;
        uint32_t styleFlag;
        double thickness;  // 0: thickness effector off
        int32_t twoLevel;
        double radius, flow, thicknessOut, step;
        int32_t antiAliasOut;
    };
    // Radius is width * (1.5 - hardness / 2), so 100 at hardness 0.5 gives 125. The step is 2 *
    // width * interval * thickness with a floor of 1, and it uses the unwidened width: 2 * 10 *
    // 0.24 = 4.8 although the radius is 14.5. Radius 0.3 would give 0.048 and thickness 0.1 would
    // give 0.16, so both rows expect 1. A small anti-aliased dab is drawn at radius 1 and carries
    // its real size in `flow`.
    const Case cases[] = {
        {"hard dab radius 10: interval 0.08", 10, 1.0, 0, 0xC000, 0, 0, 10, 1, 1, 1.6, 0},
        {"hardness 0.1 counts as 0.2: interval 0.24", 10, 0.1, 0, 0xC000, 0, 0, 10 * (1.5 - 0.05), 1, 1, 4.8, 0},
        {"radius 0.3 anti-aliased", 0.3, 1.0, 2, 0xC000, 0, 0, 1, 0.3, 1, 1, 2},
        {"radius 0.3, bit 3 raises to 0.51", 0.3, 1.0, 2, 0xC008, 0, 0, 1, 0.51, 1, 1, 2},
        {"radius 0.3 without anti-aliasing keeps its size", 0.3, 1.0, 0, 0xC000, 0, 0, 0.3, 1, 1, 1, 0},
        {"soft radius 100: anti-aliasing off, radius 125", 100, 0.5, 2, 0xC000, 0, 0, 125, 1, 1, 2 * 100 * 0.08 * 2.25, 0},
        {"thickness 0.05 at radius 10 becomes 0.1", 10, 1.0, 0, 0xC000, 0.05, 0, 10, 1, 0.1, 1, 0},
        {"two-level turns anti-aliasing off", 10, 1.0, 3, 0xC000, 0, 1, 10, 1, 1, 1.6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto style = NewStyle();
        style->hardness = c.hardness;
        style->antiAlias = c.antiAlias;
        style->styleFlag = c.styleFlag;
        // Zero leaves the effector off, and the dab then reports thickness 1. Flag and base must
        // be set together for the row's value to count.
        if (c.thickness > 0) {
            style->thicknessEffector.SetFlags(1);
            style->thicknessBase = c.thickness;
        }
        SStrokePoint point;
        SBrushRandomState state;
        SBrushDab dab;
        style->ComputeDab(point, c.width, c.twoLevel, 1, dab, state);
        EXPECT_DOUBLE_EQ(dab.radius, c.radius);
        EXPECT_DOUBLE_EQ(dab.flow, c.flow);
        EXPECT_DOUBLE_EQ(dab.thickness, c.thicknessOut);
        EXPECT_EQ(dab.antiAlias, c.antiAliasOut);
        EXPECT_NEAR(state.stepDistance, c.step, 1e-12);
        // One draw from seed 0 would leave 1234567, the generator's increment, so a seed still at
        // 0 proves that no random number was taken.
        EXPECT_EQ(state.seed, 0u);
    }
}

TEST_F(BrushDabParametersTest, SprayCountsRoundAndAreBounded) {
    // NaN fails every ordered comparison and infinity does not fit an integer, so the bounds have
    // to be applied before the density is converted to a count.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A value a hair below the half still rounds up: 2.49999999 gives 3, while 2.4 gives 2.
    struct Case {
        double density;
        int32_t count;
    };
    // A density from a file can be anything: the count stays within one to 65535 particles.
    const Case cases[] = {{2.49999999, 3}, {2.4, 2}, {0, 1}, {-1, 1}, {-7.6, 1}, {1e9, 65535}, {1e300, 65535},
                          {nan, 1}, {std::numeric_limits<double>::infinity(), 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.density);
        auto style = NewStyle();
        style->sprayFlag = 1;
        style->sprayDensityBase = c.density;
        style->sprayBias = 0.25;
        SStrokePoint point;
        SBrushRandomState state;
        SBrushSprayParameters spray;
        style->ComputeSpray(point, 12, 33, spray, state);
        EXPECT_EQ(spray.count, c.count);
        EXPECT_EQ(spray.flags, 1);
        EXPECT_EQ(spray.bias, 0.25);
        EXPECT_EQ(spray.size, 12);
        // The angle 33 passed in is ignored while the rotation effector is off; the fixed spray
        // below turns it on and gets 33 back.
        EXPECT_EQ(spray.rotation, 0);
    }
    auto fixed = NewStyle();
    fixed->sprayFlag = 3;
    fixed->rotationEffector = 1;
    fixed->fixedSpray = ZTBrushFixedSpray::Create(file.owner);
    fixed->fixedSpray->SetPoints({{0, 0}, {0.5, 0.5}, {-1, 0}});
    SStrokePoint point;
    // The size passed in is scaled by this value: 12 * 0.5 = 6.
    point.values[5] = 0.5;
    SBrushRandomState state;
    SBrushSprayParameters spray;
    fixed->ComputeSpray(point, 12, 33, spray, state);
    EXPECT_EQ(spray.flags, 3);
    // The count is that of the three points set above, not one derived from a density.
    EXPECT_EQ(spray.count, 3);
    EXPECT_EQ(spray.size, 6);
    EXPECT_EQ(spray.rotation, 33);
    EXPECT_EQ(spray.fixedSpray, fixed->fixedSpray);
}

TEST_F(BrushDabParametersTest, NonFiniteWidthsStillMoveTheWalkOn) {
    for (double width : {std::numeric_limits<double>::quiet_NaN(), -5.0, 0.0}) {
        auto style = NewStyle();
        SStrokePoint point;
        SBrushRandomState state;
        SBrushDab dab;
        style->ComputeDab(point, width, 0, 1, dab, state);
        // A step of zero or less, or NaN, would keep a walk along the stroke from advancing. The
        // width is streamed out because no trace names the failing case.
        EXPECT_EQ(state.stepDistance, 1.0) << width;
    }
}

TEST_F(BrushDabParametersTest, StrokeModesFollowTheTwoLevelFlag) {
    auto style = NewStyle();
    style->useWaterColor = 1;
    style->waterColorType = 1;
    style->waterEdgeFlag = 0x101;
    style->compositeMode = 7;
    // This is the 0xC000 of the other tests plus 0x1000 and 1. `maximumMode` reports the masked
    // bit itself, 0x1000, not a plain 1.
    style->styleFlag = 0xD001;
    style->texture.flag = 1;
    style->textureDensityBase = 0.4;
    SBrushStrokeModes modes;
    style->QueryStrokeModes(0, modes);
    EXPECT_EQ(modes.compositeMode, 7);
    EXPECT_EQ(modes.maximumMode, 0x1000);
    EXPECT_EQ(modes.lock, 1);
    EXPECT_EQ(modes.mixing, 1);
    EXPECT_EQ(modes.mixingKind, 1);
    EXPECT_EQ(modes.needsColorImage, 1);
    EXPECT_EQ(modes.textureDensity, 0.4);
    EXPECT_EQ(modes.waterEdgeFlags, 0x101u);
    // The same `modes` object is reused on purpose: the query has to overwrite mixing, edge flags
    // and the colour image need, or values from the first call would survive.
    style->QueryStrokeModes(1, modes);
    EXPECT_EQ(modes.mixing, 0);
    EXPECT_EQ(modes.waterEdgeFlags, 0u);
    EXPECT_EQ(modes.needsColorImage, 0);
    style->compositeMode = 0;
    style->subColorBase = 0.5;
    style->QueryStrokeModes(1, modes);
    EXPECT_EQ(modes.needsColorImage, 1);
    // The sub colour is still 0.5 here, so it is the composite mode alone that removes the need
    // for a colour image.
    style->compositeMode = 27;
    style->QueryStrokeModes(1, modes);
    EXPECT_EQ(modes.needsColorImage, 0);
    // Bit 0 still has the texture on, but with 0x10 added the reported density drops to 0 although
    // the base remains 0.4.
    style->texture.flag = 0x11;
    style->QueryStrokeModes(1, modes);
    EXPECT_EQ(modes.textureDensity, 0.0);

    // The dab must follow the same two-level flag as the stroke modes, whatever anti-aliasing the
    // style asks for.
    SBrushDab dab;
    SBrushRandomState state;
    style->antiAlias = 3;
    style->ComputeDab(SStrokePoint(), 10, 1, 1, dab, state);
    EXPECT_EQ(dab.antiAlias, 0);
}

TEST_F(BrushDabParametersTest, TextureSettingsAreCopiedOnlyWhenOn) {
    auto style = NewStyle();
    // Bit 0 is the switch; 0x10 alone does not count as on. The 9 in the target would be lost if
    // the copy ran anyway.
    style->texture.flag = 0x10;
    style->texture.scale = 3;
    SBrushTextureSetting target;
    target.scale = 9;
    style->CopyTextureSetting(target);
    EXPECT_EQ(target.scale, 9);
    style->texture.flag = 0x11;
    style->CopyTextureSetting(target);
    EXPECT_EQ(target.scale, 3);
    EXPECT_EQ(target.flag, 0x11u);
}

// The random numbers of a stroke: rotation spreads of dabs (centred) and particles (above the base),
// and the random part of the size effector, against a Python model of the generator.
TEST_F(BrushDabParametersTest, RandomSequenceMatchesTheGeneratorModel) {
    // Each round takes three numbers from one shared state, in this order: size, dab rotation,
    // particle rotation. An extra, missing or swapped draw shifts everything after it, so the
    // model must keep the same order.
    auto style = NewStyle();
    style->rotationEffector = 0x81;
    style->rotationBase = 10;
    style->rotationRandom = 1;
    style->rotationInSprayBase = 5;
    style->rotationEffectorInSpray = 0x80;
    style->rotationRandomInSpray = 1;
    style->sizeEffector.SetFlags(0x81);
    style->sizeEffector.SetMinimum(3, 0.25f);
    std::vector<std::string> lines;
    std::string dabs, particles, radii;
    SBrushRandomState state;
    state.seed = 4242;
    double lo = 1e9, hi = -1e9, plo = 1e9, phi = -1e9;
    char buf[64];
    for (int32_t i = 0; i < 400; ++i) {
        SStrokePoint point;
        // Every third point uses the random-only reading of the size effector. The model has one
        // formula for both readings, so they must agree in value as well as in the number of
        // draws.
        point.flags = i % 3 == 0 ? SStrokePoint::kSizeRandomOnly : 0;
        SBrushDab dab;
        style->ComputeDab(point, 20, 0, 1, dab, state);
        // Seventeen significant digits identify a double exactly, so comparing the text with
        // Python's output compares the values without tolerance.
        std::snprintf(buf, sizeof buf, "%.17g,%.17g ", dab.radius, dab.angle);
        dabs += buf;
        double spread = dab.angle - 10;
        // Angles come back wrapped into 0 to 360, so the signed spread has to be recovered: a draw
        // of 0.25 gives 10 - 90 = -80, stored as 280, and 270 - 360 is -90 again.
        if (spread > 180) spread -= 360;
        lo = std::min(lo, spread);
        hi = std::max(hi, spread);
        SBrushDab particle = dab;
        style->ComputeSprayParticle(point, particle, SPointD{1, 1}, 0, 1, state);
        std::snprintf(buf, sizeof buf, "%.17g ", particle.angle);
        particles += buf;
        double p = particle.angle - 5;
        // Particles spread upwards from 5 only, so a negative difference means the angle wrapped
        // past 360: 1.4 stands for 361.4 and a spread of 356.4.
        if (p < 0) p += 360;
        plo = std::min(plo, p);
        phi = std::max(phi, p);
    }
    // The four limits show that dabs reach almost 180 degrees to both sides of the base, while
    // particles cover nearly the full turn above theirs.
    EXPECT_LT(lo, -170);
    EXPECT_GT(hi, 170);
    EXPECT_LT(plo, 10);
    EXPECT_GT(phi, 350);
    // Python integers do not overflow, so the mask imitates 32-bit wraparound. Seed 4242 becomes
    // 3893518513, whose bits 16 to 30 are 26642, or about 0.813; the first radius is 20 * (0.25 +
    // 0.813 * 0.75), about 17.2.
    const auto answers = testkit::RunPython(R"PY(
import sys, struct
f32 = lambda v: struct.unpack('<f', struct.pack('<f', v))[0]
seed = 4242
def nxt():
    global seed
    seed = (seed * 1103515245 + 1234567) & 0xFFFFFFFF
    return ((seed >> 16) & 0x7FFF) / 32768
def wrap(a):
    while a > 360: a -= 360
    while a < 0: a += 360
    return a
m = f32(0.25)
out_d, out_p = [], []
for i in range(400):
    # Both the full and the random-only reading of the size effector draw once.
    r = 20 * (m + nxt() * (1 - m))
    a = wrap(10 + (nxt() - 0.5) * 1 * 360)
    out_d.append('%.17g,%.17g' % (r, a))
    out_p.append('%.17g' % wrap(5 + nxt() * 1 * 360))
print(' '.join(out_d))
print(' '.join(out_p))
)PY",
                                            {});
    // This must stop the test, because both answers are indexed below.
    ASSERT_EQ(answers.size(), 2u);
    auto trim = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    EXPECT_EQ(trim(dabs), answers[0]);
    EXPECT_EQ(trim(particles), answers[1]);
}

TEST_F(BrushDabParametersTest, TwoWalksFromOneSeedGiveTheSameDabs) {
    auto style = NewStyle();
    style->rotationEffector = 0x81;
    style->flowEffector.SetFlags(0x81);
    style->flowEffector.SetMinimum(3, 0.1f);
    // Each walk starts a fresh state but shares the style, so equal results also show that
    // computing dabs leaves nothing behind in the style that alters later ones.
    auto walk = [&] {
        SBrushRandomState state;
        state.seed = 99;
        std::vector<double> values;
        for (int32_t i = 0; i < 50; ++i) {
            SBrushDab dab;
            style->ComputeDab(SStrokePoint(), 8, 0, 1, dab, state);
            values.push_back(dab.angle);
            values.push_back(dab.flow);
        }
        return values;
    };
    EXPECT_EQ(walk(), walk());
}

TEST_F(BrushDabParametersTest, ConnectedDabsStretchAlongTheTip) {
    // Without a pattern style the sequence has ended at once: nothing more is drawn.
    auto style = NewStyle();
    style->styleFlag = 0xC030;
    ZTBrushLastDab ribbon;
    SBrushDab dab;
    // The dab only points at the ribbon, so the ribbon has to outlive the call.
    dab.ribbon = &ribbon;
    int32_t mirror = 0, turn = 0, carry = 0;
    // Starting at -1 shows that the call itself writes the 0 expected below.
    double alongEnd = -1;
    std::shared_ptr<ZTBrushPatternImage> tip;
    SBrushRandomState state;
    SStrokePoint point;
    point.direction = 45;
    style->ComputeConnectedDab(point, 10, 3, 0, dab, mirror, turn, state, tip, carry, alongEnd);
    EXPECT_EQ(dab.skip, 1);
    EXPECT_EQ(alongEnd, 0.0);
    // So large a step carries the walk past the end of any ordinary stroke, which is how the ended
    // sequence stops further dabs.
    EXPECT_EQ(state.stepDistance, 1000000.0);
    // The ribbon still records the point's direction even though the dab is skipped.
    EXPECT_EQ(ribbon.angle2, 45.0);
    EXPECT_EQ(dab.thickness, 0.0);
}

} // namespace
