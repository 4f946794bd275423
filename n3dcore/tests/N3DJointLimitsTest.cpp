/*
 * Checks how a node turns the ranges given to SetLimitAreaAngles into stored angle pairs and
 * derived limit data. AngleFromDirection is tested first, because later expectations pass through
 * it rather than use plain angles. The range tests build fresh nodes, clear the free flags of the
 * axes they limit before the call, then read back the stored pairs and limits. The last test
 * recomputes planes and corners in Python from the same inputs and compares both lists by
 * position.
 */
#include <cmath>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "n3dcore/scene/N3DNode.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;

TEST(N3DJointLimits, AngleFromDirectionFollowsAtan2) {
    const double pi = 3.14159265358979;
    // Lies below -pi, so the first order check has nothing to trip over.
    float previous = -4.0f;
    const int steps = 200000;
    // Both ends of the circle are left out, since -pi and pi are one direction and the answer
    // jumps there.
    for (int i = 1; i < steps; ++i) {
        const double theta = -pi + 2 * pi * i / steps;
        const float s = float(std::sin(theta)), c = float(std::cos(theta));
        const float a = AngleFromDirection(s, c);
        // The band of about two degrees admits an approximation. Order is checked separately,
        // because values within the band could still step backwards.
        ASSERT_NEAR(a, std::atan2(s, c), 0.034) << theta;
        ASSERT_GE(a, previous) << "monotonic at " << theta;
        previous = a;
    }
    // Multiples of 45 degrees are held far tighter than the sweep. At k = 4 the sine is a tiny
    // positive number, so the answer must be +pi.
    for (int k = -3; k <= 4; ++k) {
        const double theta = k * pi / 4;
        EXPECT_NEAR(AngleFromDirection(float(std::sin(theta)), float(std::cos(theta))), theta, 1e-6) << k;
    }
    // An exactly zero sine with a negative cosine lands on the -pi side, where std::atan2 gives
    // +pi.
    EXPECT_FLOAT_EQ(AngleFromDirection(0, -1), -3.1415927f);
}

TEST(N3DJointLimits, DefaultsAndFixedJoints) {
    N3DNode n;
    EXPECT_TRUE(n.isanglelimitfreex && n.isanglelimitfreey && n.isanglelimitfreez);
    EXPECT_FALSE(n.IsJointFixed());
    EXPECT_FLOAT_EQ(n.rotstiffness, 0.33f);
    EXPECT_FLOAT_EQ(n.anglelimity.first, -3.1405928f);
    EXPECT_FLOAT_EQ(n.angledecmaxz.second, 6.632251f);
    EXPECT_TRUE(n.isanglelimitarearect);
    EXPECT_EQ(n.limits.xMiddle, 0.0f) << "derived data is zero before the first update";
    const N3DFloatPair single{0.2f, 0.2f};
    // The pairs are kept even while the axes are free: clearing the flags below is enough to fix
    // the joint, without a second call.
    n.SetLimitAreaAngles(&single, &single, &single, true);
    EXPECT_FALSE(n.IsJointFixed()) << "free flags win over equal pairs";
    n.isanglelimitfreex = n.isanglelimitfreey = n.isanglelimitfreez = false;
    EXPECT_TRUE(n.IsJointFixed());
}

TEST(N3DJointLimits, TwistRangesFoldIntoTheCircle) {
    struct Case {
        // An end may be moved by one full turn, so first can exceed second: 7 becomes 0.717 while
        // 4 stays, and the range then runs on past the full turn.
        N3DFloatPair given, stored;
        // Points half a turn away from the centre of the given range. For {4, 7} the centre is 5.5
        // and 5.5 - pi is 2.358; for {-1, 1} the centre is 0, which gives -pi.
        float middle;
    } cases[] = {
        {{4, 7}, {4, 0.7168145f}, 2.3584073f},
        {{-4, 1}, {2.2831855f, 1}, (2.2831855f + 1) / 2},
        {{-1, 1}, {-1, 1}, 0.0f + 3.1415927f - 6.2831855f},
    };
    for (const Case& c : cases) {
        N3DNode n;
        n.isanglelimitfreex = false;
        n.SetLimitAreaAngles(&c.given, nullptr, nullptr, true);
        EXPECT_NEAR(n.anglelimitx.first, c.stored.first, 1e-6f);
        EXPECT_NEAR(n.anglelimitx.second, c.stored.second, 1e-6f);
        // The expectation goes through AngleFromDirection too, as its result may be further from
        // the true angle than this comparison allows.
        EXPECT_FLOAT_EQ(n.limits.xMiddle, AngleFromDirection(std::sin(c.middle), std::cos(c.middle)));
        EXPECT_FLOAT_EQ(n.limits.sinXMax, std::sin(n.anglelimitx.second));
        EXPECT_FLOAT_EQ(n.limits.xMin, AngleFromDirection(std::sin(n.anglelimitx.first), std::cos(n.anglelimitx.first)));
    }
}

TEST(N3DJointLimits, SwingRangesAreOrderedAndClamped) {
    N3DNode n;
    n.isanglelimitfreey = false;
    // Sorted, this is {-5, 2}, and -5 is then raised to a thousandth short of -pi. A swing end is
    // not folded like a twist end, which would turn -5 into 1.283.
    const N3DFloatPair y{2, -5};
    n.SetLimitAreaAngles(nullptr, &y, nullptr, true);
    EXPECT_FLOAT_EQ(n.anglelimity.first, -3.1405928f);
    EXPECT_FLOAT_EQ(n.anglelimity.second, 2.0f);

    N3DNode h;
    h.isanglelimitfreey = h.isanglelimitfreez = false;
    // Only z has a real range here, so the swing values must come from -1 and 1, not from 0.3.
    const N3DFloatPair single{0.3f, 0.3f}, range{-1, 1};
    h.SetLimitAreaAngles(nullptr, &single, &range, true);
    EXPECT_FLOAT_EQ(h.limits.sinSwingMin, std::sin(-1.0f));
    EXPECT_FLOAT_EQ(h.limits.swingMax, AngleFromDirection(std::sin(1.0f), std::cos(1.0f)));

    N3DNode copy;
    copy.CopyJointLimits(&h);
    EXPECT_EQ(copy.limits.swingMax, h.limits.swingMax);
    EXPECT_FALSE(copy.isanglelimitfreez);
    // A null source leaves the node as it was; a reset to defaults would set this flag to true
    // again.
    copy.CopyJointLimits(nullptr);
    EXPECT_FALSE(copy.isanglelimitfreez);
}

TEST(N3DJointLimits, PlanesAndCornersMatchTheFormulas) {
    std::mt19937 gen(103);
    // Half of 2.6 is 1.3, short of pi / 2, so the half-angle tangents in the script stay finite. A
    // pair may be drawn in descending order, which both sides must sort.
    std::uniform_real_distribution<float> u(-2.6f, 2.6f);
    std::vector<std::string> lines;
    std::vector<std::vector<float>> got;
    for (int i = 0; i < 60; ++i) {
        N3DNode n;
        n.isanglelimitfreey = n.isanglelimitfreez = false;
        N3DFloatPair y{u(gen), u(gen)}, z{u(gen), u(gen)};
        const bool rect = i % 3 == 0;
        std::ostringstream line;
        // Nine significant digits carry a float through text unchanged, so Python starts from
        // equal inputs.
        line.precision(9);
        line << y.first << ' ' << y.second << ' ' << z.first << ' ' << z.second << ' ' << int(rect);
        lines.push_back(line.str());
        n.SetLimitAreaAngles(nullptr, &y, &z, rect);
        // The order must match the script's print: 16 plane numbers, 12 corner numbers and, for
        // areas that are not rectangular, 9 more, giving 28 or 37.
        std::vector<float> v;
        for (const N3DLimitPlane* p : {&n.limits.yLower, &n.limits.yUpper, &n.limits.zLower, &n.limits.zUpper})
            v.insert(v.end(), {p->a, p->b, p->c, p->d});
        for (const V3f& c : n.limits.corners) v.insert(v.end(), {c.x, c.y, c.z});
        if (!rect) {
            v.push_back(float(n.limits.areaOrientation));
            for (const N3DLimitPlane& p : n.limits.boundary) v.insert(v.end(), {p.a, p.b, p.c, p.d});
        }
        got.push_back(v);
    }
    // The script works with tangents of half angles, where a corner (p, q) maps to a unit vector;
    // (0, 0) gives (1, 0, 0). Without rect, the wider axis is shortened at each end by half the
    // narrower width, and two boundary planes describe the round caps. With a y width of 2 and a z
    // width of 1, the orientation is 1 and y keeps a straight part of 1. The corners are computed
    // last because they use the shortened ends.
    const char* script = R"PY(
import math, sys
for line in sys.stdin:
    y0, y1, z0, z1, rect = [float(w) for w in line.split()]
    y0, y1 = sorted((y0, y1)); z0, z1 = sorted((z0, z1))
    sa, sb = math.sin(y0 / 2), math.sin(y1 / 2)
    ca, cb = math.sqrt(1 - sa * sa), math.sqrt(1 - sb * sb)
    yl, yu = [-sa, 0, -ca, sa], [sb, 0, cb, -sb]
    ty0, ty1 = sa / ca, sb / cb
    sa, sb = math.sin(z0 / 2), math.sin(z1 / 2)
    ca, cb = math.sqrt(1 - sa * sa), math.sqrt(1 - sb * sb)
    zl, zu = [-sa, ca, 0, sa], [sb, -cb, 0, -sb]
    tz0, tz1 = -sa / ca, -sb / cb
    extra = []
    if not rect:
        if (ty0 - ty1) + (tz0 - tz1) <= 0:
            M, D = tz1 + tz0, tz0 - tz1
            W = 1 + M * M / 4
            X, Y = ty0 * (ty0 + D) + W, W + ty1 * (ty1 - D)
            O, P = 1 / math.sqrt(D * D + X * X), 1 / math.sqrt(Y * Y + D * D)
            extra = [1] + [O * c for c in (2 - X, -M, -(D + 2 * ty0), X)] + [P * c for c in (2 - Y, -M, D - 2 * ty1, Y)]
            ty0 += D / 2; ty1 -= D / 2
            l0, l1 = -1 / math.sqrt(ty0 * ty0 + 1), 1 / math.sqrt(ty1 * ty1 + 1)
            yl, yu = [ty0 * l0, 0, l0, -ty0 * l0], [ty1 * l1, 0, l1, -ty1 * l1]
        else:
            M, S = ty0 - ty1, ty1 + ty0
            X = 1 + S * S / 4
            Y, Z = tz0 * (tz0 + M) + X, X + tz1 * (tz1 - M)
            P, Q = 1 / math.sqrt(M * M + Y * Y), 1 / math.sqrt(Z * Z + M * M)
            extra = [0] + [P * c for c in (2 - Y, -(M + 2 * tz0), -S, Y)] + [Q * c for c in (2 - Z, M - 2 * tz1, -S, Z)]
            tz0 += M / 2; tz1 -= M / 2
            l0, l1 = 1 / math.sqrt(tz0 * tz0 + 1), -1 / math.sqrt(tz1 * tz1 + 1)
            zl, zu = [tz0 * l0, l0, 0, -tz0 * l0], [tz1 * l1, l1, 0, -tz1 * l1]
    corners = []
    for p, q in ((tz0, ty0), (tz1, ty0), (tz1, ty1), (tz0, ty1)):
        s = 2 / (1 + p * p + q * q)
        corners += [s - 1, -p * s, -q * s]
    print(" ".join(repr(v) for v in yl + yu + zl + zu + corners + extra))
)PY";
    const auto answers = testkit::RunPython(script, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        std::istringstream words(answers[i]);
        std::vector<double> want;
        for (double v; words >> v;) want.push_back(v);
        // Keeps the indexing below within both lists.
        ASSERT_EQ(want.size(), got[i].size()) << i;
        for (size_t k = 0; k < want.size(); ++k)
            EXPECT_NEAR(got[i][k], want[k], 1e-5 * std::max(1.0, std::fabs(want[k]))) << "case " << i << " value " << k;
    }
}
