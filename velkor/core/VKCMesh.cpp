/*
 * Builds meshes and skins from presets and works out where a mesh stands. A mesh owns a placement
 * whose parent becomes its node's placement, so world and model locations are derived from the
 * placement chain when asked for. Element references look their mesh up again on each read.
 */
#include "velkor/core/VKCMesh.h"

#include <utility>

namespace Velkor {

VKCMesh::VKCMesh(const VKDLocation& location) : m_placement(CreatePlacement()) { m_placement->SetLocation(location); }

VKDLocation VKCMesh::GetWorldLocation() const {
    return m_placement ? m_placement->GetWorldLocation() : VKDLocation();
}

VKDLocation VKCMesh::GetModelLocation() const {
    if (m_node && m_placement) {
        // Without a node or a root there is no model frame, and the mesh's own location is
        // returned instead.
        if (const auto root = std::as_const(*m_node).GetRoot())
            return m_placement->GetLocationRelativeTo(root->GetPlacement());
    }
    return GetLocation();
}

VKDLocation VKCMesh::GetLocation() const { return m_placement ? m_placement->GetLocation() : VKDLocation(); }

void VKCMesh::SetNode(const std::shared_ptr<VKINode>& node) {
    if (!node) return;
    m_node = node;
    // The mesh's own location is not touched; from here on it counts relative to the node.
    if (m_placement) m_placement->SetParent(node->GetPlacement());
}

std::shared_ptr<VKCMesh> CreateMeshFromPreset(const VKDPresetMesh& preset) {
    auto mesh = std::make_shared<VKCMesh>(preset.GetLocation());
    mesh->SetName(preset.name);
    mesh->SetVertexArray(std::make_shared<VKCVertexArray>(preset.GetVertexArray()));
    mesh->SetFaceArray(std::make_shared<VKCFaceArray>(preset.GetFaceArray()));
    mesh->SetMaterials(preset.GetMaterials());
    return mesh;
}

namespace {

V3d ElementOf(const VKDVec3fVector& values, int32_t index) {
    // The sign is tested before the cast, because -1 as size_t would become a huge index.
    if (index < 0 || size_t(index) >= values.size()) return V3d(0.0, 0.0, 0.0);
    const auto& v = values[size_t(index)];
    return V3d(v.x, v.y, v.z);
}

} // namespace

V3d VKDMeshElementRef::GetVertexPosition() const {
    // The locked pointer keeps the mesh alive until the read is done.
    const auto mesh = m_mesh.lock();
    const auto vertices = mesh ? mesh->GetVertexArray() : nullptr;
    return vertices ? ElementOf(vertices->GetPositions(), m_index) : V3d(0.0, 0.0, 0.0);
}

V3d VKDMeshElementRef::GetVertexNormal() const {
    const auto mesh = m_mesh.lock();
    const auto vertices = mesh ? mesh->GetVertexArray() : nullptr;
    return vertices ? ElementOf(vertices->GetNormals(), m_index) : V3d(0.0, 0.0, 0.0);
}

std::shared_ptr<VKISkin> CreateSkin(const VKDPresetSkin& preset) { return std::make_shared<VKCSkin>(preset); }

} // namespace Velkor
