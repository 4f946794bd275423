#pragma once
// Meshes hung on rigid nodes, the skins that tie a mesh's vertices to a bone, the morph shapes that move
// them, and a weak reference to one element of a mesh.
#include <cstdint>
#include <memory>
#include <vector>

#include "velkor/core/VKDPreset3DItem.h"
#include "velkor/core/VKINode.h"
#include "velkor/core/VKIPlacement.h"
#include "velkor/core/VKIVertexArray.h"

namespace Velkor {

class VKIMaterial;

class VKIMesh {
public:
    virtual ~VKIMesh() = default;
    virtual VKDName GetName() const = 0;
    virtual int32_t GetMeshFlags() const = 0;
    virtual std::shared_ptr<VKINode> GetNode() const = 0;
    virtual std::shared_ptr<VKINode> GetSecondNode() const = 0;
    virtual VKDLocation GetWorldLocation() const = 0;
    // In the frame of the root of the node tree the mesh hangs on.
    virtual VKDLocation GetModelLocation() const = 0;
    // Relative to the node.
    virtual VKDLocation GetLocation() const = 0;
    virtual int32_t GetVertexCount() const = 0;
    virtual int32_t GetFaceCount() const = 0;
    virtual std::shared_ptr<VKIVertexArray> GetVertexArray() const = 0;
    virtual std::shared_ptr<VKIFaceArray> GetFaceArray() const = 0;
    virtual std::vector<std::shared_ptr<VKIMaterial>> GetMaterials() const = 0;
};

class VKCMesh final : public VKIMesh {
public:
    explicit VKCMesh(const VKDLocation& location);

    VKDName GetName() const override { return m_name; }
    int32_t GetMeshFlags() const override { return m_flags; }
    std::shared_ptr<VKINode> GetNode() const override { return m_node; }
    std::shared_ptr<VKINode> GetSecondNode() const override { return nullptr; }
    VKDLocation GetWorldLocation() const override;
    VKDLocation GetModelLocation() const override;
    VKDLocation GetLocation() const override;
    int32_t GetVertexCount() const override { return m_vertices ? m_vertices->GetVertexCount() : 0; }
    int32_t GetFaceCount() const override { return m_faces ? m_faces->GetFaceCount() : 0; }
    std::shared_ptr<VKIVertexArray> GetVertexArray() const override { return m_vertices; }
    std::shared_ptr<VKIFaceArray> GetFaceArray() const override { return m_faces; }
    std::vector<std::shared_ptr<VKIMaterial>> GetMaterials() const override { return m_materials; }

    void SetName(const VKDName& name) { m_name = name; }
    // The mesh's placement hangs on the node's; an empty node changes nothing.
    void SetNode(const std::shared_ptr<VKINode>& node);
    void SetVertexArray(const std::shared_ptr<VKIVertexArray>& vertices) { m_vertices = vertices; }
    void SetFaceArray(const std::shared_ptr<VKIFaceArray>& faces) { m_faces = faces; }
    void SetMaterials(const std::vector<std::shared_ptr<VKIMaterial>>& materials) { m_materials = materials; }

private:
    int32_t m_flags = 0;
    VKDName m_name;
    std::shared_ptr<VKINode> m_node;
    std::shared_ptr<VKIPlacement> m_placement;
    std::shared_ptr<VKIVertexArray> m_vertices;
    std::shared_ptr<VKIFaceArray> m_faces;
    std::vector<std::shared_ptr<VKIMaterial>> m_materials;
};

// The node name is left to the item builder.
std::shared_ptr<VKCMesh> CreateMeshFromPreset(const VKDPresetMesh& preset);

// One face or vertex of a mesh that may go away; reads give zeros once it has, and for indices outside
// the mesh's arrays (indices come from files).
class VKDMeshElementRef {
public:
    VKDMeshElementRef() = default;
    VKDMeshElementRef(const std::shared_ptr<const VKIMesh>& mesh, int32_t index) : m_mesh(mesh), m_index(index) {}

    int32_t GetIndex() const noexcept { return m_index; }
    V3d GetVertexPosition() const;
    V3d GetVertexNormal() const;

private:
    std::weak_ptr<const VKIMesh> m_mesh;
    int32_t m_index = 0;
};

class VKISkin {
public:
    virtual ~VKISkin() = default;
    virtual VKDName GetMeshName() const = 0;
    virtual VKDName GetBoneName() const = 0;
    virtual const VKDWeightMap& GetWeights() const = 0;
    virtual const M44d& GetBindMatrix() const = 0;
};

class VKCSkin final : public VKISkin {
public:
    explicit VKCSkin(const VKDPresetSkin& preset) : m_preset(preset) {}

    VKDName GetMeshName() const override { return m_preset.meshName; }
    VKDName GetBoneName() const override { return m_preset.boneName; }
    const VKDWeightMap& GetWeights() const override { return m_preset.GetWeightInfo(); }
    const M44d& GetBindMatrix() const override { return m_preset.GetBindMatrix(); }

private:
    const VKDPresetSkin m_preset;
};

std::shared_ptr<VKISkin> CreateSkin(const VKDPresetSkin& preset);

class VKIShape {
public:
    virtual ~VKIShape() = default;
    virtual VKDName GetName() const = 0;
    virtual VKDName GetMeshName() const = 0;
    virtual VKDShapeDeltas GetDeltas() const = 0;
};

class VKCShape final : public VKIShape {
public:
    explicit VKCShape(const VKDPresetShape& preset) : m_preset(preset) {}

    VKDName GetName() const override { return m_preset.name; }
    VKDName GetMeshName() const override { return m_preset.meshName; }
    VKDShapeDeltas GetDeltas() const override { return m_preset.deltas; }

private:
    const VKDPresetShape m_preset;
};

} // namespace Velkor
