#pragma once
// The folder-tag tree in memory: its entries, the built-in entries of either side made from their title
// and picture ids, the conversions to and from the stored form, and deep copies.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/library/tags/FolderTagTree.h"

namespace Zantor {

class ZTPiece;
class ZTUuid;

// One entry of a folder-tag tree as the browsers, managers and tree view use it. The view states (order
// key, selected, enabled, expanded, no drop) are never stored.
struct SFolderTagTreeItem {
    // 0 an entry of the store; 1 and 2 the fixed document entries, never stored.
    int32_t kind = 0;
    std::shared_ptr<ZTString> title;
    // A built-in entry's second text; for an entry read from the store the same string as the title.
    std::shared_ptr<ZTString> alternateTitle;
    std::shared_ptr<ZTPiece> icon;
    bool orderKey = false;
    int32_t selected = 0;
    int32_t enabled = 1;
    int32_t IsSystem = 0;
    int32_t IsRoot = 0;
    int32_t expanded = 0;
    int32_t IsEditable = 0;
    std::shared_ptr<ZTString> IconId;
    std::vector<std::shared_ptr<SFolderTagTreeItem>> children;
    std::shared_ptr<ZTUuid> uuid;
    int32_t noDrop = 0;
};

using ZTFolderTagTrees = std::vector<std::shared_ptr<SFolderTagTreeItem>>;

// A built-in entry with a new UUID: title and alternate title from the module strings of titleId and its
// paired alternate id (title id 0 leaves both empty), icon and IconId from pictureId (0: neither).
// Appended to parent's children when a parent is given.
std::shared_ptr<SFolderTagTreeItem> CreateDocumentFolderTagTreeItem(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                                                    uint32_t titleId, uint32_t pictureId);
std::shared_ptr<SFolderTagTreeItem> CreateMaterialFolderTagTreeItem(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                                                    uint32_t titleId, uint32_t pictureId);

// Fill target (allocated, without children) from source and its subtree; the texts are shared, the
// icon is loaded from the side's icon table by IconId.
void DocumentFolderTagTreeItemFromDBItem(const std::shared_ptr<SFolderTagTreeItem>& target,
                                         const std::shared_ptr<SFolderTagTreeDBItem>& source);
void MaterialFolderTagTreeItemFromDBItem(const std::shared_ptr<SFolderTagTreeItem>& target,
                                         const std::shared_ptr<SFolderTagTreeDBItem>& source);
// Fill target from source and its subtree; the document side leaves out children of a kind other than 0
// with everything below them.
void DocumentFolderTagDBItemFromTreeItem(const std::shared_ptr<SFolderTagTreeDBItem>& target,
                                         const std::shared_ptr<SFolderTagTreeItem>& source);
void MaterialFolderTagDBItemFromTreeItem(const std::shared_ptr<SFolderTagTreeDBItem>& target,
                                         const std::shared_ptr<SFolderTagTreeItem>& source);

// Deep copies sharing nothing mutable with the source but the item's texts; empty for an empty source.
std::shared_ptr<SFolderTagTreeItem> CloneFolderTagTreeItem(const std::shared_ptr<SFolderTagTreeItem>& item);
std::shared_ptr<SFolderTagTreeDBItem> CloneFolderTagTreeDBItem(const std::shared_ptr<SFolderTagTreeDBItem>& item);

// out becomes the title whose alternate title is text (exact comparison, first pair deciding); it is left
// as it was when text is no alternate title. Throws when the framework's package is not available.
void GetDocumentFolderTitleFromAlternate(ZTString& out, const ZTString& text);
// As above over the material pairs; one alternate text names folders below two parents, and the parent's
// title (in its alternate form) picks which.
void GetMaterialFolderTitleFromAlternate(ZTString& out, const ZTString& text, const ZTString& parentTitle);

// A text of the framework's package (the built-in folder names among them).
ZTString GetFolderTagModuleText(uint32_t id);

// The material category table both ways (exact names, first match): false when absent; a found name may
// have picture 0 (none of its own).
bool FindMaterialCategoryPicture(uint32_t& picture, const ZTString& name);
bool FindMaterialCategoryName(ZTString& name, uint32_t picture);

} // namespace Zantor
