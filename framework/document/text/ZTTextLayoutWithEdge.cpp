#include "framework/document/text/ZTTextLayoutWithEdge.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

bool UsableWidth(double width) { return std::isfinite(width) && width >= 0; }

double CappedWidth(double width) { return std::min(width, kMaxTextEdgeWidth); }

// The alpha plane of a rectangle of an image, row by row; pixels without data read 0.
std::vector<uint8_t> ReadAlpha(ZTVOffscreen& image, const SRect& r, bool& locked) {
    std::vector<uint8_t> out(size_t(r.right - r.left) * size_t(r.bottom - r.top), 0);
    ZTVOffscreenAccessor accessor(&image);
    locked = accessor.Lock(0, r) == 1;
    if (!locked) return out;
    size_t k = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x, ++k)
            if (accessor.PixelAddress(x, y)) out[k] = *accessor.AlphaAddress();
    return out;
}

class ZTTextLayoutWithEdgePrivate final : public ZTTextLayout {
public:
    ZTTextLayoutWithEdgePrivate(std::shared_ptr<ZTTextLayout> inner, double width, const ZTRGBColor& color)
        : m_inner(std::move(inner)),
          m_usable(UsableWidth(width)),
          m_width(m_usable ? CappedWidth(width) : 0.0),
          m_color(color),
          m_margin(m_usable ? TextEdgeMargin(m_width) : 0) {}

    ZTEncyclopedia GetParameters() const override { return m_inner->GetParameters(); }
    void SetAttributedString(std::shared_ptr<ZTAttributedString> s) override {
        m_inner->SetAttributedString(std::move(s));
        m_edges.clear();
    }
    std::shared_ptr<ZTAttributedString> GetAttributedString() const override { return m_inner->GetAttributedString(); }
    void SetDrawRect(const SRect& rect) override {
        SRect r = rect;
        r.Deflate(m_margin, m_margin);
        m_inner->SetDrawRect(r);
    }
    SRect GetDrawRect() const override {
        SRect r = m_inner->GetDrawRect();
        r.Inflate(m_margin, m_margin);
        return r;
    }
    std::vector<SRect> GetCharacterBounds(SRange range) override {
        auto rects = m_inner->GetCharacterBounds(range);
        for (SRect& r : rects) r.Inflate(m_margin, m_margin);
        return rects;
    }
    std::vector<SRect> GetCharacterCells(SRange range) override { return m_inner->GetCharacterCells(range); }
    std::vector<SRect> GetRangeRects(SRange range) override { return m_inner->GetRangeRects(range); }
    SRect GetCaretRect(int32_t index, std::shared_ptr<ZTAttributedString> caret) override {
        return m_inner->GetCaretRect(index, std::move(caret));
    }
    std::vector<SRange> GetLineRanges() override { return m_inner->GetLineRanges(); }

    void Draw(ZTGraphicContext& context, SPoint position, SRange range) override {
        if (!m_usable) {
            m_inner->Draw(context, position, range);
            return;
        }
        const auto string = m_inner->GetAttributedString();
        SRange cut = range;
        if (!cut.Intersect(SRange{0, string ? string->GetLength() : 0})) return;
        // The clip in the layout's own pixels.
        SRect clip = context.GetClipRect();
        const SPoint origin = context.GetOrigin();
        clip.Offset(-(origin.x + position.x), -(origin.y + position.y));
        const auto grown = GetCharacterBounds(cut);
        std::vector<SRange> runs;
        for (size_t k = 0; k < grown.size(); ++k) {
            const SRect& g = grown[k];
            const bool meets = g.left < clip.right && g.right > clip.left && g.top < clip.bottom && g.bottom > clip.top;
            if (!meets) continue;
            const int32_t i = cut.start + int32_t(k);
            if (!runs.empty() && runs.back().start + runs.back().length == i) ++runs.back().length;
            else runs.push_back(SRange{i, 1});
        }
        const int32_t m = m_margin;
        for (const SRange& run : runs) {
            const auto inner = m_inner->GetCharacterBounds(run);
            for (size_t k = 0; k < inner.size(); ++k) {
                const int32_t i = run.start + int32_t(k);
                const SRect& r = inner[k];
                const int32_t w = r.right - r.left + 2 * m, h = r.bottom - r.top + 2 * m;
                if (w <= 0 || h <= 0) continue;
                auto& edge = m_edges[i];
                if (!edge) edge = MakeEdge(i, r, w, h);
                context.DrawOffscreenColored(position.x + r.left - m, position.y + r.top - m, *edge, 0, 0, w, h,
                                             ZTChannel(uint8_t(255)), m_color, 2);
            }
        }
        for (const SRange& run : runs) m_inner->Draw(context, position, run);
    }

private:
    std::shared_ptr<ZTVOffscreen> MakeEdge(int32_t i, const SRect& r, int32_t w, int32_t h) {
        auto source = ZTVOffscreen::Create();
        source->InitGray(w, h, 1);
        {
            ZTVOffscreenGraphicContext gc;
            gc.SetTarget(source);
            gc.BeginDraw();
            gc.SetOrigin(SPoint{0, 0});
            gc.SetClipRect(source->GetBounds());
            m_inner->Draw(gc, SPoint{m_margin - r.left, m_margin - r.top}, SRange{i, 1});
            gc.EndDraw();
        }
        auto edge = ZTVOffscreen::Create();
        edge->InitGray(w, h, 1);
        ZTVBlockGetter blocks(edge.get(), source->GetBounds(), 1);
        for (SRect b; blocks.NextBlock(b);) DilateEdgeBlock(b, *edge, *source, 1.0, m_width);
        return edge;
    }

    std::shared_ptr<ZTTextLayout> m_inner;
    bool m_usable;
    double m_width;
    ZTRGBColor m_color;
    int32_t m_margin;
    std::map<int32_t, std::shared_ptr<ZTVOffscreen>> m_edges;
};

} // namespace

int32_t TextEdgeMargin(double width) { return CeilWithTolerance(width + 0.5); }

std::shared_ptr<ZTTextLayout> CreateTextLayoutWithEdge(std::shared_ptr<ZTTextLayout> inner, double width,
                                                       const ZTRGBColor& color) {
    return std::make_shared<ZTTextLayoutWithEdgePrivate>(std::move(inner), width, color);
}

void DilateEdgeBlock(const SRect& destination, ZTVOffscreen& edge, ZTVOffscreen& source, double scale, double width) {
    if (edge.GetChannelDepth() != 1 || source.GetChannelDepth() != 1) return;
    if (!UsableWidth(width) || !std::isfinite(scale) || scale <= 0) return;
    const double radius = std::min((CappedWidth(width) + 0.5) * scale, kMaxTextEdgeWidth + 0.5);
    const int32_t f = int32_t(std::ceil(radius));
    const int32_t g = 2 * f + 1;

    // Columns the stamp visits per kernel row, from a midpoint circle of radius f.
    std::vector<int32_t> half(size_t(g), 0);
    {
        int32_t x = f, y = 0, d = f;
        do {
            half[size_t(f - y)] = std::max(half[size_t(f - y)], x);
            half[size_t(f - x)] = std::max(half[size_t(f - x)], y);
            d = d + 1 - 2 * y;
            y = y + 1;
            if (d < 0) {
                d = d + 2 * x - 2;
                x = x - 1;
            }
        } while (!(x < y));
        for (int32_t k = 0; k < f; ++k) half[size_t(2 * f - k)] = half[size_t(k)];
    }
    // The outer disc of the radius and the inner one a pixel smaller, anti-aliased, upper 8 bits.
    std::vector<int32_t> outer(size_t(g) * size_t(g), 0), inner(size_t(g) * size_t(g), 0);
    const double innerRadius = radius - 1;
    for (int32_t dy = -f; dy <= f; ++dy)
        for (int32_t dx = -f; dx <= f; ++dx) {
            const double r = std::sqrt(double(dx * dx + dy * dy));
            int32_t wo = 0, wi = 0;
            if (r <= radius) wo = 65535;
            else if (r - radius < 1) wo = int32_t((1 - (r - radius)) * 65535);
            if (innerRadius > 0) {
                const double m = std::min(innerRadius, 1.0);
                if (r <= innerRadius) wi = int32_t(m * 65535);
                else if (r - innerRadius < 1) wi = int32_t(m * 65535 * (1 - (r - innerRadius)));
            }
            const size_t at = size_t(dy + f) * size_t(g) + size_t(dx + f);
            outer[at] = wo / 256;
            inner[at] = wi / 256;
        }

    SRect d = destination;
    if (!d.Intersect(edge.GetBounds())) return;
    // The source pixels that reach the destination, and one more ring for the neighbour test.
    SRect reach = d;
    reach.Inflate(f, f);
    SRect read = reach;
    read.Inflate(1, 1);
    const SRect sourceBounds = source.GetBounds();
    if (!read.Intersect(sourceBounds) || !reach.Intersect(sourceBounds)) return;
    bool readable = false, writable = false;
    const std::vector<uint8_t> alpha = ReadAlpha(source, read, readable);
    std::vector<uint8_t> out = ReadAlpha(edge, d, writable);
    if (!readable || !writable) return;
    const int32_t rw = read.right - read.left, dw = d.right - d.left;
    auto alphaAt = [&](int32_t x, int32_t y) { return alpha[size_t(y - read.top) * size_t(rw) + size_t(x - read.left)]; };
    auto opaqueAt = [&](int32_t x, int32_t y) {
        return x >= sourceBounds.left && x < sourceBounds.right && y >= sourceBounds.top && y < sourceBounds.bottom &&
               x >= read.left && x < read.right && y >= read.top && y < read.bottom && alphaAt(x, y) == 255;
    };
    for (int32_t y = reach.top; y < reach.bottom; ++y)
        for (int32_t x = reach.left; x < reach.right; ++x) {
            const int32_t a = alphaAt(x, y);
            if (a == 0) continue;
            if (a == 255 && opaqueAt(x - 1, y) && opaqueAt(x + 1, y) && opaqueAt(x, y - 1) && opaqueAt(x, y + 1)) {
                if (x >= d.left && x < d.right && y >= d.top && y < d.bottom)
                    out[size_t(y - d.top) * size_t(dw) + size_t(x - d.left)] = 255;
                continue;
            }
            const int32_t top = std::max(y - f, d.top), bottom = std::min(y + f, d.bottom - 1);
            for (int32_t yy = top; yy <= bottom; ++yy) {
                const int32_t k = yy - y + f;
                const int32_t left = std::max(x - half[size_t(k)], d.left), right = std::min(x + half[size_t(k)], d.right - 1);
                for (int32_t xx = left; xx <= right; ++xx) {
                    const size_t cell = size_t(k) * size_t(g) + size_t(xx - x + f);
                    const int32_t v = (outer[cell] * a + inner[cell] * (255 - a)) / 255;
                    uint8_t& e = out[size_t(yy - d.top) * size_t(dw) + size_t(xx - d.left)];
                    if (v > e) e = uint8_t(v);
                }
            }
        }
    ZTVOffscreenAccessor writer(&edge);
    if (writer.Lock(1, d) != 1) return;
    size_t k = 0;
    for (int32_t y = d.top; y < d.bottom; ++y)
        for (int32_t x = d.left; x < d.right; ++x, ++k)
            if (writer.PixelAddress(x, y)) writer.SetAlpha(out[k]);
}

} // namespace Zantor
