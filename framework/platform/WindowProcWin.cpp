#include "framework/platform/WindowProcWin.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTException.h"
#include "framework/platform/ArgumentHandOverWin.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "framework/platform/CopyDataWin.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/RadialControllerWin.h"
#include "framework/platform/RadialMenuWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/platform/SPlatformWindow.h"
#include "framework/platform/WindowTableWin.h"
#include "win32compat/user/ClipboardViewer.h"
#include "win32compat/user/CommonControls.h"
#include "win32compat/shell/DroppedFiles.h"
#include "win32compat/user/Gestures.h"
#include "win32compat/imm/Imm.h"
#include "win32compat/kernel/Modules.h"
#include "win32compat/ole/Ole.h"
#include "win32compat/shell/Shell.h"
#include "win32compat/user/WindowRegion.h"

namespace Zantor::Legacy {

namespace {

constexpr uint32_t kSystemFrame = 0x01;
constexpr UINT kSystemGestureStatus = 0x00010019;
constexpr int64_t kGestureClickWindowMs = 300;

// Per-window input state the record does not hold.
struct SGestureBegin {
    DWORD id = 0;
    int32_t x = 0;
    int32_t y = 0;
    int64_t argument = 0;
};

constexpr int32_t kTooltipBufferUnits = 1024;

struct SInputState {
    bool mouseInside = false;
    SGestureBegin gesture;
    // Texts asked of the window once per tool, and the buffer the tooltip control reads them from.
    std::map<int32_t, std::shared_ptr<ZTString>> tooltipTexts;
    char16_t tooltipBuffer[kTooltipBufferUnits] = {};
};

struct ProcState {
    bool mainShown = false;
    bool sessionEnding = false;
    bool mainDestroyed = false;
    int32_t kind5Count = 0;
    UINT lastWheelMessage = 0;
    int32_t wheelSum = 0;
    int64_t gestureConfigTime = -1;
    std::map<const SPlatformWindow*, SInputState> input;
};

ProcState& State() {
    static ProcState s;
    return s;
}

SInputState& InputOf(const SPlatformWindow* record) { return State().input[record]; }

int32_t FrameworkHitCode(LRESULT hit) {
    switch (hit) {
    case HTCLIENT: return 1;
    case HTCAPTION: return 2;
    case HTCLOSE: return 3;
    case HTMAXBUTTON: return 4;
    case HTMINBUTTON: return 5;
    case HTTOP: return 6;
    case HTTOPLEFT: return 7;
    case HTTOPRIGHT: return 8;
    case HTLEFT: return 9;
    case HTRIGHT: return 10;
    case HTBOTTOM: return 11;
    case HTBOTTOMLEFT: return 12;
    case HTBOTTOMRIGHT: return 13;
    default: return 14;
    }
}

LRESULT WindowsHitCode(int32_t code) {
    static const LRESULT table[] = {HTNOWHERE, HTCLIENT,  HTCAPTION,    HTCLOSE,    HTMAXBUTTON,
                                    HTMINBUTTON, HTTOP,   HTTOPLEFT,    HTTOPRIGHT, HTLEFT,
                                    HTRIGHT,   HTBOTTOM,  HTBOTTOMLEFT, HTBOTTOMRIGHT};
    if (code == 16) return HTERROR;
    if (code == 17) return HTTRANSPARENT;
    if (code >= 1 && code <= 13) return table[code];
    return HTNOWHERE;
}

void CallApplication(void (*SPlatformApplicationCallbacks::*slot)(SPlatformApplication*, SPlatformNotification*),
                     SPlatformNotification& n) {
    SPlatformApplication* app = GetPlatformApplication();
    if (app && app->callbacks.*slot) (app->callbacks.*slot)(app, &n);
}

// 0 for a format of no kind, also before the format table exists.
uint32_t ClipboardKindOf(uint16_t format) {
    try {
        return DataKindOfClipboardFormat(format);
    } catch (const ZTException&) {
        return 0;
    }
}

SPlatformNotification Words(std::initializer_list<int32_t> words) {
    SPlatformNotification n;
    int i = 0;
    for (int32_t w : words) n.words[i++] = w;
    return n;
}

// Application slot 4; answers the answer word.
int32_t AskQuit(int32_t kind, int32_t preset) {
    SPlatformNotification n = Words({kind, preset});
    CallApplication(&SPlatformApplicationCallbacks::quit, n);
    return n.words[1];
}

void ReportState(int32_t kind, bool active, bool shown) {
    SPlatformNotification n = Words({kind, active ? 1 : 0, shown ? 1 : 0});
    CallApplication(&SPlatformApplicationCallbacks::state, n);
}

// ---- Window state ------------------------------------------------------------------------------------

LRESULT OnCreate(SPlatformWindow* record) {
    int ok = 0;
    try {
        ok = record->callbacks.created ? record->callbacks.created(record) : 1;
    } catch (...) {
        ok = 0;
    }
    if (!ok) return -1;
    if (record->kind == kKind5) ++State().kind5Count;
    return 0;
}

bool OnClose(SPlatformWindow* record, HWND window) {
    if (record->callbacks.close) {
        SPlatformNotification n = Words({1, 1});
        Swallowing([&] { record->callbacks.close(record, &n); });
        if (n.words[1] == 0) return false;
    }
    if (window == GetMainWindowHandle() && AskQuit(2, 1) == 0) return false;
    DetachWindow(record, true);
    return true;
}

void OnDestroy(SPlatformWindow* record, HWND window) {
    auto& s = State();
    if (record->timerRunning) {
        KillTimer(window, 1);
        record->timerRunning = 0;
    }
    RemoveAllTooltips(record);
    InputOf(record).tooltipTexts.clear();
    RevokeDragDrop(window);
    if (record->clipboardViewerJoined) {
        ChangeClipboardChain(window, record->nextClipboardViewer);
        record->clipboardViewerJoined = 0;
    }
    if (record->parent) {
        if (record->parent->child == record) record->parent->child = nullptr;
        record->parent = nullptr;
    }
    record->destroying = 1;
    if (record->callbacks.close) {
        SPlatformNotification n = Words({2, 1});
        Swallowing([&] { record->callbacks.close(record, &n); });
    }
    ForgetApplicationNoticeTarget(window);
    if (record->kind == kKind5 && s.kind5Count > 0) --s.kind5Count;
    if (window == GetMainWindowHandle()) {
        SetMainWindowHandle(nullptr);
        s.mainDestroyed = true;
        s.mainShown = false;
        APPBARDATA bar{};
        bar.cbSize = sizeof bar;
        bar.hWnd = window;
        SHAppBarMessage(ABM_REMOVE, &bar);
        AskQuit(3, 0);
        PostQuitMessage(0);
    }
}

void OnShowWindow(SPlatformWindow* record, HWND window, WPARAM shown) {
    ++record->visibilityOverrideCount;
    record->visibilityOverrideValue = shown ? 1 : 0;
    // A throwing callback must not leave the window answering a stale visibility for good.
    struct Lower {
        SPlatformWindow* r;
        ~Lower() { --r->visibilityOverrideCount; }
    } lower{record};
    if (record->callbacks.showActivate) {
        SPlatformNotification n = Words({2, GetActiveWindow() == window ? 1 : 0, shown ? 1 : 0});
        record->callbacks.showActivate(record, &n);
    }
    auto& s = State();
    if (window == GetMainWindowHandle() && s.mainShown != (shown != 0)) {
        s.mainShown = shown != 0;
        ReportState(2, IsApplicationActive(), s.mainShown);
    }
}

void OnActivate(SPlatformWindow* record, HWND window, WPARAM wParam) {
    const bool active = LOWORD(wParam) != WA_INACTIVE;
    if (record->callbacks.showActivate) {
        const int32_t visible =
            record->visibilityOverrideCount > 0 ? record->visibilityOverrideValue : (IsWindowVisible(window) ? 1 : 0);
        SPlatformNotification n = Words({1, active ? 1 : 0, visible});
        record->callbacks.showActivate(record, &n);
    }
    // The hand-on activates another window, which deactivates this one again: do it once.
    static bool handingOn = false;
    if (!active && HIWORD(wParam) && record->level == 2 && !handingOn) {
        handingOn = true;
        SPlatformWindow* next = FindTopmostWindowOfLevel(record);
        BringToFront(next != record ? next : GetMainWindow());
        handingOn = false;
    }
}

void OnActivateApp(bool active) {
    auto& s = State();
    if (!active) {
        // Keys held while the application loses the keyboard are released for the main window.
        uint8_t down[256] = {};
        bool any = false;
        for (UINT vk = 0; vk < 256; ++vk) {
            down[vk] = GetHookedKeyState(vk) == 0x80 ? 1 : 0;
            any = any || down[vk];
        }
        ClearHookedKeyState();
        if (any) SendKeyUps(down);
        ClearAltArmed(GetPlatformApplication());
        if (IsApplicationActive()) {
            SetApplicationActive(false);
            ReportState(1, false, s.mainShown);
        }
    } else if (!IsApplicationActive()) {
        SetApplicationActive(true);
        ReportState(1, true, s.mainShown);
    }
}

int32_t ShowState(HWND window) { return IsIconic(window) ? 2 : IsZoomed(window) ? 3 : 1; }

int32_t FrameworkEdge(WPARAM edge) {
    switch (edge) {
    case WMSZ_TOP: return 1;
    case WMSZ_TOPLEFT: return 2;
    case WMSZ_TOPRIGHT: return 3;
    case WMSZ_LEFT: return 4;
    case WMSZ_RIGHT: return 5;
    case WMSZ_BOTTOM: return 6;
    case WMSZ_BOTTOMLEFT: return 7;
    case WMSZ_BOTTOMRIGHT: return 8;
    default: return 0;
    }
}

// A window that draws its own frame is cut to its rectangle, or to the work area when maximised, so
// that no part of it spills onto a neighbouring monitor.
void FitRegion(HWND window) {
    RECT frame{};
    if (!GetWindowRect(window, &frame)) return;
    RECT area{0, 0, frame.right - frame.left, frame.bottom - frame.top};
    if (IsZoomed(window)) {
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi)) {
            area = mi.rcWork;
            OffsetRect(&area, -frame.left, -frame.top);
        }
    }
    if (HRGN region = CreateRectRgnIndirect(&area))
        if (!SetWindowRgn(window, region, TRUE)) DeleteObject(region);
}

// WM_MOVE, WM_SIZE, WM_MOVING, WM_SIZING.
void OnMoveSize(SPlatformWindow* record, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!record->callbacks.moveSize) return;
    SPlatformNotification n;
    n.words[kMoveShowState] = ShowState(window);
    RECT* rect = nullptr;
    switch (message) {
    case WM_MOVE:
        n.words[0] = 2;
        n.words[kMoveX] = GET_X_LPARAM(lParam);
        n.words[kMoveY] = GET_Y_LPARAM(lParam);
        break;
    case WM_SIZE:
        n.words[0] = 4;
        if (wParam == SIZE_RESTORED) n.words[kMoveShowState] = 1;
        if (wParam == SIZE_MINIMIZED) n.words[kMoveShowState] = 2;
        if (wParam == SIZE_MAXIMIZED) n.words[kMoveShowState] = 3;
        n.words[kMoveWidth] = LOWORD(lParam);
        n.words[kMoveHeight] = HIWORD(lParam);
        break;
    default:
        n.words[0] = message == WM_MOVING ? 1 : 3;
        rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return;
        if (message == WM_SIZING) n.words[kMoveEdge] = FrameworkEdge(wParam);
        n.words[kMoveRect] = rect->left;
        n.words[kMoveRect + 1] = rect->top;
        n.words[kMoveRect + 2] = rect->right;
        n.words[kMoveRect + 3] = rect->bottom;
        break;
    }
    record->callbacks.moveSize(record, &n);
    if (rect && n.words[kMoveChanged]) {
        rect->left = n.words[kMoveRect];
        rect->top = n.words[kMoveRect + 1];
        rect->right = n.words[kMoveRect + 2];
        rect->bottom = n.words[kMoveRect + 3];
    }
}

void OnSizeMoveLoop(SPlatformWindow* record, bool entered) {
    // Keys released while the system's loop had the input never reached the window.
    if (entered) SaveKeyState();
    else ReleaseKeysLostInDialog();
    if (!record->callbacks.moveSize) return;
    SPlatformNotification n = Words({entered ? 5 : 6, 1});
    Swallowing([&] { record->callbacks.moveSize(record, &n); });
}

void OnMinMaxInfo(SPlatformWindow* record, MINMAXINFO* info) {
    if (!info) return;
    if (record->minimumTrackSize.given)
        info->ptMinTrackSize = POINT{record->minimumTrackSize.width, record->minimumTrackSize.height};
    if (record->maximumTrackSize.given)
        info->ptMaxTrackSize = POINT{record->maximumTrackSize.width, record->maximumTrackSize.height};
}

void OnNcCalcSize(HWND window, NCCALCSIZE_PARAMS* params) {
    if (!params) return;
    RECT& proposed = params->rgrc[0];
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfoW(MonitorFromRect(&proposed, MONITOR_DEFAULTTONEAREST), &mi)) return;
    const RECT& work = mi.rcWork;
    const bool smaller = proposed.right - proposed.left < work.right - work.left ||
                         proposed.bottom - proposed.top < work.bottom - work.top;
    if (smaller && IsZoomed(window)) ShowWindow(window, SW_RESTORE);
    if (IsZoomed(window)) {
        proposed = work;
        proposed.bottom -= 1;
    }
}

LRESULT OnNcHitTest(SPlatformWindow* record, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT hit = DefWindowProcW(window, message, wParam, lParam);
    if (hit <= 0 || !record->callbacks.hitTest) return hit;
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(window, &p);
    RECT frame{};
    GetWindowRect(window, &frame);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&frame), 2);
    if (!PtInRect(&frame, p)) return hit;
    if (record->mouseTransparent) return HTTRANSPARENT;
    LRESULT answer = hit;
    Swallowing([&] {
        SPlatformNotification n = Words({1, p.x, p.y, FrameworkHitCode(hit), 14});
        record->callbacks.hitTest(record, &n);
        answer = WindowsHitCode(n.words[4]);
    });
    return answer;
}

void OnPaint(SPlatformWindow* record, HWND window) {
    PAINTSTRUCT ps{};
    SPlatformNotification n;
    n.words[0] = 1;
    n.object = record;
    const bool layered = (record->styleFlags & kWindowLayered) != 0;
    if (!BeginPaint(window, &ps)) return;
    if (layered) EndPaint(window, &ps);
    n.dc = layered ? nullptr : ps.hdc;
    n.words[2] = layered ? 0 : ps.fErase;
    n.words[3] = ps.rcPaint.left;
    n.words[4] = ps.rcPaint.top;
    n.words[5] = ps.rcPaint.right;
    n.words[6] = ps.rcPaint.bottom;
    if (!layered) {
        n.words[7] = ps.fRestore;
        n.words[8] = ps.fIncUpdate;
    }
    Swallowing([&] { record->callbacks.draw(record, &n); });
    if (!layered) EndPaint(window, &ps);
}

int32_t SystemCommandKind(WPARAM command) {
    switch (command & 0xFFF0) {
    case SC_MINIMIZE: return 1;
    case SC_MAXIMIZE: return 2;
    case SC_RESTORE: return 3;
    case SC_CLOSE: return 4;
    case SC_MOVE: return 5;
    case SC_SIZE: return 6;
    default: return 0;
    }
}

bool OnSystemCommand(SPlatformWindow* record, WPARAM wParam, LPARAM lParam) {
    const int32_t kind = SystemCommandKind(wParam);
    if (!record->callbacks.systemCommand || !kind) return false;
    SPlatformNotification n =
        Words({kind, 0, static_cast<int32_t>(wParam & ~WPARAM(0xF)), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    record->callbacks.systemCommand(record, &n);
    return n.words[1] != 0;
}

void OnTimer(SPlatformWindow* record) {
    SPlatformNotification n;
    n.words[0] = 1;
    n.SetWord64(2, GetMonotonicMilliseconds());
    record->callbacks.timer(record, &n);
}

void OnWindowPosChanged(SPlatformWindow* record, HWND window, const WINDOWPOS* pos) {
    if (!pos || (pos->flags & SWP_NOZORDER) || window == GetMainWindowHandle() || record->level >= 6) return;
    HWND anchor = GetLevelAnchor(record->level + 1);
    HWND after = pos->hwndInsertAfter;
    if (!anchor || after == anchor) return;
    if (after && IsWindow(after) && IsFrameworkWindow(after)) {
        SPlatformWindow* other = RecordOfWindow(after);
        if (other && other->level >= record->level) return;
    }
    SetWindowPos(window, anchor, 0, 0, 0, 0, SWP_NOSENDCHANGING | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

bool OnTooltipText(SPlatformWindow* record, HWND window, LPARAM lParam) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    if (!info || info->hdr.code != TTN_GETDISPINFOW || !record->callbacks.tooltipText) return false;
    const auto id = static_cast<int32_t>(info->hdr.idFrom);
    if (!record->tooltipIds.count(id)) return false;
    SInputState& state = InputOf(record);
    auto& cached = state.tooltipTexts[id];
    if (!cached) {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(window, &p);
        SPlatformNotification n;
        n.words[0] = 1;
        n.words[2] = id;
        n.words[3] = 0;
        n.SetReal(4, p.x);
        n.SetReal(6, p.y);
        record->callbacks.tooltipText(record, &n);
        cached = n.tooltipText ? n.tooltipText : std::make_shared<ZTString>();
    }
    const int32_t length = cached->GetLength();
    if (length < 1 || length >= kTooltipBufferUnits) return false;
    std::copy_n(cached->GetBuffer(), length, state.tooltipBuffer);
    state.tooltipBuffer[length] = 0;
    info->lpszText = state.tooltipBuffer;
    return true;
}

void OnDropFiles(HWND window, HDROP drop) {
    POINT p{};
    DragQueryPoint(drop, &p);
    ClientToScreen(window, &p);
    NotifyDroppedFiles(GetPlatformApplication(), drop, p.x, p.y);
    DragFinish(drop);
}

bool IsMouseMessage(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_XBUTTONDBLCLK; }

// 0 when DefWindowProcW decides.
LRESULT OnMouseActivate(SPlatformWindow* record, HWND window, LPARAM lParam) {
    const LRESULT hit = static_cast<SHORT>(LOWORD(lParam));
    const UINT mouse = HIWORD(lParam);
    LRESULT answer = 0;
    if ((hit == HTNOWHERE || hit == HTERROR || hit == HTTRANSPARENT) && !IsMouseMessage(mouse)) {
        answer = MA_NOACTIVATE;
    } else if (hit == HTCLIENT) {
        if (record->kind != kKind5 && State().kind5Count > 0 && !IsMouseMessage(mouse))
            answer = MA_NOACTIVATE;
        else if (record->kind == kTitledWindowKind && GetApplicationNoticeTarget() != window)
            answer = MA_ACTIVATEANDEAT;
        else if (record->options & 0x10)
            answer = MA_ACTIVATEANDEAT;
    }
    BringLevelForward(record);
    return answer;
}

void OnClipboardChain(SPlatformWindow* record, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!record->clipboardViewerJoined) return;
    if (message == WM_DRAWCLIPBOARD) {
        if (record->nextClipboardViewer) SendMessageW(record->nextClipboardViewer, message, wParam, lParam);
        SPlatformNotification n = Words({2});
        CallApplication(&SPlatformApplicationCallbacks::clipboard, n);
    } else if (reinterpret_cast<HWND>(wParam) == record->nextClipboardViewer) {
        record->nextClipboardViewer = reinterpret_cast<HWND>(lParam);
    } else if (record->nextClipboardViewer) {
        SendMessageW(record->nextClipboardViewer, message, wParam, lParam);
    }
}

// ---- Mouse and keys ----------------------------------------------------------------------------------

int32_t MouseKind(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE: return 1;
    case WM_MOUSELEAVE: return 3;
    case WM_LBUTTONDOWN: return 4;
    case WM_LBUTTONDBLCLK: return 5;
    case WM_LBUTTONUP: return 6;
    case WM_RBUTTONDOWN: return 7;
    case WM_RBUTTONDBLCLK: return 8;
    case WM_RBUTTONUP: return 9;
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: return 10;
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDBLCLK: return 11;
    case WM_MBUTTONUP:
    case WM_XBUTTONUP: return 12;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: return 13;
    default: return 0;
    }
}

bool IsPress(UINT m) {
    switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK: return true;
    default: return false;
    }
}

int32_t ButtonsFromKeyState() {
    int32_t b = 0;
    if (GetKeyState(VK_LBUTTON) < 0) b |= 1;
    if (GetKeyState(VK_RBUTTON) < 0) b |= 2;
    if (GetKeyState(VK_MBUTTON) < 0) b |= 4;
    if (GetKeyState(VK_XBUTTON1) < 0) b |= 8;
    if (GetKeyState(VK_XBUTTON2) < 0) b |= 16;
    return b;
}

int32_t ButtonsFromWParam(WPARAM w) {
    int32_t b = 0;
    if (w & MK_LBUTTON) b |= 1;
    if (w & MK_RBUTTON) b |= 2;
    if (w & MK_MBUTTON) b |= 4;
    if (w & MK_XBUTTON1) b |= 8;
    if (w & MK_XBUTTON2) b |= 16;
    return b;
}

// The words every mouse kind has: 0 to 15 and the point as reals.
void FillMouseHead(SPlatformNotification& n, int32_t kind, POINT p, int32_t buttons, int32_t modifiers) {
    n.words[0] = kind;
    n.words[1] = p.x;
    n.words[2] = p.y;
    n.words[3] = buttons;
    n.words[14] = modifiers;
    n.words[15] = 15;
    n.SetReal(26, p.x);
    n.SetReal(28, p.y);
}

void FillMouseTail(SPlatformNotification& n) {
    n.SetReal(12, 0.0);
    n.SetReal(16, 1.0);
    n.SetWord64(18, GetTickMilliseconds());
    n.words[21] = 90;
    n.words[23] = 1;
    n.SetReal(30, 1.0);
}

POINT CursorInClient(HWND window) {
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(window, &p);
    return p;
}

void ReportMouse(SPlatformWindow* record, SPlatformNotification& n) {
    if (record && record->callbacks.mouse) record->callbacks.mouse(record, &n);
}

// Kinds 14 (capture lost) and 15 (cursor query).
void ReportPointerState(SPlatformWindow* record, HWND window, int32_t kind, int32_t hitCode) {
    SPlatformNotification n;
    int32_t modifiers = HeldModifierWord();
    FillMouseHead(n, kind, CursorInClient(window), ButtonsFromKeyState(), modifiers);
    if (kind == 15) n.words[15] = hitCode;
    ReportMouse(record, n);
}

// Answers true when the message is consumed (with 0).
bool OnMouse(SPlatformWindow* record, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& s = State();
    const bool wheel = message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL;
    SPlatformWindow* target = record;
    HWND targetWindow = window;
    int32_t notches = 0;
    bool consumed = false;
    if (wheel) {
        if (message != s.lastWheelMessage) s.wheelSum = 0;
        s.lastWheelMessage = message;
        s.wheelSum += GET_WHEEL_DELTA_WPARAM(wParam);
        notches = s.wheelSum / WHEEL_DELTA;
        s.wheelSum %= WHEEL_DELTA;
        if (!GetCapture()) {
            consumed = true;
            target = WindowFromScreenPoint(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (target && (!HasWindowHandle(target) || !InputOf(target).mouseInside)) target = nullptr;
            targetWindow = target ? target->handle : nullptr;
        }
    }
    if (IsPress(message)) ClearAltArmed(GetPlatformApplication());
    if (!target || !target->callbacks.mouse) return consumed;

    POINT p{};
    int32_t buttons = 0;
    int32_t modifiers = 0;
    if (message == WM_MOUSELEAVE) {
        p = CursorInClient(targetWindow);
        buttons = ButtonsFromKeyState();
        modifiers = HeldModifierWord() & ~1;
    } else {
        p = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (wheel) ScreenToClient(targetWindow, &p);
        const WPARAM keys = wheel ? GET_KEYSTATE_WPARAM(wParam) : wParam;
        buttons = ButtonsFromWParam(keys);
        modifiers = ModifierWordFromKeyFlags(keys) & ~1;
    }
    if (GetKeyState(VK_MENU) < 0) modifiers |= 1;

    SInputState& state = InputOf(target);
    if (message != WM_MOUSELEAVE && !state.mouseInside) {
        state.mouseInside = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, HOVER_DEFAULT};
        TrackMouseEvent(&track);
        SPlatformNotification enter;
        FillMouseHead(enter, 2, p, buttons, modifiers);
        FillMouseTail(enter);
        Swallowing([&] { ReportMouse(target, enter); });
    }
    if (message == WM_MOUSELEAVE) state.mouseInside = false;

    SPlatformNotification n;
    FillMouseHead(n, MouseKind(message), p, buttons, modifiers);
    FillMouseTail(n);
    if (wheel) {
        const int32_t delta = GET_WHEEL_DELTA_WPARAM(wParam);
        n.words[4] = notches;
        if (message == WM_MOUSEHWHEEL) {
            n.words[5] = -notches;
            n.SetReal(8, delta / -120.0);
        } else {
            n.words[6] = notches;
            n.SetReal(10, delta / 120.0);
        }
    }
    if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) && s.gestureConfigTime >= 0) {
        if (GetMonotonicMilliseconds() - s.gestureConfigTime < kGestureClickWindowMs) {
            n.words[23] = 4;
            s.gestureConfigTime = -1;
        }
    }
    ReportMouse(target, n);
    return consumed;
}

void ReportKey(SPlatformWindow* record, UINT message, WPARAM wParam, LPARAM lParam) {
    SKeyRecord key{};
    FillKeyRecord(message, wParam, lParam, key);
    if (key.kind == 0) return;
    SPlatformNotification n = Words({key.kind, key.keyCode, key.charCode, key.repeatCount, key.scanCode,
                                     key.extended, key.contextCode, key.previousState, key.transition, key.modifiers});
    record->callbacks.keyboard(record, &n);
}

void ReportFocus(SPlatformWindow* record, int32_t kind) {
    SPlatformNotification n = Words({kind});
    record->callbacks.keyboard(record, &n);
}

// ---- Gestures ----------------------------------------------------------------------------------------

template <class F>
F User32Function(const char* name) {
    HMODULE user32 = GetModuleHandleW(u"user32");
    FARPROC proc = user32 ? GetProcAddress(user32, name) : nullptr;
    return proc ? w32c::ProcAs<F>(proc) : nullptr;
}

void OnGestureNotify(SPlatformWindow* record, HWND window, LPARAM lParam) {
    auto* info = reinterpret_cast<const GESTURENOTIFYSTRUCT*>(lParam);
    if (!info) return;
    POINT p{info->ptsLocation.x, info->ptsLocation.y};
    ScreenToClient(window, &p);
    SPlatformNotification n;
    n.words[0] = 1;
    n.words[kGestureBeginPoint] = p.x;
    n.words[kGestureBeginPoint + 1] = p.y;
    n.words[kGesturePoint] = p.x;
    n.words[kGesturePoint + 1] = p.y;
    n.words[kGestureModifiers] = HeldModifierWord();
    record->callbacks.gesture(record, &n);
    const uint32_t flags = static_cast<uint32_t>(n.words[kGestureFlags]);

    std::vector<GESTURECONFIG> configs;
    if (flags == 0) {
        configs.push_back({0, 0, GC_ALLGESTURES});
    } else {
        const DWORD vertical = GC_PAN_WITH_SINGLE_FINGER_VERTICALLY, horizontal = GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY;
        GESTURECONFIG pan{GID_PAN, 0, 0};
        if ((flags & 3) == 3) pan = {GID_PAN, GC_PAN | vertical | horizontal, GC_PAN_WITH_GUTTER};
        else if (flags & 1) pan = {GID_PAN, GC_PAN | vertical, horizontal | GC_PAN_WITH_GUTTER};
        else if (flags & 2) pan = {GID_PAN, GC_PAN | horizontal, vertical | GC_PAN_WITH_GUTTER};
        else pan = {GID_PAN, 0, GC_PAN | vertical | horizontal | GC_PAN_WITH_GUTTER | GC_PAN_WITH_INERTIA};
        configs.push_back(pan);
        auto wanted = [&](DWORD id, uint32_t bit) {
            configs.push_back((flags & bit) ? GESTURECONFIG{id, 1, 0} : GESTURECONFIG{id, 0, 1});
        };
        wanted(GID_ZOOM, 4);
        wanted(GID_ROTATE, 8);
        wanted(GID_TWOFINGERTAP, 16);
        wanted(GID_PRESSANDTAP, 32);
    }
    using SetConfig = BOOL (*)(HWND, DWORD, UINT, PGESTURECONFIG, UINT);
    if (auto set = User32Function<SetConfig>("SetGestureConfig"))
        set(window, 0, static_cast<UINT>(configs.size()), configs.data(), sizeof(GESTURECONFIG));
    State().gestureConfigTime = GetMonotonicMilliseconds();
}

int32_t GestureKind(DWORD id, DWORD flags) {
    if (id == GID_BEGIN) return 2;
    if (id == GID_END) return 3;
    int32_t first = 0;
    switch (id) {
    case GID_PAN: first = 4; break;
    case GID_ZOOM: first = 7; break;
    case GID_ROTATE: first = 10; break;
    case GID_TWOFINGERTAP: first = 13; break;
    case GID_PRESSANDTAP: first = 16; break;
    default: return 0;
    }
    if (flags & GF_BEGIN) return first;
    if (flags & GF_END) return first + 2;
    return first + 1;
}

// True when the callback handled the frame.
bool OnGesture(SPlatformWindow* record, HWND window, LPARAM lParam) {
    using GetInfo = BOOL (*)(HGESTUREINFO, PGESTUREINFO);
    using CloseInfo = BOOL (*)(HGESTUREINFO);
    auto get = User32Function<GetInfo>("GetGestureInfo");
    auto close = User32Function<CloseInfo>("CloseGestureInfoHandle");
    auto handle = reinterpret_cast<HGESTUREINFO>(lParam);
    GESTUREINFO gi{};
    gi.cbSize = sizeof gi;
    if (!get || !get(handle, &gi)) return false;
    const int32_t kind = GestureKind(gi.dwID, gi.dwFlags);
    if (!kind) return false;
    POINT p{gi.ptsLocation.x, gi.ptsLocation.y};
    ScreenToClient(window, &p);
    const auto argument = static_cast<int64_t>(gi.ullArguments);
    SGestureBegin& begin = InputOf(record).gesture;
    if (gi.dwID >= GID_ZOOM && gi.dwID <= GID_PRESSANDTAP && (gi.dwFlags & GF_BEGIN))
        begin = SGestureBegin{gi.dwID, p.x, p.y, argument};
    SPlatformNotification n;
    n.words[0] = kind;
    n.words[kGesturePoint] = p.x;
    n.words[kGesturePoint + 1] = p.y;
    if (begin.id == gi.dwID) {
        n.words[kGestureBeginPoint] = begin.x;
        n.words[kGestureBeginPoint + 1] = begin.y;
        n.SetWord64(kGestureBeginArgument, begin.argument);
    }
    n.words[kGestureInertia] = (gi.dwFlags & GF_INERTIA) ? 1 : 0;
    n.SetWord64(kGestureArgument, argument);
    n.words[kGestureModifiers] = HeldModifierWord();
    record->callbacks.gesture(record, &n);
    if (!n.words[kGestureHandled]) return false;
    if (close) close(handle);
    return true;
}

// ---- Input method ------------------------------------------------------------------------------------

struct ImeDialogue {
    SPlatformWindow* record;
    SPlatformNotification n;

    int32_t Ask(int32_t kind) {
        n.words[0] = kind;
        n.words[1] = 0;
        record->callbacks.inputMethod(record, &n);
        return n.words[1];
    }
    void Report(int32_t kind) {
        n.words[0] = kind;
        n.words[1] = 0;
        record->callbacks.inputMethod(record, &n);
    }
    SRect Rect() const {
        return SRect{n.words[kImeRect], n.words[kImeRect + 1], n.words[kImeRect + 2], n.words[kImeRect + 3]};
    }
    bool Vertical() const { return (n.font.GetStyle() & ZTFont::kStyleVertical) != 0; }
};

bool HasIme(const SPlatformWindow* record) { return record && record->callbacks.inputMethod; }

struct DeviceFacts {
    int dpiY = 96;
    BYTE charset = ANSI_CHARSET;
};

DeviceFacts FactsOf(HWND window) {
    DeviceFacts f;
    if (HDC dc = GetDC(window)) {
        f.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
        const int cs = GetTextCharset(dc);
        f.charset = static_cast<BYTE>(cs == GB2312_CHARSET ? ANSI_CHARSET : cs);
        ReleaseDC(window, dc);
    }
    return f;
}

LOGFONTW CompositionFont(const DeviceFacts& facts, double size) {
    LOGFONTW lf{};
    lf.lfHeight = static_cast<LONG>(facts.dpiY * size / -72.0);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = facts.charset;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = 0x32;
    return lf;
}

void ApplyFont(HWND window, const ZTFont& font) {
    const int style = font.GetStyle();
    LOGFONTW lf = CompositionFont(FactsOf(window), font.GetSize());
    lf.lfWeight = (style & ZTFont::kStyleBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style & ZTFont::kStyleItalic) ? 1 : 0;
    lf.lfUnderline = (style & ZTFont::kStyleUnderline) ? 1 : 0;
    lf.lfStrikeOut = (style & ZTFont::kStyleStrikeout) ? 1 : 0;
    std::u16string_view face = font.GetFaceName().GetView();
    const bool vertical = (style & ZTFont::kStyleVertical) != 0;
    if (vertical) lf.lfEscapement = 2700;
    std::u16string name(vertical && (face.empty() || face[0] != u'@') ? 1 : 0, u'@');
    name.append(face.substr(0, LF_FACESIZE - 1 - name.size()));
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    HIMC himc = ImmGetContext(window);
    ImmSetCompositionFontW(himc, &lf);
    ImmReleaseContext(window, himc);
}

void PlaceCompositionWindow(HWND window, const SRect& caret, bool vertical) {
    COMPOSITIONFORM cf{CFS_POINT, POINT{vertical ? caret.right : caret.left, caret.top}, RECT{}};
    HIMC himc = ImmGetContext(window);
    ImmSetCompositionWindow(himc, &cf);
    ImmReleaseContext(window, himc);
}

int32_t ClauseStyle(BYTE attribute) {
    if (attribute == ATTR_CONVERTED) return 1;
    if (attribute == ATTR_TARGET_CONVERTED) return 2;
    return 3;
}

template <class T>
std::vector<T> ReadComposition(HIMC himc, DWORD index) {
    const LONG bytes = ImmGetCompositionStringW(himc, index, nullptr, 0);
    if (bytes <= 0) return {};
    std::vector<T> out(static_cast<size_t>(bytes) / sizeof(T));
    if (out.empty()) return out;
    const LONG got = ImmGetCompositionStringW(himc, index, out.data(), static_cast<DWORD>(out.size() * sizeof(T)));
    out.resize(got > 0 ? static_cast<size_t>(got) / sizeof(T) : 0);
    return out;
}

void EndCompositionSteps(HWND window) {
    HIMC himc = ImmGetContext(window);
    COMPOSITIONFORM cf{CFS_DEFAULT, POINT{}, RECT{}};
    ImmSetCompositionWindow(himc, &cf);
    LOGFONTW lf = CompositionFont(FactsOf(window), 12.0);
    ImmSetCompositionFontW(himc, &lf);
    ImmReleaseContext(window, himc);
}

} // namespace

int32_t GetKind5WindowCount() noexcept { return State().kind5Count; }

void ForgetTooltipText(const SPlatformWindow* record, int32_t id) noexcept {
    const auto found = State().input.find(record);
    if (found == State().input.end()) return;
    if (id == 0) found->second.tooltipTexts.clear();
    else found->second.tooltipTexts.erase(id);
}

void ResetInputState() noexcept {
    auto& s = State();
    s.lastWheelMessage = 0;
    s.wheelSum = 0;
    s.gestureConfigTime = -1;
}

LRESULT ImeStartComposition(SPlatformWindow* record, HWND window) {
    if (!HasIme(record)) return 0;
    ImeDialogue d{record, {}};
    if (!d.Ask(5)) return 0;
    if (d.Ask(6)) d.Report(3);
    d.n.words[kImeRange] = d.n.words[kImeRange + 1] = 0;
    d.Ask(14);
    if (d.Ask(8)) ApplyFont(window, d.n.font);
    if (d.Ask(9)) PlaceCompositionWindow(window, d.Rect(), d.Vertical());
    return 1;
}

LRESULT ImeEndComposition(SPlatformWindow* record, HWND window) {
    if (!HasIme(record)) return 0;
    ImeDialogue d{record, {}};
    const int32_t accepts = d.Ask(5);
    const int32_t open = d.Ask(6);
    if (open) d.Report(accepts ? 3 : 4);
    if (!open && !accepts) return 0;
    EndCompositionSteps(window);
    return accepts;
}

LRESULT ImeComposition(SPlatformWindow* record, HWND window, LPARAM lParam) {
    if (!HasIme(record)) return 0;
    ImeDialogue d{record, {}};
    const int32_t accepts = d.Ask(5);
    HIMC himc = ImmGetContext(window);
    LRESULT answer = 0;
    if (lParam & GCS_RESULTSTR) {
        const int32_t open = d.Ask(6);
        if (!open && !accepts) {
            // Nobody takes the text here: the system turns it into characters instead of dropping it.
            ImmReleaseContext(window, himc);
            return 0;
        }
        d.Ask(open ? 7 : 14);
        const auto result = ReadComposition<char16_t>(himc, GCS_RESULTSTR);
        d.n.text = ZTString(result.data(), static_cast<int32_t>(result.size()));
        d.Report(1);
        answer = 1;
        if (!accepts) {
            ImmReleaseContext(window, himc);
            ImeEndComposition(record, window);
            return answer;
        }
    }
    if ((lParam & GCS_COMPSTR) && (lParam & GCS_COMPATTR)) {
        const auto text = ReadComposition<char16_t>(himc, GCS_COMPSTR);
        const auto attributes = ReadComposition<BYTE>(himc, GCS_COMPATTR);
        const auto offsets = (lParam & GCS_COMPCLAUSE) ? ReadComposition<DWORD>(himc, GCS_COMPCLAUSE)
                                                       : std::vector<DWORD>{};
        const auto length = static_cast<int32_t>(text.size());
        const int32_t cursor =
            (lParam & GCS_CURSORPOS) ? ImmGetCompositionStringW(himc, GCS_CURSORPOS, nullptr, 0) : length;
        ZTString clauses;
        int32_t selStart = length, selLength = 0;
        if (offsets.size() >= 2 && !attributes.empty()) {
            for (size_t i = 1; i < offsets.size(); ++i) {
                const auto start = static_cast<int32_t>(offsets[i - 1]);
                const auto end = static_cast<int32_t>(offsets[i]);
                if (end == 0 || start >= length) break;
                const BYTE attribute =
                    static_cast<size_t>(start) < attributes.size() ? attributes[static_cast<size_t>(start)] : ATTR_INPUT;
                const char16_t pair[2] = {static_cast<char16_t>(end - start),
                                          static_cast<char16_t>(ClauseStyle(attribute))};
                clauses.Append(pair, 2);
                if (attribute == ATTR_TARGET_NOTCONVERTED) {
                    selStart = start;
                    selLength = end - start;
                } else if (attribute == ATTR_INPUT && cursor >= start && cursor <= end) {
                    selStart = cursor;
                    selLength = 0;
                }
            }
        }
        d.n.text = ZTString(text.data(), length);
        d.n.secondText = clauses;
        d.n.words[kImeRange] = selStart;
        d.n.words[kImeRange + 1] = selLength;
        d.Report(2);
    } else if (d.Ask(6)) {
        d.Report(4);
    }
    ImmReleaseContext(window, himc);
    return 1;
}

LPARAM ImeSetContext(SPlatformWindow* record, LPARAM lParam) {
    if (!HasIme(record)) return lParam;
    ImeDialogue d{record, {}};
    if (!d.Ask(5)) return lParam;
    return static_cast<LPARAM>(static_cast<uint64_t>(lParam) & ~uint64_t(ISC_SHOWUICOMPOSITIONWINDOW | ISC_SHOWUIGUIDELINE));
}

void ImeNotify(SPlatformWindow* record, HWND window, WPARAM command) {
    if (command != IMN_OPENCANDIDATE || !HasIme(record)) return;
    ImeDialogue d{record, {}};
    if (!d.Ask(5)) return;
    d.Ask(6);
    d.Ask(14);
    d.Ask(9);
    d.Ask(8);
    const SRect caret = d.Rect();
    CANDIDATEFORM cf{0, CFS_CANDIDATEPOS, POINT{d.Vertical() ? caret.right : caret.left, caret.top}, RECT{}};
    HIMC himc = ImmGetContext(window);
    ImmSetCandidateWindow(himc, &cf);
    ImmReleaseContext(window, himc);
}

LRESULT ImeChar(SPlatformWindow* record) {
    if (!HasIme(record)) return 0;
    ImeDialogue d{record, {}};
    return d.Ask(5);
}

LRESULT ImeRequest(SPlatformWindow* record, HWND window, WPARAM command, LPARAM lParam) {
    if (!HasIme(record)) return 0;
    ImeDialogue d{record, {}};
    if (!d.Ask(5)) return 0;
    switch (command) {
    case IMR_RECONVERTSTRING: {
        d.Ask(14);
        const int32_t n = d.n.words[kImeRange + 1];
        if (n <= 0) return 0;
        const auto size = static_cast<DWORD>(2 * n + 34);
        auto* rs = reinterpret_cast<RECONVERTSTRING*>(lParam);
        if (!rs) return size;
        // The input method says how large its buffer is; never write past it.
        if (rs->dwSize < size) return 0;
        d.Ask(12);
        if (d.n.text.GetLength() < n) return 0;
        *rs = RECONVERTSTRING{size, 0, DWORD(n), sizeof(RECONVERTSTRING), DWORD(n), 0, DWORD(n), 0};
        auto* units = reinterpret_cast<char16_t*>(reinterpret_cast<BYTE*>(rs) + sizeof(RECONVERTSTRING));
        std::memcpy(units, d.n.text.GetBuffer(), static_cast<size_t>(n) * sizeof(char16_t));
        units[n] = 0;
        return size;
    }
    case IMR_CONFIRMRECONVERTSTRING: {
        d.Ask(14);
        const int32_t n = d.n.words[kImeRange + 1];
        auto* rs = reinterpret_cast<const RECONVERTSTRING*>(lParam);
        return (n > 0 && rs && rs->dwStrLen >= DWORD(n)) ? 1 : 0;
    }
    case IMR_QUERYCHARPOSITION: {
        auto* cp = reinterpret_cast<IMECHARPOSITION*>(lParam);
        if (!cp || cp->dwSize <= 35) return 0;
        d.Ask(6);
        d.Ask(7);
        const int32_t compositionStart = d.n.words[kImeRange];
        d.Ask(14);
        int32_t selStart = d.n.words[kImeRange];
        if (d.n.words[kImeRange + 1] == 0 && selStart > compositionStart) selStart = compositionStart;
        d.Ask(9);
        const SRect caret = d.Rect();
        d.Ask(8);
        const bool vertical = d.Vertical();
        cp->dwCharPos = static_cast<DWORD>(std::max(0, selStart - compositionStart));
        cp->pt = POINT{vertical ? caret.right : caret.left, caret.top};
        ClientToScreen(window, &cp->pt);
        cp->cLineHeight = static_cast<UINT>(vertical ? caret.right - caret.left : caret.bottom - caret.top);
        GetWindowRect(window, &cp->rcDocument);
        return 1;
    }
    default: return 0;
    }
}

// ---- The procedure -----------------------------------------------------------------------------------

namespace {

// Answers true with result set when the message is consumed.
bool Dispatch(SPlatformWindow* record, HWND window, UINT message, WPARAM wParam, LPARAM& lParam, LRESULT& result) {
    auto& s = State();
    const bool isMain = window == GetMainWindowHandle();
    const bool systemFrame = (record->styleFlags & kSystemFrame) != 0;
    result = 0;
    switch (message) {
    case WM_CREATE: result = OnCreate(record); return true;
    case WM_CLOSE:
        if (!OnClose(record, window)) return true;
        return false;
    case WM_DESTROY: OnDestroy(record, window); return false;
    case WM_NCDESTROY: {
        record->handle = nullptr;
        RemovePropW(window, kWindowRecordProperty);
        s.input.erase(record);
        // The loop will not run again during a session end: the application goes now.
        const bool endSession = s.sessionEnding && s.mainDestroyed;
        s.mainDestroyed = false;
        if (endSession) DestroyPlatformApplicationOnce(GetPlatformApplication());
        return false;
    }
    case WM_SHOWWINDOW: OnShowWindow(record, window, wParam); return false;
    case WM_ACTIVATE: OnActivate(record, window, wParam); return false;
    case WM_ACTIVATEAPP: OnActivateApp(wParam != 0); return false;
    case WM_MOVE:
    case WM_SIZE:
    case WM_MOVING:
    case WM_SIZING:
        if (message == WM_SIZE && !systemFrame) FitRegion(window);
        OnMoveSize(record, window, message, wParam, lParam);
        if (message == WM_MOVING || message == WM_SIZING) {
            result = DefWindowProcW(window, message, wParam, lParam);
            return true;
        }
        return false;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE: OnSizeMoveLoop(record, message == WM_ENTERSIZEMOVE); return false;
    case WM_GETMINMAXINFO: OnMinMaxInfo(record, reinterpret_cast<MINMAXINFO*>(lParam)); return true;
    case WM_NCCALCSIZE:
        if (systemFrame) return false;
        if (wParam) OnNcCalcSize(window, reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
        return true;
    case WM_NCPAINT: return !systemFrame;
    case WM_NCACTIVATE:
        if (systemFrame) return false;
        result = 1;
        return true;
    case WM_NCHITTEST: result = OnNcHitTest(record, window, message, wParam, lParam); return true;
    case WM_ERASEBKGND: return true;
    case WM_PAINT:
        if (!record->callbacks.draw) return false;
        OnPaint(record, window);
        return true;
    case WM_SYSCOMMAND: return OnSystemCommand(record, wParam, lParam);
    case WM_TIMER:
        if (record->callbacks.timer) OnTimer(record);
        return false;
    case WM_NOTIFY:
        if (!OnTooltipText(record, window, lParam)) return false;
        result = 1;
        return true;
    case WM_COPYDATA: result = HandleCopyDataMessage(window, wParam, lParam); return true;
    case WM_ENDSESSION:
        if (wParam) {
            s.sessionEnding = true;
            RequestQuit();
            s.sessionEnding = false;
        }
        return false;
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChanged(record, window, reinterpret_cast<const WINDOWPOS*>(lParam));
        return false;
    case WM_MOUSEACTIVATE: result = OnMouseActivate(record, window, lParam); return result != 0;
    case WM_SETCURSOR:
        if (IsBusyCursorActive()) {
            HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
            SetClassLongPtrW(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(wait));
            SetCursor(wait);
        } else if (record->callbacks.mouse)
            ReportPointerState(record, window, 15, FrameworkHitCode(static_cast<SHORT>(LOWORD(lParam))));
        return false;
    case WM_QUERYENDSESSION:
        if (!isMain) return false;
        result = AskQuit(1, 0);
        return true;
    case WM_DROPFILES:
        if (!isMain) return false;
        OnDropFiles(window, reinterpret_cast<HDROP>(wParam));
        return true;
    case WM_DISPLAYCHANGE:
        if (isMain) {
            SPlatformNotification n =
                Words({1, LOWORD(lParam), HIWORD(lParam), static_cast<int32_t>(wParam)});
            CallApplication(&SPlatformApplicationCallbacks::display, n);
        }
        return false;
    case WM_DEVICECHANGE:
        if (isMain && wParam == 7) {
            SPlatformNotification n = Words({1});
            CallApplication(&SPlatformApplicationCallbacks::device, n);
        }
        return false;
    case WM_POWERBROADCAST:
        if (wParam == 4 || wParam == 7) {
            SPlatformNotification n = Words({wParam == 4 ? 1 : 2});
            CallApplication(&SPlatformApplicationCallbacks::power, n);
        }
        return false;
    case WM_DESTROYCLIPBOARD: {
        SPlatformNotification n = Words({1});
        CallApplication(&SPlatformApplicationCallbacks::clipboard, n);
        return false;
    }
    case WM_DRAWCLIPBOARD:
    case WM_CHANGECBCHAIN: OnClipboardChain(record, message, wParam, lParam); return false;
    case WM_RENDERFORMAT: {
        // The format's kind and, for the standard formats, its platform-neutral name.
        const auto format = static_cast<uint16_t>(wParam);
        SPlatformNotification n = Words({3, static_cast<int32_t>(wParam), static_cast<int32_t>(ClipboardKindOf(format))});
        GetStandardFormatName(n.text, format);
        CallApplication(&SPlatformApplicationCallbacks::clipboard, n);
        return true;
    }
    case WM_RENDERALLFORMATS: {
        SPlatformNotification n = Words({4});
        const BOOL opened = OpenClipboard(window);
        CallApplication(&SPlatformApplicationCallbacks::clipboard, n);
        if (opened) CloseClipboard();
        return true;
    }
    case WM_TABLET_QUERYSYSTEMGESTURESTATUS: result = kSystemGestureStatus; return true;
    case WM_ZTWINDOWEVENT:
        // The word is an event pool ticket: 32 bits, never 0. The transport between processes never lets
        // this message cross, so only this process's own posts arrive here.
        if (wParam && wParam <= 0xFFFFFFFFu && record->callbacks.windowEvent)
            record->callbacks.windowEvent(record, static_cast<uint32_t>(wParam));
        return true;
    case WM_ZTAPPLICATIONEVENT:
        if (wParam && wParam <= 0xFFFFFFFFu) {
            SPlatformApplication* app = GetPlatformApplication();
            if (app && app->callbacks.threadEvent) app->callbacks.threadEvent(app, static_cast<uint32_t>(wParam));
        }
        return true;
    case WM_ZTOPENARGUMENT:
    case WM_ZTHANDOVERFILE: HandleHandOverMessage(window, message, wParam, result); return true;
    case WM_ZTAPPBARNOTIFY:
        if (wParam == 1) {
            SPlatformNotification n = Words({2, 0, 0, 0});
            CallApplication(&SPlatformApplicationCallbacks::display, n);
        }
        return false;
    case WM_ZTNOTICE:
    case WM_ZTNOTICE2:
    case 0x7FF0:
    case 0x7FF4:
    case 0x7FF5: return true;

    // Input.
    case WM_CAPTURECHANGED:
        if (record->callbacks.mouse) ReportPointerState(record, window, 14, 0);
        return false;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
    case WM_NCMBUTTONDBLCLK:
    case WM_NCXBUTTONDOWN:
    case WM_NCXBUTTONUP:
    case WM_NCXBUTTONDBLCLK: ClearAltArmed(GetPlatformApplication()); return false;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (record->callbacks.keyboard) {
            if (message == WM_SETFOCUS && IsRadialControllerAvailable()) AttachDialController(record);
            ReportFocus(record, message == WM_SETFOCUS ? 4 : 5);
        }
        return false;
    case WM_IME_STARTCOMPOSITION: result = ImeStartComposition(record, window); return result != 0;
    case WM_IME_ENDCOMPOSITION: result = ImeEndComposition(record, window); return result != 0;
    case WM_IME_COMPOSITION: result = ImeComposition(record, window, lParam); return result != 0;
    case WM_IME_SETCONTEXT: lParam = ImeSetContext(record, lParam); return false;
    case WM_IME_NOTIFY: ImeNotify(record, window, wParam); return false;
    case WM_IME_CHAR: result = ImeChar(record); return result != 0;
    case WM_IME_REQUEST: result = ImeRequest(record, window, wParam, lParam); return result != 0;
    case WM_GESTURENOTIFY:
        if (record->callbacks.gesture) OnGestureNotify(record, window, lParam);
        return false;
    case WM_GESTURE: return record->callbacks.gesture && OnGesture(record, window, lParam);
    default: break;
    }
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
        if (!record->callbacks.keyboard) return false;
        ReportKey(record, message, wParam, lParam);
        return true;
    }
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSEHWHEEL) || message == WM_MOUSELEAVE)
        return OnMouse(record, window, message, wParam, lParam);
    return false;
}

} // namespace

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* created = cs ? static_cast<SPlatformWindow*>(cs->lpCreateParams) : nullptr;
        if (!created) return FALSE;
        created->handle = window;
        SetPropW(window, kWindowRecordProperty, created);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto* record = static_cast<SPlatformWindow*>(GetPropW(window, kWindowRecordProperty));
    if (!record) return DefWindowProcW(window, message, wParam, lParam);
    LPARAM passOn = lParam;
    try {
        LRESULT result = 0;
        if (Dispatch(record, window, message, wParam, passOn, result)) return result;
    } catch (...) {
        if (message == WM_CREATE) return -1;
        passOn = lParam;
    }
    return DefWindowProcW(window, message, wParam, passOn);
}

} // namespace Zantor::Legacy
