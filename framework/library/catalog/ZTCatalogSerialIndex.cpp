/*
 * Fills a hash map from serial to element in the constructor, which Find and FindUuid then read.
 * The element pointers are borrowed from the catalog.
 */
#include "framework/library/catalog/ZTCatalogSerialIndex.h"

#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

ZTCatalogSerialIndex::ZTCatalogSerialIndex(const ZTCatalogData& data) : m_catalog(data.GetCatalogElement()) {
    ZTCatalogElementList numbered;
    // Goes in first, so it wins if another element has the same serial.
    if (m_catalog) numbered.push_back(m_catalog);
    data.CollectGroupsAndItems(numbered, nullptr);
    m_bySerial.reserve(numbered.size());
    // Elements without a uuid are left out, and emplace keeps the first of a repeated serial.
    for (Q4TCatalogElement* e : numbered)
        if (GetCatalogElementUuid(e)) m_bySerial.emplace(std::u16string(e->serial.GetView()), e);
}

Q4TCatalogElement* ZTCatalogSerialIndex::Find(const ZTString& serial) const {
    if (IsEmpty(serial)) return m_catalog;
    const auto found = m_bySerial.find(std::u16string(serial.GetView()));
    return found != m_bySerial.end() ? found->second : nullptr;
}

ZTString ZTCatalogSerialIndex::FindUuid(const ZTString& serial) const {
    const ZTString* uuid = GetCatalogElementUuid(Find(serial));
    return uuid ? *uuid : ZTString();
}

} // namespace Zantor
