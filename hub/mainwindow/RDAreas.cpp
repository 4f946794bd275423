#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "hub/mainwindow/RDMenuArea.h"
#include "hub/mainwindow/RDMenuList.h"

namespace Zantor::Rhodane {

namespace {
template <class T>
std::shared_ptr<T> MadeModel() {
    auto model = std::make_shared<T>();
    ZTModel::CompleteCreation(model);
    return model;
}
template <class T>
std::shared_ptr<T> MadeController() {
    auto controller = std::make_shared<T>();
    ZTController::CompleteCreation(controller);
    return controller;
}
} // namespace

std::shared_ptr<ZTView> RDMenuAreaController::CreateView() {
    auto view = ZTView::Create();
    const SRect b{0, 0, ScaleX(200), ScaleY(600)};
    view->SetFrame(b);
    m_menuView = std::dynamic_pointer_cast<ZTScrollView>(CreateMenuList());
    m_menuView->SetFrame(SRect{b.left + ScaleX(8), b.top + ScaleY(8), b.right - ScaleX(8), b.bottom - ScaleY(8)});
    m_menuView->SetResizeFlags(15);
    m_menuView->SetVisible(true);
    view->AddSubview(m_menuView);
    view->GetEventSender().ConnectKind([this](ZTEvent& e) { return HandleAreaEvent(e); }, DrawEvent);
    return view;
}

uint32_t RDMenuAreaController::HandleAreaEvent(ZTEvent& event) {
    ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    auto view = ZTController::GetView();
    if (!context || !view) return 0;
    const SRect& u = draw.GetUpdateRect();
    context->FillRect(u.left, u.top, u.right, u.bottom, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)),
                      ZTChannel(kShadeAlpha));
    const SRect b = view->GetBounds();
    context->DrawBevel(b.left, b.top, b.right, b.bottom, 1, 0, draw.GetColor(9), ZTChannel(uint8_t(255)));
    return 0;
}

void RDMenuAreaController::MarkPage(int32_t page) {
    m_markedKind = MenuKindOfPage(page);
    SelectMenuEntryByNumber(m_menuView, int32_t(m_markedKind));
}

std::shared_ptr<RDMenuAreaModel> CreateMenuAreaModel() { return MadeModel<RDMenuAreaModel>(); }
std::shared_ptr<RDMenuAreaController> CreateMenuAreaController() { return MadeController<RDMenuAreaController>(); }

std::shared_ptr<ZTView> GetMenuAreaMenuView(const std::shared_ptr<ZTController>& controller) {
    auto menu = std::dynamic_pointer_cast<RDMenuAreaController>(controller);
    return menu ? menu->GetMenuView() : nullptr;
}

void MarkMenuAreaPage(const std::shared_ptr<ZTController>& controller, int32_t page) {
    if (auto menu = std::dynamic_pointer_cast<RDMenuAreaController>(controller)) menu->MarkPage(page);
}

int32_t PageOfMenuKind(uint32_t kind) {
    if (kind >= 1 && kind <= 5) return int32_t(12 + kind);
    if (kind >= 8 && kind <= 11) return int32_t(10 + kind);
    return -1;
}

uint32_t MenuKindOfPage(int32_t page) {
    if (page >= 13 && page <= 17) return uint32_t(page - 12);
    if (page >= 18 && page <= 21) return uint32_t(page - 10);
    return 1000;
}

} // namespace Zantor::Rhodane
