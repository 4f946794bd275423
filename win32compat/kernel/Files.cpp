// File handles: opening with Windows dispositions, access and sharing, and the transfers on them.
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32compat/kernel/DeleteOnCloseMarks.h"
#include "win32compat/kernel/FilesInternal.h"
#include "win32compat/kernel/Utf.h"

namespace w32c {

// Delete-on-close happens here, when the last reference to the object goes. The descriptor is
// closed only afterwards: while it is open the inode number cannot be given to a new file, which
// keeps the comparison of dev and ino reliable. A folder goes only if it is empty, because rmdir
// refuses otherwise.
FileObject::~FileObject() {
    if (deleteOnClose && !path.empty()) {
        struct stat st;
        // Only the file this handle opened goes, not one that took its name since.
        if (lstat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino) {
            if ((isFolder ? rmdir(path.c_str()) : unlink(path.c_str())) == 0) ForgetStoredInfo(st);
        }
    }
    if (fd >= 0) close(fd);
}

// Look-up for the API functions: on null the last error is already set, so they just return their
// failure value. Holding the returned pointer keeps the descriptor open during the call, even if
// another thread closes the handle.
std::shared_ptr<FileObject> FileOf(HANDLE h) {
    auto f = ObjectAs<FileObject>(h);
    if (!f) SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

// Unlike FileOf this leaves the last error alone. The descriptor still belongs to the file object:
// the caller must not close it.
int FileDescriptorOf(HANDLE h) {
    auto f = ObjectAs<FileObject>(h);
    return f ? f->fd : -1;
}

// Turns a Windows open into look-up, checks, open, share marks, truncation and attributes, in that
// order, so that a refused open has not yet changed an existing file's contents. On success the
// last error still carries information, see the end of the loop. existed turns true once an
// existing file has been opened, even if a later step then fails.
std::shared_ptr<FileObject> OpenFile(std::u16string_view winPath, DWORD access, DWORD share, DWORD disposition,
                                     DWORD flags, bool& existed) {
    existed = false;
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool all = (access & GENERIC_ALL) != 0;
    // Execute access counts as reading, and append access below counts as writing, so both also
    // take part in the share check as such.
    const bool wantRead = all || (access & (GENERIC_READ | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE));
    const bool wantWrite = all || (access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA));
    const bool deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    // Delete-on-close asks for delete access by itself, so it conflicts with an open that does not
    // share deletion.
    const bool wantDelete = all || (access & DELETE) || deleteOnClose;
    const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    if (disposition == TRUNCATE_EXISTING && !wantWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // With O_DSYNC each write returns only after its data has reached the disk.
    const int sync = (flags & FILE_FLAG_WRITE_THROUGH) ? O_DSYNC : 0;
    // A file may vanish or appear between the look-up and the open: look again a few times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        ResolvedPath rp;
        if (!ResolvePath(winPath, rp)) return nullptr;
        int fd = -1;
        bool created = false;
        // A true result makes what rp says about the path out of date, so the path is resolved
        // afresh. This uses up one of the attempts.
        if (rp.exists && RemoveOrphanedDeleteOnClose(rp.unixPath)) continue;
        // The status of what was opened, once it is known.
        struct stat opened {};
        bool openedKnown = false;
        if (rp.exists) {
            if (disposition == CREATE_NEW) {
                SetLastError(ERROR_FILE_EXISTS);
                return nullptr;
            }
            // The resolver's own look at the path serves unless it met a link, which is followed here.
            struct stat st;
            if (rp.statusKnown && !S_ISLNK(rp.status.st_mode)) {
                // A dangling link ends here with ERROR_FILE_NOT_FOUND. It is not retried, since
                // another look would find the same link.
                st = rp.status;
            } else if (stat(rp.unixPath.c_str(), &st) != 0) {
                if (errno == ENOENT) {
                    SetLastError(ERROR_FILE_NOT_FOUND);
                    return nullptr;
                }
                FailWithErrno();
                return nullptr;
            }
            if (S_ISDIR(st.st_mode)) {
                // As on Windows, a folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and a
                // disposition that would empty it is refused.
                if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || truncates) {
                    SetLastError(ERROR_ACCESS_DENIED);
                    return nullptr;
                }
                fd = open(rp.unixPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            } else {
                DWORD attrs = AttributesOf(rp.unixPath, -1, st, false);
                // Read-only stops a truncating disposition even if the caller asked for no write
                // access, because the contents would be lost all the same.
                bool refused = (attrs & FILE_ATTRIBUTE_READONLY) && (wantWrite || deleteOnClose || truncates);
                // Overwriting a hidden or system file needs the same attribute in the request.
                refused |= disposition == CREATE_ALWAYS &&
                           (attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) & ~flags) != 0;
                if (refused) {
                    SetLastError(ERROR_ACCESS_DENIED);
                    return nullptr;
                }
                if (!S_ISREG(st.st_mode)) {
                    // Windows names no pipes or devices in its file namespace: a reader would hang on one.
                    SetLastError(ERROR_ACCESS_DENIED);
                    return nullptr;
                }
                // Truncation needs a writable descriptor even when the caller asked only to read;
                // canWrite still keeps WriteFile out then. Write access opens O_RDWR, not
                // O_WRONLY, because the share marks are read locks and need a readable
                // description.
                int mode = (wantWrite || truncates) ? O_RDWR : O_RDONLY;
                // Non-blocking until checked: a pipe put in the file's place meanwhile must not hang the open.
                fd = open(rp.unixPath.c_str(), mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | sync);
                if (fd >= 0) {
                    // Checked again on the descriptor, as the name may have come to mean something
                    // else since the look-up. From here on the status belongs to the file actually
                    // opened.
                    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
                        close(fd);
                        SetLastError(ERROR_ACCESS_DENIED);
                        return nullptr;
                    }
                    openedKnown = true;
                    fcntl(fd, F_SETFL, 0);  // only O_NONBLOCK of the changeable flags was set
                }
            }
            // The file went away after the look-up. The next round sees it missing and may create
            // it, if the disposition allows.
            if (fd < 0 && errno == ENOENT) continue;
            if (fd < 0) {
                FailWithErrno();
                return nullptr;
            }
            existed = true;
        } else {
            if (!rp.parentExists) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return nullptr;
            }
            if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return nullptr;
            }
            // O_EXCL makes sure this call is the one that created the file, which undo relies on
            // when it unlinks. If someone else was quicker, the next round finds the file there,
            // and CREATE_NEW then fails with ERROR_FILE_EXISTS.
            fd = open(rp.unixPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | sync, 0666);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) {
                FailWithErrno();
                return nullptr;
            }
            created = true;
        }
        // From here f owns the descriptor, so the early returns below close it through the
        // destructor.
        auto f = std::make_shared<FileObject>();
        f->fd = fd;
        f->path = rp.unixPath;
        // Still needed for folders and newly created files. The device and inode numbers kept here
        // are what the destructor compares before it deletes anything.
        if (!openedKnown) fstat(fd, &opened);
        f->dev = opened.st_dev;
        f->ino = opened.st_ino;
        f->isFolder = S_ISDIR(opened.st_mode);
        f->canRead = wantRead;
        f->canWrite = wantWrite;
        f->canWriteAttributes = wantWrite || all || (access & FILE_WRITE_ATTRIBUTES);
        // Takes back a file this call created, so that a failed open leaves no empty file behind.
        // The last error is put back because it holds the reason for the failure.
        auto undo = [&] {
            DWORD err = GetLastError();
            if (created) unlink(rp.unixPath.c_str());
            SetLastError(err);
        };
        // Must come before the truncation: an open refused for sharing must leave the contents as
        // they were.
        if (!TakeShareMarks(fd, wantRead, wantWrite, wantDelete, share)) {
            undo();
            return nullptr;
        }
        if (existed && truncates && ftruncate(fd, 0) != 0) {
            FailWithErrno();
            return nullptr;
        }
        if (created || (existed && disposition == CREATE_ALWAYS)) {
            // An overwritten file gets its attributes replaced, so they are written in every case.
            // A new file with nothing but the archive attribute needs no write: flags of 0 give
            // just FILE_ATTRIBUTE_ARCHIVE and the step is skipped.
            DWORD a = (flags & kSettableAttributes) | FILE_ATTRIBUTE_ARCHIVE;
            if ((existed || a != FILE_ATTRIBUTE_ARCHIVE) && !WriteStoredAttributes(f->path, fd, a)) {
                undo();
                return nullptr;
            }
        }
        // Both calls are only hints to the page cache, so their results do not matter.
        if (flags & FILE_FLAG_RANDOM_ACCESS) posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
        if (flags & FILE_FLAG_SEQUENTIAL_SCAN) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        // Set last, when nothing can fail any more, so that a failed open does not arm the
        // deletion in the destructor.
        f->deleteOnClose = deleteOnClose;
        if (deleteOnClose && !f->isFolder) MarkDeleteOnClose(fd);
        // A successful open still reports ERROR_ALREADY_EXISTS when OPEN_ALWAYS or CREATE_ALWAYS
        // met an existing file; callers use it to tell that from a new one.
        SetLastError((existed && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS)) ? ERROR_ALREADY_EXISTS
                                                                                              : ERROR_SUCCESS);
        return f;
    }
    // All eight attempts were overtaken by changes to the path.
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

// Copies from the current position of from to its end, writing at the current position of to.
// turn, if given, is called between stretches once at least kCopyBytesPerTurn bytes have gone
// through since the last call, and cancels by returning false. What was copied before a failure or
// a cancel stays in the target.
bool CopyBytes(int from, int to, const std::function<bool()>& turn) {
    bool plain = false;
    // Without turn one call may take up to 1 GiB, so 2.5 GiB need at least three. With turn the
    // stretch is smaller, so that the callback gets its chance often enough.
    const size_t stretch = turn ? kCopyBytesPerTurn : size_t(1) << 30;
    size_t sinceTurn = 0;
    for (;;) {
        if (turn && sinceTurn >= kCopyBytesPerTurn) {
            sinceTurn = 0;
            if (!turn()) {
                SetLastError(ERROR_CANCELLED);
                return false;
            }
        }
        ssize_t n;
        if (!plain) {
            // The null offsets make the kernel use and advance both file positions. That is why
            // the plain loop can take over at any point without a seek.
            n = copy_file_range(from, nullptr, to, nullptr, stretch, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                plain = true;
                continue;
            }
        } else {
            char buf[65536];
            n = read(from, buf, sizeof buf);
            // A write may take only part of the buffer, so it goes on from done until the whole
            // block is out.
            for (ssize_t done = 0; n > 0 && done < n;) {
                ssize_t w = write(to, buf + done, size_t(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    // A write of 0 bytes sets no errno, so one is supplied for FailWithErrno to
                    // report.
                    if (w == 0) errno = ENOSPC;
                    return FailWithErrno();
                }
                done += w;
            }
        }
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return FailWithErrno();
        }
        sinceTurn += size_t(n);
    }
}

// Flushes the folder itself, since a file's own fsync need not make its directory entry durable.
// "/a/b" syncs "/a" and "/a" syncs "/". The path must contain a slash. Failures are not reported.
void SyncParentFolder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace w32c

using namespace w32c;

namespace {

// Moves the position of a handle; false with the last error set.
bool SeekTo(FileObject& f, int64_t distance, DWORD method, int64_t& position, bool limit32) {
    // The target is worked out as a whole before the handle moves, so a refused seek leaves the
    // position where it was and position unwritten. With FILE_END, a size of 100 and a distance of
    // -10 the target is 90; going past the end is allowed.
    int64_t base;
    switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = lseek(f.fd, 0, SEEK_CUR); break;
    case FILE_END: {
        struct stat st;
        if (fstat(f.fd, &st) != 0) return FailWithErrno();
        base = st.st_size;
        break;
    }
    default: return FailWith(ERROR_INVALID_PARAMETER);
    }
    // Only a failed lseek for FILE_CURRENT gives a negative base, so errno is still the one to
    // report.
    if (base < 0) return FailWithErrno();
    int64_t target;
    if (__builtin_add_overflow(base, distance, &target)) return FailWith(ERROR_INVALID_PARAMETER);
    if (target < 0) return FailWith(ERROR_NEGATIVE_SEEK);
    // 0xFFFFFFFF is kept out because, as a 32-bit result, it would read as
    // INVALID_SET_FILE_POINTER.
    if (limit32 && target > int64_t(0xFFFFFFFE)) return FailWith(ERROR_INVALID_PARAMETER);
    if (lseek(f.fd, target, SEEK_SET) < 0) return FailWithErrno();
    position = target;
    return true;
}

} // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool existed = false;
    auto f = OpenFile(WView(fileName), desiredAccess, shareMode, creationDisposition, flagsAndAttributes, existed);
    if (!f) return INVALID_HANDLE_VALUE;
    // Kept across NewHandle, so that the caller still sees the ERROR_ALREADY_EXISTS or
    // ERROR_SUCCESS that OpenFile left.
    DWORD err = GetLastError();
    HANDLE h = NewHandle(std::move(f));
    SetLastError(err);
    return h;
}

// Reads until the request is filled or the file ends, as a single read may return less. At the end
// of the file a plain read succeeds with 0 bytes, whereas one with an OVERLAPPED fails with
// ERROR_HANDLE_EOF. The count is zeroed first, so that the early failures report 0 too.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
    if (bytesRead) *bytesRead = 0;
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (f->isFolder) return FailWith(ERROR_INVALID_FUNCTION);
    if (!f->canRead) return FailWith(ERROR_ACCESS_DENIED);
    if (!buffer && bytesToRead) return FailWith(ERROR_NOACCESS);
    // OffsetHigh 1 and Offset 0x10 make 0x100000010. The value -1 means that no offset was given
    // and the handle's own position is used.
    const int64_t at = overlapped ? int64_t((uint64_t(overlapped->OffsetHigh) << 32) | overlapped->Offset) : -1;
    auto* p = static_cast<char*>(buffer);
    size_t total = 0;
    while (total < bytesToRead) {
        ssize_t n = at >= 0 ? pread(f->fd, p + total, bytesToRead - total, at + int64_t(total))
                            : read(f->fd, p + total, bytesToRead - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Bytes read before the error are still reported.
            if (bytesRead) *bytesRead = DWORD(total);
            return FailWithErrno();
        }
        if (n == 0) break;
        total += size_t(n);
    }
    if (bytesRead) *bytesRead = DWORD(total);
    if (overlapped) {
        // pread leaves the position alone, so it is moved by hand: a read of 8 bytes at offset 6
        // of a 10-byte file returns 4 and leaves the position at 10.
        lseek(f->fd, at + int64_t(total), SEEK_SET);  // a synchronous handle's position follows the transfer
        overlapped->Internal = 0;
        overlapped->InternalHigh = total;
        if (total == 0 && bytesToRead > 0) return FailWith(ERROR_HANDLE_EOF);
    }
    return TRUE;
}

// Counterpart of ReadFile: repeats short writes until everything is out and completes in the same
// call, with or without an OVERLAPPED. After a failure bytesWritten tells how much had already
// reached the file.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
    if (bytesWritten) *bytesWritten = 0;
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (f->isFolder) return FailWith(ERROR_INVALID_FUNCTION);
    if (!f->canWrite) return FailWith(ERROR_ACCESS_DENIED);
    if (!buffer && bytesToWrite) return FailWith(ERROR_NOACCESS);
    const int64_t at = overlapped ? int64_t((uint64_t(overlapped->OffsetHigh) << 32) | overlapped->Offset) : -1;
    auto* p = static_cast<const char*>(buffer);
    size_t total = 0;
    while (total < bytesToWrite) {
        ssize_t n = at >= 0 ? pwrite(f->fd, p + total, bytesToWrite - total, at + int64_t(total))
                            : write(f->fd, p + total, bytesToWrite - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Ends the loop, which would otherwise spin on a write that makes no progress, and
            // gives it an error to report.
            if (n == 0) errno = ENOSPC;
            if (bytesWritten) *bytesWritten = DWORD(total);
            return FailWithErrno();
        }
        total += size_t(n);
    }
    if (bytesWritten) *bytesWritten = DWORD(total);
    if (overlapped) {
        lseek(f->fd, at + int64_t(total), SEEK_SET);
        overlapped->Internal = 0;
        overlapped->InternalHigh = total;
    }
    return TRUE;
}

// The position comes back in two halves if distanceHigh is given; without it, targets that do not
// fit the 32-bit result are refused by SeekTo.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
    auto f = FileOf(file);
    if (!f) return INVALID_SET_FILE_POINTER;
    // With a high part the low part counts as unsigned: high 0 and low -1 mean 4294967295 forward,
    // high -1 and low -1 mean one byte back. Without a high part, -1 alone is one byte back.
    int64_t d = distanceHigh ? int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance)) : int64_t(distance);
    int64_t position = 0;
    if (!SeekTo(*f, d, moveMethod, position, distanceHigh == nullptr)) return INVALID_SET_FILE_POINTER;
    if (distanceHigh) *distanceHigh = LONG(position >> 32);
    SetLastError(NO_ERROR);  // the low part may itself be INVALID_SET_FILE_POINTER
    return DWORD(position);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod) {
    auto f = FileOf(file);
    if (!f) return FALSE;
    int64_t position = 0;
    if (!SeekTo(*f, distance.QuadPart, moveMethod, position, false)) return FALSE;
    if (newPosition) newPosition->QuadPart = position;
    return TRUE;
}

// Cuts or extends the file to the handle's current position, which itself does not change.
BOOL SetEndOfFile(HANDLE file) {
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (f->isFolder) return FailWith(ERROR_INVALID_FUNCTION);
    if (!f->canWrite) return FailWith(ERROR_ACCESS_DENIED);
    off_t end = lseek(f->fd, 0, SEEK_CUR);
    struct stat st;
    if (end < 0 || fstat(f->fd, &st) != 0) return FailWithErrno();
    if (end > st.st_size) {
        // Growth takes its blocks now, so that a full disk fails here and not at a later write.
        if (fallocate(f->fd, 0, st.st_size, end - st.st_size) == 0) return TRUE;
        if (errno != EOPNOTSUPP) return FailWithErrno();
    } else if (end == st.st_size) {
        return TRUE;
    }
    return ftruncate(f->fd, end) == 0 ? TRUE : FailWithErrno();
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    LARGE_INTEGER size;
    size.QuadPart = 0;
    if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = DWORD(uint64_t(size.QuadPart) >> 32);
    // A low part of 0xFFFFFFFF equals INVALID_FILE_SIZE, so callers tell that size from a failure
    // by the last error, which must be clear here.
    SetLastError(NO_ERROR);
    return DWORD(size.QuadPart);
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (!size) return FailWith(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (fstat(f->fd, &st) != 0) return FailWithErrno();
    // Folders count as empty, matching the size that a folder listing gives them.
    size->QuadPart = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (!f->canWrite) return FailWith(ERROR_ACCESS_DENIED);
    // fsync gives EINVAL for a descriptor that does not support syncing; there is nothing to flush
    // then, so it counts as success.
    if (fsync(f->fd) != 0 && errno != EINVAL) return FailWithErrno();
    return TRUE;
}
