#include "framework/app/ZTTemporaryFilePath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/ForkSafeMutex.h"
#include "win32compat/kernel/LockFiles.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

namespace Zantor {

namespace {

bool IsExistingFile(const ZTString& path) { return path.GetLength() > 0 && PathExists(path) && !IsFolder(path); }

std::string HostPath(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }

bool IsSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::atomic<void (*)(const char*)> gCommitStepHook{nullptr};

void CommitStep(const char* step) {
    if (auto hook = gCommitStepHook.load()) hook(step);
}

// mode 0600 gives a file for the user alone (the creator's umask applies too).
void CreateUniqueFile(ZTString& out, const ZTString& folder, const ZTString& title, const ZTString& ext,
                      mode_t mode, const ZTWorkFileNamer& namer) {
    if (!PathExists(folder) || !IsFolder(folder)) throw ZTFileException(301, __FILE__, __LINE__, "no folder", folder);
    ZTString name;
    for (uint32_t n = 0; n <= 0xFFFFFFu; ++n) {
        if (!namer) {
            FormatNumberedName(name, title, n, ext);
        } else if (!namer(name, n)) {
            break;
        }
        ZTString candidate(folder);
        AppendChildName(candidate, name);
        const std::string host = HostPath(candidate);
        if (host.empty()) throw ZTFileException(103, __FILE__, __LINE__, "no host path", candidate);
        const int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd < 0) {
            if (errno != EEXIST) throw ZTFileException(103, __FILE__, __LINE__, "cannot create", candidate);
            continue;
        }
        close(fd);
        out = std::move(candidate);
        return;
    }
    throw ZTFileException(200, __FILE__, __LINE__, "no free name", folder);
}

// Side files of this process's living writers, with their records. A writer may put a new file at its side
// file's name (writing it safely in turn): that writer's record is then told of the new file, so that it
// still names what stands there.
w32c::ForkSafeMutex gLivingLock;
std::map<std::string, ZTSideRecord*>& LivingSideFiles() {
    static auto* living = new std::map<std::string, ZTSideRecord*>;  // lives until exit: writers may outlive static destructors
    return *living;
}

void RegisterLiving(const std::string& host, ZTSideRecord* record) {
    std::lock_guard<decltype(gLivingLock)> hold(gLivingLock);
    if (record) LivingSideFiles()[host] = record;
    else LivingSideFiles().erase(host);
}

// A file just put at path: when it is a living writer's side file, that writer's record names it too.
void NoteRewrittenSide(const std::string& host) {
    std::lock_guard<decltype(gLivingLock)> hold(gLivingLock);
    const auto living = LivingSideFiles().find(host);
    struct stat st;
    if (living == LivingSideFiles().end() || lstat(host.c_str(), &st) != 0) return;
    living->second->NoteSide(st, host.substr(host.rfind('/') + 1));
}

void Release(int& fd) {
    if (fd < 0) return;
    close(fd);
    fd = -1;
}

// The replaced file's permission bits onto the new one; a mode that cannot be read or set leaves the
// side file's own.
void KeepMode(const ZTString& side, const ZTString& target) {
    struct stat st;
    const std::string from = HostPath(target), to = HostPath(side);
    if (from.empty() || to.empty() || stat(from.c_str(), &st) != 0) return;
    const int fd = open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    (void)fchmod(fd, st.st_mode & 07777);
    close(fd);
}

// The folder's descriptor, -1 when it cannot be opened.
int OpenFolder(const std::string& host) {
    return host.empty() ? -1 : open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The name of the target's file as its folder holds it.
std::string HostLeaf(const ZTString& path) {
    const std::string host = HostPath(path);
    const size_t slash = host.rfind('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

// A record's first line: the mark and the record file's own identity, so that a copy of a record, or a file
// written alike (an archive's entry, a user's), is no record of ours.
constexpr const char kRecordMark[] = "qv side record 2";
constexpr std::string_view kSideEnd = ".saving";
constexpr size_t kRecordCounterDigits = 8;
// A record holds a line of under 200 bytes per file its operation touches: this is a million files'.
constexpr off_t kLargestRecordBytes = off_t(256) << 20;

bool IsHexDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string Hex(uint64_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(n));
    return text;
}

// The file's handle where the file system gives one ("" otherwise): unlike its inode number, which a deleted
// file frees for the next one at once, a handle names one file only (its generation is new).
std::string HandleOf(int folder, const char* name, int flags) {
    alignas(struct file_handle) unsigned char storage[sizeof(struct file_handle) + MAX_HANDLE_SZ] = {};
    auto* handle = reinterpret_cast<struct file_handle*>(storage);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (name_to_handle_at(folder, name, handle, &mount, flags) != 0) return {};
    std::string text = Hex(uint32_t(handle->handle_type)) + ":";
    const unsigned char* bytes = storage + offsetof(struct file_handle, f_handle);
    char hex[4];
    for (unsigned i = 0; i < handle->handle_bytes && i < MAX_HANDLE_SZ; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        text += hex;
    }
    return text;
}

// A name inside a record's line: bytes that would end a field escaped as "%xx".
std::string EscapeName(const std::string& name) {
    std::string out;
    char hex[4];
    for (unsigned char c : name) {
        if (c <= ' ' || c == '%' || c == 0x7F) {
            std::snprintf(hex, sizeof hex, "%%%02x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

bool UnescapeName(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const std::string digits(text.substr(i + 1, 2));
        if (!IsHexDigits(digits)) return false;
        out += char(std::stoi(digits, nullptr, 16));
        i += 2;
    }
    return !out.empty();
}

std::string FormatLine(const ZTSideRecord::SLine& line) {
    if (line.kind == 'C') return "C\n";
    std::string text = std::string(1, line.kind) + " " + Hex(uint64_t(line.device)) + " " +
                       Hex(uint64_t(line.inode)) + " " + EscapeName(line.rel);
    const std::string handle = line.handle.empty() ? std::string("-") : line.handle;
    if (line.kind == 'S' || line.kind == 'A' || line.kind == 'W') return text + " " + handle + "\n";
    if (line.kind == 'D') return text + " " + EscapeName(line.target) + " " + handle + "\n";
    if (line.kind == 'K')
        text += " " + EscapeName(line.target) + " " + Hex(uint64_t(line.fresh)) + " " +
                Hex(uint64_t(line.keptChanged)) + " " + Hex(uint64_t(line.freshChanged)) + " " +
                (line.handle.empty() ? std::string("-") : line.handle) + " " +
                (line.freshHandle.empty() ? std::string("-") : line.freshHandle);
    return text + "\n";
}

bool ParseLine(std::string_view text, ZTSideRecord::SLine& line) {
    if (text == "C") {
        line.kind = 'C';
        return true;
    }
    std::vector<std::string_view> fields;
    for (size_t at = 0; at <= text.size();) {
        const size_t space = std::min(text.find(' ', at), text.size());
        fields.push_back(text.substr(at, space - at));
        at = space + 1;
    }
    const auto number = [](std::string_view field, uint64_t& out) {
        if (!IsHexDigits(field) || field.size() > 16) return false;
        out = std::stoull(std::string(field), nullptr, 16);
        return true;
    };
    uint64_t device = 0, inode = 0, fresh = 0, keptChanged = 0, freshChanged = 0;
    if (fields.size() < 4 || fields[0].size() != 1 || !number(fields[1], device) || !number(fields[2], inode) ||
        !UnescapeName(fields[3], line.rel))
        return false;
    line.kind = fields[0][0];
    line.device = dev_t(device);
    line.inode = ino_t(inode);
    if (line.kind == 'S' || line.kind == 'A' || line.kind == 'W') {
        if (fields.size() != 5) return false;
        if (fields[4] != "-") line.handle = std::string(fields[4]);
        return true;
    }
    if (line.kind == 'D') {
        if (fields.size() != 6 || !UnescapeName(fields[4], line.target)) return false;
        if (fields[5] != "-") line.handle = std::string(fields[5]);
        return true;
    }
    if (line.kind != 'K' || fields.size() != 10 || !UnescapeName(fields[4], line.target) || !number(fields[5], fresh) ||
        !number(fields[6], keptChanged) || !number(fields[7], freshChanged))
        return false;
    line.fresh = ino_t(fresh);
    line.keptChanged = int64_t(keptChanged);
    line.freshChanged = int64_t(freshChanged);
    if (fields[8] != "-") line.handle = std::string(fields[8]);
    if (fields[9] != "-") line.freshHandle = std::string(fields[9]);
    return true;
}

// The open file's place on disk and, where the file system gives one, its handle.
std::string RecordMarkOf(int fd, const struct stat& st) {
    const std::string handle = HandleOf(fd, "", AT_EMPTY_PATH);
    return std::string(kRecordMark) + " " + Hex(uint64_t(st.st_dev)) + " " + Hex(uint64_t(st.st_ino)) + " " +
           (handle.empty() ? std::string("-") : handle);
}

// Appends up to count bytes of the file from at; false on a read error.
bool ReadSpan(int fd, off_t at, size_t count, std::string& text) {
    char buffer[16384];
    while (count > 0) {
        const ssize_t n = pread(fd, buffer, std::min(count, sizeof buffer), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        text.append(buffer, size_t(n));
        at += n;
        count -= size_t(n);
    }
    return true;
}

// The record's lines when it bears our mark for the file held; a last line a kill cut short is left out.
// Only the mark of a file is read before it is known for ours: a user's file of a record's name may be of any
// size, and one past the largest record is none.
bool ReadRecord(int fd, const struct stat& held, std::vector<ZTSideRecord::SLine>& lines) {
    const std::string mark = RecordMarkOf(fd, held) + "\n";
    std::string text;
    if (held.st_size > kLargestRecordBytes || !ReadSpan(fd, 0, mark.size(), text) || text != mark) return false;
    if (!ReadSpan(fd, off_t(mark.size()), size_t(kLargestRecordBytes) - mark.size(), text)) return false;
    const size_t first = mark.size() - 1;
    lines.clear();
    for (size_t at = first + 1; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        ZTSideRecord::SLine line;
        if (ParseLine(std::string_view(text).substr(at, end - at), line)) lines.push_back(std::move(line));
        at = end + 1;
    }
    return true;
}

// The folder of a name relative to folder, reached without following a link, and the name's last part;
// -1 when it cannot be reached.
int ReachFolderOf(int folder, const std::string& rel, std::string& leaf) {
    int at = dup(folder);
    size_t start = 0;
    for (size_t slash; at >= 0 && (slash = rel.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = rel.substr(start, slash - start);
        const int next = part.empty() || part == "." || part == ".."
                             ? -1
                             : openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(at);
        at = next;
    }
    leaf = rel.substr(start);
    if (at >= 0 && (leaf.empty() || leaf == "." || leaf == "..")) {
        close(at);
        at = -1;
    }
    return at;
}

int64_t Changed(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

// The file a line names, when it is still that one and stale: its folder in *folderOut, the held open file
// as the answer: known by its handle where the line has one (an inode number freed is given again at once).
// Without one, a kept old content, the user's file, which a program holding it open may write to meanwhile,
// is known by its place alone to a living operation, and by its last change too to a stale record.
int OpenNamed(int folder, const ZTSideRecord::SLine& line, bool living, int& folderOut, std::string& leaf) {
    folderOut = ReachFolderOf(folder, line.rel, leaf);
    if (folderOut < 0) return -1;
    return OpenStaleSideFile(folderOut, leaf, [&](int opened, const struct stat& st) {
        if (st.st_dev != line.device || st.st_ino != line.inode) return false;
        if (!line.handle.empty()) return HandleOf(opened, "", AT_EMPTY_PATH) == line.handle;
        return line.kind != 'K' || living || Changed(st) == line.keptChanged;
    });
}

// Removes a folder a line names when it is still the one made and empty: at its name or, killed before it
// was named, at its side name. An intent line's folder, made under a side name no one else uses, is known
// by that name.
void RemoveMadeFolder(int folder, const ZTSideRecord::SLine& line) {
    const bool placed = line.inode != 0;
    for (const std::string* name : {&line.rel, &line.target}) {
        std::string leaf;
        const int at = ReachFolderOf(folder, *name, leaf);
        if (at < 0) continue;
        const int fd = openat(at, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0 &&
            (!placed || (st.st_dev == line.device && st.st_ino == line.inode &&
                         (line.handle.empty() || HandleOf(fd, "", AT_EMPTY_PATH) == line.handle))))
            (void)unlinkat(at, leaf.c_str(), AT_REMOVEDIR);  // fails when something was put in it
        if (fd >= 0) close(fd);
        close(at);
        if (!placed) break;
    }
}

// Acts on a record's lines, the latest first: side files deleted; old contents put back over their targets
// (putBack) or deleted. An old content is put back only over the file its operation left there, or into a
// free place: a file put there since (a later operation's, or the user's) stands, and the old content it
// replaced goes as that operation's own would have. Added files and made folders go when it is undone
// (the files first, as they were noted after their folders), and stay when it stands. False when a file
// it acted on could not be moved or deleted: the record is kept for the next sweep to act again.
bool EndLines(int folder, const std::vector<ZTSideRecord::SLine>& lines, bool putBack, bool living) {
    bool ended = true;
    const auto acted = [&](int answer) {
        if (answer != 0 && errno != ENOENT) ended = false;
    };
    // A side name that came to hold a kept old content (noted after its side file) is done with once that
    // content's line acted on it.
    std::unordered_set<std::string> done;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->kind == 'C' || line->kind == 'W' || (line->kind == 'S' && done.count(line->rel))) continue;
        if ((line->kind == 'A' || line->kind == 'D') && !putBack) continue;
        if (line->kind == 'D') {
            RemoveMadeFolder(folder, *line);
            continue;
        }
        int at = -1;
        std::string leaf;
        const int fd = OpenNamed(folder, *line, living, at, leaf);
        if (fd >= 0) {
            if (line->kind == 'K') done.insert(line->rel);
            if (line->kind == 'K' && putBack) {
                std::string targetLeaf;
                const int targetAt = ReachFolderOf(folder, line->target, targetLeaf);
                struct stat standing;
                const bool free = targetAt >= 0 &&
                                  fstatat(targetAt, targetLeaf.c_str(), &standing, AT_SYMLINK_NOFOLLOW) != 0 &&
                                  errno == ENOENT;
                // The new file by its inode, last change and, where there is one, its handle: a user's file
                // given the freed inode number is none of ours.
                const bool ours = targetAt >= 0 && !free && S_ISREG(standing.st_mode) &&
                                  standing.st_ino == line->fresh && Changed(standing) == line->freshChanged &&
                                  (line->freshHandle.empty() ||
                                   HandleOf(targetAt, targetLeaf.c_str(), 0) == line->freshHandle);
                if (free || ours) acted(renameat(at, leaf.c_str(), targetAt, targetLeaf.c_str()));
                else if (targetAt >= 0) acted(unlinkat(at, leaf.c_str(), 0));
                if (targetAt >= 0) close(targetAt);
            } else {
                acted(unlinkat(at, leaf.c_str(), 0));
            }
            close(fd);
        }
        if (at >= 0) close(at);
    }
    return ended;
}

// How many folders, this one and its parents up, the lines say their operation made ("." and "..", "../..",
// upward), each still the very one made.
size_t MadeLevels(int folder, const std::vector<ZTSideRecord::SLine>& lines) {
    size_t levels = 0;
    int at = dup(folder);
    for (std::string rel = "."; at >= 0; rel = levels == 1 ? std::string("..") : rel + "/..") {
        struct stat st;
        const auto isMade = [&](const ZTSideRecord::SLine& line) {
            return line.kind == 'D' && line.rel == rel && line.device == st.st_dev && line.inode == st.st_ino &&
                   (line.handle.empty() || HandleOf(at, "", AT_EMPTY_PATH) == line.handle);
        };
        const bool made = fstat(at, &st) == 0 && std::any_of(lines.begin(), lines.end(), isMade);
        if (!made) break;
        ++levels;
        const int up = openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(at);
        at = up;
    }
    if (at >= 0) close(at);
    return levels;
}

// A commit line's file standing at its place (known by its handle where there is one).
bool IsPlaced(int folder, const ZTSideRecord::SLine& line) {
    std::string leaf;
    const int at = ReachFolderOf(folder, line.rel, leaf);
    if (at < 0) return false;
    struct stat st;
    const bool placed = fstatat(at, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                        st.st_dev == line.device && st.st_ino == line.inode &&
                        (line.handle.empty() || HandleOf(at, leaf.c_str(), 0) == line.handle);
    close(at);
    return placed;
}

// Rolls back the record at name in folder when it is stale and ours.
void RollBackStaleRecord(int folder, const std::string& name, size_t* madeLevels = nullptr) {
    std::vector<ZTSideRecord::SLine> lines;
    const int fd = OpenStaleSideFile(folder, name,
                                     [&](int opened, const struct stat& held) { return ReadRecord(opened, held, lines); });
    if (fd < 0) return;
    // Past its commit point the operation stands: what is left of it is finished, not undone.
    const bool committed = std::any_of(lines.begin(), lines.end(), [&](const ZTSideRecord::SLine& line) {
        return line.kind == 'C' || (line.kind == 'W' && IsPlaced(folder, line));
    });
    const bool ended = EndLines(folder, lines, !committed, false);
    if (madeLevels && !committed) *madeLevels = std::max(*madeLevels, MadeLevels(folder, lines));
    // Deleted while its lock is held: no other sweeper acts on it meanwhile.
    if (ended) (void)unlinkat(folder, name.c_str(), 0);
    close(fd);
}

// The target's side files and records in the folder at its first counters, up to eight missing in a row:
// writers take the first free counter, so that a save's start stays independent of how many files share
// the folder (an archive unpacked file by file into one folder stays linear).
void RollBackTargetRecords(int folder, const std::string& stem) {
    constexpr uint32_t kGapsBeforeStop = 8, kLastCounter = 4096;
    struct stat st;
    for (uint32_t n = 0, gaps = 0; n < kLastCounter && gaps < kGapsBeforeStop; ++n) {
        const std::string record = SideRecordName(stem, n);
        const bool recorded = fstatat(folder, record.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!recorded && fstatat(folder, SideFileName(stem, n).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ++gaps;
            continue;
        }
        gaps = 0;
        if (recorded) RollBackStaleRecord(folder, record);
    }
}

} // namespace

std::string SideFileStem(std::string_view targetName) {
    constexpr size_t kRecordRoom = 2 + kRecordCounterDigits + kSideEnd.size();  // ".r" + counter + ".saving"
    return w32c::SideNameStem(targetName, kRecordRoom);
}

std::string SideFileName(std::string_view stem, uint32_t n) {
    return std::string(stem) + "." + Hex(n) + std::string(kSideEnd);
}

std::string SideRecordName(std::string_view stem, uint32_t n) {
    return std::string(stem) + ".r" + Hex(n) + std::string(kSideEnd);
}

bool SideFileOfRecord(std::string_view recordName, std::string& sideName) {
    if (recordName.size() <= kSideEnd.size() || recordName.substr(recordName.size() - kSideEnd.size()) != kSideEnd)
        return false;
    const std::string_view rest = recordName.substr(0, recordName.size() - kSideEnd.size());
    const size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || rest.substr(dot + 1, 1) != "r" ||
        !IsHexDigits(rest.substr(dot + 2)))
        return false;
    sideName = std::string(rest.substr(0, dot)) + "." + std::string(rest.substr(dot + 2)) + std::string(kSideEnd);
    return true;
}

int OpenNamelessFile(int folder, mode_t mode) {
    // The nameless file is named through the process's descriptor folder.
    static const bool canName = access("/proc/self/fd", X_OK) == 0;
    return canName && !w32c::AreHardLinksOffForTests() ? openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode) : -1;
}

bool NameNamelessFile(int fd, int folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return w32c::LinkHostFile(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
}

int CreateReadyFile(int folder, const std::string& name, mode_t mode, const std::function<bool(int fd)>& ready) {
    int fd = OpenNamelessFile(folder, mode);
    if (fd >= 0) {
        if (!ready(fd)) {
            close(fd);
            errno = EIO;
            return -1;
        }
        if (NameNamelessFile(fd, folder, name)) return fd;
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) return -1;
    if (!ready(fd)) {
        unlinkat(folder, name.c_str(), 0);
        close(fd);
        errno = EIO;
        return -1;
    }
    return fd;
}

int OpenStaleSideFile(int folder, const std::string& name, const ZTSideMark& ours) {
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    // The lock is free only when the writer that made the file is gone; the name must still be that file,
    // not one made since.
    struct stat held, named;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && IsSameFile(held, named) && ours(fd, held))
        return fd;
    close(fd);
    return -1;
}

ZTSideRecord::~ZTSideRecord() {
    Release(m_fd);
    Release(m_folder);
}

bool ZTSideRecord::Create(int folder, const std::string& name) {
    const int fd = CreateReadyFile(folder, name, 0600, [&](int made) {
        struct stat st;
        if (flock(made, LOCK_EX | LOCK_NB) != 0 || fstat(made, &st) != 0) return false;
        const std::string mark = RecordMarkOf(made, st) + "\n";
        return write(made, mark.data(), mark.size()) == ssize_t(mark.size());
    });
    if (fd < 0) return false;
    m_folder = dup(folder);
    // Appended to from here on.
    if (m_folder < 0 || fcntl(fd, F_SETFL, O_APPEND) != 0) {
        unlinkat(folder, name.c_str(), 0);
        close(fd);
        Release(m_folder);
        errno = EIO;
        return false;
    }
    m_fd = fd;
    m_name = name;
    return true;
}

bool ZTSideRecord::Note(const SLine& line) {
    if (m_fd < 0) return false;
    const std::string text = FormatLine(line);
    if (write(m_fd, text.data(), text.size()) != ssize_t(text.size())) return false;
    m_lines.push_back(line);
    return true;
}

namespace {

ZTSideRecord::SLine LineOf(char kind, const struct stat& st, const std::string& rel) {
    ZTSideRecord::SLine line;
    line.kind = kind;
    line.device = st.st_dev;
    line.inode = st.st_ino;
    line.rel = rel;
    return line;
}

} // namespace

bool ZTSideRecord::NoteSide(const struct stat& side, const std::string& rel, int fd) {
    SLine line = LineOf('S', side, rel);
    if (fd >= 0) {
        line.handle = HandleOf(fd, "", AT_EMPTY_PATH);
    } else {
        std::string leaf;
        const int at = ReachFolderOf(m_folder, rel, leaf);
        struct stat st, again;
        if (at >= 0 && fstatat(at, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && IsSameFile(st, side)) {
            const std::string handle = HandleOf(at, leaf.c_str(), 0);
            if (fstatat(at, leaf.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 && IsSameFile(again, side))
                line.handle = handle;
        }
        if (at >= 0) close(at);
    }
    return Note(line);
}

bool ZTSideRecord::NoteKept(const struct stat& kept, const std::string& rel, const std::string& target,
                            const struct stat& fresh) {
    SLine line;
    line.kind = 'K';
    line.device = kept.st_dev;
    line.inode = kept.st_ino;
    line.rel = rel;
    line.target = target;
    line.fresh = fresh.st_ino;
    line.keptChanged = Changed(kept);
    line.freshChanged = Changed(fresh);
    // Each stands at the side name or at the target, before or after the exchange that swaps them.
    for (const std::string* name : {&rel, &target}) {
        std::string leaf;
        const int at = ReachFolderOf(m_folder, *name, leaf);
        if (at < 0) continue;
        struct stat st, again;
        if (fstatat(at, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            const std::string handle = HandleOf(at, leaf.c_str(), 0);
            // Still the same file once its handle is taken.
            if (fstatat(at, leaf.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 && IsSameFile(again, st)) {
                if (IsSameFile(st, kept) && line.handle.empty()) line.handle = handle;
                else if (IsSameFile(st, fresh) && line.freshHandle.empty()) line.freshHandle = handle;
            }
        }
        close(at);
    }
    return Note(line);
}

bool ZTSideRecord::NoteAdded(const struct stat& added, const std::string& rel, int fd) {
    SLine line = LineOf('A', added, rel);
    line.handle = HandleOf(fd, "", AT_EMPTY_PATH);
    return Note(line);
}

bool ZTSideRecord::NoteFolder(const std::string& rel, const std::string& side, const struct stat* made, int fd) {
    SLine line;
    line.kind = 'D';
    line.rel = made ? rel : side;
    line.target = side;
    if (made) {
        line.device = made->st_dev;
        line.inode = made->st_ino;
        line.handle = HandleOf(fd, "", AT_EMPTY_PATH);
    }
    return Note(line);
}

bool ZTSideRecord::NoteCommitted() {
    SLine line;
    line.kind = 'C';
    return Note(line);
}

bool ZTSideRecord::NoteCommitWhenPlaced(const std::string& rel, int fd) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    SLine line = LineOf('W', st, rel);
    line.handle = HandleOf(fd, "", AT_EMPTY_PATH);
    return Note(line);
}

void ZTSideRecord::Finish() noexcept {
    // A kill from here on leaves a record that the next sweep finishes as this one would.
    if (m_fd >= 0) {
        // Left only when it says it stands: a record without its commit point would be undone.
        const bool noted = NoteCommitted();
        if (!EndLines(m_folder, m_lines, false, true) && noted) return Leave();
    }
    Remove();
}

void ZTSideRecord::RollBack() noexcept {
    // A file that could not be put back is left to the next sweep, which the record tells how.
    if (m_fd >= 0 && !EndLines(m_folder, m_lines, true, true)) return Leave();
    Remove();
}

void ZTSideRecord::Leave() noexcept {
    Release(m_fd);
    Release(m_folder);
    m_lines.clear();
}

void ZTSideRecord::Remove() noexcept {
    if (m_fd >= 0) (void)unlinkat(m_folder, m_name.c_str(), 0);
    Release(m_fd);
    Release(m_folder);
    m_lines.clear();
}

void RollBackStaleSideRecords(int folder, size_t* madeLevels) {
    const int listed = dup(folder);
    if (listed < 0) return;
    DIR* entries = fdopendir(listed);
    if (!entries) {
        close(listed);
        return;
    }
    std::vector<std::string> records;
    std::string side;
    while (const dirent* entry = readdir(entries))
        if (SideFileOfRecord(entry->d_name, side)) records.emplace_back(entry->d_name);
    closedir(entries);
    for (const std::string& record : records) RollBackStaleRecord(folder, record, madeLevels);
}

ZTTemporaryFilePath::ZTTemporaryFilePath(const ZTString& targetPath)
    : m_targetPath(targetPath) {
    const bool present = m_targetPath.GetLength() > 0 && PathExists(m_targetPath);
    if (present && IsFolder(m_targetPath)) throw ZTFileException(300, __FILE__, __LINE__, "a folder", m_targetPath);
    // Made at once and exclusively: two writers of one target never share a side file, and neither ever
    // writes into the target itself.
    m_alternative = present ? 1 : 0;
    ZTString folder, title;
    // No folder to write in (none named, or none there): the empty write path fails the writer's own
    // open, as the target would.
    if (m_targetPath.GetLength() == 0) return;
    try {
        GetParentPath(folder, m_targetPath);
    } catch (const ZTFileException&) {
        return;  // a path without a parent: no folder
    }
    if (!PathExists(folder) || !IsFolder(folder)) return;
    GetFileName(title, m_targetPath);
    const std::string leaf = HostLeaf(m_targetPath);
    // A name no folder holds: refused before anything is made for it.
    if (leaf.empty() || leaf.size() > kLongestFileName) throw ZTFileException(103, __FILE__, __LINE__, "no name a folder holds", m_targetPath);
    SweepStaleSideFiles(folder, title);
    const int folderFd = OpenFolder(HostPath(folder));
    if (folderFd < 0) throw ZTFileException(301, __FILE__, __LINE__, "folder not opened", folder);
    struct CloseAtReturn {
        int fd;
        ~CloseAtReturn() { close(fd); }
    } closeFolder{folderFd};
    const std::string stem = SideFileStem(leaf);
    for (uint32_t n = 0; n <= 0xFFFFFFu; ++n) {
        const std::string side = SideFileName(stem, n);
        ZTString candidate(folder);
        AppendChildName(candidate, ZTString(std::u16string_view(w32c::Utf8ToUtf16(side))));
        struct stat st;
        if (fstatat(folderFd, side.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
        // The record first, then the side file it names, noted before it has its name.
        auto record = std::make_unique<ZTSideRecord>();
        if (!record->Create(folderFd, SideRecordName(stem, n))) {
            if (errno == EEXIST) continue;  // a living writer's, or a file of that name that is no record of ours
            throw ZTFileException(103, __FILE__, __LINE__, "side record not made", candidate);
        }
        const int fd = CreateReadyFile(folderFd, side, present ? 0600 : 0666, [&](int made) {
            return flock(made, LOCK_EX | LOCK_NB) == 0 && fstat(made, &st) == 0 && record->NoteSide(st, side, made);
        });
        if (fd < 0) {
            const bool taken = errno == EEXIST;
            record->Remove();
            if (taken) continue;
            throw ZTFileException(103, __FILE__, __LINE__, "side file not made", candidate);
        }
        m_holdFd = fd;
        m_record = std::move(record);
        m_alternativePath = std::move(candidate);
        RegisterLiving(HostPath(m_alternativePath), m_record.get());
        return;
    }
    throw ZTFileException(200, __FILE__, __LINE__, "no free side name", folder);
}

ZTTemporaryFilePath::~ZTTemporaryFilePath() {
    Release(m_holdFd);
    if (!m_record) return;
    RegisterLiving(HostPath(m_alternativePath), nullptr);
    // Uncommitted: the side file goes with its record. A refused move's side file that its caller left
    // stays with its record, stale from now on, for the next save to sweep.
    if (!m_done) m_record->RollBack();
    else if (!IsExistingFile(m_alternativePath)) m_record->Remove();
}

void ZTTemporaryFilePath::Commit() {
    if (m_done) return;
    m_done = 1;
    // No folder for a side file: nothing was written, and the writer's own open has failed already.
    if (m_alternativePath.GetLength() == 0) return;
    // Held until the move is done or failed: a side file left by a refused move is stale from then on.
    Release(m_holdFd);
    RegisterLiving(HostPath(m_alternativePath), nullptr);
    if (!IsExistingFile(m_alternativePath)) {
        m_record->Remove();
        throw ZTFileException(303, __FILE__, __LINE__, "side file gone", m_alternativePath);
    }
    // A target that went away meanwhile (a sync client's or a delete-then-rename saver's doing) leaves a
    // free place, taken as a new file's.
    if (m_alternative && IsExistingFile(m_targetPath)) {
        KeepMode(m_alternativePath, m_targetPath);
        CommitStep("moving");
        try {
            ReplaceFile(m_targetPath, m_alternativePath);
        } catch (const ZTException&) {
            throw ZTException(2, __FILE__, __LINE__, "replacement refused");
        }
        CommitStep("moved");
        m_record->Remove();
        NoteRewrittenSide(HostPath(m_targetPath));
        return;
    }
    CommitStep("moving");
    try {
        RenameFile(m_targetPath, m_alternativePath);
    } catch (const ZTException& e) {
        // Another writer's file now stands at the target: it stays, and this content goes.
        if (e.GetCode() == 2 && PathExists(m_targetPath)) m_record->RollBack();
        throw ZTException(2, __FILE__, __LINE__, "target taken");
    }
    CommitStep("moved");
    m_record->Remove();
    NoteRewrittenSide(HostPath(m_targetPath));
}

void ZTTemporaryFilePath::SetStepHookForTests(void (*hook)(const char* step)) { gCommitStepHook.store(hook); }

void ZTTemporaryFilePath::HoldLivingWritersForTests(void (*whileHeld)(void* context), void* context) {
    std::lock_guard<decltype(gLivingLock)> hold(gLivingLock);
    whileHeld(context);
}

void FormatSideFileName(ZTString& out, const ZTString& targetName, uint32_t n) {
    out = ZTString(std::u16string_view(
        w32c::Utf8ToUtf16(SideFileName(SideFileStem(w32c::Utf16ToUtf8(targetName.GetView())), n))));
}

bool IsSideFileName(const ZTString& name, const ZTString& targetName) {
    std::string text = w32c::Utf16ToUtf8(name.GetView()), side;
    if (SideFileOfRecord(text, side)) text = side;
    if (text.size() <= kSideEnd.size() || text.compare(text.size() - kSideEnd.size(), kSideEnd.size(), kSideEnd) != 0)
        return false;
    const std::string_view rest = std::string_view(text).substr(0, text.size() - kSideEnd.size());
    const size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || !IsHexDigits(rest.substr(dot + 1))) return false;
    return targetName.GetLength() == 0 ||
           rest.substr(0, dot) == SideFileStem(w32c::Utf16ToUtf8(targetName.GetView()));
}

bool IsRecordedSideFile(const ZTString& path) {
    const std::string leaf = HostLeaf(path);
    ZTString folder;
    if (leaf.empty() || !IsSideFileName(ZTString(std::u16string_view(w32c::Utf8ToUtf16(leaf))))) return false;
    try {
        GetParentPath(folder, path);
    } catch (const ZTFileException&) {
        return false;  // a path without a parent: nothing beside it
    }
    const int folderFd = OpenFolder(HostPath(folder));
    if (folderFd < 0) return false;
    // The record a side name belongs to: "<stem>.<n>.saving" is named by "<stem>.r<n>.saving".
    std::string side;
    const bool isRecord = SideFileOfRecord(leaf, side);
    std::string record = leaf;
    if (!isRecord) {
        const size_t dot = leaf.rfind('.', leaf.size() - kSideEnd.size() - 1);
        record = leaf.substr(0, dot) + ".r" + leaf.substr(dot + 1);
    }
    bool ours = false;
    const int fd = openat(folderFd, record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat held, named;
    std::vector<ZTSideRecord::SLine> lines;
    if (fd >= 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ReadRecord(fd, held, lines)) {
        ours = isRecord || (fstatat(folderFd, leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                            std::any_of(lines.begin(), lines.end(), [&](const ZTSideRecord::SLine& line) {
                                return (line.kind == 'S' || line.kind == 'K') && line.rel == leaf &&
                                       line.device == named.st_dev && line.inode == named.st_ino &&
                                       (line.handle.empty() || HandleOf(folderFd, leaf.c_str(), 0) == line.handle);
                            }));
    }
    if (fd >= 0) close(fd);
    close(folderFd);
    return ours;
}

void SweepStaleSideFiles(const ZTString& folder, const ZTString& targetName) {
    try {
        if (!PathExists(folder) || !IsFolder(folder)) return;
        const int folderFd = OpenFolder(HostPath(folder));
        if (folderFd < 0) return;
        if (targetName.GetLength() > 0) {
            ZTString target(folder);
            AppendChildName(target, targetName);
            RollBackTargetRecords(folderFd, SideFileStem(HostLeaf(target)));
        } else {
            RollBackStaleSideRecords(folderFd);
        }
        close(folderFd);
    } catch (const ZTException&) {
        // A sweep is a tidying: a folder it cannot walk is left as it is.
    }
}

void CreateUniqueWorkFile(ZTString& out, const ZTString& folder, const ZTString& title, const ZTString& ext,
                          const ZTWorkFileNamer& namer) {
    CreateUniqueFile(out, folder, title, ext, 0600, namer);
}

} // namespace Zantor
