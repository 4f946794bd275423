// Pointer sequences on one manipulator with a real camera: the hover grab of the handle under the pointer,
// drags that follow from it, skeleton drags handed to the inverse kinematics, the effector grab through a
// layer binding and the settling step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "framework/gl/tests/GLTestContext.h"
#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tests/N3DSceneManagerTestKit.h"
#include "n3dcore/tests/N3DTestCameras.h"
#include "n3dcore/tools/N3DManipulatorDrag.h"
#include "n3dcore/tools/N3DOpenGLManipulator.h"
#include "n3dcore/tools/N3DSelector.h"

namespace {

using namespace N3DCore;
using Imath::V3f;
using n3dmanagertest::MakeNode;

using n3dtestcameras::FlatCamera;

class N3DManipulatorGrabTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.Ok());
        m_.SetCamera(&camera_);
        m_.SetCoordinateMode(4);
        m_.SetHandleEnabled(7, true);
    }

    gltest::PbufferContext context_{16, 16};
    N3DCamera camera_ = FlatCamera(10.0f);
    N3DOpenGLManipulator m_;
};

TEST_F(N3DManipulatorGrabTest, AnActiveHoverGrabsTheHandleUnderThePointer) {
    N3DNode node;
    m_.SetTargetNode(&node);
    // The gizmo's frame comes from a draw; the hover draws into the pick context itself.
    m_.UpdatePointer(221, 79, false, true);
    EXPECT_EQ(m_.hoverState, 200);
    EXPECT_EQ(m_.GetSelectedHandle(), 3);
    EXPECT_EQ(m_.grabbedNode, &node);
    EXPECT_TRUE(m_.IsGrabbedAt(221, 79));
    EXPECT_FALSE(m_.IsGrabbedAt(222, 79));
    // The grab point is the world point under the pointer on the ring.
    EXPECT_NEAR(m_.drag->grabWorld.x, 7.1f, 0.1f);
    EXPECT_NEAR(m_.drag->grabWorld.y, 7.1f, 0.1f);
    // A quarter turn of the pointer about the ring facing the viewer turns the node about the view axis:
    // counter-clockwise on the screen, so its x axis goes to +y.
    EXPECT_TRUE(m_.Drag(79, 79, -142, 0, 100.0f, true));
    const Imath::M33f& r = node.GetLocalRotationMatrix();
    EXPECT_NEAR(r[0][0], 0.0f, 1e-4f);
    EXPECT_NEAR(r[0][1], 1.0f, 1e-4f);
    EXPECT_TRUE(m_.changed);
    // Not active: only the link is tried, and this target has none, so nothing is held.
    m_.UpdatePointer(221, 79, false, false);
    EXPECT_EQ(m_.hoverState, 0);
    EXPECT_EQ(m_.GetSelectedHandleCount(), 0);
    EXPECT_FALSE(m_.IsGrabbedAt(221, 79));
    EXPECT_FALSE(m_.Drag(79, 79, -142, 0, 100.0f, true));
    // Nothing under an active pointer either.
    m_.UpdatePointer(10, 10, false, true);
    EXPECT_EQ(m_.hoverState, 0);
    // Without a camera the hover only clears its state.
    m_.UpdatePointer(221, 79, false, true);
    m_.SetCamera(nullptr);
    m_.UpdatePointer(221, 79, false, true);
    EXPECT_EQ(m_.hoverState, 0);
}

TEST_F(N3DManipulatorGrabTest, TheCentreHandleMovesAPlainNodeWithThePointer) {
    n3dmanagertest::EventLog log;
    N3DNode node;
    m_.SetTargetNode(&node);
    m_.UpdatePointer(150, 130, false, true);
    ASSERT_EQ(m_.GetSelectedHandle(), 7);
    EXPECT_TRUE(m_.Drag(160, 135, 10, 5, 100.0f, true));
    EXPECT_NEAR(node.trans.x, 1.0f, 1e-4f);
    EXPECT_NEAR(node.trans.y, -0.5f, 1e-4f);
    EXPECT_EQ(log.Count(2012), 1);
}

// A vertical chain root - a - b - c, 10 units a bone, seen at 2 pixels per unit: c's parent joint b
// stands at pixel (150, 110) and c at (150, 90), on top of b's centre circle.
class N3DManipulatorIKTest : public N3DManipulatorGrabTest {
protected:
    void SetUp() override {
        N3DManipulatorGrabTest::SetUp();
        camera_ = FlatCamera(2.0f);
        root_.reset(MakeNode("root", nullptr));
        a_ = MakeNode("a", root_.get());
        b_ = MakeNode("b", a_);
        c_ = MakeNode("c", b_);
        for (N3DNode* n : {a_, b_, c_}) n->SetTranslation(V3f(0, 10, 0));
        m_.SetTargetNode(c_);
    }

    // Grabs the centre circle and drags it 10 units to the right.
    bool DragRight() {
        m_.UpdatePointer(150, 90, false, true);
        if (m_.GetSelectedHandle() != 7) return false;
        return m_.Drag(170, 90, 20, 0, 100.0f, true);
    }

    std::unique_ptr<N3DNode> root_;
    N3DNode* a_ = nullptr;
    N3DNode* b_ = nullptr;
    N3DNode* c_ = nullptr;
};

TEST_F(N3DManipulatorIKTest, ASkeletonNodeIsDraggedByTurningItsChain) {
    n3dmanagertest::EventLog log;
    const V3f goal(10, 30, 0);
    const float before = (c_->GetWorldPosition() - goal).length();
    ASSERT_TRUE(DragRight());
    EXPECT_EQ(m_.grabbedNode, c_);
    const V3f after = c_->GetWorldPosition();
    EXPECT_LT((after - goal).length(), before * 0.5f) << after;
    // The solver turns joints: every bone keeps its length and c its translation.
    EXPECT_NEAR((after - b_->GetWorldPosition()).length(), 10.0f, 1e-3f);
    EXPECT_NEAR((b_->GetWorldPosition() - a_->GetWorldPosition()).length(), 10.0f, 1e-3f);
    EXPECT_EQ(c_->trans, V3f(0, 10, 0));
    EXPECT_GE(log.Count(2012), 1);
}

TEST_F(N3DManipulatorIKTest, EffectorModesAndSelectedEffectorsDecideWhetherTheChainTurns) {
    N3DNode stranger;
    N3DSelect effectors;
    effectors.maxcount = 128;
    m_.multipleSelection = &effectors;
    const V3f start = c_->GetWorldPosition();
    // The dragged node is one of the effectors: no solve, and it is not moved either.
    effectors.Add(c_);
    ASSERT_TRUE(DragRight());
    EXPECT_EQ(c_->GetWorldPosition(), start);
    // A mode without inverse kinematics leaves the chain too.
    effectors.Clear();
    m_.drag->setting3 = 0;
    ASSERT_TRUE(DragRight());
    EXPECT_EQ(c_->GetWorldPosition(), start);
    // Mode 5 turns the IK joints up to the first selected ancestor, with more than two effectors selected.
    m_.drag->setting3 = 5;
    a_->isik = b_->isik = true;
    for (N3DNode* n : {&stranger, a_}) effectors.Add(n);
    ASSERT_TRUE(DragRight());
    EXPECT_EQ(c_->GetWorldPosition(), start) << "two effectors are not enough";
    effectors.Add(root_.get());
    ASSERT_TRUE(DragRight());
    EXPECT_GT((c_->GetWorldPosition() - start).length(), 1.0f);
    EXPECT_NEAR((a_->GetWorldPosition() - V3f(0, 10, 0)).length(), 0.0f, 1e-4f) << "a is the chain's top";
}

TEST_F(N3DManipulatorIKTest, AnEffectorGrabFollowsTheLayerBinding) {
    N3DScene scene;
    auto* layer = new N3DObjectLayer;
    layer->root = root_.release();
    scene.AddLayer(layer);
    auto binding = std::make_unique<N3DLayerBinding>();
    binding->root = layer->root;
    // The bound skeleton: c stands for `mapped`, a for `mappedA`.
    N3DNode other;
    N3DNode* mapped = MakeNode("mapped", &other);
    N3DNode* mappedA = MakeNode("mappedA", &other);
    mapped->SetTranslation(V3f(4, 5, 6));
    binding->itemMap[c_] = mapped;
    binding->itemMap[a_] = mappedA;
    layer->binding = std::move(binding);
    m_.SetScene(&scene);
    // A binding that neither maps nor excludes the parent joint hides the handles: only the link (c's
    // bone, under the pointer) can be held.
    m_.UpdatePointer(150, 90, false, true);
    EXPECT_EQ(m_.hoverState, 210);
    EXPECT_EQ(m_.GetSelectedHandle(), 8);
    layer->binding->exclusions.insert(b_);
    N3DNode stranger;
    N3DSelect effectors;
    effectors.maxcount = 128;
    for (N3DNode* n : {a_, &stranger, b_}) effectors.Add(n);
    m_.multipleSelection = &effectors;
    ASSERT_TRUE(m_.GrabEffector(3, 4));
    EXPECT_EQ(m_.grabbedNode, mapped);
    // The owned effectors that map to a node: only a.
    ASSERT_EQ(m_.routeSet->GetCount(), 1);
    EXPECT_EQ(m_.routeSet->GetFirst(), mappedA);
    EXPECT_EQ(m_.drag->grabWorld, V3f(4, 5, 6));
    EXPECT_EQ(m_.drag->grabX, 3);
    // A hover grab goes through the binding as well.
    m_.UpdatePointer(150, 90, false, true);
    EXPECT_EQ(m_.hoverState, 200);
    EXPECT_EQ(m_.grabbedNode, mapped);
    // Without a mapping the target itself is grabbed.
    layer->binding->itemMap.clear();
    EXPECT_FALSE(m_.GrabEffector(3, 4));
    m_.UpdatePointer(150, 90, false, true);
    EXPECT_EQ(m_.grabbedNode, c_);
    EXPECT_TRUE(m_.routeSet->GetCount() == 0);
}

TEST_F(N3DManipulatorIKTest, TheLinkIsTheBoneFromTheParentJointUnlessItsLayerHidesThatBone) {
    N3DScene scene;
    auto* layer = new N3DObjectLayer;
    layer->root = root_.release();
    scene.AddLayer(layer);
    m_.SetScene(&scene);
    // Halfway along the bone from b to c; not active, so only the link is tried.
    m_.UpdatePointer(150, 100, false, false);
    EXPECT_EQ(m_.hoverState, 210);
    EXPECT_EQ(m_.GetSelectedHandle(), 8);
    layer->showAllBones = false;
    m_.UpdatePointer(150, 100, false, false);
    EXPECT_EQ(m_.hoverState, 0);
    c_->isbbone = true;
    m_.UpdatePointer(150, 100, false, false);
    EXPECT_EQ(m_.hoverState, 210);
    m_.SetHandleEnabled(8, false);
    m_.UpdatePointer(150, 100, false, false);
    EXPECT_EQ(m_.hoverState, 0);
}

TEST_F(N3DManipulatorIKTest, AnIKStepNeedsASkeletonTargetOrASubManipulatorThatSteps) {
    m_.changed = false;
    EXPECT_TRUE(m_.StepIK(150, 90, 2));
    EXPECT_TRUE(m_.changed);
    // The settling step swings the chain and brings its end back close to where it was.
    EXPECT_NE(b_->rotquat, Imath::Quatf()) << "nothing was solved";
    EXPECT_LT((c_->GetWorldPosition() - V3f(0, 30, 0)).length(), 2.0f);
    EXPECT_NEAR((c_->GetWorldPosition() - b_->GetWorldPosition()).length(), 10.0f, 1e-3f);
    N3DNode plain;
    m_.SetTargetNode(&plain);
    EXPECT_FALSE(m_.StepIK(150, 90, 2));
    auto* sub = new N3DOpenGLManipulator;
    sub->SetTargetNode(c_);
    m_.subManipulators.push_back(sub);
    EXPECT_TRUE(m_.StepIK(150, 90, 2));
}

} // namespace
