// The older XML form of motion documents: its sections read into a mixer, a table of corrections and a
// configuration; the text rules of its attributes; and hostile documents refused without reaching out.
#include <gtest/gtest.h>
#include <chrono>
#include <functional>

#include <fstream>

#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTMotionClip.h"
#include "framework/foundation/ZTException.h"
#include "testkit/HostileXml.h"
#include "testkit/LoopbackServer.h"
#include "testkit/NonFiniteFloats.h"
#include "testkit/TempPrefix.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/motion/N3DMotionData.h"
#include "velkor/motion/SAXElement.h"
#include "velkor/motion/tests/MotionTreeTestKit.h"

using namespace Velkor;
using namespace Zantor;
using namespace motiontest;

namespace {

// AFullDocument reads this text and checks it almost element by element, so each odd spelling in
// it has an expectation there: the spaces around 3.0.0, the second Offset of two numbers, "True"
// beside "true", the fraction -7.9, and the start wrapped in an inner element. Changing a value
// here means changing that test with it.
const char* const kFull = R"(<?xml version="1.0" encoding="UTF-8"?>
<dorudidurizidaz version="1.0.0">
  <Version-Information><Version> 3.0.0 </Version></Version-Information>
  <Actor Version="1.5.0">
    <Arrange><Rotation X="0" Y="180" Z="0"/><Translation X="0" Y="0" Z="0"/></Arrange>
    <MotionCorrectionConfig>
      <BoneLengthInfo><BoneLength Name="hips_bb_" X="1" Y="2" Z="3"/></BoneLengthInfo>
      <AttachInfo>
        <AttachBoneChild>neck_bb_</AttachBoneChild><AttachBone>head_bb_</AttachBone>
        <Offset>1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1</Offset><Offset>7 7</Offset>
        <UIScale>9</UIScale><Ratio>0.25</Ratio>
      </AttachInfo>
      <FeaturePointInfoList>
        <FeaturePoint FpName="nose_fp_" BoneName="head_bb_" X="1" Y="2" Z="3"/>
        <FeaturePoint FpName="own" BoneName="neck_bb_"/>
      </FeaturePointInfoList>
    </MotionCorrectionConfig>
    <ActionNodeClip>
      <TimeClip><Start>10</Start><End>40</End></TimeClip>
      <MotionClip><Start>0</Start><End>30</End></MotionClip>
      <TimeInfo><Current>3</Current><Rate>30</Rate></TimeInfo>
      <AnimInfo>
        <Param Name="amount" Value="0.5" Tag="t"/>
        <Param Name="pos" X="1" Y="2" Z="3"/>
        <Param Name="flat" X="1" Y="2"/>
        <Param Name="none" X="1"/>
        <Fcurve Type="amount" Axis="Y">
          <Fcurve-Key Value="1" Interpolation="SLOPE0">0</Fcurve-Key>
          <Fcurve-Key Value="2" Left-Slope="0.5" Right-Slope="-0.5" Tag="x" Category="y" Mouth="z">10</Fcurve-Key>
          <Fcurve-Key Value="3" Left-Slope="0.5" Right-Slope="0.0" Category="y" Break-Slope="True">20</Fcurve-Key>
          <Fcurve-Key Interpolation="LINEAR" Break-Slope="true">30</Fcurve-Key>
        </Fcurve>
      </AnimInfo>
      <BodyRotationDif>
        <QuatKeys Type="spin"><Quat-Key X="1" W="0">5</Quat-Key><Quat-Key>8</Quat-Key></QuatKeys>
        <Lean X="0" Y="1" Z="0" W="0"/>
        <Tilt X="0" Y="1" Z="0"/>
      </BodyRotationDif>
      <CorrectionInfoList Name="first">
        <PointOfInterestNames><PointOfInterest Name="lefthand_bb_"/><PointOfInterest Name="mouth_fp_"/></PointOfInterestNames>
        <MovePartInfoList><MovePartInfo PartKind="2" Weight="0.5" IsAssistPart="True"/></MovePartInfoList>
      </CorrectionInfoList>
      <CorrectionInfoList Name="second">
        <MovePartInfoList><MovePartInfo PartKind="-7.9" IsAssistPart="true"/></MovePartInfoList>
      </CorrectionInfoList>
      <Node Name="t_hara"><Translation X="1" Y="2" Z="3"/></Node>
      <Node Name="t_hara" IsExtension="0"><Rotation Y="90"/>
        <Fcurve Type="Rotation" Axis="Z"><Fcurve-Key Value="4">2</Fcurve-Key></Fcurve>
        <Fcurve Type="Rotation" Axis="W"><Fcurve-Key Value="4">2</Fcurve-Key></Fcurve>
      </Node>
      <Node Name="hair1" IsExtension="1"><Scaling X="2"/></Node>
      <Face><FaceParam><Fcurve><Fcurve-Key>1</Fcurve-Key></Fcurve></FaceParam>
            <FaceParam><Fcurve><Fcurve-Key>2</Fcurve-Key><Fcurve-Key>3</Fcurve-Key></Fcurve></FaceParam></Face>
    </ActionNodeClip>
  </Actor>
  <ActionNodeClip><TimeClip><Start><n>50</n></Start></TimeClip></ActionNodeClip>
</dorudidurizidaz>
)";

// The first action gives a source range of its own, 1 to 6, and the second gives none. There is no
// "Actor" section, so the actions are plain ones. The two ranges meet at 5, which makes a shift of
// the whole document easy to read off the start times.
const char* const kTwoClips = R"(<dorudidurizidaz>
  <Arrange><Rotation X="0" Y="90" Z="0"/></Arrange>
  <ActionNodeClip><TimeClip><Start>0</Start><End>5</End></TimeClip><MotionClip><Start>1</Start><End>6</End></MotionClip></ActionNodeClip>
  <ActionNodeClip><TimeClip><Start>5</Start><End>9</End></TimeClip></ActionNodeClip>
</dorudidurizidaz>
)";

// The smallest document that still loads: it has a version and no action, so a successful load
// must leave the mixer empty.
const char* const kVersionOnly =
    "<dorudidurizidaz><Version-Information><Version>7.0.0</Version></Version-Information></dorudidurizidaz>";

// The bytes are those of the string alone, with no terminating zero, so the stream ends exactly
// where the document does.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The three targets one load fills. They are made anew with each object, so loads in one test
// don't see each other's clips. The document version isn't among them: it is kept statically by
// N3DMotionData and outlives a Loaded, which is why tests that check it after a refusal set it
// first.
struct Loaded {
    std::shared_ptr<ZTActionMixer> mixer = std::make_shared<ZTActionMixer>();
    VKDPoseCorrectionInfoMap corrections = std::make_shared<VKDPoseCorrectionInfoTable>();
    std::shared_ptr<VKDPoseCorrectionConfig> config = std::make_shared<VKDPoseCorrectionConfig>();

    // A test may put clips into the mixer before calling this. The load then adds to them, and a
    // refused load has to leave them in place.
    bool From(const std::string& text) { return N3DMotionData::Load(StreamOf(Bytes(text)), mixer, corrections, config); }
};

// A null animation, or one that isn't a curve of plain keys, gives an empty list. A missing curve
// thus shows up as a failed comparison of times and not as a null dereference.
std::vector<double> Times(const std::shared_ptr<ZTAnimationBase>& a) {
    std::vector<double> out;
    if (a && a->AsFCurve())
        for (const auto& k : a->AsFCurve()->GetKeyList()->GetKeys()) out.push_back(k.time);
    return out;
}

// Reports a size beyond the bytes it holds, as a cut file would.
class ShortStream : public ZTDataStream {
public:
    // Only the reported size is raised. Reading is inherited, so it still ends at the bytes that
    // were written, 100 short of what the size promises.
    int64_t GetSize() const override { return ZTDataStream::GetSize() + 100; }
};

} // namespace

// The fixtures are checked by a parser other than the reader under test, so that a failure in the
// tests below can't come from a typing slip in the XML itself.
TEST(MotionXmlReader, FixturesAreWellFormed) {
    // With --noout the tool parses and reports errors through its exit status without echoing the
    // documents. All the files go to a single run.
    std::vector<std::string> argv = {"/usr/bin/xmllint", "--noout"};
    int i = 0;
    for (const char* text : {kFull, kTwoClips, kVersionOnly}) {
        const std::string path = testkit::CurrentPrefix() + "/fixture" + std::to_string(i++) + ".xml";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the program reads the file.
        std::ofstream(path) << text;
        argv.push_back(path);
    }
    EXPECT_TRUE(testkit::RunProgram(argv, 30000));
}

TEST(MotionXmlReader, AFullDocument) {
    Loaded loaded;
    // The checks below index into clips, keys and records, so a failed load has to end the test
    // here.
    ASSERT_TRUE(loaded.From(kFull));
    // The text of an element is kept with its surrounding spaces, while the next value comes from
    // the Version attribute of "Actor": 1.5.0 and not the 1.0.0 that the root element carries.
    EXPECT_EQ(Utf8(N3DMotionData::GetDocumentVersion()), " 3.0.0 ");
    EXPECT_EQ(Utf8(N3DMotionData::GetVersion()), "1.5.0");
    const auto& clips = loaded.mixer->GetClips();
    // The action inside "Actor" starts at 10 and the one after it at 50, so the indexes 0 and 1
    // used below follow both the document's order and the timeline's.
    ASSERT_EQ(clips.size(), 2u);
    const auto& clip = clips[0];
    EXPECT_EQ(clip->GetTimelineRange().start, 10);
    EXPECT_EQ(clip->GetTimelineRange().end, 40);
    EXPECT_EQ(clip->GetSourceRange().end, 30);
    // The text of an element with children is that of its last child.
    EXPECT_EQ(clips[1]->GetTimelineRange().start, 50);
    // After "Actor" every action is a character's.
    EXPECT_NE(dynamic_cast<VKDCharacterTransition*>(clips[1]->GetTransition().get()), nullptr);

    const auto& motion = clip->GetMotionData();
    auto amount = motion->FindValue(ZTString("amount"));
    ASSERT_TRUE(amount && amount->AsDoubleValue());
    EXPECT_EQ(Utf8(amount->GetTag()), "t");
    // The kind of a parameter follows from the attributes present: X, Y and Z give three
    // components, X and Y give two, and X alone gives no value at all, so the name "none" isn't
    // found.
    EXPECT_TRUE(motion->FindValue(ZTString("pos"))->AsVector3Value());
    EXPECT_TRUE(motion->FindValue(ZTString("flat"))->AsVector2Value());
    EXPECT_EQ(motion->FindValue(ZTString("none")), nullptr);

    // Rate 30: the times are doubled.
    auto curve = motion->GetAnimationList()->FindAnimation(ZTString("amount"), 2);
    // The key texts 0, 10, 20 and 30 become 0, 20, 40 and 60. The curve is looked up with 2, the
    // index that its Axis "Y" is stored under.
    EXPECT_EQ(Times(curve), (std::vector<double>{0, 20, 40, 60}));
    const auto& keys = curve->AsFCurve()->GetKeyList()->GetKeys();
    struct KeyCase {
        int32_t interpolation;
        int32_t breakFlag;
        const char* tag;
    };
    // Key by key: SLOPE0 reads as 3, as does the second key, which names no interpolation. Tag,
    // Category and Mouth are joined with ">"; a missing Tag keeps its place, giving ">y", while a
    // missing Mouth adds nothing. Break-Slope counts only when spelled "True": the last key says
    // "true" and keeps the flag at 0.
    const std::vector<KeyCase> expected = {{3, 0, ""}, {3, 0, "x>y>z"}, {0, 1, ">y"}, {2, 0, ""}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].interpolation, expected[i].interpolation);
        EXPECT_EQ(keys[i].breakFlag, expected[i].breakFlag);
        EXPECT_EQ(Utf8(keys[i].tag), expected[i].tag);
    }

    auto spin = motion->GetAnimationList()->FindAnimation(ZTString("spin"), 0);
    ASSERT_TRUE(spin && spin->AsQuat());
    // The second key has no attributes and must still be there. Its w of 1, checked below, shows
    // that absent components default to the identity rotation and not to zeros.
    ASSERT_EQ(spin->AsQuat()->GetKeys().size(), 2u);
    EXPECT_EQ(spin->AsQuat()->GetKeys()[0].x, 1);
    EXPECT_EQ(spin->AsQuat()->GetKeys()[1].w, 1);
    // An element directly under BodyRotationDif is stored under its own name when it has all four
    // components. "Tilt" lacks W and is dropped without failing the load.
    EXPECT_TRUE(motion->FindValue(ZTString("Lean"))->AsQuatValue());
    EXPECT_EQ(motion->FindValue(ZTString("Tilt")), nullptr);
    // Both FaceParam elements have a curve, and the one found is the second: its keys 2 and 3 are
    // doubled to 4 and 6. The first one's key at 1 would have given 2.
    EXPECT_EQ(Times(motion->GetAnimationList()->FindAnimation(ZTString("FaceParam"), 0)), (std::vector<double>{4, 6}));

    // Two lists of one action share the key its first one made.
    ASSERT_EQ(loaded.corrections->size(), 1u);
    // The action and the table are tied only by this text: the tag of the action's
    // "PoseCorrection" value is the key under which its records lie.
    EXPECT_EQ(Utf8(loaded.corrections->begin()->first), Utf8(motion->FindValue(ZTString("PoseCorrection"))->GetTag()));
    const auto& records = *loaded.corrections->begin()->second;
    // Both CorrectionInfoList elements land in the one list in document order, so index 0 is
    // "first" and index 1 is "second" in the checks that follow.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Utf8(records[1].GetName()), "second");
    ASSERT_EQ(records[0].GetPointsOfInterest().size(), 2u);
    // The list mixes a bone and a feature point, and both are kept as points of interest. The
    // first must be recognised as a humanoid bone by its name.
    EXPECT_TRUE(IsHumanoidBoneName(records[0].GetPointsOfInterest()[0]));
    EXPECT_EQ(records[0].GetMoveParts()[0].isAssistPart, 1);
    // The text -7.9 is cut towards zero, giving -7; rounding down or to the nearest would give -8.
    EXPECT_EQ(records[1].GetMoveParts()[0].partKind, -7);
    // The second part has no Weight attribute, which reads as zero, and its IsAssistPart is "true"
    // in lower case, which isn't the accepted spelling and reads as 0.
    EXPECT_EQ(records[1].GetMoveParts()[0].weight, 0.0);
    EXPECT_EQ(records[1].GetMoveParts()[0].isAssistPart, 0);

    auto* character = dynamic_cast<VKCCharacterMotion*>(motion->GetExtension().get());
    ASSERT_NE(character, nullptr);
    // There are three Node elements but two transforms: the two named t_hara share one, and hair1
    // has the other.
    EXPECT_EQ(character->GetTransforms().size(), 2u);
    // The nine values are scaling, rotation and translation, three each. The translation comes
    // from the first t_hara node and the rotation from the second, so this shows the two merged,
    // with scaling left at 1. The document's arrangement of Y 180 without translation leaves these
    // values as they were written.
    EXPECT_EQ(character->GetSlot(0)->GetValues(), (VKDAnimationTransform::Values{1, 1, 1, 0, 90, 0, 1, 2, 3}));
    // Rotation about Z is curve 5, in line with the order of the nine values. The key at 2 is
    // doubled to 4. The curve with Axis "W" names none of the three axes, and its key doesn't turn
    // up here.
    EXPECT_EQ(Times(character->GetSlot(0)->GetCurve(5)), (std::vector<double>{4}));
    ASSERT_NE(character->FindExtension(ZTString("hair1")), nullptr);
    // Scaling X is the first of the nine values, so the 2 given for hair1 is found at index 0.
    EXPECT_EQ(character->FindExtension(ZTString("hair1"))->GetValues()[0], 2);

    const VKDPoseCorrectionConfig& config = *loaded.config;
    EXPECT_EQ(config.GetBoneLengthInfo().size(), 1u);
    EXPECT_EQ(Utf8(config.GetAttachInfo().boneName.GetText(0)), "head_bb_");
    // The position is read from the 13th to 15th number of the first Offset. The second Offset,
    // with two numbers only, must not wipe it out.
    EXPECT_EQ(config.GetAttachInfo().GetOffsetPosition(), V3d(4, 5, 6));
    EXPECT_EQ(config.GetAttachInfo().GetRatio(), 0.25);
    ASSERT_EQ(config.GetFeaturePointInfoList().size(), 2u);
    EXPECT_EQ(config.GetFeaturePointInfoList()[0].GetTranslation(), V3d(1, 2, 3));
    // A feature point with a name outside the usual "_fp_" pattern is kept under the text it was
    // given.
    EXPECT_EQ(Utf8(config.GetFeaturePointInfoList()[1].name.GetText(0)), "own");
}

TEST(MotionXmlReader, ActionsFollowTheMixersLastOneAndOnlyNewOnesAreTouched) {
    Loaded loaded;
    // The held clip ends at 10, and that end is what the document's own times are shifted by.
    auto old = loaded.mixer->AddClip(ZTString("old"), STimeRange{0, 10}, std::make_shared<ZTNamedValueMap>());
    auto curve = std::make_shared<ZTAnimationFCurve>();
    curve->SetName(ZTString("h"));
    // The key at time 5 is there to catch a rescaling that runs over the whole mixer and not just
    // over the clips this load has added.
    curve->SetKeys(std::vector<ZTFCurveKey>{ZTFCurveKey{0, 5, 1, 0, 0, 0, ZTString()}});
    old->GetMotionData()->GetAnimationList()->AddAnimation(curve);
    ASSERT_TRUE(loaded.From(kTwoClips));
    const auto& clips = loaded.mixer->GetClips();
    ASSERT_EQ(clips.size(), 3u);
    // The shift is 10 for both new actions: 0 to 5 becomes 10 to 15, and the second one's start of
    // 5 becomes 15. The gap between them is unchanged.
    EXPECT_EQ(clips[1]->GetTimelineRange().start, 10);
    EXPECT_EQ(clips[1]->GetTimelineRange().end, 15);
    // The source range counts within the motion itself and isn't shifted with the timeline.
    EXPECT_EQ(clips[1]->GetSourceRange().start, 1);
    EXPECT_EQ(clips[2]->GetTimelineRange().start, 15);
    // The held action had no rate of this document: its keys stay finite and where they were.
    EXPECT_EQ(Times(old->GetMotionData()->GetAnimationList()->FindAnimation(ZTString("h"), 0)), std::vector<double>{5});
}

TEST(MotionXmlReader, VersionOnlyAndFailures) {
    Loaded loaded;
    // Having no action is no failure. The version is still taken over, as the next check shows.
    EXPECT_TRUE(loaded.From(kVersionOnly));
    EXPECT_EQ(Utf8(N3DMotionData::GetDocumentVersion()), "7.0.0");
    EXPECT_TRUE(loaded.mixer->GetClips().empty());

    // In order: a root element of another name although the XML is well formed, an end tag that
    // doesn't match, a text that stops inside an action, and no text at all.
    const std::vector<std::string> refused = {
        "<other><a>1</a></other>",
        "<dorudidurizidaz><ActionNodeClip></Wrong></dorudidurizidaz>",
        "<dorudidurizidaz><ActionNodeClip>",
        "",
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        // A new set of targets for each text keeps one refusal from influencing the next.
        Loaded l;
        EXPECT_FALSE(l.From(text));
    }
    // A configuration outside "Actor" is not read.
    Loaded outside;
    // The misplaced section is skipped and not treated as an error, so the load succeeds and only
    // the empty configuration below tells that it was passed over.
    EXPECT_TRUE(outside.From("<dorudidurizidaz><MotionCorrectionConfig><BoneLengthInfo><BoneLength Name=\"hips_bb_\"/>"
                             "</BoneLengthInfo></MotionCorrectionConfig></dorudidurizidaz>"));
    EXPECT_TRUE(outside.config->GetBoneLengthInfo().empty());
    // Without a correction table nothing is read.
    EXPECT_FALSE(N3DMotionData::Load(StreamOf(Bytes(kVersionOnly)), std::make_shared<ZTActionMixer>(), nullptr, nullptr));
}

TEST(MotionXmlReader, AnArrangementIsBakedIntoTheRigTargets) {
    // Builds a document with one action and one node whose only given value is a translation X of
    // 1. The arrangement comes before the action, inside "Actor".
    const auto document = [](const char* rotationY, const char* translationX, const char* bone) {
        return std::string("<dorudidurizidaz><Actor><Arrange><Rotation X=\"0\" Y=\"") + rotationY +
               "\" Z=\"0\"/><Translation X=\"" + translationX +
               "\" Y=\"0\" Z=\"0\"/></Arrange><ActionNodeClip><TimeClip><Start>0</Start><End>5</End></TimeClip>"
               "<Node Name=\"" + bone + "\"><Translation X=\"1\"/></Node></ActionNodeClip></Actor></dorudidurizidaz>";
    };
    struct Case {
        double rotationY, translationX;
        const char* bone;
    };
    // Only the rig-target bones move with an arrangement; the stored constant moves with them.
    for (const Case& c : {Case{180, 0, "t_hara"}, Case{90, 0, "t_hara"}, Case{180, 10, "t_hara"}, Case{90, 0, "hair1"}}) {
        Loaded loaded;
        // std::to_string turns 180 into 180.000000, so the attributes are read as fractions with
        // trailing zeros.
        EXPECT_TRUE(loaded.From(document(std::to_string(c.rotationY).c_str(), std::to_string(c.translationX).c_str(),
                                         c.bone)))
            << c.rotationY << " " << c.translationX << " " << c.bone;
        // The clip and its first transform are indexed next, so an empty mixer has to stop the
        // test.
        ASSERT_EQ(loaded.mixer->GetClips().size(), 1u);
        const auto* motion = dynamic_cast<const VKCCharacterMotion*>(
            loaded.mixer->GetClips()[0]->GetMotionData()->GetExtension().get());
        ASSERT_TRUE(motion);
        const auto& values = motion->GetTransforms().at(0)->GetValues();
        Imath::V3d expected(1, 0, 0);
        // For hair1 the expected point stays (1, 0, 0), just as written. For t_hara the same point
        // goes through the matrix, rotation and translation together, and the call overwrites the
        // preset.
        if (std::string(c.bone) == "t_hara")
            N3DMotionData::BuildArrangeMatrix(Imath::V3d(0, c.rotationY, 0), Imath::V3d(c.translationX, 0, 0))
                .multVecMatrix(Imath::V3d(1, 0, 0), expected);
        // Indexes 6 to 8 are the translation. The comparison has a tolerance because the expected
        // point has gone through a rotation, where an exact 0 or 1 can't be counted on.
        EXPECT_TRUE(Imath::V3d(values[6], values[7], values[8]).equalWithAbsError(expected, 1e-5))
            << c.rotationY << " " << c.translationX << " " << c.bone << ": " << values[6] << " " << values[7] << " "
            << values[8];
    }
}

TEST(MotionXmlReader, NestingDeeperThanTheBinaryFormTakesIsRefused) {
    // The depth includes the root: nested(256) is the root with 255 elements inside it. The loops
    // start at 1 for that reason, and 256 and 257 are the two sides of the limit.
    const auto nested = [](int depth) {
        std::string t = "<dorudidurizidaz>";
        for (int i = 1; i < depth; ++i) t += "<a>";
        t += "x";
        for (int i = 1; i < depth; ++i) t += "</a>";
        return t + "</dorudidurizidaz>";
    };
    Loaded shallow;
    EXPECT_TRUE(shallow.From(nested(256)));
    Loaded deep;
    EXPECT_FALSE(deep.From(nested(257)));
    EXPECT_TRUE(deep.mixer->GetClips().empty());
}

TEST(MotionXmlReader, ManyActionsComeOutInTimelineOrder) {
    std::string t = "<dorudidurizidaz>";
    for (int i = 0; i < 300; ++i) {
        // 7919 has no common factor with 300, so every start from 0 to 299 occurs exactly once, in
        // a scattered order: 0, 119, 238, 57 and so on.
        const int start = (i * 7919) % 300;
        t += "<ActionNodeClip><TimeClip><Start>" + std::to_string(start) + "</Start><End>" + std::to_string(start + 1) +
             "</End></TimeClip></ActionNodeClip>";
    }
    t += "</dorudidurizidaz>";
    Loaded loaded;
    ASSERT_TRUE(loaded.From(t));
    const auto& clips = loaded.mixer->GetClips();
    ASSERT_EQ(clips.size(), 300u);
    // As each start is unique, a clip at position i that starts at i proves both the order and
    // that none is missing or doubled.
    for (size_t i = 0; i < clips.size(); ++i) EXPECT_EQ(clips[i]->GetTimelineRange().start, double(i));
}

// Bone records belong to the action they are read in: one read before the "Actor" section is not handed to
// the first action of it, and a name repeated inside one action adds to its first record.
TEST(MotionXmlReader, BoneRecordsStayWithTheirAction) {
    Loaded loaded;
    ASSERT_TRUE(loaded.From("<dorudidurizidaz><ActionNodeClip><Node Name=\"early\"/></ActionNodeClip><Actor>"
                            "<ActionNodeClip><Node Name=\"t_hara\"><Rotation X=\"1\"/></Node>"
                            "<Node Name=\"t_hara\"><Translation X=\"2\"/></Node></ActionNodeClip>"
                            "</Actor></dorudidurizidaz>"));
    ASSERT_EQ(loaded.mixer->GetClips().size(), 2u);
    // The second clip is the action inside "Actor", the one that could have inherited the record
    // "early" from the action before it.
    const auto* character =
        dynamic_cast<VKCCharacterMotion*>(loaded.mixer->GetClips()[1]->GetMotionData()->GetExtension().get());
    ASSERT_TRUE(character);
    // A single transform rules out two mistakes at once: "early" carried over, or a second record
    // made for the repeated t_hara.
    ASSERT_EQ(character->GetTransforms().size(), 1u);
    const auto& hips = character->GetTransforms()[0];
    EXPECT_EQ(Utf8(hips->GetName()), "t_hara");
    // The rotation comes from the first node and the translation from the second. Both must
    // survive, so the later node adds to the record and doesn't replace it.
    EXPECT_EQ(hips->EvaluateRotation(0).x, 1);
    EXPECT_EQ(hips->EvaluateTranslation(0).x, 2);
}

// Every number of the older form is read as a fraction: a text standing for no finite number reads as
// any text that is no number does, and the document saves as with that one.
TEST(MotionXmlReader, NumbersThatAreNoFiniteNumbersReadAsNoNumber) {
    // "@" marks the site; every other number is given.
    const std::vector<std::string> sites = {
        R"(<Arrange><Rotation X="0" Y="@" Z="0"/><Translation X="1" Y="2" Z="3"/></Arrange>)",
        R"(<Arrange><Translation X="@" Y="2" Z="3"/></Arrange>)",
        R"(<MotionCorrectionConfig><BoneLengthInfo><BoneLength Name="hips_bb_" X="@" Y="2" Z="3"/></BoneLengthInfo></MotionCorrectionConfig>)",
        R"(<MotionCorrectionConfig><AttachInfo><Offset>1 0 0 0 0 1 0 0 0 0 1 0 @ 5 6 1</Offset></AttachInfo></MotionCorrectionConfig>)",
        R"(<MotionCorrectionConfig><AttachInfo><Ratio>@</Ratio></AttachInfo></MotionCorrectionConfig>)",
        R"(<MotionCorrectionConfig><FeaturePointInfoList><FeaturePoint FpName="nose_fp_" BoneName="head_bb_" X="@" Y="2" Z="3"/></FeaturePointInfoList></MotionCorrectionConfig>)",
        R"(<ActionNodeClip><TimeClip><Start>@</Start><End>40</End></TimeClip></ActionNodeClip>)",
        R"(<ActionNodeClip><TimeClip><Start>0</Start><End>@</End></TimeClip><MotionClip><Start>@</Start></MotionClip></ActionNodeClip>)",
        R"(<ActionNodeClip><TimeClip><End>40</End></TimeClip><TimeInfo><Rate>@</Rate></TimeInfo></ActionNodeClip>)",
        R"(<ActionNodeClip><AnimInfo><Param Name="a" Value="@"/><Param Name="p" X="@" Y="2" Z="3"/></AnimInfo></ActionNodeClip>)",
        R"(<ActionNodeClip><AnimInfo><Fcurve Type="a"><Fcurve-Key Value="@" Left-Slope="@" Right-Slope="1">@</Fcurve-Key><Fcurve-Key Value="1">5</Fcurve-Key></Fcurve></AnimInfo></ActionNodeClip>)",
        R"(<ActionNodeClip><BodyRotationDif><QuatKeys Type="q"><Quat-Key W="@" X="0">@</Quat-Key></QuatKeys><Lean X="0" Y="1" Z="0" W="@"/></BodyRotationDif></ActionNodeClip>)",
        R"(<ActionNodeClip><CorrectionInfoList Name="c"><MovePartInfoList><MovePartInfo PartKind="@" Weight="@"/></MovePartInfoList></CorrectionInfoList></ActionNodeClip>)",
        R"(<ActionNodeClip><Node Name="t_hara"><Rotation X="1" Y="@" Z="3"/><Translation X="@"/><Scaling Z="@"/></Node></ActionNodeClip>)",
    };
    // Loads a site with the given text and returns what came of it in comparable form: the saved
    // bytes, or the move parts as text when the site has corrections. Exactly one half of the pair
    // carries the comparison; the bytes are left out as soon as there are records.
    const auto loadAndSave = [](const std::string& site, const std::string& number) {
        std::string text = site;
        // All the marks of a site are replaced, so some sites try the text in several attributes
        // at once. The search starts from the beginning each time, and the replacement must not
        // contain the mark itself or the loop would not end.
        for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, number);
        Loaded loaded;
        // An unreadable number is no reason to refuse the document, whatever site it stands at.
        EXPECT_TRUE(loaded.From("<dorudidurizidaz><Actor>" + text + "</Actor></dorudidurizidaz>")) << text;
        // The correction table's keys are new at every load: the lists are compared by their records.
        VKDPoseCorrectionInfoMap corrections = std::make_shared<VKDPoseCorrectionInfoTable>();
        auto stream = std::make_shared<ZTDataStream>();
        EXPECT_TRUE(N3DMotionData::Save(stream, loaded.mixer, corrections, loaded.config, ZTString("2.0.0")));
        std::string records;
        for (const auto& [key, list] : *loaded.corrections)
            for (const auto& record : *list)
                for (const auto& part : record.GetMoveParts())
                    records += std::to_string(part.partKind) + " " + std::to_string(part.weight) + ";";
        // A correction list keys its action under a new identifier: its bytes differ at every load.
        return std::make_pair(records.empty() ? StreamBytes(stream) : std::vector<uint8_t>(), records);
    };
    for (const auto& site : sites) {
        // The letter x stands for any text that is no number. What it leads to is the yardstick,
        // so the test needs no default value spelled out per site.
        const auto expected = loadAndSave(site, "x");
        for (const testkit::NonFiniteText& bad : testkit::NonFiniteTexts())
            EXPECT_EQ(loadAndSave(site, bad.text), expected) << site << ", " << bad.what;
    }
}

TEST(MotionXmlReader, OnlyTheBytesDeliveredAreParsed) {
    auto stream = std::make_shared<ShortStream>();
    const std::string text = kTwoClips;
    // Writing leaves the position at the end, so the stream has to be set back to the start before
    // the load.
    stream->Write(text.data(), int32_t(text.size()));
    stream->Seek(0);
    Loaded loaded;
    EXPECT_TRUE(N3DMotionData::LoadFromMemory(stream, loaded.mixer, loaded.corrections, loaded.config));
    EXPECT_EQ(loaded.mixer->GetClips().size(), 2u);
}

TEST(MotionXmlReader, HostileDocumentsAreRefusedWithoutReachingOut) {
    // The server only has to listen: any request it gets while the documents are parsed would be
    // recorded and fail the last check.
    testkit::LoopbackServer server;
    const std::string secret = testkit::CurrentPrefix() + "/secret.txt";
    std::ofstream(secret) << "SECRET";
    // Each entity from l1 on is ten of the one before, so l9 stands for 10^9 copies of "lol", some
    // three thousand million characters, out of a document of well under a kilobyte.
    std::string laughs = "<!DOCTYPE dorudidurizidaz [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><dorudidurizidaz><Version-Information><Version>&l9;</Version></Version-Information></dorudidurizidaz>";
    // Three ways to make a parser do more than read its input: an entity naming a local file, a
    // document type to be fetched over HTTP, and the nested entities built above.
    const std::vector<std::string> hostile = {
        "<!DOCTYPE dorudidurizidaz [<!ENTITY x SYSTEM \"file://" + secret +
            "\">]><dorudidurizidaz><Version-Information><Version>&x;</Version></Version-Information></dorudidurizidaz>",
        "<!DOCTYPE dorudidurizidaz SYSTEM \"" + server.Url(testkit::LoopbackServer::kHttp, "/motion.dtd") +
            "\"><dorudidurizidaz><Version-Information><Version>&e;</Version></Version-Information></dorudidurizidaz>",
        laughs,
    };
    // The version is static, so it may hold a text from an earlier test. It is given a known value
    // before the texts are tried.
    N3DMotionData::SetDocumentVersion(ZTString("1.0.0"));
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text.substr(0, 80));
        Loaded loaded;
        EXPECT_FALSE(loaded.From(text));
        const std::string version = Utf8(N3DMotionData::GetDocumentVersion());
        // Every document puts its entity in the version element, because that is the text a caller
        // can read back. Expanded content would appear here even after a refusal.
        EXPECT_EQ(version.find("SECRET"), std::string::npos);
        EXPECT_EQ(version.find("lol"), std::string::npos);
    }
    // Checked after all the documents, so it covers each of them.
    EXPECT_TRUE(server.Captures().empty());
}

TEST(MotionXmlReader, EveryHostileDocumentTypeIsRefused) {
    const std::string outside = testkit::CurrentPrefix() + "/outside.txt";
    std::ofstream(outside) << "OUTSIDE";
    const std::string content = "<Version-Information><Version>7.0.0</Version></Version-Information>";
    // Each variant is built around the same valid content, so it is the document type and not the
    // content that has to cause the refusal.
    for (const testkit::SHostileXml& h : testkit::HostileXmlDocuments("dorudidurizidaz", content, outside)) {
        SCOPED_TRACE(h.what);
        // Set again on each round, so that a version taken over from one document isn't blamed on
        // the next.
        N3DMotionData::SetDocumentVersion(ZTString("1.0.0"));
        Loaded loaded;
        EXPECT_FALSE(loaded.From(h.bytes));
        // The content carries 7.0.0. Finding 1.0.0 unchanged shows that the refusal came before
        // the version was taken over.
        EXPECT_EQ(Utf8(N3DMotionData::GetDocumentVersion()), "1.0.0");
    }
}

TEST(MotionXmlReader, AttributeTexts) {
    SAXElement e("e");
    // The map pairs each attribute's name with its text. Names differing in case only, "t" and
    // "T", are separate attributes, as in XML.
    for (const char* name : {"exp", "plus", "hex", "neg", "up", "down", "t", "T", "True"})
        e.AddAttribute(name, std::map<std::string, std::string>{{"exp", "1e-3"},
                                                                {"plus", "+1"},
                                                                {"hex", "0x10"},
                                                                {"neg", "-0.25"},
                                                                {"up", "7.9"},
                                                                {"down", "-7.9"},
                                                                {"t", "true"},
                                                                {"T", "TRUE"},
                                                                {"True", "True"}}[name]);
    // 42 stands in none of the texts, so it shows whether a failed read has touched the caller's
    // variable. An exponent, a leading plus, a hexadecimal text and an absent attribute must all
    // leave it alone.
    double d = 42;
    for (const char* missing : {"exp", "plus", "hex", "absent"}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(e.GetAttributeAsDouble(missing, d));
        EXPECT_EQ(d, 42);
    }
    EXPECT_TRUE(e.GetAttributeAsDouble("neg", d));
    EXPECT_EQ(d, -0.25);
    int32_t i = 0;
    // Integers go through a fraction and are cut towards zero: 7.9 gives 7 and -7.9 gives -7.
    EXPECT_TRUE(e.GetAttributeAsInt("up", i));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(e.GetAttributeAsInt("down", i));
    EXPECT_EQ(i, -7);
    // Starting from true makes the first read visible: "true" must set the variable to false. The
    // return value says only that the attribute is there; the value is true for the exact spelling
    // "True" alone.
    bool b = true;
    EXPECT_TRUE(e.GetAttributeAsBool("t", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(e.GetAttributeAsBool("T", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(e.GetAttributeAsBool("True", b));
    EXPECT_TRUE(b);
    // Shift_JIS bytes, not UTF-8, still read as an attribute through the detection.
    e.AddAttribute("sjis", "\x82\xa0");
    ZTString text;
    EXPECT_TRUE(e.GetAttribute("sjis", text));
    // The two bytes must become one character; taken byte by byte they would give two.
    EXPECT_EQ(text.GetLength(), 1);

    // One number more than a matrix holds: the 17th goes round to index 0 and replaces the 1
    // there, while the 2nd and 16th stay in their places.
    std::string seventeen;
    for (int n = 1; n <= 17; ++n) seventeen += std::to_string(n) + " ";
    const auto m = ParseMatrix44(ZTString(seventeen.c_str()));
    EXPECT_EQ(m[0], 17);
    EXPECT_EQ(m[1], 2);
    EXPECT_EQ(m[15], 16);
    size_t count = 0;
    // Reading stops at the first text that is no number, so the 7 after it isn't used and the
    // count is 2. The places not reached keep the identity's values: 0 at index 2 and 1 at index
    // 5.
    const auto shortOne = ParseMatrix44(ZTString("5 6 x 7"), &count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(shortOne[1], 6);
    EXPECT_EQ(shortOne[2], 0);
    EXPECT_EQ(shortOne[5], 1);
    EXPECT_EQ(ParseDouble(ZTString("abc")), 0.0);
}

// A document that fails part-way is refused as one past the bake budget is: the actions it made are taken
// back out, and the mixer's own clips stay as they were.
TEST(MotionXmlReader, ADocumentFailingPartWayLeavesTheMixerAsItWas) {
    // The first text ends inside its second action, the second has a wrong end tag inside "Actor".
    // In both a complete action comes before the failure, so there is something to take back out.
    for (const std::string& text :
         {std::string("<dorudidurizidaz><ActionNodeClip><TimeClip><Start>0</Start><End>5</End></TimeClip>"
                      "</ActionNodeClip><ActionNodeClip><TimeClip><Start>5</Start>"),
          std::string("<dorudidurizidaz><Actor><ActionNodeClip><TimeClip><End>5</End></TimeClip></ActionNodeClip>"
                      "<ActionNodeClip></Wrong></Actor></dorudidurizidaz>")}) {
        SCOPED_TRACE(text);
        Loaded loaded;
        auto old = loaded.mixer->AddClip(ZTString("old"), STimeRange{0, 10}, std::make_shared<ZTNamedValueMap>());
        EXPECT_FALSE(loaded.From(text));
        ASSERT_EQ(loaded.mixer->GetClips().size(), 1u);
        // The very same clip object has to remain, not an equal copy, and its range must not have
        // been moved by the attempt.
        EXPECT_EQ(loaded.mixer->GetClips()[0], old);
        EXPECT_EQ(old->GetTimelineRange().start, 0);
        EXPECT_EQ(old->GetTimelineRange().end, 10);
    }
}

// A refused document of many actions leaves none of them in the mixer.
TEST(MotionXmlReader, ARefusedDocumentOfManyActionsLeavesNoneInTheMixer) {
    std::string text = "<dorudidurizidaz>";
    for (int i = 0; i < 2000; ++i)
        text += "<ActionNodeClip><TimeClip><Start>0</Start><End>5</End></TimeClip></ActionNodeClip>";
    // Both loads use the same actions. The one that succeeds proves that they are made at all, so
    // the zero of the other can only come from taking them out again.
    Loaded read, refused;
    EXPECT_TRUE(read.From(text + "</dorudidurizidaz>"));
    EXPECT_EQ(read.mixer->GetClips().size(), 2000u);
    // The extra start tag is never closed, so the failure comes after all 2000 actions have been
    // read.
    EXPECT_FALSE(refused.From(text + "<ActionNodeClip>"));
    EXPECT_EQ(refused.mixer->GetClips().size(), 0u);
}

// Feature points spread over many configuration sections are all kept in their order, as in one section.
TEST(MotionXmlReader, FeaturePointsOverManySectionsAreAllKeptInOrder) {
    constexpr int kPoints = 2000;
    // The first round puts all the points in one section and sets the standard; the second gives
    // each point a section of its own. Both must end in the same list.
    for (const bool sectionEach : {false, true}) {
        std::string text = "<dorudidurizidaz><Actor><MotionCorrectionConfig><FeaturePointInfoList>";
        for (int i = 0; i < kPoints; ++i) {
            // The first section is already open from the text above, so the break is written only
            // from the second point on.
            if (sectionEach && i > 0)
                text += "</FeaturePointInfoList></MotionCorrectionConfig><MotionCorrectionConfig><FeaturePointInfoList>";
            text += "<FeaturePoint FpName=\"nose_fp_\" BoneName=\"head_bb_\" X=\"" + std::to_string(i) + "\"/>";
        }
        Loaded loaded;
        ASSERT_TRUE(loaded.From(text + "</FeaturePointInfoList></MotionCorrectionConfig></Actor></dorudidurizidaz>"));
        const auto& points = loaded.config->GetFeaturePointInfoList();
        ASSERT_EQ(points.size(), size_t(kPoints)) << sectionEach;
        // X carries the point's number, so a lost, doubled or misplaced point shows at once. The
        // assertion stops at the first one instead of reporting all that follow.
        for (int i = 0; i < kPoints; ++i) ASSERT_EQ(points[size_t(i)].GetTranslation().x, i) << sectionEach;
    }
}

// Quaternion keys read in any order come out in time order, keys of one time in the document's order.
TEST(MotionXmlReader, QuaternionKeysInAnyOrderComeOutInTimeOrder) {
    Loaded small;
    ASSERT_TRUE(small.From("<dorudidurizidaz><ActionNodeClip><BodyRotationDif><QuatKeys Type=\"q\">"
                           "<Quat-Key X=\"1\" W=\"0\">5</Quat-Key><Quat-Key>2</Quat-Key><Quat-Key Y=\"1\" W=\"0\">5</Quat-Key>"
                           "<Quat-Key Z=\"1\" W=\"0\">2</Quat-Key></QuatKeys></BodyRotationDif></ActionNodeClip></dorudidurizidaz>"));
    const auto curve = small.mixer->GetClips()[0]->GetMotionData()->GetAnimationList()->FindAnimation(ZTString("q"), 0);
    ASSERT_TRUE(curve && curve->AsQuat());
    std::string keys;
    // Each key is written as its time and then w, x, y, z as digits, which works because every
    // component here is 0 or 1. The four keys differ in their digits, so the expected text also
    // shows that the two at 2 and the two at 5 kept the document's order. There is no rate in this
    // document and the times stay as written.
    for (const auto& k : curve->AsQuat()->GetKeys()) {
        const auto q = k.GetRotation();
        keys += std::to_string(int(k.time)) + ":" + std::to_string(int(q.r)) + std::to_string(int(q.v.x)) +
                std::to_string(int(q.v.y)) + std::to_string(int(q.v.z)) + ";";
    }
    EXPECT_EQ(keys, "2:1000;2:0001;5:0100;5:0010;");

    constexpr int kKeys = 2000;
    std::string text = "<dorudidurizidaz><ActionNodeClip><BodyRotationDif><QuatKeys Type=\"q\">";
    // The times run from 2000 down to 1, so every key belongs before all those read so far.
    for (int i = 0; i < kKeys; ++i) text += "<Quat-Key W=\"1\">" + std::to_string(kKeys - i) + "</Quat-Key>";
    Loaded reversed;
    ASSERT_TRUE(reversed.From(text + "</QuatKeys></BodyRotationDif></ActionNodeClip></dorudidurizidaz>"));
    const auto read = reversed.mixer->GetClips()[0]->GetMotionData()->GetAnimationList()->FindAnimation(ZTString("q"), 0);
    ASSERT_TRUE(read && read->AsQuat());
    const auto& all = read->AsQuat()->GetKeys();
    ASSERT_EQ(all.size(), size_t(kKeys));
    // Key i must have time i + 1, the exact reverse of the order they were written in.
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i].time, double(i + 1));
}
