#pragma once
// The clipboard viewer chain of the process: each viewer keeps the next one and passes the chain
// messages on. Joining sends the new viewer WM_DRAWCLIPBOARD, as Windows does.
#include "win32compat/user/WinUser.h"

// Answers the viewer that was first in the chain (the new viewer's next one), or null.
HWND SetClipboardViewer(HWND newViewer);
// Takes a viewer out: when it is first, next becomes first; otherwise the first viewer is sent
// WM_CHANGECBCHAIN(remove, next) to pass along. Answers what that viewer answered (FALSE when first).
BOOL ChangeClipboardChain(HWND remove, HWND next);
HWND GetClipboardViewer();

namespace w32c::clipboardviewer {
// Sends WM_DRAWCLIPBOARD to the first viewer, as a clipboard change does.
void NotifyChanged();
// The same without waiting for the viewer (a change made by another process).
void NotifyChangedLater();
} // namespace w32c::clipboardviewer
