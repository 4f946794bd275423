/*
 * Carries the motion of a simulated skirt net over to mesh vertices, in three stages.
 * BuildSkirtVertexMap records the world position and normal of the listed faces' vertices,
 * CreateMeshFilter asks the net for a binding for each record, and Deform overwrites the bound
 * vertices in the output of the preceding filter. The first two stages run at setup and the last
 * at each deform, so the records must exist before a filter is made. Work is done in double and
 * narrowed to float only when a vertex is written.
 */
#include "velkor/physics/VKCSkirtDeformFilter.h"

#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKIVertexArray.h"
#include "velkor/physics/VKCSkirtNet.h"
#include "velkor/physics/VKCSkirtPlacement.h"

namespace Velkor {

namespace {

// v + 2w(u x v) + 2u x (u x v) for a unit q = (w, u).
V3d TurnBySkirtRotation(const Quatd& q, const V3d& v) {
    // The cross product is used twice, so it is kept. For a half turn about z, w = 0 and u = (0,
    // 0, 1): v = (1, 0, 0) gives uv = (0, 1, 0), u x uv = (-1, 0, 0) and the result (-1, 0, 0).
    const V3d uv = q.v.cross(v);
    return v + uv * (2.0 * q.r) + q.v.cross(uv) * 2.0;
}

// Below this 1 + cos of the angle the two normals count as opposite and take the quaternion's half turn.
constexpr double kOppositeLimit = 1e-6;

// The shortest turn carrying unit a onto unit b, applied to v and w: the turn of the quaternion between
// the two directions, without building it.
struct VKDShortestTurn {
    // Left unnormalised: for unit inputs its length is the sine of the angle, which the formula in
    // Apply relies on.
    V3d axis;
    double cosine;
    Quatd fallback;
    bool opposite;

    // Members are initialised in the order they are declared, so cosine has to stay declared
    // before opposite, which reads it. Both inputs must be of unit length. If either is zero, axis
    // and cosine are both zero and Apply returns (0, 0, 0).
    VKDShortestTurn(const V3d& a, const V3d& b)
        : axis(a.cross(b)), cosine(a.dot(b)), opposite(1.0 + cosine < kOppositeLimit) {
        if (opposite) fallback.setRotation(a, b);
    }
    V3d Apply(const V3d& v) const {
        if (opposite) return TurnBySkirtRotation(fallback, v);
        // Turning x onto y gives axis (0, 0, 1) and cosine 0: v = (1, 0, 0) becomes axis x v = (0,
        // 1, 0), while v = (0, 0, 1) comes only from the last term and stays as it is. The
        // division is why nearly opposite normals branch off above, where 1 + cosine approaches
        // zero.
        return v * cosine + axis.cross(v) + axis * (axis.dot(v) / (1.0 + cosine));
    }
};

// p M for a matrix whose last column is (0, 0, 0, 1).
V3d AffinePoint(const M44d& m, const V3d& p) {
    // Points are row vectors, so the translation sits in row 3. The fourth component is not
    // computed, so a caller has to check the last column first, as Deform does.
    return V3d(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
               p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
               p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
}

Imath::V3f SkirtToFloat(const V3d& v) { return Imath::V3f(float(v.x), float(v.y), float(v.z)); }

} // namespace

// The rest normal is looked up once here. Without an element it stays zero and is not used, since
// Evaluate returns before reaching it.
VKCSkirtMeshVertex::VKCSkirtMeshVertex(const std::shared_ptr<VKCSkirtNetElem>& element, double s, double t,
                                       const V3d& offset, const V3d& normal)
    : m_element(element), m_s(s), m_t(t), m_offset(offset), m_normal(normal),
      m_restNormal(element ? element->RestNormalAt(s, t) : V3d(0, 0, 0)) {}

void VKCSkirtMeshVertex::Evaluate(V3d& position, V3d& normal) const {
    if (!m_element) {
        position = normal = V3d(0, 0, 0);
        return;
    }
    // Only the change of normal turns the offset: where rest and current normal agree, the vertex
    // simply moves along with its surface point.
    const VKDShortestTurn turn(m_restNormal, m_element->CurrentNormalAt(m_s, m_t));
    // With a rest normal along x, a current normal along y, offset (0.1, 0, 0) and surface point
    // (2, 3, 0), the offset turns to (0, 0.1, 0) and the vertex lands at (2, 3.1, 0).
    position = turn.Apply(m_offset) + m_element->EvaluateCurrent(m_s, m_t);
    normal = turn.Apply(m_normal);
}

// Runs the whole of Evaluate and drops the normal; a caller that needs both should call Evaluate
// once.
V3d VKCSkirtMeshVertex::GetPosition() const {
    V3d position, normal;
    Evaluate(position, normal);
    return position;
}

V3d VKCSkirtMeshVertex::GetNormal() const {
    V3d position, normal;
    Evaluate(position, normal);
    return normal;
}

std::shared_ptr<VKCSkirtMeshVertex> CreateSkirtMeshVertex(const std::shared_ptr<VKCSkirtNetElem>& element, double s,
                                                          double t, const V3d& offset, const V3d& normal) {
    return std::make_shared<VKCSkirtMeshVertex>(element, s, t, offset, normal);
}

void VKCSkirtMeshDeformFilter::Deform(VKDVertexData& output) {
    output.positions.clear();
    output.normals.clear();
    // The filter does not keep its mesh alive; the locked pointer holds it for the length of this
    // call.
    const auto mesh = m_mesh.lock();
    if (!m_input || !mesh) return;
    const M44d inverse = InverseOrIdentity(mesh->GetLocation().ToMatrix());
    M44d carry = inverse;
    if (m_frame) {
        // A new M44d is the identity, so setting three diagonal entries makes a pure scale. It
        // acts after the inverse: with the mesh moved by (0, 0, 2) and a scale of 0.5, (0, 0, 4)
        // goes to (0, 0, 2) and then (0, 0, 1).
        M44d scale;
        scale[0][0] = scale[1][1] = scale[2][2] = m_frame->GetScale();
        carry = inverse * scale;
    }
    // A last column of (0, 0, 0, 1) divides by exactly 1: the division is left out.
    const bool affine = carry[0][3] == 0.0 && carry[1][3] == 0.0 && carry[2][3] == 0.0 && carry[3][3] == 1.0;
    // Fills the output with the source's vertices first, since the loop overwrites only bound ones
    // and the count below depends on the sizes it returns.
    m_input->GetOutput(output);
    // The smallest of the four sizes keeps each index below in range. A source that gives no
    // normals makes it 0, and its positions pass through unchanged.
    const size_t count = std::min({size_t(GetVertexCount()), m_bindings.size(), output.positions.size(),
                                   output.normals.size()});
    for (size_t i = 0; i < count; ++i) {
        const auto& binding = m_bindings[i];
        if (!binding) continue;
        V3d skirtPosition, skirtNormal, position, normal;
        binding->Evaluate(skirtPosition, skirtNormal);
        if (affine)
            position = AffinePoint(carry, skirtPosition);
        else
            carry.multVecMatrix(skirtPosition, position);
        // Takes the inverse without the scale, so the frame's scale does not change the normal's
        // length; multDirMatrix leaves out the translation.
        inverse.multDirMatrix(skirtNormal, normal);
        output.positions[i] = SkirtToFloat(position);
        output.normals[i] = SkirtToFloat(normal);
    }
}

std::shared_ptr<VKCSkirtMeshVertex> VKCSkirtMeshDeformFilter::GetBinding(uint32_t index) const {
    return index < m_bindings.size() ? m_bindings[index] : nullptr;
}

void VKCSkirtMeshDeformFilter::SetBinding(uint32_t index, const std::shared_ptr<VKCSkirtMeshVertex>& binding) {
    if (index < m_bindings.size()) m_bindings[index] = binding;
}

std::shared_ptr<VKCSkirtMeshDeformFilter> CreateSkirtMeshDeformFilter(uint32_t vertexCount,
                                                                      const std::shared_ptr<VKIMesh>& mesh,
                                                                      const std::shared_ptr<VKCSkirtPlacement>& frame) {
    return std::make_shared<VKCSkirtMeshDeformFilter>(vertexCount, mesh, frame);
}

std::shared_ptr<VKIMeshDeformFilter> VKCSkirtDeformFilter::CreateMeshFilter(const std::shared_ptr<VKIMesh>& mesh) {
    if (!mesh) return nullptr;
    auto filter = CreateSkirtMeshDeformFilter(uint32_t(std::max(mesh->GetVertexCount(), 0)), mesh, m_frame);
    const auto found = m_vertices.find(mesh.get());
    // A mesh with no records, or a missing net, still gets a filter; with no bindings it passes
    // its source through.
    if (found == m_vertices.end() || !m_net) return filter;
    const std::vector<VKDSkirtVertexRecord> records = found->second;
    for (const auto& record : records) {
        const uint32_t index = uint32_t(record.index);
        // The first binding for an index wins, which also spares a second search of the net.
        if (filter->GetBinding(index)) continue;
        // A vertex for which the net finds no binding stays unbound and keeps its source position.
        if (auto binding = m_net->FindBinding(record.position, record.normal)) filter->SetBinding(index, binding);
    }
    return filter;
}

VKDSkirtVertexMap BuildSkirtVertexMap(const std::shared_ptr<VKIDeformItem>& item,
                                      const std::vector<VKDSkirtPresetFaceArray>& faceArrays) {
    VKDSkirtVertexMap map;
    if (!item) return map;
    const auto meshes = item->GetMeshes();
    for (const auto& faceArray : faceArrays) {
        std::shared_ptr<VKIMesh> mesh;
        for (const auto& candidate : meshes)
            if (candidate && candidate->GetName().Equals(faceArray.belongMeshName)) {
                mesh = candidate;
                break;
            }
        if (!mesh) continue;
        // Records are kept in world space so that vertices of differently placed meshes can be
        // matched against one net.
        const M44d world = mesh->GetWorldLocation().ToMatrix();
        const uint32_t count = uint32_t(std::max(mesh->GetVertexCount(), 0));
        const auto vertices = mesh->GetVertexArray();
        const auto faces = mesh->GetFaceArray();
        std::vector<VKDSkirtVertexRecord> records;
        if (vertices && faces) {
            const auto& positions = vertices->GetPositions();
            const auto& normals = vertices->GetNormals();
            // Neighbouring faces share vertices: faces (0, 1, 2) and (2, 1, 3) yield four records,
            // not six.
            std::vector<bool> taken(count, false);
            for (const uint32_t faceIndex : faceArray.GetIndices()) {
                const VKDFaceData face = faces->GetFace(int32_t(faceIndex));
                for (uint32_t k = 0; k < face.GetVertexCount(); ++k) {
                    const uint32_t i = face.GetIndex(k);
                    // The count test has to come first, because taken has only count entries. The
                    // position array is tested separately, as it may be shorter than the count.
                    if (i >= count || taken[i] || i >= positions.size()) continue;
                    taken[i] = true;
                    VKDSkirtVertexRecord record;
                    record.index = int32_t(i);
                    const Imath::V3f& p = positions[i];
                    world.multVecMatrix(V3d(p.x, p.y, p.z), record.position);
                    // A vertex beyond the normal array is still recorded, with the zero normal it
                    // was created with.
                    if (i < normals.size()) {
                        const Imath::V3f& n = normals[i];
                        world.multDirMatrix(V3d(n.x, n.y, n.z), record.normal);
                    }
                    records.push_back(record);
                }
            }
        }
        // A mesh that was found gets an entry even if its list is empty. The key is a bare pointer
        // and does not keep the mesh alive.
        map[mesh.get()] = records;
    }
    return map;
}

} // namespace Velkor
