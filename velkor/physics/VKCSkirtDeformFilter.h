#pragma once
// How a skirt mesh follows the guide net: the skirt vertices of the preset's face arrays, each bound once
// to the nearest element of the rest net (its surface parameters, offset and normal), and rebuilt at
// every deform from the element's current shape, the offset turned with the surface normal.
#include <memory>
#include <unordered_map>
#include <vector>

#include "velkor/core/VKCDeformFilterBase.h"
#include "velkor/core/VKDSkirtPreset.h"

namespace Velkor {

class VKCSkirtNet;
class VKCSkirtNetElem;
class VKCSkirtPlacement;
class VKIDeformItem;

// A vertex as recorded at setup: in the world, the normal carried without normalising.
struct VKDSkirtVertexRecord {
    int32_t index = 0;
    V3d position{0.0, 0.0, 0.0};
    V3d normal{0.0, 0.0, 0.0};
};

// By identity of the mesh object.
using VKDSkirtVertexMap = std::unordered_map<const VKIMesh*, std::vector<VKDSkirtVertexRecord>>;

class VKCSkirtMeshVertex {
public:
    // The rest normal at (s, t) is kept: the rest quad never changes after the net is built.
    VKCSkirtMeshVertex(const std::shared_ptr<VKCSkirtNetElem>& element, double s, double t, const V3d& offset,
                       const V3d& normal);
    virtual ~VKCSkirtMeshVertex() = default;

    // In the skirt frame; (0, 0, 0) without an element.
    V3d GetPosition() const;
    V3d GetNormal() const;
    // Both with one turn.
    void Evaluate(V3d& position, V3d& normal) const;
    const std::shared_ptr<VKCSkirtNetElem>& GetElement() const noexcept { return m_element; }
    double GetS() const noexcept { return m_s; }
    double GetT() const noexcept { return m_t; }
    const V3d& GetOffset() const noexcept { return m_offset; }

private:
    std::shared_ptr<VKCSkirtNetElem> m_element;
    double m_s;
    double m_t;
    V3d m_offset;
    V3d m_normal;
    V3d m_restNormal;
};

std::shared_ptr<VKCSkirtMeshVertex> CreateSkirtMeshVertex(const std::shared_ptr<VKCSkirtNetElem>& element, double s,
                                                          double t, const V3d& offset, const V3d& normal);

// The skirt stage of one mesh's chain; its input is the chain before it.
class VKCSkirtMeshDeformFilter final : public VKCDeformFilterBase {
public:
    VKCSkirtMeshDeformFilter(uint32_t vertexCount, const std::shared_ptr<VKIMesh>& mesh,
                             const std::shared_ptr<VKCSkirtPlacement>& frame)
        : m_bindings(vertexCount), m_mesh(mesh), m_frame(frame) {}

    void SetSource(const std::shared_ptr<VKIMeshDeformFilter>& source) { SetInput(source); }
    std::shared_ptr<VKIMeshDeformFilter> GetSource() const { return GetInput(); }
    void GetOutput(VKDVertexData& output) override { Deform(output); }
    // Bound vertices rebuilt from the net, in the mesh's frame; the rest as the source gives them. Empty
    // lists without a source or once the mesh is gone.
    void Deform(VKDVertexData& output);
    // Empty past the bindings.
    std::shared_ptr<VKCSkirtMeshVertex> GetBinding(uint32_t index) const;
    // Ignored past the bindings.
    void SetBinding(uint32_t index, const std::shared_ptr<VKCSkirtMeshVertex>& binding);
    size_t GetBindingCount() const noexcept { return m_bindings.size(); }

private:
    std::vector<std::shared_ptr<VKCSkirtMeshVertex>> m_bindings;
    std::weak_ptr<VKIMesh> m_mesh;
    std::shared_ptr<VKCSkirtPlacement> m_frame;
};

std::shared_ptr<VKCSkirtMeshDeformFilter> CreateSkirtMeshDeformFilter(uint32_t vertexCount,
                                                                      const std::shared_ptr<VKIMesh>& mesh,
                                                                      const std::shared_ptr<VKCSkirtPlacement>& frame);

class VKCSkirtDeformFilter final : public VKIItemDeformFilter {
public:
    VKCSkirtDeformFilter(const VKDSkirtVertexMap& vertices, const std::shared_ptr<VKCSkirtNet>& net,
                         const std::shared_ptr<VKCSkirtPlacement>& frame)
        : m_vertices(vertices), m_net(net), m_frame(frame) {}

    // Binds the mesh's skirt vertices now; empty for an empty mesh.
    std::shared_ptr<VKIMeshDeformFilter> CreateMeshFilter(const std::shared_ptr<VKIMesh>& mesh) override;

private:
    VKDSkirtVertexMap m_vertices;
    std::shared_ptr<VKCSkirtNet> m_net;
    std::shared_ptr<VKCSkirtPlacement> m_frame;
};

// The vertices of the listed faces, each once, per mesh found by name; a later face array of one mesh
// replaces an earlier one.
VKDSkirtVertexMap BuildSkirtVertexMap(const std::shared_ptr<VKIDeformItem>& item,
                                      const std::vector<VKDSkirtPresetFaceArray>& faceArrays);

} // namespace Velkor
