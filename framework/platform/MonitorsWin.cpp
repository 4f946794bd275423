#include "framework/platform/MonitorsWin.h"

#include <boost/rational.hpp>
#include <cstdio>
#include <string>

#include "framework/foundation/ZTResourceServices.h"
#include "win32compat/kernel/Modules.h"
#include "win32compat/kernel/Registry.h"
#include "win32compat/kernel/SystemInfo.h"
#include "win32compat/kernel/Threads.h"
#include "win32compat/Windows.h"

namespace Zantor::Legacy {

namespace {

SRect ToSRect(const RECT& r) { return SRect{r.left, r.top, r.right, r.bottom}; }

SMonitorInfo InfoOf(HMONITOR monitor) {
    SMonitorInfo info;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (monitor && GetMonitorInfoW(monitor, &mi)) {
        info.monitor = ToSRect(mi.rcMonitor);
        info.workArea = ToSRect(mi.rcWork);
    }
    return info;
}

bool g_resolutionComputed = false;
ScreenFactor g_horizontal{1};
ScreenFactor g_vertical{1};

} // namespace

bool GetPrimaryMonitor(SMonitorInfo& info) {
    auto visit = [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        if (!GetMonitorInfoW(monitor, &mi) || mi.dwFlags != MONITORINFOF_PRIMARY) return TRUE;
        *reinterpret_cast<SMonitorInfo*>(data) = InfoOf(monitor);
        return FALSE;
    };
    return EnumDisplayMonitors(nullptr, nullptr, visit, reinterpret_cast<LPARAM>(&info)) != FALSE;
}

bool GetAllMonitors(std::vector<SMonitorInfo>& monitors) {
    monitors.clear();
    auto visit = [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<SMonitorInfo>*>(data)->push_back(InfoOf(monitor));
        return TRUE;
    };
    return EnumDisplayMonitors(nullptr, nullptr, visit, reinterpret_cast<LPARAM>(&monitors)) != FALSE;
}

void GetMonitorRects(SMonitorInfo& info, const SRect& rect) {
    RECT r{rect.left, rect.top, rect.right, rect.bottom};
    info = InfoOf(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST));
}

void GetMonitorRectsAtPoint(SMonitorInfo& info, const SPoint& point) {
    info = InfoOf(MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST));
}

void ComputeScreenResolution() {
    if (g_resolutionComputed) return;
    g_resolutionComputed = true;
    int x = 96, y = 96;
    if (HDC dc = GetDC(nullptr)) {
        x = std::max(GetDeviceCaps(dc, LOGPIXELSX), 96);
        y = std::max(GetDeviceCaps(dc, LOGPIXELSY), 96);
        ReleaseDC(nullptr, dc);
    }
    g_horizontal = ScreenFactor(x, 96);
    g_vertical = ScreenFactor(y, 96);
}

void GetScreenResolution(ScreenFactor& horizontal, ScreenFactor& vertical) {
    horizontal = g_horizontal;
    vertical = g_vertical;
}

void GetOSVersion(SVersionNumber& version) {
    version = SVersionNumber{};
    using RtlGetVersionFunction = NTSTATUS (*)(PRTL_OSVERSIONINFOW);
    HMODULE ntdll = LoadLibraryW(u"ntdll.dll");
    auto rtlGetVersion = ntdll ? reinterpret_cast<RtlGetVersionFunction>(GetProcAddress(ntdll, "RtlGetVersion"))
                               : nullptr;
    if (rtlGetVersion) {
        OSVERSIONINFOEXW info{};
        info.dwOSVersionInfoSize = sizeof info;
        rtlGetVersion(reinterpret_cast<PRTL_OSVERSIONINFOW>(&info));
        version.major = static_cast<int32_t>(info.dwMajorVersion);
        version.minor = static_cast<int32_t>(info.dwMinorVersion);
        version.build = static_cast<int32_t>(info.dwBuildNumber);
    } else {
        OSVERSIONINFOW info{};
        info.dwOSVersionInfoSize = sizeof info;
        if (GetVersionExW(&info)) {
            version.major = static_cast<int32_t>(info.dwMajorVersion);
            version.minor = static_cast<int32_t>(info.dwMinorVersion);
            version.build = static_cast<int32_t>(info.dwBuildNumber);
        }
    }
    if (ntdll) FreeLibrary(ntdll);
}

int GetOSBitsKind() {
    HMODULE kernel = GetModuleHandleW(u"kernel32");
    if (!kernel) return 1;
    using IsWow64Function = BOOL (*)(HANDLE, PBOOL);
    auto isWow64 = reinterpret_cast<IsWow64Function>(GetProcAddress(kernel, "IsWow64Process"));
    BOOL wow64 = FALSE;
    if (isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64) return 2;
    return 1;
}

int GetProcessorCount() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

double GetSystemScale() { return 1.0; }

void GetUserNameHex(ZTString& text) {
    text = ZTString();
    char buffer[513] = {};
    DWORD count = sizeof buffer;
    if (!GetUserNameA(buffer, &count)) return;
    std::string hex;
    for (DWORD i = 0; i + 1 < count && i < sizeof buffer && buffer[i]; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(buffer[i]));
        hex += pair;
    }
    text = ZTString(hex.c_str());
}

void GetComputerName(ZTString& name) {
    WCHAR buffer[17] = {};
    DWORD size = 16;
    name = ZTString();
    if (!GetComputerNameW(buffer, &size)) return;
    int32_t length = 0;
    while (length < 16 && buffer[length]) ++length;
    name = ZTString(buffer, length);
}

long GetBrowserVersion(SVersionNumber& version) {
    version = SVersionNumber{};
    HKEY key = nullptr;
    LSTATUS r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", 0, KEY_QUERY_VALUE, &key);
    if (r != ERROR_SUCCESS) return r;
    WCHAR buffer[129] = {};
    DWORD type = 0;
    DWORD bytes = 256;
    if (RegQueryValueExW(key, u"Version", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
        try {
            int32_t* fields[] = {&version.major, &version.minor, &version.build, &version.revision};
            const WCHAR* p = buffer;
            const WCHAR* end = buffer + 128;
            for (int part = 0; part < 4 && p < end; ++part) {
                const WCHAR* q = p;
                int64_t value = 0;
                bool negative = q < end && *q == u'-';
                if (negative) ++q;
                const WCHAR* digits = q;
                while (q < end && *q >= u'0' && *q <= u'9' && value < (int64_t{1} << 32)) value = value * 10 + (*q++ - u'0');
                // A part beyond the 32-bit range does not parse either.
                if (q == digits || (q < end && *q && *q != u'.') || value > INT32_MAX) break;
                *fields[part] = static_cast<int32_t>(negative ? -value : value);
                if (q >= end || !*q) break;
                p = q + 1;
            }
        } catch (...) {
        }
    }
    return RegCloseKey(key);
}

} // namespace Zantor::Legacy

namespace Zantor {
void GetLanguageName(ZTString& name, int32_t languageCode) { name = ZTString(ResourceLanguageFolder(languageCode)); }
} // namespace Zantor
