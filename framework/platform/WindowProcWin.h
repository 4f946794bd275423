#pragma once
// The window procedure's process-wide settings and its input-method handlers. The procedures themselves
// are declared in PlatformFrameworkWin.h.
#include <cstdint>

#include "framework/foundation/ZTString.h"
#include "framework/platform/SPlatformWindow.h"
#include "win32compat/Windows.h"

#define WM_ZTAPPBARNOTIFY 0x8007
#define WM_ZTNOTICE2 0x8009

namespace Zantor::Legacy {

// Open windows of kind 5; while one is open, clicks elsewhere do not activate.
inline constexpr int32_t kKind5 = 5;
int32_t GetKind5WindowCount() noexcept;

// The input-method steps: each asks the window's input-method callback and answers the message's answer
// (nonzero consumes it); 0 without a record or callback.
LRESULT ImeStartComposition(SPlatformWindow* record, HWND window);
LRESULT ImeEndComposition(SPlatformWindow* record, HWND window);
LRESULT ImeComposition(SPlatformWindow* record, HWND window, LPARAM lParam);
// Answers the lParam to pass on.
LPARAM ImeSetContext(SPlatformWindow* record, LPARAM lParam);
void ImeNotify(SPlatformWindow* record, HWND window, WPARAM command);
LRESULT ImeChar(SPlatformWindow* record);
LRESULT ImeRequest(SPlatformWindow* record, HWND window, WPARAM command, LPARAM lParam);

// Calls f; a callback's exception never crosses the system's frames.
template <class F>
void Swallowing(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

// Forgets the text asked for a window's tool (all its tools when id is 0): a given-back id is taken again
// by another view, or by the same view with another text.
void ForgetTooltipText(const SPlatformWindow* record, int32_t id) noexcept;

// Forgets the wheel remainder and the time of the last gesture configuration (tests start clean).
void ResetInputState() noexcept;

} // namespace Zantor::Legacy
