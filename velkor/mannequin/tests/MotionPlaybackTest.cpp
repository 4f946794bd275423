// Character motions on the rig: a captured pose stored as a clip and played back, cross-fades between
// clips, keys written into a clip, and the motion's channel records and transitions at their edges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "testkit/NonFiniteFloats.h"
#include "velkor/core/VKCDeformBone.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKIPlacement.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/mannequin/VKChannelMotionClip.h"
#include "velkor/mannequin/VKDCharacterPose.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/mannequin/VKRigClipPlayback.h"
#include "velkor/mannequin/tests/MotionRigTestKit.h"
#include "velkor/rig/AniconMatrixOps.h"
#include "velkor/rig/RigNodeTable.h"
#include "velkor/rig/VKRigChannelNames.h"

using namespace Velkor;
using namespace motionrigtest;
using Zantor::ZTString;

namespace {

// Gives null when the clip's motion data carries some other extension or none, which is how a
// plain clip is told from a character one. The raw pointer owns nothing: it holds good while the
// clip's motion data keeps that extension.
VKCCharacterMotion* CharacterOf(const Zantor::ZTMotionClip& clip) {
    return dynamic_cast<VKCCharacterMotion*>(clip.GetMotionData()->GetExtension().get());
}

// Null for a clip whose transition is of another type, such as the standard one a quaternion-only
// clip gets. The clip keeps ownership.
VKDCharacterTransition* TransitionOf(const Zantor::ZTMotionClip& clip) {
    return dynamic_cast<VKDCharacterTransition*>(clip.GetTransition().get());
}

// Start and end are in the same time units the mixer is played in.
Zantor::STimeRange Range(double start, double end) {
    Zantor::STimeRange r;
    r.Set(start, end);
    return r;
}

// Makes double values; a test that needs a quaternion entry adds it to the returned map itself.
std::shared_ptr<Zantor::ZTNamedValueMap> Values(std::initializer_list<std::pair<const char*, double>> entries) {
    auto map = std::make_shared<Zantor::ZTNamedValueMap>();
    for (const auto& [name, v] : entries) map->Add(std::make_shared<Zantor::ZTNamedDoubleValue>(ZTString(name), v));
    return map;
}

// A record of nine components: 0 to 2 start at 1, 3 to 5 are rotation X, Y, Z in degrees and 6 to
// 8 translation X, Y, Z. The node index 99 is a deliberate wrong value, which a motion built over
// the record replaces with the index of the record's name.
std::shared_ptr<VKDAnimationTransform> Record(const char* name, int32_t extension = 0) {
    return std::make_shared<VKDAnimationTransform>(ZTString(name), 99, extension, 0,
                                                   VKDAnimationTransform::Values{1, 1, 1, 0, 0, 0, 0, 0, 0});
}

// A default rig posed from one frame of the capture.
void PoseFromCaptureFrame(VKCAniconRoot& rig, int index) {
    // ASSERT macros return from the function they stand in, so this one must return void, and a
    // failure here does not stop the caller. Callers wrap the call in ASSERT_NO_FATAL_FAILURE for
    // that.
    const std::vector<double> frame = BvhFrame(index);
    // Too short a frame stops here, before the rig is built or posed.
    ASSERT_GE(frame.size(), 40u);
    ASSERT_EQ(rig.BuildDefaultRig(), 1);
    PoseFromFrame(rig, frame);
}

} // namespace

// Round trip: one rig is posed and captured into channel values, the values become a clip, and the
// clip poses a second rig. The two rigs share nothing but the clip, so equal local matrices show
// that the channels carry the whole pose.
TEST(VelkorMotionPlayback, ACapturedPoseComesBackFromItsClip) {
    VKCAniconRoot posed;
    ASSERT_NO_FATAL_FAILURE(PoseFromCaptureFrame(posed, 400));
    const auto values = CaptureRigChannels(kRigChannelEverything, &posed);
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    // The values become constants with no curves, so time 30 below could be any time inside the
    // range.
    const auto clip = CreateChannelMotionClip(mixer, ZTString("PoseCopy"), Range(0, 60), values);
    ASSERT_TRUE(clip && CharacterOf(*clip) && TransitionOf(*clip));
    // The joint quaternions are no channels: they stay the clip's own values.
    EXPECT_NE(clip->GetMotionData()->FindValue(ZTString("hips_bb_")), nullptr);
    // A rig channel moves out of the clip's value map into the character motion's records, so
    // looking it up by its channel name finds nothing.
    EXPECT_EQ(clip->GetMotionData()->FindValue(ZTString("RY-t_hara-POS-X")), nullptr);

    VKCAniconRoot played;
    // Starts from the default pose, so whatever matches the captured rig must have come through
    // the clip.
    ASSERT_EQ(played.BuildDefaultRig(), 1);
    Zantor::SMotionBlendState state;
    ApplyMixerToRig(state, mixer, std::make_shared<Zantor::ZTNamedValueMap>(), 30.0, &played);
    EXPECT_EQ(state.currentClip, clip.get());
    EXPECT_EQ(state.currentTime, 30.0);
    // The nodes compared one by one are the targets, the angle nodes and the chain nodes. The
    // nodes that playback collapses are checked apart, because the captured rig may spread a turn
    // along a chain that the played one holds in a single node.
    std::vector<int32_t> covered(std::begin(kTargetNodes), std::end(kTargetNodes));
    covered.insert(covered.end(), std::begin(kAngleNodes), std::end(kAngleNodes));
    covered.insert(covered.end(), std::begin(kChainNodes), std::end(kChainNodes));
    for (int32_t node : covered) EXPECT_LE(MaxDifference(Local(played, node), Local(posed, node)), 1e-9) << node;
    // The spine and chest chains collapse: the rest of each chain is the identity or its fixed quarter turn.
    EXPECT_LE(MaxDifference(Local(played, RySys::FindRigNodeIndex(N3DCore::N3DString("c_kosi"))), Euler(V3d(0, 90, 0))),
              1e-15);
    EXPECT_EQ(Local(played, RySys::FindRigNodeIndex(N3DCore::N3DString("n_hara_b"))), M44d());
}

// The length channel holds 0.75 at time 0 and climbs to 3.0 at time 10, and the clip is played at
// 9. A result of 0.75 therefore shows that lengths were read at time 0, as reading at 9 would give
// a far larger offset.
TEST(VelkorMotionPlayback, LengthChannelsPlayFromTimeZeroOnlyWhenAsked) {
    auto values = Values({{"RY-t_hara-POS-Y", 5.0}, {"RY-chn_te_r_len-POS-X", 0.75}});
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    const auto clip = CreateChannelMotionClip(mixer, ZTString("a"), Range(0, 10), values);
    VKCCharacterMotion* motion = CharacterOf(*clip);
    ASSERT_TRUE(motion && motion->HasLengthOffsets());
    // Component 6 is the X translation, the same channel that "-POS-X" names. The curve takes over
    // from the constant given at creation.
    motion->FindSlotByName(ZTString("chn_te_r_len"))->SetCurve(6, Curve({{0, 0.75}, {10, 3.0}}));
    const int32_t node = RySys::FindRigNodeIndex(N3DCore::N3DString("chn_te_r_len"));
    // With 0 the node keeps the offset of the default rig, with 1 it takes the clip's. The hips
    // follow the clip in both runs, so the flag governs the length channels alone.
    for (int32_t lengths : {0, 1}) {
        VKCAniconRoot rig;
        ASSERT_EQ(rig.BuildDefaultRig(), 1);
        const double before = Local(rig, node)[3][0];
        Zantor::SMotionBlendState state;
        ApplyClipToRig(state, mixer, clip, nullptr, 9.0, &rig, lengths, 0);
        EXPECT_EQ(Local(rig, node)[3][0], lengths ? 0.75 : before) << lengths;
        EXPECT_EQ(Local(rig, RySys::FindRigNodeIndex(N3DCore::N3DString("t_hara")))[3][1], 5.0);
    }
}

// Two captures meet at time 100. The weights in the table follow a linear fade from 92 to 116, 24
// units long. At 96 the next clip has 4/24 = 1/6; at 100 the current clip changes, and the
// previous one still holds 16/24 = 2/3; at 108 it holds 8/24 = 1/3.
TEST(VelkorMotionPlayback, NeighbouringClipsCrossFadeAsSlerpPredicts) {
    std::shared_ptr<Zantor::ZTNamedValueMap> captures[2];
    int32_t frames[2] = {300, 1500};
    for (int i = 0; i < 2; ++i) {
        VKCAniconRoot rig;
        ASSERT_NO_FATAL_FAILURE(PoseFromCaptureFrame(rig, frames[i]));
        // Length channels are masked out, so the comparison rests on targets and rotations.
        captures[i] = CaptureRigChannels(kRigChannelEverything & ~kRigChannelLengths, &rig);
        // "Face" is no rig channel, so it stays a value of the clip itself and shows how plain
        // values blend beside the pose.
        captures[i]->Add(std::make_shared<Zantor::ZTNamedDoubleValue>(ZTString("Face"), i == 0 ? 2.0 : 8.0));
    }
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    const auto a = CreateChannelMotionClip(mixer, ZTString("a"), Range(0, 100), captures[0]);
    const auto b = CreateChannelMotionClip(mixer, ZTString("b"), Range(100, 200), captures[1]);
    // Unaligned, each clip plays where it was captured.
    TransitionOf(*b)->SetAlignToPrevious(0);
    AlignMixerClips(mixer);
    // Poses a fresh rig from one clip by itself, with no neighbour mixed in, and keeps the local
    // matrix of each node under its index. These two poses are the end points that the expected
    // blends are computed from.
    const auto pose = [&](int i) {
        VKCAniconRoot rig;
        rig.BuildDefaultRig();
        Zantor::SMotionBlendState state;
        ApplyClipToRig(state, mixer, i == 0 ? a : b, nullptr, i == 0 ? 99.0 : 100.0, &rig, 0, 1);
        std::vector<M44d> m;
        for (int32_t node = 0; node < rig.GetNodeCount(); ++node) m.push_back(Local(rig, node));
        return m;
    };
    const std::vector<M44d> poseA = pose(0), poseB = pose(1);

    // previousWeight and nextWeight are the partner's share, not the current clip's: at most one
    // of them is nonzero, according to which side of 100 the time lies on.
    struct Case {
        double time;
        double previousWeight, nextWeight;
    } cases[] = {{92, 0, 0}, {96, 0, 1.0 / 6}, {100, 2.0 / 3, 0}, {108, 1.0 / 3, 0}, {116, 0, 0}, {150, 0, 0}};
    std::vector<std::string> lines;
    std::vector<std::pair<const Case*, int32_t>> asked;
    // Gathers the questions for the Python oracle into one batch, a line for each case and chain
    // node: the current clip's Euler angles, the partner's, then the partner's weight. The
    // checking loop further down must walk cases and nodes in the same order, since answers are
    // matched by position alone.
    for (const Case& c : cases) {
        const bool inA = c.time < 100;
        const double w = inA ? c.nextWeight : c.previousWeight;
        for (int32_t node : kChainNodes) {
            Imath::Eulerd e0(Imath::Eulerd::XYZ), e1(Imath::Eulerd::XYZ);
            e0.extract(inA ? poseA[size_t(node)] : poseB[size_t(node)]);
            e1.extract(inA ? poseB[size_t(node)] : poseA[size_t(node)]);
            // The weight is rounded to float because the rotation blend works at that precision.
            // As a float, 2/3 is off by about 2e-8, enough to push a matrix past the 1e-9
            // tolerance if the oracle were given the double.
            lines.push_back(Numbers({e0.x, e0.y, e0.z, e1.x, e1.y, e1.z, double(float(w))}));
            asked.push_back({&c, node});
        }
    }
    const auto answers = testkit::RunPython(kSlerpOracle, lines);
    // Must hold before the loop below, which indexes the answers with a running counter and has no
    // bound of its own.
    ASSERT_EQ(answers.size(), lines.size());
    size_t at = 0;
    for (const Case& c : cases) {
        VKCAniconRoot rig;
        ASSERT_EQ(rig.BuildDefaultRig(), 1);
        // "Face" starts at 0, a value neither clip holds, so the result checked at the end has to
        // come from the mixer.
        auto values = Values({{"Face", 0.0}});
        Zantor::SMotionBlendState state;
        ApplyMixerToRig(state, mixer, values, c.time, &rig);
        // The cut itself belongs to the later clip: at exactly 100 the current clip is already b.
        const bool inA = c.time < 100;
        EXPECT_EQ(state.currentClip, inA ? a.get() : b.get()) << c.time;
        for (int32_t node : kChainNodes) {
            const M44d expected = MatrixFromLine(answers[at++]);
            EXPECT_LE(MaxDifference(Local(rig, node), expected), 1e-9) << c.time << " node " << node;
        }
        // Positions move linearly toward the partner's.
        const double w = inA ? c.nextWeight : c.previousWeight;
        // Positions are held to 1e-12 against the weight in double precision, unlike the rotations
        // above with their float weight.
        for (int32_t node : kTargetNodes) {
            const M44d& own = inA ? poseA[size_t(node)] : poseB[size_t(node)];
            const M44d& other = inA ? poseB[size_t(node)] : poseA[size_t(node)];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(Local(rig, node)[3][k], own[3][k] * (1 - w) + other[3][k] * w, 1e-12) << c.time;
        }
        // Only the next clip hands on its values; the previous one poses but adds none.
        const double face = inA ? 2.0 * (1 - c.nextWeight) + 8.0 * c.nextWeight : 8.0;
        EXPECT_NEAR(values->Find(ZTString("Face"))->AsDoubleValue()->GetValue(), face, 1e-12) << c.time;
    }
}

// Covers the times and inputs where no clip simply plays: an empty mixer, times outside the clips,
// a clip of no length, extra joint values and a missing rig.
TEST(VelkorMotionPlayback, MixerEdges) {
    auto empty = std::make_shared<Zantor::ZTActionMixer>();
    VKCAniconRoot rig;
    ASSERT_EQ(rig.BuildDefaultRig(), 1);
    // Node 1 is t_hara, the hips target, whose Y translation the cases below read as the height.
    const M44d before = Local(rig, 1);
    Zantor::SMotionBlendState state;
    // An empty mixer leaves the state without a clip and the rig as it was, and a null value map
    // is accepted.
    ApplyMixerToRig(state, empty, nullptr, 10.0, &rig);
    EXPECT_EQ(state.currentClip, nullptr);
    EXPECT_EQ(Local(rig, 1), before);

    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    const auto a = CreateChannelMotionClip(mixer, ZTString("a"), Range(10, 20), Values({{"RY-t_hara-POS-Y", 1.0}}));
    const auto b = CreateChannelMotionClip(mixer, ZTString("b"), Range(40, 50), Values({{"RY-t_hara-POS-Y", 2.0}}));
    // Slot 0 is t_hara and component 7 its height, which now runs from 1 to 3 over the clip's own
    // time 0 to 10. The height thus tells which end of clip a is being held. Clip b keeps a
    // constant 2.
    CharacterOf(*a)->GetSlot(0)->SetCurve(7, Curve({{0, 1.0}, {10, 3.0}}));
    // Alignment would move the second clip to follow on from the first, and blending would mix the
    // two heights. With both off, each case shows a single clip's own value.
    for (const auto& clip : {a, b}) {
        TransitionOf(*clip)->SetAlignToPrevious(0);
        TransitionOf(*clip)->SetBlendEnable(0);
    }
    AlignMixerClips(mixer);
    // motionTime counts from the clip's start, not the mixer's zero. At 25 clip a is held at its
    // end, 20, which is motion time 20 - 10 = 10; at 60 clip b is held at 50, which is 50 - 40 =
    // 10.
    struct Case {
        double time;
        const Zantor::ZTMotionClip* clip;
        double motionTime, height;
    } cases[] = {
        {0, a.get(), 0, 1.0},  // before every clip: the first clip's first pose
        {25, a.get(), 10, 3.0}, // in the gap: the earlier clip's last pose
        {60, b.get(), 10, 2.0}, // after every clip: the last clip's last pose
    };
    // Rig and state are reused from case to case, so each call has to overwrite what the one
    // before it left.
    for (const Case& c : cases) {
        ApplyMixerToRig(state, mixer, nullptr, c.time, &rig);
        EXPECT_EQ(state.currentClip, c.clip) << c.time;
        EXPECT_EQ(state.currentTime, c.motionTime) << c.time;
        EXPECT_DOUBLE_EQ(Local(rig, 1)[3][1], c.height) << c.time;
    }
    // A clip of no length plays its first time.
    const auto point = CreateChannelMotionClip(mixer, ZTString("p"), Range(70, 70), Values({{"RY-t_hara-POS-Y", 4.0}}));
    // The source range 3 to 9 has a length while the clip has none, so there is no ratio to map
    // one onto the other. The source start, 3, is used.
    point->SetSourceRange(Range(3, 9));
    ApplyClipToRig(state, mixer, point, nullptr, 70.0, &rig, 0, 1);
    EXPECT_EQ(state.currentTime, 3.0);
    // A quaternion value named like a joint turns it; one named otherwise, or a number, changes nothing.
    auto values = std::make_shared<Zantor::ZTNamedValueMap>();
    values->Add(std::make_shared<Zantor::ZTNamedQuatValue>(ZTString("hair1"), 0, 1, 0, 0));
    values->Add(std::make_shared<Zantor::ZTNamedDoubleValue>(ZTString("head_bb_"), 0.5));
    ApplyClipToRig(state, mixer, a, values, 15.0, &rig, 0, 1);
    Imath::Quatd q;
    // The head joint stays at the identity: "head_bb_" came as a number instead of a quaternion,
    // and the quaternion came under the name "hair1".
    EXPECT_EQ(rig.GetJointRotation(q, rig.FindJointByBoneName(ZTString("head_bb_"))), Imath::Quatd());
    // Without a rig: the mixer's plain evaluation.
    ApplyMixerToRig(state, mixer, std::make_shared<Zantor::ZTNamedValueMap>(), 15.0, nullptr);
    EXPECT_EQ(state.currentClip, a.get());
}

// Sorts the kinds of name a value map can hold by where each ends up: a rig slot, an extension
// record, the clip's own values, or nowhere.
TEST(VelkorMotionChannels, ClipsFromChannelValues) {
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    // Only bone quaternions: no character motion.
    auto quats = std::make_shared<Zantor::ZTNamedValueMap>();
    quats->Add(std::make_shared<Zantor::ZTNamedQuatValue>(ZTString("hips_bb_"), 1, 0, 0, 0));
    const auto plain = CreateChannelMotionClip(mixer, ZTString("q"), Range(0, 1), quats);
    EXPECT_EQ(CharacterOf(*plain), nullptr);
    // Without a rig channel the clip gets the standard transition, so code that expects a
    // character transition must allow for a null cast.
    EXPECT_NE(dynamic_cast<Zantor::ZTStandardMotionTransition*>(plain->GetTransition().get()), nullptr);

    // In order: a rig channel, an extension channel, an extension name that does not parse, a
    // well-formed rig name that has no channel, a rig name without its axis, and a plain value.
    auto values = Values({{"RY-t_hara-POS-Y", 4.5}, {"EXT-hair1-ROT-Z", 30}, {"EXT-bad", 1}, {"RY-e_mune-POS-X", 2},
                          {"RY-t_hara-POS", 9}, {"Face", 1}});
    // Has a valid channel name but the wrong type. It must not reach the t_mune record, which the
    // rest value below confirms.
    values->Add(std::make_shared<Zantor::ZTNamedQuatValue>(ZTString("RY-t_mune-POS-X"), 1, 0, 0, 0));
    const auto clip = CreateChannelMotionClip(mixer, ZTString("one"), Range(0, 1), values);
    VKCCharacterMotion* motion = CharacterOf(*clip);
    ASSERT_NE(motion, nullptr);
    // The slot table is full size however few channels were given; here one rig channel still
    // yields 100 records.
    ASSERT_EQ(motion->GetTransforms().size(), 100u);
    // POS-Y lands in component 7, and the hips' other translations are at their rest value of 0.
    EXPECT_EQ(motion->GetSlot(0)->GetValues(), (VKDAnimationTransform::Values{1, 1, 1, 0, 0, 0, 0, 4.5, 0}));
    // Channels nobody set take the rig's rest values; a quaternion named like a channel is dropped.
    const V3d rest = RySys::GetRigNodeOffset(ZTString("t_mune"));
    // Slot 3 is t_mune and component 6 its X translation.
    EXPECT_EQ(motion->GetSlot(3)->GetValues()[6], rest.x);
    // c_kosi rests at a quarter turn about Y, so a slot filled by default is not necessarily all
    // zeros.
    EXPECT_EQ(motion->FindSlotByName(ZTString("c_kosi"))->GetValues()[4], 90.0);
    EXPECT_EQ(motion->FindExtension(ZTString("hair1"))->GetValues()[5], 30.0);
    // "EXT-bad" made no record, so hair1 is the sole extension.
    EXPECT_EQ(motion->GetExtensions().size(), 1u);
    // Non-channels, a malformed rig name among them, stay the clip's own; "EXT-" names that do not parse go.
    for (const char* name : {"Face", "RY-t_hara-POS"}) EXPECT_NE(clip->GetMotionData()->FindValue(ZTString(name)), nullptr);
    // RY-e_mune-POS-X is dropped when a clip is created from values, yet writing it as a key later
    // puts it on the clip's own curves.
    for (const char* name : {"EXT-bad", "RY-e_mune-POS-X", "RY-t_hara-POS-Y"})
        EXPECT_EQ(clip->GetMotionData()->FindValue(ZTString(name)), nullptr) << name;
}

// The steps build on one another: key counts and curves left by one write are the starting point
// of the next, so their order matters.
TEST(VelkorMotionChannels, KeysWrittenIntoAClip) {
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    const auto clip = CreateChannelMotionClip(mixer, ZTString("c"), Range(0, 100), Values({{"RY-t_hara-POS-X", 0}}));
    VKCCharacterMotion* motion = CharacterOf(*clip);
    auto hips = motion->GetSlot(0);
    // A component that was never keyed has no curve and yields an empty list, so a missing key
    // fails a size check and not a null access.
    const auto keys = [&](int32_t c) {
        const auto curve = hips->GetCurve(c);
        return curve ? curve->AsFCurve()->GetKeyList()->GetKeys() : std::vector<Zantor::ZTFCurveKey>{};
    };
    // The document's offset is taken back out of the values.
    Zantor::SMotionOffsetTransform offset;
    // With this offset a written 12 is stored as 12 - 10 = 2, and playback adds the 10 back.
    // Undoing the offset takes X, Y and Z together, which is why all three are written here.
    offset.SetTranslation(V3d(10, 0, 0));
    TransitionOf(*clip)->SetAddOffsetTransform(offset);
    WriteChannelKeys(mixer, clip, Values({{"RY-t_hara-POS-X", 12}, {"RY-t_hara-POS-Y", 5}, {"RY-t_hara-POS-Z", 1}}),
                     20.0, 0.0, 1);
    ASSERT_EQ(keys(6).size(), 1u);
    EXPECT_DOUBLE_EQ(keys(6)[0].value, 2.0);
    EXPECT_EQ(keys(6)[0].time, 20.0);
    // The last argument of WriteChannelKeys comes back as the key's interpolation.
    EXPECT_EQ(keys(6)[0].interpolation, 1);
    // An incomplete triple is keyed as it is.
    WriteChannelKeys(mixer, clip, Values({{"RY-t_hara-POS-X", 12}}), 30.0, 0.0, 1);
    // With Y and Z absent the offset cannot be undone, so 12 is stored and not 2.
    EXPECT_DOUBLE_EQ(keys(6).back().value, 12.0);
    // Clears the offset so the values that follow are stored as written.
    TransitionOf(*clip)->SetAddOffsetTransform(Zantor::SMotionOffsetTransform());
    // Tolerance 0 keeps both keys at one time; from 0.00005 on the second replaces the first.
    WriteChannelKeys(mixer, clip, Values({{"RY-t_hara-POS-X", 1}}), 40.0, 0.0, 1);
    WriteChannelKeys(mixer, clip, Values({{"RY-t_hara-POS-X", 2}}), 40.0, 0.0, 1);
    // The keys stand at 20, 30, 40 and 40, the older of the equal pair first.
    EXPECT_EQ(keys(6).size(), 4u);
    EXPECT_EQ(keys(6)[2].value, 1.0);
    WriteChannelKeys(mixer, clip, Values({{"RY-t_hara-POS-X", 3}}), 40.0, 0.00005, 1);
    // The write at 40 takes out both keys standing there and adds its own, so four keys become
    // three.
    EXPECT_EQ(keys(6).size(), 3u);
    EXPECT_EQ(keys(6).back().value, 3.0);

    // Rotations continue from the motion's current ones.
    struct Case {
        // Both cases store an equal rotation closer to the current one. 179 becomes -181, two
        // degrees from -179 where 179 is 358 away. (10, 170, 10) is the same turn as (10 + 180,
        // 180 - 170, 10 + 180) = (190, 10, 190), and taking 360 from X and Z gives (-170, 10,
        // -170).
        V3d current, written, stored;
    } cases[] = {{V3d(-179, 0, 0), V3d(179, 0, 0), V3d(-181, 0, 0)},
                 {V3d(-170, 10, -170), V3d(10, 170, 10), V3d(-170, 10, -170)}};
    for (const Case& c : cases) {
        auto knee = motion->FindSlotByName(ZTString("n_hiji_r"));
        // Dropping the curves makes the constant the current rotation and leaves the write to
        // start a new curve. Without this the second case would continue from the first one's
        // keys, and key 0 would be the old one.
        for (int i = 0; i < 3; ++i) {
            knee->SetCurve(3 + i, nullptr);
            knee->SetValue(3 + i, c.current[i]);
        }
        WriteChannelKeys(mixer, clip,
                         Values({{"RY-n_hiji_r-ROT-X", c.written.x}, {"RY-n_hiji_r-ROT-Y", c.written.y},
                                 {"RY-n_hiji_r-ROT-Z", c.written.z}}),
                         50.0, 0.0, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(knee->GetCurve(3 + i)->AsFCurve()->GetKeyList()->GetKey(0).value, c.stored[i], 1e-9);
    }
    // An extra channel makes its record; a rig channel of no channel name goes on the clip's own curves.
    WriteChannelKeys(mixer, clip, Values({{"EXT-hair9-ROT-Y", 7}, {"RY-e_mune-POS-X", 3}}), 10.0, 0.0, 0);
    ASSERT_NE(motion->FindExtension(ZTString("hair9")), nullptr);
    EXPECT_NE(motion->FindExtension(ZTString("hair9"))->GetCurve(4), nullptr);
    // Unlike at creation, a rig name without a slot is kept here, as a curve under its full name
    // on the clip's motion data.
    EXPECT_NE(clip->GetMotionData()->GetAnimationList()->FindAnimation(ZTString("RY-e_mune-POS-X"), 0), nullptr);
    std::shared_ptr<VKDAnimationTransform> found;
    int32_t component = 0;
    // With the last argument false, an extension that has no record is reported as not found. With
    // true, a null motion or a rig name without a slot still fails.
    EXPECT_FALSE(FindChannelTransform(motion, ZTString("EXT-hair8-ROT-X"), found, component, false));
    EXPECT_FALSE(FindChannelTransform(nullptr, ZTString("RY-t_hara-POS-X"), found, component, true));
    EXPECT_FALSE(FindChannelTransform(motion, ZTString("RY-e_mune-POS-X"), found, component, true));
    EXPECT_TRUE(FindChannelTransform(motion, ZTString("RY-t_te_r-ROT-Y"), found, component, false));
    // The record handed back is the motion's own, not a copy, so a change to it changes the
    // motion.
    EXPECT_EQ(found, motion->FindSlotByName(ZTString("t_te_r")));
    EXPECT_EQ(component, 4);
}

// Building a motion writes into the records passed in: each loses its 99 and gets the node index
// of its name, or -1 where the rig has no such node.
TEST(VelkorCharacterMotion, RigNodeIndicesAndSlots) {
    const auto hips = Record("t_hara"), lengthName = Record("ofs_u_hiji_r_a_len"), targetExtension = Record("t_hara", 1);
    const VKCCharacterMotion motion({hips, lengthName, Record("hair1", 1), targetExtension});
    // Records take their name's rig node, whatever they were made with.
    EXPECT_EQ(hips->GetRigNodeIndex(), 1);
    EXPECT_EQ(lengthName->GetRigNodeIndex(), -1);
    // Two records claim t_hara and the later one holds the slot. Its extension flag does not
    // matter: a slot's name goes to the slot and not among the extensions.
    EXPECT_EQ(motion.GetSlot(0), targetExtension);
    EXPECT_EQ(motion.FindExtension(ZTString("t_hara")), nullptr);
    // A channel name that is no rig node is not slotted; default records drive no node.
    EXPECT_NE(motion.GetSlot(75), lengthName);
    EXPECT_EQ(motion.GetSlot(75)->GetRigNodeIndex(), -1);
    EXPECT_EQ(motion.GetSlot(22)->GetRigNodeIndex(), -1);
    const VKCCharacterMotion empty({});
    // A motion built from no records still has a default record in each of its 100 slots, so code
    // walking the slots needs no null check.
    for (int32_t slot = 0; slot < 100; ++slot) {
        ASSERT_NE(empty.GetSlot(slot), nullptr);
        EXPECT_EQ(empty.GetSlot(slot)->GetValues(), (VKDAnimationTransform::Values{1, 1, 1, 0, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(empty.FindSlotByName(ZTString("chn_tuma_l_len")), empty.GetSlot(99));
    EXPECT_EQ(empty.FindSlotByName(ZTString("hair1")), nullptr);
    // One below the table, one past its end and one far beyond: each evaluates to zero and does
    // not read outside the table.
    for (int32_t slot : {-1, 100, 150}) {
        EXPECT_EQ(empty.EvaluateSlotTranslation(slot, 0), V3d(0, 0, 0));
        EXPECT_EQ(empty.EvaluateSlotRotation(slot, 0), V3d(0, 0, 0));
    }
}

// Three parts: the root offset taken from a motion's reference record, what a clone carries over,
// and the offset a clip's own curves describe.
TEST(VelkorCharacterTransition, RootOffsetsAndPlacement) {
    auto hips = Record("t_hara"), chest = Record("t_mune");
    // The hips stand at (3, 4, 5) and the chest at (1, 0, 0), so a translation below shows which
    // record it came from.
    hips->SetValue(6, 3);
    hips->SetValue(7, 4);
    hips->SetValue(8, 5);
    chest->SetValue(6, 1);
    VKCCharacterMotion motion({hips, chest});
    // The offset is minus the position of the reference slot. With the hips as reference and
    // keepHeight 1 the Y part is left out: (-3, 0, -5); with 0 it is (-3, -4, -5). Slot 3 is the
    // chest, hence (-1, 0, 0). The first clip, a missing motion and a slot outside 0 to 99 all
    // give the identity.
    struct Case {
        bool first;
        int32_t keepHeight, ref;
        bool withMotion;
        V3d translation;
    } cases[] = {
        {true, 1, 0, true, V3d(0, 0, 0)},     {false, 1, 0, true, V3d(-3, 0, -5)},
        {false, 0, 0, true, V3d(-3, -4, -5)}, {false, 1, 3, true, V3d(-1, 0, 0)},
        {false, 1, 0, false, V3d(0, 0, 0)},   {false, 0, 150, true, V3d(0, 0, 0)},
        {false, 0, -1, true, V3d(0, 0, 0)},   {false, 0, 100, true, V3d(0, 0, 0)},
    };
    for (const Case& c : cases) {
        VKDCharacterTransition t;
        t.SetKeepHeight(c.keepHeight);
        t.SetRefMotionID(c.ref);
        M44d out;
        t.ComputeRootOffset(out, c.first, c.withMotion ? &motion : nullptr, 0.0);
        const M44d expected = M44d().setTranslation(c.translation);
        EXPECT_EQ(out, expected) << c.ref << " " << c.first;
        // The result is also kept in the transition, and an out-of-range reference stays stored as
        // it was given.
        EXPECT_EQ(t.GetRootOffsetMatrix(), expected);
        EXPECT_EQ(t.GetRefMotionID(), c.ref);
    }
    VKDCharacterTransition fresh;
    M44d blend;
    EXPECT_EQ(fresh.GetBlendTransform(blend), M44d());
    // The clone copies everything but the root offset.
    fresh.ComputeRootOffset(blend, false, &motion, 0.0);
    fresh.SetKeepHeight(0);
    fresh.SetAlignToPrevious(0);
    const auto copy = std::static_pointer_cast<VKDCharacterTransition>(fresh.Clone());
    EXPECT_EQ(copy->GetRootOffsetMatrix(), M44d());
    EXPECT_EQ(copy->GetKeepHeight(), 0);
    EXPECT_EQ(copy->GetAlignToPrevious(), 0);
    EXPECT_EQ(copy->GetBlendTransform(blend), M44d());

    // The clip offset turns everything about the hips, then moves it.
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    const auto clip = CreateChannelMotionClip(mixer, ZTString("o"), Range(0, 10), Values({{"RY-t_hara-POS-X", 1.0}}));
    // Y and Z would otherwise take their rest values. Setting them to 0 puts the hips, the centre
    // of the turn, at exactly (1, 0, 0).
    CharacterOf(*clip)->GetSlot(0)->SetValue(7, 0.0);
    CharacterOf(*clip)->GetSlot(0)->SetValue(8, 0.0);
    const auto list = clip->GetMotionData()->GetAnimationList();
    // Axes count from 1 here, so axis 2 is Y and the turn is 90 degrees about it.
    for (int axis = 1; axis <= 3; ++axis) {
        auto r = Curve({{0, axis == 2 ? 90.0 : 0.0}});
        r->SetName(ZTString("OffsetRotation"));
        r->SetAxis(axis);
        list->AddAnimation(r);
    }
    auto shift = Curve({{0, 2.0}});
    shift->SetName(ZTString("OffsetTranslation"));
    shift->SetAxis(3);
    list->AddAnimation(shift);
    M44d offset;
    VKDCharacterTransition::ComputeClipOffset(offset, *clip, 0.0);
    // The hips are the centre of the turn, so (1, 0, 0) is just shifted, to (1, 0, 2). The point
    // (1, 0, 1) lies at (0, 0, 1) from the hips, turns to (1, 0, 0), stands at (2, 0, 0), and the
    // shift takes it to (2, 0, 2).
    V3d p;
    offset.multVecMatrix(V3d(1, 0, 0), p);
    EXPECT_TRUE(p.equalWithAbsError(V3d(1, 0, 2), 1e-12));
    offset.multVecMatrix(V3d(1, 0, 1), p);
    EXPECT_TRUE(p.equalWithAbsError(V3d(2, 0, 2), 1e-6));
    // Not a character motion: the identity whatever its curves say.
    clip->GetMotionData()->SetExtension(nullptr);
    EXPECT_EQ(VKDCharacterTransition::ComputeClipOffset(offset, *clip, 0.0), M44d());
}

TEST(VelkorMotionPlayback, PosingEdges) {
    auto eye = Record("t_eye"), aim = Record("dir_kao"), ground = Record("G_ground_r"), collar = Record("t_sako_l");
    for (const auto& t : {eye, aim, ground, collar})
        for (int i = 0; i < 3; ++i) t->SetValue(6 + i, 1.0 + i);
    const VKCCharacterMotion motion({eye, aim, ground, collar});
    // Imath multiplies row vectors from the left, so this turns first and moves second: (1, 2, 3)
    // becomes (3, 2, -1) and then (13, 2, -1).
    const M44d root = Euler(V3d(0, 90, 0)) * M44d().setTranslation(V3d(10, 0, 0));
    VKCAniconRoot rig;
    ASSERT_EQ(rig.BuildDefaultRig(), 1);
    const auto node = [&](const char* name) { return RySys::FindRigNodeIndex(N3DCore::N3DString(name)); };
    // Taken before the pose is applied, as the values the ignored records must leave in place.
    const M44d groundBefore = Local(rig, node("G_ground_r")), collarBefore = Local(rig, node("t_sako_l"));
    motion.ApplyPose(0.0, rig, root, 0);
    const auto origin = [&](const char* name) {
        const M44d m = Local(rig, node(name));
        return V3d(m[3][0], m[3][1], m[3][2]);
    };
    // A target goes through the root matrix; an aim point does not; ground and collar values move nothing.
    V3d placed;
    root.multVecMatrix(V3d(1, 2, 3), placed);
    EXPECT_TRUE(origin("t_eye").equalWithAbsError(placed, 1e-12));
    EXPECT_EQ(origin("dir_kao"), V3d(1, 2, 3));
    EXPECT_EQ(Local(rig, node("G_ground_r")), groundBefore);
    EXPECT_EQ(Local(rig, node("t_sako_l")), collarBefore);

    // Every rotation zero and no placement: the fixed quarter turns and the chains they collapse into.
    motion.ApplyPose(0.0, rig, M44d(), 0);
    EXPECT_LE(MaxDifference(Local(rig, node("c_mune")), Euler(V3d(0, 90, 0))), 1e-15);
    EXPECT_LE(MaxDifference(Local(rig, node("c_kosi")), Euler(V3d(0, 90, 0))), 1e-15);
    EXPECT_LE(MaxDifference(Local(rig, node("n_hara_a")), Euler(V3d(0, 90, 0)).inverse()), 1e-15);
    for (const char* name : {"n_mune", "n_hara_b", "y_ang", "n_te_r_a", "gn_te_l_c", "n_asi_r_a", "ln_asi_l_c"})
        EXPECT_LE(MaxDifference(Local(rig, node(name)), M44d()), 1e-15) << name;

    // A weight of 0 or below changes nothing.
    const M44d hips = Local(rig, node("n_hara_a"));
    auto turned = Record("n_hara_a");
    turned->SetValue(4, 40);
    const VKCCharacterMotion turn({turned});
    // Compared exactly: a blend that ran with weight 0 could still leave rounding behind.
    for (double w : {0.0, -0.5}) {
        turn.BlendPose(0.0, rig, M44d(), w, 1);
        EXPECT_EQ(Local(rig, node("n_hara_a")), hips) << w;
    }
    turn.BlendPose(0.0, rig, M44d(), 0.25, 1);
    // Shows that the same record does turn the node once the weight is positive. How far it turns
    // is measured by the cross-fade test.
    EXPECT_GT(MaxDifference(Local(rig, node("n_hara_a")), hips), 0.01);
}

// Extension records find their bones by name in the bone tree and set rotations there, with no rig
// involved.
TEST(VelkorMotionPlayback, ExtraBonesTurnByTheirRecords) {
    auto hair = Record("hair1", 1);
    hair->SetValue(3, 90.0);
    const VKCCharacterMotion motion({hair});
    // Each bone sits one unit above its parent with no rotation, so a changed position or a turn
    // on the wrong bone shows up at once.
    const auto bone = [](const char* name) {
        VKDPresetNode preset;
        preset.name = VKDName(ZTString(name));
        preset.SetLocation(VKDLocation(V3d(0, 1, 0), Imath::Quatd()));
        return std::shared_ptr<VKINode>(std::make_shared<VKCNodeT<0>>(preset));
    };
    auto source = bone("root"), sourceRibbon = bone("ribbon");
    ASSERT_TRUE(AttachChildNode(source, sourceRibbon));
    ASSERT_TRUE(AttachChildNode(sourceRibbon, bone("hair1")));
    // Bones whose locations can be set, over that tree.
    const std::shared_ptr<VKINode> root = CreateDeformBoneTree(source, CreatePlacement());
    ASSERT_TRUE(root);
    // other is the ribbon, which has no record, and strand is hair1, which has one.
    const auto other = root->GetChild(0), strand = other->GetChild(0);
    ASSERT_TRUE(strand);
    const Imath::Quatd quarter = Imath::Eulerd(V3d(M_PI / 2, 0, 0)).toQuat();
    // Half weight goes halfway along the arc from the bone's present rotation to its record's, 45
    // of the 90 degrees. The full weight that follows starts from there and must still land on the
    // whole quarter turn.
    motion.ApplyExtensionRotations(root, 0.0, 0.5);
    EXPECT_LT((strand->GetLocation().GetRotation() - Imath::slerp(Imath::Quatd(), quarter, 0.5)).length(), 1e-12);
    motion.ApplyExtensionRotations(root, 0.0, 1.0);
    EXPECT_LT((strand->GetLocation().GetRotation() - quarter).length(), 1e-12);
    EXPECT_EQ(strand->GetLocation().GetPosition(), V3d(0, 1, 0));
    EXPECT_EQ(other->GetLocation().GetRotation(), Imath::Quatd());
    EXPECT_EQ(root->GetLocation().GetRotation(), Imath::Quatd());
}

// A clip whose pelvis channel is no finite number is kept from the rig: every node stays finite, and a good
// clip after it poses the rig as it poses a fresh one.
TEST(VelkorMotionPlayback, ANonFiniteChannelIsKeptFromTheRig) {
    VKCAniconRoot posed;
    ASSERT_NO_FATAL_FAILURE(PoseFromCaptureFrame(posed, 400));
    // Looks at local and world matrices both, since a bad local value spreads to the world
    // matrices of the nodes below it.
    const auto finite = [](const VKCAniconRoot& rig) {
        for (int32_t i = 0; i < rig.GetNodeCount(); ++i)
            for (const M44d* m : {&rig.GetNode(i)->Local(), &rig.GetNode(i)->World()})
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        if (!std::isfinite((*m)[r][c])) return false;
        return true;
    };
    // Each call has its own mixer, so between two calls on one rig nothing can carry over except
    // what the rig itself holds. The solver runs last, to let a bad value reach whatever it
    // computes.
    const auto play = [](const std::shared_ptr<Zantor::ZTNamedValueMap>& values, VKCAniconRoot& rig) {
        auto mixer = std::make_shared<Zantor::ZTActionMixer>();
        CreateChannelMotionClip(mixer, ZTString("Pose"), Range(0, 60), values);
        Zantor::SMotionBlendState state;
        ApplyMixerToRig(state, mixer, std::make_shared<Zantor::ZTNamedValueMap>(), 30.0, &rig);
        rig.UpdateSolver(0.0);
    };
    VKCAniconRoot fresh;
    ASSERT_EQ(fresh.BuildDefaultRig(), 1);
    // The reference: the good clip on a rig that has not seen a bad one.
    play(CaptureRigChannels(kRigChannelEverything, &posed), fresh);
    for (const testkit::NonFiniteFloat& bad : testkit::NonFiniteFloats())
        for (const char* channel : {"RY-t_hara-POS-X", "RY-n_hara_a-ROT-Y", "hips_bb_"}) {
            VKCAniconRoot played;
            ASSERT_EQ(played.BuildDefaultRig(), 1);
            // Captured anew each time, because the bad value is written into the map itself.
            const auto values = CaptureRigChannels(kRigChannelEverything, &posed);
            const auto value = values->Find(ZTString(channel));
            ASSERT_TRUE(value) << channel;
            // The two position and rotation channels are single numbers, while hips_bb_ is a
            // quaternion and takes the other branch.
            if (auto* single = value->AsSingleValue())
                single->SetFromDouble(double(bad.value));
            else if (auto* q = value->AsQuatValue())
                q->SetQuat(Imath::Quatd(double(bad.value), 0, 0, 0));
            play(values, played);
            EXPECT_TRUE(finite(played)) << channel << " " << bad.what;
            // Played on the same rig on purpose: anything the bad clip left in the rig or its
            // solver would show as a difference from the fresh one.
            play(CaptureRigChannels(kRigChannelEverything, &posed), played);
            EXPECT_TRUE(finite(played)) << channel << " " << bad.what << ", then a good clip";
            for (int32_t i = 0; i < played.GetNodeCount(); ++i)
                EXPECT_LE(MaxDifference(Local(played, i), Local(fresh, i)), 1e-9)
                    << channel << " " << bad.what << " node " << i;
        }
}

// Whatever transition window a document gives, each partner's share of a cross-fade is at most whole: the
// hips and the values stay between what the two clips hold.
TEST(VelkorMotionPlayback, APartnersWeightIsAtMostOne) {
    // Windows count from the cut at 100. For 5 to 10 the fade lies wholly after the cut: at 102
    // the line through it gives the previous clip (10 - 2) / 5 = 1.6, which must be held to 1. For
    // -20 to -15 the same happens to the next clip before the cut.
    const std::pair<double, double> windows[] = {{5, 10}, {1, 1.5}, {-20, -15}, {-8, 16}, {-1, 0.5}};
    for (const auto& [start, end] : windows) {
        auto mixer = std::make_shared<Zantor::ZTActionMixer>();
        const auto a = CreateChannelMotionClip(mixer, ZTString("a"), Range(0, 100),
                                               Values({{"RY-t_hara-POS-Y", 0.0}, {"Face", 0.0}}));
        const auto b = CreateChannelMotionClip(mixer, ZTString("b"), Range(100, 200),
                                               Values({{"RY-t_hara-POS-Y", 10.0}, {"Face", 10.0}}));
        for (const auto& clip : {a, b}) {
            TransitionOf(*clip)->SetAlignToPrevious(0);
            TransitionOf(*clip)->SetBlendRange(start, end);
        }
        AlignMixerClips(mixer);
        // Runs from the earliest window's start to past the latest one's end. The step of 0.25 is
        // exact in binary and small enough to fall inside the window that is half a unit long.
        for (double time = 80; time <= 125; time += 0.25) {
            VKCAniconRoot rig;
            ASSERT_EQ(rig.BuildDefaultRig(), 1);
            auto values = Values({{"Face", 0.0}});
            Zantor::SMotionBlendState state;
            ApplyMixerToRig(state, mixer, values, time, &rig);
            M44d hips;
            rig.GetNodeLocalMatrix(rig.FindNode(ZTString("t_hara")), hips);
            const double face = values->Find(ZTString("Face"))->AsDoubleValue()->GetValue();
            // A share of 1.6 for clip a would put the hips at 10 * (1 - 1.6) = -6, so leaving 0 to
            // 10 betrays a weight above 1.
            EXPECT_TRUE(hips[3][1] >= -1e-9 && hips[3][1] <= 10 + 1e-9)
                << "window (" << start << ", " << end << ") at " << time << ": the hips at " << hips[3][1];
            EXPECT_TRUE(face >= -1e-9 && face <= 10 + 1e-9)
                << "window (" << start << ", " << end << ") at " << time << ": the value at " << face;
        }
    }
}

namespace {

// A rig bound over a row of the standing skeleton table, fitted to the pose its bones hold.
std::unique_ptr<VKCAniconRoot> RowRig(const testkit::StandingRow& row) {
    auto rig = std::make_unique<VKCAniconRoot>();
    // Gives null when either step fails; callers assert on it, naming the row.
    if (rig->Initialize(velkortest::StandingCharacter(row)) != 1 || !rig->SolveFromBones(1)) return nullptr;
    return rig;
}

} // namespace

// Poses captured over every row of the standing skeleton table, each after a drag of one limb, played back as
// two neighbouring clips over a fresh rig of the same row's character: within each clip every bone stands where
// its capture left it, and across the cross-fade no bone outside the two dragged limbs moves.
TEST(VelkorMotionPlayback, EveryRowsCapturedPosesPlayBackOverItsCharacter) {
    // The first is a distance, the second an angle in degrees.
    constexpr double kPlace = 1e-3, kTurn = 0.01;
    // Indices into kLimbEnds. Between them the two pairs drag each of the first four limb ends
    // once.
    const std::pair<size_t, size_t> pairs[] = {{0, 3}, {1, 2}};
    for (const testkit::StandingRow& row : testkit::StandingRows())
        for (const auto& [first, second] : pairs) {
            const velkortest::LimbEnd* limbs[2] = {&velkortest::kLimbEnds[first], &velkortest::kLimbEnds[second]};
            const std::string what = std::string(row.what) + ", " + limbs[0]->handle + " then " + limbs[1]->handle;
            velkortest::BonePlaces captured[2];
            VKDCharacterPose pose;
            for (int i = 0; i < 2; ++i) {
                const auto rig = RowRig(row);
                ASSERT_TRUE(rig) << what;
                const ZTString handle = N3DCore::N3DString(limbs[i]->handle).GetString();
                V3d p;
                rig->GetHandlePositionByName(p, handle);
                // Moves the handle 0.4 sideways, against the sign of its x, then 0.4 along y and
                // 0.3 along z.
                ASSERT_TRUE(rig->SetHandlePositionByName(handle, p + V3d(p.x > 0.0 ? -0.4 : 0.4, 0.4, 0.3))) << what;
                // Has to come before both captures: the bones and the channels must describe the
                // same dragged pose.
                ASSERT_TRUE(rig->UpdatePose(true)) << what;
                captured[i] = velkortest::WorldPlaces(rig->GetRootBone());
                const auto clip = CreateChannelMotionClip(pose.GetMixer(), ZTString(i == 0 ? "a" : "b"),
                                                          Range(100.0 * i, 100.0 * (i + 1)),
                                                          CaptureRigChannels(kRigChannelEverything, rig.get()));
                ASSERT_TRUE(clip && TransitionOf(*clip)) << what;
                // Each clip plays where it was captured.
                TransitionOf(*clip)->SetAlignToPrevious(0);
            }
            AlignMixerClips(pose.GetMixer());
            // An undragged rig of the same row tells where the bones outside the dragged limbs
            // belong during the fade.
            const auto rest = RowRig(row);
            ASSERT_TRUE(rest) << what;
            const auto still = velkortest::WorldPlaces(rest->GetRootBone());
            // Times in a alone, in the fade into b, and in b alone.
            for (const double time : {50.0, 96.0, 104.0, 150.0}) {
                // A new rig for each time, so no pose is left over from the time before.
                const auto rig = RowRig(row);
                ASSERT_TRUE(rig) << what;
                pose.SetTime(time);
                pose.Place(*rig);
                const auto played = velkortest::WorldPlaces(rig->GetRootBone());
                // Bones are compared by position in the list, so the two lists must be equally
                // long.
                ASSERT_EQ(played.size(), still.size()) << what;
                const bool alone = time == 50.0 || time == 150.0;
                // Alone in a clip, bones are held to that clip's capture; in the fade they are
                // held to the undragged rig.
                const auto& want = alone ? captured[time < 100.0 ? 0 : 1] : still;
                const VKINode* tops[2];
                for (int i = 0; i < 2; ++i)
                    tops[i] = FindBoneByRecord(rig->GetRootBone(), GetHumanoidBoneNameById(limbs[i]->upper)).get();
                double moved = 0.0, turned = 0.0;
                int nonFinite = 0;
                for (size_t k = 0; k < played.size(); ++k) {
                    const VKDLocation& now = played[k].second;
                    const V3d at = now.GetPosition();
                    const Imath::Quatd q = now.GetRotation();
                    // One NaN or infinity makes the sum non-finite, and opposite infinities add up
                    // to NaN, so a single test covers all seven numbers.
                    if (!std::isfinite(at.x + at.y + at.z + q.r + q.v.x + q.v.y + q.v.z)) ++nonFinite;
                    // During the fade the two dragged limbs are on the move and have no fixed
                    // place to be held to. They are skipped after the finite check, which
                    // therefore still counts them.
                    if (!alone && (velkortest::IsUnder(*played[k].first, tops[0]) ||
                                   velkortest::IsUnder(*played[k].first, tops[1])))
                        continue;
                    moved = std::max(moved, (at - want[k].second.GetPosition()).length());
                    turned = std::max(turned, velkortest::DegreesApart(q, want[k].second.GetRotation()));
                }
                EXPECT_EQ(nonFinite, 0) << what << " at " << time << ": bones not finite";
                EXPECT_LT(moved, kPlace) << what << " at " << time << ": a bone stands " << moved
                                         << (alone ? " from its capture" : " from rest outside the dragged limbs");
                EXPECT_LT(turned, kTurn) << what << " at " << time << ": a bone turned " << turned
                                         << (alone ? " degrees from its capture" : " degrees outside the dragged limbs");
            }
        }
}
