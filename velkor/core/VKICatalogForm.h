#pragma once
// A form: an ordered list of meshes.
#include <vector>

#include "velkor/core/VKDCatalogInfoForm.h"
#include "velkor/core/VKICatalogItem.h"

namespace Velkor {

class VKICatalogForm : public VKICatalogItem {
public:
    virtual std::vector<VKDPresetMesh> GetMeshData() const = 0;
    virtual void SetMeshData(const std::vector<VKDPresetMesh>& meshes) = 0;
};

} // namespace Velkor
