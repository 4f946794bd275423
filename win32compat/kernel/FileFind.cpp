// Folder listings. A search takes the folder's matching names at once, sorted as NTFS sorts them ("." and
// ".." first outside a drive root); names Windows could not hold are left out. Each entry's status is read
// when it is handed out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "win32compat/kernel/FilesInternal.h"
#include "win32compat/kernel/Utf.h"

namespace w32c {
namespace {

// One listed name in its two spellings: name goes into the caller's record, unixName is what the
// status calls are given. key serves only the sort, so it stays empty for the dot entries and for
// a search without wildcards.
struct Entry {
    std::u16string name;
    std::string unixName;
    std::string key;  // the name folded, each unit high byte first: bytewise order is NTFS order
};

// State of one search, kept alive by its handle. The entries are fixed when the search starts and
// next only moves forward, so names added to the folder later do not show up.
class FindObject : public KernelObject {
public:
    ~FindObject() override {
        if (folderFd >= 0) close(folderFd);
    }
    std::string folder;
    int folderFd = -1;  // the listed folder, so that each entry's status is read without walking its path
    std::vector<Entry> entries;
    size_t next = 0;
};

// Case-blind match of "*" (any run) and "?" (one unit); "*.*" is everything, as on Windows.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
    // Without this "*.*" would demand a dot, and a name such as "README" would be missed.
    if (pattern == u"*" || pattern == u"*.*") return true;
    // star is the place of the latest "*" in the pattern, mark the place in the name up to which
    // that star has swallowed units.
    size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (star != std::u16string_view::npos) {
            // Mismatch after a star: let the star take one more unit and try again. "*ab" on "aab"
            // first pairs a with a, fails on b against a, then returns to p = 1, n = 1 and
            // matches. Only the latest star needs this, as an earlier one gains nothing by taking
            // more.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // The name is used up, so whatever pattern is left must have been stars: "a*" matches "a",
    // "a?" does not.
    return p == pattern.size();
}

// Path of an entry, with the dot names resolved in the text: ".." of "/a/b" is "/a", and of "/a"
// it is "/". The folder must not be empty, since its last character is read.
std::string Join(const std::string& folder, const std::string& name) {
    if (name == ".") return folder;
    if (name == "..") {
        size_t slash = folder.find_last_of('/');
        return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
    }
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

void FillRecord(const Entry& entry, const struct stat& st, const StoredInfo& stored, bool hasBirth,
                const struct timespec& birth, WIN32_FIND_DATAW* data, bool isLink = false, uint64_t creation = 0) {
    // The clearing also supplies the zero that ends cFileName, because the copy below brings no
    // terminator.
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = AttributesFrom(stored, st, isLink);
    // A link arrives here with hasBirth false and takes the creation time its caller worked out;
    // other entries go through CreationFrom.
    data->ftCreationTime = MakeFileTime(hasBirth || !isLink ? CreationFrom(stored, st, hasBirth, birth) : creation);
    data->ftLastAccessTime = MakeFileTime(FileTimeOf(st.st_atim));
    data->ftLastWriteTime = MakeFileTime(FileTimeOf(st.st_mtim));
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    // A size of 5 GiB, 0x140000000, is split into high 1 and low 0x40000000.
    data->nFileSizeHigh = DWORD(size >> 32);
    data->nFileSizeLow = DWORD(size);
    std::copy(entry.name.begin(), entry.name.end(), data->cFileName);
}

// The record of an entry whose stored information is not remembered, or of a link.
void FillSlowly(const std::string& path, const Entry& entry, struct stat st, bool hasBirth, const struct timespec& birth,
                const struct timespec& before, WIN32_FIND_DATAW* data) {
    // Remembered before st is replaced by the target's status, after which the mode no longer
    // tells of a link.
    const bool isLink = S_ISLNK(st.st_mode);
    if (isLink) {
        struct stat target;
        // A link whose target cannot be reached keeps its own status, so it is still listed.
        if (stat(path.c_str(), &target) == 0) st = target;
        hasBirth = false;  // the link's own birth is not the target's
    }
    const StoredInfo stored = StoredInfoOf(path, st, before, true);
    FillRecord(entry, st, stored, hasBirth, birth, data, isLink,
               hasBirth || !isLink ? 0 : CreationTimeOf(path, -1, st));
}

// Fills the record of one entry; false when it has gone meanwhile.
bool Fill(const std::string& folder, int folderFd, const Entry& entry, WIN32_FIND_DATAW* data) {
    // The dot entries go by path, since Join gives them a folder path of their own. So does
    // everything when the descriptor could not be duplicated.
    const bool inFolder = folderFd >= 0 && entry.unixName != "." && entry.unixName != "..";
    // The full path is made only where a status by descriptor does not do.
    const std::string path = inFolder ? std::string() : Join(folder, entry.unixName);
    // Taken before the status is read, so that the moment passed on to StoredInfoOf is not later
    // than that status.
    const struct timespec before = StatusClock();
    struct stat st;
    bool hasBirth = false;
    struct timespec birth;
    if (!(inFolder ? StatWithBirthAt(folderFd, entry.unixName.c_str(), st, hasBirth, birth)
                   : StatWithBirth(path, st, hasBirth, birth)))
        return false;
    const bool isLink = S_ISLNK(st.st_mode);
    StoredInfo stored;
    // The quick way, without building a path. Links are kept out because st still describes the
    // link here and not its target.
    if (!isLink && RememberedStoredInfo(st, true, stored)) {
        FillRecord(entry, st, stored, hasBirth, birth, data);
        return true;
    }
    FillSlowly(inFolder ? Join(folder, entry.unixName) : path, entry, st, hasBirth, birth, before, data);
    return true;
}

// High byte first makes a bytewise comparison agree with a comparison of units: 0x00C9 gives 00 C9
// and sorts before 0x20AC, which gives 20 AC. With the low byte first, AC would come before C9 and
// turn the two round.
std::string SortKey(std::u16string_view name) {
    std::string key(name.size() * 2, '\0');
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = FoldCase(name[i]);
        key[2 * i] = char(c >> 8);
        key[2 * i + 1] = char(c & 0xFF);
    }
    return key;
}

// Hands out the next entry that still exists. next moves on before the outcome is known, so a
// vanished file is skipped and not tried again; once the list is used up, further calls keep
// returning false.
bool HandOut(FindObject& f, WIN32_FIND_DATAW* data) {
    while (f.next < f.entries.size()) {
        if (Fill(f.folder, f.folderFd, f.entries[f.next++], data)) return true;
    }
    return false;
}

} // namespace

// The length counts UTF-16 units, not host bytes. With MAX_PATH at 260 the longest name has 259
// units, which leaves room for the terminator in cFileName.
bool IsListedName(std::string_view hostName) {
    return IsHoldableName(hostName) && Utf8ToUtf16(hostName).size() < MAX_PATH;
}

} // namespace w32c

using namespace w32c;

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
    if (!fileName || !findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    ResolvedPath rp;
    if (!ResolvePath(WView(fileName), rp, true)) return INVALID_HANDLE_VALUE;
    std::u16string_view given = WView(fileName);
    // A trailing separator names no entry to look for, so such a search finds nothing, even where
    // the folder exists.
    if (rp.isRoot || rp.lastName.empty() || given.back() == u'\\' || given.back() == u'/') {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!rp.parentExists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto f = std::make_shared<FindObject>();
    f->folder = rp.parentPath;
    const std::u16string pattern = HostToWide(rp.lastName);
    // Without wildcards the resolver has already found the one candidate, so the folder is not
    // read. A missing file leaves the list empty and ends in ERROR_FILE_NOT_FOUND below.
    if (pattern.find_first_of(u"*?") == std::u16string::npos) {
        if (rp.exists) {
            // The caller gets the spelling on disk, not the one asked for: if "README" resolved to
            // "/data/ReadMe", the record says "ReadMe".
            std::string onDisk = rp.unixPath.substr(rp.unixPath.find_last_of('/') + 1);
            f->entries.push_back(Entry{HostToWide(onDisk), onDisk, {}});
        }
    } else {
        const int fd = open(f->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // On success the stream owns fd and closedir closes it; on failure fd is still ours to
        // close.
        DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
        if (!d) {
            FailWithErrno();
            if (fd >= 0) close(fd);
            return INVALID_HANDLE_VALUE;
        }
        f->folderFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);  // the very folder listed, even if renamed meanwhile
        while (dirent* e = readdir(d)) {
            std::string_view n(e->d_name);
            if (!IsListedName(n)) continue;  // also leaves out "." and ".."
            std::u16string wide = Utf8ToUtf16(n);
            if (Matches(pattern, wide))
                f->entries.push_back(Entry{wide, std::string(n), SortKey(wide)});
        }
        closedir(d);
        // Names that differ only in case have equal keys; comparing their raw units gives them a
        // fixed order.
        std::sort(f->entries.begin(), f->entries.end(), [](const Entry& a, const Entry& b) {
            const int c = a.key.compare(b.key);
            return c != 0 ? c < 0 : a.name < b.name;
        });
        // Added after the sort, so that they stay in front whatever else is listed. They must
        // match the pattern too: "a*" brings neither.
        if (rp.depth > 1) {
            std::vector<Entry> dots;
            for (const char16_t* dot : {u".", u".."}) {
                if (Matches(pattern, dot)) dots.push_back(Entry{dot, Utf16ToUtf8(dot), {}});
            }
            f->entries.insert(f->entries.begin(), dots.begin(), dots.end());
        }
    }
    // The first record is filled before a handle exists, so a search whose entries have all
    // vanished fails like one without a match, and f frees itself.
    if (!HandOut(*f, findData)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return NewHandle(std::move(f));
}

// Reaching the end leaves the handle open: the caller still has to close it with FindClose.
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData) {
    auto f = ObjectAs<FindObject>(find);
    if (!f) return FailWith(ERROR_INVALID_HANDLE);
    if (!findData) return FailWith(ERROR_INVALID_PARAMETER);
    if (!HandOut(*f, findData)) return FailWith(ERROR_NO_MORE_FILES);
    return TRUE;
}

// The type is checked first, so that a handle of another kind is refused here and not closed.
BOOL FindClose(HANDLE find) {
    if (!ObjectAs<FindObject>(find)) return FailWith(ERROR_INVALID_HANDLE);
    return CloseHandle(find);
}
