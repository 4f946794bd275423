// The start-up sequence of the application's start event, and the main window's placement.
#include <cstdlib>
#include <thread>

#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTBackgroundTaskService.h"
#include "framework/app/ZTApplicationStartEventParameter.h"
#include "framework/app/ZTDescriptionEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTGlobalEventSignal.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTSelectAreaLayerUtility.h"
#include "framework/document/items/ZTFilePlugInManager.h"
#include "framework/document/material/ZTLayerMaterialUtility.h"
#include "framework/document/parameters/ZT3DLayerUtility.h"
#include "framework/document/parameters/ZTComicStoryInfoUtility.h"
#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTLayerEffectUtility.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"
#include "framework/gl/ZTOpenGLSharedResource.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/jobs/MaterialJobs.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/ZTFileMaterialUtility.h"
#include "framework/library/material/ZTMaterialParameterFactory.h"
#include "framework/ui/app/ZTInterfaceColorScheme.h"
#include "framework/ui/controls/ZTWindowPlacementSaver.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTDictionary.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTCommandShortcut.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/MaterialMigration.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTNotificationMarkers.h"
#include "framework/settings/ZTPlacementStore.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/window/ZTWindow.h"
#include "velkor/motion/VKDocumentSupport.h"
#include "hub/app/RDApplication.h"
#include "hub/app/RDCloudDownloadHooks.h"
#include "hub/browser/RDPageServices.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaDataFolderMove.h"
#include "hub/infoarea/RDInfoAreaMaintenance.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/services/RDAppLaunch.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDDigest.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDModuleSettings.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUsageStatistics.h"
#include "hub/services/RDUserFolders.h"
#include "win32compat/Windows.h"

namespace Zantor::Rhodane {

namespace {

// Brings the hub up in one fixed pass and saves, restores and resets the main window's placement.
// RunStartup sets up the global services first, then the window, then the controller and its view;
// it applies the placement, connects the handlers, and only then starts the background tasks and
// takes the start arguments. A placement is one dictionary with the window's frame, a maximized
// flag and the view's layout, written by BuildPlacement and read back by RestorePlacement under
// the same keys. The view takes part through description events that collect, apply or reset its
// layout. Where nothing usable is stored, ResetLayout supplies the defaults.
ZTString ModuleString(uint32_t id) {
    ZTString s;
    GetResourceString(s, id, GetHubModule());
    return s;
}

// SavePlacement and LoadPlacement both address the record by this pair; changing either text
// leaves placements already stored unfound, and the next start falls back to the default layout.
const char* const kPlacementCategory = "dockplacement";
const char* const kPlacementKey = "dockplacementdata";

SRect ToSRect(const RECT& r) { return SRect{r.left, r.top, r.right, r.bottom}; }

} // namespace

// Ends with 1 at its only return. The two steps allowed to fail without stopping the start, the
// shortcuts and the data folder's recovery, have their own try blocks.
int32_t RDApplication::RunStartup(ZTEvent& event) {
    RegisterDatabaseSources();
    InitializeCryptoLibrary();
    BeginTimerPeriod();
    // Read here, but its arguments are used only at the very end, once the controller, the
    // handlers and the background tasks are in place.
    const ZTApplicationStartEventParameter start(event);

    ZTProjectParameterManager::CreateGlobal();
    CreateImageProjectParameterManager();
    // The layer kinds' factories, in broadcast order.
    RegisterCommonParameterFactory(0);
    RegisterTextLayerUtility();
    RegisterBalloonLayerUtility(0);
    RegisterResizableLayerUtility();
    RegisterMaskLayerUtility(0);
    Register3DLayerUtility();
    RegisterRulerLayerUtility();
    RegisterFilterLayerUtility(0);
    RegisterGradationFillLayerUtility();
    RegisterMonochromeFillLayerUtility();
    RegisterSelectAreaLayerUtility();
    RegisterLayerEffectUtility(0, 0);
    RegisterFrameLineUtility();
    RegisterComicStoryInfoUtility();
    ZTProjectParameterManager::SetCreateCallback(nullptr);
    {
        ZTString programFolder;
        GetSpecialFolderPath(programFolder, kSpecialFolderProgramAlias);
        CreateFilePlugInManager(programFolder, ZTString());
    }
    ZTTemporaryVector::CreateGlobal();
    // The material download, install and upload jobs start only through the starters of their kinds.
    InstallMaterialJobStarters();
    InstallCloudDownloadHooks();
    ApplyServiceLanguage();
    CreateAppRegistry(ModuleString(0x10083));

    ZTModuleInfo info;
    GetResourceModuleInfo(info, GetHubModule());
    ZTString title, version;
    info.GetText0(title);
    info.GetText7(version);
    SetFrameworkText(ApplicationNameTextId, title);
    // The menu font becomes the controls' default font.
    SetSystemFont(FontIdInterface.Get(), 6);

    ZTApplicationColor::SetColor(15, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)));
    ZTApplicationColor::SetColor(16, ZTRGBColor(uint8_t(80), uint8_t(80), uint8_t(80)));
    ZTApplicationColor::SetColor(5, ZTRGBColor(uint8_t(242), uint8_t(242), uint8_t(242)));
    ZTApplicationColor::SetColor(1, ZTRGBColor(uint8_t(242), uint8_t(242), uint8_t(242)));

    CreateLaunchNotice();
    CreateApplicationGrayout();
    CreateBackgroundTaskService();
    // One processor is left out of the limit: 8 give 7. With 2 or fewer, or with 0, which
    // hardware_concurrency returns when the number is unknown, the service keeps the limit it was
    // created with.
    if (const int32_t processors = int32_t(std::thread::hardware_concurrency()); processors > 2)
        SetBackgroundTaskLimit(processors - 1);
    CreatePreferenceManager();
    // SavePlacement and LoadPlacement open their store under this same folder id.
    SetUpPlacementStore(PlacementFolderId, ZTString("placement.sqlite"));
    InstallWindowPlacementCallbacks();
    SetAppPreferenceLocation(DontShowMessageFolderId, ZTString("dontshowmessage.sqlite"), ZTString("DontShowMessage"));

    CreateMaterialParameterManager();
    RegisterLayerMaterialUtility();
    RegisterFileMaterialUtility();
    // Without it a document's 3D items stay unknown rows and a time line cannot save its mixers.
    Velkor::InstallDocumentSupport();
    CreateNamedStrings();
    CreateUserFolders();

    // Each template is a service address with a module string appended: 0x22000b with 0x22000d for
    // materials, 0x22000c with 0x22000e for documents. Both must be complete before
    // InitializeCatalogLibrary receives them.
    ZTString materialTemplate, documentTemplate;
    BuildServiceUrl(materialTemplate, 0x22000b);
    materialTemplate.Append(ModuleString(0x22000d));
    BuildServiceUrl(documentTemplate, 0x22000c);
    documentTemplate.Append(ModuleString(0x22000e));
    InitializeCatalogLibrary(materialTemplate, documentTemplate);
    SetCatalogCloudMode(1);
    SetJobHostProcess(1);
    SetCatalogToolCompany(ZTString("vandrel"));
    SetCatalogToolName(ZTString("zel"));
    SetCatalogToolVersion(ModuleString(0x1007d));
    SetCurrentCatalogVersion(ZTString("2.1.1"));

    // Built once, so that the user agent and the browser bridge carry the same identity text.
    const ZTString identity = BuildIdentityTextForStartup();
    SetUserAgent(identity);
    LoadBrowserBridge(identity, EditDeleteCommand);
    WritePreferenceDefaults();
    RestoreStoredSignIn();
    // One string serves all four pages, so each setter has to run before the next GetLocalHtmlPath
    // overwrites it.
    ZTString page;
    GetLocalHtmlPath(page, ZTString("online"));
    SetOnlinePage(page);
    GetLocalHtmlPath(page, ZTString("offline"));
    SetOfflinePage(page);
    GetLocalHtmlPath(page, ZTString("loading"));
    SetLoadingPagePath(page);
    GetLocalHtmlPath(page, ZTString("error"));
    SetErrorPagePath(page);
    SetUpSwapMemory();
    CreateGlobalEventSignal();
    // The list windows' searches and the library's jobs run on it; the framework ends it at quit.
    ZTJobThread::Create();

    RegisterProcessLocks(ModuleString(0x10007));
    CreateProcessWindowRegistry(ApplicationIdentity());
    ConnectNotifications(&OnNotificationMessage, 0);
    DeleteNotificationMarkers(ZTString("RD"));
    // A list left from before is dropped here, long before the controller and the background tasks
    // exist.
    if (HasCatalogCloudUpdateList()) DeleteCatalogCloudUpdateList();

    // Shortcuts that cannot be read are not fatal: the pointer is cleared, the setter is skipped
    // and the start goes on.
    std::shared_ptr<ZTCommandShortcut> shortcuts;
    try {
        GetResourceCommandShortcut(shortcuts, 0x10076, GetHubModule());
    } catch (...) {
        shortcuts.reset();
    }
    if (shortcuts) SetCommandShortcuts(shortcuts);
    SetInterfaceColorScheme(2, -10);

    // A failed recovery is swallowed, so the hub still starts and shows its window.
    try {
        RecoverDataFolder();
    } catch (...) {
    }

    // The boot screen view, while the user allows usage statistics (the hit checks the setting).
    SendScreenViewHit(ZTString("boot"), ZTString());

    m_mainWindow = ZTWindow::Create(SWindowDescription{1, 0x76, 2, 0x100});
    // The 1024 by 768 are the content's size; the frame around it is added first and the sum is
    // scaled, so the outer window is larger than that. The minimum of 800 by 600 is scaled without
    // adding a frame.
    SRect frame, scaled;
    m_mainWindow->FrameRectFromContentRect(frame, SRect{0, 0, 1024, 768});
    ScaleRect(scaled, frame);
    m_mainWindow->SetFrame(scaled);
    SSize minimum;
    ScaleSize(minimum, SSize{800, 600});
    m_mainWindow->SetMinimumSize(minimum.width, minimum.height);
    m_mainWindow->CenterOnMonitor();
    m_mainWindow->EnsurePlatformWindow();
    // The main view lies in the window's content area, inside the frame the framework draws: sized to the
    // whole window, its bottom (the search field) would lie under the frame and off the window.
    SRect client = m_mainWindow->GetClientRect();
    if (const auto content = m_mainWindow->GetContentView()) client = content->GetBounds();

    // The first start of this version takes over the materials of the family's older common folder.
    if (NeedsMaterialMigration()) {
        MigrateMaterialData();
        RefreshDataFoldersAfterMigration();
        SetMaterialCatalogNew(1);
    }

    // Until this assignment m_controller is null, which is why the placement methods and
    // RunCommand test it. LoadPlacement below needs both the window and this controller's view.
    m_controller = CreateMainViewController();
    auto view = m_controller->GetView();
    view->SetFrame(client);
    view->SetResizeFlags(15);
    view->SetEnabled(true);
    view->SetVisible(true);
    m_mainWindow->AddSubview(view);

    // Runs before Show, so the window first appears at its stored place instead of jumping there
    // afterwards.
    LoadPlacement();
    // Set after a fallback to the default layout too; it tells that loading is over, not that a
    // stored placement was found.
    m_placementLoaded = 1;
    m_mainWindow->Show(true);
    // The shared OpenGL resource loads the system's GL driver (about 0.2 s with a software one); nothing
    // shown before the main window draws with it, so the window does not wait for it.
    ZTOpenGLSharedResource::Create();
    ZTOpenGLSharedResource::RegisterDefaultFactories();
    InstallRenderingManager(ZT3DCOpenGLRenderingManager::Create());
    // What the folders' registration above put right of a restore cut short, over the shown window.
    NoticeRecoveredRestore();
    SweepLeftBackupSides();
    {
        // This info hides the module info declared further up, and the block keeps that short.
        // Without an info area or a document model the sweep still runs, with a null manager.
        const auto& info = m_controller->GetInfoAreaController();
        const auto documents = info ? info->GetDocumentManageModel() : nullptr;
        SweepLeftDataFolderMove(documents ? documents->GetManager() : nullptr);
    }

    // The handler captures this. The connections are scoped ones held in m_connections, so they
    // disconnect when the application object goes, and the handler is not called on a destroyed
    // object.
    auto handler = [this](ZTEvent& e) { return OnApplicationEvent(e); };
    m_connections.emplace_back(ConnectModalModeEvent(handler, ModalBeginEvent));
    m_connections.emplace_back(ConnectModalModeEvent(handler, ModalEndEvent));
    m_controller->PrepareMaterialCatalog();
    if (const auto& info = m_controller->GetInfoAreaController()) info->SettleLeftFolderTagImport();
    if (IsModuleSwitchOn()) m_controller->MigrateMaterialMarkers();
    m_controller->VerifyDocumentCatalog();
    m_controller->VerifyMaterialCatalog();
    // These three kinds come from the controller's own sender, so they can be connected only once
    // the controller exists; like the modal and grayout events, they end in OnApplicationEvent.
    for (uint32_t kind : {UpdaterLaunchedEvent.Get(), JobsChangedEvent.Get(), JobListEvent.Get()})
        m_connections.emplace_back(m_controller->GetEventSender().ConnectKind(handler, kind));
    m_connections.emplace_back(GetGrayoutEventSender().ConnectKind(handler, WaitEvent));

    ZTString whiteList, whiteListName;
    // The folder's path comes first and the file name is appended to it; the same full path serves
    // the version and the entries below.
    GetNamedString(WebWhiteListFolderId, whiteList);
    RDModuleSettings::GetWebWhiteListFileName(whiteListName);
    AppendPath(whiteList, whiteListName);
    {
        ZTString version;
        ReadWebWhiteListVersion(version, whiteList);
        // The file is read before the lock is taken, so the lock covers only the assignment. The
        // configuration task's worker writes the same members.
        std::lock_guard<std::mutex> hold(m_whiteListLock);
        m_whiteListVersion = version;
    }
    {
        RDWebViewFilterList entries;
        LoadWebWhiteList(entries, whiteList);
        // Has to come before the move below, which takes the entries out of the list. An empty
        // list leaves the web view filters as they are, but is still stored in m_whiteList.
        if (!entries.empty()) SetWebViewFilters(entries);
        std::lock_guard<std::mutex> hold(m_whiteListLock);
        m_whiteList = std::move(entries);
    }
    // Started only after the file's white list is stored; otherwise the worker's newer list and
    // version could be overwritten by the older ones from the file.
    StartBackgroundTasks();

    // A plain start counts as one opening and a start with arguments as one for each: three links
    // add 3. Start-up has not finished at this point, so TakeExternalRequest keeps the requests
    // for its end instead of carrying them out.
    if (start.GetCount() == 0) {
        ++HubOpenCount;
    } else {
        for (int32_t i = 0; i < start.GetCount(); ++i) {
            ZTString argument;
            start.GetString(i, argument);
            TakeExternalRequest(argument);
            ++HubOpenCount;
        }
    }
    return 1;
}

// Storing is the last step, so a missing store or a failure while building the record leaves the
// earlier placement in place. Errors are swallowed, and a failed save does not disturb the caller.
void RDApplication::SavePlacement() {
    try {
        auto store = OpenManagedPreferenceAt(PlacementFolderId, ZTString("dock"));
        if (!store) return;
        ZTData bytes;
        BuildPlacement(bytes);
        store->SetValue(ZTString(kPlacementCategory), ZTString(kPlacementKey), ZTDBVariant(bytes));
    } catch (...) {
    }
}

// A part whose window, controller or view is missing is left out of the record, and
// RestorePlacement copes with its absence. The result replaces whatever out held.
int32_t RDApplication::BuildPlacement(ZTData& out) {
    ZTDictionary record;
    if (m_mainWindow) {
        SRect frame = m_mainWindow->GetFrame();
        const bool maximized = m_mainWindow->IsMaximized();
        // A maximized or minimized window is saved with the frame it returns to, not the one it
        // has now. A window at 100, 100 to 1124, 868 that is then maximized stores those four
        // edges and the flag 1. Being minimized is not recorded, so such a window comes back in
        // its normal state.
        if (maximized || m_mainWindow->IsMinimized()) m_mainWindow->GetRestoreFrame(frame);
        record.SetInt64(ZTString("dockplacementmainframemaximize"), maximized ? 1 : 0);
        ZTDictionary rect;
        rect.SetTypeName(ZTString("rect"));
        rect.SetInt64(ZTString("left"), frame.left);
        rect.SetInt64(ZTString("top"), frame.top);
        rect.SetInt64(ZTString("right"), frame.right);
        rect.SetInt64(ZTString("bottom"), frame.bottom);
        record.SetDictionary(ZTString("dockplacementmainframerect"), rect);
    }
    if (m_controller) {
        if (auto view = m_controller->GetView()) {
            // The event carries the request to the view and the answer back: the layout is read
            // from the same event after the dispatch. If the dispatch returns 0, no layout is
            // stored.
            ZTEvent save;
            ZTDescriptionEventParameter(uint32_t(DescriptionCollectEvent)).WriteTo(save);
            if (view->DispatchEvent(save)) {
                ZTDictionary layout;
                ZTDescriptionEventParameter(save).GetDictionary(layout);
                record.SetDictionary(ZTString("dockplacementview"), layout);
            }
        }
    }
    auto stream = std::make_shared<ZTDataStream>();
    {
        // The inner block ends the writer before the stream's bytes are taken below.
        ZTExportStream writer(stream);
        record.Write(writer);
    }
    out = ZTData(stream->GetBytes(), int32_t(stream->GetSize()));
    return 1;
}

// No store, no value, an empty value and an exception all lead to ResetLayout. RestorePlacement
// does its own reset when it fails and still returns 1, so the reset does not run twice.
void RDApplication::LoadPlacement() {
    bool restored = false;
    try {
        auto store = OpenManagedPreferenceAt(PlacementFolderId, ZTString("dock"));
        ZTData bytes;
        if (store && store->GetValue(ZTString(kPlacementCategory), ZTString(kPlacementKey), ZTDBRecvVariant(&bytes)) &&
            bytes.GetSize() > 0)
            restored = RestorePlacement(bytes) != 0;
    } catch (...) {
        restored = false;
    }
    if (!restored) ResetLayout();
}

// Returns 1 on both paths, because a record that cannot be applied has been replaced by the
// default layout by then. An exception may come after the frame was already set; the reset then
// overrides it.
int32_t RDApplication::RestorePlacement(const ZTData& bytes) {
    try {
        auto stream = std::make_shared<ZTDataStream>();
        // SwapData exchanges contents and so needs an object it may change, while the caller's
        // bytes are const.
        ZTData copy = bytes;
        stream->SwapData(copy);
        ZTDictionary record;
        {
            ZTImportStream reader(stream);
            record.Read(reader);
        }
        if (m_mainWindow) {
            ZTDictionary rect;
            if (record.GetDictionary(rect, ZTString("dockplacementmainframerect"))) {
                // The edges start at 0, so one that is not filled in from the record has a defined
                // value.
                int64_t l = 0, t = 0, r = 0, b = 0;
                rect.GetInt64(l, ZTString("left"));
                rect.GetInt64(t, ZTString("top"));
                rect.GetInt64(r, ZTString("right"));
                rect.GetInt64(b, ZTString("bottom"));
                // A damaged record's edges lie anywhere: held at the plane's edge, then placed by the rule of
                // every stored window place, which takes an absurd one as no place at all.
                SRect kept{HeldCoordinate(l), HeldCoordinate(t), HeldCoordinate(r), HeldCoordinate(b)};
                constexpr int32_t kReachable = 0;
                if (PlaceStoredFrame(*m_mainWindow, kept, kReachable)) {
                    // The restore frame is set in every state, but the frame itself only in the
                    // normal one, so that a maximized or minimized window keeps its state until
                    // the flag below is looked at.
                    m_mainWindow->SetRestoreFrame(kept);
                    if (!m_mainWindow->IsMaximized() && !m_mainWindow->IsMinimized()) m_mainWindow->SetFrame(kept);
                } else {
                    // Only the place is given up here; the maximized flag below still applies.
                    ResetWindowFrame();
                }
                int64_t maximize = 0;
                // A minimized window is brought back before it is maximized, and one already
                // maximized is left alone. Without the flag the window returns to its normal
                // state. A record that lacks the frame does not get this far, so its flag is
                // ignored.
                if (record.GetInt64(maximize, ZTString("dockplacementmainframemaximize")) && maximize) {
                    if (m_mainWindow->IsMinimized()) m_mainWindow->Restore();
                    if (!m_mainWindow->IsMaximized()) m_mainWindow->Maximize();
                } else if (m_mainWindow->IsMinimized() || m_mainWindow->IsMaximized()) {
                    m_mainWindow->Restore();
                }
            } else {
                ResetWindowFrame();
            }
        }
        ZTDictionary layout;
        // Comes after the window's frame and state are settled. A record without a layout leaves
        // the view's arrangement as it is, and the result of the dispatch is not looked at.
        if (m_controller && record.GetDictionary(layout, ZTString("dockplacementview"))) {
            ZTDescriptionEventParameter apply{uint32_t(DescriptionApplyEvent)};
            apply.SetDictionary(layout);
            ZTEvent restore;
            apply.WriteTo(restore);
            if (auto view = m_controller->GetView()) view->DispatchEvent(restore);
        }
        return 1;
    } catch (...) {
        ResetLayout();
        return 1;
    }
}

// Serves both as the fallback for a placement that is missing and for one that fails halfway, so
// it must work without a controller or a view; the window's frame is reset in any case.
void RDApplication::ResetLayout() {
    ResetWindowFrame();
    if (m_controller) {
        if (auto view = m_controller->GetView()) {
            ZTEvent reset;
            ZTDescriptionEventParameter(uint32_t(DescriptionResetEvent)).WriteTo(reset);
            view->DispatchEvent(reset);
        }
    }
}

// Centres the default frame in the primary monitor's work area. Here the scaled 1024 by 768 are
// the whole window, not the content as in RunStartup. On another platform kind, without a window,
// or when the monitor cannot be asked, the frame stays unchanged.
void RDApplication::ResetWindowFrame() {
    if (GetPlatformKind() != 1 || !m_mainWindow) return;
    SRect rect;
    ScaleRect(rect, SRect{0, 0, 1024, 768});
    const POINT origin{0, 0};
    MONITORINFO info{};
    // GetMonitorInfoW needs the size filled in and fails without it.
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &info)) return;
    const SRect work = ToSRect(info.rcWork);
    // Offset moves by a distance, so the present left and top are subtracted from the target. For
    // a work area of 0, 0 to 1920, 1040 and an unscaled 1024 by 768, left becomes 896 / 2 = 448
    // and top 272 / 2 = 136.
    rect.Offset(work.left + ((work.right - work.left) - (rect.right - rect.left)) / 2 - rect.left,
                work.top + ((work.bottom - work.top) - (rect.bottom - rect.top)) / 2 - rect.top);
    // A rectangle larger than the work area keeps its left and top edges on the area's.
    if (rect.right > work.right) rect.Offset(work.right - rect.right, 0);
    // Left must be corrected after right, since the last correction wins. A width of 1536 in a
    // work area of 1366 is centred at -85 to 1451, moved to -170 to 1366 by the right edge, and
    // ends here at 0 to 1536. Top and bottom follow the same order.
    if (rect.left < work.left) rect.Offset(work.left - rect.left, 0);
    if (rect.bottom > work.bottom) rect.Offset(0, work.bottom - rect.bottom);
    if (rect.top < work.top) rect.Offset(0, work.top - rect.top);
    m_mainWindow->SetFrame(rect);
}

} // namespace Zantor::Rhodane
