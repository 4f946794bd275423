#pragma once
// A guide: one straight horizontal or vertical line through a centre, with a snap setting; stored as a
// row of "RulerGuide" chained from the manager's "FirstGuide".
#include <cstdint>
#include <memory>

#include "framework/document/vector/ZTRulerKinds.h"

namespace Zantor {

class ZTRulerGuide : public ZTPointRuler {
public:
    static const char* const kTable;
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    static std::shared_ptr<ZTRulerGuide> ReadRecord(ZTDB& db, ZTDBTable& table,
                                                    const std::shared_ptr<ZTElementScheme>& scheme,
                                                    const std::shared_ptr<ZTElement>& owner, uint32_t index,
                                                    uint32_t& next) {
        return ReadAs<ZTRulerGuide>(db, table, scheme, owner, index, next);
    }
    static std::shared_ptr<ZTRulerGuide> Clone(const std::shared_ptr<ZTElement>& owner, const ZTRulerGuide& source,
                                               bool keepIndex) {
        return CloneAs<ZTRulerGuide>(kTable, owner, source, keepIndex);
    }
    void CopyValuesFrom(const ZTRulerGuide& source);

    // Non-zero: horizontal. Both centre coordinates move, though only one matters for the line.
    uint32_t isHorz = 1;

protected:
    void QueueValues(ZTDBTableRow& row) override;
    void QueueReads(ZTDBTableRow& row) override;

private:
    friend class ZTSpecialRuler;
    using ZTPointRuler::ZTPointRuler;
};

} // namespace Zantor
