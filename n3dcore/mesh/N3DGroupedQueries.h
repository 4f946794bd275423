#pragma once
// Two queries the 3D core's tools make of grouped layers (character, room and small object layers, whose
// meshes sit in lists inside groups) and of their tables of integer lists.
#include <cstdint>
#include <vector>

#include <Imath/ImathBox.h>

namespace N3DCore {

class N3DMesh;

// Groups of lists of meshes; null meshes are passed over.
using N3DGroupedMeshes = std::vector<std::vector<std::vector<N3DMesh*>>>;

// The union of the bounds of every mesh; an empty box (minimum FLT_MAX, maximum -FLT_MAX) without one.
Imath::Box3f GetGroupedLayerBounds(const N3DGroupedMeshes& groups);

// Rows of entries, each entry a list of integers.
class N3DIntListTable {
public:
    std::vector<std::vector<std::vector<int32_t>>> rows;

    bool IsValid(int32_t row, int32_t entry) const;
    // The list at (row, entry), or one shared empty list when either is out of range.
    const std::vector<int32_t>& Get(int32_t row, int32_t entry) const;
};

} // namespace N3DCore
