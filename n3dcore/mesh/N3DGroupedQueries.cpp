/*
 * Unites mesh bounds across nested groups and looks up integer lists by row and entry with a range
 * check.
 */
#include "n3dcore/mesh/N3DGroupedQueries.h"

#include "n3dcore/mesh/N3DMesh.h"

namespace N3DCore {

Imath::Box3f GetGroupedLayerBounds(const N3DGroupedMeshes& groups) {
    Imath::Box3f box;
    for (const auto& group : groups)
        for (const auto& list : group)
            for (N3DMesh* mesh : list)
                if (mesh) box.extendBy(mesh->GetBounds());
    return box;
}

bool N3DIntListTable::IsValid(int32_t row, int32_t entry) const {
    // The row is proven in range before rows is indexed for its entry count; swapping the tests
    // would read outside the table.
    return row >= 0 && size_t(row) < rows.size() && entry >= 0 && size_t(entry) < rows[size_t(row)].size();
}

const std::vector<int32_t>& N3DIntListTable::Get(int32_t row, int32_t entry) const {
    // Static, so the returned reference outlives the call.
    static const std::vector<int32_t> empty;
    return IsValid(row, entry) ? rows[size_t(row)][size_t(entry)] : empty;
}

} // namespace N3DCore
