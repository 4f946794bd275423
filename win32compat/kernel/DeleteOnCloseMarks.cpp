#include "win32compat/kernel/DeleteOnCloseMarks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/FilesInternal.h"

namespace w32c {
namespace {

constexpr const char* kMarkName = "user.w32c.deleteonclose";
// Beyond the share marks of FileShare.cpp, on the same far-away bytes.
constexpr off_t kHolderLock = (off_t(1) << 62) + 16;

// Below C:\Users\<name>\AppData\Local\Temp.
bool IsInTemporaryFolder(const std::string& path) {
    const std::string users = DriveC() + "/Users/";
    if (path.compare(0, users.size(), users) != 0) return false;
    const size_t name = path.find('/', users.size());
    static const std::string kTemp = "/AppData/Local/Temp/";
    return name != std::string::npos && path.compare(name, kTemp.size(), kTemp) == 0 && path.size() > name + kTemp.size();
}

bool LockHolder(int fd, short type, int command) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kHolderLock;
    fl.l_len = 1;
    return fcntl(fd, command, &fl) == 0 && (command != F_OFD_GETLK || fl.l_type == F_UNLCK);
}

} // namespace

void MarkDeleteOnClose(int fd) {
    // The lock first: whoever sees the mark also sees that it is held.
    if (!LockHolder(fd, F_RDLCK, F_OFD_SETLK)) return;
    fsetxattr(fd, kMarkName, "1", 1, 0);
}

bool RemoveOrphanedDeleteOnClose(const std::string& unixPath) {
    if (!IsInTemporaryFolder(unixPath)) return false;
    const int fd = open(unixPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    char mark = 0;
    bool removed = false;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fgetxattr(fd, kMarkName, &mark, 1) == 1 && mark == '1' &&
        LockHolder(fd, F_WRLCK, F_OFD_GETLK)) {
        struct stat now;
        // Only the file looked at goes, not one that took its name since.
        if (lstat(unixPath.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
            unlink(unixPath.c_str()) == 0) {
            ForgetStoredInfo(st);
            removed = true;
        }
    }
    close(fd);
    return removed;
}

} // namespace w32c
