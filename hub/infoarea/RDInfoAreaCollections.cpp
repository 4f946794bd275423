// Material collections: an empty collection made under a fresh uuid, and materials copied into one within
// its limits (count, size, 3D members) and its version rules. The materials a drop names are found in the
// material catalog by their uuids; the folders come from there, never from the drop.
#include <memory>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/CatalogTypes.h"
#include "framework/library/catalog/CatalogVersions.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/StorageFolders.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "hub/infoarea/RDInfoAreaConfig.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/services/RDCatalogInUse.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kDefaultCollectionName = 0x16008A;
constexpr uint32_t kCollectionGroupName = 0x16008B;
constexpr uint32_t kBatchProgressMessage = 0x160071;
// The count is taken with the newcomer included: a collection of 199 accepts one more, and one of
// 200 answers 3.
constexpr int32_t kMaxCollectionMaterials = 200;
// Compared with the model folders already in the collection, so a fifth 3D member still goes in
// and a sixth answers 6. Materials that are not 3D packages skip this limit.
constexpr size_t kMax3DMembers = 5;
// Equals 2045 MiB and is itself out of bounds: the two file sizes together must stay below it, so
// a sum of exactly 2045 MiB answers 4.
constexpr uint64_t kMaxCollectionBytes = 0x7FD00000;
// The dividing line for 3D models: below it a catalog may hold early model types, from it on it
// may not be mixed with them.
constexpr const char* kNewerModelVersion = "2.0.8";
// New collections start below kNewerModelVersion, so a fresh one can still take an older model
// group.
constexpr const char* kCollectionVersion = "2.0.2";
// Path types of a catalog row: a collection's, and those of installed materials.
constexpr int32_t kCollectionPathType = 1;
constexpr int32_t kThumbnailKind = 1;

// Comes back null when there is no material model; each caller tests for that before using it.
std::shared_ptr<ZTMaterialManager> ManagerOf(const RDInfoAreaController& c) {
    const auto materials = c.GetMaterialManageModel();
    return materials ? materials->GetManager() : nullptr;
}

// Tested against the row's material alias in AddMaterialToCollection, where a match answers 5.
bool IsInstalledPathType(int32_t type) { return type == 2 || type == 3 || type == 403; }

// The work context is cleared on every way out of one material's addition.
struct SWorkReset {
    RDInfoAreaController& c;
    ~SWorkReset() { c.ResetWorkContext(); }
};

// The element that joins the collection: the member, else the package's first group for a 3D package,
// else the first item of its first group.
ZTString MainElement(const ZTCatalogData& catalog, const ZTString& member) {
    // A material that is itself a member of a larger package is named by its own uuid, so the
    // package's groups and items are not looked at.
    if (!IsEmpty(member)) return member;
    ZTString uuid;
    const Q4TCatalogElement* element = catalog.Is3DPackage()
                                           ? static_cast<const Q4TCatalogElement*>(catalog.GetGroupAt(nullptr, 0))
                                           : static_cast<const Q4TCatalogElement*>(catalog.GetItemAt(nullptr, 0, 0));
    // A package without a first group or item leaves the uuid empty.
    if (element) GetElementUuid(uuid, element);
    return uuid;
}

// Both conditions must hold: the uuid names a group, and that group's entry has an early model
// type. A single item is therefore not an older model here, whatever its type.
bool IsOlderModelGroup(const ZTCatalogData& catalog, const ZTString& uuid) {
    if (!catalog.IsGroup(uuid)) return false;
    const Q4TCatalogEntry* entry = AsCatalogEntry(catalog.FindElement(nullptr, uuid));
    return entry && IsEarlyModelType(entry->type);
}

bool AtLeastNewerModelVersion(const ZTString& version) {
    return CompareCatalogVersions(version, ZTString(kNewerModelVersion)) >= 0;
}

// The catalog's own material entry of the uuid a drop names: of the rows with that material uuid, the one
// in the folder the drop gives, else the first.
std::shared_ptr<ZTMaterialModel> FindDroppedMaterial(ZTMaterialManager& manager,
                                                     const std::shared_ptr<ZTMaterialManager>& shared,
                                                     const ZTString& uuid, const ZTString& givenPath) {
    // Several rows can carry the same material uuid, in different folders. With rows in A and then
    // B, a drop that gives B gets B's entry; one that gives C, or no folder, gets A's. No row at
    // all gives null.
    ZTMaterialSetAttribute attribute;
    attribute.SetMaterialUuid(&uuid);
    ZTMaterialEnumerator rows(shared);
    rows.SetAttribute(attribute);
    std::shared_ptr<ZTMaterialModel> first;
    auto record = std::make_shared<ZTMaterialModifier>(1);
    while (rows.Next(*record, true)) {
        if (auto made = manager.MakeModel(record, 0)) {
            ZTString path;
            made->GetPath(path);
            // The manager's existing model is preferred over the one just made from the row, which
            // serves only when the manager finds none.
            auto found = manager.FindModel(path, uuid);
            if (!found) found = made;
            if (IsSamePathText(path, givenPath)) return found;
            if (!first) first = found;
        }
        // MakeModel was handed the record as a shared pointer, so the next row is read into a new
        // one; reusing it could change a model that is still kept in `first`.
        record = std::make_shared<ZTMaterialModifier>(1);
    }
    return first;
}

// The first material of the name among the ordinary rows.
bool IsNameTaken(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& name) {
    // One matching row is enough for the answer, so the enumerator is advanced once and the record
    // needs no renewal.
    ZTMaterialSetAttribute attribute;
    attribute.SetMaterialName(name);
    attribute.SetMaterialAlias(0);
    ZTMaterialEnumerator rows(manager);
    rows.SetAttribute(attribute);
    ZTMaterialModifier record(1);
    return rows.Next(record, true);
}


} // namespace

// The sign of `change` picks the action: above zero adds, zero renews the label, below zero
// removes. The list in memory and the stored entry are changed together, but the list is not
// written here; callers follow up with WriteLocalCatalogList, once after their last change.
void RDInfoAreaController::KeepLocalCatalogEntry(const SCatalogLocation& entry, int32_t change) {
    auto same = [&](const SCatalogLocation& e) {
        // An entry is identified by uuid and content id together. A changed content id is thus a
        // different entry, which a relabel would not find; it takes a removal of the old one and
        // an addition of the new one.
        return e.contentId == entry.contentId && e.uuid.GetView() == entry.uuid.GetView();
    };
    // The iterator is used only by the relabel and removal branches. The push_back in the adding
    // branch may invalidate it.
    auto found = std::find_if(m_localCatalogs.begin(), m_localCatalogs.end(), same);
    if (change > 0) {
        m_localCatalogs.push_back(entry);
        AddLocalCatalogEntry(entry);
    } else if (change == 0) {
        if (found != m_localCatalogs.end()) found->label = entry.label;
        UpdateLocalCatalogEntry(entry);
    } else {
        if (found != m_localCatalogs.end()) m_localCatalogs.erase(found);
        RemoveLocalCatalogEntry(entry);
    }
}

int32_t RDInfoAreaController::CreateMaterialCollection(const ZTString& name, int32_t reload) {
    // Declared outside the try block so that the catch block can still delete what was made before
    // an exception.
    auto created = std::make_shared<ZTStringList>();
    try {
        const auto progress = ZTProgress::Create(3, false);
        const auto manager = ManagerOf(*this);
        if (!manager) return 0;
        ZTString folder, uuid;
        PickMaterialFolder(folder, ZTString());
        // The same fresh uuid names the folder and, further down, the catalog and its entry in the
        // local list, so the three can be matched later.
        ZTUuid().ToString(uuid);
        AppendPath(folder, uuid);
        if (!PathExists(folder)) CreateFolderTree(folder);
        ZTString thumbnails = folder;
        AppendPath(thumbnails, ZTString("thumbnail"));
        if (!PathExists(thumbnails)) CreateFolder(thumbnails);
        created->push_back(std::make_shared<ZTString>(folder));
        created->push_back(std::make_shared<ZTString>(thumbnails));

        ZTString source, thumbnail = thumbnails;
        try {
            GetNamedString(InstallImageFolderId, source);
            AppendPath(source, ZTString("catalogThumb.png"));
        } catch (...) {
            // Without the hub's picture folder the collection has no default thumbnail.
            source.Clear();
        }
        AppendPath(thumbnail, ZTString("catalogThumb.png"));
        // The picture is optional: with an empty source, a missing file or a folder of that name,
        // the collection is made without a thumbnail and without a file reference to one.
        const bool withThumbnail = !IsEmpty(source) && PathExists(source) && !IsFolder(source);
        if (withThumbnail) {
            CopyFileByEvent(thumbnail, source);
            created->push_back(std::make_shared<ZTString>(thumbnail));
        }

        ZTString chosen = name;
        if (IsEmpty(chosen)) {
            // Only the default name is made unique; a name the caller gives is used as it is. If
            // the default text is "New" and both "New" and "New 2" are taken, the loop ends with
            // "New 3".
            const ZTString base = GetHubModuleText(kDefaultCollectionName);
            chosen = base;
            for (int32_t n = 2; IsNameTaken(manager, chosen); ++n)
                ZTString::Format(chosen, ZTString("%s %d"), base, ZTStringFormatParameter(n));
        }

        auto catalog = std::make_shared<ZTCatalogData>();
        if (!catalog->CreateCatalog(folder, uuid, 1, chosen, ZTString(kCollectionVersion))) {
            DeleteCreatedFiles(created);
            return 0;
        }
        if (!catalog->AddGroup(nullptr, GetHubModuleText(kCollectionGroupName), ZTString("group"), false)) {
            DeleteCreatedFiles(created);
            return 0;
        }
        if (withThumbnail) {
            ZTString relative;
            // The catalog gets the thumbnail's path relative to its own folder, not the absolute
            // one used for copying.
            MakeRelativePath(relative, thumbnail, folder);
            auto paths = std::make_shared<ZTStringList>();
            paths->push_back(std::make_shared<ZTString>(relative));
            catalog->AddFileRefs(nullptr, kThumbnailKind, paths, 0);
        }
        SCatalogInfo info;
        if (!InitCatalogInfo(info) || !catalog->ReadCatalogInfo(info, ZTString())) {
            DeleteCreatedFiles(created);
            return 0;
        }
        // The tag list may be null after reading, so it is made before the tag is added. The
        // tagged info goes into the documents and then, unchanged, into the material row.
        if (!info.systemTags) info.systemTags = std::make_shared<ZTStringList>();
        info.systemTags->push_back(std::make_shared<ZTString>(ZTString("Catalog")));
        // The documents are written before the row is added, so the material catalog does not get
        // a row for a folder whose documents could not be saved.
        if (!catalog->WriteCatalogInfo(info, ZTString()) || !catalog->SavePacked()) {
            DeleteCreatedFiles(created);
            return 0;
        }
        // The four documents join the list once saving has succeeded, so that a failure to add the
        // row deletes them as well.
        for (const char* document : {"catalog.xml", "info.xml", "catalog.zip", "info.zip"}) {
            ZTString path = folder;
            AppendPath(path, ZTString(document));
            created->push_back(std::make_shared<ZTString>(path));
        }
        if (!manager->AddMaterial(folder, info, 1, kCollectionPathType, 0, 1, 0, 0, 1)) {
            DeleteCreatedFiles(created);
            return 0;
        }

        // The local list is changed only after the row exists; the failures above return without
        // touching it.
        SCatalogLocation entry;
        entry.uuid = uuid;
        entry.contentId = info.contentId;
        catalog->AddCountLabel(entry.label, chosen);
        KeepLocalCatalogEntry(entry, 1);
        WriteLocalCatalogList();
        if (reload)
            if (auto feature = GetMaterialFeatureController(materialController)) feature->ReloadCollectionList();
        if (const auto config = LoadAreaConfig(); config && config->useCloudSyncMaterial)
            AddToCatalogCloudUpdateList(uuid, true);
        return 1;
    } catch (...) {
        try {
            DeleteCreatedFiles(created);
        } catch (...) {
            // What cannot be deleted now stays; the folders stay in any case.
        }
        return 0;
    }
}

// Adds one material and answers 1. Every check comes before the copy, so a refusal leaves the
// collection untouched. Answers: 0 general failure, 2 already a member, 3 too many materials, 4
// too large, 5 a kind or state not allowed, 6 too many 3D members, 9 a husk marker, 11 to 15
// version rules. The first rule that fails decides, so the order of the checks is the order of the
// answers.
int32_t RDInfoAreaController::AddMaterialToCollection(SCollectionAddition& a) {
    try {
        if (!a.manager || !a.collection || !a.collectionModel || !a.material || !a.editingMarked) return 0;
        // On success the work members workPath, workUuid and workCatalog stand for this material;
        // the code below reads them directly.
        if (!BeginMaterialWork(*a.material)) return 0;
        // Declared after the work has begun, so a failed begin resets nothing. As the earliest of
        // the locals that follow, it is destroyed last, which keeps the `material` reference to
        // *workCatalog usable up to the return.
        SWorkReset reset{*this};
        if (!PathExists(workPath) || CheckUuidMarker(workPath)) return 0;
        ZTCatalogData& material = *workCatalog;
        ZTCatalogData& collection = *a.collection;
        SCatalogInfo info;
        if (!InitCatalogInfo(info) || !material.ReadCatalogInfo(info, workUuid)) return 0;

        const ZTString version = PageText(info.archiveVersion), collectionVersion = PageText(a.collectionInfo.archiveVersion);
        const bool shareEdit = collection.IsShareEdit();
        if (!material.IsVersionSupported(ZTString())) return 11;
        // A material newer than a share-edit collection is turned away here: 2.0.8 into 2.0.2
        // answers 12. An ordinary collection goes on to the next check, which asks only that the
        // major versions agree, in either direction.
        if (shareEdit && CompareCatalogVersions(version, collectionVersion) == 1) return 12;
        if (CompareMajorVersions(version, collectionVersion) != 0) return 13;

        auto models = std::make_shared<ZTStringList>(), olderModels = std::make_shared<ZTStringList>();
        if (!collection.ListModelFolders(models, 0) || !collection.ListEarlyModelFolders(olderModels, 0)) return 0;
        // workUuid is empty for a standalone package, so the checks on the element, the copy and a
        // withdrawal use this uuid instead.
        const ZTString main = MainElement(material, workUuid);
        // This check and the next keep older models and the newer version apart from both sides:
        // an older model group may not enter a collection at 2.0.8 or above, and a material at
        // 2.0.8 or above may not enter a collection that already holds older models.
        if (AtLeastNewerModelVersion(collectionVersion) && IsOlderModelGroup(material, main)) return 14;
        if (AtLeastNewerModelVersion(version) && !olderModels->empty()) return 15;
        const bool threeD = material.Is3DPackage();
        if (threeD && models->size() >= kMax3DMembers) return 6;

        const auto entry = a.manager->FindOrCreateModel(workPath, workUuid, 1, 0);
        ZTCatalogMaterialDBItem row;
        if (!entry || !entry->GetDBItem(row)) return 0;
        // Collections, materials that are already members of one, and installed materials cannot
        // be added.
        if (material.IsTypeCatalog() || row.IsCatalogMember() || IsInstalledPathType(row.GetMaterialAlias())) return 5;
        if (HasCloudHuskMarker(workPath)) return 9;
        if (material.HasMissingFile(workUuid)) return 5;
        // A 3D package with a character group passes only if that group has an old version. In the
        // other branch, character and room items are refused outright.
        if (threeD && material.IsAnyCharacterGroup(main)) {
            if (!material.HasOldGroupVersion(main)) return 5;
        } else if (material.IsCharacterItem(main) || material.IsRoomItem(main)) {
            return 5;
        }
        // Read-only alone does not refuse a material: with readOnly 1, not downloaded and content
        // id 0 it passes, while a downloaded mark or a nonzero content id answers 5.
        if (info.readOnly != 0 && (row.GetDownloaded() != 0 || info.contentId != 0)) return 5;
        if (info.uploadable == 0) return 5;
        // A read-only collection still takes materials when it is open for shared editing.
        if (a.collectionInfo.readOnly != 0 && !shareEdit) return 5;

        // In a batch this answer ends the run like any other refusal: materials after a duplicate
        // are not tried.
        if (collection.HasMember(main)) return 2;
        if (collection.CountMaterials() + 1 > kMaxCollectionMaterials) return 3;
        if (collection.GetTotalFileSize() + material.GetTotalFileSize() >= kMaxCollectionBytes) return 4;

        if (collection.AddPackageToCatalog(workPath, main) != 1) return 0;
        // Saved with the copy from here on: a later step that fails takes the member out again, so that a
        // failure leaves the collection as it was.
        auto withdraw = [&] {
            // Should this fail too, the file keeps the copy; the user is told of the failure either way.
            if (collection.RemoveElement(main, 1)) (void)collection.Save();
            // Always 0, so a failing step can return the call itself and the caller sees a general
            // failure.
            return 0;
        };
        ZTString collectionFolder;
        collection.GetBaseFolder(collectionFolder);
        SCatalogInfo memberInfo;
        // Read back from the collection under the member's uuid, because the row must describe the
        // copy and not the package it came from.
        if (!InitCatalogInfo(memberInfo) || !collection.ReadCatalogInfo(memberInfo, main)) return withdraw();
        memberInfo.isChangeThumbnail = 1;
        // The changed info has to be saved before the row is added; if either fails, the copy is
        // withdrawn and no row was made.
        if (!collection.WriteCatalogInfo(memberInfo, main) || !collection.Save()) return withdraw();
        // The row points at the collection's folder, where the copy now lives, not at workPath.
        const auto registered =
            a.manager->AddMaterial(collectionFolder, memberInfo, 1, kCollectionPathType, 1, 0, 0, 0, 1);
        if (!registered) return withdraw();
        if (*a.editingMarked == 0) {
            // The member is stored already; an editing mark the catalog did not take is the user's to hear
            // of, once a batch.
            if (!a.manager->SetEditing(*a.collectionModel, 1, 1, 1)) TellCatalogInUse();
            *a.editingMarked = 1;
        }
        DecrementCloudSyncAlready(collectionFolder);
        // The member's copied thumbnail is rendered anew in its place; the addition stands either way.
        if (registered->GetCatalogMaterial()) {
            ZTStringList thumbnails, descriptions;
            CollectItemFileRefs(thumbnails, descriptions, collection, main);
            ZTString thumbnail;
            // Only the first thumbnail is rendered, and source and target are the same file. A
            // member without one, or whose file cannot be resolved, is left as it is.
            if (!thumbnails.empty() && thumbnails.front() &&
                ResolveItemFile(thumbnail, *thumbnails.front(), collectionFolder))
                WriteItemThumbnail(thumbnail, thumbnail, ToneOf(memberInfo), ThumbnailKindOf(registered));
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// Turns a drop into models and hands them to AddMaterialBatch in the order of the drop. If none is
// found, the batch still runs its checks on the collection and then copies nothing.
int32_t RDInfoAreaController::AddMaterialsToCollection(const std::shared_ptr<ZTMaterialModifier>& target,
                                                       const std::shared_ptr<DropTextList>& paths,
                                                       const std::shared_ptr<DropTextList>& uuids) {
    try {
        const auto manager = ManagerOf(*this);
        if (!target || !paths || !uuids || !manager) return 0;
        const auto model = manager->MakeModel(target, 0);
        if (!model) return 0;
        std::vector<std::shared_ptr<ZTMaterialModel>> materials;
        for (size_t i = 0; i < uuids->size(); ++i) {
            if (!(*uuids)[i]) continue;
            // Paths and uuids are paired by index. A path list that is shorter or has a null entry
            // gives an empty folder, and the search then falls back on the first row.
            const ZTString given = i < paths->size() && (*paths)[i] ? *(*paths)[i] : ZTString();
            // A material the catalog does not know is left out.
            if (auto found = FindDroppedMaterial(*manager, manager, *(*uuids)[i], given)) materials.push_back(found);
        }
        ZTString folder;
        model->GetPath(folder);
        return AddMaterialBatch(folder, materials, false);
    } catch (...) {
        return 0;
    }
}

// Here the collection is named by its place in the feature's list. That entry's uuid and content
// id together lead to its row, and the row to its folder.
int32_t RDInfoAreaController::AddMaterialsToCollectionAt(int32_t position,
                                                         const std::vector<std::shared_ptr<ZTMaterialModel>>& materials) {
    try {
        const auto feature = GetMaterialFeatureController(materialController);
        const auto manager = ManagerOf(*this);
        // The position is checked against the list as it is now, since it may have become shorter
        // since the caller took the index.
        if (!feature || !manager || position < 0 || position >= feature->GetLocationCount()) return 0;
        SCatalogLocation entry;
        feature->GetLocation(position, entry);
        ZTMaterialSetAttribute attribute;
        attribute.SetCatalogUuid(&entry.uuid);
        attribute.SetCatalogContentId(entry.contentId);
        ZTMaterialEnumerator rows(manager);
        rows.SetAttribute(attribute);
        auto record = std::make_shared<ZTMaterialModifier>(1);
        if (!rows.Next(*record, true)) return 0;
        const auto model = manager->MakeModel(record, 0);
        if (!model) return 0;
        ZTString folder;
        model->GetPath(folder);
        return AddMaterialBatch(folder, materials, true);
    } catch (...) {
        return 0;
    }
}

// Both ways of adding end here. The collection is checked once, then each material goes through
// AddMaterialToCollection with the same open catalog. Its own refusals are 7 when no job can be
// added for the folder, 8 for a uuid marker, 10 for an unsupported version and 16 when the
// collection is not downloaded; other answers are passed on from the material that stopped the
// run.
int32_t RDInfoAreaController::AddMaterialBatch(const ZTString& folder,
                                               const std::vector<std::shared_ptr<ZTMaterialModel>>& materials,
                                               bool positional) {
    const auto progress = ZTProgress::Create(3, false);
    const auto feature = GetMaterialFeatureController(materialController);
    const auto manager = ManagerOf(*this);
    const auto jobs = GetJobManagementController();
    if (!feature || !manager || !jobs || IsEmpty(folder) || !PathExists(folder)) return 0;
    if (!EnsureMaterialDownloaded(folder, 1)) return 16;
    if (!jobs->CanAddJobFor(folder, ZTString())) return 7;
    if (CheckUuidMarker(folder)) return 8;
    SCollectionAddition a;
    a.manager = manager;
    a.collection = OpenCatalogData(folder, 1, ZTString());
    if (!a.collection || !InitCatalogInfo(a.collectionInfo) || !a.collection->ReadCatalogInfo(a.collectionInfo, ZTString()))
        return 0;
    if (!a.collection->IsVersionSupported(ZTString())) return 10;
    a.collectionModel = manager->FindOrCreateModel(folder, ZTString(), 1, 0);
    if (!a.collectionModel) return 0;
    SCatalogLocation entry;
    const ZTString uuid = PageText(a.collectionInfo.catalogUuid);
    entry.uuid = uuid;
    entry.contentId = a.collectionInfo.contentId;
    feature->FindLocation(entry, uuid);
    int32_t editing = 0;
    // All additions share this local through the pointer, which is what makes the editing mark a
    // matter of the batch and not of each material.
    a.editingMarked = &editing;

    // Whatever ends the batch, the entry shows the materials the collection now holds.
    auto relabel = [&] {
        // The label is counted from the open catalog at the moment of the call, so it has to run
        // after the last copy.
        a.collection->AddCountLabel(entry.label, PageText(a.collectionInfo.name));
        KeepLocalCatalogEntry(entry, 0);
        WriteLocalCatalogList();
    };
    // A batch that copied materials has changed the collection: the cloud hears of it, also after a cancel.
    auto recordForCloud = [&] {
        if (a.collection->IsWritable())
            if (const auto config = LoadAreaConfig(); config && config->useCloudSyncMaterial)
                AddToCatalogCloudUpdateList(uuid, true);
    };
    const auto batch = ZTProgress::Create(1, true);
    ProgressSetMessage(batch, GetHubModuleText(kBatchProgressMessage));
    ProgressSetRange(batch, int64_t(materials.size()));
    // A batch cut short, cancelled or stopped at a material, keeps what it copied before.
    auto cutShort = [&](int32_t answer) {
        // Relabelling happens even if nothing was copied; the cloud list is touched only when the
        // editing mark shows that a material went in.
        relabel();
        if (editing != 0) recordForCloud();
        return answer;
    };
    for (size_t i = 0; i < materials.size(); ++i) {
        ProgressSetPosition(batch, int64_t(i));
        // A cancel is noticed only between two materials, so none is left half added. It answers
        // 1, the same as a finished batch.
        if (ProgressIsCancelled(batch)) return cutShort(1);
        if (!materials[i]) continue;
        a.material = materials[i];
        const int32_t result = AddMaterialToCollection(a);
        // With five materials of which the third is refused as too large, the first two stay, the
        // last two are not tried and the answer is 4.
        if (result != 1) return cutShort(result);
    }
    relabel();
    // Only an addition by position renews the collection list and the detail here, and only when
    // the batch ran to its end.
    if (positional) {
        feature->ReloadCollectionList();
        feature->RefreshCollectionDetail(&uuid, 1);
    }
    recordForCloud();
    return 1;
}

} // namespace Zantor::Rhodane
