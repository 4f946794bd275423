#pragma once
// The command ids that the local material pages send to the information area as control notifications
// of their host view. They stand here, below the information area, so that the pages and its dispatcher
// share one identifier each.
#include "framework/app/ZTIdentifier.h"

namespace Zantor::Rhodane {

// Material detail page.
extern ZTIdentifier NotifyMaterialDetailDetailMaterial;
extern ZTIdentifier NotifyMaterialDetailGoGulvaneBtn;
extern ZTIdentifier NotifyMaterialDetailGoOstraneBtn;
extern ZTIdentifier NotifyUpdateTagList;
extern ZTIdentifier NotifyMaterialDetailGoEdit;
extern ZTIdentifier NotifyGetUpdate;
extern ZTIdentifier NotifyGoDetailGrowth;
extern ZTIdentifier NotifyConfirmEditNonSave;

// Growth detail page.
extern ZTIdentifier NotifyGrowthDetailMaterial;
extern ZTIdentifier NotifyGrowthGoGulvaneBtn;
extern ZTIdentifier NotifyUploadGrowth;

// Material index page; the project index page's cloud commands send the same cloud id.
extern ZTIdentifier NotifyBackMaterial;
extern ZTIdentifier NotifyGoMaterialDetail;
extern ZTIdentifier NotifyMaterialIndexGoEdit;
extern ZTIdentifier NotifyMaterialIndexGoGulvaneBtn;
extern ZTIdentifier NotifyMaterialIndexGoOstraneBtn;
extern ZTIdentifier NotifyMaterialIndexSyncCloudData;
extern ZTIdentifier NotifyMaterialIndexGoCloudDownloadUser;

// Common data location page.
extern ZTIdentifier NotifyChangeCommonLocation;

// Material upload-setting page.
extern ZTIdentifier NotifyUploadMaterial;
extern ZTIdentifier NotifyUpdateMaterial;
extern ZTIdentifier NotifyUploadSettingBack;

} // namespace Zantor::Rhodane
