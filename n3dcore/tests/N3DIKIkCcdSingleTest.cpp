/*
 * Checks the solver for a single route: taking over a list of hjoints, stepping along it, marking
 * the joints that may move, loading frames and measuring the box around the bodies it does not
 * move. The fixture finds routes in a small fixed tree through a route group and hands them to
 * solvers that share one manager. SetRoute has to come first, since the other calls fail on a
 * solver without a route info. The last test repeats the volume check on random trees against
 * AskGraphOracle.
 */
#include <gtest/gtest.h>

#include "N3DIKTestBuilder.h"
#include "n3dcore/ik/N3DIKCcdRouteInfo.h"
#include "n3dcore/ik/N3DIKIkCcdSingle.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKRouteGroup.h"

using namespace N3DCore;
using namespace n3dtest;

namespace {

// A chain 0 - 1 - 2 - 3 - 4 with a branch 2 - 5.
struct N3DIKIkCcdSingleChain : ::testing::Test {
    RandomTree t{77, std::vector<int>{-1, 0, 1, 2, 3, 2}};
    // Solvers made in a test register their route infos here and give them back when deleted, so
    // the manager has to outlive them. As a fixture member it does: a test's local variables are
    // gone before the fixture is destroyed.
    N3DIKIkManager manager;
    N3DIKRouteGroup group;

    N3DIKBody* B(int i) { return t.Body(i); }
    // The route from one body to another as found, or with its closing hjoint.
    N3DIKHjointList Route(int from, int to, bool extended) {
        // Emptying the group first makes element 0 the route just built. The list is returned by
        // value, so a later call that clears the group again does not disturb a route already
        // handed out.
        group.Clear();
        EXPECT_EQ(group.BuildRoutes(B(from), B(to)), 1);
        return extended ? *group.FindRoute(B(from), B(to), 0) : *group.GetRoutes()[0];
    }
    std::unique_ptr<N3DIKIkCcdSingle> Single(int from, int to, bool extended) {
        auto s = std::make_unique<N3DIKIkCcdSingle>(1, B(from), B(to), &manager);
        const N3DIKHjointList r = Route(from, to, extended);
        // r is gone when this function returns, yet the tests go on reading
        // routeInfo->GetHjoints(). The route info therefore needs a list of its own and must not
        // keep this address.
        EXPECT_TRUE(s->SetRoute(&r));
        return s;
    }
};

} // namespace

TEST_F(N3DIKIkCcdSingleChain, SetRouteTakesARouteInfoAndReleasesItWhenDeleted) {
    auto s = std::make_unique<N3DIKIkCcdSingle>(2, B(4), B(0), &manager);
    EXPECT_EQ(s->kind, 2);
    EXPECT_EQ(s->routeInfo, nullptr);
    EXPECT_EQ(s->branchDistance, -1);
    EXPECT_EQ(s->nearestBranch, nullptr);
    EXPECT_EQ(s->branch, nullptr);
    EXPECT_FALSE(s->SetRoute(nullptr));
    const N3DIKHjointList r = Route(4, 0, false);
    ASSERT_TRUE(s->SetRoute(&r));
    ASSERT_NE(s->routeInfo, nullptr);
    EXPECT_EQ(s->routeInfo->GetOwner(), &manager);
    EXPECT_EQ(s->routeInfo->GetHjoints(), r);
    // Four hjoints need five frames: one for the moving side of each hjoint and a last one for the
    // end body. Until frames are loaded they are identity matrices.
    ASSERT_EQ(s->currentFrames.size(), 5u);
    ASSERT_EQ(s->startFrames.size(), 5u);
    EXPECT_EQ(s->currentFrames[4], Imath::M44d());
    EXPECT_EQ(manager.GetRouteInfos().size(), 1u);
    auto other = Single(4, 2, true);
    EXPECT_EQ(manager.GetRouteInfos().size(), 2u);
    // Deleting one solver removes its own info and leaves the other's registered, even though both
    // routes begin with the same hjoints.
    s.reset();
    EXPECT_EQ(manager.GetRouteInfos(), std::vector<N3DIKCcdRouteInfo*>{other->routeInfo});
    other.reset();
    EXPECT_TRUE(manager.GetRouteInfos().empty());

    // The list is not empty but holds a null hjoint, so the failure comes from its content. A
    // failed SetRoute leaves no frames behind. Capturing stderr keeps anything printed on the way
    // out of the test output.
    N3DIKHjointList broken{nullptr};
    N3DIKIkCcdSingle failing(1, B(4), B(0), &manager);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(failing.SetRoute(&broken));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(failing.currentFrames.empty());
}

TEST_F(N3DIKIkCcdSingleChain, CountingAndSteppingAlongARoute) {
    // 4 -> 0: every hjoint's own body is on the route; 4 -> 2 extended: the closing hjoint lies on body 1.
    auto full = Single(4, 0, false);
    auto closed = Single(4, 2, true);
    ASSERT_EQ(closed->routeInfo->GetHjoints().size(), 3u);
    ASSERT_EQ(closed->routeInfo->GetHjoints().back()->body, B(1));

    struct Case {
        N3DIKIkCcdSingle* route;
        int body;
        int32_t count;
        int next, previous;  // -1: none
    };
    // count is the number of steps left to the end body, so from 4 it is 4 on the full route and 2
    // on the closed one, whose third hjoint is not counted. Body 1 lies only on that closing
    // hjoint and is treated like body 5, which is off the route altogether: count 0 and no
    // neighbours.
    const Case cases[] = {
        {full.get(), 4, 4, 3, -1}, {full.get(), 3, 3, 2, 4},  {full.get(), 1, 1, 0, 2},
        {full.get(), 0, 0, -1, 1}, {full.get(), 5, 0, -1, -1}, {closed.get(), 4, 2, 3, -1},
        {closed.get(), 3, 1, 2, 4}, {closed.get(), 2, 0, -1, 3}, {closed.get(), 1, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("route to " + std::to_string(t.IndexOf(c.route->endBody)) + ", body " + std::to_string(c.body));
        int32_t count = -1;
        ASSERT_TRUE(c.route->CountFromBody(B(c.body), &count));
        EXPECT_EQ(count, c.count);
        // out starts as a real body so that a missing neighbour must be written as nullptr. Having
        // no neighbour is still a success; false is kept for missing arguments, a missing route or
        // a missing end body.
        N3DIKBody* out = B(0);
        ASSERT_TRUE(c.route->FindNextBody(B(c.body), &out));
        EXPECT_EQ(out, c.next < 0 ? nullptr : B(c.next));
        out = B(0);
        ASSERT_TRUE(c.route->FindPreviousBody(B(c.body), &out));
        EXPECT_EQ(out, c.previous < 0 ? nullptr : B(c.previous));
    }
    int32_t count = 0;
    N3DIKBody* out = nullptr;
    EXPECT_FALSE(full->CountFromBody(nullptr, &count));
    EXPECT_FALSE(full->CountFromBody(B(1), nullptr));
    EXPECT_FALSE(full->FindNextBody(nullptr, &out));
    EXPECT_FALSE(full->FindPreviousBody(B(1), nullptr));
    N3DIKIkCcdSingle bare(1, B(4), B(0), &manager);
    EXPECT_FALSE(bare.CountFromBody(B(4), &count));
    EXPECT_FALSE(bare.FindNextBody(B(4), &out));
    N3DIKIkCcdSingle noEnd(1, B(4), nullptr, &manager);
    const N3DIKHjointList r = Route(4, 0, false);
    ASSERT_TRUE(noEnd.SetRoute(&r));
    EXPECT_FALSE(noEnd.CountFromBody(B(4), &count));
}

TEST_F(N3DIKIkCcdSingleChain, MarkActiveJoints) {
    auto full = Single(4, 0, false);
    auto closed = Single(4, 2, true);
    const N3DIKHjointList& route = full->routeInfo->GetHjoints();
    struct Case {
        N3DIKIkCcdSingle* single;
        int moving, fixed;
        int kind2;  // position given kind 2, -1 none
        std::vector<int32_t> active;
    };
    // Flag i stands for hjoint i; on the full route these lead 4 to 3, 3 to 2, 2 to 1 and 1 to 0.
    // Moving 3 against fixed 1 marks positions 1 and 2. If position 2 has kind 2, position 3 is
    // marked too. On the closed route this is how the closing hjoint can become active.
    const Case cases[] = {
        {full.get(), 4, 0, -1, {1, 1, 1, 1}},
        {full.get(), 3, 1, -1, {0, 1, 1, 0}},
        {full.get(), 3, 1, 2, {0, 1, 1, 1}},   // one more joint after a kind-2 joint
        {full.get(), 3, 0, 3, {0, 1, 1, 1}},   // never past the last position
        {full.get(), 2, 2, -1, {0, 0, 0, 0}},  // M = F marks nothing
        {full.get(), 5, 0, -1, {0, 0, 0, 0}},
        {closed.get(), 4, 2, -1, {1, 1, 0}},
        {closed.get(), 4, 2, 1, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("moving " + std::to_string(c.moving) + ", fixed " + std::to_string(c.fixed));
        const N3DIKHjointList& r = c.single->routeInfo->GetHjoints();
        // The routes hold pointers to the tree's own hjoints, so a kind set for one row would
        // carry over into the next unless it is put back first.
        for (N3DIKHjoint* h : r) h->kind = 1;
        if (c.kind2 >= 0) r[size_t(c.kind2)]->kind = 2;
        // Six nines are longer than any route here, so a match shows that the result was cut to
        // the number of hjoints and that no old value survived.
        std::vector<int32_t> active{9, 9, 9, 9, 9, 9};
        ASSERT_TRUE(c.single->MarkActiveJoints(B(c.moving), B(c.fixed), &active));
        EXPECT_EQ(active, c.active);
    }
    for (N3DIKHjoint* h : route) h->kind = 1;
    std::vector<int32_t> active;
    EXPECT_FALSE(full->MarkActiveJoints(nullptr, B(0), &active));
    EXPECT_FALSE(full->MarkActiveJoints(B(4), nullptr, &active));
    EXPECT_FALSE(full->MarkActiveJoints(B(4), B(0), nullptr));
    N3DIKIkCcdSingle bare(1, B(4), B(0), &manager);
    EXPECT_FALSE(bare.MarkActiveJoints(B(4), B(0), &active));
}

TEST_F(N3DIKIkCcdSingleChain, LoadFramesFromTheWorkingSetAndFromTheBodies) {
    auto s = Single(4, 0, false);
    N3DIKBodyMatrixList set;
    for (int i = 0; i < 6; ++i) {
        set.emplace_back(B(i));
        set.back().matrix[3][0] = float(i) + 10.0f;  // tell the records from the bodies
        set.back().matrix[0][3] = 0.5f;             // not a frame's business
    }
    N3DIKBodyMatrixIndex index;
    // The index is filled after the last record has been added, because it stores addresses and a
    // growing list may move its records.
    for (N3DIKBodyMatrix& m : set) index.emplace(m.body, &m);
    ASSERT_TRUE(s->LoadFrames(index));
    // Frame i: the body on hjoint i's moving side (4, 3, 2, 1), frame 4: the end body 0.
    const int frameBodies[] = {4, 3, 2, 1, 0};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const M44f& m = set[size_t(frameBodies[i])].matrix;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) {
                // Three columns are taken over and widened from float to double, which is exact,
                // so plain equality is enough. The fourth column is not copied: the 0.5 put into
                // it above must not turn up in the frames.
                EXPECT_EQ(s->currentFrames[size_t(i)][r][c], double(m[r][c]));
                EXPECT_EQ(s->startFrames[size_t(i)][r][c], double(m[r][c]));
            }
        EXPECT_EQ(s->currentFrames[size_t(i)][0][3], 0.0) << "fourth column forced";
        EXPECT_EQ(s->currentFrames[size_t(i)][3][3], 1.0);
    }
    // Body 0 is on no hjoint's moving side and is needed for the last frame alone. It is then put
    // back and body 2 removed, to show that a gap in the middle of the route fails as well.
    index.erase(B(0));
    EXPECT_FALSE(s->LoadFrames(index)) << "the end body needs a record";
    index.emplace(B(0), &set[0]);
    index.erase(B(2));
    EXPECT_FALSE(s->LoadFrames(index));

    ASSERT_TRUE(s->LoadFramesFromBodies());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s->currentFrames[size_t(i)][3][0], double(B(frameBodies[i])->worldMatrix[3][0])) << "frame " << i;
    N3DIKIkCcdSingle bare(1, B(4), B(0), &manager);
    EXPECT_FALSE(bare.LoadFrames(index));
    EXPECT_FALSE(bare.LoadFramesFromBodies());
}

TEST_F(N3DIKIkCcdSingleChain, FreeVolumeOfTheUnmovedBodies) {
    auto s = Single(4, 2, false);  // moves bodies 4 and 3
    N3DIKBodyMatrixList set{N3DIKBodyMatrix(B(0)), N3DIKBodyMatrix(B(3)), N3DIKBodyMatrix(B(1)), N3DIKBodyMatrix(B(4))};
    auto place = [](N3DIKBodyMatrix& r, float x, float y, float z) {
        r.matrix[3][0] = x;
        r.matrix[3][1] = y;
        r.matrix[3][2] = z;
    };
    place(set[0], 0, 0, 0);
    place(set[1], 50, 50, 50);
    place(set[2], 1, 2, 3);
    place(set[3], -50, 9, 9);
    Imath::Box3f box;
    // Bodies 3 and 4 move with the route and are ignored, so their far positions do not widen the
    // box. Bodies 0 and 1 remain, spanning 1 by 2 by 3, and the volume is returned negated: -6.
    EXPECT_EQ(s->FreeVolume(set, &box), -6.0f);
    EXPECT_EQ(box.min, V3f(0, 0, 0));
    EXPECT_EQ(box.max, V3f(1, 2, 3));

    // Every body on the route: nothing is free.
    N3DIKBodyMatrixList moved{set[1], set[3]};
    // The box starts with other values to show that it is reset to zero, not left alone, when no
    // free body remains.
    box = Imath::Box3f(V3f(7), V3f(8));
    EXPECT_EQ(s->FreeVolume(moved, &box), 0.0f);
    EXPECT_EQ(box.min, V3f(0, 0, 0));
    EXPECT_EQ(box.max, V3f(0, 0, 0));
    // A flat box gives 0.
    N3DIKBodyMatrixList flat{set[0], set[2]};
    place(flat[1], 1, 0, 3);
    EXPECT_EQ(s->FreeVolume(flat, nullptr), 0.0f);
}

TEST(N3DIKIkCcdSingle, FreeVolumeAgreesWithTheOracle) {
    std::vector<std::unique_ptr<RandomTree>> trees;
    std::vector<std::string> questions, mine;
    N3DIKIkManager manager;
    for (int n : {3, 6, 11, 20, 37, 60}) {
        trees.push_back(std::make_unique<RandomTree>(uint32_t(n) * 13u, n));
        RandomTree& t = *trees.back();
        std::mt19937 rng{uint32_t(n) * 7u};
        for (int k = 0; k < 4; ++k) {
            const int from = int(rng() % uint32_t(n));
            int to = int(rng() % uint32_t(n));
            // A route needs two different bodies. Taking the next number, wrapped at n, settles a
            // clash without another draw and stays in range: with n = 3 and from = 2 it gives 0.
            if (to == from) to = (from + 1) % n;
            N3DIKRouteGroup g;
            ASSERT_EQ(g.BuildRoutes(t.Body(from), t.Body(to)), 1);
            N3DIKIkCcdSingle s(1, t.Body(from), t.Body(to), &manager);
            ASSERT_TRUE(s.SetRoute(g.GetRoutes()[0].get()));
            N3DIKBodyMatrixList set;
            std::string pts;
            for (int i = 0; i < n; ++i) {
                if (rng() % 4 == 0) continue;  // not every body is in the working set
                set.emplace_back(t.Body(i));
                // Coordinates are whole numbers from -1000 to 1000 divided by 37, so most are not
                // exact in binary and rounding matters. The points are passed on through HexFloat
                // and the results compared as strings from Bits, so a difference in rounding is
                // not hidden by decimal printing.
                for (int a = 0; a < 3; ++a) set.back().matrix[3][a] = float(int(rng() % 2001) - 1000) / 37.0f;
                const M44f& m = set.back().matrix;
                pts += " " + std::to_string(i) + ":" + HexFloat(m[3][0]) + ":" + HexFloat(m[3][1]) + ":" + HexFloat(m[3][2]);
            }
            std::string route;
            // The route is written as body,mate pairs joined by slashes, in route order, so the
            // oracle can tell which bodies move without finding the route itself.
            for (const N3DIKHjoint* h : *g.GetRoutes()[0])
                route += (route.empty() ? "" : "/") + std::to_string(t.IndexOf(h->body)) + "," + std::to_string(t.IndexOf(h->mate->body));
            Imath::Box3f box;
            const float v = s.FreeVolume(set, &box);
            questions.push_back("vol " + t.Edges() + " " + route + pts);
            mine.push_back(Bits(v) + " " + Bits(box.min.x) + " " + Bits(box.min.y) + " " + Bits(box.min.z) + " " +
                           Bits(box.max.x) + " " + Bits(box.max.y) + " " + Bits(box.max.z));
        }
    }
    const std::vector<std::string> answers = AskGraphOracle(questions);
    ASSERT_EQ(answers.size(), questions.size());
    for (size_t k = 0; k < answers.size(); ++k) EXPECT_EQ(mine[k], answers[k]) << questions[k];
}
