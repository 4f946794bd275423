/*
 * Checks which routes a group finds between two bodies of an IK skeleton, how it stores them and
 * how it looks them up again. A route is a list of hjoints; RouteBodies turns it into node ids,
 * which can be compared with paths computed outside the library. The two oracle tests collect
 * their questions and their own answers in parallel lists, ask once at the end and compare by
 * index. The last two tests call ExtendRoute and CollectWalkPath directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "N3DIKTestBuilder.h"
#include "n3dcore/ik/N3DIKRouteGroup.h"

using namespace N3DCore;
using namespace n3dtest;

namespace {

// Bodies of a route: its start, then the body of every hjoint.
std::vector<int> RouteBodies(const N3DIKHjointList& r, const std::function<int(const N3DIKBody*)>& id) {
    // An hjoint sits on the body the route arrives at and its mate on the body it came from, so
    // the start is read from the first mate. Two hjoints give three ids.
    std::vector<int> out;
    if (r.empty()) return out;
    out.push_back(id(r[0]->mate->body));
    for (const N3DIKHjoint* h : r) out.push_back(id(h->body));
    return out;
}

int NodeId(const N3DIKBody* b) { return b && b->node ? b->node->id : -1; }

} // namespace

TEST(N3DIKRouteGroup, TreeRoutesAreTheGraphPathsAndAreStoredOnEveryCall) {
    const int sizes[] = {2, 3, 5, 8, 13, 21, 34, 60};
    std::vector<std::unique_ptr<RandomTree>> trees;
    std::vector<std::string> questions, mine;
    for (int n : sizes) {
        trees.push_back(std::make_unique<RandomTree>(uint32_t(n) * 65537u, n));
        RandomTree& t = *trees.back();
        std::mt19937 rng{uint32_t(n)};
        for (int pair = 0; pair < 6; ++pair) {
            const int f = int(rng() % uint32_t(n));
            int to = int(rng() % uint32_t(n));
            // BuildRoutes finds nothing between equal ends, so a repeated draw moves to the next
            // node: with n = 5 and both draws 4, to becomes 0. This needs n of at least 2.
            if (to == f) to = (f + 1) % n;
            SCOPED_TRACE("tree of " + std::to_string(n) + ", " + std::to_string(f) + " to " + std::to_string(to));
            N3DIKRouteGroup g;
            ASSERT_EQ(g.BuildRoutes(t.Body(f), t.Body(to)), 1);
            ASSERT_EQ(g.GetRoutes().size(), 1u);
            const N3DIKHjointList& r = *g.GetRoutes()[0];
            N3DIKBody *start = nullptr, *end = nullptr;
            ASSERT_TRUE(N3DIKRouteGroup::RouteEnds(&r, &start, &end));
            EXPECT_EQ(start, t.Body(f));
            EXPECT_EQ(end, t.Body(to));
            questions.push_back("path " + t.Edges() + " " + std::to_string(f) + " " + std::to_string(to));
            mine.push_back(Join(RouteBodies(r, NodeId)));

            // This pointer and the reference r are used again after the next BuildRoutes call, so
            // stored lists must stay where they are when the group grows.
            const N3DIKHjointList* first = g.FindRoute(t.Body(f), t.Body(to), 0);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first, g.GetExtendedRoutes()[0].get());
            EXPECT_EQ(g.BuildRoutes(t.Body(f), t.Body(to)), 1) << "found and stored again";
            ASSERT_EQ(g.GetRoutes().size(), 2u);
            EXPECT_EQ(*g.GetRoutes()[1], r);
            EXPECT_EQ(g.FindRoute(t.Body(f), t.Body(to), 0), first);
            const N3DIKHjointList* second = g.FindRoute(t.Body(f), t.Body(to), 1);
            ASSERT_NE(second, nullptr);
            EXPECT_NE(second, first);
            EXPECT_EQ(*second, *first);
            // The last argument numbers the stored routes with these ends from 0: two builds give
            // 0 and 1, and 2 is past the end.
            EXPECT_EQ(g.FindRoute(t.Body(f), t.Body(to), 2), nullptr);
            EXPECT_EQ(g.FindRoute(t.Body(to), t.Body(f), 0), nullptr) << "routes are directed";
            EXPECT_EQ(g.IndexOfRoute(&r), 0);
            N3DIKHjointList walked;
            for (N3DIKHjoint* h : r) walked.push_back(h->mate);
            EXPECT_EQ(g.IndexOfRoute(&walked), -1) << "a stored route never matches the walk's own hjoints";
            g.Clear();
            EXPECT_TRUE(g.GetRoutes().empty());
            EXPECT_TRUE(g.GetExtendedRoutes().empty());
        }
    }
    const std::vector<std::string> answers = AskGraphOracle(questions);
    ASSERT_EQ(answers.size(), questions.size());
    for (size_t k = 0; k < answers.size(); ++k) EXPECT_EQ(mine[k], answers[k]) << questions[k];
}

TEST(N3DIKRouteGroup, CyclicRoutesAreTheSimplePaths) {
    CyclicSkeleton c;
    std::vector<std::string> questions, mine;
    for (int f = 0; f < CyclicSkeleton::kBodies; ++f) {
        for (int to = 0; to < CyclicSkeleton::kBodies; ++to) {
            if (f == to) continue;
            N3DIKRouteGroup g;
            const int32_t n = g.BuildRoutes(c.b[f], c.b[to]);
            EXPECT_EQ(size_t(n), g.GetRoutes().size());
            std::vector<std::string> paths;
            for (const auto& r : g.GetRoutes()) paths.push_back(Join(RouteBodies(*r, NodeId), "-"));
            for (int32_t k = 0; k < n; ++k) EXPECT_EQ(g.FindRoute(c.b[f], c.b[to], k), g.GetExtendedRoutes()[size_t(k)].get());
            // networkx sorts by path; so do the answers here.
            std::vector<std::vector<int>> sorted;
            for (const auto& r : g.GetRoutes()) sorted.push_back(RouteBodies(*r, NodeId));
            // Sorting id lists instead of joined text keeps the order numeric: 0-2 comes before
            // 0-10, while as text it would come after.
            std::sort(sorted.begin(), sorted.end());
            std::string line;
            for (const auto& p : sorted) line += (line.empty() ? "" : " ") + Join(p, "-");
            questions.push_back("simple " + c.Edges() + " " + std::to_string(f) + " " + std::to_string(to));
            mine.push_back(line);
        }
    }
    const std::vector<std::string> answers = AskGraphOracle(questions);
    ASSERT_EQ(answers.size(), questions.size());
    for (size_t k = 0; k < answers.size(); ++k) EXPECT_EQ(mine[k], answers[k]) << questions[k];
}

TEST(N3DIKRouteGroup, EqualOrNullEndsFindNothing) {
    RandomTree t(3, 4);
    N3DIKRouteGroup g;
    EXPECT_EQ(g.BuildRoutes(t.Body(2), t.Body(2)), 0);
    EXPECT_EQ(g.BuildRoutes(nullptr, t.Body(2)), 0);
    EXPECT_EQ(g.BuildRoutes(t.Body(2), nullptr), 0);
    EXPECT_TRUE(g.GetRoutes().empty());
    EXPECT_EQ(g.FindRoute(t.Body(2), t.Body(2), 0), nullptr);
    EXPECT_EQ(g.IndexOfRoute(nullptr), -1);
    // Both start non-null, so the null checks below prove that RouteEnds writes its outputs even
    // when it fails.
    N3DIKBody *s = t.Body(0), *e = t.Body(0);
    EXPECT_FALSE(N3DIKRouteGroup::RouteEnds(nullptr, &s, &e));
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(e, nullptr);
    // The first hjoint is valid, but the null in last place leaves no end body to read.
    N3DIKHjointList holed{t.Body(1)->firstHjoint, nullptr};
    EXPECT_FALSE(N3DIKRouteGroup::RouteEnds(&holed, &s, &e));
    // A skeleton of one body: no route anywhere.
    RandomTree lone(3, 1);
    EXPECT_EQ(g.BuildRoutes(lone.Body(0), t.Body(1)), 0);
}

TEST(N3DIKRouteGroup, ExtendRouteAddsTheClosingHjoint) {
    // Chain 0 - 1 - 2 - 3 with a side branch 2 - 4: the route from 0 to 2 ends on body 2.
    RandomTree t(5, 1);
    std::vector<N3DNode*> n{t.root.get()};
    const int parents[] = {-1, 0, 1, 2, 2};
    for (int i = 1; i < 5; ++i) {
        auto* x = new N3DNode;
        x->isskeleton = true;
        x->id = i;
        n[size_t(parents[i])]->AddChild(x);
        n.push_back(x);
    }
    t.root->id = 0;
    N3DIKSkeleton s;
    BuildSkeleton(t.root.get(), s);
    auto body = [&](int i) { return s.FindBody(n[size_t(i)]); };
    // Lists the hjoints round a body in iterator order. Each sits on b, and its mate sits on the
    // neighbour it points to.
    auto ring = [](N3DIKBody* b) {
        std::vector<N3DIKHjoint*> r;
        N3DIKHjointIterator it(b);
        for (N3DIKHjoint* h = it.GetCurrent(); h; h = it.Next()) r.push_back(h);
        return r;
    };
    // Body 2's ring: towards 1, towards 3, towards 4.
    const std::vector<N3DIKHjoint*> round2 = ring(body(2));
    ASSERT_EQ(round2.size(), 3u);
    // BuildRoutes stores extended routes too, and extension looks for kind 1, so the kinds round
    // the end have to be set before the build.
    for (N3DIKHjoint* h : round2) h->kind = 3;
    N3DIKRouteGroup g;
    ASSERT_EQ(g.BuildRoutes(body(0), body(2)), 1);
    const N3DIKHjointList route = *g.GetRoutes()[0];
    ASSERT_EQ(route.size(), 2u);
    ASSERT_EQ(route.back(), round2[0]);
    EXPECT_EQ(*g.FindRoute(body(0), body(2), 0), route) << "no kind-1 hjoint round the end: nothing added";

    round2[2]->kind = 1;  // towards 4
    N3DIKHjointList x;
    ASSERT_TRUE(N3DIKRouteGroup::ExtendRoute(&route, &x));
    ASSERT_EQ(x.size(), 3u);
    // What is appended is the mate, which sits on the neighbour, so the extended route runs over
    // bodies 0, 1, 2, 4.
    EXPECT_EQ(x[2], round2[2]->mate);
    EXPECT_EQ(x[2]->body, body(4));
    round2[1]->kind = 1;  // the first kind-1 hjoint round the body wins
    ASSERT_TRUE(N3DIKRouteGroup::ExtendRoute(&route, &x));
    EXPECT_EQ(x.back(), round2[1]->mate);

    round2[0]->kind = 1;  // the route's own last hjoint closes it
    // The two branches are still kind 1, but entry 0 comes first in the ring and is already in the
    // route. Equality with route also shows that x, which held three hjoints from the call before,
    // is replaced and not added to.
    ASSERT_TRUE(N3DIKRouteGroup::ExtendRoute(&route, &x));
    EXPECT_EQ(x, route);

    EXPECT_FALSE(N3DIKRouteGroup::ExtendRoute(nullptr, &x));
    N3DIKHjointList none;
    EXPECT_FALSE(N3DIKRouteGroup::ExtendRoute(&none, &x));
    EXPECT_FALSE(N3DIKRouteGroup::ExtendRoute(&route, nullptr));
    // Two last hjoints on one body: nothing is added.
    round2[0]->kind = 3;
    // mate->mate leads back to round2[1], so the last two entries both sit on body 2. Both
    // branches are still kind 1 here, yet neither is appended.
    N3DIKHjointList doubled{route[0], route[1], round2[1]->mate->mate};
    ASSERT_TRUE(N3DIKRouteGroup::ExtendRoute(&doubled, &x));
    EXPECT_EQ(x, doubled);
}

TEST(N3DIKRouteGroup, CollectWalkPathGivesEachLevelsHjoint) {
    RandomTree t(19, 9);
    N3DIKBodyWalk walk(t.Body(4));
    N3DIKHjointList path;
    for (N3DIKBody* b = walk.Next(); b; b = walk.Next()) {
        N3DIKRouteGroup::CollectWalkPath(walk, path);
        const auto& bodies = walk.GetPath();
        // path is reused at each step, so this also proves that it is refilled. One hjoint joins
        // each pair of neighbouring bodies: four bodies give three hjoints.
        ASSERT_EQ(path.size() + 1, bodies.size());
        for (size_t k = 0; k < path.size(); ++k) {
            EXPECT_EQ(path[k]->body, bodies[k]);
            EXPECT_EQ(path[k]->mate->body, bodies[k + 1]);
        }
    }
}
