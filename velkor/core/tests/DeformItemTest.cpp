// Deformable items: the build over a stored item, the centre correction, sizing, morph weights and the
// chains' rebuild.
#include <gtest/gtest.h>

#include "testkit/NonFiniteFloats.h"
#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKIBoneTreeManager.h"
#include "velkor/core/tests/DeformTestKit.h"
#include "velkor/core/tests/VelkorTestKit.h"

using namespace Velkor;
using namespace velkortest;
using Imath::V3f;

namespace {

// root, then hips at (0, 1, 0) with a spine, and a prop beside the hips.
const std::vector<BoneRow> kHumanoid = {
    {"root", -1, At(0, 0, 0)}, {"prop", 0, At(2, 0, 0)}, {"hips", 0, At(0, 1, 0)}, {"spine", 2, At(0, 0.5, 0)}};

} // namespace

// Reads back what a stored item turns into: a bone tree whose root placement is the item's own
// placement, one mesh, skin or shape for each stored one, and the name, identifier and kind passed
// on.
TEST(VelkorDeformItem, BuildsBonesMeshesAndForwardsTheStoredItem) {
    StoredItem stored(kHumanoid);
    const VKDName mesh = stored.AddMesh("m", {V3f(0, 1, 0)}, {V3f(0, 1, 0)});
    stored.AddMesh("n", {V3f(0, 1, 0), V3f(1, 1, 0)}, {V3f(0, 1, 0), V3f(0, 1, 0)});
    // The 2 counts rows of kHumanoid, so it means the hips; in the tree itself the hips are child
    // 1 of the root, after the prop.
    stored.AddSkin(mesh, 2, {{0, 1.0}});
    // A shape without deltas moves nothing, yet it still counts as a shape and gets its own entry
    // in the weights.
    stored.AddShape("s", mesh, {});
    stored.preset.SetUuid(VKDUuid(Zantor::ZTString("12345678-1234-1234-1234-123456789abc")));
    const auto item = stored.Deform();
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->GetName().Equals(stored.preset.name));
    EXPECT_EQ(item->GetUuid(), stored.preset.GetUuid());
    EXPECT_EQ(item->GetDerivedModelKind(), 3);
    EXPECT_FALSE(item->GetRigidRoot());
    EXPECT_EQ(item->GetBoneRoot(), item->GetRootBone());
    EXPECT_EQ(item->GetBoneRootNode(), item->GetRootBone());
    EXPECT_EQ(item->GetRootBone()->GetPlacement(), item->GetPlacement());
    ASSERT_TRUE(item->GetBoneTreeManager());
    EXPECT_EQ(item->GetMeshes().size(), 2u);
    EXPECT_EQ(std::as_const(*item).GetMeshes()[1]->GetVertexCount(), 2);
    EXPECT_EQ(item->GetSkins().size(), 1u);
    EXPECT_EQ(item->GetShapes().size(), 1u);
    EXPECT_EQ(item->GetShapeWeights().size(), 1u);
    EXPECT_EQ(NameText(item->GetCentreBone()->GetName()), "hips_bb_") << "the humanoid hips, though not the first";
    EXPECT_EQ(item->GetExpectedCentreLocation(), At(0, 1, 0));
    EXPECT_FALSE(item->ConnectChanged([] {}).connected());
    EXPECT_FALSE(CreateDeformItem(nullptr));
    item->SetLocation(At(1, 2, 3));
    EXPECT_EQ(item->GetLocation(), At(1, 2, 3));
    // The item's placement has no parent here, so the world location equals the location just set.
    EXPECT_EQ(item->GetWorldLocation(), At(1, 2, 3));
}

TEST(VelkorDeformItem, TheKindNameIsOneFreshNameForAllDeformableItems) {
    // Both StoredItem temporaries end with this statement, so the items must not depend on the
    // preset they were built from.
    const auto a = StoredItem(kHumanoid).Deform(), b = StoredItem({{"r", -1, At(0, 0, 0)}}).Deform();
    EXPECT_EQ(NameText(a->GetKindName()), "deform_item");
    EXPECT_TRUE(a->GetKindName().Equals(b->GetKindName()));
    EXPECT_TRUE(a->GetKindName().Equals(DeformItemKindName()));
    EXPECT_FALSE(a->GetKindName().GetUuid().IsNil());
    EXPECT_FALSE(a->GetKindName().Equals(Create3DItemFromPreset(VKDPreset3DItem())->GetKindName()));
}

TEST(VelkorDeformItem, TheCentreIsTheHipsElseTheFirstBoneBelowTheRoot) {
    // Neither child carries the hips name, so the order of the rows decides and not the position:
    // "first" wins although "second" sits right at the root.
    EXPECT_EQ(NameText(StoredItem({{"r", -1, At(0, 0, 0)}, {"first", 0, At(0, 3, 0)}, {"second", 0, At(0, 0, 0)}})
                           .Deform()
                           ->GetCentreBone()
                           ->GetName()),
              "first");
    const auto lone = StoredItem({{"r", -1, At(0, 0, 0)}}).Deform();
    EXPECT_FALSE(lone->GetCentreBone());
    // The root bone's placement is the item's own, so moving the root bone moves the item. With no
    // centre bone there is nothing to measure a displacement from, and the update must leave (5,
    // 0, 0) alone.
    lone->GetRootBone()->SetLocation(At(5, 0, 0));
    lone->Update();
    EXPECT_EQ(lone->GetLocation(), At(5, 0, 0)) << "without a centre bone the update moves nothing";
}

TEST(VelkorDeformItem, TheUpdateCarriesTheCentreBonesDisplacementOnTheItem) {
    const auto item = StoredItem(kHumanoid).Deform();
    const auto hips = item->GetCentreBone();
    const auto prop = FindNodeById(item->GetRootBone(), item->GetRootBone()->GetChild(0)->GetName());
    const auto spine = hips->GetChild(0);
    // A turn of 0.8 radians about y. With an unturned item, a correction applied in world axes
    // instead of the item's own would give the same result and go unnoticed.
    const Quatd turn(std::cos(0.4), 0, std::sin(0.4), 0);
    item->SetLocation(VKDLocation(V3d(0, 0, 5), turn));
    hips->SetLocation(At(1, 1, 0));
    // Taken after the hips were posed and before the update. The correction shifts the item and
    // takes the same shift off the hips, so these two world locations have to come out unchanged.
    const VKDLocation spineWorld = spine->GetWorldLocation(), hipsWorld = hips->GetWorldLocation();
    item->Update();
    EXPECT_EQ(hips->GetLocation(), At(0, 1, 0)) << "back where it belongs";
    ExpectSameLocation(item->GetLocation(), At(1, 0, 0).Compose(VKDLocation(V3d(0, 0, 5), turn)), 1e-12,
                       "the item moved by (1, 0, 0) in its own frame");
    ExpectSameLocation(hips->GetWorldLocation(), hipsWorld, 1e-12, "the hips stay where posing put them");
    ExpectSameLocation(spine->GetWorldLocation(), spineWorld, 1e-12, "and so does everything below them");
    // The prop keeps its place within the model, which means that in the world it is carried along
    // by the shift of the item; only the hips' own branch stays where it was.
    ExpectSameLocation(prop->GetModelLocation(), At(2, 0, 0), 1e-12, "siblings move with the item");
    const VKDLocation after = item->GetLocation();
    item->Update();
    EXPECT_EQ(item->GetLocation(), after) << "a second update changes nothing";

    // A displacement of 0.000004 is under the threshold of 0.00001, so the hips keep the small
    // offset and the item is not nudged.
    hips->SetLocation(At(0.000004, 1, 0));
    item->Update();
    EXPECT_EQ(hips->GetLocation(), At(0.000004, 1, 0)) << "below 0.00001 nothing moves";
    EXPECT_EQ(item->GetLocation(), after);
}

TEST(VelkorDeformItem, SetScaleDoublesTheExpectedCentreAndThePlacement) {
    const auto item = StoredItem(kHumanoid).Deform();
    item->SetLocation(At(1, 0, 3));
    // Scaling doubles the hips' offset and the expected centre alike, from (0, 1, 0) to (0, 2, 0).
    // If only one of them were scaled, the correction would see a displacement and push the item
    // upwards.
    item->SetScale(2.0);
    EXPECT_EQ(item->GetScale(), 2.0);
    EXPECT_EQ(item->GetExpectedCentreLocation(), At(0, 2, 0));
    EXPECT_EQ(item->GetCentreBone()->GetLocation(), At(0, 2, 0)) << "the bones put it there already";
    EXPECT_EQ(item->GetLocation(), At(2, 0, 6)) << "doubled by the root bone, not moved by the correction";
    item->SetScale(1.0);
    EXPECT_EQ(item->GetLocation(), At(1, 0, 3));
    EXPECT_EQ(item->GetCentreBone()->GetLocation(), At(0, 1, 0));

    const auto hips = item->GetCentreBone();
    // A bone's scale acts on the offsets of its children and not on its own: the spine goes from
    // 0.5 to 0.5 * 3 = 1.5, while the hips stay at 1.
    item->SetBoneScales({{hips->GetName(), V3d(1, 3, 1)}});
    EXPECT_EQ(item->GetBoneScales().size(), 1u);
    EXPECT_EQ(hips->GetChild(0)->GetLocation(), At(0, 1.5, 0));
    EXPECT_EQ(item->GetExpectedCentreLocation(), At(0, 1, 0)) << "bone scales leave the expected centre";
    EXPECT_EQ(item->GetLocation(), At(1, 0, 3));

    // The root's own entry waits for a change of the overall scale.
    item->SetBoneScales({{item->GetRootBone()->GetName(), V3d(1, 3, 1)}});
    EXPECT_EQ(hips->GetLocation(), At(0, 1, 0));
    // Now the root's factor 3 joins the overall 2: the hips rise to 1 * 2 * 3 = 6 where 2 is
    // expected. The surplus of 4 goes to the item, from (2, 0, 6) to (2, 4, 6). No Update is
    // called here, so SetScale makes the correction itself.
    item->SetScale(2.0);
    EXPECT_EQ(hips->GetLocation(), At(0, 2, 0)) << "raised to (0, 6, 0) by the root, put back by the update";
    EXPECT_EQ(item->GetLocation(), At(2, 4, 6)) << "the correction carries the hips' extra rise";
}

TEST(VelkorDeformItem, NewItemFiltersRebuildTheChainsAndResetTheWeights) {
    StoredItem stored({{"r", -1, At(0, 0, 0)}});
    const VKDName mesh = stored.AddMesh("m", {V3f(0, 0, 0)}, {V3f(0, 0, 1)});
    stored.AddSkin(mesh, 0, {{0, 1.0}});
    const VKDName shape = stored.AddShape("s", mesh, {{0, {V3f(4, 0, 0), V3f(0, 0, 0)}}});
    const auto item = stored.Deform();
    // The reference is held across two filter changes, so the item has to keep writing into this
    // same array instead of putting a new one in its place.
    const auto& vertices = *item->GetDeformMeshes()[0]->GetVertexArray();
    EXPECT_EQ(vertices.GetPositions()[0], V3f(0, 0, 0));
    item->SetShapeWeights({{shape, 0.5}});
    EXPECT_EQ(vertices.GetPositions()[0], V3f(0, 0, 0)) << "the arrays wait for the update";
    // Half of the delta (4, 0, 0) is added to the vertex at the origin, which gives (2, 0, 0).
    item->Update();
    EXPECT_EQ(vertices.GetPositions()[0], V3f(2, 0, 0));
    EXPECT_EQ(item->GetShapeWeights().at(shape), 0.5);

    const auto counter = std::make_shared<CountingItemFilter>();
    item->SetItemFilters({counter});
    EXPECT_EQ(item->GetItemFilters().size(), 1u);
    EXPECT_EQ(item->GetShapeWeights().at(shape), 0.0) << "a rebuild starts the weights at 0";
    item->SetShapeWeights({{shape, 1.0}});
    // The weight was just set to 1 and not yet applied. Had it survived the rebuild, the next
    // update would put the vertex at (4, 0, 0) instead of the origin.
    item->SetItemFilters(item->GetItemFilters());
    EXPECT_EQ(item->GetShapeWeights().at(shape), 0.0) << "the same list again also resets them";
    item->Update();
    EXPECT_EQ(vertices.GetPositions()[0], V3f(0, 0, 0));
    // Only one Update has followed since the counter was put in, so a single run shows that
    // setting weights or filters does not run the chain by itself.
    EXPECT_EQ(counter->runs, 1);
}

TEST(VelkorDeformItem, AStoredItemWithoutBonesPutsEveryVertexAtTheOrigin) {
    VKDPreset3DItem preset;
    VKDPresetMesh mesh;
    mesh.name = NewName("m");
    mesh.GetVertexArray().SetPositions({V3f(1, 2, 3)});
    mesh.GetVertexArray().SetNormals({V3f(0, 1, 0)});
    preset.SetMeshes({mesh});
    // The preset is built by hand because it has neither bones nor a skin. The cast is needed
    // since GetDeformMeshes is reached through the class and not through what CreateDeformItem
    // returns.
    const auto item = std::dynamic_pointer_cast<VKCDeformItem>(CreateDeformItem(Create3DItemFromPreset(preset)));
    EXPECT_FALSE(item->GetRootBone());
    EXPECT_FALSE(item->GetCentreBone());
    EXPECT_EQ(item->GetDeformMeshes()[0]->GetVertexArray()->GetPositions(), (VKDVec3fVector{V3f(0, 0, 0)}));
}

// A scale, a bone scale or a morph weight that is no number would reach every bone and vertex below it:
// each setter keeps what it had, and the vertices stay where the good values put them.
TEST(VelkorDeformItem, SettersRefuseValuesThatAreNoNumber) {
    StoredItem stored(kHumanoid);
    const VKDName mesh = stored.AddMesh("m", {V3f(0, 1, 0)}, {V3f(0, 0, 1)});
    stored.AddSkin(mesh, 2, {{0, 1.0}});
    const VKDName shape = stored.AddShape("s", mesh, {{0, {V3f(4, 0, 0), V3f(0, 0, 0)}}});
    const auto item = stored.Deform();
    const VKDName hips = item->GetCentreBone()->GetName();
    // A weight other than 0 is applied first, so that keeping the old weight can be told apart
    // from falling back to the starting 0.
    item->SetShapeWeights({{shape, 0.5}});
    item->Update();
    const auto& vertices = *item->GetDeformMeshes()[0]->GetVertexArray();
    const V3f before = vertices.GetPositions()[0];
    for (const auto& row : testkit::NonFiniteFloats()) {
        const double bad = row.value;
        item->SetScale(bad);
        EXPECT_EQ(item->GetScale(), 1.0) << row.what;
        // One bad component out of three is enough to refuse the whole map. Nothing was set
        // before, so what is kept is the empty map.
        item->SetBoneScales({{hips, V3d(1.0, bad, 1.0)}});
        EXPECT_TRUE(item->GetBoneScales().empty()) << row.what;
        item->SetShapeWeights({{shape, bad}});
        EXPECT_EQ(item->GetShapeWeights().at(shape), 0.5) << row.what;
        // The update runs the chain with whatever the setters stored, so a bad value that had
        // slipped past a getter would still show in the vertex.
        item->Update();
        EXPECT_EQ(vertices.GetPositions()[0], before) << row.what;
    }
}
