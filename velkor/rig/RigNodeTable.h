#pragma once
// The fixed node tables of the humanoid rig. A node's index in a skeleton is the position of its row in
// build order: RigNodeTable gives 0 to 157, SeboNodeTable (the three-bone spine) 158 to 164; the head
// and finger tables are appended by the solvers that use them. Built on first use, never changed.
#include <array>
#include <cstdint>

#include "framework/foundation/ZTString.h"
#include "velkor/rig/SkeletonNodeDef.h"

namespace Velkor::RySys {

inline constexpr int32_t kRigNodeCount = 158;
inline constexpr int32_t kSeboNodeCount = 7;
inline constexpr int32_t kHeadNodeCount = 17;
inline constexpr int32_t kFingerNodeCount = 82;

const std::array<SkeletonNodeDef, kRigNodeCount>& RigNodeTable();
const std::array<SkeletonNodeDef, kSeboNodeCount>& SeboNodeTable();
const std::array<SkeletonNodeDef, kHeadNodeCount>& HeadNodeTable();
// Offsets and lengths in hand units; the hand builder scales them.
const std::array<SkeletonNodeDef, kFingerNodeCount>& FingerNodeTable();

// First RigNodeTable row of that exact name, or -1.
int32_t FindRigNodeIndex(const N3DCore::N3DString& name);
const SkeletonNodeDef* FindRigNodeDef(const N3DCore::N3DString& name);
// 158 plus the SeboNodeTable row, else the RigNodeTable row, else -1.
int32_t FindSkeletonNodeIndex(const N3DCore::N3DString& name);
// The row's rest offset, or rotation in degrees; (0, 0, 0) for a name in no RigNodeTable row.
V3d GetRigNodeOffset(const Zantor::ZTString& name);
V3d GetRigNodeRotation(const Zantor::ZTString& name);

} // namespace Velkor::RySys
