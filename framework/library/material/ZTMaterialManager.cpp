/*
 * Ties the shared catalog core to materials. A constant table gives the core the lock names, event
 * kinds and parameter keys of this side, and a traits struct tells the model registry how to
 * compare models. The methods here forward to the registry, guard the in-memory folder-tag tree
 * with its own mutex, and turn changes into events, sent at once or posted. Two readers fetch a
 * single material, one from the catalog's rows under the catalog lock and one from the package
 * folder itself, and both answer null on failure.
 */
#include "framework/library/material/ZTMaterialManager.h"

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialDragData.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTProcessWindowRegistry.h"

namespace Zantor {

ZTIdentifier MaterialsRemovedEvent;
ZTIdentifier MaterialAddedEvent;
ZTIdentifier MaterialsReloadEvent;
ZTIdentifier MaterialSetResetEvent;
ZTIdentifier FolderTagsRebuiltEvent;
ZTIdentifier ModelsReleasedEvent;
ZTIdentifier ModelsClearedEvent;
ZTIdentifier MaterialChangedEvent;
ZTIdentifier FolderTagTreeChangedEvent;
ZTIdentifier FolderTagContentsRemovedEvent;
ZTIdentifier CatalogWriteBeginEvent;
ZTIdentifier CatalogWriteEndEvent;
ZTIdentifier MaterialPathParameter;
ZTIdentifier MaterialUuidParameter;
ZTIdentifier ChangeMaskParameter;
ZTIdentifier RemovedFolderTagParameter;
ZTIdentifier ModelSerialsParameter;
ZTIdentifier StorageLocationsParameter;

namespace {

// Handed to the core by all three constructors. It holds the addresses of the identifiers, not
// their values, so filling it does not depend on the identifiers having been constructed first.
const SCatalogManagerSide kMaterialSide = {"ReadDBProcessLock",       "ReadFolderDBProcessLock", &CatalogWriteBeginEvent,
                                           &CatalogWriteEndEvent,     &MaterialDragAndDropDataKind,
                                           "MaterialDragAndDropData", &MaterialPathParameter,
                                           &MaterialUuidParameter,    &ChangeMaskParameter,
                                           "MaterialModifier",        "Path"};

} // namespace

ZTString SMaterialModelTraits::Path(ZTMaterialModel& model) { return CatalogModelText(model, &ZTMaterialModel::GetPath); }

ZTString SMaterialModelTraits::Uuid(ZTMaterialModel& model) { return CatalogModelText(model, &ZTMaterialModel::GetMaterialUuid); }

// The path of b is fetched once and serves both the early test and the full comparison.
bool SMaterialModelTraits::IsSame(ZTMaterialModel& a, ZTMaterialModel& b) {
    const ZTString pathB = Path(b);
    // Models of other folders (most of a bucket's) are told apart before their ids are copied.
    if (!IsSamePathText(Path(a), pathB)) return false;
    return IsSameEntry(a, pathB, b.GetCatalogIds());
}

// The folder decides first: entries with equal ids in two different folders are not the same. Only
// then are the uuid and the content id handed to the comparison shared with other catalogs.
bool SMaterialModelTraits::IsSameEntry(ZTMaterialModel& a, const ZTString& path, const SMaterialCatalogIds& ids) {
    const ZTString pathA = Path(a);
    if (!IsSamePathText(pathA, path)) return false;
    return IsSameCatalogEntry(pathA, path, a.GetCatalogIds(), ids, &SMaterialCatalogIds::materialUuid,
                              &SMaterialCatalogIds::materialContentId);
}

ZTMaterialManager::ZTMaterialManager(int32_t metadataFlag, const ZTString& catalogPath, const ZTString& folderTagPath,
                                     const ZTString& commonMaterialFolder, const ZTString& userMaterialFolder)
    : ZTCatalogManagerCore(kMaterialSide, catalogPath, folderTagPath),
      m_metadataFlag(metadataFlag),
      m_commonMaterialFolder(commonMaterialFolder),
      m_userMaterialFolder(userMaterialFolder) {}

// Leaves the metadata flag at 0 and both material folders empty, as does the next constructor. The
// core receives the function that yields the path here, not a path.
ZTMaterialManager::ZTMaterialManager() : ZTCatalogManagerCore(kMaterialSide, &GetMaterialFolderTagPath) {}

// Takes ownership of the lock; the caller's pointer is empty afterwards.
ZTMaterialManager::ZTMaterialManager(const ZTString& folderTagPath, std::unique_ptr<ZTInterProcessLock> folderTagLock)
    : ZTCatalogManagerCore(kMaterialSide, folderTagPath, std::move(folderTagLock)) {}

// Lets go of the models while the other members and the core still exist. Unlike ClearModels it
// sends no event.
ZTMaterialManager::~ZTMaterialManager() { m_registry.Clear(); }

int32_t ZTMaterialManager::OpenWritableSilently() { return m_connections.OpenWritable(true); }

// The copy is made under the lock, so a replacement by SetFolderTagTree cannot change the roots
// halfway through it. The getters that return a reference do not take this lock.
ZTFolderTagTrees ZTMaterialManager::GetFolderTagTree() {
    std::lock_guard<std::mutex> guard(m_treeLock);
    return m_folderTagRoots;
}

void ZTMaterialManager::SetFolderTagTree(const ZTFolderTagTrees& roots) {
    {
        std::lock_guard<std::mutex> guard(m_treeLock);
        m_folderTagRoots = roots;
    }
    // Built from the argument and outside the lock, so the mutex is held only for the assignment
    // and the conversion does not keep readers of the tree waiting.
    ZTFolderTagDBTrees stored;
    MaterialFolderTagDBTreesOf(stored, roots);
    m_treeOwner.SetStoredForm(std::move(stored));
}

void ZTMaterialManager::SendMaterialsReloadEvent() { SendPlain(MaterialsReloadEvent.Get()); }
void ZTMaterialManager::SendMaterialSetResetEvent() { SendPlain(MaterialSetResetEvent.Get()); }
void ZTMaterialManager::SendFolderTagsRebuiltEvent() { SendPlain(FolderTagsRebuiltEvent.Get()); }
void ZTMaterialManager::SendFolderTagTreeChangedEvent() { SendPlain(FolderTagTreeChangedEvent.Get()); }

// Sends nothing for a null model or when the package folder no longer exists at this moment.
void ZTMaterialManager::SendMaterialAddedEvent(const std::shared_ptr<ZTMaterialModel>& model) {
    if (!model || !PathExists(SMaterialModelTraits::Path(*model))) return;
    SendPlain(MaterialAddedEvent.Get());
}

// The path is read now, on the calling thread, and travels with the posted event, so that the
// folder's existence is checked by the posting side and not here.
void ZTMaterialManager::PostMaterialAddedEvent(const std::shared_ptr<ZTMaterialModel>& model) {
    if (model) PostWhileFolderExists(MaterialAddedEvent.Get(), SMaterialModelTraits::Path(*model));
}

void ZTMaterialManager::SendFolderTagContentsRemovedEvent(int32_t value) {
    SendIntEvent(FolderTagContentsRemovedEvent.Get(), RemovedFolderTagParameter.Get(), value);
}

// The event names the material by its path and uuid texts. The last argument is the only
// difference from the posting variant: false sends, true posts.
void ZTMaterialManager::SendMaterialChangedEvent(ZTMaterialModel& model, uint32_t mask) {
    SendModelChange(MaterialChangedEvent.Get(), SMaterialModelTraits::Path(model), SMaterialModelTraits::Uuid(model),
                    mask, false);
}

void ZTMaterialManager::PostMaterialChangedEvent(ZTMaterialModel& model, uint32_t mask) {
    SendModelChange(MaterialChangedEvent.Get(), SMaterialModelTraits::Path(model), SMaterialModelTraits::Uuid(model),
                    mask, true);
}

void ZTMaterialManager::AddModelToRegistry(const std::shared_ptr<ZTMaterialModel>& model) { m_registry.Add(model); }

void ZTMaterialManager::ReleaseModels(std::vector<std::shared_ptr<ZTMaterialModel>>& models) {
    ZTMaterialModelRegistry::SReleased released;
    // When the registry reports nothing released, no event goes out. Otherwise it follows the
    // release, and carries the serials and storage locations the registry gathered.
    if (!m_registry.Release(models, released)) return;
    ZTEvent event(ModelsReleasedEvent.Get());
    event.GetParameters().SetValue(ModelSerialsParameter.Get(), released.serials);
    event.GetParameters().SetValue(StorageLocationsParameter.Get(), released.locations);
    m_sender.Send(event);
}

void ZTMaterialManager::ClearModels() {
    // Cleared before the event, so that a receiver asking for a model already meets the emptied
    // registry.
    m_registry.Clear();
    SendPlain(ModelsClearedEvent.Get());
}

std::shared_ptr<ZTMaterialModel> ZTMaterialManager::FindModel(const ZTString& folder, const ZTString& materialUuid) {
    return LookupModel(folder, materialUuid);
}

std::shared_ptr<ZTMaterialModel> ZTMaterialManager::LookupModel(const ZTString& folder, const ZTString& materialUuid) {
    return m_registry.Find(folder, materialUuid);
}

std::shared_ptr<ZTMaterialModel> ZTMaterialManager::FindEqualModel(ZTMaterialModel& model) {
    return m_registry.FindEqual(model);
}

// The holder belongs to the caller, so a bucket lock placed in it outlasts this call and ends with
// the caller's object.
std::shared_ptr<SMaterialModelManage> ZTMaterialManager::FindModelPlace(ZTMaterialModel& model, int32_t& index,
                                                                        ZTMaterialBucketLock& holder) {
    return m_registry.FindPlace(model, index, holder);
}

void ZTMaterialManager::RemoveModelBucket(const std::shared_ptr<SMaterialModelManage>& bucket) {
    m_registry.RemoveBucket(bucket);
}

std::shared_ptr<ZTMaterialModel> ZTMaterialManager::GetModelAt(int32_t index) { return m_registry.GetAt(index); }

// The record made from the model is both the search key and the result. Null stands for a missing
// row and for any failure alike, such as an unreadable catalog, so it does not prove that the
// material has no row.
std::shared_ptr<ZTMaterialModifier> ZTMaterialManager::FindStoredRecord(ZTMaterialModel& model) {
    // Held from before the connection is fetched until the record is returned, so the lookup runs
    // entirely under the catalog lock.
    ZTAutoCriticalSection guard(m_connections.GetLock());
    try {
        std::shared_ptr<ZTMaterialModifier> record = model.MakeCatalogModifier();
        ZTMaterialModifierDB store;
        if (store.FindRecord(GetOpenConnection(), *record)) return record;
    } catch (...) {
    }
    return nullptr;
}

std::shared_ptr<ZTMaterialModel> ZTMaterialManager::ReadFolderRecord(const ZTString& folder,
                                                                     const ZTString& materialUuid) {
    try {
        ZTCatalogData data;
        // One folder is passed, hence the count of 1; an answer of 0 means the package did not
        // open.
        if (data.Open(&folder, 1, materialUuid) == 0) return nullptr;
        SCatalogInfo info;
        // The order matters: the info is initialised before it is read into, and the read is
        // skipped when the initialising fails.
        if (InitCatalogInfo(info) == 0 || data.ReadCatalogInfo(info, materialUuid) == 0) return nullptr;
        // The ids come from the info just read, not from the uuid argument. The model is not added
        // to the registry, so FindModel does not return it until someone registers it.
        return ZTMaterialModel::Create(folder, MakeMaterialCatalogIds(info));
    } catch (...) {
        return nullptr;
    }
}

// The message carries only its name, not the model. Taking the pointer by value keeps the model
// alive until the message has been sent, and the reference is dropped even when sending throws.
void PostRefreshMaterialMessage(std::shared_ptr<ZTMaterialModel> model) {
    try {
        SendToFamilyWindows(ZTString("RefreshMaterialMessage"));
    } catch (...) {
    }
    model.reset();
}

void PostRefreshFolderTagMessage() {
    try {
        SendToFamilyWindows(ZTString("RefreshFolderTagMessage"));
    } catch (...) {
    }
}

} // namespace Zantor
