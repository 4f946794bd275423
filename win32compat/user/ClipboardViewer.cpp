#include "win32compat/user/ClipboardViewer.h"

#include <atomic>

#include "win32compat/user/RemoteWindows.h"

namespace {
std::atomic<HWND> g_first{nullptr};
} // namespace

HWND SetClipboardViewer(HWND newViewer) {
    if (!IsWindow(newViewer)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    w32c::StartProcessListener();  // other processes' changes reach the chain through it
    HWND previous = g_first.exchange(newViewer);
    SetLastError(ERROR_SUCCESS);
    SendMessageW(newViewer, WM_DRAWCLIPBOARD, 0, 0);
    return previous;
}

BOOL ChangeClipboardChain(HWND remove, HWND next) {
    HWND expected = remove;
    if (remove && g_first.compare_exchange_strong(expected, next)) return FALSE;
    HWND first = g_first.load();
    if (!first || !IsWindow(first)) return FALSE;
    return BOOL(SendMessageW(first, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(remove),
                             reinterpret_cast<LPARAM>(next)));
}

HWND GetClipboardViewer() { return g_first.load(); }

namespace w32c::clipboardviewer {

void NotifyChanged() {
    HWND first = g_first.load();
    if (first && IsWindow(first)) SendMessageW(first, WM_DRAWCLIPBOARD, 0, 0);
}

void NotifyChangedLater() {
    HWND first = g_first.load();
    if (first && IsWindow(first)) SendNotifyMessageW(first, WM_DRAWCLIPBOARD, 0, 0);
}

} // namespace w32c::clipboardviewer
