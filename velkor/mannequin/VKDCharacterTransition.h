#pragma once
// Transition for a clip driven by a character's motion: its own blend window, the channel whose
// position anchors the clip, the offset transform the motion document carries, the alignment to the
// previous clip and the root offset that brings the anchor to the origin.
#include <cstdint>
#include <memory>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include "framework/document/animation/ZTMotionClip.h"

namespace Velkor {

class VKCCharacterMotion;

class VKDCharacterTransition : public Zantor::ZTMotionTransition {
public:
    VKDCharacterTransition() { m_blendRange.Set(-8.0, 16.0); }

    // While disabled, the empty window {0, 0}.
    const Zantor::STimeRange& GetRange() const override;
    // Everything but the root offset, which the copy computes afresh.
    std::shared_ptr<Zantor::ZTMotionTransition> Clone() const override;

    void SetBlendEnable(int32_t enable) noexcept { SetEnabled(enable); }
    void SetBlendRange(double start, double end) noexcept { m_blendRange.Set(start, end); }
    // Stored as read; a number outside the 100 channels anchors at the origin.
    int32_t GetRefMotionID() const noexcept { return m_refMotionID; }
    void SetRefMotionID(int32_t id) noexcept { m_refMotionID = id; }
    const Zantor::SMotionOffsetTransform& GetAddOffsetTransform() const noexcept { return m_addOffset; }
    void SetAddOffsetTransform(const Zantor::SMotionOffsetTransform& offset) noexcept { m_addOffset = offset; }
    const Zantor::SMotionOffsetTransform& GetAlignTransform() const noexcept { return m_align; }
    void SetAlignTransform(const Zantor::SMotionOffsetTransform& offset) noexcept { m_align = offset; }
    Imath::M44d GetAlignMatrix() const { return m_align.ToMatrix(); }
    Imath::M44d GetAddOffsetMatrix() const { return m_addOffset.ToMatrix(); }
    Imath::M44d GetRootOffsetMatrix() const noexcept { return m_rootOffset; }
    int32_t GetKeepHeight() const noexcept { return m_keepHeight; }
    void SetKeepHeight(int32_t keep) noexcept { m_keepHeight = keep; }
    int32_t GetAlignToPrevious() const noexcept { return m_alignToPrevious; }
    void SetAlignToPrevious(int32_t align) noexcept { m_alignToPrevious = align; }

    // The translation that takes the anchor channel's position at the time (height dropped under
    // KeepHeight) to the origin; the identity for the first clip or without a motion. Also stored.
    Imath::M44d& ComputeRootOffset(Imath::M44d& out, bool firstClip, VKCCharacterMotion* motion, double time);
    // Root offset, then the document's offset, then the alignment.
    Imath::M44d& GetBlendTransform(Imath::M44d& out) const;
    // The clip's animated offset at a time of its motion (its curves and hips count motion time):
    // "OffsetRotation" (degrees) turns the motion about its hips, "OffsetTranslation" moves it. The identity
    // unless the clip plays a character motion.
    static Imath::M44d& ComputeClipOffset(Imath::M44d& out, const Zantor::ZTMotionClip& clip, double time);
    // Components 1 to 3 of the clip's curves of that exact name at the time, the last of each winning.
    static Imath::V3d& EvaluateNamedPoint(Imath::V3d& out, const Zantor::ZTString& name,
                                          const Zantor::ZTMotionClip& clip, double time);

private:
    int32_t m_refMotionID = 0;
    Zantor::SMotionOffsetTransform m_align;
    Zantor::SMotionOffsetTransform m_addOffset;
    Imath::M44d m_rootOffset;
    int32_t m_alignToPrevious = 1;
    int32_t m_keepHeight = 1;
    Zantor::STimeRange m_blendRange;
};

} // namespace Velkor
