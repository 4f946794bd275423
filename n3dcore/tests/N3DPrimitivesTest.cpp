/*
 * Runs the drawing helpers in OpenGL's feedback mode and checks the primitives that come back:
 * their kind, number, window position, colour and texture coordinates. A test first sets the
 * viewport, matrices and current colour, then passes the draw call to Record and turns the
 * returned window coordinates back into world units or compares them directly. Several tests also
 * read GL state afterwards, because what a helper restores or leaves changed is part of what
 * callers depend on. The last test sends the recorded sweep arcs to a Python script that computes
 * them independently.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "framework/gl/tests/GLTestContext.h"
#include "n3dcore/draw/N3DPrimitives.h"
#include "n3dcore/scene/N3DBonePerspective.h"
#include "n3dcore/tests/N3DFeedback.h"
#include "testkit/PythonOracle.h"

namespace n3dprimtest {

using namespace N3DCore;
using Imath::M33f;
using Imath::M44f;
using Imath::V3f;
using n3dfeedback::BalancedStacks;
using n3dfeedback::Count;
using n3dfeedback::Feedback;
using n3dfeedback::FeedbackPrimitive;

// Gives each test a GL context of its own, since the framework builds a new fixture object per
// test.
class N3DPrimitivesTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running without a context. Culling is
    // turned off because culled faces do not reach feedback, and the polygon counts would then
    // depend on which way the faces point.
    void SetUp() override {
        ASSERT_TRUE(context_.Ok());
        ::glDisable(GL_CULL_FACE);
    }
    // World x and y onto window pixels of a 600 x 600 viewport centred on the origin, z onto depth.
    static void CentredView() {
        ::glViewport(0, 0, 600, 600);
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadIdentity();
        ::glOrtho(-300, 300, -300, 300, -1000, 1000);
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadIdentity();
    }
    // Returns just the primitives drawn between Start and Stop. Matrices and other state have to
    // be set before the call or inside the callable, as feedback reports vertices after
    // transformation.
    static std::vector<FeedbackPrimitive> Record(const std::function<void()>& draw, const char* what) {
        Feedback feedback;
        BalancedStacks stacks(what);
        feedback.Start();
        draw();
        return feedback.Stop();
    }
    gltest::PbufferContext context_;
};

TEST_F(N3DPrimitivesTest, TheGridHasTwentyTwoLinesAcrossFiveHundredUnits) {
    CentredView();
    ::glRotatef(90, 1, 0, 0);  // the XZ plane faces the viewer: window y = 300 - z
    ::glLineWidth(3.0f);
    const float color[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    ::glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
    // Ten cells of 50 each way span 500 units, from -250 to 250, and need 11 + 11 = 22 lines.
    const auto lines = Record([&] { DrawGrid(10, 10, 50, 50, color); }, "grid");
    ASSERT_EQ(lines.size(), 22u);
    // Sets make the order of the lines irrelevant, but each entry still keeps which end was drawn
    // first.
    std::set<std::tuple<int, int, int, int>> got, want;
    for (const auto& p : lines) {
        ASSERT_EQ(p.kind, 'l');
        EXPECT_NEAR(p.vertices[0].color[2], 0.3f, 1e-6);
        // Undoes the view: x is window x less 300, and z is 300 less window y. Rounding to whole
        // units hides the small errors of the rotation matrix.
        int a[2] = {int(std::lround(p.vertices[0].x - 300)), int(std::lround(300 - p.vertices[0].y))};
        int b[2] = {int(std::lround(p.vertices[1].x - 300)), int(std::lround(300 - p.vertices[1].y))};
        got.insert({a[0], a[1], b[0], b[1]});
    }
    for (int i = 0; i <= 10; ++i) {
        want.insert({-250 + 50 * i, -250, -250 + 50 * i, 250});
        want.insert({-250, -250 + 50 * i, 250, -250 + 50 * i});
    }
    EXPECT_EQ(got, want);
    float width = 0, current[4];
    ::glGetFloatv(GL_LINE_WIDTH, &width);
    ::glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_EQ(width, 1.0f);  // the grid leaves the line width at 1
    // The lines were drawn in the colour passed in, yet the current colour is back at the 0.5 set
    // before.
    EXPECT_EQ(current[0], 0.5f);
    EXPECT_TRUE(Record([&] { DrawGrid(-1, -3, 50, 50, color); }, "negative grid").empty());
    // Zero cells one way and two the other still give 1 + 3 = 4 lines.
    EXPECT_EQ(Record([&] { DrawGrid(0, 2, 50, 50, color); }, "thin grid").size(), 4u);
}

TEST_F(N3DPrimitivesTest, TheOutputFrameIsTheLargestRectangleOfItsAspectInsideTheMargins) {
    // The margins leave 180 x 80, an aspect of 2.25. Aspect 2 takes the height 80 and a width of
    // 160, so left is (200 - 160) / 2 = 20. Aspect 4 takes the width 180 and a height of 45, so
    // top is (100 - 45) / 2 = 27.5.
    struct Case {
        float aspect;
        int mx, my;
        float left, top, right, bottom;  // in pixels, y downward
    } cases[] = {
        {2.0f, 10, 10, 20, 10, 180, 90},       // taller than wide inside 180 x 80: full height
        {4.0f, 10, 10, 10, 27.5f, 190, 72.5f},  // wider: full width
        {2.25f, 10, 10, 10, 10, 190, 90},      // the inner aspect itself fills the inner area
    };
    const float green[4] = {0, 0.7f, 0, 1};
    for (const Case& c : cases) {
        ::glViewport(0, 0, 200, 100);
        ::glEnable(GL_BLEND);
        const auto list = Record([&] { DrawOutputFrame(c.aspect, c.mx, c.my, green, 1.0f, 0, 1, 1, 0.5f); }, "frame");
        ASSERT_EQ(list.size(), 4u) << c.aspect;
        // Window x of pixel x under gluOrtho2D(-0.5, W + 0.5, ...): (x + 0.5) W / (W + 1); y flips.
        auto wx = [](float x) { return (x + 0.5f) * 200.0f / 201.0f; };
        // Pixel row 10 from the top lands at 100 - 10.5 * 100 / 101, about 89.6, because window y
        // counts upward.
        auto wy = [](float y) { return 100.0f - (y + 0.5f) * 100.0f / 101.0f; };
        // Clockwise from the top left; line k of the frame is expected to start at corner k.
        const float corners[4][2] = {{c.left, c.top}, {c.right, c.top}, {c.right, c.bottom}, {c.left, c.bottom}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(list[size_t(k)].vertices[0].x, wx(corners[k][0]), 1e-3) << c.aspect << " corner " << k;
            EXPECT_NEAR(list[size_t(k)].vertices[0].y, wy(corners[k][1]), 1e-3) << c.aspect << " corner " << k;
            EXPECT_NEAR(list[size_t(k)].vertices[0].color[1], 0.7f, 1e-6);
        }
        EXPECT_FALSE(::glIsEnabled(GL_BLEND));  // the frame leaves blending off
    }
    // A texture fills the frame first: one quad, its corners at (0, t), (s, t), (s, 0), (0, 0).
    GLuint texture = 0;
    ::glGenTextures(1, &texture);
    ::glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char white[4] = {255, 255, 255, 255};
    ::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    ::glBindTexture(GL_TEXTURE_2D, 0);
    ::glViewport(0, 0, 200, 100);
    const auto textured = Record([&] { DrawOutputFrame(2.0f, 10, 10, green, 1.0f, texture, 0.75f, 0.5f, 0.5f); }, "textured frame");
    ASSERT_EQ(Count(textured, 'p'), 2);  // the quad as two triangles or one polygon
    ASSERT_EQ(Count(textured, 'l'), 4);
    // The set folds corners shared by two triangles into one, leaving four pairs. Comparing floats
    // exactly works because 0.75 and 0.5 have exact binary forms.
    std::set<std::pair<float, float>> texCoords;
    for (const auto& p : textured)
        if (p.kind == 'p')
            for (const auto& v : p.vertices) {
                texCoords.insert({v.tex[0], v.tex[1]});
                EXPECT_NEAR(v.color[3], 0.5f, 1e-6);
            }
    EXPECT_EQ(texCoords, (std::set<std::pair<float, float>>{{0, 0.5f}, {0.75f, 0.5f}, {0.75f, 0}, {0, 0}}));
    ::glDeleteTextures(1, &texture);
    // Margins that leave nothing inside draw nothing.
    ::glViewport(0, 0, 40, 100);
    // 40 pixels less two margins of 20 leave a width of 0.
    EXPECT_TRUE(Record([&] { DrawOutputFrame(1.0f, 20, 10, green, 1.0f, 0, 1, 1, 0.5f); }, "no room").empty());
}

TEST_F(N3DPrimitivesTest, BoxesAreTwelveEdgesOrTenFaces) {
    CentredView();
    const V3f lo(-10, -20, -30), hi(40, 50, 60);
    ::glColor4f(0.2f, 0.2f, 0.2f, 1.0f);
    const auto wire = Record([&] { DrawBox(lo, hi, true, 2.0f, 1, 0, 0, 0.8f); }, "wire box");
    ASSERT_EQ(wire.size(), 12u);
    for (const auto& p : wire) {
        EXPECT_EQ(p.kind, 'l');
        EXPECT_NEAR(p.vertices[0].color[3], 0.8f, 1e-6);
        // Every edge runs along one axis: exactly one of x, y and depth changes.
        const auto& a = p.vertices[0];
        const auto& b = p.vertices[1];
        // Each comparison counts as 0 or 1. The view is aligned with the axes, so a box edge
        // changes a single window coordinate. Depth gets a finer tolerance because 2000 units are
        // squeezed into 0 to 1: the box's 90 units of z are only 0.045.
        const int changes = (std::fabs(a.x - b.x) > 1e-3) + (std::fabs(a.y - b.y) > 1e-3) + (std::fabs(a.z - b.z) > 1e-6);
        EXPECT_EQ(changes, 1);
    }
    float current[4];
    ::glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_EQ(current[0], 0.2f);
    const auto solid = Record([&] { DrawBox(lo, hi, false, 1.0f, 1, 0, 0, 1); }, "solid box");
    EXPECT_EQ(Count(solid, 'p'), 8 + 4);  // the strip's eight triangles, two quads as two triangles each
    EXPECT_EQ(Count(solid, 'l'), 0);
    const float blue[4] = {0, 0, 1, 0.5f};
    // Minimum and maximum are swapped here, and the next box is inverted in y alone; one bad axis
    // is enough for nothing to be drawn.
    EXPECT_TRUE(Record([&] { DrawBoxWithMatrix(Imath::Box3f(hi, lo), nullptr, blue, false); }, "empty").empty());
    EXPECT_TRUE(Record([&] { DrawBoxWithMatrix(Imath::Box3f(V3f(0, 0, 0), V3f(1, -1, 1)), nullptr, blue, false); }, "flat").empty());
    M44f shift;
    shift.setTranslation(V3f(100, 0, 0));
    // Without the solid flag the box is drawn as its 12 edges. The matrix moves the lowest x from
    // -10 to 90, which is window x 390.
    const auto moved = Record([&] { DrawBoxWithMatrix(Imath::Box3f(lo, hi), &shift, nullptr, false); }, "moved box");
    ASSERT_EQ(moved.size(), 12u);
    float minX = 1e9f;
    for (const auto& p : moved)
        for (const auto& v : p.vertices) {
            minX = std::min(minX, v.x);
            EXPECT_EQ(v.color[0], 0.2f);  // the current colour without one given
        }
    EXPECT_NEAR(minX, 300 + 90, 1e-3);
}

// A record whose own view-projection and the camera's are given directly.
struct RecordRig {
    // Declared before record, because members are built in this order and record is given its
    // address.
    N3DBonePerspective perspective;
    N3DBonePerspectiveRecord record{&perspective, nullptr};
};

TEST_F(N3DPrimitivesTest, AVertexBehindTheRecordsEyeLandsFarOut) {
    RecordRig rig;
    // The record sees through w = -z (its eye looks down -z); the camera through w = 1 everywhere.
    M44f bone;
    // Imath multiplies row vectors from the left, so the last column produces w: with these two
    // entries w = -z, and a point with positive z lies behind the eye.
    bone[2][3] = -1.0f;
    bone[3][3] = 0.0f;
    rig.record.viewProjection = bone;
    // The camera's matrix and its inverse are set separately and have to match; both are the
    // identity here.
    rig.perspective.viewProjection = M44f();
    rig.perspective.inverseViewProjection = M44f();
    ::glViewport(0, 0, 200, 200);
    ::glMatrixMode(GL_PROJECTION);
    ::glLoadIdentity();
    ::glMatrixMode(GL_MODELVIEW);
    ::glLoadIdentity();
    ::glScalef(5e-9f, 5e-9f, 1.0f);  // 1e8 out becomes half the way to the viewport's edge
    // Window position is 100 + 100 times the scaled coordinate. Behind the eye, (3, 4) has
    // direction (0.6, 0.8); 1e8 along it times 5e-9 is (0.3, 0.4), so (130, 140). In front, z =
    // -0.5 gives w = 0.5 and x / w = 2e7, scaled to 0.1, so x is 110; y is -4e7, scaled to -0.2,
    // so 80.
    struct Case {
        V3f p;
        float x, y;  // expected window position
    } cases[] = {
        {V3f(3, 4, 0.5f), 130, 140},       // behind the eye: 1e8 out along (0.6, 0.8)
        {V3f(0, 0, 0.5f), 150, 100},       // on the axis: the +x side
        {V3f(1e7f, -2e7f, -0.5f), 110, 80},  // in front: the record's x / w
    };
    for (const Case& c : cases) {
        const auto list = Record(
            [&] {
                ::glBegin(GL_POINTS);
                EmitVertex(&rig.record, c.p.x, c.p.y, c.p.z);
                ::glEnd();
            },
            "emit");
        ASSERT_EQ(list.size(), 1u) << c.p;
        EXPECT_NEAR(list[0].vertices[0].x, c.x, 1e-3) << c.p;
        EXPECT_NEAR(list[0].vertices[0].y, c.y, 1e-3) << c.p;
        // Only x and y are replaced for a point behind the eye; z = 0.5 still gives depth 0.75.
        EXPECT_NEAR(list[0].vertices[0].z, (c.p.z + 1) / 2, 1e-6) << c.p;  // the camera's depth
    }
    // Without a record the vertex goes as it is.
    const auto plain = Record(
        [&] {
            ::glLoadIdentity();
            ::glBegin(GL_POINTS);
            // The identity is loaded first because the tiny scale from the cases above is still in
            // force; (0.5, -0.5) then falls on (150, 50).
            EmitVertex(nullptr, 0.5f, -0.5f, 0.0f);
            ::glEnd();
        },
        "plain");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_NEAR(plain[0].vertices[0].x, 150, 1e-3);
    EXPECT_NEAR(plain[0].vertices[0].y, 50, 1e-3);
}

TEST_F(N3DPrimitivesTest, RotationSweepsStepByFiveDegrees) {
    CentredView();
    ::glScalef(100, 100, 100);
    const V3f n(0, 0, 1);
    // The number of steps is the whole number of 5-degree parts plus one for the remainder: 5.5
    // degrees gives 1 + 1 = 2, 200 gives 40 + 1 = 41, 359 gives 71 + 1 = 72.
    struct Case {
        float degrees;
        int steps;
    } cases[] = {{3, 1}, {4.9f, 1}, {5.5f, 2}, {90, 19}, {200, 41}, {359, 72}};
    for (const Case& c : cases) {
        const float a = c.degrees * float(M_PI) / 180.0f;
        const V3f s(1, 0, 0), e(std::cos(-a), std::sin(-a), 0);  // the sweep turns the negative way
        // The strip has two vertices per step and one to finish; 72 steps reach the limit of 145
        // exactly. A strip of that many vertices makes two triangles fewer.
        const int vertices = std::min(2 * c.steps + 1, 145);
        EXPECT_EQ(RotationSweepVertexCount(n, s, e), vertices) << c.degrees;
        const auto list = Record([&] { DrawRotationSweep(nullptr, n, 0.0f, s, e, false); }, "sweep");
        EXPECT_EQ(Count(list, 'p'), vertices - 2) << c.degrees;
        EXPECT_EQ(Count(list, 'l'), c.steps + 2) << c.degrees;  // the arc, then start, origin, end
        ASSERT_GE(list.size(), size_t(vertices - 2));
        // The strip's last triangle ends on the end direction; the one before it is less than 5 degrees away.
        const auto& last = list[size_t(vertices - 3)];
        std::vector<V3f> corners;
        for (const auto& v : last.vertices) corners.push_back(V3f((v.x - 300) / 100, (v.y - 300) / 100, 0));
        bool hasEnd = false;
        for (const V3f& p : corners) hasEnd |= (p - e).length() < 1e-3;
        EXPECT_TRUE(hasEnd) << c.degrees;
        // The length test leaves out the corner at the origin, which has no direction; rim corners
        // have length 1. The clamp keeps rounding from pushing the dot product outside what acos
        // accepts, and 0.0873 is 5 degrees in radians.
        for (const V3f& p : corners)
            if (p.length() > 0.5f) {
                EXPECT_LE(std::acos(std::clamp(p.normalized().dot(e), -1.0f, 1.0f)), 0.0873f) << c.degrees;
            }
        // The arc lines are opaque teal, the fan translucent.
        for (const auto& p : list)
            EXPECT_NEAR(p.vertices[0].color[3], p.kind == 'p' ? 0.1f : 1.0f, 1e-6);
    }
    // The other way round is nearly a full turn.
    const float b = 102.0f * float(M_PI) / 180.0f;
    // The end lies 102 degrees the positive way, so the sweep covers 360 - 102 = 258: 51 whole
    // steps and one more, giving 2 * 52 + 1 = 105 vertices.
    EXPECT_EQ(RotationSweepVertexCount(n, V3f(1, 0, 0), V3f(std::cos(b), std::sin(b), 0)), 2 * (1 + 258 / 5) + 1);
    // Reversed: the same vertices from the end.
    const auto reversed = Record([&] { DrawRotationSweep(nullptr, n, 0.0f, V3f(1, 0, 0), V3f(0, -1, 0), true); }, "reversed");
    ASSERT_FALSE(reversed.empty());
    // The end direction (0, -1, 0), scaled by 100, is window (300, 200), and it now comes first.
    EXPECT_NEAR(reversed[0].vertices[0].x, 300, 1e-3);
    EXPECT_NEAR(reversed[0].vertices[0].y, 200, 1e-3);
}

TEST_F(N3DPrimitivesTest, BonesAndJointBoxesFollowTheBoneShape) {
    CentredView();
    const M33f frame;  // identity: the reference axis is y
    const float orange[4] = {1, 0.5f, 0, 1};
    const auto wire = Record([&] { DrawBone(V3f(0, 0, 0), V3f(100, 0, 0), frame, orange, false, 1.0f, 6.0f, nullptr); }, "bone");
    ASSERT_EQ(wire.size(), 20u);  // four strips of five lines
    std::set<std::pair<int, int>> rings;  // (x, distance from the axis) of every corner
    for (const auto& p : wire)
        for (const auto& v : p.vertices) {
            EXPECT_EQ(v.color[1], 0.5f);
            const float x = v.x - 300;
            // Depth runs over 2000 units around 0.5, so this term is the world z with its sign
            // turned, which hypot ignores.
            const float r = std::hypot(v.y - 300, (v.z - 0.5f) * 2000);
            rings.insert({int(std::lround(x)), int(std::lround(r))});
        }
    // For a bone of length 100 the outline starts at a point, is widest with 6 a tenth of the way
    // along, narrows to 3 at nine tenths and ends in a point.
    EXPECT_EQ(rings, (std::set<std::pair<int, int>>{{0, 0}, {10, 6}, {90, 3}, {100, 0}}));
    const auto solid = Record([&] { DrawBone(V3f(0, 0, 0), V3f(0, 100, 0), frame, nullptr, true, 1.0f, 6.0f, nullptr); }, "solid bone");
    EXPECT_EQ(Count(solid, 'l'), 20);
    EXPECT_GE(Count(solid, 'p'), 1);  // back faces are culled
    // Equal ends give the bone no direction, so nothing is drawn.
    EXPECT_TRUE(Record([&] { DrawBone(V3f(1, 1, 1), V3f(1, 1, 1), frame, nullptr, true, 1, 6, nullptr); }, "no bone").empty());
    // A short bone is narrower than the maximum: 0.4 of its length.
    const auto small = Record([&] { DrawBone(V3f(0, 0, 0), V3f(10, 0, 0), frame, nullptr, false, 1.0f, 6.0f, nullptr); }, "short");
    float widest = 0;
    for (const auto& p : small)
        for (const auto& v : p.vertices) widest = std::max(widest, std::fabs(v.y - 300));
    // 0.4 * 10 = 4 is below the limit of 6. Only y is measured, and it depends on how the four
    // corners are turned about the axis: between 4 / sqrt(2), about 2.83, when they lie
    // diagonally, and the full 4.
    EXPECT_LE(widest, 4.0f + 1e-3f);
    EXPECT_GE(widest, 4.0f / std::sqrt(2.0f) - 1e-3f);

    const float pink[4] = {0.933f, 0.074f, 0.611f, 0.5f};
    ::glColor4f(0.3f, 0.3f, 0.3f, 1.0f);
    const auto box = Record([&] { DrawJointBox(V3f(0, 0, 0), V3f(100, 0, 0), &frame, pink, 1.0f, 6.0f); }, "joint box");
    ASSERT_EQ(box.size(), 16u);
    std::set<int> xs;
    for (const auto& p : box)
        for (const auto& v : p.vertices) {
            xs.insert(int(std::lround(v.x - 300)));
            EXPECT_NEAR(std::hypot(v.y - 300, (v.z - 0.5f) * 2000), 6.0f, 1e-3);
            EXPECT_EQ(v.color[3], 0.5f);
        }
    // The box surrounds the far end at x = 100 and reaches a tenth of the bone's length to either
    // side, with every corner 6 from the axis.
    EXPECT_EQ(xs, (std::set<int>{90, 110}));
    float current[4];
    ::glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_EQ(current[0], 0.3f);
    EXPECT_TRUE(Record([&] { DrawJointBox(V3f(5, 5, 5), V3f(5, 5, 5), &frame, pink, 1.0f, 6.0f); }, "same ends").empty());
    // Frame and colour are both optional: null for each still gives the full 16 lines.
    EXPECT_EQ(Record([&] { DrawJointBox(V3f(0, 0, 0), V3f(0, 50, 0), nullptr, nullptr, 1.0f, 6.0f); }, "no frame").size(), 16u);
}

TEST_F(N3DPrimitivesTest, ArcsCirclesArrowsAndTripods) {
    CentredView();
    const float red[4] = {1, 0, 0, 1};
    // The second vector is the sine axis and the third the cosine axis, so angle 0 lies on +x and
    // the half turn to pi passes through +y.
    const auto arc = Record([&] { DrawArc(V3f(0, 0, 0), V3f(0, 1, 0), V3f(1, 0, 0), 100, 0, float(M_PI), 2.0f, red, false, nullptr); }, "arc");
    ASSERT_EQ(arc.size(), 32u);  // 33 points
    EXPECT_NEAR(arc.front().vertices[0].x, 400, 1e-3);  // cos 0 along the cosine axis
    EXPECT_NEAR(arc.back().vertices[1].x, 200, 1e-3);
    EXPECT_NEAR(arc[15].vertices[1].y, 300 + 100 * std::sin(16 * M_PI / 32), 1e-3);
    const auto filled = Record([&] { DrawArc(V3f(0, 0, 0), V3f(0, 1, 0), V3f(1, 0, 0), 100, 0, float(M_PI), 2.0f, red, true, nullptr); }, "filled arc");
    // How the driver splits a filled polygon is not fixed, so only the presence of some polygon is
    // checked.
    EXPECT_GE(Count(filled, 'p'), 1);
    EXPECT_EQ(Count(filled, 'l'), 0);
    const auto circle = Record([&] { DrawCircle(V3f(0, 0, 0), V3f(0, 1, 0), V3f(1, 0, 0), 50, 0, 1, 0, nullptr); }, "circle");
    ASSERT_EQ(circle.size(), 32u);
    // The call passes three colour components and no alpha; 0.9 comes from the helper.
    EXPECT_NEAR(circle.front().vertices[0].color[3], 0.9f, 1e-6);
    EXPECT_NEAR(circle.back().vertices[1].x, circle.front().vertices[0].x, 1e-3);  // closed
    const auto arrow = Record([&] { DrawArrow(V3f(0, 0, 0), V3f(100, 0, 0), nullptr, 0.2f, 0.1f, nullptr); }, "arrow");
    EXPECT_EQ(Count(arrow, 'l'), 1);
    EXPECT_EQ(Count(arrow, 'p'), 5);  // a strip of seven vertices
    for (const auto& p : arrow)
        if (p.kind == 'p') {
            // The head takes 0.2 of the length 100, so its corners lie either at the tip, window x
            // 400, or at the base, 380.
            for (const auto& v : p.vertices) EXPECT_TRUE(std::fabs(v.x - 400) < 1e-3 || std::fabs(v.x - 380) < 1e-3);
        }
    // From (10, 20, 0) the axes are 50 long: x ends at 60 and y at 70. The z axis points along the
    // view and covers no distance on screen, but feedback still reports it as a line.
    const auto tripod = Record([&] { DrawAxisTripod(10, 20, 0, 50, 2.0f); }, "tripod");
    ASSERT_EQ(tripod.size(), 3u);
    EXPECT_EQ(tripod[0].vertices[1].color[0], 1.0f);
    EXPECT_NEAR(tripod[0].vertices[1].x, 360, 1e-3);
    EXPECT_EQ(tripod[1].vertices[1].color[1], 1.0f);
    EXPECT_NEAR(tripod[1].vertices[1].y, 370, 1e-3);
    EXPECT_EQ(tripod[2].vertices[1].color[2], 1.0f);
}

TEST_F(N3DPrimitivesTest, PushAndPopAllMatricesKeepTheMatrixMode) {
    ::glMatrixMode(GL_TEXTURE);
    // Starting in texture mode shows that the push returns to the caller's mode after visiting
    // each of the three stacks.
    n3dfeedback::GLStacks before = n3dfeedback::GLStacks::Now();
    PushAllMatrices();
    n3dfeedback::GLStacks pushed = n3dfeedback::GLStacks::Now();
    EXPECT_EQ(pushed.modelview, before.modelview + 1);
    EXPECT_EQ(pushed.projection, before.projection + 1);
    EXPECT_EQ(pushed.texture, before.texture + 1);
    EXPECT_EQ(pushed.mode, GL_TEXTURE);
    PopAllMatrices();
    EXPECT_TRUE(n3dfeedback::GLStacks::Now() == before);
    ::glMatrixMode(GL_MODELVIEW);
}

} // namespace n3dprimtest

namespace n3dprimtest {

// The sweep's arc read back through feedback against numpy: the start projected onto the cone, turned the
// negative way about the axis in 5-degree steps, and the end.
TEST_F(N3DPrimitivesTest, RotationSweepArcsMatchNumpy) {
    // The field h is the dot product of the cone's unit directions with the axis n: 0 is the flat
    // plane across n, while a negative value opens the cone to the other side.
    struct Case {
        V3f n, s, e;
        float h;
    } cases[] = {
        {V3f(0, 0, 1), V3f(1, 0, 0), V3f(0, -1, 0), 0.0f},
        {V3f(0.6f, 0, 0.8f), V3f(0, 1, 0), V3f(0.8f, 0.1f, -0.6f).normalized(), 0.3f},
        {V3f(1, 1, 1).normalized(), V3f(1, 0, 0), V3f(0, 0.1f, 1).normalized(), -0.2f},  // off a whole number of steps
        {V3f(0, 1, 0), V3f(1, 0.5f, 0).normalized(), V3f(-1, 0.5f, 0.1f).normalized(), 0.5f},
    };
    std::vector<std::string> requests;
    std::vector<std::vector<V3f>> arcs;
    for (const Case& c : cases) {
        CentredView();
        ::glScalef(100, 100, 100);
        const auto list = Record([&] { DrawRotationSweep(nullptr, c.n, c.h, c.s, c.e, false); }, "sweep");
        // The arc is the line strip before the last two lines (start, origin, end).
        std::vector<V3f> arc;
        std::vector<const FeedbackPrimitive*> lines;
        for (const auto& p : list)
            if (p.kind == 'l') lines.push_back(&p);
        // Also protects the index lines.size() - 3 below, which would wrap around with fewer
        // lines.
        ASSERT_GE(lines.size(), 3u);
        // Inverts the centred view and the scale of 100. Depth 0.5 is z = 0, and smaller depths
        // are nearer the viewer, so z is positive there.
        auto world = [](const n3dfeedback::FeedbackVertex& v) {
            return V3f((v.x - 300) / 100, (v.y - 300) / 100, (1 - 2 * v.z) * 1000 / 100);
        };
        // Takes the start of every arc line, then the end of the last one, so n lines give n + 1
        // points. A sweep of 90 degrees has 21 lines, 19 of them arc, and gives 20 points.
        for (size_t i = 0; i + 2 < lines.size(); ++i) arc.push_back(world(lines[i]->vertices[0]));
        arc.push_back(world(lines[lines.size() - 3]->vertices[1]));
        std::ostringstream line;
        // Nine significant digits are enough to carry a float through text unchanged.
        line.precision(9);
        // The order has to match the script's slices: n, s and e, then h at index 9, the point
        // count at index 10 and the points from index 11 on.
        line << c.n.x << " " << c.n.y << " " << c.n.z << " " << c.s.x << " " << c.s.y << " " << c.s.z << " " << c.e.x
             << " " << c.e.y << " " << c.e.z << " " << c.h << " " << arc.size();
        for (const V3f& p : arc) line << " " << p.x << " " << p.y << " " << p.z;
        requests.push_back(line.str());
        arcs.push_back(arc);
    }
    // Prints one answer per input line. onto moves a direction to the cone within its plane
    // through the axis, keeping unit length. arccos only gives angles up to pi, so when the end
    // lies the positive way round, phi becomes 2 pi - phi. The expected points are the projected
    // start turned by -5 degrees times k for each step, then the projected end. If the number of
    // points differs, the error is set to 1e9, as the arrays could not be subtracted.
    const std::string script = R"(
import sys
import numpy as np

def onto(d, n, h):
    c = d @ n
    k = np.sqrt(1 - h * h) / np.sqrt(1 - c * c)
    return (h - k * c) * n + k * d

def turn(p, n, a):
    # Rodrigues: p turned by a about the unit axis n (right-handed).
    return p * np.cos(a) + np.cross(n, p) * np.sin(a) + n * (n @ p) * (1 - np.cos(a))

for line in sys.stdin:
    t = [float(v) for v in line.split()]
    n, s, e, h, count = np.array(t[0:3]), np.array(t[3:6]), np.array(t[6:9]), t[9], int(t[10])
    got = np.array(t[11:]).reshape(-1, 3)
    u, v = s - (s @ n) * n, e - (e @ n) * n
    phi = np.arccos(np.clip(u @ v / (np.linalg.norm(u) * np.linalg.norm(v)), -1, 1))
    if n @ np.cross(u, v) > 0:
        phi = 2 * np.pi - phi
    steps = 1 + int(np.floor(phi / np.radians(5)))
    p, q = onto(s, n, h), onto(e, n, h)
    want = [turn(p, n, -np.radians(5) * k) for k in range(steps)] + [q]
    error = np.abs(np.array(want) - got).max() if len(want) == count else 1e9
    print(len(want), error)
)";
    const auto answers = testkit::RunPython(script, requests);
    // Stops before the loop if answers are missing or extra, since each one is matched to its arc
    // by index.
    ASSERT_EQ(answers.size(), requests.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        std::istringstream words(answers[i]);
        // These starting values fail both checks below, so an empty answer cannot pass.
        size_t count = 0;
        double error = 1e9;
        words >> count >> error;
        EXPECT_EQ(count, arcs[i].size()) << i;
        EXPECT_LT(error, 2e-4) << i;
    }
}

} // namespace n3dprimtest
