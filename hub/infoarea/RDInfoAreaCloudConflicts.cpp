// The cloud state of one package: a material or document whose cloud copy was lost is detached (a
// material uploaded again), one whose copies collided keeps its local state as a new package while the
// cloud state comes back into its own folder; and a document's synchronisation is switched on or off.
#include <initializer_list>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ui/ZTJobManagementBaseController.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/StorageFolders.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "hub/infoarea/RDInfoAreaConfig.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/services/RDCatalogInUse.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kLostQuestion = 0x16009D, kCollisionQuestion = 0x16009E, kNameTooLongAlert = 0x1600B7;
// A synchronised document's main data name and the temporary folder's path, with one separator, stay
// within this many units.
constexpr int32_t kCloudPathLimit = 230;
constexpr int32_t kTemporaryFolderKind = 5;
enum : int32_t { kCloudSyncOff = 0, kCloudSyncOn = 1 };
enum : int32_t { kNoCloudError = 0 };

bool AgreedFirst(uint32_t id) {
    try {
        return (ShowResourceAlert(id, kAlertYesNo, 3, 0, GetHubModule()) & 0xFF) == kAlertResultYes;
    } catch (...) {
        return false;
    }
}


// The package's cloud record emptied of its content, the file list kept.
bool ClearCloudRecord(ZTCatalogData& catalog) {
    SCatalogCloudInfo cloud;
    if (!catalog.TryReadCloudInfo(cloud)) return false;
    // A record without a file list keeps none.
    if (catalog.ReadCloudFiles(cloud.files) != 1) cloud.files.clear();
    ClearCloudInfo(cloud, false);
    return catalog.WriteCloudInfoWithFiles(cloud) == 1;
}

bool AgreedOk(uint32_t id) {
    return (ShowResourceAlert(id, kAlertOkCancel, 3, 0, GetHubModule()) & 0xFF) == kAlertResultOk;
}

// The document's data and metadata files copied into a fresh sibling of its data folder (out), at the
// same places: the copy's own, which the download of the old document then leaves alone.
void CopyDocumentData(ZTString& out, const ZTCatalogData& old, const ZTString& dataFolder) {
    MakeUniqueSiblingPath(out, dataFolder);
    CreateFolderTree(out);
    auto refs = std::make_shared<ZTStringList>();
    for (int32_t kind : {0, 3})
        if (old.CollectFileRefsInTree(refs, nullptr, kind) == 0) throw ZTException(2, __FILE__, __LINE__, "references");
    for (const auto& ref : *refs) {
        if (!ref) continue;
        ZTString from, to, parent;
        ResolveRelativePathInside(from, *ref, dataFolder);
        if (!PathExists(from) || IsFolder(from)) continue;
        ResolveRelativePathInside(to, *ref, out);
        GetParentPath(parent, to);
        if (!PathExists(parent)) CreateFolderTree(parent);
        CopyFileByEvent(to, from);
    }
}

// The highest folder that making folder creates, removed again when the copy made there fails half way.
ZTString FirstMissingFolder(const ZTString& folder) {
    ZTString made;
    for (ZTString at = folder; !IsEmpty(at) && !PathExists(at);) {
        made = at;
        ZTString parent;
        GetParentPath(parent, at);
        if (parent.GetView() == at.GetView()) break;
        at = parent;
    }
    return made;
}

// A half-made copy's folders removed: none of it is left to pass for a package.
void RemoveHalfMade(std::initializer_list<const ZTString*> halves) noexcept {
    for (const ZTString* half : halves) {
        try {
            if (IsEmpty(*half) || !PathExists(*half)) continue;
            ZTCatalogData::DeleteFolderTree(*half);
        } catch (...) {
            // What could not be removed stays; the old package is untouched either way.
        }
    }
}

// The local version of a colliding document kept as a new document beside the old one; the half-made
// copy's folders go when a step fails. False on failure.
bool KeepLocalDocumentCopy(ZTDocumentManager& manager, ZTCatalogData& old) {
    ZTString copyUuid, folder;
    ZTUuid().ToString(copyUuid);
    PickDocumentFolder(folder);
    AppendPath(folder, copyUuid);
    const ZTString made = FirstMissingFolder(folder);
    ZTString dataCopy;
    try {
        CreateFolderTree(folder);
        ZTString oldFolder, documentFolder;
        old.GetBaseFolder(oldFolder);
        // The whole package with its files, before the download that follows replaces the old one's.
        if (!old.CopyPackageInto(folder) || !CopyCatalogFiles(folder, oldFolder))
            throw ZTException(2, __FILE__, __LINE__, "no package copied");
        auto copy = OpenCatalogData(folder, 1, ZTString());
        if (!copy) throw ZTException(2, __FILE__, __LINE__, "copy unreadable");
        copy->ResetCatalogIdentity();
        // A document's catalog has no information list to pack; it is saved in the form it was read.
        if (!copy->SetCatalogUuid(copyUuid) || !copy->Save()) throw ZTException(2, __FILE__, __LINE__, "copy not saved");
        if (old.ReadDocumentFolder(documentFolder)) {
            CopyDocumentData(dataCopy, old, documentFolder);
            copy->WriteDocumentFolder(dataCopy);
        }
        if (copy->HasCloudInfo() && (!ClearCloudRecord(*copy) || !copy->Save()))
            throw ZTException(2, __FILE__, __LINE__, "cloud record");
        WriteCloudSyncAlreadyMarker(folder);
        SCatalogInfo info;
        ZTString dataPath;
        if (!InitCatalogInfo(info) || !copy->ReadCatalogInfo(info, ZTString()))
            throw ZTException(2, __FILE__, __LINE__, "copy information");
        copy->GetMainDataPath(dataPath);
        const auto model = manager.AddDocument(folder, dataPath, info, true, 1, false, true, false, false, true);
        if (!model) throw ZTException(2, __FILE__, __LINE__, "copy not registered");
        // The copy is kept; a switch the catalog did not take is the user's to hear of.
        if (!manager.SetCloudSync(*model, kCloudSyncOff, true, true)) TellCatalogInUse();
        return true;
    } catch (...) {
        // Any step that failed: the copy is given up whole.
        RemoveHalfMade({&made, &dataCopy});
        return false;
    }
}

// The local version of a colliding material (with its members) kept as a new material under a fresh
// uuid; the half-made copy goes when a step fails. False on failure.
bool KeepLocalMaterialCopy(ZTMaterialManager& manager, ZTCatalogData& catalog, const ZTString& path,
                           ZTString& copyUuid) {
    ZTString folder;
    ZTUuid().ToString(copyUuid);
    PickMaterialFolder(folder, ZTString());
    AppendPath(folder, copyUuid);
    const ZTString made = FirstMissingFolder(folder);
    try {
        if (!PathExists(folder)) CreateFolderTree(folder);
        // The whole local version, its files included, before the download replaces them in the package.
        if (!catalog.CopyPackageInto(folder) || !CopyCatalogFiles(folder, path))
            throw ZTException(2, __FILE__, __LINE__, "no package copied");
        auto copy = OpenCatalogData(folder, 1, ZTString());
        if (!copy) throw ZTException(2, __FILE__, __LINE__, "copy unreadable");
        copy->ResetCatalogIdentity();
        if (!copy->SetCatalogUuid(copyUuid) || !copy->SavePacked() || !ClearCloudRecord(*copy) || !copy->SavePacked())
            throw ZTException(2, __FILE__, __LINE__, "copy not saved");
        DecrementCloudSyncAlready(folder);
        SCatalogInfo copyInfo;
        if (!InitCatalogInfo(copyInfo) || !copy->ReadCatalogInfo(copyInfo, ZTString()))
            throw ZTException(2, __FILE__, __LINE__, "copy information");
        if (!manager.AddMaterial(folder, copyInfo, 1, copy->IsTypeCatalog() ? 1 : 0, 0, 1, 0, 0, 1))
            throw ZTException(2, __FILE__, __LINE__, "copy not registered");
        if (copy->IsTypeCatalog()) {
            auto items = std::make_shared<ZTStringList>();
            copy->ListItemFolders(items, 0);
            for (const auto& item : *items) {
                SCatalogInfo itemInfo;
                if (!item || !InitCatalogInfo(itemInfo) || !copy->ReadCatalogInfo(itemInfo, *item)) break;
                if (!manager.AddMaterial(folder, itemInfo, 1, 1, 1, 0, 0, 0, 1)) break;
            }
        }
        return true;
    } catch (...) {
        // Any step that failed (the last, the registration, made no row): the copy is given up whole.
        RemoveHalfMade({&made});
        return false;
    }
}

bool SignedIn(RDInfoAreaController& c) {
    ZTString token;
    return c.EnsureSignedIn(token);
}

} // namespace

int32_t RDInfoAreaController::ResolveMaterialCloudConflict() {
    try {
        if (!IsModuleSwitchOn() || !SignedIn(*this)) return 1;
        const auto progress = ZTProgress::Create(3, false);
        const auto materials = GetMaterialManageModel();
        const auto manager = materials ? materials->GetManager() : nullptr;
        const auto jobs = GetJobManagementController();
        if (!manager || !jobs || IsEmpty(workPath) || !PathExists(workPath)) return 0;
        const ZTString path = workPath;
        if (!jobs->CanAddJobFor(path, ZTString()) || CheckRunningEditMarker(path)) return 0;
        workCatalog = OpenCatalogData(path, 1, ZTString());
        if (!workCatalog || !workCatalog->IsVersionSupported(ZTString())) return 0;
        ZTCatalogData& catalog = *workCatalog;
        SCatalogInfo info;
        if (!InitCatalogInfo(info) || !catalog.ReadCatalogInfo(info, workUuid)) return 0;
        auto entry = manager->FindModel(path, workUuid);
        if (!entry) entry = manager->FindOrCreateModel(path, workUuid, 1, 0);
        const auto config = LoadAreaConfig();
        if (!entry || !config) return 0;
        const bool collection = catalog.IsTypeCatalog();
        const ZTString catalogUuid = PageText(info.catalogUuid);
        auto refreshWindow = [&] {
            if (!collection) return;
            if (auto feature = GetMaterialFeatureController(materialController)) {
                feature->ReloadCollectionList();
                feature->RefreshCollectionDetail(&catalogUuid, 1);
            }
        };

        if (HasCloudLostMarker(path)) {
            if (!AgreedFirst(kLostQuestion)) return 1;
            if (!ClearCloudRecord(catalog) || !catalog.Save()) return 0;
            StampCloudUpdate(path);
            DecrementCloudSyncAlready(path);
            bool stored = manager->SetCloudSyncError(*entry, kNoCloudError, 1, 1);
            if (collection) {
                auto items = std::make_shared<ZTStringList>();
                catalog.ListItemFolders(items, 0);
                for (const auto& item : *items) {
                    const auto member = item ? manager->FindOrCreateModel(path, *item, 1, 0) : nullptr;
                    if (!member) break;
                    stored = manager->SetCloudSyncError(*member, kNoCloudError, 1, 1) && stored;
                }
            }
            refreshWindow();
            // A repair the catalog did not take is sent nowhere.
            if (!stored) TellCatalogInUse();
            else if (config->useCloudSyncMaterial) jobs->AddCloudUploadJob(catalogUuid, 0);
            return 1;
        }

        if (!AgreedFirst(kCollisionQuestion)) return 1;
        ZTString copyUuid;
        if (!KeepLocalMaterialCopy(*manager, catalog, path, copyUuid)) return 0;
        refreshWindow();
        if (config->useCloudSyncMaterial) {
            jobs->AddCloudDownloadJob(catalogUuid, ZTString(), ZTString(), 0, 1, 0);
            jobs->AddCloudUploadJob(copyUuid, 0);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t RDInfoAreaController::ResolveDocumentCloudConflict(const ZTString& path,
                                                          const std::shared_ptr<ZTCatalogData>& catalog,
                                                          const std::shared_ptr<ZTJobManagementBaseController>& jobList) {
    try {
        if (!IsModuleSwitchOn()) return 1;
        if (IsAnyFamilyWindowAlive()) return 2;
        if (!SignedIn(*this)) return 0;
        const auto progress = ZTProgress::Create(3, false);
        const auto documents = GetDocumentManageModel();
        const auto manager = documents ? documents->GetManager() : nullptr;
        const auto jobs = jobList ? jobList->GetJobController() : nullptr;
        if (!manager || !jobs || !catalog || IsEmpty(path) || !PathExists(path)) return 0;
        if (!catalog->IsVersionSupported(ZTString()) || !jobs->CanAddJobFor(path, ZTString()) ||
            CheckRunningEditMarker(path))
            return 0;
        auto opened = OpenCatalogData(path, 1, ZTString());
        SCatalogInfo info;
        if (!opened || !InitCatalogInfo(info) || !opened->ReadCatalogInfo(info, ZTString())) return 0;
        const auto entry = manager->FindOrCreateModel(path, PageText(info.uuid), true, false);
        const auto config = LoadAreaConfig();
        if (!entry || !config) return 0;
        if (HasCloudLostMarker(path)) {
            if (!AgreedOk(kLostQuestion)) return 1;
            if (opened->HasCloudInfo() && (!ClearCloudRecord(*opened) || !opened->Save())) return 0;
            StampCloudUpdate(path);
            WriteCloudSyncAlreadyMarker(path);
            const bool cleared = manager->SetCloudSyncError(*entry, kNoCloudError, true, true);
            if (!manager->SetCloudSync(*entry, kCloudSyncOff, true, true) || !cleared) TellCatalogInUse();
            return 1;
        }
        if (!AgreedOk(kCollisionQuestion)) return 1;
        // Nothing kept is no repair: the collision stays for another try.
        if (!KeepLocalDocumentCopy(*manager, *opened)) return 0;
        if (config->useCloudSync && HasCloudSyncMarker(path))
            jobs->AddCloudDownloadJob(PageText(info.catalogUuid), ZTString(), ZTString(), 0, 1, 0);
        return 1;
    } catch (...) {
        // Whatever stopped the repair leaves the folder as the steps so far left it.
        return 0;
    }
}

int32_t RDInfoAreaController::ToggleDocumentCloudSync(const ZTString& path, const std::shared_ptr<ZTCatalogData>& catalog,
                                                      const std::shared_ptr<ZTJobManagementBaseController>& jobList) {
    try {
        if (!IsModuleSwitchOn()) return 1;
        const auto config = LoadAreaConfig();
        if (!config) return 0;
        if (!config->useCloudSync || IsEmpty(path) || !catalog) return 1;
        const auto documents = GetDocumentManageModel();
        const auto manager = documents ? documents->GetManager() : nullptr;
        const auto jobs = jobList ? jobList->GetJobController() : nullptr;
        if (!manager || !jobs) return 0;
        const bool on = !HasCloudSyncMarker(path);
        if (on) {
            // True names a data file whose title some system refuses.
            if (catalog->CheckFileNames()) return 3;
            if (!SignedIn(*this)) return 2;
        }
        const auto progress = ZTProgress::Create(3, false);
        if (!PathExists(path) || !catalog->IsVersionSupported(ZTString())) return 0;
        auto opened = OpenCatalogData(path, 1, ZTString());
        if (!opened) return 0;
        if (!opened->IsWritable()) return 1;
        SCatalogInfo info;
        if (!InitCatalogInfo(info) || !opened->ReadCatalogInfo(info, ZTString())) return 0;
        const auto entry = manager->FindOrCreateModel(path, PageText(info.uuid), true, false);
        if (!entry) return 0;
        const ZTString catalogUuid = PageText(info.catalogUuid);

        if (!on) {
            if (HasCloudLostMarker(path)) return 4;
            if (HasCloudCollisionMarker(path)) return 5;
            if (!manager->SetCloudSync(*entry, kCloudSyncOff, true, true)) {
                TellCatalogInUse();
                return 1;
            }
            StampCloudUpdate(path);
            if (HasCloudHuskMarker(path)) {
                // A husk leaves the catalog with its sync; one whose rows the catalog keeps stays on its page.
                if (!manager->RemoveDocument(path, PageText(info.uuid), true, true, 1, false)) {
                    TellCatalogInUse();
                    return 1;
                }
                ResetWorkContext();
                pageMode = 0;
                ShowPageKind(kPageDocuments);
            }
            return 1;
        }
        ZTString data, name, temporary;
        opened->GetMainDataPath(data);
        if (IsEmpty(data)) return 7;
        GetFileName(name, data);
        GetSpecialFolderPath(temporary, kTemporaryFolderKind);
        if (name.GetLength() + temporary.GetLength() + 1 > kCloudPathLimit) {
            try {
                ShowResourceAlert(kNameTooLongAlert, kAlertOk, 4, 0, GetHubModule(),
                                  int32_t(kCloudPathLimit - 1 - temporary.GetLength()));
            } catch (...) {
                // Without the hub's package the refusal is only answered.
            }
            return 6;
        }
        if (!manager->SetCloudSync(*entry, kCloudSyncOn, true, true)) {
            // Nothing switched on: nothing to send either.
            TellCatalogInUse();
            return 1;
        }
        jobs->AddCloudDownloadJob(catalogUuid, ZTString(), ZTString(), 0, 0, 0);
        jobs->AddCloudUploadJob(catalogUuid, 0);
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
