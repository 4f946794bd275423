// Reading motion documents in their binary tree form, and what both forms share: the finishing steps of a
// load and the versions of the document read last.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include <Imath/ImathMatrixAlgo.h>

#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTMotionClip.h"
#include "framework/document/animation/ZTMotionDocumentHook.h"
#include "framework/foundation/ZTStream.h"
#include "framework/foundation/ZTUuid.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKChannelMotionClip.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/mannequin/VKRigClipPlayback.h"
#include "velkor/motion/N3DMotionData.h"
#include "velkor/motion/SAXElement.h"
#include "velkor/serialize/VKSerializeMotion.h"

namespace Velkor {

namespace {

// The frames one load may bake into its actions: as many as one action may (over four hours at 60 frames a
// second), 13 seconds of baking at the 13 microseconds a frame the scale benchmark measures.
constexpr int64_t kMaximumLoadBakeFrames = 1000000;

using Zantor::ZTString;
using Object = VKCXmlTreeBinary::Object;
using Node = VKCXmlTreeBinary::Node;

// Versions are per thread: motions load on job threads too, and the track code asks right after its load.
struct Versions {
    ZTString document{"1.0.0"};
    ZTString actor{"1.0.0"};
};

// The reference points at the calling thread's own copy, made on that thread's first call. It must
// not be kept for or handed to another thread; the public getters below return the text by value
// for this reason.
Versions& ThreadVersions() {
    thread_local Versions versions;
    return versions;
}

// An element without a value reads as a fresh one: the type's start values.
const Object& ValueOf(const Node& element) {
    // One shared constant object stands in for each missing value, so callers can take references
    // to its members and arrays without a null test. The reference returned otherwise points into
    // the tree and is good only as long as the tree lives.
    static const Object empty;
    return element.value ? *element.value : empty;
}

// An exact comparison of the whole name, case included. A child whose name matches none of a
// reader's tests is passed over, so unknown elements do not fail a load.
bool Named(const Node& element, std::u16string_view name) { return element.name.GetView() == name; }

// A missing attribute and one with empty text both come back as empty text here. Where the
// difference matters, as for a Param's Name or Tag, the readers call FindAttribute themselves.
ZTString AttributeText(const Node& element, const char* name) {
    const auto attribute = element.FindAttribute(ZTString(name));
    return attribute ? attribute->value : ZTString();
}

// Visits the children in document order, skipping null entries. A return inside the visitor ends
// only the current child, which is how the readers below drop one bad element and go on with the
// next.
template <typename Visit>
void ForEachChild(const Node& element, Visit visit) {
    for (const auto& child : element.children)
        if (child) visit(*child);
}

// Only the exact capital letters name a single axis. Missing or other text gives kWhole, which
// ReadNode later turns into the first channel of its group.
int32_t AxisKind(const ZTString& axis) {
    if (axis.GetView() == u"X") return Zantor::ZTAnimationBase::kX;
    if (axis.GetView() == u"Y") return Zantor::ZTAnimationBase::kY;
    if (axis.GetView() == u"Z") return Zantor::ZTAnimationBase::kZ;
    return Zantor::ZTAnimationBase::kWhole;
}

// An unknown or missing name falls back to automatic interpolation, so a key with an unfamiliar
// name is still kept.
int32_t InterpolationCode(const ZTString& text) {
    if (text.GetView() == u"Constant") return Zantor::ZTFCurveKey::kHold;
    if (text.GetView() == u"Linear") return Zantor::ZTFCurveKey::kLinear;
    if (text.GetView() == u"Hermite") return Zantor::ZTFCurveKey::kHermite;
    return Zantor::ZTFCurveKey::kAutomatic;
}

// A number that is no finite number is skipped where it is read, as if its element were missing: played or
// saved again, it would carry the NaN into everything the value moves.
bool Finite(double v) { return std::isfinite(v); }
bool Finite(const Imath::V3f& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const Imath::V2d& v) { return Finite(v.x) && Finite(v.y); }
bool Finite(const Imath::V3d& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
// Both the real part and the vector part have to be finite; one bad component rejects the whole
// quaternion.
bool Finite(const Imath::Quatd& q) { return Finite(q.r) && Finite(q.v); }

// The fixed humanoid record when the text names one, else the fixed feature point record or a new name.
VKDName PointOfInterestName(const ZTString& text) {
    // The humanoid lookup has to come first: its result is kept only if it is one of the fixed
    // bone names, and the same text is otherwise looked up again as a feature point.
    VKDName name = GetHumanoidBoneName(text);
    return IsHumanoidBoneName(name) ? name : GetFeaturePointName(text);
}

} // namespace

ZTString N3DMotionData::GetDocumentVersion() { return ThreadVersions().document; }
ZTString N3DMotionData::GetActorVersion() { return ThreadVersions().actor; }
ZTString N3DMotionData::GetVersion() { return ThreadVersions().actor; }
void N3DMotionData::SetDocumentVersion(const ZTString& version) { ThreadVersions().document = version; }
void N3DMotionData::SetActorVersion(const ZTString& version) { ThreadVersions().actor = version; }

// Each load starts with a fresh context, so the arrangement, time offset, rates and list of made
// actions never leak from one document into the next. Only the thread's versions outlive the call.
// The corrections table and the configuration may be null; the readers that fill them then do
// nothing.
bool N3DMotionData::Load(const std::shared_ptr<Zantor::ZTStream>& stream,
                         const std::shared_ptr<Zantor::ZTActionMixer>& mixer, const VKDPoseCorrectionInfoMap& corrections,
                         const std::shared_ptr<VKDPoseCorrectionConfig>& configuration) {
    if (!mixer || !stream) return false;
    ReadContext context;
    return ReadDocument(context, stream, mixer, corrections, configuration);
}

bool N3DMotionData::ReadDocument(ReadContext& context, const std::shared_ptr<Zantor::ZTStream>& stream,
                                 const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                 const VKDPoseCorrectionInfoMap& corrections,
                                 const std::shared_ptr<VKDPoseCorrectionConfig>& configuration) {
    if (!mixer || !stream) return false;
    const Zantor::ZTActionMixer::SSortDeferral sortOnce(*mixer);
    // Taken before any action of the document is made, because the new actions would themselves
    // move the mixer's end. In a mixer that already holds clips, the first Start read is later
    // subtracted from this offset, so the document begins where the mixer ended.
    context.timeOffset = mixer->GetEndTime();
    // With an empty mixer there is nothing to line up behind, so the first Start is not subtracted
    // and a lead-in before the document's first action is kept.
    if (mixer->GetClips().empty()) context.firstStartPending = false;

    VKCXmlTreeBinary tree;
    // A failed read means the stream does not hold the binary form, and the older XML form is
    // tried next. The attempt may have moved the stream, hence the seek back to its start. That
    // path takes no context: the arrangement, offset and rates gathered here play no part in it.
    if (!tree.Read(stream, VKCXmlTreeBinary::Signature)) {
        stream->Seek(0);
        const bool read = LoadFromMemory(stream, mixer, corrections, configuration);
        mixer->SortClips();
        return read;
    }
    // Another document element is some other tree: nothing of it is ours.
    if (!tree.root || !Named(*tree.root, u"dorudidurizidaz")) return false;

    // The two kinds of section go through the same reader; being an Actor only changes the
    // transition its actions get. Nothing is finished inside this loop, because the arrangement
    // and rates may still change until the last section has been read.
    ForEachChild(*tree.root, [&](const Node& child) {
        if (Named(child, u"General") || Named(child, u"Actor")) {
            const bool actor = Named(child, u"Actor");
            // General and Actor sections both write the actor version, so in a document with both,
            // the later section that has a Version attribute decides it.
            if (const auto version = child.FindAttribute(ZTString("Version"))) SetActorVersion(version->value);
            ReadSection(context, child, mixer, corrections, configuration, actor);
        } else if (Named(child, u"Version-Information")) {
            ForEachChild(child, [&](const Node& entry) {
                // The value's type is tested first, so an entry that is not a string leaves the
                // document version as it is instead of setting it to empty text.
                if (Named(entry, u"Version") && ValueOf(entry).type == VKCXmlTreeBinary::String)
                    SetDocumentVersion(ValueOf(entry).GetString());
            });
        }
    });

    // The stored single precision angles and distances are widened to double here. This last step
    // can still refuse the document and take the made actions out of the mixer, so its result is
    // the result of the load.
    return FinishLoadedActions(
        mixer, context.madeActions, context.rates,
        Imath::V3d(context.arrangeRotation.x, context.arrangeRotation.y, context.arrangeRotation.z),
        Imath::V3d(context.arrangeTranslation.x, context.arrangeTranslation.y, context.arrangeTranslation.z));
}

void N3DMotionData::ReadSection(ReadContext& context, const Node& section,
                                const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                const VKDPoseCorrectionInfoMap& corrections,
                                const std::shared_ptr<VKDPoseCorrectionConfig>& configuration, bool isActor) {
    if (!mixer) return;
    // Arrange only fills the context and is applied after the whole tree has been read, so it
    // covers the actions before it as well as those after it, in other sections too. Of several
    // arrangements the last one read counts.
    ForEachChild(section, [&](const Node& child) {
        if (Named(child, u"Arrange"))
            ReadArrange(context, child);
        else if (Named(child, u"ActionNodeClip"))
            ReadActionNodeClip(context, child, mixer, corrections, isActor);
        else if (Named(child, u"MotionCorrectionConfig"))
            ReadCorrectionConfig(child, configuration);
    });
}

void N3DMotionData::ReadArrange(ReadContext& context, const Node& element) {
    // The double vector starts from the present value, so components that the read does not touch
    // stay as they were. No finite test is made here, unlike in the other readers: a bad
    // arrangement would misplace every action, so FinishLoadedActions refuses the whole document
    // instead.
    const auto take = [](const Node& child, Imath::V3f& destination) {
        Imath::V3d v(destination.x, destination.y, destination.z);
        ValueOf(child).GetFloat3(v);
        destination = Imath::V3f(float(v.x), float(v.y), float(v.z));
    };
    ForEachChild(element, [&](const Node& child) {
        if (Named(child, u"Rotation"))
            take(child, context.arrangeRotation);
        else if (Named(child, u"Translation"))
            take(child, context.arrangeTranslation);
    });
}

std::shared_ptr<Zantor::ZTMotionClip> N3DMotionData::ReadActionNodeClip(
    ReadContext& context, const Node& element, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
    const VKDPoseCorrectionInfoMap& corrections, bool isActor) {
    if (!mixer) return nullptr;
    // The action is made with an empty range and an empty value map; its times, values and curves
    // are filled in from the children below.
    const Zantor::STimeRange none;
    auto action = CreateChannelMotionClip(mixer, AttributeText(element, "Name"), none,
                                          std::make_shared<Zantor::ZTNamedValueMap>());
    // Recorded at once, before any child is read, so that FinishLoadedActions can rate the action
    // or take it back out of the mixer. The entry also holds the action while its motion's address
    // serves as a key in the context's rates.
    context.madeActions.push_back(action);
    // The transition has to be in place before the children are read: ReadMotionBlend looks at its
    // type to decide which settings it can store and does nothing without a known one.
    if (isActor)
        action->SetTransition(std::make_shared<VKDCharacterTransition>());
    else
        action->SetTransition(std::make_shared<Zantor::ZTStandardMotionTransition>());
    const auto& motion = action->GetMotionData();
    // The bone records are collected over all children and handed to the character motion together
    // at the end. An action without Node children gets no extension and so remains a plain motion,
    // even in an Actor section.
    VKCCharacterMotion::Transforms bones;
    ForEachChild(element, [&](const Node& child) {
        if (Named(child, u"TimeClip"))
            ReadTimeClip(context, child, *action);
        else if (Named(child, u"MotionClip"))
            ReadMotionClip(child, *action);
        else if (Named(child, u"MotionBlend"))
            ReadMotionBlend(child, *action);
        else if (Named(child, u"TimeInfo"))
            ReadTimeInfo(context, child, *motion);
        else if (Named(child, u"AnimInfo"))
            ReadAnimInfo(child, motion);
        else if (Named(child, u"CorrectionInfoList"))
            ReadCorrectionInfoList(child, mixer, action, corrections);
        else if (Named(child, u"AdditionalData"))
            ReadAdditionalData(child, *action);
        else if (Named(child, u"Node"))
            bones.push_back(ReadNode(child));
    });
    if (!bones.empty()) motion->SetExtension(std::make_shared<VKCCharacterMotion>(bones));
    return action;
}

void N3DMotionData::ReadTimeClip(ReadContext& context, const Node& element, Zantor::ZTMotionClip& action) {
    // The range is fetched again for each child and one end of it replaced, so Start and End may
    // each be missing without disturbing the other.
    ForEachChild(element, [&](const Node& child) {
        Zantor::STimeRange range = action.GetTimelineRange();
        if (!Finite(ValueOf(child).GetReal())) return;
        if (Named(child, u"Start")) {
            const double v = ValueOf(child).GetReal();
            // Only the first Start of the whole load gets here, and only if the mixer had clips.
            // With a mixer ending at 100 and a first Start of 30, the offset becomes 70: an action
            // from 30 to 50 lands at 100 to 120, and a later one starting at 60 lands at 130. Gaps
            // and overlaps between the document's actions are thus preserved.
            if (context.firstStartPending) {
                context.timeOffset -= v;
                context.firstStartPending = false;
            }
            range.start = v + context.timeOffset;
        } else if (Named(child, u"End")) {
            // An End uses the offset as it stands when it is read, the same one its Start used if
            // the Start came first.
            range.end = ValueOf(child).GetReal() + context.timeOffset;
        } else {
            return;
        }
        action.SetTimelineRange(range);
    });
}

void N3DMotionData::ReadMotionClip(const Node& element, Zantor::ZTMotionClip& action) {
    ForEachChild(element, [&](const Node& child) {
        Zantor::STimeRange range = action.GetSourceRange();
        // The motion range keeps single precision, as the document always stored it.
        const double v = double(float(ValueOf(child).GetReal()));
        // Tested after the narrowing to single precision, since a large double such as 1e300 is
        // finite itself but has no finite single precision counterpart.
        if (!Finite(v)) return;
        if (Named(child, u"Start"))
            range.start = v;
        else if (Named(child, u"End"))
            range.end = v;
        else
            return;
        action.SetSourceRange(range);
    });
}

void N3DMotionData::ReadMotionBlend(const Node& element, Zantor::ZTMotionClip& action) {
    // The transition was chosen by ReadActionNodeClip. The character type is asked first
    // throughout, because it alone takes the reference motion and the offset transform; a
    // transition of neither type is left alone.
    const auto& transition = action.GetTransition();
    auto* character = dynamic_cast<VKDCharacterTransition*>(transition.get());
    auto* standard = dynamic_cast<Zantor::ZTStandardMotionTransition*>(transition.get());
    if (!character && !standard) return;
    // Both transition types set their two ends together, so callers read the present range, change
    // one end and pass the pair back.
    const auto setRange = [&](const Zantor::STimeRange& r) {
        if (character)
            character->SetBlendRange(r.start, r.end);
        else
            standard->SetRange(r.start, r.end);
    };
    ForEachChild(element, [&](const Node& child) {
        const Object& value = ValueOf(child);
        // The finite test is limited to the two blend lengths. The other children carry no real
        // number as their value and must not be dropped by it.
        if ((Named(child, u"ShiftBlend") || Named(child, u"NextBlend")) && !Finite(value.GetReal())) return;
        if (Named(child, u"ShiftBlend")) {
            Zantor::STimeRange r = transition->GetRange();
            // The document holds the lead-in as a positive length, while the range counts it
            // backwards from zero. A ShiftBlend of 5 and a NextBlend of 8 give the range -5 to 8.
            r.start = -value.GetReal();
            setRange(r);
        } else if (Named(child, u"NextBlend")) {
            Zantor::STimeRange r = transition->GetRange();
            r.end = value.GetReal();
            setRange(r);
        } else if (Named(child, u"BlendEnable")) {
            // Any byte other than zero enables the blend, and the setting is stored as exactly 1
            // or 0.
            transition->SetEnabled(value.byteValue != 0 ? 1 : 0);
        } else if (character && Named(child, u"RefMotionID")) {
            character->SetRefMotionID(value.int32Value);
        } else if (character && Named(child, u"AddOffsetTransform")) {
            // Starts from a new transform rather than the transition's present one, so a part that
            // the element leaves out goes back to its start value.
            Zantor::SMotionOffsetTransform offset;
            ReadOffsetTransform(child, offset);
            character->SetAddOffsetTransform(offset);
        }
    });
}

void N3DMotionData::ReadOffsetTransform(const Node& element, Zantor::SMotionOffsetTransform& transform) {
    ForEachChild(element, [&](const Node& child) {
        const Imath::V3f& v = ValueOf(child).float3Value;
        if (!Finite(v)) return;
        if (Named(child, u"Rotation")) {
            // Each angle is the second double of its entry.
            std::array<double, 6> entries = transform.GetRotationEntries();
            // The entries are fetched, changed and stored back as a whole, so those at 0, 2 and 4
            // keep what they held. A rotation of (10, 20, 30) puts 10 at index 1, 20 at index 3
            // and 30 at index 5.
            entries[1] = v.x;
            entries[3] = v.y;
            entries[5] = v.z;
            transform.SetRotationEntries(entries);
        } else if (Named(child, u"Translation")) {
            transform.SetTranslation(Imath::V3d(v.x, v.y, v.z));
        }
    });
}

void N3DMotionData::ReadTimeInfo(ReadContext& context, const Node& element, const Zantor::ZTMotionData& motion) {
    ForEachChild(element, [&](const Node& child) {
        // The rate is only noted under the motion's address; the conversion waits for
        // FinishLoadedActions, when all of the action's curves are present. If the element gives
        // several rates, the last finite one counts.
        if (Named(child, u"Rate") && Finite(ValueOf(child).GetReal()))
            context.rates[&motion] = ValueOf(child).GetReal();
    });
}

void N3DMotionData::ReadAdditionalData(const Node& element, Zantor::ZTMotionClip& action) {
    // Entered where the action keeps them: a copy of the whole map for each entry, or for each section of
    // an action with many, cost the square of their number.
    Zantor::ZTMotionClip::AdditionalData& data = action.GetAdditionalData();
    ForEachChild(element, [&](const Node& child) {
        // An entry with a name already present replaces the earlier text, so of two Data elements
        // with the same name the later one stays.
        if (Named(child, u"Data")) data[AttributeText(child, "Name")] = ValueOf(child).GetString();
    });
}

// ---- Named values, curves and bone records ----

void N3DMotionData::ReadAnimInfo(const Node& element, const std::shared_ptr<Zantor::ZTMotionData>& motion) {
    using namespace Zantor;
    // Both containers belong to the motion and are filled in place. Named values are merged by
    // name with those already there, while each curve element adds a new animation, even if one
    // with the same name and axis exists.
    const auto& values = motion->GetNamedValues();
    const auto& animations = motion->GetAnimationList();
    ForEachChild(element, [&](const Node& child) {
        if (Named(child, u"Param")) {
            const auto nameAttribute = child.FindAttribute(ZTString("Name"));
            if (!nameAttribute) return;
            const ZTString& name = nameAttribute->value;
            // The value may already exist, from an earlier Param or another part of the load. It
            // is then updated in place, so that anything holding the same object sees the change,
            // and a new object is made only for a name not yet known.
            std::shared_ptr<ZTNamedValue> value = values->Find(name);
            const Object& o = ValueOf(child);
            // The stored type of the value decides which kind of named value is made. If a value
            // of that name exists but has no view of this kind, it keeps its old content and only
            // its tag can change below.
            switch (o.type) {
            case VKCXmlTreeBinary::Byte:
                if (!value)
                    value = std::make_shared<ZTNamedBoolValue>(name, o.byteValue);
                else if (auto* b = value->AsBoolValue())
                    b->SetValue(o.byteValue);
                break;
            case VKCXmlTreeBinary::Int32:
                if (!value)
                    value = std::make_shared<ZTNamedIntValue>(name, o.int32Value);
                else if (auto* i = value->AsIntValue())
                    i->SetValue(o.int32Value);
                break;
            case VKCXmlTreeBinary::Single:
            case VKCXmlTreeBinary::Double:
                // Leaves the Param before anything is stored, so a bad number neither makes a
                // value nor changes the tag of an existing one. The vector and quaternion cases do
                // the same.
                if (!Finite(o.GetReal())) return;
                if (!value)
                    value = std::make_shared<ZTNamedDoubleValue>(name, o.GetReal());
                else if (auto* s = value->AsSingleValue())
                    s->SetFromDouble(o.GetReal());
                break;
            case VKCXmlTreeBinary::Float2: {
                // Zeros are set first so that the components are defined even if the object does
                // not fill them.
                Imath::V2d v(0.0, 0.0);
                o.GetFloat2(v);
                if (!Finite(v)) return;
                if (!value)
                    value = std::make_shared<ZTNamedVector2Value>(name, v.x, v.y);
                else if (auto* v2 = value->AsVector2Value())
                    v2->Set(v.x, v.y);
                break;
            }
            case VKCXmlTreeBinary::Float3: {
                Imath::V3d v(0.0, 0.0, 0.0);
                o.GetFloat3(v);
                if (!Finite(v)) return;
                if (!value)
                    value = std::make_shared<ZTNamedVector3Value>(name, v.x, v.y, v.z);
                else if (auto* v3 = value->AsVector3Value())
                    v3->Set(v.x, v.y, v.z);
                break;
            }
            case VKCXmlTreeBinary::Quat: {
                const Imath::Quatd q = o.GetQuat();
                if (!Finite(q)) return;
                if (!value)
                    value = std::make_shared<ZTNamedQuatValue>(name, q.r, q.v.x, q.v.y, q.v.z);
                else if (auto* qv = value->AsQuatValue())
                    qv->SetQuat(q);
                break;
            }
            default:
                // Another type makes nothing, but a value already there keeps its place and takes the tag.
                break;
            }
            // Still null only when the name was unknown and the type makes no named value; nothing
            // is entered for it.
            if (!value) return;
            (*values)[name] = value;
            // The tag is replaced only if the attribute is present, so updating a value without
            // one keeps its link. For the value named PoseCorrection, this tag is the key into the
            // corrections table.
            if (const auto tag = child.FindAttribute(ZTString("Tag"))) value->SetTag(tag->value);
            return;
        }
        const ZTString type = AttributeText(child, "Type");
        // The motion's own curves carry their Type text as their name, so any text is accepted
        // here. ReadNode instead has to turn the same attribute into one of its fixed channels.
        if (Named(child, u"FCurve")) {
            auto curve = std::make_shared<ZTAnimationFCurve>();
            curve->SetName(type);
            curve->SetAxis(AxisKind(AttributeText(child, "Axis")));
            ReadFCurveKeys(child, *curve);
            animations->AddAnimation(curve);
        } else if (Named(child, u"QuatKeys")) {
            auto curve = std::make_shared<ZTAnimationQuat>();
            curve->SetName(type);
            std::vector<ZTQuatKey> keys;
            ReadQuatKeys(child, keys);
            curve->SetKeys(keys);
            animations->AddAnimation(curve);
        }
    });
}

namespace {

// A key with a time, value or slope that is no finite number is left out: played, it would carry the NaN
// into every node the curve moves. (The other form of the document reads numbers as fractions, which are
// always finite.)
bool IsFiniteKey(const Zantor::ZTFCurveKey& k) {
    return std::isfinite(k.time) && std::isfinite(k.value) && std::isfinite(k.leftSlope) && std::isfinite(k.rightSlope);
}

bool IsFiniteKey(const Zantor::ZTQuatKey& k) {
    return std::isfinite(k.time) && std::isfinite(k.w) && std::isfinite(k.x) && std::isfinite(k.y) &&
           std::isfinite(k.z);
}

} // namespace

void N3DMotionData::ReadFCurveKeys(const Node& element, Zantor::ZTAnimationFCurve& curve) {
    // Keys are stored as parallel arrays, one child element per property. The pointers refer to
    // arrays inside the tree, so nothing is copied, and they are collected first because the
    // children may come in any order while the number of keys depends on Frame.
    const std::vector<float>* frame = nullptr;
    const std::vector<float>*value = nullptr, *left = nullptr, *right = nullptr;
    const std::vector<ZTString>*interp = nullptr, *tag = nullptr;
    const std::vector<uint8_t>* breakKey = nullptr;
    ForEachChild(element, [&](const Node& child) {
        const Object& o = ValueOf(child);
        if (Named(child, u"Frame"))
            frame = &o.GetSingleArray();
        else if (Named(child, u"Value"))
            value = &o.GetSingleArray();
        else if (Named(child, u"LeftSlope"))
            left = &o.GetSingleArray();
        else if (Named(child, u"RightSlope"))
            right = &o.GetSingleArray();
        else if (Named(child, u"Interp"))
            interp = &o.GetStringArray();
        else if (Named(child, u"Tag"))
            tag = &o.GetStringArray();
        else if (Named(child, u"BreakKey"))
            breakKey = &o.GetByteArray();
    });
    // Frame alone sets the number of keys; entries of other arrays beyond it are ignored. With
    // four frames and three values, the fourth key keeps a new key's value. Without a Frame array
    // the curve ends up with no keys.
    const size_t n = frame ? frame->size() : 0;
    std::vector<Zantor::ZTFCurveKey> keys(n);
    // A shorter array gives only the entries it has; the other keys keep a new key's values.
    const auto each = [n](const auto* array, auto apply) {
        if (!array) return;
        for (size_t i = 0; i < n && i < array->size(); ++i) apply(i, (*array)[i]);
    };
    each(frame, [&](size_t i, float v) { keys[i].time = v; });
    each(value, [&](size_t i, float v) { keys[i].value = v; });
    each(left, [&](size_t i, float v) { keys[i].leftSlope = v; });
    each(right, [&](size_t i, float v) { keys[i].rightSlope = v; });
    each(interp, [&](size_t i, const ZTString& t) { keys[i].interpolation = InterpolationCode(t); });
    each(breakKey, [&](size_t i, uint8_t b) { keys[i].breakFlag = b != 0 ? 1 : 0; });
    each(tag, [&](size_t i, const ZTString& t) { keys[i].tag = t; });
    // Bad keys are removed only after all arrays have been applied. Dropping them earlier would
    // shift the positions, and later arrays would then land on the wrong keys.
    std::erase_if(keys, [](const Zantor::ZTFCurveKey& k) { return !IsFiniteKey(k); });
    // One non-empty slope array, even a short one, counts as slopes given, and then none are
    // computed. This has to be settled from the arrays, since a key's slope of zero does not tell
    // whether it was stored.
    const bool slopesGiven = (left && !left->empty()) || (right && !right->empty());
    // Handed over, not copied: a document's curves are most of what it holds.
    curve.SetKeys(std::make_shared<Zantor::ZTFCurve>(std::move(keys)));
    // Runs on the curve's own list, after the bad keys are gone, so that the computed slopes
    // depend only on keys that remain.
    if (!slopesGiven) curve.GetKeyList()->UpdateAllAutoSlopes();
}

void N3DMotionData::ReadQuatKeys(const Node& element, std::vector<Zantor::ZTQuatKey>& keys) {
    const std::vector<float>* frame = nullptr;
    const std::vector<Imath::Quatf>* value = nullptr;
    const std::vector<uint8_t>* constant = nullptr;
    ForEachChild(element, [&](const Node& child) {
        const Object& o = ValueOf(child);
        if (Named(child, u"Frame"))
            frame = &o.GetSingleArray();
        else if (Named(child, u"Value"))
            value = &o.GetQuatArray();
        else if (Named(child, u"IsConstant"))
            constant = &o.GetByteArray();
    });
    // As with the number curves, Frame sets the count and the shorter arrays leave the remaining
    // keys at their start values.
    const size_t n = frame ? frame->size() : 0;
    for (size_t i = 0; i < n; ++i) {
        Zantor::ZTQuatKey key;
        key.time = (*frame)[i];
        if (value && i < value->size()) {
            const Imath::Quatf& q = (*value)[i];
            key.w = q.r;
            key.x = q.v.x;
            key.y = q.v.y;
            key.z = q.v.z;
        }
        // The byte is kept as stored, without being reduced to 0 or 1 as the break flag of a
        // number curve is.
        if (constant && i < constant->size()) key.hold = (*constant)[i];
        // Keys are appended to what the caller's list already holds; the list is not cleared here.
        if (IsFiniteKey(key)) keys.push_back(key);
    }
}

std::shared_ptr<VKDAnimationTransform> N3DMotionData::ReadNode(const Node& element) {
    // The presence of IsExtension is what counts, whatever its text. The nine start values are a
    // scale of one with no rotation and no translation, so a bone record that leaves out a group
    // does not move or shrink the bone.
    auto transform = std::make_shared<VKDAnimationTransform>(
        AttributeText(element, "Name"), -1, element.FindAttribute(ZTString("IsExtension")) ? 1 : 0, 0,
        VKDAnimationTransform::Values{1, 1, 1, 0, 0, 0, 0, 0, 0});
    // Serves both the element names of the fixed values and the Type texts of the curves. Anything
    // that is neither Rotation nor Translation is taken as scale, which is how Scaling gets its
    // channels.
    const auto kindBase = [](const ZTString& type) {
        if (type.GetView() == u"Rotation") return int32_t(VKDAnimationTransform::kRotationX);
        if (type.GetView() == u"Translation") return int32_t(VKDAnimationTransform::kTranslationX);
        return int32_t(VKDAnimationTransform::kScaleX);
    };
    ForEachChild(element, [&](const Node& child) {
        if (Named(child, u"Scaling") || Named(child, u"Rotation") || Named(child, u"Translation")) {
            const Imath::V3f& v = ValueOf(child).float3Value;
            // One bad component drops the whole triple, so a bone never gets a mixture of stored
            // and start values within a group.
            if (!Finite(v)) return;
            const int32_t base = kindBase(child.name);
            transform->SetValue(base, v.x);
            transform->SetValue(base + 1, v.y);
            transform->SetValue(base + 2, v.z);
        } else if (Named(child, u"FCurve")) {
            const int32_t axis = AxisKind(AttributeText(child, "Axis"));
            // The three axes of a group are neighbouring channels, and axis kinds above zero count
            // from one. A Translation curve whose axis kind is 2 goes to kTranslationX + 1; one
            // without a named axis goes to the first channel of its group.
            const int32_t channel = kindBase(AttributeText(child, "Type")) + (axis > 0 ? axis - 1 : 0);
            auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
            ReadFCurveKeys(child, *curve);
            // A channel holds one curve, unlike the animation list of a motion, so a second curve
            // for the same type and axis is set on the same channel.
            transform->SetCurve(channel, curve);
        }
    });
    return transform;
}

// ---- Pose corrections and the correction configuration ----

void N3DMotionData::ReadCorrectionInfoList(const Node& element, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                           const std::shared_ptr<Zantor::ZTMotionClip>& action,
                                           const VKDPoseCorrectionInfoMap& corrections) {
    // Without a table there is nowhere to keep the corrections, so the motion also gets no
    // PoseCorrection value that would point to nothing.
    if (!corrections || !action) return;
    auto list = std::make_shared<VKDPoseCorrectionInfoList>();
    ForEachChild(element, [&](const Node& info) {
        if (!Named(info, u"CorrectionInfo")) return;
        VKDPoseCorrectionInfo record;
        record.SetName(AttributeText(info, "Name"));
        ForEachChild(info, [&](const Node& part) {
            if (Named(part, u"PointOfInterestNames")) {
                ForEachChild(part, [&](const Node& point) {
                    if (Named(point, u"PointOfInterest"))
                        record.AddPointOfInterest(PointOfInterestName(ValueOf(point).GetString()));
                });
            } else if (Named(part, u"MovePartInfoList")) {
                ForEachChild(part, [&](const Node& move) {
                    if (!Named(move, u"MovePartInfo")) return;
                    VKDMovePartInfo entry;
                    // Set before the parse so that the field is defined whatever the attribute
                    // holds.
                    entry.partKind = 0;
                    ParseInteger(AttributeText(move, "PartKind"), entry.partKind);
                    entry.weight = ParseDouble(AttributeText(move, "Weight"));
                    // Only the exact text True marks an assisting part; a missing attribute or
                    // another spelling gives 0.
                    entry.isAssistPart = AttributeText(move, "IsAssistPart").GetView() == u"True" ? 1 : 0;
                    record.AddMovePart(entry);
                });
            }
        });
        list->push_back(record);
    });
    // A list without a single CorrectionInfo leaves the motion and the table untouched; no key is
    // made for it.
    if (list->empty()) return;

    // The motion and the table are linked by a key: the tag of the named value PoseCorrection is
    // the name under which the list is stored. A tag read from an earlier AnimInfo of the same
    // action is reused, which keeps the document's link intact. This depends on AnimInfo coming
    // before CorrectionInfoList. A list already stored under the key is replaced.
    const auto& motion = action->GetMotionData();
    ZTString key;
    if (const auto existing = motion->FindValue(ZTString("PoseCorrection"))) key = existing->GetTag();
    if (key.GetLength() == 0) {
        // No tag was found, so a new unique key is made and entered with the value. The same small
        // map is then used both to add the value to the motion and to write its channel keys,
        // starting at the action's present timeline start; TimeClip therefore has to be read
        // before this point.
        Zantor::ZTUuid().ToString(key);
        auto values = std::make_shared<Zantor::ZTNamedValueMap>();
        values->AddInt(ZTString("PoseCorrection"), 0, key);
        motion->GetNamedValues()->AddMissingFrom(values);
        WriteChannelKeys(mixer, action, values, action->GetTimelineRange().start, 0.0, 1);
    }
    (*corrections)[key] = list;
}

void N3DMotionData::ReadCorrectionConfig(const Node& element,
                                         const std::shared_ptr<VKDPoseCorrectionConfig>& configuration) {
    if (!configuration) return;
    ForEachChild(element, [&](const Node& child) {
        if (Named(child, u"BoneLengthInfo"))
            ReadBoneLengthInfo(child, *configuration);
        else if (Named(child, u"AttachInfo"))
            ReadAttachInfo(child, *configuration);
        else if (Named(child, u"FeaturePointInfoList"))
            ReadFeaturePointInfoList(child, *configuration);
    });
}

void N3DMotionData::ReadBoneLengthInfo(const Node& element, VKDPoseCorrectionConfig& configuration) {
    // The stored lengths replace the present ones instead of being merged with them, so bones that
    // the document does not list do not keep a length from before.
    configuration.ClearBoneLengths();
    std::vector<Imath::V3f> lengths;
    std::vector<ZTString> names;
    ForEachChild(element, [&](const Node& child) {
        if (Named(child, u"BoneLength")) {
            lengths = ValueOf(child).GetFloat3Array();
            names = ValueOf(child).GetStringArray();
        } else if (Named(child, u"BoneNames") && names.empty()) {
            names = ValueOf(child).GetStringArray();
        }
    });
    // Names can come with the lengths themselves or in a separate BoneNames element, which is only
    // consulted while no names are known. With neither, the fixed order of 66 bones applies.
    if (names.empty()) names = GetDefaultBoneLengthNames();
    // Lengths and names are paired by position, so differing counts make every pairing doubtful
    // and none is set. With 65 lengths and no names, for example, the 66 default names do not
    // match and the configuration is left without bone lengths.
    if (names.size() != lengths.size()) return;
    for (size_t i = 0; i < names.size(); ++i)
        if (Finite(lengths[i]))
            configuration.SetBoneLength(GetHumanoidBoneName(names[i]), lengths[i].x, lengths[i].y, lengths[i].z);
}

void N3DMotionData::ReadAttachInfo(const Node& element, VKDPoseCorrectionConfig& configuration) {
    // Works on a copy of the present settings and stores it back once at the end, so children that
    // are missing or rejected leave their part unchanged.
    VKDAttachInfo attach = configuration.GetAttachInfo();
    ForEachChild(element, [&](const Node& child) {
        const Object& o = ValueOf(child);
        if (Named(child, u"AttachBoneChild")) {
            attach.boneName = GetHumanoidBoneName(o.GetString());
        } else if (Named(child, u"Offset")) {
            // Fewer than 16 numbers cannot make a matrix: the offset stays.
            const std::vector<float>& numbers = o.GetSingleArray();
            if (numbers.size() < 16) return;
            M44d m;
            for (int i = 0; i < 16; ++i) {
                // Leaves only this Offset element: the matrix is still a local, so a bad number in
                // any position discards it whole and the earlier offset stays.
                if (!Finite(numbers[size_t(i)])) return;
                // The numbers are stored row by row: number 13 goes to row 3, column 1. The last
                // row holds the translation, as Imath matrices multiply row vectors from the left.
                m[i / 4][i % 4] = numbers[size_t(i)];
            }
            attach.SetOffsetFromMatrix(m);
        } else if (Named(child, u"Ratio")) {
            if (Finite(o.doubleValue)) attach.SetRatio(o.doubleValue);
        }
    });
    configuration.SetAttachInfo(attach);
}

void N3DMotionData::ReadFeaturePointInfoList(const Node& element, VKDPoseCorrectionConfig& configuration) {
    // Added after those read before: a copy of them all for each list cost the square of their number.
    VKDFeaturePointInfoList points;
    ForEachChild(element, [&](const Node& child) {
        if (!Named(child, u"FeaturePoint") || !Finite(ValueOf(child).float3Value)) return;
        VKDFeaturePointInfo point;
        point.name = GetFeaturePointName(AttributeText(child, "FpName"));
        // The bone has to be a humanoid one, so its name goes through that lookup, while the
        // point's own name goes through the feature point lookup.
        point.SetBone(GetHumanoidBoneName(AttributeText(child, "BoneName")));
        const Imath::V3f& v = ValueOf(child).float3Value;
        point.SetTranslation(v.x, v.y, v.z);
        points.push_back(point);
    });
    configuration.AddFeaturePoints(points);
}

// The order is part of the document format, since lengths stored without names are matched to it
// by index. Moving, adding or removing an entry would assign the lengths of existing documents to
// other bones.
std::vector<ZTString> N3DMotionData::GetDefaultBoneLengthNames() {
    static const char* const kNames[] = {
        "hips_bb_", "hips_end_bb_", "spine_bb_", "spine1_bb_", "spine2_bb_", "neck_bb_", "head_bb_", "head_end_bb_",
        "leftshoulder_bb_", "leftarm_bb_", "leftforearm_bb_", "lefthand_bb_",
        "lefthandthumb1_bb_", "lefthandthumb2_bb_", "lefthandthumb3_bb_", "lefthandthumb4_bb_",
        "lefthandindex1_bb_", "lefthandindex2_bb_", "lefthandindex3_bb_", "lefthandindex4_bb_",
        "lefthandmiddle1_bb_", "lefthandmiddle2_bb_", "lefthandmiddle3_bb_", "lefthandmiddle4_bb_",
        "lefthandring1_bb_", "lefthandring2_bb_", "lefthandring3_bb_", "lefthandring4_bb_",
        "lefthandpinky1_bb_", "lefthandpinky2_bb_", "lefthandpinky3_bb_", "lefthandpinky4_bb_",
        "rightshoulder_bb_", "rightarm_bb_", "rightforearm_bb_", "righthand_bb_",
        "righthandthumb1_bb_", "righthandthumb2_bb_", "righthandthumb3_bb_", "righthandthumb4_bb_",
        "righthandindex1_bb_", "righthandindex2_bb_", "righthandindex3_bb_", "righthandindex4_bb_",
        "righthandmiddle1_bb_", "righthandmiddle2_bb_", "righthandmiddle3_bb_", "righthandmiddle4_bb_",
        "righthandring1_bb_", "righthandring2_bb_", "righthandring3_bb_", "righthandring4_bb_",
        "righthandpinky1_bb_", "righthandpinky2_bb_", "righthandpinky3_bb_", "righthandpinky4_bb_",
        "leftupleg_bb_", "leftleg_bb_", "leftfoot_bb_", "lefttoebase_bb_", "lefttoebase_end_bb_",
        "rightupleg_bb_", "rightleg_bb_", "rightfoot_bb_", "righttoebase_bb_", "righttoebase_end_bb_"};
    return std::vector<ZTString>(std::begin(kNames), std::end(kNames));
}

// ---- Finishing a load ----

Imath::M44d N3DMotionData::BuildArrangeMatrix(const Imath::V3d& rotation, const Imath::V3d& translation) {
    // The product of 180 and the radians in one degree, which is half a turn. The rotation below
    // is converted from degrees by the equal factor of a full turn over 360.
    const double pi = 180.0 * 0.017453292519943295;
    Imath::M44d r1, r2;
    r1.rotate(Imath::V3d(0.0, pi, 0.0));
    r2.rotate(rotation * (6.283185307179586 / 360.0));
    // The extra half turn about Y joins the stored rotation. The default of (0, 180, 0) therefore
    // adds up to a full turn, and the result is the identity apart from rounding in the order of
    // 1e-16.
    Imath::M44d m = r2 * r1;
    // Written after the product, so the translation is not turned by the rotation. X and Z change
    // sign, as a half turn about Y does to them, and all three are scaled by a tenth: (10, 20, 30)
    // becomes (-1, 2, -3).
    m[3][0] = translation.x * -0.1;
    m[3][1] = translation.y * 0.1;
    m[3][2] = translation.z * -0.1;
    return m;
}

bool N3DMotionData::FinishLoadedActions(const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                        const std::vector<std::shared_ptr<Zantor::ZTMotionClip>>& actions,
                                        const std::map<const Zantor::ZTMotionData*, double>& rates,
                                        const Imath::V3d& rotation, const Imath::V3d& translation) {
    // Without a mixer there is nothing to finish, which does not count as a failure.
    if (!mixer) return true;
    // A refused document leaves the mixer as it was: the caller keeps what it stored, not a part of it
    // placed wrong.
    const auto refuse = [&](const char* reason) {
        // Takes out exactly the actions this load made; clips that were in the mixer before it are
        // not in the list. Both uses come before the rates, the alignment and the baking, so no
        // step of finishing has to be undone.
        mixer->RemoveClips(actions);
        std::fprintf(stderr, "motion document refused: %s\n", reason);
        return false;
    };
    // An arrangement that is no finite number places nothing anywhere.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(rotation[i]) || !std::isfinite(translation[i]))
            return refuse("its arrangement is no finite number");
    // Every document this system writes arranges by the identity, and baking that would only wear the
    // curves down.
    const Imath::M44d arrangement = BuildArrangeMatrix(rotation, translation);
    // Decided once, before the actions are touched, and used both for the frame limit and for the
    // baking, so a document arranged by the identity is never refused for its length.
    const bool bake = !IsIdentityArrangement(arrangement);
    // The frames a document asks to bake are bounded over the whole load, not per action alone.
    int64_t frames = 0;
    // The sum is tested after each action, so counting stops as soon as the limit is passed. Three
    // actions of 400000 frames each are refused at the third, with 1200000, although each alone
    // would be within the limit.
    for (const auto& action : actions)
        if (bake && (frames += BakeFrameCount(action)) > kMaximumLoadBakeFrames)
            return refuse("its arrangement asks more frames baked than a load may bake");
    for (const auto& action : actions) {
        const auto& motion = action->GetMotionData();
        // The rates are keyed by the motion's address, so only motions whose document gave a rate
        // are found. The others are converted from the default rate, which keeps all actions on
        // the same path.
        const auto rate = rates.find(motion.get());
        ConvertClipFrameRate(motion, rate == rates.end() ? Zantor::ZTMotionData::kFrameRate : rate->second);
    }
    // The clips were added without sorting or aligning; both are done once, now that all are there.
    mixer->SortClips();
    // Aligned after the sort, once the rates of all new actions have been converted, and over the
    // whole mixer, so clips that were there before the load take part too.
    AlignMixerClips(mixer);
    // Baking comes last, on curves that already have their final rate and on clips that have been
    // aligned, and it covers only the actions of this load, so older clips are not arranged a
    // second time.
    if (bake)
        for (const auto& action : actions) BakeClipCorrection(mixer, action, arrangement);
    return true;
}

// Hands over the two functions themselves, so the catalog's motion cells are written and read by
// the same code as whole documents.
void N3DMotionData::InstallCatalogCodec() { serialize::InstallMotionDocumentCodec({&Save, &Load}); }

void N3DMotionData::InstallDocumentHook() {
    InstallCatalogCodec();
    // The hook's callers know nothing of pose corrections. Save is given an empty table and no
    // configuration, and Load gets a table and a configuration made just for the call, so that its
    // readers run the same way as for a caller who keeps them. The second mixer parameter is
    // unnamed because it is not used.
    Zantor::ZTMotionDocumentHook::Install(
        [](const std::shared_ptr<Zantor::ZTStream>& stream, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
           const std::shared_ptr<Zantor::ZTActionMixer>&, const ZTString& version) {
            return Save(stream, mixer, std::make_shared<VKDPoseCorrectionInfoTable>(), nullptr, version);
        },
        [](const std::shared_ptr<Zantor::ZTStream>& stream, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
           const std::shared_ptr<Zantor::ZTActionMixer>&) {
            return Load(stream, mixer, std::make_shared<VKDPoseCorrectionInfoTable>(),
                        std::make_shared<VKDPoseCorrectionConfig>());
        },
        [] { return GetVersion(); }, &AlignMixerClips);
}

bool N3DMotionData::IsIdentityArrangement(const Imath::M44d& arrangement) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(arrangement[i][j] - (i == j ? 1.0 : 0.0)) <= 1e-9)) return false;
    return true;
}

} // namespace Velkor
