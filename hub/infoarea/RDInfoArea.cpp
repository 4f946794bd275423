#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaModel.h"
#include "hub/infoarea/RDInfoAreaView.h"

namespace Zantor::Rhodane {

ZTIdentifier SelectPageEvent;
ZTIdentifier MarkPageEvent;
ZTIdentifier PageNumberKey;

std::shared_ptr<RDInfoAreaModel> CreateInfoAreaModel() {
    auto model = std::make_shared<RDInfoAreaModel>();
    ZTModel::CompleteCreation(model);
    return model;
}

std::shared_ptr<RDInfoAreaView> RDInfoAreaView::Create() {
    auto view = std::shared_ptr<RDInfoAreaView>(new RDInfoAreaView());
    ZTView::CompleteCreation(view);
    return view;
}

std::shared_ptr<ZTView> RDInfoAreaController::CreateView() { return RDInfoAreaView::Create(); }

bool RDInfoAreaController::ShowPage(int32_t page) {
    m_page = page;
    return true;
}

void RDInfoAreaController::OpenAddress(const ZTString& address) { m_address = address; }

std::shared_ptr<RDInfoAreaController> CreateInfoAreaController() {
    auto controller = std::make_shared<RDInfoAreaController>();
    ZTController::CompleteCreation(controller);
    return controller;
}

} // namespace Zantor::Rhodane
