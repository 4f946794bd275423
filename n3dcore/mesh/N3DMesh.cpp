#include "n3dcore/mesh/N3DMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "framework/foundation/ZTDirectionSums.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTHashMix.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/mesh/N3DTexture.h"

namespace N3DCore {

using Imath::Box3f;
using Imath::M44f;
using Imath::V3f;

namespace {

constexpr double kPi = 3.141592653589793;

[[noreturn]] void ThrowBadIndex() { throw std::out_of_range("invalid vector<T> subscript"); }

// The three vertex indices of triangle t, each checked against the vertex count.
inline void TriangleCorners(const std::vector<int32_t>& corners, size_t t, size_t vertexCount, int32_t (&v)[3]) {
    for (int k = 0; k < 3; ++k) {
        v[k] = corners[3 * t + size_t(k)];
        if (v[k] < 0 || size_t(v[k]) >= vertexCount) ThrowBadIndex();
    }
}

inline V3f FaceNormal(const V3f& p0, const V3f& p1, const V3f& p2) { return ((p1 - p0) % (p2 - p0)).normalized(); }

// The angle between two edges; a degenerate edge gives 0 rather than NaN.
inline float EdgeAngle(const V3f& a, const V3f& b) {
    const double la = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
    const double lb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
    if (la == 0.0 || lb == 0.0) return 0.0f;
    const double c = (double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z) / (la * lb);
    return float(std::acos(std::clamp(c, -1.0, 1.0)));
}

inline void CornerAngles(const V3f& p0, const V3f& p1, const V3f& p2, float (&angle)[3]) {
    angle[0] = EdgeAngle(p1 - p0, p2 - p0);
    angle[1] = EdgeAngle(p0 - p1, p2 - p1);
    angle[2] = float(kPi - (double(angle[0]) + double(angle[1])));
}

} // namespace

N3DMesh::N3DMesh() : shapeManager(std::make_unique<N3DShapeManager>(this)) { influences.mesh = this; }

N3DMesh::~N3DMesh() {
    shapeManager.reset();
    DeleteWeightMaps();
    DeleteMaterials();
}

void N3DMesh::DeleteMaterials() {
    for (N3DMaterial* m : materials) delete m;
    materials.clear();
}

void N3DMesh::DeleteWeightMaps() {
    for (N3DWeightMap* w : weightMaps) delete w;
    weightMaps.clear();
}

std::unique_ptr<N3DMesh> N3DMesh::CopyConstruct(const N3DMesh& source) {
    auto mesh = std::make_unique<N3DMesh>();
    mesh->name = source.name;
    mesh->positions = source.positions;
    mesh->vertexNodeIndices = source.vertexNodeIndices;
    mesh->normals = source.normals;
    mesh->texCoords = source.texCoords;
    mesh->vertexNormals = source.vertexNormals;
    mesh->indices = source.indices;
    mesh->normalsPerVertex = source.normalsPerVertex;
    mesh->texCoordsPerVertex = source.texCoordsPerVertex;
    mesh->localMatrix = source.localMatrix;
    mesh->boundNodeName = source.boundNodeName;
    mesh->boundNodeId = source.boundNodeId;
    mesh->boundNode = source.boundNode;
    mesh->visible = source.visible;
    for (const N3DWeightMap* w : source.weightMaps) {
        if (!w) continue;
        auto* copy = new N3DWeightMap(*w);
        mesh->weightMaps.push_back(copy);
    }
    for (const N3DMaterial* m : source.materials) {
        if (!m) continue;
        auto* copy = new N3DMaterial;
        mesh->materials.push_back(copy);
        copy->CopyFrom(*m);
        for (int i = 0; i < 4; ++i) {
            if (N3DTexture* texture = copy->GetTextureInfo(i)->GetTexture()) texture->AddRef();
        }
    }
    if (source.shapeManager) {
        mesh->shapeManager->CopyShapesFrom(*source.shapeManager);
        mesh->shapeManager->mesh = mesh.get();
    }
    mesh->AssignDominantNodes();
    return mesh;
}

void N3DMesh::AddMaterial(N3DMaterial* material) {
    if (material) materials.push_back(material);
}

N3DMaterial* N3DMesh::FindMaterial(const N3DString& text) const {
    for (N3DMaterial* m : materials) {
        if (m && m->name.Equals(text)) return m;
    }
    return nullptr;
}

bool N3DMesh::HasMaterialTriangles() const {
    return std::any_of(materials.begin(), materials.end(),
                       [](const N3DMaterial* m) { return m && !m->triangles.empty(); });
}

void N3DMesh::BuildFlatNormals(bool force) {
    if (!force && !normals.empty()) return;
    normals.clear();
    normalsPerVertex = 0;
    normals.resize(indices.size());
    const size_t triangles = indices.size() / 3;
    for (size_t t = 0; t < triangles; ++t) {
        int32_t v[3];
        TriangleCorners(indices, t, positions.size(), v);
        const V3f n = FaceNormal(positions[size_t(v[0])], positions[size_t(v[1])], positions[size_t(v[2])]);
        normals[3 * t] = normals[3 * t + 1] = normals[3 * t + 2] = n;
    }
}

void N3DMesh::BuildNormals(bool force, float angleDegrees) {
    if (!force && !normals.empty()) return;
    ComputeCornerNormals(normals, positions, indices, angleDegrees);
    normalsPerVertex = 0;
}

namespace {

// Above this many corners at one vertex the corners are summed through a tree of their face normals
// instead of pair by pair: a fan, a cone's apex or a sphere's pole would otherwise cost the square of its
// corners.
constexpr size_t kPairwiseCorners = 64;

struct SNormalKey {
    uint32_t bits[3];
    bool operator==(const SNormalKey&) const = default;
};
struct SNormalKeyHash {
    size_t operator()(const SNormalKey& k) const noexcept {
        uint64_t h = 0;
        for (uint32_t b : k.bits) h = Zantor::HashMix(h, b);
        return size_t(h);
    }
};

SNormalKey KeyOf(const V3f& n) {
    SNormalKey k;
    std::memcpy(k.bits, &n.x, sizeof k.bits);
    return k;
}

bool IsFinite(const V3f& n) { return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z); }

// Whether face normal b lies within the crease angle of a: their dot product, taken in doubles (the
// products of floats exact), at or above the angle's cosine. Tight bounds either side of the threshold
// then leave almost no face to ask one by one.
bool WithinCrease(const V3f& a, const V3f& b, float threshold) {
    return double(a.x) * double(b.x) + double(a.y) * double(b.y) + double(a.z) * double(b.z) >= double(threshold);
}

// The corners of one crowded vertex: the contributions of those with a finite face normal in a tree of
// their normals, the others by distinct normal; each distinct face normal asks once for the sum of the
// contributions whose face normal is within the crease angle of it (its own corner's included).
class CCrowdedVertex {
public:
    // Throws std::bad_alloc.
    CCrowdedVertex(const int32_t* list, size_t count, const std::vector<V3f>& faceNormal,
                   const std::vector<V3f>& contribution, float threshold)
        : threshold_(threshold) {
        std::vector<Zantor::ZTDirectionSums::Member> members;
        members.reserve(count);
        std::unordered_map<SNormalKey, size_t, SNormalKeyHash> oddOf;
        for (size_t p = 0; p < count; ++p) {
            const size_t i = size_t(list[p]);
            const V3f n = faceNormal[i / 3], w = contribution[i];
            if (IsFinite(n)) {
                members.push_back({{n.x, n.y, n.z}, {w.x, w.y, w.z}});
                for (int a = 0; a < 3; ++a) finite_[a] += double(w[a]);
                continue;
            }
            const auto [it, added] = oddOf.try_emplace(KeyOf(n), odd_.size());
            if (added) odd_.push_back(SOdd{n, V3f(0.0f)});
            odd_[it->second].sum += w;
        }
        askBudget_ = kAskedPerMember * int64_t(members.size()) + kAskedAtLeast;
        tree_.Build(std::move(members));
    }

    // Throws ZTException when the vertex's questions asked more of its faces one by one than its budget
    // allows: faces crowded at the crease angle's very edge, which only a file made to cost does.
    V3f Sum(const V3f& fj) {
        const auto found = asked_.find(KeyOf(fj));
        if (found != asked_.end()) return found->second;
        const auto smooths = [&](const V3f& other) { return WithinCrease(other, fj, threshold_); };
        double sum[3] = {0, 0, 0};
        int64_t count = 0;
        if (fj == V3f(0.0f)) {
            // Every finite normal meets a zero one at a dot product of 0.
            if (0.0f >= threshold_) std::copy(finite_, finite_ + 3, sum);
        } else if (IsFinite(fj) && !std::isnan(threshold_)) {
            const double q[3] = {fj.x, fj.y, fj.z};
            // Either side of the threshold by far more than the rounding of a dot product in doubles.
            const double t = threshold_, inside = t + kMargin, outside = t - kMargin;
            const auto exact = [&](const double d[3]) { return smooths(V3f(float(d[0]), float(d[1]), float(d[2]))); };
            // At a cosine of 1 or -1 (crease angles of 0 and of a half turn, as a float cosine rounds them)
            // every near-flat fan and two-sided sheet meets within that band, face by face: there the tree's
            // own dot product, which is the rule, parts them at the threshold itself.
            askBudget_ -= std::fabs(threshold_) == 1.0f ? tree_.SumAtLeast(q, t, inside, outside, exact, sum, count)
                                                        : tree_.Sum(q, inside, outside, exact, sum, count);
            if (askBudget_ < 0)
                throw Zantor::ZTException(1, __FILE__, __LINE__, "faces crowded at the crease angle past the vertex's budget");
        }
        V3f total{float(sum[0]), float(sum[1]), float(sum[2])};
        for (const SOdd& o : odd_)
            if (smooths(o.normal)) total += o.sum;
        asked_.emplace(KeyOf(fj), total);
        return total;
    }

private:
    static constexpr double kMargin = 1e-12;
    static constexpr int64_t kAskedPerMember = 64;
    static constexpr int64_t kAskedAtLeast = 1 << 16;

    struct SOdd {
        V3f normal;
        V3f sum;
    };

    float threshold_;
    Zantor::ZTDirectionSums tree_;
    double finite_[3] = {0, 0, 0};
    std::vector<SOdd> odd_;
    std::unordered_map<SNormalKey, V3f, SNormalKeyHash> asked_;
    int64_t askBudget_ = 0;
};

} // namespace

void N3DMesh::ComputeCornerNormals(std::vector<V3f>& out, const std::vector<V3f>& points,
                                   const std::vector<int32_t>& corners, float angleDegrees) const {
    const float threshold = std::cos(angleDegrees * 3.1415927f / 180.0f);
    const size_t triangles = corners.size() / 3;
    const size_t cornerCount = triangles * 3;
    const size_t vertexCount = points.size();
    out.assign(corners.size(), V3f(0.0f));
    // Scratch kept per thread: a model loads many meshes, and fresh pages for each cost more than the work.
    thread_local std::vector<V3f> faceNormal, contribution;
    thread_local std::vector<float> angle;
    thread_local std::vector<int32_t> start, byVertex;
    faceNormal.resize(triangles);
    angle.resize(cornerCount);
    contribution.resize(cornerCount);
    // The corners grouped by vertex once, each group in ascending order.
    start.assign(vertexCount + 1, 0);
    for (size_t t = 0; t < triangles; ++t) {
        int32_t v[3];
        TriangleCorners(corners, t, vertexCount, v);
        const V3f &p0 = points[size_t(v[0])], &p1 = points[size_t(v[1])], &p2 = points[size_t(v[2])];
        faceNormal[t] = FaceNormal(p0, p1, p2);
        float a[3];
        CornerAngles(p0, p1, p2, a);
        for (int k = 0; k < 3; ++k) {
            const size_t c = 3 * t + size_t(k);
            angle[c] = a[k];
            contribution[c] = faceNormal[t] * a[k];
            ++start[size_t(v[k]) + 1];
        }
    }
    for (size_t v = 0; v < vertexCount; ++v) start[v + 1] += start[v];
    byVertex.resize(cornerCount);
    {
        thread_local std::vector<int32_t> fill;
        fill.assign(start.begin(), start.end() - 1);
        for (size_t c = 0; c < cornerCount; ++c) byVertex[size_t(fill[size_t(corners[c])]++)] = int32_t(c);
    }
    const auto finish = [&](size_t i, const V3f& sum) {
        const float len = sum.length();
        out[i] = len != 0.0f ? sum / len : faceNormal[i / 3];
    };
    for (size_t v = 0; v < vertexCount; ++v) {
        const int32_t* list = byVertex.data() + start[v];
        const size_t count = size_t(start[v + 1] - start[v]);
        if (count <= kPairwiseCorners) {
            for (size_t p = 0; p < count; ++p) {
                const size_t i = size_t(list[p]), j = i / 3;
                const V3f fj = faceNormal[j];
                V3f sum(0.0f);
                size_t q = 0;
                for (; q < count && size_t(list[q]) / 3 < j; ++q)
                    if (WithinCrease(faceNormal[size_t(list[q]) / 3], fj, threshold)) sum += contribution[size_t(list[q])];
                sum += contribution[i];
                for (size_t r = count; r-- > q && size_t(list[r]) / 3 > j;)
                    if (WithinCrease(faceNormal[size_t(list[r]) / 3], fj, threshold)) sum += contribution[size_t(list[r])];
                finish(i, sum);
            }
            continue;
        }
        CCrowdedVertex crowded(list, count, faceNormal, contribution, threshold);
        for (size_t p = 0; p < count; ++p) {
            const size_t i = size_t(list[p]);
            const V3f fj = faceNormal[i / 3];
            // A face outside its own crease angle (a zero normal) still takes its own corner.
            const V3f sum = crowded.Sum(fj);
            finish(i, WithinCrease(fj, fj, threshold) ? sum : sum + contribution[i]);
        }
    }
}

void N3DMesh::ComputeVertexNormals(std::vector<V3f>& out, const std::vector<V3f>& points,
                                   const std::vector<int32_t>& corners) const {
    if (points.size() != positions.size()) return;
    out.assign(points.size(), V3f(0.0f));
    const size_t triangles = corners.size() / 3;
    std::vector<V3f> faceNormal(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        int32_t v[3];
        TriangleCorners(corners, t, points.size(), v);
        const V3f &p0 = points[size_t(v[0])], &p1 = points[size_t(v[1])], &p2 = points[size_t(v[2])];
        faceNormal[t] = FaceNormal(p0, p1, p2);
        float a[3];
        CornerAngles(p0, p1, p2, a);
        for (int k = 0; k < 3; ++k) out[size_t(v[k])] += faceNormal[t] * a[k];
    }
    for (size_t t = 0; t < triangles; ++t) {
        for (int k = 0; k < 3; ++k) {
            V3f& n = out[size_t(corners[3 * t + size_t(k)])];
            if (n.length() != 0.0f) {
                n.normalize();
            } else {
                n = faceNormal[t];
            }
        }
    }
}

void N3DMesh::EnsureVertexNormals(bool force) {
    if (force || vertexNormals.empty()) ComputeVertexNormals(vertexNormals, positions, indices);
}

const std::vector<V3f>& N3DMesh::GetSmoothNormals() { return SourceVertexNormals(); }

M44f N3DMesh::GetWorldMatrix() const {
    if (!boundNode) return localMatrix;
    return localMatrix * boundNode->GetWorldTransformMatrix();
}

Box3f N3DMesh::GetBounds() {
    if (bounds.isEmpty()) {
        for (const V3f& p : SourcePositions()) bounds.extendBy(p);
    }
    return bounds;
}

Box3f N3DMesh::GetWorldBounds() {
    const M44f world = GetWorldMatrix();
    Box3f box;
    for (const V3f& p : GetCurrentPositions()) {
        V3f q;
        world.multVecMatrix(p, q);
        box.extendBy(q);
    }
    return box;
}

Box3f N3DMesh::GetNodeBounds(N3DNode* node) {
    Box3f box;
    if (!node) return box;
    M44f transform;
    const std::vector<V3f>* source = nullptr;
    if (boundNode) {
        if (node != boundNode) return box;
        source = &SourcePositions();
        transform = localMatrix;
    } else {
        source = &GetCurrentPositions();
        if (source->size() != positions.size() || source->size() != vertexDominantNodes.size()) return box;
        transform = localMatrix * node->GetWorldMatrix().inverse();
    }
    const size_t count = std::min(source->size(), vertexDominantNodes.size());
    if (boundNode && weightMaps.empty() && transform == M44f()) {
        // A rigid mesh as loaded: every vertex belongs to its node and no transform applies. min and max
        // skip a NaN as extendBy does, without a branch per point.
        // Four running boxes keep the comparisons of neighbouring points independent.
        const std::vector<V3f>& p = *source;
        Box3f part[4];
        const auto grow = [](Box3f& b, const V3f& q) {
            b.min = V3f(std::min(b.min.x, q.x), std::min(b.min.y, q.y), std::min(b.min.z, q.z));
            b.max = V3f(std::max(b.max.x, q.x), std::max(b.max.y, q.y), std::max(b.max.z, q.z));
        };
        size_t i = 0;
        for (; i + 4 <= count; i += 4) {
            for (size_t k = 0; k < 4; ++k) grow(part[k], p[i + k]);
        }
        for (; i < count; ++i) grow(part[0], p[i]);
        for (const Box3f& b : part) {
            if (b.isEmpty()) continue;
            grow(box, b.min);
            grow(box, b.max);
        }
        return box;
    }
    for (size_t i = 0; i < count; ++i) {
        if (vertexDominantNodes[i] != node) continue;
        V3f q;
        transform.multVecMatrix((*source)[i], q);
        box.extendBy(q);
    }
    return box;
}

const std::vector<V3f>& N3DMesh::Source(const std::vector<V3f>& (N3DShapeManager::*morphed)(bool),
                                        const std::vector<V3f>& stored) {
    if (HasMorphedShapes()) {
        const std::vector<V3f>& list = ((*shapeManager).*morphed)(true);
        if (!list.empty()) return list;
    }
    return stored;
}

const std::vector<V3f>& N3DMesh::SourcePositions() { return Source(&N3DShapeManager::GetPositions, positions); }
const std::vector<V3f>& N3DMesh::SourceNormals() { return Source(&N3DShapeManager::GetNormals, normals); }
const std::vector<V3f>& N3DMesh::SourceVertexNormals() {
    return Source(&N3DShapeManager::GetDirections, vertexNormals);
}

} // namespace N3DCore
