/*
 * Joins the document list, the tag cloud, the search box and the folder tag tree to one document
 * set model. The base conditions live in m_working; Refresh copies them, adds the typed text and
 * the selected cloud items, stores the outcome in the model's conditions and tells the list view
 * to search. The list answers with notifications, which refill the tag cloud or go on to listeners
 * as ListChangedEvent. Model events come in through the model connections and lead back to the
 * same refresh. CreateDocumentList has to come first, since Refresh does nothing without a list.
 */
#include "framework/library/lists/ZTDocumentFeatureController.h"

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/lists/FeatureControllerSupport.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/ListControllerSupport.h"
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/library/lists/ZTDocumentList.h"
#include "framework/library/lists/ZTDocumentListController.h"
#include "framework/library/tags/MaterialSystemTags.h"
#include "framework/library/tags/RoundRectImage.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tags/ZTTagCloudList.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/controls/ZTTextEntryWindow.h"

namespace Zantor {

// Both names are references to the list controller's own ids, so a notification sent with them
// carries the value the list compares against. Binding a reference does not read the id, so the
// order in which static objects are initialised does not matter here.
const ZTIdentifier& ZTDocumentFeatureController::SearchRequestId = ZTDocumentListController::kDocumentListStartSearch;
const ZTIdentifier& ZTDocumentFeatureController::DetachId = ZTDocumentListController::kDocumentListSuspend;
ZTIdentifier ZTDocumentFeatureController::ListChangedEvent;
ZTIdentifier ZTDocumentFeatureController::FolderTagChosenId;
ZTIdentifier ZTDocumentFeatureController::TreeItemKey;
ZTIdentifier ZTDocumentFeatureController::ItemButton1Id;
ZTIdentifier ZTDocumentFeatureController::ItemButton2Id;
ZTIdentifier ZTDocumentFeatureController::ItemButton3Id;
ZTIdentifier ZTDocumentFeatureController::ItemButton4Id;
ZTIdentifier ZTDocumentFeatureController::ItemPick1Id;
ZTIdentifier ZTDocumentFeatureController::ItemPick2Id;
ZTIdentifier ZTDocumentFeatureController::ItemPick3Id;
ZTIdentifier ZTDocumentFeatureController::DocumentKey1;
ZTIdentifier ZTDocumentFeatureController::DocumentKey2;
ZTIdentifier ZTDocumentFeatureController::DocumentKey3;
ZTIdentifier ZTDocumentFeatureController::DocumentKey4;

namespace documentfeature {

constexpr uint32_t kSearchIcon = 0x110011;
constexpr uint32_t kPlaceholder = 0x110036;
constexpr int32_t kSearchTextLimit = 1024;
constexpr uint8_t kTagCloudBars = 20;
constexpr uint8_t kTreeBars = 21;
constexpr uint32_t kTreeFlags = 5;
constexpr uint32_t kTreeListMode = 0x10;

struct SFlagItem {
    const char16_t* name;
    uint32_t label;
    int32_t filter;
};
// The name is the key that AddSearchConditions compares, the label is the resource id of the
// visible caption, and the filter is the number given to SetDocumentFilter. Selecting
// ExportEpubDocument, for example, sets filter 5. A changed name needs no other edit, because
// AppendFlagItems takes it from this table too.
const SFlagItem kFlagItems[] = {{u"ExportKindleDocument", 0x120013, 3}, {u"ExportEpubDocument", 0x120015, 5},
                                {u"ExportFanzineDocument", 0x120014, 4}, {u"ExportNetPrintDocument", 0x120016, 6},
                                {u"CloudSyncDocument", 0x120017, 1},    {u"NotCloudSyncDocument", 0x120018, 2}};

// One text shared by all controllers. As a local static it is constructed on first use, so it does
// not depend on the initialisation order of other static objects.
ZTString& Placeholder() {
    static ZTString text;
    return text;
}

bool EqualsIgnoringCase(const ZTString& a, const char16_t* b) { return ZTString::IsEqual(a, ZTString(b), kStringFoldCase); }

} // namespace documentfeature

using namespace documentfeature;

// False means that the item should not be shown: a system tag without a label has no caption to
// offer. By then the other fields have been written, so the caller must drop the item. A user tag
// always succeeds and keeps a null caption.
bool InitTagCloudListItem(STagCloudListItem& item, const ZTString& name, bool systemTag) {
    item.selected = 0;
    item.value = systemTag ? ZTDocumentFeatureController::kSystemTagItem : ZTDocumentFeatureController::kUserTagItem;
    item.name = std::make_shared<ZTString>(name);
    item.caption.reset();
    if (!systemTag) return true;
    ZTString label;
    if (!GetMaterialKindLabel(label, name) || label.GetLength() == 0) return false;
    item.caption = std::make_shared<ZTString>(label);
    return true;
}

ZTDocumentFeatureController::ZTDocumentFeatureController() : m_searchIcon(GetListPiece(kSearchIcon)) {
    // The first controller loads the text and later ones find it filled. If the resource gives an
    // empty text, the next constructor asks again.
    if (Placeholder().GetLength() == 0) Placeholder() = GetListText(kPlaceholder);
}

ZTDocumentFeatureController::~ZTDocumentFeatureController() {
    // The list is told while its view and controller are still held. The connections go
    // afterwards, because their handlers capture a raw this and must not be called once the object
    // is gone.
    DetachDocumentList();
    m_viewConnections.DisconnectAll();
    m_modelConnections.DisconnectAll();
}

std::shared_ptr<ZTDocumentFeatureController> ZTDocumentFeatureController::Create() {
    return CreateCompletedController<ZTDocumentFeatureController>();
}

const ZTString& ZTDocumentFeatureController::GetPlaceholder() { return Placeholder(); }

std::shared_ptr<ZTView> ZTDocumentFeatureController::CreateView() { return ZTView::Create(); }

void ZTDocumentFeatureController::OnModelChanged() {
    // Dropped even if there is no new model, so that events of the previous one no longer reach
    // this controller.
    m_modelConnections.DisconnectAll();
    const auto model = GetTypedModel();
    if (GetView() && model) {
        ConnectEventKinds(m_modelConnections, model->GetEventSender(), [this](ZTEvent& e) { return OnModelEvent(e); },
                          {&ZTDocumentSetModel::CatalogChangedEvent, &ZTDocumentSetModel::DocumentChangedEvent,
                           &ZTDocumentSetModel::FolderTagsReloadedEvent, &ZTDocumentSetModel::FolderTagsChangedEvent,
                           &ZTDocumentSetModel::FolderTagsEditedEvent, &ZTDocumentSetModel::FolderTagDeletedEvent});
        // Takes the new model's conditions as the base and hands the model to a list that was
        // created earlier.
        ResetWorkingAttribute();
    }
    ZTControllerT<ZTDocumentSetModel>::OnModelChanged();
}

// ---- the views ----

std::shared_ptr<ZTView> ZTDocumentFeatureController::CreateDocumentList(int32_t listKind) {
    auto controller = ZTDocumentListController::Create(listKind);
    const auto view = controller ? controller->GetView() : nullptr;
    if (!view) return nullptr;
    // The members change only after the view is known to exist, so a failed creation leaves an
    // earlier list in use.
    m_listController = controller;
    m_listView = view;
    // The list may be created before or after the model is set. Here it gets a model that is
    // already present; otherwise ResetWorkingAttribute supplies it later.
    if (const auto model = GetTypedModel()) m_listController->SetModel(model);
    ShowAndConnectPart(m_viewConnections, *m_listView, [this](ZTEvent& e) { return OnDocumentListEvent(e); });
    m_listView->SetDropAcceptance(1);
    return m_listView;
}

std::shared_ptr<ZTView> ZTDocumentFeatureController::CreateTagCloud(int32_t layout) {
    const auto view = Zantor::CreateTagCloudList();
    if (!view) return nullptr;
    m_tagCloud = view;
    ZTScrollView::SetScrollBarPlacement(m_tagCloud, kTagCloudBars);
    ZTScrollView::SetVerticalStep(m_tagCloud, ScaleY(24));
    SetTagCloudListStyle(m_tagCloud, uint32_t(layout));
    ShowAndConnectPart(m_viewConnections, *m_tagCloud, [this](ZTEvent& e) { return OnTagCloudNotification(e); });
    return m_tagCloud;
}

std::shared_ptr<ZTView> ZTDocumentFeatureController::CreateSearchBox(int32_t style) {
    // Unlike the list and the tag cloud, the member is assigned before the test, so a failed
    // creation also clears the previous box.
    m_searchBox = ZTView::Create();
    if (!m_searchBox) return nullptr;
    m_searchBoxStyle = style;
    ConnectSearchBox(m_viewConnections, *m_searchBox, [this](ZTEvent& e) { return OnSearchBoxEvent(e); });
    return m_searchBox;
}

// Both pointers are kept, so the list can still be used afterwards and the destructor sends the
// notification once more.
void ZTDocumentFeatureController::DetachDocumentList() {
    if (m_listController && m_listView) m_listView->Notify(DetachId.Get());
}

// ---- forwarded list operations ----

std::shared_ptr<ZTDocumentModel> ZTDocumentFeatureController::GetSelectedDocument() {
    const auto model = GetTypedModel();
    if (!m_listController || !model) return nullptr;
    std::vector<int32_t> serials;
    m_listController->GetSelection(serials);
    // With no selection or several selected documents there is no single answer, and the result is
    // null.
    if (serials.size() != 1) return nullptr;
    // The selection holds serials, not positions. A serial such as 42 must first be looked up in
    // the model's results, and one that is no longer there yields null.
    const int32_t index = model->FindResultBySerial(serials.front());
    return index >= 0 && index < model->GetResultCount() ? model->GetResult(index) : nullptr;
}

void ZTDocumentFeatureController::GetSelectedDocuments(std::vector<int32_t>& out) {
    if (m_listController) m_listController->GetSelection(out);
}

int32_t ZTDocumentFeatureController::CanActOnSelection() {
    if (!m_listController) return 0;
    std::vector<int32_t> serials;
    // The selection is read afresh for each call, here and in ActOnSelection, so neither relies on
    // what the other saw.
    m_listController->GetSelection(serials);
    return m_listController->CanDeleteDocuments(serials);
}

void ZTDocumentFeatureController::ActOnSelection() {
    if (!m_listController) return;
    std::vector<int32_t> serials;
    m_listController->GetSelection(serials);
    m_listController->DeleteDocumentsIfAllowed(serials);
}

int32_t ZTDocumentFeatureController::ActOnFocusedDocument() {
    return m_listController && m_listController->OpenFocusedItem() ? 1 : 0;
}

void ZTDocumentFeatureController::SetDisplayStyle(int32_t style) {
    if (m_listController) m_listController->SetDisplayMode(style);
}

void ZTDocumentFeatureController::GetDisplayStyle(int32_t& out) {
    // Without a list, out keeps the caller's value, so it should be initialised before the call.
    // GetSortOrder behaves the same way.
    if (m_listController) m_listController->GetDisplayMode(out);
}

void ZTDocumentFeatureController::SetSortOrder(int32_t key, int32_t direction) {
    if (m_listController) m_listController->SetSortOrder(key, direction);
}

void ZTDocumentFeatureController::GetSortOrder(int32_t& key, int32_t& direction) {
    if (m_listController) m_listController->GetSortOrder(key, direction);
}

void ZTDocumentFeatureController::SetColumnLayout(int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4,
                                                  int32_t w5) {
    if (m_listController) m_listController->SetColumnWidths(w0, w1, w2, w3, w4, w5);
}

void ZTDocumentFeatureController::SetColumnLayoutAndApply(int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4,
                                                          int32_t w5) {
    if (!m_listController) return;
    m_listController->SetColumnWidths(w0, w1, w2, w3, w4, w5);
    // The relayout is the difference from SetColumnLayout, which passes on the widths and asks for
    // nothing more.
    if (const auto& list = m_listController->GetListView()) list->RelayoutChildList();
}

// No list reads as mode 0, so callers that test for a nonzero mode take the ordinary path through
// Refresh, which then returns at once.
int32_t ZTDocumentFeatureController::GetListMode() { return m_listController ? m_listController->GetListKind() : 0; }

// ---- searching ----

void ZTDocumentFeatureController::PrepareAttribute(ZTDocumentSetAttribute& attribute, int32_t*) {
    // Copies the base conditions without marking a change. Before a base exists the attribute
    // stays as the caller made it.
    if (m_working) attribute.Assign(*m_working);
}

// Only adds to the attribute and only raises changed to 1, so the caller starts with both in a
// known state. A null changed is allowed.
void ZTDocumentFeatureController::AddSearchConditions(ZTDocumentSetAttribute& attribute, int32_t* changed) {
    if (m_searchText.GetLength() > 0) {
        attribute.AddFreeWords(m_searchText, true);
        if (changed) *changed = 1;
    }
    // Each selected item adds a condition according to its kind. Flag names are compared exactly,
    // including case, and a name missing from kFlagItems sets no filter.
    const int32_t selected = ForEachSelectedTagCloudItem(m_tagCloud, [&](int32_t kind, const ZTString& name) {
        if (kind == kUserTagItem) {
            ZTTagCloudItem tag;
            tag.SetName(name);
            attribute.AddTag(tag);
        } else if (kind == kSystemTagItem) {
            ZTSystemTagCloudItem tag;
            tag.SetName(name);
            attribute.AddSystemTag(tag);
        } else if (kind == kFlagItem) {
            for (const SFlagItem& flag : kFlagItems)
                if (name.GetView() == flag.name) attribute.SetDocumentFilter(flag.filter);
        }
    });
    if (selected > 0 && changed) *changed = 1;
}

void ZTDocumentFeatureController::BuildSearchAttribute() {
    const auto model = GetTypedModel();
    if (!m_listController || !model) return;
    // Starting from an empty attribute each time keeps earlier input from piling up: after "ab" is
    // extended to "abc", only "abc" is in the conditions. The base in m_working is not altered by
    // this.
    ZTDocumentSetAttribute fresh;
    int32_t changed = 0;
    PrepareAttribute(fresh, &changed);
    AddSearchConditions(fresh, &changed);
    // The same tag can come from the base and from a selected cloud item, so it may have been
    // added twice.
    fresh.RemoveDuplicates();
    if (const auto& conditions = model->GetConditions()) conditions->Assign(fresh);
}

void ZTDocumentFeatureController::Refresh() {
    if (!m_listController || !m_listView) return;
    // The conditions must be in the model before the list is notified, because the notification
    // carries only an id.
    BuildSearchAttribute();
    m_listView->Notify(SearchRequestId.Get());
}

void ZTDocumentFeatureController::ShowVelmoraWorks() {
    const auto model = GetTypedModel();
    if (!model) return;
    ZTDocumentSetAttribute fresh;
    // This search does not go through BuildSearchAttribute, so the typed text and the cloud
    // selection are not added here. It consists of the prepared conditions and one system tag.
    PrepareVelmoraWorksAttribute(fresh);
    ZTSystemTagCloudItem tag;
    tag.SetName(ZTString(u"VelmoraWork"));
    fresh.AddSystemTag(tag);
    fresh.RemoveDuplicates();
    // Both parts of the list are required before the model's conditions are replaced, so without a
    // list they keep their earlier content.
    if (!m_listController || !m_listView) return;
    if (const auto& conditions = model->GetConditions()) conditions->Assign(fresh);
    m_listView->Notify(SearchRequestId.Get());
}

void ZTDocumentFeatureController::SetListMode(int32_t mode) {
    // The list gets its new kind before the search starts. Without a model the kind is still
    // stored in the list, but no search follows.
    if (m_listController) m_listController->SetListKind(mode);
    if (!GetTypedModel()) return;
    if (mode != 0)
        ShowVelmoraWorks();
    else
        Refresh();
}

void ZTDocumentFeatureController::ResetWorkingAttribute() {
    const auto model = GetTypedModel();
    if (!model) return;
    m_working = std::make_shared<ZTDocumentSetAttribute>();
    // A copy is needed because each refresh overwrites the model's conditions with text and tags
    // added. Whatever the conditions hold at this moment becomes the base, so calling this after a
    // search would make that search's text and tags part of it. If the model has no conditions,
    // the base is empty.
    if (const auto& conditions = model->GetConditions()) m_working->Assign(*conditions);
    if (m_listController) m_listController->SetModel(model);
    if (const auto view = GetView()) view->Invalidate();
}

void ZTDocumentFeatureController::ApplyAttribute(const ZTDocumentSetAttribute& attribute,
                                                 const std::shared_ptr<ZTFolderTagCloudItem>& folder, bool reload) {
    const auto model = GetTypedModel();
    if (!model || !GetView()) return;
    // The base is replaced before the rebuild below, since PrepareAttribute reads it there.
    // Skipping this would bring the old conditions back at the next refresh.
    m_working = std::make_shared<ZTDocumentSetAttribute>();
    m_working->Assign(attribute);
    if (const auto& conditions = model->GetConditions()) conditions->Assign(attribute);
    model->RefreshTreeState(folder);
    if (m_folderTagTree) RebuildFolderTagTree();
    if (reload) {
        model->ClearResults();
        // Emptied before Refresh, which reads the selected items from the cloud; tags picked under
        // the old conditions would otherwise narrow the new search.
        EmptyTagCloud();
        Refresh();
    } else {
        // Without a reload the model's conditions still gain the typed text and the selected tags,
        // but the list is not told to search and keeps its results.
        BuildSearchAttribute();
    }
}

// Clears what the user added, namely the typed text and the cloud selection. The base in m_working
// stays, so the view falls back to all documents of the current base, not of the whole catalog.
void ZTDocumentFeatureController::ClearConditions() {
    m_searchText = ZTString();
    if (m_searchBox) m_searchBox->Invalidate();
    if (m_tagCloud) {
        SReceiveTagCloudListItems items;
        GetTagCloudListItems(m_tagCloud, items);
        // Every item is deselected before the single refresh below, so one search covers the whole
        // change.
        for (const auto& item : items)
            if (item) SetTagCloudListItemSelected(m_tagCloud, item->index, 0);
        m_tagCloud->Invalidate();
    }
    // Refresh comes before the event, so that listeners find the new conditions in the model.
    Refresh();
    ZTEvent event(ListChangedEvent.Get());
    SendEvent(event);
}

// ---- the search box ----

uint32_t ZTDocumentFeatureController::OnSearchBoxEvent(ZTEvent& event) {
    // Returns 1 for an event dealt with here and 0 otherwise. A paint that does not touch the box
    // counts as dealt with, while a paint without a graphic context does not.
    if (!m_searchBox) return 0;
    const SRect bounds = m_searchBox->GetBounds();
    const int32_t iconWidth = m_searchIcon.GetWidth();
    if (event.GetKind() == DrawEvent.Get()) {
        const ZTDrawEventParameter draw(event);
        const auto& context = draw.GetGraphicContext();
        if (!context) return 0;
        if (!RectsMeet(bounds, draw.GetUpdateRect())) return 1;
        const ZTChannel opaque(uint8_t(255));
        const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
        if (m_searchBoxStyle != 0) {
            // The rounded background is kept between paints and made again only when the width or
            // height differs. A failed creation leaves it null and the contents are drawn without
            // it.
            if (!m_searchBoxBackground || m_searchBoxBackground->GetWidth() != width ||
                m_searchBoxBackground->GetHeight() != height)
                m_searchBoxBackground = MakeRoundRectImage(width, height, ScaleX(5), draw.GetColor(18), opaque);
            if (m_searchBoxBackground)
                context->DrawOffscreen(bounds.left, bounds.top, *m_searchBoxBackground, 0, 0, width, height, opaque,
                                       0);
        } else {
            context->FrameRect(bounds.left, bounds.top, bounds.right, bounds.bottom, 1, draw.GetColor(9), opaque);
        }
        DrawSearchBoxContents(*context, draw, bounds, m_searchIcon, m_searchText, Placeholder());
        return 1;
    }
    if (event.GetKind() == LeftButtonDownEvent.Get()) {
        SRect hit = bounds;
        // A negative inflation shrinks the rectangle. With a scale of one, a box from 0 to 200
        // accepts clicks from 5 to 195, and a press on the border is left unhandled.
        hit.Inflate(-ScaleX(5), -ScaleY(5));
        const SPoint p = ZTMouseEventParameter(event).GetPoint();
        if (!RectHolds(hit, p.x, p.y)) return 0;
        SRect text = hit;
        // Keeps the editor clear of the icon: with a left edge of 5, an icon 16 wide and a gap of
        // 3, the text starts at 24.
        text.left += iconWidth + ScaleX(3);
        SRect screen = text;
        m_searchBox->ConvertRectToScreen(screen, text);
        // Copied before editing, because OnSearchText passes m_searchText to be updated while the
        // editor is open. Comparing with the member afterwards could miss a change already taken
        // over.
        const ZTString old = m_searchText;
        ZTString edited;
        const bool accepted =
            EditTextInPlaceWithHandler(edited, m_searchText, screen, 0, 0, kSearchTextLimit, 1, GetView(),
                                       [this](ZTEvent& e) { return OnSearchText(e); });
        // Only the repaint is requested here. The search itself runs from OnSearchText during the
        // edit.
        if (accepted && edited.GetView() != old.GetView()) m_searchBox->InvalidateRect(bounds);
        return 1;
    }
    return 0;
}

uint32_t ZTDocumentFeatureController::OnSearchText(ZTEvent& event) {
    // A refresh happens only when the helper reports a changed text, so other events from the
    // editor do not start a search.
    if (TakeChangedSearchText(event, m_searchText)) Refresh();
    return 0;
}

// ---- the document list ----

void ZTDocumentFeatureController::RelayItem(ZTEvent& event, const ZTIdentifier& id, const ZTIdentifier& key) {
    // Turns a serial from the list into the document itself and notifies the controller's own view
    // with it, under the given id and key. The relay is dropped silently if the view, the model,
    // the serial or the document is missing.
    const auto view = GetView();
    const auto model = GetTypedModel();
    if (!view || !model) return;
    int64_t serial = -1;
    if (!event.GetParameters().GetInt64Value(ZTDocumentChildList::kDocChildListParamDocumentId.Get(), serial)) return;
    // The parameter is 64 bits wide, while the model looks serials up as 32-bit values. The
    // position found is checked against the result count before it is used.
    const int32_t index = model->FindResultBySerial(int32_t(serial));
    if (index < 0 || index >= model->GetResultCount()) return;
    const auto document = model->GetResult(index);
    if (!document) return;
    ZTEvent relay;
    relay.GetParameters().SetValue(key.Get(), document);
    view->NotifyWith(id.Get(), relay);
}

uint32_t ZTDocumentFeatureController::OnDocumentListEvent(ZTEvent& event) {
    // Only control notifications are looked at; the sender id then decides what happened. The
    // return value is 1 for a sender dealt with here and 0 for the rest.
    if (event.GetKind() != ControlNotificationEvent.Get()) return 0;
    using List = ZTDocumentListController;
    using Child = ZTDocumentChildList;
    const uint32_t sender = uint32_t(GetSenderId(event));
    const auto& p = event.GetParameters();
    if (sender == List::kDocumentListResultsAdded.Get()) {
        // Both parameters must be present for this to count as a delivery of results. Their values
        // are not read, since listeners are told only that something changed.
        if (!p.Contains(List::kDocumentListResultDocuments.Get()) || !p.Contains(List::kDocumentListResultFinal.Get()))
            return 0;
        ZTEvent changed(ListChangedEvent.Get());
        SendEvent(changed);
        return 1;
    }
    if (sender == List::kDocumentListSelectionForwarded.Get() || sender == Child::kDocChildListSelectionChanged.Get()) {
        ZTEvent changed(ListChangedEvent.Get());
        SendEvent(changed);
        return 1;
    }
    if (sender == Child::kDocChildListMessageClicked.Get()) {
        // A click on the message in the list drops the typed text and the tag selection and
        // searches again.
        ClearConditions();
        return 1;
    }
    if (sender == List::kDocumentListTagResults.Get()) {
        FillTagCloud(event);
        return 1;
    }
    struct SRelay {
        ZTIdentifier* from;
        ZTIdentifier* to;
        ZTIdentifier* key;
        int32_t mode;
    };
    // Each row maps a list notification to the id and key that are relayed. Mode -1 accepts every
    // list mode, other values only their own: a Kind2 click is relayed in mode 2, while in mode 1
    // it returns 0 and sends nothing. A badge and a click with the same number share one document
    // key.
    const SRelay relays[] = {{&Child::kDocChildListBadgeA, &ItemButton1Id, &DocumentKey1, -1},
                             {&Child::kDocChildListBadgeB, &ItemButton2Id, &DocumentKey2, -1},
                             {&Child::kDocChildListBadgeC, &ItemButton3Id, &DocumentKey3, -1},
                             {&Child::kDocChildListBadgeD, &ItemButton4Id, &DocumentKey4, -1},
                             {&Child::kDocChildListKind1Click, &ItemPick1Id, &DocumentKey1, 1},
                             {&Child::kDocChildListKind2Click, &ItemPick2Id, &DocumentKey2, 2},
                             {&Child::kDocChildListKind3Click, &ItemPick3Id, &DocumentKey3, 3}};
    for (const SRelay& relay : relays) {
        if (sender != relay.from->Get()) continue;
        if (relay.mode >= 0 && GetListMode() != relay.mode) return 0;
        // The notification counts as dealt with even if RelayItem finds no document to pass on.
        RelayItem(event, *relay.to, *relay.key);
        return 1;
    }
    return 0;
}

// ---- model events ----

uint32_t ZTDocumentFeatureController::OnModelEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const auto model = GetTypedModel();
    if (kind == ZTDocumentSetModel::CatalogChangedEvent.Get()) {
        // Old results and cloud items go first, so that nothing from the previous catalog is shown
        // or selected when the new search begins.
        if (model) model->ClearResults();
        EmptyTagCloud();
        if (GetListMode() != 0)
            ShowVelmoraWorks();
        else
            Refresh();
    } else if (kind == ZTDocumentSetModel::DocumentChangedEvent.Get()) {
        Refresh();
    } else if (kind == ZTDocumentSetModel::FolderTagsReloadedEvent.Get() ||
               kind == ZTDocumentSetModel::FolderTagsChangedEvent.Get()) {
        // Both events share one path; the argument is true only for a reload.
        AfterFolderTagsChanged(kind == ZTDocumentSetModel::FolderTagsReloadedEvent.Get());
    } else if (kind == ZTDocumentSetModel::FolderTagsEditedEvent.Get()) {
        if (!model) return 0;
        // The tree is rebuilt before its selection is read, so the row looked up below belongs to
        // the new items. The choice is then announced again with the current item; a negative row
        // means there is none to announce.
        RebuildFolderTagTree();
        RelayoutTree(0);
        const int32_t row = SingleSelectedRow();
        if (row >= 0) NotifyFolderTagChosen(ItemAt(row));
    } else if (kind == ZTDocumentSetModel::FolderTagDeletedEvent.Get()) {
        MoveSelectionOffDeleted(event);
    }
    // Every path returns 0, including those that acted on the event.
    return 0;
}

// ---- the tag cloud ----

void ZTDocumentFeatureController::EmptyTagCloud() {
    if (m_tagCloud) SetTagCloudListItems(m_tagCloud, {});
}

void ZTDocumentFeatureController::AppendFlagItems(STagCloudListItems& list) {
    if (!m_flagFilter) return;
    // The captions are shared by all controllers and loaded when first needed. One that came back
    // empty is requested again on the next fill.
    static ZTString labels[std::size(kFlagItems)];
    for (size_t i = 0; i < std::size(kFlagItems); ++i) {
        if (labels[i].GetLength() == 0) labels[i] = GetListText(kFlagItems[i].label);
        auto item = std::make_shared<STagCloudListItem>();
        item->value = kFlagItem;
        // The internal name is stored as the key and the translated label only as the caption,
        // because AddSearchConditions finds the filter by name.
        item->name = std::make_shared<ZTString>(kFlagItems[i].name);
        item->caption = std::make_shared<ZTString>(labels[i]);
        list.push_back(item);
    }
}

void ZTDocumentFeatureController::FillTagCloud(ZTEvent& event) {
    std::shared_ptr<SearchResultDocumentTagItems> tags;
    std::shared_ptr<SearchResultDocumentSystemTagItems> systemTags;
    // Either list may be absent. Its pointer then stays null and that part of the cloud is
    // skipped.
    event.GetParameters().GetValue(ZTDocumentListController::kDocumentListTagItems.Get(), tags);
    event.GetParameters().GetValue(ZTDocumentListController::kDocumentListSystemTagItems.Get(), systemTags);
    if (!m_tagCloud) return;
    SReceiveTagCloudListItems was;
    // The selection is read before the items are replaced and handed to ShowTagCloudItems with the
    // new list; afterwards the old items could no longer be asked for.
    GetSelectedTagCloudListItems(m_tagCloud, was);
    STagCloudListItems list;
    AppendFlagItems(list);
    // Without a tree this is false, and the favourites stay in the cloud.
    const bool flat = m_folderTagTree && (FolderTagTreeGetFlags(m_folderTagTree) & kTreeListMode) != 0;
    if (systemTags)
        for (const auto& result : *systemTags) {
            if (!result || !result->tag || result->tag->GetName().GetLength() == 0) continue;
            const ZTString& name = result->tag->GetName();
            // A flat tree shows the favourites itself.
            if (flat && EqualsIgnoringCase(name, u"Favorite")) continue;
            auto item = std::make_shared<STagCloudListItem>();
            // System tags without a label are left out here. The finished order is flags, system
            // tags, then user tags.
            if (InitTagCloudListItem(*item, name, true)) list.push_back(item);
        }
    if (tags)
        for (const auto& result : *tags) {
            if (!result || !result->tag) continue;
            auto item = std::make_shared<STagCloudListItem>();
            if (InitTagCloudListItem(*item, result->tag->GetName(), false)) list.push_back(item);
        }
    ShowTagCloudItems(m_tagCloud, list, was);
}

uint32_t ZTDocumentFeatureController::OnTagCloudNotification(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent.Get() || GetSenderId(event) != TagCloudListSelectionChanged.Get())
        return 0;
    std::shared_ptr<SReceiveTagCloudListItem> clicked;
    // A notification that names no item is left unhandled and starts no search.
    if (!event.GetParameters().GetValue(TagCloudListItemParameter.Get(), clicked) || !clicked) return 0;
    // Applies only when the click selected the item, not when it cleared it. It has to run before
    // Refresh, which builds the conditions from whatever is selected in the cloud by then.
    if (m_tagCloud && clicked->selected) KeepOneTagCloudSelection(m_tagCloud, *clicked, kFlagItem);
    Refresh();
    return 1;
}

} // namespace Zantor
