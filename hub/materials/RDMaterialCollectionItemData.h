#pragma once
// What one row of the collection list shows, read from the collection's catalog entry, its catalog values and
// its opened catalog.
#include <cstdint>

#include "hub/materials/RDMaterialCollectionListView.h"

namespace Zantor {
class ZTCatalogData;
class ZTCatalogMaterialDBItem;
class ZTMaterialModifier;
}

namespace Zantor::Rhodane {

// 0 (data untouched in part) when the catalog has no catalog element or its facts cannot be read; else 1.
int32_t FillCollectionItemData(SMaterialCollectionListItemData& data, const ZTMaterialModifier& entry,
                               const ZTCatalogMaterialDBItem& values, ZTCatalogData& catalog);

} // namespace Zantor::Rhodane
