/*
 * Holds the node list, the placement and the passes that rig solvers build on, together with the
 * two-bone solve, the proportion tables and the angle helpers. A pose runs from each node's Local
 * to its World, through the offsets, then to the free nodes, and PlaceNodes carries World on to
 * Global. Evaluate keeps that order because each stage reads the World left by the one before.
 * Matrices act on row vectors, so the left factor of a product applies first.
 */
#include "velkor/rig/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace Velkor::RySys {

Skeleton::Skeleton() = default;

// Attachments go first, while the nodes still exist. The kept definitions are destroyed after this
// body, so a node never outlives the row it refers to.
Skeleton::~Skeleton() {
    m_attachments.clear();
    m_nodes.clear();
    m_reference.reset();
}

void Skeleton::SetScale(const V3d& scale) {
    m_placement.Scale().Set(scale);
    m_placement.UpdateMatrix();
}

void Skeleton::SetRotation(const V3d& degrees) {
    m_placement.Rotation().Set(degrees);
    m_placement.UpdateMatrix();
}

void Skeleton::SetTranslation(const V3d& translation) {
    m_placement.Translation().Set(translation);
    m_placement.UpdateMatrix();
}

void Skeleton::SetMatrix(const M44d& matrix) {
    m_placement.SetMatrix(matrix);
}

void Skeleton::Evaluate(float time) {
    for (const auto& node : m_nodes) node->World() = node->Local();
    ApplyOffsets();
    UpdateFreeNodes(time);
}

// Multiplies into World in place, so a second call on the same pose would apply each offset twice;
// Evaluate starts again from Local.
void Skeleton::ApplyOffsets() {
    for (const auto& node : m_nodes)
        if (SkeletonOffset* offset = node->AsOffset()) node->World() = offset->OffsetTransform().GetMatrix() * node->World();
}

double Skeleton::FollowReference(bool, float) { return 1.0; }

SkeletonNode* Skeleton::GetNode(int32_t index) const {
    return index >= 0 && size_t(index) < m_nodes.size() ? m_nodes[size_t(index)].get() : nullptr;
}

void Skeleton::AppendNode(std::unique_ptr<SkeletonNode> node) {
    if (node) m_nodes.push_back(std::move(node));
}

// Nodes after the removed one move down one place, so an index held elsewhere that lies past it
// then names the next node.
std::unique_ptr<SkeletonNode> Skeleton::RemoveNode(SkeletonNode* node) {
    const auto it = std::find_if(m_nodes.begin(), m_nodes.end(), [node](const auto& p) { return p.get() == node; });
    if (it == m_nodes.end()) return nullptr;
    std::unique_ptr<SkeletonNode> owned = std::move(*it);
    m_nodes.erase(it);
    return owned;
}

SkeletonNode* Skeleton::FindNodeByName(const N3DString& name) const {
    // The exact comparison of the units, as the name's equality is, in one block compare: the rig's
    // transfers look nodes up by name on every call.
    const std::u16string_view text = name.GetString().GetView();
    for (const auto& node : m_nodes)
        if (node->GetName().GetString().GetView() == text) return node.get();
    return nullptr;
}

void Skeleton::PlaceNodes(const M44d& placement) {
    m_placement.UpdateMatrix();
    for (const auto& node : m_nodes) node->Global() = node->World() * placement;
}

// Free means no definition but a parent. The walk multiplies Local matrices and reads World only
// at the end, so list order does not matter: for free A under free B under defined C, A gets
// A.Local * B.Local * C.World. An excluded node keeps its own World, yet its Local still counts
// for free nodes below it.
void Skeleton::UpdateFreeNodes(float) {
    const bool includeExcluded = m_includeExcluded != 0;
    for (const auto& node : m_nodes) {
        if (node->GetDefinition() || !node->GetParent() || (node->IsExcluded() && !includeExcluded)) continue;
        M44d m;
        const SkeletonNode* p = node.get();
        // Links are set by callers; a loop among free nodes must not hang the walk.
        for (size_t steps = 0; p && steps <= m_nodes.size(); ++steps) {
            if (p->GetDefinition() || !p->GetParent()) {
                m = m * p->World();
                break;
            }
            m = m * p->Local();
            p = p->GetParent();
        }
        node->World() = m;
    }
}

void Skeleton::SetReferenceSkeleton(Skeleton* reference) {
    // Resetting a unique_ptr to the pointer it already holds would delete the object and keep the
    // dead address.
    if (reference != m_reference.get()) m_reference.reset(reference);
}

void Skeleton::AddAttachment(std::unique_ptr<SkeletonAttachment> attachment) {
    if (attachment) m_attachments.push_back(std::move(attachment));
}

std::unique_ptr<SkeletonAttachment> Skeleton::ReleaseAttachment(const SkeletonAttachment* attachment) {
    const auto it = std::find_if(m_attachments.begin(), m_attachments.end(),
                                 [attachment](const auto& p) { return p.get() == attachment; });
    if (it == m_attachments.end()) return nullptr;
    std::unique_ptr<SkeletonAttachment> owned = std::move(*it);
    m_attachments.erase(it);
    return owned;
}

// Each copy has its own allocation, so the returned reference stays valid when the vector grows.
const SkeletonNodeDef& Skeleton::KeepDefinition(const SkeletonNodeDef& row) {
    m_keptDefinitions.push_back(std::make_unique<SkeletonNodeDef>(row));
    return *m_keptDefinitions.back();
}

void Skeleton::RunAttachments(float time) {
    // An Evaluate must not add or release attachments, since that would invalidate this loop's
    // iterator.
    for (const auto& attachment : m_attachments) attachment->Evaluate(time);
}

void SolveTwoBone(const M44d& base, M44d& upperOut, double l1, M44d& lowerOut, double l2, const V3d& target,
                  const V3d& pole, int32_t flip) {
    if (!IsFinitePoint(target) || !IsFinitePoint(pole) || !std::isfinite(l1) || !std::isfinite(l2)) {
        upperOut = base;
        lowerOut = base;
        return;
    }
    // Everything up to the last two lines is in base space, with the first joint at the origin.
    const M44d inverse = InverseOrIdentity(base);
    V3d t = TransformPoint(target, inverse);
    const V3d p = TransformPoint(pole, inverse);
    const double distance = t.length();
    const V3d x = t.normalized();
    const V3d normal = x.cross(p);
    // No bend plane or no triangle to solve: keep the base frame rather than spread NaN.
    if (distance == 0.0 || l1 == 0.0 || normal.length() <= 1e-12 * p.length()) {
        upperOut = base;
        lowerOut = base;
        return;
    }
    // For lengths 3 and 4 this keeps d within 1 to 7. The lower frame then aims at the clamped
    // point, not the original target.
    const double d = Clamp(distance, std::fabs(l1 - l2), l1 + l2);
    const V3d z = normal.normalized();
    // This y is the part of the pole across the target line, so a positive angle bends the joint
    // toward the pole and flip 1 bends it away.
    const V3d y = z.cross(x).normalized();
    t = x * d;
    // Law of cosines for the angle at the first joint. Lengths 3 and 4 with d = 5 give c = 18 / 30
    // = 0.6, about 53 degrees, and the joint lands at 1.8 along x and 2.4 along y.
    const double c = (l1 * l1 + d * d - l2 * l2) / (2.0 * d * l1);
    // Rounding can push c just past 1 at full reach, where acos would return NaN.
    double a = c >= 1.0 ? 0.0 : c <= -1.0 ? kWholeTurn : std::acos(c);
    if (flip == 1) a = -a;
    M44d frame;
    const V3d rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) frame[r][k] = rows[r][k];
    M44d turn;
    turn.setAxisAngle(z, a);
    upperOut = frame * turn;
    const V3d upperX(upperOut[0][0], upperOut[0][1], upperOut[0][2]);
    const V3d upperY(upperOut[1][0], upperOut[1][1], upperOut[1][2]);
    const V3d joint = upperX * l1;
    // A lower segment of no length has no direction of its own: it keeps the upper one's axes.
    const bool noLower = l2 == 0.0;
    const V3d x2 = noLower ? upperX : (t - joint).normalized();
    const V3d y2 = noLower ? upperY : z.cross(x2).normalized();
    M44d lower;
    const V3d lowerRows[4] = {x2, y2, z, joint};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k) lower[r][k] = lowerRows[r][k];
    upperOut = upperOut * base;
    lowerOut = lower * base;
}

const std::array<SkeletonProportionTarget, SkeletonProportions::kCount>& SkeletonProportionTargets() {
    // Entry i receives value i of SkeletonProportions, so this order and that of the default
    // values must change together.
    static constexpr std::array<SkeletonProportionTarget, SkeletonProportions::kCount> kTargets = {{
        {"chn_kosi_len", 0},   {"chn_mune_len", 0},   {"chn_kubi_d_len", 0}, {"chn_kao_d_len", 0},
        {"chn_sako_l_len", 0}, {"chn_sako_r_len", 0}, {"ofs_sako_l_len", 0}, {"ofs_sako_l_len", 1},
        {"ofs_sako_l_len", 2}, {"ofs_sako_r_len", 0}, {"ofs_sako_r_len", 1}, {"ofs_sako_r_len", 2},
        {"chn_kata_l_len", 0}, {"chn_kata_l_len", 1}, {"chn_kata_r_len", 0}, {"chn_kata_r_len", 1},
        {"chn_te_l_len", 0},   {"chn_te_r_len", 0},   {"chn_mata_l_len", 0}, {"chn_mata_r_len", 0},
        {"ofs_mata_l_len", 0}, {"ofs_mata_l_len", 1}, {"ofs_mata_l_len", 2}, {"ofs_mata_r_len", 0},
        {"ofs_mata_r_len", 1}, {"ofs_mata_r_len", 2}, {"chn_momo_l_len", 0}, {"chn_momo_l_len", 1},
        {"chn_momo_r_len", 0}, {"chn_momo_r_len", 1}, {"chn_kaka_l_len", 0}, {"chn_kaka_r_len", 0},
        {"chn_tuma_l_len", 0}, {"chn_tuma_r_len", 0}, {"chn_tuma_l_len", 1}, {"chn_tuma_r_len", 1},
        {"ofs_kubi_len", 0},   {"ofs_kubi_len", 1},   {"ofs_kubi_len", 2},
    }};
    return kTargets;
}

SkeletonProportions GetDefaultSkeletonProportions() {
    static const SkeletonProportions kDefaults = [] {
        // Widened from float: 2.2f becomes about 2.2000000477, so comparing a default with the
        // double 2.2 fails.
        static constexpr float kValues[SkeletonProportions::kCount] = {
            2.2f,  4.0f,  1.3f, 2.0f, 1.4f, 1.4f, -1.1f, 0.0f, -1.0f, -1.1f, 0.0f, 1.0f, 2.4f,
            2.4f,  2.4f,  2.4f, 1.0f, 1.0f, 0.3f, 0.3f,  -0.4f, 0.0f, -0.9f, -0.4f, 0.0f, 0.9f,
            4.0f,  4.3f,  4.0f, 4.3f, 1.3f, 1.3f, 1.2f,  1.2f,  0.35f, 0.35f, 0.0f, 0.0f, 0.0f,
        };
        SkeletonProportions p;
        for (int32_t i = 0; i < SkeletonProportions::kCount; ++i) p.values[size_t(i)] = double(kValues[i]);
        return p;
    }();
    return kDefaults;
}

// The translation row is untouched, so a node scales about its own origin.
void ScaleRotation(M44d& m, double s) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] *= s;
}

// A NaN value comes out as high, because both comparisons fail; low above high also gives high.
double Clamp(double value, double low, double high) { return std::min(high, std::max(value, low)); }

// From 10 to 350 the raw difference is 340, one whole turn is added to from, and the result is 350
// - 370 = -20. Exactly 180 or -180 is returned unchanged.
double WrappedAngleDifference(double from, double to) {
    const double d = to - from;
    if (std::fabs(d) <= 180.0) return d;
    if (d > 180.0) return to - (from + 360.0 * std::trunc((d + 180.0) / 360.0));
    return to - (from - 360.0 * std::trunc((from - to + 180.0) / 360.0));
}

// Adds the wrapped steps to the current angles, so the result can leave the 360 range: current 350
// and target 10 give 370, which keeps a curve continuous.
V3d NearestEquivalentEuler(const V3d& current, const V3d& target) {
    double h = WrappedAngleDifference(current.x, target.x);
    double m = WrappedAngleDifference(current.y, target.y);
    double o = WrappedAngleDifference(current.z, target.z);
    // With y as the middle rotation, (x - 180, 180 - y, z - 180) is the same orientation. From
    // zero, a target of (170, 175, 170) becomes (-10, 5, -10).
    if ((std::fabs(m) > 90.0 || std::fabs(o) > 90.0) && std::fabs(h) > 90.0) {
        h = WrappedAngleDifference(current.x, target.x - 180.0);
        m = WrappedAngleDifference(current.y, 180.0 - target.y);
        o = WrappedAngleDifference(current.z, target.z - 180.0);
    }
    return V3d(current.x + h, current.y + m, current.z + o);
}

} // namespace Velkor::RySys
