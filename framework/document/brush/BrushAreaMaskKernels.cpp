/*
 * Builds and grows one-bit masks from the pixels of offscreen images. BuildColorMatchMask and
 * BuildCoverageMask test each image pixel of a rectangle and write the answer at the pixel's place
 * relative to the mask's origin; GrowMaskBorder widens the clear part of one mask into another,
 * and GrowConnectedArea spreads a region into neighbouring pixels. Single bits are written through
 * SetMaskBit and tested through GetBit, which both accept points outside the bitmap. Pixels with
 * data are colour-matched for 8-bit channels only, while coverage and growth read channels of 1, 2
 * or 4 bytes.
 */
#include "framework/document/brush/BrushAreaMaskKernels.h"

#include <algorithm>
#include <vector>

#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

constexpr int32_t kFull8 = 255;
constexpr int32_t kGrayBit = 0x10;
constexpr int32_t kColorBit = 0x20;

bool GetBit(const ZTBitmap1Bit& m, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= m.GetWidth() || y >= m.GetHeight()) return false;
    return m.GetPixel(x, y);
}

// The colour to look for, held in signed values so that subtracting a tolerance goes below 0
// instead of wrapping.
struct STarget {
    int32_t r, g, b, a;
};

// Mode 0 on a colour or gray pixel (channels in r, g, b; a gray pixel has its value in all three).
bool ToleranceMatch(int32_t alpha, int32_t r, int32_t g, int32_t b, const STarget& t, int32_t tol, uint32_t flags,
                    bool alphaOnly) {
    // The exact test uses tol only to decide what counts as transparent: two such pixels match
    // whatever their colours, and others need equal alpha and, where there is colour, equal
    // channels.
    if (flags & kAreaMatchExact) {
        if (alpha <= tol && t.a <= tol) return true;
        return alpha == t.a && (alphaOnly || (r == t.r && g == t.g && b == t.b));
    }
    if (alphaOnly) return alpha >= t.a - tol && alpha <= t.a + tol;
    const int32_t transparentTol = (flags & kAreaMatchAnyOpaque) ? 0 : tol;
    // Two transparent pixels match before their colours are looked at, since colour under no alpha
    // is not visible.
    if (alpha <= transparentTol && t.a <= transparentTol) return true;
    bool alphaOut;
    // With the flag, a visible target accepts every alpha from 1 to 255. For a target alpha of 255
    // and tol 10, a pixel of alpha 40 goes on to the colour test; without the flag it is out,
    // being below 245.
    if (flags & kAreaMatchAnyOpaque) alphaOut = t.a != 0 ? (alpha < 1 || alpha > kFull8) : alpha != 0;
    else alphaOut = alpha < t.a - tol || alpha > t.a + tol;
    if (alphaOut) return false;
    // Both ends are included: a target of 100 with tol 10 takes 90 to 110, and all three channels
    // have to fit.
    auto out = [tol](int32_t v, int32_t target) { return v < target - tol || v > target + tol; };
    return !(out(r, t.r) || out(g, t.g) || out(b, t.b));
}

// The kind tests; -1 when the mode writes nothing for the layout.
int32_t KindMatch(int32_t mode, int32_t alpha, int32_t r, int32_t g, int32_t b, int32_t tol, bool alphaOnly,
                  bool alphaIsWhite) {
    // With tol 10, c is 245: alpha 0 to 10 is transparent and 245 to 255 opaque, while white needs
    // every channel at 245 or more and black every channel at 10 or less.
    const int32_t c = kFull8 - tol;
    const bool transparent = alpha <= tol, opaque = alpha >= c;
    // Without colour channels, alphaIsWhite settles what an opaque pixel stands for. Here it is
    // white, so the black modes 3 and 4 have no answer.
    if (alphaOnly && alphaIsWhite) {
        switch (mode) {
        case 1: return transparent;
        case 2: return !transparent;
        case 5: return opaque;
        case 6: return !opaque;
        case 7: return transparent || opaque;
        case 8: return alpha > tol && alpha < c;
        default: return -1;
        }
    }
    // Here an opaque pixel stands for black: modes 5 and 6 have no answer, and 7 and 8 shrink to
    // the plain transparency tests because nothing is white.
    if (alphaOnly) {
        switch (mode) {
        case 1: case 7: return transparent;
        case 2: case 8: return !transparent;
        case 3: return opaque;
        case 4: return !opaque;
        default: return -1;
        }
    }
    const bool white = r >= c && g >= c && b >= c;
    const bool black = r <= tol && g <= tol && b <= tol;
    // In all three tables each even mode is the negation of the odd mode before it, so a change to
    // one has to be made to its partner.
    switch (mode) {
    case 1: return transparent;
    case 2: return !transparent;
    case 3: return opaque && black;
    case 4: return !(opaque && black);
    case 5: return opaque && white;
    case 6: return !(opaque && white);
    case 7: return transparent || (opaque && white);
    case 8: return !(transparent || (opaque && white));
    default: return -1;
    }
}

// A block without data reads as uniformly transparent.
int32_t EmptyBlockMatch(int32_t mode, int32_t tol, uint32_t flags, const STarget& t) {
    switch (mode) {
    case 0: return (flags & kAreaMatchAnyOpaque) ? t.a == 0 : t.a <= tol;
    case 1: case 7: return 1;
    // Alpha 0 reaches the opaque limit of 255 - tol only when tol is 255, and then every channel
    // passes as black and as white too. This keeps the answers in line with KindMatch for a
    // transparent colour pixel.
    case 3: case 5: return tol == kFull8;
    case 4: case 6: return tol < kFull8;
    default: return 0;
    }
}

// A reference pixel as the region growth reads it.
struct SPixel {
    uint32_t alpha, red, green, blue;
    bool operator==(const SPixel&) const = default;
};

SPixel ReadPixel(ZTVOffscreenAccessor& a, int32_t x, int32_t y) {
    const int32_t depth = a.GetLayout().ChannelBytes;
    const uint32_t full = AreaFullScale(depth);
    // A missing pixel, a fully transparent one and any pixel of an alpha-only image keep this
    // full-scale white. Colour left under alpha 0 therefore cannot make two transparent pixels
    // differ, and an image without colour grows by alpha alone.
    SPixel p{0, full, full, full};
    if (!a.PixelAddress(x, y) || !a.AlphaAddress()) return p;
    p.alpha = ReadAreaChannel(a.AlphaAddress(), depth);
    const int32_t order = a.GetChannelOrder();
    const uint8_t* c = a.ColorAddress();
    if (p.alpha == 0 || !c || !(order & (kGrayBit | kColorBit))) return p;
    if (order & kColorBit) {
        // Colour is stored blue first, then green, then red, each depth bytes wide.
        p.blue = ReadAreaChannel(c, depth);
        p.green = ReadAreaChannel(c + depth, depth);
        p.red = ReadAreaChannel(c + 2 * depth, depth);
    } else {
        p.red = p.green = p.blue = ReadAreaChannel(c, depth);
    }
    return p;
}

} // namespace

void SetMaskBit(ZTBitmap1Bit& m, int32_t x, int32_t y, bool on) {
    if (x < 0 || y < 0 || x >= m.GetWidth() || y >= m.GetHeight()) return;
    uint8_t& byte = m.GetBits()[y * m.GetRowBytes() + (x >> 3)];
    // The leftmost pixel is the high bit: x = 10 lands in byte 1 with 0x80 >> 2 = 0x20.
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    byte = on ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
}

uint32_t ReadAreaChannel(const uint8_t* at, int32_t width) {
    if (width == 1) return *at;
    if (width == 2) return *reinterpret_cast<const uint16_t*>(at);
    return *reinterpret_cast<const uint32_t*>(at);
}

// The largest value a channel of this width holds. Widths other than 1 and 2 count as four bytes,
// as in ReadAreaChannel, so the two have to stay in step.
uint32_t AreaFullScale(int32_t width) { return width == 1 ? 0xFFu : width == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

void BuildColorMatchMask(const std::shared_ptr<ZTVOffscreen>& image, const SAreaMask& mask, const SRect& rect,
                         uint32_t flags, int32_t mode, int32_t tolerance, int32_t red, int32_t green, int32_t blue,
                         int32_t alpha, int32_t alphaIsWhite) {
    if (!image || !mask.bits) return;
    SRect r = rect;
    // Bits are written just for the part of rect inside the image; the rest of the mask keeps what
    // it had.
    if (!r.Intersect(image->GetBounds())) return;
    ZTVOffscreenAccessor a(image.get());
    if (!a.Lock(0, r)) return;
    const STarget t{red, green, blue, alpha};
    const int32_t order = image->GetChannelOrder();
    const bool alphaOnly = !(order & (kGrayBit | kColorBit));
    const bool eightBit = image->GetChannelDepth() == 1;
    ZTBitmap1Bit& m = *mask.bits;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const int32_t mx = x - mask.originX, my = y - mask.originY;
            // A block without data is answered from alpha 0 without reading a pixel, whatever the
            // channel depth.
            if (!image->IsBlockAllocatedAt(x, y)) {
                SetMaskBit(m, mx, my, EmptyBlockMatch(mode, tolerance, flags, t) != 0);
                continue;
            }
            // Only 8-bit blocks with data are examined.
            if (!eightBit || !a.PixelAddress(x, y) || !a.AlphaAddress()) continue;
            const int32_t pa = *a.AlphaAddress();
            int32_t pr = 0, pg = 0, pb = 0;
            if (const uint8_t* c = a.ColorAddress()) {
                if (order & kColorBit) {
                    pb = c[0];
                    pg = c[1];
                    pr = c[2];
                } else if (order & kGrayBit) {
                    pr = pg = pb = c[0];
                }
            }
            int32_t match;
            if (mode == 0) {
                STarget target = t;
                // A gray image compares its gray with the target's.
                if (!alphaOnly && !(order & kColorBit)) target.g = target.b = target.r;
                match = ToleranceMatch(pa, pr, pg, pb, target, tolerance, flags, alphaOnly);
            } else {
                match = KindMatch(mode, pa, pr, pg, pb, tolerance, alphaOnly, alphaIsWhite != 0);
            }
            // A match of -1 leaves the bit as it was, which differs from clearing it as a
            // mismatch.
            if (match >= 0) SetMaskBit(m, mx, my, match != 0);
        }
}

void BuildCoverageMask(const SAreaMask& mask, const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect,
                       int32_t set, int32_t nonzero) {
    if (!image || !mask.bits) return;
    SRect r = rect;
    if (!r.Intersect(image->GetBounds())) return;
    ZTVOffscreenAccessor a(image.get());
    if (!a.Lock(0, r)) return;
    const int32_t depth = image->GetChannelDepth();
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            uint32_t value = 0;
            if (image->IsBlockAllocatedAt(x, y) && a.PixelAddress(x, y) && a.AlphaAddress())
                value = ReadAreaChannel(a.AlphaAddress(), depth);
            // Only pixels whose test agrees with nonzero are written, so the result merges into an
            // existing mask: set 1 with nonzero 1 adds the covered pixels, set 0 with nonzero 0
            // removes the uncovered ones.
            if ((value != 0) == (nonzero != 0)) SetMaskBit(*mask.bits, x - mask.originX, y - mask.originY, set != 0);
        }
}

// Output becomes the inverse of input within rect, widened into the set area by a box around each
// clear pixel that touches a set one. The two must be different bitmaps, because output is cleared
// first while input is read to the end. Inside protect the widening is taken back, which leaves
// the plain inverse.
void GrowMaskBorder(const std::shared_ptr<ZTBitmap1Bit>& input, const std::shared_ptr<ZTBitmap1Bit>& output,
                    int32_t margin, const SRect& rect, const SRect& protect) {
    if (!input || !output) return;
    SRect r = rect;
    if (!r.Intersect(SRect{0, 0, std::min(input->GetWidth(), output->GetWidth()),
                           std::min(input->GetHeight(), output->GetHeight())}))
        return;
    ZTBitmap1Bit& in = *input;
    ZTBitmap1Bit& out = *output;
    out.ClearRect(r.left, r.top, r.right, r.bottom);
    // An odd margin puts its extra pixel to the right and below: margin 3 gives m = 1 and m2 = 2,
    // a box from x - 1 to x + 2, and margin 0 gives the pixel alone.
    const int32_t m = margin >> 1, m2 = m + (margin & 1);
    auto setInR = [&](int32_t x, int32_t y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom && GetBit(in, x, y);
    };
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            if (GetBit(in, x, y)) continue;
            SetMaskBit(out, x, y, true);
            if (!(setInR(x - 1, y) || setInR(x + 1, y) || setInR(x, y - 1) || setInR(x, y + 1))) continue;
            // Sides that would fall outside r are clamped onto its border, so no bit beyond the
            // cleared rectangle is touched.
            const int32_t l = std::clamp(x - m, r.left, r.right - 1), t = std::clamp(y - m, r.top, r.bottom - 1);
            const int32_t rr = std::clamp(x + m2, r.left, r.right - 1), b = std::clamp(y + m2, r.top, r.bottom - 1);
            for (int32_t i = l; i <= rr; ++i) {
                SetMaskBit(out, i, t, true);
                SetMaskBit(out, i, b, true);
            }
            for (int32_t j = t; j <= b; ++j) {
                SetMaskBit(out, l, j, true);
                SetMaskBit(out, rr, j, true);
            }
        }
    SRect p = r;
    if (!p.Intersect(protect)) return;
    for (int32_t y = p.top; y < p.bottom; ++y)
        for (int32_t x = p.left; x < p.right; ++x)
            if (GetBit(in, x, y)) SetMaskBit(out, x, y, false);
}

// Spreads region by up to one step left, right, up or down per pass, into pixels no lighter and no
// more transparent than the neighbour they are reached from. New pixels go to grown and extend
// bounds; those region started with are not added to grown. Answers 0 only when cancelled, with
// the pixels found so far left in grown, and 1 otherwise, also when the image is missing or cannot
// be locked.
int32_t GrowConnectedArea(ZTBitmap1Bit& region, ZTBitmap1Bit& grown, const std::shared_ptr<ZTVOffscreen>& image,
                          const std::shared_ptr<ZTVOffscreen>& stop, int32_t offsetX, int32_t offsetY, int32_t passes,
                          const SRect& rect, SRect& bounds, const std::shared_ptr<ZTProgress>& progress) {
    if (!image) return 1;
    ZTVOffscreenAccessor a(image.get());
    if (!a.LockAll(0)) return 1;
    std::unique_ptr<ZTVOffscreenAccessor> stopAccessor;
    if (stop) {
        stopAccessor = std::make_unique<ZTVOffscreenAccessor>(stop.get());
        if (!stopAccessor->LockAll(0)) stopAccessor.reset();
    }
    const uint32_t full = AreaFullScale(image->GetChannelDepth());
    const SRect imageBounds = image->GetBounds();
    auto lum = [full](const SPixel& p) { return Luminance(p.red, p.green, p.blue, full); };
    // The masks, rect and bounds share mask coordinates; the offset turns them into image
    // coordinates for reading.
    auto read = [&](int32_t mx, int32_t my) { return ReadPixel(a, mx + offsetX, my + offsetY); };
    auto stopped = [&](int32_t mx, int32_t my) {
        if (!stopAccessor) return false;
        const int32_t x = mx + offsetX, y = my + offsetY;
        if (!stopAccessor->PixelAddress(x, y) || !stopAccessor->AlphaAddress()) return false;
        return ReadAreaChannel(stopAccessor->AlphaAddress(), stop->GetChannelDepth()) != 0;
    };
    auto inRect = [&](int32_t x, int32_t y) { return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom; };
    constexpr int32_t kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int32_t pass = 0; pass < passes; ++pass) {
        int32_t added = 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x) {
                if (GetBit(region, x, y)) continue;
                bool joins = false;
                for (const auto& step : kSteps) {
                    const int32_t qx = x + step[0], qy = y + step[1];
                    if (!inRect(qx, qy) || !GetBit(region, qx, qy)) continue;
                    const SPixel p = read(x, y), q = read(qx, qy);
                    bool fails;
                    // Equal pixels give no direction, so from the second pass on the pixel beyond
                    // p decides: with q at x = 4 and p at 5, o is at 6. If o is lighter or more
                    // transparent, p does not join from this neighbour; past the image edge there
                    // is nothing to compare and it joins.
                    if (pass > 0 && p == q) {
                        const int32_t ox = 2 * x - qx, oy = 2 * y - qy;
                        fails = false;
                        if (imageBounds.ContainsPoint(SPoint{ox + offsetX, oy + offsetY})) {
                            const SPixel o = read(ox, oy);
                            fails = o.alpha < q.alpha || lum(q) < lum(o);
                        }
                    } else {
                        fails = p.alpha < q.alpha || lum(q) < lum(p);
                    }
                    if (!fails) {
                        joins = true;
                        break;
                    }
                }
                // A pixel already in grown is not counted again, so added falls to 0 once nothing
                // new joins and the passes end early.
                if (!joins || stopped(x, y) || GetBit(grown, x, y)) continue;
                SetMaskBit(grown, x, y, true);
                bounds.AddPoint(SPoint{x, y});
                ++added;
            }
        if (progress) {
            ProgressUpdate(progress);
            if (ProgressIsCancelled(progress)) return 0;
        }
        if (added == 0) break;
        // New pixels enter region only between passes, so those found in one pass cannot carry the
        // growth further within it, and scan order does not matter. After the last pass region is
        // not updated.
        if (pass + 1 < passes)
            for (int32_t y = rect.top; y < rect.bottom; ++y)
                for (int32_t x = rect.left; x < rect.right; ++x)
                    if (GetBit(grown, x, y)) SetMaskBit(region, x, y, true);
    }
    return 1;
}

} // namespace Zantor
