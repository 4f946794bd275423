#pragma once
// The form item: an ordered list of meshes.
#include "velkor/serialize/VKCCatalogItemBaseT.h"
#include "velkor/serialize/VKSerializeStage.h"

namespace Velkor {

class VKCCatalogForm final : public VKCCatalogItemBaseT<VKICatalogForm, VKDCatalogInfoForm, kCatalogKindForm> {
public:
    // Unlocked, no meshes.
    static boost::intrusive_ptr<VKCCatalogForm> Create() { return boost::intrusive_ptr<VKCCatalogForm>(new VKCCatalogForm); }

    std::vector<VKDPresetMesh> GetMeshData() const override { return m_info.meshData; }
    void SetMeshData(const std::vector<VKDPresetMesh>& meshes) override {
        if (!m_locked) m_info.SetMeshData(meshes);
    }

private:
    VKCCatalogForm() = default;
};

} // namespace Velkor
