// Character motions: channel records by motion channel, default records where none was given, extra bones
// by name, frame evaluation into the records, deep clones; and the character transition's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <Imath/ImathEuler.h>

#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKCNnbDeformBone.h"
#include "velkor/mannequin/VKDCharacterTransition.h"

using namespace Velkor;
using Zantor::ZTString;

namespace {

// The nine values are three ones, three rotation angles in degrees (channels 3 to 5) and the
// translation (channels 6 to 8), so tx lands in channel 6.
std::shared_ptr<VKDAnimationTransform> Record(const char* name, int32_t extension = 0, double tx = 0) {
    return std::make_shared<VKDAnimationTransform>(ZTString(name), -1, extension, 0,
                                                   VKDAnimationTransform::Values{1, 1, 1, 0, 0, 0, tx, 0, 0});
}

// Key a keeps its default time and value of 0 and b stands at frame 10 with 5, so the line rises
// by 0.5 a frame.
std::shared_ptr<Zantor::ZTAnimationFCurve> Ramp() {
    auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
    Zantor::ZTFCurveKey a, b;
    a.interpolation = b.interpolation = Zantor::ZTFCurveKey::kLinear;
    b.time = 10;
    b.value = 5;
    curve->SetKeys(std::vector<Zantor::ZTFCurveKey>{a, b});
    return curve;
}

} // namespace

TEST(VelkorCharacterMotion, RecordsGoToTheirChannelsAndExtensions) {
    // With two records of one name the later takes slot 0, yet both stay in the list, which counts
    // the six given and not the defaults made for empty slots.
    const auto first = Record("t_hara"), second = Record("t_hara"), hair = Record("hair1", 1);
    // A channel name outranks the extension flag: t_asi_r is flagged as an extra bone but lands in
    // slot 7, and FindExtension does not return it. The name loose fits no channel and carries no
    // flag, so neither lookup yields it.
    const auto loose = Record("loose"), targetExtension = Record("t_asi_r", 1), elbow = Record("t_hiji_r");
    const VKCCharacterMotion motion({first, second, hair, loose, targetExtension, elbow});
    EXPECT_EQ(motion.GetSlot(0), second);
    EXPECT_EQ(motion.GetSlot(7), targetExtension);
    EXPECT_EQ(motion.GetTransforms().size(), 6u);
    EXPECT_EQ(motion.FindExtension(ZTString("hair1")), hair);
    EXPECT_EQ(motion.FindExtension(ZTString("t_asi_r")), nullptr);
    EXPECT_EQ(motion.FindExtension(ZTString("loose")), nullptr);
    EXPECT_EQ(targetExtension->GetIsTarget(), 1);
    EXPECT_EQ(elbow->GetIsTarget(), 0);
    const auto eye = motion.GetSlot(2);
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->GetName().GetView(), u"t_eye");
    EXPECT_EQ(eye->GetValues(), (VKDAnimationTransform::Values{1, 1, 1, 0, 0, 0, 0, 0, 0}));
    for (int32_t c = 0; c < VKDAnimationTransform::kChannelCount; ++c) EXPECT_EQ(eye->GetCurve(c), nullptr);
    EXPECT_EQ(motion.GetSlot(100), nullptr);
    EXPECT_FALSE(motion.HasLengthOffsets());
    EXPECT_TRUE(VKCCharacterMotion({Record("chn_mune_len", 0, 0.2)}).HasLengthOffsets());
}

TEST(VelkorCharacterMotion, EvaluationStoresCurveValuesAndClonesShareNothing) {
    const auto hips = Record("t_hara", 0, 7);
    hips->SetCurve(7, Ramp());
    EXPECT_EQ(hips->SetValue(9, 3.0), 9);
    EXPECT_EQ(hips->EvaluateTranslation(4), Imath::V3d(7, 2, 0));
    // Evaluation writes the curve's value, 5 * 4 / 10 = 2, back into the record, so a later reader
    // of the values sees the last evaluated frame.
    EXPECT_EQ(hips->GetValues()[7], 2.0);
    const VKCCharacterMotion motion({hips, Record("hair1", 1)});
    const auto copy = std::static_pointer_cast<VKCCharacterMotion>(motion.Clone());
    ASSERT_NE(copy->GetSlot(0), hips);
    // If the curve were shared, doubling the copy's key times would move the original's last key
    // to frame 20 and make it read 2.5 at frame 10 instead of 5.
    copy->GetSlot(0)->GetCurve(7)->AsFCurve()->GetKeyList()->ScaleTime(2.0);
    EXPECT_EQ(hips->EvaluateTranslation(10).y, 5.0);
    EXPECT_NE(copy->FindExtension(ZTString("hair1")), motion.FindExtension(ZTString("hair1")));
}

TEST(VelkorCharacterTransition, WindowOffsetAndClone) {
    VKDCharacterTransition t;
    EXPECT_EQ(t.GetRange().start, -8.0);
    EXPECT_EQ(t.GetRange().end, 16.0);
    t.SetEnabled(0);
    EXPECT_EQ(t.GetRange().start, 0.0);
    EXPECT_EQ(t.GetRange().end, 0.0);
    t.SetEnabled(1);
    t.SetBlendRange(-5, 12);
    t.SetRefMotionID(3);
    Zantor::SMotionOffsetTransform offset;
    offset.SetTranslation(Imath::V3d(1, 2, 3));
    t.SetAddOffsetTransform(offset);
    const auto copy = std::static_pointer_cast<VKDCharacterTransition>(t.Clone());
    // The original changes after the copy was taken, so a copy that shared its range would now
    // start at 0 instead of -5.
    t.SetBlendRange(0, 1);
    EXPECT_EQ(copy->GetRange().start, -5.0);
    EXPECT_EQ(copy->GetRefMotionID(), 3);
    EXPECT_EQ(copy->GetAddOffsetTransform().GetTranslation(), Imath::V3d(1, 2, 3));
}

// An extra bone's blend goes the shorter way round whichever sign its quaternion has, and a bone whose
// quaternion is not of unit length blends from the turn it stands at.
TEST(VelkorCharacterMotion, ExtraBonesBlendTheShorterWayRound) {
    const auto turn = [](double degrees) {
        return Imath::Eulerd(Imath::V3d(0, 0, degrees * M_PI / 180.0), Imath::Eulerd::XYZ).toQuat();
    };
    const VKCCharacterMotion motion({std::make_shared<VKDAnimationTransform>(
        ZTString("hair1"), -1, 1, 0, VKDAnimationTransform::Values{1, 1, 1, 0, 0, 30, 0, 0, 0})});
    // A quaternion and its negative are the same turn, so -1 asks for a sign check before
    // blending; 0.1 and -3 also need the length taken out. Halfway from 10 to 30 degrees is 20 for
    // all four.
    for (const double factor : {1.0, -1.0, 0.1, -3.0}) {
        const auto bone = VKCNnbDeformBone::Create();
        bone->SetName(VKDName(ZTString("hair1")));
        VKDLocation l = bone->GetLocation();
        l.SetRotation(turn(10.0) * factor);
        bone->SetLocation(l);
        motion.ApplyExtensionRotations(bone, 0.0, 0.5);
        const Imath::Quatd q = bone->GetLocation().GetRotation().normalized();
        // The absolute value of the dot product treats q and -q as one turn, and the cap at 1
        // keeps rounding from giving acos an argument outside its domain, which would be NaN.
        const double apart = 2.0 * std::acos(std::min(1.0, std::abs(q ^ turn(20.0)))) * 180.0 / M_PI;
        EXPECT_LT(apart, 1e-6) << "from 10 degrees as " << factor << " times its quaternion: " << apart
                               << " degrees from halfway to 30, at " << q;
    }
}
