// Character pose snapshots: capture, copies that own their clips, assignment to itself, and a pose given
// back to a rig in another pose.
#include <gtest/gtest.h>

#include "velkor/mannequin/VKDCharacterPose.h"
#include "velkor/mannequin/tests/MotionRigTestKit.h"

using namespace Velkor;
using namespace motionrigtest;

namespace {

// The nodes a pose carries exactly: the targets, the chain heads and the angle nodes.
std::vector<int32_t> CoveredNodes() {
    std::vector<int32_t> covered(std::begin(kTargetNodes), std::end(kTargetNodes));
    covered.insert(covered.end(), std::begin(kAngleNodes), std::end(kAngleNodes));
    covered.insert(covered.end(), std::begin(kChainNodes), std::end(kChainNodes));
    return covered;
}

} // namespace

TEST(VelkorCharacterPose, CapturedCopiedAndGivenBack) {
    const VKDCharacterPose empty;
    EXPECT_TRUE(empty.GetMixer());
    EXPECT_TRUE(empty.GetMixer()->GetClips().empty());
    EXPECT_EQ(empty.GetTime(), 0.0);

    VKCAniconRoot rig;
    ASSERT_EQ(rig.BuildDefaultRig(), 1);
    PoseFromFrame(rig, BvhFrame(100));
    VKDCharacterPose pose;
    pose.Capture(rig);
    PoseFromFrame(rig, BvhFrame(400));
    pose.SetTime(5.0);
    pose.Capture(rig);
    ASSERT_EQ(pose.GetMixer()->GetClips().size(), 1u) << "a second capture replaces the first";
    EXPECT_TRUE(Zantor::ZTString::IsEqual(pose.GetMixer()->GetClips().front()->GetName(), Zantor::ZTString("PoseCopy")));
    EXPECT_EQ(pose.GetTime(), 0.0);
    std::vector<M44d> captured;
    for (int32_t node : CoveredNodes()) captured.push_back(Local(rig, node));

    // A copy owns clones: capturing into it leaves the original's clip alone.
    VKDCharacterPose copy(pose);
    ASSERT_EQ(copy.GetMixer()->GetClips().size(), 1u);
    EXPECT_NE(copy.GetMixer(), pose.GetMixer());
    EXPECT_NE(copy.GetMixer()->GetClips().front(), pose.GetMixer()->GetClips().front());
    const auto original = pose.GetMixer()->GetClips().front();
    VKCAniconRoot other;
    ASSERT_EQ(other.BuildDefaultRig(), 1);
    copy.Capture(other);
    EXPECT_EQ(pose.GetMixer()->GetClips().front(), original);
    // Assigned to itself the pose keeps its clip; assigned from another it keeps its own mixer.
    const auto mixer = copy.GetMixer();
    const VKDCharacterPose& self = pose;
    pose = self;
    ASSERT_EQ(pose.GetMixer()->GetClips().size(), 1u);
    copy = pose;
    EXPECT_EQ(copy.GetMixer(), mixer);
    ASSERT_EQ(copy.GetMixer()->GetClips().size(), 1u);

    // Given back to a rig in another pose, each from the original, its copy and the self-assigned one.
    for (const VKDCharacterPose* given : {&pose, &copy}) {
        VKCAniconRoot played;
        ASSERT_EQ(played.BuildDefaultRig(), 1);
        PoseFromFrame(played, BvhFrame(700));
        given->Apply(played);
        size_t i = 0;
        for (int32_t node : CoveredNodes()) EXPECT_LE(MaxDifference(Local(played, node), captured[i++]), 1e-9) << node;
    }
}
