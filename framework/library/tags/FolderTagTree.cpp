#include "framework/library/tags/FolderTagTree.h"

#include <atomic>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/settings/ZTInterProcessLock.h"

namespace Zantor {

namespace {

std::atomic<int32_t> g_titleSwitch{1};

constexpr double kStoreLockSeconds = 10.0;

void ReadRows(ZTFolderTagRows& rows, const ZTString& path) {
    ZTDB db;
    db.Open(kDBKindSQLite, path, 1);
    ZTDBTable table;
    // A reader never makes the table: a store without it is no store.
    if (!db.OpenExistingTable(table, ZTString("TagCloudList"))) throw ZTException(2, __FILE__, __LINE__, "");
    ZTDBTableRow row;
    for (bool more = table.SelectRows(row); more; more = table.NextRow(row)) {
        auto item = std::make_shared<SFolderTagTreeDBItem>();
        item->id = row.GetRowId();
        row.GetValue(ZTString("ParentId"), &item->parentId);
        row.GetValue(ZTString("IconId"), &item->iconId);
        row.GetValue(ZTString("Title"), &item->title);
        row.GetValue(ZTString("IsRoot"), &item->isRoot);
        row.GetValue(ZTString("IsEditable"), &item->isEditable);
        row.GetValue(ZTString("IsSystem"), &item->isSystem);
        row.GetValue(ZTString("Uuid"), &item->uuid);
        row.ReadValues();
        row.ClearRequests();
        rows.push_back(item);
    }
    db.Close();
}

} // namespace

std::unique_ptr<ZTInterProcessLock> MakeFolderTagLock(const ZTString& lockName) {
    try {
        return std::make_unique<ZTInterProcessLock>(lockName);
    } catch (...) {
        return nullptr;
    }
}

ZTFolderTagStore::ZTFolderTagStore(const ZTString& path, std::unique_ptr<ZTInterProcessLock> lock)
    : m_path(path), m_lock(std::move(lock)) {}

ZTFolderTagStore::~ZTFolderTagStore() = default;

int32_t ZTFolderTagStore::LoadFolderTags(ZTFolderTagRows& rows) { return LoadFolderTagStore(rows, m_path, m_lock.get()); }

void SetFolderTagTitleSwitch(int32_t value) { g_titleSwitch.store(value); }

int32_t GetFolderTagTitleSwitch() { return g_titleSwitch.load(); }

int32_t LoadFolderTagStore(ZTFolderTagRows& rows, const ZTString& path, ZTInterProcessLock* lock) {
    if (!PathExists(path) || !lock) return 0;
    ZTInterProcessLockGuard guard(lock, true, ZTTimeSecond(kStoreLockSeconds));
    if (!guard.IsTaken()) return 0;
    try {
        rows.clear();
        ReadRows(rows, path);
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
