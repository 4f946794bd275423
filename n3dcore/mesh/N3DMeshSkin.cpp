/*
 * Moves a mesh's points and normals with the nodes that influence them, and derives lookup tables
 * from the same weight maps. Deform adds up weighted transforms; the GetCurrent getters keep its
 * results in the deformed lists until ClearDeformCache empties them, so that call has to follow a
 * change of node transforms, weights or shapes. AssignDominantNodes and CNodePerVertexList::Build
 * reduce the weights to one node and to four nodes per vertex. Null weight maps and those without
 * a node are skipped, and a map's vertices and weights are read in parallel up to the shorter
 * list.
 */
#include <algorithm>

#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

using Imath::M44f;
using Imath::V3f;

namespace {

void Normalize(std::vector<V3f>& list) {
    for (V3f& v : list) {
        if (v.length() != 0.0f) v.normalize();
    }
}

// p × M with the homogeneous divide; for an affine M the divisor is exactly 1 and is skipped.
inline V3f TransformPoint(const M44f& m, bool affine, const V3f& p) {
    // Points are row vectors, so translation sits in row 3: moving (1, 2, 3) by (5, 0, 0) gives
    // (6, 2, 3).
    const V3f q(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
    if (affine) return q;
    const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
    return q / w;
}

} // namespace

// Returns false only without weight maps, so a call with three null outputs merely asks whether
// there are any. Positions are plain weighted sums, so a vertex's weights must add up to 1: at a
// total of 0.5 it lands halfway to the origin. An output must not be one of the source lists,
// because it is reset before they are read.
bool N3DMesh::Deform(std::vector<V3f>* P, std::vector<V3f>* N, std::vector<V3f>* V) {
    if (weightMaps.empty()) return false;
    const std::vector<V3f>& S = SourcePositions();
    const std::vector<V3f>& Sn = SourceNormals();
    const std::vector<V3f>& Sv = SourceVertexNormals();
    bool perCorner = false;
    if (N) {
        // Normals come one per position or one per triangle corner: 8 positions with 36 indices
        // need 8 normals at normalsPerVertex 1, or 36 at 0. In other layouts they are dropped, the
        // caller's list stays untouched and the result is still true.
        if (normalsPerVertex == 1 && Sn.size() == S.size()) {
            perCorner = false;
        } else if (normalsPerVertex == 0 && Sn.size() == indices.size()) {
            perCorner = true;
        } else {
            N = nullptr;
        }
    }
    if (!P && !N && !V) return true;
    if (P) P->assign(S.size(), V3f(0.0f));
    if (N) N->assign(Sn.size(), V3f(0.0f));
    if (V) V->assign(Sv.size(), V3f(0.0f));
    if (N && perCorner && vertexCorners.empty() && !positions.empty()) BuildVertexCorners();
    const M44f localInverse = localMatrix.inverse();
    // Entries naming a vertex past the lists are skipped: the weight maps come from model files.
    const size_t vertexCount = positions.size();
    for (const N3DWeightMap* map : weightMaps) {
        if (!map || !map->node) continue;
        // The factors apply from left to right; the last one undoes localMatrix, so the results
        // stay relative to it.
        const M44f M = map->bindMatrix.inverse() * map->offsetMatrix * map->node->GetWorldTransformMatrix() *
                       localInverse;
        const bool affine = M[0][3] == 0.0f && M[1][3] == 0.0f && M[2][3] == 0.0f && M[3][3] == 1.0f;
        const size_t count = std::min(map->vertices.size(), map->weights.size());
        for (size_t k = 0; k < count; ++k) {
            const int32_t vi = map->vertices[k];
            if (vi < 0 || size_t(vi) >= vertexCount) continue;
            const size_t v = size_t(vi);
            const float w = map->weights[k];
            if (P && v < S.size()) (*P)[v] += TransformPoint(M, affine, S[v]) * w;
            if (N) {
                if (!perCorner) {
                    V3f q;
                    // Directions ignore the translation, and length changes from scale or blending
                    // are removed by the final Normalize.
                    M.multDirMatrix(Sn[v], q);
                    (*N)[v] += q * w;
                } else if (v < vertexCorners.size()) {
                    for (const int32_t c : vertexCorners[v]) {
                        if (size_t(c) >= Sn.size()) continue;
                        V3f q;
                        M.multDirMatrix(Sn[size_t(c)], q);
                        (*N)[size_t(c)] += q * w;
                    }
                }
            }
            if (V && v < Sv.size()) {
                V3f q;
                M.multDirMatrix(Sv[v], q);
                (*V)[v] += q * w;
            }
        }
    }
    if (N) Normalize(*N);
    if (V) Normalize(*V);
    return true;
}

// An empty list means "not computed yet". Once it is filled, Deform is called with nulls just to
// test for weight maps, and the cached points come back even if nodes have moved since. A mesh
// with a boundNode skips skinning and gets its source points.
const std::vector<V3f>& N3DMesh::GetCurrentPositions() {
    if (!boundNode) {
        const bool deformed = deformedPositions.empty() ? Deform(&deformedPositions, nullptr, nullptr)
                                                        : Deform(nullptr, nullptr, nullptr);
        if (deformed || !deformedPositions.empty()) return deformedPositions;
    }
    return SourcePositions();
}

const std::vector<V3f>& N3DMesh::GetCurrentNormals() {
    if (!boundNode) {
        const bool deformed = deformedNormals.empty() ? Deform(nullptr, &deformedNormals, nullptr)
                                                      : Deform(nullptr, nullptr, nullptr);
        if (deformed || !deformedNormals.empty()) return deformedNormals;
    }
    return SourceNormals();
}

// Without a bound node or weight maps this falls back to the stored vertexNormals, and to
// GetSmoothNormals when none are stored.
const std::vector<V3f>& N3DMesh::GetCurrentVertexNormals() {
    if (boundNode) return SourceVertexNormals();
    const bool deformed = deformedVertexNormals.empty() ? Deform(nullptr, nullptr, &deformedVertexNormals)
                                                        : Deform(nullptr, nullptr, nullptr);
    if (deformed) return deformedVertexNormals;
    if (vertexNormals.empty()) return GetSmoothNormals();
    return vertexNormals;
}

void N3DMesh::ClearDeformCache() {
    deformedPositions.clear();
    deformedNormals.clear();
    deformedVertexNormals.clear();
}

// Inverts the index list: indices {0, 1, 2, 2, 1, 3} give vertex 1 the corners {1, 4} and vertex 2
// the corners {2, 3}. Deform builds the table just when it is empty, so a change of indices needs
// a new call.
void N3DMesh::BuildVertexCorners() {
    vertexCorners.assign(positions.size(), {});
    for (size_t i = 0; i < indices.size(); ++i) {
        const int32_t v = indices[i];
        if (v >= 0 && size_t(v) < vertexCorners.size()) vertexCorners[size_t(v)].push_back(int32_t(i));
    }
    for (std::vector<int32_t>& list : vertexCorners) list.shrink_to_fit();
}

void N3DMesh::GroupWeightMapsByNode() {
    weightMapsByNode.clear();
    for (N3DWeightMap* map : weightMaps) {
        if (map && map->node) weightMapsByNode[map->node].push_back(map);
    }
}

// Weight maps take precedence over boundNode here. Without them a bound mesh gives its node the
// whole of the vertices and triangles, and an unbound one ends with empty tables.
void N3DMesh::AssignDominantNodes() {
    const size_t vertexCount = positions.size();
    const size_t triangles = indices.size() / 3;
    trianglesByNode.clear();
    if (weightMaps.empty()) {
        vertexDominantNodes.clear();
        triangleDominantNodes.clear();
        if (boundNode) {
            vertexDominantNodes.assign(vertexCount, boundNode);
            triangleDominantNodes.assign(triangles, boundNode);
            std::vector<int32_t>& all = trianglesByNode[boundNode];
            all.resize(triangles);
            for (size_t t = 0; t < triangles; ++t) all[t] = int32_t(t);
        }
        return;
    }
    vertexDominantNodes.assign(vertexCount, nullptr);
    std::vector<float> best(vertexCount, 0.0f);
    for (const N3DWeightMap* map : weightMaps) {
        if (!map || !map->node) continue;
        const size_t count = std::min(map->vertices.size(), map->weights.size());
        for (size_t k = 0; k < count; ++k) {
            const int32_t v = map->vertices[k];
            if (v < 0 || size_t(v) >= vertexCount) continue;
            // Single entries compete, not sums per node. The strict comparison keeps the earlier
            // map on a tie, and since best starts at 0, a vertex without a positive weight keeps a
            // null node.
            if (map->weights[k] > best[size_t(v)]) {
                best[size_t(v)] = map->weights[k];
                vertexDominantNodes[size_t(v)] = map->node;
            }
        }
    }
    triangleDominantNodes.assign(triangles, nullptr);
    for (size_t t = 0; t < triangles; ++t) {
        N3DNode* node = nullptr;
        float weight = 0.0f;
        bool first = true;
        for (size_t k = 0; k < 3; ++k) {
            const int32_t v = indices[3 * t + k];
            if (v < 0 || size_t(v) >= vertexCount) continue;
            // The corner with the strongest weight decides: 0.6, 0.9 and 0.9 pick the second
            // corner, as a tie does not replace it.
            if (first || best[size_t(v)] > weight) {
                node = vertexDominantNodes[size_t(v)];
                weight = best[size_t(v)];
                first = false;
            }
        }
        triangleDominantNodes[t] = node;
    }
    GroupWeightMapsByNode();
    for (size_t t = 0; t < triangles; ++t) {
        if (triangleDominantNodes[t]) trianglesByNode[triangleDominantNodes[t]].push_back(int32_t(t));
    }
}

// Leaves out as it was when no dominant nodes have been assigned; otherwise it gets one flag per
// triangle. Triangles without a dominant node stay 0.
void N3DMesh::MarkTrianglesOfNodes(const std::vector<N3DNode*>& nodeList, std::vector<uint8_t>& out) const {
    if (triangleDominantNodes.empty()) return;
    out.assign(triangleDominantNodes.size(), 0);
    for (const N3DNode* node : nodeList) {
        if (!node) continue;
        for (size_t t = 0; t < triangleDominantNodes.size(); ++t) {
            if (triangleDominantNodes[t] == node) out[t] = 1;
        }
    }
}

// Without reset, existing entries are kept and the weights are added on top of their normalised
// values.
bool CNodePerVertexList::Build(bool reset) {
    if (!mesh) return false;
    if (reset || entries.empty()) entries.assign(mesh->positions.size(), SVertexInfluence());
    for (const N3DWeightMap* map : mesh->weightMaps) {
        if (!map || !map->node) continue;
        const size_t count = std::min(map->vertices.size(), map->weights.size());
        for (size_t k = 0; k < count; ++k) {
            const int32_t v = map->vertices[k];
            const float w = map->weights[k];
            if (w == 0.0f || v < 0 || size_t(v) >= entries.size()) continue;
            SVertexInfluence& e = entries[size_t(v)];
            // Slots fill from the front without gaps, so the first empty one proves that the node
            // is not stored further on.
            int slot = 0;
            while (slot < 4 && e.nodes[slot] && e.nodes[slot] != map->node) ++slot;
            if (slot < 4) {
                if (e.nodes[slot]) {
                    e.weights[slot] += w;
                } else {
                    e.nodes[slot] = map->node;
                    e.weights[slot] = w;
                }
                continue;
            }
            // All four hold other nodes: the weakest one weaker than this influence gives way.
            int candidate = -1;
            // With 0.4, 0.3, 0.2 and 0.1 stored, a new 0.15 replaces the 0.1, and the sum of 1.05
            // is scaled back to 1 below. An equal weight displaces nothing.
            float smallest = w;
            for (int s = 0; s < 4; ++s) {
                if (e.weights[s] < smallest) {
                    candidate = s;
                    smallest = e.weights[s];
                }
            }
            if (candidate >= 0) {
                e.nodes[candidate] = map->node;
                e.weights[candidate] = w;
            }
        }
    }
    for (SVertexInfluence& e : entries) {
        float sum = 0.0f;
        for (int s = 0; s < 4; ++s) {
            if (e.nodes[s]) sum += e.weights[s];
        }
        // A vertex without influences keeps its zeros instead of being scaled by 1 / 0.
        if (sum == 0.0f) continue;
        const float scale = 1.0f / sum;
        for (int s = 0; s < 4; ++s) {
            if (e.nodes[s]) e.weights[s] *= scale;
        }
    }
    return true;
}

} // namespace N3DCore
