#pragma once
// Rasterises a polygon (a fill object's outline, or a stroke drawn as its outline) into the 16-bit stroke
// mask by the even-odd rule, at pixel centres or with four sub-rows a pixel; positions in 32.32 fixed point.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVOffscreen;
class ZTVOffscreenAccessor;

class ZTDrawVectorFill {
public:
    virtual ~ZTDrawVectorFill();

    void SetTarget(const std::shared_ptr<ZTVOffscreen>& image, const SRect& limit);
    void SetAntiAlias(int32_t flag) { m_antiAlias = flag; }
    void SetPolygon(const std::vector<SPointD>& points) { m_polygon = points; }
    void Fill();

private:
    struct SEdge {
        int64_t top;
        int64_t bottom;
        int64_t slope;
        int64_t x;
        int64_t nextX;
        int64_t lowerX;
    };
    struct SCrossing {
        int64_t x;
        int32_t row;
    };

    // The bounding rectangle of the polygon, in pixels.
    SRect BuildEdges();
    // Begins the edges that start above the row at that row, without stepping through the rows between.
    void SkipTo(int32_t first);
    void StepEdges(int32_t first, int32_t last);
    void FillSpans(ZTVOffscreenAccessor& accessor, int32_t left, int32_t right);
    void FillSpansAA(ZTVOffscreenAccessor& accessor, int32_t left, int32_t right);

    std::vector<SPointD> m_polygon;
    std::shared_ptr<ZTVOffscreen> m_target;
    SRect m_limit{0, 0, 0, 0};
    int32_t m_antiAlias = 0;
    std::vector<SEdge> m_edges;
    std::vector<SCrossing> m_crossings;
    // Edges whose rows have begun, in order of x, and the first edge not yet begun.
    std::vector<SEdge> m_active;
    size_t m_nextEdge = 0;
};

} // namespace Zantor
