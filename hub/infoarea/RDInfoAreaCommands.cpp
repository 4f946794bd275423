/*
 * Gives the information area one set of names for the commands it serves and groups them into
 * tables for connecting handlers. Most names are references bound to identifiers that the browser,
 * document, material and list modules define; a few identifiers are objects of this unit. Each
 * table holds addresses, so an alias and its source module's identifier are one and the same
 * entry. RDInfoAreaController::ReplacePageView walks the main, project and material tables for
 * each new page view, and CreateView walks the window table once for the area's own view. A new
 * command therefore needs its declaration, its definition here and a place in the right table.
 */
#include "hub/infoarea/RDInfoAreaCommands.h"

#include "framework/library/lists/ZTMaterialList.h"
#include "hub/browser/RDCloudSettingCommands.h"
#include "hub/browser/RDDetailPageCommands.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/browser/RDPageNotifications.h"
#include "hub/browser/RDSignIn.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/documents/RDDocumentDetailPage.h"
#include "hub/documents/RDProjectIndexPage.h"
#include "hub/documents/RDProjectPages.h"
#include "hub/materials/RDMaterialCollectionDetailController.h"
#include "hub/materials/RDMaterialCollectionListController.h"
#include "hub/materials/RDMaterialFeatureController.h"
#include "hub/materials/RDMaterialPageCommands.h"

namespace Zantor::Rhodane {

// The ampersand matters: without it this would be a separate object, no longer the record that the
// page module uses. Its type must also match the extern declaration in the header, or the unit
// does not compile.
ZTIdentifier& kCmdDownloadMaterial = NotifyDownloadMaterial;
ZTIdentifier& kCmdMyDownload = NotifyMyDownload;
ZTIdentifier& kCmdDownloadCharacter = NotifyDownloadCharacter;
ZTIdentifier& kCmdDownloadCatalogItem = NotifyDownloadCatalogItem;
ZTIdentifier& kCmdGetLocalItem = NotifyGetLocalItem;
ZTIdentifier& kCmdEditMaterial = NotifyEditMaterial;
ZTIdentifier& kCmdGoCanUploadMaterial = GoCanUploadMaterialNotification;
ZTIdentifier& kCmdModalView = NotifyModalView;
ZTIdentifier& kCmdCloseModalView = CloseModalViewNotification;
ZTIdentifier& kCmdLoginCompleted = NotifyLoginDone;
ZTIdentifier& kCmdJumpToUrl = NotifyJumpAfterLogin;
ZTIdentifier& kCmdSetActiveMenu = NotifySetActiveMenu;
// The alias is narrower than its source: the record bound here is NotifyGoPage, so a search for
// the sender has to use that name.
ZTIdentifier& kCmdGoStartPage = NotifyGoPage;
ZTIdentifier& kCmdGoCloudEnv = NotifyGoCloudEnv;
ZTIdentifier& kCmdGoLocalHtml = NotifyGoLocalHtml;
ZTIdentifier& kCmdBackDataIndex = BackDataIndexNotification;
// Connected in two places: on each page view through the main table, and by CreateView directly on
// the area's view, so the update command is served there even before a page view exists.
ZTIdentifier& kCmdUpdateApplication = NotifyUpdate;
ZTIdentifier& kCmdOpenUrl = NotifyOpenUrl;
ZTIdentifier& kCmdLocalPageLoaded = NotifyLocalPageLoaded;
ZTIdentifier& kCmdWebPageLoaded = NotifyPageLoaded;
ZTIdentifier& kCmdViewFanzineList = ViewFanzineListNotification;
ZTIdentifier& kCmdViewKindleList = ViewKindleListNotification;
ZTIdentifier& kCmdViewKindlePreviewtool = NotifyViewKindlePreviewtool;
ZTIdentifier& kCmdViewEpubList = ViewEpubListNotification;
ZTIdentifier& kCmdBackAddition = NotifyBackAddition;
ZTIdentifier& kCmdRestoreEnv = NotifyRestoreEnv;
ZTIdentifier& kCmdAdminDownload = NotifyAdminDownload;
ZTIdentifier& kCmdDoProjectFile = NotifyDoProjectFile;
// Although its source is named like the project page identifiers below, this one belongs to the
// main page table.
ZTIdentifier& kCmdSaveDocument = SaveDocumentId;
// An object rather than an alias, so this definition is its only storage and senders must use this
// very name.
ZTIdentifier kCmdCloudSettingLogin;
// The local names of the cloud setting commands differ from their sources. For instance, the
// question before a change is NotifyConfirmCloudSync, and the applied setting is
// NotifyCloudMaterialSyncOn.
ZTIdentifier& kCmdCloudSyncSettingChanged = NotifyCloudSyncOn;
ZTIdentifier& kCmdCloudAutoSettingChanged = NotifyCloudPrefBackupOn;
ZTIdentifier& kCmdQueryCloudSettingChange = NotifyConfirmCloudSync;
ZTIdentifier& kCmdCloudSettingApplied = NotifyCloudMaterialSyncOn;
ZTIdentifier& kCmdBackProject = ProjectBackId;
ZTIdentifier& kCmdEditProject = EditProjectId;
ZTIdentifier& kCmdViewFanzine = ViewFanzineId;
ZTIdentifier& kCmdViewKindle = ViewKindleId;
ZTIdentifier& kCmdViewEpub = ViewEpubId;
ZTIdentifier& kCmdViewPrint = ViewPrintId;
ZTIdentifier& kCmdOpenSaveFolder = OpenSaveFolderId;
ZTIdentifier& kCmdProjectGoVelmoraBtn = GoVelmoraId;
ZTIdentifier& kCmdProjectGoVelmoraRcBtn = GoVelmoraRcId;
ZTIdentifier& kCmdProjectGoBriselBtn = GoBriselId;
ZTIdentifier& kCmdProjectGoGulvaneBtn = GoGulvaneId;
ZTIdentifier& kCmdProjectGoOstraneBtn = GoOstraneId;
// Not the same alias as kCmdCloudSync two lines down: this one is bound to CloudDataId, that one
// to CloudSyncId, and both are in the project table.
ZTIdentifier& kCmdProjectSyncCloudData = CloudDataId;
ZTIdentifier& kCmdProjectGoCloudDownloadUser = GoCloudDownloadUserId;
ZTIdentifier& kCmdCloudSync = CloudSyncId;
ZTIdentifier& kCmdOutputFanzine = OutputFanzineId;
ZTIdentifier& kCmdOpenFanzineFolder = OpenFanzineFolderId;
ZTIdentifier& kCmdOpenFanzine3dPreview = OpenFanzine3dPreviewId;
ZTIdentifier& kCmdUploadFanzine = UploadFanzineId;
ZTIdentifier& kCmdViewFanzineWeb = ViewFanzineWebId;
ZTIdentifier& kCmdCopyWebViewUrl = CopyWebViewUrlId;
ZTIdentifier& kCmdDeleteFanzine = DeleteFanzineId;
ZTIdentifier& kCmdOutputKindle = OutputKindleId;
ZTIdentifier& kCmdOpenKindleFolder = OpenKindleFolderId;
ZTIdentifier& kCmdOpenKindlePreview = OpenKindlePreviewId;
ZTIdentifier& kCmdOutputEpub = OutputEpubId;
ZTIdentifier& kCmdOpenEpubFolder = OpenEpubFolderId;
ZTIdentifier& kCmdOutputPrint = OutputPrintId;
ZTIdentifier& kCmdGoPrint = GoPrintId;
ZTIdentifier& kCmdCloseDocument = CloseDocumentId;
ZTIdentifier& kCmdMaterialDetailDetailMaterial = NotifyMaterialDetailDetailMaterial;
// The detail, index and growth pages each have their own name for a button with the same
// destination, which lets the dispatcher tell from the id which page sent the command.
ZTIdentifier& kCmdMaterialDetailGoGulvaneBtn = NotifyMaterialDetailGoGulvaneBtn;
ZTIdentifier& kCmdMaterialDetailGoOstraneBtn = NotifyMaterialDetailGoOstraneBtn;
ZTIdentifier& kCmdUpdateTagList = NotifyUpdateTagList;
ZTIdentifier& kCmdGoDetailGrowth = NotifyGoDetailGrowth;
ZTIdentifier& kCmdGetUpdate = NotifyGetUpdate;
ZTIdentifier& kCmdMaterialDetailGoEdit = NotifyMaterialDetailGoEdit;
ZTIdentifier& kCmdConfirmEditNonSave = NotifyConfirmEditNonSave;
ZTIdentifier& kCmdBackMaterial = NotifyBackMaterial;
ZTIdentifier& kCmdGoMaterialDetail = NotifyGoMaterialDetail;
ZTIdentifier& kCmdMaterialIndexGoEdit = NotifyMaterialIndexGoEdit;
ZTIdentifier& kCmdMaterialIndexGoGulvaneBtn = NotifyMaterialIndexGoGulvaneBtn;
ZTIdentifier& kCmdMaterialIndexGoOstraneBtn = NotifyMaterialIndexGoOstraneBtn;
ZTIdentifier& kCmdMaterialIndexSyncCloudData = NotifyMaterialIndexSyncCloudData;
ZTIdentifier& kCmdMaterialIndexGoCloudDownloadUser = NotifyMaterialIndexGoCloudDownloadUser;
ZTIdentifier& kCmdGrowthDetailMaterial = NotifyGrowthDetailMaterial;
ZTIdentifier& kCmdUploadGrowth = NotifyUploadGrowth;
ZTIdentifier& kCmdGrowthGoGulvaneBtn = NotifyGrowthGoGulvaneBtn;
ZTIdentifier& kCmdChangeCommonLocation = NotifyChangeCommonLocation;
ZTIdentifier& kCmdUploadMaterial = NotifyUploadMaterial;
ZTIdentifier& kCmdUpdateMaterial = NotifyUpdateMaterial;
ZTIdentifier& kCmdUploadSettingBack = NotifyUploadSettingBack;
ZTIdentifier& kCmdViewCatalogItem = NotifyViewCatalogItem;
ZTIdentifier& kCmdViewCatalog = NotifyViewCatalog;
ZTIdentifier& kCmdSaveMaterial = NotifySaveMaterial;
ZTIdentifier& kCmdUploadSettingMaterial = NotifyUploadSettingMaterial;
ZTIdentifier& kCmdInitializeFaceDetail = NotifyInitializeFaceDetail;
// The document window's four notifications are objects of this unit. They are listed in the window
// table, not in a page table, so they are connected on the area's view and not on page views.
ZTIdentifier kCmdDocumentOpen;
ZTIdentifier kCmdDocumentChildMenu;
ZTIdentifier kCmdDocumentChildSync;
ZTIdentifier kCmdDocumentChildFavorite;
ZTIdentifier& kCmdMaterialListA = NotifyMaterialListA;
ZTIdentifier& kCmdMaterialListD = NotifyMaterialListD;
ZTIdentifier& kCmdMaterialListE = NotifyMaterialListE;
ZTIdentifier& kCmdCollectionCreate = NotifyCollectionCreate;
ZTIdentifier& kCmdCollectionAddMaterials = NotifyCollectionAddMaterials;
ZTIdentifier& kCmdCollectionDelete = NotifyCollectionDelete;
ZTIdentifier& kCmdQueryMaterialJobFree = NotifyQueryMaterialJobFree;
ZTIdentifier& kCmdCollectionItemsRemoved = NotifyCollectionItemsRemoved;
ZTIdentifier& kCmdUpdateCollection = NotifyUpdateCollection;
// Bound to a static member of the list class itself, as is kParamListItemId, so the notice and the
// key of its item id both come from ZTMaterialList.
ZTIdentifier& kCmdMaterialListCloudMark = ZTMaterialList::kMaterialListCloudMarkClicked;
ZTIdentifier& kCmdCollectionDownload = NotifyCollectionDownload;
// Both deletion commands use MaterialParameterKey but put different things under it, a record or a
// set of indexes, so a receiver must look at the command id before reading the parameter.
ZTIdentifier DeleteMaterialCommand;
ZTIdentifier DeleteMaterialsCommand;
// From here on, the identifiers are keys of event parameters and results. They are looked up
// inside an event and never sent as a command, which is why no table lists them.
ZTIdentifier MaterialParameterKey;
ZTIdentifier MaterialDeletedResult;
ZTIdentifier& kParamMaterialWindowModel = ParamMaterialWindowModel;
ZTIdentifier& kParamCollectionModifier = ParamCollectionModifier;
ZTIdentifier& kParamCollectionToUpdate = ParamCollectionToUpdate;
ZTIdentifier& kParamListItemId = ZTMaterialList::kMaterialListParamItemId;
ZTIdentifier kParamDocument;
ZTIdentifier kParamDocumentChildId;
ZTIdentifier kParamDocumentChildPoint;

// These 34 ids, with the 30 project and 27 material ones, make 91 connections for each new page
// view. ReplacePageView keeps them and cuts them all before the next view is made. An id left out
// gets no handler from that loop, and one listed twice would be connected twice.
const CommandIdTable& GetMainPageCommandIds() {
    // Built on the first call and kept until the program ends. Only addresses are stored here; the
    // id value is read with Get() when a handler is connected.
    static const CommandIdTable table{
        &kCmdDownloadMaterial, &kCmdMyDownload, &kCmdDownloadCharacter, &kCmdDownloadCatalogItem,
        &kCmdGetLocalItem, &kCmdEditMaterial, &kCmdGoCanUploadMaterial, &kCmdModalView, &kCmdCloseModalView,
        &kCmdLoginCompleted, &kCmdJumpToUrl, &kCmdSetActiveMenu, &kCmdGoStartPage, &kCmdGoCloudEnv,
        &kCmdGoLocalHtml, &kCmdBackDataIndex, &kCmdUpdateApplication, &kCmdOpenUrl, &kCmdLocalPageLoaded,
        &kCmdWebPageLoaded, &kCmdViewFanzineList, &kCmdViewKindleList, &kCmdViewKindlePreviewtool,
        &kCmdViewEpubList, &kCmdBackAddition, &kCmdRestoreEnv, &kCmdAdminDownload, &kCmdDoProjectFile,
        &kCmdSaveDocument, &kCmdCloudSettingLogin, &kCmdCloudSyncSettingChanged, &kCmdCloudAutoSettingChanged,
        &kCmdQueryCloudSettingChange, &kCmdCloudSettingApplied
    };
    // Must stay a reference to the static table: ReplacePageView takes the address of the result
    // and walks it afterwards, which a returned copy would not allow.
    return table;
}

// Connected on every page view together with the other two page tables, not only while a project
// page is shown, so its commands reach the dispatcher whichever page sends them.
const CommandIdTable& GetProjectPageCommandIds() {
    static const CommandIdTable table{
        &kCmdBackProject, &kCmdEditProject, &kCmdViewFanzine, &kCmdViewKindle, &kCmdViewEpub, &kCmdViewPrint,
        &kCmdOpenSaveFolder, &kCmdProjectGoVelmoraBtn, &kCmdProjectGoVelmoraRcBtn, &kCmdProjectGoBriselBtn,
        &kCmdProjectGoGulvaneBtn, &kCmdProjectGoOstraneBtn, &kCmdProjectSyncCloudData,
        &kCmdProjectGoCloudDownloadUser, &kCmdCloudSync, &kCmdOutputFanzine, &kCmdOpenFanzineFolder,
        &kCmdOpenFanzine3dPreview, &kCmdUploadFanzine, &kCmdViewFanzineWeb, &kCmdCopyWebViewUrl,
        &kCmdDeleteFanzine, &kCmdOutputKindle, &kCmdOpenKindleFolder, &kCmdOpenKindlePreview, &kCmdOutputEpub,
        &kCmdOpenEpubFolder, &kCmdOutputPrint, &kCmdGoPrint, &kCmdCloseDocument
    };
    return table;
}

// Covers the detail, index, growth and upload-setting pages together. The split into three page
// tables is only grouping, since all three are bound to the same HandleCommand.
const CommandIdTable& GetMaterialPageCommandIds() {
    static const CommandIdTable table{
        &kCmdMaterialDetailDetailMaterial, &kCmdMaterialDetailGoGulvaneBtn, &kCmdMaterialDetailGoOstraneBtn,
        &kCmdUpdateTagList, &kCmdGoDetailGrowth, &kCmdGetUpdate, &kCmdMaterialDetailGoEdit,
        &kCmdConfirmEditNonSave, &kCmdBackMaterial, &kCmdGoMaterialDetail, &kCmdMaterialIndexGoEdit,
        &kCmdMaterialIndexGoGulvaneBtn, &kCmdMaterialIndexGoOstraneBtn, &kCmdMaterialIndexSyncCloudData,
        &kCmdMaterialIndexGoCloudDownloadUser, &kCmdGrowthDetailMaterial, &kCmdUploadGrowth,
        &kCmdGrowthGoGulvaneBtn, &kCmdChangeCommonLocation, &kCmdUploadMaterial, &kCmdUpdateMaterial,
        &kCmdUploadSettingBack, &kCmdViewCatalogItem, &kCmdViewCatalog, &kCmdSaveMaterial,
        &kCmdUploadSettingMaterial, &kCmdInitializeFaceDetail
    };
    return table;
}

// Unlike the page tables, this one is connected to HandleClimbedNotification. That handler returns
// 0 for an event whose WindowNotificationServed value is nonzero, so a notification a window has
// already delivered does not run twice; any other goes on to HandleCommand.
const CommandIdTable& GetWindowNotificationIds() {
    // Aliases and objects of this unit can stand side by side, because taking the address of a
    // reference gives the address of the identifier it is bound to.
    static const CommandIdTable table{
        &kCmdDocumentOpen, &kCmdDocumentChildMenu, &kCmdDocumentChildSync, &kCmdDocumentChildFavorite,
        &kCmdMaterialListA, &kCmdMaterialListD, &kCmdMaterialListE, &kCmdCollectionCreate,
        &kCmdCollectionAddMaterials, &kCmdCollectionDelete, &kCmdQueryMaterialJobFree, &kCmdCollectionItemsRemoved,
        &kCmdUpdateCollection, &kCmdMaterialListCloudMark, &kCmdCollectionDownload, &DeleteMaterialCommand,
        &DeleteMaterialsCommand
    };
    return table;
}

} // namespace Zantor::Rhodane
