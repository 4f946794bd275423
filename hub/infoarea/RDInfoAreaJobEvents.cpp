// The background jobs' questions and notices on the UI thread: the job controller carries each event here
// and the job reads the answers once the handler returned. The handler never waits for a job. The saved
// password it hands out is neither logged nor kept.
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/jobs/CloudDownloadJob.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/EnvBackupJob.h"
#include "framework/library/jobs/MaterialJobs.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/settings/ZTStartupServices.h"
#include "framework/ui/view/ZTView.h"
#include "hub/documents/RDSiblingSettings.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/materials/RDMaterialFeatureController.h"
#include "hub/services/RDDigest.h"
#include "hub/services/RDSavedLogin.h"

namespace Zantor::Rhodane {

ZTIdentifier LocalCatalogRemovedEvent;
ZTIdentifier OpenInApplicationEvent;
ZTIdentifier OpenAppFileParam;
ZTIdentifier OpenAppUuidParam;
ZTIdentifier FanzinePageReloadEvent;
ZTIdentifier MaterialPageRefreshEvent;
ZTIdentifier MaterialDetailRefreshEvent;
ZTIdentifier MaterialCollectionCommandEvent;
ZTIdentifier MaterialDetailModelEvent;
ZTIdentifier MaterialModelParam;

namespace {

// A path from a drive or share root; another would be taken from wherever the process stands.
bool HasRoot(const ZTString& path) {
    try {
        ZTString root;
        GetRootPath(root, path);
        return true;
    } catch (const ZTException&) {
        return false;
    }
}

constexpr int32_t kFanzinePageKind = 8;

// The job-side kinds the handler serves, in the order it compares them.
const std::vector<const ZTIdentifier*>& JobEventKinds() {
    static const std::vector<const ZTIdentifier*> kinds{
        &CatalogOfCatalogsUpdatedEvent, &CatalogOfCatalogsAddedEvent, &LocalCatalogRemovedEvent,
        &MaterialPageRefreshEvent,      &JobListChangedEvent,         &JobEndedEvent,
        &OpenInApplicationEvent,        &DownloadFollowUpEvent,       &MaterialDetailRefreshEvent,
        &MaterialCollectionCommandEvent, &MaterialDetailModelEvent,   &FanzinePageReloadEvent,
        &kEnvBackupMachineIdEvent,
        &kEnvBackupSettingsFilesEvent,  &kEnvBackupPlacementFilesEvent, &kEnvBackupFinishedEvent,
        &SignInRequestEvent,            &CatalogChangedEvent};
    return kinds;
}

SCatalogLocation ReadCatalogLocation(const ZTEvent& event) {
    SCatalogLocation entry;
    const auto& p = event.GetParameters();
    p.GetStringValue(MaterialJobCatalogKey, entry.uuid);
    uint32_t contentId = 0;
    p.GetUIntValue(MaterialJobContentIdKey, contentId);
    entry.contentId = int32_t(contentId);
    p.GetStringValue(MaterialJobTitleKey, entry.label);
    return entry;
}

void AppendPaths(ZTStringList& out, const RDPathList& paths) {
    for (const auto& path : paths)
        if (path) out.push_back(std::make_shared<ZTString>(*path));
}

} // namespace

void RDInfoAreaController::ConnectJobEvents() {
    const auto jobs = GetJobManagementController();
    if (!jobs) return;
    const std::weak_ptr<ZTController> self = GetSelf();
    for (const ZTIdentifier* kind : JobEventKinds()) {
        ZTEventSlot slot([this](ZTEvent& event) { return HandleJobEvent(event); });
        slot.track_foreign(self);
        jobs->GetEventSender().ConnectKind(slot, kind->Get());
    }
}

uint32_t RDInfoAreaController::HandleJobEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    auto& p = event.GetParameters();
    if (kind == CatalogOfCatalogsUpdatedEvent || kind == CatalogOfCatalogsAddedEvent ||
        kind == LocalCatalogRemovedEvent) {
        KeepLocalCatalogEntry(ReadCatalogLocation(event), kind == CatalogOfCatalogsAddedEvent ? 1
                                                          : kind == LocalCatalogRemovedEvent   ? -1
                                                                                              : 0);
        WriteLocalCatalogList();
        return 1;
    }
    if (kind == MaterialPageRefreshEvent) {
        ReloadMaterialFeatureList();
        return 1;
    }
    if (kind == CatalogChangedEvent) {
        // A job registered a collection's members or marked them lost: what shows them reloads.
        ReloadMaterialFeatureList();
        ReloadMaterialViews();
        return 1;
    }
    if (kind == JobListChangedEvent) {
        ZTEvent changed(JobListChangedEvent.Get());
        SendEvent(changed);
        return 1;
    }
    if (kind == JobEndedEvent) {
        ZTString title;
        int32_t code = 0, completed = 0, jobKind = 0;
        p.GetStringValue(JobTitleKey, title);
        p.GetIntValue(JobEventCodeKey, code);
        p.GetIntValue(JobCompletedKey, completed);
        p.GetIntValue(JobKindKey, jobKind);
        ZTEvent message(JobEndedEvent.Get());
        auto& m = message.GetParameters();
        m.SetStringValue(JobTitleKey, title);
        m.SetIntValue(JobEventCodeKey, code);
        m.SetIntValue(JobCompletedKey, completed);
        m.SetIntValue(JobKindKey, jobKind);
        SendEvent(message);
        return 1;
    }
    if (kind == OpenInApplicationEvent) {
        ZTString file, uuid;
        p.GetStringValue(OpenAppFileParam, file);
        p.GetStringValue(OpenAppUuidParam, uuid);
        OpenInGulvane(file, uuid, ZTString("material_find"), false, true);
        return 1;
    }
    if (kind == DownloadFollowUpEvent) {
        ZTString folder, projectFile, name, word;
        p.GetStringValue(FollowUpFolderKey, folder);
        p.GetStringValue(FollowUpDataPathKey, projectFile);
        p.GetStringValue(FollowUpNameKey, name);
        p.GetStringValue(FollowUpWordKey, word);
        RunProjectOutput(projectFile, folder, name, word);
        return 1;
    }
    // The material window's refreshes leave the event to the sender's later handlers too.
    if (kind == MaterialDetailRefreshEvent || kind == MaterialCollectionCommandEvent ||
        kind == MaterialDetailModelEvent) {
        const auto feature = GetMaterialFeatureController(materialController);
        if (!feature) return 0;
        if (kind == MaterialDetailRefreshEvent) {
            feature->RefreshCollectionDetail(nullptr, 1);
        } else if (kind == MaterialCollectionCommandEvent) {
            feature->RunCollectionCommand();
        } else {
            std::shared_ptr<ZTMaterialModel> model;
            p.GetValue(MaterialModelParam.Get(), model);
            feature->ReloadCollectionList();
            feature->ShowCollectionOfMaterial(model);
        }
        return 0;
    }
    if (kind == FanzinePageReloadEvent) {
        if (pageMode == kFanzinePageKind) OpenProjectPage(kFanzinePageKind, 1, ZTString());
        return 0;
    }
    if (kind == kEnvBackupMachineIdEvent) {
        ZTString digest;
        GetMachineDigest(digest);
        p.SetStringValue(kEnvBackupTextParam, digest);
        return 1;
    }
    if (kind == kEnvBackupSettingsFilesEvent || kind == kEnvBackupPlacementFilesEvent) {
        int32_t index = -1;
        p.GetIntValue(kEnvBackupAppIndexParam, index);
        ZTStringList* list = event.GetPathListPointer(kEnvBackupPathListParam);
        RDPathList paths;
        ZTString folder;
        if (kind == kEnvBackupSettingsFilesEvent) {
            CollectSiblingSettingFiles(paths, folder, index);
        } else {
            GetSiblingSettingsRoot(folder);
            CollectSiblingPlacementFiles(paths, index);
        }
        if (list) AppendPaths(*list, paths);
        p.SetStringValue(kEnvBackupRootFolderParam, folder);
        return 1;
    }
    if (kind == kEnvBackupFinishedEvent) {
        RecordSettingsBackupTime();
        return 1;
    }
    if (kind == SignInRequestEvent) {
        ZTString loginId, password;
        uint32_t saved = 0;
        LoadSavedLogin(loginId, password, saved);
        p.SetStringValue(SignInAccountKey, loginId);
        p.SetStringValue(SignInPasswordKey, password);
        p.SetUnsignedValue(SignInNotSavedKey, saved ? 0 : 1);
        password.Clear();
        return 1;
    }
    return 0;
}

void RDInfoAreaController::RunProjectOutput(const ZTString& projectFile, const ZTString& projectFolder,
                                            const ZTString& name, const ZTString& kind) {
    const std::u16string_view k = kind.GetView();
    if (k == u"fanzine") {
        RequestVelmoraExport(projectFile);
    } else if (k == u"epub" || k == u"print" || k == u"kindle") {
        // The outputs go into the downloaded project's own folders; without one they would land in a
        // relative place.
        if (!HasRoot(projectFolder)) return;
        ZTString output, file;
        if (k == u"epub") {
            GetEpubDataFolder(output, projectFolder);
            file = ZTString("output.epub");
        } else if (k == u"kindle") {
            GetKindleDataFolder(output, projectFolder);
            file = ZTString("kindle.mobi");
        } else {
            GetPrintDataFolder(output, projectFolder);
            if (!MakePrintFileName(file, name)) return;
        }
        AppendPath(output, file);
        RequestVelmoraExportTo(output, projectFile);
    } else if (k == u"folder") {
        ZTString parent;
        GetParentPath(parent, projectFile);
        OpenWithShell(parent);
    } else {
        OpenFileInApplication(projectFile, kind, kind);
    }
}

} // namespace Zantor::Rhodane
