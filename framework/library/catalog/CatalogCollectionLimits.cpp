// What a collection asks of the catalogs it takes materials from: its label, whether it holds a member
// already, and the group checks of a 3D material that may join it.
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/library/catalog/CatalogTypes.h"
#include "framework/library/catalog/CatalogVersions.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

void ZTCatalogData::AddCountLabel(ZTString& out, const ZTString& name) const {
    ZTString::Format(out, ZTString("%s(%d)"), name, ZTStringFormatParameter(CountMaterials()));
}

bool ZTCatalogData::HasMember(const ZTString& uuid) const {
    if (IsEmpty(uuid)) return false;
    Q4TCatalogElement* catalog = GetCatalogElement();
    const Q4TCatalogElement* found = catalog ? FindElement(catalog, uuid) : nullptr;
    return found && found != catalog;
}

bool ZTCatalogData::HasOldGroupVersion(const ZTString& uuid) const {
    const Q4TCatalogEntry* group = FindGroup(uuid);
    if (!group) return false;
    const auto version = PackCatalogVersion(group->ver);
    const auto first = PackCatalogVersion(ZTString("0.9.0")), last = PackCatalogVersion(ZTString("1.0.0"));
    return version && *version >= *first && *version <= *last;
}

bool ZTCatalogData::IsAnyCharacterGroup(const ZTString& uuid) const {
    if (!IsEmpty(uuid)) return IsCharacterGroup(uuid);
    ZTCatalogElementList groups;
    CollectGroups(groups, nullptr);
    for (Q4TCatalogElement* g : groups)
        if (const Q4TCatalogEntry* group = AsCatalogEntry(g); group && IsCharacterType(group->type)) return true;
    return false;
}

} // namespace Zantor
