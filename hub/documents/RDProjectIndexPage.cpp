#include "hub/documents/RDProjectIndexPage.h"

#include <utility>

#include "framework/app/ZTEvent.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/documents/RDProjectPages.h"

namespace Zantor::Rhodane {

ZTIdentifier ProjectIndexReadyKey, ProjectIndexNameKey, ProjectIndexTimeKey, ProjectIndexThumbnailKey,
    ProjectIndexDocumentTypeKey, ProjectIndexDocumentTypeFlagKey, ProjectIndexStartupVelmoraKey,
    ProjectIndexStartupVelmoraRcKey, ProjectIndexStartupBriselKey, ProjectIndexStartupGulvaneKey,
    ProjectIndexStartupOstraneKey, ProjectIndexCloudStatusKey, ProjectIndexCloudStampKey;
ZTIdentifier EditProjectId, ViewFanzineId, ViewKindleId, ViewEpubId, ViewPrintId, OpenSaveFolderId, GoVelmoraId,
    GoVelmoraRcId, GoBriselId, GoGulvaneId, GoOstraneId, CloudDataId, GoCloudDownloadUserId, CloudSyncId;
ZTIdentifier CloudSyncRequestKey, CloudSyncResultKey;

namespace {

struct SStartup {
    const ZTIdentifier* key;
    const char* word;
};

// In the replay's order.
const SStartup kStartups[] = {{&ProjectIndexStartupVelmoraKey, "velmora"},
                              {&ProjectIndexStartupVelmoraRcKey, "velmora_rc"},
                              {&ProjectIndexStartupBriselKey, "brisel"},
                              {&ProjectIndexStartupGulvaneKey, "gulvane"},
                              {&ProjectIndexStartupOstraneKey, "ostrane"}};

void SetStartup(const std::shared_ptr<ZTView>& view, const SStartup& startup, uint32_t value) {
    if (IsProjectIndexPageReady(view) != 0 && value != 0) SendPageTexts(view, "startupApplication", {ZTString(startup.word)});
    SetViewUInt(view, *startup.key, value);
}

bool GetStartup(const std::shared_ptr<ZTView>& view, const SStartup& startup, uint32_t& out) {
    if (GetViewUInt(view, *startup.key, out)) return true;
    out = 0;
    return false;
}

const std::pair<const char*, const ZTIdentifier*> kButtons[] = {
    {"backProject", &ProjectBackId},   {"editProject", &EditProjectId},
    {"viewFanzine", &ViewFanzineId},   {"viewKindle", &ViewKindleId},
    {"viewEpub", &ViewEpubId},         {"viewPrint", &ViewPrintId},
    {"goVelmoraBtn", &GoVelmoraId},    {"goVelmoraRcBtn", &GoVelmoraRcId},
    {"goBriselBtn", &GoBriselId},      {"goGulvaneBtn", &GoGulvaneId},
    {"goOstraneBtn", &GoOstraneId},    {"openSaveFolder", &OpenSaveFolderId},
    {"getCloudData", &CloudDataId},    {"syncCloudData", &CloudDataId},
    {"goCloudDownloadUser", &GoCloudDownloadUserId}};

void Replay(const std::shared_ptr<ZTView>& view) {
    ZTString name, time, path, type, flag, stamp;
    GetProjectIndexProject(view, name, time);
    GetProjectIndexThumbnailPath(view, path);
    GetProjectIndexDocumentType(view, type, flag);
    uint32_t startups[std::size(kStartups)] = {};
    for (size_t i = 0; i < std::size(kStartups); ++i) GetStartup(view, kStartups[i], startups[i]);
    int32_t code = 0;
    GetProjectIndexCloudStatus(view, code, stamp);
    SetProjectIndexPageReady(view, 1);
    SetProjectIndexPageProject(view, name, time);
    SetProjectIndexPageThumbnailPath(view, path);
    SetProjectIndexPageDocumentType(view, type, flag);
    for (size_t i = 0; i < std::size(kStartups); ++i) SetStartup(view, kStartups[i], startups[i]);
    SetProjectIndexPageCloudStatus(view, code, stamp);
    NotifyPageInitializeComplete(view);
}

void CloudSync(const std::shared_ptr<ZTView>& view, const PageCallParameters& call) {
    ZTString sync;
    if (!FindPageParameter(sync, call, ZTString("sync"))) return;
    uint32_t request;
    if (sync.GetView() == u"on") request = 1;
    else if (sync.GetView() == u"off") request = 0;
    else return;
    ZTEvent event;
    event.GetParameters().SetUnsignedValue(CloudSyncRequestKey, request);
    view->NotifyWith(CloudSyncId, event);
    uint32_t result = 0;
    event.GetParameters().GetUIntValue(CloudSyncResultKey, result);
    SendPageTexts(view, "setCloudSync", {ZTString(result != 0 ? "on" : "off")});
}

} // namespace

void RegisterProjectIndexPage(const std::shared_ptr<ZTView>& view) {
    SetPageCommandHandler(view, OnProjectIndexPageCommand);
    for (const ZTIdentifier* key :
         {&ProjectIndexReadyKey, &ProjectIndexNameKey, &ProjectIndexTimeKey, &ProjectIndexThumbnailKey,
          &ProjectIndexDocumentTypeKey, &ProjectIndexDocumentTypeFlagKey, &ProjectIndexStartupVelmoraKey,
          &ProjectIndexStartupVelmoraRcKey, &ProjectIndexStartupBriselKey, &ProjectIndexStartupGulvaneKey,
          &ProjectIndexStartupOstraneKey, &ProjectIndexCloudStatusKey, &ProjectIndexCloudStampKey})
        EraseViewValue(view, *key);
}

uint32_t OnProjectIndexPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call) {
    ZTString name;
    if (!GetPageCommandName(name, call) || !view) return 0;
    if (name.GetView() == u"initializeProjectIndex") {
        Replay(view);
        return 0;
    }
    for (const auto& [command, id] : kButtons)
        if (name.GetView() == ZTString(command).GetView()) {
            view->Notify(id->Get());
            return 0;
        }
    if (name.GetView() == u"cloudSync") CloudSync(view, call);
    return 0;
}

void SetProjectIndexPageReady(const std::shared_ptr<ZTView>& view, uint32_t value) {
    SetViewUIntValue(view, ProjectIndexReadyKey, value);
}

uint32_t IsProjectIndexPageReady(const std::shared_ptr<ZTView>& view) { return IsPageReady(view, ProjectIndexReadyKey); }

void SetProjectIndexPageProject(const std::shared_ptr<ZTView>& view, const ZTString& name, const ZTString& time) {
    if (IsProjectIndexPageReady(view) != 0) SendPageTexts(view, "setProject", {name, time});
    SetViewString(view, ProjectIndexNameKey, name);
    SetViewString(view, ProjectIndexTimeKey, time);
}

void SetProjectIndexPageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path) {
    if (IsProjectIndexPageReady(view) != 0) SendPageThumbnail(view, "setProjectThumbnailPath", path);
    SetViewString(view, ProjectIndexThumbnailKey, path);
}

void SetProjectIndexPageDocumentType(const std::shared_ptr<ZTView>& view, const ZTString& type, const ZTString& flag) {
    if (IsProjectIndexPageReady(view) != 0) SendPageTexts(view, "setDocumentType", {type, flag});
    SetViewString(view, ProjectIndexDocumentTypeKey, type);
    SetViewString(view, ProjectIndexDocumentTypeFlagKey, flag);
}

void SetProjectIndexPageStartupVelmora(const std::shared_ptr<ZTView>& view, uint32_t value) {
    SetStartup(view, kStartups[0], value);
}
void SetProjectIndexPageStartupVelmoraRc(const std::shared_ptr<ZTView>& view, uint32_t value) {
    SetStartup(view, kStartups[1], value);
}
void SetProjectIndexPageStartupBrisel(const std::shared_ptr<ZTView>& view, uint32_t value) {
    SetStartup(view, kStartups[2], value);
}
void SetProjectIndexPageStartupGulvane(const std::shared_ptr<ZTView>& view, uint32_t value) {
    SetStartup(view, kStartups[3], value);
}
void SetProjectIndexPageStartupOstrane(const std::shared_ptr<ZTView>& view, uint32_t value) {
    SetStartup(view, kStartups[4], value);
}

void SetProjectIndexPageCloudStatus(const std::shared_ptr<ZTView>& view, int32_t code, const ZTString& time) {
    static const char* const kWords[] = {"off", "still", "husk", "full"};
    if (IsProjectIndexPageReady(view) != 0) {
        if (code >= 0 && code <= 3) SendPageTexts(view, "setCloudStatus", {ZTString(kWords[code]), time});
        else SendPageTexts(view, "setCloudStatus", {time});
    }
    SetViewInt(view, ProjectIndexCloudStatusKey, code);
    SetViewString(view, ProjectIndexCloudStampKey, time);
}

void GetProjectIndexProject(const std::shared_ptr<ZTView>& view, ZTString& name, ZTString& time) {
    name = GetPageText(view, ProjectIndexNameKey);
    time = GetPageText(view, ProjectIndexTimeKey);
}

void GetProjectIndexThumbnailPath(const std::shared_ptr<ZTView>& view, ZTString& path) {
    path = GetPageText(view, ProjectIndexThumbnailKey);
}

void GetProjectIndexDocumentType(const std::shared_ptr<ZTView>& view, ZTString& type, ZTString& flag) {
    if (!GetViewString(view, ProjectIndexDocumentTypeKey, type) || !GetViewString(view, ProjectIndexDocumentTypeFlagKey, flag)) {
        type = ZTString();
        flag = ZTString();
    }
}

void GetProjectIndexCloudStatus(const std::shared_ptr<ZTView>& view, int32_t& code, ZTString& time) {
    if (!GetViewInt(view, ProjectIndexCloudStatusKey, code)) code = 0;
    time = GetPageText(view, ProjectIndexCloudStampKey);
}

bool GetProjectIndexStartupVelmora(const std::shared_ptr<ZTView>& view, uint32_t& out) {
    return GetStartup(view, kStartups[0], out);
}
bool GetProjectIndexStartupVelmoraRc(const std::shared_ptr<ZTView>& view, uint32_t& out) {
    return GetStartup(view, kStartups[1], out);
}
bool GetProjectIndexStartupBrisel(const std::shared_ptr<ZTView>& view, uint32_t& out) {
    return GetStartup(view, kStartups[2], out);
}
bool GetProjectIndexStartupGulvane(const std::shared_ptr<ZTView>& view, uint32_t& out) {
    return GetStartup(view, kStartups[3], out);
}
bool GetProjectIndexStartupOstrane(const std::shared_ptr<ZTView>& view, uint32_t& out) {
    return GetStartup(view, kStartups[4], out);
}

} // namespace Zantor::Rhodane
