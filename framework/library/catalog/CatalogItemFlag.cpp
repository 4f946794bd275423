// Whether a member of a collection may be taken out of it: entries marked required stay.
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

int32_t ZTCatalogData::GetItemFlag(const ZTString& uuid) const {
    try {
        if (IsEmpty(uuid)) return 0;
        Q4TCatalogElement* element = FindElement(nullptr, uuid);
        if (!HasTag(element, u"group") && !HasTag(element, u"item")) return 0;
        const Q4TCatalogEntry* entry = AsCatalogEntry(element);
        return entry && !entry->required ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
