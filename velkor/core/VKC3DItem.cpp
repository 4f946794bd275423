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

// Keyed by name identity; of two nodes with one identifier the first in the list is found.
using NodeMap = std::unordered_map<VKDName, std::shared_ptr<VKINode>, VKDNameHash>;

template <class Node>
std::shared_ptr<VKINode> BuildNodeTree(const std::vector<VKDPresetNode>& presets, NodeMap& map) {
    map.rehash(11);
    map.max_load_factor(1.0f);
    std::vector<std::shared_ptr<VKINode>> nodes;
    nodes.reserve(presets.size());
    for (const auto& preset : presets) {
        nodes.push_back(std::make_shared<Node>(preset));
        map.emplace(preset.name, nodes.back());
    }
    std::shared_ptr<VKINode> root;
    for (size_t j = 0; j < presets.size(); ++j) {
        const VKDName& parent = presets[j].parentName;
        if (parent.GetUuid().IsNil()) {
            root = nodes[j];  // a later parentless node replaces an earlier one
            continue;
        }
        const auto found = map.find(parent);
        if (found != map.end()) AttachChildNode(found->second, nodes[j]);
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
