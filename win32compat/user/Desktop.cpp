// The virtual desktop: monitors from the setting, system metrics, system parameters and cursors.
#include "win32compat/user/Desktop.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>

#include "win32compat/gdi/FontObjects.h"
#include "win32compat/user/Icons.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/user/Window.h"

namespace w32c {
namespace {

struct DesktopState {
    std::mutex lock;
    std::shared_ptr<const DesktopLayout> layout;
    int mouse[3] = {6, 10, 1};  // thresholds and acceleration (SPI_GETMOUSE)
    int mouseSpeed = 10;
    bool refuseMouseSpeed = false;  // tests: a system that will not tell the pointer speed
    HCURSOR cursor = nullptr;
    bool cursorSet = false;
    int cursorCount = 0;
};

DesktopState& State() {
    static auto* s = new DesktopState;
    return *s;
}

DesktopLayout DefaultLayout() {
    DesktopLayout d;
    ParseDesktopSpec("1920x1080@96", d);
    return d;
}

std::shared_ptr<const DesktopLayout> LoadLayout() {
    DesktopLayout d;
    const char* spec = std::getenv("QUILVANE_DESKTOP");
    if (spec && *spec && ParseDesktopSpec(spec, d)) return std::make_shared<const DesktopLayout>(std::move(d));
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !ReadDisplayDesktop(display, d)) d = DefaultLayout();
    return std::make_shared<const DesktopLayout>(std::move(d));
}

bool ParseInt(std::string_view& s, long& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    if (r.ec != std::errc() || r.ptr == b) return false;
    s.remove_prefix(size_t(r.ptr - b));
    return true;
}

bool ParseMonitor(std::string_view s, MonitorLayout& m, bool& placed) {
    long w, h, x = 0, y = 0, dpi = 96;
    if (!ParseInt(s, w) || s.empty() || (s[0] != 'x' && s[0] != 'X')) return false;
    s.remove_prefix(1);
    if (!ParseInt(s, h)) return false;
    placed = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        auto signedPart = [&](long& v) {
            if (s.empty() || (s[0] != '+' && s[0] != '-')) return false;
            bool neg = s[0] == '-';
            s.remove_prefix(1);
            if (!ParseInt(s, v) || v < 0) return false;
            if (neg) v = -v;
            return true;
        };
        if (!signedPart(x) || !signedPart(y)) return false;
        placed = true;
    }
    if (!s.empty() && s[0] == '@') {
        s.remove_prefix(1);
        if (!ParseInt(s, dpi)) return false;
    }
    if (!s.empty()) return false;
    if (w <= 0 || h <= 0 || w > 32768 || h > 32768 || dpi < 48 || dpi > 960) return false;
    if (x < -65536 || x > 65536 || y < -65536 || y > 65536) return false;
    m.rect = RECT{LONG(x), LONG(y), LONG(x + w), LONG(y + h)};
    m.work = m.rect;
    m.dpi = UINT(dpi);
    return true;
}

// Squared distances in 128 bits: a point at one end of the 32-bit plane lies nearly 2^32 from a monitor, and
// the sum of two such squares passes 64 bits.
using Distance = unsigned __int128;

Distance Distance2(const RECT& r, POINT p) {
    const long long x = p.x, y = p.y;
    const Distance dx = Distance(x < r.left ? r.left - x : x >= r.right ? x - (r.right - 1LL) : 0);
    const Distance dy = Distance(y < r.top ? r.top - y : y >= r.bottom ? y - (r.bottom - 1LL) : 0);
    return dx * dx + dy * dy;
}

int Fallback(const DesktopLayout& d, DWORD flags, const std::function<Distance(const RECT&)>& distance) {
    if (flags == MONITOR_DEFAULTTOPRIMARY) return int(d.primary);
    if (flags != MONITOR_DEFAULTTONEAREST) return -1;
    int best = 0;
    Distance bestD = ~Distance(0);
    for (size_t i = 0; i < d.monitors.size(); ++i) {
        const Distance dist = distance(d.monitors[i].rect);
        if (dist < bestD) {
            bestD = dist;
            best = int(i);
        }
    }
    return best;
}

// System metrics at 96 DPI; the frame metrics agree with AdjustWindowRectEx and WM_NCHITTEST.
int FixedMetric(int index) {
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXPADDEDBORDER: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 20;
    case SM_CYKANJIWINDOW: return 0;
    case SM_MOUSEPRESENT: return 1;
    case SM_DEBUG:
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_CXSIZE: return 36;
    case SM_CYSIZE: return 22;
    case SM_CXMINTRACK: return 136;
    case SM_CYMINTRACK: return 39;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_MENUDROPALIGNMENT: return 0;
    case SM_DBCSENABLED: return 1;
    case SM_CMOUSEBUTTONS: return 5;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 23;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 22;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 19;
    case SM_ARRANGE: return 8;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 28;
    case SM_NETWORK: return 3;
    case SM_CLEANBOOT:
    case SM_SHOWSOUNDS:
    case SM_MIDEASTENABLED: return 0;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 15;
    case SM_MOUSEWHEELPRESENT:
    case SM_MOUSEHORIZONTALWHEELPRESENT:
    case SM_SAMEDISPLAYFORMAT:
    case SM_IMMENABLED: return 1;
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
    default: return 0;
    }
}

constexpr int kCursorBase = 0x20000;
constexpr int kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                  32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};

bool IsSystemCursor(HCURSOR c) {
    auto v = reinterpret_cast<uintptr_t>(c);
    for (int id : kSystemCursors)
        if (v == uintptr_t(kCursorBase + id)) return true;
    return false;
}

} // namespace

bool ParseDesktopSpec(std::string_view spec, DesktopLayout& out) {
    DesktopLayout d;
    LONG nextX = 0;
    while (!spec.empty()) {
        size_t cut = spec.find(';');
        std::string_view part = spec.substr(0, cut);
        spec = cut == std::string_view::npos ? std::string_view() : spec.substr(cut + 1);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (part.empty()) continue;
        MonitorLayout m;
        bool placed;
        if (!ParseMonitor(part, m, placed)) return false;
        if (!placed) OffsetRect(&m.rect, nextX, 0);
        m.work = m.rect;
        nextX = m.rect.right;
        d.monitors.push_back(m);
    }
    if (d.monitors.empty() || d.monitors.size() > 16) return false;
    d.primary = 0;
    for (size_t i = 0; i < d.monitors.size(); ++i)
        if (d.monitors[i].rect.left == 0 && d.monitors[i].rect.top == 0) {
            d.primary = i;
            break;
        }
    // The task bar sits at the bottom of the primary monitor.
    MonitorLayout& p = d.monitors[d.primary];
    if (p.rect.bottom - p.rect.top > kTaskBarHeight) p.work.bottom -= kTaskBarHeight;
    d.virtualRect = d.monitors[0].rect;
    for (auto& m : d.monitors) UnionRect(&d.virtualRect, &d.virtualRect, &m.rect);
    out = std::move(d);
    return true;
}

std::shared_ptr<const DesktopLayout> CurrentDesktop() {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.layout) s.layout = LoadLayout();
    return s.layout;
}

void ReloadDesktop() {
    auto layout = LoadLayout();
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.layout = std::move(layout);
}

RECT PrimaryMonitorRect() {
    auto d = CurrentDesktop();
    return d->monitors[d->primary].rect;
}

RECT PrimaryWorkArea() {
    auto d = CurrentDesktop();
    return d->monitors[d->primary].work;
}

int MonitorIndexFromRect(const DesktopLayout& d, const RECT& r, DWORD flags) {
    if (IsRectEmpty(&r)) return MonitorIndexFromPoint(d, POINT{r.left, r.top}, flags);
    int best = -1;
    long long bestArea = 0;
    for (size_t i = 0; i < d.monitors.size(); ++i) {
        RECT x;
        if (!IntersectRect(&x, &r, &d.monitors[i].rect)) continue;
        long long area = (long long)(x.right - x.left) * (x.bottom - x.top);
        if (area > bestArea) {
            bestArea = area;
            best = int(i);
        }
    }
    if (best >= 0) return best;
    POINT centre{LONG((static_cast<long long>(r.left) + r.right) / 2), LONG((static_cast<long long>(r.top) + r.bottom) / 2)};
    return Fallback(d, flags, [&](const RECT& m) { return Distance2(m, centre); });
}

int MonitorIndexFromPoint(const DesktopLayout& d, POINT pt, DWORD flags) {
    for (size_t i = 0; i < d.monitors.size(); ++i)
        if (PtInRect(&d.monitors[i].rect, pt)) return int(i);
    return Fallback(d, flags, [&](const RECT& m) { return Distance2(m, pt); });
}

HMONITOR MonitorHandleOf(int index) {
    return index < 0 ? nullptr : reinterpret_cast<HMONITOR>(uintptr_t(0x40001 + index));
}

int MonitorIndexOf(HMONITOR monitor) {
    auto v = reinterpret_cast<uintptr_t>(monitor);
    auto d = CurrentDesktop();
    if (v < 0x40001 || v - 0x40001 >= d->monitors.size()) return -1;
    return int(v - 0x40001);
}

HCURSOR SystemCursor(int id) {
    for (int s : kSystemCursors)
        if (s == id) return reinterpret_cast<HCURSOR>(uintptr_t(kCursorBase + id));
    return nullptr;
}

} // namespace w32c

using namespace w32c;

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
    if (!rect) return nullptr;
    auto d = CurrentDesktop();
    return MonitorHandleOf(MonitorIndexFromRect(*d, *rect, flags));
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    auto d = CurrentDesktop();
    return MonitorHandleOf(MonitorIndexFromPoint(*d, point, flags));
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) {
            // An invalid window is answered by the flags alone, as Windows does.
            auto d = CurrentDesktop();
            return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandleOf(int(d->primary));
        }
        Window* root = RootOf(w);
        r = (root->style & WS_MINIMIZE) ? root->normal : WindowRectOnScreenLocked(w);
    }
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
    if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW)))
        return FailWith(ERROR_INVALID_PARAMETER);
    auto d = CurrentDesktop();
    int i = MonitorIndexOf(monitor);
    if (i < 0) return FailWith(ERROR_INVALID_MONITOR_HANDLE);
    const MonitorLayout& m = d->monitors[size_t(i)];
    info->rcMonitor = m.rect;
    info->rcWork = m.work;
    info->dwFlags = size_t(i) == d->primary ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize == sizeof(MONITORINFOEXW)) {
        auto* ex = static_cast<MONITORINFOEXW*>(info);
        std::u16string name = u"\\\\.\\DISPLAY" + Widen(std::to_string(i + 1));
        std::fill(std::begin(ex->szDevice), std::end(ex->szDevice), WCHAR(0));
        std::copy_n(name.begin(), std::min<size_t>(name.size(), CCHDEVICENAME - 1), ex->szDevice);
    }
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
    if (!proc) return FailWith(ERROR_INVALID_PARAMETER);
    auto d = CurrentDesktop();
    RECT visible = d->virtualRect;
    POINT origin{0, 0};
    if (dc) {
        // A window DC limits the monitors to its visible area and speaks in its own coordinates.
        HWND hwnd = WindowFromDC(dc);
        if (hwnd) {
            RECT wr;
            GetClientRect(hwnd, &wr);
            ClientToScreen(hwnd, &origin);
            OffsetRect(&wr, origin.x, origin.y);
            visible = wr;
        }
    }
    for (size_t i = 0; i < d->monitors.size(); ++i) {
        RECT r;
        if (!IntersectRect(&r, &d->monitors[i].rect, &visible)) continue;
        OffsetRect(&r, -origin.x, -origin.y);
        if (clip && !IntersectRect(&r, &r, clip)) continue;
        if (!proc(MonitorHandleOf(int(i)), dc, &r, data)) return FALSE;
    }
    return TRUE;
}

HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE, UINT* dpiX, UINT* dpiY) {
    if (!dpiX || !dpiY) return E_INVALIDARG;
    auto d = CurrentDesktop();
    int i = MonitorIndexOf(monitor);
    if (i < 0) return E_INVALIDARG;
    *dpiX = *dpiY = d->monitors[size_t(i)].dpi;
    return S_OK;
}

UINT GetDpiForWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    UINT x, y;
    if (GetDpiForMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), MDT_EFFECTIVE_DPI, &x, &y) != S_OK) return 96;
    return x;
}

int GetSystemMetrics(int index) {
    auto d = CurrentDesktop();
    const MonitorLayout& p = d->monitors[d->primary];
    const RECT& v = d->virtualRect;
    const int frame = FixedMetric(SM_CXFRAME) + FixedMetric(SM_CXPADDEDBORDER);
    switch (index) {
    case SM_CXSCREEN: return p.rect.right - p.rect.left;
    case SM_CYSCREEN: return p.rect.bottom - p.rect.top;
    case SM_CXFULLSCREEN: return p.work.right - p.work.left;
    case SM_CYFULLSCREEN: return p.work.bottom - p.work.top - FixedMetric(SM_CYCAPTION);
    case SM_CXMAXIMIZED: return p.work.right - p.work.left + 2 * frame;
    case SM_CYMAXIMIZED: return p.work.bottom - p.work.top + 2 * frame;
    case SM_CXMAXTRACK: return v.right - v.left + 2 * frame;
    case SM_CYMAXTRACK: return v.bottom - v.top + 2 * frame;
    case SM_XVIRTUALSCREEN: return v.left;
    case SM_YVIRTUALSCREEN: return v.top;
    case SM_CXVIRTUALSCREEN: return v.right - v.left;
    case SM_CYVIRTUALSCREEN: return v.bottom - v.top;
    case SM_CMONITORS: return int(d->monitors.size());
    default: return FixedMetric(index);
    }
}

BOOL SystemParametersInfoW(UINT action, UINT param, PVOID value, UINT) {
    auto& s = State();
    auto needValue = [&] { return value != nullptr; };
    switch (action) {
    case SPI_GETWORKAREA:
        if (!needValue()) return FailWith(ERROR_INVALID_PARAMETER);
        *static_cast<RECT*>(value) = PrimaryWorkArea();
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS:
        if (!needValue()) return FailWith(ERROR_INVALID_PARAMETER);
        *static_cast<UINT*>(value) = 3;
        return TRUE;
    case SPI_GETMOUSEHOVERTIME:
        if (!needValue()) return FailWith(ERROR_INVALID_PARAMETER);
        *static_cast<UINT*>(value) = 400;
        return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
        if (!needValue()) return FailWith(ERROR_INVALID_PARAMETER);
        *static_cast<UINT*>(value) = 4;
        return TRUE;
    case SPI_GETKEYBOARDDELAY:
        if (!needValue()) return FailWith(ERROR_INVALID_PARAMETER);
        *static_cast<int*>(value) = 1;
        return TRUE;
    case SPI_GETKEYBOARDSPEED:
        if (!needValue()) return FailWith(ERROR_INVALID_PARAMETER);
        *static_cast<DWORD*>(value) = 31;
        return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
        if (!needValue()) return FailWith(ERROR_INVALID_PARAMETER);
        *static_cast<BOOL*>(value) = TRUE;
        return TRUE;
    case SPI_GETMOUSE: {
        if (!needValue()) return FailWith(ERROR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> g(s.lock);
        std::copy_n(s.mouse, 3, static_cast<int*>(value));
        return TRUE;
    }
    case SPI_SETMOUSE: {
        if (!needValue()) return FailWith(ERROR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> g(s.lock);
        std::copy_n(static_cast<const int*>(value), 3, s.mouse);
        return TRUE;
    }
    case SPI_GETMOUSESPEED: {
        if (!needValue()) return FailWith(ERROR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> g(s.lock);
        if (s.refuseMouseSpeed) return FailWith(ERROR_ACCESS_DENIED);
        *static_cast<int*>(value) = s.mouseSpeed;
        return TRUE;
    }
    case SPI_SETMOUSESPEED: {
        auto speed = reinterpret_cast<intptr_t>(value);
        if (speed < 1 || speed > 20) return FailWith(ERROR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> g(s.lock);
        s.mouseSpeed = int(speed);
        return TRUE;
    }
    case SPI_GETNONCLIENTMETRICS:
        if (!FillNonClientMetrics(param, static_cast<NONCLIENTMETRICSW*>(value))) return FailWith(ERROR_INVALID_PARAMETER);
        return TRUE;
    default: return FailWith(ERROR_INVALID_SPI_VALUE);
    }
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    if (!instance && name && IS_INTRESOURCE(name)) {
        if (HCURSOR c = SystemCursor(LOWORD(reinterpret_cast<uintptr_t>(name)))) return c;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    HCURSOR old = s.cursorSet ? s.cursor : SystemCursor(32512);
    s.cursor = cursor;
    s.cursorSet = true;
    return old;
}

HCURSOR GetCursor() {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.cursorSet ? s.cursor : SystemCursor(32512);
}

int ShowCursor(BOOL show) {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return show ? ++s.cursorCount : --s.cursorCount;
}

BOOL DestroyCursor(HCURSOR cursor) {
    // The system's shared cursors are never destroyed; destroying one is harmless.
    if (IsSystemCursor(cursor)) return TRUE;
    if (w32c::icons::Destroy(cursor)) return TRUE;
    return FailWith(ERROR_INVALID_CURSOR_HANDLE);
}

namespace w32c::testinput {

void RefuseMouseSpeed(bool refuse) {
    auto& s = w32c::State();
    std::lock_guard<std::mutex> g(s.lock);
    s.refuseMouseSpeed = refuse;
}

} // namespace w32c::testinput
