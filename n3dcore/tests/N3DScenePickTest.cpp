// The scene manager's picking into selection sets and its twist of the selected joints, on two layers of
// boxes seen by a real camera (the pick renderer runs with a GL context current).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/gl/tests/GLTestContext.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tests/N3DFeedback.h"
#include "n3dcore/tests/N3DSceneManagerTestKit.h"
#include "n3dcore/tools/N3DOpenGLManipulator.h"
#include "n3dcore/tools/N3DSceneManager.h"
#include "n3dcore/tools/N3DToolManager.h"

namespace {

using namespace N3DCore;
using Imath::V3f;

class N3DScenePickTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.Ok());
        left_ = AddBoxLayer(V3f(-30, 0, -10), V3f(-10, 20, 10));
        right_ = AddBoxLayer(V3f(10, 0, -10), V3f(30, 20, 10));
        manager_.SetViewSize(manager_.GetCamera(), 200, 200, 0, 0);
        manager_.FrameSelection(true);
    }

    N3DObjectLayer* AddBoxLayer(const V3f& min, const V3f& max) {
        N3DObjectLayer* layer = n3dmanagertest::MakePickableBoxLayer(min, max);
        manager_.scene->AddLayer(layer);
        return layer;
    }

    // The viewport point (y downward) of the centre of the layer's box.
    V3f Under(const N3DObjectLayer* layer) const {
        const V3f c = layer == left_ ? V3f(-20, 10, 0) : V3f(20, 10, 0);
        return manager_.camera.WorldToScreen(c);
    }

    void Pick(N3DSelect* set, const V3f& at, bool toggle) {
        n3dfeedback::BalancedStacks stacks("pick");
        manager_.PickAt(manager_.GetCamera(), set, manager_.scene, int32_t(at.x), int32_t(at.y), toggle, false);
    }

    gltest::PbufferContext context_{16, 16};
    N3DSceneManager manager_{true};
    N3DObjectLayer* left_ = nullptr;
    N3DObjectLayer* right_ = nullptr;
};

TEST_F(N3DScenePickTest, APickReplacesTogglesAndStaysInOneLayer) {
    N3DSelect& set = manager_.multiSet;
    Pick(&set, Under(left_), false);
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetFirst(), left_->root);
    // A toggle of the node that is already there takes it out and adds nothing.
    Pick(&set, Under(left_), true);
    EXPECT_EQ(set.GetCount(), 0);
    Pick(&set, Under(left_), true);
    EXPECT_EQ(set.GetCount(), 1);
    // A node of the other layer empties the set first.
    Pick(&set, Under(right_), true);
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetFirst(), right_->root);
    // Nothing under the point: the set is emptied after the second pass.
    Pick(&set, V3f(100, 2, 0), false);
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_FALSE(manager_.GetDrawer()->pickFallback);
    EXPECT_FALSE(manager_.GetDrawer()->pickByLayer);
    EXPECT_FALSE(manager_.selector.picking);
}

// A camera whose projection cannot be made picks nothing, and the manager's state and matrix stacks
// come back as before the pick.
TEST_F(N3DScenePickTest, APickThroughABrokenProjectionLeavesTheManagerAsItWas) {
    N3DSelect& set = manager_.multiSet;
    Pick(&set, Under(left_), false);
    ASSERT_EQ(set.GetCount(), 1);
    const V3f at = Under(right_);
    manager_.camera.SetFrustum(1, 1, -1, 1, 1, -1, false);
    EXPECT_NO_THROW(Pick(&set, at, false));
    EXPECT_FALSE(manager_.selector.picking);
    EXPECT_FALSE(manager_.GetDrawer()->pickFallback);
    EXPECT_FALSE(manager_.GetDrawer()->pickByLayer);
    ASSERT_EQ(set.GetCount(), 1) << "the selection stays";
    EXPECT_EQ(set.GetFirst(), left_->root);
}

TEST_F(N3DScenePickTest, TheMultipleSelectionAtItsLimitDropsItsOldestEntry) {
    N3DSelect& set = manager_.multiSet;
    ASSERT_EQ(set.maxcount, 128);
    std::vector<N3DNode*> nodes;
    for (int i = 0; i < 128; ++i) {
        nodes.push_back(n3dmanagertest::MakeNode("leaf", right_->root));
        set.Add(nodes.back());
    }
    ASSERT_EQ(set.GetCount(), 128);
    Pick(&set, Under(right_), false);
    ASSERT_EQ(set.GetCount(), 128);
    EXPECT_FALSE(set.Contains(nodes[0]));
    EXPECT_EQ(set.GetAt(0), nodes[1]);
    EXPECT_EQ(set.GetAt(127), right_->root);
}

TEST_F(N3DScenePickTest, ASetAtItsLimitInOneLayerDropsOnlyTheOldest) {
    N3DSelect set;
    set.maxcount = 2;
    N3DNode* hips = right_->root->GetChildren()[0];
    set.Add(hips);
    auto* extra = n3dmanagertest::MakeNode("extra", right_->root);
    set.Add(extra);
    Pick(&set, Under(right_), false);
    ASSERT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.GetAt(0), extra);
    EXPECT_EQ(set.GetAt(1), right_->root);
}

TEST_F(N3DScenePickTest, TwistingTwoStepsTurnsByAnEighthOfAHalfTurn) {
    N3DNode* hips = left_->root->GetChildren()[0];
    hips->SetTranslation(V3f(0, 5, 0));
    EXPECT_FALSE(manager_.TwistSelection(0, 0, 2));
    manager_.selection.Add(hips);
    const Quatf before = left_->root->rotquat;
    manager_.needsRedraw = 0;
    EXPECT_TRUE(manager_.TwistSelection(0, 0, 2));
    const Quatf turn = left_->root->rotquat * before.inverse();
    EXPECT_NEAR(2.0f * std::acos(std::min(1.0f, std::abs(turn.r))), float(M_PI) / 8.0f, 1e-5f);
    EXPECT_EQ(manager_.needsRedraw, 1);
    EXPECT_TRUE(left_->updateFlag);
}

// Pointer sequences through a tool manager whose current tool is the given one.
class N3DToolPickTest : public N3DScenePickTest {
protected:
    template <class Tool>
    Tool* Use() {
        auto* tool = new Tool;
        tool->sceneManager = &manager_;
        tools_.AddTool(0, tool);
        return tool;
    }
    void Click(int button, const V3f& at, const V3f& release, int first = 0, int second = 0, int third = 0) {
        tools_.OnMouseButton(button, 0, int(at.x), int(at.y), first, second, third);
        if (int(release.x) != int(at.x) || int(release.y) != int(at.y))
            tools_.OnMouseDrag(int(release.x), int(release.y), first, second, third, 100.0f);
        tools_.OnMouseButton(button, 1, int(release.x), int(release.y), first, second, third);
    }
    N3DToolManager tools_;
};

TEST_F(N3DToolPickTest, RightClicksAndModifiedLeftClicksToggleTheMultipleSelection) {
    Use<N3DToolCommon>();
    const V3f at = Under(left_);
    Click(2, at, at);
    EXPECT_TRUE(manager_.multiSet.Contains(left_->root));
    Click(2, at, at);
    EXPECT_FALSE(manager_.multiSet.Contains(left_->root));
    // The second modifier without the third makes a left click a right one.
    Click(0, at, at, 0, 1, 0);
    EXPECT_TRUE(manager_.multiSet.Contains(left_->root));
    Click(0, at, at, 0, 1, 0);
    EXPECT_EQ(manager_.multiSet.GetCount(), 0);
    // A right drag past the threshold dollies and toggles nothing.
    Click(2, at, at + V3f(0, 9, 0));
    EXPECT_EQ(manager_.multiSet.GetCount(), 0);
}

TEST_F(N3DToolPickTest, ALeftPressSelectsTheNodeUnderThePointer) {
    Use<N3DToolCommon>();
    n3dmanagertest::EventLog log;
    const V3f at = Under(right_);
    tools_.OnMouseButton(0, 0, int(at.x), int(at.y), 0, 0, 0);
    EXPECT_EQ(manager_.hoverSet.GetFirst(), right_->root);
    EXPECT_EQ(log.Count(2007), 1);
    EXPECT_EQ(manager_.mainManipulator->targetNode, right_->root);
    // The press makes the picked node's layer current, and switching the layer empties the main selection:
    // the first press into another layer leaves it empty, the next one keeps the node.
    EXPECT_EQ(manager_.scene->GetCurrentLayer(), right_);
    EXPECT_EQ(manager_.selection.GetCount(), 0);
    tools_.OnMouseButton(0, 1, int(at.x), int(at.y), 0, 0, 0);
    tools_.OnMouseButton(0, 0, int(at.x), int(at.y), 0, 0, 0);
    EXPECT_EQ(manager_.selection.GetFirst(), right_->root);
    EXPECT_EQ(log.Count(2007), 2);
    EXPECT_EQ(manager_.mainManipulator->camera, manager_.GetCamera());
    tools_.OnMouseButton(0, 1, int(at.x), int(at.y), 0, 0, 0);
    // The press landed on the target's own faces, which count as the manipulator's link: it holds that
    // handle, and while it does the hover stays on its target wherever the pointer goes.
    EXPECT_EQ(manager_.mainManipulator->GetSelectedHandle(), 8);
    EXPECT_EQ(manager_.mainManipulator->hoverState, 210);
    tools_.OnMouseMove(100, 2, 0, 0, 0);
    EXPECT_EQ(manager_.hoverSet.GetFirst(), right_->root);
    // Without a held handle, hover over nothing empties the hover set; over a box it holds the box's node.
    manager_.mainManipulator->handleSelection->Clear();
    tools_.OnMouseMove(100, 2, 0, 0, 0);
    EXPECT_EQ(manager_.hoverSet.GetCount(), 0);
    const V3f other = Under(left_);
    tools_.OnMouseMove(int(other.x), int(other.y), 0, 0, 0);
    // A node of the left model (its mesh or, with the selection now showing bones, a bone).
    ASSERT_EQ(manager_.hoverSet.GetCount(), 1);
    EXPECT_EQ(manager_.scene->FindLayerOfNode(static_cast<N3DNode*>(manager_.hoverSet.GetFirst()), false), left_);
}

TEST_F(N3DToolPickTest, TheBindToolTogglesOnClicksOfUpToSevenPixels) {
    Use<N3DBindTool>();
    const V3f at = Under(left_);
    Click(0, at, at + V3f(7, 0, 0));
    EXPECT_TRUE(manager_.multiSet.Contains(left_->root));
    const V3f eye = manager_.GetCamera()->GetPosition();
    Click(0, at, at + V3f(8, 0, 0));
    EXPECT_TRUE(manager_.multiSet.Contains(left_->root));
    EXPECT_GT((manager_.GetCamera()->GetPosition() - eye).length(), 1e-3f);
}

TEST_F(N3DToolPickTest, TheTwistToolActsOnTheFirstPixel) {
    Use<N3DTwistTool>();
    const V3f at = Under(left_);
    // Without a selection the first pixel orbits.
    tools_.OnMouseButton(0, 0, int(at.x), int(at.y), 0, 0, 0);
    manager_.selection.Clear();
    const V3f eye = manager_.GetCamera()->GetPosition();
    tools_.OnMouseDrag(int(at.x) + 1, int(at.y), 0, 0, 0, 100.0f);
    EXPECT_GT((manager_.GetCamera()->GetPosition() - eye).length(), 1e-3f);
    EXPECT_FALSE(tools_.IsToolModified());
    // With a selected joint it twists instead, and the tool reports a change.
    N3DNode* hips = left_->root->GetChildren()[0];
    hips->SetTranslation(V3f(0, 5, 0));
    manager_.selection.Add(hips);
    const Quatf before = left_->root->rotquat;
    const V3f eye2 = manager_.GetCamera()->GetPosition();
    tools_.OnMouseDrag(int(at.x) + 2, int(at.y), 0, 0, 0, 100.0f);
    EXPECT_EQ(manager_.GetCamera()->GetPosition(), eye2);
    EXPECT_TRUE(tools_.IsToolModified());
    const Quatf turn = left_->root->rotquat * before.inverse();
    EXPECT_NEAR(2.0f * std::acos(std::min(1.0f, std::abs(turn.r))), float(M_PI) / 16.0f, 1e-5f);
    // A release with an empty selection picks into it.
    manager_.selection.Clear();
    tools_.OnMouseButton(0, 1, int(at.x), int(at.y), 0, 0, 0);
    EXPECT_EQ(manager_.selection.GetFirst(), left_->root);
}

} // namespace
