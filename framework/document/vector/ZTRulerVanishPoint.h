#pragma once
// A vanishing point of a perspective ruler with the points of its guide lines, stored as a row of
// "RulerVanishPoint" chained from the ruler's "FirstVanishIndex"; the guide-line points travel in the
// "Guide" blob, one big-endian (x, y) record of "GuideDataSize" bytes each.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/document/vector/ZTSpecialRuler.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

struct SVanishGuidePoint {
    double x = 0.0;
    double y = 0.0;
    // Run-time only.
    int32_t state = 0;
};

// The points of a "Guide" blob of `number` records of `size` bytes. A record shorter than 16 bytes or
// records beyond the blob throw ZTException code 1 before anything is allocated.
std::vector<SVanishGuidePoint> ReadVanishGuideBlob(const ZTData& blob, int32_t number, int32_t size);
std::shared_ptr<ZTData> WriteVanishGuideBlob(const std::vector<SVanishGuidePoint>& points);

class ZTRulerVanishPoint : public ZTSpecialRuler {
public:
    static constexpr uint32_t kFlagLocked = 0x20;
    static const char* const kTable;
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    static std::shared_ptr<ZTRulerVanishPoint> ReadRecord(ZTDB& db, ZTDBTable& table,
                                                          const std::shared_ptr<ZTElementScheme>& scheme,
                                                          const std::shared_ptr<ZTElement>& owner, uint32_t index,
                                                          uint32_t& next) {
        return ReadAs<ZTRulerVanishPoint>(db, table, scheme, owner, index, next);
    }
    static std::shared_ptr<ZTRulerVanishPoint> Clone(const std::shared_ptr<ZTElement>& owner,
                                                     const ZTRulerVanishPoint& source, bool keepIndex) {
        return CloneAs<ZTRulerVanishPoint>(kTable, owner, source, keepIndex);
    }
    void CopyValuesFrom(const ZTRulerVanishPoint& source);

    // The point and every guide-line point move.
    void Translate(double dx, double dy);
    void Translate(int32_t dx, int32_t dy) override { Translate(double(dx), double(dy)); }
    bool IsSelected() const override { return false; }
    // Its own flag decides, whatever its layer's lock.
    int32_t IsLocked() override { return (flag & kFlagLocked) != 0 ? 1 : 0; }

    std::vector<SVanishGuidePoint> guides;
    uint32_t flag = 0x10;
    double x = 0.0, y = 0.0;
    double parallelAngle = 0.0;

protected:
    void QueueValues(ZTDBTableRow& row) override;
    void QueueReads(ZTDBTableRow& row) override;
    void FinishRead(ZTDB& db, ZTDBTableRow& row) override;

private:
    friend class ZTSpecialRuler;
    using ZTSpecialRuler::ZTSpecialRuler;

    int32_t m_readNumber = 0;
    int32_t m_readSize = 16;
    std::shared_ptr<ZTData> m_readGuide;
};

} // namespace Zantor
