#pragma once
// Scripted answers for the file and folder dialogs: each dialog takes the next answer of the script (a
// cancel when none is left) and is recorded with what it was asked.
#include <functional>
#include <string>
#include <vector>

#include "win32compat/shell/DialogService.h"
#include "win32compat/shell/FileDialogs.h"

namespace w32c::testdialogs {

struct Scripted {
    w32c::dialogs::Answer answer;
    // Runs while the dialog is open (the folder browser's window exists) and may change the answer.
    std::function<void(w32c::dialogs::Request&, w32c::dialogs::Answer&)> during;
};

// Installs the script's responder on first use.
void Choose(std::vector<std::u16string> paths, DWORD filterIndex = 0);
void Cancel();
void Add(Scripted scripted);
// The folder browser's answer: the selection its callback set.
void ChooseSelection();
// Every dialog asked since the last Reset, in order.
const std::vector<w32c::dialogs::Request>& Requests();
size_t Remaining();
// Drops the script and the records and removes the responder.
void Reset();

// A dialog record of the 76-byte form over a file buffer, every other field 0.
inline OPENFILENAMEW FileRecord(WCHAR* buffer, DWORD units, DWORD flags) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = units;
    ofn.Flags = flags;
    return ofn;
}

} // namespace w32c::testdialogs
