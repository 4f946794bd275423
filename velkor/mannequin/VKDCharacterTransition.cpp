/*
 * Works out where a clip's motion is placed: one transform brings the anchor channel to the origin
 * and carries the clip on from there, another comes from the clip's own animated offset curves.
 * ComputeRootOffset has to run before GetBlendTransform, which multiplies in the root offset the
 * former stored. ComputeClipOffset and EvaluateNamedPoint are static and touch none of that state.
 */
#include "velkor/mannequin/VKDCharacterTransition.h"

#include <Imath/ImathEuler.h>

#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/rig/RySkeleton.h"

namespace Velkor {

namespace {

// The playback offset converts with the single-precision factor, as stored motions were played.
constexpr double kOffsetDegreesToRadians = double(0.01745329f);

} // namespace

const Zantor::STimeRange& VKDCharacterTransition::GetRange() const {
    // Static because a reference is returned and has to outlive the call.
    static const Zantor::STimeRange kNoBlend;
    return IsEnabled() ? m_blendRange : kNoBlend;
}

std::shared_ptr<Zantor::ZTMotionTransition> VKDCharacterTransition::Clone() const {
    auto copy = std::make_shared<VKDCharacterTransition>();
    copy->SetEnabled(GetEnabled());
    copy->m_refMotionID = m_refMotionID;
    copy->m_align = m_align;
    copy->m_addOffset = m_addOffset;
    copy->m_alignToPrevious = m_alignToPrevious;
    copy->m_keepHeight = m_keepHeight;
    copy->m_blendRange = m_blendRange;
    return copy;
}

Imath::M44d& VKDCharacterTransition::ComputeRootOffset(Imath::M44d& out, bool firstClip, VKCCharacterMotion* motion,
                                                       double time) {
    out.makeIdentity();
    if (!firstClip && motion) {
        // Channel numbers outside 0 to 99 read as an empty channel: the origin.
        Imath::V3d p = motion->EvaluateSlotTranslation(m_refMotionID, time);
        // An anchor at (2, 1, 5) then gives the translation (-2, 0, -5), which leaves the clip's
        // height alone.
        if (m_keepHeight != 0) p.y = 0.0;
        out.setTranslation(-p);
    }
    m_rootOffset = out;
    return out;
}

Imath::M44d& VKDCharacterTransition::GetBlendTransform(Imath::M44d& out) const {
    // Imath multiplies row vectors, so the leftmost factor acts first.
    out = m_rootOffset * m_addOffset.ToMatrix() * m_align.ToMatrix();
    return out;
}

Imath::M44d& VKDCharacterTransition::ComputeClipOffset(Imath::M44d& out, const Zantor::ZTMotionClip& clip,
                                                       double time) {
    out.makeIdentity();
    auto* motion = dynamic_cast<VKCCharacterMotion*>(clip.GetMotionData()->GetExtension().get());
    if (!motion) return out;
    Imath::V3d t, a;
    EvaluateNamedPoint(t, Zantor::ZTString("OffsetTranslation"), clip, time);
    EvaluateNamedPoint(a, Zantor::ZTString("OffsetRotation"), clip, time);
    const Imath::Eulerd euler(a * kOffsetDegreesToRadians, Imath::Eulerd::XYZ);
    Imath::M44d r = euler.toMatrix44();
    const Imath::V3d p = motion->EvaluateSlotTranslation(0, time);
    Imath::V3d q;
    r.multDirMatrix(p, q);
    // The rotation alone would swing p to q; adding p - q brings it back, so p ends at p + t. With
    // p = (1, 0, 0) and 90 degrees about y, q is (0, 0, -1) and the shift is (1, 0, 1) before t.
    RySys::SetFrameRow(r, 3, p - q + t);
    out = r;
    return out;
}

Imath::V3d& VKDCharacterTransition::EvaluateNamedPoint(Imath::V3d& out, const Zantor::ZTString& name,
                                                       const Zantor::ZTMotionClip& clip, double time) {
    out = Imath::V3d(0.0, 0.0, 0.0);
    for (const auto& animation : clip.GetMotionData()->GetAnimationList()->GetAnimations()) {
        if (!animation || animation->GetName().GetView() != name.GetView()) continue;
        const int32_t axis = animation->GetAxis();
        // Axes 1 to 3 fill out[0] to out[2]; a component without a curve stays 0.
        if (axis >= 1 && axis <= 3) animation->Evaluate(time, out[axis - 1]);
    }
    return out;
}

} // namespace Velkor
