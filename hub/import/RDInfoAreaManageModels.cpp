// The information area's manage models, and the saved view state of the area. First form: the area
// keeps no view state of its own yet.
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaModel.h"

namespace Zantor::Rhodane {

std::shared_ptr<ZTMaterialManageModel> RDInfoAreaController::GetMaterialManageModel() const {
    auto model = GetTypedModel();
    return model ? model->GetMaterialManageModel() : nullptr;
}

std::shared_ptr<ZTDocumentManageModel> RDInfoAreaController::GetDocumentManageModel() const {
    auto model = GetTypedModel();
    return model ? model->GetDocumentManageModel() : nullptr;
}

uint32_t RDInfoAreaController::ForwardDescriptionEvent(ZTEvent&) { return 0; }

} // namespace Zantor::Rhodane
