#include "framework/library/catalog/CatalogFolderTagsByItem.h"

#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

bool ReadJoinedFolderTags(ZTString& out, ZTString& uuid, ZTCatalogData& catalog, const ZTString& member) {
    try {
        SCatalogInfo info;
        if (!InitCatalogInfo(info) || !catalog.ReadCatalogInfo(info, member)) return false;
        uuid = info.uuid && !IsEmpty(*info.uuid) ? *info.uuid : member;
        out.Clear();
        if (info.folderTags) ZTString::Join(out, *info.folderTags, ZTString(","));
        return true;
    } catch (...) {
        return false;
    }
}

int32_t SaveFolderTagsByItem(ZTFolderTagsByItem& out, ZTCatalogData& catalog) {
    try {
        if (!catalog.IsTypeCatalog()) return 1;
        auto members = std::make_shared<ZTStringList>();
        if (!catalog.ListItemFolders(members, 0)) return 0;
        for (const auto& member : *members) {
            if (!member) continue;
            ZTString tags, uuid;
            if (!ReadJoinedFolderTags(tags, uuid, catalog, *member)) return 0;
            out[uuid] = tags;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
