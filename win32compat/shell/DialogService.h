#pragma once
// What a file or folder dialog was asked and what its answer is, and who answers: the stand-in's side of
// the dialogs of FileDialogs.h. Tests install scripted answers (win32compat/testing/TestDialogs.h).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "win32compat/user/WinUser.h"

namespace w32c::dialogs {

enum class Kind { Open, Save, Folder };

struct Request {
    Kind kind = Kind::Open;
    HWND owner = nullptr;
    HWND dialog = nullptr;                // the folder browser's window while it is open
    std::u16string title;
    std::u16string initialFolder;         // file dialogs: lpstrInitialDir
    std::u16string fileName;              // file dialogs: the text the file buffer held
    std::vector<std::pair<std::u16string, std::u16string>> filters;  // {description, pattern}
    DWORD filterIndex = 0;
    DWORD flags = 0;                      // OFN_ or BIF_ flags
    std::u16string defaultExtension;
    DWORD bufferUnits = 0;                // nMaxFile
    std::u16string root;                  // folder browser: the root item's path
    std::u16string selection;             // folder browser: the last BFFM_SETSELECTIONW
    std::u16string statusText;            // folder browser: the last BFFM_SETSTATUSTEXTW
};

struct Answer {
    bool chosen = false;
    std::vector<std::u16string> paths;    // full Windows paths; a multiple selection shares one folder
    DWORD filterIndex = 0;                // 1-based; 0 keeps the one asked
};

// Answers a request: true when it took it (a cancel is an answer with chosen false).
using Responder = std::function<bool(Request& request, Answer& answer)>;

// The test's responder answers before any chooser; an empty one removes it.
void SetTestResponder(Responder responder);
// The process's messages are served while a chooser is open: the chooser library calls this often. Non-zero
// when the chooser is to end as cancelled: the thread's quit came, or EndOpenDialogs was called.
int ServeThreadMessages();
// Ends a file or folder chooser that is open, as cancelled (a close of the program from outside), from any
// thread; false when none is open. Messages posted after the call reach the thread once the chooser is gone.
bool EndOpenDialogs();

} // namespace w32c::dialogs

namespace w32c::dialogs {
// CommDlgExtendedError's value of this thread.
DWORD& LastError();
// Asks the test's responder, else a chooser when a display is set; a cancel when nobody answers.
void Ask(Request& request, Answer& answer);
} // namespace w32c::dialogs
