#pragma once
// A motion placed on a mixer's time axis, the transitions that cross-fade it with its neighbours, and the
// offset transform of character transitions.
#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include "framework/document/animation/ZTMotionData.h"
#include "framework/document/animation/ZTNamedValue.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTMotionTransition {
public:
    ZTMotionTransition() = default;
    virtual ~ZTMotionTransition();
    ZTMotionTransition(const ZTMotionTransition&) = delete;
    ZTMotionTransition& operator=(const ZTMotionTransition&) = delete;

    // The blend window, as offsets relative to a clip boundary.
    virtual const STimeRange& GetRange() const = 0;
    virtual std::shared_ptr<ZTMotionTransition> Clone() const = 0;

    bool IsEnabled() const noexcept { return m_enabled != 0; }
    int32_t GetEnabled() const noexcept { return m_enabled; }
    void SetEnabled(int32_t enabled) noexcept { m_enabled = enabled; }

private:
    int32_t m_enabled = 1;
};

class ZTStandardMotionTransition : public ZTMotionTransition {
public:
    ZTStandardMotionTransition() { m_range.Set(-8.0, 16.0); }

    // While disabled, the empty window {0, 0}, which switches cross-fading off.
    const STimeRange& GetRange() const override;
    std::shared_ptr<ZTMotionTransition> Clone() const override;
    void SetRange(double start, double end) noexcept { m_range.Set(start, end); }

private:
    STimeRange m_range;
};

// Three rotation entries of two doubles, the second the angle in degrees about x, y and z (the first is
// carried along), and a translation.
struct SMotionOffsetTransform {
    std::array<double, 6> rotation{};
    Imath::V3d translation{0.0, 0.0, 0.0};

    void Clear() noexcept {
        rotation.fill(0.0);
        translation = Imath::V3d(0.0, 0.0, 0.0);
    }
    void SetRotationEntries(const std::array<double, 6>& entries) noexcept { rotation = entries; }
    const std::array<double, 6>& GetRotationEntries() const noexcept { return rotation; }
    void SetTranslation(const Imath::V3d& t) noexcept { translation = t; }
    const Imath::V3d& GetTranslation() const noexcept { return translation; }
    // Row-vector form: the rotation of the three angles in static xyz order, the translation in row 4.
    Imath::M44d ToMatrix() const;
};

class ZTMotionClip {
public:
    using AdditionalData = std::map<ZTString, ZTString, ZTStringOrder>;

    explicit ZTMotionClip(const ZTString& name = ZTString());
    virtual ~ZTMotionClip();
    ZTMotionClip(const ZTMotionClip&) = delete;
    ZTMotionClip& operator=(const ZTMotionClip&) = delete;

    virtual const ZTString& GetName() const;
    void SetName(const ZTString& name) { m_name = name; }

    const std::shared_ptr<ZTMotionData>& GetMotionData() const noexcept { return m_motion; }
    // Where the clip lies on the mixer's axis.
    STimeRange GetTimelineRange() const noexcept { return m_timeline; }
    void SetTimelineRange(const STimeRange& range) noexcept { m_timeline = range; }
    // The span of the motion's own time played over the timeline range.
    STimeRange GetSourceRange() const noexcept { return m_source; }
    void SetSourceRange(const STimeRange& range) noexcept { m_source = range; }
    double GetSourceStart() const noexcept { return m_source.start; }
    double GetSourceEnd() const noexcept { return m_source.end; }
    const std::shared_ptr<ZTMotionTransition>& GetTransition() const noexcept { return m_transition; }
    void SetTransition(const std::shared_ptr<ZTMotionTransition>& transition) { m_transition = transition; }
    AdditionalData& GetAdditionalData() noexcept { return m_additional; }
    const AdditionalData& GetAdditionalData() const noexcept { return m_additional; }
    // Replaces the whole map; the clip's own map changes nothing.
    void SetAdditionalData(const AdditionalData& data);

    // The motion's time for a time on the mixer's axis, held at the source ends outside the timeline range.
    double MapTime(double t) const noexcept;
    double MapTimeUnclamped(double t) const noexcept;
    double GetSpeed() const noexcept;

    std::shared_ptr<ZTMotionClip> Clone() const;

private:
    ZTString m_name;
    std::shared_ptr<ZTMotionData> m_motion;
    STimeRange m_timeline;
    STimeRange m_source;
    std::shared_ptr<ZTMotionTransition> m_transition;
    AdditionalData m_additional;
};

} // namespace Zantor
