// Node trees as deep as they are long: the subtree walks and the tree's deletion go through a chain of
// 100,000 nodes and a fan of 50,000 and reach every node.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "n3dcore/scene/N3DNode.h"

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
