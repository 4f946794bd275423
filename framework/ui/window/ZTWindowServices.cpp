// The window services that are neither geometry nor drawing: title, cursor, opacity, capture, focus and
// input method, timers, the modal loop, menus and highlight, posted events, default event handling and
// the hosted panels.
#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTCursor.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTKeyStateMonitor.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTRiseModeManager.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/platform/BoardWindowsWin.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformNotificationWin.h"
#include "framework/platform/PlatformWindowImeWin.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/ui/controls/ZTMenuBar.h"
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "framework/ui/window/ZTWindowTitleBar.h"
#include "win32compat/Windows.h"

#include <boost/rational.hpp>

namespace Zantor {

namespace {

using Legacy::SPlatformNotification;
using Legacy::SPlatformWindow;

// Key of the vault entry that AttachPanelView erases before it calls the panel's handler.
ZTIdentifier SurfaceContextKey;

// Widened before subtracting: a left of -2,000,000,000 and a right of 2,000,000,000 give a width
// of 4,000,000,000, more than a 32-bit int holds.
int64_t Area(const SRect& r) { return (int64_t(r.right) - r.left) * (int64_t(r.bottom) - r.top); }

// Takes a rectangle into the listed one it grows least, then drops the listed ones that now lie inside it.
void MergeIntoNearest(std::vector<SRect>& rects, const SRect& added) {
    // The list must not be empty, because rects[best] is used without a test. Invalidate calls
    // this once the list has reached its limit.
    size_t best = 0;
    int64_t bestGrowth = INT64_MAX;
    for (size_t i = 0; i < rects.size(); ++i) {
        SRect both = rects[i];
        both.Union(added);
        // Growth is the extra area painted. With 10 high rectangles spanning x 0 to 10 and 100 to
        // 110, adding x 12 to 20 grows the first from 100 to 200 and the second from 100 to 980,
        // so the first takes it.
        const int64_t growth = Area(both) - Area(rects[i]);
        // Strictly less, so the earlier rectangle wins a tie.
        if (growth < bestGrowth) {
            best = i;
            bestGrowth = growth;
        }
    }
    rects[best].Union(added);
    // A copy, because the loop below moves entries within the same vector and may overwrite this
    // slot.
    const SRect merged = rects[best];
    size_t kept = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        SRect both = rects[i];
        both.Union(merged);
        // A union equal to merged means the entry lies inside it. The merged entry passes that
        // test too, hence the index check that keeps it. The write position never passes the read
        // position, so no unread entry is lost.
        if (i == best || both != merged) rects[kept++] = rects[i];
    }
    rects.resize(kept);
}

void CloseRiseWindowsIfListed() {
    try {
        CloseRiseWindows();
    } catch (const ZTException&) {
        // No rise-mode manager, no rise windows.
    }
}

} // namespace

// ---- Title, cursor, opacity, closing -----------------------------------------------------------------

int32_t ZTWindow::Close() {
    // Nothing to close also answers 0, the same as a window that stayed open.
    if (!HasPlatformWindow()) return 0;
    // The registry's reference may go with the window.
    const auto self = GetShared();
    Legacy::Close(m_platform);
    // The answer is read from the window's own state after the call: 1 if the platform window is
    // gone. Without the reference above, this could touch a destroyed object.
    return HasPlatformWindow() ? 0 : 1;
}

void ZTWindow::SetTitle(const ZTString& title) {
    // An unchanged text skips just the platform call. The title bar is still refreshed and the
    // event still sent, so receiving the event does not prove that the title changed.
    if (!ZTString::IsEqual(title, m_title)) {
        m_title = title;
        Legacy::SetTitle(m_platform, title);
    }
    if (m_titleBar) {
        const int32_t kind = GetKind();
        ZTString text = m_title;
        // Title "Report" with application name "Editor" shows as "Report - Editor"; if one is
        // empty the other stands alone. Other kinds show the bare title, and the platform window
        // is given the bare title in either case.
        if (kind == kWindowKindMain || kind == kWindowKindDocument) {
            ZTString name;
            GetFrameworkText(ApplicationNameTextId, name);
            if (IsEmpty(name)) text = m_title;
            else if (IsEmpty(m_title)) text = name;
            else ZTString::Format(text, ZTString("%s - %s"), ZTStringFormatParameter(m_title), ZTStringFormatParameter(name));
        }
        m_titleBar->SetTitle(text);
    }
    ZTEvent event(WindowTitleChangedEvent);
    SendEvent(event);
}

void ZTWindow::SetCursor(const std::shared_ptr<ZTCursor>& cursor) {
    // Null asks for the default cursor; without a default the current cursor is left as it is.
    const std::shared_ptr<ZTCursor>& shown = cursor ? cursor : m_defaultCursor;
    if (shown) Legacy::SetWindowCursor(m_platform, shown->GetPlatformCursor());
}

void ZTWindow::RefreshCursor(const SRect& rect) { Legacy::SendCursorQuery(m_platform, rect); }

void ZTWindow::SetOpacity(const ZTChannel& alpha) {
    // For a layered window the request is dropped whole, so m_opacity does not record it either.
    if (GetStyle() & kWindowStyleLayered) return;
    m_opacity = alpha;
    Legacy::SetOpacity(m_platform, alpha);
}

void ZTWindow::SetHitTestTransparent(bool transparent) {
    m_hitTransparent = transparent ? 1 : 0;
    Legacy::SetMouseTransparent(m_platform, transparent);
}

// ---- Capture, focus, input method --------------------------------------------------------------------

int32_t ZTWindow::SetMouseCapture() {
    // With no platform window yet the request is only remembered, and 1 means accepted, not
    // captured.
    if (!HasPlatformWindow()) {
        m_pendingCapture = 1;
        return 1;
    }
    if (!Legacy::SetWindowCapture(m_platform)) return 0;
    // The modal loop hears of the first capture only: the count going from 0 to 1 notifies, from 1
    // to 2 does not. A failed capture leaves the count alone.
    if (m_captureCount++ == 0) NotifyModalLoop(true);
    return 1;
}

void ZTWindow::ReleaseMouseCapture() {
    if (!HasPlatformWindow()) {
        m_pendingCapture = 0;
        return;
    }
    // ::ReleaseCapture names no window and would end a capture held by another window of this
    // thread, so ownership is checked first.
    if (Legacy::HasCapture(m_platform)) ::ReleaseCapture();
}

bool ZTWindow::HasMouseCapture() const { return Legacy::HasCapture(m_platform); }

int32_t ZTWindow::SetFocus() {
    if (!HasPlatformWindow()) {
        m_pendingFocus = 1;
        return 1;
    }
    Legacy::SetWindowFocus(m_platform);
    return 1;
}

bool ZTWindow::HasFocus() const { return Legacy::HasFocus(m_platform); }

void ZTWindow::SetInputMethodOpen(bool open) {
    if (!HasPlatformWindow()) {
        // Two fields, because an open value of 0 alone could not tell a request to close from no
        // request at all.
        m_pendingImeGiven = 1;
        m_pendingImeOpen = open ? 1 : 0;
        return;
    }
    // Remembers the state found before the first change only. If the input method was closed, then
    // opened, closed and opened again through here, the saved state is still closed.
    if (!m_savedImeGiven) {
        m_savedImeGiven = 1;
        m_savedImeOpen = Legacy::IsInputMethodOpen(m_platform) ? 1 : 0;
    }
    Legacy::SetInputMethodOpen(m_platform, open);
}

bool ZTWindow::IsInputMethodOpen() const { return Legacy::IsInputMethodOpen(m_platform); }

void ZTWindow::SetNativeConversion() {
    if (!HasPlatformWindow()) {
        m_pendingConversion = 1;
        return;
    }
    Legacy::SetNativeInputMode(m_platform);
}

void ZTWindow::CompleteComposition() { Legacy::CompleteComposition(m_platform); }

int32_t ZTWindow::GetPointerPosition(SPoint& out) const {
    if (!HasPlatformWindow() || !Legacy::GetHookedMousePosition(m_platform, out)) {
        // The output is written on failure too. Test the return value, not the point, since real
        // pointer coordinates can be negative.
        out = SPoint{-1, -1};
        return 0;
    }
    return 1;
}

uint32_t ZTWindow::GetPressedButtons() const { return Legacy::GetHookedButtons(m_platform); }

// Left and right keys share a bit: alt 1, shift 2, ctrl 4, so left shift with right ctrl gives 6.
// This is not the order of the Win32 MOD_ flags, where control is 2 and shift is 4.
uint32_t ZTWindow::GetModifierKeys() const {
    uint32_t mask = 0;
    if (IsKeyDown(Legacy::kKeyCodeLeftAlt) || IsKeyDown(Legacy::kKeyCodeRightAlt)) mask |= 1;
    if (IsKeyDown(Legacy::kKeyCodeLeftShift) || IsKeyDown(Legacy::kKeyCodeRightShift)) mask |= 2;
    if (IsKeyDown(Legacy::kKeyCodeLeftCtrl) || IsKeyDown(Legacy::kKeyCodeRightCtrl)) mask |= 4;
    return mask;
}

bool ZTWindow::IsKeyDown(int32_t keyCode) const {
    if (HasPlatformWindow() && Legacy::IsKeyDown(m_platform, keyCode)) return true;
    // A key the window does not report as down is looked up in the process-wide state, so this can
    // answer true without a platform window. The range test keeps codes outside 0 to 255 away from
    // that lookup.
    return keyCode >= 0 && keyCode < 256 && IsProcessKeyDown(keyCode);
}

// ---- Timers ------------------------------------------------------------------------------------------

int32_t ZTWindow::StartTimer(const ZTTimeSecond& interval) {
    // The view timer and the handler timer share one platform timer; this flag and m_timerHandler
    // record who still needs it. The flag is set even if the start fails, which is why
    // IsTimerRunning asks the platform as well.
    m_viewTimerRunning = 1;
    return Legacy::StartTimer(m_platform, interval) ? 1 : 0;
}

void ZTWindow::StopTimer() {
    m_viewTimerRunning = 0;
    // The platform timer goes on while a handler is installed.
    if (!m_timerHandler) Legacy::StopTimer(m_platform);
}

bool ZTWindow::IsTimerRunning() const { return m_viewTimerRunning && Legacy::IsTimerRunning(m_platform); }

int32_t ZTWindow::StartHandlerTimer(const ZTTimeSecond& interval, std::function<uint32_t(ZTEvent&)> handler) {
    // Installed before the start, so the first tick finds it; an earlier handler is replaced.
    m_timerHandler = std::move(handler);
    return Legacy::StartTimer(m_platform, interval) ? 1 : 0;
}

void ZTWindow::StopHandlerTimer() {
    m_timerHandler = nullptr;
    // The mirror of StopTimer: the view keeps its ticks if it asked for them.
    if (!m_viewTimerRunning) Legacy::StopTimer(m_platform);
}

int ZTWindow::OnTimer(SPlatformNotification* n) {
    ZTTimeSecond now;
    // A notification without a tick time is left unhandled.
    if (!Legacy::GetTickTime(n, &now)) return 0;
    ZTTimerEventParameter timer(TimerEvent);
    timer.SetCurrentTime(now);
    ZTEvent event;
    timer.WriteTo(event);
    // The handler may stop the timer and drop itself.
    if (auto handler = m_timerHandler) handler(event);
    // The flag is read after the handler has run, so a StopTimer made by the handler already holds
    // back this dispatch.
    if (m_viewTimerRunning && m_frameView) m_frameView->DispatchEvent(event);
    return 1;
}

// ---- Modal loop, menus, highlight --------------------------------------------------------------------

intptr_t ZTWindow::RunModal() {
    // A second loop is refused while one runs. The 0 given then looks the same as a loop ended
    // with the value 0.
    if (!HasPlatformWindow() || Legacy::IsInModalLoop(m_platform)) return 0;
    return Legacy::RunModalLoop(m_platform);
}

void ZTWindow::EndModal(intptr_t value) { Legacy::EndModalLoop(m_platform, value); }

void ZTWindow::SetMenu(const std::shared_ptr<ZTMenu>& menu, const std::shared_ptr<ZTMenu>& secondMenu) {
    if (menu) {
        // Built on first use and then kept, so the connection below is made once. Both views must
        // exist.
        if (!m_menuBar && m_frameView && m_contentView) {
            m_menuBar = ZTMenuBar::Create();
            m_frameView->AddSubview(m_menuBar);
            m_menuBar->SetResizeFlags(7);
            m_menuBar->SetEnabled(true);
            // Only the main window's bar passes its commands to the application's dispatcher;
            // events of other kinds answer 0 and stay unhandled.
            if (GetKind() == kWindowKindMain)
                m_menuBarConnection = ConnectViewHandler(m_menuBar, this, [](ZTEvent& event) -> uint32_t {
                    return IsCommandEventKind(event.GetKind()) ? static_cast<uint32_t>(DispatchCommandEvent(event)) : 0;
                });
        }
        // Swapping one menu for another needs no new layout, only the change from hidden to shown
        // does.
        if (!m_menuShown) {
            m_menuShown = 1;
            LayoutFrame();
        }
        ZTWindowRegistry* registry = ZTWindowRegistry::Get();
        SetMenuBarMenu(m_menuBar, menu, registry ? registry->GetShortcuts() : nullptr);
        m_secondMenu = secondMenu;
    } else if (m_menuShown) {
        // A null menu hides the bar but leaves the object in place for the next menu.
        m_menuShown = 0;
        LayoutFrame();
    }
}

boost::signals2::connection ConnectViewHandler(const std::shared_ptr<ZTView>& view, ZTWindow* window,
                                               std::function<uint32_t(ZTEvent&)> handler) {
    // Answers an empty connection, on which a later disconnect does nothing.
    if (!view || !window) return {};
    return view->GetEventSender().Connect(ZTEventSlot(std::move(handler)));
}

void ZTWindow::SetHighlighted(int32_t value) {
    // Compared as on or off: going from 1 to 2 is no change, so the stored value stays 1 and
    // nothing is repainted.
    if ((m_highlight != 0) == (value != 0)) return;
    m_highlight = value;
    if (m_frameView) m_frameView->Invalidate();
}

void ZTWindow::SetActiveLook(bool active) {
    if ((m_activeLook != 0) == active) return;
    m_activeLook = active ? 1 : 0;
    if (m_frameView) m_frameView->Invalidate();
}

// A blocking popup masks the active look without clearing it, so the look returns when the block
// ends.
bool ZTWindow::ShowsActive() const { return m_activeLook && !IsBlockedByPopup(); }

void ZTWindow::NotifyOwnerView(const std::shared_ptr<ZTView>& view) {
    if (view && !HasPlatformWindow()) view->ShowWindowRelative(GetShared(), 3);
}

// ---- Posted events -----------------------------------------------------------------------------------

int32_t ZTWindow::PostEvent(const ZTEvent& event) {
    // The event waits in the pool and only its id travels through the platform's queue. This
    // window's list says which ids it still answers for.
    const uint32_t id = StoreEvent(event);
    {
        // Listed before the post: the UI thread may deliver it before this thread runs on.
        ZTAutoSpinLock lock(&m_postedLock);
        m_posted.push_back(id);
    }
    if (Legacy::PostWindowEvent(m_platform, id)) return 1;
    // The post failed, so the event must be released here, but only if the id was still listed.
    // Otherwise ReleasePostedEvents already has it, and taking it again could remove another event
    // stored under a reused id.
    if (UnlistPosted(id)) TakeEvent(id);
    return 0;
}

// Search and erase share one lock, so if two threads race for a listed id just one gets true, and
// with it the duty to take the event from the pool.
bool ZTWindow::UnlistPosted(uint32_t id) {
    ZTAutoSpinLock lock(&m_postedLock);
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (*it != id) continue;
        m_posted.erase(it);
        return true;
    }
    return false;
}

size_t ZTWindow::GetPostedCount() const {
    ZTAutoSpinLock lock(&m_postedLock);
    return m_posted.size();
}

int ZTWindow::OnPostedEvent(uint32_t id) {
    // An id no longer listed was released with its window's destruction and may name another's event.
    if (!UnlistPosted(id)) return 0;
    std::shared_ptr<ZTEvent> event = TakeEvent(id);
    // The lock was released in UnlistPosted, so the receiver may call PostEvent again without
    // waiting on itself.
    if (event) SendEvent(*event);
    return 1;
}

void ZTWindow::ReleasePostedEvents() {
    std::vector<uint32_t> ids;
    {
        ZTAutoSpinLock lock(&m_postedLock);
        // Emptying the list under the lock and taking the events afterwards keeps the hold short.
        // A message still in the queue then finds its id unlisted and is ignored.
        ids.swap(m_posted);
    }
    // If the pool has already gone there is nothing to take the ids from, and they are dropped.
    if (!GetEventPool()) return;
    for (uint32_t id : ids) TakeEvent(id);
}

// ---- Default handling --------------------------------------------------------------------------------

uint32_t ZTWindow::HandleEvent(ZTEvent& event) {
    // 1 means the event was dealt with, 0 leaves it open to others. Modal, popup-cancel and
    // no-key-window events answer 0 even after being acted on.
    const uint32_t kind = event.GetKind();
    if (IsCommandEventKind(kind)) {
        ZTCommandEventParameter command(event);
        const uint32_t id = command.GetCommand();
        const uint32_t style = GetStyle();
        const bool isWindowCommand = id == WindowCloseCommand || id == WindowMinimizeCommand || id == WindowMaximizeCommand;
        const bool isAnswer = id == OkCommand || id == CancelCommand || id == YesCommand || id == NoCommand;
        if (kind == CommandQueryEvent) {
            if (!isWindowCommand && !isAnswer) return 0;
            // Answer commands are reported enabled whatever the style; the window commands follow
            // their box in the style. Without a minimize box, minimize is reported disabled, yet
            // the query itself still counts as answered with 1.
            bool enabled = true;
            if (id == WindowCloseCommand) enabled = style & kWindowStyleCloseBox;
            else if (id == WindowMinimizeCommand) enabled = style & kWindowStyleMinimizeBox;
            else if (id == WindowMaximizeCommand) enabled = style & kWindowStyleMaximizeBox;
            command.SetEnabled(enabled ? 1 : 0);
            command.WriteTo(event);
            return 1;
        }
        if (id == WindowCloseCommand) {
            Close();
            return 1;
        }
        if (id == WindowMinimizeCommand) {
            // The same command toggles: sent to a minimized window it restores it. Maximize below
            // works alike.
            if (IsMinimized()) Restore();
            else Minimize();
            return 1;
        }
        if (id == WindowMaximizeCommand) {
            if (IsMaximized()) Restore();
            else Maximize();
            return 1;
        }
        if (isAnswer) {
            // Outside a modal loop these commands stay unhandled. Inside one, the command id
            // becomes the value that ends the loop, so the code that ran the loop can tell which
            // answer was chosen.
            if (!Legacy::IsInModalLoop(m_platform)) return 0;
            EndModal(static_cast<intptr_t>(id));
            return 1;
        }
        return 0;
    }
    if (kind == ModalBeginEvent || kind == ModalEndEvent) {
        ZTWindowRegistry* registry = ZTWindowRegistry::Get();
        const bool begins = kind == ModalBeginEvent;
        if (registry) {
            // Set before the update, so that the enabled states are worked out with the new mode
            // in place.
            registry->m_modalMode = begins ? 1 : 0;
            ZTWindowRegistry::UpdateEnabledStates();
        }
        // At the end of modal mode, the notice goes out only if no window is left to receive the
        // keyboard.
        if (begins) CloseRiseWindowsIfListed();
        else if (registry && !GetKeyboardTargetWindow(true)) ZTWindowRegistry::PostNoKeyWindow();
        return 0;
    }
    if (kind == WindowPopupCancelEvent && GetKind() == kWindowKindPopup) {
        // The walk starts at the outermost owner, or here if there is none, and follows the
        // attached windows until it meets an active one.
        auto root = GetRootOwner();
        if (!root) root = GetShared();
        std::shared_ptr<ZTWindow> active;
        std::shared_ptr<ZTWindow> previous;
        for (auto w = root; w; previous = w, w = w->GetAttachedWindow()) {
            if (w->m_platform && Legacy::IsActive(w->m_platform)) {
                active = w;
                break;
            }
        }
        // With A owning B and B owning C, and B active, only C is closed. If none is active, the
        // composition is completed while the platform window still exists, then the root closes.
        // An active window together with the chain option closes nothing.
        if (!(root->GetOptions() & kWindowOptionPopupChain) && active) {
            if (auto next = active->GetAttachedWindow()) next->Close();
        } else if (!active) {
            root->CompleteComposition();
            root->Close();
        }
        return 0;
    }
    if (kind == WindowNoKeyWindowEvent) {
        MonitorReleaseStaleKeys();
        return 0;
    }
    return 0;
}

// ---- Hosted panels -----------------------------------------------------------------------------------

int32_t ZTWindow::GetPanelValue(uint32_t key) {
    ZTWindowRegistry* registry = ZTWindowRegistry::Get();
    if (registry) {
        if (const auto* module = registry->FindPanelModule(key))
            return Legacy::CreateBoardWindow(m_platform, module->module.get(), module->module);
        if (const auto* handler = registry->FindPanelHandler(key)) {
            ZTWindowCustomBoardFunctionParameter parameter(m_platform, key, BoardCreateFunction);
            // A zero answer from the handler falls through to the plain board window at the end,
            // the same as an unknown key.
            if (handler->handler(parameter)) {
                ZTRational number(0);
                ParseDecimal(number, parameter.GetResultText());
                // The cast divides as integers and drops the fraction: 127/10 becomes 12.
                return static_cast<int32_t>(boost::rational_cast<int64_t>(number));
            }
        }
    }
    return Legacy::CreateBoardWindow(m_platform, nullptr, nullptr);
}

void ZTWindow::AttachPanelView(uint32_t viewId) {
    auto view = m_frameView ? m_frameView->FindViewById(viewId) : nullptr;
    if (!view) return;
    // Erased before the handler is looked up, so the old entry goes even when the board has no
    // handler.
    view->GetVault().Erase(SurfaceContextKey);
    ZTWindowRegistry* registry = ZTWindowRegistry::Get();
    const auto* handler = registry ? registry->FindPanelHandler(static_cast<uint32_t>(view->GetBoardId())) : nullptr;
    if (!handler) return;
    ZTWindowCustomBoardFunctionParameter parameter(m_platform, static_cast<uint32_t>(view->GetBoardId()),
                                                  static_cast<int32_t>(viewId), BoardAttachFunction);
    handler->handler(parameter);
}

int32_t ZTWindow::CallPanelFunction(int32_t value, uint32_t key, ZTString& out, const ZTString& in) {
    ZTWindowRegistry* registry = ZTWindowRegistry::Get();
    if (!registry) return 0;
    if (const auto* module = registry->FindPanelModule(key)) {
        // A module call answers 1 whatever the board does with it; only the handler path below can
        // report failure.
        Legacy::TellBoard(m_platform, module->module.get(), module->module, value, out, in);
        return 1;
    }
    const auto* handler = registry->FindPanelHandler(key);
    if (!handler) return 0;
    ZTWindowCustomBoardFunctionParameter parameter(m_platform, key, value, in);
    // On failure the caller's output text is left untouched.
    if (!handler->handler(parameter)) return 0;
    out = parameter.GetResultText();
    return 1;
}

int32_t ZTWindow::AddPanelToolTip(const SRect& rect) { return Legacy::AddTooltip(m_platform, rect); }
void ZTWindow::RemovePanelToolTip(int32_t id) { Legacy::RemoveTooltip(m_platform, id); }
void ZTWindow::ShowPanelItem(int32_t itemId, bool show) { Legacy::ShowBoard(m_platform, itemId, show); }

void ZTWindow::EnablePanelItem(int32_t itemId, bool enable) {
    // While the window is blocked the request is dropped, not stored, and that covers disabling as
    // well as enabling.
    if (!IsNotBlocked()) return;
    Legacy::EnableBoard(m_platform, itemId, enable);
}

void ZTWindow::MovePanelItem(int32_t itemId, const SRect& rect) { Legacy::MoveBoard(m_platform, itemId, rect); }

HWND ZTWindow::GetPanelItemWindow(int32_t itemId) const {
    // The record is dereferenced below, so it has to exist; item 0 stands for no item. GetDlgItem
    // itself answers null for an unknown id.
    if (!HasPlatformWindow() || itemId == 0) return nullptr;
    return GetDlgItem(m_platform->handle, itemId);
}

void ZTWindow::DestroyPanelItem(int32_t itemId, uint32_t boardKey) {
    ZTWindowRegistry* registry = ZTWindowRegistry::Get();
    // The handler is told first, while the item still exists. A key of 0 skips it, and the item is
    // destroyed whatever the handler answers.
    if (const auto* handler = registry && boardKey ? registry->FindPanelHandler(boardKey) : nullptr) {
        ZTWindowCustomBoardFunctionParameter parameter(m_platform, boardKey, itemId, BoardDestroyFunction.Get());
        handler->handler(parameter);
    }
    Legacy::DestroyBoard(m_platform, itemId);
}

int32_t ZTWindow::SetCaptionRegion(const SRect& area, const std::shared_ptr<std::vector<SRect>>& excluded) {
    m_captionArea = area;
    // The vector is shared, not copied, so later changes the caller makes to it are seen here.
    m_captionExcluded = excluded;
    return 1;
}

// ---- Drawing requests --------------------------------------------------------------------------------

void ZTWindow::Invalidate(const SRect& rect) {
    if (rect.IsEmpty() || !m_frameView || m_platformDestroyed) return;
    SRect clipped = rect;
    // Clipping comes first, so an area wholly outside the frame never enters the list.
    if (!clipped.Intersect(m_frameView->GetBounds())) return;
    bool contained = false;
    for (auto it = m_invalid.begin(); it != m_invalid.end();) {
        // A union equal to one of the two rectangles means that one contains the other. Listed
        // entries inside the new one are erased: with x 0 to 10 and 20 to 30 listed at equal
        // height, adding 0 to 40 leaves a single entry.
        SRect both = *it;
        both.Union(clipped);
        if (both == *it) {
            contained = true;
            break;
        }
        if (both == clipped) it = m_invalid.erase(it);
        else ++it;
    }
    if (!contained) {
        // Past a few rectangles a draw pass costs more than the area it spares: a paint makes at most
        // kInvalidRectLimit passes, however many views asked.
        if (m_invalid.size() < kInvalidRectLimit) m_invalid.push_back(clipped);
        else MergeIntoNearest(m_invalid, clipped);
    }
    // Passed on even when a listed rectangle already covered the area, and in its clipped form,
    // not as merged above.
    Legacy::Invalidate(m_platform, clipped);
}

void ZTWindow::NotifyBackingScaleChanged(double scale) {
    if (!m_frameView) return;
    ZTBackingPropertyEventParameter parameter(BackingPropertyChangedEvent);
    // Zero, negative and NaN all fail the comparison and become 1.0.
    parameter.SetScale(scale > 0 ? scale : 1.0);
    ZTEvent event;
    parameter.WriteTo(event);
    m_frameView->DispatchEvent(event);
    // A new scale affects the whole frame, so all of it is redrawn once the views have heard of
    // the change.
    Invalidate(m_frameView->GetBounds());
}

void ZTWindow::Update() {
    // With nothing listed as invalid the platform is not asked to paint.
    if (m_invalid.empty()) return;
    if (m_platformCreated && !HasPlatformWindow()) return;
    Legacy::Update(m_platform);
}

} // namespace Zantor
