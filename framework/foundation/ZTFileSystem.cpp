// File system queries and changes, unique names, special folders and the enumerators, over the wide file
// calls of the platform.
#include <atomic>
#include <string>
#include <sys/stat.h>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "framework/foundation/ZTCaseFold.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/shell/Folders.h"
#include "win32compat/kernel/Modules.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/shell/ShellFileOps.h"
#include "win32compat/kernel/Time.h"
#include "win32compat/kernel/Utf.h"

namespace Zantor {

namespace Legacy {
// Owner of a block from the C allocator.
template <class T>
struct custom_deleter_malloc {
    // Blocks from malloc and realpath must go back through free; the default deleter of a smart
    // pointer would call delete on them.
    void operator()(T* block) const noexcept { std::free(block); }
};
} // namespace Legacy

namespace {

// Counted in UTF-16 units, not bytes, as the wide calls expect. A result of this size or more
// means the text did not fit, so callers test n >= kBufferUnits as well as 0.
constexpr DWORD kBufferUnits = 512;
// The longest path the wide calls take.
constexpr DWORD kLongPathUnits = 65536;

// Being noreturn, this and Throw may end a switch case without a break, and code after a failed
// check may rely on the check having passed.
[[noreturn]] void ThrowFile(int16_t code, const ZTString& path) { throw ZTFileException(code, "", 0, "", path); }
[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

// The pointer belongs to s or to a literal, so it is passed straight to a call and not kept.
LPCWSTR W(const ZTString& s) { return ToSystemPath(s); }

// INVALID_FILE_ATTRIBUTES has every bit set. It must be ruled out before any single attribute is
// tested, or a missing path would look like a folder, a link and a hidden file at once.
DWORD Attributes(const ZTString& path) { return GetFileAttributesW(W(path)); }

// A failure's code that can never be mistaken for kPathRemoved or for no error at all.
uint32_t FailureCode() {
    // Must run directly after the failing call, since any other system call in between may replace
    // the code. Success and kPathRemoved are turned into ERROR_GEN_FAILURE, because a caller would
    // read either one as a removal or as no error.
    const DWORD code = GetLastError();
    return (code == ERROR_SUCCESS || code == kPathRemoved) ? uint32_t(ERROR_GEN_FAILURE) : code;
}

// Closes a file handle on every way out.
struct SHandleCloser {
    // One closer owns one handle: a copy would close it a second time. INVALID_HANDLE_VALUE is
    // allowed, so the result of CreateFileW can be stored before it is tested.
    HANDLE handle;
    ~SHandleCloser() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

// Goes from file time to UTC and then to the local time zone (the null argument means the current
// one). The output is written only after both conversions succeed; fractions of a second are
// dropped.
bool LocalFromFileTime(SDateTime& out, const FILETIME& time) {
    SYSTEMTIME universal, local;
    if (!FileTimeToSystemTime(&time, &universal)) return false;
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) return false;
    out.year = local.wYear;
    out.month = local.wMonth;
    out.day = local.wDay;
    out.hour = local.wHour;
    out.minute = local.wMinute;
    out.second = local.wSecond;
    return true;
}

bool FileTimeFromLocal(FILETIME& out, const SDateTime& time) {
    // The ranges are tested before the casts to WORD below, which keep only 16 bits: a month of
    // 65537 would otherwise become 1 and pass as January. The years are the ones SYSTEMTIME can
    // express.
    const auto fits = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
    if (!fits(time.year, 1601, 30827) || !fits(time.month, 1, 12) || !fits(time.day, 1, 31) ||
        !fits(time.hour, 0, 23) || !fits(time.minute, 0, 59) || !fits(time.second, 0, 59))
        return false;
    // Zeroed so that the milliseconds, which SDateTime is not asked for, do not carry stray values
    // into the file time.
    SYSTEMTIME local = {};
    local.wYear = WORD(time.year);
    local.wMonth = WORD(time.month);
    local.wDay = WORD(time.day);
    local.wHour = WORD(time.hour);
    local.wMinute = WORD(time.minute);
    local.wSecond = WORD(time.second);
    SYSTEMTIME universal;
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal)) return false;
    return SystemTimeToFileTime(&universal, &out) != 0;
}

void AssignUnits(ZTString& out, const WCHAR* units, DWORD count) { out.Assign(units, static_cast<int32_t>(count)); }

void ModuleFilePath(ZTString& out) {
    WCHAR buffer[kBufferUnits];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, kBufferUnits);
    // On a buffer that is too small the call returns the buffer size with a cut text, so n == 512
    // is a failure and not a path of 512 units.
    if (n == 0 || n >= kBufferUnits) Throw(2);
    AssignUnits(out, buffer, n);
}

// Asks for the current location of the folder, which the user may have moved, rather than its
// default. E_FAIL gives 301 and E_INVALIDARG gives 2; with any other failure the function returns
// normally and out keeps its old text, so a caller that must notice this has to pass in a known
// value.
void ShellFolder(ZTString& out, int csidl) {
    WCHAR buffer[kBufferUnits] = {};
    const HRESULT hr = SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
    if (SUCCEEDED(hr)) {
        out.AssignZeroTerminated(buffer, static_cast<int32_t>(kBufferUnits));
        return;
    }
    if (hr == E_FAIL) Throw(301);
    if (hr == E_INVALIDARG) Throw(2);
}

// Looks the function up at run time, so that a system without it gives false instead of a failure
// to load. With false, out is unchanged and GetSpecialFolderPath builds a folder below the
// documents instead.
bool KnownDownloadsFolder(ZTString& out) {
    HMODULE shell = LoadLibraryW(u"Shell32.dll");
    if (!shell) return false;
    using Lookup = HRESULT (*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    bool found = false;
    if (const auto lookup = w32c::ProcAs<Lookup>(GetProcAddress(shell, "SHGetKnownFolderPath"))) {
        PWSTR path = nullptr;
        if (SUCCEEDED(lookup(FOLDERID_Downloads, KF_FLAG_DEFAULT, nullptr, &path)) && path) {
            out.AssignZeroTerminated(path, 0x7FFFFFFF);
            found = true;
        }
        // The shell allocated the text, so it is released with the matching call; a null pointer
        // is accepted. The copy into out has been made by now, and the library is unloaded only
        // after its last use.
        CoTaskMemFree(path);
    }
    FreeLibrary(shell);
    return found;
}

// Atomic, so that installing the function and calling SetUserDataRoot may happen on different
// threads.
std::atomic<ZTUserDataRootRegistrar> gUserDataRootRegistrar{nullptr};

} // namespace

namespace {

// The real path of an existing Unix path, "" when there is none.
std::string RealPath(const std::string& unixPath) {
    // An empty text is answered here and yields the same "" as a path that does not exist. Callers
    // therefore test for empty only.
    if (unixPath.empty()) return std::string();
    std::unique_ptr<char, Legacy::custom_deleter_malloc<char>> real(realpath(unixPath.c_str(), nullptr));
    return real ? std::string(real.get()) : std::string();
}

} // namespace

const char16_t* ToSystemPath(const ZTString& path) noexcept {
    // The search covers the full stored length, while a system call would stop at the first NUL:
    // "C:\a", NUL, "b" would act on "C:\a". The literal lives for the whole program, so its
    // pointer is as usable as the one from GetBuffer.
    if (path.GetView().find(u'\0') != std::u16string_view::npos) return u"<";
    return path.GetBuffer();
}

namespace {

// A path as the host finds it: the real path of its nearest existing ancestor in names, the first
// `existing` of them on disk, then the rest of the names as given.
using SRealForm = ZTSamePathIndex::SForm;

bool HasDrive(std::u16string_view p) {
    // For a text shorter than two units d is NUL and fails the letter test, so p[1] and p[2] are
    // not read out of range. "C:" and "C:\x" have a drive; "C:x", which is relative to the current
    // folder of the drive, does not.
    const char16_t d = p.size() >= 2 ? p[0] : u'\0';
    return ((d >= u'A' && d <= u'Z') || (d >= u'a' && d <= u'z')) && p[1] == u':' &&
           (p.size() == 2 || p[2] == u'\\' || p[2] == u'/');
}

// A ".." or a name of dots and spaces only, which the host would read as a step up.
bool HasClimbingName(std::u16string_view p) {
    size_t start = 0;
    // The bound includes p.size() so that a path ending in a separator is handled as one with an
    // empty last name. Empty names and "." are passed over because they do not move. In "C:\a\..
    // \b" the name ".. " holds only dots and spaces, so the answer is true.
    while (start <= p.size()) {
        size_t end = p.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos) end = p.size();
        const std::u16string_view name = p.substr(start, end - start);
        if (!name.empty() && name != u"." && name.find_first_not_of(u". ") == std::u16string_view::npos) return true;
        start = end + 1;
    }
    return false;
}

// Empty pieces are dropped: "/home//u/" gives "home" and "u", and "/" gives no names at all. Two
// spellings that differ only in slashes thus compare equal.
std::vector<std::string> SplitUnixPath(const std::string& unixPath) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < unixPath.size()) {
        size_t end = unixPath.find('/', start);
        if (end == std::string::npos) end = unixPath.size();
        if (end > start) names.push_back(unixPath.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Tries the whole path first and then drops names from the end until realpath finds something.
// With only /home/u on disk, /home/u/new/x fails twice, leaving "x" and "new" in rest; the form
// becomes home, u, new, x with existing = 2. If realpath changes the depth by following a link,
// existing counts the names of the resolved path.
std::optional<SRealForm> RealForm(const ZTString& path) {
    if (!HasDrive(path.GetView())) return std::nullopt;
    w32c::ResolvedPath where;
    if (!w32c::ResolvePath(path.GetView(), where) || where.unixPath.empty()) return std::nullopt;
    std::vector<std::string> names = SplitUnixPath(where.unixPath);
    std::vector<std::string> rest;
    for (;;) {
        std::string at;
        for (const std::string& name : names) at += "/" + name;
        // With all names dropped the root itself is tried, which is the last attempt before giving
        // up.
        const std::string real = RealPath(at.empty() ? std::string("/") : at);
        if (!real.empty()) {
            SRealForm form;
            form.names = SplitUnixPath(real);
            form.existing = form.names.size();
            // The names were collected from the last to the first, so they are appended in reverse
            // to restore their order.
            form.names.insert(form.names.end(), rest.rbegin(), rest.rend());
            return form;
        }
        if (names.empty()) return std::nullopt;
        rest.push_back(names.back());
        names.pop_back();
    }
}

// Names on disk are compared as stored; a name not made yet as path texts are, case folded.
bool SameName(const SRealForm& a, const SRealForm& b, size_t i) {
    // Both names are real entries here, and the host may hold "A" and "a" side by side as
    // different files, so case counts. If either is not on disk yet, folding is used: "New" and
    // "new" would be taken for the same place.
    if (i < a.existing && i < b.existing) return a.names[i] == b.names[i];
    return IsSamePathText(ZTString(std::u16string_view(w32c::HostToWide(a.names[i]))),
                          ZTString(std::u16string_view(w32c::HostToWide(b.names[i]))));
}

// The first `count` names of both forms are the same.
bool SameHead(const SRealForm& a, const SRealForm& b, size_t count) {
    // count must not exceed the number of names in either form. SameForm and IsPathInside compare
    // the sizes first and rely on && to stop before this loop.
    for (size_t i = 0; i < count; ++i) {
        if (!SameName(a, b, i)) return false;
    }
    return true;
}

// Both forms name one place: as many names, each the same.
bool SameForm(const SRealForm& a, const SRealForm& b) {
    return a.names.size() == b.names.size() && SameHead(a, b, a.names.size());
}

} // namespace

bool ResolvesToSamePath(const ZTString& a, const ZTString& b) {
    // The text comparison comes first because it is cheap and settles equal spellings without
    // touching the disk. It also lets paths without a drive match, which have no real form.
    if (IsSamePathText(a, b)) return true;
    if (!HasDrive(a.GetView()) || !HasDrive(b.GetView())) return false;
    // Both forms must exist: two paths that cannot be resolved are not taken as the same place
    // just because both failed.
    const auto x = RealForm(a);
    const auto y = RealForm(b);
    return x && y && SameForm(*x, *y);
}

// Does the costly disk work once and stores the result in the entry, so later lookups compare
// stored forms only. The form shows the disk at that moment; a link or folder changed afterwards
// is not noticed. Without a real form the entry can be found by its text alone.
ZTSamePathIndex::SEntry ZTSamePathIndex::Resolve(const ZTString& path) {
    SEntry entry;
    entry.text = path;
    entry.textKey = FoldedCopy(path.GetView());
    entry.form = RealForm(path);
    if (entry.form) {
        for (const std::string& name : entry.form->names) {
            // The separator before each name keeps the borders apart: "ab", "c" gives "/ab/c" and
            // "a", "bc" gives "/a/bc". Folding makes the key coarser than SameForm, so equal forms
            // always share a key.
            entry.formKey += u'/';
            entry.formKey += FoldedCopy(w32c::HostToWide(name));
        }
    }
    return entry;
}

// The keys only narrow down the candidates, and each is then checked with the exact comparison,
// since names on disk that differ in case share a formKey but are different places. If the text
// matches entry 5 and the form matches entry 2, the value of entry 2 is returned.
size_t ZTSamePathIndex::FindEntry(const SEntry& probe) const {
    // The first of all matches, as a walk in the order of adding would give it.
    size_t first = kNone;
    if (const auto t = m_byText.find(probe.textKey); t != m_byText.end()) {
        for (size_t i : t->second)
            if (i < first && IsSamePathText(m_entries[i].text, probe.text)) first = i;
    }
    if (probe.form) {
        if (const auto f = m_byForm.find(probe.formKey); f != m_byForm.end()) {
            for (size_t i : f->second)
                if (i < first && SameForm(*m_entries[i].form, *probe.form)) first = i;
        }
    }
    return first == kNone ? kNone : m_entries[first].value;
}

// The two maps hold positions in m_entries, so the entry has to go to exactly the position taken
// at the top, and entries must not be removed or reordered. The keys are read before the entry is
// moved away.
void ZTSamePathIndex::Insert(SEntry entry) {
    const size_t at = m_entries.size();
    m_byText[entry.textKey].push_back(at);
    if (entry.form) m_byForm[entry.formKey].push_back(at);
    m_entries.push_back(std::move(entry));
}

size_t ZTSamePathIndex::Find(const ZTString& path) const { return FindEntry(Resolve(path)); }

void ZTSamePathIndex::Add(const ZTString& path, size_t value) {
    SEntry entry = Resolve(path);
    // kNone must not be stored as a value, since Find would then report a path that was added as
    // not found.
    entry.value = value;
    Insert(std::move(entry));
}

size_t ZTSamePathIndex::FindOrAdd(const ZTString& path, size_t value) {
    SEntry entry = Resolve(path);
    // The same resolved entry serves both the search and the insertion, so the disk is asked once
    // even when the path is new. When a match exists, the given value is dropped.
    const size_t found = FindEntry(entry);
    if (found != kNone) return found;
    entry.value = value;
    Insert(std::move(entry));
    return value;
}

namespace {

// RealForm of the folder that holds the path's last name, then that name as given: a link there is the
// entry itself, not the place it leads to.
std::optional<SRealForm> HolderRealForm(const ZTString& path) {
    w32c::ResolvedPath where;
    // A root, or a path without a separate holder and name, has no last name to keep apart, so the
    // path is resolved as a whole.
    if (!HasDrive(path.GetView()) || !w32c::ResolvePath(path.GetView(), where) || where.isRoot ||
        where.parentPath.empty() || where.lastName.empty())
        return RealForm(path);
    // ResolvePath gives the holder as a host path, while RealForm takes a path with a drive, so it
    // is converted back first.
    auto form = RealForm(ZTString(std::u16string_view(w32c::ToWindowsPath(where.parentPath))));
    // existing is not raised for this name, so SameName compares it case folded even when the
    // entry is on disk.
    if (form) form->names.push_back(where.lastName);
    return form;
}

} // namespace

bool IsPathInside(const ZTString& path, const ZTString& folder) noexcept {
    try {
        if (!IsPathTextInside(path, folder)) {
            // Only the path is checked: once resolved, a ".." would be gone and a path that climbs
            // could look like a plain one.
            if (HasClimbingName(path.GetView())) return false;
            const auto p = HolderRealForm(path);
            const auto f = RealForm(folder);
            // The strict comparison means that a folder is not inside itself. For home, u, a
            // against home, u the sizes are 3 and 2, and the first two names must match.
            return p && f && p->names.size() > f->names.size() && SameHead(*p, *f, f->names.size());
        }
        w32c::ResolvedPath where;
        // When the holder is not on disk there is no real path to compare, so the answer from the
        // text stands.
        if (!w32c::ResolvePath(path.GetView(), where) || !where.parentExists || where.parentPath.empty()) return true;
        const std::string parent = RealPath(where.parentPath);
        const std::string base = RealPath(w32c::ToUnixPath(folder.GetView(), false));
        if (parent.empty() || base.empty()) return false;
        const std::string real = parent == "/" ? "/" + where.lastName : parent + "/" + where.lastName;
        // The unit after the base must be a separator, or a sibling with a longer name would pass.
        // With base "/home/u" (7 units), "/home/u/a" has "/" at index 7 and is inside, while
        // "/home/ux/a" has "x" there and is not.
        return real.size() > base.size() + 1 && real.compare(0, base.size(), base) == 0 &&
               (base == "/" || real[base.size()] == '/');
    } catch (const std::exception&) {
        // A path the host cannot take (too long, not convertible) is inside nothing.
        return false;
    }
}

bool PathExists(const ZTString& path) noexcept {
    // Being there needs the look-up alone, not the stored attributes the attribute call reads too: a search
    // asks this of every entry.
    try {
        w32c::ResolvedPath where;
        // Goes through W, so a text holding a NUL is looked up as the invalid name and not as the
        // part before the NUL.
        if (!w32c::ResolvePath(std::u16string_view(W(path)), where)) return false;
        if (!where.exists) {
            // Callers may read GetLastError after a false, so the code tells a missing file from a
            // missing folder on the way to it.
            SetLastError(where.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
            return false;
        }
        // A name found in its folder's listing may still not be reachable (too long, a folder not
        // searchable): the attribute call's own look at it decides then.
        struct stat status;
        if (!where.statusKnown && lstat(where.unixPath.c_str(), &status) != 0) return w32c::FailWithErrno();
        return true;
    } catch (const std::exception&) {
        // A path the host cannot take names nothing here.
        return false;
    }
}

bool IsLinkPath(const ZTString& path) noexcept {
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsSpeltAsStored(const ZTString& path) noexcept {
    try {
        w32c::ResolvedPath where;
        if (!w32c::ResolvePath(path.GetView(), where) || !where.exists || where.lastName.empty()) return false;
        const std::string& host = where.unixPath;
        // unixPath ends in the name the look-up found and lastName is the name as asked for. A
        // file stored as "Readme" and asked for as "README" exists but differs here. The "/" test
        // makes sure a whole name was compared and not the tail of a longer one: "b.txt" must not
        // match "ab.txt".
        return host.size() > where.lastName.size() &&
               host.compare(host.size() - where.lastName.size(), where.lastName.size(), where.lastName) == 0 &&
               host[host.size() - where.lastName.size() - 1] == '/';
    } catch (const std::exception&) {
        // A path the host cannot take names no entry.
        return false;
    }
}

bool IsFolder(const ZTString& path) {
    const DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) ThrowFile(303, path);
    return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int32_t GetDriveType(const ZTString& path) {
    switch (GetDriveTypeW(W(path))) {
    case DRIVE_NO_ROOT_DIR: Throw(303);
    case DRIVE_REMOVABLE: return 2;
    case DRIVE_FIXED: return 3;
    default: return 1;
    }
}

uint64_t GetFileSizeOfPath(const ZTString& path) {
    const DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) ThrowFile(201, path);
    if (a & FILE_ATTRIBUTE_DIRECTORY) return 0;
    SHandleCloser file{CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) ThrowFile(103, path);
    LARGE_INTEGER size;
    // The file was opened, so an unreadable size counts as 0 instead of a failure. A caller cannot
    // tell this from an empty file.
    if (!GetFileSizeEx(file.handle, &size)) return 0;
    return uint64_t(size.QuadPart);
}

uint64_t GetFreeDiskSpace(const ZTString& path) noexcept {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(W(path), &available, nullptr, nullptr)) return 0;
    return available.QuadPart;
}

bool IsFileHidden(const ZTString& path) {
    const DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) ThrowFile(201, path);
    return (a & FILE_ATTRIBUTE_HIDDEN) != 0;
}

bool IsFileReadOnly(const ZTString& path) {
    const DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) ThrowFile(201, path);
    return (a & FILE_ATTRIBUTE_READONLY) != 0;
}

void GetFileTimes(SDateTime& creation, SDateTime& lastAccess, SDateTime& lastWrite, const ZTString& path) {
    if (!PathExists(path)) ThrowFile(201, path);
    // The backup flag is what allows a folder to be opened, so the times of folders can be read
    // too.
    SHandleCloser file{CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) ThrowFile(103, path);
    FILETIME c, a, w;
    if (!GetFileTime(file.handle, &c, &a, &w)) Throw(2);
    SDateTime cc, aa, ww;
    if (!LocalFromFileTime(cc, c) || !LocalFromFileTime(aa, a) || !LocalFromFileTime(ww, w)) Throw(2);
    // Assigned only after all three conversions succeeded, so an exception leaves the caller's
    // values as they were.
    creation = cc;
    lastAccess = aa;
    lastWrite = ww;
}

void GetSpecialFolderPath(ZTString& out, int32_t kind) {
    switch (kind) {
    case kSpecialFolderProgramFile: ModuleFilePath(out); return;
    case kSpecialFolderResource:
        // The stand-in setting: another folder of packages (a host path), e.g. one re-packed for a test.
        if (const char* folder = std::getenv("QUILVANE_RESOURCE_FOLDER"); folder && *folder) {
            out = ZTString(std::u16string_view(w32c::ToWindowsPath(folder)));
            return;
        }
        [[fallthrough]];
    case kSpecialFolderProgram:
    case kSpecialFolderProgramAlias: {
        // For a program at C:\app\x.exe the parent is C:\app; only the resource kind, which may
        // have fallen through from above, adds a name and gives C:\app\resource.
        ZTString file, folder;
        ModuleFilePath(file);
        GetParentPath(folder, file);
        if (kind == kSpecialFolderResource) AppendPath(folder, ZTString("resource"));
        out = std::move(folder);
        return;
    }
    case kSpecialFolderTemporary: {
        WCHAR temp[kBufferUnits];
        const DWORD n = GetTempPathW(kBufferUnits, temp);
        // Unlike the module path, a failure here does not throw: out keeps its old text.
        if (n == 0 || n >= kBufferUnits) return;
        AssignUnits(out, temp, n);
        // A copy is passed because out is also the target. If no long form is available, out keeps
        // the path as the system gave it, which may hold short names.
        GetLongPathForm(out, ZTString(out));
        return;
    }
    case kSpecialFolderSystemDrive: {
        WCHAR windows[kBufferUnits];
        const UINT n = GetWindowsDirectoryW(windows, kBufferUnits);
        if (n == 0 || n >= kBufferUnits) Throw(2);
        ZTString folder;
        AssignUnits(folder, windows, n);
        GetRootPath(out, folder);
        return;
    }
    case kSpecialFolderRoamingAppData: ShellFolder(out, CSIDL_APPDATA); return;
    case kSpecialFolderDocuments:
    case kSpecialFolderDocumentsAlias: ShellFolder(out, CSIDL_PERSONAL); return;
    case kSpecialFolderDesktop: ShellFolder(out, CSIDL_DESKTOPDIRECTORY); return;
    case kSpecialFolderCommonAppData: ShellFolder(out, CSIDL_COMMON_APPDATA); return;
    case kSpecialFolderCommonDocuments: ShellFolder(out, CSIDL_COMMON_DOCUMENTS); return;
    case kSpecialFolderDownloads: {
        ZTString downloads;
        // Without a known folder, "Downloads" below the documents is used. A failure to create it
        // is swallowed, so the path returned need not exist.
        if (!KnownDownloadsFolder(downloads)) {
            GetSpecialFolderPath(downloads, kSpecialFolderDocuments);
            AppendPath(downloads, ZTString("Downloads"));
            try {
                CreateFolderTree(downloads);
            } catch (const ZTException&) {
            }
        }
        out = std::move(downloads);
        return;
    }
    default: return;
    }
}

void CreateFolder(const ZTString& path) {
    const DWORD a = Attributes(path);
    if (a != INVALID_FILE_ATTRIBUTES) {
        if (a & FILE_ATTRIBUTE_DIRECTORY) return;
        ThrowFile(200, path);
    }
    if (CreateDirectoryW(W(path), nullptr)) return;
    // The codes matter to callers: CreateFolderTree reads 300 as a folder that someone else made
    // between the check above and the call.
    switch (GetLastError()) {
    case ERROR_PATH_NOT_FOUND: Throw(301);
    case ERROR_FILENAME_EXCED_RANGE: Throw(303);
    case ERROR_ALREADY_EXISTS: Throw(300);
    default: Throw(1);
    }
}

void CreateFolderTree(const ZTString& path) {
    // A root ends the recursion, and so does the first folder that exists. For C:\a\b\c with only
    // C:\a present, the calls go up to C:\a and then create b and c on the way back. A path
    // without a backslash has no parent, and GetParentPath throws 303.
    if (IsRootPath(path)) return;
    const DWORD a = Attributes(path);
    if (a != INVALID_FILE_ATTRIBUTES) {
        if (a & FILE_ATTRIBUTE_DIRECTORY) return;
        ThrowFile(200, path);
    }
    ZTString parent;
    GetParentPath(parent, path);
    CreateFolderTree(parent);
    try {
        CreateFolder(path);
    } catch (const ZTException& e) {
        // Made meanwhile by another thread or process: the tree stands as wanted.
        if (e.GetCode() != 300 || !IsFolder(path)) throw;
    }
}

uint32_t DeleteFile(const ZTString& path) {
    const DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) ThrowFile(201, path);
    if (a & FILE_ATTRIBUTE_DIRECTORY) ThrowFile(203, path);
    return DeleteFileW(W(path)) ? kPathRemoved : FailureCode();
}

uint32_t RemoveFolder(const ZTString& path) {
    const DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) ThrowFile(301, path);
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) ThrowFile(303, path);
    return RemoveDirectoryW(W(path)) ? kPathRemoved : FailureCode();
}

namespace {

// Returns the raw result, 0 for success, because the overload with a turn has to tell a cancelled
// operation from a failed one. The flags ask for the recycle bin and suppress questions, progress
// and error windows, so failures show only in the result.
int RecycleOperation(const ZTString& path) {
    // A list of paths ends with an empty one.
    std::u16string list(path.GetView());
    list.push_back(0);
    list.push_back(0);
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    return SHFileOperationW(&operation);
}

bool RecyclePath(const ZTString& path) { return RecycleOperation(path) == 0; }

void CheckRecycledFolder(const ZTString& path) {
    const DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) ThrowFile(301, path);
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) ThrowFile(303, path);
}

void SetAttributeBit(const ZTString& path, DWORD bit, bool on) {
    const DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) ThrowFile(201, path);
    // Nothing is written when the bit already stands as wanted, so a path whose attributes may not
    // be changed still passes if no change is needed.
    if (((a & bit) != 0) == on) return;
    // The folder and link bits describe what the entry is and cannot be set through this call, so
    // they are removed before writing. If clearing the read-only bit leaves nothing,
    // FILE_ATTRIBUTE_NORMAL is passed, which is the Win32 way to say no attributes.
    DWORD wanted = (on ? (a | bit) : (a & ~bit)) & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileAttributesW(W(path), wanted)) Throw(1);
}

} // namespace

void RecycleFile(const ZTString& path) {
    const DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) ThrowFile(201, path);
    if (a & FILE_ATTRIBUTE_DIRECTORY) ThrowFile(203, path);
    if (!RecyclePath(path)) ThrowFile(2, path);
}

void RecycleFolder(const ZTString& path) {
    CheckRecycledFolder(path);
    if (!RecyclePath(path)) ThrowFile(2, path);
}

bool RecycleFolder(const ZTString& path, const std::function<bool()>& turn) {
    CheckRecycledFolder(path);
    // A turn that throws stops the operation as a false does, so that it takes its copy back out of the bin;
    // the exception goes on from here.
    std::exception_ptr thrown;
    int result = 0;
    {
        // The turn is in force only while this object lives, so the block ends before the
        // exception is rethrown. The exception is caught inside the callback so that it does not
        // pass through the shell operation, which would skip its cleanup.
        const w32c::shellops::OperationTurn asked([&turn, &thrown] {
            try {
                return turn();
            } catch (...) {
                thrown = std::current_exception();
                return false;
            }
        });
        result = RecycleOperation(path);
    }
    // Tested before the result, because a turn that threw also returned false and would otherwise
    // be reported as an ordinary cancellation.
    if (thrown) std::rethrow_exception(thrown);
    if (result == int(ERROR_CANCELLED)) return false;
    if (result != 0) ThrowFile(2, path);
    return true;
}

void SetFileHidden(const ZTString& path, bool on) { SetAttributeBit(path, FILE_ATTRIBUTE_HIDDEN, on); }

void SetFileReadOnly(const ZTString& path, bool on) { SetAttributeBit(path, FILE_ATTRIBUTE_READONLY, on); }

void SetFileTimes(const ZTString& path, const SDateTime& creation, const SDateTime& lastAccess,
                  const SDateTime& lastWrite) {
    FILETIME c, a, w;
    // All three times are converted before the path is looked at, so one bad date changes nothing
    // on disk. On a folder, too, the access and write times must be valid although they are not
    // used.
    if (!FileTimeFromLocal(c, creation) || !FileTimeFromLocal(a, lastAccess) || !FileTimeFromLocal(w, lastWrite))
        Throw(2);
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) ThrowFile(201, path);
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    SHandleCloser file{CreateFileW(W(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) ThrowFile(103, path);
    // A null time tells the call to leave that value alone.
    const BOOL done = folder ? SetFileTime(file.handle, &c, nullptr, nullptr) : SetFileTime(file.handle, &c, &a, &w);
    if (!done) Throw(2);
}

namespace {

// Shared by RenameFile and ReplaceFile, which differ only in whether a file at the new path is
// accepted. A folder there is refused in both cases. The roots are compared by the place they lead
// to, so "c:\" and "C:\" count as one volume.
void MoveOnVolume(const ZTString& newPath, const ZTString& oldPath, bool replace) {
    const DWORD a = Attributes(oldPath);
    if (a == INVALID_FILE_ATTRIBUTES) ThrowFile(303, oldPath);
    if (a & FILE_ATTRIBUTE_DIRECTORY) Throw(2);
    const DWORD b = Attributes(newPath);
    if (b != INVALID_FILE_ATTRIBUTES && (!replace || (b & FILE_ATTRIBUTE_DIRECTORY))) Throw(2);
    ZTString oldRoot, newRoot;
    GetRootPath(oldRoot, oldPath);
    GetRootPath(newRoot, newPath);
    if (!ResolvesToSamePath(oldRoot, newRoot)) Throw(2);
    // Without the replace flag the move itself refuses a file that appeared since the check.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    // If a file appeared after the check, a rename reports 2, the same code the check gives; other
    // refusals report 1. The last error is read before anything else can change it.
    if (!MoveFileExW(W(oldPath), W(newPath), flags)) Throw(GetLastError() == ERROR_ALREADY_EXISTS && !replace ? 2 : 1);
}

} // namespace

void RenameFile(const ZTString& newPath, const ZTString& oldPath) { MoveOnVolume(newPath, oldPath, false); }

void ReplaceFile(const ZTString& newPath, const ZTString& oldPath) { MoveOnVolume(newPath, oldPath, true); }

// Only the checks on the two paths throw. After them each failed step simply returns and the
// target keeps the access list it had, so a caller cannot learn from this function whether the
// list was copied.
void CopyFileSecurity(const ZTString& target, const ZTString& source) {
    const DWORD targetAttributes = Attributes(target);
    if (targetAttributes == INVALID_FILE_ATTRIBUTES) ThrowFile(303, target);
    const DWORD sourceAttributes = Attributes(source);
    if (sourceAttributes == INVALID_FILE_ATTRIBUTES) ThrowFile(303, source);
    if ((targetAttributes | sourceAttributes) & FILE_ATTRIBUTE_DIRECTORY) Throw(2);

    DWORD needed = 0;
    // The first call passes no buffer and is expected to fail; it only reports the size needed. If
    // that stays 0 there is nothing to copy.
    GetFileSecurityW(W(source), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0) return;
    std::shared_ptr<SECURITY_DESCRIPTOR> descriptor(static_cast<SECURITY_DESCRIPTOR*>(std::malloc(needed)),
                                                    Legacy::custom_deleter_malloc<SECURITY_DESCRIPTOR>());
    if (!descriptor) return;
    if (!GetFileSecurityW(W(source), DACL_SECURITY_INFORMATION, descriptor.get(), needed, &needed)) return;
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor.get(), &present, &list, &defaulted) || !present || !list) return;
    ACL_SIZE_INFORMATION size = {};
    if (!GetAclInformation(list, &size, sizeof size, AclSizeInformation)) return;
    // Used and free bytes together are the full length of the list, which is also the length its
    // header records, so the copy and its header agree.
    const DWORD bytes = size.AclBytesInUse + size.AclBytesFree;
    if (bytes < sizeof(ACL)) return;
    std::shared_ptr<ACL> copy(static_cast<ACL*>(std::malloc(bytes)), Legacy::custom_deleter_malloc<ACL>());
    if (!copy) return;
    std::memcpy(copy.get(), list, bytes);
    SECURITY_DESCRIPTOR fresh;
    if (!InitializeSecurityDescriptor(&fresh, SECURITY_DESCRIPTOR_REVISION)) return;
    // The descriptor stores the pointer and not the list itself, so copy must stay alive until
    // SetFileSecurityW has returned.
    if (!SetSecurityDescriptorDacl(&fresh, TRUE, copy.get(), FALSE)) return;
    SetFileSecurityW(W(target), DACL_SECURITY_INFORMATION, &fresh);
}

void CopyPlatformAttributes(const ZTString& target, const ZTString& source) {
    const std::string from = w32c::ToUnixPath(source.GetView(), false), to = w32c::ToUnixPath(target.GetView(), false);
    if (from.empty()) ThrowFile(303, source);
    if (to.empty()) ThrowFile(303, target);
    struct stat sourceStatus, targetStatus;
    // The source is read with stat, so a link gives the mode of the file it leads to. The target
    // uses lstat, so that a link there is seen as a link.
    if (stat(from.c_str(), &sourceStatus) != 0) ThrowFile(303, source);
    if (lstat(to.c_str(), &targetStatus) != 0) ThrowFile(303, target);
    // A link at the target keeps its own mode and passes nothing on to what it points at.
    if (S_ISLNK(targetStatus.st_mode)) return;
    // The mask keeps the permission, set-id and sticky bits and removes the file type that st_mode
    // also holds.
    if (chmod(to.c_str(), sourceStatus.st_mode & 07777) != 0) Throw(1);
}

void FormatNumberedName(ZTString& out, const ZTString& title, uint32_t n, const ZTString& ext) {
    // A separate format for an empty ext avoids a trailing dot. With title "a" and n = 26 the
    // results are "a_1A" and "a_1A.txt".
    if (ext.GetLength() == 0)
        ZTString::Format(out, ZTString("%s_%X"), title, n);
    else
        ZTString::Format(out, ZTString("%s_%X.%s"), title, n, ext);
}

// Only finds a free path and creates no file at it, so the caller does that itself. A title that
// is no single file name is refused by AppendChildName on the first round, after a missing folder
// has already been made.
void MakeUniquePath(ZTString& out, const ZTString& folder, const ZTString& title, const ZTString& ext) {
    const DWORD a = Attributes(folder);
    const bool created = a == INVALID_FILE_ATTRIBUTES;
    if (created) {
        CreateFolderTree(folder);
    } else if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
        ThrowFile(303, folder);
    }
    ZTString name;
    for (uint32_t n = 0; n <= 0xFFFFFFu; ++n) {
        FormatNumberedName(name, title, n, ext);
        ZTString candidate(folder);
        AppendChildName(candidate, name);
        // A folder made just now is taken as empty, so the first candidate, with n = 0, is used
        // without asking the disk.
        if (created || !PathExists(candidate)) {
            out = std::move(candidate);
            return;
        }
    }
    ThrowFile(200, folder);
}

void MakeUniqueName(ZTString& out, const ZTString& folder, const ZTString& title) {
    MakeUniquePath(out, folder, title, ZTString());
}

void MakeUniqueSiblingPath(ZTString& out, const ZTString& path) {
    ZTString folder, title;
    GetParentPath(folder, path);
    GetFileTitle(title, path);
    // For C:\d\a.txt the candidates are C:\d\a_0, C:\d\a_1 and so on; the old extension is
    // dropped.
    MakeUniquePath(out, folder, title, ZTString());
}

void GetVolumeWorkFolder(ZTString& out, const ZTString& volumeRoot, const ZTString& name) {
    if (!IsRootPath(volumeRoot)) ThrowFile(303, volumeRoot);
    ZTString temp, tempRoot, base;
    GetSpecialFolderPath(temp, kSpecialFolderTemporary);
    bool onTemporaryVolume = false;
    try {
        // A temporary path without a usable root throws here. It then counts as lying on another
        // volume and the work folder goes below the given root.
        GetRootPath(tempRoot, temp);
        ZTString givenRoot;
        GetRootPath(givenRoot, volumeRoot);
        onTemporaryVolume = IsSamePathText(tempRoot, givenRoot);
    } catch (const ZTFileException&) {
    }
    // The temporary folder is preferred on its own volume; on another volume the root is used, so
    // that the work folder lies on the volume asked for.
    base = onTemporaryVolume ? temp : volumeRoot;
    const DWORD a = Attributes(base);
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) ThrowFile(200, base);
    ZTString folder(base);
    AppendPath(folder, ZTString("2V709IR9-7475-45uz-8EDI-0D6212635299"));
    AppendPath(folder, name);
    CreateFolderTree(folder);
    out = std::move(folder);
}

std::optional<ZTString> EnsureFolder(const ZTString& base, const ZTString& subPath) {
    if (base.GetLength() == 0) return std::nullopt;
    ZTString path(base);
    if (subPath.GetLength() > 0) AppendPath(path, subPath);
    try {
        CreateFolderTree(path);
        // Returned only if a folder really stands there.
        if (IsFolder(path)) return path;
    } catch (const ZTFileException&) {
    }
    return std::nullopt;
}

void DeleteCommandFile(const ZTString& path) {
    try {
        // The order matters: IsFolder throws for a missing path, so existence is asked first. The
        // extension test limits the deletion to command files, and the result of DeleteFile is
        // ignored.
        if (PathExists(path) && !IsFolder(path) && HasExtension(path, ZTString("qvlcommand"))) DeleteFile(path);
    } catch (const ZTFileException&) {
    }
}

bool GetLongPathForm(ZTString& out, const ZTString& path) {
    // 65536 units take 128 KB, so the buffer is on the heap and not on the stack. For a text that
    // does not fit, the call returns the size it needs, which the test below treats as a failure.
    std::vector<WCHAR> buffer(kLongPathUnits);
    const DWORD n = GetLongPathNameW(W(path), buffer.data(), kLongPathUnits);
    if (n == 0 || n >= kLongPathUnits) return false;
    AssignUnits(out, buffer.data(), n);
    return true;
}

void SetUserDataRootRegistrar(ZTUserDataRootRegistrar registrar) noexcept { gUserDataRootRegistrar = registrar; }

void SetUserDataRoot(const ZTString& name, const ZTString& parent) {
    if (parent.GetLength() == 0) return;
    // Read once into a local, so that the null test and the call use the same pointer even if
    // another thread changes it in between.
    const ZTUserDataRootRegistrar registrar = gUserDataRootRegistrar;
    if (!registrar) Throw(1);
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderDocuments);
    AppendPath(folder, parent);
    AppendPath(folder, name);
    registrar(folder);
}

// FindFirstFileW opens the search and also delivers the first entry. firstPending marks that entry
// as not handed out yet, so Next uses it before asking for another.
struct ZTFilePathEnumerator::SSearch {
    HANDLE handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW found = {};
    bool firstPending = false;
};

ZTFilePathEnumerator::ZTFilePathEnumerator(const ZTString& folder) : m_folder(folder) {
    const DWORD a = Attributes(folder);
    if (a == INVALID_FILE_ATTRIBUTES) ThrowFile(301, folder);
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) ThrowFile(303, folder);
    ZTString pattern(folder);
    AppendPath(pattern, ZTString("*"));
    // A constructor that throws does not run the destructor, so the unique_ptr owns the search
    // until nothing can fail any more. Only then does m_search take it over.
    auto search = std::make_unique<SSearch>();
    search->handle = FindFirstFileW(W(pattern), &search->found);
    if (search->handle == INVALID_HANDLE_VALUE) ThrowFile(303, folder);
    search->firstPending = true;
    m_search = search.release();
}

bool ZTFilePathEnumerator::IsEntryFolder() const noexcept {
    // found is already filled by the constructor, so the answer belongs to an entry of the caller
    // only after Next has returned true. Once the listing has ended it is false.
    return m_search && !m_done && (m_search->found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ZTFilePathEnumerator::IsEntryLink() const noexcept {
    return m_search && !m_done && (m_search->found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

ZTFilePathEnumerator::~ZTFilePathEnumerator() {
    if (m_search) {
        if (m_search->handle != INVALID_HANDLE_VALUE) FindClose(m_search->handle);
        delete m_search;
    }
}

bool ZTFilePathEnumerator::Next(ZTString& out) {
    if (m_done || !m_search) return false;
    for (;;) {
        if (m_search->firstPending) {
            m_search->firstPending = false;
        } else if (!FindNextFileW(m_search->handle, &m_search->found)) {
            m_done = true;
            return false;
        }
        ZTString name;
        name.AssignZeroTerminated(m_search->found.cFileName, MAX_PATH);
        if (IsSamePathText(name, ZTString(".")) || IsSamePathText(name, ZTString(".."))) continue;
        ZTString path(m_folder);
        AppendPath(path, name);
        // out is assigned only for a real entry, so it keeps the last path when Next returns
        // false.
        out = std::move(path);
        return true;
    }
}

ZTVolumeEnumerator::ZTVolumeEnumerator() {
    const DWORD mask = GetLogicalDrives();
    // A mask of 0 leaves m_drives empty, and Next then reports the end at once.
    if (mask != 0) m_drives = SDrives{mask, 0};
}

ZTVolumeEnumerator::~ZTVolumeEnumerator() = default;

bool ZTVolumeEnumerator::Next(ZTString& out) {
    if (m_done || !m_drives) {
        m_done = true;
        return false;
    }
    while (m_drives->next < 26) {
        // Moves on before the test, so that the next call starts after the drive just returned.
        // Bit 0 stands for drive A: a mask of 12 has bits 2 and 3 set and gives "c:\" and then
        // "d:\".
        const int32_t bit = m_drives->next++;
        if (m_drives->mask & (1u << bit)) {
            const char16_t root[3] = {char16_t(u'a' + bit), u':', u'\\'};
            // The array has no terminating NUL, so the length is passed explicitly.
            out.Assign(root, 3);
            return true;
        }
    }
    m_done = true;
    return false;
}

} // namespace Zantor
