#pragma once
// A character's pose as a value: an action mixer of its own holding one static clip of the rig's channel
// values, and the time at which the mixer is played back onto a rig. Copies are deep.
#include <memory>

#include "framework/document/animation/ZTActionMixer.h"

namespace Velkor {

class VKIAniconRoot;

class VKDCharacterPose {
public:
    VKDCharacterPose();
    VKDCharacterPose(const VKDCharacterPose& other);
    // The mixer stays this pose's own and takes clones of the other's clips.
    VKDCharacterPose& operator=(const VKDCharacterPose& other);
    ~VKDCharacterPose() = default;

    // The rig's current pose as the one clip "PoseCopy"; the time back to 0.
    void Capture(const VKIAniconRoot& rig);
    // Values the clip does not carry keep the rig's current state.
    void Apply(VKIAniconRoot& rig) const;
    // Applied, solved, and the solved handles placed and carried onto the rig's bones.
    void Place(VKIAniconRoot& rig) const;

    const std::shared_ptr<Zantor::ZTActionMixer>& GetMixer() const noexcept { return m_mixer; }
    double GetTime() const noexcept { return m_time; }
    void SetTime(double time) noexcept { m_time = time; }

private:
    std::shared_ptr<Zantor::ZTActionMixer> m_mixer;
    double m_time = 0.0;
};

} // namespace Velkor
