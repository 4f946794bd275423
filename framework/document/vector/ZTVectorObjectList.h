#pragma once
// The objects of one kind (strokes, fills or balloons) of a vector layer as they are stored: one row of
// "VectorObjectList" whose "VectorData" holds the list's stream. This form keeps the stream as it was read
// and writes it back byte for byte; it takes no object apart.
#include <cstdint>
#include <memory>

#include "framework/db/ZTElement.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

class ZTDB;
class ZTElementSchemeArray;

class ZTVectorObjectList : public ZTElement {
public:
    ~ZTVectorObjectList() override;

    // Finds or adds the table: owner keys 7, one "VectorData" column.
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    // An element of the parent's file (none without a file).
    static std::shared_ptr<ZTVectorObjectList> Create(const std::shared_ptr<ZTElement>& parent);
    static std::shared_ptr<ZTVectorObjectList> CreateCopy(const std::shared_ptr<ZTElement>& parent,
                                                          const ZTVectorObjectList& source);
    // Empty when there is no such row.
    static std::shared_ptr<ZTVectorObjectList> ReadRecord(ZTDB& db, const std::shared_ptr<ZTElement>& parent,
                                                          uint32_t mainId);
    void WriteRecord(ZTDB& db, bool keep);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    void NotifyChanged() override { m_changed = true; }

    const ZTData& GetVectorData() const { return m_data; }
    void SetVectorData(const ZTData& data);

private:
    using ZTElement::ZTElement;
    std::weak_ptr<ZTVectorObjectList> m_self;
    ZTData m_data;
    bool m_changed = false;
};

} // namespace Zantor
