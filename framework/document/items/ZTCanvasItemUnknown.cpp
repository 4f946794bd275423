#include "framework/document/items/ZTCanvasItemUnknown.h"

#include "framework/db/ZTDBTable.h"

namespace Zantor {

bool ZTCanvasItemUnknown::WriteKindData(ZTDB&, ZTDBTableRow& row, bool) {
    row.WriteValues();
    return true;
}

bool KeepUnusableItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                      uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out) {
    row.ClearRequests();
    if (bank) bank->NoteUnusableItem();
    return LoadUnknownItem(bank, db, table, row, mainId, kind, holdMethod, out);
}

bool LoadUnknownItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                     uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out) {
    auto item = MakeCanvasItem<ZTCanvasItemUnknown>(bank, mainId, true, kind);
    if (!item) return false;
    item->SetHoldMethodOverride(holdMethod);
    item->KeepStoredHoldMethod();
    // Reads none of the kind's columns; the pass attaches the item to its row, so that a save updates
    // that row in place.
    item->ReadUnknownParameters(db, table, row, false);
    out.push_back(item);
    return true;
}

} // namespace Zantor
