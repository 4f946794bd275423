/*
 * Opens C streams and checks access for paths given in narrow or UTF-16 form, going through the
 * Win32 calls rather than straight to the host file system. Narrow paths are first widened, both
 * stream functions then meet in one opener, and its handle is traded for a descriptor that the
 * FILE owns. Failures leave their reason in errno, translated from the thread's last error where a
 * Win32 call refused.
 */
#include "win32compat/kernel/CRuntimeFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Text.h"

namespace {

// The path in UTF-16; false (errno EINVAL) when it does not convert.
bool WidePath(const char* path, std::u16string& wide) {
    if (!path || !*path) {
        errno = path ? ENOENT : EINVAL;
        return false;
    }
    // With length -1 the count includes the terminator, so "ab" gives 3: the string grows to 3 for
    // the conversion, then shrinks to 2 so that its size leaves the terminator out.
    const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (n <= 0) {
        errno = EINVAL;
        return false;
    }
    wide.resize(size_t(n));
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), n);
    wide.resize(size_t(n - 1));
    return true;
}

// Call this straight after the failed Win32 call, since a later one may replace the last error it
// reads.
void SetErrnoFromLastError() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        errno = EACCES;
        break;
    case ERROR_DISK_FULL:
        errno = ENOSPC;
        break;
    default:
        errno = EINVAL;
        break;
    }
}

} // namespace

namespace {

// Mode and share flag are checked before anything is opened, because CREATE_ALWAYS already empties
// an existing file and a bad argument must not cost its contents.
FILE* OpenStream(const char16_t* path, const char* mode, int shflag) {
    if (!mode) {
        errno = EINVAL;
        return nullptr;
    }
    DWORD access = 0, disposition = 0;
    switch (mode[0]) {
    case 'r':
        access = GENERIC_READ;
        disposition = OPEN_EXISTING;
        break;
    case 'w':
        access = GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
        break;
    case 'a':
        access = GENERIC_WRITE;
        disposition = OPEN_ALWAYS;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    // The plus may stand anywhere after the first letter, so "r+b" and "rb+" both ask for reading
    // and writing. The disposition stays with the first letter: "r+" still needs an existing file.
    const bool update = strchr(mode + 1, '+') != nullptr;
    if (update) access = GENERIC_READ | GENERIC_WRITE;
    // The flags name what others are denied, while the share mask names what they keep: _SH_DENYWR
    // leaves them reading only.
    DWORD share = 0;
    switch (shflag) {
    case _SH_DENYRW: share = 0; break;
    case _SH_DENYWR: share = FILE_SHARE_READ; break;
    case _SH_DENYRD: share = FILE_SHARE_WRITE; break;
    case _SH_DENYNO: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    if (!path || !*path) {
        errno = path ? ENOENT : EINVAL;
        return nullptr;
    }
    HANDLE h = CreateFileW(path, access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return nullptr;
    }
    // The stream keeps its own descriptor of the same open file, so the share marks stay with it.
    const int fd = fcntl(w32c::FileDescriptorOf(h), F_DUPFD_CLOEXEC, 0);
    // The handle is done with whether or not the duplication worked, so closing it here covers
    // both paths.
    CloseHandle(h);
    if (fd < 0) {
        errno = EMFILE;
        return nullptr;
    }
    // Rebuilt from what was understood, so "rb+" becomes "r+" and "wt" becomes "w".
    char streamMode[3] = {mode[0], update ? '+' : '\0', '\0'};
    FILE* stream = fdopen(fd, streamMode);
    if (!stream) {
        // A failed fdopen leaves the descriptor with us, and close may overwrite the errno that
        // the caller should see.
        const int saved = errno;
        close(fd);
        errno = saved;
    }
    return stream;
}

} // namespace

FILE* _fsopen(const char* path, const char* mode, int shflag) {
    std::u16string wide;
    if (!WidePath(path, wide)) return nullptr;
    return OpenStream(wide.c_str(), mode, shflag);
}

FILE* _wfsopen(const char16_t* path, const char16_t* mode, int shflag) {
    if (!mode) {
        errno = EINVAL;
        return nullptr;
    }
    // Holds up to seven ASCII characters; the zero fill supplies the terminator, and a longer or
    // non-ASCII mode is refused rather than cut.
    char narrow[8] = {};
    for (size_t i = 0; mode[i]; ++i) {
        if (i + 1 >= sizeof narrow || mode[i] > 0x7F) {
            errno = EINVAL;
            return nullptr;
        }
        narrow[i] = char(mode[i]);
    }
    return OpenStream(path, narrow, shflag);
}

int _access(const char* path, int mode) {
    if (mode & ~6) {
        errno = EINVAL;
        return -1;
    }
    std::u16string wide;
    if (!WidePath(path, wide)) return -1;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        SetErrnoFromLastError();
        return -1;
    }
    // Read-only blocks writing to files, not to folders, so mode 2 or 6 on a read-only folder
    // still answers 0.
    if ((mode & 2) && (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}
