#pragma once
// The elements of a catalog by serial, as ZTCatalogData::FindElementBySerial finds them from the catalog
// element (the first of a serial in tree order), made in one walk: a search for each serial of a list
// walked the catalog once per serial. Valid while the catalog's tree and serials stay as they were.
#include <string>
#include <unordered_map>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class Q4TCatalogElement;
class ZTCatalogData;

class ZTCatalogSerialIndex {
public:
    explicit ZTCatalogSerialIndex(const ZTCatalogData& data);

    // The catalog element for an empty serial; null for one no element has.
    Q4TCatalogElement* Find(const ZTString& serial) const;
    // The uuid of the element of the serial, or empty.
    ZTString FindUuid(const ZTString& serial) const;

private:
    Q4TCatalogElement* m_catalog;
    std::unordered_map<std::u16string, Q4TCatalogElement*> m_bySerial;
};

} // namespace Zantor
