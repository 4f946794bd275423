// The mannequin over every row of the test kit's standing skeleton table: a pose given straight back, a
// drag of each limb and a rebuild of its rig keep every bone the user did not move.
#include <gtest/gtest.h>

#include "velkor/mannequin/VKDCharacterPose.h"
#include "velkor/mannequin/tests/StandingDoll.h"
#include "velkor/rig/AniconMatrixOps.h"
#include "velkor/rig/VKCAniconRoot.h"

using namespace Velkor;
using namespace mannequintest;

namespace {

// In the mannequin's units and degrees: the solver places the bones in single precision.
constexpr double kPlace = 1e-3;
constexpr double kTurn = 0.01;
// A drag ends at its handle within this share of the limb's length.
constexpr double kEndShare = 1e-4;

using velkortest::kLimbEnds;
using velkortest::LimbEnd;

VKCAniconRoot& RigOf(const VKCDessinDollItem& doll) { return dynamic_cast<VKCAniconRoot&>(*doll.GetAniconRoot()); }

// The mannequin's pose taken and given straight back through its rig.
void PoseRound(const VKCDessinDollItem& doll) {
    VKCAniconRoot& rig = RigOf(doll);
    rig.UpdatePose(false);
    VKDCharacterPose pose;
    pose.Capture(rig);
    pose.Place(rig);
}

void ExpectKept(const velkortest::BonePlaces& places, const std::string& what, const VKINode* top = nullptr) {
    const auto [moved, turned] = velkortest::FarthestChange(places, top);
    EXPECT_LT(moved, kPlace) << what << ": a bone moved " << moved;
    EXPECT_LT(turned, kTurn) << what << ": a bone turned " << turned << " degrees";
}

} // namespace

TEST(VelkorStandingDoll, EveryRowKeepsEveryBoneTheUserDidNotMove) {
    for (const testkit::StandingRow& row : testkit::StandingRows()) {
        {
            NameBook names;
            const auto doll = StandingDoll(names, row);
            ASSERT_TRUE(doll) << row.what;
            const auto places = velkortest::WorldPlaces(doll->GetBoneRoot());
            ASSERT_FALSE(places.empty()) << row.what;
            PoseRound(*doll);
            ExpectKept(places, std::string(row.what) + ": a pose given straight back");
            doll->RebuildAnicon();
            PoseRound(*doll);
            ExpectKept(places, std::string(row.what) + ": a rebuild, then a pose given straight back");
        }
        for (const LimbEnd& limb : kLimbEnds) {
            NameBook names;
            const auto doll = StandingDoll(names, row);
            ASSERT_TRUE(doll) << row.what;
            VKCAniconRoot& rig = RigOf(*doll);
            const auto places = velkortest::WorldPlaces(doll->GetBoneRoot());
            const Zantor::ZTString handle = N3DCore::N3DString(limb.handle).GetString();
            V3d p;
            rig.GetHandlePositionByName(p, handle);
            // Toward the middle and up a little: within reach of every limb of the table.
            const V3d target = p + V3d(p.x > 0.0 ? -0.4 : 0.4, 0.4, 0.3);
            const std::string what = std::string(row.what) + ", " + limb.handle;
            ASSERT_TRUE(rig.SetHandlePositionByName(handle, target)) << what;
            ASSERT_TRUE(rig.UpdatePose(true)) << what;
            const auto upper = FindBoneByRecord(doll->GetBoneRoot(), GetHumanoidBoneNameById(limb.upper));
            ASSERT_TRUE(upper) << what;
            const auto end = FindBoneByRecord(doll->GetBoneRoot(), GetHumanoidBoneNameById(limb.bone));
            ASSERT_TRUE(end) << what;
            V3d reached;
            rig.GetHandlePositionByName(reached, handle);
            const double off = (std::as_const(*end).GetWorldLocation().GetPosition() - reached).length();
            EXPECT_LT(off, kEndShare * velkortest::LimbLength(doll->GetBoneRoot(), limb))
                << what << ": the drag ends " << off << " off its handle";
            EXPECT_LT((reached - target).length(), kEndShare * velkortest::LimbLength(doll->GetBoneRoot(), limb))
                << what << ": the handle was left " << (reached - target).length() << " off where it was dragged";
            ExpectKept(places, what + " dragged", upper.get());
            const auto posed = velkortest::WorldPlaces(doll->GetBoneRoot());
            PoseRound(*doll);
            ExpectKept(posed, what + " dragged, then a pose given straight back");
            doll->RebuildAnicon();
            ExpectKept(posed, what + " dragged, then a rebuild");
            PoseRound(*doll);
            ExpectKept(posed, what + " dragged, then a rebuild and a pose given straight back");
        }
    }
}
