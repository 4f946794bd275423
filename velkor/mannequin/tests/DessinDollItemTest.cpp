// The drawing mannequin made from a body-part catalog item: its doll kind, name, identifier and the
// source's reference count, the operations it hands to its Nnb item, its rig and change signal, a posed
// figure holding its anchor, and a source without a model.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "testkit/PythonOracle.h"

#include "velkor/items/VKCCatalogItemBank.h"
#include "velkor/mannequin/VKCDessinDollItem.h"
#include "velkor/mannequin/tests/CaptureCharacter.h"
#include "velkor/serialize/VKCCatalogCharacterPart.h"

using namespace Velkor;
using namespace mannequintest;

namespace {

// A malformed text marks the test as failed but does not stop it; the caller still gets an
// identifier back.
VKDUuid Uuid(const char* text) {
    VKDUuid uuid;
    EXPECT_TRUE(uuid.Parse(Zantor::ZTString(text))) << text;
    return uuid;
}

boost::intrusive_ptr<VKCCatalogBodyPart> BodyPart(Character& c, const char* uuid) { return c.BodyPart(Uuid(uuid)); }

} // namespace

TEST(VelkorDessinDollItem, DollKindsNamesAndReferencesFromTheSource) {
    struct Case {
        const char* uuid;
        // The last two identifiers differ in their final digit alone and still give kinds 1 and 2,
        // so the whole identifier decides. Kind 2 is also the answer for a null source, checked
        // after the loop.
        int32_t kind;
    } cases[] = {
        {"1ca0ba6f-09f2-4c7f-9005-457790328f81", 0},
        {"f60a623a-d653-4e27-8221-e025b4809b19", 1},
        {"f60a623a-d653-4e27-8221-e025b4809b1a", 2},
    };
    for (const auto& c : cases) {
        Character character;
        const auto part = BodyPart(character, c.uuid);
        // The count is read while the local pointer already holds the part, so only differences
        // from it matter: two dolls add two, and releasing both must bring it back exactly.
        const uint32_t held = part->GetReferenceCount();
        auto a = CreateDessinDollItem(part), b = CreateDessinDollItem(part);
        ASSERT_TRUE(a && b) << c.uuid;
        EXPECT_EQ(part->GetReferenceCount(), held + 2) << c.uuid;
        EXPECT_EQ(a->GetDollKind(), c.kind) << c.uuid;
        EXPECT_EQ(VKCDessinDollItem::DetectDollKind(part), c.kind) << c.uuid;
        EXPECT_EQ(Text(a->GetName()), "Mannequin body");
        // Two dolls of one part share an equal name, but each has an identifier of its own that
        // also differs from the part's. Code that must tell dolls apart therefore has to go by
        // identifier.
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
    // Through this pointer only const members can be called, so the lines with view check those
    // and the lines with doll check the non-const ones where a getter has both.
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
    // The world location is set before the local one, with different numbers, so the later checks
    // on (1, 2, 3) cannot pass on a value left over from this call.
    doll->SetWorldLocation(VKDLocation(V3d(4, 5, 6), Quatd()));
    EXPECT_EQ(inner->GetWorldLocation().GetPosition(), V3d(4, 5, 6));
    EXPECT_EQ(doll->GetWorldLocation().GetPosition(), V3d(4, 5, 6));
    doll->SetLocation(VKDLocation(V3d(1, 2, 3), Quatd()));
    EXPECT_EQ(doll->GetLocation().GetPosition(), V3d(1, 2, 3));
    EXPECT_EQ(inner->GetLocation().GetPosition(), V3d(1, 2, 3));
    // The inner item follows the root placement.
    const auto model = inner->GetInnerItem();
    // Two levels down the position is compared with a tolerance, unlike the stored values above,
    // which must come back exactly.
    EXPECT_LT((model->GetWorldLocation().GetPosition() - V3d(1, 2, 3)).length(), 1e-9);

    // The change signal: each rebuild of the rig, never a forwarded setter.
    int told = 0;
    // The counter starts after the doll is built. Fetching the rig on the next line must not raise
    // it, since a single rebuild has to leave it at exactly 1.
    const auto connection = doll->ConnectChanged([&] { ++told; });
    const auto rig = doll->GetAniconRoot();
    ASSERT_TRUE(rig);
    doll->RebuildAnicon();
    EXPECT_EQ(told, 1);
    EXPECT_NE(doll->GetAniconRoot(), rig);
    doll->SetLocation(VKDLocation(V3d(0, 0, 0), Quatd()));
    // The scale passes through the doll to the character's model; 1.25 has an exact binary form,
    // so plain equality holds at both ends.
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
        // Two steps inward: from the doll to its Nnb item and from there to the character's model.
        // The joints measured in this test belong to that model, not to the skeleton that is
        // posed.
        return FindNodeById(doll->GetInnerItem()->GetInnerItem()->GetBoneRoot(), c.names(name));
    };
    // The edit runs in a fixed order: begin with the bones to hold, change the skeleton, apply,
    // end. The held position is read after the beginning and before the change, so that it can
    // serve as the reference.
    doll->BeginPoseEdit({c.names("LeftToeBase")});
    const auto anchor = joint("LeftToeBase");
    ASSERT_EQ(doll->GetInnerItem()->GetAnchorBone(), anchor);
    const V3d held = WorldOf(anchor);
    // The knee is found by its humanoid number in the doll's own bone tree. Turning it moves the
    // character only through the mapping, which is what the joints show.
    const auto knee = FindNodeById(doll->GetBoneRoot(), GetHumanoidBoneNameById(2061));
    ASSERT_TRUE(knee);
    // Kept relative to the held toe, so a shift of the whole figure would not count as a move of
    // the foot.
    const V3d before = WorldOf(joint("LeftFoot")) - held;
    // The angle between the character's thigh and shin.
    const auto kneeAngle = [&] {
        // Both directions point down the leg, so a straight leg gives 0 and not pi. The dot
        // product of two unit vectors can come out a hair above 1 by rounding, and acos would then
        // give NaN, which fails every comparison; hence the cap at 1.
        const V3d thigh = (WorldOf(joint("LeftLeg")) - WorldOf(joint("LeftUpLeg"))).normalized();
        const V3d shin = (WorldOf(joint("LeftFoot")) - WorldOf(joint("LeftLeg"))).normalized();
        return std::acos(std::min(1.0, thigh.dot(shin)));
    };
    const double straight = kneeAngle();
    VKDLocation bent = knee->GetLocation();
    // The turn of 0.8 is combined with the rotation the knee already has, and the position stays
    // as copied, so the bend adds to the starting pose instead of replacing it.
    bent.SetRotation(EulerXYZToQuat({0.0, 0.0, 0.8}) * bent.GetRotation());
    knee->SetLocation(bent);
    doll->ApplyPoseEdit();
    EXPECT_LT((WorldOf(anchor) - held).length(), 1e-9);
    // The foot turns about the held toe, so its move is bounded by the foot's length; the knee shows the bend.
    // The doll starts in the pose its bones hold (its rig is fitted to them), where the foot moves 0.48.
    EXPECT_GT((WorldOf(joint("LeftFoot")) - held - before).length(), 0.4) << "the character's foot turns";
    // Measured as a change from the starting angle, because the leg need not be straight at the
    // start.
    EXPECT_GT(kneeAngle() - straight, 0.4) << "the character's knee bends by most of the 0.8 asked";
    doll->EndPoseEdit();
    // Ending the edit must leave the inner item with its constraint.
    EXPECT_TRUE(doll->GetInnerItem()->GetConstraint());
}

TEST(VelkorDessinDollItem, TheItemBankMakesMannequinsOfPooledItemsByIdentifier) {
    Character c;
    const auto part = BodyPart(c, "1ca0ba6f-09f2-4c7f-9005-457790328f81");
    // The bank is made before the part joins the pool and still finds it afterwards, so the lookup
    // reads the pool when it is asked and not when the bank is built.
    const auto bank = CreateCatalogItemBank(CreateCatalogBank());
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->CreateDessinDollItem(part->GetUuid()), nullptr) << "not pooled yet";
    part->JoinItemPool();
    const auto doll = bank->CreateDessinDollItem(part->GetUuid());
    ASSERT_TRUE(doll);
    EXPECT_EQ(doll->GetSource(), part);
    // No part with this identifier is made in the test; an unknown identifier gives null rather
    // than a default doll.
    EXPECT_EQ(bank->CreateDessinDollItem(Uuid("f60a623a-d653-4e27-8221-e025b4809b1b")), nullptr);
}

TEST(VelkorDessinDollItem, SourceWithoutModelMakesNoMannequin) {
    const auto empty = VKCCatalogBodyPart::Create();
    // A failed creation must give back any reference it took on the way, so the count has to be
    // unchanged after the null result.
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
    // An item made without a source reports kind 0, although detection on a null source answers 2;
    // the two must not be mixed up.
    EXPECT_EQ(bare.GetDollKind(), 0);
    EXPECT_EQ(bare.GetAniconRoot(), nullptr);
}

namespace {

// The mannequin over the capture with one mesh, so that its model keeps the morph weights it is given.
struct ShapedDoll {
    // Declared before the doll, so the character is built first and destroyed last.
    Character c;
    std::shared_ptr<VKCDessinDollItem> doll;

    ShapedDoll() {
        VKDPresetMesh mesh;
        mesh.name = c.names("skin");
        mesh.GetVertexArray().SetPositions({Imath::V3f(0, 0, 0), Imath::V3f(1, 0, 0), Imath::V3f(0, 1, 0)});
        mesh.GetVertexArray().SetNormals({Imath::V3f(0, 0, 1), Imath::V3f(0, 0, 1), Imath::V3f(0, 0, 1)});
        // The mesh has to be in the preset before the doll is created from it; set later, it would
        // come too late for the model built in the next line.
        c.preset.SetMeshes({mesh});
        doll = CreateDessinDollItem(BodyPart(c, "1ca0ba6f-09f2-4c7f-9005-457790328f81"));
    }
    const std::shared_ptr<VKIDeformItem>& Model() const { return doll->GetInnerItem()->GetInnerItem(); }
    // Weights in the order of the morph names. A name the model does not hold gives -1, so a
    // missing morph cannot pass for one at weight 0.
    std::vector<double> Weights() const {
        const auto weights = Model()->GetShapeWeights();
        std::vector<double> out;
        for (const auto& name : DessinDollMorphNames()) {
            const auto it = weights.find(name);
            out.push_back(it == weights.end() ? -1.0 : it->second);
        }
        return out;
    }
    // The scale every bone of the group was given.
    V3d GroupScale(uint32_t group) const {
        const auto scales = Model()->GetBoneScales();
        // The result doubles as an error sign: -1 when a bone has no scale or the group is empty,
        // -2 when two bones of the group differ. Neither matches a scale expected in these tests.
        V3d scale(-1, -1, -1);
        for (const auto& bone : DessinDollBones()) {
            if (bone.group != group) continue;
            const auto it = scales.find(bone.name);
            if (it == scales.end()) return V3d(-1, -1, -1);
            // While x is still -1 no bone has been taken yet, so the first one sets the scale and
            // the later ones are held against it with no tolerance.
            if (scale.x >= 0 && (it->second - scale).length() > 0) return V3d(-2, -2, -2);
            scale = it->second;
        }
        return scale;
    }
    std::vector<double> Shape() const {
        std::vector<double> v;
        for (uint32_t i = 0; i < 4; ++i) v.push_back(doll->GetShapeParameter(i));
        return v;
    }
};

} // namespace

TEST(VelkorDessinDollItem, ShapeNamesAgainstPythonUuid) {
    // All morph and bone names go to python, one per line; it answers only for the eight in its
    // table, with the 16 bytes in hex.
    std::vector<std::string> lines;
    for (const auto& name : DessinDollMorphNames()) lines.push_back(Text(name));
    for (const auto& bone : DessinDollBones()) lines.push_back(Text(bone.name));
    ASSERT_EQ(DessinDollBones().size(), 88u);
    // python3 recomputes each identifier's bytes from the published text form.
    std::map<std::string, std::string> published;
    const auto reply = testkit::RunPython(
        "import sys, uuid\n"
        "table = {\n"
        "  'dd_fat': '91fae2e7-8a74-4e4a-9150-1c2b6cbcb26c', 'dd_thin': '1b778efd-3583-4f79-bf5c-ff75d3d56484',\n"
        "  'dd_muscle': '0a0ae4e8-0ac1-4e4a-9292-d5c7dae66344', 'dd_child': '3de3254a-ec82-4744-8619-880b97fe7dc4',\n"
        "  'dd_head_bb_': 'd5f2f9fb-4242-4506-ac3a-a72c35a1c85d', 'dd_righttoebase_end_bb_': '580e2d54-ae60-47e2-b439-f2cd57233699',\n"
        "  'dd_lefthandpinky4_bb_': '71ea3e43-81ce-451e-94a5-34ab191eae0f', 'dd_spine2_bb_': 'e15b08a6-8593-414b-95de-064430f048b0'}\n"
        "for line in sys.stdin:\n"
        "    t = line.strip()\n"
        "    if t in table: print(t, uuid.UUID(table[t]).bytes.hex())\n",
        lines);
    // The number of replies is checked first: a name spelt differently on one side would simply be
    // missing from the answer.
    ASSERT_EQ(reply.size(), 8u);
    for (const auto& line : reply) {
        std::istringstream in(line);
        std::string text, hex;
        in >> text >> hex;
        published[text] = hex;
    }
    // Two digits per byte with the leading zero kept, as python's hex() writes them: the bytes 0a
    // 0a e4 e8 give "0a0ae4e8". The buffer has room for the two digits and the closing null.
    const auto hexOf = [](const VKDName& name) {
        std::string hex;
        char digits[3];
        for (int i = 0; i < 16; ++i) {
            std::snprintf(digits, sizeof digits, "%02x", name.GetUuid().GetData()[i]);
            hex += digits;
        }
        return hex;
    };
    std::vector<VKDName> all(DessinDollMorphNames().begin(), DessinDollMorphNames().end());
    for (const auto& bone : DessinDollBones()) all.push_back(bone.name);
    size_t checked = 0;
    for (const auto& name : all) {
        // Names without a published form are passed over, so the counter at the end is needed to
        // show that eight comparisons really took place.
        if (!published.count(Text(name))) continue;
        EXPECT_EQ(hexOf(name), published[Text(name)]) << Text(name);
        ++checked;
    }
    EXPECT_EQ(checked, 8u);
    // Group sizes: head 4, neck 1, trunk 9, arms 14, legs 12, hands 42, feet 6.
    std::vector<int> sizes(7, 0);
    // The group number is used as an index without a check, so it must stay below 7. The sizes add
    // up to the 88 bones asserted above.
    for (const auto& bone : DessinDollBones()) ++sizes[bone.group];
    EXPECT_EQ(sizes, (std::vector<int>{4, 1, 9, 14, 12, 42, 6}));
}

TEST(VelkorDessinDollItem, ShapePointBlendAndSingleValues) {
    ShapedDoll s;
    ASSERT_TRUE(s.doll);
    // A new mannequin: nothing shaped, every bone at scale 1 after attachment.
    EXPECT_EQ(s.Shape(), (std::vector<double>{0, 0, 0, 0}));
    for (uint32_t i = 0; i < 14; ++i) EXPECT_EQ(s.doll->GetProportionParameter(i), 0.0);
    EXPECT_EQ(s.doll->GetShapePoint(), (std::array<double, 2>{0.5, 0.5}));
    EXPECT_EQ(s.doll->GetProportionBlend(), 0.3);
    for (uint32_t g = 0; g < 7; ++g) EXPECT_EQ(s.GroupScale(g), V3d(1, 1, 1)) << g;
    EXPECT_EQ(s.Weights(), (std::vector<double>{0, 0, 0, 0}));
    int told = 0;
    const auto connection = s.doll->ConnectChanged([&] { ++told; });

    // Each axis is split at 0.5 and doubled: x above it feeds value 0, below it value 1; y above
    // it feeds value 2, below it value 3. So (0.75, 0.5) gives 0.5 in value 0, and (1.5, -0.5)
    // gives 2 in values 0 and 3, since nothing is clamped.
    struct Case {
        std::array<double, 2> point;
        double blend;
        std::vector<double> shape;
    } cases[] = {
        {{0.75, 0.5}, 0.3, {0.5, 0, 0, 0}},
        {{0.5, 0.5}, 0.3, {0, 0, 0, 0}},
        {{0, 1}, 0.3, {0, 1, 1, 0}},
        {{1.5, -0.5}, 1.0, {2, 0, 0, 2}},
    };
    for (const auto& c : cases) {
        s.doll->SetProportionBlend(c.blend);
        s.doll->SetShapePoint(c.point);
        EXPECT_EQ(s.Shape(), c.shape);
        EXPECT_EQ(s.Weights(), c.shape);
        // One parameter is worked out from plain numbers, about 0.147 - 0.15 = -0.003, so that the
        // check does not lean only on the tables the loop below reads.
        if (c.point[0] == 0.75) {
            EXPECT_DOUBLE_EQ(s.doll->GetProportionParameter(8), 0.7 * 0.209999993 + 0.3 * -0.5);
        }
        for (uint32_t i = 0; i < 14; ++i)
            EXPECT_DOUBLE_EQ(s.doll->GetProportionParameter(i),
                             (1 - c.blend) * DessinDollProportionStart[i] + c.blend * DessinDollProportionEnd[i]);
    }
    // Blend 1: the end table; the trunk (0.5, 0.560000002, ...) and the arms (0.5, 0.5, 0.5).
    EXPECT_LT((s.GroupScale(2) - V3d(0.5, 0.560000002, 0.560000002)).length(), 1e-15);
    // A proportion is an offset from scale 1: -0.5 in the end table gives 0.5 here. The last case
    // left the blend at 1, so the start table has no part in it.
    EXPECT_EQ(s.GroupScale(3), V3d(0.5, 0.5, 0.5));

    // A single value resets the point and the blend; the next blend recomputes from the point (0, 0).
    s.doll->SetShapeParameter(2, 0.7);
    EXPECT_EQ(s.doll->GetShapeParameter(2), 0.7);
    EXPECT_EQ(s.Weights()[2], 0.7);
    EXPECT_EQ(s.doll->GetShapePoint(), (std::array<double, 2>{0, 0}));
    EXPECT_EQ(s.doll->GetProportionBlend(), 0.3);
    s.doll->SetProportionParameter(9, 0.25);
    // Parameter 8 drives x of this group and parameter 9 drives y and z. Parameter 8 is read back
    // because the earlier calls decide its value, while 0.25 was just set.
    EXPECT_EQ(s.GroupScale(4), V3d(1.0 + s.doll->GetProportionParameter(8), 1.25, 1.25));
    // The blend is already 0.3, yet the call must still recompute: skipping it for an equal value
    // would leave the 0.7 set above. From the point (0, 0) both axes lie a full half below the
    // middle, giving 1 in values 1 and 3.
    s.doll->SetProportionBlend(0.3);
    EXPECT_EQ(s.Shape(), (std::vector<double>{0, 1, 0, 1}));
    // Indices out of range change nothing; reading beyond gives 0.
    const VKDDessinDollShape before = s.doll->GetShapeSettings();
    // 4 and 14 are the first indices past the ends of the two lists, where an off-by-one in the
    // range check would show.
    s.doll->SetShapeParameter(4, 9.0);
    s.doll->SetProportionParameter(14, 9.0);
    EXPECT_EQ(s.doll->GetShapeSettings().ShapeParameters, before.ShapeParameters);
    EXPECT_EQ(s.doll->GetShapeSettings().ProportionParameters, before.ProportionParameters);
    EXPECT_EQ(s.doll->GetShapeParameter(7), 0.0);
    EXPECT_EQ(told, 0) << "single values and the point never rebuild the rig";

    // Whole settings: stored as given, applied padded, the rig rebuilt once.
    VKDDessinDollShape settings;
    // Both lists are shorter than the 4 and 14 values in use; the rest counts as 0 when applied,
    // while the stored list keeps its length of 2.
    settings.ShapeParameters = {0.25, 0.5};
    settings.ProportionParameters = {0.1};
    settings.ShapePoint = {0.9, 0.1};
    settings.ProportionBlend = 0.8;
    const auto rig = s.doll->GetAniconRoot();
    s.doll->SetShapeSettings(settings);
    EXPECT_EQ(told, 1);
    EXPECT_NE(s.doll->GetAniconRoot(), rig);
    EXPECT_EQ(s.doll->GetShapeSettings().ShapeParameters.size(), 2u);
    EXPECT_EQ(s.doll->GetShapeParameter(2), 0.0);
    // The given values win over the given point: (0.9, 0.1) run through the blend would make 0.8
    // of values 0 and 3, but the point is only stored.
    EXPECT_EQ(s.Weights(), (std::vector<double>{0.25, 0.5, 0, 0}));
    // The single proportion 0.1 reaches x of group 0; the padded zeros leave y, z and the other
    // groups at 1.
    EXPECT_EQ(s.GroupScale(0), V3d(1.1, 1, 1));
    EXPECT_EQ(s.GroupScale(6), V3d(1, 1, 1));
    EXPECT_EQ(s.doll->GetShapePoint(), (std::array<double, 2>{0.9, 0.1}));

    // Without an inner item the record is kept and read back.
    VKCDessinDollItem bare;
    // The shape values are worked out in the item's own record, so (1, 1) gives 1 in values 0 and
    // 2 even with no model to receive them.
    bare.SetShapePoint({1.0, 1.0});
    EXPECT_EQ(bare.GetShapeParameter(0), 1.0);
    EXPECT_EQ(bare.GetShapeParameter(2), 1.0);
}
