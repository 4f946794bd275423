#pragma once
// A spray brush's fixed particle layout: offsets from the dab centre, measured in spray sizes, and
// stored as a row of "BrushFixedSpray".
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;

class ZTBrushFixedSpray : public ZTElement {
public:
    ~ZTBrushFixedSpray() override;

    static std::shared_ptr<ZTBrushFixedSpray> Create(const std::shared_ptr<ZTElement>& owner);
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    void WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next);
    // Null if the table lacks that row; next is then left untouched.
    static std::shared_ptr<ZTBrushFixedSpray> ReadRecord(ZTDB& db, ZTDBTable& table,
                                                         const std::shared_ptr<ZTElementScheme>& scheme,
                                                         const std::shared_ptr<ZTElement>& owner, uint32_t mainId,
                                                         uint32_t& next);
    static std::shared_ptr<ZTBrushFixedSpray> CloneInto(const std::shared_ptr<ZTElement>& owner,
                                                        const ZTBrushFixedSpray& source, bool keepId);
    // Same number of points, every coordinate within 1e-8.
    bool Equals(const ZTBrushFixedSpray& other) const;
    void ClearChanged() { m_changes = 0; }

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

    void SetPoints(const std::vector<SPointD>& points);
    const std::vector<SPointD>& GetPoints() const { return m_points; }
    int32_t GetChangeCount() const { return m_changes; }

private:
    using ZTElement::ZTElement;

    std::weak_ptr<ZTBrushFixedSpray> m_self;
    std::vector<SPointD> m_points;
    int32_t m_changes = 0;
};

} // namespace Zantor
