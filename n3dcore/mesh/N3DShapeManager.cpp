/*
 * Blends a mesh's morph shapes into cached lists of positions, normals and directions. Each update
 * copies the mesh's base list, adds every shape's weighted deltas through AddShapeDeltas and, for
 * normals and directions, brings the vectors back to unit length. A list that is not empty counts
 * as current, so after a change to a weight, a shape or the mesh the results must be cleared or
 * the update forced. The manager owns its shapes and only points at the mesh.
 */
#include "n3dcore/mesh/N3DShapeManager.h"

#include "n3dcore/mesh/N3DMesh.h"

namespace N3DCore {

void N3DShape::CopyFrom(const N3DShape& other) {
    name = other.name;
    positionDeltas = other.positionDeltas;
    normalDeltas = other.normalDeltas;
    directionDeltas = other.directionDeltas;
    positionIndices = other.positionIndices;
    normalIndices = other.normalIndices;
    directionIndices = other.directionIndices;
    weight = other.weight;
    spare = other.spare;
}

// The base serves only as a length check for dense deltas. In the sparse form a repeated index
// adds up: with weight 0.5, index 7 and delta (2, 0, 0), result[7] moves by 1 along x, and by 2 if
// that entry occurs twice.
void AddShapeDeltas(const N3DVectorList& base, const N3DVectorList& deltas, float weight,
                    const std::vector<int32_t>& indices, N3DVectorList& result) {
    if (weight == 0.0f) return;
    if (indices.empty()) {
        if (deltas.empty() || deltas.size() != base.size() || result.size() < deltas.size()) return;
        for (size_t i = 0; i < deltas.size(); ++i) result[i] += deltas[i] * weight;
        return;
    }
    if (deltas.empty() || deltas.size() != indices.size()) return;
    for (size_t i = 0; i < deltas.size(); ++i) {
        const int32_t v = indices[i];
        if (v < 0 || size_t(v) >= result.size()) continue;
        result[size_t(v)] += deltas[i] * weight;
    }
}

N3DShapeManager::~N3DShapeManager() {
    for (N3DShape* shape : shapes) delete shape;
}

void N3DShapeManager::ClearResults() {
    morphedPositions.clear();
    morphedNormals.clear();
    morphedDirections.clear();
    if (mesh) mesh->ClearDeformCache();
}

void N3DShapeManager::Clear() {
    ClearResults();
    for (N3DShape* shape : shapes) delete shape;
    shapes.clear();
}

void N3DShapeManager::CopyShapesFrom(const N3DShapeManager& other) {
    Clear();
    for (const N3DShape* shape : other.shapes) {
        if (!shape) continue;
        auto* copy = new N3DShape;
        copy->CopyFrom(*shape);
        shapes.push_back(copy);
        ClearResults();
    }
    // Set last, so the clearing above acts on the mesh this manager had before.
    mesh = other.mesh;
}

void N3DShapeManager::UpdatePositions(bool force) {
    if (!force && !morphedPositions.empty()) return;
    if (!mesh) return;
    morphedPositions = mesh->positions;
    for (const N3DShape* shape : shapes)
        AddShapeDeltas(mesh->positions, shape->positionDeltas, shape->weight, shape->positionIndices,
                       morphedPositions);
}

// The member pointers choose which delta and index lists of a shape are used, so normals and
// directions share this code. Returns 0 when the cached list is kept, else the number of vectors.
int32_t N3DShapeManager::UpdateUnitList(bool force, N3DVectorList& result, const N3DVectorList& base,
                                        N3DVectorList N3DShape::*deltas, std::vector<int32_t> N3DShape::*indices) {
    if (!force && !result.empty()) return 0;
    result = base;
    for (const N3DShape* shape : shapes) AddShapeDeltas(base, shape->*deltas, shape->weight, shape->*indices, result);
    for (Imath::V3f& v : result) {
        // Weighted sums lose unit length: (0, 0, 1) plus 0.5 times (2, 0, 0) is (1, 0, 1), which
        // becomes about (0.71, 0, 0.71). A zero vector has no direction and stays zero.
        if (v.length() != 0.0f) v.normalize();
    }
    return int32_t(result.size());
}

int32_t N3DShapeManager::UpdateNormals(bool force) {
    if (!mesh) return 0;
    return UpdateUnitList(force, morphedNormals, mesh->normals, &N3DShape::normalDeltas, &N3DShape::normalIndices);
}

int32_t N3DShapeManager::UpdateDirections(bool force) {
    if (!mesh) return 0;
    return UpdateUnitList(force, morphedDirections, mesh->vertexNormals, &N3DShape::directionDeltas,
                          &N3DShape::directionIndices);
}

// Without update the list is returned as it stands, which is empty after ClearResults. The
// reference is to the cache itself, so later updates show through it.
const N3DVectorList& N3DShapeManager::GetPositions(bool update) {
    if (update) UpdatePositions(false);
    return morphedPositions;
}

const N3DVectorList& N3DShapeManager::GetNormals(bool update) {
    if (update) UpdateNormals(false);
    return morphedNormals;
}

const N3DVectorList& N3DShapeManager::GetDirections(bool update) {
    if (update) UpdateDirections(false);
    return morphedDirections;
}

} // namespace N3DCore
