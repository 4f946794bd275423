#include "framework/library/document/ZTDocumentManager.h"

#include "framework/library/material/MaterialFolders.h"
#include "framework/settings/ZTInterProcessLock.h"

namespace Zantor {

namespace {

ZTString DocumentFolderTagPath() {
    ZTString path;
    try {
        GetDocumentFolderTagPath(path);
    } catch (...) {
        path.Clear();
    }
    return path;
}

} // namespace

ZTDocumentManager::ZTDocumentManager()
    : ZTDocumentManager(DocumentFolderTagPath(), MakeFolderTagLock(ZTString("ReadFolderDBProcessLockD"))) {}

ZTDocumentManager::ZTDocumentManager(const ZTString& folderTagPath, std::unique_ptr<ZTInterProcessLock> folderTagLock)
    : ZTFolderTagStore(folderTagPath, std::move(folderTagLock)) {}

ZTDocumentManager::~ZTDocumentManager() = default;

} // namespace Zantor
