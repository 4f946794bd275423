#pragma once
// Two editing tools on vector objects. ZTVectorSmooth replaces each object of a layer by a spline object
// that starts with all of its points and loses them one by one while the spline through the rest stays
// within a tolerance of the source shape and the width values stay within a ratio. AddSplinePoints puts
// control points into a spline object at given places, inserting further points where the shape drifts
// from a reference copy, so that the shape changes by at most a tolerance.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVectorCurve;
class ZTVectorIntersect;
class ZTVectorManager;
class ZTVectorObject;

// A place on an object: the point whose segment holds it, the parameter there and the position.
struct SSplinePosition {
    ZTVectorCurve* segment = nullptr;
    double t = 0.0;
    SPointD point{0, 0};
};

class ZTVectorSmooth {
public:
    ZTVectorSmooth();
    virtual ~ZTVectorSmooth();
    ZTVectorSmooth(const ZTVectorSmooth&) = delete;
    ZTVectorSmooth& operator=(const ZTVectorSmooth&) = delete;

    // Restricts the work to the area when whole is 0.
    void SetArea(const std::shared_ptr<ZTVectorIntersect>& area) { m_area = area; }

    // Every object of the four lists; changed receives the old and new bounds of each smoothed one.
    void Smooth(ZTVectorManager& manager, int32_t strength, double tolerance, int32_t whole, int32_t smoothCorners,
                SRect& changed);
    // The source object (SetSource) is replaced by its smoothed copy.
    void SmoothObject(ZTVectorManager& manager, int32_t strength, int32_t keepJoins, int32_t refine);
    void SetSource(ZTVectorObject* source) { m_source = source; }
    void SetTolerance(double tolerance) { m_tolerance = tolerance; }
    ZTVectorObject* GetNewObject() const { return m_new; }

    // ---- Steps and tests ----
    bool Prepare(ZTVectorManager& manager, int32_t keepJoins);
    void ClearCorners();
    bool RemovePoints();
    void RemoveDoubledCorners();
    void MarkCorners();
    void TrimEnds(bool fromStart, double share);
    bool CanRemove(ZTVectorCurve* point) const;
    // mode 1: q's span to the point after its next as if the next were gone; 2 q's segment without its
    // previous point; 3 q's segment without the point after its next.
    bool FitsSource(const ZTVectorCurve& source, const ZTVectorCurve& q, int32_t mode, double nextWidth) const;
    static bool IsCorner(const SPointD& a, const SPointD& b, const SPointD& c, double distance, double unit);

private:
    bool IsEligible(const ZTVectorCurve& point) const;
    void RemovePoint(ZTVectorCurve* point);
    void WidthLimits(double width, double& lo, double& hi) const;
    // The halved copy of the source and the points mapped to it go.
    void DropReference(ZTVectorManager& manager);

    std::multimap<ZTVectorCurve*, ZTVectorCurve*> m_map;
    std::shared_ptr<ZTVectorIntersect> m_area;
    int32_t m_whole = 1;
    int32_t m_smoothCorners = 0;
    ZTVectorObject* m_new = nullptr;
    ZTVectorObject* m_source = nullptr;
    ZTVectorObject* m_reference = nullptr;
    double m_tolerance = 0.0;
    int32_t m_scaleByValue2 = 0;
    float m_widthRatio = 1.0f;
    float m_widthFloor = 0.0f;
    double m_segmentUnit = 1.0;
    int32_t m_endPointsOnly = 0;
};

// Only objects of the spline kind (0x80); each position takes the segment and t it lies on afterwards.
void AddSplinePoints(ZTVectorObject& object, std::vector<SSplinePosition>& positions, double tolerance,
                     bool markCorner);

} // namespace Zantor
