#include "framework/ui/window/ZTWindowRegistry.h"

#include <algorithm>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTPeriodicTick.h"
#include "framework/app/ZTRiseModeManager.h"
#include "framework/app/ZTWindowHooks.h"
#include "framework/foundation/ZTException.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/platform/BoardWindowsWin.h"
#include "framework/platform/DragDropWin.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PlatformNotificationWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/ui/controls/ZTMenuBar.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

ZTIdentifier BoardCreateFunction;
ZTIdentifier BoardDestroyFunction;
ZTIdentifier BoardTellFunction;
ZTIdentifier BoardAttachFunction;

namespace {

using Legacy::SPlatformWindow;

ZTWindowRegistry* g_registry = nullptr;

std::shared_ptr<ZTWindow> WindowOfRecord(const SPlatformWindow* record) { return ZTWindow::FromPlatformWindow(record); }

// The last window of a record's chain of attached windows.
SPlatformWindow* ChainEnd(SPlatformWindow* record) {
    while (record && Legacy::GetChildOf(record)) record = Legacy::GetChildOf(record);
    return record;
}

void WindowMenus(const std::shared_ptr<ZTMenu>& menu, const std::shared_ptr<ZTMenu>& second) {
    ZTWindowRegistry::SetApplicationMenu(menu, second);
}

void CloseRiseWindow(const std::shared_ptr<ZTWindow>& window) {
    if (window) window->Close();
}

uint32_t RiseWindowKind(const std::shared_ptr<ZTWindow>& window) {
    return window ? static_cast<uint32_t>(window->GetKind()) : 0;
}

bool FrameworkIsBusy() { return Legacy::GetCaptureWindow() != nullptr || Legacy::IsDragSourceActive(); }

uint32_t StartTick() {
    auto main = ZTWindowRegistry::GetMainWindow();
    if (!main) return 1;
    return static_cast<uint32_t>(main->StartHandlerTimer(GetPeriodicTickInterval(), GetPeriodicTickHandler()));
}

void StopTick() {
    if (auto main = ZTWindowRegistry::GetMainWindow()) main->StopHandlerTimer();
}

// The modal-mode notices reach every window's default handling.
uint32_t ForwardModalMode(ZTEvent& event) {
    if (!g_registry) return 0;
    const auto windows = g_registry->GetAllWindows();
    for (const auto& window : windows)
        if (window) window->SendEvent(event);
    return 0;
}

std::shared_ptr<ZTMenuBar> MainMenuBar() {
    auto main = ZTWindowRegistry::GetMainWindow();
    return main ? main->GetMenuBarView() : nullptr;
}

} // namespace

ZTWindowRegistry::ZTWindowRegistry() = default;
ZTWindowRegistry::~ZTWindowRegistry() = default;

void ZTWindowRegistry::Create() {
    if (g_registry) return;
    Legacy::StartPlatformFramework();
    g_registry = new ZTWindowRegistry;
    SetWindowMenusHook(&WindowMenus);
    SetWindowHookRegistrars(SWindowHookRegistrars{&RegisterNotificationHandler, &RegisterSurfaceFactory});
    SetRiseWindowOperations(SRiseWindowOperations{&CloseRiseWindow, &RiseWindowKind});
    SetFrameworkBusyQuery(&FrameworkIsBusy);
    SetPeriodicTickHooks(SPeriodicTickHooks{&StartTick, &StopTick});
    try {
        g_registry->m_modalBegin = ConnectModalModeEvent(&ForwardModalMode, ModalBeginEvent);
        g_registry->m_modalEnd = ConnectModalModeEvent(&ForwardModalMode, ModalEndEvent);
    } catch (const ZTException&) {
        // Without the modal-mode manager there are no modal modes to follow.
    }
}

void ZTWindowRegistry::Destroy() {
    ZTWindowRegistry* registry = g_registry;
    g_registry = nullptr;
    SetWindowMenusHook(nullptr);
    SetWindowHookRegistrars(SWindowHookRegistrars{});
    SetRiseWindowOperations(SRiseWindowOperations{});
    SetFrameworkBusyQuery(nullptr);
    SetPeriodicTickHooks(SPeriodicTickHooks{});
    delete registry;
    FreeRetiredPlatformRecords();
    Legacy::StopPlatformFramework();
}

ZTWindowRegistry* ZTWindowRegistry::Get() noexcept { return g_registry; }

void ZTWindowRegistry::AddToList(SPlatformWindow* record, RecordList* list) {
    if (!list || !Legacy::HasWindowHandle(record)) return;
    list->push_front(record);
}

void ZTWindowRegistry::RemoveFromList(SPlatformWindow* record, RecordList* list) {
    if (!list) return;
    auto it = std::find(list->begin(), list->end(), record);
    if (it != list->end()) list->erase(it);
}

ZTWindowRegistry::RecordList* ZTWindowRegistry::ListOfKind(int32_t kind) noexcept {
    switch (kind) {
    case kWindowKindModalDialog: return &m_modalDialogs;
    case kWindowKindPopup: return &m_popups;
    case kWindowKindDocument: return &m_documentWindows;
    case kWindowKindOrdinary: return &m_ordinaryWindows;
    default: return nullptr;
    }
}

// ---- Queries -----------------------------------------------------------------------------------------

std::shared_ptr<ZTWindow> ZTWindowRegistry::GetMainWindow() { return WindowOfRecord(Legacy::GetMainWindow()); }
std::shared_ptr<ZTWindow> ZTWindowRegistry::GetFocusedWindow() { return WindowOfRecord(Legacy::GetFocusWindow()); }
std::shared_ptr<ZTWindow> ZTWindowRegistry::GetCaptureWindow() { return WindowOfRecord(Legacy::GetCaptureWindow()); }

std::shared_ptr<ZTView> ZTWindowRegistry::GetCaptureView() {
    auto window = GetCaptureWindow();
    return window && window->GetFrameView() ? window->GetFrameView()->GetMouseCaptureView() : nullptr;
}

std::shared_ptr<ZTWindow> ZTWindowRegistry::GetKeyWindow() {
    if (!g_registry) return nullptr;
    if (auto key = g_registry->m_keyWindow.lock()) return key;
    if (g_registry->m_modalMode)
        if (auto main = GetMainWindow()) return main;
    return g_registry->m_lastActivated.lock();
}

bool ZTWindowRegistry::HasCapture() { return GetCaptureWindow() != nullptr; }

bool ZTWindowRegistry::IsModalMode() { return g_registry && g_registry->m_modalMode; }

int32_t ZTWindowRegistry::IsQuiet() {
    auto main = GetMainWindow();
    if (main && (main->IsBlockedByModalDialog() || main->HasOpenMenu() || IsSystemDialogRunning() || IsModalMode()))
        return 0;
    return 1;
}

const NotificationHandler* ZTWindowRegistry::FindNotificationHandler(uint32_t key) const {
    auto it = m_notificationHandlers.find(key);
    return it == m_notificationHandlers.end() ? nullptr : &it->second;
}

const SurfaceFactory* ZTWindowRegistry::FindSurfaceFactory(uint32_t kind) const {
    auto it = m_surfaceFactories.find(kind);
    return it == m_surfaceFactories.end() ? nullptr : &it->second;
}

const ZTWindowRegistry::SPanelModule* ZTWindowRegistry::FindPanelModule(uint32_t key) const {
    auto it = m_panelModules.find(key);
    return it == m_panelModules.end() ? nullptr : &it->second;
}

const ZTWindowRegistry::SPanelHandler* ZTWindowRegistry::FindPanelHandler(uint32_t key) const {
    auto it = m_panelHandlers.find(key);
    return it == m_panelHandlers.end() ? nullptr : &it->second;
}

// ---- Blocking questions ------------------------------------------------------------------------------

bool ZTWindow::IsBlockedByModalDialog() const {
    if (!g_registry || g_registry->m_modalDialogs.empty()) return false;
    SPlatformWindow* dialog = g_registry->m_modalDialogs.front();
    if (dialog == m_platform) return false;
    const int32_t level = Legacy::GetLevelOf(dialog);
    if (GetLevel() < level) return true;
    if (GetLevel() > level) return false;
    auto dialogWindow = ZTWindow::FromPlatformWindow(dialog);
    return !(dialogWindow && IsOwnedBy(dialogWindow.get()));
}

bool ZTWindow::HasOpenMenu() const {
    for (SPlatformWindow* w = Legacy::GetChildOf(m_platform); w; w = Legacy::GetChildOf(w))
        if (Legacy::GetKindOf(w) == kWindowKindMenu) return true;
    return false;
}

bool ZTWindow::IsBlockedByPopup() const {
    if (!g_registry || g_registry->m_popups.empty()) return false;
    if (GetKind() != kWindowKindPopup) return true;
    for (SPlatformWindow* w = g_registry->m_popups.front(); w; w = Legacy::GetParentOf(w)) {
        if (w == m_platform) return false;
        if (!(Legacy::GetOptionsOf(w) & kWindowOptionPopupChain)) break;
    }
    return true;
}

void ZTWindow::CancelBlockingPopups() {
    if (!IsBlockedByPopup()) return;
    const auto popup = FromPlatformWindow(g_registry->m_popups.front());
    // A chain of popups (a context menu and its submenus) keeps its own outside-click rule.
    if (!popup || (popup->GetOptions() & kWindowOptionPopupChain)) return;
    popup->CompleteComposition();
    popup->Close();
}

bool ZTWindow::IsNotBlocked() const { return !IsBlockedByModalDialog() && !HasOpenMenu() && !IsBlockedByPopup(); }

bool ZTWindow::IsInNormalState() const { return !IsMinimized() && !IsMaximized() && IsNotBlocked(); }

bool ZTWindow::IsInputEnabled() const { return HasPlatformWindow() && IsNotBlocked(); }

bool ZTWindow::IsKeyWindow() const {
    auto key = ZTWindowRegistry::GetKeyWindow();
    return key && key.get() == this;
}

bool ZTWindow::IsCapturedByOther() const {
    SPlatformWindow* capture = Legacy::GetCaptureWindow();
    return capture && capture != m_platform;
}

std::shared_ptr<ZTView> ZTWindow::GetKeyHandlingView() const {
    if (ZTWindowRegistry::IsModalMode() && m_menuBar) return m_menuBar;
    return m_frameView ? m_frameView->GetFocusView() : nullptr;
}

// ---- Changes -----------------------------------------------------------------------------------------

void ZTWindowRegistry::UpdateEnabledStates() {
    if (!g_registry) return;
    const auto windows = g_registry->m_all;
    for (const auto& window : windows) {
        if (!window || !window->GetPlatformWindow()) continue;
        const bool blocked = g_registry->m_modalMode || window->IsBlockedByModalDialog() || window->IsBlockedByPopup();
        Legacy::SetBoardsDisabled(window->GetPlatformWindow(), blocked);
    }
}

void ZTWindowRegistry::UpdateKeyWindow() {
    if (!g_registry) return;
    ZTWindowRegistry& r = *g_registry;
    const auto targetBefore = GetKeyboardTargetWindow(true);
    const bool dialogRunning = IsSystemDialogRunning();
    const bool active = r.m_applicationActive != 0;
    SPlatformWindow* provisional = nullptr;
    if (!dialogRunning && active && !r.m_modalDialogs.empty()) provisional = ChainEnd(r.m_modalDialogs.front());
    const auto windows = r.m_all;
    for (const auto& window : windows) {
        if (!window) continue;
        switch (window->GetKind()) {
        case kWindowKindPopup:
        case kWindowKindDocument: break;
        case kWindowKindFloating: window->SetActiveLook(active && !dialogRunning && r.m_modalDialogs.empty()); break;
        case kWindowKindMain: window->SetActiveLook(!dialogRunning && r.m_modalDialogs.empty() && active); break;
        default: window->SetActiveLook(provisional && window->GetPlatformWindow() == provisional); break;
        }
    }
    SPlatformWindow* keyRecord = nullptr;
    if (!r.m_popups.empty()) keyRecord = ChainEnd(r.m_popups.front());
    else if (!r.m_modalDialogs.empty()) keyRecord = ChainEnd(r.m_modalDialogs.front());
    else if (!r.m_keyCandidates.empty()) keyRecord = ChainEnd(r.m_keyCandidates.front());
    const auto newKey = WindowOfRecord(keyRecord);
    const auto oldKey = r.m_keyWindow.lock();
    const auto targetOld = GetKeyboardTargetWindow(false);
    // Stored before the windows are told, so that what they relink follows the new key window.
    r.m_keyWindow = newKey;
    if (active && newKey != oldKey) {
        SendFocusLost(oldKey);
        SendFocusGained(newKey ? newKey : GetFocusedWindow());
    }
    if (targetOld && (targetOld->GetOptions() & kWindowOptionHighlight)) targetOld->SetHighlighted(0);
    if (targetBefore && !GetKeyboardTargetWindow(true)) PostNoKeyWindow();
}

void ZTWindowRegistry::SetApplicationActive(bool active) {
    if (!g_registry || (g_registry->m_applicationActive != 0) == active) return;
    g_registry->m_applicationActive = active ? 1 : 0;
    if (!active) SendMenuState(0);
    UpdateKeyWindow();
    auto key = GetKeyWindow();
    if (active) SendFocusGained(key);
    else SendFocusLost(key);
}

void ZTWindowRegistry::RefreshAll() {
    if (!g_registry) return;
    const auto windows = g_registry->m_all;
    for (const auto& window : windows) {
        if (!window || !window->GetPlatformWindow() || window->IsPlatformDestroyed() || !window->GetFrameView()) continue;
        window->GetFrameView()->NotifyColorSchemeChanged();
        window->GetFrameView()->Invalidate();
    }
}

void ZTWindowRegistry::SetApplicationMenu(const std::shared_ptr<ZTMenu>& menu, const std::shared_ptr<ZTMenu>& secondMenu) {
    if (!g_registry) return;
    g_registry->m_menu = menu;
    g_registry->m_secondMenu = secondMenu;
    if (auto main = GetMainWindow()) main->SetMenu(menu, secondMenu);
}

void ZTWindowRegistry::SetApplicationShortcuts(const std::shared_ptr<ZTCommandShortcut>& shortcuts) {
    if (g_registry) g_registry->m_shortcuts = shortcuts;
}

void ZTWindowRegistry::SetMenuKeyMode(bool on, int32_t value) {
    if (!g_registry) return;
    if (auto key = g_registry->m_keyWindow.lock()) {
        if (key->GetOptions() & kWindowOptionHighlight) key->SetHighlighted(value);
    } else if (!g_registry->m_modalMode) {
        SendCloseMenuBarMenu(MainMenuBar(), on ? 1 : 0);
    }
}

void ZTWindowRegistry::SendMenuState(uint32_t value) {
    if (g_registry) SendCloseMenuBarMenu(MainMenuBar(), value);
}

uint32_t ZTWindowRegistry::OfferMenuKey(uint16_t key) {
    if (!g_registry || g_registry->m_keyWindow.lock() || g_registry->m_modalMode) return 0;
    return SendSetMenuBarMode(MainMenuBar(), key);
}

int32_t ZTWindowRegistry::KeyWindowHandlesKey(ZTEvent& key) {
    if (!g_registry) return 1;
    auto window = g_registry->m_keyWindow.lock();
    if (!window) return 1;
    if (auto frame = window->GetFrameView(); frame && !frame->AllowsFocusNavigation(key)) return 0;
    if (auto view = window->GetKeyHandlingView(); view && !view->AllowsFocusNavigation(key)) return 0;
    return 1;
}

int32_t ZTWindowRegistry::KeyWindowMenuTakesKey(ZTEvent& key) {
    if (!g_registry) return 0;
    auto window = g_registry->m_keyWindow.lock();
    if (!window) return 0;
    auto view = window->GetKeyHandlingView();
    return view && view->ClaimsAccessKey(key) ? 1 : 0;
}

bool ZTWindowRegistry::CaptureViewTakesKeys() { return GetKeyCaptureView() != nullptr; }

std::shared_ptr<ZTView> ZTWindowRegistry::GetKeyCaptureView() {
    auto view = GetCaptureView();
    return view && ViewAcceptsFocus(view, 1) ? view : nullptr;
}

void ZTWindowRegistry::PostNoKeyWindow() {
    if (auto main = GetMainWindow()) main->PostEvent(ZTEvent(WindowNoKeyWindowEvent));
}

void ZTWindowRegistry::RegisterNotificationHandler(uint32_t key, NotificationHandler handler) {
    if (g_registry) g_registry->m_notificationHandlers[key] = std::move(handler);
}

void ZTWindowRegistry::RegisterSurfaceFactory(uint32_t kind, SurfaceFactory factory) {
    if (g_registry) g_registry->m_surfaceFactories[kind] = std::move(factory);
}

void ZTWindowRegistry::RegisterPanelModule(uint32_t key, const std::shared_ptr<ZTModule>& module,
                                           const std::shared_ptr<void>& owner) {
    if (!g_registry) return;
    g_registry->m_panelModules[key] = SPanelModule{module, owner};
    g_registry->m_panelHandlers.erase(key);
}

void ZTWindowRegistry::RegisterPanelHandler(uint32_t key, PanelHandler handler, bool drawable) {
    if (!g_registry) return;
    g_registry->m_panelHandlers[key] = SPanelHandler{std::move(handler), drawable ? 1 : 0};
}

void ZTWindowRegistry::NotifyQuit() {
    if (!g_registry) return;
    if (const NotificationHandler* handler = g_registry->FindNotificationHandler(3)) (*handler)(3, nullptr);
}

void SetFocusedInputMethodOpen(bool open) {
    if (auto window = ZTWindowRegistry::GetFocusedWindow()) window->SetInputMethodOpen(open);
}

bool IsFocusedInputMethodOpen() {
    auto window = ZTWindowRegistry::GetFocusedWindow();
    return window && window->IsInputMethodOpen();
}

std::shared_ptr<ZTWindow> GetKeyboardTargetWindow(bool includeCapture) {
    if (!g_registry) return nullptr;
    if (includeCapture && ZTWindowRegistry::GetCaptureView()) return ZTWindowRegistry::GetCaptureWindow();
    if (auto key = g_registry->GetStoredKeyWindow()) return key;
    if (ZTWindowRegistry::IsModalMode()) return ZTWindowRegistry::GetMainWindow();
    return nullptr;
}

} // namespace Zantor

namespace Zantor {

int ZTWindow::OnActivation(Legacy::SPlatformNotification* n) {
    int32_t code = 0, active = 0;
    if (!Legacy::GetNotificationValue1(n, &code) || !Legacy::GetNotificationValue2(n, &active)) return 0;
    if (code == 2) {
        ZTEvent event(WindowNonClientActivationEvent);
        SendEvent(event);
        return 1;
    }
    if (code != 1) return 0;
    const auto self = GetShared();
    if (g_registry) {
        if (active) {
            if (GetKind() == kWindowKindDocument && !g_registry->m_documentWindows.empty() &&
                g_registry->m_documentWindows.front() != m_platform) {
                ZTWindowRegistry::RemoveFromList(m_platform, &g_registry->m_documentWindows);
                ZTWindowRegistry::AddToList(m_platform, &g_registry->m_documentWindows);
            }
            if (!(GetOptions() & kWindowOptionNeverKey)) {
                ZTWindowRegistry::RemoveFromList(m_platform, &g_registry->m_keyCandidates);
                ZTWindowRegistry::AddToList(m_platform, &g_registry->m_keyCandidates);
            }
            ZTWindowRegistry::UpdateKeyWindow();
            g_registry->m_lastActivated = self;
        } else if (g_registry->m_lastActivated.lock() == self) {
            g_registry->m_lastActivated.reset();
        }
    }
    if (active) {
        ZTEvent event(WindowActivatedEvent);
        SendEvent(event);
    }
    if (m_frameView) m_frameView->NotifyActivationChanged();
    SPoint pointer, screen;
    if (GetPointerPosition(pointer) && ClientToScreen(screen, pointer)) {
        if (auto window = AtScreenPoint(screen); window && window->GetFrameView()) {
            SPoint client;
            window->ScreenToClient(client, screen);
            if (auto view = window->GetFrameView()->FindViewAt(client)) {
                ZTEvent update(PointerUpdateEvent);
                view->DispatchEvent(update);
            }
        }
    }
    if (!active && GetKind() == kWindowKindPopup) PostEvent(ZTEvent(WindowPopupCancelEvent));
    return 1;
}

} // namespace Zantor
