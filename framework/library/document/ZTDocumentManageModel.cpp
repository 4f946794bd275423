/*
 * Holds one document manager for controllers to share: Create builds the model, whose constructor
 * makes and initialises the manager, and then completes the framework's own creation step.
 */
#include "framework/library/document/ZTDocumentManageModel.h"

#include "framework/library/document/ZTDocumentManager.h"

namespace Zantor {

ZTDocumentManageModel::ZTDocumentManageModel(const ZTString& catalogPath, const ZTString& folderTagPath,
                                             const ZTString& rootFolder)
    : m_manager(std::make_shared<ZTDocumentManager>(catalogPath, folderTagPath, rootFolder)) {
    m_manager->Initialize();
}

// Drops this model's reference; a caller that still holds the pointer from GetManager keeps the
// manager alive.
ZTDocumentManageModel::~ZTDocumentManageModel() { m_manager.reset(); }

std::shared_ptr<ZTDocumentManageModel> ZTDocumentManageModel::Create(const ZTString& catalogPath,
                                                                     const ZTString& folderTagPath,
                                                                     const ZTString& rootFolder) {
    // CompleteCreation takes the shared pointer, which does not exist yet while the constructor
    // runs.
    auto model = std::make_shared<ZTDocumentManageModel>(catalogPath, folderTagPath, rootFolder);
    ZTModel::CompleteCreation(model);
    return model;
}

} // namespace Zantor
