#pragma once
// The material index page's native side, on the local page exchange: name and date, thumbnail, type,
// cloud status, modes and content id, replayed on "initializeMaterialIndex", and its commands turned into
// notifications of the host view.
#include <cstdint>

#include "framework/app/ZTIdentifier.h"
#include "hub/browser/RDPageBridge.h"
#include "hub/materials/RDLocalPageExchange.h"

namespace Zantor::Rhodane {

extern ZTIdentifier ParamMaterialIndexReady;
extern ZTIdentifier ParamMaterialIndexName;
extern ZTIdentifier ParamMaterialIndexDate;
extern ZTIdentifier ParamMaterialIndexThumbnailPath;
extern ZTIdentifier ParamMaterialIndexType;
extern ZTIdentifier ParamMaterialIndexCloudStatus;
extern ZTIdentifier ParamMaterialIndexCloudStamp;
extern ZTIdentifier ParamMaterialIndexGulvaneMode;
extern ZTIdentifier ParamMaterialIndexOstraneMode;
extern ZTIdentifier ParamMaterialIndexMineMode;
extern ZTIdentifier ParamMaterialIndexContentId;

// 1 while the material shown lies in an install folder and its catalog names cloud content; set by the
// information area before it fills the page.
int32_t& PreinstalledCloudMaterialFlag();

void MaterialIndexSetReady(const PageViewRef& view, uint32_t value);
uint32_t MaterialIndexIsReady(const PageViewRef& view);

void MaterialIndexSetMaterial(const PageViewRef& view, const ZTString& name, const ZTString& date);
void MaterialIndexSetThumbnailPath(const PageViewRef& view, const ZTString& path);
void MaterialIndexSetMaterialType(const PageViewRef& view, const ZTString& type);
// Status 0 to 3 goes to the page as its word before the stamp; any other as the stamp alone.
void MaterialIndexSetCloudStatus(const PageViewRef& view, int32_t status, const ZTString& stamp);
void MaterialIndexSetGulvaneMode(const PageViewRef& view, uint32_t flag);
void MaterialIndexSetOstraneMode(const PageViewRef& view, uint32_t flag);
// "setMode" with "mine" (flag set) and "cloud_pre_in" (process flag 1), called even with neither.
void MaterialIndexSetMineMode(const PageViewRef& view, uint32_t flag);
void MaterialIndexSetContentId(const PageViewRef& view, const ZTString& id);

void MaterialIndexGetMaterial(const PageViewRef& view, ZTString& name, ZTString& date);
void MaterialIndexGetThumbnailPath(const PageViewRef& view, ZTString& out);
void MaterialIndexGetMaterialType(const PageViewRef& view, ZTString& out);
void MaterialIndexGetCloudStatus(const PageViewRef& view, int32_t& status, ZTString& stamp);
uint32_t MaterialIndexGetGulvaneMode(const PageViewRef& view);
uint32_t MaterialIndexGetOstraneMode(const PageViewRef& view);
uint32_t MaterialIndexGetMineMode(const PageViewRef& view);
// The page's answer once it is ready, the stored id before.
void MaterialIndexGetContentId(const PageViewRef& view, ZTString& out);

void RegisterMaterialIndexPage(const PageViewRef& view);
uint32_t OnMaterialIndexPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);

} // namespace Zantor::Rhodane
