/*
 * Draws lines, circles, rectangles, polygons, text and masks into the attached image. Callers pass
 * local coordinates; the methods add the origin and limit the result to AbsoluteClip, then either
 * write pixels through a locked ZTVOffscreenAccessor or hand the work to the image, polygon and
 * font routines. Lines end in PlotThickPoint and circles in BlendAt, both of which test the clip
 * for each pixel. SetTarget comes before BeginDraw, and EndDraw detaches the target, so it must be
 * set again before further drawing. The drawing methods do not consult the record.
 */
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTLineClip.h"
#include "framework/graphics/context/ZTVOffscreenDrawRecord.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreenPolygon.h"

namespace Zantor {

namespace {

int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }

// Strict overlap: rectangles that only share an edge do not meet.
bool Overlaps(const SRect& a, const SRect& b) {
    return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

SRect PointsBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Right and bottom are exclusive, hence the + 1: the single point (5, 5) gives the box 5, 5,
    // 6, 6, and a horizontal line still has a height.
    return SRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
}

// The integer line: clipped to the clip grown by the width, then stepped by the midpoint rule with the
// width across the line.
// The line is cut against clip; only pixels within clip and within the accessor's opened rectangle are written
// (the accessor itself can reach the whole blocks covering it).
void PlotLine(ZTVOffscreenAccessor& acc, SPoint p1, SPoint p2, const SRect& clip, int32_t width,
              const ZTRGBColor& color, const ZTChannel& alpha) {
    if (alpha.Get8() == 0) return;
    SPoint cut[2];
    // Cutting with the width as margin keeps a line whose centre runs just outside the clip but
    // whose thickness reaches into it.
    if (!ClipLineToRect(p1, p2, clip, width, cut)) return;
    SRect writable = clip;
    if (!writable.Intersect(acc.GetOpenRect())) return;
    int32_t x = cut[0].x, y = cut[0].y;
    const int32_t dx = cut[1].x - x, dy = cut[1].y - y;
    // Lines at exactly 45 degrees count as x-major.
    const bool yMajor = std::abs(dx) < std::abs(dy);
    const int32_t major = std::max(std::abs(dx), std::abs(dy)), minor = std::min(std::abs(dx), std::abs(dy));
    const int32_t sx = Sign(dx), sy = Sign(dy);
    const int32_t n = dx == 0 && dy == 0 ? 1 : major;
    // err decides when the minor coordinate moves, and a tie moves it. From (0, 0) to (4, 2) it
    // starts at 2 * 2 - 4 = 0 and the pixels are (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
    int32_t err = 2 * minor - major;
    const bool translucent = alpha.Get8() != 255;
    for (int32_t i = 0; i <= n; ++i) {
        // The thickness runs along the minor axis: sideways for a y-major line, up and down
        // otherwise. A width of 0 still plots one pixel.
        PlotThickPoint(translucent, color, acc, x, y, std::max(width, 1), yMajor ? 1 : 0, yMajor ? 0 : 1, writable,
                       alpha);
        if (err < 0) {
            err += 2 * minor;
        } else {
            err += 2 * minor - 2 * major;
            if (yMajor) x += sx;
            else y += sy;
        }
        if (yMajor) y += sy;
        else x += sx;
    }
}

// The double line: one cross-section per column (or row) at the middle of the line's run through it.
void PlotLineD(ZTVOffscreenAccessor& acc, SPointD p1, SPointD p2, const SRect& clip, int32_t width,
               const ZTRGBColor& color, const ZTChannel& alpha) {
    if (alpha.Get8() == 0) return;
    const bool translucent = alpha.Get8() != 255;
    SRect writable = clip;
    if (!writable.Intersect(acc.GetOpenRect())) return;
    // Equal ends give no direction, so one vertical cross-section is plotted without cutting the
    // segment first; PlotThickPoint drops what lies outside writable.
    if (p1 == p2) {
        PlotThickPoint(translucent, color, acc, FloorWithTolerance(p1.x), FloorWithTolerance(p1.y), width, 0, 1,
                       writable, alpha);
        return;
    }
    SPointD cut[2];
    if (!ClipLineToRectD(p1, p2, clip, width, cut)) return;
    const bool xMajor = std::fabs(cut[1].x - cut[0].x) >= std::fabs(cut[1].y - cut[0].y);
    // Along the major axis u, across it v.
    auto u = [&](const SPointD& p) { return xMajor ? p.x : p.y; };
    // With u and v the code below is written once for both directions; plot turns them back into x
    // and y.
    auto v = [&](const SPointD& p) { return xMajor ? p.y : p.x; };
    SPointD s = cut[0], e = cut[1];
    // The loop counts upward along u, so a segment given from right to left or bottom to top has
    // to be turned round first.
    if (u(s) > u(e)) std::swap(s, e);
    const double us = u(s), vs = v(s), ue = u(e), ve = v(e);
    const auto plot = [&](int32_t along, int32_t across) {
        if (xMajor) PlotThickPoint(translucent, color, acc, along, across, width, 0, 1, writable, alpha);
        else PlotThickPoint(translucent, color, acc, across, along, width, 1, 0, writable, alpha);
    };
    const int32_t first = FloorWithTolerance(us), last = FloorWithTolerance(ue);
    // Both ends in one column: the middle of the segment stands for it. This also keeps a zero ue
    // - us out of the division below.
    if (first == last) {
        plot(first, FloorWithTolerance((vs + ve) / 2));
        return;
    }
    const double k = (ve - vs) / (ue - us);
    // low and high are the line's v where it enters and leaves the current column; the first
    // column is entered at us, not at its edge. From (0.5, 0) to (3.5, 3) k is 1, the first column
    // runs from 0 to 0.5, and columns 0 to 3 get rows 0, 1, 2 and 2.
    double low = vs, high = vs + (first + 1 - us) * k;
    for (int32_t c = first; c < last; ++c) {
        plot(c, FloorWithTolerance((low + high) / 2));
        low = high;
        high = low + k;
    }
    // The last column is covered only up to ue, and low already holds v at its left edge. When the
    // line ends exactly on that edge there is no run left to plot.
    if (last < ue) plot(last, FloorWithTolerance((k * (ue - last) + 2 * low) / 2));
}

void BlendAt(ZTVOffscreenAccessor& acc, int32_t x, int32_t y, const SRect& clip, const ZTRGBColor& color,
             const ZTChannel& alpha) {
    // The explicit test is needed because the accessor can reach pixels beyond the rectangle it
    // was locked for.
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
    // PixelAddress places the accessor on the pixel that BlendPixelColor then changes, so it must
    // come first and succeed.
    if (acc.PixelAddress(x, y)) acc.BlendPixelColor(color, alpha);
}

} // namespace

ZTVOffscreenGraphicContext::ZTVOffscreenGraphicContext() = default;

// m_record is a raw pointer, so it has to be released here if the caller never ended the drawing.
ZTVOffscreenGraphicContext::~ZTVOffscreenGraphicContext() { ZTVOffscreenGraphicContext::EndDraw(); }

void ZTVOffscreenGraphicContext::SetTarget(const std::shared_ptr<ZTVOffscreen>& target) {
    // A record made for the previous target would otherwise keep that image alive, and BeginDraw
    // would not replace it.
    if (m_target) EndDraw();
    m_target = target;
}

void ZTVOffscreenGraphicContext::BeginDraw() {
    if (!m_record && m_target) m_record = NewOffscreenDrawRecord(m_target);
}

void ZTVOffscreenGraphicContext::EndDraw() {
    FreeOffscreenDrawRecord(m_record);
    // Clearing the pointer makes a second EndDraw, such as the destructor's, free nothing twice.
    m_record = nullptr;
    m_target.reset();
}

// The clip is kept in local coordinates; this returns a copy moved into target pixels, the space
// in which the accessors and the image routines work.
SRect ZTVOffscreenGraphicContext::AbsoluteClip() const {
    SRect c = GetClipRect();
    const SPoint o = GetOrigin();
    c.Offset(o.x, o.y);
    return c;
}

void ZTVOffscreenGraphicContext::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                                          const ZTRGBColor& color, const ZTChannel& alpha) {
    if (!m_target) return;
    const SPoint o = GetOrigin();
    const SPoint p1{x1 + o.x, y1 + o.y}, p2{x2 + o.x, y2 + o.y};
    SRect box = PointsBox(p1.x, p1.y, p2.x, p2.y);
    // The box must take in the thickness, because it serves both as the visibility test and as the
    // rectangle to lock.
    box.Inflate(width, width);
    const SRect clip = AbsoluteClip();
    if (!Overlaps(box, clip)) return;
    ZTVOffscreenAccessor acc(m_target.get());
    // The locked box may extend past the clip; PlotLine cuts its writes to the overlap of the two.
    if (!acc.Lock(1, box)) return;
    PlotLine(acc, p1, p2, clip, width, color, alpha);
}

namespace {

// One accessor over the caller's rectangle (moved by the origin) for every segment; plot(acc, segment,
// origin) draws one.
template <class Segment, class Plot>
void DrawSegments(ZTVOffscreen* target, const std::vector<Segment>& segments, SRect area, SPoint o, Plot plot) {
    // The caller's rectangle has to cover the segments together with their width: PlotLine and
    // PlotLineD write nothing outside the opened rectangle, so a smaller one cuts the lines.
    area.Offset(o.x, o.y);
    ZTVOffscreenAccessor acc(target);
    if (!acc.Lock(1, area)) return;
    for (const Segment& s : segments) plot(acc, s);
}

} // namespace

void ZTVOffscreenGraphicContext::DrawLines(const std::vector<SLineSegment>& segments, int32_t l, int32_t t, int32_t r,
                                           int32_t b, int32_t width, const ZTRGBColor& color, const ZTChannel& alpha) {
    if (!m_target) return;
    const SPoint o = GetOrigin();
    const SRect clip = AbsoluteClip();
    DrawSegments(m_target.get(), segments, SRect{l, t, r, b}, o, [&](ZTVOffscreenAccessor& acc, const SLineSegment& s) {
        const SPoint p1{s.x1 + o.x, s.y1 + o.y}, p2{s.x2 + o.x, s.y2 + o.y};
        SRect box = PointsBox(p1.x, p1.y, p2.x, p2.y);
        box.Inflate(width, width);
        // The accessor is already locked for the whole batch, so this test only saves the plotting
        // of segments that cannot show.
        if (Overlaps(box, clip)) PlotLine(acc, p1, p2, clip, width, color, alpha);
    });
}

void ZTVOffscreenGraphicContext::DrawLinesD(const std::vector<SLineSegmentD>& segments, int32_t l, int32_t t,
                                            int32_t r, int32_t b, int32_t width, const ZTRGBColor& color,
                                            const ZTChannel& alpha) {
    if (!m_target) return;
    const SPoint o = GetOrigin();
    const SRect clip = AbsoluteClip();
    DrawSegments(m_target.get(), segments, SRect{l, t, r, b}, o, [&](ZTVOffscreenAccessor& acc, const SLineSegmentD& s) {
        // The origin is added in floating point, so the fractional positions of the ends reach
        // PlotLineD unrounded.
        const SPointD ends[2] = {{s.x1 + o.x, s.y1 + o.y}, {s.x2 + o.x, s.y2 + o.y}};
        SRect box = SRectD::FromPointList(ends, 2).ToEnclosingRect();
        box.Inflate(width, width);
        if (Overlaps(box, clip)) PlotLineD(acc, ends[0], ends[1], clip, width, color, alpha);
    });
}

void ZTVOffscreenGraphicContext::FillRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                                          const ZTChannel& alpha) {
    if (!m_target || alpha.Get8() == 0) return;
    const SPoint o = GetOrigin();
    SRect rc{l, t, r, b};
    rc.Offset(o.x, o.y);
    if (!rc.Intersect(AbsoluteClip())) return;
    const ZTChannel a8(uint8_t(alpha.Get8()));
    // A null alpha pointer selects the opaque fill. The test uses the 8-bit value, so whatever
    // reads as 255 counts as opaque.
    ZTVOffscreen::FillRect(m_target.get(), rc, color, alpha.Get8() == 255 ? nullptr : &a8);
}

void ZTVOffscreenGraphicContext::FillPolygon(const std::vector<SPoint>& points, const ZTRGBColor& color,
                                             const ZTChannel& alpha, const SRect* limit, int32_t exclusiveRight) {
    if (!m_target || alpha.Get8() == 0) return;
    const SPoint o = GetOrigin();
    const SRect clip = AbsoluteClip();
    SRect bound = clip;
    if (limit) {
        bound = *limit;
        // limit is given in local coordinates like the points, so it is moved by the origin before
        // it is cut to the clip, which is already in target pixels.
        bound.Offset(o.x, o.y);
        bound.Intersect(clip);
    }
    const ZTChannel a8(uint8_t(alpha.Get8()));
    if (o.x == 0 && o.y == 0) {
        // The member function hides the free function of the same name, so the namespace has to be
        // spelled out. Without an origin shift the points are passed on uncopied.
        Zantor::FillPolygon(m_target.get(), points, color, &a8, &bound, exclusiveRight);
        return;
    }
    // The caller's points are const and stay local; only this copy is moved.
    std::vector<SPoint> moved(points);
    for (SPoint& p : moved) {
        p.x += o.x;
        p.y += o.y;
    }
    Zantor::FillPolygon(m_target.get(), moved, color, &a8, &bound, exclusiveRight);
}

// cx and cy are changed in the caller, even when the result is false, and from then on are target
// pixels. With origin (5, 0), centre (10, 10) and reach 3, the centre becomes (15, 10) and the
// square 12, 7, 19, 14 before the cut. False means that nothing is visible or the lock failed.
bool ZTVOffscreenGraphicContext::LockAround(ZTVOffscreenAccessor& acc, int32_t& cx, int32_t& cy, int32_t reach) const {
    const SPoint o = GetOrigin();
    cx += o.x;
    cy += o.y;
    SRect lock{cx - reach, cy - reach, cx + reach + 1, cy + reach + 1};
    return lock.Intersect(AbsoluteClip()) && acc.Lock(1, lock);
}

void ZTVOffscreenGraphicContext::FrameCircle(int32_t cx, int32_t cy, int32_t r, const ZTRGBColor& color,
                                             const ZTChannel& alpha) {
    if (!m_target) return;
    ZTVOffscreenAccessor acc(m_target.get());
    if (!LockAround(acc, cx, cy, r)) return;
    const SRect clip = AbsoluteClip();
    const ZTChannel a8(uint8_t(alpha.Get8()));
    static constexpr int32_t kSigns[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // Only the eighth of the circle from x = 0 to the diagonal is computed, with d choosing
    // whether y drops. For r = 3 the steps are (0, 3) and (1, 3), then the diagonal point (2, 2).
    int32_t x = 0, y = r, d = 3 - 2 * r;
    while (x < y) {
        for (const auto& s : kSigns) BlendAt(acc, cx + s[0] * x, cy + s[1] * y, clip, color, a8);
        // Swapping x and y mirrors the arc across the diagonal, so the two loops together cover
        // all eight parts.
        for (const auto& s : kSigns) BlendAt(acc, cx + s[0] * y, cy + s[1] * x, clip, color, a8);
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            d += 4 * (x - y) + 10;
            --y;
        }
        ++x;
    }
    // On the diagonal the swapped set would be the same four points, so one pass is enough. If x
    // has passed y there is no such point.
    if (x == y)
        for (const auto& s : kSigns) BlendAt(acc, cx + s[0] * x, cy + s[1] * y, clip, color, a8);
}

void ZTVOffscreenGraphicContext::FillCircle(int32_t cx, int32_t cy, int32_t D, const ZTRGBColor& color,
                                            const ZTChannel& alpha) {
    if (!m_target || alpha.Get8() == 0 || D <= 0) return;
    ZTVOffscreenAccessor acc(m_target.get());
    // The reach is the whole diameter, more than the disc needs, since it extends about half of D
    // to each side.
    if (!LockAround(acc, cx, cy, D)) return;
    const SRect clip = AbsoluteClip();
    const ZTChannel a8(uint8_t(alpha.Get8()));
    // An even diameter has no centre pixel and leans left and up: D = 4 covers cx - 2 to cx + 1,
    // while D = 5 covers cx - 2 to cx + 2.
    const int32_t x0 = cx - (D >> 1), y0 = cy - (D >> 1);
    // The squares are 64-bit so that large diameters do not overflow. For D = 4 the limit is 64:
    // the corner pixel has u = v = -6 and 72 fails, its neighbour has u = -2 and 40 passes, which
    // leaves 12 of the 16 pixels.
    const int64_t limit = int64_t(2 * D) * (2 * D);
    // Pixel centres within D / 2 of the box centre (a disc of diameter D), measured in quarter pixels.
    for (int32_t j = 0; j < D; ++j) {
        const int64_t v = 4 * int64_t(j) + 2 - 2 * int64_t(D);
        for (int32_t i = 0; i < D; ++i) {
            const int64_t u = 4 * int64_t(i) + 2 - 2 * int64_t(D);
            if (u * u + v * v <= limit) BlendAt(acc, x0 + i, y0 + j, clip, color, a8);
        }
    }
}

// The ellipse is drawn as 64 straight edges. The centre stays in local coordinates because
// DrawLine adds the origin and also handles a missing target.
void ZTVOffscreenGraphicContext::FrameRotatedEllipse(int32_t cx, int32_t cy, int32_t r, double q, double degrees,
                                                     const ZTRGBColor& color, const ZTChannel& alpha) {
    constexpr double kRadians = 0.017453292519943295;
    const double theta = degrees * kRadians;
    const double ct = std::cos(theta), st = std::sin(theta);
    SPoint v[65];
    for (int i = 0; i < 64; ++i) {
        const double t = i * 360.0 / 64.0 * kRadians;
        const double X = r * std::cos(t), Y = r * q * std::sin(t);
        // Y is subtracted because y grows downward: with degrees 0, r = 10 and q = 0.5, vertex 0
        // is (cx + 10, cy) and vertex 16 is (cx, cy - 5). Positive degrees turn the shape
        // clockwise on screen.
        v[i] = SPoint{RoundToNearest(cx + X * ct + Y * st), RoundToNearest(cy + X * st - Y * ct)};
    }
    // Copying the first vertex closes the ring exactly, with no second rounding at 360 degrees.
    v[64] = v[0];
    for (int i = 0; i < 64; ++i) DrawLine(v[i].x, v[i].y, v[i + 1].x, v[i + 1].y, 1, color, alpha);
}

void ZTVOffscreenGraphicContext::DrawText(int32_t x, int32_t y, const ZTString& text, const ZTFont& font,
                                          const ZTRGBColor& color, const ZTChannel& alpha) {
    const SPoint o = GetOrigin();
    // Both the position and the clip are passed in target pixels.
    font.DrawTextAt(m_target.get(), float(x + o.x), float(y + o.y), text, 0, 0, color, alpha, AbsoluteClip());
}

void ZTVOffscreenGraphicContext::DrawTextInRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTString& text,
                                                const ZTFont& font, uint32_t align, uint32_t flags,
                                                const ZTRGBColor& color, const ZTChannel& alpha) {
    const SPoint o = GetOrigin();
    font.DrawTextInRect(m_target.get(), float(l + o.x), float(t + o.y), float(r + o.x), float(b + o.y), text, align,
                        flags, color, alpha, AbsoluteClip());
}

int32_t ZTVOffscreenGraphicContext::DrawTextFitted(int32_t l, int32_t t, int32_t r, int32_t b, const ZTString& text,
                                                   const ZTFont& font, uint32_t align, uint32_t flags,
                                                   const ZTRGBColor& color, const ZTChannel& alpha) {
    int32_t tw = 0, th = 0;
    // The lowest flag bit is cleared for measuring only; the drawing calls receive flags
    // unchanged.
    font.MeasureText(text, flags & ~1u, tw, th);
    const int32_t W = r - l, H = b - t;
    if (tw <= W) {
        DrawTextInRect(l, t, r, b, text, font, align, flags, color, alpha);
        return 1;
    }
    // The text is squeezed just enough to fit, but not below three quarters. A text 100 wide gets
    // 80 in a width of 80 and 75 in a width of 60.
    const int32_t N = std::max(W, tw * 3 / 4);
    // Without a target the answer is still worked out from the measured width.
    if (!m_target) return N <= W ? 1 : 0;
    auto wide = ZTVOffscreen::Create();
    wide->InitLike(tw, H, *m_target);
    ZTVOffscreen::FillRect(wide.get(), wide->GetBounds(), ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)),
                           static_cast<const ZTChannel*>(nullptr));
    const SRect all{0, 0, tw, H};
    // The text is drawn opaque and black here; the caller's colour and alpha come in only when the
    // mask is drawn, so alpha is not applied twice.
    font.DrawTextInRect(wide.get(), 0.0f, 0.0f, float(tw), float(H), text, align, flags,
                        ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)), ZTChannel(uint8_t(255)), all);
    auto squeezed = ZTVOffscreen::Create();
    squeezed->InitLike(N, H, *wide);
    // Both images have height H, so only the width shrinks.
    ZTVOffscreen::StretchCopyTo(squeezed, squeezed->GetBounds(), wide, wide->GetBounds(), 0);
    auto mask = ZTVOffscreen::Create();
    mask->InitAlpha(N, H, 1);
    ZTVOffscreen::CopyRect(mask.get(), 0, 0, N, H, squeezed.get(), 0, 0, 1);
    DrawMaskAligned(l, t, r, b, *mask, align & ~3u, 1, color, alpha);
    // N is never below W, so this is 1 exactly when squeezing to W was enough.
    return N <= W ? 1 : 0;
}

void ZTVOffscreenGraphicContext::DrawMask(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy,
                                          int32_t width, int32_t height, int32_t shrink, const ZTRGBColor& color,
                                          const ZTChannel& alpha) {
    // A plain mask draw is the scaled one at 1.0, so both share the origin and clip handling.
    DrawMaskScaled(x, y, 1.0, mask, sx, sy, width, height, shrink, color, alpha);
}

void ZTVOffscreenGraphicContext::DrawMaskScaled(int32_t x, int32_t y, double scale, ZTVOffscreen& mask, int32_t sx,
                                                int32_t sy, int32_t width, int32_t height, int32_t shrink,
                                                const ZTRGBColor& color, const ZTChannel& alpha) {
    if (!m_target) return;
    const SPoint o = GetOrigin();
    // Only the destination moves by the origin; sx and sy count in the mask's own pixels.
    ZTVOffscreen::DrawMaskScaled(m_target.get(), x + o.x, y + o.y, scale, &mask, sx, sy, width, height, shrink,
                                 color, alpha, AbsoluteClip());
}

} // namespace Zantor
