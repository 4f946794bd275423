/*
 * Runs the open and save dialogs and the request service beneath them. RunFileDialog checks the
 * caller's structure, turns it into a Request and, once Ask returns, packs the chosen paths into
 * the caller's buffer. Ask disables the owner window while a test responder or the chooser library
 * answers. The chooser calls back into ServeThreadMessages so that the thread's windows keep
 * working, and EndOpenDialogs can end it from another thread through two shared atomics.
 */
#include "win32compat/shell/FileDialogs.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "win32compat/kernel/Modules.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/shell/DialogService.h"
#include "win32compat/shell/chooser/ChooserProtocol.h"
#include "win32compat/shell/Folders.h"
#include "win32compat/user/DisplayOwner.h"
#include "win32compat/user/Presenter.h"

namespace w32c::dialogs {

namespace {

thread_local DWORD tLastError = 0;

}  // namespace

DWORD& LastError() { return tLastError; }

namespace {

// Choosers open in the process, and whether the open ones were asked to end.
std::atomic<int> g_openChoosers{0};
std::atomic<bool> g_endAsked{false};

Responder& TestResponder() {
    static Responder r;
    return r;
}

// Tried once per process: when the library or its function is not found, entry stays null and
// later calls do not try again.
chooser::Entry LoadChooser() {
    static std::once_flag once;
    static chooser::Entry entry = nullptr;
    std::call_once(once, [] {
        std::u16string path = ToWindowsPath(ProgramFolder() + "/QvFileChooser.so");
        // Loaded for the process's life: its toolkit cannot be unloaded.
        if (HMODULE m = LoadLibraryW(path.c_str()))
            entry = ProcAs<chooser::Entry>(GetProcAddress(m, "QvRunFileChooser"));
    });
    return entry;
}

std::string UnixFolder(const std::u16string& windowsPath) {
    if (windowsPath.empty()) return {};
    return ToUnixPath(windowsPath, false);
}

chooser::Request ChooserRequestOf(const Request& request) {
    chooser::Request c;
    c.kind = request.kind == Kind::Open ? chooser::kOpen : request.kind == Kind::Save ? chooser::kSave : chooser::kFolder;
    c.title = Utf16ToUtf8(request.title);
    // The folder browser starts from its last selection, the file dialogs from their initial
    // folder. An empty path stays empty and is not converted.
    c.folder = UnixFolder(request.kind == Kind::Folder ? request.selection : request.initialFolder);
    size_t slash = request.fileName.find_last_of(u"\\/");
    // Only the last part is passed on: "C:\docs\a.txt" gives "a.txt".
    c.name = Utf16ToUtf8(slash == std::u16string::npos ? request.fileName : request.fileName.substr(slash + 1));
    for (const auto& [description, pattern] : request.filters)
        c.filters.emplace_back(Utf16ToUtf8(description), Utf16ToUtf8(pattern));
    c.filterIndex = static_cast<int>(request.filterIndex);
    c.multiple = (request.flags & OFN_ALLOWMULTISELECT) != 0 && request.kind == Kind::Open;
    c.overwritePrompt = (request.flags & OFN_OVERWRITEPROMPT) != 0 && request.kind == Kind::Save;
    if (HWND root = request.owner ? GetAncestor(request.owner, GA_ROOT) : nullptr) {
        std::lock_guard<std::mutex> g(presenter::Lock());
        c.ownerWindow = display::WindowOfLocked(root);
    }
    return c;
}

bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// Whoever answers first: the test's responder, else a chooser when a display is set.
void AskOpen(Request& request, Answer& answer) {
    // A responder that returns false has declined, and the chooser is tried next.
    if (TestResponder() && TestResponder()(request, answer)) return;
    if (!HasDisplay()) return;
    chooser::Entry entry = LoadChooser();
    if (!entry) return;
    chooser::Request asked = ChooserRequestOf(request);
    chooser::Answer chosen;
    struct Open {
        Open() { ++g_openChoosers; }
        ~Open() {
            // The request to end covers all open choosers, so it is cleared only as the last one
            // closes. Left set, it would cancel the next dialog at once.
            if (--g_openChoosers == 0) g_endAsked.store(false);
        }
    } open;
    const bool ran = entry(&asked, &chosen, &ServeThreadMessages);
    displayowner::TakeIOErrors();
    if (!ran) return;
    for (const std::string& path : chosen.paths) answer.paths.push_back(ToWindowsPath(path));
    // Zero means no filter was reported, and RunFileDialog then keeps the caller's index.
    answer.filterIndex = chosen.filterIndex > 0 ? static_cast<DWORD>(chosen.filterIndex) : 0;
    answer.chosen = !answer.paths.empty();
}

}  // namespace

void Ask(Request& request, Answer& answer) {
    answer = Answer{};
    // Modal: the owner takes no input while the dialog is open. As the dialog goes, also when it fails, the
    // owner is enabled again and the keyboard focus it held comes back, as Windows gives it back.
    HWND owner = request.owner && IsWindow(request.owner) && IsWindowEnabled(request.owner) ? request.owner : nullptr;
    HWND focus = GetFocus();
    // Focus is remembered only when the owner or one of its children held it.
    if (!owner || !(focus == owner || IsChild(owner, focus))) focus = nullptr;
    struct Restore {
        HWND owner;
        HWND focus;
        ~Restore() {
            // There is no owner here when the window was already disabled before the dialog, so a
            // window disabled for another reason is not enabled by mistake.
            if (!owner) return;
            EnableWindow(owner, TRUE);
            // Focus that another window of the thread took in the meantime is left there.
            if (focus && IsWindow(focus) && !GetFocus()) SetFocus(focus);
        }
    } restore{owner, focus};
    if (owner) EnableWindow(owner, FALSE);
    AskOpen(request, answer);
}

void SetTestResponder(Responder responder) { TestResponder() = std::move(responder); }

int ServeThreadMessages() {
    // The toolkit, started in the chooser's first run, took the handler of lost connections.
    displayowner::TakeIOErrors();
    MSG msg;
    // Checked before each message, so that what was posted after the end was asked waits for the owner.
    while (!g_endAsked.load()) {
        // An empty queue answers 0, which lets the chooser go on; this call does not wait for
        // messages.
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return 0;
        if (msg.message == WM_QUIT) {
            // The loop that ends with the quit is outside the dialog, and the dialog ends first.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return 1;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 1;
}

bool EndOpenDialogs() {
    // Refused when no chooser is open, since a flag set now would end the next one.
    if (g_openChoosers.load() == 0) return false;
    g_endAsked.store(true);
    return true;
}

} // namespace w32c::dialogs

using namespace w32c::dialogs;

namespace {

std::u16string TextOf(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// A pair list ended by an empty text, as lpstrFilter holds it.
std::vector<std::pair<std::u16string, std::u16string>> ParseFilter(LPCWSTR filter) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    if (!filter) return out;
    // "Text", "*.txt" and an empty text give one pair; the empty text in the place of a
    // description ends the list.
    while (*filter) {
        std::u16string description(filter);
        filter += description.size() + 1;
        std::u16string pattern(filter);
        filter += pattern.size() + 1;
        // An empty pattern is itself the terminator of the list. Its pair is kept, but reading
        // further would run past the end of the caller's text.
        bool last = pattern.empty();
        out.emplace_back(std::move(description), std::move(pattern));
        if (last) break;
    }
    return out;
}

// Index of the first unit after the last separator: 8 for "C:\docs\a.txt", 0 for a bare name.
size_t NameStart(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? 0 : slash + 1;
}

// The search starts at the name, so the dot in "C:\v1.2\file" does not count and a save still adds
// the default extension.
bool HasExtension(const std::u16string& path) { return path.find(u'.', NameStart(path)) != std::u16string::npos; }

bool Fail(DWORD error) {
    LastError() = error;
    return false;
}

bool TooSmall(LPOPENFILENAMEW ofn, size_t needed) {
    // The first unit of the buffer tells the caller the size needed, in units with the nulls
    // included, capped at 0xFFFF.
    if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<WCHAR>(needed > 0xFFFF ? 0xFFFF : needed);
    return Fail(FNERR_BUFFERTOOSMALL);
}

BOOL RunFileDialog(LPOPENFILENAMEW ofn, Kind kind) {
    LastError() = 0;
    // The size is checked before any other field is read; the older, shorter structure is accepted
    // too.
    if (!ofn || (ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W && ofn->lStructSize != sizeof(OPENFILENAMEW)))
        return Fail(CDERR_STRUCTSIZE);
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) return Fail(CDERR_INITIALIZATION);
    Request request;
    request.kind = kind;
    request.owner = ofn->hwndOwner;
    request.title = TextOf(ofn->lpstrTitle);
    request.initialFolder = TextOf(ofn->lpstrInitialDir);
    // The buffer is input as well as output. The scan stops at nMaxFile, so text without a null is
    // not read past its end.
    size_t initial = 0;
    while (initial < ofn->nMaxFile && ofn->lpstrFile[initial]) ++initial;
    request.fileName.assign(ofn->lpstrFile, initial);
    request.filters = ParseFilter(ofn->lpstrFilter);
    request.filterIndex = ofn->nFilterIndex;
    request.flags = ofn->Flags;
    request.defaultExtension = TextOf(ofn->lpstrDefExt);
    request.bufferUnits = ofn->nMaxFile;

    Answer answer;
    Ask(request, answer);
    // A cancel returns FALSE with the error still 0, which is how a caller tells it from a
    // failure.
    if (!answer.chosen || answer.paths.empty()) return FALSE;

    std::vector<std::u16string> paths = answer.paths;
    if (kind == Kind::Save) paths.resize(1);
    bool multiple = kind == Kind::Open && paths.size() > 1 && (ofn->Flags & OFN_ALLOWMULTISELECT) &&
                    (ofn->Flags & OFN_EXPLORER);
    // Several paths are kept only for an open dialog with both OFN_ALLOWMULTISELECT and
    // OFN_EXPLORER; otherwise the first path is the answer.
    if (!multiple) paths.resize(1);
    if (kind == Kind::Save && !request.defaultExtension.empty() && !HasExtension(paths[0]))
        paths[0] += u"." + request.defaultExtension;

    std::u16string buffer;
    WORD offset = 0, extension = 0;
    if (multiple) {
        const std::u16string& first = paths[0];
        size_t start = NameStart(first);
        std::u16string folder = first.substr(0, start ? start - 1 : 0);
        // A drive root keeps its separator: "C:\a.txt" first gives "C:", which alone would mean
        // the drive's current folder.
        if (folder.size() == 2 && folder[1] == u':') folder += u'\\';
        buffer = folder;
        buffer += u'\0';
        for (const auto& p : paths) {
            buffer += p.substr(NameStart(p));
            buffer += u'\0';
        }
        // A second null ends the list. For a.txt and b.txt in C:\docs the buffer holds "C:\docs",
        // "a.txt" and "b.txt", each with its null, then one more; offset is 8, the start of
        // "a.txt".
        buffer += u'\0';
        offset = static_cast<WORD>(folder.size() + 1);
    } else {
        buffer = paths[0];
        buffer += u'\0';
        size_t start = NameStart(paths[0]);
        size_t dot = paths[0].find_last_of(u'.');
        offset = static_cast<WORD>(start);
        // "C:\docs\a.txt" gives offset 8 and extension 10. Without a dot in the name, the
        // extension is the path's length, where the null stands.
        extension = static_cast<WORD>(dot == std::u16string::npos || dot < start ? paths[0].size() : dot + 1);
    }
    // Compared with the nulls counted, and before the path or the offsets are written.
    if (buffer.size() > ofn->nMaxFile) return TooSmall(ofn, buffer.size());
    std::memcpy(ofn->lpstrFile, buffer.data(), buffer.size() * sizeof(WCHAR));
    ofn->nFileOffset = offset;
    ofn->nFileExtension = extension;
    if (answer.filterIndex) ofn->nFilterIndex = answer.filterIndex;
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        // Several files have no single title, so the title becomes empty.
        std::u16string name = multiple ? std::u16string() : paths[0].substr(NameStart(paths[0]));
        w32c::CopyOut(name, ofn->lpstrFileTitle, ofn->nMaxFileTitle);
    }
    return TRUE;
}

} // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(ofn, Kind::Open); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(ofn, Kind::Save); }
DWORD CommDlgExtendedError() { return LastError(); }
