#pragma once
// Helpers for the folder-tag trees: the title switch tracking the interface language, the built-in folder
// titles, and the stored rows of the tree on either side.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/library/tags/FolderTagTree.h"

namespace Zantor {

class ZTMaterialManager;
class ZTDocumentManager;

void UpdateFolderTagTitleLanguage();
// title receives the built-in folder's title when text is one of their alternative titles (with case);
// otherwise it is left as it was. Throws when the framework's package is not available.
void GetBuiltInFolderTitle(ZTString& title, const ZTString& text);
// 1 when the manager's stored rows were read; 0 for no manager or whenever its reading gives 0.
int32_t LoadFolderTagTree(ZTFolderTagRows& rows, std::shared_ptr<ZTMaterialManager> manager);
int32_t LoadFolderTagTree(ZTFolderTagRows& rows, std::shared_ptr<ZTDocumentManager> manager);

} // namespace Zantor
