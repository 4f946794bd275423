#pragma once
// Files dropped on a window from outside (WM_DROPFILES): the drop record names the files and the point.
// Only a window that accepts files (DragAcceptFiles, WS_EX_ACCEPTFILES) is offered them; tests drop
// files with w32c::testdrop below.
#include <string>
#include <vector>

#include "win32compat/user/WinUser.h"

DECLARE_HANDLE(HDROP);

void DragAcceptFiles(HWND hwnd, BOOL accept);
// Index 0xFFFFFFFF answers the file count; a null buffer the length of file i without its null; else
// copies at most bufferChars - 1 units and a null and answers the units copied. 0 for a bad record or
// index.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT bufferChars);
// The drop point in the window's client coordinates; TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
// Frees the record.
void DragFinish(HDROP drop);

namespace w32c::droppedfiles {
// Posts WM_DROPFILES with a new record to a window that accepts files, at a client point; false (and
// nothing posted) otherwise.
bool Post(HWND hwnd, const std::vector<std::u16string>& paths, POINT client);
} // namespace w32c::droppedfiles

namespace w32c::testdrop {
// What another program's drop posts (droppedfiles::Post).
bool DropFiles(HWND hwnd, const std::vector<std::u16string>& paths, POINT client);
// Drop records not finished yet.
int OpenDrops();
} // namespace w32c::testdrop
