/*
 * Holds a 3D item as flat lists of nodes, meshes, skins and shapes that refer to one another by
 * VKDName; no setter checks that a named record exists. Array setters pass their data through
 * GetSharedData, while the holder setters store what they get without a lookup. Array getters
 * dereference the holder unchecked, so a holder passed in must point to data. VKDPreset3DItem owns
 * the lists by value and gives them out as const, so a change means setting a whole new list.
 */
#pragma once
// Plain records behind a 3D item: what gets saved, copied and rebuilt. Every large array goes through the
// shared-data store on assignment, so identical arrays exist only once per process.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDName.h"
#include "velkor/core/VKIFlyweightDataT.h"

namespace Velkor {

// The declaration is enough here, since meshes hold materials only through shared_ptr.
class VKIMaterial;

// One node of a hierarchy stored flat: the tree exists only in the parentName links. The same
// record serves the rigid nodes and the bone nodes of an item.
class VKDPresetNode {
public:
    VKDPresetNode() = default;

    VKDName name;
    // A nil identifier: no parent.
    VKDName parentName;

    const VKDLocation& GetLocation() const noexcept { return m_location; }
    void SetLocation(const VKDLocation& location) noexcept { m_location = location; }
    const V3d& GetScale() const noexcept { return m_scale; }
    void SetScale(const V3d& scale) noexcept { m_scale = scale; }

private:
    VKDLocation m_location;
    // Kept beside the location because VKDLocation carries no scale; the default of 1 on each axis
    // leaves sizes unchanged.
    V3d m_scale{1.0, 1.0, 1.0};
};

// The vertex arrays of one mesh, each set on its own. No setter compares lengths: with 100
// positions and 80 normals GetVertexCount still gives 100, so code that walks several arrays by
// vertex index must check each size.
class VKDPresetVertexArray {
public:
    VKDPresetVertexArray();

    // Puts another holder in place of the old one and never writes into the old data, which other
    // records may be using. To edit an array, copy what the getter returns, change the copy and
    // set it.
    void SetPositions(const VKDVec3fVector& positions) { m_positions = GetSharedData(positions); }
    void SetNormals(const VKDVec3fVector& normals) { m_normals = GetSharedData(normals); }
    void SetUVs(const VKDVec2fVector& uvs) { m_uvs = GetSharedData(uvs); }
    void SetNextLinkIndices(const VKDIndexVector& indices) { m_nextLinks = GetSharedData(indices); }
    const VKDVec3fVector& GetPositions() const { return m_positions->GetData(); }
    const VKDVec3fVector& GetNormals() const { return m_normals->GetData(); }
    const VKDVec2fVector& GetUVs() const { return m_uvs->GetData(); }
    const VKDIndexVector& GetNextLinkIndices() const { return m_nextLinks->GetData(); }
    // The positions alone count.
    int32_t GetVertexCount() const { return int32_t(GetPositions().size()); }

    // The holders themselves, for sharing checks and writers.
    const VKDSharedData<VKDVec3fVector>& GetPositionHolder() const noexcept { return m_positions; }
    const VKDSharedData<VKDVec3fVector>& GetNormalHolder() const noexcept { return m_normals; }
    const VKDSharedData<VKDVec2fVector>& GetUVHolder() const noexcept { return m_uvs; }
    const VKDSharedData<VKDIndexVector>& GetNextLinkHolder() const noexcept { return m_nextLinks; }
    // Holders that are shared already, as readers of stored arrays have them.
    void SetPositionHolder(const VKDSharedData<VKDVec3fVector>& holder) { m_positions = holder; }
    // Here and in the other holder setters the pointer must not be empty, or the matching getter
    // would dereference nothing.
    void SetNormalHolder(const VKDSharedData<VKDVec3fVector>& holder) { m_normals = holder; }
    void SetUVHolder(const VKDSharedData<VKDVec2fVector>& holder) { m_uvs = holder; }
    void SetNextLinkHolder(const VKDSharedData<VKDIndexVector>& holder) { m_nextLinks = holder; }

private:
    VKDSharedData<VKDVec3fVector> m_positions;
    VKDSharedData<VKDVec3fVector> m_normals;
    VKDSharedData<VKDVec2fVector> m_uvs;
    VKDSharedData<VKDIndexVector> m_nextLinks;
};

// The faces and the material indices of a mesh, held in the same way as the vertex arrays. The two
// are set separately and their lengths are not compared, so whoever replaces one has to keep the
// other in step.
class VKDPresetFaceArray {
public:
    VKDPresetFaceArray();

    void SetFaceData(const VKDFaceVector& faces) { m_faces = GetSharedData(faces); }
    void SetMaterialIndex(const VKDIndexVector& indices) { m_materialIndex = GetSharedData(indices); }
    const VKDFaceVector& GetFaceData() const { return m_faces->GetData(); }
    const VKDIndexVector& GetMaterialIndex() const { return m_materialIndex->GetData(); }
    const VKDSharedData<VKDFaceVector>& GetFaceHolder() const noexcept { return m_faces; }
    const VKDSharedData<VKDIndexVector>& GetMaterialIndexHolder() const noexcept { return m_materialIndex; }
    void SetFaceHolder(const VKDSharedData<VKDFaceVector>& holder) { m_faces = holder; }
    void SetMaterialIndexHolder(const VKDSharedData<VKDIndexVector>& holder) { m_materialIndex = holder; }

private:
    VKDSharedData<VKDFaceVector> m_faces;
    VKDSharedData<VKDIndexVector> m_materialIndex;
};

// A mesh with its own location, tied to a rigid node by name only. Renaming or removing that node
// in the item does not update nodeName.
class VKDPresetMesh {
public:
    VKDPresetMesh() = default;

    VKDName name;
    // Rigid node holding the mesh.
    VKDName nodeName;

    const VKDLocation& GetLocation() const noexcept { return m_location; }
    void SetLocation(const VKDLocation& location) noexcept { m_location = location; }
    const VKDPresetVertexArray& GetVertexArray() const noexcept { return m_vertexArray; }
    // The non-const access lets a caller fill the arrays in place, without copying the record out
    // and back.
    VKDPresetVertexArray& GetVertexArray() noexcept { return m_vertexArray; }
    const VKDPresetFaceArray& GetFaceArray() const noexcept { return m_faceArray; }
    VKDPresetFaceArray& GetFaceArray() noexcept { return m_faceArray; }
    const std::vector<std::shared_ptr<VKIMaterial>>& GetMaterials() const noexcept { return m_materials; }
    std::vector<std::shared_ptr<VKIMaterial>>& GetMaterials() noexcept { return m_materials; }

private:
    VKDLocation m_location;
    VKDPresetVertexArray m_vertexArray;
    VKDPresetFaceArray m_faceArray;
    // Copying a mesh copies the pointers, not the materials: a change made to a material through
    // one copy shows in the other.
    std::vector<std::shared_ptr<VKIMaterial>> m_materials;
};

// Ties one bone to one mesh, both by name, with the weights and the matrix that go with that pair.
class VKDPresetSkin {
public:
    VKDPresetSkin();

    VKDName boneName;
    VKDName meshName;

    void SetWeightInfo(const VKDWeightMap& weights) { m_weights = GetSharedData(weights); }
    const VKDWeightMap& GetWeightInfo() const { return m_weights->GetData(); }
    const VKDSharedData<VKDWeightMap>& GetWeightHolder() const noexcept { return m_weights; }
    void SetWeightHolder(const VKDSharedData<VKDWeightMap>& holder) { m_weights = holder; }
    const M44d& GetBindMatrix() const noexcept { return m_bindMatrix; }
    void SetBindMatrix(const M44d& matrix) noexcept { m_bindMatrix = matrix; }

private:
    VKDSharedData<VKDWeightMap> m_weights;
    // Imath's default constructor makes this the identity until SetBindMatrix is called.
    M44d m_bindMatrix;
};

// Vertex index -> (position offset, normal offset).
using VKDShapeDeltas = std::map<uint32_t, std::pair<Imath::V3f, Imath::V3f>>;

// A sparse set of offsets for the mesh named by meshName: a shape that lists 3 vertices of a
// 10000-vertex mesh stores 3 entries. The deltas are held by value, not through the shared-data
// store, so each copy of a shape has its own.
class VKDPresetShape {
public:
    VKDPresetShape() = default;

    VKDName name;
    VKDName meshName;
    VKDShapeDeltas deltas;
};

class VKDPreset3DItem {
public:
    VKDPreset3DItem() = default;

    VKDName name;
    int32_t derivedModelKind = 0;

    const VKDUuid& GetUuid() const noexcept { return m_uuid; }
    // Separate from the identifier inside name: setting one leaves the other as it was.
    void SetUuid(const VKDUuid& uuid) noexcept { m_uuid = uuid; }
    const std::vector<VKDPresetNode>& GetRigidNodes() const noexcept { return m_rigidNodes; }
    // As with the other list setters, the whole list is replaced, so iterators and element
    // pointers taken from the getter before must not be used afterwards.
    void SetRigidNodes(const std::vector<VKDPresetNode>& nodes) { m_rigidNodes = nodes; }
    const std::vector<VKDPresetMesh>& GetMeshes() const noexcept { return m_meshes; }
    void SetMeshes(const std::vector<VKDPresetMesh>& meshes) { m_meshes = meshes; }
    const std::vector<VKDPresetNode>& GetBoneNodes() const noexcept { return m_boneNodes; }
    void SetBoneNodes(const std::vector<VKDPresetNode>& nodes) { m_boneNodes = nodes; }
    const std::vector<VKDPresetSkin>& GetSkins() const noexcept { return m_skins; }
    void SetSkins(const std::vector<VKDPresetSkin>& skins) { m_skins = skins; }
    const std::vector<VKDPresetShape>& GetShapes() const noexcept { return m_shapes; }
    void SetShapes(const std::vector<VKDPresetShape>& shapes) { m_shapes = shapes; }

private:
    VKDUuid m_uuid;
    std::vector<VKDPresetNode> m_rigidNodes;
    std::vector<VKDPresetMesh> m_meshes;
    std::vector<VKDPresetNode> m_boneNodes;
    std::vector<VKDPresetSkin> m_skins;
    std::vector<VKDPresetShape> m_shapes;
};

} // namespace Velkor
