#pragma once
// Taking a layout from an item's bone or rigid node tree and putting one back: by identifier first, by
// slot-0 text second, rotations only for bones, whole locations for rigid nodes. Positions are held at
// unit scale: divided by the item's scale on capture, multiplied on apply. Every walk runs without
// recursion, so trees as deep as they are long are handled.
#include <memory>
#include <vector>

#include "velkor/core/VKDPoseData.h"
#include "velkor/core/VKINode.h"

namespace Velkor {

class VKI3DItem;

using VKNodeList = std::vector<std::shared_ptr<VKINode>>;

// Empty for an empty item, a missing root or a scale factor of 0.0001 or less; the root is entered.
BoneLayout CaptureBoneLayout(const std::shared_ptr<const VKI3DItem>& item, double scale);
BoneLayout CaptureNodeLayout(const std::shared_ptr<const VKI3DItem>& item, double scale);
// The node and its subtree in pre-order; of two nodes with one identifier the first met stays.
void CollectBoneLayout(const std::shared_ptr<const VKINode>& node, BoneLayout& layout, double scale);

// The first entry, in the layout's iteration order, whose key has the name's slot-0 text; null for none.
const BoneLayout::value_type* FindLayoutEntryByText(const VKDName& name, const BoneLayout& layout);

// The walkers: for each node of the subtree found in the layout, set it unless the skip list holds it
// or a node of the same text, and note it in the done list. The rotation walkers keep the position;
// the location walkers set the whole location, the position times the scale factor.
void ApplyLayoutRotationsById(const std::shared_ptr<VKINode>& node, const BoneLayout& layout, double scale,
                              const VKNodeList& skip, VKNodeList& done);
void ApplyLayoutRotationsByText(const std::shared_ptr<VKINode>& node, const BoneLayout& layout, double scale,
                                const VKNodeList& skip, VKNodeList& done);
void ApplyLayoutLocationsById(const std::shared_ptr<VKINode>& node, const BoneLayout& layout, double scale,
                              const VKNodeList& skip, VKNodeList& done);
void ApplyLayoutLocationsByText(const std::shared_ptr<VKINode>& node, const BoneLayout& layout, double scale,
                                const VKNodeList& skip, VKNodeList& done);

// Rotations of the bones below the bone root (never the root itself), then the item's update.
void ApplyBoneLayout(const std::shared_ptr<VKI3DItem>& item, const BoneLayout& layout);
// Locations of the rigid nodes below the rigid root, then the item's update.
void ApplyNodeLayout(const std::shared_ptr<VKI3DItem>& item, const BoneLayout& layout, double scale);
// A pose record on a character: a hand pose as a bone layout; otherwise the root's rotation reset, the
// layout from the root down, and the hips kept where they were (keepHeading: their tilt only changes).
void ApplyPose(const std::shared_ptr<VKI3DItem>& item, const VKDPoseData& pose, bool keepHeading);
// The hips' matrix relative to the parent after a pose, from their world matrices after and before and
// the parent's world matrix.
M44d ComputeHipsLocalMatrix(const M44d& after, const M44d& before, const M44d& parent);

} // namespace Velkor
