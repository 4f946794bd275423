// The document list's context menu: its items switched on by the document's kind, outputs and cloud
// state, and the chosen command carried out (open in a family application, prepare an output, switch the
// cloud synchronisation, open the folder or the detail page, delete). The cloud switch is shared with the
// project index page's.
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/library/catalog/DocumentOutput.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/platform/ProcessLaunchWin.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTStartupServices.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTContextMenu.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaConfig.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kDocumentMenu = 0x40001;
constexpr uint32_t kOpenVelmoraItem = 0x40002, kOpenVelmoraRcItem = 0x40004, kOpenOstraneItem = 0x40006,
                   kKindleItem = 0x40008, kEpubItem = 0x4000A, kFanzineItem = 0x4000C, kPrintItem = 0x4000E,
                   kSyncOnItem = 0x40012, kSyncOffItem = 0x40014, kFolderItem = 0x40016, kPropertyItem = 0x40018,
                   kDeleteItem = 0x4001A;
constexpr uint32_t kOpenRcQuestion = 0x160049, kDataMissingAlert = 0x160060, kDocumentPageFailedAlert = 0x16005F,
                   kFamilyWindowOpenAlert = 0x1600A1, kRelinkQuestion = 0x1600AB, kCloudSyncOffAlert = 0x1600AE,
                   kCollaborationAlert = 0x160097, kExternalLinkAlert = 0x160098, kSyncOnQuestion = 0x160095,
                   kSyncOffQuestion = 0x160096;
constexpr const char* kSyncSwitchKey = "documentcloudsyncquestion";
constexpr const char* kUsage = "project_context";

const ZTIdentifier kOpenVelmora(nullptr, "documentopenvelmora", 1), kOpenVelmoraRc(nullptr, "documentopenvelmorarc", 1),
    kOpenBrisel(nullptr, "documentopenbrisel", 1), kOpenGulvane(nullptr, "documentopengulvane", 1),
    kOpenOstrane(nullptr, "documentopenostrane", 1), kExportFanzine(nullptr, "documentexportfanzine", 1),
    kExportKindle(nullptr, "documentexportkindle", 1), kExportEpub(nullptr, "documentexportepub", 1),
    kExportNetPrint(nullptr, "documentexportnetprint", 1), kSyncOn(nullptr, "documentcloudsyncon", 1),
    kSyncOff(nullptr, "documentcloudsyncoff", 1), kOpenFolder(nullptr, "documentopenfolder", 1),
    kOpenProperty(nullptr, "documentopenproperty", 1), kDeleteFile(nullptr, "documentdeletefile", 1);

bool IsOneOf(const ZTString& kind, std::initializer_list<const char16_t*> set) {
    for (const char16_t* k : set)
        if (kind.GetView() == std::u16string_view(k)) return true;
    return false;
}
bool IsVelmoraKind(const ZTString& k) { return IsOneOf(k, {u"velmorapage", u"velmorawork", u"quilvaneformat", u"velmorawork2"}); }
bool IsVelmoraWork(const ZTString& k) { return IsOneOf(k, {u"velmorawork", u"quilvaneformat", u"velmorawork2"}); }
bool IsVelmoraEditKind(const ZTString& k) { return IsOneOf(k, {u"velmorawork", u"velmorawork2"}); }
bool IsServiceKind(const ZTString& k) { return IsOneOf(k, {u"tamvoro", u"tdv"}); }
bool IsOstraneKind(const ZTString& k) {
    return IsOneOf(k, {u"ostranework", u"ostranefeature", u"ostranecharacter", u"ostranebg", u"ostraneobject"});
}

void Tell(uint32_t id, int32_t icon) { ShowResourceAlert(id, kAlertOk, icon, 0, GetHubModule()); }

// The item's states where its condition holds; otherwise the resource's stay.
void SetItem(ZTMenu& menu, uint32_t id, bool condition, int32_t enabled, int32_t checked = -1) {
    if (!condition) return;
    const auto item = menu.FindItemById(id);
    if (!item) return;
    item->SetEnabled(enabled);
    if (checked >= 0) item->SetChecked(checked);
}

} // namespace

int32_t RDInfoAreaController::SwitchDocumentCloudSync(const ZTString& path, const std::shared_ptr<ZTCatalogData>& catalog,
                                                      bool on, int32_t& outcome) {
    outcome = 0;
    uint32_t question = kSyncOffQuestion;
    if (on) {
        ZTString data;
        if (catalog) catalog->GetMainDataPath(data);
        if (!IsEmpty(data) && HasCollaborationFiles(data)) {
            Tell(kCollaborationAlert, 2);
            return 0;
        }
        if (ReadExternalLinkId(path) != 0) {
            Tell(kExternalLinkAlert, 2);
            return 0;
        }
        question = kSyncOnQuestion;
    } else if (!EnsureDocumentDownloaded(path, ZTString(), ZTString())) {
        return 1;
    }
    if (!AskGuardedQuestion(kSyncSwitchKey, question, kAlertOkCancel, kAlertResultOk)) return 1;
    // The switch turns the synchronisation over; asked for the state the project is in, it stays.
    if (on != HasCloudSyncMarker(path)) outcome = ToggleDocumentCloudSync(path, catalog, jobListController);
    static const std::pair<int32_t, uint32_t> alerts[] = {{3, 0x1600B1}, {4, 0x1600B5}, {5, 0x1600B6}, {7, 0x1600B9}};
    for (const auto& [code, alert] : alerts)
        if (code == outcome) Tell(alert, 2);
    return 1;
}

void RDInfoAreaController::ShowDocumentContextMenu(const std::shared_ptr<ZTDocumentModel>& document, ZTEvent& event) {
    if (!document) return;
    ZTString path;
    document->GetPath(path);
    std::shared_ptr<ZTCatalogData> catalog;
    SCatalogInfo info;
    try {
        catalog = OpenCatalogData(path, 1, ZTString());
        if (!catalog || !InitCatalogInfo(info) || !catalog->ReadCatalogInfo(info, ZTString())) return;
    } catch (const ZTException&) {
        return;  // a document whose catalog cannot be read has no menu
    }
    std::shared_ptr<ZTMenu> menu;
    try {
        GetResourceMenu(menu, kDocumentMenu, GetHubModule());
    } catch (const ZTException&) {
        return;  // without the hub's menu there is nothing to show
    }
    if (!menu) return;
    // The entry came from the catalog and its folder opened: it is usable.
    const int32_t state = 1;
    const ZTString kind = PageText(info.type);
    const auto config = LoadAreaConfig();
    ZTCatalogDocumentDBItem row;
    const bool synced = document->GetCatalogMetaData(row) && row.GetCloudSync() != 0;
    const bool eligible = config && config->useCloudSync && (IsVelmoraKind(kind) || IsOstraneKind(kind)) &&
                          !HasCloudHuskMarker(path);
    SetItem(*menu, kOpenVelmoraItem, IsVelmoraKind(kind) || IsServiceKind(kind), 1);
    SetItem(*menu, kOpenVelmoraRcItem, IsVelmoraWork(kind), 1);
    SetItem(*menu, kOpenOstraneItem, IsOstraneKind(kind), 1);
    SetItem(*menu, kFanzineItem, IsVelmoraEditKind(kind), state, HasPsdFile(path) ? 1 : 0);
    SetItem(*menu, kKindleItem, IsVelmoraEditKind(kind), state, HasKindleFile(path) ? 1 : 0);
    SetItem(*menu, kEpubItem, IsVelmoraEditKind(kind), state, HasEpubFile(path) ? 1 : 0);
    SetItem(*menu, kPrintItem, IsVelmoraKind(kind), state, HasPrintProject(path) ? 1 : 0);
    SetItem(*menu, kSyncOnItem, true, state && !synced && eligible ? 1 : 0, synced ? 1 : 0);
    SetItem(*menu, kSyncOffItem, true, state && synced && eligible ? 1 : 0, synced ? 0 : 1);
    SetItem(*menu, kFolderItem, !IsServiceKind(kind), 1);
    SetItem(*menu, kPropertyItem, !IsServiceKind(kind), 1);
    SetItem(*menu, kDeleteItem, true, state);

    const auto view = GetView();
    SPoint at{};
    event.GetParameters().GetValue(kParamDocumentChildPoint.Get(), at);
    uint32_t chosen = 0;
    if (!view || !ShowContextMenu(chosen, menu, view, at) || chosen == 0) return;
    RunDocumentMenuCommand(chosen, document, path, catalog, event);
}

void RDInfoAreaController::RunDocumentMenuCommand(uint32_t chosen, const std::shared_ptr<ZTDocumentModel>& document,
                                                  const ZTString& path, const std::shared_ptr<ZTCatalogData>& catalog,
                                                  ZTEvent& event) {
    if (kDeleteFile != chosen) {
        if (HasCloudCollisionMarker(path) || HasCloudLostMarker(path)) {
            if (ResolveDocumentCloudConflict(path, catalog, jobListController) == 2) Tell(kFamilyWindowOpenAlert, 1);
            return;
        }
        ZTString data;
        catalog->GetMainDataPath(data);
        if (!HasCloudHuskMarker(path) && (IsEmpty(data) || !PathExists(data))) {
            if ((ShowResourceAlert(kRelinkQuestion, kAlertOkCancel, 2, 0, GetHubModule()) & 0xFF) != kAlertResultOk)
                return;
            if (RelinkDocumentFile(document, catalog) != 1) return;
        }
    }
    ZTString data;
    catalog->GetMainDataPath(data);
    const std::pair<const ZTIdentifier*, ZTString> applications[] = {
        {&kOpenVelmora, VelmoraAppId()}, {&kOpenBrisel, BriselAppId()}, {&kOpenGulvane, GulvaneAppId()},
        {&kOpenOstrane, OstraneAppId()}, {&kOpenVelmoraRc, VelmoraRcAppId()}};
    for (const auto& [command, appId] : applications) {
        if (*command != chosen) continue;
        if (command == &kOpenVelmoraRc &&
            (ShowResourceAlert(kOpenRcQuestion, kAlertYesNo, 3, 0, GetHubModule()) & 0xFF) != kAlertResultYes)
            return;
        if (EnsureDocumentDownloaded(path, appId, ZTString(kUsage))) OpenFileInApplication(data, appId, ZTString(kUsage));
        return;
    }
    const std::pair<const ZTIdentifier*, int32_t> exports[] = {
        {&kExportFanzine, 8}, {&kExportKindle, 11}, {&kExportEpub, 14}, {&kExportNetPrint, 16}};
    for (const auto& [command, pageKind] : exports) {
        if (*command != chosen) continue;
        pageSubMode = pageMode;
        if (BeginDocumentWork(*document) != 1) return;
        if (OpenProjectPage(pageKind, 0, ZTString()) == 7) {
            ResetWorkContext();
            Tell(kDataMissingAlert, 1);
        }
        return;
    }
    if (kSyncOn == chosen || kSyncOff == chosen) {
        const auto config = LoadAreaConfig();
        if (!config || !config->useCloudSync) {
            Tell(kCloudSyncOffAlert, 1);
            return;
        }
        int32_t outcome = 0;
        SwitchDocumentCloudSync(path, catalog, kSyncOn == chosen, outcome);
        return;
    }
    if (kOpenFolder == chosen) {
        ZTString folder;
        GetParentPath(folder, data);
        if (EnsureDocumentDownloaded(path, ZTString(), ZTString()) && !IsEmpty(folder) && IsFolder(folder))
            OpenWithShell(folder);
        return;
    }
    if (kOpenProperty == chosen) {
        pageSubMode = pageMode;
        if (BeginDocumentWork(*document) != 1 || !EnsureDocumentDownloaded(workPath, ZTString(), ZTString())) return;
        const int32_t answer = OpenDocumentDetailPage();
        if (answer == 0 || answer == 7) {
            ResetWorkContext();
            Tell(answer == 0 ? kDocumentPageFailedAlert : kDataMissingAlert, 1);
        }
        return;
    }
    if (kDeleteFile == chosen && deleteDocument) deleteDocument(document, event);
}

} // namespace Zantor::Rhodane
