// The end of a whole library's cloud synchronisation: the user's cloud contents of its kinds deleted on
// the service, then every synchronised package made an ordinary local one again and every placeholder
// handed back to its catalog. A delete the service refuses stops before anything local changes, so
// that the local state never claims a reset the service did not make.
#include <span>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/jobs/CloudUploadJob.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudContentListing.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/browser/RDSignIn.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDCatalogInUse.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kResetMessage = 0x160074;
constexpr int32_t kBusyMode = 3, kMainMode = 1;
constexpr int32_t kIndeterminate = 1, kDeterminate = 0;
constexpr int32_t kErrorIcon = 5;
constexpr uint32_t kResetQuestion = 0x1600C8, kResetDone = 0x1600C9, kResetFailed = 0x1600CA;
constexpr int32_t kDoneIcon = 2;
constexpr int32_t kWarningIcon = 4;

ZTString Text(const ZTSharedText& text) { return text ? *text : ZTString(); }

// The busy progress and the main one, the latter's message set.
struct SResetProgress {
    std::shared_ptr<ZTProgress> busy = ZTProgress::Create(kBusyMode, false);
    std::shared_ptr<ZTProgress> main = ZTProgress::Create(kMainMode, false);
    SResetProgress() {
        ProgressSetMessage(main, GetHubModuleText(kResetMessage));
        ProgressSetKind(main, kIndeterminate);
        ProgressUpdate(main);
    }
    void Range(size_t count) {
        ProgressSetRange(main, int64_t(count));
        ProgressSetKind(main, kDeterminate);
    }
    void Step(int64_t number) {
        ProgressSetPosition(main, number);
        ProgressUpdate(main);
    }
};

constexpr const char* kMaterialKinds[] = {"material"};

void Tell(uint32_t id, int32_t icon) {
    try {
        ShowResourceAlert(id, kAlertOk, icon, 0, GetHubModule());
    } catch (...) {
        // Without the alert boxes or the hub's package there is nobody to tell.
    }
}

// Every content of the kinds deleted on the service; false at the first the service refuses, its message
// shown (the hub's own when it gave none).
bool DeleteCloudKinds(std::span<const char* const> kinds, const ZTString& token) {
    for (const char* kind : kinds) {
        ZTString message;
        if (DeleteCloudContent(message, ZTString(), ZTString(kind), token, false) == 1) continue;
        if (message.GetLength() == 0) {
            Tell(kResetFailed, kErrorIcon);
            return false;
        }
        try {
            ShowAlert(message, ZTString(), kAlertOk, kErrorIcon, 0);
        } catch (...) {
            // Without the alert boxes there is nobody to tell.
        }
        return false;
    }
    return true;
}

// The package's cloud record emptied (its file list kept), its update stamp renewed and its
// synchronisation counter lowered; false, with the stamp and the counter as they were, when the emptied
// record could not be written.
bool ClearPackageCloudState(ZTCatalogData& catalog, const ZTString& folder) {
    SCatalogCloudInfo record;
    if (catalog.ReadCloudInfoWithFiles(record) == 1) {
        ClearCloudInfo(record, false);
        if (catalog.WriteCloudInfoWithFiles(record) != 1) return false;
    }
    StampCloudUpdate(folder);
    DecrementCloudSyncAlready(folder);
    return true;
}

bool FindMaterialRow(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& catalogUuid, int32_t alias) {
    ZTMaterialSetAttribute attribute;
    attribute.SetCatalogUuid(&catalogUuid);
    attribute.SetMaterialAlias(alias);
    attribute.SetInCatalog(0);
    ZTMaterialEnumerator enumerator(manager);
    enumerator.SetAttribute(attribute);
    ZTMaterialModifier record(1);
    return enumerator.Next(record, true);
}

// False when the package keeps a cloud state the reset should have cleared; a package that cannot be
// read is left as it is.
bool ResetMaterialPackage(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& folder) {
    const std::shared_ptr<ZTCatalogData> catalog = OpenCatalogData(folder, 1, ZTString());
    SCatalogInfo info;
    if (!catalog || !InitCatalogInfo(info) || !catalog->ReadCatalogInfo(info, ZTString())) return true;
    const bool collection = catalog->IsTypeCatalog();
    const auto handBack = [&] {
        if (collection) RegisterMaterialWithMembers(manager, folder);
        else RegisterMaterialFolder(manager, folder);
    };
    if (HasCloudHuskMarker(folder)) {
        handBack();
        return true;
    }
    const ZTString catalogUuid = Text(info.catalogUuid);
    const bool aliasRow =
        !FindMaterialRow(manager, catalogUuid, collection ? 1 : 0) && FindMaterialRow(manager, catalogUuid, collection ? 201 : 200);
    const std::shared_ptr<ZTMaterialModel> model = manager->FindOrCreateModel(folder, Text(info.uuid), 1, 0);
    if (aliasRow) {
        handBack();
    } else {
        // A flag the catalog did not take, the root's or a member's, leaves the package its cloud state.
        bool stored = !model || manager->SetCloudSyncError(*model, 0, 1, 0);
        if (stored && collection) {
            auto members = std::make_shared<ZTStringList>();
            if (catalog->ListItemFolders(members, 0))
                for (const auto& member : *members) {
                    if (!member) continue;
                    const std::shared_ptr<ZTCatalogData> memberCatalog = OpenCatalogData(*member, 1, ZTString());
                    SCatalogInfo memberInfo;
                    if (!memberCatalog || !InitCatalogInfo(memberInfo) || !memberCatalog->ReadCatalogInfo(memberInfo, ZTString()))
                        continue;
                    if (auto memberModel = manager->FindOrCreateModel(*member, Text(memberInfo.uuid), 1, 0))
                        stored = manager->SetCloudSyncError(*memberModel, 0, 1, 0) && stored;
                }
        }
        if (!stored || !ClearPackageCloudState(*catalog, folder)) return false;
    }
    RemoveFromCatalogCloudUpdateList(catalogUuid);
    return true;
}

// As for a material package.
bool ResetDocumentPackage(const std::shared_ptr<ZTDocumentManager>& manager, const ZTString& folder) {
    const std::shared_ptr<ZTCatalogData> catalog = OpenCatalogData(folder, 1, ZTString());
    SCatalogInfo info;
    if (!catalog || !InitCatalogInfo(info) || !catalog->ReadCatalogInfo(info, ZTString())) return true;
    if (HasCloudHuskMarker(folder)) {
        UpdateDocumentFolder(manager, folder);
        return true;
    }
    if (const auto model = manager->FindOrCreateModel(folder, Text(info.uuid), true, false)) {
        if (!manager->SetCloudSync(*model, 0, true, false) || !manager->SetCloudSyncError(*model, 0, true, false) ||
            !ClearPackageCloudState(*catalog, folder))
            return false;
    }
    RemoveFromCatalogCloudUpdateList(Text(info.catalogUuid));
    return true;
}

// Every package, the next one after a package that fails; true when none kept the cloud state it had.
template <class Reset>
bool ResetEach(const ZTStringList& folders, SResetProgress& progress, Reset reset) {
    int64_t number = 0;
    bool all = true;
    for (const auto& folder : folders) {
        progress.Step(++number);
        if (!folder) continue;
        try {
            all = reset(*folder) && all;
        } catch (const ZTException&) {
            all = false;
        }
    }
    return all;
}

} // namespace

int32_t RDInfoAreaController::ConfirmCloudReset() {
    // The reset needs the service and a signed-in user: both before the question, which would else be
    // answered for nothing.
    if (TellWhenServiceUnreachable()) return 0;
    ZTString token, page;
    int32_t jumped = 0;
    if (EnsureLoggedIn(token, page, jumped) != 1 || jumped || token.GetLength() == 0) return 0;
    // The placeholders of both libraries: what the reset loses outright.
    int32_t cloudOnly = 0;
    ZTString root;
    GetMaterialFolder(root);
    auto materials = std::make_shared<ZTStringList>();
    ZTMaterialManager::CollectPackageFolders(root, materials, 0);
    GetNamedString(DocumentFolder.Get(), root);
    ZTStringList documents;
    ZTDocumentManager::CollectDocumentFolders(root, documents);
    documents.insert(documents.end(), materials->begin(), materials->end());
    for (const auto& folder : documents)
        if (folder && HasCloudHuskMarker(*folder)) ++cloudOnly;
    const uint32_t answer = ShowResourceAlert(kResetQuestion, kAlertYesNo, kWarningIcon, kAlertOptionNoDefault,
                                              GetHubModule(), cloudOnly);
    return (answer & 0xFF) == kAlertResultYes ? 1 : 0;
}

void RDInfoAreaController::TellCloudResetOutcome(int32_t materials, int32_t documents) {
    const int32_t outcome = materials == kCloudResetDone ? documents : materials;
    if (outcome == kCloudResetDone) Tell(kResetDone, kDoneIcon);
    else if (outcome != kCloudResetRefused && outcome != kCloudResetToldInUse) Tell(kResetFailed, kErrorIcon);
}

int32_t RDInfoAreaController::ResetCloudMaterials() {
    ZTString token, page;
    int32_t jumped = 0;
    if (EnsureLoggedIn(token, page, jumped) != 1 || jumped || token.GetLength() == 0) return kCloudResetFailed;
    SResetProgress progress;
    const auto model = GetMaterialManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return 0;
    try {
        ZTString root;
        GetMaterialFolder(root);
        auto folders = std::make_shared<ZTStringList>();
        ZTMaterialManager::CollectPackageFoldersWithProgress(root, folders, 0, progress.main);
        if (!DeleteCloudKinds(kMaterialKinds, token)) return kCloudResetRefused;
        if (folders->empty()) return 1;
        if (manager->OpenWritable() != 1) return 0;
        progress.Range(folders->size());
        const bool all = ResetEach(*folders, progress, [&](const ZTString& folder) {
            return IsInMaterialAliasFolder(folder) || ResetMaterialPackage(manager, folder);
        });
        const bool stored = manager->CloseWritable() == 1;
        manager->ClearModels();
        manager->SendMaterialsReloadEvent();
        if (!stored) {
            TellCatalogInUse();
            return kCloudResetToldInUse;
        }
        return all ? kCloudResetDone : kCloudResetFailed;
    } catch (const ZTException&) {
        return 0;
    }
}

int32_t RDInfoAreaController::ResetCloudDocuments() {
    ZTString token, page;
    int32_t jumped = 0;
    if (EnsureLoggedIn(token, page, jumped) != 1 || jumped || token.GetLength() == 0) return kCloudResetFailed;
    SResetProgress progress;
    const auto model = GetDocumentManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return 0;
    try {
        ZTString root;
        GetNamedString(DocumentFolder.Get(), root);
        ZTStringList folders;
        ZTDocumentManager::CollectDocumentFolders(root, folders, progress.main);
        if (!DeleteCloudKinds(kCloudDocumentContentTypes, token)) return kCloudResetRefused;
        bool all = true;
        if (!folders.empty()) {
            if (manager->OpenWritable() != 1) return 0;
            progress.Range(folders.size());
            all = ResetEach(folders, progress, [&](const ZTString& folder) { return ResetDocumentPackage(manager, folder); });
            if (manager->CloseWritable() != 1) {
                manager->ReleaseAllModels();
                manager->NotifyCatalogChanged();
                TellCatalogInUse();
                return kCloudResetToldInUse;
            }
        }
        bool removed = false;
        for (;;) {
            ZTDocumentSetAttribute attribute;
            attribute.SetAlias(201);
            ZTDocumentEnumerator enumerator(manager);
            enumerator.SetAttribute(attribute);
            ZTDocumentModifier record;
            if (enumerator.Next(record, true) != 1 || !manager->RemoveDocumentRows(record, true)) break;
            removed = true;
            ProgressUpdate(progress.main);
        }
        if (!folders.empty() || removed) {
            manager->ReleaseAllModels();
            manager->NotifyCatalogChanged();
        }
        return all ? kCloudResetDone : kCloudResetFailed;
    } catch (const ZTException&) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
