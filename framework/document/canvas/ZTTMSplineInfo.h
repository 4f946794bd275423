#pragma once
// The smooth map of a mesh-warped image: a tensor-product quadratic uniform B-spline over the grid of
// control points surrounded by one ring of points extrapolated from it, from source pixels to target
// pixels; and the source cut into tiles, each with the target rectangle its warped pixels can reach.
#include <cstdint>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

// Twelve int32: the pixel-boundary columns and rows (relative to the source's corner, both inclusive)
// whose warped positions are sampled, the same as the tile's source rectangle, and the target bounds.
struct STMSplineTile {
    int32_t ScanLeft = 0, ScanRight = 0, ScanTop = 0, ScanBottom = 0;
    SRect Tile{0, 0, 0, 0};
    SRect Bounds{0, 0, 0, 0};
};
static_assert(sizeof(STMSplineTile) == 48, "twelve words");

class ZTTMSplineInfo {
public:
    ZTTMSplineInfo() { Reset(); }
    virtual ~ZTTMSplineInfo() = default;

    void Reset();
    // Exactly the stored inputs (no tolerance).
    bool IsSame(int32_t columns, int32_t rows, const SRect& source, const std::vector<SPointD>& points) const;
    // 1 ready (at once when the inputs are those of the last valid set-up), 0 refused: fewer than 2 x 2
    // points, an empty source or a point count other than columns x rows. A refusal leaves it reset.
    int32_t Setup(int32_t columns, int32_t rows, const SRect& source, const std::vector<SPointD>& points,
                  bool buildTiles);
    // The target position of a source position. Outside the grid the nearest cell's polynomial goes on.
    SPointD Evaluate(double x, double y) const;

    static int32_t BuildGhostRing(std::vector<SPointD>& extended, const std::vector<SPointD>& points, int32_t columns,
                                  int32_t rows);
    // (u, v) in grid units; the cell index is held inside the net.
    static SPointD EvaluateQuadraticSpline(double u, double v, int32_t extColumns, int32_t extRows,
                                           const std::vector<SPointD>& extended);
    // Boundary columns ScanLeft..ScanRight of the tile at grid row v into output (which must hold them).
    void EvaluateSplineRow(const STMSplineTile& tile, double v, SPointD* output) const;
    int32_t BuildTiles(double step);
    void ComputeTileBounds(STMSplineTile& tile) const;

    SRect Source{0, 0, 0, 0};
    int32_t Columns = 0, Rows = 0;
    std::vector<SPointD> ControlPoints;
    int32_t Valid = 0;
    int32_t ExtColumns = 0, ExtRows = 0;
    std::vector<SPointD> ExtendedPoints;
    int32_t TilesAcross = 0, TilesDown = 0;
    std::vector<STMSplineTile> Tiles;
    double GridPerPixelX = 0.0, GridPerPixelY = 0.0;

private:
    // The net folded along one row, reused by each row's evaluation (the spline belongs to one caller).
    mutable std::vector<SPointD> m_rowLine;
};

} // namespace Zantor
