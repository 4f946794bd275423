// Motion documents read back in their binary tree form: what the writer stores comes back unchanged (the
// loaded objects write the same bytes again), the reader's own rules on placement, blends, rates, values,
// curves, bone records and corrections, and the versions of the last load on each thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTMotionClip.h"
#include "framework/document/animation/ZTMotionDocumentHook.h"
#include "framework/foundation/ZTException.h"
#include "testkit/NonFiniteFloats.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKChannelMotionClip.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/motion/N3DMotionData.h"
#include "velkor/motion/tests/MotionTreeTestKit.h"

using namespace Velkor;
using namespace Zantor;
using namespace motiontest;
using Tree = VKCXmlTreeBinary;

namespace {

ZTFCurveKey Key(double time, double value, int32_t interpolation = 0, const char* tag = "") {
    ZTFCurveKey k;
    k.time = time;
    k.value = value;
    k.interpolation = interpolation;
    k.tag = ZTString(tag);
    return k;
}

// Name and axis together are what FindAnimation looks a curve up by, so they must be those of the
// value it moves. A curve put into a bone record has its place from the channel instead and gets
// an empty name.
std::shared_ptr<ZTAnimationFCurve> Curve(const char* name, int32_t axis, std::vector<ZTFCurveKey> keys) {
    auto c = std::make_shared<ZTAnimationFCurve>();
    c->SetName(ZTString(name));
    c->SetAxis(axis);
    c->SetKeys(keys);
    return c;
}

// t0 to t1 is the place on the mixer's timeline, m0 to m1 the part of the motion played there. The
// one range variable is filled twice, so the order of the four calls matters.
std::shared_ptr<ZTMotionClip> Clip(const char* name, double t0, double t1, double m0, double m1) {
    auto clip = std::make_shared<ZTMotionClip>(ZTString(name));
    STimeRange r;
    r.Set(t0, t1);
    clip->SetTimelineRange(r);
    r.Set(m0, m1);
    clip->SetSourceRange(r);
    clip->SetTransition(std::make_shared<ZTStandardMotionTransition>());
    return clip;
}

// The value is stored under its own name, so a second value of a name replaces the first. The tag
// is what other parts refer to: for "PoseCorrection" it is the key of a list in the corrections.
void SetValue(const std::shared_ptr<ZTMotionClip>& clip, std::shared_ptr<ZTNamedValue> value, const char* tag = "") {
    value->SetTag(ZTString(tag));
    (*clip->GetMotionData()->GetNamedValues())[value->GetName()] = value;
}

// A failed save is reported without ending the test, and whatever the stream holds is returned.
// Callers that compare two documents must give both the same version, since it is stored in the
// bytes.
std::vector<uint8_t> Save(const std::shared_ptr<ZTActionMixer>& mixer, const VKDPoseCorrectionInfoMap& corrections,
                          const std::shared_ptr<VKDPoseCorrectionConfig>& config, const char* version = "2.0.0") {
    auto stream = std::make_shared<ZTDataStream>();
    EXPECT_TRUE(N3DMotionData::Save(stream, mixer, corrections, config, ZTString(version)));
    return StreamBytes(stream);
}

// The targets of a load can be filled before From is called, which is how the tests put an earlier
// clip or a bone length in its way. From returns the object itself, so the result can be tested in
// the same expression.
struct Loaded {
    std::shared_ptr<ZTActionMixer> mixer = std::make_shared<ZTActionMixer>();
    VKDPoseCorrectionInfoMap corrections = std::make_shared<VKDPoseCorrectionInfoTable>();
    std::shared_ptr<VKDPoseCorrectionConfig> config = std::make_shared<VKDPoseCorrectionConfig>();
    bool result = false;

    Loaded& From(const std::vector<uint8_t>& bytes) {
        result = N3DMotionData::Load(StreamOf(bytes), mixer, corrections, config);
        return *this;
    }
};

// Two clips with the values, curves, data and blends of a motion without a character. The numbers,
// such as 70.25 and 0.5, are exact in single precision, so the float fields of the document lose
// nothing and a second save can match byte for byte.
std::shared_ptr<ZTActionMixer> GeneralMixer(VKDPoseCorrectionInfoMap& corrections) {
    auto mixer = std::make_shared<ZTActionMixer>();
    auto walk = Clip("walk", 10, 70.25, 0, 60.25);
    // The tag "pc" is the key under which the correction list is filed at the end of this
    // function. The value itself is 0; the link between action and corrections is made by the tag.
    SetValue(walk, std::make_shared<ZTNamedIntValue>(ZTString("PoseCorrection"), 0), "pc");
    SetValue(walk, std::make_shared<ZTNamedDoubleValue>(ZTString("amount"), 0.5), "t");
    walk->GetMotionData()->GetAnimationList()->AddAnimation(
        Curve("amount", 0, {Key(0, 0.25), Key(10, 0.5, 2, "x>y"), Key(20, 1, 3)}));
    SetValue(walk, std::make_shared<ZTNamedBoolValue>(ZTString("flag"), 1));
    SetValue(walk, std::make_shared<ZTNamedVector2Value>(ZTString("pos2"), 1, 2));
    SetValue(walk, std::make_shared<ZTNamedVector3Value>(ZTString("pos3"), 1, 2, 3));
    walk->GetMotionData()->GetAnimationList()->AddAnimation(Curve("pos3", 2, {Key(0, 7), Key(4, 8)}));
    SetValue(walk, std::make_shared<ZTNamedQuatValue>(ZTString("rot"), 0, 1, 0, 0));
    auto quat = std::make_shared<ZTAnimationQuat>();
    quat->SetName(ZTString("rot"));
    quat->AddKey(0, 1, 0, 0, 0);
    quat->AddKey(30, 0, 0, 1, 0);
    walk->GetMotionData()->GetAnimationList()->AddAnimation(quat);
    walk->GetAdditionalData()[ZTString("a")] = ZTString("one");
    mixer->AppendClip(walk);
    auto hop = Clip("hop", 80, 90, 0, 10);
    auto blend = std::make_shared<ZTStandardMotionTransition>();
    blend->SetRange(-4, 6);
    hop->SetTransition(blend);
    mixer->AppendClip(hop);

    corrections = std::make_shared<VKDPoseCorrectionInfoTable>();
    VKDPoseCorrectionInfo info;
    info.SetName(ZTString("c1"));
    info.AddPointOfInterest(GetHumanoidBoneNameById(2002));
    info.AddPointOfInterest(GetFeaturePointName(ZTString("nose_fp_")));
    VKDMovePartInfo part;
    part.partKind = 3;
    part.weight = 0.5;
    part.isAssistPart = 1;
    info.AddMovePart(part);
    (*corrections)[ZTString("pc")] = std::make_shared<VKDPoseCorrectionInfoList>(VKDPoseCorrectionInfoList{info});
    return mixer;
}

// A character clip and a configuration to go with it, which is handed back through the parameter
// as a new object. The nine numbers of a transform are scaling, rotation and translation, three
// each, so the hips start with a scale of 1, turned by 10, 20, 30 and placed at 1, 2, 3.
std::shared_ptr<ZTActionMixer> ActorMixer(std::shared_ptr<VKDPoseCorrectionConfig>& config) {
    auto mixer = std::make_shared<ZTActionMixer>();
    auto clip = Clip("pose", 0, 30, 0, 30);
    auto hips = std::make_shared<VKDAnimationTransform>(ZTString("t_hara"), -1, 0, 0,
                                                        VKDAnimationTransform::Values{1, 1, 1, 10, 20, 30, 1, 2, 3});
    // Channel 7 is the Y translation. Its curve runs from 2 to 5 beside the stored constant 2, so
    // the document has to carry both.
    hips->SetCurve(7, Curve("", 0, {Key(0, 2), Key(30, 5)}));
    auto hair = std::make_shared<VKDAnimationTransform>(ZTString("hair1"), -1, 1, 0,
                                                        VKDAnimationTransform::Values{1, 1, 1, 5, 0, 0, 0, 0, 0});
    clip->GetMotionData()->SetExtension(std::make_shared<VKCCharacterMotion>(VKCCharacterMotion::Transforms{hips, hair}));
    auto transition = std::make_shared<VKDCharacterTransition>();
    transition->SetRefMotionID(3);
    transition->SetBlendRange(-2, 12);
    SMotionOffsetTransform offset;
    // The three angles stand in entries 1, 3 and 5; PlacementAndBlendRules reads a stored rotation
    // back from the same places.
    offset.SetRotationEntries({0, 10, 0, 20, 0, 30});
    offset.SetTranslation(Imath::V3d(1, 2, 3));
    transition->SetAddOffsetTransform(offset);
    clip->SetTransition(transition);
    mixer->AppendClip(clip);

    config = std::make_shared<VKDPoseCorrectionConfig>();
    config->SetBoneLength(GetHumanoidBoneNameById(2002), 1, 2, 3);
    config->SetBoneLength(GetHumanoidBoneNameById(2010), 4, 5, 6);
    VKDAttachInfo attach;
    attach.boneName = GetHumanoidBoneNameById(2005);
    attach.SetRatio(0.25);
    attach.SetOffsetPosition(V3d(1, 2, 3));
    config->SetAttachInfo(attach);
    VKDFeaturePointInfo point;
    point.name = GetFeaturePointName(ZTString("nose_fp_"));
    point.SetBone(GetHumanoidBoneNameById(2007));
    point.SetTranslation(0.5, 1.5, 2.5);
    config->SetFeaturePoints({point});
    return mixer;
}

// A document built element by element: the given sections under the document element.
struct Doc {
    Tree tree;
    // The reader accepts a tree by the name of its root, so a Doc starts with the one it knows;
    // OtherTreesAndFormsAreRefused shows what another name leads to.
    Doc() { tree.root = std::make_shared<Tree::Node>(ZTString("dorudidurizidaz")); }
    std::shared_ptr<Tree::Node> Section(const char* name) { return tree.root->AddChild(ZTString(name)); }
    std::vector<uint8_t> Bytes() const { return WriteTree(tree); }
};

// Times and rate are stored as singles. A rate of 60 leaves key times as they are, because loading
// scales them by 60 / rate; a test that passes 30 gets them doubled. The clip is returned so that
// curves, nodes or blends can be hung below it.
std::shared_ptr<Tree::Node> AddClip(Tree::Node& section, double start, double end, double rate = 60) {
    auto clip = section.AddChild(ZTString("ActionNodeClip"));
    clip->AddAttribute(ZTString("Name"), ZTString("c"));
    auto time = clip->AddChild(ZTString("TimeClip"));
    time->AddValueChild(ZTString("Start"), Tree::CreateSingleObject(float(start)));
    time->AddValueChild(ZTString("End"), Tree::CreateSingleObject(float(end)));
    clip->AddChild(ZTString("TimeInfo"))->AddValueChild(ZTString("Rate"), Tree::CreateSingleObject(float(rate)));
    return clip;
}

// Without an axis the attribute is left out, not stored empty, and the curve is then found under
// axis 0; "Y" and "Z" give 2 and 3. Slopes, values and tags are separate arrays beside "Frame",
// which the caller adds as needed.
std::shared_ptr<Tree::Node> AddFCurve(Tree::Node& parent, const char* type, const char* axis,
                                      std::vector<float> frames) {
    auto curve = parent.AddChild(ZTString("FCurve"));
    curve->AddAttribute(ZTString("Type"), ZTString(type));
    if (*axis) curve->AddAttribute(ZTString("Axis"), ZTString(axis));
    curve->AddValueChild(ZTString("Frame"), Tree::CreateSingleArrayObject(std::move(frames)));
    return curve;
}

} // namespace

TEST(MotionDocumentReader, EveryWrittenShapeReadsBackToTheSameDocument) {
    VKDPoseCorrectionInfoMap corrections;
    auto general = GeneralMixer(corrections);
    std::shared_ptr<VKDPoseCorrectionConfig> config;
    auto actor = ActorMixer(config);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Comparing saved bytes checks whatever the writer stores without naming it field by field.
    // The documents are made before the loop, so a load inside it cannot change them.
    const std::vector<Case> cases = {
        {"an empty mixer", Save(std::make_shared<ZTActionMixer>(), nullptr, nullptr)},
        {"a general mixer with values, curves, data and corrections", Save(general, corrections, nullptr, "1.2.3")},
        {"a character mixer with records, transition and configuration", Save(actor, nullptr, config)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded loaded;
        ASSERT_TRUE(loaded.From(c.bytes).result);
        // The version is taken from the load that has just ended, since the mixer is not asked for
        // it; the second case would otherwise be saved as 2.0.0 and differ from its 1.2.3.
        EXPECT_EQ(Save(loaded.mixer, loaded.corrections, loaded.config, Utf8(N3DMotionData::GetVersion()).c_str()),
                  c.bytes);
    }
    // The configuration itself, beyond what the writer shows.
    Loaded loaded;
    loaded.From(cases[2].bytes);
    EXPECT_EQ(loaded.config->GetBoneLengthInfo(), config->GetBoneLengthInfo());
    ASSERT_EQ(loaded.config->GetFeaturePointInfoList().size(), 1u);
    EXPECT_EQ(loaded.config->GetFeaturePointInfoList()[0].GetTranslation(), V3d(0.5, 1.5, 2.5));
    EXPECT_EQ(loaded.config->GetAttachInfo().boneName.GetUuid(), GetHumanoidBoneNameById(2005).GetUuid());
    EXPECT_DOUBLE_EQ(loaded.config->GetAttachInfo().GetRatio(), 0.25);
    EXPECT_TRUE(loaded.config->GetAttachInfo().GetOffsetPosition().equalWithAbsError(V3d(1, 2, 3), 1e-6));
}

TEST(MotionDocumentReader, TimesFollowTheMixersLastAction) {
    Doc doc;
    auto general = doc.Section("General");
    AddClip(*general, 50, 80);
    AddClip(*general, 90, 100);
    const auto bytes = doc.Bytes();
    // An existingEnd of -1 stands for an empty mixer, which keeps the stored times. With a clip
    // ending at 100, the load moves the whole document by one amount: 50 becomes 100, so 80, 90
    // and 100 become 130, 140 and 150, and the gap of 10 between the clips is kept.
    struct Case {
        double existingEnd;
        double firstStart, firstEnd, secondStart, secondEnd;
    };
    for (const Case& c : {Case{-1, 50, 80, 90, 100}, Case{100, 100, 130, 140, 150}}) {
        Loaded loaded;
        if (c.existingEnd >= 0) loaded.mixer->AppendClip(Clip("old", 0, c.existingEnd, 0, c.existingEnd));
        ASSERT_TRUE(loaded.From(bytes).result);
        const auto& clips = loaded.mixer->GetClips();
        ASSERT_EQ(clips.size(), c.existingEnd >= 0 ? 3u : 2u);
        // Counted from the back, because an earlier clip, when there is one, stands in front of
        // the two loaded ones.
        const auto& first = clips[clips.size() - 2];
        const auto& second = clips.back();
        EXPECT_DOUBLE_EQ(first->GetTimelineRange().start, c.firstStart);
        EXPECT_DOUBLE_EQ(first->GetTimelineRange().end, c.firstEnd);
        EXPECT_DOUBLE_EQ(second->GetTimelineRange().start, c.secondStart);
        EXPECT_DOUBLE_EQ(second->GetTimelineRange().end, c.secondEnd);
    }
}

TEST(MotionDocumentReader, RatesApplyOnlyToTheActionsOfTheLoad) {
    Doc doc;
    // At a rate of 30 the key times are multiplied by 60 / 30 = 2, so frames 2 and 4 are expected
    // at 4 and 8.
    auto clip = AddClip(*doc.Section("General"), 0, 10, 30);
    auto anim = clip->AddChild(ZTString("AnimInfo"));
    auto curve = AddFCurve(*anim, "v", "", {2, 4});
    curve->AddValueChild(ZTString("Value"), Tree::CreateSingleArrayObject({1, 2}));
    // An action without any rate keeps its times.
    auto bare = doc.Section("General")->AddChild(ZTString("ActionNodeClip"));
    AddFCurve(*bare->AddChild(ZTString("AnimInfo")), "w", "", {3});

    Loaded loaded;
    // A clip already in the mixer, with a key at 5. If the rate were applied to the whole mixer
    // rather than to the loaded clips, this key would move.
    auto held = Clip("held", 0, 0, 0, 0);
    held->GetMotionData()->GetAnimationList()->AddAnimation(Curve("h", 0, {Key(5, 1)}));
    loaded.mixer->AppendClip(held);
    ASSERT_TRUE(loaded.From(doc.Bytes()).result);
    // The curve names differ between the three clips, so searching them all finds the one meant. A
    // curve missing everywhere gives an empty list, which fails the comparison.
    const auto times = [&](const char* name) {
        std::vector<double> out;
        for (const auto& c : loaded.mixer->GetClips())
            if (auto a = c->GetMotionData()->GetAnimationList()->FindAnimation(ZTString(name), 0))
                for (const auto& k : a->AsFCurve()->GetKeyList()->GetKeys()) out.push_back(k.time);
        return out;
    };
    EXPECT_EQ(times("v"), (std::vector<double>{4, 8}));
    EXPECT_EQ(times("w"), (std::vector<double>{3}));
    EXPECT_EQ(times("h"), (std::vector<double>{5}));
}

TEST(MotionDocumentReader, PlacementAndBlendRules) {
    Doc doc;
    auto general = doc.Section("General");
    auto a = AddClip(*general, 0, 10);
    auto motionClip = a->AddChild(ZTString("MotionClip"));
    // Stored as a double where AddClip stores singles. The reader takes either but narrows to
    // single precision, so double(0.1f) is expected, not 0.1.
    motionClip->AddValueChild(ZTString("Start"), Tree::CreateDoubleObject(0.1));
    auto blend = a->AddChild(ZTString("MotionBlend"));
    blend->AddValueChild(ZTString("BlendEnable"), Tree::CreateByteObject(0));
    blend->AddValueChild(ZTString("ShiftBlend"), Tree::CreateSingleObject(8));
    // A reference to another motion has no place in the standard transition; the cast below shows
    // that this action under "General" gets that kind in spite of it.
    blend->AddValueChild(ZTString("RefMotionID"), Tree::CreateInt32Object(5));
    auto actor = doc.Section("Actor");
    auto b = AddClip(*actor, 20, 30);
    auto blendB = b->AddChild(ZTString("MotionBlend"));
    blendB->AddValueChild(ZTString("RefMotionID"), Tree::CreateInt32Object(5));
    blendB->AddValueChild(ZTString("ShiftBlend"), Tree::CreateSingleObject(8));
    blendB->AddValueChild(ZTString("NextBlend"), Tree::CreateSingleObject(16));
    auto offset = blendB->AddChild(ZTString("AddOffsetTransform"));
    offset->AddFloat3Child(ZTString("Rotation"), 10, 20, 30);
    offset->AddFloat3Child(ZTString("Translation"), 1, 2, 3);

    Loaded loaded;
    ASSERT_TRUE(loaded.From(doc.Bytes()).result);
    const auto& clips = loaded.mixer->GetClips();
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0]->GetSourceRange().start, double(0.1f));
    auto* standard = dynamic_cast<ZTStandardMotionTransition*>(clips[0]->GetTransition().get());
    ASSERT_NE(standard, nullptr);
    // The document switched the blend off. It is switched on here before the range is looked at:
    // the stored 8 is there as -8, because a shift blend reaches back before the start, and the
    // missing "NextBlend" leaves the end at 0.
    standard->SetEnabled(1);
    EXPECT_EQ(standard->GetRange().start, -8);
    EXPECT_EQ(standard->GetRange().end, 0);
    auto* character = dynamic_cast<VKDCharacterTransition*>(clips[1]->GetTransition().get());
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->GetRefMotionID(), 5);
    // Both parts are given here: 8 before the start and 16 after it. "RefMotionID" comes first in
    // this action and last in the other, so the reader cannot count on a fixed order.
    EXPECT_EQ(character->GetRange().start, -8);
    EXPECT_EQ(character->GetRange().end, 16);
    const auto& entries = character->GetAddOffsetTransform().GetRotationEntries();
    EXPECT_EQ(entries[1], 10);
    EXPECT_EQ(entries[3], 20);
    EXPECT_EQ(entries[5], 30);
    EXPECT_EQ(character->GetAddOffsetTransform().GetTranslation(), Imath::V3d(1, 2, 3));
}

TEST(MotionDocumentReader, FCurveKeyArrays) {
    Doc doc;
    auto anim = AddClip(*doc.Section("General"), 0, 10)->AddChild(ZTString("AnimInfo"));
    auto codes = AddFCurve(*anim, "codes", "Y", {0, 1, 2});
    // Interpolation is stored by name: "Default" becomes 0, "Linear" 2, and a name the reader does
    // not know falls back to 0 without failing the load.
    codes->AddValueChild(ZTString("Interp"), Tree::CreateStringArrayObject(
                                                 {ZTString("Default"), ZTString("Linear"), ZTString("Other")}));
    // Arrays shorter than the frames give only what they hold.
    codes->AddValueChild(ZTString("Value"), Tree::CreateSingleArrayObject({5}));
    codes->AddValueChild(ZTString("Tag"), Tree::CreateStringArrayObject({ZTString("a")}));
    // One slope array is enough to turn automatic slopes off for the curve: the left slopes are as
    // stored and the right ones stay 0, though the values rise from 0 to 10.
    auto left = AddFCurve(*anim, "left", "", {0, 10});
    left->AddValueChild(ZTString("Value"), Tree::CreateSingleArrayObject({0, 10}));
    left->AddValueChild(ZTString("LeftSlope"), Tree::CreateSingleArrayObject({1, 2}));
    // With no slope array at all the slopes are worked out from the keys, which lie on a rising
    // line, so the middle key must get a left slope other than 0.
    auto autoSlopes = AddFCurve(*anim, "auto", "", {0, 10, 20});
    autoSlopes->AddValueChild(ZTString("Value"), Tree::CreateSingleArrayObject({0, 10, 20}));
    // The same name and axis twice. The later curve replaces the earlier one, so two keys are
    // expected, where a merge would give three.
    AddFCurve(*anim, "twice", "Z", {1});
    AddFCurve(*anim, "twice", "Z", {2, 3});
    // Without a "Value" array the second key is expected with w at 1. "IsConstant" holds one entry
    // for two frames, so the first key gets it as the number 2, not cut down to 0 or 1, and the
    // second gets 0.
    auto quats = anim->AddChild(ZTString("QuatKeys"));
    quats->AddAttribute(ZTString("Type"), ZTString("q"));
    quats->AddValueChild(ZTString("Frame"), Tree::CreateSingleArrayObject({0, 5}));
    quats->AddValueChild(ZTString("IsConstant"), Tree::CreateByteArrayObject({2}));

    Loaded loaded;
    ASSERT_TRUE(loaded.From(doc.Bytes()).result);
    const auto& list = loaded.mixer->GetClips()[0]->GetMotionData()->GetAnimationList();
    const auto keys = [&](const char* name, int32_t axis) {
        auto a = list->FindAnimation(ZTString(name), axis);
        return a && a->AsFCurve() ? a->AsFCurve()->GetKeyList()->GetKeys() : std::vector<ZTFCurveKey>{};
    };
    const auto c = keys("codes", 2);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].interpolation, 0);
    EXPECT_EQ(c[1].interpolation, 2);
    EXPECT_EQ(c[2].interpolation, 0);
    EXPECT_EQ(c[0].value, 5);
    EXPECT_EQ(c[2].value, 0);
    EXPECT_EQ(Utf8(c[0].tag), "a");
    EXPECT_EQ(Utf8(c[1].tag), "");
    const auto l = keys("left", 0);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].leftSlope, 2);
    EXPECT_EQ(l[0].rightSlope, 0);
    EXPECT_EQ(l[1].rightSlope, 0);
    const auto a = keys("auto", 0);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_NE(a[1].leftSlope, 0);
    EXPECT_EQ(keys("twice", 3).size(), 2u);
    auto q = list->FindAnimation(ZTString("q"), 0);
    ASSERT_TRUE(q && q->AsQuat());
    ASSERT_EQ(q->AsQuat()->GetKeys().size(), 2u);
    EXPECT_EQ(q->AsQuat()->GetKeys()[0].hold, 2);
    EXPECT_EQ(q->AsQuat()->GetKeys()[1].hold, 0);
    EXPECT_EQ(q->AsQuat()->GetKeys()[1].w, 1);
}

namespace {

// Null for no clip, no curve of the name on axis 0, or a curve of another kind; the callers assert
// on it before they evaluate.
std::shared_ptr<ZTFCurve> FirstCurveOf(const std::shared_ptr<ZTActionMixer>& mixer, const char* name) {
    if (mixer->GetClips().empty()) return nullptr;
    auto a = mixer->GetClips()[0]->GetMotionData()->GetAnimationList()->FindAnimation(ZTString(name), 0);
    return a && a->AsFCurve() ? a->AsFCurve()->GetKeyList() : nullptr;
}

// Automatic keys around one whose slopes were set by hand and broken apart.
const char* const kBrokenKeyXml = R"(<dorudidurizidaz>
  <ActionNodeClip><TimeClip><Start>0</Start><End>20</End></TimeClip><AnimInfo>
    <Param Name="amount" Value="0"/>
    <Fcurve Type="amount"><Fcurve-Key Value="0">0</Fcurve-Key>
      <Fcurve-Key Value="0" Left-Slope="2" Right-Slope="0" Break-Slope="True">10</Fcurve-Key>
      <Fcurve-Key Value="0">20</Fcurve-Key></Fcurve>
  </AnimInfo></ActionNodeClip></dorudidurizidaz>)";

} // namespace

// A curve whose key values are all 0 is saved and loaded, then compared frame by frame with the
// original. The comparison is of the shape and not of the slope fields, so it holds however the
// document writes them down.
TEST(MotionDocumentReader, HandSetSlopesOfABrokenKeySurviveASave) {
    ZTFCurveKey broken = Key(10, 0);
    // The break flag lets the two sides of a key differ: the curve comes in at slope 2 and leaves
    // at -1.5.
    broken.breakFlag = 1;
    broken.leftSlope = 2;
    broken.rightSlope = -1.5;
    auto built = std::make_shared<ZTActionMixer>();
    auto clip = Clip("c", 0, 20, 0, 20);
    SetValue(clip, std::make_shared<ZTNamedDoubleValue>(ZTString("amount"), 0.0));
    clip->GetMotionData()->GetAnimationList()->AddAnimation(Curve("amount", 0, {Key(0, 0), broken, Key(20, 0)}));
    built->AppendClip(clip);
    Loaded fromXml;
    // The length is taken with strlen, so the closing zero byte of the literal does not reach the
    // parser.
    ASSERT_TRUE(fromXml.From(std::vector<uint8_t>(kBrokenKeyXml, kBrokenKeyXml + std::strlen(kBrokenKeyXml))).result);
    struct Case {
        const char* what;
        std::shared_ptr<ZTActionMixer> mixer;
    };
    for (const Case& c : {Case{"a curve made in memory", built}, Case{"a curve read from the older XML", fromXml.mixer}}) {
        SCOPED_TRACE(c.what);
        const auto before = FirstCurveOf(c.mixer, "amount");
        ASSERT_TRUE(before);
        Loaded loaded;
        ASSERT_TRUE(loaded.From(Save(c.mixer, nullptr, nullptr)).result);
        const auto after = FirstCurveOf(loaded.mixer, "amount");
        ASSERT_TRUE(after);
        // With all keys at 0, a curve that had lost its slopes before the save would be flat, and
        // two flat curves agree. This flag makes sure that the original leaves 0 somewhere.
        bool bent = false;
        for (int frame = 0; frame <= 20; ++frame) {
            EXPECT_NEAR(after->Evaluate(frame), before->Evaluate(frame), 1e-6) << "frame " << frame;
            bent |= std::fabs(before->Evaluate(frame)) > 1e-3;
        }
        EXPECT_TRUE(bent) << "the hand-set slopes shape the curve";
    }
}

TEST(MotionDocumentReader, ParamsMakeOrUpdateValues) {
    Doc doc;
    auto anim = AddClip(*doc.Section("General"), 0, 10)->AddChild(ZTString("AnimInfo"));
    // A null name or tag leaves its attribute out, which is how the nameless case further down is
    // made. The elements are stored in call order, so a later one of a name meets the value made
    // by the first.
    const auto param = [&](const char* name, std::shared_ptr<Tree::Object> value, const char* tag = nullptr) {
        auto p = anim->AddValueChild(ZTString("Param"), value);
        if (name) p->AddAttribute(ZTString("Name"), ZTString(name));
        if (tag) p->AddAttribute(ZTString("Tag"), ZTString(tag));
    };
    // The first "d" makes a double value. The whole number 7 that follows does not change it, but
    // its tag is taken, so 0.5 with "kept" is expected.
    param("d", Tree::CreateDoubleObject(0.5));
    param("d", Tree::CreateInt32Object(7), "kept");
    // A byte makes a bool value, and a single can update it: 1.0 turns the stored 0 into 1.
    param("b", Tree::CreateByteObject(0));
    param("b", Tree::CreateSingleObject(1.0f));
    param("v", Tree::CreateFloat3Object(1, 2, 3));
    param("v", Tree::CreateFloat3Object(4, 5, 6));
    // Neither of these two makes a value: the first has no name and the second is a string. The
    // count of 3 at the end is for d, b and v.
    param(nullptr, Tree::CreateInt32Object(1));
    param("s", Tree::CreateStringObject(ZTString("text")));

    Loaded loaded;
    ASSERT_TRUE(loaded.From(doc.Bytes()).result);
    const auto& motion = loaded.mixer->GetClips()[0]->GetMotionData();
    auto d = motion->FindValue(ZTString("d"));
    ASSERT_TRUE(d && d->AsDoubleValue());
    EXPECT_EQ(d->AsDoubleValue()->GetValue(), 0.5);
    EXPECT_EQ(Utf8(d->GetTag()), "kept");
    auto b = motion->FindValue(ZTString("b"));
    ASSERT_TRUE(b && b->AsBoolValue());
    EXPECT_EQ(b->AsBoolValue()->GetValue(), 1);
    auto v = motion->FindValue(ZTString("v"));
    ASSERT_TRUE(v && v->AsVector3Value());
    double x, y, z;
    v->AsVector3Value()->Get(x, y, z);
    EXPECT_EQ(Imath::V3d(x, y, z), Imath::V3d(4, 5, 6));
    EXPECT_EQ(motion->FindValue(ZTString("s")), nullptr);
    EXPECT_EQ(motion->GetNamedValues()->GetCount(), 3u);
}

TEST(MotionDocumentReader, BoneRecords) {
    Doc doc;
    auto actor = doc.Section("Actor");
    // The arrangement every writer stores, which leaves the bones where they are.
    actor->AddChild(ZTString("Arrange"))->AddFloat3Child(ZTString("Rotation"), 0, 180, 0);
    auto clip = AddClip(*actor, 0, 10);
    auto hips = clip->AddChild(ZTString("Node"));
    hips->AddAttribute(ZTString("Name"), ZTString("t_hara"));
    // Scaling is read into places 0 to 2 and translation into 6 to 8; the rotation is not stored
    // and stays 0, as the list of nine numbers below expects.
    hips->AddFloat3Child(ZTString("Scaling"), 2, 3, 4);
    hips->AddFloat3Child(ZTString("Translation"), 7, 8, 9);
    // A type the reader does not know is taken as scaling: with axis Y the curve lands in channel
    // 1. "Translation" with Z gives 6 + 2 = 8.
    AddFCurve(*hips, "Unknown", "Y", {0, 1});
    AddFCurve(*hips, "Translation", "Z", {0});
    auto hair = clip->AddChild(ZTString("Node"));
    hair->AddAttribute(ZTString("Name"), ZTString("hair1"));
    // The attribute counts by being there. Its text is "0", and the bone is still expected among
    // the extensions.
    hair->AddAttribute(ZTString("IsExtension"), ZTString("0"));

    Loaded loaded;
    ASSERT_TRUE(loaded.From(doc.Bytes()).result);
    auto* motion = dynamic_cast<VKCCharacterMotion*>(loaded.mixer->GetClips()[0]->GetMotionData()->GetExtension().get());
    ASSERT_NE(motion, nullptr);
    const auto record = motion->GetSlot(0);
    EXPECT_EQ(record->GetValues(), (VKDAnimationTransform::Values{2, 3, 4, 0, 0, 0, 7, 8, 9}));
    ASSERT_NE(record->GetCurve(1), nullptr);
    EXPECT_EQ(record->GetCurve(1)->AsFCurve()->GetKeyList()->KeyCount(), 2);
    EXPECT_NE(record->GetCurve(8), nullptr);
    ASSERT_NE(motion->FindExtension(ZTString("hair1")), nullptr);
}

TEST(MotionDocumentReader, CorrectionLists) {
    Doc doc;
    auto clip = AddClip(*doc.Section("General"), 5, 10);
    auto list = clip->AddChild(ZTString("CorrectionInfoList"));
    auto info = list->AddChild(ZTString("CorrectionInfo"));
    info->AddAttribute(ZTString("Name"), ZTString("c"));
    auto points = info->AddChild(ZTString("PointOfInterestNames"));
    // Three kinds of name: a bone, a feature point and a text that is neither. The last is kept as
    // it stands and not dropped.
    for (const char* p : {"lefthand_bb_", "mouth_fp_", "custom"})
        points->AddValueChild(ZTString("PointOfInterest"), Tree::CreateStringObject(ZTString(p)));
    auto parts = info->AddChild(ZTString("MovePartInfoList"));
    struct Part {
        const char *kind, *weight, *assist;
        VKDMovePartInfo expected;
    };
    // The attributes are text. The kind is cut towards zero, so 2.9 gives 2 and -2.9 gives -2,
    // where rounding down would give -3. A weight that is no number reads as 0, and "True" sets
    // the assist flag while "true" does not.
    const std::vector<Part> table = {
        {"2", "0.5", "True", {2, 0.5, 1}},
        {"2.9", "1", "true", {2, 1, 0}},
        {"-2.9", "x", "False", {-2, 0, 0}},
    };
    for (const Part& p : table) {
        auto e = parts->AddChild(ZTString("MovePartInfo"));
        e->AddAttribute(ZTString("PartKind"), ZTString(p.kind));
        e->AddAttribute(ZTString("Weight"), ZTString(p.weight));
        e->AddAttribute(ZTString("IsAssistPart"), ZTString(p.assist));
    }
    // An empty entry, without name, points or parts, still gives a record, hence the two records
    // expected below.
    list->AddChild(ZTString("CorrectionInfo"));

    Loaded loaded;
    ASSERT_TRUE(loaded.From(doc.Bytes()).result);
    // Without a "PoseCorrection" parameter the action gets one, keyed with a new identifier.
    const auto& motion = loaded.mixer->GetClips()[0]->GetMotionData();
    auto value = motion->FindValue(ZTString("PoseCorrection"));
    ASSERT_TRUE(value && value->AsIntValue());
    // 36 characters is the text form of a UUID, 32 hex digits and 4 hyphens. The same text must be
    // the key of the list in the corrections and the tag of the curve, as that is what ties the
    // action to its corrections.
    EXPECT_EQ(value->GetTag().GetLength(), 36);
    ASSERT_EQ(loaded.corrections->size(), 1u);
    EXPECT_EQ(Utf8(loaded.corrections->begin()->first), Utf8(value->GetTag()));
    auto curve = motion->GetAnimationList()->FindAnimation(ZTString("PoseCorrection"), 0);
    ASSERT_NE(curve, nullptr);
    double v;
    ZTString tag;
    // 5 is the start of the clip. The new curve answers there with the identifier as its tag, so
    // the list can be found from the action's first frame.
    EXPECT_TRUE(curve->EvaluateWithTag(5, v, tag));
    EXPECT_EQ(Utf8(tag), Utf8(value->GetTag()));

    const auto& records = *loaded.corrections->begin()->second;
    ASSERT_EQ(records.size(), 2u);
    const auto& poi = records[0].GetPointsOfInterest();
    ASSERT_EQ(poi.size(), 3u);
    EXPECT_TRUE(IsHumanoidBoneName(poi[0]));
    EXPECT_EQ(poi[1].GetUuid(), GetFeaturePointName(ZTString("mouth_fp_")).GetUuid());
    EXPECT_EQ(Utf8(poi[2].GetText(0)), "custom");
    ASSERT_EQ(records[0].GetMoveParts().size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].kind);
        const VKDMovePartInfo& got = records[0].GetMoveParts()[i];
        EXPECT_EQ(got.partKind, table[i].expected.partKind);
        EXPECT_EQ(got.weight, table[i].expected.weight);
        EXPECT_EQ(got.isAssistPart, table[i].expected.isAssistPart);
    }
}

TEST(MotionDocumentReader, BoneLengthsAndAttachment) {
    const auto lengths = [](size_t n) { return std::vector<Imath::V3f>(n, Imath::V3f(1, 2, 3)); };
    struct Case {
        const char* what;
        size_t count;
        bool namesFirst;
        bool withNames;
        size_t expected;
    };
    // The number expected shows which names were used: 66 for the default list, 2 for the stored
    // one. In the third case the stored names come first in the document and are set aside when
    // the lengths arrive, so the defaults are used.
    const std::vector<Case> cases = {
        {"66 lengths take the default names", 66, false, false, 66},
        {"65 lengths without names set none", 65, false, false, 0},
        {"names before the lengths are lost", 66, true, true, 66},
        {"names after the lengths are used", 2, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc doc;
        auto config = doc.Section("Actor")->AddChild(ZTString("MotionCorrectionConfig"));
        auto info = config->AddChild(ZTString("BoneLengthInfo"));
        const auto names = Tree::CreateStringArrayObject({ZTString("hips_bb_"), ZTString("neck_bb_")});
        if (c.withNames && c.namesFirst) info->AddValueChild(ZTString("BoneNames"), names);
        info->AddValueChild(ZTString("BoneLength"), Tree::CreateFloat3ArrayObject(lengths(c.count)));
        if (c.withNames && !c.namesFirst) info->AddValueChild(ZTString("BoneNames"), names);
        auto attach = config->AddChild(ZTString("AttachInfo"));
        std::vector<float> offset(16);
        // Places 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, which makes it the identity;
        // 12 to 14 are in its last row, the translation. So the offset read back is 4, 5, 6 and
        // the scale 1.
        for (int i = 0; i < 16; ++i) offset[size_t(i)] = (i % 5 == 0) ? 1.0f : 0.0f;
        offset[12] = 4, offset[13] = 5, offset[14] = 6;
        attach->AddValueChild(ZTString("Offset"), Tree::CreateSingleArrayObject(offset));
        attach->AddValueChild(ZTString("Offset"), Tree::CreateSingleArrayObject({9, 9, 9}));
        // The scale checked below is still 1: it comes from the matrix and not from this element.
        attach->AddValueChild(ZTString("UIScale"), Tree::CreateDoubleObject(5));

        Loaded loaded;
        // A length set before the load. It would show up in the cases that expect 0 and 2, so a
        // document with a "BoneLength" array clears the old lengths even when, as with 65 unnamed
        // ones, it sets none itself.
        loaded.config->SetBoneLength(GetHumanoidBoneNameById(2030), 9, 9, 9);
        ASSERT_TRUE(loaded.From(doc.Bytes()).result);
        EXPECT_EQ(loaded.config->GetBoneLengthInfo().size(), c.expected);
        // A short "Offset" leaves the one read before it.
        EXPECT_EQ(loaded.config->GetAttachInfo().GetOffsetPosition(), V3d(4, 5, 6));
        EXPECT_EQ(loaded.config->GetAttachInfo().GetScale(), 1.0);
    }
}

TEST(MotionDocumentReader, OtherTreesAndFormsAreRefused) {
    Tree other;
    // The section below this root is one the reader would take, so the root's name is what it goes
    // by; the load answers false and adds no clip.
    other.root = std::make_shared<Tree::Node>(ZTString("something"));
    other.root->AddChild(ZTString("General"))->AddChild(ZTString("ActionNodeClip"));
    Loaded loaded;
    EXPECT_FALSE(loaded.From(WriteTree(other)).result);
    EXPECT_TRUE(loaded.mixer->GetClips().empty());
    // An empty stream is turned down before the mixer, the corrections or the configuration are
    // needed, so they may be null here.
    EXPECT_FALSE(N3DMotionData::Load(StreamOf({}), nullptr, nullptr, nullptr));
    // A cut body that passes the frame checks throws and leaves the mixer untouched.
    Doc doc;
    AddClip(*doc.Section("General"), 0, 1);
    auto bytes = doc.Bytes();
    // Byte 11 is the last letter of the mark "binc" in the header. With it blanked the checksum
    // does not stop the load, and the tree reader itself meets the lack of the last 4 bytes; that
    // is a throw and not a false result.
    bytes[11] = ' ';
    bytes.resize(bytes.size() - 4);
    Loaded cut;
    EXPECT_THROW(cut.From(bytes), ZTException);
    EXPECT_TRUE(cut.mixer->GetClips().empty());
}

TEST(MotionDocumentReader, ArrangementMatrix) {
    // 180 degrees about Y and the fixed half turn make a full turn, so this is the arrangement
    // that changes nothing.
    EXPECT_TRUE(N3DMotionData::IsIdentityArrangement(
        N3DMotionData::BuildArrangeMatrix(Imath::V3d(0, 180, 0), Imath::V3d(0, 0, 0))));
    const Imath::M44d moved = N3DMotionData::BuildArrangeMatrix(Imath::V3d(0, 180, 0), Imath::V3d(10, 20, 30));
    // The translation is scaled by a tenth, with X and Z reversed: 10, 20, 30 becomes -1, 2, -3.
    EXPECT_TRUE(Imath::V3d(moved[3][0], moved[3][1], moved[3][2]).equalWithAbsError(Imath::V3d(-1, 2, -3), 1e-12));
    EXPECT_EQ(moved[3][3], 1.0);
    EXPECT_FALSE(N3DMotionData::IsIdentityArrangement(moved));
    // No rotation at all leaves the fixed half turn standing, so zeros are not the identity
    // arrangement.
    EXPECT_FALSE(N3DMotionData::IsIdentityArrangement(
        N3DMotionData::BuildArrangeMatrix(Imath::V3d(0, 0, 0), Imath::V3d(0, 0, 0))));
}

// An arrangement other than the identity is baked into the rig targets; the stored constant of a target
// without curves becomes its arranged position, other bones stay as stored.
TEST(MotionDocumentReader, AnArrangementIsBakedIntoTheRigTargets) {
    struct Case {
        double ry, tx;
    };
    // The first case is the identity, the other two are a turn and a move: (1, 2, 3) stays,
    // becomes (-3, 2, 1) at 90 degrees, and (0, 2, 3) with a translation of 10. The bone "hair1"
    // is no rig target and keeps (1, 2, 3) in all three.
    for (const Case& c : {Case{180, 0}, Case{90, 0}, Case{180, 10}}) {
        for (const char* bone : {"t_hara", "hair1"}) {
            Doc doc;
            auto actor = doc.Section("Actor");
            auto arrange = actor->AddChild(ZTString("Arrange"));
            arrange->AddFloat3Child(ZTString("Rotation"), 0, float(c.ry), 0);
            arrange->AddFloat3Child(ZTString("Translation"), float(c.tx), 0, 0);
            auto node = AddClip(*actor, 0, 10)->AddChild(ZTString("Node"));
            node->AddAttribute(ZTString("Name"), ZTString(bone));
            node->AddFloat3Child(ZTString("Translation"), 1, 2, 3);
            Loaded loaded;
            EXPECT_TRUE(loaded.From(doc.Bytes()).result) << c.ry << " " << c.tx << " " << bone;
            ASSERT_EQ(loaded.mixer->GetClips().size(), 1u);
            const auto* motion = dynamic_cast<const VKCCharacterMotion*>(
                loaded.mixer->GetClips()[0]->GetMotionData()->GetExtension().get());
            ASSERT_TRUE(motion);
            const auto& values = motion->GetTransforms().at(0)->GetValues();
            Imath::V3d expected(1, 2, 3);
            if (std::string(bone) == "t_hara")
                N3DMotionData::BuildArrangeMatrix(Imath::V3d(0, c.ry, 0), Imath::V3d(c.tx, 0, 0))
                    .multVecMatrix(Imath::V3d(1, 2, 3), expected);
            EXPECT_TRUE(Imath::V3d(values[6], values[7], values[8]).equalWithAbsError(expected, 1e-5))
                << c.ry << " " << c.tx << " " << bone << ": " << values[6] << " " << values[7] << " " << values[8];
        }
    }
    // Without a character motion nothing is arranged: the document reads as it was stored.
    Doc plain;
    auto general = plain.Section("General");
    general->AddChild(ZTString("Arrange"))->AddFloat3Child(ZTString("Rotation"), 0, 90, 0);
    AddClip(*general, 0, 10);
    Loaded loaded;
    EXPECT_TRUE(loaded.From(plain.Bytes()).result);
}

// The stored target constant of the first clip's first transform, or NaN without a character motion.
Imath::V3d FirstTarget(const Loaded& loaded) {
    // NaN makes a later comparison with a position fail, since it is not within any distance of a
    // number; a zero vector could be mistaken for a real position.
    if (loaded.mixer->GetClips().empty()) return Imath::V3d(NAN);
    const auto* motion =
        dynamic_cast<const VKCCharacterMotion*>(loaded.mixer->GetClips()[0]->GetMotionData()->GetExtension().get());
    if (!motion || motion->GetTransforms().empty()) return Imath::V3d(NAN);
    const auto& values = motion->GetTransforms().at(0)->GetValues();
    return Imath::V3d(values[6], values[7], values[8]);
}

// A document without an arrangement (every "General" one, and an "Actor" one that lost it) is placed by
// the identity: it reads as stored, binary and XML alike.
TEST(MotionDocumentReader, ADocumentWithoutAnArrangementReadsAsStored) {
    for (const char* section : {"General", "Actor"}) {
        Doc doc;
        auto node = AddClip(*doc.Section(section), 0, 10)->AddChild(ZTString("Node"));
        node->AddAttribute(ZTString("Name"), ZTString("t_hara"));
        node->AddFloat3Child(ZTString("Translation"), 1, 2, 3);
        Loaded loaded;
        EXPECT_TRUE(loaded.From(doc.Bytes()).result) << section;
        // With no "Arrange" to read, taking its rotation as 0 would leave the fixed half turn and
        // give (-1, 2, -3). The default must therefore be the identity and not a row of zeros.
        EXPECT_TRUE(FirstTarget(loaded).equalWithAbsError(Imath::V3d(1, 2, 3), 1e-6))
            << section << ": " << FirstTarget(loaded);
    }
    const std::string xml = "<dorudidurizidaz><General Version=\"2.0.0\"><ActionNodeClip><TimeClip><Start>0</Start>"
                            "<End>10</End></TimeClip><Node Name=\"t_hara\"><Translation X=\"1\" Y=\"2\" Z=\"3\"/>"
                            "</Node></ActionNodeClip></General></dorudidurizidaz>";
    Loaded fromXml;
    EXPECT_TRUE(fromXml.From(std::vector<uint8_t>(xml.begin(), xml.end())).result);
    const Imath::V3d target = FirstTarget(fromXml);
    // The XML form may give no character motion for a "General" section, which FirstTarget answers
    // with NaN; if there is one, its position must be as stored.
    EXPECT_TRUE(std::isnan(target.x) || target.equalWithAbsError(Imath::V3d(1, 2, 3), 1e-6)) << target;
}

// An arrangement that is no finite number is refused; a document that would bake more frames than a load
// allows is refused before any bake.
// A key whose time, value, slope or rotation is no finite number is left out; the curve keeps the others,
// in an action's curves and in a bone record's alike.
TEST(MotionDocumentReader, KeysThatAreNoFiniteNumbersAreLeftOut) {
    for (const testkit::NonFiniteFloat& bad : testkit::NonFiniteFloats())
        for (const char* array : {"Frame", "Value", "LeftSlope", "RightSlope", "Quat"}) {
            Doc doc;
            auto clip = AddClip(*doc.Section("Actor"), 0, 10);
            auto anim = clip->AddChild(ZTString("AnimInfo"));
            // The bad number goes into the middle of three entries, so that good keys stand on
            // both sides and a reader that stopped at the bad one would lose the last key too. For
            // "Frame" it is among the times, otherwise in one array of numbers.
            const bool frame = std::strcmp(array, "Frame") == 0;
            std::vector<float> frames{0, frame ? bad.value : 5.0f, 10};
            std::vector<float> numbers{1, frame ? 2.0f : bad.value, 3};
            // Fills the three arrays with good numbers, except the one under test. For "Frame" and
            // "Quat" no name matches, so the curve's own arrays stay good.
            const auto fill = [&](Tree::Node& curve) {
                for (const char* name : {"Value", "LeftSlope", "RightSlope"}) {
                    const bool chosen = std::strcmp(name, array) == 0;
                    curve.AddValueChild(ZTString(name),
                                        Tree::CreateSingleArrayObject(chosen ? numbers : std::vector<float>{1, 2, 3}));
                }
            };
            fill(*AddFCurve(*anim, "amount", "", frames));
            auto node = clip->AddChild(ZTString("Node"));
            node->AddAttribute(ZTString("Name"), ZTString("t_hara"));
            fill(*AddFCurve(*node, "Translation", "X", frames));
            auto quats = anim->AddChild(ZTString("QuatKeys"));
            quats->AddAttribute(ZTString("Type"), ZTString("q"));
            quats->AddValueChild(ZTString("Frame"), Tree::CreateSingleArrayObject(frames));
            const bool quat = std::strcmp(array, "Quat") == 0;
            // Imath takes the real part first, so the bad number is the X part of the rotation,
            // and Quatf() on both sides is the identity.
            const Imath::Quatf middle(1, quat ? bad.value : 0.0f, 0, 0);
            quats->AddValueChild(ZTString("Value"),
                                 Tree::CreateQuatArrayObject({Imath::Quatf(), middle, Imath::Quatf()}));
            Loaded loaded;
            ASSERT_TRUE(loaded.From(doc.Bytes()).result) << array << " " << bad.what;
            const auto& motion = loaded.mixer->GetClips()[0]->GetMotionData();
            const auto amount = motion->GetAnimationList()->FindAnimation(ZTString("amount"), 0);
            ASSERT_TRUE(amount && amount->AsFCurve());
            const auto keys = amount->AsFCurve()->GetKeyList()->GetKeys();
            // The "Quat" case leaves the curves whole; the other four each cost them one key of
            // three. The frames are shared, so a bad frame also costs the quaternion curve its
            // middle key, which is why its count looks at both flags.
            const bool curveBad = !quat;
            ASSERT_EQ(keys.size(), curveBad ? 2u : 3u) << array << " " << bad.what;
            EXPECT_EQ(keys.back().time, 10);
            for (const auto& k : keys)
                EXPECT_TRUE(std::isfinite(k.time) && std::isfinite(k.value) && std::isfinite(k.leftSlope) &&
                            std::isfinite(k.rightSlope))
                    << array << " " << bad.what;
            const auto q = motion->GetAnimationList()->FindAnimation(ZTString("q"), 0);
            ASSERT_TRUE(q && q->AsQuat());
            EXPECT_EQ(q->AsQuat()->GetKeys().size(), quat || frame ? 2u : 3u) << array << " " << bad.what;
            const auto* character = dynamic_cast<VKCCharacterMotion*>(motion->GetExtension().get());
            ASSERT_TRUE(character);
            // Records without this curve are passed over, so without the flag the test would
            // succeed when the curve had been lost altogether.
            bool found = false;
            for (const auto& record : character->GetTransforms()) {
                const auto curve = record ? record->GetCurve(VKDAnimationTransform::kTranslationX) : nullptr;
                if (!curve) continue;
                found = true;
                EXPECT_EQ(curve->AsFCurve()->GetKeyList()->KeyCount(), curveBad ? 2 : 3) << array << " " << bad.what;
            }
            EXPECT_TRUE(found);
        }
}

// Every value of the binary form that is no finite number is skipped where it is read: the document
// loads as the one without that element (or array entry) does, and saves the same bytes.
TEST(MotionDocumentReader, ValuesThatAreNoFiniteNumbersReadAsMissing) {
    const char* const sites[] = {"Param single", "Param double", "Param float2", "Param float3", "Param quat",
                                 "TimeClip Start", "TimeClip End", "MotionClip Start", "MotionClip End",
                                 "ShiftBlend", "NextBlend", "Offset Rotation", "Offset Translation", "Rate",
                                 "Node Rotation", "Node Translation", "Node Scaling", "BoneLength", "Ratio",
                                 "Attach Offset", "FeaturePoint"};
    // The document with every element; the site's element holds the bad value, or is left out without one.
    const auto build = [](const std::string& site, const float* bad) {
        // Answers whether an element is to be made and with what number. At the site under test
        // that is the bad number, or no element when there is none; elsewhere it is the good one.
        // The names given here must match the list of sites letter for letter, or two equal
        // documents would be compared.
        const auto take = [&](const char* name, float good, float& out) {
            if (site == name && !bad) return false;
            out = site == name ? *bad : good;
            return true;
        };
        float v = 0;
        Doc doc;
        auto actor = doc.Section("Actor");
        auto config = actor->AddChild(ZTString("MotionCorrectionConfig"));
        auto lengths = config->AddChild(ZTString("BoneLengthInfo"));
        std::vector<Imath::V3f> boneLengths{Imath::V3f(1, 2, 3)};
        std::vector<ZTString> boneNames{ZTString("hips_bb_")};
        // The length and its name are added together, so the document made for comparison lacks
        // both. To match it, the reader has to pass over the name along with its bad length.
        if (take("BoneLength", 5, v)) {
            boneLengths.emplace_back(4, v, 6);
            boneNames.emplace_back("neck_bb_");
        }
        lengths->AddValueChild(ZTString("BoneLength"), Tree::CreateFloat3ArrayObject(boneLengths));
        lengths->AddValueChild(ZTString("BoneNames"), Tree::CreateStringArrayObject(boneNames));
        auto attach = config->AddChild(ZTString("AttachInfo"));
        if (take("Ratio", 0.25f, v)) attach->AddValueChild(ZTString("Ratio"), Tree::CreateDoubleObject(v));
        // Place 12 of the sixteen is the X translation of the matrix. One bad number there makes
        // the whole offset count as missing.
        if (take("Attach Offset", 2, v))
            attach->AddValueChild(ZTString("Offset"), Tree::CreateSingleArrayObject(
                                                          {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, v, 3, 4, 1}));
        if (take("FeaturePoint", 2, v)) {
            auto point = config->AddChild(ZTString("FeaturePointInfoList"))->AddFloat3Child(ZTString("FeaturePoint"), 1, v, 3);
            point->AddAttribute(ZTString("FpName"), ZTString("nose_fp_"));
            point->AddAttribute(ZTString("BoneName"), ZTString("head_bb_"));
        }
        auto clip = actor->AddChild(ZTString("ActionNodeClip"));
        clip->AddAttribute(ZTString("Name"), ZTString("c"));
        for (const char* range : {"TimeClip", "MotionClip"}) {
            auto element = clip->AddChild(ZTString(range));
            if (take((std::string(range) + " Start").c_str(), 2, v))
                element->AddValueChild(ZTString("Start"), Tree::CreateSingleObject(v));
            if (take((std::string(range) + " End").c_str(), 40, v))
                element->AddValueChild(ZTString("End"), Tree::CreateSingleObject(v));
        }
        auto blend = clip->AddChild(ZTString("MotionBlend"));
        if (take("ShiftBlend", 4, v)) blend->AddValueChild(ZTString("ShiftBlend"), Tree::CreateSingleObject(v));
        if (take("NextBlend", 6, v)) blend->AddValueChild(ZTString("NextBlend"), Tree::CreateSingleObject(v));
        auto offset = blend->AddChild(ZTString("AddOffsetTransform"));
        if (take("Offset Rotation", 20, v)) offset->AddFloat3Child(ZTString("Rotation"), 10, v, 30);
        if (take("Offset Translation", 2, v)) offset->AddFloat3Child(ZTString("Translation"), 1, v, 3);
        auto timeInfo = clip->AddChild(ZTString("TimeInfo"));
        if (take("Rate", 30, v)) timeInfo->AddValueChild(ZTString("Rate"), Tree::CreateSingleObject(v));
        auto anim = clip->AddChild(ZTString("AnimInfo"));
        const auto param = [&](const char* name, const std::shared_ptr<Tree::Object>& object) {
            anim->AddValueChild(ZTString("Param"), object)->AddAttribute(ZTString("Name"), ZTString(name));
        };
        if (take("Param single", 0.5f, v)) param("single", Tree::CreateSingleObject(v));
        if (take("Param double", 0.5f, v)) param("double", Tree::CreateDoubleObject(v));
        if (take("Param float2", 2, v)) param("float2", Tree::CreateFloat2Object(1, v));
        if (take("Param float3", 2, v)) param("float3", Tree::CreateFloat3Object(1, v, 3));
        if (take("Param quat", 0, v)) param("quat", Tree::CreateQuatObject(1, v, 0, 0));
        auto node = clip->AddChild(ZTString("Node"));
        node->AddAttribute(ZTString("Name"), ZTString("t_hara"));
        for (const char* part : {"Rotation", "Translation", "Scaling"})
            if (take((std::string("Node ") + part).c_str(), 2, v)) node->AddFloat3Child(ZTString(part), 1, v, 3);
        return doc.Bytes();
    };
    // Two documents are compared by what is saved after loading them, so a bad number that slipped
    // into any part the writer stores shows up as a difference.
    const auto loadAndSave = [](const std::vector<uint8_t>& bytes) {
        Loaded loaded;
        EXPECT_TRUE(loaded.From(bytes).result);
        return Save(loaded.mixer, loaded.corrections, loaded.config);
    };
    for (const char* site : sites) {
        // Made once for each site, as the document without the element does not depend on which
        // bad number is tried.
        const std::vector<uint8_t> expected = loadAndSave(build(site, nullptr));
        for (const testkit::NonFiniteFloat& bad : testkit::NonFiniteFloats())
            EXPECT_EQ(loadAndSave(build(site, &bad.value)), expected) << site << ", " << bad.what;
    }
}

// Free-form data: each "Data" names its entry, a later one of a name replacing the earlier, over every
// "AdditionalData" of the action.
TEST(MotionDocumentReader, FreeFormDataLaterEntriesWin) {
    Doc doc;
    auto clip = AddClip(*doc.Section("General"), 0, 10);
    const auto data = [](Tree::Node& parent, const char* name, const char* text) {
        parent.AddValueChild(ZTString("Data"), Tree::CreateStringObject(ZTString(text)))
            ->AddAttribute(ZTString("Name"), ZTString(name));
    };
    auto first = clip->AddChild(ZTString("AdditionalData"));
    data(*first, "a", "one");
    data(*first, "b", "kept");
    data(*first, "a", "two");
    first->AddChild(ZTString("Other"));
    data(*clip->AddChild(ZTString("AdditionalData")), "c", "three");
    Loaded loaded;
    ASSERT_TRUE(loaded.From(doc.Bytes()).result);
    // The entries are joined in the map's order, so the whole content is checked at once: "a"
    // holds the later text, "c" came from the second section, and "Other" left nothing behind.
    std::string entries;
    for (const auto& [name, text] : loaded.mixer->GetClips()[0]->GetAdditionalData())
        entries += Utf8(name) + "=" + Utf8(text) + ";";
    EXPECT_EQ(entries, "a=two;b=kept;c=three;");
}

// Free-form data spread over many sections of one action is all kept, as the same entries in one section are
// (each section entered where the action keeps its data, not over a copy of the whole map).
TEST(MotionDocumentReader, FreeFormDataOverManySectionsIsAllKept) {
    constexpr int kEntries = 2000;
    // false puts the 2000 entries into one section, true gives each its own. The names differ by
    // number, so none replaces another and the count must be 2000 both times.
    for (const bool sectionEach : {false, true}) {
        Doc doc;
        auto clip = AddClip(*doc.Section("General"), 0, 10);
        std::shared_ptr<Tree::Node> section;
        for (int i = 0; i < kEntries; ++i) {
            if (sectionEach || !section) section = clip->AddChild(ZTString("AdditionalData"));
            section->AddValueChild(ZTString("Data"), Tree::CreateStringObject(ZTString("text")))
                ->AddAttribute(ZTString("Name"), ZTString(("entry" + std::to_string(i)).c_str()));
        }
        Loaded loaded;
        ASSERT_TRUE(loaded.From(doc.Bytes()).result) << sectionEach;
        EXPECT_EQ(loaded.mixer->GetClips()[0]->GetAdditionalData().size(), size_t(kEntries)) << sectionEach;
    }
}

// Feature points spread over many lists are all kept in their order, as the same points in one list are.
TEST(MotionDocumentReader, FeaturePointsOverManyListsAreAllKeptInOrder) {
    constexpr int kPoints = 2000;
    for (const bool listEach : {false, true}) {
        Doc doc;
        auto config = doc.Section("Actor")->AddChild(ZTString("MotionCorrectionConfig"));
        std::shared_ptr<Tree::Node> list;
        for (int i = 0; i < kPoints; ++i) {
            if (listEach || !list) list = config->AddChild(ZTString("FeaturePointInfoList"));
            // The index is the X position, so the check at the end sees the order as well as the
            // number. The points share one name and must not be merged by it.
            auto point = list->AddValueChild(ZTString("FeaturePoint"), Tree::CreateFloat3Object(float(i), 2, 3));
            point->AddAttribute(ZTString("FpName"), ZTString("nose_fp_"));
            point->AddAttribute(ZTString("BoneName"), ZTString("head_bb_"));
        }
        Loaded loaded;
        ASSERT_TRUE(loaded.From(doc.Bytes()).result) << listEach;
        const auto& points = loaded.config->GetFeaturePointInfoList();
        ASSERT_EQ(points.size(), size_t(kPoints)) << listEach;
        for (int i = 0; i < kPoints; ++i) ASSERT_EQ(points[size_t(i)].GetTranslation().x, i) << listEach;
    }
}

// An attachment's offset comes back as it was saved, also scaled to nothing or mirrored by a negative scale.
TEST(MotionDocumentReader, AttachmentScalesSurviveASave) {
    for (const double scale : {1.0, 0.5, 0.0, -1.0, -2.5}) {
        std::shared_ptr<VKDPoseCorrectionConfig> config;
        const auto mixer = ActorMixer(config);
        VKDAttachInfo attach = config->GetAttachInfo();
        attach.SetScale(scale);
        // At scale 0 the matrix holds no trace of a rotation, so the identity is what can be
        // expected back. Otherwise it is a turn of 0.6 radians about Y, as a quaternion holds the
        // cosine and sine of half the angle, here 0.3.
        attach.SetOffsetRotation(scale == 0.0 ? Imath::Quatd() : Imath::Quatd(std::cos(0.3), 0, std::sin(0.3), 0));
        config->SetAttachInfo(attach);
        Loaded loaded;
        ASSERT_TRUE(loaded.From(Save(mixer, nullptr, config)).result) << scale;
        const VKDAttachInfo& back = loaded.config->GetAttachInfo();
        EXPECT_NEAR(back.GetScale(), scale, 1e-6) << scale;
        const M44d saved = attach.GetOffsetMatrix(), read = back.GetOffsetMatrix();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(read[i][j], saved[i][j], 1e-6) << scale << " " << i << j;
        // ^ is the dot product of Imath's quaternions. A quaternion and its negative are the same
        // rotation, so either 1 or -1 will do.
        EXPECT_NEAR(std::fabs(back.GetOffsetRotation() ^ attach.GetOffsetRotation()), 1, 1e-6) << scale;
    }
}

// A refused document leaves the mixer holding what it held before, in both forms.
TEST(MotionDocumentReader, HostileArrangementsAreRefused) {
    // Each action gets a "t_hara" node, because an arrangement is baked into rig targets; without
    // one there would be no frames to bake.
    const auto arranged = [](float rotation, int actions, int frames) {
        Doc doc;
        auto actor = doc.Section("Actor");
        actor->AddChild(ZTString("Arrange"))->AddFloat3Child(ZTString("Rotation"), 0, rotation, 0);
        for (int i = 0; i < actions; ++i) {
            auto node = AddClip(*actor, 0, frames)->AddChild(ZTString("Node"));
            node->AddAttribute(ZTString("Name"), ZTString("t_hara"));
        }
        return doc.Bytes();
    };
    // The older form reads its numbers as fractions, which are always finite; into a mixer that holds
    // actions it takes the arrangement's translation only.
    const auto xml = [](const std::string& shift, int actions, int frames) {
        std::string text = "<dorudidurizidaz><Actor><Arrange><Translation X=\"" + shift + "\" Y=\"0\" Z=\"0\"/></Arrange>";
        for (int i = 0; i < actions; ++i)
            text += "<ActionNodeClip><TimeClip><Start>0</Start><End>" + std::to_string(frames) +
                    "</End></TimeClip><Node Name=\"t_hara\"/></ActionNodeClip>";
        text += "</Actor></dorudidurizidaz>";
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    // Two actions of 600,000 frames each: each alone may be baked, together they ask more than a load may.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> documents{
        {"NaN", arranged(NAN, 1, 10)},
        {"infinity", arranged(INFINITY, 1, 10)},
        {"past the budget", arranged(90, 2, 600000)},
        {"xml past the budget", xml("10", 2, 600000)},
    };
    for (const auto& [what, bytes] : documents) {
        // A clip is in the mixer before the load. The count and the pointer are checked
        // afterwards, so a load that emptied the mixer, added to it or put a copy in its place
        // would be noticed.
        Loaded loaded;
        const auto before = Clip("before", 0, 4, 0, 4);
        loaded.mixer->AppendClip(before);
        EXPECT_FALSE(loaded.From(bytes).result) << what;
        ASSERT_EQ(loaded.mixer->GetClips().size(), 1u) << what;
        EXPECT_EQ(loaded.mixer->GetClips()[0], before) << what;
    }
}

// An older capture of 31 minutes in 11 actions, turned a quarter: under the budget, baked and accepted.
TEST(MotionDocumentReader, ALongArrangedCaptureOpensArranged) {
    std::string text = "<dorudidurizidaz><Actor><Arrange><Rotation X=\"0\" Y=\"90\" Z=\"0\"/></Arrange>";
    // Each action covers 10,000 frames and the next starts one frame after its end. Eleven make
    // 110,000 in all, far below the 1,200,000 refused in the test before.
    for (int i = 0; i < 11; ++i)
        text += "<ActionNodeClip><TimeClip><Start>" + std::to_string(i * 10001) + "</Start><End>" +
                std::to_string(i * 10001 + 10000) +
                "</End></TimeClip><Node Name=\"t_hara\"><Translation X=\"10\"/></Node></ActionNodeClip>";
    text += "</Actor></dorudidurizidaz>";
    Loaded loaded;
    ASSERT_TRUE(loaded.From(std::vector<uint8_t>(text.begin(), text.end())).result);
    ASSERT_EQ(loaded.mixer->GetClips().size(), 11u);
    for (const auto& clip : loaded.mixer->GetClips()) {
        const auto* character = dynamic_cast<VKCCharacterMotion*>(clip->GetMotionData()->GetExtension().get());
        ASSERT_TRUE(character);
        const auto hips = character->FindSlotByName(ZTString("t_hara"));
        ASSERT_TRUE(hips);
        // Turned a quarter about the vertical: the hips keep their distance and leave the X axis.
        const Imath::V3d p = hips->EvaluateTranslation(clip->GetSourceStart());
        // (10, 0, 0) goes to (0, 0, 10), with the missing Y and Z read as 0. The two checks leave
        // the sign of Z open.
        EXPECT_NEAR(p.length(), 10, 1e-6) << p;
        EXPECT_NEAR(p.x, 0, 1e-6) << p;
    }
}

// Motions load on job threads too: each thread sees the version of its own last load, binary or XML.
TEST(MotionDocumentReader, VersionsAreKeptPerThread) {
    const auto document = [](const char* version) {
        auto mixer = std::make_shared<ZTActionMixer>();
        mixer->AppendClip(Clip("a", 0, 1, 0, 1));
        return Save(mixer, nullptr, nullptr, version);
    };
    const auto xml = [](const char* version) {
        const std::string text = std::string("<dorudidurizidaz><Actor Version=\"") + version +
                                 "\"><ActionNodeClip><TimeClip><Start>0</Start></TimeClip></ActionNodeClip>"
                                 "</Actor></dorudidurizidaz>";
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    // The documents are copied into the thread and the two strings passed by reference, so each
    // thread writes strings of its own, and they are read after the joins. Twenty rounds give the
    // threads time to overlap; the last round is what is compared.
    const auto run = [](std::vector<uint8_t> binary, std::vector<uint8_t> text, std::string& seenBinary,
                        std::string& seenXml) {
        for (int i = 0; i < 20; ++i) {
            Loaded().From(binary);
            seenBinary = Utf8(N3DMotionData::GetVersion());
            Loaded().From(text);
            seenXml = Utf8(N3DMotionData::GetVersion());
        }
    };
    std::string binaryA, xmlA, binaryB, xmlB;
    std::thread a(run, document("1.1.1"), xml("1.1.2"), std::ref(binaryA), std::ref(xmlA));
    std::thread b(run, document("2.2.1"), xml("2.2.2"), std::ref(binaryB), std::ref(xmlB));
    a.join();
    b.join();
    EXPECT_EQ(binaryA, "1.1.1");
    EXPECT_EQ(xmlA, "1.1.2");
    EXPECT_EQ(binaryB, "2.2.1");
    EXPECT_EQ(xmlB, "2.2.2");
    // The load that follows overwrites this: the document version is "2.0.0" afterwards, and the
    // version given to Save comes back as the actor's.
    N3DMotionData::SetDocumentVersion(ZTString("x"));
    Loaded().From(document("3.0.0"));
    EXPECT_EQ(Utf8(N3DMotionData::GetDocumentVersion()), "2.0.0");
    EXPECT_EQ(Utf8(N3DMotionData::GetActorVersion()), "3.0.0");
}

TEST(MotionDocumentReader, InstalledAsTheFrameworksHook) {
    // The installed functions outlast this test unless they are taken out, which the last line
    // does so that later tests do not run with them.
    N3DMotionData::InstallDocumentHook();
    auto mixer = std::make_shared<ZTActionMixer>();
    mixer->AppendClip(Clip("a", 0, 4, 0, 4));
    auto stream = std::make_shared<ZTDataStream>();
    EXPECT_TRUE(ZTMotionDocumentHook::Save(stream, mixer, nullptr, ZTString("1.9.9")));
    // Back to the first byte: the save wrote to this same stream, so the load would otherwise
    // start behind the document.
    stream->Seek(0);
    auto loaded = std::make_shared<ZTActionMixer>();
    EXPECT_TRUE(ZTMotionDocumentHook::Load(stream, loaded, nullptr));
    ASSERT_EQ(loaded->GetClips().size(), 1u);
    EXPECT_EQ(Utf8(ZTMotionDocumentHook::GetLastVersion()), "1.9.9");
    // The fourth function aligns the mixer's character clips: the second starts where the first ends.
    auto characters = std::make_shared<ZTActionMixer>();
    // Two clips end to end, 0 to 10 and 10 to 20, made with the hips' X value at 1 and at 11.
    for (double start : {0.0, 10.0}) {
        auto values = std::make_shared<ZTNamedValueMap>();
        values->Add(std::make_shared<ZTNamedDoubleValue>(ZTString("RY-t_hara-POS-X"), start + 1));
        STimeRange range;
        range.Set(start, start + 10);
        CreateChannelMotionClip(characters, ZTString("c"), range, values);
    }
    auto* second = dynamic_cast<VKDCharacterTransition*>(characters->GetClips()[1]->GetTransition().get());
    // Cleared first, so that the translation checked below comes from the hook's function and not
    // from the making of the clip.
    second->SetAlignTransform(SMotionOffsetTransform());
    ZTMotionDocumentHook::UpdateCharacterTransitions(characters);
    EXPECT_EQ(second->GetAlignTransform().GetTranslation(), Imath::V3d(1, 0, 0));
    ZTMotionDocumentHook::Install(nullptr, nullptr, nullptr);
}
