// The gizmo's handles as OpenGL draws them (read back through feedback), its ring records against numpy,
// its hit test through the pick context, the joint-limit sweeps and the object-root variant's bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gl/tests/GLTestContext.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tests/N3DFeedback.h"
#include "n3dcore/tests/N3DTestCameras.h"
#include "n3dcore/tools/N3DManipulatorDrag.h"
#include "n3dcore/tools/N3DOpenGLManipulator.h"
#include "n3dcore/tools/N3DSelector.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

namespace {

using namespace N3DCore;
using Imath::Box3f;
using Imath::M44f;
using Imath::V3f;
using n3dfeedback::Feedback;
using n3dfeedback::FeedbackPrimitive;

constexpr float kPi = 3.14159274f;

using n3dtestcameras::FlatCamera;

void LoadCamera(const N3DCamera& camera) {
    ::glViewport(0, 0, camera.GetViewportWidth(), camera.GetViewportHeight());
    ::glMatrixMode(GL_PROJECTION);
    const M44f projection = camera.GetProjectionMatrix();
    ::glLoadMatrixf(projection.getValue());
    ::glMatrixMode(GL_MODELVIEW);
    const M44f view = camera.GetViewMatrix();
    ::glLoadMatrixf(view.getValue());
}

class N3DManipulatorDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.Ok());
        camera_ = FlatCamera();
        m_.SetCamera(&camera_);
        m_.SetTargetNode(&node_);
        // Screen-aligned axes: ring 1 about the screen's side axis, ring 2 about its up axis, ring 3 facing.
        m_.SetCoordinateMode(4);
        m_.SetHandleEnabled(7, true);
    }

    std::vector<FeedbackPrimitive> Drawn(bool limits = false, bool handles = true, bool link = false) {
        n3dfeedback::BalancedStacks stacks("manipulator draw");
        LoadCamera(camera_);
        Feedback feedback;
        feedback.Start();
        m_.Draw(limits, handles, link);
        return feedback.Stop();
    }

    gltest::PbufferContext context_{16, 16};
    N3DCamera camera_;
    N3DNode node_;
    N3DOpenGLManipulator m_;
};

TEST_F(N3DManipulatorDrawTest, RingsFacingTheViewerAreFullCirclesOthersTheNearHalf) {
    const auto lines = Drawn();
    // Rings 3, 1 and 2, the centre circle and the outer circle, 32 segments each; the arrows start disabled.
    EXPECT_EQ(n3dfeedback::Count(lines, 'l'), 5 * 32);
    EXPECT_FLOAT_EQ(m_.handles[3].endAngle, 2 * kPi);
    EXPECT_FLOAT_EQ(m_.handles[1].endAngle, kPi);
    EXPECT_FLOAT_EQ(m_.handles[2].endAngle, kPi);
    EXPECT_FLOAT_EQ(m_.drag->scale, 10.0f);
    // The first strip is ring 3: a closed circle of 100 pixels around the centre.
    ASSERT_GE(lines.size(), size_t(32));
    const auto& first = lines[0].vertices[0];
    const auto& last = lines[31].vertices[1];
    EXPECT_NEAR(first.x, last.x, 1e-3f);
    EXPECT_NEAR(first.y, last.y, 1e-3f);
    for (int k = 0; k < 32; ++k) {
        const auto& v = lines[size_t(k)].vertices[0];
        EXPECT_NEAR(std::hypot(v.x - 150.0f, v.y - 150.0f), 100.0f, 0.05f) << k;
    }
    // Ring 1, seen edge-on, covers the vertical through the centre from 100 pixels above to 100 below.
    const auto& a = lines[32].vertices[0];
    const auto& b = lines[63].vertices[1];
    EXPECT_NEAR(a.x, 150.0f, 0.05f);
    EXPECT_NEAR(std::fabs(a.y - b.y), 200.0f, 0.05f);
}

// For each ring axis and view direction: whether the ring faces the viewer, and the in-plane direction
// towards the viewer (where the drawn half ring has its middle).
const char* const kRingOracle = R"PY(
import sys
import numpy as np
for line in sys.stdin:
    v = np.array([float(x) for x in line.split()])
    a, d = v[0:3], v[3:6]
    if np.dot(np.cross(a, d), np.cross(a, d)) <= 0.001:
        print('1 0 0 0')
        continue
    t = -d - np.dot(-d, a) / np.dot(a, a) * a
    t /= np.linalg.norm(t)
    print('0 %.9g %.9g %.9g' % tuple(t))
)PY";

TEST_F(N3DManipulatorDrawTest, RingRecordsAgreeWithNumpy) {
    testkit::TempPrefix prefix;
    // A perspective camera from several places; the world axes (mode 3) and the node's own (mode 1).
    const V3f eyes[] = {{0, 0, 40}, {30, 40, 100}, {-50, 10, 20}, {0, 60, 0.5f}, {25, -25, -25}};
    struct Seen { V3f axis, view, sinAxis, cosAxis; float end; };
    std::vector<Seen> seen;
    std::vector<std::string> lines;
    node_.SetRotationEulerXYZ(V3f(0.3f, -0.4f, 0.9f));
    for (int32_t mode : {3, 1}) {
        m_.SetCoordinateMode(mode);
        for (const V3f& eye : eyes) {
            N3DCamera camera;
            camera.SetLookAt(eye, V3f(0, 0, 0), V3f(0, 1, 0));
            camera.SetFrustum(0.1f, 1000, -1, 1, 1, -1, false);
            camera.SetViewport(200, 200);
            m_.SetCamera(&camera);
            LoadCamera(camera);
            Feedback feedback;
            feedback.Start();
            m_.Draw(false, true, false);
            feedback.Stop();
            for (int32_t id = 1; id <= 3; ++id) {
                const N3DHandleRecord& r = m_.handles[size_t(id)];
                seen.push_back({r.direction, m_.drag->viewAxis, r.sinAxis, r.cosAxis, r.endAngle});
                std::ostringstream q;
                q.precision(9);
                q << r.direction.x << ' ' << r.direction.y << ' ' << r.direction.z << ' ' << m_.drag->viewAxis.x << ' '
                  << m_.drag->viewAxis.y << ' ' << m_.drag->viewAxis.z;
                lines.push_back(q.str());
            }
        }
    }
    const auto answers = testkit::RunPython(kRingOracle, lines);
    ASSERT_EQ(answers.size(), lines.size());
    int facing = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        std::istringstream in(answers[i]);
        int full = 0;
        V3f toward;
        in >> full >> toward.x >> toward.y >> toward.z;
        const Seen& s = seen[i];
        // A ring that faces the viewer, even nearly, is the view circle.
        const V3f& normal = full ? s.view : s.axis;
        EXPECT_NEAR(s.sinAxis.dot(normal), 0.0f, 1e-5f) << i;
        EXPECT_NEAR(s.cosAxis.dot(normal), 0.0f, 1e-5f) << i;
        if (full) {
            ++facing;
            EXPECT_FLOAT_EQ(s.end, 2 * kPi) << i;
        } else {
            EXPECT_FLOAT_EQ(s.end, kPi) << i;
            EXPECT_NEAR((s.sinAxis - toward).length(), 0.0f, 1e-5f) << i;
        }
    }
    // The camera on the z axis faces ring 3 of the world axes.
    EXPECT_GE(facing, 1);
}

TEST_F(N3DManipulatorDrawTest, DisabledHandlesAreNeitherDrawnNorHit) {
    m_.SetHandleEnabled(4, true);
    const auto all = Drawn();
    // The arrow: its shaft and the head's strip of five triangles.
    EXPECT_EQ(n3dfeedback::Count(all, 'l'), 5 * 32 + 1);
    EXPECT_EQ(n3dfeedback::Count(all, 'p'), 5);
    EXPECT_EQ(m_.HitTest(150, 50, false, true, false), 1);
    m_.SetHandleEnabled(1, false);
    m_.SetHandleEnabled(4, false);
    const auto fewer = Drawn();
    EXPECT_EQ(n3dfeedback::Count(fewer, 'l'), 4 * 32);
    EXPECT_EQ(n3dfeedback::Count(fewer, 'p'), 0);
    // Where ring 1 ends only ring 3 is left.
    EXPECT_EQ(m_.HitTest(150, 50, false, true, false), 3);
    m_.SetHandleEnabled(3, false);
    EXPECT_EQ(m_.HitTest(150, 50, false, true, false), -1);
    EXPECT_EQ(m_.GetSelectedHandleCount(), 0);
    // Without handles only the link could be hit, and this target has no faces.
    m_.SetHandleEnabled(3, true);
    EXPECT_EQ(m_.HitTest(150, 50, false, false, true), -1);
}

TEST_F(N3DManipulatorDrawTest, HitTestPrefersTheCentreCircleThenRingsOneTwoThreeThenTheNearest) {
    m_.SetHandleEnabled(4, true);
    m_.SetHandleEnabled(5, true);
    const struct { int x, y, want; const char* what; } cases[] = {
        {150, 130, 7, "centre circle over ring 1 and arrow 5"},
        {170, 150, 7, "centre circle over ring 2"},
        {150, 150, 1, "rings 1 and 2 and both arrows cross at the centre"},
        {150, 250, 1, "ring 1 over ring 3"},
        {250, 150, 2, "ring 2 over ring 3"},
        {221, 79, 3, "ring 3 alone"},
        {118, 150, 2, "ring 2 over arrow 4"},
        {20, 20, -1, "nothing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_.HitTest(c.x, c.y, false, true, false), c.want) << c.what;
        EXPECT_EQ(m_.GetSelectedHandle(), c.want < 0 ? 0 : c.want) << c.what;
        EXPECT_FALSE(m_.selector->picking);
    }
    // With the rings off, the nearest of the arrows.
    for (int32_t id : {1, 2, 3}) m_.SetHandleEnabled(id, false);
    EXPECT_EQ(m_.HitTest(118, 150, false, true, false), 4);
    EXPECT_EQ(m_.HitTest(150, 118, false, true, false), 5);
}

TEST_F(N3DManipulatorDrawTest, WithoutACameraOrTargetNothingIsDrawnOrHit) {
    m_.SetTargetNode(nullptr);
    EXPECT_EQ(n3dfeedback::Count(Drawn(), 'l'), 0);
    EXPECT_EQ(m_.HitTest(150, 150, false, true, false), -1);
    m_.SetTargetNode(&node_);
    m_.SetCamera(nullptr);
    EXPECT_EQ(m_.HitTest(150, 150, false, true, false), 0);
    m_.selector.reset();
    EXPECT_EQ(m_.HitTest(150, 150, false, true, false), -1);
}

TEST_F(N3DManipulatorDrawTest, HandleTenIsNotAHandle) {
    std::vector<bool> before;
    for (const auto& r : m_.handles) before.push_back(r.enabled);
    m_.SetHandleEnabled(10, true);
    m_.SetHandleEnabled(-1, true);
    for (size_t i = 0; i < m_.handles.size(); ++i) EXPECT_EQ(m_.handles[i].enabled, before[i]) << i;
    // The defaults: rings, link and model on, arrows and centre off.
    N3DOpenGLManipulator fresh;
    for (int32_t id = 0; id < 10; ++id) EXPECT_EQ(fresh.handles[size_t(id)].enabled, id <= 3 || id >= 8) << id;
}

TEST_F(N3DManipulatorDrawTest, TheSelectedHandleIsHighlightedAndTheCentreLinksTheSecondNode) {
    N3DNode partner;
    partner.SetTranslation(V3f(5, 0, 0));
    m_.secondNode = &partner;
    m_.SetHandleEnabled(7, true);
    EXPECT_EQ(m_.HitTest(150, 130, false, true, false), 7);
    const auto lines = Drawn();
    // Ring 3 in blue, ring 1 in red; the centre circle in the highlight colour, then the partner line.
    EXPECT_FLOAT_EQ(lines[0].vertices[0].color[2], 1.0f);
    EXPECT_FLOAT_EQ(lines[32].vertices[0].color[0], 1.0f);
    const auto& centre = lines[96].vertices[0].color;
    EXPECT_FLOAT_EQ(centre[0], 1.0f);
    EXPECT_FLOAT_EQ(centre[1], 1.0f);
    EXPECT_FLOAT_EQ(centre[2], 0.0f);
    const FeedbackPrimitive& link = lines[128];
    EXPECT_FLOAT_EQ(link.vertices[0].color[3], 0.5f);
    EXPECT_NEAR(link.vertices[0].x, 150.0f, 0.05f);
    EXPECT_NEAR(link.vertices[1].x, 200.0f, 0.05f);
    EXPECT_EQ(n3dfeedback::Count(lines, 'l'), 5 * 32 + 1);
}

// A joint with a child, seen with limit mode on: the twist-axis line and the sweeps of its swing limits.
TEST_F(N3DManipulatorDrawTest, JointLimitsDrawTheirSweepsByTheKindsOfTheSwingAxes) {
    N3DNode root;
    auto* joint = new N3DNode;
    auto* child = new N3DNode;
    auto* target = new N3DNode;
    root.AddChild(joint);
    joint->AddChild(child);
    child->AddChild(target);
    for (N3DNode* n : {&root, joint, child, target}) n->isskeleton = true;
    joint->SetTranslation(V3f(1, 0, 0));
    child->SetTranslation(V3f(3, 0, 0));
    m_.SetTargetNode(child);
    m_.limitMode = true;
    m_.SetCoordinateMode(0);
    struct Case { bool freeY, freeZ; float y0, y1, z0, z1; bool line, sweeps; };
    const Case cases[] = {
        {true, true, 0, 0, 0, 0, false, false},
        {false, true, 0.2f, 0.2f, 0, 0, true, false},
        {false, false, -0.5f, 0.5f, -0.4f, 0.6f, true, true},
        {false, false, 0.1f, 0.1f, -0.4f, 0.6f, true, true},
        {false, false, -0.5f, 0.5f, 0.3f, 0.3f, true, true},
        {true, false, 0, 0, -0.4f, 0.6f, true, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        joint->isanglelimitfreex = true;
        joint->isanglelimitfreey = c.freeY;
        joint->isanglelimitfreez = c.freeZ;
        joint->anglelimity = {c.y0, c.y1};
        joint->anglelimitz = {c.z0, c.z1};
        joint->isanglelimitarearect = true;
        joint->UpdateJointLimitCache();
        const auto withLimits = Drawn(true);
        const auto without = Drawn(false);
        int magenta = 0;
        for (const auto& p : withLimits) {
            if (p.kind == 'l' && p.vertices[0].color[0] == 1.0f && p.vertices[0].color[1] == 0.0f &&
                p.vertices[0].color[2] == 1.0f)
                ++magenta;
        }
        EXPECT_EQ(magenta, c.line ? 1 : 0) << "case " << i;
        // Coordinate mode 0 turns in the joint's own frame (rotation mode 1) while all its axes are free.
        EXPECT_EQ(m_.drag->frameIndex, i == 0 ? 1 : 0) << "case " << i;
        const int extra = int(withLimits.size()) - int(without.size());
        if (c.sweeps)
            EXPECT_GT(extra, magenta) << "case " << i;
        else
            EXPECT_EQ(extra, magenta) << "case " << i;
    }
    // A ring whose axis the joint cannot turn about is not drawn in limit mode.
    joint->isanglelimitfreex = false;
    joint->anglelimitx = {0.0f, 0.0f};
    joint->isanglelimitfreey = joint->isanglelimitfreez = true;
    EXPECT_TRUE(joint->IsXRotationFixed());
    EXPECT_FALSE(joint->IsYRotationFixed());
    const int limited = n3dfeedback::Count(Drawn(), 'l');
    m_.limitMode = false;
    EXPECT_EQ(n3dfeedback::Count(Drawn(), 'l'), limited + 32);
    EXPECT_EQ(m_.drag->frameIndex, 1) << "without limit mode";
    m_.SetCoordinateMode(6);
    Drawn();
    EXPECT_EQ(m_.drag->frameIndex, 6);
}

TEST(N3DRootManipulator, BoxesGrowToFiftyOnEverySide) {
    const struct { Box3f in, want; } cases[] = {
        {Box3f(V3f(0, 0, 0), V3f(100, 0, 100)), Box3f(V3f(0, 0, 0), V3f(100, 50, 100))},
        {Box3f(V3f(-2, 1, 3), V3f(2, 100, 3)), Box3f(V3f(-25, 1, -22), V3f(25, 100, 28))},
        {Box3f(V3f(0, 0, 0), V3f(60, 70, 80)), Box3f(V3f(0, 0, 0), V3f(60, 70, 80))},
        {Box3f(), Box3f()},
    };
    for (const auto& c : cases) {
        Box3f box = c.in;
        GrowBoxToMinimum(box, 50.0f);
        EXPECT_EQ(box.min, c.want.min);
        EXPECT_EQ(box.max, c.want.max);
    }
}

TEST(N3DRootManipulator, AFlatLayerStandsTheGizmoOnItsGroundBelowTheHips) {
    N3DScene scene;
    auto* layer = new N3DObjectLayer;
    auto* root = new N3DNode;
    auto* hips = new N3DNode;
    auto* foot = new N3DNode;
    root->isskeleton = hips->isskeleton = foot->isskeleton = true;
    hips->SetName(N3DString("hips_bb_"));
    root->AddChild(hips);
    root->AddChild(foot);
    root->SetTranslation(V3f(10, 5, -4));
    hips->SetTranslation(V3f(20, 0, 6));
    foot->SetTranslation(V3f(-40, 0, 0));
    layer->root = root;
    scene.AddLayer(layer);
    scene.SetCurrentLayer(layer, false);
    N3DCamera camera = FlatCamera(1.0f);
    N3DObjectRootManipulator m;
    m.SetScene(&scene);
    m.SetCamera(&camera);
    m.SetTargetNode(root);
    m.SetCoordinateMode(3);
    // Positions from x -30 to 30, all at height 5: a box 50 high, its depth widened to 50.
    const Box3f box = m.GetLayerBounds(0);
    EXPECT_EQ(box.min, V3f(-30, 5, -26));
    EXPECT_EQ(box.max, V3f(30, 55, 24));
    ASSERT_TRUE(m.UpdateFrame(root));
    EXPECT_EQ(m.drag->centre, V3f(30, 5, 2));
    // The ring's radius is the mean of the box's width and depth, and it sticks.
    gltest::PbufferContext context(16, 16);
    ASSERT_TRUE(context.Ok());
    m.SetHandleEnabled(1, false);
    m.SetHandleEnabled(3, false);
    m.SetHandleEnabled(4, true);
    LoadCamera(camera);
    Feedback feedback;
    feedback.Start();
    m.Draw(false, true, false);
    const auto lines = feedback.Stop();
    EXPECT_FLOAT_EQ(m.drag->scale, 55.0f);
    EXPECT_EQ(m.drag->takeScale, 0);
    // No outer circle; the Y ring full (32 segments) and two arrows outward along x.
    EXPECT_EQ(n3dfeedback::Count(lines, 'l'), 32 + 2);
    EXPECT_EQ(n3dfeedback::Count(lines, 'p'), 2 * 5);
}

} // namespace
