// Masks, colour types, tone tables and patterns on tiled images, piece by piece through accessors.
#include <algorithm>

#include "framework/foundation/HeldCoordinates.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreenPieceWalk.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"

namespace Zantor {

namespace {

// Callers that pass this test step through the colour plane four bytes a pixel, so both conditions
// matter: a colour order, and one byte a channel.
bool FourByteColor(const ZTVOffscreen* image) {
    return (image->GetChannelOrder() & 0x60) != 0 && image->GetChannelDepth() == 1;
}

// The tone of a pixel: its gray value, or the truncated luminance of blue, green, red.
inline int32_t ToneOf(const uint8_t* c, bool color) {
    // Colour bytes lie blue, green, red in memory, so they are handed to Luminance in reverse. The
    // result is truncated, not rounded, and the thresholds of the callers compare against that
    // truncated value.
    return color ? int32_t(Luminance(c[2], c[1], c[0], 255) * 255) : c[0];
}

// The fourth byte of a colour pixel is left as it is; a gray pixel has just the one byte to write.
inline void SetColorBytes(uint8_t* c, bool color, uint8_t v) {
    c[0] = v;
    if (color) c[1] = c[2] = v;
}

// Calls fn(alpha row, colour row, width) for each row of each piece of rect the accessor can address;
// pieces of absent blocks only when processAbsent (addressing creates them).
template <class Fn>
void ForEachRow(ZTVOffscreenAccessor& a, const SRect& rect, bool processAbsent, Fn fn) {
    ZTVOffscreen* image = a.GetImage();
    // The accessor must already be locked for writing. Each piece stays inside one block, which is
    // what lets the loop below reach every row of it by adding row strides to the corner's
    // addresses.
    ZTVBlockGetter getter(a, rect, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        if (!processAbsent && !image->IsBlockAllocatedAt(piece.left, piece.top)) continue;
        if (!a.PixelAddress(piece.left, piece.top) || !a.AlphaAddress()) continue;
        uint8_t* alpha = a.AlphaAddress();
        uint8_t* color = a.ColorAddress();
        for (int32_t y = piece.top; y < piece.bottom; ++y) {
            // The colour row is null for an image without colour data, so each callback has to
            // check for that before using it.
            fn(alpha, color, piece.right - piece.left);
            alpha += a.GetAlphaRowBytes();
            if (color) color += a.GetImageRowBytes();
        }
    }
}

// The mix of the through-mask inversions: toward NOT (d XOR c) by m.
inline uint8_t InvertMix(uint32_t d, uint32_t c, uint32_t m) {
    // With c = 255 the inverted value is d itself, with c = 0 it is 255 - d. For d = 200, c = 0, m
    // = 128 it is 55, and the mix gives (128 * 55 + 200 * 127) / 255 = 127.
    const uint32_t inverted = ~(d ^ c) & 0xFF;
    return uint8_t(m == 255 ? inverted : (m * inverted + d * (255 - m)) / 255);
}

} // namespace

// Derives a mask from the alpha and tone of a colour (33) or gray (17) image of the same size and
// depth. Returns 0 when the images do not fit together or a lock is refused. Images deeper than
// one byte a channel return 1 with the mask unchanged.
int32_t ZTVOffscreen::MaskFromImage(ZTVOffscreen* mask, ZTVOffscreen* src, const SBlockRenderColorType& r) {
    if (!mask || !src) return 0;
    const int32_t order = src->GetChannelOrder();
    if ((order != 33 && order != 17) || mask->GetChannelOrder() != 1) return 0;
    if (mask->GetChannelDepth() != src->GetChannelDepth() || !(mask->GetBounds() == src->GetBounds())) return 0;
    ZTVOffscreenAccessor sa(src);
    ZTVOffscreenAccessor ma(mask);
    if (sa.Lock(0, src->GetBounds()) != 1 || ma.Lock(1, mask->GetBounds()) != 1) return 0;
    if (src->GetChannelDepth() != 1) return 1;
    const bool color = order == 33;
    // Thresholds are held as 32-bit channel values; the top byte is the 8-bit level that is
    // compared with the pixel bytes.
    const int32_t levelThreshold = int32_t(r.PreviewColorTypeThresholdImage >> 24);
    const int32_t alphaThreshold = int32_t(r.PreviewColorTypeThresholdAlpha >> 24);
    const bool black = r.PreviewColorTypeBlackChecked != 0, white = r.PreviewColorTypeWhiteChecked != 0;
    ZTVBlockGetter pieces(sa, 1);
    SRect p;
    while (pieces.NextBlock(p)) {
        // The pieces are cut from the source alone, and the mask is walked from the same corner
        // with its own row stride, so this relies on both images being divided into blocks alike.
        if (!sa.PixelAddress(p.left, p.top) || !sa.AlphaAddress() || !sa.ColorAddress()) continue;
        if (!ma.PixelAddress(p.left, p.top) || !ma.AlphaAddress()) continue;
        const uint8_t* alpha = sa.AlphaAddress();
        const uint8_t* c = sa.ColorAddress();
        uint8_t* m = ma.AlphaAddress();
        const int32_t pixel = sa.GetImagePixelBytes();
        for (int32_t y = p.top; y < p.bottom; ++y) {
            for (int32_t x = 0; x < p.right - p.left; ++x) {
                const int32_t a = alpha[x];
                // A transparent source pixel leaves its mask byte as it was, so the previous
                // content of the mask shows through there.
                if (!a) continue;
                const int32_t t = ToneOf(c + x * pixel, color);
                // Two-level type: a pixel below the alpha threshold masks to 0, otherwise its tone
                // picks the dark or the light side and that side's check decides between 255 and
                // 0. With both thresholds 128, a = 200 and t = 90 is dark and gives 255 only when
                // black is checked. The other types give a graded mask from lightness or darkness,
                // and write nothing when both checks are set.
                if (r.PreviewColorTypeIndex == 2) {
                    m[x] = a < alphaThreshold ? 0 : (t < levelThreshold ? (black ? 255 : 0) : (white ? 255 : 0));
                } else if (!black) {
                    m[x] = uint8_t(a * t / 255);
                } else if (!white) {
                    m[x] = uint8_t((255 - t) * a / 255);
                }
            }
            alpha += sa.GetAlphaRowBytes();
            c += sa.GetImageRowBytes();
            m += ma.GetAlphaRowBytes();
        }
    }
    return 1;
}

// Reduces the pixels of rect to the black, white or gray the colour type allows, in place. A type
// that is switched off is a success and is tested before the image, so a null image then still
// returns 1.
int32_t ZTVOffscreen::ApplyColorType(ZTVOffscreen* image, const SBlockRenderColorType& r, const SRect& rect,
                                     int32_t opacity, int32_t asMask) {
    const int32_t index = r.PreviewColorTypeIndex;
    const bool enabled = asMask ? r.PreviewMaskBinarize != 0 : (index != 0 && index != -1);
    if (!enabled) return 1;
    if (!image) return 0;
    ZTVOffscreenAccessor a(image);
    if (a.Lock(1, rect) != 1) return 0;
    if (image->GetChannelDepth() != 1) return 1;
    // Both thresholds are at least 1, so a strength of 0 never passes as opaque and a tone of 0
    // always counts as dark, even when the setting is 0.
    const int32_t L = std::max(1, int32_t(r.PreviewColorTypeThresholdImage >> 24));
    const int32_t T =
        std::max(1, int32_t((asMask ? r.PreviewMaskThreshold : r.PreviewColorTypeThresholdAlpha) >> 24));
    const uint32_t initAlpha = image->GetInitAlpha();
    const int32_t order = image->GetChannelOrder();
    // With an initial alpha of 0 an absent block has nothing to convert, as transparent pixels
    // stay as they are. In an alpha-only image an initial 255 is already the upper of the two
    // output values, so those blocks are not created either.
    const bool processAbsent = initAlpha != 0 && !(order == 1 && initAlpha == 255);
    const bool black = r.PreviewColorTypeBlackChecked != 0, white = r.PreviewColorTypeWhiteChecked != 0;
    const bool toAlpha = r.PreviewColorTypeColorToAlpha != 0, oneCheck = black != white;
    const bool apply = r.PreviewColorTypeApplyOpacity != 0;
    // The opacity counts in 256ths here: alpha 200 at opacity 128 is 200 * 128 >> 8 = 100, which
    // fails a threshold of 128 that the bare alpha would pass. It only affects the threshold test,
    // not the alpha stored by the graded types.
    const auto strength = [&](int32_t f) { return apply ? (f * opacity) >> 8 : f; };
    if (order == 1) {
        // An image with alpha alone has no tone to convert, so only the two-level type or a mask
        // binarization changes it.
        if (index != 2 && !asMask) return 1;
        ForEachRow(a, rect, processAbsent, [&](uint8_t* alpha, uint8_t*, int32_t w) {
            for (int32_t x = 0; x < w; ++x) alpha[x] = strength(alpha[x]) >= T ? 255 : 0;
        });
        return 1;
    }
    const bool color = (order & 0x60) != 0;
    const int32_t pixel = a.GetImagePixelBytes();
    ForEachRow(a, rect, processAbsent, [&](uint8_t* alpha, uint8_t* colors, int32_t w) {
        if (!colors) return;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t F = alpha[x];
            if (!F) continue;
            uint8_t* c = colors + x * pixel;
            // The tone has to be taken before any branch writes the colour bytes it is computed
            // from.
            const int32_t t = ToneOf(c, color);
            if (index == 2) {
                // A pixel too weak to print becomes transparent white, so no old colour stays
                // behind under its zero alpha.
                if (strength(F) < T) {
                    alpha[x] = 0;
                    SetColorBytes(c, color, 255);
                } else if (toAlpha && oneCheck) {
                    // With exactly one side checked, the other side turns transparent instead of
                    // being painted. With only black checked, a light pixel becomes white with
                    // alpha 0 and a dark one opaque black.
                    const bool dark = t < L;
                    SetColorBytes(c, color, dark ? 0 : 255);
                    alpha[x] = (dark ? black : white) ? 255 : 0;
                } else {
                    // Without the conversion to alpha each remaining pixel is opaque: split at the
                    // level when both sides are checked, all white when only white is, and all
                    // black otherwise.
                    SetColorBytes(c, color, !white ? 0 : black ? (t < L ? 0 : 255) : 255);
                    alpha[x] = 255;
                }
            } else if (toAlpha && oneCheck) {
                if (black) {
                    // Darkness becomes coverage of pure black: t = 55 under alpha 128 gives 200 *
                    // 128 / 255 = 100. The white case below scales by the lightness instead and
                    // gives 27.
                    alpha[x] = uint8_t((255 - t) * F / 255);
                    SetColorBytes(c, color, 0);
                } else {
                    alpha[x] = uint8_t(F * t / 255);
                    SetColorBytes(c, color, 255);
                }
            } else {
                // The alpha is kept and only the colour changes: black unless white is checked,
                // the gray tone when both are, white when only white is.
                SetColorBytes(c, color, !white ? 0 : black ? uint8_t(t) : 255);
            }
        }
    });
    return 1;
}

// Runs alpha and colour through a 256-entry table in place. Returns 0 for a null argument or a
// refused lock; images of another depth than one byte return 1 unchanged.
int32_t ZTVOffscreen::ApplyToneTable(ZTVOffscreen* image, const SRect& rect, const uint8_t* table, int32_t grayColor,
                                     int32_t darkAsAlpha) {
    if (!image || !table) return 0;
    ZTVOffscreenAccessor a(image);
    if (a.Lock(1, rect) != 1) return 0;
    if (image->GetChannelDepth() != 1) return 1;
    // Entries are four bytes wide and only the last byte of each is read, so the table must hold
    // 1024 bytes.
    const auto C = [table](int32_t v) { return int32_t(table[v * 4 + 3]); };
    const int32_t order = image->GetChannelOrder();
    const bool color = (order & 0x60) != 0;
    const int32_t pixel = a.GetImagePixelBytes();
    // Absent blocks are processed too, since the table may map 0 to something else and so give
    // untouched pixels an alpha.
    ForEachRow(a, rect, true, [&](uint8_t* alpha, uint8_t* colors, int32_t w) {
        for (int32_t x = 0; x < w; ++x) {
            if (order == 1 || !colors) {
                alpha[x] = uint8_t(C(alpha[x]));
                continue;
            }
            uint8_t* c = colors + x * pixel;
            const int32_t lum = color ? int32_t(Luminance(c[2], c[1], c[0], 255) * 255) : c[0];
            // With darkAsAlpha the darkness, scaled by the old alpha, is looked up: luminance 55
            // under alpha 128 reads entry 200 * 128 / 255 = 100. The luminance was read above,
            // before the colour is overwritten.
            alpha[x] = uint8_t(darkAsAlpha ? C((255 - lum) * alpha[x] / 255) : C(alpha[x]));
            if (alpha[x] == 0) {
                SetColorBytes(c, color, 255);
            } else if (darkAsAlpha) {
                SetColorBytes(c, color, 0);
            } else if (color && grayColor) {
                // The table works on darkness, so a value is inverted before the lookup and the
                // result inverted back: 55 reads entry 200, and an entry of 220 there gives 35.
                // This branch uses the luminance for all three channels and makes the pixel gray;
                // the next one treats each channel by itself.
                SetColorBytes(c, true, uint8_t(255 - C(255 - lum)));
            } else {
                for (int32_t k = 0; k < (color ? 3 : 1); ++k) c[k] = uint8_t(255 - C(255 - c[k]));
            }
        }
    });
    return 1;
}

// Multiplies the image's alpha by the mask placed at (x, y) and clears what the mask does not
// cover. Inside the mask's area the colour values are kept.
int32_t ZTVOffscreen::ApplyMask(ZTVOffscreen* image, ZTVOffscreen* mask, int32_t x, int32_t y) {
    if (!image || !mask) return 0;
    // The mask's channel size is used for both alphas: another depth would be read and written wrongly.
    const int32_t bytes = mask->GetChannelDepth();
    if (image->GetChannelDepth() != bytes) return 0;
    const int32_t W = image->GetWidth(), H = image->GetHeight();
    // A mask placed far off the image clears all of it; its edges do not wrap onto it.
    const int32_t right = HeldCoordinate(int64_t(x) + mask->GetWidth());
    const int32_t bottom = HeldCoordinate(int64_t(y) + mask->GetHeight());
    const auto clear = [&](SRect band) {
        if (band.Intersect(image->GetBounds())) ClearRect(image, band);
    };
    // The side bands take the full height and the other two only the span between them, so the
    // bands do not overlap. A 50 by 40 mask at (10, 20) on a 100 by 80 image clears columns 0 to 9
    // and 60 to 99, then rows 0 to 19 and 60 to 79 of columns 10 to 59.
    if (x > 0) clear(SRect{0, 0, x, H});
    if (right < W) clear(SRect{right, 0, W, H});
    if (y > 0) clear(SRect{x, 0, right, y});
    if (bottom < H) clear(SRect{x, bottom, right, H});
    ZTVOffscreenAccessor ia(image);
    ZTVOffscreenAccessor ma(mask);
    if (ia.LockAll(1) != 1 || ma.LockAll(0) != 1) return 0;
    // With an initial alpha of 0 an absent block is already 0 and stays so under any mask; with
    // another initial value it has to be created and multiplied.
    const bool everyPiece = image->GetInitAlpha() != 0;
    const uint32_t full = ChannelMaximum(bytes);
    ZTVBlockGetter pieces(image, image->GetBounds(), 1);
    SRect p;
    while (pieces.NextBlock(p)) {
        if (!everyPiece && !image->IsBlockAllocatedAt(p.left, p.top)) continue;
        // The image piece is moved into mask coordinates and cut again at the mask's blocks, so
        // each q lies in one block of both images and can be walked with plain row strides.
        ZTVBlockGetter maskPieces(mask, MovedHeld(p, SPoint{x, y}, -1), 1);
        SRect q;
        while (maskPieces.NextBlock(q)) {
            if (!ia.PixelAddress(q.left + x, q.top + y) || !ia.AlphaAddress()) continue;
            uint8_t* i = ia.AlphaAddress();
            const int32_t w = q.right - q.left;
            // An absent mask block counts as 0 and clears the alpha under it; the mask's own
            // initial alpha is not consulted.
            const bool has = mask->IsBlockAllocatedAt(q.left, q.top) && ma.PixelAddress(q.left, q.top) && ma.AlphaAddress();
            const uint8_t* m = has ? ma.AlphaAddress() : nullptr;
            for (int32_t row = q.top; row < q.bottom; ++row) {
                for (int32_t k = 0; k < w; ++k) {
                    uint8_t* ip = i + k * bytes;
                    const uint64_t mv = m ? ReadChannelValue(m + k * bytes, bytes) : 0;
                    const uint64_t iv = ReadChannelValue(ip, bytes);
                    // The product is formed in 64 bits, which holds even two full four-byte
                    // values. At one byte, alpha 200 under mask 128 gives 200 * 128 / 255 = 100.
                    WriteChannelValue(ip, bytes, uint32_t(mv == full ? iv : iv * mv / full));
                }
                i += ia.GetAlphaRowBytes();
                if (m) m += ma.GetAlphaRowBytes();
            }
        }
    }
    return 1;
}

// Copies a repeating square pattern into the destination's colour wherever the mask is not zero.
// The mask value is not a weight: 1 copies as fully as 255. The destination's alpha and fourth
// colour byte stay unchanged.
int32_t ZTVOffscreen::FillPatternThroughMask(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                                             ZTVOffscreen* mask, int32_t sx, int32_t sy, ZTVOffscreen* pattern) {
    if (!dst || !mask || !pattern) return 0;
    const int32_t side = pattern->GetWidth();
    // The side must be a power of two because the position in the pattern is found with a bit mask
    // below.
    if (side != pattern->GetHeight() || side < 1 || side > 256 || (side & (side - 1)) != 0) return 0;
    if (mask->GetChannelDepth() != 1 || !FourByteColor(pattern)) return 0;
    if (dst->GetChannelOrder() != 33 || dst->GetChannelDepth() != 1) return 0;
    ZTVOffscreenAccessor pa(pattern);
    if (pa.Lock(0, pattern->GetBounds()) != 1 || !pa.PixelAddress(0, 0) || !pa.ColorAddress()) return 0;
    // This pointer leads into the block held by pa, so pa has to live, and stay on this block,
    // until the walk is done. Pattern rows are reached from it by row strides alone.
    const uint8_t* plane = pa.ColorAddress();
    const int32_t rowBytes = pa.GetImageRowBytes(), size = side - 1;
    return WalkPieces(dst, dx, dy, w, h, mask, sx, sy,
                      [&](ZTVOffscreenAccessor& da, ZTVOffscreenAccessor& ma, const SRect& q, int32_t) {
                          uint8_t* c = da.ColorAddress();
                          const uint8_t* m = ma.AlphaAddress();
                          if (!c) return;
                          for (int32_t y = q.top; y < q.bottom; ++y) {
                              // The pattern is anchored at the destination's origin, not at dx and
                              // dy, so neighbouring fills join without a seam. With side 8, row 21
                              // reads pattern row 21 & 7 = 5.
                              const uint8_t* patternRow = plane + (y & size) * rowBytes;
                              for (int32_t x = 0; x < q.right - q.left; ++x) {
                                  if (!m[x]) continue;
                                  const uint8_t* s = patternRow + ((q.left + x) & size) * 4;
                                  uint8_t* d = c + x * 4;
                                  d[0] = s[0], d[1] = s[1], d[2] = s[2];
                              }
                              c += da.GetImageRowBytes();
                              m += ma.GetAlphaRowBytes();
                          }
                      });
}

namespace {

// Each destination colour byte under a non-zero mask byte moves toward NOT (d XOR c), c from colorAt.
template <class ColorAt>
int32_t InvertThrough(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ZTVOffscreen* mask, int32_t sx,
                      int32_t sy, ColorAt colorAt) {
    return WalkPieces(dst, dx, dy, w, h, mask, sx, sy,
                      [&](ZTVOffscreenAccessor& da, ZTVOffscreenAccessor& ma, const SRect& q, int32_t) {
                          uint8_t* c = da.ColorAddress();
                          const uint8_t* m = ma.AlphaAddress();
                          // Null when the mask has no colour plane. It is passed on to colorAt as
                          // it is, so a colorAt that reads it needs a source with colour data.
                          const uint8_t* s = ma.ColorAddress();
                          if (!c) return;
                          for (int32_t y = q.top; y < q.bottom; ++y) {
                              for (int32_t x = 0; x < q.right - q.left; ++x) {
                                  if (!m[x]) continue;
                                  // Only blue, green and red are inverted. The fixed step of four
                                  // bytes a pixel rests on the callers having checked the
                                  // destination for order 33 and one byte a channel.
                                  for (int k = 0; k < 3; ++k)
                                      c[x * 4 + k] = InvertMix(c[x * 4 + k], colorAt(s, x, k), m[x]);
                              }
                              c += da.GetImageRowBytes();
                              m += ma.GetAlphaRowBytes();
                              if (s) s += ma.GetImageRowBytes();
                          }
                      });
}

} // namespace

// Inverts against one fixed colour, so the mask needs no colour plane, only one-byte alpha. White
// leaves the destination unchanged and black inverts it fully where the mask is 255.
int32_t ZTVOffscreen::InvertColorThroughMask(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                                             ZTVOffscreen* mask, int32_t sx, int32_t sy, const SVColorValue& color) {
    if (!dst || !mask || mask->GetChannelDepth() != 1) return 0;
    if (dst->GetChannelOrder() != 33 || dst->GetChannelDepth() != 1) return 0;
    // Kept in the memory order of the destination's bytes, so that index k means the same channel
    // on both sides.
    const uint32_t bytes[3] = {color.blue >> 24, color.green >> 24, color.red >> 24};
    return InvertThrough(dst, dx, dy, w, h, mask, sx, sy,
                         [&](const uint8_t*, int32_t, int k) { return bytes[k]; });
}

int32_t ZTVOffscreen::InvertImageThroughAlpha(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                                              ZTVOffscreen* src, int32_t sx, int32_t sy) {
    // The source serves twice, its alpha as the mask and its colour as the operand, so it must
    // have four-byte colour pixels for the lookup below.
    if (!dst || !src || !FourByteColor(src)) return 0;
    if (dst->GetChannelOrder() != 33 || dst->GetChannelDepth() != 1) return 0;
    return InvertThrough(dst, dx, dy, w, h, src, sx, sy,
                         [](const uint8_t* s, int32_t x, int k) { return uint32_t(s[x * 4 + k]); });
}

} // namespace Zantor
