/*
 * Checks the joint frame arithmetic: swing and twist angles turned into rotations and read back,
 * matrices and quaternions reoriented by a frame code, and the rotation about a point. One test
 * compares the float results with SciPy's in double; the others compare the functions with each
 * other, as inverses or as two routes to one rotation, or with values worked out by hand. The
 * generators have fixed seeds, so a failing case comes back on the next run. Matrices act on row
 * vectors, which is why SciPy's are transposed before they are compared.
 */
#include <cmath>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/scene/N3DNode.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;

namespace {

// Codes that reorient something. The tests take each one negated as well, which must undo it; a
// code outside this list, such as 7 or 12345, must leave its argument as it is.
constexpr int32_t kCodes[] = {292, 352, 517, 577, 1028, 1312, 1380, 1537, 1605};

// The entries are drawn independently, so the result is in general no rotation. That is enough for
// the reorienting tests, which need unrelated values to see where each entry goes.
M33f Random(std::mt19937& gen) {
    std::uniform_real_distribution<float> u(-1, 1);
    return M33f(u(gen), u(gen), u(gen), u(gen), u(gen), u(gen), u(gen), u(gen), u(gen));
}

} // namespace

TEST(N3DJointFrame, SwingTwistAgreesWithScipyRotations) {
    std::mt19937 gen(1031);
    std::uniform_real_distribution<float> twist(-3.1f, 3.1f), swing(-2.9f, 2.9f);
    std::vector<int32_t> codes = {0};
    for (int32_t c : kCodes) codes.insert(codes.end(), {c, -c});
    std::vector<std::string> lines;
    std::vector<M33f> fromMatrix, fromNode, frames;
    for (int32_t code : codes) {
        // Starts as the identity, so reorienting it leaves the matrix of the frame itself, which
        // the script prints as the second nine of its numbers.
        M33f frame;
        ReorientMatrix33(frame, code);
        for (int i = 0; i < 8; ++i) {
            const V3f angles(twist(gen), swing(gen), swing(gen));
            // i = 0 .. 7 gives the types 0, 3, 2, 3, 0, 3, 2, 3; the script composes type 2 as it
            // does type 0.
            const int32_t type = i % 2 ? 3 : i % 4;
            M33f m;
            SwingTwistToMatrix33(angles, m, code, type);
            N3DNode node;
            node.anglereferencetype = code;
            node.anglelimitrottype = type;
            SwingTwistToNodeRotation(&node, angles);
            std::ostringstream line;
            // Nine significant digits bring a float back unchanged, so Python computes from the
            // same angles.
            line.precision(9);
            line << code << ' ' << type << ' ' << angles.x << ' ' << angles.y << ' ' << angles.z;
            lines.push_back(line.str());
            fromMatrix.push_back(m);
            fromNode.push_back(node.rotquat.toMatrix33());
            frames.push_back(frame);
        }
    }
    // SciPy takes quaternions as x, y, z, w, and in a product the right factor turns first. Its
    // matrices act on columns, hence the .T before printing. Each answer holds nine numbers of the
    // rotation, then nine of the frame, row by row.
    const char* script = R"PY(
import sys, math
import numpy as np
from scipy.spatial.transform import Rotation
s = math.sqrt(0.5)
Q = {292: (0, s, s, 0), 352: (s, 0, 0, -s), 517: (s, 0, s, 0), 577: (0, s, 0, s), 1028: (0, 0, 1, 0),
     1312: (s, 0, 0, s), 1380: (0, s, -s, 0), 1537: (s, 0, -s, 0), 1605: (0, s, 0, -s)}
def frame(code):
    if code == 0 or abs(code) not in Q: return Rotation.identity()
    w, x, y, z = Q[abs(code)]
    r = Rotation.from_quat([x, y, z, w])
    return r if code > 0 else r.inv()
for line in sys.stdin:
    code, kind, a, sy, sz = line.split()
    code, kind, a, sy, sz = int(code), int(kind), float(a), float(sy), float(sz)
    t1, t2 = math.tan(sy / 2), math.tan(sz / 2)
    swing = Rotation.from_quat(np.array([0, t1, t2, 1]) / math.sqrt(1 + t1 * t1 + t2 * t2))
    twist = Rotation.from_rotvec([a, 0, 0])
    q = twist * swing if kind == 3 else swing * twist
    q = frame(-code) * q
    rows = q.as_matrix().T
    p = frame(code).as_matrix().T
    print(" ".join(repr(v) for v in list(rows.flatten()) + list(p.flatten())))
)PY";
    const auto answers = testkit::RunPython(script, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        std::istringstream words(answers[i]);
        double want[18];
        for (double& v : want) words >> v;
        for (int k = 0; k < 9; ++k) {
            // A swing of 2.9 has a half-angle tangent of about 8.2, which magnifies rounding. The
            // rotations are held to 2e-5, the frame, whose entries are only 0, 1 and -1, to 1e-6.
            EXPECT_NEAR(fromMatrix[i][k / 3][k % 3], want[k], 2e-5) << lines[i] << " matrix " << k;
            EXPECT_NEAR(fromNode[i][k / 3][k % 3], want[k], 2e-5) << lines[i] << " node rotation " << k;
            EXPECT_NEAR(frames[i][k / 3][k % 3], want[9 + k], 1e-6) << lines[i] << " frame " << k;
        }
    }
}

TEST(N3DJointFrame, QuatToSwingTwistInvertsTheNodeRotation) {
    std::mt19937 gen(1032);
    // Both ranges stop short of pi, where an angle and its negative give the same rotation and
    // reading it back could not tell them apart.
    std::uniform_real_distribution<float> twist(-3.0f, 3.0f), swing(-2.8f, 2.8f);
    std::vector<int32_t> codes = {0, 12345};
    for (int32_t c : kCodes) codes.insert(codes.end(), {c, -c});
    for (int32_t code : codes) {
        for (int32_t type : {0, 3}) {
            for (int i = 0; i < 40; ++i) {
                const V3f angles(twist(gen), swing(gen), swing(gen));
                N3DNode node;
                node.anglereferencetype = code;
                node.anglelimitrottype = type;
                SwingTwistToNodeRotation(&node, angles);
                V3f back;
                GetNodeSwingTwist(&node, back);
                EXPECT_NEAR(back.x, angles.x, 1e-4) << code << " " << type;
                EXPECT_NEAR(back.y, angles.y, 1e-4) << code << " " << type;
                EXPECT_NEAR(back.z, angles.z, 1e-4) << code << " " << type;
                M33f m;
                SwingTwistToMatrix33(angles, m, code, type);
                const M33f q = node.rotquat.toMatrix33();
                for (int k = 0; k < 9; ++k) EXPECT_NEAR(m[k / 3][k % 3], q[k / 3][k % 3], 1e-5);
            }
        }
    }
}

TEST(N3DJointFrame, ReorientingMovesAndNegatesOnly) {
    std::mt19937 gen(1033);
    for (int32_t code : {0, 7, -7, 12345}) {
        const M33f m = Random(gen);
        M33f copy = m;
        ReorientMatrix33(copy, code);
        EXPECT_EQ(copy, m) << code;
        Quatf q(0.5f, 0.5f, -0.5f, 0.5f), r = q;
        ReorientQuat(r, code);
        EXPECT_EQ(r, q) << code;
    }
    for (int32_t code : kCodes) {
        for (int32_t c : {code, -code}) {
            const M33f m = Random(gen);
            M33f there = m;
            ReorientMatrix33(there, c);
            EXPECT_NE(there, m);
            // Moving entries and changing signs does not round, so the way back has to restore the
            // matrix exactly, without a tolerance.
            ReorientMatrix33(there, -c);
            EXPECT_EQ(there, m) << "exact round trip " << c;

            // The block holds m and the rest is marked: 7, 8, 9 down the last column and 1, 2, 3,
            // 4 along the bottom row, which sum to 10. Only the block may change.
            M44f wide(m[0][0], m[0][1], m[0][2], 7, m[1][0], m[1][1], m[1][2], 8, m[2][0], m[2][1], m[2][2], 9, 1, 2,
                      3, 4);
            ReorientMatrix44(wide, c);
            M33f block = m;
            ReorientMatrix33(block, c);
            for (int k = 0; k < 9; ++k) EXPECT_EQ(wide[k / 3][k % 3], block[k / 3][k % 3]);
            EXPECT_EQ(V3f(wide[0][3], wide[1][3], wide[2][3]), V3f(7, 8, 9));
            EXPECT_EQ(wide[3][0] + wide[3][1] + wide[3][2] + wide[3][3], 10.0f);

            // The quaternion form: the matrix of Q(c) ⊗ q is M(q)·P(c).
            Quatf q(0.3f, -0.4f, 0.5f, 0.7f);
            q.normalize();
            Quatf turned = q;
            ReorientQuat(turned, c);
            M33f expected = q.toMatrix33();
            ReorientMatrix33(expected, c);
            const M33f got = turned.toMatrix33();
            for (int k = 0; k < 9; ++k) EXPECT_NEAR(got[k / 3][k % 3], expected[k / 3][k % 3], 1e-6) << c;
        }
    }
}

TEST(N3DJointFrame, TheEdgeCases) {
    V3f a;
    // Quatf takes the real part first, so r = 0 with v = (0, 1, 0) is the half turn about y. Both
    // swing angles are then expected at pi.
    QuatToSwingTwist(Quatf(0, 0, 1, 0), a, 0, 0);
    EXPECT_EQ(a, V3f(0.0f, 3.1415927f, 3.1415927f)) << "a half turn about y has no twist axis";
    QuatToSwingTwist(Quatf(1, 0, 0, 0), a, 0, 0);
    EXPECT_EQ(a, V3f(0, 0, 0));
    // A turn of 0.5 about x carries the half angle 0.25 in its quaternion. It is all twist, so
    // both swing angles must come back as exactly 0.
    QuatToSwingTwist(Quatf(std::cos(0.25f), std::sin(0.25f), 0, 0), a, 0, 3);
    EXPECT_NEAR(a.x, 0.5f, 1e-6);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_EQ(a.z, 0.0f);

    N3DNode node;
    SwingTwistToNodeRotation(&node, V3f(0.5f, 0, 0));
    EXPECT_FLOAT_EQ(node.rotquat.r, std::cos(0.25f));
    EXPECT_FLOAT_EQ(node.rotquat.v.x, std::sin(0.25f));
    EXPECT_EQ(node.rotquat.v.y, 0.0f);
    EXPECT_EQ(node.rotquat.v.z, 0.0f);
    EXPECT_FALSE(node.GetLocalRotationMatrix() == M33f()) << "set through the setter, caches refreshed";
}

TEST(N3DJointFrame, RotationAboutAPointKeepsThePoint) {
    Quatf q;
    q.setAxisAngle(V3f(0.2f, 1, -0.3f).normalized(), 1.1f);
    const V3f p(1.5f, -2, 0.25f);
    M44f m;
    RotationAboutPoint(m, p, q);
    V3f fixed;
    m.multVecMatrix(p, fixed);
    EXPECT_NEAR((fixed - p).length(), 0.0f, 1e-5);
    V3f other, expected;
    m.multVecMatrix(p + V3f(1, 0, 0), other);
    // Row vector times matrix: the offset from p is turned, then p is added again.
    expected = V3f(1, 0, 0) * q.toMatrix33() + p;
    EXPECT_NEAR((other - expected).length(), 0.0f, 1e-5);
}
