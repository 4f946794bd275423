#pragma once
// The main window's one view and its controller: the login bar across the top, and below it a split
// container with the menu pane and the information pane. The controller relays between the areas and
// the application and keeps what they share (current page, start-page guard, dimmed state).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTView.h"
#include "hub/services/RDHubModule.h"

namespace Zantor {
class ZTSplitViewContainer;
}

namespace Zantor::Rhodane {

class RDInfoAreaController;
class RDInfoAreaModel;
class RDLoginAreaController;
class RDLoginAreaModel;
class RDMenuAreaController;
class RDMenuAreaModel;

extern ZTIdentifier MainViewDimmedProperty;
extern ZTIdentifier HomePageCommand;
extern ZTIdentifier DocumentListCommand;
extern ZTIdentifier ContentListCommand;
extern ZTIdentifier LoginAreaPage6Command;
extern ZTIdentifier AnnouncementCommand;
extern ZTIdentifier BackCommand;
extern ZTIdentifier ForwardCommand;
extern ZTIdentifier MenuAreaPage10Command;
extern ZTIdentifier MenuAreaPage11Command;
extern ZTIdentifier MenuAreaPage12Command;
extern ZTIdentifier UpdaterLaunchedEvent;
// The job management controller's own events under the names this window gives them: the list changed,
// and a job ended (its title, code, completed flag and kind).
extern ZTIdentifier& JobsChangedEvent;
extern ZTIdentifier& JobListEvent;
extern ZTIdentifier& JobTextKey;
extern ZTIdentifier& JobValue1Key;
extern ZTIdentifier& JobValue2Key;
extern ZTIdentifier& JobStateKey;

constexpr uintptr_t kHomeGuardTimerKey = 3001;
// The fill of the dimmed window: black at this opacity over every redrawn area.
constexpr uint8_t kDimAlpha = 128;

class RDMainView : public ZTView {
public:
    static std::shared_ptr<RDMainView> Create();
    uint32_t Draw(ZTEvent& event) override;
    void GetClassName(ZTString& out) const override { out = ZTString("RDMainView"); }
};

class RDMainViewModel : public ZTModel {};

class RDMainViewController : public ZTControllerT<RDMainViewModel, ZTController> {
public:
    RDMainViewController();
    ~RDMainViewController() override;

    std::shared_ptr<ZTView> CreateView() override;
    void OnViewCreated(const std::shared_ptr<ZTView>& view) override;
    void Attach(const std::shared_ptr<ZTView>& view);

    void SelectPage(int32_t page);
    void MarkPage(int32_t page);
    void SetDimmed(int32_t flag);
    void OpenUrlInInfoArea(const ZTString& address);
    // The operations that links, command files and the application menu end in. Each hand-over is kept
    // in the request list, newest last, as "name(argument,...)"; those the information area has a
    // member for also call it.
    void ShowKindlePreviewerSettings();
    void OpenMaterialStorePage(const ZTString& text);
    void OpenPlugInStore();
    void OpenKindleProject(const ZTString& document);
    void OpenFanzineProject(const ZTString& document);
    void OpenEpubProject(const ZTString& document);
    void OpenPrintProject(const ZTString& document);
    void ShowPlugInNotFound(const ZTString& plugIn);
    // The plug-in, its error code and its series (may be empty), as the link gives them.
    void ShowPlugInError(const ZTString& plugIn, const ZTString& code, const ZTString& series);
    void StartCloudSyncUpload(const ZTString& target);
    void StartCloudSyncDownload(const ZTString& target, int32_t flag);
    // The parts (content id, catalog uuid) of one "/materialdownload/" link, handed over together: the
    // information area takes or ignores a link as a whole.
    void StartMaterialDownload(const std::vector<std::pair<ZTString, ZTString>>& parts);
    void ShowMaterialUploadList();
    // The application menu's operations.
    void RebuildMaterialDatabase();
    void RemakeMaterialFolders();
    void PurgeOrphanMaterialFolderTags();
    void RebuildDocumentDatabase();
    void RemakeDocumentFolders();
    void InitializeMaterials();
    void BackUpMaterials();
    void RestoreMaterialBackup();
    void ConvertIllustrationMaterials();
    void ConvertComicMaterials4();
    void ConvertComicMaterials3();
    void ConvertToneMaterials();
    void Convert3DMaterials();
    // The cloud reset of the material, then of the document library (the second only after the first
    // completed).
    void ResetCloud();
    void DownloadAllCloudData();
    void ResetInstalledMaterialCloudState();
    void DownloadAllInstalledMaterials();
    void OpenPreferencesPage();
    // The environment backup, asked for (0) from the menu or quiet (1) as the daily one: 1 when queued.
    int32_t BackUpEnvironmentToCloud(int32_t quiet);
    // Has no effect.
    void UploadInstalledMaterials() {}
    void StartCloudSync();
    void UpdateStartPageCounts(int32_t withServer);
    const std::vector<ZTString>& GetHandedRequests() const noexcept { return m_handedRequests; }
    bool ConfirmQuitCloudSettings();
    bool ConfirmQuitCloudSync();
    bool CleanUpBeforeQuit();
    // The start's catalog steps: the packages waiting in the install folders installed, the alias
    // packages folded back into the installed ones (once per user), the catalogs of an earlier layout
    // brought up to date.
    void PrepareMaterialCatalog();
    void MigrateMaterialMarkers();
    void VerifyDocumentCatalog();
    void VerifyMaterialCatalog();
    // What a sibling's save asks of the windows.
    void ReloadMaterialView();
    void UpdateMaterialControls();
    void ReloadMaterialCollections();
    void UpdateDocumentControls();
    void RefreshMenuOutputCount();
    // What is new at the service since the last check: the counts shown, the check time moved on.
    void CheckForUpdates();
    void RefreshNotificationState();
    void ShowNotificationCounts();
    void RestoreLoginAreaState();
    // Shows the login area's software-risk buttons, with no risk text of its own.
    void ShowSoftwareRiskNotice();

    uint32_t HandleAreaEvent(ZTEvent& event);
    uint32_t HandlePlacementEvent(ZTEvent& event);
    // The page commands raised on the main view (RDMainViewPageNotifications.cpp).
    uint32_t HandlePageNotification(ZTEvent& event);

    int32_t GetCurrentPage() const noexcept { return m_currentPage; }
    bool IsGuardSet() const noexcept { return m_guard != 0; }
    const SCompactDateTime& GetLastCheckTime() const noexcept { return m_lastCheck; }
    const std::shared_ptr<ZTSplitViewContainer>& GetSplitContainer() const noexcept { return m_split; }
    const std::shared_ptr<RDInfoAreaController>& GetInfoAreaController() const noexcept { return m_infoController; }
    const std::shared_ptr<RDLoginAreaController>& GetLoginAreaController() const noexcept { return m_loginController; }
    const std::shared_ptr<RDMenuAreaController>& GetMenuAreaController() const noexcept { return m_menuController; }
    const std::shared_ptr<ZTView>& GetLoginAreaView() const noexcept { return m_loginView; }
    const std::shared_ptr<ZTView>& GetMenuAreaView() const noexcept { return m_menuView; }
    const std::shared_ptr<ZTView>& GetInfoAreaView() const noexcept { return m_infoView; }

private:
    void KeepRequest(const char* name, std::initializer_list<ZTString> arguments);
    // Calls the information area's member through the binder; 1 when it ran.
    template <typename Member, typename... Given>
    int32_t CallInfoArea(Member member, Given&&... arguments);

    std::vector<ZTString> m_handedRequests;
    std::shared_ptr<RDLoginAreaModel> m_loginModel;
    std::shared_ptr<RDLoginAreaController> m_loginController;
    std::shared_ptr<ZTView> m_loginView;
    std::shared_ptr<ZTSplitViewContainer> m_split;
    std::shared_ptr<RDMenuAreaModel> m_menuModel;
    std::shared_ptr<RDMenuAreaController> m_menuController;
    std::shared_ptr<ZTView> m_menuView;
    std::shared_ptr<ZTView> m_menuList;
    std::shared_ptr<ZTView> m_spare;
    std::shared_ptr<RDInfoAreaModel> m_infoModel;
    std::shared_ptr<RDInfoAreaController> m_infoController;
    std::shared_ptr<ZTView> m_infoView;
    ZTString m_riskInformation;
    SCompactDateTime m_lastCheck;
    ZTTimer m_guardTimer;
    int32_t m_guard = 0;
    int32_t m_currentPage = 0;
};

std::shared_ptr<RDMainViewController> CreateMainViewController();
// The senders of the page commands the main view answers.
std::vector<const ZTIdentifier*> MainViewPageNotificationSenders();
std::shared_ptr<RDMainViewController> AsMainViewController(const std::shared_ptr<ZTController>& controller);
void SetMainViewDimmed(const std::weak_ptr<ZTView>& view, uint32_t value);
uint32_t IsMainViewDimmed(const std::weak_ptr<ZTView>& view);
// The current local time as the compact record.
SCompactDateTime CurrentLocalTime();

int32_t MainControllerSelectPage(const std::shared_ptr<ZTController>& controller, int32_t page);
int32_t MainControllerMarkPage(const std::shared_ptr<ZTController>& controller, int32_t page);
int32_t MainControllerSetDimmed(const std::shared_ptr<ZTController>& controller, int32_t flag);
int32_t MainControllerConfirmQuitCloudSettings(const std::shared_ptr<ZTController>& controller);
int32_t MainControllerConfirmQuitCloudSync(const std::shared_ptr<ZTController>& controller);
int32_t MainControllerCleanUpBeforeQuit(const std::shared_ptr<ZTController>& controller);

} // namespace Zantor::Rhodane
