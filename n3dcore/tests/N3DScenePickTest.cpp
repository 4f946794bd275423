// The scene manager's picking into selection sets and its twist of the selected joints, on two layers of
// boxes seen by a real camera (the pick renderer runs with a GL context current).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/gl/tests/GLTestContext.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tests/N3DFeedback.h"
#include "n3dcore/tests/N3DSceneManagerTestKit.h"
#include "n3dcore/tools/N3DSceneManager.h"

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
        N3DObjectLayer* layer = n3dmanagertest::MakeBoxLayer(min, max);
        N3DMesh* mesh = layer->meshes[0];
        for (int32_t t = 0; t < 12; ++t) mesh->trianglesByNode[layer->root].push_back(t);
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

} // namespace
