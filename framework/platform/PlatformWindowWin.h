#pragma once
// Operations on platform window records: lookup behind a window handle, window levels, activation,
// modal loops and destruction. UI thread only; every operation tolerates a null record.
#include <cstdint>

#include "framework/platform/SPlatformWindow.h"
#include "win32compat/Windows.h"

#define WM_ZTNOTICE 0x8008

namespace Zantor::Legacy {

// The window property that holds each framework window's record.
extern const WCHAR* const kWindowRecordProperty;

bool HasWindowHandle(const SPlatformWindow* record) noexcept;
ZTWindow* GetFrameworkWindowOf(const SPlatformWindow* record) noexcept;
SPlatformWindow* GetChildOf(const SPlatformWindow* record) noexcept;
SPlatformWindow* GetParentOf(const SPlatformWindow* record) noexcept;
uint32_t GetStyleFlagsOf(const SPlatformWindow* record) noexcept;
int32_t GetLevelOf(const SPlatformWindow* record) noexcept;
int32_t GetKindOf(const SPlatformWindow* record) noexcept;
uint32_t GetOptionsOf(const SPlatformWindow* record) noexcept;

// The record stored on a framework window; null for any other window.
SPlatformWindow* RecordOfWindow(HWND window);
SPlatformWindow* GetMainWindow();
SPlatformWindow* GetCaptureWindow();
SPlatformWindow* GetFocusWindow();
SPlatformWindow* WindowFromScreenPoint(POINT point);

void BringLevelForward(SPlatformWindow* record);
void ReleaseLevelAnchor(SPlatformWindow* record);
void BringToFront(SPlatformWindow* record);
// Only while the application is active; the previously active window, or null.
HWND ActivateWindow(SPlatformWindow* record);
void DetachWindow(SPlatformWindow* record, bool handOn);
void DestroyPlatformWindow(SPlatformWindow* record, bool handOn);

// Runs a nested loop until EndModalLoop; null at once when the record cannot run one.
intptr_t RunModalLoop(SPlatformWindow* record);
// Called once as each nested loop starts, before it waits: tests script the loop's answer through it
// (input, clock steps or a command). Null (the default) does nothing.
using ModalLoopStartAction = void (*)(SPlatformWindow* record);
void SetModalLoopStartAction(ModalLoopStartAction action) noexcept;
// For nested loops of no framework window (record null): runs the start action.
void NotifyModalLoopStart(SPlatformWindow* record);
void EndModalLoop(SPlatformWindow* record, intptr_t result);
bool IsInModalLoop(const SPlatformWindow* record) noexcept;

// Posts WM_ZTWINDOWEVENT with the word; false for a missing or dying window.
bool PostWindowEvent(SPlatformWindow* record, uint32_t word);

// Posts WM_ZTNOTICE to the record's window, or to the main window for null, and remembers the target
// (null when the main window was used) for the window procedure.
void PostApplicationNotice(SPlatformWindow* record);
HWND GetApplicationNoticeTarget() noexcept;
// Forgets the target when it is this window (its destruction).
void ForgetApplicationNoticeTarget(HWND window) noexcept;

LRESULT CALLBACK AnchorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Zantor::Legacy
