#pragma once
// What the material and document set models keep of a folder-tag tree's browsing: the opened and selected
// entries (held weakly, re-found by uuid when the trees are rebuilt) and the state file that keeps them
// between runs: the categories "OpenedTag" and "SelectedTag", one row per entry with its path in "TagPath".
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/library/tags/SFolderTagTreeItem.h"

namespace Zantor {

class ZTPreference;
class ZTUuid;

using FolderTagRefs = std::vector<std::weak_ptr<SFolderTagTreeItem>>;

// The tree or the entry below one of the trees that has this uuid.
std::shared_ptr<SFolderTagTreeItem> FindFolderTagByUuid(const ZTFolderTagTrees& trees, const ZTUuid& uuid);
// Lists the entry once, or takes it out of the list.
void SetFolderTagRef(FolderTagRefs& list, const std::shared_ptr<SFolderTagTreeItem>& entry, bool on);
// The list re-found by uuid in the new trees; entries gone since are dropped.
void ReresolveFolderTagRefs(FolderTagRefs& list, const ZTFolderTagTrees& trees);

// The non-empty paths of the state file's opened (or selected) rows, in row order.
std::vector<ZTString> ReadFolderTagStatePaths(ZTPreference& store, bool selected);
// Replaces both categories by these paths.
void WriteFolderTagStatePaths(ZTPreference& store, const std::vector<ZTString>& opened,
                              const std::vector<ZTString>& selected);

} // namespace Zantor
