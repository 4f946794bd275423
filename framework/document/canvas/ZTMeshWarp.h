#pragma once
// The mesh warp of an image-material layer: every source pixel's quadrilateral, pushed through the
// spline map, is rasterised into the destination block by block, adding its value weighted by the area
// it covers; each block's sums are then divided by their weights. Forward splatting copes with folds
// and strong compression without inverting the spline.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTTMSplineInfo;
class ZTVOffscreen;

// 1 processed, 0 refused: different layouts or depths, a refused spline, a failed lock. Points are the
// control grid in destination pixels; nothing outside destRect is written. smooth: 1/64-pixel coverage
// and partly covered alpha-only pixels blended with what they held; else whole-pixel coverage.
int32_t WarpMeshImage(ZTTMSplineInfo& spline, const std::shared_ptr<ZTVOffscreen>& source, const SRect& sourceRect,
                      const std::shared_ptr<ZTVOffscreen>& destination, const std::vector<SPointD>& points,
                      const SRect& destRect, int32_t columns, int32_t rows, bool smooth);

// One edge of a pixel's quadrilateral (with its x step per unit of y, taken once) and the half-open row
// range [lo, hi) it answers for. An edge whose ends differ in y by less than 0.00001 is flat.
struct SMeshEdge {
    SPointD a, b;
    double slope;
    bool flat;
};
SMeshEdge MakeMeshEdge(const SPointD& a, const SPointD& b);
struct SMeshEdgeRange {
    double lo, hi;
};
// The span of the scan line y across the quadrilateral's four edges: 2 found, 1 one edge (an empty
// span at it), 0 none.
int32_t ScanQuadRow(const SMeshEdge edges[4], const SMeshEdgeRange ranges[4], double y, double& left, double& right);

} // namespace Zantor
