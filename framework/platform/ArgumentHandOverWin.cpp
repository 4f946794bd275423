#include "framework/platform/ArgumentHandOverWin.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/platform/WindowTableWin.h"
#include "win32compat/kernel/Atoms.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor::Legacy {

namespace {

// An atom's name holds a whole path.
constexpr DWORD kNameUnits = 65536;

// The argument as the receiver takes a path: full (a name relative to this process's current folder made
// whole) and in its long form.
bool LongFullForm(ZTString& out, const ZTString& argument) {
    std::vector<WCHAR> buffer(kNameUnits);
    const DWORD n = GetFullPathNameW(argument.GetBuffer(), kNameUnits, buffer.data(), nullptr);
    if (n == 0 || n >= kNameUnits) return false;
    return GetLongPathForm(out, ZTString(buffer.data(), int32_t(n)));
}

// A message the receiving program did not answer in time (it is stopped, or starved) is on its way: it
// reads it when it runs again, so what the message names must stay.
bool IsOnItsWay() noexcept { return GetLastError() == ERROR_TIMEOUT; }

// Sends the paths in their order, each as it leaves; false at the first the window did not take, which
// stays first, or after one that is on its way, which is gone from the list.
bool SendAsAtoms(HWND window, std::vector<ZTString>& paths) {
    while (!paths.empty()) {
        const ATOM atom = GlobalAddAtomW(paths.front().GetBuffer());
        if (!SendNotifyMessageW(window, WM_ZTOPENARGUMENT, atom, 0)) {
            if (IsOnItsWay()) {
                paths.erase(paths.begin());
                return false;
            }
            // An atom no one will receive would stay in the shared table.
            if (atom) GlobalDeleteAtom(atom);
            return false;
        }
        paths.erase(paths.begin());
    }
    return true;
}

// The whole command line as a hand-over file; false when the window did not take it. Failures to write
// the file throw.
bool SendAsFile(HWND window, const std::vector<ZTString>& arguments) {
    const ZTString name = WriteHandOverFile(arguments);
    const ATOM atom = GlobalAddAtomW(name.GetBuffer());
    if (SendNotifyMessageW(window, WM_ZTHANDOVERFILE, atom, 0) || IsOnItsWay()) return true;
    // Nobody will take the file: leave neither it nor its atom behind. A file that stays is no reason to
    // send the arguments another way: the next try writes a new one.
    if (atom) GlobalDeleteAtom(atom);
    try {
        ZTString folder;
        GetHandOverFolder(folder);
        AppendPath(folder, name);
        DeleteFile(folder);
    } catch (...) {
    }
    return false;
}

// How the arguments go: every one an existing path that fits an atom, as atoms, last first; else as one
// file. The receiver takes a path in its long form only ("X:\..."): a host path, one with forward slashes
// or a relative name crosses as the long form worked out here, not as given.
void MakePlan(SHandOverPlan& plan, const std::vector<ZTString>& arguments) {
    std::vector<ZTString> longForms;
    for (const ZTString& argument : arguments) {
        ZTString longForm;
        // A path no atom can hold would arrive as atom 0, which the receiver ignores.
        if (size_t(argument.GetLength()) > w32c::kMaxAtomName || !LongFullForm(longForm, argument) ||
            !PathExists(longForm) || size_t(longForm.GetLength()) > w32c::kMaxAtomName) {
            plan.asFile = true;
            return;
        }
        longForms.push_back(longForm);
    }
    plan.paths.assign(longForms.rbegin(), longForms.rend());
}

// Without a hand-over file, the arguments that are paths, last first.
std::vector<ZTString> PathsOnly(const std::vector<ZTString>& arguments) {
    std::vector<ZTString> paths;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
        ZTString longForm;
        try {
            if (LongFullForm(longForm, *it) && size_t(longForm.GetLength()) <= w32c::kMaxAtomName)
                paths.push_back(longForm);
        } catch (...) {
            // Not a path this process can name: the receiver would only leave its atom in the table.
        }
    }
    return paths;
}

uint32_t Big32(const uint8_t* p) noexcept {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const noexcept { return fd_; }

private:
    int fd_;
};

} // namespace

void GetHandOverFolder(ZTString& out) {
    GetSpecialFolderPath(out, kSpecialFolderTemporary);
    ZTString longForm;
    if (GetLongPathForm(longForm, out)) out = longForm;
    AppendPath(out, ZTString(kHandOverFolderName));
}

bool IsHandOverFileName(const ZTString& name) noexcept {
    if (name.GetLength() != 36) return false;
    const char16_t* u = name.GetBuffer();
    for (int i = 0; i < 36; ++i) {
        const bool dash = i == 10 || i == 15 || i == 20 || i == 25;  // ZTUuid's groups of 10-4-4-4-10
        const bool hex = (u[i] >= u'0' && u[i] <= u'9') || (u[i] >= u'a' && u[i] <= u'f');
        if (dash ? u[i] != u'-' : !hex) return false;
    }
    return true;
}

ZTString WriteHandOverFile(const std::vector<ZTString>& arguments) {
    ZTString folder;
    GetHandOverFolder(folder);
    CreateFolderTree(folder);
    ZTString name;
    ZTUuid().ToString(name);
    ZTString path = folder;
    AppendPath(path, name);
    auto file = std::make_shared<ZTFileStream>(path, ZTFileHandle::kCreateNew, ZTFileHandle::kWrite, 0);
    try {
        ZTExportStream out(std::move(file));
        out.WriteUInt32BE(uint32_t(arguments.size()));
        ZTData bytes;
        for (const ZTString& argument : arguments) {
            StringToUTF8(bytes, argument);
            out.WriteUInt32BE(uint32_t(bytes.GetSize()));
            out.WriteBytes(bytes.GetBytes(), int32_t(bytes.GetSize()));
        }
        out.Flush();
    } catch (...) {
        // No one is told the name of a half-written file: it would stay in the folder for good.
        try {
            DeleteFile(path);
        } catch (...) {
        }
        throw;
    }
    return name;
}

std::optional<SHandOverList> ParseHandOverBytes(const uint8_t* bytes, size_t size) {
    if (size < 4) return std::nullopt;
    const uint32_t count = Big32(bytes);
    if (count > kMaxHandOverArguments) return std::nullopt;
    size_t at = 4;
    SHandOverList list;
    list.reserve(count);
    try {
        for (uint32_t i = 0; i < count; ++i) {
            if (size - at < 4) return std::nullopt;
            const uint32_t length = Big32(bytes + at);
            at += 4;
            // No command-line argument holds a zero byte, and the text checks stop at one.
            if (length > size - at || std::memchr(bytes + at, 0, length) || !IsValidUTF8(bytes + at, int32_t(length)))
                return std::nullopt;
            auto text = std::make_shared<ZTString>();
            UTF8ToString(*text, bytes + at, int32_t(length));
            // The lead-byte check lets malformed sequences through, which decode to replacement
            // characters: an argument that would not arrive as it was sent is no argument.
            ZTData again;
            StringToUTF8(again, *text);
            if (size_t(again.GetSize()) != length || (length && std::memcmp(again.GetBytes(), bytes + at, length) != 0))
                return std::nullopt;
            at += length;
            list.push_back(std::move(text));
        }
    } catch (...) {
        return std::nullopt;
    }
    return list;
}

std::optional<SHandOverList> TakeHandOverFile(const ZTString& name) {
    if (!IsHandOverFileName(name)) return std::nullopt;
    ZTString folder;
    GetHandOverFolder(folder);
    const std::string unixFolder = w32c::ToUnixPath(folder.GetView(), false);
    if (unixFolder.empty()) return std::nullopt;
    FileDescriptor dir(open(unixFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.Get() < 0) return std::nullopt;
    const std::string fileName(name.GetView().begin(), name.GetView().end());  // ASCII, checked above
    FileDescriptor file(openat(dir.Get(), fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) return std::nullopt;
    struct stat st{};
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        st.st_size > kMaxHandOverFileBytes)
        return std::nullopt;
    std::vector<uint8_t> bytes(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(file.Get(), bytes.data() + got, bytes.size() - got);
        if (n <= 0) return std::nullopt;
        got += size_t(n);
    }
    auto list = ParseHandOverBytes(bytes.data(), bytes.size());
    if (list) unlinkat(dir.Get(), fileName.c_str(), 0);
    return list;
}

bool HandOverArguments(HWND window, SHandOverPlan* given) {
    SHandOverPlan once;
    SHandOverPlan& plan = given ? *given : once;
    std::vector<ZTString> arguments;
    GetCommandArguments(arguments);
    if (!plan.made) {
        plan.made = true;
        if (!arguments.empty() && ZTString::IsEqual(arguments[0], ZTString(kRestartMarker))) return true;
        try {
            MakePlan(plan, arguments);
        } catch (...) {
            plan.asFile = false;
            plan.paths = PathsOnly(arguments);
        }
    }
    if (plan.asFile) {
        try {
            if (!SendAsFile(window, arguments)) return false;
            plan.asFile = false;
            return true;
        } catch (...) {
            // No hand-over file could be written: the arguments that are paths still go, as atoms.
            plan.asFile = false;
            plan.paths = PathsOnly(arguments);
        }
    }
    return SendAsAtoms(window, plan.paths);
}

namespace {
// "X:\..." or "\\server\...": the long path form a sender names.
bool IsFullPathForm(const ZTString& name) {
    const std::u16string_view v = name.GetView();
    const bool drive = v.size() >= 3 && ((v[0] >= u'A' && v[0] <= u'Z') || (v[0] >= u'a' && v[0] <= u'z')) &&
                       v[1] == u':' && v[2] == u'\\';
    return drive || (v.size() > 2 && v[0] == u'\\' && v[1] == u'\\');
}
} // namespace

bool HandleHandOverMessage(HWND window, UINT message, WPARAM wParam, LRESULT& result) {
    if (message != WM_ZTOPENARGUMENT && message != WM_ZTHANDOVERFILE) return false;
    result = 0;
    const ATOM atom = ATOM(wParam);
    if (atom == 0) return true;
    std::vector<WCHAR> buffer(kNameUnits);
    const UINT n = GlobalGetAtomNameW(atom, buffer.data(), int(kNameUnits));
    const ZTString name(buffer.data(), int32_t(n));
    try {
        // Any program may name any atom: only one of the form this message carries is the sender's to
        // give up, never one of the family's clipboard formats or another name of the table.
        if (message == WM_ZTOPENARGUMENT) {
            if (!IsFullPathForm(name)) return true;
            ZTString longForm;
            const bool found = GetLongPathForm(longForm, name);
            GlobalDeleteAtom(atom);
            if (window != GetMainWindowHandle() || !found || !PathExists(longForm)) return true;
            NotifyOpenPath(GetPlatformApplication(), longForm);
        } else {
            if (!IsHandOverFileName(name)) return true;
            GlobalDeleteAtom(atom);
            if (window != GetMainWindowHandle()) return true;
            if (auto list = TakeHandOverFile(name))
                NotifyHandOverList(GetPlatformApplication(), std::make_shared<SHandOverList>(std::move(*list)));
        }
    } catch (...) {
        // Nothing thrown may leave the window procedure.
    }
    return true;
}

} // namespace Zantor::Legacy
