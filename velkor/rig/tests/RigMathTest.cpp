// The rig's arithmetic: rotations, quaternions and interpolation against scipy's Rotation and
// transforms3d, frame blends and point transforms against numpy, and the pinned single-precision
// factors with the edge cases that depend on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "testkit/PythonOracle.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/rig/RyMath.h"
#include "velkor/rig/VKDBoneInfo.h"

using namespace Velkor::RySys;
using velkortest::ExpectNear;
using velkortest::Join;
using velkortest::Parse;

namespace {

// Flattens row by row, so index 3 * r + c holds m[r][c], the order in which the scripts read and
// print their blocks. A column-first walk would compare each rotation with its inverse.
std::vector<double> Upper3x3(const M44d& m) {
    std::vector<double> v;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) v.push_back(m[r][c]);
    return v;
}

std::vector<double> All16(const M44d& m) { return velkortest::MatrixFields(m); }

uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Angles equal up to whole turns.
void ExpectSameAngles(const V3d& a, const std::vector<double>& b, double tolerance, const std::string& what) {
    ASSERT_EQ(b.size(), 3u) << what;
    for (int i = 0; i < 3; ++i) {
        // The remainder lies between -pi and pi, so 3.14 against -3.14 gives 6.28 - 6.28319, about
        // -0.0032, instead of 6.28.
        const double d = std::remainder(a[i] - b[size_t(i)], 2.0 * M_PI);
        EXPECT_NEAR(d, 0.0, tolerance) << what << " angle " << i;
    }
}

void ExpectSameTurn(const Quatd& q, const std::vector<double>& b, double tolerance, const std::string& what) {
    velkortest::ExpectSameTurn(q, b, tolerance, what);
}

// Tells whether a matrix is so near a snapping limit that its Euler angles may differ from a
// library's. The band is twice the tolerance wide, so a matrix just outside the real limit is left
// out as well: with 0.0001, an |i.z| of 0.99985 counts as inside. The rows are normalized first
// because the limits are meant for unit rows.
bool InSnappedBand(const M44d& m, double tolerance) {
    V3d i(m[0][0], m[0][1], m[0][2]), j(m[1][0], m[1][1], m[1][2]), k(m[2][0], m[2][1], m[2][2]);
    i.normalize();
    j.normalize();
    k.normalize();
    return std::fabs(std::fabs(i.z) - 1.0) <= 2 * tolerance || std::fabs(k.z) <= 2 * tolerance ||
           std::fabs(i.x) <= 2 * tolerance || std::fabs(j.y) <= 2 * tolerance;
}

} // namespace

TEST(VelkorRigMath, SingleFactorsArePinned) {
    EXPECT_EQ(Bits(kDegreesToRadians), Bits(0.01745329052209854));
    EXPECT_EQ(Bits(kDegreesToRadians), Bits(0.017453290522098541));
    EXPECT_EQ(Bits(kRadiansToDegrees), Bits(57.295780181884766));
    // In radians the value of kHalfTurn is pi / 2 and that of kWholeTurn is pi, each rounded to
    // single precision and then widened. kHalfTurn lies about 4.4e-8 above the double M_PI / 2, so
    // the two are not interchangeable in exact comparisons.
    EXPECT_EQ(Bits(kHalfTurn), Bits(1.5707963705062866));
    EXPECT_EQ(Bits(kWholeTurn), Bits(3.1415927410125732));
    // A quarter turn in degrees misses the exact one by the factor's rounding.
    const M44d m = MatrixFromEulerDegrees(0.0, 90.0, 0.0);
    EXPECT_EQ(Bits(m[0][0]), Bits(std::cos(90.0 * 0.017453290522098541)));
    // 90 * 0.017453290522098541 falls about 1.798e-7 short of pi / 2, and the cosine there is
    // nearly that same distance. A factor in full double precision would give about 6e-17 and fail
    // here.
    EXPECT_NEAR(m[0][0], 1.798e-7, 1e-10);
    EXPECT_EQ(m[3][0], 0.0);
    EXPECT_EQ(m[3][3], 1.0);
    const V3d back = EulerDegreesFromMatrix(MatrixFromEulerDegrees(10.0, 20.0, 30.0));
    // The two pinned factors are not exact reciprocals: their product is about 1 - 1.03e-7, so 30
    // degrees taken through both comes back about 3e-6 low. Hence 1e-5 and not 1e-12.
    EXPECT_NEAR(back.x, 10.0, 1e-5);
    EXPECT_NEAR(back.z, 30.0, 1e-5);
}

TEST(VelkorRigMath, EulerToMatrixWritesTheUpperBlockOnly) {
    M44d m;
    // Fills the matrix with 7 to 22, distinct values without a 0 or a 1, so a function that reset
    // the border to the identity's would show up.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = 7.0 + r * 4 + c;
    EulerToMatrix(m, 0.1, 0.2, 0.3);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(m[r][3], 7.0 + r * 4 + 3);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m[3][c], 7.0 + 12 + c);
}

TEST(VelkorRigMath, RotationsAgreeWithScipyAndTransforms3d) {
    velkortest::RandomLocations random;
    struct Case {
        V3d angles, other;
        float t;
    };
    std::vector<Case> cases;
    std::vector<std::string> lines;
    for (int i = 0; i < 500; ++i) {
        Case c;
        // The middle angle stays inside a quarter turn, where the decomposition has one answer. At
        // 1.55 |i.z| is about 0.99978, just outside the 0.0002 band that InSnappedBand applies.
        c.angles = V3d(random.Uniform(-3.1, 3.1), random.Uniform(-1.55, 1.55), random.Uniform(-3.1, 3.1));
        c.other = V3d(random.Uniform(-3.1, 3.1), random.Uniform(-1.55, 1.55), random.Uniform(-3.1, 3.1));
        // Rounded to float before it is stored and then widened for the script, so both sides
        // interpolate at the identical t. The unrounded double could differ by up to about 3e-8,
        // far above the 1e-12 tolerance.
        c.t = float(random.Uniform(0.0, 1.0));
        cases.push_back(c);
        M44d m;
        EulerToMatrix(m, c.angles.x, c.angles.y, c.angles.z);
        std::vector<double> fields = {c.angles.x, c.angles.y, c.angles.z, c.other.x, c.other.y, c.other.z, double(c.t)};
        const auto block = Upper3x3(m);
        fields.insert(fields.end(), block.begin(), block.end());
        lines.push_back(Join(fields));
    }
    // Row-vector matrices are the transposes of scipy's; its quaternions put w last.
    const auto expected = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "from scipy.spatial.transform import Rotation, Slerp\n"
        "from transforms3d import euler, quaternions as tq\n"
        "def fmt(v):\n"
        "    return ' '.join(repr(float(x)) for x in v)\n"
        "for line in sys.stdin:\n"
        "    v = list(map(float, line.split()))\n"
        "    a, b, t = v[0:3], v[3:6], v[6]\n"
        "    ours = np.array(v[7:16]).reshape(3, 3).T\n"
        "    ra, rb = Rotation.from_euler('xyz', a), Rotation.from_euler('xyz', b)\n"
        "    q = ra.as_quat()\n"
        "    s = Slerp([0.0, 1.0], Rotation.concatenate([ra, rb]))([t])[0]\n"
        "    out = list(ra.as_matrix().T.flatten()) + [q[3], q[0], q[1], q[2]]\n"
        "    out += list(Rotation.from_matrix(ours).as_euler('xyz')) + list(euler.mat2euler(ours, 'sxyz'))\n"
        "    out += list(s.as_matrix().T.flatten()) + list(tq.quat2mat(tq.mat2quat(ours)).T.flatten())\n"
        "    print(fmt(out))\n",
        lines);
    ASSERT_EQ(expected.size(), cases.size());
    int gimbalFree = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto v = Parse(expected[i]);
        // The offsets follow the script's print order: the matrix at 0, the quaternion at 9 with w
        // moved to the front, scipy's angles at 13, those of transforms3d at 16 and the slerped
        // matrix at 19.
        ASSERT_EQ(v.size(), 9u + 4 + 3 + 3 + 9 + 9);
        const Case& c = cases[i];
        const std::string what = "case " + std::to_string(i) + ": " + lines[i];
        M44d m;
        EulerToMatrix(m, c.angles.x, c.angles.y, c.angles.z);
        ExpectNear(Upper3x3(m), {v.begin(), v.begin() + 9}, 1e-12, "EulerToMatrix " + what);
        const Quatd q = QuatFromMatrix(m);
        ExpectSameTurn(q, {v.begin() + 9, v.begin() + 13}, 1e-12, "QuatFromMatrix " + what);
        ExpectNear(Upper3x3(MatrixFromQuat(q)), Upper3x3(m), 1e-12, "MatrixFromQuat " + what);
        if (!InSnappedBand(m, 0.0001)) {
            ++gimbalFree;
            const V3d angles = EulerFromMatrix(m);
            ExpectSameAngles(angles, {v.begin() + 13, v.begin() + 16}, 1e-12, "EulerFromMatrix/scipy " + what);
            ExpectSameAngles(angles, {v.begin() + 16, v.begin() + 19}, 1e-12, "EulerFromMatrix/transforms3d " + what);
        }
        M44d slerped = m;
        // A nonzero translation is planted first. m has none, so the zero expected after
        // SlerpRotation would otherwise prove nothing.
        slerped[3][0] = 5.0;
        M44d other;
        EulerToMatrix(other, c.other.x, c.other.y, c.other.z);
        SlerpRotation(slerped, other, c.t);
        ExpectNear(Upper3x3(slerped), {v.begin() + 19, v.begin() + 28}, 1e-12, "SlerpRotation " + what);
        EXPECT_EQ(slerped[3][0], 0.0) << "the translation is lost";
    }
    // Keeps the skip above from hollowing out the test: at least 451 of the 500 cases must have
    // had their angles compared.
    EXPECT_GT(gimbalFree, 450);
}

TEST(VelkorRigMath, DecomposeRecomposesScaledAndMirroredMatrices) {
    velkortest::RandomLocations random;
    for (int i = 0; i < 200; ++i) {
        const V3d angles(random.Uniform(-3.1, 3.1), random.Uniform(-1.5, 1.5), random.Uniform(-3.1, 3.1));
        V3d scale(random.Uniform(0.2, 3.0), random.Uniform(0.2, 3.0), random.Uniform(0.2, 3.0));
        // One negative axis flips the determinant's sign. The matrix alone cannot tell a mirror in
        // x from one in y or z combined with another rotation, so DecomposeMatrix settles on x. A
        // case mirrored in y would come back as a different but equivalent split.
        if (i % 2) scale.x = -scale.x;
        M44d m;
        EulerToMatrix(m, angles.x, angles.y, angles.z);
        for (int c = 0; c < 3; ++c) {
            m[0][c] *= scale.x;
            m[1][c] *= scale.y;
            m[2][c] *= scale.z;
        }
        m[3][0] = random.Uniform(-5, 5);
        m[3][1] = random.Uniform(-5, 5);
        m[3][2] = random.Uniform(-5, 5);
        V3d s, r, t;
        DecomposeMatrix(m, s, r, t);
        const std::string what = "case " + std::to_string(i);
        EXPECT_NEAR(s.x, scale.x, 1e-12) << what << ": a mirroring matrix reports a negative x scale";
        EXPECT_NEAR(s.y, scale.y, 1e-12) << what;
        EXPECT_NEAR(s.z, scale.z, 1e-12) << what;
        EXPECT_EQ(t, V3d(m[3][0], m[3][1], m[3][2])) << what;
        M44d back;
        // r is in degrees and goes back through the factor it was made with. Multiplying by
        // kDegreesToRadians instead would put an angle of 3 radians off by about 3e-7, too much
        // for the 1e-12 below.
        EulerToMatrix(back, r.x / kRadiansToDegrees, r.y / kRadiansToDegrees, r.z / kRadiansToDegrees);
        for (int c = 0; c < 3; ++c) {
            back[0][c] *= s.x;
            back[1][c] *= s.y;
            back[2][c] *= s.z;
        }
        back[3][0] = t.x;
        back[3][1] = t.y;
        back[3][2] = t.z;
        ExpectNear(All16(back), All16(m), 1e-12, "recomposed " + what);
        // A scaled matrix gives the angles of the unscaled one (away from the snapped axes).
        M44d unscaled;
        EulerToMatrix(unscaled, angles.x, angles.y, angles.z);
        // The odd cases are mirrored, so no rotation angles alone can reproduce their rows.
        if (i % 2 == 0 && !InSnappedBand(unscaled, 0.0001)) {
            ExpectSameAngles(EulerFromMatrix(m), {angles.x, angles.y, angles.z}, 1e-12, "scaled " + what);
            ExpectSameAngles(EulerFromMatrix(unscaled), {angles.x, angles.y, angles.z}, 1e-12, "unscaled " + what);
        }
    }
}

TEST(VelkorRigMath, GimbalLockTolerances) {
    // iz is the wanted m[0][2]. EulerFromMatrix locks within 0.0001 of 1 and DecomposeMatrix
    // within 0.000001, so 0.99995, which is 0.00005 short, locks in the first and not in the
    // second.
    struct Case {
        double iz;
        double tolerance;
        bool locked;
    } cases[] = {
        {0.99995, 0.0001, true},  {0.9998, 0.0001, false},  {-0.99995, 0.0001, true},
        {0.9999995, 0.000001, true}, {0.99995, 0.000001, false},
    };
    for (const auto& c : cases) {
        M44d m;
        // EulerToMatrix writes -sin(y) at m[0][2], so a positive iz goes with a negative y.
        const double y = -std::asin(c.iz);
        EulerToMatrix(m, 0.3, y, 0.0);
        V3d angles;
        if (c.tolerance == 0.0001) {
            angles = EulerFromMatrix(m);
        } else {
            V3d s, t;
            DecomposeMatrix(m, s, angles, t);
            angles /= kRadiansToDegrees;
        }
        if (c.locked) {
            // Locking replaces y by the constant: for 0.99995 the real angle is about -1.5608, yet
            // -kHalfTurn comes back. At a quarter turn x and z turn about the same axis, so z can
            // be fixed at zero.
            EXPECT_NEAR(angles.y, c.iz > 0 ? -kHalfTurn : kHalfTurn, 1e-15) << c.iz;
            EXPECT_EQ(angles.z, 0.0) << c.iz;
        } else {
            EXPECT_NEAR(angles.y, y, 1e-9) << c.iz;
            EXPECT_NEAR(angles.x, 0.3, 1e-9) << c.iz;
        }
    }
    // Locked with j.y within the tolerance: x snaps to a quarter turn.
    M44d snapped;
    EulerToMatrix(snapped, M_PI / 2, -M_PI / 2, 0.0);
    EXPECT_EQ(EulerFromMatrix(snapped).y, -kHalfTurn);
    EXPECT_EQ(std::fabs(EulerFromMatrix(snapped).x), kHalfTurn);
}

TEST(VelkorRigMath, BlendsAndTransformsAgreeWithNumpy) {
    velkortest::RandomLocations random;
    std::vector<std::pair<M44d, M44d>> pairs;
    std::vector<double> weights;
    std::vector<V3d> points;
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
        M44d a = MatrixFromEulerDegrees(random.Uniform(-180, 180), random.Uniform(-89, 89), random.Uniform(-180, 180));
        M44d b = MatrixFromEulerDegrees(random.Uniform(-180, 180), random.Uniform(-89, 89), random.Uniform(-180, 180));
        for (int c = 0; c < 3; ++c) {
            a[3][c] = random.Uniform(-5, 5);
            b[3][c] = random.Uniform(-5, 5);
        }
        // A projective column makes the homogeneous divide of TransformPoint visible.
        M44d projective = b;
        // The divisor becomes 1.5 + 0.1 * x. With x between -3 and 3 it stays between 1.2 and 1.8,
        // so it cannot reach zero.
        projective[0][3] = 0.1;
        projective[3][3] = 1.5;
        pairs.emplace_back(a, projective);
        // Weights outside 0 to 1 extrapolate: at 1.2 the script takes -0.2 of the first frame and
        // 1.2 of the second, so a clamp in BlendFrame would fail.
        weights.push_back(random.Uniform(-0.2, 1.2));
        points.emplace_back(random.Uniform(-3, 3), random.Uniform(-3, 3), random.Uniform(-3, 3));
        auto f = All16(a);
        const auto g = All16(projective);
        f.insert(f.end(), g.begin(), g.end());
        f.push_back(weights.back());
        f.insert(f.end(), {points.back().x, points.back().y, points.back().z});
        lines.push_back(Join(f));
    }
    const auto expected = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "def unit(v):\n"
        "    n = np.linalg.norm(v)\n"
        "    return v / n if n > 0 else v\n"
        "for line in sys.stdin:\n"
        "    v = list(map(float, line.split()))\n"
        "    a, b, t, p = np.array(v[0:16]).reshape(4, 4), np.array(v[16:32]).reshape(4, 4), v[32], np.array(v[33:36])\n"
        "    s = 1.0 - t\n"
        "    x = unit(s * a[0, :3] + t * b[0, :3])\n"
        "    z = unit(np.cross(x, s * a[1, :3] + t * b[1, :3]))\n"
        "    y = unit(np.cross(z, x))\n"
        "    m = a.copy()\n"
        "    m[0, :3], m[1, :3], m[2, :3], m[3, :3] = x, y, z, s * a[3, :3] + t * b[3, :3]\n"
        "    h = np.append(p, 1.0) @ b\n"
        "    d = p @ b[:3, :3]\n"
        "    print(' '.join(repr(float(e)) for e in list(m.flatten()) + list(h[:3] / h[3]) + list(d)))\n",
        lines);
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto v = Parse(expected[i]);
        ASSERT_EQ(v.size(), 22u);
        M44d m = pairs[i].first;
        // BlendFrame works in place, hence the copy. The script blends rows 0 and 1, then rebuilds
        // z as x cross y and y as z cross x, so the axes come out orthonormal. Row 2 of the inputs
        // has no effect, and column 3 stays that of the first matrix.
        BlendFrame(m, pairs[i].second, weights[i]);
        ExpectNear(All16(m), {v.begin(), v.begin() + 16}, 1e-12, "BlendFrame " + lines[i]);
        const V3d p = TransformPoint(points[i], pairs[i].second);
        ExpectNear({p.x, p.y, p.z}, {v.begin() + 16, v.begin() + 19}, 1e-12, "TransformPoint " + lines[i]);
        const V3d d = TransformDirection(points[i], pairs[i].second);
        ExpectNear({d.x, d.y, d.z}, {v.begin() + 19, v.end()}, 1e-12, "TransformDirection " + lines[i]);
    }
}

TEST(VelkorRigMath, SlerpAtZeroKeepsTheRotationAndDropsTheTranslation) {
    M44d m = MatrixFromEulerDegrees(10, 20, 30);
    m[3][0] = 1;
    m[3][1] = 2;
    m[3][2] = 3;
    M44d slerped = m;
    SlerpRotation(slerped, MatrixFromEulerDegrees(-40, 5, 70), 0.0f);
    ExpectNear(Upper3x3(slerped), Upper3x3(m), 1e-12, "rotation kept");
    EXPECT_EQ(V3d(slerped[3][0], slerped[3][1], slerped[3][2]), V3d(0, 0, 0));
    // The far side of the sphere: q and -q are one rotation, and the shorter arc is taken.
    const M44d half = [] {
        // The quaternions of 170 and -170 degrees have the dot product cos(170), about -0.985.
        // Being negative, it marks the long way round, 340 degrees through 0. Negating one of them
        // gives the 20-degree arc through 180, where m[0][0] is -1.
        M44d a = MatrixFromEulerDegrees(0, 0, 170);
        SlerpRotation(a, MatrixFromEulerDegrees(0, 0, -170), 0.5f);
        return a;
    }();
    EXPECT_NEAR(std::fabs(half[0][0]), 1.0, 1e-12);
    EXPECT_NEAR(half[0][0], -1.0, 1e-12) << "through 180 degrees, not through 0";
}

TEST(VelkorRigMath, RotationAboutYAndSingularInverse) {
    const M44d y = RotationAboutY(0.5);
    const V3d x = TransformDirection(V3d(1, 0, 0), y);
    EXPECT_NEAR(x.x, std::cos(0.5), 1e-15);
    EXPECT_NEAR(x.z, -std::sin(0.5), 1e-15) << "x turns toward -z about +y";
    M44d singular;
    // M44d starts as the identity, so this single zero empties row 0 and makes the determinant 0.
    // The identity that comes back is therefore the fallback and not the input.
    singular[0][0] = 0.0;
    EXPECT_EQ(InverseOrIdentity(singular), M44d());
    M44d zero(0.0);
    zero[3][3] = 1.0;
    EXPECT_EQ(InverseOrIdentity(zero), M44d());
    M44d scaled;
    // An invertible matrix must give its real inverse, 1 / 4 here, or a function that returned the
    // identity each time would pass.
    scaled[1][1] = 4.0;
    EXPECT_EQ(InverseOrIdentity(scaled)[1][1], 0.25);
}

TEST(VelkorRigMath, ProportionValuesStartAtZero) {
    ProportionValues values;
    for (int i = 0; i < 28; ++i) EXPECT_EQ(values.Get(i), 0.0) << i;
    // Slot 27 is the last of the 28. Writes to 28 and -1 are dropped, and reads there give 0.0,
    // the same as an unset slot, so a caller cannot tell a bad index from a zero.
    values.Set(27, 1.5);
    values.Set(28, 9.0);
    values.Set(-1, 9.0);
    EXPECT_EQ(values.Get(27), 1.5);
    EXPECT_EQ(values.Get(28), 0.0);
    EXPECT_EQ(values.Get(-1), 0.0);
}
