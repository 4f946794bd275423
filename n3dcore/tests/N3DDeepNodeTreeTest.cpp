// Node trees as deep as they are long: the subtree walks and the tree's deletion go through a chain of
// 100,000 nodes and a fan of 50,000 and reach every node.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DPose.h"

using namespace N3DCore;

namespace {

constexpr int kDeep = 100000;
constexpr int kWide = 50000;

struct Built {
    std::unique_ptr<N3DNode> root;
    std::vector<N3DNode*> nodes;
};

// Linked from the top down, as a file's loader does.
Built Make(bool chain) {
    Built b;
    const int count = chain ? kDeep : kWide;
    for (int i = 0; i < count; ++i) {
        b.nodes.push_back(new N3DNode);
        b.nodes.back()->SetName(N3DString(("n" + std::to_string(i)).c_str()));
        b.nodes.back()->SetTranslation(V3f(1.0f, 1.0f, 1.0f));
    }
    if (chain) {
        for (int i = 1; i < count; ++i) b.nodes[size_t(i - 1)]->AddChild(b.nodes[size_t(i)]);
    } else {
        for (int i = 1; i < count; ++i) b.nodes[0]->AddChild(b.nodes[size_t(i)]);
    }
    b.root.reset(b.nodes[0]);
    return b;
}

} // namespace

TEST(N3DDeepNodeTree, SubtreeWalksReachTheLastNodeAndDeletionEnds) {
    for (const bool chain : {true, false}) {
        Built b = Make(chain);
        N3DNode* last = b.nodes.back();
        EXPECT_EQ(b.root->FindByName(N3DString(("n" + std::to_string(b.nodes.size() - 1)).c_str())), last);
        EXPECT_EQ(b.root->FindByName(N3DString("none")), nullptr);
        b.root->MultiplyScaleTree(V3f(2.0f, 3.0f, 4.0f));
        b.root->CopyCurrentToInitial();
        b.root->MultiplyScaleTree(V3f(0.5f, 0.5f, 0.5f));
        b.root->RestoreInitialScaleTree();
        b.root->ResetBounds(true);
        // Scaled once and back to the copy: every parent scales its child's translation by (2, 3, 4).
        V3f scaled;
        EXPECT_EQ(last->GetScaledTranslation(scaled), V3f(2.0f, 3.0f, 4.0f)) << (chain ? "chain" : "fan");
        EXPECT_EQ(b.nodes[1]->GetScaledTranslation(scaled), V3f(2.0f, 3.0f, 4.0f)) << (chain ? "chain" : "fan");
        b.root.reset();
    }
}

TEST(N3DDeepNodeTree, ChainBuiltFromTheTopStillRefusesALoop) {
    N3DNode root;
    auto* a = new N3DNode;
    auto* b = new N3DNode;
    root.AddChild(a);
    a->AddChild(b);
    // A node with children under its own descendant, and a childless node under itself.
    b->AddChild(a);
    b->AddChild(b);
    EXPECT_EQ(a->GetParent(), &root);
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_TRUE(b->GetChildren().empty());
    // A childless node moves freely.
    auto* c = new N3DNode;
    b->AddChild(c);
    EXPECT_EQ(c->GetParent(), b);
}

namespace {

constexpr int kVeryDeep = 500000;

// Every node one unit along x from its parent, each third one not inheriting rotation; linked from the
// leaf up when asked, as a scene whose items name their parents after them is.
Built MakeVeryDeepChain(bool fromLeaf) {
    Built b;
    for (int i = 0; i < kVeryDeep; ++i) {
        b.nodes.push_back(new N3DNode);
        b.nodes.back()->SetTranslation(V3f(1.0f, 0.0f, 0.0f));
        b.nodes.back()->SetInheritRotation(i % 3 != 0);
    }
    // Each link made in turn, from the last one when linked from the leaf.
    for (int k = 1; k < kVeryDeep; ++k) {
        const size_t i = size_t(fromLeaf ? kVeryDeep - k : k);
        b.nodes[i - 1]->AddChild(b.nodes[i]);
    }
    b.root.reset(b.nodes[0]);
    return b;
}

} // namespace

TEST(N3DDeepNodeTree, WorldValuesOfTheLeafOfAVeryDeepChainAreComputedFirst) {
    for (const bool fromLeaf : {false, true}) {
        Built b = MakeVeryDeepChain(fromLeaf);
        N3DNode* leaf = b.nodes.back();
        // Asked of the leaf before any node above it holds a value.
        const M44f& world = leaf->GetWorldMatrix();
        EXPECT_EQ(V3f(world[3][0], world[3][1], world[3][2]), V3f(float(kVeryDeep), 0.0f, 0.0f)) << fromLeaf;
        EXPECT_EQ(leaf->GetRotationChain(), M33f()) << fromLeaf;
        b.root->CopyCurrentToInitial();
        const M44f& initial = leaf->GetInitialWorldMatrix();
        EXPECT_EQ(initial[3][0], float(kVeryDeep)) << fromLeaf;
        // A turn of the root reaches the leaf through every inheriting link.
        Quatf turn;
        turn.setAxisAngle(V3f(0.0f, 0.0f, 1.0f), float(M_PI / 2));
        b.root->SetRotation(turn);
        EXPECT_NEAR(leaf->GetWorldTransformMatrix()[3][1], float(kVeryDeep - 1), 1.0f) << fromLeaf;
        EXPECT_NEAR(b.root->GetSubtreePositionBounds(false).max.y, float(kVeryDeep - 1), 1.0f) << fromLeaf;
        leaf->bounds = Box3f(V3f(0.0f), V3f(1.0f));
        EXPECT_NEAR(b.root->GetSubtreeWorldBounds().max.y, float(kVeryDeep), 1.0f) << fromLeaf;
        b.root.reset();
    }
}

// Links made above nodes that hold world values, and above nodes that hold none, each renew what is below.
TEST(N3DDeepNodeTree, EachLinkAboveASubtreeRenewsItsWorldValues) {
    std::vector<N3DNode*> nodes;
    for (int i = 0; i < 4; ++i) {
        nodes.push_back(new N3DNode);
        nodes.back()->SetTranslation(V3f(1.0f, 0.0f, 0.0f));
        nodes.back()->SetInheritRotation(true);
    }
    N3DNode* leaf = nodes[3];
    EXPECT_EQ(leaf->GetWorldPosition(), V3f(1.0f, 0.0f, 0.0f));
    nodes[2]->AddChild(leaf);
    EXPECT_EQ(leaf->GetWorldPosition(), V3f(2.0f, 0.0f, 0.0f));
    // Nothing below the next link is asked for until the last one.
    nodes[1]->AddChild(nodes[2]);
    nodes[0]->AddChild(nodes[1]);
    std::unique_ptr<N3DNode> root(nodes[0]);
    EXPECT_EQ(leaf->GetWorldPosition(), V3f(4.0f, 0.0f, 0.0f));
    Quatf turn;
    turn.setAxisAngle(V3f(0.0f, 0.0f, 1.0f), float(M_PI));
    root->SetRotation(turn);
    EXPECT_NEAR(leaf->GetWorldPosition().x, -2.0f, 1e-5f);
    // Taken out and put back under another node, the subtree follows its new parent.
    nodes[1]->RemoveChild(nodes[2]);
    EXPECT_NEAR(leaf->GetWorldPosition().x, 2.0f, 1e-5f);
    root->AddChild(nodes[2]);
    EXPECT_NEAR(leaf->GetWorldPosition().x, -1.0f, 1e-5f);
}

// A pose taken from a very deep chain, and its copy, reach the leaf and keep its source.
TEST(N3DDeepNodeTree, APoseOfAVeryDeepChainReachesTheLeaf) {
    Built b = MakeVeryDeepChain(false);
    N3DPose pose;
    CPoseNode* top = pose.AddNode(b.root.get(), true);
    ASSERT_NE(top, nullptr);
    N3DPose copy;
    copy.CopyFrom(pose);
    for (const N3DPose* p : {&pose, &copy}) {
        ASSERT_EQ(p->GetRoots().size(), 1u);
        const N3DNode* n = p->GetRoots()[0];
        int depth = 1;
        while (!n->GetChildren().empty()) {
            n = n->GetChildren()[0];
            ++depth;
        }
        EXPECT_EQ(depth, kVeryDeep);
        EXPECT_EQ(static_cast<const CPoseNode*>(n)->source, b.nodes.back());
    }
}
