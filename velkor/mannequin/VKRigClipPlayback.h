#pragma once
// Character clips played onto the rig: one clip, or a mixer's clips with cross-fades between neighbours;
// and the bake that plays a clip frame by frame, moves what its targets did through a correction matrix
// and bends the clip's curves to follow.
#include <cstdint>
#include <memory>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include "framework/document/animation/ZTActionMixer.h"
#include "velkor/rig/VKIAniconRoot.h"

namespace Velkor {

// Where the clip's transition places it at its motion time: the clip's animated offset, then the
// transition's root offset, document offset and alignment. The identity without a character transition.
Imath::M44d GetClipRootMatrix(const Zantor::ZTMotionClip& clip, double motionTime);

// Poses the rig from the clip at the time-line time (placed by its transition only with useTransition 1),
// evaluates the clip's own values into the map and copies the bone quaternions found there onto the rig.
// Without a rig, the mixer's plain evaluation of the clip.
Zantor::SMotionBlendState& ApplyClipToRig(Zantor::SMotionBlendState& result,
                                          const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                          const std::shared_ptr<Zantor::ZTMotionClip>& clip,
                                          const std::shared_ptr<Zantor::ZTNamedValueMap>& values, double time,
                                          VKIAniconRoot* rig, int32_t lengths, int32_t useTransition);
// The mixer's clip at the time-line time posed onto the rig, the previous clip's end and the next clip's
// start blended in over their transitions' windows. Without a rig, the mixer's plain evaluation.
Zantor::SMotionBlendState& ApplyMixerToRig(Zantor::SMotionBlendState& result,
                                           const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                           const std::shared_ptr<Zantor::ZTNamedValueMap>& values, double time,
                                           VKIAniconRoot* rig);

// One rig node's recording during a bake: positions, or rotations in degrees kept continuous.
struct SampleTrack {
    enum Kind : int32_t { kRotation = 1, kPosition = 2 };

    Zantor::ZTString name;
    int32_t kind = kPosition;
    RySys::SkeletonNode* node = nullptr;
    std::vector<double> x, y, z;
    Imath::V3d previous{0.0, 0.0, 0.0};

    void AddSample(double sx, double sy, double sz);
    // Positions as points through the matrix; rotations turned by it, each nearest to the one before.
    void ApplyCorrection(const Imath::M44d& correction);
};

// Bakes the correction into the clip's character motion: its seven targets and three body rotations
// follow the recording moved through the matrix. A clip without a character motion, or whose time-line
// range is not finite, runs backwards or spans more than a million frames, is left as it is.
// The frames BakeClipCorrection samples for the clip; 0 when it leaves the clip as it is.
int64_t BakeFrameCount(const std::shared_ptr<Zantor::ZTMotionClip>& clip);
void BakeClipCorrection(const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                        const std::shared_ptr<Zantor::ZTMotionClip>& clip, const Imath::M44d& correction);

} // namespace Velkor
