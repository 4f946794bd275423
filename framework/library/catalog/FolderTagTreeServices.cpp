/*
 * Derives the folder-tag title switch from the current interface language and loads stored
 * folder-tag trees through either manager, both sides sharing one template so that they answer
 * alike.
 */
#include "framework/library/catalog/FolderTagTreeServices.h"

#include "framework/app/ZTSystemInfo.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/ZTMaterialManager.h"

namespace Zantor {

namespace {

constexpr int32_t kJapanese = 2;

template <class Manager>
int32_t LoadRows(ZTFolderTagDBTrees& forest, std::shared_ptr<Manager> manager) {
    if (!manager) return 0;
    // Whatever nonzero answer the manager gives is folded to 1, so callers see 0 or 1.
    return manager->LoadFolderTags(forest) != 0 ? 1 : 0;
}

} // namespace

void UpdateFolderTagTitleLanguage() { SetFolderTagTitleSwitch(GetUILanguage() == kJapanese ? 1 : 0); }

int32_t LoadFolderTagTree(ZTFolderTagDBTrees& forest, std::shared_ptr<ZTMaterialManager> manager) {
    return LoadRows(forest, std::move(manager));
}

int32_t LoadFolderTagTree(ZTFolderTagDBTrees& forest, std::shared_ptr<ZTDocumentManager> manager) {
    return LoadRows(forest, std::move(manager));
}

} // namespace Zantor
