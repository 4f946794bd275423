/*
 * Checks how a route of hjoints is turned into segment sets and stiffness records, and how the
 * manager creates, counts and deletes the infos that hold them. Segment k holds the bodies beyond
 * hjoint k that are not beyond hjoint k - 1; the records list the hjoints from least to most stiff
 * with their shares. Random and long trees are compared with an external oracle, skeletons with
 * loops with a plain walk, and small cases with numbers worked out by hand. The remaining tests
 * cover failed builds, lookups and lifetime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "N3DIKTestBuilder.h"
#include "n3dcore/ik/N3DIKCcdRouteInfo.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKRouteGroup.h"

using namespace N3DCore;
using namespace n3dtest;

namespace {

// Body sets hold pointers, whose order changes from run to run, so the bodies are turned into tree
// indices and sorted before they are compared as text. Sets are parted by a bar and indices by
// commas: {3}, {2}, {1, 0} reads 3|2|0,1.
std::string SegmentsText(const N3DIKCcdRouteInfo& info, const RandomTree& t) {
    std::string s;
    const auto& sets = info.GetSegmentSets();
    for (size_t k = 0; k < sets.size(); ++k) {
        std::vector<int> ids;
        for (N3DIKBody* b : sets[k]) ids.push_back(t.IndexOf(b));
        std::sort(ids.begin(), ids.end());
        s += (k ? "|" : "") + Join(ids, ",");
    }
    return s;
}

// Writes the records in stiffness order. The index is left out, so the order among equally stiff
// hjoints does not count in the comparison with the oracle.
std::string SharesText(const N3DIKCcdRouteInfo& info) {
    std::string s;
    for (const N3DIKSortedStiffness& r : info.GetStiffness())
        s += (s.empty() ? "" : " ") + Bits(r.stiffness) + ":" + Bits(r.share) + ":" + Bits(r.reciprocal);
    return s;
}

} // namespace

TEST(N3DIKCcdRouteInfo, SegmentSetsAndSharesAgreeWithTheOracle) {
    const int sizes[] = {2, 3, 6, 9, 14, 22, 35, 60};
    std::vector<std::unique_ptr<RandomTree>> trees;
    std::vector<std::string> questions, mine, what;
    N3DIKIkManager manager;
    // Queues two questions for the oracle, with this code's answers beside them. An ASSERT leaves
    // only the lambda, and all of them stand before the first push, so questions, mine and what
    // stay in step even when one fails.
    auto ask = [&](RandomTree& t, int from, int to, bool reversed) {
        const int n = int(t.nodes.size());
        N3DIKRouteGroup group;
        // A tree has exactly one route between two different bodies.
        ASSERT_EQ(group.BuildRoutes(t.Body(from), t.Body(to)), 1);
        // A copy, so that reversing it leaves the group's own route alone.
        N3DIKHjointList route = *group.GetRoutes()[0];
        if (reversed) std::reverse(route.begin(), route.end());
        N3DIKCcdRouteInfo* info = manager.CreateCcdRouteInfo(&route);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUseCount(), 1);
        EXPECT_EQ(info->GetHjoints(), route);
        ASSERT_EQ(info->GetSegmentSets().size(), route.size());
        ASSERT_EQ(info->GetStiffness().size(), route.size());

        std::string seg = "seg " + t.Edges();
        std::string shares = "shares";
        // Each hjoint goes to the oracle as its own body and its mate's body, which fixes the
        // direction in which the joint is crossed.
        for (N3DIKHjoint* h : route) {
            seg += " " + std::to_string(t.IndexOf(h->body)) + "," + std::to_string(t.IndexOf(h->mate->body));
            shares += " " + HexFloat(h->GetStiffness());
        }
        questions.push_back(seg);
        mine.push_back(SegmentsText(*info, t));
        what.push_back("segment sets of a route of a tree of " + std::to_string(n));
        questions.push_back(shares);
        mine.push_back(SharesText(*info));
        what.push_back("stiffness order of a tree of " + std::to_string(n));

        // Each record names the hjoint whose stiffness it carries; least stiff first.
        const auto& records = info->GetStiffness();
        std::set<int32_t> indices;
        for (size_t j = 0; j < records.size(); ++j) {
            EXPECT_EQ(records[j].stiffness, route[size_t(records[j].index)]->GetStiffness());
            indices.insert(records[j].index);
            if (j) {
                EXPECT_LE(records[j - 1].stiffness, records[j].stiffness);
            }
        }
        // As many different indices as hjoints: the records are a permutation of the route, with
        // none missing or doubled.
        EXPECT_EQ(indices.size(), route.size());
        EXPECT_EQ(records.back().reciprocal, 1.0f);
        // Gives back the one use that creation counted. That deletes the info, which the check for
        // an empty manager after all the questions relies on.
        info->Release();
    };
    for (int n : sizes) {
        for (uint32_t variant = 0; variant < 3; ++variant) {
            trees.push_back(std::make_unique<RandomTree>(uint32_t(n) * 31u + variant, n));
            RandomTree& t = *trees.back();
            // The stiffness cycles through 0, 0.25 and 0.5. These are exact in a float, so the
            // ties are true ties.
            if (variant == 2) {
                // Ties and stiffness-0 joints.
                for (size_t i = 1; i < t.nodes.size(); ++i) t.nodes[i]->rotstiffness = float(i % 3) * 0.25f;
            }
            // A fixed seed with a plain remainder picks the same bodies under every standard
            // library, which the standard distributions do not promise.
            std::mt19937 rng(uint32_t(n) * 977u + variant);
            const int from = int(rng() % uint32_t(n));
            int to = int(rng() % uint32_t(n));
            // A route needs two different bodies; the next index is taken, wrapping round: with n
            // = 2 and from = 1, to becomes 0.
            if (to == from) to = (from + 1) % n;
            ask(t, from, to, false);
        }
    }
    // Long routes, from the far end, from the root and from the middle: a bare chain, a chain with a leaf on every joint
    // and a deep tree with side branches, so that routes run past many blocks of stiffness sums.
    const std::vector<std::pair<int, int (*)(int, std::mt19937&)>> shapes = {
        {150, [](int i, std::mt19937&) { return i - 1; }},
        {201, [](int i, std::mt19937&) { return i % 2 ? i - 1 : i - 2; }},
        {240, [](int i, std::mt19937& rng) { return std::max(0, i - 1 - int(rng() % 3u)); }},
    };
    for (const auto& [n, parentOf] : shapes) {
        std::mt19937 rng(static_cast<uint32_t>(n));
        std::vector<int> shape(size_t(n), -1);
        // Each parent has a smaller index than its child, and body 0 stays the root with -1. In
        // the shape of 201, even bodies form the spine and odd ones are leaves: 3 and 4 both hang
        // on 2, so the route from 200 to 0 has 100 joints.
        for (int i = 1; i < n; ++i) shape[size_t(i)] = parentOf(i, rng);
        trees.push_back(std::make_unique<RandomTree>(uint32_t(n) * 7u, shape));
        RandomTree& t = *trees.back();
        ask(t, n - 1, 0, false);
        ask(t, 0, n - 1, false);
        ask(t, n / 2, n - 1, false);
        // Far sides that shrink along the list: no walk can step over the last one.
        ask(t, n - 1, 0, true);
    }
    EXPECT_TRUE(manager.GetRouteInfos().empty()) << "released infos are deleted";
    const std::vector<std::string> answers = AskGraphOracle(questions);
    ASSERT_EQ(answers.size(), questions.size());
    // The answers come back in the order of the questions, so one index serves all the lists.
    for (size_t k = 0; k < answers.size(); ++k) EXPECT_EQ(mine[k], answers[k]) << what[k] << ": " << questions[k];
}

TEST(N3DIKCcdRouteInfo, OnASkeletonWithLoopsTheSegmentsAreTheDifferencesOfTheWalks) {
    // Rings round loops do not nest as a tree's do; each segment must still be what the wall-follow walk
    // beyond its hjoint meets and the walk beyond the hjoint before it does not.
    CyclicSkeleton c;
    // Collects the bodies on the far side of h: the walk starts at the mate and stops when it
    // comes back to h or runs out.
    auto beyond = [](N3DIKHjoint* h) {
        N3DIKBodySet t;
        N3DIKWallFollowHjointIterator walk(h->mate);
        for (N3DIKHjoint* x = walk.GetCurrent(); x && x != h; x = walk.Next()) t.insert(x->body);
        return t;
    };
    int routes = 0;
    for (int f = 0; f < CyclicSkeleton::kBodies; ++f) {
        for (int to = 0; to < CyclicSkeleton::kBodies; ++to) {
            if (f == to) continue;
            N3DIKRouteGroup group;
            group.BuildRoutes(c.b[f], c.b[to]);
            for (const auto& found : group.GetRoutes()) {
                for (bool reversed : {false, true}) {
                    N3DIKHjointList route = *found;
                    if (reversed) std::reverse(route.begin(), route.end());
                    SCOPED_TRACE(std::to_string(f) + " to " + std::to_string(to) + (reversed ? ", reversed" : ""));
                    // Has no manager and lives on the stack, so it is built directly and never
                    // released.
                    N3DIKCcdRouteInfo info(nullptr);
                    ASSERT_TRUE(info.MakeCcdRouteInfo(&route));
                    ASSERT_EQ(info.GetSegmentSets().size(), route.size());
                    // Empty at first, so segment 0 is everything beyond the first hjoint. Later it
                    // holds the previous walk alone, not the union of all earlier ones. With walks
                    // {3}, {2}, {2, 3} the segments are {3}, {2}, {3}: a body may turn up again.
                    N3DIKBodySet last;
                    for (size_t k = 0; k < route.size(); ++k) {
                        const N3DIKBodySet t = beyond(route[k]);
                        N3DIKBodySet expected;
                        // set_difference needs both ranges sorted alike, which two body sets are.
                        std::set_difference(t.begin(), t.end(), last.begin(), last.end(),
                                            std::inserter(expected, expected.end()));
                        EXPECT_EQ(info.GetSegmentSets()[k], expected) << "segment " << k;
                        last = t;
                    }
                    ++routes;
                }
            }
        }
    }
    // Without this the loops above would pass even if no route had been found.
    EXPECT_GT(routes, 60) << "the loops give several routes between most pairs";
}

TEST(N3DIKCcdRouteInfo, TheWorkedExampleOfThreeJoints) {
    // A chain 0 - 1 - 2 - 3 with stiffness 0.33, 0.5, 0.2 on the three joints, the route from 3 to 0.
    RandomTree t(3, 1);
    N3DNode* n1 = new N3DNode;
    N3DNode* n2 = new N3DNode;
    N3DNode* n3 = new N3DNode;
    t.root->AddChild(n1);
    n1->AddChild(n2);
    n2->AddChild(n3);
    for (N3DNode* n : {n1, n2, n3}) n->isskeleton = true;
    n3->rotstiffness = 0.33f;
    n2->rotstiffness = 0.5f;
    n1->rotstiffness = 0.2f;
    N3DIKSkeleton s;
    // The chain was hung on the root after the tree had been made, so it needs a skeleton of its
    // own, built once the nodes are linked and marked.
    BuildSkeleton(t.root.get(), s);
    N3DIKRouteGroup group;
    ASSERT_EQ(group.BuildRoutes(s.FindBody(n3), s.FindBody(t.root.get())), 1);
    N3DIKIkManager manager;
    N3DIKCcdRouteInfo* info = manager.CreateCcdRouteInfo(group.GetRoutes()[0].get());
    ASSERT_NE(info, nullptr);
    const auto& r = info->GetStiffness();
    ASSERT_EQ(r.size(), 3u);
    // The route meets 0.33, 0.5 and 0.2 in this order; sorted, they are 0.2 (index 2), 0.33 (index
    // 0) and 0.5 (index 1).
    EXPECT_EQ(r[0].index, 2);
    EXPECT_EQ(r[1].index, 0);
    EXPECT_EQ(r[2].index, 1);
    // A share is the stiffness over the sum from its own record to the last: 0.2 / (0.2 + 0.33 +
    // 0.5), then 0.33 / (0.33 + 0.5), then 0.5 / 0.5.
    EXPECT_FLOAT_EQ(r[0].share, 0.2f / 1.03f);
    EXPECT_FLOAT_EQ(r[1].share, 0.33f / 0.83f);
    EXPECT_EQ(r[2].share, 1.0f);
    // The reciprocal is one over the number of records from this one on: 1/3, 1/2, 1.
    EXPECT_EQ(r[0].reciprocal, 1.0f / 3.0f);
    EXPECT_EQ(r[1].reciprocal, 0.5f);
    EXPECT_EQ(r[2].reciprocal, 1.0f);
    // The bodies each joint moves that the one before it does not.
    const auto& sets = info->GetSegmentSets();
    // Beyond the three joints lie {3}, {3, 2} and {3, 2, 1}; the differences leave one body each.
    // The root's body is the target and lies beyond none of them.
    EXPECT_EQ(sets[0], N3DIKBodySet({s.FindBody(n3)}));
    EXPECT_EQ(sets[1], N3DIKBodySet({s.FindBody(n2)}));
    EXPECT_EQ(sets[2], N3DIKBodySet({s.FindBody(n1)}));
    info->Release();
}

TEST(N3DIKCcdRouteInfo, JointsWithoutStiffnessShareEvenly) {
    RandomTree t(8, 5);
    for (N3DNode* n : t.nodes) n->rotstiffness = 0.0f;
    t.nodes[1]->rotstiffness = 0.4f;
    N3DIKHjointList route;
    // The hjoints are picked body by body, not by a route search: the build asks for mated
    // hjoints, not for a connected path.
    for (int i = 1; i < 5; ++i) route.push_back(t.Body(i)->firstHjoint->mate);
    N3DIKCcdRouteInfo info(nullptr);
    ASSERT_TRUE(info.MakeCcdRouteInfo(&route));
    const auto& r = info.GetStiffness();
    ASSERT_EQ(r.size(), 4u);
    // Three stiffness-0 joints sort first; from each of them on, the sum still holds the 0.4.
    EXPECT_EQ(r[0].share, 0.0f);
    // The only stiff joint sorts last, where the sum is its own stiffness: 0.4 / 0.4 = 1.
    EXPECT_EQ(r[3].stiffness, 0.4f);
    EXPECT_EQ(r[3].share, 1.0f);
    for (N3DNode* n : t.nodes) n->rotstiffness = 0.0f;
    // The same info and hjoints are built again: stiffness is read from the nodes at each build,
    // and the new records replace the old.
    ASSERT_TRUE(info.MakeCcdRouteInfo(&route));
    // A share of 0 / 0 is avoided by falling back to the reciprocal, here 1/4, 1/3, 1/2 and 1.
    for (const N3DIKSortedStiffness& x : info.GetStiffness()) EXPECT_EQ(x.share, x.reciprocal) << "a zero sum";
}

TEST(N3DIKCcdRouteInfo, OneHjointAndEqualBodySets) {
    RandomTree t(17, 7);
    N3DIKHjoint* h = t.Body(4)->firstHjoint->mate;  // the end on the parent, towards body 4
    N3DIKHjointList one{h};
    N3DIKCcdRouteInfo info(nullptr);
    ASSERT_TRUE(info.MakeCcdRouteInfo(&one));
    // The expected set is gathered without any hjoint walk: node 4 and all its descendants, taken
    // from the node tree.
    std::set<N3DIKBody*> far;
    std::vector<N3DNode*> todo{t.nodes[4]};
    while (!todo.empty()) {
        N3DNode* n = todo.back();
        todo.pop_back();
        far.insert(t.skeleton.FindBody(n));
        for (N3DNode* c : n->GetChildren()) todo.push_back(c);
    }
    ASSERT_EQ(info.GetSegmentSets().size(), 1u);
    EXPECT_EQ(info.GetSegmentSets()[0], far);
    ASSERT_EQ(info.GetStiffness().size(), 1u);
    EXPECT_EQ(info.GetStiffness()[0].share, 1.0f);
    EXPECT_EQ(info.GetStiffness()[0].reciprocal, 1.0f);

    N3DIKHjointList twice{h, h};
    ASSERT_TRUE(info.MakeCcdRouteInfo(&twice));
    ASSERT_EQ(info.GetSegmentSets().size(), 2u);
    EXPECT_EQ(info.GetSegmentSets()[0], far);
    // The second walk covers the same bodies as the first, so nothing is left for its segment.
    EXPECT_TRUE(info.GetSegmentSets()[1].empty());
}

TEST(N3DIKCcdRouteInfo, ANullOrUnmatedHjointFailsTheWholeBuild) {
    RandomTree t(4, 6);
    N3DIKHjointList good{t.Body(5)->firstHjoint, t.Body(3)->firstHjoint};
    N3DIKCcdRouteInfo info(nullptr);
    ASSERT_TRUE(info.MakeCcdRouteInfo(&good));
    N3DIKHjointList broken{t.Body(5)->firstHjoint, nullptr, t.Body(3)->firstHjoint};
    // The null comes after a valid hjoint and after a successful build; neither the partial result
    // nor the earlier content may survive.
    EXPECT_FALSE(info.MakeCcdRouteInfo(&broken));
    EXPECT_TRUE(info.GetHjoints().empty());
    EXPECT_TRUE(info.GetSegmentSets().empty());
    EXPECT_TRUE(info.GetStiffness().empty());

    // A default-constructed hjoint has no mate, so there is no far side to walk.
    N3DIKHjoint unmated;
    ASSERT_TRUE(info.MakeCcdRouteInfo(&good));
    N3DIKHjointList lonely{t.Body(5)->firstHjoint, &unmated};
    EXPECT_FALSE(info.MakeCcdRouteInfo(&lonely));
    EXPECT_TRUE(info.GetHjoints().empty());

    // Nothing to build from leaves the info as it was.
    ASSERT_TRUE(info.MakeCcdRouteInfo(&good));
    N3DIKHjointList none;
    EXPECT_FALSE(info.MakeCcdRouteInfo(&none));
    EXPECT_FALSE(info.MakeCcdRouteInfo(nullptr));
    // Null and empty lists are turned down before anything is cleared, unlike a list with a bad
    // hjoint in it.
    EXPECT_EQ(info.GetHjoints().size(), 2u);
}

TEST(N3DIKCcdRouteInfo, GetJointInRouteOrderAndStiffnessOrder) {
    RandomTree t(9, 5);
    t.nodes[1]->rotstiffness = 0.9f;
    t.nodes[2]->rotstiffness = 0.1f;
    t.nodes[3]->rotstiffness = 0.5f;
    // Route order has stiffness 0.9, 0.1, 0.5, so stiffness order visits route positions 1, 2, 0.
    N3DIKHjointList route{t.Body(1)->firstHjoint, t.Body(2)->firstHjoint, t.Body(3)->firstHjoint};
    N3DIKCcdRouteInfo info(nullptr);
    ASSERT_TRUE(info.MakeCcdRouteInfo(&route));
    const auto& r = info.GetStiffness();

    struct Case {
        int32_t position;
        bool stiffnessOrder, reciprocal;
        float weightIn;
        bool result;
        N3DIKHjoint* hjoint;
        int32_t index;
        float weightOut;
    };
    // In route order a weight of 0 stays 0 and another value, even -3, becomes 1. In stiffness
    // order the weight is the record's share or, if asked for, its reciprocal. The reciprocal flag
    // alone also selects stiffness order: position 2 then gives route position 0 and weight 1,
    // although 0 went in.
    const Case cases[] = {
        {0, false, false, 0.7f, true, route[0], 0, 1.0f},
        {2, false, false, 0.0f, true, route[2], 2, 0.0f},
        {1, false, false, -3.0f, true, route[1], 1, 1.0f},
        {0, true, false, 0.7f, true, route[1], 1, r[0].share},
        {1, true, true, 0.7f, true, route[2], 2, r[1].reciprocal},
        {2, false, true, 0.0f, true, route[0], 0, 1.0f},
        {3, false, false, 0.7f, false, nullptr, -7, 0.7f},
        {-1, true, false, 0.7f, false, nullptr, -7, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position) + (c.stiffnessOrder ? " by stiffness" : "") +
                     (c.reciprocal ? " reciprocal" : ""));
        // Marker values that no lookup returns; the pointer is only compared, never followed.
        N3DIKHjoint* h = reinterpret_cast<N3DIKHjoint*>(1);
        int32_t index = -7;
        float weight = c.weightIn;
        EXPECT_EQ(info.GetJoint(c.position, c.stiffnessOrder, c.reciprocal, &h, &index, &weight), c.result);
        if (c.result) {
            EXPECT_EQ(h, c.hjoint);
        } else {
            EXPECT_EQ(h, reinterpret_cast<N3DIKHjoint*>(1)) << "outs untouched";
        }
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(weight, c.weightOut);
    }
    N3DIKHjoint* h = nullptr;
    int32_t index = 0;
    // The weight may be left out, but the hjoint and the index must both have somewhere to go.
    EXPECT_TRUE(info.GetJoint(0, true, false, &h, &index, nullptr));
    EXPECT_FALSE(info.GetJoint(0, false, false, nullptr, &index, nullptr));
    EXPECT_FALSE(info.GetJoint(0, false, false, &h, nullptr, nullptr));
    EXPECT_EQ(info.HjointAt(2), route[2]);
    EXPECT_EQ(info.HjointAt(3), nullptr);
    EXPECT_EQ(info.HjointAt(-1), nullptr);
    N3DIKCcdRouteInfo empty(nullptr);
    EXPECT_FALSE(empty.GetJoint(0, false, false, &h, &index, nullptr));
}

TEST(N3DIKCcdRouteInfo, AFailedBuildIsReportedOnTheLog) {
    RandomTree t(2, 3);
    N3DIKIkManager manager;
    N3DIKHjointList empty;
    // googletest allows one stderr capture at a time, so each one is read back before the next
    // begins.
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager.CreateCcdRouteInfo(&empty), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MakeCcdRouteInfo( pHjointPVec ) failure\n");
    N3DIKHjointList broken{t.Body(1)->firstHjoint, nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager.CreateCcdRouteInfo(&broken), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MakeCcdRouteInfo( pHjointPVec ) failure\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager.CreateCcdRouteInfo(nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no list: nothing to report";
    // An info whose build failed does not stay in the manager's list.
    EXPECT_TRUE(manager.GetRouteInfos().empty());
}

TEST(N3DIKCcdRouteInfo, UsesAndRelease) {
    RandomTree t(6, 4);
    N3DIKIkManager manager;
    N3DIKHjointList route{t.Body(3)->firstHjoint};
    N3DIKCcdRouteInfo* a = manager.CreateCcdRouteInfo(&route);
    // The same route gives a second, separate info: the manager does not share infos between equal
    // routes.
    N3DIKCcdRouteInfo* b = manager.CreateCcdRouteInfo(&route);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetOwner(), &manager);
    EXPECT_EQ(manager.GetRouteInfos(), (std::vector<N3DIKCcdRouteInfo*>{a, b}));
    // The count is now 2. The first Release brings it to 1 and the info stays listed; the second
    // brings it to 0 and deletes it, so a must not be used after that.
    a->AddUse();
    EXPECT_FALSE(manager.RemoveRouteInfo(a)) << "still in use";
    a->Release();
    EXPECT_EQ(a->GetUseCount(), 1);
    EXPECT_EQ(manager.GetRouteInfos().size(), 2u);
    a->Release();
    EXPECT_EQ(manager.GetRouteInfos(), (std::vector<N3DIKCcdRouteInfo*>{b}));
    // An unused info of no list is deleted all the same.
    auto* stray = new N3DIKCcdRouteInfo(&manager);
    EXPECT_TRUE(manager.RemoveRouteInfo(stray));
    EXPECT_FALSE(manager.RemoveRouteInfo(nullptr));
    // b goes with the manager.
}
