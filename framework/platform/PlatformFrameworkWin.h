#pragma once
// Start-up of the Windows side of the framework (COM, window classes, the keyboard and mouse hooks), the
// creation of platform windows for framework windows, and the shut-down.
#include <cstdint>

#include "framework/foundation/ZTString.h"
#include "framework/platform/SPlatformWindow.h"
#include "win32compat/Windows.h"

#ifndef WM_ZTAPPBARNOTIFY
#define WM_ZTAPPBARNOTIFY 0x8007
#endif

namespace Zantor::Legacy {

// Throws ZTException code 1 on failure and stays not started, so the next call tries again.
void StartPlatformFramework();
void StopPlatformFramework();
bool IsPlatformFrameworkStarted() noexcept;

// Throws ZTException 1 for a second main window or a failed creation, 2 for a parent that has a child
// already, has another level, or is given to a main window.
SPlatformWindow* CreatePlatformWindow(const SPlatformWindowCallbacks& callbacks, int32_t level, uint32_t styleFlags,
                                      int32_t kind, uint32_t options, SPlatformWindow* parent,
                                      ZTWindow* frameworkWindow);
// Destroys the record once; a window being destroyed only loses its record.
void FreePlatformWindow(SPlatformWindow* record);

void ComputeWindowStyles(int32_t kind, DWORD& style, DWORD& extendedStyle, uint32_t flags);
ATOM RegisterFrameworkClass(UINT style, WNDPROC procedure, const WCHAR* name, HCURSOR cursor, HICON icon,
                            HICON smallIcon, HBRUSH brush, const WCHAR* menuName);
// The child control class: its name's suffix after the application id text, and its atom (0 before
// start-up). Board windows are made of it.
const char16_t* GetChildClassSuffix() noexcept;
ATOM GetChildClassAtom() noexcept;
// A window of this process whose class is the main, shadowed or plain class.
bool IsFrameworkWindow(HWND window);
// The product name of the program's version resource, empty without one; cached.
const ZTString& GetProductName();
SPlatformWindow* FindTopmostWindowOfLevel(SPlatformWindow* record);

// Key table of the keyboard hook (0x80 down) and the mouse buttons seen by the mouse hook (bit 0 left,
// 1 right, 2 middle, 3 and 4 the extra buttons).
BYTE GetHookedKeyState(UINT virtualKey) noexcept;
// Forgets every key the keyboard hook saw down (the application lost the keyboard).
void ClearHookedKeyState() noexcept;
uint32_t GetHookedMouseButtons() noexcept;
POINT GetHookedMousePosition() noexcept;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ChildWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Zantor::Legacy
