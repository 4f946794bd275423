#pragma once
// The framework model that owns the material manager of the signed-in user, so that the controllers of
// the material pages reach the catalog, the models and the notifications through the model they get.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTController.h"

namespace Zantor {

class ZTMaterialManager;

class ZTMaterialManageModel : public ZTModel {
public:
    // A manager with the metadata flag 1, initialised; ZTException 2 for a catalog path at a root.
    static std::shared_ptr<ZTMaterialManageModel> Create(const ZTString& catalogPath, const ZTString& folderTagPath,
                                                         const ZTString& commonMaterialFolder,
                                                         const ZTString& userMaterialFolder);
    ZTMaterialManageModel(int32_t metadataFlag, const ZTString& catalogPath, const ZTString& folderTagPath,
                          const ZTString& commonMaterialFolder, const ZTString& userMaterialFolder);
    ~ZTMaterialManageModel() override;

    std::shared_ptr<ZTMaterialManager> GetManager() const { return m_manager; }
    // The material palette file the material window uses; empty until set.
    void SetPaletteFile(const ZTString& path) { m_paletteFile = path; }
    const ZTString& GetPaletteFile() const noexcept { return m_paletteFile; }

private:
    std::shared_ptr<ZTMaterialManager> m_manager;
    ZTString m_paletteFile;
};

} // namespace Zantor
