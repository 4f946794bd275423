#pragma once
// In-memory catalog of a single package folder: its documents with their element trees and the queries
// the catalog code builds on. Held by shared pointer; no operation takes a lock, so callers serialise
// their use of one object.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/ZTFilesArchive.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"

namespace Zantor {

class ZTExportStream;
class ZTProgress;
class ZTSideRecord;
class ZTUuid;
struct SCatalogInfo;

using ZTCatalogElementList = std::vector<Q4TCatalogElement*>;
using ZTSharedStringList = std::shared_ptr<ZTStringList>;

// Whether the files a catalog's references name are there; no answer when the references cannot be read.
enum class EFilePresence { AllPresent, SomeMissing, CannotTell };

class ZTCatalogData {
public:
    ZTCatalogData();
    virtual ~ZTCatalogData();
    ZTCatalogData(const ZTCatalogData&) = delete;
    ZTCatalogData& operator=(const ZTCatalogData&) = delete;

    // ---- The tree ----
    // First "catalog" child under the archive root.
    Q4TCatalog* GetCatalogElement() const;
    // Pre-order from start (the catalog element when null); groups, items and the catalog are compared.
    // With an empty uuid, the catalog element is returned.
    Q4TCatalogElement* FindElement(Q4TCatalogElement* start, const ZTString& uuid) const;
    // Each uuid of the catalog to the element FindElement(nullptr, uuid) finds, in one walk: for questions
    // about many elements. Valid while the catalog's tree is not changed.
    using ElementsByUuid = std::unordered_map<std::u16string, Q4TCatalogElement*>;
    ElementsByUuid IndexByUuid() const;
    // The uuid's element in such an index; null when it holds none.
    static Q4TCatalogElement* Lookup(const ElementsByUuid& index, const ZTString& uuid);
    Q4TCatalogElement* FindElementBySerial(Q4TCatalogElement* start, const ZTString& serial) const;
    // Leaves out as it was when the serial names no group, item or catalog.
    void GetUuidBySerial(ZTString& out, const ZTString& serial) const;
    Q4TCatalogGroup* GetGroupAt(Q4TCatalogElement* parent, int32_t index) const;
    Q4TCatalogItem* GetItemAt(Q4TCatalogElement* parent, int32_t groupIndex, int32_t itemIndex) const;
    // Append below start (the catalog element when null), start itself never, in pre-order.
    void CollectGroups(ZTCatalogElementList& list, Q4TCatalogElement* start) const;
    void CollectItems(ZTCatalogElementList& list, Q4TCatalogElement* start) const;
    void CollectGroupsAndItems(ZTCatalogElementList& list, Q4TCatalogElement* start) const;
    void CollectByType(ZTCatalogElementList& list, Q4TCatalogElement* start, const ZTString& type) const;
    // Groups 1 to G, then items G+1 on, in walk order.
    bool NumberElements();
    bool ContainsUuid(const ZTString& uuid) const;

    // ---- The catalog element ----
    bool IsWritable() const;
    bool IsShareEdit() const;
    bool IsTypeCatalog() const;
    bool HasContentId() const;
    // The catalog renamed, its own info and hub data with it; false when the hub data cannot be written.
    bool SetCatalogUuid(const ZTString& uuid);
    void ClearModifyFlags();
    bool SetModifyFlags(bool name, bool description, bool thumbnail, bool info, const ZTString& uuid);

    // ---- Info values: the first data list of key; its first value. A list without values counts as
    // absent, leaving out as it was. ----
    static void GetInfoText(ZTString& out, const Q4TCatalogInfo* info, const ZTString& key);
    // The decimal's integer part; 0 for no number or one past the 32 bits of an int.
    static void GetInfoInt(int32_t& out, const Q4TCatalogInfo* info, const ZTString& key);
    // The low 32 bits of an integer part from -2^31 to 2^32 - 1; 0xFFFFFFFF for no number or one past.
    static void GetInfoUInt(uint32_t& out, const Q4TCatalogInfo* info, const ZTString& key);
    // The nearest double to the text (ParseDecimalDouble); 0.0 for no number.
    static void GetInfoDouble(double& out, const Q4TCatalogInfo* info, const ZTString& key);
    static void SetInfoString(Q4TCatalogInfo* info, const ZTString& key, const ZTString& value);
    static void SetInfoStrings(Q4TCatalogInfo* info, const ZTString& key, const ZTSharedStringList& values);
    static void SetInfoInt(Q4TCatalogInfo* info, const ZTString& key, int32_t value);
    static void SetInfoUInt(Q4TCatalogInfo* info, const ZTString& key, uint32_t value);
    static void SetInfoDouble(Q4TCatalogInfo* info, const ZTString& key, double value);

    // ---- Versions ----
    bool IsVersionSupported(const ZTString& version) const;
    bool IsVersionAtLeast(const ZTString& version) const;
    bool IsKnownArchiveVersion() const;

    // ---- Kinds of groups and items ----
    static bool Is3DGroupType(const ZTString& type);
    bool Is3DModelGroup(const ZTString& uuid) const;
    bool IsCharacterGroup(const ZTString& uuid) const;
    bool IsRoomGroup(const ZTString& uuid) const;
    bool IsSmallObjectGroup(const ZTString& uuid) const;
    bool IsModelKindGroup(const ZTString& uuid) const;
    bool IsV4ModelGroup(const ZTString& uuid) const;
    bool IsLegacyCharacterGroup(const ZTString& uuid) const;
    // A character or small-object group of the kinds the 3D sibling takes; a package, not a collection, with 3D groups.
    bool IsGulvaneTargetGroup(const ZTString& uuid) const;
    bool Is3DPackage() const;
    bool IsLegacyRoomGroup(const ZTString& uuid) const;
    bool IsNewerToolGroup(const ZTString& uuid) const;
    bool IsConvertibleModelGroup(const ZTString& uuid) const;
    bool IsCharacterItem(const ZTString& uuid) const;
    bool IsRoomItem(const ZTString& uuid) const;
    bool IsModelPartItem(const ZTString& uuid) const;
    bool IsModelElement(const ZTString& uuid) const;
    // The same of an element already held, without a search of the catalog.
    bool IsModelPartItem(const Q4TCatalogElement* element) const;
    bool AnyIsModelElement(const ZTSharedStringList& uuids) const;
    void GetEnclosingGroupName(ZTString& out, const ZTString& uuid) const;
    void GetModelGroupUuid(ZTString& out, const ZTString& uuid) const;
    void GetModelPath(ZTCatalogElementList& list, Q4TCatalogElement* element) const;
    int32_t CountMaterials() const;
    // "%s(%d)": the name and CountMaterials, as the material window labels a collection.
    void AddCountLabel(ZTString& out, const ZTString& name) const;
    // A group or item of the uuid below the catalog element.
    bool HasMember(const ZTString& uuid) const;
    // The group's version lies from "0.9.0" to "1.0.0".
    bool HasOldGroupVersion(const ZTString& uuid) const;
    // The uuid's group is a character group; with no uuid, any group of the catalog is one.
    bool IsAnyCharacterGroup(const ZTString& uuid) const;
    bool IsSingleModelCatalog() const;
    bool IsSingleLegacyModelCatalog() const;
    // The package holds exactly one 3D object.
    bool IsSingle3DItem() const { return IsSingleModelCatalog(); }
    bool IsGroupedContent() const { return IsSingleModelCatalog(); }
    // The group's version is one of the catalog versions this program knows.
    bool IsKnownGroupVersion(const ZTString& uuid) const;

    // ---- Lists for pages and uploads ----
    void ListUnsentUuids(const ZTSharedStringList& out, const ZTString& uuid) const;
    void ListUuidsByReservation(const ZTSharedStringList& out, int32_t reservation) const;
    void ListReservations(const ZTSharedStringList& out, const ZTString& uuid) const;
    void ListGroupNamesAndUuids(const ZTSharedStringList& names, const ZTSharedStringList& uuids) const;
    static void ReadInfoDataList(const ZTSharedStringList& out, const Q4TCatalogInfo* info, const ZTString& name);
    void ApplySwitchText(const ZTString& text, const ZTString& uuid);
    void SerialListToUuidList(ZTString& out, const ZTString& serials) const;
    // SerialListToUuidList leaving out the parts too short to be quoted and the serials no element has.
    void MapUuidList(ZTString& out, const ZTString& serials) const;
    // The element a page shows for the uuid: the first member of a "material" group, else the uuid itself;
    // and whether no item lies below the element of the uuid (an item is never empty).
    ZTString ResolveShownElement(const ZTString& uuid) const;
    bool IsElementEmpty(const ZTString& uuid) const;

    // ---- Files of the package folder ----
    bool HasCloudSyncMarker() const;
    void DecrementCloudSyncAlready() const;
    int32_t ReadExternalLinkId() const;
    // Deletes folder with everything in it; a link inside is deleted itself, never walked through. A
    // file that refuses deletion aborts the walk by throwing.
    static void DeleteFolderTree(const ZTString& folder);

    // ---- Single documents ----
    bool LoadInfoList(const ZTString& path);
    // Then expands the package folder's "content.zip" (plain or packed) into it and deletes it; false, the
    // archive kept, when it does not extract whole.
    bool LoadFromFiles(const ZTString& catalogPath, const ZTString& infoPath);
    // Read lazily from the package folder the first time; null if the file is absent or fails to load.
    Q4TCatalogCloud* GetCloudElement();
    Q4TCatalogCloudFiles* GetCloudFilesElement();
    bool GetCloudContentId(ZTString& out);
    // The cloud document's "revision"; 0, out untouched, when the package has no cloud document.
    int32_t GetCloudRevision(ZTString& out);
    // A "material" group answers its first item's uuid (the group's own when it holds none); out is
    // unchanged for an unknown uuid.
    void GetMaterialItemUuid(ZTString& out, const ZTString& uuid) const;
    void GetFacePartsGroupUuid(ZTString& out, const Q4TCatalogElement* element) const;
    // kind 0 "data", 1 "thumbnail", 2 "description", 3 "metadata", 4 "zeldata", 5 all of them.
    void RemoveDanglingFileReferences(Q4TCatalogElement* element, int32_t kind);

    // ---- Cloud data: 1 or 0 ----
    int32_t ReadCloudInfo(SCatalogCloudInfo& record);
    bool TryReadCloudInfo(SCatalogCloudInfo& record);
    bool HasCloudInfo();
    // Appends in ascending path order, sizes 0.
    int32_t ReadCloudFiles(std::vector<SCatalogCloudFile>& list);
    int32_t ReadCloudInfoWithFiles(SCatalogCloudInfo& record);
    int32_t WriteCloudInfo(const SCatalogCloudInfo& record);
    // Of entries with the same path the first wins.
    int32_t WriteCloudFiles(const std::vector<SCatalogCloudFile>& list);
    int32_t WriteCloudInfoWithFiles(const SCatalogCloudInfo& record);

    // ---- File references: 1 or 0; lists are appended to ----
    int32_t ResolveFileRefPaths(const ZTSharedStringList& out, const ZTSharedStringList& ids) const;
    int32_t FilterKnownFileIds(const ZTSharedStringList& out, const ZTSharedStringList& ids) const;
    // Null element: the catalog element. Kinds as RemoveDanglingFileReferences.
    int32_t CollectFileRefs(const ZTSharedStringList& out, const Q4TCatalogElement* element, int32_t kind) const;
    int32_t CollectFileRefIds(const ZTSharedStringList& out, const Q4TCatalogElement* element, int32_t kind) const;
    int32_t CollectFileRefsInTree(const ZTSharedStringList& out, const Q4TCatalogElement* element,
                                  int32_t kind) const;
    int32_t CollectFileRefIdsInTree(const ZTSharedStringList& out, const Q4TCatalogElement* element,
                                    int32_t kind) const;
    int32_t CollectFileRefIdsInTreeExcept(const ZTSharedStringList& out, const Q4TCatalogElement* element,
                                          const Q4TCatalogElement* excluded, int32_t kind) const;
    void AddPackageRelativePath(const ZTSharedStringList& out, const ZTString& name) const;
    // A copy of the package folder under parent with its catalog, thumbnails, descriptions and hub data
    // but no data or metadata files; destination receives its path.
    int32_t CopyPackageWithoutData(ZTString& destination, const ZTString& parent) const;
    // The same with every file the catalog references; path receives the copy's folder.
    int32_t CopyPackageTo(ZTString& path, const ZTString& destination) const;
    // The same into folder itself (made when missing).
    int32_t CopyPackageInto(const ZTString& folder) const;
    // The folder the catalog was loaded from.
    void GetBaseFolder(ZTString& out) const { out = packageFolder; }

    // ---- Server registration and upload state ----
    bool HasServerId(const ZTString& uuid) const;
    // 0 to 4.
    int32_t GetUploadState(const ZTString& uuid) const;
    bool IsInUploadState(const ZTString& uuid, int32_t kind) const;
    // The same of an element already held, without a search of the catalog.
    bool HasServerId(const Q4TCatalogElement* element) const;
    int32_t GetUploadState(const Q4TCatalogElement* element) const;
    bool IsInUploadState(const Q4TCatalogElement* element, int32_t kind) const;
    void SetReserveId(const ZTSharedStringList& uuids, int32_t reserveId, Q4TCatalogElement* start);
    void ResetElementReservations(Q4TCatalogElement* element);
    void ResetElementIdentity(Q4TCatalogElement* element);
    void ResetCatalogIdentity();
    void ResetCatalogReservations();
    bool HasUnregisteredContent() const;
    bool HasUnregisteredContentBelow(const ZTString& uuid) const;
    // Judged on the package's "catalog.zip", read from a scratch copy.
    bool CanUpload(const ZTString& userId) const;
    bool CanUpdateUpload(const ZTString& userId) const;

    // ---- Part lines; checking for missing files ----
    // Whether every file an element's tree references is in the package folder (null: the whole catalog).
    EFilePresence FilePresence(const Q4TCatalogElement* element) const;
    // Not all present: a missing file, or no answer. Empty or unknown uuid: the whole catalog.
    bool HasMissingFile(const ZTString& uuid) const;
    bool HasMissingFileBySerial(const ZTString& serial) const;
    // The same of an element already held (null: the whole catalog), without a search of the catalog.
    bool HasMissingFile(const Q4TCatalogElement* element) const;
    // None of the files the member's tree lists exists in the package folder (a member listing none counts).
    bool AreMemberFilesMissing(const ZTString& member) const;
    bool MakePartLine(ZTString& line, const Q4TCatalogElement* element, const ZTString& contentId,
                      const ZTString& rowId, bool topLevel, bool withServerState, bool serialIds, bool editMark,
                      bool featurePoint) const;

    // ---- Creating ----
    // typeCode 0 "material", 1 "catalog", 2 "document"; any other leaves the type empty.
    bool CreateCatalog(const ZTString& folder, const ZTUuid& uuid, int32_t typeCode, const ZTString& name,
                       const ZTString& version);
    bool CreateCatalog(const ZTString& folder, const ZTString& uuid, int32_t typeCode, const ZTString& name,
                       const ZTString& version);
    bool CreateCatalogWithUuid(const ZTString& folder, const ZTString& uuid, int32_t typeCode, const ZTString& name,
                               const ZTString& version) {
        return CreateCatalog(folder, uuid, typeCode, name, version);
    }
    Q4TCatalogGroup* AddGroup(Q4TCatalogElement* parent, const ZTString& name, const ZTString& type, bool withInfo);
    Q4TCatalogItem* AddItem(Q4TCatalogElement* group, const ZTString& name, const ZTString& type, bool withInfo);
    // Refuses a destination that is the moved element or lies inside it.
    bool MoveModelUnder(const ZTString& destinationUuid, const ZTString& sourceUuid);

    // ---- File paths ----
    bool ReadDocumentFolder(ZTString& out) const;
    void WriteDocumentFolder(const ZTString& path) const;
    // Against the folder "documentFolder.txt" names; the relative path unchanged otherwise.
    void ResolvePath(ZTString& out, const ZTString& relative) const;
    bool HasUnlistedFile(const ZTString& folder, const ZTSharedStringList& list) const;

    // ---- Checks on the main data ----
    void GetMainDataPath(ZTString& out) const;
    bool IsDataAbsent(const ZTString& uuid) const;
    // The uuid names a "group" element.
    bool IsGroup(const ZTString& uuid) const;
    bool IsGroup(const Q4TCatalogElement* element) const;
    // Some group of the catalog holds no item below it.
    bool HasEmptyItem() const;
    // Some item below the element of the uuid (the whole catalog for an empty one) names a data file.
    bool HasDataFile(const ZTString& uuid) const;
    // The names of the groups from the catalog element down to the element of the uuid, joined with ":".
    void GetGroupPath(ZTString& out, const ZTString& uuid) const;
    void GetGroupPath(ZTString& out, const Q4TCatalogElement* element) const;
    // 1 when the uuid names a group or item that may be taken out of its collection (not marked required).
    int32_t GetItemFlag(const ZTString& uuid) const;
    int32_t GetItemFlag(const Q4TCatalogElement* element) const;
    // True when the first item has a data file whose title is illegal on some system.
    bool CheckFileNames() const;
    // False if the first item carries a "cmc" data file but neither a "qvl" nor a "quil" one.
    bool CheckDocumentDataKinds() const;

    // ---- Collection-catalog members; results append to the lists. Filter 1 keeps complete members, 2
    // those missing a file, any other value all. ----
    bool ListItemFolders(const ZTSharedStringList& list, int32_t filter) const;
    bool ListPartMembers(const ZTSharedStringList& list, const ZTString& uuid, int32_t filter,
                         bool materialGroup) const;
    // Cuts the archive of files down to what belongs to the member.
    static bool KeepOneMember(Q4TCatalogFile& files, const ZTString& memberUuid);
    bool ListModelFolders(const ZTSharedStringList& list, int32_t filter) const;
    bool ListEarlyModelFolders(const ZTSharedStringList& list, int32_t filter) const;
    bool HasItemFolderInUploadState(int32_t kind) const;

    // ---- The cache of an archive: 1 or 0. A record writer leaves a partial record on failure. ----
    static int32_t WriteCatalogRecord(ZTExportStream& out, const Q4TCatalogElement* catalog);
    static int32_t WriteGroupRecord(ZTExportStream& out, const Q4TCatalogElement* group);
    static int32_t WriteItemRecord(ZTExportStream& out, const Q4TCatalogElement* item);
    static int32_t WriteFileIdListRecord(ZTExportStream& out, const Q4TCatalogElement* list);
    static int32_t WriteFilesRecord(ZTExportStream& out, const Q4TCatalogElement* files);
    // Replaces the archive root of files; a cache whose bytes do not decode is deleted. With a source
    // stamp, a cache that no longer carries it once read (another writer replaced it) counts as unread.
    static int32_t ReadCache(Q4TCatalogFile& files, const ZTString& path, uint64_t sourceStamp = 0);
    // Writes the cache to a side file moved into its place in one step, stamped with what it was made
    // from (a stamp of CacheSourceStamp, taken before the document was read; 0 stamps nothing). On
    // failure the place keeps what it held.
    static int32_t WriteCache(Q4TCatalogFile& files, const ZTString& path, uint64_t sourceStamp = 0);
    // What a cache is made from and carries: the modification time of a file in 100 ns units, read
    // without opening it, so that another program writing or deleting it is no obstacle. 0 for a missing
    // file, a folder or any failure.
    static uint64_t CacheSourceStamp(const ZTString& path) noexcept;
    // Runs on the opening thread right before an opening writes the cache of what it read; empty for none.
    static void SetCacheWriteHook(std::function<void()> hook);

    // ---- Opening and saving ----
    int32_t Open(const ZTString* path, int32_t expand, const ZTString& member);
    int32_t ExtractAndOpen(const ZTString& folder, const ZTString& archivePath, int32_t removePlain,
                           std::shared_ptr<ZTProgress> progress);
    bool Save();
    bool SavePacked();
    // Gives back the regions, tags and dependents a cache left out, from the folder's archive document,
    // and answers whether the archive is whole; whatever writes or hands on the whole catalog calls it
    // first (the saves do), while the folder still holds the document the cache stood for.
    bool RestoreUncachedParts();
    void DeleteCaches();

    // ---- Catalog facts: 1 or 0 ----
    int32_t ReadCatalogInfo(SCatalogInfo& info, const ZTString& uuid);
    // Whether uuid names the entry whose facts a read for no uuid gives.
    bool IsDefaultEntry(const ZTString& uuid) const;
    int32_t WriteCatalogInfo(const SCatalogInfo& info, const ZTString& uuid);

    // ---- Writing file references: 1 or 0 ----
    int32_t AddFileRefs(Q4TCatalogElement* element, int32_t kind, const ZTSharedStringList& paths,
                        int32_t document);
    int32_t AddFileEntries(const ZTSharedStringList& paths, const std::vector<ZTUuid>& ids, int32_t encrypt,
                           int32_t document);
    int32_t ReplaceFileRefs(Q4TCatalogElement* element, int32_t kind, const ZTSharedStringList& paths,
                            int32_t deleteOld, int32_t document);
    // Takes the element's references of kind away (a missing list is already clear); deleteOld as above.
    int32_t ClearFileRefs(Q4TCatalogElement* element, int32_t kind, int32_t deleteOld);
    bool RemoveFileEntries(const ZTSharedStringList& ids, int32_t deleteFiles);
    // The element's references of kind become paths: in place of its list of that kind, or as a new one.
    int32_t SetFileRefs(Q4TCatalogElement* element, int32_t kind, const ZTSharedStringList& paths, int32_t document);

    // ---- Putting a package into a collection catalog; rebasing a document's data ----
    // Copies the package's member of memberUuid (empty: its main element, the single model group or the
    // first item) into this collection and saves; 0, nothing changed, when it cannot.
    int32_t AddPackageToCatalog(const ZTString& sourceFolder, const ZTString& memberUuid = ZTString());
    int32_t CopyTreeFiles(Q4TCatalogElement* target, ZTCatalogData& source, Q4TCatalogElement* sourceElement,
                          const ZTString& targetFolder, const ZTString& memberFolder, const ZTString& sourceFolder,
                          const ZTSharedStringList& created);
    int32_t CopyElementFiles(Q4TCatalogElement* target, ZTCatalogData& source, Q4TCatalogElement* sourceElement,
                             int32_t kind, const ZTString& targetFolder, const ZTString& memberFolder,
                             const ZTString& sourceFolder, const ZTSharedStringList& created);
    void RebaseDataReferences();

    // ---- Upload packages: 1 finished, 2 halted by the progress function, 0 failure ----
    int32_t PackForUpload(const ZTString& archivePath, int32_t context1, int32_t context2,
                          const ZTFilesArchiveProgress& progressFunction);
    // Bytes of the files an upload carries; 0 on any failure, a missing file included.
    uint64_t GetUploadSize();
    // The sizes of the files the catalog names as it stands in memory, nothing saved first; files that
    // are not there count nothing.
    uint64_t GetTotalFileSize() const;
    // Appends commands for element and its whole subtree to the update root; an empty selection
    // selects every element. infoChanged is set, never cleared.
    bool AddElementToUpdate(const ZTSharedStringList& newFolders, const ZTSharedStringList& paths,
                            Q4TCatalogElement* element, const ZTString& parentUuid, const ZTStringList& selection,
                            int32_t withModify, int32_t& infoChanged);
    void CopyFileRefsToUpdate(Q4TCatalogElement* target, const ZTSharedStringList& paths,
                              const Q4TCatalogElement* source, const ZTString& childTag);
    // Empty uuid: the whole catalog; a group's or an item's: the group, or the item's parent group.
    int32_t WriteUpdateCommands(const ZTString& archivePath, const ZTString& uuid, int32_t context1,
                                int32_t context2, int32_t withModify, const ZTString& version,
                                const ZTFilesArchiveProgress& progressFunction);
    // An element of the update whose files cannot be taken, or that has no place here, is left out and its
    // uuid added to leftOut; the others are applied.
    bool ApplyUpdatePackage(int32_t& stopped, const ZTSharedStringList& newFolders, ZTString& modelUuid,
                            const ZTString& updateFolder, int32_t reservation,
                            const ZTSharedStringList& leftOut = nullptr);
    // Groups and items not sent yet, with the file and info entries this copy lacks; other is only read,
    // and is refused while it is the one a cache gave (see RestoreUncachedParts).
    bool MergeUnsentEntries(const ZTCatalogData& other);

    // ---- Removal; none of them saves ----
    bool RemovePackageFromDisk(int32_t keepContent);
    // As RemovePackageFromDisk, the folder going to the recycle bin instead of being deleted.
    bool MoveToRecycleBin(int32_t keepContent);
    // The document side's name of the same removal.
    bool RecyclePackage(int32_t keepContent) { return MoveToRecycleBin(keepContent); }
    // False when the element is of no kind a catalog removes, or the catalog has no files table; true also
    // when no element has uuid. Every check runs before the first change.
    bool RemoveElement(const ZTString& uuid, int32_t keepSharedFiles);

    // ---- Rearranging a collection catalog: result set to the new catalog, empty on failure ----
    std::shared_ptr<ZTCatalogData> Rearrange(std::shared_ptr<ZTCatalogData>& result,
                                             const ZTSharedStringList& dropped, const ZTString& arrangement,
                                             int32_t serialIds);

    // ---- The cloud file list brought in line with the package; true when it changed ----
    bool SyncCloudFileList(std::vector<SCatalogCloudFile>& list);

    // ---- Page rows ----
    bool ListFacePresets(ZTString& name, const ZTSharedStringList& types, const ZTSharedStringList& blocks,
                         const ZTString& groupUuid) const;
    bool AppendTypeLines(const ZTSharedStringList& types, const ZTSharedStringList& blocks,
                         const ZTCatalogElementList& items, const ZTString& type, const ZTString& contentId) const;
    bool ListMaterialGroups(const ZTSharedStringList& names, const ZTSharedStringList& ids,
                            const ZTSharedStringList& parts, const ZTSharedStringList& states, const ZTString& uuid,
                            int32_t withServerState, int32_t serialIds) const;
    bool ListShareEditParts(const ZTSharedStringList& names, const ZTSharedStringList& ids,
                            const ZTSharedStringList& parts, const ZTSharedStringList& states, ZTString& name,
                            ZTString& thumbnails, const ZTString& uuid, int32_t serialIds) const;

    // 1 once a catalog was built in memory for the folder.
    int32_t bound = 0;
    ZTString packageFolder;
    Q4TCatalogFile documents;
    ZTCriticalSection lock;
    int32_t overrideMark = 0;
    // 1 while opened for a member; saving refuses then.
    int32_t memberMode = 0;
    // 1 while the archive is the one a cache gave, which lacks regions, tags and dependents: a save of
    // the whole catalog takes them from the folder's documents first.
    int32_t openedFromCache = 0;

private:
    // The stamp of the document the cache stood for (0: none stood there); another one in its place since
    // holds nothing the cache left out of this archive.
    uint64_t m_cacheSource = 0;
    // The record, in the package folder, of the hub-data files WriteCatalogInfo wrote ahead of the save,
    // each one's old content kept beside it, and of every save's own documents so: the save that lands
    // drops them, one that fails puts each back, so that the edit lands whole or not at all; a kill leaves
    // the record to the next opening, which puts them back unless the save's last document stands. Put
    // back by an opening of this catalog too, dropped by a destruction unsaved.
    std::unique_ptr<ZTSideRecord> m_hubRecord;
    // The files a removal takes, deleted by the save that lands it (a refused one keeps them for the next)
    // and forgotten by an opening; those unless named stay while a record of the saved catalog names their
    // place.
    std::vector<ZTString> m_filesAfterSave;
    std::vector<ZTString> m_filesAfterSaveUnlessNamed;
    // Queues the file a record's path names (a path leading out of the package names no file of it), and
    // takes it off again when a reference to it is made before the save.
    void DeleteWithSave(const ZTString& recordPath, bool unlessNamed = false);
    void KeepWithSave(const ZTString& recordPath);
    void SettleRemovedFiles(bool saved);
    void ForgetRemovedFiles();
    // Makes that record where none stands yet; throws where the package folder holds none.
    void OpenEditRecord();
    // Writes hub as the hub-data document at target, a file inside the package, under that record.
    bool WriteHubFile(Q4TCatalogElement* hub, const ZTString& target);
    bool KeepForHubEdit(const std::string& rel, const ZTString& written);
    // Notes the document written for the package file rel, before it takes its place, under that record
    // (the last one as its commit point).
    bool NoteHubCommit(const char* rel, const ZTString& written, bool last);
    // Drops the old contents kept once saved; else puts each back. Answers saved.
    bool SettleHubFiles(bool saved);
    bool SavePlain();
    bool SaveBothForms();
    void MapSerials(ZTString& out, const ZTString& serials, bool skipUnknown) const;
    Q4TCatalogArchive* WholeArchiveToSave();
    Q4TCatalogEntry* FindGroup(const ZTString& uuid) const;
    // The element's list of kind and the file records no other reference names; false on failure.
    bool DropFileRefList(Q4TCatalogElement* element, int32_t kind, int32_t deleteOld);
    Q4TCatalogEntry* FindItem(const ZTString& uuid) const;
};

// Uuid of a catalog/group/item element; null for other kinds.
const ZTString* GetCatalogElementUuid(const Q4TCatalogElement* element);
// The element as a group or item; null for any other.
Q4TCatalogEntry* AsCatalogEntry(Q4TCatalogElement* element);

// Nothing for null; for catalog/group/item its uuid, otherwise empty text.
void GetElementUuid(ZTString& out, const Q4TCatalogElement* element);
// Clears dates on the element and on all groups and items beneath it, for groups and items only.
void ClearElementDates(Q4TCatalogElement* element);
// The folder's "content.zip" (plain or packed) extracted into it and deleted; a folder of that name throws.
// An archive that does not extract whole stays (false).
bool ExpandContentArchive(const ZTString& folder);
// A name the package folder itself keeps for its documents, records and markers (compared as the disk
// compares names): no file of the user's or of the service is taken under it there.
bool IsPackageControlName(const ZTString& name);
// Appends every file below folder as its path relative to base, sub-folders walked when met.
int32_t ListFilesRecursively(const ZTSharedStringList& out, const ZTString& folder, const ZTString& base);
// The files of source's files table copied into destination, from its package folder or its document
// folder into the same place of destination.
bool CopyReferencedFiles(const ZTCatalogData& destination, const ZTCatalogData& source);
// Each listed file under folder becomes a catalog container of itself; stops at the first failure.
bool PackListedFiles(const ZTSharedStringList& list, const ZTString& folder);

// Every file below folder under its path relative to it; results as WriteFilesArchive.
int32_t WriteFolderArchive(const ZTString& archivePath, const ZTString& folder, std::shared_ptr<ZTProgress> progress);

// Null for an absent folder or on a throw; otherwise the object, whether its opening succeeded
// or not.
std::shared_ptr<ZTCatalogData> OpenCatalogData(const ZTString& path, int32_t expand, const ZTString& member);
// Reads the zipped documents of the folder from copies in the thread's scratch folder; empty on failure.
std::shared_ptr<ZTCatalogData> OpenPackageCatalogData(const ZTString& path);

} // namespace Zantor
