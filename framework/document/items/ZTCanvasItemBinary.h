#pragma once
// The bytes of an item's file kept inside the document: one "CanvasItemBinary" row whose parent is the
// item, which points to it through "ItemBinaryMainIndex".
#include <cstdint>
#include <memory>

#include "framework/db/ZTElement.h"

namespace Zantor {

class ZTDB;

class ZTCanvasItemBinary : public ZTElement {
public:
    explicit ZTCanvasItemBinary(const ZTElementConstruction& construction) : ZTElement(construction) {}

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    void SetSelf(const std::shared_ptr<ZTCanvasItemBinary>& self) { m_self = self; }

    // Finds or adds the row, stores the bytes with the kept columns; true.
    bool WriteData(ZTDB& db, bool copy, const ZTData& bytes);

private:
    std::weak_ptr<ZTCanvasItemBinary> m_self;
};

std::shared_ptr<ZTElementScheme> DeclareCanvasItemBinaryScheme(ZTElementSchemeArray& schemes);
// Empty when the parent's file declares no "CanvasItemBinary".
std::shared_ptr<ZTCanvasItemBinary> CreateCanvasItemBinary(const std::shared_ptr<ZTElement>& parent);
// The element of that MainId (kept in element) and its bytes; false, the bytes untouched, when the
// scheme, the table or the row is missing.
bool LoadCanvasItemBinary(ZTDB& db, uint32_t mainId, ZTData& bytes, const std::shared_ptr<ZTElement>& parent,
                          std::shared_ptr<ZTCanvasItemBinary>& element);

} // namespace Zantor
