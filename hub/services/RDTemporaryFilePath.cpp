#include "hub/services/RDTemporaryFilePath.h"

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"

namespace Zantor::Rhodane {

RDTemporaryFilePath::RDTemporaryFilePath(const ZTString& path) : m_requested(path) {
    if (path.GetLength() == 0 || !PathExists(path)) return;
    if (IsFolder(path)) throw ZTFileException(300, "", 0, "", path);
    m_substituted = 1;
    MakeUniqueSiblingPath(m_substitute, path);
}

RDTemporaryFilePath::~RDTemporaryFilePath() {
    try {
        const ZTString& path = GetPath();
        if (path.GetLength() != 0 && PathExists(path) && !IsFolder(path)) DeleteFile(path);
    } catch (...) {
    }
}

} // namespace Zantor::Rhodane
