#include "framework/platform/PlatformWindowOpsWin.h"

#include <atomic>

#include "framework/foundation/ZTClock.h"
#include "framework/platform/CursorsWin.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/platform/WindowProcWin.h"
#include "framework/platform/WindowTableWin.h"
#include "win32compat/user/CommonControls.h"
#include "win32compat/user/LayeredWindows.h"
#include "win32compat/kernel/Modules.h"
#include "win32compat/shell/Shell.h"

namespace Zantor::Legacy {

namespace {

HWND HandleOf(const SPlatformWindow* record) { return record ? record->handle : nullptr; }

RECT ToRect(const SRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
SRect ToSRect(const RECT& r) { return SRect{r.left, r.top, r.right, r.bottom}; }

void SendSystemCommand(SPlatformWindow* record, WPARAM command) {
    if (HWND h = HandleOf(record)) SendMessageW(h, WM_SYSCOMMAND, command, 0);
}

// The task bar's share of a monitor's top-left corner: placements count from the work area.
POINT TaskBarOffset(HMONITOR monitor) {
    POINT offset{0, 0};
    if (!monitor) return offset;
    APPBARDATA bar{};
    bar.cbSize = sizeof bar;
    if (!SHAppBarMessage(ABM_GETTASKBARPOS, &bar)) return offset;
    if (MonitorFromRect(&bar.rc, MONITOR_DEFAULTTONEAREST) != monitor) return offset;
    APPBARDATA query{};
    query.cbSize = sizeof query;
    query.uEdge = bar.uEdge;
    if (SHAppBarMessage(ABM_GETAUTOHIDEBAR, &query)) return offset;
    if (!SHAppBarMessage(ABM_GETTASKBARPOS, &bar)) return offset;
    if (bar.uEdge == ABE_LEFT) offset.x = bar.rc.right - bar.rc.left;
    else if (bar.uEdge == ABE_TOP) offset.y = bar.rc.bottom - bar.rc.top;
    return offset;
}

bool ConvertOrigin(const SPlatformWindow* record, bool toScreen, POINT& origin) {
    HWND h = HandleOf(record);
    if (!h) return false;
    origin = POINT{0, 0};
    return toScreen ? ::ClientToScreen(h, &origin) : ::ScreenToClient(h, &origin);
}

bool ConvertPoint(const SPlatformWindow* record, bool toScreen, SPoint& point) {
    HWND h = HandleOf(record);
    if (!h) return false;
    POINT p{point.x, point.y};
    if (!(toScreen ? ::ClientToScreen(h, &p) : ::ScreenToClient(h, &p))) return false;
    point = SPoint{p.x, p.y};
    return true;
}

bool ConvertPoint(const SPlatformWindow* record, bool toScreen, SPointD& point) {
    POINT origin;
    if (!ConvertOrigin(record, toScreen, origin)) return false;
    point.x += origin.x;
    point.y += origin.y;
    return true;
}

struct ProcessState {
    std::atomic<int32_t> busyCount{0};
    HWND tooltip = nullptr;
    uint8_t savedKeys[256] = {};
};

ProcessState& Process() {
    static ProcessState s;
    return s;
}

// The capture's framework window, else the one under the pointer.
SPlatformWindow* BusyCursorTarget() {
    if (SPlatformWindow* captured = GetCaptureWindow()) return captured;
    POINT p{};
    GetCursorPos(&p);
    return WindowFromScreenPoint(p);
}

int32_t MouseButtonsFromKeyState() {
    int32_t buttons = 0;
    const int keys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
    for (int i = 0; i < 5; ++i)
        if (GetKeyState(keys[i]) < 0) buttons |= 1 << i;
    return buttons;
}

} // namespace

void Close(SPlatformWindow* record) {
    if (HWND h = HandleOf(record)) SendMessageW(h, WM_CLOSE, 0, 0);
}
void Minimise(SPlatformWindow* record) { SendSystemCommand(record, SC_MINIMIZE); }
void Maximise(SPlatformWindow* record) { SendSystemCommand(record, SC_MAXIMIZE); }
void Restore(SPlatformWindow* record) { SendSystemCommand(record, SC_RESTORE); }

bool IsMinimised(const SPlatformWindow* record) {
    HWND h = HandleOf(record);
    return h && IsIconic(h);
}

bool IsMaximised(const SPlatformWindow* record) {
    HWND h = HandleOf(record);
    return h && IsZoomed(h);
}

bool IsActive(const SPlatformWindow* record) {
    HWND h = HandleOf(record);
    return h && GetActiveWindow() == h;
}

void Show(SPlatformWindow* record, bool show) {
    HWND h = HandleOf(record);
    if (!h) return;
    ShowWindow(h, show ? SW_SHOW : SW_HIDE);
    if (!show) return;
    record->showPending = 0;
    if (!record->paintedOnce && record->handle) {
        UpdateWindow(record->handle);
        record->paintedOnce = 1;
    }
}

bool IsVisible(const SPlatformWindow* record) {
    HWND h = HandleOf(record);
    if (!h) return false;
    if (record->visibilityOverrideCount > 0) return record->visibilityOverrideValue != 0;
    return IsWindowVisible(h);
}

void Update(SPlatformWindow* record) {
    if (HWND h = HandleOf(record)) UpdateWindow(h);
}

void Invalidate(SPlatformWindow* record, const SRect& rect) {
    HWND h = HandleOf(record);
    if (!h || rect.IsEmpty()) return;
    RECT r = ToRect(rect);
    InvalidateRect(h, &r, FALSE);
    if (record->styleFlags & kWindowLayered) {
        // Taking the layered style off and on again makes the window present its content anew.
        LONG ex = GetWindowLongW(h, GWL_EXSTYLE);
        SetWindowLongW(h, GWL_EXSTYLE, ex & ~LONG(WS_EX_LAYERED));
        SetWindowLongW(h, GWL_EXSTYLE, ex | LONG(WS_EX_LAYERED));
    }
}

void SetMouseTransparent(SPlatformWindow* record, bool transparent) {
    if (HandleOf(record)) record->mouseTransparent = transparent ? 1 : 0;
}

void SetMinimumTrackSize(SPlatformWindow* record, const SSize& size) {
    if (record) record->minimumTrackSize = STrackSize{1, size.width, size.height};
}

void SetMaximumTrackSize(SPlatformWindow* record, const SSize& size) {
    if (record) record->maximumTrackSize = STrackSize{1, size.width, size.height};
}

SRect GetFrame(const SPlatformWindow* record) {
    RECT r{};
    HWND h = HandleOf(record);
    if (!h || !GetWindowRect(h, &r)) return SRect{0, 0, 0, 0};
    return ToSRect(r);
}

SRect GetClient(const SPlatformWindow* record) {
    RECT r{};
    HWND h = HandleOf(record);
    if (!h || !::GetClientRect(h, &r)) return SRect{0, 0, 0, 0};
    return ToSRect(r);
}

void SetFrame(SPlatformWindow* record, const SRect& rect) {
    if (HWND h = HandleOf(record)) MoveWindow(h, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

SRect FrameFromClient(const SRect& rect, int32_t kind, uint32_t styleFlags) {
    DWORD style = 0, extended = 0;
    ComputeWindowStyles(kind, style, extended, styleFlags);
    RECT r = ToRect(rect);
    if (!AdjustWindowRectEx(&r, style, FALSE, extended)) return rect;
    return ToSRect(r);
}

SRect ClientFromFrame(const SRect& rect, int32_t kind, uint32_t styleFlags) {
    DWORD style = 0, extended = 0;
    ComputeWindowStyles(kind, style, extended, styleFlags);
    RECT probe{100, 100, 200, 200};
    if (!AdjustWindowRectEx(&probe, style, FALSE, extended)) return rect;
    return SRect{rect.left + 100 - probe.left, rect.top + 100 - probe.top, rect.right + 200 - probe.right,
                 rect.bottom + 200 - probe.bottom};
}

void SetPlacement(SPlatformWindow* record, const SRect& rect) {
    HWND h = HandleOf(record);
    if (!h) return;
    RECT r = ToRect(rect);
    POINT offset = TaskBarOffset(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.flags = 0;
    placement.showCmd = SW_SHOWNA;
    placement.rcNormalPosition = r;
    OffsetRect(&placement.rcNormalPosition, -offset.x, -offset.y);
    SetWindowPlacement(h, &placement);
}

SRect GetPlacement(const SPlatformWindow* record) {
    HWND h = HandleOf(record);
    if (!h) return SRect{0, 0, 0, 0};
    POINT offset = TaskBarOffset(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(h, &placement)) return SRect{0, 0, 0, 0};
    OffsetRect(&placement.rcNormalPosition, offset.x, offset.y);
    return ToSRect(placement.rcNormalPosition);
}

bool ClientToScreenPoint(const SPlatformWindow* record, SPoint& point) { return ConvertPoint(record, true, point); }
bool ScreenToClientPoint(const SPlatformWindow* record, SPoint& point) { return ConvertPoint(record, false, point); }
bool ClientToScreenPoint(const SPlatformWindow* record, SPointD& point) { return ConvertPoint(record, true, point); }
bool ScreenToClientPoint(const SPlatformWindow* record, SPointD& point) { return ConvertPoint(record, false, point); }

void SetTitle(SPlatformWindow* record, const ZTString& text) {
    HWND h = HandleOf(record);
    if (!h) return;
    record->title = text;
    if (record->kind == kMainWindowKind) return;
    std::u16string caption(text.GetView());
    if (record->kind == kTitledWindowKind) {
        std::u16string product(GetProductName().GetView());
        if (!product.empty()) caption = caption.empty() ? product : caption + u" - " + product;
    }
    SetWindowTextW(h, caption.c_str());
}

void SetWindowSecondText(SPlatformWindow* record, const ZTString& text) {
    if (HandleOf(record)) record->secondText = text;
}

void SetOpacity(SPlatformWindow* record, const ZTChannel& channel) {
    HWND h = HandleOf(record);
    if (!h || (record->styleFlags & kWindowLayered)) return;
    auto alpha = static_cast<BYTE>(channel.Get8());
    LONG ex = GetWindowLongW(h, GWL_EXSTYLE);
    if (alpha == 255) {
        if (!(ex & WS_EX_LAYERED)) return;
        SetLayeredWindowAttributes(h, 0, 255, LWA_ALPHA);
        SetWindowLongW(h, GWL_EXSTYLE, ex & ~LONG(WS_EX_LAYERED));
        return;
    }
    if (!(ex & WS_EX_LAYERED)) SetWindowLongW(h, GWL_EXSTYLE, ex | LONG(WS_EX_LAYERED));
    SetLayeredWindowAttributes(h, 0, alpha, LWA_ALPHA);
}

bool SetWindowCapture(SPlatformWindow* record) {
    HWND h = HandleOf(record);
    if (!h) return false;
    ::SetCapture(h);
    return true;
}

bool HasCapture(const SPlatformWindow* record) {
    HWND h = HandleOf(record);
    return h && GetCapture() == h;
}

bool SetWindowFocus(SPlatformWindow* record) {
    HWND h = HandleOf(record);
    if (!h) return false;
    ::SetFocus(h);
    return true;
}

bool HasFocus(const SPlatformWindow* record) {
    HWND h = HandleOf(record);
    return h && GetFocus() == h;
}

bool GetHookedMousePosition(const SPlatformWindow* record, SPoint& point) {
    HWND h = HandleOf(record);
    if (!h) return false;
    POINT p = GetHookedMousePosition();
    if (!::ScreenToClient(h, &p)) return false;
    point = SPoint{p.x, p.y};
    return true;
}

uint32_t GetHookedButtons(const SPlatformWindow* record) { return HandleOf(record) ? GetHookedMouseButtons() : 0; }

bool IsKeyDown(const SPlatformWindow* record, int32_t keyCode) {
    if (!HandleOf(record) || keyCode == 0) return false;
    for (UINT vk = 0; vk < 256; ++vk)
        if (KeyCodeFromVirtualKey(vk) == keyCode) return (GetHookedKeyState(vk) & 0x80) != 0;
    return false;
}

void SetWindowCursor(SPlatformWindow* record, const SLegacyCursor* cursor) {
    HWND h = HandleOf(record);
    if (!h) return;
    HCURSOR handle = GetCursorHandle(cursor);
    SetClassLongPtrW(h, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(handle));
    ::SetCursor(handle);
}

void BeginBusyCursor() {
    if (++Process().busyCount != 1) return;
    SPlatformWindow* target = BusyCursorTarget();
    if (!HandleOf(target)) return;
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    SetClassLongPtrW(target->handle, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(wait));
    ::SetCursor(wait);
}

bool IsBusyCursorActive() noexcept { return Process().busyCount.load() > 0; }

void EndBusyCursor() {
    if (--Process().busyCount != 0) return;
    SPlatformWindow* target = BusyCursorTarget();
    HWND h = HandleOf(target);
    if (!h) return;
    RECT client{};
    ::GetClientRect(h, &client);
    SendCursorQuery(target, ToSRect(client));
}

void SendCursorQuery(SPlatformWindow* record, const SRect& rect) {
    HWND h = HandleOf(record);
    if (!h || !record->callbacks.mouse) return;
    POINT screen{};
    GetCursorPos(&screen);
    if (WindowFromPoint(screen) != h) return;
    POINT client = screen;
    ::ScreenToClient(h, &client);
    HWND capture = GetCapture();
    bool inside = client.x >= rect.left && client.x < rect.right && client.y >= rect.top && client.y < rect.bottom;
    if (!(capture == h || (!capture && inside))) return;
    SPlatformNotification n;
    n.SetWord(0, 15);
    n.SetWord(1, client.x);
    n.SetWord(2, client.y);
    n.SetWord(3, MouseButtonsFromKeyState());
    n.SetWord(15, 1);
    n.SetReal(16, 1.0);
    n.SetWord64(18, GetTickMilliseconds());
    n.SetWord(21, 90);
    n.SetWord(23, 1);
    n.SetReal(26, client.x);
    n.SetReal(28, client.y);
    n.SetReal(30, 1.0);
    record->callbacks.mouse(record, &n);
}

bool StartTimer(SPlatformWindow* record, const ZTTimeSecond& interval) {
    HWND h = HandleOf(record);
    if (!h) return false;
    if (record->timerRunning) KillTimer(h, 1);
    int64_t ms = interval.GetMilliseconds();
    UINT elapse = ms <= 0 ? 0 : ms > 0x7FFFFFFF ? 0x7FFFFFFFu : UINT(ms);
    record->timerRunning = SetTimer(h, 1, elapse, nullptr) ? 1 : 0;
    return record->timerRunning != 0;
}

void StopTimer(SPlatformWindow* record) {
    HWND h = HandleOf(record);
    if (!h || !record->timerRunning) return;
    KillTimer(h, 1);
    record->timerRunning = 0;
}

bool IsTimerRunning(const SPlatformWindow* record) { return HandleOf(record) && record->timerRunning; }

HWND GetChild(const SPlatformWindow* record, int id) {
    HWND h = HandleOf(record);
    return h ? GetDlgItem(h, id) : nullptr;
}

HWND GetTooltipWindow() {
    auto& s = Process();
    if (!IsPlatformFrameworkStarted()) return nullptr;
    // The tooltip dies with its owner, the main window; a new main window gets a new one.
    if (s.tooltip && IsWindow(s.tooltip)) return s.tooltip;
    s.tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, GetMainWindowHandle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    return s.tooltip;
}

void DestroyTooltipWindow() {
    auto& s = Process();
    if (s.tooltip && IsWindow(s.tooltip)) DestroyWindow(s.tooltip);
    s.tooltip = nullptr;
}

namespace {
// The smallest id no tool of the window holds: a given-back one, else the next past the end.
int32_t TakeTooltipId(SPlatformWindow* record) {
    auto& free = record->freeTooltipIds;
    while (!free.empty()) {
        const int32_t id = *free.begin();
        free.erase(free.begin());
        if (!record->tooltipIds.count(id)) return id;
    }
    // Ids written into the table by other means are stepped over.
    while (record->tooltipIds.count(record->tooltipIdEnd)) ++record->tooltipIdEnd;
    return record->tooltipIdEnd++;
}
} // namespace

int32_t AddTooltip(SPlatformWindow* record, const SRect& rect) {
    HWND h = HandleOf(record);
    if (!h) return 0;
    HWND tooltip = GetTooltipWindow();
    if (!tooltip) return 0;
    const int32_t id = TakeTooltipId(record);
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_SUBCLASS | TTF_TRANSPARENT;
    info.hwnd = h;
    info.uId = UINT_PTR(id);
    info.rect = ToRect(rect);
    info.lpszText = LPSTR_TEXTCALLBACKW;
    if (!SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info))) {
        record->freeTooltipIds.insert(id);
        return 0;
    }
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 2000);
    record->tooltipIds[id] = 0;
    return id;
}

namespace {
void DeleteTool(HWND window, int32_t id) {
    HWND tooltip = Process().tooltip;
    if (!tooltip || !IsWindow(tooltip)) return;
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = window;
    info.uId = UINT_PTR(id);
    SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}
} // namespace

void RemoveTooltip(SPlatformWindow* record, int32_t id) {
    HWND h = HandleOf(record);
    if (!h || !record->tooltipIds.erase(id)) return;
    if (id < record->tooltipIdEnd) record->freeTooltipIds.insert(id);
    ForgetTooltipText(record, id);
    DeleteTool(h, id);
}

void RemoveAllTooltips(SPlatformWindow* record) {
    HWND h = HandleOf(record);
    if (h)
        for (auto& [id, unused] : record->tooltipIds) DeleteTool(h, id);
    record->tooltipIds.clear();
    ForgetTooltipText(record, 0);
    record->freeTooltipIds.clear();
    record->tooltipIdEnd = 1;
}

HRESULT DeliverDropNotification(SPlatformWindow* record, int32_t kind, IDataObject* data, DWORD keyState,
                                POINT screenPoint, DWORD* effect) {
    if (!record) return 1;
    DWORD allowed = effect ? *effect : 0;
    if (effect) *effect = DROPEFFECT_NONE;
    if (!record->callbacks.dropTarget) return 0;
    POINT client = screenPoint;
    if (record->handle) ::ScreenToClient(record->handle, &client);
    SPlatformNotification n;
    n.SetWord(0, kind);
    n.SetWord(1, client.x);
    n.SetWord(2, client.y);
    n.SetWord(3, ((keyState & MK_LBUTTON) ? 1 : 0) | ((keyState & MK_RBUTTON) ? 2 : 0) | ((keyState & MK_MBUTTON) ? 4 : 0));
    n.SetWord(4, ModifierWordFromKeyFlags(keyState));
    n.SetWord(5, int32_t(allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK)));
    n.object = data;
    n.drag.dataObject = data;
    record->callbacks.dropTarget(record, &n);
    DWORD chosen = DROPEFFECT_NONE;
    switch (n.Word(6)) {
    case 1: chosen = DROPEFFECT_COPY; break;
    case 2: chosen = DROPEFFECT_MOVE; break;
    case 3: chosen = DROPEFFECT_LINK; break;
    default: break;
    }
    if (effect) *effect = (allowed & chosen) ? chosen : DROPEFFECT_NONE;
    return 0;
}

void SaveKeyState() {
    auto& s = Process();
    for (UINT vk = 0; vk < 256; ++vk) s.savedKeys[vk] = GetHookedKeyState(vk);
}

void ReleaseKeysLostInDialog() {
    auto& s = Process();
    uint8_t flags[256] = {};
    for (UINT vk = 0; vk < 256; ++vk) flags[vk] = s.savedKeys[vk] == 0x80 && GetHookedKeyState(vk) == 0;
    SendKeyUps(flags);
}

void SendKeyUps(const uint8_t (&flags)[256]) {
    SPlatformWindow* main = GetMainWindow();
    if (!main || !main->callbacks.keyboard) return;
    for (UINT vk = 0; vk < 256; ++vk) {
        if (!flags[vk]) continue;
        SPlatformNotification n;
        n.SetWord(0, 2);
        n.SetWord(1, KeyCodeFromVirtualKey(vk));
        n.SetWord(3, 1);
        main->callbacks.keyboard(main, &n);
    }
}

} // namespace Zantor::Legacy
