// The drawing mannequin made from a body-part catalog item: its doll kind, name, identifier and the
// source's reference count, the operations it hands to its Nnb item, its rig and change signal, a posed
// figure holding its anchor, and a source without a model.
#include <gtest/gtest.h>

#include "velkor/mannequin/VKCDessinDollItem.h"
#include "velkor/mannequin/tests/CaptureCharacter.h"
#include "velkor/serialize/VKCCatalogCharacterPart.h"

using namespace Velkor;
using namespace mannequintest;

namespace {

VKDUuid Uuid(const char* text) {
    VKDUuid uuid;
    EXPECT_TRUE(uuid.Parse(Zantor::ZTString(text))) << text;
    return uuid;
}

// A body part carrying the capture character as its model and the mapping onto it.
boost::intrusive_ptr<VKCCatalogBodyPart> BodyPart(Character& c, const char* uuid) {
    auto part = VKCCatalogBodyPart::Create();
    part->SetUuid(Uuid(uuid));
    part->SetName(c.names("Mannequin body"));
    part->SetItem(c.preset);
    part->SetBoneMappingInfo(c.MappingInfo());
    return part;
}

} // namespace

TEST(VelkorDessinDollItem, DollKindsNamesAndReferencesFromTheSource) {
    struct Case {
        const char* uuid;
        int32_t kind;
    } cases[] = {
        {"1ca0ba6f-09f2-4c7f-9005-457790328f81", 0},
        {"f60a623a-d653-4e27-8221-e025b4809b19", 1},
        {"f60a623a-d653-4e27-8221-e025b4809b1a", 2},
    };
    for (const auto& c : cases) {
        Character character;
        const auto part = BodyPart(character, c.uuid);
        const uint32_t held = part->GetReferenceCount();
        auto a = CreateDessinDollItem(part), b = CreateDessinDollItem(part);
        ASSERT_TRUE(a && b) << c.uuid;
        EXPECT_EQ(part->GetReferenceCount(), held + 2) << c.uuid;
        EXPECT_EQ(a->GetDollKind(), c.kind) << c.uuid;
        EXPECT_EQ(VKCDessinDollItem::DetectDollKind(part), c.kind) << c.uuid;
        EXPECT_EQ(Text(a->GetName()), "Mannequin body");
        EXPECT_TRUE(a->GetName().Equals(b->GetName()));
        EXPECT_FALSE(a->GetUuid().Equals(b->GetUuid()));
        EXPECT_FALSE(a->GetUuid().Equals(part->GetUuid()));
        EXPECT_EQ(a->GetSource(), part);
        a.reset();
        b.reset();
        EXPECT_EQ(part->GetReferenceCount(), held) << c.uuid;
    }
    EXPECT_EQ(VKCDessinDollItem::DetectDollKind(nullptr), 2);
}

TEST(VelkorDessinDollItem, HandsItsOperationsToTheMappedNnbItem) {
    Character c;
    const auto doll = CreateDessinDollItem(BodyPart(c, "1ca0ba6f-09f2-4c7f-9005-457790328f81"));
    ASSERT_TRUE(doll);
    const auto inner = doll->GetInnerItem();
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->IsMapped());
    const std::shared_ptr<const VKCDessinDollItem> view = doll;
    EXPECT_TRUE(doll->GetKindName().Equals(DeformItemKindName()));
    EXPECT_EQ(doll->GetDerivedModelKind(), 1);
    EXPECT_EQ(doll->GetRigidRoot(), nullptr);
    EXPECT_EQ(view->GetRigidRoot(), nullptr);
    EXPECT_EQ(doll->GetPlacement(), inner->GetPlacement());
    EXPECT_EQ(view->GetPlacement(), inner->GetPlacement());
    EXPECT_EQ(doll->GetBoneRoot(), inner->GetNnbRoot());
    EXPECT_EQ(view->GetBoneRoot(), inner->GetNnbRoot());
    EXPECT_EQ(doll->GetBoneRootNode(), inner->GetBoneRootNode());
    EXPECT_EQ(doll->GetBoneTreeManager(), inner->GetBoneTreeManager());
    EXPECT_EQ(view->GetMeshes().size(), doll->GetMeshes().size());
    EXPECT_EQ(doll->GetSkins().size(), inner->GetSkins().size());
    doll->SetWorldLocation(VKDLocation(V3d(4, 5, 6), Quatd()));
    EXPECT_EQ(inner->GetWorldLocation().GetPosition(), V3d(4, 5, 6));
    EXPECT_EQ(doll->GetWorldLocation().GetPosition(), V3d(4, 5, 6));
    doll->SetLocation(VKDLocation(V3d(1, 2, 3), Quatd()));
    EXPECT_EQ(doll->GetLocation().GetPosition(), V3d(1, 2, 3));
    EXPECT_EQ(inner->GetLocation().GetPosition(), V3d(1, 2, 3));
    // The inner item follows the root placement.
    const auto model = inner->GetInnerItem();
    EXPECT_LT((model->GetWorldLocation().GetPosition() - V3d(1, 2, 3)).length(), 1e-9);

    // The change signal: each rebuild of the rig, never a forwarded setter.
    int told = 0;
    const auto connection = doll->ConnectChanged([&] { ++told; });
    const auto rig = doll->GetAniconRoot();
    ASSERT_TRUE(rig);
    doll->RebuildAnicon();
    EXPECT_EQ(told, 1);
    EXPECT_NE(doll->GetAniconRoot(), rig);
    doll->SetLocation(VKDLocation(V3d(0, 0, 0), Quatd()));
    doll->SetScale(1.25);
    EXPECT_EQ(doll->GetScale(), 1.25);
    EXPECT_EQ(model->GetScale(), 1.25);
    EXPECT_EQ(told, 1);
}

TEST(VelkorDessinDollItem, PosedThroughItsNnbSkeletonWithTheAnchorHeld) {
    Character c;
    const auto doll = CreateDessinDollItem(BodyPart(c, "f60a623a-d653-4e27-8221-e025b4809b19"));
    ASSERT_TRUE(doll);
    // The mannequin's own model of the capture.
    const auto joint = [&](const char* name) {
        return FindNodeById(doll->GetInnerItem()->GetInnerItem()->GetBoneRoot(), c.names(name));
    };
    doll->BeginPoseEdit({c.names("LeftToeBase")});
    const auto anchor = joint("LeftToeBase");
    ASSERT_EQ(doll->GetInnerItem()->GetAnchorBone(), anchor);
    const V3d held = WorldOf(anchor);
    const auto knee = FindNodeById(doll->GetBoneRoot(), GetHumanoidBoneNameById(2061));
    ASSERT_TRUE(knee);
    const V3d before = WorldOf(joint("LeftFoot")) - held;
    VKDLocation bent = knee->GetLocation();
    bent.SetRotation(EulerXYZToQuat({0.0, 0.0, 0.8}) * bent.GetRotation());
    knee->SetLocation(bent);
    doll->ApplyPoseEdit();
    EXPECT_LT((WorldOf(anchor) - held).length(), 1e-9);
    EXPECT_GT((WorldOf(joint("LeftFoot")) - held - before).length(), 1.0) << "the character's knee bends";
    doll->EndPoseEdit();
    EXPECT_TRUE(doll->GetInnerItem()->GetConstraint());
}

TEST(VelkorDessinDollItem, SourceWithoutModelMakesNoMannequin) {
    const auto empty = VKCCatalogBodyPart::Create();
    const uint32_t held = empty->GetReferenceCount();
    EXPECT_EQ(CreateDessinDollItem(empty), nullptr);
    EXPECT_EQ(CreateDessinDollItem(nullptr), nullptr);
    EXPECT_EQ(empty->GetReferenceCount(), held);
    // A catalog item answers no model and no mapping unless it carries them.
    EXPECT_TRUE(empty->GetPresetItem().GetBoneNodes().empty());
    EXPECT_EQ(empty->GetBoneMappingInfo(), nullptr);
    // Without an inner item the scale is 1 and stays so; the forwarded queries answer their defaults.
    VKCDessinDollItem bare;
    EXPECT_EQ(bare.GetScale(), 1.0);
    bare.SetScale(3.0);
    EXPECT_EQ(bare.GetScale(), 1.0);
    EXPECT_EQ(bare.GetPlacement(), nullptr);
    EXPECT_EQ(bare.GetWorldLocation(), VKDLocation());
    EXPECT_EQ(bare.GetBoneRoot(), nullptr);
    EXPECT_TRUE(bare.GetMeshes().empty());
    EXPECT_TRUE(bare.GetName().GetUuid().IsNil());
    EXPECT_EQ(bare.GetDollKind(), 0);
    EXPECT_EQ(bare.GetAniconRoot(), nullptr);
}
