#include "hub/documents/RDDocumentController.h"

#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor::Rhodane {

std::shared_ptr<RDDocumentController> RDDocumentController::Create() {
    auto controller = std::make_shared<RDDocumentController>();
    ZTController::CompleteCreation(controller);
    return controller;
}

std::shared_ptr<ZTView> RDDocumentController::CreateView() { return ZTView::Create(); }

} // namespace Zantor::Rhodane
