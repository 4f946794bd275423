#include "win32compat/shell/ShellFileOps.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/FilesInternal.h"
#include "win32compat/kernel/TreeCarriage.h"
#include "win32compat/kernel/Utf.h"

using namespace w32c;

namespace {

thread_local std::function<bool()> t_turn;
std::atomic<bool> g_acrossDisksForTests{false};

// Calls visit(folderFd, name, status) for every entry below the folder, children before their folder;
// links are visited as themselves and never entered. Stops at the first false.
template <class Visit>
bool WalkBelow(int folderFd, Visit& visit) {
    int fd = dup(folderFd);
    if (fd < 0) return FailWithErrno();
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return FailWithErrno();
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(std::move(n));
    }
    closedir(d);
    for (auto& n : names) {
        struct stat st;
        if (fstatat(folderFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return FailWithErrno();
        }
        if (S_ISDIR(st.st_mode)) {
            int sub = openat(folderFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) return FailWithErrno();
            bool ok = WalkBelow(sub, visit);
            close(sub);
            if (!ok) return false;
        }
        if (!visit(folderFd, n, st)) return false;
    }
    return true;
}

// True when some file of the item (any process) is open without FILE_SHARE_DELETE.
bool AnyDeleteDenied(const std::string& path, const struct stat& top) {
    if (DeleteDeniedByOthers(path)) return true;
    if (!S_ISDIR(top.st_mode)) return false;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool denied = false;
    auto visit = [&](int dir, const std::string& name, const struct stat& st) {
        if (S_ISLNK(st.st_mode) || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return true;
        std::string full = "/proc/self/fd/" + std::to_string(dir) + "/" + name;
        denied = DeleteDeniedByOthers(full);
        return !denied;
    };
    WalkBelow(fd, visit);
    close(fd);
    return denied;
}

// Deletes an item and everything below it; a link goes as itself.
DWORD DeleteItem(const std::string& path, const struct stat& top) {
    if (AnyDeleteDenied(path, top)) return ERROR_SHARING_VIOLATION;
    if (!S_ISDIR(top.st_mode)) {
        if (unlink(path.c_str()) != 0) return ErrorFromErrno(errno);
        ForgetStoredInfo(top);
        return 0;
    }
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(errno);
    auto visit = [](int dir, const std::string& name, const struct stat& st) {
        if (unlinkat(dir, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            return FailWithErrno() != FALSE;
        ForgetStoredInfo(st);
        return true;
    };
    bool ok = WalkBelow(fd, visit);
    DWORD err = ok ? 0 : GetLastError();
    close(fd);
    if (!ok) return err;
    if (rmdir(path.c_str()) != 0) return ErrorFromErrno(errno);
    ForgetStoredInfo(top);
    return 0;
}

// Copies an item into place for a move across devices; links are copied as links.
DWORD CopyItem(const std::string& from, const std::string& to, const struct stat& st) {
    if (t_turn && !t_turn()) return ERROR_CANCELLED;
    if (S_ISLNK(st.st_mode)) {
        std::string target(size_t(st.st_size) + 1, '\0');
        ssize_t n = readlink(from.c_str(), target.data(), target.size());
        if (n < 0) return ErrorFromErrno(errno);
        target.resize(size_t(n));
        return symlink(target.c_str(), to.c_str()) == 0 ? 0 : ErrorFromErrno(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        if (mkdir(to.c_str(), st.st_mode & 07777) != 0) return ErrorFromErrno(errno);
        DIR* d = opendir(from.c_str());
        if (!d) return ErrorFromErrno(errno);
        std::vector<std::string> names;
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(std::move(n));
        }
        closedir(d);
        for (auto& n : names) {
            struct stat sub;
            if (lstat((from + "/" + n).c_str(), &sub) != 0) continue;
            if (DWORD err = CopyItem(from + "/" + n, to + "/" + n, sub)) return err;
        }
    } else if (S_ISREG(st.st_mode)) {
        int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0) return ErrorFromErrno(errno);
        int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
        if (out < 0) {
            close(in);
            return ErrorFromErrno(errno);
        }
        bool ok = CopyBytes(in, out, t_turn);
        DWORD err = ok ? 0 : GetLastError();
        StoredInfo info = ReadStoredInfo(from, in, true);
        if (ok && info.hasAttributes) WriteStoredAttributes(to, out, info.attributes);
        if (ok) WriteStoredCreation(to, out, CreationTimeOf(from, in, st));
        close(out);
        close(in);
        if (!ok) return err;
    } else {
        return 0;  // sockets, pipes and devices are not carried into the bin
    }
    struct timespec ts[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, to.c_str(), ts, AT_SYMLINK_NOFOLLOW);
    return 0;
}

// Whether the item itself may leave the folder that holds it.
bool TopRemovable(const std::string& path, const struct stat& top) {
    const std::string parent = path.substr(0, std::max<size_t>(1, path.find_last_of('/')));
    const int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat folder;
    const bool ok = fstat(fd, &folder) == 0 &&
                    IsRemovableEntry(fd, folder, path.substr(path.find_last_of('/') + 1).c_str(), top);
    close(fd);
    return ok;
}

// After its copy into the bin, what of an entry of the folder arrived there unchanged is removed, children
// before their folder, never through a link; an entry that is not in the copy as it is here (written or
// changed since) stays, and so does every folder above it. 0 when the entry is gone whole, else the first
// failure.
DWORD RemoveArrivedIn(int folderFd, const std::string& name, const std::string& copy) {
    struct stat here, there;
    if (fstatat(folderFd, name.c_str(), &here, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : ErrorFromErrno(errno);
    // Sockets, pipes and devices are not carried into the bin: they go as they are.
    const bool carried = S_ISREG(here.st_mode) || S_ISDIR(here.st_mode) || S_ISLNK(here.st_mode);
    if (carried && (lstat(copy.c_str(), &there) != 0 || !HasArrived(here, there))) return ERROR_DIR_NOT_EMPTY;
    if (S_ISDIR(here.st_mode)) {
        const int fd = openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return ErrorFromErrno(errno);
        const int listed = dup(fd);
        DIR* d = listed >= 0 ? fdopendir(listed) : nullptr;
        if (!d) {
            const DWORD err = ErrorFromErrno(errno);
            if (listed >= 0) close(listed);
            close(fd);
            return err;
        }
        std::vector<std::string> names;
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(std::move(n));
        }
        closedir(d);
        DWORD first = 0;
        for (const auto& n : names)
            if (const DWORD err = RemoveArrivedIn(fd, n, copy + "/" + n); err && !first) first = err;
        close(fd);
        if (first) return first;
    }
    if (unlinkat(folderFd, name.c_str(), S_ISDIR(here.st_mode) ? AT_REMOVEDIR : 0) != 0) return ErrorFromErrno(errno);
    ForgetStoredInfo(here);
    return 0;
}

DWORD RemoveArrived(const std::string& path, const std::string& copy) {
    const size_t slash = path.find_last_of('/');
    const std::string parent = path.substr(0, std::max<size_t>(1, slash));
    const int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(errno);
    const DWORD err = RemoveArrivedIn(fd, path.substr(slash + 1), copy);
    close(fd);
    return err;
}

DWORD RecycleItem(const std::string& path, const struct stat& top) {
    if (AnyDeleteDenied(path, top)) return ERROR_SHARING_VIOLATION;
    std::string bin = PrivateFolder("recycle");
    if (bin.empty()) return ERROR_ACCESS_DENIED;
    std::string slot = bin + "/XXXXXX";
    if (!mkdtemp(slot.data())) return ErrorFromErrno(errno);
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string dest = slot + "/" + name;
    bool across = g_acrossDisksForTests.load();
    DWORD err = 0;
    if (!across) {
        if (rename(path.c_str(), dest.c_str()) == 0) return 0;
        err = ErrorFromErrno(errno);
        across = errno == EXDEV;
    }
    if (across) {
        // Across disks the item is copied and then removed: what cannot be removed is known first, so that
        // nothing is half recycled; once the copy is whole it stays in the bin, whatever the removal leaves.
        if (!TopRemovable(path, top) ||
            (S_ISDIR(top.st_mode) && FindUncarriedHostEntries(path, kCarryRemovable).count > 0)) {
            rmdir(slot.c_str());
            return ERROR_ACCESS_DENIED;
        }
        err = CopyItem(path, dest, top);
        if (!err) return RemoveArrived(path, dest);
        struct stat copied;
        if (lstat(dest.c_str(), &copied) == 0) DeleteItem(dest, copied);
    }
    rmdir(slot.c_str());
    return err;
}

} // namespace

int SHFileOperationW(LPSHFILEOPSTRUCTW operation) {
    if (!operation || !operation->pFrom) return ERROR_INVALID_PARAMETER;
    operation->fAnyOperationsAborted = FALSE;
    if (operation->wFunc != FO_DELETE) return ERROR_CALL_NOT_IMPLEMENTED;
    std::vector<std::string> items;
    for (const WCHAR* p = operation->pFrom; *p; p += WLen(p) + 1) {
        ResolvedPath rp;
        if (!ResolvePath(WView(p), rp)) return int(GetLastError());
        if (!rp.exists) return rp.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        if (rp.isRoot) return ERROR_ACCESS_DENIED;
        items.push_back(rp.unixPath);
    }
    const bool recycle = (operation->fFlags & FOF_ALLOWUNDO) != 0;
    for (auto& item : items) {
        struct stat st;
        if (lstat(item.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;  // gone with an earlier item of the list
            return int(ErrorFromErrno(errno));
        }
        DWORD err = recycle ? RecycleItem(item, st) : DeleteItem(item, st);
        if (err) {
            operation->fAnyOperationsAborted = TRUE;
            return int(err);
        }
    }
    return 0;
}

namespace w32c::shellops {

OperationTurn::OperationTurn(std::function<bool()> turn) : m_previous(std::move(t_turn)) { t_turn = std::move(turn); }

OperationTurn::~OperationTurn() { t_turn = std::move(m_previous); }

RecycleAcrossDisksForTests::RecycleAcrossDisksForTests() { g_acrossDisksForTests.store(true); }

RecycleAcrossDisksForTests::~RecycleAcrossDisksForTests() { g_acrossDisksForTests.store(false); }

} // namespace w32c::shellops
