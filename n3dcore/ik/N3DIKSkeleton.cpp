/*
 * Carries poses between scene nodes and solver bodies, and walks the graph the bodies form. World
 * matrices are read from the nodes into the bodies, copied into a working set, and written back as
 * local matrices or rotations. Vectors are rows, so translation sits in row 3 and a world matrix
 * is local times parent. The root body differs from the rest: its parent lies outside the
 * skeleton, so that parent's matrix is kept in the skeleton itself. The walks rely on the next and
 * mate links and stop on a null link.
 */
#include "n3dcore/ik/N3DIKSkeleton.h"

#include <algorithm>

#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKMatrix.h"
#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

using Imath::M44d;
using Imath::M44f;
using Imath::V3d;
using Imath::V3f;

namespace {

M44f RotationOf(const M44f& m) {
    M44f r = m;
    r[3][0] = r[3][1] = r[3][2] = 0.0f;
    r[0][3] = r[1][3] = r[2][3] = 0.0f;
    r[3][3] = 1.0f;
    return r;
}

// The inverse of a rigid transform: the rotation transposed, the translation -t times it.
M44f RigidInverse(const M44f& m) {
    M44f out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = m[j][i];
    // Uses the rows transposed above, so it must come after them. The transpose is an inverse only
    // for rows of unit length at right angles. With rows (0,1,0), (-1,0,0), (0,0,1) and
    // translation (5,0,0), the result's translation is (0,5,0).
    for (int j = 0; j < 3; ++j) out[3][j] = -(m[3][0] * out[0][j] + m[3][1] * out[1][j] + m[3][2] * out[2][j]);
    out[0][3] = out[1][3] = out[2][3] = 0.0f;
    out[3][3] = 1.0f;
    return out;
}

} // namespace

// The output comes first here but last in the call.
void MultiplyAffine(M44f& out, const M44f& a, const M44f& b) { N3DIKMulMatrixF(a, b, out); }

V3d TransformVectorDouble(const V3d& v, const M44d& m) {
    return V3d(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
               v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}

// ---- Hjoints ----

V3f N3DIKHjoint::GetWorldPosition(const M44f& bodyMatrix) const {
    if (!body) return V3f(0.0f, 0.0f, 0.0f);
    // Only the rotation part of the reference matrix is used; its translation plays no part.
    const M44f& ref = body->referenceMatrix;
    // Into the body's own frame (times the reference rotation transposed), then out through bodyMatrix.
    V3f local;
    for (int j = 0; j < 3; ++j) local[j] = position.x * ref[j][0] + position.y * ref[j][1] + position.z * ref[j][2];
    V3f out;
    for (int j = 0; j < 3; ++j)
        out[j] = local.x * bodyMatrix[0][j] + local.y * bodyMatrix[1][j] + local.z * bodyMatrix[2][j] + bodyMatrix[3][j];
    return out;
}

V3d N3DIKHjoint::GetWorldPositionDouble(const M44d& bodyMatrix) const {
    if (!body) return V3d(0.0, 0.0, 0.0);
    const M44f& ref = body->referenceMatrix;
    V3d local;
    for (int j = 0; j < 3; ++j)
        local[j] = double(position.x) * ref[j][0] + double(position.y) * ref[j][1] + double(position.z) * ref[j][2];
    // The translation is added separately, because TransformVectorDouble applies the rotation part
    // alone.
    return TransformVectorDouble(local, bodyMatrix) + V3d(bodyMatrix[3][0], bodyMatrix[3][1], bodyMatrix[3][2]);
}

float N3DIKHjoint::GetStiffness() const { return stiffnessSource ? stiffnessSource->rotstiffness : 0.0f; }

// ---- Body matrices ----

N3DIKBodyMatrix::N3DIKBodyMatrix(N3DIKBody* b) : body(b) {
    if (b && b->node) matrix = b->worldMatrix;
}

void N3DIKBodyMatrix::Refresh() {
    // Copies what the body has stored and does not ask the node; after a scene change
    // RefreshMatrix has to run first.
    if (body) matrix = body->worldMatrix;
}

// ---- Bodies ----

bool N3DIKBody::RefreshMatrix() {
    if (!node || !skeleton) return false;
    worldMatrix = node->GetWorldMatrix();
    // GetParentMatrix and ApplyWorldMatrix read this stored copy for the root. A root node without
    // a parent leaves the earlier value in place.
    if (skeleton->rootBody == this && node->GetParent()) skeleton->rootParentMatrix = node->GetParent()->GetWorldMatrix();
    return true;
}

bool N3DIKBody::GetParentBody(N3DIKBody** out) const {
    if (!out || !node || !skeleton) return false;
    *out = nullptr;
    // True with null means the root, false means no parent body was found, so callers have to
    // check both the result and the pointer.
    if (skeleton->rootBody == this) return true;
    N3DNode* parent = node->GetParent();
    if (!parent) return false;
    *out = skeleton->FindBody(parent);
    return *out != nullptr;
}

const M44f* N3DIKBody::GetParentMatrix() const {
    if (!node || !skeleton) return nullptr;
    if (skeleton->rootBody == this) return &skeleton->rootParentMatrix;
    N3DIKBody* parent = node->GetParent() ? skeleton->FindBody(node->GetParent()) : nullptr;
    return parent ? &parent->worldMatrix : nullptr;
}

bool N3DIKBody::ApplyWorldMatrix(const M44f* world, const N3DIKBodyMatrixIndex& workingSet) {
    if (!node || !skeleton || !world) return false;
    if (skeleton->rootBody == this) {
        M44f local;
        // The root gets its full local matrix, translation included: a world translation of
        // (12,0,0) under an unrotated parent at (10,0,0) gives (2,0,0).
        MultiplyAffine(local, *world, RigidInverse(skeleton->rootParentMatrix));
        node->SetLocalMatrix(local);
        return true;
    }
    N3DIKBody* parent = nullptr;
    if (!GetParentBody(&parent) || !parent) return false;
    // The parent's matrix comes from the working set, not from its stored worldMatrix, which may
    // still hold the pose before the solve. A parent missing from the set leaves the node
    // unchanged.
    const auto it = workingSet.find(parent);
    if (it == workingSet.end() || !it->second) return false;
    const M44f parentRotation = RotationOf(it->second->matrix);
    M44f local;
    // Only rotation is written, so the node keeps its own offset. World 50 degrees under a parent
    // at 30 degrees about the same axis gives a local 20.
    MultiplyAffine(local, RotationOf(*world), parentRotation.transposed());
    node->SetRotationFromMatrix44(local);
    return true;
}

// ---- Skeletons ----

N3DIKSkeleton::~N3DIKSkeleton() = default;

N3DIKBody* N3DIKSkeleton::FindBody(N3DNode* node) const {
    if (!node) return nullptr;
    const auto it = bodies.find(node);
    return it == bodies.end() ? nullptr : it->second;
}

void N3DIKSkeleton::SetParentMatrix(const float* sixteen) {
    // Reads sixteen floats row by row, so elements 12 to 14 are the translation. Refreshing a root
    // body whose node has a parent overwrites them.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) rootParentMatrix[i][j] = sixteen[i * 4 + j];
}

N3DIKBody* N3DIKSkeleton::CreateBody(N3DNode* node) {
    // Held by pointer, so the addresses given out stay valid while the vector grows.
    m_bodies.push_back(std::make_unique<N3DIKBody>());
    N3DIKBody* b = m_bodies.back().get();
    b->skeleton = this;
    b->node = node;
    if (node) bodies.emplace(node, b);
    return b;
}

N3DIKHjoint* N3DIKSkeleton::CreateHjoint(N3DIKBody* body) {
    m_hjoints.push_back(std::make_unique<N3DIKHjoint>());
    // Only the body is set; next, mate and the body's firstHjoint are left to the builder, and a
    // walk from the body starts at firstHjoint.
    m_hjoints.back()->body = body;
    return m_hjoints.back().get();
}

// ---- Walks ----

N3DIKHjointIterator::N3DIKHjointIterator(const N3DIKBody* body) {
    // The iterator already stands on the first hjoint: read GetCurrent before calling Next, or
    // that one is missed.
    m_start = m_current = body ? body->firstHjoint : nullptr;
}

N3DIKHjointIterator::~N3DIKHjointIterator() { m_start = m_current = nullptr; }

N3DIKHjoint* N3DIKHjointIterator::PeekNext() const {
    if (!m_current || !m_current->next) return nullptr;
    N3DIKHjoint* h = m_current->next->mate;
    return h == m_start ? nullptr : h;
}

bool N3DIKHjointIterator::HasNext() const { return PeekNext() != nullptr; }

N3DIKHjoint* N3DIKHjointIterator::Next() {
    if (!m_current) return nullptr;
    // next leads to the far end of the following connection, and its mate is back on this body.
    // With hjoints a and b round a body, a's next is b's mate, which gives b; from b the step
    // gives a, the start, and the walk ends.
    m_current = m_current->next ? m_current->next->mate : nullptr;
    if (m_current == m_start) m_current = nullptr;
    return m_current;
}

N3DIKWallFollowHjointIterator::N3DIKWallFollowHjointIterator(N3DIKHjoint* h) {
    if (h && h->body) m_start = m_current = h;
}

N3DIKHjoint* N3DIKWallFollowHjointIterator::Next() {
    if (!m_current) return nullptr;
    // Resume can set a current hjoint on a walk that has no start; such a walk ends here.
    if (!m_start) {
        m_current = nullptr;
        return nullptr;
    }
    m_current = m_current->next;
    if (!m_current) return nullptr;
    if (m_current->body && m_current != m_start) return m_current;
    m_current = nullptr;
    return nullptr;
}

N3DIKWallFollowBodyIterator::N3DIKWallFollowBodyIterator(const N3DIKBody* body) {
    if (body && body->firstHjoint) {
        m_start = m_current = body->firstHjoint;
        m_bodies.insert(m_start->body);
    }
}

N3DIKHjoint* N3DIKWallFollowBodyIterator::Next() {
    if (!m_current) return nullptr;
    if (!m_start) {
        m_current = nullptr;
        return nullptr;
    }
    // Passes over hjoints of bodies already met. In a chain A-B-C started at A, the walk returns
    // an hjoint of B, then one of C, skips B's second hjoint and ends back at the start.
    for (N3DIKHjoint* x = m_current->next;; x = x->next) {
        if (!x || !x->body || x == m_start) {
            m_current = nullptr;
            return nullptr;
        }
        if (m_bodies.insert(x->body).second) {
            m_current = x;
            return x;
        }
    }
}

// ---- Skeleton manager ----

N3DIKSkeletonManager* N3DIKSkeletonManager::GetInstance(N3DIKContext* owner) {
    return IKManagerInstance(&N3DIKContext::skeletonManager, owner);
}

int32_t N3DIKSkeletonManager::CountBodies(N3DNode* node) const {
    if (!node) return 0;
    int32_t n = 0;
    for (const N3DIKSkeleton* s : skeletons)
        if (s && s->bodies.count(node)) ++n;
    return n;
}

N3DIKBody* N3DIKSkeletonManager::FindBody(N3DNode* node, int32_t n) const {
    if (!node || n < 0) return nullptr;
    for (const N3DIKSkeleton* s : skeletons) {
        N3DIKBody* b = s ? s->FindBody(node) : nullptr;
        // Skeletons without the node use up no index: if only the second and third hold it, n = 1
        // gives the third's body.
        if (b && n-- == 0) return b;
    }
    return nullptr;
}

} // namespace N3DCore
