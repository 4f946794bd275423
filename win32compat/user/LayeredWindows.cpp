/*
 * Keeps the colour key, opacity and flags set for layered windows in one process-wide table under
 * its own mutex. Setting replaces a window's entry, getting copies it out, and after Forget a get
 * fails until the next set.
 */
#include "win32compat/user/LayeredWindows.h"

#include <map>
#include <mutex>

namespace {

struct Attributes {
    COLORREF key = 0;
    BYTE alpha = 255;
    DWORD flags = 0;
};

struct Table {
    std::mutex lock;
    std::map<HWND, Attributes> byWindow;
};

Table& Layered() {
    static auto* t = new Table;  // lives until exit: windows may be destroyed with the process's statics
    return *t;
}

// Asks for the style afresh, so a window that lost WS_EX_LAYERED fails here even while its entry
// remains.
bool IsLayered(HWND hwnd) { return IsWindow(hwnd) && (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED); }

} // namespace

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Flags 0 to 3 pass, 0 included; 4 has a bit outside the mask and fails.
    if (!IsLayered(hwnd) || (flags & ~DWORD(LWA_COLORKEY | LWA_ALPHA))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& t = Layered();
    std::lock_guard<std::mutex> g(t.lock);
    // Window handles are never reused, so entries of dead windows only need pruning.
    for (auto it = t.byWindow.begin(); it != t.byWindow.end();) {
        // erase returns the next iterator, so only the other branch advances.
        if (it->first != hwnd && !IsWindow(it->first)) it = t.byWindow.erase(it);
        else ++it;
    }
    // All three values are stored whatever the flags say; readers must check flags before using
    // key or alpha.
    t.byWindow[hwnd] = Attributes{key, alpha, flags};
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    if (!IsLayered(hwnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& t = Layered();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byWindow.find(hwnd);
    if (it == t.byWindow.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (key) *key = it->second.key;
    if (alpha) *alpha = it->second.alpha;
    if (flags) *flags = it->second.flags;
    return TRUE;
}

namespace w32c::layered {

void Forget(HWND hwnd) {
    auto& t = Layered();
    std::lock_guard<std::mutex> g(t.lock);
    // Does nothing for a window without an entry.
    t.byWindow.erase(hwnd);
}

} // namespace w32c::layered
