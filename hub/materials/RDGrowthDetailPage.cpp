#include "hub/materials/RDGrowthDetailPage.h"

#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDDetailPageCommands.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/materials/RDMaterialPageCommands.h"

namespace Zantor::Rhodane {

ZTIdentifier ParamGrowthDetailPageReady;
ZTIdentifier ParamGrowthDetailContentId;
ZTIdentifier ParamGrowthDetailTitle;
ZTIdentifier ParamGrowthDetailMaterialType;
ZTIdentifier ParamGrowthDetailCreatedTool;
ZTIdentifier ParamGrowthDetailThumbnailPath;
ZTIdentifier ParamGrowthDetailMovieThumbnailPath;
ZTIdentifier ParamGrowthDetailGrowthMessage;
ZTIdentifier ParamGrowthDetailGroupColumn1;
ZTIdentifier ParamGrowthDetailGroupColumn2;
ZTIdentifier ParamGrowthDetailGroupColumn3;
ZTIdentifier ParamGrowthDetailGroupColumn4;
ZTIdentifier ParamGrowthDetailParentMaterial1;
ZTIdentifier ParamGrowthDetailParentMaterial2;
ZTIdentifier ParamGrowthDetailMode3dData;
ZTIdentifier ParamGrowthDetailModeGoGulvane;
ZTIdentifier ParamGrowthDetailGrowth;

namespace {

const std::array<const ZTIdentifier*, 4> kGrowthGroupKeys{&ParamGrowthDetailGroupColumn1, &ParamGrowthDetailGroupColumn2,
                                                    &ParamGrowthDetailGroupColumn3, &ParamGrowthDetailGroupColumn4};

const LocalPageExchange kGrowthPage(ParamGrowthDetailPageReady);

bool GrowthReady(const PageViewRef& view) { return kGrowthPage.IsReady(view); }

void ReplayGrowthDetail(const PageViewRef& view) {
    ZTString contentId, title, createdTool, materialType, thumbnail, movieThumbnail, message, parent1, parent2;
    PageGroupColumns group;
    GetGrowthDetailContentId(view, contentId);
    GetGrowthDetailTitle(view, title);
    GetGrowthDetailCreatedTool(view, createdTool);
    GetStoredGrowthDetailMaterialType(view, materialType);
    GetStoredGrowthDetailThumbnailPath(view, thumbnail);
    GetStoredGrowthDetailMovieThumbnailPath(view, movieThumbnail);
    GetGrowthDetailGrowthMessage(view, message);
    GetStoredGrowthDetailMaterialGroup(view, group);
    GetStoredGrowthDetailParentMaterial(view, parent1, parent2);
    const bool data3d = GetStoredGrowthDetailMode3dData(view) != 0;
    const bool goGulvane = GetStoredGrowthDetailModeGoGulvane(view) != 0;
    const bool growth = GetGrowthDetailGrowth(view);

    SetGrowthDetailPageReady(view, 1);

    SetGrowthDetailContentId(view, contentId);
    SetGrowthDetailTitle(view, title);
    SetGrowthDetailMaterialType(view, materialType);
    SetGrowthDetailCreatedTool(view, createdTool);
    SetGrowthDetailThumbnailPath(view, thumbnail);
    SetGrowthDetailMovieThumbnailPath(view, movieThumbnail);
    SetGrowthDetailGrowthMessage(view, message);
    if (data3d) SetGrowthDetailMode3dData(view, true);
    if (goGulvane) SetGrowthDetailModeGoGulvane(view, true);
    SetGrowthDetailMaterialGroup(view, group);
    if (parent1.GetLength() > 0) SetGrowthDetailParentMaterial(view, parent1, parent2);
    SetGrowthDetailGrowth(view, growth);

    if (auto held = view.lock()) NotifyPageInitializeComplete(held);
}

} // namespace

void SetGrowthDetailPageReady(const PageViewRef& view, uint32_t value) { kGrowthPage.SetReady(view, value); }
uint32_t IsGrowthDetailPageReady(const PageViewRef& view) { return kGrowthPage.GetReady(view); }

void GetGrowthDetailContentId(const PageViewRef& view, ZTString& out) {
    out = kGrowthPage.AskText(view, "getContentId", ParamGrowthDetailContentId);
}
void GetGrowthDetailTitle(const PageViewRef& view, ZTString& out) {
    out = kGrowthPage.AskText(view, "getTitle", ParamGrowthDetailTitle);
}
void GetGrowthDetailCreatedTool(const PageViewRef& view, ZTString& out) {
    out = kGrowthPage.AskText(view, "getCreatedTool", ParamGrowthDetailCreatedTool);
}
void GetGrowthDetailGrowthMessage(const PageViewRef& view, ZTString& out) {
    out = kGrowthPage.AskText(view, "getGrowthMessage", ParamGrowthDetailGrowthMessage);
}
bool GetGrowthDetailGrowth(const PageViewRef& view) {
    return kGrowthPage.AskBoolean(view, "getGrowth", ParamGrowthDetailGrowth);
}

void GetStoredGrowthDetailMaterialType(const PageViewRef& view, ZTString& out) {
    out = GetPageText(view, ParamGrowthDetailMaterialType);
}
void GetStoredGrowthDetailThumbnailPath(const PageViewRef& view, ZTString& out) {
    out = GetPageText(view, ParamGrowthDetailThumbnailPath);
}
void GetStoredGrowthDetailMovieThumbnailPath(const PageViewRef& view, ZTString& out) {
    out = GetPageText(view, ParamGrowthDetailMovieThumbnailPath);
}
void GetStoredGrowthDetailMaterialGroup(const PageViewRef& view, PageGroupColumns& out) {
    GetPageColumns(view, kGrowthGroupKeys, out);
}
void GetStoredGrowthDetailParentMaterial(const PageViewRef& view, ZTString& first, ZTString& second) {
    first = GetPageText(view, ParamGrowthDetailParentMaterial1);
    second = GetPageText(view, ParamGrowthDetailParentMaterial2);
}
uint32_t GetStoredGrowthDetailMode3dData(const PageViewRef& view) {
    return GetPageUInt(view, ParamGrowthDetailMode3dData);
}
uint32_t GetStoredGrowthDetailModeGoGulvane(const PageViewRef& view) {
    return GetPageUInt(view, ParamGrowthDetailModeGoGulvane);
}

void SetGrowthDetailContentId(const PageViewRef& view, const ZTString& value) {
    kGrowthPage.SendText(view, "setContentId", ParamGrowthDetailContentId, value);
}
void SetGrowthDetailTitle(const PageViewRef& view, const ZTString& value) {
    kGrowthPage.SendText(view, "setTitle", ParamGrowthDetailTitle, value);
}
void SetGrowthDetailMaterialType(const PageViewRef& view, const ZTString& value) {
    kGrowthPage.SendText(view, "setMaterialType", ParamGrowthDetailMaterialType, value);
}
void SetGrowthDetailCreatedTool(const PageViewRef& view, const ZTString& value) {
    kGrowthPage.SendText(view, "setCreatedTool", ParamGrowthDetailCreatedTool, value);
}
void SetGrowthDetailGrowthMessage(const PageViewRef& view, const ZTString& value) {
    kGrowthPage.SendText(view, "getGrowthMessage", ParamGrowthDetailGrowthMessage, value);
}
void SetGrowthDetailThumbnailPath(const PageViewRef& view, const ZTString& path) {
    kGrowthPage.SendThumbnail(view, "setThumbnailPath", ParamGrowthDetailThumbnailPath, path);
}
void SetGrowthDetailMovieThumbnailPath(const PageViewRef& view, const ZTString& path) {
    kGrowthPage.SendThumbnail(view, "setMovieThumbnailPath", ParamGrowthDetailMovieThumbnailPath, path);
}
void SetGrowthDetailParentMaterial(const PageViewRef& view, const ZTString& first, const ZTString& second) {
    if (GrowthReady(view)) CallLocalPage(view, "setParentMaterial", {first, second});
    SetPageText(view, ParamGrowthDetailParentMaterial1, first);
    SetPageText(view, ParamGrowthDetailParentMaterial2, second);
}
void SetGrowthDetailGrowth(const PageViewRef& view, bool on) {
    if (GrowthReady(view)) CallLocalPage(view, "setGrowth", {ZTString(on ? "true" : "false")});
    SetPageUInt(view, ParamGrowthDetailGrowth, on ? 1 : 0);
}
void SetGrowthDetailMode3dData(const PageViewRef& view, bool on) {
    kGrowthPage.SendMode(view, "3d_data", ParamGrowthDetailMode3dData, on);
}
void SetGrowthDetailModeGoGulvane(const PageViewRef& view, bool on) {
    kGrowthPage.SendMode(view, "go_gulvane", ParamGrowthDetailModeGoGulvane, on);
}
void SetGrowthDetailMaterialGroup(const PageViewRef& view, const PageGroupColumns& columns) {
    kGrowthPage.SendGroupRows(view, kGrowthGroupKeys, columns, false);
}

void RegisterGrowthDetailPage(const PageViewRef& view) {
    auto held = view.lock();
    if (!held) return;
    SetPageCallback(held, ZTString("initializeFaceDetail"), &HandleInitializeFaceDetail);
    SetPageCommandHandler(held, &OnGrowthDetailPageCommand);
    ErasePageValues(view, {&ParamGrowthDetailPageReady, &ParamGrowthDetailContentId, &ParamGrowthDetailTitle,
                           &ParamGrowthDetailMaterialType, &ParamGrowthDetailThumbnailPath,
                           &ParamGrowthDetailMovieThumbnailPath, &ParamGrowthDetailGrowthMessage,
                           &ParamGrowthDetailGroupColumn1, &ParamGrowthDetailGroupColumn2,
                           &ParamGrowthDetailGroupColumn3, &ParamGrowthDetailGroupColumn4,
                           &ParamGrowthDetailParentMaterial1, &ParamGrowthDetailParentMaterial2,
                           &ParamGrowthDetailMode3dData, &ParamGrowthDetailModeGoGulvane, &ParamGrowthDetailGrowth,
                           &ParamGrowthDetailCreatedTool});
}

uint32_t OnGrowthDetailPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString name;
    if (!GetPageCommandName(name, parameters) || !view) return 0;
    static const PageNotification kNotifications[] = {
        {"close", &NotifyGrowthDetailMaterial},
        {"detailMaterial", &NotifyGrowthDetailMaterial},
        {"goGulvaneBtn", &NotifyGrowthGoGulvaneBtn},
        {"uploadGrowth", &NotifyUploadGrowth},
    };
    if (ZTString::IsEqual(name, ZTString("initializeGrowthDetail"))) {
        ReplayGrowthDetail(view);
        return 0;
    }
    NotifyPageCommand(view, name, kNotifications);
    return 0;
}

} // namespace Zantor::Rhodane
