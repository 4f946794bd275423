// The move tool and the scene manager's manipulator handling, driven as a host drives them: pointer
// sequences through a tool manager on a scene manager with two box models and a real camera (the pickers
// run with a GL context current).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "framework/gl/tests/GLTestContext.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tests/N3DSceneManagerTestKit.h"
#include "n3dcore/tools/N3DMoveTool.h"
#include "n3dcore/tools/N3DOpenGLManipulator.h"
#include "n3dcore/tools/N3DSceneManager.h"
#include "n3dcore/tools/N3DToolManager.h"

namespace {

using namespace N3DCore;
using Imath::V3f;

class N3DMoveToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.Ok());
        left_ = AddBoxLayer(V3f(-30, 0, -10), V3f(-10, 20, 10));
        right_ = AddBoxLayer(V3f(10, 0, -10), V3f(30, 20, 10));
        manager_.SetViewSize(manager_.GetCamera(), 200, 200, 0, 0);
        manager_.FrameSelection(true);
        tools_.SetSceneManager(&manager_);
        // What the scene manager's pointer moves give the main manipulator.
        manager_.mainManipulator->SetCamera(manager_.GetCamera());
        manager_.mainManipulator->SetScene(manager_.scene);
        tool_ = dynamic_cast<N3DMoveTool*>(tools_.currentTool);
        ASSERT_NE(tool_, nullptr);
    }

    // A box model whose root is a plain node (no bone), its mesh's triangles all the root's.
    N3DObjectLayer* AddBoxLayer(const V3f& min, const V3f& max) {
        N3DObjectLayer* layer = n3dmanagertest::MakePickableBoxLayer(min, max);
        layer->root->isskeleton = false;
        manager_.scene->AddLayer(layer);
        return layer;
    }

    V3f Under(const N3DObjectLayer* layer) const {
        const V3f c = layer == left_ ? V3f(-20, 10, 0) : V3f(20, 10, 0);
        return manager_.camera.WorldToScreen(c);
    }

    void Press(const V3f& at, int first = 0, int second = 0, int third = 0, int button = 0) {
        tools_.OnMouseButton(button, 0, int(at.x), int(at.y), first, second, third);
    }
    void DragTo(const V3f& at, int first = 0, int second = 0, int third = 0, float speed = 100.0f) {
        tools_.OnMouseDrag(int(at.x), int(at.y), first, second, third, speed);
    }
    void Release(const V3f& at, int first = 0, int second = 0, int third = 0, int button = 0) {
        tools_.OnMouseButton(button, 1, int(at.x), int(at.y), first, second, third);
    }

    gltest::PbufferContext context_{16, 16};
    N3DSceneManager manager_{true};
    N3DToolManager tools_;
    N3DMoveTool* tool_ = nullptr;
    N3DObjectLayer* left_ = nullptr;
    N3DObjectLayer* right_ = nullptr;
};

TEST(N3DMoveToolManager, TheMoveToolIsCurrentAndTheOtherToolsAreKeptById) {
    N3DToolManager tools;
    ASSERT_EQ(tools.tools.size(), 4u);
    EXPECT_EQ(tools.currentTool, tools.tools[0]);
    EXPECT_NE(dynamic_cast<N3DMoveTool*>(tools.tools[0]), nullptr);
    EXPECT_NE(dynamic_cast<N3DTwistTool*>(tools.tools[1]), nullptr);
    EXPECT_EQ(static_cast<N3DMoveTool*>(tools.tools[0])->dragMode, 0);
}

TEST_F(N3DMoveToolTest, AClickOfUpToSevenPixelsPicksAtTheReleasePoint) {
    n3dmanagertest::EventLog log;
    const V3f at = Under(left_);
    // A press on empty ground, released seven pixels away on the left box: a click there.
    const V3f empty(int(at.x), 195, 0);
    Press(empty);
    EXPECT_EQ(manager_.selection.GetCount(), 0);
    DragTo(empty + V3f(0, -7, 0));
    Release(at);
    ASSERT_EQ(manager_.selection.GetCount(), 1);
    EXPECT_EQ(manager_.selection.GetFirst(), left_->root);
    // Eight pixels start a drag, which suppresses the pick: the selection stays on the left box.
    const V3f eye = manager_.GetCamera()->GetPosition();
    Press(empty);
    DragTo(empty + V3f(8, 0, 0));
    Release(Under(right_));
    EXPECT_EQ(manager_.selection.GetFirst(), left_->root);
    // Nothing was under the press, so the drag orbited (at speed 100, 8 x 0.004 radians).
    const V3f target = manager_.GetCamera()->GetTarget();
    const V3f a = (eye - target).normalized(), b = (manager_.GetCamera()->GetPosition() - target).normalized();
    EXPECT_NEAR(std::acos(std::min(1.0f, a.dot(b))), 0.032f, 1e-3f);
    EXPECT_EQ(manager_.toolSubOperation, 4);
    EXPECT_EQ(log.Count(2000), 0) << "the move tool's orbit sends no event";
}

TEST_F(N3DMoveToolTest, APressOnAModelGrabsItsLinkAndADragMovesIt) {
    const V3f at = Under(right_);
    const V3f start = right_->root->GetWorldPosition();
    Press(at);
    EXPECT_EQ(manager_.hoverSet.GetFirst(), right_->root);
    EXPECT_EQ(manager_.mainManipulator->targetNode, right_->root);
    EXPECT_EQ(manager_.mainManipulator->GetSelectedHandle(), 8);
    EXPECT_EQ(manager_.activeManipulator, 1000);
    DragTo(at + V3f(20, 0, 0));
    EXPECT_EQ(manager_.toolSubOperation, 2);
    EXPECT_TRUE(tool_->modified);
    const V3f moved = right_->root->GetWorldPosition() - start;
    EXPECT_GT(moved.dot(manager_.GetCamera()->GetRightAxis()), 1.0f) << moved;
    EXPECT_EQ(manager_.needsRedraw, 1);
}

TEST_F(N3DMoveToolTest, WithMoveOnALinkDragPlacesThePartUnderThePointer) {
    manager_.moveEnabled = 1;
    right_->root->SetTranslation(V3f(0, 30, 0));
    const V3f at = manager_.camera.WorldToScreen(V3f(20, 40, 0));
    Press(at);
    ASSERT_EQ(manager_.mainManipulator->GetSelectedHandle(), 8);
    const V3f to(float(int(at.x)), float(int(at.y) + 20), 0.0f);
    DragTo(to);
    // Nothing else is under the pointer and the ground lies beyond the far plane, so the box is placed
    // with its bottom centre on the plane through the camera's target, under the pointer; its mesh is
    // visible again.
    const Imath::Box3f box = right_->meshes[0]->GetWorldBounds();
    const V3f bottom((box.min.x + box.max.x) / 2, box.min.y, (box.min.z + box.max.z) / 2);
    const V3f seen = manager_.camera.WorldToScreen(bottom);
    EXPECT_NEAR(seen.x, to.x, 0.05f);
    EXPECT_NEAR(seen.y, to.y, 0.05f);
    EXPECT_NEAR(bottom.z, 0.0f, 1e-3f);
    EXPECT_TRUE(right_->meshes[0]->visible);
}

TEST_F(N3DMoveToolTest, ModifiedLeftDragsTurnTheModelAboutItsHips) {
    manager_.scene->SetCurrentLayer(right_, false);
    N3DNode* hips = right_->root->FindByName(N3DString("hips_bb_"));
    ASSERT_NE(hips, nullptr);
    const V3f at(100, 100, 0);
    // Third and first: about the vertical; the first 7 pixels do nothing.
    Press(at, 1, 0, 1);
    EXPECT_EQ(tool_->dragMode, 2);
    DragTo(at + V3f(6, 0, 0), 1, 0, 1);
    EXPECT_EQ(hips->rotquat, Imath::Quatf());
    DragTo(at + V3f(10, 0, 0), 1, 0, 1);
    EXPECT_EQ(manager_.toolSubOperation, 1);
    Imath::Quatf want;
    want.setAxisAngle(V3f(0, 1, 0), 0.1f);
    const Imath::M33f& turned = hips->GetWorldRotation();
    const Imath::M33f expected = want.toMatrix33();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(turned[r][c], expected[r][c], 1e-5f) << r << c;
    // One pixel right and one up add up to nothing: no turn, but the manipulators are told.
    manager_.mainManipulator->changed = false;
    const Imath::Quatf before = hips->rotquat;
    DragTo(at + V3f(11, -1, 0), 1, 0, 1);
    EXPECT_EQ(hips->rotquat, before);
    EXPECT_TRUE(manager_.mainManipulator->changed);
    Release(at + V3f(11, -1, 0), 1, 0, 1);
    EXPECT_EQ(tool_->dragMode, 0);
    // Third and second: about the camera's right axis.
    Press(at, 0, 1, 1);
    EXPECT_EQ(tool_->dragMode, 1);
    const Imath::M33f start = hips->GetWorldRotation();
    DragTo(at + V3f(0, 10, 0), 0, 1, 1);
    Imath::Quatf tilt;
    tilt.setAxisAngle(manager_.GetCamera()->GetRightAxis(), 0.1f);
    const Imath::M33f tilted = start * tilt.toMatrix33();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(hips->GetWorldRotation()[r][c], tilted[r][c], 1e-5f) << r << c;
    // Without a current layer the drag only records.
    Release(at, 0, 1, 1);
    manager_.scene->SetCurrentLayer(nullptr, false);
    Press(at, 0, 1, 1);
    const Imath::Quatf kept = hips->rotquat;
    DragTo(at + V3f(0, 20, 0), 0, 1, 1);
    EXPECT_EQ(hips->rotquat, kept);
    EXPECT_EQ(tool_->GetLastY(), 120);
}

TEST_F(N3DMoveToolTest, AllThreeModifiersGrabTheModelHandleAndItsDragHidesTheLayerForThePlacement) {
    n3dmanagertest::EventLog log;
    manager_.moveEnabled = 1;
    manager_.scene->SetCurrentLayer(right_, false);
    const V3f at = Under(right_);
    Press(at, 1, 1, 1);
    EXPECT_EQ(manager_.mainManipulator->GetSelectedHandle(), 9);
    EXPECT_EQ(manager_.rootManipulator->GetSelectedHandle(), 9);
    EXPECT_EQ(manager_.mainManipulator->targetNode, right_->root);
    const V3f before = right_->root->GetWorldPosition();
    DragTo(at + V3f(0, 12, 0), 1, 1, 1);
    // The model handle moves the current layer's root; the layer was hidden for the placement and shown
    // again.
    EXPECT_NE(right_->root->GetWorldPosition(), before);
    EXPECT_EQ(left_->root->GetWorldPosition(), V3f(0, 0, 0));
    EXPECT_TRUE(right_->IsVisible());
    EXPECT_EQ(log.Count(2002), 2);
    // A layer that was hidden stays hidden.
    right_->visible = false;
    DragTo(at + V3f(0, 24, 0), 1, 1, 1);
    EXPECT_FALSE(right_->IsVisible());
    EXPECT_EQ(log.Count(2002), 4);
    // The release with all three modifiers tests the hover at (0, 0), where nothing is held.
    Release(at + V3f(0, 24, 0), 1, 1, 1);
    EXPECT_EQ(manager_.mainManipulator->GetSelectedHandleCount(), 0);
}

TEST_F(N3DMoveToolTest, PlacingBehindTheCameraMovesNothingAndShowsEveryMeshAgain) {
    manager_.scene->SetCurrentLayer(right_, false);
    N3DCamera* camera = manager_.GetCamera();
    // A node of the right model standing behind the camera, owning the model's triangles.
    N3DNode* behind = n3dmanagertest::MakeNode("behind", right_->root);
    behind->SetTranslation(camera->GetPosition() * 2.0f - camera->GetTarget());
    N3DMesh* mesh = right_->meshes[0];
    mesh->trianglesByNode[behind] = mesh->trianglesByNode[right_->root];
    left_->meshes[0]->visible = false;
    const V3f place = behind->GetWorldPosition();
    EXPECT_FALSE(tool_->PlaceNodeUnderPoint(100, 100, behind));
    EXPECT_EQ(behind->GetWorldPosition(), place);
    EXPECT_TRUE(mesh->visible);
    EXPECT_FALSE(left_->meshes[0]->visible) << "a mesh it did not hide stays as it was";
    // In front of the camera the part is placed.
    EXPECT_TRUE(tool_->PlaceNodeUnderPoint(100, 100, right_->root));
    EXPECT_FALSE(tool_->PlaceNodeUnderPoint(100, 100, nullptr));
    manager_.scene->SetCurrentLayer(nullptr, false);
    EXPECT_FALSE(tool_->PlaceNodeUnderPoint(100, 100, right_->root));
}

TEST_F(N3DMoveToolTest, MeshesUseANodeSubtreeWhenTrianglesBelongToItOrBelow) {
    N3DMesh* mesh = right_->meshes[0];
    N3DNode* hips = right_->root->FindByName(N3DString("hips_bb_"));
    EXPECT_TRUE(MeshUsesNodeSubtree(mesh, right_->root));
    EXPECT_FALSE(MeshUsesNodeSubtree(mesh, hips));
    EXPECT_FALSE(MeshUsesNodeSubtree(mesh, nullptr));
    mesh->trianglesByNode.clear();
    mesh->trianglesByNode[hips] = {0};
    EXPECT_TRUE(MeshUsesNodeSubtree(mesh, right_->root));
    EXPECT_FALSE(MeshUsesNodeSubtree(left_->meshes[0], hips));
}

TEST_F(N3DMoveToolTest, RightDragsDollyZoomOrTruckAtTheSpeed) {
    N3DCamera* camera = manager_.GetCamera();
    const V3f at(100, 5, 0);
    const float distance = camera->GetDistance();
    // Speed 0: the factor is 1.
    Press(at, 0, 0, 0, 2);
    DragTo(at + V3f(0, 10, 0), 0, 0, 0, 0.0f);
    EXPECT_FLOAT_EQ(camera->GetDistance(), distance);
    EXPECT_EQ(manager_.toolSubOperation, 6);
    // Speed 100: ten pixels up then down restore the distance.
    DragTo(at, 0, 0, 0, 100.0f);
    EXPECT_NEAR(camera->GetDistance(), distance * 1.05f, distance * 1e-5f);
    DragTo(at + V3f(0, 10, 0), 0, 0, 0, 100.0f);
    EXPECT_NEAR(camera->GetDistance(), distance, distance * 1e-5f);
    Release(at + V3f(0, 10, 0), 0, 0, 0, 2);
    // The first modifier trucks: position and target move together along the view.
    const V3f eye = camera->GetPosition(), target = camera->GetTarget();
    Press(at, 1, 0, 0, 2);
    DragTo(at + V3f(0, -10, 0), 1, 0, 0, 100.0f);
    EXPECT_EQ(manager_.toolSubOperation, 5);
    EXPECT_NEAR(camera->GetDistance(), distance, distance * 1e-5f);
    const V3f step = camera->GetPosition() - eye;
    EXPECT_NEAR(step.length(), distance * 0.05f, distance * 1e-4f);
    EXPECT_NEAR((camera->GetTarget() - target - step).length(), 0.0f, distance * 1e-5f);
    Release(at, 1, 0, 0, 2);
}

// ---- the scene manager's manipulators ----------------------------------------------------------------------

TEST_F(N3DMoveToolTest, DragManipulatorsFollowsTheRootOnlyAndHideFlags) {
    manager_.scene->SetCurrentLayer(right_, false);
    const V3f at = Under(right_);
    manager_.GrabManipulators(9, int(at.x), int(at.y), right_->root);
    ASSERT_EQ(manager_.mainManipulator->GetSelectedHandle(), 9);
    ASSERT_EQ(manager_.rootManipulator->GetSelectedHandle(), 9);
    const V3f start = right_->root->GetWorldPosition();
    manager_.rootManipulatorOnly = 1;
    manager_.hideRootManipulator = 1;
    manager_.needsRedraw = 0;
    EXPECT_FALSE(manager_.DragManipulators(int(at.x) + 10, int(at.y), 10, 0, 100.0f));
    EXPECT_EQ(right_->root->GetWorldPosition(), start);
    EXPECT_EQ(manager_.needsRedraw, 0);
    // Root only, shown: the object-root manipulator alone drags.
    manager_.hideRootManipulator = 0;
    manager_.mainManipulator->changed = false;
    EXPECT_TRUE(manager_.DragManipulators(int(at.x) + 10, int(at.y), 10, 0, 100.0f));
    EXPECT_FALSE(manager_.mainManipulator->changed);
    EXPECT_TRUE(manager_.rootManipulator->changed);
    EXPECT_NE(right_->root->GetWorldPosition(), start);
    EXPECT_EQ(manager_.needsRedraw, 1);
    // Without the object-root manipulator's grab the main one takes it.
    manager_.rootManipulatorOnly = 0;
    manager_.rootManipulatorEnabled = 0;
    manager_.GrabManipulators(9, int(at.x), int(at.y), right_->root);
    manager_.rootManipulator->handleSelection->Clear();
    EXPECT_TRUE(manager_.DragManipulators(int(at.x) + 20, int(at.y), 10, 0, 100.0f));
    EXPECT_TRUE(manager_.mainManipulator->changed);
    // Nothing held anywhere: no drag.
    manager_.mainManipulator->handleSelection->Clear();
    EXPECT_FALSE(manager_.DragManipulators(int(at.x) + 30, int(at.y), 10, 0, 100.0f));
}

TEST_F(N3DMoveToolTest, SteppedTurnsNeedASelectionAndAManipulatorThatTakesThem) {
    // A bone under the right root, selected and held by the main manipulator.
    N3DNode* hips = right_->root->FindByName(N3DString("hips_bb_"));
    N3DNode* knee = n3dmanagertest::MakeNode("knee", hips);
    knee->SetTranslation(V3f(0, -10, 0));
    EXPECT_FALSE(manager_.StepManipulators(0, 0, 1)) << "empty selection";
    manager_.selection.Add(knee);
    manager_.mainManipulator->SetTargetNode(right_->root);
    EXPECT_FALSE(manager_.StepManipulators(0, 0, 1)) << "no manipulator on a bone";
    manager_.mainManipulator->SetTargetNode(knee);
    manager_.needsRedraw = 0;
    right_->updateFlag = false;
    EXPECT_TRUE(manager_.StepManipulators(0, 0, 1));
    EXPECT_EQ(manager_.needsRedraw, 1);
    EXPECT_TRUE(right_->updateFlag);
    // The base tool's twist step goes to the manipulators with its flag, else twists the selection.
    tools_.OnTwistStep(0, 1, 0, 0, 0, 1, 0);
    EXPECT_EQ(manager_.needsRedraw, 1);
}

TEST(N3DMoveToolLifetime, ToolsOfADestroyedSceneManagerIgnoreEvents) {
    gltest::PbufferContext context(16, 16);
    ASSERT_TRUE(context.Ok());
    N3DToolManager* tools = GetToolManager(0);
    // Other tests may have put their own tool in the move tool's place.
    const auto found = tools->tools.find(0);
    auto* move = found != tools->tools.end() ? dynamic_cast<N3DMoveTool*>(found->second) : nullptr;
    if (!move) {
        move = new N3DMoveTool;
        tools->AddTool(0, move);
    }
    tools->currentTool = move;
    auto* manager = new N3DSceneManager(false);
    EXPECT_EQ(move->sceneManager, manager);
    manager->scene->AddLayer(n3dmanagertest::MakeBoxLayer(V3f(0), V3f(10)));
    manager->SetViewSize(manager->GetCamera(), 100, 100, 0, 0);
    manager->OnMouseButton(0, 0, 50, 50, 0, 0, 0);
    manager->OnMouseDrag(70, 50, 0, 0, 0, 100.0f);
    manager->OnMouseButton(0, 1, 70, 50, 0, 0, 0);
    delete manager;
    EXPECT_EQ(move->sceneManager, nullptr);
    // Whatever comes now finds no scene manager and does nothing.
    tools->OnMouseButton(0, 0, 50, 50, 0, 0, 0);
    tools->OnMouseDrag(70, 50, 0, 0, 0, 100.0f);
    tools->OnMouseMove(70, 50, 0, 0, 0);
    tools->OnTwistStep(0, 1, 70, 50, 0, 1, 0);
    tools->OnMouseButton(0, 1, 70, 50, 1, 1, 1);
    EXPECT_EQ(move->GetLastX(), 70);
    EXPECT_FALSE(move->leftHeld);
}

} // namespace
