#include "framework/library/material/ZTMaterialManager.h"

#include "framework/library/material/MaterialFolders.h"
#include "framework/settings/ZTInterProcessLock.h"

namespace Zantor {

namespace {

ZTString MaterialFolderTagPath() {
    ZTString path;
    try {
        GetMaterialFolderTagPath(path);
    } catch (...) {
        path.Clear();
    }
    return path;
}

} // namespace

ZTMaterialManager::ZTMaterialManager()
    : ZTMaterialManager(MaterialFolderTagPath(), MakeFolderTagLock(ZTString("ReadFolderDBProcessLock"))) {}

ZTMaterialManager::ZTMaterialManager(const ZTString& folderTagPath, std::unique_ptr<ZTInterProcessLock> folderTagLock)
    : ZTFolderTagStore(folderTagPath, std::move(folderTagLock)) {}

ZTMaterialManager::~ZTMaterialManager() = default;

} // namespace Zantor
