#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "hub/mainwindow/RDMenuArea.h"
#include "framework/foundation/ZTException.h"
#include "framework/settings/ZTAppRegistry.h"
#include "hub/mainwindow/RDLaunchView.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/services/RDServiceState.h"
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
    view->SetFrame(SRect{0, 0, ScaleX(200), ScaleY(600)});
    return view;
}

void RDMenuAreaController::OnViewCreated(const std::shared_ptr<ZTView>& view) {
    ZTController::OnViewCreated(view);
    Attach(view);
}

namespace {

// Which of Velmora, Brisel and Ostrane the family's application list names (letter case ignored); the
// hub's own entry and entries without a registered program are passed over.
constexpr uint32_t kIgnoreCase = 1;

bool HasProgramPath(const ZTString& appId) {
    try {
        ZTString path;
        return GetAppPath(path, appId) && path.GetLength() != 0;
    } catch (const ZTException&) {
        return false;
    }
}

void FindInstalledSiblings(bool installed[3]) {
    static const char16_t* const kSiblings[] = {u"velmora15", u"brisel15", u"ostrane15"};
    std::vector<std::shared_ptr<ZTString>> apps;
    try {
        GetInstalledApps(apps);
    } catch (const ZTException&) {
        return;
    }
    for (const auto& app : apps) {
        if (!app || app->GetLength() == 0 || ZTString::IsEqual(*app, ZTString("quilvane15"), kIgnoreCase)) continue;
        if (!HasProgramPath(*app)) continue;
        for (int i = 0; i < 3; ++i)
            if (ZTString::IsEqual(*app, ZTString(std::u16string_view(kSiblings[i])), kIgnoreCase)) installed[i] = true;
    }
}

bool ModuleSwitch() {
    try {
        return IsModuleSwitchOn();
    } catch (const ZTException&) {
        return false;
    }
}

} // namespace

void RDMenuAreaController::Attach(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    const SRect b = view->GetBounds();
    FindInstalledSiblings(m_installed);
    const bool moduleSwitch = ModuleSwitch();
    m_launchView = CreateLaunchView();
    m_launchView->SetVisible(true);
    m_launchView->SetEnabled(true);
    if (moduleSwitch) {
        AddLaunchRow(m_launchView, true, ZTString("velmora15"), ZTString("VELMORA"), m_installed[0]);
        AddLaunchRow(m_launchView, true, ZTString("brisel15"), ZTString("BRISEL"), m_installed[1]);
        AddLaunchRow(m_launchView, true, ZTString("ostrane15"), ZTString("OSTRANE"), m_installed[2]);
    } else {
        AddLaunchRow(m_launchView, false, ZTString("velmora15"), ZTString("VELMORA"), m_installed[0]);
    }
    const int32_t launchBottom = b.top + ScaleY(9) + GetLaunchViewPreferredHeight(m_launchView);
    m_launchView->SetFrame(SRect{b.left, b.top + ScaleY(9), b.right, launchBottom});
    m_launchView->SetResizeFlags(7);
    view->AddSubview(m_launchView);
    const auto handler = [this](ZTEvent& e) { return HandleAreaEvent(e); };
    m_connections.Add(m_launchView->ConnectSenderHandler(handler, LaunchItemNotification));
    // Without the search field the list reaches down to the same margin above the area's bottom.
    int32_t menuBottom = b.bottom - ScaleY(9);
    if (moduleSwitch) {
        const int32_t bottom = b.bottom - ScaleY(9);
        m_searchField = ZTView::Create();
        m_searchField->SetFrame(SRect{b.left + ScaleX(8), bottom - ScaleY(24), b.right - ScaleX(8), bottom});
        m_searchField->SetResizeFlags(13);
        m_searchField->SetVisible(true);
        view->AddSubview(m_searchField);
        menuBottom = m_searchField->GetFrame().top - ScaleY(9);
    }
    m_menuView = std::dynamic_pointer_cast<ZTScrollView>(CreateMenuList());
    ZTScrollView::SetDrawsBorder(m_menuView, 0);
    view->AddSubview(m_menuView);
    m_menuView->SetFrame(SRect{b.left, launchBottom, b.right, menuBottom});
    m_menuView->SetResizeFlags(15);
    m_menuView->SetVisible(true);
    m_connections.Add(view->GetEventSender().ConnectKind(handler, DrawEvent));
    m_connections.Add(view->GetEventSender().ConnectKind(handler, FrameChangedEvent));
    UpdateScrollBar();
}

void RDMenuAreaController::UpdateScrollBar() {
    if (!m_menuView || !ZTScrollView::GetContentView(m_menuView)) return;
    const SRect f = m_menuView->GetFrame();
    if (GetMenuContentHeight(m_menuView) > f.bottom - f.top) {
        ZTScrollView::SetScrollBarPlacement(m_menuView, 0x14);
        ZTScrollView::SetVerticalStep(m_menuView, ScaleY(24));
    } else {
        ZTScrollView::SetScrollBarPlacement(m_menuView, 0);
    }
}

uint32_t RDMenuAreaController::HandleAreaEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == ControlNotificationEvent && GetSenderId(event) == LaunchItemNotification.Get()) {
        ZTString appId;
        uint32_t button = 0;
        ReadLaunchAppId(event, appId);
        ReadLaunchButtonKind(event, button);
        if (button == 0 && HasProgramPath(appId)) {
            // Starting a sibling needs the software-risk dialog shown first, which the hub does not have
            // yet: nothing is started.
            return 1;
        }
        const std::pair<const char16_t*, const ZTIdentifier*> pages[] = {
            {u"velmora15", &MenuAreaPage10Command}, {u"brisel15", &MenuAreaPage11Command}, {u"ostrane15", &MenuAreaPage12Command}};
        auto view = ZTController::GetView();
        for (const auto& [id, command] : pages)
            if (view && appId.GetView() == id) view->SendCommand(command->Get(), 0);
        return 1;
    }
    if (kind == FrameChangedEvent) {
        UpdateScrollBar();
        return 0;
    }
    if (kind != DrawEvent) return 0;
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
