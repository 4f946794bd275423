// Where an element of a catalog stands: the chain of groups above it.
#include <vector>

#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

void ZTCatalogData::GetGroupPath(ZTString& out, const ZTString& uuid) const {
    out.Clear();
    try {
        if (IsEmpty(uuid)) return;
        GetGroupPath(out, FindElement(nullptr, uuid));
    } catch (...) {
        out.Clear();
    }
}

void ZTCatalogData::GetGroupPath(ZTString& out, const Q4TCatalogElement* element) const {
    out.Clear();
    try {
        std::vector<const ZTString*> names;
        for (const Q4TCatalogElement* up = element ? element->parent : nullptr; up; up = up->parent) {
            if (!HasTag(up, u"group")) continue;
            if (const Q4TCatalogEntry* group = AsCatalogEntry(const_cast<Q4TCatalogElement*>(up)))
                names.push_back(&group->name);
        }
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            if (it != names.rbegin()) out.Append(ZTString(":"));
            out.Append(**it);
        }
    } catch (...) {
        // A path that cannot be made in full is given as none.
        out.Clear();
    }
}

} // namespace Zantor
