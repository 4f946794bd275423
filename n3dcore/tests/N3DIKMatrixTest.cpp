/*
 * Checks the IK matrix helpers in two ways: against numpy and scipy, and by properties that need
 * no second implementation, such as round trips, fixed points and values worked by hand. For the
 * numpy comparison a loop runs the helpers on seeded random input and stores, for each result, a
 * line of text as the question and a closure that holds the result. A single Python run after the
 * loop answers the whole batch. Answer k belongs to question k and closure k, so both lists must
 * grow in step. Matrices act on row vectors: translation sits in row 3, and a product a * b
 * applies a first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>

#include "n3dcore/ik/N3DIKMatrix.h"
#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/scene/N3DJointLimits.h"
#include "n3dcore/scene/N3DNode.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;
using Imath::M33f;
using Imath::M44d;
using Imath::M44f;
using Imath::V3f;

namespace {

// Row-vector matrices in and out of numpy as 16 numbers, rows first.
const char* kMatrixOracle = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation

def mat(v):
    return np.array(v, dtype=np.float64).reshape(4, 4)

def affine(m):
    m = m.copy()
    m[:3, 3] = 0
    m[3, 3] = 1
    return m

def out(m):
    print(' '.join('%.17g' % x for x in np.asarray(m, dtype=np.float64).reshape(-1)))

for line in sys.stdin:
    w = line.split()
    op, v = w[0], [float(x) for x in w[1:]]
    if op == 'mul':
        out(affine(mat(v[:16])) @ affine(mat(v[16:32])))
    elif op == 'mulrot':
        a, b = mat(v[:16]), mat(v[16:32])
        m = np.eye(4)
        m[:3, :3] = a[:3, :3].T @ b[:3, :3]
        out(m)
    elif op == 'axis':
        m = np.eye(4)
        # scipy's matrices act on column vectors: the row-vector form is the transpose.
        m[:3, :3] = Rotation.from_rotvec(np.array(v[:3]) * v[3]).as_matrix().T
        out(m)
    elif op == 'gram':
        m = mat(v)
        r = m[:3, :3].copy()
        for i in range(3):
            d = [r[i] @ r[k] for k in range(i)]
            for k in range(i):
                r[i] = r[i] - d[k] * r[k]
            r[i] = r[i] / np.linalg.norm(r[i])
        m[:3, :3] = r
        out(m)
    elif op == 'quat':
        x, y, z, q = Rotation.from_matrix(mat(v)[:3, :3].T).as_quat()
        print('%.17g %.17g %.17g %.17g' % (q, x, y, z))
    elif op == 'about':
        r, p, f = affine(mat(v[:16])), np.array(v[16:19]), mat(v[19:35])
        t = np.eye(4)
        t[:3, :3] = r[:3, :3]
        t[3, :3] = p - p @ r[:3, :3]
        out(affine(f) @ t)
)PY";

// Seventeen significant digits bring a double back unchanged from text, which the 1e-12 tolerances
// rely on. Each number is preceded by a space, so the result can follow an operation name or
// another matrix directly.
std::string Text(const M44d& m) {
    std::ostringstream s;
    s.precision(17);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) s << ' ' << m[i][j];
    return s.str();
}
// Widening float to double is exact, so Python starts from the same values the float helpers were
// given.
std::string Text(const M44f& m) {
    M44d d;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) d[i][j] = m[i][j];
    return Text(d);
}
// Reading stops at the first token that is not a number, so a malformed answer shows up as a wrong
// count in the callers' size checks.
std::vector<double> Numbers(const std::string& line) {
    std::istringstream s(line);
    std::vector<double> v;
    for (double x; s >> x;) v.push_back(x);
    return v;
}
// The size assertion guards the indexing below it. As a fatal assertion inside a helper it leaves
// only this function, and the caller carries on with its next check.
void ExpectMatrix(const M44d& m, const std::string& answer, double tol, const std::string& what) {
    const std::vector<double> v = Numbers(answer);
    ASSERT_EQ(v.size(), 16u) << what;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[i][j], v[size_t(i * 4 + j)], tol) << what << " [" << i << "][" << j << "]";
}
M44d Widen(const M44f& m) {
    M44d d;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) d[i][j] = m[i][j];
    return d;
}

// Takes the generator's output modulo a range instead of using a standard distribution: the
// sequence of mt19937 is fixed by the C++ standard, while the distributions may differ between
// libraries. Adding or moving a draw changes the values that follow it.
struct Random {
    std::mt19937 rng;
    explicit Random(uint32_t seed) : rng(seed) {}
    // The remainder runs from 0 to 2000000, giving steps of one millionth from -1 to 1 with both
    // ends included; 1500000, for example, gives 0.5.
    double Unit() { return double(rng() % 2000001) / 1000000.0 - 1.0; }
    V3f Axis() {
        // Separate declarators are evaluated from left to right, so x, y and z take their draws in
        // a fixed order.
        const float x = float(Unit()), y = float(Unit()), z = float(Unit()) + 0.1f;
        V3f a(x, y, z);
        return a.normalized();
    }
    // A rotation of at most 3 radians either way, just short of a half turn, with a translation of
    // up to 5 along each axis written into row 3.
    M44d Rigid() {
        const V3f a = Axis();
        M44d m;
        N3DIKAxisAngleMatrixD(a.x, a.y, a.z, 3.0 * Unit(), m);
        for (int j = 0; j < 3; ++j) m[3][j] = 5.0 * Unit();
        return m;
    }
    // Fills the fourth column with noise as well. The oracle's affine() resets that column to 0,
    // 0, 0, 1 before multiplying, so a product helper that read it would disagree.
    M44d Any() {
        M44d m;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m[i][j] = 2.0 * Unit();
        return m;
    }
};

} // namespace

TEST(N3DIKMatrix, ProductsRotationsAndQuaternionsAgreeWithNumpy) {
    Random rnd(42);
    std::vector<std::string> questions;
    std::vector<std::function<void(const std::string&)>> checks;
    for (int k = 0; k < 40; ++k) {
        const M44d a = k % 2 ? rnd.Any() : rnd.Rigid(), b = rnd.Any();
        M44d out = a;
        // The destination is also the first factor, so a helper that wrote elements before it had
        // finished reading them would fail here.
        N3DIKMulMatrixD(out, b, out);  // in place
        questions.push_back("mul" + Text(a) + Text(b));
        // The closures capture their result by value because they run after the loop, when the
        // locals of this pass are gone.
        checks.push_back([out](const std::string& ans) { ExpectMatrix(out, ans, 1e-12, "double product"); });

        M44f af, bf;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                af[i][j] = float(a[i][j]);
                bf[i][j] = float(b[i][j]);
            }
        M44f pf, rf = af;
        N3DIKMulMatrixF(af, bf, pf);
        questions.push_back("mul" + Text(af) + Text(bf));
        checks.push_back([pf](const std::string& ans) { ExpectMatrix(Widen(pf), ans, 2e-5, "float product"); });
        // The oracle's answer is transpose(a) * b on the 3x3 part, set in an identity matrix. As
        // rf starts as a copy of af and is overwritten in place, its old translation and fourth
        // column must be cleared too.
        N3DIKMulRotationF(rf, bf, rf);
        questions.push_back("mulrot" + Text(af) + Text(bf));
        checks.push_back([rf](const std::string& ans) { ExpectMatrix(Widen(rf), ans, 2e-5, "rotation product"); });

        // The axis was normalized in float, so its length is off by about 1e-7. The oracle reads
        // the angle from the length of axis * angle, and without a second normalization in double
        // that error would exceed the 1e-12 tolerance.
        const Imath::V3d axis = Imath::V3d(rnd.Axis()).normalized();
        const double angle = 3.0 * rnd.Unit();
        M44d turn;
        N3DIKAxisAngleMatrixD(axis.x, axis.y, axis.z, angle, turn);
        std::ostringstream s;
        s.precision(17);
        s << "axis " << axis.x << ' ' << axis.y << ' ' << axis.z << ' ' << angle;
        questions.push_back(s.str());
        checks.push_back([turn](const std::string& ans) { ExpectMatrix(turn, ans, 1e-12, "axis-angle"); });

        // Only the 3x3 part is made orthonormal; the oracle keeps row 3 and the fourth column as
        // given, so the helper has to copy them. Nearly dependent random rows magnify rounding,
        // hence a looser tolerance than for the products.
        M44d g = rnd.Any(), gd;
        ASSERT_TRUE(N3DIKOrthonormalizeD(g, gd));
        questions.push_back("gram" + Text(g));
        checks.push_back([gd](const std::string& ans) { ExpectMatrix(gd, ans, 1e-9, "Gram-Schmidt"); });

        M44f rot;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) rot[i][j] = float(turn[i][j]);
        Imath::Quatf q;
        N3DIKMatrixToQuat(q, rot);
        questions.push_back("quat" + Text(rot));
        checks.push_back([q](const std::string& ans) {
            const std::vector<double> v = Numbers(ans);
            ASSERT_EQ(v.size(), 4u);
            // q and -q are the same rotation, so the answer is flipped when its dot product with q
            // is negative. The oracle prints the scalar part first.
            const double sign = (v[0] * q.r + v[1] * q.v.x + v[2] * q.v.y + v[3] * q.v.z) < 0 ? -1.0 : 1.0;
            EXPECT_NEAR(q.r, sign * v[0], 1e-5);
            EXPECT_NEAR(q.v.x, sign * v[1], 1e-5);
            EXPECT_NEAR(q.v.y, sign * v[2], 1e-5);
            EXPECT_NEAR(q.v.z, sign * v[3], 1e-5);
        });

        N3DIKBodyMatrixList frames(3);
        for (N3DIKBodyMatrix& f : frames) {
            const M44d rigid = rnd.Rigid();
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) f.matrix[i][j] = float(rigid[i][j]);
        }
        // The frames are turned in place, so the first one is saved for the question before the
        // call.
        const N3DIKBodyMatrix first = frames[0];
        const V3f p(float(rnd.Unit()), float(rnd.Unit()), float(rnd.Unit()));
        EXPECT_EQ(N3DIKRotateFramesAbout(rot, p, frames), 3);
        // std::to_string keeps six decimals, which is enough because Unit() moves in steps of one
        // millionth. The matrix text brings its own leading space.
        questions.push_back("about" + Text(rot) + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                            std::to_string(p.z) + Text(first.matrix));
        const M44f moved = frames[0].matrix;
        checks.push_back([moved](const std::string& ans) { ExpectMatrix(Widen(moved), ans, 2e-5, "rotation about a point"); });
    }
    const std::vector<std::string> answers = testkit::RunPython(kMatrixOracle, questions);
    ASSERT_EQ(answers.size(), questions.size());
    for (size_t k = 0; k < answers.size(); ++k) {
        // The first 40 characters hold the operation name and the first numbers, enough to tell
        // which question failed.
        SCOPED_TRACE(questions[k].substr(0, 40));
        checks[k](answers[k]);
    }
}

TEST(N3DIKMatrix, OrthonormalizeRefusesADegenerateRow) {
    M44f src(1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1);  // row 1 parallel to row 0
    // The sevens are a marker: a refused call must leave the destination untouched, not half
    // written.
    M44f dst(7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7);
    const M44f before = dst;
    EXPECT_FALSE(N3DIKOrthonormalizeF(src, dst));
    EXPECT_EQ(dst, before);
    // Worked in place: row 0 (2,0,0) becomes (1,0,0); row 1 (1,3,0) loses its part along row 0 and
    // becomes (0,1,0); row 2 (0,1,4) loses its part along row 1 and becomes (0,0,1).
    M44f skew(2, 0, 0, 0, 1, 3, 0, 0, 0, 1, 4, 0, 4, 5, 6, 1);
    ASSERT_TRUE(N3DIKOrthonormalizeF(skew, skew));
    EXPECT_EQ(skew[3][0], 4.0f) << "translation copied";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float d = skew[i][0] * skew[j][0] + skew[i][1] * skew[j][1] + skew[i][2] * skew[j][2];
            EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 1e-6f);
        }
}

TEST(N3DIKMatrix, FrameOperations) {
    N3DIKBodyMatrixList frames(2);
    frames[1].matrix[3][0] = 1.0f;
    // A shift of 4e-6 on two axes has to be dropped entirely, leaving the identity bit for bit,
    // while 6e-6 on one axis has to be applied. The pair holds the cutoff from both sides.
    N3DIKTranslateFrames(V3f(4e-6f, -4e-6f, 0), frames);
    EXPECT_EQ(frames[0].matrix, M44f());
    N3DIKTranslateFrames(V3f(6e-6f, 0, 0), frames);
    EXPECT_EQ(frames[0].matrix[3][0], 6e-6f);
    EXPECT_EQ(frames[1].matrix[3][0], 1.0f + 6e-6f);

    // A scaling product cannot stay: it is made orthonormal again; a collapsing one is kept as it is.
    M44f scale;
    scale[0][0] = scale[1][1] = scale[2][2] = 2.0f;
    EXPECT_EQ(N3DIKTransformFrames(frames, scale), 2);
    EXPECT_NEAR(frames[0].matrix[0][0], 1.0f, 1e-6f);
    // Only the rotation rows are made orthonormal again; the translation keeps the scaling: 2 * (1
    // + 6e-6) = 2 + 12e-6.
    EXPECT_NEAR(frames[1].matrix[3][0], 2.0f + 12e-6f, 1e-6f);
    M44f flat;
    // Multiplying by this matrix clears column 1, which leaves row 1 of the frame all zero and
    // impossible to normalize. The 0 expected below shows that the product is stored, since the
    // frame held 1 there before.
    flat[1][1] = 0.0f;
    N3DIKTransformFrames(frames, flat);
    EXPECT_EQ(frames[0].matrix[1][1], 0.0f);

    // Turning about a point keeps the point.
    M44d turn;
    N3DIKAxisAngleMatrixD(0, 0, 1, 0.8, turn);
    M44f r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] = float(turn[i][j]);
    N3DIKBodyMatrixList at(1);
    // The frame's origin lies exactly on the pivot, so the turn may change its rotation but not
    // its translation.
    at[0].matrix.setTranslation(V3f(1, 2, 3));
    N3DIKRotateFramesAbout(r, V3f(1, 2, 3), at);
    EXPECT_NEAR(at[0].matrix[3][0], 1.0f, 1e-6f);
    EXPECT_NEAR(at[0].matrix[3][1], 2.0f, 1e-6f);
    EXPECT_NEAR(at[0].matrix[3][2], 3.0f, 1e-6f);
}

TEST(N3DIKMatrix, AnglesRoundTripAndMatchTheQuaternionForms) {
    const int32_t codes[] = {0, 292, 352, 517, 577, 1028, 1312, 1380, 1537, 1605};
    Random rnd(7);
    for (int32_t code : codes) {
        for (int32_t type : {0, 3}) {
            for (int k = 0; k < 25; ++k) {
                // The first angle stays below pi and the other two below pi/2, and the test
                // expects the very same triple back, not another triple for the same rotation.
                const V3f angles(float(2.5 * rnd.Unit()), float(1.2 * rnd.Unit()), float(1.2 * rnd.Unit()));
                M33f m;
                N3DIKAnglesToMatrix(angles, m, code, type);
                V3f back;
                ASSERT_TRUE(N3DIKMatrixToAngles(m, back, code, type));
                SCOPED_TRACE("code " + std::to_string(code) + " type " + std::to_string(type));
                EXPECT_NEAR(back.x, angles.x, 2e-4f);
                EXPECT_NEAR(back.y, angles.y, 2e-4f);
                EXPECT_NEAR(back.z, angles.z, 2e-4f);
                // The quaternion form of the same rotation gives the same angles.
                const Imath::Quatf q = RotationQuat(m);
                V3f fromQuat;
                QuatToSwingTwist(q, fromQuat, code, type);
                EXPECT_NEAR(fromQuat.x, back.x, 2e-4f);
                EXPECT_NEAR(fromQuat.y, back.y, 2e-4f);
                EXPECT_NEAR(fromQuat.z, back.z, 2e-4f);
            }
        }
    }
    // A half turn about y turns the twist axis round.
    M33f half(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    // The answer for this ambiguous case is compared exactly: twist 0, and the float nearest to pi
    // for both other angles.
    V3f a;
    ASSERT_TRUE(N3DIKMatrixToAngles(half, a, 0, 0));
    EXPECT_EQ(a, V3f(0.0f, 3.1415927f, 3.1415927f));
}

TEST(N3DIKMatrix, DecelerateZones) {
    N3DNode node;
    M33f oldR, newR, out;
    N3DIKAnglesToMatrix(V3f(0.3f, 0.1f, 0.2f), oldR, 0, 0);
    N3DIKAnglesToMatrix(V3f(0.5f, 0.2f, 0.3f), newR, 0, 0);
    // Both results are decomposed by the same function, so the twist can be compared exactly: it
    // stays at the old 0.3 although the new rotation asks for 0.5.
    node.anglelimitx = {0.0f, 0.0f};  // a locked twist keeps the old twist exactly
    N3DIKDecelerateRotation(out, &node, newR, oldR);
    V3f a, b;
    N3DIKMatrixToAngles(out, a, 0, 0);
    N3DIKMatrixToAngles(oldR, b, 0, 0);
    EXPECT_EQ(a.x, b.x);
    EXPECT_NEAR(a.y, 0.2f, 1e-5f) << "free axes move all the way";
    EXPECT_NEAR(a.z, 0.3f, 1e-5f);

    // Past the start of the upper zone and moving up: slowed by the zone's depth, never below the ratio.
    N3DNode zoned;
    // The zone starts at 0.1 and ends at 0.5, so it is 0.4 deep; 0.2 is the smallest share of a
    // step that is let through.
    zoned.angledecmaxy = {0.1f, 0.5f};
    zoned.decmaxratio = V3f(0.2f);
    N3DIKDecelerateRotation(out, &zoned, newR, oldR);  // y from 0.1 (at the zone start) to 0.2
    N3DIKMatrixToAngles(out, a, 0, 0);
    EXPECT_NEAR(a.y, 0.1f + 1.0f * 0.1f, 1e-5f);
    M33f deeper;
    N3DIKAnglesToMatrix(V3f(0.3f, 0.3f, 0.2f), deeper, 0, 0);
    N3DIKAnglesToMatrix(V3f(0.3f, 0.4f, 0.2f), newR, 0, 0);
    // Half of the step from 0.3 to 0.4 remains, so y ends at 0.35.
    N3DIKDecelerateRotation(out, &zoned, newR, deeper);  // ratio 1 - (0.3 - 0.1) / 0.4 = 0.5
    N3DIKMatrixToAngles(out, a, 0, 0);
    EXPECT_NEAR(a.y, 0.35f, 1e-5f);
    // The old y is still 0.3, which alone would give the ratio 0.5 again. The target 0.6 lies past
    // the zone's end at 0.5, and that selects 0.2: 0.3 + 0.2 * 0.3 = 0.36.
    N3DIKAnglesToMatrix(V3f(0.3f, 0.6f, 0.2f), newR, 0, 0);
    N3DIKDecelerateRotation(out, &zoned, newR, deeper);  // beyond the zone's end: the ratio itself
    N3DIKMatrixToAngles(out, a, 0, 0);
    EXPECT_NEAR(a.y, 0.3f + 0.2f * 0.3f, 1e-5f);
}

TEST(N3DIKMatrix, ALimitedRelativeRotationIsAFixedPointOfTheLimiter) {
    N3DNode parent;
    auto* child = new N3DNode;
    parent.AddChild(child);
    child->isanglelimitfreey = child->isanglelimitfreez = false;
    child->anglelimity = {-0.3f, 0.3f};
    child->anglelimitz = {-0.2f, 0.2f};
    child->isanglelimitfreex = false;
    child->anglelimitx = {-0.1f, 0.1f};
    // The limits above are assigned straight to the fields, so the cache is updated after the last
    // of them and before the limiter is used.
    child->UpdateJointLimitCache();
    N3DIKSkeleton s;
    N3DIKBody* a = s.CreateBody(&parent);
    N3DIKBody* b = s.CreateBody(child);
    Random rnd(3);
    for (int k = 0; k < 20; ++k) {
        // Two unrelated random frames can put the joint far outside its narrow limits before the
        // turn, so r may have to bring it back as well as stop it from going further.
        const M44d fa = rnd.Rigid(), fb = rnd.Rigid();
        M44d r;
        const V3f axis = rnd.Axis();
        N3DIKAxisAngleMatrixD(axis.x, axis.y, axis.z, 1.5 * rnd.Unit(), r);
        ASSERT_TRUE(N3DIKLimitRelativeRotation(fa, b, false, fb, a, r));
        // The joint's rotation after the limited turn is one the limiter keeps.
        M33f after;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double v = 0;
                // Rotation part of fb * r * transpose(fa), summed in double and rounded to float
                // once, so that little of the 2e-5 tolerance is spent on the test's own
                // arithmetic.
                for (int x = 0; x < 3; ++x)
                    for (int y = 0; y < 3; ++y) v += fb[i][x] * r[x][y] * fa[j][y];
                after[i][j] = float(v);
            }
        M33f again = after;
        LimitJointRotation33(child, again);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(again[i][j], after[i][j], 2e-5f) << "case " << k;
        EXPECT_EQ(r[3][0], 0.0);
    }
    // Bodies that are not parent and child: false and R unchanged.
    N3DNode stranger;
    N3DIKBody* c = s.CreateBody(&stranger);
    M44d r;
    // Makes r differ from the identity, so a refused call that reset it would be noticed.
    r[0][1] = 0.5;
    const M44d before = r;
    EXPECT_FALSE(N3DIKLimitRelativeRotation(M44d(), c, false, M44d(), a, r));
    EXPECT_EQ(r, before);
    // Free joints give R back unchanged.
    N3DNode freeParent;
    auto* freeChild = new N3DNode;
    freeParent.AddChild(freeChild);
    N3DIKBody* fpb = s.CreateBody(&freeParent);
    N3DIKBody* fcb = s.CreateBody(freeChild);
    M44d turn;
    N3DIKAxisAngleMatrixD(0, 1, 0, 0.4, turn);
    const M44d kept = turn;
    // The parent's body comes first here, whereas the loop above passes the child's first, so the
    // pair must be recognised in either order. The result is true even though there is nothing to
    // limit; false is for unrelated bodies.
    ASSERT_TRUE(N3DIKLimitRelativeRotation(rnd.Rigid(), fpb, false, rnd.Rigid(), fcb, turn));
    EXPECT_EQ(turn, kept);
}

TEST(N3DIKMatrix, Length2D) {
    EXPECT_EQ(N3DIKLength2D(3, 4), 5.0f);
    // A method that divides by the larger component would compute 0 / 0 here unless it handles
    // zero separately.
    EXPECT_EQ(N3DIKLength2D(0, 0), 0.0f);
    EXPECT_EQ(N3DIKLength2D(-3, 0), 3.0f);
    // The square of 1e30 is 1e60, far above the largest float of about 3.4e38, so squaring in
    // float would give infinity.
    EXPECT_FLOAT_EQ(N3DIKLength2D(1e30f, 1e30f), 1.41421356e30f) << "no overflow";
}
