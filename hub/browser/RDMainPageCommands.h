#pragma once
// The main page commands that every hub web view carries: each reads its parameters from the page call
// and sends one control notification with them through the container it was called for, for the
// controller that listens on that web view. Also the plain page notifications, which carry nothing.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "hub/browser/RDPageBridge.h"

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

// Notifications of the commands with parameters (one shared by the two update commands).
extern ZTIdentifier NotifyOpenUrl;
extern ZTIdentifier NotifyDownloadMaterial;
extern ZTIdentifier NotifyMyDownload;
extern ZTIdentifier NotifyDownloadCharacter;
extern ZTIdentifier NotifyDownloadCatalogItem;
extern ZTIdentifier NotifyGetLocalItem;
extern ZTIdentifier NotifyEditMaterial;
extern ZTIdentifier NotifyUpdate;
extern ZTIdentifier NotifyModalView;
extern ZTIdentifier NotifyCloseModalAndJump;
extern ZTIdentifier NotifySetActiveMenu;
extern ZTIdentifier NotifyGoPage;
extern ZTIdentifier NotifyGoCloudEnv;
extern ZTIdentifier NotifyGoLocalHtml;
extern ZTIdentifier NotifyAdminDownload;
extern ZTIdentifier NotifyViewKindlePreviewtool;
extern ZTIdentifier NotifyBackAddition;
extern ZTIdentifier NotifyDownloadCloudData;
extern ZTIdentifier NotifyRestoreEnv;
extern ZTIdentifier NotifyDoProjectFile;

// The module string of the service's cloud environment page.
constexpr uint32_t kCloudEnvPageId = 0x22001C;
constexpr int32_t kStartPageCode = 3;
// The local page name that stands for the service's start page.
constexpr const char* kServiceStartPageName = "start_index.html";

uint32_t OnOpenUrl(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnDownloadMaterial(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnMyDownload(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnDownloadCharacter(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnDownloadCatalogItem(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnGetLocalItem(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnEditMaterial(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnModalView(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnCloseModalAndJump(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
// The update and administrator downloads take only https addresses on the token list.
uint32_t OnInstallUpdate(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnDownloadUpdate(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnViewKindlePreviewtool(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnBackAddition(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
// "Try again": the error page opens the address that failed once more; any other page (the offline
// page) asks the service again and, when it answers, goes to the service's start page, else the page
// hears "retryFailed".
uint32_t OnRetryPage(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnGoStartPage(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnDownloadCloudData(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnGoCloudEnv(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnRestoreEnv(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
// Only a bare page name of letters, digits and "_" ending in ".html".
uint32_t OnGoLocalHtml(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnAdminDownload(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnDoProjectFile(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnSetActiveMenu(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);

// The address rule of the download commands, and the local page name rule.
bool IsAdmittedDownloadUrl(const ZTString& url);
bool IsLocalPageName(const ZTString& name);

} // namespace Zantor::Rhodane
