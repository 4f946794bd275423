/*
 * Poses a character rig from motion clips and can bake a correction matrix into a clip's curves.
 * Playback maps time-line time to motion time, applies the character motion's pose, evaluates the
 * clip's named values, and copies bone quaternions from that map onto the rig last. Mixer playback
 * picks one active clip and blends its list neighbours in as still poses, weighted by the
 * transition windows. The bake replays a single clip on a rig of its own, records node matrices
 * frame by frame, and rewrites the curves only once the recording is complete.
 */
#include "velkor/mannequin/VKRigClipPlayback.h"

#include <algorithm>
#include <cmath>

#include <Imath/ImathEuler.h>
#include <Imath/ImathMatrixAlgo.h>

#include "framework/document/animation/ZTAnimationBase.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/rig/VKCAniconRoot.h"

namespace Velkor {

namespace {

using Imath::M44d;
using Imath::V3d;
using Zantor::SMotionBlendState;
using Zantor::ZTMotionClip;

// Windows no longer than this count as no transition, which also keeps BlendWeight from dividing
// by almost zero.
constexpr double kMinimumBlendLength = 0.00001;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.295779513082323;
// A longer bake is no motion this system makes; it is refused rather than run for hours.
constexpr double kMaximumBakeFrames = 1e6;

// Null when the motion's extension is of another kind, so callers test the result before use. The
// clip must have motion data, and the pointer is borrowed, not owned.
VKCCharacterMotion* CharacterOf(const ZTMotionClip& clip) {
    return dynamic_cast<VKCCharacterMotion*>(clip.GetMotionData()->GetExtension().get());
}

VKDCharacterTransition* TransitionOf(const ZTMotionClip& clip) {
    return dynamic_cast<VKDCharacterTransition*>(clip.GetTransition().get());
}

// Looks each rig joint up in the map by its bone name. A joint whose name is absent, or whose
// value is not a quaternion, keeps the rotation it has. The real part is passed first.
void CopyBoneQuaternions(const Zantor::ZTNamedValueMap& values, VKIAniconRoot& rig) {
    for (int32_t i = 0; i < rig.GetJointCount(); ++i) {
        Zantor::ZTString name;
        const auto value = values.Find(rig.GetJointBoneName(name, i));
        if (Zantor::ZTNamedQuatValue* q = value ? value->AsQuatValue() : nullptr) {
            const Imath::Quatd& r = q->GetQuat();
            rig.SetJointRotation(i, r.r, r.v.x, r.v.y, r.v.z);
        }
    }
}

// The clip's own values at the motion time; the evaluation needs a mixer even where it uses none of it.
void EvaluateValues(const std::shared_ptr<Zantor::ZTActionMixer>& mixer, ZTMotionClip& clip, double motionTime,
                    double weight, const std::shared_ptr<Zantor::ZTNamedValueMap>& values, bool primary) {
    if (mixer) {
        mixer->ApplyClip(clip, motionTime, weight, values, primary);
    } else {
        Zantor::ZTActionMixer alone;
        alone.ApplyClip(clip, motionTime, weight, values, primary);
    }
}

// The mixer path poses a clip only when both parts are present; ApplyClipToRig asks only for the
// character motion.
bool IsCharacterClip(const ZTMotionClip& clip) { return CharacterOf(clip) && TransitionOf(clip); }

// The partner's weight over a transition window, 0 when it takes no part, 1 at most.
double BlendWeight(const ZTMotionClip& owner, double offset, bool fadingOut) {
    const auto& transition = owner.GetTransition();
    if (!transition) return 0.0;
    const Zantor::STimeRange& r = transition->GetRange();
    const double length = r.end - r.start;
    // Written as a negation so that a NaN length is refused along with short and reversed windows.
    if (!(length > kMinimumBlendLength)) return 0.0;
    // The window is measured from the owner's start. With a window of -10 to 10 and an offset of
    // 5, progress is 15 / 20 = 0.75, so a partner fading in weighs 0.75 and one fading out 0.25.
    const double progress = (offset - r.start) / length;
    const double w = fadingOut ? 1.0 - progress : progress;
    // A window read from a document may lie off the boundary: a partner never takes more than the whole.
    return w > 0.0 && std::isfinite(w) ? std::min(w, 1.0) : 0.0;
}

} // namespace

M44d GetClipRootMatrix(const ZTMotionClip& clip, double motionTime) {
    M44d root;
    const VKDCharacterTransition* transition = TransitionOf(clip);
    if (!transition) return root;
    M44d offset, blend;
    // The offset curves and the hips are the motion's: they are read at its own time.
    VKDCharacterTransition::ComputeClipOffset(offset, clip, motionTime);
    transition->GetBlendTransform(blend);
    // Imath multiplies row vectors from the left, so the clip's own offset acts first and the
    // transition's placement second. Swapping the factors would turn the offset's translation
    // differently.
    return offset * blend;
}

SMotionBlendState& ApplyClipToRig(SMotionBlendState& result, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                  const std::shared_ptr<ZTMotionClip>& clip,
                                  const std::shared_ptr<Zantor::ZTNamedValueMap>& values, double time,
                                  VKIAniconRoot* rig, int32_t lengths, int32_t useTransition) {
    if (!clip) return result;
    if (!rig) {
        // With neither a rig nor a mixer the result goes back unchanged.
        if (mixer) result = mixer->ApplySingleClip(clip, values, time);
        return result;
    }
    const double motionTime = clip->MapTime(time);
    // A default M44d is the identity, so without useTransition 1 the motion is posed where its own
    // curves put it.
    const M44d root = useTransition == 1 ? GetClipRootMatrix(*clip, motionTime) : M44d();
    // Another kind of motion poses nothing; its values and quaternions still count.
    if (const VKCCharacterMotion* motion = CharacterOf(*clip)) motion->ApplyPose(motionTime, *rig, root, lengths);
    EvaluateValues(mixer, *clip, motionTime, 1.0, values, true);
    // Must follow both the pose and the evaluation: the map is filled by the one, and the other
    // would otherwise come after the quaternions and could replace them.
    if (values) CopyBoneQuaternions(*values, *rig);
    result.currentClip = clip.get();
    result.currentTime = motionTime;
    return result;
}

SMotionBlendState& ApplyMixerToRig(SMotionBlendState& result, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                   const std::shared_ptr<Zantor::ZTNamedValueMap>& values, double time,
                                   VKIAniconRoot* rig) {
    if (!mixer) return result;
    if (!rig) {
        result = mixer->Evaluate(values, time);
        return result;
    }
    const auto& clips = mixer->GetClips();
    const int64_t n = int64_t(clips.size());
    int64_t active = -1;
    // The first clip in list order that contains the time wins, even if a later one overlaps it.
    for (int64_t i = 0; i < n && active < 0; ++i)
        if (clips[size_t(i)] && clips[size_t(i)]->GetTimelineRange().Contains(time)) active = i;
    // Outside every clip a neighbour is held: the first clip before its start, otherwise the last
    // in the list that has already ended. With clips at 0 to 10 and 20 to 30, time 15 picks the
    // first and time 35 the second.
    if (active < 0 && n > 0) {
        if (clips[0] && time < clips[0]->GetTimelineRange().start) {
            active = 0;
        } else {
            for (int64_t i = n - 1; i >= 0 && active < 0; --i)
                if (clips[size_t(i)] && clips[size_t(i)]->GetTimelineRange().end <= time) active = i;
        }
    }
    if (active < 0) return result;
    ZTMotionClip& a = *clips[size_t(active)];
    const double activeTime = a.MapTime(time);
    const double offset = time - a.GetTimelineRange().start;

    ZTMotionClip* previous = active > 0 ? clips[size_t(active) - 1].get() : nullptr;
    // The active clip's own transition governs how the previous clip fades out, and the next
    // clip's transition how that one fades in. If the next clip starts at 100 with a window of -10
    // to 10, time 95 gives offset -5 and weight 0.25. At 100 the weight is 0.5 from either side,
    // so changing the active clip causes no jump in weight.
    const double wp = previous ? BlendWeight(a, offset, true) : 0.0;
    ZTMotionClip* next = active + 1 < n ? clips[size_t(active) + 1].get() : nullptr;
    const double wn = next ? BlendWeight(*next, time - next->GetTimelineRange().start, false) : 0.0;

    // The active pose has to be on the rig before BlendPose mixes the partners into it.
    if (IsCharacterClip(a)) CharacterOf(a)->ApplyPose(activeTime, *rig, GetClipRootMatrix(a, activeTime), 0);
    EvaluateValues(mixer, a, activeTime, 1.0, values, true);
    if (previous && wp > 0.0 && IsCharacterClip(*previous)) {
        // The partner stays frozen at its source end for the whole window; only its weight
        // changes.
        const double at = previous->GetSourceEnd();
        CharacterOf(*previous)->BlendPose(at, *rig, GetClipRootMatrix(*previous, at), wp, 0);
    }
    if (next && wn > 0.0) {
        const double at = next->GetSourceStart();
        if (IsCharacterClip(*next)) CharacterOf(*next)->BlendPose(at, *rig, GetClipRootMatrix(*next, at), wn, 0);
        // The next clip's values count even when it is no character clip. They are evaluated as
        // secondary, after the active clip's primary ones.
        EvaluateValues(mixer, *next, at, wn, values, false);
    }
    if (values) CopyBoneQuaternions(*values, *rig);
    result.currentClip = &a;
    result.currentTime = activeTime;
    return result;
}

// Rotations are replaced by the equivalent angles nearest to the sample before, so a curve fitted
// through them does not jump at 180 degrees. The first sample is taken nearest to zero.
void SampleTrack::AddSample(double sx, double sy, double sz) {
    if (kind == kRotation) {
        const V3d a = Zantor::NearestEulerAngles(previous, V3d(sx, sy, sz));
        previous = a;
        sx = a.x;
        sy = a.y;
        sz = a.z;
    }
    x.push_back(sx);
    y.push_back(sy);
    z.push_back(sz);
}

void SampleTrack::ApplyCorrection(const M44d& k) {
    V3d p(0.0, 0.0, 0.0);
    for (size_t i = 0; i < x.size(); ++i) {
        V3d s(x[i], y[i], z[i]);
        if (kind == kPosition) {
            V3d q;
            k.multVecMatrix(s, q);
            s = q;
        } else {
            // Angles are stored in degrees while Imath works in radians. The correction stands on
            // the right, so it acts after the recorded rotation; continuity is then rebuilt from
            // p, since the corrected angles may wrap at other places.
            const M44d r = Imath::Eulerd(s * kDegreesToRadians, Imath::Eulerd::XYZ).toMatrix44() * k;
            V3d a;
            Imath::extractEulerXYZ(r, a);
            s = Zantor::NearestEulerAngles(p, a * kRadiansToDegrees);
            p = s;
        }
        x[i] = s.x;
        y[i] = s.y;
        z[i] = s.z;
    }
}

int64_t BakeFrameCount(const std::shared_ptr<ZTMotionClip>& clip) {
    if (!clip || !CharacterOf(*clip)) return 0;
    const Zantor::STimeRange range = clip->GetTimelineRange();
    const double span = range.end - range.start;
    // Two finite ends can still lie infinitely far apart after overflow; the frame limit catches
    // that. A range of 10 to 12.5 has span 2.5 and gives 3 frames, at 10, 11 and 12.
    if (!std::isfinite(range.start) || !std::isfinite(range.end) || !(span >= 0.0) ||
        std::trunc(span) + 1.0 > kMaximumBakeFrames)
        return 0;
    return int64_t(std::trunc(span)) + 1;
}

void BakeClipCorrection(const std::shared_ptr<Zantor::ZTActionMixer>& mixer, const std::shared_ptr<ZTMotionClip>& clip,
                        const M44d& correction) {
    const int64_t n = BakeFrameCount(clip);
    // A non-zero count also proves that the clip exists and has a character motion, so the cast
    // below needs no test.
    if (n == 0) return;
    VKCCharacterMotion* motion = CharacterOf(*clip);
    const Zantor::STimeRange range = clip->GetTimelineRange();

    VKCAniconRoot rig;
    if (rig.BuildDefaultRig() == 0) return;
    auto values = std::make_shared<Zantor::ZTNamedValueMap>();
    static const char* const kPositions[] = {"t_hara", "t_mune", "t_asi_r", "t_asi_l", "t_te_r", "t_te_l", "t_kubi"};
    static const char* const kRotations[] = {"n_hara_a", "n_asi_l_a", "n_asi_r_a"};
    std::vector<SampleTrack> tracks;
    const auto add = [&](const char* name, int32_t kind) {
        SampleTrack track;
        track.name = Zantor::ZTString(name);
        track.kind = kind;
        tracks.push_back(std::move(track));
    };
    for (const char* name : kPositions) add(name, SampleTrack::kPosition);
    for (const char* name : kRotations) add(name, SampleTrack::kRotation);
    for (SampleTrack& track : tracks) {
        track.node = rig.FindNode(track.name);
        for (auto* list : {&track.x, &track.y, &track.z}) list->reserve(size_t(n));
    }

    SMotionBlendState state;
    // One pose comes before the frames so that the chain lengths are applied once, ahead of the
    // first sample. The last argument 0 keeps the clip's transition out of the recording.
    ApplyClipToRig(state, mixer, clip, values, 0.0, &rig, 1, 0);
    rig.ApplyChainLengths();
    for (int64_t i = 0; i < n; ++i) {
        ApplyClipToRig(state, mixer, clip, values, range.start + double(i), &rig, 1, 0);
        // The node matrices are read only after the solver has run on the new pose.
        rig.UpdateSolver(0.0);
        for (SampleTrack& track : tracks) {
            M44d m;
            if (track.node) rig.GetNodeLocalMatrix(track.node, m);
            if (track.kind == SampleTrack::kPosition) {
                // Row 3 of an Imath matrix holds the translation.
                track.AddSample(m[3][0], m[3][1], m[3][2]);
            } else {
                V3d a;
                Imath::extractEulerXYZ(m, a);
                a *= kRadiansToDegrees;
                track.AddSample(a.x, a.y, a.z);
            }
        }
    }
    // The curves run in motion time, so the fit starts from the clip's source start cut to a whole
    // number, not from the time-line start.
    const double start = std::trunc(clip->GetSourceStart());
    // Kept apart from the sampling loop because the fit changes the very curves that the poses are
    // read from. A track without a slot in the motion is skipped.
    for (SampleTrack& track : tracks) {
        const auto transform = motion->FindSlotByName(track.name);
        if (!transform) continue;
        track.ApplyCorrection(correction);
        const int32_t first = track.kind == SampleTrack::kPosition ? VKDAnimationTransform::kTranslationX
                                                                   : VKDAnimationTransform::kRotationX;
        // Relies on the X, Y and Z channels being numbered consecutively, for translation as for
        // rotation.
        transform->FitCurveToSamples(first, start, track.x);
        transform->FitCurveToSamples(first + 1, start, track.y);
        transform->FitCurveToSamples(first + 2, start, track.z);
    }
}

} // namespace Velkor
