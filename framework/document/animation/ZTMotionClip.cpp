/*
 * Maps times on the mixer's axis to a motion's own time and makes independent copies of clips and
 * their transitions. A clip relates its timeline range to its source range linearly, so changing
 * either range changes both the mapping and the speed. The offset transform turns its angles into
 * a matrix.
 */
#include "framework/document/animation/ZTMotionClip.h"

#include <cmath>

#include <Imath/ImathEuler.h>

namespace Zantor {

ZTMotionTransition::~ZTMotionTransition() = default;

const STimeRange& ZTStandardMotionTransition::GetRange() const {
    // Static because the method returns a reference, which must outlive the call.
    static const STimeRange kNone;
    return IsEnabled() ? m_range : kNone;
}

std::shared_ptr<ZTMotionTransition> ZTStandardMotionTransition::Clone() const {
    auto c = std::make_shared<ZTStandardMotionTransition>();
    c->SetEnabled(GetEnabled());
    // Copies the member rather than GetRange(), so a disabled transition keeps its window for when
    // it is enabled again.
    c->m_range = m_range;
    return c;
}

Imath::M44d SMotionOffsetTransform::ToMatrix() const {
    constexpr double kRadians = M_PI / 180.0;
    const Imath::Eulerd euler(Imath::V3d(rotation[1] * kRadians, rotation[3] * kRadians, rotation[5] * kRadians));
    Imath::M44d m = euler.toQuat().toMatrix44();
    m[3][0] = translation.x;
    m[3][1] = translation.y;
    m[3][2] = translation.z;
    return m;
}

ZTMotionClip::ZTMotionClip(const ZTString& name) : m_name(name), m_motion(std::make_shared<ZTMotionData>()) {}

ZTMotionClip::~ZTMotionClip() = default;

const ZTString& ZTMotionClip::GetName() const { return m_name; }

void ZTMotionClip::SetAdditionalData(const AdditionalData& data) {
    if (&data != &m_additional) m_additional = data;
}

double ZTMotionClip::MapTime(double t) const noexcept {
    const double a = m_timeline.start, b = m_timeline.end;
    if (t < a) return m_source.start;
    if (t > b) return m_source.end;
    // Avoids dividing by a length near 0. Otherwise timeline 100 to 160 over source 0 to 30 maps
    // 130 to 15.
    if (std::fabs(b - a) < 0.00001) return m_source.start;
    return m_source.start + (m_source.end - m_source.start) * (t - a) / (b - a);
}

double ZTMotionClip::MapTimeUnclamped(double t) const noexcept {
    return m_source.start + m_source.GetLength() * (t - m_timeline.start) / m_timeline.GetLength();
}

double ZTMotionClip::GetSpeed() const noexcept { return (m_source.GetLength() / 60.0) / (m_timeline.GetLength() / 60.0); }

std::shared_ptr<ZTMotionClip> ZTMotionClip::Clone() const {
    auto c = std::make_shared<ZTMotionClip>(m_name);
    // A clip without motion data gives a clone with the empty data from its constructor, not null.
    if (m_motion) c->m_motion = m_motion->Clone();
    c->m_timeline = m_timeline;
    c->m_source = m_source;
    if (m_transition) c->m_transition = m_transition->Clone();
    c->m_additional = m_additional;
    return c;
}

} // namespace Zantor
