#include "velkor/mannequin/VKDCharacterPose.h"

#include "velkor/mannequin/VKChannelMotionClip.h"
#include "velkor/mannequin/VKRigClipPlayback.h"
#include "velkor/rig/VKIAniconRoot.h"
#include "velkor/rig/VKRigChannelNames.h"

namespace Velkor {

namespace {

// One frame at sixty a second.
constexpr double kPlaceStep = 1.0 / 60.0;

} // namespace

VKDCharacterPose::VKDCharacterPose() : m_mixer(std::make_shared<Zantor::ZTActionMixer>()) {}

VKDCharacterPose::VKDCharacterPose(const VKDCharacterPose& other)
    : m_mixer(std::make_shared<Zantor::ZTActionMixer>()), m_time(other.m_time) {
    m_mixer->CopyFrom(other.m_mixer);
}

VKDCharacterPose& VKDCharacterPose::operator=(const VKDCharacterPose& other) {
    // The mixer's copy empties its own clips first: from itself it would copy nothing.
    if (this == &other) return *this;
    m_mixer->CopyFrom(other.m_mixer);
    m_time = other.m_time;
    return *this;
}

void VKDCharacterPose::Capture(const VKIAniconRoot& rig) {
    const auto values = CaptureRigChannels(kRigChannelEverything, &rig);
    while (!m_mixer->GetClips().empty()) m_mixer->RemoveClip(m_mixer->GetClips().front());
    CreateChannelMotionClip(m_mixer, Zantor::ZTString("PoseCopy"), Zantor::STimeRange{0.0, 0.0}, values);
    m_time = 0.0;
}

void VKDCharacterPose::Apply(VKIAniconRoot& rig) const {
    const auto values = CaptureRigChannels(kRigChannelEverything, &rig);
    Zantor::SMotionBlendState result;
    ApplyMixerToRig(result, m_mixer, values, m_time, &rig);
}

void VKDCharacterPose::Place(VKIAniconRoot& rig) const {
    Apply(rig);
    // The handles are read from the places the pose solves to: read before the solve they hold the last
    // pose's, and handing them back would undo this one. Handed back, they place the solved pose.
    rig.UpdateSolver(kPlaceStep);
    rig.UpdateHandles();
    rig.ApplyHandles();
    rig.TransferToBones();
}

} // namespace Velkor
