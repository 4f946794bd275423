#pragma once
// The one object through which the program reads and writes the user's material catalog and its
// folder-tag store: the catalog's connections and locks, the registry of material models, the in-memory
// folder-tag tree and the notifications to this process and to the family's other processes.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/ZTCatalogManagerCore.h"
#include "framework/library/catalog/ZTModelRegistry.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/FolderTagTreeBuilders.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

struct SCatalogInfo;
struct SMaterialCatalogIds;
class ZTCatalogData;
class ZTCatalogMaterialDBItem;
class ZTDB;
class ZTMaterialModel;
class ZTMaterialModifier;
class ZTPackageFolderNames;
class ZTProgress;

// Event kinds of the manager's event sender.
extern ZTIdentifier MaterialsRemovedEvent;
extern ZTIdentifier MaterialAddedEvent;
extern ZTIdentifier MaterialsReloadEvent;
extern ZTIdentifier MaterialSetResetEvent;
extern ZTIdentifier FolderTagsRebuiltEvent;
extern ZTIdentifier ModelsReleasedEvent;
extern ZTIdentifier ModelsClearedEvent;
extern ZTIdentifier MaterialChangedEvent;
extern ZTIdentifier FolderTagTreeChangedEvent;
extern ZTIdentifier FolderTagContentsRemovedEvent;
extern ZTIdentifier CatalogWriteBeginEvent;
extern ZTIdentifier CatalogWriteEndEvent;
// Their parameter keys.
extern ZTIdentifier MaterialPathParameter;
extern ZTIdentifier MaterialUuidParameter;
extern ZTIdentifier ChangeMaskParameter;
extern ZTIdentifier RemovedFolderTagParameter;
extern ZTIdentifier ModelSerialsParameter;
extern ZTIdentifier StorageLocationsParameter;

// How the registry sees a material model.
struct SMaterialModelTraits {
    static ZTString Path(ZTMaterialModel& model);
    static ZTString Uuid(ZTMaterialModel& model);
    static bool IsSame(ZTMaterialModel& a, ZTMaterialModel& b);
    // a is the entry of that package folder and those ids.
    static bool IsSameEntry(ZTMaterialModel& a, const ZTString& path, const SMaterialCatalogIds& ids);
};

using SMaterialModelManage = SModelManage<ZTMaterialModel>;
using ZTMaterialModelRegistry = ZTModelRegistry<ZTMaterialModel, SMaterialModelTraits>;
using ZTMaterialBucketLock = ZTHeldBucketLock<ZTMaterialModel>;

class ZTMaterialManager : public ZTCatalogManagerCore {
public:
    // ZTException 2 for a catalog path at a drive or share root. Touches no file.
    ZTMaterialManager(int32_t metadataFlag, const ZTString& catalogPath, const ZTString& folderTagPath,
                      const ZTString& commonMaterialFolder, const ZTString& userMaterialFolder);
    // The folder-tag store of the material database folder alone, its lock made at once; no catalog.
    ZTMaterialManager();
    ZTMaterialManager(const ZTString& folderTagPath, std::unique_ptr<ZTInterProcessLock> folderTagLock);
    virtual ~ZTMaterialManager();
    ZTMaterialManager(const ZTMaterialManager&) = delete;
    ZTMaterialManager& operator=(const ZTMaterialManager&) = delete;

    // A writable open that sends no write notice.
    int32_t OpenWritableSilently();

    using ZTCatalogManagerCore::GetFolderTagPath;
    void GetCommonMaterialFolder(ZTString& out) const { out = m_commonMaterialFolder; }
    void GetUserMaterialFolder(ZTString& out) const { out = m_userMaterialFolder; }
    int32_t GetMetadataFlag() const noexcept { return m_metadataFlag; }
    void GetLastFolderTagPath(ZTString& out) const { out = m_lastFolderTagPath; }
    void SetLastFolderTagPath(const ZTString& path) { m_lastFolderTagPath = path; }

    // The in-memory folder-tag tree, on the thread that owns it; replacements from other threads are posted
    // to it.
    ZTFolderTagTrees GetFolderTagTree();
    void SetFolderTagTree(const ZTFolderTagTrees& roots);
    ZTFolderTagTrees& GetFolderTagTreeRoots() noexcept { return m_folderTagRoots; }
    ZTFolderTagTrees& GetFolderTagTrees() noexcept { return m_folderTagRoots; }
    void SetFolderTagTrees(const ZTFolderTagTrees& roots) { SetFolderTagTree(roots); }
    // FolderTagsRebuiltEvent.
    void NotifyFolderTagsChanged() { SendFolderTagsRebuiltEvent(); }

    // Lookups and edits of the in-memory tree; "path" is an entry's alternate title.
    std::shared_ptr<SFolderTagTreeItem> GetTopFolderTagItem();
    std::shared_ptr<SFolderTagTreeItem> FindFolderTagItemByPath(const ZTString& path);
    std::shared_ptr<SFolderTagTreeItem> FindFolderTagItem(const ZTString& path);
    std::shared_ptr<SFolderTagTreeItem> FindFolderTagItemForTag(const ZTFolderTagCloudItem& tag);
    std::shared_ptr<SFolderTagTreeItem> FindParentFolderTagItem(const std::shared_ptr<SFolderTagTreeItem>& start,
                                                                const std::shared_ptr<SFolderTagTreeItem>& item);
    int32_t RemoveFolderTagItem(const std::shared_ptr<SFolderTagTreeItem>& item);
    int32_t DetachFolderTagItem(const std::shared_ptr<SFolderTagTreeItem>& item) { return RemoveFolderTagItem(item); }
    int32_t IsTitleUsedAmongChildren(const std::shared_ptr<SFolderTagTreeItem>& parent, const ZTString& name,
                                     const std::shared_ptr<SFolderTagTreeItem>& excluded);
    int32_t GetFolderTagPath(const std::shared_ptr<SFolderTagTreeItem>& item, ZTString& titlePath, ZTString& path);
    int32_t CollectFolderTagPaths(const std::shared_ptr<SFolderTagTreeItem>& item, ZTStringList& titlePaths,
                                  ZTStringList& paths);
    int32_t InsertFolderTagItem(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                const std::shared_ptr<SFolderTagTreeItem>& sibling,
                                const std::shared_ptr<SFolderTagTreeItem>& item);
    int32_t AddChildFolderTagItem(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                  const std::shared_ptr<SFolderTagTreeItem>& item, int32_t putFirst);

    // Catalogs of an earlier release lack columns of the current row layout. 1 when all are there, 0 when
    // a table lacks one, -1 when it has neither table, -2 when it cannot be opened or read (names ignoring
    // case).
    int32_t IsCatalogCurrent();
    // Rewrites the rows whose packages can still be read through the current row writers, in one unit of
    // work; rows that fail keep their values. A stop asked through the progress undoes the unit (see
    // ZTMigrationStop).
    void UpgradeCatalog(const std::shared_ptr<ZTProgress>& progress);

    // The package folders below folder (depth first, an outer package before those inside it), passing no
    // link and, unless includeAll, no folder named "Install", "Install2", "Alias", "Update" or
    // "UpdateCatalog" (exact names).
    static void CollectPackageFolders(const ZTString& folder, const std::shared_ptr<ZTStringList>& list,
                                      int32_t includeAll);
    static void CollectPackageFoldersWithProgress(const ZTString& folder, const std::shared_ptr<ZTStringList>& list,
                                                  int32_t includeAll, const std::shared_ptr<ZTProgress>& progress);
    // The tree made anew from the first folder tag of every package below the user's material folder:
    // the default tree with those paths added, set on self, then FolderTagsRebuiltEvent. 0 when the catalog
    // could not be opened, the walk failed or a stop was asked through the progress (the tree is left as it
    // was).
    int32_t RebuildFolderTagTree(const std::shared_ptr<ZTMaterialManager>& self,
                                 const std::shared_ptr<ZTStringList>& leaveOut,
                                 const std::shared_ptr<ZTProgress>& progress);

    // Copies every shared package of the common install folder again into the user's install folder and
    // registers or updates it (alias 2), except the packages the catalog holds with alias 3 or 403; then
    // forgets the handled delete lists. An old copy is replaced only once the new one is whole. 1 done;
    // 0 stopped at a package, by a failure or a stop asked through the progress (or no manager); 2 the
    // catalog cannot be opened for writing. recovered, when given, receives what the run found of an earlier
    // one cut short and put right first (the answers of InstallSharedMaterials), to be told once the run's
    // progress window is gone. inTheWay, when given, receives what stands at the run's own names and kept it
    // from beginning (a folder of the user's at its work folder's name, a file at its record's), to be named.
    static int32_t ReinstallSharedMaterials(const std::shared_ptr<ZTMaterialManager>& manager,
                                            const std::shared_ptr<ZTProgress>& progress, int32_t* recovered = nullptr,
                                            ZTString* inTheWay = nullptr);

    // Notifications.
    void SendMaterialsReloadEvent();
    void SendMaterialSetResetEvent();
    void SendFolderTagsRebuiltEvent();
    void SendFolderTagTreeChangedEvent();
    void SendMaterialAddedEvent(const std::shared_ptr<ZTMaterialModel>& model);
    void PostMaterialAddedEvent(const std::shared_ptr<ZTMaterialModel>& model);
    void SendFolderTagContentsRemovedEvent(int32_t value);
    void SendMaterialChangedEvent(ZTMaterialModel& model, uint32_t mask);
    void PostMaterialChangedEvent(ZTMaterialModel& model, uint32_t mask);

    // The model registry.
    void AddModelToRegistry(const std::shared_ptr<ZTMaterialModel>& model);
    void ReleaseModels(std::vector<std::shared_ptr<ZTMaterialModel>>& models);
    void ClearModels();
    std::shared_ptr<ZTMaterialModel> FindModel(const ZTString& folder, const ZTString& materialUuid);
    std::shared_ptr<ZTMaterialModel> LookupModel(const ZTString& folder, const ZTString& materialUuid);
    std::shared_ptr<ZTMaterialModel> FindEqualModel(ZTMaterialModel& model);
    std::shared_ptr<SMaterialModelManage> FindModelPlace(ZTMaterialModel& model, int32_t& index,
                                                         ZTMaterialBucketLock& holder);
    void RemoveModelBucket(const std::shared_ptr<SMaterialModelManage>& bucket);
    // ZTException 2 outside the registry.
    std::shared_ptr<ZTMaterialModel> GetModelAt(int32_t index);
    ZTMaterialModelRegistry& GetRegistry() noexcept { return m_registry; }
    // On the open connection; the caller has an open in progress.
    std::shared_ptr<ZTMaterialModifier> FindStoredRecord(ZTMaterialModel& model);
    // A new, unregistered model from the package catalog of folder.
    std::shared_ptr<ZTMaterialModel> ReadFolderRecord(const ZTString& folder, const ZTString& materialUuid);

    // State flags kept in step in the model, the marker files of the package and the catalog column. With
    // openFlag the operation makes its own writable open; with notifyFlag it ends with
    // MaterialChangedEvent. Only the flag's column is written, into the material's stored record (read
    // inside the unit, so that another program's rename stays). True when stored; false, the rows, the
    // model and the markers as they were and nothing sent, for a busy catalog (another program holds it)
    // or a commit that does not happen. Inside the caller's open, failures reach the caller.
    bool SetUploaded(ZTMaterialModel& model, int32_t value, int32_t openFlag, int32_t notifyFlag);
    bool SetDownloaded(ZTMaterialModel& model, int32_t value, int32_t openFlag, int32_t notifyFlag);
    bool SetCreated(ZTMaterialModel& model, int32_t value, int32_t openFlag, int32_t notifyFlag);
    bool SetUpdated(ZTMaterialModel& model, int32_t value, int32_t openFlag, int32_t notifyFlag);
    bool SetDownloadNotYet(ZTMaterialModel& model, int32_t value, int32_t openFlag, int32_t notifyFlag);
    bool SetEditing(ZTMaterialModel& model, int32_t value, int32_t openFlag, int32_t notifyFlag);
    bool SetCloudHusk(ZTMaterialModel& model, int32_t value, int32_t openFlag, int32_t notifyFlag);
    bool SetCloudSyncError(ZTMaterialModel& model, int32_t value, int32_t openFlag, int32_t notifyFlag);
    // 1 when the stored row was found and its CatalogMetaData row written.
    int32_t SetMaterialAlias(ZTMaterialModel& model, int32_t alias, int32_t openFlag, int32_t notifyFlag);

    // Tag rows: the replacements run inside the caller's writable open.
    void SetSystemTags(const ZTMaterialModifier& record, const ZTSystemTagItemList& items);
    void SetFolderTags(const ZTMaterialModifier& record, const ZTFolderTagItemList& items);
    void SetTags(const ZTMaterialModifier& record, const ZTTagItemList& items);
    // One folder tag of a material, in its model, its package and its mapping rows; the flags and the
    // answer as for the state flags.
    bool AddFolderTag(ZTMaterialModel& model, const ZTString& title, int32_t openFlag, int32_t notifyFlag);
    bool RemoveFolderTag(ZTMaterialModel& model, const ZTString& title, int32_t openFlag, int32_t notifyFlag);
    bool MoveFolderTag(ZTMaterialModel& model, const ZTString& oldTitle, const ZTString& newTitle, int32_t openFlag,
                       int32_t notifyFlag);
    // Every row and tag mapping of the material. With its own open a failure rolls the half-done unit back
    // and answers false; inside the caller's open the failure reaches the caller.
    bool RemoveMaterialRows(const ZTMaterialModifier& record, int32_t openFlag);

    // Registration. openFlag as for the state flags; every one but MakeModel and RegisterModel answers
    // empty (0) at once for a manager without metadata rows. With its own open a failing row write rolls
    // the unit back; inside the caller's open the failure reaches the caller. opened, when given, is the
    // caller's open catalog of the folder that info was read from (for no uuid): the package is not read
    // again; names, when given, list the folder.
    std::shared_ptr<ZTMaterialModel> AddMaterial(const ZTString& folder, const SCatalogInfo& info, int32_t openFlag,
                                                 int32_t alias, int32_t inCatalog, int32_t created,
                                                 int32_t downloaded, int32_t downloadNotYet, int32_t notifyFlag,
                                                 ZTCatalogData* opened = nullptr,
                                                 const ZTPackageFolderNames* names = nullptr);
    std::shared_ptr<ZTMaterialModel> FindOrCreateModel(const ZTString& folder, const ZTString& materialUuid,
                                                       int32_t openFlag, int32_t notifyFlag);
    // Writes nothing; a relative path lies under the common (path type 1) or the user's material folder.
    std::shared_ptr<ZTMaterialModel> MakeModel(const std::shared_ptr<ZTMaterialModifier>& record,
                                               int32_t notifyFlag);
    void RegisterModel(const std::shared_ptr<ZTMaterialModel>& model, int32_t notifyFlag);
    // The rows rewritten after the package changed. notifyKind 0 sends MaterialChangedEvent with 0x23,
    // 1 with 0x08, any other value nothing.
    int32_t UpdateMaterial(const std::shared_ptr<ZTMaterialModel>& model, const std::shared_ptr<ZTCatalogData>& data,
                           const SCatalogInfo& info, int32_t openFlag, int32_t notifyKind);
    // As UpdateMaterial, into the row that old's identity finds; 0 and nothing written without one.
    int32_t ReplaceMaterial(const std::shared_ptr<ZTMaterialModel>& model, const std::shared_ptr<ZTCatalogData>& data,
                            const SCatalogInfo& info, const std::shared_ptr<ZTMaterialModifier>& old,
                            int32_t openFlag, int32_t notifyKind);

    // Removal: rows deleted and files recycled, or rows kept with a removed-install (302, 503) or
    // placeholder (200, 201) code. The caller's entries are cleared as the models are handled. With its
    // own open each material is its own unit of work; a run that stops still reports the models it handled.
    // nothingStored as for RemoveMaterial, of the model a stopped run stopped at.
    int32_t RemoveMaterials(std::vector<std::shared_ptr<ZTMaterialModel>>& models, int32_t openFlag,
                            int32_t notifyFlag, int32_t keepPlaceholder, bool* nothingStored = nullptr);
    // 0 also when the catalog stores no row of the material; nothingStored, when given, is set then (the unit
    // that looked committed), so that a caller dropping an element can tell a kept row from none at all.
    int32_t RemoveMaterial(const ZTString& folder, const ZTString& materialUuid, int32_t openFlag, int32_t notifyFlag,
                           int32_t keepPlaceholder, bool* nothingStored = nullptr);
    bool RemoveMaterialFolder(const ZTString& folder, const ZTString& materialUuid, int32_t openFlag,
                              int32_t notifyFlag);

private:
    // Runs write under the catalog lock on the writable connection; with openFlag inside a writable open
    // and a nested unit of its own, so that a throw undoes this operation's writes alone (also inside a
    // caller's open) and reaches the caller. False when the own open failed or its close did not commit.
    template <class Write>
    bool WriteInUnit(int32_t openFlag, Write write) {
        if (openFlag) return m_connections.WriteInOwnOpen(false, write);
        ZTAutoCriticalSection guard(m_connections.GetLock());
        write(GetWritableConnection());
        return true;
    }
    // Every row and tag mapping of record's id, on the writable connection.
    void DeleteMaterialRows(ZTDB& db, const ZTMaterialModifier& record);
    void SendMaterialsRemovedEvent(const std::vector<int32_t>& serials,
                                   const std::vector<std::shared_ptr<SMaterialStorageLocation>>& locations);
    // The single-model removals: inside an own unit when asked, body writes the rows for the model's
    // record, item, folder and package catalog (false: nothing done) and leaves in its last argument the
    // file work that runs once those rows are committed (false: it could not be done whole, and the
    // removal answers failure); a throw rolls an own unit back.
    using SingleRemoval = std::function<bool(const ZTMaterialModifier&, ZTCatalogMaterialDBItem&, const ZTString&,
                                             ZTCatalogData&, std::function<bool()>&)>;
    bool RemoveReadModel(const std::shared_ptr<ZTMaterialModel>& model, int32_t openFlag, int32_t notifyFlag,
                         const SingleRemoval& body, bool* nothingStored = nullptr);
    // Inside a unit: no row of the model is stored (a read that fails throws).
    bool IsSurelyAbsent(ZTMaterialModel& model);
    // The registry without model; an emptied bucket goes with it.
    void TakeOutOfRegistry(ZTMaterialModel& model);
    // The row writers; state (null for StoreModelRows) sets a new material's state values in its item.
    std::shared_ptr<ZTMaterialModifier> StoreRows(ZTMaterialModel& model, int32_t openFlag,
                                                  const std::function<void(ZTCatalogMaterialDBItem&)>& state);
    std::shared_ptr<ZTMaterialModifier> StoreModelRows(ZTMaterialModel& model, int32_t openFlag);
    std::shared_ptr<ZTMaterialModifier> StoreNewMaterialRows(ZTMaterialModel& model, int32_t openFlag, int32_t alias,
                                                             int32_t inCatalog, int32_t created, int32_t downloaded,
                                                             int32_t downloadNotYet);
    // The record (into the row old finds when old is given: false and nothing written without one), its
    // search words, its three tag mappings, the metadata row of item when given, the record to the model.
    bool WriteMaterialRows(ZTDB& db, ZTMaterialModel& model, const std::shared_ptr<ZTMaterialModifier>& record,
                           ZTMaterialModifier* old, const ZTCatalogMaterialDBItem* item);
    int32_t RewriteMaterial(const std::shared_ptr<ZTMaterialModel>& model, const std::shared_ptr<ZTCatalogData>& data,
                            const SCatalogInfo& info, const std::shared_ptr<ZTMaterialModifier>& old,
                            int32_t openFlag, int32_t notifyKind);
    // removed, then added (either may be null): model, package, rows, cloud sync count, notice.
    bool ChangeFolderTag(ZTMaterialModel& model, const ZTString* removed, const ZTString* added, int32_t openFlag,
                         int32_t notifyFlag);
    // The rows of the state and folder-tag operations: write gets the record id of the material's stored
    // record (written from the model when there is none). With the own open, false when the open failed or
    // the unit was not committed. The model takes the record on success.
    template <class Write>
    bool WriteOwnRows(ZTMaterialModel& model, int32_t openFlag, Write write);
    // The CatalogMetaData columns a state flag changes; false, the model's item put back to before, when
    // they were not stored.
    bool WriteStateColumns(ZTMaterialModel& model, const ZTCatalogMaterialDBItem& before,
                           const std::vector<ZTString>& columns, int32_t openFlag);

    int32_t m_metadataFlag = 0;
    ZTString m_commonMaterialFolder;
    ZTString m_userMaterialFolder;
    ZTMaterialModelRegistry m_registry;
    std::mutex m_treeLock;
    ZTFolderTagTrees m_folderTagRoots;
    ZTString m_lastFolderTagPath;
};

// "RefreshMaterialMessage" and "RefreshFolderTagMessage" to every window of the family's processes;
// failures are swallowed.
void PostRefreshMaterialMessage(std::shared_ptr<ZTMaterialModel> model);
void PostRefreshFolderTagMessage();

} // namespace Zantor
