// The image drawing of the offscreen graphic context: per-pixel tinted draws through the brightness
// curve, rectangles handed to the image's compositing operations, and nearest-pixel scaled draws, the
// general one split per target block over the parallel loop.
#include <algorithm>
#include <array>
#include <climits>
#include <mutex>
#include <type_traits>
#include <cmath>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTMath.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"

namespace Zantor {

namespace {

// 8.8 fixed point for the compositing operations, 256 opaque.
int32_t Opacity88(const ZTChannel& alpha) {
    const uint32_t a = alpha.Get8();
    return a == 255 ? 256 : RoundToNearest(a * 256 / 255.0);
}

uint32_t To8(uint32_t value, int32_t bytes) { return bytes == 1 ? value : bytes == 2 ? value >> 8 : value >> 24; }
uint32_t From8(uint32_t value, int32_t bytes) {
    return bytes == 1 ? value : bytes == 2 ? value * 257u : value * 0x01010101u;
}
uint32_t ToDepth(uint32_t value, int32_t from, int32_t to) {
    if (from == to) return value;
    return ChannelAtDepth(ChannelToFullScale(value, from), to);
}

// The source pixel under the accessor at its own depth: alpha, then blue, green, red (a gray value in
// all three, 0 for an alpha-only image). False when its block holds no data or the layout holds four
// colour values.
bool ReadSource(const ZTVOffscreenAccessor& acc, uint32_t v[4]) {
    const uint8_t* a = acc.AlphaAddress();
    const uint8_t* c = acc.ColorAddress();
    if (!a || !c) return false;
    const int32_t d = acc.GetChannelBytes();
    const int32_t order = acc.GetChannelOrder();
    v[0] = ReadChannelValue(a, d);
    if (order & 0x20) {
        v[1] = ReadChannelValue(c, d);
        v[2] = ReadChannelValue(c + d, d);
        v[3] = ReadChannelValue(c + 2 * d, d);
    } else if (order & 0x10) {
        v[1] = v[2] = v[3] = ReadChannelValue(c, d);
    } else if (order & 0x40) {
        return false;
    } else {
        v[1] = v[2] = v[3] = 0;
    }
    return true;
}

template <bool kEightBit>
bool ReadPixel(const ZTVOffscreenAccessor& acc, uint32_t v[4]) {
    if constexpr (kEightBit) {
        const uint8_t* a = acc.AlphaAddress();
        const uint8_t* c = acc.ColorAddress();
        if (!a || !c) return false;
        v[0] = a[0], v[1] = c[0], v[2] = c[1], v[3] = c[2];
        return true;
    } else {
        return ReadSource(acc, v);
    }
}

// The per-pixel rule of the tinted draws: gray or colour values through the curve, mixed toward the
// tint, written opaque or blended by the source alpha times the opacity.
struct TintRule {
    const uint8_t* curve;
    bool gray;
    uint32_t opacity, strength;
    uint32_t tint[3];  // blue, green, red

    // Both accessors stand on their pixels; a target without data there is left alone by the writers.
    // kEightBit: a colour source and a target of one byte a channel, read without asking the layouts.
    template <bool kEightBit>
    void Apply(const ZTVOffscreenAccessor& source, ZTVOffscreenAccessor& target) const {
        uint32_t v[4];
        if (!ReadPixel<kEightBit>(source, v)) return;
        const int32_t sd = kEightBit ? 1 : source.GetChannelBytes();
        const uint32_t a = To8(v[0], sd);
        if (a == 0) return;
        const uint32_t L = a * opacity / 255;
        if (L == 0) return;
        uint32_t out[3];
        if (gray) {
            const uint32_t lum = (To8(v[3], sd) * 19595 + To8(v[2], sd) * 38467 + To8(v[1], sd) * 7471) >> 16;
            out[0] = out[1] = out[2] = curve[lum];
        } else {
            for (int k = 0; k < 3; ++k) out[k] = curve[To8(v[1 + k], sd)];
        }
        if (strength != 0)
            for (int k = 0; k < 3; ++k) out[k] = (out[k] * (255 - strength) + tint[k] * strength) / 255;
        const int32_t td = kEightBit ? 1 : target.GetChannelBytes();
        if (L == 255)
            target.SetPixel(From8(255, td), From8(out[0], td), From8(out[1], td), From8(out[2], td));
        else
            target.BlendPixel(From8(L, td), From8(out[0], td), From8(out[1], td), From8(out[2], td));
    }
};

// Calls f with std::true_type when the source holds colour and both images one byte a channel, so that
// the per-pixel code reads the source without asking its layout.
template <class F>
void WithEightBitForm(const ZTVOffscreen& source, const ZTVOffscreen& target, F f) {
    if (source.GetChannelOrder() == 33 && source.GetChannelDepth() == 1 && target.GetChannelDepth() == 1)
        f(std::true_type{});
    else
        f(std::false_type{});
}

TintRule MakeTintRule(const std::array<uint8_t, 256>& curve, int32_t mode, const ZTRGBColor& tint,
                      const ZTChannel& strength, const ZTChannel& alpha) {
    return TintRule{curve.data(), mode == 2, alpha.Get8(), strength.Get8(),
                    {tint.GetBlue8(), tint.GetGreen8(), tint.GetRed8()}};
}

// Where a resized draw lands: D in target pixels, the source window S, the steps and the counts.
struct ScaledGeometry {
    SRect D;
    SRectD S;
    double kx, ky;
    int32_t columns, rows;
};

bool PlaceScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                 const SRect& clip, SPoint origin, const ZTVOffscreen& target, const ZTVOffscreen& source,
                 ScaledGeometry& g) {
    if (dw <= 0 || dh <= 0) return false;
    SRect D{x, y, x + dw, y + dh};
    if (!D.Intersect(clip)) return false;
    D.Offset(origin.x, origin.y);
    if (!D.Intersect(target.GetBounds())) return false;
    // Skipped from the target's edge too, so that a cut never moves the picture.
    const int32_t skipX = D.left - (x + origin.x), skipY = D.top - (y + origin.y);
    g.kx = double(sw) / dw;
    g.ky = double(sh) / dh;
    SRectD S{sx + g.kx * skipX, sy + g.ky * skipY, double(sx) + sw, double(sy) + sh};
    if (!S.Intersect(SRectD{0, 0, double(source.GetWidth()), double(source.GetHeight())})) return false;
    g.columns = std::min(D.right - D.left, int32_t((S.right - S.left) / g.kx));
    g.rows = std::min(D.bottom - D.top, int32_t((S.bottom - S.top) / g.ky));
    if (g.columns <= 0 || g.rows <= 0) return false;
    g.D = D;
    g.S = S;
    return true;
}

// Walks the rows x columns of a resized draw: the target from (left, top) pixel by pixel, the source at
// the sampled columns and rows; visit(source, target, same) where the source pixel has data, same when it
// is the pixel of the previous visit in this row (an enlargement repeats source columns).
template <class Visit>
void SampleRows(ZTVOffscreenAccessor& s, ZTVOffscreenAccessor& t, int32_t left, int32_t top, int32_t columns,
                int32_t rows, double startX, double startY, double kx, double ky, Visit visit) {
    std::vector<int32_t> xs(size_t(std::max(columns, 0)));
    for (int32_t i = 0; i < columns; ++i) xs[size_t(i)] = FloorWithTolerance(i * kx + startX);
    for (int32_t j = 0; j < rows; ++j) {
        const int32_t y = FloorWithTolerance(j * ky + startY);
        t.PixelAddress(left, top + j);
        int32_t previous = INT32_MIN;
        for (int32_t i = 0; i < columns; ++i) {
            if (i) t.NextPixel();
            const int32_t x = xs[size_t(i)];
            if (x == previous) {
                visit(s, t, true);
                continue;
            }
            previous = INT32_MIN;
            if (s.GetCursor().MoveInBlock(x, y) || s.PixelAddress(x, y)) {
                previous = x;
                visit(s, t, false);
            }
        }
    }
}

// One target block of the general resized draw.
template <bool kEightBit, class Write>
bool ScaleBlock(ZTVOffscreen* target, ZTVOffscreen* source, const SRect& B, double startX, double startY, double kx,
                double ky, Write write) {
    ZTVOffscreenAccessor t(target);
    ZTVOffscreenAccessor s(source);
    const SRectD area{startX, startY, startX + (B.right - B.left) * kx, startY + (B.bottom - B.top) * ky};
    if (!t.Lock(1, B) || !s.Lock(0, area.ToEnclosingRect())) return false;
    const int32_t sd = s.GetChannelBytes(), td = t.GetChannelBytes();
    SampleRows(s, t, B.left, B.top, B.right - B.left, B.bottom - B.top, startX, startY, kx, ky,
               [&, v = std::array<uint32_t, 4>{}, present = false](const ZTVOffscreenAccessor& from,
                                                                   ZTVOffscreenAccessor& to, bool same) mutable {
                   if (!same) present = ReadPixel<kEightBit>(from, v.data());
                   if (present && to.AlphaAddress()) write(to, v.data(), sd, td);
               });
    return true;
}

constexpr uint32_t kOpaque8 = 255;

// The draw modes of DrawOffscreen and its kin: copy, composite (any other) and invert.
constexpr int32_t kDrawCopy = 1, kDrawInvert = 3;

bool OneByteEach(const ZTVOffscreen& a, const ZTVOffscreen& b) {
    return a.GetChannelDepth() == 1 && b.GetChannelDepth() == 1;
}

// A draw the target's depth has no rule for is refused aloud: drawing nothing would pass for a drawing.
[[noreturn]] void RefuseDeeper(const char* file, int32_t line, const char* reason) {
    throw ZTException(2, file, line, reason);
}

// The per-pixel writes of the block workers: v holds the sampled source's alpha and three colour values at
// depth sd, the target takes depth td.
void CopyBlockScaled(ZTVOffscreenAccessor& t, const uint32_t* v, int32_t sd, int32_t td) {
    t.SetPixel(ToDepth(v[0], sd, td), ToDepth(v[1], sd, td), ToDepth(v[2], sd, td), ToDepth(v[3], sd, td));
}

void InvertBlockScaled(ZTVOffscreenAccessor& t, const uint32_t* v, int32_t sd, int32_t td) {
    t.XorPixel(ToDepth(v[0], sd, td), ToDepth(v[1], sd, td), ToDepth(v[2], sd, td), ToDepth(v[3], sd, td));
}

void BlendBlockScaled(ZTVOffscreenAccessor& t, const uint32_t* v, int32_t sd, int32_t td, uint32_t alpha8) {
    const uint32_t w = alpha8 * To8(v[0], sd) / 255;
    t.CompositePixel(From8(w, td), ToDepth(v[1], sd, td), ToDepth(v[2], sd, td), ToDepth(v[3], sd, td));
}

// The placed draw split per target block over the parallel loop, each sampled source pixel that holds data
// written by write(target, v, sd, td).
template <class Write>
void DrawPlaced(ZTVOffscreen& target, ZTVOffscreen& source, const ScaledGeometry& g, Write write) {
    const ZTVBlockGetter blocks(&target, SRect{g.D.left, g.D.top, g.D.left + g.columns, g.D.top + g.rows}, 1);
    WithEightBitForm(source, target, [&](auto eight) {
        const auto scale = [&](int32_t n) {
            SRect B;
            if (!blocks.BlockAt(n, B)) return true;
            return ScaleBlock<decltype(eight)::value>(&target, &source, B, g.S.left + (B.left - g.D.left) * g.kx,
                                                      g.S.top + (B.top - g.D.top) * g.ky, g.kx, g.ky, write);
        };
        // A worker cannot open blocks the caller holds open for writing: the caller draws those itself.
        std::mutex refusedLock;
        std::vector<int32_t> refused;
        ZTParallelLoop::For(blocks.BlockCount(), [&](int32_t n) {
            if (scale(n)) return;
            std::lock_guard<std::mutex> hold(refusedLock);
            refused.push_back(n);
        });
        for (int32_t n : refused) scale(n);
    });
}

// The source rectangle drawn onto the target rectangle (local to the clip and the origin) at any depths,
// nearest pixel: copied, inverted or composited by the 8-bit opacity.
void DrawResized(ZTVOffscreen& target, const SRect& clip, SPoint origin, const SRect& to, ZTVOffscreen& source,
                 const SRect& from, uint32_t alpha8, int32_t mode) {
    ScaledGeometry g;
    if (!PlaceScaled(to.left, to.top, to.right - to.left, to.bottom - to.top, from.left, from.top, from.right - from.left,
                     from.bottom - from.top, clip, origin, target, source, g))
        return;
    // Lambdas, not function pointers, so that the per-pixel write inlines into the block loop.
    if (mode == kDrawCopy)
        DrawPlaced(target, source, g, [](auto&&... a) { CopyBlockScaled(a...); });
    else if (mode == kDrawInvert)
        DrawPlaced(target, source, g, [](auto&&... a) { InvertBlockScaled(a...); });
    else
        DrawPlaced(target, source, g, [alpha8](ZTVOffscreenAccessor& t, const uint32_t* v, int32_t sd, int32_t td) {
            BlendBlockScaled(t, v, sd, td, alpha8);
        });
}

// The part of a deeper image at one byte a channel (each value's high byte), laid out as the image; blocks
// the image holds no data in hold none here either.
std::shared_ptr<ZTVOffscreen> NarrowedPart(ZTVOffscreen& image, const SRect& part) {
    auto narrow = ZTVOffscreen::Create();
    narrow->InitKind(part.right - part.left, part.bottom - part.top, 1, image.GetChannelOrder());
    ZTVOffscreenAccessor from(&image), to(narrow.get());
    if (from.Lock(0, part) != 1 || to.Lock(1, narrow->GetBounds()) != 1)
        RefuseDeeper(__FILE__, __LINE__, "the deeper image could not be opened for its one-byte copy");
    const int32_t d = image.GetChannelDepth(), values = from.GetChannelImageCount();
    for (int32_t y = part.top; y < part.bottom; ++y)
        for (int32_t x = part.left; x < part.right; ++x) {
            if (!image.IsBlockAllocatedAt(x, y) || !from.PixelAddress(x, y) || !from.AlphaAddress()) continue;
            if (!to.PixelAddress(x - part.left, y - part.top)) continue;
            *to.AlphaAddress() = uint8_t(To8(ReadChannelValue(from.AlphaAddress(), d), d));
            for (int32_t k = 0; k < values && from.ColorAddress(); ++k)
                to.ColorAddress()[k] = uint8_t(To8(ReadChannelValue(from.ColorAddress() + k * d, d), d));
        }
    return narrow;
}

// One of the images' one-byte compositing operations, operation(target, rectangle, source, source corner),
// with a deeper image on either side: the source is read at one byte; a deeper target takes what the
// operation draws onto a clear one-byte image laid out as it, composited at its own depth, so that it gets
// the one-byte draw's pixels within rounding and keeps its own precision elsewhere.
template <class Operation>
void DrawThroughOneByte(ZTVOffscreen& target, const SRect& to, ZTVOffscreen& source, SPoint from, Operation operation) {
    SRect d, s;
    if (!ClipBlitRects(to.left, to.top, to.right - to.left, to.bottom - to.top, from.x, from.y, target.GetWidth(),
                       target.GetHeight(), source.GetWidth(), source.GetHeight(), d, s))
        return;
    std::shared_ptr<ZTVOffscreen> narrowed;
    ZTVOffscreen* read = &source;
    SPoint at{s.left, s.top};
    if (source.GetChannelDepth() != 1) {
        narrowed = NarrowedPart(source, s);
        read = narrowed.get();
        at = SPoint{0, 0};
    }
    if (target.GetChannelDepth() == 1) {
        operation(&target, d, read, at);
        return;
    }
    const int32_t w = d.right - d.left, h = d.bottom - d.top;
    auto drawn = ZTVOffscreen::Create();
    drawn->InitKind(w, h, 1, target.GetChannelOrder());
    if (drawn->GetChannelOrder() != target.GetChannelOrder() || !operation(drawn.get(), drawn->GetBounds(), read, at))
        RefuseDeeper(__FILE__, __LINE__, "no one-byte composite for the target's layout");
    const ScaledGeometry g{d, SRectD{0, 0, double(w), double(h)}, 1.0, 1.0, w, h};
    DrawPlaced(target, *drawn, g, [](ZTVOffscreenAccessor& t, const uint32_t* v, int32_t sd, int32_t td) {
        BlendBlockScaled(t, v, sd, td, kOpaque8);
    });
}

} // namespace

bool ZTVOffscreenGraphicContext::ClipDirect(int32_t& x, int32_t& y, int32_t& sx, int32_t& sy, int32_t& w,
                                            int32_t& h, const ZTVOffscreen& source) const {
    return ClipDrawToRect(GetClipRect(), source.GetWidth(), source.GetHeight(), x, y, sx, sy, w, h);
}

void ZTVOffscreenGraphicContext::DrawOffscreenTinted(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx,
                                                     int32_t sy, int32_t w, int32_t h, int32_t mode,
                                                     const ZTRGBColor& tint, const ZTChannel& strength,
                                                     const ZTChannel& alpha) {
    if (!m_target || alpha.Get8() == 0) return;
    if (!ClipDirect(x, y, sx, sy, w, h, source)) return;
    const SPoint o = GetOrigin();
    const int32_t X = x + o.x, Y = y + o.y;
    ZTVOffscreenAccessor s(&source);
    ZTVOffscreenAccessor t(m_target.get());
    if (!s.Lock(0, SRect{sx, sy, sx + w, sy + h}) || !t.Lock(1, SRect{X, Y, X + w, Y + h})) return;
    const TintRule rule = MakeTintRule(GetBrightnessCurve(), mode, tint, strength, alpha);
    WithEightBitForm(source, *m_target, [&](auto eight) {
        for (int32_t j = 0; j < h; ++j) {
            s.PixelAddress(sx, sy + j);
            t.PixelAddress(X, Y + j);
            for (int32_t i = 0; i < w; ++i) {
                if (i) {
                    s.NextPixel();
                    t.NextPixel();
                }
                rule.Apply<decltype(eight)::value>(s, t);
            }
        }
    });
}

void ZTVOffscreenGraphicContext::DrawOffscreen(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy,
                                               int32_t w, int32_t h, const ZTChannel& alpha, int32_t mode) {
    if (!m_target) return;
    const bool oneByte = OneByteEach(source, *m_target);
    if (mode == kDrawInvert && !oneByte) {
        DrawResized(*m_target, GetClipRect(), GetOrigin(), SRect{x, y, x + w, y + h}, source, SRect{sx, sy, sx + w, sy + h},
                    alpha.Get8(), mode);
        return;
    }
    if (!ClipDirect(x, y, sx, sy, w, h, source)) return;
    const SPoint o = GetOrigin();
    const int32_t X = x + o.x, Y = y + o.y;
    const int32_t opacity = Opacity88(alpha);
    if (mode == kDrawCopy) {
        ZTVOffscreen::CopyRect(m_target.get(), X, Y, w, h, &source, sx, sy, 0);
    } else if (mode == kDrawInvert) {
        ZTVOffscreen::InvertImageThroughAlpha(m_target.get(), X, Y, w, h, &source, sx, sy);
    } else if (oneByte) {
        ZTVOffscreen::Composite(m_target.get(), X, Y, w, h, &source, sx, sy, 0, opacity, 0);
    } else {
        DrawThroughOneByte(*m_target, SRect{X, Y, X + w, Y + h}, source, SPoint{sx, sy},
                           [opacity](ZTVOffscreen* to, const SRect& r, ZTVOffscreen* from, SPoint at) {
                               return ZTVOffscreen::Composite(to, r.left, r.top, r.right - r.left, r.bottom - r.top, from,
                                                              at.x, at.y, 0, opacity, 0);
                           });
    }
}

void ZTVOffscreenGraphicContext::DrawOffscreenColored(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx,
                                                      int32_t sy, int32_t w, int32_t h, const ZTChannel& alpha,
                                                      const ZTRGBColor& color, int32_t mode) {
    if (!m_target) return;
    const bool oneByte = OneByteEach(source, *m_target);
    if (mode == kDrawInvert && !oneByte)
        RefuseDeeper(__FILE__, __LINE__, "no inverting colour draw through a mask of this depth");
    SRect d, s;
    if (!ClipBlit(x, y, sx, sy, w, h, m_target->GetWidth(), m_target->GetHeight(), source.GetWidth(),
                  source.GetHeight(), d, s))
        return;
    const int32_t opacity = Opacity88(alpha);
    const SVColorValue value = ZTVOffscreen::ColorValueOf(color);
    if (mode == kDrawInvert) {
        ZTVOffscreen::InvertColorThroughMask(m_target.get(), d.left, d.top, d.right - d.left, d.bottom - d.top,
                                             &source, s.left, s.top, color);
    } else if (oneByte) {
        ZTVOffscreen::CompositeWithColor(m_target.get(), d.left, d.top, d.right - d.left, d.bottom - d.top, &source,
                                         s.left, s.top, 0, opacity, 0, value);
    } else {
        DrawThroughOneByte(*m_target, d, source, SPoint{s.left, s.top},
                           [opacity, value](ZTVOffscreen* to, const SRect& r, ZTVOffscreen* from, SPoint at) {
                               return ZTVOffscreen::CompositeWithColor(to, r.left, r.top, r.right - r.left,
                                                                       r.bottom - r.top, from, at.x, at.y, 0, opacity,
                                                                       0, value);
                           });
    }
}

void ZTVOffscreenGraphicContext::DrawPatternThroughMask(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx,
                                                        int32_t sy, int32_t w, int32_t h, ZTVOffscreen& pattern) {
    if (!m_target) return;
    if (!OneByteEach(mask, *m_target)) RefuseDeeper(__FILE__, __LINE__, "no pattern draw through a mask of this depth");
    SRect d, s;
    if (!ClipBlit(x, y, sx, sy, w, h, m_target->GetWidth(), m_target->GetHeight(), mask.GetWidth(),
                  mask.GetHeight(), d, s))
        return;
    ZTVOffscreen::FillPatternThroughMask(m_target.get(), d.left, d.top, d.right - d.left, d.bottom - d.top, &mask,
                                         s.left, s.top, &pattern);
}

void ZTVOffscreenGraphicContext::DrawMaskColored(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy,
                                                 int32_t w, int32_t h, const ZTRGBColor& color, int32_t mode) {
    if (!m_target || mode != kDrawInvert) return;
    if (!OneByteEach(mask, *m_target)) RefuseDeeper(__FILE__, __LINE__, "no inverting colour draw through a mask of this depth");
    SRect d, s;
    if (!ClipBlit(x, y, sx, sy, w, h, m_target->GetWidth(), m_target->GetHeight(), mask.GetWidth(),
                  mask.GetHeight(), d, s))
        return;
    ZTVOffscreen::InvertColorThroughMask(m_target.get(), d.left, d.top, d.right - d.left, d.bottom - d.top, &mask,
                                         s.left, s.top, color);
}

void ZTVOffscreenGraphicContext::DrawOffscreenTintedScaled(int32_t x, int32_t y, int32_t dw, int32_t dh,
                                                           ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t sw,
                                                           int32_t sh, int32_t mode, const ZTRGBColor& tint,
                                                           const ZTChannel& strength, const ZTChannel& alpha) {
    if (!m_target) return;
    if (dw == sw && dh == sh) {
        DrawOffscreenTinted(x, y, source, sx, sy, dw, dh, mode, tint, strength, alpha);
        return;
    }
    if (alpha.Get8() == 0) return;
    ScaledGeometry g;
    if (!PlaceScaled(x, y, dw, dh, sx, sy, sw, sh, GetClipRect(), GetOrigin(), *m_target, source, g)) return;
    ZTVOffscreenAccessor s(&source);
    ZTVOffscreenAccessor t(m_target.get());
    const SRect area{g.D.left, g.D.top, g.D.left + g.columns, g.D.top + g.rows};
    if (!s.Lock(0, g.S.ToEnclosingRect()) || !t.Lock(1, area)) return;
    const TintRule rule = MakeTintRule(GetBrightnessCurve(), mode, tint, strength, alpha);
    WithEightBitForm(source, *m_target, [&](auto eight) {
        SampleRows(s, t, area.left, area.top, g.columns, g.rows, g.S.left, g.S.top, g.kx, g.ky,
                   [&](const ZTVOffscreenAccessor& from, ZTVOffscreenAccessor& to, bool) {
                       rule.Apply<decltype(eight)::value>(from, to);
                   });
    });
}

void ZTVOffscreenGraphicContext::DrawOffscreenScaled(int32_t x, int32_t y, int32_t dw, int32_t dh,
                                                     ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t sw,
                                                     int32_t sh, const ZTChannel& alpha, int32_t mode) {
    if (!m_target) return;
    if (dw == sw && dh == sh) {
        DrawOffscreen(x, y, source, sx, sy, dw, dh, alpha, mode);
        return;
    }
    DrawResized(*m_target, GetClipRect(), GetOrigin(), SRect{x, y, x + dw, y + dh}, source, SRect{sx, sy, sx + sw, sy + sh},
                alpha.Get8(), mode);
}

void ZTVOffscreenGraphicContext::DrawOffscreenColoredScaled(int32_t x, int32_t y, int32_t dw, int32_t dh,
                                                            ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t sw,
                                                            int32_t sh, const ZTChannel& alpha,
                                                            const ZTRGBColor& color, int32_t mode) {
    if (dw == sw && dh == sh) DrawOffscreenColored(x, y, source, sx, sy, sw, sh, alpha, color, mode);
    else DrawOffscreenScaled(x, y, dw, dh, source, sx, sy, sw, sh, alpha, 2);
}

void ZTVOffscreenGraphicContext::DrawPatternThroughMaskScaled(int32_t x, int32_t y, int32_t dw, int32_t dh,
                                                              ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t sw,
                                                              int32_t sh, ZTVOffscreen& pattern) {
    if (dw == sw && dh == sh) DrawPatternThroughMask(x, y, mask, sx, sy, sw, sh, pattern);
    else DrawOffscreenScaled(x, y, dw, dh, mask, sx, sy, sw, sh, ZTChannel(uint8_t(255)), 2);
}

void ZTVOffscreenGraphicContext::DrawMaskColoredScaled(int32_t x, int32_t y, int32_t dw, int32_t dh,
                                                       ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t sw,
                                                       int32_t sh, const ZTRGBColor& color, int32_t mode) {
    if (dw == sw && dh == sh) DrawMaskColored(x, y, mask, sx, sy, sw, sh, color, mode);
    else DrawOffscreenScaled(x, y, dw, dh, mask, sx, sy, sw, sh, ZTChannel(uint8_t(255)), 2);
}

} // namespace Zantor
