#pragma once
// The triangle mesh of the 3D core: vertex lists, indices, materials, a rigid binding to a node or skin
// weights, morph shapes, and the normals, bounds and deformed lists derived from them.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <Imath/ImathBox.h>
#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include "n3dcore/mesh/N3DShapeManager.h"
#include "n3dcore/N3DString.h"

namespace N3DCore {

class N3DMaterial;
class N3DMesh;
class N3DNode;
class N3DBonePerspectiveRecord;

// Skin weights of one influencing node.
class N3DWeightMap {
public:
    N3DWeightMap() = default;

    N3DString name;
    int32_t nodeId = -1;
    N3DNode* node = nullptr;
    Imath::M44f bindMatrix;
    Imath::M44f offsetMatrix;
    std::vector<int32_t> vertices;
    std::vector<float> weights;
};

// Up to four node influences of a vertex.
struct SVertexInfluence {
    N3DNode* nodes[4] = {nullptr, nullptr, nullptr, nullptr};
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    N3DBonePerspectiveRecord* records[4] = {nullptr, nullptr, nullptr, nullptr};
};

class CNodePerVertexList {
public:
    CNodePerVertexList() = default;
    CNodePerVertexList(const CNodePerVertexList&) = delete;
    CNodePerVertexList& operator=(const CNodePerVertexList&) = delete;
    virtual ~CNodePerVertexList() = default;

    // The four strongest influences per vertex, normalised; false without an owning mesh.
    bool Build(bool reset);

    N3DMesh* mesh = nullptr;
    std::vector<SVertexInfluence> entries;
};

class N3DMesh {
public:
    N3DMesh();
    N3DMesh(const N3DMesh&) = delete;
    N3DMesh& operator=(const N3DMesh&) = delete;
    virtual ~N3DMesh();

    // A deep copy: materials copied (their textures shared, each copy holding a reference), shapes copied;
    // caches and per-node maps rebuilt, not copied.
    static std::unique_ptr<N3DMesh> CopyConstruct(const N3DMesh& source);

    // Materials.
    void AddMaterial(N3DMaterial* material);
    N3DMaterial* FindMaterial(const N3DString& text) const;
    bool HasMaterialTriangles() const;
    void DeleteMaterials();
    void DeleteWeightMaps();

    // Geometry.
    void BuildFlatNormals(bool force);
    void BuildNormals(bool force, float angleDegrees);
    // Angle-weighted normals per corner, blending only faces within the crease angle of each other.
    void ComputeCornerNormals(std::vector<Imath::V3f>& out, const std::vector<Imath::V3f>& points,
                              const std::vector<int32_t>& corners, float angleDegrees) const;
    void ComputeVertexNormals(std::vector<Imath::V3f>& out, const std::vector<Imath::V3f>& points,
                              const std::vector<int32_t>& corners) const;
    void EnsureVertexNormals(bool force);
    const std::vector<Imath::V3f>& GetSmoothNormals();
    Imath::M44f GetWorldMatrix() const;
    Imath::Box3f GetBounds();
    Imath::Box3f GetWorldBounds();
    Imath::Box3f GetNodeBounds(N3DNode* node);
    int32_t GetTriangleCount() const { return int32_t(indices.size() / 3); }

    // Skinning.
    bool Deform(std::vector<Imath::V3f>* outPositions, std::vector<Imath::V3f>* outNormals,
                std::vector<Imath::V3f>* outVertexNormals);
    const std::vector<Imath::V3f>& GetCurrentPositions();
    const std::vector<Imath::V3f>& GetCurrentNormals();
    const std::vector<Imath::V3f>& GetCurrentVertexNormals();
    void ClearDeformCache();
    void BuildVertexCorners();
    void GroupWeightMapsByNode();
    void AssignDominantNodes();
    void MarkTrianglesOfNodes(const std::vector<N3DNode*>& nodeList, std::vector<uint8_t>& out) const;

    N3DString name;
    bool spareFlag = false;
    N3DString spareName;
    std::vector<Imath::V3f> positions;
    std::vector<int8_t> vertexNodeIndices;
    std::vector<Imath::V3f> normals;
    std::vector<Imath::V3f> texCoords;
    std::vector<Imath::V3f> vertexNormals;
    std::vector<int32_t> indices;
    int32_t normalsPerVertex = 1;
    int32_t texCoordsPerVertex = 1;
    std::vector<N3DWeightMap*> weightMaps;
    std::vector<N3DMaterial*> materials;
    Imath::M44f localMatrix;
    N3DString boundNodeName;
    int32_t boundNodeId = -1;
    N3DNode* boundNode = nullptr;
    std::unique_ptr<N3DShapeManager> shapeManager;
    std::vector<Imath::V3f> deformedPositions;
    std::vector<Imath::V3f> deformedNormals;
    std::vector<Imath::V3f> deformedVertexNormals;
    std::vector<std::vector<int32_t>> vertexCorners;
    std::vector<N3DNode*> vertexDominantNodes;
    std::vector<N3DNode*> triangleDominantNodes;
    std::map<N3DNode*, std::vector<int32_t>> trianglesByNode;
    std::map<N3DNode*, std::vector<N3DWeightMap*>> weightMapsByNode;
    Imath::Box3f bounds;
    CNodePerVertexList influences;
    bool visible = true;

private:
    bool HasMorphedShapes() const { return shapeManager && shapeManager->HasShapes(); }
    // The shape manager's morphed list when it has shapes and the list is not empty, else the stored one.
    const std::vector<Imath::V3f>& Source(const std::vector<Imath::V3f>& (N3DShapeManager::*morphed)(bool),
                                          const std::vector<Imath::V3f>& stored);
    const std::vector<Imath::V3f>& SourcePositions();
    const std::vector<Imath::V3f>& SourceNormals();
    const std::vector<Imath::V3f>& SourceVertexNormals();
};

} // namespace N3DCore
