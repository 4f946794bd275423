// Catalog maintenance: the material packages waiting in the install folders registered, the material and
// document catalogs of an earlier layout brought up to date after a notice, and the material and document
// folders a data-folder change left in the old common data folder moved to the recycle bin.
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/SharedMaterialInstallation.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kMaterialNotice = 0x16007C, kDocumentNotice = 0x16007D;
constexpr uint32_t kMaterialMessage = 0x160076, kDocumentMessage = 0x160077;
constexpr uint32_t kRecycleAlert = 0x1600BE;
constexpr uint32_t kInstallMessage = 0x16006A;

void Notice(uint32_t id) {
    try {
        ShowAlert(GetHubModuleText(id), ZTString(), 1, 1, 0);
    } catch (...) {
        // Without the hub's package the upgrade goes on unannounced.
    }
}

std::shared_ptr<ZTProgress> Progress(uint32_t message) {
    auto progress = ZTProgress::Create(1, false);
    ProgressSetMessage(progress, GetHubModuleText(message));
    return progress;
}

} // namespace

void RDInfoAreaController::InstallPendingMaterials() {
    const auto model = GetMaterialManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return;
    {
        SSharedInstallArguments arguments;
        arguments.manager = manager;
        arguments.migrated = IsMaterialCatalogNew() ? 1 : 0;
        arguments.progress = Progress(kInstallMessage);
        // The run holds the last reference to the progress: its window is gone before the lists reload.
        InstallSharedMaterials(std::move(arguments));
    }
    manager->SendMaterialsReloadEvent();
}

void RDInfoAreaController::MigrateMaterialCatalog() {
    const auto model = GetMaterialManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager || manager->IsCatalogCurrent() != 0) return;
    Notice(kMaterialNotice);
    manager->UpgradeCatalog(Progress(kMaterialMessage));
    ReloadMaterialFeatureList();
}

void RDInfoAreaController::MigrateDocumentCatalog() {
    const auto model = GetDocumentManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager || manager->CheckCatalogColumns() != 0) return;
    Notice(kDocumentNotice);
    manager->MigrateCatalog(Progress(kDocumentMessage));
    ReloadDocumentFeatureList();
}

int32_t RDInfoAreaController::RemoveOldCommonDataFolders(int32_t) {
    if (dataFolderMoveCount <= 0) return 1;
    try {
        ShowResourceAlert(kRecycleAlert, 1, 2, 0, GetHubModule());
    } catch (...) {
        // The folders are handled without the notice.
    }
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (...) {
        config.reset();
    }
    currentConfig = config;
    if (!config) return 0;
    if (IsEmpty(config->oldDataFolderPath)) return 1;
    const auto busy = ZTProgress::Create(3, false);
    ZTString name;
    GetFileName(name, config->oldDataFolderPath);
    if (!ZTString::IsEqual(name, ZTString("QuilvaneCommon"), kStringFoldCase)) return 1;
    for (const char* part : {"Material", "Document"}) {
        ZTString folder = config->oldDataFolderPath;
        AppendPath(folder, ZTString(part));
        // A data folder moved into the old place's own folders goes nowhere with them.
        const ZTString& live = config->dataFolderPath;
        if (!IsEmpty(live) && (ResolvesToSamePath(live, folder) || IsPathInside(live, folder))) continue;
        try {
            if (PathExists(folder) && IsFolder(folder)) RecycleFolder(folder);
        } catch (...) {
            // A folder that cannot be recycled stays where it is.
        }
    }
    return 1;
}

} // namespace Zantor::Rhodane
