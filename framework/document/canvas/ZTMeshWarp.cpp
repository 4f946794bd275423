/*
 * Warps an image by pushing source pixels forward through a spline mesh onto the destination.
 * WarpMeshImage sets up the spline, then handles the destination block by block: SelectSplatter
 * picks the pixel format, RunBlock sends the tiles that touch the block through SplatTile, and
 * StoreBlock writes the result. SplatTile turns a source pixel into a quadrilateral, which
 * SplatPlain or SplatSmooth scans into coverage-weighted sums. Those sums are shared by all blocks
 * of a call, so they must be cleared before a block's tiles are splatted and stored only after the
 * last of them.
 */
#include "framework/document/canvas/ZTMeshWarp.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/document/canvas/ZTTMSplineInfo.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVPixelReader.h"

namespace Zantor {

namespace {
// Edges whose ends differ by less than this in y count as horizontal; dividing by such a height
// would give a huge or infinite slope.
constexpr double kFlatEdge = 0.00001;
} // namespace

// The slope is x per unit of y, so a row's crossing is a.x + slope * (y - a.y). From (2, 0) to (6,
// 8) the slope is 0.5, and at y = 3 the crossing is 3.5.
SMeshEdge MakeMeshEdge(const SPointD& a, const SPointD& b) {
    const bool flat = std::fabs(a.y - b.y) < kFlatEdge;
    return SMeshEdge{a, b, flat ? 0.0 : (b.x - a.x) / (b.y - a.y), flat};
}

// Takes the x span at y from the first two edges, in index order, whose range holds y, and returns
// how many it found. With 0 found, left and right are not written, so callers must test the result
// before using them.
int32_t ScanQuadRow(const SMeshEdge edges[4], const SMeshEdgeRange ranges[4], double y, double& left, double& right) {
    int32_t found = 0;
    for (int32_t e = 0; e < 4 && found < 2; ++e) {
        // The range is half-open: where one edge's range ends and the next begins, the row belongs
        // to the second only.
        if (!(ranges[e].lo <= y && y < ranges[e].hi)) continue;
        const SPointD& a = edges[e].a;
        const SPointD& b = edges[e].b;
        double lo, hi;
        // A flat edge has no single crossing, so it gives its whole x extent.
        if (edges[e].flat) {
            lo = std::min(a.x, b.x);
            hi = std::max(a.x, b.x);
        } else {
            lo = hi = a.x + edges[e].slope * (y - a.y);
        }
        if (found == 0) {
            left = lo;
            right = hi;
        } else {
            left = std::min(left, lo);
            right = std::max(right, hi);
        }
        ++found;
    }
    return found;
}

namespace {

constexpr int32_t kSub = 8;             // smooth mode: 1/8-pixel spans on 8 sub-rows
constexpr uint32_t kFullCover = 64;     // kSub x kSub

// The per-block sums. Weights and sums are wide enough for any fold: a pixel under many source pixels
// cannot wrap them.
struct SMeshAccumulators {
    std::vector<int64_t> color;
    std::vector<int64_t> alpha;
    std::vector<uint64_t> weight;
    std::vector<SPointD> rowA, rowB;
    // Assigning resets the values but keeps the capacity gained from earlier blocks. The two point
    // rows need no reset because SplatTile fills them before reading them.
    void Clear(size_t pixels, int32_t channels) {
        color.assign(pixels * size_t(channels), 0);
        alpha.assign(pixels, 0);
        weight.assign(pixels, 0);
    }
};

// The destination block under work: its rectangle, the part inside destRect, and its planes.
struct SMeshBlock {
    SRect rect;
    SRect live;  // rect inside destRect
    uint8_t* alpha;
    uint8_t* color;
    int32_t alphaRow, colorRow, alphaPixel, colorPixel;
    int32_t width() const { return rect.right - rect.left; }
};

// Rounds towards minus infinity where plain division truncates towards zero: FloorDiv(-1, 8) is
// -((1 + 7) / 8) = -1, not 0. Sub-pixel positions left of or above the origin need this to land in
// the right pixel. b must be positive.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Floor and ceiling on integers, held inside +-4e15 for points far away (NaN gives 0): they run for
// every sub-row of every source pixel.
int64_t FloorClamped(double v) {
    if (!(v > -4.0e15)) return std::isnan(v) ? 0 : int64_t(-4.0e15);
    if (v >= 4.0e15) return int64_t(4.0e15);
    const int64_t t = int64_t(v);
    // The cast truncates towards zero, so a negative fraction must step down: -1.5 casts to -1,
    // which is above v, and gives -2.
    return double(t) > v ? t - 1 : t;
}
int64_t CeilClamped(double v) {
    if (!(v > -4.0e15)) return std::isnan(v) ? 0 : int64_t(-4.0e15);
    if (v >= 4.0e15) return int64_t(4.0e15);
    const int64_t t = int64_t(v);
    return double(t) < v ? t + 1 : t;
}

void SetRanges(const SMeshEdge edges[4], SMeshEdgeRange ranges[4]) {
    for (int32_t e = 0; e < 4; ++e) {
        const double lo = std::min(edges[e].a.y, edges[e].b.y), hi = std::max(edges[e].a.y, edges[e].b.y);
        ranges[e] = SMeshEdgeRange{double(FloorClamped(lo + 0.5)), double(FloorClamped(hi + 0.5))};
    }
}

// C is the number of bytes per channel and V the number of colour channels. With V = 0 only alpha
// is gathered and written.
template <int C, int V>
struct SMeshSplatter {
    static constexpr bool kAlphaOnly = V == 0;

    ZTTMSplineInfo& spline;
    ZTVPixelReader& reader;
    SRect readable;  // source pixels the accessor holds
    const SMeshBlock& block;
    SMeshAccumulators& sums;
    bool smooth;
    uint32_t defaultValue;

    // The source pixel's alpha and colour; false when it gives nothing.
    bool Read(int32_t x, int32_t y, uint32_t& a, uint32_t value[4]) {
        if (x < readable.left || x >= readable.right || y < readable.top || y >= readable.bottom) return false;
        const uint8_t *pa, *pc;
        const bool has = reader.At(x, y, pa, pc);
        if constexpr (kAlphaOnly) {
            // In an alpha-only image a missing block stands for the source's initial alpha, so it
            // still contributes.
            a = has ? ReadChannelValue(pa, C) : defaultValue;
            return true;
        } else {
            if (!has) return false;  // an absent colour block reads as transparent
            a = ReadChannelValue(pa, C);
            // Leaving out fully transparent pixels keeps their colour from entering the average
            // where they would land.
            if (a == 0) return false;
            for (int32_t k = 0; k < V; ++k) value[k] = ReadChannelValue(pc + k * C, C);
            return true;
        }
    }

    // c is the coverage: 1 in plain mode, up to kSub for a span in smooth mode. Colour is weighted
    // by coverage and not by alpha. The index is unchecked and counts from block.rect, so callers
    // must clip x and r to block.live first.
    void Add(int64_t x, int64_t r, uint32_t c, uint32_t a, const uint32_t value[4]) {
        const size_t i = size_t(r - block.rect.top) * size_t(block.width()) + size_t(x - block.rect.left);
        sums.alpha[i] += int64_t(c) * a;
        for (int32_t k = 0; k < V; ++k) sums.color[i * V + size_t(k)] += int64_t(c) * value[k];
        sums.weight[i] += c;
    }

    // The rows of the block and destRect the quadrilateral touches.
    bool Rows(const SPointD q[4], int64_t& r0, int64_t& r1) const {
        double minY = q[0].y, maxY = q[0].y;
        for (int32_t k = 1; k < 4; ++k) minY = std::min(minY, q[k].y), maxY = std::max(maxY, q[k].y);
        r0 = std::max<int64_t>(FloorClamped(minY), block.live.top);
        r1 = std::min<int64_t>(CeilClamped(maxY), block.live.bottom);
        return r0 < r1;
    }

    void SplatPlain(const SPointD q[4], uint32_t a, const uint32_t value[4]) {
        int64_t r0, r1;
        if (!Rows(q, r0, r1)) return;
        // Top and bottom run left to right and both sides run downwards. Neighbouring source
        // pixels therefore build their common edge from the same points in the same order and get
        // identical crossings; reversing one edge could let rounding open gaps or overlaps between
        // them.
        const SMeshEdge edges[4] = {MakeMeshEdge(q[0], q[1]), MakeMeshEdge(q[1], q[2]), MakeMeshEdge(q[3], q[2]),
                                    MakeMeshEdge(q[0], q[3])};
        SMeshEdgeRange ranges[4];
        SetRanges(edges, ranges);
        for (int64_t r = r0; r < r1; ++r) {
            double left, right;
            if (ScanQuadRow(edges, ranges, double(r) + 0.5, left, right) == 0) continue;
            // A pixel counts when its centre lies in the span: left 2.3 and right 5.6 give x0 = 2
            // and x1 = 6, so pixels 2 to 5 are added.
            const int64_t x0 = std::max<int64_t>(FloorClamped(left + 0.5), block.live.left);
            const int64_t x1 = std::min<int64_t>(FloorClamped(right + 0.5), block.live.right);
            for (int64_t x = x0; x < x1; ++x) Add(x, r, 1, a, value);
        }
    }

    // Works like SplatPlain on coordinates scaled by kSub, adding span lengths instead of whole
    // pixels. A pixel fully inside the quadrilateral collects 8 units on each of 8 sub-rows, which
    // makes kFullCover.
    void SplatSmooth(const SPointD q[4], uint32_t a, const uint32_t value[4]) {
        int64_t r0, r1;
        if (!Rows(q, r0, r1)) return;
        SPointD s[4];
        for (int32_t k = 0; k < 4; ++k) s[k] = SPointD{q[k].x * kSub, q[k].y * kSub};
        const SMeshEdge edges[4] = {MakeMeshEdge(s[0], s[1]), MakeMeshEdge(s[1], s[2]), MakeMeshEdge(s[3], s[2]),
                                    MakeMeshEdge(s[0], s[3])};
        SMeshEdgeRange ranges[4];
        SetRanges(edges, ranges);
        // Only the sub-rows some edge answers for can meet the quadrilateral.
        double lo = ranges[0].lo, hi = ranges[0].hi;
        for (int32_t e = 1; e < 4; ++e) lo = std::min(lo, ranges[e].lo), hi = std::max(hi, ranges[e].hi);
        // The limits r0 * kSub and r1 * kSub keep the row computed below inside block.live, as Add
        // requires.
        const int64_t first = std::max<int64_t>(r0 * kSub, FloorClamped(lo)), stop = std::min<int64_t>(r1 * kSub, CeilClamped(hi));
        for (int64_t sub = first; sub < stop; ++sub) {
            const int64_t r = FloorDiv(sub, kSub);
            double left, right;
            if (ScanQuadRow(edges, ranges, double(sub) + 0.5, left, right) == 0) continue;
            int64_t L = FloorClamped(left + 0.5);
            const int64_t R = FloorClamped(right + 0.5);
            // Spans left of the block are skipped whole; pixels right of it end the walk.
            L = std::max<int64_t>(L, int64_t(block.live.left) * kSub);
            while (L < R) {
                const int64_t x = FloorDiv(L, kSub);
                if (x >= block.live.right) break;
                // E is the next pixel boundary or the end of the span. A span from 13 to 30 is cut
                // into 13-16, 16-24 and 24-30, adding 3, 8 and 6 units to pixels 1, 2 and 3.
                const int64_t E = std::min<int64_t>(FloorDiv(L + kSub, kSub) * kSub, R);
                Add(x, r, uint32_t(E - L), a, value);
                L = E;
            }
        }
    }

    void SplatTile(const STMSplineTile& tile) {
        const int32_t W = tile.ScanRight - tile.ScanLeft, H = tile.ScanBottom - tile.ScanTop;
        if (H <= 0 || W <= 0) return;
        // W pixels side by side have W + 1 corner points per row. The buffers only grow, so later
        // tiles reuse them.
        const size_t need = size_t(W) + 1;
        if (sums.rowA.size() < need) sums.rowA.resize(need);
        if (sums.rowB.size() < need) sums.rowB.resize(need);
        SPointD* top = sums.rowA.data();
        SPointD* bottom = sums.rowB.data();
        spline.EvaluateSplineRow(tile, tile.ScanTop * spline.GridPerPixelY, top);
        for (int32_t i = 0; i < H; ++i) {
            spline.EvaluateSplineRow(tile, (tile.ScanTop + i + 1) * spline.GridPerPixelY, bottom);
            const int32_t sy = spline.Source.top + tile.ScanTop + i;
            for (int32_t j = 0; j < W; ++j) {
                uint32_t a = 0, value[4] = {0, 0, 0, 0};
                if (!Read(spline.Source.left + tile.ScanLeft + j, sy, a, value)) continue;
                const SPointD q[4] = {top[j], top[j + 1], bottom[j + 1], bottom[j]};
                smooth ? SplatSmooth(q, a, value) : SplatPlain(q, a, value);
            }
            // The lower corners of this row are the upper corners of the next, so each row of
            // points is evaluated once per pass and vertical neighbours share exactly the same
            // points.
            std::swap(top, bottom);
        }
    }

    // Turns the sums into pixels, inside block.live only. It needs the complete sums of the block,
    // since it divides by the final weight.
    void StoreBlock() {
        const uint64_t MAX = FullChannel(C);
        const int32_t w = block.width();
        for (int32_t y = block.live.top; y < block.live.bottom; ++y) {
            uint8_t* pa = block.alpha + size_t(y - block.rect.top) * size_t(block.alphaRow);
            uint8_t* pc = block.color + size_t(y - block.rect.top) * size_t(block.colorRow);
            for (int32_t x = block.live.left; x < block.live.right; ++x) {
                const size_t i = size_t(y - block.rect.top) * size_t(w) + size_t(x - block.rect.left);
                uint8_t* da = pa + size_t(x - block.rect.left) * size_t(block.alphaPixel);
                uint8_t* dc = pc + size_t(x - block.rect.left) * size_t(block.colorPixel);
                const uint64_t weight = sums.weight[i];
                const int64_t A = sums.alpha[i];
                if constexpr (kAlphaOnly) {
                    // Uncovered units keep the existing alpha. With weight 16, source alpha 200
                    // and existing alpha 40 the result is (3200 + 48 * 40) / 64 = 80. Above
                    // kFullCover the mesh folds over itself, and the contributions are averaged
                    // instead.
                    if (smooth) {
                        uint64_t alpha;
                        if (weight <= kFullCover)
                            alpha = (uint64_t(A) + (kFullCover - weight) * ReadChannelValue(da, C)) / kFullCover;
                        else
                            alpha = uint64_t(A) / weight;
                        WriteChannelValue(da, C, uint32_t(std::min(alpha, MAX)));
                    } else if (weight > 0) {
                        WriteChannelValue(da, C, uint32_t(std::min(uint64_t(A) / weight, MAX)));
                    }
                } else {
                    // Pixels that nothing reached keep their old colour and alpha; the others are
                    // replaced, not blended.
                    if (weight == 0 || (smooth && A <= 0)) continue;
                    for (int32_t k = 0; k < V; ++k)
                        WriteChannelValue(dc + k * C, C, uint32_t(std::min(uint64_t(sums.color[i * V + size_t(k)]) / weight, MAX)));
                    // Colour is divided by the weight actually collected, but alpha by full
                    // coverage, so partly covered edges turn transparent without darkening. Weight
                    // 16 with colour 200 and alpha 240 stores colour 200 and alpha 3840 / 64 = 60.
                    // In plain mode the alphas of overlapping source pixels add up until the
                    // clamp.
                    const uint64_t alpha = smooth ? uint64_t(A) / kFullCover : uint64_t(A);
                    WriteChannelValue(da, C, uint32_t(std::min(alpha, MAX)));
                }
            }
        }
    }
};

// Right and bottom are exclusive, so rectangles that merely touch do not overlap.
bool Overlaps(const SRect& a, const SRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// All tiles are summed before the single store, because several tiles may contribute to the same
// pixel.
template <int C, int V>
void RunBlock(ZTTMSplineInfo& spline, ZTVPixelReader& reader, const SRect& readable, const SMeshBlock& block,
              SMeshAccumulators& sums, bool smooth, uint32_t defaultValue, const SRect& destRect) {
    SMeshSplatter<C, V> splatter{spline, reader, readable, block, sums, smooth, defaultValue};
    for (const STMSplineTile& tile : spline.Tiles)
        if (Overlaps(tile.Bounds, block.rect) && Overlaps(tile.Bounds, destRect)) splatter.SplatTile(tile);
    splatter.StoreBlock();
}

// Turns the run-time channel count into a template argument; a count other than 0, 1, 3 or 4
// writes nothing.
template <int C>
void SelectSplatter(int32_t v, ZTTMSplineInfo& spline, ZTVPixelReader& reader, const SRect& readable,
                         const SMeshBlock& block, SMeshAccumulators& sums, bool smooth, uint32_t defaultValue,
                         const SRect& destRect) {
    switch (v) {
    case 0: RunBlock<C, 0>(spline, reader, readable, block, sums, smooth, defaultValue, destRect); break;
    case 1: RunBlock<C, 1>(spline, reader, readable, block, sums, smooth, defaultValue, destRect); break;
    case 3: RunBlock<C, 3>(spline, reader, readable, block, sums, smooth, defaultValue, destRect); break;
    case 4: RunBlock<C, 4>(spline, reader, readable, block, sums, smooth, defaultValue, destRect); break;
    default: break;
    }
}

// The lowest of the three bits that is set wins; 0 leads to the alpha-only path.
int32_t ChannelsOfOrder(int32_t order) {
    if (order & 0x10) return 1;
    if (order & 0x20) return 3;
    if (order & 0x40) return 4;
    return 0;
}

} // namespace

// Returns 0 when the images are missing or differ in format, or when setup, locking or allocation
// fails. It returns 1 otherwise, also when there was nothing to draw.
int32_t WarpMeshImage(ZTTMSplineInfo& spline, const std::shared_ptr<ZTVOffscreen>& source, const SRect& sourceRect,
                      const std::shared_ptr<ZTVOffscreen>& destination, const std::vector<SPointD>& points,
                      const SRect& destRect, int32_t columns, int32_t rows, bool smooth) {
    if (!source || !destination || source->GetChannelDepth() != destination->GetChannelDepth() ||
        source->GetChannelOrder() != destination->GetChannelOrder())
        return 0;
    const int32_t order = destination->GetChannelOrder(), depth = destination->GetChannelDepth();
    const bool hasAlpha = (order & 1) != 0;
    const int32_t v = ChannelsOfOrder(order);
    const uint32_t defaultValue = source->GetInitAlpha();
    if (!spline.Setup(columns, rows, sourceRect, points, true)) return 0;
    if (depth != 1 && depth != 2) return 1;  // no sums are kept for other depths
    SRect area = destRect;
    if (!area.Intersect(destination->GetBounds())) return 1;
    SMeshAccumulators sums;
    ZTVBlockGetter getter(destination.get(), area, 1);
    SRect q;
    while (getter.NextBlock(q)) {
        if (!Overlaps(q, destRect)) continue;
        // The sums and addresses cover the whole aligned block, while q, narrowed to destRect
        // below, limits what is written.
        const SRect whole = ZTVOffscreen::BlockAlignedRect(q);
        ZTVOffscreenAccessor da(destination.get()), sa(source.get());
        if (da.Lock(1, q) != 1 || sa.Lock(0, sourceRect) != 1) return 0;
        // StoreBlock counts its offsets from whole.left and whole.top, so the accessor must be
        // placed on that pixel before the plane addresses are taken.
        if (!da.PixelAddress(whole.left, whole.top)) return 0;
        const auto& layout = da.GetLayout();
        SMeshBlock block{whole,
                         q,
                         da.AlphaAddress(),
                         da.ColorAddress(),
                         layout.OffsetAlphaRowBytes,
                         layout.OffsetImageRowBytes,
                         layout.OffsetAlphaPixelBytes,
                         layout.OffsetImagePixelBytes};
        if (!block.alpha || !hasAlpha) continue;
        block.live.Intersect(destRect);
        try {
            sums.Clear(size_t(whole.right - whole.left) * size_t(whole.bottom - whole.top), v);
        } catch (const std::bad_alloc&) {
            return 0;  // blocks already done stay written
        }
        // sourceRect may reach beyond the source image; Read rejects pixels outside this
        // intersection before it asks the reader.
        SRect readable = sourceRect;
        readable.Intersect(source->GetBounds());
        ZTVPixelReader reader(sa);
        if (depth == 1)
            SelectSplatter<1>(v, spline, reader, readable, block, sums, smooth, defaultValue, destRect);
        else
            SelectSplatter<2>(v, spline, reader, readable, block, sums, smooth, defaultValue, destRect);
    }
    return 1;
}

} // namespace Zantor
