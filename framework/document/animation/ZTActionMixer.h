#pragma once
// The motion mixer: clips laid one after another on a time axis, blended at a time into a set of named
// values. Continuous values cross-fade under the clips' transitions; integers and flags switch.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/document/animation/ZTMotionClip.h"
#include "framework/document/animation/ZTNamedValue.h"

namespace Zantor {

// Which clips an evaluation used, at which of their own times and with which weights. The pointers stay
// valid as long as the mixer holds the clips.
struct SMotionBlendState {
    ZTMotionClip* previousClip = nullptr;
    ZTMotionClip* currentClip = nullptr;
    ZTMotionClip* nextClip = nullptr;
    double previousTime = 0.0;
    double currentTime = 0.0;
    double nextTime = 0.0;
    double previousWeight = 0.0;
    double nextWeight = 0.0;

    void Set(ZTMotionClip* previous, ZTMotionClip* current, ZTMotionClip* next, double previousAt, double currentAt,
             double nextAt, double previousW, double nextW) noexcept;
    void ClearTimesAndWeights() noexcept;
};

class ZTActionMixer {
public:
    using Clips = std::vector<std::shared_ptr<ZTMotionClip>>;

    ZTActionMixer() = default;
    virtual ~ZTActionMixer();
    ZTActionMixer(const ZTActionMixer&) = delete;
    ZTActionMixer& operator=(const ZTActionMixer&) = delete;

    const Clips& GetClips() const noexcept { return m_clips; }

    // A clip over the timeline range whose motion takes the values, playing its own time from 0.
    std::shared_ptr<ZTMotionClip> AddClip(const ZTString& name, const STimeRange& range,
                                          const std::shared_ptr<ZTNamedValueMap>& values);
    void AppendClip(const std::shared_ptr<ZTMotionClip>& clip);
    // The first entry holding that very clip.
    void RemoveClip(const std::shared_ptr<ZTMotionClip>& clip);
    // The first entry of each, in one pass over the array, the others keeping their order.
    void RemoveClips(const Clips& clips);
    // By timeline start; clips with equal starts may come in any order.
    void SortClips();
    // While one lives, AddClip appends without sorting; the last one to go sorts once. A reader that adds
    // thousands of clips would otherwise sort the whole array for each.
    class SSortDeferral {
    public:
        explicit SSortDeferral(ZTActionMixer& mixer) : m_mixer(mixer) { ++m_mixer.m_sortDeferrals; }
        ~SSortDeferral() {
            if (--m_mixer.m_sortDeferrals == 0) m_mixer.SortClips();
        }
        SSortDeferral(const SSortDeferral&) = delete;
        SSortDeferral& operator=(const SSortDeferral&) = delete;

    private:
        ZTActionMixer& m_mixer;
    };
    // Whether an SSortDeferral lives: the clips' order is not yet final.
    bool IsSortDeferred() const noexcept { return m_sortDeferrals != 0; }
    // The timeline end of the last clip in the array; 0.0 without one.
    double GetEndTime() const noexcept;
    void CopyFrom(const std::shared_ptr<ZTActionMixer>& other);
    std::shared_ptr<ZTActionMixer> Clone() const;

    SMotionBlendState Evaluate(const std::shared_ptr<ZTNamedValueMap>& target, double time);
    SMotionBlendState ApplySingleClip(const std::shared_ptr<ZTMotionClip>& clip,
                                      const std::shared_ptr<ZTNamedValueMap>& target, double time);
    // Blends the clip's state at its own time into the target with the weight; the primary clip alone
    // hands key tags and discrete values on.
    void ApplyClip(ZTMotionClip& clip, double sourceTime, double weight, const std::shared_ptr<ZTNamedValueMap>& target,
                   bool primary);

private:
    Clips m_clips;
    int32_t m_sortDeferrals = 0;
};

} // namespace Zantor
