#pragma once
// Finding bones and meshes by name: a pre-order walk of a subtree (the root first, the first match wins),
// by identifier, by slot-0 text, or by identifier and then by text.
#include <memory>

#include "velkor/core/VKINode.h"

namespace Velkor {

class VKI3DItem;
class VKIMesh;

enum class VKNameMatch { ById, ByText };

inline bool MatchesName(const VKDName& candidate, const VKDName& sought, VKNameMatch mode) {
    return mode == VKNameMatch::ById ? candidate.Equals(sought) : candidate.TextEquals(sought);
}

// The first position from begin on whose node matches, or end.
template <class N>
TreeNodeIterator<N> FindFirst(TreeNodeIterator<N> begin, const TreeNodeIterator<N>& end, const VKDName& name,
                              VKNameMatch mode) {
    for (; !(begin == end); ++begin)
        if (MatchesName((*begin)->GetName(), name, mode)) break;
    return begin;
}

// A range that keeps its own copy of the sought name.
template <class N>
struct VKFilteredRange {
    TreeNodeIterator<N> first;
    TreeNodeIterator<N> end;
    VKDName name;
    VKNameMatch mode;
};

template <class N>
VKFilteredRange<N> FilterRange(const TreeNodeIterator<N>& begin, const TreeNodeIterator<N>& end, const VKDName& name,
                               VKNameMatch mode) {
    return VKFilteredRange<N>{FindFirst(begin, end, name, mode), end, name, mode};
}

template <class N>
VKFilteredRange<N> FilterSubtree(const std::shared_ptr<N>& root, const VKDName& name, VKNameMatch mode) {
    return FilterRange(root->BeginSubtree(), root->EndSubtree(), name, mode);
}

std::shared_ptr<VKINode> FindNodeById(const std::shared_ptr<VKINode>& root, const VKDName& name);
std::shared_ptr<VKINode> FindNodeByText(const std::shared_ptr<VKINode>& root, const VKDName& name);
std::shared_ptr<VKINode> FindNodeByName(const std::shared_ptr<VKINode>& root, const VKDName& name);
std::shared_ptr<const VKINode> FindTreeNodeById(const std::shared_ptr<const VKINode>& root, const VKDName& name);
std::shared_ptr<const VKINode> FindTreeNodeByText(const std::shared_ptr<const VKINode>& root, const VKDName& name);
std::shared_ptr<const VKINode> FindTreeNodeByName(const std::shared_ptr<const VKINode>& root, const VKDName& name);

// The bone of that identifier as the item's bone tree manager maps it back.
std::shared_ptr<VKINode> FindMappedBone(const std::shared_ptr<const VKI3DItem>& item, const VKDName& name);
// The first mesh of the item with that identifier.
std::shared_ptr<const VKIMesh> FindMeshById(const std::shared_ptr<const VKI3DItem>& item, const VKDName& name);

} // namespace Velkor
