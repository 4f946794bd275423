/*
 * Keeps the results of one document search, the tag counts over them, and which folder tags are
 * opened and selected in the tree. A search runs as BeginUpdate, AddResult for each hit, then
 * EndUpdate, which drops the entries not found again. Manager events arrive in OnManagerEvent,
 * which shrinks the list or relays them under this model's own identifiers; m_busy mutes removals
 * this model started itself. The tree state is held as weak references and is written as paths on
 * Close.
 */
#include "framework/library/document/ZTDocumentSetModel.h"

#include <algorithm>

#include "framework/app/ZTEvent.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/tags/FolderTagBrowseState.h"
#include "framework/library/tags/FolderTagTreeLookups.h"
#include "framework/settings/ZTPreference.h"

namespace Zantor {

ZTIdentifier ZTDocumentSetModel::ResultsRemovedEvent;
ZTIdentifier ZTDocumentSetModel::DocumentStatusChangedEvent;
ZTIdentifier ZTDocumentSetModel::CatalogChangedEvent;
ZTIdentifier ZTDocumentSetModel::FolderTagsChangedEvent;
ZTIdentifier ZTDocumentSetModel::DocumentChangedEvent;
ZTIdentifier ZTDocumentSetModel::FolderTagsEditedEvent;
ZTIdentifier ZTDocumentSetModel::FolderTagDeletedEvent;
ZTIdentifier ZTDocumentSetModel::FolderTagsReloadedEvent;
ZTIdentifier ZTDocumentSetModel::BeginWriteEvent;
ZTIdentifier ZTDocumentSetModel::EndWriteEvent;
ZTIdentifier ZTDocumentSetModel::SerialsParameter;
ZTIdentifier ZTDocumentSetModel::ListEmptyParameter;
ZTIdentifier ZTDocumentSetModel::DeletedParameter;
ZTIdentifier ZTDocumentSetModel::ChangeMaskParameter;
ZTIdentifier ZTDocumentSetModel::AffectsSearchParameter;
ZTIdentifier ZTDocumentSetModel::FolderTagRowKey;
// Unlike the identifiers above, this one is listened for on the manager, and is relayed as
// FolderTagsReloadedEvent.
ZTIdentifier ZTDocumentSetModel::ManagerFolderTagsReloadedEvent;

namespace {

using Serials = std::shared_ptr<std::vector<int32_t>>;

void SetModelOutOfRange() { throw ZTException(2, "", 0, ""); }

} // namespace

std::shared_ptr<ZTDocumentSetModel> ZTDocumentSetModel::Create(const std::shared_ptr<ZTDocumentManager>& manager,
                                                               const ZTDocumentSetAttribute& conditions) {
    // The constructor connects no manager events, since that happens in OnCreated; a model made
    // without this function's second step has not completed its creation.
    auto model = std::make_shared<ZTDocumentSetModel>(manager, conditions);
    ZTModel::CompleteCreation(model);
    return model;
}

// The conditions object is a copy, so conditions the caller adds later do not reach this model;
// the tag items inside are still shared.
ZTDocumentSetModel::ZTDocumentSetModel(const std::shared_ptr<ZTDocumentManager>& manager,
                                       const ZTDocumentSetAttribute& conditions)
    : m_manager(manager), m_conditions(std::make_shared<ZTDocumentSetAttribute>(conditions)) {}

ZTDocumentSetModel::~ZTDocumentSetModel() {
    // The models are gathered before the list is cleared, because they still have to be released
    // to the manager.
    std::vector<std::shared_ptr<ZTDocumentModel>> models;
    for (const auto& result : m_results)
        if (result.model) models.push_back(result.model);
    m_resultIndex.Clear(m_results);
    m_tagCloud.Clear();
    m_systemTagCloud.Clear();
    if (m_manager && !models.empty()) {
        // Keeps events the manager sends during the release from reaching OnManagerEvent while
        // this object is being destroyed.
        ZTAutoSignalConnectionListBlocker blocker(m_connections);
        try {
            m_manager->ReleaseModels(models);
        } catch (...) {
            // A destructor reports nothing.
        }
    }
    // The handlers capture a raw this, so no connection may outlive the object.
    m_connections.DisconnectAll();
}

void ZTDocumentSetModel::Close() {
    ZTModel::Close();
    try {
        // Writes to the path LoadTreeState noted; if that is empty, nothing is saved.
        SaveTreeState(m_stateFilePath);
    } catch (...) {
        // Closing runs from destructors; the next run then opens where the file last said.
    }
}

void ZTDocumentSetModel::OnCreated() { ConnectManagerEvents(); }

void ZTDocumentSetModel::ConnectManagerEvents() {
    if (!m_manager) return;
    using M = ZTDocumentManager;
    // A kind added to this list also needs a branch or a relay pair in OnManagerEvent; otherwise
    // it is received and dropped.
    for (ZTIdentifier* kind :
         {&M::DocumentsRemovedEvent, &M::ModelsReleasedEvent, &M::DocumentsResetEvent, &M::DocumentStatusChangedEvent,
          &M::CatalogChangedEvent, &M::FolderTagsChangedEvent, &M::DocumentChangedEvent, &M::FolderTagsEditedEvent,
          &M::BeginWriteEvent, &M::EndWriteEvent, &M::FolderTagRowDeletedEvent, &ManagerFolderTagsReloadedEvent})
        m_connections.Add(m_manager->ConnectEvent(kind->Get(), [this](ZTEvent& event) { return OnManagerEvent(event); }));
}

// ---- Results ----

int32_t ZTDocumentSetModel::SerialOfResult(const SResult& result) {
    return result.model ? result.model->GetSerialNumber() : SerialIndex<SResult>::kNoSerial;
}

int32_t ZTDocumentSetModel::FindResultBySerial(int32_t serial) const {
    // Entries without a model all report kNoSerial, so looking that value up must fail instead of
    // hitting one of them.
    return serial == SerialIndex<SResult>::kNoSerial ? -1 : m_resultIndex.Find(serial);
}

// Both values must match, the UUID ignoring case. This walks the whole list, as the index knows
// serial numbers only.
int32_t ZTDocumentSetModel::FindResultByDocument(const ZTString& path, const ZTString& documentUuid) const {
    for (size_t i = 0; i < m_results.size(); ++i) {
        auto& model = m_results[i].model;
        // Skipping these guarantees that a found index has a model, which OnStatusChanged relies
        // on.
        if (!model) continue;
        ZTString modelPath, modelUuid;
        model->GetPath(modelPath);
        model->GetDocumentUuid(modelUuid);
        if (IsSamePathText(modelPath, path) && ZTString::IsEqual(modelUuid, documentUuid, kStringFoldCase)) return int32_t(i);
    }
    return -1;
}

std::shared_ptr<ZTDocumentModel> ZTDocumentSetModel::GetResult(int32_t index) const {
    if (index < 0 || size_t(index) >= m_results.size()) SetModelOutOfRange();
    return m_results[size_t(index)].model;
}

// Unmarks the entries instead of erasing them, so documents found again keep their entry. With
// results 11, 12, 13 and a new search finding 12 and 14, 12 is marked again, 14 is appended, and
// EndUpdate removes and announces 11 and 13. The tag counts restart from zero because AddResult
// counts each hit anew.
void ZTDocumentSetModel::BeginUpdate() {
    for (auto& result : m_results) result.marked = 0;
    m_tagCloud.Clear();
    m_systemTagCloud.Clear();
}

int32_t ZTDocumentSetModel::AddResult(const std::shared_ptr<ZTDocumentModel>& model) {
    if (!model) return -1;
    if (m_manager) m_manager->AddModel(model, false);
    const int32_t index = FindResultBySerial(model->GetSerialNumber());
    if (index < 0) {
        // A new entry starts out marked, or EndUpdate would remove it at once.
        m_resultIndex.Append(m_results, SResult{model, 1});
        AddDocumentTags(*model);
        return int32_t(m_results.size() - 1);
    }
    auto& result = m_results[size_t(index)];
    // Tags are counted only when the entry goes from unmarked to marked, so a document reported
    // twice in one search counts once. The model already stored is kept, not the one passed in.
    if (!result.marked) AddDocumentTags(*result.model);
    result.marked = 1;
    return index;
}

void ZTDocumentSetModel::EndUpdate() {
    auto serials = std::make_shared<std::vector<int32_t>>();
    // The serials must be read before the erase below, while the entries still exist; an entry
    // without a model is reported as 0.
    for (const auto& result : m_results)
        if (!result.marked) serials->push_back(result.model ? result.model->GetSerialNumber() : 0);
    // No event is sent when nothing drops out, even if results were added.
    if (serials->empty()) return;
    m_resultIndex.EraseIf(m_results, [](const SResult& result, size_t) { return !result.marked; });
    // The last argument is 0 because these documents merely left the search and were not deleted.
    SendRemoved(serials, m_results.empty() ? 1 : 0, 0);
}

void ZTDocumentSetModel::RemoveResults(const std::vector<int32_t>& serials, uint32_t deleted) {
    auto noted = std::make_shared<std::vector<int32_t>>();
    std::vector<std::shared_ptr<ZTDocumentModel>> removed;
    // Erasing is put off until all serials are looked up, so the indexes found stay valid. The
    // flags also make a repeated serial count once.
    std::vector<bool> going(m_results.size(), false);
    for (int32_t serial : serials) {
        const int32_t index = FindResultBySerial(serial);
        if (index < 0 || going[size_t(index)]) continue;
        going[size_t(index)] = true;
        const SResult& result = m_results[size_t(index)];
        noted->push_back(serial);
        removed.push_back(result.model);
        // An unmarked entry had its tags dropped by BeginUpdate, so subtracting them again would
        // count too low.
        if (result.marked) RemoveDocumentTags(*result.model);
    }
    if (!noted->empty()) m_resultIndex.EraseIf(m_results, [&](const SResult&, size_t at) { return going[at]; });
    // The entries leave the list before the manager gets the models back, and listeners are told
    // last, when list and counts already agree.
    if (!removed.empty()) HandBack(removed);
    if (!noted->empty()) SendRemoved(noted, m_results.empty() ? 1 : 0, deleted);
}

// Deletes the document through the manager first and drops the entry afterwards. False means the
// manager still holds the model, so entry and counts stay as they were.
bool ZTDocumentSetModel::RemoveResultAt(int32_t index, int32_t extra, bool openWritable, bool notify, bool keepCloud) {
    if (index < 0 || size_t(index) >= m_results.size()) SetModelOutOfRange();
    // A copy, not a reference: it keeps the model alive while the manager lets go of it.
    auto result = m_results[size_t(index)];
    const int32_t serial = result.model ? result.model->GetSerialNumber() : 0;
    if (m_manager && result.model) {
        ZTDocumentManager::ModelList models{result.model};
        const int32_t before = m_busy;
        // While this is set, OnManagerEvent ignores the removal announced by the manager.
        // Otherwise RemoveResults could take the entry out first, and the index used below would
        // name a different one.
        m_busy = 1;
        try {
            m_manager->RemoveDocuments(models, extra, openWritable, notify, keepCloud);
        } catch (...) {
            // The former value is put back, not 0, so an outer call that is still busy stays so.
            m_busy = before;
            throw;
        }
        m_busy = before;
        // The manager lets go of a model once its rows are gone (or found gone); one whose removal the
        // catalog refused stays in its cache, and so does the entry.
        if (models.front() && m_manager->FindEqualModel(*result.model)) return false;
    }
    if (result.marked && result.model) RemoveDocumentTags(*result.model);
    m_resultIndex.EraseAt(m_results, size_t(index));
    SendRemoved(std::make_shared<std::vector<int32_t>>(1, serial), 0, 1);
    return true;
}

// The event goes out with an empty serial list and the list-empty flag at 1, which stands for
// everything at once. It is sent even if there were no results.
void ZTDocumentSetModel::ClearResults() {
    std::vector<std::shared_ptr<ZTDocumentModel>> models;
    for (const auto& result : m_results)
        if (result.model) models.push_back(result.model);
    m_resultIndex.Clear(m_results);
    m_tagCloud.Clear();
    m_systemTagCloud.Clear();
    HandBack(models);
    SendRemoved(std::make_shared<std::vector<int32_t>>(), 1, 0);
}

void ZTDocumentSetModel::HandBack(std::vector<std::shared_ptr<ZTDocumentModel>>& models) {
    if (!m_manager || models.empty()) return;
    const int32_t before = m_busy;
    // The manager's release event would otherwise come back as a request to remove results.
    m_busy = 1;
    try {
        m_manager->ReleaseModels(models);
    } catch (...) {
        m_busy = before;
        throw;
    }
    m_busy = before;
}

namespace {

// Each user tag and each system tag of the model's catalog document.
template <class User, class System>
void ForEachDocumentTag(ZTDocumentModel& model, User user, System system) {
    // Adding and removing share this walk, so both treat the same tags in the same way, and the
    // callbacks receive no null.
    ZTTagItemList tags;
    model.GetTags(tags);
    for (const auto& tag : tags)
        if (tag) user(*tag);
    ZTSystemTagItemList systemTags;
    model.GetSystemTags(systemTags);
    for (const auto& tag : systemTags)
        if (tag) system(*tag);
}

} // namespace

void ZTDocumentSetModel::AddDocumentTags(ZTDocumentModel& model) {
    ForEachDocumentTag(
        model, [&](const ZTTagCloudItem& tag) { m_tagCloud.Add(tag); },
        [&](const ZTSystemTagCloudItem& tag) { m_systemTagCloud.Add(tag); });
}

// Subtracts the tags the model has now, not those it had when it was counted. If they changed in
// between, the counts would drift, which is why OnStatusChanged rebuilds the clouds from zero.
void ZTDocumentSetModel::RemoveDocumentTags(ZTDocumentModel& model) {
    ForEachDocumentTag(
        model, [&](const ZTTagCloudItem& tag) { m_tagCloud.Remove(tag); },
        [&](const ZTSystemTagCloudItem& tag) { m_systemTagCloud.Remove(tag); });
}

void ZTDocumentSetModel::RebuildTagClouds() {
    m_tagCloud.Clear();
    m_systemTagCloud.Clear();
    for (const auto& result : m_results)
        if (result.model) AddDocumentTags(*result.model);
}

// ---- Events ----

void ZTDocumentSetModel::SendRemoved(const Serials& serials, uint32_t listEmpty, uint32_t deleted) {
    ZTEvent event(ResultsRemovedEvent.Get());
    event.GetParameters().SetValue(SerialsParameter.Get(), serials);
    event.GetParameters().SetUnsignedValue(ListEmptyParameter.Get(), listEmpty);
    event.GetParameters().SetUnsignedValue(DeletedParameter.Get(), deleted);
    SendEvent(event);
}

void ZTDocumentSetModel::SendPlain(uint32_t kind) {
    ZTEvent event(kind);
    SendEvent(event);
}

uint32_t ZTDocumentSetModel::OnManagerEvent(ZTEvent& event) {
    using M = ZTDocumentManager;
    const uint32_t kind = event.GetKind();
    // Despite its name, the parameter is read as a list of serial numbers. If it is missing or
    // null the result is empty, and RemoveResults then does nothing.
    auto serialsOf = [&]() {
        std::vector<int32_t> out;
        Serials serials;
        if (event.GetParameters().GetValue(M::DocumentModelsParameter.Get(), serials) && serials) out = *serials;
        return out;
    };
    if (kind == M::DocumentsRemovedEvent.Get()) {
        // The 1 tells listeners that the documents were deleted; the release branch below passes
        // 0, as there only the models were let go. Just these two and the reset are muted by
        // m_busy, and all other kinds still pass.
        if (!m_busy) RemoveResults(serialsOf(), 1);
    } else if (kind == M::ModelsReleasedEvent.Get()) {
        if (!m_busy) RemoveResults(serialsOf(), 0);
    } else if (kind == M::DocumentsResetEvent.Get()) {
        if (!m_busy) ClearResults();
    } else if (kind == M::DocumentStatusChangedEvent.Get()) {
        OnStatusChanged(event);
    } else if (kind == M::FolderTagRowDeletedEvent.Get()) {
        int32_t row = 0;
        event.GetParameters().GetIntValue(M::FolderTagRowParameter.Get(), row);
        ZTEvent relay(FolderTagDeletedEvent.Get());
        relay.GetParameters().SetIntValue(FolderTagRowKey.Get(), row);
        SendEvent(relay);
    } else if (kind == ManagerFolderTagsReloadedEvent.Get()) {
        SendPlain(FolderTagsReloadedEvent.Get());
    } else {
        // These relays carry the kind alone; no parameter of the manager's event is passed on.
        const std::pair<ZTIdentifier*, ZTIdentifier*> relays[] = {
            {&M::CatalogChangedEvent, &CatalogChangedEvent}, {&M::FolderTagsChangedEvent, &FolderTagsChangedEvent},
            {&M::DocumentChangedEvent, &DocumentChangedEvent}, {&M::FolderTagsEditedEvent, &FolderTagsEditedEvent},
            {&M::BeginWriteEvent, &BeginWriteEvent}, {&M::EndWriteEvent, &EndWriteEvent}};
        for (const auto& [from, to] : relays)
            if (kind == from->Get()) SendPlain(to->Get());
    }
    return 0;
}

// Tells whether a change could alter which documents match or their order. Each bit is tested
// against the conditions and sort keys that depend on it, and the first hit decides. For mask 0x3
// with a tag condition alone and sort key 0, the 0x1 test fails and the 0x2 test returns true.
bool ZTDocumentSetModel::ConcernsConditions(uint32_t mask) const {
    const ZTDocumentSetAttribute& c = *m_conditions;
    // Null tests are enough to find absent lists because copying the conditions at construction
    // turned empty lists into null.
    const bool freeWords = c.GetFreeWords() != nullptr;
    const int32_t sort = c.GetSortKey();
    if ((mask & 0x1) && (freeWords || sort != 0)) return true;
    if ((mask & 0x2) && (freeWords || c.GetTags())) return true;
    if ((mask & 0x4) && (c.GetSystemTags() || c.GetAnySystemTags() || sort == 6)) return true;
    if ((mask & 0x8) && (c.GetFolderTags() || c.GetFolderTagsWithSubTags())) return true;
    // Absent is negative here, so a filter code of 0 counts as present.
    if ((mask & 0x80) && (c.GetAlias() >= 0 || c.GetDocumentFilter() >= 0)) return true;
    if ((mask & 0x100) && (c.GetCloudSyncError() >= 0 || c.GetCloudSync() >= 0 || c.GetDocumentFilter() >= 0 || sort == 5))
        return true;
    if ((mask & 0x1000) && sort == 2) return true;
    if ((mask & 0x2000) && sort == 3) return true;
    return false;
}

void ZTDocumentSetModel::OnStatusChanged(ZTEvent& event) {
    using M = ZTDocumentManager;
    uint32_t mask = 0;
    ZTString path, uuid;
    event.GetParameters().GetUIntValue(M::ChangeMaskParameter.Get(), mask);
    event.GetParameters().GetStringValue(M::PathParameter.Get(), path);
    event.GetParameters().GetStringValue(M::DocumentUuidParameter.Get(), uuid);
    // These are the two bits ConcernsConditions ties to tags and system tags. Mask 0x4 causes a
    // rebuild, 0x8 does not. It runs before the early returns, so the counts are renewed even when
    // no event follows.
    if (mask & 0x6) RebuildTagClouds();
    if (mask == 0) return;
    auto serials = std::make_shared<std::vector<int32_t>>();
    const int32_t index = FindResultByDocument(path, uuid);
    if (index >= 0) serials->push_back(m_results[size_t(index)].model->GetSerialNumber());
    const bool concerns = ConcernsConditions(mask);
    // A document outside the results still matters if the change could bring it in, so the relay
    // then goes out with an empty serial list.
    if (serials->empty() && !concerns) return;
    ZTEvent relay(DocumentStatusChangedEvent.Get());
    relay.GetParameters().SetValue(SerialsParameter.Get(), serials);
    relay.GetParameters().SetUnsignedValue(ChangeMaskParameter.Get(), mask);
    relay.GetParameters().SetUnsignedValue(AffectsSearchParameter.Get(), concerns ? 1u : 0u);
    SendEvent(relay);
}

// ---- The tree's state ----

void ZTDocumentSetModel::SetTagOpened(const std::shared_ptr<SFolderTagTreeItem>& entry, bool opened) {
    SetFolderTagRef(m_opened, entry, opened);
}

void ZTDocumentSetModel::SetTagSelected(const std::shared_ptr<SFolderTagTreeItem>& entry, bool selected) {
    SetFolderTagRef(m_selected, entry, selected);
}

void ZTDocumentSetModel::SetSelectedTagsState(int32_t value) {
    // References whose entry no longer exists fail to lock and are passed over.
    for (const auto& weak : m_selected)
        if (auto entry = weak.lock()) entry->selected = value;
}

void ZTDocumentSetModel::SetOpenedTagsState(int32_t value) {
    for (const auto& weak : m_opened)
        if (auto entry = weak.lock()) entry->expanded = value;
}

// Looks at the front reference alone: if that entry is gone the answer is false, even when later
// ones are alive. The entry argument is set only on success.
bool ZTDocumentSetModel::GetFirstSelectedTag(ZTString& title, std::shared_ptr<SFolderTagTreeItem>& entry) {
    if (m_selected.empty() || !m_manager) return false;
    auto first = m_selected.front().lock();
    if (!first) return false;
    ZTString alternate;
    if (!m_manager->GetFolderTagPaths(first, title, alternate)) return false;
    entry = first;
    return true;
}

void ZTDocumentSetModel::OpenWithAncestors(const std::shared_ptr<SFolderTagTreeItem>& entry) {
    // The manager holds several trees (the fixed entries beside the root), so each is searched.
    auto parentOf = [&](const std::shared_ptr<SFolderTagTreeItem>& item) -> std::shared_ptr<SFolderTagTreeItem> {
        for (const auto& tree : m_manager->GetFolderTagTrees())
            if (auto parent = m_manager->FindFolderTagParent(tree, item)) return parent;
        return nullptr;
    };
    int32_t depth = 0;
    // Opens the entry itself, then its parent, and so on up to the top: for C under B under A the
    // order is C, B, A. The depth limit ends the walk even if the parent links form a loop. The
    // manager must be set, which both callers check beforehand.
    for (auto at = entry; at && depth <= kFolderTagTreeDepthLimit; at = parentOf(at), ++depth) SetTagOpened(at, true);
}

// Brings the selection and the opened entries in line with the manager's current trees. A given
// tag becomes the sole selection and the opened list is rebuilt from its ancestors; without one,
// both lists are resolved anew.
void ZTDocumentSetModel::RefreshTreeState(const std::shared_ptr<ZTFolderTagCloudItem>& selectTag) {
    if (!m_manager) return;
    const ZTFolderTagTrees& trees = m_manager->GetFolderTagTrees();
    if (selectTag) {
        m_selected.clear();
        if (auto entry = m_manager->FindFolderTagForItem(*selectTag)) m_selected.push_back(entry);
        m_opened.clear();
    } else {
        ReresolveFolderTagRefs(m_selected, trees);
        ReresolveFolderTagRefs(m_opened, trees);
    }
    // With nothing left selected, for instance because the given tag was not found, the first root
    // is selected.
    if (m_selected.empty())
        for (const auto& tree : trees)
            if (tree && tree->IsRoot) {
                m_selected.push_back(tree);
                break;
            }
    // Replaced only now: during the resolving above, m_trees still held the former trees.
    m_trees = trees;
    const auto selected = m_selected;
    // A selected entry must be reachable in the tree, so everything above it is opened as well.
    for (const auto& weak : selected)
        if (auto entry = weak.lock()) OpenWithAncestors(entry);
}

void ZTDocumentSetModel::SaveTreeState(const ZTString& path) {
    if (path.GetLength() == 0) return;
    auto store = OpenPreference(path);
    auto pathsOf = [&](const std::vector<std::weak_ptr<SFolderTagTreeItem>>& list) {
        std::vector<ZTString> paths;
        // Entries that are gone or have no path are left out. The title path is what gets stored;
        // the alternate one is discarded.
        for (const auto& weak : list) {
            auto entry = weak.lock();
            ZTString title, alternate;
            if (entry && m_manager && m_manager->GetFolderTagPaths(entry, title, alternate)) paths.push_back(title);
        }
        return paths;
    };
    WriteFolderTagStatePaths(*store, pathsOf(m_opened), pathsOf(m_selected));
}

void ZTDocumentSetModel::LoadTreeState(const ZTString& path) {
    // Noted before the checks below, so Close writes to this path even if no file exists yet.
    m_stateFilePath = path;
    if (path.GetLength() == 0) return;
    // Reading makes no file; the first close writes it.
    if (!PathExists(path)) {
        m_opened.clear();
        m_selected.clear();
        return;
    }
    auto store = OpenPreference(path);
    // Cleared before the manager test, so state from an earlier load does not linger when there is
    // no manager.
    m_opened.clear();
    m_selected.clear();
    if (!m_manager) return;
    // The flag picks the list: false reads the opened paths, true the selected ones, matching the
    // argument order in SaveTreeState. Paths that resolve to no entry are skipped. Selected
    // entries do not open their ancestors here.
    for (const auto& text : ReadFolderTagStatePaths(*store, false))
        if (auto entry = m_manager->FindFolderTagOrRoot(text)) OpenWithAncestors(entry);
    for (const auto& text : ReadFolderTagStatePaths(*store, true))
        if (auto entry = m_manager->FindFolderTagOrRoot(text)) SetTagSelected(entry, true);
}

// ---- Forwarders ----

std::shared_ptr<ZTDocumentModel> ZTDocumentSetModel::FindModel(const ZTString& path, const ZTString& documentUuid) {
    return m_manager ? m_manager->FindModel(path, documentUuid) : nullptr;
}

// False covers both a missing manager and a manager that did not remove the item.
bool ZTDocumentSetModel::RemoveFolderTagItem(const std::shared_ptr<SFolderTagTreeItem>& item) {
    return m_manager && m_manager->RemoveFolderTagItem(item);
}

int32_t ZTDocumentSetModel::AddFolderTagChild(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                              const std::shared_ptr<SFolderTagTreeItem>& child, bool atFront) {
    // The qualifier is needed: inside the class the plain name finds this member, which would then
    // call itself without end.
    return Zantor::AddFolderTagChild(parent, child, atFront);
}

int32_t ZTDocumentSetModel::InsertFolderTagChild(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                                 const std::shared_ptr<SFolderTagTreeItem>& before,
                                                 const std::shared_ptr<SFolderTagTreeItem>& child) {
    return InsertFolderTagChildBefore(parent, before, child);
}

} // namespace Zantor
