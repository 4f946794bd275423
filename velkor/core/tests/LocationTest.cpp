// Locations and rotations: the conventions against python3-transforms3d and numpy products, and the
// edge cases of normalising, storing raw rotations, pivots and exact equality.
#include <gtest/gtest.h>

#include "testkit/PythonOracle.h"
#include "velkor/core/VKDLocation.h"
#include "velkor/core/tests/VelkorTestKit.h"

using namespace Velkor;
using namespace velkortest;

namespace {

// Row-vector 4x4 matrix of position p and quaternion q (w, x, y, z): the transpose of transforms3d's
// column-vector rotation in the upper block, p in the fourth row.
const char* kOracleHeader =
    "import sys\n"
    "import numpy as np\n"
    "from transforms3d import euler, quaternions as tq\n"
    "def fmt(values):\n"
    "    return ' '.join(repr(float(v)) for v in values)\n"
    "def mat(p, q):\n"
    "    m = np.identity(4)\n"
    "    m[:3, :3] = tq.quat2mat(np.array(q) / np.linalg.norm(q)).T\n"
    "    m[3, :3] = p\n"
    "    return m\n";

} // namespace

// Angles stay within 1.5 radians, just short of pi/2 (about 1.5708). At a middle angle of pi/2 the
// outer two would merge into one turn and extraction could not give back the triple that went in.
TEST(VelkorLocation, EulerXYZAgreesWithStaticXYZOfTransforms3d) {
    RandomLocations random;
    std::vector<std::string> lines;
    std::vector<VKDEulerAngles> angles;
    for (int i = 0; i < 25; ++i) {
        angles.push_back({random.Uniform(-1.5, 1.5), random.Uniform(-1.5, 1.5), random.Uniform(-1.5, 1.5)});
        lines.push_back(Join({angles.back().x, angles.back().y, angles.back().z}));
    }
    // The 'sxyz' order turns about the fixed x axis first, then y, then z, so the quaternion is
    // the product qz qy qx. Python prints one line per input line, which lets answers be matched
    // to cases by index.
    const auto expected = testkit::RunPython(std::string(kOracleHeader) +
                                                 "for line in sys.stdin:\n"
                                                 "    x, y, z = map(float, line.split())\n"
                                                 "    print(fmt(euler.euler2quat(x, y, z, 'sxyz')))\n",
                                             lines);
    // A fatal check, because the loop indexes expected by the position in lines and a short reply
    // would be read past its end.
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const Quatd q = EulerXYZToQuat(angles[i]);
        ExpectSameTurn(q, Parse(expected[i]), 1e-12, "angles " + lines[i]);
        const VKDEulerAngles back = QuatToEulerXYZ(q);
        ExpectNear({back.x, back.y, back.z}, {angles[i].x, angles[i].y, angles[i].z}, 1e-9, "extract " + lines[i]);
    }
}

// An input line carries 14 numbers, position then quaternion (w first) for a and the same for b.
// The reply carries 52: matrix a at 0, the product a b at 16, the inverse of a at 32 and the
// composed quaternion at 48.
TEST(VelkorLocation, MatrixCompositionAndInverseAgreeWithNumpy) {
    RandomLocations random;
    std::vector<std::string> lines;
    std::vector<std::pair<VKDLocation, VKDLocation>> pairs;
    for (int i = 0; i < 20; ++i) {
        pairs.emplace_back(random.Next(), random.Next());
        auto fa = Fields(pairs.back().first), fb = Fields(pairs.back().second);
        fa.insert(fa.end(), fb.begin(), fb.end());
        lines.push_back(Join(fa));
    }
    const auto expected = testkit::RunPython(
        std::string(kOracleHeader) +
            "for line in sys.stdin:\n"
            "    v = list(map(float, line.split()))\n"
            "    a, b = mat(v[0:3], v[3:7]), mat(v[7:10], v[10:14])\n"
            "    qc = tq.qmult(v[10:14], v[3:7])\n"
            "    print(fmt(list(a.flatten()) + list((a @ b).flatten()) + list(np.linalg.inv(a).flatten()) + list(qc)))\n",
        lines);
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto values = Parse(expected[i]);
        // The iterator ranges below rely on 3 * 16 + 4 values being present.
        ASSERT_EQ(values.size(), 52u);
        const auto& [a, b] = pairs[i];
        ExpectNear(MatrixFields(a.ToMatrix()), {values.begin(), values.begin() + 16}, 1e-12, "matrix " + lines[i]);
        // With row vectors a point meets a first and b second, so a.Compose(b) must equal the
        // matrix product a b. The quaternion product runs the other way, qb qa, and swapping
        // either order breaks one of the next two checks.
        const VKDLocation c = a.Compose(b);
        ExpectNear(MatrixFields(c.ToMatrix()), {values.begin() + 16, values.begin() + 32}, 1e-9, "compose");
        ExpectSameTurn(c.GetRotation(), {values.begin() + 48, values.end()}, 1e-9, "composed rotation = qb qa");
        ExpectNear(MatrixFields(a.Inverse().ToMatrix()), {values.begin() + 32, values.begin() + 48}, 1e-9, "inverse");
    }
}

// Python multiplies the matrix by a column vector, while the C++ side multiplies a row vector by
// ToMatrix33. Both give the same point because one matrix is the transpose of the other.
// RotateVector has to match that result without going through the caller's matrix.
TEST(VelkorLocation, RotateVectorAgreesWithTheMatrixOfTransforms3d) {
    RandomLocations random;
    std::vector<std::string> lines;
    std::vector<std::pair<VKDRotation, V3d>> cases;
    for (int i = 0; i < 20; ++i) {
        const VKDRotation r(random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1));
        const V3d v(random.Uniform(-3, 3), random.Uniform(-3, 3), random.Uniform(-3, 3));
        cases.emplace_back(r, v);
        // The components are read back from r instead of reusing the random arguments, so Python
        // works from the quaternion the object really holds.
        lines.push_back(Join({r.Get().r, r.Get().v.x, r.Get().v.y, r.Get().v.z, v.x, v.y, v.z}));
    }
    const auto expected = testkit::RunPython(std::string(kOracleHeader) +
                                                 "for line in sys.stdin:\n"
                                                 "    v = list(map(float, line.split()))\n"
                                                 "    print(fmt(tq.quat2mat(v[0:4]) @ np.array(v[4:7])))\n",
                                             lines);
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const V3d turned = cases[i].first.RotateVector(cases[i].second);
        const V3d byMatrix = cases[i].second * cases[i].first.ToMatrix33();
        ExpectNear({turned.x, turned.y, turned.z}, Parse(expected[i]), 1e-12, lines[i]);
        ExpectNear({byMatrix.x, byMatrix.y, byMatrix.z}, Parse(expected[i]), 1e-12, lines[i]);
    }
}

// The quaternion uses half the angle, so pi/4 means a 90 degree turn. (1, 0, 0) turns to (0, 1, 0)
// and the position then moves it to (1, 3, 3). Turning the other way would give (1, 1, 3), and
// moving before turning would give (-2, 2, 3).
TEST(VelkorLocation, QuarterTurnAboutZTakesXToY) {
    const VKDLocation l(V3d(1, 2, 3), Quatd(std::cos(M_PI / 4), 0, 0, std::sin(M_PI / 4)));
    const V3d p = V3d(1, 0, 0) * l.ToMatrix();
    ExpectNear({p.x, p.y, p.z}, {1, 3, 3}, 1e-12, "point");
}

TEST(VelkorLocation, ComposeWithIdentityAndWithTheInverse) {
    RandomLocations random;
    for (int i = 0; i < 10; ++i) {
        const VKDLocation l = random.Next();
        ExpectSameLocation(l.Compose(VKDLocation()), l, 1e-12, "right identity");
        ExpectSameLocation(VKDLocation().Compose(l), l, 1e-12, "left identity");
        // Compared field by field against w = 1, so a result of w = -1 would fail here although it
        // is the same turn.
        ExpectNear(Fields(l.Compose(l.Inverse())), {0, 0, 0, 1, 0, 0, 0}, 1e-9, "with inverse");
    }
}

// A zero quaternion becomes the identity in the constructor, and (2, 0, 0, 0) is scaled to (1, 0,
// 0, 0). SetRotation does neither, so code that needs a unit quaternion must normalise before
// calling it.
TEST(VelkorLocation, ConstructorNormalisesButSetRotationStoresRaw) {
    EXPECT_EQ(Fields(VKDLocation(V3d(0, 0, 0), Quatd(0, 0, 0, 0))), (std::vector<double>{0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Fields(VKDLocation(V3d(0, 0, 0), Quatd(2, 0, 0, 0))), (std::vector<double>{0, 0, 0, 1, 0, 0, 0}));
    VKDLocation l;
    l.SetRotation(Quatd(2, 0, 0, 0));
    EXPECT_EQ(l.GetRotation(), Quatd(2, 0, 0, 0));
    // A zero quaternion stored raw acts as a pure translation in every matrix.
    l.SetRotation(Quatd(0, 0, 0, 0));
    l.SetPosition(V3d(1, 2, 3));
    // M44d starts as the identity, so filling the first three cells of the fourth row makes a pure
    // translation.
    M44d expected;
    expected[3][0] = 1;
    expected[3][1] = 2;
    expected[3][2] = 3;
    EXPECT_EQ(l.ToMatrix(), expected);
    // VKDRotation follows the constructor's rule for zero input, not that of SetRotation.
    EXPECT_EQ(VKDRotation(0, 0, 0, 0).Get(), Quatd(1, 0, 0, 0));
}

// SetRotationAboutPivot replaces the rotation and does not add to it. To hold the pivot's image
// still, the position has to become the old image minus the pivot turned by the new rotation.
TEST(VelkorLocation, PivotTurnKeepsThePivotsImage) {
    RandomLocations random;
    for (int i = 0; i < 10; ++i) {
        VKDLocation l = random.Next();
        const V3d pivot(random.Uniform(-2, 2), random.Uniform(-2, 2), random.Uniform(-2, 2));
        const V3d before = pivot * l.ToMatrix();
        // The fixed 0.3 and 0.1 keep the length at or above sqrt(0.1), about 0.316, so the random
        // pair can never produce a quaternion near zero.
        const Quatd turn = VKDRotation(random.Uniform(-1, 1), random.Uniform(-1, 1), 0.3, 0.1).Get();
        l.SetRotationAboutPivot(turn, pivot);
        const V3d after = pivot * l.ToMatrix();
        ExpectNear({after.x, after.y, after.z}, {before.x, before.y, before.z}, 1e-9, "pivot image");
        EXPECT_EQ(l.GetRotation(), turn);
    }
    // With the pivot at the origin its image is the position itself, whatever the rotation, so
    // even a half turn about x must leave the position exactly unchanged.
    VKDLocation origin(V3d(1, 2, 3), Quatd(1, 0, 0, 0));
    origin.SetRotationAboutPivot(Quatd(0, 1, 0, 0), V3d(0, 0, 0));
    EXPECT_EQ(origin.GetPosition(), V3d(1, 2, 3));
}

TEST(VelkorLocation, ScalePositionLeavesTheRotationBitForBit) {
    VKDLocation l(V3d(1, -2, 0.5), Quatd(0.3, 0.4, 0.5, 0.6));
    // The squares of the constructor's arguments sum to 0.86, so the stored quaternion differs
    // from them. The value is read back first, and the exact comparison at the end would expose a
    // needless second normalisation.
    const Quatd before = l.GetRotation();
    l.ScalePosition(2);
    EXPECT_EQ(l.GetPosition(), V3d(2, -4, 1));
    EXPECT_EQ(l.GetRotation(), before);
}

TEST(VelkorLocation, EqualityIsExactAndTellsQFromMinusQ) {
    const VKDLocation a(V3d(1, 2, 3), Quatd(0.5, 0.5, 0.5, 0.5));
    VKDLocation b = a;
    EXPECT_TRUE(a == b);
    // Negating all four components keeps the turn but changes the stored numbers. Operator == sees
    // a difference, while ExpectSameLocation accepts both signs.
    b.SetRotation(-a.GetRotation());
    EXPECT_FALSE(a == b);
    ExpectSameLocation(a, b, 1e-15, "same turn");
}

// The angles pass through a quaternion and the normalising constructor, hence a tolerance. All
// three lie below pi/2, so extraction has one natural answer.
TEST(VelkorLocation, AnglesComeBackFromARotationSetFromThem) {
    VKDRotation r;
    r.SetAngles({0.3, 0.5, 0.7});
    const VKDLocation l(V3d(0, 0, 0), r.Get());
    const VKDEulerAngles a = l.GetRotationAngles();
    ExpectNear({a.x, a.y, a.z}, {0.3, 0.5, 0.7}, 1e-12, "angles");
}
