// The material folder replaced by the contents of a material backup archive: the present folder goes to
// the recycle bin, the archive is unpacked into a fresh folder (regular files inside it only, never
// through a link), its folder-tag store becomes the live one and the catalog is rebuilt from the
// restored packages.
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/ZTFilesArchive.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaMaintenance.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kDialogTitle = 0x160078, kDialogFilter = 0x10087, kQuestion = 0x16007a;
constexpr uint32_t kUnpackMessage = 0x160079, kRestoreFailed = 0x16007b;
constexpr uint32_t kRebuildMessage = 0x100a8, kRebuildFailed = 0x100a7;
constexpr int32_t kIconQuestion = 3, kIconError = 5;
constexpr const char* kFolderTagStoreName = "MaterialFolderTag.mfta";

bool AskToReplace() {
    return (ShowResourceAlert(kQuestion, kAlertYesNo, kIconQuestion, 0, GetHubModule()) & 0xFF) == kAlertResultYes;
}

} // namespace

void RDInfoAreaController::RestoreMaterialBackup() {
    try {
        ZTString archive;
        int32_t filterIndex = 0;
        if (!RunOpenFileDialog(archive, filterIndex, ZTString(), GetHubModuleText(kDialogFilter), ZTString(), 0,
                               GetHubModuleText(kDialogTitle)))
            return;
        if (!AskToReplace()) return;
        const auto busy = ZTProgress::Create(kBusyProgressMode, false);
        ZTString materials;
        GetMaterialFolder(materials);
        if (PathExists(materials)) RecycleFolder(materials);
        CreateFolderTree(materials);
        if (!PathExists(materials) || !IsFolder(materials)) {
            ShowMaintenanceAlert(kRestoreFailed, kIconError);
            return;
        }
        auto unpack = ZTProgress::Create(kWindowProgressMode, false);
        ProgressSetMessage(unpack, GetHubModuleText(kUnpackMessage));
        const int32_t unpacked = ExtractFilesArchive(nullptr, materials, archive, unpack);
        if (unpacked == 0) {
            ShowMaintenanceAlert(kRestoreFailed, kIconError);
            return;
        }
        if (unpacked != 1) return;
        ZTString live, packed = materials;
        GetMaterialFolderTagPath(live);
        AppendPath(packed, ZTString(kFolderTagStoreName));
        // An archive without a store of its own leaves the live one as it is.
        if (PathExists(packed) && !IsFolder(packed)) {
            if (PathExists(live) && !IsFolder(live)) DeleteFile(live);
            CopyFileByEvent(live, packed);
            DeleteFile(packed);
        }
        unpack.reset();
        const auto model = GetMaterialManageModel();
        const auto manager = model ? model->GetManager() : nullptr;
        if (!manager) return;
        const auto rebuild = ZTProgress::Create(kWindowProgressMode, false);
        ProgressSetMessage(rebuild, GetHubModuleText(kRebuildMessage));
        if (RebuildMaterialCatalog(rebuild, nullptr, false) == 0) {
            ShowMaintenanceAlert(kRebuildFailed, kIconError);
            return;
        }
        pageFlag = 1;
        ShowPageKind(kPageMaterials);
        LoadMaterialFolderTags(manager);
        PostRefreshFolderTagMessage();
        ReloadMaterialFeatureList();
    } catch (...) {
        ShowMaintenanceAlert(kRestoreFailed, kIconError);
    }
}

} // namespace Zantor::Rhodane
