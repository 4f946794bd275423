/*
 * Drives the gizmo manipulator through its public calls and reads the result back from the nodes,
 * with no window or mouse events. Each test selects a handle, hands pixel positions or deltas to a
 * drag method, then checks the node's transform and the returned flag. The flag tells whether the
 * drag belonged to that method, so a disabled arrow or ring still returns true while moving
 * nothing. Model, centre and link drags also rely on a start point recorded by Begin or Grab
 * beforehand. Rotation modes are compared with matrices computed by SciPy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DManipulatorDrag.h"
#include "N3DTestCameras.h"
#include "n3dcore/tools/N3DOpenGLManipulator.h"
#include "n3dcore/tools/N3DSelector.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

using namespace N3DCore;
using Imath::M44f;
using Imath::V3f;

namespace {

using n3dtestcameras::OrthoCamera;

// The selection holds pointers, and a handle is stored in it as its bare number cast to one, so
// the value must never be dereferenced. Clearing first leaves exactly one handle selected,
// whatever a test chose before.
void Select(N3DOpenGLManipulator& m, int32_t id) {
    m.handleSelection->Clear();
    m.handleSelection->Add(reinterpret_cast<void*>(intptr_t(id)));
}

TEST(N3DManipulatorHandles, ColoursByHandle) {
    N3DOpenGLManipulator m;
    // None of the axis colours has these components, not even the alpha, so any write to the
    // colour shows. Handles 0 and 7 to 10 must leave the caller's value as it came in.
    const Imath::C4f keep(0.25f, 0.5f, 0.75f, 0.5f);
    const struct { int32_t id; Imath::C4f want; } cases[] = {
        {1, {1, 0, 0, 1}}, {4, {1, 0, 0, 1}}, {2, {0, 1, 0, 1}}, {5, {0, 1, 0, 1}},
        {3, {0, 0, 1, 1}}, {6, {0, 0, 1, 1}}, {0, keep}, {7, keep}, {8, keep}, {9, keep}, {10, keep},
    };
    for (const auto& c : cases) {
        Imath::C4f colour = keep;
        m.GetHandleColor(c.id, colour);
        EXPECT_EQ(colour, c.want) << "handle " << c.id;
    }
}

TEST(N3DManipulatorHandles, RouteHandleNeedsASkeletonTargetAndHandles4To8) {
    N3DOpenGLManipulator m;
    N3DNode bone;
    bone.isskeleton = true;
    N3DNode plain;
    EXPECT_FALSE(m.IsRouteHandleSelected());
    m.SetTargetNode(&bone);
    EXPECT_FALSE(m.IsRouteHandleSelected()) << "no handle selected";
    // Walks past both ends of the accepted range: 3 and 9 must fail while 4 to 8 pass, all with
    // the skeleton node as target. The plain node further down then fails with handle 5, which
    // shows that the handle alone is not enough.
    for (int32_t id = 1; id <= 9; ++id) {
        Select(m, id);
        EXPECT_EQ(m.IsRouteHandleSelected(), id >= 4 && id <= 8) << "handle " << id;
    }
    m.SetTargetNode(&plain);
    Select(m, 5);
    EXPECT_FALSE(m.IsRouteHandleSelected());
}

// The oracle gives, per case, the node's expected local rotation (column-vector matrix, row by row):
// mode 1 turns about the node's own axis before its rotation, the world modes turn its world rotation.
const char* const kRotationOracle = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation as R
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    mode, pe, e, axis, angle, index = int(v[0]), v[1:4], v[4:7], np.array(v[7:10]), v[10], int(v[11])
    P = R.from_euler('xyz', pe); E = R.from_euler('xyz', e)
    if mode == 1:
        own = np.zeros(3); own[index] = 1
        L = E * R.from_rotvec(own * angle)
    elif mode == 5:
        L = E
    else:
        L = P.inv() * R.from_rotvec(axis / np.linalg.norm(axis) * angle) * P * E
    print(' '.join('%.9g' % x for x in L.as_matrix().ravel()))
)PY";

TEST(N3DManipulatorHandles, RotationModesAgainstScipy) {
    testkit::TempPrefix prefix;
    struct Case { int32_t mode; V3f parentEuler, euler, axis; float angle; int32_t index; };
    // In mode 1 the index picks the node's own axis and the vector is ignored, so the first two
    // rows give a vector that disagrees with the index. The world modes 0, 3 and 6 use the vector
    // instead. Two of those rows, (1, 1, 0) and (1, 2, 3), are not of unit length, and the oracle
    // normalises them, so the angle must not grow with the vector's length. Mode 5 leaves the
    // rotation alone.
    const Case cases[] = {
        {1, {0.3f, -0.2f, 0.5f}, {0.4f, 0.1f, -0.7f}, {0, 1, 0}, 0.35f, 0},
        {1, {0, 0, 0}, {-0.6f, 0.9f, 0.2f}, {1, 0, 0}, -0.8f, 1},
        {1, {0.1f, 0.2f, 0.3f}, {0.2f, -0.4f, 1.1f}, {0, 0, 1}, 1.2f, 2},
        {6, {0.3f, -0.2f, 0.5f}, {0.4f, 0.1f, -0.7f}, {0, 1, 0}, 0.35f, 1},
        {6, {-1.0f, 0.4f, 0.2f}, {0.2f, 0.3f, 0.4f}, {1, 1, 0}, -0.6f, 0},
        {0, {0.3f, -0.2f, 0.5f}, {0.4f, 0.1f, -0.7f}, {0, 0, 1}, 0.5f, 2},
        {0, {0.7f, 0.1f, -0.3f}, {-0.2f, 0.6f, 0.1f}, {1, 2, 3}, 0.9f, 0},
        {3, {0, 0, 0}, {0.1f, 0.2f, 0.3f}, {1, 0, 0}, 0.25f, 0},
        {5, {0.3f, -0.2f, 0.5f}, {0.4f, 0.1f, -0.7f}, {0, 1, 0}, 0.35f, 1},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        std::ostringstream q;
        // Nine significant digits are enough to carry a float through text without loss, so the
        // oracle works from the same numbers as the code.
        q.precision(9);
        q << c.mode;
        // The order is fixed by the script, which splits the line by position: mode at 0, parent
        // angles at 1 to 3, node angles at 4 to 6, axis at 7 to 9, angle at 10 and index at 11.
        for (const V3f& v : {c.parentEuler, c.euler, c.axis}) q << ' ' << v.x << ' ' << v.y << ' ' << v.z;
        q << ' ' << c.angle << ' ' << c.index;
        lines.push_back(q.str());
    }
    const auto answers = testkit::RunPython(kRotationOracle, lines);
    // Has to stop the test on a mismatch, because the loop below indexes the answers by case
    // number.
    ASSERT_EQ(answers.size(), lines.size());
    N3DOpenGLManipulator m;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        N3DNode parent;
        auto* node = new N3DNode;
        parent.AddChild(node);
        // Both nodes are moved off the origin so that the world rotation is tested with a parent
        // that has a translation as well as a rotation. Only the local rotation is compared
        // afterwards.
        parent.SetTranslation(V3f(3, -1, 2));
        node->SetTranslation(V3f(0, 4, 0));
        parent.SetRotationEulerXYZ(c.parentEuler);
        node->SetRotationEulerXYZ(c.euler);
        m.ApplyRotation(node, c.angle, c.index, c.axis, node->GetWorldPosition(), c.mode);
        const Imath::M33f& local = node->GetLocalRotationMatrix();
        std::istringstream in(answers[i]);
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                double want = 0;
                in >> want;
                // Row vectors here, column vectors in the oracle.
                EXPECT_NEAR(local[k][r], want, 2e-5) << "case " << i << " mode " << c.mode << " at " << r << k;
            }
        }
    }
}

// Sets up a target node at the origin under an orthographic camera in which 10 pixels are one
// unit, right is +x and up is +y. The manipulator is declared last and so destroyed first, while
// the camera and the node it points to still exist.
class N3DManipulatorDragFixture : public ::testing::Test {
protected:
    void SetUp() override {
        camera_ = OrthoCamera();
        m_.SetCamera(&camera_);
        m_.SetTargetNode(&node_);
        // This is the gizmo size that scale drags are measured against. At 10 pixels to the unit
        // it spans 20 pixels, which is why 20 is the usual drag length in the scale tests.
        m_.drag->scale = 2.0f;
        m_.handles[4].direction = V3f(1, 0, 0);
        m_.handles[5].direction = V3f(0, 1, 0);
        m_.handles[6].direction = V3f(0, 0, 1);
        // Only the three arrows are switched on here. A test that drags the centre handle enables
        // it itself.
        for (int32_t id = 4; id <= 6; ++id) m_.SetHandleEnabled(id, true);
    }

    N3DCamera camera_;
    N3DNode node_;
    N3DOpenGLManipulator m_;
};

// One gizmo size along the axis changes the factor by 0.2. Ten pixels down on the y arrow are -1
// unit, half the size, so the factor is 1 - 0.2 * 0.5 = 0.9.
TEST_F(N3DManipulatorDragFixture, ScaleDragOfTheGizmoSizeMultipliesBy12) {
    Select(m_, 4);
    // 20 pixels are 2 units, the gizmo size.
    ASSERT_TRUE(m_.DragScale(20, 0));
    EXPECT_NEAR(node_.scale.x, 1.2f, 1e-5f);
    EXPECT_FLOAT_EQ(node_.scale.y, 1.0f);
    EXPECT_TRUE(m_.changed);
    Select(m_, 5);
    ASSERT_TRUE(m_.DragScale(0, 10));  // screen y runs down: half the size downward shrinks
    EXPECT_NEAR(node_.scale.y, 0.9f, 1e-5f);
    Select(m_, 6);
    ASSERT_TRUE(m_.DragScale(40, 40));  // the axis points at the viewer
    EXPECT_FLOAT_EQ(node_.scale.z, 1.0f);
}

// The scale follows the whole motion since the drag began: one long event and many short ones give one
// factor, which stays positive however far the pointer goes, and going back undoes it.
TEST_F(N3DManipulatorDragFixture, AScaleDragGivesOneScaleHoweverItsMotionIsSplit) {
    Select(m_, 4);
    // The negative distances are long enough to catch a plain linear factor: -1000 pixels are -100
    // units or -50 gizmo sizes, and 1 - 0.2 * 50 would be -9. Each value divides by 100 without
    // remainder, so the short events add up to exactly the long one.
    for (const int32_t pixels : {500, -500, 1000, -1000, -300}) {
        node_.SetScale(V3f(1));
        ASSERT_TRUE(m_.DragScale(pixels, 0));
        const float once = node_.scale.x;
        // The scale is put back by hand with no new grab in between, and the split run must still
        // match the single event. Motion left over from the first run must therefore not count
        // towards the second.
        node_.SetScale(V3f(1));
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(m_.DragScale(pixels / 100, 0));
        const float split = node_.scale.x;
        EXPECT_GT(once, 0.0f) << pixels << " pixels in one event";
        // The tolerance is relative because the factors range from close to zero to well above
        // one; a fixed one would hide errors in the small factors.
        EXPECT_NEAR(split, once, 1e-4f * once) << pixels << " pixels in 100 events";
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(m_.DragScale(-pixels / 100, 0));
        EXPECT_NEAR(node_.scale.x, 1.0f, 1e-4f) << pixels << " pixels and back";
    }
    // Each grab starts from the factor the node has: two drags of the gizmo size multiply by 1.2 twice.
    node_.SetScale(V3f(1));
    for (int grab = 0; grab < 2; ++grab) {
        // Grabbing again closes the first motion and takes the scale of 1.2 as the new base, so
        // the second drag gives 1.2 * 1.2 = 1.44.
        m_.Grab(4, 0, 0, &node_);
        ASSERT_TRUE(m_.DragScale(20, 0));
    }
    EXPECT_NEAR(node_.scale.x, 1.44f, 1e-5f);
}

TEST_F(N3DManipulatorDragFixture, ScaleDragScalesASkeletonParentAndSkipsOtherHandles) {
    N3DNode joint;
    joint.isskeleton = true;
    auto* child = new N3DNode;
    joint.AddChild(child);
    // Replaces the fixture's node as the target. Because the target's parent is a skeleton node,
    // the scale must land on the parent, and the child's own scale has to stay 1.
    m_.SetTargetNode(child);
    m_.skeletonParentMode = false;  // the parent is scaled whatever the mode
    Select(m_, 4);
    ASSERT_TRUE(m_.DragScale(-20, 0));
    EXPECT_NEAR(joint.scale.x, 0.8f, 1e-5f);
    EXPECT_FLOAT_EQ(child->scale.x, 1.0f);
    // Handles that are not arrows must refuse the drag by returning false, unlike the disabled
    // arrow below, which accepts it and changes nothing.
    for (int32_t id : {1, 7, 8, 9}) {
        Select(m_, id);
        EXPECT_FALSE(m_.DragScale(20, 0)) << "handle " << id;
    }
    m_.handleSelection->Clear();
    EXPECT_FALSE(m_.DragScale(20, 0));
    // A disabled record applies without change.
    m_.SetHandleEnabled(4, false);
    Select(m_, 4);
    EXPECT_TRUE(m_.DragScale(20, 0));
    EXPECT_NEAR(joint.scale.x, 0.8f, 1e-5f);
}

TEST_F(N3DManipulatorDragFixture, ArrowDragsMoveAlongTheAxis) {
    Select(m_, 4);
    // Only the part of the motion along the arrow counts: 15 pixels to the right become 1.5 units
    // of x, and the 7 pixels across it are dropped. The later y drag likewise ignores its 3 pixels
    // sideways, and its -20 pixels are 2 units up.
    ASSERT_TRUE(m_.DragArrow(15, 7));
    EXPECT_NEAR(node_.GetWorldPosition().x, 1.5f, 1e-5f);
    EXPECT_NEAR(node_.GetWorldPosition().y, 0.0f, 1e-5f);
    EXPECT_TRUE(m_.changed);
    Select(m_, 5);
    m_.SetCoordinateMode(6);
    ASSERT_TRUE(m_.DragArrow(3, -20));
    EXPECT_NEAR(node_.GetWorldPosition().y, 2.0f, 1e-5f);
    // Pointing at the viewer, the arrow moves nothing.
    const V3f before = node_.GetWorldPosition();
    Select(m_, 6);
    ASSERT_TRUE(m_.DragArrow(30, 30));
    EXPECT_EQ(node_.GetWorldPosition(), before);
}

// Separates the two ways in which nothing moves. A disabled arrow still owns the drag and returns
// true, whereas a ring handle, a missing camera or a missing target returns false. The final
// position check covers all of these attempts together.
TEST_F(N3DManipulatorDragFixture, ArrowDragNeedsAnEnabledArrowACameraAndATarget) {
    m_.SetHandleEnabled(4, false);
    Select(m_, 4);
    EXPECT_TRUE(m_.DragArrow(20, 0));
    EXPECT_EQ(node_.GetWorldPosition(), V3f(0, 0, 0));
    m_.SetHandleEnabled(4, true);
    Select(m_, 2);
    EXPECT_FALSE(m_.DragArrow(20, 0));
    Select(m_, 4);
    m_.SetCamera(nullptr);
    EXPECT_FALSE(m_.DragArrow(20, 0));
    m_.SetCamera(&camera_);
    m_.SetTargetNode(nullptr);
    EXPECT_FALSE(m_.DragArrow(20, 0));
    EXPECT_EQ(node_.GetWorldPosition(), V3f(0, 0, 0));
}

// Builds a layer whose root stands at the given point; the callers add it to a scene and do not
// delete it themselves.
N3DObjectLayer* LayerAt(const V3f& at) {
    auto* layer = new N3DObjectLayer;
    layer->root = new N3DNode;
    layer->root->SetTranslation(at);
    return layer;
}

TEST_F(N3DManipulatorDragFixture, ModelDragMovesEveryRoot) {
    N3DScene scene;
    N3DObjectLayer* a = LayerAt(V3f(1, 2, 0));
    N3DObjectLayer* b = LayerAt(V3f(-4, 0, 3));
    scene.AddLayer(a);
    scene.AddLayer(b);
    m_.SetScene(&scene);
    Select(m_, 9);
    // The grabbed point lies half a unit beside the root, so the drag must move the roots by the
    // pointer's motion and not snap them onto the pointer.
    const V3f grab = a->root->GetWorldPosition() + V3f(0.5f, 0, 0);
    const V3f onScreen = camera_.WorldToScreen(grab);
    const int32_t x = int32_t(std::lround(onScreen.x)), y = int32_t(std::lround(onScreen.y));
    m_.drag->Begin(x, y, grab, &a->root->GetWorldMatrix());
    // The manager behind this call is shared by the tests. The flag is cleared first to prove that
    // the drag raises it, and again at the end so that the next test starts from a known state.
    N3DIKIkRootManager::GetInstance(nullptr)->stale = false;
    // 20 pixels right and 10 down are a shift of (2, -1, 0), applied alike to both roots: (1, 2,
    // 0) goes to (3, 1, 0) and (-4, 0, 3) to (-2, -1, 3).
    ASSERT_TRUE(m_.DragModel(x + 20, y + 10));
    EXPECT_NEAR((a->root->GetWorldPosition() - V3f(3, 1, 0)).length(), 0.0f, 1e-4f);
    EXPECT_NEAR((b->root->GetWorldPosition() - V3f(-2, -1, 3)).length(), 0.0f, 1e-4f);
    EXPECT_TRUE(N3DIKIkRootManager::GetInstance(nullptr)->stale);
    EXPECT_TRUE(m_.changed);
    // The grab point travels with the first root: the same pointer moves nothing more.
    ASSERT_TRUE(m_.DragModel(x + 20, y + 10));
    EXPECT_NEAR((a->root->GetWorldPosition() - V3f(3, 1, 0)).length(), 0.0f, 1e-4f);
    N3DIKIkRootManager::GetInstance(nullptr)->stale = false;
}

TEST_F(N3DManipulatorDragFixture, ModelDragNeedsHandle9AndARoot) {
    N3DScene scene;
    Select(m_, 9);
    EXPECT_FALSE(m_.DragModel(10, 10)) << "no scene";
    m_.SetScene(&scene);
    // A scene with no layers has no root to move, so it is refused just like a missing scene. Once
    // a layer exists, only the wrong handle stands in the way.
    EXPECT_FALSE(m_.DragModel(10, 10)) << "no root";
    scene.AddLayer(LayerAt(V3f(0, 0, 0)));
    Select(m_, 7);
    EXPECT_FALSE(m_.DragModel(10, 10));
    EXPECT_FALSE(m_.changed);
}

TEST_F(N3DManipulatorDragFixture, RingDragTurnsAboutTheRingAxis) {
    // Ring 3 about z faces the viewer; a quarter turn of the pointer about the centre turns the node by pi/2.
    m_.handles[3].direction = V3f(0, 0, 1);
    m_.handles[3].centre = V3f(0, 0, 0);
    m_.drag->frameIndex = 6;
    Select(m_, 3);
    const V3f centre = camera_.WorldToScreen(V3f(0, 0, 0));
    const int32_t cx = int32_t(std::lround(centre.x)), cy = int32_t(std::lround(centre.y));
    N3DIKIkRootManager::GetInstance(nullptr)->stale = false;
    // From (cx + 30, cy) to (cx, cy - 30): screen y runs down, so this is counter-clockwise seen from +z.
    ASSERT_TRUE(m_.DragRing(cx, cy - 30, -30, -30, 1.0f));
    const V3f x = V3f(1, 0, 0) * node_.GetWorldRotation();
    EXPECT_NEAR(x.x, 0.0f, 1e-4f);
    EXPECT_NEAR(x.y, 1.0f, 1e-4f);
    EXPECT_TRUE(m_.changed);
    EXPECT_TRUE(N3DIKIkRootManager::GetInstance(nullptr)->stale);
    N3DIKIkRootManager::GetInstance(nullptr)->stale = false;
    // No motion is no turn, but the drag is the ring's.
    const Imath::Quatf before = node_.rotquat;
    EXPECT_TRUE(m_.DragRing(cx, cy - 30, 0, 0, 1.0f));
    EXPECT_EQ(node_.rotquat, before);
    m_.SetHandleEnabled(3, false);
    // This motion would turn the ring back by a quarter if it were enabled. Disabled, it keeps the
    // drag and leaves the rotation as it was, while an arrow handle is refused outright.
    EXPECT_TRUE(m_.DragRing(cx + 30, cy, 30, 30, 1.0f));
    EXPECT_EQ(node_.rotquat, before);
    Select(m_, 4);
    EXPECT_FALSE(m_.DragRing(cx + 30, cy, 30, 30, 1.0f));
}

TEST_F(N3DManipulatorDragFixture, RingDragTurnsTheSkeletonParentJoint) {
    N3DNode joint;
    joint.isskeleton = true;
    auto* child = new N3DNode;
    child->isskeleton = true;
    child->SetTranslation(V3f(2, 0, 0));
    joint.AddChild(child);
    m_.SetTargetNode(child);
    m_.handles[3].direction = V3f(0, 0, 1);
    Select(m_, 3);
    const V3f centre = camera_.WorldToScreen(V3f(0, 0, 0));
    const int32_t cx = int32_t(std::lround(centre.x)), cy = int32_t(std::lround(centre.y));
    // The joint is reset before each pass, so its own z axis equals the world's and both modes
    // must give the same turn. The child sits 2 units out on x and is carried to (0, 2, 0) by the
    // joint alone.
    for (int32_t mode : {0, 1}) {
        joint.SetRotationEulerXYZ(V3f(0, 0, 0));
        m_.drag->frameIndex = mode;
        ASSERT_TRUE(m_.DragRing(cx, cy - 30, -30, -30, 1.0f)) << "mode " << mode;
        EXPECT_NEAR((child->GetWorldPosition() - V3f(0, 2, 0)).length(), 0.0f, 1e-4f) << "mode " << mode;
        EXPECT_EQ(child->rotquat, Imath::Quatf()) << "the target keeps its own rotation";
    }
}

TEST_F(N3DManipulatorDragFixture, CentreAndLinkDragsFollowThePointerInTheViewPlane) {
    node_.SetTranslation(V3f(1, 1, 0));
    const V3f at = camera_.WorldToScreen(node_.GetWorldPosition());
    const int32_t x = int32_t(std::lround(at.x)), y = int32_t(std::lround(at.y));
    m_.SetHandleEnabled(7, true);
    m_.drag->Begin(x, y, node_.GetWorldPosition(), &node_.GetWorldMatrix());
    Select(m_, 7);
    // The move is free in the view plane: 10 pixels right and 20 down take the node from (1, 1, 0)
    // to (2, -1, 0).
    ASSERT_TRUE(m_.DragCentre(x + 10, y + 20));
    EXPECT_NEAR((node_.GetWorldPosition() - V3f(2, -1, 0)).length(), 0.0f, 1e-4f);
    EXPECT_FALSE(m_.DragLink(x, y)) << "handle 7 is not the link";
    Select(m_, 8);
    // Returning the pointer to where the drag began brings the node back to its start, though a
    // different handle now does the work. The fixture never enables handle 8, so this also needs
    // it to be on from the beginning.
    ASSERT_TRUE(m_.DragLink(x, y));
    EXPECT_NEAR((node_.GetWorldPosition() - V3f(1, 1, 0)).length(), 0.0f, 1e-4f);
    // A disabled centre applies without change; a disabled link does not apply.
    m_.SetHandleEnabled(7, false);
    m_.SetHandleEnabled(8, false);
    Select(m_, 7);
    EXPECT_TRUE(m_.DragCentre(x + 50, y));
    Select(m_, 8);
    EXPECT_FALSE(m_.DragLink(x + 50, y));
    EXPECT_NEAR((node_.GetWorldPosition() - V3f(1, 1, 0)).length(), 0.0f, 1e-4f);
}

TEST_F(N3DManipulatorDragFixture, DragTriesTheHandlesBeforeTheLinkOnlyWhenAsked) {
    const V3f at = camera_.WorldToScreen(V3f(0, 0, 0));
    const int32_t x = int32_t(std::lround(at.x)), y = int32_t(std::lround(at.y));
    m_.drag->Begin(x, y, V3f(0, 0, 0), &node_.GetWorldMatrix());
    Select(m_, 4);
    // With the last argument false only the link gets a chance, so a selected arrow is not served
    // and the node stays put. With true the same motion moves it one unit.
    EXPECT_FALSE(m_.Drag(x + 10, y, 10, 0, 1.0f, false)) << "the link pass has no arrows";
    EXPECT_EQ(node_.GetWorldPosition(), V3f(0, 0, 0));
    EXPECT_TRUE(m_.Drag(x + 10, y, 10, 0, 1.0f, true));
    EXPECT_NEAR(node_.GetWorldPosition().x, 1.0f, 1e-5f);
    m_.scaleMode = true;
    // The scale uses the delta of 20 pixels passed with this call, one gizmo size, and so gives
    // 1.2. The earlier arrow move does not count towards it.
    EXPECT_TRUE(m_.Drag(x + 20, y, 20, 0, 1.0f, true));
    EXPECT_NEAR(node_.GetWorldPosition().x, 1.0f, 1e-5f) << "scale mode scales instead";
    EXPECT_NEAR(node_.scale.x, 1.2f, 1e-5f);
    // A sub-manipulator takes the drag its parent does not.
    auto* sub = new N3DOpenGLManipulator;
    N3DNode other;
    sub->SetCamera(&camera_);
    sub->SetTargetNode(&other);
    sub->handles[4].direction = V3f(1, 0, 0);
    sub->SetHandleEnabled(4, true);
    Select(*sub, 4);
    m_.subManipulators.push_back(sub);
    // With nothing selected the parent has no handle to drag, so the call has to reach the
    // sub-manipulator. That one goes by its own mode: it moves its target 3 units although the
    // parent is still in scale mode.
    m_.handleSelection->Clear();
    EXPECT_TRUE(m_.Drag(x + 30, y, 30, 0, 1.0f, true));
    EXPECT_NEAR(other.GetWorldPosition().x, 3.0f, 1e-5f);
}

TEST_F(N3DManipulatorDragFixture, GrabStartsFromTheFirstRoot) {
    N3DScene scene;
    N3DObjectLayer* layer = LayerAt(V3f(2, 3, -1));
    scene.AddLayer(layer);
    node_.SetTranslation(V3f(-1, 0, 0));
    auto* sub = new N3DOpenGLManipulator;
    m_.subManipulators.push_back(sub);
    // One call selects the handle here and in the sub-manipulator, hence the count of 2, and also
    // sets the target and the start of the drag.
    m_.Grab(9, 50, 60, &node_);
    EXPECT_EQ(m_.GetSelectedHandle(), 9);
    EXPECT_EQ(m_.GetSelectedHandleCount(), 2) << "the sub-manipulator grabs too";
    EXPECT_EQ(m_.targetNode, &node_);
    // Without a scene the node's own start stays.
    EXPECT_NEAR((m_.drag->grabWorld - V3f(-1, 0, 0)).length(), 0.0f, 1e-5f);
    m_.SetScene(&scene);
    m_.Grab(9, 50, 60, &node_);
    // A pixel fixes only a line through the scene, so the depth is borrowed from the first root.
    // The grab point is the pointer's position at that depth, not the root's own position.
    const V3f want = camera_.ScreenToWorld(V3f(50, 60, camera_.WorldToScreen(V3f(2, 3, -1)).z));
    EXPECT_NEAR((m_.drag->grabWorld - want).length(), 0.0f, 1e-4f);
    EXPECT_EQ(m_.drag->grabX, 50);
    EXPECT_EQ(m_.drag->grabY, 60);
    // A model drag from there carries every root along.
    ASSERT_TRUE(m_.DragModel(60, 60));
    EXPECT_NEAR((layer->root->GetWorldPosition() - V3f(3, 3, -1)).length(), 0.0f, 1e-4f);
    N3DIKIkRootManager::GetInstance(nullptr)->stale = false;
}

} // namespace
