#pragma once
// The material side's catalog manager: here its folder-tag store.
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/library/tags/FolderTagTree.h"

namespace Zantor {

class ZTMaterialManager : public ZTFolderTagStore {
public:
    // The store in the material database folder, guarded by "ReadFolderDBProcessLock"; without a lock when the shared lock folder
    // cannot be used.
    ZTMaterialManager();
    ZTMaterialManager(const ZTString& folderTagPath, std::unique_ptr<ZTInterProcessLock> folderTagLock);
    ~ZTMaterialManager() override;
};

} // namespace Zantor
