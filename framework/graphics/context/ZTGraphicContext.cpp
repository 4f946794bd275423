/*
 * Implements the base drawing context: the origin, clip and brightness state, plus text and mask
 * drawing reduced to one pair of mask operations. The text methods measure a string, let the font
 * rasterize it into a temporary offscreen and hand that to DrawMask, while PlaceMask aligns and
 * crops a given mask before DrawMask or DrawMaskScaled. Those two and FillRect have empty bodies
 * here, so visible output depends on a derived context overriding them. ClipBlit turns a local
 * blit into clipped target pixels, and ZTGraphicContextState puts origin and clip back after a
 * nested drawing.
 */
#include "framework/graphics/context/ZTGraphicContext.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/graphics/text/ZTFont.h"
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Where an item of width w and height h goes in (l, t, r, b) by the alignment word.
SPoint Place(uint32_t align, int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h) {
    SPoint p{l, t};
    if ((align & 3) == kAlignCenter) p.x = l + (r - l - w) / 2;
    else if ((align & 3) == kAlignRight) p.x = r - w;
    if ((align & 12) == kAlignMiddle) p.y = t + (b - t - h) / 2;
    else if ((align & 12) == kAlignBottom) p.y = b - h;
    return p;
}

// One axis of the crop of a placed mask to its box: the source start and the width drawn.
void Crop(int32_t& x, int32_t low, int32_t high, int32_t size, int32_t& source, int32_t& width) {
    // Whatever sticks out before low is skipped in the source, then the far side is cut. A mask
    // 140 wide centred in a box 0..100 arrives with x = -20: source is 20, width is first 120 and
    // then 100, and x becomes 0. The width can come out zero or negative for an item outside the
    // box, which PlaceMask tests for.
    if (x < low) {
        source = low - x;
        width = size - (low - x);
        x = low;
    } else {
        source = 0;
        width = size;
    }
    if (x + width > high) width = high - x;
}

} // namespace

ZTGraphicContext::ZTGraphicContext() {
    // SetBrightness(0) returns early on a fresh context because 0 is already stored, so the
    // identity curve has to be filled in here.
    for (int i = 0; i < 256; ++i) m_curve[size_t(i)] = uint8_t(i);
}

ZTGraphicContext::~ZTGraphicContext() = default;

void ZTGraphicContext::SetOrigin(const SPoint& origin) {
    // The shift uses the old origin, so it has to come before the assignment. Moving the origin
    // from x = 10 to 30 turns a clip edge at 50 into 30, target pixel 60 both times.
    m_clip.Offset(m_origin.x - origin.x, m_origin.y - origin.y);
    m_origin = origin;
}

SPoint ZTGraphicContext::GetOrigin() const { return m_origin; }
// Replaces the clip without intersecting it with the current one; code that must stay inside an
// outer clip intersects first, as DrawTextInRect does.
void ZTGraphicContext::SetClipRect(const SRect& clip) { m_clip = clip; }
SRect ZTGraphicContext::GetClipRect() const { return m_clip; }
double ZTGraphicContext::GetScale() const { return 1.0; }

void ZTGraphicContext::SetBrightness(int32_t brightness) {
    if (brightness == m_brightness) return;
    m_brightness = std::clamp(brightness, -255, 255);
    if (m_brightness == 0) {
        for (int i = 0; i < 256; ++i) m_curve[size_t(i)] = uint8_t(i);
        return;
    }
    const double b = m_brightness;
    // The exponent runs from 2 at -255 to 0.5 at 255, while inputs 0 and 255 stay fixed at any
    // setting. Input 64 becomes 16 at -255 and 127 at 255.
    const double e = b < 0 ? 1.0 - b / 255.0 : 1.0 - 0.5 * b / 255.0;
    for (int i = 0; i < 256; ++i) {
        const auto v = int32_t(std::pow(i / 255.0, e) * 255.0);
        m_curve[size_t(i)] = uint8_t(std::clamp(v, -255, 255));
    }
}

int32_t ZTGraphicContext::GetBrightness() const { return m_brightness; }
void ZTGraphicContext::BeginDraw() {}
void ZTGraphicContext::EndDraw() {}
void ZTGraphicContext::DrawLine(int32_t, int32_t, int32_t, int32_t, int32_t, const ZTRGBColor&, const ZTChannel&) {}
void ZTGraphicContext::DrawLinesD(const std::vector<SLineSegmentD>&, int32_t, int32_t, int32_t, int32_t, int32_t,
                                  const ZTRGBColor&, const ZTChannel&) {}
void ZTGraphicContext::DrawLines(const std::vector<SLineSegment>&, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 const ZTRGBColor&, const ZTChannel&) {}

void ZTGraphicContext::DrawPixel(int32_t x, int32_t y, const ZTRGBColor& color, const ZTChannel& alpha) {
    FillRect(x, y, x + 1, y + 1, color, alpha);
}

void ZTGraphicContext::FrameRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t th, const ZTRGBColor& color,
                                 const ZTChannel& alpha) {
    // The top and bottom bars take the corners and the sides run between them, so no pixel is
    // painted twice, which would show with partial alpha. In a 10 by 10 box with th = 2 the sides
    // cover rows 2 to 7. This holds while th is at most half the width and height.
    FillRect(l, t, r, t + th, color, alpha);
    FillRect(l, t + th, l + th, b - th, color, alpha);
    FillRect(r - th, t + th, r, b - th, color, alpha);
    FillRect(l, b - th, r, b, color, alpha);
}

void ZTGraphicContext::FillRect(int32_t, int32_t, int32_t, int32_t, const ZTRGBColor&, const ZTChannel&) {}
void ZTGraphicContext::FrameCircle(int32_t, int32_t, int32_t, const ZTRGBColor&, const ZTChannel&) {}
void ZTGraphicContext::FillCircle(int32_t, int32_t, int32_t, const ZTRGBColor&, const ZTChannel&) {}
void ZTGraphicContext::FrameRotatedEllipse(int32_t, int32_t, int32_t, double, double, const ZTRGBColor&,
                                           const ZTChannel&) {}
void ZTGraphicContext::FillPolygon(const std::vector<SPoint>&, const ZTRGBColor&, const ZTChannel&, const SRect*,
                                   int32_t) {}

void ZTGraphicContext::DrawText(int32_t x, int32_t y, const ZTString& text, const ZTFont& font,
                                const ZTRGBColor& color, const ZTChannel& alpha) {
    int32_t w = 0, h = 0;
    font.GetTextExtent(text, 0, w, h);
    auto mask = ZTVOffscreen::Create();
    font.RasterizeText(*mask, text, SSize{w, h}, 0);
    DrawMask(x, y, *mask, 0, 0, w, h, 0, color, alpha);
}

void ZTGraphicContext::DrawTextInRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTString& text,
                                      const ZTFont& font, uint32_t align, uint32_t flags, const ZTRGBColor& color,
                                      const ZTChannel& alpha) {
    int32_t w = 0, h = 0;
    // Bit 0 is masked off so that w is the width the text takes when not limited to the box. The
    // bit goes to the rasterizer when the caller set it and the box is narrower, and then w is the
    // box width.
    font.MeasureText(text, flags & ~1u, w, h);
    auto mask = ZTVOffscreen::Create();
    uint32_t used = flags & ~1u;
    if ((flags & 1u) && r - l < w) {
        w = r - l;
        used = flags | 1u;
    }
    font.RasterizeText(*mask, text, SSize{w, h}, used);
    if (!mask) return;
    const SPoint p = Place(align, l, t, r, b, mask->GetWidth(), mask->GetHeight());
    const SRect saved = GetClipRect();
    SRect clip{l, t, r, b};
    // Text is confined to the box but must not escape the caller's clip, hence the intersection;
    // the saved clip is put back straight after drawing.
    clip.Intersect(saved);
    SetClipRect(clip);
    DrawMask(p.x, p.y, *mask, 0, 0, w, h, 0, color, alpha);
    SetClipRect(saved);
}

int32_t ZTGraphicContext::DrawTextFitted(int32_t l, int32_t t, int32_t r, int32_t b, const ZTString& text,
                                         const ZTFont& font, uint32_t align, uint32_t flags, const ZTRGBColor& color,
                                         const ZTChannel& alpha) {
    DrawTextInRect(l, t, r, b, text, font, align, flags, color, alpha);
    return 1;
}

void ZTGraphicContext::DrawMaskAligned(int32_t l, int32_t t, int32_t r, int32_t b, ZTVOffscreen& mask,
                                       uint32_t align, int32_t shrink, const ZTRGBColor& color,
                                       const ZTChannel& alpha) {
    PlaceMask(l, t, r, b, 0.0, mask, align, shrink, color, alpha);
}

void ZTGraphicContext::DrawMaskAlignedScaled(int32_t l, int32_t t, int32_t r, int32_t b, double scale,
                                             ZTVOffscreen& mask, uint32_t align, int32_t shrink,
                                             const ZTRGBColor& color, const ZTChannel& alpha) {
    PlaceMask(l, t, r, b, scale, mask, align, shrink, color, alpha);
}

void ZTGraphicContext::PlaceMask(int32_t l, int32_t t, int32_t r, int32_t b, double scale, ZTVOffscreen& mask,
                                 uint32_t align, int32_t shrink, const ZTRGBColor& color, const ZTChannel& alpha) {
    const bool scaled = scale != 0.0;
    const int32_t W = scaled ? int32_t(mask.GetWidth() * scale) : mask.GetBounds().right;
    const int32_t H = scaled ? int32_t(mask.GetHeight() * scale) : mask.GetBounds().bottom;
    // The shrink request is passed on just when the mask is larger than the box in at least one
    // direction; a mask that fits is drawn with 0.
    const int32_t cut = shrink != 0 && (r - l < W || b - t < H);
    SPoint p = Place(align, l, t, r, b, W, H);
    int32_t sx, sy, w, h;
    Crop(p.x, l, r, W, sx, w);
    Crop(p.y, t, b, H, sy, h);
    if (!(p.x < r && p.y < b && sx < W && sy < H && w > 0 && h > 0)) return;
    // In the scaled form sx, sy, w and h count scaled pixels, because Crop worked on W and H.
    if (scaled) DrawMaskScaled(p.x, p.y, scale, mask, sx, sy, w, h, cut, color, alpha);
    else DrawMask(p.x, p.y, mask, sx, sy, w, h, cut, color, alpha);
}

void ZTGraphicContext::DrawTextMasked(int32_t x, int32_t y, const ZTString& text, const ZTFont& font,
                                      const ZTRGBColor& color, const ZTChannel& alpha) {
    // The qualified call skips virtual dispatch, so text is rasterized into a mask even where
    // DrawText is overridden; DrawMask inside it is still dispatched.
    ZTGraphicContext::DrawText(x, y, text, font, color, alpha);
}

void ZTGraphicContext::DrawTextRun(int32_t x, int32_t y, int32_t length, const std::vector<double>& positions,
                                   const ZTString& text, const ZTFont& font, const ZTRGBColor& color,
                                   const ZTChannel& alpha) {
    int32_t w = 0, h = 0;
    font.GetTextExtent(text, 0, w, h);
    // The conditional picks the variable to assign to: length goes into h for a vertical font and
    // into w otherwise.
    if (length > 0) (font.GetStyle() & ZTFont::kStyleVertical ? h : w) = length;
    auto mask = ZTVOffscreen::Create();
    font.RasterizePositionedText(*mask, text, SSize{w, h}, positions);
    DrawMask(x, y, *mask, 0, 0, w, h, 0, color, alpha);
}

void ZTGraphicContext::DrawTextRunClipped(int32_t x, int32_t y, int32_t length, const std::vector<double>& positions,
                                          const ZTString& text, const ZTFont& font, const ZTRGBColor& color,
                                          const ZTChannel& alpha, const SRect& clip) {
    int32_t w = 0, h = 0;
    font.GetTextExtent(text, 0, w, h);
    const bool vertical = (font.GetStyle() & ZTFont::kStyleVertical) != 0;
    if (length > 0) (vertical ? h : w) = length;
    SRect visible{0, 0, w, h};
    SRect moved = clip;
    // Brings the clip into the run's own coordinates, where the text box starts at (0, 0). For x =
    // 100 and a clip from 120 to 160, a horizontal run 200 wide is visible from 20 to 60 and is
    // drawn at 120.
    moved.Offset(-x, -y);
    if (!visible.Intersect(moved)) return;
    auto mask = ZTVOffscreen::Create();
    font.RasterizePositionedTextInRect(*mask, text, SSize{w, h}, positions, visible);
    // The visible part's offset is added along the writing direction; the other coordinate is
    // passed on as given.
    if (vertical)
        DrawMask(x, y + visible.top, *mask, 0, 0, mask->GetWidth(), mask->GetHeight(), 0, color, alpha);
    else
        DrawMask(x + visible.left, y, *mask, 0, 0, mask->GetWidth(), mask->GetHeight(), 0, color, alpha);
}

void ZTGraphicContext::DrawOffscreenTinted(int32_t, int32_t, ZTVOffscreen&, int32_t, int32_t, int32_t, int32_t,
                                           int32_t, const ZTRGBColor&, const ZTChannel&, const ZTChannel&) {}
void ZTGraphicContext::DrawOffscreen(int32_t, int32_t, ZTVOffscreen&, int32_t, int32_t, int32_t, int32_t,
                                     const ZTChannel&, int32_t) {}
void ZTGraphicContext::DrawOffscreenColored(int32_t, int32_t, ZTVOffscreen&, int32_t, int32_t, int32_t, int32_t,
                                            const ZTChannel&, const ZTRGBColor&, int32_t) {}
void ZTGraphicContext::DrawPatternThroughMask(int32_t, int32_t, ZTVOffscreen&, int32_t, int32_t, int32_t, int32_t,
                                              ZTVOffscreen&) {}
void ZTGraphicContext::DrawMaskColored(int32_t, int32_t, ZTVOffscreen&, int32_t, int32_t, int32_t, int32_t,
                                       const ZTRGBColor&, int32_t) {}
void ZTGraphicContext::DrawOffscreenTintedScaled(int32_t, int32_t, int32_t, int32_t, ZTVOffscreen&, int32_t, int32_t,
                                                 int32_t, int32_t, int32_t, const ZTRGBColor&, const ZTChannel&,
                                                 const ZTChannel&) {}
void ZTGraphicContext::DrawOffscreenScaled(int32_t, int32_t, int32_t, int32_t, ZTVOffscreen&, int32_t, int32_t,
                                           int32_t, int32_t, const ZTChannel&, int32_t) {}
void ZTGraphicContext::DrawOffscreenColoredScaled(int32_t, int32_t, int32_t, int32_t, ZTVOffscreen&, int32_t,
                                                  int32_t, int32_t, int32_t, const ZTChannel&, const ZTRGBColor&,
                                                  int32_t) {}
void ZTGraphicContext::DrawPatternThroughMaskScaled(int32_t, int32_t, int32_t, int32_t, ZTVOffscreen&, int32_t,
                                                    int32_t, int32_t, int32_t, ZTVOffscreen&) {}
void ZTGraphicContext::DrawMaskColoredScaled(int32_t, int32_t, int32_t, int32_t, ZTVOffscreen&, int32_t, int32_t,
                                             int32_t, int32_t, const ZTRGBColor&, int32_t) {}
// The text methods and the unscaled PlaceMask end here, so an override of this one operation makes
// them visible.
void ZTGraphicContext::DrawMask(int32_t, int32_t, ZTVOffscreen&, int32_t, int32_t, int32_t, int32_t, int32_t,
                                const ZTRGBColor&, const ZTChannel&) {}
void ZTGraphicContext::DrawMaskScaled(int32_t, int32_t, double, ZTVOffscreen&, int32_t, int32_t, int32_t, int32_t,
                                      int32_t, const ZTRGBColor&, const ZTChannel&) {}

bool ZTGraphicContext::ClipBlit(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width, int32_t height,
                                int32_t targetWidth, int32_t targetHeight, int32_t sourceWidth, int32_t sourceHeight,
                                SRect& destination, SRect& source) {
    const SPoint o = GetOrigin();
    SRect d{x, y, x + width, y + height};
    // The clip is in local coordinates, so it is applied before the origin is added. What it cuts
    // from the left or top moves the source start as well: x = 5 with a clip from 8 gives sx + 3,
    // and with origin 100 the target column is 108.
    if (!d.Intersect(GetClipRect())) return false;
    // Limited to the target in target pixels: in local ones a blit left of the origin would lose columns.
    return ClipBlitRects(d.left + o.x, d.top + o.y, d.right - d.left, d.bottom - d.top, sx + (d.left - x),
                         sy + (d.top - y), targetWidth, targetHeight, sourceWidth, sourceHeight, destination, source);
}

void ZTGraphicContextState::Save(ZTGraphicContext& target) {
    context = &target;
    origin = target.GetOrigin();
    clip = target.GetClipRect();
}

void ZTGraphicContextState::Restore() {
    if (!context) return;
    // SetOrigin shifts the current clip, so the saved clip has to be written after it; the other
    // way round it would be moved off its saved value whenever the origins differ.
    context->SetOrigin(origin);
    context->SetClipRect(clip);
}

} // namespace Zantor
