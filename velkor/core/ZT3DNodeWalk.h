#pragma once
// The depth-first walk over a tree of 3D nodes that the bone searches drive (Next until the wanted name is
// current or the walk ends), and the rotation-and-scale block of a transform.
#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKINode.h"

namespace Zantor {

// Pre-order, bounded by its root: never the root's siblings; past the last node root and current are empty.
using ZT3DNodeWalk = Velkor::TreeNodeIterator<Velkor::VKINode>;

// Rows and columns 0 to 2 of a 4 x 4 transform: its rotation and scale without the translation.
inline Velkor::M33d RotationPart(const Velkor::M44d& m) {
    return Velkor::M33d(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

} // namespace Zantor
