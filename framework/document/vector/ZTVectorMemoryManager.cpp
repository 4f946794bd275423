/*
 * Hands out the pools from which a layer's vector objects and their points are taken, building
 * each pool the first time it is asked for. Callers see pools of the base element type, while the
 * getter fixes the concrete class inside.
 */
#include "framework/document/vector/ZTVectorMemoryManager.h"

#include "framework/document/vector/ZTVectorBalloon.h"
#include "framework/document/vector/ZTVectorBezierCurve.h"
#include "framework/document/vector/ZTVectorCubicBezierCurve.h"
#include "framework/document/vector/ZTVectorFill.h"
#include "framework/document/vector/ZTVectorRuler.h"
#include "framework/document/vector/ZTVectorSplineCurve.h"
#include "framework/document/vector/ZTVectorStroke.h"

namespace Zantor {

namespace {

// T is the class the pool builds, Element the base it is handed out as. startCount counts only on
// the call that makes the pool.
template <class T, class Element>
ZTVectorPoolOf<Element>* Lazy(std::unique_ptr<ZTVectorPoolOf<Element>>& pool, int32_t startCount) {
    if (!pool) pool = std::make_unique<ZTVectorPool<T, Element>>(startCount);
    return pool.get();
}

} // namespace

ZTVectorMemoryManager::ZTVectorMemoryManager() = default;

// Object pools go before point pools: an object's point list gives its points back to their pool
// when it is destroyed, so that pool must still exist.
ZTVectorMemoryManager::~ZTVectorMemoryManager() {
    m_rulers.reset();
    m_balloons.reset();
    m_fills.reset();
    m_strokes.reset();
    m_splineCurves.reset();
    m_cubicBezierCurves.reset();
    m_bezierCurves.reset();
    m_curves.reset();
}

ZTVectorCurvePool* ZTVectorMemoryManager::GetCurvePool() { return Lazy<ZTVectorCurve>(m_curves, kCurveStart); }
ZTVectorCurvePool* ZTVectorMemoryManager::GetBezierCurvePool() {
    return Lazy<ZTVectorBezierCurve>(m_bezierCurves, kBezierCurveStart);
}
ZTVectorCurvePool* ZTVectorMemoryManager::GetCubicBezierCurvePool() {
    return Lazy<ZTVectorCubicBezierCurve>(m_cubicBezierCurves, kCubicBezierCurveStart);
}
ZTVectorCurvePool* ZTVectorMemoryManager::GetSplineCurvePool() {
    return Lazy<ZTVectorSplineCurve>(m_splineCurves, kSplineCurveStart);
}
ZTVectorObjectPool* ZTVectorMemoryManager::GetStrokePool() { return Lazy<ZTVectorStroke>(m_strokes, kStrokeStart); }
ZTVectorObjectPool* ZTVectorMemoryManager::GetFillPool() { return Lazy<ZTVectorFill>(m_fills, kFillStart); }
ZTVectorObjectPool* ZTVectorMemoryManager::GetBalloonPool() { return Lazy<ZTVectorBalloon>(m_balloons, kBalloonStart); }
ZTVectorObjectPool* ZTVectorMemoryManager::GetRulerPool() { return Lazy<ZTVectorRuler>(m_rulers, kRulerStart); }

// The first matching bit wins, so flags 0x60 give the Bezier pool, not the cubic one.
ZTVectorCurvePool* ZTVectorMemoryManager::GetPointPoolFor(uint32_t flags) {
    if (flags & ZTVectorObject::kBezier) return GetBezierCurvePool();
    if (flags & ZTVectorObject::kCubicBezier) return GetCubicBezierCurvePool();
    if (flags & ZTVectorObject::kSpline) return GetSplineCurvePool();
    return GetCurvePool();
}

} // namespace Zantor
