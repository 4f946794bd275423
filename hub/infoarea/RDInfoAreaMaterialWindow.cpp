// The dispatcher's branches of the material window: opening a material from its list (read-only or for
// editing), and the collection commands (create, fill, delete, refresh, update), the job question asked
// before materials are taken out, and the cloud synchronisation of one material. Each answers the called
// operation's refusals with the hub's alerts.
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaConfig.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/materials/RDMaterialCollectionDetailController.h"
#include "hub/materials/RDMaterialCollectionListController.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

// The page kind handed to OpenMaterialIndexPage, both for a plain opening and as the place an
// abandoned edit returns to.
constexpr int32_t kIndexPage = 2;
constexpr uint32_t kOpenFailedAlert = 0x160001, kInUseAlert = 0x160002, kEditedAlert = 0x160003,
                   kJobAlert = 0x160005, kUpdateFailedAlert = 0x160012, kVersionAlert = 0x160025,
                   kCreateFailedAlert = 0x16002f, kEmptyCatalogAlert = 0x16003e, kExpandQuestion = 0x16004b,
                   kExpandRefusedAlert = 0x16004c, kMemberLostAlert = 0x16009f, kMemberCollisionAlert = 0x1600a0,
                   kSyncOffAlert = 0x1600b8;

// The alerts of the collection additions' answers; 0 for none.
uint32_t AdditionAlert(int32_t answer) {
    // Answer 1 has no row because the caller treats it as success before looking here. The ids do
    // not follow the answers in order (10 gives 0x160038, 11 gives 0x160037) and 12 and 13 share
    // one alert, so an id cannot be computed from its answer.
    static const std::pair<int32_t, uint32_t> table[] = {
        {0, 0x160030},  {2, 0x160031},  {3, 0x160032},  {4, 0x160034},  {5, 0x160035},
        {6, 0x160033},  {7, 0x160005},  {8, 0x160002},  {9, 0x160036},  {10, 0x160038},
        {11, 0x160037}, {12, 0x160039}, {13, 0x160039}, {14, 0x16003a}, {15, 0x16003b}};
    for (const auto& [code, alert] : table)
        if (code == answer) return alert;
    return 0;
}

// The alert of a detail page's refusal for the material window; 0 for none.
uint32_t DetailAlert(int32_t answer) {
    // Answers outside these four give 0, which callers read as "show nothing"; 1 (page opened) and
    // 3 therefore stay silent.
    switch (answer) {
    case 0: return kOpenFailedAlert;
    case 2: return kInUseAlert;
    case 4: return kJobAlert;
    case 5: return kEditedAlert;
    default: return 0;
    }
}

void Tell(uint32_t id, int32_t icon) {
    try {
        ShowResourceAlert(id, kAlertOk, icon, 0, GetHubModule());
    } catch (...) {
        // Without the hub's package there is nothing to show.
    }
}

// Keeps only the low byte of the alert's answer, which is what the caller compares with
// kAlertResultYes. A failure to show the question comes back as 0 instead of an exception.
uint32_t Ask(uint32_t id) {
    try {
        return ShowResourceAlert(id, kAlertYesNo, 3, 0, GetHubModule()) & 0xFF;
    } catch (...) {
        return 0;
    }
}

// True says only that the parameter was read into out. A shared pointer can still be null, so
// callers that need the object test it as well.
template <class T>
bool Read(const ZTEvent& event, const ZTIdentifier& key, T& out) {
    return event.GetParameters().GetValue(key.Get(), out) != 0;
}


// Packages under either install folder are exempt from the cloud switch when opened or
// synchronised, and from the download before the job question.
bool IsInAnInstallFolder(const ZTString& path) {
    return IsInMaterialInstallFolder(path) || IsInMaterialInstall2Folder(path);
}

} // namespace

// Returns 0 only when the download of a member is not completed; every other way out, refusals
// included, returns 1. The work fields are read after BeginMaterialWork has accepted the material,
// so that call has to stay ahead of the checks.
uint32_t RDInfoAreaController::OpenMaterialFromWindow(ZTEvent& event) {
    if (!IsBrowserBridgeLoaded()) return 1;
    std::shared_ptr<ZTMaterialModel> material;
    if (!Read(event, kParamMaterialWindowModel, material) || !material) return 1;
    if (!BeginMaterialWork(*material)) {
        Tell(kOpenFailedAlert, 1);
        return 1;
    }
    if (workCatalog && !workCatalog->IsVersionSupported(ZTString())) {
        Tell(kVersionAlert, 1);
        return 1;
    }
    // One element inside a catalog of catalogs, as opposed to the package as a whole. A member
    // goes straight to its read-only detail page, anything else to the index page.
    const bool member = workCatalog && workCatalog->IsTypeCatalog() && !IsEmpty(workUuid);
    // Tested before any download or page opening, so a package in conflict is never opened here. A
    // member is only told about it, and the lost marker wins when both are present; a whole
    // package goes to conflict resolution.
    if (HasCloudCollisionMarker(workPath) || HasCloudLostMarker(workPath)) {
        if (member)
            Tell(HasCloudLostMarker(workPath) ? kMemberLostAlert : kMemberCollisionAlert, 2);
        else
            ResolveMaterialCloudConflict();
        return 1;
    }
    if (member) {
        if (!EnsureMaterialDownloaded(workPath, 1)) return 0;
        const int32_t answer = OpenMaterialDetailPage(0);
        // The work context survives only an opened page. Answer 3, for example, clears it without
        // an alert, while 2 clears it and shows kInUseAlert.
        if (answer != 1) ResetWorkContext();
        if (const uint32_t alert = DetailAlert(answer)) Tell(alert, 1);
        return 1;
    }
    const auto config = LoadAreaConfig();
    if (!config) return 1;
    // The sync-off alert needs all three: a husk marker, cloud sync switched off, and a path
    // outside the install folders. A husk with sync switched on still opens its index page.
    if (!HasCloudHuskMarker(workPath) || config->useCloudSyncMaterial || IsInAnInstallFolder(workPath)) {
        if (!OpenMaterialIndexPage(kIndexPage)) {
            ResetWorkContext();
            Tell(kOpenFailedAlert, 1);
        }
    } else {
        Tell(kSyncOffAlert, 2);
    }
    return 1;
}

// Serves two commands that differ in one step: kCmdMaterialListE first asks to detach the package
// from its cloud content. Once a material was read, nearly every refusal returns to the index
// page; the exception is answer 3 of the detail page.
uint32_t RDInfoAreaController::EditMaterialFromWindow(uint32_t id, ZTEvent& event) {
    std::shared_ptr<ZTMaterialModel> material;
    if (!Read(event, kParamMaterialWindowModel, material) || !material) return 1;
    if (!BeginMaterialWork(*material)) {
        Tell(kOpenFailedAlert, 1);
        OpenMaterialIndexPage(kIndexPage);
        return 1;
    }
    const bool catalogType = workCatalog && workCatalog->IsTypeCatalog();
    if (!EnsureMaterialDownloaded(workPath, catalogType ? 1 : 0)) {
        OpenMaterialIndexPage(kIndexPage);
        return 0;
    }
    // A catalog of catalogs needs at least one member folder before it can be edited. A listing
    // that fails returns to the index page silently, whereas an empty list is explained with an
    // alert.
    if (catalogType) {
        auto items = std::make_shared<ZTStringList>();
        if (!workCatalog->ListItemFolders(items, 1)) {
            OpenMaterialIndexPage(kIndexPage);
            return 1;
        }
        if (items->empty()) {
            Tell(kEmptyCatalogAlert, 1);
            OpenMaterialIndexPage(kIndexPage);
            return 1;
        }
    }
    // Asked before DetachFromCloudContent, so any answer but yes leaves the package as it is.
    if (id == kCmdMaterialListE) {
        if (Ask(kExpandQuestion) != kAlertResultYes) {
            OpenMaterialIndexPage(kIndexPage);
            return 1;
        }
        // 0 and 2 are failures with their own alerts and kDetachStopped is silent; any other value
        // goes on to the editing page.
        const int32_t expanded = DetachFromCloudContent();
        if (expanded == 0 || expanded == 2 || expanded == kDetachStopped) {
            // Stopped as the hub closes, the package stays as it was and nothing is told.
            if (expanded != kDetachStopped) Tell(expanded == 0 ? kOpenFailedAlert : kExpandRefusedAlert, 1);
            OpenMaterialIndexPage(kIndexPage);
            return 1;
        }
    }
    const int32_t answer = OpenMaterialDetailPage(1);
    // Answer 3 clears the work context but shows neither an alert nor the index page, unlike the
    // refusals below.
    if (answer == 3) {
        ResetWorkContext();
    } else if (const uint32_t alert = DetailAlert(answer)) {
        Tell(alert, 1);
        OpenMaterialIndexPage(kIndexPage);
    }
    return 1;
}

// The answer travels in ParamJobFreeResult: 1 when a job can be added, 2 when the package was not
// downloaded, 0 otherwise. The return value is separate: 1 only when there is no job controller.
uint32_t RDInfoAreaController::AnswerJobFreeQuestion(ZTEvent& event) {
    ZTString path;
    event.GetParameters().GetStringValue(ParamMaterialPath, path);
    // Written at once: every stop below leaves the answer "a job is present".
    event.GetParameters().SetIntValue(ParamJobFreeResult, 0);
    const auto jobs = GetJobManagementController();
    if (!jobs) return 1;
    if (!IsInAnInstallFolder(path) && !EnsureMaterialDownloaded(path, 0)) {
        event.GetParameters().SetIntValue(ParamJobFreeResult, 2);
        return 0;
    }
    if (jobs->CanAddJobFor(path, ZTString())) event.GetParameters().SetIntValue(ParamJobFreeResult, 1);
    return 0;
}

// The context is cleared before the answer is examined, so success and refusal both leave no work
// item behind.
uint32_t RDInfoAreaController::UpdateCollectionFromWindow(ZTEvent& event) {
    std::shared_ptr<ZTMaterialModel> collection;
    Read(event, kParamCollectionToUpdate, collection);
    if (collection) BeginMaterialWork(*collection);
    const int32_t answer = UpdateWorkPackageFromCloud(ZTString(), 0, false, 1);
    ResetWorkContext();
    // These codes are not those of DetailAlert: here 3 is the job alert and 4 the in-use alert,
    // while there 4 is the job alert and 2 the in-use one. The two mappings cannot be merged.
    switch (answer) {
    case 0: Tell(kUpdateFailedAlert, 1); return 1;
    case 3: Tell(kJobAlert, 1); return 1;
    case 4: Tell(kInUseAlert, 1); return 1;
    case 5: Tell(kEditedAlert, 1); return 1;
    case 1:
        if (auto feature = GetMaterialFeatureController(materialController)) {
            feature->ReloadCollectionList();
            const ZTString none;
            feature->RefreshCollectionDetail(&none, 1);
        }
        return 0;
    default: return 0;
    }
}

// The material comes from one of two places: the cloud mark command gives a list item id looked up
// in the set model, the download command carries the model itself.
uint32_t RDInfoAreaController::SyncMaterialFromWindow(uint32_t id, ZTEvent& event) {
    std::shared_ptr<ZTMaterialModel> material;
    if (id == kCmdMaterialListCloudMark) {
        int64_t item = 0;
        if (!event.GetParameters().GetInt64Value(kParamListItemId.Get(), item)) return 1;
        if (auto feature = GetMaterialFeatureController(materialController))
            if (const auto set = feature->GetSetModel()) {
                const int32_t index = set->IndexOf(int32_t(item));
                // An id no longer in the set gives a negative index; material then stays null and
                // the check after both branches ends the command.
                if (index >= 0) material = set->GetEntry(index);
            }
    } else {
        // An absent parameter returns 0, while one that is present without a usable model returns
        // 1.
        if (!event.GetParameters().Contains(ParamCollectionMaterial.Get())) return 0;
        Read(event, ParamCollectionMaterial, material);
        if (!material) return 1;
    }
    if (!material) return 1;
    ZTString path;
    material->GetPath(path);
    const auto catalog = OpenCatalogData(path, 1, ZTString());
    const auto config = LoadAreaConfig();
    if (!config) return 1;
    const bool installed = IsInAnInstallFolder(path);
    // With sync switched off only installed materials get past this point.
    if (!config->useCloudSyncMaterial && !installed) {
        Tell(kSyncOffAlert, 2);
        return 1;
    }
    // The download is queued first, and the upload only if that answered 1. Installed materials
    // are downloaded but never uploaded from here.
    if (QueueCloudDownload(path, catalog, jobListController) == 1 && !installed)
        QueueCloudUpload(path, catalog, jobListController);
    return 1;
}

// The return value says whether the id belongs to this group; result carries the command's own
// answer and is 0 unless a branch sets it.
bool RDInfoAreaController::HandleMaterialWindowCommand(uint32_t id, ZTEvent& event, uint32_t& result) {
    result = 0;
    if (id == kCmdMaterialListA) {
        result = OpenMaterialFromWindow(event);
        return true;
    }
    if (id == kCmdMaterialListD || id == kCmdMaterialListE) {
        result = EditMaterialFromWindow(id, event);
        return true;
    }
    if (id == kCmdCollectionCreate) {
        ZTString name;
        event.GetParameters().GetStringValue(ParamCollectionName, name);
        // A failed creation is reported by the alert alone; result is 1 either way.
        if (!CreateMaterialCollection(name, 0)) Tell(kCreateFailedAlert, 1);
        result = 1;
        return true;
    }
    if (id == kCmdCollectionAddMaterials) {
        std::shared_ptr<ZTMaterialModifier> entry;
        std::shared_ptr<DropTextList> paths, uuids;
        // A missing parameter ends the command as handled with result 0, before the collection is
        // touched.
        if (!Read(event, ParamCollectionEntry, entry) || !Read(event, ParamCollectionDropList1, paths) ||
            !Read(event, ParamCollectionDropList2, uuids))
            return true;
        // Only answer 1 writes ParamCollectionAddResult. Answer 12, for example, leaves it
        // unwritten here and shows alert 0x160039, and result is still 1.
        const int32_t answer = AddMaterialsToCollection(entry, paths, uuids);
        if (answer == 1)
            event.GetParameters().SetUnsignedValue(ParamCollectionAddResult, 1);
        else if (const uint32_t alert = AdditionAlert(answer))
            Tell(alert, 1);
        result = 1;
        return true;
    }
    // This command and the removal below pass no answer back, so result stays 0.
    if (id == kCmdCollectionDelete) {
        DeleteMaterialCollection(event, id);
        return true;
    }
    if (id == kCmdCollectionItemsRemoved) {
        RefreshCollectionEntries(event);
        return true;
    }
    if (id == kCmdQueryMaterialJobFree) {
        result = AnswerJobFreeQuestion(event);
        return true;
    }
    if (id == kCmdUpdateCollection) {
        result = UpdateCollectionFromWindow(event);
        return true;
    }
    if (id == kCmdMaterialListCloudMark || id == kCmdCollectionDownload) {
        result = SyncMaterialFromWindow(id, event);
        return true;
    }
    return false;
}

} // namespace Zantor::Rhodane
