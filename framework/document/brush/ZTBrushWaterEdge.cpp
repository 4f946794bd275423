/*
 * Adds a rim to stroke pixels that lie near an empty pixel of a 16-bit amount map, raising their
 * alpha and optionally darkening or recolouring them. EdgeDistance finds the nearest empty pixel
 * and the largest amount around a point, and RimValue turns both into an alpha. Without blur,
 * BeginRect locks the map and the per-pixel methods ask RimValue until EndRect; with blur, Apply
 * must first render and blur the rim into the edge layer, which they then read. Set parameters
 * before images, since a radius near zero resets everything. The cached distances hold only while
 * the map stays unchanged.
 */
#include "framework/document/brush/ZTBrushWaterEdge.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "framework/document/brush/BrushFixedPoint.h"
#include "framework/document/brush/ZTFilterGaussBlur.h"
#include "framework/raster/ZTOrderedDither.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// A radius from a file beyond this would make every distance query scan millions of pixels.
constexpr double kMaxRadius = 1000.0;

double Round(double v) { return double(BrushRoundToInt64(v)); }

// Repeating the byte through the whole channel takes full scale to full scale: for 2 bytes 255 *
// 257 = 65535.
uint32_t DepthScale(int32_t bytes) { return bytes == 4 ? 16843009u : bytes == 2 ? 257u : 1u; }
// Moves an 8-bit step to the top byte of a deeper channel, so a reduction of 100 becomes 25600 at
// 2 bytes.
double ReductionScale(int32_t bytes) { return bytes == 4 ? 16777216.0 : bytes == 2 ? 256.0 : 1.0; }

// The largest of src[i * stride] over [q - R, q + R] cut to the n source places, for count places q from
// first (both counted from the first source place), by a deque of falling values.
void SlidingMax(const uint16_t* src, ptrdiff_t stride, int32_t n, int32_t first, int32_t count, int32_t R,
                uint16_t* dst, ptrdiff_t dstStride, std::vector<int32_t>& queue) {
    // A source place enters the queue only once in the whole call, so n slots are enough and head
    // and tail need no wrapping.
    queue.resize(size_t(n) + 1);
    int32_t head = 0, tail = 0, next = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t q = first + k;
        const int32_t hi = std::min(q + R, n - 1), lo = std::max(q - R, 0);
        // next carries over from one target place to the following one, which keeps the cost near
        // n + count steps whatever R is.
        for (; next <= hi; ++next) {
            const uint16_t v = src[next * stride];
            while (tail > head && src[queue[size_t(tail - 1)] * stride] <= v) --tail;
            queue[size_t(tail++)] = next;
        }
        while (tail > head && queue[size_t(head)] < lo) ++head;
        // The window can miss the source altogether: q = -5 with R = 3 gives hi = -2 and lo = 0,
        // and the answer is 0.
        dst[k * dstStride] = tail > head && lo <= hi ? src[queue[size_t(head)] * stride] : 0;
    }
}

} // namespace

ZTBrushWaterEdge::ZTBrushWaterEdge() = default;
ZTBrushWaterEdge::~ZTBrushWaterEdge() = default;

void ZTBrushWaterEdge::SetParameters(double radius, double alphaPower, double valuePower, double blur) {
    // Written as a negation so that a NaN radius also ends in Reset, which drops the images and
    // disables the rim.
    if (!(radius >= 1e-8)) {
        Reset();
        return;
    }
    radius = std::min(radius, kMaxRadius);
    // A radius of 2.5 gives a reach of 3.5 and R = 3: R sets how many whole pixels are searched
    // each way, the reach which of the distances found there count.
    m_reach = radius + 1;
    m_R = BrushTruncToInt32(std::ceil(radius));
    const double a = std::isnan(alphaPower) ? 0.01 : std::clamp(alphaPower, 0.01, 1.0);
    // With radius 9 and alphaPower 0.5 the slope is 10 * 0.5 / 10 = 0.5 per pixel and the rim
    // strength 1.5.
    m_innerSlope = 10 * a / m_reach;
    m_rimStrength = 3 * a;
    m_valueReduction = BrushRoundToInt32(valuePower * 200);
    // A NaN blur fails this comparison and counts as no blur.
    m_blurOn = blur > 1e-8 ? 1 : 0;
    m_blur = m_blurOn ? std::min(blur, 500.0) : 0.0;
}

void ZTBrushWaterEdge::SetEnabled(int32_t flag) {
    // Switching on needs a window radius, so SetParameters comes first; switching off works at any
    // time.
    if (flag == 0 || m_R != 0) m_enabled = flag != 0 ? 1 : 0;
}

void ZTBrushWaterEdge::Reset() {
    m_enabled = 0;
    m_reach = 0;
    m_R = 0;
    m_innerSlope = m_rimStrength = 0;
    m_valueReduction = 0;
    m_blurOn = 0;
    m_blur = 0;
    m_colorFlag = 0;
    // The accessors were made from raw image pointers, so they go before the shared pointers that
    // keep those images alive.
    m_map.reset();
    m_edgeAccessor.reset();
    m_edge.reset();
    m_color.reset();
    m_amount.reset();
    ClearQueues();
}

void ZTBrushWaterEdge::SetImages(const std::shared_ptr<ZTVOffscreen>& amount, const std::shared_ptr<ZTVOffscreen>& color,
                                 const std::shared_ptr<ZTVOffscreen>& edge, const SRect& limit) {
    m_amount = amount;
    m_map = amount ? std::make_unique<ZTVOffscreenAccessor>(amount.get()) : nullptr;
    m_color = color;
    m_edge = edge;
    m_limit = limit;
    // ApplyToColorPixel and ApplyToGrayPixel take the rim's colour from the edge layer only under
    // this flag; otherwise they darken the pixel's own colour.
    m_colorFlag = color && edge && color->GetChannelOrder() != 1 ? 1 : 0;
    ClearQueues();
}

// Needed whenever the amount map may have changed. Empty queues make the next query refill its
// whole window, so m_lastX and m_lastY can stay as they are; the field is disarmed too, and
// queries slide the window until ArmField runs again.
void ZTBrushWaterEdge::ClearQueues() {
    m_distances.clear();
    m_maxima.clear();
    m_windowFlag = 0;
    m_fieldArmed = m_fieldBuilt = false;
    m_fieldSquares.clear();
    m_fieldLargest.clear();
}

// Only notes the area; the first query inside it pays for BuildField. By then the map has to be
// locked over the area grown by R, as BeginRect and Apply do.
void ZTBrushWaterEdge::ArmField(const SRect& area) {
    m_fieldArea = area;
    m_fieldArmed = area.IsNotEmpty();
    m_fieldBuilt = false;
}

void ZTBrushWaterEdge::BuildField() {
    // Set before the work so that the early return below also counts as built, leaving "none" and
    // 0 as the answers for the whole area.
    m_fieldBuilt = true;
    const SRect T = m_fieldArea;
    const int32_t R = m_R, tw = T.right - T.left, th = T.bottom - T.top;
    // Empty pixels and amounts beyond R + 1 in either direction never count, so (R + 1)^2 stands for none.
    const uint32_t none = uint32_t(R + 1) * uint32_t(R + 1);
    m_fieldSquares.assign(size_t(tw) * size_t(th), none);
    m_fieldLargest.assign(size_t(tw) * size_t(th), 0);
    SRect G = T;
    G.Inflate(R, R);
    // Pixels outside m_limit count neither as empty nor as paint, so the limit's own border
    // produces no rim. ScanColumn keeps the same rule.
    if (!G.Intersect(m_limit)) return;
    const int32_t gw = G.right - G.left, gh = G.bottom - G.top;
    std::vector<uint16_t> amount(size_t(gw) * size_t(gh));
    for (int32_t y = 0; y < gh; ++y)
        for (int32_t x = 0; x < gw; ++x) amount[size_t(y) * size_t(gw) + size_t(x)] = Amount(G.left + x, G.top + y);

    // Per source column, the distance to the nearest empty pixel above and below each target row.
    const int32_t far = R + 1;
    // 16 bits are enough, because distances are cut to R + 1 and the radius is capped at
    // kMaxRadius.
    std::vector<uint16_t> vertical(size_t(th) * size_t(gw));
    std::vector<int32_t> up(static_cast<size_t>(gh)), down(static_cast<size_t>(gh));
    for (int32_t c = 0; c < gw; ++c) {
        int32_t last = -1;
        for (int32_t r = 0; r < gh; ++r) {
            if (amount[size_t(r) * size_t(gw) + size_t(c)] == 0) last = r;
            up[size_t(r)] = last < 0 ? far : std::min(r - last, far);
        }
        last = -1;
        for (int32_t r = gh - 1; r >= 0; --r) {
            if (amount[size_t(r) * size_t(gw) + size_t(c)] == 0) last = r;
            down[size_t(r)] = last < 0 ? far : std::min(last - r, far);
        }
        for (int32_t k = 0; k < th; ++k) {
            const int32_t y = T.top + k;
            int32_t d;
            // The limit may have cut the source rows short of this target row. The gap is then
            // added to the distance from the nearest source row: two rows above G.top with down[0]
            // = 0 gives 2.
            if (y < G.top) d = down[0] + (G.top - y);
            else if (y >= G.bottom) d = up[size_t(gh - 1)] + (y - G.bottom + 1);
            else d = std::min(up[size_t(y - G.top)], down[size_t(y - G.top)]);
            vertical[size_t(k) * size_t(gw) + size_t(c)] = uint16_t(std::min(d, far));
        }
    }

    // Along each target row, the lower envelope of the columns' parabolas gives the exact squared distance.
    std::vector<int32_t> hull(static_cast<size_t>(gw));
    // One entry more than there are columns, because the end of the last parabola's stretch is
    // stored at top + 1.
    std::vector<double> bound(size_t(gw) + 1);
    for (int32_t k = 0; k < th; ++k) {
        const uint16_t* f = &vertical[size_t(k) * size_t(gw)];
        const auto key = [&](int32_t c) {
            const double p = G.left + c;
            return double(int64_t(f[c]) * f[c]) + p * p;
        };
        int32_t top = 0;
        hull[0] = 0;
        bound[0] = -HUGE_VAL;
        bound[1] = HUGE_VAL;
        // Where two columns' parabolas cross, in absolute x. Columns at x = 0 and 4 with vertical
        // distances 1 and 3 have keys 1 and 25 and meet at 24 / 8 = 3, where both give a squared
        // distance of 10.
        const auto meet = [&](int32_t c, int32_t v) { return (key(c) - key(v)) / (2.0 * (c - v)); };
        for (int32_t c = 1; c < gw; ++c) {
            double s = meet(c, hull[size_t(top)]);
            // The first bound is minus infinity, so this stops at the hull's first parabola.
            while (s <= bound[size_t(top)]) s = meet(c, hull[size_t(--top)]);
            ++top;
            hull[size_t(top)] = c;
            bound[size_t(top)] = s;
            bound[size_t(top) + 1] = HUGE_VAL;
        }
        // q only grows along the row, so j never has to step back and the row costs linear time.
        int32_t j = 0;
        uint32_t* out = &m_fieldSquares[size_t(k) * size_t(tw)];
        for (int32_t i = 0; i < tw; ++i) {
            const double q = T.left + i;
            while (j < top && bound[size_t(j) + 1] < q) ++j;
            const int32_t c = hull[size_t(j)];
            // The bounds are doubles, but the square itself is computed in integers and stays
            // exact.
            const int64_t dx = int64_t(T.left + i) - (G.left + c);
            const int64_t square = dx * dx + int64_t(f[c]) * f[c];
            out[i] = uint32_t(std::min<int64_t>(square, none));
        }
    }

    // The largest amount: the window's rows, then its columns.
    std::vector<uint16_t> across(size_t(gh) * size_t(tw));
    std::vector<int32_t> queue;
    // T.left - G.left is R when the limit cuts nothing off the left, less when it does, and
    // negative when the limit starts to the right of T.left.
    for (int32_t r = 0; r < gh; ++r)
        SlidingMax(&amount[size_t(r) * size_t(gw)], 1, gw, T.left - G.left, tw, R, &across[size_t(r) * size_t(tw)], 1,
                   queue);
    for (int32_t i = 0; i < tw; ++i)
        SlidingMax(&across[size_t(i)], tw, gh, T.top - G.top, th, R, &m_fieldLargest[size_t(i)], tw, queue);
}

uint16_t ZTBrushWaterEdge::Amount(int32_t x, int32_t y) {
    // A pixel without an address reads as 0, so inside the limit it counts as empty and can cause
    // a rim next to it.
    if (!m_map || !m_map->PixelAddress(x, y)) return 0;
    return *reinterpret_cast<const uint16_t*>(m_map->AlphaAddress());
}

void ZTBrushWaterEdge::ScanColumn(int32_t x, int32_t y, int32_t& distance, uint16_t& largest) {
    // Looks up and down one column only; EdgeDistance adds the horizontal part. R + 1 means that
    // no empty pixel was found.
    distance = m_R + 1;
    largest = 0;
    if (x < m_limit.left || x >= m_limit.right) return;
    const int32_t from = std::max(y - m_R, m_limit.top), to = std::min(y + m_R, m_limit.bottom - 1);
    for (int32_t row = from; row <= to; ++row) {
        const uint16_t v = Amount(x, row);
        if (v == 0) distance = std::min(distance, std::abs(row - y));
        else largest = std::max(largest, v);
    }
}

bool ZTBrushWaterEdge::EdgeDistance(int32_t x, int32_t y, double& distance, int32_t& largest) {
    if (m_fieldArmed && x >= m_fieldArea.left && x < m_fieldArea.right && y >= m_fieldArea.top &&
        y < m_fieldArea.bottom) {
        if (!m_fieldBuilt) BuildField();
        const size_t at = size_t(y - m_fieldArea.top) * size_t(m_fieldArea.right - m_fieldArea.left) +
                          size_t(x - m_fieldArea.left);
        const uint32_t s = m_fieldSquares[at];
        largest = m_fieldLargest[at];
        // With radius 2.5 the limit is 12.25: an empty pixel at offset (3, 1) has square 10 and
        // counts, one at (3, 2) has 13 and does not. Zero means that the pixel asked about is
        // itself empty.
        if (!(double(s) <= m_reach * m_reach) || s == 0) return false;
        distance = std::sqrt(double(s));
        return true;
    }
    const int32_t R = m_R;
    bool recompute = true;
    // One step to the right in the same row drops the leftmost column and scans just the new one
    // at x + R; a jump anywhere else rebuilds all 2R + 1 columns.
    if (x == m_lastX + 1 && y == m_lastY && !m_distances.empty()) {
        m_distances.pop_front();
        m_maxima.pop_front();
        int32_t d;
        uint16_t m;
        ScanColumn(x + R, y, d, m);
        m_distances.push_back(d);
        m_maxima.push_back(m);
        // Without an empty pixel in the last window or the new column nothing changes.
        if (!m_windowFlag && d > R) recompute = false;
    } else {
        ClearQueues();
        for (int32_t i = -R; i <= R; ++i) {
            int32_t d;
            uint16_t m;
            ScanColumn(x + i, y, d, m);
            m_distances.push_back(d);
            m_maxima.push_back(m);
        }
    }
    m_lastX = x;
    m_lastY = y;
    int64_t s = int64_t(R + 1) * (R + 1);
    largest = 0;
    if (recompute) {
        m_windowFlag = 0;
        for (int32_t i = 0; i <= 2 * R; ++i) {
            const int64_t d = m_distances[size_t(i)];
            if (d <= R) {
                m_windowFlag = 1;
                // Queue index i belongs to column x + i - R. With R = 2, a vertical distance of 1
                // at i = 0 gives 1 + 4 = 5.
                const int64_t dx = i - R;
                s = std::min(s, d * d + dx * dx);
            }
            largest = std::max<int32_t>(largest, m_maxima[size_t(i)]);
        }
    }
    if (!(double(s) <= m_reach * m_reach) || s == 0) return false;
    distance = std::sqrt(double(s));
    return true;
}

bool ZTBrushWaterEdge::RimValue(int32_t x, int32_t y, double& e) {
    double D;
    int32_t M;
    if (!EdgeDistance(x, y, D, M)) return false;
    // With radius 9 and alphaPower 0.5, k is 1.5 up to distance 1, 4 at distance 2 and 0.5 at
    // distance 9. For a whole-number radius "none" equals the reach exactly, so k is 0 and the
    // method still returns true; this is why callers test e for zero.
    const double k = D <= 1 ? m_rimStrength : (m_reach - D) * m_innerSlope;
    const double t = OrderedDitherThreshold(x, y);
    // The dither threshold varies the rim slightly from pixel to pixel. The product may exceed
    // full alpha, and the callers cut it.
    e = M * k * (0.95 + 0.0004 * t);
    return true;
}

int32_t ZTBrushWaterEdge::EdgeAlpha(int32_t x, int32_t y, const uint8_t** color) {
    // Cleared before the early return, so a caller never keeps a stale address.
    if (color) *color = nullptr;
    if (!m_edgeAccessor || !m_edgeAccessor->PixelAddress(x, y)) return 0;
    if (color) *color = m_edgeAccessor->ColorAddress();
    return *m_edgeAccessor->AlphaAddress();
}

void ZTBrushWaterEdge::ApplyToAlpha(int32_t x, int32_t y, int32_t& alpha) {
    if (m_edgeAccessor) {
        const int32_t v = EdgeAlpha(x, y, nullptr);
        // Turns 8 bits into 1.15 with exact ends: 255 * 257 + 1 = 65536, halved to 0x8000, while 0
        // is left out.
        if (v) alpha = std::min(alpha + ((v * 257 + 1) >> 1), 0x8000);
        return;
    }
    double e;
    if (!RimValue(x, y, e) || e == 0) return;
    const double A = alpha + e;
    alpha = A >= 32768 ? 0x8000 : int32_t(Round(A));
}

bool ZTBrushWaterEdge::AddRim(int32_t x, int32_t y, int32_t& alpha, double& share, const uint8_t*& rim) {
    rim = nullptr;
    if (!m_edgeAccessor) {
        double e;
        if (!RimValue(x, y, e) || e == 0) return false;
        const double A = alpha + e;
        alpha = A >= 32768 ? 0x8000 : int32_t(Round(A));
        // Taken from the sum before it is cut, so a rim of 0x8000 on an alpha of 0x8000 has a
        // share of 0.5 although alpha does not change.
        share = A != 0 ? e / A : 0.0;
        return true;
    }
    const uint8_t* color = nullptr;
    const int32_t v = EdgeAlpha(x, y, &color);
    if (v == 0) return false;
    const int32_t e = (v * 257 + 1) >> 1;
    const int64_t A = int64_t(alpha) + e;
    alpha = int32_t(std::min<int64_t>(A, 0x8000));
    share = A != 0 ? double(e) / double(A) : 0.0;
    // The rim's own colour, when the edge layer carries one.
    if (m_colorFlag) rim = color;
    return true;
}

void ZTBrushWaterEdge::ApplyToColorPixel(int32_t x, int32_t y, uint32_t& red, uint32_t& green, uint32_t& blue,
                                         int32_t& alpha, int32_t bytes) {
    double r;
    const uint8_t* rim = nullptr;
    if (!AddRim(x, y, alpha, r, rim)) return;
    if (rim) {
        const uint32_t scale = DepthScale(bytes);
        // The layer's colour bytes run blue, green, red, hence the reversed indices.
        const double rc[3] = {double(rim[2] * scale), double(rim[1] * scale), double(rim[0] * scale)};
        uint32_t* c[3] = {&red, &green, &blue};
        for (int32_t i = 0; i < 3; ++i) *c[i] = uint32_t(Round(*c[i] * (1 - r) + rc[i] * r));
        return;
    }
    if (m_valueReduction == 0) return;
    // Lowers the largest channel and scales the others with it, which keeps their ratios. With
    // 8-bit (200, 100, 40), a reduction of 100 and a share of 0.5, f is 150 and the result (150,
    // 75, 30).
    const double w = m_valueReduction * ReductionScale(bytes);
    const double m = std::max({red, green, blue});
    const double f = m - w * r;
    if (f > 0 && m > 0) {
        red = uint32_t(Round(red * f / m));
        green = uint32_t(Round(green * f / m));
        blue = uint32_t(Round(blue * f / m));
    } else {
        red = green = blue = 0;
    }
}

void ZTBrushWaterEdge::ApplyToGrayPixel(int32_t x, int32_t y, uint32_t& channel, int32_t& alpha, int32_t bytes) {
    double r;
    const uint8_t* rim = nullptr;
    if (!AddRim(x, y, alpha, r, rim)) return;
    if (rim) {
        channel = uint32_t(Round(channel * (1 - r) + double(rim[0] * DepthScale(bytes)) * r));
        return;
    }
    if (m_valueReduction == 0) return;
    // One channel has no ratio to keep, so the reduction is simply subtracted, stopping at 0: 120
    // with reduction 100 and share 0.5 becomes 70.
    const double v = channel - m_valueReduction * ReductionScale(bytes) * r;
    channel = v > 0 ? uint32_t(Round(v)) : 0;
}

void ZTBrushWaterEdge::BeginRect(const SRect& rect) {
    // The blurred layer already holds the finished rim, so neither the map nor the distance field
    // is needed in this branch.
    if (m_blurOn && m_edge) {
        m_edgeAccessor = std::make_unique<ZTVOffscreenAccessor>(m_edge.get());
        if (!m_edgeAccessor->Lock(0, rect)) m_edgeAccessor.reset();
    } else if (m_map) {
        // Distance queries look up to R pixels beyond the rectangle.
        SRect wide = rect;
        wide.Inflate(m_R, m_R);
        m_map->Lock(0, wide);
        ArmField(rect);
    }
}

void ZTBrushWaterEdge::EndRect() {
    if (m_map) m_map->Unlock();
    ClearQueues();
    m_edgeAccessor.reset();
}

void ZTBrushWaterEdge::RenderEdge(const SRect& rect, ZTVOffscreen* color) {
    // Reads amounts through m_map, which Apply has locked beforehand over the rectangle grown by
    // R.
    if (!m_amount || !m_edge) return;
    SRect area = rect;
    if (!area.Intersect(m_amount->GetBounds()) || !area.Intersect(m_edge->GetBounds())) return;
    ZTVOffscreenAccessor out(m_edge.get());
    if (!out.Lock(1, area)) return;
    std::unique_ptr<ZTVOffscreenAccessor> in;
    const int32_t order = color ? color->GetChannelOrder() : 1;
    const int32_t depth = color ? color->GetChannelDepth() : 1;
    if (color) {
        in = std::make_unique<ZTVOffscreenAccessor>(color);
        if (!in->Lock(0, area)) return;
    }
    const double toByte = 255.0 / 32768.0;
    const int32_t vr = m_valueReduction;
    if (m_map) ArmField(area);
    ZTVBlockGetter blocks(m_amount.get(), area, 1);
    SRect b;
    while (blocks.NextBlock(b)) {
        if (!m_amount->IsBlockAllocatedAt(b.left, b.top)) continue;
        if (color && !color->IsBlockAllocatedAt(b.left, b.top)) continue;
        for (int32_t y = b.top; y < b.bottom; ++y) {
            for (int32_t x = b.left; x < b.right; ++x) {
                // Only stroke pixels get a rim here; what lies outside the stroke comes from the
                // blur afterwards.
                if (Amount(x, y) == 0) continue;
                double e;
                if (!RimValue(x, y, e)) continue;
                e *= toByte;
                if (!out.PixelAddress(x, y)) continue;
                *out.AlphaAddress() = e >= 255 ? 255 : uint8_t(Round(e));
                if (!color || !in->PixelAddress(x, y) || !out.ColorAddress()) continue;
                const uint8_t* c = in->ColorAddress();
                uint8_t* o = out.ColorAddress();
                // The edge layer is 8-bit, so it takes the top byte of a deeper little-endian
                // channel.
                const int32_t hi = depth - 1;
                if (order & 0x20) {
                    const int32_t ch[3] = {c[hi], c[depth + hi], c[2 * depth + hi]};
                    if (vr == 0) {
                        for (int32_t i = 0; i < 3; ++i) o[i] = uint8_t(ch[i]);
                    } else {
                        // The reduction goes in at full strength, since ApplyToColorPixel later
                        // mixes this colour by the rim's share. With vr = 100, (200, 100, 40)
                        // becomes (100, 50, 20).
                        const int32_t m = std::max({ch[0], ch[1], ch[2]}), n = m - vr;
                        for (int32_t i = 0; i < 3; ++i)
                            o[i] = n < 1 ? 0 : uint8_t(Round(double(ch[i]) * n / m));
                    }
                } else {
                    const int32_t g = c[hi];
                    o[0] = uint8_t(g > vr ? g - vr : 0);
                }
            }
        }
    }
}

void ZTBrushWaterEdge::RenderEdgeAlpha(const SRect& rect) { RenderEdge(rect, nullptr); }

void ZTBrushWaterEdge::RenderEdgeAlphaAndColor(ZTVOffscreen& color, const SRect& rect) { RenderEdge(rect, &color); }

void ZTBrushWaterEdge::MarkCoverage(const SRect& rect) {
    if (!m_edge || !m_amount) return;
    SRect area = rect;
    if (!area.Intersect(m_edge->GetBounds()) || !area.Intersect(m_amount->GetBounds())) return;
    ZTVOffscreenAccessor edge(m_edge.get());
    ZTVOffscreenAccessor amount(m_amount.get());
    if (!edge.Lock(0, area) || !amount.Lock(1, area)) return;
    ZTVBlockGetter blocks(m_edge.get(), area, 1);
    SRect b;
    while (blocks.NextBlock(b)) {
        if (!m_edge->IsBlockAllocatedAt(b.left, b.top)) continue;
        for (int32_t y = b.top; y < b.bottom; ++y)
            for (int32_t x = b.left; x < b.right; ++x) {
                if (!edge.PixelAddress(x, y) || *edge.AlphaAddress() == 0) continue;
                if (!amount.PixelAddress(x, y)) continue;
                auto* a = reinterpret_cast<uint16_t*>(amount.AlphaAddress());
                // The blur carries the rim onto pixels with no amount. The smallest non-zero value
                // makes them count as covered while adding almost nothing, and existing amounts
                // stay untouched.
                if (*a == 0) *a = 1;
            }
    }
}

int32_t ZTBrushWaterEdge::Apply(SRect& rect) {
    if (!m_blurOn) return 0;
    // Rounded up so that the grown rectangle covers a fractional blur: 2.3 grows it by 3.
    const int32_t B = BrushTruncToInt32(std::ceil(m_blur));
    if (m_map) {
        SRect wide = rect;
        wide.Inflate(m_R, m_R);
        m_map->Lock(0, wide);
    }
    if (m_colorFlag && m_color) RenderEdgeAlphaAndColor(*m_color, rect);
    else RenderEdgeAlpha(rect);
    if (m_map) m_map->Unlock();
    // MarkCoverage is about to change the amounts, so the field built while rendering must not
    // outlive this point.
    ClearQueues();
    if (m_edge) {
        ZTFilterGaussBlur blur;
        blur.Apply(m_edge, rect, m_blur);
    }
    rect.Inflate(B, B);
    // Runs last: marking earlier would turn empty pixels into stroke pixels and shift the
    // distances the rim is rendered from. It takes the grown rectangle because the blurred rim
    // reaches outside the original one.
    MarkCoverage(rect);
    return B;
}

} // namespace Zantor
