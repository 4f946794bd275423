#pragma once
// A "CanvasItem" row of a kind this version does not know: read with its kind name and hold-method text
// and saved back in place, so that its other columns keep what the file holds.
#include <memory>

#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/document/items/ZTCanvasItemBase.h"

namespace Zantor {

class ZTCanvasItemUnknown : public ZTCanvasItemBase {
public:
    ZTCanvasItemUnknown(const ZTElementConstruction& construction, const ZTString& kindName)
        : ZTCanvasItemBase(construction, kindName) {}

    // Nothing: what such an item holds cannot be copied.
    std::shared_ptr<ZTCanvasItemBase> Clone(const std::shared_ptr<ZTCanvasItemBank>&,
                                            const std::shared_ptr<ZTCanvasItemBank>&) override {
        return nullptr;
    }
    bool WriteKindData(ZTDB& db, ZTDBTableRow& row, bool copy) override;
};

// An item of a known kind whose stored data cannot be used (its bytes not found, or held in a way the kind
// cannot hold): kept as an unknown item, its row as stored, and told to the bank.
bool KeepUnusableItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                      uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out);

// Takes every row.
bool LoadUnknownItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                     uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out);

} // namespace Zantor
