/*
 * Turns a grid of control points into a smooth surface, a uniform quadratic B-spline, that maps
 * source pixels to target positions. Setup comes first: it copies the mesh, surrounds it with a
 * ring of ghost points, works out the pixel-to-grid factors and, on request, cuts the source into
 * tiles with the target area each covers. Evaluation then picks a 3 x 3 block of the extended net
 * and blends it, for a single point or for a whole tile row. An unchanged Setup keeps the tables;
 * a refused one leaves them empty, and evaluation then gives default points.
 */
#include "framework/document/canvas/ZTTMSplineInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace Zantor {

namespace {

// The cell of grid position g (ghost-shifted by one), held inside a net of `extent` points. The floor
// is taken on integers: this runs for every pixel boundary of a warp.
int32_t SplineCell(double g, int32_t extent) {
    // Cell i blends extended points i to i + 2, so extent - 3 is the last that stays inside the
    // net. With 4 columns the extent is 6 and last is 3; g = 1.2 gives cell 1 and g = 3 gives cell
    // 3.
    const int32_t last = extent - 3;
    const double h = g + 0.5;
    if (!(h >= 0.0)) return 0;  // also NaN
    if (h >= double(last)) return last;
    return int32_t(h);  // non-negative: truncation is the floor
}

// The weights add up to 1 for any s, also outside 0 to 1, so positions beyond the net continue the
// border cell's curve. At a grid point s is 0.5 and they are 1/8, 3/4 and 1/8, so an inner control
// point attracts the surface but need not lie on it.
void SplineWeights(double s, double w[3]) {
    w[0] = s * s / 2 - s + 0.5;
    w[1] = s - s * s + 0.5;
    w[2] = s * s / 2;
}

// A ghost placed this way cancels the inner neighbour at the edge: edge 10 and inner 30 give -10,
// and the weights 1/8, 3/4, 1/8 then give -1.25 + 7.5 + 3.75 = 10, so along one axis the curve
// reaches the edge point.
SPointD Reflect(const SPointD& edge, const SPointD& inner) { return SPointD{2 * edge.x - inner.x, 2 * edge.y - inner.y}; }

} // namespace

void ZTTMSplineInfo::Reset() {
    Source = SRect{0, 0, 0, 0};
    Columns = Rows = Valid = ExtColumns = ExtRows = TilesAcross = TilesDown = 0;
    GridPerPixelX = GridPerPixelY = 0.0;
    ControlPoints.clear();
    ExtendedPoints.clear();
    Tiles.clear();
}

bool ZTTMSplineInfo::IsSame(int32_t columns, int32_t rows, const SRect& source, const std::vector<SPointD>& points) const {
    if (columns != Columns || rows != Rows || !(source == Source) || points.size() != ControlPoints.size()) return false;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].x != ControlPoints[i].x || points[i].y != ControlPoints[i].y) return false;
    return true;
}

int32_t ZTTMSplineInfo::Setup(int32_t columns, int32_t rows, const SRect& source, const std::vector<SPointD>& points,
                              bool buildTiles) {
    // buildTiles is not part of the comparison, so one object should serve only callers that want
    // the same choice.
    if (Valid == 1 && IsSame(columns, rows, source, points)) return 1;
    Valid = 0;
    // points must not be this object's own ControlPoints, which is cleared here before points is
    // read.
    Reset();
    const int64_t width = int64_t(source.right) - source.left, height = int64_t(source.bottom) - source.top;
    if (columns < 2 || rows < 2 || width <= 0 || height <= 0 || int64_t(points.size()) != int64_t(columns) * rows)
        return 0;
    try {
        Columns = columns;
        Rows = rows;
        Source = source;
        ControlPoints = points;
        ExtColumns = columns + 2;
        ExtRows = rows + 2;
        if (!BuildGhostRing(ExtendedPoints, ControlPoints, columns, rows)) {
            Reset();
            return 0;
        }
        // The width spans columns - 1 grid steps: 4 columns over 300 pixels give 0.01, so pixel
        // 150 is at 1.5. BuildTiles reads both factors, so they are set before it.
        GridPerPixelX = double(columns - 1) / double(width);
        GridPerPixelY = double(rows - 1) / double(height);
        if (buildTiles && !BuildTiles(std::min((columns - 1) * 0.125, 0.5))) {
            Reset();
            return 0;
        }
    } catch (const std::bad_alloc&) {
        // A mesh too large to hold draws nothing, as a refused one does.
        Reset();
        return 0;
    }
    Valid = 1;
    return 1;
}

int32_t ZTTMSplineInfo::BuildGhostRing(std::vector<SPointD>& extended, const std::vector<SPointD>& points,
                                       int32_t columns, int32_t rows) {
    if (columns < 2 || rows < 2 || int64_t(points.size()) < int64_t(columns) * rows) return 0;
    const int32_t ec = columns + 2, er = rows + 2;
    if (extended.size() != size_t(ec) * size_t(er)) extended.resize(size_t(ec) * size_t(er));
    auto P = [&](int32_t c, int32_t r) -> const SPointD& { return points[size_t(c) + size_t(r) * size_t(columns)]; };
    auto E = [&](int32_t c, int32_t r) -> SPointD& { return extended[size_t(c) + size_t(r) * size_t(ec)]; };
    const int32_t C = columns, R = rows;
    for (int32_t r = 0; r < R; ++r)
        for (int32_t c = 0; c < C; ++c) E(c + 1, r + 1) = P(c, r);
    for (int32_t c = 0; c < C; ++c) {
        E(c + 1, 0) = Reflect(P(c, 0), P(c, 1));
        E(c + 1, R + 1) = Reflect(P(c, R - 1), P(c, R - 2));
    }
    for (int32_t r = 0; r < R; ++r) {
        E(0, r + 1) = Reflect(P(0, r), P(1, r));
        E(C + 1, r + 1) = Reflect(P(C - 1, r), P(C - 2, r));
    }
    // Corner ghosts reflect diagonally. Every ghost reads a neighbour one step inward, which is
    // why a grid needs two points each way.
    E(0, 0) = Reflect(P(0, 0), P(1, 1));
    E(C + 1, 0) = Reflect(P(C - 1, 0), P(C - 2, 1));
    E(0, R + 1) = Reflect(P(0, R - 1), P(1, R - 2));
    E(C + 1, R + 1) = Reflect(P(C - 1, R - 1), P(C - 2, R - 2));
    return 1;
}

SPointD ZTTMSplineInfo::EvaluateQuadraticSpline(double u, double v, int32_t extColumns, int32_t extRows,
                                                const std::vector<SPointD>& extended) {
    if (extColumns < 3 || extRows < 3 || extended.size() < size_t(extColumns) * size_t(extRows)) return SPointD{};
    const int32_t i = SplineCell(u, extColumns), j = SplineCell(v, extRows);
    double wu[3], wv[3];
    SplineWeights(u + 0.5 - i, wu);
    SplineWeights(v + 0.5 - j, wv);
    SPointD out{0, 0};
    for (int32_t b = 0; b < 3; ++b) {
        const SPointD* row = extended.data() + size_t(j + b) * size_t(extColumns) + size_t(i);
        for (int32_t a = 0; a < 3; ++a) {
            const double w = wu[a] * wv[b];
            out.x += w * row[a].x;
            out.y += w * row[a].y;
        }
    }
    return out;
}

SPointD ZTTMSplineInfo::Evaluate(double x, double y) const {
    // x and y are in the frame of Source, so its corner is taken off; EvaluateSplineRow instead
    // counts x from that corner already and takes v in grid units.
    return EvaluateQuadraticSpline((x - Source.left) * GridPerPixelX, (y - Source.top) * GridPerPixelY, ExtColumns,
                                   ExtRows, ExtendedPoints);
}

// output needs ScanRight - ScanLeft + 1 entries, both ends included, also when the tables are
// empty.
void ZTTMSplineInfo::EvaluateSplineRow(const STMSplineTile& tile, double v, SPointD* output) const {
    if (ExtColumns < 3 || ExtRows < 3 || ExtendedPoints.size() < size_t(ExtColumns) * size_t(ExtRows)) {
        for (int32_t x = tile.ScanLeft; x <= tile.ScanRight; ++x) *output++ = SPointD{};
        return;
    }
    // The row's weights are the same for every column: the net is first folded down the row into one
    // line of points, then each position blends three of them.
    const int32_t j = SplineCell(v, ExtRows);
    double wv[3];
    SplineWeights(v + 0.5 - j, wv);
    m_rowLine.resize(size_t(ExtColumns));
    for (int32_t c = 0; c < ExtColumns; ++c) {
        SPointD sum{0, 0};
        for (int32_t b = 0; b < 3; ++b) {
            const SPointD& e = ExtendedPoints[size_t(j + b) * size_t(ExtColumns) + size_t(c)];
            sum.x += wv[b] * e.x;
            sum.y += wv[b] * e.y;
        }
        m_rowLine[size_t(c)] = sum;
    }
    for (int32_t x = tile.ScanLeft; x <= tile.ScanRight; ++x) {
        const double u = x * GridPerPixelX;
        const int32_t i = SplineCell(u, ExtColumns);
        double wu[3];
        SplineWeights(u + 0.5 - i, wu);
        const SPointD* line = m_rowLine.data() + i;
        *output++ = SPointD{wu[0] * line[0].x + wu[1] * line[1].x + wu[2] * line[2].x,
                            wu[0] * line[0].y + wu[1] * line[1].y + wu[2] * line[2].y};
    }
}

int32_t ZTTMSplineInfo::BuildTiles(double step) {
    const double W = double(int64_t(Source.right) - Source.left), H = double(int64_t(Source.bottom) - Source.top);
    const double cx = Columns - 1, cy = Rows - 1;
    if (!(W > 0) || !(H > 0) || !(cx > 0) || !(cy > 0) || !(GridPerPixelX > 0) || !(GridPerPixelY > 0)) return 0;
    const double e = std::min(step, cx * 0.5);
    // A tile spans at least one pixel and otherwise a fixed grid step: 4 columns over 300 pixels
    // use 0.375, which makes 8 tiles across, the first from 0 to 38.
    const double mx = std::max(GridPerPixelX, e), my = std::max(GridPerPixelY, e);
    const double across = std::ceil(cx / mx), down = std::ceil(cy / my);
    if (!(across * down <= double(std::numeric_limits<int32_t>::max()))) return 0;
    TilesAcross = int32_t(across);
    TilesDown = int32_t(down);
    Tiles.assign(size_t(TilesAcross) * size_t(TilesDown), STMSplineTile{});
    for (int32_t i = 0; i < TilesDown; ++i) {
        const double y0 = std::ceil(i * my / GridPerPixelY);
        if (y0 > H) continue;
        // The last tile may end past the source: 3 rows over 200 pixels at step 0.375 make 6 tiles
        // down, the last ending at 225, where the border cell's curve goes on.
        const double y1 = std::ceil((i + 1) * my / GridPerPixelY);
        for (int32_t k = 0; k < TilesAcross; ++k) {
            const double x0 = std::ceil(k * mx / GridPerPixelX);
            if (x0 > W) continue;
            const double x1 = std::ceil((k + 1) * mx / GridPerPixelX);
            STMSplineTile& tile = Tiles[size_t(i) * size_t(TilesAcross) + size_t(k)];
            tile.ScanLeft = int32_t(x0);
            tile.ScanRight = int32_t(x1);
            tile.ScanTop = int32_t(y0);
            tile.ScanBottom = int32_t(y1);
            tile.Tile = SRect{tile.ScanLeft, tile.ScanTop, tile.ScanRight, tile.ScanBottom};
            ComputeTileBounds(tile);
        }
    }
    return 1;
}

// Samples every pixel boundary of the tile, both ends included, so neighbouring tiles share a line
// of samples. Tile is in source pixels from Source's corner, while Bounds is in the control
// points' coordinates, rounded outward.
void ZTTMSplineInfo::ComputeTileBounds(STMSplineTile& tile) const {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    std::vector<SPointD> row(size_t(std::max(0, tile.ScanRight - tile.ScanLeft + 1)));
    for (int32_t y = tile.ScanTop; y <= tile.ScanBottom && !row.empty(); ++y) {
        EvaluateSplineRow(tile, y * GridPerPixelY, row.data());
        for (const SPointD& p : row) {
            if (!any) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                any = true;
                continue;
            }
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    if (!any) {
        tile.Bounds = SRect{0, 0, 0, 0};
        return;
    }
    // Far-off points cannot widen an int rectangle past what it holds.
    auto clampInt = [](double v) { return std::isnan(v) ? 0 : int32_t(std::clamp(v, -2147483648.0, 2147483647.0)); };
    tile.Bounds = SRect{clampInt(std::floor(minX)), clampInt(std::floor(minY)), clampInt(std::ceil(maxX)),
                        clampInt(std::ceil(maxY))};
}

} // namespace Zantor
