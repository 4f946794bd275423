#include "framework/library/catalog/PackageJobSupport.h"

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/ZipExtractor.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

constexpr char16_t kTagSeparator = u',';
constexpr char16_t kTagEscape = u'\\';
// Stands for an empty tag, which a plain join could not tell from no tag at all.
constexpr char16_t kEmptyTagMark = u'e';

void KeepTags(std::map<ZTString, ZTString, ZTStringOrder>& out, const SCatalogInfo& info) {
    if (!info.uuid || IsEmpty(*info.uuid)) return;
    out[*info.uuid] = info.folderTags ? JoinFolderTags(*info.folderTags) : ZTString();
}

} // namespace

ZTString JoinFolderTags(const ZTStringList& tags) {
    std::u16string joined;
    bool first = true;
    for (const auto& tag : tags) {
        if (!tag) continue;
        if (!first) joined.push_back(kTagSeparator);
        first = false;
        if (IsEmpty(*tag)) {
            joined.push_back(kTagEscape);
            joined.push_back(kEmptyTagMark);
            continue;
        }
        for (const char16_t unit : tag->GetView()) {
            if (unit == kTagSeparator || unit == kTagEscape) joined.push_back(kTagEscape);
            joined.push_back(unit);
        }
    }
    return ZTString(std::u16string_view(joined));
}

void SplitFolderTags(ZTStringList& out, const ZTString& joined) {
    out.clear();
    const std::u16string_view text = joined.GetView();
    std::u16string tag;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == kTagSeparator) {
            out.push_back(std::make_shared<ZTString>(std::u16string_view(tag)));
            tag.clear();
        } else if (unit == kTagEscape && i + 1 < text.size()) {
            ++i;
            // The empty-tag mark adds nothing to the tag it stands for.
            if (text[i] != kEmptyTagMark) tag.push_back(text[i]);
        } else {
            // A backslash that ends the text escapes nothing: kept as written.
            tag.push_back(unit);
        }
    }
    out.push_back(std::make_shared<ZTString>(std::u16string_view(tag)));
}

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
