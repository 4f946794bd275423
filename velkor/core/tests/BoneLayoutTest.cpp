// Bone layouts: capturing, the two passes of applying (by identifier, then by text), poses with the hips
// kept in place, the hips matrix against numpy and scipy, and a chain a hundred thousand bones deep.
#include <gtest/gtest.h>

#include <random>

#include "testkit/PythonOracle.h"
#include "velkor/core/VKBoneLayout.h"
#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/tests/DeformTestKit.h"
#include "velkor/core/tests/VelkorTestKit.h"

using namespace Velkor;
using namespace velkortest;

namespace {

// A movable node for rigid trees: the landed stored nodes ignore their setters.
class MovableNode final : public VKCDeformBoneBase {
public:
    explicit MovableNode(const VKDName& name) : VKCDeformBoneBase(CreatePlacement(), CreatePlacement()), m_name(name) {}
    VKDName GetName() const override { return m_name; }
    // Links the child twice: into the node tree through AddChild, and by placement under this
    // node's placement. The location is set after both links are made. The child is returned, so
    // calls can be chained to build deeper levels.
    std::shared_ptr<MovableNode> Add(const VKDName& name, const VKDLocation& location) {
        auto child = std::make_shared<MovableNode>(name);
        AddChild(child);
        child->GetPlacement()->SetParent(m_placement);
        child->SetLocation(location);
        return child;
    }

private:
    VKDName m_name;
};

// An item that offers only a rigid root and counts its updates.
class RigidTestItem final : public VKI3DItem {
public:
    explicit RigidTestItem(std::shared_ptr<VKINode> root) : m_root(std::move(root)) {}
    VKDName GetKindName() const override { return VKDName(); }
    VKDName GetName() const override { return VKDName(); }
    VKDUuid GetUuid() const override { return VKDUuid(); }
    int32_t GetDerivedModelKind() const override { return 0; }
    std::shared_ptr<const VKIPlacement> GetPlacement() const override { return nullptr; }
    std::shared_ptr<VKIPlacement> GetPlacement() override { return nullptr; }
    VKDLocation GetWorldLocation() const override { return VKDLocation(); }
    VKDLocation GetLocation() const override { return VKDLocation(); }
    void SetWorldLocation(const VKDLocation&) override {}
    void SetLocation(const VKDLocation&) override {}
    std::shared_ptr<const VKINode> GetRigidRoot() const override { return m_root; }
    std::shared_ptr<VKINode> GetRigidRoot() override { return m_root; }
    // Without a bone root, CaptureBoneLayout has nothing to walk for this item, while the node
    // functions can still work through the rigid root.
    std::shared_ptr<const VKINode> GetBoneRoot() const override { return nullptr; }
    std::shared_ptr<VKINode> GetBoneRoot() override { return nullptr; }
    std::shared_ptr<VKINode> GetBoneRootNode() const override { return nullptr; }
    std::shared_ptr<const VKIBoneTreeManager> GetBoneTreeManager() const override { return nullptr; }
    std::shared_ptr<VKIBoneTreeManager> GetBoneTreeManager() override { return nullptr; }
    std::vector<std::shared_ptr<const VKIMesh>> GetMeshes() const override { return {}; }
    std::vector<std::shared_ptr<VKIMesh>> GetMeshes() override { return {}; }
    std::vector<std::shared_ptr<VKISkin>> GetSkins() const override { return {}; }
    std::vector<std::shared_ptr<VKIShape>> GetShapes() const override { return {}; }
    std::vector<std::shared_ptr<VKIMaterial>> GetMaterials() const override { return {}; }
    void Update() override { ++updates; }
    boost::signals2::connection ConnectChanged(const std::function<void()>&) override { return {}; }

    // Public so that the tests can check that one applied layout leads to exactly one Update.
    int updates = 0;

private:
    std::shared_ptr<VKINode> m_root;
};

// The quaternion of a turn by angle radians about axis: cos(angle / 2) as the real part and
// sin(angle / 2) along the unit axis. The axis may have any length but zero, since it is
// normalised first.
Quatd Turn(double angle, const V3d& axis) {
    const V3d n = axis.normalized();
    return Quatd(std::cos(angle / 2), n * std::sin(angle / 2));
}

// Searches by text alone; the name is made here just to carry it. Use it only where the text
// occurs once in the tree, as the twins of the table test could not be told apart this way.
std::shared_ptr<VKINode> Find(const std::shared_ptr<VKCDeformItem>& item, const std::string& text) {
    return FindNodeByText(item->GetRootBone(), NewName(text));
}

} // namespace

// A round trip over the rigid tree. Capturing at scale 2 halves positions, so the root's (2, 4, 6)
// is stored as (1, 2, 3), and applying at scale 2 multiplies them back. Rotations pass through
// both ways unscaled.
TEST(VelkorBoneLayout, CaptureDividesByTheScaleAndNodeLayoutsMultiplyBack) {
    auto root = std::make_shared<MovableNode>(NewName("root"));
    root->SetLocation(At(2, 4, 6));
    auto a = root->Add(NewName("a"), VKDLocation(V3d(2, 0, 0), Turn(0.5, V3d(0, 1, 0))));
    auto b = a->Add(NewName("b"), At(0, -4, 8));
    auto item = std::make_shared<RigidTestItem>(root);

    const BoneLayout layout = CaptureNodeLayout(item, 2.0);
    ASSERT_EQ(layout.size(), 3u) << "the root is entered";
    EXPECT_EQ(layout.at(root->GetName()).GetPosition(), V3d(1, 2, 3));
    EXPECT_EQ(layout.at(b->GetName()).GetPosition(), V3d(0, -2, 4));
    EXPECT_EQ(layout.at(a->GetName()).GetRotation(), a->GetLocation().GetRotation());
    EXPECT_TRUE(CaptureBoneLayout(item, 2.0).empty()) << "the item has no bone root";
    // Positions are divided by the scale, so one this close to zero gives an empty layout, as a
    // null item does.
    EXPECT_TRUE(CaptureNodeLayout(item, 0.0001).empty());
    EXPECT_TRUE(CaptureNodeLayout(nullptr, 1.0).empty());

    // Both nodes are moved away first, so the checks below can pass only if the layout is really
    // written back.
    a->SetLocation(At(9, 9, 9));
    b->SetLocation(At(9, 9, 9));
    ApplyNodeLayout(item, layout, 2.0);
    EXPECT_EQ(a->GetLocation(), VKDLocation(V3d(2, 0, 0), Turn(0.5, V3d(0, 1, 0))));
    EXPECT_EQ(b->GetLocation(), At(0, -4, 8));
    EXPECT_EQ(root->GetLocation(), At(2, 4, 6)) << "the root is never set";
    EXPECT_EQ(item->updates, 1);
    ApplyNodeLayout(item, layout, 1.0);
    EXPECT_EQ(b->GetLocation(), At(0, -2, 4)) << "applied at scale 1: half";
    EXPECT_EQ(item->updates, 2);
}

// Four nodes must give three entries. The first twin lies one level deeper than the second, yet
// pre-order reaches it first through its holder, so (1, 0, 0) has to win over (2, 0, 0).
TEST(VelkorBoneLayout, OfTwoNodesWithOneIdentifierTheFirstInPreOrderStays) {
    const VKDName twin = NewName("twin");
    auto root = std::make_shared<MovableNode>(NewName("root"));
    auto first = root->Add(NewName("holder"), At(0, 0, 0))->Add(twin, At(1, 0, 0));
    // The same identifier under a different text: the collision shows that layout keys are
    // compared by identifier and not by text.
    root->Add(VKDName(twin.GetUuid(), Zantor::ZTString("other text")), At(2, 0, 0));
    BoneLayout layout;
    CollectBoneLayout(root, layout, 1.0);
    EXPECT_EQ(layout.size(), 3u);
    EXPECT_EQ(layout.at(twin).GetPosition(), V3d(1, 0, 0));
    // A null root must leave the entries collected so far as they are, rather than clear the
    // layout.
    CollectBoneLayout(nullptr, layout, 1.0);
    EXPECT_EQ(layout.size(), 3u);
}

// The bones and what each layout key does to them, pass 1 by identifier and pass 2 by text.
TEST(VelkorBoneLayout, PassOneByIdentifierAndPassTwoByTextAsATable) {
    // Each row gives a bone's text, the index of its parent's row (-1 for the root) and its
    // location. The two twins hang under different parents, so they are separate bones that share
    // only their text.
    StoredItem stored({{"root", -1, At(0, 0, 0)},
                       {"byid", 0, At(1, 0, 0)},
                       {"bytext", 0, At(0, 1, 0)},
                       {"twin", 1, At(0, 0, 1)},
                       {"twin", 2, At(0, 0, 2)},
                       {"absent", 0, At(3, 0, 0)},
                       {"hips", 0, At(0, 0, 0)}});  // the centre bone, which the layout leaves alone
    const auto item = stored.Deform();
    // The turns differ so that a bone's rotation tells which entry reached it: on byid, r1 means
    // the entry found by identifier and r2 the one found by text.
    const Quatd r1 = Turn(0.3, V3d(1, 0, 0)), r2 = Turn(0.7, V3d(0, 1, 0)), r3 = Turn(1.1, V3d(0, 0, 1));
    BoneLayout layout;
    layout[stored.bones[0]] = VKDLocation(V3d(7, 7, 7), r3);  // the root
    layout[stored.bones[1]] = VKDLocation(V3d(5, 5, 5), r1);  // byid, by identifier
    // If pass 2 did not leave out the bones already set, this entry would replace byid's r1 with
    // r2.
    layout[VKDName(Zantor::ZTString("byid"))] = VKDLocation(V3d(0, 0, 0), r2);  // same text, another identifier
    // The key does not carry the identifier of the bone bytext, so pass 1 passes that bone by and
    // only pass 2 can set it.
    layout[VKDName(Zantor::ZTString("bytext"))] = VKDLocation(V3d(6, 6, 6), r2);
    layout[stored.bones[3]] = VKDLocation(V3d(0, 0, 0), r1);  // the first twin only
    // The locations before the layout is applied, in the order of stored.bones. The search goes by
    // identifier because a search by text could not separate the twins.
    const std::vector<VKDLocation> before = [&] {
        std::vector<VKDLocation> l;
        for (const auto& name : stored.bones) l.push_back(FindNodeById(item->GetRootBone(), name)->GetLocation());
        return l;
    }();
    ApplyBoneLayout(item, layout);
    struct Row {
        size_t bone;
        Quatd rotation;
        const char* why;
    };
    // bone is an index into stored.bones. The hips, index 6, have no row here, since applying a
    // layout treats the centre bone differently from the others.
    const Row rows[] = {
        {0, Quatd(1, 0, 0, 0), "the root bone is never set"},
        {1, r1, "set in pass 1 and not again by its text"},
        {2, r2, "set in pass 2 by its text"},
        {3, r1, "set in pass 1"},
        {4, Quatd(1, 0, 0, 0), "pass 2 skips a bone of the same text as one set in pass 1"},
        {5, Quatd(1, 0, 0, 0), "not in the layout"},
    };
    for (const auto& row : rows) {
        const auto bone = FindNodeById(item->GetRootBone(), stored.bones[row.bone]);
        // The expected rotation is passed through a VKDLocation too, so that both sides of the
        // exact comparison have been built the same way.
        EXPECT_EQ(bone->GetLocation().GetRotation(), VKDLocation(V3d(), row.rotation).GetRotation()) << row.why;
        // The layout's positions, such as (5, 5, 5) for byid, differ from the stored ones, so this
        // would catch a pass that copied whole locations instead of rotations.
        EXPECT_EQ(bone->GetLocation().GetPosition(), before[row.bone].GetPosition()) << "positions stay: " << row.why;
    }
    // The lookup's result tests false when no key has the text and otherwise leads to the whole
    // entry, including the position that ApplyBoneLayout left unused.
    ASSERT_TRUE(FindLayoutEntryByText(NewName("bytext"), layout));
    EXPECT_EQ(FindLayoutEntryByText(NewName("bytext"), layout)->second.GetPosition(), V3d(6, 6, 6));
    EXPECT_FALSE(FindLayoutEntryByText(NewName("absent"), layout));
}

// Drives the tree walkers directly. Each takes a start node, a layout, a scale, the nodes to skip
// and a done list, to which it appends the nodes it has dealt with.
TEST(VelkorBoneLayout, WalkersFillTheDoneListAndSkipByNodeOrText) {
    StoredItem stored({{"root", -1, At(0, 0, 0)}, {"a", 0, At(1, 0, 0)}, {"b", 1, At(0, 1, 0)}});
    const auto item = stored.Deform();
    const auto a = Find(item, "a"), b = Find(item, "b");
    BoneLayout layout{{stored.bones[1], VKDLocation(V3d(4, 0, 0), Turn(0.2, V3d(0, 0, 1)))},
                      {stored.bones[2], VKDLocation(V3d(0, 4, 0), Turn(0.4, V3d(0, 0, 1)))}};
    // b is in the done list from the start and in the skip list as well, so only a may be added
    // and the size goes from 1 to 2.
    VKNodeList done{b};
    // The Locations walker sets positions too: at scale 0.5, a's entry (4, 0, 0) becomes (2, 0,
    // 0). The Rotations walkers leave positions alone.
    ApplyLayoutLocationsById(a, layout, 0.5, {b}, done);
    ASSERT_EQ(done.size(), 2u) << "a skipped node already listed is not listed again";
    EXPECT_EQ(done[1], a);
    EXPECT_EQ(a->GetLocation(), VKDLocation(V3d(2, 0, 0), Turn(0.2, V3d(0, 0, 1)))) << "the whole location, scaled";
    EXPECT_EQ(b->GetLocation(), At(0, 1, 0)) << "skipped";

    VKNodeList none;
    // Skipping a node does not skip what lies below it: a is left as it is, but the walk goes on
    // to its child b and sets b's rotation.
    ApplyLayoutRotationsByText(a, layout, 1.0, {Find(item, "a")}, none);
    EXPECT_EQ(none.size(), 2u) << "a skipped node goes on the done list too";
    EXPECT_EQ(b->GetLocation(), VKDLocation(V3d(0, 1, 0), Turn(0.4, V3d(0, 0, 1))));
    // A null start node is allowed and adds nothing to the done list.
    ApplyLayoutRotationsById(nullptr, layout, 1.0, {}, none);
    EXPECT_EQ(none.size(), 2u);
}

// The item is turned by 0.8 about y beforehand and the layout has no entry for the root. If that
// turn stayed, the hips would end with it combined with their own turn of 0.9, and the check of
// the world rotation would fail.
TEST(VelkorPose, APoseResetsTheRootTurnAndKeepsTheHipsInPlace) {
    StoredItem stored({{"root", -1, At(0, 0, 0)}, {"hips", 0, At(0, 1, 0)}, {"spine", 1, At(0, 0.5, 0)}});
    const auto item = stored.Deform();
    const auto root = item->GetRootBone();
    const auto hips = item->GetCentreBone(), spine = hips->GetChild(0);
    item->SetLocation(VKDLocation(V3d(1, 0, 2), Turn(0.8, V3d(0, 1, 0))));
    // Taken after the item has been moved and turned, since this is the world position that
    // ApplyPose has to preserve.
    const V3d hipsBefore = hips->GetWorldLocation().GetPosition();

    VKDPoseData pose;
    EXPECT_FALSE(pose.IsHandPose());
    EXPECT_TRUE(pose.GetName().GetUuid().IsNil());
    const Quatd hipsTurn = Turn(0.9, V3d(1, 0.2, 0)), spineTurn = Turn(0.4, V3d(0, 0, 1));
    // (9, 9, 9) is there to be ignored: a pose takes rotations from its layout, and the hips must
    // not go to that position.
    pose.SetBoneLayout({{stored.bones[1], VKDLocation(V3d(9, 9, 9), hipsTurn)},
                        {stored.bones[2], VKDLocation(V3d(), spineTurn)}});
    // Sets the layout from the pose's own getter, which must leave both entries in place.
    pose.SetBoneLayout(pose.GetBoneLayout());
    EXPECT_EQ(pose.GetBoneLayout().size(), 2u);
    ApplyPose(item, pose, false);
    // The root's turn was reset before the passes: the hips' posed world turn is the layout's alone.
    ExpectNear({hips->GetWorldLocation().GetPosition().x, hips->GetWorldLocation().GetPosition().y,
                hips->GetWorldLocation().GetPosition().z},
               {hipsBefore.x, hipsBefore.y, hipsBefore.z}, 1e-9, "the hips keep their world position");
    ExpectSameTurn(hips->GetWorldLocation().GetRotation(), {hipsTurn.r, hipsTurn.v.x, hipsTurn.v.y, hipsTurn.v.z}, 1e-9,
                   "and take the posed turn");
    EXPECT_EQ(spine->GetLocation(), VKDLocation(V3d(0, 0.5, 0), spineTurn));
    // The hips are back at their stored local location with no turn of their own, although their
    // world turn is the layout's. The posed turn is therefore carried by the placement above them.
    ExpectSameLocation(hips->GetLocation(), At(0, 1, 0), 1e-9, "the update keeps the centre bone at its place");
    (void)root;
}

// The root bone's rotation is read and set through the item's own location. An ordinary pose with
// an entry for the root changes that rotation but not the position, and a hand pose with such an
// entry changes neither.
TEST(VelkorPose, APoseSetsTheRootBoneAndAHandPoseLeavesIt) {
    StoredItem stored({{"root", -1, At(0, 0, 0)}, {"a", 0, At(0, 1, 0)}, {"b", 1, At(0, 1, 0)}});
    const auto item = stored.Deform();
    item->SetLocation(VKDLocation(V3d(1, 2, 3), Turn(0.8, V3d(0, 1, 0))));
    const Quatd rootTurn = Turn(0.25, V3d(0, 0, 1));
    VKDPoseData pose;
    pose.SetBoneLayout({{stored.bones[0], VKDLocation(V3d(5, 5, 5), rootTurn)}});
    ApplyPose(item, pose, true);
    ExpectSameTurn(item->GetLocation().GetRotation(), {rootTurn.r, rootTurn.v.x, rootTurn.v.y, rootTurn.v.z}, 1e-12,
                   "the root bone is the item's placement");
    EXPECT_EQ(item->GetLocation().GetPosition(), V3d(1, 2, 3)) << "its position kept";

    VKDPoseData hand;
    hand.SetHandPose(true);
    // The root's entry, a turn of 1.5 about x, is a decoy: the item must keep the 0.25 about z
    // from the pose before, while b, which is not the root, takes its own entry.
    hand.SetBoneLayout({{stored.bones[0], VKDLocation(V3d(), Turn(1.5, V3d(1, 0, 0)))},
                        {stored.bones[2], VKDLocation(V3d(), Turn(0.1, V3d(1, 0, 0)))}});
    ApplyPose(item, hand, false);
    ExpectSameTurn(item->GetLocation().GetRotation(), {rootTurn.r, rootTurn.v.x, rootTurn.v.y, rootTurn.v.z}, 1e-12,
                   "a hand pose leaves the root");
    EXPECT_EQ(Find(item, "b")->GetLocation().GetRotation(), VKDLocation(V3d(), Turn(0.1, V3d(1, 0, 0))).GetRotation());
    // A null item is accepted; the call only has to return.
    ApplyPose(nullptr, pose, false);
}

// With the last argument of ApplyPose true, the hips do not simply take the layout's rotation.
// Their matrix is computed from where they stood before the pose and where the passes alone would
// put them, and the test rebuilds both inputs.
TEST(VelkorPose, KeepingTheHeadingSetsTheHipsFromTheHipsMatrix) {
    StoredItem stored({{"root", -1, At(0, 0, 0)}, {"hips", 0, VKDLocation(V3d(0, 1, 0), Turn(0.6, V3d(0, 1, 0)))}});
    const auto item = stored.Deform();
    const auto hips = item->GetCentreBone();
    const VKDLocation before = hips->GetWorldLocation();
    VKDPoseData pose;
    const Quatd tilt = Turn(0.5, V3d(1, 0, 0.3));
    pose.SetBoneLayout({{stored.bones[1], VKDLocation(V3d(), tilt)}});
    ApplyPose(item, pose, true);
    // Where the passes alone would put the hips: the layout's tilt at the old position, since a
    // pose moves no bone by its entry's position.
    const VKDLocation after(before.GetPosition(), tilt);  // the root stays at the identity here
    const M44d want = ComputeHipsLocalMatrix(after.ToMatrix(), before.ToMatrix(), M44d());
    // The parent matrix passed above is the identity, so the local matrix that comes back can be
    // compared with the world location directly.
    ExpectSameLocation(hips->GetWorldLocation(), VKDLocation(want), 1e-9, "hips from the matrix");
    // The up direction in the hips' axes is the pose's; the turn about it is the old one.
    const M44d world = hips->GetWorldLocation().ToMatrix(), posed = after.ToMatrix();
    // Rows of the matrix are the hips' axes in world space, so column 1 gathers the y part of each
    // axis: the world's up direction as seen from the hips.
    ExpectNear({world[0][1], world[1][1], world[2][1]}, {posed[0][1], posed[1][1], posed[2][1]}, 1e-9, "up");
}

// With equal matrices the two up directions coincide and the turn between them is zero. A method
// that normalised their zero cross product without a check would give NaN here.
TEST(VelkorPose, TheHipsMatrixOfAnUnchangedPoseIsTheOldOne) {
    velkortest::RandomLocations random;
    for (int i = 0; i < 5; ++i) {
        const M44d before = random.Next().ToMatrix();
        ExpectNear(MatrixFields(ComputeHipsLocalMatrix(before, before, M44d())), MatrixFields(before), 1e-12,
                   "after = before");
    }
}

// Both ways of the hips matrix, the flip case through scipy's static XZY angles, against numpy.
TEST(VelkorPose, TheHipsMatrixAgreesWithNumpyAndScipy) {
    // The seed is fixed, so a failing case number means the same input when the test is run again.
    std::mt19937_64 engine(77);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); };
    auto location = [&] {
        return VKDLocation(V3d(uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)),
                           Quatd(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)));
    };
    const double c60 = std::cos(1.0471975803375244), c120 = std::cos(2.094395160675049);
    std::vector<std::array<M44d, 3>> cases;
    int flips = 0, plain = 0;
    // Draws until each way has 8 cases, 16 in all. A draw for a way that is already full is
    // dropped, so the rarer way is not crowded out.
    while (flips < 8 || plain < 8) {
        const M44d after = location().ToMatrix(), before = location().ToMatrix(), parent = location().ToMatrix();
        const V3d a(after[0][1], after[1][1], after[2][1]), b(before[0][1], before[1][1], before[2][1]);
        // The flip case needs up directions more than 120 degrees apart, with both x parts below
        // 0.5 in size. For example, (0, 1, 0) and (0, -1, 0) have a dot product of -1, which is
        // below -0.5. The script repeats this condition and must stay in step with it.
        const bool flip = std::fabs(b.x) < c60 && std::fabs(a.x) < c60 && a.dot(b) < c120;
        if (flip ? flips >= 8 : plain >= 8) continue;
        (flip ? flips : plain)++;
        cases.push_back({after, before, parent});
    }
    // One line of 48 numbers for each case: after, before and parent, in the order in which the
    // script cuts them at 16 and 32.
    std::vector<std::string> lines;
    for (const auto& c : cases) {
        std::vector<double> v;
        for (const auto& m : c) {
            const auto f = MatrixFields(m);
            v.insert(v.end(), f.begin(), f.end());
        }
        lines.push_back(Join(v));
    }
    // In the flip case the script splits both rotations into angles and gives the new one the old
    // third angle, the one about y. Otherwise it applies to the old rotation the shortest turn
    // that takes the old up direction to the new one. Either way the old translation row is put in
    // before the product with the parent's inverse, so the result is local to the parent. The
    // transposes are there because scipy works with column vectors and these matrices with row
    // vectors.
    const auto answers = testkit::RunPython(R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation
c60, c120 = np.cos(1.0471975803375244), np.cos(2.094395160675049)
for line in sys.stdin:
    v = np.array(list(map(float, line.split())))
    After, Before, Parent = v[0:16].reshape(4, 4), v[16:32].reshape(4, 4), v[32:48].reshape(4, 4)
    A, B = After[:3, :3], Before[:3, :3]
    a, b = A[:, 1], B[:, 1]
    R = np.identity(4)
    if abs(b[0]) < c60 and abs(a[0]) < c60 and a @ b < c120:
        e1 = Rotation.from_matrix(A.T).as_euler('xzy')
        e2 = Rotation.from_matrix(B.T).as_euler('xzy')
        e1[2] = e2[2]
        R[:3, :3] = Rotation.from_euler('xzy', e1).as_matrix().T
    else:
        axis = np.cross(b, a)
        s = np.linalg.norm(axis)
        turn = Rotation.from_rotvec(axis / s * np.arctan2(s, b @ a)) if s > 0 else Rotation.identity()
        R[:3, :3] = turn.as_matrix() @ B
    R[3, :] = Before[3, :]
    print(' '.join(repr(float(x)) for x in (R @ np.linalg.inv(Parent)).flatten()))
)PY",
                                            lines);
    // Stops here if the script printed too few lines, since the loop indexes the answers by case.
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        ExpectNear(MatrixFields(ComputeHipsLocalMatrix(cases[i][0], cases[i][1], cases[i][2])), Parse(answers[i]), 1e-9,
                   "case " + std::to_string(i));
}

// Built, sized, captured, posed, moved and freed: every step walks the chain without a stack frame per
// level, and in linear time.
TEST(VelkorBoneLayout, AChainAHundredThousandDeepIsBuiltScaledCapturedAndPosed) {
    constexpr int kDepth = 100000;
    std::vector<BoneRow> rows;
    rows.reserve(kDepth);
    // Row i hangs under row i - 1, and row 0 gets parent -1 and is the root. Each bone lies 0.01
    // along y from the one above it.
    for (int i = 0; i < kDepth; ++i) rows.push_back({"b" + std::to_string(i), i - 1, At(0, 0.01, 0)});
    // The StoredItem is a temporary that is gone after this line; the item must live on without
    // it.
    const auto item = StoredItem(rows).Deform();
    std::shared_ptr<VKINode> leaf = item->GetRootBone();
    int depth = 1;
    // Goes down through first children in a loop, as a recursive descent could itself run out of
    // stack at this depth.
    while (auto next = leaf->GetFirstChild()) {
        leaf = next;
        ++depth;
    }
    ASSERT_EQ(depth, kDepth);
    EXPECT_EQ(NameText(leaf->GetName()), "b99999");

    item->SetScale(2.0);
    EXPECT_EQ(leaf->GetLocation().GetPosition(), V3d(0, 0.02, 0));
    // Scale 2 makes each step 0.02, and 99999 steps lie between root and leaf, so y is about
    // 1999.98. The tolerance allows for the rounding of that many additions.
    EXPECT_NEAR(leaf->GetModelLocation().GetPosition().y, 0.02 * (kDepth - 1), 1e-6);

    const BoneLayout captured = CaptureBoneLayout(item, 2.0);
    ASSERT_EQ(captured.size(), size_t(kDepth));
    EXPECT_EQ(captured.at(leaf->GetName()).GetPosition(), V3d(0, 0.01, 0));
    VKDPoseData pose;
    BoneLayout turned;
    const Quatd turn = Turn(0.001, V3d(0, 0, 1));
    // Every bone gets the same small turn, so looking at the leaf shows that the passes reached
    // the far end of the chain.
    for (const auto& [name, location] : captured) turned.emplace(name, VKDLocation(location.GetPosition(), turn));
    pose.SetBoneLayout(turned);
    ApplyPose(item, pose, false);
    EXPECT_EQ(leaf->GetLocation(), VKDLocation(V3d(0, 0.02, 0), turn)) << "rotations set, positions kept";
    // At scale 1 the positions come back undivided; only the number of entries and the leaf's
    // rotation matter here.
    const BoneLayout again = CaptureBoneLayout(item, 1.0);
    EXPECT_EQ(again.size(), size_t(kDepth));
    EXPECT_EQ(again.at(leaf->GetName()).GetRotation(), VKDLocation(V3d(), turn).GetRotation());

    item->SetLocation(At(0, 0, 7));
    // The item's move has to reach the leaf through every ancestor. The bones are turned about z
    // only, which leaves z untouched, so the leaf's z is the item's 7.
    EXPECT_NEAR(leaf->GetWorldLocation().GetPosition().z, 7.0, 1e-6);
}
