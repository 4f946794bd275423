#include "framework/app/ZTTemporaryFilePath.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor {

namespace {

bool IsExistingFile(const ZTString& path) { return path.GetLength() > 0 && PathExists(path) && !IsFolder(path); }

} // namespace

ZTTemporaryFilePath::ZTTemporaryFilePath(const ZTString& targetPath) : m_targetPath(targetPath) {
    if (m_targetPath.GetLength() == 0 || !PathExists(m_targetPath)) return;
    if (IsFolder(m_targetPath)) throw ZTFileException(300, "", 0, "", m_targetPath);
    // Made at once and exclusively: two writers of one target never share a side file.
    ZTString folder, title;
    GetParentPath(folder, m_targetPath);
    GetFileTitle(title, m_targetPath);
    CreateUniqueWorkFile(m_alternativePath, folder, title, ZTString());
    m_alternative = 1;
}

ZTTemporaryFilePath::~ZTTemporaryFilePath() {
    if (m_done) return;
    try {
        const ZTString& written = GetWritePath();
        if (IsExistingFile(written)) DeleteFile(written);
    } catch (...) {
    }
}

void ZTTemporaryFilePath::Commit() {
    if (m_done) return;
    m_done = 1;
    if (!m_alternative) return;
    if (!IsExistingFile(m_alternativePath) || !IsExistingFile(m_targetPath)) return;
    // One replacing move instead of delete-then-rename: no moment without a file at the target.
    if (!MoveFileExW(m_alternativePath.GetBuffer(), m_targetPath.GetBuffer(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw ZTException(2, "", 0, "");
}

void CreateUniqueWorkFile(ZTString& out, const ZTString& folder, const ZTString& title, const ZTString& ext) {
    if (!PathExists(folder) || !IsFolder(folder)) throw ZTFileException(301, "", 0, "", folder);
    ZTString name;
    for (uint32_t n = 0; n <= 0xFFFFFFu; ++n) {
        FormatNumberedName(name, title, n, ext);
        ZTString candidate(folder);
        AppendPath(candidate, name);
        const std::string host = w32c::ToUnixPath(candidate.GetView(), true);
        if (host.empty()) throw ZTFileException(103, "", 0, "", candidate);
        const int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0) {
            close(fd);
            out = std::move(candidate);
            return;
        }
        if (errno != EEXIST) throw ZTFileException(103, "", 0, "", candidate);
    }
    throw ZTFileException(200, "", 0, "", folder);
}

} // namespace Zantor
