/*
 * Rebuilds the 3D canvas items from their database rows. The three public loaders differ only in
 * the item type they pass to Load3DItem, which makes the item, lets it read its row and then links
 * it to the catalog item that the bank's model bank holds under the stored identifier. The item
 * type supplies both the kind name and the lookup, so the shared code never names a collection
 * itself.
 */
#include "velkor/items/ZTCanvasItem3DModelT.h"

#include "framework/db/ZTDBTable.h"

namespace Zantor {

const ZTString kItem3DDataIdColumn("kLabelItem3DDataID");

namespace {

template <class T>
bool Load3DItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                uint32_t mainId, const ZTString& kind, ZTCanvasItemList& out) {
    // Compared before anything is made, so a row of another kind leaves out untouched.
    if (!ZTString::IsEqual(kind, ZTString(T::kKindName))) return false;
    auto item = MakeCanvasItem<T>(bank, mainId, true);
    if (!item) return false;
    ZTString text;
    row.GetValue(kItem3DDataIdColumn, &text);
    item->ReadUnknownParameters(db, table, row, false);
    if (auto model = std::dynamic_pointer_cast<Velkor::VKCCanvas3DModelBank>(bank->GetModelBank())) {
        Velkor::VKDUuid uuid;
        // Text that does not parse is replaced by a default identifier, so the lookup never runs
        // on whatever a failed Parse left behind.
        if (!uuid.Parse(text)) uuid = Velkor::VKDUuid();
        // When nothing is found the item keeps its null reference; its WriteKindData then answers
        // false and its Clone gives null.
        if (auto found = T::Find(*model, uuid)) item->Set3DCatalogItem(found);
    }
    out.push_back(item);
    return true;
}

} // namespace

bool Load3DCharacterItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                         uint32_t mainId, const ZTString& kind, const ZTString&, ZTCanvasItemList& out) {
    return Load3DItem<ZTCanvasItem3DCharacter>(bank, db, table, row, mainId, kind, out);
}

bool Load3DSmallObjectItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table,
                           ZTDBTableRow& row, uint32_t mainId, const ZTString& kind, const ZTString&,
                           ZTCanvasItemList& out) {
    return Load3DItem<ZTCanvasItem3DSmallObject>(bank, db, table, row, mainId, kind, out);
}

bool Load3DRoomItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                    uint32_t mainId, const ZTString& kind, const ZTString&, ZTCanvasItemList& out) {
    return Load3DItem<ZTCanvasItem3DRoom>(bank, db, table, row, mainId, kind, out);
}

void InstallCanvasItem3DLoaders() { SetCanvasItem3DLoaders({Load3DCharacterItem, Load3DSmallObjectItem, Load3DRoomItem}); }

} // namespace Zantor
