#include <gtest/gtest.h>

#include "n3dcore/scene/N3DPose.h"

using namespace N3DCore;
using Imath::Quatf;
using Imath::V3f;

namespace {

struct Tree {
    N3DNode root, arm, hand;
    Tree() {
        root.SetName(N3DString("root"));
        arm.SetName(N3DString("arm"));
        hand.SetName(N3DString("hand"));
        root.AddChild(&arm);
        arm.AddChild(&hand);
        arm.SetTranslation(V3f(1, 0, 0));
        hand.SetTranslation(V3f(0, 2, 0));
    }
    ~Tree() {
        arm.RemoveChild(&hand);
        root.RemoveChild(&arm);
    }
};

} // namespace

TEST(N3DPose, CaptureApplyAndCopy) {
    Tree scene;
    scene.arm.isskeleton = true;
    scene.arm.anglelimitrottype = 3;
    N3DPose pose;
    CPoseNode* top = pose.AddNode(&scene.root, true);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(pose.AddNodeFromScene(nullptr, nullptr, true), nullptr);
    ASSERT_EQ(pose.GetRoots().size(), 1u);
    auto* arm = dynamic_cast<CPoseNode*>(top->GetChildren().at(0));
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->source, &scene.arm);
    EXPECT_TRUE(arm->isskeleton);
    EXPECT_EQ(arm->anglelimitrottype, 3);
    EXPECT_EQ(arm->trans, V3f(1, 0, 0));

    scene.arm.SetTranslation(V3f(5, 5, 5));
    scene.hand.SetTranslation(V3f(7, 7, 7));
    auto* hand = dynamic_cast<CPoseNode*>(arm->GetChildren().at(0));
    hand->enabled = 0;
    pose.ApplyToScene(&scene.root, false, false, true);
    EXPECT_EQ(scene.arm.trans, V3f(1, 0, 0));
    EXPECT_EQ(scene.hand.trans, V3f(7, 7, 7)) << "a disabled pose node is skipped";

    N3DPose copy;
    copy.CopyFrom(pose);
    ASSERT_EQ(copy.GetRoots().size(), 1u);
    auto* copiedHand = dynamic_cast<CPoseNode*>(copy.GetRoots()[0]->GetChildren()[0]->GetChildren()[0]);
    ASSERT_NE(copiedHand, nullptr);
    EXPECT_EQ(copiedHand->enabled, 0);
    EXPECT_EQ(copiedHand->source, &scene.hand);
    hand->enabled = 1;
    scene.hand.SetTranslation(V3f(3, 3, 3));
    pose.CaptureTranslationsFromScene(&scene.root);
    EXPECT_EQ(hand->trans, V3f(3, 3, 3));
}

TEST(N3DPose, UnnamedNodesOnlyReachTheirSources) {
    Tree scene;
    N3DNode loose;
    N3DPose pose;
    CPoseNode* node = pose.AddNode(&loose, false);
    node->SetTranslation(V3f(4, 0, 0));
    pose.ApplyToScene(&scene.root, true, true, true);
    EXPECT_EQ(loose.trans, V3f(0, 0, 0));
    pose.ApplyToLinkedNodes(false, false, true);
    EXPECT_EQ(loose.trans, V3f(4, 0, 0));
    node->enabled = 0;
    node->SetTranslation(V3f(8, 0, 0));
    pose.ApplyToLinkedNodes(false, false, true);
    EXPECT_EQ(loose.trans, V3f(4, 0, 0));
}

TEST(N3DPose, BlendIntoScene) {
    Tree scene;
    N3DPose pose;
    pose.AddNode(&scene.root, true);
    auto* arm = dynamic_cast<CPoseNode*>(pose.GetRoots()[0]->GetChildren()[0]);
    arm->SetTranslation(V3f(3, 0, 0));
    const Quatf turned = Imath::Quatf().setAxisAngle(V3f(0, 0, 1), 1.0f);
    arm->SetRotation(turned);
    pose.BlendIntoScene(&scene.root, 0.0f, true, true, true);
    EXPECT_EQ(scene.arm.trans, V3f(1, 0, 0));
    pose.BlendIntoScene(&scene.root, 0.5f, true, true, true);
    EXPECT_EQ(scene.arm.trans, V3f(2, 0, 0));
    EXPECT_NEAR(scene.arm.rotquat.v.z, std::sin(0.25f), 1e-6f);
    const Quatf before = scene.hand.rotquat;
    pose.BlendIntoScene(&scene.root, 0.5f, false, true, false);
    EXPECT_EQ(scene.hand.rotquat, before) << "equal rotations are left alone";
    pose.BlendIntoScene(&scene.root, 1.0f, false, true, true);
    EXPECT_EQ(scene.arm.trans, V3f(3, 0, 0));
    EXPECT_FALSE(BlendNodeTransform(nullptr, arm, 0.5f, true, true, true));
}

TEST(N3DPose, BoundsOfTheSources) {
    Imath::Box3f box;
    N3DPose empty;
    empty.ComputeBounds(box, true);
    EXPECT_EQ(box.min, V3f(FLT_MAX));
    EXPECT_EQ(box.max, V3f(-FLT_MAX));
    Tree scene;
    N3DPose pose;
    pose.AddNode(&scene.hand, false);
    pose.ComputeBounds(box, false);
    EXPECT_EQ(box.min, V3f(1, 2, 0));
    EXPECT_EQ(box.max, V3f(1, 2, 0));
    pose.ComputeBounds(box, true);
    EXPECT_EQ(box.min, V3f(1, 0, 0)) << "the parent's position joins";
    pose.Clear();
    EXPECT_TRUE(pose.GetRoots().empty());
}
