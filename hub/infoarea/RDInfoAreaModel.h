#pragma once
// The information area's model: at creation it opens the catalog models of the current user, material
// side first, and hands them to the hub's process-wide manager models.
#include <memory>

#include "framework/ui/view/ZTController.h"

namespace Zantor {
class ZTDocumentManageModel;
class ZTMaterialManageModel;
} // namespace Zantor

namespace Zantor::Rhodane {

class RDInfoAreaModel : public ZTModel {
public:
    RDInfoAreaModel() = default;
    ~RDInfoAreaModel() override;
    void OnCreated() override { OpenManageModels(); }

    void OpenManageModels();
    void OpenMaterialManageModel();
    void OpenDocumentManageModel();

    const std::shared_ptr<ZTMaterialManageModel>& GetMaterialManageModel() const noexcept { return m_material; }
    const std::shared_ptr<ZTDocumentManageModel>& GetDocumentManageModel() const noexcept { return m_document; }

private:
    std::shared_ptr<ZTMaterialManageModel> m_material;
    std::shared_ptr<ZTDocumentManageModel> m_document;
};

std::shared_ptr<RDInfoAreaModel> CreateInfoAreaModel();

} // namespace Zantor::Rhodane
