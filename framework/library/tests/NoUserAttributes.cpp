// Preloaded by the tests that stand in for a disk without user attributes (network shares, FAT and exFAT
// sticks, some FUSE disks): every attribute call answers ENOTSUP, as such a disk does.
#include <cerrno>
#include <sys/types.h>
#include <sys/xattr.h>

namespace {

int Refused() {
    errno = ENOTSUP;
    return -1;
}

} // namespace

extern "C" {

int setxattr(const char*, const char*, const void*, size_t, int) { return Refused(); }
int lsetxattr(const char*, const char*, const void*, size_t, int) { return Refused(); }
int fsetxattr(int, const char*, const void*, size_t, int) { return Refused(); }
ssize_t getxattr(const char*, const char*, void*, size_t) { return Refused(); }
ssize_t lgetxattr(const char*, const char*, void*, size_t) { return Refused(); }
ssize_t fgetxattr(int, const char*, void*, size_t) { return Refused(); }
int removexattr(const char*, const char*) { return Refused(); }
int lremovexattr(const char*, const char*) { return Refused(); }
int fremovexattr(int, const char*) { return Refused(); }

} // extern "C"
