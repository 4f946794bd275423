#include "win32compat/kernel/Paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <time.h>
#include <type_traits>
#include <unistd.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/FilesInternal.h"
#include "win32compat/kernel/ForkSafeMutex.h"
#include "win32compat/kernel/Utf.h"

namespace w32c {
namespace {

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool HasDrive(std::u16string_view p) { return p.size() >= 2 && IsLetter(p[0]) && p[1] == u':'; }
bool StartsWith(std::u16string_view s, std::u16string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::mutex& CwdLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::u16string& CwdText() {
    static auto* s = new std::u16string;
    return *s;
}

// The process's Windows current directory; at first use the Unix working folder seen through the drives.
std::u16string CurrentDirectory() {
    std::lock_guard<std::mutex> g(CwdLock());
    auto& cwd = CwdText();
    if (cwd.empty()) {
        char buf[4096];
        cwd = ToWindowsPath(getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/"));
    }
    return cwd;
}

// The root of a full path: "X:\" or "\\server\share".
std::u16string RootOf(std::u16string_view full) {
    if (HasDrive(full)) return std::u16string(full.substr(0, 2)) + u"\\";
    if (StartsWith(full, u"\\\\")) {
        size_t server = full.find(u'\\', 2);
        if (server == std::u16string_view::npos) return std::u16string(full);
        size_t share = full.find(u'\\', server + 1);
        return std::u16string(full.substr(0, share == std::u16string_view::npos ? full.size() : share));
    }
    return u"C:\\";
}

// Joins the root with rest's components, applying "." and ".." (never above the root), collapsing repeated
// separators and trimming trailing dots and spaces from a last component that ends the path.
std::u16string Normalise(std::u16string root, std::u16string_view rest) {
    bool trailing = !rest.empty() && rest.back() == u'\\';
    std::vector<std::u16string> parts;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = rest.find(u'\\', i);
        if (j == std::u16string_view::npos) j = rest.size();
        std::u16string seg(rest.substr(i, j - i));
        bool last = j == rest.size();
        if (last && !trailing && seg.find_first_not_of(u'.') != std::u16string::npos) {
            while (!seg.empty() && (seg.back() == u'.' || seg.back() == u' ')) seg.pop_back();
        }
        if (seg.empty() || seg == u".") {
        } else if (seg == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(std::move(seg));
        }
        i = j + 1;
    }
    std::u16string out = std::move(root);
    if (out.back() != u'\\' && (!parts.empty() || trailing)) out += u'\\';
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += u'\\';
        out += parts[k];
    }
    if (trailing && !parts.empty()) out += u'\\';
    return out;
}

std::string JoinUnix(const std::string& dir, std::string_view name) {
    std::string out = dir;
    if (out.empty() || out.back() != '/') out += '/';
    out.append(name);
    return out;
}

bool IsFolderAt(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Lexical clean-up of an absolute Unix path: no ".", "..", repeated or trailing slashes.
std::string CleanUnix(const std::string& path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string seg = path.substr(i, j - i);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(std::move(seg));
        }
        i = j + 1;
    }
    std::string out;
    for (auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

bool BadNameUnit(char16_t c, bool allowWildcards) {
    if (c < 32) return true;
    switch (c) {
    case u'<': case u'>': case u':': case u'"': case u'|': case u'/': return true;
    case u'*': case u'?': return !allowWildcards;
    default: return false;
    }
}

} // namespace

char16_t FoldCase(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x131) return u'I';
        if (c == 0x17F) return u'S';
        if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return char16_t(c & ~1u);
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c : char16_t(c - 1);
        return c;
    }
    if (c >= 0x3AC && c <= 0x3CE) {
        if (c == 0x3AC) return 0x386;
        if (c >= 0x3AD && c <= 0x3AF) return char16_t(c - 0x25);
        if (c == 0x3C2) return 0x3A3;
        if (c >= 0x3B1 && c <= 0x3CB) return char16_t(c - 0x20);
        if (c == 0x3CC) return 0x38C;
        if (c >= 0x3CD) return char16_t(c - 0x3F);
        return c;
    }
    if (c >= 0x430 && c <= 0x44F) return char16_t(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return char16_t(c - 0x50);
    if (c >= 0x460 && c <= 0x481) return char16_t(c & ~1u);
    if (c >= 0xFF41 && c <= 0xFF5A) return char16_t(c - 0x20);
    return c;
}

std::u16string FoldCase(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) c = FoldCase(c);
    return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

int CompareNames(std::u16string_view a, std::u16string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a == b ? 0 : (a < b ? -1 : 1);
}

namespace {

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// One reading for the UTF-8 names of the file system and the UTF-16 names of callers.
template <class Char>
bool IsDeviceNameOf(std::basic_string_view<Char> name, DeviceNameRule rule) {
    if (!rule.wholeName) {
        name = name.substr(0, name.find(Char('.')));
        while (!name.empty() && name.back() == Char(' ')) name.remove_suffix(1);
    }
    // The names are ASCII: a longer, shorter or non-ASCII text never is one.
    if (name.size() < 3 || name.size() > 6) return false;
    char units[6];
    for (size_t i = 0; i < name.size(); ++i) {
        const auto unit = std::make_unsigned_t<Char>(name[i]);
        if (unit >= 0x80) return false;
        char c = char(unit);
        if (!rule.withCase && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        units[i] = c;
    }
    const std::string_view up(units, name.size());
    if (up == "CON" || up == "PRN" || up == "AUX" || up == "NUL") return true;
    if (rule.clock && up == "CLOCK$") return true;
    return up.size() == 4 && (up.substr(0, 3) == "COM" || up.substr(0, 3) == "LPT") && up[3] >= rule.lowestPort &&
           up[3] <= '9';
}

template <class Char>
bool IsHoldableNameOf(std::basic_string_view<Char> name) {
    if (name.empty()) return false;
    if (name[0] == Char('.') && (name.size() == 1 || (name.size() == 2 && name[1] == Char('.')))) return false;
    for (Char unit : name) {
        const auto c = std::make_unsigned_t<Char>(unit);
        if (c < 32) return false;
        switch (c) {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*': return false;
        default: break;
        }
    }
    if (name.back() == Char(' ') || name.back() == Char('.')) return false;
    if constexpr (std::is_same_v<Char, char>) {
        if (!IsAscii(name) && Utf16ToUtf8(Utf8ToUtf16(name)) != name)
            return false;  // not valid UTF-8: no Windows name maps onto it
    }
    return !IsDeviceNameOf(name, {});
}

} // namespace

bool IsDeviceName(std::u16string_view name, DeviceNameRule rule) { return IsDeviceNameOf(name, rule); }

bool IsHoldableName(std::string_view name) { return IsHoldableNameOf(name); }

bool IsHoldableName(std::u16string_view name) { return IsHoldableNameOf(name); }

size_t UnitsWithinHostBytes(std::u16string_view name, size_t maxBytes) {
    size_t bytes = 0, units = 0;
    while (units < name.size()) {
        const char16_t c = name[units];
        const bool pair = c >= 0xD800 && c <= 0xDBFF && units + 1 < name.size() && name[units + 1] >= 0xDC00 &&
                          name[units + 1] <= 0xDFFF;
        // A lone half becomes U+FFFD, three bytes.
        const size_t size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes) break;
        bytes += size;
        units += pair ? 2 : 1;
    }
    return units;
}

namespace {

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The best of several on-disk names that fold alike: the exact one, else the first in name order.
void PickName(const std::vector<std::string>& names, std::string_view name, std::string& found) {
    std::u16string best;
    for (const std::string& n : names) {
        if (n == name) {
            found = n;
            return;
        }
        std::u16string wide = HostToWide(n);
        if (best.empty() || CompareNames(wide, best) < 0) {
            best = std::move(wide);
            found = n;
        }
    }
}

// Folded names of recently searched folders. A folder's entry is good while the folder is the same one
// and either a watch on it has reported every name made, removed or renamed there since the reading (the
// names are kept up to date from the watch's events, this process's own changes and everyone else's
// alike), or, unwatched, while it has the same change and modification times, and only when those times
// were already in the past when it was read: the file system stamps with the coarse clock, so a change in
// the same tick as the reading would otherwise leave the times as they were.
struct FolderNames {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
    bool settled = false;
    int watch = -1;  // the watch whose events keep the names current; -1 when the times decide
    std::unordered_map<std::u16string, std::vector<std::string>> byFolded;
};

constexpr size_t kFoldersKept = 64;

void AddFolderName(FolderNames& f, std::string_view n) {
    auto& names = f.byFolded[FoldCase(HostToWide(n))];
    if (std::find(names.begin(), names.end(), n) == names.end()) names.emplace_back(n);
}

void RemoveFolderName(FolderNames& f, std::string_view n) {
    auto it = f.byFolded.find(FoldCase(HostToWide(n)));
    if (it == f.byFolded.end()) return;
    auto& names = it->second;
    names.erase(std::remove(names.begin(), names.end(), n), names.end());
    if (names.empty()) f.byFolded.erase(it);
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool Matches(const FolderNames& f, const struct stat& st) {
    return f.settled && f.dev == st.st_dev && f.ino == st.st_ino && SameTime(f.mtime, st.st_mtim) &&
           SameTime(f.ctime, st.st_ctim);
}

bool ReadFolderNames(const std::string& folder, FolderNames& out) {
    timespec start{};
    clock_gettime(CLOCK_REALTIME_COARSE, &start);
    DIR* d = opendir(folder.c_str());
    if (!d) return false;
    // The status of the folder opened, so that the names read and the times kept describe one folder.
    struct stat st;
    if (fstat(dirfd(d), &st) != 0 || !S_ISDIR(st.st_mode)) {
        closedir(d);
        return false;
    }
    out = FolderNames();
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    out.mtime = st.st_mtim;
    out.ctime = st.st_ctim;
    out.settled = Before(st.st_mtim, start) && Before(st.st_ctim, start);
    while (dirent* e = readdir(d)) {
        std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        out.byFolded[FoldCase(HostToWide(n))].emplace_back(n);
    }
    closedir(d);
    return true;
}

enum class CachedAnswer { Found, Missing, Unknown };

// The name's entry by reading the folder itself: the exact name, else the first that folds alike.
bool FindByScan(const std::string& folder, std::string_view name, std::string& found);

// A folder as it was when its names decided a lookup.
struct FolderStamp {
    std::string folder;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
    bool settled = false;
    std::string name, found;  // the name looked up, and the one it was found as
};

bool StillAsStamped(const FolderStamp& f) {
    struct stat st;
    return stat(f.folder.c_str(), &st) == 0 && f.dev == st.st_dev && f.ino == st.st_ino && SameTime(f.mtime, st.st_mtim) &&
           SameTime(f.ctime, st.st_ctim);
}

// Watches on the folders of remembered paths. The kernel queues an event for every name made, removed
// or renamed in a watched folder, and for the folder itself moved or removed, before the call that made
// the change returns; so one read of the queue tells whether any watched folder changed since. Only
// folders of local file systems are watched, where every change passes through this kernel.
struct FolderWatches {
    int fd = -1;
    uint64_t generation = 0;                  // the fork generation the descriptor belongs to
    bool refused = false;                     // no watches here: folders are checked by their status
    std::unordered_map<int, uint64_t> events;  // per watch, the events read so far
    uint64_t overflows = 0;                   // events lost: nothing watched holds
};

std::atomic<uint64_t> gForks{0};
std::atomic<bool> gWatchesOff{false};

constexpr uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

bool LocalFileSystem(const std::string& folder) {
    struct statfs fs;
    if (statfs(folder.c_str(), &fs) != 0) return false;
    switch (uint64_t(fs.f_type)) {
    case 0xEF53:      // ext2/3/4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
        return true;
    default: return false;
    }
}

// Paths whose resolution needed case-blind lookups, by the absolute Windows path as given. The result
// holds while each folder whose names decided a component is as it was then (an exact component holds
// while the whole path exists): known by the watches on those folders and every folder above them up
// to the drive's folder, or else by each deciding folder's status (only folders whose times were
// already past when read are trusted then).
struct KnownPath {
    std::string base;  // the drive's Unix folder at the time
    ResolvedPath resolved;
    std::vector<FolderStamp> decidedBy;
    bool watched = false;
    uint64_t generation = 0;
    uint64_t overflows = 0;
    std::vector<std::pair<int, uint64_t>> watches;  // and the events each had seen
    dev_t dev = 0;                                  // the file found, which a watched path keeps
    ino_t ino = 0;
};

constexpr size_t kPathsKept = 256;

// Looks up by a view of the path, so that a lookup makes no copy.
struct PathHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const noexcept { return std::hash<std::u16string_view>()(s); }
};

struct KnownPaths {
    // Taken by every path's resolution: a child forked while another thread held it finds it free.
    ForkSafeMutex lock;
    std::unordered_map<std::u16string, std::shared_ptr<const KnownPath>, PathHash, std::equal_to<>> paths;
    FolderWatches watches;
    std::unordered_map<std::string, FolderNames> folders;  // the names of searched folders

    // The watches of this process, ready to be read (lock held); false when there are none. Reading
    // them brings the names of watched folders up to date.
    bool WatchesReady() {
        FolderWatches& w = watches;
        const uint64_t forks = gForks.load(std::memory_order_relaxed);
        if (w.generation != forks) {
            // A forked child shares its parent's queue: it never reads it, and starts its own.
            if (w.fd >= 0) close(w.fd);
            w = FolderWatches();
            w.generation = forks;
            ForgetWatchedNames();
        }
        if (w.refused || gWatchesOff.load(std::memory_order_relaxed)) return false;
        if (w.fd < 0) {
            w.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (w.fd < 0) {
                w.refused = true;
                return false;
            }
        }
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = read(w.fd, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->mask & IN_Q_OVERFLOW) {
                    ++w.overflows;
                    ForgetWatchedNames();
                }
                if (e->wd >= 0) {
                    auto it = w.events.find(e->wd);
                    if (it != w.events.end()) ++it->second;
                    if (!folders.empty()) ApplyToNames(*e);
                }
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return true;
    }

    // One event of a watch applied to the names of the folders it watches (a folder may be reached by
    // more than one path).
    void ApplyToNames(const inotify_event& e) {
        const std::string_view name = e.len ? std::string_view(e.name, strnlen(e.name, e.len)) : std::string_view();
        for (auto it = folders.begin(); it != folders.end();) {
            if (it->second.watch != e.wd) {
                ++it;
            } else if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                it = folders.erase(it);
            } else {
                if (!name.empty() && (e.mask & (IN_CREATE | IN_MOVED_TO))) AddFolderName(it->second, name);
                if (!name.empty() && (e.mask & (IN_DELETE | IN_MOVED_FROM))) RemoveFolderName(it->second, name);
                ++it;
            }
        }
    }

    void ForgetWatchedNames() {
        for (auto it = folders.begin(); it != folders.end();) it = it->second.watch >= 0 ? folders.erase(it) : std::next(it);
    }

    void Forget() {
        paths.clear();
        // Dropping the descriptor drops every watch at once.
        if (watches.fd >= 0) close(watches.fd);
        watches.fd = -1;
        watches.events.clear();
        ForgetWatchedNames();
    }
};

KnownPaths& PathCache() {
    static auto* c = [] {
        pthread_atfork(nullptr, nullptr, [] { gForks.fetch_add(1, std::memory_order_relaxed); });
        return new KnownPaths;
    }();
    return *c;
}
// Made before main: every fork takes its lock, and a first making during a fork would leave the child the
// making half done.
[[maybe_unused]] const KnownPaths& gPathCacheMade = PathCache();

// A watch on the folder for this process's queue (watches ready, lock held), counted from now; -1 where
// the folder cannot be watched or is not on a local file system.
int AddFolderWatch(KnownPaths& cache, const std::string& folder) {
    const int wd = inotify_add_watch(cache.watches.fd, folder.c_str(), kWatchMask);
    if (wd < 0) return -1;
    auto [it, added] = cache.watches.events.emplace(wd, 0);
    if (added && !LocalFileSystem(folder)) {
        inotify_rm_watch(cache.watches.fd, wd);
        cache.watches.events.erase(it);
        return -1;
    }
    return wd;
}

constexpr size_t kWatchesKept = 4096;

// The case-blind search through the folder's cached names; Unknown when the folder cannot be read.
// stamp, when given, tells the state of the folder whose names answered.
// A folder's status already taken by the caller, with the coarse clock read before it.
struct FolderProbe {
    struct stat status {};
    timespec before{};
};

CachedAnswer FindInFolderNames(const std::string& folder, std::string_view name, std::string& found,
                               FolderStamp* stamp = nullptr, const FolderProbe* probe = nullptr) {
    timespec start{};
    struct stat st;
    if (probe) {
        start = probe->before;
        st = probe->status;
    } else {
        clock_gettime(CLOCK_REALTIME_COARSE, &start);
        if (stat(folder.c_str(), &st) != 0) return CachedAnswer::Unknown;
    }
    if (!S_ISDIR(st.st_mode)) return CachedAnswer::Unknown;
    const std::u16string want = FoldCase(HostToWide(name));
    auto& cache = PathCache();
    std::lock_guard<ForkSafeMutex> g(cache.lock);
    bool watching = cache.WatchesReady();
    auto it = cache.folders.find(folder);
    const bool good = it != cache.folders.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
                      (it->second.watch >= 0 ? watching : Matches(it->second, st));
    if (!good) {
        if (watching && cache.watches.events.size() >= kWatchesKept) {
            cache.Forget();
            watching = cache.WatchesReady();
        }
        // The watch comes before the reading: whatever changes after it is an event.
        const int wd = watching ? AddFolderWatch(cache, folder) : -1;
        FolderNames fresh;
        if (!ReadFolderNames(folder, fresh)) return CachedAnswer::Unknown;
        fresh.watch = wd;
        it = cache.folders.find(folder);
        if (it == cache.folders.end()) {
            if (cache.folders.size() >= kFoldersKept) cache.folders.clear();
            it = cache.folders.emplace(folder, std::move(fresh)).first;
        } else {
            it->second = std::move(fresh);
        }
        if (wd >= 0) {
            // Changes during the reading; the folder itself moved or gone since the watch leaves nothing.
            watching = cache.WatchesReady();
            it = cache.folders.find(folder);
            if (!watching || it == cache.folders.end()) return CachedAnswer::Unknown;
        }
    }
    if (stamp) {
        const FolderNames& f = it->second;
        if (f.watch >= 0)  // names current as of now: the status taken at the start tells their state
            *stamp = FolderStamp{folder, st.st_dev, st.st_ino, st.st_mtim, st.st_ctim,
                                 Before(st.st_mtim, start) && Before(st.st_ctim, start), {}, {}};
        else
            *stamp = FolderStamp{folder, f.dev, f.ino, f.mtime, f.ctime, f.settled, {}, {}};
    }
    auto names = it->second.byFolded.find(want);
    if (names == it->second.byFolded.end()) return CachedAnswer::Missing;
    PickName(names->second, name, found);
    return CachedAnswer::Found;
}

// A path that can be cached: absolute with a drive, no wildcards, no trailing separator.
bool CacheablePath(std::u16string_view p) {
    if (p.size() < 4 || !HasDrive(p) || !IsSep(p[2]) || IsSep(p.back())) return false;
    for (char16_t c : p)
        if (c == u'*' || c == u'?') return false;
    return true;
}

std::string DriveBase(char16_t letter) {
    switch (FoldCase(letter)) {
    case u'C': return DriveC();
    case u'Z': return "/";
    default: return {};
    }
}

bool ResolveKnownPath(std::u16string_view p, ResolvedPath& out) {
    if (!CacheablePath(p)) return false;
    std::shared_ptr<const KnownPath> known;
    auto& cache = PathCache();
    bool holds = true;
    {
        std::lock_guard<ForkSafeMutex> g(cache.lock);
        if (cache.paths.empty()) return false;
        auto it = cache.paths.find(p);
        if (it == cache.paths.end()) return false;
        known = it->second;
        if (known->watched) {
            holds = cache.WatchesReady() && cache.watches.generation == known->generation &&
                    cache.watches.overflows == known->overflows;
            for (size_t i = 0; holds && i < known->watches.size(); ++i) {
                auto w = cache.watches.events.find(known->watches[i].first);
                holds = w != cache.watches.events.end() && w->second == known->watches[i].second;
            }
        }
    }
    holds = holds && known->base == DriveBase(p[0]);
    if (!known->watched)
        for (size_t i = 0; holds && i < known->decidedBy.size(); ++i) holds = StillAsStamped(known->decidedBy[i]);
    struct stat st;
    holds = holds && lstat(known->resolved.unixPath.c_str(), &st) == 0 &&
            (!known->watched || (st.st_dev == known->dev && st.st_ino == known->ino));
    if (!holds) {
        std::lock_guard<ForkSafeMutex> g(cache.lock);
        auto it = cache.paths.find(p);
        if (it != cache.paths.end() && it->second == known) cache.paths.erase(it);
        return false;
    }
    out = known->resolved;
    out.status = st;
    out.statusKnown = true;
    return true;
}

// Sets watches on the folders from the drive's folder down to the deepest deciding one (lock held);
// false when some cannot be watched.
bool WatchFolders(KnownPaths& cache, KnownPath& known) {
    if (!cache.WatchesReady()) return false;
    const std::string* deepest = &known.base;
    for (const FolderStamp& f : known.decidedBy)
        if (f.folder.size() > deepest->size()) deepest = &f.folder;
    if (deepest->compare(0, known.base.size(), known.base) != 0) return false;
    size_t end = known.base.size();
    for (;;) {
        const std::string folder = deepest->substr(0, std::max<size_t>(end, 1));
        const int wd = AddFolderWatch(cache, folder);
        if (wd < 0) return false;
        known.watches.emplace_back(wd, cache.watches.events[wd]);
        if (end >= deepest->size()) break;
        end = deepest->find('/', end + 1);
        if (end == std::string::npos) end = deepest->size();
    }
    // Events already queued count as changes: the counts are taken after them.
    if (!cache.WatchesReady()) return false;
    for (auto& [wd, seen] : known.watches) seen = cache.watches.events[wd];
    known.generation = cache.watches.generation;
    known.overflows = cache.watches.overflows;
    return true;
}

void RememberPath(std::u16string_view p, std::string base, const ResolvedPath& resolved, std::vector<FolderStamp> decidedBy) {
    auto known = std::make_shared<KnownPath>();
    known->base = std::move(base);
    known->resolved = resolved;
    known->resolved.statusKnown = false;
    known->decidedBy = std::move(decidedBy);
    auto& cache = PathCache();
    std::lock_guard<ForkSafeMutex> g(cache.lock);
    if (cache.paths.size() >= kPathsKept) cache.Forget();
    if (WatchFolders(cache, *known)) {
        // Each deciding folder read again now that the watches are set: any later change is an event.
        for (const FolderStamp& d : known->decidedBy) {
            std::string now;
            if (!FindByScan(d.folder, d.name, now) || now != d.found) return;
        }
        struct stat st;
        if (lstat(known->resolved.unixPath.c_str(), &st) != 0) return;
        known->watched = true;
        known->dev = st.st_dev;
        known->ino = st.st_ino;
    } else {
        for (const FolderStamp& d : known->decidedBy)
            if (!d.settled) return;
    }
    cache.paths[std::u16string(p)] = std::move(known);
}

// FindOnDiskName that also tells which folder state decided a case-blind answer (settled false when
// none can be trusted for later).
bool FindOnDiskNameStamped(const std::string& folder, std::string_view name, std::string& found, FolderStamp& stamp,
                           const FolderProbe* probe = nullptr) {
    stamp = FolderStamp();
    switch (FindInFolderNames(folder, name, found, &stamp, probe)) {
    case CachedAnswer::Found: return true;
    case CachedAnswer::Missing: return false;
    case CachedAnswer::Unknown: break;
    }
    stamp = FolderStamp();
    return FindByScan(folder, name, found);
}

} // namespace

bool FindOnDiskName(const std::string& folder, std::string_view name, std::string& found) {
    switch (FindInFolderNames(folder, name, found)) {
    case CachedAnswer::Found: return true;
    case CachedAnswer::Missing: return false;
    case CachedAnswer::Unknown: break;
    }
    // A folder that cannot be listed may still let a name be looked at.
    return FindByScan(folder, name, found);
}

void UseFolderWatches(bool on) { gWatchesOff = !on; }

void ForgetFileCaches() {
    {
        auto& cache = PathCache();
        std::lock_guard<ForkSafeMutex> g(cache.lock);
        cache.Forget();
        cache.folders.clear();
    }
    ForgetRememberedStoredInfo();
}

void HoldPathCacheForTests(void (*whileHeld)(void* context), void* context) {
    auto& cache = PathCache();
    std::lock_guard<ForkSafeMutex> g(cache.lock);
    whileHeld(context);
}

namespace {

bool FindByScan(const std::string& folder, std::string_view name, std::string& found) {
    struct stat st;
    if (lstat(JoinUnix(folder, name).c_str(), &st) == 0) {
        found = std::string(name);
        return true;
    }
    if (errno != ENOENT) return false;
    DIR* d = opendir(folder.c_str());
    if (!d) return false;
    const bool asciiName = IsAscii(name);
    const std::u16string want = FoldCase(HostToWide(name));
    std::u16string best;
    bool any = false;
    while (dirent* e = readdir(d)) {
        std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        // Two ASCII names compare without conversion; only ASCII letters fold there.
        if (asciiName && IsAscii(n) && !AsciiEqualNoCase(n, name)) continue;
        std::u16string wide = HostToWide(n);
        if (wide.size() != want.size() || FoldCase(wide) != want) continue;
        if (!any || CompareNames(wide, best) < 0) {
            best = wide;
            found = std::string(n);
            any = true;
        }
    }
    closedir(d);
    return any;
}

} // namespace

std::u16string FullPathName(std::u16string_view path) {
    if (path.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    if (StartsWith(path, u"\\\\?\\") || StartsWith(path, u"\\\\.\\")) return std::u16string(path);
    std::u16string p(path);
    std::replace(p.begin(), p.end(), u'/', u'\\');
    if (StartsWith(p, u"\\\\")) {
        std::u16string root = RootOf(p);
        return Normalise(root, std::u16string_view(p).substr(std::min(root.size() + 1, p.size())));
    }
    if (HasDrive(p)) {
        if (p.size() >= 3 && p[2] == u'\\') return Normalise(p.substr(0, 3), std::u16string_view(p).substr(3));
        // "X:name" is relative to the current directory when that lies on drive X.
        std::u16string cwd = CurrentDirectory();
        std::u16string base = (HasDrive(cwd) && FoldCase(cwd[0]) == FoldCase(p[0])) ? cwd : p.substr(0, 2) + u"\\";
        return p.size() == 2 ? FullPathName(base) : FullPathName(base + u"\\" + p.substr(2));
    }
    std::u16string cwd = CurrentDirectory();
    if (p[0] == u'\\') {
        std::u16string root = RootOf(cwd);
        return Normalise(root, std::u16string_view(p).substr(1));
    }
    return FullPathName(cwd + u"\\" + p);
}

bool ResolvePath(std::u16string_view windowsPath, ResolvedPath& out, bool allowWildcards) {
    out = ResolvedPath();
    if (ResolveKnownPath(windowsPath, out)) return true;
    out = ResolvedPath();
    if (windowsPath.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    const bool verbatim = StartsWith(windowsPath, u"\\\\?\\");
    std::u16string full;
    if (verbatim) {
        full = std::u16string(windowsPath.substr(4));
        if (StartsWith(full, u"UNC\\")) {
            SetLastError(ERROR_BAD_NETPATH);
            return false;
        }
    } else if (StartsWith(windowsPath, u"\\\\.\\")) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    } else {
        full = FullPathName(windowsPath);
    }
    if (StartsWith(full, u"\\\\")) {
        SetLastError(ERROR_BAD_NETPATH);
        return false;
    }
    if (!HasDrive(full) || (full.size() > 2 && full[2] != u'\\')) {
        SetLastError(verbatim ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::string base;
    switch (FoldCase(full[0])) {
    case u'C': base = DriveC(); break;
    case u'Z': base = "/"; break;
    default: SetLastError(ERROR_PATH_NOT_FOUND); return false;
    }
    // Without a data root of this user's own, drive C: is nowhere, never the host's root.
    if (base.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::u16string_view rest = std::u16string_view(full).substr(std::min<size_t>(3, full.size()));
    const bool trailing = !rest.empty() && rest.back() == u'\\';
    std::vector<std::string> comps;
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = rest.find(u'\\', i);
        if (j == std::u16string_view::npos) j = rest.size();
        std::u16string_view seg = rest.substr(i, j - i);
        i = j + 1;
        if (seg.empty()) continue;
        if (seg == u"." || seg == u"..") {  // only a verbatim path keeps them, and no name may be one
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        const bool last = i >= rest.size();
        for (char16_t c : seg) {
            if (BadNameUnit(c, allowWildcards && last)) {
                SetLastError(ERROR_INVALID_NAME);
                return false;
            }
        }
        comps.push_back(WideToHost(seg));
    }
    out.depth = comps.size();
    if (comps.empty()) {
        out.isRoot = true;
        out.unixPath = base;
        out.exists = out.parentExists = true;
        return true;
    }
    out.lastName = comps.back();
    std::string exact = base;
    for (auto& c : comps) exact = JoinUnix(exact, c);
    struct stat st;
    if (lstat(exact.c_str(), &st) == 0) {
        out.unixPath = exact;
        out.status = st;
        out.statusKnown = true;
        const size_t cut = exact.size() - comps.back().size() - 1;
        out.parentPath.assign(exact, 0, cut == 0 ? 1 : cut);  // the parent of "/x" is "/"
        out.parentExists = true;
        out.exists = !trailing || IsFolderAt(exact);
        if (!out.exists) out.parentExists = false;
        return true;
    }
    const int missing = errno;
    std::string cur = base;
    std::vector<FolderStamp> decidedBy;
    bool remember = CacheablePath(windowsPath);
    // The folder that would hold the last name stands under its exact path: only the last name needs a
    // case-blind look, answered from that folder's names with the status just taken.
    const size_t lastCut = exact.size() - comps.back().size() - 1;
    const std::string exactParent(exact, 0, lastCut == 0 ? 1 : lastCut);
    FolderProbe probe;
    bool parentStands = false;
    if (missing == ENOENT) {
        clock_gettime(CLOCK_REALTIME_COARSE, &probe.before);
        // The drive's own folder may be reached through a link; a folder below it is taken as it is.
        const int got = comps.size() == 1 ? stat(exactParent.c_str(), &probe.status) : lstat(exactParent.c_str(), &probe.status);
        parentStands = got == 0 && S_ISDIR(probe.status.st_mode);
    }
    if (parentStands) {
        cur = exactParent;
        out.parentPath = cur;
        out.parentExists = true;
        std::string found;
        FolderStamp stamp;
        const bool pattern = allowWildcards && comps.back().find_first_of("*?") != std::string::npos;
        if (pattern || !FindOnDiskNameStamped(cur, comps.back(), found, stamp, &probe)) {
            out.unixPath = JoinUnix(cur, comps.back());
            return true;
        }
        if (found != comps.back()) {
            remember = remember && !stamp.folder.empty();
            stamp.name = comps.back();
            stamp.found = found;
            if (remember) decidedBy.push_back(std::move(stamp));
        }
        out.unixPath = JoinUnix(cur, found);
        out.exists = !trailing || IsFolderAt(out.unixPath);
        if (!out.exists) out.parentExists = false;
        if (remember && out.exists && !decidedBy.empty()) RememberPath(windowsPath, base, out, std::move(decidedBy));
        return true;
    }
    for (size_t k = 0; k < comps.size(); ++k) {
        const bool last = k + 1 == comps.size();
        std::string found;
        if (last) out.parentPath = cur;
        const bool pattern = last && allowWildcards && comps[k].find_first_of("*?") != std::string::npos;
        // A folder on the way that exists under the very name needs no look at its parent's names (the
        // exact name is the one a case-blind look would pick): resolving a deep path stays linear.
        if (!last) {
            const std::string exactNext = JoinUnix(cur, comps[k]);
            struct stat stepStatus;
            if (lstat(exactNext.c_str(), &stepStatus) == 0) {
                cur = exactNext;
                continue;
            }
        }
        FolderStamp stamp;
        if (!pattern && FindOnDiskNameStamped(cur, comps[k], found, stamp)) {
            if (found != comps[k]) {
                remember = remember && !stamp.folder.empty();
                stamp.name = comps[k];
                stamp.found = found;
                if (remember) decidedBy.push_back(std::move(stamp));
            }
            cur = JoinUnix(cur, found);
            continue;
        }
        if (last) {
            out.unixPath = JoinUnix(cur, comps[k]);
            out.parentExists = IsFolderAt(cur);
            return true;
        }
        for (size_t m = k; m < comps.size(); ++m) cur = JoinUnix(cur, comps[m]);
        out.unixPath = cur;
        return true;
    }
    out.unixPath = cur;
    out.parentExists = true;
    out.exists = !trailing || IsFolderAt(cur);
    if (!out.exists) out.parentExists = false;
    if (remember && out.exists && !decidedBy.empty()) RememberPath(windowsPath, base, out, std::move(decidedBy));
    return true;
}

std::string ToUnixPath(std::u16string_view windowsPath, bool forCreate) {
    ResolvedPath rp;
    if (!ResolvePath(windowsPath, rp)) return {};
    if (rp.exists || (forCreate && rp.parentExists)) return rp.unixPath;
    SetLastError(rp.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return {};
}

std::string ToUnixPath(LPCWSTR windowsPath, bool forCreate) { return ToUnixPath(WView(windowsPath), forCreate); }

std::u16string ToWindowsPath(const std::string& unixPath) {
    std::string abs = unixPath;
    if (abs.empty() || abs[0] != '/') {
        char buf[4096];
        abs = std::string(getcwd(buf, sizeof buf) ? buf : "/") + "/" + abs;
    }
    abs = CleanUnix(abs);
    const std::string drive = DriveC();
    const std::string c = drive.empty() ? std::string() : CleanUnix(drive);
    std::string rest;
    std::u16string out;
    if (!c.empty() &&
        (abs == c || (abs.size() > c.size() && abs.compare(0, c.size(), c) == 0 && abs[c.size()] == '/'))) {
        out = u"C:\\";
        rest = abs.substr(std::min(abs.size(), c.size() + 1));
    } else {
        out = u"Z:\\";
        rest = abs.substr(1);
    }
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return out + HostToWide(rest);
}

} // namespace w32c

using namespace w32c;

DWORD GetCurrentDirectoryW(DWORD bufferChars, LPWSTR buffer) { return CopyOut(CurrentDirectory(), buffer, bufferChars); }

BOOL SetCurrentDirectoryW(LPCWSTR path) {
    if (!path || !*path) return FailWith(ERROR_INVALID_PARAMETER);
    std::u16string full = FullPathName(WView(path));
    ResolvedPath rp;
    if (!ResolvePath(full, rp)) return FALSE;
    if (!rp.exists) return FailWith(rp.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    if (!IsFolderAt(rp.unixPath)) return FailWith(ERROR_DIRECTORY);
    if (full.size() > 3 && full.back() == u'\\') full.pop_back();
    std::lock_guard<std::mutex> g(CwdLock());
    CwdText() = full;
    return TRUE;
}

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferChars, LPWSTR buffer, LPWSTR* filePart) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string full = FullPathName(WView(fileName));
    if (full.empty()) return 0;
    DWORD r = CopyOut(full, buffer, bufferChars);
    if (filePart && r == full.size()) {
        size_t sep = full.find_last_of(u'\\');
        *filePart = (sep == std::u16string::npos || sep + 1 == full.size()) ? nullptr : buffer + sep + 1;
    }
    return r;
}

DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferChars) {
    if (!shortPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view s = WView(shortPath);
    ResolvedPath whole;
    if (!ResolvePath(s, whole)) return 0;
    if (!whole.exists) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // Keep the form given (relative, drive-relative, verbatim); only names take their on-disk spelling.
    std::u16string prefix, out;
    std::u16string_view rest = s;
    if (StartsWith(rest, u"\\\\?\\")) {
        prefix = u"\\\\?\\";
        rest.remove_prefix(4);
    }
    std::u16string cur;  // the Windows full path walked so far
    if (HasDrive(rest)) {
        bool absolute = rest.size() >= 3 && IsSep(rest[2]);
        out = std::u16string(rest.substr(0, 2)) + (absolute ? u"\\" : u"");
        cur = prefix.empty() ? FullPathName(out) : std::u16string(rest.substr(0, 2)) + u"\\";
        rest.remove_prefix(absolute ? 3 : 2);
    } else if (!rest.empty() && IsSep(rest[0])) {
        out = u"\\";
        cur = FullPathName(u"\\");
        rest.remove_prefix(1);
    } else {
        cur = CurrentDirectory();
    }
    bool first = true;
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = i;
        while (j < rest.size() && !(IsSep(rest[j]) && prefix.empty()) && rest[j] != u'\\') ++j;
        std::u16string_view seg = rest.substr(i, j - i);
        i = j + 1;
        if (seg.empty()) continue;
        if (!first) out += u'\\';
        first = false;
        if (seg == u"." || seg == u"..") {
            out += seg;
            if (seg == u"..") cur = FullPathName(cur + u"\\..");
            continue;
        }
        std::u16string next = cur;
        if (next.back() != u'\\') next += u'\\';
        next += seg;
        ResolvedPath rp;
        if (!ResolvePath(prefix + next, rp)) return 0;
        if (!rp.exists) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        std::string onDisk = rp.unixPath.substr(rp.unixPath.find_last_of('/') + 1);
        out += HostToWide(onDisk);
        cur = std::move(next);
    }
    if (!s.empty() && IsSep(s.back()) && !out.empty() && out.back() != u'\\') out += u'\\';
    return CopyOut(prefix + out, longPath, bufferChars);
}
