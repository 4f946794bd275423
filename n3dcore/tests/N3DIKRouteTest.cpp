/*
 * Checks how routes between two nodes are built, where they turn, and what follows when several
 * pins are routed from one effector. A route climbs from its first node to the turn and then
 * descends to its last, with one code per node in a parallel list. The split functions read those
 * codes, while BuildPinRoutes makes one route per remaining pin, which the branch, reduce and save
 * functions take as input. Expected values are indices into the two-armed skeleton.
 */
#include <gtest/gtest.h>

#include "N3DIKTestSkeleton.h"
#include "n3dcore/ik/N3DIKRoute.h"

using namespace N3DCore;
using namespace n3dtest;

TEST(N3DIKRoute, RoutesAndCodes) {
    TwoArmedSkeleton s;
    struct Case {
        int from, to;  // -1: none; 99: a node outside the skeleton
        std::vector<int> nodes;
        // Code 2 marks the climb including the turn, code 1 the descent. LHand to RHand climbs
        // through Chest at index 4, which gives five 2s and then four 1s.
        std::vector<int32_t> codes;
        // Kind 1 means all codes are 2, kind 3 that there is no 2, kind 2 that the code changes.
        // The split is the last index before the change, or -1 without one.
        int32_t kind, split;
    } cases[] = {
        {LHand, RHand, {LHand, LFore, LArm, LShoulder, Chest, RShoulder, RArm, RFore, RHand}, {2, 2, 2, 2, 2, 1, 1, 1, 1}, 2, 4},
        {LHand, -1, {LHand, LFore, LArm, LShoulder, Chest, Spine2, Spine1}, {2, 2, 2, 2, 2, 2, 2}, 1, -1},
        {LHand, LShoulder, {LHand, LFore, LArm, LShoulder}, {2, 2, 2, 2}, 1, -1},
        {LHand, Root, {LHand, LFore, LArm, LShoulder, Chest, Spine2, Spine1, Root}, {2, 2, 2, 2, 2, 2, 2, 2}, 1, -1},
        {Root, -1, {}, {}, 3, -1},
        {LHand, LHand, {LHand}, {2}, 1, -1},
        {Root, Root, {Root}, {2}, 1, -1},
        {Chest, LHand, {Chest, LShoulder, LArm, LFore, LHand}, {2, 1, 1, 1, 1}, 2, 0},
        {LFoot, Head, {LFoot, LShin, LThigh, Root, Spine1, Spine2, Chest, Neck, Head}, {2, 2, 2, 2, 1, 1, 1, 1, 1}, 2, 3},
        {99, -1, {}, {}, 3, -1},
        {99, LHand, {}, {}, 3, -1},
        {LHand, 99, {}, {}, 3, -1},
    };
    N3DNode stranger;
    auto node = [&](int i) { return i < 0 ? nullptr : i == 99 ? &stranger : s[i]; };
    for (const Case& c : cases) {
        N3DIKRoute route;
        N3DIKRouteCodes codes;
        BuildIKRoute(s[Root], node(c.from), node(c.to), route, codes);
        EXPECT_EQ(s.Indices(route), c.nodes) << c.from << " -> " << c.to;
        EXPECT_EQ(codes, c.codes) << c.from << " -> " << c.to;
        // The start values match no expected result, so both outputs must be written even for
        // empty codes.
        int32_t split = 7, kind = 7;
        FindRouteSplit(codes, split, kind);
        EXPECT_EQ(kind, c.kind) << c.from << " -> " << c.to;
        EXPECT_EQ(split, c.split) << c.from << " -> " << c.to;
        // Building appends; rebuilding starts afresh.
        BuildIKRoute(s[Root], node(c.from), node(c.to), route, codes);
        EXPECT_EQ(route.size(), 2 * c.nodes.size());
        RebuildIKRoute(s[Root], node(c.from), node(c.to), route, codes);
        EXPECT_EQ(s.Indices(route), c.nodes);
        EXPECT_EQ(codes.size(), c.codes.size());
        N3DIKRoute plain;
        BuildIKRouteNodes(s[Root], node(c.from), node(c.to), plain);
        EXPECT_EQ(plain, route);
    }
}

TEST(N3DIKRoute, SplitsOfCodeLists) {
    struct Case {
        N3DIKRouteCodes codes;
        int32_t kind, split;
    } cases[] = {
        {{2, 2, 2}, 1, -1}, {{2, 2, 1, 1}, 2, 1}, {{1, 1}, 3, -1}, {{}, 3, -1}, {{1, 2}, 2, 0}, {{2}, 1, -1},
    };
    for (const Case& c : cases) {
        int32_t split, kind;
        FindRouteSplit(c.codes, split, kind);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(split, c.split);
    }
}

// Unlike FindRouteSplit, the pin variant can give a split on a route that just climbs: for LHand
// to Root the former gives -1, the latter 4, the index of Chest.
TEST(N3DIKRoute, SplitsForPinSteps) {
    TwoArmedSkeleton s;
    struct Case {
        int from, to;
        int32_t kind, split;
    } cases[] = {
        {LHand, LFoot, 2, 7},     // at the root, which is also the turn
        {LHand, Root, 1, 4},      // the root left out: the chest is the last branching node
        {LFinger, LShoulder, 1, -1},
        {LHand, RHand, 2, 4},     // the turn
        {LFoot, Root, 1, -1},     // the root left out, nothing branches on the rest
    };
    for (const Case& c : cases) {
        N3DIKRoute route;
        N3DIKRouteCodes codes;
        BuildIKRoute(s[Root], s[c.from], s[c.to], route, codes);
        int32_t split, kind;
        FindRouteSplitForPin(s[Root], route, codes, split, kind);
        EXPECT_EQ(kind, c.kind) << c.from << " -> " << c.to;
        EXPECT_EQ(split, c.split) << c.from << " -> " << c.to;
    }
}

TEST(N3DIKRoute, LinesAndOrder) {
    TwoArmedSkeleton s;
    N3DNode* W = s[Root];
    EXPECT_TRUE(IsIKRouteShorter(s[Chest], s[LHand], W));
    EXPECT_FALSE(IsIKRouteShorter(s[LHand], s[Chest], W));
    EXPECT_FALSE(IsIKRouteShorter(s[LHand], s[RHand], W)) << "equal depth";
    // Two nodes are on one line when they are equal or one lies above the other, in either
    // argument order. The hands meet at Chest, but neither is above the other.
    EXPECT_TRUE(AreOnOneIKLine(s[LHand], s[Chest], W));
    EXPECT_TRUE(AreOnOneIKLine(s[Chest], s[LHand], W));
    EXPECT_TRUE(AreOnOneIKLine(s[Head], s[Head], W));
    EXPECT_FALSE(AreOnOneIKLine(s[LHand], s[RHand], W));
    // This route turns at Chest, so Chest counts, while Spine2, one step nearer the root, does
    // not. The end nodes count as well.
    EXPECT_TRUE(IsOnIKRoute(s[Chest], s[LHand], s[RHand], W));
    EXPECT_TRUE(IsOnIKRoute(s[RHand], s[LHand], s[RHand], W));
    EXPECT_FALSE(IsOnIKRoute(s[Head], s[LHand], s[RHand], W));
    EXPECT_FALSE(IsOnIKRoute(s[Spine2], s[LHand], s[RHand], W));
}

TEST(N3DIKRoute, PinRoutesDropShadowedPins) {
    TwoArmedSkeleton s;
    std::vector<N3DIKRoute> routes(3);
    // Three empty routes go in and two come out, so old contents are dropped. A pin goes when the
    // route to it passes another pin.
    BuildPinRoutes({s[RHand], s[Head], s[RFinger]}, s[Root], s[LFinger], routes);
    ASSERT_EQ(routes.size(), 2u) << "the route to the finger passes the hand";
    EXPECT_EQ(s.Indices(routes[0]).back(), RHand);
    EXPECT_EQ(s.Indices(routes[1]).back(), Head);
    BuildPinRoutes({s[RFinger], s[RHand]}, s[Root], s[LFinger], routes);
    ASSERT_EQ(routes.size(), 1u) << "order does not matter";
    EXPECT_EQ(s.Indices(routes[0]).back(), RHand);
    BuildPinRoutes({s[Head], s[Head]}, s[Root], s[LFinger], routes);
    ASSERT_EQ(routes.size(), 1u) << "a pin given twice keeps one route";
    BuildPinRoutes({}, s[Root], s[LFinger], routes);
    EXPECT_TRUE(routes.empty());
}

TEST(N3DIKRoute, BranchNodes) {
    TwoArmedSkeleton s;
    std::vector<N3DIKRoute> routes;
    struct Case {
        int effector;
        std::vector<int> pins;
        // This is the node before the last one all routes share, or the effector if none comes
        // before. From LFinger the routes to RHand and Head share the nodes up to Chest, so the
        // answer is LShoulder.
        int branch;
        // With three pins, each gets the node where its route leaves the last other route it runs
        // with: from Root, LFoot parts at Root, Head and RHand at Chest. One or two pins give
        // null.
        std::vector<int> pinBranches;  // -1: null
    } cases[] = {
        {LFinger, {RHand, Head}, LShoulder, {-1, -1}},
        {LFinger, {LHand}, LFinger, {-1}},                // one route: the effector
        {Chest, {LHand, RHand}, Chest, {-1, -1}},         // the routes part at the effector
        {LFinger, {RHand, Head, LFoot}, LShoulder, {Chest, Chest, Chest}},
        {Root, {LFoot, Head, RHand}, Root, {Root, Chest, Chest}},
        {Chest, {LHand, RHand, Head}, Chest, {Chest, Chest, Chest}},
    };
    for (const Case& c : cases) {
        std::vector<N3DNode*> pins;
        for (int p : c.pins) pins.push_back(s[p]);
        BuildPinRoutes(pins, s[Root], s[c.effector], routes);
        // A dropped pin would shift the routes, and entry i of got would no longer belong to pin
        // i.
        ASSERT_EQ(routes.size(), pins.size());
        const int32_t n = int32_t(routes.size());
        EXPECT_EQ(FindIKBranchNode(n, routes, s[c.effector]), s[c.branch]) << c.effector;
        const std::vector<N3DNode*> got = FindPinBranchNodes(n, routes, s[c.effector]);
        ASSERT_EQ(got.size(), pins.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.pinBranches[i] < 0 ? nullptr : s[c.pinBranches[i]]) << c.effector << " pin " << i;
    }
}

TEST(N3DIKRoute, NestedPinsAndReducedSets) {
    TwoArmedSkeleton s;
    N3DNode* W = s[Root];
    // The flag goes to the pin nearer the root, wherever it stands in the list.
    EXPECT_EQ(MarkNestedPins(3, W, {s[RHand], s[Head], s[RShoulder]}), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(MarkNestedPins(3, W, {s[RShoulder], s[RHand], s[Head]}), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(MarkNestedPins(2, W, {s[Head], s[LHand]}), (std::vector<bool>{false, false}));
    // Only the first pair on one line is flagged.
    EXPECT_EQ(MarkNestedPins(4, W, {s[Head], s[Neck], s[LHand], s[LArm]}), (std::vector<bool>{false, true, false, false}));

    std::vector<N3DIKRoute> routes;
    std::vector<N3DNode*> reduced;
    BuildPinRoutes({s[RHand], s[Head]}, W, s[LFinger], routes);
    ReducePins(routes, s[LShoulder], reduced);
    EXPECT_EQ(s.Indices(reduced), (std::vector<int>{LShoulder})) << "two pins: the branch node alone";
    BuildPinRoutes({s[LFoot], s[LHand], s[RHand]}, W, s[Root], routes);
    // The three routes share just Root, which is the branch node. The two arm routes run on
    // together to Chest, so their joint is the node before it, Spine2.
    ReducePins(routes, FindIKBranchNode(3, routes, s[Root]), reduced);
    EXPECT_EQ(s.Indices(reduced), (std::vector<int>{LFoot, Spine2})) << "unpaired pins, then the joints";
    BuildPinRoutes({s[RHand], s[Head], s[LFoot]}, W, s[LFinger], routes);
    ReducePins(routes, s[LShoulder], reduced);
    EXPECT_EQ(s.Indices(reduced), (std::vector<int>{LShoulder})) << "no pair qualifies";
}

TEST(N3DIKRoute, SavedRotationsKeepTheirFirstEntry) {
    TwoArmedSkeleton s;
    std::vector<N3DIKRoute> routes;
    BuildPinRoutes({s[RHand], s[Head]}, s[Root], s[LFinger], routes);
    N3DIKPoseRotations saved;
    SavePoseRotations(routes, saved);
    // The route to RHand has 10 nodes. The one to Head shares its first 6, up to Chest, and adds
    // Neck and Head: 10 + 2 = 12.
    EXPECT_EQ(saved.size(), 12u);
    const Quatf before = s[Chest]->rotquat;
    s[Chest]->SetRotation(Quatf(0, 1, 0, 0));
    // A node already in the map keeps its entry, so the rotation from before the change survives.
    // Saving a new pose needs an empty map.
    SavePoseRotations(routes, saved);
    EXPECT_EQ(saved.size(), 12u);
    EXPECT_EQ(saved.at(s[Chest]), before);
}
