// The main view controller's hand-overs of the menu commands, links and start-up steps: each is kept in
// the request list and then reaches the information area through its binder or invoker.
#include <cstdio>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "hub/import/RDInfoAreaInvokers.h"
#include "hub/infoarea/RDInfoAreaBinders.h"
#include "hub/mainwindow/RDLoginArea.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/mainwindow/RDMenuList.h"
#include "hub/services/RDActivityCounters.h"
#include "hub/services/RDContentRequests.h"

namespace Zantor::Rhodane {

// The request is kept before the call, so it is already in the list if the call throws or raises
// further requests of its own.
void RDMainViewController::ShowKindlePreviewerSettings() {
    KeepRequest("ShowKindlePreviewerSettings", {});
    CallShowKindleSetting(m_infoController);
}

// The same document string is kept as the request's one argument and handed on unchanged; the
// three project openers below follow this pattern with their own binders.
void RDMainViewController::OpenKindleProject(const ZTString& document) {
    KeepRequest("OpenKindleProject", {document});
    CallOpenKindleProject(m_infoController, document);
}

void RDMainViewController::OpenFanzineProject(const ZTString& document) {
    KeepRequest("OpenFanzineProject", {document});
    CallOpenFanzineProject(m_infoController, document);
}

void RDMainViewController::OpenEpubProject(const ZTString& document) {
    KeepRequest("OpenEpubProject", {document});
    CallOpenEpubProject(m_infoController, document);
}

void RDMainViewController::OpenPrintProject(const ZTString& document) {
    KeepRequest("OpenPrintProject", {document});
    CallOpenPrintProject(m_infoController, document);
}

// The kept name is this method's own name as a literal, so renaming the method does not change
// what the request list shows.
void RDMainViewController::RebuildMaterialDatabase() {
    KeepRequest("RebuildMaterialDatabase", {});
    CallRebuildMaterialDatabase(m_infoController);
}

void RDMainViewController::RemakeMaterialFolders() {
    KeepRequest("RemakeMaterialFolders", {});
    CallRemakeMaterialFolders(m_infoController);
}

// The kept name and the binder differ here: the list shows PurgeOrphanMaterialFolderTags, while
// the work goes to CallPurgeOrphanFolderTags.
void RDMainViewController::PurgeOrphanMaterialFolderTags() {
    KeepRequest("PurgeOrphanMaterialFolderTags", {});
    CallPurgeOrphanFolderTags(m_infoController);
}

void RDMainViewController::RebuildDocumentDatabase() {
    KeepRequest("RebuildDocumentDatabase", {});
    CallRebuildDocumentDatabase(m_infoController);
}

void RDMainViewController::RemakeDocumentFolders() {
    KeepRequest("RemakeDocumentFolders", {});
    CallRemakeDocumentFolders(m_infoController);
}

void RDMainViewController::InitializeMaterials() {
    KeepRequest("InitializeMaterials", {});
    CallInitializeMaterials(m_infoController);
}

void RDMainViewController::RestoreMaterialBackup() {
    KeepRequest("RestoreMaterialBackup", {});
    CallRestoreMaterialBackup(m_infoController);
}

// Goes straight to its binder without KeepRequest, so running it adds nothing to the request list
// from here.
void RDMainViewController::MigrateMaterialMarkers() {
    CallMigrateAliasMaterials(m_infoController);
}

// These three start-up steps add no entry to the request list from here either. The two Verify
// methods hand over to invokers named Migrate, so look there for what a check of a catalog really
// does.
void RDMainViewController::PrepareMaterialCatalog() { InvokeInstallPendingMaterials(m_infoController); }
void RDMainViewController::VerifyDocumentCatalog() { InvokeMigrateDocumentCatalog(m_infoController); }
void RDMainViewController::VerifyMaterialCatalog() { InvokeMigrateMaterialCatalog(m_infoController); }

void RDMainViewController::ConvertIllustrationMaterials() {
    KeepRequest("ConvertIllustrationMaterials", {});
    InvokeImportTAMaterials(m_infoController);
}

// The digit in the name picks the invoker: 4 goes to the MO4 import and 3, below, to the MO3
// import.
void RDMainViewController::ConvertComicMaterials4() {
    KeepRequest("ConvertComicMaterials4", {});
    InvokeImportMO4Materials(m_infoController);
}

void RDMainViewController::ConvertComicMaterials3() {
    KeepRequest("ConvertComicMaterials3", {});
    InvokeImportMO3Materials(m_infoController);
}

void RDMainViewController::ConvertToneMaterials() {
    KeepRequest("ConvertToneMaterials", {});
    InvokeImportToneCollection(m_infoController);
}

void RDMainViewController::Convert3DMaterials() {
    KeepRequest("Convert3DMaterials", {});
    InvokeImport3DCollection(m_infoController);
}

// Catches ZTException alone; any other exception type still reaches the caller. The reload methods
// that follow have no such guard and let a ZTException through.
void RDMainViewController::ReloadMaterialView() {
    try {
        InvokeRefreshMaterialLists(m_infoController);
    } catch (const ZTException&) {
        // A folder-tag store that cannot be read again leaves the lists as they were.
    }
}
void RDMainViewController::UpdateMaterialControls() { InvokeReloadMaterialFeatureList(m_infoController); }
void RDMainViewController::ReloadMaterialCollections() { InvokeReloadMaterialViews(m_infoController); }
void RDMainViewController::UpdateDocumentControls() { InvokeReloadDocumentFeatureList(m_infoController); }
// Changes no count itself. RefreshMenuList only invalidates the list, and the badge reads the
// current count when it is next drawn; the 0 is an argument that function ignores.
void RDMainViewController::RefreshMenuOutputCount() { RefreshMenuList(m_menuList, 0); }

// The cloud and plug-in methods from here on mostly name the information area's member directly
// through CallInfoAreaMember instead of using a binder of their own.
void RDMainViewController::DownloadAllCloudData() {
    KeepRequest("DownloadAllCloudData", {});
    CallInfoAreaMember(m_infoController, &RDInfoAreaController::SyncAllCloudData);
}

void RDMainViewController::StartCloudSyncUpload(const ZTString& target) {
    KeepRequest("StartCloudSyncUpload", {target});
    CallInfoAreaMember(m_infoController, &RDInfoAreaController::SyncCloudItem, target);
}

// The flag is reduced to 0 or 1 both in the kept request and in the call: a flag of 8 is kept as
// "1" and passed on as 1.
void RDMainViewController::StartCloudSyncDownload(const ZTString& target, int32_t flag) {
    KeepRequest("StartCloudSyncDownload", {target, ZTString(flag ? "1" : "0")});
    CallInfoAreaMember(m_infoController, &RDInfoAreaController::DownloadCloudItem, target, flag ? 1 : 0);
}

void RDMainViewController::StartCloudSync() {
    KeepRequest("StartCloudSync", {});
    InvokeRunCloudSync(m_infoController);
}

// Hands back the invoker's result unchanged, the one method here that reports an outcome to its
// caller. The quiet value is reduced to 0 or 1 first.
int32_t RDMainViewController::BackUpEnvironmentToCloud(int32_t quiet) {
    KeepRequest("BackUpEnvironmentToCloud", {ZTString(quiet ? "1" : "0")});
    return InvokeRunSettingsBackup(m_infoController, quiet ? 1 : 0);
}

void RDMainViewController::ShowPlugInNotFound(const ZTString& plugIn) {
    KeepRequest("ShowPlugInNotFound", {plugIn});
    CallInfoAreaMember(m_infoController, &RDInfoAreaController::ShowPlugInPage, plugIn);
}

void RDMainViewController::OpenPlugInStore() {
    KeepRequest("OpenPlugInStore", {});
    CallInfoAreaMember(m_infoController, &RDInfoAreaController::OpenPlugInStore);
}

// The argument order changes on the way: the request keeps plug-in, code, series, but
// HandlePlugInError takes code, plug-in, series. All three are strings, so the compiler does not
// notice a swap.
void RDMainViewController::ShowPlugInError(const ZTString& plugIn, const ZTString& code, const ZTString& series) {
    KeepRequest("ShowPlugInError", {plugIn, code, series});
    CallInfoAreaMember(m_infoController, &RDInfoAreaController::HandlePlugInError, code, plugIn, series);
}

// Builds the address in steps that each leave it empty on failure: read the template, turn it into
// a service address, then append the text. The text is appended after formatting, so nothing in it
// is read as part of the template.
void RDMainViewController::OpenMaterialStorePage(const ZTString& text) {
    KeepRequest("OpenMaterialStorePage", {text});
    // The store's front page, or the page of what the text names.
    constexpr uint32_t kStorePage = 0x5A0008, kStoreItemPage = 0x5A0009;
    ZTString addressTemplate, address;
    try {
        GetResourceString(addressTemplate, text.GetLength() == 0 ? kStorePage : kStoreItemPage, GetFrameworkResource());
    } catch (const ZTException&) {
        // Drops whatever a failed read may have left, so that the length test below treats it as
        // no template.
        addressTemplate.Clear();
    }
    // A failed format also clears the address, which keeps the text from being appended to a
    // half-made one.
    if (addressTemplate.GetLength() == 0 || !FormatServiceURL(address, addressTemplate)) address.Clear();
    // The text goes in as one query component, whatever it holds.
    if (address.GetLength() != 0) {
        ZTString component;
        URLEncode(component, text);
        address.Append(component);
    }
    if (m_infoController) m_infoController->OpenAddress(address);
    // Page 13 is the one the menu area pairs with entry kind 1. It is marked whether or not an
    // address could be built.
    MarkPage(13);
}

// Asks for what is new since m_lastCheck and spreads the counts over the menu list, the login
// area, the cloud downloads and the start page. An answer other than 1 or a ZTException ends the
// check before any count or the time stamp changes.
void RDMainViewController::CheckForUpdates() {
    KeepRequest("CheckForUpdates", {});
    char stamp[32];
    // Zero-padded fields keep the stamp at fourteen digits for a four-digit year: month 3 is
    // written as 03. The buffer leaves room to spare, and snprintf cuts off anything longer.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", int(m_lastCheck.year), int(m_lastCheck.month),
                  int(m_lastCheck.day), int(m_lastCheck.hour), int(m_lastCheck.minute), int(m_lastCheck.second));
    int32_t materials = 0, makerNews = 0, personalNews = 0, addOns = 0, cloudDownloads = 0;
    try {
        if (RequestUpdates(materials, makerNews, personalNews, addOns, cloudDownloads, ZTString(stamp)) != 1) return;
    } catch (const ZTException&) {
        // The same time stamp is asked about next time.
        return;
    }
    // Moved on only after a good answer. The counts below are added to what is already there, so a
    // period that has been counted must not be asked about again.
    m_lastCheck = CurrentLocalTime();
    AddUnreadNotices(m_menuList, materials);
    if (m_loginController) m_loginController->AddNewItemCounts(makerNews, personalNews);
    AddCloudDownloadCount(cloudDownloads);
    UpdateStartPageCounts(0);
}

} // namespace Zantor::Rhodane
