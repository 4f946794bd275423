#pragma once
// A character's part of a motion: its channel records in the order given, each of the 100 motion channels'
// record, and the extra bones' records by name; and the posing of a rig from them at a motion time.
#include <array>
#include <map>
#include <memory>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include "framework/document/animation/ZTMotionData.h"
#include "framework/document/animation/ZTNamedValue.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKDAnimationTransform.h"

namespace Velkor {

class VKIAniconRoot;
class VKINode;

class VKCCharacterMotion : public Zantor::ZTExtMotionData {
public:
    using Transforms = std::vector<std::shared_ptr<VKDAnimationTransform>>;
    using Extensions = std::map<Zantor::ZTString, std::shared_ptr<VKDAnimationTransform>, Zantor::ZTStringOrder>;
    // Channels 0 to 73 sampled at one time: translation, then rotation in degrees.
    struct SSample {
        Imath::V3d translation{0.0, 0.0, 0.0};
        Imath::V3d rotation{0.0, 0.0, 0.0};
    };
    static constexpr int32_t kSampledChannelCount = 74;
    using RigSampleBuffer = std::array<SSample, kSampledChannelCount>;

    explicit VKCCharacterMotion(Transforms transforms);
    ~VKCCharacterMotion() override;

    std::shared_ptr<Zantor::ZTExtMotionData> Clone() const override;

    const Transforms& GetTransforms() const noexcept { return m_transforms; }
    // Channel 0 to 99; every channel holds a record (a default one, driving no node, where none was given).
    std::shared_ptr<VKDAnimationTransform> GetSlot(int32_t slot) const;
    // (0, 0, 0) for a channel outside 0 to 99.
    Imath::V3d EvaluateSlotTranslation(int32_t slot, double time) const;
    Imath::V3d EvaluateSlotRotation(int32_t slot, double time) const;
    // The first channel's record of exactly that name.
    std::shared_ptr<VKDAnimationTransform> FindSlotByName(const Zantor::ZTString& name) const;
    Extensions& GetExtensions() noexcept { return m_extensions; }
    const Extensions& GetExtensions() const noexcept { return m_extensions; }
    std::shared_ptr<VKDAnimationTransform> FindExtension(const Zantor::ZTString& name) const;
    bool HasLengthOffsets() const noexcept { return m_hasLengthOffsets != 0; }
    // Every key time of the records' F-curves times the factor, their slopes divided by it; a factor that
    // is not finite and positive changes nothing.
    void ScaleTime(double factor);

    // The pose at the motion time onto the rig, placed by the root matrix; lengths only with the flag.
    void ApplyPose(double time, VKIAniconRoot& rig, const Imath::M44d& root, int32_t lengths) const;
    // The rig moved toward that pose by the weight; a weight of 0 or below changes nothing.
    void BlendPose(double time, VKIAniconRoot& rig, const Imath::M44d& root, double weight, int32_t lengths) const;
    void PoseRig(double time, VKIAniconRoot& rig, const Imath::M44d& root, int32_t blend, double weight,
                 int32_t lengths) const;
    // Each chain of the motion collapsed onto one node of the rig's chain.
    static void SetRigRotations(VKIAniconRoot& rig, const Imath::M44d& rootRotation, const RigSampleBuffer& samples);
    static void BlendRigRotations(VKIAniconRoot& rig, const Imath::M44d& rootRotation, const RigSampleBuffer& samples,
                                  double weight);
    // The length channels' translations at time 0, not at the motion time.
    void ApplyLengthOffsets(VKIAniconRoot& rig) const;
    void BlendLengthOffsets(VKIAniconRoot& rig, double weight) const;
    // The extra bones named like extension records, the node before its children.
    void ApplyExtensionRotations(const std::shared_ptr<VKINode>& node, double time, double weight) const;
    static void BlendNodeRotationDegrees(VKIAniconRoot& rig, int32_t node, const Imath::V3d& degrees, double weight);

private:
    void IndexTransforms();
    void MoveLengthHandles(VKIAniconRoot& rig, double weight) const;

    Transforms m_transforms;
    Extensions m_extensions;
    std::array<std::shared_ptr<VKDAnimationTransform>, kMotionChannelCount> m_slots;
    int32_t m_hasLengthOffsets = 0;
};

} // namespace Velkor
