// The family's applications started from the information area: a file opened in one of them, a 3D
// material opened in the 3D siblings with its edit marker, the project pages' launch buttons and project
// kind commands, and the launch itself behind the software-risk warnings.
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/platform/ProcessLaunchWin.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/infoarea/RDFamilyAppLaunch.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDAppLaunch.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDSoftwareRisks.h"
#include "hub/services/RDUsageStatistics.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kPackageJobAlert = 0x160005, kPackageInUseAlert = 0x160002, kSaveFailedAlert = 0x160008,
                   kGulvaneMissingAlert = 0x160047, kOstraneMissingAlert = 0x160048,
                   kOstraneTooOldAlert = 0x16004a, kVelmoraRcQuestion = 0x160049,
                   kDocumentDataMissingAlert = 0x160060, kRelinkQuestion = 0x1600ab;
constexpr uint32_t kAnswerOk = 1, kAnswerYes = 3;
constexpr int32_t kMaterialPageKind = 5;

SoftwareRiskConfirmation& Confirmation() {
    static SoftwareRiskConfirmation confirmation;
    return confirmation;
}

// The alert of a missing application, compared exactly as the identifiers are written.
uint32_t MissingApplicationAlert(const ZTString& appId) {
    const struct {
        const char* id;
        uint32_t alert;
    } table[] = {{"velmora15", 0x160045}, {"brisel15", 0x160046}, {"ostrane15", 0x160048}, {"gulvane15", 0x160047}};
    for (const auto& row : table)
        if (ZTString::IsEqual(appId, ZTString(row.id))) return row.alert;
    return 0;
}

// The versions of Ostrane that cannot open the materials, compared as written.
bool IsRefusedOstraneVersion(const ZTString& version) {
    for (const char* refused : {"0.8.0", "0.9.0", "1.0.0", "1.0.1", "1.0.2"})
        if (ZTString::IsEqual(version, ZTString(refused))) return true;
    return false;
}

// The edit marker: whatever file stands there replaced by the identifier (UTF-8, no byte-order mark),
// hidden. File failures reach the caller.
void WriteEditMarker(const ZTString& path, const ZTString& identifier) {
    if (PathExists(path) && !IsFolder(path)) DeleteFile(path);
    ZTData bytes;
    StringToUTF8(bytes, identifier);
    {
        ZTFileHandle file(path, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0u);
        file.SetSize(0);
        if (bytes.GetSize() > 0 && file.Write(bytes.GetBytes(), bytes.GetSize()) != bytes.GetSize())
            throw ZTFileException(104, "", 0, "", path);
    }
    SetFileHidden(path, true);
}

} // namespace

SoftwareRiskConfirmation SetSoftwareRiskConfirmation(SoftwareRiskConfirmation confirmation) {
    SoftwareRiskConfirmation previous = std::move(Confirmation());
    Confirmation() = std::move(confirmation);
    return previous;
}

bool LaunchApplicationChecked(const ZTString& appId, const ZTString& folder, const ZTString& name,
                              const std::vector<std::shared_ptr<ZTString>>& arguments, const ZTString& usageLabel,
                              const ZTString& usageValue) {
    SSoftwareRiskList risks;
    try {
        FindHubSoftwareRisks(risks, appId);
    } catch (const ZTException&) {
        risks.clear();
    }
    for (const auto& risk : risks) {
        if (!risk || risk->riskLevel == 0) continue;
        const auto& confirm = Confirmation();
        if (!confirm || confirm(*risk) == 0) return false;
    }
    // Without waiting: the hub goes on while the application runs.
    if (!LaunchApplication(folder, name, arguments, kRunThroughShell)) return false;
    ShowLaunchNotice();
    SendUsageHit(appId, usageLabel, usageValue);
    return true;
}

bool FindFamilyApplication(ZTString& appId, ZTString& programPath, const ZTString& wanted) {
    std::vector<std::shared_ptr<ZTString>> apps;
    try {
        GetInstalledApps(apps);
    } catch (const ZTException&) {
        return false;
    }
    for (const auto& id : apps) {
        if (!id || !ZTString::IsEqual(*id, wanted, kStringFoldCase)) continue;
        ZTString path;
        try {
            if (!GetAppPath(path, *id) || IsEmpty(path)) continue;
        } catch (const ZTException&) {
            continue;
        }
        appId = *id;
        programPath = path;
        return true;
    }
    return false;
}

uint32_t RDInfoAreaController::AskHub(uint32_t id, int32_t buttons, int32_t icon) {
    try {
        return ShowResourceAlert(id, buttons, icon, 0, GetHubModule()) & 0xFF;
    } catch (...) {
        return 0;
    }
}

void RDInfoAreaController::OpenFileInApplication(const ZTString& path, const ZTString& appId,
                                                 const ZTString& usageValue) {
    ZTString id, program;
    if (FindFamilyApplication(id, program, appId)) {
        ZTString folder, title;
        try {
            GetParentPath(folder, program);
            GetFileTitle(title, program);
        } catch (const ZTException&) {
            return;
        }
        // The path is one argument of its own: no quotes are needed to keep its blanks.
        LaunchApplicationChecked(id, folder, title, {std::make_shared<ZTString>(path)}, ZTString("project_list"),
                                 usageValue);
        return;
    }
    if (const uint32_t alert = MissingApplicationAlert(appId)) AskHub(alert, 1, 1);
}

void RDInfoAreaController::OpenInGulvane(const ZTString& folder, const ZTString& item, const ZTString& origin,
                                         bool saveFirst, bool quiet) {
    OpenInSibling3D(GulvaneAppId(), folder, item, origin, saveFirst, quiet);
}

void RDInfoAreaController::OpenInOstrane(const ZTString& folder, const ZTString& item, const ZTString& origin,
                                         bool saveFirst, bool quiet) {
    OpenInSibling3D(OstraneAppId(), folder, item, origin, saveFirst, quiet);
}

void RDInfoAreaController::OpenInSibling3D(const ZTString& appId, const ZTString& folder, const ZTString& item,
                                           const ZTString& origin, bool saveFirst, bool quiet) {
    const auto jobs = GetJobManagementController();
    if (!jobs || !jobs->CanAddJobFor(folder, ZTString())) return;
    const bool ofCatalogs = workCatalog && workCatalog->IsTypeCatalog();
    if (!EnsureMaterialDownloaded(folder, ofCatalogs ? 1 : 0)) {
        if (!quiet) AskHub(kPackageJobAlert, 1, 1);
        return;
    }
    const bool ostrane = ZTString::IsEqual(appId, OstraneAppId());
    ZTString id, program;
    if (!FindFamilyApplication(id, program, appId)) {
        AskHub(ostrane ? kOstraneMissingAlert : kGulvaneMissingAlert, 1, 1);
        return;
    }
    if (ostrane) {
        ZTString version;
        try {
            GetAppVersion(version, id);
        } catch (const ZTException&) {
        }
        if (IsRefusedOstraneVersion(version)) {
            AskHub(kOstraneTooOldAlert, 1, 1);
            return;
        }
    }
    if (saveFirst) {
        if (!CheckUploadForm()) return;
        const int32_t saved = CommitMaterialEdit(1, ZTString(), 0);
        const uint32_t alert = saved == 0 ? kSaveFailedAlert : saved == 2 ? kPackageJobAlert : saved == 3 ? kPackageInUseAlert : 0;
        if (alert) {
            AskHub(alert, 1, 1);
            return;
        }
    }
    if (!quiet) {
        pageMode = 0;
        ResetWorkContext();
        ShowPageKind(kMaterialPageKind);
    } else if (pageMode != 0) {
        return;
    }
    DecrementCloudSyncAlready(folder);
    ZTString marker = folder, programFolder, title;
    AppendPath(marker, ZTString("uuid.txt"));
    GetParentPath(programFolder, program);
    GetFileTitle(title, program);
    WriteEditMarker(marker, item);
    // The folder is one argument of its own. A launch that started nothing takes its marker back, or the
    // package would stay locked for an editor that never ran.
    if (!LaunchApplicationChecked(id, programFolder, title, {std::make_shared<ZTString>(folder)}, origin,
                                  ZTString("material")))
        DeleteMarkerFile(folder, ZTString("uuid.txt"));
}

bool RDInfoAreaController::HandleFamilyAppCommand(uint32_t id, ZTEvent& event, uint32_t& result) {
    result = 0;
    // The project kind commands: the project's output page, for the current project or a document of the
    // list.
    const struct {
        const ZTIdentifier* id;
        int32_t kind;
    } kinds[] = {{&kCmdViewFanzine, 8}, {&kCmdViewKindle, 11}, {&kCmdViewEpub, 14}, {&kCmdViewPrint, 16}};
    for (const auto& row : kinds) {
        if (id != row.id->Get()) continue;
        std::shared_ptr<ZTDocumentModel> document;
        const bool withEntry = event.GetParameters().GetValue(kParamDocument.Get(), document);
        if (withEntry) {
            result = 1;
            if (!document || !document->GetModifier()) return true;
            ZTString path, data;
            document->GetPath(path);
            auto catalog = std::make_shared<ZTCatalogData>();
            ZTString opened = path;
            try {
                if (catalog->Open(&opened, 1, ZTString()) != 1) return true;
                catalog->GetMainDataPath(data);
                if (!HasCloudHuskMarker(path) && !PathExists(data)) {
                    if (AskHub(kRelinkQuestion, 2, 1) != kAnswerOk) return true;
                    if (!RelinkDocumentFile(document, catalog)) return true;
                }
            } catch (const ZTException&) {
                return true;
            }
            // The page opener records the list shown now as the page to return to.
            if (!BeginDocumentWork(*document)) return true;
        }
        result = 0;
        if (OpenProjectPage(row.kind, 0, ZTString()) == 7) {
            if (!withEntry) ResetWorkContext();
            AskHub(kDocumentDataMissingAlert, 1, 1);
        }
        return true;
    }
    // The project index page's launch buttons.
    const struct {
        const ZTIdentifier* id;
        ZTString (*app)();
    } launches[] = {{&kCmdProjectGoVelmoraBtn, &VelmoraAppId},
                    {&kCmdProjectGoVelmoraRcBtn, &VelmoraRcAppId},
                    {&kCmdProjectGoBriselBtn, &BriselAppId},
                    {&kCmdProjectGoGulvaneBtn, &GulvaneAppId},
                    {&kCmdProjectGoOstraneBtn, &OstraneAppId}};
    for (const auto& row : launches) {
        if (id != row.id->Get()) continue;
        if (!workCatalog) return true;
        if (id == kCmdProjectGoVelmoraRcBtn.Get() && AskHub(kVelmoraRcQuestion, 3, 3) != kAnswerYes) return true;
        const ZTString appId = row.app();
        const ZTString context("project_manage");
        if (!EnsureDocumentDownloaded(workPath, appId, context)) return true;
        ZTString data;
        workCatalog->GetMainDataPath(data);
        OpenFileInApplication(data, appId, context);
        return true;
    }
    // The material pages' buttons of the 3D siblings: the work package, its edits saved first on the detail
    // page.
    const struct {
        const ZTIdentifier* id;
        bool ostrane;
        bool saveFirst;
    } materials[] = {{&kCmdMaterialIndexGoGulvaneBtn, false, false}, {&kCmdMaterialIndexGoOstraneBtn, true, false},
                     {&kCmdGrowthGoGulvaneBtn, false, false},        {&kCmdMaterialDetailGoGulvaneBtn, false, true},
                     {&kCmdMaterialDetailGoOstraneBtn, true, true}};
    for (const auto& row : materials) {
        if (id != row.id->Get()) continue;
        if (!workCatalog || IsEmpty(workUuid)) return true;
        ZTString folder;
        workCatalog->GetBaseFolder(folder);
        const ZTString item = workUuid;
        if (row.ostrane)
            OpenInOstrane(folder, item, ZTString("material_list"), row.saveFirst, false);
        else
            OpenInGulvane(folder, item, ZTString("material_list"), row.saveFirst, false);
        return true;
    }
    return false;
}

} // namespace Zantor::Rhodane
