// Folders, deletion, moving and copying, drives and free space.
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "win32compat/kernel/DeleteOnCloseMarks.h"
#include "win32compat/kernel/FilesInternal.h"
#include "win32compat/kernel/LockFiles.h"
#include "win32compat/kernel/Utf.h"

using namespace w32c;

namespace {

// Resolves a path that must exist; false with the last error set.
bool ResolveExisting(LPCWSTR name, ResolvedPath& rp) {
    if (!name) return FailWith(ERROR_INVALID_PARAMETER);
    if (!ResolvePath(WView(name), rp)) return FALSE;
    if (!rp.exists) return FailWith(rp.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return TRUE;
}

bool IsReadOnly(const std::string& path, const struct stat& st) {
    return (AttributesOf(path, -1, st, false) & FILE_ATTRIBUTE_READONLY) != 0;
}

void SyncFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// A side file that is not to take its target's name goes with what was stored for it; false with the last
// error as it was.
bool DropSideFile(int fd, const std::string& side) {
    const DWORD error = GetLastError();
    struct stat made;
    if (fstat(fd, &made) == 0) ForgetStoredInfo(made);
    unlink(side.c_str());
    close(fd);
    return FailWith(error);
}

// Moves a file to another device: a copy that keeps content, attributes, times and permissions, made
// beside the target and synced before it takes the target's name, so that a failure leaves the old
// target whole; then the source goes. A source that cannot be removed leaves the finished target.
bool CopyAcross(const std::string& from, const std::string& to, bool replace) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return FailWithErrno();
    struct stat st;
    fstat(in, &st);
    if (!replace && access(to.c_str(), F_OK) == 0) {
        close(in);
        return FailWith(ERROR_ALREADY_EXISTS);
    }
    std::string side;
    int out = CreateSideFile(to, side);
    if (out < 0) {
        const DWORD err = ErrorFromErrno(errno);
        close(in);
        return FailWith(err);
    }
    StoredInfo info = ReadStoredInfo(from, in, true);
    uint64_t creation = CreationTimeOf(from, in, st);
    bool ok = CopyBytes(in, out);
    if (ok) {
        struct timespec ts[2] = {st.st_atim, st.st_mtim};
        ok = futimens(out, ts) == 0 && fchmod(out, st.st_mode & 07777) == 0;
        if (!ok) FailWithErrno();
    }
    ok = ok && (!info.hasAttributes || WriteStoredAttributes(side, out, info.attributes)) &&
         WriteStoredCreation(side, out, creation);
    if (ok && fsync(out) != 0) ok = FailWithErrno();
    struct stat replaced;
    const bool replacing = replace && lstat(to.c_str(), &replaced) == 0;
    if (ok) {
        const int r = replace ? rename(side.c_str(), to.c_str()) : PlaceSideFile(side, to);
        if (r != 0) ok = errno == EEXIST ? FailWith(ERROR_ALREADY_EXISTS) : FailWithErrno();
    }
    close(in);
    if (!ok) return DropSideFile(out, side);
    if (replacing) ForgetStoredInfo(replaced);
    SettleSideFile(out, to);
    close(out);
    SyncParentFolder(to);
    if (unlink(from.c_str()) != 0) return FailWithErrno();
    ForgetStoredInfo(st);
    return true;
}

} // namespace

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
    if (!pathName) return FailWith(ERROR_INVALID_PARAMETER);
    ResolvedPath rp;
    if (!ResolvePath(WView(pathName), rp)) return FALSE;
    if (rp.exists) return FailWith(ERROR_ALREADY_EXISTS);
    if (!rp.parentExists) return FailWith(ERROR_PATH_NOT_FOUND);
    if (mkdir(rp.unixPath.c_str(), 0777) != 0) return FailWith(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno));
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
    ResolvedPath rp;
    if (!ResolveExisting(pathName, rp)) return FALSE;
    if (rp.isRoot) return FailWith(ERROR_ACCESS_DENIED);
    struct stat lst, st;
    if (lstat(rp.unixPath.c_str(), &lst) != 0) return FailWithErrno();
    if (S_ISLNK(lst.st_mode)) {
        // A link to a folder is removed as the link.
        if (stat(rp.unixPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
        return unlink(rp.unixPath.c_str()) == 0 ? TRUE : FailWithErrno();
    }
    if (!S_ISDIR(lst.st_mode)) return FailWith(ERROR_DIRECTORY);
    if (IsReadOnly(rp.unixPath, lst)) return FailWith(ERROR_ACCESS_DENIED);
    if (DeleteDeniedByOthers(rp.unixPath)) return FailWith(ERROR_SHARING_VIOLATION);
    if (rmdir(rp.unixPath.c_str()) != 0)
        return FailWith(errno == EEXIST || errno == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno));
    ForgetStoredInfo(lst);
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
    ResolvedPath rp;
    if (!ResolveExisting(fileName, rp)) return FALSE;
    struct stat st;
    if (rp.isRoot || lstat(rp.unixPath.c_str(), &st) != 0) return FailWith(ERROR_ACCESS_DENIED);
    if (S_ISDIR(st.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
    if (!S_ISLNK(st.st_mode)) {
        if (IsReadOnly(rp.unixPath, st)) return FailWith(ERROR_ACCESS_DENIED);
        if (DeleteDeniedByOthers(rp.unixPath)) return FailWith(ERROR_SHARING_VIOLATION);
    }
    if (unlink(rp.unixPath.c_str()) != 0) return FailWithErrno();
    ForgetStoredInfo(st);
    return TRUE;
}

BOOL MoveFileW(LPCWSTR existingName, LPCWSTR newName) { return MoveFileExW(existingName, newName, MOVEFILE_COPY_ALLOWED); }

BOOL MoveFileExW(LPCWSTR existingName, LPCWSTR newName, DWORD flags) {
    if (!newName || (flags & MOVEFILE_DELAY_UNTIL_REBOOT)) return FailWith(ERROR_INVALID_PARAMETER);
    ResolvedPath from, to;
    if (!ResolveExisting(existingName, from)) return FALSE;
    if (!ResolvePath(WView(newName), to)) return FALSE;
    if (from.isRoot || to.isRoot) return FailWith(ERROR_ACCESS_DENIED);
    if (!to.parentExists) return FailWith(ERROR_PATH_NOT_FOUND);
    struct stat src;
    if (lstat(from.unixPath.c_str(), &src) != 0) return FailWithErrno();
    const bool srcFolder = S_ISDIR(src.st_mode);
    if (DeleteDeniedByOthers(from.unixPath)) return FailWith(ERROR_SHARING_VIOLATION);

    std::string dest = to.unixPath;
    bool replacing = false;
    struct stat dst;
    if (to.exists && lstat(to.unixPath.c_str(), &dst) == 0) {
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
            // The same file under another spelling: a change of case.
            dest = to.parentPath + (to.parentPath.back() == '/' ? "" : "/") + to.lastName;
            if (dest == from.unixPath) return TRUE;
        } else {
            if (!(flags & MOVEFILE_REPLACE_EXISTING)) return FailWith(ERROR_ALREADY_EXISTS);
            if (S_ISDIR(dst.st_mode) || srcFolder) return FailWith(ERROR_ACCESS_DENIED);
            if (!S_ISLNK(dst.st_mode) && IsReadOnly(to.unixPath, dst)) return FailWith(ERROR_ACCESS_DENIED);
            if (DeleteDeniedByOthers(to.unixPath)) return FailWith(ERROR_SHARING_VIOLATION);
            replacing = true;
        }
    }
    const bool writeThrough = (flags & MOVEFILE_WRITE_THROUGH) != 0;
    if (writeThrough && !srcFolder) SyncFile(from.unixPath);
    int r;
    if (replacing || dest != to.unixPath) {
        r = rename(from.unixPath.c_str(), dest.c_str());
    } else {
        r = renameat2(AT_FDCWD, from.unixPath.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE);
        if (r != 0 && errno == EINVAL) {
            struct stat probe;
            if (lstat(dest.c_str(), &probe) == 0) return FailWith(ERROR_ALREADY_EXISTS);
            r = rename(from.unixPath.c_str(), dest.c_str());
        }
    }
    if (r != 0) {
        if (errno == EEXIST) return FailWith(ERROR_ALREADY_EXISTS);
        if (errno != EXDEV) return FailWithErrno();
        if (!(flags & MOVEFILE_COPY_ALLOWED) || srcFolder) return FailWith(ERROR_NOT_SAME_DEVICE);
        if (!CopyAcross(from.unixPath, dest, replacing)) return FALSE;
    }
    if (replacing) ForgetStoredInfo(dst);
    if (writeThrough) {
        SyncParentFolder(dest);
        SyncParentFolder(from.unixPath);
    }
    return TRUE;
}

namespace {

// The copied file's times, mode and attributes onto the new file at fd; false (last error set) when they
// cannot be written.
bool FinishCopy(int fd, const std::string& path, const struct stat& source, DWORD attributes) {
    struct timespec ts[2] = {{0, UTIME_NOW}, source.st_mtim};
    futimens(fd, ts);
    fchmod(fd, source.st_mode & 0777);
    return WriteStoredAttributes(path, fd, attributes | FILE_ATTRIBUTE_ARCHIVE);
}

// A copy of in made whole in a side file beside target before it takes target's name: over the existing file
// (replace) or only where nothing stands yet, so that a copy that fails part way (a full disk) or is killed
// leaves the old file, or none, and no half copy under the target's name.
BOOL CopyThroughSideFile(int in, const struct stat& source, DWORD attributes, const std::string& target, bool replace) {
    std::string side;
    const int out = CreateSideFile(target, side);
    if (out < 0) return FailWithErrno();
    bool ok = CopyBytes(in, out) && FinishCopy(out, side, source, attributes);
    // What a replacement would lose is on disk before the old file goes; a new file loses nothing.
    if (ok && replace && fsync(out) != 0) ok = FailWithErrno();
    if (ok && (replace ? rename(side.c_str(), target.c_str()) : PlaceSideFile(side, target)) != 0)
        ok = errno == EEXIST && !replace ? FailWith(ERROR_FILE_EXISTS) : FailWithErrno();
    if (!ok) return DropSideFile(out, side);
    SettleSideFile(out, target);
    close(out);
    if (replace) SyncParentFolder(target);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// A copy over the existing file target, opened for writing and not shared, as a replacement would be.
BOOL ReplaceByCopy(int in, const struct stat& source, DWORD attributes, const FileObject& target) {
    struct stat replaced;
    if (fstat(target.fd, &replaced) != 0) return FailWithErrno();
    // CREATE_ALWAYS refuses a hidden or system file for a plain new one.
    if (AttributesOf(target.path, target.fd, replaced, false) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        return FailWith(ERROR_ACCESS_DENIED);
    if (!CopyThroughSideFile(in, source, attributes, target.path, true)) return FALSE;
    ForgetStoredInfo(replaced);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace

BOOL CopyFileW(LPCWSTR existingName, LPCWSTR newName, BOOL failIfExists) {
    if (!existingName || !newName) return FailWith(ERROR_INVALID_PARAMETER);
    bool existed = false;
    auto src = OpenFile(WView(existingName), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, 0, existed);
    if (!src) return FALSE;
    struct stat st;
    if (fstat(src->fd, &st) != 0) return FailWithErrno();
    const DWORD attributes = AttributesOf(src->path, src->fd, st, false) & kSettableAttributes;
    if (!failIfExists) {
        // An existing target is checked as its replacement would be (read-only, held without sharing), and
        // keeps its content until the copy is whole.
        auto target = OpenFile(WView(newName), GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, existed);
        if (target) return target->isFolder ? FailWith(ERROR_ACCESS_DENIED) : ReplaceByCopy(src->fd, st, attributes, *target);
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return FALSE;
    }
    ResolvedPath to;
    if (!ResolvePath(WView(newName), to)) return FALSE;
    if (to.isRoot) return FailWith(ERROR_ACCESS_DENIED);
    // A killed holder's delete-on-close file is gone for this name, as for an open of it.
    if (to.exists && !RemoveOrphanedDeleteOnClose(to.unixPath)) return FailWith(ERROR_FILE_EXISTS);
    if (!to.parentExists) return FailWith(ERROR_PATH_NOT_FOUND);
    return CopyThroughSideFile(src->fd, st, attributes, to.unixPath, false);
}

DWORD GetLogicalDrives() { return (1u << ('C' - 'A')) | (1u << ('Z' - 'A')); }

UINT GetDriveTypeW(LPCWSTR rootPathName) {
    std::u16string root;
    if (rootPathName) {
        root = std::u16string(WView(rootPathName));
    } else {
        WCHAR buf[4096];
        DWORD n = GetCurrentDirectoryW(4096, buf);
        root = std::u16string(buf, n < 4096 ? n : 0).substr(0, 3);
    }
    if (root.size() < 2 || root.size() > 3 || root[1] != u':' || (root.size() == 3 && root[2] != u'\\' && root[2] != u'/'))
        return DRIVE_NO_ROOT_DIR;
    char16_t letter = FoldCase(root[0]);
    return (letter == u'C' || letter == u'Z') ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) {
    ResolvedPath rp;
    std::u16string dir;
    if (directoryName) {
        dir = std::u16string(WView(directoryName));
    } else {
        WCHAR buf[4096];
        DWORD n = GetCurrentDirectoryW(4096, buf);
        dir = std::u16string(buf, n < 4096 ? n : 0);
    }
    if (!ResolvePath(dir, rp)) return FALSE;
    if (!rp.exists) return FailWith(ERROR_PATH_NOT_FOUND);
    struct stat st;
    if (stat(rp.unixPath.c_str(), &st) != 0) return FailWithErrno();
    if (!S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
    struct statvfs vs;
    if (statvfs(rp.unixPath.c_str(), &vs) != 0) return FailWithErrno();
    if (freeBytesAvailableToCaller) freeBytesAvailableToCaller->QuadPart = uint64_t(vs.f_bavail) * vs.f_frsize;
    if (totalNumberOfBytes) totalNumberOfBytes->QuadPart = uint64_t(vs.f_blocks) * vs.f_frsize;
    if (totalNumberOfFreeBytes) totalNumberOfFreeBytes->QuadPart = uint64_t(vs.f_bfree) * vs.f_frsize;
    return TRUE;
}
