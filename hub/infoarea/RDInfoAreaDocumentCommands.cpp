// The dispatcher's document branches: a document opened from the document window or from the recent
// list, one entry of the document child list synchronised, marked as favourite or given its context menu,
// and the document detail and project index pages' save, close and folder commands and the project
// lists. Before a document is shown its cloud markers are resolved and a missing data file is relinked.
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/settings/ZTStartupServices.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaConfig.h"
#include "hub/documents/RDDocumentController.h"
#include "hub/documents/RDDocumentFeatureController.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/services/RDCatalogInUse.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDRecentDocuments.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

// Resource ids looked up in the hub module. The two questions are answered by the user, the others
// are plain notices shown through Tell.
constexpr uint32_t kDocumentPageFailedAlert = 0x16005F, kDataMissingAlert = 0x160060,
                   kFamilyWindowOpenAlert = 0x1600A1, kRelinkQuestion = 0x1600AB, kSyncOffAlert = 0x1600B8,
                   kSaveFailedAlert = 0x160061, kCloseQuestion = 0x160055;
constexpr const char* kCloseKey = "savecatalogconfirmation";
// Both lie above the dispatcher's material page range of 1 to 5, so IsMaterialPageKind is false
// for them and a sign-in from these pages goes to the address it names.
constexpr int32_t kProjectIndexKind = 7, kDocumentDetailKind = 6;
// Content kinds whose changes are not reported to the cloud.
constexpr const char16_t* kLocalOnlyKinds[] = {u"Tamvoro", u"tdv"};
constexpr const char* kFavoriteTag = "Favorite";

// The notice has only an OK button, so its answer is dropped.
void Tell(uint32_t id, int32_t icon) { ShowResourceAlert(id, kAlertOk, icon, 0, GetHubModule()); }

// T is deduced from the variable passed in, so that variable's type decides how the parameter is
// read: int64_t for a child id, SPoint for a menu position, a shared pointer for a document.
template <class T>
bool Read(const ZTEvent& event, const ZTIdentifier& key, T& out) {
    return event.GetParameters().GetValue(key.Get(), out) != 0;
}

// The record id of a child list notification: its low 32 bits.
bool ChildId(const ZTEvent& event, int32_t& out) {
    int64_t id = 0;
    if (!Read(event, kParamDocumentChildId, id)) return false;
    // Going through unsigned types cuts off the upper half without carrying a sign along:
    // 0x100000005 gives record 5, and 0xFFFFFFFF gives -1.
    out = int32_t(uint32_t(uint64_t(id)));
    return true;
}

// Null stands for both an empty path and a catalog that cannot be read, so callers need one test.
// Exceptions other than ZTException still pass through.
std::shared_ptr<ZTCatalogData> OpenFolderCatalog(const ZTString& path) {
    if (IsEmpty(path)) return nullptr;
    try {
        return OpenCatalogData(path, 1, ZTString());
    } catch (const ZTException&) {
        return nullptr;  // an unreadable catalog is no document
    }
}

bool HasConflictMarker(const ZTString& path) { return HasCloudCollisionMarker(path) || HasCloudLostMarker(path); }

} // namespace

// Walks the records from the start on each call, so the cost grows with the library. Null means no
// manager or no record with that id, for instance one removed since the notification was sent.
std::shared_ptr<ZTDocumentModel> RDInfoAreaController::FindDocumentEntry(int32_t recordId) const {
    const auto documents = GetDocumentManageModel();
    const auto manager = documents ? documents->GetManager() : nullptr;
    if (!manager) return nullptr;
    ZTDocumentEnumerator enumerator(manager);
    enumerator.SetAttribute(ZTDocumentSetAttribute());
    ZTDocumentModifier record;
    // Any result but 1 ends the walk, so a failed read and the end of the list both come out as
    // not found.
    while (enumerator.Next(record, true) == 1)
        if (record.GetElementId() == recordId) return manager->MakeModel(record, false);
    return nullptr;
}

// True means that a marker was found, not that the conflict was settled. Every caller ends its
// command on true, whatever the resolution returned, and the user has to start the command again.
// Only result 2 is reported here.
bool RDInfoAreaController::ResolvedCloudMarkers(const ZTString& path, const std::shared_ptr<ZTCatalogData>& catalog) {
    if (!HasConflictMarker(path)) return false;
    if (ResolveDocumentCloudConflict(path, catalog, jobListController) == 2) Tell(kFamilyWindowOpenAlert, 2);
    return true;
}

// True lets the caller go on. The catalog must not be null, while entry may be, as when the call
// comes from the recent list.
bool RDInfoAreaController::EnsureDocumentData(const std::shared_ptr<ZTDocumentModel>& entry, const ZTString& path,
                                              const std::shared_ptr<ZTCatalogData>& catalog) {
    // A package with this marker passes without its data file being looked for, so the relink
    // question is not asked for it.
    if (HasCloudHuskMarker(path)) return true;
    ZTString data;
    catalog->GetMainDataPath(data);
    if (!IsEmpty(data) && PathExists(data)) return true;
    // Only the low byte of the answer is compared with the button. Anything but OK ends the
    // caller's command without a further message.
    if ((ShowResourceAlert(kRelinkQuestion, kAlertOkCancel, 1, 0, GetHubModule()) & 0xFF) != kAlertResultOk) return false;
    auto document = entry;
    // Without an entry the record is read from the package folder itself, since RelinkDocumentFile
    // needs one to work on.
    if (!document) {
        const auto documents = GetDocumentManageModel();
        const auto manager = documents ? documents->GetManager() : nullptr;
        if (manager) document = manager->ReadFolderRecord(path, ZTString());
    }
    return document && RelinkDocumentFile(document, catalog) == 1;
}

// Returns 1 on every path, failures included: the notification counts as handled.
// BeginDocumentWork has to succeed first, because the path and catalog used below are taken from
// the controller's current work.
uint32_t RDInfoAreaController::OpenDocumentFromWindow(ZTEvent& event) {
    if (!IsBrowserBridgeLoaded()) return 1;
    std::shared_ptr<ZTDocumentModel> entry;
    if (!Read(event, kParamDocument, entry) || !entry) return 1;
    if (BeginDocumentWork(*entry) != 1) {
        Tell(kDocumentPageFailedAlert, 1);
        return 1;
    }
    const auto config = LoadAreaConfig();
    if (!workCatalog || !config) return 1;
    // Local copies keep this path and catalog in use through the dialogs below, even if the
    // controller's work is replaced meanwhile.
    const ZTString path = workPath;
    const auto catalog = workCatalog;
    // Tested before the relink step, which would let a package with this marker through without
    // its data.
    if (HasCloudHuskMarker(path) && !config->useCloudSync) {
        Tell(kSyncOffAlert, 2);
        return 1;
    }
    if (ResolvedCloudMarkers(path, catalog)) return 1;
    if (!EnsureDocumentData(entry, path, catalog)) return 1;
    // The 7 tested is the call's result, not the page kind passed in, though the numbers are
    // equal.
    if (OpenProjectPage(kProjectIndexKind, 0, ZTString()) == 7) Tell(kDataMissingAlert, 1);
    return 1;
}

// Works on the package of the notified record and leaves the page shown and the controller's
// current work alone.
uint32_t RDInfoAreaController::SyncDocumentChild(ZTEvent& event) {
    int32_t id = 0;
    if (!ChildId(event, id)) return 1;
    const auto entry = FindDocumentEntry(id);
    if (!entry) return 1;
    ZTString path;
    entry->GetPath(path);
    const auto catalog = OpenFolderCatalog(path);
    if (!catalog) return 1;
    if (ResolvedCloudMarkers(path, catalog)) return 1;
    const auto config = LoadAreaConfig();
    if (!config) return 1;
    // Refused before the data check, so the user is not asked to relink a file for a
    // synchronisation that will not run.
    if (!config->useCloudSync) {
        Tell(kSyncOffAlert, 2);
        return 1;
    }
    if (!EnsureDocumentData(entry, path, catalog)) return 1;
    // The upload is queued only after the download call returned 1; with any other result neither
    // direction goes further.
    if (QueueCloudDownload(path, catalog, jobListController) == 1) QueueCloudUpload(path, catalog, jobListController);
    return 1;
}

// Answers only while pageMode is 0; with a page or a project list shown the notification is
// dropped.
uint32_t RDInfoAreaController::ShowDocumentChildMenu(ZTEvent& event) {
    if (pageMode != 0) return 1;
    SPoint point{};
    int32_t id = 0;
    if (!Read(event, kParamDocumentChildPoint, point) || !ChildId(event, id)) return 1;
    const auto entry = FindDocumentEntry(id);
    if (!entry) return 1;
    // Without the sending view there is no place to show the menu.
    const auto sender = GetSenderView(event);
    if (!sender) return 1;
    SPoint shown{};
    if (!sender->ConvertPointToScreen(shown, point)) return 1;
    // The screen position goes out under the same key that brought the position in the sender's
    // own coordinates, so the menu code must read it as a screen point.
    ZTEvent request(event);
    request.GetParameters().SetValue(kParamDocumentChildPoint.Get(), shown);
    ShowDocumentContextMenu(entry, request);
    return 1;
}

// The entry's stored tags decide the direction: a marked document loses the tag, an unmarked one
// gets it. The cloud is told only after the change was stored.
uint32_t RDInfoAreaController::ToggleDocumentFavorite(ZTEvent& event) {
    int32_t id = 0;
    if (!ChildId(event, id)) return 1;
    const auto documents = GetDocumentManageModel();
    const auto manager = documents ? documents->GetManager() : nullptr;
    const auto entry = manager ? FindDocumentEntry(id) : nullptr;
    if (!entry) return 1;
    ZTString path, uuid;
    entry->GetPath(path);
    entry->GetCatalogUuid(uuid);
    const auto catalog = OpenFolderCatalog(path);
    if (!catalog) return 1;
    if (!EnsureDocumentData(entry, path, catalog)) return 1;
    SCatalogInfo info;
    // Read before the tag is touched, so a catalog whose kind cannot be determined is left
    // unchanged. This is the one path that returns 0.
    if (!InitCatalogInfo(info) || !catalog->ReadCatalogInfo(info, ZTString())) return 0;
    ZTSystemTagItemList tags;
    entry->GetSystemTags(tags);
    const ZTString favorite(kFavoriteTag);
    bool marked = false;
    // Null tags are skipped, and the name must match exactly, letter case included.
    for (const auto& tag : tags) marked = marked || (tag && tag->GetName().GetView() == favorite.GetView());
    const bool stored = marked ? manager->RemoveSystemTag(*entry, favorite, true, true)
                               : manager->AddSystemTag(*entry, favorite, true, true);
    if (!stored) {
        // Nothing changed: no cloud update either.
        TellCatalogInUse();
        return 1;
    }
    const ZTString kind = PageText(info.type);
    bool reported = true;
    // One exact match turns this false for good: kind "tdv" keeps the new tag but writes no marker
    // and no update entry, while "TDV" would be reported.
    for (const char16_t* local : kLocalOnlyKinds) reported = reported && kind.GetView() != std::u16string_view(local);
    if (reported) {
        WriteCloudSyncAlreadyMarker(path);
        AddToCatalogCloudUpdateList(uuid, false);
    }
    return 1;
}

// The uuid only selects a record; the path comes from the recent list. The first match wins, and
// an unknown uuid or an empty path ends the command silently.
void RDInfoAreaController::OpenRecentDocument(const ZTString& uuid) {
    SDocumentRecentList recent;
    GetRecentDocuments(recent);
    std::shared_ptr<SDocumentRecentData> found;
    for (const auto& record : recent)
        if (record && record->uuid.GetView() == uuid.GetView()) {
            found = record;
            break;
        }
    if (!found || IsEmpty(found->path)) return;
    const ZTString path = found->path;
    const auto catalog = OpenFolderCatalog(path);
    if (!catalog || ResolvedCloudMarkers(path, catalog)) return;
    if (!EnsureDocumentData(nullptr, path, catalog)) return;
    // The fields of info are not used afterwards; reading them is the test that the catalog is
    // usable before a download is begun.
    SCatalogInfo info;
    if (!InitCatalogInfo(info) || !catalog->ReadCatalogInfo(info, ZTString())) return;
    if (!EnsureDocumentDownloaded(path, ZTString(), ZTString())) return;
    // Only the catalog's own data file inside the package's folders (its own and the data folder its folder
    // file names) is handed to the shell: the catalog's text may name any file.
    ZTString data, dataFolder;
    // Asked for only now, because the relink or the download above may have changed where the data
    // file is or whether it exists.
    catalog->GetMainDataPath(data);
    if (IsEmpty(data) || !PathExists(data) || IsFolder(data)) return;
    bool inside = IsPathInside(data, path);
    try {
        // The folder file is read only when the data file is not inside the package folder itself.
        if (!inside && ReadDocumentFolderFile(path, dataFolder) && !IsEmpty(dataFolder))
            inside = IsPathInside(data, dataFolder);
    } catch (...) {
        // A folder file that cannot be read names no data folder.
        inside = false;
    }
    if (inside) OpenWithShell(data);
}

// Only the detail page asks first; other pages close at once. Any answer but Yes returns 0 and
// leaves the page open.
uint32_t RDInfoAreaController::CloseDocumentPage() {
    if (pageMode == kDocumentDetailKind &&
        !AskGuardedQuestion(kCloseKey, kCloseQuestion, kAlertYesNo, kAlertResultYes))
        return 0;
    GoBackFromProjectPage();
    return 1;
}

// listKind is the mode given to the document window, kind the page mode the controller records.
// Without a controller or view nothing changes, pageMode included.
uint32_t RDInfoAreaController::ShowDocumentProjectList(int32_t listKind, int32_t kind) {
    if (!documentController) return 1;
    const auto view = documentController->GetView();
    if (!view) return 1;
    pageMode = kind;
    // The window's display mode is the project list of that kind.
    const auto feature = GetDocumentFeatureController(documentController);
    // The mode is set before the view appears and the controls are refreshed after it. A missing
    // feature controller skips both, yet the view is still shown.
    if (feature) feature->SetListMode(listKind);
    ShowOnlyView(view, true);
    if (feature) feature->UpdateControlStates();
    return 1;
}

// The return value says whether the id belongs here, and result is what the sender gets.
// HandleCommand reads result only after true, so the 1 preset here does no harm for foreign ids.
bool RDInfoAreaController::HandleDocumentCommand(uint32_t id, ZTEvent& event, uint32_t& result) {
    result = 1;
    if (id == kCmdDocumentOpen) {
        result = OpenDocumentFromWindow(event);
        return true;
    }
    if (id == kCmdDocumentChildSync) {
        result = SyncDocumentChild(event);
        return true;
    }
    if (id == kCmdDocumentChildMenu) {
        result = ShowDocumentChildMenu(event);
        return true;
    }
    if (id == kCmdDocumentChildFavorite) {
        result = ToggleDocumentFavorite(event);
        return true;
    }
    if (id == kCmdDoProjectFile) {
        ZTString uuid;
        if (GetProjectUuidParameter(uuid, event) && !IsEmpty(uuid)) OpenRecentDocument(uuid);
        return true;
    }
    if (id == kCmdSaveDocument) {
        // A form that fails the check, or a commit that returns 0, keeps the page open with its
        // edits; going back happens only after a stored save.
        if (!CheckUploadForm()) return true;
        if (CommitDocumentEdit(1, 1) == 0) {
            Tell(kSaveFailedAlert, 1);
            return true;
        }
        GoBackFromProjectPage();
        return true;
    }
    if (id == kCmdCloseDocument) {
        result = CloseDocumentPage();
        return true;
    }
    if (id == kCmdOpenSaveFolder) {
        result = 0;
        if (!workCatalog || !EnsureDocumentDownloaded(workPath, ZTString("folder"), ZTString())) return true;
        // The folder opened is the one holding the data file, not workPath, since the data may lie
        // in a separate data folder.
        ZTString data, folder;
        workCatalog->GetMainDataPath(data);
        GetParentPath(folder, data);
        if (!IsEmpty(folder) && IsFolder(folder)) OpenWithShell(folder);
        return true;
    }
    if (id == kCmdBackAddition) {
        result = 0;
        ZTString back;
        GetBackIdParameter(back, event);
        if (back.GetView() == u"buy") {
            ZTString path;
            GetLocalHtmlPath(path, ZTString("start_buy_index.html"));
            // An existing page view is reused here, whereas ShowAddressInPageView replaces it each
            // time.
            if (!pageView) ReplacePageView(GetView());
            if (!pageView) return true;
            OpenLocalPageFile(path);
            ShowOnlyView(pageView, true);
            return true;
        }
        // Every id other than "buy" and "velmora", an empty one included, leads to the start page.
        ShowPageKind(back.GetView() == u"velmora" ? kPageVelmoraIndex : kPageStart);
        return true;
    }
    if (id == kCmdViewFanzineList || id == kCmdViewKindleList || id == kCmdViewEpubList) {
        // The Kindle command, for example, passes 2 and 12: SetListMode gets 2 and pageMode
        // becomes 12. EPUB is the remaining case with 3 and 15, so an id added to the condition
        // above would get those too unless it is chosen here.
        const bool fanzine = id == kCmdViewFanzineList, kindle = id == kCmdViewKindleList;
        result = ShowDocumentProjectList(fanzine ? 1 : kindle ? 2 : 3, fanzine ? 10 : kindle ? 12 : 15);
        return true;
    }
    return false;
}

} // namespace Zantor::Rhodane
