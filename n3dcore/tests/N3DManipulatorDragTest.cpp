/*
 * Tests the arithmetic behind a manipulator drag: amounts along an axis, points on the view plane,
 * the seven axis frames, the ring frames and the rotation angles. Small cases are checked against
 * hand-worked numbers; frames and angles are also compared on random input with a numpy model run
 * as a Python script. The order of calls matters: Begin stores the cursor and grab point that the
 * view plane and offset methods measure from, and the frames must be updated before a ring frame
 * is read. The last tests cover half turns, degenerate cameras and NaN input.
 */
#include <gtest/gtest.h>

#include <Imath/ImathQuat.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/tools/N3DManipulatorDrag.h"
#include "N3DTestCameras.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;
using Imath::M44f;
using Imath::V3f;

namespace {

using n3dtestcameras::OrthoCamera;

// The eye must lie off the y axis, since up would otherwise be parallel to the line of sight. The
// 0.2 by 0.15 window has the same 4:3 shape as the 320 by 240 viewport, so a pixel covers the same
// distance across and down.
N3DCamera PerspectiveCamera(const V3f& eye) {
    N3DCamera camera;
    camera.SetLookAt(eye, V3f(0, 0, 0), V3f(0, 1, 0));
    camera.SetFrustum(0.1f, 100, -0.1f, 0.1f, 0.075f, -0.075f, false);
    camera.SetViewport(320, 240);
    return camera;
}

TEST(N3DManipulatorDrag, StartsAsTheTableSays) {
    const N3DManipulatorDrag d;
    EXPECT_EQ(d.takeScale, 1);
    EXPECT_EQ(d.setting2, 1);
    EXPECT_EQ(d.setting3, 4);
    EXPECT_EQ(d.scale, 1.0f);
    EXPECT_EQ(d.unused, 0);
    // The last axis of the last of the seven frames: the frames hold zeros until an update fills
    // them.
    EXPECT_EQ(d.frames[6][2], V3f(0.0f));
}

TEST(N3DManipulatorDrag, AxisAmountsAndViewPlanePoints) {
    const N3DCamera camera = OrthoCamera();
    N3DManipulatorHandle h;
    h.centre = V3f(1, 1, 0);
    h.axis = V3f(2, 0, 0);  // 20 pixels along x
    // The axis covers 20 pixels on screen, so a drag of 10 pixels along it is 10 / 20 = 0.5 of the
    // axis. A drag at right angles to it, as in the next check, counts as 0.
    EXPECT_NEAR(GetAxisDragAmount(h, 10, 0, camera), 0.5f, 1e-6f);
    EXPECT_NEAR(GetAxisDragAmount(h, 0, 10, camera), 0.0f, 1e-6f);
    h.axis = V3f(0, 0, 3);  // along the line of sight: no image
    EXPECT_EQ(GetAxisDragAmount(h, 10, 5, camera), 0.0f);
    EXPECT_EQ(GetAxisDragAmountInView(h, 10, 5, nullptr), 0.0f);

    N3DManipulatorDrag d;
    d.centre = V3f(3, 0, 0);
    const M44f object = M44f().setTranslation(V3f(1, 2, 3));
    // Begin keeps the grab point in the object's coordinates as well: (2, -1, 0) less the object's
    // translation (1, 2, 3) is (1, -3, -3). The point one unit further along z becomes (1, -3,
    // -2), which leaves an offset of (0, 0, 1).
    d.Begin(50, 60, V3f(2, -1, 0), &object);
    EXPECT_EQ(d.centreAtGrab, V3f(3, 0, 0));
    EXPECT_EQ(d.grabLocal, V3f(1, -3, -3));
    EXPECT_EQ(d.GetOffsetFromGrab(V3f(2, -1, 1), object), V3f(0, 0, 1));
    EXPECT_EQ(d.GetViewPlanePoint(50, 60, camera), V3f(2, -1, 0));  // back at the grab point
    // The camera shows 10 pixels per unit, so 20 pixels are 2 units. Window y grows downward, so
    // going from 60 to 40 raises the point: (2 + 2, -1 + 2) = (4, 1).
    const V3f moved = d.GetViewPlanePoint(70, 40, camera);  // right 20 and up 20 pixels
    EXPECT_NEAR(moved.x, 4.0f, 1e-5f);
    EXPECT_NEAR(moved.y, 1.0f, 1e-5f);
    EXPECT_EQ(d.GetViewPlanePointInView(70, 40, nullptr), V3f(0.0f));
    // The grab point shows at (120, 110); 20 pixels to the right is 2 units at its depth.
    const V3f depth = d.GetDepthOffset(140, 110, camera, object);
    EXPECT_NEAR(depth.x, 2.0f, 1e-4f);
    EXPECT_NEAR(depth.y, 0.0f, 1e-4f);
    EXPECT_NEAR(depth.z, 0.0f, 1e-4f);
}

TEST(N3DManipulatorDrag, RingFrames) {
    N3DManipulatorDrag d;
    const N3DCamera camera = PerspectiveCamera(V3f(0, 0, 10));
    ASSERT_TRUE(d.UpdateFramesForCamera(M44f(), M44f(), 80, false, camera));
    N3DManipulatorHandle h;
    // Frame 3 holds the world axes, so ring 2 turns about world z whatever the manipulator's own
    // rotation.
    d.frameIndex = 3;
    d.GetRingFrame(h, 2);  // the world z axis points at the eye
    EXPECT_FLOAT_EQ(h.arcExtent, 6.28318548f);
    EXPECT_EQ(h.u, d.screenUp);
    EXPECT_EQ(h.v, d.screenSide);
    // The x ring is seen edge-on and gets half a circle, pi instead of 2 pi. Its u and v lie in
    // the ring's plane, and v is also at right angles to the view, so it runs across the screen.
    d.GetRingFrame(h, 0);
    EXPECT_FLOAT_EQ(h.arcExtent, 3.14159274f);
    EXPECT_NEAR(h.u.dot(h.axis), 0.0f, 1e-6f);
    EXPECT_NEAR(h.v.dot(h.axis), 0.0f, 1e-6f);
    EXPECT_NEAR(h.v.dot(d.viewAxis), 0.0f, 1e-6f);
    // Ring 3 takes the view axis as its axis rather than a row of the chosen frame.
    d.GetRingFrame(h, 3);
    EXPECT_EQ(h.axis, d.viewAxis);
    // A null axis cannot be normalised.
    M44f flat;
    flat[1][1] = 0;
    EXPECT_FALSE(d.UpdateFramesForCamera(flat, M44f(), 80, false, camera));
}

// A second implementation in numpy, fed one line per case. A line starting with F returns 72
// numbers: seven frames of three axes, then the view axis, side and up. A line starting with A
// returns one angle. Where view and axis have a dot product under 0.2 in size, the angle comes
// from movement across the axis on a plane facing the view; otherwise it is the signed angle
// between the two points where the rays meet the ring's plane. The fields are read by position, so
// they must match the streams written in the test below.
const char* const kOracle = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation as R
def unit(v):
    n = np.linalg.norm(v)
    if n == 0: raise ValueError
    return v / n
def scaled(c, s):
    l = max(np.hypot(c, s), 1e-5)
    return c / l, s / l
def frames(M, O, eye, up, ang, variant):
    ax, ay, az = unit(M[0, :3]), unit(M[1, :3]), unit(M[2, :3])
    centre = M[3, :3]
    va = unit(centre - eye); side = unit(np.cross(up, va)); upv = unit(np.cross(va, side))
    F = [None] * 7
    F[1] = F[6] = [ax, ay, az]
    F[2] = [O[0, :3], O[1, :3], O[2, :3]]
    F[3] = list(np.eye(3))
    F[4] = [side, upv, -va]
    P = M[:3, :3] @ O[:3, :3].T
    rx = R.from_rotvec(ax * ang[0]); ry = R.from_rotvec(ay * ang[1])
    F[5] = [ax, rx.inv().apply(ay), rx.inv().apply(ry.inv().apply(az))]
    o = O[:3, :3]
    if not variant:
        c1, s1 = scaled(1 + P[0, 0], P[0, 1]); c2, s2 = scaled(1 + P[0, 0], P[0, 2])
        F[0] = [M[0, :3], c1 * o[1] - s1 * o[0], c2 * o[2] - s2 * o[0]]
    else:
        across = P[0, 1] ** 2 + P[0, 2] ** 2
        if 1 + P[0, 0] > 0.001:
            c, s = (P[1, 1] + P[2, 2]) / (1 + P[0, 0]), (P[1, 2] - P[2, 1]) / (1 + P[0, 0])
        elif across >= 1e-10:
            f = (1 - P[0, 0]) / across
            c, s = f * (P[1, 1] + P[2, 2]), f * (P[1, 2] - P[2, 1])
            l = np.hypot(c, s)
            c, s = (c / l, s / l) if l > 0 else (1, 0)
        else:
            c, s = 1, 0
        N = np.array([[1, 0, 0], [0, c, s], [0, -s, c]])
        Q = P @ N.T; Rm = N @ o
        c1, s1 = scaled(1 + Q[0, 0], Q[0, 1]); c2, s2 = scaled(1 + Q[0, 0], Q[0, 2])
        F[0] = [o[0], c1 * Rm[1] - s1 * Rm[0], c2 * Rm[2] - s2 * Rm[0]]
    return np.concatenate([np.concatenate(f) for f in F] + [va, side, upv])
def meet(o, d, n, p):
    den = d @ n
    if den == 0: return None
    return o + d * (((p - o) @ n) / den)
def angle(c, axis, eye, vd, prev, cur, ortho, factor, scale):
    d = vd if ortho else unit(c - eye)
    dp = vd if ortho else prev - eye; dc = vd if ortho else cur - eye
    op = prev if ortho else eye; oc = cur if ortho else eye
    if abs(d @ axis) < 0.2:
        n = unit(vd); p = c - scale * vd
        a = meet(op, dp, n, p); b = meet(oc, dc, n, p)
        if a is None or b is None: return 0.0
        t = unit(np.cross(axis, vd)); m = b - a
        return 0.0 if m @ m < 1.1920929e-7 else (m @ t) / scale * factor * 0.01
    a = meet(op, dp, axis, c); b = meet(oc, dc, axis, c)
    if a is None or b is None: return 0.0
    ua = unit(a - c); ub = unit(b - c)
    g = np.arccos(np.clip(ua @ ub, -1, 1))
    return -g if np.cross(ua, ub) @ axis < 0 else g
for line in sys.stdin:
    p = line.split()
    v = np.array([float(x) for x in p[1:]])
    if p[0] == 'F':
        M = v[0:16].reshape(4, 4); O = v[16:32].reshape(4, 4)
        out = frames(M, O, v[32:35], v[35:38], v[38:41], v[41] != 0)
        print(' '.join('%.9g' % x for x in out))
    else:
        print('%.9g' % angle(v[0:3], v[3:6], v[6:9], v[9:12], v[12:15], v[15:18], v[18] != 0, v[19], v[20]))
)PY";

// All lines for both kinds are gathered first and sent to Python in a single run, since starting
// the interpreter for each case would be slow. The fixed seed gives the same cases on each run of
// one standard library.
TEST(N3DManipulatorDrag, FramesAndRotationAnglesAgainstNumpy) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    auto vec = [&] { return V3f(u(random), u(random), u(random)); };
    auto frame = [&](bool scaled) {
        const Imath::Quatf q = Imath::Quatf(u(random), vec()).normalized();
        M44f m(q.toMatrix44());
        for (int r = 0; r < 3 && scaled; ++r) {
            // Each row gets its own factor from 0.5 to 2.5, so the three axes differ in length and
            // a missing normalisation would show.
            const float s = 0.5f + std::fabs(u(random)) * 2;
            for (int c = 0; c < 3; ++c) m[r][c] *= s;
        }
        const V3f t = vec() * 3.0f;
        m[3][0] = t.x;
        m[3][1] = t.y;
        m[3][2] = t.z;
        return m;
    };
    struct Frames {
        N3DManipulatorDrag drag;
        bool ok;
    };
    std::vector<Frames> runs;
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) {
        // The two flags cycle so that scaled and unscaled manipulators each meet both variants,
        // ten runs apiece. The eye's z is at least 12 - 8 = 4 while the manipulator's centre stays
        // within 3, so the view direction never has zero length.
        N3DManipulatorFrameInput in{frame(i % 2 == 0), frame(true), vec() * 8.0f + V3f(0, 0, 12),
                                    V3f(0, 1, 0) + vec() * 0.3f, 0.7f, i % 4 >= 2};
        runs.push_back({N3DManipulatorDrag(), false});
        runs.back().ok = runs.back().drag.UpdateFrames(in);
        ASSERT_TRUE(runs.back().ok);
        Imath::M33f m3, o3;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                m3[r][c] = in.manipulator[r][c];
                o3[r][c] = in.object[r][c];
            }
        }
        // The angles come from the library's own extraction and are passed to the model, so frame
        // 5 is checked for how it uses them, not for how they were found. Multiplying by the
        // transposed object rows expresses the manipulator relative to the object.
        const V3f ang = ExtractEulerAngles(m3 * o3.transposed());
        std::ostringstream q;
        // Nine significant digits are enough for a float to survive the trip through text
        // unchanged.
        q.precision(9);
        q << "F";
        for (const M44f* m : {&in.manipulator, &in.object}) {
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) q << ' ' << (*m)[r][c];
            }
        }
        // The model reads eye, up and angles from fields 32 to 40 and the variant flag from field
        // 41, after the 32 matrix entries.
        for (const V3f& v : {in.eye, in.up, ang}) q << ' ' << v.x << ' ' << v.y << ' ' << v.z;
        q << ' ' << (in.variant ? 1 : 0);
        lines.push_back(q.str());
    }
    struct Angle {
        N3DManipulatorHandle h;
        V3f eye, vd, prev, cur;
        bool ortho;
        float factor, got;
    };
    std::vector<Angle> angles;
    N3DManipulatorDrag drag;
    drag.scale = 1.5f;
    for (int i = 0; i < 60; ++i) {
        Angle a;
        a.h.centre = vec();
        a.h.axis = vec().normalized();
        a.eye = vec() * 4.0f + V3f(0, 0, 9);
        a.vd = (a.h.centre - a.eye).normalized();
        // Every third axis loses 97 percent of its part along the view, which brings most of these
        // under the 0.2 limit where the edge-on measure takes over.
        if (i % 3 == 0) a.h.axis = (a.h.axis - a.vd * a.vd.dot(a.h.axis) * 0.97f).normalized();  // nearly edge-on
        a.prev = a.eye + (a.vd + vec() * 0.2f) * 20.0f;
        a.cur = a.eye + (a.vd + vec() * 0.2f) * 20.0f;
        // Orthographic rays start at the cursor points and run along the view direction;
        // perspective rays start at the eye and pass through the points. Cases such as i = 9 are
        // both orthographic and nearly edge-on, so the two choices are also tried together.
        a.ortho = i % 4 == 1;
        a.factor = 2.0f;
        // For an edge-on ring, a move of 0.3 units across the axis with scale 1.5 and factor 2
        // gives 0.3 / 1.5 * 2 * 0.01 = 0.004.
        a.got = drag.GetRotationAngle(a.h, a.eye, a.vd, a.prev, a.cur, a.ortho, a.factor);
        std::ostringstream q;
        q.precision(9);
        q << "A";
        for (const V3f& v : {a.h.centre, a.h.axis, a.eye, a.vd, a.prev, a.cur}) q << ' ' << v.x << ' ' << v.y << ' ' << v.z;
        q << ' ' << (a.ortho ? 1 : 0) << ' ' << a.factor << ' ' << drag.scale;
        lines.push_back(q.str());
        angles.push_back(a);
    }
    const auto answers = testkit::RunPython(kOracle, lines);
    // Answers are picked by index from here on, so a missing line must stop the test.
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        std::istringstream in(answers[i]);
        const N3DManipulatorDrag& d = runs[i].drag;
        for (int f = 0; f < 7; ++f) {
            for (int k = 0; k < 3; ++k) {
                for (int c = 0; c < 3; ++c) {
                    double want = 0;
                    in >> want;
                    EXPECT_NEAR(d.frames[f][k][c], want, 2e-4) << "run " << i << " frame " << f << " axis " << k;
                }
            }
        }
        for (const V3f* v : {&d.viewAxis, &d.screenSide, &d.screenUp}) {
            for (int c = 0; c < 3; ++c) {
                double want = 0;
                in >> want;
                EXPECT_NEAR((*v)[c], want, 1e-5) << "run " << i;
            }
        }
    }
    int edgeOn = 0;
    for (size_t i = 0; i < angles.size(); ++i) {
        // The frame answers come first, so angle i stands behind all of them, at index 40 + i.
        const double want = std::stod(answers[runs.size() + i]);
        EXPECT_NEAR(angles[i].got, want, 2e-3 + 1e-3 * std::fabs(want)) << "angle " << i;
        const V3f d = angles[i].ortho ? angles[i].vd : (angles[i].h.centre - angles[i].eye).normalized();
        // Repeats the 0.2 limit to count how many cases took the edge-on measure. Without the
        // count, a change in the random input could leave that branch untried unnoticed.
        edgeOn += std::fabs(d.dot(angles[i].h.axis)) < 0.2f;
    }
    EXPECT_GT(edgeOn, 5);  // both measures were tried
}

} // namespace

TEST(N3DManipulatorDrag, ADegenerateScaleLeavesTheViewPlanePointAtTheGrab) {
    struct Case {
        const char* name;
        N3DCamera camera;
        V3f grab;
    };
    N3DCamera flat = OrthoCamera();
    flat.SetViewport(0, 0);
    const Case cases[] = {
        {"no pixels per unit: a view of no width", flat, V3f(2, -1, 0)},
        {"infinitely many: the grab at the eye's depth", PerspectiveCamera(V3f(0, 0, 10)), V3f(1, 1, 10)},
    };
    // Cursor pixels become world units by dividing by the pixels per unit at the grab point. When
    // that number is zero or infinite, the answer must be the grab point itself, unchanged to the
    // last bit, although the cursor has moved 20 pixels each way.
    for (const Case& c : cases) {
        N3DManipulatorDrag d;
        d.Begin(50, 60, c.grab, nullptr);
        const V3f p = d.GetViewPlanePoint(70, 40, c.camera);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name;
        EXPECT_EQ(p, c.grab) << c.name;
    }
}

// A twist-first joint turned a half turn about y or z from its parent: no swing separates from the twist,
// and frame 0 keeps the parent's rows instead of axes of zeros or of NaN.
TEST(N3DManipulatorDrag, AHalfTurnFromTheParentKeepsFrameZeroOnTheParentsRows) {
    // The parent is tilted so that its rows differ from the world axes; a fallback to world axes
    // would then fail.
    const Imath::Quatf tilt = Imath::Quatf().setAxisAngle(V3f(1, 1, 0).normalized(), 0.4f);
    for (const V3f& about : {V3f(0, 1, 0), V3f(0, 0, 1)}) {
        for (const bool variant : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "about " << about << (variant ? " variant" : ""));
            const M44f object(tilt.toMatrix44());
            // With row vectors, the turn on the left is applied in the parent's own frame, so
            // relative to the parent the manipulator is exactly that half turn.
            const M44f manipulator(Imath::Quatf().setAxisAngle(about, float(M_PI)).toMatrix44() * object);
            N3DManipulatorDrag d;
            const N3DManipulatorFrameInput in{manipulator, object, V3f(0, 0, 12), V3f(0, 1, 0), 1.0f, variant};
            ASSERT_TRUE(d.UpdateFrames(in));
            // Row 0 is not compared: without the variant it is the manipulator's own x axis, which
            // the half turn has reversed.
            for (int k = 1; k < 3; ++k) {
                const V3f parentRow(object[k][0], object[k][1], object[k][2]);
                EXPECT_NEAR((d.frames[0][k] - parentRow).length(), 0.0f, 1e-6f) << k;
            }
        }
    }
}

// Twist-first frames of joints at or near a half turn from a parent at rest: the twist is a unit pair, so
// frame 0's rows are unit length; at a half turn about an axis across x (where P01 and P02 are rounding
// residues) they are the parent's rows, as the other branch gives them.
TEST(N3DManipulatorDrag, TwistFirstFramesNearAHalfTurnAreUnitRows) {
    // At 179.9 degrees about y, 1 + P00 is about 1.5e-6, under the model's 0.001, so the twist
    // must come from P01 and P02, which are still large enough there. At the half turn those are
    // too small as well, and the parent's rows are expected. About (1, 2, 3), 1 + P00 stays near
    // 0.14, so that case and the 90 degree one use the ordinary formula.
    const struct {
        const char* name;
        V3f about;
        float angle;
        bool parentsRows;
    } cases[] = {
        {"a half turn about (0, 1, 1)", V3f(0, 1, 1).normalized(), float(M_PI), true},
        {"a half turn about (0, 1, -2)", V3f(0, 1, -2).normalized(), float(M_PI), true},
        {"a half turn about y", V3f(0, 1, 0), float(M_PI), true},
        {"179.9 degrees about y", V3f(0, 1, 0), float(179.9 * M_PI / 180), false},
        {"179.9 degrees about (0, 1, 1)", V3f(0, 1, 1).normalized(), float(179.9 * M_PI / 180), false},
        {"179.9 degrees about (1, 2, 3)", V3f(1, 2, 3).normalized(), float(179.9 * M_PI / 180), false},
        {"90 degrees about (0, 1, 1)", V3f(0, 1, 1).normalized(), float(M_PI / 2), false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const M44f object;
        const M44f manipulator(Imath::Quatf().setAxisAngle(t.about, t.angle).toMatrix44());
        N3DManipulatorDrag d;
        ASSERT_TRUE(d.UpdateFrames({manipulator, object, V3f(0, 0, 12), V3f(0, 1, 0), 1.0f, true}));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(d.frames[0][k].length(), 1.0f, 1e-4f) << "row " << k << " " << d.frames[0][k];
            if (t.parentsRows) {
                const V3f parentRow(object[k][0], object[k][1], object[k][2]);
                EXPECT_NEAR((d.frames[0][k] - parentRow).length(), 0.0f, 1e-5f) << "row " << k << " " << d.frames[0][k];
            }
        }
    }
}

// A manipulator or a handle that is not finite gives no frames and turns nothing.
TEST(N3DManipulatorDrag, NonFiniteFramesAndHandlesAreNotAnsweredAsTurns) {
    N3DManipulatorDrag d;
    M44f broken;
    broken[0][1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(d.UpdateFrames({broken, M44f(), V3f(0, 0, 12), V3f(0, 1, 0), 1.0f, false}));
    // The same drag accepts good input right after the refusal, so a failed update does not block
    // later ones.
    ASSERT_TRUE(d.UpdateFrames({M44f(), M44f(), V3f(0, 0, 12), V3f(0, 1, 0), 1.0f, false}));
    N3DManipulatorHandle h;
    h.axis = V3f(std::numeric_limits<float>::quiet_NaN(), 0, 1);
    // The answer must be exactly 0 and not NaN, because NaN would compare unequal and would spread
    // into any rotation built from it.
    const float angle = d.GetRotationAngle(h, V3f(0, 0, 12), V3f(0, 0, -1), V3f(1, 0, 0), V3f(0, 1, 0), false, 1.0f);
    EXPECT_EQ(angle, 0.0f);
    // The same drag about a finite axis turns.
    h.axis = V3f(0, 0, 1);
    EXPECT_NE(d.GetRotationAngle(h, V3f(0, 0, 12), V3f(0, 0, -1), V3f(1, 0, 0), V3f(0, 1, 0), false, 1.0f), 0.0f);
}
