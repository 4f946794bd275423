/*
 * Builds the material list with its bar and keeps it in step with a search model. View creation
 * places the buttons, the mode chooser and the scrolled list, then connects the commands; a change
 * of model renews the model connections. As a search reports its start, count and batches,
 * m_sortMode splits the path: normally items go to the cells the search names, while the folder
 * order adds only new items and sorts them here. List edits are followed by a relayout
 * notification that makes them visible. Access to the list goes through WithMaterialList, which
 * does nothing when there is no list.
 */
#include "framework/library/lists/ZTMaterialListController.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/lists/ListBar.h"
#include "framework/library/lists/ListControllerSupport.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/ZTMaterialList.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

// The tables of bar commands below hold the addresses of these objects, so they have to live as
// long as the program.
ZTIdentifier ZTMaterialListController::kMaterialListInactiveCommand1;
ZTIdentifier ZTMaterialListController::kMaterialListInactiveCommand2;
ZTIdentifier ZTMaterialListController::kMaterialListDeleteCommand;
ZTIdentifier ZTMaterialListController::kMaterialListOpenCommand;
ZTIdentifier ZTMaterialListController::kMaterialListExportCommand;
ZTIdentifier ZTMaterialListController::kMaterialListPublishCommand;
ZTIdentifier ZTMaterialListController::kMaterialListDisplayModeCommand1;
ZTIdentifier ZTMaterialListController::kMaterialListDisplayModeCommand2;
ZTIdentifier ZTMaterialListController::kMaterialListDisplayModeCommand3;
ZTIdentifier ZTMaterialListController::kMaterialListStartSearch;
ZTIdentifier ZTMaterialListController::kMaterialListCheckTarget;
ZTIdentifier ZTMaterialListController::kMaterialListStartArgument;
ZTIdentifier ZTMaterialListController::kMaterialListSuspend;
ZTIdentifier ZTMaterialListController::kMaterialListItemChanged;
ZTIdentifier ZTMaterialListController::kMaterialListChangedItemId;
ZTIdentifier ZTMaterialListController::kMaterialListOpenRequest;
ZTIdentifier ZTMaterialListController::kMaterialListItemId;
ZTIdentifier ZTMaterialListController::kMaterialListOpenHandled;
ZTIdentifier ZTMaterialListController::kMaterialListExportRequest;
ZTIdentifier ZTMaterialListController::kMaterialListPublishRequest;
ZTIdentifier ZTMaterialListController::kMaterialListPlainRequest;
ZTIdentifier ZTMaterialListController::kMaterialListSelectionForwarded;
ZTIdentifier ZTMaterialListController::kMaterialListResultsAdded;
ZTIdentifier ZTMaterialListController::kMaterialListResultMaterials;
ZTIdentifier ZTMaterialListController::kMaterialListResultFinal;
ZTIdentifier ZTMaterialListController::kMaterialListTagResults;
ZTIdentifier ZTMaterialListController::kMaterialListTagItems;
ZTIdentifier ZTMaterialListController::kMaterialListSystemTagItems;

namespace materiallistcontroller {

constexpr uint32_t kListMessage = 0x1B0068;
constexpr uint32_t kPopupToolTip = 0x1B0079;
constexpr uint32_t kPopupTexts[3] = {0x1B008C, 0x1B008D, 0x1B008E};
constexpr uint32_t kTogglePictures[3] = {0x1B0035, 0x1B0037, 0x1B0036};
// Index i ties a mode to its toggle, picture, popup text and command, so these arrays and the
// command tables must keep the same order. Index 2, for instance, is the card mode, value 4.
constexpr int32_t kModes[3] = {ZTMaterialList::kModeLargeGrid, ZTMaterialList::kModeSmallGrid,
                               ZTMaterialList::kModeCards};
constexpr uint8_t kScrollFlags = 20;
// In folder order, a larger result is sorted again only when the number of listed items is a
// multiple of this, and at the last batch.
constexpr uint32_t kReorderEvery = 15;

} // namespace materiallistcontroller

using namespace materiallistcontroller;

ZTMaterialListController::ZTMaterialListController(int32_t flags) : m_flags(flags) {}

ZTMaterialListController::~ZTMaterialListController() {
    // The handlers capture this, so they are disconnected before any member they use is destroyed.
    m_viewConnections.DisconnectAll();
    m_modelConnections.DisconnectAll();
    // The other controls and the list go after these, in the reverse order of their declaration.
    for (auto& toggle : m_toggles) toggle.reset();
}

std::shared_ptr<ZTMaterialListController> ZTMaterialListController::Create(int32_t flags) {
    return CreateCompletedController<ZTMaterialListController>(flags);
}

std::shared_ptr<ZTView> ZTMaterialListController::CreateView() { return ZTView::Create(); }

// The target is a number carried in a pointer type, not an address. Widening it to intptr_t first
// matches the pointer's width; 0 becomes null.
const void* ZTMaterialListController::CheckTarget() const noexcept {
    return reinterpret_cast<const void*>(intptr_t(m_checkTarget));
}

// All three outputs are set for any mode, since a value without its own case falls to 1, 1 and
// 287. The folder order passes key 0 and order 0 because ComputeFolderOrder does the sorting here;
// its mask 31 is 287 without the bit 256.
void ZTMaterialListController::GetSortParameters(int32_t mode, int32_t& key, int32_t& order, uint32_t& mask) {
    switch (mode) {
    case 1:
        key = 2, order = 2, mask = 287;
        break;
    case 2:
        key = 3, order = 2, mask = 287;
        break;
    case kFolderOrder:
        key = 0, order = 0, mask = 31;
        break;
    default:
        key = 1, order = 1, mask = 287;
        break;
    }
}

// The right edge goes in and comes back through the reference, so that the chooser can be placed
// next to the buttons. An icon row gives two resource numbers and no text, a text row zeros and a
// name; each row also names the flag that governs the button and the member that holds it.
void ZTMaterialListController::PlaceButtons(const std::shared_ptr<ZTView>& container, int32_t top, int32_t& right) {
    const std::vector<SListBarButton> icons = {
        {&kMaterialListDeleteCommand, 0x1B0007, 0x1B0076, nullptr, kFlagNoDelete, &m_deleteButton},
        {&kMaterialListOpenCommand, 0x1B0009, 0x1B0077, nullptr, kFlagNoOpen, &m_openButton},
        {&kMaterialListInactiveCommand2, 0x1B000B, 0x1B0075, nullptr, kFlagNoInactive2, &m_inactiveButton2},
        {&kMaterialListInactiveCommand1, 0x1B0008, 0x1B0074, nullptr, kFlagNoInactive1, &m_inactiveButton1}};
    const std::vector<SListBarButton> texts = {
        {&kMaterialListPublishCommand, 0, 0, "publish", kFlagNoPublish, &m_publishButton},
        {&kMaterialListExportCommand, 0, 0, "export", kFlagNoExport, &m_exportButton}};
    PlaceListBarButtons(container, uint32_t(m_flags), top, right, icons, texts);
}

// The flags choose one of three results: no chooser, three toggles for the framed bar, or a popup
// for the plain bar. The no-chooser flag is tested first and wins over the framed one. Without a
// chooser, m_popup and m_toggles stay null.
void ZTMaterialListController::PlaceChooser(const std::shared_ptr<ZTView>& container, int32_t top, int32_t height,
                                            int32_t right) {
    if (uint32_t(m_flags) & kFlagNoDisplayMode) return;
    if (uint32_t(m_flags) & kFlagFramedBar) {
        const ZTIdentifier* const commands[3] = {&kMaterialListDisplayModeCommand1, &kMaterialListDisplayModeCommand2,
                                                 &kMaterialListDisplayModeCommand3};
        PlaceListBarToggles(container, top, height, commands, kTogglePictures, m_toggles);
        return;
    }
    // One vector serves every controller and outlives them all; its contents remain for the next
    // popup that is placed.
    static std::vector<std::shared_ptr<ZTString>> items;
    m_popup = PlaceListBarPopup(container, top, right, kPopupTexts, kPopupToolTip, items);
}

void ZTMaterialListController::OnViewCreated(const std::shared_ptr<ZTView>& container) {
    ZTMaterialSetController::OnViewCreated(container);
    if (!container) return;
    const uint32_t flags = uint32_t(m_flags);
    m_barHeight = ListBarHeight(flags);
    SListBarFrame frame = ListBarFrameOf(*container, m_barHeight);
    // The buttons come first because they move frame.right, which the chooser then starts from.
    PlaceButtons(container, frame.top, frame.right);
    PlaceChooser(container, frame.top, frame.height, frame.right);

    auto scroll = ZTMaterialList::Create();
    FitListAboveBar(*scroll, frame, m_barHeight);
    ZTScrollView::SetScrollBarPlacement(scroll, kScrollFlags);
    // The notice flag has the same value as the list's notice style, 0x40000000, so it is passed
    // on untranslated, as is the framed bar flag. Changing either constant alone would break the
    // match.
    const uint32_t style = ListStyleOfFlags<ZTMaterialList>(flags) | (flags & (kFlagNotice | kFlagFramedBar));
    WithMaterialList(scroll, [&](ZTMaterialList& list) {
        list.SetListStyle(style);
        // The message line starts out set. The last batch of a search then keeps or clears it.
        list.SetMessage(GetCachedListText(kListMessage));
    });
    ShowListInView(container, scroll);
    // Methods that reach the list do nothing until this is set, and OnModelChanged makes no
    // connections without it.
    m_listView = scroll;
    ConnectView(container);
}

void ZTMaterialListController::ConnectView(const std::shared_ptr<ZTView>& container) {
    const ZTIdentifier* const commands[9] = {
        &kMaterialListInactiveCommand1,    &kMaterialListInactiveCommand2,    &kMaterialListDeleteCommand,
        &kMaterialListOpenCommand,         &kMaterialListExportCommand,       &kMaterialListPublishCommand,
        &kMaterialListDisplayModeCommand1, &kMaterialListDisplayModeCommand2, &kMaterialListDisplayModeCommand3};
    ConnectListControllerView(
        m_viewConnections, container, uint32_t(m_flags), [this](ZTEvent& e) { return HandleViewEvent(e); }, commands);
}

void ZTMaterialListController::OnModelChanged() {
    ZTMaterialSetController::OnModelChanged();
    // The old connections go first, even when there is no new model; otherwise events of the
    // previous model would still change this list.
    m_modelConnections.DisconnectAll();
    const auto model = GetTypedModel();
    if (!model || !m_listView) return;
    auto handler = [this](ZTEvent& e) { return HandleModelEvent(e); };
    m_modelConnections.Add(
        model->GetEventSender().ConnectKind(handler, ZTMaterialSetModel::kMaterialSetEntriesRemovedEvent.Get()));
    m_modelConnections.Add(
        model->GetEventSender().ConnectKind(handler, ZTMaterialSetModel::kMaterialSetEntryChangedEvent.Get()));
}

void ZTMaterialListController::ShowClearConditionsLine(bool shown) {
    m_conditionsNarrow = shown;
    ShowMessageLine(shown);
}

// Hiding the line means setting an empty text. The old text is compared before it is replaced, so
// a repeated call costs no relayout. m_conditionsNarrow is left alone, which lets an empty result
// show the line without recording a narrowing condition.
void ZTMaterialListController::ShowMessageLine(bool shown) {
    const ZTString text = shown ? GetCachedListText(kListMessage) : ZTString();
    bool changed = false;
    WithMaterialList(m_listView, [&](ZTMaterialList& list) {
        changed = list.GetMessageText().GetView() != text.GetView();
        list.SetMessage(text);
    });
    if (changed) Relayout();
}

void ZTMaterialListController::Relayout() {
    WithMaterialList(m_listView, [](ZTMaterialList& list) { list.Notify(ZTMaterialList::kMaterialListRelayout.Get()); });
}

void ZTMaterialListController::SendUp(const ZTIdentifier& id, ZTEvent& event) { NotifyFromView(GetView(), id, event); }

void ZTMaterialListController::OnSearchStarted(int32_t arg) {
    // In folder order the old items stay listed while the search runs, because OnResultsAdded
    // skips those it already finds by id.
    if (m_sortMode == kFolderOrder) return;
    WithMaterialList(m_listView, [&](ZTMaterialList& list) {
        list.ClearItems();
        // The count of the previous search must go with its items, or the list would keep
        // announcing empty cells for it.
        list.SetMinimumCount(0);
        if (arg) list.ScrollToTop(0);
    });
}

void ZTMaterialListController::OnResultCountKnown(int32_t count) {
    // A count reserves cells that are filled later by index. The folder order lists only items it
    // has, so it takes no count.
    if (m_sortMode == kFolderOrder) return;
    WithMaterialList(m_listView, [&](ZTMaterialList& list) { list.SetMinimumCount(count); });
    Relayout();
}

// Takes one batch into the list and then reports it upwards. Null items and items without a
// material are skipped in both paths, and a batch without items still counts when it is the last
// one.
void ZTMaterialListController::OnResultsAdded(const SSearchResultMaterialBlock& block) {
    const auto model = GetTypedModel();
    if (!model) return;
    auto collected = std::make_shared<ZTMaterialModelList>();
    if (block.items)
        for (const auto& item : *block.items)
            if (item && item->material) collected->push_back(item->material);
    const bool final = block.isLast != 0;
    bool relayout = true;
    if (m_sortMode != kFolderOrder) {
        bool put = false;
        WithMaterialList(m_listView, [&](ZTMaterialList& list) {
            if (block.items)
                for (const auto& item : *block.items) {
                    if (!item || !item->material) continue;
                    list.SetItemAt(*MakeItemData(*item->material), item->index);
                    put = true;
                }
        });
        // A batch that filled no cell changes nothing to lay out, unless it ends the search.
        relayout = final || put;
    } else {
        WithMaterialList(m_listView, [&](ZTMaterialList& list) {
            list.SetMinimumCount(0);
            // A later search of the same folder finds the listed materials again: only new ones are added.
            for (const auto& material : *collected)
                if (!list.FindItemById(material->GetSerialNumber())) list.AddItem(*MakeItemData(*material));
            const uint32_t P = uint32_t(list.GetItemVector()->size());
            const int32_t N = model->GetEntryCount();
            // With 40 entries in the model, 32 listed items give 32 % 15 = 2 and the sort is put
            // off; 30 items give 0 and are sorted. With 15 entries or fewer each batch is sorted.
            // The return leaves only the lambda, so the batch is still reported below.
            if (!final && N > int32_t(kReorderEvery) && P % kReorderEvery != 0) {
                relayout = false;
                return;
            }
            std::vector<int32_t> order, missing;
            ComputeFolderOrder(order);
            list.ReorderItems(order, missing);
            bool appended = false;
            // Ids that the model has but the list lacks are filled from this batch where it holds
            // them. The second lookup by id keeps a material that occurs twice in the batch from
            // being added twice.
            for (int32_t id : missing)
                for (const auto& material : *collected)
                    if (material->GetSerialNumber() == id && !list.FindItemById(id)) {
                        list.AddItem(*MakeItemData(*material));
                        appended = true;
                    }
            // Items added after the sort have not been placed by it, so the last batch sorts once
            // more; an earlier batch leaves that to a later one.
            if (appended && final) list.ReorderItems(order, missing);
        });
    }
    if (final) ShowMessageLine(m_conditionsNarrow || model->GetEntryCount() == 0);
    if (relayout) Relayout();
    // Sent after the list has been updated, so a receiver that looks at the list finds this batch
    // in it.
    NotifyResultsAdded(GetView(), kMaterialListResultsAdded, kMaterialListResultMaterials, kMaterialListResultFinal,
                       collected, final);
}

void ZTMaterialListController::OnTagsCounted(const std::shared_ptr<SearchResultMaterialTagItems>& tags,
                                             const std::shared_ptr<SearchResultMaterialSystemTagItems>& systemTags) {
    NotifyTagResults(GetView(), kMaterialListTagResults, kMaterialListTagItems, kMaterialListSystemTagItems, tags,
                     systemTags);
}

// Sorts the model's entries by folder position, then natural name, name and id. The folder paths
// are collected from the selected folder, or from the top folder when none is selected. Without a
// model the result is empty.
void ZTMaterialListController::ComputeFolderOrder(std::vector<int32_t>& ids) {
    ids.clear();
    const auto model = GetTypedModel();
    if (!model) return;
    const auto manager = model->GetManager();
    ZTStringList first, second;
    if (manager) {
        ZTString path;
        std::shared_ptr<SFolderTagTreeItem> node;
        if (!model->GetSelectedFolderTag(path, node)) node = manager->GetTopFolderTagItem();
        if (node) manager->CollectFolderTagPaths(node, first, second);
    }
    struct SKey {
        int32_t position;
        ZTString sortText;
        ZTString name;
        int32_t id;
    };
    ZTMaterialModelList entries;
    model->GetCurrentEntries(entries);
    std::vector<SKey> keys;
    keys.reserve(entries.size());
    for (const auto& material : entries) {
        if (!material) continue;
        // Position -1 stands for a material without a folder or with a path in neither list. It
        // sorts before position 0, so such materials come first.
        SKey key{-1, ZTString(), ZTString(), material->GetSerialNumber()};
        ZTFolderTagItemList folders;
        if (material->GetFolderTags(folders) > 0 && !folders.empty() && folders[0]) {
            const ZTString& path = folders[0]->GetPath();
            // Only the first folder tag counts. The second list is searched only when the first
            // lacks the path, and its position is used without an offset.
            key.position = FolderPathPosition(first, path);
            if (key.position < 0) key.position = FolderPathPosition(second, path);
        }
        material->GetNaturalName(key.sortText);
        material->GetName(key.name);
        keys.push_back(key);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const SKey& a, const SKey& b) {
        if (a.position != b.position) return a.position < b.position;
        if (const int c = ZTString::Compare(a.sortText, b.sortText); c != 0) return c < 0;
        if (const int c = ZTString::Compare(a.name, b.name); c != 0) return c < 0;
        // The serial number settles equal names, so the order does not depend on how the model
        // happens to hold its entries.
        return a.id < b.id;
    });
    for (const SKey& key : keys) ids.push_back(key.id);
}

// The ids are cleared first, so a missing list gives an empty selection and not the caller's old
// values.
void ZTMaterialListController::GetSelection(std::vector<int32_t>& ids) {
    ids.clear();
    WithMaterialList(m_listView, [&](ZTMaterialList& list) { list.CollectSelectedIds(ids); });
}

void ZTMaterialListController::ApplyDisplayMode(int32_t mode) {
    WithMaterialList(m_listView, [&](ZTMaterialList& list) { list.SetDisplayMode(mode); });
    // The item height is read after the mode has been set, so that one scroll step matches the
    // rows of the new mode.
    if (auto scroll = m_listView)
        WithMaterialList(scroll, [&](ZTMaterialList& list) { ZTScrollView::SetVerticalStep(scroll, list.GetItemHeight()); });
}

void ZTMaterialListController::SetDisplayMode(int32_t mode) {
    if (!m_listView) return;
    ApplyDisplayMode(mode);
    ShowChooserMode(uint32_t(m_flags), m_toggles, m_popup, kModes, mode);
    Relayout();
}

int32_t ZTMaterialListController::GetDisplayMode() {
    // Without a list the answer is 0, which is none of the three modes in kModes.
    int32_t mode = 0;
    WithMaterialList(m_listView, [&](ZTMaterialList& list) { mode = list.GetDisplayMode(); });
    return mode;
}

void ZTMaterialListController::SetSortMode(int32_t mode) {
    const auto model = GetTypedModel();
    if (!model) return;
    // The mode is stored before the restart because the search callbacks branch on it. Without a
    // model the call returns earlier and the old mode stays.
    m_sortMode = mode;
    int32_t key = 0, order = 0;
    uint32_t mask = 0;
    GetSortParameters(mode, key, order, mask);
    if (const auto conditions = model->GetConditions()) {
        conditions->SetSortKey(key);
        conditions->SetSortDirection(order);
    }
    Restart(CheckTarget(), 0, mask);
}

// Answers 0 on every path. An event that lacks one of its expected values is dropped before
// anything changes.
uint32_t ZTMaterialListController::HandleModelEvent(ZTEvent& event) {
    const auto& p = event.GetParameters();
    const uint32_t kind = event.GetKind();
    std::shared_ptr<ZTMaterialIdList> ids;
    if (kind == ZTMaterialSetModel::kMaterialSetEntriesRemovedEvent.Get()) {
        uint32_t empty = 0;
        if (!p.GetValue(ZTMaterialSetModel::kMaterialSetIdsKey.Get(), ids) || !ids ||
            !p.GetUIntValue(ZTMaterialSetModel::kMaterialSetEmptyKey.Get(), empty))
            return 0;
        WithMaterialList(m_listView, [&](ZTMaterialList& list) { RemoveDroppedItems(list, empty != 0, *ids); });
        Relayout();
        UpdateButtons();
        return 0;
    }
    if (kind == ZTMaterialSetModel::kMaterialSetEntryChangedEvent.Get()) {
        uint32_t bits = 0, hit = 0;
        const auto model = GetTypedModel();
        if (!model || !p.GetValue(ZTMaterialSetModel::kMaterialSetIdsKey.Get(), ids) || !ids ||
            !p.GetUIntValue(ZTMaterialSetModel::kMaterialSetChangeBitsKey.Get(), bits) ||
            !p.GetUIntValue(ZTMaterialSetModel::kMaterialSetConditionHitKey.Get(), hit))
            return 0;
        for (int32_t id : *ids) {
            const int32_t index = model->IndexOf(id);
            // An id the model no longer holds is passed over, and the remaining ids are still
            // handled.
            if (index < 0) continue;
            const auto material = model->GetEntry(index);
            if (!material) continue;
            const auto data = MakeItemData(*material);
            WithMaterialList(m_listView, [&](ZTMaterialList& list) {
                list.UpdateItem(*data);
                // Updating the data alone would leave the old picture; once dropped, the thumbnail
                // is asked for again when its cell is drawn.
                list.DropThumbnail(id);
            });
        }
        // A change that touches the search conditions may alter which materials belong here or
        // their order, so the search runs again with the current mode's mask. Otherwise the
        // updated cells are enough.
        if (hit) {
            int32_t key = 0, order = 0;
            uint32_t mask = 0;
            GetSortParameters(m_sortMode, key, order, mask);
            Restart(CheckTarget(), 0, mask);
        } else {
            // Either of the bits 2 and 4 calls for new tag counts: 5 & 6 gives 4 and recounts,
            // while 9 & 6 gives 0 and does not.
            if (bits & 0x6) RecountTags();
            Relayout();
        }
        UpdateButtons();
    }
    return 0;
}

} // namespace Zantor
