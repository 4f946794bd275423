/*
 * Checks how the multi-route solver turns one dragged body and a set of pins into pin routes,
 * bridge routes and pair records. Small hand-numbered trees give results that can be worked out on
 * paper, while seeded random trees are compared with answers from AskGraphOracle. A test chooses
 * pins, calls Prepare or Build with the dragged body, and then reads the solver's fields directly,
 * so these reads depend on that call having come first. The last test also follows the route infos
 * into the manager and sees them released by a reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "N3DIKTestBuilder.h"
#include "n3dcore/ik/N3DIKCcdRouteInfo.h"
#include "n3dcore/ik/N3DIKIkCcdMulti.h"
#include "n3dcore/ik/N3DIKIkCcdSingle.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/tools/N3DSelector.h"

using namespace N3DCore;
using namespace n3dtest;

namespace {

using Rig = IKRig;

// The bodies a route passes from its start to its end body; a closing hjoint past the end is left off.
std::vector<int> RouteBodies(const RandomTree& t, const N3DIKIkCcdSingle& r) {
    const N3DIKHjointList& h = r.routeInfo->GetHjoints();
    std::vector<int> out;
    if (h.empty()) return out;
    // An hjoint leads from its mate's body to its own body, so n hjoints in a row name n + 1
    // bodies. In kChain the closed route from 4 to 2 has hjoints on 3, 2 and 1, which gives 4, 3,
    // 2, 1; the last is not the end body and is popped, leaving 4, 3, 2.
    out.push_back(t.IndexOf(h[0]->mate->body));
    for (const N3DIKHjoint* x : h) out.push_back(t.IndexOf(x->body));
    if (out.back() != t.IndexOf(r.endBody)) out.pop_back();
    return out;
}

// 0 - 1 - 2 - 3 - 4 and 2 - 5.
const std::vector<int> kChain{-1, 0, 1, 2, 3, 2};

} // namespace

TEST(N3DIKIkCcdMulti, WithoutPinsNothingIsPrepared) {
    Rig r(1, kChain);
    // The skeleton root stands in as a pin for any other body; dragging the root itself has none.
    ASSERT_TRUE(r.Prepare(0));
    // Prepare returned true although it set nothing up, so its result alone does not tell whether
    // there is a dragged body to work with; draggedBody does.
    EXPECT_EQ(r.solver.draggedBody, nullptr);
    EXPECT_TRUE(r.solver.pinRoutes.empty());
    EXPECT_TRUE(r.solver.bodyMatrices.empty());
    ASSERT_TRUE(r.Prepare(4));
    EXPECT_EQ(r.solver.draggedBody, r.B(4));
    EXPECT_EQ(r.PinBodies(r.solver.usedPins), std::vector<int>{0});
    EXPECT_FALSE(r.solver.Prepare(nullptr, true));
    N3DNode stranger;
    EXPECT_FALSE(r.solver.Prepare(&stranger, true)) << "a node without a body";
}

TEST(N3DIKIkCcdMulti, APinOnTheWayToAnotherKeepsOnlyTheNearer) {
    Rig r(2, kChain);
    r.Select({0, 2});
    ASSERT_TRUE(r.Prepare(4));
    // The walk leaves 4 and meets 2 before 0, whatever the order of the selection. pins keeps
    // both, while usedPins drops 0, because the way 4 - 3 - 2 - 1 - 0 already passes the pin on 2.
    EXPECT_EQ(r.PinBodies(r.solver.pins), (std::vector<int>{2, 0})) << "in the order the walk meets them";
    EXPECT_EQ(r.PinBodies(r.solver.usedPins), std::vector<int>{2});
    ASSERT_EQ(r.solver.pinRoutes.size(), 1u);
    EXPECT_EQ(r.Ends(r.solver.pinRoutes), std::vector<int>{2});
    // One route: no bridges, no pairs, no shallowest branch.
    EXPECT_TRUE(r.solver.bridgeRoutes.empty());
    EXPECT_TRUE(r.solver.pairRecords.empty());
    EXPECT_EQ(r.solver.shallowestBranch, nullptr);
    // Reached from below, the pin's route is closed past it: its anchor is its reference.
    EXPECT_TRUE(r.solver.usedPins[0].useReference);
    // The route proper is 4 - 3 - 2, and the closing hjoint goes one step further to body 1. The
    // last hjoint's body is therefore not the pin; endBody is.
    EXPECT_EQ(r.solver.pinRoutes[0]->routeInfo->GetHjoints().back()->body, r.B(1));
}

TEST(N3DIKIkCcdMulti, TheSamePinsInAnotherOrderKeepTheRoutes) {
    Rig r(3, kChain);
    N3DIKBodyMatrixList set;
    for (int i = 0; i < 6; ++i) set.emplace_back(r.B(i));
    const std::vector<N3DIKBody*> pins{r.B(5), r.B(0)};
    // The ways 4 - 3 - 2 - 5 and 4 - 3 - 2 - 1 - 0 part at 2, so neither pin hides the other and
    // both get a route. Two routes form one pair, and one pair needs two bridges, one for either
    // direction.
    ASSERT_TRUE(r.solver.Build(r.B(4), &pins, &set, true));
    ASSERT_EQ(r.solver.pinRoutes.size(), 2u);
    const std::vector<N3DIKIkCcdSingle*> routes = r.solver.pinRoutes, bridges = r.solver.bridgeRoutes;
    EXPECT_EQ(bridges.size(), 2u);
    EXPECT_FALSE(r.solver.usedPins[1].useReference) << "pin 0 is reached from its child: no closing hjoint past it";
    const std::vector<N3DIKBody*> swapped{r.B(0), r.B(5)};
    // Set by hand as a marker: a rebuild clears it, so finding it still true after the next Build
    // shows that the old routes were kept. Equal route pointers alone would not prove that, since
    // freed memory can be handed out again at the same address.
    r.solver.splitPending = true;
    ASSERT_TRUE(r.solver.SamePins(r.B(4), &r.solver.pins));
    ASSERT_TRUE(r.solver.Build(r.B(4), &swapped, &set, false));
    EXPECT_EQ(r.solver.pinRoutes, routes);
    EXPECT_EQ(r.solver.bridgeRoutes, bridges);
    EXPECT_TRUE(r.solver.splitPending) << "not rebuilt";
    // The number of pins stays at two and just one body differs, so the comparison has to look at
    // the bodies and not only at the sizes.
    const std::vector<N3DIKBody*> other{r.B(5), r.B(1)};
    ASSERT_TRUE(r.solver.Build(r.B(4), &other, &set, false));
    EXPECT_FALSE(r.solver.splitPending) << "rebuilt";
    EXPECT_FALSE(r.solver.SamePins(r.B(3), &r.solver.pins)) << "another dragged body";
    EXPECT_FALSE(r.solver.SamePins(r.B(4), nullptr));
}

TEST(N3DIKIkCcdMulti, ThreeRoutesPartingAtOneBody) {
    // 0 dragged, 0 - 1 - 2 the shared stem, 2 parts to 3, 4 and 5 - 6.
    Rig r(4, std::vector<int>{-1, 0, 1, 2, 2, 2, 5});
    r.Select({3, 6, 4});
    ASSERT_TRUE(r.Prepare(0));
    // The selection was 3, 6, 4 but the routes end on 3, 4, 6. The pair and bridge indices used
    // below rest on this route order, not on the order of selection.
    EXPECT_EQ(r.Ends(r.solver.pinRoutes), (std::vector<int>{3, 4, 6}));
    ASSERT_EQ(r.solver.pairRecords.size(), 3u);
    for (const N3DIKBridgePair& p : r.solver.pairRecords) {
        EXPECT_EQ(p.branchPosition, 2);
        EXPECT_EQ(p.branch, r.B(2));
    }
    EXPECT_EQ(r.solver.pairRecords[0].firstEnd, r.B(3));
    EXPECT_EQ(r.solver.pairRecords[0].secondEnd, r.B(4));
    EXPECT_EQ(r.solver.pairRecords[2].secondEnd, r.B(6));
    // Distances count the steps from the branch to the pin: 2 - 5 - 6 makes 2, while 3 and 4 are
    // one step from the branch.
    EXPECT_EQ(r.solver.pairRecords[2].secondDistance, 2);
    EXPECT_EQ(r.solver.shallowestBranch, r.B(2));
    ASSERT_EQ(r.solver.bridgeRoutes.size(), 6u);
    for (const N3DIKIkCcdSingle* route : r.solver.pinRoutes) EXPECT_EQ(route->nearestBranch, r.B(2));
    // Pair k owns the bridges 2k and 2k + 1, first end to second end and then back. The pair (3,
    // 6) is pair 1, and 6 to 3 is its way back, hence bridge 2 * 1 + 1 = 3. Kinds 2 and 3 find the
    // same bridge here; the call with kind 3 also hands out the branch.
    N3DIKBody* branch = nullptr;
    // Pairs (3, 4), (3, 6), (4, 6), two bridges each.
    EXPECT_EQ(r.solver.FindRouteSolver(2, r.B(6), r.B(3), nullptr), r.solver.bridgeRoutes[3]);
    EXPECT_EQ(r.solver.FindRouteSolver(3, r.B(6), r.B(3), &branch), r.solver.bridgeRoutes[3]);
    EXPECT_EQ(branch, r.B(2));
    // Kind 1 looks among the pin routes, which run from the dragged body to a pin, so 0 to 4 is
    // found and 4 to 0 is not. Kind 4 and a null start body give nullptr as well.
    EXPECT_EQ(r.solver.FindRouteSolver(1, r.B(0), r.B(4), nullptr), r.solver.pinRoutes[1]);
    EXPECT_EQ(r.solver.FindRouteSolver(1, r.B(4), r.B(0), nullptr), nullptr);
    EXPECT_EQ(r.solver.FindRouteSolver(4, r.B(0), r.B(4), nullptr), nullptr);
    EXPECT_EQ(r.solver.FindRouteSolver(1, nullptr, r.B(4), nullptr), nullptr);
}

TEST(N3DIKIkCcdMulti, RoutesBridgesAndBranchesAgreeWithTheOracle) {
    // The rigs are held by pointer because dropped keeps their addresses: the vector may move its
    // elements as it grows, but the rigs themselves stay where they are until the end of the test.
    std::vector<std::unique_ptr<Rig>> rigs;
    std::vector<std::string> questions, mine;
    std::vector<std::pair<Rig*, int>> dropped;  // a rig and a pin left out, with the dragged body below
    std::vector<int> droppedDragged;
    for (int k = 0; k < 12; ++k) {
        // k * 7 modulo 21 can be just 0, 7 or 14, so the trees have 20, 27 or 34 bodies. want
        // follows the same cycle, which pairs these sizes with 2, 3 and 4 pins.
        const int n = 20 + (k * 7) % 21;
        rigs.push_back(std::make_unique<Rig>(uint32_t(k) * 2654435761u + 5u, n));
        Rig& r = *rigs.back();
        std::mt19937 rng{uint32_t(k) + 100u};
        const int dragged = int(rng() % uint32_t(n));
        std::vector<int> pins;
        const int want = 2 + k % 3;
        // The dragged body and repeated numbers are drawn again. The loop comes to an end because
        // a tree has at least 20 bodies and at most 4 pins are wanted.
        while (int(pins.size()) < want) {
            const int p = int(rng() % uint32_t(n));
            if (p != dragged && std::find(pins.begin(), pins.end(), p) == pins.end()) pins.push_back(p);
        }
        r.Select(pins);
        ASSERT_TRUE(r.Prepare(dragged)) << "rig " << k;
        const std::string e = r.t.Edges();
        EXPECT_EQ(r.solver.pinRoutes.size(), r.solver.usedPins.size());
        for (const N3DIKIkCcdSingle* route : r.solver.pinRoutes) {
            EXPECT_EQ(route->kind, 1);
            // questions and mine grow in step: entry k of one is compared with the answer to entry
            // k of the other, so a push to one needs a push to the other.
            questions.push_back("path " + e + " " + std::to_string(dragged) + " " + std::to_string(r.t.IndexOf(route->endBody)));
            mine.push_back(Join(RouteBodies(r.t, *route)));
        }
        for (int p : pins) {
            const std::vector<int> used = r.PinBodies(r.solver.usedPins);
            if (std::find(used.begin(), used.end(), p) == used.end()) {
                dropped.push_back({&r, p});
                droppedDragged.push_back(dragged);
            }
        }
        for (const N3DIKIkCcdSingle* bridge : r.solver.bridgeRoutes) {
            EXPECT_EQ(bridge->kind, 2);
            questions.push_back("path " + e + " " + std::to_string(r.t.IndexOf(bridge->startBody)) + " " +
                                std::to_string(r.t.IndexOf(bridge->endBody)));
            mine.push_back(Join(RouteBodies(r.t, *bridge)));
        }
        EXPECT_EQ(r.solver.bridgeRoutes.size(), 2 * r.solver.pairRecords.size());
        for (const N3DIKBridgePair& p : r.solver.pairRecords) {
            questions.push_back("part " + e + " " + std::to_string(dragged) + " " + std::to_string(r.t.IndexOf(p.firstEnd)) +
                                " " + std::to_string(r.t.IndexOf(p.secondEnd)));
            mine.push_back(std::to_string(p.branchPosition) + " " + std::to_string(r.t.IndexOf(p.branch)) + " " +
                           std::to_string(p.firstDistance) + " " + std::to_string(p.secondDistance));
        }
    }
    // A pin left out has another pin on its way.
    const size_t firstDropped = questions.size();
    // These questions have no partner in mine. They must come after the others, so that
    // firstDropped separates the answers compared directly from those that are searched for a pin
    // on the way.
    for (size_t k = 0; k < dropped.size(); ++k)
        questions.push_back("path " + dropped[k].first->t.Edges() + " " + std::to_string(droppedDragged[k]) + " " +
                            std::to_string(dropped[k].second));
    const std::vector<std::string> answers = AskGraphOracle(questions);
    ASSERT_EQ(answers.size(), questions.size());
    for (size_t k = 0; k < firstDropped; ++k) EXPECT_EQ(mine[k], answers[k]) << questions[k];
    // Without a dropped pin the loop below would have nothing to check and the test would pass
    // without saying anything about them.
    EXPECT_FALSE(dropped.empty()) << "some pins should lie on the way to others";
    for (size_t k = 0; k < dropped.size(); ++k) {
        Rig& r = *dropped[k].first;
        std::istringstream path(answers[firstDropped + k]);
        std::vector<int> bodies;
        for (int b; path >> b;) bodies.push_back(b);
        bool another = false;
        // Both ends of the path are skipped. The last body is the dropped pin itself, which is
        // still listed in pins, so including it would make the check succeed every time. Writing i
        // + 1 < size() also keeps an empty path from wrapping below zero.
        for (size_t i = 1; i + 1 < bodies.size(); ++i)
            for (const N3DIKRootEntry& pin : r.solver.pins) another = another || r.t.IndexOf(pin.body) == bodies[i];
        EXPECT_TRUE(another) << "pin " << dropped[k].second << " was left out with no pin on its way";
    }
}

TEST(N3DIKIkCcdMulti, CommonRouteStartOfTwoRoutes) {
    Rig r(6, kChain);
    N3DIKBodyMatrixList set;
    for (int i = 0; i < 6; ++i) set.emplace_back(r.B(i));
    const std::vector<N3DIKBody*> pins{r.B(0), r.B(5)};
    ASSERT_TRUE(r.solver.Build(r.B(4), &pins, &set, true));
    ASSERT_EQ(r.solver.pinRoutes.size(), 2u);
    N3DIKBody* branch = nullptr;
    int32_t position = -1, da = -1, db = -1;
    N3DIKHjointList there, back;
    // Seen from the dragged body the routes share 4 - 3 - 2, so the branch is at position 2. The
    // two lists receive the ways between the pins, one for either direction.
    ASSERT_TRUE(N3DIKCommonRouteStart(r.solver.pinRoutes[0], r.solver.pinRoutes[1], &branch, &position, &da, &db,
                                      &there, &back));
    EXPECT_EQ(branch, r.B(2));
    EXPECT_EQ(position, 2);
    EXPECT_EQ(da, 2);  // 2 - 1 - 0
    EXPECT_EQ(db, 1);  // 2 - 5
    // 0 to 5: up 0 - 1 - 2 and down to 5, which is closed on its parent side (the route's own last hjoint).
    N3DIKIkCcdSingle forth(2, r.B(0), r.B(5), &r.ik);
    ASSERT_TRUE(forth.SetRoute(&there));
    EXPECT_EQ(RouteBodies(r.t, forth), (std::vector<int>{0, 1, 2, 5}));
    EXPECT_EQ(there.size(), 3u);
    // 5 to 0: ends on the root, closed by its first kind-1 hjoint, the route's own last one.
    N3DIKIkCcdSingle returning(2, r.B(5), r.B(0), &r.ik);
    ASSERT_TRUE(returning.SetRoute(&back));
    EXPECT_EQ(RouteBodies(r.t, returning), (std::vector<int>{5, 2, 1, 0}));
    EXPECT_EQ(back.size(), 3u);
    EXPECT_EQ(r.solver.pairRecords[0].branch, r.B(2));
    // A bridge's branchDistance is counted from the branch to the bridge's own end: 0 to 5 ends
    // one step past body 2, and 5 to 0 ends two steps past it.
    EXPECT_EQ(r.solver.bridgeRoutes[0]->branchDistance, 1);
    EXPECT_EQ(r.solver.bridgeRoutes[1]->branchDistance, 2);
    EXPECT_FALSE(N3DIKCommonRouteStart(r.solver.pinRoutes[0], nullptr, &branch, &position, &da, &db, nullptr, nullptr));
    N3DIKIkCcdSingle bare(1, r.B(4), r.B(0), &r.ik);
    EXPECT_FALSE(N3DIKCommonRouteStart(&bare, r.solver.pinRoutes[1], &branch, &position, &da, &db, nullptr, nullptr));
}

TEST(N3DIKIkCcdMulti, SplitBodiesOfTwoRoutes) {
    // 0 - 1 - 2 - 3 with 3 parting to 4 and 5; dragged 0, pins 4 and 5.
    Rig r(7, std::vector<int>{-1, 0, 1, 2, 3, 3});
    r.Select({4, 5});
    ASSERT_TRUE(r.Prepare(0));
    ASSERT_EQ(r.solver.shallowestBranch, r.B(3));
    // The list starts with a body in it to show that FindSplitBodies empties it first. The result
    // is true even when no split body is found, so a caller has to test the list too.
    std::vector<N3DIKBody*> out{r.B(0)};
    EXPECT_TRUE(r.solver.FindSplitBodies(out));
    EXPECT_TRUE(out.empty()) << "no body of kind 2";
    r.B(3)->kind = 2;  // the branch itself is not tested
    r.B(1)->kind = 2;
    EXPECT_TRUE(r.solver.FindSplitBodies(out));
    EXPECT_EQ(out, std::vector<N3DIKBody*>{r.B(1)});
    r.B(2)->kind = 2;
    EXPECT_TRUE(r.solver.FindSplitBodies(out));
    EXPECT_EQ(out, std::vector<N3DIKBody*>{r.B(2)}) << "the first met from the branch";
    // The walk goes from the branch 3 towards the dragged body, looks at 2 and then 1, and stops
    // before 0. A kind of 2 on body 0 thus changes nothing.
    r.B(0)->kind = 2;
    r.B(1)->kind = r.B(2)->kind = 1;
    EXPECT_TRUE(r.solver.FindSplitBodies(out));
    EXPECT_TRUE(out.empty()) << "the dragged body is never a split body";

    Rig one(7, kChain);
    // A single pin gives a single route and no shallowest branch to walk from, and this is
    // reported as false rather than as an empty list.
    one.Select({5});
    ASSERT_TRUE(one.Prepare(4));
    EXPECT_FALSE(one.solver.FindSplitBodies(out));
}

TEST(N3DIKIkCcdMulti, SplitBodiesOfThreeRoutes) {
    // 0 dragged - 1 - 2 (shallowest), 2 - 3 the third pin; 2 - 4 - 5 - 6, and 6 parts to the pins 7 and 8.
    Rig r(8, std::vector<int>{-1, 0, 1, 2, 2, 4, 5, 6, 6});
    r.Select({7, 8, 3});
    ASSERT_TRUE(r.Prepare(0));
    ASSERT_EQ(r.Ends(r.solver.pinRoutes), (std::vector<int>{3, 7, 8}));
    ASSERT_EQ(r.solver.shallowestBranch, r.B(2));
    EXPECT_EQ(r.solver.pinRoutes[0]->nearestBranch, r.B(2));
    EXPECT_EQ(r.solver.pinRoutes[1]->nearestBranch, r.B(6));
    EXPECT_EQ(r.solver.pinRoutes[2]->nearestBranch, r.B(6));
    std::vector<N3DIKBody*> out;
    // Pins 7 and 8 part at 6, deeper than the branch 2 where pin 3 leaves. The walk from 6 towards
    // 2 looks at 5 and 4; a split body there concerns 7 and 8 alone, so pin 3 is listed ahead of
    // it.
    r.B(5)->kind = 2;
    EXPECT_TRUE(r.solver.FindSplitBodies(out));
    EXPECT_EQ(out, (std::vector<N3DIKBody*>{r.B(3), r.B(5)})) << "the uninvolved pin, then the split body";
    r.B(5)->kind = 1;
    r.B(4)->kind = 2;
    EXPECT_TRUE(r.solver.FindSplitBodies(out));
    EXPECT_EQ(out, (std::vector<N3DIKBody*>{r.B(3), r.B(4)}));
    // The walk stops at the shallowest branch; with no split body the two-route walk from it decides.
    r.B(4)->kind = 1;
    // Body 2 ends the first walk and starts the second, and neither tests it, so its kind has no
    // effect. The second walk then looks at 1, and its result comes without pin 3.
    r.B(2)->kind = 2;
    EXPECT_TRUE(r.solver.FindSplitBodies(out));
    EXPECT_TRUE(out.empty());
    r.B(1)->kind = 2;
    EXPECT_TRUE(r.solver.FindSplitBodies(out));
    EXPECT_EQ(out, std::vector<N3DIKBody*>{r.B(1)});
}

TEST(N3DIKIkCcdMulti, FramesComeFromTheBodiesAndClearGoesThroughTheManager) {
    Rig r(9, 25);
    r.Select({3, 17, 22});
    ASSERT_TRUE(r.Prepare(11));
    ASSERT_FALSE(r.solver.pinRoutes.empty());
    EXPECT_EQ(r.solver.matrixIndex.size(), r.solver.bodyMatrices.size());
    for (const N3DIKBodyMatrix& m : r.solver.bodyMatrices) {
        // The index holds the addresses of the records in bodyMatrices, not copies, so it has to
        // be rebuilt whenever those records move.
        EXPECT_EQ(r.solver.matrixIndex.at(m.body), &m);
        EXPECT_EQ(m.matrix, m.body->node->GetWorldMatrix());
    }
    for (const N3DIKIkCcdSingle* route : r.solver.pinRoutes) {
        const N3DIKHjointList& h = route->routeInfo->GetHjoints();
        for (size_t i = 0; i < h.size(); ++i)
            EXPECT_EQ(route->currentFrames[i][3][1], double(h[i]->mate->body->worldMatrix[3][1])) << "frame " << i;
    }
    // A turned joint shows after RefreshFrames.
    r.t.nodes[11]->SetTranslation(r.t.nodes[11]->trans + V3f(0, 1, 0));
    // The node's new position has to pass through two copies, first the body's record and then the
    // route's frames. Frame 0 of a pin route belongs to the dragged body, here 11, which is why it
    // shows the move.
    r.solver.RefreshFrames();
    EXPECT_EQ(r.solver.matrixIndex.at(r.B(11))->matrix, r.t.nodes[11]->GetWorldMatrix());
    EXPECT_EQ(r.solver.pinRoutes[0]->currentFrames[0][3][1], double(r.t.nodes[11]->GetWorldMatrix()[3][1]));

    EXPECT_FALSE(r.ik.GetRouteInfos().empty());
    ASSERT_TRUE(r.ik.ResetMultiSolvers());
    EXPECT_EQ(r.solver.draggedBody, nullptr);
    EXPECT_TRUE(r.solver.pins.empty());
    EXPECT_TRUE(r.solver.pinRoutes.empty());
    EXPECT_TRUE(r.solver.bridgeRoutes.empty());
    EXPECT_TRUE(r.solver.matrixIndex.empty());
    EXPECT_TRUE(r.solver.routeGroup.GetRoutes().empty());
    EXPECT_TRUE(r.ik.GetRouteInfos().empty()) << "every route's info released";
}
