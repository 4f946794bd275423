#pragma once
// One effector curve as its control points, shared by the effectors of a document through its brush style
// manager and stored as a row of "BrushEffectorGraphData".
#include <cstdint>
#include <memory>

#include "framework/db/ZTElement.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;

class ZTBrushEffectorGraphData : public ZTElement {
public:
    static constexpr int32_t kMaxPoints = 16;

    // Unless detached, reports the element gone from its file; never throws, even while owners go away.
    ~ZTBrushEffectorGraphData() noexcept override;

    // A new element without points in the owner's file (no scheme and MainId 0 when there is none).
    static std::shared_ptr<ZTBrushEffectorGraphData> Create(const std::shared_ptr<ZTElement>& owner);
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    void WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next);
    // Null if the table lacks that row; next is then left untouched.
    static std::shared_ptr<ZTBrushEffectorGraphData> ReadRecord(ZTDB& db, ZTDBTable& table,
                                                                const std::shared_ptr<ZTElementScheme>& scheme,
                                                                const std::shared_ptr<ZTElement>& owner,
                                                                uint32_t mainId, uint32_t& next);
    static std::shared_ptr<ZTBrushEffectorGraphData> CloneInto(const std::shared_ptr<ZTElement>& owner,
                                                               const ZTBrushEffectorGraphData& source, bool keepId);
    // Same count, every coordinate within 1e-8.
    bool Equals(const ZTBrushEffectorGraphData& other) const;
    void ClearChanged() { m_changes = 0; }

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

    // (0, 0), (1, 1).
    void SetDefaultCurve1();
    // (0, 0), (0.5, 1), (0.8, 1), (1, 0.5).
    void SetDefaultCurve2();
    // At most kMaxPoints are kept, in increasing x.
    void SetPoints(const SPointD* points, int32_t count);
    double Evaluate(double x) const;
    bool IsNonDecreasing() const;
    void SetDetached() { m_detached = 1; }
    bool IsDetached() const { return m_detached != 0; }

    int32_t GetCount() const { return m_count; }
    const SPointD* GetPoints() const { return m_points; }
    int32_t GetChangeCount() const { return m_changes; }

    // The stored points: at most kMaxPoints of `count` records of `recordSize` bytes. A count below 0, a
    // record size below 16 or records beyond the blob throw ZTException code 1 before anything is read.
    void ParsePoints(int64_t count, int64_t recordSize, const ZTData& blob);

private:
    using ZTElement::ZTElement;
    static std::shared_ptr<ZTBrushEffectorGraphData> Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                                          const std::shared_ptr<ZTElement>& owner, uint32_t mainId);

    std::weak_ptr<ZTBrushEffectorGraphData> m_self;
    SPointD m_points[kMaxPoints] = {};
    int32_t m_count = 0;
    int32_t m_changes = 0;
    int32_t m_detached = 0;
};

} // namespace Zantor
