#include "framework/ui/window/ZTContextMenu.h"

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTKeyNames.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/ui/controls/ZTMenuSpin.h"
#include "framework/ui/controls/ZTMenuView.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

namespace {

constexpr uint32_t kMenuViewId = 1;

// For the monitor lookup only: an anchor empty in a direction gets its edges ordered or one unit of size.
SRect LookupRect(const SRect& anchor) {
    SRect r = anchor;
    if (r.left > r.right) std::swap(r.left, r.right);
    else if (r.left == r.right) r.right = r.left + 1;
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    else if (r.top == r.bottom) r.bottom = r.top + 1;
    return r;
}

void MoveRectTo(SRect& r, int32_t left, int32_t top) { r.Offset(left - r.left, top - r.top); }

} // namespace

std::shared_ptr<ZTWindow> CreateMenuWindow(uint32_t dispatchValue) {
    auto window = ZTWindow::Create(SWindowDescription{6, 0, kWindowKindPopup, kWindowOptionPopupChain});
    SetMenuWindowDispatchValue(window, dispatchValue);
    const SRect client = window->GetClientRect();
    const SRect bounds{0, 0, client.right - client.left, client.bottom - client.top};
    auto view = ZTMenuView::Create();
    auto spin = ZTMenuSpin::Create();
    spin->SetFrame(bounds);
    spin->SetResizeFlags(15);
    spin->SetEnabled(true);
    spin->SetVisible(true);
    window->AddSubview(spin);
    view->SetIdentifier(kMenuViewId);
    view->SetFrame(bounds);
    view->SetEnabled(true);
    view->SetVisible(true);
    spin->SetContent(view);
    view->SetFocus();
    SetMenuViewOwnerKind(view, dispatchValue);
    return window;
}

std::shared_ptr<ZTView> GetMenuWindowView(const std::shared_ptr<ZTWindow>& window) {
    return window ? window->FindViewById(kMenuViewId) : nullptr;
}

int32_t PlaceMenuFrame(SRect& W, const SRect& anchor, bool dropDown, bool openRight) {
    SMonitorInfo monitor;
    GetMonitorRects(monitor, LookupRect(anchor));
    const SRect work = monitor.workArea;
    if (W.bottom - W.top > work.bottom - work.top) W.bottom = W.top + (work.bottom - work.top);
    const int32_t h = W.bottom - W.top, w = W.right - W.left;
    const int32_t workHeight = work.bottom - work.top, workWidth = work.right - work.left;
    if (dropDown) {
        if (work.bottom - anchor.bottom >= h) {
            MoveRectTo(W, anchor.left, anchor.bottom);
        } else if (anchor.top - work.top >= h) {
            MoveRectTo(W, anchor.left, anchor.top - h);
        } else {
            const int32_t top = workHeight >= h ? work.bottom - h : work.top;
            int32_t left;
            if (work.right - anchor.right >= w) left = anchor.right;
            else if (anchor.left - work.left >= w) left = anchor.left - w;
            else if (workWidth >= w) left = work.right - w;
            else left = work.left;
            MoveRectTo(W, left, top);
        }
        SRect kept;
        SRect::KeepInsideHorizontally(kept, W, monitor);
        W = kept;
        return openRight ? 1 : 0;
    }
    int32_t top;
    if (work.bottom - anchor.top >= h) top = anchor.top;
    else if (anchor.bottom - work.top >= h) top = anchor.bottom - h;
    else top = work.top;
    const bool fitsRight = work.right - anchor.right >= w, fitsLeft = anchor.left - work.left >= w;
    int32_t left, side;
    if (openRight ? fitsRight : !fitsLeft && fitsRight) {
        left = anchor.right;
        side = 1;
    } else if (fitsLeft) {
        left = anchor.left - w;
        side = 0;
    } else {
        left = work.left;
        side = 0;
    }
    MoveRectTo(W, left, top);
    return side;
}

void PlaceMenuWindow(const std::shared_ptr<ZTWindow>& window, const std::shared_ptr<ZTMenu>& menu,
                     const std::shared_ptr<ZTCommandShortcut>& shortcuts, const SRect& anchor, uint32_t keyboardMode,
                     bool dropDown, bool openRight) {
    const auto view = GetMenuWindowView(window);
    if (!view) return;
    SetUpMenuView(view, menu, shortcuts, keyboardMode);
    const SRect content = GetMenuViewContentRect(view);
    if (content.IsEmpty()) return;
    view->SetFrame(SRect{0, 0, content.right - content.left, content.bottom - content.top});
    SRect W;
    window->FrameRectFromContentRect(W, SRect{0, 0, content.right - content.left, content.bottom - content.top});
    const int32_t side = PlaceMenuFrame(W, anchor, dropDown, openRight);
    SetMenuViewCascadeDirection(view, uint32_t(side));
    window->SetFrame(W);
    if (auto* spin = dynamic_cast<ZTMenuSpin*>(view->GetParent() ? view->GetParent()->GetParent().get() : nullptr))
        spin->UpdateLayout();
}

void ShowPopupCues(const std::shared_ptr<ZTWindow>& window) {
    if (!window) return;
    window->SetHighlighted(1);
    SendMenuShowCues(GetMenuWindowView(window));
}

void OpenMenuWindow(const std::shared_ptr<ZTWindow>& window) {
    if (window) window->SetMenuState(1);
}

void UpdateMenuFromCommands(const std::shared_ptr<ZTMenu>& menu, const std::shared_ptr<ZTView>& target) {
    if (!menu || !target) return;
    for (const auto& item : menu->GetItems()) {
        if (!item) continue;
        if (const uint32_t command = item->GetCommand()) {
            ZTCommandEventParameter query(CommandQueryEvent);
            query.SetCommand(command);
            query.SetArgument(item->GetArgument());
            ZTEvent event;
            query.WriteTo(event);
            if (target->DispatchEvent(event)) {
                const ZTCommandEventParameter answer(event);
                if (answer.GetEnabledGiven()) item->SetEnabled(answer.GetEnabled());
                if (answer.GetCheckedGiven()) item->SetChecked(answer.GetChecked());
                if (answer.GetTextGiven()) item->SetCaption(answer.GetText());
                if (answer.GetNumber16Given()) item->SetAccessKey(char16_t(answer.GetNumber16()));
                if (answer.GetNumberGiven()) item->SetNumber(answer.GetNumber());
            } else {
                item->SetEnabled(0);
                item->SetChecked(0);
            }
        }
        if (item->GetSubmenu()) UpdateMenuFromCommands(item->GetSubmenu(), target);
    }
}

// ---- The context menu ----

int32_t ZTContextMenu::Run(uint32_t& chosen, int32_t& chosenValue, const std::shared_ptr<ZTMenu>& menu,
                           const SRect& anchor, bool throughCommandChain, const std::shared_ptr<ZTView>& owner,
                           bool dropDown) {
    m_throughCommandChain = throughCommandChain ? 1 : 0;
    m_menu = menu;
    m_chosenCommand = 0;
    m_chosenValue = 0;
    m_window = CreateMenuWindow(0);
    const auto view = GetMenuWindowView(m_window);
    std::vector<boost::signals2::scoped_connection> connections;
    if (view) {
        auto command = [this](ZTEvent& event) { return HandleCommand(event); };
        connections.emplace_back(view->GetEventSender().ConnectKind(command, CommandExecuteEvent));
        connections.emplace_back(view->GetEventSender().ConnectKind(command, CommandQueryEvent));
        connections.emplace_back(ConnectMenuKeyHandler(view, [this](ZTEvent& event) { return HandleKey(event); }));
        // The menu view leaves every dismissal to its host (Return on nothing, a lone disabled access key).
        connections.emplace_back(view->ConnectSenderHandler(
            [this](ZTEvent&) -> uint32_t {
                CloseWindow();
                return 0;
            },
            kNotifyMenuCancel));
    }
    PlaceMenuWindow(m_window, menu, nullptr, anchor, 0, dropDown, true);
    if (owner && !m_window->HasPlatformWindow()) owner->ShowWindowRelative(m_window, 3);
    m_window->Show(true);
    const intptr_t result = m_window->RunModal();
    m_window->Close();
    if (result == 0) {
        chosen = 0;
        return 0;
    }
    chosen = m_chosenCommand;
    chosenValue = m_chosenValue;
    if (m_throughCommandChain) ExecuteCommand(chosen, chosenValue);
    return 1;
}

uint32_t ZTContextMenu::HandleCommand(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == CommandExecuteEvent) {
        const ZTCommandEventParameter command(event);
        m_chosenCommand = command.GetCommand();
        m_chosenValue = command.GetArgument();
        if (m_window) m_window->EndModal(intptr_t(m_chosenCommand));
        return 1;
    }
    if (kind == CommandQueryEvent) {
        if (m_throughCommandChain) return DispatchCommandEvent(event) ? 1 : 0;
        ZTCommandEventParameter query(event);
        const auto item = m_menu ? m_menu->FindItemByCommand(query.GetCommand()) : nullptr;
        if (!item) return 0;
        query.SetEnabled(item->GetEnabled());
        query.WriteTo(event);
        return 1;
    }
    return 0;
}

uint32_t ZTContextMenu::HandleKey(ZTEvent& event) {
    if (event.GetKind() != KeyDownEvent || uint32_t(ZTKeyboardEventParameter(event).GetKeyCode()) != kKeyEscape) return 0;
    CloseWindow();
    return 1;
}

void ZTContextMenu::CloseWindow() {
    // The window stays held until the run returns, past the dispatch that closes it.
    if (m_window) m_window->Close();
}

int32_t ShowContextMenu(uint32_t& chosen, const std::shared_ptr<ZTMenu>& menu, const std::shared_ptr<ZTView>& owner,
                        const SPoint& point) {
    ZTContextMenu context;
    int32_t value = 0;
    return context.Run(chosen, value, menu, SRect{point.x, point.y + 1, point.x, point.y}, false, owner, true);
}

} // namespace Zantor
