/*
 * Gathers the facts of one list row in a single pass over an opened collection, giving up at the
 * first unreadable source and leaving the row's index for the caller to set.
 */
#include "hub/materials/RDMaterialCollectionItemData.h"

#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialModifier.h"

namespace Zantor::Rhodane {

int32_t FillCollectionItemData(SMaterialCollectionListItemData& data, const ZTMaterialModifier& entry,
                               const ZTCatalogMaterialDBItem& values, ZTCatalogData& catalog) {
    if (!catalog.GetCatalogElement()) return 0;
    data.index = -1;
    data.name = ZTString();
    entry.GetName(data.name);
    data.uuid = ZTString();
    SCatalogInfo info;
    if (!InitCatalogInfo(info)) return 0;
    if (!catalog.ReadCatalogInfo(info, ZTString())) return 0;
    if (info.catalogUuid) data.uuid = *info.catalogUuid;
    // Created wins over downloaded: values with both marks give 1, and values with neither give 0.
    data.origin = values.GetCreated() ? 1 : values.GetDownloaded() ? 2 : 0;
    data.editing = values.GetEditing();
    data.readOnly = !catalog.IsWritable() && !catalog.IsShareEdit() ? 1 : 0;
    data.empty = catalog.CountMaterials() == 0 ? 1 : 0;
    data.emptyItem = catalog.HasEmptyItem() ? 1 : 0;
    data.dataFile = catalog.HasDataFile(ZTString()) ? 1 : 0;
    data.itemState = 0;
    // One folder in any of the states 1 to 4 is enough, so the probing ends at the first hit and
    // itemState says only whether there is one.
    for (int32_t state = 1; state <= 4; ++state) {
        if (catalog.HasItemFolderInUploadState(state)) {
            data.itemState = 1;
            break;
        }
    }
    return 1;
}

} // namespace Zantor::Rhodane
