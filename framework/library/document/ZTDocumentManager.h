#pragma once
// The one object through which the process reads and writes the user's document catalog and the document
// folder-tag store: the catalog's two connections behind the named lock "ReadDBProcessLockD", the store
// behind "ReadFolderDBProcessLockD", the loaded folder-tag trees, the cache of the document models it
// hands out, and the events through which lists and controllers learn of changes.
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

class ZTDB;
class ZTDocumentModel;
class ZTDocumentModifier;
class ZTCatalogData;
class ZTProgress;
class ZTCatalogDocumentDBItem;
struct SCatalogInfo;

// How the model cache sees a document model.
struct SDocumentModelTraits {
    static ZTString Path(ZTDocumentModel& model);
    static ZTString Uuid(ZTDocumentModel& model);
    static bool IsSame(ZTDocumentModel& a, ZTDocumentModel& b);
};

class ZTDocumentManager : public ZTCatalogManagerCore {
public:
    using SDocumentModelManage = SModelManage<ZTDocumentModel>;
    using ModelCache = ZTModelRegistry<ZTDocumentModel, SDocumentModelTraits>;
    using BucketLock = ZTHeldBucketLock<ZTDocumentModel>;
    using ModelList = std::vector<std::shared_ptr<ZTDocumentModel>>;

    // Event kinds of the manager's event sender.
    static ZTIdentifier BeginWriteEvent;
    static ZTIdentifier EndWriteEvent;
    static ZTIdentifier CatalogChangedEvent;
    static ZTIdentifier FolderTagsChangedEvent;
    static ZTIdentifier FolderTagsEditedEvent;
    static ZTIdentifier DocumentChangedEvent;
    static ZTIdentifier DocumentStatusChangedEvent;
    static ZTIdentifier FolderTagRowDeletedEvent;
    static ZTIdentifier DocumentsRemovedEvent;
    static ZTIdentifier ModelsReleasedEvent;
    static ZTIdentifier DocumentsResetEvent;
    // Their parameter keys.
    static ZTIdentifier PathParameter;
    static ZTIdentifier DocumentUuidParameter;
    static ZTIdentifier ChangeMaskParameter;
    static ZTIdentifier FolderTagRowParameter;
    // A std::shared_ptr<std::vector<int32_t>> of model serials.
    static ZTIdentifier DocumentModelsParameter;
    // The kind dragged documents travel under ("DocumentDragAndDropData").
    static ZTIdentifier DragAndDropDataKind;

    // Change-mask bits of DocumentStatusChangedEvent.
    static constexpr uint32_t kSystemTagsChanged = 0x4;
    static constexpr uint32_t kFolderTagChanged = 0x8;
    static constexpr uint32_t kStateChanged = 0x20;
    static constexpr uint32_t kPlaceholderChanged = 0x80;
    static constexpr uint32_t kCloudSyncChanged = 0x100;

    // ZTException 2 for a catalog path at a drive or share root. Touches no file.
    ZTDocumentManager(const ZTString& catalogPath, const ZTString& folderTagPath, const ZTString& rootFolder);
    // The folder-tag store of the document database folder alone, its lock made at once; no catalog.
    ZTDocumentManager();
    ZTDocumentManager(const ZTString& folderTagPath, std::unique_ptr<ZTInterProcessLock> folderTagLock);
    virtual ~ZTDocumentManager();
    ZTDocumentManager(const ZTDocumentManager&) = delete;
    ZTDocumentManager& operator=(const ZTDocumentManager&) = delete;

    void GetRootFolder(ZTString& out) const { out = m_rootFolder; }

    // The loaded trees, on the thread that owns them; replacements from other threads are posted to it.
    ZTFolderTagTrees& GetFolderTagTrees() noexcept { return m_folderTagTrees; }
    void SetFolderTagTrees(const ZTFolderTagTrees& trees);
    // Lookups in the loaded trees (the paths of Zantor::FindFolderTagNode).
    std::shared_ptr<SFolderTagTreeItem> FindFolderTagByPath(const ZTString& path);
    std::shared_ptr<SFolderTagTreeItem> FindFolderTagOrRoot(const ZTString& path);
    std::shared_ptr<SFolderTagTreeItem> FindFolderTagForItem(const ZTFolderTagCloudItem& item);
    std::shared_ptr<SFolderTagTreeItem> GetFirstRootFolderTag();
    std::shared_ptr<SFolderTagTreeItem> FindFolderTagParent(const std::shared_ptr<SFolderTagTreeItem>& start,
                                                            const std::shared_ptr<SFolderTagTreeItem>& target);
    bool RemoveFolderTagItem(const std::shared_ptr<SFolderTagTreeItem>& target);
    void CollectFolderTagItems(const std::shared_ptr<SFolderTagTreeItem>& item, ZTFolderTagTrees& out);
    int32_t GetFolderTagPaths(const std::shared_ptr<SFolderTagTreeItem>& item, ZTString& titlePath,
                              ZTString& alternatePath);
    int32_t CollectFolderTagPaths(const std::shared_ptr<SFolderTagTreeItem>& item, ZTStringList& titlePaths,
                                  ZTStringList& alternatePaths);
    // The trees made anew from the first folder tag of every package below the documents root: the default
    // trees with those paths added, stored once when complete, set on self and announced. 0 when the
    // catalog could not be opened, the walk failed or a stop was asked through the progress; the store and
    // the trees keep what they held.
    int32_t RemakeFolderTags(const std::shared_ptr<ZTDocumentManager>& self,
                             const std::shared_ptr<ZTStringList>& skipTypes,
                             const std::shared_ptr<ZTProgress>& progress);

    // Events.
    void NotifyCatalogChanged();
    void NotifyFolderTagsChanged();
    void NotifyFolderTagsEdited();
    void NotifyFolderTagRowDeleted(int32_t row);
    // Posted, and only while the model's folder exists.
    void PostDocumentChanged(const std::shared_ptr<ZTDocumentModel>& model);
    void NotifyStatusChanged(ZTDocumentModel& model, uint32_t mask);
    void PostStatusChanged(ZTDocumentModel& model, uint32_t mask);
    void SendDocumentsRemoved(const std::shared_ptr<std::vector<int32_t>>& serials);

    // Rows of single documents. The tag and status operations write only the rows and columns they
    // change, into the document's stored record (read inside the unit, so that another program's rename
    // stays); a document without a row gets one. True when the change was stored; false, the model as it
    // was and nothing sent, when it was not (the catalog in use by another program: the writable open not
    // had in time; a failed write or commit). Inside the caller's open, failures reach the caller.
    // False for a document whose file another row names, a placeholder, a missing file or any failure.
    bool IsDocumentPathUnique(ZTDB& db, ZTDocumentModel& model);
    // Every row and tag mapping of the document. With its own open a failure rolls the unit back; false
    // then, and for a busy catalog.
    bool RemoveDocumentRows(const ZTDocumentModifier& modifier, bool openItself);
    // Inside the caller's writable open.
    void SetDocumentTags(const ZTDocumentModifier& modifier, const ZTTagItemList& tags);
    bool AddSystemTag(ZTDocumentModel& model, const ZTString& title, bool openItself, bool notify);
    bool RemoveSystemTag(ZTDocumentModel& model, const ZTString& title, bool openItself, bool notify);
    bool MoveFolderTag(ZTDocumentModel& model, const ZTString& fromTitle, const ZTString& toTitle, bool openItself,
                       bool notify);
    // Status flags kept in step in the model, the package's marker files and the catalog column; as the
    // tag operations above, a change not stored leaves the model and the markers as they were and sends
    // nothing. File failures reach the caller first.
    bool SetUploaded(ZTDocumentModel& model, int32_t value, bool openItself, bool notify);
    bool SetDownloaded(ZTDocumentModel& model, int32_t value, bool openItself, bool notify);
    bool SetCreated(ZTDocumentModel& model, int32_t value, bool openItself, bool notify);
    bool SetEditing(ZTDocumentModel& model, int32_t value, bool openItself, bool notify);
    bool SetCloudHusk(ZTDocumentModel& model, int32_t value, bool openItself, bool notify);
    bool SetCloudSync(ZTDocumentModel& model, int32_t value, bool openItself, bool notify);
    // 1 collision, 2 lost, 0 neither; another value changes no marker.
    bool SetCloudSyncError(ZTDocumentModel& model, int32_t value, bool openItself, bool notify);

    // Registration and update. With openWritable the operation makes its own writable open, and a failed
    // write rolls that unit back and gives an empty result; inside the caller's open the failure reaches
    // the caller.
    std::shared_ptr<ZTDocumentModel> AddDocument(const ZTString& folder, const ZTString& documentPath,
                                                 const SCatalogInfo& info, bool openWritable, int32_t entryKind,
                                                 bool inCatalog, bool created, bool downloaded, bool downloadNotYet,
                                                 bool notify);
    std::shared_ptr<ZTDocumentModifier> WriteNewDocumentRows(ZTDocumentModel& model, const SCatalogInfo& info,
                                                             bool openWritable, int32_t entryKind, bool inCatalog,
                                                             bool created, bool downloaded, bool downloadNotYet);
    std::shared_ptr<ZTDocumentModifier> WriteModelRows(ZTDocumentModel& model, bool openWritable);
    std::shared_ptr<ZTDocumentModel> FindOrCreateModel(const ZTString& folder, const ZTString& documentUuid,
                                                       bool openWritable, bool notify);
    std::shared_ptr<ZTDocumentModel> FindOrCreateModelByUuid(const ZTString& folder, const ZTString& documentUuid,
                                                             bool openWritable, bool notify);
    // From a catalog row read back; no row is written.
    std::shared_ptr<ZTDocumentModel> MakeModel(const ZTDocumentModifier& record, bool notify);
    // changeKind 0 sends the status event with mask 0x23, 1 with mask 8, -1 nothing. 1 done, 0 failed.
    int32_t UpdateDocument(ZTDocumentModel& model, ZTCatalogData& data, const SCatalogInfo& info, bool openWritable,
                           int32_t changeKind);
    // The same into the row of previous, which keeps its element id.
    int32_t UpdateDocumentFrom(ZTDocumentModel& model, ZTCatalogData& data, const SCatalogInfo& info,
                               const ZTDocumentModifier& previous, bool openWritable, int32_t changeKind);

    // Removal: out of the cache and the catalog (or, with cloud sync on, keepCloud and a synchronised
    // document, kept as a cloud-only row of entry kind 201), its files recycled unless another row names
    // its document file. Only cached models are removed; their entries are emptied. 1 when the whole list
    // was handled.
    int32_t RemoveDocuments(ModelList& models, int32_t extra, bool openWritable, bool notify, bool keepCloud);
    int32_t RemoveDocument(const ZTString& folder, const ZTString& documentUuid, bool openWritable, bool notify,
                           int32_t extra, bool keepCloud);

    // The catalog built anew from the package folders below the documents root, in a file beside the old
    // one that replaces it only when the walk ran to the end; the exclusive side of the lock is held
    // throughout. Folders that could not be registered go to errors. 2 when the catalog could not be
    // opened for writing, 0 when the rebuild failed or was asked to stop through the progress (the
    // old catalog stays), 1 when it ran to the end.
    // jobWorksIn, from the job host, names the folders its running jobs work on: those packages are left
    // to their jobs, and a "runningjob" marker that neither such a job nor another process holds is deleted.
    int32_t RebuildCatalog(const std::shared_ptr<ZTProgress>& progress, const std::shared_ptr<ZTStringList>& errors,
                           bool notify, const std::function<bool(const ZTString&)>& jobWorksIn = nullptr);
    // Appends the package folders below folder in depth-first pre-order (an outer package before the ones
    // nested in it), never entering "DocumentDownload" or "Update" (exact names) nor passing a link.
    static void CollectDocumentFolders(const ZTString& folder, ZTStringList& list,
                                       const std::shared_ptr<ZTProgress>& progress = nullptr);

    // Catalogs of an earlier release lack columns of the current row layout. -2 when the catalog cannot be
    // opened or read, -1 when it has neither table, 0 when a column is missing, 1 when all are there (names
    // compared ignoring case).
    int32_t CheckCatalogColumns();
    // Rewrites every row whose package can still be read through the current row writers, in one unit of
    // work; rows that fail keep their values. A stop asked through the progress undoes the unit (see
    // ZTMigrationStop). Nothing is reported.
    void MigrateCatalog(const std::shared_ptr<ZTProgress>& progress);

    // On the open connection; null when the row is not found or on any failure.
    std::shared_ptr<ZTDocumentModifier> ReadModifier(ZTDocumentModel& model);
    // A new, uncached model from the package catalog of folder.
    std::shared_ptr<ZTDocumentModel> ReadFolderRecord(const ZTString& folder, const ZTString& documentUuid);

    // The model cache.
    std::shared_ptr<ZTDocumentModel> FindEqualModel(ZTDocumentModel& model);
    std::shared_ptr<ZTDocumentModel> LookupModel(const ZTString& path, const ZTString& documentUuid);
    std::shared_ptr<ZTDocumentModel> FindModel(const ZTString& path, const ZTString& documentUuid);
    std::shared_ptr<SDocumentModelManage> FindModelManage(ZTDocumentModel& model, int32_t& index,
                                                          BucketLock& lockHolder);
    void RemoveModelManage(const std::shared_ptr<SDocumentModelManage>& record);
    void KeepModel(const std::shared_ptr<ZTDocumentModel>& model);
    void AddModel(const std::shared_ptr<ZTDocumentModel>& model, bool notify);
    void ReleaseModels(ModelList& models);
    void ReleaseAllModels();
    // A snapshot of the records.
    std::vector<std::shared_ptr<SDocumentModelManage>> GetModelManages() { return m_cache.GetBuckets(); }

private:
    // Under the connection lock, with a modifier of the model: the optional own open (made before the lock
    // is taken), the document's DocumentModifier row, then write, then the modifier handed back. A throw
    // rolls an own unit back and reaches the caller. False when the own open failed.
    template <class Write>
    // previous: the row to overwrite instead of the row of the record's key; facts: the name and identity
    // the record takes instead of the model's.
    std::shared_ptr<ZTDocumentModifier> WriteDocumentRows(ZTDocumentModel& model, bool openItself, Write write,
                                                          const ZTDocumentModifier* previous = nullptr,
                                                          const SCatalogInfo* facts = nullptr);
    // Free words, the three tag mappings and the CatalogMetaData row (adjusted by adjust) of a written row.
    template <class Adjust>
    void WriteRegistrationRows(ZTDB& db, ZTDocumentModel& model, int32_t elementId, Adjust adjust);
    // As WriteDocumentRows, a failure inside an own open giving null.
    template <class Write>
    std::shared_ptr<ZTDocumentModifier> WriteRowsOrNothing(ZTDocumentModel& model, bool openWritable, Write write,
                                                           const ZTDocumentModifier* previous = nullptr,
                                                           const SCatalogInfo* facts = nullptr);
    // The rows of one document deleted or kept as cloud-only; false when the package's catalog, needed for
    // it, does not open.
    bool RemoveRowsOf(ZTDocumentModel& model, const ZTDocumentModifier& record, ZTCatalogDocumentDBItem& item,
                      bool keepAsCloud);
    // After the rows are gone: the document's element out of its package's catalog when it was a member;
    // false when that catalog does not open.
    bool RemoveMemberEntry(ZTDocumentModel& model);
    // One document's removal: rows in a unit of their own when asked, then (once they are committed) the
    // member entry when asked, the package recycled when no other row names it and the cloud list.
    // -1 when the rows could not be removed or committed, 0 when the document was passed over, 1 done.
    int32_t RemoveOne(const std::shared_ptr<ZTDocumentModel>& model, bool openWritable, bool fromCache,
                      bool memberHandling, bool useCloud, bool keepCloud);
    int32_t Update(ZTDocumentModel& model, ZTCatalogData& data, const SCatalogInfo& info,
                   const ZTDocumentModifier* previous, bool openWritable, int32_t changeKind);
    // The rows of the tag and status operations: write gets the element id of the document's stored
    // record (written from the model when there is none). With its own open, false when the open failed or
    // the unit was not committed; inside the caller's open a throw reaches the caller. The model takes the
    // record on success.
    template <class Write>
    bool WriteOwnRows(ZTDocumentModel& model, bool openItself, Write write);
    // The status columns a status setter changes, written before its marker files and its event; false,
    // the model's status put back to before, when they were not stored.
    bool WriteStatusColumns(ZTDocumentModel& model, const ZTCatalogDocumentDBItem& before,
                            const std::vector<ZTString>& columns, bool openItself);

    ZTString m_rootFolder;
    ModelCache m_cache;
    ZTFolderTagTrees m_folderTagTrees;
};

// "RefreshDocumentMessage" to every window of the family's processes; 0 when that failed.
int32_t PostRefreshDocumentMessage();

} // namespace Zantor
