// The rig's bones, rig item and handles: locations divided by the item's scale against a numpy model,
// the tree operations' refusals, a bone tree over a motion-capture character node for node, and the
// handles' names, owners and position conversion.
#include <gtest/gtest.h>

#include <boost/signals2/connection.hpp>
#include <map>
#include <string>
#include <vector>

#include "testkit/PythonOracle.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/physics/tests/BvhSkeleton.h"
#include "velkor/rig/VKCAnicon.h"
#include "velkor/rig/VKCAniconItem.h"

using namespace Velkor;
using velkortest::ExpectSameLocation;
using velkortest::Fields;

namespace {

VKDLocation At(double x, double y, double z) { return VKDLocation(V3d(x, y, z), Quatd()); }

// The angle is in radians. The axis is normalized here, so callers can pass one like (1, 2, 3) and
// still get a unit quaternion.
VKDLocation Turned(double x, double y, double z, double angle, const V3d& axis) {
    Quatd q;
    q.setAxisAngle(axis.normalized(), angle);
    return VKDLocation(V3d(x, y, z), q);
}

// A node that keeps what is written to it.
class RecordingNode final : public VKCTreeInnerNodeT<VKINode> {
public:
    explicit RecordingNode(const char* name) : m_name(Zantor::ZTString(name)) {}
    VKDName GetName() const override { return m_name; }
    // The fixed 1 makes forwarding visible, since a rig bone without a node answers 0.
    int32_t IsRigid() const override { return 1; }
    std::shared_ptr<VKIPlacement> GetPlacement() const override { return m_placement; }
    // The five locations are independent fields and none is derived from another. A test can
    // therefore tell which one a rig bone read or wrote, and must set each one it relies on.
    VKDLocation GetWorldLocation() const override { return world; }
    VKDLocation GetModelLocation() const override { return model; }
    VKDLocation GetLocation() const override { return local; }
    VKDLocation GetRestWorldLocation() const override { return restWorld; }
    VKDLocation GetRestLocation() const override { return rest; }
    void SetWorldLocation(const VKDLocation& l) override { world = l; }
    void SetModelLocation(const VKDLocation& l) override { model = l; }
    void SetLocation(const VKDLocation& l) override { local = l; }
    VKDLocation world, model, local, restWorld, rest;

private:
    VKDName m_name;
    std::shared_ptr<VKIPlacement> m_placement = CreatePlacement();
};

// A deformable item with a scale, its own and its world location and a placement under a parent.
class FakeItem final : public VKIDeformItem {
public:
    VKDName GetKindName() const override { return DeformItemKindName(); }
    VKDName GetName() const override { return name; }
    VKDUuid GetUuid() const override { return VKDUuid(); }
    // An arbitrary marker that differs from the 0 a rig item without an item answers, so a
    // forwarded call can be recognised.
    int32_t GetDerivedModelKind() const override { return 7; }
    std::shared_ptr<const VKIPlacement> GetPlacement() const override { return placement; }
    std::shared_ptr<VKIPlacement> GetPlacement() override { return placement; }
    // Both locations go through the placement, so the world location follows the parent once the
    // fixture has linked the two.
    VKDLocation GetWorldLocation() const override { return placement->GetWorldLocation(); }
    VKDLocation GetLocation() const override { return placement->GetLocation(); }
    void SetWorldLocation(const VKDLocation& l) override { placement->SetWorldLocation(l); }
    void SetLocation(const VKDLocation& l) override { placement->SetLocation(l); }
    std::shared_ptr<const VKINode> GetRigidRoot() const override { return nullptr; }
    std::shared_ptr<VKINode> GetRigidRoot() override { return nullptr; }
    std::shared_ptr<const VKINode> GetBoneRoot() const override { return root; }
    std::shared_ptr<VKINode> GetBoneRoot() override { return root; }
    std::shared_ptr<VKINode> GetBoneRootNode() const override { return root; }
    std::shared_ptr<const VKIBoneTreeManager> GetBoneTreeManager() const override { return nullptr; }
    std::shared_ptr<VKIBoneTreeManager> GetBoneTreeManager() override { return nullptr; }
    std::vector<std::shared_ptr<const VKIMesh>> GetMeshes() const override { return {}; }
    std::vector<std::shared_ptr<VKIMesh>> GetMeshes() override { return {}; }
    std::vector<std::shared_ptr<VKISkin>> GetSkins() const override { return {}; }
    std::vector<std::shared_ptr<VKIShape>> GetShapes() const override { return {}; }
    std::vector<std::shared_ptr<VKIMaterial>> GetMaterials() const override { return {}; }
    void Update() override { ++updates; }
    // The callback is dropped and the returned connection is not connected.
    boost::signals2::connection ConnectChanged(const std::function<void()>&) override { return {}; }
    double GetScale() const override { return scale; }
    void SetScale(double s) override { scale = s; }
    VKDBoneScaleMap GetBoneScales() const override { return {}; }
    void SetBoneScales(const VKDBoneScaleMap&) override {}
    VKDShapeWeightMap GetShapeWeights() const override { return weights; }
    void SetShapeWeights(const VKDShapeWeightMap& w) override { weights = w; }
    VKDItemFilterList GetItemFilters() const override { return {}; }
    void SetItemFilters(const VKDItemFilterList&) override {}

    VKDName name{Zantor::ZTString("fake")};
    double scale = 1.0;
    // The parent is created unlinked, and the fixture calls SetParent. Holding it here keeps it
    // alive as long as the item.
    std::shared_ptr<VKIPlacement> parent = CreatePlacement();
    std::shared_ptr<VKIPlacement> placement = CreatePlacement();
    std::shared_ptr<VKINode> root;
    VKDShapeWeightMap weights;
    int updates = 0;
};

// An item under a turned and moved parent, with a two-node tree whose child has a different value
// in each location it sets. With no identity among the frames, a skipped or swapped transform
// changes the result. The child's world location stays at its default.
struct Fixture {
    std::shared_ptr<FakeItem> item = std::make_shared<FakeItem>();
    std::shared_ptr<RecordingNode> root = std::make_shared<RecordingNode>("root");
    std::shared_ptr<RecordingNode> child = std::make_shared<RecordingNode>("child");
    explicit Fixture(double scale) {
        item->scale = scale;
        item->placement->SetParent(item->parent);
        item->parent->SetLocation(Turned(1.0, -2.0, 3.0, 0.7, V3d(1, 2, 3)));
        item->placement->SetLocation(Turned(4.0, 6.0, -2.0, -0.4, V3d(0, 1, 1)));
        root->AddChild(child);
        item->root = root;
        child->model = Turned(2.0, 4.0, 6.0, 0.3, V3d(1, 0, 0));
        child->local = Turned(-1.0, 0.5, 2.0, 0.2, V3d(0, 0, 1));
        child->rest = Turned(3.0, 1.0, 0.0, 0.1, V3d(0, 1, 0));
        child->restWorld = Turned(0.0, 9.0, 1.0, 0.5, V3d(1, 1, 0));
    }
};

// One case per line: scale, the item's own and world locations, the node's model, local, rest and rest
// world locations (position, quaternion each). Answer: the rig bone's world, model, local, rest and
// rest world locations as 4x4 matrices.
const char* const kLocationModel = R"PY(
import sys
import numpy as np
def mat(v):
    p, (w, x, y, z) = v[:3], v[3:7]
    m = np.identity(4)
    m[:3, :3] = [[1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)],
                 [2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)],
                 [2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)]]
    m[3, :3] = p
    return m
def rig(m, s):
    m = m.copy()
    if s > 0.0001: m[3, :3] /= s
    return m
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    s = v[0]
    L, W, model, local, rest, restw = (mat(v[1 + 7 * k: 8 + 7 * k]) for k in range(6))
    P = np.linalg.inv(L) @ W
    world = rig(model, s) @ rig(L, s) @ P
    out = [world, rig(model, s), rig(local, s), rig(rest, s), rig(restw, s)]
    print(" ".join(repr(float(x)) for m in out for x in m.flatten()))
)PY";

// Flattens the locations into 16 numbers each, in the order given, to line up with the model's
// printed answer.
std::vector<double> Matrices(const std::vector<VKDLocation>& locations) {
    std::vector<double> v;
    for (const auto& l : locations)
        for (double x : velkortest::MatrixFields(l.ToMatrix())) v.push_back(x);
    return v;
}

} // namespace

TEST(VelkorRigItem, BoneLocationsAreDividedByTheItemScale) {
    std::vector<std::string> lines;
    std::vector<std::vector<double>> actual;
    // Scale 2 divides positions and 1 leaves them alone. 1e-7 and -0.5 are both below the model's
    // 0.0001 limit, so positions must pass undivided there instead of growing huge or changing
    // sign.
    for (double scale : {2.0, 1.0, 1e-7, -0.5}) {
        Fixture f(scale);
        const auto bone = VKCAniconDeformBone::Create(f.root, f.item);
        ASSERT_TRUE(bone);
        ASSERT_EQ(bone->GetChildCount(), 1);
        const auto c = bone->GetChild(0);
        // The order here is the model's input format: the scale, then six locations of seven
        // numbers, 43 in all. Reordering the list means changing the model's unpacking too. The
        // node's own world location is not sent, because the expected world location is built from
        // its model location and the item's frames.
        std::vector<double> in{scale};
        for (const VKDLocation& l : {f.item->GetLocation(), f.item->GetWorldLocation(), f.child->model, f.child->local,
                                     f.child->rest, f.child->restWorld})
            for (double x : Fields(l)) in.push_back(x);
        lines.push_back(velkortest::Join(in));
        // The order must match the model's output list: world, model, local, rest, rest world.
        // That gives 80 numbers a case.
        actual.push_back(Matrices({c->GetWorldLocation(), c->GetModelLocation(), c->GetLocation(),
                                   c->GetRestLocation(), c->GetRestWorldLocation()}));
    }
    // One run of the model answers all cases. The count is asserted first because the loop below
    // indexes the answers by case.
    const auto answers = testkit::RunPython(kLocationModel, lines);
    ASSERT_EQ(answers.size(), actual.size());
    for (size_t k = 0; k < actual.size(); ++k)
        velkortest::ExpectNear(actual[k], velkortest::Parse(answers[k]), 1e-9, "case " + std::to_string(k));
}

TEST(VelkorRigItem, ScaleTwoReadsHalfAndWritesDouble) {
    Fixture f(2.0);
    f.child->local = At(2, 4, 6);
    const auto bone = VKCAniconDeformBone::Create(f.root, f.item);
    const auto c = bone->GetChild(0);
    EXPECT_EQ(c->GetLocation().GetPosition(), V3d(1, 2, 3));
    // Writing is the inverse of reading: (1, 2, 3) in rig units is stored in the node as (2, 4,
    // 6).
    c->SetLocation(At(1, 2, 3));
    EXPECT_EQ(f.child->local.GetPosition(), V3d(2, 4, 6));
    c->SetModelLocation(At(0.5, 1, 1.5));
    EXPECT_EQ(f.child->model.GetPosition(), V3d(1, 2, 3));
    // A world location set reads back, with the item's own location not the identity.
    const VKDLocation wanted = Turned(3.0, -1.0, 2.0, 1.1, V3d(1, -1, 2));
    // Setting a world location has to undo the parent frame, the item's own location and the
    // scale. All three are non-trivial in this fixture, so a wrong order would not read back. The
    // small tolerance allows for rounding in that chain.
    c->SetWorldLocation(wanted);
    ExpectSameLocation(c->GetWorldLocation(), wanted, 1e-12, "world location");
    // Names, kinds and placements come from the node.
    EXPECT_TRUE(c->GetName().Equals(f.child->GetName()));
    EXPECT_EQ(c->IsRigid(), 1);
    EXPECT_EQ(c->GetPlacement(), f.child->GetPlacement());
}

TEST(VelkorRigItem, BonesWithoutNodeOrItemAnswerIdentities) {
    // A node without an item: with no scale or item frame to convert by, reads give the identity.
    VKCAniconDeformBone lone(std::make_shared<RecordingNode>("n"), nullptr);
    EXPECT_EQ(lone.GetLocation(), VKDLocation());
    EXPECT_EQ(lone.GetWorldLocation(), VKDLocation());
    EXPECT_EQ(lone.GetRestWorldLocation(), VKDLocation());
    lone.SetLocation(At(1, 2, 3));
    // The write above was dropped, so the node still holds its default location.
    EXPECT_EQ(dynamic_cast<RecordingNode&>(*lone.GetNode()).local, VKDLocation());
    // The opposite case, an item without a node. Name, rigidity and placement fall back to empty
    // values, and neither building children nor creating a bone from a null node succeeds.
    VKCAniconDeformBone empty(nullptr, std::make_shared<FakeItem>());
    EXPECT_EQ(empty.GetName(), VKDName());
    EXPECT_EQ(empty.IsRigid(), 0);
    EXPECT_FALSE(empty.GetPlacement());
    EXPECT_FALSE(empty.BuildChildren(nullptr));
    EXPECT_FALSE(VKCAniconDeformBone::Create(nullptr, std::make_shared<FakeItem>()));
}

TEST(VelkorRigItem, TreeOperationsRefuseCyclesAndMoveChildren) {
    // Bones without node or item are enough here, since only the links between them matter.
    auto make = [] { return std::make_shared<VKCAniconDeformBone>(nullptr, nullptr); };
    const auto p = make(), a = make(), b = make(), c = make();
    ASSERT_TRUE(p->AddChild(a));
    ASSERT_TRUE(p->AddChild(b));
    EXPECT_FALSE(p->AddChild(a)) << "already a child";
    EXPECT_FALSE(p->AddChild(nullptr));
    EXPECT_FALSE(p->AddChild(p));
    EXPECT_FALSE(a->AddChild(p)) << "an ancestor";
    EXPECT_FALSE(a->InsertChild(0, p));
    // The refused calls left the list as it was, with no second entry for a and no change of
    // order.
    EXPECT_EQ(p->GetChildren(), (std::vector<std::shared_ptr<VKINode>>{a, b}));
    EXPECT_TRUE(p->InsertChild(1, c));
    EXPECT_EQ(p->GetChildren(), (std::vector<std::shared_ptr<VKINode>>{a, c, b}));
    // The move takes b from index 2 to index 0 and shifts the others back. The count stays three,
    // so the old entry is removed and not duplicated.
    EXPECT_TRUE(p->InsertChild(0, b)) << "an existing child moves";
    EXPECT_EQ(p->GetChildren(), (std::vector<std::shared_ptr<VKINode>>{b, a, c}));
    const auto d = make();
    // An index past the end appends: with three children, 5 puts d at index 3.
    EXPECT_TRUE(p->InsertChild(5, d));
    EXPECT_EQ(p->GetChild(3), d);
    EXPECT_EQ(d->GetRoot(), p);
    EXPECT_EQ(d->GetParent(), p);
    EXPECT_TRUE(p->IsRoot());
    EXPECT_TRUE(d->IsLeaf());
}

TEST(VelkorRigItem, RigBoneTreeMirrorsAMotionCaptureCharacter) {
    const auto joints = bvhtest::ReadJoints();
    ASSERT_FALSE(joints.empty());
    auto source = std::make_shared<VKC3DItem>();
    source->SetBoneRoot(bvhtest::BuildSkeleton(joints, true));
    const auto deform = CreateDeformItem(source);
    ASSERT_TRUE(deform);
    for (double scale : {1.0, 2.0}) {
        deform->SetScale(scale);
        VKCAniconItem rig(deform);
        ASSERT_TRUE(rig.GetBoneRoot());
        // Matching nodes of both trees are walked in pairs with an explicit stack instead of
        // recursion. The const view of the item selects the const GetBoneRoot.
        std::vector<std::pair<std::shared_ptr<const VKINode>, std::shared_ptr<const VKINode>>> pending{
            {rig.GetBoneRoot(), std::as_const(*deform).GetBoneRoot()}};
        int count = 0;
        while (!pending.empty()) {
            // The pair is copied out, not bound by reference, so r and d stay valid after
            // pop_back.
            auto [r, d] = pending.back();
            pending.pop_back();
            ++count;
            ASSERT_TRUE(r->GetName().Equals(d->GetName()));
            // Equal child counts must be asserted before the loop below, which uses the source's
            // count to index the rig's children.
            ASSERT_EQ(r->GetChildCount(), d->GetChildCount()) << velkortest::Join(Fields(d->GetLocation()));
            VKDLocation expected = d->GetLocation();
            // At scale 2 the source position is multiplied by 0.5, while the rotation is expected
            // to be the same.
            expected.ScalePosition(1.0 / scale);
            ExpectSameLocation(r->GetLocation(), expected, 1e-12, "local");
            for (int32_t i = 0; i < d->GetChildCount(); ++i) pending.emplace_back(r->GetChild(i), d->GetChild(i));
        }
        EXPECT_GE(count, 22) << "every humanoid joint";
    }
}

TEST(VelkorRigItem, RigItemForwardsAndConvertsItsItem) {
    Fixture f(2.0);
    // Replaces the fixture's turned location with a plain one, so the halving can be read off: (2,
    // 4, 6) becomes (1, 2, 3).
    f.item->placement->SetLocation(At(2, 4, 6));
    auto rig = std::make_shared<VKCAniconItem>(f.item);
    EXPECT_TRUE(rig->GetKindName().Equals(DeformItemKindName()));
    EXPECT_TRUE(rig->GetName().Equals(f.item->name));
    EXPECT_EQ(rig->GetDerivedModelKind(), 7);
    EXPECT_EQ(rig->GetPlacement(), f.item->placement);
    EXPECT_EQ(rig->GetLocation().GetPosition(), V3d(1, 2, 3));
    rig->SetLocation(At(1, 2, 3));
    EXPECT_EQ(f.item->GetLocation().GetPosition(), V3d(2, 4, 6));
    // The parent is still turned and moved, so this round trip covers the frame conversion as well
    // as the scale.
    const VKDLocation wanted = Turned(-3.0, 1.0, 5.0, 0.9, V3d(2, 1, 0));
    rig->SetWorldLocation(wanted);
    ExpectSameLocation(rig->GetWorldLocation(), wanted, 1e-12, "world");
    EXPECT_EQ(rig->GetBoneRoot(), rig->GetRootBone());
    // The cast reaches the rig bone behind the interface, to show that it wraps the item's own
    // root node.
    EXPECT_EQ(std::dynamic_pointer_cast<const VKCAniconDeformBone>(rig->GetBoneRoot())->GetNode(), f.root);
    // Null on the rig item, although the wrapped item returns its root from the same call.
    EXPECT_FALSE(rig->GetBoneRootNode());
    bool called = false;
    EXPECT_FALSE(rig->ConnectChanged([&called] { called = true; }).connected());
    rig->Update();
    // Update reached the wrapped item once, while the callback passed to ConnectChanged did not
    // run.
    EXPECT_EQ(f.item->updates, 1);
    EXPECT_FALSE(called);
    const VKDName morph(Zantor::ZTString("smile"));
    rig->SetMorphWeights({{morph, 0.25}});
    EXPECT_EQ(rig->GetMorphWeights().at(morph), 0.25);

    // With a null item, reads give defaults. The last two calls have no expectation after them;
    // they need only return without failing.
    VKCAniconItem none(nullptr);
    EXPECT_FALSE(none.GetBoneRoot());
    EXPECT_EQ(none.GetLocation(), VKDLocation());
    EXPECT_EQ(none.GetWorldLocation(), VKDLocation());
    EXPECT_TRUE(none.GetMorphWeights().empty());
    EXPECT_TRUE(none.GetMeshes().empty());
    EXPECT_EQ(none.GetDerivedModelKind(), 0);
    none.SetLocation(At(1, 1, 1));
    none.Update();
}

TEST(VelkorRigItem, HandlesInitOwnAndConvertPositions) {
    const VKDName bone(Zantor::ZTString("hips_bb_"));
    VKCAnicon handle;
    EXPECT_EQ(handle.GetKind(), 0);
    handle.InitWithNodes("HipRot", "t_hara", bone, "n_hara_a", "n_hara_d", 2);
    EXPECT_EQ(handle.GetName().ToStdString(), "HipRot");
    EXPECT_EQ(handle.GetSecondNodeName().ToStdString(), "n_hara_d");
    EXPECT_EQ(handle.GetKind(), 2);
    // Leaves a rotation behind, so that the reset done by Init below has something to clear.
    handle.SetRotation(V3d(0.3, -0.2, 0.1));
    // Init must also clear what InitWithNodes set: the first node name becomes empty and the kind
    // goes from 2 back to 0.
    handle.Init("Center", "t_hara", bone);
    EXPECT_EQ(handle.GetTargetName().ToStdString(), "t_hara");
    EXPECT_TRUE(handle.GetTargetBone().Equals(bone));
    EXPECT_TRUE(handle.GetFirstNodeName().IsEmpty());
    EXPECT_EQ(handle.GetKind(), 0);
    EXPECT_EQ(handle.GetLocation(), VKDLocation()) << "Init resets the location";
    handle.SetRotation(V3d(0, 0, 0));
    EXPECT_EQ(handle.GetLocation().GetRotation(), Quatd(1, 0, 0, 0));
    EXPECT_EQ(handle.GetRotation(), V3d(0, 0, 0));
    handle.SetRotation(V3d(0.3, -0.2, 0.1));
    // The angles are kept as the rotation of the handle's location and converted back on reading,
    // hence a tolerance and not exact equality.
    velkortest::ExpectNear({handle.GetRotation().x, handle.GetRotation().y, handle.GetRotation().z}, {0.3, -0.2, 0.1},
                           1e-12, "angles");

    // Scale 2 about the parent frame's origin (1, 0, 0).
    Fixture f(2.0);
    f.item->parent->SetLocation(At(1, 0, 0));
    auto owner = std::make_shared<VKCAniconItem>(f.item);
    handle.SetOwner(owner);
    // Drops the test's own reference, so only the handle can still be holding the rig item.
    owner.reset();
    ASSERT_TRUE(handle.GetOwner()) << "the handle keeps its owner alive";
    handle.SetPosition(V3d(3, 0, 0));
    // The offset from the parent's origin is halved: 1 + (3 - 1) / 2 = 2. Reading reverses it: 1 +
    // (2 - 1) * 2 = 3.
    EXPECT_EQ(handle.GetLocation().GetPosition(), V3d(2, 0, 0));
    EXPECT_EQ(handle.GetPosition(), V3d(3, 0, 0));
    // Nearly 1, or nearly 0: positions pass unchanged.
    for (double s : {1.00000001, 1e-7}) {
        // The scale is changed on the item after the handle got its owner, so the conversion has
        // to read the current scale on each call.
        f.item->scale = s;
        handle.SetPosition(V3d(3, 0, 0));
        EXPECT_EQ(handle.GetLocation().GetPosition(), V3d(3, 0, 0)) << s;
        EXPECT_EQ(handle.GetPosition(), V3d(3, 0, 0)) << s;
    }
    // The matrix round trip.
    const M44d m = Turned(1, 2, 3, 0.5, V3d(0, 1, 0)).ToMatrix();
    handle.SetMatrix(m);
    velkortest::ExpectNear(velkortest::MatrixFields(handle.GetMatrix()), velkortest::MatrixFields(m), 1e-15, "matrix");
    // No item counts as scale 1, the neutral factor.
    EXPECT_EQ(GetHeldItemScale(nullptr), 1.0);
    // The raw scale comes back even when it is nearly 0. The rule that such a scale leaves
    // positions unchanged is therefore not applied in this function.
    EXPECT_EQ(GetHeldItemScale(f.item), 1e-7);
}
