#include "framework/library/catalog/FolderTagTreeServices.h"

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/ZTMaterialManager.h"

namespace Zantor {

namespace {

constexpr uint32_t kBuiltInFolderTitle = 0x130001;
constexpr uint32_t kBuiltInFolderAlternative = 0x140001;
constexpr uint32_t kBuiltInFolderCount = 4;
constexpr int32_t kJapanese = 2;

template <class Manager>
int32_t LoadRows(ZTFolderTagRows& rows, std::shared_ptr<Manager> manager) {
    if (!manager) return 0;
    return manager->LoadFolderTags(rows) != 0 ? 1 : 0;
}

} // namespace

void UpdateFolderTagTitleLanguage() { SetFolderTagTitleSwitch(GetUILanguage() == kJapanese ? 1 : 0); }

void GetBuiltInFolderTitle(ZTString& title, const ZTString& text) {
    for (uint32_t position = 0; position < kBuiltInFolderCount; ++position) {
        ZTString alternative;
        GetResourceString(alternative, kBuiltInFolderAlternative + position, GetFrameworkResource());
        if (!ZTString::IsEqual(alternative, text, 0)) continue;
        ZTString found;
        GetResourceString(found, kBuiltInFolderTitle + position, GetFrameworkResource());
        title = found;
        return;
    }
}

int32_t LoadFolderTagTree(ZTFolderTagRows& rows, std::shared_ptr<ZTMaterialManager> manager) {
    return LoadRows(rows, std::move(manager));
}

int32_t LoadFolderTagTree(ZTFolderTagRows& rows, std::shared_ptr<ZTDocumentManager> manager) {
    return LoadRows(rows, std::move(manager));
}

} // namespace Zantor
