// The material library's reset to its initial arrangement and the remake of its folder tags, each after
// the user agreed, under a progress display, ending on the material page.
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SharedMaterialInstallation.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaMaintenance.h"
#include "hub/infoarea/RDProgressWatcher.h"
#include "hub/materials/RDOrphanFolderTags.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kInitializeQuestion = 0x100b8, kInitializeMessage = 0x100ba, kInitializeFailed = 0x100b9;
constexpr uint32_t kRemakeQuestion = 0x100ab, kRemakeMessage = 0x100ad, kRemakeFailed = 0x100ac, kRemakeDone = 0x100ae;
constexpr int32_t kIconQuestion = 1, kIconFailure = 1, kIconDone = 2;

// The folder remake leaves the 3D models' folder tags to their own tree.
constexpr const char* kRemadeKindLeftOut = "3dmodel";

std::shared_ptr<ZTMaterialManager> ManagerOf(const RDInfoAreaController& controller) {
    const auto model = controller.GetMaterialManageModel();
    return model ? model->GetManager() : nullptr;
}

} // namespace

void RDInfoAreaController::InitializeMaterials() {
    if (!ConfirmMaintenance(kInitializeQuestion, kIconQuestion)) return;
    const auto manager = ManagerOf(*this);
    if (!manager) return;
    const LibraryOperation operation;
    const auto busy = ZTProgress::Create(kBusyProgressMode, false);
    auto progress = ZTProgress::Create(kWindowProgressMode, false);
    ProgressSetMessage(progress, GetHubModuleText(kInitializeMessage));
    ResetWorkContext();
    pageMode = 0;
    bool done = false;
    int32_t recovered = kSharedInstallLeftNothing;
    ZTString inTheWay;
    try {
        done = ZTMaterialManager::ReinstallSharedMaterials(manager, progress, &recovered, &inTheWay) == 1;
    } catch (...) {
        // A file or database failure is a failed reset.
        done = false;
    }
    const bool stopped = ProgressIsStopRequested(progress);
    // What the reset put right of one cut short is told once its progress window is gone.
    progress.reset();
    ShowRecoveredSharedInstall(kSharedInstallLeftNothing, recovered);
    if (done) {
        // The marker asks the next start to remake the folder tags; a folder of that name is not ours.
        ZTString marker;
        GetNamedString(MaterialDBFolder.Get(), marker);
        AppendPath(marker, ZTString("changeFolderTag"));
        try {
            if (PathExists(marker) && !IsFolder(marker)) DeleteFile(marker);
        } catch (...) {
            // A marker that stays only repeats the remake at the next start.
        }
    } else {
        // A stop leaves the marker: the next start remakes the folder tags of what was reinstalled. What
        // stands at the reset's own names and refused it is named, as it refuses every reset until moved.
        if (!IsEmpty(inTheWay)) ShowMaintenanceAlertNaming(kInitializeFailed, kIconFailure, inTheWay);
        else ShowMaintenanceFailure(kInitializeFailed, kIconFailure, stopped);
    }
    ShowMaterialPageAgain();
}

void RDInfoAreaController::RemakeMaterialFolders() {
    if (!ConfirmMaintenance(kRemakeQuestion, kIconQuestion)) return;
    const auto manager = ManagerOf(*this);
    if (!manager) return;
    const LibraryOperation operation;
    try {
        const auto busy = ZTProgress::Create(kBusyProgressMode, false);
        auto progress = ZTProgress::Create(kWindowProgressMode, false);
        ProgressSetMessage(progress, GetHubModuleText(kRemakeMessage));
        RDProgressWatcher watcher;
        ResetWorkContext();
        pageMode = 0;
        auto kinds = std::make_shared<ZTStringList>();
        kinds->push_back(std::make_shared<ZTString>(kRemadeKindLeftOut));
        const int32_t remade = manager->RebuildFolderTagTree(manager, kinds, progress);
        const bool stopped = ProgressIsStopRequested(progress);
        progress.reset();
        watcher.WaitWhileBusy();
        if (remade == 0)
            ShowMaintenanceFailure(kRemakeFailed, kIconFailure, stopped);
        else
            ShowMaintenanceAlert(kRemakeDone, kIconDone);
        catalogRebuilt = 1;
        ShowMaterialPageAgain();
    } catch (...) {
        // A failure of the remake ends the command quietly; the tree keeps what it held.
    }
}

void RDInfoAreaController::PurgeOrphanFolderTags() {
    try {
        PurgeOrphanMaterialFolderTags(ManagerOf(*this));
    } catch (...) {
        // A catalog failure leaves the rows a later purge finds again.
    }
}

} // namespace Zantor::Rhodane
