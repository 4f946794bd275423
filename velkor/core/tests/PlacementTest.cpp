// Placements: world and relative locations along chains against numpy products, the 1e-5 signal rule,
// re-entrant sends, signal counts down a chain, cycles refused and setters relative to other frames.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include "testkit/PythonOracle.h"
#include "velkor/core/VKIPlacement.h"
#include "velkor/core/tests/VelkorTestKit.h"

using namespace Velkor;
using namespace velkortest;

namespace {

// Builds small trees of placements, moves them through their setters, and checks both the
// locations read back and the signals sent. The expected worlds come from outside the placements'
// own composition: a numpy product of the local matrices, or ChainWorld, which multiplies them
// again from the leaf up. Counter and lambdas that write to local variables turn signals into
// numbers and orders that can be compared. Matrices act on row vectors, so a child's matrix stands
// to the left of its parent's. Listeners are connected after the links, or their record is
// cleared, so that linking does not disturb the counts.
const Quatd kQuarterZ(std::cos(M_PI / 4), 0, 0, std::sin(M_PI / 4));

// The listener holds this object's address, so a Counter must stay where it is and outlive the
// last signal of the placement it watches.
struct Counter {
    int count = 0;
    boost::signals2::connection Watch(const std::shared_ptr<VKIPlacement>& p) {
        // Dropping the returned connection does not disconnect the listener, which is why callers
        // may ignore it. Cutting the link early takes an explicit disconnect or a
        // scoped_connection.
        return p->ConnectChanged([this] { ++count; });
    }
};

// Returns the placements root first, so front() is the root and back() the deepest one. The
// generator comes in by reference, so a second chain in the same test goes on drawing from it
// instead of starting again.
std::vector<std::shared_ptr<VKIPlacement>> Chain(RandomLocations& random, int depth) {
    std::vector<std::shared_ptr<VKIPlacement>> chain;
    for (int i = 0; i < depth; ++i) {
        auto p = CreatePlacement();
        p->SetLocation(random.Next());
        if (i) {
            // ASSERT_TRUE returns without a value and so does not compile in a function that
            // returns a vector; a refused link is recorded and the loop goes on.
            EXPECT_TRUE(p->SetParent(chain.back()));
        }
        chain.push_back(p);
    }
    return chain;
}

} // namespace

TEST(VelkorPlacement, NewPlacementIsARootAtTheIdentity) {
    auto p = CreatePlacement();
    // Fields lists the position x, y, z and then the quaternion with its real part first, so the
    // identity reads 0, 0, 0, 1, 0, 0, 0.
    EXPECT_EQ(Fields(p->GetLocation()), (std::vector<double>{0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Fields(p->GetWorldLocation()), (std::vector<double>{0, 0, 0, 1, 0, 0, 0}));
    EXPECT_FALSE(p->GetParent());
    EXPECT_FALSE(p->IsDescendantOf(CreatePlacement()));
    // A placement does not count as its own descendant, and a null ancestor gives false as well.
    EXPECT_FALSE(p->IsDescendantOf(p));
    EXPECT_FALSE(p->IsDescendantOf(nullptr));
}

TEST(VelkorPlacement, ChildOffsetTurnsWithTheParent) {
    auto parent = CreatePlacement(), child = CreatePlacement();
    // kQuarterZ is built from half the angle: the cosine and sine of 45 degrees give a turn of 90
    // degrees about z.
    parent->SetLocation(VKDLocation(V3d(0, 2, 0), kQuarterZ));
    child->SetLocation(VKDLocation(V3d(1, 0, 0), Quatd(1, 0, 0, 0)));
    ASSERT_TRUE(child->SetParent(parent));
    const V3d world = child->GetWorldLocation().GetPosition();
    // The quarter turn takes the child's (1, 0, 0) to (0, 1, 0), and the parent's position (0, 2,
    // 0) brings it to (0, 3, 0). Adding the offsets without the turn would give (1, 2, 0).
    ExpectNear({world.x, world.y, world.z}, {0, 3, 0}, 1e-12, "world position");
    ExpectSameLocation(child->GetLocationRelativeTo(parent), child->GetLocation(), 1e-12, "relative to parent");
    // The tolerance is zero: a placement in its own frame has to be the exact identity, not a
    // product of a matrix and its inverse that is off by rounding.
    ExpectSameLocation(child->GetLocationRelativeTo(child), VKDLocation(), 0, "relative to itself");
    ExpectSameLocation(parent->GetLocationRelativeTo(child), child->GetLocation().Inverse(), 1e-12, "parent in child");
}

TEST(VelkorPlacement, ChainsAgreeWithNumpyProducts) {
    RandomLocations random;
    // Depth 16 lets rounding build up over many products, and the second chain has its own root
    // for the comparison across trees.
    const auto a = Chain(random, 16);
    const auto b = Chain(random, 5);
    std::vector<std::string> lines;
    for (const auto& chain : {a, b}) {
        std::vector<double> all;
        for (const auto& p : chain) {
            const auto f = Fields(p->GetLocation());
            // A chain becomes one line of 7 numbers per placement, root first: 112 numbers for the
            // 16-deep chain and 35 for the other. The script finds the count again by dividing by
            // 7.
            all.insert(all.end(), f.begin(), f.end());
        }
        lines.push_back(Join(all));
    }
    // The script transposes the rotation and puts the position in the bottom row, which is the
    // row-vector layout. Going from the root down, it places each new local matrix on the left of
    // the world so far, so the last one printed is the deepest placement's world.
    const auto expected = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "from transforms3d import quaternions as tq\n"
        "def mat(v):\n"
        "    m = np.identity(4)\n"
        "    m[:3, :3] = tq.quat2mat(v[3:7]).T\n"
        "    m[3, :3] = v[0:3]\n"
        "    return m\n"
        "for line in sys.stdin:\n"
        "    v = list(map(float, line.split()))\n"
        "    world = np.identity(4)\n"
        "    for i in range(len(v) // 7):\n"
        "        world = mat(v[7 * i:7 * i + 7]) @ world\n"
        "    print(' '.join(repr(float(x)) for x in world.flatten()))\n",
        lines);
    // The lines are indexed next, so a script that failed or printed too little has to end the
    // test here.
    ASSERT_EQ(expected.size(), 2u);
    const auto worldA = Parse(expected[0]), worldB = Parse(expected[1]);
    ExpectNear(MatrixFields(a.back()->GetWorldLocation().ToMatrix()), worldA, 1e-9, "16-deep world");
    ExpectNear(MatrixFields(b.back()->GetWorldLocation().ToMatrix()), worldB, 1e-9, "5-deep world");
    // Under different roots: world of the first times the inverse world of the second.
    M44d nb;
    // The 16 numbers arrive row by row, so element (i, j) stands at i * 4 + j; (3, 0), the x of
    // the position, is number 12.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) nb[i][j] = worldB[size_t(i * 4 + j)];
    M44d na;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) na[i][j] = worldA[size_t(i * 4 + j)];
    // With row vectors, the first world is multiplied on the right by the inverse of the second.
    // The other order would give a different matrix.
    ExpectNear(MatrixFields(a.back()->GetLocationRelativeTo(b.back()).ToMatrix()), MatrixFields(na * nb.inverse()),
               1e-9, "across roots");
    // A descendant's frame: the inverse of the chain in between.
    ExpectSameLocation(a[3]->GetLocationRelativeTo(a[10]), a[10]->GetLocationRelativeTo(a[3]).Inverse(), 1e-9,
                       "ancestor in descendant");
}

TEST(VelkorPlacement, SmallChangesAreStoredWithoutASignal) {
    auto p = CreatePlacement();
    Counter counter;
    counter.Watch(p);
    // The move of 0.000009 lies below 0.00001, so the listener hears nothing, yet the next read
    // must return the new value exactly.
    p->SetLocation(VKDLocation(V3d(0.000009, 0, 0), Quatd(1, 0, 0, 0)));
    EXPECT_EQ(counter.count, 0);
    EXPECT_EQ(p->GetLocation().GetPosition().x, 0.000009);
    // This is about 0.00001 away from the stored position and 0.000019 away from the starting one,
    // and it has to be signalled.
    p->SetLocation(VKDLocation(V3d(0.000019, 0, 0), Quatd(1, 0, 0, 0)));
    EXPECT_EQ(counter.count, 1);
}

TEST(VelkorPlacement, AListenerChangingThePlacementSendsNoSecondSignal) {
    auto p = CreatePlacement();
    int calls = 0;
    p->ConnectChanged([&] {
        ++calls;
        // This sets the same placement while its signal is still running. If the inner set
        // signalled too, calls would reach 2; the set after that would repeat (5, 5, 5), change
        // nothing and end the recursion.
        p->SetLocation(VKDLocation(V3d(5, 5, 5), Quatd(1, 0, 0, 0)));
    });
    p->SetLocation(VKDLocation(V3d(1, 0, 0), Quatd(1, 0, 0, 0)));
    EXPECT_EQ(calls, 1);
    // The listener's value wins, because it was written after the outer setter had stored (1, 0,
    // 0).
    EXPECT_EQ(p->GetLocation().GetPosition(), V3d(5, 5, 5));
}

TEST(VelkorPlacement, AGrandparentsChangeReachesEachDescendantOnce) {
    auto grand = CreatePlacement(), parent = CreatePlacement(), child = CreatePlacement();
    std::vector<std::string> order;
    // Connected before the links, so each placement's own listener runs before its child is told.
    parent->ConnectChanged([&] { order.push_back("parent"); });
    child->ConnectChanged([&] { order.push_back("child"); });
    parent->SetParent(grand);
    child->SetParent(parent);
    // Drops whatever the two links recorded, so that the order holds the grandparent's move alone.
    order.clear();
    grand->SetLocation(VKDLocation(V3d(1, 0, 0), Quatd(1, 0, 0, 0)));
    EXPECT_EQ(order, (std::vector<std::string>{"parent", "child"}));
}

TEST(VelkorPlacement, CyclesAreRefusedWithoutASignal) {
    auto a = CreatePlacement(), b = CreatePlacement(), c = CreatePlacement();
    b->SetParent(a);
    c->SetParent(b);
    Counter counter;
    // Watching starts once the links exist, so a count above zero could come only from one of the
    // refused calls.
    counter.Watch(a);
    // The three refusals cover the placement itself, its child and its grandchild; the last needs
    // a walk up more than one level.
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_FALSE(a->SetParent(b));
    EXPECT_FALSE(a->SetParent(c));
    EXPECT_EQ(counter.count, 0);
    EXPECT_FALSE(a->GetParent());
    Counter childCounter;
    childCounter.Watch(c);
    // Setting the parent that is already set is no error: it succeeds and sends one signal.
    EXPECT_TRUE(c->SetParent(b));
    EXPECT_EQ(childCounter.count, 1);
    // Still one subscription: a change of b reaches c once.
    b->SetLocation(VKDLocation(V3d(1, 0, 0), Quatd(1, 0, 0, 0)));
    // One signal from the repeated link and one from the move of b. A second subscription left
    // behind by the repeated SetParent would bring the count to 3.
    EXPECT_EQ(childCounter.count, 2);
}

TEST(VelkorPlacement, AnEmptyParentMakesARootWithItsLocalLocation) {
    auto parent = CreatePlacement(), child = CreatePlacement();
    parent->SetLocation(VKDLocation(V3d(0, 2, 0), kQuarterZ));
    child->SetLocation(VKDLocation(V3d(1, 0, 0), Quatd(1, 0, 0, 0)));
    child->SetParent(parent);
    // The local location is kept and not converted, so the child jumps in the world from (0, 3, 0)
    // to (1, 0, 0).
    EXPECT_TRUE(child->SetParent(nullptr));
    ExpectSameLocation(child->GetWorldLocation(), child->GetLocation(), 1e-15, "root");
}

TEST(VelkorPlacement, WorldLocationRoundTripsThroughAParent) {
    RandomLocations random;
    auto chain = Chain(random, 4);
    const VKDLocation wanted = random.Next();
    // The setter has to turn the wanted world into a local location by multiplying it with the
    // inverse of the parent's world. chain[2] is that parent, since the chain has four placements.
    chain.back()->SetWorldLocation(wanted);
    ExpectSameLocation(chain.back()->GetWorldLocation(), wanted, 1e-9, "world");
    ExpectSameLocation(chain.back()->GetLocation(),
                       wanted.Compose(chain[2]->GetWorldLocation().Inverse()), 1e-9, "local in parent frame");
}

TEST(VelkorPlacement, RelativeSettersFollowTheFrameRules) {
    RandomLocations random;
    auto parent = CreatePlacement(), p = CreatePlacement(), child = CreatePlacement(), other = CreatePlacement();
    parent->SetLocation(random.Next());
    p->SetParent(parent);
    child->SetParent(p);
    other->SetLocation(random.Next());
    const VKDLocation l = random.Next();

    // In the parent's own frame the location is the local one, so it is stored without conversion
    // and can be compared exactly.
    p->SetLocationRelativeTo(parent, l);
    EXPECT_EQ(p->GetLocation(), l);

    const VKDLocation before = p->GetLocation();
    // A frame below the placement moves along with it, so the call changes nothing.
    p->SetLocationRelativeTo(child, random.Next());
    EXPECT_EQ(p->GetLocation(), before);
    // The placement's own frame is ruled out for the same reason.
    p->SetLocationRelativeTo(p, random.Next());
    EXPECT_EQ(p->GetLocation(), before);

    Counter counter;
    counter.Watch(p);
    // The other frame lies in a separate tree, so the location passes through the world into the
    // parent's frame. That must show as a single change, not one signal per step.
    p->SetLocationRelativeTo(other, l);
    EXPECT_EQ(counter.count, 1);
    ExpectSameLocation(p->GetLocationRelativeTo(other), l, 1e-9, "in other's frame");

    // A null frame stands for the world, although the placement still has a parent.
    p->SetLocationRelativeTo(nullptr, l);
    ExpectSameLocation(p->GetWorldLocation(), l, 1e-9, "in the world");
}

TEST(VelkorPlacement, ADestroyedChildNoLongerListens) {
    auto parent = CreatePlacement();
    int calls = 0;
    {
        // The child lives only in this scope, and the link must not make the parent keep it alive.
        auto child = CreatePlacement();
        child->SetParent(parent);
        child->ConnectChanged([&] { ++calls; });
        parent->SetLocation(VKDLocation(V3d(1, 0, 0), Quatd(1, 0, 0, 0)));
        EXPECT_EQ(calls, 1);
    }
    parent->SetLocation(VKDLocation(V3d(2, 0, 0), Quatd(1, 0, 0, 0)));
    // If the parent still reached the freed child or its listener, calls would be 2.
    EXPECT_EQ(calls, 1);
}

// A change runs down a chain far deeper than the stack could follow one frame per level, and every
// placement of the chain is told once, the top first.
TEST(VelkorPlacement, AChangeRunsDownAHundredThousandDeepChain) {
    constexpr int kDepth = 100000;
    std::vector<std::shared_ptr<VKIPlacement>> chain{CreatePlacement()};
    for (int i = 1; i < kDepth; ++i) {
        chain.push_back(CreatePlacement());
        // The links and offsets are made before any listener is connected, so the building leaves
        // no trace in told.
        chain.back()->SetParent(chain[size_t(i - 1)]);
        chain.back()->SetLocation(VKDLocation(V3d(0, 1, 0), Quatd(1, 0, 0, 0)));
    }
    std::vector<int> told(kDepth, 0);
    // Declared after chain and told, the connections are cut before either of those is destroyed.
    std::vector<boost::signals2::scoped_connection> connections;
    int order = 0;
    bool inOrder = true;
    // The index is captured by value because the loop variable changes and ends with the loop; the
    // other variables are shared by reference.
    for (int i = 0; i < kDepth; ++i)
        connections.emplace_back(chain[size_t(i)]->ConnectChanged([&, i] {
            ++told[size_t(i)];
            // order is the number of signals so far, so placement 0 must come when it is 0,
            // placement 1 when it is 1. After one mismatch inOrder stays false and order no longer
            // advances.
            inOrder = inOrder && order++ == i;
        }));
    chain.front()->SetLocation(VKDLocation(V3d(5, 0, 0), Quatd(1, 0, 0, 0)));
    // Counts the entries equal to 1, so a placement told twice fails the test just as one not told
    // at all.
    EXPECT_EQ(std::count(told.begin(), told.end(), 1), kDepth);
    EXPECT_TRUE(inOrder);
    EXPECT_NEAR(chain.back()->GetWorldLocation().GetPosition().x, 5.0, 1e-12);
}

TEST(VelkorPlacement, ABatchHoldsSignalsBackAndSendsEachOnce) {
    auto parent = CreatePlacement(), child = CreatePlacement();
    child->SetParent(parent);
    Counter parentCount, childCount;
    parentCount.Watch(parent);
    childCount.Watch(child);
    {
        // The outermost batch holds the signals until its scope ends; everything set below is
        // stored at once.
        VKPlacementSignalBatch batch;
        for (int i = 1; i <= 3; ++i) {
            parent->SetLocation(VKDLocation(V3d(i, 0, 0), Quatd(1, 0, 0, 0)));
            child->SetLocation(VKDLocation(V3d(0, i, 0), Quatd(1, 0, 0, 0)));
        }
        {
            VKPlacementSignalBatch inner;
            parent->SetLocation(VKDLocation(V3d(9, 0, 0), Quatd(1, 0, 0, 0)));
        }
        EXPECT_EQ(parentCount.count, 0) << "an inner batch ending sends nothing";
        EXPECT_EQ(childCount.count, 0);
        // The parent's last x is 9 and the child's last y is 3, neither turned, so the world
        // position is their sum.
        EXPECT_EQ(child->GetWorldLocation().GetPosition(), V3d(9, 3, 0)) << "reads see the new values at once";
    }
    // Four sets of the parent collapse into one signal. The child gets one as well, although it
    // was set three times itself and also moved with its parent.
    EXPECT_EQ(parentCount.count, 1);
    EXPECT_EQ(childCount.count, 1);
    parent->SetLocation(VKDLocation(V3d(1, 0, 0), Quatd(1, 0, 0, 0)));
    EXPECT_EQ(parentCount.count, 2) << "outside a batch signals go out at once";
    EXPECT_EQ(childCount.count, 2);
}

// A listener that moves a second placement while being told: the second's listeners are told before the
// first setter returns.
TEST(VelkorPlacement, AMoveMadeByAListenerIsToldBeforeTheSetterReturns) {
    auto a = CreatePlacement(), b = CreatePlacement();
    Counter bCount;
    bCount.Watch(b);
    // The placements are captured by reference: a copy of a's pointer inside a's own listener
    // would be a cycle that keeps it alive.
    auto follow = a->ConnectChanged([&] { b->SetLocation(a->GetLocation()); });
    a->SetLocation(VKDLocation(V3d(1, 2, 3), Quatd(1, 0, 0, 0)));
    EXPECT_EQ(bCount.count, 1);
    EXPECT_EQ(b->GetLocation().GetPosition(), V3d(1, 2, 3));
}

namespace {

// The product of the local matrices up the chain, computed here from the locations alone.
M44d ChainWorld(const std::shared_ptr<VKIPlacement>& p) {
    M44d m;
    // Starts from a default matrix, which has to be the identity, and multiplies each ancestor on
    // the right, so the leaf's matrix ends up leftmost. It reads local locations and parents but
    // no world location, which keeps it independent of the matrices under test.
    for (auto q = p; q; q = q->GetParent()) m = m * q->GetLocation().ToMatrix();
    return m;
}

void ExpectWorlds(const std::vector<std::shared_ptr<VKIPlacement>>& all, const char* after) {
    // Reading the world of the whole list also leaves kept matrices behind, so the next change in
    // the test meets filled ones and must make the affected ones void.
    for (size_t i = 0; i < all.size(); ++i)
        ExpectNear(MatrixFields(all[i]->GetWorldLocation().ToMatrix()), MatrixFields(ChainWorld(all[i])), 1e-9,
                   (std::string(after) + ", placement " + std::to_string(i)).c_str());
}

} // namespace

// Each placement keeps its world matrix until it or an ancestor moves: every kind of change, read at once
// or later, inside a batch or below the signal threshold, shows in every descendant's world location.
TEST(VelkorPlacement, KeptWorldMatricesFollowEveryChange) {
    RandomLocations random;
    auto chain = Chain(random, 6);
    auto branch = Chain(random, 3);
    // The fork at chain[2] gives that placement two children, so a change above it has to go down
    // both ways.
    ASSERT_TRUE(branch.front()->SetParent(chain[2]));
    std::vector<std::shared_ptr<VKIPlacement>> all = chain;
    all.insert(all.end(), branch.begin(), branch.end());
    ExpectWorlds(all, "built");
    chain[1]->SetLocation(random.Next());
    ExpectWorlds(all, "a middle placement moved");
    // A step of 0.000001 sends no signal, so voiding the kept matrices cannot depend on the signal
    // being sent.
    chain[0]->SetLocation(VKDLocation(chain[0]->GetLocation().GetPosition() + V3d(0.000001, 0, 0),
                                      chain[0]->GetLocation().GetRotation()));
    ExpectWorlds(all, "the root moved below the signal threshold");
    {
        VKPlacementSignalBatch batch;
        chain[3]->SetLocation(random.Next());
        // The signals are still held back here, but the worlds must already be right.
        ExpectWorlds(all, "moved inside a batch");
        chain[0]->SetLocation(random.Next());
        ExpectWorlds(all, "the root moved inside a batch");
    }
    ASSERT_TRUE(branch.front()->SetParent(chain[5]));
    ExpectWorlds(all, "the branch moved to another parent");
    ASSERT_TRUE(branch.front()->SetParent(nullptr));
    ExpectWorlds(all, "the branch made a root");
    // branch[1] now lies under a separate root, so its new location is worked out across two
    // trees.
    branch[1]->SetLocationRelativeTo(chain[4], random.Next());
    ExpectWorlds(all, "placed relative to another frame");
    chain[5]->SetWorldLocation(random.Next());
    ExpectWorlds(all, "placed in the world");
    // A placement freed from the middle of the children of its parent leaves the others in place.
    branch.clear();
    // This list also owns the branch placements; cutting it back to the chain's length lets go of
    // them too.
    all.resize(chain.size());
    chain[2]->SetLocation(random.Next());
    ExpectWorlds(all, "after a child was freed");
}

// Several threads reading the world locations of one tree at once, from the leaves up and from the root
// down, each find the product of the chain, round after round of changes made between the reads.
TEST(VelkorPlacement, WorldLocationsReadFromSeveralThreadsAtOnceAgree) {
    RandomLocations random;
    auto chain = Chain(random, 60);
    auto branch = Chain(random, 20);
    ASSERT_TRUE(branch.front()->SetParent(chain[30]));
    std::vector<std::shared_ptr<VKIPlacement>> all = chain;
    all.insert(all.end(), branch.begin(), branch.end());
    for (int round = 0; round < 6; ++round) {
        // With 80 placements the rounds move numbers 0, 13, 26, 39, 52 and 65, the last of them in
        // the branch.
        all[size_t(round * 13) % all.size()]->SetLocation(random.Next());
        if (round == 3) {
            ASSERT_TRUE(branch.front()->SetParent(chain[50]));
        }
        std::vector<M44d> expected;
        // The expected products come from the local locations and do not fill the kept matrices,
        // so the threads still have to compute those themselves, at the same time.
        for (const auto& p : all) expected.push_back(ChainWorld(p));
        // Each thread writes to its own preallocated row, so the results need no lock.
        std::vector<std::vector<M44d>> seen(4, std::vector<M44d>(all.size()));
        std::vector<std::thread> readers;
        for (size_t t = 0; t < seen.size(); ++t)
            readers.emplace_back([&, t] {
                for (size_t k = 0; k < all.size(); ++k) {
                    // Odd threads go from the root down and even ones from the last placement up:
                    // thread 0 begins at 79, thread 1 at 0. They meet chains that others have half
                    // filled.
                    const size_t i = t % 2 ? k : all.size() - 1 - k;
                    seen[t][i] = all[i]->GetWorldLocation().ToMatrix();
                }
            });
        // Joining makes the threads' writes visible here and ends the reading before the next
        // round changes the tree.
        for (auto& r : readers) r.join();
        for (size_t t = 0; t < seen.size(); ++t)
            for (size_t i = 0; i < all.size(); ++i)
                ExpectNear(MatrixFields(seen[t][i]), MatrixFields(expected[i]), 1e-9,
                           ("round " + std::to_string(round) + ", thread " + std::to_string(t) + ", placement " +
                            std::to_string(i))
                               .c_str());
    }
}

// A reader of a child beside a thread that moves its parent may take the parent's old matrix; whatever it
// keeps, the next move of the parent, made when all is quiet, reaches the child.
TEST(VelkorPlacement, AMoveAfterReadsBesideMovesReachesTheChild) {
    RandomLocations random;
    constexpr int kRounds = 400;
    constexpr int kMoves = 500;
    // Caps both waiting loops, so neither thread can wait for the other forever.
    constexpr int kMostReads = 100000;
    int stale = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto parent = CreatePlacement();
        const auto child = CreatePlacement();
        child->SetLocation(random.Next());
        ASSERT_TRUE(child->SetParent(parent));
        std::vector<VKDLocation> moves;
        // The moves are drawn before the thread starts, so the generator is used by one thread
        // alone.
        for (int i = 0; i < kMoves; ++i) moves.push_back(random.Next());
        std::atomic<bool> reading{false}, moved{false};
        std::thread mover([&] {
            // The reader has begun (or gave up) before the moves start.
            for (int i = 0; i < kMostReads && !reading; ++i) std::this_thread::yield();
            for (const VKDLocation& move : moves) parent->SetLocation(move);
            moved = true;
        });
        reading = true;
        // The returned world is ignored: what matters is which matrix the child keeps from a read
        // that overlaps a move.
        for (int i = 0; i < kMostReads && !moved; ++i) child->GetWorldLocation();
        mover.join();
        // After the join nothing else runs. If the child had kept an old matrix marked as current,
        // this move might fail to void it, and the read below would show that.
        parent->SetLocation(random.Next());
        const std::vector<double> seen = MatrixFields(child->GetWorldLocation().ToMatrix());
        const std::vector<double> want = MatrixFields(ChainWorld(child));
        for (size_t k = 0; k < seen.size(); ++k)
            if (std::fabs(seen[k] - want[k]) > 1e-9) {
                ++stale;
                // One wrong element is enough, so a round adds at most 1 to stale.
                break;
            }
    }
    EXPECT_EQ(stale, 0) << "rounds of " << kRounds << " that read a stale child";
}
