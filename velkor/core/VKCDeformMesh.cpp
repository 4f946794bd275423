/*
 * Runs stored vertices through a chain of filters and keeps the skinning matrix of each bone and
 * mesh pair. An array holds only the last filter; each filter points back to its input, down to
 * the one that reads the source. MarkDirty flags the cache and signals listeners, and the next
 * read of positions or normals pulls the result through the chain. Skins work the same way:
 * signals set a flag, and the matrix is made when asked for.
 */
#include "velkor/core/VKCDeformMesh.h"

#include "velkor/core/VKCDeformFilterBase.h"

namespace Velkor {

VKCDeformVertexArray::VKCDeformVertexArray(const std::shared_ptr<VKIVertexArray>& source) : m_source(source) {
    if (!m_source) return;
    m_sourceConnection = m_source->ConnectChanged([this] { MarkDirty(); });
    m_last = std::make_shared<VKCDeformSourceFilter>(m_source);
}

// Members are destroyed in reverse order, so m_changed would go before the scoped connection does.
// Disconnecting here keeps a source signal from reaching MarkDirty in between.
VKCDeformVertexArray::~VKCDeformVertexArray() { m_sourceConnection.disconnect(); }

void VKCDeformVertexArray::Refresh() const {
    if (!m_dirty) return;
    if (m_last) {
        m_last->GetOutput(m_cache);
    } else {
        m_cache.positions.clear();
        m_cache.normals.clear();
    }
    m_dirty = false;
}

// The reference is to the cache, whose contents are replaced by the first read after the next
// MarkDirty.
const VKDVec3fVector& VKCDeformVertexArray::GetPositions() const {
    Refresh();
    return m_cache.positions;
}

const VKDVec3fVector& VKCDeformVertexArray::GetNormals() const {
    Refresh();
    return m_cache.normals;
}

const VKDVec2fVector& VKCDeformVertexArray::GetUVs() const {
    static const VKDVec2fVector none;
    return m_source ? m_source->GetUVs() : none;
}

void VKCDeformVertexArray::MarkDirty() {
    // The flag is set before the signal, so a listener that reads the vertices at once gets new
    // ones.
    m_dirty = true;
    m_changed();
}

void VKCDeformVertexArray::AddFilter(const std::shared_ptr<VKIMeshDeformFilter>& filter) {
    if (!filter || !m_last) return;
    filter->SetInput(m_last);
    m_last = filter;
}

void VKCDeformVertexArray::ResetFilters() {
    while (m_last) {
        // Held by value: replacing m_last may destroy the filter being left, and the next one has
        // to survive that.
        auto input = m_last->GetInput();
        if (!input) break;
        m_last = std::move(input);
    }
}

std::shared_ptr<VKCDeformVertexArray> CreateDeformVertexArray(const std::shared_ptr<VKIVertexArray>& source) {
    return std::make_shared<VKCDeformVertexArray>(source);
}

VKCDeformMesh::VKCDeformMesh(const std::shared_ptr<VKIMesh>& source, const std::shared_ptr<VKIPlacement>& itemPlacement)
    : m_source(source), m_placement(CreatePlacement()) {
    m_placement->SetParent(itemPlacement);
    if (!m_source) return;
    m_vertices = CreateDeformVertexArray(m_source->GetVertexArray());
    // The item is still being constructed when Build gets here, so no caller has moved it yet and
    // the model location can be set as a world location.
    m_placement->SetWorldLocation(m_source->GetModelLocation());
}

VKDLocation VKCDeformMesh::GetWorldLocation() const {
    return m_placement ? m_placement->GetWorldLocation() : VKDLocation();
}

VKDLocation VKCDeformMesh::GetLocation() const { return m_placement ? m_placement->GetLocation() : VKDLocation(); }

std::vector<std::shared_ptr<VKIMaterial>> VKCDeformMesh::GetMaterials() const {
    return m_source ? m_source->GetMaterials() : std::vector<std::shared_ptr<VKIMaterial>>();
}

void VKCDeformMesh::ResetFilters() {
    if (m_vertices) m_vertices->ResetFilters();
}

void VKCDeformMesh::AddFilter(const std::shared_ptr<VKIMeshDeformFilter>& filter) {
    if (m_vertices) m_vertices->AddFilter(filter);
}

VKCDeformSkin::VKCDeformSkin(const std::shared_ptr<VKCDeformBone>& bone, const std::shared_ptr<VKIMesh>& mesh,
                             const std::shared_ptr<VKISkin>& source)
    : m_bone(bone), m_mesh(mesh), m_source(source) {
    // Both the bone and its placement feed the matrix, so either signal makes it stale. The mesh
    // is not listened to: a move of the mesh alone needs a call to MarkDirty.
    if (bone) {
        m_connections[0] = bone->ConnectChanged([this] { MarkDirty(); });
        if (const auto placement = bone->GetPlacement())
            m_connections[1] = placement->ConnectChanged([this] { MarkDirty(); });
    }
    UpdateMatrix();
}

VKCDeformSkin::~VKCDeformSkin() = default;

void VKCDeformSkin::UpdateMatrix() {
    if (!m_dirty) return;
    const auto bone = m_bone.lock();
    const auto mesh = m_mesh.lock();
    // The flag stays set, so the next call tries again.
    if (!bone || !mesh || !m_source) return;
    const M44d b = bone->GetWorldLocation().ToMatrix();
    const M44d w = mesh->GetWorldLocation().ToMatrix();
    const V3d& applied = bone->GetAppliedScale();
    M44d s;
    s[0][0] = applied.x;
    s[1][1] = applied.y;
    s[2][2] = applied.z;
    // Row vectors, so the factors apply from left to right. With a bind shift of -100, a vertex at
    // height 110 lies 10 from the bone; scale 2 makes that 20, a bone at 130 puts it at 150, and a
    // mesh at world height 50 leaves 100.
    m_matrix = m_source->GetBindMatrix() * s * b * InverseOrIdentity(w);
    m_dirty = false;
}

VKDWeightMap VKCDeformSkin::GetWeights() const { return m_source ? m_source->GetWeights() : VKDWeightMap(); }

} // namespace Velkor
