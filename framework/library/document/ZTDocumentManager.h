#pragma once
// The document side's catalog manager: here its folder-tag store.
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/library/tags/FolderTagTree.h"

namespace Zantor {

class ZTDocumentManager : public ZTFolderTagStore {
public:
    // The store in the document database folder, guarded by "ReadFolderDBProcessLockD"; without a lock when the shared lock folder
    // cannot be used.
    ZTDocumentManager();
    ZTDocumentManager(const ZTString& folderTagPath, std::unique_ptr<ZTInterProcessLock> folderTagLock);
    ~ZTDocumentManager() override;
};

} // namespace Zantor
