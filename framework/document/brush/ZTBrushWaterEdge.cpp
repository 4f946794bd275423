#include "framework/document/brush/ZTBrushWaterEdge.h"

#include <algorithm>
#include <cmath>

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

uint32_t DepthScale(int32_t bytes) { return bytes == 4 ? 16843009u : bytes == 2 ? 257u : 1u; }
double ReductionScale(int32_t bytes) { return bytes == 4 ? 16777216.0 : bytes == 2 ? 256.0 : 1.0; }

} // namespace

ZTBrushWaterEdge::ZTBrushWaterEdge() = default;
ZTBrushWaterEdge::~ZTBrushWaterEdge() = default;

void ZTBrushWaterEdge::SetParameters(double radius, double alphaPower, double valuePower, double blur) {
    if (!(radius >= 1e-8)) {
        Reset();
        return;
    }
    radius = std::min(radius, kMaxRadius);
    m_reach = radius + 1;
    m_R = BrushTruncToInt32(std::ceil(radius));
    const double a = std::isnan(alphaPower) ? 0.01 : std::clamp(alphaPower, 0.01, 1.0);
    m_innerSlope = 10 * a / m_reach;
    m_rimStrength = 3 * a;
    m_valueReduction = BrushRoundToInt32(valuePower * 200);
    m_blurOn = blur > 1e-8 ? 1 : 0;
    m_blur = m_blurOn ? std::min(blur, 500.0) : 0.0;
}

void ZTBrushWaterEdge::SetEnabled(int32_t flag) {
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
    m_colorFlag = color && edge && color->GetChannelOrder() != 1 ? 1 : 0;
    ClearQueues();
}

void ZTBrushWaterEdge::ClearQueues() {
    m_distances.clear();
    m_maxima.clear();
    m_windowFlag = 0;
}

uint16_t ZTBrushWaterEdge::Amount(int32_t x, int32_t y) {
    if (!m_map || !m_map->PixelAddress(x, y)) return 0;
    return *reinterpret_cast<const uint16_t*>(m_map->AlphaAddress());
}

void ZTBrushWaterEdge::ScanColumn(int32_t x, int32_t y, int32_t& distance, uint16_t& largest) {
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
    const int32_t R = m_R;
    bool recompute = true;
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
    const double k = D <= 1 ? m_rimStrength : (m_reach - D) * m_innerSlope;
    const double t = OrderedDitherThreshold(x, y);
    e = M * k * (0.95 + 0.0004 * t);
    return true;
}

int32_t ZTBrushWaterEdge::EdgeAlpha(int32_t x, int32_t y, const uint8_t** color) {
    if (color) *color = nullptr;
    if (!m_edgeAccessor || !m_edgeAccessor->PixelAddress(x, y)) return 0;
    if (color) *color = m_edgeAccessor->ColorAddress();
    return *m_edgeAccessor->AlphaAddress();
}

void ZTBrushWaterEdge::ApplyToAlpha(int32_t x, int32_t y, int32_t& alpha) {
    if (m_edgeAccessor) {
        const int32_t v = EdgeAlpha(x, y, nullptr);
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
        const double rc[3] = {double(rim[2] * scale), double(rim[1] * scale), double(rim[0] * scale)};
        uint32_t* c[3] = {&red, &green, &blue};
        for (int32_t i = 0; i < 3; ++i) *c[i] = uint32_t(Round(*c[i] * (1 - r) + rc[i] * r));
        return;
    }
    if (m_valueReduction == 0) return;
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
    const double v = channel - m_valueReduction * ReductionScale(bytes) * r;
    channel = v > 0 ? uint32_t(Round(v)) : 0;
}

void ZTBrushWaterEdge::BeginRect(const SRect& rect) {
    if (m_blurOn && m_edge) {
        m_edgeAccessor = std::make_unique<ZTVOffscreenAccessor>(m_edge.get());
        if (!m_edgeAccessor->Lock(0, rect)) m_edgeAccessor.reset();
    } else if (m_map) {
        SRect wide = rect;
        wide.Inflate(m_R, m_R);
        m_map->Lock(0, wide);
    }
}

void ZTBrushWaterEdge::EndRect() {
    if (m_map) m_map->Unlock();
    ClearQueues();
    m_edgeAccessor.reset();
}

void ZTBrushWaterEdge::RenderEdge(const SRect& rect, ZTVOffscreen* color) {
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
    ZTVBlockGetter blocks(m_amount.get(), area, 1);
    SRect b;
    while (blocks.NextBlock(b)) {
        if (!m_amount->IsBlockAllocatedAt(b.left, b.top)) continue;
        if (color && !color->IsBlockAllocatedAt(b.left, b.top)) continue;
        for (int32_t y = b.top; y < b.bottom; ++y) {
            for (int32_t x = b.left; x < b.right; ++x) {
                if (Amount(x, y) == 0) continue;
                double e;
                if (!RimValue(x, y, e)) continue;
                e *= toByte;
                if (!out.PixelAddress(x, y)) continue;
                *out.AlphaAddress() = e >= 255 ? 255 : uint8_t(Round(e));
                if (!color || !in->PixelAddress(x, y) || !out.ColorAddress()) continue;
                const uint8_t* c = in->ColorAddress();
                uint8_t* o = out.ColorAddress();
                const int32_t hi = depth - 1;
                if (order & 0x20) {
                    const int32_t ch[3] = {c[hi], c[depth + hi], c[2 * depth + hi]};
                    if (vr == 0) {
                        for (int32_t i = 0; i < 3; ++i) o[i] = uint8_t(ch[i]);
                    } else {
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
                if (*a == 0) *a = 1;
            }
    }
}

int32_t ZTBrushWaterEdge::Apply(SRect& rect) {
    if (!m_blurOn) return 0;
    const int32_t B = BrushTruncToInt32(std::ceil(m_blur));
    if (m_map) {
        SRect wide = rect;
        wide.Inflate(m_R, m_R);
        m_map->Lock(0, wide);
    }
    if (m_colorFlag && m_color) RenderEdgeAlphaAndColor(*m_color, rect);
    else RenderEdgeAlpha(rect);
    if (m_map) m_map->Unlock();
    ClearQueues();
    if (m_edge) {
        ZTFilterGaussBlur blur;
        blur.Apply(m_edge, rect, m_blur);
    }
    rect.Inflate(B, B);
    MarkCoverage(rect);
    return B;
}

} // namespace Zantor
