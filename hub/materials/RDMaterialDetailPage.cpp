#include "hub/materials/RDMaterialDetailPage.h"

#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDDetailPageCommands.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/materials/RDMaterialPageCommands.h"

namespace Zantor::Rhodane {

ZTIdentifier ParamMaterialDetailPageReady;
ZTIdentifier ParamMaterialDetailContentId;
ZTIdentifier ParamMaterialDetailTitle;
ZTIdentifier ParamMaterialDetailLocalTitle;
ZTIdentifier ParamMaterialDetailCreatedTool;
ZTIdentifier ParamMaterialDetailMaterialType;
ZTIdentifier ParamMaterialDetailThumbnailPath;
ZTIdentifier ParamMaterialDetailMovieThumbnailPath;
ZTIdentifier ParamMaterialDetailLead;
ZTIdentifier ParamMaterialDetailDescription;
ZTIdentifier ParamMaterialDetailMaterialPath;
ZTIdentifier ParamMaterialDetailTagList;
ZTIdentifier ParamMaterialDetailTempSavedIcon;
ZTIdentifier ParamMaterialDetailUploadedIcon;
ZTIdentifier ParamMaterialDetailGroupColumn1;
ZTIdentifier ParamMaterialDetailGroupColumn2;
ZTIdentifier ParamMaterialDetailGroupColumn3;
ZTIdentifier ParamMaterialDetailGroupColumn4;
ZTIdentifier ParamMaterialDetailModeMakeCatalog;
ZTIdentifier ParamMaterialDetailMode3dData;
ZTIdentifier ParamMaterialDetailModeLicensed;
ZTIdentifier ParamMaterialDetailModeGrowth;
ZTIdentifier ParamMaterialDetailModeGrowthUploaded;
ZTIdentifier ParamMaterialDetailModeAdd3dData;
ZTIdentifier ParamMaterialDetailModeGoGulvane;
ZTIdentifier ParamMaterialDetailModeGoOstrane;
ZTIdentifier ParamMaterialDetailModeMine;
ZTIdentifier ParamMaterialDetailGrowthId;
ZTIdentifier ParamMaterialDetailUpdateHistory;
ZTIdentifier ParamMaterialDetailVersion1;
ZTIdentifier ParamMaterialDetailVersion2;
ZTIdentifier ParamMaterialDetailMaterialNumber;
ZTIdentifier ParamMaterialDetailGrowth;


namespace {

const std::array<const ZTIdentifier*, 4> kDetailGroupKeys{&ParamMaterialDetailGroupColumn1, &ParamMaterialDetailGroupColumn2,
                                                    &ParamMaterialDetailGroupColumn3, &ParamMaterialDetailGroupColumn4};

const LocalPageExchange kDetailPage(ParamMaterialDetailPageReady);

bool DetailReady(const PageViewRef& view) { return kDetailPage.IsReady(view); }

void SetDetailIcon(const PageViewRef& view, const char* function, const ZTIdentifier& key, bool on) {
    if (DetailReady(view)) CallLocalPage(view, function, {ZTString(on ? "1" : "0")});
    SetPageUInt(view, key, on ? 1 : 0);
}

void DetailPageList(const PageViewRef& view, ZTStringList& out, const char* function) {
    SplitQuotedCommaList(out, CallLocalPage(view, function));
}

} // namespace

void SetMaterialDetailPageReady(const PageViewRef& view, uint32_t value) { kDetailPage.SetReady(view, value); }
uint32_t IsMaterialDetailPageReady(const PageViewRef& view) { return kDetailPage.GetReady(view); }

void GetMaterialDetailContentId(const PageViewRef& view, ZTString& out) {
    out = kDetailPage.AskText(view, "getContentId", ParamMaterialDetailContentId);
}
void GetMaterialDetailTitle(const PageViewRef& view, ZTString& out) {
    out = kDetailPage.AskText(view, "getTitle", ParamMaterialDetailTitle);
}
void GetMaterialDetailLocalTitle(const PageViewRef& view, ZTString& out) {
    out = kDetailPage.AskText(view, "getLocalTitle", ParamMaterialDetailLocalTitle);
}
void GetMaterialDetailCreatedTool(const PageViewRef& view, ZTString& out) {
    out = kDetailPage.AskText(view, "getCreatedTool", ParamMaterialDetailCreatedTool);
}
void GetMaterialDetailLead(const PageViewRef& view, ZTString& out) {
    out = kDetailPage.AskText(view, "getLead", ParamMaterialDetailLead);
}
void GetMaterialDetailDescription(const PageViewRef& view, ZTString& out) {
    out = kDetailPage.AskText(view, "getDescription", ParamMaterialDetailDescription);
}
void GetMaterialDetailUpdateHistory(const PageViewRef& view, ZTString& out) {
    out = kDetailPage.AskText(view, "getUpdateHistory", ParamMaterialDetailUpdateHistory);
}

void GetMaterialDetailTagList(const PageViewRef& view, ZTStringList& out) {
    if (DetailReady(view)) return DetailPageList(view, out, "getTagList");
    ZTStringListPtr cached;
    if (!GetPageList(view, ParamMaterialDetailTagList, cached) || !cached) return;
    out.clear();
    for (const auto& tag : *cached) out.push_back(std::make_shared<ZTString>(tag ? *tag : ZTString()));
}

void GetMaterialDetailDescriptionFileList(const PageViewRef& view, ZTStringList& out) {
    if (DetailReady(view)) DetailPageList(view, out, "getDescriptionFileList");
}

bool GetMaterialDetailGrowth(const PageViewRef& view) {
    return kDetailPage.AskBoolean(view, "getGrowth", ParamMaterialDetailGrowth);
}

void GetStoredMaterialDetailMaterialType(const PageViewRef& view, ZTString& out) {
    out = GetPageText(view, ParamMaterialDetailMaterialType);
}
void GetStoredMaterialDetailThumbnailPath(const PageViewRef& view, ZTString& out) {
    out = GetPageText(view, ParamMaterialDetailThumbnailPath);
}
void GetStoredMaterialDetailMovieThumbnailPath(const PageViewRef& view, ZTString& out) {
    out = GetPageText(view, ParamMaterialDetailMovieThumbnailPath);
}
void GetStoredMaterialDetailMaterialPath(const PageViewRef& view, ZTString& out) {
    out = GetPageText(view, ParamMaterialDetailMaterialPath);
}
void GetStoredMaterialDetailGrowthId(const PageViewRef& view, ZTString& out) {
    out = GetPageText(view, ParamMaterialDetailGrowthId);
}
void GetStoredMaterialDetailVersion(const PageViewRef& view, ZTString& first, ZTString& second) {
    first = GetPageText(view, ParamMaterialDetailVersion1);
    second = GetPageText(view, ParamMaterialDetailVersion2);
}
void GetStoredMaterialDetailMaterialGroup(const PageViewRef& view, PageGroupColumns& out) {
    GetPageColumns(view, kDetailGroupKeys, out);
}
uint32_t GetStoredMaterialDetailTempSavedIcon(const PageViewRef& view) {
    return GetPageUInt(view, ParamMaterialDetailTempSavedIcon);
}
uint32_t GetStoredMaterialDetailUploadedIcon(const PageViewRef& view) {
    return GetPageUInt(view, ParamMaterialDetailUploadedIcon);
}
uint32_t GetStoredMaterialDetailModeMakeCatalog(const PageViewRef& view) {
    return GetPageUInt(view, ParamMaterialDetailModeMakeCatalog);
}
uint32_t GetStoredMaterialDetailMode3dData(const PageViewRef& view) {
    return GetPageUInt(view, ParamMaterialDetailMode3dData);
}
uint32_t GetStoredMaterialDetailModeLicensed(const PageViewRef& view) {
    return GetPageUInt(view, ParamMaterialDetailModeLicensed);
}
uint32_t GetStoredMaterialDetailModeGrowth(const PageViewRef& view) {
    return GetPageUInt(view, ParamMaterialDetailModeGrowth);
}
uint32_t GetStoredMaterialDetailModeGrowthUploaded(const PageViewRef& view) {
    return GetPageUInt(view, ParamMaterialDetailModeGrowthUploaded);
}
uint32_t GetStoredMaterialDetailModeAdd3dData(const PageViewRef& view) {
    return GetPageUInt(view, ParamMaterialDetailModeAdd3dData);
}
uint32_t GetStoredMaterialDetailModeGoGulvane(const PageViewRef& view) {
    return GetPageUInt(view, ParamMaterialDetailModeGoGulvane);
}
uint32_t GetStoredMaterialDetailModeGoOstrane(const PageViewRef& view) {
    return GetPageUInt(view, ParamMaterialDetailModeGoOstrane);
}
uint32_t GetStoredMaterialDetailModeMine(const PageViewRef& view) {
    return GetPageUInt(view, ParamMaterialDetailModeMine);
}
int32_t GetStoredMaterialDetailMaterialNumber(const PageViewRef& view) {
    return GetPageInt(view, ParamMaterialDetailMaterialNumber);
}

void SetMaterialDetailContentId(const PageViewRef& view, const ZTString& value) {
    kDetailPage.SendText(view, "setContentId", ParamMaterialDetailContentId, value);
}
void SetMaterialDetailTitle(const PageViewRef& view, const ZTString& value) {
    kDetailPage.SendText(view, "setTitle", ParamMaterialDetailTitle, value);
}
void SetMaterialDetailLocalTitle(const PageViewRef& view, const ZTString& value) {
    kDetailPage.SendText(view, "setLocalTitle", ParamMaterialDetailLocalTitle, value);
}
void SetMaterialDetailCreatedTool(const PageViewRef& view, const ZTString& value) {
    kDetailPage.SendText(view, "setCreatedTool", ParamMaterialDetailCreatedTool, value);
}
void SetMaterialDetailMaterialType(const PageViewRef& view, const ZTString& value) {
    kDetailPage.SendText(view, "setMaterialType", ParamMaterialDetailMaterialType, value);
}
void SetMaterialDetailLead(const PageViewRef& view, const ZTString& value) {
    kDetailPage.SendText(view, "setLead", ParamMaterialDetailLead, value);
}
void SetMaterialDetailDescription(const PageViewRef& view, const ZTString& value) {
    kDetailPage.SendText(view, "setDescription", ParamMaterialDetailDescription, value);
}
void SetMaterialDetailGrowthId(const PageViewRef& view, const ZTString& value) {
    kDetailPage.SendText(view, "setGrowthId", ParamMaterialDetailGrowthId, value);
}
void SetMaterialDetailUpdateHistory(const PageViewRef& view, const ZTString& value) {
    kDetailPage.SendText(view, "setUpdateHistory", ParamMaterialDetailUpdateHistory, value);
}
void SetMaterialDetailVersion(const PageViewRef& view, const ZTString& first, const ZTString& second) {
    if (DetailReady(view)) CallLocalPage(view, "setVersion", {first, second});
    SetPageText(view, ParamMaterialDetailVersion1, first);
    SetPageText(view, ParamMaterialDetailVersion2, second);
}

void SetMaterialDetailThumbnailPath(const PageViewRef& view, const ZTString& path) {
    kDetailPage.SendThumbnail(view, "setThumbnailPath", ParamMaterialDetailThumbnailPath, path);
}
void SetMaterialDetailMovieThumbnailPath(const PageViewRef& view, const ZTString& path) {
    kDetailPage.SendThumbnail(view, "setMovieThumbnailPath", ParamMaterialDetailMovieThumbnailPath, path);
}
void SetMaterialDetailMaterialPath(const PageViewRef& view, const ZTString& path) {
    if (DetailReady(view)) CallLocalPage(view, "setMaterialPath", {MakePageFolderAddress(path)});
    SetPageText(view, ParamMaterialDetailMaterialPath, path);
}

void SetMaterialDetailTempSavedIcon(const PageViewRef& view, bool on) {
    SetDetailIcon(view, "setTempSavedIcon", ParamMaterialDetailTempSavedIcon, on);
}
void SetMaterialDetailUploadedIcon(const PageViewRef& view, bool on) {
    SetDetailIcon(view, "setUploadedIcon", ParamMaterialDetailUploadedIcon, on);
}
void SetMaterialDetailGrowth(const PageViewRef& view, bool on) {
    if (DetailReady(view)) CallLocalPage(view, "setGrowth", {ZTString(on ? "1" : "")});
    SetPageUInt(view, ParamMaterialDetailGrowth, on ? 1 : 0);
}
void SetMaterialDetailMaterialNumber(const PageViewRef& view, int32_t value) {
    if (DetailReady(view)) {
        ZTString text;
        ZTString::Format(text, ZTString("%d"), ZTStringFormatParameter(value));
        CallLocalPage(view, "setMaterialNumber", {text});
    }
    SetPageInt(view, ParamMaterialDetailMaterialNumber, value);
}

void AddMaterialDetailTag(const PageViewRef& view, const ZTString& tag) {
    if (DetailReady(view)) CallLocalPage(view, "addTag", {tag});
    if (view.expired()) return;
    ZTStringListPtr cached;
    if (!GetPageList(view, ParamMaterialDetailTagList, cached) || !cached) {
        cached = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
        SetPageList(view, ParamMaterialDetailTagList, cached);
    }
    for (const auto& entry : *cached)
        if (entry && ZTString::IsEqual(*entry, tag)) return;
    cached->push_back(std::make_shared<ZTString>(tag));
}

void SetMaterialDetailMaterialGroup(const PageViewRef& view, const PageGroupColumns& columns) {
    kDetailPage.SendGroupRows(view, kDetailGroupKeys, columns, true);
}

void SetMaterialDetailModeMakeCatalog(const PageViewRef& view, bool on) {
    kDetailPage.SendMode(view, "make_catalog", ParamMaterialDetailModeMakeCatalog, on);
}
void SetMaterialDetailMode3dData(const PageViewRef& view, bool on) {
    kDetailPage.SendMode(view, "3d_data", ParamMaterialDetailMode3dData, on);
}
void SetMaterialDetailModeLicensed(const PageViewRef& view, bool on) {
    kDetailPage.SendMode(view, "licensed", ParamMaterialDetailModeLicensed, on);
}
void SetMaterialDetailModeGrowth(const PageViewRef& view, bool on) {
    kDetailPage.SendMode(view, "growth", ParamMaterialDetailModeGrowth, on);
}
void SetMaterialDetailModeGrowthUploaded(const PageViewRef& view, bool on) {
    kDetailPage.SendMode(view, "growthUploaded", ParamMaterialDetailModeGrowthUploaded, on);
}
void SetMaterialDetailModeAdd3dData(const PageViewRef& view, bool on) {
    kDetailPage.SendMode(view, "add_3d_data", ParamMaterialDetailModeAdd3dData, on);
}
void SetMaterialDetailModeGoGulvane(const PageViewRef& view, bool on) {
    kDetailPage.SendMode(view, "go_gulvane", ParamMaterialDetailModeGoGulvane, on);
}
void SetMaterialDetailModeGoOstrane(const PageViewRef& view, bool on) {
    kDetailPage.SendMode(view, "go_ostrane", ParamMaterialDetailModeGoOstrane, on);
}
void SetMaterialDetailModeMine(const PageViewRef& view, bool on) {
    kDetailPage.SendMode(view, "mine", ParamMaterialDetailModeMine, on);
}

void ReplaceMaterialDetailTagList(const PageViewRef& view, const ZTStringList& tags) {
    CallLocalPage(view, "clearTagList");
    for (const auto& tag : tags) CallLocalPage(view, "addTag", {tag ? *tag : ZTString()});
}

void MaterialDetailGoJudge(const PageViewRef& view) { CallLocalPage(view, "goJudge"); }

namespace {

// Everything read first (from the cache, while the page is not ready), then written back in the page's
// order once it is.
void ReplayMaterialDetail(const PageViewRef& view) {
    ZTString contentId, title, localTitle, createdTool, materialType, thumbnail, movieThumbnail, lead, description,
        materialPath, updateHistory, version1, version2, growthId;
    ZTStringList tags;
    PageGroupColumns group;
    GetMaterialDetailContentId(view, contentId);
    GetMaterialDetailTitle(view, title);
    GetMaterialDetailLocalTitle(view, localTitle);
    GetMaterialDetailCreatedTool(view, createdTool);
    GetStoredMaterialDetailMaterialType(view, materialType);
    GetStoredMaterialDetailThumbnailPath(view, thumbnail);
    GetStoredMaterialDetailMovieThumbnailPath(view, movieThumbnail);
    GetMaterialDetailLead(view, lead);
    GetMaterialDetailDescription(view, description);
    GetStoredMaterialDetailMaterialPath(view, materialPath);
    GetMaterialDetailTagList(view, tags);
    const bool tempSaved = GetStoredMaterialDetailTempSavedIcon(view) != 0;
    const bool uploaded = GetStoredMaterialDetailUploadedIcon(view) != 0;
    GetMaterialDetailUpdateHistory(view, updateHistory);
    GetStoredMaterialDetailVersion(view, version1, version2);
    GetStoredMaterialDetailMaterialGroup(view, group);
    const bool makeCatalog = GetStoredMaterialDetailModeMakeCatalog(view) != 0;
    const bool data3d = GetStoredMaterialDetailMode3dData(view) != 0;
    const bool licensed = GetStoredMaterialDetailModeLicensed(view) != 0;
    const bool goGulvane = GetStoredMaterialDetailModeGoGulvane(view) != 0;
    const bool goOstrane = GetStoredMaterialDetailModeGoOstrane(view) != 0;
    const bool growthMode = GetStoredMaterialDetailModeGrowth(view) != 0;
    const bool growthUploaded = GetStoredMaterialDetailModeGrowthUploaded(view) != 0;
    const bool mine = GetStoredMaterialDetailModeMine(view) != 0;
    const bool add3d = GetStoredMaterialDetailModeAdd3dData(view) != 0;
    const int32_t number = GetStoredMaterialDetailMaterialNumber(view);
    const bool growth = GetMaterialDetailGrowth(view);
    GetStoredMaterialDetailGrowthId(view, growthId);

    SetMaterialDetailPageReady(view, 1);

    SetMaterialDetailMaterialPath(view, materialPath);
    SetMaterialDetailContentId(view, contentId);
    SetMaterialDetailTitle(view, title);
    SetMaterialDetailLocalTitle(view, localTitle);
    SetMaterialDetailCreatedTool(view, createdTool);
    SetMaterialDetailMaterialType(view, materialType);
    SetMaterialDetailThumbnailPath(view, thumbnail);
    SetMaterialDetailMovieThumbnailPath(view, movieThumbnail);
    SetMaterialDetailLead(view, lead);
    SetMaterialDetailDescription(view, description);
    SetMaterialDetailTempSavedIcon(view, tempSaved);
    SetMaterialDetailUploadedIcon(view, uploaded);
    SetMaterialDetailGrowthId(view, growthId);
    // The three catalog modes exclude each other, the first set one winning.
    if (makeCatalog)
        SetMaterialDetailModeMakeCatalog(view, true);
    else if (data3d)
        SetMaterialDetailMode3dData(view, true);
    else if (licensed)
        SetMaterialDetailModeLicensed(view, true);
    if (goGulvane) SetMaterialDetailModeGoGulvane(view, true);
    if (goOstrane) SetMaterialDetailModeGoOstrane(view, true);
    if (growthMode) SetMaterialDetailModeGrowth(view, true);
    if (growthUploaded) SetMaterialDetailModeGrowthUploaded(view, true);
    if (mine) SetMaterialDetailModeMine(view, true);
    if (add3d) SetMaterialDetailModeAdd3dData(view, true);
    SetMaterialDetailUpdateHistory(view, updateHistory);
    SetMaterialDetailVersion(view, version1, version2);
    SetMaterialDetailMaterialGroup(view, group);
    SetMaterialDetailMaterialNumber(view, number);
    for (const auto& tag : tags) AddMaterialDetailTag(view, tag ? *tag : ZTString());
    SetMaterialDetailGrowth(view, growth);

    if (auto held = view.lock()) NotifyPageInitializeComplete(held);
}

} // namespace

void RegisterMaterialDetailPage(const PageViewRef& view) {
    auto held = view.lock();
    if (!held) return;
    SetPageCallback(held, ZTString("selectImage"), &OnMaterialDetailSelectImage);
    SetPageCallback(held, ZTString("viewCatalogItem"), &HandleViewCatalogItem);
    SetPageCallback(held, ZTString("viewCatalog"), &HandleViewCatalog);
    SetPageCallback(held, ZTString("saveMaterial"), &HandleSaveMaterial);
    SetPageCallback(held, ZTString("uploadSettingMaterial"), &HandleUploadSettingMaterial);
    SetPageCallback(held, ZTString("initializeFaceDetail"), &HandleInitializeFaceDetail);
    SetPageCommandHandler(held, &OnMaterialDetailPageCommand);
    ErasePageValues(view,
                    {&ParamMaterialDetailPageReady, &ParamMaterialDetailContentId, &ParamMaterialDetailTitle,
                     &ParamMaterialDetailLocalTitle, &ParamMaterialDetailCreatedTool, &ParamMaterialDetailMaterialType,
                     &ParamMaterialDetailThumbnailPath, &ParamMaterialDetailMovieThumbnailPath,
                     &ParamMaterialDetailLead, &ParamMaterialDetailDescription, &ParamMaterialDetailMaterialPath,
                     &ParamMaterialDetailTagList, &ParamMaterialDetailTempSavedIcon, &ParamMaterialDetailUploadedIcon,
                     &ParamMaterialDetailGroupColumn1, &ParamMaterialDetailGroupColumn2,
                     &ParamMaterialDetailGroupColumn3, &ParamMaterialDetailGroupColumn4,
                     &ParamMaterialDetailModeMakeCatalog, &ParamMaterialDetailMode3dData,
                     &ParamMaterialDetailModeLicensed, &ParamMaterialDetailModeGrowth,
                     &ParamMaterialDetailModeGrowthUploaded, &ParamMaterialDetailModeAdd3dData,
                     &ParamMaterialDetailModeGoGulvane, &ParamMaterialDetailModeGoOstrane,
                     &ParamMaterialDetailModeMine, &ParamMaterialDetailGrowthId, &ParamMaterialDetailUpdateHistory,
                     &ParamMaterialDetailVersion1, &ParamMaterialDetailVersion2, &ParamMaterialDetailMaterialNumber,
                     &ParamMaterialDetailGrowth});
}

uint32_t OnMaterialDetailPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString name;
    if (!GetPageCommandName(name, parameters) || !view) return 0;
    auto is = [&name](const char* command) { return ZTString::IsEqual(name, ZTString(command)); };
    static const PageNotification kNotifications[] = {
        {"closeMaterial", &NotifyMaterialDetailDetailMaterial},
        {"detailMaterial", &NotifyMaterialDetailDetailMaterial},
        {"goGulvaneBtn", &NotifyMaterialDetailGoGulvaneBtn},
        {"goOstraneBtn", &NotifyMaterialDetailGoOstraneBtn},
        {"updateTagList", &NotifyUpdateTagList},
        {"goEdit", &NotifyMaterialDetailGoEdit},
        {"getUpdate", &NotifyGetUpdate},
        {"goDetailGrowth", &NotifyGoDetailGrowth},
        {"confirmEditNonSave", &NotifyConfirmEditNonSave},
    };
    if (is("initializeMaterialDetail")) {
        ReplayMaterialDetail(view);
    } else if (is("insert_image_path")) {
        // Accepted without an answer.
    } else if (is("chooseMaterialThumbnail")) {
        ChooseMaterialDetailThumbnail(view);
    } else if (is("chooseMaterialTar")) {
        ChooseMaterialDetailArchive(view);
    } else {
        NotifyPageCommand(view, name, kNotifications);
    }
    return 0;
}

} // namespace Zantor::Rhodane
