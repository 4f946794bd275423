/*
 * Builds the job panel and passes job events on to its listeners. Attach lays a header with one
 * button above the scrolling list, creates the job model and controller, and connects both the
 * button and the controller to Relay. Relay answers the button's command itself and sends other
 * kinds on according to a table that SetJobPanelRelay fills under a lock. Attach reads that table
 * once to choose the kinds to connect, so a kind has to be registered before the panel is
 * attached.
 */
#include "framework/library/jobs/ui/ZTJobManagementBaseController.h"

#include <map>
#include <mutex>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ui/ZTJobManagementView.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTScrollView.h"

namespace Zantor {

ZTIdentifier JobListRemoveFinishedCommand;

namespace {

constexpr uint32_t kRemoveFinishedCaption = 0x330033;

std::mutex gRelayLock;

// A function-local static exists from its first use, so a registration made during static
// initialisation finds a constructed map. Callers hold gRelayLock.
std::map<uint32_t, int32_t>& RelayTable() {
    static std::map<uint32_t, int32_t> table;
    return table;
}

// Returns a copy, so the lock is free again before an event is sent. emplace leaves an existing
// key alone, so a kind registered through SetJobPanelRelay keeps its own mode over the default
// given here.
std::map<uint32_t, int32_t> CurrentRelays() {
    std::lock_guard<std::mutex> hold(gRelayLock);
    std::map<uint32_t, int32_t> relays = RelayTable();
    relays.emplace(JobListChangedEvent.Get(), kJobRelayCopy);
    relays.emplace(JobEndedEvent.Get(), kJobRelayCopy);
    relays.emplace(JobProgressEvent.Get(), kJobRelayCopy);
    relays.emplace(SignInRequestEvent.Get(), kJobRelaySame);
    relays.emplace(CatalogChangedEvent.Get(), kJobRelaySame);
    return relays;
}

} // namespace

// A second call for the same kind replaces the mode. A panel already attached follows the change
// for kinds it has connected, because Relay reads the table per event, but it does not gain new
// kinds.
void SetJobPanelRelay(uint32_t kind, int32_t how) {
    std::lock_guard<std::mutex> hold(gRelayLock);
    RelayTable()[kind] = how;
}

ZTJobManagementBaseView::~ZTJobManagementBaseView() = default;

ZTJobManagementBaseController::ZTJobManagementBaseController() = default;

std::shared_ptr<ZTJobManagementBaseController> ZTJobManagementBaseController::Create() {
    std::shared_ptr<ZTJobManagementBaseController> controller(new ZTJobManagementBaseController);
    ZTController::CompleteCreation(controller);
    return controller;
}

ZTJobManagementBaseController::~ZTJobManagementBaseController() {
    m_listView.reset();
    m_jobController.reset();
    m_jobModel.reset();
    m_headerButton.reset();
    m_header.reset();
    m_documentModel.reset();
    m_materialModel.reset();
}

std::shared_ptr<ZTView> ZTJobManagementBaseController::CreateView() {
    auto view = std::make_shared<ZTJobManagementBaseView>();
    ZTView::CompleteCreation(view);
    return view;
}

void ZTJobManagementBaseController::OnViewCreated(const std::shared_ptr<ZTView>& view) { Attach(view); }

// Set the material and document models before this runs: they are handed to the job controller
// once, and a later setter call changes just the member here.
void ZTJobManagementBaseController::Attach(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    const SRect frame = view->GetFrame();
    const int32_t w = frame.right - frame.left, h = frame.bottom - frame.top;
    const std::weak_ptr<ZTController> self = GetSelf();
    // The slot captures a bare this and tracks the weak self reference instead. Holding a shared
    // pointer would let the controller keep itself alive through the button and job controller it
    // owns.
    auto relay = [this, self]() {
        ZTEventSlot slot([this](ZTEvent& event) -> uint32_t { return Relay(event); });
        slot.track_foreign(self);
        return slot;
    };

    m_header = ZTView::Create();
    m_header->SetFrame(SRect{0, 0, w, ScaleY(24) + ScaleY(4)});
    m_header->SetResizeFlags(15);
    view->AddSubview(m_header);

    m_headerButton = ZTPushButton::Create();
    m_headerButton->SetCommand(JobListRemoveFinishedCommand.Get());
    m_headerButton->SetFrame(SRect{0, ScaleY(2), ScaleX(200), ScaleY(2) + ScaleY(24)});
    m_headerButton->SetResizeFlags(3);
    m_headerButton->SetEnabled(true);
    m_headerButton->SetVisible(true);
    ZTString caption;
    // A failed lookup costs the button its caption, not the panel its construction.
    try {
        GetResourceString(caption, kRemoveFinishedCaption, GetFrameworkResource());
    } catch (...) {
    }
    m_headerButton->SetTitle(caption);
    m_header->AddSubview(m_headerButton);
    m_headerButton->GetEventSender().Connect(relay());

    m_jobModel = ZTJobManagementModel::Create();
    m_jobController = ZTJobManagementController::Create();
    m_jobController->SetModel(m_jobModel);
    m_jobController->SetMaterialManageModel(m_materialModel);
    m_jobController->SetDocumentManageModel(m_documentModel);
    m_listView = m_jobController->GetView();
    if (m_listView) {
        // At a scale of 1 the header covers 0 to 28 and the list starts at 30. The parts are
        // scaled one by one, as for the header, so rounding stays alike.
        m_listView->SetFrame(SRect{0, ScaleY(4) + ScaleY(2) + ScaleY(24), w, h});
        m_listView->SetResizeFlags(15);
        view->AddSubview(m_listView);
        // The model goes in before the relayout, which takes the content height from the model's
        // job count.
        SetJobListModel(ZTScrollView::GetContentView(m_listView), m_jobModel);
        RelayoutJobListView(ZTScrollView::GetContentView(m_listView));
    }
    for (const auto& [kind, how] : CurrentRelays()) m_jobController->GetEventSender().ConnectKind(relay(), kind);
}

uint32_t ZTJobManagementBaseController::Relay(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (IsCommandEventKind(kind)) {
        ZTCommandEventParameter command(event);
        if (command.GetCommand() != JobListRemoveFinishedCommand.Get()) return 0;
        if (kind == CommandQueryEvent.Get()) {
            // The panel owns its button's command: it is always available.
            command.SetEnabled(1);
            command.WriteTo(event);
            return 1;
        }
        if (m_jobController) m_jobController->RemoveFinishedJobs();
        return 0;
    }
    // The snapshot is taken with the lock already released, so a listener may call
    // SetJobPanelRelay while the event is being sent without blocking on the mutex.
    const std::map<uint32_t, int32_t> relays = CurrentRelays();
    const auto found = relays.find(kind);
    if (found == relays.end()) return 0;
    switch (found->second) {
    case kJobRelayCopy: {
        // The source object is erased from the copy alone; the event the job controller sent keeps
        // it.
        ZTEvent copy(event);
        copy.EraseParameter(ZTEvent::SourceObjectKey);
        SendEvent(copy);
        return 1;
    }
    case kJobRelaySame:
        SendEvent(event);
        return 1;
    case kJobRelayPosted: {
        ZTEvent copy(event);
        copy.EraseParameter(ZTEvent::SourceObjectKey);
        PostEvent(copy);
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace Zantor
