#include "framework/app/ZTTemporaryFilePath.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor {

namespace {

bool IsExistingFile(const ZTString& path) { return path.GetLength() > 0 && PathExists(path) && !IsFolder(path); }

std::string HostPath(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }

bool IsSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// mode 0666 gives the mode of a plain create (the creator's umask applies), 0600 one for the user alone.
// With holdFd, the new file stays open in *holdFd and locked, and a name that a sweeper took meanwhile is
// passed over like one that stood there.
void CreateUniqueFile(ZTString& out, const ZTString& folder, const ZTString& title, const ZTString& ext,
                      mode_t mode, const ZTWorkFileNamer& namer = nullptr, int* holdFd = nullptr) {
    if (!PathExists(folder) || !IsFolder(folder)) throw ZTFileException(301, "", 0, "", folder);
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
        if (host.empty()) throw ZTFileException(103, "", 0, "", candidate);
        const int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd < 0) {
            if (errno != EEXIST) throw ZTFileException(103, "", 0, "", candidate);
            continue;
        }
        if (!holdFd) {
            close(fd);
            out = std::move(candidate);
            return;
        }
        // A sweeper that locked the file first deletes it; one that locked and deleted it before us leaves
        // this descriptor on a file no longer there.
        struct stat st;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 || st.st_nlink == 0) {
            close(fd);
            continue;
        }
        *holdFd = fd;
        out = std::move(candidate);
        return;
    }
    throw ZTFileException(200, "", 0, "", folder);
}

// Side files of this process's living writers. The lock stays with the file a writer made, but a writer
// may put a new file at its side file's name (writing it safely in turn), which only this list still knows.
std::mutex gLivingLock;
std::set<std::string>& LivingSideFiles() {
    static auto* living = new std::set<std::string>;  // lives until exit: writers may outlive static destructors
    return *living;
}

bool IsLiving(const std::string& host) {
    std::lock_guard<std::mutex> hold(gLivingLock);
    return LivingSideFiles().count(host) != 0;
}

void SetLiving(const ZTString& side, bool living) {
    const std::string host = HostPath(side);
    std::lock_guard<std::mutex> hold(gLivingLock);
    if (living)
        LivingSideFiles().insert(host);
    else
        LivingSideFiles().erase(host);
}

void Release(int& fd, const ZTString& side) {
    if (fd < 0) return;
    SetLiving(side, false);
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

} // namespace

ZTTemporaryFilePath::ZTTemporaryFilePath(const ZTString& targetPath)
    : m_targetPath(targetPath) {
    const bool present = m_targetPath.GetLength() > 0 && PathExists(m_targetPath);
    if (present && IsFolder(m_targetPath)) throw ZTFileException(300, "", 0, "", m_targetPath);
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
        return;
    }
    if (!PathExists(folder) || !IsFolder(folder)) return;
    GetFileName(title, m_targetPath);
    SweepStaleSideFiles(folder, title);
    const ZTWorkFileNamer namer = [&title](ZTString& name, uint32_t n) {
        FormatSideFileName(name, title, n);
        return true;
    };
    CreateUniqueFile(m_alternativePath, folder, title, ZTString(), present ? 0600 : 0666, namer, &m_holdFd);
    SetLiving(m_alternativePath, true);
}

ZTTemporaryFilePath::~ZTTemporaryFilePath() {
    if (!m_done) {
        try {
            if (IsExistingFile(m_alternativePath)) DeleteFile(m_alternativePath);
        } catch (...) {
        }
    }
    Release(m_holdFd, m_alternativePath);
}

void ZTTemporaryFilePath::Commit() {
    if (m_done) return;
    m_done = 1;
    // Held until the move is done or failed: a side file left by a refused move is stale from then on.
    struct HoldUntilReturn {
        int& fd;
        const ZTString& side;
        ~HoldUntilReturn() { Release(fd, side); }
    } hold{m_holdFd, m_alternativePath};
    // No folder for a side file: nothing was written, and the writer's own open has failed already.
    if (m_alternativePath.GetLength() == 0) return;
    if (!IsExistingFile(m_alternativePath)) throw ZTFileException(303, "", 0, "", m_alternativePath);
    // A target that went away meanwhile (a sync client's or a delete-then-rename saver's doing) leaves a
    // free place, taken as a new file's: a side file left behind would be swept by the next save.
    if (m_alternative && IsExistingFile(m_targetPath)) {
        KeepMode(m_alternativePath, m_targetPath);
        try {
            ReplaceFile(m_targetPath, m_alternativePath);
        } catch (const ZTException&) {
            throw ZTException(2, "", 0, "");
        }
        return;
    }
    try {
        RenameFile(m_targetPath, m_alternativePath);
    } catch (const ZTException& e) {
        // Another writer's file now stands at the target: it stays, and this content goes.
        if (e.GetCode() == 2 && PathExists(m_targetPath)) {
            try {
                DeleteFile(m_alternativePath);
            } catch (...) {
            }
        }
        throw ZTException(2, "", 0, "");
    }
}

void FormatSideFileName(ZTString& out, const ZTString& targetName, uint32_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    do {
        hex.insert(hex.begin(), kDigits[n & 15u]);
        n >>= 4;
    } while (n != 0);
    out = targetName;
    out.Append(ZTString(("." + hex + ".saving").c_str()));
}

bool IsSideFileName(const ZTString& name, const ZTString& targetName) {
    const std::u16string_view text = name.GetView();
    constexpr std::u16string_view kEnd = u".saving";
    if (text.size() <= kEnd.size() || text.substr(text.size() - kEnd.size()) != kEnd) return false;
    const std::u16string_view rest = text.substr(0, text.size() - kEnd.size());
    const size_t dot = rest.rfind(u'.');
    if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == rest.size()) return false;
    for (char16_t c : rest.substr(dot + 1))
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return targetName.GetLength() == 0 || rest.substr(0, dot) == targetName.GetView();
}

namespace {

// Deletes the side file at entry when no living writer holds it.
void SweepIfStale(const ZTString& entry) {
    const std::string host = HostPath(entry);
    if (host.empty() || IsLiving(host)) return;
    const int fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    // The lock is free only when the writer that made the file is gone; the name must still be that file,
    // not one made since.
    struct stat held, named;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        lstat(host.c_str(), &named) == 0 && IsSameFile(held, named)) {
        try {
            DeleteFile(entry);
        } catch (...) {
        }
    }
    close(fd);
}

} // namespace

void SweepStaleSideFiles(const ZTString& folder, const ZTString& targetName) {
    try {
        if (!PathExists(folder) || !IsFolder(folder)) return;
        if (targetName.GetLength() > 0) {
            // Writers take the first free counter, so a target's side files sit at its first counters: probing
            // them keeps a save's start independent of how many files share the folder (an archive unpacked
            // file by file into one folder stays linear).
            constexpr uint32_t kGapsBeforeStop = 8, kLastCounter = 4096;
            ZTString name;
            for (uint32_t n = 0, gaps = 0; n < kLastCounter && gaps < kGapsBeforeStop; ++n) {
                FormatSideFileName(name, targetName, n);
                ZTString entry(folder);
                AppendPath(entry, name);
                const std::string host = HostPath(entry);
                struct stat st;
                if (host.empty() || lstat(host.c_str(), &st) != 0) {
                    ++gaps;
                    continue;
                }
                gaps = 0;
                SweepIfStale(entry);
            }
            return;
        }
        ZTFilePathEnumerator entries(folder);
        ZTString entry, name;
        while (entries.Next(entry)) {
            GetFileName(name, entry);
            if (IsSideFileName(name)) SweepIfStale(entry);
        }
    } catch (...) {
    }
}

void CreateUniqueWorkFile(ZTString& out, const ZTString& folder, const ZTString& title, const ZTString& ext,
                          const ZTWorkFileNamer& namer) {
    CreateUniqueFile(out, folder, title, ext, 0600, namer);
}

} // namespace Zantor
