// The shapes, bevels, gradients and shadows the base class builds from FillRect, DrawPixel, FrameRect
// and DrawLine. Every division truncates toward zero.
#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"

namespace Zantor {

namespace {

// How far column or row i of a corner of radius r (0..5) is inset.
constexpr int32_t kCorner[6][6] = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0},
                                   {3, 2, 1, 0, 0, 0}, {4, 2, 1, 1, 0, 0}, {5, 3, 2, 1, 1, 0}};

const ZTRGBColor kBlack(uint8_t(0), uint8_t(0), uint8_t(0));

// Returns the blend by value so it can be passed straight into a FillRect call. Callers here put
// the colour that fades out first and let the weight fall to 0 where only the second colour should
// remain.
ZTRGBColor Mixed(uint32_t weight, const ZTRGBColor& first, const ZTRGBColor& second) {
    ZTRGBColor out;
    MixColors(weight, out, first, second);
    return out;
}

// Turns a raised bevel into a sunken one by exchanging opposite shades in place, so the drawing
// code needs no second layout. It must run after ZTShadeColors::Make has filled s and before a
// shade is read.
void SwapForSunken(ZTShadeColors& s, int32_t raised) {
    if (raised) return;
    std::swap(s.highlight, s.shadow);
    std::swap(s.light, s.dark);
}

// The row span of an ellipse of size w x h at row k, relative to its left edge, right end exclusive.
void EllipseSpan(int32_t w, int32_t h, int32_t k, int32_t& x0, int32_t& x1) {
    // k + 0.5 samples the ellipse at the middle of the pixel row. For 0 <= k < h the offset dy
    // stays inside ry, so the square root never gets a negative value; h must not be 0, which the
    // callers ensure by looping only over rows below h. For w = h = 4, row 0 has dy = -1.5 and hw
    // = 1.32 and gives the span 1 to 3, while row 1 gives 0 to 4.
    const double rx = w * 0.5, ry = h * 0.5;
    const double dy = k + 0.5 - ry;
    const double hw = std::sqrt(rx * rx - rx * rx * dy * dy / (ry * ry));
    // Adding 0.5 before the cast rounds to the nearest column, since the cast alone would cut the
    // fraction off.
    x0 = int32_t(rx - hw + 0.5);
    x1 = int32_t(hw + rx + 0.5);
}

// Weighted mean that gives a at j = 0 and b at j = n; n must not be 0. The int64_t operands keep
// the arithmetic signed and wide. For a = 0, b = 255, n = 4 and j = 1 the result is 63.
uint32_t Lerp8(uint32_t a, uint32_t b, int64_t n, int64_t j) { return uint32_t((a * (n - j) + b * j) / n); }

// Interpolates each channel separately at 8-bit precision; n and j have the same meaning and
// limits as in Lerp8.
ZTRGBColor LerpColor(const ZTRGBColor& a, const ZTRGBColor& b, int64_t n, int64_t j) {
    ZTRGBColor c;
    c.SetRGB8(Lerp8(a.GetRed8(), b.GetRed8(), n, j), Lerp8(a.GetGreen8(), b.GetGreen8(), n, j),
              Lerp8(a.GetBlue8(), b.GetBlue8(), n, j));
    return c;
}

// Division in C++ truncates toward zero, so the quotient is lowered by one when there is a
// remainder and the signs differ. FloorDiv(-1, 512) is -1 where plain division gives 0, and
// CeilDiv(1, 512) is 1 by way of that same case. FillEdgePair needs this for coordinates left of
// zero.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

} // namespace

// Draws count nested one-pixel rings, each made of four strips in their own shade. A zero raised
// value exchanges the shades, so the light seems to come from the other side.
void ZTGraphicContext::DrawBevel(int32_t l, int32_t t, int32_t r, int32_t b, int32_t count, int32_t raised,
                                 const ZTRGBColor& color, const ZTChannel& alpha) {
    ZTShadeColors s;
    ZTShadeColors::Make(s, color, 1, 0);
    SwapForSunken(s, raised);
    SRect rc{l, t, r, b};
    for (int32_t k = 0; k < count; ++k) {
        // The four strips of a ring run around like a pinwheel: each takes one corner and stops
        // short of the next, so no pixel is painted twice, which would show with a translucent
        // alpha. A 4 x 4 ring gets 3 pixels from each strip, 12 in all.
        FillRect(rc.left, rc.top, rc.right - 1, rc.top + 1, s.highlight, alpha);
        FillRect(rc.left, rc.top + 1, rc.left + 1, rc.bottom, s.light, alpha);
        FillRect(rc.right - 1, rc.top, rc.right, rc.bottom - 1, s.dark, alpha);
        FillRect(rc.left + 1, rc.bottom - 1, rc.right, rc.bottom, s.shadow, alpha);
        rc.Deflate(1, 1);
    }
}

// Same ring layout as DrawBevel, but each ring is blended further toward the plain colour, so the
// bevel melts into the face. strong chooses how much shade the outermost ring starts with.
void ZTGraphicContext::DrawFadingBevel(int32_t l, int32_t t, int32_t r, int32_t b, int32_t count, int32_t raised,
                                       int32_t strong, const ZTRGBColor& color, const ZTChannel& alpha) {
    ZTShadeColors s;
    ZTShadeColors::Make(s, color, 1, 0);
    SwapForSunken(s, raised);
    const int32_t X = strong ? 255 : 32;
    SRect rc{l, t, r, b};
    for (int32_t k = 0; k < count; ++k) {
        // The weight falls in equal steps and never reaches 0 inside the loop. With strong set and
        // count = 4 the rings get 255, 191, 127 and 63; without it 32, 24, 16 and 8. Multiplying
        // before dividing keeps the fraction from being lost, and count cannot be 0 once the loop
        // body runs.
        const auto w = uint32_t(X * (count - k) / count);
        FillRect(rc.left, rc.top, rc.right - 1, rc.top + 1, Mixed(w, s.highlight, color), alpha);
        FillRect(rc.left, rc.top + 1, rc.left + 1, rc.bottom, Mixed(w, s.light, color), alpha);
        FillRect(rc.right - 1, rc.top, rc.right, rc.bottom - 1, Mixed(w, s.dark, color), alpha);
        FillRect(rc.left + 1, rc.bottom - 1, rc.right, rc.bottom, Mixed(w, s.shadow, color), alpha);
        rc.Deflate(1, 1);
    }
}

namespace {

// Four sides one pixel short of each corner, then the four diagonal corner pixels.
void RoundedOutline(ZTGraphicContext& gc, int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                    const ZTChannel& alpha) {
    // The outermost corner pixels, such as (l, t), stay untouched, and the pixel diagonally inside
    // each is set instead. For a 6 x 6 box at 0 the top side covers columns 1 to 4 and the corner
    // pixels are (1, 1), (4, 1), (4, 4) and (1, 4).
    gc.FillRect(l + 1, t, r - 1, t + 1, color, alpha);
    gc.FillRect(l, t + 1, l + 1, b - 1, color, alpha);
    gc.FillRect(r - 1, t + 1, r, b - 1, color, alpha);
    gc.FillRect(l + 1, b - 1, r - 1, b, color, alpha);
    gc.DrawPixel(l + 1, t + 1, color, alpha);
    gc.DrawPixel(r - 2, t + 1, color, alpha);
    gc.DrawPixel(r - 2, b - 2, color, alpha);
    gc.DrawPixel(l + 1, b - 2, color, alpha);
}

} // namespace

void ZTGraphicContext::FrameRoundedRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                                        const ZTChannel& alpha) {
    // The DrawPixel calls do not depend on the size of the box, so without this test an empty or
    // inverted rectangle would still leave stray pixels.
    if (!(l < r && t < b)) return;
    RoundedOutline(*this, l, t, r, b, color, alpha);
}

namespace {

// The frame of a rounded rectangle: sides left, right, top, bottom in colours side[0..3], then per corner
// column i the corners top-left, top-right, bottom-left, bottom-right in corner[0..3], then the joint pixels
// in the same corner order.
void RoundFrame(ZTGraphicContext& gc, int32_t l, int32_t t, int32_t r, int32_t b, int32_t radius,
                const ZTRGBColor* side, const ZTRGBColor* corner, const ZTChannel& alpha) {
    // kCorner has rows for radius 0 to 5 only, so a larger radius is drawn as 5.
    const int32_t rad = std::min(radius, 5);
    gc.FillRect(l, t + rad, l + 1, b - rad, side[0], alpha);
    gc.FillRect(r - 1, t + rad, r, b - rad, side[1], alpha);
    gc.FillRect(l + rad, t, r - rad, t + 1, side[2], alpha);
    gc.FillRect(l + rad, b - 1, r - rad, b, side[3], alpha);
    // At radius 0 the straight sides already reach the corners. Leaving here also keeps the table
    // from being indexed with a negative radius.
    if (rad < 1) return;
    const int32_t* p = kCorner[rad];
    // Column i of a corner runs from inset p[i] down to p[i - 1] inclusive, so it shares a row
    // with the column before and the curve has no gaps. For radius 5 the columns 1 to 4 cover rows
    // 3-5, 2-3, 1-2 and 1.
    for (int32_t i = 1; i < rad; ++i) {
        gc.FillRect(l + i, t + p[i], l + i + 1, t + p[i - 1] + 1, corner[0], alpha);
        gc.FillRect(r - 1 - i, t + p[i], r - i, t + p[i - 1] + 1, corner[1], alpha);
        gc.FillRect(l + i, b - 1 - p[i - 1], l + i + 1, b - p[i], corner[2], alpha);
        gc.FillRect(r - 1 - i, b - 1 - p[i - 1], r - i, b - p[i], corner[3], alpha);
    }
    // The joint pixel sits one row inside the end of the top or bottom side and ties the curve to
    // it. At radius 1 the loop above does nothing and these four pixels alone form the corners,
    // which gives the same shape as RoundedOutline.
    gc.FillRect(l + rad, t + 1, l + rad + 1, t + 2, corner[0], alpha);
    gc.FillRect(r - rad - 1, t + 1, r - rad, t + 2, corner[1], alpha);
    gc.FillRect(l + rad, b - 2, l + rad + 1, b - 1, corner[2], alpha);
    gc.FillRect(r - rad - 1, b - 2, r - rad, b - 1, corner[3], alpha);
}

} // namespace

// Draws in a single colour by giving RoundFrame the same four-entry array for the sides and for
// the corners.
void ZTGraphicContext::FrameRoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t radius,
                                      const ZTRGBColor& color, const ZTChannel& alpha) {
    const ZTRGBColor all[4] = {color, color, color, color};
    RoundFrame(*this, l, t, r, b, radius, all, all, alpha);
}

void ZTGraphicContext::DrawBevelRoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t radius, int32_t raised,
                                          const ZTRGBColor& color, const ZTChannel& alpha) {
    ZTShadeColors s;
    ZTShadeColors::Make(s, color, 1, 0);
    SwapForSunken(s, raised);
    // The order of both arrays must match what RoundFrame expects: left, right, top, bottom for
    // the sides and top-left, top-right, bottom-left, bottom-right for the corners. Each corner
    // takes the shade of the strip that owns it in DrawBevel, such as the top shade at top-left
    // and the left shade at bottom-left.
    const ZTRGBColor side[4] = {s.light, s.dark, s.highlight, s.shadow};
    const ZTRGBColor corner[4] = {s.highlight, s.dark, s.light, s.shadow};
    RoundFrame(*this, l, t, r, b, radius, side, corner, alpha);
}

// Fills a full-width band between the corner zones, then one row at the top and its mirror at the
// bottom per step. With radius 3 the outer rows are inset by 3, 2 and 1. While the height is at
// least twice the capped radius, the pieces do not overlap and a translucent alpha is applied once
// per pixel.
void ZTGraphicContext::FillRoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t radius,
                                     const ZTRGBColor& color, const ZTChannel& alpha) {
    const int32_t rad = std::min(radius, 5);
    FillRect(l, t + rad, r, b - rad, color, alpha);
    if (rad <= 0) return;
    for (int32_t i = 0; i < rad; ++i) {
        const int32_t c = kCorner[rad][i];
        FillRect(l + c, t + i, r - c, t + i + 1, color, alpha);
        FillRect(l + c, b - 1 - i, r - c, b - i, color, alpha);
    }
}

namespace {

// The two halves of a button face or gradient box: rows (vertical) or columns from the middle outward.
// trim: the first and last lines leave one pixel at each end.
template <class Fill>
void Gradient(const SRect& R, int32_t vertical, int32_t X, int32_t low, int32_t high, const ZTRGBColor& A,
              const ZTRGBColor& B, const ZTRGBColor& C, bool trim, Fill fill) {
    // m is the line that gets pure B. Callers must pass low < first and high >= end: then a line
    // at or before m has m > low, and a line after it has high > m, so neither division below
    // meets a zero divisor.
    const int32_t m = vertical ? (R.top + R.bottom) >> 1 : (R.left + R.right) >> 1;
    const int32_t first = vertical ? R.top : R.left, end = vertical ? R.bottom : R.right;
    const int32_t a0 = vertical ? R.left : R.top, a1 = vertical ? R.right : R.bottom;
    for (int32_t v = first; v < end; ++v) {
        ZTRGBColor c;
        if (v <= m) c = Mixed(uint32_t(X * (m - v) / (m - low)), A, B);
        else c = Mixed(uint32_t(X * (v - m) / (high - m)), C, B);
        // Trimming leaves out the four corner pixels of R, which RoundedOutline has already
        // painted for a button face.
        const bool edge = trim && (v == first || v == end - 1);
        const int32_t s0 = edge ? a0 + 1 : a0, s1 = edge ? a1 - 1 : a1;
        if (vertical) fill(s0, v, s1, v + 1, c);
        else fill(v, s0, v + 1, s1, c);
    }
}

} // namespace

// Paints from the outside in: rounded outline, optional highlight edge, gradient face, then
// optional dark rings on top. rings, pressed, strong and vertical are tested only for zero or not
// zero.
void ZTGraphicContext::DrawButtonFace(int32_t l, int32_t t, int32_t r, int32_t b, int32_t rings, int32_t pressed,
                                      int32_t strong, int32_t vertical, const ZTRGBColor& color,
                                      const ZTChannel& alpha) {
    if (!(l < r && t < b)) return;
    ZTShadeColors s;
    ZTShadeColors::Make(s, color, 1, 0);
    RoundedOutline(*this, l, t, r, b, s.shadow, alpha);
    SRect R{l + 1, t + 1, r - 1, b - 1};
    // The shades are made again with a different third argument. The outline above needs the
    // shadow of the first set, while the highlight and the face use this second set, so the order
    // matters.
    ZTShadeColors::Make(s, color, 0, 0);
    bool drawn = false;
    // The highlight edge is drawn only for a strong face that is neither pressed nor ringed. Its
    // strips leave out the corner pixels of R, which belong to the outline.
    if (rings == 0 && pressed == 0 && strong != 0) {
        FillRect(R.left + 1, R.top, R.right - 1, R.top + 1, s.highlight, alpha);
        FillRect(R.left, R.top + 1, R.left + 1, R.bottom - 1, s.highlight, alpha);
        if (vertical) {
            FillRect(R.right - 1, R.top + 1, R.right, R.bottom - 1, s.highlight, alpha);
            // R shrinks on the three sides that got a highlight strip. The bottom stays open here,
            // and the right side in the horizontal case, so the gradient itself runs up to the
            // outline there.
            R = SRect{R.left + 1, R.top + 1, R.right - 1, R.bottom};
        } else {
            FillRect(R.left + 1, R.bottom - 1, R.right - 1, R.bottom, s.highlight, alpha);
            R = SRect{R.left + 1, R.top + 1, R.right, R.bottom - 1};
        }
        drawn = true;
    }
    ZTRGBColor A = s.light, B = color, C = s.dark;
    // A pressed face is shaded anew from the dark shade and runs from dark to light instead of
    // light to dark, so it looks pushed in.
    if (pressed) {
        ZTShadeColors p;
        ZTShadeColors::Make(p, s.dark, 0, 0);
        A = p.dark;
        B = s.dark;
        C = p.light;
    }
    const int32_t X = strong ? 255 : 32;
    // The bounds of the whole button, not of R, set the slope of the gradient, so the highlight
    // edge does not change it. Trimming is needed only when no highlight was drawn, because
    // otherwise R no longer touches the outline's corner pixels.
    Gradient(R, vertical, X, vertical ? t : l, vertical ? b : r, A, B, C, !drawn,
             [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, const ZTRGBColor& c) { FillRect(x0, y0, x1, y1, c, alpha); });
    if (rings) {
        // The three black rings have alphas 48, 32 and 16, so the darkening fades inward. They
        // come after the gradient, which would otherwise cover them.
        const ZTChannel ringAlpha[3] = {ZTChannel(uint8_t(144 / 3)), ZTChannel(uint8_t(96 / 3)),
                                        ZTChannel(uint8_t(48 / 3))};
        for (int32_t k = 1; k <= 3; ++k) FrameRect(l + k, t + k, r - k, b - k, 1, kBlack, ringAlpha[k - 1]);
    }
}

// Square-cornered relative of DrawButtonFace: a one-pixel frame with the gradient filling
// everything inside it. Nothing is trimmed, because the frame leaves the inner corner pixels to
// the gradient.
void ZTGraphicContext::DrawGradientBox(int32_t l, int32_t t, int32_t r, int32_t b, int32_t pressed, int32_t strong,
                                       int32_t vertical, const ZTRGBColor& color, const ZTChannel& alpha) {
    ZTShadeColors s;
    ZTShadeColors::Make(s, color, 1, 0);
    ZTRGBColor A = s.light, B = color, C = s.dark;
    if (pressed) {
        ZTShadeColors p;
        ZTShadeColors::Make(p, s.dark, 0, 0);
        A = p.dark;
        B = s.dark;
        C = p.light;
    }
    FrameRect(l, t, r, b, 1, s.shadow, alpha);
    const SRect R{l + 1, t + 1, r - 1, b - 1};
    const int32_t X = strong ? 255 : 32;
    Gradient(R, vertical, X, vertical ? t : l, vertical ? b : r, A, B, C, false,
             [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, const ZTRGBColor& c) { FillRect(x0, y0, x1, y1, c, alpha); });
}

// Fills each row in the outline colour first and then paints the shaded inside over it, one row
// late, because the inside of a row depends on the spans of the rows above and below. The first
// and last rows get no inside and stay in the outline colour.
void ZTGraphicContext::DrawShadedEllipse(int32_t l, int32_t t, int32_t r, int32_t b, int32_t dim, int32_t strong,
                                         int32_t outline, const ZTRGBColor& color, const ZTRGBColor& outlineColor,
                                         const ZTChannel& alpha) {
    ZTRGBColor base = color;
    if (dim) base = Mixed(208, base, kBlack);
    ZTShadeColors s;
    ZTShadeColors::Make(s, base, 0, 0);
    const ZTRGBColor A = s.light, B = base, C = s.dark, D = outline ? outlineColor : s.shadow;
    const int32_t X = strong ? 255 : 32;
    const int32_t W = r - l, H = b - t, half = H / 2;
    // This has to come before the vectors: a negative height cast to size_t would ask for a huge
    // allocation.
    if (H <= 0) return;
    std::vector<int32_t> x0(static_cast<size_t>(H)), x1(static_cast<size_t>(H));
    for (int32_t k = 0; k < H; ++k) {
        EllipseSpan(W, H, k, x0[size_t(k)], x1[size_t(k)]);
        FillRect(l + x0[size_t(k)], t + k, l + x1[size_t(k)], t + k + 1, D, alpha);
        if (k < 2) continue;
        const auto q = size_t(k - 1);
        int32_t left = x0[q], right = x1[q];
        // Where a neighbouring row starts further in, the inside starts further in too, so the
        // outline has no gaps at the steps. In an 8 x 8 ellipse row 0 spans 2 to 6 and row 1 spans
        // 1 to 7; left becomes 2 and right 6, so only columns 3 and 4 of row 1 are shaded.
        if (x0[q] < x0[q - 1]) left = x0[q - 1];
        else if (x0[q] < x0[q + 1]) left = x0[q + 1];
        if (x1[q] > x1[q - 1]) right = x1[q - 1];
        else if (x1[q] > x1[q + 1]) right = x1[q + 1];
        const auto qi = int32_t(q);
        ZTRGBColor c;
        // Row 1 is a plain highlight, the rows above the middle fade from A to B, and the rest go
        // from B toward C. With H = 8 and X = 255, rows 2 and 3 get weights 170 and 85 of A, row 4
        // is pure B, and rows 5 and 6 get 85 and 170 of C.
        if (qi == 1) c = s.highlight;
        else if (qi < half) c = half - 1 > 0 ? Mixed(uint32_t(X * (half - qi) / (half - 1)), A, B) : B;
        else c = H - half - 1 > 0 ? Mixed(uint32_t(X - X * (H - 1 - qi) / (H - half - 1)), C, B) : B;
        FillRect(l + left + 1, t + qi, l + right - 1, t + qi + 1, c, alpha);
    }
}

// One span per row with no overlap, so a translucent alpha acts once on each pixel. With a height
// of 0 or less the loop does not run and EllipseSpan is never asked to divide by it.
void ZTGraphicContext::FillEllipse(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                                   const ZTChannel& alpha) {
    const int32_t W = r - l, H = b - t;
    for (int32_t k = 0; k < H; ++k) {
        int32_t x0, x1;
        EllipseSpan(W, H, k, x0, x1);
        FillRect(l + x0, t + k, l + x1, t + k + 1, color, alpha);
    }
}

// Shades an ellipse more strongly toward its rim, pixel by pixel, with an alpha that grows with
// the squared distance from the centre. The middle is left as it is.
void ZTGraphicContext::ShadeEllipse(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                                    const ZTChannel& alpha) {
    const int32_t W = r - l, H = b - t;
    const double rx = W * 0.5, ry = H * 0.5;
    for (int32_t k = 0; k < H; ++k) {
        int32_t x0, x1;
        EllipseSpan(W, H, k, x0, x1);
        const double dy = k + 0.5 - ry;
        for (int32_t j = x0; j < x1; ++j) {
            const double dx = j - rx;
            // v is 61440 times the squared distance over rx * rx + ry * ry. In a 20 x 20 ellipse
            // the point dx = -5, dy = 0.5 gives 7756 and is skipped, while dx = -6 gives 11136 and
            // is drawn.
            auto v = uint32_t(int64_t((dx * dx + dy * dy) * 61440 / (rx * rx + ry * ry)));
            if (v < 8192) continue;
            v = std::min<uint32_t>(v, 24576);
            // v is at most 24576 here, so the product with a 16-bit alpha stays below 2^31 and
            // fits in 32 bits.
            const uint32_t a16 = alpha.Get16() * v / 65535;
            FillRect(l + j, t + k, l + j + 1, t + k + 1, color, ZTChannel(uint16_t(a16)));
        }
    }
}

namespace {

// An isosceles triangle of one-pixel apex, its rows (columns when sideways) growing by one pixel on each
// side, each filled twice. apexFirst: the apex on the top (left) side.
void Triangle(ZTGraphicContext& gc, int32_t l, int32_t t, int32_t r, int32_t b, bool sideways, bool apexFirst,
              const ZTRGBColor& color, const ZTChannel& alpha) {
    const int32_t W = r - l, H = b - t;
    if (W == 0 || H == 0) return;
    // Along the apex's axis: length and extent; across it: the centre.
    const int32_t length = sideways ? W : H, across = sideways ? H : W;
    const int32_t low = sideways ? l : t, high = sideways ? r : b;
    const int32_t centre = sideways ? (t + b) / 2 : (l + r) / 2;
    int32_t n = length, skip = 0;
    // With one row per unit of length the base would be 2 * length - 1 wide. If that does not fit,
    // the row count is cut to what fits and the triangle is centred along its axis. For 9 x 9, n
    // is 5 and skip is 2, so rows 2 to 6 are used and the base is 9 wide.
    if (2 * length - 1 > across) {
        n = (across + 1) / 2;
        skip = (length - n) / 2;
    }
    for (int32_t k = 0; k < n; ++k) {
        // k counts from the apex in both directions, so only the position along the axis is
        // mirrored and the width 2 * k + 1 is the same.
        const int32_t at = apexFirst ? low + skip + k : high - skip - 1 - k;
        // With a translucent alpha the second pass deepens the colour, so dropping it would make
        // the triangles paler.
        for (int twice = 0; twice < 2; ++twice) {
            if (sideways) gc.FillRect(at, centre - k, at + 1, centre + k + 1, color, alpha);
            else gc.FillRect(centre - k, at, centre + k + 1, at + 1, color, alpha);
        }
    }
}

} // namespace

// The four triangle methods differ only in the two flags given to Triangle: sideways false here
// with apexFirst true puts the apex on the top side.
void ZTGraphicContext::FillTriangleUp(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                                      const ZTChannel& alpha) {
    Triangle(*this, l, t, r, b, false, true, color, alpha);
}

void ZTGraphicContext::FillTriangleDown(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                                        const ZTChannel& alpha) {
    Triangle(*this, l, t, r, b, false, false, color, alpha);
}

void ZTGraphicContext::FillTriangleLeft(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                                        const ZTChannel& alpha) {
    Triangle(*this, l, t, r, b, true, true, color, alpha);
}

void ZTGraphicContext::FillTriangleRight(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                                         const ZTChannel& alpha) {
    Triangle(*this, l, t, r, b, true, false, color, alpha);
}

void ZTGraphicContext::DrawCheckMark(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                                     const ZTChannel& alpha) {
    // Points are in 1/256 pixel. The - 1 keeps the far edge inside the last pixel: a 16-pixel box
    // has W = 4095, so p3 lies in column 15 and p4 in row 15. p1 is the left tip, p2 the inner
    // notch, p3 the upper right end and p4 the bottom point.
    const int32_t L = l * 256, T = t * 256, W = (r - l) * 256 - 1, H = (b - t) * 256 - 1;
    const SPoint p1{L + 3 * W / 16, T + 7 * H / 16}, p2{L + 7 * W / 16, T + 11 * H / 16}, p3{L + W, T},
        p4{L + 8 * W / 16, T + H};
    {
        // The mark is cut at the height of the notch p2: two wedges above it, one below.
        // FillEdgePair does not stop at the ends of an edge, so the row range must confine each
        // wedge. The first row is rounded up to avoid rows that begin above the vertex. In a 16 x
        // 16 box at 0 the wedges take rows 7-10, 0-10 and 11-15.
        const SPoint e1[2] = {p1, p4}, e2[2] = {p1, p2};
        FillEdgePair(e1, e2, (p1.y + 255) / 256, p2.y / 256, color, alpha);
    }
    {
        const SPoint e1[2] = {p3, p2}, e2[2] = {p3, p4};
        FillEdgePair(e1, e2, (T + 255) / 256, p2.y / 256, color, alpha);
    }
    {
        const SPoint e1[2] = {p4, p1}, e2[2] = {p4, p3};
        FillEdgePair(e1, e2, (p2.y + 255) / 256, p4.y / 256, color, alpha);
    }
}

// Fills the area between a left edge (edge1) and a right edge (edge2) with smoothed borders,
// taking both as endless lines in 1/256 pixel units. Both row limits are inclusive.
void ZTGraphicContext::FillEdgePair(const SPoint edge1[2], const SPoint edge2[2], int32_t firstRow, int32_t lastRow,
                                    const ZTRGBColor& color, const ZTChannel& alpha) {
    const SPoint P = edge1[0], Q = edge1[1], R = edge2[0], S = edge2[1];
    // A horizontal edge has no single x for a row, and its dy would be a zero divisor below.
    if (Q.y == P.y || S.y == R.y) return;
    const int64_t dx1 = Q.x - P.x, dy1 = Q.y - P.y, dx2 = S.x - R.x, dy2 = S.y - R.y;
    // c1 and c2 are the constant parts of the line equations, so the x of an edge at height Y is
    // (Y * dx - c) / dy. The products are formed in 64 bits because the coordinates are already
    // multiplied by 256.
    const int64_t c1 = int64_t(P.y) * dx1 - int64_t(P.x) * dy1, c2 = int64_t(R.y) * dx2 - int64_t(R.x) * dy2;
    const uint32_t a8 = alpha.Get8();
    for (int32_t y = firstRow; y <= lastRow; ++y) {
        int64_t xl[4], xr[4];
        int64_t from = 0, to = 0;
        for (int s = 0; s < 4; ++s) {
            // Each pixel row is sampled on four scan lines, at 0, 64, 128 and 192 of its 256
            // units.
            const int64_t Y = int64_t(y) * 256 + s * 64;
            xl[s] = (Y * dx1 - c1) / dy1;
            xr[s] = (Y * dx2 - c2) / dy2;
            // The column range is widened to whole pairs of pixels and joined over the four scan
            // lines. An edge pair at 700 and 1500 gives columns 2 to 5; columns that turn out to
            // have no coverage are dropped later by the alpha test.
            const int64_t lo = 2 * FloorDiv(xl[s], 512), hi = 2 * CeilDiv(xr[s], 512);
            if (s == 0 || lo < from) from = lo;
            if (s == 0 || hi > to) to = hi;
        }
        for (int64_t x = from; x < to; ++x) {
            const int64_t X0 = 256 * x, X1 = X0 + 256;
            int64_t sum = 0;
            for (int s = 0; s < 4; ++s) {
                const int64_t L = xl[s], Rr = xr[s];
                if (L >= Rr) continue;
                // Each scan line adds up to 255, so 1020 means fully covered. If all four scan
                // lines enter a pixel 64 units from its left side and run on past it, each adds
                // 191 and the sum is 764, which turns an alpha of 255 into 191.
                if (L <= X0) sum += X1 <= Rr ? 255 : (X0 < Rr && Rr < X1 ? Rr - X0 : 0);
                else if (L < X1) sum += Rr > X1 ? 255 - (L - X0) : Rr - L;
            }
            const int64_t a = int64_t(a8) * sum / 1020;
            if (a > 0)
                FillRect(int32_t(x), y, int32_t(x) + 1, y + 1, color, ZTChannel(uint8_t(std::min<int64_t>(a, 255))));
        }
    }
}

void ZTGraphicContext::DrawInnerShadow(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                                       const ZTChannel& alpha) {
    // Shares of the alpha for the four rings from the outside in, out of 65535; the second ring is
    // the strongest. The largest product, 65535 * 24576, still fits in int32_t.
    static constexpr int32_t f[4] = {12288, 24576, 16384, 8192};
    const int32_t a = int32_t(alpha.Get16());
    for (int32_t k = 0; k < 4; ++k)
        FrameRect(l + k, t + k, r - k, b - k, 1, color, ZTChannel(uint16_t(a * f[k] / 65535)));
}

void ZTGraphicContext::DrawRoundedInnerShadow(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& color,
                                              const ZTChannel& alpha) {
    static constexpr int32_t f[4] = {12288, 24576, 16384, 8192};
    const int32_t a = int32_t(alpha.Get16());
    const ZTChannel a0(uint16_t(a * f[0] / 65535));
    // The outermost ring is drawn as four separate strips that leave out its corner pixels, which
    // rounds the shadow. The three inner rings are the same as in DrawInnerShadow.
    FrameRect(l + 1, t, r - 1, t + 1, 1, color, a0);
    FrameRect(l + 1, b - 1, r - 1, b, 1, color, a0);
    FrameRect(l, t + 1, l + 1, b - 1, 1, color, a0);
    FrameRect(r - 1, t + 1, r, b - 1, 1, color, a0);
    for (int32_t k = 1; k < 4; ++k)
        FrameRect(l + k, t + k, r - k, b - k, 1, color, ZTChannel(uint16_t(a * f[k] / 65535)));
}

// kind decides how every primitive is read: 0 is a rectangle shaded from left to right, 1 one
// shaded from top to bottom, and 2 a triangle. Another value draws nothing. The primitives must
// hold the matching type, and at() throws when a vertex index is out of range.
void ZTGraphicContext::DrawGradientMesh(const std::vector<SMeshVertex>& vertices,
                                        const std::vector<SMeshPrimitive>& primitives, int32_t kind) {
    for (const SMeshPrimitive& primitive : primitives) {
        if (kind == 0 || kind == 1) {
            const SMeshPair& pair = std::get<SMeshPair>(primitive);
            SMeshVertex E = vertices.at(pair.first), F = vertices.at(pair.second);
            const bool columns = kind == 0;
            // E and F are copies, so they can be exchanged to make the steps run upward without
            // touching the caller's vertices. The far line j = n is not drawn, and with n = 0 the
            // loop is skipped, so Lerp8 never divides by 0.
            if ((columns ? E.x : E.y) > (columns ? F.x : F.y)) std::swap(E, F);
            const int32_t n = columns ? F.x - E.x : F.y - E.y;
            const int32_t lo = columns ? std::min(E.y, F.y) : std::min(E.x, F.x);
            const int32_t hi = columns ? std::max(E.y, F.y) : std::max(E.x, F.x);
            for (int32_t j = 0; j < n; ++j) {
                const ZTRGBColor c = LerpColor(E.color, F.color, n, j);
                const ZTChannel a(uint8_t(Lerp8(E.alpha.Get8(), F.alpha.Get8(), n, j)));
                if (columns) DrawLine(E.x + j, lo, E.x + j, hi, 1, c, a);
                else DrawLine(lo, E.y + j, hi, E.y + j, 1, c, a);
            }
        } else if (kind == 2) {
            const SMeshTriple& triple = std::get<SMeshTriple>(primitive);
            SMeshVertex v[3] = {vertices.at(triple.first), vertices.at(triple.second), vertices.at(triple.third)};
            // Ordering by y lets one edge, top to bottom, serve all rows, while the other edge
            // changes at the middle vertex. The sort is stable, so vertices of equal y keep their
            // given order.
            std::stable_sort(v, v + 3, [](const SMeshVertex& a, const SMeshVertex& b) { return a.y < b.y; });
            const SMeshVertex &top = v[0], &mid = v[1], &bot = v[2];
            const int32_t height = bot.y - top.y;
            // A triangle without height covers no row, and height is the divisor for the long
            // edge.
            if (height <= 0) continue;
            const ZTChannel opaque(uint8_t(255));
            const int32_t upper = mid.y - top.y, lower = bot.y - mid.y;
            for (int32_t i = 0; i < height; ++i) {
                const int32_t xA = int32_t((int64_t(top.x) * (height - i) + int64_t(bot.x) * i) / height);
                const ZTRGBColor cA = LerpColor(top.color, bot.color, height, i);
                int32_t xB;
                ZTRGBColor cB;
                // Neither part divides by 0: with a flat top, upper is 0 and this branch is never
                // taken; with a flat bottom, upper equals height and the other one is never
                // reached.
                if (i < upper) {
                    xB = int32_t((int64_t(top.x) * (upper - i) + int64_t(mid.x) * i) / upper);
                    cB = LerpColor(top.color, mid.color, upper, i);
                } else {
                    const int32_t k = i - upper;
                    xB = int32_t((int64_t(mid.x) * (lower - k) + int64_t(bot.x) * k) / lower);
                    cB = LerpColor(mid.color, bot.color, lower, k);
                }
                if (xA == xB) continue;
                // The middle vertex may lie on either side of the long edge, so the ends are put
                // in order for each row. The right end is exclusive: for (0, 0), (10, 4) and (0,
                // 8), row 2 has xA = 0 and xB = 5 and fills columns 0 to 4.
                const bool aLeft = xA < xB;
                const int32_t x0 = aLeft ? xA : xB, n = aLeft ? xB - xA : xA - xB;
                const ZTRGBColor& cl = aLeft ? cA : cB;
                const ZTRGBColor& cr = aLeft ? cB : cA;
                for (int32_t j = 0; j < n; ++j) DrawPixel(x0 + j, top.y + i, LerpColor(cl, cr, n, j), opaque);
            }
        }
    }
}

} // namespace Zantor
