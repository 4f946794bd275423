// Catalog maintenance: the material packages waiting in the install folders registered, the material and
// document catalogs of an earlier layout brought up to date after a notice, and the material and document
// folders a data-folder change left in the old data folder moved to the recycle bin, with a notice of
// what went and what stayed.
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTShownPath.h"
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
#include "hub/infoarea/RDInfoAreaMaintenance.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kMaterialNotice = 0x16007C, kDocumentNotice = 0x16007D;
constexpr uint32_t kMaterialMessage = 0x160076, kDocumentMessage = 0x160077;
// The quit's notices: the old place's folders recycled, and those left where they are (each a heading
// the folders' paths follow).
constexpr uint32_t kRecycledNotice = 0x1600BE, kKeptNotice = 0x1600E3;
constexpr uint32_t kDataFolderName = 0x10085;
constexpr int32_t kIconInformation = 2;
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

// The default data folder as this build names it (the standard name its moves give a data folder too),
// or the family's older common one.
bool IsStandardDataFolder(const ZTString& path) {
    ZTString name;
    GetFileName(name, path);
    const ZTString standard = GetHubModuleText(kDataFolderName);
    return (!IsEmpty(standard) && ZTString::IsEqual(name, standard, kStringFoldCase)) ||
           ZTString::IsEqual(name, ZTString("QuilvaneCommon"), kStringFoldCase);
}

// A folder of the old place goes only when the move carried all of it (each entry as it stood before the
// copy: nothing written or changed at the old place since), and when it does not hold the data folder in use.
bool MayRecycleOldFolder(const ZTString& folder, const w32c::TreeRecord* carried, const ZTString& live) {
    if (!carried || LeadsInto(live, folder)) return false;
    return w32c::FindUncarriedEntries(folder.GetView(), w32c::kCarryWhole | w32c::kCarryArrived, true,
                                      w32c::ArrivedAsRecorded(*carried))
               .count == 0;
}

bool Recycled(const ZTString& folder) {
    try {
        RecycleFolder(folder);
        return !PathExists(folder);
    } catch (const ZTException&) {
        // The folder stays where it is, and the user is told so.
        return false;
    }
}

void AppendFolderLines(ZTString& text, uint32_t heading, const ZTStringList& folders) {
    if (folders.empty()) return;
    if (!IsEmpty(text)) text.Append(ZTString("\n\n"));
    text.Append(GetHubModuleText(heading));
    for (const auto& folder : folders) {
        text.Append(ZTString("\n"));
        if (folder) text.Append(ShownPath(*folder));
    }
}

// What the clean-up did, once it is done: the folders recycled and the folders left in place.
void TellOldFolders(const ZTStringList& recycled, const ZTStringList& kept) {
    ZTString text;
    AppendFolderLines(text, kRecycledNotice, recycled);
    AppendFolderLines(text, kKeptNotice, kept);
    if (IsEmpty(text)) return;
    try {
        ShowAlert(text, ZTString(), kAlertOk, kIconInformation, 0);
    } catch (...) {
        // Without a window the quit goes on untold.
    }
}

} // namespace

void RDInfoAreaController::InstallPendingMaterials() {
    const auto model = GetMaterialManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return;
    const LibraryOperation operation;
    int32_t recovered = kSharedInstallLeftNothing, reinstallRecovered = kSharedInstallLeftNothing;
    {
        SSharedInstallArguments arguments;
        arguments.manager = manager;
        arguments.migrated = IsMaterialCatalogNew() ? 1 : 0;
        arguments.progress = Progress(kInstallMessage);
        // The run holds the last reference to the progress: its window is gone before the lists reload.
        recovered = InstallSharedMaterials(std::move(arguments), &reinstallRecovered);
    }
    manager->SendMaterialsReloadEvent();
    ShowRecoveredSharedInstall(recovered, reinstallRecovered);
}

void RDInfoAreaController::MigrateMaterialCatalog() {
    const auto model = GetMaterialManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager || manager->IsCatalogCurrent() != 0) return;
    const LibraryOperation operation;
    Notice(kMaterialNotice);
    manager->UpgradeCatalog(Progress(kMaterialMessage));
    ReloadMaterialFeatureList();
}

void RDInfoAreaController::MigrateDocumentCatalog() {
    const auto model = GetDocumentManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager || manager->CheckCatalogColumns() != 0) return;
    const LibraryOperation operation;
    Notice(kDocumentNotice);
    manager->MigrateCatalog(Progress(kDocumentMessage));
    ReloadDocumentFeatureList();
}

int32_t RDInfoAreaController::RemoveOldCommonDataFolders(int32_t) {
    if (dataFolderMoveCount <= 0) return 1;
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (...) {
        config.reset();
    }
    currentConfig = config;
    if (!config) return 0;
    if (IsEmpty(config->oldDataFolderPath)) return 1;
    ZTStringList recycled, kept;
    {
        const auto busy = ZTProgress::Create(3, false);
        const bool standard = IsStandardDataFolder(config->oldDataFolderPath);
        for (const char* part : {"Material", "Document"}) {
            ZTString folder = config->oldDataFolderPath;
            AppendPath(folder, ZTString(part));
            const w32c::TreeRecord* carried = nullptr;
            for (const auto& [root, record] : carriedTrees)
                if (LeadsInto(root, folder) && LeadsInto(folder, root)) carried = record.get();
            try {
                if (!PathExists(folder) || !IsFolder(folder)) continue;
            } catch (const ZTException&) {
                continue;  // gone meanwhile
            }
            (standard && MayRecycleOldFolder(folder, carried, config->dataFolderPath) && Recycled(folder) ? recycled : kept)
                .push_back(std::make_shared<ZTString>(folder));
        }
    }
    TellOldFolders(recycled, kept);
    return 1;
}

} // namespace Zantor::Rhodane
