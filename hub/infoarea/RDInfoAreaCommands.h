#pragma once
// The command ids that the information area's dispatcher serves: the page commands of the main, project
// and material pages (bound on every page view) and the notifications of the material and document
// windows. Ids the browser and the page modules already declare are the same records under these names.
#include <vector>

#include "framework/app/ZTIdentifier.h"

namespace Zantor::Rhodane {

// Main pages.
extern ZTIdentifier& kCmdDownloadMaterial;
extern ZTIdentifier& kCmdMyDownload;
extern ZTIdentifier& kCmdDownloadCharacter;
extern ZTIdentifier& kCmdDownloadCatalogItem;
extern ZTIdentifier& kCmdGetLocalItem;
extern ZTIdentifier& kCmdEditMaterial;
extern ZTIdentifier& kCmdGoCanUploadMaterial;
extern ZTIdentifier& kCmdModalView;
extern ZTIdentifier& kCmdCloseModalView;
extern ZTIdentifier& kCmdLoginCompleted;
extern ZTIdentifier& kCmdJumpToUrl;
extern ZTIdentifier& kCmdSetActiveMenu;
extern ZTIdentifier& kCmdGoStartPage;
extern ZTIdentifier& kCmdGoCloudEnv;
extern ZTIdentifier& kCmdGoLocalHtml;
extern ZTIdentifier& kCmdBackDataIndex;
extern ZTIdentifier& kCmdUpdateApplication;
extern ZTIdentifier& kCmdOpenUrl;
extern ZTIdentifier& kCmdLocalPageLoaded;
extern ZTIdentifier& kCmdWebPageLoaded;
extern ZTIdentifier& kCmdViewFanzineList;
extern ZTIdentifier& kCmdViewKindleList;
extern ZTIdentifier& kCmdViewKindlePreviewtool;
extern ZTIdentifier& kCmdViewEpubList;
extern ZTIdentifier& kCmdBackAddition;
extern ZTIdentifier& kCmdRestoreEnv;
extern ZTIdentifier& kCmdAdminDownload;
extern ZTIdentifier& kCmdDoProjectFile;
extern ZTIdentifier& kCmdSaveDocument;
extern ZTIdentifier kCmdCloudSettingLogin;
extern ZTIdentifier& kCmdCloudSyncSettingChanged;
extern ZTIdentifier& kCmdCloudAutoSettingChanged;
extern ZTIdentifier& kCmdQueryCloudSettingChange;
extern ZTIdentifier& kCmdCloudSettingApplied;

// Project pages.
extern ZTIdentifier& kCmdBackProject;
extern ZTIdentifier& kCmdEditProject;
extern ZTIdentifier& kCmdViewFanzine;
extern ZTIdentifier& kCmdViewKindle;
extern ZTIdentifier& kCmdViewEpub;
extern ZTIdentifier& kCmdViewPrint;
extern ZTIdentifier& kCmdOpenSaveFolder;
extern ZTIdentifier& kCmdProjectGoVelmoraBtn;
extern ZTIdentifier& kCmdProjectGoVelmoraRcBtn;
extern ZTIdentifier& kCmdProjectGoBriselBtn;
extern ZTIdentifier& kCmdProjectGoGulvaneBtn;
extern ZTIdentifier& kCmdProjectGoOstraneBtn;
extern ZTIdentifier& kCmdProjectSyncCloudData;
extern ZTIdentifier& kCmdProjectGoCloudDownloadUser;
extern ZTIdentifier& kCmdCloudSync;
extern ZTIdentifier& kCmdOutputFanzine;
extern ZTIdentifier& kCmdOpenFanzineFolder;
extern ZTIdentifier& kCmdOpenFanzine3dPreview;
extern ZTIdentifier& kCmdUploadFanzine;
extern ZTIdentifier& kCmdViewFanzineWeb;
extern ZTIdentifier& kCmdCopyWebViewUrl;
extern ZTIdentifier& kCmdDeleteFanzine;
extern ZTIdentifier& kCmdOutputKindle;
extern ZTIdentifier& kCmdOpenKindleFolder;
extern ZTIdentifier& kCmdOpenKindlePreview;
extern ZTIdentifier& kCmdOutputEpub;
extern ZTIdentifier& kCmdOpenEpubFolder;
extern ZTIdentifier& kCmdOutputPrint;
extern ZTIdentifier& kCmdGoPrint;
extern ZTIdentifier& kCmdCloseDocument;

// Material pages.
extern ZTIdentifier& kCmdMaterialDetailDetailMaterial;
extern ZTIdentifier& kCmdMaterialDetailGoGulvaneBtn;
extern ZTIdentifier& kCmdMaterialDetailGoOstraneBtn;
extern ZTIdentifier& kCmdUpdateTagList;
extern ZTIdentifier& kCmdGoDetailGrowth;
extern ZTIdentifier& kCmdGetUpdate;
extern ZTIdentifier& kCmdMaterialDetailGoEdit;
extern ZTIdentifier& kCmdConfirmEditNonSave;
extern ZTIdentifier& kCmdBackMaterial;
extern ZTIdentifier& kCmdGoMaterialDetail;
extern ZTIdentifier& kCmdMaterialIndexGoEdit;
extern ZTIdentifier& kCmdMaterialIndexGoGulvaneBtn;
extern ZTIdentifier& kCmdMaterialIndexGoOstraneBtn;
extern ZTIdentifier& kCmdMaterialIndexSyncCloudData;
extern ZTIdentifier& kCmdMaterialIndexGoCloudDownloadUser;
extern ZTIdentifier& kCmdGrowthDetailMaterial;
extern ZTIdentifier& kCmdUploadGrowth;
extern ZTIdentifier& kCmdGrowthGoGulvaneBtn;
extern ZTIdentifier& kCmdChangeCommonLocation;
extern ZTIdentifier& kCmdUploadMaterial;
extern ZTIdentifier& kCmdUpdateMaterial;
extern ZTIdentifier& kCmdUploadSettingBack;
extern ZTIdentifier& kCmdViewCatalogItem;
extern ZTIdentifier& kCmdViewCatalog;
extern ZTIdentifier& kCmdSaveMaterial;
extern ZTIdentifier& kCmdUploadSettingMaterial;
extern ZTIdentifier& kCmdInitializeFaceDetail;

// Material and document windows.
extern ZTIdentifier kCmdDocumentOpen;
extern ZTIdentifier kCmdDocumentChildMenu;
extern ZTIdentifier kCmdDocumentChildSync;
extern ZTIdentifier kCmdDocumentChildFavorite;
extern ZTIdentifier& kCmdMaterialListA;
extern ZTIdentifier& kCmdMaterialListD;
extern ZTIdentifier& kCmdMaterialListE;
extern ZTIdentifier& kCmdCollectionCreate;
extern ZTIdentifier& kCmdCollectionAddMaterials;
extern ZTIdentifier& kCmdCollectionDelete;
extern ZTIdentifier& kCmdQueryMaterialJobFree;
extern ZTIdentifier& kCmdCollectionItemsRemoved;
extern ZTIdentifier& kCmdUpdateCollection;
// The material list's own notice of a pressed cloud mark, with the item id under kParamListItemId.
extern ZTIdentifier& kCmdMaterialListCloudMark;
extern ZTIdentifier& kCmdCollectionDownload;

// The material window's deletions and their parameters: one material's record, or the indexes of the
// window's list entries, under MaterialParameterKey; MaterialDeletedResult (unsigned 1) written back.
extern ZTIdentifier DeleteMaterialCommand;
extern ZTIdentifier DeleteMaterialsCommand;
extern ZTIdentifier MaterialParameterKey;
extern ZTIdentifier MaterialDeletedResult;
// Parameters of the material window's notifications: the material opened, the collection to delete or
// update, the list item whose cloud mark was pressed.
extern ZTIdentifier& kParamMaterialWindowModel;
extern ZTIdentifier& kParamCollectionModifier;
extern ZTIdentifier& kParamCollectionToUpdate;
extern ZTIdentifier& kParamListItemId;
// Parameters of the document window's notifications: the document opened (a shared ZTDocumentModel), the
// child list entry's record id (64-bit) and the point of its menu request in the sending view.
extern ZTIdentifier kParamDocument;
extern ZTIdentifier kParamDocumentChildId;
extern ZTIdentifier kParamDocumentChildPoint;

using CommandIdTable = std::vector<const ZTIdentifier*>;
const CommandIdTable& GetMainPageCommandIds();
const CommandIdTable& GetProjectPageCommandIds();
const CommandIdTable& GetMaterialPageCommandIds();
const CommandIdTable& GetWindowNotificationIds();

} // namespace Zantor::Rhodane
