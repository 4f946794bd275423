#include "framework/library/catalog/PackageJobSupport.h"

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/ZipExtractor.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

void KeepTags(std::map<ZTString, ZTString, ZTStringOrder>& out, const SCatalogInfo& info) {
    if (!info.uuid || IsEmpty(*info.uuid)) return;
    ZTString joined;
    if (info.folderTags)
        for (const auto& tag : *info.folderTags) {
            if (!tag) continue;
            if (!IsEmpty(joined)) joined.Append(ZTString(u","));
            joined.Append(*tag);
        }
    out[*info.uuid] = joined;
}

} // namespace

int32_t SaveFolderTagsByItem(std::map<ZTString, ZTString, ZTStringOrder>& out, ZTCatalogData& catalog) {
    try {
        SCatalogInfo root;
        if (InitCatalogInfo(root) && catalog.ReadCatalogInfo(root, ZTString()) == 1) KeepTags(out, root);
        if (!catalog.IsTypeCatalog()) return 1;
        auto items = std::make_shared<ZTStringList>();
        if (!catalog.ListItemFolders(items, 0)) return 0;
        for (const auto& uuid : *items) {
            if (!uuid) continue;
            SCatalogInfo info;
            if (!InitCatalogInfo(info) || catalog.ReadCatalogInfo(info, *uuid) != 1) return 0;
            if (!info.uuid || IsEmpty(*info.uuid)) info.uuid = std::make_shared<ZTString>(*uuid);
            KeepTags(out, info);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t ExtractPackageArchive(const ZTString& archivePath, const ZTString& folder) {
    try {
        if (IsEmpty(archivePath) || !PathExists(archivePath) || IsFolder(archivePath)) return 0;
        CreateFolderTree(folder);
        return ExtractZip(folder, archivePath) == 1 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
