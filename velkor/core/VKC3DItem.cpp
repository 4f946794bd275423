#include <algorithm>
#include <set>
#include <unordered_map>

#include <boost/signals2/connection.hpp>

#include "velkor/core/VKCMesh.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKI3DItem.h"
#include "velkor/core/VKIBoneTreeManager.h"
#include "velkor/core/VKIVertexArray.h"

namespace Velkor {

VKC3DItem::~VKC3DItem() = default;

VKDName VKC3DItem::GetKindName() const {
    static const VKDName kind(Zantor::ZTString("prototype_item"));
    return kind;
}

std::shared_ptr<const VKINode> VKC3DItem::GetRigidRoot() const { return m_rigidRoot; }

std::shared_ptr<const VKINode> VKC3DItem::GetBoneRoot() const { return m_boneRoot; }

std::shared_ptr<const VKIBoneTreeManager> VKC3DItem::GetBoneTreeManager() const { return m_manager; }

std::vector<std::shared_ptr<const VKIMesh>> VKC3DItem::GetMeshes() const {
    return std::vector<std::shared_ptr<const VKIMesh>>(m_meshes.begin(), m_meshes.end());
}

std::vector<std::shared_ptr<VKIMaterial>> VKC3DItem::GetMaterials() const {
    std::set<std::shared_ptr<VKIMaterial>, std::owner_less<std::shared_ptr<VKIMaterial>>> distinct;
    for (const auto& mesh : m_meshes)
        if (mesh)
            for (const auto& material : mesh->GetMaterials()) distinct.insert(material);
    return std::vector<std::shared_ptr<VKIMaterial>>(distinct.begin(), distinct.end());
}

boost::signals2::connection VKC3DItem::ConnectChanged(const std::function<void()>&) { return {}; }

// The stored arrays' empty change connections live here too: this file needs the connection type anyway.
boost::signals2::connection VKCVertexArray::ConnectChanged(const std::function<void()>&) { return {}; }

boost::signals2::connection VKCFaceArray::ConnectChanged(const std::function<void()>&) { return {}; }

void VKC3DItem::SetBoneRoot(const std::shared_ptr<VKINode>& root) {
    m_boneRoot = root;
    m_manager = CreateBoneTreeManager(root);
}

namespace {

// Keyed by name identity; when two nodes share an identifier, lookup finds the earlier one.
using NodeMap = std::unordered_map<VKDName, std::shared_ptr<VKINode>, VKDNameHash>;

// Of each cycle of parent names, the link of the member listed last is left out: attached one by one in
// list order, that is the link the tree would refuse.
std::vector<bool> CycleClosingLinks(const std::vector<int64_t>& parentOf) {
    const size_t n = parentOf.size();
    std::vector<uint8_t> state(n, 0);  // 0 unseen, 1 on the current path, 2 done
    std::vector<bool> refused(n, false);
    std::vector<size_t> path;
    for (size_t start = 0; start < n; ++start) {
        if (state[start]) continue;
        path.clear();
        int64_t j = int64_t(start);
        while (j >= 0 && state[size_t(j)] == 0) {
            state[size_t(j)] = 1;
            path.push_back(size_t(j));
            j = parentOf[size_t(j)];
        }
        if (j >= 0 && state[size_t(j)] == 1) {
            // j is on a cycle made by the path from j onwards.
            size_t last = size_t(j);
            for (auto it = path.rbegin(); it != path.rend() && *it != size_t(j); ++it) last = std::max(last, *it);
            refused[last] = true;
        }
        for (size_t k : path) state[k] = 2;
    }
    return refused;
}

// Links each node under the first node named as its parent, in one pass: children in list order, the
// placements then parented top-down so that no signal runs through a subtree already built.
template <class Node>
std::shared_ptr<VKINode> BuildNodeTree(const std::vector<VKDPresetNode>& presets, NodeMap& map) {
    map.rehash(11);
    map.max_load_factor(1.0f);
    std::vector<std::shared_ptr<Node>> nodes;
    std::unordered_map<VKDName, size_t, VKDNameHash> indexOf;
    nodes.reserve(presets.size());
    for (size_t j = 0; j < presets.size(); ++j) {
        nodes.push_back(std::make_shared<Node>(presets[j]));
        map.emplace(presets[j].name, nodes.back());
        indexOf.emplace(presets[j].name, j);
    }
    std::shared_ptr<VKINode> root;
    std::vector<int64_t> parentOf(presets.size(), -1);
    for (size_t j = 0; j < presets.size(); ++j) {
        const VKDName& parent = presets[j].parentName;
        if (parent.GetUuid().IsNil()) {
            root = nodes[j];  // the last parentless node wins the root
            continue;
        }
        const auto found = indexOf.find(parent);
        if (found != indexOf.end()) parentOf[j] = int64_t(found->second);
    }
    const std::vector<bool> refused = CycleClosingLinks(parentOf);
    std::vector<std::shared_ptr<VKINode>> lastChild(presets.size());
    for (size_t j = 0; j < presets.size(); ++j) {
        if (parentOf[j] < 0 || refused[j]) continue;
        const auto p = size_t(parentOf[j]);
        nodes[p]->AppendDetachedChild(nodes[j], lastChild[p]);
        lastChild[p] = nodes[j];
    }
    for (size_t j = 0; j < presets.size(); ++j) {
        if (nodes[j]->GetParent()) continue;
        const std::shared_ptr<VKINode> top = nodes[j];
        for (auto it = top->BeginSubtree(); !(it == top->EndSubtree()); ++it)
            if (*it != top) (*it)->GetPlacement()->SetParent((*it)->GetParent()->GetPlacement());
    }
    return root;
}

} // namespace

std::shared_ptr<VKI3DItem> Create3DItemFromPreset(const VKDPreset3DItem& preset) {
    auto item = std::make_shared<VKC3DItem>();
    item->SetName(preset.name);
    item->SetUuid(preset.GetUuid());
    item->SetDerivedModelKind(preset.derivedModelKind);

    NodeMap rigidNodes;
    item->SetRigidRoot(BuildNodeTree<VKCRigidNode>(preset.GetRigidNodes(), rigidNodes));

    std::vector<std::shared_ptr<VKIMesh>> meshes;
    for (const auto& meshPreset : preset.GetMeshes()) {
        auto mesh = CreateMeshFromPreset(meshPreset);
        const auto node = rigidNodes.find(meshPreset.nodeName);
        if (node != rigidNodes.end()) mesh->SetNode(node->second);
        meshes.push_back(mesh);
    }
    item->SetMeshes(meshes);

    {
        NodeMap boneNodes;
        item->SetBoneRoot(BuildNodeTree<VKCBoneNode>(preset.GetBoneNodes(), boneNodes));
    }

    std::vector<std::shared_ptr<VKISkin>> skins;
    for (const auto& skin : preset.GetSkins()) skins.push_back(CreateSkin(skin));
    item->SetSkins(skins);

    std::vector<std::shared_ptr<VKIShape>> shapes;
    for (const auto& shape : preset.GetShapes()) shapes.push_back(std::make_shared<VKCShape>(shape));
    item->SetShapes(shapes);
    return item;
}

} // namespace Velkor
