/*
 * Checks the camera, its location, its frustum window and the preset record by feeding them known
 * poses and windows and comparing the numbers that come back. Expected values come from the GL
 * oracle in the first test and from hand-worked geometry in the others. A camera's location and
 * frustum are linked: in orthographic mode the stored window is scaled by the location's target
 * distance, so a check on the window often depends on a distance set beforehand. ExpectAimed holds
 * the rule shared by the location tests: position, back axis, distance and target must agree after
 * an edit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/GlOracle.h"
#include "velkor/core/VKCCamera.h"
#include "velkor/core/tests/VelkorTestKit.h"

using namespace Velkor;
using velkortest::ExpectNear;
using velkortest::Join;
using velkortest::MatrixFields;

namespace {

// Flattens a vector so that points, directions and matrices can go through the same list
// comparisons and the same text requests.
std::vector<double> V(const V3d& v) { return {v.x, v.y, v.z}; }

// Relative to the largest element (round-off of the products that make each one), at least absolute.
void ExpectClose(const std::vector<double>& a, const std::vector<double>& b, double tolerance,
                 const std::string& what) {
    // The assertion leaves this helper on a size mismatch, before the loop below could index past
    // the end of the shorter list; the calling test itself carries on.
    ASSERT_EQ(a.size(), b.size()) << what;
    // Starting at 1 makes the tolerance absolute for small values. If the largest expected element
    // is 2000, a tolerance of 1e-6 allows a difference of 0.002 in all the elements, the small
    // ones included.
    double scale = 1.0;
    for (double v : b) scale = std::max(scale, std::abs(v));
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tolerance * scale) << what << " element " << i;
}

// The target lies on the view axis at the target distance, and the axes are a right-handed frame.
void ExpectAimed(const VKCCameraLocation& l, const std::string& what) {
    // Round-off in the target grows with the coordinates, so the allowance follows the larger of
    // position and distance. For a new location, about 547.7 from the origin, it is roughly
    // 5.5e-7.
    const double scale = std::max({1.0, l.GetPosition().length(), l.GetTargetDistance()});
    ExpectNear(V(l.GetTarget()), V(l.GetPosition() - l.GetBackAxis() * l.GetTargetDistance()), 1e-9 * scale, what);
    // Aiming stores the measured distance, which round-off may put a hair below the minimum.
    EXPECT_GE(l.GetTargetDistance(), 0.99 * VKCCameraLocation::kMinimumDistance) << what;
    // For three unit axes this triple product reaches 1 only when they are mutually perpendicular
    // and right-handed; a mirrored frame gives -1 and a skewed one something in between.
    EXPECT_NEAR(l.GetRightAxis().cross(l.GetUpAxis()).dot(l.GetBackAxis()), 1.0, 1e-9) << what;
}

// One camera pose with its window. The window edges are given on the near plane, in the order
// left, right, bottom, top that glFrustum and glOrtho take.
struct Setup {
    V3d position, target, up;
    double left, right, bottom, top, nearPlane, farPlane;
    int32_t orthographic;
};

// Built once and returned by reference, so both passes of the oracle test see the same rows in the
// same order. Rows 1, 2 and 4 have an up vector other than y, rows 1 and 4 an off-centre window,
// and the last two rows are orthographic.
const std::vector<Setup>& Setups() {
    static const std::vector<Setup> setups = {
        {{100, 200, 500}, {0, 0, 0}, {0, 1, 0}, -0.4, 0.4, -0.3, 0.3, 1, 100000, 0},
        {{-3, 4, 12}, {1, -2, 0.5}, {0, 0, 1}, -0.2, 0.5, -0.1, 0.3, 0.5, 200, 0},
        {{7, -1, 2}, {-4, 3, 5}, {0.3, 1, -0.2}, -1, 1, -0.75, 0.75, 2, 50, 0},
        {{0, 10, 30}, {0, 0, 0}, {0, 1, 0}, -0.4, 0.4, -0.3, 0.3, 1, 1000, 1},
        {{-8, -6, 2}, {2, 1, -1}, {1, 0, 0}, -0.3, 0.1, -0.2, 0.25, 0.1, 300, 1},
    };
    return setups;
}

std::shared_ptr<VKCCamera> Make(const Setup& s) {
    auto camera = CreateCamera();
    camera->GetLocation()->SetLookAt(s.position, s.target, s.up, 0.0);
    // SetParameters takes near and far first and top before bottom, unlike the field order of
    // Setup. Swapping the last two edges would turn the picture upside down.
    camera->GetFrustum()->SetParameters(s.nearPlane, s.farPlane, s.left, s.right, s.top, s.bottom, s.orthographic);
    return camera;
}

} // namespace

// The view matrix against gluLookAt, the projections against glFrustum and glOrtho (Mesa keeps floats)
// and against their float64 forms, the screen mapping against gluProject and gluUnProject.
TEST(VelkorCamera, MatricesAndScreenMappingAgreeWithTheOracle) {
    const std::vector<V3d> points = {{0.5, -0.25, 1.0}, {-2, 1, -3}, {0.1, 0.2, 0.3}};
    const std::string viewport = "0 0 640 480";
    std::vector<std::string> requests;
    for (const auto& s : Setups()) {
        const auto camera = Make(s);
        const std::string look = Join(V(s.position)) + " " + Join(V(s.target)) + " " + Join(V(s.up));
        requests.push_back("lookat " + look);
        requests.push_back("lookat64 " + look);
        // The stored window belongs to the near plane, while an orthographic view shows its extent
        // at the target. In row 3 the distance is sqrt(1000), about 31.62, and near is 1, so a
        // right edge of 0.4 becomes about 12.65 for glOrtho.
        const double k = s.orthographic ? camera->GetLocation()->GetTargetDistance() / s.nearPlane : 1.0;
        const std::string window = Join({s.left * k, s.right * k, s.bottom * k, s.top * k, s.nearPlane, s.farPlane});
        const std::string kind = s.orthographic ? "ortho" : "frustum";
        requests.push_back(kind + " " + window);
        requests.push_back(kind + "64 " + window);
        // The project and unproject requests carry the camera's own matrices, so they check the
        // screen mapping alone; the matrices are checked by the four requests before them.
        const std::string matrices = Join(MatrixFields(camera->GetLocation()->GetViewMatrix())) + " " +
                                     Join(MatrixFields(camera->GetFrustum()->GetProjectionMatrix())) + " " + viewport;
        for (const auto& p : points) {
            requests.push_back("project " + matrices + " " + Join(V(p)));
            const V3d screen = camera->WorldToScreen(p);
            // The camera's screen space runs from -1 to 1 on each axis, window space from 0 to
            // 640, 0 to 480 and 0 to 1. A point on the view axis of a centred window lands on
            // (320, 240).
            const V3d window3((screen.x + 1) * 320, (screen.y + 1) * 240, (screen.z + 1) / 2);
            requests.push_back("unproject " + matrices + " " + Join(V(window3)));
        }
    }
    // All requests go out in one call and the answers are matched by position alone. Five setups
    // with four matrix requests and two requests for each of three points make 50.
    const auto answers = testkit::RunGlOracle(requests);
    // Has to stop the test, because the loop below reads answers through a running index without
    // checking it.
    ASSERT_EQ(answers.size(), requests.size());
    size_t at = 0;
    for (size_t i = 0; i < Setups().size(); ++i) {
        // The camera is rebuilt from the same row, so it repeats the numbers sent in the first
        // pass. The checks below must consume answers in exactly the order in which the requests
        // were pushed.
        const auto camera = Make(Setups()[i]);
        const std::string what = "setup " + std::to_string(i);
        const auto view = MatrixFields(camera->GetLocation()->GetViewMatrix());
        const auto projection = MatrixFields(camera->GetFrustum()->GetProjectionMatrix());
        ExpectClose(view, answers[at++], 1e-6, what + " view against GLU");
        ExpectClose(view, answers[at++], 1e-12, what + " view against float64");
        ExpectClose(projection, answers[at++], 1e-6, what + " projection against GL");
        ExpectClose(projection, answers[at++], 1e-12, what + " projection against float64");
        for (const auto& p : points) {
            const V3d screen = camera->WorldToScreen(p);
            ExpectClose({(screen.x + 1) * 320, (screen.y + 1) * 240, (screen.z + 1) / 2}, answers[at++], 1e-6,
                        what + " gluProject");
            // The camera undoes its own screen point, while the oracle was given the same point
            // mapped to the window; both should return to the world point p.
            const V3d back = camera->ScreenToWorld(screen);
            ExpectClose(V(back), answers[at++], 1e-6, what + " gluUnProject");
            // Tighter than the check against the oracle, since this round trip stays within the
            // camera's own arithmetic.
            ExpectClose(V(back), V(p), 1e-9, what + " screen and back");
        }
    }
}

TEST(VelkorCameraLocation, NewLocationLooksAtTheOriginFromItsCorner) {
    VKCCameraLocation l;
    const V3d p(100, 200, 500);
    ExpectNear(V(l.GetPosition()), V(p), 1e-12, "position");
    ExpectNear(V(l.GetTarget()), {0, 0, 0}, 1e-12, "target");
    ExpectNear(V(l.GetViewDirection()), V(-p / p.length()), 1e-12, "view");
    // The right axis is the up guide crossed with the back direction: (0, 1, 0) x (100, 200, 500)
    // = (500, 0, -100), then made unit length.
    ExpectNear(V(l.GetRightAxis()), V(V3d(500, 0, -100) / V3d(500, 0, -100).length()), 1e-12, "right");
    // The square root of 100² + 200² + 500² = 300000.
    EXPECT_NEAR(l.GetTargetDistance(), 547.7225575051661, 1e-9);
    EXPECT_EQ(l.GetTwist(), 0.0);
    ExpectNear(V(l.WorldToView(l.GetPosition())), {0, 0, 0}, 1e-9, "position in view");
    // View space looks along negative z, so a point in front of the camera has a negative z there.
    ExpectNear(V(l.WorldToView(l.GetTarget())), {0, 0, -l.GetTargetDistance()}, 1e-9, "target in view");
}

TEST(VelkorCameraLocation, DegenerateInputIsAbsorbed) {
    VKCCameraLocation l;
    const V3d back = l.GetBackAxis();
    // A target on the position gives no direction to aim along, so the old back axis is kept, the
    // distance becomes the minimum of 1e-6 and the target is placed again from those two.
    l.SetTarget(l.GetPosition());
    EXPECT_EQ(l.GetTargetDistance(), 1e-6);
    ExpectNear(V(l.GetBackAxis()), V(back), 1e-12, "axis kept");
    ExpectNear(V(l.GetTarget()), V(l.GetPosition() - back * 1e-6), 1e-12, "target just in front");

    l.SetUpGuide(V3d(0, 0, 0));
    ExpectNear(V(l.GetUpGuide()), {0, 1, 0}, 0, "zero up guide");

    // Viewing along the up guide: the fallback right axis still gives a right-handed frame.
    VKCCameraLocation down;
    // The up guide crossed with the back axis is zero here, so the usual way to a right axis gives
    // nothing to normalise.
    down.SetLookAt(V3d(0, 10, 0), V3d(0, 0, 0), V3d(0, 1, 0), 0.0);
    ExpectNear(V(down.GetViewDirection()), {0, -1, 0}, 1e-12, "looks down");
    ExpectAimed(down, "up guide along the view");
    EXPECT_NEAR(down.GetRightAxis().length(), 1.0, 1e-12);

    struct Twist {
        double given, stored;
    };
    // Twist is wrapped by whole turns into -pi to pi: 4.0 is stored as about -2.283 and -4.0 as
    // about 2.283, while -pi itself stays as it is.
    for (const Twist& t : {Twist{4.0, 4.0 - 2 * M_PI}, Twist{-M_PI, -M_PI}, Twist{-4.0, 2 * M_PI - 4.0}, Twist{1.0, 1.0}}) {
        l.SetTwist(t.given);
        EXPECT_NEAR(l.GetTwist(), t.stored, 1e-12) << t.given;
    }

    VKCCameraLocation all;
    // A distance of 0 is raised to the minimum, and the target follows from the matrix and that
    // raised distance.
    all.SetAll(all.GetMatrix(), 0.0, V3d(0, 1, 0), 0.0);
    EXPECT_EQ(all.GetTargetDistance(), 1e-6);
    ExpectNear(V(all.GetTarget()), V(all.GetPosition() - all.GetBackAxis() * 1e-6), 1e-12, "SetAll target");

    VKCCameraLocation same;
    same.SetLookAt(V3d(1, 2, 3), V3d(1, 2, 3), V3d(0, 1, 0), 0.0);
    ExpectAimed(same, "look at its own position");
    EXPECT_EQ(same.GetTargetDistance(), 1e-6);
}

// Each edit given NaN or an infinity is refused: the location keeps its position, aim, distance, up guide
// and twist.
TEST(VelkorCameraLocation, NonFiniteInputIsRefusedAndTheOldValuesKept) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Imath starts a matrix as the identity, so this single element, the y translation in its
    // row-vector layout, is the only thing that can cause the refusal.
    M44d brokenMatrix;
    brokenMatrix[3][1] = nan;
    M33d brokenRotation;
    brokenRotation[0][0] = inf;
    // Where an edit takes several values, just one is bad: "everything" has a valid matrix and up
    // guide, "look at" three valid vectors. A setter that stored the good parts before reaching
    // the bad one would be caught.
    const struct {
        const char* what;
        std::function<void(VKCCameraLocation&)> edit;
    } edits[] = {
        {"target distance NaN", [&](VKCCameraLocation& l) { l.SetTargetDistance(nan); }},
        {"target distance infinite", [&](VKCCameraLocation& l) { l.SetTargetDistance(inf); }},
        {"twist infinite", [&](VKCCameraLocation& l) { l.SetTwist(inf); }},
        {"twist NaN", [&](VKCCameraLocation& l) { l.SetTwist(nan); }},
        {"dolly NaN", [&](VKCCameraLocation& l) { l.Dolly(nan); }},
        {"dolly infinite", [&](VKCCameraLocation& l) { l.Dolly(inf); }},
        {"position", [&](VKCCameraLocation& l) { l.SetPosition(V3d(nan, 0, 0)); }},
        {"target", [&](VKCCameraLocation& l) { l.SetTarget(V3d(0, inf, 0)); }},
        {"up guide", [&](VKCCameraLocation& l) { l.SetUpGuide(V3d(0, nan, 1)); }},
        {"view direction", [&](VKCCameraLocation& l) { l.SetViewDirection(V3d(0, 0, nan)); }},
        {"rotation", [&](VKCCameraLocation& l) { l.SetRotation(Quatd(nan, 0, 0, 0)); }},
        {"rotation matrix", [&](VKCCameraLocation& l) { l.SetRotationMatrix(brokenRotation); }},
        {"matrix", [&](VKCCameraLocation& l) { l.SetMatrix(brokenMatrix); }},
        {"everything", [&](VKCCameraLocation& l) { l.SetAll(l.GetMatrix(), nan, V3d(0, 1, 0), 0.0); }},
        {"angles", [&](VKCCameraLocation& l) { l.SetAngles(VKDEulerAngles{0, inf, 0}); }},
        {"look at", [&](VKCCameraLocation& l) { l.SetLookAt(V3d(1, 2, 3), V3d(0, 0, 0), V3d(0, 1, 0), nan); }},
        {"move", [&](VKCCameraLocation& l) { l.Move(V3d(inf, 0, 0)); }},
        {"orbit", [&](VKCCameraLocation& l) { l.Orbit(nan, 0.1); }},
        {"free orbit", [&](VKCCameraLocation& l) { l.OrbitFree(0.1, inf); }},
    };
    for (const auto& e : edits) {
        VKCCameraLocation l;
        // A pose and twist unlike those of a new location, so that falling back to the defaults
        // would not pass for keeping the old values.
        l.SetLookAt(V3d(3, 4, 12), V3d(0, 1, 0), V3d(0, 1, 0), 0.25);
        const std::vector<double> before = MatrixFields(l.GetMatrix());
        const V3d target = l.GetTarget(), up = l.GetUpGuide();
        const double distance = l.GetTargetDistance(), twist = l.GetTwist();
        e.edit(l);
        // Compared exactly, without a tolerance: a refused edit must leave the stored numbers
        // alone, not rebuild them with fresh round-off.
        EXPECT_EQ(MatrixFields(l.GetMatrix()), before) << e.what;
        EXPECT_EQ(V(l.GetTarget()), V(target)) << e.what;
        EXPECT_EQ(V(l.GetUpGuide()), V(up)) << e.what;
        EXPECT_EQ(l.GetTargetDistance(), distance) << e.what;
        EXPECT_EQ(l.GetTwist(), twist) << e.what;
    }
}

TEST(VelkorCameraLocation, DollyAndMoves) {
    struct Case {
        double factor, distance;
    };
    // The factor multiplies the distance, so 0.5 takes 10 to 5 and 3.0 takes it to 30. Zero and
    // negative factors are ignored, as they would put the camera on the target or beyond it.
    for (const Case& c : {Case{0.5, 5.0}, Case{1.0, 10.0}, Case{0.0, 10.0}, Case{-2.0, 10.0}, Case{3.0, 30.0}}) {
        VKCCameraLocation l;
        l.SetLookAt(V3d(0, 0, 10), V3d(0, 0, 0), V3d(0, 1, 0), 0.0);
        // A dolly holds the target and moves the position along the view axis, the reverse of the
        // moves further down, which carry both along.
        l.Dolly(c.factor);
        EXPECT_NEAR(l.GetTargetDistance(), c.distance, 1e-12) << c.factor;
        ExpectNear(V(l.GetPosition()), {0, 0, c.distance}, 1e-12, "dolly position");
        ExpectNear(V(l.GetTarget()), {0, 0, 0}, 1e-12, "dolly target");
    }
    VKCCameraLocation l;
    l.SetLookAt(V3d(0, 0, 2), V3d(0, 0, 0), V3d(0, 1, 0), 0.0);
    // The distance is 2, so a step of 1 becomes 4.
    l.MoveLocalScaled(V3d(1, 0, 0));  // by the square of the distance
    ExpectNear(V(l.GetPosition()), {4, 0, 2}, 1e-12, "local scaled");
    ExpectNear(V(l.GetTarget()), {4, 0, 0}, 1e-12, "local scaled target");
    // Here the distance counts once: the step of 1 becomes 2 and x goes from 4 to 6.
    l.MoveScaled(V3d(1, 0, 0));
    ExpectNear(V(l.GetPosition()), {6, 0, 2}, 1e-12, "scaled");
    // No scaling at all. The camera's axes coincide with the world's in this pose, so the local y
    // step raises the target by exactly 1.
    l.MoveLocal(V3d(0, 1, 0));
    ExpectNear(V(l.GetTarget()), {6, 1, 0}, 1e-12, "local");
}

TEST(VelkorCameraLocation, OrbitStopsShortOfTheVerticalWhileOrbitFreeTurnsOver) {
    VKCCameraLocation limited, free;
    for (auto* l : {&limited, &free}) l->SetLookAt(V3d(0, 0, 10), V3d(0, 0, 0), V3d(0, 1, 0), 0.0);
    // The signed angle between the view direction and the plane across the up guide, positive when
    // looking towards the guide. Using atan2 with the up axis keeps it growing past pi/2, where an
    // arcsine would fold back and hide a turn over the top.
    const auto pitch = [](const VKCCameraLocation& l) {
        return std::atan2(-l.GetUpGuide().dot(l.GetBackAxis()), l.GetUpGuide().dot(l.GetUpAxis()));
    };
    // Three steps of 1 radian ask for 3 in all. The first fits; the second would reach 2 and is
    // cut to the limit of pi/2 - 1e-6, and the third must leave the pitch there.
    for (int i = 0; i < 3; ++i) {
        limited.Orbit(0.0, 1.0);
        ExpectNear(V(limited.GetTarget()), {0, 0, 0}, 1e-12, "target kept");
        EXPECT_NEAR((limited.GetPosition() - limited.GetTarget()).length(), 10.0, 1e-9);
    }
    EXPECT_NEAR(pitch(limited), M_PI / 2 - 1e-6, 1e-9);
    free.OrbitFree(0.0, 1.0);
    free.OrbitFree(0.0, 1.0);
    EXPECT_NEAR(pitch(free), 2.0, 1e-9);
    // Over the top: upside down against the up guide.
    EXPECT_LT(free.GetUpAxis().dot(free.GetUpGuide()), 0.0);
    // The same orientation told in two ways. GetAngles keeps the elevation within a quarter turn
    // and reports the flip as a twist of pi; GetAnglesKeepTwist leaves the twist at 0 and lets the
    // elevation pass pi/2.
    const VKDEulerAngles flipped = free.GetAngles(), kept = free.GetAnglesKeepTwist();
    EXPECT_NEAR(flipped.z, M_PI, 1e-12);
    EXPECT_LE(std::abs(flipped.x), M_PI / 2);
    EXPECT_EQ(kept.z, 0.0);
    EXPECT_GT(std::abs(kept.x), M_PI / 2);
    ExpectNear(V(limited.GetUpGuide()), {0, 1, 0}, 0, "up guide kept");
    // Starts from the pitch limit, to show that a location stopped there can still turn sideways
    // and come back down without losing its distance or its frame.
    limited.Orbit(0.7, -0.3);
    EXPECT_NEAR(limited.GetTargetDistance(), 10.0, 1e-12);
    ExpectAimed(limited, "after a yaw");
}

TEST(VelkorCameraLocation, AnglesRoundTrip) {
    struct Case {
        double e, a, t;
    };
    for (const V3d& up : {V3d(0, 1, 0), V3d(0, 0, 1), V3d(0.3, 0.8, -0.5)}) {
        // The elevations stay inside a quarter turn either way, so GetAngles can return them as
        // given and not as a flipped equivalent.
        for (const Case& c : {Case{0.3, 0.2, 0.0}, Case{-1.2, 2.5, 0.4}, Case{1.5, -3.0, -2.0}, Case{0.0, M_PI, M_PI}}) {
            VKCCameraLocation l;
            l.SetUpGuide(up);
            l.SetAngles(VKDEulerAngles{c.e, c.a, c.t});
            const VKDEulerAngles back = l.GetAngles();
            EXPECT_NEAR(back.x, c.e, 1e-9);
            // An azimuth of pi may come back as -pi, the same direction. The remainder by a full
            // turn makes that difference of 2 pi count as 0.
            EXPECT_NEAR(std::remainder(back.y - c.a, 2 * M_PI), 0.0, 1e-9) << c.a;
            EXPECT_NEAR(back.z, c.t, 1e-9);
            // SetAngles swings the position around the target, so the target of a new location
            // stays at the origin.
            ExpectNear(V(l.GetTarget()), {0, 0, 0}, 1e-9, "target kept");
            ExpectAimed(l, "after SetAngles");
        }
    }
}

// Whatever the edits, the target stays on the view axis at the target distance.
TEST(VelkorCameraLocation, RandomEditsKeepTheTargetOnTheViewAxis) {
    // One location is carried through all the steps, so edits meet states left by earlier ones and
    // drift can add up.
    velkortest::RandomLocations random;
    const auto u = [&](double lo, double hi) { return random.Uniform(lo, hi); };
    const auto vec = [&](double r) { return V3d(u(-r, r), u(-r, r), u(-r, r)); };
    VKCCameraLocation l;
    for (int step = 0; step < 3000; ++step) {
        // Truncation gives 0 to 15, and 15 falls to the default branch. A new case needs this
        // upper bound raised, or it is never drawn.
        const int op = int(u(0, 16));
        switch (op) {
        case 0: l.SetPosition(vec(50)); break;
        case 1: l.SetTarget(vec(50)); break;
        case 2: l.SetUpGuide(vec(1)); break;
        case 3: l.SetTwist(u(-10, 10)); break;
        case 4: l.SetViewDirection(vec(2)); break;
        // The range reaches below zero on purpose, as do those for Dolly and SetAll: such
        // distances must still leave at least the minimum that ExpectAimed asks for.
        case 5: l.SetTargetDistance(u(-1, 40)); break;
        case 6: l.SetAngles(VKDEulerAngles{u(-1.5, 1.5), u(-4, 4), u(-3, 3)}); break;
        case 7: l.SetLookAt(vec(30), vec(30), vec(1), u(-3, 3)); break;
        case 8: l.Move(vec(10)); break;
        case 9: l.MoveLocal(vec(10)); break;
        case 10: l.Dolly(u(-0.5, 3)); break;
        case 11: l.Orbit(u(-2, 2), u(-2, 2)); break;
        case 12: l.OrbitFree(u(-2, 2), u(-2, 2)); break;
        case 13: l.SetRotation(random.Next().GetRotation()); break;
        case 14: l.SetMatrix(random.Next().ToMatrix()); break;
        default: l.SetAll(random.Next().ToMatrix(), u(-1, 20), vec(1), u(-3, 3)); break;
        }
        ExpectAimed(l, "step " + std::to_string(step) + " operation " + std::to_string(op));
        // Later steps build on this state, so going on would only repeat the first failure under
        // misleading step numbers.
        if (HasFailure()) return;
    }
}

TEST(VelkorCameraFrustum, NewCameraAndWindowEdits) {
    auto camera = CreateCamera();
    auto f = camera->GetFrustum();
    double n, fa, l, r, t, b;
    int32_t mode;
    // The outputs come in the order near, far, left, right, top, bottom, then the mode; all are
    // doubles but the last, so a mix-up would compile.
    f->GetParameters(n, fa, l, r, t, b, mode);
    ExpectNear({n, fa, l, r, t, b, double(mode)}, {1, 100000, -0.4, 0.4, 0.3, -0.3, 0}, 0, "defaults");
    EXPECT_NEAR(f->GetFovX(), 2 * std::atan(0.4), 1e-15);
    EXPECT_NEAR(f->GetFovY(), 2 * std::atan(0.3), 1e-15);
    EXPECT_NEAR(f->GetAspect(), 4.0 / 3.0, 1e-15);

    for (int32_t symmetric : {0, 1}) {
        auto c = CreateCamera();
        // Half of a right angle has a tangent of 1, so the unit window becomes 1 wide on either
        // side, and the 4:3 aspect gives 0.75 up and down. The default window is centred, so the
        // symmetric flag makes no difference to it.
        c->GetFrustum()->SetFovX(M_PI / 2, symmetric);
        const auto& g = *c->GetFrustum();
        ExpectNear({g.GetUnitLeft(), g.GetUnitRight(), g.GetUnitTop(), g.GetUnitBottom()}, {-1, 1, 0.75, -0.75}, 1e-15,
                   "fov x, symmetric " + std::to_string(symmetric));
    }

    auto zoom = CreateCamera();
    const double d = zoom->GetLocation()->GetTargetDistance();
    // The unit half width goes from 0.4 to 0.8, so the distance halves and the width seen at the
    // target stays the same.
    zoom->ZoomFovX(2 * std::atan(0.8));
    EXPECT_NEAR(zoom->GetLocation()->GetTargetDistance(), d / 2, 1e-9);

    auto dolly = CreateCamera();
    // Distance times unit width is kept: twice the distance goes with half the window, 0.4 to 0.2.
    dolly->DollyZoom(2);
    EXPECT_NEAR(dolly->GetLocation()->GetTargetDistance(), 2 * d, 1e-9);
    EXPECT_NEAR(dolly->GetFrustum()->GetUnitRight(), 0.2, 1e-15);
    dolly->GetFrustum()->SetOrthographic(1);
    // In orthographic mode the call leaves the distance alone, so it is still the 2 * d from the
    // perspective zoom before.
    dolly->DollyZoom(2);
    EXPECT_NEAR(dolly->GetLocation()->GetTargetDistance(), 2 * d, 1e-9);

    auto near = CreateCamera();
    // Near is raised to 1e-6 and far to twice that, which keeps far beyond near and the depth
    // range from being empty.
    near->GetFrustum()->SetNearFar(0, 0);
    EXPECT_EQ(near->GetFrustum()->GetNear(), 1e-6);
    EXPECT_EQ(near->GetFrustum()->GetFar(), 2e-6);

    // Depths at or behind the eye give a large finite scale where a plain division would give
    // infinity or a negative value.
    for (double depth : {0.0, -3.0}) EXPECT_EQ(camera->GetFrustum()->GetScaleAtDepth(depth), 1000000.0);

    // Imath's failures pass: a flat window has no aspect, an empty one no projection.
    auto flat = CreateCamera();
    // The empty windows are accepted when set; the exception comes only when a value that divides
    // by the window's size is asked for.
    flat->GetFrustum()->SetParameters(1, 10, -1, 1, 0.5, 0.5, 0);
    EXPECT_THROW(flat->GetFrustum()->GetAspect(), std::domain_error);
    flat->GetFrustum()->SetParameters(1, 10, 0.5, 0.5, 1, -1, 0);
    EXPECT_THROW(flat->GetFrustum()->GetProjectionMatrix(), std::domain_error);
}

TEST(VelkorCameraFrustum, OrthographicModeAndImathFrustums) {
    auto camera = CreateCamera();
    // Set first because both the view width and the conversion from an Imath frustum use the
    // distance. With 10 and a near plane of 1, a unit width of 0.8 shows 8 at the target.
    camera->GetLocation()->SetTargetDistance(10);
    auto f = camera->GetFrustum();
    f->SetOrthographic(1);
    EXPECT_NEAR(f->GetViewWidth(), 8.0, 1e-12);
    EXPECT_EQ(f->GetUnitRight(), 0.4);  // stored values untouched
    const Imath::Frustumd e = f->GetEffectiveFrustum();
    ExpectNear({e.left(), e.right(), e.top(), e.bottom()}, {-4, 4, 3, -3}, 1e-12, "effective");
    EXPECT_TRUE(e.orthographic());

    auto other = CreateCamera();
    other->GetLocation()->SetTargetDistance(10);
    // The reverse of GetEffectiveFrustum: the orthographic extent is divided by the distance, so
    // -4 is stored as the unit edge -0.4.
    EXPECT_EQ(other->GetFrustum()->SetFromImathFrustum(Imath::Frustumd(1, 100, -4, 4, 3, -3, true)), 1);
    EXPECT_NEAR(other->GetFrustum()->GetUnitLeft(), -0.4, 1e-15);
    EXPECT_NEAR(other->GetFrustum()->GetUnitRight(), 0.4, 1e-15);
    EXPECT_EQ(other->GetFrustum()->IsOrthographic(), 1);
}

TEST(VelkorCamera, FitBoxAndClone) {
    auto camera = CreateCamera();
    ASSERT_TRUE(camera->FitBox(Imath::Box3d(V3d(-1, -1, -1), V3d(1, 1, 1)), 1.0));
    // The diagonal of the box of side 2, about 3.464. The unit window is 0.8 wide and 0.6 high,
    // and the smaller side decides: at a distance of s / 0.6, about 5.774, the height at the
    // target equals the diagonal.
    const double s = 2 * std::sqrt(3.0);
    EXPECT_NEAR(camera->GetLocation()->GetTargetDistance(), s / 0.6, 1e-9);
    ExpectNear(V(camera->GetLocation()->GetTarget()), {0, 0, 0}, 1e-9, "target on the centre");
    EXPECT_NEAR(camera->GetFrustum()->GetNear(), 0.01 * s, 1e-12);
    EXPECT_NEAR(camera->GetFrustum()->GetFar(), 100 * s, 1e-9);
    // The minimum x lies above the maximum, which Imath counts as an empty box, so there is
    // nothing to fit.
    EXPECT_FALSE(camera->FitBox(Imath::Box3d(V3d(1, 0, 0), V3d(-1, 1, 1)), 1.0));

    camera->SetName(Zantor::ZTString("main"));
    auto copy = camera->Clone();
    EXPECT_TRUE(copy->GetName().GetUuid().IsNil());
    // The clone has its own location and frustum; if they were shared, this move would shift the
    // first camera too.
    copy->GetLocation()->Move(V3d(5, 0, 0));
    ExpectNear(V(camera->GetLocation()->GetTarget()), {0, 0, 0}, 1e-9, "the original stays");
    EXPECT_NE(copy->GetFrustum(), camera->GetFrustum());
}

TEST(VelkorCameraPreset, RecordDefaultsAndMakePerspective) {
    // The record's defaults differ from those of a new camera: its up guide is z, not y, and its
    // distance is 0 until one is set.
    const VKDPresetCamera fresh;
    ExpectNear(V(fresh.GetUpGuide()), {0, 0, 1}, 0, "up guide");
    EXPECT_EQ(fresh.GetTwist(), 0.0);
    EXPECT_EQ(fresh.GetTargetDistance(), 0.0);
    EXPECT_EQ(fresh.GetFrustum(), Imath::Frustumd(0.1, 1000, -1, 1, 1, -1, false));
    struct Case {
        double distance;
        bool orthographic;
        int32_t result;
        double left, top;
        bool stillOrthographic;
    };
    // An orthographic window is multiplied by near / distance: with 0.1 and 10, left -5 becomes
    // -0.05 and top 4 becomes 0.04. A distance of 0 leaves the record orthographic and unchanged.
    // The result is 1 only for a record that was already perspective, so the flag, not the result,
    // tells whether a conversion took place.
    for (const Case& c : {Case{0, false, 1, -5, 4, false}, Case{10, true, 0, -0.05, 0.04, false},
                          Case{0, true, 0, -5, 4, true}, Case{-10, true, 0, 0.05, -0.04, false}}) {
        VKDPresetCamera p;
        p.SetTargetDistance(c.distance);
        p.SetFrustum(Imath::Frustumd(0.1, 500, -5, 5, 4, -4, c.orthographic));
        EXPECT_EQ(p.MakePerspective(), c.result);
        const Imath::Frustumd f = p.GetFrustum();
        EXPECT_NEAR(f.left(), c.left, 1e-15);
        EXPECT_NEAR(f.right(), -c.left, 1e-15);
        EXPECT_NEAR(f.top(), c.top, 1e-15);
        EXPECT_NEAR(f.bottom(), -c.top, 1e-15);
        EXPECT_EQ(f.nearPlane(), 0.1);
        EXPECT_EQ(f.farPlane(), 500);
        EXPECT_EQ(f.orthographic(), c.stillOrthographic);
    }
    VKDPresetCamera r;
    r.SetRotation(Quatd(2, 0, 0, 0));  // kept as given
    EXPECT_EQ(r.GetRotation().r, 2.0);
}

// A preset taken from one camera and applied to another, in each of the modes.
TEST(VelkorCamera, PresetModes) {
    auto source = CreateCamera();
    source->GetLocation()->SetLookAt(V3d(3, -4, 12), V3d(1, 1, 0), V3d(0, 0, 1), 0.3);
    source->GetFrustum()->SetParameters(0.1, 300, -0.1, 0.1, 0.05, -0.05, 0);
    const VKDPresetCamera preset = source->ToPreset();
    EXPECT_NEAR(preset.GetTwist(), 0.3, 1e-12);

    // Lists what the modes are compared on. The rotation is not in the list, so a difference there
    // would not show in these comparisons.
    const auto fields = [](const VKDPresetCamera& p) {
        const Imath::Frustumd f = p.GetFrustum();
        return std::vector<double>{p.GetPosition().x, p.GetPosition().y, p.GetPosition().z, p.GetTargetDistance(),
                                   p.GetUpGuide().x,  p.GetUpGuide().y,  p.GetUpGuide().z,  p.GetTwist(),
                                   f.nearPlane(),     f.farPlane(),      f.left(),          f.right(),
                                   f.top(),           f.bottom(),        double(f.orthographic())};
    };
    auto whole = CreateCamera();
    whole->FromPreset(preset, 0);
    ExpectNear(fields(whole->ToPreset()), fields(preset), 1e-9, "mode 0");
    ExpectAimed(*whole->GetLocation(), "mode 0");

    auto located = CreateCamera();
    located->FromPreset(preset, 1);
    EXPECT_EQ(located->GetFrustum()->GetUnitRight(), 0.4);  // frustum untouched
    ExpectNear(V(located->GetLocation()->GetTarget()), V(whole->GetLocation()->GetTarget()), 1e-9, "mode 1");

    auto wide = CreateCamera();
    // The camera's aspect is 2 and the preset's window is square, with unit edges of 1 (0.1 over a
    // near plane of 0.1). Mode 2 takes the preset's view but keeps the camera's aspect, so the
    // height stays at 1 and the width has to grow.
    wide->GetFrustum()->SetParameters(1, 100, -0.8, 0.8, 0.4, -0.4, 0);
    VKDPresetCamera square = preset;
    square.SetFrustum(Imath::Frustumd(0.1, 300, -0.1, 0.1, 0.1, -0.1, false));
    wide->FromPreset(square, 2);
    EXPECT_NEAR(wide->GetFrustum()->GetAspect(), 2.0, 1e-12);
    EXPECT_NEAR(wide->GetFrustum()->GetUnitTop(), 1.0, 1e-12);  // the smaller extent kept

    auto proportional = CreateCamera();
    VKDPresetCamera tall = preset;
    tall.SetFrustum(Imath::Frustumd(0.1, 300, -0.1, 0.1, 0.05, -0.05, false));
    // Mode 3 also keeps the camera's aspect, here 4:3. The preset's unit half height is 0.05 / 0.1
    // = 0.5, and the half width follows as 0.5 * 4 / 3 = 2/3, in place of the preset's own 1.
    proportional->FromPreset(tall, 3);
    const auto& g = *proportional->GetFrustum();
    ExpectNear({g.GetUnitLeft(), g.GetUnitRight(), g.GetUnitTop(), g.GetUnitBottom()}, {-2.0 / 3, 2.0 / 3, 0.5, -0.5},
               1e-12, "mode 3");

    auto untouched = CreateCamera();
    const auto before = fields(untouched->ToPreset());
    // Mode 4 applies nothing, neither location nor frustum, hence the comparison with a tolerance
    // of 0.
    untouched->FromPreset(preset, 4);
    ExpectNear(fields(untouched->ToPreset()), before, 0, "mode 4");

    // An orthographic camera's preset holds its extent at the target and comes back orthographic.
    auto ortho = CreateCamera();
    ortho->GetLocation()->SetTargetDistance(10);
    ortho->GetFrustum()->SetOrthographic(1);
    auto back = CreateCamera();
    // The receiving camera starts about 547.7 from its target. The width of 8 comes back only if
    // the preset's extent is divided by the preset's distance of 10, so the new distance has to
    // count before the window is converted.
    back->FromPreset(ortho->ToPreset(), 0);
    EXPECT_EQ(back->GetFrustum()->IsOrthographic(), 1);
    EXPECT_NEAR(back->GetFrustum()->GetViewWidth(), 8.0, 1e-9);
}
