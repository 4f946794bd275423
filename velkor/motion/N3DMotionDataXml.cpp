// Reading the older XML form of motion documents: a streaming parse through the guarded parser whose
// section readers build the actions, records and configuration as the end tags arrive.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTMotionClip.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTStream.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/foundation/ZTXmlParser.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKChannelMotionClip.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/motion/N3DMotionData.h"
#include "velkor/motion/XercesSAXHandler.h"

namespace Velkor {

namespace {

using Zantor::ZTString;
using Chain = N3DMotionData::Chain;

// An index past the end or a null element gives false, so callers can ask about a deeper level
// without first checking how long the chain is.
bool Is(const Chain& chain, size_t at, const char* name) {
    return at < chain.size() && chain[at] && chain[at]->name == name;
}

// The element at that index is the one whose end tag is being handled.
bool EndsAt(const Chain& chain, size_t at) { return at + 1 == chain.size(); }

// The fallback is put in place before the attribute is asked for, so the result is the attribute's
// number or the value the caller chose for an absent one, such as 1.0 for a scale.
double AttributeOr(const SAXElement& element, const char* name, double fallback) {
    double v = fallback;
    element.GetAttributeAsDouble(name, v);
    return v;
}

// The match is exact and upper case; an empty or other text gives -1. ReadXmlNodeFCurve drops a
// curve with -1, while ReadXmlAnimFCurve adds one to the result and so turns it into 0.
int32_t AxisIndex(const ZTString& axis) {
    if (axis.GetView() == u"X") return 0;
    if (axis.GetView() == u"Y") return 1;
    if (axis.GetView() == u"Z") return 2;
    return -1;
}

// Collects the keys of the "Fcurve" at that index as their end tags arrive; at the curve's own end tag, its
// keys (null when it had none), the pending keys emptied in every case.
std::shared_ptr<std::vector<Zantor::ZTFCurveKey>> EndedCurveKeys(const Chain& chain, size_t at,
                                                                 SSAXMotionTarget& target, const ZTString& text) {
    if (!EndsAt(chain, at)) {
        if (EndsAt(chain, at + 1) && Is(chain, at + 1, "Fcurve-Key")) {
            // The vector is made at the first key, so a curve without keys reaches its end tag
            // with a null pointer.
            if (!target.pendingKeys) target.pendingKeys = std::make_shared<std::vector<Zantor::ZTFCurveKey>>();
            N3DMotionData::ReadXmlFCurveKey(text, *target.pendingKeys, *chain[at + 1]);
        }
        return nullptr;
    }
    // The keys leave the target before the caller looks at the curve's attributes, so a curve that
    // is then refused cannot pass its keys on to the next one.
    auto keys = std::move(target.pendingKeys);
    target.pendingKeys.reset();
    return keys && !keys->empty() ? keys : nullptr;
}

// Name and axis are the pair by which FindAnimation is asked for a curve later, so a caller that
// wants to find the curve again must pass the same pair here.
std::shared_ptr<Zantor::ZTAnimationFCurve> NewFCurve(const ZTString& name, int32_t axis,
                                                     const std::vector<Zantor::ZTFCurveKey>& keys) {
    auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
    curve->SetName(name);
    curve->SetAxis(axis);
    curve->SetKeys(keys);
    return curve;
}

// The parser is made once per thread; the library itself was started once for the process.
Zantor::ZTXmlParser& ThreadParser() {
    // Being local to the thread, the parser is reused by later loads on the same thread and its
    // state is not shared with a load running on another one.
    thread_local Zantor::ZTXmlParser parser;
    return parser;
}

} // namespace

// Copies the stream from its present position to its end into a buffer and hands that to ParseXml.
// A null stream, or an exception from asking for position or size or from seeking, gives false
// before the mixer is touched; only a failing Read is retried.
bool N3DMotionData::LoadFromMemory(const std::shared_ptr<Zantor::ZTStream>& stream,
                                   const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                   const VKDPoseCorrectionInfoMap& corrections,
                                   const std::shared_ptr<VKDPoseCorrectionConfig>& configuration) {
    if (!stream) return false;
    // Only the bytes the stream really delivers are parsed: a read that fails is retried in halves down to
    // single bytes, so that a stream shorter than its size gives what it holds.
    std::vector<uint8_t> bytes;
    try {
        const int64_t start = stream->GetPosition();
        const int64_t left = stream->GetSize() - start;
        // The count for one Read is a 32-bit integer, so the amount is capped at INT32_MAX. A
        // position at or past the end gives 0, and the empty buffer still goes to ParseXml, which
        // decides the result.
        const int64_t wanted = left > 0 ? std::min<int64_t>(left, INT32_MAX) : 0;
        bytes.reserve(size_t(wanted));
        int64_t chunk = wanted;
        // Example with 10 bytes wanted from a stream that holds 7 and throws when asked for more:
        // 10 fails, 5 succeeds, 5 fails, 2 succeeds, then 2 and 1 fail, the chunk becomes 0 and
        // the loop ends with 7 bytes. The chunk never grows again, so the loop always comes to an
        // end.
        while (int64_t(bytes.size()) < wanted && chunk > 0) {
            const size_t have = bytes.size();
            const int32_t n = int32_t(std::min<int64_t>(chunk, wanted - int64_t(have)));
            // Room is made before the read and taken back when it throws, so the size of the
            // buffer counts just the bytes of completed reads and also gives the next seek
            // position.
            bytes.resize(have + size_t(n));
            // Whether a read moves the position is the stream's choice.
            stream->Seek(start + int64_t(have));
            try {
                stream->Read(bytes.data() + have, n);
            } catch (const Zantor::ZTException&) {
                bytes.resize(have);
                chunk = n / 2;
            }
        }
    } catch (const Zantor::ZTException&) {
        return false;
    }
    return ParseXml(bytes.data(), bytes.size(), mixer, corrections, configuration);
}

// Parses into a target on the stack, which carries the state between the section readers, and
// aligns the new clips only after the whole document was accepted. The mixer and the corrections
// map are required; the configuration may be null as long as the document has no
// "MotionCorrectionConfig" inside an "Actor".
bool N3DMotionData::ParseXml(const void* bytes, size_t count, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                             const VKDPoseCorrectionInfoMap& corrections,
                             const std::shared_ptr<VKDPoseCorrectionConfig>& configuration) {
    if (!mixer || !corrections) return false;
    if (!Zantor::InitializeXml()) return false;

    // This local lives until the function returns, so it spans the parse, the removal of clips
    // after a refusal and FinishLoadedActions.
    const Zantor::ZTActionMixer::SSortDeferral sortOnce(*mixer);
    SSAXMotionTarget target;
    target.mixer = mixer;
    target.corrections = corrections;
    target.config = configuration;
    // Both values must be taken before the parse, because ReadClips adds clips to this same mixer.
    // With an end time of 120, a document clip from 0 to 30 lands at 120 to 150, and further clips
    // of the document use the same 120.
    target.mixerWasEmpty = mixer->GetClips().empty();
    target.timeOffset = mixer->GetEndTime();

    XercesSAXHandler handler;
    // The handler keeps a plain pointer to the local target, so neither may be used once this
    // function has returned.
    handler.target = &target;
    handler.callback = &N3DMotionData::DispatchXmlSection;
    bool completed = false;
    try {
        completed = ThreadParser().ParseMemoryUntilStopped(bytes, count, handler, handler.stop);
    } catch (const Zantor::ZTException&) {
        completed = false;
    }
    // A parse that threw, one that did not complete and one that was stopped by the handler all
    // end here, so a caller sees either all clips of the document or none of them.
    if (!completed || handler.stop) {
        std::fputs("Unexpected Exception \n", stdout);
        // Refused part-way, as past the bake budget: the clips it added, never aligned, go again.
        mixer->RemoveClips(target.madeActions);
        return false;
    }
    return FinishLoadedActions(mixer, target.madeActions, target.rates,
                               Imath::V3d(target.arrangeRotation[0], target.arrangeRotation[1], target.arrangeRotation[2]),
                               Imath::V3d(target.arrangeTranslation[0], target.arrangeTranslation[1],
                                          target.arrangeTranslation[2]));
}

// Called with the path of open elements from the root down to the one that is ending, so children
// are seen before their parent's own end tag. Elements it does not know give true and are passed
// over; an empty chain, a null root or another root name gives false.
bool N3DMotionData::DispatchXmlSection(const Chain& chain, SSAXMotionTarget& target, const ZTString& text) {
    if (chain.empty() || !chain.front()) return false;
    if (!Is(chain, 0, "dorudidurizidaz")) return false;
    if (EndsAt(chain, 0)) return true;
    if (Is(chain, 1, "Version-Information")) {
        if (Is(chain, 2, "Version") && EndsAt(chain, 2)) SetDocumentVersion(text);
        return true;
    }
    if (Is(chain, 1, "Actor")) {
        // None of the readers sets this back, so clips that follow the "Actor" section directly
        // under the root are treated as character clips too.
        target.actorSeen = true;
        // The first end tag inside an "Actor" already brings the version in, before its clips are
        // read. Comparing the element's address keeps the attribute from being read again at each
        // further end tag.
        if (target.versionedActor != chain[1].get()) {
            ZTString version;
            if (chain[1]->GetAttribute("Version", version)) SetActorVersion(version);
            target.versionedActor = chain[1].get();
        }
        if (EndsAt(chain, 1)) {
            // The element goes away after its end tag and a later one may get the same address, so
            // the remembered pointer is dropped here.
            target.versionedActor = nullptr;
            return true;
        }
        if (Is(chain, 2, "Arrange")) return ReadXmlArrange(chain, 2, target);
        if (Is(chain, 2, "ActionNodeClip")) return ReadClips(chain, 2, target, text);
        if (Is(chain, 2, "MotionCorrectionConfig")) return ReadXmlCorrectionConfig(chain, 2, target, text);
        return true;
    }
    // The same readers serve both places: they take the index of their section, which is 1 under
    // the root and 2 inside an "Actor", and count their children from it.
    if (Is(chain, 1, "Arrange")) return ReadXmlArrange(chain, 1, target);
    if (Is(chain, 1, "ActionNodeClip")) return ReadClips(chain, 1, target, text);
    return true;
}

// Acts on the direct children of the section and only stores the values; ParseXml passes them to
// FinishLoadedActions at the end. The rotation is taken only when the mixer held no clips before
// the load, the translation in every case. An axis left out counts as 0, and a repeated element
// replaces the earlier one.
bool N3DMotionData::ReadXmlArrange(const Chain& chain, size_t at, SSAXMotionTarget& target) {
    if (!EndsAt(chain, at + 1)) return true;
    const SAXElement& e = *chain[at + 1];
    const std::array<double, 3> v{AttributeOr(e, "X", 0.0), AttributeOr(e, "Y", 0.0), AttributeOr(e, "Z", 0.0)};
    if (e.name == "Rotation" && target.mixerWasEmpty)
        target.arrangeRotation = v;
    else if (e.name == "Translation")
        target.arrangeTranslation = v;
    return true;
}

// Builds one clip over many calls: the first end tag inside an "ActionNodeClip" creates it, later
// ones fill it and the section's own end tag closes it. A section without children still gives a
// clip, since its own end tag then does both.
bool N3DMotionData::ReadClips(const Chain& chain, size_t at, SSAXMotionTarget& target, const ZTString& text) {
    if (!chain[at] || !target.mixer || !target.corrections) return false;
    if (!target.currentAction) {
        auto action = CreateChannelMotionClip(target.mixer, ZTString(), Zantor::STimeRange(),
                                              std::make_shared<Zantor::ZTNamedValueMap>());
        if (target.actorSeen) action->SetTransition(std::make_shared<VKDCharacterTransition>());
        target.currentAction = action;
        // ParseXml needs this list in both outcomes, to remove the clips after a refusal or to
        // finish them after a complete parse.
        target.madeActions.push_back(action);
    }
    const auto action = target.currentAction;
    const auto& motion = action->GetMotionData();

    if (EndsAt(chain, at)) {
        // The extension takes the bone records here, so this has to come before the list is
        // cleared. Resetting the current action afterwards is what makes the next section start a
        // new clip.
        if (target.actorSeen) motion->SetExtension(std::make_shared<VKCCharacterMotion>(target.boneTransforms));
        // Bone records belong to their action: an action read before the "Actor" section keeps none, and
        // hands none to the next.
        target.boneTransforms.clear();
        target.boneByName.clear();
        target.currentAction.reset();
        return true;
    }
    const size_t child = at + 1, grandchild = at + 2;
    const bool grandchildEnds = EndsAt(chain, grandchild);
    if (Is(chain, child, "TimeClip") || Is(chain, child, "MotionClip")) {
        if (!grandchildEnds) return true;
        const bool timeline = Is(chain, child, "TimeClip");
        // Only the timeline range moves behind the clips already in the mixer; the source range of
        // a "MotionClip" refers to the motion's own keys and keeps its numbers.
        const double offset = timeline ? target.timeOffset : 0.0;
        // "Start" and "End" arrive as separate elements, so the present range is fetched, one side
        // is changed and the whole is put back; the other side keeps what was set before.
        Zantor::STimeRange range = timeline ? action->GetTimelineRange() : action->GetSourceRange();
        if (Is(chain, grandchild, "Start"))
            range.start = ParseDouble(text) + offset;
        else if (Is(chain, grandchild, "End"))
            range.end = ParseDouble(text) + offset;
        else
            return true;
        if (timeline)
            action->SetTimelineRange(range);
        else
            action->SetSourceRange(range);
    } else if (Is(chain, child, "TimeInfo")) {
        // The rate is only noted here, under the address of the motion data, and goes to
        // FinishLoadedActions together with the clips.
        if (grandchildEnds && Is(chain, grandchild, "Rate")) target.rates[motion.get()] = ParseDouble(text);
    } else if (Is(chain, child, "AnimInfo")) {
        if (Is(chain, grandchild, "Fcurve")) {
            ReadXmlAnimFCurve(chain, grandchild, target, *motion, text);
        } else if (grandchildEnds && Is(chain, grandchild, "Param") && !motion->FindValue(ZTString("Param"))) {
            const SAXElement& e = *chain[grandchild];
            ZTString name;
            if (!e.GetAttribute("Name", name)) return true;
            std::shared_ptr<Zantor::ZTNamedValue> value;
            double v, x, y, z;
            // The attributes present choose the type: "Value" wins over all others, X and Y give a
            // two-part value, and Z on top of them a three-part one. With X="1" and Y="2" the
            // vector (1, 2) is stored; with X alone nothing is.
            if (e.GetAttributeAsDouble("Value", v))
                value = std::make_shared<Zantor::ZTNamedDoubleValue>(name, v);
            else if (e.GetAttributeAsDouble("X", x) && e.GetAttributeAsDouble("Y", y))
                value = e.GetAttributeAsDouble("Z", z) ? std::shared_ptr<Zantor::ZTNamedValue>(
                                                             std::make_shared<Zantor::ZTNamedVector3Value>(name, x, y, z))
                                                       : std::make_shared<Zantor::ZTNamedVector2Value>(name, x, y);
            if (!value) return true;
            ZTString tag;
            if (e.GetAttribute("Tag", tag)) value->SetTag(tag);
            (*motion->GetNamedValues())[name] = value;
        }
    } else if (Is(chain, child, "BodyRotationDif")) {
        if (Is(chain, grandchild, "QuatKeys")) {
            ReadXmlQuatKeys(chain, grandchild, target, *motion, text);
        } else if (grandchildEnds) {
            const SAXElement& e = *chain[grandchild];
            double w, x, y, z;
            // All four parts are needed, otherwise nothing is stored. The value is filed under the
            // element's own name, so a second element of that name replaces the first.
            if (e.GetAttributeAsDouble("X", x) && e.GetAttributeAsDouble("Y", y) && e.GetAttributeAsDouble("Z", z) &&
                e.GetAttributeAsDouble("W", w)) {
                ZTString name;
                Zantor::UTF8ToString(name, e.name.data(), int32_t(e.name.size()));
                (*motion->GetNamedValues())[name] = std::make_shared<Zantor::ZTNamedQuatValue>(name, w, x, y, z);
            }
        }
    } else if (Is(chain, child, "CorrectionInfoList")) {
        // Ending the section clears the mark, so the next "CorrectionInfoList" adds a record of
        // its own instead of writing into this one's.
        if (EndsAt(chain, child)) {
            target.correctionStarted = false;
            return true;
        }
        std::shared_ptr<VKDPoseCorrectionInfoList> list;
        // The link from clip to list is indirect: the tag of the "PoseCorrection" curve at the
        // clip's timeline start is the key into the corrections map. The search runs again at each
        // end tag in the section, with the timeline range as read so far.
        if (const auto curve = motion->GetAnimationList()->FindAnimation(ZTString("PoseCorrection"), 0)) {
            double value;
            ZTString key;
            if (curve->EvaluateWithTag(action->GetTimelineRange().start, value, key)) {
                const auto found = target.corrections->find(key);
                if (found != target.corrections->end()) list = found->second;
            }
        }
        // Without a list a new one is filed under a fresh UUID, and that same UUID is written as
        // the tag of a key at the timeline start, the very time the search above evaluates, so
        // that following end tags meet the same list.
        if (!list) {
            list = std::make_shared<VKDPoseCorrectionInfoList>();
            ZTString key;
            Zantor::ZTUuid().ToString(key);
            auto values = std::make_shared<Zantor::ZTNamedValueMap>();
            values->AddInt(ZTString("PoseCorrection"), 0, key);
            motion->GetNamedValues()->AddMissingFrom(values);
            WriteChannelKeys(target.mixer, action, values, action->GetTimelineRange().start, 0.0, 1);
            (*target.corrections)[key] = list;
        }
        // One record is added for each section, at its first inner end tag. The test for an empty
        // list also guarantees that the calls to back() below have a record to refer to.
        if (!target.correctionStarted || list->empty()) {
            ZTString listName;
            chain[child]->GetAttribute("Name", listName);
            VKDPoseCorrectionInfo record;
            record.SetName(listName);
            list->push_back(record);
            target.correctionStarted = true;
        }
        if (Is(chain, grandchild, "PointOfInterestNames"))
            ReadXmlPointsOfInterest(chain, grandchild, list->back());
        else if (Is(chain, grandchild, "MovePartInfoList"))
            ReadXmlMovePartInfos(chain, grandchild, list->back());
    } else if (Is(chain, child, "Node")) {
        return ReadXmlNode(chain, child, target, text);
    } else if (Is(chain, child, "Face")) {
        return ReadXmlFace(chain, child, target, *motion, text);
    }
    return true;
}

// The record of a "Node" is looked up at its first end tag and then kept in the target until the
// node itself ends, so the name and the map are not consulted for each child.
bool N3DMotionData::ReadXmlNode(const Chain& chain, size_t at, SSAXMotionTarget& target, const ZTString& text) {
    const SAXElement& node = *chain[at];
    if (target.nodeElement != &node || !target.nodeRecord) {
        ZTString name;
        node.GetAttribute("Name", name);
        int32_t extension = 0;
        node.GetAttributeAsInt("IsExtension", extension);
        // This is a reference into the map, so assigning to it below also files the new record.
        // Two nodes of one name within an action share one record, and values read later replace
        // earlier ones.
        std::shared_ptr<VKDAnimationTransform>& record = target.boneByName[std::u16string(name.GetView())];
        if (!record) {
            // The starting values are a scale of 1 on three axes and 0 for the six others, so a
            // node without children leaves a neutral transform.
            record = std::make_shared<VKDAnimationTransform>(name, -1, extension != 0 ? 1 : 0, 0,
                                                             VKDAnimationTransform::Values{1, 1, 1, 0, 0, 0, 0, 0, 0});
            target.boneTransforms.push_back(record);
        }
        target.nodeElement = &node;
        target.nodeRecord = record;
    }
    // A copy of the shared pointer, so the record stays alive here even after the target lets go
    // of it.
    const auto record = target.nodeRecord;
    if (EndsAt(chain, at)) {
        target.nodeElement = nullptr;
        target.nodeRecord.reset();
        return true;
    }
    const size_t child = at + 1;
    if (Is(chain, child, "Fcurve")) return ReadXmlNodeFCurve(chain, child, target, *record, text);
    if (!EndsAt(chain, child)) return true;
    const SAXElement& e = *chain[child];
    // -1 stands for an element that is none of the three groups; it is passed over without
    // touching the record.
    int32_t base = -1;
    double fallback = 0.0;
    if (e.name == "Scaling") {
        base = VKDAnimationTransform::kScaleX;
        fallback = 1.0;
    } else if (e.name == "Rotation") {
        base = VKDAnimationTransform::kRotationX;
    } else if (e.name == "Translation") {
        base = VKDAnimationTransform::kTranslationX;
    }
    if (base < 0) return true;
    // All three axes are written even if some attributes are absent: a "Scaling" with only X="2"
    // gives 2, 1, 1, while a "Translation" with only X="2" gives 2, 0, 0.
    record->SetValue(base, AttributeOr(e, "X", fallback));
    record->SetValue(base + 1, AttributeOr(e, "Y", fallback));
    record->SetValue(base + 2, AttributeOr(e, "Z", fallback));
    return true;
}

bool N3DMotionData::ReadXmlNodeFCurve(const Chain& chain, size_t at, SSAXMotionTarget& target,
                                      VKDAnimationTransform& transform, const ZTString& text) {
    if (!chain[at]) return false;
    const auto keys = EndedCurveKeys(chain, at, target, text);
    if (!keys) return true;
    ZTString type, axis;
    chain[at]->GetAttribute("Type", type);
    chain[at]->GetAttribute("Axis", axis);
    const int32_t kind = type.GetView() == u"Scaling" ? 0 : type.GetView() == u"Rotation" ? 1
                                                      : type.GetView() == u"Translation" ? 2 : -1;
    const int32_t axisIndex = AxisIndex(axis);
    // An unknown type or axis drops the curve but not the document, since true lets the parse go
    // on.
    if (kind < 0 || axisIndex < 0) return true;
    // The curves lie in groups of three, scaling first, then rotation, then translation: rotation
    // about Y is 3 * 1 + 1 = 4. The slot identifies the curve, so it gets an empty name and axis
    // 0.
    transform.SetCurve(3 * kind + axisIndex, NewFCurve(ZTString(), 0, *keys));
    return true;
}

bool N3DMotionData::ReadXmlAnimFCurve(const Chain& chain, size_t at, SSAXMotionTarget& target,
                                      Zantor::ZTMotionData& motion, const ZTString& text) {
    const auto keys = EndedCurveKeys(chain, at, target, text);
    if (!keys) return true;
    ZTString type, axis;
    chain[at]->GetAttribute("Type", type);
    chain[at]->GetAttribute("Axis", axis);
    // Axis 0 is kept for curves without an axis: X, Y and Z become 1, 2 and 3, and a missing or
    // unknown axis becomes 0. The "PoseCorrection" curve is looked up in ReadClips under this 0.
    const int32_t kind = AxisIndex(axis) + 1;
    const auto& animations = motion.GetAnimationList();
    // A curve already present under this name and axis stays in place and only has its keys
    // replaced. If the animation found is not an F-curve, it is left alone and the keys are
    // dropped.
    if (const auto existing = animations->FindAnimation(type, kind)) {
        if (auto* fcurve = existing->AsFCurve()) fcurve->SetKeys(*keys);
        return true;
    }
    animations->AddAnimation(NewFCurve(type, kind, *keys));
    return true;
}

bool N3DMotionData::ReadXmlFace(const Chain& chain, size_t at, SSAXMotionTarget& target, Zantor::ZTMotionData& motion,
                                const ZTString& text) {
    if (Is(chain, at + 1, "FaceParam") && Is(chain, at + 2, "Fcurve"))
        return ReadXmlFaceFCurve(chain, at + 2, target, motion, text);
    return true;
}

// The name and axis are fixed and the curve's own attributes are not consulted, which is why
// several curves meet under one entry.
bool N3DMotionData::ReadXmlFaceFCurve(const Chain& chain, size_t at, SSAXMotionTarget& target,
                                      Zantor::ZTMotionData& motion, const ZTString& text) {
    // Adding replaces a curve of the same name: of several face curves the last one stays.
    if (const auto keys = EndedCurveKeys(chain, at, target, text))
        motion.GetAnimationList()->AddAnimation(NewFCurve(ZTString("FaceParam"), 0, *keys));
    return true;
}

// Collects the keys of one "QuatKeys" section in the target and gives them to the curve in a
// single step at the section's end tag.
bool N3DMotionData::ReadXmlQuatKeys(const Chain& chain, size_t at, SSAXMotionTarget& target,
                                    Zantor::ZTMotionData& motion, const ZTString& text) {
    if (EndsAt(chain, at)) {
        // Sorted once, keys of one time in the document's order: each inserted in its place moved every key
        // after it, the square of their number in reverse order.
        std::stable_sort(target.pendingQuatKeys.begin(), target.pendingQuatKeys.end(),
                         [](const Zantor::ZTQuatKey& a, const Zantor::ZTQuatKey& b) { return a.time < b.time; });
        // The curve pointer does not own its object; the motion's animation list does. It is
        // cleared with the section, so it is not carried over to another section or clip.
        if (target.currentQuatCurve) target.currentQuatCurve->SetKeys(target.pendingQuatKeys);
        target.pendingQuatKeys.clear();
        target.currentQuatCurve = nullptr;
        return true;
    }
    // The curve is made at the first end tag inside the section. Without a "Type", or when an
    // animation of that name exists at axis 0, the pointer stays null, the section's keys are
    // skipped and the existing animation is kept.
    if (!target.currentQuatCurve) {
        ZTString type;
        if (chain[at]->GetAttribute("Type", type) && !motion.GetAnimationList()->FindAnimation(type, 0)) {
            auto curve = std::make_shared<Zantor::ZTAnimationQuat>();
            curve->SetName(type);
            motion.GetAnimationList()->AddAnimation(curve);
            target.currentQuatCurve = curve.get();
        }
    }
    if (target.currentQuatCurve && EndsAt(chain, at + 1) && Is(chain, at + 1, "Quat-Key"))
        ReadXmlQuatKey(*chain[at + 1], target.pendingQuatKeys, text);
    return true;
}

// The time is the element's text and the rotation its attributes. With no attributes at all the
// defaults W = 1 and X = Y = Z = 0 give the identity rotation.
bool N3DMotionData::ReadXmlQuatKey(const SAXElement& key, std::vector<Zantor::ZTQuatKey>& keys, const ZTString& text) {
    Zantor::ZTQuatKey k;
    k.time = ParseDouble(text);
    k.SetRotation(Imath::Quatd(AttributeOr(key, "W", 1.0), AttributeOr(key, "X", 0.0), AttributeOr(key, "Y", 0.0),
                               AttributeOr(key, "Z", 0.0)));
    keys.push_back(k);
    return true;
}

// The time comes from the element's text, all else from attributes. Keys are appended in document
// order and are not sorted here.
bool N3DMotionData::ReadXmlFCurveKey(const ZTString& text, std::vector<Zantor::ZTFCurveKey>& keys,
                                     const SAXElement& key) {
    Zantor::ZTFCurveKey k;
    k.time = ParseDouble(text);
    k.value = AttributeOr(key, "Value", 0.0);
    k.leftSlope = AttributeOr(key, "Left-Slope", 0.0);
    k.rightSlope = AttributeOr(key, "Right-Slope", 0.0);
    ZTString interpolation;
    key.GetAttribute("Interpolation", interpolation);
    const auto view = interpolation.GetView();
    // "HERMITE" and "SLOPE0" lead to the same kind. A missing or unknown word changes nothing, so
    // the key keeps the kind it was constructed with, which the next test examines.
    if (view == u"CONSTANT")
        k.interpolation = Zantor::ZTFCurveKey::kHold;
    else if (view == u"LINEAR")
        k.interpolation = Zantor::ZTFCurveKey::kLinear;
    else if (view == u"HERMITE" || view == u"SLOPE0")
        k.interpolation = Zantor::ZTFCurveKey::kHermite;
    // Slopes given on both sides turn an automatic key into a Hermite one. Slopes of 0.5 and -0.5
    // do so, since only the size counts; 0.5 and 0 leave the key automatic.
    if (k.interpolation == Zantor::ZTFCurveKey::kAutomatic && std::fabs(k.leftSlope) > 0.0001 &&
        std::fabs(k.rightSlope) > 0.0001)
        k.interpolation = Zantor::ZTFCurveKey::kHermite;
    bool broken = false;
    key.GetAttributeAsBool("Break-Slope", broken);
    k.breakFlag = broken ? 1 : 0;
    key.GetAttribute("Tag", k.tag);
    // Parts that are present are joined to the tag in this fixed order: Tag "A", Category "B" and
    // Mouth "C" give "A>B>C". An absent or empty part leaves no gap, so the position in the result
    // does not tell which attribute a part came from.
    for (const char* part : {"Category", "Eye", "Mouth"}) {
        ZTString value;
        if (key.GetAttribute(part, value) && value.GetLength() > 0) {
            k.tag.Append(u">", 1);
            k.tag.Append(value);
        }
    }
    keys.push_back(k);
    return true;
}

bool N3DMotionData::ReadXmlPointsOfInterest(const Chain& chain, size_t at, VKDPoseCorrectionInfo& record) {
    if (!EndsAt(chain, at + 1) || !Is(chain, at + 1, "PointOfInterest")) return true;
    ZTString text;
    chain[at + 1]->GetAttribute("Name", text);
    VKDName name = GetHumanoidBoneName(text);
    // The text is tried as a bone name first and is looked up as a feature point only if that
    // gives no humanoid bone, so a name known to both counts as the bone.
    record.AddPointOfInterest(IsHumanoidBoneName(name) ? name : GetFeaturePointName(text));
    return true;
}

bool N3DMotionData::ReadXmlMovePartInfos(const Chain& chain, size_t at, VKDPoseCorrectionInfo& record) {
    if (!EndsAt(chain, at + 1) || !Is(chain, at + 1, "MovePartInfo")) return true;
    const SAXElement& e = *chain[at + 1];
    VKDMovePartInfo part;
    // Set beforehand so that a missing "PartKind" has a defined value, as with the assist flag
    // below.
    part.partKind = 0;
    e.GetAttributeAsInt("PartKind", part.partKind);
    part.weight = AttributeOr(e, "Weight", 0.0);
    bool assist = false;
    e.GetAttributeAsBool("IsAssistPart", assist);
    part.isAssistPart = assist ? 1 : 0;
    record.AddMovePart(part);
    return true;
}

// Called for each end tag in the section. Without a configuration to fill it returns false, unlike
// the readers that pass over what they cannot use.
bool N3DMotionData::ReadXmlCorrectionConfig(const Chain& chain, size_t at, SSAXMotionTarget& target,
                                            const ZTString& text) {
    if (!chain[at] || !target.config) return false;
    VKDPoseCorrectionConfig& config = *target.config;
    // The section's attach record and new feature points are worked on in the target and given back once, at
    // the section's end tag: copied at every end tag inside it, or the points read before at every section,
    // they cost the square of their number.
    if (target.configElement != chain[at].get()) {
        target.configElement = chain[at].get();
        // Work starts from the configuration's present record, so an "AttachInfo" that gives only
        // some of its parts leaves the others as they were.
        target.attach = config.GetAttachInfo();
        target.featurePoints.clear();
    }
    VKDAttachInfo& attach = target.attach;
    VKDFeaturePointInfoList& points = target.featurePoints;
    if (EndsAt(chain, at)) {
        config.SetAttachInfo(attach);
        config.AddFeaturePoints(points);
        // As with the actor's version, the address is forgotten at the end tag, so a later section
        // loads its attach record anew even if its element gets the same address.
        target.configElement = nullptr;
        points.clear();
        return true;
    }
    const size_t child = at + 1, grandchild = at + 2;
    if (EndsAt(chain, grandchild)) {
        const SAXElement& e = *chain[grandchild];
        if (Is(chain, child, "BoneLengthInfo") && e.name == "BoneLength") {
            ZTString name;
            e.GetAttribute("Name", name);
            // Bone lengths go straight into the configuration, while the attach record and the
            // feature points wait for the section's end tag.
            config.SetBoneLength(GetHumanoidBoneName(name), AttributeOr(e, "X", 0.0), AttributeOr(e, "Y", 0.0),
                                 AttributeOr(e, "Z", 0.0));
        } else if (Is(chain, child, "AttachInfo")) {
            // Both names fill the same field, so if a section has both, the one that ends last
            // decides.
            if (e.name == "AttachBoneChild" || e.name == "AttachBone") {
                attach.boneName = GetHumanoidBoneName(text);
            } else if (e.name == "Offset") {
                size_t numbers = 0;
                const std::array<double, 16> m = ParseMatrix44(text, &numbers);
                // Fewer than 16 numbers cannot make a matrix: the offset stays.
                if (numbers >= 16) attach.SetOffsetFromMatrix(M44d(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8],
                                                                    m[9], m[10], m[11], m[12], m[13], m[14], m[15]));
            } else if (e.name == "Ratio") {
                attach.SetRatio(ParseDouble(text));
            }
        } else if (Is(chain, child, "FeaturePointInfoList") && e.name == "FeaturePoint") {
            ZTString fpName, boneName;
            e.GetAttribute("FpName", fpName);
            e.GetAttribute("BoneName", boneName);
            VKDFeaturePointInfo point;
            // Both names are turned into their known forms here, and the point is appended without
            // a check for repeats; the whole list goes to AddFeaturePoints at the end of the
            // section.
            point.name = GetFeaturePointName(fpName);
            point.SetBone(GetHumanoidBoneName(boneName));
            point.SetTranslation(AttributeOr(e, "X", 0.0), AttributeOr(e, "Y", 0.0), AttributeOr(e, "Z", 0.0));
            points.push_back(point);
        }
    }
    return true;
}

} // namespace Velkor
