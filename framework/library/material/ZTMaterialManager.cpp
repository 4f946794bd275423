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

const char kCatalogLockName[] = "ReadDBProcessLock";
const char kFolderTagLockName[] = "ReadFolderDBProcessLock";

ZTString MaterialFolderTagPath() {
    ZTString path;
    try {
        GetMaterialFolderTagPath(path);
    } catch (...) {
        path.Clear();
    }
    return path;
}

std::shared_ptr<ZTInterProcessLock> MakeCatalogLock(const char* name) {
    try {
        return std::make_shared<ZTInterProcessLock>(ZTString(name));
    } catch (...) {
        return nullptr;
    }
}

const ZTString& CheckedCatalogPath(const ZTString& path) {
    if (IsRootPath(path)) throw ZTException(2, "", 0, "");
    return path;
}

bool SameText(const std::shared_ptr<ZTString>& a, const std::shared_ptr<ZTString>& b) {
    const std::u16string_view x = a ? a->GetView() : std::u16string_view(), y = b ? b->GetView() : std::u16string_view();
    return x == y;
}

} // namespace

ZTString SMaterialModelTraits::Path(ZTMaterialModel& model) {
    ZTString path;
    model.GetPath(path);
    return path;
}

ZTString SMaterialModelTraits::Uuid(ZTMaterialModel& model) {
    ZTString uuid;
    model.GetMaterialUuid(uuid);
    return uuid;
}

bool SMaterialModelTraits::IsSame(ZTMaterialModel& a, ZTMaterialModel& b) {
    const SMaterialCatalogIds x = a.GetCatalogIds(), y = b.GetCatalogIds();
    return IsSamePath(Path(a), Path(b)) && SameText(x.catalogUuid, y.catalogUuid) &&
           SameText(x.materialUuid, y.materialUuid) && x.catalogContentId == y.catalogContentId &&
           x.materialContentId == y.materialContentId;
}

ZTMaterialManager::ZTMaterialManager(int32_t metadataFlag, const ZTString& catalogPath, const ZTString& folderTagPath,
                                     const ZTString& commonMaterialFolder, const ZTString& userMaterialFolder)
    : m_metadataFlag(metadataFlag),
      m_connections(CheckedCatalogPath(catalogPath)),
      m_catalogPath(catalogPath),
      m_folderTagPath(folderTagPath),
      m_commonMaterialFolder(commonMaterialFolder),
      m_userMaterialFolder(userMaterialFolder) {
    m_connections.SetWriteNotices([this] { SendPlain(CatalogWriteBeginEvent.Get()); },
                                  [this] { SendPlain(CatalogWriteEndEvent.Get()); });
}

ZTMaterialManager::ZTMaterialManager()
    : ZTMaterialManager(MaterialFolderTagPath(), MakeFolderTagLock(ZTString(kFolderTagLockName))) {}

ZTMaterialManager::ZTMaterialManager(const ZTString& folderTagPath, std::unique_ptr<ZTInterProcessLock> folderTagLock)
    : m_connections(ZTString()),
      m_folderTagPath(folderTagPath),
      m_folderTags(std::make_unique<ZTFolderTagStore>(folderTagPath, std::move(folderTagLock))) {}

ZTMaterialManager::~ZTMaterialManager() { m_registry.Clear(); }

void ZTMaterialManager::Initialize() {
    m_connections.SetProcessLock(MakeCatalogLock(kCatalogLockName));
    m_folderTags = std::make_unique<ZTFolderTagStore>(m_folderTagPath, MakeFolderTagLock(ZTString(kFolderTagLockName)));
    if (!PathExists(m_catalogPath)) {
        if (OpenWritable()) CloseWritable();
    }
    try {
        const uint32_t kind = MaterialDragAndDropDataKind.Get();
        if (!IsRegisteredFormDataFormat(kind)) RegisterFormDataFormat(kind, ZTString("MaterialDragAndDropData"));
    } catch (...) {
        // Without the data-kind registry (no shell) materials are not dragged; the catalog still works.
    }
}

int32_t ZTMaterialManager::OpenReadOnly() { return m_connections.OpenReadOnly(); }
int32_t ZTMaterialManager::OpenWritable() { return m_connections.OpenWritable(false); }
int32_t ZTMaterialManager::OpenWritableSilently() { return m_connections.OpenWritable(true); }
void ZTMaterialManager::CloseReadOnly() { m_connections.CloseReadOnly(); }
int32_t ZTMaterialManager::CloseWritable() { return m_connections.CloseWritable(); }
int32_t ZTMaterialManager::IsReadOnlyOpen() { return m_connections.IsReadOnlyOpen(); }
int32_t ZTMaterialManager::IsWritableOpen() { return m_connections.IsWritableOpen(); }
ZTDB& ZTMaterialManager::GetOpenConnection() { return m_connections.GetOpenConnection(); }
ZTDB& ZTMaterialManager::GetWritableConnection() { return m_connections.GetWritableConnection(); }

int32_t ZTMaterialManager::LoadFolderTags(ZTFolderTagDBTrees& forest) {
    return m_folderTags ? m_folderTags->LoadFolderTags(forest) : 0;
}

void ZTMaterialManager::SaveFolderTags(const ZTFolderTagDBTrees& forest) {
    if (m_folderTags) m_folderTags->SaveFolderTags(forest);
}

ZTFolderTagTrees ZTMaterialManager::GetFolderTagTree() {
    std::lock_guard<std::mutex> guard(m_treeLock);
    return m_folderTagRoots;
}

void ZTMaterialManager::SetFolderTagTree(const ZTFolderTagTrees& roots) {
    {
        std::lock_guard<std::mutex> guard(m_treeLock);
        m_folderTagRoots = roots;
    }
    ZTFolderTagDBTrees stored;
    MaterialFolderTagDBTreesOf(stored, roots);
    m_treeOwner.SetStoredForm(std::move(stored));
}

bool ZTMaterialManager::UpdateFolderTags(bool create, const ZTFolderTagStoreUpdate& update) {
    return m_folderTags ? m_folderTags->UpdateFolderTags(create, update) : false;
}

boost::signals2::connection ZTMaterialManager::ConnectEvent(uint32_t kind, const ZTEventSlot& handler) {
    return m_sender.ConnectKind(handler, kind);
}

void ZTMaterialManager::SendPlain(uint32_t kind) {
    ZTEvent event(kind);
    m_sender.Send(event);
}

void ZTMaterialManager::SendMaterialsReloadEvent() { SendPlain(MaterialsReloadEvent.Get()); }
void ZTMaterialManager::SendMaterialSetResetEvent() { SendPlain(MaterialSetResetEvent.Get()); }
void ZTMaterialManager::SendFolderTagsRebuiltEvent() { SendPlain(FolderTagsRebuiltEvent.Get()); }
void ZTMaterialManager::SendFolderTagTreeChangedEvent() { SendPlain(FolderTagTreeChangedEvent.Get()); }

void ZTMaterialManager::SendMaterialAddedEvent(const std::shared_ptr<ZTMaterialModel>& model) {
    if (!model || !PathExists(SMaterialModelTraits::Path(*model))) return;
    SendPlain(MaterialAddedEvent.Get());
}

void ZTMaterialManager::PostMaterialAddedEvent(const std::shared_ptr<ZTMaterialModel>& model) {
    if (!model || !PathExists(SMaterialModelTraits::Path(*model))) return;
    m_sender.PostEvent(ZTEvent(MaterialAddedEvent.Get()));
}

void ZTMaterialManager::SendFolderTagContentsRemovedEvent(int32_t value) {
    ZTEvent event(FolderTagContentsRemovedEvent.Get());
    event.GetParameters().SetIntValue(RemovedFolderTagParameter.Get(), value);
    m_sender.Send(event);
}

void ZTMaterialManager::FillChanged(ZTEvent& event, ZTMaterialModel& model, uint32_t mask) {
    event.GetParameters().SetStringValue(MaterialPathParameter.Get(), SMaterialModelTraits::Path(model));
    event.GetParameters().SetStringValue(MaterialUuidParameter.Get(), SMaterialModelTraits::Uuid(model));
    event.GetParameters().SetUnsignedValue(ChangeMaskParameter.Get(), mask);
}

void ZTMaterialManager::SendMaterialChangedEvent(ZTMaterialModel& model, uint32_t mask) {
    ZTEvent event(MaterialChangedEvent.Get());
    FillChanged(event, model, mask);
    m_sender.Send(event);
}

void ZTMaterialManager::PostMaterialChangedEvent(ZTMaterialModel& model, uint32_t mask) {
    ZTEvent event(MaterialChangedEvent.Get());
    FillChanged(event, model, mask);
    m_sender.PostEvent(event);
}

void ZTMaterialManager::AddModelToRegistry(const std::shared_ptr<ZTMaterialModel>& model) { m_registry.Add(model); }

void ZTMaterialManager::ReleaseModels(std::vector<std::shared_ptr<ZTMaterialModel>>& models) {
    ZTMaterialModelRegistry::SReleased released;
    if (!m_registry.Release(models, released)) return;
    ZTEvent event(ModelsReleasedEvent.Get());
    event.GetParameters().SetValue(ModelSerialsParameter.Get(), released.serials);
    event.GetParameters().SetValue(StorageLocationsParameter.Get(), released.locations);
    m_sender.Send(event);
}

void ZTMaterialManager::ClearModels() {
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

std::shared_ptr<SMaterialModelManage> ZTMaterialManager::FindModelPlace(ZTMaterialModel& model, int32_t& index,
                                                                        ZTMaterialBucketLock& holder) {
    return m_registry.FindPlace(model, index, holder);
}

void ZTMaterialManager::RemoveModelBucket(const std::shared_ptr<SMaterialModelManage>& bucket) {
    m_registry.RemoveBucket(bucket);
}

std::shared_ptr<ZTMaterialModel> ZTMaterialManager::GetModelAt(int32_t index) { return m_registry.GetAt(index); }

std::shared_ptr<ZTMaterialModifier> ZTMaterialManager::FindStoredRecord(ZTMaterialModel& model) {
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
        if (data.Open(&folder, 1, materialUuid) == 0) return nullptr;
        SCatalogInfo info;
        if (InitCatalogInfo(info) == 0 || data.ReadCatalogInfo(info, materialUuid) == 0) return nullptr;
        return ZTMaterialModel::Create(folder, MakeMaterialCatalogIds(info));
    } catch (...) {
        return nullptr;
    }
}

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
