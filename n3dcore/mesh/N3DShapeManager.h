#pragma once
// Morph shapes of a mesh: named per-vertex offsets added to the mesh's positions, normals and vertex normals
// with a weight, and the cached morphed lists.
#include <cstdint>
#include <vector>

#include <Imath/ImathVec.h>

#include "n3dcore/N3DString.h"

namespace N3DCore {

class N3DMesh;

using N3DVectorList = std::vector<Imath::V3f>;

class N3DShape {
public:
    N3DShape() = default;
    N3DShape(const N3DShape&) = delete;
    N3DShape& operator=(const N3DShape&) = delete;
    ~N3DShape() = default;

    void CopyFrom(const N3DShape& other);

    N3DString name;
    // An empty index list makes its delta list dense (delta i belongs to vertex i).
    N3DVectorList positionDeltas, normalDeltas, directionDeltas;
    std::vector<int32_t> positionIndices, normalIndices, directionIndices;
    float weight = 0.0f;
    int32_t spare = 0;
};

// result[i] (or result[indices[i]]) += weight * deltas[i]; nothing for weight 0 or mismatched lengths.
// Sparse indices outside the result are skipped.
void AddShapeDeltas(const N3DVectorList& base, const N3DVectorList& deltas, float weight,
                    const std::vector<int32_t>& indices, N3DVectorList& result);

class N3DShapeManager {
public:
    explicit N3DShapeManager(N3DMesh* owner) : mesh(owner) {}
    N3DShapeManager(const N3DShapeManager&) = delete;
    N3DShapeManager& operator=(const N3DShapeManager&) = delete;
    virtual ~N3DShapeManager();

    // Empties the results and the mesh's derived caches.
    void ClearResults();
    void Clear();
    // Takes the other manager's mesh too; the mesh copy points it back at itself.
    void CopyShapesFrom(const N3DShapeManager& other);
    void UpdatePositions(bool force);
    int32_t UpdateNormals(bool force);
    int32_t UpdateDirections(bool force);
    const N3DVectorList& GetPositions(bool update);
    const N3DVectorList& GetNormals(bool update);
    const N3DVectorList& GetDirections(bool update);
    bool HasShapes() const { return !shapes.empty(); }
    void AddShape(N3DShape* shape) { shapes.push_back(shape); }

    std::vector<N3DShape*> shapes;
    N3DVectorList morphedPositions, morphedNormals, morphedDirections;
    N3DMesh* mesh = nullptr;

private:
    int32_t UpdateUnitList(bool force, N3DVectorList& result, const N3DVectorList& base,
                           N3DVectorList N3DShape::*deltas, std::vector<int32_t> N3DShape::*indices);
};

} // namespace N3DCore
