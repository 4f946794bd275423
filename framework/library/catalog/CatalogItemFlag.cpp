// Whether a member of a collection may be taken out of it: entries marked required stay.
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

int32_t ZTCatalogData::GetItemFlag(const ZTString& uuid) const {
    try {
        if (IsEmpty(uuid)) return 0;
        return GetItemFlag(FindElement(nullptr, uuid));
    } catch (...) {
        return 0;
    }
}

int32_t ZTCatalogData::GetItemFlag(const Q4TCatalogElement* element) const {
    if (!HasTag(element, u"group") && !HasTag(element, u"item")) return 0;
    const Q4TCatalogEntry* entry = AsCatalogEntry(const_cast<Q4TCatalogElement*>(element));
    return entry && !entry->required ? 1 : 0;
}

} // namespace Zantor
