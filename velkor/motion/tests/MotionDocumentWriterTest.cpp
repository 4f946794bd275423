// Motion documents written from mixers of every shape, each decoded by an independent Python reader and
// compared element by element with what the mixer holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTMotionClip.h"
#include "testkit/PythonOracle.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/motion/N3DMotionData.h"
#include "velkor/motion/tests/MotionDocumentDecoder.h"
#include "velkor/motion/tests/MotionTreeTestKit.h"

using namespace Velkor;
using namespace Zantor;
using namespace motiontest;

namespace {

// Floats as the decoder prints them.
std::string G(double v) {
    char buf[40];
    // Narrowing to float first makes the text show single precision, and nine significant digits
    // are enough to tell any two floats apart. G(0.1) gives "0.100000001" while G(0.5) stays
    // "0.5", so expectations for inexact values have to go through here.
    std::snprintf(buf, sizeof buf, "%.9g", double(float(v)));
    return buf;
}

std::string Floats(std::initializer_list<double> values) {
    std::string out;
    for (double v : values) out += (out.empty() ? "" : " ") + G(v);
    return out;
}

// The decoded document as a flat list of lines in document order. Nesting is carried by leading
// spaces alone, one per depth, so a wrong depth fails the comparison just as a wrong text does.
struct Expected {
    std::vector<std::string> lines;
    // Returns the object itself, which is what lets the builders below be written as chains of
    // (depth, text) pairs.
    Expected& operator()(int depth, const std::string& text) {
        lines.push_back(std::string(size_t(depth), ' ') + text);
        return *this;
    }
    // The version argument reaches the section element only; the Version line under
    // Version-Information is expected to stay 2.0.0 whatever was passed to Save. An "Actor"
    // section also gets the fixed Arrange block, a "General" one does not.
    Expected& Head(const char* section, const char* version = "2.0.0") {
        (*this)(0, "dorudidurizidaz @version=1.0.0")(1, "Version-Information")(2, "Software : String Quilvane");
        (*this)(2, "Version : String 2.0.0")(1, std::string(section) + " @Version=" + version);
        if (std::string(section) == "Actor")
            (*this)(2, "Arrange")(3, "Scaling : Float3 1 1 1")(3, "Rotation : Float3 0 180 0")(
                3, "Translation : Float3 0 0 0");
        return *this;
    }
    // Covers an action up to its source range. Lines for a transition (MotionBlend) belong between
    // this call and Timing(), because the comparison depends on order.
    Expected& ClipStart(const char* name, double t0, double t1, double m0, double m1) {
        (*this)(2, std::string("ActionNodeClip @Name=") + name)(3, "TimeClip")(4, "Start : Single " + G(t0));
        (*this)(4, "End : Single " + G(t1))(4, "Rate : Single 60")(3, "MotionClip")(4, "Start : Single " + G(m0));
        return (*this)(4, "End : Single " + G(m1))(4, "Rate : Single 60");
    }
    // Ends by opening AnimInfo at depth 3, so parameters and curves follow at depth 4, while the
    // nodes of a character motion are siblings of AnimInfo at depth 3.
    Expected& Timing() { return (*this)(3, "TimeInfo")(4, "Rate : Single 60")(3, "AnimInfo"); }
    // The bare records of the channels a character motion was not given.
    Expected& DefaultNodes(int32_t from, int32_t to) {
        // The range is half open: DefaultNodes(0, 3) covers channels 0, 1 and 2, leaving channel 3
        // to be written out by the caller.
        for (int32_t i = from; i < to; ++i) (*this)(3, "Node @Name=" + Utf8(GetMotionChannelName(i)));
        return *this;
    }
};

// Cuts a decoder answer at its tabs. Empty fields are kept, and the text after the last tab is
// added separately, so the result has at least one element even for an empty line.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        out.push_back(line.substr(start, tab - start));
    out.push_back(line.substr(start));
    return out;
}

ZTFCurveKey Key(double time, double value, int32_t interpolation = 0, double left = 0, double right = 0,
                int32_t breakFlag = 0, const char* tag = "") {
    ZTFCurveKey k;
    k.time = time;
    k.value = value;
    k.interpolation = interpolation;
    k.leftSlope = left;
    k.rightSlope = right;
    k.breakFlag = breakFlag;
    k.tag = ZTString(tag);
    return k;
}

// An empty key list is allowed and is used below to check that such a curve leaves no trace in the
// document.
std::shared_ptr<ZTAnimationFCurve> Curve(const char* name, int32_t axis, std::vector<ZTFCurveKey> keys) {
    auto c = std::make_shared<ZTAnimationFCurve>();
    c->SetName(ZTString(name));
    c->SetAxis(axis);
    c->SetKeys(keys);
    return c;
}

std::shared_ptr<ZTAnimationQuat> QuatCurve(const char* name, std::vector<ZTQuatKey> keys) {
    auto c = std::make_shared<ZTAnimationQuat>();
    c->SetName(ZTString(name));
    c->SetKeys(keys);
    return c;
}

// The scalar part comes first, so (1, 0, 0, 0) is the identity; the expected Quat texts use the
// same order.
ZTQuatKey QKey(double time, double w, double x, double y, double z, int32_t hold) {
    ZTQuatKey k;
    k.time = time;
    k.w = w, k.x = x, k.y = y, k.z = z;
    k.hold = hold;
    return k;
}

// t0 and t1 place the action on the timeline, m0 and m1 select the part of the source motion. No
// transition is set, so a clip straight from here is expected to have no MotionBlend element.
std::shared_ptr<ZTMotionClip> Clip(const char* name, double t0, double t1, double m0, double m1) {
    auto clip = std::make_shared<ZTMotionClip>(ZTString(name));
    STimeRange r;
    r.Set(t0, t1);
    clip->SetTimelineRange(r);
    r.Set(m0, m1);
    clip->SetSourceRange(r);
    return clip;
}

// The value is stored under its own name, so a second value of the same name replaces the first.
// The tag is overwritten even when the argument is left out.
void SetValue(const std::shared_ptr<ZTMotionClip>& clip, std::shared_ptr<ZTNamedValue> value, const char* tag = "") {
    value->SetTag(ZTString(tag));
    (*clip->GetMotionData()->GetNamedValues())[value->GetName()] = value;
}

void AddCurve(const std::shared_ptr<ZTMotionClip>& clip, const std::shared_ptr<ZTAnimationBase>& curve) {
    clip->GetMotionData()->GetAnimationList()->AddAnimation(curve);
}

VKDPoseCorrectionInfo Correction(const char* name, std::vector<VKDName> points, std::vector<VKDMovePartInfo> parts) {
    VKDPoseCorrectionInfo info;
    info.SetName(ZTString(name));
    for (const auto& p : points) info.AddPointOfInterest(p);
    for (const auto& p : parts) info.AddMovePart(p);
    return info;
}

// The nine values are three triples: scaling in slots 0 to 2, rotation in 3 to 5, translation in 6
// to 8. SetCurve uses the same slot numbers.
std::shared_ptr<VKDAnimationTransform> Bone(const char* name, int32_t extension, VKDAnimationTransform::Values values) {
    return std::make_shared<VKDAnimationTransform>(ZTString(name), -1, extension, 0, values);
}

struct Document {
    const char* what;
    std::vector<uint8_t> bytes;
    Expected expected;
};

// A failed save is recorded but does not stop the test; whatever bytes the stream holds are still
// returned for comparison.
std::vector<uint8_t> Save(const std::shared_ptr<ZTActionMixer>& mixer, const VKDPoseCorrectionInfoMap& corrections,
                          const std::shared_ptr<VKDPoseCorrectionConfig>& config, const char* version = "2.0.0") {
    auto stream = std::make_shared<ZTDataStream>();
    EXPECT_TRUE(N3DMotionData::Save(stream, mixer, corrections, config, ZTString(version)));
    return StreamBytes(stream);
}

// With no character motion in the mixer the section is "General", and it has no children.
Document EmptyMixer() {
    Document d{"a mixer without actions", Save(std::make_shared<ZTActionMixer>(), nullptr, nullptr), {}};
    d.expected.Head("General");
    return d;
}

Document GeneralShapes() {
    auto mixer = std::make_shared<ZTActionMixer>();
    auto walk = Clip("walk", 10, 70.25, 0, 60.25);
    // A disabled transition still produces a MotionBlend, with both lengths zero and BlendEnable
    // 0. The shift is written with its sign flipped, hence the expected "-0", which the text
    // comparison tells apart from "0".
    auto disabled = std::make_shared<ZTStandardMotionTransition>();
    disabled->SetEnabled(0);
    walk->SetTransition(disabled);
    // Neither this EXT- value nor the RY- value below, nor their curves, appear in the expected
    // lines: names of these shapes are to be left out of the parameters.
    SetValue(walk, std::make_shared<ZTNamedDoubleValue>(ZTString("EXT-hair-ROT-X"), 1.0));
    AddCurve(walk, Curve("EXT-hair-ROT-X", 0, {Key(0, 1)}));
    SetValue(walk, std::make_shared<ZTNamedIntValue>(ZTString("PoseCorrection"), 0), "pc");
    SetValue(walk, std::make_shared<ZTNamedDoubleValue>(ZTString("RY-t_hara-POS-X"), 2.0));
    AddCurve(walk, Curve("RY-t_hara-POS-X", 0, {Key(0, 2)}));
    SetValue(walk, std::make_shared<ZTNamedDoubleValue>(ZTString("amount"), 0.1), "t");
    // Slopes 3 and 4 must not show up: with default interpolation and no broken key, the curve has
    // frames and values only. Axis 0 likewise gives no Axis attribute.
    AddCurve(walk, Curve("amount", 0, {Key(0, 0.1, 0, 3, 4), Key(10, 0.5)}));
    SetValue(walk, std::make_shared<ZTNamedIntValue>(ZTString("count"), 3));
    // One key with interpolation 2 is enough to bring out the slope and interpolation arrays for
    // the whole curve. The first key reads Default, the second Linear, and 7 has no name, so its
    // entry is an empty string.
    AddCurve(walk, Curve("count", 0, {Key(0, 1), Key(5, 2, 2, 0.25, 0.5), Key(9, 3, 7)}));
    // A nonzero integer other than 1 checks that the boolean is normalised: 5 is expected as Byte
    // 1.
    SetValue(walk, std::make_shared<ZTNamedBoolValue>(ZTString("flag"), 5));
    SetValue(walk, std::make_shared<ZTNamedVector2Value>(ZTString("pos2"), 1, 2));
    // Axis numbers start at 1 for X, so the pos3 curve on axis 2 below is expected as Y.
    AddCurve(walk, Curve("pos2", 1, {Key(0, 1), Key(1, 3, 0, 0, 0, 1, "hit")}));
    SetValue(walk, std::make_shared<ZTNamedVector3Value>(ZTString("pos3"), 1, 2, 3));
    AddCurve(walk, Curve("pos3", 2, {Key(0, 7)}));
    // A curve without keys is skipped entirely; no FCurve element follows the one for axis Y.
    AddCurve(walk, Curve("pos3", 3, {}));
    SetValue(walk, std::make_shared<ZTNamedQuatValue>(ZTString("rot"), 1, 0, 0, 0));
    AddCurve(walk, QuatCurve("rot", {QKey(0, 1, 0, 0, 0, 0), QKey(30, 0.70710678, 0.70710678, 0, 0, 1)}));
    // No value is named "zzz", and the curve is expected to be absent: curves are written beneath
    // the parameter they share a name with.
    AddCurve(walk, Curve("zzz", 0, {Key(0, 1)}));
    // Inserted as b, then a, but expected as a, then b, so the order of insertion must not leak
    // into the document.
    walk->GetAdditionalData()[ZTString("b")] = ZTString("two");
    walk->GetAdditionalData()[ZTString("a")] = ZTString("one");
    mixer->AppendClip(walk);

    // Two ways to end up without a CorrectionInfoList: the tag "absent" has no entry in the table,
    // and "none" has an entry whose list is empty. The parameter itself is written in both cases.
    auto missing = Clip("missing", 0, 0, 0, 0);
    SetValue(missing, std::make_shared<ZTNamedIntValue>(ZTString("PoseCorrection"), 1), "absent");
    mixer->AppendClip(missing);
    auto emptyList = Clip("emptylist", 1, 2, 3, 4);
    // Default-constructed and left enabled, this transition is expected as a shift of 8 and a next
    // blend of 16, in contrast to the disabled one above.
    emptyList->SetTransition(std::make_shared<ZTStandardMotionTransition>());
    SetValue(emptyList, std::make_shared<ZTNamedIntValue>(ZTString("PoseCorrection"), 1), "none");
    mixer->AppendClip(emptyList);

    auto corrections = std::make_shared<VKDPoseCorrectionInfoTable>();
    // The attributes of a part are fixed text with six decimals, so 0.5 becomes "0.500000". The
    // default-constructed part beside it pins the defaults: kind 0, weight 1, not an assist part.
    VKDMovePartInfo assist;
    assist.partKind = 3;
    assist.weight = 0.5;
    assist.isAssistPart = 1;
    (*corrections)[ZTString("pc")] = std::make_shared<VKDPoseCorrectionInfoList>(VKDPoseCorrectionInfoList{
        Correction("c1", {GetHumanoidBoneNameById(2002), GetFeaturePointName(ZTString("nose_fp_"))},
                   {assist, VKDMovePartInfo()}),
        Correction("c2", {}, {})});
    (*corrections)[ZTString("none")] = std::make_shared<VKDPoseCorrectionInfoList>();
    // A configuration is passed although the mixer has no character motion; the expected lines
    // contain no MotionCorrectionConfig, so it must be ignored here.
    auto config = std::make_shared<VKDPoseCorrectionConfig>();
    config->SetBoneLength(GetHumanoidBoneNameById(2002), 1, 2, 3);

    Document d{"a general mixer of every value and curve kind", Save(mixer, corrections, config, "9.9.9"), {}};
    Expected& e = d.expected;
    e.Head("General", "9.9.9").ClipStart("walk", 10, 70.25, 0, 60.25);
    e(3, "MotionBlend")(4, "ShiftBlend : Single -0")(4, "NextBlend : Single 0")(4, "BlendEnable : Byte 0");
    e.Timing()(4, "Param @Name=PoseCorrection @Tag=pc : Int32 0");
    e(4, "Param @Name=amount @Tag=t : Single " + G(0.1))(4, "FCurve @Type=amount");
    e(5, "Frame : Single[] [0, 10]")(5, "Value : Single[] [" + G(0.1) + ", 0.5]");
    e(4, "Param @Name=count : Int32 3")(4, "FCurve @Type=count")(5, "Frame : Single[] [0, 5, 9]");
    e(5, "Value : Single[] [1, 2, 3]")(5, "LeftSlope : Single[] [0, 0.25, 0]")(5, "RightSlope : Single[] [0, 0.5, 0]");
    e(5, "Interp : String[] [Default, Linear, ]");
    e(4, "Param @Name=flag : Byte 1")(4, "Param @Name=pos2 : Float2 1 2")(4, "FCurve @Type=pos2 @Axis=X");
    // A broken key keeps its slopes, and with them the interpolations go out.
    e(5, "Frame : Single[] [0, 1]")(5, "Value : Single[] [1, 3]")(5, "LeftSlope : Single[] [0, 0]");
    e(5, "RightSlope : Single[] [0, 0]")(5, "Interp : String[] [Default, Default]")(5, "BreakKey : Byte[] [0, 1]");
    e(5, "Tag : String[] [, hit]");
    e(4, "Param @Name=pos3 : Float3 1 2 3")(4, "FCurve @Type=pos3 @Axis=Y")(5, "Frame : Single[] [0]");
    e(5, "Value : Single[] [7]")(4, "Param @Name=rot : Quat 1 0 0 0")(4, "QuatKeys @Type=rot");
    e(5, "Frame : Single[] [0, 30]")(5, "Value : Quat[] [1 0 0 0, " + Floats({0.70710678, 0.70710678, 0, 0}) + "]");
    e(5, "IsConstant : Byte[] [0, 1]");
    e(3, "CorrectionInfoList")(4, "CorrectionInfo @Name=c1")(5, "PointOfInterestNames");
    e(6, "PointOfInterest : String hips_bb_")(6, "PointOfInterest : String nose_fp_")(5, "MovePartInfoList");
    e(6, "MovePartInfo @PartKind=3 @Weight=0.500000 @IsAssistPart=True");
    e(6, "MovePartInfo @PartKind=0 @Weight=1.000000 @IsAssistPart=False");
    e(4, "CorrectionInfo @Name=c2")(5, "PointOfInterestNames")(5, "MovePartInfoList");
    e(3, "AdditionalData")(4, "Data @Name=a : String one")(4, "Data @Name=b : String two");
    e.ClipStart("missing", 0, 0, 0, 0).Timing()(4, "Param @Name=PoseCorrection @Tag=absent : Int32 1");
    e.ClipStart("emptylist", 1, 2, 3, 4);
    e(3, "MotionBlend")(4, "ShiftBlend : Single 8")(4, "NextBlend : Single 16")(4, "BlendEnable : Byte 1");
    e.Timing()(4, "Param @Name=PoseCorrection @Tag=none : Int32 1");
    return d;
}

Document ActorShapes() {
    auto mixer = std::make_shared<ZTActionMixer>();
    auto pose = Clip("pose", 0, 30, 0, 30);
    auto transition = std::make_shared<VKDCharacterTransition>();
    transition->SetRefMotionID(3);
    // The start of the range is written with its sign flipped: -5 becomes a ShiftBlend of 5, while
    // the end, 12, goes out unchanged.
    transition->SetBlendRange(-5, 12);
    SMotionOffsetTransform offset;
    // The 99s mark the entries that must not be used: the rotation is taken from positions 1, 3
    // and 5, giving 10 20 30.
    offset.SetRotationEntries({99, 10, 99, 20, 99, 30});
    offset.SetTranslation(Imath::V3d(1, 2, 3));
    transition->SetAddOffsetTransform(offset);
    pose->SetTransition(transition);
    // The unit scaling is not written, and a rotation of 5e-7 counts as zero, so Translation is
    // the only value expected on this node.
    auto mune = Bone("t_mune", 0, {1, 1, 1, 0, 0, 5e-7, 1, 2, 3});
    // Curves on a bone are unnamed; type and axis follow from the slot. Slot 4 is 3 * 1 + 1, the
    // second triple and second axis, so Rotation Y; slot 7 is 3 * 2 + 1, so Translation Y.
    mune->SetCurve(4, Curve("", 0, {Key(0, 0), Key(30, 45)}));
    mune->SetCurve(7, Curve("", 0, {Key(0, 2), Key(60, 4, 3)}));
    auto foot = Bone("t_asi_r", 0, {1, 1, 1, 10, 0, 0, 0, 0, 0});
    // A quaternion curve is labelled by its slot as well, so slot 0 gives QuatKeys with
    // Type=Scaling and Axis=X.
    foot->SetCurve(0, QuatCurve("", {QKey(0, 1, 0, 0, 0, 0)}));
    auto hair = Bone("hair1", 1, {1, 1, 1, 0, 20, 0, 0, 0, 0});
    // Not a known channel name and not marked as an extension, so this record is dropped despite
    // its nonzero values. The hair record, which is marked, goes out after the 100 fixed channels.
    auto ignored = Bone("zz_not_ext", 0, {1, 1, 1, 5, 5, 5, 5, 5, 5});
    pose->GetMotionData()->SetExtension(
        std::make_shared<VKCCharacterMotion>(VKCCharacterMotion::Transforms{mune, foot, hair, ignored}));
    mixer->AppendClip(pose);
    // This clip has no character motion. The one before it already makes the document an "Actor",
    // yet no nodes are expected under this one.
    mixer->AppendClip(Clip("plain", 30, 40, 0, 10));

    auto config = std::make_shared<VKDPoseCorrectionConfig>();
    config->SetBoneLength(GetHumanoidBoneNameById(2002), 1, 2, 3);
    config->SetBoneLength(GetHumanoidBoneNameById(2004), 4, 5, 6);
    config->SetBoneLength(GetHumanoidBoneNameById(2008), 0.5, 0.25, 0.125);
    VKDAttachInfo attach;
    attach.boneName = GetHumanoidBoneNameById(2015);
    attach.SetRatio(0.25);
    attach.SetOffsetPosition(V3d(1, 2, 3));
    // A turn of 120 degrees about (1, 1, 1) carries x to y, y to z and z to x. With scale 2 the
    // rows of Offset become 0 2 0, 0 0 2 and 2 0 0; the translation row 1 2 3 is not scaled.
    attach.SetOffsetRotation(Quatd(0.5, 0.5, 0.5, 0.5));
    attach.SetScale(2);
    config->SetAttachInfo(attach);
    VKDFeaturePointInfo point;
    point.name = GetFeaturePointName(ZTString("nose_fp_"));
    point.SetBone(GetHumanoidBoneNameById(2008));
    point.SetTranslation(0.5, 1.5, -2);
    config->SetFeaturePoints({point});

    Document d{"a character mixer with a full configuration", Save(mixer, nullptr, config), {}};
    Expected& e = d.expected;
    // Count is 66 although three lengths were set, and the empty configuration expects 66 too, so
    // it does not follow the arrays.
    e.Head("Actor")(2, "MotionCorrectionConfig")(3, "BoneLengthInfo @Count=66");
    // Identifier order: spine (0e95...), hips (9093...), head (9750...).
    e(4, "BoneLength : Float3[] [4 5 6, 1 2 3, 0.5 0.25 0.125]")(4, "BoneNames : String[] [spine_bb_, hips_bb_, head_bb_]");
    // The offset of the quaternion (0.5, 0.5, 0.5, 0.5) scaled by 2, by the rows of the layout.
    e(3, "AttachInfo")(4, "AttachBoneChild : String lefthand_bb_")(4, "Offset : Single[] [0, 2, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 1, 2, 3, 1]");
    e(4, "UIScale : Double 2")(4, "UIRotate : Float3 0.5 0.5 0.5")(4, "UITranslate : Float3 1 2 3")(4, "Ratio : Double 0.25");
    e(3, "FeaturePointInfoList")(4, "FeaturePoint @FpName=nose_fp_ @BoneName=head_bb_ : Float3 0.5 1.5 -2");
    e.ClipStart("pose", 0, 30, 0, 30)(3, "MotionBlend")(4, "RefMotionID : Int32 3")(4, "ShiftBlend : Single 5");
    e(4, "NextBlend : Single 12")(4, "AddOffsetTransform")(5, "Scaling : Float3 1 1 1")(5, "Rotation : Float3 10 20 30");
    e(5, "Translation : Float3 1 2 3")(4, "BlendEnable : Byte 1");
    // Nodes follow channel order, not the order of the records: t_mune is channel 3 and t_asi_r
    // channel 7, with bare nodes filling the gaps up to 100.
    e.Timing().DefaultNodes(0, 3)(3, "Node @Name=t_mune")(4, "Translation : Float3 1 2 3");
    e(4, "FCurve @Type=Rotation @Axis=Y")(5, "Frame : Single[] [0, 30]")(5, "Value : Single[] [0, 45]");
    e(4, "FCurve @Type=Translation @Axis=Y")(5, "Frame : Single[] [0, 60]")(5, "Value : Single[] [2, 4]");
    e(5, "LeftSlope : Single[] [0, 0]")(5, "RightSlope : Single[] [0, 0]")(5, "Interp : String[] [Default, Hermite]");
    e.DefaultNodes(4, 7)(3, "Node @Name=t_asi_r")(4, "Rotation : Float3 10 0 0")(4, "QuatKeys @Type=Scaling @Axis=X");
    e(5, "Frame : Single[] [0]")(5, "Value : Quat[] [1 0 0 0]")(5, "IsConstant : Byte[] [0]");
    e.DefaultNodes(8, 100)(3, "Node @Name=hair1 @IsExtension=1")(4, "Rotation : Float3 0 20 0");
    e.ClipStart("plain", 30, 40, 0, 10).Timing();
    return d;
}

// One action "c" whose character motion was given no records.
std::shared_ptr<ZTActionMixer> BareCharacterMixer() {
    auto mixer = std::make_shared<ZTActionMixer>();
    auto clip = Clip("c", 0, 1, 0, 1);
    clip->GetMotionData()->SetExtension(std::make_shared<VKCCharacterMotion>(VKCCharacterMotion::Transforms{}));
    mixer->AppendClip(clip);
    return mixer;
}

Document ActorWithoutConfiguration() {
    // Without a configuration the MotionCorrectionConfig element is missing altogether, whereas an
    // empty configuration, tested next, still writes it with two empty arrays.
    Document d{"a character mixer without a configuration", Save(BareCharacterMixer(), nullptr, nullptr), {}};
    d.expected.Head("Actor").ClipStart("c", 0, 1, 0, 1).Timing().DefaultNodes(0, 100);
    return d;
}

Document EmptyConfiguration() {
    Document d{"an empty configuration",
               Save(BareCharacterMixer(), nullptr, std::make_shared<VKDPoseCorrectionConfig>()), {}};
    d.expected.Head("Actor")(2, "MotionCorrectionConfig")(3, "BoneLengthInfo @Count=66")(4, "BoneLength : Float3[] []");
    d.expected(4, "BoneNames : String[] []").ClipStart("c", 0, 1, 0, 1).Timing().DefaultNodes(0, 100);
    return d;
}

} // namespace

TEST(VelkorMotionDocument, PythonDecoderAgreesWithEveryShape) {
    const std::vector<Document> documents = {EmptyMixer(), GeneralShapes(), ActorShapes(),
                                             ActorWithoutConfiguration(), EmptyConfiguration()};
    std::vector<std::string> lines;
    // One line of hex per document, so a single run of the interpreter decodes the whole batch and
    // answers[i] belongs to documents[i].
    for (const auto& d : documents) lines.push_back(testkit::Hex(d.bytes.data(), d.bytes.size()));
    const auto answers = testkit::RunPython(kMotionDocumentDecoder, lines);
    // Fatal on purpose, since the loop below indexes answers by document number.
    ASSERT_EQ(answers.size(), documents.size());
    for (size_t i = 0; i < documents.size(); ++i) {
        const std::vector<std::string> got = Split(answers[i]);
        const std::vector<std::string>& want = documents[i].expected.lines;
        // Runs to the longer of the two lists, so missing and surplus elements are both reported,
        // with "(nothing)" standing in on the shorter side.
        for (size_t k = 0; k < std::max(got.size(), want.size()); ++k) {
            const std::string g = k < got.size() ? got[k] : "(nothing)", w = k < want.size() ? want[k] : "(nothing)";
            if (g != w) {
                ADD_FAILURE() << documents[i].what << ", element " << k << ":\n  got  " << g << "\n  want " << w;
                // One missing element shifts the rest, so only the first difference of a document
                // is reported; the remaining documents are still checked.
                break;
            }
        }
    }
}

TEST(VelkorMotionDocument, NoMixerWritesNothing) {
    auto stream = std::make_shared<ZTDataStream>();
    EXPECT_FALSE(N3DMotionData::Save(stream, nullptr, nullptr, nullptr, ZTString("2.0.0")));
    // The refusal has to come before the first byte is written, leaving the caller's stream empty.
    EXPECT_EQ(stream->GetSize(), 0);
}

TEST(VelkorMotionDocument, SavesAreReproducibleAndReadBack) {
    // Bone lengths go out in identifier order whatever order the hash map walks them in.
    const auto save = [](const std::vector<uint32_t>& numbers) {
        auto config = std::make_shared<VKDPoseCorrectionConfig>();
        // The bone number doubles as its length, so a length paired with the wrong name would
        // change the bytes.
        for (uint32_t n : numbers) config->SetBoneLength(GetHumanoidBoneNameById(n), n, 0, 0);
        return Save(BareCharacterMixer(), nullptr, config);
    };
    std::vector<uint32_t> forward, backward;
    for (uint32_t n = 2002; n <= 2069; ++n) forward.push_back(n);
    backward.assign(forward.rbegin(), forward.rend());
    const std::vector<uint8_t> a = save(forward), b = save(backward);
    EXPECT_EQ(a, b);
    VKCXmlTreeBinary tree;
    // Must be fatal, because the root is dereferenced next. Its children[0] is
    // Version-Information, which puts the section at index 1.
    ASSERT_TRUE(tree.Read(StreamOf(a), VKCXmlTreeBinary::Signature));
    EXPECT_EQ(Utf8(tree.root->name), "dorudidurizidaz");
    EXPECT_EQ(Utf8(tree.root->children[1]->name), "Actor");
}

TEST(VelkorMotionDocument, WritingLeavesFrameZeroValuesInTheRecords) {
    auto mixer = std::make_shared<ZTActionMixer>();
    auto clip = Clip("c", 0, 1, 0, 1);
    auto bone = Bone("t_hara", 0, {1, 1, 1, 0, 0, 0, 9, 9, 9});
    // Slot 6 holds 9 while its curve has 4 at frame 0, so the two disagree before the save.
    bone->SetCurve(6, Curve("", 0, {Key(0, 4), Key(10, 8)}));
    clip->GetMotionData()->SetExtension(std::make_shared<VKCCharacterMotion>(VKCCharacterMotion::Transforms{bone}));
    mixer->AppendClip(clip);
    Save(mixer, nullptr, nullptr);
    // Save changes the caller's record: the slot with a curve takes the curve's value at frame 0,
    // while slot 7, which has no curve, keeps its 9. Code that reuses a mixer after saving sees
    // the new value.
    EXPECT_EQ(bone->GetValues()[6], 4.0);
    EXPECT_EQ(bone->GetValues()[7], 9.0);
}
