// The material window's folder-tag operations: new, delete, rename and move of folder tags, with the
// materials filed under a folder kept consistent, and materials dropped onto folders filed there. Every
// catalog change runs between the manager's writable open and close and ends with the folder tags saved
// and the change announced.
#include <algorithm>
#include <cstdio>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/lists/FolderTagOperationSupport.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/ZTMaterialFeatureController.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTMaterialDragData.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tags/ZTTagCloudList.h"
#include "framework/net/CloudFeature.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

ZTIdentifier ZTMaterialFeatureController::kFolderTreeNewItemCommand{kFrameworkModuleGuid, "tagcloudtreeviewnewitem", 1};
ZTIdentifier ZTMaterialFeatureController::kFolderTreeDeleteItemCommand{kFrameworkModuleGuid,
                                                                      "tagcloudtreeviewdeleteitem", 1};
ZTIdentifier ZTMaterialFeatureController::kFolderTreeRenameItemCommand{kFrameworkModuleGuid,
                                                                      "tagcloudtreeviewrenameitem", 1};

namespace materialfoldertags {

constexpr uint32_t kNewFolderName = 0x1B006D;
constexpr uint32_t kDeleteQuestionCloud = 0x1B006E;
constexpr uint32_t kDeleteQuestion = 0x1B006F;
constexpr uint32_t kNameTaken = 0x1B0070;
constexpr uint32_t kTargetNameTaken = 0x1B0071;
constexpr uint32_t kNotDeletable = 0x1B0072;
constexpr uint32_t kMaterialsBusy = 0x1B0073;
constexpr uint32_t kMovingMessage = 0x1C000E;
constexpr uint32_t kRenamingMessage = 0x1C000F;
constexpr uint32_t kDeletingMessage = 0x1C0010;
constexpr uint32_t kFilingMessage = 0x1C0011;
constexpr uint32_t kNotFiled = 0x1C001B;
constexpr int32_t kInfoAlert = 1;
constexpr int32_t kInfoButtons = 4;
constexpr int32_t kQuestionAlert = 3;
constexpr int32_t kQuestionButtons = 3;
constexpr uint32_t kAnswerYes = 3;

void Inform(uint32_t message) { InformFolderTagUser(message); }

std::shared_ptr<ZTProgress> OpenProgress(uint32_t message, int64_t range) { return OpenFolderTagProgress(message, range); }

void Advance(const std::shared_ptr<ZTProgress>& progress) { AdvanceFolderTagProgress(progress); }

ZTString TitleOf(const std::shared_ptr<SFolderTagTreeItem>& node) {
    return node && node->title ? *node->title : ZTString();
}

using WritableScope = FolderTagWritableScope<ZTMaterialManager>;

// A configuration that could not be loaded counts as sync off.
bool MaterialCloudSyncOn() {
    std::shared_ptr<SAppConfig> config;
    LoadAppConfig(config);
    return config && config->useCloudSyncMaterial;
}

// Enters the material by its relative path; one without such a path is left out.
void EnterInCloudUpdateList(ZTMaterialModel& material) {
    ZTString name;
    material.GetRelativePath(name);
    if (name.GetLength() > 0) AddToCatalogCloudUpdateList(name, true);
}

// The materials a folder rename or move took along, and those whose package could not take the change:
// they stay filed under the old paths.
struct SFolderRewrite {
    // Also holds materials that carried none of the old paths, since no step failed for them.
    ZTMaterialModelList moved;
    ZTMaterialModelList left;
};

// Each material filed under one of the old paths moves to the new path at the same position.
SFolderRewrite RewriteFolderPaths(ZTMaterialManager& manager, const ZTMaterialModelList& materials,
                                  const ZTStringList& oldTitles, const ZTStringList& newTitles,
                                  const std::shared_ptr<ZTProgress>& progress) {
    const bool sync = MaterialCloudSyncOn();
    SFolderRewrite rewrite;
    for (const auto& material : materials) {
        Advance(progress);
        bool moved = true;
        std::vector<size_t> done;
        try {
            // The position k pairs an old title with its new one, because callers collect both
            // lists from the same folder, before and after the change. The loop stops at the first
            // step that fails.
            for (size_t k = 0; k < oldTitles.size() && k < newTitles.size() && moved; ++k) {
                // An empty entry or a folder the material is not filed under is passed over and
                // does not count as a failure.
                if (!oldTitles[k] || !newTitles[k] || !material->HasFolderTag(*oldTitles[k])) continue;
                moved = manager.MoveFolderTag(*material, *oldTitles[k], *newTitles[k], 0, 0);
                // Only completed steps are noted, so the way back touches nothing else. If steps 0
                // and 2 succeed and step 3 fails, done is {0, 2} and the moves are reversed as 2,
                // then 0.
                if (moved) done.push_back(k);
            }
        } catch (const std::exception&) {
            // The step that threw took its rows back and its package with them.
            moved = false;
        }
        if (!moved) {
            // A material left behind keeps every old path, not only the one that failed.
            for (auto k = done.rbegin(); k != done.rend(); ++k) {
                // Each step back has its own try, so one that throws does not keep the earlier
                // ones from being reversed. Such a material can still carry a new path, which is
                // why callers also pass the left list to UndoPackageMoves.
                try {
                    manager.MoveFolderTag(*material, *newTitles[*k], *oldTitles[*k], 0, 0);
                } catch (const std::exception&) {
                }
            }
        } else if (!done.empty() && sync && material->HasCloudContent()) {
            // Reached only when at least one path really changed; a material that merely passed
            // through the loop causes no cloud update.
            EnterInCloudUpdateList(*material);
        }
        (moved ? rewrite.moved : rewrite.left).push_back(material);
    }
    return rewrite;
}

// The rows of a rewrite were rolled back: the packages it changed go back to the old paths.
void UndoPackageMoves(const ZTMaterialModelList& moved, const ZTStringList& oldTitles, const ZTStringList& newTitles) {
    for (const auto& material : moved)
        for (size_t k = 0; k < oldTitles.size() && k < newTitles.size(); ++k) {
            // The test for the new title picks out the packages that were changed, so materials
            // without it stay as they are.
            if (!oldTitles[k] || !newTitles[k] || !material->HasFolderTag(*newTitles[k])) continue;
            // Works on the material itself instead of through the manager, whose rows are already
            // back. The old path is added before the new one is removed, so the material is not
            // left without a folder in between.
            material->AddFolderTag(*oldTitles[k]);
            material->RemoveFolderTag(*newTitles[k]);
        }
}

// Names the materials whose package kept its folders.
void TellMaterialsLeft(const ZTMaterialModelList& left) {
    if (left.empty()) return;
    ZTString text = GetListText(kNotFiled);
    // Together with the break before each name this gives one blank line, then one quoted name per
    // line.
    text.Append(ZTString(u"\r\n"));
    for (const auto& material : left) {
        ZTString name;
        material->GetName(name);
        text.Append(ZTString(u"\r\n'"));
        text.Append(name);
        text.Append(ZTString(u"'"));
    }
    ShowAlert(text, ZTString(), kInfoAlert, kInfoButtons, 0);
}

} // namespace materialfoldertags

using namespace materialfoldertags;

// Answers null without a tree or when the row's item no longer exists; the shared pointer keeps
// the item alive while the caller works on it.
std::shared_ptr<SFolderTagTreeItem> ZTMaterialFeatureController::NodeAt(int32_t index) {
    return m_folderTree ? FolderTagTreeGetRowItem(m_folderTree, index).lock() : nullptr;
}

// Answers -1 unless exactly one row is selected, so none and several are treated alike by the
// commands.
int32_t ZTMaterialFeatureController::SingleSelectedRow() {
    std::vector<int32_t> rows;
    if (!m_folderTree || FolderTagTreeGetSelectedRows(m_folderTree, rows) != 1 || rows.size() != 1) return -1;
    return rows.front();
}

void ZTMaterialFeatureController::SaveFolderTags() {
    const auto model = GetTypedModel();
    // The trees keep what was not stored; the next write carries it.
    if (model && model->GetManager() && !WriteMaterialFolderTagTrees(model->GetManager())) InformFolderTagsNotStored();
}

// Fills out with the materials filed under node, or with the whole catalog for a null node or the
// root. The answer is 1 for a complete list, which may be empty, and 0 when there is no manager or
// reading failed. After a 0 the list may hold only part of the materials and must not be acted on.
int32_t ZTMaterialFeatureController::CollectFolderMaterials(ZTMaterialModelList& out,
                                                            const std::shared_ptr<SFolderTagTreeItem>& node,
                                                            int32_t openReadOnly) {
    out.clear();
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return 0;
    ZTMaterialEnumerator enumerator(manager);
    ZTMaterialSetAttribute attribute;
    if (node && !node->IsRoot) {
        ZTString title, path;
        // A folder whose path cannot be formed holds no material; without the condition the search is the catalog.
        if (!manager->GetFolderTagPath(node, title, path)) return 1;
        ZTFolderTagCloudItem folder;
        folder.SetTitle(title);
        folder.SetPath(path);
        attribute.AddFolderTag(folder);
    }
    attribute.SetStateFilter(0);
    attribute.RemoveDuplicates();
    enumerator.SetAttribute(attribute);
    bool opened = false;
    // With openReadOnly zero nothing is opened or closed here, and the catalog's state stays the
    // caller's concern.
    if (openReadOnly) {
        if (!manager->OpenReadOnly()) return 0;
        opened = true;
    }
    int32_t result = 1;
    try {
        for (;;) {
            // Each round gets its own record, so a later read does not write into one already
            // handed to MakeModel.
            auto record = std::make_shared<ZTMaterialModifier>(1);
            const auto found = enumerator.NextOrUnread(*record, false);
            if (found == ZTMaterialEnumerator::Lookup::kNone) break;
            // A read that failed part-way leaves the rest unseen: callers decide on the whole list.
            if (found == ZTMaterialEnumerator::Lookup::kUnread) {
                result = 0;
                break;
            }
            auto material = manager->MakeModel(record, 0);
            if (!material) {
                result = 0;
                break;
            }
            out.push_back(material);
        }
    } catch (const ZTException&) {
        // A catalog that cannot be read gives no list.
        result = 0;
    }
    // Also reached after a failed read, because the loop's breaks and the catch only set the
    // result; a read-only opening made above is thus paired with its close.
    if (opened) manager->CloseReadOnly();
    return result;
}

// Null means no such row or an incomplete list; a folder without materials gives an empty list
// instead.
std::shared_ptr<ZTMaterialModelList> ZTMaterialFeatureController::GetFolderMaterials(int32_t index) {
    const auto node = NodeAt(index);
    if (!node) return nullptr;
    auto list = std::make_shared<ZTMaterialModelList>();
    return CollectFolderMaterials(*list, node, 1) ? list : nullptr;
}

// The gate before a folder is deleted, renamed or moved: one material with an unsupported catalog,
// a uuid marker or a running job refuses the whole operation. The list is collected first because
// the other tests read it. The read-only opening ends here, before the caller opens the manager
// for writing.
bool ZTMaterialFeatureController::GuardFolderMaterials(ZTMaterialModelList& materials,
                                                       const std::shared_ptr<SFolderTagTreeItem>& node) {
    return CollectFolderMaterials(materials, node, 1) && AllHaveSupportedCatalog(materials) &&
           !AnyHasUuidMarker(materials) && !AnyHasRunningJob(materials);
}

void ZTMaterialFeatureController::NewFolderTag(int32_t index) {
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    const auto parent = NodeAt(index);
    if (!manager || !parent) return;
    auto record = std::make_shared<SFolderTagTreeItem>();
    record->uuid = std::make_shared<ZTUuid>();
    record->IsEditable = 1;
    const ZTString base = GetListText(kNewFolderName);
    ZTString name = base;
    // Tries the plain name first, then numbers from 2. If the base name and the base with " 2" are
    // taken, the loop ends with " 3".
    for (int32_t counter = 2; manager->IsTitleUsedAmongChildren(parent, name, nullptr); ++counter) {
        char digits[16];
        // The buffer holds a space, the digits of any 32-bit counter and the terminator.
        std::snprintf(digits, sizeof digits, " %d", counter);
        name = base;
        name.Append(ZTString(digits));
    }
    record->title = std::make_shared<ZTString>(name);
    record->alternateTitle = std::make_shared<ZTString>(name);
    // Read before the folder is added, so that the comparison after saving can tell whether adding
    // it opened the parent. Only then is the opened state passed on to the model.
    const int32_t wasExpanded = parent->expanded;
    model->AddFolderTag(parent, record, 1);
    SaveFolderTags();
    if (!wasExpanded && parent->expanded) model->SetFolderTagOpened(parent, 1);
    manager->NotifyFolderTagsChanged();
    ZTString uuid;
    record->uuid->ToString(uuid);
    // The row passed in is the parent's, and the new folder's own row is not known here, so it is
    // selected by its uuid.
    if (m_folderTree) FolderTagTreeSelectItemByUuid(m_folderTree, uuid, true);
}

// Removes the folder's materials first and the folder only when none of the attempted removals
// failed. The steps are the question, the check of the materials, the removal between writable
// open and close, and last the change of the tree.
void ZTMaterialFeatureController::DeleteFolderTag(int32_t index) {
    const auto node = NodeAt(index);
    if (!node) return;
    // Deleting takes the subfolders along, so the whole subtree must be editable; renaming asks
    // this of the folder alone.
    if (!IsFolderTagSubtreeEditable(node)) {
        Inform(kNotDeletable);
        return;
    }
    ZTString message;
    ZTString::Format(message, GetListText(IsCloudFeatureOn() ? kDeleteQuestionCloud : kDeleteQuestion), TitleOf(node));
    if (ShowAlert(message, ZTString(), kQuestionAlert, kQuestionButtons, 0) != kAnswerYes) return;
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return;
    // The number of materials is not known yet, so the range starts at 0 and is set once the list
    // has been collected.
    const auto progress = OpenProgress(kDeletingMessage, 0);
    ZTMaterialModelList materials;
    if (!GuardFolderMaterials(materials, node)) {
        Inform(kMaterialsBusy);
        return;
    }
    bool failed = false;
    {
        WritableScope writable(*manager);
        if (!writable.IsOpen()) return;
        ProgressSetRange(progress, int64_t(materials.size()));
        // Materials of a kind the model's conditions exclude are passed over below. They are
        // neither removed nor counted as failed, so they do not keep the folder from being
        // deleted.
        const auto excluded = model->GetConditions() ? model->GetConditions()->GetExcludedKinds() : nullptr;
        try {
            for (const auto& material : materials) {
                Advance(progress);
                ZTCatalogMaterialDBItem item;
                std::shared_ptr<ZTString> kind;
                if (material->GetDBItem(item)) kind = item.GetMaterialKind();
                bool skip = false;
                if (excluded && kind)
                    for (const auto& text : *excluded)
                        if (text && text->GetView() == kind->GetView()) skip = true;
                if (skip) continue;
                ZTString path, key;
                material->GetPath(path);
                material->GetMaterialUuid(key);
                // A refused removal does not stop the loop: the remaining materials are still
                // removed, but the folder then stays.
                if (!manager->RemoveMaterial(path, key, 0, 1, 0)) failed = true;
            }
        } catch (const ZTException&) {
            // One material that cannot be removed ends the run; the folder stays.
            failed = true;
        }
        if (!writable.Close()) {
            // The removals were rolled back: the folder and its materials stay.
            InformFolderTagsNotStored();
            manager->SendMaterialsReloadEvent();
            return;
        }
    }
    // The removals that succeeded are stored by now. The folder is kept for the materials still
    // filed under it.
    if (failed) return;
    // The event names the folder by its row, so it goes out before ForgetFolderTag takes the
    // folder away.
    manager->SendFolderTagContentsRemovedEvent(index);
    model->ForgetFolderTag(node);
    SaveFolderTags();
    manager->NotifyFolderTagsChanged();
}

// Gives the folder its new title, moves the materials filed under it to the matching new paths and
// saves the tree only after their rows are stored. Until the writable scope is open nothing has
// been changed, so the early returns have nothing to undo.
void ZTMaterialFeatureController::RenameFolderTag(int32_t index) {
    const auto node = NodeAt(index);
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!node || !manager || !node->IsEditable) return;
    ZTStringList oldTitles, oldPaths;
    // Must run before the title changes: these are the paths the materials are filed under now,
    // and they can no longer be formed from the renamed folder.
    manager->CollectFolderTagPaths(node, oldTitles, oldPaths);
    ZTString newName;
    // A result other than 0 or an empty name ends the renaming without a message.
    if (FolderTagTreeRenameRow(m_folderTree, newName, index) != 0 || newName.GetLength() == 0) return;
    const auto parent = manager->FindParentFolderTagItem(nullptr, node);
    // The folder itself goes along as the third argument, where NewFolderTag passes null because
    // its record is not in the tree yet.
    if (manager->IsTitleUsedAmongChildren(parent, newName, node)) {
        Inform(kNameTaken);
        return;
    }
    const auto progress = OpenProgress(kRenamingMessage, 0);
    ZTMaterialModelList materials;
    // The search forms its condition from the folder's present path, so it has to run while the
    // folder still has its old title.
    if (!GuardFolderMaterials(materials, node)) return;
    SFolderRewrite rewrite;
    {
        // Closed after the loop and on any exception, so the inter-process lock does not stay held.
        WritableScope writable(*manager);
        if (!writable.IsOpen()) return;
        ProgressSetRange(progress, int64_t(materials.size()));
        // Keeping the pointers is enough for the way back, because the new name goes into fresh
        // strings and the old ones are not written to.
        const auto oldTitle = node->title, oldAlternate = node->alternateTitle;
        node->title = std::make_shared<ZTString>(newName);
        node->alternateTitle = std::make_shared<ZTString>(newName);
        ZTStringList newTitles, newPaths;
        manager->CollectFolderTagPaths(node, newTitles, newPaths);
        // Materials that could not follow end up in rewrite.left and do not stop the renaming;
        // they are named to the user at the end.
        rewrite = RewriteFolderPaths(*manager, materials, oldTitles, newTitles, progress);
        if (!writable.Close()) {
            // The materials' rows were rolled back: the folder keeps its name, and their packages too.
            UndoPackageMoves(rewrite.moved, oldTitles, newTitles);
            // The left materials are included because reversing their steps may itself have failed
            // and left a new path in the package.
            UndoPackageMoves(rewrite.left, oldTitles, newTitles);
            node->title = oldTitle;
            node->alternateTitle = oldAlternate;
            InformFolderTagsNotStored();
            manager->NotifyFolderTagsChanged();
            manager->SendMaterialsReloadEvent();
            return;
        }
    }
    SaveFolderTags();
    manager->NotifyFolderTagsChanged();
    model->SetFolderTagSelected(node, 1);
    ChooseFolder(node);
    NotifyFolderChosen(node);
    TellMaterialsLeft(rewrite.left);
}

// Takes the folder out of its place and puts it under parent, at sibling when one is given and
// otherwise as a child without a given neighbour. The materials' paths are then rewritten as in a
// renaming, and a failed close reverses both.
void ZTMaterialFeatureController::MoveFolder(const std::shared_ptr<SFolderTagTreeItem>& moved,
                                             const std::shared_ptr<SFolderTagTreeItem>& parent,
                                             const std::shared_ptr<SFolderTagTreeItem>& sibling) {
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager || !moved || !parent) return;
    if (manager->IsTitleUsedAmongChildren(parent, TitleOf(moved), moved)) {
        Inform(kTargetNameTaken);
        return;
    }
    const auto progress = OpenProgress(kMovingMessage, 0);
    ZTMaterialModelList materials;
    // Has to come before the folder is moved, since the materials are found by the path it has
    // now.
    if (!GuardFolderMaterials(materials, moved)) return;
    SFolderRewrite rewrite;
    {
        WritableScope writable(*manager);
        if (!writable.IsOpen()) return;
        ProgressSetRange(progress, int64_t(materials.size()));
        ZTStringList oldTitles, oldPaths, newTitles, newPaths;
        manager->CollectFolderTagPaths(moved, oldTitles, oldPaths);
        const int32_t wasExpanded = parent->expanded;
        const auto oldParent = manager->FindParentFolderTagItem(nullptr, moved);
        // The neighbour before the folder marks its old place and must be read before the folder
        // is removed. With children A, B and C, moving B notes A; moving A notes nothing, which
        // later means it stood first.
        std::shared_ptr<SFolderTagTreeItem> oldBefore;
        if (oldParent) {
            const auto& children = oldParent->children;
            const auto at = std::find(children.begin(), children.end(), moved);
            if (at != children.begin() && at != children.end()) oldBefore = *(at - 1);
        }
        // Taken out before it is inserted, so that a move within the same parent does not list the
        // folder twice.
        manager->RemoveFolderTagItem(moved);
        if (sibling)
            manager->InsertFolderTagItem(parent, sibling, moved);
        else
            manager->AddChildFolderTagItem(parent, moved, 0);
        // Collected only now, because the new paths follow from the new place in the tree.
        manager->CollectFolderTagPaths(moved, newTitles, newPaths);
        rewrite = RewriteFolderPaths(*manager, materials, oldTitles, newTitles, progress);
        if (!writable.Close()) {
            // The materials' rows were rolled back: the folder goes back where it was, their packages too.
            UndoPackageMoves(rewrite.moved, oldTitles, newTitles);
            UndoPackageMoves(rewrite.left, oldTitles, newTitles);
            if (oldParent) {
                // The folder must leave its new parent before it goes back to the old one, next to
                // the neighbour noted above.
                manager->RemoveFolderTagItem(moved);
                if (oldBefore)
                    manager->InsertFolderTagItem(oldParent, oldBefore, moved);
                else
                    manager->AddChildFolderTagItem(oldParent, moved, 1);
            }
            InformFolderTagsNotStored();
            manager->NotifyFolderTagsChanged();
            manager->SendMaterialsReloadEvent();
            return;
        }
        if (!wasExpanded && parent->expanded) model->SetFolderTagOpened(parent, 1);
    }
    SaveFolderTags();
    manager->NotifyFolderTagsChanged();
    ChooseFolder(moved);
    TellMaterialsLeft(rewrite.left);
}

// Files each dropped material under the targets and, unless an add key is held, takes it out of
// its other folders. A material in X and Y dropped on Z ends in Z alone, or in X, Y and Z with the
// key.
void ZTMaterialFeatureController::FileDroppedMaterials(const std::vector<std::shared_ptr<ZTString>>& paths,
                                                       const std::vector<std::shared_ptr<ZTString>>& keys,
                                                       const std::vector<std::shared_ptr<SFolderTagTreeItem>>& targets) {
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return;
    const auto progress = OpenProgress(kFilingMessage, int64_t(paths.size()));
    // Read once before the loop, so releasing the key during a long run does not treat later
    // materials differently.
    const bool add = m_folderTree && (m_folderTree->IsKeyPressed(kAddKey1) || m_folderTree->IsKeyPressed(kAddKey2));
    std::vector<ZTString> targetTitles;
    for (const auto& target : targets) {
        ZTString title, path;
        // A target whose path cannot be formed is not among the folders to add.
        if (target && manager->GetFolderTagPath(target, title, path)) targetTitles.push_back(title);
    }
    const bool sync = MaterialCloudSyncOn();
    ZTMaterialModelList left;
    // What each package took, so that a filing the catalog does not keep can be taken back from them.
    struct SFiled {
        std::shared_ptr<ZTMaterialModel> material;
        // Hold only the steps that succeeded for this material, so the way back does not touch
        // folders it already had.
        std::vector<ZTString> added, removed;
    };
    std::vector<SFiled> changed;
    {
        WritableScope writable(*manager);
        if (!writable.IsOpen()) return;
        // Compares without regard to case, so a current folder "wood" counts as the target "Wood"
        // and is not removed as one left behind.
        const auto isTarget = [&](const ZTString& title) {
            return std::any_of(targetTitles.begin(), targetTitles.end(),
                               [&](const ZTString& target) { return ZTString::IsEqual(target, title, kStringFoldCase); });
        };
        for (size_t i = 0; i < paths.size() && i < keys.size(); ++i) {
            Advance(progress);
            if (!paths[i] || !keys[i] || !IsKnownMaterialKind(*paths[i], *keys[i])) continue;
            // The dragged texts only find the model; everything written goes through the model's own
            // package and rows.
            const auto material = model->FindModel(*paths[i], *keys[i]);
            if (!material) continue;
            material->GetCatalogMaterial();
            // Materials passed over here enter neither changed nor left.
            if (!material->IsSupported() || material->HasUuidMarker() || material->HasRunningJobMarker()) continue;
            ZTFolderTagItemList current;
            // Taken before the targets are added, so the removal below goes over the folders the
            // material had before the drop.
            material->GetFolderTags(current);
            // The targets first, then the folders left behind: a package that takes only part of it is
            // filed in too many folders rather than in none.
            bool filed = true;
            // The entry exists before the first change, so steps done before an exception are
            // still on record. The reference holds until the next emplace_back, which comes only
            // with the next material.
            SFiled& done = changed.emplace_back(SFiled{material, {}, {}});
            try {
                for (const ZTString& title : targetTitles) {
                    if (material->HasFolderTag(title)) continue;
                    const bool taken = manager->AddFolderTag(*material, title, 0, 0);
                    if (taken) done.added.push_back(title);
                    filed = taken && filed;
                }
                // Old folders are given up only when every target was taken; otherwise the
                // material keeps them and is reported in left.
                if (!add && filed)
                    for (const auto& folder : current) {
                        if (!folder || isTarget(folder->GetTitle())) continue;
                        const ZTString title = folder->GetTitle();
                        const bool taken = manager->RemoveFolderTag(*material, title, 0, 0);
                        if (taken) done.removed.push_back(title);
                        // One refused removal marks the material as not fully filed, while the
                        // remaining folders are still tried.
                        filed = taken && filed;
                    }
            } catch (const std::exception&) {
                // The step that threw took its rows back and its package with them.
                filed = false;
            }
            if (!filed) left.push_back(material);
            // Does not depend on filed, since a material that failed part-way may already have a
            // changed package.
            if (sync && material->HasCloudContent()) EnterInCloudUpdateList(*material);
        }
        // The filing was rolled back; the reload below shows the materials as stored.
        if (!writable.Close()) {
            // The rows went back: so do the packages.
            for (const SFiled& done : changed) {
                // Removed folders come back before added ones go, so the package is not without a
                // folder in between.
                for (const ZTString& title : done.removed) done.material->AddFolderTag(title);
                for (const ZTString& title : done.added) done.material->RemoveFolderTag(title);
            }
            InformFolderTagsNotStored();
            // None of the filing was kept, so naming single materials after the message above
            // would mislead.
            left.clear();
        }
    }
    SaveFolderTags();
    manager->SendMaterialsReloadEvent();
    TellMaterialsLeft(left);
}

// Serves both the query whether a command is available and the command itself, for the single
// selected row. It answers 1 in each case, so the commands count as handled even when nothing
// could be done.
uint32_t ZTMaterialFeatureController::HandleTreeCommand(ZTEvent& event) {
    ZTCommandEventParameter command(event);
    const uint32_t id = command.GetCommand();
    const int32_t row = SingleSelectedRow();
    if (event.GetKind() == CommandQueryEvent.Get()) {
        bool enabled = false;
        if (row >= 0) {
            const auto node = NodeAt(row);
            // A new folder may go under any row, editable or not; the other commands need an
            // editable folder.
            if (id == kFolderTreeNewItemCommand.Get())
                enabled = true;
            else
                enabled = node && node->IsEditable;
        }
        command.SetEnabled(enabled ? 1 : 0);
        // The enabled state is set on the parameter object and has to be written back for the
        // event's sender to see it.
        command.WriteTo(event);
        return 1;
    }
    if (row < 0) return 1;
    if (id == kFolderTreeNewItemCommand.Get()) NewFolderTag(row);
    else if (id == kFolderTreeDeleteItemCommand.Get()) DeleteFolderTag(row);
    else if (id == kFolderTreeRenameItemCommand.Get()) RenameFolderTag(row);
    return 1;
}

uint32_t ZTMaterialFeatureController::HandleTreeNotification(ZTEvent& event) {
    const uint32_t sender = uint32_t(GetSenderId(event));
    const auto& p = event.GetParameters();
    const auto model = GetTypedModel();
    std::weak_ptr<SFolderTagTreeItem> weak;
    // The notification carries only a weak reference, so node is null when the item is gone or was
    // not sent; the branches below test for it where they change the model.
    p.GetValue(FolderTagTreeItemKey.Get(), weak);
    const auto node = weak.lock();
    if (sender == FolderTagTreeRowReclicked.Get()) {
        const int32_t row = SingleSelectedRow();
        // No check for an editable folder is needed here, as RenameFolderTag makes it.
        if (row >= 0) RenameFolderTag(row);
        return 1;
    }
    if (sender == FolderTagTreeSelectionChanged.Get()) {
        std::vector<int32_t> rows;
        FolderTagTreeGetSelectedRows(m_folderTree, rows);
        // A click sends a notice for each row it changes, the row it leaves among them: only a row that is
        // selected now chooses the folder, or the list would end on the row left.
        std::shared_ptr<SReceiveFolderTagTreeItem> received;
        // A notice without the received item counts as one for a selected row.
        const bool rowSelected = !p.GetValue(FolderTagTreeReceiveItemKey.Get(), received) || !received ||
                                 received->selected != 0;
        // Going from row 2 to row 5 brings a notice for each while the selection is {5}. The one
        // for row 2 has selected 0 and takes neither branch; the one for row 5 chooses the folder.
        if (!rows.empty() && rowSelected) {
            if (node && model) model->SetFolderTagSelected(node, 1);
            OnFolderChosen();
            ChooseFolder(node);
            NotifyFolderChosen(node);
        } else if (rows.empty() && node && model) {
            // Only when no row is selected any more is the folder's mark taken back; choosing
            // another folder does not pass here.
            model->SetFolderTagSelected(node, 0);
        }
        // Runs for each selection notice, also for those that chose no folder.
        if (m_tagFilterList) {
            LayoutTagCloudList(m_tagFilterList);
            m_tagFilterList->Invalidate();
        }
        return 1;
    }
    if (sender == FolderTagTreeExpandRequest.Get() || sender == FolderTagTreeCollapseRequest.Get()) {
        const bool expand = sender == FolderTagTreeExpandRequest.Get();
        if (node && model) model->SetFolderTagOpened(node, expand ? 1 : 0);
        RebuildTreeWithMarks();
        // Comes after the rebuild, because the children have rows only once the tree is built with
        // the folder open.
        if (expand && node) FolderTagTreeRevealChildren(m_folderTree, node);
        return 1;
    }
    if (sender == FolderTagTreeContextMenuRequest.Get()) {
        // A request from another view opens no menu but still counts as handled.
        if (GetSenderView(event) == m_folderTree) ShowFolderTagTreeMenu(m_folderTree, event);
        return 1;
    }
    if (sender == FolderTagTreeMoveRequest.Get()) {
        std::weak_ptr<SFolderTagTreeItem> moved, parent, sibling;
        p.GetValue(FolderTagTreeMovedItemKey.Get(), moved);
        p.GetValue(FolderTagTreeNewParentKey.Get(), parent);
        p.GetValue(FolderTagTreeNextSiblingKey.Get(), sibling);
        // A moved item or parent that no longer exists arrives as null and MoveFolder then does
        // nothing; a null sibling is allowed.
        MoveFolder(moved.lock(), parent.lock(), sibling.lock());
        return 1;
    }
    return 0;
}

// Handles a drag over the tree, its leaving and the drop. Nothing is changed before the drop:
// until then the code only marks the row under the pointer and tells whether the dragged data can
// be filed there.
uint32_t ZTMaterialFeatureController::HandleTreeDrop(ZTEvent& event) {
    ZTDropTargetEventParameter drop(event);
    const uint32_t kind = event.GetKind();
    const SPoint point = FolderTagTreeDropPoint(m_folderTree, drop.GetPoint());
    // Handled before the hit test, since a drag that has left needs no row under it, only the mark
    // updated.
    if (kind == DragLeftEvent.Get()) {
        MarkFolderTagDropRow(m_folderTree, kind, point);
        return 1;
    }
    const auto tree = AsFolderTagTree(ZTScrollView::GetContentView(m_folderTree));
    if (!tree) return 0;
    int32_t row = -1;
    const auto target = tree->HitTestRow(row, point, false) > 0 && row >= 0 ? tree->GetRowItem(row).lock() : nullptr;
    if (!target) {
        // Off the rows no folder stays marked.
        ClearFolderTagDropMark(m_folderTree);
        return 0;
    }
    std::vector<std::shared_ptr<ZTString>> paths, keys;
    ReadMaterialDragData(paths, keys, drop);
    // Data that holds no materials is refused before a row is marked.
    if (paths.empty()) return 0;
    MarkFolderTagDropRow(m_folderTree, kind, point);
    if (kind == DropEvent.Get()) {
        // The drop is answered as handled whatever becomes of the single materials;
        // FileDroppedMaterials passes over those of an unknown kind.
        FileDroppedMaterials(paths, keys, {target});
        return 1;
    }
    bool known = false;
    // One material of a known kind is enough to accept the drag.
    for (size_t i = 0; i < paths.size() && i < keys.size(); ++i)
        if (paths[i] && keys[i] && IsKnownMaterialKind(*paths[i], *keys[i])) known = true;
    if (!known) return 0;
    drop.SetEffect(2);
    drop.WriteTo(event);
    return 1;
}

// Sorts the tree's events into commands, notifications and drag and drop; the answer 0 leaves
// other events unhandled.
uint32_t ZTMaterialFeatureController::HandleFolderTreeEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (IsCommandEventKind(kind)) return HandleTreeCommand(event);
    if (kind == ControlNotificationEvent.Get()) return HandleTreeNotification(event);
    if (ZTDropTargetEventParameter::IsDropTargetEventKind(kind)) return HandleTreeDrop(event);
    return 0;
}

} // namespace Zantor
