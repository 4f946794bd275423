#pragma once
// A stored mesh shown through a deformable item: its name, faces and materials are the stored mesh's,
// its vertices come out of a filter chain (morph shapes, skinning, the item's extra filters) that runs
// lazily once per change. A deform skin ties one stored skin to the live bone and mesh and keeps the
// skinning matrix.
#include <functional>
#include <memory>

#include <boost/signals2/signal.hpp>

#include "velkor/core/VKCDeformBone.h"
#include "velkor/core/VKCMesh.h"
#include "velkor/core/VKIMeshDeformFilter.h"

namespace Velkor {

class VKCDeformVertexArray final : public VKIVertexArray {
public:
    // Without a source array there is no chain and reads give empty lists.
    explicit VKCDeformVertexArray(const std::shared_ptr<VKIVertexArray>& source);
    ~VKCDeformVertexArray() override;
    VKCDeformVertexArray(const VKCDeformVertexArray&) = delete;
    VKCDeformVertexArray& operator=(const VKCDeformVertexArray&) = delete;

    int32_t GetVertexCount() const override { return m_source ? m_source->GetVertexCount() : 0; }
    // Either read runs the chain when dirty and refreshes both lists.
    const VKDVec3fVector& GetPositions() const override;
    const VKDVec3fVector& GetNormals() const override;
    const VKDVec2fVector& GetUVs() const override;
    int32_t GetNextLinkIndex(int32_t vertex) const override { return m_source ? m_source->GetNextLinkIndex(vertex) : 0; }
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) override {
        return m_changed.connect(slot);
    }

    const std::shared_ptr<VKIVertexArray>& GetSourceArray() const noexcept { return m_source; }
    const std::shared_ptr<VKIMeshDeformFilter>& GetLastFilter() const noexcept { return m_last; }
    bool IsDirty() const noexcept { return m_dirty; }
    void MarkDirty();
    // Appends a filter to the chain; nothing when either end is missing. Does not mark the array dirty.
    void AddFilter(const std::shared_ptr<VKIMeshDeformFilter>& filter);
    // Back to the source filter alone.
    void ResetFilters();

private:
    void Refresh() const;

    std::shared_ptr<VKIVertexArray> m_source;
    boost::signals2::scoped_connection m_sourceConnection;
    std::shared_ptr<VKIMeshDeformFilter> m_last;
    boost::signals2::signal<void()> m_changed;
    mutable bool m_dirty = true;
    mutable VKDVertexData m_cache;
};

std::shared_ptr<VKCDeformVertexArray> CreateDeformVertexArray(const std::shared_ptr<VKIVertexArray>& source);

class VKCDeformMesh final : public VKIMesh {
public:
    // A placement under the item's, set to the stored mesh's location in its model.
    VKCDeformMesh(const std::shared_ptr<VKIMesh>& source, const std::shared_ptr<VKIPlacement>& itemPlacement);

    VKDName GetName() const override { return m_source ? m_source->GetName() : VKDName(); }
    int32_t GetMeshFlags() const override { return m_source ? m_source->GetMeshFlags() : 0; }
    std::shared_ptr<VKINode> GetNode() const override { return nullptr; }
    std::shared_ptr<VKINode> GetSecondNode() const override { return nullptr; }
    VKDLocation GetWorldLocation() const override;
    // Both relative to the item.
    VKDLocation GetModelLocation() const override { return GetLocation(); }
    VKDLocation GetLocation() const override;
    int32_t GetVertexCount() const override { return m_vertices ? m_vertices->GetVertexCount() : 0; }
    int32_t GetFaceCount() const override { return m_source ? m_source->GetFaceCount() : 0; }
    std::shared_ptr<VKIVertexArray> GetVertexArray() const override { return m_vertices; }
    std::shared_ptr<VKIFaceArray> GetFaceArray() const override { return m_source ? m_source->GetFaceArray() : nullptr; }
    std::vector<std::shared_ptr<VKIMaterial>> GetMaterials() const override;

    const std::shared_ptr<VKIMesh>& GetSourceMesh() const noexcept { return m_source; }
    const std::shared_ptr<VKCDeformVertexArray>& GetDeformVertexArray() const noexcept { return m_vertices; }
    std::shared_ptr<VKIPlacement> GetPlacement() const { return m_placement; }
    void ResetFilters();
    void AddFilter(const std::shared_ptr<VKIMeshDeformFilter>& filter);

private:
    std::shared_ptr<VKIMesh> m_source;
    std::shared_ptr<VKIPlacement> m_placement;
    std::shared_ptr<VKCDeformVertexArray> m_vertices;
};

class VKCDeformSkin {
public:
    VKCDeformSkin(const std::shared_ptr<VKCDeformBone>& bone, const std::shared_ptr<VKIMesh>& mesh,
                  const std::shared_ptr<VKISkin>& source);
    virtual ~VKCDeformSkin();
    VKCDeformSkin(const VKCDeformSkin&) = delete;
    VKCDeformSkin& operator=(const VKCDeformSkin&) = delete;

    virtual std::shared_ptr<VKCDeformBone> GetBone() const { return m_bone.lock(); }
    virtual std::shared_ptr<VKIMesh> GetMesh() const { return m_mesh.lock(); }
    const std::shared_ptr<VKISkin>& GetSourceSkin() const noexcept { return m_source; }
    bool IsDirty() const noexcept { return m_dirty; }
    void MarkDirty() noexcept { m_dirty = true; }
    // K S B W^-1: the bind matrix, the bone's applied scale, the bone's and the inverse of the mesh's world
    // matrix. Kept as it was while the bone, the mesh or the stored skin is missing.
    void UpdateMatrix();
    M44d GetMatrix() {
        UpdateMatrix();
        return m_matrix;
    }
    VKDWeightMap GetWeights() const;

private:
    std::weak_ptr<VKCDeformBone> m_bone;
    std::weak_ptr<VKIMesh> m_mesh;
    std::shared_ptr<VKISkin> m_source;
    bool m_dirty = true;
    M44d m_matrix;
    boost::signals2::scoped_connection m_connections[2];
};

} // namespace Velkor
