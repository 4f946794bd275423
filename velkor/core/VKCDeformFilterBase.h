#pragma once
// The mesh filters every deformable item uses: the source filter over the stored vertices, the morph
// filter of one mesh (weighted shape deltas, cached until the weights change) and the skinning filter of
// one mesh (weighted bone matrices, run on every read), and the two item filters that make them.
#include <memory>
#include <unordered_map>
#include <vector>

#include "velkor/core/VKCDeformMesh.h"
#include "velkor/core/VKIMeshDeformFilter.h"

namespace Velkor {

// Morph weights by shape name identity.
using VKDShapeWeightMap = std::unordered_map<VKDName, double, VKDNameHash>;

class VKCDeformFilterBase : public VKIMeshDeformFilter {
public:
    void SetInput(const std::shared_ptr<VKIMeshDeformFilter>& input) override { m_input = input; }
    std::shared_ptr<VKIMeshDeformFilter> GetInput() const override { return m_input; }
    uint32_t GetVertexCount() const override { return m_input ? m_input->GetVertexCount() : 0; }

protected:
    std::shared_ptr<VKIMeshDeformFilter> m_input;
};

class VKCDeformSourceFilter final : public VKIMeshDeformFilter {
public:
    explicit VKCDeformSourceFilter(const std::shared_ptr<VKIVertexArray>& source) : m_source(source) {}

    void SetInput(const std::shared_ptr<VKIMeshDeformFilter>&) override {}
    std::shared_ptr<VKIMeshDeformFilter> GetInput() const override { return nullptr; }
    uint32_t GetVertexCount() const override { return m_source ? uint32_t(m_source->GetVertexCount()) : 0; }
    void GetOutput(VKDVertexData& output) override;

private:
    std::shared_ptr<VKIVertexArray> m_source;
};

class VKCShapeMeshFilter final : public VKCDeformFilterBase {
public:
    explicit VKCShapeMeshFilter(const std::vector<std::shared_ptr<VKIShape>>& shapes)
        : m_shapes(shapes), m_weights(shapes.size(), 0.0) {}

    // A shape whose name the map lacks gets 0.0.
    void SetWeights(const VKDShapeWeightMap& weights);
    const std::vector<double>& GetWeightList() const noexcept { return m_weights; }
    const std::vector<std::shared_ptr<VKIShape>>& GetShapes() const noexcept { return m_shapes; }
    // Recomputed from the input only after a weight change and on first use.
    void GetOutput(VKDVertexData& output) override;

private:
    std::vector<std::shared_ptr<VKIShape>> m_shapes;
    std::vector<double> m_weights;
    bool m_dirty = true;
    VKDVertexData m_cache;
};

class VKCSkinMeshFilter final : public VKCDeformFilterBase {
public:
    void AddSkin(const std::shared_ptr<VKCDeformSkin>& skin) {
        m_skins.push_back(skin);
        m_layoutCount = kNoLayout;
    }
    const std::vector<std::shared_ptr<VKCDeformSkin>>& GetSkins() const noexcept { return m_skins; }
    // Weights as stored, not normalised: a vertex no skin weights ends at the origin.
    void GetOutput(VKDVertexData& output) override;

private:
    static constexpr size_t kNoLayout = ~size_t(0);

    void BuildLayout(size_t count);

    std::vector<std::shared_ptr<VKCDeformSkin>> m_skins;
    VKDVertexData m_scratch;
    // The stored skins' weights (which never change) turned vertex by vertex, each vertex's influences in
    // skin order: the sums come out as a pass skin after skin gives them, over memory read in order.
    // Made for one vertex count.
    size_t m_layoutCount = kNoLayout;
    std::vector<uint32_t> m_firstInfluence;
    std::vector<std::pair<uint32_t, double>> m_influences;
    std::vector<M44d> m_matrices;
};

class VKCShapeDeformFilter final : public VKIItemDeformFilter {
public:
    explicit VKCShapeDeformFilter(const std::vector<std::shared_ptr<VKIShape>>& shapes);

    // A morph filter over the shapes that target the mesh, also when none does.
    std::shared_ptr<VKIMeshDeformFilter> CreateMeshFilter(const std::shared_ptr<VKIMesh>& mesh) override;
    void SetWeights(const VKDShapeWeightMap& weights);
    const VKDShapeWeightMap& GetWeights() const noexcept { return m_weights; }

private:
    std::vector<std::shared_ptr<VKIShape>> m_shapes;
    VKDShapeWeightMap m_weights;
    std::vector<std::shared_ptr<VKCShapeMeshFilter>> m_meshFilters;
    // The shapes by target mesh in stored order, made at the first mesh: a scan of every shape for each
    // mesh would cost their product.
    std::unordered_map<VKDName, std::vector<std::shared_ptr<VKIShape>>, VKDNameHash> m_byMesh;
    bool m_grouped = false;
};

class VKCSkinDeformFilter final : public VKIItemDeformFilter {
public:
    VKCSkinDeformFilter(const std::shared_ptr<VKCDeformBone>& root, const std::vector<std::shared_ptr<VKISkin>>& skins)
        : m_root(root), m_skins(skins) {}

    // A skinning filter with one deform skin per stored skin of the mesh whose bone is found by identifier.
    std::shared_ptr<VKIMeshDeformFilter> CreateMeshFilter(const std::shared_ptr<VKIMesh>& mesh) override;

private:
    std::shared_ptr<VKCDeformBone> m_root;
    std::vector<std::shared_ptr<VKISkin>> m_skins;
    // The bones by identifier, made at the first mesh: the filter is made anew at each rebuild.
    std::unordered_map<VKDName, std::shared_ptr<const VKINode>, VKDNameHash> m_bones;
    bool m_bonesIndexed = false;
    // The skins by mesh in stored order, made at the first mesh as the shapes are.
    std::unordered_map<VKDName, std::vector<std::shared_ptr<VKISkin>>, VKDNameHash> m_byMesh;
    bool m_grouped = false;
};

} // namespace Velkor
