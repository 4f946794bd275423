#include "hub/infoarea/RDInfoAreaCommands.h"

#include "hub/browser/RDDetailPageCommands.h"
#include "hub/browser/RDWebViewContainerView.h"

namespace Zantor::Rhodane {

ZTIdentifier kCmdDownloadMaterial;
ZTIdentifier kCmdMyDownload;
ZTIdentifier kCmdDownloadCharacter;
ZTIdentifier kCmdDownloadCatalogItem;
ZTIdentifier kCmdGetLocalItem;
ZTIdentifier kCmdEditMaterial;
ZTIdentifier kCmdGoCanUploadMaterial;
ZTIdentifier kCmdModalView;
ZTIdentifier kCmdCloseModalView;
ZTIdentifier kCmdLoginCompleted;
ZTIdentifier kCmdJumpToUrl;
ZTIdentifier kCmdSetActiveMenu;
ZTIdentifier kCmdGoStartPage;
ZTIdentifier kCmdGoCloudEnv;
ZTIdentifier kCmdGoLocalHtml;
ZTIdentifier kCmdBackDataIndex;
ZTIdentifier kCmdUpdateApplication;
ZTIdentifier kCmdOpenUrl;
ZTIdentifier& kCmdLocalPageLoaded = NotifyLocalPageLoaded;
ZTIdentifier& kCmdWebPageLoaded = NotifyPageLoaded;
ZTIdentifier kCmdViewFanzineList;
ZTIdentifier kCmdViewKindleList;
ZTIdentifier kCmdViewKindlePreviewtool;
ZTIdentifier kCmdViewEpubList;
ZTIdentifier kCmdBackAddition;
ZTIdentifier kCmdRestoreEnv;
ZTIdentifier kCmdAdminDownload;
ZTIdentifier kCmdDoProjectFile;
ZTIdentifier kCmdSaveDocument;
ZTIdentifier kCmdCloudSettingLogin;
ZTIdentifier kCmdCloudSyncSettingChanged;
ZTIdentifier kCmdCloudAutoSettingChanged;
ZTIdentifier kCmdQueryCloudSettingChange;
ZTIdentifier kCmdCloudSettingApplied;
ZTIdentifier kCmdBackProject;
ZTIdentifier kCmdEditProject;
ZTIdentifier kCmdViewFanzine;
ZTIdentifier kCmdViewKindle;
ZTIdentifier kCmdViewEpub;
ZTIdentifier kCmdViewPrint;
ZTIdentifier kCmdOpenSaveFolder;
ZTIdentifier kCmdProjectGoVelmoraBtn;
ZTIdentifier kCmdProjectGoVelmoraRcBtn;
ZTIdentifier kCmdProjectGoBriselBtn;
ZTIdentifier kCmdProjectGoGulvaneBtn;
ZTIdentifier kCmdProjectGoOstraneBtn;
ZTIdentifier kCmdProjectSyncCloudData;
ZTIdentifier kCmdProjectGoCloudDownloadUser;
ZTIdentifier kCmdCloudSync;
ZTIdentifier kCmdOutputFanzine;
ZTIdentifier kCmdOpenFanzineFolder;
ZTIdentifier kCmdOpenFanzine3dPreview;
ZTIdentifier kCmdUploadFanzine;
ZTIdentifier kCmdViewFanzineWeb;
ZTIdentifier kCmdCopyWebViewUrl;
ZTIdentifier kCmdDeleteFanzine;
ZTIdentifier kCmdOutputKindle;
ZTIdentifier kCmdOpenKindleFolder;
ZTIdentifier kCmdOpenKindlePreview;
ZTIdentifier kCmdOutputEpub;
ZTIdentifier kCmdOpenEpubFolder;
ZTIdentifier kCmdOutputPrint;
ZTIdentifier kCmdGoPrint;
ZTIdentifier kCmdCloseDocument;
ZTIdentifier kCmdMaterialDetailDetailMaterial;
ZTIdentifier kCmdMaterialDetailGoGulvaneBtn;
ZTIdentifier kCmdMaterialDetailGoOstraneBtn;
ZTIdentifier kCmdUpdateTagList;
ZTIdentifier kCmdGoDetailGrowth;
ZTIdentifier kCmdGetUpdate;
ZTIdentifier kCmdMaterialDetailGoEdit;
ZTIdentifier kCmdConfirmEditNonSave;
ZTIdentifier kCmdBackMaterial;
ZTIdentifier kCmdGoMaterialDetail;
ZTIdentifier kCmdMaterialIndexGoEdit;
ZTIdentifier kCmdMaterialIndexGoGulvaneBtn;
ZTIdentifier kCmdMaterialIndexGoOstraneBtn;
ZTIdentifier kCmdMaterialIndexSyncCloudData;
ZTIdentifier kCmdMaterialIndexGoCloudDownloadUser;
ZTIdentifier kCmdGrowthDetailMaterial;
ZTIdentifier kCmdUploadGrowth;
ZTIdentifier kCmdGrowthGoGulvaneBtn;
ZTIdentifier kCmdChangeCommonLocation;
ZTIdentifier kCmdUploadMaterial;
ZTIdentifier kCmdUpdateMaterial;
ZTIdentifier kCmdUploadSettingBack;
ZTIdentifier& kCmdViewCatalogItem = NotifyViewCatalogItem;
ZTIdentifier& kCmdViewCatalog = NotifyViewCatalog;
ZTIdentifier& kCmdSaveMaterial = NotifySaveMaterial;
ZTIdentifier& kCmdUploadSettingMaterial = NotifyUploadSettingMaterial;
ZTIdentifier& kCmdInitializeFaceDetail = NotifyInitializeFaceDetail;
ZTIdentifier kCmdDocumentOpen;
ZTIdentifier kCmdDocumentChildMenu;
ZTIdentifier kCmdDocumentChildSync;
ZTIdentifier kCmdDocumentChildFavorite;
ZTIdentifier kCmdMaterialListA;
ZTIdentifier kCmdMaterialListD;
ZTIdentifier kCmdMaterialListE;
ZTIdentifier kCmdCollectionCreate;
ZTIdentifier kCmdCollectionAddMaterials;
ZTIdentifier kCmdCollectionDelete;
ZTIdentifier kCmdQueryMaterialJobFree;
ZTIdentifier kCmdCollectionItemsRemoved;
ZTIdentifier kCmdUpdateCollection;
ZTIdentifier kCmdMaterialListCloudMark;
ZTIdentifier kCmdCollectionDownload;

const CommandIdTable& GetMainPageCommandIds() {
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
    return table;
}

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

const CommandIdTable& GetWindowNotificationIds() {
    static const CommandIdTable table{
        &kCmdDocumentOpen, &kCmdDocumentChildMenu, &kCmdDocumentChildSync, &kCmdDocumentChildFavorite,
        &kCmdMaterialListA, &kCmdMaterialListD, &kCmdMaterialListE, &kCmdCollectionCreate,
        &kCmdCollectionAddMaterials, &kCmdCollectionDelete, &kCmdQueryMaterialJobFree, &kCmdCollectionItemsRemoved,
        &kCmdUpdateCollection, &kCmdMaterialListCloudMark, &kCmdCollectionDownload
    };
    return table;
}

} // namespace Zantor::Rhodane
