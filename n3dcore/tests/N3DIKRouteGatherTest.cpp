#include <gtest/gtest.h>

#include "N3DIKTestSkeleton.h"
#include "n3dcore/ik/N3DIKRoute.h"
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
