// Character clips one after another: each starts where, and facing as, the one before it ends when
// played; the heading and the backwards test; clips the alignment leaves alone; key rates.
#include <gtest/gtest.h>

#include <cmath>

#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKChannelMotionClip.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/mannequin/VKRigClipPlayback.h"
#include "velkor/mannequin/tests/MotionRigTestKit.h"

using namespace Velkor;
using namespace motionrigtest;
using Zantor::ZTString;

namespace {

VKCCharacterMotion* CharacterOf(const Zantor::ZTMotionClip& clip) {
    return dynamic_cast<VKCCharacterMotion*>(clip.GetMotionData()->GetExtension().get());
}

VKDCharacterTransition* TransitionOf(const Zantor::ZTMotionClip& clip) {
    return dynamic_cast<VKDCharacterTransition*>(clip.GetTransition().get());
}

// A walk of the hips from one point to another over the clip's 60 frames, placed on the time line.
std::shared_ptr<Zantor::ZTMotionClip> Walk(const std::shared_ptr<Zantor::ZTActionMixer>& mixer, double start,
                                           const V3d& from, const V3d& to) {
    // The named value for a hips channel is what makes this a character clip; the plain clip
    // further down gets an empty map and counts as no character clip. The number itself gives way
    // to the curve put on channel 6 below.
    auto values = std::make_shared<Zantor::ZTNamedValueMap>();
    values->Add(std::make_shared<Zantor::ZTNamedDoubleValue>(ZTString("RY-t_hara-POS-X"), from.x));
    Zantor::STimeRange range;
    // The range places the clip on the time line, but the curves are keyed in the clip's own time,
    // 0 to 60, whatever start is.
    range.Set(start, start + 60);
    auto clip = CreateChannelMotionClip(mixer, ZTString("walk"), range, values);
    auto hips = CharacterOf(*clip)->GetSlot(0);
    for (int k = 0; k < 3; ++k) hips->SetCurve(6 + k, Curve({{0, from[k]}, {60, to[k]}}, Zantor::ZTFCurveKey::kLinear));
    return clip;
}

// A constant offset value with its three curves, as the time line keys it.
void SetOffsetRotation(Zantor::ZTMotionClip& clip, const V3d& degrees) {
    const auto& data = clip.GetMotionData();
    (*data->GetNamedValues())[ZTString("OffsetRotation")] =
        std::make_shared<Zantor::ZTNamedVector3Value>(ZTString("OffsetRotation"), degrees.x, degrees.y, degrees.z);
    // Axis numbers start at 1 and the vector's components at 0, hence axis - 1; the lone key holds
    // the same value over the whole clip as the named constant above.
    for (int axis = 1; axis <= 3; ++axis) {
        auto curve = Curve({{0, degrees[axis - 1]}});
        curve->SetName(ZTString("OffsetRotation"));
        curve->SetAxis(axis);
        data->GetAnimationList()->AddAnimation(curve);
    }
}

// A fresh default rig for each call keeps the pose of an earlier clip or time from leaking into
// the result, so two calls can be compared.
M44d PlayedNode(const std::shared_ptr<Zantor::ZTActionMixer>& mixer, const std::shared_ptr<Zantor::ZTMotionClip>& clip,
                double time, int32_t node) {
    VKCAniconRoot rig;
    rig.BuildDefaultRig();
    Zantor::SMotionBlendState state;
    ApplyClipToRig(state, mixer, clip, nullptr, time, &rig, 0, 1);
    return Local(rig, node);
}

// Matrices work on row vectors, so the position sits in the fourth row; node 1 carries the hips.
V3d PlayedHips(const std::shared_ptr<Zantor::ZTActionMixer>& mixer, const std::shared_ptr<Zantor::ZTMotionClip>& clip,
               double time) {
    const M44d m = PlayedNode(mixer, clip, time, 1);
    return V3d(m[3][0], m[3][1], m[3][2]);
}

double Yaw(const Zantor::ZTMotionClip& clip) { return TransitionOf(clip)->GetAlignTransform().GetRotationEntries()[3]; }

} // namespace

TEST(VelkorClipAlignment, Heading) {
    // The direction is passed negated: (1, 0, 1) gives 45 degrees, and a half turn comes out as
    // -180, not 180. An x of 0.00005 would be about 0.003 degrees by plain atan2, far above the
    // tolerance, so so small a component must count as zero.
    struct Case {
        V3d zRow;
        double yaw;
    } cases[] = {{V3d(0, 0, 1), 0},   {V3d(0, 0, -1), -180}, {V3d(1, 0, 0), 90},
                 {V3d(-1, 0, 0), -90}, {V3d(0.00005, 0, 1), 0}, {V3d(1, 0, 1), 45}};
    for (const Case& c : cases) EXPECT_NEAR(GetHeadingDegrees(-c.zRow.x, -c.zRow.z), c.yaw, 1e-12) << c.zRow.x;
}

TEST(VelkorClipAlignment, EachClipStartsWhereThePreviousOneEndsAsPlayed) {
    for (double turn : {0.0, 30.0, -75.0}) {
        auto mixer = std::make_shared<Zantor::ZTActionMixer>();
        const auto first = Walk(mixer, 0, V3d(0, 9, 0), V3d(0, 9, 100));
        const auto second = Walk(mixer, 60, V3d(5, 7, 0), V3d(5, 7, 50));
        const auto third = Walk(mixer, 120, V3d(-3, 8, 10), V3d(-3, 8, 40));
        SetOffsetRotation(*first, V3d(0, turn, 0));
        // Turned about its hips at its own time, though it lies later on the time line than in its motion.
        SetOffsetRotation(*second, V3d(0, turn / 2, 0));
        AlignMixerClips(mixer);
        // The first clip has no predecessor to join, so its root offset stays the identity even
        // though its own offset turns it.
        EXPECT_EQ(TransitionOf(*first)->GetRootOffsetMatrix(), M44d());
        // The alignment holds the turn of the clip before and not the clip's own: with turn 30 the
        // second clip is aligned by 30, and its own 15 comes on top when it is played.
        EXPECT_NEAR(Yaw(*second), turn, 1e-4) << turn;
        for (const auto& [before, after] : {std::pair{first, second}, std::pair{second, third}}) {
            const double join = after->GetTimelineRange().start;
            const V3d end = PlayedHips(mixer, before, join), start = PlayedHips(mixer, after, join);
            // The height stays the clip's own; the ground position and the walking direction carry on.
            EXPECT_NEAR(start.x, end.x, 1e-9) << turn;
            EXPECT_NEAR(start.z, end.z, 1e-9) << turn;
            // This is the clip's own hips height at its frame 0, 7 for the second and 8 for the
            // third, whatever height the clip before ended at.
            const double height = CharacterOf(*after)->EvaluateSlotTranslation(0, 0).y;
            EXPECT_NEAR(start.y, height, 1e-9);
            // The body faces on as it faced (the second clip's own offset turns it further).
            if (after == third) {
                // The third clip has no offset of its own, so the whole matrix of the node, turn
                // included, must match across the join.
                EXPECT_LE(MaxDifference(PlayedNode(mixer, after, join, 25), PlayedNode(mixer, before, join, 25)), 1e-6)
                    << turn;
            }
        }
        // The later clips walk the way the one before them faces at its end, as numbers.
        for (const auto& [clip, heading] : {std::pair{second, turn}, std::pair{third, turn * 1.5}}) {
            // For turn 30 the second clip still walks at 30, since its own offset turns the body
            // about the hips and not the path. It ends facing 45, so the third walks at 45, along
            // (0.707, 0, 0.707).
            const V3d expected(std::sin(heading * M_PI / 180), 0, std::cos(heading * M_PI / 180));
            const double at = clip->GetTimelineRange().start;
            const V3d goes = (PlayedHips(mixer, clip, at + 1) - PlayedHips(mixer, clip, at)).normalized();
            EXPECT_TRUE(goes.equalWithAbsError(expected, 1e-6)) << turn;
        }
    }
}

TEST(VelkorClipAlignment, ABackwardsStartTurnsHalfRoundAndKeepHeightDropsTheHeight) {
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    const auto first = Walk(mixer, 0, V3d(0, 9, 0), V3d(0, 9, 100));
    const auto second = Walk(mixer, 60, V3d(0, 7, 0), V3d(0, 7, 50));
    // Channel 4 turns about y, so this clip's body starts facing opposite to the first clip's end;
    // the alignment must answer with 180 to carry the facing on.
    CharacterOf(*second)->GetSlot(36)->SetValue(4, 180.0);
    AlignMixerClips(mixer);
    EXPECT_NEAR(Yaw(*second), 180.0, 1e-9);
    // The first clip ends at (0, 9, 100) and the second starts over the origin, so the half turn
    // adds no shift and the translation is the end point, here with its height left out.
    EXPECT_EQ(TransitionOf(*second)->GetAlignTransform().GetTranslation(), V3d(0, 0, 100));
    TransitionOf(*second)->SetKeepHeight(0);
    AlignMixerClips(mixer);
    // With the flag at 0 the height comes in as the full 9 of the first clip's end, not as the
    // difference of 2 to the second clip's 7.
    EXPECT_EQ(TransitionOf(*second)->GetAlignTransform().GetTranslation(), V3d(0, 9, 100));
    // The reference channel anchors the join: the chest instead of the hips.
    TransitionOf(*second)->SetRefMotionID(3);
    AlignMixerClips(mixer);
    // The anchor is read from the earlier clip at its last frame, 60, though the channel number is
    // set on the later clip's transition. The height flag is still 0, so y is compared as well.
    const V3d chest = CharacterOf(*first)->EvaluateSlotTranslation(3, 60);
    EXPECT_EQ(TransitionOf(*second)->GetAlignTransform().GetTranslation(), chest);
}

TEST(VelkorClipAlignment, ClipsTheAlignmentLeavesAlone) {
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    const auto only = Walk(mixer, 0, V3d(1, 2, 3), V3d(4, 5, 6));
    Zantor::SMotionOffsetTransform stale;
    stale.SetTranslation(V3d(7, 7, 7));
    // A leftover alignment on a clip with no predecessor must be cleared to the identity, not
    // carried along.
    TransitionOf(*only)->SetAlignTransform(stale);
    AlignMixerClips(mixer);
    EXPECT_EQ(TransitionOf(*only)->GetAlignMatrix(), M44d());
    EXPECT_EQ(TransitionOf(*only)->GetRootOffsetMatrix(), M44d());

    // After a clip that is no character clip, a clip keeps what it had.
    auto values = std::make_shared<Zantor::ZTNamedValueMap>();
    Zantor::STimeRange range;
    range.Set(60, 70);
    const auto plain = CreateChannelMotionClip(mixer, ZTString("plain"), range, values);
    const auto after = Walk(mixer, 70, V3d(0, 1, 0), V3d(0, 1, 1));
    TransitionOf(*after)->SetAlignTransform(stale);
    M44d root;
    // The root offset is worked out from the leftover alignment before the mixer is aligned,
    // giving a reference value that must still hold afterwards.
    TransitionOf(*after)->ComputeRootOffset(root, false, CharacterOf(*after), 0);
    AlignMixerClips(mixer);
    EXPECT_EQ(TransitionOf(*after)->GetAlignTransform().GetTranslation(), V3d(7, 7, 7));
    EXPECT_EQ(TransitionOf(*after)->GetRootOffsetMatrix(), root);
    // Not aligned to the previous clip: the alignment is cleared.
    TransitionOf(*after)->SetAlignToPrevious(0);
    AlignMixerClips(mixer);
    EXPECT_EQ(TransitionOf(*after)->GetAlignMatrix(), M44d());
    RemoveMixerClip(mixer, plain);
    // Removing a clip that is already gone must change nothing: of the three clips two remain
    // after both calls.
    RemoveMixerClip(mixer, plain);
    EXPECT_EQ(mixer->GetClips().size(), 2u);
}

TEST(VelkorClipAlignment, KeyRatesComeToSixtyFramesPerSecond) {
    const auto keysOf = [](const std::shared_ptr<Zantor::ZTAnimationBase>& a) {
        return a->AsFCurve()->GetKeyList()->GetKeys();
    };
    // The factor is 60 / fps, so 30 gives 2 and 120 gives 0.5. Zero, negative, NaN and infinite
    // rates have no usable factor and leave the keys alone.
    struct Case {
        double fps, factor;
    } cases[] = {{30, 2.0}, {60, 1.0}, {120, 0.5}, {0, 1.0}, {-1, 1.0}, {NAN, 1.0}, {INFINITY, 1.0}};
    for (const Case& c : cases) {
        auto mixer = std::make_shared<Zantor::ZTActionMixer>();
        const auto clip = Walk(mixer, 0, V3d(0, 0, 0), V3d(0, 0, 30));
        auto own = Curve({{0, 0}, {10, 4}, {20, 0}}, Zantor::ZTFCurveKey::kHermite);
        own->SetName(ZTString("Face"));
        for (const auto& k : {1, 2}) {
            Zantor::ZTFCurveKey key = own->GetKeyList()->GetKey(k);
            key.leftSlope = key.rightSlope = 0.5;
            own->GetKeyList()->SetKey(k, key);
        }
        // Curves live in two places, the animation list and the records' channels, and the
        // conversion has to reach both.
        clip->GetMotionData()->GetAnimationList()->AddAnimation(own);
        const auto hips = CharacterOf(*clip)->GetSlot(0)->GetCurve(8);
        const auto ownBefore = keysOf(own), hipsBefore = keysOf(hips);
        ConvertClipFrameRate(clip->GetMotionData(), c.fps);
        for (const auto& [before, after] : {std::pair{ownBefore, keysOf(own)}, std::pair{hipsBefore, keysOf(hips)}}) {
            ASSERT_EQ(before.size(), after.size());
            for (size_t i = 0; i < before.size(); ++i) {
                EXPECT_EQ(after[i].time, before[i].time * c.factor) << c.fps;
                if (before[i].interpolation == Zantor::ZTFCurveKey::kHermite) {
                    // A slope is value per frame, so stretching time divides it: at 30 fps the key
                    // at 10 moves to 20 and its slope of 0.5 becomes 0.25, which keeps the curve's
                    // shape.
                    EXPECT_EQ(after[i].rightSlope, before[i].rightSlope / c.factor) << c.fps;
                }
            }
        }
    }
}

namespace {

// numpy and scipy: the placement frame of a pivot point under an offset (rotation in degrees with the
// playback's single-precision factor, then translation), flattened to the ground when asked.
constexpr const char* kPlacementOracle = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation
factor = float(np.float32(0.01745329))
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    p0, pp, ot, orient, ground = np.array(v[0:3]), np.array(v[3:6]), np.array(v[6:9]), np.array(v[9:12]), v[12]
    r = Rotation.from_euler('xyz', orient * factor).as_matrix().T
    t = p0 + (pp - p0) @ r + ot
    if ground:
        t[1] = 0.0
    m = np.identity(4)
    m[:3, :3] = r
    m[3, :3] = t
    print(' '.join('%.17g' % x for x in m.flatten()))
)PY";

} // namespace

TEST(VelkorClipAlignment, PlacementFramesAsNumpySays) {
    struct Case {
        V3d offsetTranslation, offsetRotation;
        int32_t pivot, ground;
    } cases[] = {{V3d(0, 0, 0), V3d(0, 0, 0), 0, 0},
                 {V3d(1, 2, 3), V3d(0, 30, 0), 3, 0},
                 {V3d(-4, 1, 0.5), V3d(20, -45, 70), 5, 1},
                 {V3d(0, 0, 0), V3d(0, 90, 0), 7, 1}};
    std::vector<std::string> lines;
    std::vector<M44d> got;
    for (const Case& c : cases) {
        auto mixer = std::make_shared<Zantor::ZTActionMixer>();
        const auto clip = Walk(mixer, 0, V3d(1, 9, 2), V3d(3, 8, 40));
        auto* motion = CharacterOf(*clip);
        const auto data = clip->GetMotionData();
        (*data->GetNamedValues())[ZTString("OffsetTranslation")] = std::make_shared<Zantor::ZTNamedVector3Value>(
            ZTString("OffsetTranslation"), c.offsetTranslation.x, c.offsetTranslation.y, c.offsetTranslation.z);
        SetOffsetRotation(*clip, c.offsetRotation);
        const double t = 25.0;
        got.push_back(GetClipPlacementMatrix(*clip, t, c.pivot, c.ground));
        // Both points come from the motion itself, so the oracle checks the placement alone. In
        // the first case pivot 0 makes them equal and the offset is zero, so the frame's
        // translation is the hips at frame 25, with x = 1 + 2 * 25 / 60 = 1.833.
        const V3d p0 = motion->EvaluateSlotTranslation(0, t), pp = motion->EvaluateSlotTranslation(c.pivot, t);
        // The order must match the oracle's slices: hips, pivot, offset translation, offset
        // rotation, ground flag, 13 numbers in all.
        lines.push_back(Numbers({p0.x, p0.y, p0.z, pp.x, pp.y, pp.z, c.offsetTranslation.x, c.offsetTranslation.y,
                                 c.offsetTranslation.z, c.offsetRotation.x, c.offsetRotation.y, c.offsetRotation.z,
                                 double(c.ground)}));
    }
    const auto answers = testkit::RunPython(kPlacementOracle, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        std::istringstream in(answers[i]);
        M44d expected;
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) in >> expected[r][k];
        EXPECT_LE(MaxDifference(got[i], expected), 1e-12) << i;
    }
    // Without a character motion, the identity.
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    const auto clip = Walk(mixer, 0, V3d(1, 9, 2), V3d(3, 8, 40));
    clip->GetMotionData()->SetExtension(nullptr);
    EXPECT_EQ(GetClipPlacementMatrix(*clip, 10, 0, 0), M44d());
    EXPECT_EQ(GetClipEndMatrix(*clip, 0, 0), M44d());
}
