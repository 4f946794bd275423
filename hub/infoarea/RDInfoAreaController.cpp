#include "hub/infoarea/RDInfoAreaController.h"

#include <algorithm>

#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "hub/services/RDTimeoutNotice.h"

#include "hub/browser/RDHubWebView.h"

#include "framework/app/ZTDescriptionEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ui/ZTJobManagementBaseController.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/SignInState.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaView.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

ZTIdentifier SelectPageEvent;
ZTIdentifier MarkPageEvent;
ZTIdentifier PageNumberKey;
ZTIdentifier SignedInEvent;
ZTIdentifier SignInRenewedEvent;
ZTIdentifier CloudSyncSignInEvent;
ZTIdentifier SignedOutEvent;
ZTIdentifier LoginStateChangedEvent;
ZTIdentifier ResetCloudDownloadCountEvent;
ZTIdentifier PageLoadedEvent;
ZTIdentifier CloudChangedEvent;
ZTIdentifier& kEventLoginChanged = SignedInEvent;
ZTIdentifier& kEventPageLoaded = PageLoadedEvent;
ZTIdentifier& kEventCloudChanged = CloudChangedEvent;
ZTIdentifier JobsFinishedEvent;

namespace {

// The job list's frame in design units.
constexpr int32_t kJobListWidth = 950, kJobListHeight = 600;
constexpr int32_t kJapaneseInterface = 2;
int32_t g_nonJapaneseInterface = 1;
// The cloud pass's period: the stored minutes from one minute to a week, else the default.
constexpr int32_t kDefaultCloudSyncMinutes = 30, kLongestCloudSyncMinutes = 7 * 24 * 60;
// After this many refusals in a row the pause between sign-ins stops growing (31 passes).
constexpr int32_t kLongestSignInPause = 5;

int32_t CloudSyncPeriodMinutes(int32_t stored) {
    return stored >= 1 && stored <= kLongestCloudSyncMinutes ? stored : kDefaultCloudSyncMinutes;
}

// The dispatcher for one sender id, ending with the controller.
ZTEventSlot TrackedSlot(RDInfoAreaController* controller, uint32_t (RDInfoAreaController::*member)(ZTEvent&)) {
    ZTEventSlot slot([controller, member](ZTEvent& event) { return (controller->*member)(event); });
    slot.track_foreign(std::weak_ptr<ZTController>(controller->GetSelf()));
    return slot;
}

} // namespace

int32_t IsNonJapaneseInterface() { return g_nonJapaneseInterface; }

SCatalogToneSettings ToneOf(const SCatalogInfo& info) {
    SCatalogToneSettings tone;
    CopyToneSettings(tone, info);
    return tone;
}

int32_t ThumbnailKindOf(const std::shared_ptr<ZTMaterialModel>& material) {
    return material ? ZTCatalogMaterial::IsMonochromeTone(material->GetCatalogMaterial()) : 0;
}

void StartInfoAreaTimer(ZTTimer& timer, const ZTTimeSecond& interval, RDInfoAreaController& controller,
                        uint32_t (RDInfoAreaController::*member)(ZTEvent&), uintptr_t target) {
    RDInfoAreaController* const bound = &controller;
    const std::weak_ptr<ZTController> self = controller.GetSelf();
    // A controller made without its shared reference is the timer owner's to outlive.
    const bool tracked = !self.expired();
    timer.Start(target, interval, [bound, self, tracked, member](ZTEvent& event) -> uint32_t {
        if (tracked && self.expired()) return 0;
        return (bound->*member)(event);
    });
}

RDInfoAreaController::RDInfoAreaController() = default;

RDInfoAreaController::~RDInfoAreaController() {
    // The catalog keeps its observers: the document window leaves it so that nothing keeps the window.
    if (documentController) documentController->SetModel(nullptr);
    try {
        ClearPageWorkFolder();
        if (temporaryFilePath.GetLength() != 0 && PathExists(temporaryFilePath) && !IsFolder(temporaryFilePath))
            DeleteFile(temporaryFilePath);
    } catch (...) {
        // A file that cannot be removed now stays in the temporary folder.
    }
}

std::shared_ptr<ZTView> RDInfoAreaController::CreateView() {
    std::shared_ptr<ZTView> view;
    try {
        view = RDInfoAreaView::Create();
    } catch (...) {
        return nullptr;
    }
    if (view) view->ConnectSenderHandler(TrackedSlot(this, &RDInfoAreaController::HandleCommand), kCmdUpdateApplication);
    // The windows' notifications that climb to the area's view, unless a window's view served them.
    if (view)
        for (const ZTIdentifier* id : GetWindowNotificationIds())
            view->ConnectSenderHandler(TrackedSlot(this, &RDInfoAreaController::HandleClimbedNotification), id->Get());
    return view;
}

void RDInfoAreaController::Attach(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    InstallRestoreRebuild();
    // A window that cannot be built (no resource package, no catalog) leaves the area without it.
    try {
        AttachMaterialWindow(view);
    } catch (...) {
        materialController.reset();
    }
    try {
        if (IsModuleSwitchOn()) AttachDocumentWindow(view);
    } catch (...) {
        documentController.reset();
    }
    g_nonJapaneseInterface = GetUILanguage() == kJapaneseInterface ? 0 : 1;

    std::shared_ptr<ZTJobManagementBaseModel> model;
    try {
        model = ZTJobManagementBaseModel::Create();
    } catch (...) {
        model.reset();
    }
    if (model) {
        jobListController = ZTJobManagementBaseController::Create();
        if (jobListController) {
            auto material = GetMaterialManageModel();
            auto document = GetDocumentManageModel();
            if (!material || !document) return;
            jobListController->SetModel(model);
            jobListController->SetMaterialManageModel(material);
            jobListController->SetDocumentManageModel(document);
            jobListView = jobListController->GetView();
            jobListModel = model;
            if (jobListView) {
                jobListView->SetFrame(SRect{0, 0, ScaleX(kJobListWidth), ScaleY(kJobListHeight)});
                jobListView->SetResizeFlags(15);
            }
            // The job list's events reach the material window through the job event handler, which
            // comes with the material window.
            ConnectJobEvents();
        }
    }

    for (const ZTIdentifier* kind : {&DescriptionResetEvent, &DescriptionApplyEvent, &DescriptionCollectEvent})
        view->GetEventSender().ConnectKind(TrackedSlot(this, &RDInfoAreaController::ForwardDescriptionEvent),
                                           kind->Get());

    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (...) {
        config.reset();
    }
    if (config) {
        const int64_t ms = int64_t(CloudSyncPeriodMinutes(config->cloudSyncTermMin)) * 60 * 1000;
        StartInfoAreaTimer(timer, ZTTimeSecond(ms), *this, &RDInfoAreaController::OnTimer, kCloudSyncTimerTarget);
    }
}

uint32_t RDInfoAreaController::HandleClimbedNotification(ZTEvent& event) {
    uint32_t served = 0;
    if (event.GetParameters().GetUIntValue(WindowNotificationServed.Get(), served) && served) return 0;
    return HandleCommand(event);
}

void RDInfoAreaController::ReplacePageView(const std::shared_ptr<ZTView>& parent) {
    if (!parent) return;
    // A page view that someone else still holds sends the controller nothing more.
    for (auto& connection : m_pageConnections) connection.disconnect();
    m_pageConnections.clear();
    if (pageView) {
        pageView->RemoveFromParent();
        pageView.reset();
    }
    const SRect bounds = parent->GetBounds();
    // The main pages' command table comes with the hub's web view assembly; this is its container.
    std::shared_ptr<RDWebViewContainerView> view;
    try {
        view = CreateHubWebView();
    } catch (...) {
        view.reset();
    }
    if (!view) return;
    view->SetVisible(false);
    view->SetFrame(bounds);
    view->SetResizeFlags(15);
    parent->AddSubview(view);
    pageView = view;
    for (const CommandIdTable* table :
         {&GetMainPageCommandIds(), &GetProjectPageCommandIds(), &GetMaterialPageCommandIds()})
        for (const ZTIdentifier* id : *table)
            m_pageConnections.push_back(
                view->ConnectSenderHandler(TrackedSlot(this, &RDInfoAreaController::HandleCommand), id->Get()));
}

void RDInfoAreaController::ShowOnlyView(const std::shared_ptr<ZTView>& view, bool show) {
    auto area = GetView();
    if (!area) return;
    ZTViewList children;
    area->GetSubviews(children);
    for (const auto& child : children) {
        if (!child) continue;
        child->SetVisible(child == view ? show : !show);
    }
}

void RDInfoAreaController::ResetWorkContext() {
    workCatalog.reset();
    workItem.reset();
    workPath.Clear();
    workUuid.Clear();
    workList.clear();
}

std::shared_ptr<ZTJobManagementController> RDInfoAreaController::GetJobManagementController() const {
    return jobListController ? jobListController->GetJobController() : nullptr;
}

uint32_t RDInfoAreaController::OnTimer(ZTEvent& event) {
    // The timer never reports to the user; the next try comes after the next interval.
    try {
        return RunTimer(event);
    } catch (...) {
        return 0;
    }
}

uint32_t RDInfoAreaController::RunTimer(ZTEvent& event) {
    if (!ZTTimerEventParameter::IsTimerEvent(event.GetKind())) return 0;
    const uintptr_t target = ZTTimerEventParameter(event).GetTarget();
    if (target == kCloudSyncTimerTarget) {
        std::shared_ptr<SAppConfig> config;
        try {
            LoadAppConfig(config);
        } catch (...) {
            return 0;
        }
        if (!config || !IsModuleSwitchOn() || !config->useCloudSync || !GetJobManagementController()) return 0;
        SyncCatalogCloudUpdates();
        return 1;
    }
    if (target == kJobsFinishedTimerTarget || target == kSuspendJobsTimerTarget) {
        auto jobs = GetJobManagementController();
        if (!jobs) return 0;
        if (target == kJobsFinishedTimerTarget) {
            if (!jobs->IsCloudTransferRunning()) {
                // The wait dialog of the update launch listens for its own close event.
                ZTEvent finished(WaitDialogCloseEvent);
                SendEvent(finished);
            }
        } else if (jobs->IsCloudTransferRunning()) {
            jobs->StopCloudJobs();
        }
        return 1;
    }
    return 0;
}

void RDInfoAreaController::SyncCatalogCloudUpdates() {
    // The list is read first and taken only once its jobs are in: a refused sign-in keeps every entry.
    std::vector<std::shared_ptr<ZTString>> entries;
    ReadCatalogCloudUpdateList(entries, false);
    if (entries.empty()) return;
    ZTString token;
    GetAuthToken(token);
    if (token.GetLength() == 0 || RefreshAuthToken(token) != 1) {
        ZTString name, password;
        GetSignInAccountName(name);
        GetSignInPassword(password);
        if (name.GetLength() == 0 || password.GetLength() == 0) return;
        // A password the service refused is not sent again at every pass.
        if (m_cloudPassesWithoutSignIn > 0) {
            --m_cloudPassesWithoutSignIn;
            return;
        }
        if (LoginWithPassword(token, name, password) != 1) {
            m_cloudSignInRefusals = std::min(m_cloudSignInRefusals + 1, kLongestSignInPause);
            m_cloudPassesWithoutSignIn = (1 << m_cloudSignInRefusals) - 1;
            return;
        }
        m_cloudSignInRefusals = 0;
        PostEvent(ZTEvent(kEventLoginChanged));
    }
    auto jobs = GetJobManagementController();
    if (!jobs) return;
    for (const auto& entry : entries) {
        if (!entry || entry->GetLength() == 0) continue;
        // An entry leaves the list only once its edits are queued to go up.
        if (jobs->AddCloudDownloadJob(*entry, ZTString(), ZTString(), 0, 0, 0) && jobs->AddCloudUploadJob(*entry, 0))
            RemoveFromCatalogCloudUpdateList(*entry);
    }
}

void RDInfoAreaController::OpenAddress(const ZTString& address) {
    m_address = address;
    OnOpenAddress(address);
}

std::shared_ptr<RDInfoAreaController> CreateInfoAreaController() {
    auto controller = std::make_shared<RDInfoAreaController>();
    ZTController::CompleteCreation(controller);
    return controller;
}

} // namespace Zantor::Rhodane
