#pragma once
// Helpers for the folder-tag trees: the title switch tracking the interface language and the stored trees
// of either side.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/library/tags/FolderTagTree.h"

namespace Zantor {

class ZTMaterialManager;
class ZTDocumentManager;

void UpdateFolderTagTitleLanguage();
// The same switch, under the name the material folder code knows it by.
inline void SetFolderTagTitleLanguageSwitch() { UpdateFolderTagTitleLanguage(); }
// 1 when at least one of the manager's stored trees was read; 0 for no manager or whenever its reading
// gives 0.
int32_t LoadFolderTagTree(ZTFolderTagDBTrees& forest, std::shared_ptr<ZTMaterialManager> manager);
int32_t LoadFolderTagTree(ZTFolderTagDBTrees& forest, std::shared_ptr<ZTDocumentManager> manager);

} // namespace Zantor
