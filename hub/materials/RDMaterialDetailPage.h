#pragma once
// The material detail page's native side: its values, cached on the host view while the page loads and
// replayed when it sends "initializeMaterialDetail", the page functions that carry them, the commands the
// page sends, and its three file choices.
#include <cstdint>

#include "framework/app/ZTIdentifier.h"
#include "hub/browser/RDPageBridge.h"
#include "hub/materials/RDLocalPageExchange.h"

namespace Zantor::Rhodane {

// The ready flag and the cache keys.
extern ZTIdentifier ParamMaterialDetailPageReady;
extern ZTIdentifier ParamMaterialDetailContentId;
extern ZTIdentifier ParamMaterialDetailTitle;
extern ZTIdentifier ParamMaterialDetailLocalTitle;
extern ZTIdentifier ParamMaterialDetailCreatedTool;
extern ZTIdentifier ParamMaterialDetailMaterialType;
extern ZTIdentifier ParamMaterialDetailThumbnailPath;
extern ZTIdentifier ParamMaterialDetailMovieThumbnailPath;
extern ZTIdentifier ParamMaterialDetailLead;
extern ZTIdentifier ParamMaterialDetailDescription;
extern ZTIdentifier ParamMaterialDetailMaterialPath;
extern ZTIdentifier ParamMaterialDetailTagList;
extern ZTIdentifier ParamMaterialDetailTempSavedIcon;
extern ZTIdentifier ParamMaterialDetailUploadedIcon;
extern ZTIdentifier ParamMaterialDetailGroupColumn1;
extern ZTIdentifier ParamMaterialDetailGroupColumn2;
extern ZTIdentifier ParamMaterialDetailGroupColumn3;
extern ZTIdentifier ParamMaterialDetailGroupColumn4;
extern ZTIdentifier ParamMaterialDetailModeMakeCatalog;
extern ZTIdentifier ParamMaterialDetailMode3dData;
extern ZTIdentifier ParamMaterialDetailModeLicensed;
extern ZTIdentifier ParamMaterialDetailModeGrowth;
extern ZTIdentifier ParamMaterialDetailModeGrowthUploaded;
extern ZTIdentifier ParamMaterialDetailModeAdd3dData;
extern ZTIdentifier ParamMaterialDetailModeGoGulvane;
extern ZTIdentifier ParamMaterialDetailModeGoOstrane;
extern ZTIdentifier ParamMaterialDetailModeMine;
extern ZTIdentifier ParamMaterialDetailGrowthId;
extern ZTIdentifier ParamMaterialDetailUpdateHistory;
extern ZTIdentifier ParamMaterialDetailVersion1;
extern ZTIdentifier ParamMaterialDetailVersion2;
extern ZTIdentifier ParamMaterialDetailMaterialNumber;
extern ZTIdentifier ParamMaterialDetailGrowth;

void SetMaterialDetailPageReady(const PageViewRef& view, uint32_t value);
uint32_t IsMaterialDetailPageReady(const PageViewRef& view);

// Page-first: the page's answer once it is ready, the cached value before.
void GetMaterialDetailContentId(const PageViewRef& view, ZTString& out);
void GetMaterialDetailTitle(const PageViewRef& view, ZTString& out);
void GetMaterialDetailLocalTitle(const PageViewRef& view, ZTString& out);
void GetMaterialDetailCreatedTool(const PageViewRef& view, ZTString& out);
void GetMaterialDetailLead(const PageViewRef& view, ZTString& out);
void GetMaterialDetailDescription(const PageViewRef& view, ZTString& out);
void GetMaterialDetailUpdateHistory(const PageViewRef& view, ZTString& out);
// Before ready: a fresh copy of the cached tags, the list left as it was when none are cached.
void GetMaterialDetailTagList(const PageViewRef& view, ZTStringList& out);
// Before ready the list is left as it was.
void GetMaterialDetailDescriptionFileList(const PageViewRef& view, ZTStringList& out);
bool GetMaterialDetailGrowth(const PageViewRef& view);

// Cache only.
void GetStoredMaterialDetailMaterialType(const PageViewRef& view, ZTString& out);
void GetStoredMaterialDetailThumbnailPath(const PageViewRef& view, ZTString& out);
void GetStoredMaterialDetailMovieThumbnailPath(const PageViewRef& view, ZTString& out);
void GetStoredMaterialDetailMaterialPath(const PageViewRef& view, ZTString& out);
void GetStoredMaterialDetailGrowthId(const PageViewRef& view, ZTString& out);
void GetStoredMaterialDetailVersion(const PageViewRef& view, ZTString& first, ZTString& second);
void GetStoredMaterialDetailMaterialGroup(const PageViewRef& view, PageGroupColumns& out);
uint32_t GetStoredMaterialDetailTempSavedIcon(const PageViewRef& view);
uint32_t GetStoredMaterialDetailUploadedIcon(const PageViewRef& view);
uint32_t GetStoredMaterialDetailModeMakeCatalog(const PageViewRef& view);
uint32_t GetStoredMaterialDetailMode3dData(const PageViewRef& view);
uint32_t GetStoredMaterialDetailModeLicensed(const PageViewRef& view);
uint32_t GetStoredMaterialDetailModeGrowth(const PageViewRef& view);
uint32_t GetStoredMaterialDetailModeGrowthUploaded(const PageViewRef& view);
uint32_t GetStoredMaterialDetailModeAdd3dData(const PageViewRef& view);
uint32_t GetStoredMaterialDetailModeGoGulvane(const PageViewRef& view);
uint32_t GetStoredMaterialDetailModeGoOstrane(const PageViewRef& view);
uint32_t GetStoredMaterialDetailModeMine(const PageViewRef& view);
int32_t GetStoredMaterialDetailMaterialNumber(const PageViewRef& view);

// Sent to a ready page, cached in every case.
void SetMaterialDetailContentId(const PageViewRef& view, const ZTString& value);
void SetMaterialDetailTitle(const PageViewRef& view, const ZTString& value);
void SetMaterialDetailLocalTitle(const PageViewRef& view, const ZTString& value);
void SetMaterialDetailCreatedTool(const PageViewRef& view, const ZTString& value);
void SetMaterialDetailMaterialType(const PageViewRef& view, const ZTString& value);
void SetMaterialDetailLead(const PageViewRef& view, const ZTString& value);
void SetMaterialDetailDescription(const PageViewRef& view, const ZTString& value);
void SetMaterialDetailGrowthId(const PageViewRef& view, const ZTString& value);
void SetMaterialDetailUpdateHistory(const PageViewRef& view, const ZTString& value);
void SetMaterialDetailVersion(const PageViewRef& view, const ZTString& first, const ZTString& second);
// The page hears only of an existing file, as its file address; the path is cached unchanged.
void SetMaterialDetailThumbnailPath(const PageViewRef& view, const ZTString& path);
void SetMaterialDetailMovieThumbnailPath(const PageViewRef& view, const ZTString& path);
// The page receives the folder address.
void SetMaterialDetailMaterialPath(const PageViewRef& view, const ZTString& path);
void SetMaterialDetailTempSavedIcon(const PageViewRef& view, bool on);
void SetMaterialDetailUploadedIcon(const PageViewRef& view, bool on);
// "1" or the empty text.
void SetMaterialDetailGrowth(const PageViewRef& view, bool on);
void SetMaterialDetailMaterialNumber(const PageViewRef& view, int32_t value);
// Merged into the cached tags unless an equal one (case counts) is there.
void AddMaterialDetailTag(const PageViewRef& view, const ZTString& tag);
// Ready: one call per row, nothing cached; not ready: the columns cached. Nothing when one is missing.
void SetMaterialDetailMaterialGroup(const PageViewRef& view, const PageGroupColumns& columns);

// The page hears only of a mode switched on.
void SetMaterialDetailModeMakeCatalog(const PageViewRef& view, bool on);
void SetMaterialDetailMode3dData(const PageViewRef& view, bool on);
void SetMaterialDetailModeLicensed(const PageViewRef& view, bool on);
void SetMaterialDetailModeGrowth(const PageViewRef& view, bool on);
void SetMaterialDetailModeGrowthUploaded(const PageViewRef& view, bool on);
void SetMaterialDetailModeAdd3dData(const PageViewRef& view, bool on);
void SetMaterialDetailModeGoGulvane(const PageViewRef& view, bool on);
void SetMaterialDetailModeGoOstrane(const PageViewRef& view, bool on);
void SetMaterialDetailModeMine(const PageViewRef& view, bool on);

// Straight to the page, whatever the ready flag, nothing cached.
void ReplaceMaterialDetailTagList(const PageViewRef& view, const ZTStringList& tags);
void MaterialDetailGoJudge(const PageViewRef& view);

// Binds the page's commands on the host view, erases the ready flag and the cache.
void RegisterMaterialDetailPage(const PageViewRef& view);
uint32_t OnMaterialDetailPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);

// The file choices: 1 when an image (or an archive) was brought in.
uint32_t OnMaterialDetailSelectImage(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
void ChooseMaterialDetailThumbnail(const PageViewRef& view);
uint32_t ChooseMaterialDetailArchive(const PageViewRef& view);

} // namespace Zantor::Rhodane
