#include "framework/document/brush/ZTBrushAreaLimiter.h"

#include <algorithm>

#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

constexpr int32_t kGrayBit = 0x10;
constexpr int32_t kColorBit = 0x20;

uint32_t ToWidth(uint32_t full32, int32_t width) {
    return width == 1 ? full32 >> 24 : width == 2 ? full32 >> 16 : full32;
}

std::shared_ptr<ZTBitmap1Bit> NewMask(int32_t width, int32_t height) {
    auto m = std::make_shared<ZTBitmap1Bit>();
    m->Allocate(std::max(width, 1), std::max(height, 1));
    return m;
}

} // namespace

ZTBrushAreaLimiter::ZTBrushAreaLimiter() = default;
ZTBrushAreaLimiter::~ZTBrushAreaLimiter() = default;

void ZTBrushAreaLimiter::Configure(const std::shared_ptr<ZTVOffscreen>& reference, int32_t offsetX, int32_t offsetY,
                                   const std::shared_ptr<ZTBrushAreaReferenceRenderer>& renderer, const SRect& limit,
                                   const SBrushAreaSettings& settings) {
    m_reference = reference;
    m_refX = offsetX;
    m_refY = offsetY;
    m_renderer = renderer;
    m_limit = limit;
    m_settings = settings;
    m_blockFlags.assign(reference ? size_t(reference->GetBlockCount()) : 0, 0);
    m_maskX = limit.left;
    m_maskY = limit.top;
    const int32_t w = limit.right - limit.left, h = limit.bottom - limit.top;
    m_result = NewMask(w, h);
    m_match = NewMask(w, h);
    m_grown = NewMask(w, h);
    m_colorList = settings.colors.empty() ? nullptr : NewMask(w, h);
    m_picked = 0;
    m_cancelled = 0;
}

void ZTBrushAreaLimiter::SetCoverageImages(const std::shared_ptr<ZTVOffscreen>& first,
                                           const std::shared_ptr<ZTVOffscreen>& second, int32_t secondX,
                                           int32_t secondY, int32_t secondKind) {
    m_coverage1 = first;
    m_coverage2 = second;
    m_coverage2X = secondX;
    m_coverage2Y = secondY;
    m_coverage2Kind = secondKind;
}

uint32_t ZTBrushAreaLimiter::GetBlockFlags(int32_t index) const {
    return index >= 0 && size_t(index) < m_blockFlags.size() ? m_blockFlags[size_t(index)] : 0;
}

void ZTBrushAreaLimiter::GetTargetColor(uint32_t& red, uint32_t& green, uint32_t& blue, uint32_t& alpha) const {
    red = m_target[0];
    green = m_target[1];
    blue = m_target[2];
    alpha = m_target[3];
}

SAreaMask ZTBrushAreaLimiter::RefMask(const std::shared_ptr<ZTBitmap1Bit>& bits) const {
    // mask pixel = image pixel - mask origin = reference pixel + reference offset - mask origin.
    return SAreaMask{bits, m_maskX - m_refX, m_maskY - m_refY};
}

int32_t ZTBrushAreaLimiter::Prepare(int32_t x, int32_t y, int32_t extent, SRect& out) {
    m_cancelled = 0;
    if (!m_result || !m_limit.ContainsPoint(SPoint{x, y})) return 0;
    if (m_settings.growth < 0) extent -= m_settings.growth;
    SRect q{x - extent, y - extent, x + extent, y + extent};
    if (!q.Intersect(m_limit)) return 0;
    q.Offset(-m_maskX, -m_maskY);
    m_result->ClearRect(q.left, q.top, q.right, q.bottom);
    m_seedRefX = x - m_refX;
    m_seedRefY = y - m_refY;
    SRect bounds{0, 0, 0, 0};
    int32_t count = 0;
    const bool prepareBlocks = true, strict = false;
    // With gap closing the grown border is the barrier: the region is where it is clear.
    const bool gaps = m_settings.gapClosing != 0;
    if (!SeedFill(*m_result, gaps ? *m_grown : *m_match, x - m_maskX, y - m_maskY, 1, gaps ? 0 : 1, prepareBlocks,
                  strict, q, bounds, count))
        return 0;
    if (m_settings.growth != 0 && !GrowRegion(bounds, (m_settings.flags & kGrowDarker) != 0, q)) return 0;
    bounds.Offset(m_maskX, m_maskY);
    out = bounds;
    return 1;
}

bool ZTBrushAreaLimiter::Fillable(const ZTBitmap1Bit& result, const ZTBitmap1Bit& match, int32_t x, int32_t y,
                                  int32_t fill, int32_t matchValue) const {
    if (int32_t(result.GetPixel(x, y)) == fill) return false;
    if (int32_t(match.GetPixel(x, y)) != matchValue) return false;
    return !(m_colorList && m_colorList->GetPixel(x, y));
}

int32_t ZTBrushAreaLimiter::PixelCheck(int32_t x, int32_t y, bool prepareBlocks, bool strict, const SRect& bound) {
    bool ok = bound.ContainsPoint(SPoint{x, y});
    if (ok && prepareBlocks) {
        const int32_t rx = x + m_maskX - m_refX, ry = y + m_maskY - m_refY;
        ok = (m_settings.gapClosing ? CheckGapSquare(rx, ry) : PrepareBlock(rx, ry)) != 0;
    }
    if (ok) return 1;
    return strict || m_cancelled ? -1 : 0;
}

int32_t ZTBrushAreaLimiter::SeedFill(ZTBitmap1Bit& result, const ZTBitmap1Bit& match, int32_t a, int32_t b,
                                     int32_t fill, int32_t matchValue, bool prepareBlocks, bool strict,
                                     const SRect& bound, SRect& out, int32_t& count) {
    m_spans.clear();
    count = 0;
    const int32_t w = match.GetWidth(), h = match.GetHeight();
    if (a < 0 || b < 0 || a >= w || b >= h) return 0;
    if (PixelCheck(a, b, prepareBlocks, strict, bound) != 1) return 0;
    if (int32_t(result.GetPixel(a, b)) == fill) return 0;
    const int32_t region = match.GetPixel(a, b) ? 1 : 0;
    if (region != matchValue) return 0;
    out = SRect{a, b, a + 1, b + 1};
    auto push = [&](int32_t row, int32_t left, int32_t right, int32_t dy) {
        if (row + dy >= 0 && row + dy < h) m_spans.push_back(SSpan{row, left, right, dy});
    };
    bool aborted = false;
    // Fillable and passing the pixel check; a check that aborts ends the whole fill.
    // The check first: it builds the match bits of the pixel's block.
    auto ok = [&](int32_t x, int32_t y) {
        if (aborted || x < 0 || x >= w) return false;
        const int32_t check = PixelCheck(x, y, prepareBlocks, strict, bound);
        if (check < 0) aborted = true;
        return check == 1 && Fillable(result, match, x, y, fill, region);
    };
    auto set = [&](int32_t x, int32_t y) {
        SetMaskBit(result, x, y, fill != 0);
        ++count;
        out.AddPoint(SPoint{x, y});
    };
    push(b, a, a, 1);
    push(b + 1, a, a, -1);
    while (!m_spans.empty() && !aborted) {
        const SSpan s = m_spans.back();
        m_spans.pop_back();
        const int32_t y = s.row + s.direction;
        if (y < 0 || y >= h) continue;
        int32_t x = s.left;
        for (; x >= 0 && ok(x, y); --x) set(x, y);
        int32_t left;
        if (x >= s.left) goto skip;
        left = x + 1;
        if (left < s.left) push(y, left, s.left - 1, -s.direction);
        x = s.left + 1;
        do {
            for (; x < w && ok(x, y); ++x) set(x, y);
            push(y, left, x - 1, s.direction);
            if (x > s.right + 1) push(y, s.right + 1, x - 1, -s.direction);
        skip:
            for (++x; x <= s.right && !ok(x, y); ++x) {
            }
            left = x;
        } while (x <= s.right && !aborted);
    }
    if (aborted || m_cancelled) return 0;
    out.right = std::min(out.right, w);
    out.bottom = std::min(out.bottom, h);
    return 1;
}

int32_t ZTBrushAreaLimiter::CheckCancel() {
    if (m_progress && ProgressIsCancelled(m_progress)) m_cancelled = 1;
    return m_cancelled ? 0 : 1;
}

int32_t ZTBrushAreaLimiter::RenderBlock(int32_t, const SRect& refRect) {
    if (!m_renderer || !m_reference) return 1;
    if (!m_renderer->RenderBlock(*m_reference, refRect)) return 0;
    if ((m_settings.flags & kRenderCoverage) && m_coverage1) m_renderer->RenderCoverage(m_coverage1, refRect);
    return 1;
}

void ZTBrushAreaLimiter::PickColor(int32_t refX, int32_t refY) {
    m_picked = 1;
    if (m_settings.matchMode != 0 || !m_reference) return;
    const int32_t depth = m_reference->GetChannelDepth();
    const uint32_t full = AreaFullScale(depth);
    m_target[0] = m_target[1] = m_target[2] = full;
    m_target[3] = 0;
    ZTVOffscreenAccessor a(m_reference.get());
    if (!a.Lock(0, SRect{refX, refY, refX + 1, refY + 1}) || !a.PixelAddress(refX, refY) || !a.AlphaAddress()) return;
    m_target[3] = ReadAreaChannel(a.AlphaAddress(), depth);
    const uint8_t* c = a.ColorAddress();
    const int32_t order = m_reference->GetChannelOrder();
    if (!c) return;
    if (order & kColorBit) {
        m_target[2] = ReadAreaChannel(c, depth);
        m_target[1] = ReadAreaChannel(c + depth, depth);
        m_target[0] = ReadAreaChannel(c + 2 * depth, depth);
    } else if (order & kGrayBit) {
        m_target[0] = m_target[1] = m_target[2] = ReadAreaChannel(c, depth);
    }
}

int32_t ZTBrushAreaLimiter::PrepareBlock(int32_t refX, int32_t refY) {
    if (!m_reference) return 0;
    const int32_t index = m_reference->BlockIndexAt(refX, refY);
    if (index < 0) return 0;
    uint32_t& flags = m_blockFlags[size_t(index)];
    const bool gaps = m_settings.gapClosing != 0, list = m_colorList != nullptr;
    if (!gaps && !list && (flags & kBlockMatched)) return 1;
    if (gaps && (flags & kBlockGrown) && (!list || (flags & kBlockColorList))) return 1;
    if (!gaps && list && (flags & kBlockColorList)) return 1;
    SRect limitRef = m_limit;
    limitRef.Offset(-m_refX, -m_refY);
    SRect block = m_reference->BlockRect(index);
    if (!block.Intersect(limitRef)) return 0;
    if (!(flags & kBlockRendered)) {
        flags |= kBlockRendered;
        if (!RenderBlock(index, block)) return 0;
    }
    if (!m_picked) PickColor(m_seedRefX, m_seedRefY);
    bool changed = false;
    SRect wide = block;
    if (gaps) {
        const int32_t grow = m_settings.gapMargin / 2 + 2;
        wide.Inflate(grow, grow);
        wide.Intersect(limitRef);
        for (int32_t y = wide.top; y < wide.bottom; y += 256 - (y & 255))
            for (int32_t x = wide.left; x < wide.right; x += 256 - (x & 255)) {
                const int32_t other = m_reference->BlockIndexAt(x, y);
                if (other >= 0 && !(m_blockFlags[size_t(other)] & kBlockMatched)) changed = true;
            }
    }
    auto build = [&](const SRect& r) {
        BuildColorMatchMask(m_reference, RefMask(m_match), r, m_settings.flags, m_settings.matchMode,
                            m_settings.tolerance, int32_t(m_target[0]), int32_t(m_target[1]), int32_t(m_target[2]),
                            int32_t(m_target[3]), m_settings.alphaIsWhite);
        if (m_coverage1) BuildCoverageMask(RefMask(m_match), m_coverage1, r, 0, 1);
        if (m_coverage2) {
            SAreaMask moved = RefMask(m_match);
            moved.originX -= m_coverage2X;
            moved.originY -= m_coverage2Y;
            SRect r2 = r;
            r2.Offset(m_coverage2X, m_coverage2Y);
            BuildCoverageMask(moved, m_coverage2, r2, m_coverage2Kind, 1);
        }
    };
    if (!(flags & kBlockMatched) || changed) {
        flags |= kBlockMatched;
        build(block);
        // The gap border of this block reads its neighbours' match bits.
        if (gaps)
            for (int32_t y = wide.top; y < wide.bottom; y += 256 - (y & 255))
                for (int32_t x = wide.left; x < wide.right; x += 256 - (x & 255)) {
                    const int32_t other = m_reference->BlockIndexAt(x, y);
                    if (other < 0 || (m_blockFlags[size_t(other)] & kBlockMatched)) continue;
                    m_blockFlags[size_t(other)] |= kBlockMatched | kBlockRendered;
                    SRect o = m_reference->BlockRect(other);
                    if (o.Intersect(limitRef)) {
                        RenderBlock(other, o);
                        build(o);
                    }
                }
    }
    if (gaps) {
        flags |= kBlockGrown;
        SRect maskRect = block;
        maskRect.Offset(m_refX - m_maskX, m_refY - m_maskY);
        SRect protect = m_protected;
        protect.Offset(-m_maskX, -m_maskY);
        GrowMaskBorder(m_match, m_grown, m_settings.gapMargin, maskRect, protect);
    }
    if (list && !(flags & kBlockColorList)) {
        flags |= kBlockColorList;
        ApplyColorList(block);
    }
    return CheckCancel();
}

void ZTBrushAreaLimiter::ApplyColorList(const SRect& refRect) {
    const int32_t w = refRect.right - refRect.left, h = refRect.bottom - refRect.top;
    auto scratch = NewMask(w, h);
    const int32_t width = m_settings.colorWidth;
    const int32_t full = int32_t(AreaFullScale(width));
    for (const ZTRGBColor& c : m_settings.colors) {
        scratch->ClearRect(0, 0, w, h);
        BuildColorMatchMask(m_reference, SAreaMask{scratch, refRect.left, refRect.top}, refRect, m_settings.flags, 0, 0,
                            int32_t(ToWidth(c.GetRed(), width)), int32_t(ToWidth(c.GetGreen(), width)),
                            int32_t(ToWidth(c.GetBlue(), width)), full, m_settings.alphaIsWhite);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (!scratch->GetPixel(x, y)) continue;
                const int32_t mx = refRect.left + x + m_refX - m_maskX, my = refRect.top + y + m_refY - m_maskY;
                if (mx >= 0 && my >= 0 && mx < m_colorList->GetWidth() && my < m_colorList->GetHeight())
                    SetMaskBit(*m_colorList, mx, my, true);
            }
    }
}

int32_t ZTBrushAreaLimiter::CheckGapSquare(int32_t refX, int32_t refY) {
    const int32_t e = m_settings.gapMargin;
    SRect limitRef = m_limit;
    limitRef.Offset(-m_refX, -m_refY);
    const int32_t xs[5] = {refX, std::max(refX - e, limitRef.left), std::min(refX + e, limitRef.right - 1),
                           std::max(refX - e, limitRef.left), std::min(refX + e, limitRef.right - 1)};
    const int32_t ys[5] = {refY, std::max(refY - e, limitRef.top), std::max(refY - e, limitRef.top),
                           std::min(refY + e, limitRef.bottom - 1), std::min(refY + e, limitRef.bottom - 1)};
    bool ready = true;
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t index = m_reference ? m_reference->BlockIndexAt(xs[i], ys[i]) : -1;
        if (index < 0 || !(m_blockFlags[size_t(index)] & kBlockGrown)) ready = false;
    }
    if (ready) return 1;
    for (int32_t i = 0; i < 5; ++i)
        if (!PrepareBlock(xs[i], ys[i])) return 0;
    return 1;
}

int32_t ZTBrushAreaLimiter::GrowRegion(SRect& bounds, bool darker, const SRect& bound) {
    const int32_t g = m_settings.growth;
    SRect b = bounds;
    const int32_t widen = std::max(g, 1);
    b.Inflate(widen, widen);
    if (!b.Intersect(bound)) return 1;
    const int32_t w = b.right - b.left, h = b.bottom - b.top;
    auto region = NewMask(w, h), grown = NewMask(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (m_result->GetPixel(b.left + x, b.top + y)) {
                SetMaskBit(*region, x, y, true);
                SetMaskBit(*grown, x, y, true);
            }
    if (darker && g > 0) {
        SRect local{0, 0, 0, 0};
        const int32_t offsetX = b.left + m_maskX - m_refX, offsetY = b.top + m_maskY - m_refY;
        if (!GrowConnectedArea(*region, *grown, m_reference, nullptr, offsetX, offsetY, g, SRect{0, 0, w, h}, local,
                               m_progress)) {
            m_cancelled = 1;
            return 0;
        }
        local.Offset(b.left, b.top);
        bounds.Union(local);
    } else {
        // The border grows (widens) or shrinks by |g| with a square.
        const int32_t radius = std::abs(g);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                bool any = false, all = true;
                for (int32_t j = std::max(0, y - radius); j <= std::min(h - 1, y + radius); ++j)
                    for (int32_t i = std::max(0, x - radius); i <= std::min(w - 1, x + radius); ++i) {
                        const bool on = region->GetPixel(i, j);
                        any |= on;
                        all &= on;
                    }
                SetMaskBit(*grown, x, y, g > 0 ? any : all);
            }
        if (g > 0) bounds = b;
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) SetMaskBit(*m_result, b.left + x, b.top + y, grown->GetPixel(x, y));
    return CheckCancel();
}

} // namespace Zantor
