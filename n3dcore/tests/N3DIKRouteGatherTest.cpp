#include <gtest/gtest.h>

#include "N3DIKTestSkeleton.h"
#include "n3dcore/ik/N3DIKRoute.h"
#include "n3dcore/tests/N3DDeepChain.h"
#include "n3dcore/tools/N3DSelector.h"

using namespace N3DCore;
using namespace n3dtest;

namespace {

N3DSelect Select(std::initializer_list<N3DNode*> nodes) {
    N3DSelect s;
    s.maxcount = 100;
    for (N3DNode* n : nodes) s.Add(n);
    return s;
}

} // namespace

TEST(N3DIKRouteGather, WithoutSelectionTheDraggedChainAndWhatHangsOffIt) {
    TwoArmedSkeleton s;
    std::vector<N3DNode*> nodes{s[Head]}, attached{s[Head]};
    GatherIKRoutes(&nodes, &attached, s[LFinger], nullptr);
    // The chain up to the node below the root, its last node left out as it hangs above the one before.
    EXPECT_EQ(s.Indices(nodes), (std::vector<int>{LFinger, LHand, LFore, LArm, LShoulder, Chest, Spine2}));
    // Off the chain: the children of nodes that parent no route node, and all below them.
    EXPECT_EQ(s.Indices(attached), (std::vector<int>{Head, HeadTop, RArm, RFore, RHand, RFinger}));
    N3DSelect empty;
    std::vector<N3DNode*> again;
    GatherIKRoutes(&again, nullptr, s[LFinger], &empty);
    EXPECT_EQ(again, nodes);
    N3DIKRoute plain;
    BuildIKRouteNodes(s[Root], s[LFinger], nullptr, plain);
    plain.pop_back();
    EXPECT_EQ(again, plain);
}

TEST(N3DIKRouteGather, AnchorsAndTheRoutesTheyPass) {
    TwoArmedSkeleton s, other;
    // The route to RFinger passes RHand: it is emptied, RFinger does not appear.
    N3DSelect sel = Select({s[RFinger], s[RHand], other[Head]});
    std::vector<N3DNode*> nodes;
    GatherIKRoutes(&nodes, nullptr, s[LFinger], &sel);
    EXPECT_EQ(s.Indices(nodes), (std::vector<int>{LFinger, LHand, LFore, LArm, LShoulder, Chest, RShoulder, RArm, RFore,
                                                  RHand}));
    // Two anchors on other branches: both routes, shared nodes once.
    sel = Select({s[RHand], s[LFoot]});
    GatherIKRoutes(&nodes, nullptr, s[LHand], &sel);
    EXPECT_EQ(s.Indices(nodes), (std::vector<int>{LHand, LFore, LArm, LShoulder, Chest, RShoulder, RArm, RFore, RHand,
                                                  Spine2, Spine1, Root, LThigh, LShin, LFoot}));
    // A node of another skeleton is no anchor.
    sel = Select({other[RHand]});
    std::vector<N3DNode*> alone;
    GatherIKRoutes(&alone, nullptr, s[LHand], &sel);
    GatherIKRoutes(&nodes, nullptr, s[LHand], nullptr);
    EXPECT_EQ(alone, nodes);
}

TEST(N3DIKRouteGather, OneRouteNodeHasNothingAttached) {
    TwoArmedSkeleton s;
    std::vector<N3DNode*> nodes, attached{s[Head]};
    GatherIKRoutes(&nodes, &attached, s[Spine1], nullptr);
    EXPECT_EQ(s.Indices(nodes), std::vector<int>{Spine1});
    EXPECT_TRUE(attached.empty());
    GatherIKRoutes(nullptr, &attached, s[LHand], nullptr);
    EXPECT_FALSE(attached.empty()) << "route nodes kept in a list of the call's own";
    GatherIKRoutes(&nodes, &attached, nullptr, nullptr);
    EXPECT_TRUE(nodes.empty());
    EXPECT_TRUE(attached.empty());
    N3DNode loose;
    GatherIKRoutes(&nodes, &attached, &loose, nullptr);
    EXPECT_TRUE(nodes.empty()) << "no skeleton root";
}

TEST(N3DIKRouteGather, CollectAndRemoveAttachedNodes) {
    TwoArmedSkeleton s;
    std::set<N3DNode*> route{s[Chest]}, parents;
    std::vector<N3DNode*> out;
    CollectAttachedNodes(out, s[Chest], route, parents);
    EXPECT_EQ(s.Indices(out), (std::vector<int>{Neck, Head, HeadTop, LShoulder, LArm, LFore, LHand, LFinger, RShoulder,
                                                RArm, RFore, RHand, RFinger}));
    std::set<N3DNode*> set(out.begin(), out.end());
    set.erase(s[RShoulder]);
    RemoveAttachedBelow(out, s[Chest], set);
    EXPECT_EQ(s.Indices(out), (std::vector<int>{RShoulder, RArm, RFore, RHand, RFinger}))
        << "below a node left out of the set nothing goes";
}

// Chains deeper than any thread's stack holds calls for, one per level: one hanging off the route is
// gathered whole, in order; one below an anchor is left out whole.
TEST(N3DIKRouteGather, VeryDeepChainsOffTheRouteAndBelowAnAnchor) {
    TwoArmedSkeleton s;
    N3DNode* offRoute = n3ddeepchain::HangChain(s[HeadTop]);
    std::vector<N3DNode*> nodes, attached;
    GatherIKRoutes(&nodes, &attached, s[LFinger], nullptr);
    ASSERT_EQ(attached.size(), 6u + size_t(n3ddeepchain::kDepth));
    EXPECT_EQ(attached[2], s[HeadTop]->GetChildren()[0]);
    EXPECT_EQ(attached[1 + size_t(n3ddeepchain::kDepth)], offRoute);
    EXPECT_EQ(attached.back(), s[RFinger]);
    // Below the anchor the route ends on, nothing is attached: the head and its chain, the spine and the
    // leg are.
    n3ddeepchain::HangChain(s[RFinger]);
    const N3DSelect anchor = Select({s[RHand]});
    GatherIKRoutes(&nodes, &attached, s[LFinger], &anchor);
    for (N3DNode* n : attached) ASSERT_TRUE(n != s[RFinger] && n->GetParent() != s[RFinger]);
    EXPECT_EQ(attached.size(), 7u + size_t(n3ddeepchain::kDepth));
    EXPECT_EQ(attached.back(), s[LFoot]);
}
