// The compositor's two passes that do not blend with anti-aliased weights: the two-level pass, which
// leaves every touched pixel fully on or off (and black or white on gray), and the conversion pass, which
// writes a 16-bit work image back into the 8-bit destination.
#include <algorithm>

#include "framework/document/brush/ZTBrushComposite.h"
#include "framework/document/brush/ZTBrushCompositeKernels.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

using namespace BrushCompositeDetail;

namespace {

// Rows and steps count bytes, so the offset is added to the byte pointer before the cast: row 2,
// pixel 3 with a 64-byte row and a step of 2 gives byte 134 whatever T is. The base comes in apart
// from the plane because one plane holds both an alpha and a colour pointer; a null base gives
// null, which callers use as the test for missing data.
template <class T>
const T* At(const SPlane& p, const uint8_t* base, int32_t row, int32_t i, bool color) {
    if (!base) return nullptr;
    const int32_t rowBytes = color ? p.colorRow : p.alphaRow, step = color ? p.colorStep : p.alphaStep;
    return reinterpret_cast<const T*>(base + ptrdiff_t(row) * rowBytes + ptrdiff_t(i) * step);
}

bool InSet(int32_t mode, std::initializer_list<int32_t> set) {
    return std::find(set.begin(), set.end(), mode) != set.end();
}

}  // namespace

// Each covered pixel is a yes or no decision here. On gray, source and backdrop are first cut at
// 128 into the flags S and B, so the blend modes shrink to boolean logic on the two. Other layouts
// get only their alpha written.
void ZTBrushComposite::TwoLevelPass(const SRect& rect) {
    const int32_t mode = m_mode;
    const bool gray = (m_channelOrder & 0x10) != 0;
    ZTDrawBrushTexture* texture = m_textureOn && m_texture ? m_texture : nullptr;
    const int32_t opacity = int32_t(m_opacity);
    const bool aw = m_alphaWritable != 0;
    ZTVBlockGetter getter(m_strokeMask.get(), rect, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        SPart part;
        if (!PositionBlock(part, piece, true)) continue;
        part.dst = PlaneAt(*m_destinationAccessor, piece.left, piece.top);
        // The loops below write through dst.alpha untested, so a block without destination data
        // has to be left here.
        if (!part.dst.alpha) continue;
        const bool colorData = part.color.alpha != nullptr;
        for (int32_t row = 0; row < piece.bottom - piece.top; ++row) {
            const int32_t y = piece.top + row;
            for (int32_t i = 0; i < piece.right - piece.left; ++i) {
                const int32_t x = piece.left + i;
                const int32_t c = *At<uint16_t>(part.mask, part.mask.alpha, row, i, false);
                if (c == 0) continue;
                const uint8_t* limit = part.hasLimit ? At<uint8_t>(part.limit, part.limit.alpha, row, i, false) : nullptr;
                // The mask image is a threshold, not a weight: 127 blocks the pixel, 128 lets it
                // through.
                const bool limitOk = !limit || *limit >= 128;
                const int32_t colorAlpha = colorData ? *At<uint8_t>(part.color, part.color.alpha, row, i, false) : 0;
                // The colour image's alpha counts only with m_colorOffset on; a block where that
                // image has no data then fails for every pixel.
                const bool colorOk = !m_colorOffset || (colorData && colorAlpha >= 128);
                // A lambda, so the texture is consulted only by the modes that ask. Opacity
                // matters only by way of the texture: c = 0x8000 at opacity 0x4000 hands it
                // 0x4000, while without a texture a non-zero c passes as it is.
                auto pixelTest = [&] {
                    int32_t v = texture ? texture->Apply(int32_t((int64_t(c) * opacity) >> 15), x, y) : c;
                    if (!colorOk) v = 0;
                    return v != 0 && limitOk;
                };
                // For the replace mode: the strength comes from the opacity alone, not from c, so
                // the stroke mask says where to write but not how much.
                auto target = [&] {
                    int32_t t = texture ? texture->Apply(opacity, x, y) : opacity;
                    if (!colorOk) t = 0;
                    return t;
                };
                uint8_t* dA = part.dst.alpha + ptrdiff_t(row) * part.dst.alphaRow + ptrdiff_t(i) * part.dst.alphaStep;
                // Handled ahead of the layout split, so these two modes clear alpha in every
                // layout and leave the colour bytes as they were.
                if (mode == 27 || mode == 35) {
                    if (pixelTest()) *dA = 0;
                    continue;
                }
                if (!gray) {
                    if (InSet(mode, {0, 1, 2, 4, 6, 16, 17, 18, 19, 26, 29, 34})) {
                        // With no image and no texture to consult, the non-zero mask value already
                        // checked is enough.
                        if (!(m_colorAccessor || m_maskAccessor || texture) || pixelTest()) *dA = 255;
                    } else if (mode == 31 && limitOk) {
                        *dA = target() != 0 ? 255 : 0;
                    }
                    continue;
                }
                // Mode 35 has been dealt with above, so what stops here has no gray rule.
                if (mode > 34) continue;
                uint8_t* dG = part.dst.color + ptrdiff_t(row) * part.dst.colorRow + ptrdiff_t(i) * part.dst.colorStep;
                // The source gray: the brush's, or the colour image's where it has data.
                int32_t sourceGray = m_red;
                // Colour bytes lie blue, green, red, hence the reversed indices for GrayOf. A null
                // plane keeps the brush's gray.
                if (const uint8_t* q = At<uint8_t>(part.color, part.color.color, row, i, true); q && colorData)
                    sourceGray = (part.color.order & 0x20) ? GrayOf(q[2], q[1], q[0]) : q[0];
                const bool S = sourceGray >= 128;
                // The backdrop: the base image when there is one, else the destination as it stands.
                int32_t E, bg;
                // Both values are taken before anything is written, as without a base image the
                // destination is its own backdrop. A base without data at this block reads as
                // transparent black.
                if (m_base) {
                    const uint8_t* bA = At<uint8_t>(part.back, part.back.alpha, row, i, false);
                    const uint8_t* bC = At<uint8_t>(part.back, part.back.color, row, i, true);
                    E = bA ? *bA : 0;
                    bg = bA && bC ? *bC : 0;
                } else {
                    E = *dA;
                    bg = *dG;
                }
                // Opacity of the backdrop is not cut at 128: an alpha of 1 already counts as
                // present.
                const bool O = E != 0, B = bg >= 128;
                const uint8_t sv = S ? 255 : 0;
                // The first branch may read m_red directly because no colour image can have
                // replaced it. In the second, a transparent backdrop is filled only if alpha may
                // be written.
                if (mode == 0 || mode == 16 || mode == 34) {
                    if (!m_colorAccessor && !m_maskAccessor && !texture && aw) {
                        *dG = uint8_t(m_red >= 128 ? 255 : 0);
                        *dA = 255;
                    } else if (pixelTest() && (aw || O)) {
                        *dG = sv;
                        *dA = 255;
                    }
                    continue;
                }
                // Replace can also lower alpha. Alpha goes first because the gray is written only
                // where the resulting alpha is non-zero: at opacity 0 with writable alpha, the
                // pixel turns transparent and keeps its old gray.
                if (mode == 31) {
                    if (!limitOk) continue;
                    const int32_t t = target();
                    if (aw) *dA = t != 0 ? 255 : 0;
                    if (*dA != 0) *dG = sv;
                    continue;
                }
                // These modes leave a gray destination unchanged; leaving before pixelTest also
                // spares the texture call.
                if (InSet(mode, {3, 9, 14, 15, 20, 23, 24, 25, 28, 30})) continue;
                if (!pixelTest()) continue;
                // Gray and alpha go together: with alpha locked, a transparent pixel keeps its
                // hidden gray too.
                auto setOnTransparent = [&](uint8_t g) {
                    if (aw) {
                        *dA = 255;
                        *dG = g;
                    }
                };
                switch (mode) {
                // White only if both are white: backdrop 200 with source 90 gives 0.
                case 1: case 2: case 4:
                    if (O) {
                        *dA = 255;
                        *dG = (B && S) ? 255 : 0;
                    } else {
                        setOnTransparent(sv);
                    }
                    break;
                case 5:
                    // A black source changes nothing, so the gray that stays is the destination's
                    // own, even when O came from a base image.
                    if (O) {
                        if (S) *dG = 0;
                    } else {
                        setOnTransparent(S ? 0 : 255);
                    }
                    break;
                case 6:
                    if (O) *dG = (B && S) ? 255 : 0;
                    break;
                case 7: case 8: case 10: case 11: case 12:
                    if (O && S) *dG = 255;
                    break;
                case 13:
                    if (O) *dG = (B || S) ? 255 : 0;
                    break;
                case 17: case 18: case 19:
                    if (O) *dG = sv;
                    break;
                // Exclusive or: white on white gives 0. The transparent case follows the same rule
                // with the backdrop taken as white, which yields the inverted source.
                case 21: case 22:
                    if (O) *dG = (B != S) ? 255 : 0;
                    else setOnTransparent(S ? 0 : 255);
                    break;
                // The one case in this switch that ignores O: the gray is written even on a
                // transparent pixel with alpha locked.
                case 26:
                    *dG = sv;
                    if (aw) *dA = 255;
                    break;
                case 29:
                    if (!O) setOnTransparent(sv);
                    break;
                case 32:
                    if (O) *dG = 0;
                    break;
                case 33:
                    if (O) *dG = 255;
                    break;
                default:
                    break;
                }
            }
        }
    }
}

// Opacity, texture and mask image join into one weight per pixel, while the watercolour edge
// raises the work image's own alpha and shifts its colour. The result is then laid over the base
// image, or stored directly where that has no data.
void ZTBrushComposite::ConversionPass(const SRect& rect) {
    if (!m_colorImage || !m_colorAccessor) return;
    ZTBrushWaterEdge* edge = WaterEdgeActive() ? m_waterEdge : nullptr;
    ZTDrawBrushTexture* texture = m_textureOn && m_texture ? m_texture : nullptr;
    // Plain means a weight of exactly 1 everywhere, so samples can be copied by their high byte
    // and the base image is not needed.
    const bool plain = m_opacity == 0x8000 && !m_maskAccessor && !texture && !edge;
    const int32_t channels = (m_channelOrder & 0x20) ? 3 : (m_channelOrder & 0x10) ? 1 : 0;
    // The work image's colour plane must match the destination's channels.
    const int32_t workOrder = m_colorImage->GetChannelOrder();
    // The pixel loop reads as many 16-bit colour samples as the destination has channels, so a
    // work image with fewer would be read beyond its pixel.
    if ((channels == 3 && !(workOrder & 0x20)) || (channels == 1 && !(workOrder & 0x10))) return;
    const bool aw = m_alphaWritable != 0;
    ZTVBlockGetter getter(m_colorImage.get(), rect, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        const int32_t x0 = piece.left, y0 = piece.top;
        SPart part;
        part.rect = piece;
        if (edge) {
            part.mask = PlaneAt(*m_strokeMaskAccessor, x0, y0);
            if (!part.mask.alpha) continue;
        }
        part.color = PlaneAt(*m_colorAccessor, x0, y0);
        // With an active edge the block goes on even without work data, since the edge can add
        // paint where the work alpha is 0.
        if (!edge && !part.color.alpha) continue;
        if (m_maskAccessor) {
            part.hasLimit = true;
            // The mask image has its own origin, so the piece's corner is shifted into its
            // coordinates. No data there counts as fully masked.
            part.limit = PlaneAt(*m_maskAccessor, x0 - m_maskOriginX, y0 - m_maskOriginY);
            if (!part.limit.alpha) continue;
        }
        if (!plain && m_baseAccessor) part.back = PlaneAt(*m_baseAccessor, x0, y0);
        part.dst = PlaneAt(*m_destinationAccessor, x0, y0);
        if (!part.dst.alpha) continue;
        for (int32_t row = 0; row < piece.bottom - piece.top; ++row) {
            const int32_t y = y0 + row;
            for (int32_t i = 0; i < piece.right - piece.left; ++i) {
                const int32_t x = x0 + i;
                const uint16_t* wA = At<uint16_t>(part.color, part.color.alpha, row, i, false);
                const uint16_t* wC = channels ? At<uint16_t>(part.color, part.color.color, row, i, true) : nullptr;
                const uint32_t A16 = wA ? *wA : 0;
                uint32_t C16[3] = {0, 0, 0};
                if (wC)
                    for (int32_t k = 0; k < channels; ++k) C16[k] = wC[k];
                uint8_t* dA = part.dst.alpha + ptrdiff_t(row) * part.dst.alphaRow + ptrdiff_t(i) * part.dst.alphaStep;
                uint8_t* dC = channels ? part.dst.color + ptrdiff_t(row) * part.dst.colorRow +
                                             ptrdiff_t(i) * part.dst.colorStep
                                       : nullptr;
                if (plain) {
                    // The high byte is the 8-bit value: 0x80FF becomes 128. For layouts with
                    // colour, a transparent work pixel clears alpha at most and leaves the colour
                    // alone.
                    if (!channels) {
                        *dA = uint8_t(A16 >> 8);
                    } else if (A16 != 0) {
                        for (int32_t k = 0; k < channels; ++k) dC[k] = uint8_t(C16[k] >> 8);
                        if (aw) *dA = uint8_t(A16 >> 8);
                    } else if (aw) {
                        *dA = 0;
                    }
                    continue;
                }
                int64_t w = m_opacity;
                if (texture) w = texture->Apply(int32_t(w), x, y);
                // The weight is 1.15 and the mask 8-bit: 0x8000 with a mask of 128 gives 16448,
                // about half.
                if (part.hasLimit) w = w * *At<uint8_t>(part.limit, part.limit.alpha, row, i, false) / 255;
                if (w == 0) continue;
                uint64_t A = A16;
                uint64_t C[3] = {C16[0], C16[1], C16[2]};
                if (edge) {
                    const int32_t m = *At<uint16_t>(part.mask, part.mask.alpha, row, i, false);
                    if (m != 0) {
                        int32_t m2 = m;
                        uint32_t e[3] = {C16[0], C16[1], C16[2]};
                        // The array follows memory order, blue first, while the call takes red
                        // first. m2 comes back as the mask value after the edge.
                        if (channels == 3) edge->ApplyToColorPixel(x, y, e[2], e[1], e[0], m2, 2);
                        else if (channels == 1) edge->ApplyToGrayPixel(x, y, e[0], m2, 2);
                        else edge->ApplyToAlpha(x, y, m2);
                        if (m2 > m) {
                            const int64_t d = m2 - m;
                            // Brings the 1.15 gain to the 16-bit alpha scale: d = 1 gives 1, d =
                            // 500 gives 998, d = 0x8000 gives 65534. It is at least 1 here, so the
                            // division by A below cannot be by zero.
                            const uint64_t inc = uint64_t(2 * d + (d & 1) - 2);
                            A = A16 + inc;
                            // Average weighted by alpha: work alpha 2994 and a gain of 998 mix
                            // three to one, so 20000 with edge colour 40000 gives 25000. The clamp
                            // must come after this, or the two shares would no longer add up to A.
                            for (int32_t k = 0; k < channels; ++k) C[k] = (inc * e[k] + uint64_t(A16) * C16[k]) / A;
                            if (A >= 0xFFFF) A = 0xFFFF;
                        }
                    }
                }
                const uint8_t* bA = At<uint8_t>(part.back, part.back.alpha, row, i, false);
                if (!channels) {
                    const int64_t E = bA ? *bA : 0;
                    *dA = uint8_t(((0x8000 - w) * E + ((int64_t(A) * w) >> 8)) >> 15);
                    continue;
                }
                if (!bA) {
                    // The shift drops 15 bits for the weight and 8 for the depth: 0xFFFF at 0x8000
                    // gives 255. Only alpha takes the weight; the colour is stored at full
                    // strength.
                    if (aw) *dA = uint8_t((int64_t(A) * w) >> 23);
                    if (A != 0)
                        for (int32_t k = 0; k < channels; ++k) dC[k] = uint8_t(C[k] >> 8);
                    continue;
                }
                // A backdrop with data: the work image is laid over it, also at full weight.
                const int64_t E = *bA;
                const uint8_t* bC = At<uint8_t>(part.back, part.back.color, row, i, true);
                if (aw) *dA = uint8_t(((0x8000 - w) * E + ((int64_t(A) * w) >> 8)) >> 15);
                // The work image's effective alpha on the 1.15 scale; at 0 the colour stays as it
                // was.
                int64_t u = int64_t(A) * w / 0xFFFF;
                if (u != 0) {
                    // Turns that alpha into the work colour's share of the visible result. At
                    // 0x4000 over E = 255 the share stays one half; over E = 0 it becomes 0x8000,
                    // so the colour of a transparent backdrop does not bleed in. A non-zero u
                    // keeps the divisor above 0.
                    u = (u << 15) / ((0x8000 - u) * E / 255 + u);
                    for (int32_t k = 0; k < channels; ++k)
                        dC[k] = uint8_t(((0x8000 - u) * bC[k] + ((u * int64_t(C[k])) >> 8)) >> 15);
                }
            }
        }
    }
}

}  // namespace Zantor
