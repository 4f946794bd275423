/*
 * Computes deformed vertex positions and normals by a chain of filters in which a filter pulls
 * from its input when its GetOutput is called. The source filter copies the stored vertices, the
 * shape filter adds weighted deltas and keeps the result, and the skin filter blends its input
 * through the current bone matrices. The two item filters make one such filter per mesh and match
 * shapes, skins and bones to it by name. Their lookup tables are filled on first use and not
 * refreshed.
 */
#include "velkor/core/VKCDeformFilterBase.h"

#include <algorithm>
#include <cmath>

#include "velkor/core/VKFindNode.h"

namespace Velkor {

using Imath::V3f;

void VKCDeformSourceFilter::GetOutput(VKDVertexData& output) {
    if (!m_source) {
        output.positions.clear();
        output.normals.clear();
        return;
    }
    output.positions = m_source->GetPositions();
    output.normals = m_source->GetNormals();
}

void VKCShapeMeshFilter::SetWeights(const VKDShapeWeightMap& weights) {
    for (size_t i = 0; i < m_shapes.size(); ++i) {
        const auto found = m_shapes[i] ? weights.find(m_shapes[i]->GetName()) : weights.end();
        m_weights[i] = found != weights.end() ? found->second : 0.0;
    }
    m_dirty = true;
}

namespace {

// In double from the floats, stored back as float.
void AddScaled(Imath::V3f& target, double w, const Imath::V3f& delta) {
    target.x = float(double(target.x) + w * double(delta.x));
    target.y = float(double(target.y) + w * double(delta.y));
    target.z = float(double(target.z) + w * double(delta.z));
}

} // namespace

void VKCShapeMeshFilter::GetOutput(VKDVertexData& output) {
    // Each recomputation starts from a fresh copy of the input, so deltas of former weights do not
    // pile up. Without an input the dirty flag stays set, and the first read after one is given
    // computes the cache.
    if (m_dirty && m_input) {
        m_input->GetOutput(m_cache);
        for (size_t i = 0; i < m_shapes.size(); ++i) {
            const double w = m_weights[i];
            if (w == 0.0 || !m_shapes[i]) continue;
            // Vertex numbers come from files: those past the lists are left out.
            for (const auto& [vertex, delta] : m_shapes[i]->GetDeltas()) {
                if (vertex < m_cache.positions.size()) AddScaled(m_cache.positions[vertex], w, delta.first);
                if (vertex < m_cache.normals.size()) AddScaled(m_cache.normals[vertex], w, delta.second);
            }
        }
        m_dirty = false;
    }
    output.positions = m_cache.positions;
    output.normals = m_cache.normals;
}

void VKCSkinMeshFilter::BuildLayout(size_t count) {
    // Counts are kept one slot ahead so that the running sum turns them into start offsets. With
    // three vertices, skin 0 weighting vertices 0 and 2 and skin 1 weighting vertex 2, the counts
    // 0, 1, 0, 2 become 0, 1, 1, 3: vertex 1 has no influences and vertex 2 owns slots 1 and 2.
    m_firstInfluence.assign(count + 1, 0);
    for (const auto& skin : m_skins)
        if (skin && skin->GetSourceSkin())
            for (const auto& entry : skin->GetSourceSkin()->GetWeights())
                if (entry.first < count) ++m_firstInfluence[entry.first + 1];
    for (size_t v = 0; v < count; ++v) m_firstInfluence[v + 1] += m_firstInfluence[v];
    m_influences.resize(m_firstInfluence[count]);
    // A moving write position per vertex; the offsets themselves must stay intact for GetOutput.
    // The pass below has to accept exactly the entries counted above, or it would write outside a
    // vertex's slots.
    std::vector<uint32_t> next(m_firstInfluence.begin(), m_firstInfluence.end() - 1);
    for (size_t k = 0; k < m_skins.size(); ++k)
        if (m_skins[k] && m_skins[k]->GetSourceSkin())
            for (const auto& [vertex, weight] : m_skins[k]->GetSourceSkin()->GetWeights())
                if (vertex < count) m_influences[next[vertex]++] = {uint32_t(k), weight};
    m_layoutCount = count;
}

void VKCSkinMeshFilter::GetOutput(VKDVertexData& output) {
    auto& positions = output.positions;
    auto& normals = output.normals;
    if (!m_input) {
        positions.clear();
        normals.clear();
        return;
    }
    const uint32_t n = GetVertexCount();
    m_input->GetOutput(m_scratch);
    positions.assign(n, V3f(0.0f, 0.0f, 0.0f));
    normals.assign(n, V3f(0.0f, 0.0f, 0.0f));
    const auto& p = m_scratch.positions;
    const auto& q = m_scratch.normals;
    // Vertex numbers come from files: those past the lists are left out.
    const size_t count = std::min<size_t>(n, p.size());
    if (m_layoutCount != count) BuildLayout(count);
    m_matrices.resize(m_skins.size());
    // Each matrix is fetched once per read instead of once per influence. A slot skipped here is
    // not used below, because BuildLayout makes no influences for such a skin.
    for (size_t k = 0; k < m_skins.size(); ++k)
        if (m_skins[k] && m_skins[k]->GetSourceSkin()) m_matrices[k] = m_skins[k]->GetMatrix();
    for (size_t vertex = 0; vertex < count; ++vertex) {
        const uint32_t end = m_firstInfluence[vertex + 1];
        uint32_t i = m_firstInfluence[vertex];
        if (i == end) continue;
        const double x = p[vertex].x, y = p[vertex].y, z = p[vertex].z;
        const bool hasNormal = vertex < q.size();
        const double a = hasNormal ? q[vertex].x : 0.0, b = hasNormal ? q[vertex].y : 0.0,
                     c = hasNormal ? q[vertex].z : 0.0;
        V3f& out = positions[vertex];
        V3f& normal = normals[vertex];
        for (; i < end; ++i) {
            const M44d& m = m_matrices[m_influences[i].first];
            const double w = m_influences[i].second;
            // A row vector through M with the projective divide; the normal through M itself.
            const double d = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
            // For a matrix whose last column is 0, 0, 0, 1 the divisor d is 1 and the divide
            // changes nothing.
            const double px = (x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]) / d;
            const double py = (x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]) / d;
            const double pz = (x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]) / d;
            // A stored bind matrix may divide by 0, by no number or into an infinity, or carry the vertex
            // past every float: such an influence carries it nowhere, and taken it would leave it NaN or infinite.
            if (d == 0.0 || !std::isfinite(d)) continue;
            // Weights 0.25 and 0.75 on x values 4 and 8 build up 1 and then 7. The sum is tested
            // after narrowing to float, since a finite double can still overflow there; a dropped
            // influence leaves both the position and the normal as they were.
            const V3f moved(float(double(out.x) + w * px), float(double(out.y) + w * py), float(double(out.z) + w * pz));
            if (!std::isfinite(moved.x) || !std::isfinite(moved.y) || !std::isfinite(moved.z)) continue;
            out = moved;
            if (!hasNormal) continue;
            normal.x = float(double(normal.x) + w * (a * m[0][0] + b * m[1][0] + c * m[2][0]));
            normal.y = float(double(normal.y) + w * (a * m[0][1] + b * m[1][1] + c * m[2][1]));
            normal.z = float(double(normal.z) + w * (a * m[0][2] + b * m[1][2] + c * m[2][2]));
        }
    }
    // Weighted sums need not have unit length; a zero normal stays zero under Imath's normalize.
    for (auto& normal : normals) normal.normalize();
}

VKCShapeDeformFilter::VKCShapeDeformFilter(const std::vector<std::shared_ptr<VKIShape>>& shapes) : m_shapes(shapes) {
    for (const auto& shape : m_shapes)
        if (shape) m_weights.emplace(shape->GetName(), 0.0);
}

std::shared_ptr<VKIMeshDeformFilter> VKCShapeDeformFilter::CreateMeshFilter(const std::shared_ptr<VKIMesh>& mesh) {
    if (!mesh) return nullptr;
    if (!m_grouped) {
        for (const auto& shape : m_shapes)
            if (shape) m_byMesh[shape->GetMeshName()].push_back(shape);
        m_grouped = true;
    }
    const auto matching = m_byMesh.find(mesh->GetName());
    auto filter = std::make_shared<VKCShapeMeshFilter>(matching == m_byMesh.end() ? std::vector<std::shared_ptr<VKIShape>>()
                                                                                    : matching->second);
    // Kept so that SetWeights can reach it later; until then the new filter has every weight at
    // 0.0.
    m_meshFilters.push_back(filter);
    return filter;
}

void VKCShapeDeformFilter::SetWeights(const VKDShapeWeightMap& weights) {
    // The caller may pass back the map that GetWeights returns by reference; then nothing is
    // copied, but the filters are still updated.
    if (&weights != &m_weights) m_weights = weights;
    for (const auto& filter : m_meshFilters) filter->SetWeights(m_weights);
}

std::shared_ptr<VKIMeshDeformFilter> VKCSkinDeformFilter::CreateMeshFilter(const std::shared_ptr<VKIMesh>& mesh) {
    if (!mesh) return nullptr;
    auto filter = std::make_shared<VKCSkinMeshFilter>();
    const VKDName name = mesh->GetName();
    const std::shared_ptr<const VKINode> root = m_root;
    // Only an empty mesh gives no filter. Without a root, or without matching skins, the caller
    // gets a filter with no skins, which puts every vertex at the origin.
    if (!root) return filter;
    if (!m_bonesIndexed) {
        // The tree walked once for every mesh and skin: in pre-order, the first bone of a name kept, as the
        // walk by identifier finds it.
        for (auto at = root->BeginSubtree(), end = root->EndSubtree(); !(at == end); ++at)
            m_bones.emplace((*at)->GetName(), *at);
        m_bonesIndexed = true;
    }
    if (!m_grouped) {
        for (const auto& skin : m_skins)
            if (skin) m_byMesh[skin->GetMeshName()].push_back(skin);
        m_grouped = true;
    }
    const auto matching = m_byMesh.find(name);
    if (matching == m_byMesh.end()) return filter;
    for (const auto& skin : matching->second) {
        const auto found = m_bones.find(skin->GetBoneName());
        if (found == m_bones.end()) continue;
        // The index holds const nodes, while a deform skin is made with a VKCDeformBone; a node of
        // another type fails the cast and its skin is left out.
        auto bone = std::dynamic_pointer_cast<VKCDeformBone>(std::const_pointer_cast<VKINode>(found->second));
        if (bone) filter->AddSkin(std::make_shared<VKCDeformSkin>(bone, mesh, skin));
    }
    return filter;
}

} // namespace Velkor
