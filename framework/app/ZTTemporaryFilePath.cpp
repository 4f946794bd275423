#include "framework/app/ZTTemporaryFilePath.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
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

// mode 0666 gives the mode of a plain create (the creator's umask applies), 0600 one for the user alone.
void CreateUniqueFile(ZTString& out, const ZTString& folder, const ZTString& title, const ZTString& ext,
                      mode_t mode, const ZTWorkFileNamer& namer = nullptr) {
    if (!PathExists(folder) || !IsFolder(folder)) throw ZTFileException(301, "", 0, "", folder);
    ZTString name;
    for (uint32_t n = 0; n <= 0xFFFFFFu; ++n) {
        if (!namer) {
            FormatNumberedName(name, title, n, ext);
        } else if (!namer(name, n)) {
            break;
        }
        ZTString candidate(folder);
        AppendPath(candidate, name);
        const std::string host = HostPath(candidate);
        if (host.empty()) throw ZTFileException(103, "", 0, "", candidate);
        const int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
            close(fd);
            out = std::move(candidate);
            return;
        }
        if (errno != EEXIST) throw ZTFileException(103, "", 0, "", candidate);
    }
    throw ZTFileException(200, "", 0, "", folder);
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

ZTTemporaryFilePath::ZTTemporaryFilePath(const ZTString& targetPath, const ZTWorkFileNamer& namer)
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
    GetFileTitle(title, m_targetPath);
    CreateUniqueFile(m_alternativePath, folder, title, ZTString(), present ? 0600 : 0666, namer);
}

ZTTemporaryFilePath::~ZTTemporaryFilePath() {
    if (m_done) return;
    try {
        if (IsExistingFile(m_alternativePath)) DeleteFile(m_alternativePath);
    } catch (...) {
    }
}

void ZTTemporaryFilePath::Commit() {
    if (m_done) return;
    m_done = 1;
    if (!IsExistingFile(m_alternativePath)) return;
    if (m_alternative) {
        if (!IsExistingFile(m_targetPath)) return;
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

void CreateUniqueWorkFile(ZTString& out, const ZTString& folder, const ZTString& title, const ZTString& ext,
                          const ZTWorkFileNamer& namer) {
    CreateUniqueFile(out, folder, title, ext, 0600, namer);
}

} // namespace Zantor
