#pragma once
// Channel values onto a mixer's time line: a new clip from one set of values, keys written into a clip at
// a given moment of the time line, the alignment of character clips one after another, and a clip's key
// times brought to the internal 60 frames per second.
#include <cstdint>
#include <memory>

#include <Imath/ImathMatrix.h>

#include "framework/document/animation/ZTActionMixer.h"

namespace Velkor {

class VKCCharacterMotion;
class VKDAnimationTransform;

// The record a channel name addresses and its component: a rig channel's channel record, an extra channel's
// extension record (made when absent and create is set). False with a null motion.
bool FindChannelTransform(VKCCharacterMotion* motion, const Zantor::ZTString& channel,
                          std::shared_ptr<VKDAnimationTransform>& transform, int32_t& component, bool create);

// A new clip over the range: rig and extra-bone channels become a character motion (every channel
// not given takes the rig's rest values) with a character transition; the other values stay the clip's
// own. Without rig channels the clip gets a standard transition. The mixer's clips are aligned afterwards.
std::shared_ptr<Zantor::ZTMotionClip> CreateChannelMotionClip(const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                                              const Zantor::ZTString& name,
                                                              const Zantor::STimeRange& range,
                                                              const std::shared_ptr<Zantor::ZTNamedValueMap>& values);

// Each value becomes a key at the motion time the clip maps the time-line time to, with the tolerance
// factor times the clip's rate and the key kind. Channels of a character motion are first taken back out
// of the clip's placement and made continuous with its current rotations, then keyed on its records; the
// rest on the clip's own curves.
void WriteChannelKeys(const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                      const std::shared_ptr<Zantor::ZTMotionClip>& clip,
                      const std::shared_ptr<Zantor::ZTNamedValueMap>& values, double time, double toleranceFactor,
                      int32_t keyKind);
// The three channel values of one motion channel through the matrix (all three or none).
void OffsetPositionChannel(Zantor::ZTNamedValueMap& values, int32_t slot, const Imath::M44d& matrix,
                           const VKCCharacterMotion& motion);
void OffsetRotationChannel(Zantor::ZTNamedValueMap& values, int32_t slot, const Imath::M44d& matrix,
                           const VKCCharacterMotion& motion);
// Every complete rotation triple replaced by its equivalent nearest to the motion's rotation at the time.
void MatchChannelRotations(VKCCharacterMotion& motion, Zantor::ZTNamedValueMap& values, double time);

// Where the pivot channel is at the motion time under the clip's offset values (degrees), as a frame
// whose rotation is that offset; the height dropped with ground set. The identity without a character motion.
Imath::M44d GetClipPlacementMatrix(const Zantor::ZTMotionClip& clip, double time, int32_t pivot, int32_t ground);
// That frame at the clip's last motion time, placed by the clip's transition.
Imath::M44d GetClipEndMatrix(const Zantor::ZTMotionClip& clip, int32_t pivot, int32_t ground);
// Every character clip after the first starts where, and facing as, the one before it ends.
void AlignMixerClips(const std::shared_ptr<Zantor::ZTActionMixer>& mixer);
void RemoveMixerClip(const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                     const std::shared_ptr<Zantor::ZTMotionClip>& clip);
// atan2 of the negated direction in degrees, with the two near-axis cases fixed.
double GetHeadingDegrees(double x, double z);

// Scales the F-curves of the motion and of its character records by 60 / rate; 60, or a rate that is not
// finite and positive, changes nothing.
void ConvertClipFrameRate(const std::shared_ptr<Zantor::ZTMotionData>& motion, double framesPerSecond);

} // namespace Velkor
