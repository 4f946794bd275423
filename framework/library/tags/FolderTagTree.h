#pragma once
// The stored form of a folder-tag tree and its table, the process-wide switch that picks the labels of its built-in
// folders, and the reading of a side's folder-tag store.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;
class ZTInterProcessLock;
class ZTUuid;

// One node of a folder-tag tree as the store keeps it. Title and IconId may be empty pointers (stored as
// null); Uuid an empty pointer when the node has no identifier.
struct SFolderTagTreeDBItem {
    std::shared_ptr<ZTString> Title;
    int32_t IsRoot = 0;
    int32_t IsEditable = 0;
    int32_t IsSystem = 0;
    std::shared_ptr<ZTString> IconId;
    std::vector<std::shared_ptr<SFolderTagTreeDBItem>> children;
    std::shared_ptr<ZTUuid> Uuid;
};

using ZTFolderTagDBTrees = std::vector<std::shared_ptr<SFolderTagTreeDBItem>>;

// The deepest chain a loaded tree keeps: saving, converting and copying walk a tree level by level.
constexpr int32_t kFolderTagTreeDepthLimit = 256;

// Replaces the store's table "TagCloudList" with the forest, depth first, parents before children;
// empty pointers are skipped. Failures of the database layer throw.
void SaveFolderTagTree(ZTDB& db, const ZTFolderTagDBTrees& forest);
// Writes node and its subtree; parentId kNoTagId (0x80000000) for a root.
void WriteFolderTagTreeItem(ZTDBTable& table, const SFolderTagTreeDBItem& node, int32_t parentId);
// forest is emptied, then receives the stored roots; true when there is at least one. Stores come from
// other programs too: a row is linked only to a parent row read before it and at most
// kFolderTagTreeDepthLimit levels deep, any other row becomes a root; a Uuid of other than 16 bytes reads
// as the nil identifier; null titles and icon ids read as empty strings. A missing table gives false.
bool LoadFolderTagTree(ZTDB& db, ZTFolderTagDBTrees& forest);

// 1 shows a built-in folder's title, 0 its alternative title; the value is 1 at program start.
void SetFolderTagTitleSwitch(int32_t value);
int32_t GetFolderTagTitleSwitch();

// A side's folder-tag store and the inter-process lock that guards it; the catalog managers of both sides
// hold one.
// Changes what a store holds: forest is what was read (empty and read false for a store without a tree or
// one that could not be read); answering true writes forest back.
using ZTFolderTagStoreUpdate = std::function<bool(ZTFolderTagDBTrees& forest, bool read)>;

class ZTFolderTagStore {
public:
    ZTFolderTagStore(const ZTString& path, std::unique_ptr<ZTInterProcessLock> lock);
    virtual ~ZTFolderTagStore();
    ZTFolderTagStore(const ZTFolderTagStore&) = delete;
    ZTFolderTagStore& operator=(const ZTFolderTagStore&) = delete;

    // As LoadFolderTagStore with the side's store and lock.
    int32_t LoadFolderTags(ZTFolderTagDBTrees& forest);
    // As SaveFolderTagStore with the side's store and lock.
    bool SaveFolderTags(const ZTFolderTagDBTrees& forest);
    // As UpdateFolderTagStore with the side's store and lock.
    bool UpdateFolderTags(bool create, const ZTFolderTagStoreUpdate& update);
    const ZTString& GetFolderTagPath() const noexcept { return m_path; }

private:
    ZTString m_path;
    std::unique_ptr<ZTInterProcessLock> m_lock;
};

// Nonzero when at least one tree was read from the store at path into forest (emptied first). 0 without
// touching forest when the file is missing or there is no lock; 0 when the lock's shared side is not had
// within 10 seconds, the read fails or the store holds no tree. The lock is always let go before returning.
int32_t LoadFolderTagStore(ZTFolderTagDBTrees& forest, const ZTString& path, ZTInterProcessLock* lock);

// Replaces the store's tree under the lock's exclusive side (10 seconds at most). True when the tree was
// committed; false, the store as it was, without a lock, when the side is not had or on any failure.
bool SaveFolderTagStore(const ZTFolderTagDBTrees& forest, const ZTString& path, ZTInterProcessLock* lock);

// Reads, updates and writes back the store under one hold of the lock's exclusive side (10 seconds at
// most), so that no other process writes between the read and the write. A missing file is made when
// create is set, else nothing is called. False when the side was not had, the file is missing (and not
// to be made) or the store could not be opened, read or written; a failed write keeps what the store held.
// A file that is no database is read as no tree and written over; a database that cannot be read (busy,
// locked) is kept and nothing is called.
bool UpdateFolderTagStore(const ZTString& path, ZTInterProcessLock* lock, bool create,
                          const ZTFolderTagStoreUpdate& update);
// Called on the updating thread once the store was read under the hold; empty by default. Lets a test
// start another process while the hold lasts.
void SetFolderTagStoreHeldHook(std::function<void()> hook);

// A lock of that name; null when the shared lock folder cannot be used.
std::unique_ptr<ZTInterProcessLock> MakeFolderTagLock(const ZTString& lockName);

} // namespace Zantor
