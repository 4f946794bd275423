/*
 * Checks the camera against OpenGL's own results, against values worked out by hand and against
 * Imath's quaternion interpolation. The OpenGL test first collects all its requests, sends them in
 * one batch and then reads the answers in exactly the order the requests were made. The remaining
 * tests set up a small camera each and look at one behaviour, including limits, refusals and very
 * large distances. Throughout, screen y runs downwards from the top edge and screen z from -1 to
 * 1.
 */
#include <cmath>
#include <random>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include <limits>

#include "n3dcore/scene/N3DCamera.h"
#include "testkit/GlOracle.h"

using namespace N3DCore;

namespace {

// Builds one request line. The two lists pair up by position, so sizes needs an entry for each
// array and no entry may exceed its array's length. Nine digits carry a float over without loss.
std::string Words(const std::string& cmd, std::initializer_list<const float*> arrays, std::initializer_list<size_t> sizes) {
    std::ostringstream s;
    s.precision(9);
    s << cmd;
    auto size = sizes.begin();
    for (const float* a : arrays) {
        for (size_t i = 0; i < *size; ++i) s << ' ' << double(a[i]);
        ++size;
    }
    return s.str();
}

// Relative for large values and absolute below 1, so that an expected value near zero does not
// blow the error up: 1001 against 1000 gives 0.001, and so does 0.002 against 0.001.
float RelativeError(double got, double want) { return float(std::fabs(got - want) / std::max(1.0, std::fabs(want))); }

// The elements can be compared in memory order: Imath stores rows and multiplies row vectors,
// OpenGL stores columns and multiplies column vectors, and the two differences cancel. A wrong
// size ends just this helper, not the calling test.
void ExpectMatrix(const M44f& got, const std::vector<double>& gl, float tolerance, const std::string& what) {
    ASSERT_EQ(gl.size(), 16u) << what;
    for (int i = 0; i < 16; ++i) EXPECT_LT(RelativeError(got.getValue()[i], gl[size_t(i)]), tolerance) << what << " element " << i;
}

// The fixed seed repeats the same cases on each run with the same library.
struct Random {
    std::mt19937 gen{87};
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    V3f Vec(float r) { return V3f(Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)); }
};

void ExpectNear(const V3f& got, const V3f& want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

} // namespace

TEST(N3DCamera, MatchesTheOpenGLPipeline) {
    Random r;
    struct Case {
        N3DCamera camera;
        std::vector<V3f> points, screen;
    };
    std::vector<Case> cases;
    std::vector<std::string> requests;
    for (int i = 0; i < 12; ++i) {
        Case c;
        // The eye's z is at least 2 and the target's at most 1, so the two can never coincide and
        // a view direction always exists.
        c.camera.SetLookAt(r.Vec(6) + V3f(0, 0, 8), r.Vec(1), V3f(r.Uniform(-0.3f, 0.3f), 1, r.Uniform(-0.3f, 0.3f)));
        const float n = r.Uniform(0.05f, 1), f = n + r.Uniform(5, 50);
        const float w = r.Uniform(0.2f, 1.5f), h = r.Uniform(0.2f, 1.5f), dx = r.Uniform(-0.2f, 0.2f);
        const bool ortho = i % 3 == 2;
        // A perspective window is measured on the near plane, so scaling by n keeps the opening
        // independent of n: w = 1 gives a half-width of n at distance n, 45 degrees to each side.
        // A parallel window is in world units and gets a fixed scale instead.
        const float scale = ortho ? 5.0f : n;
        // The shift dx moves the window off centre, which brings in the projection terms that
        // vanish for a symmetric frustum.
        c.camera.SetFrustum(n, f, (dx - w) * scale, (dx + w) * scale, h * scale, -h * scale, ortho);
        c.camera.SetViewport(200 + 13 * i, 150 + 7 * i);
        for (int k = 0; k < 6; ++k) {
            c.points.push_back(c.camera.GetTarget() + r.Vec(2));
            c.screen.push_back(V3f(r.Uniform(0, float(c.camera.GetViewportWidth())),
                                   r.Uniform(0, float(c.camera.GetViewportHeight())), r.Uniform(-0.9f, 0.9f)));
        }
        const V3f e = c.camera.GetPosition(), t = c.camera.GetTarget(), u = c.camera.GetUp();
        const float look[9] = {e.x, e.y, e.z, t.x, t.y, t.z, u.x, u.y, u.z};
        requests.push_back(Words("lookat", {look}, {9}));
        const Imath::Frustumf& fr = c.camera.GetFrustum();
        // OpenGL's order: left, right, bottom, top, near, far. SetFrustum takes near and far
        // first, and top before bottom.
        const float planes[6] = {fr.left(), fr.right(), fr.bottom(), fr.top(), fr.nearPlane(), fr.farPlane()};
        requests.push_back(Words(ortho ? "ortho" : "frustum", {planes}, {6}));
        const M44f mv = c.camera.GetViewMatrix(), p = c.camera.GetProjectionMatrix();
        const float vp[4] = {0, 0, float(c.camera.GetViewportWidth()), float(c.camera.GetViewportHeight())};
        for (int k = 0; k < 6; ++k) {
            const float* pt = &c.points[size_t(k)].x;
            requests.push_back(Words("project", {mv.getValue(), p.getValue(), vp, pt}, {16, 16, 4, 3}));
            const V3f& s = c.screen[size_t(k)];
            // OpenGL counts window y from the bottom and depth from 0 to 1. At height 150, a
            // screen point with y = 30 and z = 0.5 is sent as 120 and 0.75.
            const float win[3] = {s.x, vp[3] - s.y, (s.z + 1) / 2};
            requests.push_back(Words("unproject", {mv.getValue(), p.getValue(), vp, win}, {16, 16, 4, 3}));
        }
        cases.push_back(c);
    }
    const auto answers = testkit::RunGlOracle(requests);
    ASSERT_EQ(answers.size(), requests.size());
    // Each camera takes 14 answers: look-at, projection, then six pairs of project and unproject.
    // This loop must consume them in the order they were pushed, or every later comparison is off.
    size_t at = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const N3DCamera& c = cases[i].camera;
        const std::string what = "camera " + std::to_string(i);
        ExpectMatrix(MakeLookAtMatrix(c.GetPosition(), c.GetTarget(), c.GetUp()), answers[at++], 2e-6f, what + " look-at");
        ExpectMatrix(c.GetProjectionMatrix(), answers[at++], 2e-6f, what + " projection");
        const float height = float(c.GetViewportHeight());
        for (int k = 0; k < 6; ++k) {
            const std::vector<double>& w = answers[at++];
            ASSERT_EQ(w.size(), 3u);
            const V3f s = c.WorldToScreen(cases[i].points[size_t(k)]);
            EXPECT_LT(RelativeError(s.x, w[0]), 1e-4f) << what;
            EXPECT_LT(RelativeError(s.y, height - w[1]), 1e-4f) << what;
            EXPECT_LT(RelativeError(s.z, 2 * w[2] - 1), 1e-4f) << what;
            const std::vector<double>& o = answers[at++];
            ASSERT_EQ(o.size(), 3u);
            const V3f back = c.ScreenToWorld(cases[i].screen[size_t(k)]);
            // The tolerance is looser than for projecting, because going back through the inverse
            // magnifies rounding in the depth.
            for (int j = 0; j < 3; ++j) EXPECT_LT(RelativeError(back[j], o[size_t(j)]), 2e-3f) << what << " unproject";
        }
    }
}

TEST(N3DCamera, Defaults) {
    N3DCamera c;
    const float root30 = std::sqrt(30.0f);
    // The default eye is (1, 2, 5) with the origin as target, at distance sqrt(1 + 4 + 25) =
    // 5.4772. The right axis is the direction crossed with up: (-1, -2, -5) x (0, 1, 0) = (5, 0,
    // -1), of length sqrt(26).
    ExpectNear(c.GetViewDirection(), V3f(-1, -2, -5) / root30, 1e-6f);
    EXPECT_NEAR(c.GetDistance(), 5.4772f, 1e-4f);
    ExpectNear(c.GetRightAxis(), V3f(5, 0, -1) / std::sqrt(26.0f), 1e-6f);
    EXPECT_EQ(c.GetRoll(), 0.0f);
    EXPECT_EQ(c.GetViewportWidth(), 100);
    EXPECT_EQ(c.GetMarginX(), 30);
    EXPECT_EQ(c.GetMarginY(), 60);
    EXPECT_FALSE(c.GetFrustum().orthographic());
    // The depth is compared with itself, so this line tests just x and y: the target is drawn at
    // the viewport's centre.
    ExpectNear(c.WorldToScreen(c.GetTarget()), V3f(50, 50, c.WorldToScreen(c.GetTarget()).z), 1e-4f);
}

TEST(N3DCamera, TargetAtThePosition) {
    N3DCamera c;
    c.SetLookAt(V3f(1, 1, 1), V3f(1, 1, 1), V3f(0, 1, 0));
    // With no distance there is no direction to normalize. The direction is then zero and the base
    // right axis falls back to x, rather than NaN.
    EXPECT_EQ(c.GetDistance(), 0.0f);
    EXPECT_EQ(c.GetViewDirection(), V3f(0));
    EXPECT_EQ(c.GetBaseRight(), V3f(1, 0, 0));
}

TEST(N3DCamera, RollTurnsTheAxesAndTheView) {
    N3DCamera c;
    c.SetLookAt(V3f(0, 0, 5), V3f(0), V3f(0, 1, 0));
    c.SetRoll(float(M_PI / 2));
    // Both axes turn by -roll about the view direction (0, 0, -1).
    ExpectNear(c.GetUpAxis(), V3f(-1, 0, 0), 1e-6f);
    ExpectNear(c.GetRightAxis(), V3f(0, 1, 0), 1e-6f);
    // The base axes leave the roll out, so they keep their unrolled values.
    ExpectNear(c.GetBaseUp(), V3f(0, 1, 0), 1e-6f);
    // The view matrix turns with them: a point along the rolled up axis is drawn straight above the centre.
    const V3f s = c.WorldToScreen(10.0f * c.GetUpAxis());
    // Ten units at distance 5 appear 10 pixels from the centre, and as y runs downwards, above it
    // means 50 - 10 = 40.
    EXPECT_NEAR(s.x, 50, 1e-3f);
    EXPECT_NEAR(s.y, 40, 1e-3f);
    const V3f right = c.WorldToScreen(10.0f * c.GetRightAxis());
    EXPECT_NEAR(right.x, 60, 1e-3f);
    EXPECT_NEAR(right.y, 50, 1e-3f);
}

TEST(N3DCamera, DollyClamps) {
    struct Case {
        // Starting at distance 5, the factors ask for 0.000005, -10, 2.5 and 5e9. The distance is
        // held between 0.1 and 1e8, so just the third is taken as asked.
        float factor, distance;
    } cases[] = {{0.000001f, 0.1f}, {-2.0f, 0.1f}, {0.5f, 2.5f}, {1e9f, 1e8f}};
    for (const Case& k : cases) {
        N3DCamera c;
        c.SetLookAt(V3f(0, 0, 5), V3f(0), V3f(0, 1, 0));
        c.Dolly(k.factor);
        EXPECT_NEAR(c.GetDistance(), k.distance, k.distance * 1e-6f) << k.factor;
        EXPECT_EQ(c.GetTarget(), V3f(0));
    }
    N3DCamera c;
    const V3f before = c.GetPosition();
    // A factor of 0 is ignored, not clamped to the smallest distance.
    c.Dolly(0);
    EXPECT_EQ(c.GetPosition(), before);
}

TEST(N3DCamera, FrustumZoomRefusesBeyondTheAngleLimits) {
    struct Case {
        float factor;
        bool accepted;
    } cases[] = {{1.0f, true}, {0.56f, true}, {0.568f, false}, {0.018f, true}, {0.0175f, false}, {2.0f, false}};
    for (const Case& k : cases) {
        N3DCamera c;
        const bool accepted = c.ZoomFrustum(k.factor);
        EXPECT_EQ(accepted, k.accepted) << k.factor;
        EXPECT_FLOAT_EQ(c.GetFrustum().right(), accepted ? k.factor : 1.0f) << k.factor;
    }
    N3DCamera ortho;
    ortho.SetFrustum(0.1f, 100, -1, 1, 1, -1, true);
    // A parallel frustum has no opening angle, yet a window this small is refused too.
    EXPECT_FALSE(ortho.ZoomFrustum(0.004f));
    ortho.Dolly(0.5f);
    EXPECT_FLOAT_EQ(ortho.GetFrustum().right(), 0.5f) << "an orthographic dolly zooms the frustum";
}

TEST(N3DCamera, OrbitStopsShortOfTheUpVector) {
    for (float pitch : {10.0f, -10.0f}) {
        N3DCamera c;
        // Ten radians would carry the eye over the pole more than once. The pitch must stop 0.01
        // radians short of the up vector, where the right axis can still be computed, and leave
        // the distance alone.
        c.Orbit(0, pitch);
        // The operator ^ is Imath's dot product. Rounding can push it just past 1, where acos
        // would return NaN, hence the clamp.
        const float angle = std::acos(std::clamp(c.GetViewDirection() ^ V3f(0, 1, 0), -1.0f, 1.0f));
        EXPECT_NEAR(angle, pitch > 0 ? 0.01f : float(M_PI) - 0.01f, 2e-3f) << pitch;
        EXPECT_NEAR(c.GetDistance(), std::sqrt(30.0f), 1e-4f);
    }
    N3DCamera c;
    c.SetLookAt(V3f(0, 0, 5), V3f(0), V3f(0, 1, 0));
    // A quarter turn about the up vector carries the eye from +z to +x, with the target as centre.
    c.Orbit(float(M_PI / 2), 0);
    ExpectNear(c.GetPosition(), V3f(5, 0, 0), 1e-5f);
}

TEST(N3DCamera, FrameBox) {
    N3DCamera c;
    // A default Box3f is empty, so there is nothing to frame and the camera must stay at its
    // default position.
    EXPECT_FALSE(c.FrameBox(Box3f(), 1.0f));
    EXPECT_EQ(c.GetPosition(), V3f(1, 2, 5));
    // A point is framed as a small box: a frustum whose projection exists.
    for (const bool orthographic : {false, true}) {
        SCOPED_TRACE(orthographic);
        N3DCamera point;
        if (orthographic) point.SetFrustum(0.1f, 100, -2, 2, 1, -1, true);
        ASSERT_TRUE(point.FrameBox(Box3f(V3f(1, 1, 1), V3f(1, 1, 1)), 3.0f));
        EXPECT_EQ(point.GetTarget(), V3f(1, 1, 1));
        EXPECT_GT(point.GetFrustum().nearPlane(), 0.0f);
        EXPECT_LT(point.GetFrustum().nearPlane(), point.GetFrustum().farPlane());
        EXPECT_GT(point.GetDistance(), 0.0f);
        EXPECT_NO_THROW(point.GetProjectionMatrix());
    }
    // A box that gives no finite frustum is refused and leaves the camera as it was.
    const float inf = std::numeric_limits<float>::infinity(), huge = std::numeric_limits<float>::max();
    // The second box has finite corners, but their difference overflows to infinity, so testing
    // the corners alone would not catch it.
    for (const Box3f& box : {Box3f(V3f(0), V3f(inf, 1, 1)), Box3f(V3f(-huge), V3f(huge)),
                             Box3f(V3f(0), V3f(std::nanf(""), 1, 1))}) {
        N3DCamera refused;
        const N3DCamera before = refused;
        EXPECT_FALSE(refused.FrameBox(box, 1.0f));
        EXPECT_EQ(refused.GetPosition(), before.GetPosition());
        EXPECT_EQ(refused.GetTarget(), before.GetTarget());
        EXPECT_EQ(refused.GetFrustum().nearPlane(), before.GetFrustum().nearPlane());
        EXPECT_EQ(refused.GetFrustum().farPlane(), before.GetFrustum().farPlane());
    }

    N3DCamera p;
    ASSERT_TRUE(p.FrameBox(Box3f(V3f(-1, -2, -2), V3f(3, 2, 2)), 1.0f));
    EXPECT_EQ(p.GetTarget(), V3f(1, 0, 0));
    // The box measures 4 on each side, so its diagonal is sqrt(3 * 16) = 6.93. That gives a
    // distance of 0.55 * 6.93 = 3.81, a near plane at 0.069 and a far plane at 693.
    const float size = std::sqrt(48.0f);
    EXPECT_NEAR(p.GetDistance(), size * (0.1f / 2 + 0.5f), 1e-4f);
    EXPECT_NEAR(p.GetFrustum().nearPlane(), size * 0.01f, 1e-6f);
    EXPECT_NEAR(p.GetFrustum().farPlane(), size * 100, 1e-3f);

    N3DCamera o;
    o.SetFrustum(0.1f, 100, -2, 2, 1, -1, true);
    ASSERT_TRUE(o.FrameBox(Box3f(V3f(0), V3f(1, 1, 1)), 2.0f));
    // The diagonal sqrt(3) times the factor 2 gives a window height of 3.46. The window keeps its
    // 2 to 1 shape, so it is twice as wide and its right edge lies one full span from the centre.
    const float span = std::sqrt(3.0f) * 2;
    EXPECT_NEAR(o.GetFrustum().top() - o.GetFrustum().bottom(), span, 1e-5f);
    EXPECT_NEAR(o.GetFrustum().right(), span, 1e-5f);
    EXPECT_NEAR(o.GetDistance(), 50 * span, 1e-3f);
}

TEST(N3DCamera, Interpolation) {
    N3DCamera a, b;
    b.SetLookAt(V3f(4, 0, 0), V3f(0, 1, 0), V3f(0, 1, 0));
    b.SetFrustum(0.2f, 10, -2, 2, 2, -2, true);
    a.SetViewport(101, 100);
    b.SetViewport(102, 200);
    const N3DCamera start = a.Interpolate(b, 0, false), end = a.Interpolate(b, 1, true);
    EXPECT_EQ(start.GetPosition(), a.GetPosition());
    EXPECT_EQ(end.GetPosition(), b.GetPosition());
    const N3DCamera mid = a.Interpolate(b, 0.5f, false);
    // Halfway between 101 and 102 is 101.5, which rounds up.
    EXPECT_EQ(mid.GetViewportWidth(), 102);
    EXPECT_EQ(mid.GetViewportHeight(), 150);
    // The projection type cannot be blended, so it switches at the halfway point: 0.5 already has
    // b's, 0.4 still has a's.
    EXPECT_TRUE(mid.GetFrustum().orthographic());
    EXPECT_FALSE(a.Interpolate(b, 0.4f, false).GetFrustum().orthographic());
    ExpectNear(mid.GetPosition(), (a.GetPosition() + b.GetPosition()) / 2, 1e-6f);
    const N3DCamera turned = a.Interpolate(b, 0.5f, true);
    ExpectNear(turned.GetTarget(), V3f(0, 0.5f, 0), 1e-6f);
    // In this mode the distance is interpolated, here (5.48 + 4.12) / 2 = 4.80. The straight
    // midpoint of the two positions would lie just 3.57 from the same target, so the camera would
    // dip inwards on its way.
    EXPECT_NEAR(turned.GetDistance(), (a.GetDistance() + b.GetDistance()) / 2, 1e-4f);
}

TEST(N3DCamera, SlerpMatchesImathShortestArc) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 200; ++i) {
        const Quatf q1 = Quatf(u(gen), u(gen), u(gen), u(gen)).normalized();
        const Quatf q2 = Quatf(u(gen), u(gen), u(gen), u(gen)).normalized();
        // Runs from 0.05 to 0.95 and so leaves out both ends, which are checked exactly below.
        const float t = (i % 10) / 10.0f + 0.05f;
        const Quatf got = SlerpQuat(q1, q2, t, true), want = Imath::slerpShortestArc(q1, q2, t);
        EXPECT_NEAR(got.r, want.r, 1e-6f);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.v[j], want.v[j], 1e-6f);
    }
    // q2 is not of unit length: its squares add up to 0.87. The ends must still return the
    // operands bit for bit, without normalizing them.
    const Quatf q1(1, 0, 0, 0), q2 = Quatf(0.2f, 0.3f, 0.5f, 0.7f);
    EXPECT_EQ(SlerpQuat(q1, q2, 0, true), q1);
    EXPECT_EQ(SlerpQuat(q1, q2, 1, true), q2);
    // Equal quaternions enclose no angle, and the plain slerp formula would divide zero by zero.
    EXPECT_EQ(SlerpQuat(q1, q1, 0.5f, true), q1);
}

TEST(N3DCamera, DegenerateFrustum) {
    N3DCamera c;
    // Near and far are equal, so the depth terms, which divide by their difference, do not exist.
    c.SetFrustum(1, 1, -1, 1, 1, -1, false);
    try {
        c.GetProjectionMatrix();
        ADD_FAILURE() << "no exception";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Bad viewing frustum: projection matrix cannot be computed.");
    }
    // Without a projection there is nothing to invert, and Unproject hands its argument back
    // rather than throwing.
    EXPECT_EQ(c.Unproject(V3f(0.5f, 0.25f, 0)), V3f(0.5f, 0.25f, 0));
    EXPECT_THROW(c.SetPerspective(0.1f, 10, 1, 1, 1), std::domain_error);
}

TEST(N3DCamera, PixelScale) {
    N3DCamera c;
    c.SetViewport(200, 100);
    // A 90 degree horizontal opening: 200 pixels span 2 units at depth 1.
    c.SetFrustum(1, 100, -1, 1, 0.5f, -0.5f, false);
    EXPECT_NEAR(c.GetPixelsPerUnit(1), 100, 1e-3f);
    EXPECT_NEAR(c.GetPixelsPerUnit(4), 25, 1e-3f);
    EXPECT_NEAR(c.GetPixelsPerUnitAtPoint(c.GetPosition() + 4.0f * c.GetViewDirection()), 25, 1e-3f);
    // A parallel view has the same scale at any depth: 200 pixels over 8 units give 25. The width
    // decides, as the height would give 100 / 2 = 50.
    c.SetFrustum(1, 100, -4, 4, 1, -1, true);
    EXPECT_EQ(c.GetPixelsPerUnit(10), 25);
}

// However far the camera stands from its target, its axes stay a unit frame with the up axis upwards, and
// the look-at matrix turns the view direction onto -z.
TEST(N3DCamera, AFarCameraKeepsItsAxes) {
    // Squaring 1e30 overflows a float, whose largest value is about 3.4e38. A length taken as the
    // plain root of the summed squares would be infinite and the axes would collapse to zero.
    for (const float far : {1.0f, 4e9f, 1e19f, 1e30f}) {
        N3DCamera c;
        c.SetLookAt(V3f(0.0f, 0.0f, far), V3f(0.0f), V3f(0.0f, 1.0f, 0.0f));
        EXPECT_NEAR(c.GetUpAxis().y, 1.0f, 1e-6f) << far;
        EXPECT_NEAR(c.GetRightAxis().x, 1.0f, 1e-6f) << far;
        EXPECT_NEAR(c.GetViewDirection().z, -1.0f, 1e-6f) << far;
        EXPECT_FLOAT_EQ(c.GetDistance(), far) << far;
        const M44f look = MakeLookAtMatrix(V3f(0.0f, 0.0f, far), V3f(0.0f), V3f(0.0f, 1.0f, 0.0f));
        V3f up;
        look.multDirMatrix(V3f(0.0f, 1.0f, 0.0f), up);
        EXPECT_NEAR(up.y, 1.0f, 1e-6f) << far;
    }
}

// An orbit keeps a unit frame of axes and a finite position however far the camera stands and however
// long the up vector it was given.
TEST(N3DCamera, AnOrbitKeepsTheAxesOfAFarCamera) {
    for (const float far : {1.0f, 4e9f, 1e19f, 1e30f})
        for (const float upLength : {1.0f, 2.0f, 1e-3f, 1e25f}) {
            N3DCamera c;
            c.SetLookAt(V3f(0.0f, far * 0.3f, far), V3f(0.0f), V3f(0.0f, upLength, 0.0f));
            c.Orbit(0.4f, 0.2f);
            c.Orbit(-0.1f, -0.3f);
            // A pitch past the pole stops short of it.
            c.Orbit(0.0f, 3.0f);
            // Read after all three orbits, so an error that builds up from one to the next shows
            // here.
            const V3f axes[] = {c.GetUpAxis(), c.GetRightAxis(), c.GetViewDirection()};
            for (const V3f& a : axes) EXPECT_NEAR(a.length(), 1.0f, 1e-5f) << far << " up " << upLength << ": " << a;
            EXPECT_NEAR(c.GetUpAxis() ^ c.GetRightAxis(), 0.0f, 1e-5f) << far << " up " << upLength;
            // At the pole the up axis lies almost flat, with y about sin(0.01) = 0.01. It must
            // remain positive, or the camera would have tipped over.
            EXPECT_GT(c.GetUpAxis().y, 0.0f) << far << " up " << upLength;
            // Compared as a ratio, since an absolute tolerance means nothing at 1e30. The eye
            // starts at (0, 0.3, 1) * far, hence sqrt(0.09 + 1).
            EXPECT_NEAR(c.GetDistance() / (far * std::sqrt(1.09f)), 1.0f, 1e-4f) << far << " up " << upLength;
            EXPECT_GT(std::fabs(c.GetViewDirection().y), 0.99f) << far << " up " << upLength << ": at the pole";
        }
}
