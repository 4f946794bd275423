/*
 * Walks a folder tree through open directory descriptors and counts the entries that fail the
 * checks asked for, keeping the path of the first. The public functions turn their folder into a
 * host path and go through WalkFrom, which opens the top folder and hands it to Walk::Below for
 * the recursion. The same walk also fills a TreeRecord, and ArrivedAsRecorded makes such a record
 * into a test for a later walk. So a caller records a tree, carries it, and then asks which
 * entries still stand exactly as recorded before giving up the old place.
 */
#include "win32compat/kernel/TreeCarriage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

namespace w32c {
namespace {

struct Named {
    std::string name;
    struct stat st;
};

// The entries of a folder in byte order, "." and ".." left out, each with its own status (links not
// followed); false when the folder cannot be read.
bool ReadEntries(int folderFd, std::vector<Named>& out) {
    // fdopendir takes over the descriptor it is given and closedir closes it. The duplicate goes
    // there, so that folderFd stays open for the fstatat here and the openat calls of the walk.
    const int fd = dup(folderFd);
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) close(fd);
        return false;
    }
    out.clear();
    while (dirent* e = readdir(d)) {
        const std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        Named entry{std::string(n), {}};
        if (fstatat(folderFd, e->d_name, &entry.st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        out.push_back(std::move(entry));
    }
    closedir(d);
    // readdir gives no fixed order. Sorting decides which entry is reported first, and which of
    // two folding names counts as the twin.
    std::sort(out.begin(), out.end(), [](const Named& a, const Named& b) { return a.name < b.name; });
    return true;
}

// No entry of a folder marked immutable or append-only may go, nor one so marked itself.
bool MarkedFixed(int folderFd, const char* name) {
    // An empty name asks about the folder behind the descriptor itself, which statx allows only
    // with AT_EMPTY_PATH. Attributes outside stx_attributes_mask are not reported by the file
    // system, so they count as unset, as does a failed statx.
    struct statx sx;
    if (statx(folderFd, name, AT_SYMLINK_NOFOLLOW | (*name ? 0 : AT_EMPTY_PATH), 0, &sx) != 0) return false;
    const uint64_t fixed = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    return (sx.stx_attributes & sx.stx_attributes_mask & fixed) != 0;
}

bool FolderLetsGo(int folderFd) {
    // Removing an entry changes its folder, so the folder needs write and search rights.
    // AT_EACCESS asks for the effective user, the same one RemovableIn compares with the owners.
    return faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) == 0 && !MarkedFixed(folderFd, "");
}

// The folder's own answer is passed in, so that a walk works it out once per folder. Example: in a
// folder of mode 1777 owned by user 0, a file of user 1000 may be removed by 1000 and by 0, but
// not by 1001.
bool RemovableIn(bool folderLetsGo, int folderFd, const struct stat& folderStatus, const char* name,
                 const struct stat& st) {
    if (!folderLetsGo || MarkedFixed(folderFd, name)) return false;
    // In a sticky folder only the owners (or the superuser) remove an entry.
    const uid_t me = geteuid();
    return !(folderStatus.st_mode & S_ISVTX) || me == 0 || me == st.st_uid || me == folderStatus.st_uid;
}

// State shared by the whole recursion. The arrival test and the record are borrowed and must
// outlive the walk; a null record means nothing is noted down.
struct Walk {
    unsigned checks;
    bool wholeTree;
    const ArrivalTest* arrived;
    TreeRecord* record;
    UncarriedEntries out;

    void Count(const std::u16string& path) {
        if (out.count++ == 0) out.first = path;
    }

    // folderFd: the folder, owned here; relative: its path below the walked folder ("" at the top).
    void Below(int folderFd, const std::u16string& shown, const std::string& relative) {
        std::vector<Named> entries;
        const bool read = ReadEntries(folderFd, entries);
        struct stat folderStatus {};
        // Without kCarryRemovable the status stays zeroed and letsGo false; neither is then looked
        // at. A failed fstat makes each entry here unremovable.
        const bool letsGo = (checks & kCarryRemovable) && fstat(folderFd, &folderStatus) == 0 && FolderLetsGo(folderFd);
        if (!read) Count(shown);
        std::set<std::u16string> keys;
        for (const Named& e : entries) {
            const std::u16string path = shown + u"\\" + Utf8ToUtf16(e.name);
            const std::string below = relative.empty() ? e.name : relative + "/" + e.name;
            const bool link = S_ISLNK(e.st.st_mode);
            // The tests stop at the first that fails, so an entry counts once, and a name refused
            // as unlisted never enters keys. Twins are compared through HostToWide because it
            // keeps malformed bytes apart: FE and FF become U+DCFE and U+DCFF, where Utf8ToUtf16
            // would make both U+FFFD. An empty arrival test counts as not arrived.
            const bool uncarried =
                ((checks & kCarryListed) && !IsListedName(e.name)) ||
                ((checks & kCarryFoldedTwins) && !keys.insert(CarriedNameKey(HostToWide(e.name))).second) ||
                ((checks & kCarryLinks) && link) ||
                ((checks & kCarryRemovable) && !RemovableIn(letsGo, folderFd, folderStatus, e.name.c_str(), e.st)) ||
                ((checks & kCarryArrived) && !(*arrived && (*arrived)(below, e.st)));
            if (uncarried) {
                Count(path);
                continue;
            }
            if (record) record->emplace(below, e.st);
            if (!wholeTree || link || !S_ISDIR(e.st.st_mode)) continue;
            // Opening relative to the held descriptor with O_NOFOLLOW fails if the folder was
            // exchanged for a link after its status was taken; it is then counted instead of
            // followed.
            const int sub = openat(folderFd, e.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                Count(path);
                continue;
            }
            // The call takes over sub and closes it at its end. One descriptor per level stays
            // open meanwhile.
            Below(sub, path, below);
        }
        close(folderFd);
    }
};

UncarriedEntries WalkFrom(const std::string& folder, std::u16string shown, unsigned checks, bool wholeTree,
                          const ArrivalTest& arrived, TreeRecord* record = nullptr) {
    Walk walk{checks, wholeTree, &arrived, record, {}};
    const int top = folder.empty() ? -1 : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (!shown.empty() && (shown.back() == u'\\' || shown.back() == u'/')) shown.pop_back();
    if (top < 0) {
        // A folder that is there but cannot be opened is one entry that cannot be walked.
        if (errno != ENOENT && errno != ENOTDIR && !folder.empty()) walk.Count(shown);
        return walk.out;
    }
    walk.Below(top, shown, std::string());
    return walk.out;
}

} // namespace

std::u16string CarriedNameKey(std::u16string_view name) { return FoldCase(name); }

bool HasArrived(const struct stat& here, const struct stat& there) {
    // A folder or link needs only the same kind: a folder's time changes as entries are put into
    // it, so it tells nothing. For files, 10.9 s and 10.1 s match, 10.9 s and 11.0 s do not.
    if ((here.st_mode & S_IFMT) != (there.st_mode & S_IFMT)) return false;
    if (!S_ISREG(here.st_mode)) return true;
    return here.st_size == there.st_size && here.st_mtim.tv_sec == there.st_mtim.tv_sec;
}

bool IsRemovableEntry(int folderFd, const struct stat& folderStatus, const char* name, const struct stat& st) {
    return RemovableIn(FolderLetsGo(folderFd), folderFd, folderStatus, name, st);
}

UncarriedEntries FindUncarriedEntries(std::u16string_view windowsFolder, unsigned checks, bool wholeTree,
                                      const ArrivalTest& arrived) {
    return WalkFrom(ToUnixPath(windowsFolder, false), std::u16string(windowsFolder), checks, wholeTree, arrived);
}

UncarriedEntries FindUncarriedHostEntries(const std::string& hostFolder, unsigned checks, const ArrivalTest& arrived) {
    return WalkFrom(hostFolder, ToWindowsPath(hostFolder), checks, true, arrived);
}

TreeRecord RecordTree(std::u16string_view windowsFolder) {
    TreeRecord record;
    // With no checks set, entries are recorded whatever their state, and the count is dropped.
    // What lies below a folder that could not be opened is left out, so ArrivedAsRecorded later
    // answers false for it.
    WalkFrom(ToUnixPath(windowsFolder, false), std::u16string(windowsFolder), 0, true, ArrivalTest(), &record);
    return record;
}

ArrivalTest ArrivedAsRecorded(const TreeRecord& record) {
    // The record is captured by reference and must outlive the returned test. The inode number
    // tells a replaced file from the recorded one even when size and time agree.
    return [&record](const std::string& relative, const struct stat& here) {
        const auto it = record.find(relative);
        // The very entry, unchanged to the nanosecond: a record is no copy that carries coarser times.
        return it != record.end() && HasArrived(here, it->second) && here.st_ino == it->second.st_ino &&
               here.st_mtim.tv_nsec == it->second.st_mtim.tv_nsec;
    };
}

} // namespace w32c
