#pragma once
// Seven of the special ruler kinds: parallel lines, curve-parallel, multi-curve, radial (emit), curve
// radial (curve emit), concentric circles and symmetry. Point-based kinds keep a centre and an unstored
// mark; curve-based kinds keep their guide curve, whose own mark field is their selection. Parallel
// rulers never move.
#include <cstdint>
#include <memory>
#include <span>

#include "framework/document/vector/ZTRulerFields.h"
#include "framework/document/vector/ZTSimplePointCurve.h"
#include "framework/document/vector/ZTSpecialRuler.h"

namespace Zantor {

// A ruler placed by a point: its "Snap", centre and mark.
class ZTPointRuler : public ZTSpecialRuler {
public:
    bool IsSelected() const override { return mark != 0; }
    void Translate(int32_t dx, int32_t dy) override;

    uint32_t snap = 0;
    int32_t mark = 0;
    double centerX = 0.0, centerY = 0.0;

protected:
    using ZTSpecialRuler::ZTSpecialRuler;
    // Every stored value of a point ruler is a member.
    void CopyFamily(const ZTPointRuler&) {}
    void QueueFamilyWrites(ZTDBTableRow&) {}
    void QueueFamilyReads(ZTDBTableRow&) {}
};

// A ruler along a guide curve: its "Snap", the curve stored as "PointData" and the "CurveKind" column,
// always written as NULL; a stored value read back becomes the curve's setting A.
class ZTCurveRuler : public ZTSpecialRuler {
public:
    bool IsSelected() const override { return curve && curve->mark != 0; }
    void Translate(int32_t dx, int32_t dy) override;

    uint32_t snap = 0;
    std::shared_ptr<ZTSimplePointCurve> curve = std::make_shared<ZTSimplePointCurve>();

protected:
    using ZTSpecialRuler::ZTSpecialRuler;
    void CopyFamily(const ZTCurveRuler& source);
    void QueueFamilyWrites(ZTDBTableRow& row);
    void QueueFamilyReads(ZTDBTableRow& row);
    void FinishRead(ZTDB& db, ZTDBTableRow& row) override;

    // Its columns in a kind's list, after "Snap" where the kind's table has them.
    static constexpr SRulerColumn kCurveKindColumn{"CurveKind", 1, 1};
    static constexpr SRulerColumn kPointDataColumn{"PointData", 4, 1};

private:
    std::shared_ptr<ZTData> m_readData;
    int32_t m_readKind = 1;
};

// What a kind has once it lists its columns (`Fields`, in its source file) and names its family as Base.
#define QV_RULER_KIND_OPERATIONS(Class)                                                                         \
public:                                                                                                         \
    static const char* const kTable;                                                                            \
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes) {                       \
        return DeclareRulerTable(schemes, kTable, RulerColumnsOf(Fields()));                                    \
    }                                                                                                           \
    static std::shared_ptr<Class> ReadRecord(ZTDB& db, ZTDBTable& table,                                        \
                                             const std::shared_ptr<ZTElementScheme>& scheme,                    \
                                             const std::shared_ptr<ZTElement>& owner, uint32_t index,           \
                                             uint32_t& next) {                                                  \
        return ReadAs<Class>(db, table, scheme, owner, index, next);                                            \
    }                                                                                                           \
    static std::shared_ptr<Class> Clone(const std::shared_ptr<ZTElement>& owner, const Class& source,           \
                                        bool keepIndex) {                                                       \
        return CloneAs<Class>(kTable, owner, source, keepIndex);                                                \
    }                                                                                                           \
    void CopyValuesFrom(const Class& source) {                                                                  \
        CopyRulerMembers(*this, source, Fields());                                                              \
        Base::CopyFamily(source);                                                                               \
    }                                                                                                           \
                                                                                                                \
protected:                                                                                                      \
    void QueueValues(ZTDBTableRow& row) override {                                                              \
        QueueRulerWrites(row, *this, Fields());                                                                 \
        Base::QueueFamilyWrites(row);                                                                           \
    }                                                                                                           \
    void QueueReads(ZTDBTableRow& row) override {                                                               \
        QueueRulerReads(row, *this, Fields());                                                                  \
        Base::QueueFamilyReads(row);                                                                            \
    }                                                                                                           \
                                                                                                                \
private:                                                                                                        \
    friend class ZTSpecialRuler;                                                                                \
    using Base::Base;                                                                                           \
    static std::span<const SRulerField<Class>> Fields();

class ZTRulerParallel : public ZTPointRuler {
    using Base = ZTPointRuler;
    QV_RULER_KIND_OPERATIONS(ZTRulerParallel)

public:
    // The manager never moves parallel rulers.
    void Translate(int32_t, int32_t) override {}
    double rotate = 0.0;
};

class ZTRulerEmit : public ZTPointRuler {
    using Base = ZTPointRuler;
    QV_RULER_KIND_OPERATIONS(ZTRulerEmit)
};

class ZTRulerConcentricCircle : public ZTPointRuler {
    using Base = ZTPointRuler;
    QV_RULER_KIND_OPERATIONS(ZTRulerConcentricCircle)

public:
    double radiusX = 0.0, radiusY = 0.0, rotate = 0.0;
};

class ZTRulerSymmetry : public ZTPointRuler {
    using Base = ZTPointRuler;
    QV_RULER_KIND_OPERATIONS(ZTRulerSymmetry)

public:
    int32_t lineNumber = 2;
    uint32_t lineSymmetry = 1;
    double rotate = -90.0;
};

class ZTRulerCurveParallel : public ZTCurveRuler {
    using Base = ZTCurveRuler;
    QV_RULER_KIND_OPERATIONS(ZTRulerCurveParallel)
};

class ZTRulerCurveEmit : public ZTCurveRuler {
    using Base = ZTCurveRuler;
    QV_RULER_KIND_OPERATIONS(ZTRulerCurveEmit)
};

class ZTRulerMultiCurve : public ZTCurveRuler {
    using Base = ZTCurveRuler;
    QV_RULER_KIND_OPERATIONS(ZTRulerMultiCurve)

public:
    // The curve and the centre move together.
    void Translate(int32_t dx, int32_t dy) override;
    double offsetAngle = 0.0, centerX = 0.0, centerY = 0.0;
};

} // namespace Zantor
