/*
 * Ties the names a page can call to the functions that answer them, and builds web views with all
 * of them connected. Table is the one source: CreateHubWebView registers each of its rows on a new
 * container, and GetMainPageCommandNames copies its names, so the two cannot drift apart. Both
 * lists are built on first use and then kept.
 */
#include "hub/browser/RDHubWebView.h"

#include <utility>

#include "hub/browser/RDCloudSettingCommands.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDPageNotifications.h"
#include "hub/browser/RDSignIn.h"
#include "hub/browser/RDStartPageInfo.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/services/RDUsageStatistics.h"

namespace Zantor::Rhodane {

namespace {

using Handler = uint32_t (*)(const std::shared_ptr<ZTView>&, const PageCallParameters&);

// Accepted; nothing acts on it.
uint32_t AnswerNothing(const std::shared_ptr<ZTView>&, const PageCallParameters&) { return 0; }

} // namespace

// A screen-view hit named by "cd" (empty when absent).
uint32_t OnGaPush(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    // The container is only tested, since it is not passed on with the hit. A missing "cd" does
    // not stop the hit, and the answer is still 1.
    ZTString name, screen;
    if (!GetPageCommandName(name, parameters) || !container) return 0;
    FindPageParameter(screen, parameters, ZTString("cd"));
    SendScreenViewHit(screen, ZTString());
    return 1;
}

namespace {

// A new command needs one row here and a function of the Handler type. Row order is the order of
// registration. A name with no work behind it can still have a row, as goCloudDownload does with
// AnswerNothing, so that a callback is registered for it. Being a local static, the table is built
// once even if several threads make the first call.
const std::vector<std::pair<const char*, Handler>>& Table() {
    static const std::vector<std::pair<const char*, Handler>> table{
        {"showLoginDialog", &OnShowLoginDialog},
        {"downloadMaterial", &OnDownloadMaterial},
        {"myDownload", &OnMyDownload},
        {"downloadCharacter", &OnDownloadCharacter},
        {"downloadCatalogItem", &OnDownloadCatalogItem},
        {"getLocalItem", &OnGetLocalItem},
        {"editMaterial", &OnEditMaterial},
        {"clickWelcomeButton", &OnClickWelcomeButton},
        {"selectMenuNewContent", &OnSelectMenuNewContent},
        {"selectMenuContentList", &OnSelectMenuContentList},
        {"selectMenuDocumentList", &OnSelectMenuDocumentList},
        {"selectMenuMaterialSearch", &OnSelectMenuMaterialSearch},
        {"selectMenuUserEdit", &OnSelectMenuUserEdit},
        {"selectMenuAnnouncement", &OnSelectMenuAnnouncement},
        {"initializeNewContent", &OnInitializeNewContent},
        {"selectMenuVelmora", &OnSelectMenuVelmora},
        {"selectMenuBrisel", &OnSelectMenuBrisel},
        {"selectMenuGulvane", &OnSelectMenuGulvane},
        {"selectMenuOstrane", &OnSelectMenuOstrane},
        {"backNewContent", &OnBackNewContent},
        {"setActiveMenu", &OnSetActiveMenu},
        {"modalView", &OnModalView},
        {"closeModalView", &OnCloseModalView},
        {"getServerInfo", &HandleGetServerInfo},
        {"getSoftwareInfo", &HandleGetSoftwareInfo},
        {"getCountInfo", &HandleGetCountInfo},
        {"installUpdate", &OnInstallUpdate},
        {"downloadUpdate", &OnDownloadUpdate},
        {"getCloudSetting", &HandleGetCloudSetting},
        {"saveCloudSetting", &OnSaveCloudSetting},
        {"backCloud", &OnBackCloud},
        {"backDataIndex", &OnBackDataIndex},
        {"goStartPage", &OnGoStartPage},
        {"goCloudDownload", &AnswerNothing},
        {"downloadCloudData", &OnDownloadCloudData},
        {"closeModalAndJump", &OnCloseModalAndJump},
        {"viewFanzineList", &OnViewFanzineList},
        {"viewKindleList", &OnViewKindleList},
        {"viewKindlePreviewtool", &OnViewKindlePreviewtool},
        {"viewEpubList", &OnViewEpubList},
        {"backAddition", &OnBackAddition},
        {"goCloudEnv", &OnGoCloudEnv},
        {"restoreEnv", &OnRestoreEnv},
        {"getLastEnvBackup", &HandleGetLastEnvBackup},
        {"goLocalHtml", &OnGoLocalHtml},
        {"gaPush", &OnGaPush},
        {"adminDownload", &OnAdminDownload},
        {"getProjectHistory", &HandleGetProjectHistory},
        {"doProjectFile", &OnDoProjectFile},
        {"getSoftwareCount", &HandleGetSoftwareCount},
        {"openUrl", &OnOpenUrl},
        {"goCanUploadMaterial", &OnGoCanUploadMaterial},
        {"refreshProfileNotificationAndDirectMessage", &OnRefreshProfile},
        {"refresh", &OnRetryPage},
        {"getConnectionState", &HandleGetConnectionState},
        {"getCloudUsage", &HandleGetCloudUsage},
    };
    return table;
}

} // namespace

const std::vector<const char*>& GetMainPageCommandNames() {
    // The lambda runs once, at the first call. The list holds the table's own pointers to string
    // literals, so they stay valid as long as the program runs.
    static const std::vector<const char*> names = [] {
        std::vector<const char*> list;
        for (const auto& [name, handler] : Table()) list.push_back(name);
        return list;
    }();
    return names;
}

std::shared_ptr<RDWebViewContainerView> CreateHubWebView() {
    auto container = CreateWebViewContainer();
    // The same object under its base type, sharing ownership with container; the caller gets the
    // derived type.
    const std::shared_ptr<ZTView> view = container;
    // All rows are connected before the container is handed out, so the caller does not receive a
    // web view with only part of the commands.
    for (const auto& [name, handler] : Table()) SetPageCallback(view, ZTString(name), handler);
    return container;
}

} // namespace Zantor::Rhodane
