#include "hub/services/RDTimeoutNotice.h"

#include "framework/settings/ZTStartupServices.h"

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/controls/ZTWindowPlacementSaver.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

ZTIdentifier WaitDialogCloseEvent;

namespace {

constexpr uint32_t kNoticeLayout = 0xF0001;
constexpr uint32_t kNoticeTitle = 0xF0005;
constexpr uint32_t kWaitLayout = 0x110001;
constexpr uint32_t kWaitText = 0x110003;
constexpr uint32_t kNoWebOpenerAlert = 0x100DA;
constexpr uint32_t kWaitCancel = 0x110005;

const ZTIdentifier& WebMoveCommand() {
    static const ZTIdentifier id("5E2A9C47-1B83-4D6F-9A20-C7E4B38F15D2", "webmove", 1);
    return id;
}

std::weak_ptr<ZTWindow> g_notice;

std::shared_ptr<ZTView> LayoutView(uint32_t id) {
    std::shared_ptr<ZTView> view;
    try {
        CreateResourceView(view, id, GetHubModule());
    } catch (...) {
        view.reset();
    }
    return view;
}

} // namespace

uint32_t OnTimeoutNoticeCommand(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind != CommandQueryEvent && kind != CommandExecuteEvent) return 0;
    ZTCommandEventParameter command(event);
    const uint32_t id = command.GetCommand();
    // "ok" ends the window too: the framework's window leaves that command to its owner.
    if (WebMoveCommand() != id && OkCommand != id) return 0;
    if (kind == CommandQueryEvent) {
        command.SetEnabled(1);
        command.WriteTo(event);
    } else if (auto window = g_notice.lock()) {
        window->EndModal(intptr_t(id));
    }
    return 1;
}

bool OpenWebPage(const ZTString& address) {
    if (address.GetLength() == 0) return false;
    if (OpenWithShell(address)) return true;
    ShowResourceAlert(kNoWebOpenerAlert, kAlertOk, 2, 0, GetHubModule());
    return false;
}

bool OfferServiceNotice() { return ShowTimeoutNotice() != 2 || OpenWithShell(ZTString(kServiceNoticePage)); }

int32_t ShowTimeoutNotice() {
    auto view = LayoutView(kNoticeLayout);
    if (!view) return 3;
    std::shared_ptr<ZTWindow> window;
    try {
        window = ZTWindow::Create(SWindowDescription{5, 20, 3, 6});
    } catch (...) {
        window.reset();
    }
    if (!window) return 3;
    boost::signals2::scoped_connection query = window->GetEventSender().ConnectKind(&OnTimeoutNoticeCommand,
                                                                                    CommandQueryEvent);
    boost::signals2::scoped_connection execute = window->GetEventSender().ConnectKind(&OnTimeoutNoticeCommand,
                                                                                      CommandExecuteEvent);
    ZTString title;
    try {
        GetResourceString(title, kNoticeTitle, GetHubModule());
    } catch (...) {
        title.Clear();
    }
    window->SetTitle(title);
    window->FitToView(view);
    window->CenterOnMonitor();
    ZTWindowPlacementSaver::Create(window, ZTString("timeoutdialogbox"), 0);
    g_notice = window;
    intptr_t ended = 0;
    {
        BeginWait wait;
        window->Show(true);
        ended = window->RunModal();
    }
    g_notice.reset();
    window->Close();
    return ended == intptr_t(WebMoveCommand().Get()) ? 2 : 1;
}

RDWaitDialogBox::RDWaitDialogBox() = default;
RDWaitDialogBox::~RDWaitDialogBox() = default;

void RDWaitDialogBox::WatchController(const std::shared_ptr<ZTController>& controller) {
    if (!controller) return;
    m_watch = controller->GetEventSender().ConnectKind([this](ZTEvent& e) { return OnEvent(e); },
                                                       WaitDialogCloseEvent.Get());
}

int32_t RDWaitDialogBox::Run(const ZTString& message) {
    auto view = LayoutView(kWaitLayout);
    if (!view) return 1;
    try {
        m_window = ZTWindow::Create(SWindowDescription{5, 0, 3, 0});
    } catch (...) {
        m_window.reset();
    }
    if (!m_window) return 1;
    auto handler = [this](ZTEvent& e) { return OnEvent(e); };
    boost::signals2::scoped_connection query = m_window->GetEventSender().ConnectKind(handler, CommandQueryEvent);
    boost::signals2::scoped_connection execute = m_window->GetEventSender().ConnectKind(handler, CommandExecuteEvent);
    // The window's own answer handling ends the run with the cancel command.
    SetPushButtonCommand(view->FindViewById(kWaitCancel), CancelCommand.Get());
    m_window->FitToView(view);
    m_window->CenterOnMonitor();
    if (message.GetLength() != 0) {
        if (auto text = view->FindViewById(kWaitText)) {
            SetStaticText(text, message);
            SRect needed{0, 0, 0, 0};
            const SRect now = text->GetFrame();
            if (GetStaticTextFittingRect(text, needed)) {
                const int32_t dw = std::max(0, (needed.right - needed.left) - (now.right - now.left));
                const int32_t dh = std::max(0, (needed.bottom - needed.top) - (now.bottom - now.top));
                if (dw > 0 || dh > 0) {
                    SRect f = m_window->GetFrame();
                    f.left -= dw / 2;
                    f.right += dw - dw / 2;
                    f.top -= dh / 2;
                    f.bottom += dh - dh / 2;
                    m_window->SetFrame(f);
                }
            }
        }
    }
    intptr_t ended = 0;
    {
        BeginWait wait;
        m_window->Show(true);
        ended = m_window->RunModal();
    }
    m_window->Close();
    m_window.reset();
    return ended == intptr_t(OkCommand.Get()) ? 0 : 1;
}

uint32_t RDWaitDialogBox::OnEvent(ZTEvent& event) {
    if (WaitDialogCloseEvent != event.GetKind() || !m_window) return 0;
    m_window->EndModal(intptr_t(OkCommand.Get()));
    return 1;
}

} // namespace Zantor::Rhodane
