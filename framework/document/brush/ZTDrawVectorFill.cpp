/*
 * Turns a closed polygon into coverage in a 16-bit mask, one band of blocks at a time. Fill has
 * BuildEdges make an edge list sorted by first row, lets SkipTo jump to the first row to draw,
 * then has StepEdges walk the active edges down each band and pairs their crossings into spans.
 * The active list, the next-edge index and the crossings carry over between these calls, so they
 * must run in that order with bands taken from top to bottom. With anti-aliasing, rows in the edge
 * data are quarter-pixel sub-rows.
 */
#include "framework/document/brush/ZTDrawVectorFill.h"

#include <algorithm>
#include <cmath>

#include "framework/document/brush/BrushFixedPoint.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

constexpr double kFixedOne = 4294967296.0;
// Outline points come from documents; beyond these no pixel is near, and the fixed-point sums stay in 64 bits.
constexpr double kMaxCoordinate = 1073741824.0;

double Bounded(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

// With anti-aliasing y and row count sub-rows, four to a pixel, while x stays in pixels.
struct SVertex {
    double x;
    double y;
    int64_t fixedX;
    // Four sub-rows a pixel reach past 32 bits at the far coordinates.
    int64_t row;
};

} // namespace

ZTDrawVectorFill::~ZTDrawVectorFill() = default;

void ZTDrawVectorFill::SetTarget(const std::shared_ptr<ZTVOffscreen>& image, const SRect& limit) {
    m_target = image;
    m_limit = limit;
}

SRect ZTDrawVectorFill::BuildEdges() {
    m_edges.clear();
    m_active.clear();
    m_nextEdge = 0;
    // The offsets turn rounding into a pixel-centre test. Without anti-aliasing y = 0.5 gives
    // ceil(-0.001) = 0, so row 0, whose centre is at 0.5, belongs to the edge, while y = 0.502
    // gives row 1. The odd 0.001 decides points that lie exactly on a centre or border the same
    // way each time.
    const double sx = m_antiAlias ? -0.001 : 0.499;
    const double sy = m_antiAlias ? -0.001 : -0.501;
    std::vector<SVertex> v;
    v.reserve(m_polygon.size());
    for (const auto& p : m_polygon) {
        SVertex q;
        q.x = Bounded(p.x) + sx;
        q.y = Bounded(p.y) + sy;
        if (m_antiAlias) q.y *= 4;
        q.row = int64_t(std::ceil(q.y));
        q.fixedX = BrushRoundToInt64(q.x * kFixedOne);
        v.push_back(q);
    }
    const int64_t limitTop = m_antiAlias ? int64_t(m_limit.top) * 4 : m_limit.top;
    const int64_t limitBottom = m_antiAlias ? int64_t(m_limit.bottom) * 4 : m_limit.bottom;
    auto add = [&](const SVertex& a, const SVertex& b) {
        // An edge between two equal rows crosses no row centre. Leaving it out also keeps the
        // division below from zero, since different rows mean different y.
        if (a.row == b.row) return;
        const SVertex& u = a.row < b.row ? a : b;
        const SVertex& l = a.row < b.row ? b : a;
        const double slope = (l.x - u.x) / (l.y - u.y);
        SEdge e;
        e.top = u.row;
        e.bottom = l.row;
        e.slope = BrushRoundToInt64(slope * kFixedOne);
        // The vertex rarely lies on a row, so x is moved along the slope from the vertex's y to
        // the first row at or below it.
        e.x = u.fixedX + BrushRoundToInt64(slope * (double(u.row) - u.y) * kFixedOne);
        e.nextX = e.top + 1 < e.bottom ? e.x + e.slope : l.fixedX;
        e.lowerX = l.fixedX;
        // Edges wholly above or below the limit give no crossing in the rows drawn and can go.
        // Edges to its left or right must stay, because the even-odd pairing counts their
        // crossings.
        if ((e.bottom >= limitTop - 1 || e.top >= limitTop - 1) && (limitBottom >= e.top || limitBottom >= e.bottom))
            m_edges.push_back(e);
    };
    const size_t n = v.size();
    // The edge from the last point to the first closes the outline. This needs at least one point,
    // which Fill checks before calling.
    add(v[n - 1], v[0]);
    for (size_t i = 0; i + 1 < n; ++i) add(v[i], v[i + 1]);
    // Active edges are taken in order of their first row; the crossings do not depend on this order.
    std::sort(m_edges.begin(), m_edges.end(), [](const SEdge& a, const SEdge& b) { return a.top < b.top; });

    int64_t minX = INT64_MAX, maxX = INT64_MIN;
    int64_t minRow = INT64_MAX, maxRow = INT64_MIN;
    for (const auto& q : v) {
        minX = std::min(minX, q.fixedX >> 32);
        maxX = std::max(maxX, q.fixedX >> 32);
        minRow = std::min(minRow, q.row);
        maxRow = std::max(maxRow, q.row);
    }
    SRect r;
    r.left = int32_t(minX);
    r.right = int32_t(maxX + 2);
    if (m_antiAlias) {
        r.top = int32_t(minRow >> 2);
        r.bottom = int32_t((maxRow >> 2) + 2);
    } else {
        r.top = int32_t(minRow);
        r.bottom = int32_t(maxRow + 1);
    }
    return r;
}

void ZTDrawVectorFill::SkipTo(int32_t first) {
    const int64_t d = m_antiAlias ? int64_t(first) * 4 : first;
    for (; m_nextEdge < m_edges.size() && m_edges[m_nextEdge].top < d; ++m_nextEdge) {
        SEdge e = m_edges[m_nextEdge];
        // An edge covers rows top to bottom - 1, so one that ends at or before the first row drawn
        // is passed over for good.
        if (e.bottom <= d) continue;
        // The x that stepping row by row reaches, taken in one step: the same bits as the sums, in 64 bits.
        const uint64_t k = uint64_t(d - e.top);
        // With top = 2 and d = 10, k is 8 and x moves by eight slopes at once. Unsigned arithmetic
        // lets the product wrap without undefined behaviour.
        const uint64_t at = uint64_t(e.x) + k * uint64_t(e.slope);
        e.nextX = d + 1 < e.bottom ? int64_t(at + uint64_t(e.slope)) : e.lowerX;
        e.x = int64_t(at);
        m_active.push_back(e);
    }
}

void ZTDrawVectorFill::StepEdges(int32_t first, int32_t last) {
    // The crossings hold the current band alone, so its spans must be filled before the next call.
    m_crossings.clear();
    const int32_t a = m_antiAlias ? first * 4 : first;
    const int32_t b = m_antiAlias ? last * 4 : last;
    for (int32_t d = a; d < b; ++d) {
        while (m_nextEdge < m_edges.size() && m_edges[m_nextEdge].top <= d) m_active.push_back(m_edges[m_nextEdge++]);
        size_t kept = 0;
        for (size_t i = 0; i < m_active.size(); ++i)
            if (d < m_active[i].bottom) m_active[kept++] = m_active[i];
        m_active.resize(kept);
        // Kept in order of x from row to row: the order changes little, so an insertion sort is cheap.
        for (size_t i = 1; i < kept; ++i) {
            if (m_active[i - 1].x <= m_active[i].x) continue;
            const SEdge e = m_active[i];
            size_t j = i;
            for (; j > 0 && m_active[j - 1].x > e.x; --j) m_active[j] = m_active[j - 1];
            m_active[j] = e;
        }
        for (size_t i = 0; i < kept; ++i) {
            SEdge& e = m_active[i];
            // Crossings go out row by row and, within a row, from left to right. The span fillers
            // rely on this when they take neighbours as pairs.
            m_crossings.push_back(SCrossing{e.x, d});
            e.x = e.nextX;
            e.nextX = d < e.bottom - 2 ? e.nextX + e.slope : e.lowerX;
        }
    }
}

void ZTDrawVectorFill::FillSpans(ZTVOffscreenAccessor& accessor, int32_t left, int32_t right) {
    const size_t n = m_crossings.size();
    for (size_t i = 0; i < n;) {
        // A crossing without a partner in its own row is passed over rather than paired with one
        // from the next row.
        if (i + 1 >= n || m_crossings[i + 1].row != m_crossings[i].row) {
            ++i;
            continue;
        }
        // The left crossing is the first pixel filled and the right one the first pixel not
        // filled, so two spans that meet neither overlap nor leave a gap.
        const int64_t from = std::max<int64_t>(m_crossings[i].x >> 32, left);
        const int64_t to = std::min<int64_t>(m_crossings[i + 1].x >> 32, right);
        const int32_t row = m_crossings[i].row;
        i += 2;
        // A span never crosses a block border.
        const int64_t wide = accessor.GetBlockWidth();
        for (int64_t x = from; x < to;) {
            const int64_t end = std::min(to, (x / wide + 1) * wide);
            if (accessor.PixelAddress(int32_t(x), row)) std::fill_n(reinterpret_cast<uint16_t*>(accessor.AlphaAddress()), end - x, uint16_t(0x8000));
            x = end;
        }
    }
}

void ZTDrawVectorFill::FillSpansAA(ZTVOffscreenAccessor& accessor, int32_t left, int32_t right) {
    const size_t count = m_crossings.size();
    for (size_t i = 0; i < count;) {
        if (i + 1 >= count || m_crossings[i + 1].row != m_crossings[i].row) {
            ++i;
            continue;
        }
        int64_t n = m_crossings[i].x >> 32;
        uint32_t e = uint32_t(m_crossings[i].x & 0xFFFFFFFF);
        int64_t r = m_crossings[i + 1].x >> 32;
        uint32_t f = uint32_t(m_crossings[i + 1].x & 0xFFFFFFFF);
        const int32_t row = m_crossings[i].row >> 2;
        i += 2;
        // Spans that do not touch this block are skipped. One that ends exactly on the left
        // border, with no fraction left over, has no pixel here.
        if (!(n < right && (r > left || (r == left && f != 0)))) continue;
        if (n < left || (n == left && e == 0)) {
            n = left;
            e = 0;
        }
        // A span cut at the right border ends with fraction 0, so the partial last pixel below is
        // not written past the block.
        if (r >= right) {
            r = right;
            f = 0;
        }
        if (!accessor.PixelAddress(int32_t(n), row)) continue;
        auto* p = reinterpret_cast<uint16_t*>(accessor.AlphaAddress());
        // Coverage is added to what the mask holds, from other sub-rows or an earlier Fill, and
        // stops at full, 0x8000.
        auto add = [](uint16_t& v, uint32_t amount) { v = uint16_t(std::min<uint32_t>(v + amount, 0x8000)); };
        if (n < r) {
            // A full pixel in one sub-row is worth 8192, and four make 0x8000. A span starting at
            // x = 2.25 covers three quarters of pixel 2 and adds 6144. Fraction 0 has its own case
            // because 2^32 would be cut to 0 by the 32-bit cast.
            add(p[0], e == 0 ? 8192u : uint32_t((uint64_t(1) << 32) - e) >> 19);
            for (int64_t x = n + 1; x < r; ++x) add(p[x - n], 8192);
            if (f != 0) add(p[r - n], f >> 19);
        } else if (n == r && e < f) {
            add(p[0], (f - e) >> 19);
        }
    }
}

void ZTDrawVectorFill::Fill() {
    if (m_polygon.empty() || !m_target) return;
    const SRect bounds = BuildEdges();
    SRect area = bounds;
    if (!area.Intersect(m_limit)) {
        m_edges.clear();
        return;
    }
    SkipTo(area.top);
    ZTVOffscreenAccessor accessor(m_target.get());
    if (accessor.Lock(1, area)) {
        ZTVBlockGetter blocks(accessor, 1);
        SRect piece;
        int32_t prepared = area.top;
        while (blocks.NextBlock(piece)) {
            // Blocks side by side share one band: the first steps the edges, the others reuse its
            // crossings. The anti-aliased filler runs for each block since it writes through one
            // pointer along a row and adds, so a pixel must be visited once per span.
            if (piece.bottom > prepared) {
                StepEdges(piece.top, piece.bottom);
                prepared = piece.bottom;
                // Without anti-aliasing the band is filled at once, its spans cut at the block borders.
                if (!m_antiAlias) FillSpans(accessor, area.left, area.right);
            }
            if (m_antiAlias) FillSpansAA(accessor, piece.left, piece.right);
        }
    }
    m_edges.clear();
    m_active.clear();
    m_crossings.clear();
}

} // namespace Zantor
