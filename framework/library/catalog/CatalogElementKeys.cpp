// The elements the material pages show for the element a page row names.
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

// Replaces a material group by its first child entry that has a uuid. In the other cases,
// including an unknown uuid, a group without such a child and an exception, the caller gets back
// the uuid it passed.
ZTString ZTCatalogData::ResolveShownElement(const ZTString& uuid) const {
    try {
        Q4TCatalogElement* element = IsEmpty(uuid) ? nullptr : FindElement(nullptr, uuid);
        const Q4TCatalogEntry* entry = AsCatalogEntry(element);
        if (entry && HasTag(element, u"group") && entry->type.GetView() == std::u16string_view(u"material")) {
            for (Q4TCatalogElement* child : element->children)
                if (AsCatalogEntry(child))
                    if (const ZTString* member = GetCatalogElementUuid(child)) return *member;
        }
    } catch (...) {
    }
    return uuid;
}

// An item counts as content by itself, and a group is judged by the items collected under it. An
// empty or unknown uuid and an exception are answered as empty.
bool ZTCatalogData::IsElementEmpty(const ZTString& uuid) const {
    try {
        Q4TCatalogElement* element = IsEmpty(uuid) ? nullptr : FindElement(nullptr, uuid);
        if (!element) return true;
        if (HasTag(element, u"item")) return false;
        ZTCatalogElementList items;
        CollectItems(items, element);
        return items.empty();
    } catch (...) {
        return true;
    }
}

} // namespace Zantor
