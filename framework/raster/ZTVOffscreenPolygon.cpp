#include "framework/raster/ZTVOffscreenPolygon.h"

#include <algorithm>
#include <climits>
#include <map>

#include "framework/raster/ZTLineWalk.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"

namespace Zantor {

namespace {

struct Edge {
    int32_t x;       // at the upper end
    int32_t top;     // upper y
    int32_t bottom;  // lower y, exclusive
    int64_t dx;      // lower x minus upper x
    // The crossing at a row of the edge, from the upper end in one step.
    double At(int32_t y) const { return double(x) + double(int64_t(y) - top) * double(dx) / double(int64_t(bottom) - top); }
};

struct Span {
    int32_t left, right;  // inclusive
};

bool Inside(const SRect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

int32_t RoundHalfAway(double x) { return int32_t(x >= 0 ? x + 0.50000001 : x - 0.50000001); }

// The spans of a polygon row by row, limited as the fill draws them: calls span(row, left, right) for each
// pair of crossings and each horizontal edge (right may fall below left when the span lies outside the
// limit), and row(row) once for every scanned row inside the limit. Answers the rows the edges cover:
// the smallest upper y and the largest lower y (both INT_MAX / INT_MIN without such edges).
template <class SpanFn, class RowFn>
std::pair<int32_t, int32_t> ScanPolygon(const std::vector<SPoint>& points, const SRect& limit, int32_t height,
                                        int32_t width, int32_t excludeRight, SpanFn span, RowFn row) {
    std::vector<Edge> edges;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const SPoint a = points[i], b = points[(i + 1) % n];
        if (a.y == b.y) continue;
        const SPoint& upper = a.y < b.y ? a : b;
        const SPoint& lower = a.y < b.y ? b : a;
        edges.push_back({upper.x, upper.y, lower.y, int64_t(lower.x) - upper.x});
    }
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
    int32_t first = INT_MAX, last = INT_MIN;
    for (const Edge& e : edges) {
        first = std::min(first, e.top);
        last = std::max(last, e.bottom);
    }
    const auto limited = [&](int32_t y, int32_t left, int32_t right) {
        left = std::max(left, limit.left);
        right = std::min(right, limit.right - 1);
        if (excludeRight == 1) --right;
        span(y, left, right);
    };
    std::vector<double> active;
    // Rows above the limit draw nothing: the scan starts at the first row it needs.
    for (int32_t y = std::max(first, limit.top); !edges.empty() && y < limit.bottom; ++y) {
        active.clear();
        for (const Edge& e : edges) {
            if (e.top > y || y >= e.bottom) continue;
            const double x = e.At(y);
            active.insert(std::upper_bound(active.begin(), active.end(), x), x);
        }
        if (active.empty()) break;
        row(y);
        // Crossings far outside round to an int; held just outside the limit, they limit the same.
        const auto near = [&](double x) {
            return RoundHalfAway(std::clamp(x, double(limit.left) - 2.0, double(limit.right) + 2.0));
        };
        for (size_t i = 0; i + 1 < active.size(); i += 2) limited(y, near(active[i]), near(active[i + 1]));
    }
    for (size_t i = 0; i < n; ++i) {
        const SPoint a = points[i], b = points[(i + 1) % n];
        if (a.y != b.y || a.y < 0 || a.y >= height || a.y < limit.top || a.y >= limit.bottom) continue;
        row(a.y);
        limited(a.y, std::max(0, std::min(a.x, b.x)), std::min(width - 1, std::max(a.x, b.x)));
    }
    return {first, last};
}

// Opens the accessor over the limit (the image bounds when none); false when refused.
bool Open(ZTVOffscreenAccessor& accessor, ZTVOffscreen* image, const SRect* limit, SRect& area) {
    area = limit ? *limit : image->GetBounds();
    return accessor.Lock(1, area) == 1;
}

} // namespace

void DrawPixelLine(ZTVOffscreenAccessor& accessor, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   const SVPaint& paint, const SRect& limit) {
    const bool color = accessor.GetChannelImageCount() == 4;
    const int32_t bytes = accessor.GetChannelBytes();
    const uint32_t alpha = paint.alpha ? ChannelAtDepth(*paint.alpha, bytes) : ChannelMaximum(bytes);
    ZTVOffscreenCursor& cursor = accessor.GetCursor();
    WalkLineWithin(x0, y0, x1, y1, limit, [&](int32_t x, int32_t y) {
        if (!Inside(limit, x, y) || !accessor.PixelAddress(x, y)) return;
        if (!color)
            ZTVOffscreenPixelWriter::SetAlpha(cursor, alpha);
        else if (paint.alpha)
            ZTVOffscreenPixelWriter::BlendPixelColor(cursor, paint.color, *paint.alpha);
        else
            ZTVOffscreenPixelWriter::SetPixelColor(cursor, paint.color);
    });
}

void ClearPixelLine(ZTVOffscreenAccessor& accessor, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    const SRect& limit) {
    WalkLineWithin(x0, y0, x1, y1, limit, [&](int32_t x, int32_t y) {
        if (Inside(limit, x, y) && accessor.PixelAddress(x, y)) ZTVOffscreenPixelWriter::SetAlpha(accessor.GetCursor(), 0);
    });
}

int32_t FillPolygon(ZTVOffscreen* image, const std::vector<SPoint>& points, const SVPaint& paint, const SRect* limit,
                    int32_t excludeRight) {
    if (!image || points.empty()) return 0;
    ZTVOffscreenAccessor accessor(image);
    SRect area;
    if (!Open(accessor, image, limit, area)) return 0;
    ScanPolygon(
        points, area, image->GetHeight(), image->GetWidth(), excludeRight,
        [&](int32_t y, int32_t left, int32_t right) {
            if (right >= left) DrawPixelLine(accessor, left, y, right, y, paint, area);
        },
        [](int32_t) {});
    return 1;
}

int32_t ClearPolygon(ZTVOffscreen* image, const std::vector<SPoint>& points, const SRect* limit,
                     int32_t excludeRight, int32_t inside) {
    if (!image || points.empty()) return 0;
    ZTVOffscreenAccessor accessor(image);
    SRect area;
    if (!Open(accessor, image, limit, area)) return 0;
    if (inside) {
        ScanPolygon(
            points, area, image->GetHeight(), image->GetWidth(), excludeRight,
            [&](int32_t y, int32_t left, int32_t right) {
                if (right >= left) ClearPixelLine(accessor, left, y, right, y, area);
            },
            [](int32_t) {});
        return 1;
    }
    // Outside: on each row only what lies outside every span of that row is cleared, so a row that
    // crosses the polygon several times keeps all its spans.
    std::map<int32_t, std::vector<Span>> rows;
    auto [first, last] = ScanPolygon(
        points, area, image->GetHeight(), image->GetWidth(), excludeRight,
        [&](int32_t y, int32_t left, int32_t right) {
            if (right >= left) rows[y].push_back({left, right});
        },
        [&](int32_t y) { rows[y]; });
    const int32_t width = image->GetWidth();
    for (auto& [y, spans] : rows) {
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
        int32_t next = 0;  // first pixel not yet known to be kept or cleared
        for (const Span& s : spans) {
            if (s.left > next) ClearPixelLine(accessor, next, y, s.left - 1, y, area);
            next = std::max(next, s.right + 1);
        }
        if (next < width) ClearPixelLine(accessor, next, y, width - 1, y, area);
    }
    accessor.Unlock();
    if (first > last) {
        // Only horizontal edges: the polygon covers the rows of its points.
        for (const SPoint& p : points) {
            first = std::min(first, p.y);
            last = std::max(last, p.y + 1);
        }
    }
    ZTVOffscreen::ClearRect(image, SRect{0, 0, width, first});
    ZTVOffscreen::ClearRect(image, SRect{0, last, width, image->GetHeight()});
    return 1;
}

void ErasePenLine(ZTVOffscreenAccessor& accessor, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const SRect& limit,
                  int32_t penLeft, int32_t penTop, int32_t penRight, int32_t penBottom) {
    SRect box{std::min(x0, x1) - penLeft, std::min(y0, y1) - penTop, std::max(x0, x1) + 1 + penRight,
              std::max(y0, y1) + 1 + penBottom};
    if (!box.Intersect(limit)) return;
    const int32_t alphaStride = accessor.GetAlphaPixelBytes(), alphaRow = accessor.GetAlphaRowBytes();
    // Only the pixels whose pen meets the limit.
    const SRect reach{limit.left - penRight, limit.top - penBottom, limit.right + penLeft, limit.bottom + penTop};
    WalkLineWithin(x0, y0, x1, y1, reach, [&](int32_t x, int32_t y) {
        SRect pen{x - penLeft, y - penTop, x + penRight + 1, y + penBottom + 1};
        if (!pen.Intersect(limit)) return;
        ZTVBlockGetter getter(accessor, pen, 1);
        SRect piece;
        while (getter.NextBlock(piece)) {
            if (!accessor.PixelAddress(piece.left, piece.top)) continue;
            // Every channel size: the alpha values of a row lie back to back.
            uint8_t* row = accessor.AlphaAddress();
            for (int32_t j = piece.top; j < piece.bottom; ++j, row += alphaRow)
                std::fill(row, row + size_t(piece.right - piece.left) * size_t(alphaStride), uint8_t(0));
        }
    });
}

std::vector<SRect> SubtractRect(const SRect& inner, const SRect& outer) {
    std::vector<SRect> bands;
    if (inner.left < outer.left || inner.right > outer.right || inner.top < outer.top || inner.bottom > outer.bottom)
        return bands;
    for (const SRect& r : {SRect{outer.left, outer.top, outer.right, inner.top},
                           SRect{outer.left, inner.top, inner.left, inner.bottom},
                           SRect{inner.right, inner.top, outer.right, inner.bottom},
                           SRect{outer.left, inner.bottom, outer.right, outer.bottom}})
        if (!r.IsEmpty()) bands.push_back(r);
    return bands;
}

} // namespace Zantor
