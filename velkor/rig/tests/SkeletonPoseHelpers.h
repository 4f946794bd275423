#pragma once
// Helpers of the solver tests: a node by name, a local origin set, a bone's length.
#include "velkor/rig/RySkeleton.h"

namespace rigtest {

using namespace Velkor::RySys;

inline SkeletonNode& At(const Skeleton& s, const char* name) { return *s.FindNodeByName(N3DCore::N3DString(name)); }

inline V3d Origin(const M44d& m) { return FrameOrigin(m); }

inline V3d Axis(const M44d& m, int row) { return FrameRow(m, row); }

inline void SetOrigin(SkeletonNode& node, const V3d& p) { SetFrameRow(node.Local(), 3, p); }

// 0 for a node that is no bone.
inline double Length(const Skeleton& s, const char* name) {
    SkeletonBone* bone = At(s, name).AsBone();
    return bone ? bone->GetLength() : 0.0;
}

} // namespace rigtest
