#pragma once
// The stored rows of a folder-tag tree, the process-wide switch that picks the labels of its built-in
// folders, and the reading of a side's folder-tag store.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTInterProcessLock;

// One row of the store's table "TagCloudList".
struct SFolderTagTreeDBItem {
    int64_t id = 0;
    int32_t parentId = 0;
    int32_t iconId = 0;
    ZTString title;
    int32_t isRoot = 0;
    int32_t isEditable = 0;
    int32_t isSystem = 0;
    ZTString uuid;
};

using ZTFolderTagRows = std::vector<std::shared_ptr<SFolderTagTreeDBItem>>;

// 1 shows a built-in folder's title, 0 its alternative title; the value is 1 at program start.
void SetFolderTagTitleSwitch(int32_t value);
int32_t GetFolderTagTitleSwitch();

// A side's folder-tag store and the inter-process lock that guards it; the catalog managers of both sides
// hold one.
class ZTFolderTagStore {
public:
    ZTFolderTagStore(const ZTString& path, std::unique_ptr<ZTInterProcessLock> lock);
    virtual ~ZTFolderTagStore();
    ZTFolderTagStore(const ZTFolderTagStore&) = delete;
    ZTFolderTagStore& operator=(const ZTFolderTagStore&) = delete;

    // As LoadFolderTagStore with the side's store and lock.
    int32_t LoadFolderTags(ZTFolderTagRows& rows);
    const ZTString& GetFolderTagPath() const noexcept { return m_path; }

private:
    ZTString m_path;
    std::unique_ptr<ZTInterProcessLock> m_lock;
};

// Nonzero when the store at path was read into rows (emptied first). 0 without touching rows when the file
// is missing or there is no lock; 0 when the lock's shared side is not had within 10 seconds or the read
// fails. The lock is always let go before returning.
int32_t LoadFolderTagStore(ZTFolderTagRows& rows, const ZTString& path, ZTInterProcessLock* lock);

// A lock of that name; null when the shared lock folder cannot be used.
std::unique_ptr<ZTInterProcessLock> MakeFolderTagLock(const ZTString& lockName);

} // namespace Zantor
