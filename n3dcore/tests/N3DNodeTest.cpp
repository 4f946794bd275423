/*
 * Checks scene nodes by building small trees, changing local values through the setters and
 * comparing the world rotation, position and transform with values worked out by hand. Vectors are
 * rows, so a product reads from left to right: a point is taken relative to the pivot, scaled,
 * turned, then moved, and the parent's step follows the child's. The top of a tree sits on the
 * stack or in a unique_ptr, while nodes given to AddChild come from new and are left to the tree;
 * a test deletes one itself only after taking it out of the child list.
 */
#include <cfloat>

#include <gtest/gtest.h>

#include <Imath/ImathEuler.h>

#include "n3dcore/scene/N3DNode.h"

using namespace N3DCore;

namespace {

N3DString Name(const char* s) { return N3DString(s); }

// The tolerance is absolute and holds for each component on its own, so tests with large
// coordinates have to pass a wider one.
void ExpectNear(const V3f& got, const V3f& want, float tolerance = 1e-6f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Prints the row and column of an entry that is off. The last row holds the translation, so a
// failure at 3,x points at the position and the others at rotation or scale.
void ExpectNear(const M44f& got, const M44f& want, float tolerance = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(got[i][j], want[i][j], tolerance) << i << "," << j;
}

// The angle is in radians and Imath normalises the axis, so the result is a unit quaternion for an
// axis of any non-zero length.
Quatf AxisAngle(const V3f& axis, float angle) {
    Quatf q;
    q.setAxisAngle(axis, angle);
    return q;
}

} // namespace

TEST(N3DNode, FreshNodeHasIdentityPosesAndDefaults) {
    N3DNode n;
    EXPECT_TRUE(n.name.IsEmpty());
    EXPECT_EQ(n.id, -1);
    EXPECT_EQ(n.trans, V3f(0));
    EXPECT_EQ(n.initialtrans, V3f(0));
    // Imath's default matrix and quaternion are the identity, not zero, so these comparisons ask
    // for an unscaled, unturned node.
    EXPECT_EQ(n.scalematrix, M33f());
    EXPECT_EQ(n.initialscalematrix, M33f());
    EXPECT_EQ(n.scale, V3f(1));
    EXPECT_EQ(n.rotquat, Quatf());
    EXPECT_EQ(n.initialrotquat, Quatf());
    EXPECT_TRUE(n.bounds.isEmpty());
    // An empty Imath box is inside out, with its minimum at the largest float, so that the first
    // point added sets both corners.
    EXPECT_EQ(n.bounds.min, V3f(FLT_MAX));
    EXPECT_TRUE(n.isdraw);
    EXPECT_TRUE(n.isselect);
    EXPECT_FALSE(n.isskeleton || n.isik || n.isbbone);
    EXPECT_EQ(n.GetParent(), nullptr);
    EXPECT_TRUE(n.GetChildren().empty());
    EXPECT_EQ(n.GetWorldTransformMatrix(), M44f());
}

TEST(N3DNode, RootWorldValuesAreItsLocalOnes) {
    // With no parent there is nothing to inherit, so the flag must make no difference; both
    // settings run through the same checks.
    for (bool inherit : {false, true}) {
        N3DNode n;
        n.SetInheritRotation(inherit);
        n.SetRotation(AxisAngle(V3f(0, 0, 1), 0.7f));
        n.SetTranslation(V3f(1, 2, 3));
        EXPECT_EQ(n.GetWorldRotation(), n.GetLocalRotationMatrix());
        EXPECT_EQ(n.GetWorldPosition(), V3f(1, 2, 3));
    }
}

TEST(N3DNode, ChildPositionGoesThroughParentScaleFromItsPivot) {
    auto* parent = new N3DNode;
    N3DNode* child = new N3DNode;
    std::unique_ptr<N3DNode> owner(parent);
    parent->AddChild(child);
    parent->SetScale(V3f(2, 2, 2));
    parent->SetPivot(V3f(0.5f, 0, 0));
    child->SetTranslation(V3f(1, 0, 0));
    // The pivot is taken off before the parent's scale and is not added back: (1 - 0.5) * 2 = 1.
    // Scaling first would give 1.5, and leaving the pivot out would give 2.
    EXPECT_EQ(child->GetWorldPosition(), V3f(1, 0, 0));
}

TEST(N3DNode, InheritFlagDecidesWhetherParentScaleEntersTheWorldRotation) {
    N3DNode parent;
    auto* child = new N3DNode;
    parent.AddChild(child);
    // Three different factors make a dropped or swapped axis show up in the result.
    parent.SetScaleMatrix(M33f(2, 0, 0, 0, 3, 0, 0, 0, 4));
    child->SetInheritRotation(true);
    EXPECT_EQ(child->GetWorldRotation(), M33f(2, 0, 0, 0, 3, 0, 0, 0, 4));
    // Without inheritance the child reports its own rotation alone, here the identity, although
    // the parent is still scaled.
    child->SetInheritRotation(false);
    EXPECT_EQ(child->GetWorldRotation(), M33f());
}

TEST(N3DNode, RotatingANonInheritingParentTurnsAnInheritingChild) {
    N3DNode parent;
    auto* child = new N3DNode;
    parent.AddChild(child);
    child->SetInheritRotation(true);
    // Reading the world rotation before the parent turns matters: a value kept from this call
    // would still be the identity in the check below.
    EXPECT_EQ(child->GetWorldRotation(), M33f());
    const Quatf q = AxisAngle(V3f(0, 1, 0), 0.5f);
    parent.SetRotation(q);
    EXPECT_EQ(child->GetWorldRotation(), q.toMatrix33());
}

TEST(N3DNode, ScaleSettersKeepTheDiagonal) {
    N3DNode n;
    n.SetScale(V3f(2, 3, 4));
    EXPECT_EQ(n.scalematrix, M33f(2, 0, 0, 0, 3, 0, 0, 0, 4));
    EXPECT_EQ(n.scale, V3f(2, 3, 4));
    // The diagonal and the shear entries differ, which shows that scale copies only the diagonal
    // (1, 2, 3) while scalematrix keeps 0.5 and 0.25 as well.
    const M33f sheared(1, 0.5f, 0, 0, 2, 0, 0.25f, 0, 3);
    n.SetScaleMatrix(sheared);
    EXPECT_EQ(n.scalematrix, sheared);
    EXPECT_EQ(n.scale, V3f(1, 2, 3));
}

TEST(N3DNode, NamesInitialAndUnique) {
    N3DNode n;
    n.SetName(Name("first"));
    // Renaming changes name, but initialname holds on to the first name given.
    n.SetName(Name("second"));
    EXPECT_TRUE(n.name.Equals(Name("second")));
    EXPECT_TRUE(n.initialname.Equals(Name("first")));
    // As long as no unique name has been set, the plain name stands in for it.
    EXPECT_TRUE(n.GetUniqueName().Equals(Name("second")));
    n.SetUniqueName(Name(""));
    EXPECT_TRUE(n.GetUniqueName().Equals(Name("second")));
    n.SetUniqueName(Name("u"));
    EXPECT_TRUE(n.GetUniqueName().Equals(Name("u")));
    // The search starts at the node it is called on, so a node can find itself, and it goes by
    // name even though the unique name is now different.
    EXPECT_EQ(n.FindByName(Name("second")), &n);
}

TEST(N3DNode, WorldMatrixIsRecomputedAtEveryCall) {
    N3DNode n;
    // The reference is kept on purpose. The second call refreshes the matrix behind it, so the new
    // translation is read through the first result; a matrix returned by value would leave the old
    // numbers here.
    const M44f& m = n.GetWorldMatrix();
    n.SetTranslation(V3f(4, 5, 6));
    n.GetWorldMatrix();
    EXPECT_EQ(V3f(m[3][0], m[3][1], m[3][2]), V3f(4, 5, 6));
}

TEST(N3DNode, LocalMatrixAndWorldTransform) {
    N3DNode n;
    n.SetPivot(V3f(1, 0, 0));
    n.SetScale(V3f(2, 2, 2));
    // A quarter turn about z takes +x to +y, so scale, turn and translation each end up in a
    // coordinate of their own and a wrong order cannot cancel out.
    n.SetRotation(AxisAngle(V3f(0, 0, 1), float(M_PI / 2)));
    n.SetTranslation(V3f(0, 0, 5));
    // The pivot maps to trans; (2, 0, 0) lies one pivot unit further along x, scaled and turned onto y.
    V3f p;
    n.GetLocalMatrix().multVecMatrix(V3f(2, 0, 0), p);
    ExpectNear(p, V3f(0, 2, 5));
    // For a node without a parent the world transform has to agree with the local matrix.
    n.GetWorldTransformMatrix().multVecMatrix(V3f(2, 0, 0), p);
    ExpectNear(p, V3f(0, 2, 5));
}

TEST(N3DNodeTree, FindRootAndAncestors) {
    N3DNode top;
    auto* a = new N3DNode;
    auto* b = new N3DNode;
    top.AddChild(a);
    a->AddChild(b);
    // Only the two lower nodes are skeleton nodes, so the search limited to the skeleton has to
    // stop at a, one level below the real root.
    a->isskeleton = b->isskeleton = true;
    EXPECT_EQ(b->FindRoot(false), &top);
    EXPECT_EQ(b->FindRoot(true), a);
    EXPECT_EQ(a->FindRoot(true), a) << "a skeleton node whose parent is none is its own skeleton root";
    // A start node that is not part of the skeleton has no skeleton root, even with skeleton nodes
    // below it.
    EXPECT_EQ(top.FindRoot(true), nullptr);
    EXPECT_TRUE(top.IsAncestorOf(b, true));
    // With false only the direct parent counts, and b is a grandchild of top; with true the whole
    // chain upwards is followed.
    EXPECT_FALSE(top.IsAncestorOf(b, false));
    EXPECT_TRUE(a->IsAncestorOf(b, false));
    EXPECT_FALSE(a->IsAncestorOf(nullptr, true));
}

TEST(N3DNodeTree, FindByNameDepthFirstInListOrder) {
    N3DNode top;
    auto* a = new N3DNode;
    auto* a1 = new N3DNode;
    auto* b = new N3DNode;
    top.AddChild(a);
    a->AddChild(a1);
    top.AddChild(b);
    // Both nodes carry the same name. The deeper one wins because the subtree of a is searched to
    // its end before its sibling b is looked at.
    a1->SetName(Name("x"));
    b->SetName(Name("x"));
    a1->SetUniqueName(Name("other"));
    EXPECT_EQ(top.FindByName(Name("x")), a1);
    // Names are compared with regard to case.
    EXPECT_EQ(top.FindByName(Name("X")), nullptr);
}

TEST(N3DNodeTree, RemoveChildTakesOnlyTheFirstEntry) {
    N3DNode top;
    auto* a = new N3DNode;
    auto* b = new N3DNode;
    top.AddChild(a);
    top.AddChild(b);
    // The list now reads a, b, a: adding a node twice gives two entries. The null added next
    // leaves no entry, since two remain after one removal.
    top.AddChild(a);
    top.AddChild(nullptr);
    top.RemoveChild(a);
    ASSERT_EQ(top.GetChildren().size(), 2u);
    // The first a is gone and the order of the rest is kept, leaving b, a.
    EXPECT_EQ(top.GetChildren()[0], b);
    EXPECT_EQ(top.GetChildren()[1], a);
    N3DNode stranger;
    // A node that is not in the list is ignored and nothing else is removed in its place.
    top.RemoveChild(&stranger);
    EXPECT_EQ(top.GetChildren().size(), 2u);
    // Both nodes have to be out of the list before they are deleted, or top would be left holding
    // pointers to freed nodes when it goes out of scope.
    top.RemoveChild(a);
    top.RemoveChild(b);
    delete a;
    delete b;
}

TEST(N3DNodeTree, BakingKeepsWorldTransformsOfAnInheritingChain) {
    N3DNode top;
    // The uneven scale at the top reaches the whole chain through inheritance, so the world
    // transforms to be kept are more than plain turns.
    top.SetScale(V3f(2, 1, 1));
    N3DNode* at = &top;
    std::vector<N3DNode*> chain;
    for (int i = 0; i < 3; ++i) {
        auto* n = new N3DNode;
        at->AddChild(n);
        n->SetInheritRotation(true);
        // Each level turns by a different angle, 0.4, 0.8 and 1.2, so mixing up the levels while
        // baking would change the result.
        n->SetRotation(AxisAngle(V3f(0.3f, 1, 0.2f).normalized(), 0.4f * float(i + 1)));
        n->SetTranslation(V3f(1, 0.5f, 0));
        chain.push_back(n);
        at = n;
    }
    std::vector<M44f> before;
    // The transforms are copied as matrices before baking, because baking may rewrite the local
    // values they come from.
    for (N3DNode* n : chain) before.push_back(n->GetWorldTransformMatrix());
    top.BakeInheritedRotationTree();
    for (size_t i = 0; i < chain.size(); ++i) {
        EXPECT_FALSE(chain[i]->inheritrotation);
        ExpectNear(chain[i]->GetWorldTransformMatrix(), before[i]);
    }
    // Restoring has to bring back the flags and the world transforms together; the flags alone
    // would apply the parents' rotation on top of baked values.
    top.RestoreInheritedRotationTree();
    for (size_t i = 0; i < chain.size(); ++i) {
        EXPECT_TRUE(chain[i]->inheritrotation);
        ExpectNear(chain[i]->GetWorldTransformMatrix(), before[i]);
    }
}

TEST(N3DNodeTree, ScaledTranslationDividesByTheParentDiagonal) {
    // A zero on the parent's diagonal leaves that component as given: (2, 3, 4) under (2, 0, 4)
    // becomes (1, 3, 1). The third parent is sheared and its off-diagonal entry counts too: (1, 2,
    // 0) times that matrix is (1, 1 + 2, 0), the (1, 3, 0) that was asked for.
    struct Case {
        M33f parentScale;
        V3f v, trans;
    } cases[] = {
        {M33f(2, 0, 0, 0, 0, 0, 0, 0, 4), V3f(2, 3, 4), V3f(1, 3, 1)},
        {M33f(2, 0, 0, 0, 2, 0, 0, 0, 2), V3f(2, 4, 6), V3f(1, 2, 3)},
        {M33f(1, 1, 0, 0, 1, 0, 0, 0, 1), V3f(1, 3, 0), V3f(1, 2, 0)},
    };
    for (const Case& c : cases) {
        N3DNode top;
        auto* child = new N3DNode;
        top.AddChild(child);
        top.SetScaleMatrix(c.parentScale);
        child->SetScaledTranslation(c.v);
        ExpectNear(child->trans, c.trans);
        V3f back;
        // The way back is checked only where y is not flattened, since a component multiplied by
        // zero cannot return its old value.
        if (c.parentScale[1][1] != 0) ExpectNear(child->GetScaledTranslation(back), c.v);
    }
    N3DNode root;
    // Without a parent there is no scale to divide by, and the vector is stored unchanged.
    root.SetScaledTranslation(V3f(7, 8, 9));
    EXPECT_EQ(root.trans, V3f(7, 8, 9));
}

TEST(N3DNodeTree, WorldRotationEdits) {
    N3DNode root;
    const Quatf q = AxisAngle(V3f(1, 0, 0), 0.3f);
    root.SetRotation(q);
    // The argument is a turn applied on top of the present rotation, not a new absolute one, so
    // the identity leaves q in place.
    root.SetWorldRotation(M33f());
    // The ^ operator is the dot product of two quaternions and is 1 when they are equal. There is
    // no absolute value here, so the sign has to be kept as well.
    EXPECT_NEAR((root.rotquat ^ q), 1.0f, 1e-6f);
    const M33f g = AxisAngle(V3f(0, 1, 0), 0.5f).toMatrix33();
    // With row vectors the left factor acts first: the old rotation, then g.
    const M33f expected = q.toMatrix33() * g;
    root.SetWorldRotation(g);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(root.GetLocalRotationMatrix()[i][j], expected[i][j], 1e-6f);

    // Below a turned parent: the child's world rotation becomes the old one followed by G.
    N3DNode top;
    auto* child = new N3DNode;
    top.AddChild(child);
    top.SetRotation(AxisAngle(V3f(0, 0, 1), 0.8f));
    child->SetRotation(AxisAngle(V3f(1, 0, 0), 0.2f));
    // This has to be read before the edit, as the edit changes the very rotation it is built from.
    const M33f wanted = child->GetWorldRotation() * g;
    child->SetWorldRotation(g);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(child->GetWorldRotation()[i][j], wanted[i][j], 1e-6f);
}

TEST(N3DNodeTree, TranslateWorldMovesTheWorldPosition) {
    N3DNode top;
    auto* child = new N3DNode;
    top.AddChild(child);
    // Shear, turn and pivot together mean that a world move has to go back through the parent's
    // full inverse; dividing by the diagonal would miss the target.
    top.SetScaleMatrix(M33f(2, 0.3f, 0, 0, 1, 0, 0, 0, 3));
    top.SetRotation(AxisAngle(V3f(0, 0, 1), 0.8f));
    top.SetPivot(V3f(0.2f, 0.1f, 0));
    child->SetTranslation(V3f(1, 1, 1));
    const V3f before = child->GetWorldPosition();
    child->TranslateWorld(V3f(0.5f, -1, 2));
    ExpectNear(child->GetWorldPosition(), before + V3f(0.5f, -1, 2), 1e-5f);
    M44f delta;
    delta.setTranslation(V3f(1, 0, 0));
    // A delta holding only a translation acts like TranslateWorld and adds to the first move: 0.5
    // + 1 = 1.5 along x.
    child->ApplyWorldDelta(delta);
    ExpectNear(child->GetWorldPosition(), before + V3f(1.5f, -1, 2), 1e-5f);
}

TEST(N3DNodeTree, SetFromMatrix44) {
    N3DNode n;
    n.SetTranslation(V3f(1, 1, 1));
    // Despite its name this is the identity with one entry cleared, which is enough to make it
    // singular. The call has to report failure and leave the node as it was.
    M44f zero;
    zero[0][0] = 0;
    EXPECT_FALSE(n.SetFromMatrix44(zero));
    EXPECT_EQ(n.trans, V3f(1, 1, 1));
    EXPECT_EQ(n.scalematrix, M33f());

    M44f m = AxisAngle(V3f(0, 1, 0), 0.6f).toMatrix44();
    // Imath's scale multiplies the rows, so the scale comes before the turn, the same order a node
    // uses, and can be split off again as (2, 3, 4).
    m.scale(V3f(2, 3, 4));
    m[3][0] = 5;
    ASSERT_TRUE(n.SetFromMatrix44(m));
    ExpectNear(n.scale, V3f(2, 3, 4), 1e-5f);
    EXPECT_EQ(n.trans, V3f(5, 0, 0));
    // A quaternion and its negative are the same turn, and splitting a matrix may give either one,
    // hence the absolute value.
    EXPECT_NEAR(std::fabs(n.rotquat ^ AxisAngle(V3f(0, 1, 0), 0.6f)), 1.0f, 1e-5f);
}

TEST(N3DNodeTree, Bounds) {
    N3DNode top;
    auto* child = new N3DNode;
    top.AddChild(child);
    // Nodes with an empty box add nothing, not even their position, so the result stays empty.
    EXPECT_TRUE(top.GetSubtreeWorldBounds().isEmpty());
    child->SetTranslation(V3f(3, 0, 0));
    child->isskeleton = true;
    child->bounds = Box3f(V3f(-1), V3f(1));
    const Box3f world = top.GetSubtreeWorldBounds();
    // The box from -1 to 1 moves with the node to x = 3 and so spans 2 to 4.
    EXPECT_EQ(world.min, V3f(2, -1, -1));
    EXPECT_EQ(world.max, V3f(4, 1, 1));
    // With true only skeleton nodes count, and the single one gives a box of one point. With false
    // the origin of top joins in and pulls the minimum to 0.
    const Box3f skeleton = top.GetSubtreePositionBounds(true);
    EXPECT_EQ(skeleton.min, V3f(3, 0, 0));
    EXPECT_EQ(skeleton.max, V3f(3, 0, 0));
    EXPECT_EQ(top.GetSubtreePositionBounds(false).min, V3f(0, 0, 0));
    top.ResetBounds(true);
    EXPECT_TRUE(child->bounds.isEmpty());
}

TEST(N3DNodeTree, LocalRigidMatrixRoundTrip) {
    N3DNode top;
    auto* child = new N3DNode;
    top.AddChild(child);
    top.SetScale(V3f(2, 2, 2));
    M44f rigid = AxisAngle(V3f(1, 1, 0).normalized(), 0.9f).toMatrix44();
    rigid[3][0] = 4;
    rigid[3][1] = -2;
    child->SetLocalRigidMatrix(rigid);
    // The rigid matrix gives the offset after the parent's scale, so (4, -2, 0) is stored halved
    // under a scale of 2 and doubled again when read back.
    ExpectNear(child->trans, V3f(2, -1, 0));
    ExpectNear(child->GetLocalRigidMatrix(), rigid);
}

// A world move under a flattened or extreme parent changes only what it asks for: the child's translation
// along an axis the parent flattens keeps its value, a zero move changes nothing, a pure move leaves the
// rotation alone, and a move that would give no finite number is refused. Under a turned, flattened parent
// the child moves by the part of the move the parent spans.
TEST(N3DNodeTree, WorldMovesUnderFlattenedAndExtremeParents) {
    struct Case {
        const char* what;
        V3f scale;
        V3f move;
        V3f expected; // the child's translation afterwards
        float turn = 0.0f; // the parent's, about z
    };
    // At 30 degrees the parent's x axis points to (c30, s30, 0) and its y axis to (-s30, c30, 0).
    // A move counts only by its share along the axes that are not flattened: one unit along world
    // x adds c30, about 0.866, to the child's x, while with x flattened it adds -0.5 to y. The
    // share is then divided by the scale, as in c30 / 2.
    const float c30 = std::cos(float(M_PI) / 6.0f), s30 = 0.5f;
    const Case cases[] = {
        {"flattened y, zero move", V3f(1, 0, 1), V3f(0), V3f(1, 2, 3)},
        {"flattened y, a move along x and y", V3f(1, 0, 1), V3f(2, 5, 0), V3f(3, 2, 3)},
        {"flattened to a point", V3f(0), V3f(1, 1, 1), V3f(1, 2, 3)},
        {"scale 1e13, zero move", V3f(1e13f), V3f(0), V3f(1, 2, 3)},
        {"scale 1e20, zero move", V3f(1e20f), V3f(0), V3f(1, 2, 3)},
        {"scale 2, a move", V3f(2), V3f(2, 4, -6), V3f(2, 4, 0)},
        {"flattened y, turned, a move along x", V3f(1, 0, 1), V3f(1, 0, 0), V3f(1 + c30, 2, 3), float(M_PI) / 6.0f},
        {"flattened y, turned, a move along y", V3f(1, 0, 1), V3f(0, 1, 0), V3f(1 + s30, 2, 3), float(M_PI) / 6.0f},
        {"flattened y, turned, a move along z", V3f(1, 0, 1), V3f(0, 0, 1), V3f(1, 2, 4), float(M_PI) / 6.0f},
        {"flattened y, turned, a move along x and y", V3f(1, 0, 1), V3f(2, 2, 0), V3f(1 + 2 * (c30 + s30), 2, 3),
         float(M_PI) / 6.0f},
        {"flattened x, turned, a move along x", V3f(0, 1, 1), V3f(1, 0, 0), V3f(1, 2 - s30, 3), float(M_PI) / 6.0f},
        {"flattened x and z, turned, a move along y", V3f(0, 2, 0), V3f(0, 1, 0), V3f(1, 2 + c30 / 2, 3),
         float(M_PI) / 6.0f},
    };
    for (const Case& c : cases) {
        N3DNode top;
        auto* child = new N3DNode;
        top.AddChild(child);
        top.SetScaleMatrix(M33f(c.scale.x, 0, 0, 0, c.scale.y, 0, 0, 0, c.scale.z));
        if (c.turn != 0.0f) top.SetRotation(AxisAngle(V3f(0, 0, 1), c.turn));
        child->SetTranslation(V3f(1, 2, 3));
        // With inheritance on, the parent's flattened scale is part of the child's world rotation,
        // so a rotation worked back out of it would be damaged. The last check in the loop watches
        // for that.
        child->inheritrotation = true;
        const Quatf turned = AxisAngle(V3f(0, 1, 0), 0.3f);
        child->SetRotation(turned);
        M44f delta;
        delta.setTranslation(c.move);
        child->ApplyWorldDelta(delta);
        const V3f t = child->trans;
        EXPECT_NEAR(t.x, c.expected.x, 1e-5f) << c.what;
        EXPECT_NEAR(t.y, c.expected.y, 1e-5f) << c.what;
        EXPECT_NEAR(t.z, c.expected.z, 1e-5f) << c.what;
        EXPECT_NEAR(std::fabs(child->rotquat ^ turned), 1.0f, 1e-6f) << c.what << ": the rotation was turned";
    }
    // A move the parent's inverse would blow up past single precision is refused.
    N3DNode top;
    auto* child = new N3DNode;
    top.AddChild(child);
    top.SetScaleMatrix(M33f(1e-30f, 0, 0, 0, 1e-30f, 0, 0, 0, 1e-30f));
    child->SetTranslation(V3f(1, 2, 3));
    // The stored translation would have to grow by 1e10 / 1e-30 = 1e40, while a float ends near
    // 3.4e38. The old value must survive exactly.
    child->TranslateWorld(V3f(1e10f, 0, 0));
    EXPECT_EQ(child->trans, V3f(1, 2, 3));
}

// Under a parent much longer along one axis than the others, a world move along a short axis is still
// made: every axis of the parent that is not flattened takes its share of the move.
TEST(N3DNodeTree, WorldMovesUnderALongThinParentReachTheirPoint) {
    // The first two parents are very uneven but not flat, so their short axes must not be taken
    // for zero. The third has a short axis and a truly flat one side by side.
    const V3f scales[] = {V3f(1e7f, 1, 1), V3f(1, 1, 1e-6f), V3f(4e6f, 1, 0)};
    for (const V3f& scale : scales) {
        N3DNode top;
        auto* child = new N3DNode;
        top.AddChild(child);
        top.SetScaleMatrix(M33f(scale.x, 0, 0, 0, scale.y, 0, 0, 0, scale.z));
        top.SetRotation(AxisAngle(V3f(0, 0, 1), 0.4f));
        child->SetTranslation(V3f(1, 2, 3));
        const V3f before = child->GetWorldPosition();
        // Along the parent's local y, which it keeps at scale 1.
        const V3f along = V3f(0, 1, 0) * top.GetWorldRotation();
        child->TranslateWorld(along * 5.0f);
        const V3f moved = child->GetWorldPosition() - before;
        // At a scale of 1e7 the world coordinates lie where neighbouring floats are about 1 apart,
        // so the allowed error grows with the scale. The check on the local y, 2 + 5 = 7, stays
        // tight.
        EXPECT_NEAR((moved - along * 5.0f).length(), 0.0f, 1e-3f * std::max(1.0f, scale.x)) << scale;
        EXPECT_NEAR(child->trans.y, 7.0f, 1e-4f) << scale;
    }
}

// A world turn under a uniformly scaled parent turns the child as it would under an unscaled one, however
// large or small the scale.
TEST(N3DNodeTree, WorldTurnsUnderExtremeUniformScalesMatchTheUnscaledTurn) {
    const auto turnedUnder = [](float scale) {
        N3DNode top;
        auto* child = new N3DNode;
        top.AddChild(child);
        top.SetScaleMatrix(M33f(scale, 0, 0, 0, scale, 0, 0, 0, scale));
        top.SetRotation(AxisAngle(V3f(1, 0, 0), 0.5f));
        child->inheritrotation = true;
        child->SetTranslation(V3f(1, 2, 3));
        child->SetRotation(AxisAngle(V3f(0, 1, 0), 0.3f));
        M44f delta;
        delta.setAxisAngle(V3f(0, 0, 1), 0.2f);
        child->ApplyWorldDelta(delta);
        return child->rotquat;
    };
    const Quatf unscaled = turnedUnder(1.0f);
    // The squares of 1e20 and 1e-20 fall outside the normal range of a float, so a length or
    // determinant taken without care would spoil the turn.
    for (const float scale : {1e13f, 1e20f, 1e-13f, 1e-20f}) {
        const Quatf q = turnedUnder(scale);
        EXPECT_NEAR(std::fabs(q ^ unscaled), 1.0f, 1e-5f) << scale << ": " << q << " against " << unscaled;
    }
}

// Under sheared, turned and pivoted parents two levels up, with or without the rotation inherited, a world
// move moves the world position by exactly the move.
TEST(N3DNodeTree, WorldMovesUnderShearedTurnedParentsMoveByTheMove) {
    // A fixed start value makes a failing round come back on the next run. The unsigned product
    // wraps around, which the generator relies on.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly; dividing by 2^24 and stretching gives values from
        // -1 up to, but not including, 1.
        return float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
    };
    const auto sheared = [&] {
        return M33f(1.0f + 0.5f * next(), 0.4f * next(), 0.4f * next(), 0.4f * next(), 1.0f + 0.5f * next(),
                    0.4f * next(), 0.4f * next(), 0.4f * next(), 1.0f + 0.5f * next());
    };
    for (int round = 0; round < 40; ++round) {
        N3DNode grand;
        auto* parent = new N3DNode;
        auto* child = new N3DNode;
        grand.AddChild(parent);
        parent->AddChild(child);
        grand.SetScaleMatrix(sheared());
        // The constant 1 in the axis keeps its length above zero, so it can be normalised whatever
        // the other two numbers are.
        grand.SetRotation(AxisAngle(V3f(next(), next(), 1.0f).normalized(), 2.0f * next()));
        grand.SetPivot(V3f(next(), next(), next()));
        // Together with the child's flag below, four rounds in a row run through all four
        // combinations, which makes ten rounds of each.
        parent->inheritrotation = round % 2 == 0;
        parent->SetScaleMatrix(sheared());
        parent->SetRotation(AxisAngle(V3f(1.0f, next(), next()).normalized(), 2.0f * next()));
        parent->SetTranslation(V3f(next(), next(), next()) * 3.0f);
        parent->SetPivot(V3f(next(), next(), next()));
        child->inheritrotation = round % 4 < 2;
        child->SetTranslation(V3f(next(), next(), next()) * 3.0f);
        child->SetPivot(V3f(next(), next(), next()));
        const V3f move(next() * 2.0f, next() * 2.0f, next() * 2.0f);
        const V3f before = child->GetWorldPosition();
        child->TranslateWorld(move);
        const V3f moved = child->GetWorldPosition() - before;
        EXPECT_NEAR((moved - move).length(), 0.0f, 1e-4f) << round << ": " << moved << " for " << move;
    }
}

// Under a parent flattened on one or two axes a world turn turns the child as under the same parent
// unflattened: its rotation becomes a rotation, never what a flattened frame leaves of one.
TEST(N3DNodeTree, WorldTurnsUnderFlattenedParentsMatchTheUnflattenedTurn) {
    const auto turnedUnder = [](const V3f& scale) {
        N3DNode top;
        auto* child = new N3DNode;
        top.AddChild(child);
        top.SetScaleMatrix(M33f(scale.x, 0, 0, 0, scale.y, 0, 0, 0, scale.z));
        top.SetRotation(AxisAngle(V3f(1, 0, 0), 0.5f));
        child->inheritrotation = true;
        child->SetRotation(AxisAngle(V3f(0, 1, 0), 0.3f));
        M44f delta;
        delta.setAxisAngle(V3f(0, 0, 1), 0.2f);
        child->ApplyWorldDelta(delta);
        return child->rotquat;
    };
    const Quatf unflattened = turnedUnder(V3f(1.0f));
    // The last scale flattens all three axes, so nothing of the parent's frame is left in its
    // matrix, and the turn still has to match.
    for (const V3f& scale : {V3f(1, 0, 1), V3f(0, 0, 1), V3f(0, 1, 0), V3f(0)}) {
        const Quatf q = turnedUnder(scale);
        EXPECT_NEAR(std::fabs(q ^ unflattened), 1.0f, 1e-5f) << scale << ": " << q << " against " << unflattened;
    }
}
