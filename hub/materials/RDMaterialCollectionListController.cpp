/*
 * Builds the collection screen and turns what the user does there into notifications for the
 * outside. Attach lays out the tab strip, two buttons and two lists in the same place, and the tab
 * choice decides which list is shown. List notices record the selected index and uuid; the button
 * and list handlers find the catalog entry by index in m_sources, which loading fills. Changes are
 * asked for through SendFromView, and the rows catch up by Reload or by the manager events
 * connected in OnModelChanged. The controller has to come from Create, since handlers and job
 * reports reach it through weak pointers.
 */
#include "hub/materials/RDMaterialCollectionListController.h"

#include <algorithm>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/material/ZTMaterialDragData.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "hub/materials/RDControllerJobs.h"
#include "hub/materials/RDHubPushButton.h"
#include "hub/materials/RDLocalPageExchange.h"
#include "hub/materials/RDMaterialCollectionTab.h"
#include "hub/services/RDCatalogNameDialog.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDHubPictures.h"
#include "hub/services/RDImageRoutines.h"
#include "hub/services/RDTextUtilities.h"

namespace Zantor::Rhodane {

ZTIdentifier CollectionNewButtonCommand;
ZTIdentifier CollectionDeleteButtonCommand;
ZTIdentifier CollectionJobsIdleEvent;
ZTIdentifier CollectionListUpdatedEvent;
ZTIdentifier NotifyCollectionOpenDetail;
ZTIdentifier NotifyCollectionCreate;
ZTIdentifier NotifyCollectionDelete;
ZTIdentifier NotifyCollectionAddMaterials;
ZTIdentifier NotifyCollectionMaterialsAdded;
ZTIdentifier ParamCollectionEntry;
ZTIdentifier ParamCollectionName;
ZTIdentifier ParamCollectionDeleteResult;
ZTIdentifier ParamCollectionCloseDetail;
ZTIdentifier ParamCollectionDropList1;
ZTIdentifier ParamCollectionDropList2;
ZTIdentifier ParamCollectionAddResult;
ZTIdentifier ParamCollectionEnumerator;
ZTIdentifier ParamCollectionSources;

namespace {

constexpr uint32_t kNewWidthId = 0x210004;
constexpr uint32_t kDeleteWidthId = 0x210005;
constexpr uint32_t kNewTitleId = 0x1b0003;
constexpr uint32_t kDeleteTitleId = 0x1b0004;
constexpr uint32_t kSuggestedNameId = 0x16008a;
constexpr uint32_t kNewPicture = 0xa0004;
constexpr uint32_t kDeletePicture = 0xa0005;
// Used when the hub's package lacks the designed widths.
constexpr int32_t kDefaultButtonWidth = 72;

int32_t X(int32_t v) { return ScaleX(v); }
int32_t Y(int32_t v) { return ScaleY(v); }

// A missing width falls back on its own, so one button can have its designed width while the other
// gets 72. The value is unscaled; callers pass it through X.
int32_t ModuleWidth(uint32_t id) {
    try {
        return GetModuleInteger(id, GetHubModule());
    } catch (...) {
        return kDefaultButtonWidth;
    }
}

// The members hold the scroll view, not the list inside it. The result is null when the content is
// of another type, so callers test it before use.
RDMaterialCollectionListView* ListOf(const std::shared_ptr<ZTView>& scroll) {
    return dynamic_cast<RDMaterialCollectionListView*>(ZTScrollView::GetContentView(scroll).get());
}

bool IsShown(const std::shared_ptr<ZTView>& view) { return view && view->IsVisible(); }

using TextList = std::vector<std::shared_ptr<ZTString>>;

} // namespace

void GetCollectionButtonWidths(int32_t& newWidth, int32_t& deleteWidth) {
    newWidth = ModuleWidth(kNewWidthId);
    deleteWidth = ModuleWidth(kDeleteWidthId);
}

// ---- creation ----

std::shared_ptr<RDMaterialCollectionListController> RDMaterialCollectionListController::Create() {
    auto controller = std::make_shared<RDMaterialCollectionListController>();
    ZTController::CompleteCreation(controller);
    // Item jobs report through this weak pointer. On a controller made with the bare constructor
    // it would stay empty, and ItemsDone would never run for its batches.
    controller->m_shared->controller = controller;
    return controller;
}

// Must run on the UI thread: OnManagerEvent compares against the thread id taken here to decide
// whether to answer directly or to post.
RDMaterialCollectionListController::RDMaterialCollectionListController()
    : m_shared(std::make_shared<SJobShared>()), m_askName(&AskCatalogName), m_uiThread(std::this_thread::get_id()) {}

RDMaterialCollectionListController::~RDMaterialCollectionListController() {
    // Running jobs are cancelled; their completions find the controller gone and do nothing.
    m_managerConnections.DisconnectAll();
    // Only the item ids are shared with job bodies, which is why the enumeration ids are walked
    // without the lock.
    for (uint64_t id : m_enumerationJobs) CancelJob(id);
    {
        ZTAutoCriticalSection guard(m_shared->lock);
        for (uint64_t id : m_shared->itemJobs) CancelJob(id);
    }
    DropCatalogHold();
}

// Turns a member function into an event handler. It holds the controller weakly, so a connection
// that outlives the controller neither keeps it alive nor calls into it; the event is then
// answered with 0. During a call the locked pointer keeps the controller alive.
std::function<uint32_t(ZTEvent&)> RDMaterialCollectionListController::Bound(
    uint32_t (RDMaterialCollectionListController::*member)(ZTEvent&)) {
    std::weak_ptr<ZTController> weak = GetSelf();
    return [weak, member](ZTEvent& event) -> uint32_t {
        auto self = std::static_pointer_cast<RDMaterialCollectionListController>(weak.lock());
        return self ? ((*self).*member)(event) : 0;
    };
}

std::shared_ptr<ZTMaterialManager> RDMaterialCollectionListController::GetManager() const {
    auto model = GetTypedModel();
    return model ? model->GetManager() : nullptr;
}

std::shared_ptr<ZTView> RDMaterialCollectionListController::CreateView() { return ZTView::Create(); }

void RDMaterialCollectionListController::OnViewCreated(const std::shared_ptr<ZTView>& view) { Attach(view); }

// Moves the connections and the catalog hold over to the new model's manager. With the same
// manager the hold is kept and only the connections are renewed. It does not call Reload itself,
// so rows change only when Reload is called or a connected event arrives.
void RDMaterialCollectionListController::OnModelChanged() {
    ZTControllerT::OnModelChanged();
    // Connections to an earlier manager go first, so that its events no longer reach this list.
    m_managerConnections.DisconnectAll();
    auto manager = GetManager();
    // A hold on an earlier manager is given back; its jobs then find the catalog closed.
    if (m_heldManager.lock() != manager) DropCatalogHold();
    if (!manager) return;
    const auto handler = Bound(&RDMaterialCollectionListController::OnManagerEvent);
    for (const ZTIdentifier* kind : {&MaterialAddedEvent, &MaterialsRemovedEvent, &MaterialsReloadEvent,
                                     &MaterialSetResetEvent, &CatalogWriteBeginEvent, &CatalogWriteEndEvent})
        m_managerConnections.Add(manager->ConnectEvent(kind->Get(), handler));
}

// ---- the screen ----

std::shared_ptr<ZTPushButton> RDMaterialCollectionListController::MakeButton(const std::shared_ptr<ZTView>& view,
                                                                             const SRect& frame, uint32_t command,
                                                                             uint32_t text, uint32_t picture) {
    auto button = MakeHubPushButton(view, frame, command, text, picture);
    const auto handler = Bound(&RDMaterialCollectionListController::OnButtonEvent);
    button->GetEventSender().ConnectKind(handler, DrawEvent);
    button->ConnectCommandHandler(handler, command);
    return button;
}

// Both lists get the same frame, so ShowTab only has to switch visibility. Unscaled, the top is 24
// + 2 + 2 + 2 + 24 = 54, two below the buttons, which Attach puts at 28 to 52. Each term is scaled
// on its own, as in Attach, so that rounding adds up alike in both.
std::shared_ptr<ZTView> RDMaterialCollectionListController::MakeList(const std::shared_ptr<ZTView>& view,
                                                                     bool visible) {
    const SRect b = view->GetBounds();
    auto scroll = RDMaterialCollectionListView::Create();
    scroll->SetFrame(SRect{b.left, Y(24) + Y(2) + Y(2) + Y(2) + Y(24), b.right, b.bottom - Y(2)});
    ZTScrollView::SetScrollBarPlacement(scroll, 21);
    ZTScrollView::SetVerticalStep(scroll, Y(24));
    scroll->SetResizeFlags(15);
    scroll->SetEnabled(true);
    scroll->SetVisible(visible);
    view->AddSubview(scroll);
    const auto handler = Bound(&RDMaterialCollectionListController::OnListEvent);
    for (const ZTIdentifier* kind :
         {&ControlNotificationEvent, &DropTargetSearchEvent, &DragOverEvent, &DragEnteredEvent, &DragLeftEvent,
          &DropEvent})
        scroll->GetEventSender().ConnectKind(handler, kind->Get());
    return scroll;
}

void RDMaterialCollectionListController::Attach(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    const SRect b = view->GetBounds();
    m_tab = RDMaterialCollectionTab::Create();
    m_tab->SetFrame(SRect{b.left, Y(0), b.right, Y(0) + Y(24)});
    m_tab->SetResizeFlags(7);
    m_tab->SetEnabled(true);
    m_tab->SetVisible(true);
    view->AddSubview(m_tab);
    m_tab->ConnectSenderHandler(Bound(&RDMaterialCollectionListController::OnTabNotify), NotifyCollectionTabSelected);

    int32_t newWidth = 0, deleteWidth = 0;
    GetCollectionButtonWidths(newWidth, deleteWidth);
    const int32_t top = Y(24) + Y(2) + Y(2);
    m_newButton = MakeButton(view, SRect{b.left, top, b.left + X(newWidth), top + Y(24)}, CollectionNewButtonCommand,
                             kNewTitleId, kNewPicture);
    // The delete button starts from the frame the new button really has. With both widths at the
    // fallback of 72, no scaling and a left edge of 0, a new button that keeps its given frame
    // spans 0 to 72 and the delete button 74 to 146.
    const int32_t left = m_newButton->GetFrame().right + X(2);
    m_deleteButton = MakeButton(view, SRect{left, top, left + X(deleteWidth), top + Y(24)},
                                CollectionDeleteButtonCommand, kDeleteTitleId, kDeletePicture);
    m_firstList = MakeList(view, true);
    m_secondList = MakeList(view, false);
    UpdateButtons();
    view->GetEventSender().ConnectKind(Bound(&RDMaterialCollectionListController::OnFrameChanged), FrameChangedEvent);
    // SendIdle reaches OnOwnEvent through this connection; without it a reload that waits for
    // running jobs would never start.
    GetEventSender().ConnectKind(Bound(&RDMaterialCollectionListController::OnOwnEvent), CollectionJobsIdleEvent);
}

// Without a view the notice goes nowhere and its parameters stay as the caller set them, so an
// answer such as ParamCollectionAddResult must be preset.
void RDMaterialCollectionListController::SendFromView(uint32_t notification, ZTEvent& event) {
    if (auto view = GetView()) view->NotifyWith(notification, event);
}

int32_t RDMaterialCollectionListController::MarkChanged(const std::shared_ptr<ZTController>& controller) {
    auto list = std::dynamic_pointer_cast<RDMaterialCollectionListController>(controller);
    if (!list) return 0;
    if (list->m_tab) list->m_tab->IncrementChangeCount();
    return 1;
}

std::shared_ptr<ZTMaterialModifier> RDMaterialCollectionListController::GetSelectedEntry() const {
    return m_selectedIndex == -1 ? nullptr : GetSourceEntry(m_selectedIndex);
}

// Searches by the stored index, not by position: m_sources is filled batch by batch, and a number
// is skipped when no model could be made for it. With sources 0, 1 and 3, index 3 finds the third
// element.
std::shared_ptr<ZTMaterialModifier> RDMaterialCollectionListController::GetSourceEntry(int32_t index) const {
    if (index == -1) return nullptr;
    for (const auto& source : m_sources)
        if (source && source->index == index) return source->model ? source->model->GetModifier() : nullptr;
    return nullptr;
}

std::shared_ptr<ZTView> RDMaterialCollectionListController::VisibleList() const {
    return IsShown(m_firstList) ? m_firstList : m_secondList;
}

std::shared_ptr<ZTView> RDMaterialCollectionListController::HiddenList() const {
    return IsShown(m_firstList) ? m_secondList : m_firstList;
}

// Any kind but 0 shows the second list. The selection is taken from the list being shown, so
// m_selectedIndex becomes -1 when that list has none, while m_selectedUuid keeps its value for
// ItemsDone to look for.
void RDMaterialCollectionListController::ShowTab(int32_t kind) {
    auto selectionOf = [](const std::shared_ptr<ZTView>& list) {
        int32_t index = -1;
        if (auto* view = ListOf(list); !view || !view->GetSelection(index)) index = -1;
        return index;
    };
    // The pending search belonged to the list shown when the load began; left on, the next batch
    // would look for the old uuid in the list now shown.
    m_reselectShown = false;
    if (kind != 0) {
        if (m_firstList) m_firstList->SetVisible(false);
        if (m_secondList) {
            m_secondList->SetVisible(true);
            m_selectedIndex = selectionOf(m_secondList);
        }
        UpdateButtons();
    } else {
        if (m_firstList) {
            m_firstList->SetVisible(true);
            m_selectedIndex = selectionOf(m_firstList);
        }
        UpdateButtons();
        if (m_secondList) m_secondList->SetVisible(false);
    }
}

// OnButtonEvent works out the delete button's state from m_selectedIndex, so this has to follow a
// change of that field.
void RDMaterialCollectionListController::UpdateButtons() {
    UpdatePushButtonEnabled(m_newButton);
    UpdatePushButtonEnabled(m_deleteButton);
}

// ---- handlers ----

uint32_t RDMaterialCollectionListController::OnButtonEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == CommandQueryEvent) {
        ZTCommandEventParameter query(event);
        int32_t enabled = 0;
        if (query.GetCommand() == CollectionNewButtonCommand) enabled = 1;
        // Deleting needs a selection, while creating is offered at all times. The answer sits in
        // query until WriteTo puts it into the event.
        if (query.GetCommand() == CollectionDeleteButtonCommand) enabled = m_selectedIndex != -1 ? 1 : 0;
        query.SetEnabled(enabled);
        query.WriteTo(event);
        return 1;
    }
    if (kind == CommandExecuteEvent) {
        const ZTCommandEventParameter command(event);
        if (command.GetCommand() == CollectionNewButtonCommand) {
            if (!m_firstList || !m_secondList) return 1;
            ZTString name = GetHubModuleText(kSuggestedNameId);
            // The suggested name is the starting value, which the asker edits in place; any answer
            // but 1 ends the command with nothing sent.
            if (!m_askName || m_askName(name) != 1) return 1;
            ZTEvent notice;
            notice.GetParameters().SetStringValue(ParamCollectionName, name);
            SendFromView(NotifyCollectionCreate, notice);
            // Created collections are listed in the first list, so it is brought to the front
            // before the reload. ShowTab switches the lists but not the strip, which is therefore
            // set separately.
            if (IsShown(m_secondList)) {
                ShowTab(0);
                if (m_tab) m_tab->SetSelectedKind(RDMaterialCollectionTab::kOwnCollections);
            }
            Reload();
            return 1;
        }
        if (command.GetCommand() == CollectionDeleteButtonCommand) {
            const auto entry = GetSelectedEntry();
            if (!entry) return 1;
            // The count includes the row about to go: deleting from five rows sends 5. No row is
            // removed here; that happens when the manager's removal event reaches
            // OnMaterialsRemoved.
            int32_t rows = 0;
            if (IsShown(m_firstList)) {
                if (auto* list = ListOf(m_firstList)) rows = list->GetItemCount();
            } else if (IsShown(m_secondList)) {
                if (auto* list = ListOf(m_secondList)) rows = list->GetItemCount();
            }
            ZTEvent notice;
            notice.GetParameters().SetUnsignedValue(ParamCollectionDeleteResult, 0);
            notice.GetParameters().SetValue(ParamCollectionEntry, entry);
            notice.GetParameters().SetIntValue(ParamCollectionCloseDetail, rows);
            SendFromView(NotifyCollectionDelete, notice);
            return 1;
        }
        return 0;
    }
    if (kind == DrawEvent) {
        auto sender = GetDispatchingView(event);
        DrawIconTextButton(sender, ZTDrawEventParameter(event));
        return 1;
    }
    return 0;
}

uint32_t RDMaterialCollectionListController::OnTabNotify(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent || GetSenderId(event) != NotifyCollectionTabSelected.Get()) return 0;
    RDMaterialCollectionTab::TabKind kind = RDMaterialCollectionTab::kOwnCollections;
    event.GetParameters().GetValue(ParamCollectionTabKind, kind);
    ShowTab(int32_t(kind));
    return 1;
}

uint32_t RDMaterialCollectionListController::OnListEvent(ZTEvent& event) {
    if (event.GetKind() == ControlNotificationEvent) return OnListNotify(event);
    if (ZTDropTargetEventParameter::IsDropTargetEventKind(event.GetKind())) return OnListDrop(event);
    return 0;
}

// Keeps two names for the selection: the index finds the entry during the present load, and the
// uuid finds the row again after a reload has numbered the rows afresh.
uint32_t RDMaterialCollectionListController::OnListNotify(ZTEvent& event) {
    if (GetSenderId(event) != NotifyCollectionSelected.Get()) return 0;
    // A reported selection ends the search for the earlier one.
    m_reselectShown = false;
    int64_t index = -1;
    if (!event.GetParameters().GetInt64Value(ParamCollectionIndex, index)) {
        m_selectedIndex = -1;
        return 0;
    }
    m_selectedIndex = int32_t(index);
    if (!event.GetParameters().GetStringValue(ParamCollectionUuid, m_selectedUuid)) {
        m_selectedUuid.Clear();
        return 0;
    }
    int64_t open = 0;
    event.GetParameters().GetInt64Value(ParamCollectionOpen, open);
    // A choice in the shown list clears the hidden list's selection, so that a later tab change
    // does not bring back an older one.
    if ((!m_firstList || !m_firstList->IsVisible()) && IsShown(m_secondList) && m_firstList) {
        if (auto* list = ListOf(m_firstList)) list->SetSelection(-1, true);
    } else if (IsShown(m_firstList) && m_secondList) {
        if (auto* list = ListOf(m_secondList)) list->SetSelection(-1, true);
    }
    UpdateButtons();
    if (open != 0)
        if (auto entry = GetSelectedEntry()) {
            ZTEvent notice;
            notice.GetParameters().SetValue(ParamCollectionEntry, entry);
            SendFromView(NotifyCollectionOpenDetail, notice);
        }
    return 1;
}

// Updates the hover first for each kind of drag event, since UpdateHover also yields the row index
// and, by returning 0, says that the point can take a drop. Drags of another format, or on a
// screen without both lists, end at once with 1 and no effect set.
uint32_t RDMaterialCollectionListController::OnListDrop(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    ZTDropTargetEventParameter drop(event);
    if (!m_firstList || !m_secondList || !drop.HasFormat(MaterialDragAndDropDataKind.Get())) return 1;
    uint32_t mouseKind = MouseMovedEvent;
    if (kind == DragEnteredEvent) mouseKind = MouseEnteredEvent;
    if (kind == DragLeftEvent) mouseKind = MouseExitedEvent;
    const std::shared_ptr<ZTView> visible = VisibleList();
    auto* list = ListOf(visible);
    if (!list) return 1;
    SPoint point{0, 0};
    list->ConvertPointFromWindow(point, drop.GetWindowPoint());
    int32_t index = -1;
    const bool droppable = list->UpdateHover(point, mouseKind, index) == 0;
    TextList paths, uuids;
    if (kind != DragLeftEvent) ReadMaterialDragData(paths, uuids, drop);
    if (kind == DropEvent) {
        // The drag format gives both lists the same length; data that does not is refused.
        if (!droppable || paths.size() != uuids.size()) return 1;
        auto first = std::make_shared<TextList>(), second = std::make_shared<TextList>();
        for (size_t i = 0; i < paths.size(); ++i) {
            if (paths[i] && paths[i]->GetLength() != 0) first->push_back(std::make_shared<ZTString>(*paths[i]));
            if (uuids[i] && uuids[i]->GetLength() != 0) second->push_back(std::make_shared<ZTString>(*uuids[i]));
        }
        const auto entry = GetSourceEntry(index);
        if (!entry) return 1;
        ZTEvent notice;
        // The receiver writes its answer into this same notice, so it must be done before
        // SendFromView returns. The preset 0 stands for nothing added, and then neither the reload
        // nor the second notice follows.
        notice.GetParameters().SetUnsignedValue(ParamCollectionAddResult, 0);
        notice.GetParameters().SetValue(ParamCollectionEntry, entry);
        notice.GetParameters().SetValue(ParamCollectionDropList1, first);
        notice.GetParameters().SetValue(ParamCollectionDropList2, second);
        SendFromView(NotifyCollectionAddMaterials, notice);
        uint32_t added = 0;
        if (notice.GetParameters().GetUIntValue(ParamCollectionAddResult, added) && added != 0) {
            Reload();
            SendFromView(NotifyCollectionMaterialsAdded, notice);
        }
        return 1;
    }
    // While the drag is still moving, the effect is set only where the row can take the data and
    // both lists have the same length.
    if (droppable && paths.size() == uuids.size()) {
        drop.SetEffect(1);
        drop.WriteTo(event);
    }
    return 1;
}

// Fits the buttons again when the controller's own view changes its frame; other views are
// ignored. The slots are built from the designed widths each time, not from the buttons' current
// frames.
uint32_t RDMaterialCollectionListController::OnFrameChanged(ZTEvent& event) {
    auto view = GetView();
    if (!view || GetDispatchingView(event) != view || !m_newButton || !m_deleteButton) return 0;
    int32_t newWidth = 0, deleteWidth = 0;
    GetCollectionButtonWidths(newWidth, deleteWidth);
    const SRect b = view->GetBounds();
    std::vector<AreaItemSlot> items;
    items.push_back({m_newButton, X(24), X(newWidth), X(2), 1});
    items.push_back({m_deleteButton, X(24), X(deleteWidth), X(2), 1});
    FitItemWidths(items, b.left, b.right - X(2));
    return 0;
}

} // namespace Zantor::Rhodane
