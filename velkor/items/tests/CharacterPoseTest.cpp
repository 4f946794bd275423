// A character item's pose taken and given back through its rig.
#include <gtest/gtest.h>

#include "velkor/core/VKCDeformItem.h"
#include "velkor/items/VKCCharacterItem.h"
#include "velkor/mannequin/tests/MotionRigTestKit.h"
#include "velkor/physics/tests/BvhSkeleton.h"
#include "velkor/rig/VKCAniconRoot.h"

using namespace Velkor;

TEST(VelkorCharacterItemPose, APoseTakenComesBack) {
    auto source = std::make_shared<VKC3DItem>();
    source->SetBoneRoot(bvhtest::BuildSkeleton(bvhtest::ReadJoints(), true));
    VKCCharacterItem item(CreateDeformItem(source));
    ASSERT_TRUE(item.GetRig());
    auto& rig = dynamic_cast<VKCAniconRoot&>(*item.GetRig());
    motionrigtest::PoseFromFrame(rig, motionrigtest::BvhFrame(300));
    const VKDCharacterPose pose = item.GetPose();
    ASSERT_EQ(pose.GetMixer()->GetClips().size(), 1u);
    // The nodes a pose carries: the targets, the chain heads and the nodes turned by their angles.
    std::vector<int32_t> carried(std::begin(motionrigtest::kTargetNodes), std::end(motionrigtest::kTargetNodes));
    carried.insert(carried.end(), std::begin(motionrigtest::kChainNodes), std::end(motionrigtest::kChainNodes));
    carried.insert(carried.end(), std::begin(motionrigtest::kAngleNodes), std::end(motionrigtest::kAngleNodes));
    std::vector<M44d> taken;
    for (int32_t node : carried) taken.push_back(motionrigtest::Local(rig, node));
    // Another pose, then the taken one given back; the rig's update passes through degrees.
    motionrigtest::PoseFromFrame(rig, motionrigtest::BvhFrame(900));
    item.SetPose(pose);
    for (size_t i = 0; i < carried.size(); ++i)
        EXPECT_LE(motionrigtest::MaxDifference(motionrigtest::Local(rig, carried[i]), taken[i]), 1e-6) << carried[i];
    // Without a rig: an empty pose, and setting one changes nothing.
    VKCCharacterItem plain(nullptr);
    EXPECT_TRUE(plain.GetPose().GetMixer()->GetClips().empty());
    plain.SetPose(pose);
}
