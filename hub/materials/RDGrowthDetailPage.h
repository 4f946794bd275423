#pragma once
// The growth detail page's native side, on the local page exchange: its cached values, replayed on
// "initializeGrowthDetail", and its buttons turned into notifications of the host view.
#include <cstdint>

#include "framework/app/ZTIdentifier.h"
#include "hub/browser/RDPageBridge.h"
#include "hub/materials/RDLocalPageExchange.h"

namespace Zantor::Rhodane {

extern ZTIdentifier ParamGrowthDetailPageReady;
extern ZTIdentifier ParamGrowthDetailContentId;
extern ZTIdentifier ParamGrowthDetailTitle;
extern ZTIdentifier ParamGrowthDetailMaterialType;
extern ZTIdentifier ParamGrowthDetailCreatedTool;
extern ZTIdentifier ParamGrowthDetailThumbnailPath;
extern ZTIdentifier ParamGrowthDetailMovieThumbnailPath;
extern ZTIdentifier ParamGrowthDetailGrowthMessage;
extern ZTIdentifier ParamGrowthDetailGroupColumn1;
extern ZTIdentifier ParamGrowthDetailGroupColumn2;
extern ZTIdentifier ParamGrowthDetailGroupColumn3;
extern ZTIdentifier ParamGrowthDetailGroupColumn4;
extern ZTIdentifier ParamGrowthDetailParentMaterial1;
extern ZTIdentifier ParamGrowthDetailParentMaterial2;
extern ZTIdentifier ParamGrowthDetailMode3dData;
extern ZTIdentifier ParamGrowthDetailModeGoGulvane;
extern ZTIdentifier ParamGrowthDetailGrowth;

void SetGrowthDetailPageReady(const PageViewRef& view, uint32_t value);
uint32_t IsGrowthDetailPageReady(const PageViewRef& view);

void GetGrowthDetailContentId(const PageViewRef& view, ZTString& out);
void GetGrowthDetailTitle(const PageViewRef& view, ZTString& out);
void GetGrowthDetailCreatedTool(const PageViewRef& view, ZTString& out);
void GetGrowthDetailGrowthMessage(const PageViewRef& view, ZTString& out);
bool GetGrowthDetailGrowth(const PageViewRef& view);

void GetStoredGrowthDetailMaterialType(const PageViewRef& view, ZTString& out);
void GetStoredGrowthDetailThumbnailPath(const PageViewRef& view, ZTString& out);
void GetStoredGrowthDetailMovieThumbnailPath(const PageViewRef& view, ZTString& out);
void GetStoredGrowthDetailMaterialGroup(const PageViewRef& view, PageGroupColumns& out);
void GetStoredGrowthDetailParentMaterial(const PageViewRef& view, ZTString& first, ZTString& second);
uint32_t GetStoredGrowthDetailMode3dData(const PageViewRef& view);
uint32_t GetStoredGrowthDetailModeGoGulvane(const PageViewRef& view);

void SetGrowthDetailContentId(const PageViewRef& view, const ZTString& value);
void SetGrowthDetailTitle(const PageViewRef& view, const ZTString& value);
void SetGrowthDetailMaterialType(const PageViewRef& view, const ZTString& value);
void SetGrowthDetailCreatedTool(const PageViewRef& view, const ZTString& value);
// The page's setter of the message is its getter's name with one argument.
void SetGrowthDetailGrowthMessage(const PageViewRef& view, const ZTString& value);
void SetGrowthDetailThumbnailPath(const PageViewRef& view, const ZTString& path);
void SetGrowthDetailMovieThumbnailPath(const PageViewRef& view, const ZTString& path);
void SetGrowthDetailParentMaterial(const PageViewRef& view, const ZTString& first, const ZTString& second);
// "true" or "false".
void SetGrowthDetailGrowth(const PageViewRef& view, bool on);
void SetGrowthDetailMode3dData(const PageViewRef& view, bool on);
void SetGrowthDetailModeGoGulvane(const PageViewRef& view, bool on);
// The third column goes out as it stands.
void SetGrowthDetailMaterialGroup(const PageViewRef& view, const PageGroupColumns& columns);

void RegisterGrowthDetailPage(const PageViewRef& view);
uint32_t OnGrowthDetailPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);

} // namespace Zantor::Rhodane
