/*
 * Answers the name lookups by running the header's filtered subtree walk and taking its first hit.
 * The modifiable and read-only node forms share two templates, so both follow the same matching
 * rules. A null root or item, or a name not found, gives a null pointer.
 */
#include "velkor/core/VKFindNode.h"

#include "velkor/core/VKCMesh.h"
#include "velkor/core/VKI3DItem.h"
#include "velkor/core/VKIBoneTreeManager.h"

namespace Velkor {

namespace {

// The root is tested first because FilterSubtree dereferences it; a range whose first position is
// its end holds no match.
template <class N>
std::shared_ptr<N> FindOne(const std::shared_ptr<N>& root, const VKDName& name, VKNameMatch mode) {
    if (!root) return nullptr;
    const auto range = FilterSubtree(root, name, mode);
    return range.first == range.end ? nullptr : *range.first;
}

// Two full walks rather than one mixed test: an identifier match deep in the tree beats a text
// match nearer the root.
template <class N>
std::shared_ptr<N> FindByIdThenText(const std::shared_ptr<N>& root, const VKDName& name) {
    if (auto byId = FindOne(root, name, VKNameMatch::ById)) return byId;
    return FindOne(root, name, VKNameMatch::ByText);
}

} // namespace

std::shared_ptr<VKINode> FindNodeById(const std::shared_ptr<VKINode>& root, const VKDName& name) {
    return FindOne(root, name, VKNameMatch::ById);
}

std::shared_ptr<VKINode> FindNodeByText(const std::shared_ptr<VKINode>& root, const VKDName& name) {
    return FindOne(root, name, VKNameMatch::ByText);
}

std::shared_ptr<VKINode> FindNodeByName(const std::shared_ptr<VKINode>& root, const VKDName& name) {
    return FindByIdThenText(root, name);
}

std::shared_ptr<const VKINode> FindTreeNodeById(const std::shared_ptr<const VKINode>& root, const VKDName& name) {
    return FindOne(root, name, VKNameMatch::ById);
}

std::shared_ptr<const VKINode> FindTreeNodeByText(const std::shared_ptr<const VKINode>& root, const VKDName& name) {
    return FindOne(root, name, VKNameMatch::ByText);
}

std::shared_ptr<const VKINode> FindTreeNodeByName(const std::shared_ptr<const VKINode>& root, const VKDName& name) {
    return FindByIdThenText(root, name);
}

// The const item selects the read-only GetBoneRoot, the form a prototype item answers; its
// modifiable overload gives null there. An item without bones ends at the node test, since the
// search accepts a null root.
std::shared_ptr<VKINode> FindMappedBone(const std::shared_ptr<const VKI3DItem>& item, const VKDName& name) {
    if (!item) return nullptr;
    const auto node = FindTreeNodeById(item->GetBoneRoot(), name);
    const auto manager = item->GetBoneTreeManager();
    if (!node || !manager) return nullptr;
    // The manager's slot takes the modifiable node; the walk went through the read-only view.
    return manager->UnmapBone(std::const_pointer_cast<VKINode>(node));
}

std::shared_ptr<const VKIMesh> FindMeshById(const std::shared_ptr<const VKI3DItem>& item, const VKDName& name) {
    if (!item) return nullptr;
    // The list may hold null entries, which are passed over.
    for (const auto& mesh : item->GetMeshes())
        if (mesh && mesh->GetName().Equals(name)) return mesh;
    return nullptr;
}

} // namespace Velkor
