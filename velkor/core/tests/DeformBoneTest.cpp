// Deform bones mirroring a stored tree, and the scale record that sizes them.
#include <gtest/gtest.h>

#include "velkor/core/VKCDeformBone.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKI3DItem.h"
#include "velkor/core/tests/DeformTestKit.h"
#include "velkor/core/tests/VelkorTestKit.h"

using namespace Velkor;
using namespace velkortest;

namespace {

// A unit quaternion, since the squares of its parts add up to 1. It holds half the angle, so it
// turns by 0.6 radians about x.
const Quatd kTurn(std::cos(0.3), std::sin(0.3), 0, 0);

// A stored item and the deform bone tree made from its bones, with the item's placement and the
// scale record kept at hand so that tests can change them and watch the bones follow. The number
// in a row is the index of its parent row, -1 for the root.
struct Skeleton {
    std::shared_ptr<VKI3DItem> stored;
    std::shared_ptr<VKIPlacement> itemPlacement = CreatePlacement();
    std::shared_ptr<VKCDeformBoneRoot> root;
    std::shared_ptr<VKCDeformScale> record = std::make_shared<VKCDeformScale>(1.0);

    explicit Skeleton(const std::vector<BoneRow>& rows, bool withRecord = true) {
        stored = Create3DItemFromPreset(StoredItem(rows).preset);
        root = CreateDeformBoneTree(stored->GetBoneRootNode(), itemPlacement);
        // Tests that pass false attach a record themselves. The null check keeps a failed tree
        // creation from crashing here, so that an assertion in the test can report it.
        if (root && withRecord) root->SetScaleRecord(record);
    }
    // Walks down from the root by child index: {0, 1} on kTree goes to a and then to d, and an
    // empty path gives the root. The path must exist, because no step checks for null before the
    // next.
    std::shared_ptr<VKCDeformBone> Bone(std::initializer_list<int> path) const {
        std::shared_ptr<VKINode> node = root;
        for (int i : path) node = node->GetChild(i);
        return std::dynamic_pointer_cast<VKCDeformBone>(node);
    }
};

// root at (1, 2, 3); a with children c (turned) and d; b.
const std::vector<BoneRow> kTree = {
    {"root", -1, At(1, 2, 3)},      {"a", 0, At(1, 1, 0)},
    {"b", 0, At(0, -2, 0.5)},       {"c", 1, VKDLocation(V3d(3, 4, 5), kTurn)},
    {"d", 1, At(-1, 0.25, 2)},
};

} // namespace

TEST(VelkorDeformBone, TheTreeMirrorsTheStoredNodesInOrder) {
    // The stored root stands away from the origin, so an identity location read below cannot have
    // been copied from it.
    Skeleton one({{"only", -1, At(4, 5, 6)}});
    ASSERT_TRUE(one.root);
    EXPECT_TRUE(one.root->IsLeaf());
    EXPECT_EQ(one.root->GetPlacement(), one.itemPlacement);
    EXPECT_EQ(one.root->GetLocation(), VKDLocation()) << "the stored root's own location is not applied";
    EXPECT_EQ(one.root->GetRestLocation(), VKDLocation());

    // y carries a rotation as well, so comparing whole locations covers more than positions.
    Skeleton three({{"r", -1, At(0, 0, 0)}, {"x", 0, At(1, 0, 0)}, {"y", 0, VKDLocation(V3d(0, 2, 0), kTurn)},
                    {"z", 0, At(0, 0, 3)}});
    const auto children = three.root->GetChildren();
    ASSERT_EQ(children.size(), 3u);
    const char* names[] = {"x", "y", "z"};
    const auto stored = three.stored->GetBoneRootNode()->GetChildren();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(NameText(children[i]->GetName()), names[i]);
        EXPECT_EQ(children[i]->GetLocation(), stored[i]->GetLocation()) << names[i];
        EXPECT_EQ(children[i]->GetRestLocation(), stored[i]->GetLocation()) << names[i];
        EXPECT_EQ(children[i]->IsRigid(), 0);
        EXPECT_EQ(children[i]->GetPlacement()->GetParent(), three.itemPlacement);
    }
    EXPECT_FALSE(CreateDeformBoneTree(nullptr, CreatePlacement()));
}

TEST(VelkorDeformBone, WorldModelAndRestLocationsFollowTheirChains) {
    Skeleton s(kTree);
    // A turned and shifted item makes the model and world frames differ. Locations compose child
    // first: c's own, then a's (1, 1, 0), then the item's.
    s.itemPlacement->SetLocation(VKDLocation(V3d(10, 0, 0), kTurn));
    const auto c = s.Bone({0, 0});
    ExpectSameLocation(c->GetModelLocation(), c->GetLocation().Compose(At(1, 1, 0)), 1e-12, "model");
    ExpectSameLocation(c->GetWorldLocation(), c->GetModelLocation().Compose(s.itemPlacement->GetLocation()), 1e-12,
                       "world");
    // This equality holds only while nothing is posed, so it has to come before the setters below.
    ExpectSameLocation(c->GetRestWorldLocation(), c->GetModelLocation(), 1e-12, "rest hangs at the identity");
    c->SetModelLocation(At(0, 0, 1));
    ExpectSameLocation(c->GetModelLocation(), At(0, 0, 1), 1e-12, "set in the item's frame");
    c->SetWorldLocation(At(5, 5, 5));
    ExpectSameLocation(c->GetWorldLocation(), At(5, 5, 5), 1e-12, "set in the world");
    EXPECT_EQ(c->GetRestLocation(), VKDLocation(V3d(3, 4, 5), kTurn)) << "posing leaves the rest chain";

    // With neither a stored node nor a placement, the name falls back to the humanoid root
    // group's, setters have no effect and getters give the identity.
    VKCDeformBone bare(nullptr, nullptr);
    EXPECT_EQ(NameText(bare.GetName()), "root_group_");
    EXPECT_TRUE(bare.GetName().Equals(GetHumanoidBoneNameById(kRootGroupBone)));
    bare.SetLocation(At(1, 1, 1));
    bare.SetWorldLocation(At(1, 1, 1));
    EXPECT_EQ(bare.GetLocation(), VKDLocation());
    EXPECT_EQ(bare.GetWorldLocation(), VKDLocation());
    EXPECT_EQ(bare.GetRestWorldLocation(), VKDLocation());
}

TEST(VelkorDeformBone, APerBoneScaleMovesTheChildrenFromTheirStoredPositions) {
    Skeleton s(kTree);
    const auto a = s.Bone({0}), c = s.Bone({0, 0}), d = s.Bone({0, 1});
    const Quatd posed(std::cos(0.7), 0, std::sin(0.7), 0);
    // Gives c a rotation other than its stored kTurn at an unchanged position, so the checks below
    // can tell a kept pose from a restored one.
    c->SetLocation(VKDLocation(c->GetLocation().GetPosition(), posed));
    int changed = 0;
    auto counting = a->ConnectChanged([&] { ++changed; });

    // A bone's scale acts on the offsets of its children, not on its own: c goes from (3, 4, 5) to
    // (6, 4, 5) and d from (-1, 0.25, 2) to (-2, 0.25, 2).
    s.record->SetBoneScales({{a->GetName(), V3d(2, 1, 1)}});
    EXPECT_EQ(c->GetLocation().GetPosition(), V3d(6, 4, 5));
    EXPECT_EQ(d->GetLocation().GetPosition(), V3d(-2, 0.25, 2));
    EXPECT_EQ(c->GetRestLocation().GetPosition(), V3d(6, 4, 5));
    EXPECT_EQ(c->GetLocation().GetRotation(), VKDLocation(V3d(), posed).GetRotation()) << "posed rotation kept";
    EXPECT_EQ(c->GetRestLocation().GetRotation(), kTurn) << "stored rotation on the rest chain";
    EXPECT_EQ(s.Bone({1})->GetLocation().GetPosition(), V3d(0, -2, 0.5)) << "the root has no entry";
    EXPECT_EQ(a->GetAppliedScale(), V3d(2, 1, 1));
    EXPECT_EQ(changed, 1);

    // The record signals on this call too, so it is the bone side that has to notice the equal
    // scale and stay quiet.
    s.record->SetBoneScales({{a->GetName(), V3d(2, 1, 1)}});
    EXPECT_EQ(changed, 1) << "the same vector again moves nothing";
    EXPECT_EQ(c->GetLocation().GetPosition(), V3d(6, 4, 5));

    // Multiplying the present position (6, 4, 5) by 1 would leave it there. (3, 4, 5) comes back
    // because scaling starts from the stored offset.
    s.record->SetBoneScales({{a->GetName(), V3d(1, 1, 1)}});
    EXPECT_EQ(c->GetLocation().GetPosition(), V3d(3, 4, 5)) << "not cumulative: exactly the stored offset";
    EXPECT_EQ(d->GetLocation().GetPosition(), V3d(-1, 0.25, 2));
    EXPECT_EQ(c->GetLocation().GetRotation(), VKDLocation(V3d(), posed).GetRotation());
    EXPECT_EQ(changed, 2);
}

TEST(VelkorDeformBone, TheOverallScaleSizesEveryBoneAndTheRootPosition) {
    Skeleton s(kTree);
    s.itemPlacement->SetLocation(At(1, 2, 3));
    const auto a = s.Bone({0}), b = s.Bone({1}), c = s.Bone({0, 0});
    s.record->SetBoneScales({{b->GetName(), V3d(3, 3, 3)}});  // b has no children: nothing to see
    // An entry is multiplied by the overall scale, so b's (3, 3, 3) becomes (6, 6, 6). For the
    // root it is the item's own position that is scaled, from (1, 2, 3) to (2, 4, 6).
    s.record->SetScale(2.0);
    EXPECT_EQ(s.root->GetLocation().GetPosition(), V3d(2, 4, 6));
    EXPECT_EQ(s.itemPlacement->GetLocation().GetPosition(), V3d(2, 4, 6)) << "the root's placement is the item's";
    EXPECT_EQ(a->GetLocation().GetPosition(), V3d(2, 2, 0));
    EXPECT_EQ(c->GetLocation().GetPosition(), V3d(6, 8, 10)) << "a bone without entry scales by (s, s, s)";
    EXPECT_EQ(b->GetAppliedScale(), V3d(6, 6, 6));
    EXPECT_EQ(s.record->GetBoneScale(b->GetName()), V3d(6, 6, 6));
    EXPECT_EQ(s.root->GetAppliedOverallScale(), 2.0);

    s.record->SetScale(0.00005);
    EXPECT_EQ(s.root->GetLocation().GetPosition(), V3d(2, 4, 6)) << "a tiny scale is ignored";
    EXPECT_EQ(c->GetLocation().GetPosition(), V3d(6, 8, 10));
    s.record->SetScale(-1.0);
    EXPECT_EQ(c->GetLocation().GetPosition(), V3d(6, 8, 10));

    // The two ignored values left 2 as the applied scale, so going back to 1 halves the root
    // position from (2, 4, 6) to (1, 2, 3).
    s.record->SetScale(1.0);
    EXPECT_EQ(s.root->GetLocation().GetPosition(), V3d(1, 2, 3));
    EXPECT_EQ(a->GetLocation().GetPosition(), V3d(1, 1, 0));
    EXPECT_EQ(c->GetLocation().GetPosition(), V3d(3, 4, 5));
}

TEST(VelkorDeformBone, ARecordGivenLaterAppliesAtOnceAndAReplacedOneIsNoLongerHeard) {
    Skeleton s(kTree, false);
    const auto first = std::make_shared<VKCDeformScale>(2.0);
    // No setter runs on this record before the check, so attaching it must itself apply the scale
    // to the tree.
    s.root->SetScaleRecord(first);
    EXPECT_EQ(s.Bone({0, 0})->GetLocation().GetPosition(), V3d(6, 8, 10));
    EXPECT_EQ(s.Bone({0, 0})->GetScaleRecord(), first);
    s.root->SetScaleRecord(s.record);  // overall 1 again
    EXPECT_EQ(s.Bone({0, 0})->GetLocation().GetPosition(), V3d(3, 4, 5));
    // The replaced record is still alive and signals here. A connection left over from it would
    // take c to (12, 16, 20).
    first->SetScale(4.0);
    EXPECT_EQ(s.Bone({0, 0})->GetLocation().GetPosition(), V3d(3, 4, 5));
    EXPECT_EQ(s.root->GetLocation().GetPosition(), V3d(0, 0, 0));
}

TEST(VelkorDeformScale, GetterSetterAndSignalOnEveryCall) {
    VKCDeformScale record(1.5);
    int changed = 0;
    auto connection = record.ConnectChanged([&] { ++changed; });
    const VKDName n = NewName("n");
    EXPECT_EQ(record.GetBoneScale(n), V3d(1.5, 1.5, 1.5));
    record.SetScale(1.5);
    EXPECT_EQ(changed, 1) << "signals also for an unchanged value";
    // Entries combine with the overall scale axis by axis: (1, 2, 4) times 1.5 gives (1.5, 3, 6).
    record.SetBoneScales({{n, V3d(1, 2, 4)}});
    EXPECT_EQ(record.GetBoneScale(n), V3d(1.5, 3, 6));
    const VKDName sameId(n.GetUuid(), Zantor::ZTString("other text"));
    EXPECT_EQ(record.GetBoneScale(sameId), V3d(1.5, 3, 6)) << "keyed by identifier";
    EXPECT_EQ(record.GetBoneScales().size(), 1u);
    EXPECT_EQ(changed, 2);
}
