/*
 * Shows a web page in a modal window and steers that window by the notifications the page sends.
 * ShowWebDialog creates the view and the window, records them in one shared state and blocks in
 * the modal loop; meanwhile OnWebDialogEvent ends the loop, passes news to the owner or swaps the
 * view for a fresh one. A view held in the state marks a dialog as open, so every way out of
 * ShowWebDialog after that point clears it.
 */
#include "hub/browser/RDWebDialog.h"

#include <vector>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/browser/RDHubWebView.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDPageNotifications.h"
#include "hub/browser/RDSignIn.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/services/RDApplicationGrayout.h"

namespace Zantor::Rhodane {

namespace {

// The window is held weakly: ShowWebDialog's local pointer owns it for the length of the modal
// loop, and the state must not prolong its life.
struct DialogState {
    std::shared_ptr<RDWebViewContainerView> view;
    std::shared_ptr<ZTView> owner;
    std::weak_ptr<ZTWindow> window;
};

DialogState& State() {
    static DialogState state;
    return state;
}

void Clear() {
    DialogState& state = State();
    state.view.reset();
    state.owner.reset();
    state.window.reset();
}

} // namespace

// Null while no dialog is open; after a jump it is the replacement view.
std::shared_ptr<RDWebViewContainerView> GetWebDialogView() { return State().view; }

// Turns an exception from the creation into null, so callers have one failure to check.
std::shared_ptr<RDWebViewContainerView> CreateSizedHubWebView() {
    std::shared_ptr<RDWebViewContainerView> view;
    try {
        view = CreateHubWebView();
    } catch (...) {
        return nullptr;
    }
    if (!view) return nullptr;
    view->SetFrame(SRect{0, 0, ScaleX(950), ScaleY(600)});
    view->SetVisible(true);
    view->SetResizeFlags(15);
    return view;
}

std::shared_ptr<ZTWindow> CreateWebDialogWindow(const std::shared_ptr<ZTView>& contentView) {
    auto window = ZTWindow::Create(SWindowDescription{5, 22, 3, 6});
    if (!window) return nullptr;
    // The web view's notifications climb to the window: one connection hears them all, also those of a
    // web view that replaces the first.
    window->GetEventSender().ConnectKind(&OnWebDialogEvent, ControlNotificationEvent);
    if (contentView) window->FitToView(contentView);
    // Comes after the fitting, because the centred position depends on the final size.
    window->CenterOnMonitor();
    return window;
}

uint32_t OnWebDialogEvent(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent) return 0;
    DialogState& state = State();
    const uint64_t sender = GetSenderId(event);
    // Empty until ShowWebDialog has stored the window, so a notification that arrives earlier
    // finds nothing to close.
    const auto window = state.window.lock();
    if (sender == CloseModalViewNotification.Get()) {
        if (window) window->EndModal(kWebDialogCloseResult);
    } else if (sender == NotifyCloseModalAndJump.Get()) {
        if (window) window->EndModal(kWebDialogCloseResult);
        // The local copy keeps the owner alive through the call even if the state is cleared
        // meanwhile.
        if (const auto owner = state.owner) {
            // The owner gets a new event that carries only the address, not the page's own event.
            ZTEvent forwarded;
            ZTString url;
            GetJumpUrlParameter(url, event);
            SetJumpUrlParameter(forwarded, url);
            owner->NotifyWith(NotifyCloseModalAndJump.Get(), forwarded);
        }
    } else if (sender == NotifyUpdate.Get()) {
        if (const auto owner = state.owner) owner->DispatchEvent(event);
    } else if (sender == NotifyJumpAfterLogin.Get()) {
        ZTString url;
        if (!GetLoginUrlParameter(url, event) || !window) return 0;
        // Made before the old view is touched, so a failure leaves the current page in place.
        auto fresh = CreateSizedHubWebView();
        if (!fresh) return 0;
        // The old view is still on the stack of this notification; it goes when its caller lets go.
        if (state.view) state.view->RemoveFromParent();
        state.view = fresh;
        window->FitToView(fresh);
        OpenUrlInWebView(fresh, url);
    }
    return 0;
}

void ShowWebDialog(const ZTString& url, const std::shared_ptr<ZTView>& owner) {
    DialogState& state = State();
    // A second request while a dialog is open is ignored.
    if (state.view) return;
    auto view = CreateSizedHubWebView();
    if (!view) return;
    OpenUrlInWebView(view, url);
    state.view = view;
    state.owner = owner;
    std::shared_ptr<ZTWindow> window;
    try {
        window = CreateWebDialogWindow(view);
    } catch (...) {
        window.reset();
    }
    if (!window) {
        // Without this the stored view would make later calls return at once.
        Clear();
        return;
    }
    state.window = window;
    {
        BeginWait wait;
        try {
            window->Show(true);
            // Blocks until EndModal is called from the event handler or the window ends the loop
            // itself.
            window->RunModal();
        } catch (...) {
            Clear();
            window->Close();
            throw;
        }
        // Cleared before the window closes, so a notification sent during closing finds neither
        // window nor owner.
        Clear();
        window->Close();
    }
}

} // namespace Zantor::Rhodane
