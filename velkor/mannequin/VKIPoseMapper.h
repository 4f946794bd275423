#pragma once
// Carries poses between the two bone trees of an Nnb item: the item's own skeleton (source) and the
// wrapped character's (destination), paired chain by chain by a bone mapping information.
#include <cstdint>
#include <memory>

#include "velkor/core/VKDName.h"
#include "velkor/mannequin/VKINnbBoneNode.h"

namespace Velkor {

class VKIBoneMappingInfo;

class VKIPoseMapper {
public:
    using BonePtr = std::shared_ptr<VKINnbBoneNode>;

    virtual ~VKIPoseMapper() = default;
    virtual bool Setup(const BonePtr& sourceRoot, const BonePtr& destinationRoot) = 0;
    virtual bool FitSourceSkeleton(const BonePtr& sourceRoot, int32_t fitChains) = 0;
    virtual bool RefitSourceSkeleton(const BonePtr& sourceRoot, int32_t fitChains) = 0;
    virtual void MapPoseToDestination() = 0;
    // root must be the source skeleton's.
    virtual bool MapPoseToSource(const BonePtr& root) = 0;
    virtual int32_t GetAnchorMode() const = 0;
    virtual void SetAnchorMode(int32_t mode) = 0;
    virtual void RegisterBone(const BonePtr& bone) = 0;
    virtual void ClearRegisteredBones() = 0;
    virtual bool IsAddedBone(const BonePtr& destinationBone) const = 0;
    virtual bool IsDestinationChainEnd(const BonePtr& bone) const = 0;
    virtual BonePtr GetNearestSourceBone(const BonePtr& destinationBone) const = 0;
    virtual BonePtr GetFollowingSourceBone(const BonePtr& destinationBone) const = 0;
    virtual BonePtr GetNearestDestinationBone(const BonePtr& sourceBone) const = 0;
    virtual BonePtr GetFollowingDestinationBone(const BonePtr& sourceBone) const = 0;
    // The source bone's place, scaled, in the rest frame of the destination bone its parent's chain maps
    // it onto. The bone argument is not used.
    virtual bool ComputeBoneTransform(const VKDName& name, double scale, const BonePtr& unused, V3d& position,
                                      M33d& rotation) = 0;
    // in (its translation scaled) times that transform.
    virtual bool ComputeBoneMatrix(const VKDName& name, double scale, const M44d& in, const BonePtr& unused, M44d& out,
                                   double translationScale) = 0;
    // in times the transform's inverse, its translation divided by divisor.
    virtual bool ComputeInverseBoneMatrix(const VKDName& name, double scale, M44d& out, const M44d& in,
                                          double divisor) = 0;
};

// mappingInfo must not be empty.
std::shared_ptr<VKIPoseMapper> CreatePoseMapper(const std::shared_ptr<VKIBoneMappingInfo>& mappingInfo);

} // namespace Velkor
