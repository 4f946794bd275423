/*
 * Checks the hjoint links, the iterators that walk them, the matrix methods of bodies, and the
 * lookups of the skeleton manager. The first test proves the builder's links from mate, next and
 * firstHjoint alone; the walk tests depend on those links. Answers for random trees go to a graph
 * oracle in Python, while the hand-linked Chain pins exact visiting orders and what an iterator
 * gives at its end. The matrix tests put translation in row 3 and multiply points as row vectors,
 * so in a product the left matrix acts first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "N3DIKTestBuilder.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKSkeleton.h"

using namespace N3DCore;
using namespace n3dtest;
using Imath::M44d;
using Imath::V3d;

namespace {

using N3DIKBodyWalk = N3DIKBAroundBodyIteratorTmpl<N3DIKHjointIterator>;

// Each size is at least 2, so every body has a hjoint; a tree of one would leave the walks below
// no firstHjoint to start from.
const int kSizes[] = {2, 3, 4, 5, 7, 10, 16, 25, 40, 60};

// Compares by distance, not per component, so the tolerance bounds the length of the whole error
// vector.
void ExpectNear(const V3f& a, const V3f& b, float tol, const std::string& what) {
    EXPECT_LT((a - b).length(), tol) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") against (" << b.x
                                     << ", " << b.y << ", " << b.z << ")";
}

void ExpectMatrixNear(const M44f& a, const M44f& b, float tol, const std::string& what) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << what << " [" << i << "][" << j << "]";
}

// The hjoints round a body as the ring order gives them: mate(next(h)) after h.
std::vector<N3DIKHjoint*> Ring(const N3DIKBody* b) {
    // Steps with next->mate, because next already lies across the following connection. On a body
    // with one hjoint, next is that hjoint's own mate, so the step returns to it and the ring has
    // one entry. The cap of 1000 ends a walk over links that never lead back to firstHjoint.
    std::vector<N3DIKHjoint*> ring;
    for (N3DIKHjoint* h = b->firstHjoint; h && ring.size() < 1000;) {
        ring.push_back(h);
        h = h->next ? h->next->mate : nullptr;
        if (h == b->firstHjoint) break;
    }
    return ring;
}

// A bare chain A - B - C of bodies on their own nodes.
struct Chain {
    // The nodes stand before the skeleton so that they are destroyed after it, as its bodies point
    // to them.
    N3DNode a, b, c;
    N3DIKSkeleton s;
    N3DIKBody *A, *B, *C;
    N3DIKHjoint *ab, *bc;  // the ends on A and on B

    Chain() {
        A = s.CreateBody(&a);
        B = s.CreateBody(&b);
        C = s.CreateBody(&c);
        // Connect sets the mates but neither next nor firstHjoint. Both connections must exist
        // before LinkRings, which reads the mates to fill in next.
        ab = Connect(s, A, B);
        bc = Connect(s, B, C);
        // B's ring: the end towards A, then the end towards C.
        LinkRings({{ab}, {ab->mate, bc}, {bc->mate}});
        s.rootBody = A;
    }
};

} // namespace

TEST(N3DIKSkeleton, BuilderKeepsTheWallFollowOrder) {
    for (int n : kSizes) {
        // The seed depends on the size alone, so a failing tree can be built again from the size
        // in the trace.
        RandomTree t(uint32_t(n) * 7919u, n);
        SCOPED_TRACE("tree of " + std::to_string(n));
        size_t hjoints = 0;
        for (int i = 0; i < n; ++i) {
            N3DIKBody* b = t.Body(i);
            ASSERT_NE(b, nullptr);
            // Ring: the parent connection's end first, then one end per child in child order.
            std::vector<N3DIKBody*> expected;
            // The root has parent -1 and so no upward end; its ring holds children only.
            if (t.parent[size_t(i)] >= 0) expected.push_back(t.Body(t.parent[size_t(i)]));
            for (N3DNode* c : t.nodes[size_t(i)]->GetChildren()) expected.push_back(t.skeleton.FindBody(c));
            const std::vector<N3DIKHjoint*> ring = Ring(b);
            // Stops the test here on a mismatch, since the loop below indexes expected by ring
            // place.
            ASSERT_EQ(ring.size(), expected.size()) << "body " << i;
            for (size_t k = 0; k < ring.size(); ++k) {
                EXPECT_EQ(ring[k]->body, b);
                EXPECT_EQ(ring[k]->mate->mate, ring[k]);
                EXPECT_EQ(ring[k]->mate->body, expected[k]) << "body " << i << " ring place " << k;
                // The modulo closes the ring: the last end's next is the mate of the first. On a
                // leaf, place 0 wraps to itself and next is its own mate.
                EXPECT_EQ(ring[k]->next, ring[(k + 1) % ring.size()]->mate) << "next of body " << i << " place " << k;
                // Each end's position lands on the joint: the child's world position.
                N3DNode* joint = k == 0 && t.parent[size_t(i)] >= 0 ? t.nodes[size_t(i)] : expected[k]->node;
                ExpectNear(ring[k]->GetWorldPosition(b->worldMatrix), joint->GetWorldPosition(), 1e-5f, "joint position");
            }
            hjoints += ring.size();
        }
        // A tree of n bodies has n - 1 connections with two ends each, so 5 bodies give 8 hjoints.
        ASSERT_EQ(hjoints, size_t(2 * (n - 1)));
        // Following next from any hjoint passes every hjoint once and comes back.
        N3DIKHjoint* start = t.Body(n - 1)->firstHjoint;
        // The links form one closed tour over both ends of every connection. Bounding the loop by
        // the count stops it if the tour enters a cycle that misses the start.
        std::set<N3DIKHjoint*> seen;
        N3DIKHjoint* h = start;
        do {
            EXPECT_TRUE(seen.insert(h).second);
            h = h->next;
        } while (h && h != start && seen.size() <= hjoints);
        EXPECT_EQ(h, start);
        EXPECT_EQ(seen.size(), hjoints);
    }
}

TEST(N3DIKSkeleton, WalksAgreeWithTheGraphOracle) {
    std::vector<std::unique_ptr<RandomTree>> trees;
    // Three parallel lists: entry k of each belongs to the same check. Questions are gathered over
    // all trees and sent in one call after the loops, so the oracle is asked once.
    std::vector<std::string> questions, mine, what;
    for (int n : kSizes) {
        trees.push_back(std::make_unique<RandomTree>(uint32_t(n) * 104729u + 3u, n));
        const RandomTree& t = *trees.back();
        const std::string e = t.Edges();
        for (int i = 0; i < n; ++i) {
            N3DIKBody* start = t.Body(i);
            // Wall-follow body walk: every body once, the start's included.
            std::vector<int> met{i};
            // The list is seeded with the start because Next begins with the bodies beyond it. A
            // sorted vector, unlike a set, keeps duplicates, so a body met twice makes the
            // comparison fail.
            N3DIKWallFollowBodyIterator bodies(start);
            for (N3DIKHjoint* h = bodies.Next(); h && met.size() <= size_t(n); h = bodies.Next()) met.push_back(t.IndexOf(h->body));
            std::sort(met.begin(), met.end());
            std::vector<int> all(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) all[size_t(k)] = k;
            EXPECT_EQ(met, all) << "wall-follow body walk from " << i << " in a tree of " << n;

            // Wall-follow hjoint walk from the mate of each hjoint round the body.
            for (N3DIKHjoint* h : Ring(start)) {
                // A set, because the walk passes a body once for each of its ends on this side. In
                // a chain A - B - C, with h on A, it goes B, C, B and then reaches h, giving {B,
                // C}.
                std::set<int> far;
                N3DIKWallFollowHjointIterator walk(h->mate);
                size_t steps = 0;
                N3DIKHjoint* x = walk.GetCurrent();
                // h itself is not recorded, as its body lies on the near side. The step cap keeps
                // a walk that misses h from running on.
                for (; x && x != h && steps++ < 1000; x = walk.Next()) far.insert(t.IndexOf(x->body));
                EXPECT_EQ(x, h) << "the walk ends on reaching h";
                questions.push_back("far " + e + " " + std::to_string(i) + " " + std::to_string(t.IndexOf(h->mate->body)));
                mine.push_back(Join(std::vector<int>(far.begin(), far.end())));
                what.push_back("far side, tree of " + std::to_string(n));
            }

            // Depth-first body walk: every other body once, each on its path from the start.
            N3DIKBodyWalk dfs(start);
            // The size test in the loop ends a walk that keeps returning bodies after n distinct
            // ones.
            std::set<int> returned;
            for (N3DIKBody* b = dfs.Next(); b && returned.size() < size_t(n); b = dfs.Next()) {
                EXPECT_EQ(dfs.GetCurrent(), b);
                EXPECT_TRUE(returned.insert(t.IndexOf(b)).second) << "body returned twice";
                std::vector<int> path;
                // The path has to be read before the next call to Next, while the iterator still
                // stands on b. It includes both the start and b, as the oracle's shortest path
                // does; in a tree that path is the only simple one.
                for (N3DIKBody* p : dfs.GetPath()) path.push_back(t.IndexOf(p));
                questions.push_back("path " + e + " " + std::to_string(i) + " " + std::to_string(t.IndexOf(b)));
                mine.push_back(Join(path));
                what.push_back("depth-first path, tree of " + std::to_string(n));
            }
            EXPECT_EQ(returned.size(), size_t(n - 1));
            EXPECT_EQ(returned.count(i), 0u) << "the start is never returned";
            EXPECT_EQ(dfs.GetCurrent(), nullptr);
        }
    }
    const std::vector<std::string> answers = AskGraphOracle(questions);
    // The counts must agree before the loop, which uses one index for all the lists.
    ASSERT_EQ(answers.size(), questions.size());
    for (size_t k = 0; k < answers.size(); ++k) EXPECT_EQ(mine[k], answers[k]) << what[k] << ": " << questions[k];
}

TEST(N3DIKSkeleton, HjointIteratorOfASingleHjointBody) {
    Chain ch;
    N3DIKHjointIterator it(ch.A);
    // The iterator stands on firstHjoint from the start, so Next gives the second hjoint, not the
    // first. With one hjoint, the first Next already runs off the end, and further calls stay
    // null.
    EXPECT_EQ(it.GetCurrent(), ch.ab);
    EXPECT_FALSE(it.HasNext());
    EXPECT_EQ(it.PeekNext(), nullptr);
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_EQ(it.GetCurrent(), nullptr);
    EXPECT_EQ(it.Next(), nullptr);

    // Two ends round B: the iterator stops after bc and does not come round to the first again.
    N3DIKHjointIterator round(ch.B);
    EXPECT_EQ(round.GetCurrent(), ch.ab->mate);
    EXPECT_EQ(round.PeekNext(), ch.bc);
    EXPECT_EQ(round.Next(), ch.bc);
    EXPECT_FALSE(round.HasNext());
    EXPECT_EQ(round.Next(), nullptr);

    N3DIKHjointIterator none(nullptr);
    EXPECT_EQ(none.GetCurrent(), nullptr);
    EXPECT_EQ(none.Next(), nullptr);
}

TEST(N3DIKSkeleton, DepthFirstWalkOfAChain) {
    Chain ch;
    // From A the walk must not turn back at B: the end towards A comes first in B's ring, yet C is
    // what follows.
    N3DIKBodyWalk fromA(ch.A);
    EXPECT_EQ(fromA.Next(), ch.B);
    EXPECT_EQ(fromA.Next(), ch.C);
    EXPECT_EQ(fromA.Next(), nullptr);
    EXPECT_EQ(fromA.Next(), nullptr);

    N3DIKBodyWalk fromB(ch.B);
    EXPECT_EQ(fromB.Next(), ch.A);
    EXPECT_EQ(fromB.Next(), ch.C);
    EXPECT_EQ(fromB.Next(), nullptr);

    // The other ring order round B gives the other order.
    LinkRings({{ch.ab}, {ch.bc, ch.ab->mate}, {ch.bc->mate}});
    // LinkRings also moved B's firstHjoint to bc. A new iterator is made after relinking, so no
    // state from the old order is carried over.
    N3DIKBodyWalk reversed(ch.B);
    EXPECT_EQ(reversed.Next(), ch.C);
    EXPECT_EQ(reversed.Next(), ch.A);
    EXPECT_EQ(reversed.Next(), nullptr);

    N3DIKBodyWalk empty(nullptr);
    EXPECT_EQ(empty.Next(), nullptr);
}

TEST(N3DIKSkeleton, WallFollowWalksWithoutABody) {
    N3DIKSkeleton s;
    // A body with no hjoint gives the walk nothing to stand on, so it is at its end at once.
    N3DIKBody* lone = s.CreateBody(nullptr);
    N3DIKWallFollowBodyIterator bodies(lone);
    EXPECT_EQ(bodies.GetCurrent(), nullptr);
    EXPECT_EQ(bodies.Next(), nullptr);
    // This hjoint exists but belongs to no body, and the walk treats it like the end.
    N3DIKHjoint* loose = s.CreateHjoint(nullptr);
    N3DIKWallFollowHjointIterator walk(loose);
    EXPECT_EQ(walk.GetCurrent(), nullptr);
    EXPECT_EQ(walk.Next(), nullptr);
}

TEST(N3DIKSkeleton, RefreshAndParentsOfBodies) {
    RandomTree t(11, 6);
    // Put the skeleton under a scene node so that the root has a parent matrix.
    N3DNode* top = t.root.get();
    // The skeleton was built while its top node had no parent, so the stored matrices predate this
    // node. RefreshMatrix below has to renew both the body's world matrix and rootParentMatrix.
    auto* scene = new N3DNode;
    scene->SetTranslation(V3f(1, 2, 3));
    Quatf q;
    q.setAxisAngle(V3f(0, 0, 1), 0.4f);
    scene->SetRotation(q);
    // The old root is released before reset, which would otherwise delete a node that now hangs
    // under scene.
    scene->AddChild(t.root.release());
    t.root.reset(scene);

    N3DIKBody* root = t.Body(0);
    ASSERT_TRUE(root->RefreshMatrix());
    ExpectMatrixNear(root->worldMatrix, top->GetWorldMatrix(), 1e-6f, "root world matrix");
    ExpectMatrixNear(t.skeleton.rootParentMatrix, scene->GetWorldMatrix(), 1e-6f, "stored parent matrix");
    EXPECT_EQ(root->GetParentMatrix(), &t.skeleton.rootParentMatrix);

    // A non-null marker, never dereferenced: it shows that the call writes null for the root and
    // does not just leave the variable alone.
    N3DIKBody* parent = reinterpret_cast<N3DIKBody*>(1);
    EXPECT_TRUE(root->GetParentBody(&parent));
    EXPECT_EQ(parent, nullptr);
    for (int i = 1; i < 6; ++i) {
        N3DIKBody* b = t.Body(i);
        ASSERT_TRUE(b->GetParentBody(&parent));
        EXPECT_EQ(parent, t.Body(t.parent[size_t(i)]));
        // The addresses are compared, so the parent's own matrix is returned and not a copy.
        EXPECT_EQ(b->GetParentMatrix(), &parent->worldMatrix);
    }
    EXPECT_FALSE(root->GetParentBody(nullptr));

    // A missing parent body differs from having no parent: the root gives true with a null parent,
    // but this body's node has a parent that the other skeleton does not know, which gives false.
    N3DIKSkeleton other;
    N3DIKBody* orphan = other.CreateBody(t.nodes[3]);
    EXPECT_FALSE(orphan->GetParentBody(&parent)) << "the parent node has no body in this skeleton";
    EXPECT_EQ(orphan->GetParentMatrix(), nullptr);
    N3DIKBody* bare = other.CreateBody(nullptr);
    EXPECT_FALSE(bare->RefreshMatrix());
    EXPECT_EQ(bare->GetParentMatrix(), nullptr);
}

TEST(N3DIKSkeleton, ApplyWorldMatrixOnTheRootSetsTheLocalMatrix) {
    Chain ch;
    // The node has no parent, so an identity parent frame makes the local matrix equal to the
    // world matrix.
    ch.s.rootParentMatrix.makeIdentity();
    Quatf q;
    q.setAxisAngle(V3f(1, 2, 3).normalized(), 0.7f);
    M44f world = q.toMatrix44();
    world[3][0] = 4;
    world[3][1] = -5;
    world[3][2] = 6;
    // The index may be empty for a root body, whose parent frame comes from the skeleton's
    // rootParentMatrix.
    ASSERT_TRUE(ch.A->ApplyWorldMatrix(&world, {}));
    ExpectNear(ch.a.trans, V3f(4, -5, 6), 1e-6f, "translation");
    ExpectMatrixNear(ch.a.GetWorldMatrix(), world, 1e-5f, "world matrix");

    // Under a turned and moved parent frame the root's local matrix undoes that frame.
    N3DNode frame;
    auto* top = new N3DNode;
    frame.SetTranslation(V3f(1, 0, 2));
    Quatf f;
    f.setAxisAngle(V3f(0, 1, 0), 0.5f);
    frame.SetRotation(f);
    frame.AddChild(top);
    top->SetInheritRotation(true);
    N3DIKSkeleton s;
    N3DIKBody* b = s.CreateBody(top);
    s.rootBody = b;
    // Must come before ApplyWorldMatrix: it stores the frame's world matrix as rootParentMatrix,
    // against which the local matrix is worked out.
    ASSERT_TRUE(b->RefreshMatrix());
    ASSERT_TRUE(b->ApplyWorldMatrix(&world, {}));
    ExpectMatrixNear(top->GetWorldMatrix(), world, 1e-5f, "world matrix under a parent");

    EXPECT_FALSE(ch.A->ApplyWorldMatrix(nullptr, {}));
}

TEST(N3DIKSkeleton, ApplyWorldMatrixOnAChildSetsItsRotation) {
    RandomTree t(5, 4);
    N3DIKBodyMatrixList set;
    for (int i = 0; i < 4; ++i) {
        t.Body(i)->RefreshMatrix();
        set.emplace_back(t.Body(i));
    }
    // The index holds addresses of the list's elements, so it is filled once the list has its
    // final size.
    N3DIKBodyMatrixIndex index;
    for (N3DIKBodyMatrix& m : set) index.emplace(m.body, &m);
    const int child = 3, parent = t.parent[3];
    Quatf q;
    q.setAxisAngle(V3f(0.2f, -1, 0.5f).normalized(), 1.1f);
    M44f world = q.toMatrix44();
    world[3][0] = 9;  // translation is not taken
    const V3f before = t.nodes[child]->trans;
    ASSERT_TRUE(t.Body(child)->ApplyWorldMatrix(&world, index));
    // Both translation rows are cleared, as the child's joint stays where its parent puts it and
    // only the rotation should match.
    M44f rotation = t.nodes[child]->GetWorldMatrix();
    rotation[3][0] = rotation[3][1] = rotation[3][2] = 0;
    world[3][0] = 0;
    ExpectMatrixNear(rotation, world, 1e-5f, "world rotation reached");
    EXPECT_EQ(t.nodes[child]->trans, before);

    // Unlike the root, a child needs its parent's entry in the index, and without it the call
    // fails.
    index.erase(t.Body(parent));
    EXPECT_FALSE(t.Body(child)->ApplyWorldMatrix(&world, index)) << "no working-set entry of the parent";
}

TEST(N3DIKSkeleton, HjointWorldPositionsInFloatAndDouble) {
    RandomTree t(21, 5);
    for (int i = 1; i < 5; ++i) {
        N3DIKBody* p = t.Body(t.parent[size_t(i)]);
        for (N3DIKHjoint* h : Ring(p)) {
            // Widened element by element, so both versions start from the same values and differ
            // by rounding alone.
            M44d d;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) d[r][c] = p->worldMatrix[r][c];
            const V3d wd = h->GetWorldPositionDouble(d);
            const V3f wf = h->GetWorldPosition(p->worldMatrix);
            ExpectNear(V3f(float(wd.x), float(wd.y), float(wd.z)), wf, 1e-5f, "double against float");
        }
    }
    // With no body the position is the origin, whatever the matrix: the identity passed here would
    // otherwise give (1, 2, 3). Stiffness is likewise 0 until there is a source node.
    N3DIKHjoint loose;
    loose.position = V3f(1, 2, 3);
    EXPECT_EQ(loose.GetWorldPosition(M44f()), V3f(0, 0, 0));
    EXPECT_EQ(loose.GetWorldPositionDouble(M44d()), V3d(0, 0, 0));
    EXPECT_EQ(loose.GetStiffness(), 0.0f);
    N3DNode settings;
    settings.rotstiffness = 0.6f;
    loose.stiffnessSource = &settings;
    EXPECT_EQ(loose.GetStiffness(), 0.6f);
}

TEST(N3DIKSkeleton, MultiplyAffineAppliesTheFirstMatrixFirst) {
    Quatf qa, qb;
    qa.setAxisAngle(V3f(0, 0, 1), 0.3f);
    qb.setAxisAngle(V3f(1, 0, 0), -0.8f);
    M44f a = qa.toMatrix44(), b = qb.toMatrix44();
    a[3][0] = 1;
    a[3][1] = 2;
    b[3][2] = 5;
    a[0][3] = 7;  // the fourth column is not read
    M44f out;
    MultiplyAffine(out, a, b);
    const V3f p(0.5f, -1, 2);
    V3f viaA, viaBoth;
    M44f a2 = a;
    // multVecMatrix divides by a w taken from the fourth column, so the 7 must go from this copy.
    // With p.x = 0.5 it would make w = 0.5 * 7 + 1 = 4.5 and shrink the expected point.
    a2[0][3] = 0;
    a2.multVecMatrix(p, viaA);
    b.multVecMatrix(viaA, viaBoth);
    V3f direct;
    out.multVecMatrix(p, direct);
    ExpectNear(direct, viaBoth, 1e-5f, "composite point");
    EXPECT_EQ(out[0][3], 0.0f);
    EXPECT_EQ(out[3][3], 1.0f);
    // The result is also the first operand, so the product must not read elements it has already
    // overwritten.
    MultiplyAffine(a2, a2, b);  // in place
    ExpectMatrixNear(a2, out, 1e-6f, "in place");

    // A vector takes no translation: (1, 0, 0) picks out the first row, (2, 3, 4), where a point
    // would also gain the 9s and give (11, 12, 13).
    const V3d v = TransformVectorDouble(V3d(1, 0, 0), M44d(2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 9, 9, 1));
    EXPECT_EQ(v, V3d(2, 3, 4));
}

TEST(N3DIKSkeleton, SkeletonManagerFindsBodiesOverItsSkeletons) {
    N3DNode shared, alone;
    N3DIKSkeleton one, two;
    N3DIKBody* b1 = one.CreateBody(&shared);
    one.CreateBody(&alone);
    N3DIKBody* b2 = two.CreateBody(&shared);
    N3DIKSkeletonManager m;
    // The null entry has to be skipped. The second argument of FindBody counts the skeletons that
    // hold the node, not list places, so 1 finds the body in two, which stands at place 2.
    m.skeletons = {&one, nullptr, &two};
    EXPECT_EQ(m.CountBodies(&shared), 2);
    EXPECT_EQ(m.CountBodies(&alone), 1);
    EXPECT_EQ(m.CountBodies(nullptr), 0);
    EXPECT_EQ(m.FindBody(&shared, 0), b1);
    EXPECT_EQ(m.FindBody(&shared, 1), b2);
    EXPECT_EQ(m.FindBody(&shared, 2), nullptr);
    EXPECT_NE(m.FindBody(&alone, 0), nullptr);
    EXPECT_EQ(m.FindBody(&alone, 1), nullptr) << "a node of one skeleton only";
    EXPECT_EQ(m.FindBody(nullptr, 0), nullptr);
    EXPECT_EQ(one.FindBody(nullptr), nullptr);
    EXPECT_EQ(one.FindBody(&alone)->node, &alone);

    // The floats are read row by row: element [2][3] is number 2 * 4 + 3 = 11, while column order
    // would give 14.
    float sixteen[16];
    for (int i = 0; i < 16; ++i) sixteen[i] = float(i);
    one.SetParentMatrix(sixteen);
    EXPECT_EQ(one.rootParentMatrix[2][3], 11.0f);

    N3DIKSkeletonManager* global = N3DIKSkeletonManager::GetInstance(nullptr);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(N3DIKSkeletonManager::GetInstance(nullptr), global);
    // An owner is asked for its own manager only; when it has none the answer is null, not the
    // global one.
    auto* owner = new N3DIKContext;
    EXPECT_EQ(N3DIKSkeletonManager::GetInstance(owner), nullptr) << "an owner without a skeleton manager";
    owner->skeletonManager = &m;
    EXPECT_EQ(N3DIKSkeletonManager::GetInstance(owner), &m);
    owner->Release();
}
