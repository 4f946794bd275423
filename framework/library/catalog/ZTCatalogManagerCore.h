#pragma once
// What the document and the material catalog managers share: the catalog's two connections behind a named
// lock, the folder-tag store behind another, the owner of the loaded folder-tag trees, the event sender and
// the drag data kind. A side names its locks, event kinds and parameter keys in one SCatalogManagerSide.
#include <cstdint>
#include <memory>

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/ZTCatalogConnections.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/FolderTagTreeBuilders.h"

namespace Zantor {

class ZTDB;
class ZTEvent;
class ZTInterProcessLock;

struct SCatalogManagerSide {
    const char* catalogLockName;
    const char* folderTagLockName;
    // Sent around a writable open's wait and after its last close.
    ZTIdentifier* writeBeginEvent;
    ZTIdentifier* writeEndEvent;
    ZTIdentifier* dragDataKind;
    const char* dragDataKindName;
    // The keys of a model's change event.
    ZTIdentifier* pathParameter;
    ZTIdentifier* uuidParameter;
    ZTIdentifier* changeMaskParameter;
    // The table and column a stored record is found by, indexed at each writable open; null: none.
    const char* recordTable;
    const char* recordPathColumn;
};

// Texts equal, a null one counting as empty.
bool SameCatalogText(const std::shared_ptr<ZTString>& a, const std::shared_ptr<ZTString>& b);

// What a model's getter gives through its out-parameter.
template <class Model>
ZTString CatalogModelText(Model& model, void (Model::*get)(ZTString&)) {
    ZTString text;
    (model.*get)(text);
    return text;
}

// Two models of one catalog entry: the same folder, catalog and entry uuids and content ids. Ids is the
// side's identity record; uuid and contentId name its entry fields.
template <class Ids>
bool IsSameCatalogEntry(const ZTString& pathA, const ZTString& pathB, const Ids& x, const Ids& y,
                        std::shared_ptr<ZTString> Ids::*uuid, uint32_t Ids::*contentId) {
    return IsSamePathText(pathA, pathB) && SameCatalogText(x.catalogUuid, y.catalogUuid) &&
           SameCatalogText(x.*uuid, y.*uuid) && x.catalogContentId == y.catalogContentId &&
           x.*contentId == y.*contentId;
}

class ZTCatalogManagerCore {
public:
    virtual ~ZTCatalogManagerCore();
    ZTCatalogManagerCore(const ZTCatalogManagerCore&) = delete;
    ZTCatalogManagerCore& operator=(const ZTCatalogManagerCore&) = delete;

    // The two locks, the catalog file when missing, the drag data kind's name.
    void Initialize();

    // Connections; every open that answered 1 is closed once.
    int32_t OpenReadOnly();
    int32_t OpenWritable();
    void CloseReadOnly();
    // 1 unless the last close failed to commit the unit of work.
    int32_t CloseWritable();
    int32_t IsReadOnlyOpen();
    int32_t IsWritableOpen();
    ZTDB& GetOpenConnection();
    ZTDB& GetWritableConnection();
    ZTCatalogConnections& GetConnections() noexcept { return m_connections; }

    void GetCatalogPath(ZTString& out) const { out = m_catalogPath; }
    void GetFolderTagPath(ZTString& out) const { out = m_folderTagPath; }

    // The folder-tag store.
    int32_t LoadFolderTags(ZTFolderTagDBTrees& forest);
    // True when the tree was committed.
    bool SaveFolderTags(const ZTFolderTagDBTrees& forest);
    // Reads, changes and writes back the store under one hold of its lock's exclusive side.
    bool UpdateFolderTags(bool create, const ZTFolderTagStoreUpdate& update);
    // A first tree goes into the store only when the store reads and holds none (a missing file is made).
    enum class EFirstTree { kWritten, kStoreHasTree, kNotWritten, kStoreUnreadable };
    EFirstTree StoreFirstFolderTags(const ZTFolderTagDBTrees& forest);
    // The loaded trees are used on the thread that owns them (the one that made the manager, normally the
    // UI thread); other threads sync through the stored form kept from the last replacement.
    bool IsFolderTagTreeThread() const { return m_treeOwner.IsOwnerThread(); }
    void TakeFolderTagTreeOwnership() { m_treeOwner.TakeOwnership(); }
    ZTFolderTagDBTrees GetFolderTagStoredForm() const { return m_treeOwner.GetStoredForm(); }
    // The store's tree as the loaded trees were last read from or written to it; false before that.
    void SetFolderTagBase(const ZTFolderTagDBTrees& forest) { m_treeOwner.SetBase(forest); }
    bool GetFolderTagBase(ZTFolderTagDBTrees& out) const { return m_treeOwner.GetBase(out); }
    void GetEditingFolderTagPath(ZTString& out) const { out = m_editingFolderTagPath; }
    void SetEditingFolderTagPath(const ZTString& path) { m_editingFolderTagPath = path; }

    // Events.
    boost::signals2::connection ConnectEvent(uint32_t kind, const ZTEventSlot& handler);
    ZTEventSender& GetEventSender() noexcept { return m_sender; }

protected:
    // ZTException 2 for a catalog path at a drive or share root. Touches no file.
    ZTCatalogManagerCore(const SCatalogManagerSide& side, const ZTString& catalogPath, const ZTString& folderTagPath);
    // The folder-tag store alone, its lock given; no catalog.
    ZTCatalogManagerCore(const SCatalogManagerSide& side, const ZTString& folderTagPath,
                         std::unique_ptr<ZTInterProcessLock> folderTagLock);
    // The folder-tag store alone at the folder get names (empty when it throws), its lock made at once.
    ZTCatalogManagerCore(const SCatalogManagerSide& side, void (*get)(ZTString&));

    void SendPlain(uint32_t kind);
    // kind posted, and only while the folder at path exists.
    void PostWhileFolderExists(uint32_t kind, const ZTString& path);
    void SendIntEvent(uint32_t kind, uint32_t key, int32_t value);
    // A model's change event with the side's path, uuid and mask keys, sent or posted.
    void SendModelChange(uint32_t kind, const ZTString& path, const ZTString& uuid, uint32_t mask, bool post);

    ZTCatalogConnections m_connections;
    ZTString m_catalogPath;
    ZTString m_folderTagPath;
    std::unique_ptr<ZTFolderTagStore> m_folderTags;
    ZTFolderTagTreeOwner m_treeOwner;
    ZTString m_editingFolderTagPath;
    ZTEventSender m_sender;

private:
    void IndexRecordColumn();
    const SCatalogManagerSide& m_side;
};

} // namespace Zantor
