// Which groups and packages the 3D sibling application and the 3D page modes take, and the members of a
// collection whose files are all gone.
#include <string_view>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogTypes.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

// The match is exact: all room types, "character_v4" and "smallobject_v4" give false, as do an
// empty or unknown uuid, an item, and a lookup that throws.
bool ZTCatalogData::IsGulvaneTargetGroup(const ZTString& uuid) const {
    try {
        if (IsEmpty(uuid)) return false;
        const Q4TCatalogElement* element = FindElement(nullptr, uuid);
        if (!element || element->tag.GetView() != std::u16string_view(u"group")) return false;
        const std::u16string_view type = AsCatalogEntry(const_cast<Q4TCatalogElement*>(element))->type.GetView();
        for (std::u16string_view t : {u"character", u"character_v2", u"character_v3", u"smallobject", u"smallobject_v3"})
            if (type == t) return true;
        return false;
    } catch (...) {
        return false;
    }
}

// One counted group is enough, so the loop ends at the first. The counted types include the v4
// models and "other_3dmodel", which IsGulvaneTargetGroup turns down. A type catalog gives false
// before its groups are collected.
bool ZTCatalogData::Is3DPackage() const {
    try {
        if (IsTypeCatalog()) return false;
        ZTCatalogElementList groups;
        CollectGroups(groups, nullptr);
        for (Q4TCatalogElement* g : groups)
            if (const Q4TCatalogEntry* entry = AsCatalogEntry(g); entry && IsCountedModelType(entry->type)) return true;
        return false;
    } catch (...) {
        return false;
    }
}

// A single file still there makes this false. An unknown member, one without file references and a
// failed check all answer true, so true does not prove that files once existed.
bool ZTCatalogData::AreMemberFilesMissing(const ZTString& member) const {
    try {
        const Q4TCatalogElement* element = FindElement(nullptr, member);
        if (!element) return true;
        auto paths = std::make_shared<ZTStringList>();
        if (CollectFileRefsInTree(paths, element, 5) == 0) return true;
        for (const auto& path : *paths) {
            if (!path) continue;
            ZTString resolved;
            try {
                // A reference that leads out of the package counts as missing.
                ResolveRelativePathInside(resolved, *path, packageFolder);
            } catch (...) {
                // Only this reference is given up; a later one may still name a file that is
                // there.
                continue;
            }
            if (IsPackageFileThere(resolved, packageFolder)) return false;
        }
        return true;
    } catch (...) {
        return true;
    }
}

} // namespace Zantor
