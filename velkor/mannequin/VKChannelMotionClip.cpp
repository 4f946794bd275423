/*
 * Turns named channel values into clips of an action mixer, keys them, and places each character
 * clip where the one before it ends. Names are sorted three ways: rig channels go to the motion's
 * slots, extra channels to its extension records, and the rest to the clip's ordinary animations.
 * Incoming poses are in scene space, so keying first takes the clip's placement out of them.
 * Adding a clip or writing keys then runs the alignment again, unless the mixer's sort is
 * deferred. Channel angles are in degrees and matrices act on row vectors, so in a product the
 * left factor applies first.
 */
#include "velkor/mannequin/VKChannelMotionClip.h"

#include <cmath>
#include <map>

#include <Imath/ImathEuler.h>
#include <Imath/ImathMatrixAlgo.h>

#include "framework/document/animation/ZTAnimationBase.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/rig/RigNodeTable.h"
#include "velkor/rig/RySkeleton.h"
#include "velkor/rig/VKRigChannelNames.h"

namespace Velkor {

namespace {

using Imath::M44d;
using Imath::V3d;
using Zantor::ZTString;

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.295779513082323;
// The alignment reads the offset rotation as the playback does, in degrees with its factor.
constexpr double kOffsetDegreesToRadians = double(0.01745329f);
// Also the first entry of kPlacedRotationChannels; the alignment compares this slot's rotation on
// both sides of a seam.
constexpr int32_t kHipRotationChannel = 36;
// The channels that carry the body's placement in the scene.
constexpr int32_t kPlacedPositionChannels[] = {0, 3, 1, 5, 4, 7, 6};
constexpr int32_t kPlacedRotationChannels[] = {36, 41, 44};

using TransformMap = std::map<ZTString, std::shared_ptr<VKDAnimationTransform>, Zantor::ZTStringOrder>;

// The nine values are three ones, then rotation, then position, the same order
// CreateChannelMotionClip uses for a rig node's defaults.
std::shared_ptr<VKDAnimationTransform> NewTransform(const ZTString& name, int32_t isExtension) {
    return std::make_shared<VKDAnimationTransform>(name, -1, isExtension, 0,
                                                   VKDAnimationTransform::Values{1, 1, 1, 0, 0, 0, 0, 0, 0});
}

// Null when the motion data carries no extension or one of another kind, which callers take to
// mean an ordinary clip. The motion data itself must exist. The pointer is borrowed.
VKCCharacterMotion* CharacterOf(const Zantor::ZTMotionClip& clip) {
    return dynamic_cast<VKCCharacterMotion*>(clip.GetMotionData()->GetExtension().get());
}

VKDCharacterTransition* TransitionOf(const Zantor::ZTMotionClip& clip) {
    return dynamic_cast<VKDCharacterTransition*>(clip.GetTransition().get());
}

// The three double values of a triple, or null when one is missing or of another kind.
bool FindTriple(Zantor::ZTNamedValueMap& values, const ZTString (&names)[3], Zantor::ZTNamedDoubleValue* (&out)[3]) {
    // The pointers are borrowed from the map's values. On a false return some of them may already
    // be filled, so use them on success alone.
    for (int i = 0; i < 3; ++i) {
        const auto v = values.Find(names[i]);
        out[i] = v ? v->AsDoubleValue() : nullptr;
        if (!out[i]) return false;
    }
    return true;
}

// The rotation flag has no effect when extra is set, because extra names are built from the name
// and component alone.
bool FindChannelTriple(Zantor::ZTNamedValueMap& values, const ZTString& name, bool rotation, bool extra,
                       Zantor::ZTNamedDoubleValue* (&out)[3]) {
    const ZTString names[3] = {
        extra ? MakeExtraChannelName(name, 0) : MakeRigChannelName(name, rotation, 0),
        extra ? MakeExtraChannelName(name, 1) : MakeRigChannelName(name, rotation, 1),
        extra ? MakeExtraChannelName(name, 2) : MakeRigChannelName(name, rotation, 2)};
    return FindTriple(values, names, out);
}

V3d Get(Zantor::ZTNamedDoubleValue* const (&v)[3]) { return V3d(v[0]->GetValue(), v[1]->GetValue(), v[2]->GetValue()); }

void Set(Zantor::ZTNamedDoubleValue* const (&v)[3], const V3d& p) {
    for (int i = 0; i < 3; ++i) v[i]->SetValue(p[i]);
}

// The XYZ order has to match the extraction in EulerDegrees, or an offset rotation would come back
// as different angles.
M44d EulerMatrix(const V3d& radians) { return Imath::Eulerd(radians, Imath::Eulerd::XYZ).toMatrix44(); }

V3d EulerDegrees(const M44d& m) {
    V3d r;
    Imath::extractEulerXYZ(m, r);
    return r * kRadiansToDegrees;
}

// Rewrites the three angles as an equivalent set close to what the transform already gives at that
// time. With the curve at 175 degrees, a pose of -170 becomes 190, so interpolation turns 15
// degrees and not 345. Without all three values nothing changes.
void MatchTriple(Zantor::ZTNamedValueMap& values, VKDAnimationTransform& t, bool extra, double time) {
    Zantor::ZTNamedDoubleValue* v[3];
    if (!FindChannelTriple(values, t.GetName(), true, extra, v)) return;
    Set(v, Zantor::NearestEulerAngles(t.EvaluateRotation(time), Get(v)));
}

// A reader that adds thousands of clips holds the mixer's sort deferral: their order is not final, and it
// aligns them once when it is.
void AlignUnlessDeferred(const std::shared_ptr<Zantor::ZTActionMixer>& mixer) {
    if (!mixer->IsSortDeferred()) AlignMixerClips(mixer);
}

} // namespace

// Both outputs are left untouched on a false return. The create flag concerns extra channels; a
// rig channel has to match a slot the motion already has.
bool FindChannelTransform(VKCCharacterMotion* motion, const ZTString& channel,
                          std::shared_ptr<VKDAnimationTransform>& transform, int32_t& component, bool create) {
    if (!motion) return false;
    ZTString bone;
    int32_t c = 0;
    if (ParseRigChannelName(channel, bone, c)) {
        auto t = motion->FindSlotByName(bone);
        if (!t) return false;
        transform = t;
        component = c;
        return true;
    }
    if (!ParseExtraChannelName(channel, bone, c)) return false;
    auto t = motion->FindExtension(bone);
    if (!t) {
        if (!create) return false;
        // An extension record drives no rig node.
        t = NewTransform(bone, 1);
        motion->GetExtensions()[bone] = t;
    }
    transform = t;
    component = c;
    return true;
}

// Returns null without a mixer. Null values give a clip with no channels and the standard
// transition.
std::shared_ptr<Zantor::ZTMotionClip> CreateChannelMotionClip(const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                                              const ZTString& name, const Zantor::STimeRange& range,
                                                              const std::shared_ptr<Zantor::ZTNamedValueMap>& values) {
    if (!mixer) return nullptr;
    TransformMap rig, extra;
    auto others = std::make_shared<Zantor::ZTNamedValueMap>();
    if (values)
        for (const auto& [key, value] : *values) {
            if (!value) continue;
            ZTString bone;
            int32_t component = 0;
            const bool isRig = ParseRigChannelName(key, bone, component);
            if (isRig || IsExtraChannelName(key)) {
                // A key that counts as an extra channel but does not parse is dropped here; it
                // does not fall through to the ordinary values.
                if (!isRig && !ParseExtraChannelName(key, bone, component)) continue;
                // A channel without a number reading (a quaternion named like one) is dropped.
                Zantor::ZTNamedSingleValue* single = value->AsSingleValue();
                if (!single) continue;
                TransformMap& group = isRig ? rig : extra;
                // The components of one bone share one transform, made at the first of them.
                // Components never given keep the defaults of NewTransform, not the rig node's.
                auto& t = group[bone];
                if (!t) t = NewTransform(bone, isRig ? 0 : 1);
                t->SetValue(component, single->GetAsDouble());
                continue;
            }
            (*others)[key] = value;
        }
    VKCCharacterMotion::Transforms list;
    // Goes through the slots in order and adds one transform for each, so that a position in the
    // list equals its slot number. Slots without values take the rig node's rotation and offset. A
    // rig bone that is no slot's name does not reach the list.
    if (!rig.empty())
        for (int32_t slot = 0; slot < kMotionChannelCount; ++slot) {
            const ZTString slotName = GetMotionChannelName(slot);
            const auto it = rig.find(slotName);
            if (it != rig.end()) {
                list.push_back(it->second);
                continue;
            }
            const V3d r = RySys::GetRigNodeRotation(slotName), p = RySys::GetRigNodeOffset(slotName);
            list.push_back(std::make_shared<VKDAnimationTransform>(
                slotName, -1, 0, 0, VKDAnimationTransform::Values{1, 1, 1, r.x, r.y, r.z, p.x, p.y, p.z}));
        }
    auto clip = mixer->AddClip(name, range, others);
    // A single rig channel is enough to make this a character clip. Extra channels are attached
    // just in this branch.
    if (!list.empty()) {
        auto motion = std::make_shared<VKCCharacterMotion>(std::move(list));
        // Cleared first so that the extensions are exactly those found in the values.
        motion->GetExtensions().clear();
        for (const auto& [bone, t] : extra) motion->GetExtensions()[bone] = t;
        clip->GetMotionData()->SetExtension(motion);
        clip->SetTransition(std::make_shared<VKDCharacterTransition>());
    } else {
        clip->SetTransition(std::make_shared<Zantor::ZTStandardMotionTransition>());
    }
    // Has to follow the setting of motion and transition, since the alignment passes over clips
    // that lack either.
    AlignUnlessDeferred(mixer);
    return clip;
}

// Moves the point by the whole matrix, translation included. A missing slot or an incomplete
// triple leaves the values as they are.
void OffsetPositionChannel(Zantor::ZTNamedValueMap& values, int32_t slot, const M44d& matrix,
                           const VKCCharacterMotion& motion) {
    const auto t = motion.GetSlot(slot);
    Zantor::ZTNamedDoubleValue* v[3];
    if (!t || !FindChannelTriple(values, t->GetName(), false, false, v)) return;
    V3d p;
    matrix.multVecMatrix(Get(v), p);
    Set(v, p);
}

void OffsetRotationChannel(Zantor::ZTNamedValueMap& values, int32_t slot, const M44d& matrix,
                           const VKCCharacterMotion& motion) {
    const auto t = motion.GetSlot(slot);
    Zantor::ZTNamedDoubleValue* v[3];
    if (!t || !FindChannelTriple(values, t->GetName(), true, false, v)) return;
    // The channel's own rotation applies first, then the matrix. The angles come back within one
    // turn, so 190 degrees may return as -170; MatchChannelRotations puts that right afterwards.
    Set(v, EulerDegrees(EulerMatrix(Get(v) * kDegreesToRadians) * matrix));
}

void MatchChannelRotations(VKCCharacterMotion& motion, Zantor::ZTNamedValueMap& values, double time) {
    for (int32_t slot = 0; slot < kMotionChannelCount; ++slot)
        if (const auto t = motion.GetSlot(slot)) MatchTriple(values, *t, false, time);
    for (const auto& [name, t] : motion.GetExtensions())
        if (t) MatchTriple(values, *t, true, time);
}

// Changes the passed values in place: afterwards the map holds the pose relative to the clip's
// placement, with matched angles. A caller that still needs the scene pose must keep a copy.
void WriteChannelKeys(const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                      const std::shared_ptr<Zantor::ZTMotionClip>& clip,
                      const std::shared_ptr<Zantor::ZTNamedValueMap>& values, double time, double toleranceFactor,
                      int32_t keyKind) {
    if (!mixer || !clip || !values) return;
    const auto& data = clip->GetMotionData();
    const double motionTime = clip->MapTime(time);
    // Keys lie in motion time, so the tolerance is scaled by the clip's speed: at speed 2 a factor
    // of 0.01 becomes 0.02.
    const double tolerance = clip->GetSpeed() * toleranceFactor;
    VKCCharacterMotion* motion = CharacterOf(*clip);
    if (motion) {
        // A transition of another kind places nothing: the values are taken as they are.
        M44d placement;
        if (const VKDCharacterTransition* transition = TransitionOf(*clip)) transition->GetBlendTransform(placement);
        // Takes the placement out of the pose, as playback puts it back. If the placement moves
        // the clip by 10 in x, a body at x 12 is keyed at 2. An Imath matrix starts as the
        // identity, so without a character transition the inverse changes no position.
        const M44d inverse = placement.inverse();
        for (int32_t slot : kPlacedPositionChannels) OffsetPositionChannel(*values, slot, inverse, *motion);
        for (int32_t slot : kPlacedRotationChannels) OffsetRotationChannel(*values, slot, inverse, *motion);
        // Must come after the offsets, which extract fresh angles and would undo the matching.
        MatchChannelRotations(*motion, *values, motionTime);
    }
    for (const auto& [key, value] : *values) {
        if (!value) continue;
        std::shared_ptr<VKDAnimationTransform> transform;
        int32_t component = 0;
        // False for every channel when the clip has no character motion, and for a rig name
        // without a slot; such values are recorded as ordinary animations below. An unknown extra
        // channel gets its record here.
        if (FindChannelTransform(motion, key, transform, component, true)) {
            Zantor::ZTNamedSingleValue* single = value->AsSingleValue();
            if (!single) continue;
            auto curve = transform->GetCurve(component);
            if (!curve) {
                curve = std::make_shared<Zantor::ZTAnimationFCurve>();
                transform->SetCurve(component, curve);
            }
            Zantor::ZTAnimationFCurve* fcurve = curve->AsFCurve();
            if (!fcurve) continue;
            Zantor::ZTFCurveKey k;
            k.interpolation = keyKind;
            k.time = motionTime;
            k.value = single->GetAsDouble();
            k.tag = value->GetTag();
            fcurve->GetKeyList()->InsertKey(k, tolerance);
            continue;
        }
        Zantor::RecordValue(value, data->GetAnimationList(), motionTime, tolerance, keyKind);
    }
    // New keys can move the clip's end, and the next clip is placed by it.
    AlignUnlessDeferred(mixer);
}

// Gives the pivot slot's position after the clip's offset rotation about slot 0 and its offset
// translation, with that rotation in the upper rows. With slot 0 at x 1, the pivot 2 further along
// z and a 90 degree offset about Y, the pivot lands at x 3, z 0. The identity for a clip without
// character motion.
M44d GetClipPlacementMatrix(const Zantor::ZTMotionClip& clip, double time, int32_t pivot, int32_t ground) {
    M44d m;
    VKCCharacterMotion* motion = CharacterOf(clip);
    if (!motion) return m;
    const V3d pp = motion->EvaluateSlotTranslation(pivot, time);
    const V3d p0 = motion->EvaluateSlotTranslation(0, time);
    const auto& data = *clip.GetMotionData();
    const V3d ot = data.EvaluateVector3(ZTString("OffsetTranslation"), time);
    const V3d orientation = data.EvaluateVector3(ZTString("OffsetRotation"), time);
    m = EulerMatrix(orientation * kOffsetDegreesToRadians);
    V3d d;
    m.multDirMatrix(pp - p0, d);
    V3d t = p0 + d + ot;
    // A nonzero ground discards the height, whatever the pivot and the offset gave.
    if (ground != 0) t.y = 0.0;
    RySys::SetFrameRow(m, 3, t);
    return m;
}

M44d GetClipEndMatrix(const Zantor::ZTMotionClip& clip, int32_t pivot, int32_t ground) {
    const VKDCharacterTransition* transition = TransitionOf(clip);
    if (!transition) return M44d();
    M44d blend;
    transition->GetBlendTransform(blend);
    // The clip's own placement applies first, then the transition's blend transform.
    return GetClipPlacementMatrix(clip, clip.GetSourceEnd(), pivot, ground) * blend;
}

// Heading 0 looks along negative z, and x -1, z 0 gives 90. Near x 0 the result is fixed to 0 or
// -180, so noise in the sign of x cannot make it jump between -180 and 180.
double GetHeadingDegrees(double x, double z) {
    if (std::fabs(x) <= 0.0001) return z <= 0.0 ? 0.0 : -180.0;
    return std::atan2(-x, -z) * kRadiansToDegrees;
}

// Runs from front to back, because a clip is placed by its predecessor's end, and that predecessor
// must have its own alignment by then.
void AlignMixerClips(const std::shared_ptr<Zantor::ZTActionMixer>& mixer) {
    if (!mixer) return;
    const auto& clips = mixer->GetClips();
    for (size_t i = 0; i < clips.size(); ++i) {
        if (!clips[i]) continue;
        const Zantor::ZTMotionClip& clip = *clips[i];
        VKCCharacterMotion* motion = CharacterOf(clip);
        VKDCharacterTransition* transition = TransitionOf(clip);
        if (!motion || !transition) continue;
        M44d scratch;
        // A clip that starts a chain gets the default alignment. The matrices ComputeRootOffset
        // yields are not used here.
        if (i == 0 || transition->GetAlignToPrevious() == 0) {
            transition->SetAlignTransform(Zantor::SMotionOffsetTransform());
            transition->ComputeRootOffset(scratch, true, motion, 0.0);
            continue;
        }
        const Zantor::ZTMotionClip* previous = clips[i - 1].get();
        VKCCharacterMotion* previousMotion = previous ? CharacterOf(*previous) : nullptr;
        VKDCharacterTransition* previousTransition = previous ? TransitionOf(*previous) : nullptr;
        // After a clip that is no character clip, this one keeps the alignment it already had.
        if (!previousMotion || !previousTransition) continue;
        // Reset before anything is measured, so that a repeated run does not build on the previous
        // result.
        transition->SetAlignTransform(Zantor::SMotionOffsetTransform());
        // Pivot and ground setting come from the following clip's transition, not from the clip
        // being measured.
        const M44d e = GetClipEndMatrix(*previous, transition->GetRefMotionID(), transition->GetKeepHeight());
        M44d offset;
        // The hip orientation on the near side of the seam; k below is the same for the start of
        // this clip. The offset output is scratch for both calls.
        const M44d j = EulerMatrix(previousMotion->EvaluateSlotRotation(kHipRotationChannel, previous->GetSourceEnd()) *
                                   kDegreesToRadians) *
                       previousTransition->ComputeRootOffset(offset, i == 1, previousMotion,
                                                            previous->GetSourceStart());
        const M44d k =
            EulerMatrix(motion->EvaluateSlotRotation(kHipRotationChannel, clip.GetSourceStart()) * kDegreesToRadians) *
            transition->ComputeRootOffset(offset, false, motion, clip.GetSourceStart());
        const auto flat = [](const M44d& m, int row) { return V3d(-m[row][0], 0.0, -m[row][2]).length(); };
        // Compares the hips by the axis that lies flatter in both poses, as a nearly vertical axis
        // says little about heading. If the z axes point straight up, their flat lengths are 0 and
        // row 0 is used; a tie also gives row 0.
        const int row = flat(j, 2) + flat(k, 2) > flat(j, 0) + flat(k, 0) ? 2 : 0;
        const double dot = j[row][0] * k[row][0] + j[row][1] * k[row][1] + j[row][2] * k[row][2];
        // A negative dot product means the axes are more than 90 degrees apart. At 170 degrees it
        // is about -0.98, and the clip gets an extra half turn.
        const double flip = dot < 0.0 ? 180.0 : 0.0;
        // The two minus signs cancel those in GetHeadingDegrees, so a plain turn of 90 degrees
        // about Y, whose z row is (1, 0, 0), yields 90.
        const double yaw = GetHeadingDegrees(-e[2][0], -e[2][2]);
        Zantor::SMotionOffsetTransform align;
        // Just the turn about the vertical is carried over; any tilt in the end matrix is left
        // out.
        align.SetRotationEntries({0.0, 0.0, 0.0, yaw + flip, 0.0, 0.0});
        align.SetTranslation(V3d(e[3][0], e[3][1], e[3][2]));
        transition->SetAlignTransform(align);
    }
}

void RemoveMixerClip(const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                     const std::shared_ptr<Zantor::ZTMotionClip>& clip) {
    if (mixer) mixer->RemoveClip(clip);
}

// Rescales key times counted in frames of the given rate to the internal rate. If the internal
// rate is twice the given one, the factor is 2 and a key at 10 moves to 20. Zero, negative,
// infinite and NaN rates change nothing. The scaling accumulates, so call it once per motion.
void ConvertClipFrameRate(const std::shared_ptr<Zantor::ZTMotionData>& motion, double framesPerSecond) {
    if (!motion || !std::isfinite(framesPerSecond) || !(framesPerSecond > 0.0)) return;
    const double factor = Zantor::ZTMotionData::kFrameRate / framesPerSecond;
    // The internal rate already: rescaling by 1 would only recompute the automatic slopes.
    if (factor == 1.0) return;
    for (const auto& animation : motion->GetAnimationList()->GetAnimations())
        if (auto* fcurve = animation ? animation->AsFCurve() : nullptr)
            if (fcurve->GetKeyList()) fcurve->GetKeyList()->ScaleTime(factor);
    // The character's channels are held apart from the animation list and need the same factor to
    // stay in step with it.
    if (auto* character = dynamic_cast<VKCCharacterMotion*>(motion->GetExtension().get())) character->ScaleTime(factor);
}

} // namespace Velkor
