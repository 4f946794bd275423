/*
 * Carries the opened and selected state of a folder-tag tree across rebuilds and between runs. In
 * memory the entries are weak references, which ReresolveFolderTagRefs moves to new trees by uuid;
 * in the preference store they are plain paths, read and written by category. Turning entries into
 * paths and back is left to the caller.
 */
#include "framework/library/tags/FolderTagBrowseState.h"

#include <algorithm>

#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/tags/FolderTagTreeLookups.h"
#include "framework/settings/ZTPreference.h"

namespace Zantor {

namespace {

const ZTString kOpenedCategory("OpenedTag");
const ZTString kSelectedCategory("SelectedTag");
const ZTString kTagPathColumn("TagPath");

// An entry without a uuid matches nothing, so it cannot be found again after a rebuild.
bool HasUuid(const std::shared_ptr<SFolderTagTreeItem>& entry, const ZTUuid& uuid) {
    return entry && entry->uuid && entry->uuid->IsEqual(uuid);
}

void WritePaths(ZTPreference& store, const ZTString& category, const std::vector<ZTString>& paths) {
    ZTDBTable table;
    store.OpenCategoryTable(table, category);
    for (const auto& path : paths) {
        ZTDBTableRow row;
        table.AddRow(row);
        row.SetValue(kTagPathColumn, path);
        row.WriteValues();
        row.ClearRequests();
    }
}

} // namespace

std::shared_ptr<SFolderTagTreeItem> FindFolderTagByUuid(const ZTFolderTagTrees& trees, const ZTUuid& uuid) {
    for (const auto& tree : trees) {
        if (!tree) continue;
        if (HasUuid(tree, uuid)) return tree;
        ZTFolderTagTrees below;
        CollectFolderTagItems(tree, below);
        for (const auto& entry : below)
            if (HasUuid(entry, uuid)) return entry;
    }
    return nullptr;
}

// Entries are compared by object, not by uuid. An expired reference locks to null, which never
// equals the non-null entry, so it stays in the list until the next re-resolve.
void SetFolderTagRef(FolderTagRefs& list, const std::shared_ptr<SFolderTagTreeItem>& entry, bool on) {
    if (!entry) return;
    const auto at = std::find_if(list.begin(), list.end(), [&](const auto& weak) { return weak.lock() == entry; });
    if (on) {
        if (at == list.end()) list.push_back(entry);
    } else if (at != list.end()) {
        list.erase(at);
    }
}

// Must run while the old entries are still alive: the uuids are read through the weak references,
// and an expired one is lost. They are copied out before the list is cleared and refilled in the
// same order.
void ReresolveFolderTagRefs(FolderTagRefs& list, const ZTFolderTagTrees& trees) {
    std::vector<ZTUuid> uuids;
    for (const auto& weak : list)
        if (auto entry = weak.lock())
            if (entry->uuid) uuids.push_back(*entry->uuid);
    list.clear();
    for (const auto& uuid : uuids)
        if (auto entry = FindFolderTagByUuid(trees, uuid)) list.push_back(entry);
}

std::vector<ZTString> ReadFolderTagStatePaths(ZTPreference& store, bool selected) {
    std::vector<ZTString> paths;
    const ZTString& category = selected ? kSelectedCategory : kOpenedCategory;
    if (!store.HasCategory(category)) return paths;
    ZTDBTable table;
    store.OpenCategoryTable(table, category);
    ZTDBTableRow row;
    for (bool more = table.SelectRows(row); more; more = table.NextRow(row)) {
        ZTString text;
        // This names where the value goes; text is filled by ReadValues. As text lives for one
        // pass, the request is cleared before the next row.
        row.GetValue(kTagPathColumn, &text);
        row.ReadValues();
        if (row.GetReadResult(kTagPathColumn) == 1 && text.GetLength() != 0) paths.push_back(text);
        row.ClearRequests();
    }
    table.ClearRowList();
    return paths;
}

void WriteFolderTagStatePaths(ZTPreference& store, const std::vector<ZTString>& opened,
                              const std::vector<ZTString>& selected) {
    // Both categories are removed before either is written, so no row of the former state
    // survives, and an empty list leaves no paths to read back.
    store.RemoveCategory(kOpenedCategory);
    store.RemoveCategory(kSelectedCategory);
    WritePaths(store, kOpenedCategory, opened);
    WritePaths(store, kSelectedCategory, selected);
}

} // namespace Zantor
