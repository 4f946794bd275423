/*
 * Holds the materials a search has found, together with clouds that count their tags and system
 * tags, and keeps both in step with the material manager. A search marks the old entries stale
 * with BeginUpdate, adds or revives its finds with AddEntry and drops the rest with
 * RemoveStaleEntries. Manager events are brought to the UI thread and then change the entries or
 * are relayed as the model's own events. While the model itself asks the manager to remove or
 * release something, m_busy makes it ignore the removal events this causes. It also tracks the
 * opened and selected folder tags and stores them as paths in a preference file.
 */
#include "framework/library/lists/ZTMaterialSetModel.h"

#include <algorithm>
#include <functional>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/FolderTagBrowseState.h"
#include "framework/library/tags/FolderTagTreeLookups.h"
#include "framework/settings/ZTPreference.h"

namespace Zantor {

ZTIdentifier ZTMaterialSetModel::kMaterialSetEntriesRemovedEvent;
ZTIdentifier ZTMaterialSetModel::kMaterialSetEntryChangedEvent;
ZTIdentifier ZTMaterialSetModel::kMaterialSetCatalogUpdatedEvent;
ZTIdentifier ZTMaterialSetModel::kMaterialSetFolderTagsChangedEvent;
ZTIdentifier ZTMaterialSetModel::kMaterialSetCatalogReloadedEvent;
ZTIdentifier ZTMaterialSetModel::kMaterialSetMaterialAddedEvent;
ZTIdentifier ZTMaterialSetModel::kMaterialSetEditedEvent;
ZTIdentifier ZTMaterialSetModel::kMaterialSetValueNoticeEvent;
ZTIdentifier ZTMaterialSetModel::kMaterialSetWriteBeginEvent;
ZTIdentifier ZTMaterialSetModel::kMaterialSetWriteEndEvent;
ZTIdentifier ZTMaterialSetModel::kMaterialSetIdsKey;
ZTIdentifier ZTMaterialSetModel::kMaterialSetEmptyKey;
ZTIdentifier ZTMaterialSetModel::kMaterialSetDeletedKey;
ZTIdentifier ZTMaterialSetModel::kMaterialSetChangeBitsKey;
ZTIdentifier ZTMaterialSetModel::kMaterialSetConditionHitKey;
ZTIdentifier ZTMaterialSetModel::kMaterialSetNoticeValueKey;

// The model bookkeeping emptied by the hub clears a page; catalog-wide changes make it search again.
ZTIdentifier& ZTMaterialSetModel::kEventMaterialSetCleared = kMaterialSetCatalogReloadedEvent;
// These names are references to the identifiers above, not identifiers of their own, so both names
// compare equal and a listener to either receives the same event.
ZTIdentifier& ZTMaterialSetModel::kEventMaterialSetReloadA = kMaterialSetCatalogUpdatedEvent;
ZTIdentifier& ZTMaterialSetModel::kEventMaterialSetReloadB = kMaterialSetMaterialAddedEvent;
ZTIdentifier& ZTMaterialSetModel::kEventMaterialSetReloadC = kMaterialSetEditedEvent;
ZTIdentifier& ZTMaterialSetModel::kEventMaterialSetItemsRemoved = kMaterialSetEntriesRemovedEvent;
ZTIdentifier& ZTMaterialSetModel::kEventMaterialSetItemsUpdated = kMaterialSetEntryChangedEvent;
ZTIdentifier& ZTMaterialSetModel::kParamMaterialSetIds = kMaterialSetIdsKey;
ZTIdentifier& ZTMaterialSetModel::kParamMaterialSetRemoveAll = kMaterialSetEmptyKey;
ZTIdentifier& ZTMaterialSetModel::kParamMaterialSetUpdateKind = kMaterialSetChangeBitsKey;

namespace {

[[noreturn]] void ThrowOutOfRange() { throw ZTException(2, __FILE__, __LINE__, "no such entry"); }

// Gives -1 for a null material, so lists of removed ids may contain -1 for an entry without one.
int32_t IdOf(const std::shared_ptr<ZTMaterialModel>& material) {
    return material ? material->GetSerialNumber() : -1;
}

template <class Present>
bool AnyList(std::initializer_list<Present> lists) {
    for (bool present : lists)
        if (present) return true;
    return false;
}

} // namespace

std::shared_ptr<ZTMaterialSetModel> ZTMaterialSetModel::Create(const std::shared_ptr<ZTMaterialManager>& manager,
                                                               const ZTMaterialSetAttribute& conditions) {
    auto model = std::make_shared<ZTMaterialSetModel>(manager, conditions);
    // Construction has two steps because the constructor runs before a shared pointer owns the
    // object, while posting manager events needs the weak reference from GetSelf. The constructor
    // therefore connects no events; OnCreated does.
    ZTModel::CompleteCreation(model);
    return model;
}

// The conditions are copied, so later changes to the caller's object do not reach the model. The
// constructing thread is recorded as the UI thread, which is why a model has to be created there.
ZTMaterialSetModel::ZTMaterialSetModel(const std::shared_ptr<ZTMaterialManager>& manager,
                                       const ZTMaterialSetAttribute& conditions)
    : m_manager(manager),
      m_conditions(std::make_shared<ZTMaterialSetAttribute>(conditions)),
      m_uiThread(std::this_thread::get_id()) {}

// The materials are collected first because clearing the entries drops the model's own references,
// and the manager still has to be told which ones to release.
ZTMaterialSetModel::~ZTMaterialSetModel() {
    ZTMaterialModelList materials;
    for (const auto& entry : m_entries)
        if (entry.material) materials.push_back(entry.material);
    m_entryIndex.Clear(m_entries);
    m_tagCloud.Clear();
    m_systemTagCloud.Clear();
    if (m_manager && !materials.empty()) {
        // Blocks the connections while the manager releases the models, so that its events do not
        // call back into an object that is being destroyed.
        ZTAutoSignalConnectionListBlocker blocker(m_connections);
        try {
            m_manager->ReleaseModels(materials);
        } catch (...) {
            // A destructor reports nothing.
        }
    }
    m_connections.DisconnectAll();
}

// Saving needs the path given to SetStateFile; without one nothing is written.
void ZTMaterialSetModel::Close() {
    ZTModel::Close();
    SaveFolderTagState(m_stateFile);
}

void ZTMaterialSetModel::OnCreated() {
    // A model without a manager receives no events and stays as its callers fill it. The handlers
    // capture a bare this, which is why the destructor disconnects them.
    if (!m_manager) return;
    // The manager's kinds in the order of the relays below.
    for (ZTIdentifier* kind :
         {&MaterialsRemovedEvent, &MaterialAddedEvent, &MaterialsReloadEvent, &MaterialSetResetEvent,
          &FolderTagsRebuiltEvent, &ModelsReleasedEvent, &ModelsClearedEvent, &MaterialChangedEvent,
          &FolderTagTreeChangedEvent, &FolderTagContentsRemovedEvent, &CatalogWriteBeginEvent, &CatalogWriteEndEvent})
        m_connections.Add(m_manager->ConnectEvent(kind->Get(), [this](ZTEvent& event) { return OnManagerEvent(event); }));
}

// ---- entries ----

int32_t ZTMaterialSetModel::SerialOfEntry(const SEntry& entry) { return IdOf(entry.material); }

// An id equal to kNoSerial never counts as found, so entries without a usable serial number cannot
// be reached by id.
int32_t ZTMaterialSetModel::IndexOf(int32_t id) const { return id == SerialIndex<SEntry>::kNoSerial ? -1 : m_entryIndex.Find(id); }

// The index has to be valid, otherwise this throws; the material returned may still be null, so
// callers check it.
std::shared_ptr<ZTMaterialModel> ZTMaterialSetModel::GetEntry(int32_t index) const {
    if (index < 0 || size_t(index) >= m_entries.size()) ThrowOutOfRange();
    return m_entries[size_t(index)].material;
}

int32_t ZTMaterialSetModel::IsEntryCurrent(int32_t index) const {
    if (index < 0 || size_t(index) >= m_entries.size()) ThrowOutOfRange();
    return m_entries[size_t(index)].current;
}

// Walks through all entries, since the index knows serial numbers only. Path and uuid must both
// match; the first match wins and -1 means none.
int32_t ZTMaterialSetModel::FindEntry(const ZTString& path, const ZTString& key) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const auto& material = m_entries[i].material;
        if (!material) continue;
        ZTString entryPath, entryKey;
        material->GetPath(entryPath);
        material->GetMaterialUuid(entryKey);
        if (ZTString::IsEqual(entryPath, path) && ZTString::IsEqual(entryKey, key)) return int32_t(i);
    }
    return -1;
}

void ZTMaterialSetModel::GetCurrentEntries(ZTMaterialModelList& out) const {
    out.clear();
    for (const auto& entry : m_entries)
        if (entry.current) out.push_back(entry.material);
}

// First step of a refresh. With entries 5, 7 and 9, a search that finds 7 and 12 revives 7 and
// appends 12, and RemoveStaleEntries then drops 5 and 9. The clouds are emptied here because
// AddEntry counts the tags of each revived entry again.
void ZTMaterialSetModel::BeginUpdate() {
    for (auto& entry : m_entries) entry.current = 0;
    m_tagCloud.Clear();
    m_systemTagCloud.Clear();
}

// Returns the index of the entry, or -1 for a null material. The flag reactivated is only ever set
// to 1, when a stale entry becomes current again; a new or already current entry leaves it alone,
// so the caller has to set it to 0 first.
int32_t ZTMaterialSetModel::AddEntry(const std::shared_ptr<ZTMaterialModel>& material, int32_t& reactivated) {
    if (!material) return -1;
    const int32_t index = IndexOf(material->GetSerialNumber());
    if (index < 0) {
        m_entryIndex.Append(m_entries, SEntry{material, 1});
        AddTagsOf(*material);
        return int32_t(m_entries.size() - 1);
    }
    SEntry& entry = m_entries[size_t(index)];
    // Only a stale entry adds its tags. Adding the same material twice in one search would
    // otherwise count them twice.
    if (!entry.current) {
        if (entry.material) AddTagsOf(*entry.material);
        reactivated = 1;
    }
    entry.current = 1;
    return index;
}

int32_t ZTMaterialSetModel::AddEntry(const std::shared_ptr<ZTMaterialModel>& material) {
    int32_t reactivated = 0;
    return AddEntry(material, reactivated);
}

// Last step of a refresh. No tags are taken out, because BeginUpdate emptied the clouds and the
// entries still stale have added nothing since. Without stale entries no event is sent.
void ZTMaterialSetModel::RemoveStaleEntries() {
    auto ids = std::make_shared<ZTMaterialIdList>();
    for (const auto& entry : m_entries)
        if (!entry.current) ids->push_back(IdOf(entry.material));
    if (ids->empty()) return;
    m_entryIndex.EraseIf(m_entries, [](const SEntry& entry, size_t) { return !entry.current; });
    PublishRemoved(ids, m_entries.empty() ? 1 : 0, 0);
}

void ZTMaterialSetModel::RemoveEntries(const ZTMaterialIdList& ids, uint32_t deleted) {
    auto removed = std::make_shared<ZTMaterialIdList>();
    ZTMaterialModelList kept;
    // Entries are marked by index and erased together afterwards, so the indexes stay valid during
    // the loop. With ids 4, 6 and 8 in the model, a request for 8, 99 and 8 marks index 2 once and
    // reports just 8.
    std::vector<bool> going(m_entries.size(), false);
    for (int32_t id : ids) {
        const int32_t index = IndexOf(id);
        if (index < 0 || going[size_t(index)]) continue;
        going[size_t(index)] = true;
        const SEntry& entry = m_entries[size_t(index)];
        removed->push_back(id);
        if (entry.material) {
            kept.push_back(entry.material);
            // The tags of a stale entry are not in the clouds, so taking them out would lower the
            // counts of other materials.
            if (entry.current) RemoveTagsOf(*entry.material);
        }
    }
    if (!removed->empty())
        m_entryIndex.EraseIf(m_entries, [&](const SEntry&, size_t at) { return going[at]; });
    // By now the entries are gone and the index is consistent, so whatever reacts to the release
    // or to the event below sees the model without them.
    if (!kept.empty()) Release(kept);
    if (!removed->empty()) PublishRemoved(removed, m_entries.empty() ? 1 : 0, deleted);
}

// Sends its event even when there was nothing to remove. The id list is empty and the empty flag 1
// tells listeners that everything is gone.
void ZTMaterialSetModel::RemoveAllEntries() {
    ZTMaterialModelList kept;
    for (const auto& entry : m_entries)
        if (entry.material) kept.push_back(entry.material);
    m_entryIndex.Clear(m_entries);
    m_tagCloud.Clear();
    m_systemTagCloud.Clear();
    if (!kept.empty()) Release(kept);
    PublishRemoved(std::make_shared<ZTMaterialIdList>(), 1, 0);
}

// Returns false when the manager kept the material and throws for an invalid index. An exception
// from the manager is passed on with the entry still in place.
bool ZTMaterialSetModel::DeleteEntry(int32_t index, int32_t openFlag, int32_t notifyFlag, int32_t keepPlaceholder,
                                     int32_t) {
    if (index < 0 || size_t(index) >= m_entries.size()) ThrowOutOfRange();
    // A copy, not a reference: it keeps the material alive and usable for the tag removal while
    // the manager works and the entry is erased.
    const SEntry entry = m_entries[size_t(index)];
    const int32_t id = IdOf(entry.material);
    if (entry.material && m_manager) {
        ZTMaterialModelList one{entry.material};
        // The previous value is restored instead of 0, so that a call nested in another busy
        // section does not end that section early.
        const int32_t before = m_busy;
        m_busy = 1;
        try {
            m_manager->RemoveMaterials(one, openFlag, notifyFlag, keepPlaceholder);
        } catch (...) {
            m_busy = before;
            throw;
        }
        m_busy = before;
        // The manager lets go of a model only once its rows are gone: a refused removal keeps the entry.
        if (one.front()) return false;
    }
    if (entry.current && entry.material) RemoveTagsOf(*entry.material);
    // The index still names the same entry because m_busy kept the handlers from erasing it in
    // response to the manager's own removal event.
    m_entryIndex.EraseAt(m_entries, size_t(index));
    // Empty stays 0 even for the last entry: a deletion is told apart from a search that found nothing.
    PublishRemoved(std::make_shared<ZTMaterialIdList>(1, id), 0, 1);
    return true;
}

// Gives materials back to the manager with m_busy set, so that the resulting release events do not
// make OnManagerEventHere remove entries again. An exception restores the flag before it is passed
// on.
void ZTMaterialSetModel::Release(ZTMaterialModelList& materials) {
    if (!m_manager || materials.empty()) return;
    const int32_t before = m_busy;
    m_busy = 1;
    try {
        m_manager->ReleaseModels(materials);
    } catch (...) {
        m_busy = before;
        throw;
    }
    m_busy = before;
}

// ---- clouds ----

void ZTMaterialSetModel::AddTagsOf(ZTMaterialModel& material) {
    // Counts every tag of the material once in the matching cloud. Call it once for each entry
    // that becomes current, and balance it with RemoveTagsOf when a current entry leaves.
    ZTTagItemList tags;
    material.GetTags(tags);
    for (const auto& tag : tags)
        if (tag) m_tagCloud.Add(*tag);
    ZTSystemTagItemList systemTags;
    material.GetSystemTags(systemTags);
    for (const auto& tag : systemTags)
        if (tag) m_systemTagCloud.Add(*tag);
}

// Reads the tags as they are now, not as they were when added. That works because
// OnMaterialChanged rebuilds the clouds when the tags of a material change.
void ZTMaterialSetModel::RemoveTagsOf(ZTMaterialModel& material) {
    ZTTagItemList tags;
    material.GetTags(tags);
    for (const auto& tag : tags)
        if (tag) m_tagCloud.Remove(*tag);
    ZTSystemTagItemList systemTags;
    material.GetSystemTags(systemTags);
    for (const auto& tag : systemTags)
        if (tag) m_systemTagCloud.Remove(*tag);
}

// Counts again from nothing, using current entries only, since the tags a changed material had
// before are no longer known.
void ZTMaterialSetModel::RebuildTagClouds() {
    m_tagCloud.Clear();
    m_systemTagCloud.Clear();
    for (const auto& entry : m_entries)
        if (entry.current && entry.material) AddTagsOf(*entry.material);
}

// ---- events ----

void ZTMaterialSetModel::PublishRemoved(const std::shared_ptr<ZTMaterialIdList>& ids, uint32_t empty,
                                        uint32_t deleted) {
    // The flags tell listeners why the ids went: deleted is 1 when the materials themselves were
    // removed and 0 when they merely left this set. An empty flag of 1 means that no entry
    // remains.
    ZTEvent event(kMaterialSetEntriesRemovedEvent.Get());
    event.GetParameters().SetValue(kMaterialSetIdsKey.Get(), ids);
    event.GetParameters().SetUnsignedValue(kMaterialSetEmptyKey.Get(), empty);
    event.GetParameters().SetUnsignedValue(kMaterialSetDeletedKey.Get(), deleted);
    SendEvent(event);
}

void ZTMaterialSetModel::PublishPlain(uint32_t kind) {
    ZTEvent event(kind);
    SendEvent(event);
}

uint32_t ZTMaterialSetModel::OnManagerEvent(ZTEvent& event) {
    // Events sent on the UI thread are handled before the sender continues; those from other
    // threads are posted, and the sender does not wait for them.
    if (std::this_thread::get_id() == m_uiThread) return OnManagerEventHere(event);
    // A writer on another thread: the model is the UI thread's, so the notice is answered there (a
    // writable open waits on the lock long enough for the read-only side to be given back).
    std::weak_ptr<ZTModel> weak = GetSelf();
    try {
        // The handler holds a weak reference, so an event delivered after the model has gone does
        // nothing instead of touching a destroyed object.
        PostEventWithHandler(event, [weak](ZTEvent& posted) -> uint32_t {
            if (auto self = std::static_pointer_cast<ZTMaterialSetModel>(weak.lock())) self->OnManagerEventHere(posted);
            return 0;
        });
    } catch (...) {
        // Without an event pool there is no UI thread to tell.
    }
    return 0;
}

uint32_t ZTMaterialSetModel::OnManagerEventHere(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    // An event without the id list counts as one with no ids, and RemoveEntries then does nothing.
    auto idsOf = [&]() {
        std::shared_ptr<ZTMaterialIdList> ids;
        event.GetParameters().GetValue(ModelSerialsParameter.Get(), ids);
        return ids ? *ids : ZTMaterialIdList();
    };
    if (kind == MaterialsRemovedEvent.Get()) {
        // Ignored while busy, because DeleteEntry and Release update the entries themselves and
        // send their own event. The relays further down are not held back by m_busy.
        if (!m_busy) RemoveEntries(idsOf(), 1);
    } else if (kind == ModelsReleasedEvent.Get()) {
        if (!m_busy) RemoveEntries(idsOf(), 0);
    } else if (kind == ModelsClearedEvent.Get()) {
        if (!m_busy) RemoveAllEntries();
    } else if (kind == MaterialChangedEvent.Get()) {
        OnMaterialChanged(event);
    } else if (kind == FolderTagContentsRemovedEvent.Get()) {
        int32_t value = 0;
        event.GetParameters().GetIntValue(RemovedFolderTagParameter.Get(), value);
        ZTEvent relay(kMaterialSetValueNoticeEvent.Get());
        relay.GetParameters().SetIntValue(kMaterialSetNoticeValueKey.Get(), value);
        SendEvent(relay);
    } else {
        // Each manager event on the left is passed on as the model's event on the right, without
        // parameters. A kind found in no row is dropped.
        const std::pair<ZTIdentifier*, ZTIdentifier*> relays[] = {
            {&MaterialAddedEvent, &kMaterialSetMaterialAddedEvent},
            {&MaterialsReloadEvent, &kMaterialSetCatalogUpdatedEvent},
            {&MaterialSetResetEvent, &kMaterialSetCatalogReloadedEvent},
            {&FolderTagsRebuiltEvent, &kMaterialSetFolderTagsChangedEvent},
            {&FolderTagTreeChangedEvent, &kMaterialSetEditedEvent},
            {&CatalogWriteBeginEvent, &kMaterialSetWriteBeginEvent},
            {&CatalogWriteEndEvent, &kMaterialSetWriteEndEvent}};
        for (const auto& [from, to] : relays)
            if (kind == from->Get()) PublishPlain(to->Get());
    }
    return 0;
}

// Tells whether a change described by bits can alter which materials match or how they are sorted.
// Each bit counts only when a condition that depends on it is set: 0x2 hits when free words or
// tags are searched for, but not when the sole condition is a folder tag. For the conditions given
// as numbers, a negative value means that they are not set.
int32_t ZTMaterialSetModel::HitsConditions(uint32_t bits) const {
    const ZTMaterialSetAttribute& c = *m_conditions;
    const int32_t mode = c.GetSortKey();
    const bool words = c.GetFreeWords() != nullptr;
    const bool hit =
        ((bits & 0x1) && (words || mode != 0)) || ((bits & 0x2) && (words || c.GetTags())) ||
        ((bits & 0x4) && AnyList({c.GetExtraSystemTagsAll() != nullptr, c.GetExtraSystemTagsAny() != nullptr,
                                  c.GetSystemTagsAll() != nullptr, c.GetSystemTagsAny() != nullptr})) ||
        ((bits & 0x8) && (c.GetFolderTags() || c.GetFolderTagTrees())) ||
        ((bits & 0x10) && (c.GetContentTypes() || c.GetKinds())) ||
        ((bits & 0x80) && (c.GetMaterialAlias() >= 0 || c.GetStateFilter() >= 0)) ||
        ((bits & 0x100) && (c.GetCloudSyncError() >= 0 || c.GetStateFilter() >= 0)) || ((bits & 0x1000) && mode == 2) ||
        ((bits & 0x2000) && mode == 3);
    return hit ? 1 : 0;
}

void ZTMaterialSetModel::OnMaterialChanged(ZTEvent& event) {
    uint32_t bits = 0;
    event.GetParameters().GetUIntValue(ChangeMaskParameter.Get(), bits);
    const int32_t hit = HitsConditions(bits);
    // Bits 0x2 and 0x4 are the ones HitsConditions ties to tags and system tags. The clouds are
    // rebuilt before any listener hears of the change, so listeners read the new counts.
    if (bits & 0x6) RebuildTagClouds();
    if (bits == 0) return;
    ZTString path, key;
    event.GetParameters().GetStringValue(MaterialPathParameter.Get(), path);
    event.GetParameters().GetStringValue(MaterialUuidParameter.Get(), key);
    auto ids = std::make_shared<ZTMaterialIdList>();
    // The event names the material by path and uuid, not by serial number, hence the search
    // through the entries.
    const int32_t index = FindEntry(path, key);
    if (index >= 0) ids->push_back(IdOf(m_entries[size_t(index)].material));
    // A material outside the set is still reported when it touches the conditions, with an empty
    // id list, because it may match them now. Otherwise nobody needs to know.
    if (ids->empty() && !hit) return;
    ZTEvent relay(kMaterialSetEntryChangedEvent.Get());
    relay.GetParameters().SetValue(kMaterialSetIdsKey.Get(), ids);
    relay.GetParameters().SetUnsignedValue(kMaterialSetChangeBitsKey.Get(), bits);
    relay.GetParameters().SetUnsignedValue(kMaterialSetConditionHitKey.Get(), uint32_t(hit));
    SendEvent(relay);
}

// ---- folder-tag navigation ----

void ZTMaterialSetModel::SetFolderTagOpened(const std::shared_ptr<SFolderTagTreeItem>& node, int32_t opened) {
    SetFolderTagRef(m_opened, node, opened != 0);
}

void ZTMaterialSetModel::SetFolderTagSelected(const std::shared_ptr<SFolderTagTreeItem>& node, int32_t selected) {
    SetFolderTagRef(m_selected, node, selected != 0);
}

// Writes the value to the nodes only; the list of opened nodes stays as it is, and nodes that no
// longer exist are skipped.
void ZTMaterialSetModel::MarkOpenedFolderTags(int32_t value) {
    for (const auto& weak : m_opened)
        if (auto node = weak.lock()) node->expanded = value;
}

void ZTMaterialSetModel::MarkSelectedFolderTags(int32_t value) {
    for (const auto& weak : m_selected)
        if (auto node = weak.lock()) node->selected = value;
}

// Looks at the first selected node only. On a result of 0, path and node keep the values the
// caller gave them.
int32_t ZTMaterialSetModel::GetSelectedFolderTag(ZTString& path, std::shared_ptr<SFolderTagTreeItem>& node) const {
    if (m_selected.empty() || !m_manager) return 0;
    auto first = m_selected.front().lock();
    if (!first) return 0;
    ZTString title, found;
    if (!m_manager->GetFolderTagPath(first, title, found)) return 0;
    path = found;
    node = first;
    return 1;
}

// Opens the node and then every parent up to the top, so that the node can be seen in the tree. It
// uses m_manager without checking it, so callers have to check first.
void ZTMaterialSetModel::OpenWithAncestors(const std::shared_ptr<SFolderTagTreeItem>& node) {
    // A parent chain longer than the tree's depth limit would be a cycle.
    int32_t depth = 0;
    for (auto at = node; at && depth <= kFolderTagTreeDepthLimit; ++depth) {
        SetFolderTagOpened(at, 1);
        std::shared_ptr<SFolderTagTreeItem> parent;
        // A node is looked up below each root in turn, and the first root that knows its parent
        // ends the search. When none does, parent stays null and the outer loop stops.
        for (const auto& root : m_manager->GetFolderTagTreeRoots())
            if ((parent = m_manager->FindParentFolderTagItem(root, at))) break;
        at = parent;
    }
}

// Moves the selected and opened references over to the manager's present tree. Given a node, the
// selection becomes that node alone and the opened list starts afresh; with null, both lists are
// kept and resolved against the new roots.
void ZTMaterialSetModel::RefreshFolderTags(const std::shared_ptr<SFolderTagTreeItem>& node) {
    if (!m_manager) return;
    const ZTFolderTagTrees roots = m_manager->GetFolderTagTreeRoots();
    if (node) {
        m_selected.clear();
        std::shared_ptr<SFolderTagTreeItem> same;
        // Matched by uuid, because the node passed in may belong to an earlier tree and not be the
        // object the new one holds.
        if (node->uuid) same = FindFolderTagByUuid(roots, *node->uuid);
        if (same) m_selected.push_back(same);
    } else {
        ReresolveFolderTagRefs(m_selected, roots);
    }
    // When no selected node survives, the first root marked IsRoot is selected instead, so the
    // selection is empty only if there is no such root.
    bool anySelected = false;
    for (const auto& weak : m_selected) anySelected = anySelected || !weak.expired();
    if (!anySelected)
        for (const auto& root : roots)
            if (root && root->IsRoot) {
                m_selected.push_back(root);
                break;
            }
    if (node) m_opened.clear();
    else ReresolveFolderTagRefs(m_opened, roots);
    m_folderTagRoots = roots;
    const FolderTagRefs selected = m_selected;
    // Runs after both lists have been settled, so the path to each selected node is open even when
    // the opened list was just cleared.
    for (const auto& weak : selected)
        if (auto at = weak.lock()) OpenWithAncestors(at);
}

// Remembers the path for the save in Close and loads from it at once, replacing the present opened
// and selected nodes. With an empty path the lists are left alone.
void ZTMaterialSetModel::SetStateFile(const ZTString& path) {
    m_stateFile = path;
    LoadFolderTagState(path);
}

void ZTMaterialSetModel::LoadFolderTagState(const ZTString& path) {
    if (path.GetLength() == 0) return;
    // Both lists are emptied before the store is opened, so a store that cannot be read leaves
    // nothing opened or selected.
    m_opened.clear();
    m_selected.clear();
    std::shared_ptr<ZTPreference> store;
    try {
        store = OpenPreference(path);
    } catch (...) {
        return;
    }
    if (!store || !m_manager) return;
    // The flag false reads the opened paths and true the selected ones, in line with the order
    // SaveFolderTagState writes them. A path that no longer leads to a node is skipped. Opened
    // nodes bring their ancestors with them, whereas selected nodes are only selected.
    for (const auto& text : ReadFolderTagStatePaths(*store, false))
        if (auto node = m_manager->FindFolderTagItemByPath(text)) OpenWithAncestors(node);
    for (const auto& text : ReadFolderTagStatePaths(*store, true))
        if (auto node = m_manager->FindFolderTagItemByPath(text)) m_selected.push_back(node);
}

void ZTMaterialSetModel::SaveFolderTagState(const ZTString& path) {
    if (path.GetLength() == 0) return;
    std::shared_ptr<ZTPreference> store;
    try {
        // A store that cannot be opened means the state is not saved; the error goes no further,
        // so closing the model still succeeds.
        store = OpenPreference(path);
    } catch (...) {
        return;
    }
    if (!store) return;
    // Nodes are stored as paths because the references do not outlive the tree. Nodes that are
    // gone or have no path are left out.
    auto pathsOf = [&](const FolderTagRefs& list) {
        std::vector<ZTString> paths;
        for (const auto& weak : list) {
            auto node = weak.lock();
            ZTString title, text;
            if (node && m_manager && m_manager->GetFolderTagPath(node, title, text)) paths.push_back(text);
        }
        return paths;
    };
    WriteFolderTagStatePaths(*store, pathsOf(m_opened), pathsOf(m_selected));
}

// ---- forwarders ----

int32_t ZTMaterialSetModel::AddFolderTag(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                         const std::shared_ptr<SFolderTagTreeItem>& record, int32_t flag) {
    // Like the other forwarders here, this does no work of its own and answers 0 or null when the
    // model has no manager.
    return m_manager ? m_manager->AddChildFolderTagItem(parent, record, flag) : 0;
}

std::shared_ptr<ZTMaterialModel> ZTMaterialSetModel::FindModel(const ZTString& path, const ZTString& key) {
    return m_manager ? m_manager->FindModel(path, key) : nullptr;
}

int32_t ZTMaterialSetModel::ForgetFolderTag(const std::shared_ptr<SFolderTagTreeItem>& node) {
    return m_manager ? m_manager->RemoveFolderTagItem(node) : 0;
}

} // namespace Zantor
