/*
 * Joins a material list, a tag filter, a folder tree and a search box into one search over a
 * material set model. The base conditions, which include the chosen folder, are kept apart from
 * the free word and the selected filter entries; each search merges them into the model's
 * conditions and then tells the list view to start. The tags found come back as a notification of
 * the list view and refill the filter. Events of the model lead to new searches or a rebuilt tree.
 * The part views are created separately, and the methods check for those that do not exist yet.
 */
#include "framework/library/lists/ZTMaterialFeatureController.h"

#include <algorithm>
#include <cstdio>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTClock.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/lists/FeatureControllerSupport.h"
#include "framework/library/lists/ListControllerSupport.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/ZTListCellGrid.h"
#include "framework/library/lists/ZTMaterialList.h"
#include "framework/library/lists/ZTMaterialListController.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tags/ZTTagCloudList.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTQUILInterProcessDocumentCommandParameter.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/controls/ZTTextEntryWindow.h"

namespace Zantor {

ZTIdentifier ZTMaterialFeatureController::kMaterialFeatureChanged;
ZTIdentifier ZTMaterialFeatureController::kMaterialFeatureFolderChosen;
ZTIdentifier ZTMaterialFeatureController::kMaterialFeatureFolderNode;

namespace materialfeature {

constexpr uint32_t kSearchIcon = 0x1C0004;
constexpr uint32_t kSearchHint = 0x1B0067;
constexpr uint32_t kCreatedLabel = 0x1C0013;
constexpr uint32_t kDownloadedLabel = 0x1C0014;
constexpr int32_t kSearchTextLimit = 1024;
constexpr uint8_t kTagListFlags = 20;
constexpr uint8_t kTreeFlags = 21;
constexpr uint32_t kTreeStyle = 5;

// Shared by all controllers of the process, one for each command, so opening a material does not
// hold back opening its details. 0 means that no interval is running.
int64_t g_lastOpenTick = 0;
int64_t g_lastDetailTick = 0;

// The kind names a material can be filed by; compared exactly.
const char16_t* const kKnownKinds[] = {
    u"character", u"character_v2", u"character_v3", u"character_v4", u"room", u"room_v2", u"room_v3", u"room_v4",
    u"other_3dmodel", u"smallobject", u"smallobject_v3", u"smallobject_v4", u"3dmodel", u"3dmodel_v2", u"image",
    u"frame_template", u"layer_template", u"balloon", u"brush", u"gradation", u"other_tool", u"color_set",
    u"proportion", u"pose", u"motion", u"camera_motion", u"auto_action", u"gradation_set", u"characterparts_face",
    u"characterparts_face_v2", u"characterparts_body", u"characterparts_body_v2", u"characterparts_hair",
    u"characterparts_hair_v2", u"animation", u"workspace"};

// The kind decides how AddConditions reads the entry back, and the name is the value it then uses.
// A caption is a separate text, so the special entries can keep a fixed name while their label
// comes from the resources. An empty caption is left unset.
std::shared_ptr<STagCloudListItem> MakeEntry(int32_t kind, const ZTString& text, const ZTString* caption) {
    auto entry = std::make_shared<STagCloudListItem>();
    entry->value = kind;
    entry->name = std::make_shared<ZTString>(text);
    if (caption && caption->GetLength() > 0) entry->caption = std::make_shared<ZTString>(*caption);
    entry->selected = 0;
    entry->enabled = 1;
    return entry;
}

} // namespace materialfeature

using namespace materialfeature;

// m_conditions is set from the start and is later replaced only by another new object, so
// GetConditions and ChooseFolder use it without a null check.
ZTMaterialFeatureController::ZTMaterialFeatureController()
    : m_searchIcon(GetListPiece(kSearchIcon)), m_conditions(std::make_shared<ZTMaterialSetAttribute>()) {}

ZTMaterialFeatureController::~ZTMaterialFeatureController() {
    // Has to run while the list view still exists, because the request travels as a notification
    // of that view. The connections go next, before the parts are released, since their handlers
    // hold a plain pointer to this controller.
    SuspendListSearch();
    m_viewConnections.DisconnectAll();
    m_modelConnections.DisconnectAll();
    m_listController.reset();
    m_reservedView.reset();
    m_listView.reset();
    m_folderTree.reset();
    m_tagFilterList.reset();
    m_searchBox.reset();
}

std::shared_ptr<ZTMaterialFeatureController> ZTMaterialFeatureController::Create() {
    return CreateCompletedController<ZTMaterialFeatureController>();
}

std::shared_ptr<ZTView> ZTMaterialFeatureController::CreateView() { return ZTView::Create(); }

// With both ticks at 0 the next command of either sort is sent without waiting for the interval.
void ZTMaterialFeatureController::ResetCommandTicks() { g_lastOpenTick = g_lastDetailTick = 0; }

void ZTMaterialFeatureController::OnModelChanged() {
    // Drops the connections to the previous model first, also when there is no new model, so that
    // its events can no longer start searches here.
    m_modelConnections.DisconnectAll();
    const auto model = GetTypedModel();
    if (GetView() && model) {
        ConnectEventKinds(
            m_modelConnections, model->GetEventSender(), [this](ZTEvent& e) { return HandleModelEvent(e); },
            {&ZTMaterialSetModel::kMaterialSetCatalogUpdatedEvent, &ZTMaterialSetModel::kMaterialSetMaterialAddedEvent,
             &ZTMaterialSetModel::kMaterialSetEntryChangedEvent, &ZTMaterialSetModel::kMaterialSetCatalogReloadedEvent,
             &ZTMaterialSetModel::kMaterialSetFolderTagsChangedEvent, &ZTMaterialSetModel::kMaterialSetEditedEvent,
             &ZTMaterialSetModel::kMaterialSetValueNoticeEvent});
        // Hands the model on to the list only if the list controller exists by now, so
        // CreateMaterialList has to come before the model is set for this to take effect.
        AdoptModelConditions();
    }
    ZTControllerT<ZTMaterialSetModel>::OnModelChanged();
}

// Most of the controller's work depends on this part: without the list controller no search
// starts, no conditions reach the model, and the selection queries answer 0. Returns null when the
// list controller cannot be made.
std::shared_ptr<ZTView> ZTMaterialFeatureController::CreateMaterialList(int32_t flags) {
    m_listController = ZTMaterialListController::Create(flags);
    if (!m_listController) return nullptr;
    m_listController->SetOwnerCallback(m_listCallback);
    m_listView = m_listController->GetView();
    if (m_listView) {
        auto handler = [this](ZTEvent& e) { return HandleListViewEvent(e); };
        ShowAndConnectPart(m_viewConnections, *m_listView, handler);
        ConnectDropEvents(m_viewConnections, *m_listView, handler);
        m_listView->SetDropAcceptance(3);
    }
    return m_listView;
}

std::shared_ptr<ZTView> ZTMaterialFeatureController::CreateTagFilterList() {
    m_tagFilterList = Zantor::CreateTagCloudList();
    if (m_tagFilterList) {
        ZTScrollView::SetScrollBarPlacement(m_tagFilterList, kTagListFlags);
        ZTScrollView::SetVerticalStep(m_tagFilterList, ScaleY(24));
        ShowAndConnectPart(m_viewConnections, *m_tagFilterList, [this](ZTEvent& e) { return HandleTagFilterEvent(e); });
    }
    return m_tagFilterList;
}

std::shared_ptr<ZTView> ZTMaterialFeatureController::CreateFolderTree() {
    m_folderTree = CreateFolderTagTreeView();
    if (m_folderTree) {
        ZTScrollView::SetScrollBarPlacement(m_folderTree, kTreeFlags);
        ZTScrollView::SetVerticalStep(m_folderTree, ScaleY(24));
        ZTScrollView::SetHorizontalStep(m_folderTree, ScaleX(12));
        FolderTagTreeSetFlags(m_folderTree, kTreeStyle);
        auto handler = [this](ZTEvent& e) { return HandleFolderTreeEvent(e); };
        ShowAndConnectPart(m_viewConnections, *m_folderTree, handler);
        m_folderTree->SetDropAcceptance(3);
        ConnectDropEvents(m_viewConnections, *m_folderTree, handler);
        // The commands arrive at the same handler as the tree's notifications and drops, which
        // therefore has to tell them apart by the event.
        for (ZTIdentifier* command :
             {&kFolderTreeNewItemCommand, &kFolderTreeDeleteItemCommand, &kFolderTreeRenameItemCommand})
            m_viewConnections.Add(m_folderTree->ConnectCommandHandler(handler, command->Get()));
    }
    return m_folderTree;
}

// The box is a plain view without drawing or editing of its own; HandleSearchBoxEvent supplies
// both.
std::shared_ptr<ZTView> ZTMaterialFeatureController::CreateSearchBox() {
    m_searchBox = ZTView::Create();
    ConnectSearchBox(m_viewConnections, *m_searchBox, [this](ZTEvent& e) { return HandleSearchBoxEvent(e); });
    return m_searchBox;
}

// Brings the model's conditions up to date before the list is told to start, as the list searches
// with the model it was given. Returns 0 and does nothing until both the list controller and its
// view exist. Both arguments are passed on unchanged: searches that follow a user's choice use a
// start of 1, those that follow a catalog update or an added material use 0.
int32_t ZTMaterialFeatureController::ApplySearch(int32_t value, uint32_t start) {
    if (!m_listController || !m_listView) return 0;
    RebuildModelConditions();
    ZTEvent event;
    event.GetParameters().SetIntValue(ZTMaterialListController::kMaterialListCheckTarget.Get(), value);
    event.GetParameters().SetUnsignedValue(ZTMaterialListController::kMaterialListStartArgument.Get(), start);
    m_listView->NotifyWith(ZTMaterialListController::kMaterialListStartSearch.Get(), event);
    return 1;
}

// Builds the conditions anew from the base each time instead of adding to those in the model. When
// the free word changes from "tree" to "sky", the next search therefore holds only "sky" and not
// both.
void ZTMaterialFeatureController::RebuildModelConditions() {
    const auto model = GetTypedModel();
    if (!m_listController || !model) return;
    ZTMaterialSetAttribute fresh;
    int32_t changed = 0;
    GetConditions(fresh);
    AddConditions(fresh, changed);
    // A tag can be in the base conditions and also be selected in the filter, which would
    // otherwise list it twice.
    fresh.RemoveDuplicates();
    if (const auto conditions = model->GetConditions()) conditions->Assign(fresh);
    // Without a free word or a tag filter there is nothing to clear: an empty list says nothing then.
    m_listController->ShowClearConditionsLine(changed != 0);
}

// Takes the model's conditions as the new base. They are copied, not shared:
// RebuildModelConditions writes the free word and filter tags into the model's object, and with a
// shared one these would become part of the base and could not be removed by clearing the search.
// If the model has no conditions, the previous base stays.
void ZTMaterialFeatureController::AdoptModelConditions() {
    const auto model = GetTypedModel();
    if (!m_listController || !model) return;
    if (const auto conditions = model->GetConditions())
        m_conditions = std::make_shared<ZTMaterialSetAttribute>(*conditions);
    m_listController->SetModel(model);
    if (const auto view = GetView()) view->Invalidate();
}

// Replaces the base conditions from outside. With reset the old results and filter entries are
// dropped and a search starts; without it only the model's conditions are rebuilt, and the results
// stay as they are until something else starts a search. Does nothing without a model or a view.
void ZTMaterialFeatureController::SetConditions(const ZTMaterialSetAttribute& attribute,
                                                const std::shared_ptr<SFolderTagTreeItem>& folder, int32_t reset) {
    const auto model = GetTypedModel();
    if (!model || !GetView()) return;
    m_conditions = std::make_shared<ZTMaterialSetAttribute>(attribute);
    if (const auto conditions = model->GetConditions()) conditions->Assign(*m_conditions);
    // The folder tags are refreshed before the tree is rebuilt, because the tree is filled from
    // the model's folder roots.
    model->RefreshFolderTags(folder);
    if (m_folderTree) RebuildTreeWithMarks();
    if (reset) {
        model->RemoveAllEntries();
        // Must come before ApplySearch, which reads the filter's selection: entries still selected
        // from the previous results would narrow the new search.
        EmptyTagFilter();
        ApplySearch(0, 1);
    } else {
        RebuildModelConditions();
    }
}

// Gives the base conditions only; the free word and the selected filter entries are added by
// AddConditions.
void ZTMaterialFeatureController::GetConditions(ZTMaterialSetAttribute& out) { out.Assign(*m_conditions); }

// Adds the user's own narrowing to a copy of the base conditions. The changed flag is only ever
// raised, never cleared, so the caller has to start it at 0.
void ZTMaterialFeatureController::AddConditions(ZTMaterialSetAttribute& attribute, int32_t& changed) {
    if (m_freeWord.GetLength() > 0) {
        attribute.AddFreeWord(m_freeWord, true);
        changed = 1;
    }
    // The state filter comes from the tag filter alone: a value in the base conditions is
    // overwritten here, and without a selected special entry it stays 0.
    attribute.SetStateFilter(0);
    const int32_t selected = ForEachSelectedTagCloudItem(m_tagFilterList, [&](int32_t kind, const ZTString& name) {
        if (kind == kSystemTagEntry) {
            ZTSystemTagCloudItem item;
            item.SetName(name);
            attribute.AddExtraSystemTag(item);
        } else if (kind == kTagEntry) {
            ZTTagCloudItem item;
            item.SetName(name);
            attribute.AddTag(item);
        } else if (kind == kSpecialEntry) {
            // Each call replaces the state filter instead of combining it, so with both special
            // entries selected the one visited last would win. HandleTagFilterEvent deals with
            // this when an entry is switched on.
            if (name.GetView() == u"CreatedMaterial") attribute.SetStateFilter(1);
            if (name.GetView() == u"DownloadMaterial") attribute.SetStateFilter(2);
        }
    });
    if (selected > 0) changed = 1;
}

// Makes a folder the only folder condition and searches again; other base conditions stay. A null
// node or the root adds no folder condition, which lifts the restriction to a folder. The free
// word is also kept, while the filter entries are dropped with the old results.
void ZTMaterialFeatureController::ChooseFolder(const std::shared_ptr<SFolderTagTreeItem>& node) {
    const auto model = GetTypedModel();
    if (!model) return;
    m_conditions->ClearFolderTags();
    m_conditions->ClearFolderTagTrees();
    if (node && !node->IsRoot && model->GetManager()) {
        // Always a condition: a folder whose path cannot be formed shows nothing, not the whole catalog.
        ZTString title, path;
        model->GetManager()->GetFolderTagPath(node, title, path);
        ZTFolderTagCloudItem folder;
        folder.SetTitle(title);
        folder.SetPath(path);
        m_conditions->AddFolderTag(folder);
    }
    if (const auto conditions = model->GetConditions()) conditions->Assign(*m_conditions);
    model->RemoveAllEntries();
    EmptyTagFilter();
    ApplySearch(0, 1);
}

// Drops the selection together with the entries. RebuildTagFilter fills the list again when the
// tags of the next search arrive.
void ZTMaterialFeatureController::EmptyTagFilter() {
    if (m_tagFilterList) SetTagCloudListItems(m_tagFilterList, {});
}

// Undoes what AddConditions contributes and leaves the base alone, so the chosen folder still
// applies to the search that follows. The filter entries stay listed and are only deselected.
void ZTMaterialFeatureController::ClearSearch(int32_t value) {
    m_freeWord = ZTString();
    if (m_searchBox) m_searchBox->Invalidate();
    if (m_tagFilterList) {
        SReceiveTagCloudListItems entries;
        GetTagCloudListItems(m_tagFilterList, entries);
        for (const auto& entry : entries)
            if (entry) SetTagCloudListItemSelected(m_tagFilterList, entry->index, 0);
        m_tagFilterList->Invalidate();
    }
    ApplySearch(value, 1);
    NotifyChanged();
}

void ZTMaterialFeatureController::NotifyChanged() {
    ZTEvent event(kMaterialFeatureChanged.Get());
    SendEvent(event);
}

void ZTMaterialFeatureController::SuspendListSearch() {
    if (m_listController && m_listView) m_listView->Notify(ZTMaterialListController::kMaterialListSuspend.Get());
}

// Null entries are skipped, so an empty list, or one holding only nulls, answers 1. The two
// queries below answer 0 in that case.
int32_t ZTMaterialFeatureController::AllHaveSupportedCatalog(const ZTMaterialModelList& materials) {
    for (const auto& material : materials) {
        if (!material) continue;
        material->GetCatalogMaterial();
        if (!material->IsSupported()) return 0;
    }
    return 1;
}

int32_t ZTMaterialFeatureController::AnyHasUuidMarker(const ZTMaterialModelList& materials) {
    for (const auto& material : materials) {
        if (!material) continue;
        material->GetCatalogMaterial();
        if (material->HasUuidMarker()) return 1;
    }
    return 0;
}

int32_t ZTMaterialFeatureController::AnyHasRunningJob(const ZTMaterialModelList& materials) {
    for (const auto& material : materials) {
        if (!material) continue;
        material->GetCatalogMaterial();
        if (material->HasRunningJobMarker()) return 1;
    }
    return 0;
}

int32_t ZTMaterialFeatureController::IsSingleSelection() {
    return m_listController && m_listController->HasSingleSelection() ? 1 : 0;
}

// Leaves the ids as they were when there is no list, so a caller should pass an empty vector.
void ZTMaterialFeatureController::GetSelection(std::vector<int32_t>& ids) {
    if (m_listController) m_listController->GetSelection(ids);
}

int32_t ZTMaterialFeatureController::CanDelete() {
    return m_listController && m_listController->CanDeleteSelection() ? 1 : 0;
}

int32_t ZTMaterialFeatureController::HasSelection() {
    return m_listController && m_listController->HasSelection() ? 1 : 0;
}

// Looks only at whether the list exists, not at the selection, unlike CanDelete and CanPublish,
// which ask the list controller.
int32_t ZTMaterialFeatureController::CanExport() { return m_listController ? 1 : 0; }

int32_t ZTMaterialFeatureController::CanPublish() {
    return m_listController && m_listController->CanPublishSelection() ? 1 : 0;
}

void ZTMaterialFeatureController::DeleteSelection() {
    if (m_listController) m_listController->DeleteSelection();
}

int32_t ZTMaterialFeatureController::OpenFocused() {
    return m_listController && m_listController->OpenFocusedItem() ? 1 : 0;
}

int32_t ZTMaterialFeatureController::ExportFocused() {
    return m_listController && m_listController->ExportFocusedItem() ? 1 : 0;
}

void ZTMaterialFeatureController::SendPlainRequest() {
    if (m_listController) m_listController->NotifyPlainRequest();
}

int32_t ZTMaterialFeatureController::PublishFocused() {
    return m_listController && m_listController->PublishFocusedItem() ? 1 : 0;
}

void ZTMaterialFeatureController::SetDisplayMode(int32_t mode) {
    if (m_listController) m_listController->SetDisplayMode(mode);
}

// Without a list the mode is not written, so the caller has to give it a value beforehand.
void ZTMaterialFeatureController::GetDisplayMode(int32_t& mode) {
    if (m_listController) mode = m_listController->GetDisplayMode();
}

void ZTMaterialFeatureController::SetSortMode(int32_t mode) {
    if (m_listController) m_listController->SetSortMode(mode);
}

void ZTMaterialFeatureController::GetMaterialListText(const ZTMaterialIdList& ids, ZTString& out) {
    if (m_listController) m_listController->GetMaterialListText(out, ids);
}

// GetEntry takes a position, so the id is first looked up in the model. Null means that the
// material is not among the model's entries.
std::shared_ptr<ZTMaterialModel> ZTMaterialFeatureController::GetEntryById(int32_t id) {
    const auto model = GetTypedModel();
    if (!model) return nullptr;
    const int32_t index = model->IndexOf(id);
    return index >= 0 ? model->GetEntry(index) : nullptr;
}

// Asks the manager, so the material does not have to be among the current results. Each step that
// finds nothing answers 0, as does a kind outside the table: "room_v4" is known, while "Room" and
// "room_v5" are not.
int32_t ZTMaterialFeatureController::IsKnownMaterialKind(const ZTString& path, const ZTString& key) {
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return 0;
    const auto material = manager->FindModel(path, key);
    if (!material) return 0;
    ZTCatalogMaterialDBItem item;
    if (!material->GetDBItem(item)) return 0;
    const auto kind = item.GetMaterialKind();
    if (!kind || kind->GetLength() == 0) return 0;
    for (const char16_t* known : kKnownKinds)
        if (kind->GetView() == known) return 1;
    return 0;
}

// Sends a command to the other application unless the same sort of command was sent less than
// kCommandInterval milliseconds ago. A command that comes too early is dropped, not queued, and
// does not extend the wait, because the tick is left unchanged.
void ZTMaterialFeatureController::SendCommand(int64_t& lastTick, const ZTString& text) {
    // The 32-bit tick count wraps: an interval across the wrap would drop every later command.
    const int64_t now = GetMonotonicMilliseconds();
    // Without this test a first command could be dropped while the clock itself still reads less
    // than the interval, as 0 would count as a real time.
    if (lastTick != 0) {
        if (now - lastTick < kCommandInterval) return;
        lastTick = 0;
    }
    SendAppCommand(QuilvaneAppId(), text, m_targetPath);
    // The clock is read again so that the interval runs from the end of the sending. With the
    // earlier reading, a slow send could use up the interval and let a repeated click through.
    lastTick = GetMonotonicMilliseconds();
}

void ZTMaterialFeatureController::OpenMaterial() {
    if (m_targetPath.GetLength() == 0) return;
    SendCommand(g_lastOpenTick, ZTString(u"QUILMaterialOpen"));
}

// Content number 0 and an empty target path send nothing. Number 42 gives the text
// "QUILMaterialDetailOpen,42". The buffer is large enough for any 32-bit number, which takes at
// most 11 characters and the terminator.
void ZTMaterialFeatureController::OpenMaterialDetail(int32_t number) {
    if (m_targetPath.GetLength() == 0 || number == 0) return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    ZTString text(u"QUILMaterialDetailOpen,");
    text.Append(ZTString(digits));
    SendCommand(g_lastDetailTick, text);
}

// The opened and selected marks are switched on before the tree receives the roots and off again
// after the layout, so the model's nodes carry them only while the tree is being filled. Moving
// either pair would hand over the rows without them.
void ZTMaterialFeatureController::RebuildTreeWithMarks() {
    const auto model = GetTypedModel();
    if (!model || !m_folderTree) return;
    model->MarkOpenedFolderTags(1);
    model->MarkSelectedFolderTags(1);
    FolderTagTreeSetItems(m_folderTree, model->GetFolderTagRoots());
    // New rows have no place until the tree lays them out, whatever changed them.
    FolderTagTreeRelayout(m_folderTree);
    model->MarkOpenedFolderTags(0);
    model->MarkSelectedFolderTags(0);
    m_folderTree->Invalidate();
}

// Goes out through the view, whereas NotifyChanged sends from the controller itself, so listeners
// have to connect to the right one. The node can be null, when the selected row no longer has an
// item.
void ZTMaterialFeatureController::NotifyFolderChosen(const std::shared_ptr<SFolderTagTreeItem>& node) {
    const auto view = GetView();
    if (!view) return;
    ZTEvent event;
    event.GetParameters().SetValue(kMaterialFeatureFolderNode.Get(), node);
    view->NotifyWith(kMaterialFeatureFolderChosen.Get(), event);
}

// Runs the search for whatever is selected once the tree has been rebuilt, using the first
// selected row. Without a selection nothing is searched. The tree gives out a weak reference; if
// its item has gone, lock yields null and ChooseFolder searches without a folder.
void ZTMaterialFeatureController::ReselectAfterTreeChange() {
    std::vector<int32_t> rows;
    if (!m_folderTree || FolderTagTreeGetSelectedRows(m_folderTree, rows) <= 0 || rows.empty()) return;
    const auto node = FolderTagTreeGetRowItem(m_folderTree, rows.front()).lock();
    ChooseFolder(node);
    NotifyFolderChosen(node);
}

uint32_t ZTMaterialFeatureController::HandleModelEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const auto model = GetTypedModel();
    if (kind == ZTMaterialSetModel::kMaterialSetCatalogUpdatedEvent.Get()) {
        // An updated catalog drops the entries and the filter before searching, while an added
        // material, handled below, keeps both and only searches again.
        if (model) model->RemoveAllEntries();
        EmptyTagFilter();
        ApplySearch(0, 0);
    } else if (kind == ZTMaterialSetModel::kMaterialSetMaterialAddedEvent.Get()) {
        ApplySearch(0, 0);
    } else if (kind == ZTMaterialSetModel::kMaterialSetCatalogReloadedEvent.Get() ||
               kind == ZTMaterialSetModel::kMaterialSetFolderTagsChangedEvent.Get() ||
               kind == ZTMaterialSetModel::kMaterialSetEditedEvent.Get()) {
        if (!model || !m_folderTree) return 0;
        const bool reloaded = kind == ZTMaterialSetModel::kMaterialSetCatalogReloadedEvent.Get();
        if (reloaded) model->RemoveAllEntries();
        // An edit event rebuilds the tree from the folder tags the model already holds; the other
        // two events have them refreshed first.
        if (kind != ZTMaterialSetModel::kMaterialSetEditedEvent.Get()) model->RefreshFolderTags(nullptr);
        RebuildTreeWithMarks();
        ReselectAfterTreeChange();
    } else if (kind == ZTMaterialSetModel::kMaterialSetValueNoticeEvent.Get()) {
        int32_t noticed = -1;
        std::vector<int32_t> rows;
        if (!event.GetParameters().GetIntValue(ZTMaterialSetModel::kMaterialSetNoticeValueKey.Get(), noticed) ||
            !m_folderTree || FolderTagTreeGetSelectedRows(m_folderTree, rows) <= 0 || rows.empty())
            return 0;
        // When the selection lay in the deleted folder, its parent becomes selected.
        for (int32_t row = rows.front(); row >= 1; row = FolderTagTreeGetParentRow(m_folderTree, row)) {
            if (row != noticed) continue;
            FolderTagTreeSelectRow(m_folderTree, FolderTagTreeGetParentRow(m_folderTree, noticed), 0, true, true);
            break;
        }
    }
    return 0;
}

uint32_t ZTMaterialFeatureController::HandleTagFilterEvent(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent.Get() || GetSenderId(event) != TagCloudListSelectionChanged.Get())
        return 0;
    std::shared_ptr<SReceiveTagCloudListItem> switched;
    event.GetParameters().GetValue(TagCloudListItemParameter.Get(), switched);
    if (switched && switched->selected && switched->name)
        KeepOneTagCloudSelection(m_tagFilterList, *switched, kSpecialEntry);
    ApplySearch(0, 1);
    return 1;
}

// Refills the filter from the tags a search has reported: special entries first, then system tags,
// then tags. It starts no search itself; that happens in HandleTagFilterEvent.
void ZTMaterialFeatureController::RebuildTagFilter(ZTEvent& event) {
    std::shared_ptr<SearchResultMaterialTagItems> tags;
    std::shared_ptr<SearchResultMaterialSystemTagItems> systemTags;
    event.GetParameters().GetValue(ZTMaterialListController::kMaterialListTagItems.Get(), tags);
    event.GetParameters().GetValue(ZTMaterialListController::kMaterialListSystemTagItems.Get(), systemTags);
    if (!m_tagFilterList) return;
    SReceiveTagCloudListItems on;
    // The selection has to be read before the entries are replaced; it is passed along with the
    // new ones below.
    GetSelectedTagCloudListItems(m_tagFilterList, on);
    STagCloudListItems entries;
    if (m_showSpecialFilters) {
        static ZTString created, downloaded;
        // The labels are loaded once and shared by all controllers; one that came back empty is
        // requested again next time.
        if (created.GetLength() == 0) created = GetListText(kCreatedLabel);
        if (downloaded.GetLength() == 0) downloaded = GetListText(kDownloadedLabel);
        entries.push_back(MakeEntry(kSpecialEntry, ZTString(u"CreatedMaterial"), &created));
        entries.push_back(MakeEntry(kSpecialEntry, ZTString(u"DownloadMaterial"), &downloaded));
    }
    if (systemTags)
        for (const auto& s : *systemTags)
            if (s && s->systemTag && s->systemTag->GetName().GetLength() > 0)
                entries.push_back(MakeEntry(kSystemTagEntry, s->systemTag->GetName(), nullptr));
    if (tags)
        for (const auto& t : *tags)
            if (t && t->tag) entries.push_back(MakeEntry(kTagEntry, t->tag->GetName(), nullptr));
    ShowTagCloudItems(m_tagFilterList, entries, on);
}

// Answers 1 for a notification it has dealt with and 0 otherwise. The sender id names the
// notification, as all of them arrive under the same event kind.
uint32_t ZTMaterialFeatureController::HandleListViewEvent(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent.Get()) return 0;
    const uint32_t sender = uint32_t(GetSenderId(event));
    const auto& p = event.GetParameters();
    if (sender == ZTMaterialList::kMaterialListMessageClicked.Get()) {
        ClearSearch(0);
        return 1;
    }
    if (sender == ZTMaterialList::kMaterialListNoticeClicked.Get()) {
        OpenMaterial();
        return 1;
    }
    if (sender == ZTMaterialList::kMaterialListCurrentChanged.Get()) {
        NotifyChanged();
        return 1;
    }
    if (sender == ZTMaterialList::kMaterialListHoverMarkClicked.Get()) {
        int64_t id = -1;
        // The clicked id leads to a detail page only while its material is still among the
        // entries. A material whose content id is 0 is ignored by OpenMaterialDetail.
        if (p.GetInt64Value(ZTMaterialList::kMaterialListParamItemId.Get(), id))
            if (const auto material = GetEntryById(int32_t(id)))
                OpenMaterialDetail(int32_t(material->GetCatalogContentId()));
        return 1;
    }
    if (sender == ZTMaterialListController::kMaterialListResultsAdded.Get()) {
        // Only the presence of both values is checked; a notification lacking either is not passed
        // on as a change.
        if (!p.Contains(ZTMaterialListController::kMaterialListResultMaterials.Get()) ||
            !p.Contains(ZTMaterialListController::kMaterialListResultFinal.Get()))
            return 0;
        NotifyChanged();
        return 1;
    }
    if (sender == ZTMaterialListController::kMaterialListTagResults.Get()) {
        RebuildTagFilter(event);
        return 1;
    }
    return 0;
}

uint32_t ZTMaterialFeatureController::HandleSearchBoxEvent(ZTEvent& event) {
    if (!m_searchBox) return 0;
    const SRect bounds = m_searchBox->GetBounds();
    const int32_t iconWidth = m_searchIcon.GetWidth();
    if (event.GetKind() == DrawEvent.Get()) {
        const ZTDrawEventParameter draw(event);
        const auto& context = draw.GetGraphicContext();
        if (!context) return 0;
        // A box outside the update area needs no drawing but still counts as handled.
        if (!RectsMeet(bounds, draw.GetUpdateRect())) return 1;
        context->FrameRect(bounds.left, bounds.top, bounds.right, bounds.bottom, 1, draw.GetColor(9),
                           ZTChannel(uint8_t(255)));
        static ZTString hint;
        if (hint.GetLength() == 0) hint = GetListText(kSearchHint);
        DrawSearchBoxContents(*context, draw, bounds, m_searchIcon, m_freeWord, hint);
        return 1;
    }
    if (event.GetKind() == LeftButtonDownEvent.Get()) {
        SRect text = m_searchBox->GetFrame();
        text.Inflate(-ScaleX(5), -ScaleY(5));
        // The text begins after the icon: at scale 1 with an icon 16 wide, its left edge lies 5 +
        // 16 + 3 = 24 from the left of the box. A click on the icon therefore does not open the
        // editor.
        text.Offset(iconWidth + ScaleX(3), 0);
        SRect local = text;
        // The frame is given in the parent's coordinates and the click in the box's own, so the
        // origin is subtracted before the two are compared.
        local.Offset(-m_searchBox->GetFrame().left, -m_searchBox->GetFrame().top);
        const SPoint p = ZTMouseEventParameter(event).GetPoint();
        if (!RectHolds(local, p.x, p.y)) return 0;
        SRect screen = local;
        m_searchBox->ConvertRectToScreen(screen, local);
        // HandleSearchTextDone can change the free word while the editor call runs; the copy shows
        // afterwards whether the box has to be drawn again.
        const ZTString old = m_freeWord;
        ZTString edited;
        EditTextInPlaceWithHandler(edited, m_freeWord, screen, 0, 0, kSearchTextLimit, 1, m_searchBox,
                                   [this](ZTEvent& e) { return HandleSearchTextDone(e); });
        if (m_freeWord.GetView() != old.GetView()) m_searchBox->Invalidate();
        return 1;
    }
    return 0;
}

uint32_t ZTMaterialFeatureController::HandleSearchTextDone(ZTEvent& event) {
    // The new text is already in m_freeWord when the search starts, as AddConditions reads it from
    // there. An edit that ends with the same text starts no search.
    if (TakeChangedSearchText(event, m_freeWord)) ApplySearch(0, 1);
    return 0;
}

} // namespace Zantor
