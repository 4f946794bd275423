/*
 * Checks a pose, a tree of nodes captured from a scene, by writing its transforms back to scene
 * nodes and comparing what arrives. The small tests use a three-node chain with positions worked
 * out by hand. The last test steps one random tree through the pose's calls and changes an equal
 * tree node by node as the reference. Pose nodes keep pointers to the nodes they came from, so
 * each tree that is captured is declared before its pose and outlives it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "n3dcore/scene/N3DPose.h"

using namespace N3DCore;
using Imath::Quatf;
using Imath::V3f;

namespace {

// A chain root > arm > hand, held by value. Translations are relative to the parent, so hand sits
// at (1, 0, 0) + (0, 2, 0) = (1, 2, 0) in the world.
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
    // Undoes the links from the leaf up while all three nodes are still alive; the members
    // themselves are destroyed afterwards, hand first.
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
    // A null scene node yields null and adds nothing, which the root count of 1 below confirms.
    EXPECT_EQ(pose.AddNodeFromScene(nullptr, nullptr, true), nullptr);
    ASSERT_EQ(pose.GetRoots().size(), 1u);
    auto* arm = dynamic_cast<CPoseNode*>(top->GetChildren().at(0));
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->source, &scene.arm);
    EXPECT_TRUE(arm->isskeleton);
    EXPECT_EQ(arm->anglelimitrottype, 3);
    EXPECT_EQ(arm->trans, V3f(1, 0, 0));

    // Both scene nodes move away from their captured places, so the values after the apply show
    // which of them was written.
    scene.arm.SetTranslation(V3f(5, 5, 5));
    scene.hand.SetTranslation(V3f(7, 7, 7));
    auto* hand = dynamic_cast<CPoseNode*>(arm->GetChildren().at(0));
    hand->enabled = 0;
    // The flags are scale, rotation and translation, in that order, so this writes positions only.
    pose.ApplyToScene(&scene.root, false, false, true);
    EXPECT_EQ(scene.arm.trans, V3f(1, 0, 0));
    EXPECT_EQ(scene.hand.trans, V3f(7, 7, 7)) << "a disabled pose node is skipped";

    // A copy keeps the enabled flag, and its source pointers lead to the same scene nodes as the
    // first pose's.
    N3DPose copy;
    copy.CopyFrom(pose);
    ASSERT_EQ(copy.GetRoots().size(), 1u);
    auto* copiedHand = dynamic_cast<CPoseNode*>(copy.GetRoots()[0]->GetChildren()[0]->GetChildren()[0]);
    ASSERT_NE(copiedHand, nullptr);
    EXPECT_EQ(copiedHand->enabled, 0);
    EXPECT_EQ(copiedHand->source, &scene.hand);
    hand->enabled = 1;
    scene.hand.SetTranslation(V3f(3, 3, 3));
    // Capture runs the other way, from scene to pose: the pose's hand goes from (0, 2, 0) to (3,
    // 3, 3).
    pose.CaptureTranslationsFromScene(&scene.root);
    EXPECT_EQ(hand->trans, V3f(3, 3, 3));
}

// ApplyToScene looks nodes up by name below the given root, while ApplyToLinkedNodes writes
// through the source pointer. A node without a name, and outside the tree, is therefore reached by
// the second call only.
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
    // Disabling holds for the linked path too: x stays at 4 and the 8 does not arrive.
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
    // Weight 0 leaves the scene as it was, although the pose's arm differs in both position and
    // rotation.
    pose.BlendIntoScene(&scene.root, 0.0f, true, true, true);
    EXPECT_EQ(scene.arm.trans, V3f(1, 0, 0));
    pose.BlendIntoScene(&scene.root, 0.5f, true, true, true);
    EXPECT_EQ(scene.arm.trans, V3f(2, 0, 0));
    // Halfway to a turn of 1 radian is 0.5, and a quaternion stores the sine of half its angle,
    // hence sin(0.25).
    EXPECT_NEAR(scene.arm.rotquat.v.z, std::sin(0.25f), 1e-6f);
    // The pose's hand still has the rotation it was captured with, so the blend must return the
    // very same bits, not merely a close value.
    const Quatf before = scene.hand.rotquat;
    pose.BlendIntoScene(&scene.root, 0.5f, false, true, false);
    EXPECT_EQ(scene.hand.rotquat, before) << "equal rotations are left alone";
    pose.BlendIntoScene(&scene.root, 1.0f, false, true, true);
    EXPECT_EQ(scene.arm.trans, V3f(3, 0, 0));
    // A null target is reported as false instead of being written to.
    EXPECT_FALSE(BlendNodeTransform(nullptr, arm, 0.5f, true, true, true));
}

TEST(N3DPose, BoundsOfTheSources) {
    Imath::Box3f box;
    N3DPose empty;
    empty.ComputeBounds(box, true);
    // With no nodes the box comes out inverted, which is the empty box that extending by a first
    // point turns into that point.
    EXPECT_EQ(box.min, V3f(FLT_MAX));
    EXPECT_EQ(box.max, V3f(-FLT_MAX));
    Tree scene;
    N3DPose pose;
    pose.AddNode(&scene.hand, false);
    pose.ComputeBounds(box, false);
    EXPECT_EQ(box.min, V3f(1, 2, 0));
    EXPECT_EQ(box.max, V3f(1, 2, 0));
    // Including parents brings in arm at (1, 0, 0), so the lowest y drops from 2 to 0.
    pose.ComputeBounds(box, true);
    EXPECT_EQ(box.min, V3f(1, 0, 0)) << "the parent's position joins";
    pose.Clear();
    EXPECT_TRUE(pose.GetRoots().empty());
}

namespace {

// A tree of n nodes whose few names repeat at every depth, each node with a transform of its own.
struct NamedTree {
    // Owns the nodes. Each is allocated separately, so the addresses that parents hold stay valid
    // while the vector grows.
    std::vector<std::unique_ptr<N3DNode>> nodes;
    NamedTree(int n, unsigned seed, float shift) {
        std::mt19937 random(seed);
        // A letter from a to e with or without an x gives ten names for all nodes: node 0 is "ax",
        // node 1 "c", node 2 "e", node 3 "bx".
        for (int i = 0; i < n; ++i) {
            nodes.push_back(std::make_unique<N3DNode>());
            N3DNode* node = nodes.back().get();
            // The same shape and names for every seed; the transforms differ by the shift.
            node->SetName(N3DString(std::string(1, char('a' + (i * 7) % 5)) + (i % 3 ? "" : "x")));
            // The remainder is below i, so the parent already exists and node 0 stays the root.
            // The product wraps as unsigned: nodes 1 and 2 go under node 0, node 3 under node 2.
            if (i) nodes[size_t((i * 2654435761u) % unsigned(i))]->AddChild(node);
            const float v = float(random() % 1000) / 100.0f + shift;
            node->SetTranslation(V3f(v, -v, 2 * v));
            node->SetRotation(Quatf().setAxisAngle(V3f(0.2f, 1, v).normalized(), v));
            node->SetScale(V3f(1 + v / 10, 1, 1));
        }
    }
    // A parent has a lower index than its children, so going backwards detaches every node before
    // its parent is destroyed.
    ~NamedTree() {
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            if (N3DNode* parent = (*it)->GetParent()) parent->RemoveChild(it->get());
    }
    N3DNode* Root() { return nodes[0].get(); }
};

// Compares bit for bit, without a tolerance. Nodes are paired by index, so both trees must have
// the same size.
bool SameTransforms(const NamedTree& a, const NamedTree& b) {
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        const N3DNode &x = *a.nodes[i], &y = *b.nodes[i];
        if (std::memcmp(&x.trans, &y.trans, sizeof x.trans) || std::memcmp(&x.rotquat, &y.rotquat, sizeof x.rotquat) ||
            std::memcmp(&x.scalematrix, &y.scalematrix, sizeof x.scalematrix))
            return false;
    }
    return true;
}

// Every pose node of a tree, parent first.
std::vector<CPoseNode*> PoseNodes(const N3DPose& pose) {
    std::vector<CPoseNode*> out;
    for (CPoseNode* root : pose.GetRoots()) {
        // Children are pushed last to first so that the first one is popped next, which gives
        // pre-order.
        std::vector<N3DNode*> stack{root};
        while (!stack.empty()) {
            N3DNode* n = stack.back();
            stack.pop_back();
            out.push_back(static_cast<CPoseNode*>(n));
            for (auto it = n->GetChildren().rbegin(); it != n->GetChildren().rend(); ++it) stack.push_back(*it);
        }
    }
    return out;
}

} // namespace

TEST(N3DPose, NamesFindTheNodeASearchFromTheRootFinds) {
    // A pose of repeated names over a scene of repeated names: each pose node reaches the node that
    // FindByName gives, the first of its name in the scene's pre-order, by apply, blend and capture alike.
    NamedTree source(300, 1, 5.0f);
    N3DPose pose;
    pose.AddNode(source.Root(), true);
    std::vector<CPoseNode*> poseNodes = PoseNodes(pose);
    // Indices 0, 7, 14 and so on are disabled, the root among them. The reference below judges
    // each node by itself, so the children of a disabled node are still expected to act.
    for (size_t i = 0; i < poseNodes.size(); i += 7) poseNodes[i]->enabled = 0;
    // Neither 10 nor 11 is a multiple of 7, so both nodes stay enabled: one has a name the scene
    // lacks, the other none.
    poseNodes[10]->SetName(N3DString("absent"));
    poseNodes[11]->SetName(N3DString());
    // Weights -1 and -2 are markers for apply and capture; other values are real blend weights.
    struct Step {
        const char* what;
        float weight;
        bool scale, rotation, translation;
    } steps[] = {{"apply", -1, true, true, true}, {"blend halfway", 0.5f, true, true, true},
                 {"blend fully", 1.0f, false, true, true}, {"capture", -2, false, false, false}};
    // Same seed and shift, so both trees start equal. They are not reset between steps, and each
    // step works on the result of the one before.
    NamedTree scene(300, 2, 0.0f), expected(300, 2, 0.0f);
    for (const Step& s : steps) {
        if (s.weight == -1) {
            pose.ApplyToScene(scene.Root(), s.scale, s.rotation, s.translation);
        } else if (s.weight == -2) {
            pose.CaptureTranslationsFromScene(scene.Root());
        } else {
            pose.BlendIntoScene(scene.Root(), s.weight, s.scale, s.rotation, s.translation);
        }
        std::vector<V3f> captured;
        // Many pose nodes share a name and so a target. The order matters: on a plain copy the
        // last enabled one wins.
        for (CPoseNode* p : poseNodes) {
            if (!p->enabled || p->name.IsEmpty()) continue;
            N3DNode* target = expected.Root()->FindByName(p->name);
            if (!target) continue;
            if (s.weight == -2) {
                EXPECT_EQ(p->trans, target->trans) << s.what;
            } else if (s.weight == -1 || s.weight == 1.0f) {
                if (s.rotation) target->SetRotation(p->rotquat);
                if (s.translation) target->SetTranslation(p->trans);
                if (s.scale) target->SetScaleMatrix(p->scalematrix);
            }
        }
        if (s.weight != -1 && s.weight != -2) {
            // Blends build on each other when targets repeat, so they run in pose order. For
            // "absent" the search gives null, which BlendNodeTransform turns down.
            for (CPoseNode* p : poseNodes) {
                if (p->enabled && !p->name.IsEmpty())
                    BlendNodeTransform(expected.Root()->FindByName(p->name), p, s.weight, s.scale, s.rotation, s.translation);
            }
        }
        EXPECT_TRUE(SameTransforms(scene, expected)) << s.what;
    }
}
