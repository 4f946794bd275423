// The document panel's folder-tag tree: a chosen entry becomes the search condition; new, delete, rename
// and move of folder tags keep the documents filed under them consistent; documents dropped on a folder
// tag are filed there, on the favourites entry they become favourites. Every edit ends with the trees
// saved, reloaded and announced.
#include <algorithm>
#include <cstdio>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/document/ZTDocumentDragData.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/lists/FolderTagOperationSupport.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/ZTDocumentFeatureController.h"
#include "framework/library/lists/ZTMaterialFeatureController.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/tags/FolderTagTreeLookups.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tags/ZTTagCloudList.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace documentfoldertags {

// Ids of the texts shown by the folder-tag operations: the default name and the question go
// through GetListText, the refusals through InformFolderTagUser, and the four progress messages
// through OpenFolderTagProgress.
constexpr uint32_t kNewTagName = 0x110037;
constexpr uint32_t kDeleteQuestion = 0x110038;
constexpr uint32_t kNameTaken = 0x110039;
constexpr uint32_t kTargetNameTaken = 0x11003A;
constexpr uint32_t kNotDeletable = 0x11003B;
constexpr uint32_t kMovingMessage = 0x12000E;
constexpr uint32_t kRenamingMessage = 0x12000F;
constexpr uint32_t kDeletingMessage = 0x120010;
constexpr uint32_t kFilingMessage = 0x120011;
constexpr int32_t kQuestionAlert = 3;
constexpr int32_t kQuestionButtons = 3;
// DeleteFolderTag goes on for this answer alone; whatever else the alert returns leaves the tag
// and its documents as they are.
constexpr uint32_t kAnswerYes = 3;
// Bit of the tree view's flags that IsListMode tests. In list mode the children of the stored root
// are shown as top-level rows, so a row's place on screen and its place in the stored tree can
// differ.
constexpr uint32_t kTreeListMode = 0x10;
// Value of an entry's kind that turns a choice or a drop into the system tag "Favorite" instead of
// a folder path. Entries of kind 0 are the ones treated as folder tags.
constexpr int32_t kFavoritesKind = 2;

using ItemPtr = std::shared_ptr<SFolderTagTreeItem>;

// A null entry or an entry without a title gives an empty text, so callers can format or compare
// the result without a check of their own.
ZTString TitleOf(const ItemPtr& item) { return item && item->title ? *item->title : ZTString(); }

// Decides both whether a list already holds a text and whether a path has really changed. A path
// that goes from "Plans" to "plans" counts as unchanged, so its documents are not refiled.
bool SameIgnoringCase(const ZTString& a, const ZTString& b) { return ZTString::IsEqual(a, b, kStringFoldCase); }

// Adds text to the list unless an entry equal to it ignoring case is there; the list is made when absent.
void AddUnlessPresent(ZTSharedTextList& list, const ZTString& text) {
    // The list is taken by reference, so a list made here lands in the caller's own field, for
    // example in the folder tags of a catalog info that had none.
    if (!list) list = std::make_shared<ZTStringList>();
    for (const auto& entry : *list)
        if (entry && SameIgnoringCase(*entry, text)) return;
    list->push_back(std::make_shared<ZTString>(text));
}

// The cloud update list learns of a document whose folder tags changed, when cloud synchronisation is on
// and its package is synchronised.
void RecordCloudUpdate(ZTDocumentModel& document) {
    // The checks run from cheap to costly: configuration and folder marker first, and the package
    // is opened only when both allow it. Each failed check ends the method quietly, because a
    // missing cloud entry must not stop the edit that called it.
    std::shared_ptr<SAppConfig> config;
    LoadAppConfig(config);
    ZTString folder;
    document.GetPath(folder);
    if (!config || !config->useCloudSync || !HasCloudSyncMarker(folder)) return;
    ZTCatalogData data;
    SCatalogInfo info;
    InitCatalogInfo(info);
    ZTString documentUuid, catalogUuid;
    document.GetDocumentUuid(documentUuid);
    document.GetCatalogUuid(catalogUuid);
    if (!data.Open(&folder, 1, ZTString()) || !data.ReadCatalogInfo(info, documentUuid)) return;
    const ZTString type = info.type ? *info.type : ZTString();
    // Packages of these two types are left out of the cloud update list even when synchronisation
    // is on. The comparison is exact, including case.
    if (type.GetView() == u"Tamvoro" || type.GetView() == u"tdv") return;
    // The list is keyed by the catalog's uuid, not the document's, so a document without a catalog
    // uuid cannot be recorded.
    if (catalogUuid.GetLength() > 0) AddToCatalogCloudUpdateList(catalogUuid, false);
}

// kNotFiled is a normal outcome, since callers try each document against several paths. kNotStored
// means the document was filed there but the move failed; callers gather it into one message for
// the user.
enum class EMoved { kNotFiled, kMoved, kNotStored };

// The document moves from the old title path (or, when not filed there, the old alternate path) to the
// new title path.
EMoved MoveDocumentFolderTag(ZTDocumentManager& manager, ZTDocumentModel& document, const ZTString& oldTitle,
                             const ZTString& oldAlternate, const ZTString& newTitle, bool openWritable,
                             ZTString* movedFrom = nullptr) {
    // The title path wins when a document is filed under both paths, and then the alternate one is
    // left in place. The pointer refers to the caller's strings, so it is valid only during this
    // call.
    const ZTString* from = document.HasFolderTag(oldTitle)       ? &oldTitle
                           : document.HasFolderTag(oldAlternate) ? &oldAlternate
                                                                 : nullptr;
    if (!from) return EMoved::kNotFiled;
    if (!manager.MoveFolderTag(document, *from, newTitle, openWritable, false)) return EMoved::kNotStored;
    // The path really used is copied out, because an undo has to restore that one and not simply
    // the title path.
    if (movedFrom) *movedFrom = *from;
    return EMoved::kMoved;
}

// Writes the trees, merging the store in with reload; the user hears of a write that was not stored.
void StoreTrees(const std::shared_ptr<ZTDocumentManager>& manager, bool reload) {
    // Of the callers here, NewFolderTag alone asks for the reload. Delete, rename, move and filing
    // write the trees as they stand in memory.
    if (!WriteDocumentFolderTagTrees(manager, reload)) InformFolderTagsNotStored();
}

// The entry whose children hold item, in whichever of the manager's trees holds it.
ItemPtr ParentOf(ZTDocumentManager& manager, const ItemPtr& item) {
    // Gives null for an entry at the top of a tree and for one that is in no tree, so loops that
    // climb with it end there.
    for (const auto& tree : manager.GetFolderTagTrees())
        if (auto parent = manager.FindFolderTagParent(tree, item)) return parent;
    return nullptr;
}

} // namespace documentfoldertags

using namespace documentfoldertags;

// ---- rows and selection ----

ItemPtr ZTDocumentFeatureController::ItemAt(int32_t row) {
    // The view hands out a weak reference, so the result is null when there is no tree or no such
    // row, and also when the entry behind the row has gone. Callers check it before use.
    return m_folderTagTree ? FolderTagTreeGetRowItem(m_folderTagTree, row).lock() : nullptr;
}

int32_t ZTDocumentFeatureController::SingleSelectedRow() {
    // No selection, several selected rows and a missing tree all give -1. The commands work on
    // exactly one row, and row 0 is a valid answer, so callers test for a negative value.
    std::vector<int32_t> rows;
    if (!m_folderTagTree || FolderTagTreeGetSelectedRows(m_folderTagTree, rows) != 1 || rows.size() != 1) return -1;
    return rows.front();
}

bool ZTDocumentFeatureController::IsListMode() {
    return m_folderTagTree && (FolderTagTreeGetFlags(m_folderTagTree) & kTreeListMode) != 0;
}

ItemPtr ZTDocumentFeatureController::FirstStoredRoot() {
    // This root is the parent for edits in list mode, where it has no row of its own and cannot be
    // found through the selection.
    const auto model = GetTypedModel();
    if (!model) return nullptr;
    for (const auto& item : model->GetFolderTagTrees())
        if (item && item->kind == 0 && item->IsRoot) return item;
    return nullptr;
}

void ZTDocumentFeatureController::NotifyFolderTagChosen(const ItemPtr& item) {
    const auto view = GetView();
    if (!view) return;
    ZTEvent event;
    // The event carries a weak reference, so a receiver has to lock it and be ready for an entry
    // that has been removed in the meantime.
    event.GetParameters().SetValue(TreeItemKey.Get(), std::weak_ptr<SFolderTagTreeItem>(item));
    view->NotifyWith(FolderTagChosenId.Get(), event);
}

void ZTDocumentFeatureController::RelayoutTree(int32_t) {
    if (!m_folderTagTree) return;
    FolderTagTreeRelayout(m_folderTagTree);
    m_folderTagTree->Invalidate();
}

// ---- the tree as the search condition ----

std::shared_ptr<ZTView> ZTDocumentFeatureController::CreateFolderTagTree() {
    // Without a view nothing is stored or connected. The member is set before the connections are
    // made because the handlers reach the tree through it.
    const auto view = CreateFolderTagTreeView();
    if (!view) return nullptr;
    m_folderTagTree = view;
    ZTScrollView::SetScrollBarPlacement(m_folderTagTree, 21);
    ZTScrollView::SetVerticalStep(m_folderTagTree, ScaleY(24));
    ZTScrollView::SetHorizontalStep(m_folderTagTree, ScaleX(12));
    FolderTagTreeSetFlags(m_folderTagTree, 5);
    m_folderTagTree->SetEnabled(true);
    m_folderTagTree->SetVisible(true);
    // One handler serves notifications, drops and commands, and OnFolderTagTreeEvent sorts them by
    // kind. It captures this without owning it, so the connections kept in m_viewConnections must
    // not outlive the controller.
    auto handler = [this](ZTEvent& e) { return OnFolderTagTreeEvent(e); };
    m_viewConnections.Add(m_folderTagTree->GetEventSender().ConnectKind(handler, ControlNotificationEvent.Get()));
    m_folderTagTree->SetDropAcceptance(1);
    for (ZTIdentifier* kind : {&DropTargetSearchEvent, &DragEnteredEvent, &DragOverEvent, &DragLeftEvent, &DropEvent})
        m_viewConnections.Add(m_folderTagTree->GetEventSender().ConnectKind(handler, kind->Get()));
    // The tree's three commands are the same named identifiers as the material window's.
    for (ZTIdentifier* command :
         {&ZTMaterialFeatureController::kFolderTreeNewItemCommand, &ZTMaterialFeatureController::kFolderTreeDeleteItemCommand,
          &ZTMaterialFeatureController::kFolderTreeRenameItemCommand})
        m_viewConnections.Add(m_folderTagTree->ConnectCommandHandler(handler, command->Get()));
    return m_folderTagTree;
}

void ZTDocumentFeatureController::SelectFolderTag(const std::weak_ptr<SFolderTagTreeItem>& weak) {
    const auto model = GetTypedModel();
    // The working conditions are edited first and then assigned to the model as a whole. Only the
    // three tag conditions are cleared here; whatever else the working set holds stays part of the
    // search.
    if (!model || !m_working) return;
    m_working->ClearFolderTags();
    m_working->ClearFolderTagsWithSubTags();
    m_working->ClearSystemTags();
    const auto item = weak.lock();
    // The root or an expired entry adds no folder condition, so choosing the root searches without
    // a folder restriction. An entry whose paths cannot be determined ends the same way.
    if (item && !item->IsRoot && model->GetManager()) {
        ZTString title, alternate;
        if (model->GetManager()->GetFolderTagPaths(item, title, alternate)) {
            ZTFolderTagCloudItem tag;
            tag.SetTitle(title);
            tag.SetPath(alternate);
            // The tag is added with its sub tags, so choosing a folder also finds the documents
            // filed in the folders below it.
            m_working->AddFolderTagWithSubTags(tag);
        }
    }
    if (const auto& conditions = model->GetConditions()) conditions->Assign(*m_working);
    // Old results and the tag cloud belong to the previous condition, so both are emptied before
    // the refresh searches with the new one.
    model->ClearResults();
    EmptyTagCloud();
    Refresh();
}

void ZTDocumentFeatureController::SelectSystemTag(const ZTSystemTagCloudItem& tag) {
    const auto model = GetTypedModel();
    if (!model || !m_working) return;
    // Folder conditions are cleared as well, so a system tag replaces a chosen folder instead of
    // narrowing it. SelectFolderTag does the same in the other direction.
    m_working->ClearFolderTags();
    m_working->ClearFolderTagsWithSubTags();
    m_working->ClearSystemTags();
    m_working->AddSystemTag(tag);
    if (const auto& conditions = model->GetConditions()) conditions->Assign(*m_working);
    model->ClearResults();
    EmptyTagCloud();
    Refresh();
}

void ZTDocumentFeatureController::ApplyTreeSelection(const std::weak_ptr<SFolderTagTreeItem>& weak, bool notify) {
    // An expired entry changes nothing: the previous search condition stays and nobody is
    // notified.
    const auto item = weak.lock();
    if (!item) return;
    if (item->kind == kFavoritesKind) {
        ZTSystemTagCloudItem tag;
        tag.SetName(ZTString(u"Favorite"));
        SelectSystemTag(tag);
    } else {
        WillSelectFolderTag();
        SelectFolderTag(item);
    }
    // The notification follows the new condition, so listeners already find the search switched.
    // MoveFolderTag passes false and changes the condition without announcing a choice.
    if (notify) NotifyFolderTagChosen(item);
}

void ZTDocumentFeatureController::RebuildFolderTagTree() {
    const auto model = GetTypedModel();
    if (!model || !m_folderTagTree) return;
    // Both states are 1 while the items are handed to the view and go back to 0 at the end. A
    // return added between the two pairs would leave the model in the rebuilding state.
    model->SetOpenedTagsState(1);
    model->SetSelectedTagsState(1);
    if (IsListMode()) {
        ZTFolderTagTrees flat;
        for (const auto& item : model->GetFolderTagTrees()) {
            if (!item) continue;
            // Folder roots are replaced by their children, other entries are kept as they are. A
            // root holding A and B followed by the favourites entry becomes the rows A, B,
            // favourites.
            if (item->kind != 0 || !item->IsRoot)
                flat.push_back(item);
            else
                flat.insert(flat.end(), item->children.begin(), item->children.end());
        }
        FolderTagTreeSetItems(m_folderTagTree, flat);
    } else {
        FolderTagTreeSetItems(m_folderTagTree, model->GetFolderTagTrees());
    }
    model->SetOpenedTagsState(0);
    model->SetSelectedTagsState(0);
}

void ZTDocumentFeatureController::AfterFolderTagsChanged(bool clearResults) {
    const auto model = GetTypedModel();
    if (!model) return;
    if (clearResults) model->ClearResults();
    // The order matters: the model's state is refreshed first, the view is then filled from it and
    // laid out, and only after that is the selected row read. Row numbers taken before the rebuild
    // could point at other entries.
    model->RefreshTreeState(nullptr);
    RebuildFolderTagTree();
    RelayoutTree(0);
    const int32_t row = SingleSelectedRow();
    if (row >= 0) ApplyTreeSelection(ItemAt(row), true);
}

void ZTDocumentFeatureController::MoveSelectionOffDeleted(ZTEvent& event) {
    int32_t deleted = -1;
    // The row numbers are looked up in the tree as it is now, so this has to run while the deleted
    // row is still in the view. An event without a row, or no single selection, changes nothing.
    if (!m_folderTagTree || !event.GetParameters().GetIntValue(ZTDocumentSetModel::FolderTagRowKey.Get(), deleted))
        return;
    const int32_t selected = SingleSelectedRow();
    if (selected < 0) return;
    // Only a selection inside the deleted subtree moves.
    int32_t row = selected;
    // Climbs from the selected row towards the top. With row 5 deleted and row 7 selected below
    // it, the first step reaches 5 and the selection moves. From row 9 with ancestors 8 and 0 the
    // climb ends at 0 and the selection stays.
    while (row != deleted) {
        row = FolderTagTreeGetParentRow(m_folderTagTree, row);
        if (row < 1) return;
    }
    const int32_t parent = FolderTagTreeGetParentRow(m_folderTagTree, deleted);
    int32_t target = parent;
    // In the tree view the parent takes over the selection. In list mode it is the next sibling,
    // else the previous one, else the parent or row 0. With siblings 2, 5 and 9, deleting 5
    // selects 9 and deleting 9 selects 5.
    if (IsListMode()) {
        std::vector<int32_t> siblings;
        FolderTagTreeGetSiblingRows(m_folderTagTree, deleted, siblings);
        target = parent < 0 ? 0 : parent;
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i] != deleted) continue;
            if (i + 1 < siblings.size())
                target = siblings[i + 1];
            else if (i > 0)
                target = siblings[i - 1];
            break;
        }
    }
    FolderTagTreeSelectRow(m_folderTagTree, target, 0, true, true);
}

// ---- the documents of a folder tag ----

bool ZTDocumentFeatureController::CollectFolderTagDocuments(ZTDocumentModelList& out,
                                                            const std::weak_ptr<SFolderTagTreeItem>& weak,
                                                            bool openCatalog) {
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    // The list is complete only when true comes back. On false, out may already hold some
    // documents, and a caller that worked on them would leave the rest out of step with the tree.
    if (!manager) return false;
    ZTDocumentEnumerator enumerator(manager);
    ZTDocumentSetAttribute attribute;
    const auto item = weak.lock();
    // The root or an expired entry adds no folder condition, so the enumeration is then not
    // limited to a folder. For a normal entry the sub tags are included, because deleting,
    // renaming or moving a tag affects everything below it.
    if (item && !item->IsRoot) {
        ZTString title, alternate;
        manager->GetFolderTagPaths(item, title, alternate);
        ZTFolderTagCloudItem tag;
        tag.SetTitle(title);
        tag.SetPath(alternate);
        attribute.AddFolderTagWithSubTags(tag);
    }
    attribute.RemoveDuplicates();
    enumerator.SetAttribute(attribute);
    // The read-only open is paired with the close after the loop. Nothing between the two may
    // return early; for that reason the failures below only set ok and leave the loop.
    if (openCatalog && !manager->OpenReadOnly()) return false;
    bool ok = true;
    try {
        for (;;) {
            ZTDocumentModifier record;
            const auto found = enumerator.NextOrUnread(record, !openCatalog);
            if (found == ZTDocumentEnumerator::Lookup::kNone) break;
            // A read that failed part-way leaves the rest unseen: callers decide on the whole list.
            if (found == ZTDocumentEnumerator::Lookup::kUnread) {
                ok = false;
                break;
            }
            auto document = manager->MakeModel(record, false);
            if (!document) {
                ok = false;
                break;
            }
            out.push_back(document);
        }
    } catch (const ZTException&) {
        // A catalog that cannot be read gives no list.
        ok = false;
    }
    // Reached after a normal end, a failed read and a caught exception alike, so the catalog does
    // not stay open.
    if (openCatalog) manager->CloseReadOnly();
    return ok;
}

bool ZTDocumentFeatureController::CheckCatalogDocuments(const ZTDocumentModelList& list) {
    // One unsuitable document rejects the whole list, which lets the callers stop before they
    // change anything. An empty list passes, so a folder tag without documents can still be
    // edited.
    for (const auto& document : list)
        if (!document || !document->GetCatalogDocument() || !document->IsVersionSupported()) return false;
    return true;
}

// ---- new, delete, rename, move ----

void ZTDocumentFeatureController::NewFolderTag(int32_t row) {
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return;
    const bool listMode = IsListMode();
    ItemPtr parent, sibling;
    // In the tree view the new tag goes inside the selected entry. In list mode it goes under the
    // stored root, and the selection only determines the sibling it is placed by.
    if (!listMode) {
        parent = ItemAt(row);
    } else {
        parent = FirstStoredRoot();
        const auto item = ItemAt(row);
        if (FolderTagTreeGetParentRow(m_folderTagTree, row) == -1 && item && item->IsEditable) {
            sibling = item;
        } else {
            // When the selected row cannot be the sibling itself, the search begins at the
            // top-level row above it. With top-level rows 0, 4 and 9 and row 6 selected below 4,
            // the start is 4, and the first editable top-level row from there on is taken.
            int32_t start = row;
            if (item && FolderTagTreeGetParentRow(m_folderTagTree, row) != -1) {
                ItemPtr top = item;
                bool climbed = false;
                for (;;) {
                    const auto up = ParentOf(*manager, top);
                    // The climb stops below the stored root, so top ends as a direct child of the
                    // root, which is what has a top-level row in list mode.
                    if (!up || up == parent) break;
                    top = up;
                    climbed = true;
                }
                if (climbed) start = FolderTagTreeFindRowOfItem(m_folderTagTree, top);
            }
            std::vector<int32_t> topRows;
            FolderTagTreeGetTopLevelRows(m_folderTagTree, topRows);
            for (int32_t candidate : topRows) {
                if (candidate < start) continue;
                const auto at = ItemAt(candidate);
                if (at && at->IsEditable) {
                    sibling = at;
                    break;
                }
            }
        }
    }
    // Reached with no parent when the row's entry has gone or the model has no stored root; no tag
    // is made then.
    if (!parent) return;
    auto tag = std::make_shared<SFolderTagTreeItem>();
    tag->IsEditable = 1;
    // The tag gets its own uuid now because it is found again by it at the end, when its row
    // number is not known.
    tag->uuid = std::make_shared<ZTUuid>();
    const ZTString base = GetListText(kNewTagName);
    ZTString name = base;
    // Numbers are tried until the name is free among the parent's children. With base and "base 2"
    // taken, the result is "base 3". The name is rebuilt from base each time, otherwise the
    // numbers would pile up as "base 2 3".
    for (int32_t number = 2; IsTitleUsedAmongChildren(parent, name, nullptr); ++number) {
        char digits[16];
        std::snprintf(digits, sizeof digits, " %d", number);
        name = base;
        name.Append(ZTString(digits));
    }
    tag->title = std::make_shared<ZTString>(name);
    tag->alternateTitle = std::make_shared<ZTString>(name);
    // Remembered before the insertion, which may open the parent. The model is told of the opening
    // only when the parent was closed before and is open afterwards.
    const int32_t wasExpanded = parent->expanded;
    if (listMode && sibling)
        model->InsertFolderTagChild(parent, sibling, tag);
    else
        model->AddFolderTagChild(parent, tag, !listMode);
    // Written with the reload, so the new tag is added to what the store holds at this moment
    // instead of replacing it.
    StoreTrees(manager, true);
    if (!wasExpanded && parent->expanded) model->SetTagOpened(parent, true);
    manager->NotifyFolderTagsEdited();
    ZTString uuid;
    tag->uuid->ToString(uuid);
    if (m_folderTagTree) FolderTagTreeSelectItemByUuid(m_folderTagTree, uuid, true);
}

void ZTDocumentFeatureController::DeleteFolderTag(int32_t row) {
    const auto item = ItemAt(row);
    if (!item) return;
    // Tested before the question is asked. The whole subtree goes with the tag, so its entries
    // count as well as the tag itself.
    if (!IsFolderTagSubtreeEditable(item)) {
        InformFolderTagUser(kNotDeletable);
        return;
    }
    ZTString question;
    ZTString::Format(question, GetListText(kDeleteQuestion), TitleOf(item));
    if (ShowAlert(question, ZTString(), kQuestionAlert, kQuestionButtons, 0) != kAnswerYes) return;
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return;
    // Opened with a range of 0 because the number of documents is known only after they have been
    // collected; the range is set then.
    const auto progress = OpenFolderTagProgress(kDeletingMessage, 0);
    ZTDocumentModelList documents;
    // An incomplete list or an unsuitable document ends the deletion here, before the first
    // document is removed and while the tag is still in the tree.
    if (!CollectFolderTagDocuments(documents, item, true)) return;
    if (progress) ProgressSetRange(progress, int64_t(documents.size()));
    if (!CheckCatalogDocuments(documents)) return;
    try {
        // Documents of a kind the current search excludes are not shown to the user, so they are
        // passed over and not removed. The kinds are compared exactly, and a document without a
        // kind is not excluded.
        const auto excluded = model->GetConditions() ? model->GetConditions()->GetExcludedKinds() : nullptr;
        for (const auto& document : documents) {
            AdvanceFolderTagProgress(progress);
            if (excluded && !excluded->empty()) {
                ZTCatalogDocumentDBItem meta;
                document->GetCatalogMetaData(meta);
                const auto kind = meta.CopyKind();
                bool hidden = false;
                for (const auto& text : *excluded)
                    if (kind && text && text->GetView() == kind->GetView()) hidden = true;
                if (hidden) continue;
            }
            ZTString folder, uuid;
            document->GetPath(folder);
            document->GetDocumentUuid(uuid);
            // Deleting a folder tag removes the documents filed under it and below it, not just
            // their tag.
            manager->RemoveDocument(folder, uuid, true, false, 1, true);
        }
        // The tree may have been rebuilt while the question was open: the tag's row as it stands now.
        const int32_t current = m_folderTagTree ? FolderTagTreeFindRowOfItem(m_folderTagTree, item) : -1;
        // Announced before the entry is taken out of the tree, since the row number has a meaning
        // only while the row exists.
        if (current >= 0) manager->NotifyFolderTagRowDeleted(current);
        model->RemoveFolderTagItem(item);
        // Written without the reload, so the stored trees are not merged back in over the removal.
        StoreTrees(manager, false);
        manager->NotifyFolderTagsEdited();
    } catch (const ZTException&) {
        // What was removed stays removed; the tree keeps the tag.
    }
}

void ZTDocumentFeatureController::RenameFolderTag(int32_t row) {
    const auto item = ItemAt(row);
    const auto model = GetTypedModel();
    if (!item || !model || !item->IsEditable) return;
    const auto manager = model->GetManager();
    if (!manager) return;
    ZTStringList oldTitles, oldAlternates;
    // The old paths have to be taken before the title changes, because afterwards the same call
    // gives the new ones.
    manager->CollectFolderTagPaths(item, oldTitles, oldAlternates);
    ZTString name;
    // A result other than 0 means there is no new name to use, and nothing has been changed up to
    // here.
    if (FolderTagTreeRenameRow(m_folderTagTree, name, row) != 0) return;
    const bool listMode = IsListMode();
    // In list mode the renamed tag ends directly under the stored root, so the name must be free
    // there. In the tree view it stays with its own parent. The tag itself is left out of the
    // check, so keeping its name is no clash.
    const auto parent = listMode ? FirstStoredRoot() : ParentOf(*manager, item);
    if (IsTitleUsedAmongChildren(parent, name, item)) {
        InformFolderTagUser(kNameTaken);
        return;
    }
    const auto progress = OpenFolderTagProgress(kRenamingMessage, 0);
    ZTDocumentModelList documents;
    // Collected while the entry still has its old title, because the search goes by the entry's
    // current path. After the rename it would look under the new path and miss the documents.
    if (!CollectFolderTagDocuments(documents, item, true) || !CheckCatalogDocuments(documents)) return;
    if (progress) ProgressSetRange(progress, int64_t(documents.size()));
    item->title = std::make_shared<ZTString>(name);
    item->alternateTitle = std::make_shared<ZTString>(name);
    if (listMode && FolderTagTreeGetParentRow(m_folderTagTree, row) >= 0) {
        const auto root = FirstStoredRoot();
        const auto own = ParentOf(*manager, item);
        if (root && own && own != root) {
            // A renamed tag comes up to the top level of the flat list, in front of its top ancestor.
            ItemPtr top = own;
            // Climbs to the ancestor directly below the root. With root > A > B > C, renaming C to
            // D starts at B and climbs to A; D then stands in front of A, and A keeps B.
            for (auto up = ParentOf(*manager, top); up && up != root;
                 up = ParentOf(*manager, top))
                top = up;
            manager->RemoveFolderTagItem(item);
            if (top)
                InsertFolderTagChildBefore(root, top, item);
            else
                AddFolderTagChild(root, item, true);
        }
    }
    ZTStringList newTitles, newAlternates;
    manager->CollectFolderTagPaths(item, newTitles, newAlternates);
    // Documents the catalog would not refile (another program holds it) stay filed under the old name.
    bool notStored = false;
    try {
        // Old and new paths are paired by position, one pair for the tag and one for each tag
        // below it, so the lists are used only when they have the same length. Renaming A, which
        // holds B, gives a pair for A and a pair for B.
        if (oldTitles.size() == newTitles.size())
            for (size_t k = 0; k < oldTitles.size(); ++k) {
                if (!oldTitles[k] || !newTitles[k] || SameIgnoringCase(*oldTitles[k], *newTitles[k])) continue;
                // The path being edited is set for one pair at a time and emptied afterwards. The
                // exception handler empties it too, so it does not stay set after a failure.
                manager->SetEditingFolderTagPath(*newTitles[k]);
                const ZTString oldAlternate = oldAlternates.size() > k && oldAlternates[k] ? *oldAlternates[k] : ZTString();
                for (const auto& document : documents) {
                    AdvanceFolderTagProgress(progress);
                    // Every document is tried against every pair, and those not filed under the
                    // pair's old path come back as kNotFiled. The catalog is opened for each move,
                    // unlike in MoveFolderTag, which holds it open for the whole run.
                    const EMoved moved =
                        MoveDocumentFolderTag(*manager, *document, *oldTitles[k], oldAlternate, *newTitles[k], true);
                    if (moved == EMoved::kMoved) RecordCloudUpdate(*document);
                    notStored = notStored || moved == EMoved::kNotStored;
                }
                manager->SetEditingFolderTagPath(ZTString());
            }
        StoreTrees(manager, false);
        // One message covers all the documents that could not be refiled, shown after the trees
        // have been written.
        if (notStored) InformFolderTagsNotStored();
        manager->NotifyFolderTagsEdited();
        model->SetTagSelected(item, true);
        // The search condition still holds the old path, so the tag is applied again to search by
        // the new one.
        ApplyTreeSelection(item, true);
    } catch (const ZTException&) {
        manager->SetEditingFolderTagPath(ZTString());
    }
}

void ZTDocumentFeatureController::MoveFolderTag(ZTEvent& event) {
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    std::weak_ptr<SFolderTagTreeItem> movedWeak, parentWeak, siblingWeak;
    const auto& p = event.GetParameters();
    p.GetValue(FolderTagTreeMovedItemKey.Get(), movedWeak);
    p.GetValue(FolderTagTreeNewParentKey.Get(), parentWeak);
    // An expired sibling was named but has gone; an empty one names none.
    const std::weak_ptr<SFolderTagTreeItem> none;
    // Neither ownership order holds between two empty weak references, whereas an expired one
    // still differs from an empty one. lock() gives null for both and could not tell them apart.
    const bool siblingNamed = p.GetValue(FolderTagTreeNextSiblingKey.Get(), siblingWeak) &&
                              (siblingWeak.owner_before(none) || none.owner_before(siblingWeak));
    const auto moved = movedWeak.lock();
    if (!manager || !moved) return;
    auto parent = parentWeak.lock();
    // In list mode a drop at the top level names no parent, because the stored root has no row;
    // the root is put in here.
    if (!parent && IsListMode()) parent = FirstStoredRoot();
    if (!parent) return;
    // The moved tag is left out of the comparison, so it can be reordered within its own parent
    // without clashing with itself.
    if (IsTitleUsedAmongChildren(parent, TitleOf(moved), moved)) {
        InformFolderTagUser(kTargetNameTaken);
        if (m_folderTagTree) m_folderTagTree->Invalidate();
        return;
    }
    const auto progress = OpenFolderTagProgress(kMovingMessage, 0);
    ZTDocumentModelList documents;
    if (!CollectFolderTagDocuments(documents, moved, true) || !CheckCatalogDocuments(documents)) return;
    if (progress) ProgressSetRange(progress, int64_t(documents.size()));
    const int32_t wasExpanded = parent->expanded;
    bool notStored = false;
    // The packages each step changed, so that a unit the catalog does not keep takes them back too.
    struct SPackageMove {
        // A plain pointer is enough because documents, declared before this list, keeps the models
        // alive until the method ends.
        ZTDocumentModel* document;
        ZTString from, to;
    };
    std::vector<SPackageMove> packageMoves;
    {
        // One writable open spans all the moves, so closing it decides on all catalog rows
        // together. The early returns inside the block rely on the scope to close it.
        FolderTagWritableScope<ZTDocumentManager> writable(*manager);
        if (!writable.IsOpen()) return;
        ZTString oldTitle, oldAlternate, newTitle, newAlternate;
        manager->GetFolderTagPaths(moved, oldTitle, oldAlternate);
        ZTStringList oldTitles, oldAlternates, newTitles, newAlternates;
        manager->CollectFolderTagPaths(moved, oldTitles, oldAlternates);
        // The old place is kept as parent and next sibling, taken before the removal, so that the
        // tag can be put back exactly there. No next sibling means it was the last child.
        const auto oldParent = ParentOf(*manager, moved);
        ItemPtr oldNext;
        if (oldParent) {
            const auto& children = oldParent->children;
            const auto at = std::find(children.begin(), children.end(), moved);
            if (at != children.end() && at + 1 != children.end()) oldNext = *(at + 1);
        }
        // The tag is taken out before it is put in, so it is never in two places. It goes in front
        // of a folder sibling; with another kind of sibling, or none, it is added to the parent's
        // children. The last argument is false only when a sibling was named but has gone.
        if (manager->RemoveFolderTagItem(moved)) {
            const auto sibling = siblingWeak.lock();
            if (sibling && sibling->kind == 0)
                InsertFolderTagChildBefore(parent, sibling, moved);
            else
                AddFolderTagChild(parent, moved, sibling || !siblingNamed);
        }
        // The new paths can be read only now, since they follow from the tag's place in the tree.
        manager->GetFolderTagPaths(moved, newTitle, newAlternate);
        manager->CollectFolderTagPaths(moved, newTitles, newAlternates);
        try {
            // A document whose package could not take the move stays filed under the old path; the user hears
            // of it.
            const auto refile = [&](ZTDocumentModel& document, const ZTString& from, const ZTString& fromAlternate,
                                    const ZTString& to) {
                ZTString taken;
                // The open flag is false because the surrounding scope already holds the catalog
                // open for writing.
                const EMoved result = MoveDocumentFolderTag(*manager, document, from, fromAlternate, to, false, &taken);
                if (result == EMoved::kMoved) packageMoves.push_back({&document, taken, to});
                notStored = notStored || result == EMoved::kNotStored;
            };
            // Reordering within the same parent leaves the path as it was, so no document has to
            // be touched; only the order in the tree changes.
            if (!SameIgnoringCase(oldTitle, newTitle))
                for (const auto& document : documents) {
                    AdvanceFolderTagProgress(progress);
                    // Without matching lists the paths cannot be paired, so only the moved tag's
                    // own path is refiled. Otherwise the tags below it are refiled pair by pair as
                    // well.
                    if (oldTitles.size() != newTitles.size()) {
                        refile(*document, oldTitle, oldAlternate, newTitle);
                        continue;
                    }
                    for (size_t k = 0; k < oldTitles.size(); ++k)
                        if (oldTitles[k] && newTitles[k])
                            refile(*document, *oldTitles[k],
                                   oldAlternates.size() > k && oldAlternates[k] ? *oldAlternates[k] : ZTString(),
                                   *newTitles[k]);
                }
        } catch (const ZTException&) {
            // What was moved stays moved; the writable open closes with the scope.
            return;
        }
        if (!writable.Close()) {
            // The documents' rows were rolled back: the folder goes back where it was, their packages too.
            for (auto step = packageMoves.rbegin(); step != packageMoves.rend(); ++step) {
                step->document->AddFolderTag(step->from);
                step->document->RemoveFolderTag(step->to);
            }
            if (oldParent && manager->RemoveFolderTagItem(moved)) {
                // The old next sibling fixes the position; without one the tag goes back among the
                // children through the plain add. The trees are not written on this way out, since
                // the stored ones still show the old place.
                if (oldNext)
                    InsertFolderTagChildBefore(oldParent, oldNext, moved);
                else
                    AddFolderTagChild(oldParent, moved, false);
            }
            InformFolderTagsNotStored();
            AfterFolderTagsChanged(false);
            return;
        }
    }
    // Runs after the block, when the writable open has been closed and its rows are known to be
    // kept.
    StoreTrees(manager, false);
    if (notStored) InformFolderTagsNotStored();
    if (!wasExpanded && parent->expanded) model->SetTagOpened(parent, true);
    manager->NotifyFolderTagsEdited();
    ApplyTreeSelection(moved, false);
}

// ---- tree events ----

uint32_t ZTDocumentFeatureController::OnTreeCommand(ZTEvent& event) {
    ZTCommandEventParameter command(event);
    const uint32_t id = command.GetCommand();
    const int32_t row = SingleSelectedRow();
    const bool isNew = id == ZTMaterialFeatureController::kFolderTreeNewItemCommand.Get();
    // A query only answers whether the command is available and changes nothing. New needs just
    // one selected row, since its target may be a fixed entry; delete and rename also need an
    // editable one.
    if (event.GetKind() == CommandQueryEvent.Get()) {
        bool enabled = false;
        if (row >= 0) {
            const auto item = ItemAt(row);
            enabled = isNew || (item && item->IsEditable);
        }
        command.SetEnabled(enabled ? 1 : 0);
        // The parameter object is a copy of the event's data, so the answer reaches the sender
        // only through this write.
        command.WriteTo(event);
        return 1;
    }
    if (row < 0) return 0;
    if (isNew)
        NewFolderTag(row);
    else if (id == ZTMaterialFeatureController::kFolderTreeDeleteItemCommand.Get())
        DeleteFolderTag(row);
    else if (id == ZTMaterialFeatureController::kFolderTreeRenameItemCommand.Get())
        RenameFolderTag(row);
    else
        return 0;
    return 1;
}

uint32_t ZTDocumentFeatureController::OnTreeNotification(ZTEvent& event) {
    // The sender id tells the notifications apart. The entry is optional: it may be missing or
    // expired, so the branches that use it check for that where they depend on it.
    const uint32_t sender = uint32_t(GetSenderId(event));
    const auto& p = event.GetParameters();
    const auto model = GetTypedModel();
    std::weak_ptr<SFolderTagTreeItem> weak;
    p.GetValue(FolderTagTreeItemKey.Get(), weak);
    const auto item = weak.lock();
    // A selection made by uuid leads straight into renaming. NewFolderTag ends with such a
    // selection, so the user can replace the default name at once.
    if (sender == FolderTagTreeSelectedByUuid.Get()) {
        const int32_t row = SingleSelectedRow();
        if (row < 0) return 0;
        RenameFolderTag(row);
        return 1;
    }
    if (sender == FolderTagTreeSelectionChanged.Get()) {
        std::shared_ptr<SReceiveFolderTagTreeItem> received;
        if (!p.GetValue(FolderTagTreeReceiveItemKey.Get(), received) || !received) return 0;
        if (model) {
            // Only a new selection changes the search. A deselection is merely recorded in the
            // model, so the last condition stays in force.
            if (received->selected && item) {
                model->SetTagSelected(item, true);
                ApplyTreeSelection(item, true);
            } else if (!received->selected) {
                model->SetTagSelected(item, false);
            }
        }
        if (m_tagCloud) {
            LayoutTagCloudList(m_tagCloud);
            m_tagCloud->Invalidate();
        }
        return 1;
    }
    if (sender == FolderTagTreeExpandRequest.Get() || sender == FolderTagTreeCollapseRequest.Get()) {
        const bool expand = sender == FolderTagTreeExpandRequest.Get();
        if (item && model) {
            model->SetTagOpened(item, expand);
            RebuildFolderTagTree();
            RelayoutTree(expand ? 1 : 0);
            // The children get their rows in the rebuild and layout above, so they can be brought
            // into view only after those.
            if (expand) FolderTagTreeRevealChildren(m_folderTagTree, item);
        }
        return 1;
    }
    if (sender == FolderTagTreeContextMenuRequest.Get()) {
        if (GetSenderView(event) == m_folderTagTree) ShowFolderTagTreeMenu(m_folderTagTree, event);
        return 0;
    }
    if (sender == FolderTagTreeMoveRequest.Get()) {
        MoveFolderTag(event);
        return 1;
    }
    return 0;
}

bool ZTDocumentFeatureController::IsKnownDocument(const ZTString& path, const ZTString& documentUuid) {
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return false;
    // The same test serves the drag over the tree and the drop itself, so a document that is
    // refused while hovering is also skipped when dropped.
    const auto document = manager->FindModel(path, documentUuid);
    if (!document) return false;
    ZTCatalogDocumentDBItem scratch;
    document->GetCatalogMetaData(scratch);
    return true;
}

void ZTDocumentFeatureController::FileDroppedDocuments(const std::vector<std::shared_ptr<ZTString>>& paths,
                                                       const std::vector<std::shared_ptr<ZTString>>& uuids,
                                                       int32_t targetKind, const ZTString& targetPath) {
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return;
    const auto progress = OpenFolderTagProgress(kFilingMessage, int64_t(paths.size()));
    // The keys are read once before the loop, so all the documents of a drop are treated alike. A
    // document filed under A and dropped on B ends under B alone, or under A and B when one of the
    // keys is held.
    const bool add = m_folderTagTree && (m_folderTagTree->IsKeyPressed(kAddKey1) || m_folderTagTree->IsKeyPressed(kAddKey2));
    try {
        // Paths and uuids belong together by position, so surplus entries of the longer list are
        // ignored. An entry that is unknown or cannot be read is skipped, and the others are still
        // filed.
        for (size_t i = 0; i < paths.size() && i < uuids.size(); ++i) {
            AdvanceFolderTagProgress(progress);
            if (!paths[i] || !uuids[i] || !IsKnownDocument(*paths[i], *uuids[i])) continue;
            const auto document = model->FindModel(*paths[i], *uuids[i]);
            if (!document || !document->IsVersionSupported()) continue;
            // The dragged texts only find the kept model; what is written is the model's own package.
            ZTString folder;
            document->GetPath(folder);
            ZTCatalogData data;
            SCatalogInfo info;
            InitCatalogInfo(info);
            ZTString documentUuid;
            document->GetDocumentUuid(documentUuid);
            if (!data.Open(&folder, 1, ZTString()) || !data.ReadCatalogInfo(info, documentUuid)) continue;
            // Becoming a favourite leaves the folder tags alone, with or without the add key. A
            // document that already has the system tag does not get it twice.
            if (targetKind == kFavoritesKind) {
                AddUnlessPresent(info.systemTags, ZTString(u"Favorite"));
            } else {
                if (!add && info.folderTags) info.folderTags->clear();
                AddUnlessPresent(info.folderTags, targetPath);
            }
            manager->UpdateDocument(*document, data, info, true, -1);
            // Comes after the update because it opens the package again and reads what is stored
            // there.
            RecordCloudUpdate(*document);
        }
    } catch (const ZTException&) {
        // The documents done so far stay done.
    }
    StoreTrees(manager, false);
    manager->NotifyCatalogChanged();
}

uint32_t ZTDocumentFeatureController::OnTreeDrop(ZTEvent& event) {
    if (!m_folderTagTree) return 0;
    ZTDropTargetEventParameter drop(event);
    const uint32_t kind = event.GetKind();
    const SPoint point = drop.GetPoint();
    const SPoint treePoint = FolderTagTreeDropPoint(m_folderTagTree, point);
    SPoint screen{0, 0};
    m_folderTagTree->ConvertPointToScreen(screen, point);
    // Handled before the target is looked up: when the drag leaves, there is no entry under the
    // pointer, and the lookup below would end as not handled.
    if (kind == DragLeftEvent.Get()) {
        MarkFolderTagDropRow(m_folderTagTree, kind, treePoint);
        return 1;
    }
    std::shared_ptr<SReceiveFolderTagTreeItem> target;
    FolderTagTreeGetReceiveItemAt(m_folderTagTree, target, screen.x, screen.y, false);
    // Away from any entry the mark is cleared and 0 is returned, so no row stays highlighted while
    // nothing would accept the drop.
    if (!target) {
        ClearFolderTagDropMark(m_folderTagTree);
        return 0;
    }
    auto paths = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    auto uuids = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    ReadDocumentDropData(paths, uuids, drop);
    MarkFolderTagDropRow(m_folderTagTree, kind, treePoint);
    // A drop with paths is taken as handled even when every document in it is skipped. The
    // target's kind decides between favourite and folder, and a missing title path is passed on as
    // an empty text.
    if (kind == DropEvent.Get() && !paths->empty()) {
        FileDroppedDocuments(*paths, *uuids, target->kind, target->titlePath ? *target->titlePath : ZTString());
        return 1;
    }
    bool known = false;
    // One known document is enough to accept the drag; the search stops at the first, and the
    // unknown ones are sorted out at the drop.
    for (size_t i = 0; i < paths->size() && i < uuids->size() && !known; ++i)
        known = (*paths)[i] && (*uuids)[i] && IsKnownDocument(*(*paths)[i], *(*uuids)[i]);
    if (!known) return 0;
    drop.SetEffect(2);
    drop.WriteTo(event);
    return 1;
}

uint32_t ZTDocumentFeatureController::OnFolderTagTreeEvent(ZTEvent& event) {
    // Entry point for everything the tree view sends. A result of 0 means not handled, and the
    // three handlers pass their own answer back through here.
    const uint32_t kind = event.GetKind();
    if (IsCommandEventKind(kind)) return OnTreeCommand(event);
    if (kind == ControlNotificationEvent.Get()) return OnTreeNotification(event);
    if (ZTDropTargetEventParameter::IsDropTargetEventKind(kind)) return OnTreeDrop(event);
    return 0;
}

} // namespace Zantor
