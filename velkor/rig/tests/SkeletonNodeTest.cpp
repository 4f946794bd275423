// Skeleton nodes: the factory's kind table, end points, re-parenting and moving between skeletons while
// keeping the node's place (against numpy), and a singular parent.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "testkit/PythonOracle.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/rig/RigNodeTable.h"
#include "velkor/rig/Skeleton.h"

using namespace Velkor::RySys;
using N3DCore::N3DString;
using velkortest::ExpectNear;
using velkortest::MatrixFields;

namespace {

// The y angle stays within 80 degrees of zero, clear of the 90 degrees where taking a matrix apart
// into Euler angles becomes ambiguous. Translation sits in row 3, so matrices here multiply row
// vectors and a child's local goes on the left of its parent's world.
M44d RandomFrame(velkortest::RandomLocations& random, double scale = 1.0) {
    M44d m = MatrixFromEulerDegrees(random.Uniform(-180, 180), random.Uniform(-80, 80), random.Uniform(-180, 180));
    for (int c = 0; c < 3; ++c) {
        // Only row 0, the x axis, is stretched. With scale 2 the axes have lengths 2, 1 and 1, and
        // such a non-uniform frame as parent can shear the child's relative matrix. With scale 1
        // the frame stays rigid.
        m[0][c] *= scale;
        m[3][c] = random.Uniform(-4, 4);
    }
    return m;
}

// Uses EXPECT, so every non-finite element is reported and the caller carries on.
void ExpectFinite(const M44d& m, const std::string& what) {
    for (double v : MatrixFields(m)) EXPECT_TRUE(std::isfinite(v)) << what;
}

} // namespace

TEST(VelkorRigSkeletonNode, FactoryKindTable) {
    struct Case {
        int32_t kind;
        // The first five flags say whether the matching As method answers non-null. offsetFamily
        // says whether the object really derives from SkeletonOffset. The two differ: kinds 6, 7
        // and 10 derive from it, yet AsOffset gives null for them, so AsOffset is no test of the
        // class.
        bool bone, boneQ, offset, rotation, mmd, offsetFamily;
    } cases[] = {
        {0, false, false, false, false, false, false}, {1, false, false, false, false, false, false},
        {2, false, false, false, true, false, false},  {3, false, false, false, false, false, false},
        {4, true, false, true, false, false, true},    {5, true, true, true, false, false, true},
        {6, false, false, false, false, false, true},  {7, true, false, false, false, false, true},
        {8, false, false, true, false, false, true},   {9, false, false, false, false, false, false},
        {10, false, false, false, false, true, true},  {11, false, false, false, false, false, false},
        {-3, false, false, false, false, false, false},
    };
    Skeleton skeleton;
    for (const auto& c : cases) {
        // The node keeps a pointer to this row, as the GetDefinition check shows, so the row is
        // declared before the node and outlives it.
        const SkeletonNodeDef row("n_test", "n_test", "PROTO", 2.5, 10, 20, 30, 1, 2, 3, c.kind);
        const auto node = CreateSkeletonNode(&skeleton, row);
        const std::string what = "kind " + std::to_string(c.kind);
        EXPECT_EQ(node->GetKind(), c.kind) << what;
        EXPECT_EQ(node->GetDefinition(), &row) << what;
        EXPECT_EQ(node->GetSkeleton(), &skeleton) << what;
        EXPECT_TRUE(node->GetName().Equals(N3DString("n_test"))) << what;
        EXPECT_EQ(node->GetParent(), nullptr) << what;
        EXPECT_EQ(node->AsBone() != nullptr, c.bone) << what;
        EXPECT_EQ(node->IsBone(), c.bone) << what;
        EXPECT_EQ(node->AsBoneQ() != nullptr, c.boneQ) << what;
        EXPECT_EQ(node->AsOffset() != nullptr, c.offset) << what;
        EXPECT_EQ(node->AsRotation() != nullptr, c.rotation) << what;
        EXPECT_EQ(node->AsMMDBone() != nullptr, c.mmd) << what;
        EXPECT_EQ(dynamic_cast<SkeletonOffset*>(node.get()) != nullptr, c.offsetFamily) << what;
        // Rest pose: the rotation with the rig's factor, the offset as translation.
        M44d local = MatrixFromEulerDegrees(10, 20, 30);
        // Row 3 is filled by hand because the Euler helper gives a rotation only. The comparison
        // can be exact since the expected rotation comes from the same helper.
        local[3][0] = 1;
        local[3][1] = 2;
        local[3][2] = 3;
        EXPECT_EQ(node->Local(), local) << what;
        // Creation fills Local but leaves World at the identity. World gets its value later, from
        // an evaluation or a re-parenting.
        EXPECT_EQ(node->World(), M44d()) << what;
        // Kind 2 alone reports its angles. The others answer zero although their Local is turned
        // by the same 10, 20, 30.
        EXPECT_EQ(node->GetRotation(), c.rotation ? V3d(10, 20, 30) : V3d(0, 0, 0)) << what;
        if (SkeletonBone* bone = node->AsBone()) {
            EXPECT_EQ(bone->GetLength(), 2.5) << what;
        }
        EXPECT_EQ(node->GetScale(), V3d(1, 1, 1));
        EXPECT_EQ(node->GetMatrix(), M44d());
    }
    // Built directly, without a definition row, so these are the constructor's own defaults.
    SkeletonMMDBone mmd(&skeleton);
    EXPECT_EQ(mmd.axes[4], 1.0);
    EXPECT_EQ(mmd.axes[9], 0.0);
    EXPECT_EQ(mmd.blocks[3], M44d());
}

// A bone ends its length away from its origin along row 0 of World, and a plain node ends at its
// own origin. A bone built without a definition row has length 2.
TEST(VelkorRigSkeletonNode, EndPositions) {
    Skeleton skeleton;
    SkeletonBone bone(&skeleton);
    EXPECT_EQ(bone.GetLength(), 2.0);
    EXPECT_EQ(bone.GetEndPosition(), V3d(2, 0, 0));
    SkeletonNode plain(&skeleton);
    EXPECT_EQ(plain.GetEndPosition(), V3d(0, 0, 0));
    // A quarter turn about z carries the x axis onto y, so the tip lands at y = 5 + 2 = 7. The
    // single-precision degree factor leaves the angle slightly off 90, which shows in x at first
    // order and in y only at second order, hence the much looser tolerance on x.
    bone.World() = MatrixFromEulerDegrees(0, 0, 90);
    bone.World()[3][1] = 5;
    const V3d tip = bone.GetEndPosition();
    EXPECT_NEAR(tip.x, 0, 1e-6);
    EXPECT_NEAR(tip.y, 7, 1e-12);
    // The end matrix keeps the bone's axes and moves the origin to the tip. Without a length it is
    // simply World.
    const M44d end = bone.GetEndMatrix();
    EXPECT_EQ(V3d(end[3][0], end[3][1], end[3][2]), tip);
    EXPECT_EQ(end[0][0], bone.World()[0][0]);
    EXPECT_EQ(plain.GetEndMatrix(), plain.World());
}

// From world = local * parent, the new local must be world * inverse(parent), and numpy computes
// that independently. The node then rebuilds its world from the new local and the parent, so
// whatever the local cannot hold is lost from the world too.
TEST(VelkorRigSkeletonNode, SetParentKeepsTheWorldMatrix) {
    velkortest::RandomLocations random;
    std::vector<std::pair<M44d, M44d>> cases;
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) {
        // The parent's x scale runs through 1, 2 and 3, so every third case, starting with case 0,
        // has a rigid parent. The child's own frame is always rigid.
        cases.emplace_back(RandomFrame(random), RandomFrame(random, 1.0 + i % 3));
        auto f = MatrixFields(cases.back().first);
        const auto g = MatrixFields(cases.back().second);
        f.insert(f.end(), g.begin(), g.end());
        lines.push_back(velkortest::Join(f));
    }
    // Each input line carries 32 numbers, the child's world and then the parent's, and each output
    // line the 16 of the expected local. Python's repr writes enough digits to read the same
    // double back.
    const auto expected = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "for line in sys.stdin:\n"
        "    v = list(map(float, line.split()))\n"
        "    world, parent = np.array(v[0:16]).reshape(4, 4), np.array(v[16:32]).reshape(4, 4)\n"
        "    print(' '.join(repr(float(e)) for e in (world @ np.linalg.inv(parent)).flatten()))\n",
        lines);
    ASSERT_EQ(expected.size(), cases.size());
    Skeleton skeleton;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto local = velkortest::Parse(expected[i]);
        // Kinds 0 and 2 store the relative matrix as it is, while kind 4 takes it apart and
        // composes it again.
        for (int kind : {0, 2, 4}) {
            const SkeletonNodeDef row("child", "child", "", 0, 0, 0, 0, 0, 0, kind);
            auto child = CreateSkeletonNode(&skeleton, row);
            SkeletonNode parent(&skeleton), old(&skeleton);
            // Starting under another parent makes SetParent remove the node from the old child
            // list as well as add it to the new one.
            AttachToParent(child.get(), &old);
            child->World() = cases[i].first;
            parent.World() = cases[i].second;
            child->SetParent(&parent);
            const std::string what = "case " + std::to_string(i) + " kind " + std::to_string(kind);
            EXPECT_EQ(child->GetParent(), &parent) << what;
            EXPECT_TRUE(old.GetChildren().empty()) << what;
            ASSERT_EQ(parent.GetChildren().size(), 1u) << what;
            // An offset node's relative matrix goes through degrees with the rig's single-precision
            // factors, whose product misses 1 by about 1e-7.
            // Under a parent scaled along one axis the relative matrix is sheared, and an offset node drops
            // the shear, so only rigid parents keep an offset node's world.
            const double tolerance = kind == 4 ? 1e-6 : 1e-9;
            // Must follow the scale formula above: case 3 has scale 1 and is checked, case 4 has
            // scale 2 and is left out for kind 4.
            const bool keeps = kind != 4 || i % 3 == 0;
            if (keeps)
                ExpectNear(MatrixFields(child->World()), MatrixFields(cases[i].first), tolerance, "world kept, " + what);
            // Holds for every kind and parent, sheared or not, since World is rebuilt from the
            // Local that was actually stored.
            ExpectNear(MatrixFields(child->Local() * parent.World()), MatrixFields(child->World()), 1e-9, what);
            if (kind != 4) {
                if (keeps) ExpectNear(MatrixFields(child->Local()), local, tolerance, "local, " + what);
            } else {
                // The offset transform holds the relative matrix's parts; local is their composition.
                SkeletonOffset* offset = child->AsOffset();
                ExpectNear(MatrixFields(child->Local()), MatrixFields(offset->OffsetTransform().GetMatrix()), 0,
                           "local recomposed, " + what);
                if (keeps) ExpectNear(MatrixFields(child->Local()), local, tolerance, "local, " + what);
            }
        }
    }
}

TEST(VelkorRigSkeletonNode, NullParentsAndShear) {
    Skeleton skeleton;
    SkeletonNode parent(&skeleton);
    parent.World()[3][0] = 4;
    SkeletonBone bone(&skeleton);
    SkeletonNode plain(&skeleton);
    for (SkeletonNode* n : {static_cast<SkeletonNode*>(&bone), &plain}) {
        AttachToParent(n, &parent);
        // World and Local deliberately disagree with each other and with the parent, so any
        // recomputation by a null SetParent would show up as a changed matrix.
        n->World() = MatrixFromEulerDegrees(0, 30, 0);
        n->Local() = MatrixFromEulerDegrees(0, 0, 30);
    }
    bone.SetParent(nullptr);
    EXPECT_EQ(bone.GetParent(), &parent) << "an offset node ignores a null parent";
    EXPECT_EQ(bone.World(), MatrixFromEulerDegrees(0, 30, 0));
    EXPECT_EQ(bone.Local(), MatrixFromEulerDegrees(0, 0, 30));
    plain.SetParent(nullptr);
    EXPECT_EQ(plain.GetParent(), nullptr) << "a plain node unlinks";
    EXPECT_EQ(plain.World(), MatrixFromEulerDegrees(0, 30, 0));
    EXPECT_EQ(plain.Local(), MatrixFromEulerDegrees(0, 0, 30));
    // The bone is still linked, so just the plain node has left the child list.
    ASSERT_EQ(parent.GetChildren().size(), 1u);
    EXPECT_EQ(parent.GetChildren()[0], &bone);

    // A sheared relative matrix loses its shear in an offset node.
    SkeletonOffset offset(&skeleton);
    // Row 1 becomes (0.5, 1, 0), leaning toward x. The parent only translates, so the relative
    // matrix has the same lean. Taking it apart keeps the row's length as the y scale, sqrt(0.25 +
    // 1) = 1.118, and drops the lean, which leaves (0, 1.118, 0).
    offset.World()[1][0] = 0.5;
    offset.SetParent(&parent);
    EXPECT_EQ(offset.Local()[1][0], 0.0);
    EXPECT_NEAR(offset.Local()[1][1], std::sqrt(1.25), 1e-12);
    EXPECT_EQ(offset.World(), offset.Local() * parent.World());
}

// With no inverse to use, the child's old world becomes its local unchanged. The new world is that
// local times the flat parent, whose zero clears column 1, so here the world is finite but not
// kept.
TEST(VelkorRigSkeletonNode, SingularParentGivesFiniteMatrices) {
    Skeleton skeleton;
    SkeletonNode flat(&skeleton);
    flat.World()[1][1] = 0.0; // a parent squashed flat has no inverse
    for (int kind : {0, 4}) {
        const SkeletonNodeDef row("n", "n", "", 0, 0, 0, 0, 0, 0, kind);
        auto child = CreateSkeletonNode(&skeleton, row);
        const M44d world = MatrixFromEulerDegrees(10, 20, 30);
        child->World() = world;
        child->SetParent(&flat);
        ExpectFinite(child->Local(), "local");
        ExpectFinite(child->World(), "world");
        // The offset kinds pass the matrix through degrees with the rig's single-precision factors.
        ExpectNear(MatrixFields(child->Local()), MatrixFields(world), kind == 4 ? 1e-6 : 1e-12,
                   "the identity stands in for the inverse");
        EXPECT_EQ(child->World(), child->Local() * flat.World());
    }
}

// A node's place in the scene is its World times its skeleton's matrix, and that product has to
// survive the move. World itself changes, because the two skeletons are placed differently.
TEST(VelkorRigSkeletonNode, MoveToSkeletonKeepsThePlaceInTheScene) {
    Skeleton from, to;
    from.SetTranslation(V3d(1, 2, 3));
    from.SetRotation(V3d(0, 40, 0));
    // The scale is uniform, so it puts no shear into the relative matrix, and the offset kinds,
    // which cannot hold shear, can still keep the place.
    to.SetScale(V3d(2, 2, 2));
    to.SetRotation(V3d(15, 0, -20));
    to.SetTranslation(V3d(-3, 0, 1));
    for (int kind : {0, 2, 4, 8}) {
        const SkeletonNodeDef row("moved", "moved", "", 0, 0, 0, 0, 0, 0, kind);
        from.AppendNode(CreateSkeletonNode(&from, row));
        // The raw pointer stays good across the move because ownership of the same object passes
        // from one list to the other.
        SkeletonNode* node = from.GetNodes().back().get();
        node->World() = MatrixFromEulerDegrees(5, 10, 15);
        node->World()[3][2] = 2.5;
        to.AppendNode(std::make_unique<SkeletonNode>(&to));
        SkeletonNode* target = to.GetNodes().back().get();
        target->World() = MatrixFromEulerDegrees(-30, 0, 60);
        target->World()[3][0] = 1.5;
        const M44d placedBefore = node->World() * from.GetMatrix();
        // Counted after the target was appended, so the difference of one is the moved node alone.
        const size_t fromCount = from.GetNodes().size(), toCount = to.GetNodes().size();
        node->MoveToSkeleton(target, &from, &to);
        const std::string what = "kind " + std::to_string(kind);
        EXPECT_EQ(from.GetNodes().size(), fromCount - 1) << what;
        EXPECT_EQ(to.GetNodes().size(), toCount + 1) << what;
        EXPECT_EQ(to.GetNodes().back().get(), node) << what;
        EXPECT_EQ(node->GetSkeleton(), &to) << what;
        EXPECT_EQ(node->GetParent(), target) << what;
        const double tolerance = kind >= 4 ? 1e-6 : 1e-9; // offsets go through degrees
        ExpectNear(MatrixFields(node->World() * to.GetMatrix()), MatrixFields(placedBefore), tolerance, what);
        EXPECT_EQ(node->World(), node->Local() * target->World()) << what;
    }
    // A null parent moves the node between the lists and unlinks it, matrices untouched.
    Skeleton a, b;
    a.AppendNode(std::make_unique<SkeletonBone>(&a));
    SkeletonNode* bone = a.GetNode(0);
    SkeletonNode holder(&a);
    AttachToParent(bone, &holder);
    bone->World()[3][0] = 9;
    // Unlike SetParent(nullptr), which a bone ignores, a move with a null parent does unlink it
    // from the old parent.
    bone->MoveToSkeleton(nullptr, &a, &b);
    EXPECT_TRUE(a.GetNodes().empty());
    EXPECT_EQ(b.GetNode(0), bone);
    EXPECT_EQ(bone->GetParent(), nullptr);
    EXPECT_EQ(bone->World()[3][0], 9);
    EXPECT_TRUE(holder.GetChildren().empty());
}
