#pragma once
// A form's information record: the common part and the meshes of the form, in their order.
#include <vector>

#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDPreset3DItem.h"

namespace Velkor {

struct VKDCatalogInfoForm {
    VKDCatalogInfoBase base;
    std::vector<VKDPresetMesh> meshData;

    void SetMeshData(const std::vector<VKDPresetMesh>& meshes) {
        if (&meshes != &meshData) meshData = meshes;
    }
};

} // namespace Velkor
