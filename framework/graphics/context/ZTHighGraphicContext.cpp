/*
 * Lets callers draw in logical units while another context, m_inner, paints in scaled ones. The
 * methods turn coordinates and lengths into device units with S(), multiply font sizes and text
 * positions by m_scale, and hand the call on with colours, alphas and mode flags unchanged.
 * Origin, clip rectangle and brightness are kept in the inner context alone, so the getters read
 * them there and convert positions back with U(). Offscreen draws without a target size go through
 * their Scaled counterparts. The two functions at the end decide whether a wrapper is needed at
 * all.
 */
#include "framework/graphics/context/ZTHighGraphicContext.h"

#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"

namespace Zantor {

namespace {

// Accepts a scale within about 1e-8 of 1, so a factor that comes out of a division with a tiny
// rounding error still counts as unscaled.
bool IsUnitScale(double scale) { return scale >= 0.99999999 && scale <= 1.00000001; }

} // namespace

// Shares ownership of the inner context. inner must not be null, since the methods use it without
// a test, and scale must not be 0, since U() divides by it.
ZTHighGraphicContext::ZTHighGraphicContext(std::shared_ptr<ZTGraphicContext> inner, double scale)
    : m_inner(std::move(inner)), m_scale(scale) {}

ZTHighGraphicContext::~ZTHighGraphicContext() = default;

// Rectangles are scaled by their edges rather than by their widths, so neighbours that share an
// edge still meet: at scale 1.5 the ranges 0-3 and 3-5 become 0-4 and 4-7.
int32_t ZTHighGraphicContext::S(int32_t v) const { return FloorWithTolerance(v * m_scale); }
// At a fractional scale this does not undo S() exactly, because both round: at 1.5 the value 1
// becomes 1 in device units and comes back as 0. Code that saves and restores an origin or clip
// should allow for that.
int32_t ZTHighGraphicContext::U(int32_t v) const { return FloorWithTolerance(v / m_scale); }

// Works on a copy, so the caller's font keeps its size. The size is multiplied directly and does
// not go through S(), so this code does not round it to whole units.
ZTFont ZTHighGraphicContext::ScaledFont(const ZTFont& font) const {
    ZTFont scaled(font);
    scaled.SetSize(font.GetSize() * m_scale);
    return scaled;
}

// The origin is stored only in the inner context and in device units, so code that also holds that
// context sees the scaled value.
void ZTHighGraphicContext::SetOrigin(const SPoint& o) { m_inner->SetOrigin(SPoint{S(o.x), S(o.y)}); }

SPoint ZTHighGraphicContext::GetOrigin() const {
    const SPoint o = m_inner->GetOrigin();
    return SPoint{U(o.x), U(o.y)};
}

// All four edges are converted separately, as in FillRect, so a clip with the same logical bounds
// as a filled rectangle has the same device bounds.
void ZTHighGraphicContext::SetClipRect(const SRect& c) {
    m_inner->SetClipRect(SRect{S(c.left), S(c.top), S(c.right), S(c.bottom)});
}

SRect ZTHighGraphicContext::GetClipRect() const {
    const SRect c = m_inner->GetClipRect();
    return SRect{U(c.left), U(c.top), U(c.right), U(c.bottom)};
}

// Reports the factor of this wrapper alone. If the inner context is itself a wrapper, the
// effective scale is the product of both.
double ZTHighGraphicContext::GetScale() const { return m_scale; }
// Brightness has no unit of length, so it passes through unscaled in both directions.
void ZTHighGraphicContext::SetBrightness(int32_t brightness) { m_inner->SetBrightness(brightness); }
int32_t ZTHighGraphicContext::GetBrightness() const { return m_inner->GetBrightness(); }
void ZTHighGraphicContext::BeginDraw() { m_inner->BeginDraw(); }
void ZTHighGraphicContext::EndDraw() { m_inner->EndDraw(); }

// For upright and level lines the end point counts as a whole logical pixel, so the line is
// stretched to the last device pixel of that cell. At scale 2 a line from 0 to 4 ends at 5 * 2 - 1
// = 9, where S(4) would stop at 8 and leave it one pixel short. Slanted lines just have their end
// points scaled. A single point takes the upright branch.
void ZTHighGraphicContext::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                                    const ZTRGBColor& color, const ZTChannel& alpha) {
    const double s = m_scale;
    const int32_t w = S(width);
    if (x1 == x2)
        m_inner->DrawLine(S(x1), S(y1), S(x2), FloorWithTolerance((y2 + 1) * s - 1), w, color, alpha);
    else if (y1 == y2)
        m_inner->DrawLine(S(x1), S(y1), FloorWithTolerance((x2 + 1) * s - 1), S(y2), w, color, alpha);
    else
        m_inner->DrawLine(S(x1), S(y1), S(x2), S(y2), w, color, alpha);
}

// The end points stay fractional and are multiplied without rounding; only the enclosing rectangle
// and the width go through S(). The segments are scaled in a copy because the caller's vector is
// const.
void ZTHighGraphicContext::DrawLinesD(const std::vector<SLineSegmentD>& segments, int32_t l, int32_t t, int32_t r,
                                      int32_t b, int32_t width, const ZTRGBColor& color, const ZTChannel& alpha) {
    std::vector<SLineSegmentD> scaled(segments);
    for (SLineSegmentD& d : scaled) d = SLineSegmentD{d.x1 * m_scale, d.y1 * m_scale, d.x2 * m_scale, d.y2 * m_scale};
    m_inner->DrawLinesD(scaled, S(l), S(t), S(r), S(b), S(width), color, alpha);
}

// Integer version of DrawLinesD: here each end point is rounded by S(), so equal logical points
// still fall on the same device point and joined segments stay joined.
void ZTHighGraphicContext::DrawLines(const std::vector<SLineSegment>& segments, int32_t l, int32_t t, int32_t r,
                                     int32_t b, int32_t width, const ZTRGBColor& color, const ZTChannel& alpha) {
    std::vector<SLineSegment> scaled(segments);
    for (SLineSegment& d : scaled) d = SLineSegment{S(d.x1), S(d.y1), S(d.x2), S(d.y2)};
    m_inner->DrawLines(scaled, S(l), S(t), S(r), S(b), S(width), color, alpha);
}

// One logical pixel becomes a square block of device pixels. x0 is already whole, so the block is
// the whole part of the scale wide: at 2.5, logical column 1 starts at 2 and x1 is 4, which gives
// two columns.
void ZTHighGraphicContext::DrawPixel(int32_t x, int32_t y, const ZTRGBColor& color, const ZTChannel& alpha) {
    const int32_t x0 = S(x), x1 = FloorWithTolerance(x0 + m_scale);
    const int32_t y0 = S(y), y1 = FloorWithTolerance(y0 + m_scale);
    for (int32_t j = y0; j < y1; ++j)
        for (int32_t i = x0; i < x1; ++i) m_inner->DrawPixel(i, j, color, alpha);
}

// The thickness is scaled along with the edges, so a frame keeps its proportion to the rectangle.
void ZTHighGraphicContext::FrameRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t thickness,
                                     const ZTRGBColor& color, const ZTChannel& alpha) {
    m_inner->FrameRect(S(l), S(t), S(r), S(b), S(thickness), color, alpha);
}

// count is scaled because the base class draws each ring one device pixel wide: 2 rings at scale 2
// become 4 and keep the bevel's apparent width. raised is a switch and passes unchanged.
void ZTHighGraphicContext::DrawBevel(int32_t l, int32_t t, int32_t r, int32_t b, int32_t count, int32_t raised,
                                     const ZTRGBColor& color, const ZTChannel& alpha) {
    m_inner->DrawBevel(S(l), S(t), S(r), S(b), S(count), raised, color, alpha);
}

// rings is not scaled, because the base class only tests whether it is 0. The outline and rings
// that the base class draws are one device pixel thick at every scale.
void ZTHighGraphicContext::DrawButtonFace(int32_t l, int32_t t, int32_t r, int32_t b, int32_t rings, int32_t pressed,
                                          int32_t strong, int32_t vertical, const ZTRGBColor& color,
                                          const ZTChannel& alpha) {
    m_inner->DrawButtonFace(S(l), S(t), S(r), S(b), rings, pressed, strong, vertical, color, alpha);
}

void ZTHighGraphicContext::FrameRoundedRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                                            const ZTChannel& alpha) {
    m_inner->FrameRoundedRect(S(l), S(t), S(r), S(b), color, alpha);
}

// Only the bounds are scaled. In the base class version the highlight is a single device row and
// the outline follows device pixels, so both look finer at a larger scale.
void ZTHighGraphicContext::DrawShadedEllipse(int32_t l, int32_t t, int32_t r, int32_t b, int32_t dim, int32_t strong,
                                             int32_t outline, const ZTRGBColor& color, const ZTRGBColor& outlineColor,
                                             const ZTChannel& alpha) {
    m_inner->DrawShadedEllipse(S(l), S(t), S(r), S(b), dim, strong, outline, color, outlineColor, alpha);
}

// Scaling count also makes the fade smoother. With strong set, 2 rings have weights 255 and 127 in
// the base class; at scale 2 the 4 rings have 255, 191, 127 and 63.
void ZTHighGraphicContext::DrawFadingBevel(int32_t l, int32_t t, int32_t r, int32_t b, int32_t count, int32_t raised,
                                           int32_t strong, const ZTRGBColor& color, const ZTChannel& alpha) {
    m_inner->DrawFadingBevel(S(l), S(t), S(r), S(b), S(count), raised, strong, color, alpha);
}

void ZTHighGraphicContext::DrawGradientBox(int32_t l, int32_t t, int32_t r, int32_t b, int32_t pressed,
                                           int32_t strong, int32_t vertical, const ZTRGBColor& color,
                                           const ZTChannel& alpha) {
    m_inner->DrawGradientBox(S(l), S(t), S(r), S(b), pressed, strong, vertical, color, alpha);
}

// The radius is scaled here, but the base class caps it at 5 device pixels, so a radius of 3 at
// scale 2 becomes 6 and is drawn as 5. The same holds for DrawBevelRoundRect and FillRoundRect.
void ZTHighGraphicContext::FrameRoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t radius,
                                          const ZTRGBColor& color, const ZTChannel& alpha) {
    m_inner->FrameRoundRect(S(l), S(t), S(r), S(b), S(radius), color, alpha);
}

void ZTHighGraphicContext::DrawBevelRoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t radius,
                                              int32_t raised, const ZTRGBColor& color, const ZTChannel& alpha) {
    m_inner->DrawBevelRoundRect(S(l), S(t), S(r), S(b), S(radius), raised, color, alpha);
}

void ZTHighGraphicContext::FillRoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t radius,
                                         const ZTRGBColor& color, const ZTChannel& alpha) {
    m_inner->FillRoundRect(S(l), S(t), S(r), S(b), S(radius), color, alpha);
}

void ZTHighGraphicContext::FillRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                                    const ZTChannel& alpha) {
    m_inner->FillRect(S(l), S(t), S(r), S(b), color, alpha);
}

// The centre and the radius are rounded separately, so the device circle may differ by a pixel
// from one whose bounds were scaled.
void ZTHighGraphicContext::FrameCircle(int32_t cx, int32_t cy, int32_t radius, const ZTRGBColor& color,
                                       const ZTChannel& alpha) {
    m_inner->FrameCircle(S(cx), S(cy), S(radius), color, alpha);
}

// The third argument is a diameter here, not a radius as in FrameCircle; both are lengths and are
// scaled alike.
void ZTHighGraphicContext::FillCircle(int32_t cx, int32_t cy, int32_t diameter, const ZTRGBColor& color,
                                      const ZTChannel& alpha) {
    m_inner->FillCircle(S(cx), S(cy), S(diameter), color, alpha);
}

// ratio and degrees do not depend on the scale, so only the centre and the radius are converted.
void ZTHighGraphicContext::FrameRotatedEllipse(int32_t cx, int32_t cy, int32_t radius, double ratio, double degrees,
                                               const ZTRGBColor& color, const ZTChannel& alpha) {
    m_inner->FrameRotatedEllipse(S(cx), S(cy), S(radius), ratio, degrees, color, alpha);
}

// limit may be null, and that must reach the inner context as null: passing the zero-filled box
// instead would hand over an empty rectangle where none was given. box is a local, so the pointer
// is valid only during the call.
void ZTHighGraphicContext::FillPolygon(const std::vector<SPoint>& points, const ZTRGBColor& color,
                                       const ZTChannel& alpha, const SRect* limit, int32_t exclusiveRight) {
    std::vector<SPoint> scaled(points);
    for (SPoint& p : scaled) p = SPoint{S(p.x), S(p.y)};
    SRect box{0, 0, 0, 0};
    if (limit) box = SRect{S(limit->left), S(limit->top), S(limit->right), S(limit->bottom)};
    m_inner->FillPolygon(scaled, color, alpha, limit ? &box : nullptr, exclusiveRight);
}

void ZTHighGraphicContext::DrawText(int32_t x, int32_t y, const ZTString& text, const ZTFont& font,
                                    const ZTRGBColor& color, const ZTChannel& alpha) {
    m_inner->DrawText(S(x), S(y), text, ScaledFont(font), color, alpha);
}

// The font and the rectangle are scaled by the same factor, so the text keeps its place and its
// proportion within the rectangle. align and flags are passed on as they are.
void ZTHighGraphicContext::DrawTextInRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTString& text,
                                          const ZTFont& font, uint32_t align, uint32_t flags, const ZTRGBColor& color,
                                          const ZTChannel& alpha) {
    m_inner->DrawTextInRect(S(l), S(t), S(r), S(b), text, ScaledFont(font), align, flags, color, alpha);
}

// The return value is handed back exactly as the inner context gives it, without a conversion
// through U().
int32_t ZTHighGraphicContext::DrawTextFitted(int32_t l, int32_t t, int32_t r, int32_t b, const ZTString& text,
                                             const ZTFont& font, uint32_t align, uint32_t flags,
                                             const ZTRGBColor& color, const ZTChannel& alpha) {
    return m_inner->DrawTextFitted(S(l), S(t), S(r), S(b), text, ScaledFont(font), align, flags, color, alpha);
}

// The mask has its own pixel size, so the factor is passed along for it to grow with the
// rectangle. DrawMaskAlignedScaled hands the factor on without multiplying it, so m_scale takes
// effect once for a call made here.
void ZTHighGraphicContext::DrawMaskAligned(int32_t l, int32_t t, int32_t r, int32_t b, ZTVOffscreen& mask,
                                           uint32_t align, int32_t shrink, const ZTRGBColor& color,
                                           const ZTChannel& alpha) {
    DrawMaskAlignedScaled(l, t, r, b, m_scale, mask, align, shrink, color, alpha);
}

void ZTHighGraphicContext::DrawMaskAlignedScaled(int32_t l, int32_t t, int32_t r, int32_t b, double scale,
                                                 ZTVOffscreen& mask, uint32_t align, int32_t shrink,
                                                 const ZTRGBColor& color, const ZTChannel& alpha) {
    m_inner->DrawMaskAlignedScaled(S(l), S(t), S(r), S(b), scale, mask, align, shrink, color, alpha);
}

void ZTHighGraphicContext::DrawTextMasked(int32_t x, int32_t y, const ZTString& text, const ZTFont& font,
                                          const ZTRGBColor& color, const ZTChannel& alpha) {
    m_inner->DrawTextMasked(S(x), S(y), text, ScaledFont(font), color, alpha);
}

// The positions are multiplied as doubles and not rounded, which keeps rounding errors from
// shifting the spacing within the run; x, y and length go through S(). The copy leaves the
// caller's positions alone, so the same vector can be used for a second call.
void ZTHighGraphicContext::DrawTextRun(int32_t x, int32_t y, int32_t length, const std::vector<double>& positions,
                                       const ZTString& text, const ZTFont& font, const ZTRGBColor& color,
                                       const ZTChannel& alpha) {
    std::vector<double> scaled(positions);
    for (double& p : scaled) p *= m_scale;
    m_inner->DrawTextRun(S(x), S(y), S(length), scaled, text, ScaledFont(font), color, alpha);
}

// Same scaling as DrawTextRun, with the clip rectangle converted edge by edge to match the scaled
// text.
void ZTHighGraphicContext::DrawTextRunClipped(int32_t x, int32_t y, int32_t length,
                                              const std::vector<double>& positions, const ZTString& text,
                                              const ZTFont& font, const ZTRGBColor& color, const ZTChannel& alpha,
                                              const SRect& clip) {
    std::vector<double> scaled(positions);
    for (double& p : scaled) p *= m_scale;
    m_inner->DrawTextRunClipped(S(x), S(y), S(length), scaled, text, ScaledFont(font), color, alpha,
                                SRect{S(clip.left), S(clip.top), S(clip.right), S(clip.bottom)});
}

// w and h are passed twice: first as the target size, which is then scaled, and again as the
// source size, which stays in pixels of the source. At scale 2 a 10 x 10 area is thus stretched to
// 20 x 20. The other plain offscreen and coloured mask methods below work the same way.
void ZTHighGraphicContext::DrawOffscreenTinted(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy,
                                               int32_t w, int32_t h, int32_t mode, const ZTRGBColor& tint,
                                               const ZTChannel& strength, const ZTChannel& alpha) {
    DrawOffscreenTintedScaled(x, y, w, h, source, sx, sy, w, h, mode, tint, strength, alpha);
}

void ZTHighGraphicContext::DrawOffscreen(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy,
                                         int32_t w, int32_t h, const ZTChannel& alpha, int32_t mode) {
    DrawOffscreenScaled(x, y, w, h, source, sx, sy, w, h, alpha, mode);
}

void ZTHighGraphicContext::DrawOffscreenColored(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy,
                                                int32_t w, int32_t h, const ZTChannel& alpha, const ZTRGBColor& color,
                                                int32_t mode) {
    DrawOffscreenColoredScaled(x, y, w, h, source, sx, sy, w, h, alpha, color, mode);
}

// The target size is scaled in the call below, while the mask area and the pattern are handed over
// in their own pixels.
void ZTHighGraphicContext::DrawPatternThroughMask(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy,
                                                  int32_t w, int32_t h, ZTVOffscreen& pattern) {
    DrawPatternThroughMaskScaled(x, y, w, h, mask, sx, sy, w, h, pattern);
}

void ZTHighGraphicContext::DrawMaskColored(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy,
                                           int32_t w, int32_t h, const ZTRGBColor& color, int32_t mode) {
    DrawMaskColoredScaled(x, y, w, h, mask, sx, sy, w, h, color, mode);
}

// Only the target position and size are in logical units. sx, sy, sw and sh address pixels of the
// source, so scaling them would pick the wrong area.
void ZTHighGraphicContext::DrawOffscreenTintedScaled(int32_t x, int32_t y, int32_t dw, int32_t dh,
                                                     ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t sw,
                                                     int32_t sh, int32_t mode, const ZTRGBColor& tint,
                                                     const ZTChannel& strength, const ZTChannel& alpha) {
    m_inner->DrawOffscreenTintedScaled(S(x), S(y), S(dw), S(dh), source, sx, sy, sw, sh, mode, tint, strength, alpha);
}

void ZTHighGraphicContext::DrawOffscreenScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& source,
                                               int32_t sx, int32_t sy, int32_t sw, int32_t sh, const ZTChannel& alpha,
                                               int32_t mode) {
    m_inner->DrawOffscreenScaled(S(x), S(y), S(dw), S(dh), source, sx, sy, sw, sh, alpha, mode);
}

void ZTHighGraphicContext::DrawOffscreenColoredScaled(int32_t x, int32_t y, int32_t dw, int32_t dh,
                                                      ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t sw,
                                                      int32_t sh, const ZTChannel& alpha, const ZTRGBColor& color,
                                                      int32_t mode) {
    m_inner->DrawOffscreenColoredScaled(S(x), S(y), S(dw), S(dh), source, sx, sy, sw, sh, alpha, color, mode);
}

void ZTHighGraphicContext::DrawPatternThroughMaskScaled(int32_t x, int32_t y, int32_t dw, int32_t dh,
                                                        ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t sw,
                                                        int32_t sh, ZTVOffscreen& pattern) {
    m_inner->DrawPatternThroughMaskScaled(S(x), S(y), S(dw), S(dh), mask, sx, sy, sw, sh, pattern);
}

void ZTHighGraphicContext::DrawMaskColoredScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& mask,
                                                 int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                                                 const ZTRGBColor& color, int32_t mode) {
    m_inner->DrawMaskColoredScaled(S(x), S(y), S(dw), S(dh), mask, sx, sy, sw, sh, color, mode);
}

// Only the positions change; each copied vertex keeps its colour and alpha. The order of the
// vertices must stay the same, because the primitives refer to them by index and are passed on
// untouched.
void ZTHighGraphicContext::DrawGradientMesh(const std::vector<SMeshVertex>& vertices,
                                            const std::vector<SMeshPrimitive>& primitives, int32_t kind) {
    std::vector<SMeshVertex> scaled(vertices);
    for (SMeshVertex& v : scaled) {
        v.x = S(v.x);
        v.y = S(v.y);
    }
    m_inner->DrawGradientMesh(scaled, primitives, kind);
}

// Defines a method that takes a rectangle, a colour and an alpha and forwards it with the four
// edges scaled. It fits only methods with exactly this signature; a further length argument would
// need its own S() call. The uses take no semicolon, as each expands to a whole function body.
#define ZT_FORWARD_RECT(Name)                                                                                        \
    void ZTHighGraphicContext::Name(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,             \
                                    const ZTChannel& alpha) {                                                        \
        m_inner->Name(S(l), S(t), S(r), S(b), color, alpha);                                                         \
    }
// In the base class each ring of these shadows is one device pixel thick, so a shadow stays four
// device pixels deep whatever the scale.
ZT_FORWARD_RECT(DrawInnerShadow)
ZT_FORWARD_RECT(DrawRoundedInnerShadow)
ZT_FORWARD_RECT(ShadeEllipse)
ZT_FORWARD_RECT(FillEllipse)
ZT_FORWARD_RECT(DrawCheckMark)
ZT_FORWARD_RECT(FillTriangleUp)
ZT_FORWARD_RECT(FillTriangleDown)
ZT_FORWARD_RECT(FillTriangleLeft)
ZT_FORWARD_RECT(FillTriangleRight)
#undef ZT_FORWARD_RECT

void ZTHighGraphicContext::DrawMask(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t w,
                                    int32_t h, int32_t shrink, const ZTRGBColor& color, const ZTChannel& alpha) {
    // Unlike the offscreen draws, the area sx, sy, w, h is scaled here too, so it reaches the
    // inner context in the same units as the target position, together with the factor for the
    // mask. The call goes straight to the inner context: passing m_scale to this class's own
    // DrawMaskScaled would multiply it in twice.
    m_inner->DrawMaskScaled(S(x), S(y), m_scale, mask, S(sx), S(sy), S(w), S(h), shrink, color, alpha);
}

// The caller's factor is multiplied by m_scale, so a mask drawn at 1.5 through a wrapper of scale
// 2 reaches the inner context with factor 3.
void ZTHighGraphicContext::DrawMaskScaled(int32_t x, int32_t y, double scale, ZTVOffscreen& mask, int32_t sx,
                                          int32_t sy, int32_t w, int32_t h, int32_t shrink, const ZTRGBColor& color,
                                          const ZTChannel& alpha) {
    m_inner->DrawMaskScaled(S(x), S(y), scale * m_scale, mask, S(sx), S(sy), S(w), S(h), shrink, color, alpha);
}

// The target is set on the offscreen context before it may be wrapped, since the result is
// returned as a plain ZTGraphicContext pointer. At unit scale the offscreen context is returned
// itself, so no coordinate passes through rounding.
std::shared_ptr<ZTGraphicContext> CreateGraphicContext(const std::shared_ptr<ZTVOffscreen>& target, double scale) {
    auto context = std::make_shared<ZTVOffscreenGraphicContext>();
    context->SetTarget(target);
    if (IsUnitScale(scale)) return context;
    return std::make_shared<ZTHighGraphicContext>(context, scale);
}

// At unit scale the caller gets the same object back, not a new one. In either case origin, clip
// and brightness are shared with the context passed in, so a change made through the result shows
// there too. Wrapping a context that is already scaled multiplies the factors: 2 and then 1.5 draw
// at 3, with rounding at each level.
std::shared_ptr<ZTGraphicContext> WrapGraphicContext(const std::shared_ptr<ZTGraphicContext>& context, double scale) {
    if (IsUnitScale(scale)) return context;
    return std::make_shared<ZTHighGraphicContext>(context, scale);
}

} // namespace Zantor
