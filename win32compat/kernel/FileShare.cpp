// Share modes between handles and processes. Every open with data access holds shared open-file-description
// locks on marker bytes far beyond any data: one byte per access it has (read, write, delete) and one per
// share it denies. An open conflicts when it asks for an access that some other open denies, or denies
// an access that some other open has. The locks belong to the open file description, so they hold
// between handles of one process too, and the kernel drops them when the process dies.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "win32compat/kernel/FilesInternal.h"

namespace w32c {
namespace {

constexpr off_t kMarkBase = off_t(1) << 62;
enum Mark : off_t { kHasRead, kHasWrite, kHasDelete, kDeniesRead, kDeniesWrite, kDeniesDelete };

bool SetMark(int fd, Mark m, short type) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMarkBase + m;
    fl.l_len = 1;
    while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// True when an open file description other than fd's holds the mark.
bool HeldByOthers(int fd, Mark m) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMarkBase + m;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

} // namespace

bool TakeShareMarks(int fd, bool read, bool write, bool del, DWORD share) {
    if (!(read || write || del)) return true;  // an open without data access neither conflicts nor restricts
    if ((fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY) return true;  // read locks need a readable description
    const bool denies[3] = {!(share & FILE_SHARE_READ), !(share & FILE_SHARE_WRITE), !(share & FILE_SHARE_DELETE)};
    const bool has[3] = {read, write, del};
    // Marks first, then the test: of two racing opens at least the later one sees the other's marks.
    for (int i = 0; i < 3; ++i) {
        if (has[i]) SetMark(fd, Mark(kHasRead + i), F_RDLCK);
        if (denies[i]) SetMark(fd, Mark(kDeniesRead + i), F_RDLCK);
    }
    bool conflict = false;
    for (int i = 0; i < 3 && !conflict; ++i) {
        conflict = (has[i] && HeldByOthers(fd, Mark(kDeniesRead + i))) || (denies[i] && HeldByOthers(fd, Mark(kHasRead + i)));
    }
    if (!conflict) return true;
    for (int i = 0; i < 6; ++i) SetMark(fd, Mark(i), F_UNLCK);
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
}

bool DeleteDeniedByOthers(const std::string& unixPath) {
    int fd = open(unixPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    bool denied = HeldByOthers(fd, kDeniesDelete);
    close(fd);
    return denied;
}

} // namespace w32c
