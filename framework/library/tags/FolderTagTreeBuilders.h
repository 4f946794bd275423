#pragma once
// The merge of a stored folder-tag tree into a tree of built-in entries, and the load and the sync that
// both catalog managers run on it. A side names its manager, its default list, where the default root
// stands in it, how an alternate title is read and how its trees convert to and from the stored form.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/tags/FolderTagTree.h"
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
// reading trees that the UI thread edits in place; and the thread that owns the trees.
class ZTFolderTagTreeOwner {
public:
    ZTFolderTagTreeOwner() : m_thread(std::this_thread::get_id()) {}
    bool IsOwnerThread() const { return std::this_thread::get_id() == m_thread; }
    // The trees are used on the calling thread from now on.
    void TakeOwnership() { m_thread = std::this_thread::get_id(); }
    void SetStoredForm(ZTFolderTagDBTrees forest);
    ZTFolderTagDBTrees GetStoredForm() const;

private:
    std::thread::id m_thread;
    mutable std::mutex m_lock;
    ZTFolderTagDBTrees m_storedForm;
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

// A new default list with the first stored tree merged into its root.
template <class Side>
ZTFolderTagTrees MergedDefaults(const ZTFolderTagDBTrees& stored) {
    ZTFolderTagTrees defaults;
    Side::BuildDefault(defaults);
    ZTFolderTagTrees items;
    Side::FromDBTrees(items, stored);
    if (!items.empty() && items.front() && defaults.size() > Side::kDefaultRoot)
        MergeFolderTagItemNodes(*defaults[Side::kDefaultRoot], *items.front(), Side::ReadAlternate);
    return defaults;
}

// Replaces the manager's trees on the thread that owns them: at once when called there, else posted to
// the UI thread (dropped when the manager is gone by then or nothing can be posted). notify ends with the
// manager's notice that the trees were replaced.
template <class Manager>
void ApplyTrees(const std::shared_ptr<Manager>& manager, const ZTFolderTagTrees& trees, bool notify) {
    if (manager->IsFolderTagTreeThread()) {
        manager->SetFolderTagTrees(trees);
        if (notify) manager->NotifyFolderTagsChanged();
        return;
    }
    std::weak_ptr<Manager> weak = manager;
    try {
        PostEventWithHandler(ZTEvent(), ZTEventSlot([weak, trees, notify](ZTEvent&) -> uint32_t {
            if (auto held = weak.lock()) {
                held->SetFolderTagTrees(trees);
                if (notify) held->NotifyFolderTagsChanged();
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
    bool loaded = false;
    manager->UpdateFolderTags(false, [&](ZTFolderTagDBTrees& stored, bool read) {
        if (!read) return false;
        loaded = true;
        ZTFolderTagTrees items;
        Side::FromDBTrees(items, stored);
        bool changed = false;
        if (!items.empty() && items.front() && defaults.size() > Side::kDefaultRoot)
            changed = MergeFolderTagItemNodes(*defaults[Side::kDefaultRoot], *items.front(), Side::ReadAlternate);
        if (!changed) return false;
        stored.clear();
        Side::ToDBTrees(stored, defaults);
        return true;
    });
    if (!loaded) return false;
    ApplyTrees(manager, defaults, false);
    return true;
}

template <class Side>
bool Sync(const std::shared_ptr<typename Side::Manager>& manager, bool reload, bool save, bool notify) {
    if (!manager) return false;
    ZTFolderTagDBTrees current = CurrentDBTrees<Side>(manager);
    bool replaced = false;
    ZTFolderTagTrees defaults;
    auto update = [&](ZTFolderTagDBTrees& stored, bool read) {
        if (reload && read && !stored.empty() && stored.front() && !current.empty() && current.front() &&
            MergeFolderTagDBNodes(*current.front(), *stored.front(), Side::ReadAlternate)) {
            defaults = MergedDefaults<Side>(current);
            replaced = true;
            if (!save) return false;
            stored.clear();
            Side::ToDBTrees(stored, defaults);
            return true;
        }
        if (!save) return false;
        stored = current;
        return true;
    };
    if (save) {
        manager->UpdateFolderTags(true, update);
    } else if (reload) {
        ZTFolderTagDBTrees stored;
        const bool read = manager->LoadFolderTags(stored) != 0;
        update(stored, read);
    }
    if (replaced) ApplyTrees(manager, defaults, notify);
    return replaced;
}

} // namespace folder_tag_builders

} // namespace Zantor
