#pragma once
// Keyboard and mouse input of the window manager (internal): the desktop's cursor and asynchronous key
// state, the delivery of injected input to thread queues, and its retrieval with Windows' side messages.
#include "win32compat/user/MessageQueue.h"
#include "win32compat/user/WinUser.h"

namespace w32c {

enum class InputTake { None, Found, Retry };

// Looks through the queue's input for a message that passes the filter. Found fills out (and takes the
// message when remove is set); Retry means the queue changed while the lock was given up. The lock may
// be released and taken again.
InputTake TakeInputLocked(UserGuard& lk, MessageQueue& q, HWND filter, UINT filterMin, UINT filterMax, bool remove,
                          MSG* out);
// QS_KEY, QS_MOUSEMOVE, QS_MOUSEBUTTON for the input waiting in a queue.
DWORD InputBitsLocked(const MessageQueue& q);
POINT CursorPosLocked();

// The injection core shared by SendInput and the test injector. Lock not held.
void InjectMouseMove(POINT screenPt, DWORD time, ULONG_PTR extra);
void InjectMouseButton(UINT downOrUpMessage, DWORD xbutton, DWORD time, ULONG_PTR extra);
void InjectWheel(bool horizontal, int delta, DWORD time, ULONG_PTR extra);
// vkSide is side-specific for the modifiers (VK_LSHIFT, VK_RCONTROL ...); scan 0 takes the layout's.
void InjectKey(BYTE vkSide, WORD scan, bool extended, bool up, DWORD time, ULONG_PTR extra);
void InjectUnicode(WCHAR ch, bool up, DWORD time, ULONG_PTR extra);
// An input-method step for the focus window of the foreground thread, in order with the keys.
void InjectImeStep(const ImeStep& step);
// Forgets the key and button state and puts the cursor at the primary monitor's origin.
void ResetInputState();

DWORD MessageTimeNow();

} // namespace w32c
