#pragma once
// The pools of one layer's vector data: four point kinds and four object kinds, each made on first
// request and kept until the memory manager goes, which returns all their blocks at once.
#include <memory>

#include "framework/document/vector/ZTVectorPool.h"

namespace Zantor {

class ZTVectorCurve;
class ZTVectorBezierCurve;
class ZTVectorCubicBezierCurve;
class ZTVectorSplineCurve;
class ZTVectorObject;
class ZTVectorStroke;
class ZTVectorFill;
class ZTVectorBalloon;
class ZTVectorRuler;

class ZTVectorMemoryManager {
public:
    // Elements in the first block of each pool.
    static constexpr int32_t kCurveStart = 32;
    static constexpr int32_t kBezierCurveStart = 256;
    static constexpr int32_t kCubicBezierCurveStart = 32;
    static constexpr int32_t kSplineCurveStart = 256;
    static constexpr int32_t kStrokeStart = 64;
    static constexpr int32_t kFillStart = 8;
    static constexpr int32_t kBalloonStart = 8;
    static constexpr int32_t kRulerStart = 8;

    ZTVectorMemoryManager();
    virtual ~ZTVectorMemoryManager();
    ZTVectorMemoryManager(const ZTVectorMemoryManager&) = delete;
    ZTVectorMemoryManager& operator=(const ZTVectorMemoryManager&) = delete;

    ZTVectorCurvePool* GetCurvePool();
    ZTVectorCurvePool* GetBezierCurvePool();
    ZTVectorCurvePool* GetCubicBezierCurvePool();
    ZTVectorCurvePool* GetSplineCurvePool();
    ZTVectorObjectPool* GetStrokePool();
    ZTVectorObjectPool* GetFillPool();
    ZTVectorObjectPool* GetBalloonPool();
    ZTVectorObjectPool* GetRulerPool();
    // By the point-kind bits of object flags: 0x20, then 0x40, then 0x80, else plain points.
    ZTVectorCurvePool* GetPointPoolFor(uint32_t objectFlags);

private:
    std::unique_ptr<ZTVectorCurvePool> m_curves;
    std::unique_ptr<ZTVectorCurvePool> m_bezierCurves;
    std::unique_ptr<ZTVectorCurvePool> m_cubicBezierCurves;
    std::unique_ptr<ZTVectorCurvePool> m_splineCurves;
    std::unique_ptr<ZTVectorObjectPool> m_strokes;
    std::unique_ptr<ZTVectorObjectPool> m_fills;
    std::unique_ptr<ZTVectorObjectPool> m_balloons;
    std::unique_ptr<ZTVectorObjectPool> m_rulers;
};

} // namespace Zantor
