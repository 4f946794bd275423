// The application menu's catalog rebuilds and the document folder-tag remake. The rebuilds build the new
// catalog beside the old one (the old stays until the new one is complete); the folders that could not
// be registered go to an error file in the documents folder, and a failure to write that file still
// lets the user learn the outcome and see the page again.
#include <algorithm>
#include <climits>
#include <functional>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTShownPath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaMaintenance.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"
#include "win32compat/kernel/Files.h"

namespace Zantor::Rhodane {

namespace {

// The texts and differences of the two rebuilds.
struct SRebuildSide {
    uint32_t confirm, progressMessage, failed, done, doneWithErrors;
    const char* errorFile;
    // The material rebuild's window shows its busy display and closes before the outcome is shown.
    bool busyDisplay;
    bool releaseBeforeOutcome;
};

constexpr SRebuildSide kMaterialRebuild{0x100a6, 0x100a8, 0x100a7, 0x100a9, 0x100aa,
                                        "RemakeMaterialDB_Error.txt", true, true};
constexpr SRebuildSide kDocumentRebuild{0x100af, 0x100b1, 0x100b0, 0x100b2, 0x100b3,
                                        "RemakeDocumentDB_Error.txt", false, false};

constexpr uint32_t kRemakeDocumentFoldersQuestion = 0x100b4;
constexpr uint32_t kRemakeDocumentFoldersMessage = 0x100b6;
constexpr uint32_t kRemakeDocumentFoldersFailed = 0x100b5;
constexpr uint32_t kRemakeDocumentFoldersDone = 0x100b7;

constexpr int32_t kIconQuestion = 1, kIconFailure = 1, kIconDone = 2;

} // namespace

void ShowAtOnce(const std::shared_ptr<ZTProgress>& progress) {
    try {
        progress->SetState(ZTProgress::kWindow);
    } catch (const ZTException&) {
        // Without the progress window registry the rebuild runs with the wait cursor alone.
    }
}

namespace {

// The run of one rebuild worker: 1 when its walk ran to the end.
using RebuildWorker = std::function<int32_t(const std::shared_ptr<ZTProgress>&, const std::shared_ptr<ZTStringList>&)>;

void RunRebuild(RDInfoAreaController& controller, const SRebuildSide& side, bool haveManager,
                const RebuildWorker& worker, const std::function<void()>& showPage) {
    if (!ConfirmMaintenance(side.confirm, kIconQuestion)) return;
    if (!haveManager) return;
    const LibraryOperation operation;
    bool told = false;
    try {
        const auto busy = ZTProgress::Create(kBusyProgressMode, false);
        auto progress = ZTProgress::Create(kWindowProgressMode, false);
        ProgressSetMessage(progress, GetHubModuleText(side.progressMessage));
        if (side.busyDisplay) ProgressSetKind(progress, 1);
        ShowAtOnce(progress);
        controller.ResetWorkContext();
        controller.pageMode = 0;
        auto errors = std::make_shared<ZTStringList>();
        const int32_t result = worker(progress, errors);
        const bool stopped = ProgressIsStopRequested(progress);
        if (side.releaseBeforeOutcome) progress.reset();
        told = true;
        if (result != 1) {
            ShowMaintenanceFailure(side.failed, kIconFailure, stopped);
        } else if (errors->empty()) {
            ShowMaintenanceAlert(side.done, kIconDone);
        } else {
            try {
                WriteRebuildErrorFile(ZTString(side.errorFile), *errors);
            } catch (...) {
                // A folder or a locked file in its place: the outcome is still told and the page shown.
            }
            ShowMaintenanceAlert(side.doneWithErrors, kIconDone);
        }
    } catch (...) {
        // A failure inside the rebuild ends it with the old catalog in place; its progress window has
        // closed with its scope. The user learns the outcome as for a refused rebuild.
        if (!told) ShowMaintenanceAlert(side.failed, kIconFailure);
    }
    try {
        controller.pageFlag = 1;
        showPage();
    } catch (...) {
        // The page stays as it was; the alert has told the outcome.
    }
}

} // namespace

bool ConfirmMaintenance(uint32_t question, int32_t icon) {
    try {
        return (ShowResourceAlert(question, kAlertOkCancel, icon, 0, GetHubModule()) & 0xFF) != kAlertResultCancel;
    } catch (...) {
        // An alert that cannot be shown is no agreement.
        return false;
    }
}

void ShowMaintenanceAlert(uint32_t id, int32_t icon) {
    try {
        ShowResourceAlert(id, kAlertOk, icon, 0, GetHubModule());
    } catch (...) {
        // Without the hub's package there is nothing to say.
    }
}

void ShowMaintenanceFailure(uint32_t id, int32_t icon, bool stopped) {
    if (!stopped) ShowMaintenanceAlert(id, icon);
}

void ShowMaintenanceAlertNaming(uint32_t id, int32_t icon, const ZTString& path, int64_t count) {
    try {
        ZTString message, title;
        const int32_t shown = int32_t(std::min<int64_t>(count, INT32_MAX));
        ZTString::Format(message, GetHubModuleText(id), ZTStringFormatParameter(shown));
        message.Append(ZTString("\n"));
        message.Append(ShownPath(path));
        GetFrameworkText(ApplicationNameTextId.Get(), title);
        ShowAlert(message, title, kAlertOk, icon, 0);
    } catch (...) {
        // Without the hub's package there is nothing to say.
    }
}

void ShowUncarriedAlert(uint32_t id, int32_t icon, const w32c::UncarriedEntries& uncarried) {
    ShowMaintenanceAlertNaming(id, icon, ZTString(std::u16string_view(uncarried.first)),
                               int64_t(std::min<uint64_t>(uncarried.count, INT64_MAX)));
}

bool LeadsInto(const ZTString& path, const ZTString& folder) {
    if (IsEmpty(path) || IsEmpty(folder)) return false;
    // A name below the path stands inside exactly the place the path leads to.
    ZTString below = path;
    AppendPath(below, ZTString("x"));
    return IsPathInside(below, folder);
}

void WriteRebuildErrorFile(const ZTString& name, const ZTStringList& errors) {
    ZTString text;
    for (const auto& error : errors) {
        if (error) text.Append(*error);
        text.Append(ZTString("\r\n"));
    }
    ZTString path;
    GetSpecialFolderPath(path, kSpecialFolderDocumentsAlias);
    AppendPath(path, name);
    if (PathExists(path) && !IsFolder(path)) DeleteFile(path);
    ZTData bytes;
    StringToUTF8(bytes, text);
    ZTFileHandle file(path, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0);
    if (file.Write(bytes.GetBytes(), bytes.GetSize()) != bytes.GetSize() || !file.Close())
        throw ZTFileException(101, __FILE__, __LINE__, "the error file was not written", path);
}

void RDInfoAreaController::ShowMaterialPageAgain() {
    ShowPageKind(kPageMaterials);
    if (auto feature = GetMaterialFeatureController(materialController)) feature->UpdateControlStates();
}

void RDInfoAreaController::RebuildMaterialDatabase() {
    const auto model = GetMaterialManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    RunRebuild(
        *this, kMaterialRebuild, manager != nullptr,
        [this](const std::shared_ptr<ZTProgress>& progress, const std::shared_ptr<ZTStringList>& errors) {
            constexpr bool kNotify = true, kMayStop = true;
            return RebuildMaterialCatalog(progress, errors, kNotify, kMayStop);
        },
        [this] { ShowMaterialPageAgain(); });
}

void RDInfoAreaController::RebuildDocumentDatabase() {
    const auto model = GetDocumentManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    RunRebuild(
        *this, kDocumentRebuild, manager != nullptr,
        [this, manager](const std::shared_ptr<ZTProgress>& progress, const std::shared_ptr<ZTStringList>& errors) {
            const auto jobs = GetJobManagementController();
            return manager->RebuildCatalog(progress, errors, true, [&jobs](const ZTString& folder) {
                return jobs && jobs->IsJobWorkingIn(folder);
            });
        },
        [this] { ShowPageKind(kPageDocuments); });
}

void RDInfoAreaController::RemakeDocumentFolders() {
    if (!ConfirmMaintenance(kRemakeDocumentFoldersQuestion, kIconQuestion)) return;
    const auto model = GetDocumentManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return;
    const LibraryOperation operation;
    try {
        const auto busy = ZTProgress::Create(kBusyProgressMode, false);
        const auto progress = ZTProgress::Create(kWindowProgressMode, false);
        ProgressSetMessage(progress, GetHubModuleText(kRemakeDocumentFoldersMessage));
        ShowAtOnce(progress);
        ResetWorkContext();
        pageMode = 0;
        auto kinds = std::make_shared<ZTStringList>();
        ListSiblingDocumentKinds(*kinds);
        if (manager->RemakeFolderTags(manager, kinds, progress) == 1)
            ShowMaintenanceAlert(kRemakeDocumentFoldersDone, kIconDone);
        else
            ShowMaintenanceFailure(kRemakeDocumentFoldersFailed, kIconFailure, ProgressIsStopRequested(progress));
        pageFlag = 1;
        ShowPageKind(kPageDocuments);
    } catch (...) {
        // A database failure inside the remake ends the command; the store keeps what it held.
    }
}

void ListSiblingDocumentKinds(ZTStringList& out) {
    for (const char* kind : {"briselwork", "gulvanework", "gulvanecharacter", "gulvanebg", "gulvaneobject"})
        out.push_back(std::make_shared<ZTString>(kind));
}

} // namespace Zantor::Rhodane
