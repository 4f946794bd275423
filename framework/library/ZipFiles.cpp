/*
 * Wraps Win32 file and folder calls so that most failures surface as a ZTFileException carrying a
 * code and the path. File owns one handle from constructor to destructor, and its reads, writes
 * and seeks share that handle's single file position. The path functions work on
 * backslash-separated text, and several build on each other: CreateFolderTree climbs with
 * GetParentPath until a root stops it, and MakeRelativePath compares GetRootPath results before it
 * compares components.
 */
#include "framework/library/ZipFiles.h"

#include <algorithm>

#include "framework/foundation/ZTCaseFold.h"
#include "framework/foundation/ZTException.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Time.h"

namespace Zantor::zipfiles {

namespace {

[[noreturn]] void Fail(int16_t code, const ZTString& path) { throw ZTFileException(code, "", 0, "", path); }

LPCWSTR W(const ZTString& s) { return reinterpret_cast<LPCWSTR>(s.GetBuffer()); }

// The parts are views into path's text, so they must not outlive it. "C:\a\b" gives "C:", "a",
// "b"; adjacent backslashes give empty parts.
std::vector<std::u16string_view> Components(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t sep = path.find(u'\\', start);
        if (sep == std::u16string_view::npos) {
            parts.push_back(path.substr(start));
            return parts;
        }
        parts.push_back(path.substr(start, sep - start));
        start = sep + 1;
    }
}

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// A bare "C:" counts as well as "C:\", because GetParentPath turns "C:\a" into "C:" and
// CreateFolderTree's recursion has to stop there. "\\server" and "\\server\" are roots too, while
// "\\server\share" is not.
bool IsRootPath(std::u16string_view p) {
    if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == u':') return p.size() == 2 || (p.size() == 3 && p[2] == u'\\');
    if (p.size() > 2 && p[0] == u'\\' && p[1] == u'\\') {
        const size_t sep = p.find(u'\\', 2);
        return sep == std::u16string_view::npos || sep == p.size() - 1;
    }
    return false;
}

} // namespace

// An access other than 1, 2 or 3 opens the file with no read or write right. Only access 1 shares
// the file; the other modes keep further opens out while the handle lives.
File::File(const ZTString& path, int creation, int access) : m_handle(INVALID_HANDLE_VALUE), m_path(path) {
    DWORD disposition = OPEN_ALWAYS;
    if (creation == 1) disposition = CREATE_NEW;
    else if (creation == 2) disposition = OPEN_EXISTING;
    else if (creation == 4) disposition = CREATE_ALWAYS;
    DWORD desired = 0;
    DWORD share = 0;
    if (access == 1) {
        desired = GENERIC_READ;
        share = FILE_SHARE_READ;
    } else if (access == 2) {
        desired = GENERIC_WRITE;
    } else if (access == 3) {
        desired = GENERIC_READ | GENERIC_WRITE;
    }
    m_handle = CreateFileW(W(path), desired, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) Fail(103, path);
}

File::~File() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
}

void File::Write(const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        // The Win32 calls take a 32-bit count, so larger buffers go in pieces of at most 1 GiB.
        const DWORD chunk = DWORD(std::min<size_t>(count, 0x40000000));
        DWORD done = 0;
        // A write that succeeds but stores fewer bytes than asked counts as a failure too. Pieces
        // written before it stay in the file.
        if (!WriteFile(m_handle, p, chunk, &done, nullptr) || done != chunk) Fail(101, m_path);
        p += chunk;
        count -= chunk;
    }
}

// A short result from one ReadFile call does not end the loop; only zero bytes read marks the end
// of the file. A total below count therefore means that the end was reached.
size_t File::ReadSome(void* buffer, size_t count) {
    auto* p = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    while (total < count) {
        const DWORD chunk = DWORD(std::min<size_t>(count - total, 0x40000000));
        DWORD done = 0;
        if (!ReadFile(m_handle, p + total, chunk, &done, nullptr)) Fail(100, m_path);
        if (done == 0) break;
        total += done;
    }
    return total;
}

void File::Read(void* buffer, size_t count) {
    if (ReadSome(buffer, count) != count) Fail(100, m_path);
}

void File::Seek(int64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = position;
    // Negative positions are refused before the system call. A position past the end is not
    // checked against the size.
    if (position < 0 || !SetFilePointerEx(m_handle, to, nullptr, FILE_BEGIN)) Fail(102, m_path);
}

int64_t File::GetPosition() const {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER now;
    // Moving by zero from the current position changes nothing and reports where the pointer
    // stands.
    if (!SetFilePointerEx(m_handle, zero, &now, FILE_CURRENT)) Fail(102, m_path);
    return now.QuadPart;
}

int64_t File::GetSize() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_handle, &size)) Fail(102, m_path);
    return size.QuadPart;
}

void File::SetSize(int64_t size) {
    // SetEndOfFile cuts or extends the file at the current position, so the pointer goes to size
    // first and returns afterwards. After a cut the restored position may lie past the new end.
    const int64_t keep = GetPosition();
    Seek(size);
    if (!SetEndOfFile(m_handle)) Fail(102, m_path);
    Seek(keep);
}

bool PathExists(const ZTString& path) { return GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const ZTString& path) {
    const DWORD attributes = GetFileAttributesW(W(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int64_t GetFileSize(const ZTString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) Fail(201, path);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
    // The high half is widened before the shift; shifting the 32-bit value by 32 would be
    // undefined.
    return int64_t((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

void GetDosCreationTime(const ZTString& path, uint16_t& time, uint16_t& date) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) Fail(201, path);
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&data.ftCreationTime, &local) || !FileTimeToSystemTime(&local, &st)) {
        throw ZTException(2, "", 0, "");
    }
    // DOS dates count years from 1980, so earlier ones become day 1 of month 1, packed as 33.
    if (st.wYear < 1980) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    // The year has seven bits, and 1980 + 127 = 2107 is the last that fits. Only the year is
    // clamped; month, day and time stay.
    if (st.wYear > 2107) st.wYear = 2107;
    // Hours start at bit 11, minutes at bit 5, and seconds are kept in steps of two: 13:45:30
    // gives 26624 + 1440 + 15 = 28079.
    time = uint16_t(st.wHour * 2048 + st.wMinute * 32 + st.wSecond / 2);
    date = uint16_t((st.wYear - 1980) * 512 + st.wMonth * 32 + st.wDay);
}

void CreateFolderTree(const ZTString& path) {
    if (IsRootPath(path.GetView())) return;
    const DWORD attributes = GetFileAttributesW(W(path));
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) Fail(200, path);
        return;
    }
    // Parents come first, since CreateDirectoryW makes only the last folder of a path.
    CreateFolderTree(GetParentPath(path));
    // If something else created the folder after the check above, the call fails but the goal is
    // met, so an existing folder counts as success.
    if (!CreateDirectoryW(W(path), nullptr) && !IsFolder(path)) {
        if (PathExists(path)) Fail(200, path);
        throw ZTException(1, "", 0, "");
    }
}

std::vector<ZTString> ListFolder(const ZTString& folder) {
    const DWORD attributes = GetFileAttributesW(W(folder));
    if (attributes == INVALID_FILE_ATTRIBUTES) Fail(301, folder);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) Fail(303, folder);
    ZTString pattern(folder);
    AppendPath(pattern, ZTString("*"));
    std::vector<ZTString> paths;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(W(pattern), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // No match at all means an empty listing; any other error throws.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return paths;
        Fail(303, folder);
    }
    do {
        const std::u16string_view name(reinterpret_cast<const char16_t*>(found.cFileName));
        // In a do-while loop, continue still runs the condition, so the search moves on to the
        // next entry.
        if (name == u"." || name == u"..") continue;
        ZTString full(folder);
        AppendPath(full, ZTString(name));
        paths.push_back(full);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return paths;
}

void DeleteFile(const ZTString& path) { DeleteFileW(W(path)); }

void RemoveFolder(const ZTString& path) { RemoveDirectoryW(W(path)); }

void ReplaceFile(const ZTString& target, const ZTString& source) {
    // Without MOVEFILE_COPY_ALLOWED a file is not moved to another volume, so source should lie on
    // target's volume. Write-through makes the call return only once the move has reached the
    // disk.
    if (!MoveFileExW(W(source), W(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw ZTException(1, "", 0, "");
    }
}

ZTString GetParentPath(const ZTString& path) {
    const std::u16string_view p = path.GetView();
    if (IsRootPath(p) || p.size() < 2) Fail(303, path);
    // Leaving out the last character makes the search pass over a trailing backslash: both
    // "C:\a\b" and "C:\a\b\" give "C:\a".
    const size_t sep = p.substr(0, p.size() - 1).rfind(u'\\');
    if (sep == std::u16string_view::npos) Fail(303, path);
    return ZTString(p.substr(0, sep));
}

ZTString GetRootPath(const ZTString& path) {
    const std::u16string_view p = path.GetView();
    if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == u':') {
        ZTString root(p.substr(0, 2));
        root.Append(u"\\", 1);
        return root;
    }
    if (p.size() > 2 && p[0] == u'\\' && p[1] == u'\\') {
        const size_t sep = p.find(u'\\', 2);
        return ZTString(sep == std::u16string_view::npos ? p : p.substr(0, sep + 1));
    }
    return ZTString();
}

ZTString MakeRelativePath(const ZTString& target, const ZTString& baseFolder) {
    const ZTString targetRoot = GetRootPath(target);
    const ZTString baseRoot = GetRootPath(baseFolder);
    if (IsEmpty(targetRoot) || IsEmpty(baseRoot)) Fail(303, IsEmpty(targetRoot) ? target : baseFolder);
    if (!IsEqualFolded(targetRoot.GetView(), baseRoot.GetView())) return target;
    const auto t = Components(target.GetView());
    const auto b = Components(baseFolder.GetView());
    // Counts the leading components that match, ignoring case. With target "C:\a\c\d" and base
    // "C:\a\b" it stops at 2, after "C:" and "a".
    size_t common = 0;
    while (common < t.size() && common < b.size() && IsEqualFolded(t[common], b[common])) ++common;
    // The first element already covers one step up when base has unmatched parts, so the loop
    // below starts at common + 1. The example above gives "..\c\d".
    std::u16string out = common == b.size() ? u"." : u"..";
    for (size_t i = common + 1; i < b.size(); ++i) out += u"\\..";
    for (size_t i = common; i < t.size(); ++i) {
        out += u'\\';
        out += t[i];
    }
    return ZTString(std::u16string_view(out));
}

ZTString MakeUniqueSiblingPath(const ZTString& path) {
    const ZTString folder = GetParentPath(path);
    // GetParentPath drops the separator, so the name starts one character after the folder's
    // length.
    std::u16string_view name = path.GetView().substr(folder.GetLength() + 1);
    if (!name.empty() && name.back() == u'\\') name.remove_suffix(1);
    const size_t dot = name.rfind(u'.');
    const std::u16string_view title = dot == std::u16string_view::npos ? name : name.substr(0, dot);
    // "C:\d\a.txt" tries "C:\d\a_0", then "a_1" and so on in hexadecimal. The result is only
    // probed, not created.
    for (uint32_t n = 0; n <= 0xFFFFFF; ++n) {
        char digits[16];
        const int len = snprintf(digits, sizeof digits, "_%X", n);
        std::u16string candidateName(title);
        candidateName.append(digits, digits + len);
        ZTString candidate(folder);
        AppendPath(candidate, ZTString(std::u16string_view(candidateName)));
        if (!PathExists(candidate)) return candidate;
    }
    Fail(200, folder);
}

void AppendPath(ZTString& path, const ZTString& component) {
    // An empty path gets no separator, so the component alone becomes the path.
    if (path.GetLength() > 0 && path.GetAt(path.GetLength() - 1) != u'\\') path.Append(u"\\", 1);
    path.Append(component);
}

std::string UnixPathOf(const ZTString& path) {
    w32c::ResolvedPath resolved;
    if (!w32c::ResolvePath(path.GetView(), resolved)) return {};
    return resolved.unixPath;
}

} // namespace Zantor::zipfiles
