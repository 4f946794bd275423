/*
 * Turns the search results of the document set model into list items, sets up the bar of buttons
 * and the display mode chooser, and sends results and tag counts up through the view as
 * notifications. The sort mode steers it: it decides the sort conditions, the search flags and how
 * a block of results is handled. Outside folder order a result goes to the index the search gives
 * it; in folder order new documents are appended and then reordered after the folder tag trees.
 * The list operations have no list to work on until OnViewCreated has made it.
 */
#include "framework/library/lists/ZTDocumentListController.h"

#include <algorithm>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/lists/ListBar.h"
#include "framework/library/lists/ListControllerSupport.h"
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/library/lists/ZTDocumentList.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

ZTIdentifier ZTDocumentListController::kDocumentListInactiveCommand1;
ZTIdentifier ZTDocumentListController::kDocumentListInactiveCommand2;
ZTIdentifier ZTDocumentListController::kDocumentListDeleteCommand;
ZTIdentifier ZTDocumentListController::kDocumentListOpenCommand;
ZTIdentifier ZTDocumentListController::kDocumentListExportCommand;
ZTIdentifier ZTDocumentListController::kDocumentListPublishCommand;
ZTIdentifier ZTDocumentListController::kDocumentListDisplayModeCommand1;
ZTIdentifier ZTDocumentListController::kDocumentListDisplayModeCommand2;
ZTIdentifier ZTDocumentListController::kDocumentListDisplayModeCommand3;
ZTIdentifier ZTDocumentListController::kDocumentListStartSearch;
ZTIdentifier ZTDocumentListController::kDocumentListSuspend;
ZTIdentifier ZTDocumentListController::kDocumentListItemChanged;
ZTIdentifier ZTDocumentListController::kDocumentListChangedItemId;
ZTIdentifier ZTDocumentListController::kDocumentListOpenRequest;
ZTIdentifier ZTDocumentListController::kDocumentListItemId;
ZTIdentifier ZTDocumentListController::kDocumentListOpenHandled;
ZTIdentifier ZTDocumentListController::kDocumentListExportRequest;
ZTIdentifier ZTDocumentListController::kDocumentListPublishRequest;
ZTIdentifier ZTDocumentListController::kDocumentListSelectionForwarded;
ZTIdentifier ZTDocumentListController::kDocumentListResultsAdded;
ZTIdentifier ZTDocumentListController::kDocumentListResultDocuments;
ZTIdentifier ZTDocumentListController::kDocumentListResultFinal;
ZTIdentifier ZTDocumentListController::kDocumentListTagResults;
ZTIdentifier ZTDocumentListController::kDocumentListTagItems;
ZTIdentifier ZTDocumentListController::kDocumentListSystemTagItems;

namespace documentlistcontroller {

constexpr uint32_t kPopupToolTip = 0x11003E;
constexpr uint32_t kPopupTexts[3] = {0x11003F, 0x110040, 0x110041};
// The popup texts, these pictures and the display mode commands in OnViewCreated match
// kChooserModes by position, so a change of order in one has to be made in all of them.
constexpr uint32_t kTogglePictures[3] = {0x110008, 0x11000A, 0x110009};
// The chooser's modes, popup items 0 to 2 or toggles 1 to 3.
constexpr int32_t kChooserModes[3] = {ZTDocumentChildList::kModeThumbnails, ZTDocumentChildList::kModeSmallGrid,
                                      ZTDocumentChildList::kModeDetails};
// In folder order, while results are still coming in, the list is sorted and laid out again when
// its length is a multiple of this.
constexpr uint32_t kReorderEvery = 15;
constexpr uint32_t kListSearchFlags = 287;
constexpr uint32_t kFolderOrderSearchFlags = 31;

} // namespace documentlistcontroller

using namespace documentlistcontroller;

ZTDocumentListController::ZTDocumentListController(int32_t flags) : m_flags(flags) {}

ZTDocumentListController::~ZTDocumentListController() {
    // The handlers capture this controller's bare pointer, so they are disconnected before any of
    // its members go.
    m_viewConnections.DisconnectAll();
    m_modelConnections.DisconnectAll();
    // The other controls and the list go after these, in the reverse order of their declaration.
    for (auto& toggle : m_toggles) toggle.reset();
}

std::shared_ptr<ZTDocumentListController> ZTDocumentListController::Create(int32_t flags) {
    return CreateCompletedController<ZTDocumentListController>(flags);
}

std::shared_ptr<ZTView> ZTDocumentListController::CreateView() { return ZTView::Create(); }

std::shared_ptr<ZTDocumentChildList> ZTDocumentListController::GetChildList() const {
    return m_listView ? m_listView->GetChildList() : nullptr;
}

// Translates the sort mode into the key and order stored in the search conditions; order is 2 for
// descending and 1 for ascending. Mode 2 descending gives key 3 and order 2, and modes 4 to 7 are
// their own keys. Folder order gives 0 and 0, because the controller does that sorting itself, and
// an unknown mode sorts like mode 0.
void ZTDocumentListController::GetSortParameters(int32_t& sortKey, int32_t& sortOrder) const {
    const int32_t order = m_descending ? 2 : 1;
    switch (m_sortMode) {
    case 0: sortKey = 1, sortOrder = order; break;
    case 1: sortKey = 2, sortOrder = order; break;
    case 2: sortKey = 3, sortOrder = order; break;
    case kFolderOrder: sortKey = 0, sortOrder = 0; break;
    case 4: case 5: case 6: case 7: sortKey = m_sortMode, sortOrder = order; break;
    default: sortKey = 1, sortOrder = order; break;
    }
}

// Reads the current sort mode, so a new mode has to be stored before a restart asks for the flags.
uint32_t ZTDocumentListController::GetSearchFlags() const noexcept {
    return m_sortMode == kFolderOrder ? kFolderOrderSearchFlags : kListSearchFlags;
}

void ZTDocumentListController::OnViewCreated(const std::shared_ptr<ZTView>& container) {
    ZTDocumentSetController::OnViewCreated(container);
    if (!container) return;
    const uint32_t flags = uint32_t(m_flags);
    m_barHeight = ListBarHeight(flags);
    SListBarFrame frame = ListBarFrameOf(*container, m_barHeight);
    const int32_t top = frame.top, height = frame.height;
    int32_t& right = frame.right;
    const std::vector<SListBarButton> icons = {
        {&kDocumentListDeleteCommand, 0x110004, 0x11003C, nullptr, kFlagNoDelete, &m_deleteButton},
        {&kDocumentListOpenCommand, 0x110006, 0x11003D, nullptr, kFlagNoOpen, &m_openButton}};
    const std::vector<SListBarButton> texts = {
        {&kDocumentListPublishCommand, 0, 0, "publish", kFlagNoPublish, &m_publishButton},
        {&kDocumentListExportCommand, 0, 0, "export", kFlagNoExport, &m_exportButton}};
    PlaceListBarButtons(container, flags, top, right, icons, texts);
    // The chooser is either a row of toggles, on a framed bar, or one popup button. With
    // kFlagNoDisplayMode there is neither, and both m_toggles and m_popup keep their initial
    // state.
    if (!(flags & kFlagNoDisplayMode)) {
        if (flags & kFlagFramedBar) {
            const ZTIdentifier* const commands[3] = {&kDocumentListDisplayModeCommand1, &kDocumentListDisplayModeCommand2,
                                                     &kDocumentListDisplayModeCommand3};
            PlaceListBarToggles(container, top, height, commands, kTogglePictures, m_toggles);
        } else {
            // Static, so one vector of item texts serves the popups of all controllers and lasts
            // until the program ends.
            static std::vector<std::shared_ptr<ZTString>> items;
            m_popup = PlaceListBarPopup(container, top, right, kPopupTexts, kPopupToolTip, items);
        }
    }

    auto list = ZTDocumentList::Create();
    FitListAboveBar(*list, frame, m_barHeight);
    list->SetListStyle(ListStyleOfFlags<ZTDocumentChildList>(flags) | (flags & kFlagFramedBar));
    ShowListInView(container, list);
    // Has to be set before ApplyDisplayMode, which reaches the child list through it and would
    // otherwise return without setting the mode, the scroll steps or the layout.
    m_listView = list;
    ApplyDisplayMode(ZTDocumentChildList::kModeDetails);
    ShowDisplayMode(ZTDocumentChildList::kModeDetails);
    ConnectView(container);
}

// Sends the nine commands of the bar to HandleViewEvent. The connections are kept in
// m_viewConnections, which the destructor empties.
void ZTDocumentListController::ConnectView(const std::shared_ptr<ZTView>& container) {
    const ZTIdentifier* const commands[9] = {
        &kDocumentListInactiveCommand1,    &kDocumentListInactiveCommand2,    &kDocumentListDeleteCommand,
        &kDocumentListOpenCommand,         &kDocumentListExportCommand,       &kDocumentListPublishCommand,
        &kDocumentListDisplayModeCommand1, &kDocumentListDisplayModeCommand2, &kDocumentListDisplayModeCommand3};
    ConnectListControllerView(
        m_viewConnections, container, uint32_t(m_flags), [this](ZTEvent& e) { return HandleViewEvent(e); }, commands);
}

void ZTDocumentListController::OnModelChanged() {
    ZTDocumentSetController::OnModelChanged();
    // The old connections go first, even when there is no new model, so a model that has been
    // replaced no longer changes this list.
    m_modelConnections.DisconnectAll();
    const auto model = GetTypedModel();
    if (!model || !m_listView) return;
    auto handler = [this](ZTEvent& e) { return HandleModelEvent(e); };
    m_modelConnections.Add(model->GetEventSender().ConnectKind(handler, ZTDocumentSetModel::ResultsRemovedEvent.Get()));
    m_modelConnections.Add(
        model->GetEventSender().ConnectKind(handler, ZTDocumentSetModel::DocumentStatusChangedEvent.Get()));
}

void ZTDocumentListController::Relayout() {
    if (m_listView) m_listView->RelayoutChildList();
}

void ZTDocumentListController::SendUp(const ZTIdentifier& id, ZTEvent& event) { NotifyFromView(GetView(), id, event); }

// ---- search hooks ----

void ZTDocumentListController::OnSearchStarted() {
    // Folder order keeps its items through a new search, because AddFolderOrderBlock only adds
    // documents and never rewrites those already listed. In the other modes results are put by
    // index, so the list starts empty.
    if (m_sortMode == kFolderOrder) return;
    if (const auto child = GetChildList()) {
        child->ClearItems();
        child->SetMinimumCount(0);
    }
}

void ZTDocumentListController::OnResultCountKnown(int32_t count) {
    if (m_sortMode == kFolderOrder) return;
    // Tells the child list how many results to expect, since blocks fill it by index and not by
    // appending. Folder order appends and so leaves this out.
    if (const auto child = GetChildList()) child->SetMinimumCount(count);
    Relayout();
}

void ZTDocumentListController::OnResultsAdded(const SSearchResultDocumentBlock& block) {
    const auto model = GetTypedModel();
    if (!model) return;
    // Holds only the documents marked as added, for the notification and for folder order. Of a
    // block with three documents, one of them already known, all three are put into the list by
    // index but two are collected.
    auto collected = std::make_shared<std::vector<std::shared_ptr<ZTDocumentModel>>>();
    if (block.items)
        for (const auto& item : *block.items)
            if (item && item->document && item->added) collected->push_back(item->document);
    const bool final = block.finished != 0;
    bool relayout = true;
    if (m_sortMode != kFolderOrder) {
        bool put = false;
        if (const auto child = GetChildList(); child && block.items)
            for (const auto& item : *block.items) {
                if (!item || !item->document) continue;
                child->SetItemAt(*MakeItemData(*item->document), item->index);
                put = true;
            }
        // A block that put nothing needs no layout, except the last one, which always gets it.
        relayout = final || put;
    } else {
        AddFolderOrderBlock(block, *collected, relayout);
    }
    if (relayout) Relayout();
    // Sent for each block while there is a model, even with nothing collected, so listeners also
    // learn of a final block that brings no new document.
    NotifyResultsAdded(GetView(), kDocumentListResultsAdded, kDocumentListResultDocuments, kDocumentListResultFinal,
                       collected, final);
}

void ZTDocumentListController::AddFolderOrderBlock(const SSearchResultDocumentBlock& block,
                                                   const std::vector<std::shared_ptr<ZTDocumentModel>>& collected,
                                                   bool& relayout) {
    const auto child = GetChildList();
    const auto model = GetTypedModel();
    if (!child || !model) return;
    const bool final = block.finished != 0;
    // Items are appended here, so no minimum count from an earlier sort mode may remain.
    child->SetMinimumCount(0);
    // Only documents new to the model are collected, so a second search of the same folder adds nothing twice.
    for (const auto& document : collected) child->AddItem(*MakeItemData(*document));
    const uint32_t P = uint32_t(child->GetItemVector()->size());
    const int32_t N = model->GetResultCount();
    // Sorting walks all results, so large searches do it only now and then. With 40 results, a
    // list length of 16 returns without sorting or layout and 30 goes on; with 15 results or fewer
    // each block is sorted. Blocks can jump over a multiple of 15, but the final block always gets
    // through and puts the order right.
    if (!final && N > int32_t(kReorderEvery) && P % kReorderEvery != 0) {
        relayout = false;
        return;
    }
    std::vector<int32_t> order, missing;
    ComputeFolderOrder(order);
    child->ReorderItems(missing, order);
    bool appended = false;
    // Serials that the reordering reports as missing from the list are looked up in this block and
    // appended; a serial the block does not hold is passed over.
    if (block.items)
        for (int32_t serial : missing)
            for (const auto& item : *block.items)
                if (item && item->document && item->document->GetSerialNumber() == serial) {
                    child->AddItem(*MakeItemData(*item->document));
                    appended = true;
                    break;
                }
    // Documents appended just now stand at the end. Before the final block they may stay there
    // until a later reordering; after it none would follow, so it is done at once.
    if (appended && final) child->ReorderItems(missing, order);
}

void ZTDocumentListController::OnTagsCounted(const std::shared_ptr<SearchResultDocumentTagItems>& tags,
                                             const std::shared_ptr<SearchResultDocumentSystemTagItems>& systemTags) {
    NotifyTagResults(GetView(), kDocumentListTagResults, kDocumentListTagItems, kDocumentListSystemTagItems, tags,
                     systemTags);
}

// Sorts by folder position, then name, then serial number. The serial makes the result definite
// for documents with equal names, which std::sort could otherwise leave in either order. Documents
// with position -1 come before those of the first folder, position 0, whatever their names.
bool ZTDocumentListController::CompareFolderOrder(const SFolderOrderKey& a, const SFolderOrderKey& b) {
    if (a.position != b.position) return a.position < b.position;
    if (const int c = ZTString::Compare(a.name, b.name); c != 0) return c < 0;
    return a.serial < b.serial;
}

void ZTDocumentListController::ComputeFolderOrder(std::vector<int32_t>& serials) {
    serials.clear();
    const auto model = GetTypedModel();
    if (!model) return;
    const auto manager = model->GetManager();
    // The folders of every tree, in tree order; without a folder tree there is no order and the list keeps
    // its own, renumbered.
    if (!manager || manager->GetFolderTagTrees().empty()) return;
    // The two lists hold alternative paths for the folders of all trees. They are filled across
    // the trees in turn, so a position counts on from one tree to the next.
    ZTStringList first, second;
    for (const auto& root : manager->GetFolderTagTrees()) manager->CollectFolderTagPaths(root, first, second);
    std::vector<SFolderOrderKey> keys;
    for (int32_t i = 0; i < model->GetResultCount(); ++i) {
        const auto document = model->GetResult(i);
        if (!document) continue;
        // Position -1 stands for a document without a folder tag, and it remains when neither list
        // yields a position.
        SFolderOrderKey key{-1, ZTString(), document->GetSerialNumber()};
        ZTFolderTagItemList folders;
        // Only the first folder tag counts, so a document filed under several folders appears
        // once, at the place of the first.
        if (document->GetFolderTags(folders) > 0 && !folders.empty() && folders[0]) {
            // The folder tag's first text: its title path.
            const ZTString& path = folders[0]->GetTitle();
            key.position = FolderPathPosition(first, path);
            // A match in the second list wins over one in the first; a negative answer leaves the
            // first result in place.
            if (const int32_t alternate = FolderPathPosition(second, path); alternate >= 0) key.position = alternate;
        }
        document->GetName(key.name);
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(), CompareFolderOrder);
    for (const SFolderOrderKey& key : keys) serials.push_back(key.serial);
}

// ---- operations for the feature controller ----

void ZTDocumentListController::ApplyDisplayMode(int32_t mode) {
    const auto child = GetChildList();
    if (!child) return;
    // The mode goes in first because the layout below reads it back from the child list to decide
    // whether the header needs room, and the vertical step is taken from the item height after the
    // change.
    child->SetDisplayMode(mode);
    const auto& scroll = m_listView->GetScrollView();
    ZTScrollView::SetVerticalStep(scroll, m_listView->GetItemHeight());
    ZTScrollView::SetHorizontalStep(scroll, ScaleX(16));
    m_listView->LayoutScrollView(m_listView->GetBounds());
}

void ZTDocumentListController::ShowDisplayMode(int32_t mode) {
    ShowChooserMode(uint32_t(m_flags), m_toggles, m_popup, kChooserModes, mode);
}

// Sets the mode in the list, then in the chooser, and lays the items out last, when the scroll
// view already has its new frame.
void ZTDocumentListController::SetDisplayMode(int32_t mode) {
    if (!m_listView) return;
    ApplyDisplayMode(mode);
    ShowDisplayMode(mode);
    Relayout();
}

void ZTDocumentListController::GetDisplayMode(int32_t& mode) {
    const auto child = GetChildList();
    if (!child) return;
    // While the list shows another kind, the answer is the mode saved when it left kind 0, not the
    // one in use. Without a child list the caller's value is left alone, so it should be set
    // beforehand.
    mode = child->GetListKind() != 0 ? m_savedDisplayMode : child->GetDisplayMode();
}

void ZTDocumentListController::GetColumnWidths(int32_t& w0, int32_t& w1, int32_t& w2, int32_t& w3, int32_t& w4,
                                               int32_t& w5) {
    if (!m_listView) return;
    std::vector<SChildListColumn> columns;
    m_listView->GetColumns(columns);
    int32_t* out[6] = {&w0, &w1, &w2, &w3, &w4, &w5};
    // The widths go out by kind, whatever the order of the columns, in the unscaled units that
    // SetColumnWidths takes. A kind without a column leaves its argument unchanged.
    for (int32_t kind = 0; kind < 6; ++kind)
        for (const auto& column : columns)
            if (column.kind == kind) {
                *out[kind] = column.width;
                break;
            }
}

void ZTDocumentListController::SetColumnWidths(int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4,
                                               int32_t w5) {
    if (!m_listView) return;
    const int32_t widths[6] = {w0, w1, w2, w3, w4, w5};
    m_listView->SetColumnWidths(widths);
    Relayout();
}

void ZTDocumentListController::GetSelection(std::vector<int32_t>& serials) {
    // Cleared first, so a caller's old serials do not survive when there is no list.
    serials.clear();
    if (const auto child = GetChildList()) child->CollectSelectedIds(serials);
}

void ZTDocumentListController::SetListKind(int32_t kind) {
    const auto child = GetChildList();
    if (!child) return;
    const int32_t previous = child->GetListKind();
    // Saved only on leaving kind 0. A change from one nonzero kind to another must not overwrite
    // it.
    if (kind != 0 && previous == 0) m_savedDisplayMode = child->GetDisplayMode();
    child->SetListKind(kind);
    m_listView->LayoutScrollView(m_listView->GetBounds());
    // All bits of the mask have to be set for the bar to count as hidden; the list then has no bar
    // space to take over or give back.
    const bool hidden = (uint32_t(m_flags) & kBarHiddenMask) == kBarHiddenMask;
    const int32_t d = ScaleY(kListBarUnits);
    // Moves only the bottom edge, so the list grows into the bar's space or gives it back. The
    // calls below are tied to leaving or reaching kind 0: going from 0 to 2 adds d, 2 to 3 adds
    // nothing and 3 to 0 takes d off again, so repeated calls do not add up.
    auto moveBottom = [&](int32_t by) {
        SRect frame = m_listView->GetFrame();
        frame.bottom += by;
        m_listView->SetFrame(frame);
    };
    if (kind != 0) {
        for (const auto& toggle : m_toggles)
            if (toggle) toggle->SetVisible(false);
        if (!hidden && previous == 0) moveBottom(d);
    } else {
        if (!hidden && previous != 0) moveBottom(-d);
        for (const auto& toggle : m_toggles)
            if (toggle) toggle->SetVisible(true);
    }
}

int32_t ZTDocumentListController::GetListKind() {
    const auto child = GetChildList();
    return child ? child->GetListKind() : 0;
}

void ZTDocumentListController::SetSortMode(int32_t mode, int32_t descending) {
    const auto model = GetTypedModel();
    if (!model) return;
    // Both values are stored before RestartSorted, which derives the sort parameters and search
    // flags from them. Without a model the call returns above and the old mode stays.
    m_sortMode = mode;
    m_descending = descending ? 1 : 0;
    RestartSorted();
    // The header marks the column the sort mode sorts by; modes 1 and 3 have none.
    static const int32_t kColumnOfMode[8] = {0, -2, 5, -2, 1, 2, 3, 4};
    // The range test comes before the table is read. Mode 2, for example, marks the column of kind
    // 5 and mode 4 the one of kind 1.
    if (m_listView && mode >= 0 && mode < 8 && kColumnOfMode[mode] != -2) {
        m_listView->SetSortColumn(kColumnOfMode[mode], m_descending);
        m_listView->Invalidate();
    }
}

void ZTDocumentListController::RestartSorted() {
    const auto model = GetTypedModel();
    if (!model) return;
    int32_t key = 0, order = 0;
    GetSortParameters(key, order);
    // The conditions are changed in place before the restart, so the new search runs with them.
    // Without conditions the search is still restarted.
    if (const auto& conditions = model->GetConditions()) {
        conditions->SetSortKey(key);
        conditions->SetSortOrder(order);
    }
    Restart(GetSearchFlags());
}

void ZTDocumentListController::DeleteDocumentsIfAllowed(const std::vector<int32_t>& serials) {
    if (CanDeleteDocuments(serials)) DeleteDocuments(serials);
}

uint32_t ZTDocumentListController::HandleModelEvent(ZTEvent& event) {
    const auto& p = event.GetParameters();
    const uint32_t kind = event.GetKind();
    std::shared_ptr<std::vector<int32_t>> serials;
    if (kind == ZTDocumentSetModel::ResultsRemovedEvent.Get()) {
        uint32_t empty = 0;
        // Both parameters are required; an event without the serials or the empty flag changes
        // nothing.
        if (!p.GetValue(ZTDocumentSetModel::SerialsParameter.Get(), serials) || !serials ||
            !p.GetUIntValue(ZTDocumentSetModel::ListEmptyParameter.Get(), empty))
            return 0;
        if (const auto child = GetChildList()) RemoveDroppedItems(*child, empty != 0, *serials);
        Relayout();
        UpdateButtons();
        return 0;
    }
    if (kind == ZTDocumentSetModel::DocumentStatusChangedEvent.Get()) {
        uint32_t bits = 0, hit = 0;
        const auto model = GetTypedModel();
        if (!model || !p.GetValue(ZTDocumentSetModel::SerialsParameter.Get(), serials) || !serials ||
            !p.GetUIntValue(ZTDocumentSetModel::ChangeMaskParameter.Get(), bits) ||
            !p.GetUIntValue(ZTDocumentSetModel::AffectsSearchParameter.Get(), hit))
            return 0;
        const auto child = GetChildList();
        for (int32_t serial : *serials) {
            // The event may name documents that are not among the current results; those are
            // skipped.
            const int32_t index = model->FindResultBySerial(serial);
            if (index < 0) continue;
            const auto document = model->GetResult(index);
            if (!document || !child) continue;
            // Items are refreshed even when a new search follows, because folder order keeps them
            // through it. The thumbnail is dropped as well, since it was made before the change.
            child->UpdateItem(*MakeItemData(*document));
            child->DropThumbnail(serial);
        }
        // When the change affects the search, the whole search runs again with the current flags.
        // Otherwise the results stand, and the tags are recounted only if one of the two bits in
        // 0x6 is set.
        if (hit) {
            Restart(GetSearchFlags());
        } else {
            if (bits & 0x6) RecountTags();
            Relayout();
        }
        UpdateButtons();
    }
    return 0;
}

} // namespace Zantor
