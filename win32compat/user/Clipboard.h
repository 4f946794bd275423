#pragma once
// The clipboard, shared by the processes of one data root and kept in the run folder ("clipboard/"):
// an index of the formats in the order they were set, and one file of bytes per format. One window at a
// time has it open (an open-file-description lock, freed by the kernel when a process dies).
// - Bytes cross processes, handles never: a reader gets a fresh global block or bitmap, valid until the
//   contents change, its size capped by QUILVANE_CLIPBOARD_LIMIT (bytes, default 256 MiB).
// - Handles handed to SetClipboardData belong to the clipboard and are freed when the contents change,
//   except those of the private formats 0x200..0x2FF, which stay the program's.
// - A null handle is a promise: reading it sends WM_RENDERFORMAT to the owner, which sets the data while
//   the reader holds the clipboard. Before the owner window goes it gets WM_RENDERALLFORMATS; promises
//   left then vanish, as do those of an owner whose process died.
// - EmptyClipboard sends WM_DESTROYCLIPBOARD to the previous owner; closing after a change sends
//   WM_DRAWCLIPBOARD to the viewer chain of every process.
// - With an X display set, plain text also travels through the desktop's CLIPBOARD selection: every
//   change claims it, and a newer copy by another desktop program replaces the contents at the next open,
//   its text fetched from that program when first read.
#include "win32compat/user/WinUser.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_UNICODETEXT 13
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

// Fails (ERROR_ACCESS_DENIED) while another window, thread or process has the clipboard open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// The opener becomes the owner (none when it opened without a window).
BOOL EmptyClipboard();
// Needs the clipboard open by an owner that emptied it, or a WM_RENDERFORMAT / WM_RENDERALLFORMATS
// being served. A null handle promises the format (the answer is null with last error 0).
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
// Formats in the order they were set; 0 after the last (last error 0) or when the clipboard is not open.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
DWORD GetClipboardSequenceNumber();
// Registered formats are global string atoms (0xC000 and above), the same in every process.
UINT RegisterClipboardFormatW(LPCWSTR name);
int GetClipboardFormatNameW(UINT format, LPWSTR name, int size);

namespace w32c::clipboard {

// Window side: the owner window is going (before its WM_DESTROY).
void OwnerWindowGoing(HWND hwnd);
// Delivers a clipboard message that came from another process; answers what the window answered.
LRESULT DeliverRemote(HWND hwnd, UINT msg, WPARAM wParam);
// The messages that may cross between processes.
bool CrossesProcesses(UINT msg);

} // namespace w32c::clipboard
