/*
 * Hosts the document window inside a plain container view and links it to the rest of the hub.
 * Creating the view builds the feature controller, puts its window in place, connects the event
 * slots and starts it; a model change then gives it a fresh document set. Description events
 * arriving on the container's view reset, restore or collect the layout through one set of
 * dictionary keys. Notifications from the window are looked up in a fixed table and raised again
 * on the container's view with the document attached. The two members, feature controller and
 * document set, can each be absent, so the methods test for them first.
 */
#include "hub/documents/RDDocumentController.h"

#include "framework/app/ZTDescriptionEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTDictionary.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/document/ZTDocumentSetModel.h"
#include "framework/library/lists/ZTDocumentListController.h"
#include "framework/ui/view/ZTView.h"
#include "hub/documents/RDDocumentFeatureController.h"
#include "hub/documents/RDProjectIndexPage.h"

namespace Zantor::Rhodane {

namespace {

using Feature = RDDocumentFeatureController;
using List = ZTDocumentListController;

// These keys name values in saved layouts. RestoreLayout and SaveLayout must use the same ones,
// and a renamed key makes the value stored under the old name count as missing.
constexpr const char* kRootSplitterKey = "documentrootsplitterpos";
constexpr const char* kListSplitterKey = "documentlistsplitterpos";
constexpr const char* kRightSplitterKey = "documentrightsplitterpos";
constexpr const char* kListStyleKey = "documentliststyle2";
constexpr const char* kIconSortKey = "documenticonsortmode";
constexpr const char* kIconDescendingKey = "documenticondescendingsort";
constexpr const char* kRowSortKey = "documentrowsortmode";
constexpr const char* kRowDescendingKey = "documentrowdescendingsort";
// The position in this array is the column's index in the widths array handed to the feature
// controller, so the order must not change on its own.
constexpr const char* kColumnKeys[6] = {"documentlistcolumnwidthname",     "documentlistcolumnwidthtype",
                                        "documentlistcolumnwidthcloud",    "documentlistcolumnwidthfavorite",
                                        "documentlistcolumnwidthexportdata", "documentlistcolumnwidthupdatedate"};
// The default sort pair: update date, newest first.
constexpr int32_t kDefaultSortKey = 2, kDefaultDescending = 1;

// Leaves the output untouched when the key is missing, so callers must look at the result before
// using the value.
bool Read(const ZTDictionary& d, const char* key, int32_t& out) {
    int64_t value = 0;
    // Wider values are cut, not refused: 0x100000002 reads as 2, while -1 stays -1.
    if (!d.GetInt64(value, ZTString(key))) return false;
    // The feature controller takes the low 32 bits.
    out = int32_t(uint32_t(uint64_t(value)));
    return true;
}

// A row sort pair the list knows: title or update date, either direction.
bool IsKnownRowSort(int32_t key, int32_t descending) {
    // Key 1, for example, is not a row sort, so a stored pair of 1 and 0 makes RestoreLayout use
    // the default pair 2 and 1.
    return (key == 0 || key == kDefaultSortKey) && (descending == 0 || descending == 1);
}

// The slot captures a bare pointer, and tracking makes that sound: the connection ends when the
// controller dies, and the controller is held for the length of a call. GetSelf needs a controller
// already owned by a shared pointer, which Create provides.
ZTEventSlot Slot(RDDocumentController* controller, uint32_t (RDDocumentController::*member)(ZTEvent&)) {
    ZTEventSlot slot([controller, member](ZTEvent& event) { return (controller->*member)(event); });
    slot.track_foreign(std::weak_ptr<ZTController>(controller->GetSelf()));
    return slot;
}

// One row of the relay table: the sender to recognise, the parameter key under which that sender
// puts its document, and the identifier to raise upward.
struct SRelay {
    const ZTIdentifier* incoming;
    const ZTIdentifier* document;
    const ZTIdentifier* outgoing;
};

const SRelay* FindRelay(uint64_t sender) {
    // The list's own requests keep their identifier. Buttons and picks with the same number share
    // a document key and a target, so ItemPick2Id reads DocumentKey2 and goes out as ViewKindleId
    // just as ItemButton2Id does. The fourth button has no matching pick.
    static const SRelay relays[] = {
        {&List::kDocumentListOpenRequest, &DocumentModelParameterId, &List::kDocumentListOpenRequest},
        {&List::kDocumentListExportRequest, &DocumentModelParameterId, &List::kDocumentListExportRequest},
        {&List::kDocumentListPublishRequest, &DocumentModelParameterId, &List::kDocumentListPublishRequest},
        {&Feature::ItemButton1Id, &Feature::DocumentKey1, &ViewFanzineId},
        {&Feature::ItemButton2Id, &Feature::DocumentKey2, &ViewKindleId},
        {&Feature::ItemButton3Id, &Feature::DocumentKey3, &ViewEpubId},
        {&Feature::ItemButton4Id, &Feature::DocumentKey4, &ViewPrintId},
        {&Feature::ItemPick1Id, &Feature::DocumentKey1, &ViewFanzineId},
        {&Feature::ItemPick2Id, &Feature::DocumentKey2, &ViewKindleId},
        {&Feature::ItemPick3Id, &Feature::DocumentKey3, &ViewEpubId}};
    for (const SRelay& relay : relays)
        if (relay.incoming->Get() == sender) return &relay;
    return nullptr;
}

} // namespace

RDDocumentController::RDDocumentController() = default;

RDDocumentController::~RDDocumentController() {
    // Closed explicitly, because the feature controller was handed the same set and may still
    // share it; releasing the pointer alone need not end it. Closing is also what writes the
    // palette back, and it happens while the feature controller still exists.
    if (m_set) m_set->Close();
    m_set.reset();
    m_feature.reset();
}

std::shared_ptr<RDDocumentController> RDDocumentController::Create() {
    auto controller = std::make_shared<RDDocumentController>();
    // Needs the finished shared pointer, so it cannot run in the constructor. Controllers should
    // be made through Create for this reason.
    ZTController::CompleteCreation(controller);
    return controller;
}

std::shared_ptr<ZTView> RDDocumentController::CreateView() { return ZTView::Create(); }

void RDDocumentController::OnViewCreated(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    const SRect bounds = view->GetBounds();
    m_feature = RDDocumentFeatureController::Create();
    const auto window = m_feature->GetView();
    if (!window) return;
    // The window takes the size the container has now; the resize flags make it follow later
    // changes.
    window->SetFrame(bounds);
    window->SetResizeFlags(kResizeStretchWidth | kResizeStretchHeight | kResizeFollowRight | kResizeFollowBottom);
    view->AddSubview(window);
    // Two different senders are involved: document notifications come from the inner window,
    // layout events from the container's own view.
    window->GetEventSender().ConnectKind(Slot(this, &RDDocumentController::OnFeatureNotification),
                                         ControlNotificationEvent.Get());
    for (const ZTIdentifier* kind : {&DescriptionResetEvent, &DescriptionApplyEvent, &DescriptionCollectEvent})
        view->GetEventSender().ConnectKind(Slot(this, &RDDocumentController::OnDescriptionEvent), kind->Get());
    // The window is whole once it sits in its parent.
    m_feature->Start();
}

void RDDocumentController::OnModelChanged() {
    // A set is built only when both the view and a model are there. The base class handler runs in
    // either case, after the rebuild, so it finds the new set in place.
    if (GetView() && GetTypedModel()) RebuildDocumentSetModel();
    ZTControllerT<ZTDocumentManageModel>::OnModelChanged();
}

void RDDocumentController::RebuildDocumentSetModel() {
    const auto manageModel = GetTypedModel();
    if (!manageModel) return;
    // The old set is closed before its successor exists, so its palette is written first. The new
    // set has no palette loaded, and SetPaletteFile has to be called again after each model
    // change.
    if (m_set) m_set->Close();
    m_set = ZTDocumentSetModel::Create(manageModel->GetManager(), ZTDocumentSetAttribute());
    if (m_feature) m_feature->SetModel(m_set);
}

void RDDocumentController::SetPaletteFile(const ZTString& path) {
    if (!m_set) return;
    try {
        m_set->LoadTreeState(path);
    } catch (...) {
        // Not a palette: the window opens at its root, and closing leaves the file as it is.
        m_set->LoadTreeState(ZTString());
    }
}

bool RDDocumentController::GetFirstPaletteEntry(ZTString& title, std::shared_ptr<SFolderTagTreeItem>& entry) {
    // Without a set the outputs are left as they were.
    return m_set && m_set->GetFirstSelectedTag(title, entry);
}

void RDDocumentController::ApplySearch(const ZTDocumentSetAttribute& attribute,
                                       const std::shared_ptr<ZTFolderTagCloudItem>& folder, int32_t reload) {
    if (!m_feature) return;
    // The search is applied first, because the folder buttons are asked again for the state it
    // leaves.
    m_feature->ApplyAttribute(attribute, folder, reload != 0);
    m_feature->UpdateFolderButtons();
}

// ---- layout ----

uint32_t RDDocumentController::OnDescriptionEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == DescriptionResetEvent) {
        ResetLayout();
    } else if (kind == DescriptionApplyEvent) {
        ZTDictionary saved;
        ZTDescriptionEventParameter(event).GetDictionary(saved);
        RestoreLayout(saved);
    } else if (kind == DescriptionCollectEvent) {
        ZTDictionary out;
        SaveLayout(out);
        // The answer object only gathers the dictionary; WriteTo puts it into the event, where the
        // sender can read it. With no feature controller the dictionary goes out empty.
        ZTDescriptionEventParameter answer(event);
        answer.SetDictionary(out);
        answer.WriteTo(event);
    } else {
        return 0;
    }
    return 1;
}

void RDDocumentController::ResetLayout() {
    if (!m_feature) return;
    m_feature->ResetSplitterPositions();
    m_feature->SetListStyle(Feature::kIconStyle);
    m_feature->SetIconSort(kDefaultSortKey, kDefaultDescending);
    m_feature->SetRowSort(kDefaultSortKey, kDefaultDescending);
}

void RDDocumentController::RestoreLayout(const ZTDictionary& saved) {
    if (!m_feature) return;
    int32_t value = 0;
    // Splitters without a stored value keep their current position, unlike the style and the sorts
    // below, which fall back to defaults.
    if (Read(saved, kRootSplitterKey, value)) m_feature->SetRootSplitterPosition(value);
    if (Read(saved, kListSplitterKey, value)) m_feature->SetListSplitterPosition(value);
    if (Read(saved, kRightSplitterKey, value)) m_feature->SetRightSplitterPosition(value);
    // Passed on as stored: the list takes what it knows.
    m_feature->SetListStyle(Read(saved, kListStyleKey, value) ? value : Feature::kIconStyle);
    int32_t key = 0, descending = 0;
    // A sort is taken only as a whole: with just the key stored, both halves come from the
    // default, so a stored key never meets a direction it was not saved with.
    if (Read(saved, kIconSortKey, key) && Read(saved, kIconDescendingKey, descending))
        m_feature->SetIconSort(key, descending);
    else
        m_feature->SetIconSort(kDefaultSortKey, kDefaultDescending);
    // The variables are shared with the icon sort above. That is harmless because they are used
    // only after both reads succeeded and overwrote them.
    if (Read(saved, kRowSortKey, key) && Read(saved, kRowDescendingKey, descending) && IsKnownRowSort(key, descending))
        m_feature->SetRowSort(key, descending);
    else
        m_feature->SetRowSort(kDefaultSortKey, kDefaultDescending);
    int32_t widths[6] = {};
    // A missing width becomes 0, and all six are passed on in one call.
    for (int32_t i = 0; i < 6; ++i)
        if (!Read(saved, kColumnKeys[i], widths[i])) widths[i] = 0;
    m_feature->SetColumnWidths(widths);
}

void RDDocumentController::SaveLayout(ZTDictionary& out) {
    if (!m_feature) return;
    out.SetInt64(ZTString(kRootSplitterKey), m_feature->GetRootSplitterPosition());
    out.SetInt64(ZTString(kListSplitterKey), m_feature->GetListSplitterPosition());
    out.SetInt64(ZTString(kRightSplitterKey), m_feature->GetRightSplitterPosition());
    int32_t style = Feature::kIconStyle;
    m_feature->GetListStyle(style);
    // A style other than the two known ones is saved as the icon style, so the stored value is
    // always one of the pair.
    if (style != Feature::kIconStyle && style != Feature::kRowStyle) style = Feature::kIconStyle;
    out.SetInt64(ZTString(kListStyleKey), style);
    int32_t key = 0, descending = 0;
    m_feature->GetIconSort(key, descending);
    out.SetInt64(ZTString(kIconSortKey), key);
    out.SetInt64(ZTString(kIconDescendingKey), descending);
    m_feature->GetRowSort(key, descending);
    out.SetInt64(ZTString(kRowSortKey), key);
    out.SetInt64(ZTString(kRowDescendingKey), descending);
    int32_t widths[6] = {};
    m_feature->GetColumnWidths(widths);
    for (int32_t i = 0; i < 6; ++i) out.SetInt64(ZTString(kColumnKeys[i]), widths[i]);
}

// ---- relay ----

uint32_t RDDocumentController::OnFeatureNotification(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent.Get()) return 0;
    // The sender, not the event kind, tells the notifications apart, as they all arrive as the
    // same kind.
    const SRelay* relay = FindRelay(GetSenderId(event));
    if (!relay) return 0;
    std::shared_ptr<ZTDocumentModel> document;
    // A known sender without a document still counts as handled: 1 is returned and nothing is
    // raised.
    if (!event.GetParameters().GetValue(relay->document->Get(), document) || !document) return 1;
    if (const auto view = GetView()) {
        ZTEvent raised;
        // Whatever key the document arrived under, it leaves under DocumentModelParameterId, so
        // listeners need to know only that one.
        raised.GetParameters().SetValue(DocumentModelParameterId.Get(), document);
        view->NotifyWith(relay->outgoing->Get(), raised);
    }
    return 1;
}

std::shared_ptr<RDDocumentFeatureController> GetDocumentFeatureController(
    const std::shared_ptr<ZTController>& documentController) {
    // The cast gives null for an empty pointer as well as for another class, so callers need no
    // test of their own beforehand.
    auto holder = std::dynamic_pointer_cast<RDDocumentController>(documentController);
    return holder ? holder->GetFeatureController() : nullptr;
}

} // namespace Zantor::Rhodane
