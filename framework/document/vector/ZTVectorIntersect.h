#pragma once
// The area of a vector editing operation: a mask image placed on the layer (a layer point (x, y) lies on
// mask pixel (floor(x) - offset x, floor(y) - offset y)), with point, segment and object tests, and the
// searches for the places where a stroke crosses the area's edge or other strokes. Without an area every
// test answers inside.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVOffscreen;
class ZTVOffscreenAccessor;
class ZTVectorCurve;
class ZTVectorManager;
class ZTVectorObject;

// One place where an object is to be divided.
struct SCutPoint {
    // 0 entering (before the cut is outside), 1 leaving, 2 a crossing with another stroke.
    int32_t side = 0;
    int32_t hasLine = 0;
    // The segment runs from this point to the next one; t is the place on it.
    ZTVectorCurve* segment = nullptr;
    double t = 0.0;
    SPointD point{0, 0};
    // Two points of the boundary line through the cut; (0, 0) without one.
    SPointD lineA{0, 0};
    SPointD lineB{0, 0};
};

// A short segment standing for the end region of another stroke.
struct SEndRay {
    SPointD from{0, 0};
    SPointD to{0, 0};
    SRect bounds{0, 0, 0, 0};
    int32_t atStart = 0;
};

class ZTVectorIntersect {
public:
    // Sample counts that grow with length stop here per segment.
    static constexpr int64_t kMaxSamples = int64_t(1) << 20;

    ZTVectorIntersect();
    virtual ~ZTVectorIntersect();
    ZTVectorIntersect(const ZTVectorIntersect&) = delete;
    ZTVectorIntersect& operator=(const ZTVectorIntersect&) = delete;

    // limit is in mask pixels.
    void SetMask(const std::shared_ptr<ZTVOffscreen>& mask, int32_t offsetX, int32_t offsetY, const SRect& limit);
    int32_t IsAreaSet() const { return m_areaSet; }
    const SRect& GetAreaRect() const { return m_area; }
    int32_t IsPointInside(const SPointD& point) const;
    // all = 1: whether everything lies inside; 0: whether anything does.
    int32_t IsSegmentInside(const ZTVectorCurve& segment, int32_t all) const;
    int32_t IsObjectInside(const ZTVectorObject& object, int32_t all) const;

    // Crossings of the area's edge; state (1 inside) runs on from call to call.
    bool FindSegmentCrossings(ZTVectorCurve& segment, int32_t withLine, int32_t& state,
                              std::vector<SCutPoint>& cuts) const;
    bool FindAreaCrossings(const ZTVectorObject& object, int32_t withLine, int32_t& state,
                           std::vector<SCutPoint>& cuts) const;
    // Crossings with the strokes, fills and balloons of other layers (offsets move their objects into
    // the object's space), and with one other object.
    bool FindLayerIntersections(const ZTVectorObject& object, int32_t withLine,
                                const std::vector<std::shared_ptr<ZTVectorManager>>& managers,
                                const std::vector<std::pair<int32_t, int32_t>>& offsets,
                                std::vector<SCutPoint>& cuts) const;
    bool FindObjectIntersections(const ZTVectorObject& object, const ZTVectorObject& other, double dx, double dy,
                                 int32_t withLine, std::vector<SCutPoint>& cuts) const;
    // Two points of the mask's edge on either side of a crossing between an inside and an outside point.
    void TraceMaskBoundary(const SPointD& inside, const SPointD& outside, int32_t steps, SPointD& a, SPointD& b) const;
    void RectBoundaryLine(const SPointD& point, double half, SPointD& a, SPointD& b) const;

private:
    bool IsPixelSet(int64_t x, int64_t y) const;
    int32_t IsMaskPixelInside(const SPointD& point) const;

    std::shared_ptr<ZTVOffscreen> m_mask;
    std::unique_ptr<ZTVOffscreenAccessor> m_accessor;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    SRect m_area{0, 0, 0, 0};
    std::vector<SPointD> m_polygon;
    int32_t m_useMask = 0;
    int32_t m_areaSet = 0;
    int32_t m_usePolygon = 0;
};

// A sample count from a length: floored with the 1e-8 tolerance, saturated and capped.
int32_t CappedSampleCount(double samples);

} // namespace Zantor
