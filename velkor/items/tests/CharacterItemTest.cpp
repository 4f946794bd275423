// The character item: which deform filters it installs for the physics and skirt switches, the managers it
// keeps or drops, the combined rigid-body preset of its body, parts and accessories, and its rig.
#include <gtest/gtest.h>

#include <cmath>

#include "velkor/items/VKCCharacterItem.h"
#include "velkor/physics/VKCSkirtDeformFilter.h"
#include "velkor/physics/VKCSkirtManager.h"
#include "velkor/physics/tests/BvhSkeleton.h"
#include "velkor/physics/tests/SkirtFixture.h"
#include "velkor/rig/VKCAniconRoot.h"

using namespace Velkor;

namespace {

// The members are initialised in the order they are declared, and each needs the one before: the
// deform item is built with the cylinder, and the character item over that deform item. Reordering
// them would hand an unconstructed member to the next one.
struct Character {
    skirttest::Cylinder cylinder;
    std::shared_ptr<VKCDeformItem> deform;
    VKCCharacterItem item;

    explicit Character(std::shared_ptr<VKINode> skeleton = skirttest::HipsSkeleton())
        : deform(skirttest::SkirtItem(skeleton, cylinder)), item(deform) {}
    // Built from the same cylinder as the deform item, so preset and mesh belong together. Each
    // call gives a new preset that a test can change freely.
    VKDSkirtPreset Preset() const { return skirttest::CylinderPreset(cylinder); }
};

// Each call generates a new identifier, so two calls with the same text give different names. Keep
// the returned name and reuse it where a body has to be recognised later.
VKDName Named(const char* text) {
    VKDUuid id;
    id.Generate();
    return VKDName(id, Zantor::ZTString(text));
}

// The move mode keeps its default, which the retargeting test expects to read back as 2. That test
// also repeats the location (0, 1, 0) as its starting point, so change both together.
VKDBulletPresetRigidBody Body(const VKDName& name, const VKDName& node) {
    VKDBulletPresetRigidBody body;
    body.name = name;
    body.nodeName = node;
    body.SetLocation(VKDLocation(V3d(0, 1, 0), Quatd()));
    return body;
}

} // namespace

TEST(VelkorCharacterItem, TheSkirtFilterIsInstalledWhilePhysicsOrTheSkirtSwitchIsOn) {
    struct Case {
        bool physics, skirtSwitch, filter;
    };
    // The last column is the "or" of the first two. Both switches are set before there is a skirt,
    // so each case also shows that they are remembered until the preset arrives.
    const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const Case& c : cases) {
        Character character;
        character.item.SetPhysicsEnabled(c.physics);
        character.item.SetSkirtDeformEnabled(c.skirtSwitch);
        EXPECT_TRUE(character.deform->GetItemFilters().empty()) << "no skirt yet";
        character.item.SetSkirtPreset(character.Preset());
        ASSERT_TRUE(character.item.GetSkirtManager());
        const auto filters = character.deform->GetItemFilters();
        // Asserted rather than expected, because filters[0] is read next. The list is a snapshot,
        // which is why the check after switching off asks the deform item again.
        ASSERT_EQ(filters.size(), c.filter ? 1u : 0u) << c.physics << c.skirtSwitch;
        if (c.filter) {
            EXPECT_TRUE(std::dynamic_pointer_cast<VKCSkirtDeformFilter>(filters[0]));
        }
        // Switching both off takes the filter away again.
        character.item.SetPhysicsEnabled(false);
        character.item.SetSkirtDeformEnabled(false);
        EXPECT_TRUE(character.deform->GetItemFilters().empty());
    }
}

TEST(VelkorCharacterItem, APresetWithoutFaceArraysOrAFailedSetupLeavesNoManager) {
    Character character;
    // Set while there is no manager yet; the manager made by the preset below must still receive
    // the 2.5.
    character.item.SetGroundHeight(2.5);
    character.item.SetSkirtPreset(character.Preset());
    ASSERT_TRUE(character.item.GetSkirtManager());
    EXPECT_EQ(character.item.GetSkirtManager()->GetGroundHeight(), 2.5);
    EXPECT_TRUE(character.item.StepPhysics(1.0 / 60.0));
    VKDSkirtPreset noFaces = character.Preset();
    noFaces.SetFaceArrays({});
    // Replaces a working skirt, so the old manager and its filter have to go too, not merely fail
    // to be renewed.
    character.item.SetSkirtPreset(noFaces);
    EXPECT_FALSE(character.item.GetSkirtManager());
    EXPECT_TRUE(character.deform->GetItemFilters().empty());
    EXPECT_FALSE(character.item.StepPhysics(1.0 / 60.0));
    // With no manager the getter still answers, with a net whose point is zero.
    EXPECT_EQ(character.item.GetSkirtNetPreset().GetPoint(0, 0), V3d(0, 0, 0));

    // No "hips_bb_": the manager cannot be set up and is not kept.
    auto root = skirttest::Bone(kRootGroupBone, V3d(0, 0, 0));
    root->AddChild(skirttest::Bone(2004, V3d(0, 10, 0)));
    // The preset comes from this character's own cylinder and has its face arrays, so only the
    // skeleton can make the setup fail.
    Character noHips(root);
    noHips.item.SetSkirtPreset(noHips.Preset());
    EXPECT_FALSE(noHips.item.GetSkirtManager());
    EXPECT_TRUE(noHips.deform->GetItemFilters().empty());
    EXPECT_FALSE(noHips.item.StepPhysics(1.0 / 60.0));

    // Without a deform item the setter does nothing.
    VKCCharacterItem bare(nullptr);
    // The preset is one that works on a complete character, which leaves the null deform item as
    // the only reason for having no manager.
    bare.SetSkirtPreset(character.Preset());
    EXPECT_FALSE(bare.GetSkirtManager());
}

TEST(VelkorCharacterItem, ScaleAndNetReachTheManager) {
    Character character;
    character.item.SetSkirtPreset(character.Preset());
    character.item.SetScale(2.0);
    EXPECT_EQ(character.item.GetSkirtManager()->GetScale(), 2.0);
    EXPECT_EQ(character.deform->GetScale(), 2.0);
    // A copy of the cylinder's net with one point changed, so reading (1, 2, 3) back cannot come
    // from the preset already set.
    VKDSkirtPresetNet net = character.Preset().GetNet();
    net.SetPoint(2, 4, V3d(1, 2, 3));
    character.item.SetSkirtNetPreset(net);
    EXPECT_EQ(character.item.GetSkirtNetPreset().GetPoint(2, 4), V3d(1, 2, 3));
}

// A scale the bones would ignore, or not a number, is refused by the item, its skirt and its deform item.
TEST(VelkorCharacterItem, AScaleTheBonesIgnoreIsRefused) {
    // 0.0001 is itself refused, so the smallest accepted scale lies above it. NaN compares false
    // with everything and would slip past a plain "less than" test, while positive infinity would
    // pass any lower bound; hence both are listed.
    for (const double refused : {0.0, 0.0001, 0.00005, -1.0, -0.5, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        Character character;
        character.item.SetSkirtPreset(character.Preset());
        character.item.SetScale(2.0);
        // The earlier 2.0 shows that a refused value keeps the last accepted scale instead of
        // resetting it.
        character.item.SetScale(refused);
        EXPECT_EQ(character.item.GetScale(), 2.0) << refused;
        EXPECT_EQ(character.item.GetSkirtManager()->GetScale(), 2.0) << refused;
        EXPECT_EQ(character.deform->GetScale(), 2.0) << refused;
        // Goes round the character item, so the deform item has to refuse the value by itself.
        character.deform->SetScale(refused);
        EXPECT_EQ(character.deform->GetScale(), 2.0) << refused << ", given to the deform item";
    }
}

TEST(VelkorCharacterItem, PartsAreRetargetedOntoTheirBonesAndAppendedAfterTheBody) {
    const VKDName& head = GetHumanoidBoneNameById(2008);
    const VKDName& spine = GetHumanoidBoneNameById(2004);
    const VKDName& neck = GetHumanoidBoneNameById(2007);
    const VKDName hat = Named("hat"), hair = Named("hair"), ribbon = Named("ribbon"), chest = Named("chest");
    // A quarter turn about y and a shift of 2 along z. A body at (0, 1, 0) lies on the turning
    // axis and lands at (0, 1, 2) whichever way the two locations are composed. The joint at (1,
    // 0, 0) lies off the axis, so its place does depend on the order.
    const VKDLocation attach(V3d(0, 0, 2), Quatd(std::sqrt(0.5), 0, std::sqrt(0.5), 0));

    VKDBulletPresetItem body;
    body.rigidBodies = {Body(chest, spine)};
    VKDBulletPresetItem part;
    // The spine body stands between the two head bodies, so grouping moved and unmoved bodies
    // apart would break the order check.
    part.rigidBodies = {Body(hat, head), Body(ribbon, spine), Body(hair, head)};
    VKDBulletPresetConstraint joint;
    joint.name = Named("hat-hair");
    joint.SetLocation(VKDLocation(V3d(1, 0, 0), Quatd()));
    part.constraints = {joint};

    struct Case {
        const char* what;
        VKDName bone;
        bool moved;
    };
    const Case cases[] = {{"nil attachment bone refused", VKDName(), false},
                          {"attached to the neck", neck, true}};
    for (const Case& c : cases) {
        Character character;
        character.item.SetBodyBulletPreset(body);
        character.item.SetPartBulletPresets({{part, c.bone, attach}});
        // The same preset serves as part and as accessory, which gives 1 + 3 + 3 = 7 bodies and 1
        // + 1 = 2 constraints.
        character.item.SetAccessoryBulletPresets({{part, c.bone, attach}});
        const auto combined = character.item.GetPhysicsWorldPreset();
        ASSERT_TRUE(combined) << c.what;
        ASSERT_EQ(combined->GetRigidBodyCount(), 7) << c.what;
        ASSERT_EQ(combined->constraints.size(), 2u) << c.what;
        EXPECT_TRUE(combined->rigidBodies[0].name.Equals(chest)) << c.what;
        for (int piece = 0; piece < 2; ++piece) {
            // Skips the one body of the character itself: the part's bodies start at index 1, the
            // accessory's at 4.
            const auto* bodies = &combined->rigidBodies[size_t(1 + 3 * piece)];
            const VKDName names[] = {hat, ribbon, hair};
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(bodies[k].name.Equals(names[k])) << c.what << " order";
            // Only the bodies on the head move; the ribbon on the spine stays.
            for (int k : {0, 2}) {
                EXPECT_TRUE(bodies[k].nodeName.Equals(c.moved ? neck : head)) << c.what;
                // Moving a body changes its node, its location and its move mode together; a
                // refused bone leaves all three as they were.
                EXPECT_EQ(bodies[k].moveMode, c.moved ? 1 : 2) << c.what;
                const VKDLocation before(V3d(0, 1, 0), Quatd());
                const V3d expected = c.moved ? before.Compose(attach).GetPosition() : before.GetPosition();
                EXPECT_LT((bodies[k].GetLocation().GetPosition() - expected).length(), 1e-12) << c.what;
            }
            EXPECT_TRUE(bodies[1].nodeName.Equals(spine)) << c.what;
            EXPECT_EQ(bodies[1].moveMode, 2) << c.what;
            // Constraints move with the attachment whether or not a body could.
            const V3d moved = joint.GetLocation().Compose(attach).GetPosition();
            EXPECT_LT((combined->constraints[size_t(piece)].GetLocation().GetPosition() - moved).length(), 1e-12);
        }
    }
}

TEST(VelkorCharacterItem, APresetWithoutRigidBodiesIsNotHandedOut) {
    Character character;
    VKDBulletPresetItem onlyJoints;
    onlyJoints.constraints.resize(2);
    character.item.SetBodyBulletPreset(onlyJoints);
    // The combined preset still carries the joints; only GetPhysicsWorldPreset holds back a result
    // that has no rigid body.
    EXPECT_EQ(character.item.CombineBulletPresets().constraints.size(), 2u);
    EXPECT_FALSE(character.item.GetPhysicsWorldPreset());
}


namespace {

// The bones are set on the source before the deform item is made from it, so finish the skeleton
// before calling this.
std::shared_ptr<VKIDeformItem> DeformOver(const std::shared_ptr<VKINode>& skeleton) {
    auto source = std::make_shared<VKC3DItem>();
    source->SetBoneRoot(skeleton);
    return CreateDeformItem(source);
}

} // namespace

TEST(VelkorCharacterItem, AHumanoidCharacterGetsARig) {
    // No humanoid flag is passed, so the item has to work out the answer from the skeleton.
    VKCCharacterItem item(DeformOver(bvhtest::BuildSkeleton(bvhtest::ReadJoints(), true)));
    EXPECT_TRUE(item.IsHumanoid());
    ASSERT_TRUE(item.GetRig());
    EXPECT_EQ(item.GetRig()->GetHandleCount(), 18);
    EXPECT_EQ(item.GetRig()->GetTargetItem(), item.GetDeformItem());
}

TEST(VelkorCharacterItem, ATreeWithTwoLeftArmsGetsNoRig) {
    // The same skeleton gets a rig in the test above, so the bone added here is the only thing
    // that can cost it the rig.
    auto skeleton = bvhtest::BuildSkeleton(bvhtest::ReadJoints(), true);
    VKDPresetNode extra;
    extra.name = GetHumanoidBoneNameById(2013); // a second "leftarm_bb_"
    AttachChildNode(skeleton, std::make_shared<VKCBoneNode>(extra));
    VKCCharacterItem item(DeformOver(skeleton));
    EXPECT_FALSE(item.IsHumanoid());
    EXPECT_FALSE(item.GetRig());
    // Known as humanoid, the check is skipped.
    VKCCharacterItem told(DeformOver(skeleton), true);
    // The duplicate arm is still in the tree: passing true reverses the answer for the same
    // skeleton, and the rig is built regardless.
    EXPECT_TRUE(told.IsHumanoid());
    EXPECT_TRUE(told.GetRig());
}
