#include "hub/materials/RDMaterialController.h"

namespace Zantor::Rhodane {

std::shared_ptr<RDMaterialController> RDMaterialController::Create() {
    auto controller = std::make_shared<RDMaterialController>();
    ZTController::CompleteCreation(controller);
    return controller;
}

std::shared_ptr<RDMaterialFeatureController> GetMaterialFeatureController(
    const std::shared_ptr<ZTController>& materialController) {
    auto holder = std::dynamic_pointer_cast<RDMaterialController>(materialController);
    return holder ? holder->GetFeatureController() : nullptr;
}

} // namespace Zantor::Rhodane
