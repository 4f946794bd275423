/*
 * Sends a text to another process's window as WM_COPYDATA and receives such texts at the main
 * window. The sender looks the window up by class, converts the text to UTF-8 and sorts the
 * outcome into a CopyDataDelivery, so that its caller can tell a retry from a lost cause. The
 * receiver passes the text to one installed handler and turns its bool into the answer the sender
 * reads. Handler and size limit are process-wide atomics.
 */
#include "framework/platform/CopyDataWin.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "framework/foundation/ZTData.h"
#include "framework/platform/WindowTableWin.h"
#include "win32compat/user/RemoteWindows.h"

namespace Zantor::Legacy {

CopyDataDelivery DeliverCopyDataToWindowClass(const ZTString& className, const ZTString& text,
                                              const ZTTimeSecond& timeout) {
    const int64_t ms = timeout.GetMilliseconds();
    // Clamped to the range of UINT: -5 ms becomes 0, and 5000000000 ms becomes 4294967295 instead
    // of wrapping to a much shorter time.
    const UINT timeoutMs = ms <= 0 ? 0 : ms >= int64_t(std::numeric_limits<UINT>::max()) ? std::numeric_limits<UINT>::max()
                                                                                      : UINT(ms);
    // The lookup and the send share the caller's limit.
    const w32c::ScopedRemoteDeadline limit(timeoutMs);
    // A process that did not answer the lookup (stopped, or starved) may hold the window.
    SetLastError(ERROR_SUCCESS);
    HWND window = FindWindowW(className.GetBuffer(), nullptr);
    // The last error was cleared before the lookup, so ERROR_TIMEOUT here comes from this call and
    // not from an earlier one.
    if (!window) return GetLastError() == ERROR_TIMEOUT ? CopyDataDelivery::kUnanswered : CopyDataDelivery::kNoWindow;
    ZTData bytes;
    StringToUTF8(bytes, text);
    // Checked after the lookup, so an overlong text to a missing window is reported as kNoWindow.
    if (uint32_t(bytes.GetSize()) > w32c::kMaxCopyData) return CopyDataDelivery::kRefused;
    COPYDATASTRUCT data{};
    data.dwData = 0;
    data.cbData = DWORD(bytes.GetSize());
    // The structure wants a non-const pointer. The bytes stay alive in this function until the
    // send returns.
    data.lpData = const_cast<uint8_t*>(bytes.GetBytes());
    DWORD_PTR answer = 0;
    SetLastError(ERROR_SUCCESS);
    const LRESULT sent =
        SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, limit.RemainingMs(), &answer);
    if (sent != 0) {
        // Has to come before the test for nonzero, because kCopyDataNotTakenYet is 2 and would
        // otherwise count as answered.
        if (answer == DWORD_PTR(kCopyDataNotTakenYet)) return CopyDataDelivery::kUnanswered;
        return answer != 0 ? CopyDataDelivery::kAnswered : CopyDataDelivery::kRefused;
    }
    // Only a window that went since the lookup is gone; a time-out is a window that is there.
    return GetLastError() == ERROR_INVALID_WINDOW_HANDLE ? CopyDataDelivery::kNoWindow : CopyDataDelivery::kUnanswered;
}

bool SendCopyDataToWindowClass(const ZTString& className, const ZTString& text, const ZTTimeSecond& timeout) {
    return DeliverCopyDataToWindowClass(className, text, timeout) == CopyDataDelivery::kAnswered;
}

namespace {
std::atomic<CopyDataHandler> g_handler{nullptr};
std::atomic<uint32_t> g_textLimit{w32c::kMaxCopyData};
}

void SetCopyDataHandler(CopyDataHandler handler) noexcept { g_handler.store(handler); }

// The limit can be lowered but not raised above the cross-process cap.
void SetCopyDataTextLimit(uint32_t bytes) noexcept { g_textLimit.store(std::min(bytes, w32c::kMaxCopyData)); }

LRESULT HandleCopyDataMessage(HWND window, WPARAM wParam, LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    CopyDataHandler handler = g_handler.load();
    bool handled = false, taken = false;
    // A null pointer is accepted only with a size of 0, which is an empty text.
    if (data && handler && window == GetMainWindowHandle() && data->cbData <= g_textLimit.load() &&
        (data->lpData || data->cbData == 0)) {
        try {
            ZTString text;
            UTF8ToString(text, data->lpData, int32_t(data->cbData));
            taken = handler(text);
            // Set last, so when the conversion or the handler throws, the sender gets
            // DefWindowProcW's answer.
            handled = true;
        } catch (...) {
            // A malformed text or a failing handler must not leave the window procedure.
        }
    }
    const LRESULT answer = DefWindowProcW(window, WM_COPYDATA, wParam, lParam);
    if (!handled) return answer;
    return taken ? 1 : kCopyDataNotTakenYet;
}

} // namespace Zantor::Legacy
