#pragma once
// The merge of a stored folder-tag tree into a tree of built-in entries, and the load and the sync that
// both catalog managers run on it. A side names its manager, its default list, where the default root
// stands in it, how an alternate title is read and how its trees convert to and from the stored form.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/FolderTagTreeMerge.h"
#include "framework/library/tags/SFolderTagTreeItem.h"

namespace Zantor {

// out becomes the title that text names as an alternate title below a parent of that title; out is left
// as it was when text is no alternate title.
using FolderTagAlternateReader = void (*)(ZTString& out, const ZTString& text, const ZTString& parentTitle);

// Merges source's children into target's (walked from the last, so that a folder of the user's returns in
// front of the entry it was stored before). A built-in entry is matched by title, then by its title read
// as an alternate title, and gives the match its identifier; a built-in entry without a match is dropped.
// A folder of the user's is matched by title or copied in. True when target changed.
bool MergeFolderTagDBNodes(SFolderTagTreeDBItem& target, const SFolderTagTreeDBItem& source,
                           FolderTagAlternateReader alternate);
bool MergeFolderTagItemNodes(SFolderTagTreeItem& target, const SFolderTagTreeItem& source,
                             FolderTagAlternateReader alternate);

// The stored form of the trees a manager holds, kept beside them so that another thread can sync without
// reading trees that the UI thread edits in place; the thread that owns the trees; and the base of the
// next write: the store's tree as the manager last read or wrote it.
class ZTFolderTagTreeOwner {
public:
    ZTFolderTagTreeOwner() : m_thread(std::this_thread::get_id()) {}
    bool IsOwnerThread() const { return std::this_thread::get_id() == m_thread; }
    // The trees are used on the calling thread from now on.
    void TakeOwnership() { m_thread = std::this_thread::get_id(); }
    void SetStoredForm(ZTFolderTagDBTrees forest);
    ZTFolderTagDBTrees GetStoredForm() const;
    void SetBase(const ZTFolderTagDBTrees& forest);
    // False, out untouched, while the store was never read or written.
    bool GetBase(ZTFolderTagDBTrees& out) const;

private:
    std::thread::id m_thread;
    mutable std::mutex m_lock;
    ZTFolderTagDBTrees m_storedForm;
    bool m_hasBase = false;
    ZTFolderTagDBTrees m_base;
};

namespace folder_tag_builders {

// A side of the trees, named by its manager and its functions.
template <class M, size_t DefaultRoot, void (*Build)(ZTFolderTagTrees&), FolderTagAlternateReader Alternate,
          void (*ToDB)(ZTFolderTagDBTrees&, const ZTFolderTagTrees&),
          bool (*FromDB)(ZTFolderTagTrees&, const ZTFolderTagDBTrees&)>
struct SFolderTagSide {
    using Manager = M;
    static constexpr size_t kDefaultRoot = DefaultRoot;
    static void BuildDefault(ZTFolderTagTrees& trees) { Build(trees); }
    static void ReadAlternate(ZTString& out, const ZTString& text, const ZTString& parentTitle) {
        Alternate(out, text, parentTitle);
    }
    static void ToDBTrees(ZTFolderTagDBTrees& out, const ZTFolderTagTrees& trees) { ToDB(out, trees); }
    static void FromDBTrees(ZTFolderTagTrees& out, const ZTFolderTagDBTrees& trees) { FromDB(out, trees); }
};

// The first stored tree merged into the default root of a default list, which takes the stored root's
// identifier, so that the root stays one folder for every process; true when the children changed.
template <class Side>
bool MergeIntoDefaultRoot(ZTFolderTagTrees& defaults, const ZTFolderTagDBTrees& stored) {
    ZTFolderTagTrees items;
    Side::FromDBTrees(items, stored);
    if (items.empty() || !items.front() || defaults.size() <= Side::kDefaultRoot) return false;
    auto& root = *defaults[Side::kDefaultRoot];
    if (items.front()->uuid) root.uuid = std::make_shared<ZTUuid>(*items.front()->uuid);
    return MergeFolderTagItemNodes(root, *items.front(), Side::ReadAlternate);
}

// A new default list with the first stored tree merged into its root.
template <class Side>
ZTFolderTagTrees MergedDefaults(const ZTFolderTagDBTrees& stored) {
    ZTFolderTagTrees defaults;
    Side::BuildDefault(defaults);
    MergeIntoDefaultRoot<Side>(defaults, stored);
    return defaults;
}

// Replaces the manager's trees on the thread that owns them: at once when called there, else posted to
// the UI thread (dropped when the manager is gone by then or nothing can be posted). notify ends with the
// manager's notice that the trees were replaced. base, when given, becomes the base of the next write
// together with the trees, so that the two never disagree.
template <class Manager>
void ApplyTrees(const std::shared_ptr<Manager>& manager, const ZTFolderTagTrees& trees, bool notify,
                const ZTFolderTagDBTrees* base = nullptr) {
    if (manager->IsFolderTagTreeThread()) {
        manager->SetFolderTagTrees(trees);
        if (base) manager->SetFolderTagBase(*base);
        if (notify) manager->NotifyFolderTagsChanged();
        return;
    }
    std::weak_ptr<Manager> weak = manager;
    auto held = base ? std::make_shared<ZTFolderTagDBTrees>(*base) : nullptr;
    try {
        PostEventWithHandler(ZTEvent(), ZTEventSlot([weak, trees, notify, held](ZTEvent&) -> uint32_t {
            if (auto live = weak.lock()) {
                live->SetFolderTagTrees(trees);
                if (held) live->SetFolderTagBase(*held);
                if (notify) live->NotifyFolderTagsChanged();
            }
            return 1;
        }));
    } catch (...) {
        // Without the pool the store alone carries the change; the next load or sync picks it up.
    }
}

// The manager's trees in stored form: converted now on their own thread, else as last replaced.
template <class Side>
ZTFolderTagDBTrees CurrentDBTrees(const std::shared_ptr<typename Side::Manager>& manager) {
    if (!manager->IsFolderTagTreeThread()) return manager->GetFolderTagStoredForm();
    ZTFolderTagDBTrees out;
    Side::ToDBTrees(out, manager->GetFolderTagTrees());
    return out;
}

template <class Side>
bool Load(const std::shared_ptr<typename Side::Manager>& manager) {
    if (!manager) return false;
    ZTFolderTagTrees defaults;
    Side::BuildDefault(defaults);
    bool loaded = false, rewritten = false;
    ZTFolderTagDBTrees read, rewrite;
    const bool done = manager->UpdateFolderTags(false, [&](ZTFolderTagDBTrees& stored, bool found) {
        if (!found) return false;
        loaded = true;
        read = stored;
        if (!MergeIntoDefaultRoot<Side>(defaults, stored)) return false;
        Side::ToDBTrees(rewrite, defaults);
        stored = rewrite;
        rewritten = true;
        return true;
    });
    if (!loaded) return false;
    ApplyTrees(manager, defaults, false, rewritten && done ? &rewrite : &read);
    return true;
}

// The load at start-up: without a stored tree to load, the default list goes to the manager and into the
// store, but into the store only while it reads as holding no tree. A store that is there and cannot be
// read now (another program holds it) is left as it is and the manager without trees, so that nothing
// is saved over it on the way out; it is read later. notify announces defaults written to the store.
// True when the store's tree was loaded.
template <class Side>
bool LoadOrStoreDefaults(const std::shared_ptr<typename Side::Manager>& manager, bool notify) {
    if (!manager) return false;
    if (Load<Side>(manager)) return true;
    ZTFolderTagTrees defaults;
    Side::BuildDefault(defaults);
    ZTFolderTagDBTrees rows;
    Side::ToDBTrees(rows, defaults);
    using EFirstTree = typename Side::Manager::EFirstTree;
    switch (manager->StoreFirstFolderTags(rows)) {
    case EFirstTree::kStoreHasTree:
        return Load<Side>(manager);
    case EFirstTree::kStoreUnreadable:
        return false;
    case EFirstTree::kWritten:
        ApplyTrees(manager, defaults, notify, &rows);
        return false;
    case EFirstTree::kNotWritten:
        break;
    }
    ApplyTrees(manager, defaults, false);
    return false;
}

// What a sync did: the manager's trees replaced, the store written.
struct SSyncResult {
    bool replaced = false;
    bool written = false;
};

// Reading and writing happen under one hold of the store's lock. Once the manager read or wrote the store
// (it has a base), every write merges three ways what it holds with what the store holds now, and a
// replacement of the trees follows when the store brought something; before that, reload merges the
// store in by title and a save alone writes the trees as they are. Nothing without loaded trees.
template <class Side>
SSyncResult SyncTrees(const std::shared_ptr<typename Side::Manager>& manager, bool reload, bool save, bool notify) {
    SSyncResult result;
    if (!manager || (!reload && !save)) return result;
    ZTFolderTagDBTrees current = CurrentDBTrees<Side>(manager);
    if (current.empty()) return result;
    ZTFolderTagDBTrees base;
    const bool hasBase = manager->GetFolderTagBase(base);
    ZTFolderTagTrees defaults;
    ZTFolderTagDBTrees shared;
    bool share = false;
    auto update = [&](ZTFolderTagDBTrees& stored, bool read) {
        ZTFolderTagDBTrees merged = current;
        bool changed = false;
        if (read && hasBase)
            merged = MergeFolderTagDBForests(base, current, stored, changed);
        else if (read && reload && !stored.empty() && stored.front() && current.front())
            changed = MergeFolderTagDBNodes(*merged.front(), *stored.front(), Side::ReadAlternate);
        if (changed) {
            defaults = MergedDefaults<Side>(merged);
            result.replaced = true;
            merged.clear();
            Side::ToDBTrees(merged, defaults);
        }
        if (!save) {
            // The store as read is what the replaced trees were merged with.
            shared = stored;
            share = read;
            return false;
        }
        stored = merged;
        shared = std::move(merged);
        share = true;
        return true;
    };
    if (save) {
        result.written = manager->UpdateFolderTags(true, update) && share;
        share = result.written;
    } else {
        ZTFolderTagDBTrees stored;
        const bool read = manager->LoadFolderTags(stored) != 0;
        update(stored, read);
    }
    if (result.replaced)
        ApplyTrees(manager, defaults, notify, share ? &shared : nullptr);
    else if (share)
        manager->SetFolderTagBase(shared);
    return result;
}

template <class Side>
bool Sync(const std::shared_ptr<typename Side::Manager>& manager, bool reload, bool save, bool notify) {
    return SyncTrees<Side>(manager, reload, save, notify).replaced;
}

// An edit of the stored form that adds folders: it is made on the store as read now, with what the
// manager holds merged in as a write would merge it once the manager has a base, and the result replaces
// the manager's trees with that read as their base; so the next write keeps both the manager's own
// changes and another process's since the manager last read the store. Nothing is written. edit answers
// false to give up (nothing applied) and sets changed when it added something (applied only then).
// False when the store does not read, unless fallback stands in for it (no base then).
template <class Side, class Edit>
bool EditTrees(const std::shared_ptr<typename Side::Manager>& manager, Edit&& edit, bool notify,
               const ZTFolderTagDBTrees* fallback = nullptr) {
    if (!manager) return false;
    ZTFolderTagDBTrees stored;
    const bool read = manager->LoadFolderTags(stored) != 0;
    if (!read && !fallback) return false;
    ZTFolderTagDBTrees forest = read ? stored : *fallback, base;
    const ZTFolderTagDBTrees current = CurrentDBTrees<Side>(manager);
    if (read && !current.empty() && manager->GetFolderTagBase(base)) {
        bool merged = false;
        forest = MergeFolderTagDBForests(base, current, stored, merged);
    }
    bool changed = false;
    if (!edit(forest, changed)) return false;
    if (changed) ApplyTrees(manager, MergedDefaults<Side>(forest), notify, read ? &stored : nullptr);
    return true;
}

} // namespace folder_tag_builders

} // namespace Zantor
