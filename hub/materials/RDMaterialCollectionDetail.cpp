/*
 * Reads a collection's package catalog for the detail view and moves members between the catalog's
 * groups. LoadCollectionHeader runs the smaller readers in turn on a catalog that the caller has
 * opened, and the row functions likewise only read the catalog they are given.
 * MoveCollectionMember differs in that it opens a catalog of its own for writing and saves it.
 * Failures come back as 0 or false, and OpenCollectionCatalog turns exceptions into 0 as well.
 */
#include "hub/materials/RDMaterialCollectionDetail.h"

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogInfoCloud.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"

namespace Zantor::Rhodane {

int32_t OpenCollectionCatalog(ZTCatalogData& data, ZTMaterialModel& collection, bool readOnly) {
    try {
        ZTString path;
        collection.GetPath(path);
        if (!PathExists(path)) return 0;
        if (data.Open(&path, 1, ZTString()) != 1) return 0;
        if (readOnly) return 1;
        // Writing needs all three conditions. When one fails, data has already been opened
        // although the result is 0, so callers must go by the result and not by the state of data.
        return data.IsVersionSupported(ZTString()) && !CheckUuidMarker(path) && !CheckRunningJobMarker(path) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t ReadHeaderTitle(SCollectionHeader& header, ZTMaterialModel& collection) {
    const auto material = collection.GetCatalogMaterial();
    if (!material) return 0;
    header.title.Clear();
    // The model's own name stands in when the catalog gives no title or an empty one.
    if (!collection.GetCatalogTitle(header.title) || header.title.GetLength() == 0) collection.GetName(header.title);
    ZTCatalogMaterialDBItem values;
    material->GetDBItem(values);
    header.flags[3] = values.GetEditing();
    return 1;
}

void ReadHeaderCatalogFlags(SCollectionHeader& header, const ZTCatalogData& catalog, const SCatalogInfo& info) {
    const bool writable = catalog.IsWritable();
    header.flags[0] = writable ? 1 : 0;
    header.flags[1] = catalog.CountMaterials() == 0 ? 1 : 0;
    // Flags 0 and 2 are not opposites: a catalog that is not writable but is in share edit has 0
    // in both.
    header.flags[2] = !writable && !catalog.IsShareEdit() ? 1 : 0;
    header.flags[4] = catalog.HasEmptyItem() && writable ? 1 : 0;
    header.flags[5] = catalog.HasDataFile(ZTString()) ? 1 : 0;
    // One item folder in any of the upload states 1 to 4 is enough, so the loop stops at the first
    // hit.
    int32_t state = 0;
    for (int32_t kind = 1; kind <= 4 && !state; ++kind)
        if (catalog.HasItemFolderInUploadState(kind)) state = 1;
    header.flags[6] = state;
    // 0 without cloud content; with it, 1 when the second cloud flag is set and 2 when it is not.
    header.flags[7] = !HasCatalogCloudContent(info) ? 0 : GetCatalogSecondCloudFlag(info) ? 1 : 2;
}

// Only the aliases 1 and 101 with a created value other than 0 have a status at all. Alias 1
// without a cloud link gives 1; with a link it gives 2 if IsCloudHuskKind accepts the alias, else
// 3.
int32_t GetCollectionCloudStatus(const ZTCatalogMaterialDBItem& values, int32_t cloudLinkFlag) {
    const int32_t alias = values.GetMaterialAlias();
    if ((alias != 1 && alias != 101) || values.GetCreated() == 0) return 0;
    if (!cloudLinkFlag) return 1;
    return IsCloudHuskKind(alias) ? 2 : 3;
}

int32_t GetCollectionCloudStatus(ZTMaterialModel& collection) {
    ZTCatalogMaterialDBItem values;
    if (!collection.GetDBItem(values)) return 0;
    return GetCollectionCloudStatus(values, collection.GetCloudLinkFlag());
}

// Fills the header in steps, so a 0 can leave it half new: the title and flag 3 may already be
// replaced and the picture dropped while the other flags are still the old ones. Show the header
// only after a 1.
int32_t LoadCollectionHeader(SCollectionHeader& header, ZTMaterialModel& collection, ZTCatalogData* catalog,
                             const SSize& thumbnailSize) {
    if (!ReadHeaderTitle(header, collection)) return 0;
    header.picture.reset();
    if (!catalog) return 0;
    SCatalogInfo info;
    if (!InitCatalogInfo(info) || !catalog->ReadCatalogInfo(info, SMaterialModelTraits::Uuid(collection))) return 0;
    ReadHeaderCatalogFlags(header, *catalog, info);
    header.flags[8] = GetCollectionCloudStatus(collection);
    ZTCatalogMaterialDBItem values;
    collection.GetDBItem(values);
    header.flags[9] = values.GetCloudSyncError() != 0 ? 1 : 0;
    if (const auto preview = collection.GetPreview(thumbnailSize.width, thumbnailSize.height)) header.picture = preview->image;
    return 1;
}

// Pairs two parallel lists up to the end of the shorter one. Skipped pairs close up, so a position
// in out is not the catalog's: the names A, empty, C give A at 0 and C at 1. MoveCollectionMember
// expects an index into this list.
void LoadCollectionCategories(std::vector<SCollectionCategory>& out, const ZTCatalogData& catalog) {
    out.clear();
    auto names = std::make_shared<ZTStringList>(), uuids = std::make_shared<ZTStringList>();
    catalog.ListGroupNamesAndUuids(names, uuids);
    for (size_t i = 0; i < names->size() && i < uuids->size(); ++i) {
        const auto& name = (*names)[i];
        const auto& uuid = (*uuids)[i];
        if (name && uuid && name->GetLength() != 0 && uuid->GetLength() != 0) out.push_back({*name, *uuid});
    }
}

void ReadCollectionItemPlace(SMaterialItemInCollectionItemData& out, const ZTString& uuid,
                             const ZTCatalogData& catalog, const CatalogElementsByUuid* byUuid) {
    // One lookup for all the row's questions; an empty uuid names no element.
    const Q4TCatalogElement* element = nullptr;
    if (uuid.GetLength() != 0)
        element = byUuid ? ZTCatalogData::Lookup(*byUuid, uuid) : catalog.FindElement(nullptr, uuid);
    catalog.GetGroupPath(out.groupPath, element);
    // The element's own state counts when it is 1 to 4. Otherwise a group takes the lowest state
    // that IsInUploadState reports for it: with 3 and 4 both reported the row shows 3. Anything
    // else shows 0.
    int32_t status = catalog.GetUploadState(element);
    if (status < 1 || status > 4) {
        status = 0;
        if (catalog.IsGroup(element))
            for (int32_t kind = 1; kind <= 4 && !status; ++kind)
                if (catalog.IsInUploadState(element, kind)) status = kind;
    }
    out.state = status;
    out.flag = catalog.GetItemFlag(element);
}

bool MakeCollectionItemData(SMaterialItemInCollectionItemData& out, ZTMaterialModel& member, int32_t itemId,
                            const ZTCatalogData& catalog, const CatalogElementsByUuid* byUuid) {
    if (!catalog.GetCatalogElement()) return false;
    out.itemId = itemId;
    out.name.Clear();
    member.GetName(out.name);
    ReadCollectionItemPlace(out, SMaterialModelTraits::Uuid(member), catalog, byUuid);
    return true;
}

int32_t MoveCollectionMember(ZTMaterialModel& collection, const std::vector<SCollectionCategory>& categories,
                             int64_t index, ZTMaterialModel& member) {
    // Checked as a signed 64-bit number before the cast to size_t, which would turn -1 into a huge
    // index.
    if (index < 0 || index >= int64_t(categories.size())) return 0;
    ZTCatalogData catalog;
    if (!OpenCollectionCatalog(catalog, collection, false)) return 0;
    if (!catalog.MoveModelUnder(categories[size_t(index)].uuid, SMaterialModelTraits::Uuid(member))) return 0;
    // The move is made in the opened catalog data first, so it counts as done only when the save
    // succeeds.
    return catalog.Save() ? 1 : 0;
}

} // namespace Zantor::Rhodane
