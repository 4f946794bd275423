/*
 * Holds a pose as a forest of pose nodes copied from scene nodes, and writes their transforms back
 * to a scene. Nodes meet their scene counterparts in two ways: by name, through an index built
 * anew for each call, or through the source pointer recorded when a node was copied. Disabled pose
 * nodes are left out of both kinds of write. The pose deletes its roots, but source pointers are
 * borrowed: they must be unlinked before use once their scene nodes are gone.
 */
#include "n3dcore/scene/N3DPose.h"

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <Imath/ImathBoxAlgo.h>

#include "n3dcore/scene/N3DNodeWalk.h"

namespace N3DCore {

namespace {

// Writes go through the node's setters, never to the fields, because world values are cached from
// these inputs.
void SetSelected(N3DNode* target, const N3DNode* from, bool scale, bool rotation, bool translation) {
    if (scale) target->SetScaleMatrix(from->scalematrix);
    if (rotation) target->SetRotation(from->rotquat);
    if (translation) target->SetTranslation(from->trans);
}

bool IsNamedAndEnabled(const CPoseNode* node) { return node->enabled && !node->name.IsEmpty(); }

// Each enabled, named pose node with the node FindByName gives for its name below a scene root (the first
// of that name in the scene's pre-order), found by one walk that ends once every name has its node: a pose
// node then costs no walk of its own. forEachPoseNode(visit) calls visit on every pose node in order.
class NameIndex {
public:
    // Pose nodes are collected first, then the scene is walked once to fill in the targets. The
    // map's keys are views of the pose nodes' names, so those names must not change while the
    // index is in use.
    template <class ForEachPoseNode>
    NameIndex(N3DNode* root, ForEachPoseNode&& forEachPoseNode) {
        forEachPoseNode([this](CPoseNode* node) {
            if (!IsNamedAndEnabled(node)) return;
            // The map's values stay in place as it grows.
            N3DNode*& target = m_first.emplace(node->name.GetString().GetView(), nullptr).first->second;
            m_nodes.emplace_back(node, &target);
        });
        // Counts distinct names, not pose nodes: names A, B, A give 2, and both A nodes share one
        // target.
        size_t left = m_first.size();
        if (left == 0) return;
        VisitSubtree(root, [&](N3DNode& node) {
            const auto it = m_first.find(node.name.GetString().GetView());
            // Only the first scene node of a name is taken and counted; a later duplicate must not
            // lower the count, or the walk could end with names still unfound.
            if (it != m_first.end() && !it->second) {
                it->second = &node;
                --left;
            }
            return left > 0;
        });
    }
    // visit(pose node, scene node or null), in the pose's order.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (const auto& [node, target] : m_nodes) visit(node, *target);
    }

private:
    std::unordered_map<std::u16string_view, N3DNode*> m_first;
    // The second pointer leads to the map's slot, not to the scene node, since slots are still
    // null when this list is built. A copied index would keep pointing into the first one's map.
    std::vector<std::pair<CPoseNode*, N3DNode* const*>> m_nodes;
};

// When several pose nodes share a name, they write to the same scene node in turn and the last one
// stays.
void ApplyByName(const NameIndex& names, bool scale, bool rotation, bool translation) {
    names.ForEach([&](CPoseNode* node, N3DNode* target) {
        if (target) SetSelected(target, node, scale, rotation, translation);
    });
}

} // namespace

N3DPose::~N3DPose() { Clear(); }

void N3DPose::Clear() {
    for (CPoseNode* root : roots) delete root;
    roots.clear();
}

// Pre-order over all roots. Children are pushed in reverse so that they pop in list order. A node
// that is not a pose node is not visited, but its children still are, unlike in CopyNodeTree.
template <class F>
void N3DPose::ForEachNode(F&& visit) const {
    std::vector<N3DNode*> stack;
    for (CPoseNode* root : roots) {
        stack.push_back(root);
        while (!stack.empty()) {
            N3DNode* node = stack.back();
            stack.pop_back();
            if (auto* poseNode = dynamic_cast<CPoseNode*>(node)) visit(poseNode);
            const std::vector<N3DNode*>& children = node->GetChildren();
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
        }
    }
}

namespace {

// Copies a tree into pose nodes, the node before its children and children in order, on a stack of its own:
// a scene's tree may be as deep as it is long. Make gives the copy of a node, or null to leave it and its
// subtree out; Place links a copy under its parent's copy (null for the top).
template <class Source, class Make, class Place>
CPoseNode* CopyTree(Source* top, CPoseNode* parent, bool recursive, Make make, Place place) {
    CPoseNode* first = nullptr;
    std::vector<std::pair<Source*, CPoseNode*>> pending{{top, parent}};
    while (!pending.empty()) {
        const auto [from, under] = pending.back();
        pending.pop_back();
        CPoseNode* node = make(from);
        // Skipping here, before the children are pushed, is what leaves out the whole subtree.
        if (!node) continue;
        place(node, under);
        // The top is handled first, so this is the top's copy, or null when the top was refused.
        if (!first) first = node;
        if (!recursive) break;
        const auto& children = from->GetChildren();
        // Each child carries its parent's copy. For children A, B the stack gets B, then A, so A
        // is linked first and the copy keeps the order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, node);
    }
    return first;
}

} // namespace

// With a null parent the copy becomes a new root of this pose.
CPoseNode* N3DPose::AddNodeFromScene(N3DNode* sceneNode, CPoseNode* parent, bool recursive) {
    if (!sceneNode) return nullptr;
    return CopyTree(
        sceneNode, parent, recursive,
        [](N3DNode* from) -> CPoseNode* {
            if (!from) return nullptr;
            auto* node = new CPoseNode;
            CopyNodeSettings(node, from);
            node->source = from;
            return node;
        },
        [this](CPoseNode* node, CPoseNode* under) { under ? under->AddChild(node) : roots.push_back(node); });
}

CPoseNode* N3DPose::CopyNodeTree(const CPoseNode* poseNode, CPoseNode* parent, bool recursive) {
    if (!poseNode) return nullptr;
    // Below the top, children that are not pose nodes are left out with their subtrees.
    return CopyTree(
        static_cast<N3DNode*>(const_cast<CPoseNode*>(poseNode)), parent, recursive,
        [](N3DNode* from) -> CPoseNode* {
            const auto* pose = dynamic_cast<const CPoseNode*>(from);
            if (!pose) return nullptr;
            auto* node = new CPoseNode;
            CopyNodeSettings(node, pose);
            // The copy refers to the same scene node as the original, not to the pose node it was
            // copied from.
            node->source = pose->source;
            return node;
        },
        [this](CPoseNode* node, CPoseNode* under) { under ? under->AddChild(node) : roots.push_back(node); });
}

void N3DPose::CopyFrom(const N3DPose& other) {
    // Copying a pose onto itself would otherwise delete the roots about to be read.
    if (&other == this) return;
    Clear();
    for (const CPoseNode* root : other.roots) CopyNodeTree(root, nullptr, true);
}

void N3DPose::ApplyToScene(N3DNode* sceneRoot, bool scale, bool rotation, bool translation) {
    if (!sceneRoot) return;
    ApplyByName(NameIndex(sceneRoot, [this](auto&& visit) { ForEachNode(visit); }), scale, rotation, translation);
}

size_t N3DPose::GetNodeCount() const {
    size_t count = 0;
    ForEachNode([&count](CPoseNode*) { ++count; });
    return count;
}

void N3DPose::CaptureTranslationsFromScene(N3DNode* sceneRoot) {
    if (!sceneRoot) return;
    const NameIndex names(sceneRoot, [this](auto&& visit) { ForEachNode(visit); });
    names.ForEach([](CPoseNode* node, N3DNode* target) {
        // Pose nodes without a scene node of their name keep the translation they had.
        if (target) node->SetTranslation(target->trans);
    });
}

void N3DPose::BlendIntoScene(N3DNode* sceneRoot, float weight, bool scale, bool rotation, bool translation) {
    if (weight == 0.0f || !sceneRoot) return;
    const NameIndex names(sceneRoot, [this](auto&& visit) { ForEachNode(visit); });
    // At full weight the inputs are first copied exactly. With one pose node per name, the blend
    // below then finds equal rotations and skips them, so the stored quaternion stays as the pose
    // has it instead of being normalized.
    if (weight == 1.0f) ApplyByName(names, scale, rotation, translation);
    names.ForEach([&](CPoseNode* node, N3DNode* target) {
        BlendNodeTransform(target, node, weight, scale, rotation, translation);
    });
}

void N3DPose::ApplyToLinkedNodes(bool scale, bool rotation, bool translation) {
    ForEachNode([&](CPoseNode* node) {
        if (node->enabled && node->source) SetSelected(node->source, node, scale, rotation, translation);
    });
}

void N3DPose::UnlinkNodes(const std::unordered_set<const void*>& gone) {
    ForEachNode([&gone](CPoseNode* node) {
        // The lookup compares addresses only and does not read the source node.
        if (gone.count(node->source) != 0) node->source = nullptr;
    });
}

// Measures the linked scene nodes where they stand now, not the transforms held in the pose, and
// counts disabled pose nodes too. Without any link the box stays empty.
Imath::Box3f& N3DPose::ComputeBounds(Imath::Box3f& out, bool includeParents) {
    out.makeEmpty();
    ForEachNode([&](CPoseNode* node) {
        N3DNode* source = node->source;
        if (!source) return;
        out.extendBy(Imath::transform(source->bounds, source->GetWorldTransformMatrix()));
        // An empty box stays empty when transformed and adds nothing, so the position makes nodes
        // without bounds count as well.
        out.extendBy(source->GetWorldPosition());
        if (includeParents && source->GetParent()) out.extendBy(source->GetParent()->GetWorldPosition());
    });
    return out;
}

// Copies both the current and the initial inputs. Tree links and a pose node's source are not
// touched; callers set those themselves.
void CopyNodeSettings(N3DNode* destination, const N3DNode* source) {
    if (!destination || !source) return;
    destination->SetTranslation(source->trans);
    destination->SetRotation(source->rotquat);
    destination->isskeleton = source->isskeleton;
    destination->SetName(source->name);
    destination->SetScaleMatrix(source->scalematrix);
    destination->SetPivot(source->pivot);
    destination->SetInheritRotation(source->inheritrotation);
    destination->isik = source->isik;
    destination->SetInitialTranslation(source->initialtrans);
    destination->SetInitialRotation(source->initialrotquat);
    destination->SetInitialScaleMatrix(source->initialscalematrix);
    destination->SetInitialPivot(source->initialpivot);
    destination->SetInitialInheritRotation(source->initialinheritrotation);
    destination->CopyJointLimits(source);
    auto* to = dynamic_cast<CPoseNode*>(destination);
    auto* from = dynamic_cast<const CPoseNode*>(source);
    // A copy made from a plain scene node keeps its own enabled state.
    if (to && from) to->enabled = from->enabled;
}

// The weight is not clamped, so values outside 0 to 1 extrapolate. True means both nodes were
// given, even if no part was selected.
bool BlendNodeTransform(N3DNode* sceneNode, const N3DNode* poseNode, float t, bool scale, bool rotation,
                        bool translation) {
    if (!sceneNode || !poseNode) return false;
    if (scale) {
        Imath::M33f m;
        for (int r = 0; r < 3; ++r) {
            // Scale blends element by element: 1 in the scene and 3 in the pose at t = 0.25 give
            // 0.75 + 0.75 = 1.5.
            for (int c = 0; c < 3; ++c) m[r][c] = sceneNode->scalematrix[r][c] * (1.0f - t) + poseNode->scalematrix[r][c] * t;
        }
        sceneNode->SetScaleMatrix(m);
    }
    if (rotation) {
        // Slerp needs unit quaternions, so copies are normalized and the nodes' stored values stay
        // as they are.
        const Imath::Quatf a = Imath::Quatf(sceneNode->rotquat).normalize();
        const Imath::Quatf b = Imath::Quatf(poseNode->rotquat).normalize();
        // Equal rotations are not written. The shortest arc matters because q and -q are the same
        // rotation, and a plain slerp between them could take the long way round.
        if (a != b) sceneNode->SetRotation(Imath::slerpShortestArc(a, b, t));
    }
    if (translation) sceneNode->SetTranslation(sceneNode->trans * (1.0f - t) + poseNode->trans * t);
    return true;
}

} // namespace N3DCore
