#include "hub/materials/RDMaterialIndexPage.h"

#include "framework/app/ZTEvent.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/materials/RDMaterialPageCommands.h"

namespace Zantor::Rhodane {

ZTIdentifier ParamMaterialIndexReady;
ZTIdentifier ParamMaterialIndexName;
ZTIdentifier ParamMaterialIndexDate;
ZTIdentifier ParamMaterialIndexThumbnailPath;
ZTIdentifier ParamMaterialIndexType;
ZTIdentifier ParamMaterialIndexCloudStatus;
ZTIdentifier ParamMaterialIndexCloudStamp;
ZTIdentifier ParamMaterialIndexGulvaneMode;
ZTIdentifier ParamMaterialIndexOstraneMode;
ZTIdentifier ParamMaterialIndexMineMode;
ZTIdentifier ParamMaterialIndexContentId;

int32_t& PreinstalledCloudMaterialFlag() {
    static int32_t flag = 0;
    return flag;
}

namespace {

const LocalPageExchange kIndexPage(ParamMaterialIndexReady);

bool IndexReady(const PageViewRef& view) { return kIndexPage.IsReady(view); }

void InitializeMaterialIndex(const PageViewRef& view) {
    ZTString name, date, thumbnail, type, stamp, contentId;
    int32_t status = 0;
    MaterialIndexGetMaterial(view, name, date);
    MaterialIndexGetThumbnailPath(view, thumbnail);
    MaterialIndexGetMaterialType(view, type);
    MaterialIndexGetCloudStatus(view, status, stamp);
    const uint32_t gulvane = MaterialIndexGetGulvaneMode(view);
    const uint32_t ostrane = MaterialIndexGetOstraneMode(view);
    const uint32_t mine = MaterialIndexGetMineMode(view);
    MaterialIndexGetContentId(view, contentId);

    MaterialIndexSetReady(view, 1);

    MaterialIndexSetMaterial(view, name, date);
    MaterialIndexSetThumbnailPath(view, thumbnail);
    MaterialIndexSetMaterialType(view, type);
    MaterialIndexSetCloudStatus(view, status, stamp);
    if (contentId.GetLength() > 0) MaterialIndexSetContentId(view, contentId);
    if (gulvane) MaterialIndexSetGulvaneMode(view, gulvane);
    if (ostrane) MaterialIndexSetOstraneMode(view, ostrane);
    if (mine || PreinstalledCloudMaterialFlag() == 1) MaterialIndexSetMineMode(view, mine);

    if (auto held = view.lock()) NotifyPageInitializeComplete(held);
}

} // namespace

void MaterialIndexSetReady(const PageViewRef& view, uint32_t value) { kIndexPage.SetReady(view, value); }
uint32_t MaterialIndexIsReady(const PageViewRef& view) { return kIndexPage.GetReady(view); }

void MaterialIndexSetMaterial(const PageViewRef& view, const ZTString& name, const ZTString& date) {
    if (IndexReady(view)) CallLocalPage(view, "setMaterial", {name, date});
    SetPageText(view, ParamMaterialIndexName, name);
    SetPageText(view, ParamMaterialIndexDate, date);
}

void MaterialIndexSetThumbnailPath(const PageViewRef& view, const ZTString& path) {
    kIndexPage.SendThumbnail(view, "setMaterialThumbnailPath", ParamMaterialIndexThumbnailPath, path);
}

void MaterialIndexSetMaterialType(const PageViewRef& view, const ZTString& type) {
    kIndexPage.SendText(view, "setMaterialType", ParamMaterialIndexType, type);
}

void MaterialIndexSetCloudStatus(const PageViewRef& view, int32_t status, const ZTString& stamp) {
    if (IndexReady(view)) {
        static const char* const kWords[] = {"off", "still", "husk", "full"};
        std::vector<ZTString> arguments;
        if (status >= 0 && status <= 3) arguments.emplace_back(kWords[status]);
        arguments.push_back(stamp);
        CallLocalPageWith(view, "setCloudStatus", arguments);
    }
    SetPageInt(view, ParamMaterialIndexCloudStatus, status);
    SetPageText(view, ParamMaterialIndexCloudStamp, stamp);
}

void MaterialIndexSetGulvaneMode(const PageViewRef& view, uint32_t flag) {
    kIndexPage.SendMode(view, "go_gulvane", ParamMaterialIndexGulvaneMode, flag);
}
void MaterialIndexSetOstraneMode(const PageViewRef& view, uint32_t flag) {
    kIndexPage.SendMode(view, "go_ostrane", ParamMaterialIndexOstraneMode, flag);
}

void MaterialIndexSetMineMode(const PageViewRef& view, uint32_t flag) {
    if (IndexReady(view)) {
        std::vector<ZTString> words;
        if (flag) words.emplace_back("mine");
        if (PreinstalledCloudMaterialFlag() == 1) words.emplace_back("cloud_pre_in");
        CallLocalPageWith(view, "setMode", words);
    }
    SetPageUInt(view, ParamMaterialIndexMineMode, flag);
}

void MaterialIndexSetContentId(const PageViewRef& view, const ZTString& id) {
    kIndexPage.SendText(view, "setContentId", ParamMaterialIndexContentId, id);
}

void MaterialIndexGetMaterial(const PageViewRef& view, ZTString& name, ZTString& date) {
    name = GetPageText(view, ParamMaterialIndexName);
    date = GetPageText(view, ParamMaterialIndexDate);
}
void MaterialIndexGetThumbnailPath(const PageViewRef& view, ZTString& out) {
    out = GetPageText(view, ParamMaterialIndexThumbnailPath);
}
void MaterialIndexGetMaterialType(const PageViewRef& view, ZTString& out) {
    out = GetPageText(view, ParamMaterialIndexType);
}
void MaterialIndexGetCloudStatus(const PageViewRef& view, int32_t& status, ZTString& stamp) {
    status = GetPageInt(view, ParamMaterialIndexCloudStatus);
    stamp = GetPageText(view, ParamMaterialIndexCloudStamp);
}
uint32_t MaterialIndexGetGulvaneMode(const PageViewRef& view) { return GetPageUInt(view, ParamMaterialIndexGulvaneMode); }
uint32_t MaterialIndexGetOstraneMode(const PageViewRef& view) { return GetPageUInt(view, ParamMaterialIndexOstraneMode); }
uint32_t MaterialIndexGetMineMode(const PageViewRef& view) { return GetPageUInt(view, ParamMaterialIndexMineMode); }

void MaterialIndexGetContentId(const PageViewRef& view, ZTString& out) {
    out = kIndexPage.AskText(view, "getContentId", ParamMaterialIndexContentId);
}

void RegisterMaterialIndexPage(const PageViewRef& view) {
    auto held = view.lock();
    if (!held) return;
    SetPageCommandHandler(held, &OnMaterialIndexPageCommand);
    ErasePageValues(view, {&ParamMaterialIndexReady, &ParamMaterialIndexName, &ParamMaterialIndexDate,
                           &ParamMaterialIndexThumbnailPath, &ParamMaterialIndexType, &ParamMaterialIndexCloudStatus,
                           &ParamMaterialIndexCloudStamp, &ParamMaterialIndexGulvaneMode,
                           &ParamMaterialIndexOstraneMode, &ParamMaterialIndexMineMode, &ParamMaterialIndexContentId});
}

uint32_t OnMaterialIndexPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString name;
    if (!GetPageCommandName(name, parameters) || !view) return 0;
    static const PageNotification kNotifications[] = {
        {"backMaterial", &NotifyBackMaterial},
        {"goMaterialDetail", &NotifyGoMaterialDetail},
        {"goGulvaneBtn", &NotifyMaterialIndexGoGulvaneBtn},
        {"goOstraneBtn", &NotifyMaterialIndexGoOstraneBtn},
        {"getCloudData", &NotifyMaterialIndexSyncCloudData},
        {"syncCloudData", &NotifyMaterialIndexSyncCloudData},
        {"goCloudDownloadUser", &NotifyMaterialIndexGoCloudDownloadUser},
    };
    if (ZTString::IsEqual(name, ZTString("initializeMaterialIndex"))) {
        InitializeMaterialIndex(view);
    } else if (ZTString::IsEqual(name, ZTString("goEdit"))) {
        ZTEvent event;
        view->NotifyWith(NotifyMaterialIndexGoEdit, event);
    } else {
        NotifyPageCommand(view, name, kNotifications);
    }
    return 0;
}

} // namespace Zantor::Rhodane
