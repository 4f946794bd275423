#include "n3dcore/scene/N3DNode.h"

#include <Imath/ImathBoxAlgo.h>
#include <Imath/ImathEuler.h>
#include <Imath/ImathMatrixAlgo.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "n3dcore/scene/N3DNodeWalk.h"

namespace N3DCore {

namespace {

M44f Widen(const M33f& m) {
    return M44f(m[0][0], m[0][1], m[0][2], 0.0f, m[1][0], m[1][1], m[1][2], 0.0f, m[2][0], m[2][1], m[2][2], 0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
}

M33f Narrow(const M44f& m) {
    return M33f(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

M33f Diagonal(const V3f& d) { return M33f(d.x, 0.0f, 0.0f, 0.0f, d.y, 0.0f, 0.0f, 0.0f, d.z); }

V3f DiagonalOf(const M33f& m) { return V3f(m[0][0], m[1][1], m[2][2]); }

// Below this share of the largest a singular value counts as zero: float elements carry no more.
constexpr double kPivotShare = 1e-6;

// The x of least length with x * m as near v as can be (row vectors): where m flattens an axis or a
// direction, x * m is the part of v that m spans, and x has no part in what m flattens. In double
// precision, through the singular values of m with each row made of unit length first, so that a parent
// far longer on one axis than on another still moves along the short one. False when x is no finite
// float.
bool SolveRowSystem(const M33f& m, const V3f& v, V3f& x) {
    // Column form: a y = v, column j of a the unit row j of m, and x[j] = y[j] / |row j|.
    double length[3];
    Imath::M33d a;
    for (int j = 0; j < 3; ++j) {
        const Imath::V3d row(m[j][0], m[j][1], m[j][2]);
        length[j] = row.length();
        if (!std::isfinite(length[j])) return false;
        for (int i = 0; i < 3; ++i) a[i][j] = length[j] > 0.0 ? row[i] / length[j] : 0.0;
    }
    // a = u diag(sigma) w^T.
    Imath::M33d u, w;
    Imath::V3d sigma;
    Imath::jacobiSVD(a, u, sigma, w);
    const double largest = std::max({std::fabs(sigma[0]), std::fabs(sigma[1]), std::fabs(sigma[2])});
    double y[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < 3; ++k) {
        if (!(std::fabs(sigma[k]) > largest * kPivotShare)) continue;
        double along = 0.0;
        for (int i = 0; i < 3; ++i) along += u[i][k] * double(v[i]);
        along /= sigma[k];
        for (int j = 0; j < 3; ++j) y[j] += w[j][k] * along;
    }
    for (int j = 0; j < 3; ++j) {
        const double value = length[j] > 0.0 ? y[j] / length[j] : 0.0;
        if (!(std::fabs(value) <= double(FLT_MAX))) return false;
        x[j] = float(value);
    }
    return true;
}

// Whether the matrix flattens some direction: its determinant is negligible beside the product of its
// rows' lengths (the volume they would span at right angles), in double precision.
bool IsFlattening(const M33f& m) {
    const Imath::M33d d(m);
    const double volume = Imath::V3d(d[0][0], d[0][1], d[0][2]).length() *
                          Imath::V3d(d[1][0], d[1][1], d[1][2]).length() *
                          Imath::V3d(d[2][0], d[2][1], d[2][2]).length();
    return !(std::fabs(d.determinant()) > volume * 1e-12);
}

} // namespace

M33f InverseOrIdentity(const M33f& m) {
    // Imath's inverse without exceptions gives the identity for a singular matrix.
    return m.inverse(false);
}

template <>
struct N3DNode::Pose<false> {
    static const V3f& Trans(const N3DNode& n) { return n.trans; }
    static const M33f& Scale(const N3DNode& n) { return n.scalematrix; }
    static const Quatf& Rot(const N3DNode& n) { return n.rotquat; }
    static bool Inherit(const N3DNode& n) { return n.inheritrotation; }
    static const V3f& Pivot(const N3DNode& n) { return n.pivot; }
    static PoseCache& Cache(N3DNode& n) { return n.m_cache; }
    static constexpr int kShift = 0;
};

template <>
struct N3DNode::Pose<true> {
    static const V3f& Trans(const N3DNode& n) { return n.initialtrans; }
    static const M33f& Scale(const N3DNode& n) { return n.initialscalematrix; }
    static const Quatf& Rot(const N3DNode& n) { return n.initialrotquat; }
    static bool Inherit(const N3DNode& n) { return n.initialinheritrotation; }
    static const V3f& Pivot(const N3DNode& n) { return n.initialpivot; }
    static PoseCache& Cache(N3DNode& n) { return n.m_initialCache; }
    static constexpr int kShift = kInitial;
};

N3DNode::N3DNode() {
    bounds.makeEmpty();
    CopyCurrentToInitial();
    ResetJointLimits();
}

N3DNode::ResultBuffers& N3DNode::Results() {
    if (!m_results) m_results = std::make_unique<ResultBuffers>();
    return *m_results;
}

namespace {

// Readies a value on the ancestors that lack it, from the highest of them down to the parent, so that the
// node's own computation finds its parent's at hand: a deep chain is never recursed.
template <class Lacks, class Fill>
__attribute__((noinline)) void FillAncestorPath(N3DNode* parent, Lacks lacks, Fill fill) {
    std::vector<N3DNode*> path;
    for (N3DNode* up = parent; up && lacks(*up); up = up->GetParent()) path.push_back(up);
    for (auto it = path.rbegin(); it != path.rend(); ++it) fill(**it);
}

template <class Lacks, class Fill>
inline void FillAncestors(N3DNode* parent, Lacks lacks, Fill fill) {
    if (parent && lacks(*parent)) [[unlikely]]
        FillAncestorPath(parent, lacks, fill);
}

} // namespace

N3DNode::~N3DNode() {
    // The subtree is taken apart here, each node emptied before it is deleted: a deep chain deleted one
    // destructor inside the next would run out of stack.
    std::vector<N3DNode*> pending;
    pending.swap(children);
    while (!pending.empty()) {
        N3DNode* node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->children.begin(), node->children.end());
        node->children.clear();
        delete node;
    }
}

// ---- Derived values ----

#define QV_CACHED(Type, Name, bit, field)                                                                    \
    template <bool I>                                                                                        \
    inline __attribute__((always_inline)) const Type& N3DNode::Name() {                                      \
        if (m_valid & uint16_t(bit << Pose<I>::kShift)) return Pose<I>::Cache(*this).field;                  \
        return Compute##Name<I>();                                                                           \
    }
QV_CACHED(M33f, LocalRot, kLocalRot, localRot)
QV_CACHED(M33f, ParentScaledRot, kParentScaledRot, parentScaledRot)
QV_CACHED(M33f, RotChain, kRotChain, rotChain)
QV_CACHED(V3f, ParentOffset, kParentOffset, parentOffset)
QV_CACHED(V3f, WorldPos, kWorldPos, worldPos)
#undef QV_CACHED

// A non-inheriting node's world rotation is its rotation chain.
template <bool I>
inline __attribute__((always_inline)) const M33f& N3DNode::WorldRot() {
    if (!Pose<I>::Inherit(*this)) return RotChain<I>();
    if (m_valid & uint16_t(kWorldRot << Pose<I>::kShift)) return Pose<I>::Cache(*this).worldRot;
    return ComputeWorldRot<I>();
}

template <bool I>
const M33f& N3DNode::ComputeLocalRot() {
    using P = Pose<I>;
    PoseCache& c = P::Cache(*this);
    c.localRot = P::Rot(*this).toMatrix33();
    m_valid |= uint16_t(kLocalRot << P::kShift);
    return c.localRot;
}

template <bool I>
const M33f& N3DNode::ComputeParentScaledRot() {
    using P = Pose<I>;
    PoseCache& c = P::Cache(*this);
    c.parentScaledRot = parent ? LocalRot<I>() * P::Scale(*parent) : LocalRot<I>();
    m_valid |= uint16_t(kParentScaledRot << P::kShift);
    return c.parentScaledRot;
}

void N3DNode::MarkHeldUpward() {
    for (N3DNode* node = this; node && !(node->m_valid & kHeld); node = node->parent) node->m_valid |= kHeld;
}

template <bool I>
const M33f& N3DNode::ComputeRotChain() {
    using P = Pose<I>;
    constexpr uint16_t bit = uint16_t(kRotChain << P::kShift);
    FillAncestors(parent, [](N3DNode& n) { return !(n.m_valid & bit); }, [](N3DNode& n) { n.RotChain<I>(); });
    MarkHeld();
    PoseCache& c = P::Cache(*this);
    c.rotChain = parent ? LocalRot<I>() * parent->RotChain<I>() : LocalRot<I>();
    m_valid |= uint16_t(kRotChain << P::kShift);
    return c.rotChain;
}

template <bool I>
const M33f& N3DNode::ComputeWorldRot() {
    using P = Pose<I>;
    constexpr uint16_t bit = uint16_t(kWorldRot << P::kShift);
    // A node that does not inherit ends the walk: its world rotation is its chain, readied on its own.
    FillAncestors(
        parent, [](N3DNode& n) { return P::Inherit(n) && !(n.m_valid & bit); }, [](N3DNode& n) { n.WorldRot<I>(); });
    MarkHeld();
    PoseCache& c = P::Cache(*this);
    c.worldRot = parent ? ParentScaledRot<I>() * parent->WorldRot<I>() : ParentScaledRot<I>();
    m_valid |= uint16_t(kWorldRot << P::kShift);
    return c.worldRot;
}

template <bool I>
const V3f& N3DNode::ComputeParentOffset() {
    using P = Pose<I>;
    MarkHeld();
    PoseCache& c = P::Cache(*this);
    if (parent) {
        // The parent's world transform holds this product already when it is valid.
        M33f linear;
        if (!I && (parent->m_valid & kWorldTransform)) {
            linear = Narrow(parent->m_worldTransform);
        } else {
            linear = P::Scale(*parent) * parent->WorldRot<I>();
        }
        c.parentOffset = (P::Trans(*this) - P::Pivot(*parent)) * linear;
    } else {
        c.parentOffset = P::Trans(*this);
    }
    m_valid |= uint16_t(kParentOffset << P::kShift);
    return c.parentOffset;
}

template <bool I>
const V3f& N3DNode::ComputeWorldPos() {
    using P = Pose<I>;
    constexpr uint16_t bit = uint16_t(kWorldPos << P::kShift);
    FillAncestors(parent, [](N3DNode& n) { return !(n.m_valid & bit); }, [](N3DNode& n) { n.WorldPos<I>(); });
    MarkHeld();
    PoseCache& c = P::Cache(*this);
    c.worldPos = parent ? ParentOffset<I>() + parent->WorldPos<I>() : ParentOffset<I>();
    m_valid |= uint16_t(kWorldPos << P::kShift);
    return c.worldPos;
}

template <bool I>
const M44f& N3DNode::WorldMatrix(M44f& out) {
    out = Widen(WorldRot<I>());
    const V3f& p = WorldPos<I>();
    out[3][0] = p.x;
    out[3][1] = p.y;
    out[3][2] = p.z;
    return out;
}

template <bool I>
const M44f& N3DNode::LocalMatrix(M44f& out) {
    using P = Pose<I>;
    M44f toPivot, toTrans;
    toPivot.setTranslation(-P::Pivot(*this));
    toTrans.setTranslation(P::Trans(*this));
    out = toPivot * Widen(P::Scale(*this)) * P::Rot(*this).toMatrix44() * toTrans;
    return out;
}

template <bool I>
V3f& N3DNode::ScaledTranslation(V3f& out) const {
    using P = Pose<I>;
    out = parent ? P::Trans(*this) * P::Scale(*parent) : P::Trans(*this);
    return out;
}

const M33f& N3DNode::GetLocalRotationMatrix() { return LocalRot<false>(); }
const M33f& N3DNode::GetInitialLocalRotationMatrix() { return LocalRot<true>(); }
M33f& N3DNode::GetLocalRotationMatrixCopy(M33f& out) {
    out = LocalRot<false>();
    return out;
}
M44f& N3DNode::GetLocalRotationMatrix44(M44f& out) {
    out = Widen(LocalRot<false>());
    return out;
}
const M33f& N3DNode::GetParentScaledRotation() { return ParentScaledRot<false>(); }
const M33f& N3DNode::GetInitialParentScaledRotation() { return ParentScaledRot<true>(); }
const M33f& N3DNode::GetRotationChain() { return RotChain<false>(); }
const M33f& N3DNode::GetInitialRotationChain() { return RotChain<true>(); }
const M33f& N3DNode::GetWorldRotation() { return WorldRot<false>(); }
const M33f& N3DNode::GetInitialWorldRotation() { return WorldRot<true>(); }
M33f& N3DNode::GetWorldRotationCopy(M33f& out) {
    out = WorldRot<false>();
    return out;
}
const V3f& N3DNode::GetParentOffset() { return ParentOffset<false>(); }
const V3f& N3DNode::GetInitialParentOffset() { return ParentOffset<true>(); }
const V3f& N3DNode::GetWorldPosition() { return WorldPos<false>(); }
const V3f& N3DNode::GetInitialWorldPosition() { return WorldPos<true>(); }
const M44f& N3DNode::GetWorldMatrix() { return WorldMatrix<false>(Results().worldMatrix); }
const M44f& N3DNode::GetInitialWorldMatrix() { return WorldMatrix<true>(Results().initialWorldMatrix); }
const M44f& N3DNode::GetLocalMatrix() { return LocalMatrix<false>(Results().localMatrix); }
const M44f& N3DNode::GetInitialLocalMatrix() { return LocalMatrix<true>(Results().initialLocalMatrix); }
V3f& N3DNode::GetScaledTranslation(V3f& out) const { return ScaledTranslation<false>(out); }
V3f& N3DNode::GetInitialScaledTranslation(V3f& out) const { return ScaledTranslation<true>(out); }

const M44f& N3DNode::ComputeWorldTransform() {
    MarkHeld();
    const M33f linear = scalematrix * WorldRot<false>();
    const V3f origin = WorldPos<false>() - pivot * linear;
    M44f& m = m_worldTransform;
    m = Widen(linear);
    m[3][0] = origin.x;
    m[3][1] = origin.y;
    m[3][2] = origin.z;
    m_valid |= kWorldTransform;
    return m_worldTransform;
}

Quatf& N3DNode::GetWorldRotationQuat(Quatf& out) {
    M44f m = Widen(WorldRot<false>());
    if (inheritrotation) {
        V3f s, h;
        if (!Imath::extractAndRemoveScalingAndShear(m, s, h, false)) {
            out = Quatf(1.0f, 0.0f, 0.0f, 0.0f);
            return out;
        }
    }
    out = Imath::extractQuat(m).normalized();
    return out;
}

V3f ExtractEulerAngles(const M33f& rotation) {
    Imath::Eulerf e(Imath::Eulerf::XYZ);
    e.extract(rotation);
    return V3f(e.x, e.y, e.z);
}

V3f N3DNode::GetRotationEulerXYZ() { return ExtractEulerAngles(LocalRot<false>()); }

const M44f& N3DNode::GetLocalRigidMatrix() {
    M44f& r = Results().localRigidMatrix;
    if (parent && parent->inheritrotation) {
        V3f s, h;
        M44f a = parent->GetWorldTransformMatrix();
        if (!Imath::extractAndRemoveScalingAndShear(a, s, h, false)) a.makeIdentity();
        M44f b = GetWorldTransformMatrix();
        if (!Imath::extractAndRemoveScalingAndShear(b, s, h, false)) b.makeIdentity();
        M44f aInverse = a.inverse(false);
        aInverse[3][0] = aInverse[3][1] = aInverse[3][2] = 0.0f;
        const M44f rows = b * aInverse;
        V3f offset;
        aInverse.multVecMatrix(GetParentOffset(), offset);
        r = rows;
        r[3][0] = offset.x;
        r[3][1] = offset.y;
        r[3][2] = offset.z;
        r[3][3] = 1.0f;
        return r;
    }
    V3f t;
    r = Widen(LocalRot<false>());
    ScaledTranslation<false>(t);
    r[3][0] = t.x;
    r[3][1] = t.y;
    r[3][2] = t.z;
    return r;
}

const M44f& N3DNode::GetInitialLocalRigidMatrix() {
    M44f& r = Results().initialLocalRigidMatrix;
    V3f t;
    r = Widen(LocalRot<true>());
    ScaledTranslation<true>(t);
    r[3][0] = t.x;
    r[3][1] = t.y;
    r[3][2] = t.z;
    return r;
}

// ---- Invalidation ----

void N3DNode::Invalidate(uint16_t own, uint16_t descendants) {
    // Below a node without kHeld nothing holds a value a clearing of held values could reach.
    const bool heldOnly = (descendants & uint16_t(~kHeldBits)) == 0;
    const bool anyHeld = m_valid & kHeld;
    // A clearing of every held value leaves the subtree holding none.
    const uint16_t emptied = (descendants & kHeldBits) == kHeldBits ? kHeld : 0;
    m_valid &= uint16_t(~own);
    if ((own & kHeldBits) == kHeldBits) m_valid &= uint16_t(~emptied);
    if (!descendants || (heldOnly && !anyHeld)) return;
    // A position is only computed after its parent's, and every clearing of a position clears the whole
    // subtree's positions and transforms with it: below a node whose position and transform are both
    // invalid nothing holds either, so clearing only those two stops there.
    constexpr uint16_t placed = kWorldPos | kWorldTransform;
    const bool placesOnly = (descendants & uint16_t(~placed)) == 0;
    const uint16_t kept = uint16_t(~(descendants | emptied));
    // The nodes whose children are still to clear, on a stack of our own (a deep chain never exhausts the
    // thread's); it keeps its room between calls. Most nodes of a large tree are leaves: they are cleared
    // without going on it.
    thread_local std::vector<N3DNode*> pending;
    const size_t bottom = pending.size();
    for (N3DNode* node = this;;) {
        for (N3DNode* child : node->children) {
            if (placesOnly && !(child->m_valid & placed)) continue;
            if (heldOnly && !(child->m_valid & kHeld)) continue;
            child->m_valid &= kept;
            if (!child->children.empty()) pending.push_back(child);
        }
        if (pending.size() == bottom) return;
        node = pending.back();
        pending.pop_back();
    }
}

namespace {

// Below a node whose world linear map changed: positions and transforms of every descendant, and the
// offsets and world rotations as far as inheriting nodes carry the change.
template <class Node, class Inherit, class Held>
void InvalidateLinearPath(Node* top, bool linearChanged, uint16_t always, uint16_t offset, uint16_t rotation,
                          Inherit inherit, Held held, void (*clear)(Node*, uint16_t)) {
    // On a stack of our own: a deep chain never exhausts the thread's.
    std::vector<std::pair<Node*, bool>> pending{{top, linearChanged}};
    while (!pending.empty()) {
        const auto [node, changed] = pending.back();
        pending.pop_back();
        for (Node* child : node->GetChildren()) {
            if (!held(child)) continue;
            uint16_t mask = always;
            const bool carries = changed && inherit(child);
            if (changed) mask |= offset;
            if (carries) mask |= rotation;
            clear(child, mask);
            if (!child->GetChildren().empty()) pending.emplace_back(child, carries);
        }
    }
}

} // namespace

void N3DNode::InvalidateBelowLinearChange(int shift, bool scaleChange) {
    const uint16_t wt = shift ? 0 : kWorldTransform;
    const uint16_t pos = uint16_t(kWorldPos << shift), off = uint16_t(kParentOffset << shift);
    const uint16_t rot = uint16_t(kWorldRot << shift), psr = uint16_t(kParentScaledRot << shift);
    auto inherit = [shift](N3DNode* n) { return shift ? n->initialinheritrotation : n->inheritrotation; };
    auto clear = [](N3DNode* n, uint16_t mask) { n->m_valid &= uint16_t(~mask); };
    auto held = [](N3DNode* n) { return (n->m_valid & kHeld) != 0; };
    if (scaleChange) {
        m_valid &= uint16_t(~wt);
    } else {
        Invalidate(uint16_t(rot | wt), uint16_t(rot | wt));
    }
    for (N3DNode* child : children) {
        const bool inherits = inherit(child);
        uint16_t mask = uint16_t(off | pos | wt);
        if (scaleChange) mask |= psr;
        if (inherits) mask |= rot;
        clear(child, mask);
        if (held(child)) InvalidateLinearPath<N3DNode>(child, inherits, uint16_t(pos | wt), off, rot, inherit, held, clear);
    }
}

void N3DNode::InvalidateAfterLink() {
    constexpr uint16_t own = kParentScaledRot | kRotChain | kWorldRot | kParentOffset | kWorldPos;
    constexpr uint16_t below = kRotChain | kWorldRot | kParentOffset | kWorldPos;
    Invalidate(uint16_t(own | kWorldTransform | (own << kInitial)),
               uint16_t(below | kWorldTransform | (below << kInitial)));
}

void N3DNode::SetTransChanged() {
    Invalidate(kParentOffset | kWorldPos | kWorldTransform, kWorldPos | kWorldTransform);
}

// ---- Setters ----

void N3DNode::SetTranslation(const V3f& value) {
    trans = value;
    SetTransChanged();
}

void N3DNode::SetInitialTranslation(const V3f& value) {
    initialtrans = value;
    Invalidate(uint16_t((kParentOffset | kWorldPos) << kInitial), uint16_t(kWorldPos << kInitial));
}

void N3DNode::SetRotation(const Quatf& value) {
    rotquat = value;
    Invalidate(kLocalRot | kParentScaledRot | kWorldRot | kRotChain | kWorldTransform,
               kWorldRot | kRotChain | kWorldTransform | kParentOffset | kWorldPos);
}

void N3DNode::SetInitialRotation(const Quatf& value) {
    initialrotquat = value;
    Invalidate(uint16_t((kLocalRot | kParentScaledRot | kWorldRot | kRotChain) << kInitial),
               uint16_t((kWorldRot | kRotChain | kParentOffset | kWorldPos) << kInitial));
}

Quatf RotationQuat(const M33f& matrix) { return Imath::extractQuat(Widen(matrix)).normalized(); }

void N3DNode::SetRotationFromMatrix(const M33f& matrix) { SetRotation(RotationQuat(matrix)); }

void N3DNode::SetRotationFromMatrix44(const M44f& matrix) { SetRotationFromMatrix(Narrow(matrix)); }

void N3DNode::SetRotationEulerXYZ(const V3f& angles) {
    SetRotation(Imath::Eulerf(angles, Imath::Eulerf::XYZ).toQuat());
}

void N3DNode::SetScaleMatrix(const M33f& matrix) {
    scalematrix = matrix;
    scale = DiagonalOf(matrix);
    InvalidateBelowLinearChange(0, true);
}

void N3DNode::SetInitialScaleMatrix(const M33f& matrix) {
    initialscalematrix = matrix;
    initialscale = DiagonalOf(matrix);
    InvalidateBelowLinearChange(kInitial, true);
}

void N3DNode::SetScale(const V3f& factors) { SetScaleMatrix(Diagonal(factors)); }

void N3DNode::SetInitialScale(const V3f& factors) { SetInitialScaleMatrix(Diagonal(factors)); }

void N3DNode::SetPivot(const V3f& value) {
    pivot = value;
    m_valid &= uint16_t(~kWorldTransform);
    for (N3DNode* child : children) child->Invalidate(kParentOffset | kWorldPos | kWorldTransform, kWorldPos | kWorldTransform);
}

void N3DNode::SetInitialPivot(const V3f& value) {
    initialpivot = value;
    constexpr uint16_t own = uint16_t((kParentOffset | kWorldPos) << kInitial), below = uint16_t(kWorldPos << kInitial);
    for (N3DNode* child : children) child->Invalidate(own, below);
}

void N3DNode::SetInheritRotation(bool value) {
    inheritrotation = value;
    InvalidateBelowLinearChange(0, false);
}

void N3DNode::SetInitialInheritRotation(bool value) {
    initialinheritrotation = value;
    InvalidateBelowLinearChange(kInitial, false);
}

void N3DNode::SetName(const N3DString& text) {
    name = text;
    if (!hasInitialName) {
        initialname = text;
        hasInitialName = true;
    }
}

void N3DNode::SetUniqueName(const N3DString& text) {
    if (text.IsEmpty()) return;
    uniquename = text;
    hasUniqueName = true;
}

// ---- Tree and searches ----

void N3DNode::AddChild(N3DNode* child) {
    // A node under itself or under one of its own descendants would close a loop that every walk of the
    // tree goes round for ever. A childless node is no one's ancestor: a tree built from the top down
    // never walks up.
    if (!child || child == this || (!child->children.empty() && child->IsAncestorOf(this, true))) return;
    children.push_back(child);
    child->parent = this;
    child->InvalidateAfterLink();
}

void N3DNode::RemoveChild(N3DNode* child) {
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (*it != child) continue;
        children.erase(it);
        child->parent = nullptr;
        child->InvalidateAfterLink();
        return;
    }
}

N3DNode* N3DNode::FindRoot(bool skeletonOnly) {
    N3DNode* node = this;
    if (!skeletonOnly) {
        while (node->parent) node = node->parent;
        return node;
    }
    if (!isskeleton) return nullptr;
    while (node->parent && node->parent->isskeleton) node = node->parent;
    return node;
}

bool N3DNode::IsAncestorOf(const N3DNode* node, bool anyLevel) const {
    if (!node) return false;
    for (const N3DNode* up = node->parent; up; up = up->parent) {
        if (up == this) return true;
        if (!anyLevel) break;
    }
    return false;
}

N3DNode* N3DNode::FindByName(const N3DString& text) {
    N3DNode* hit = nullptr;
    VisitSubtree(this, [&](N3DNode& node) {
        if (node.name.Equals(text)) hit = &node;
        return !hit;
    });
    return hit;
}

// ---- Pose and baking ----

void N3DNode::CopyCurrentToInitial() {
    VisitSubtree(this, [](N3DNode& node) {
        node.initialtrans = node.trans;
        node.initialscalematrix = node.scalematrix;
        node.initialscale = node.scale;
        node.initialrotquat = node.rotquat;
        node.initialpivot = node.pivot;
        node.initialinheritrotation = node.inheritrotation;
        node.m_valid &= uint16_t(~(kPoseBits << kInitial));
        return true;
    });
}

void N3DNode::RestoreInitialScaleTree() {
    // As MultiplyScaleTree: one clearing of the current pose over the subtree.
    VisitSubtree(this, [](N3DNode& node) {
        node.scalematrix = node.initialscalematrix;
        node.scale = DiagonalOf(node.scalematrix);
        node.inheritrotation = node.initialinheritrotation;
        return true;
    });
    Invalidate(kPoseBits | kWorldTransform, kPoseBits | kWorldTransform);
}

void N3DNode::BakeInheritedRotationTree() {
    VisitSubtree(this, [](N3DNode& node) {
        if (node.inheritrotation) {
            if (node.parent) {
                M33f chainT = node.RotChain<false>();
                chainT.transpose();
                node.SetScaleMatrix(node.scalematrix * node.WorldRot<false>() * chainT);
            }
            node.SetInheritRotation(false);
        }
        return true;
    });
}

void N3DNode::RestoreInheritedRotationTree() {
    VisitSubtree(this, [](N3DNode& node) {
        if (!node.inheritrotation) {
            if (node.parent) {
                const M33f a = node.ParentScaledRot<false>() * node.parent->WorldRot<false>();
                node.SetScaleMatrix(node.scalematrix * node.RotChain<false>() * InverseOrIdentity(a));
            }
            node.SetInheritRotation(true);
        }
        return true;
    });
}

void N3DNode::MultiplyScaleTree(const V3f& factors) {
    // Every node changes: the current pose is cleared once over the subtree, not below each node in turn.
    VisitSubtree(this, [&](N3DNode& node) {
        node.scalematrix = Diagonal(V3f(node.scale.x * factors.x, node.scale.y * factors.y, node.scale.z * factors.z));
        node.scale = DiagonalOf(node.scalematrix);
        return true;
    });
    Invalidate(kPoseBits | kWorldTransform, kPoseBits | kWorldTransform);
}

void N3DNode::SetScaleTree(const V3f& factors) {
    VisitSubtree(this, [&](N3DNode& node) {
        node.scalematrix = Diagonal(factors);
        node.scale = DiagonalOf(node.scalematrix);
        return true;
    });
    Invalidate(kPoseBits | kWorldTransform, kPoseBits | kWorldTransform);
}

void N3DNode::SetInheritRotationTree(bool value) {
    VisitSubtree(this, [&](N3DNode& node) {
        node.inheritrotation = node.initialinheritrotation = value;
        return true;
    });
    constexpr uint16_t both = uint16_t(kPoseBits | kWorldTransform | (kPoseBits << kInitial));
    Invalidate(both, both);
}

void N3DNode::BakeRotationAndScaleTree(const V3f& factors) {
    BakeInheritedRotationTree();
    MultiplyScaleTree(factors);
}

// ---- Translation in the parent's scaled space ----

void N3DNode::SetScaledTranslation(const V3f& value) {
    if (!parent) {
        SetTranslation(value);
        return;
    }
    const M33f& s = parent->scalematrix;
    if (s[0][1] != 0.0f || s[0][2] != 0.0f || s[1][0] != 0.0f || s[1][2] != 0.0f || s[2][0] != 0.0f ||
        s[2][1] != 0.0f) {
        SetTranslation(value * InverseOrIdentity(s));
        return;
    }
    V3f t = value;
    for (int i = 0; i < 3; ++i)
        if (s[i][i] != 0.0f) t[i] = value[i] / s[i][i];
    SetTranslation(t);
}

void N3DNode::SetLocalRigidMatrix(const M44f& matrix) {
    SetScaledTranslation(V3f(matrix[3][0], matrix[3][1], matrix[3][2]));
    SetRotation(Imath::extractQuat(matrix).normalized());
}

void N3DNode::SetLocalMatrix(const M44f& matrix) {
    SetTranslation(V3f(matrix[3][0], matrix[3][1], matrix[3][2]));
    SetRotation(Imath::extractQuat(matrix).normalized());
}

// ---- World-space edits ----

Quatf N3DNode::WorldTurnedRotation(const M33f& turn) {
    const M33f& local = LocalRot<false>();
    if (!parent) return RotationQuat(local * turn);
    M33f m = inheritrotation ? parent->scalematrix * parent->WorldRot<false>() : parent->WorldRot<false>();
    // A parent that flattens an axis has no inverse: its rotation alone takes the turn into its frame, as
    // it would if the parent were not flattened.
    if (inheritrotation && IsFlattening(m)) m = parent->WorldRot<false>();
    // The turn taken into the parent's frame in double precision: the determinant of a parent scaled by
    // 1e13 or 1e-20 is out of single precision's range, and its float inverse would be zero or infinite.
    const Imath::M33d wide(m);
    const Imath::M33d frameTurn = wide * Imath::M33d(turn) * wide.inverse(false);
    const M33f narrowed(frameTurn);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(narrowed[i][j])) return rotquat;
    return RotationQuat(local * narrowed);
}

void N3DNode::SetWorldRotation(const M33f& turn) { SetRotation(WorldTurnedRotation(turn)); }

void N3DNode::SetWorldRotationFromMatrix44(const M44f& matrix) { SetWorldRotation(Narrow(matrix)); }

void N3DNode::TranslateWorld(const V3f& delta) {
    // The translation moves by the delta taken back through the parent; what the parent flattens keeps its
    // value, and a move that would give no finite number is refused.
    V3f step = delta;
    if (parent && !SolveRowSystem(parent->scalematrix * parent->WorldRot<false>(), delta, step)) return;
    const V3f moved = trans + step;
    if (std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z)) SetTranslation(moved);
}

void N3DNode::ApplyWorldDelta(const M44f& delta) {
    // A pure move leaves the rotation alone: turning by the identity through a flattened parent would not.
    const M33f turn = Narrow(delta);
    if (turn != M33f()) SetWorldRotation(turn);
    TranslateWorld(V3f(delta[3][0], delta[3][1], delta[3][2]));
}

bool N3DNode::SetFromMatrix44(const M44f& matrix) {
    V3f s, h, r, t;
    try {
        if (!Imath::extractSHRT(matrix, s, h, r, t, true)) return false;
    } catch (const std::exception&) {
        return false;
    }
    SetScaleMatrix(Diagonal(s));
    SetTranslation(t);
    SetRotation(Imath::Eulerf(r, Imath::Eulerf::XYZ).toQuat().normalized());
    return true;
}

// ---- Bounds ----

void N3DNode::ResetBounds(bool recursive) {
    if (!recursive) {
        bounds.makeEmpty();
        return;
    }
    VisitSubtree(this, [](N3DNode& node) {
        node.bounds.makeEmpty();
        return true;
    });
}

Box3f N3DNode::GetSubtreePositionBounds(bool skeletonOnly) {
    Box3f box;
    VisitSubtree(this, [&](N3DNode& node) {
        if (!skeletonOnly || node.isskeleton) {
            const M44f& m = node.GetWorldMatrix();
            box.extendBy(V3f(m[3][0], m[3][1], m[3][2]));
        }
        return true;
    });
    return box;
}

Box3f N3DNode::GetSubtreeWorldBounds() {
    Box3f box;
    VisitSubtree(this, [&](N3DNode& node) {
        box.extendBy(Imath::transform(node.bounds, node.GetWorldTransformMatrix()));
        return true;
    });
    return box;
}

} // namespace N3DCore
