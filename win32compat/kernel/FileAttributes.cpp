// Attributes and creation times: extended attributes "user.w32c.*" on the file, else (a file system
// without user extended attributes) a side record in the data root keyed by device and inode.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <time.h>
#include <tuple>
#include <unistd.h>

#include <unordered_map>

#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/FilesInternal.h"
#include "win32compat/kernel/LockFiles.h"
#include "win32compat/kernel/Utf.h"

namespace w32c {
namespace {

constexpr int64_t kEpochDifference = 116444736000000000LL;  // 1601 to 1970 in 100 ns units
const char kAttributesName[] = "user.w32c.attributes";
const char kCreationName[] = "user.w32c.created";

std::atomic<bool> gSideRecordOnly{false};

bool NoExtendedAttributes(int err) { return err == ENOTSUP || err == EOPNOTSUPP || err == EPERM; }

// --- side record ---
//
// One small file per device and inode in "attributes.side.d", so that a change costs the same however
// many files carry marks. Each entry carries a stamp of the file it was made for (its birth time, else the
// generation the kernel gives an inode each time it is used again), so that a new file on the inode of a
// deleted one never takes its marks.

struct SideKey {
    uint64_t dev = 0, ino = 0;
    uint64_t stamp = 0;
};

constexpr uint64_t kLegacyStamp = 0;  // an entry moved from the earlier single record, trusted once

uint64_t HashBytes(const unsigned char* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h | 1;  // never the legacy stamp
}

// What tells this file from an earlier one on the same inode: the birth time, else the file handle's
// bytes (inode and generation), else the inode's version. A final link is followed, as for the inode.
std::atomic<bool> gNoBirthTimes{false};

uint64_t StampOf(const std::string& path, int fd, const struct statx& sx) {
    if ((sx.stx_mask & STATX_BTIME) && !gNoBirthTimes)
        return (uint64_t(sx.stx_btime.tv_sec) * 1000000000 + uint64_t(sx.stx_btime.tv_nsec)) | 1;
    struct {
        file_handle head;
        unsigned char bytes[MAX_HANDLE_SZ];
    } handle{};
    handle.head.handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    const int r = fd >= 0 ? name_to_handle_at(fd, "", &handle.head, &mount, AT_EMPTY_PATH)
                          : name_to_handle_at(AT_FDCWD, path.c_str(), &handle.head, &mount, AT_SYMLINK_FOLLOW);
    if (r == 0) return HashBytes(handle.head.f_handle, handle.head.handle_bytes);
    int version = 0;
    const int vfd = fd >= 0 ? fd : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    const bool got = vfd >= 0 && ioctl(vfd, FS_IOC_GETVERSION, &version) == 0;
    if (fd < 0 && vfd >= 0) close(vfd);
    return got ? (uint64_t(uint32_t(version)) << 1) | 1 : 1;
}

bool KeyOf(const std::string& path, int fd, SideKey& key) {
    struct statx sx;
    int r = fd >= 0 ? statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx)
                    : statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_BTIME, &sx);
    if (r != 0) return false;
    key.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    key.ino = sx.stx_ino;
    key.stamp = StampOf(path, fd, sx);
    return true;
}

std::string SidePath() { return DataRoot() + "/attributes.side"; }
std::string SideFolder() { return DataRoot() + "/attributes.side.d"; }
std::string EntryPath(uint64_t dev, uint64_t ino) {
    return SideFolder() + "/" + std::to_string(dev) + "-" + std::to_string(ino);
}

// Holds the side record's lock file for one read or one read-modify-replace.
class SideLock {
public:
    explicit SideLock(bool exclusive) {
        fd_ = open((SidePath() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
            }
        }
    }
    ~SideLock() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

struct SideEntry {
    uint64_t stamp = 0;
    StoredInfo info;
};

bool ReadEntry(uint64_t dev, uint64_t ino, SideEntry& out) {
    FILE* f = std::fopen(EntryPath(dev, ino).c_str(), "re");
    if (!f) return false;
    unsigned long long stamp, attr, created;
    int hasA, hasC;
    // A torn entry (a crash while it was replaced) reads as none.
    const bool ok = std::fscanf(f, "%llu %d %llu %d %llu", &stamp, &hasA, &attr, &hasC, &created) == 5;
    std::fclose(f);
    if (!ok) return false;
    out.stamp = stamp;
    out.info.hasAttributes = hasA != 0;
    out.info.attributes = DWORD(attr);
    out.info.hasCreation = hasC != 0;
    out.info.creation = created;
    return true;
}

bool WriteEntry(uint64_t dev, uint64_t ino, const SideEntry& e) {
    if (mkdir(SideFolder().c_str(), 0700) != 0 && errno != EEXIST) return false;
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%llu %d %llu %d %llu\n", (unsigned long long)e.stamp,
                                     e.info.hasAttributes ? 1 : 0, (unsigned long long)e.info.attributes,
                                     e.info.hasCreation ? 1 : 0, (unsigned long long)e.info.creation);
    if (length <= 0 || size_t(length) >= sizeof line) return false;
    // A torn entry reads as none, so it need not outlive a power cut.
    constexpr mode_t kEntryMode = 0600;
    return WriteHostFile(EntryPath(dev, ino), {std::string_view(line, size_t(length))},
                         {.mode = kEntryMode, .durable = false});
}

// The earlier single record, moved into the folder once (lock held exclusively).
void MoveLegacyRecordLocked() {
    FILE* f = std::fopen(SidePath().c_str(), "re");
    if (!f) return;
    unsigned long long dev, ino, attr, created;
    long long birth;
    int hasA, hasC;
    bool moved = true;
    while (std::fscanf(f, "%llu %llu %lld %d %llu %d %llu", &dev, &ino, &birth, &hasA, &attr, &hasC, &created) == 7) {
        SideEntry e;
        if (ReadEntry(dev, ino, e)) continue;
        e.stamp = birth ? (uint64_t(birth) | 1) : kLegacyStamp;
        e.info = StoredInfo{hasA != 0, DWORD(attr), hasC != 0, uint64_t(created)};
        moved = WriteEntry(dev, ino, e) && moved;
    }
    std::fclose(f);
    if (moved) unlink(SidePath().c_str());
}

void MoveLegacyRecord() {
    if (access(SidePath().c_str(), F_OK) != 0) return;
    SideLock lock(true);
    MoveLegacyRecordLocked();
}

// The entry of the file at key, if one was made for this very file. A legacy entry is taken as it is.
bool FindEntry(const SideKey& key, SideEntry& out) {
    if (!ReadEntry(key.dev, key.ino, out)) return false;
    return out.stamp == key.stamp || out.stamp == kLegacyStamp;
}

bool ReadSideInfo(const std::string& path, int fd, StoredInfo& out) {
    SideKey key;
    if (!KeyOf(path, fd, key)) return false;
    MoveLegacyRecord();
    SideLock lock(false);
    SideEntry e;
    if (!FindEntry(key, e)) return false;
    out = e.info;
    return true;
}

bool SameInfo(const StoredInfo& a, const StoredInfo& b) {
    return a.hasAttributes == b.hasAttributes && a.attributes == b.attributes && a.hasCreation == b.hasCreation &&
           a.creation == b.creation;
}

template <class Change>
bool ChangeSide(const std::string& path, int fd, Change change) {
    SideKey key;
    if (!KeyOf(path, fd, key)) return FailWithErrno();
    MoveLegacyRecord();
    SideLock lock(true);
    if (!lock.ok()) return FailWith(ERROR_ACCESS_DENIED);
    SideEntry e;
    const bool had = FindEntry(key, e);
    if (!had) e = SideEntry{};
    const bool stale = !had && access(EntryPath(key.dev, key.ino).c_str(), F_OK) == 0;
    StoredInfo changed = e.info;
    change(changed);
    if (had && e.stamp == key.stamp && SameInfo(changed, e.info)) return TRUE;
    if (!changed.hasAttributes && !changed.hasCreation) {
        if (had || stale) unlink(EntryPath(key.dev, key.ino).c_str());
        return TRUE;
    }
    return WriteEntry(key.dev, key.ino, SideEntry{key.stamp, changed}) ? TRUE : FailWith(ERROR_WRITE_FAULT);
}

// --- extended attributes ---

// Reads one value; 1 found, 0 absent, -1 not supported here.
int ReadXattr(const std::string& path, int fd, const char* name, uint64_t& value) {
    char buf[32];
    ssize_t n = fd >= 0 ? fgetxattr(fd, name, buf, sizeof buf - 1) : getxattr(path.c_str(), name, buf, sizeof buf - 1);
    if (n < 0) return (errno == ENODATA || !NoExtendedAttributes(errno)) ? 0 : -1;
    buf[n] = 0;
    value = std::strtoull(buf, nullptr, 10);
    return 1;
}

// 1 written, 0 failed (last error set), -1 not supported here.
int WriteXattr(const std::string& path, int fd, const char* name, const uint64_t* value) {
    int r;
    if (value) {
        char buf[32];
        int n = std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)*value);
        r = fd >= 0 ? fsetxattr(fd, name, buf, size_t(n), 0) : setxattr(path.c_str(), name, buf, size_t(n), 0);
    } else {
        r = fd >= 0 ? fremovexattr(fd, name) : removexattr(path.c_str(), name);
        if (r != 0 && errno == ENODATA) r = 0;
    }
    if (r == 0) return 1;
    if (errno == EPERM) {
        // Refused on a plain file or folder means not ours to change; other kinds (fifos, devices) take
        // no user attributes at all.
        struct stat st;
        int sr = fd >= 0 ? fstat(fd, &st) : stat(path.c_str(), &st);
        if (sr == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        return -1;
    }
    if (NoExtendedAttributes(errno)) return -1;
    FailWithErrno();
    return 0;
}

bool WriteStored(const std::string& path, int fd, const char* name, const uint64_t* value, bool attributes) {
    if (!gSideRecordOnly) {
        int r = WriteXattr(path, fd, name, value);
        if (r >= 0) return r == 1;
    }
    return ChangeSide(path, fd, [&](StoredInfo& s) {
        if (attributes) {
            s.hasAttributes = value != nullptr;
            s.attributes = value ? DWORD(*value) : 0;
        } else {
            s.hasCreation = value != nullptr;
            s.creation = value ? *value : 0;
        }
    });
}

} // namespace

void UseSideRecordOnly(bool on) { gSideRecordOnly = on; }

void IgnoreBirthTimes(bool on) { gNoBirthTimes = on; }

uint64_t FileTimeFromUnixNs(int64_t ns) {
    int64_t v = ns / 100 + kEpochDifference;
    return v < 0 ? 0 : uint64_t(v);
}

int64_t UnixNsFromFileTime(uint64_t fileTime) {
    const int64_t limit = INT64_MAX / 100;
    int64_t units = fileTime > uint64_t(INT64_MAX) ? limit : int64_t(fileTime) - kEpochDifference;
    if (units > limit) units = limit;
    if (units < -limit) units = -limit;
    return units * 100;
}

// fromXattr tells whether the answer came from the file's own extended attributes.
StoredInfo ReadStoredInfo(const std::string& path, int fd, bool wantCreation, bool* fromXattr) {
    StoredInfo s;
    if (fromXattr) *fromXattr = false;
    if (!gSideRecordOnly) {
        uint64_t v = 0;
        int r = ReadXattr(path, fd, kAttributesName, v);
        if (r >= 0) {
            s.hasAttributes = r == 1;
            s.attributes = DWORD(v);
            if (wantCreation && ReadXattr(path, fd, kCreationName, v) == 1) {
                s.hasCreation = true;
                s.creation = v;
            }
            if (fromXattr) *fromXattr = true;
            return s;
        }
    }
    ReadSideInfo(path, fd, s);
    return s;
}

StoredInfo ReadStoredInfo(const std::string& path, int fd, bool wantCreation) {
    return ReadStoredInfo(path, fd, wantCreation, nullptr);
}

namespace {

// Stored attributes of recently read files and folders by device and inode. Writing them changes the
// file's change time, so an entry is good while that time stands, and only when the time was already
// past when the entry was read: the file system stamps with the coarse clock.
struct StoredEntry {
    struct timespec ctime {};
    StoredInfo info;
    bool withCreation = false;
};

struct InodeKey {
    dev_t dev;
    ino_t ino;
    bool operator==(const InodeKey& o) const { return dev == o.dev && ino == o.ino; }
};

struct InodeHash {
    size_t operator()(const InodeKey& k) const noexcept { return std::hash<uint64_t>()(uint64_t(k.ino) * 31 + k.dev); }
};

constexpr size_t kStoredEntriesKept = 16384;

struct StoredCache {
    std::mutex lock;
    std::unordered_map<InodeKey, StoredEntry, InodeHash> entries;
};

StoredCache& Stored() {
    static auto* c = new StoredCache;
    return *c;
}

bool SameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool Before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

} // namespace

bool WriteStoredAttributes(const std::string& path, int fd, DWORD attributes) {
    attributes &= kSettableAttributes;
    // A plain archived file needs no record: that is what an unrecorded file reports.
    if (attributes == FILE_ATTRIBUTE_ARCHIVE) return WriteStored(path, fd, kAttributesName, nullptr, true);
    uint64_t v = attributes;
    return WriteStored(path, fd, kAttributesName, &v, true);
}

bool WriteStoredCreation(const std::string& path, int fd, uint64_t creation) {
    return WriteStored(path, fd, kCreationName, &creation, false);
}

void ForgetStoredInfo(const struct stat& st) {
    // A file's other names keep its marks: only its last name takes them along.
    if (!S_ISDIR(st.st_mode) && st.st_nlink > 1) return;
    MoveLegacyRecord();
    if (access(SideFolder().c_str(), F_OK) != 0) return;  // no side record was ever written
    SideLock lock(true);
    unlink(EntryPath(uint64_t(st.st_dev), uint64_t(st.st_ino)).c_str());
}

DWORD AttributesFrom(const StoredInfo& s, const struct stat& st, bool isLink) {
    DWORD a;
    if (S_ISDIR(st.st_mode)) {
        a = FILE_ATTRIBUTE_DIRECTORY | (s.hasAttributes ? (s.attributes & kSettableAttributes) : 0);
    } else {
        a = s.hasAttributes ? (s.attributes & kSettableAttributes) : FILE_ATTRIBUTE_ARCHIVE;
        if (!s.hasAttributes && (st.st_mode & 0222) == 0) a |= FILE_ATTRIBUTE_READONLY;
    }
    if (isLink) a |= FILE_ATTRIBUTE_REPARSE_POINT;
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

struct timespec StatusClock() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

bool RememberedStoredInfo(const struct stat& st, bool wantCreation, StoredInfo& out) {
    // Only a file or folder that path itself names has its attributes in st's inode.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
    auto& cache = Stored();
    std::lock_guard<std::mutex> g(cache.lock);
    auto it = cache.entries.find(InodeKey{st.st_dev, st.st_ino});
    if (it == cache.entries.end() || !SameTime(it->second.ctime, st.st_ctim) || (!it->second.withCreation && wantCreation))
        return false;
    out = it->second.info;
    return true;
}

void ForgetRememberedStoredInfo() {
    auto& cache = Stored();
    std::lock_guard<std::mutex> g(cache.lock);
    cache.entries.clear();
}

StoredInfo StoredInfoOf(const std::string& path, const struct stat& st, const struct timespec& before, bool wantCreation) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return ReadStoredInfo(path, -1, wantCreation);
    if (StoredInfo remembered; RememberedStoredInfo(st, wantCreation, remembered)) return remembered;
    const InodeKey key{st.st_dev, st.st_ino};
    auto& cache = Stored();
    bool fromXattr = false;
    StoredInfo info = ReadStoredInfo(path, -1, wantCreation, &fromXattr);
    if (fromXattr && Before(st.st_ctim, before)) {
        std::lock_guard<std::mutex> g(cache.lock);
        if (cache.entries.size() >= kStoredEntriesKept) cache.entries.clear();
        cache.entries[key] = StoredEntry{st.st_ctim, info, wantCreation};
    }
    return info;
}

DWORD AttributesOf(const std::string& path, int fd, const struct stat& st, bool isLink) {
    return AttributesFrom(ReadStoredInfo(path, fd, false), st, isLink);
}

uint64_t CreationFrom(const StoredInfo& s, const struct stat& st, bool hasBirth, const struct timespec& birth) {
    if (s.hasCreation) return s.creation;
    if (hasBirth) return FileTimeOf(birth);
    const bool writeFirst = st.st_mtim.tv_sec < st.st_ctim.tv_sec ||
                            (st.st_mtim.tv_sec == st.st_ctim.tv_sec && st.st_mtim.tv_nsec < st.st_ctim.tv_nsec);
    return FileTimeOf(writeFirst ? st.st_mtim : st.st_ctim);
}

uint64_t CreationTimeOf(const std::string& path, int fd, const struct stat& st) {
    StoredInfo s = ReadStoredInfo(path, fd, true);
    if (s.hasCreation) return s.creation;
    struct statx sx;
    int r = fd >= 0 ? statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) : statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx);
    const bool hasBirth = r == 0 && (sx.stx_mask & STATX_BTIME);
    struct timespec birth = {};
    if (hasBirth) birth = {sx.stx_btime.tv_sec, long(sx.stx_btime.tv_nsec)};
    return CreationFrom(s, st, hasBirth, birth);
}

bool StatWithBirth(const std::string& path, struct stat& st, bool& hasBirth, struct timespec& birth) {
    return StatWithBirthAt(AT_FDCWD, path.c_str(), st, hasBirth, birth);
}

bool StatWithBirthAt(int folderFd, const char* name, struct stat& st, bool& hasBirth, struct timespec& birth) {
    struct statx sx;
    if (statx(folderFd, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_mode = sx.stx_mode;
    st.st_nlink = sx.stx_nlink;
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_size = off_t(sx.stx_size);
    st.st_atim = {sx.stx_atime.tv_sec, long(sx.stx_atime.tv_nsec)};
    st.st_mtim = {sx.stx_mtime.tv_sec, long(sx.stx_mtime.tv_nsec)};
    st.st_ctim = {sx.stx_ctime.tv_sec, long(sx.stx_ctime.tv_nsec)};
    hasBirth = (sx.stx_mask & STATX_BTIME) != 0;
    birth = {sx.stx_btime.tv_sec, long(sx.stx_btime.tv_nsec)};
    return true;
}

} // namespace w32c

using namespace w32c;

namespace {

// Resolves an existing path and reads its status, following links; false with the last error set.
bool StatExisting(LPCWSTR fileName, std::string& path, struct stat& st, bool& isLink) {
    if (!fileName) return FailWith(ERROR_INVALID_PARAMETER);
    ResolvedPath rp;
    if (!ResolvePath(WView(fileName), rp)) return FALSE;
    if (!rp.exists) return FailWith(rp.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    path = rp.unixPath;
    if (rp.statusKnown)
        st = rp.status;
    else if (lstat(path.c_str(), &st) != 0)
        return FailWithErrno();
    isLink = S_ISLNK(st.st_mode);
    if (isLink && stat(path.c_str(), &st) != 0) {
        if (lstat(path.c_str(), &st) != 0) return FailWithErrno();  // a dangling link reports itself
    }
    return TRUE;
}

} // namespace

DWORD GetFileAttributesW(LPCWSTR fileName) {
    const struct timespec before = StatusClock();
    std::string path;
    struct stat st;
    bool isLink = false;
    if (!StatExisting(fileName, path, st, isLink)) return INVALID_FILE_ATTRIBUTES;
    return AttributesFrom(StoredInfoOf(path, st, before, false), st, isLink);
}

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
    if (level != GetFileExInfoStandard || !info) return FailWith(ERROR_INVALID_PARAMETER);
    std::string path;
    struct stat st;
    bool isLink = false;
    if (!StatExisting(fileName, path, st, isLink)) return FALSE;
    auto* d = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    d->dwFileAttributes = AttributesOf(path, -1, st, isLink);
    d->ftCreationTime = MakeFileTime(CreationTimeOf(path, -1, st));
    d->ftLastAccessTime = MakeFileTime(FileTimeOf(st.st_atim));
    d->ftLastWriteTime = MakeFileTime(FileTimeOf(st.st_mtim));
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    d->nFileSizeHigh = DWORD(size >> 32);
    d->nFileSizeLow = DWORD(size);
    return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
    std::string path;
    struct stat st;
    bool isLink = false;
    if (!StatExisting(fileName, path, st, isLink)) return FALSE;
    DWORD keep = attributes & kSettableAttributes;
    if (!S_ISDIR(st.st_mode) && !(keep & FILE_ATTRIBUTE_READONLY) && (st.st_mode & 0222) == 0) {
        // Clearing read-only on a file without write permission gives the owner write permission.
        if (chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return FailWithErrno();
    }
    if (S_ISDIR(st.st_mode) && keep == 0) return WriteStored(path, -1, kAttributesName, nullptr, true);
    return WriteStoredAttributes(path, -1, keep);
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
    auto f = FileOf(file);
    if (!f) return FALSE;
    struct stat st;
    if (fstat(f->fd, &st) != 0) return FailWithErrno();
    if (creation) *creation = MakeFileTime(CreationTimeOf(f->path, f->fd, st));
    if (lastAccess) *lastAccess = MakeFileTime(FileTimeOf(st.st_atim));
    if (lastWrite) *lastWrite = MakeFileTime(FileTimeOf(st.st_mtim));
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite) {
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (!f->canWriteAttributes) return FailWith(ERROR_ACCESS_DENIED);
    // A zero time leaves the time alone, as does all ones (which on Windows also stops later updates).
    auto given = [](const FILETIME* t) {
        if (!t) return false;
        uint64_t v = FileTimeValue(*t);
        return v != 0 && v != ~uint64_t(0);
    };
    struct timespec ts[2];
    for (int i = 0; i < 2; ++i) {
        const FILETIME* t = i == 0 ? lastAccess : lastWrite;
        if (given(t)) {
            int64_t ns = UnixNsFromFileTime(FileTimeValue(*t));
            ts[i].tv_sec = ns / 1000000000;
            ts[i].tv_nsec = ns % 1000000000;
            if (ts[i].tv_nsec < 0) {
                ts[i].tv_nsec += 1000000000;
                ts[i].tv_sec -= 1;
            }
        } else {
            ts[i].tv_sec = 0;
            ts[i].tv_nsec = UTIME_OMIT;
        }
    }
    if ((given(lastAccess) || given(lastWrite)) && futimens(f->fd, ts) != 0) return FailWithErrno();
    if (given(creation) && !WriteStoredCreation(f->path, f->fd, FileTimeValue(*creation))) return FALSE;
    return TRUE;
}
