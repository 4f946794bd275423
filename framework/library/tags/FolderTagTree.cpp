#include "framework/library/tags/FolderTagTree.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/tags/ZTTagTables.h"
#include "framework/settings/ZTInterProcessLock.h"

namespace Zantor {

namespace {

std::atomic<int32_t> g_titleSwitch{1};

constexpr double kStoreLockSeconds = 10.0;

std::mutex g_heldHookLock;
std::function<void()> g_heldHook;

void RunHeldHook() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(g_heldHookLock);
        hook = g_heldHook;
    }
    if (hook) hook();
}

const ZTString kTreeTable("TagCloudList");
const ZTString kParentId("ParentId");
const ZTString kTitle("Title");
const ZTString kIsRoot("IsRoot");
const ZTString kIsEditable("IsEditable");
const ZTString kIsSystem("IsSystem");
const ZTString kIconId("IconId");
const ZTString kUuid("Uuid");

struct SReadNode {
    int64_t rowId;
    int32_t depth;
    std::shared_ptr<SFolderTagTreeDBItem> node;
};

std::shared_ptr<SFolderTagTreeDBItem> ReadNode(ZTDBTableRow& row, int64_t& parentId) {
    int64_t parent = kNoTagId;
    ZTString title, iconId;
    uint32_t isRoot = 0, isEditable = 0, isSystem = 0;
    ZTData uuid;
    row.GetValue(kParentId, &parent);
    row.GetValue(kTitle, &title);
    row.GetValue(kIsRoot, &isRoot);
    row.GetValue(kIsEditable, &isEditable);
    row.GetValue(kIsSystem, &isSystem);
    row.GetValue(kIconId, &iconId);
    row.GetValue(kUuid, &uuid);
    row.ReadValues();
    // A column that is null or missing keeps its preset.
    auto take = [&](const ZTString& column) { return row.GetReadResult(column) == 1; };
    parentId = take(kParentId) ? parent : int64_t(kNoTagId);
    auto node = std::make_shared<SFolderTagTreeDBItem>();
    const bool titled = take(kTitle) && title.GetLength() != 0;
    node->Title = std::make_shared<ZTString>(titled ? title : ZTString());
    node->IconId = std::make_shared<ZTString>(take(kIconId) ? iconId : ZTString());
    node->IsRoot = take(kIsRoot) ? int32_t(isRoot) : 0;
    // A folder without a title has no path to select or delete its materials by: it cannot be edited.
    node->IsEditable = titled && take(kIsEditable) ? int32_t(isEditable) : 0;
    node->IsSystem = take(kIsSystem) ? int32_t(isSystem) : 0;
    // Only 16 bytes make an identifier.
    static const uint8_t kNil[16] = {};
    const bool whole = take(kUuid) && uuid.GetSize() == 16;
    node->Uuid = std::make_shared<ZTUuid>(whole ? static_cast<const uint8_t*>(uuid.GetBytes()) : kNil, 16);
    row.ClearRequests();
    // An integer read takes a fraction toward zero, another row's id: a link is a whole number, as SQL
    // compares it with a row's id.
    if (parentId != int64_t(kNoTagId)) {
        double number = 0.0;
        row.GetValue(kParentId, &number);
        row.ReadValues();
        if (row.GetReadResult(kParentId) != 1 || double(parentId) != number) parentId = kNoTagId;
        row.ClearRequests();
    }
    return node;
}

// The file opens and does not begin as a database.
bool IsDamagedStore(const ZTString& path) {
    uint8_t header[16];
    return ReadDatabaseFileHeader(path, header, 16) >= 0 && !IsSQLiteFile(path);
}

} // namespace

void WriteFolderTagTreeItem(ZTDBTable& table, const SFolderTagTreeDBItem& node, int32_t parentId) {
    ZTDBTableRow row;
    table.AddRow(row);
    const int32_t id = TagTableId(row.GetRowId());
    const ZTDBVariant none;
    const uint32_t isRoot = uint32_t(node.IsRoot), isEditable = uint32_t(node.IsEditable),
                   isSystem = uint32_t(node.IsSystem);
    row.SetValue(kParentId, parentId == kNoTagId ? none : ZTDBVariant(parentId));
    row.SetValue(kTitle, node.Title ? ZTDBVariant(*node.Title) : none);
    row.SetValue(kIsRoot, isRoot);
    row.SetValue(kIsEditable, isEditable);
    row.SetValue(kIsSystem, isSystem);
    row.SetValue(kIconId, node.IconId ? ZTDBVariant(*node.IconId) : none);
    row.SetValue(kUuid, node.Uuid ? ZTDBVariant(node.Uuid->GetBytes().data(), 16) : none);
    try {
        row.WriteValues();
    } catch (...) {
        row.ClearRequests();
        throw;
    }
    row.ClearRequests();
    for (const auto& child : node.children)
        if (child) WriteFolderTagTreeItem(table, *child, id);
}

void SaveFolderTagTree(ZTDB& db, const ZTFolderTagDBTrees& forest) {
    if (db.HasTable(kTreeTable)) db.DropTable(kTreeTable);
    ZTDBTable table;
    db.OpenTable(table, kTreeTable);
    for (const auto& root : forest)
        if (root) WriteFolderTagTreeItem(table, *root, kNoTagId);
}

bool LoadFolderTagTree(ZTDB& db, ZTFolderTagDBTrees& forest) {
    forest.clear();
    ZTDBTable table;
    if (!db.OpenExistingTable(table, kTreeTable)) return false;
    std::vector<SReadNode> read;
    // Row id to its place in read; only rows read earlier can be found, so no chain can close on itself.
    std::unordered_map<int64_t, size_t> places;
    ZTDBTableRow row;
    for (bool more = table.SelectRows(row); more; more = table.NextRow(row)) {
        const int64_t rowId = row.GetRowId();
        int64_t parentId = kNoTagId;
        auto node = ReadNode(row, parentId);
        int32_t depth = 1;
        const auto parent = parentId == kNoTagId ? places.end() : places.find(parentId);
        if (parent != places.end() && read[parent->second].depth < kFolderTagTreeDepthLimit) {
            read[parent->second].node->children.push_back(node);
            depth = read[parent->second].depth + 1;
        } else {
            forest.push_back(node);
        }
        places.emplace(rowId, read.size());
        read.push_back(SReadNode{rowId, depth, node});
    }
    table.ClearRowList();
    return !forest.empty();
}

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

int32_t ZTFolderTagStore::LoadFolderTags(ZTFolderTagDBTrees& forest) {
    return LoadFolderTagStore(forest, m_path, m_lock.get());
}

bool ZTFolderTagStore::SaveFolderTags(const ZTFolderTagDBTrees& forest) {
    return SaveFolderTagStore(forest, m_path, m_lock.get());
}

bool ZTFolderTagStore::UpdateFolderTags(bool create, const ZTFolderTagStoreUpdate& update) {
    return UpdateFolderTagStore(m_path, m_lock.get(), create, update);
}

void SetFolderTagStoreHeldHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(g_heldHookLock);
    g_heldHook = std::move(hook);
}

bool UpdateFolderTagStore(const ZTString& path, ZTInterProcessLock* lock, bool create,
                          const ZTFolderTagStoreUpdate& update) {
    if (!lock || (!create && !PathExists(path))) return false;
    ZTInterProcessLockGuard guard(lock, false, ZTTimeSecond(kStoreLockSeconds));
    if (!guard.IsTaken()) return false;
    ZTFolderTagDBTrees forest;
    bool read = false, damaged = false;
    if (PathExists(path)) {
        // Read on a connection of its own, closed before the write: the hold of the lock, not the
        // connection, keeps other processes out in between.
        ZTDB reader;
        try {
            reader.Open(kDBKindSQLite, path, 1);
            read = LoadFolderTagTree(reader, forest);
            reader.Close();
        } catch (...) {
            // Only a file that is no database at all is written over; one that is busy, locked or
            // otherwise unreadable is the user's tree and stays.
            if (!IsDamagedStore(path)) return false;
            forest.clear();
            read = false;
            damaged = true;
        }
    }
    RunHeldHook();
    if (!update(forest, read)) return true;
    ZTDB db;
    try {
        // A file that is no database cannot be written over in place.
        if (damaged) DeleteFile(path);
        db.Open(kDBKindSQLite, path, 0);
        SaveFolderTagTree(db, forest);
        // A commit that fails (a full disk, a reader holding the file past the busy wait) is rolled back.
        return db.Close();
    } catch (...) {
        db.SetRollbackOnClose(true);
        db.Close();
        return false;
    }
}

void SetFolderTagTitleSwitch(int32_t value) { g_titleSwitch.store(value); }

int32_t GetFolderTagTitleSwitch() { return g_titleSwitch.load(); }

int32_t LoadFolderTagStore(ZTFolderTagDBTrees& forest, const ZTString& path, ZTInterProcessLock* lock) {
    if (!PathExists(path) || !lock) return 0;
    ZTInterProcessLockGuard guard(lock, true, ZTTimeSecond(kStoreLockSeconds));
    if (!guard.IsTaken()) return 0;
    try {
        forest.clear();
        ZTDB db;
        db.Open(kDBKindSQLite, path, 1);
        const bool read = LoadFolderTagTree(db, forest);
        db.Close();
        return read ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

bool SaveFolderTagStore(const ZTFolderTagDBTrees& forest, const ZTString& path, ZTInterProcessLock* lock) {
    if (!lock) return false;
    ZTInterProcessLockGuard guard(lock, false, ZTTimeSecond(kStoreLockSeconds));
    if (!guard.IsTaken()) return false;
    ZTDB db;
    try {
        db.Open(kDBKindSQLite, path, 0);
        SaveFolderTagTree(db, forest);
        return db.Close();
    } catch (...) {
        // A half-written tree is not kept.
        db.SetRollbackOnClose(true);
        db.Close();
        return false;
    }
}

} // namespace Zantor
