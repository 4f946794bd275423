/*
 * Checks the shared state around the solvers: the manager's busy count and lists, the entries a
 * selection turns into, the lifetime of an owner context, the lock and the debug print. Most tests
 * build managers of their own and reach them through an owner context; the tests with a null owner
 * work on the process-wide instances. Selections become root entries, which keep their matrices
 * until they are refreshed or marked stale, and a stale mark also resets the registered solvers
 * unless a solve is running. The thread tests run the same calls from two threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "N3DIKTestBuilder.h"
#include "n3dcore/N3DScopedLock.h"
#include "n3dcore/ik/N3DIKCcdRouteInfo.h"
#include "n3dcore/ik/N3DIKDebug.h"
#include "n3dcore/ik/N3DIKIkCcdMulti.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/tools/N3DSelector.h"

using namespace N3DCore;
using namespace n3dtest;

namespace {

// Managers of the test's own, reached through an owner context as a scene's requests reach theirs.
struct LocalManagers {
    N3DIKSkeletonManager skeletons;
    N3DIKIkManager ik;
    N3DIKIkRootManager roots;
    // The context holds plain pointers to the three members above. The destructor's body runs
    // before the members are destroyed, so the context is released while they still exist.
    N3DIKContext* owner = new N3DIKContext;

    LocalManagers() {
        owner->skeletonManager = &skeletons;
        owner->ikManager = &ik;
        owner->rootManager = &roots;
    }
    ~LocalManagers() { owner->Release(); }
};

void ExpectMatrixEq(const M44f& a, const M44f& b, const std::string& what) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(a[i][j], b[i][j]) << what << " [" << i << "][" << j << "]";
}

N3DSelect Selection(std::initializer_list<N3DNode*> nodes) {
    N3DSelect s;
    s.maxcount = 100;
    for (N3DNode* n : nodes) s.Add(n);
    return s;
}

// A solver prepared enough that a Clear shows.
void Dirty(N3DIKIkCcdMulti& solver, N3DIKBody* body) {
    // These are fields the tests look at after a reset. They are filled by hand, so no route has
    // to be built to see whether the solver was cleared.
    solver.draggedBody = body;
    solver.pins.emplace_back(body);
    solver.bodyMatrices.emplace_back(body);
}

} // namespace

TEST(N3DIKIkManager, BusyCountAndResetOfTheSolvers) {
    RandomTree t(1, 3);
    N3DIKIkManager ik;
    N3DIKIkCcdMulti solver(&ik, nullptr, nullptr);
    // If the count could fall to -1 here, the Lock below would bring it to 0 and the manager would
    // look idle during a solve.
    ik.Unlock();
    EXPECT_EQ(ik.GetBusyCount(), 0) << "Unlock at 0 stays at 0";
    Dirty(solver, t.Body(1));
    ik.Lock();
    EXPECT_EQ(ik.GetBusyCount(), 1);
    // A refused reset changes nothing in the solvers and reports false, so the caller can tell
    // that it still has to be done.
    EXPECT_FALSE(ik.ResetMultiSolvers()) << "refused while busy";
    EXPECT_EQ(solver.draggedBody, t.Body(1));
    EXPECT_EQ(solver.pins.size(), 1u);
    ik.Unlock();
    EXPECT_TRUE(ik.ResetMultiSolvers());
    EXPECT_EQ(solver.draggedBody, nullptr);
    EXPECT_TRUE(solver.pins.empty());
    EXPECT_TRUE(solver.bodyMatrices.empty());
}

TEST(N3DIKIkManager, RegistrationOfMultiSolvers) {
    N3DIKIkManager ik;
    {
        N3DIKIkCcdMulti a(&ik, nullptr, nullptr);
        EXPECT_EQ(ik.GetMultiSolvers(), std::vector<N3DIKIkCcdMulti*>{&a});
        // Registering twice succeeds without a second entry. The constructor has already
        // registered the solver, and a duplicate would stay in the list as a dangling pointer once
        // the destructor had removed one of them.
        EXPECT_TRUE(ik.RegisterMultiSolver(&a)) << "a second registration";
        EXPECT_EQ(ik.GetMultiSolvers().size(), 1u);
        N3DIKIkCcdMulti unregistered(nullptr, nullptr, nullptr);
        EXPECT_FALSE(ik.UnregisterMultiSolver(&unregistered));
        EXPECT_FALSE(ik.RegisterMultiSolver(nullptr));
        EXPECT_FALSE(ik.UnregisterMultiSolver(nullptr));
        {
            N3DIKIkCcdMulti b(&ik, nullptr, nullptr);
            EXPECT_EQ(ik.GetMultiSolvers(), (std::vector<N3DIKIkCcdMulti*>{&a, &b}));
        }
        EXPECT_EQ(ik.GetMultiSolvers(), std::vector<N3DIKIkCcdMulti*>{&a});
        // The solver is taken out by hand before its scope ends, so its destructor meets a manager
        // that no longer lists it and has to cope with that.
        EXPECT_TRUE(ik.UnregisterMultiSolver(&a));
        EXPECT_FALSE(ik.UnregisterMultiSolver(&a));
    }
    EXPECT_TRUE(ik.GetMultiSolvers().empty());
}

TEST(N3DIKIkManager, GlobalInstancesAndOwners) {
    N3DIKIkManager* ik = N3DIKIkManager::GetInstance(nullptr);
    N3DIKIkRootManager* roots = N3DIKIkRootManager::GetInstance(nullptr);
    ASSERT_NE(ik, nullptr);
    ASSERT_NE(roots, nullptr);
    EXPECT_EQ(N3DIKIkManager::GetInstance(nullptr), ik);
    EXPECT_EQ(N3DIKIkRootManager::GetInstance(nullptr), roots);
    LocalManagers local;
    EXPECT_EQ(N3DIKIkManager::GetInstance(local.owner), &local.ik);
    EXPECT_EQ(N3DIKIkRootManager::GetInstance(local.owner), &local.roots);
    // A null owner selects the global instance, but an owner without a manager gives nullptr.
    // Falling back to the global one would mix the state of two owners, so callers have to check
    // the result.
    local.owner->ikManager = nullptr;
    EXPECT_EQ(N3DIKIkManager::GetInstance(local.owner), nullptr) << "an owner's missing manager is not replaced";
    EXPECT_FALSE(IsMultiEffectorEnabled());
}

TEST(N3DIKIkManager, ContextRelease) {
    auto* owner = new N3DIKContext;
    owner->useCount = 2;
    owner->Release();
    EXPECT_EQ(owner->useCount, 1);
    owner->Release();  // deleted here; the sanitizer build sees a second delete or a leak

    auto* idle = new N3DIKContext;
    idle->useCount = 0;
    idle->Release();
    // Release neither lowers a count of 0 nor deletes the context, so reading it here is valid and
    // the test has to delete it itself. At a count of 1, as above, Release deletes.
    EXPECT_EQ(idle->useCount, 0) << "a count of 0 is left alone";
    delete idle;
}

TEST(N3DIKIkRootManager, EntriesFollowTheSelection) {
    RandomTree t(12, 8);
    LocalManagers m;
    m.skeletons.skeletons.push_back(&t.skeleton);
    N3DSelect sel = Selection({t.nodes[5], t.nodes[2], t.nodes[7]});
    ASSERT_TRUE(m.roots.BuildFromSelection(&sel, m.owner));
    ASSERT_EQ(m.roots.entries.size(), 3u);
    EXPECT_EQ(m.roots.entries[0].body, t.Body(5));
    EXPECT_EQ(m.roots.entries[1].body, t.Body(2));
    EXPECT_EQ(m.roots.entries[2].body, t.Body(7));
    EXPECT_EQ(m.roots.FindEntry(t.Body(2)), &m.roots.entries[1]);
    EXPECT_EQ(m.roots.FindEntry(t.Body(3)), nullptr);

    // Deselected nodes lose their entries; newly selected ones are appended; kept ones keep their matrices.
    const M44f kept = m.roots.entries[0].ownMatrix;
    // Moving the root changes the world matrices below it, so an entry rebuilt by mistake would no
    // longer equal the matrix saved in kept.
    t.root->SetTranslation(t.root->trans + V3f(1, 0, 0));
    // Body 2 loses its entry and body 1 is new. The entries end up as 5, 7, 1 and not in the new
    // selection order 7, 5, 1, because kept entries stay in place and new ones go to the end.
    sel = Selection({t.nodes[7], t.nodes[5], t.nodes[1]});
    ASSERT_TRUE(m.roots.BuildFromSelection(&sel, m.owner));
    ASSERT_EQ(m.roots.entries.size(), 3u);
    EXPECT_EQ(m.roots.entries[0].body, t.Body(5));
    EXPECT_EQ(m.roots.entries[1].body, t.Body(7));
    EXPECT_EQ(m.roots.entries[2].body, t.Body(1));
    ExpectMatrixEq(m.roots.entries[0].ownMatrix, kept, "kept entry");

    // After a stale mark every entry is rebuilt from the current world matrices and the solvers are reset.
    N3DIKIkCcdMulti solver(&m.ik, &m.skeletons, &m.roots);
    // The solver is declared after the managers and so destroyed before them, which its destructor
    // needs in order to unregister.
    Dirty(solver, t.Body(3));
    m.roots.stale = true;
    ASSERT_TRUE(m.roots.BuildFromSelection(&sel, m.owner));
    EXPECT_FALSE(m.roots.stale);
    ASSERT_EQ(m.roots.entries.size(), 3u);
    EXPECT_EQ(m.roots.entries[0].body, t.Body(7)) << "rebuilt in selection order";
    ExpectMatrixEq(m.roots.entries[1].ownMatrix, t.nodes[5]->GetWorldMatrix(), "rebuilt entry");
    EXPECT_EQ(solver.draggedBody, nullptr);

    // Stale while a solve runs: the entries go, the solvers stay.
    Dirty(solver, t.Body(3));
    // The lock makes the manager refuse the reset. The entries are rebuilt all the same, and the
    // call still succeeds, so a true result does not say that the solvers were cleared.
    m.ik.Lock();
    m.roots.stale = true;
    ASSERT_TRUE(m.roots.BuildFromSelection(&sel, m.owner));
    m.ik.Unlock();
    EXPECT_EQ(solver.draggedBody, t.Body(3));
    EXPECT_EQ(m.roots.entries.size(), 3u);

    // Without a skeleton manager nothing changes.
    m.owner->skeletonManager = nullptr;
    // An empty selection would remove all three entries if the call got that far. Finding them
    // still there shows that missing managers are noticed before anything is changed.
    N3DSelect none;
    EXPECT_FALSE(m.roots.BuildFromSelection(&none, m.owner));
    EXPECT_EQ(m.roots.entries.size(), 3u);
    m.owner->skeletonManager = &m.skeletons;
    m.owner->ikManager = nullptr;
    EXPECT_FALSE(m.roots.BuildFromSelection(&none, m.owner));
    EXPECT_EQ(m.roots.entries.size(), 3u);
}

TEST(N3DIKIkRootManager, ANodeInTwoSkeletons) {
    RandomTree t(13, 5);
    N3DIKSkeleton second;
    // The same node now has two bodies, one in either skeleton. Entries belong to bodies, so one
    // selected node can give two of them, in the order of the skeleton list.
    N3DIKBody* again = second.CreateBody(t.nodes[3]);
    LocalManagers m;
    m.skeletons.skeletons = {&t.skeleton, &second};
    N3DSelect sel = Selection({t.nodes[3]});
    ASSERT_TRUE(m.roots.BuildFromSelection(&sel, m.owner));
    ASSERT_EQ(m.roots.entries.size(), 2u);
    EXPECT_EQ(m.roots.entries[0].body, t.Body(3));
    EXPECT_EQ(m.roots.entries[1].body, again);

    // A node with an entry is not added again, even for a skeleton whose body has none.
    LocalManagers late;
    late.skeletons.skeletons = {&t.skeleton};
    ASSERT_TRUE(late.roots.BuildFromSelection(&sel, late.owner));
    ASSERT_EQ(late.roots.entries.size(), 1u);
    // The check for an existing entry goes by node, so a skeleton added later gets no entry for a
    // node that already has one. Compare the two entries above, where both skeletons were known
    // from the start.
    late.skeletons.skeletons.push_back(&second);
    ASSERT_TRUE(late.roots.BuildFromSelection(&sel, late.owner));
    ASSERT_EQ(late.roots.entries.size(), 1u);
    EXPECT_EQ(late.roots.entries[0].body, t.Body(3));
}

TEST(N3DIKIkRootManager, RootEntriesAndTheirAnchors) {
    RandomTree t(14, 6);
    auto* scene = new N3DNode;
    scene->SetTranslation(V3f(0, 3, 0));
    // The old root is released from t.root before reset() gives it the new one. Otherwise reset()
    // would delete the tree that now hangs below scene.
    scene->AddChild(t.root.release());
    t.root.reset(scene);
    const int child = 4, parent = t.parent[4];

    const N3DIKRootEntry top(t.Body(0));
    EXPECT_EQ(top.referenceBody, nullptr);
    ExpectMatrixEq(top.ownMatrix, t.nodes[0]->GetWorldMatrix(), "own matrix");
    ExpectMatrixEq(top.referenceMatrix, scene->GetWorldMatrix(), "the parent node's matrix");
    EXPECT_FALSE(top.useReference);

    N3DIKRootEntry e(t.Body(child));
    EXPECT_EQ(e.referenceBody, t.Body(parent));
    ExpectMatrixEq(e.referenceMatrix, t.nodes[size_t(parent)]->GetWorldMatrix(), "reference matrix");

    N3DIKSkeleton other;
    // top and cut both have a null referenceBody, yet top takes the matrix of its parent node and
    // cut the identity. A null reference body thus does not tell which matrix to expect.
    const N3DIKRootEntry cut(other.CreateBody(t.nodes[size_t(child)]));
    EXPECT_EQ(cut.referenceBody, nullptr);
    ExpectMatrixEq(cut.referenceMatrix, M44f(), "no parent body: identity");
    const N3DIKRootEntry empty(nullptr);
    ExpectMatrixEq(empty.ownMatrix, M44f(), "identity");

    // Refresh re-reads the live anchor only.
    scene->SetTranslation(V3f(0, 4, 0));
    const M44f oldOwn = e.ownMatrix;
    // With the flag off Refresh re-reads referenceMatrix and keeps ownMatrix; with it on,
    // ownMatrix is re-read. The matrix that serves as anchor is thus not the one refreshed here.
    ASSERT_TRUE(e.Refresh());
    ExpectMatrixEq(e.ownMatrix, oldOwn, "own matrix kept");
    ExpectMatrixEq(e.referenceMatrix, t.nodes[size_t(parent)]->GetWorldMatrix(), "reference re-read");
    e.SetUseReference(true);
    ASSERT_TRUE(e.Refresh());
    ExpectMatrixEq(e.ownMatrix, t.nodes[size_t(child)]->GetWorldMatrix(), "own re-read");
    N3DIKRootEntry topLive = top;
    ASSERT_TRUE(topLive.Refresh());
    ExpectMatrixEq(topLive.referenceMatrix, scene->GetWorldMatrix(), "parent node re-read");

    // Anchors.
    const std::vector<N3DIKRootEntry> list{top, e};
    N3DIKBody* anchor = nullptr;
    M44f m;
    // The flag decides what is handed out: e has it set and gives its parent body with the
    // reference matrix, while top has it clear and gives its own body. When nothing is found both
    // outputs are overwritten, so no earlier anchor is left in them.
    ASSERT_TRUE(N3DIKRootEntry::FindAnchor(list, t.Body(child), &anchor, &m));
    EXPECT_EQ(anchor, t.Body(parent));
    ExpectMatrixEq(m, e.referenceMatrix, "reference anchor");
    ASSERT_TRUE(N3DIKRootEntry::FindAnchor(list, t.Body(0), &anchor, &m));
    EXPECT_EQ(anchor, t.Body(0));
    EXPECT_FALSE(N3DIKRootEntry::FindAnchor(list, t.Body(1), &anchor, &m));
    EXPECT_EQ(anchor, nullptr);
    ExpectMatrixEq(m, M44f(), "identity when not found");

    // Through a root manager.
    LocalManagers mg;
    mg.roots.entries = {N3DIKRootEntry(t.Body(child))};
    scene->SetTranslation(V3f(0, 5, 0));
    // The manager's entry was made before scene moved to 5 and has its flag clear. The push finds
    // the entry of the same body, sets the flag and refreshes it, which is why its own matrix now
    // shows the move.
    e.PushUseReferenceToManager(&mg.roots);
    EXPECT_TRUE(mg.roots.entries[0].useReference);
    ExpectMatrixEq(mg.roots.entries[0].ownMatrix, t.nodes[size_t(child)]->GetWorldMatrix(), "refreshed in the manager");
    N3DIKRootEntry copy(t.Body(child));
    copy.ownMatrix = copy.referenceMatrix = M44f();
    copy.LoadFromManager(&mg.roots);
    ExpectMatrixEq(copy.ownMatrix, mg.roots.entries[0].ownMatrix, "loaded own matrix");
    ExpectMatrixEq(copy.referenceMatrix, mg.roots.entries[0].referenceMatrix, "loaded reference matrix");
    EXPECT_FALSE(copy.useReference) << "the flag is not loaded";
}

TEST(N3DIKIkRootManager, CollectChainEntries) {
    RandomTree t(15, 7);
    N3DIKIkRootManager roots;
    std::vector<N3DIKRootEntry> entries;
    N3DIKBodyMatrixList matrices;
    EXPECT_FALSE(roots.CollectChainEntries(nullptr, &entries, &matrices));
    EXPECT_FALSE(roots.CollectChainEntries(t.Body(2), nullptr, &matrices));
    EXPECT_FALSE(roots.CollectChainEntries(t.Body(2), &entries, nullptr));

    roots.entries = {N3DIKRootEntry(t.Body(6)), N3DIKRootEntry(t.Body(2)), N3DIKRootEntry(t.Body(4))};
    // The walk starts at body 2 and covers the whole tree, so there are seven records, the start
    // included. The entries go by another rule: 6 and 4 are collected, but the one on the start
    // body is not.
    ASSERT_TRUE(roots.CollectChainEntries(t.Body(2), &entries, &matrices));
    ASSERT_EQ(matrices.size(), 7u) << "one record per body";
    std::set<N3DIKBody*> bodies;
    for (const N3DIKBodyMatrix& r : matrices) {
        bodies.insert(r.body);
        ExpectMatrixEq(r.matrix, r.body->worldMatrix, "record matrix");
    }
    EXPECT_EQ(bodies.size(), 7u);
    ASSERT_EQ(entries.size(), 2u) << "the start's own entry is left out";
    for (const N3DIKRootEntry& e : entries) EXPECT_NE(e.body, t.Body(2));

    // No entries at all: the skeleton root stands in, unless the walk starts there.
    roots.entries.clear();
    ASSERT_TRUE(roots.CollectChainEntries(t.Body(3), &entries, &matrices));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].body, t.Body(0));
    ASSERT_TRUE(roots.CollectChainEntries(t.Body(0), &entries, &matrices));
    EXPECT_TRUE(entries.empty());
}

TEST(N3DIKLock, IsReentrantAndExcludesOtherThreads) {
    RandomTree t(16, 4);
    N3DIKHjointList route{t.Body(3)->firstHjoint};
    N3DScopedLock outer(N3DIKLock());
    {
        // The same thread takes the lock a second time and then calls into the managers. With a
        // lock that is not reentrant the test would hang here instead of failing.
        N3DScopedLock inner(N3DIKLock());
        N3DIKIkManager* ik = N3DIKIkManager::GetInstance(nullptr);
        ASSERT_NE(ik, nullptr);
        N3DIKCcdRouteInfo* info = ik->CreateCcdRouteInfo(&route);
        ASSERT_NE(info, nullptr);
        info->Release();
        ASSERT_NE(N3DIKSkeletonManager::GetInstance(nullptr), nullptr);
    }
    // It starts as true so that the check can pass only if the thread ran and was turned away. A
    // second thread is needed because try_lock on this one would succeed.
    bool otherGotIt = true;
    std::thread other([&otherGotIt] {
        otherGotIt = N3DIKLock().try_lock();
        if (otherGotIt) N3DIKLock().unlock();
    });
    // The join comes while outer is still held, so the other thread cannot find the lock free, and
    // it makes reading otherGotIt free of a race.
    other.join();
    EXPECT_FALSE(otherGotIt) << "another thread entered while this one held the lock";
}

TEST(N3DIKLock, TwoThreadsRegisterSolversAndMakeRouteInfos) {
    RandomTree t(17, 12);
    N3DIKIkManager* ik = N3DIKIkManager::GetInstance(nullptr);
    ASSERT_NE(ik, nullptr);
    // The global manager outlives single tests and may already hold entries, so the counts at the
    // end are compared with these and not with zero.
    const size_t infosBefore = ik->GetRouteInfos().size(), solversBefore = ik->GetMultiSolvers().size();
    std::atomic<int> failures{0};
    auto work = [&](int from) {
        for (int k = 0; k < 200; ++k) {
            N3DIKIkCcdMulti solver(ik, nullptr, nullptr);
            // k % 5 adds 0 to 4, so one thread uses bodies 1 to 5 and the other 6 to 10. Their
            // routes do not overlap; what they share is the manager.
            N3DIKHjointList route{t.Body(from + k % 5)->firstHjoint};
            N3DIKCcdRouteInfo* info = ik->CreateCcdRouteInfo(&route);
            if (!info) {
                ++failures;
                continue;
            }
            info->AddUse();
            info->Release();
            if (!ik->RegisterMultiSolver(&solver)) ++failures;
            // This clears the solvers of both threads, including one the other thread has just
            // made. Its result is not counted as a failure.
            ik->ResetMultiSolvers();
            // The info is created with one use, and AddUse with the first Release cancel out. This
            // last Release gives it up, which the final count of infos depends on.
            info->Release();
        }
    };
    std::thread a(work, 1), b(work, 6);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ik->GetRouteInfos().size(), infosBefore);
    EXPECT_EQ(ik->GetMultiSolvers().size(), solversBefore);
}

TEST(N3DIKDebug, WritesTheMessageAsGivenAndCutsLongOnes) {
    const std::string hundred(100, 'x');
    testing::internal::CaptureStderr();
    EXPECT_EQ(N3DIKDebugPrint("%s", hundred.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), hundred);

    testing::internal::CaptureStderr();
    N3DIKDebugPrint("route %d of %s\n", 3, "arm");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "route 3 of arm\n");

    const std::string longer(5000, 'y');
    testing::internal::CaptureStderr();
    EXPECT_EQ(N3DIKDebugPrint("%s", longer.c_str()), 0);
    // Of 5000 characters the first 4095 are written and the other 905 dropped. The return value is
    // 0 as for a short message, so a caller cannot tell that text was lost.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), longer.substr(0, 4095));
    EXPECT_TRUE(IsIKLogEnabled());
}
