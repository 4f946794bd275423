// The Nnb item's own skeleton from a description, its bones' two placements, and the source and
// destination bone trees that wrap it and a character's skeleton.
#include <gtest/gtest.h>

#include "velkor/core/VKCNodeT.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/mannequin/VKCNnbItemBones.h"
#include "velkor/mannequin/tests/MannequinTestKit.h"

using namespace Velkor;
using namespace mannequintest;

namespace {

// Returns the first bone in subtree order whose name reads as text, or null when none does. The
// cast also gives null when the matching node is no deform bone. The root is dereferenced at once,
// so it must not be null, and among bones of one name the later ones cannot be reached this way.
std::shared_ptr<VKCNnbDeformBone> Find(const std::shared_ptr<VKCNnbDeformBone>& root, const std::string& text) {
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it)
        if (Text((*it)->GetName()) == text) return std::dynamic_pointer_cast<VKCNnbDeformBone>(*it);
    return nullptr;
}

// The quaternion lists its real part first, so (1, 0, 0, 0) is no rotation and the location is a
// pure offset.
VKDLocation At(double x, double y, double z) { return VKDLocation(V3d(x, y, z), Quatd(1.0, 0.0, 0.0, 0.0)); }

} // namespace

// Each row gives a bone's name, its parent's name and its offset. The expected shape writes a
// bone's children in brackets after its name, separated by spaces, so one string checks both
// nesting and sibling order.
TEST(VelkorNnbBones, SkeletonFromDescriptionsInAnyOrder) {
    struct Case {
        const char* what;
        std::vector<BoneRow> rows;
        const char* shape;
    };
    // The rows may name a parent that comes later, is unknown or leads back to the bone itself. An
    // unknown parent such as "pelvis" puts "tail" directly under the root, beside the hips. Bones
    // "a" and "b" name each other, so neither hangs from the root and both are missing from the
    // shape.
    const Case cases[] = {
        {"parents first",
         {{"hips_bb_", "none", {0, 1, 0}}, {"spine_bb_", "hips_bb_", {0, 0.2, 0}}, {"head_bb_", "spine_bb_", {0, 0.5, 0}}},
         "root_group_(hips_bb_(spine_bb_(head_bb_)))"},
        {"spine before hips",
         {{"spine_bb_", "hips_bb_", {0, 0.2, 0}}, {"hips_bb_", "none", {0, 1, 0}}},
         "root_group_(hips_bb_(spine_bb_))"},
        {"unknown parent under the root",
         {{"hips_bb_", "none", {0, 1, 0}}, {"tail", "pelvis", {0, 0, -1}}, {"spine_bb_", "hips_bb_", {0, 0.2, 0}}},
         "root_group_(hips_bb_(spine_bb_) tail)"},
        {"children under the first of two of a name",
         {{"hips_bb_", "none", {0, 1, 0}}, {"hips_bb_", "none", {0, 2, 0}}, {"spine_bb_", "hips_bb_", {0, 0.2, 0}}},
         "root_group_(hips_bb_(spine_bb_) hips_bb_)"},
        {"self parent left out", {{"hips_bb_", "none", {0, 1, 0}}, {"loop", "loop", {0, 0, 0}}}, "root_group_(hips_bb_)"},
        {"cycle left out",
         {{"hips_bb_", "none", {0, 1, 0}}, {"a", "b", {0, 0, 0}}, {"b", "a", {0, 0, 0}}},
         "root_group_(hips_bb_)"},
    };
    for (const auto& c : cases) {
        NameBook names;
        const auto root = BuildNnbSkeleton(Description(names, c.rows));
        EXPECT_EQ(Shape(root), c.shape) << c.what;
        // No row describes the root: the builder adds it and takes its name from the humanoid bone
        // table.
        EXPECT_TRUE(root->GetName().Equals(GetHumanoidBoneNameById(kRootGroupBone))) << c.what;
        // Every bone of the tree has its parent's placements as its own placements' parents.
        for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it) {
            const auto bone = std::dynamic_pointer_cast<VKCNnbDeformBone>(*it);
            // The root has no parent, and casting an empty pointer stays empty, so the root is
            // expected to have placements without parents.
            const auto parent = std::dynamic_pointer_cast<VKCNnbDeformBone>(bone->GetParent());
            // The tree links and the placement links are separate. If they disagreed, a bone would
            // hang under one parent and move with another.
            EXPECT_EQ(bone->GetPlacement()->GetParent(), parent ? parent->GetPlacement() : nullptr) << c.what;
            EXPECT_EQ(bone->GetSecondaryPlacement()->GetParent(), parent ? parent->GetSecondaryPlacement() : nullptr)
                << c.what;
        }
    }
}

// One chain of three bones is enough to tell the placements apart: edits of the primary must not
// show in the secondary, and the reverse.
TEST(VelkorNnbBones, BonesFollowTheirParentsInBothPlacements) {
    NameBook names;
    const auto root = BuildNnbSkeleton(Description(
        names, {{"hips_bb_", "none", {0, 1, 0}}, {"spine_bb_", "hips_bb_", {0, 0.25, 0}}, {"neck_bb_", "spine_bb_", {0, 0.5, 0}}}));
    const auto hips = Find(root, "hips_bb_"), spine = Find(root, "spine_bb_"), neck = Find(root, "neck_bb_");
    ASSERT_TRUE(hips && spine && neck);
    // With no rotations the offsets simply add up: 1 + 0.25 + 0.5 = 1.75.
    velkortest::ExpectSameLocation(neck->GetWorldLocation(), At(0, 1.75, 0), 1e-12, "primary world");
    velkortest::ExpectSameLocation(neck->GetRestWorldLocation(), At(0, 1.75, 0), 1e-12, "secondary world");
    // The local location is the neck's own offset, without the hips and the spine.
    velkortest::ExpectSameLocation(neck->GetRestLocation(), At(0, 0.5, 0), 1e-12, "secondary local");

    // Moving the root shifts world locations by 10 in x. The model location leaves the root's own
    // location out and stays at 1.75, and the secondary placement does not hear of the move.
    root->SetLocation(At(10, 0, 0));
    velkortest::ExpectSameLocation(neck->GetWorldLocation(), At(10, 1.75, 0), 1e-12, "moved root");
    velkortest::ExpectSameLocation(neck->GetModelLocation(), At(0, 1.75, 0), 1e-12, "model location");
    velkortest::ExpectSameLocation(neck->GetRestWorldLocation(), At(0, 1.75, 0), 1e-12, "secondary unmoved");

    // The half angle of a quarter turn is 45 degrees, so the real part and the z part are both
    // sqrt(0.5). The position repeats the spine's offset, which leaves the turn as the one change.
    const VKDLocation turned(V3d(0, 0.25, 0), Quatd(std::sqrt(0.5), 0, 0, std::sqrt(0.5)));
    spine->SetLocation(turned);
    // A quarter turn about z carries the neck's offset (0, 0.5, 0) to (-0.5, 0, 0) in row-vector form.
    EXPECT_NEAR(neck->GetModelLocation().GetPosition().x, -0.5, 1e-12);
    // The turned offset adds nothing to the height, so y is the hips' 1 plus the spine's 0.25.
    EXPECT_NEAR(neck->GetModelLocation().GetPosition().y, 1.25, 1e-12);
    // The root is moved and the spine turned at this point, so the setter has to convert through
    // both before the same location can be read back.
    neck->SetModelLocation(At(1, 2, 3));
    velkortest::ExpectSameLocation(neck->GetModelLocation(), At(1, 2, 3), 1e-12, "model location set");
    neck->SetWorldLocation(At(4, 5, 6));
    velkortest::ExpectSameLocation(neck->GetWorldLocation(), At(4, 5, 6), 1e-12, "world location set");
    // The secondary chain still has its first offsets above the neck: 1 + 0.25 + 0.75 = 2.0,
    // whatever was done to the primary.
    neck->SetSecondaryLocalLocation(At(0, 0.75, 0));
    velkortest::ExpectSameLocation(neck->GetRestWorldLocation(), At(0, 2.0, 0), 1e-12, "secondary set");
    EXPECT_EQ(neck->IsRigid(), 0);
}

// AddChild links two nodes in the tree, while AddChildBone also joins their placements. A refusal
// must come before the placements are touched, or a bone would follow a parent it does not have.
TEST(VelkorNnbBones, RefusedChildKeepsItsPlacements) {
    auto a = VKCNnbDeformBone::Create(), b = VKCNnbDeformBone::Create();
    ASSERT_TRUE(a->AddChild(b));  // linked in the tree only
    // Bone a is already the parent of b, so accepting it as a child of b would close a loop.
    EXPECT_FALSE(b->AddChildBone(a));
    EXPECT_EQ(a->GetPlacement()->GetParent(), nullptr);
    EXPECT_EQ(a->GetSecondaryPlacement()->GetParent(), nullptr);
    // A bone is refused as its own child, and so is an empty pointer.
    EXPECT_FALSE(a->AddChildBone(a));
    EXPECT_FALSE(a->AddChildBone(nullptr));
    EXPECT_EQ(a->GetPlacement()->GetParent(), nullptr);
}

// A source node stands for a bone of the skeleton, so creating or removing a child through the
// node has to change both trees alike. The shapes of both are compared after each step.
TEST(VelkorNnbBones, SourceNodesGrowAndShrinkTheSkeletonWithThem) {
    NameBook names;
    const auto skeleton = BuildNnbSkeleton(
        Description(names, {{"hips_bb_", "none", {0, 1, 0}}, {"spine_bb_", "hips_bb_", {0, 0.25, 0}}}));
    const auto tree = BuildSourceBoneTree(skeleton);
    EXPECT_EQ(Shape(tree), "root_group_(hips_bb_(spine_bb_))");
    const auto hipsNode = tree->GetChild(0);
    const auto child = hipsNode->CreateChild();
    ASSERT_TRUE(child);
    // The name is set on the node but must arrive at the bone, since the skeleton's shape is read
    // from the bones and Find looks the bone up by it.
    child->SetName(names("leftupleg_bb_"));
    EXPECT_EQ(Shape(tree), "root_group_(hips_bb_(spine_bb_ leftupleg_bb_))");
    EXPECT_EQ(Shape(skeleton), "root_group_(hips_bb_(spine_bb_ leftupleg_bb_))");
    const auto hips = Find(skeleton, "hips_bb_"), leg = Find(skeleton, "leftupleg_bb_");
    // The new bone is joined to the hips in both placements, as a bone built from a description
    // would be.
    EXPECT_EQ(leg->GetPlacement()->GetParent(), hips->GetPlacement());
    EXPECT_EQ(leg->GetSecondaryPlacement()->GetParent(), hips->GetSecondaryPlacement());

    // A destination node is not a source node: nothing is removed.
    auto character = std::make_shared<VKCBoneNode>(VKDPresetNode());
    EXPECT_FALSE(hipsNode->RemoveChild(BuildDestinationBoneTree(character)));
    // A source node that wraps no bone has nothing to remove from the skeleton, whether it is the
    // argument or the node asked.
    EXPECT_FALSE(hipsNode->RemoveChild(std::make_shared<VKCNnbItemSrcBone>(nullptr)));
    EXPECT_FALSE(std::make_shared<VKCNnbItemSrcBone>(nullptr)->RemoveChild(child));
    EXPECT_EQ(Shape(skeleton), "root_group_(hips_bb_(spine_bb_ leftupleg_bb_))");
    // The spine was the first child, so index 0 removes it, and the leg moves up to take its place
    // in both trees.
    EXPECT_TRUE(hipsNode->RemoveChild(hipsNode->GetChild(0)));
    EXPECT_EQ(Shape(tree), "root_group_(hips_bb_(leftupleg_bb_))");
    EXPECT_EQ(Shape(skeleton), "root_group_(hips_bb_(leftupleg_bb_))");
}

// The nodes hold no locations of their own here: values written through a node are read from the
// bone, and values changed by one node are seen through its child.
TEST(VelkorNnbBones, WrappersPassLocationsOn) {
    NameBook names;
    const auto skeleton = BuildNnbSkeleton(
        Description(names, {{"hips_bb_", "none", {0, 1, 0}}, {"spine_bb_", "hips_bb_", {0, 0.25, 0}}}));
    const auto tree = BuildSourceBoneTree(skeleton);
    const auto hipsNode = tree->GetChild(0), spineNode = hipsNode->GetChild(0);
    const auto spine = Find(skeleton, "spine_bb_");
    const Quatd quarter(std::sqrt(0.5), 0, 0, std::sqrt(0.5));

    // Setting the rotation must leave the position alone. The fields are compared as position
    // first, then the quaternion with its real part in front.
    hipsNode->SetLocalRotation(quarter.toMatrix33());
    velkortest::ExpectNear(velkortest::Fields(Find(skeleton, "hips_bb_")->GetLocation()),
                           {0, 1, 0, std::sqrt(0.5), 0, 0, std::sqrt(0.5)}, 1e-12, "rotation set, position kept");
    // The hips' quarter turn carries the spine's offset (0, 0.25, 0) to (-0.25, 0, 0), and the
    // hips' height of 1 is added to that.
    velkortest::ExpectNear({spineNode->GetWorldPosition().x, spineNode->GetWorldPosition().y}, {-0.25, 1}, 1e-12,
                           "child world position");
    // The spine has no turn of its own yet, so its world rotation is the one of the hips.
    const M33d r = spineNode->GetWorldRotation(), q = quarter.toMatrix33();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[i][j], q[i][j], 1e-12);

    spineNode->SetLocalPosition(V3d(0, 0.5, 0));
    // The tolerance is zero because a local position is stored as given, with no conversion to
    // round it.
    EXPECT_NEAR(spineNode->GetLocalPosition().y, 0.5, 0);
    // A world position has to be converted through the turned hips, and the world rotation must
    // come out as it was.
    spineNode->SetWorldPosition(V3d(3, 4, 5));
    velkortest::ExpectNear({spineNode->GetWorldPosition().x, spineNode->GetWorldPosition().y,
                            spineNode->GetWorldPosition().z},
                           {3, 4, 5}, 1e-12, "world position set");
    velkortest::ExpectSameTurn(spine->GetWorldLocation().GetRotation(), {std::sqrt(0.5), 0, 0, std::sqrt(0.5)}, 1e-12,
                               "world rotation kept");

    // The two setters change one part each, so the second must not undo the first.
    spineNode->SetSecondaryLocalPosition(V3d(0, 0.75, 0));
    spineNode->SetSecondaryLocalRotation(quarter.toMatrix33());
    velkortest::ExpectNear(velkortest::Fields(spine->GetRestLocation()), {0, 0.75, 0, std::sqrt(0.5), 0, 0, std::sqrt(0.5)},
                           1e-12, "secondary location");
}

// A destination node writes locations to the character's bone but may not change what the
// character is: its names, its bones and its secondary placement stay as they were built.
TEST(VelkorNnbBones, DestinationNodesLeaveNamesChildrenAndSecondaryAlone) {
    NameBook names;
    const auto character = BuildNnbSkeleton(Description(names, {{"Pelvis", "none", {0, 1, 0}}}));
    const auto tree = BuildDestinationBoneTree(character);
    const auto pelvisNode = tree->GetChild(0);
    const auto pelvis = Find(character, "Pelvis");
    // The call is accepted and has no effect, so the old name is still read back.
    pelvisNode->SetName(names("Other"));
    EXPECT_EQ(Text(pelvisNode->GetName()), "Pelvis");
    EXPECT_EQ(pelvisNode->CreateChild(), nullptr);
    pelvisNode->SetSecondaryLocalPosition(V3d(7, 7, 7));
    pelvisNode->SetSecondaryLocalRotation(Quatd(0, 1, 0, 0).toMatrix33());
    EXPECT_EQ(Shape(character), "root_group_(Pelvis)");
    // The description's offset (0, 1, 0) is still there exactly, after both secondary setters were
    // called.
    velkortest::ExpectSameLocation(pelvis->GetRestLocation(), At(0, 1, 0), 0, "secondary untouched");
    pelvisNode->SetLocalPosition(V3d(0, 2, 0));
    velkortest::ExpectSameLocation(pelvis->GetLocation(), At(0, 2, 0), 0, "location written");
    // The template's RemoveChild unlinks the node only.
    EXPECT_TRUE(tree->RemoveChild(pelvisNode));
    // The node is gone from the wrapping tree while the character keeps its bone.
    EXPECT_EQ(Shape(tree), "root_group_");
    EXPECT_EQ(Shape(character), "root_group_(Pelvis)");
}

// Both kinds of wrapper must answer without a bone: getters give neutral values and setters do
// nothing.
TEST(VelkorNnbBones, WrappersWithoutBoneAnswerDefaults) {
    const std::shared_ptr<VKINnbBoneNode> nodes[] = {std::make_shared<VKCNnbItemSrcBone>(nullptr),
                                                     std::make_shared<VKCNnbItemDstBone>(nullptr)};
    for (const auto& node : nodes) {
        EXPECT_FALSE(node->GetName().GetUuid().IsValid());
        EXPECT_EQ(node->GetLocalPosition(), V3d(0, 0, 0));
        EXPECT_EQ(node->GetWorldPosition(), V3d(0, 0, 0));
        // A default M33d is the identity matrix, not zeros.
        EXPECT_EQ(node->GetWorldRotation(), M33d());
        EXPECT_EQ(node->CreateChild(), nullptr);
        // The written values have nowhere to go, so the position read afterwards is still the
        // origin.
        node->SetLocalPosition(V3d(1, 2, 3));
        node->SetWorldPosition(V3d(1, 2, 3));
        EXPECT_EQ(node->GetWorldPosition(), V3d(0, 0, 0));
    }
    EXPECT_EQ(BuildSourceBoneTree(nullptr), nullptr);
    EXPECT_EQ(BuildDestinationBoneTree(nullptr), nullptr);
}

namespace {

// A bone that answers an empty pointer for one of its children.
class HoleyBone final : public VKCTreeInnerNodeT<VKINode> {
public:
    explicit HoleyBone(VKDName name) : m_name(std::move(name)) {}
    VKDName GetName() const override { return m_name; }
    int32_t IsRigid() const override { return 0; }
    // These bones have no placement, so the destination trees below are built from names and links
    // alone.
    std::shared_ptr<VKIPlacement> GetPlacement() const override { return nullptr; }
    VKDLocation GetWorldLocation() const override { return {}; }
    VKDLocation GetModelLocation() const override { return {}; }
    VKDLocation GetLocation() const override { return {}; }
    VKDLocation GetRestWorldLocation() const override { return {}; }
    VKDLocation GetRestLocation() const override { return {}; }
    void SetWorldLocation(const VKDLocation&) override {}
    void SetModelLocation(const VKDLocation&) override {}
    void SetLocation(const VKDLocation&) override {}
    // The hole is at index 1, the second child, while the sibling links stay whole. The using
    // declaration below brings back the base class's other overloads, which this override would
    // hide.
    std::shared_ptr<VKINode> GetChild(int32_t index) override {
        return index == 1 ? nullptr : VKCTreeInnerNodeT<VKINode>::GetChild(index);
    }
    using VKCTreeInnerNodeT<VKINode>::GetChild;

private:
    VKDName m_name;
};

} // namespace

TEST(VelkorNnbBones, TreesFollowTheChildLinksAndTheSourceLeavesOutOtherBones) {
    NameBook names;
    // The trees are built by the sibling links, so a node answering empty by index loses no child.
    auto holey = std::make_shared<HoleyBone>(names("Root"));
    holey->AddChild(std::make_shared<HoleyBone>(names("A")));
    holey->AddChild(std::make_shared<HoleyBone>(names("B")));
    // B is the child at index 1 that GetChild denies, and it still appears in the shape.
    EXPECT_EQ(Shape(BuildDestinationBoneTree(holey)), "Root(A B)");
    // With a single child the hole is never met, so this is the plain case to compare with.
    auto whole = std::make_shared<HoleyBone>(names("Root"));
    whole->AddChild(std::make_shared<HoleyBone>(names("A")));
    EXPECT_EQ(Shape(BuildDestinationBoneTree(whole)), "Root(A)");

    // A child of a deform bone that is no deform bone is left out of the source tree.
    auto skeleton = VKCNnbDeformBone::Create();
    skeleton->SetName(names("root_group_"));
    auto first = skeleton->CreateChildBone();
    first->SetName(names("A"));
    // The stranger stands between two deform bones on purpose: leaving it out must not end the
    // walk and lose C, the sibling after it.
    skeleton->AddChild(std::make_shared<HoleyBone>(names("stranger")));
    auto last = skeleton->CreateChildBone();
    last->SetName(names("C"));
    EXPECT_EQ(Shape(BuildSourceBoneTree(skeleton)), "root_group_(A C)");
}
