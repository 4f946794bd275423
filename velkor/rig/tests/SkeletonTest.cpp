// The skeleton base: evaluation passes, free nodes, lookup and placement, attachments, the two-bone
// solve against a numpy law-of-cosines model, and the angle helpers and default proportions as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "testkit/PythonOracle.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/rig/RigNodeTable.h"
#include "velkor/rig/Skeleton.h"

using namespace Velkor::RySys;
using N3DCore::N3DString;
using velkortest::ExpectNear;
using velkortest::MatrixFields;

namespace {

// Translation lives in row 3, so in a product the left matrix is applied first.
M44d Translation(double x, double y, double z) {
    M44d m;
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

// The pointer is taken before the move empties the unique_ptr. The skeleton owns the node from
// then on, so the result is valid while the skeleton holds it.
SkeletonNode* AddNode(Skeleton& skeleton, std::unique_ptr<SkeletonNode> node, const char* name) {
    node->SetName(N3DString(name));
    SkeletonNode* raw = node.get();
    skeleton.AppendNode(std::move(node));
    return raw;
}

// Writes its id and the time it was given into a log shared by several attachments, so the log
// shows both the order of the calls and their argument. The log is borrowed and must exist
// whenever Evaluate runs.
struct RecordingAttachment : SkeletonAttachment {
    std::vector<std::pair<int, float>>* log;
    int id;
    RecordingAttachment(std::vector<std::pair<int, float>>* l, int i) : log(l), id(i) {}
    void Evaluate(float time) override { log->emplace_back(id, time); }
};

// ASSERT leaves just this helper at the first bad element. The calling test goes on.
void ExpectFinite(const M44d& m, const std::string& what) {
    for (double v : MatrixFields(m)) ASSERT_TRUE(std::isfinite(v)) << what;
}

// Rows 0 to 2 are the frame's axes and row 3 its origin.
V3d RowOf(const M44d& m, int r) { return V3d(m[r][0], m[r][1], m[r][2]); }

} // namespace

// Evaluation first copies each Local into World, then chains the free nodes, those without a
// definition row, onto their ancestors. Defined nodes keep the plain copy even when they have a
// parent, so here child stays at (0, 2, 0) instead of moving to (1, 2, 0).
TEST(VelkorRigSkeleton, EvaluateCopiesLocalsAndChainsFreeNodes) {
    const SkeletonNodeDef rootRow("root", "root", "", 0, 0, 0, 1, 0, 0, 0);
    const SkeletonNodeDef childRow("child", "child", "root", 0, 0, 90, 0, 2, 0, 0);
    Skeleton skeleton;
    SkeletonNode* root = AddNode(skeleton, CreateSkeletonNode(&skeleton, rootRow), "root");
    SkeletonNode* child = AddNode(skeleton, CreateSkeletonNode(&skeleton, childRow), "child");
    AttachToParent(child, root);
    // Two free nodes under the defined child, and a free root.
    SkeletonNode* free1 = AddNode(skeleton, std::make_unique<SkeletonNode>(&skeleton), "free1");
    SkeletonNode* free2 = AddNode(skeleton, std::make_unique<SkeletonNode>(&skeleton), "free2");
    SkeletonNode* loose = AddNode(skeleton, std::make_unique<SkeletonNode>(&skeleton), "loose");
    AttachToParent(free2, free1); // listed before its parent's link exists: order does not matter
    AttachToParent(free1, child);
    free1->Local() = Translation(0, 0, 3);
    free2->Local() = MatrixFromEulerDegrees(30, 0, 0) * Translation(0.5, 0, 0);
    loose->Local() = Translation(7, 7, 7);
    // A stale world, so that the copy from Local is visible.
    loose->World() = Translation(-1, -1, -1);

    skeleton.Evaluate(0.0f);
    EXPECT_EQ(root->World(), root->Local()) << "defined nodes are not chained";
    EXPECT_EQ(child->World(), child->Local());
    EXPECT_EQ(free1->World(), free1->Local() * child->World());
    EXPECT_EQ(free2->World(), free2->Local() * free1->Local() * child->World());
    EXPECT_EQ(loose->World(), loose->Local()) << "a free root takes its local in the first pass and is then left";

    // Excluded free nodes keep their world unless the skeleton includes them.
    free1->SetExcluded(true);
    // A value no chain here would produce. It must survive the next pass because the node is
    // excluded.
    free1->World() = Translation(5, 5, 5);
    skeleton.UpdateFreeNodes(0.0f);
    EXPECT_EQ(free1->World(), Translation(5, 5, 5));
    // free1's world is now (5, 5, 5), yet free2 still lands where it did. The walk up multiplies
    // the Locals of free ancestors and takes World only from the defined node it ends at, so an
    // excluded parent does not disturb the nodes below it.
    EXPECT_EQ(free2->World(), free2->Local() * free1->Local() * child->World());
    skeleton.SetIncludeExcluded(true);
    skeleton.UpdateFreeNodes(0.0f);
    EXPECT_EQ(free1->World(), free1->Local() * child->World());
    // Defined nodes are never touched by the free-node pass.
    child->World() = Translation(9, 9, 9);
    skeleton.UpdateFreeNodes(0.0f);
    EXPECT_EQ(child->World(), Translation(9, 9, 9));
}

// Two free nodes that are each other's parent have no defined ancestor to stop at. What matters is
// that the walk ends and leaves finite numbers; the value itself is left open.
TEST(VelkorRigSkeleton, FreeNodeLoopsEndTheWalk) {
    Skeleton skeleton;
    SkeletonNode* a = AddNode(skeleton, std::make_unique<SkeletonNode>(&skeleton), "a");
    SkeletonNode* b = AddNode(skeleton, std::make_unique<SkeletonNode>(&skeleton), "b");
    AttachToParent(a, b);
    AttachToParent(b, a);
    skeleton.Evaluate(0.0f); // returns: the loop is cut
    ExpectFinite(a->World(), "a");
}

// Evaluation multiplies an offset node's own transform onto the left of its Local for kinds 4 and
// 8. Kinds 6, 7 and 10 also carry an offset transform, but it stays out of World, and kind 2 has
// none.
TEST(VelkorRigSkeleton, ApplyOffsetsSkipsTheAdditionalKinds) {
    Skeleton skeleton;
    const M44d offsetMatrix = Translation(0, 1, 0);
    std::vector<SkeletonNode*> nodes;
    for (int kind : {4, 8, 7, 6, 10, 2}) {
        const SkeletonNodeDef row("n", "n", "", 0, 0, 0, 0, 0, 0, kind);
        SkeletonNode* n = AddNode(skeleton, CreateSkeletonNode(&skeleton, row), "n");
        // The cast goes by class and not through AsOffset, which is null for kinds 6, 7 and 10.
        // This way they get a real offset too, and their unchanged world proves it was skipped
        // rather than empty.
        if (auto* offset = dynamic_cast<SkeletonOffset*>(n)) offset->OffsetTransform().SetMatrix(offsetMatrix);
        n->Local() = Translation(2, 0, 0);
        nodes.push_back(n);
    }
    skeleton.Evaluate(0.0f);
    // Same order as the kinds listed above. An applied offset gives (2, 1, 0), a skipped one (2,
    // 0, 0).
    const bool applied[] = {true, true, false, false, false, false};
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->World(), applied[i] ? offsetMatrix * Translation(2, 0, 0) : Translation(2, 0, 0)) << i;
}

TEST(VelkorRigSkeleton, LookupPlacementAttachmentsAndReference) {
    Skeleton skeleton;
    SkeletonNode* first = AddNode(skeleton, std::make_unique<SkeletonNode>(&skeleton), "twin");
    AddNode(skeleton, std::make_unique<SkeletonNode>(&skeleton), "twin");
    // With duplicate names the first in list order wins, and the comparison is case-sensitive.
    EXPECT_EQ(skeleton.FindNodeByName(N3DString("twin")), first);
    EXPECT_EQ(skeleton.FindNodeByName(N3DString("Twin")), nullptr);
    // Two nodes are present, so index 2 is one past the end. Out-of-range and negative indexes
    // give null.
    EXPECT_EQ(skeleton.GetNode(2), nullptr);
    EXPECT_EQ(skeleton.GetNode(-1), nullptr);
    // This is not the length of the list, which holds two nodes here. Code that walks the nodes
    // needs GetNodes().
    EXPECT_EQ(skeleton.GetNodeCount(), 0) << "the base builds no nodes of its own";

    skeleton.SetTranslation(V3d(1, 2, 3));
    skeleton.SetRotation(V3d(0, 90, 0));
    skeleton.SetScale(V3d(2, 2, 2));
    M44d expected = MatrixFromEulerDegrees(0, 90, 0);
    // Scale multiplies the three axis rows and leaves the translation alone, so the origin stays
    // at (1, 2, 3) and does not become (2, 4, 6).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) expected[r][c] *= 2;
    expected[3][0] = 1;
    expected[3][1] = 2;
    expected[3][2] = 3;
    EXPECT_EQ(skeleton.GetMatrix(), expected);
    EXPECT_EQ(skeleton.GetCenterPosition(), V3d(1, 2, 3));
    first->World() = Translation(1, 0, 0);
    const M44d placement = Translation(0, 0, 10);
    skeleton.PlaceNodes(placement);
    EXPECT_EQ(first->Global(), first->World() * placement) << "the argument, not the skeleton's own placement";
    // Setting a whole matrix replaces the separate parts as well: the scale of 2 set earlier reads
    // back as 1.
    skeleton.SetMatrix(Translation(4, 5, 6));
    EXPECT_EQ(skeleton.GetTranslation(), V3d(4, 5, 6));
    EXPECT_EQ(skeleton.GetScale(), V3d(1, 1, 1));

    std::vector<std::pair<int, float>> log;
    skeleton.AddAttachment(std::make_unique<RecordingAttachment>(&log, 1));
    skeleton.AddAttachment(std::make_unique<RecordingAttachment>(&log, 2));
    skeleton.RunAttachments(0.25f);
    // Attachments run in the order they were added, and each gets the time unchanged. 0.25 is
    // exact in single precision, so the pairs can be compared with ==.
    EXPECT_EQ(log, (std::vector<std::pair<int, float>>{{1, 0.25f}, {2, 0.25f}}));

    // Without a reference skeleton both calls answer 1 whatever their arguments.
    EXPECT_EQ(skeleton.FollowReference(true, 0.0f), 1.0);
    EXPECT_EQ(skeleton.RunFollowReference(false, 3.0f), 1.0);
    // The skeleton takes ownership of the raw pointer, so the caller must not delete it.
    skeleton.SetReferenceSkeleton(new Skeleton);
    ASSERT_NE(skeleton.GetReferenceSkeleton(), nullptr);
    skeleton.SetReferenceSkeleton(new Skeleton); // the first is freed with the change
    EXPECT_TRUE(skeleton.Enabled().Get());
    EXPECT_EQ(skeleton.GetSolverSwitch(), 1);
    EXPECT_EQ(skeleton.GetUnitScale(), 1.0f);
    EXPECT_EQ(skeleton.OffsetTranslation().Get(), V3d(0, 0, 0));
    EXPECT_EQ(skeleton.AsRySkeleton(), nullptr);
}

// Nodes are appended first and linked by name in a second pass, because a parent may come later in
// the list: node 31 hangs under node 161. Linking while appending would not find it.
TEST(VelkorRigSkeleton, TheBodyTablesBuildALinkedSkeleton) {
    Skeleton skeleton;
    // The order of the two loops matters. With the rig table first, its row numbers are also the
    // node indexes used below.
    for (const auto& row : RigNodeTable()) skeleton.AppendNode(CreateSkeletonNode(&skeleton, row));
    for (const auto& row : SeboNodeTable()) skeleton.AppendNode(CreateSkeletonNode(&skeleton, row));
    for (const auto& node : skeleton.GetNodes())
        if (!node->GetDefinition()->parent.IsEmpty())
            AttachToParent(node.get(), skeleton.FindNodeByName(node->GetDefinition()->parent));
    EXPECT_EQ(skeleton.GetNode(120)->GetParent(), skeleton.GetNode(119)) << "the left foot under the left knee";
    EXPECT_EQ(skeleton.GetNode(31)->GetParent(), skeleton.GetNode(161)) << "e_sebo_t of the spine table";
    // A parent name that matches nothing gives a null lookup, and the node stays a root.
    EXPECT_EQ(skeleton.GetNode(30)->GetParent(), nullptr) << "j_d_kata_r names no node";
    size_t underRoot = 0;
    // Each comparison adds 0 or 1. The count covers the rig table alone, so its match with node
    // 0's children also shows that no spine row hangs there.
    for (const auto& row : RigNodeTable()) underRoot += row.parent.Equals(N3DString("PROTO"));
    EXPECT_EQ(skeleton.GetNode(0)->GetChildren().size(), underRoot);
    EXPECT_EQ(underRoot, 42u);
    // c_kosi rests turned 90 degrees about y.
    const M44d& cKosi = skeleton.GetNode(43)->Local();
    EXPECT_EQ(cKosi, MatrixFromEulerDegrees(0, 90, 0));
    // The x axis turned by 90 degrees about y points along -z.
    EXPECT_NEAR(cKosi[0][2], -1.0, 1e-12);
}

// Every solve is compared with the numpy model and then checked for geometric properties that need
// no model, so an error shared by both would still have to satisfy the geometry.
TEST(VelkorRigSkeleton, SolveTwoBoneAgreesWithALawOfCosinesModel) {
    velkortest::RandomLocations random;
    struct Case {
        M44d base;
        double l1, l2;
        // Both points are in the same space as base; the model takes them into the base's frame
        // itself.
        V3d target, pole;
        int flip;
    };
    std::vector<Case> cases;
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) {
        Case c;
        c.base = MatrixFromEulerDegrees(random.Uniform(-180, 180), random.Uniform(-80, 80), random.Uniform(-180, 180));
        for (int k = 0; k < 3; ++k) c.base[3][k] = random.Uniform(-3, 3);
        c.l1 = random.Uniform(0.3, 3);
        c.l2 = random.Uniform(0.3, 3);
        c.flip = i % 2;
        // Reachable, beyond reach, inside the inner limit.
        double distance;
        // The end can lie between these distances from the base: with lengths 2 and 0.5, from 1.5
        // to 2.5.
        const double inner = std::fabs(c.l1 - c.l2), outer = c.l1 + c.l2;
        // Pairs of consecutive cases share a range while flip alternates, so each range is solved
        // with both flips. Case 9 has 9 % 6 = 3 and 3 / 2 = 1, beyond reach, with flip 1.
        switch (i % 6 / 2) {
        // The margin of one percent of the outer reach keeps the cosine away from 1 and -1, where
        // arccos is steep and would magnify rounding past the tolerance.
        case 0: distance = random.Uniform(inner + 0.01 * outer, 0.99 * outer); break;
        case 1: distance = random.Uniform(1.01, 3.0) * outer; break;
        default: distance = random.Uniform(0.05, 0.95) * inner; break;
        }
        V3d direction(random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1));
        direction.normalize();
        const V3d origin = RowOf(c.base, 3);
        c.target = origin + direction * distance;
        c.pole = origin + V3d(random.Uniform(-4, 4), random.Uniform(-4, 4), random.Uniform(-4, 4));
        cases.push_back(c);
        auto f = MatrixFields(c.base);
        // The order is fixed by the script, which reads the base from 0 to 15, the lengths at 16
        // and 17, the target from 18, the pole from 21 and the flip at 24.
        f.insert(f.end(), {c.l1, c.l2, c.target.x, c.target.y, c.target.z, c.pole.x, c.pole.y, c.pole.z, double(c.flip)});
        lines.push_back(velkortest::Join(f));
    }
    // The model (a folded limb turns by the single-precision half turn, as the rig writes it): in the base's frame the limb lies in the plane of the target and the pole, the upper bone
    // turned from the target line toward the pole (away from it when flipped) by the law-of-cosines angle.
    const auto expected = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "def unit(v):\n"
        "    return v / np.linalg.norm(v)\n"
        "def rodrigues(v, k, a):\n"
        "    return v * np.cos(a) + np.cross(k, v) * np.sin(a) + k * np.dot(k, v) * (1 - np.cos(a))\n"
        "for line in sys.stdin:\n"
        "    v = list(map(float, line.split()))\n"
        "    base = np.array(v[0:16]).reshape(4, 4)\n"
        "    l1, l2, target, pole, flip = v[16], v[17], np.array(v[18:21]), np.array(v[21:24]), v[24]\n"
        "    inv = np.linalg.inv(base)\n"
        "    t = (np.append(target, 1) @ inv)[:3]\n"
        "    p = (np.append(pole, 1) @ inv)[:3]\n"
        "    d = min(max(np.linalg.norm(t), abs(l1 - l2)), l1 + l2)\n"
        "    x = unit(t)\n"
        "    z = unit(np.cross(x, p))\n"
        "    y = np.cross(z, x)\n"
        "    c = (l1 * l1 + d * d - l2 * l2) / (2 * d * l1)\n"
        "    a = 0.0 if c >= 1 else float(np.float32(np.pi)) if c <= -1 else np.arccos(c)\n"
        "    if flip == 1:\n"
        "        a = -a\n"
        "    upper = np.identity(4)\n"
        "    upper[0, :3], upper[1, :3], upper[2, :3] = rodrigues(x, z, a), rodrigues(y, z, a), z\n"
        "    joint = upper[0, :3] * l1\n"
        "    x2 = unit(x * d - joint)\n"
        "    lower = np.identity(4)\n"
        "    lower[0, :3], lower[1, :3], lower[2, :3], lower[3, :3] = x2, np.cross(z, x2), z, joint\n"
        "    out = list((upper @ base).flatten()) + list((lower @ base).flatten())\n"
        "    print(' '.join(repr(float(e)) for e in out))\n",
        lines);
    ASSERT_EQ(expected.size(), cases.size());
    int reachable = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const auto v = velkortest::Parse(expected[i]);
        // Two 4x4 matrices, upper and then lower. The slices below rely on this size.
        ASSERT_EQ(v.size(), 32u);
        M44d upper, lower;
        SolveTwoBone(c.base, upper, c.l1, lower, c.l2, c.target, c.pole, c.flip);
        const std::string what = "case " + std::to_string(i) + ": " + lines[i];
        ExpectNear(MatrixFields(upper), {v.begin(), v.begin() + 16}, 1e-9, "upper " + what);
        ExpectNear(MatrixFields(lower), {v.begin() + 16, v.end()}, 1e-9, "lower " + what);
        // The properties the model implies, checked on our result directly.
        const V3d origin = RowOf(c.base, 3), joint = RowOf(lower, 3);
        // A bone runs along its own row 0, so the limb ends one lower length from the joint in
        // that direction.
        const V3d end = joint + RowOf(lower, 0) * c.l2;
        EXPECT_NEAR((joint - origin).length(), c.l1, 1e-9) << "upper length kept, " << what;
        EXPECT_NEAR((RowOf(upper, 3) - origin).length(), 0.0, 1e-12) << what;
        const double distance = (c.target - origin).length();
        // Out of reach the limb only points along the target line, so its end is compared with the
        // target just for distances strictly inside both limits.
        if (distance > std::fabs(c.l1 - c.l2) && distance < c.l1 + c.l2) {
            ++reachable;
            EXPECT_NEAR((end - c.target).length(), 0.0, 1e-9) << "end on the target, " << what;
        }
        // Row 2 is the normal of the bend plane, so it is perpendicular to the line from the base
        // to the pole.
        EXPECT_NEAR(RowOf(upper, 2).dot(c.pole - origin), 0.0, 1e-9) << "pole in the bend plane, " << what;
        // Unflipped, the middle joint lies on the pole's side of the target line.
        const V3d line = (c.target - origin).normalized();
        // Removing the part along the target line leaves the direction square to it that leads
        // toward the pole. The sign of its dot product with the joint tells which side the limb
        // bends to.
        const V3d toPole = (c.pole - origin) - line * line.dot(c.pole - origin);
        const double side = (joint - origin).dot(toPole);
        // A straight or folded limb has its joint on the line, where the sign would be rounding
        // noise.
        if (std::fabs(side) > 1e-6) {
            EXPECT_EQ(side > 0, c.flip == 0) << what;
        }
    }
    // Cases with i % 6 equal to 0 or 1 are built reachable, 334 of the 1000. The bound makes sure
    // the check of the end against the target really ran.
    EXPECT_GT(reachable, 300);
}

TEST(VelkorRigSkeleton, SolveTwoBoneEdgeCasesNeverGiveNaN) {
    // Straight limbs: a = 0 when the target is out of reach or inside the inner limit.
    M44d upper, lower;
    // The target is at 3 but the bones reach 2, so the limb lies straight along x and stops at 2.
    SolveTwoBone(M44d(), upper, 1.0, lower, 1.0, V3d(3, 0, 0), V3d(0, 1, 0), 0);
    EXPECT_NEAR((RowOf(lower, 3) + RowOf(lower, 0) * 1.0).length(), 2.0, 1e-12);
    EXPECT_NEAR(upper[0][0], 1.0, 1e-12);
    // The nearest the end can come is 2 - 1 = 1, farther than the target at 0.5. The joint goes to
    // x = 2 and the lower bone comes back to x = 1.
    SolveTwoBone(M44d(), upper, 2.0, lower, 1.0, V3d(0.5, 0, 0), V3d(0, 1, 0), 0);
    EXPECT_NEAR(upper[0][0], 1.0, 1e-12) << "the upper bone points at the target";
    EXPECT_NEAR(lower[0][0], -1.0, 1e-12) << "the lower bone points straight back";
    EXPECT_NEAR(lower[3][0], 2.0, 1e-12);
    // The flip bends to the other side of the plane.
    M44d upperFlip, lowerFlip;
    // The cosine is (1 + 2.25 - 1) / 3 = 0.75, which puts the joint at y = sqrt(1 - 0.5625) =
    // 0.66, and at -0.66 when flipped. The bounds of 0.1 check the side, not the amount.
    SolveTwoBone(M44d(), upper, 1.0, lower, 1.0, V3d(1.5, 0, 0), V3d(0, 1, 0), 0);
    SolveTwoBone(M44d(), upperFlip, 1.0, lowerFlip, 1.0, V3d(1.5, 0, 0), V3d(0, 1, 0), 1);
    EXPECT_GT(lower[3][1], 0.1);
    EXPECT_LT(lowerFlip[3][1], -0.1);

    // A base that is not the identity, so outputs equal to it cannot be mistaken for default
    // matrices that were left unwritten.
    M44d base = MatrixFromEulerDegrees(10, 20, 30);
    base[3][0] = 1;
    base[3][1] = -2;
    const V3d origin = RowOf(base, 3);
    struct Case {
        const char* what;
        double l1, l2;
        V3d target, pole;
        // True where the input gives no usable direction, plane or length: the target or pole at
        // the base, the pole on the target line, no upper length, or a value that is not finite.
        // The solver then writes the base into both outputs. A zero lower length and a pole barely
        // off the line are still solved, and must just come out finite.
        bool keepsBase;
    } cases[] = {
        {"zero target", 1.0, 1.0, origin, origin + V3d(0, 1, 0), true},
        {"zero target, unequal bones", 2.0, 1.0, origin, origin + V3d(0, 1, 0), true},
        {"pole on the target line", 1.0, 1.0, origin + V3d(0, 1.5, 0), origin + V3d(0, 3, 0), true},
        {"pole behind the base", 1.0, 1.0, origin + V3d(0, 1.5, 0), origin + V3d(0, -3, 0), true},
        {"pole at the base", 1.0, 1.0, origin + V3d(1, 1, 0), origin, true},
        {"zero upper length", 0.0, 1.0, origin + V3d(1, 1, 0), origin + V3d(0, 0, 1), true},
        {"zero lengths", 0.0, 0.0, origin + V3d(1, 1, 0), origin + V3d(0, 0, 1), true},
        {"zero lower length", 1.0, 0.0, origin + V3d(1, 1, 0), origin + V3d(0, 0, 1), false},
        {"nearly on the line", 1.0, 1.0, origin + V3d(1, 2, 3), origin + V3d(1, 2, 3) * 2.0 + V3d(1e-9, 0, 0), false},
        {"NaN target", 1.0, 1.0, V3d(std::nan(""), 0, 0), origin + V3d(0, 0, 1), true},
        {"infinite target", 1.0, 1.0, V3d(0, INFINITY, 0), origin + V3d(0, 0, 1), true},
        {"NaN pole", 1.0, 1.0, origin + V3d(1, 1, 0), V3d(0, 0, std::nan("")), true},
        {"infinite pole", 1.0, 1.0, origin + V3d(1, 1, 0), V3d(-INFINITY, 0, 0), true},
        {"NaN length", std::nan(""), 1.0, origin + V3d(1, 1, 0), origin + V3d(0, 0, 1), true},
        {"infinite lower length", 1.0, INFINITY, origin + V3d(1, 1, 0), origin + V3d(0, 0, 1), true},
    };
    for (const auto& c : cases) {
        M44d u, l;
        SolveTwoBone(base, u, c.l1, l, c.l2, c.target, c.pole, 0);
        ExpectFinite(u, c.what);
        ExpectFinite(l, c.what);
        if (c.keepsBase) {
            EXPECT_EQ(u, base) << c.what;
            EXPECT_EQ(l, base) << c.what;
        }
    }
}

// With no lower length both limits equal 1.5, so each target, nearer or farther, is clamped to
// that distance and the upper bone points straight at it. The joint already is the end, which
// leaves the lower bone no direction of its own, so it takes over the upper bone's axes.
TEST(VelkorRigSkeleton, SolveTwoBoneWithoutALowerLengthKeepsTheUpperAxes) {
    M44d base = MatrixFromEulerDegrees(-15, 40, 5);
    base[3][0] = 0.5;
    const V3d origin = RowOf(base, 3);
    for (const V3d& target : {origin + V3d(1, 1, 0), origin + V3d(0.2, -3, 1), origin + V3d(0.1, 0.2, 0.3)}) {
        M44d upper, lower;
        SolveTwoBone(base, upper, 1.5, lower, 0.0, target, origin + V3d(0, 0, 2), 0);
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR((RowOf(lower, r) - RowOf(upper, r)).length(), 0.0, 1e-12) << "row " << r;
            EXPECT_NEAR(RowOf(lower, r).length(), 1.0, 1e-12) << "row " << r;
        }
        // The lower bone still starts at the tip of the upper one, 1.5 along its x axis.
        EXPECT_NEAR((RowOf(lower, 3) - (RowOf(upper, 3) + RowOf(upper, 0) * 1.5)).length(), 0.0, 1e-12);
    }
}

TEST(VelkorRigSkeleton, AngleHelpers) {
    struct Wrap {
        // The result is the signed step from one angle to the other, cut down by whole turns: 170
        // to -170 is -340, which becomes 20. Steps of exactly 180 and -180 keep their sign, while
        // 540 comes out as -180.
        double from, to, expected;
    } wraps[] = {{170, -170, 20}, {-170, 170, -20}, {0, 540, -180}, {0, 180, 180}, {0, -180, -180},
                 {10, 20, 10},    {0, 725, 5},      {0, -725, -5},  {720, 0, 0}};
    for (const auto& w : wraps) EXPECT_EQ(WrappedAngleDifference(w.from, w.to), w.expected) << w.from << " " << w.to;
    struct Nearest {
        // (x, y, z) and (x + 180, 180 - y, z + 180) describe the same rotation, so (170, 100, 10)
        // can also be written (-10, 80, -170). In these rows the second form is taken when x and
        // at least one other angle come closer: (100, 10, 100) switches although y goes to 170,
        // while (80, 100, 100) stays because x would move to 100 away. Whole turns are added as
        // well, so 10 seen from 350 becomes 370.
        V3d current, target, expected;
    } nearest[] = {
        {{0, 0, 0}, {170, 100, 10}, {-10, 80, -170}},
        {{0, 0, 0}, {170, 10, 10}, {170, 10, 10}},
        {{0, 0, 0}, {100, 10, 100}, {-80, 170, -80}},
        {{350, 0, 0}, {10, 0, 0}, {370, 0, 0}},
        {{0, 0, 0}, {80, 100, 100}, {80, 100, 100}},
    };
    for (const auto& n : nearest) EXPECT_EQ(NearestEquivalentEuler(n.current, n.target), n.expected) << n.target;
    EXPECT_EQ(Clamp(5, 0, 1), 1);
    EXPECT_EQ(Clamp(-5, 0, 1), 0);
    EXPECT_EQ(Clamp(0.5, 0, 1), 0.5);
    M44d m = Translation(1, 2, 3);
    // Column 3 is normally 0 in its first three rows, and scaling a 0 would go unnoticed. The 7
    // makes it visible.
    m[0][3] = 7;
    ScaleRotation(m, 3);
    EXPECT_EQ(m[0][0], 3);
    EXPECT_EQ(m[1][1], 3);
    EXPECT_EQ(m[3][0], 1) << "row 3 untouched";
    EXPECT_EQ(m[0][3], 7) << "column 3 untouched";
}

TEST(VelkorRigSkeleton, DefaultProportions) {
    // The fractions are single-precision values widened to double, such as 2.2f as
    // 2.200000047683716. The comparison is exact, so a plain 2.2 here would fail.
    const double expected[SkeletonProportions::kCount] = {
        2.200000047683716, 4, 1.2999999523162842, 2, 1.3999999761581421, 1.3999999761581421, -1.100000023841858, 0,
        -1, -1.100000023841858, 0, 1, 2.4000000953674316, 2.4000000953674316, 2.4000000953674316, 2.4000000953674316,
        1, 1, 0.30000001192092896, 0.30000001192092896, -0.40000000596046448, 0, -0.89999997615814209,
        -0.40000000596046448, 0, 0.89999997615814209, 4, 4.3000001907348633, 4, 4.3000001907348633,
        1.2999999523162842, 1.2999999523162842, 1.2000000476837158, 1.2000000476837158, 0.34999999403953552,
        0.34999999403953552, 0, 0, 0};
    const SkeletonProportions a = GetDefaultSkeletonProportions();
    for (int i = 0; i < SkeletonProportions::kCount; ++i) EXPECT_EQ(a.values[size_t(i)], expected[i]) << i;
    SkeletonProportions b = GetDefaultSkeletonProportions();
    // Changes one caller's copy. If the function handed out shared storage, the next call would
    // return the 9.
    b.values[0] = 9;
    EXPECT_EQ(GetDefaultSkeletonProportions().values, a.values) << "callers get copies";
    // Every target is a length node of the body table.
    for (const auto& target : SkeletonProportionTargets()) {
        // The targets refer to nodes by name, so renaming a row of the rig table breaks the link
        // without a compile error. The index is also used to look up the row's kind below.
        const int32_t index = FindRigNodeIndex(N3DString(target.node));
        EXPECT_GE(index, 135) << target.node;
        EXPECT_EQ(RigNodeTable()[size_t(index)].kind, 3) << target.node;
        EXPECT_GE(target.component, 0);
        EXPECT_LE(target.component, 2);
    }
    // Pins the order of the target list at one entry, which a check of each target on its own
    // would not notice changing.
    EXPECT_STREQ(SkeletonProportionTargets()[34].node, "chn_tuma_l_len");
    EXPECT_EQ(SkeletonProportionTargets()[34].component, 1);
}
