#pragma once
// Channel values onto a mixer's time line: a new clip from one set of values, keys written into a clip at
// a given moment of the time line, and a clip's key times brought to the internal 60 frames per second.
#include <cstdint>
#include <memory>

#include "framework/document/animation/ZTActionMixer.h"

namespace Velkor {

// A new clip over the range holding the values, with a standard transition. Rig and extra-bone channels
// are not taken here.
std::shared_ptr<Zantor::ZTMotionClip> CreateChannelMotionClip(const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                                              const Zantor::ZTString& name,
                                                              const Zantor::STimeRange& range,
                                                              const std::shared_ptr<Zantor::ZTNamedValueMap>& values);

// Each value becomes keys of the clip's animations at the motion time the clip maps the time-line time to, with
// the tolerance factor times the clip's rate and the key kind. Rig and extra-bone channels of a character
// motion are skipped.
void WriteChannelKeys(const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                      const std::shared_ptr<Zantor::ZTMotionClip>& clip,
                      const std::shared_ptr<Zantor::ZTNamedValueMap>& values, double time, double toleranceFactor,
                      int32_t keyKind);

// Scales the F-curves of the motion and of its character records by 60 / rate; 60, or a rate that is not
// finite and positive, changes nothing.
void ConvertClipFrameRate(const std::shared_ptr<Zantor::ZTMotionData>& motion, double framesPerSecond);

} // namespace Velkor
