/*
 * Builds the main window's areas and passes events between them and the application. Attach
 * creates the login bar, the split container and its two panes, then connects their senders to
 * HandleAreaEvent, which tells events apart by kind and turns them into page changes, sign-in
 * requests, login bar updates or events sent on from this controller. Page changes go through
 * SelectPage or MarkPage, which keep the login bar, the menu and m_currentPage in step. Saving and
 * restoring the layout takes a separate path through HandlePlacementEvent. The free functions at
 * the end let callers that hold only a base controller pointer reach the same operations.
 */
#include "hub/mainwindow/RDMainViewController.h"

#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDescriptionEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTDictionary.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/tags/ZTSplitViewContainer.h"
#include "framework/settings/ZTStartupServices.h"
#include "framework/ui/view/ZTVault.h"
#include "hub/import/RDInfoAreaInvokers.h"
#include "hub/infoarea/RDInfoAreaCall.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaModel.h"
#include "hub/mainwindow/RDLoginArea.h"
#include "hub/mainwindow/RDMenuArea.h"
#include "hub/mainwindow/RDMenuList.h"
#include "hub/services/RDLoginState.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"

namespace Zantor::Rhodane {

ZTIdentifier MainViewDimmedProperty;
ZTIdentifier HomePageCommand;
ZTIdentifier DocumentListCommand;
ZTIdentifier ContentListCommand;
ZTIdentifier LoginAreaPage6Command;
ZTIdentifier AnnouncementCommand;
ZTIdentifier BackCommand;
ZTIdentifier ForwardCommand;
ZTIdentifier MenuAreaPage10Command;
ZTIdentifier MenuAreaPage11Command;
ZTIdentifier MenuAreaPage12Command;
ZTIdentifier UpdaterLaunchedEvent;
// These are references, not copies: both names stand for one identifier object, so a handler
// connected under either name receives the same event.
ZTIdentifier& JobsChangedEvent = JobListChangedEvent;
ZTIdentifier& JobListEvent = JobEndedEvent;
ZTIdentifier& JobTextKey = JobTitleKey;
ZTIdentifier& JobValue1Key = JobEventCodeKey;
ZTIdentifier& JobValue2Key = JobCompletedKey;
ZTIdentifier& JobStateKey = JobKindKey;

namespace {

// The menu entry that opens an outside web-comic service's promotion page in the system's browser.
constexpr uint32_t kWebComicEntry = 7;
constexpr const char* kWebComicPromotionPage = "https://www.quilvane.invalid/promotion/web-comic";

// Commands answered as enabled, with the page each shows (0: the browser's back or forward).
struct SPageCommand {
    // The address also serves as the command's identity: HandleAreaEvent compares it with
    // &HomePageCommand and &BackCommand to pick out the entries that need special treatment.
    const ZTIdentifier* command;
    int32_t page;
};
const SPageCommand kPageCommands[] = {
    {&HomePageCommand, 3},       {&DocumentListCommand, 4},   {&ContentListCommand, 5},
    {&BackCommand, 0},           {&ForwardCommand, 0},        {&LoginAreaPage6Command, 6},
    {&AnnouncementCommand, 8},   {&MenuAreaPage10Command, 10}, {&MenuAreaPage11Command, 11},
    {&MenuAreaPage12Command, 12}};

// Gives null for a command outside the table; both command branches of HandleAreaEvent then answer
// 0, which leaves the command to others.
const SPageCommand* FindPageCommand(uint32_t id) {
    for (const auto& c : kPageCommands)
        if (*c.command == id) return &c;
    return nullptr;
}

} // namespace

// CompleteCreation takes the shared pointer, so it cannot run inside the constructor; a view made
// without this function would miss that step.
std::shared_ptr<RDMainView> RDMainView::Create() {
    auto view = std::shared_ptr<RDMainView>(new RDMainView());
    ZTView::CompleteCreation(view);
    return view;
}

// The base class draws first, so the translucent black lands on top of what it painted; in the
// opposite order the content would cover the dimming. Only the update rectangle is filled, which
// is why SetDimmed invalidates the view after changing the flag.
uint32_t RDMainView::Draw(ZTEvent& event) {
    const uint32_t result = ZTView::Draw(event);
    uint32_t dimmed = 0;
    // A property that was never set counts as not dimmed, so a new view needs no initial value.
    if (GetVault().GetUIntValue(MainViewDimmedProperty, dimmed) && dimmed) {
        ZTDrawEventParameter draw(event);
        if (const auto& context = draw.GetGraphicContext()) {
            const SRect& u = draw.GetUpdateRect();
            context->FillRect(u.left, u.top, u.right, u.bottom, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)),
                              ZTChannel(kDimAlpha));
        }
    }
    return result;
}

RDMainViewController::RDMainViewController() = default;
RDMainViewController::~RDMainViewController() {
    // The login view keeps its model, and each model its controllers, which keep their views: the areas
    // leave their models so that nothing keeps them once the controller is gone.
    if (auto login = std::dynamic_pointer_cast<RDLoginAreaView>(m_loginView)) login->SetModel(nullptr);
    // The controllers exist only after Attach has run with a view, and the menu and information
    // areas only if their models could be created, hence the tests.
    if (m_loginController) m_loginController->SetModel(nullptr);
    if (m_menuController) m_menuController->SetModel(nullptr);
    if (m_infoController) m_infoController->SetModel(nullptr);
}

std::shared_ptr<ZTView> RDMainViewController::CreateView() { return RDMainView::Create(); }

// The areas are built here and not in the constructor because Attach needs the bounds of an
// existing view.
void RDMainViewController::OnViewCreated(const std::shared_ptr<ZTView>& view) { Attach(view); }

// Each area follows the same order: model, controller, model handed to the controller, and only
// then the view fetched from it. The menu and information areas are optional: if a model cannot be
// created, the pane is left out and its pointers stay null, so the other methods must test them.
void RDMainViewController::Attach(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    const SRect b = view->GetBounds();
    // Used as a y coordinate, both as the bottom of the login bar and as the top of the split
    // container. With bounds 0,0,1000,700 and a scaled value of 36, the bar covers 0 to 36 and the
    // container 36 to 700.
    const int32_t h = ScaleY(36);
    // One handler serves the login, menu and information areas. A new event therefore needs two
    // changes: a connection here and a branch in HandleAreaEvent.
    auto handler = [this](ZTEvent& e) { return HandleAreaEvent(e); };

    m_loginModel = CreateLoginAreaModel();
    m_loginController = CreateLoginAreaController();
    m_loginController->SetModel(m_loginModel);
    m_loginView = m_loginController->GetView();
    m_loginView->SetFrame(SRect{b.left, b.top, b.right, h});
    m_loginView->SetResizeFlags(7);
    m_loginView->SetVisible(true);
    // The view is held as a plain ZTView, so the cast is needed to reach its SetModel. This is the
    // reference the destructor takes back.
    if (auto login = std::dynamic_pointer_cast<RDLoginAreaView>(m_loginView)) login->SetModel(m_loginModel);
    view->AddSubview(m_loginView);
    // The login area's requests come from its controller, while the command queries and executions
    // below come from its view, so both senders have to be connected.
    for (const ZTIdentifier* kind : {&SignInRequestedEvent, &SignOutRequestedEvent, &OpenModalPageWindowEvent,
                                     &OpenServicePageEvent, &OpenPageLinkEvent, &SoftwareRiskAnswerEvent})
        m_loginController->GetEventSender().ConnectKind(handler, kind->Get());
    m_loginView->GetEventSender().ConnectKind(handler, CommandQueryEvent);
    m_loginView->GetEventSender().ConnectKind(handler, CommandExecuteEvent);

    m_split = ZTSplitViewContainer::Create();
    m_split->SetFrame(SRect{b.left, h, b.right, b.bottom});
    m_split->SetResizeFlags(15);
    m_split->SetEnabled(true);
    m_split->SetVisible(true);
    SetSplitVertical(m_split, false);
    SetSplitMinimum(m_split, ScaleX(120));
    SetSplitMaximum(m_split, ScaleX(300));
    SetSplitPosition(m_split, ScaleX(200));
    view->AddSubview(m_split);

    if ((m_menuModel = CreateMenuAreaModel())) {
        m_menuController = CreateMenuAreaController();
        m_menuController->SetModel(m_menuModel);
        m_menuView = m_menuController->GetView();
        m_menuList = GetMenuAreaMenuView(m_menuController);
        m_menuView->SetVisible(true);
        m_split->AddSubview(m_menuView);
        RefreshMenuOutputCount();
        m_menuView->GetEventSender().ConnectKind(handler, CommandQueryEvent);
        m_menuView->GetEventSender().ConnectKind(handler, CommandExecuteEvent);
        // Menu selections are connected by sender and not by kind; HandleAreaEvent accordingly
        // checks the sender's identifier as well as the event kind.
        m_menuView->ConnectSenderHandler(handler, MenuEntrySelectedNotification);
    }

    if ((m_infoModel = CreateInfoAreaModel())) {
        m_infoController = CreateInfoAreaController();
        m_infoController->SetModel(m_infoModel);
        m_infoView = m_infoController->GetView();
        m_infoView->SetVisible(true);
        m_split->AddSubview(m_infoView);
        for (const ZTIdentifier* kind : {&SelectPageEvent, &MarkPageEvent, &UpdaterLaunchedEvent, &JobsChangedEvent,
                                         &JobListEvent, &SignedInEvent, &SignInRenewedEvent, &CloudSyncSignInEvent,
                                         &SignedOutEvent, &LoginStateChangedEvent, &ResetCloudDownloadCountEvent})
            m_infoController->GetEventSender().ConnectKind(handler, kind->Get());
        // Job progress is raised by the job management controller itself, so connecting to the
        // information area's sender above does not cover it.
        if (const auto jobs = m_infoController->GetJobManagementController())
            jobs->GetEventSender().ConnectKind(handler, JobProgressEvent);
    }
    // Runs once the panes are in the container and the split position is set, so that both count
    // in the first layout.
    m_split->Layout();

    auto placement = [this](ZTEvent& e) { return HandlePlacementEvent(e); };
    for (const ZTIdentifier* kind : {&DescriptionResetEvent, &DescriptionApplyEvent, &DescriptionCollectEvent})
        view->GetEventSender().ConnectKind(placement, kind->Get());
    auto pageCommand = [this](ZTEvent& e) { return HandlePageNotification(e); };
    for (const ZTIdentifier* sender : MainViewPageNotificationSenders()) view->ConnectSenderHandler(pageCommand, sender->Get());

    // Calls the information area directly and not through SelectPage, so this step itself marks no
    // page in the login bar or the menu.
    if (m_infoController) m_infoController->ShowPage(1);
    m_lastCheck = CurrentLocalTime();
}

// The marks follow the page, not the request: when ShowPage refuses, the login bar, the menu and
// m_currentPage keep their former page.
void RDMainViewController::SelectPage(int32_t page) {
    if (!m_infoController || !m_infoController->ShowPage(page)) return;
    MarkPage(page);
}

// Changes only the marks and the remembered page, and never asks the information area to show
// anything. The remembered number is later passed on with a sign-in request and with the start
// page counts.
void RDMainViewController::MarkPage(int32_t page) {
    if (m_loginController) m_loginController->MarkPage(page);
    MarkMenuAreaPage(m_menuController, page);
    m_currentPage = page;
}

// The flag goes two ways: into the view's vault, where Draw reads it at the next repaint, and to
// the information area. The second happens even when there is no view.
void RDMainViewController::SetDimmed(int32_t flag) {
    if (auto view = GetView()) {
        SetMainViewDimmed(view, uint32_t(flag));
        view->Invalidate();
    }
    if (m_infoController) m_infoController->SetPageModal(flag);
}

// An address is not one of the numbered pages, so 0 replaces the former page in the marks and in
// m_currentPage.
void RDMainViewController::OpenUrlInInfoArea(const ZTString& address) {
    if (m_infoController) m_infoController->OpenAddress(address);
    MarkPage(0);
}

// The binding holds a weak pointer, so it does not keep the information area alive. The value
// returned tells about the call, not the member's own result; ResetCloud needs those results and
// so binds its calls itself to set an answer.
template <typename Member, typename... Given>
int32_t RDMainViewController::CallInfoArea(Member member, Given&&... arguments) {
    auto call = BindInfoAreaCall(std::weak_ptr<ZTController>(m_infoController), member,
                                 std::forward<Given>(arguments)...);
    return CallInfoAreaHandler(call);
}

// Runs in three steps: ask, reset the materials, reset the documents. Both outcomes start as
// failed, so a step that is never reached is reported as failed. For example, if the materials do
// not finish, the document reset is not called and the user is told of two failures; if only the
// document call does not run, the report is done and failed.
void RDMainViewController::ResetCloud() {
    KeepRequest("ResetCloud", {});
    int32_t agreed = 0;
    auto question = BindInfoAreaCall(std::weak_ptr<ZTController>(m_infoController),
                                     &RDInfoAreaController::ConfirmCloudReset);
    question.answer = &agreed;
    // Two separate conditions: the question must have run, and the answer must be 1. If either is
    // missing, the reset ends here without an outcome message.
    if (CallInfoAreaHandler(question) != 1 || agreed != 1) return;
    int32_t materials = RDInfoAreaController::kCloudResetFailed, documents = RDInfoAreaController::kCloudResetFailed;
    auto call = BindInfoAreaCall(std::weak_ptr<ZTController>(m_infoController),
                                 &RDInfoAreaController::ResetCloudMaterials);
    call.answer = &materials;
    // Whatever the answer holds counts only if the call ran; otherwise it is put back to failed,
    // which also keeps the document reset from starting.
    if (CallInfoAreaHandler(call) != 1) materials = RDInfoAreaController::kCloudResetFailed;
    if (materials == RDInfoAreaController::kCloudResetDone) {
        auto second = BindInfoAreaCall(std::weak_ptr<ZTController>(m_infoController),
                                       &RDInfoAreaController::ResetCloudDocuments);
        second.answer = &documents;
        if (CallInfoAreaHandler(second) != 1) documents = RDInfoAreaController::kCloudResetFailed;
    }
    RDInfoAreaController::TellCloudResetOutcome(materials, documents);
}

// Each part gets its own entry in the request list, but the information area is called once with
// all of them. Two parts thus give two entries and one call; an empty list gives no entry and
// still makes the call.
void RDMainViewController::StartMaterialDownload(const std::vector<std::pair<ZTString, ZTString>>& parts) {
    for (const auto& [contentId, catalogUuid] : parts) KeepRequest("StartMaterialDownload", {contentId, catalogUuid});
    CallInfoArea(&RDInfoAreaController::HandleMaterialDownloadLink, parts);
}

// As in the operations that follow, the request is recorded before the call, so it appears in the
// list even if the call does not run.
void RDMainViewController::ShowMaterialUploadList() {
    KeepRequest("ShowMaterialUploadList", {});
    CallInfoArea(&RDInfoAreaController::OpenMaterialUploadList);
}

void RDMainViewController::ResetInstalledMaterialCloudState() {
    KeepRequest("ResetInstalledMaterialCloudState", {});
    CallInfoArea(&RDInfoAreaController::InitCloudInstallMaterials);
}

void RDMainViewController::DownloadAllInstalledMaterials() {
    KeepRequest("DownloadAllInstalledMaterials", {});
    CallInfoArea(&RDInfoAreaController::DownloadAllCloudInstallMaterials);
}

void RDMainViewController::BackUpMaterials() {
    KeepRequest("BackUpMaterials", {});
    CallInfoArea(&RDInfoAreaController::BackUpMaterials);
}

void RDMainViewController::OpenPreferencesPage() {
    KeepRequest("OpenPreferencesPage", {});
    CallInfoArea(&RDInfoAreaController::OpenPreferenceSettingPage);
}

// Builds entries such as "ResetCloud()" without arguments, "UpdateStartPageCounts(1)" with one,
// and "StartMaterialDownload(a,b)" with two; the flag keeps a comma from appearing before the
// first.
void RDMainViewController::KeepRequest(const char* name, std::initializer_list<ZTString> arguments) {
    ZTString entry(name);
    entry.Append(ZTString("("));
    bool first = true;
    for (const ZTString& argument : arguments) {
        if (!first) entry.Append(ZTString(","));
        entry.Append(argument);
        first = false;
    }
    entry.Append(ZTString(")"));
    // Only the newest are kept: the record must not grow for the life of the hub.
    constexpr size_t kKeptRequests = 64;
    // Makes room before the new entry is added. With 64 entries kept, 64 - 64 + 1 = 1 is erased
    // from the front, and the push brings the list back to 64. Erasing at the front drops the
    // oldest, as new entries go to the end.
    if (m_handedRequests.size() >= kKeptRequests)
        m_handedRequests.erase(m_handedRequests.begin(),
                               m_handedRequests.begin() + std::ptrdiff_t(m_handedRequests.size() - kKeptRequests + 1));
    m_handedRequests.push_back(entry);
}

void RDMainViewController::ShowSoftwareRiskNotice() {
    m_riskInformation.Clear();
    if (m_loginController) m_loginController->ShowSoftwareRiskNotice(m_riskInformation);
}

// Without an information area there is nothing to ask, so the answer is yes. The two functions
// below follow the same rule, so a missing pane does not hold up the quit.
bool RDMainViewController::ConfirmQuitCloudSettings() {
    // The questions of leaving the cloud-setting page and the open project, in the quit's wording.
    return !m_infoController || InvokeConfirmLeavePage(m_infoController) != 0;
}
bool RDMainViewController::ConfirmQuitCloudSync() { return !m_infoController || m_infoController->ConfirmQuitCloudSync(); }
bool RDMainViewController::CleanUpBeforeQuit() {
    return !m_infoController || InvokeRemoveOldCommonDataFolders(m_infoController) != 0;
}

void RDMainViewController::UpdateStartPageCounts(int32_t withServer) {
    KeepRequest("UpdateStartPageCounts", {ZTString(withServer ? "1" : "0")});
    if (m_infoController) m_infoController->SendServerAndCounts(m_currentPage, withServer);
}

// Without a sign-in token nothing is fetched and the stored state stays as it is. A failed fetch
// is different: it stores zeros.
void RDMainViewController::RefreshNotificationState() {
    ZTString token;
    GetAuthToken(token);
    if (token.GetLength() == 0) return;
    int32_t notification = 0, directMessage = 0;
    // On failure both values are reset together, so that a half-filled result is not stored.
    if (FetchNotificationState(notification, directMessage, token) != 1) notification = directMessage = 0;
    SetNotificationState(notification, directMessage);
}

void RDMainViewController::ShowNotificationCounts() {
    if (m_loginController) m_loginController->ShowNotificationMarks();
}

void RDMainViewController::RestoreLoginAreaState() {
    if (m_loginController) m_loginController->Refresh(1);
}

// The result tells whether a command or menu selection was answered: 1 for those, 0 for the timer
// and for the notices in the chain at the end, even where they were acted on.
uint32_t RDMainViewController::HandleAreaEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (ZTTimerEventParameter::IsTimerEvent(kind)) {
        // The timer is stopped at its first tick, which makes it a single delay: it ends the guard
        // that the home page command set.
        if (ZTTimerEventParameter(event).GetTarget() == kHomeGuardTimerKey) {
            m_guardTimer.Stop(kHomeGuardTimerKey);
            m_guard = 0;
        }
        return 0;
    }
    if (kind == CommandQueryEvent) {
        ZTCommandEventParameter query(event);
        if (!FindPageCommand(query.GetCommand())) return 0;
        query.SetEnabled(1);
        // The changed parameter has to be written back, or the sender of the query would not see
        // the command as enabled.
        query.WriteTo(event);
        return 1;
    }
    if (kind == CommandExecuteEvent) {
        const ZTCommandEventParameter execute(event);
        const SPageCommand* c = FindPageCommand(execute.GetCommand());
        if (!c) return 0;
        // A repeated home page command is swallowed until the timer fires: of two quick clicks the
        // first shows page 3, while the second does nothing yet still counts as answered. The
        // guard is set before SelectPage, so a home command raised while the page is being shown
        // is ignored too. Other ways to page 3, such as SelectPageEvent, are not held back.
        if (c->command == &HomePageCommand) {
            if (!m_guard) {
                m_guardTimer.Start(kHomeGuardTimerKey, ZTTimeSecond(int64_t(3000)),
                                   [this](ZTEvent& e) { return HandleAreaEvent(e); });
                m_guard = 1;
                SelectPage(3);
            }
        } else if (c->page != 0) {
            SelectPage(c->page);
        } else if (m_infoController) {
            // Going back or forward marks no page here, as the command does not tell which page
            // will appear; the marks change when a MarkPageEvent arrives.
            if (c->command == &BackCommand) m_infoController->GoBack();
            else m_infoController->GoForward();
        }
        return 1;
    }
    if (kind == ControlNotificationEvent && GetSenderId(event) == MenuEntrySelectedNotification.Get()) {
        uint32_t entry = 0;
        ReadMenuEntryNumber(event, entry);
        // Without a desktop browser the information area shows the page, or why it cannot.
        if (entry == kWebComicEntry) {
            if (!OpenWithShell(ZTString(kWebComicPromotionPage))) OpenUrlInInfoArea(ZTString(kWebComicPromotionPage));
        } else
            SelectPage(PageOfMenuKind(entry));
        return 1;
    }
    // -1 stands for a missing page number and is still passed on. SelectPage moves the marks only
    // if ShowPage accepts it, whereas MarkPage stores it as the current page.
    int32_t page = -1;
    if (kind == SelectPageEvent) {
        if (!event.GetParameters().GetIntValue(PageNumberKey, page)) page = -1;
        SelectPage(page);
    } else if (kind == MarkPageEvent) {
        if (!event.GetParameters().GetIntValue(PageNumberKey, page)) page = -1;
        // Only the marks are moved; SelectPage at this point would call ShowPage on the area that
        // sent the event.
        MarkPage(page);
    } else if (kind == SignedInEvent || kind == SignInRenewedEvent || kind == CloudSyncSignInEvent ||
               kind == SignedOutEvent) {
        // Only the cloud sync sign-in refreshes the bar with 1, as RestoreLoginAreaState does; the
        // other three kinds pass 0. The notification state is fetched before the marks are shown,
        // because ShowNotificationMarks is given no values and depends on what was stored
        // beforehand.
        if (m_loginController) m_loginController->Refresh(kind == CloudSyncSignInEvent ? 1 : 0);
        RefreshNotificationState();
        ShowNotificationCounts();
    } else if (kind == LoginStateChangedEvent) {
        if (m_loginController) m_loginController->Refresh(0);
    } else if (kind == SignInRequestedEvent) {
        // The login bar is not changed by the request itself, here or at sign-out; it is refreshed
        // when the signed-in or signed-out event comes back through this handler.
        if (m_infoController) m_infoController->SignInAndReload(m_currentPage);
    } else if (kind == SignOutRequestedEvent) {
        if (m_infoController) m_infoController->SignOut(1);
    } else if (kind == OpenServicePageEvent || kind == OpenPageLinkEvent) {
        // The two kinds carry the address under different keys. It goes straight to OpenAddress
        // and not through OpenUrlInInfoArea, so the page marks and m_currentPage stay as they are.
        ZTString address;
        if (!event.GetParameters().GetStringValue(kind == OpenServicePageEvent ? PageUrlKey : PageLinkKey, address))
            address.Clear();
        if (m_infoController) m_infoController->OpenAddress(address);
    } else if (kind == OpenModalPageWindowEvent) {
        if (m_infoController) m_infoController->OpenModalPageWindow();
    } else if (kind == SoftwareRiskAnswerEvent) {
        // The risk-information text is emptied before every hand-over: with nothing to show, nothing opens.
    } else if (kind == UpdaterLaunchedEvent || kind == JobsChangedEvent) {
        // A new event is sent with the kind alone, so listeners of this controller learn that
        // something happened but get no parameters from the original.
        ZTEvent relayed(kind);
        GetEventSender().Send(relayed);
    } else if (kind == JobListEvent) {
        // Missing values are replaced by an empty text or 0, so the event sent on carries all four
        // keys in every case. State 4 or 5 also updates the cloud usage in the login bar; with
        // state 0, for instance, the event is only passed on.
        const auto& in = event.GetParameters();
        ZTString text;
        int32_t first = 0, second = 0, state = 0;
        if (!in.GetStringValue(JobTextKey, text)) text.Clear();
        if (!in.GetIntValue(JobValue1Key, first)) first = 0;
        if (!in.GetIntValue(JobValue2Key, second)) second = 0;
        if (!in.GetIntValue(JobStateKey, state)) state = 0;
        // A job of these states has changed what the cloud holds.
        if ((state == 4 || state == 5) && m_loginController) m_loginController->UpdateCloudUsage(ZTString());
        ZTEvent relayed(kind);
        relayed.GetParameters().SetStringValue(JobTextKey, text);
        relayed.GetParameters().SetIntValue(JobValue1Key, first);
        relayed.GetParameters().SetIntValue(JobValue2Key, second);
        relayed.GetParameters().SetIntValue(JobStateKey, state);
        GetEventSender().Send(relayed);
    } else if (kind == JobProgressEvent) {
        int32_t count = 0;
        if (!event.GetParameters().GetIntValue(JobCountKey, count)) count = 0;
        if (m_loginController) m_loginController->SetJobCount(count);
    }
    return 0;
}

// Resets, restores or collects the window layout. The split position and the information area's
// own description are kept in one dictionary, and the keys used when collecting must match those
// read when applying, or a saved layout is not found again. Returns 0 only while the view or the
// split container is missing.
uint32_t RDMainViewController::HandlePlacementEvent(ZTEvent& event) {
    auto view = GetView();
    if (!view || !m_split) return 0;
    const uint32_t kind = event.GetKind();
    if (kind == DescriptionResetEvent) {
        SetSplitPosition(m_split, 200);
        if (m_infoView) {
            ZTEvent reset(DescriptionResetEvent);
            ZTDescriptionEventParameter(uint32_t(DescriptionResetEvent)).WriteTo(reset);
            m_infoView->DispatchEvent(reset);
        }
    } else if (kind == DescriptionApplyEvent) {
        // Each entry is optional: without a stored position the split stays where it is, and
        // without a description for the information area that view gets no event.
        ZTDictionary d;
        ZTDescriptionEventParameter(event).GetDictionary(d);
        int64_t position = 0;
        if (d.GetInt64(position, ZTString("mainviewsplitpos"))) SetSplitPosition(m_split, int32_t(position));
        ZTDictionary info;
        if (m_infoView && d.GetDictionary(info, ZTString("dockinfoareaview"))) {
            ZTDescriptionEventParameter apply{uint32_t(DescriptionApplyEvent)};
            apply.SetDictionary(info);
            ZTEvent restore;
            apply.WriteTo(restore);
            m_infoView->DispatchEvent(restore);
        }
    } else if (kind == DescriptionCollectEvent) {
        ZTDictionary d;
        d.SetInt64(ZTString("mainviewsplitpos"), GetSplitPosition(m_split));
        if (m_infoView) {
            // The information area is asked with an event of its own, so its answer can be nested
            // under its key and does not mix with this window's entries.
            ZTEvent save;
            ZTDescriptionEventParameter(uint32_t(DescriptionCollectEvent)).WriteTo(save);
            // The nested entry is written only if the view answered; otherwise a later restore
            // finds no entry and leaves the area alone.
            if (m_infoView->DispatchEvent(save)) {
                ZTDictionary info;
                ZTDescriptionEventParameter(save).GetDictionary(info);
                d.SetDictionary(ZTString("dockinfoareaview"), info);
            }
        }
        // The parameter is read from the event first and then given the dictionary; without the
        // final WriteTo the collected layout would not reach the sender.
        ZTDescriptionEventParameter answer(event);
        answer.SetDictionary(d);
        answer.WriteTo(event);
    }
    return 1;
}

// Creation takes two steps because CompleteCreation needs the shared pointer; a controller from
// make_shared alone would not be completed.
std::shared_ptr<RDMainViewController> CreateMainViewController() {
    auto controller = std::make_shared<RDMainViewController>();
    ZTController::CompleteCreation(controller);
    return controller;
}

// Gives null both for a null pointer and for a controller of another type, which is what Forward
// relies on.
std::shared_ptr<RDMainViewController> AsMainViewController(const std::shared_ptr<ZTController>& controller) {
    return std::dynamic_pointer_cast<RDMainViewController>(controller);
}

// Stores the value without repainting, and does nothing if the view is gone. SetDimmed adds the
// repaint.
void SetMainViewDimmed(const std::weak_ptr<ZTView>& view, uint32_t value) {
    if (auto v = view.lock()) v->GetVault().SetUIntValue(MainViewDimmedProperty, value);
}

// A view that no longer exists reads as 0, the same as one that is not dimmed.
uint32_t IsMainViewDimmed(const std::weak_ptr<ZTView>& view) {
    uint32_t value = 0;
    if (auto v = view.lock()) v->GetVault().GetUIntValue(MainViewDimmedProperty, value);
    return value;
}

SCompactDateTime CurrentLocalTime() {
    SDateTime now;
    GetLocalDateTime(now);
    return SCompactDateTime{now.year, now.month, now.day, now.hour, now.minute, now.second};
}

namespace {
// Returns 0 without calling the function when the controller is null or not the main one;
// otherwise the function's own result is passed through.
template <class F>
int32_t Forward(const std::shared_ptr<ZTController>& controller, F&& f) {
    auto main = AsMainViewController(controller);
    if (!main) return 0;
    return f(*main);
}
} // namespace

// The comma expression calls the method and then yields 1. So 1 means that the request reached the
// main controller, not that the page was shown; SelectPage may still have been refused by the
// information area.
int32_t MainControllerSelectPage(const std::shared_ptr<ZTController>& c, int32_t page) {
    return Forward(c, [&](RDMainViewController& m) { return m.SelectPage(page), 1; });
}
int32_t MainControllerMarkPage(const std::shared_ptr<ZTController>& c, int32_t page) {
    return Forward(c, [&](RDMainViewController& m) { return m.MarkPage(page), 1; });
}
int32_t MainControllerSetDimmed(const std::shared_ptr<ZTController>& c, int32_t flag) {
    return Forward(c, [&](RDMainViewController& m) { return m.SetDimmed(flag), 1; });
}
// Here 0 has two meanings: the confirmation was declined, or the controller was not the main one.
// The next two functions share this.
int32_t MainControllerConfirmQuitCloudSettings(const std::shared_ptr<ZTController>& c) {
    return Forward(c, [](RDMainViewController& m) { return m.ConfirmQuitCloudSettings() ? 1 : 0; });
}
int32_t MainControllerConfirmQuitCloudSync(const std::shared_ptr<ZTController>& c) {
    return Forward(c, [](RDMainViewController& m) { return m.ConfirmQuitCloudSync() ? 1 : 0; });
}
int32_t MainControllerCleanUpBeforeQuit(const std::shared_ptr<ZTController>& c) {
    return Forward(c, [](RDMainViewController& m) { return m.CleanUpBeforeQuit() ? 1 : 0; });
}

} // namespace Zantor::Rhodane
