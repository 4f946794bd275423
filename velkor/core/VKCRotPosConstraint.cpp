/*
 * Holds a target placement at a set location relative to a reference placement: a change signalled
 * by either one, or a new reference or location, runs Apply, which sets the target again.
 * Constraints that have both placements enter a shared registry. It is searched under its lock
 * before a link is accepted and before the target is moved, because constraints following one
 * another in a ring would never settle. The attachment functions at the end turn an offset at a
 * bone into a location relative to that bone's parent node.
 */
#include "velkor/core/VKCRotPosConstraint.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKI3DItem.h"
#include "velkor/core/VKINode.h"

namespace Velkor {

namespace {

// The live constraints' targets and references, so that a constraint that would close a loop is refused.
// Its lock guards the references of registered constraints too.
struct ConstraintRegistry {
    std::mutex lock;
    // Each value is the address of a constraint's m_rawReference, so a changed reference shows
    // here without registering again. The entry has to go before that field does.
    std::unordered_multimap<const VKIPlacement*, const VKIPlacement* const*> referencesByTarget;
};

ConstraintRegistry& Registry() {
    static ConstraintRegistry registry;
    return registry;
}

// Whether the reference follows the target already: it is the target or below it, or it or a placement
// above it is held by a constraint whose reference follows the target.
bool ClosesLoopLocked(const ConstraintRegistry& registry, const std::shared_ptr<VKIPlacement>& target,
                      const VKIPlacement* reference) {
    // Example: T already follows R, and now R is to follow T. The search starts at T, finds its
    // entry and queues R; R is the target, so the answer is true.
    std::vector<const VKIPlacement*> pending{reference};
    std::unordered_set<const VKIPlacement*> seen;
    while (!pending.empty()) {
        const VKIPlacement* at = pending.back();
        pending.pop_back();
        if (at == target.get() || at->IsDescendantOf(target)) return true;
        // A placement reached twice is searched once, which also ends the search when registered
        // constraints already form a ring.
        if (!seen.insert(at).second) continue;
        for (const VKIPlacement* up = at; up; up = up->GetParent().get()) {
            const auto [first, last] = registry.referencesByTarget.equal_range(up);
            for (auto it = first; it != last; ++it) pending.push_back(*it->second);
        }
    }
    return false;
}

} // namespace

VKCRotPosConstraint::VKCRotPosConstraint(const std::shared_ptr<VKIPlacement>& target,
                                         const std::shared_ptr<VKIPlacement>& reference)
    : m_target(target), m_reference(reference), m_rawReference(reference.get()) {
    if (m_target && m_reference) {
        ConstraintRegistry& registry = Registry();
        const std::lock_guard<std::mutex> hold(registry.lock);
        m_closesALoop = ClosesLoopLocked(registry, m_target, m_rawReference);
        // A refused constraint stays unregistered and unconnected, and the flag makes Apply and
        // the destructor's registry step return early.
        if (m_closesALoop) return;
        registry.referencesByTarget.emplace(m_target.get(), &m_rawReference);
    }
    // Connecting does not move the target; that waits for the first signal or setter call.
    if (m_reference) m_connections[0] = m_reference->ConnectChanged([this] { Apply(); });
    if (m_target) m_connections[1] = m_target->ConnectChanged([this] { Apply(); });
}

VKCRotPosConstraint::~VKCRotPosConstraint() {
    m_connections[0].disconnect();
    m_connections[1].disconnect();
    if (!m_target || !m_reference || m_closesALoop) return;
    ConstraintRegistry& registry = Registry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    const auto [first, last] = registry.referencesByTarget.equal_range(m_target.get());
    // Constraints on the same target share a key, so the field's address tells which entry belongs
    // to this one.
    for (auto it = first; it != last; ++it)
        if (it->second == &m_rawReference) {
            registry.referencesByTarget.erase(it);
            break;
        }
}

void VKCRotPosConstraint::SetReference(const std::shared_ptr<VKIPlacement>& reference) {
    if (!m_target || !reference || m_closesALoop) return;
    {
        ConstraintRegistry& registry = Registry();
        const std::lock_guard<std::mutex> hold(registry.lock);
        // Nothing has changed yet, so a refused reference leaves the old one in force.
        if (ClosesLoopLocked(registry, m_target, reference.get())) return;
        m_rawReference = reference.get();
    }
    // Apply takes the registry lock too, and std::mutex is not recursive, so the block above has
    // to end first.
    m_reference = reference;
    m_connections[0].disconnect();
    m_connections[0] = m_reference->ConnectChanged([this] { Apply(); });
    Apply();
}

void VKCRotPosConstraint::SetPosition(const V3d& position) {
    if (!m_target) return;
    m_location.SetPosition(position);
    Apply();
}

void VKCRotPosConstraint::SetRotation(const VKDRotation& rotation) {
    if (!m_target) return;
    m_location.SetRotation(rotation.Get());
    Apply();
}

void VKCRotPosConstraint::SetLocation(const VKDLocation& location) {
    if (!m_target) return;
    m_location = location;
    Apply();
}

// When the reference moves, the target is carried along; when something else moves the target, it
// is put back to m_location.
void VKCRotPosConstraint::Apply() {
    if (!m_target || m_closesALoop) return;
    {
        // New parents may close a loop among constraints made without one: while it stands, setting the
        // target would have the others set the reference for ever.
        ConstraintRegistry& registry = Registry();
        const std::lock_guard<std::mutex> hold(registry.lock);
        if (m_reference && ClosesLoopLocked(registry, m_target, m_reference.get())) return;
    }
    // The target's own signal calls back in here once; a placement does not resend while sending.
    if (m_target->GetLocationRelativeTo(m_reference) == m_location) return;
    // The registry lock is released by now: this move can signal other constraints, whose Apply
    // takes the same lock.
    m_target->SetLocationRelativeTo(m_reference, m_location);
}

std::shared_ptr<VKCRotPosConstraint> CreateRotPosConstraint(const std::shared_ptr<VKIPlacement>& target,
                                                            const std::shared_ptr<VKIPlacement>& reference) {
    if (!target || !reference) return nullptr;
    auto constraint = std::make_shared<VKCRotPosConstraint>(target, reference);
    if (constraint->ClosesALoop()) return nullptr;
    return constraint;
}

VKDNodeAttachInfo ResolveAttachInfoAtBone(const std::shared_ptr<const VKINode>& bone, const VKDAttachInfo& info) {
    VKDNodeAttachInfo result;
    if (!bone) return result;
    const auto parent = bone->GetParent();
    if (!parent) return result;
    // The bone's position is relative to its parent, so ratio 0 lies at the parent and 1 at the
    // bone. With v (0, 10, 0), ratio 0.5, offset (1, 0, 0) and scale 2 the position is (2, 5, 0).
    // The scale stretches the offset, not the way along the bone.
    const V3d v = bone->GetLocation().GetPosition();
    const double t = info.GetRatio(), s = info.GetScale();
    result.SetPosition(info.GetOffsetPosition() * s + v * t);
    result.SetRotation(info.GetOffsetRotation());
    result.SetScale(s);
    result.nodeName = parent->GetName();
    return result;
}

VKDNodeAttachInfo ResolveAttachInfo(const std::shared_ptr<const VKI3DItem>& item, const VKDAttachInfo& info) {
    if (!item) return VKDNodeAttachInfo();
    const auto bone = FindTreeNodeById(item->GetBoneRootNode(), info.boneName);
    return ResolveAttachInfoAtBone(bone, info);
}

} // namespace Velkor
