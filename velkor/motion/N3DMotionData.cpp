/*
 * Turns the clips of an action mixer into a tree of named elements and writes that tree to a
 * stream in its binary form. Save chooses between an actor document and a general one, builds the
 * section around that choice and passes the clips to WriteClips, which adds one element per clip
 * in mixer order. Inside a clip, the curves of named values and those of bones both go through
 * WriteAnimation, which picks the layout for float curves or quaternion keys. The whole tree is
 * built in memory first, so the stream is used only in the last step of Save. Curve times, values
 * and slopes are narrowed to float on the way.
 */
#include "velkor/motion/N3DMotionData.h"

#include <algorithm>
#include <array>

#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTFCurve.h"
#include "framework/document/animation/ZTMotionClip.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/rig/VKRigChannelNames.h"

namespace Velkor {

namespace {

using Zantor::ZTString;
using Tree = VKCXmlTreeBinary;

// The element and attribute names of the document, made once.
struct MotionDocumentNames {
    // A change to any of these strings changes the document's format. A few entries are texts
    // written as values and not as names: trueText, falseText and one.
    ZTString actionNodeClip{"ActionNodeClip"}, name{"Name"}, timeClip{"TimeClip"}, motionClip{"MotionClip"};
    ZTString start{"Start"}, end{"End"}, rate{"Rate"}, motionBlend{"MotionBlend"}, refMotionID{"RefMotionID"};
    ZTString shiftBlend{"ShiftBlend"}, nextBlend{"NextBlend"}, addOffsetTransform{"AddOffsetTransform"};
    ZTString blendEnable{"BlendEnable"}, scaling{"Scaling"}, rotation{"Rotation"}, translation{"Translation"};
    ZTString timeInfo{"TimeInfo"}, animInfo{"AnimInfo"}, param{"Param"}, tag{"Tag"}, type{"Type"}, axis{"Axis"};
    ZTString poseCorrection{"PoseCorrection"}, correctionInfoList{"CorrectionInfoList"};
    ZTString correctionInfo{"CorrectionInfo"}, pointOfInterestNames{"PointOfInterestNames"};
    ZTString pointOfInterest{"PointOfInterest"}, movePartInfoList{"MovePartInfoList"}, movePartInfo{"MovePartInfo"};
    ZTString partKind{"PartKind"}, weight{"Weight"}, isAssistPart{"IsAssistPart"}, trueText{"True"};
    ZTString falseText{"False"}, additionalData{"AdditionalData"}, data{"Data"}, node{"Node"};
    ZTString isExtension{"IsExtension"}, one{"1"}, fcurve{"FCurve"}, frame{"Frame"}, value{"Value"};
    ZTString leftSlope{"LeftSlope"}, rightSlope{"RightSlope"}, interp{"Interp"}, breakKey{"BreakKey"};
    ZTString quatKeys{"QuatKeys"}, isConstant{"IsConstant"};
    ZTString motionCorrectionConfig{"MotionCorrectionConfig"}, boneLengthInfo{"BoneLengthInfo"}, count{"Count"};
    ZTString boneLength{"BoneLength"}, boneNames{"BoneNames"}, attachInfo{"AttachInfo"};
    ZTString attachBoneChild{"AttachBoneChild"}, offset{"Offset"}, uiScale{"UIScale"}, uiRotate{"UIRotate"};
    ZTString uiTranslate{"UITranslate"}, ratio{"Ratio"}, featurePointInfoList{"FeaturePointInfoList"};
    ZTString featurePoint{"FeaturePoint"}, fpName{"FpName"}, boneName{"BoneName"};
    // By component: the whole value, then X, Y, Z.
    std::array<ZTString, 4> axes{ZTString(), ZTString("X"), ZTString("Y"), ZTString("Z")};
    // By interpolation code 0 to 3.
    std::array<ZTString, 4> interpolations{ZTString("Default"), ZTString("Constant"), ZTString("Linear"),
                                           ZTString("Hermite")};
    // By channel / 3.
    std::array<ZTString, 3> channelKinds{ZTString("Scaling"), ZTString("Rotation"), ZTString("Translation")};
};

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. C++ makes the first initialisation of a local static safe between threads, and the
// table is const afterwards.
const MotionDocumentNames& DocumentNames() {
    static const MotionDocumentNames names;
    return names;
}

// The double is stored in single precision, so values that float cannot hold exactly come back
// slightly changed.
void AddSingleChild(Tree::Node& parent, const ZTString& name, double value) {
    parent.AddValueChild(name, Tree::CreateSingleObject(float(value)));
}

void AddVectorChild(Tree::Node& parent, const ZTString& name, const Imath::V3d& v) {
    parent.AddFloat3Child(name, float(v.x), float(v.y), float(v.z));
}

// The rate written beside a range is the constant kFrameRate, whatever rate the clip's own motion
// has. WriteClips puts the motion's own rate in the TimeInfo element.
void AddRangeElement(Tree::Node& parent, const ZTString& name, const Zantor::STimeRange& range) {
    const auto& n = DocumentNames();
    auto element = parent.AddChild(name);
    AddSingleChild(*element, n.start, range.start);
    AddSingleChild(*element, n.end, range.end);
    AddSingleChild(*element, n.rate, Zantor::ZTMotionData::kFrameRate);
}

// An empty text leaves its attribute out instead of writing it empty. A curve for a whole value
// therefore has no Axis, because the first entry of the axes table is empty.
void AddCurveAttributes(Tree::Node& curve, const ZTString& type, const ZTString& axis) {
    const auto& n = DocumentNames();
    if (type.GetLength() > 0) curve.AddAttribute(n.type, type);
    if (axis.GetLength() > 0) curve.AddAttribute(n.axis, axis);
}

// The conversion in the format must suit the number the parameter was built from: callers here use
// "%d" for counts and part kinds and "%f" for weights.
ZTString FormatNumber(const char* format, const Zantor::ZTStringFormatParameter& p) {
    ZTString text;
    ZTString::Format(text, ZTString(format), p);
    return text;
}

// Handles two kinds of transition. A null pointer fails both casts, so a clip without a transition
// gets no MotionBlend element, and neither does a transition of any other kind. The character kind
// also carries a reference motion ID and an offset transform.
void WriteMotionBlend(Tree::Node& clipNode, const Zantor::ZTMotionTransition* transition) {
    const auto& n = DocumentNames();
    const auto* character = dynamic_cast<const VKDCharacterTransition*>(transition);
    if (!character && !dynamic_cast<const Zantor::ZTStandardMotionTransition*>(transition)) return;
    const Zantor::STimeRange& range = transition->GetRange();
    auto blend = clipNode.AddChild(n.motionBlend);
    if (character) blend->AddValueChild(n.refMotionID, Tree::CreateInt32Object(character->GetRefMotionID()));
    // The start is written with its sign turned, the end as it is: a range from -5 to 10 gives
    // ShiftBlend 5 and NextBlend 10.
    AddSingleChild(*blend, n.shiftBlend, -range.start);
    AddSingleChild(*blend, n.nextBlend, range.end);
    if (character) {
        const Zantor::SMotionOffsetTransform& offset = character->GetAddOffsetTransform();
        const auto& r = offset.GetRotationEntries();
        auto transform = blend->AddChild(n.addOffsetTransform);
        // Scaling is written as a constant 1 so that the element has all three parts of a
        // transform; nothing is read from the offset for it.
        transform->AddFloat3Child(n.scaling, 1.0f, 1.0f, 1.0f);
        // Only entries 1, 3 and 5 of the rotation entries go into the document, as X, Y and Z.
        transform->AddFloat3Child(n.rotation, float(r[1]), float(r[3]), float(r[5]));
        AddVectorChild(*transform, n.translation, offset.GetTranslation());
    }
    blend->AddValueChild(n.blendEnable, Tree::CreateByteObject(transition->IsEnabled() ? 1 : 0));
}

// Asks the value for each type in turn and converts the first that answers. Doubles become floats,
// any non-zero bool becomes 1, and a quaternion is stored with its real part first. A value of
// another type gives null, and its Param element is then written with its name but no content.
std::shared_ptr<Tree::Object> ParamObject(Zantor::ZTNamedValue& value) {
    if (auto* d = value.AsDoubleValue()) return Tree::CreateSingleObject(float(d->GetValue()));
    if (auto* i = value.AsIntValue()) return Tree::CreateInt32Object(i->GetValue());
    if (auto* b = value.AsBoolValue()) return Tree::CreateByteObject(b->GetValue() != 0 ? 1 : 0);
    if (auto* v2 = value.AsVector2Value()) {
        double x, y;
        v2->Get(x, y);
        return Tree::CreateFloat2Object(float(x), float(y));
    }
    if (auto* v3 = value.AsVector3Value()) {
        double x, y, z;
        v3->Get(x, y, z);
        return Tree::CreateFloat3Object(float(x), float(y), float(z));
    }
    if (auto* q = value.AsQuatValue()) {
        const Imath::Quatd& r = q->GetQuat();
        return Tree::CreateQuatObject(float(r.r), float(r.v.x), float(r.v.y), float(r.v.z));
    }
    return nullptr;
}

void WriteAnimInfo(Tree::Node& clipNode, const Zantor::ZTMotionData& motion) {
    const auto& n = DocumentNames();
    auto animInfo = clipNode.AddChild(n.animInfo);
    // A copy, so that whatever the walk reaches cannot change the map under it.
    const Zantor::ZTNamedValueMap values = *motion.GetNamedValues();
    // Unlike the named values, the animation list is used in place, so it must stay unchanged
    // until the walk ends.
    const Zantor::ZTAnimationList& animations = *motion.GetAnimationList();
    // One cursor serves the whole walk, which asks for keys in map order and, within a key, for
    // axes in rising order.
    Zantor::ZTAnimationCursor curves(animations);
    for (const auto& [key, value] : values) {
        if (!value) continue;
        const ZTString name = value->GetName();
        // Values under rig and extra channel names get neither a Param nor curves here. Bone
        // curves are written by WriteBoneNodes, which takes them from the character motion itself.
        if (IsRigChannelName(name) || IsExtraChannelName(name)) continue;
        auto param = animInfo->AddChild(n.param);
        param->AddAttribute(n.name, name);
        if (value->GetTag().GetLength() > 0) param->AddAttribute(n.tag, value->GetTag());
        param->value = ParamObject(*value);
        // The axis code is also the index into the four axis names, so kWhole to kZ must stay
        // within 0 to 3 in that order. The curves become siblings of the Param element, not its
        // children, and are tied to it by a Type attribute equal to its Name. An axis without a
        // curve gives a null pointer, which WriteAnimation ignores.
        for (int32_t axis = Zantor::ZTAnimationBase::kWhole; axis <= Zantor::ZTAnimationBase::kZ; ++axis)
            N3DMotionData::WriteAnimation(*animInfo, curves.Find(key, axis), name, n.axes[size_t(axis)]);
    }
}

// The motion names its corrections indirectly: the tag of its PoseCorrection value is the key into
// the shared map. The list element is left out altogether when there is no map, no such value, no
// entry for the tag, or a null or empty entry.
void WriteCorrections(Tree::Node& clipNode, const Zantor::ZTMotionData& motion,
                      const VKDPoseCorrectionInfoMap& corrections) {
    if (!corrections) return;
    const auto& n = DocumentNames();
    const auto value = motion.FindValue(n.poseCorrection);
    if (!value) return;
    const auto entry = corrections->find(value->GetTag());
    if (entry == corrections->end() || !entry->second || entry->second->empty()) return;
    auto list = clipNode.AddChild(n.correctionInfoList);
    for (const VKDPoseCorrectionInfo& info : *entry->second) {
        auto element = list->AddChild(n.correctionInfo);
        element->AddAttribute(n.name, info.GetName());
        auto points = element->AddChild(n.pointOfInterestNames);
        for (const VKDName& point : info.GetPointsOfInterest())
            points->AddValueChild(n.pointOfInterest, Tree::CreateStringObject(point.GetText(0)));
        auto parts = element->AddChild(n.movePartInfoList);
        for (const VKDMovePartInfo& part : info.GetMoveParts()) {
            auto partElement = parts->AddChild(n.movePartInfo);
            partElement->AddAttribute(n.partKind, FormatNumber("%d", part.partKind));
            partElement->AddAttribute(n.weight, FormatNumber("%f", part.weight));
            // This flag is written as the word True or False, while IsExtension on a bone node
            // uses the text 1.
            partElement->AddAttribute(n.isAssistPart, part.isAssistPart != 0 ? n.trueText : n.falseText);
        }
    }
}

// Writes the bone's resting values first, then its curves, all under one Node element. The Node
// appears even when both resting values are zero and there are no curves, so the bone's name is
// kept.
void WriteBoneNode(Tree::Node& clipNode, VKDAnimationTransform& bone, bool extension) {
    const auto& n = DocumentNames();
    auto node = clipNode.AddChild(n.node);
    node->AddAttribute(n.name, bone.GetName());
    if (extension) node->AddAttribute(n.isExtension, n.one);
    const Imath::V3f zero(0.0f, 0.0f, 0.0f);
    // The values at time 0 stand for the bone as a whole; movement over time is carried by the
    // curves below.
    const Imath::V3d rotation = bone.EvaluateRotation(0.0);
    const Imath::V3f rotationF(float(rotation.x), float(rotation.y), float(rotation.z));
    // The test runs on the narrowed numbers, the same ones that would be written. A rotation of
    // 0.0000001 on one axis counts as zero and is left out, while 0.001 is written.
    if (!N3DMotionData::IsSamePoint(rotationF, zero)) node->AddFloat3Child(n.rotation, rotationF.x, rotationF.y, rotationF.z);
    const Imath::V3d translation = bone.EvaluateTranslation(0.0);
    const Imath::V3f translationF(float(translation.x), float(translation.y), float(translation.z));
    if (!N3DMotionData::IsSamePoint(translationF, zero))
        node->AddFloat3Child(n.translation, translationF.x, translationF.y, translationF.z);
    // Channels come in threes, one group each for scaling, rotation and translation, with X, Y, Z
    // inside a group. Channel 5 gives 5 / 3 = 1, Rotation, and 5 % 3 + 1 = 3, Z; the added 1 steps
    // over the empty name for a whole value. More than nine channels would run past the end of
    // channelKinds.
    for (int32_t channel = 0; channel < VKDAnimationTransform::kChannelCount; ++channel) {
        const auto curve = bone.GetCurve(channel);
        if (curve)
            N3DMotionData::WriteAnimation(*node, curve.get(), n.channelKinds[size_t(channel / 3)],
                                          n.axes[size_t(channel % 3 + 1)]);
    }
}

// Does nothing for a motion whose extension is not a character motion. Otherwise the fixed slots
// come first in slot order, then the extensions, and empty entries in either are passed over. The
// last argument marks extension bones so that they can be told from slot bones.
void WriteBoneNodes(Tree::Node& clipNode, const Zantor::ZTMotionData& motion) {
    const auto* character = dynamic_cast<const VKCCharacterMotion*>(motion.GetExtension().get());
    if (!character) return;
    for (int32_t slot = 0; slot < kMotionChannelCount; ++slot)
        if (const auto bone = character->GetSlot(slot)) WriteBoneNode(clipNode, *bone, false);
    for (const auto& [name, bone] : character->GetExtensions())
        if (bone) WriteBoneNode(clipNode, *bone, true);
}

} // namespace

ZTString N3DMotionData::GetSoftwareVersion() { return ZTString("2.0.0"); }

// Compares by distance with a strict limit, not component by component. A NaN makes the comparison
// false, so WriteBoneNode would write such a value and not drop it as zero.
bool N3DMotionData::IsSamePoint(const Imath::V3f& a, const Imath::V3f& b) { return (a - b).length() < 1e-6f; }

// Returns false only for a null mixer, before anything is built or written. A null configuration
// or correction map is allowed and just leaves its elements out.
bool N3DMotionData::Save(const std::shared_ptr<Zantor::ZTStream>& stream,
                         const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                         const VKDPoseCorrectionInfoMap& corrections,
                         const std::shared_ptr<VKDPoseCorrectionConfig>& configuration, const ZTString& version) {
    if (!mixer) return false;
    const auto& clips = mixer->GetClips();
    // One clip with a character motion makes the whole document an actor document, even if the
    // other clips have none. Null clips are skipped, but a clip that is present must have motion
    // data, since it is dereferenced here and again in WriteClips.
    const bool actor = std::any_of(clips.begin(), clips.end(), [](const auto& clip) {
        return clip && dynamic_cast<const VKCCharacterMotion*>(clip->GetMotionData()->GetExtension().get());
    });

    VKCXmlTreeBinary tree;
    tree.root = std::make_shared<Node>(ZTString("dorudidurizidaz"));
    tree.root->AddAttribute(ZTString("version"), ZTString("1.0.0"));
    auto versionInfo = tree.root->AddChild(ZTString("Version-Information"));
    versionInfo->AddValueChild(ZTString("Software"), VKCXmlTreeBinary::CreateStringObject(ZTString("Quilvane")));
    versionInfo->AddValueChild(ZTString("Version"), VKCXmlTreeBinary::CreateStringObject(GetSoftwareVersion()));

    auto section = tree.root->AddChild(ZTString(actor ? "Actor" : "General"));
    if (actor) {
        const auto& n = DocumentNames();
        // The arrangement is the same for every actor document: no scaling or shift, and half a
        // turn about Y. It does not depend on the clips.
        auto arrange = section->AddChild(ZTString("Arrange"));
        arrange->AddFloat3Child(n.scaling, 1.0f, 1.0f, 1.0f);
        arrange->AddFloat3Child(n.rotation, 0.0f, 180.0f, 0.0f);
        arrange->AddFloat3Child(n.translation, 0.0f, 0.0f, 0.0f);
    }
    // This version belongs to the section and comes from the caller; the one under
    // Version-Information comes from GetSoftwareVersion.
    section->AddAttribute(ZTString("Version"), version);
    if (actor) WriteCorrectionConfig(*section, configuration);
    WriteClips(*section, *mixer, corrections);
    tree.Write(stream, VKCXmlTreeBinary::Signature);
    return true;
}

// Adds one ActionNodeClip per non-null clip. Optional parts are left out by the helpers
// themselves, so the calls here need no checks; their order is the order of the child elements in
// the document.
void N3DMotionData::WriteClips(Node& parent, const Zantor::ZTActionMixer& mixer,
                               const VKDPoseCorrectionInfoMap& corrections) {
    const auto& n = DocumentNames();
    for (const auto& clip : mixer.GetClips()) {
        if (!clip) continue;
        const Zantor::ZTMotionData& motion = *clip->GetMotionData();
        auto element = parent.AddChild(n.actionNodeClip);
        element->AddAttribute(n.name, clip->GetName());
        // TimeClip holds the clip's range on the timeline and MotionClip its range in the source
        // motion. Both are stated at kFrameRate, so the motion's own rate has to be written
        // separately below.
        AddRangeElement(*element, n.timeClip, clip->GetTimelineRange());
        AddRangeElement(*element, n.motionClip, clip->GetSourceRange());
        WriteMotionBlend(*element, clip->GetTransition().get());
        auto timeInfo = element->AddChild(n.timeInfo);
        AddSingleChild(*timeInfo, n.rate, motion.GetFrameRate());
        WriteAnimInfo(*element, motion);
        WriteCorrections(*element, motion, corrections);
        const auto& additional = clip->GetAdditionalData();
        if (!additional.empty()) {
            auto data = element->AddChild(n.additionalData);
            // Each pair becomes a Data element with the text as its content and the key as its
            // Name attribute.
            for (const auto& [name, text] : additional)
                data->AddValueChild(n.data, VKCXmlTreeBinary::CreateStringObject(text))->AddAttribute(n.name, name);
        }
        // Bone nodes go straight under the clip element, beside AnimInfo and the other parts, with
        // no element to hold them together.
        WriteBoneNodes(*element, motion);
    }
}

void N3DMotionData::WriteCorrectionConfig(Node& parent, const std::shared_ptr<VKDPoseCorrectionConfig>& configuration) {
    if (!configuration) return;
    const auto& n = DocumentNames();
    auto config = parent.AddChild(n.motionCorrectionConfig);
    auto lengthInfo = config->AddChild(n.boneLengthInfo);
    // Count comes from the class-wide GetBoneCount(), not from the number of entries gathered
    // below.
    lengthInfo->AddAttribute(n.count, FormatNumber("%d", VKDPoseCorrectionConfig::GetBoneCount()));
    // In identifier order, so that one configuration always gives the same bytes.
    std::vector<const VKDBoneLengthInfo::value_type*> lengths;
    // Pointers are sorted to avoid copying the entries. They stay valid only while the map is
    // unchanged, which must hold until both arrays below are filled.
    for (const auto& entry : configuration->GetBoneLengthInfo()) lengths.push_back(&entry);
    std::sort(lengths.begin(), lengths.end(),
              [](const auto* a, const auto* b) { return a->first.GetUuid().Less(b->first.GetUuid()); });
    std::vector<Imath::V3f> vectors;
    std::vector<ZTString> names;
    // The two arrays run in parallel: position i in BoneLength belongs to position i in BoneNames.
    // Filling both in one loop keeps them in step. With no entries, both are still written, empty.
    for (const auto* entry : lengths) {
        vectors.emplace_back(float(entry->second.x), float(entry->second.y), float(entry->second.z));
        names.push_back(entry->first.GetText(0));
    }
    lengthInfo->AddValueChild(n.boneLength, VKCXmlTreeBinary::CreateFloat3ArrayObject(std::move(vectors)));
    lengthInfo->AddValueChild(n.boneNames, VKCXmlTreeBinary::CreateStringArrayObject(std::move(names)));

    const VKDAttachInfo& attach = configuration->GetAttachInfo();
    // The attachment is written only when its bone has a valid identifier; without one the whole
    // AttachInfo element is absent.
    if (attach.boneName.GetUuid().IsValid()) {
        auto info = config->AddChild(n.attachInfo);
        info->AddValueChild(n.attachBoneChild, VKCXmlTreeBinary::CreateStringObject(attach.boneName.GetText(0)));
        const M44d offset = attach.GetOffsetMatrix();
        std::vector<float> matrix;
        // The matrix is flattened row by row into 16 floats, so element [3][1] lands at position 3
        // * 4 + 1 = 13. The scale and ratio below stay in double precision.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) matrix.push_back(float(offset[i][j]));
        info->AddValueChild(n.offset, VKCXmlTreeBinary::CreateSingleArrayObject(std::move(matrix)));
        info->AddValueChild(n.uiScale, VKCXmlTreeBinary::CreateDoubleObject(attach.GetScale()));
        AddVectorChild(*info, n.uiRotate, attach.GetOffsetRotation().v);
        AddVectorChild(*info, n.uiTranslate, attach.GetOffsetPosition());
        info->AddValueChild(n.ratio, VKCXmlTreeBinary::CreateDoubleObject(attach.GetRatio()));
    }

    const auto& points = configuration->GetFeaturePointInfoList();
    if (!points.empty()) {
        auto list = config->AddChild(n.featurePointInfoList);
        for (const VKDFeaturePointInfo& point : points) {
            const V3d& p = point.GetTranslation();
            // The position is the content of the element, and the point's own name and the name of
            // its bone are attributes on it.
            auto element = list->AddValueChild(
                n.featurePoint, VKCXmlTreeBinary::CreateFloat3Object(float(p.x), float(p.y), float(p.z)));
            element->AddAttribute(n.fpName, point.name.GetText(0));
            element->AddAttribute(n.boneName, point.GetBone().GetText(0));
        }
    }
}

// Both kinds of animation share this entry, so callers need not know which they hold. A null
// pointer or an animation of a third kind adds nothing.
void N3DMotionData::WriteAnimation(Node& parent, Zantor::ZTAnimationBase* animation, const ZTString& type,
                                   const ZTString& axis) {
    if (!animation) return;
    if (auto* fcurve = animation->AsFCurve())
        WriteFCurve(parent, fcurve->GetKeyList(), type, axis);
    else if (auto* quat = animation->AsQuat())
        WriteQuatKeys(parent, quat->GetKeys(), type, axis);
}

// Stores the curve by columns: each array has one entry per key, in key order, and a reader joins
// them by position. An array that is optional is either absent or complete, never shortened to the
// keys that need it. A curve without keys gives no element.
void N3DMotionData::WriteFCurve(Node& parent, const std::shared_ptr<Zantor::ZTFCurve>& keyList, const ZTString& type,
                                const ZTString& axis) {
    if (!keyList || keyList->KeyCount() == 0) return;
    const auto& n = DocumentNames();
    const auto& keys = keyList->GetKeys();
    auto curve = parent.AddChild(n.fcurve);
    AddCurveAttributes(*curve, type, axis);
    const auto known = [](int32_t code) { return code >= 0 && code <= 3; };
    // One key is enough to bring in an optional array for the whole curve. Code 0 and codes
    // outside 0 to 3 do not ask for the interpolation array by themselves.
    bool anyInterpolation = false, anyBreak = false, anyTag = false;
    for (const Zantor::ZTFCurveKey& key : keys) {
        anyInterpolation |= known(key.interpolation) && key.interpolation != 0;
        anyBreak |= key.breakFlag != 0;
        anyTag |= key.tag.GetLength() > 0;
    }
    // The optional arrays are gathered only when they are written.
    const auto gather = [&keys](auto take) {
        // The element type is whatever the given function returns. That is why the break flags are
        // turned into uint8_t: a bool would give the packed std::vector<bool>, not an array of
        // bytes.
        std::vector<decltype(take(keys.front()))> out;
        out.reserve(keys.size());
        for (const Zantor::ZTFCurveKey& key : keys) out.push_back(take(key));
        return out;
    };
    // The member pointer picks the column, so one function serves time, value and both slopes.
    const auto single = [&](double Zantor::ZTFCurveKey::*field) {
        return VKCXmlTreeBinary::CreateSingleArrayObject(
            gather([field](const Zantor::ZTFCurveKey& k) { return float(k.*field); }));
    };
    curve->AddValueChild(n.frame, single(&Zantor::ZTFCurveKey::time));
    curve->AddValueChild(n.value, single(&Zantor::ZTFCurveKey::value));
    // A broken key's slopes are its own, set by hand: without them the reader computes new ones.
    if (anyInterpolation || anyBreak) {
        curve->AddValueChild(n.leftSlope, single(&Zantor::ZTFCurveKey::leftSlope));
        curve->AddValueChild(n.rightSlope, single(&Zantor::ZTFCurveKey::rightSlope));
        // Keys with codes 0, 2 and 7 give "Default", "Linear" and an empty text. The range check
        // also keeps an unknown code from indexing past the four names.
        curve->AddValueChild(n.interp, VKCXmlTreeBinary::CreateStringArrayObject(gather([&](const Zantor::ZTFCurveKey& k) {
                                 return known(k.interpolation) ? n.interpolations[size_t(k.interpolation)] : ZTString();
                             })));
    }
    if (anyBreak)
        curve->AddValueChild(n.breakKey, VKCXmlTreeBinary::CreateByteArrayObject(gather(
                                             [](const Zantor::ZTFCurveKey& k) { return uint8_t(k.breakFlag != 0); })));
    // Tags are decided apart from interpolation and breaks, so a curve of plain keys can still
    // carry them. Untagged keys keep their place with an empty text.
    if (anyTag)
        curve->AddValueChild(n.tag, VKCXmlTreeBinary::CreateStringArrayObject(
                                        gather([](const Zantor::ZTFCurveKey& k) { return k.tag; })));
}

// Uses the same column layout as WriteFCurve, but all three arrays are written whenever there is a
// key.
void N3DMotionData::WriteQuatKeys(Node& parent, const std::vector<Zantor::ZTQuatKey>& keys, const ZTString& type,
                                  const ZTString& axis) {
    if (keys.empty()) return;
    const auto& n = DocumentNames();
    auto curve = parent.AddChild(n.quatKeys);
    AddCurveAttributes(*curve, type, axis);
    std::vector<float> frames;
    std::vector<Imath::Quatf> rotations;
    std::vector<uint8_t> constants;
    for (const Zantor::ZTQuatKey& key : keys) {
        frames.push_back(float(key.time));
        // Imath's quaternion constructor takes the real part first, so w must come before x, y and
        // z.
        rotations.emplace_back(float(key.w), float(key.x), float(key.y), float(key.z));
        constants.push_back(key.hold != 0 ? 1 : 0);
    }
    curve->AddValueChild(n.frame, VKCXmlTreeBinary::CreateSingleArrayObject(std::move(frames)));
    curve->AddValueChild(n.value, VKCXmlTreeBinary::CreateQuatArrayObject(std::move(rotations)));
    curve->AddValueChild(n.isConstant, VKCXmlTreeBinary::CreateByteArrayObject(std::move(constants)));
}

} // namespace Velkor
