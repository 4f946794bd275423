#include "win32compat/kernel/LockFiles.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <dirent.h>
#include <functional>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/ForkSafeMutex.h"
#include "win32compat/kernel/Paths.h"

namespace w32c {

namespace {

constexpr off_t kUpgradeByte = 0;
constexpr off_t kPromoteByte = 1;
// Read-held by every exclusive request from its start to its end: new shared requests wait behind it.
constexpr off_t kWaitByte = 2;

int OpenLockFile(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Nonblocking open-file-description lock of one byte (F_UNLCK releases).
bool ByteLock(int fd, off_t byte, short type, off_t length = 1) {
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = length;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// The description still names the file at the path (a free lock file may have been removed and made anew).
bool StillNamed(int fd, const std::string& path) {
    struct stat a, b;
    return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

// What this process holds of one lock file; guarded by the gates' mutex.
struct LockFileGate {
    std::string path;
    int sharedFd = -1;
    int exclusiveFd = -1;
    int sharedHolders = 0;
    bool upgrader = false;
    bool promoting = false;
    bool exclusive = false;
    int waitingWriters = 0;  // exclusive requests of this process under way
};

namespace {

std::mutex gGatesMutex;

std::map<std::string, std::shared_ptr<LockFileGate>>& Gates() {
    static auto* gates = new std::map<std::string, std::shared_ptr<LockFileGate>>;
    return *gates;
}

bool Reopen(int& fd, const std::string& path) {
    if (fd >= 0) close(fd);
    fd = OpenLockFile(path);
    return fd >= 0;
}

// Polls attempt() until it answers true or the deadline on the stand-in's clock passes.
template <class Attempt>
bool PollUntil(uint64_t timeoutMs, Attempt attempt) {
    const uint64_t deadline = clock::MonotonicMs() + timeoutMs;
    uint64_t pause = 1;
    for (;;) {
        if (attempt()) return true;
        if (clock::MonotonicMs() >= deadline) return false;
        clock::SleepMs(pause);
        if (pause < 4) pause *= 2;
    }
}

// Another description (another process's, or this one's exclusive request) read-holds the wait byte.
bool WriterWaiting(int fd) {
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kWaitByte;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// Marks or unmarks one exclusive request of this process as waiting; the byte is held while any is.
void MarkWriterWaiting(LockFileGate& g, bool on) {
    if (on) {
        if (g.waitingWriters++ == 0 && (g.exclusiveFd >= 0 || Reopen(g.exclusiveFd, g.path)))
            ByteLock(g.exclusiveFd, kWaitByte, F_RDLCK);
    } else if (--g.waitingWriters == 0 && g.exclusiveFd >= 0) {
        ByteLock(g.exclusiveFd, kWaitByte, F_UNLCK);
    }
}

// Shared side of the kernel: through a short read hold of the promotion byte, so that a promoting
// exclusive request in another process stops new shared holders.
bool TryKernelShared(LockFileGate& g) {
    for (int round = 0; round < 2; ++round) {
        if (g.sharedFd < 0 && !Reopen(g.sharedFd, g.path)) return false;
        if (!ByteLock(g.sharedFd, kPromoteByte, F_RDLCK)) return false;
        const bool taken = flock(g.sharedFd, LOCK_SH | LOCK_NB) == 0;
        ByteLock(g.sharedFd, kPromoteByte, F_UNLCK);
        if (!taken) return false;
        if (StillNamed(g.sharedFd, g.path)) return true;
        flock(g.sharedFd, LOCK_UN);
        if (!Reopen(g.sharedFd, g.path)) return false;
    }
    return false;
}

} // namespace

LockFile::LockFile(std::u16string_view windowsPath) {
    const std::string path = ToUnixPath(windowsPath, true);
    if (path.empty()) throw std::system_error(ENOENT, std::generic_category(), "lock file folder");
    std::lock_guard<std::mutex> hold(gGatesMutex);
    auto& slot = Gates()[path];
    if (!slot) {
        auto gate = std::make_shared<LockFileGate>();
        gate->path = path;
        slot = gate;
    }
    if ((slot->sharedFd < 0 || !StillNamed(slot->sharedFd, path)) && !Reopen(slot->sharedFd, path)) {
        const int err = errno;
        throw std::system_error(err, std::generic_category(), "lock file");
    }
    gate_ = slot;
}

LockFile::~LockFile() = default;

bool LockFile::LockShared(uint64_t timeoutMs) {
    LockFileGate& g = *gate_;
    return PollUntil(timeoutMs, [&] {
        std::lock_guard<std::mutex> hold(gGatesMutex);
        if (g.exclusive || g.promoting || g.waitingWriters > 0) return false;
        // Holders of this process overlapping one another would otherwise keep a writer out for ever.
        if (g.sharedFd >= 0 && WriterWaiting(g.sharedFd)) return false;
        if (g.sharedHolders == 0 && !TryKernelShared(g)) return false;
        ++g.sharedHolders;
        ++shared_;
        return true;
    });
}

bool LockFile::LockExclusive(uint64_t timeoutMs) {
    LockFileGate& g = *gate_;
    const uint64_t start = clock::MonotonicMs();
    {
        std::lock_guard<std::mutex> hold(gGatesMutex);
        MarkWriterWaiting(g, true);
    }
    struct Unmark {
        LockFileGate& g;
        ~Unmark() {
            std::lock_guard<std::mutex> hold(gGatesMutex);
            MarkWriterWaiting(g, false);
        }
    } unmark{g};
    const bool upgradable = PollUntil(timeoutMs, [&] {
        std::lock_guard<std::mutex> hold(gGatesMutex);
        if (g.upgrader) return false;
        for (int round = 0; round < 2; ++round) {
            if (g.exclusiveFd < 0 && !Reopen(g.exclusiveFd, g.path)) return false;
            if (!ByteLock(g.exclusiveFd, kUpgradeByte, F_WRLCK)) return false;
            if (StillNamed(g.exclusiveFd, g.path)) {
                g.upgrader = true;
                return true;
            }
            if (!Reopen(g.exclusiveFd, g.path)) return false;
            if (g.waitingWriters > 0) ByteLock(g.exclusiveFd, kWaitByte, F_RDLCK);
        }
        return false;
    });
    if (!upgradable) return false;
    {
        std::lock_guard<std::mutex> hold(gGatesMutex);
        g.promoting = true;
    }
    const uint64_t spent = clock::MonotonicMs() - start;
    bool promoteByte = false;
    const bool promoted = PollUntil(timeoutMs > spent ? timeoutMs - spent : 0, [&] {
        std::lock_guard<std::mutex> hold(gGatesMutex);
        if (!promoteByte) promoteByte = ByteLock(g.exclusiveFd, kPromoteByte, F_WRLCK);
        if (!promoteByte || g.sharedHolders > 0) return false;
        return flock(g.exclusiveFd, LOCK_EX | LOCK_NB) == 0;
    });
    std::lock_guard<std::mutex> hold(gGatesMutex);
    if (promoteByte) ByteLock(g.exclusiveFd, kPromoteByte, F_UNLCK);
    g.promoting = false;
    if (!promoted) {
        ByteLock(g.exclusiveFd, kUpgradeByte, F_UNLCK);
        g.upgrader = false;
        return false;
    }
    g.exclusive = true;
    exclusive_ = true;
    return true;
}

void LockFile::UnlockShared() {
    std::lock_guard<std::mutex> hold(gGatesMutex);
    LockFileGate& g = *gate_;
    // Only what this object took: another object's hold on the same file stays.
    if (shared_ == 0 || g.sharedHolders == 0) return;
    --shared_;
    if (--g.sharedHolders == 0) flock(g.sharedFd, LOCK_UN);
}

void LockFile::UnlockExclusive() {
    std::lock_guard<std::mutex> hold(gGatesMutex);
    LockFileGate& g = *gate_;
    if (!exclusive_ || !g.exclusive) return;
    exclusive_ = false;
    flock(g.exclusiveFd, LOCK_UN);
    ByteLock(g.exclusiveFd, kUpgradeByte, F_UNLCK);
    g.exclusive = false;
    g.upgrader = false;
}

bool RemoveLockFileIfFree(std::u16string_view windowsPath) {
    const std::string path = ToUnixPath(windowsPath, false);
    if (path.empty()) return false;
    // Under the gates' mutex: no thread of this process takes a side meanwhile.
    std::lock_guard<std::mutex> hold(gGatesMutex);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool removed = false;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && ByteLock(fd, kUpgradeByte, F_WRLCK, 3) && StillNamed(fd, path))
        removed = unlink(path.c_str()) == 0;
    close(fd);
    return removed;
}

bool MakePrivateFolder(std::u16string_view windowsPath) {
    const std::string path = ToUnixPath(windowsPath, true);
    if (path.empty()) return false;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
                    ((st.st_mode & 07777) == 0700 || fchmod(fd, 0700) == 0);
    close(fd);
    return ok;
}

namespace {

// Unlinks a file of the folder unless a process holds or waits on it as a lock file.
bool UnlinkIfFree(int folderFd, const std::string& name) {
    const int fd = openat(folderFd, name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return unlinkat(folderFd, name.c_str(), 0) == 0;
    struct stat a, b;
    const bool removed = flock(fd, LOCK_EX | LOCK_NB) == 0 && ByteLock(fd, kUpgradeByte, F_WRLCK, 3) &&
                         fstat(fd, &a) == 0 && fstatat(folderFd, name.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 &&
                         a.st_dev == b.st_dev && a.st_ino == b.st_ino && unlinkat(folderFd, name.c_str(), 0) == 0;
    close(fd);
    return removed;
}

bool DeleteContentsAt(int folderFd, const std::string& keep, int depth) {
    const int listFd = dup(folderFd);
    if (listFd < 0) return true;
    DIR* d = fdopendir(listFd);
    if (!d) {
        close(listFd);
        return true;
    }
    std::vector<std::string> names;
    bool kept = false;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.empty() || n[0] == '.') continue;
        if (depth == 0 && !keep.empty() && n == keep) continue;
        names.push_back(std::move(n));
    }
    closedir(d);
    for (const auto& n : names) {
        struct stat st;
        if (fstatat(folderFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            if (!UnlinkIfFree(folderFd, n)) kept = true;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            unlinkat(folderFd, n.c_str(), 0);
            continue;
        }
        const int sub = openat(folderFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) return false;
        const bool emptied = DeleteContentsAt(sub, keep, depth + 1);
        close(sub);
        if (!emptied || unlinkat(folderFd, n.c_str(), AT_REMOVEDIR) != 0) return false;
    }
    return !kept;
}

} // namespace

bool DeleteFolderContents(std::u16string_view windowsPath, std::u16string_view keep, int depth) {
    const std::string path = ToUnixPath(windowsPath, false);
    if (path.empty()) return true;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;
    std::string keepName;
    for (char16_t c : keep) {
        if (c >= 0x80) return close(fd), false;  // stamp names are plain hexadecimal
        keepName += char(c);
    }
    const bool ok = DeleteContentsAt(fd, keepName, depth);
    close(fd);
    if (!ok) return false;
    return depth == 0 || rmdir(path.c_str()) == 0;
}

bool ReadPlainFile(std::u16string_view windowsPath, std::string& out, size_t maxBytes) {
    out.clear();
    const std::string path = ToUnixPath(windowsPath, false);
    if (path.empty()) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return close(fd), false;
    char buffer[16384];
    while (out.size() < maxBytes) {
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, maxBytes - out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // A part is no file: the caller would take it as whole.
            close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.append(buffer, size_t(n));
    }
    close(fd);
    return true;
}

std::string SideNameStem(std::string_view name, size_t room) {
    if (!name.empty() && name.size() + room <= kLongestNameBytes) return std::string(name);
    // FNV-1a: stable across runs and builds, as the names it gives must be.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : name) hash = (hash ^ c) * 0x100000001b3ull;
    char text[24];
    std::snprintf(text, sizeof text, "~%016llx", static_cast<unsigned long long>(hash));
    return text;
}

namespace {

// What a side file is made with, and a plain file keeps.
constexpr mode_t kPlainFileMode = 0600;

// The names of one target's side files (".<stem>.<slot>.new"), tried from the first: writers of one target at
// once take one each, and the sweep after a write looks at these names alone, never at the whole folder (each
// look at a name costs a lookup in the folder: a few microseconds in a large one).
constexpr int kSideFileSlots = 4;
// Past them (more writers of one target at once, or side files a kill left in them all), names of the earlier
// form (".<stem>.<pid>.<n>.new") are tried, which the sweep at a run's first write into the folder finds.
constexpr int kSideFileAttempts = 100;
// ".", ".<pid>" and ".<n>" at their longest, and ".new": what a side file's name held beside its stem in the
// earlier form, which the new one never outgrows; the stem stays what it was for both.
constexpr size_t kSideFileRoom = 1 + 11 + 11 + 4 + 1;
constexpr std::string_view kSideFileSuffix = ".new";

std::string SideFileStemOf(const std::string& target) {
    const size_t slash = target.rfind('/');
    return SideNameStem(slash == std::string::npos ? target : target.substr(slash + 1), kSideFileRoom);
}

std::atomic<void (*)(const char*)> gPlainFileWriteHook{nullptr};

void PlainFileWriteStep(const char* step) {
    if (auto hook = gPlainFileWriteHook.load()) hook(step);
}

// A side file bears this attribute, naming the file itself: a user's file of such a name, a copy of one, or
// a killed writer's whose process number was given again is known for what it is.
constexpr const char kPlainSideMark[] = "user.w32c.plainside";

std::string PlainSideMarkOf(const struct stat& st) {
    return std::to_string(uint64_t(st.st_dev)) + ":" + std::to_string(uint64_t(st.st_ino));
}

void SweepStaleSideFiles(const std::string& target);

} // namespace

bool MarkOwnFile(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    const std::string mark = PlainSideMarkOf(st);
    return fsetxattr(fd, kPlainSideMark, mark.data(), mark.size(), 0) == 0;
}

bool BearsOwnMark(int fd) {
    struct stat st;
    char mark[64];
    ssize_t size = -1;
    return fstat(fd, &st) == 0 && (size = fgetxattr(fd, kPlainSideMark, mark, sizeof mark)) > 0 &&
           std::string_view(mark, size_t(size)) == PlainSideMarkOf(st);
}

namespace {

std::atomic<bool> gNoNamelessSideFiles{false};

// A side file made without a name in folder, locked and marked before it is given sidePath's name (the first
// free of nextName's): a kill leaves none of ours unmarked, and no sweep sees it before its writer holds it. -1 with
// errno EOPNOTSUPP where the file system (or the test switch) makes no nameless files.
int CreateNamelessSideFile(const std::string& folder, const std::function<std::string(int)>& nextName,
                           std::string& sidePath) {
    static const bool canName = access("/proc/self/fd", X_OK) == 0;
    const int fd = canName && !gNoNamelessSideFiles.load()
                       ? open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kPlainFileMode)
                       : -1;
    if (fd < 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !MarkOwnFile(fd)) {
        // Where no mark is kept, the side file is made named as there.
        close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < kSideFileAttempts; ++attempt) {
        sidePath = nextName(attempt);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, sidePath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            PlainFileWriteStep("opened");
            PlainFileWriteStep("created");
            return fd;
        }
        if (errno != EEXIST) break;
    }
    const int error = errno;
    close(fd);
    errno = error;
    return -2;
}

} // namespace

void SetNoNamelessSideFilesForTests(bool on) { gNoNamelessSideFiles.store(on); }

namespace {

std::atomic<bool> gNoHardLinks{false};

} // namespace

bool LinkHostFile(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (gNoHardLinks.load()) {
        errno = EPERM;
        return false;
    }
    return linkat(fromFolder, from, toFolder, to, flags) == 0;
}

void SetNoHardLinksForTests(bool on) { gNoHardLinks.store(on); }

bool AreHardLinksOffForTests() { return gNoHardLinks.load(); }

namespace {

std::string SideFileSlotName(const std::string& stem, int slot) {
    return "." + stem + "." + std::to_string(slot) + std::string(kSideFileSuffix);
}

} // namespace

int CreateSideFile(const std::string& target, std::string& sidePath) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    const std::string stem = SideFileStemOf(target);
    static std::atomic<unsigned> counter{0};
    const auto nextName = [&](int attempt) {
        return folder + "/" +
               (attempt < kSideFileSlots
                    ? SideFileSlotName(stem, attempt)
                    : "." + stem + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + std::string(kSideFileSuffix));
    };
    const int nameless = CreateNamelessSideFile(folder, nextName, sidePath);
    if (nameless >= 0) return nameless;
    if (errno != EOPNOTSUPP) return -1;
    for (int attempt = 0; attempt < kSideFileAttempts; ++attempt) {
        sidePath = nextName(attempt);
        const int fd = open(sidePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPlainFileMode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return fd;
        PlainFileWriteStep("opened");
        // Locked until it has the target's name: a sweep beside it takes only a killed writer's. Where the file
        // system keeps no mark, one left by a kill stays: nothing else of its name is known for ours.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            unlink(sidePath.c_str());
            close(fd);
            // A sweep of another writer of the target opened it first and holds it a moment: another name.
            if (error == EWOULDBLOCK) continue;
            errno = error;
            return -1;
        }
        (void)MarkOwnFile(fd);
        PlainFileWriteStep("created");
        return fd;
    }
    return -1;
}

void SettleSideFile(int fd, const std::string& target) {
    // Still held while it was renamed, so that no sweep took it meanwhile; the mark then goes with the lock.
    (void)fremovexattr(fd, kPlainSideMark);
    // A writer that keeps the file open (the registry) must not keep it held: others take it for a lock file.
    (void)flock(fd, LOCK_UN);
    SweepStaleSideFiles(target);
}

int PlaceSideFile(const std::string& side, const std::string& target) {
    if (renameat2(AT_FDCWD, side.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return -1;
    if (link(side.c_str(), target.c_str()) == 0) {
        unlink(side.c_str());
        return 0;
    }
    if (errno == EEXIST) return -1;
    struct stat probe;
    if (lstat(target.c_str(), &probe) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(side.c_str(), target.c_str());
}

namespace {

// Deletes the side file at name when it is stale: opened without following a link, a regular file, its
// writer's lock free (held while it is deleted), still the file the name gives, and bearing the mark for itself.
void RemoveStalePlainSide(int folder, const char* name) {
    const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat held, named;
    const bool stale = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev &&
                       held.st_ino == named.st_ino && BearsOwnMark(fd);
    if (stale) unlinkat(folder, name, 0);
    close(fd);
}

// The folders whose earlier-form side files this process swept, by device, inode and birth time (where the
// file system keeps one): a folder is listed once a run, not at every write into it. At most this many are
// remembered; past it they are forgotten and a folder is listed again, which costs time, never a side file.
constexpr size_t kMostListedFolders = 1 << 16;

struct SFolderIdentity {
    uint64_t device, inode;
    int64_t bornSeconds;
    uint32_t bornNanoseconds;
    auto operator<=>(const SFolderIdentity&) const = default;
};

// Guards the remembered folders; a child forked while another thread holds it finds it free.
ForkSafeMutex gFolderMemoryLock;

// True the first time this run asks for the folder at fd.
bool FirstLookAtFolder(int fd) {
    struct statx st;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0) return true;
    const bool born = (st.stx_mask & STATX_BTIME) != 0;
    const SFolderIdentity id{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino, born ? st.stx_btime.tv_sec : 0,
                             born ? st.stx_btime.tv_nsec : 0};
    static std::set<SFolderIdentity> listed;
    std::lock_guard<ForkSafeMutex> hold(gFolderMemoryLock);
    if (listed.size() >= kMostListedFolders) listed.clear();
    return listed.insert(id).second;
}

// Side files of any target of the folder in the form earlier builds made (".<stem>.<pid>.<n>.new"): a writer
// killed between creating and renaming one left it, and nothing else would remove it. Every target's, since the
// folder is listed once a run whichever target is written first.
void SweepEarlierFormSideFiles(int folder) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
    if (!dir) {
        if (listing >= 0) close(listing);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        // Most entries of a large folder are no side names: they are passed over first, at the least cost.
        if (entry->d_name[0] != '.') continue;
        std::string_view name = entry->d_name;
        if (name.size() <= 1 + kSideFileSuffix.size() || name.substr(name.size() - kSideFileSuffix.size()) != kSideFileSuffix)
            continue;
        // Before the suffix stand ".<pid>.<n>", digits only, after a stem of at least one byte.
        name.remove_suffix(kSideFileSuffix.size());
        const size_t counterDot = name.rfind('.');
        if (counterDot == std::string_view::npos || counterDot + 1 == name.size() ||
            name.find_first_not_of("0123456789", counterDot + 1) != std::string_view::npos)
            continue;
        const size_t pidDot = name.rfind('.', counterDot - 1);
        if (pidDot == std::string_view::npos || pidDot < 2 || pidDot + 1 == counterDot) continue;
        long pid = 0;
        const auto parsed = std::from_chars(name.data() + pidDot + 1, name.data() + counterDot, pid);
        if (parsed.ec != std::errc() || parsed.ptr != name.data() + counterDot || pid <= 0) continue;
        // Known by its lock and mark, never by its name or its writer's process number.
        RemoveStalePlainSide(folder, entry->d_name);
    }
    closedir(dir);
}

// Side files of this target whose writer no longer runs, at its slots' names, and of any target in the earlier
// form at the first write of this run into the folder.
void SweepStaleSideFiles(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folderPath = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    const int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    const std::string stem = SideFileStemOf(target);
    for (int slot = 0; slot < kSideFileSlots; ++slot) RemoveStalePlainSide(folder, SideFileSlotName(stem, slot).c_str());
    if (FirstLookAtFolder(folder)) SweepEarlierFormSideFiles(folder);
    close(folder);
}

} // namespace

void HoldFolderMemoryForTests(void (*whileHeld)(void* context), void* context) {
    std::lock_guard<ForkSafeMutex> hold(gFolderMemoryLock);
    whileHeld(context);
}

void SetPlainFileWriteHook(void (*hook)(const char* step)) { gPlainFileWriteHook = hook; }

bool WritePlainFile(std::u16string_view windowsPath, std::string_view bytes) {
    const std::string path = ToUnixPath(windowsPath, true);
    return !path.empty() && WriteHostFile(path, {bytes}, HostFileWrite{});
}

bool WriteHostFile(const std::string& path, std::initializer_list<std::string_view> pieces, const HostFileWrite& how) {
    std::string side;
    const int fd = CreateSideFile(path, side);
    if (fd < 0) return false;
    bool ok = how.mode == kPlainFileMode || fchmod(fd, how.mode) == 0;
    for (const std::string_view bytes : pieces) {
        size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) errno = ENOSPC;
            ok = n > 0;
            if (ok) done += size_t(n);
        }
    }
    if (ok) PlainFileWriteStep("written");
    ok = ok && (!how.durable || fsync(fd) == 0);
    if (ok) PlainFileWriteStep("synced");
    ok = ok && (how.replace ? rename(side.c_str(), path.c_str()) : PlaceSideFile(side, path)) == 0;
    if (!ok) {
        const int error = errno;
        unlink(side.c_str());
        close(fd);
        errno = error;
        return false;
    }
    SettleSideFile(fd, path);
    if (how.kept) {
        *how.kept = fd;
        return true;
    }
    return close(fd) == 0;
}

bool RemovePlainFile(std::u16string_view windowsPath) {
    const std::string path = ToUnixPath(windowsPath, false);
    return !path.empty() && unlink(path.c_str()) == 0;
}

} // namespace w32c
