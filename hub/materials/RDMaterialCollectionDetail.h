#pragma once
// What the collection detail reads from a collection and its catalog: the header's title and flags, the
// cloud status, the groups a member may be moved into, one member row, and the move itself.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "hub/materials/RDMaterialItemInCollectionView.h"

namespace Zantor {
class ZTCatalogMaterialDBItem;
class ZTMaterialModel;
class ZTVOffscreen;
struct SCatalogInfo;
}

namespace Zantor::Rhodane {

// What the detail header shows. Flags: 0 writable, 1 empty, 2 read-only, 3 editing, 4 group notice,
// 5 data notice, 6 state notice, 7 catalog info mode, 8 cloud status, 9 sync error.
struct SCollectionHeader {
    ZTString title;
    int32_t flags[10] = {};
    std::shared_ptr<ZTVOffscreen> picture;
};

// One group of the collection's catalog a member may go to.
struct SCollectionCategory {
    ZTString name;
    ZTString uuid;
};

// The catalog of the collection's package: 1 when opened. Not read-only, the open counts only for a
// supported version and a package no other application or job holds.
int32_t OpenCollectionCatalog(ZTCatalogData& data, ZTMaterialModel& collection, bool readOnly);
// Title (the catalog name) and the editing flag from the collection's catalog material: 0 without one.
int32_t ReadHeaderTitle(SCollectionHeader& header, ZTMaterialModel& collection);
// Flags 0, 1, 2 and 4 to 7 from the collection's catalog and its record read for the collection.
void ReadHeaderCatalogFlags(SCollectionHeader& header, const ZTCatalogData& catalog, const SCatalogInfo& info);
// 0 off, 1 still, 2 cloud placeholder, 3 full, from the collection's catalog values and its cloud link.
int32_t GetCollectionCloudStatus(const ZTCatalogMaterialDBItem& values, int32_t cloudLinkFlag);
int32_t GetCollectionCloudStatus(ZTMaterialModel& collection);
// The whole header of a collection whose catalog is open: 1 when it is ready for the detail view; 0 when
// the collection has no catalog material, no catalog is given or its record cannot be read.
int32_t LoadCollectionHeader(SCollectionHeader& header, ZTMaterialModel& collection, ZTCatalogData* catalog,
                             const SSize& thumbnailSize);
// The groups with both a name and a uuid, in catalog order.
void LoadCollectionCategories(std::vector<SCollectionCategory>& out, const ZTCatalogData& catalog);
// A catalog's elements by uuid (ZTCatalogData::IndexByUuid), for the rows of many members.
using CatalogElementsByUuid = ZTCatalogData::ElementsByUuid;
// A member's row: false without a catalog element. With the catalog's elements by uuid, the member's
// element is looked up there instead of searched for in the catalog.
bool MakeCollectionItemData(SMaterialItemInCollectionItemData& out, ZTMaterialModel& member, int32_t itemId,
                            const ZTCatalogData& catalog, const CatalogElementsByUuid* byUuid = nullptr);
// The catalog's part of a member's row, from the member's uuid: its group path, upload state and whether it
// may be taken out.
void ReadCollectionItemPlace(SMaterialItemInCollectionItemData& out, const ZTString& uuid,
                             const ZTCatalogData& catalog, const CatalogElementsByUuid* byUuid);
// Moves the member into the category's group and saves the catalog: 1 when saved; 0 for an index outside
// the categories or a catalog that cannot be opened for writing.
int32_t MoveCollectionMember(ZTMaterialModel& collection, const std::vector<SCollectionCategory>& categories,
                             int64_t index, ZTMaterialModel& member);

} // namespace Zantor::Rhodane
