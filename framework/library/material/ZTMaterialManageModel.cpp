/*
 * Makes a framework model around one material manager: the constructor builds the manager and
 * initialises it at once, and Create then runs the base class's completion step on the result.
 */
#include "framework/library/material/ZTMaterialManageModel.h"

#include "framework/library/material/ZTMaterialManager.h"

namespace Zantor {

ZTMaterialManageModel::ZTMaterialManageModel(int32_t metadataFlag, const ZTString& catalogPath,
                                             const ZTString& folderTagPath, const ZTString& commonMaterialFolder,
                                             const ZTString& userMaterialFolder)
    : m_manager(std::make_shared<ZTMaterialManager>(metadataFlag, catalogPath, folderTagPath, commonMaterialFolder,
                                                    userMaterialFolder)) {
    // If this throws, no model comes into being and the manager just made is released with it.
    m_manager->Initialize();
}

ZTMaterialManageModel::~ZTMaterialManageModel() = default;

std::shared_ptr<ZTMaterialManageModel> ZTMaterialManageModel::Create(const ZTString& catalogPath,
                                                                     const ZTString& folderTagPath,
                                                                     const ZTString& commonMaterialFolder,
                                                                     const ZTString& userMaterialFolder) {
    auto model =
        std::make_shared<ZTMaterialManageModel>(1, catalogPath, folderTagPath, commonMaterialFolder, userMaterialFolder);
    // Takes the finished shared pointer, so it cannot move into the constructor; a model made
    // without Create does not get this step.
    ZTModel::CompleteCreation(model);
    return model;
}

} // namespace Zantor
