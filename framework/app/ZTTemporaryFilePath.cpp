#include "framework/app/ZTTemporaryFilePath.h"

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "win32compat/kernel/Files.h"

namespace Zantor {

namespace {

bool IsExistingFile(const ZTString& path) { return path.GetLength() > 0 && PathExists(path) && !IsFolder(path); }

} // namespace

ZTTemporaryFilePath::ZTTemporaryFilePath(const ZTString& targetPath) : m_targetPath(targetPath) {
    if (m_targetPath.GetLength() == 0 || !PathExists(m_targetPath)) return;
    if (IsFolder(m_targetPath)) throw ZTFileException(300, "", 0, "", m_targetPath);
    MakeUniqueSiblingPath(m_alternativePath, m_targetPath);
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

} // namespace Zantor
