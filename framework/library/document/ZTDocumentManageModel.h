#pragma once
// The framework model that owns the process's document manager, so that the document controllers reach
// the catalog, the models and the notifications through the model they share.
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTController.h"

namespace Zantor {

class ZTDocumentManager;

class ZTDocumentManageModel : public ZTModel {
public:
    // The manager made and initialised; ZTException 2 for a catalog path at a root.
    static std::shared_ptr<ZTDocumentManageModel> Create(const ZTString& catalogPath, const ZTString& folderTagPath,
                                                         const ZTString& rootFolder);
    ZTDocumentManageModel(const ZTString& catalogPath, const ZTString& folderTagPath, const ZTString& rootFolder);
    ~ZTDocumentManageModel() override;

    std::shared_ptr<ZTDocumentManager> GetManager() const { return m_manager; }

private:
    std::shared_ptr<ZTDocumentManager> m_manager;
};

} // namespace Zantor
