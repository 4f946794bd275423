#pragma once
// Every 3D item of the library, and the prototype item that holds what a preset describes. Where two
// operations share a name, the const one is the read-only view and the other the modifiable object; a
// prototype answers only through the read-only forms.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDName.h"

namespace boost::signals2 {
class connection;
}

namespace Velkor {

class VKIBoneTreeManager;
class VKIMaterial;
class VKIMesh;
class VKINode;
class VKIPlacement;
class VKIShape;
class VKISkin;

class VKI3DItem {
public:
    virtual ~VKI3DItem() = default;
    virtual VKDName GetKindName() const = 0;
    virtual VKDName GetName() const = 0;
    virtual VKDUuid GetUuid() const = 0;
    virtual int32_t GetDerivedModelKind() const = 0;
    virtual std::shared_ptr<const VKIPlacement> GetPlacement() const = 0;
    virtual std::shared_ptr<VKIPlacement> GetPlacement() = 0;
    virtual VKDLocation GetWorldLocation() const = 0;
    virtual VKDLocation GetLocation() const = 0;
    virtual void SetWorldLocation(const VKDLocation& location) = 0;
    virtual void SetLocation(const VKDLocation& location) = 0;
    virtual std::shared_ptr<const VKINode> GetRigidRoot() const = 0;
    virtual std::shared_ptr<VKINode> GetRigidRoot() = 0;
    virtual std::shared_ptr<const VKINode> GetBoneRoot() const = 0;
    virtual std::shared_ptr<VKINode> GetBoneRoot() = 0;
    // The form through which bone names of an item are resolved.
    virtual std::shared_ptr<VKINode> GetBoneRootNode() const = 0;
    virtual std::shared_ptr<const VKIBoneTreeManager> GetBoneTreeManager() const = 0;
    virtual std::shared_ptr<VKIBoneTreeManager> GetBoneTreeManager() = 0;
    virtual std::vector<std::shared_ptr<const VKIMesh>> GetMeshes() const = 0;
    virtual std::vector<std::shared_ptr<VKIMesh>> GetMeshes() = 0;
    virtual std::vector<std::shared_ptr<VKISkin>> GetSkins() const = 0;
    virtual std::vector<std::shared_ptr<VKIShape>> GetShapes() const = 0;
    // Each material of all meshes once.
    virtual std::vector<std::shared_ptr<VKIMaterial>> GetMaterials() const = 0;
    virtual void Update() = 0;
    virtual boost::signals2::connection ConnectChanged(const std::function<void()>& slot) = 0;
};

class VKC3DItem final : public VKI3DItem {
public:
    VKC3DItem() = default;
    ~VKC3DItem() override;

    // "prototype_item", with an identifier new in every run.
    VKDName GetKindName() const override;
    VKDName GetName() const override { return m_name; }
    VKDUuid GetUuid() const override { return m_uuid; }
    int32_t GetDerivedModelKind() const override { return m_derivedModelKind; }
    std::shared_ptr<const VKIPlacement> GetPlacement() const override { return nullptr; }
    std::shared_ptr<VKIPlacement> GetPlacement() override { return nullptr; }
    VKDLocation GetWorldLocation() const override { return VKDLocation(); }
    VKDLocation GetLocation() const override { return VKDLocation(); }
    void SetWorldLocation(const VKDLocation&) override {}
    void SetLocation(const VKDLocation&) override {}
    std::shared_ptr<const VKINode> GetRigidRoot() const override;
    std::shared_ptr<VKINode> GetRigidRoot() override { return nullptr; }
    std::shared_ptr<const VKINode> GetBoneRoot() const override;
    std::shared_ptr<VKINode> GetBoneRoot() override { return nullptr; }
    std::shared_ptr<VKINode> GetBoneRootNode() const override { return m_boneRoot; }
    std::shared_ptr<const VKIBoneTreeManager> GetBoneTreeManager() const override;
    std::shared_ptr<VKIBoneTreeManager> GetBoneTreeManager() override { return nullptr; }
    std::vector<std::shared_ptr<const VKIMesh>> GetMeshes() const override;
    std::vector<std::shared_ptr<VKIMesh>> GetMeshes() override { return {}; }
    std::vector<std::shared_ptr<VKISkin>> GetSkins() const override { return m_skins; }
    std::vector<std::shared_ptr<VKIShape>> GetShapes() const override { return m_shapes; }
    std::vector<std::shared_ptr<VKIMaterial>> GetMaterials() const override;
    void Update() override {}
    // A prototype never changes: an empty connection, the slot dropped.
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) override;

    void SetName(const VKDName& name) { m_name = name; }
    void SetUuid(const VKDUuid& uuid) { m_uuid = uuid; }
    void SetDerivedModelKind(int32_t kind) { m_derivedModelKind = kind; }
    void SetRigidRoot(const std::shared_ptr<VKINode>& root) { m_rigidRoot = root; }
    // Also replaces the bone tree manager by one over the new root.
    void SetBoneRoot(const std::shared_ptr<VKINode>& root);
    void SetMeshes(const std::vector<std::shared_ptr<VKIMesh>>& meshes) { m_meshes = meshes; }
    void SetSkins(const std::vector<std::shared_ptr<VKISkin>>& skins) { m_skins = skins; }
    void SetShapes(const std::vector<std::shared_ptr<VKIShape>>& shapes) { m_shapes = shapes; }

private:
    VKDName m_name;
    VKDUuid m_uuid;
    int32_t m_derivedModelKind = 0;
    std::shared_ptr<VKINode> m_rigidRoot;
    std::shared_ptr<VKINode> m_boneRoot;
    std::shared_ptr<VKIBoneTreeManager> m_manager;
    std::vector<std::shared_ptr<VKIMesh>> m_meshes;
    std::vector<std::shared_ptr<VKISkin>> m_skins;
    std::vector<std::shared_ptr<VKIShape>> m_shapes;
};

class VKDPreset3DItem;

// The prototype item of a preset: rigid nodes, meshes on them, bones with their manager, skins, shapes.
std::shared_ptr<VKI3DItem> Create3DItemFromPreset(const VKDPreset3DItem& preset);

} // namespace Velkor
