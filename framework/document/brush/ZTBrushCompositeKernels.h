#pragma once
// Inside the brush compositor: one block piece with its planes, the set-up every kernel reads, and the
// walk that takes each covered pixel through the shared steps (source colour, opacity, texture, watercolour
// edge, colour-image alpha, mask) before the mode's kernel blends it. The walk is a template over the
// layout, the kind of weight and whether the set-up is bare, so each kernel gets its own plain loop.
#include <cstdint>

#include "framework/document/brush/ZTBrushWaterEdge.h"
#include "framework/document/brush/ZTDrawBrushTexture.h"
#include "framework/foundation/SRect.h"
#include "framework/raster/ZTLuminance.h"

namespace Zantor {
class ZTVOffscreenAccessor;
}

namespace Zantor::BrushCompositeDetail {

constexpr int32_t kFull = 0x8000;

// A 1.15 value of at least 1 as an 8-bit alpha.
inline int32_t Alpha8(int32_t v) { return (v - 1) >> 7; }
inline int32_t Lerp(int32_t p, int32_t q, int32_t w) {
    return int32_t((int64_t(p) * (kFull - w) + int64_t(w) * q + 0x4000) >> 15);
}
inline int32_t GrayOf(int32_t red, int32_t green, int32_t blue) {
    return int32_t(Luminance(uint32_t(red), uint32_t(green), uint32_t(blue), 255) * 255 + 0.50000001);
}

// One image's planes at the piece's top-left pixel; alpha null where the image has no data there.
struct SPlane {
    uint8_t* alpha = nullptr;
    uint8_t* color = nullptr;
    int32_t alphaRow = 0, alphaStep = 1, colorRow = 0, colorStep = 0;
    int32_t order = 1;
};

// The planes of an accessor's pixel (x, y).
SPlane PlaneAt(ZTVOffscreenAccessor& accessor, int32_t x, int32_t y);

struct SPart {
    SRect rect{0, 0, 0, 0};
    SPlane mask;      // the stroke mask, 16-bit
    SPlane dst;       // the destination
    SPlane back;      // the backdrop: the base image or the destination; no alpha for an empty backdrop
    SPlane color;     // the colour image; no alpha without one or where it has no data
    SPlane limit;     // the mask image; no alpha without one
    bool hasColorImage = false;
    bool hasLimit = false;
};

struct SKernelSetup {
    ZTDrawBrushTexture* texture = nullptr;  // null when off
    ZTBrushWaterEdge* edge = nullptr;       // null when not active
    int32_t opacity = kFull;
    bool alphaWritable = true;
    bool colorOffset = false;
    int32_t mode = 0;
    // Memory order: blue, green, red; a gray destination holds its gray in all three.
    int32_t brush[3] = {0, 0, 0};
    // The normal kernels with a colour image take black where it has no data.
    bool blackWithoutImage = false;
    // Neither colour image nor mask image, texture or active edge.
    bool bare = true;
};

// What a kernel sees of one covered pixel.
struct SPixel {
    int32_t x = 0, y = 0;
    int32_t c = 0;       // the stroke mask value (for replace: after the edge and the mask image)
    int32_t a = 0;       // the weight (for the alpha-only mode kernel: w, the opacity left out)
    int32_t t8 = 0;      // replace: the target alpha
    int32_t s[3] = {0, 0, 0};  // source, blue, green, red (gray in [0])
    int32_t b[3] = {0, 0, 0};  // backdrop
    int32_t E = 0;             // backdrop alpha
    uint8_t* dA = nullptr;
    uint8_t* dC = nullptr;
};

enum class EWeight {
    Coverage,   // a := c x opacity, then texture, edge (by layout), colour alpha, mask
    EraseAlpha, // the same with the edge taken on the alpha only
    Replace,    // c after edge and mask; t8 from the opacity, texture and colour alpha
    Ink,        // the alpha-only mode kernel's w: c with texture, edge, colour alpha and mask
};

// channels: 3 colour, 1 gray, 0 alpha only.
template <int32_t N, EWeight W, bool Bare, bool ReadBack, class Kernel>
void WalkPart(const SKernelSetup& st, const SPart& p, Kernel&& kernel) {
    const int32_t width = p.rect.right - p.rect.left;
    int32_t blockSource[3] = {st.brush[0], st.brush[1], st.brush[2]};
    const bool colorData = !Bare && p.color.alpha != nullptr;
    if (!Bare && p.hasColorImage && !colorData && st.blackWithoutImage) blockSource[0] = blockSource[1] = blockSource[2] = 0;
    for (int32_t row = 0; row < p.rect.bottom - p.rect.top; ++row) {
        const auto* mask = reinterpret_cast<const uint16_t*>(p.mask.alpha + ptrdiff_t(row) * p.mask.alphaRow);
        uint8_t* dA = p.dst.alpha + ptrdiff_t(row) * p.dst.alphaRow;
        uint8_t* dC = N ? p.dst.color + ptrdiff_t(row) * p.dst.colorRow : nullptr;
        const uint8_t* bA = ReadBack && p.back.alpha ? p.back.alpha + ptrdiff_t(row) * p.back.alphaRow : nullptr;
        const uint8_t* bC = ReadBack && N && p.back.alpha ? p.back.color + ptrdiff_t(row) * p.back.colorRow : nullptr;
        const uint8_t* cA = colorData ? p.color.alpha + ptrdiff_t(row) * p.color.alphaRow : nullptr;
        const uint8_t* cC = colorData && p.color.color ? p.color.color + ptrdiff_t(row) * p.color.colorRow : nullptr;
        const uint8_t* lA = !Bare && p.hasLimit ? p.limit.alpha + ptrdiff_t(row) * p.limit.alphaRow : nullptr;
        const int32_t y = p.rect.top + row;
        for (int32_t i = 0; i < width; ++i) {
            const int32_t c = mask[i];
            if (c == 0) continue;
            SPixel px;
            px.x = p.rect.left + i;
            px.y = y;
            px.c = c;
            if constexpr (N != 0) {
                px.s[0] = blockSource[0], px.s[1] = blockSource[1], px.s[2] = blockSource[2];
                if (cC) {
                    const uint8_t* q = cC + ptrdiff_t(i) * p.color.colorStep;
                    if (p.color.order & 0x20) {
                        if constexpr (N == 3) {
                            px.s[0] = q[0], px.s[1] = q[1], px.s[2] = q[2];
                        } else {
                            px.s[0] = GrayOf(q[2], q[1], q[0]);
                        }
                    } else {
                        px.s[0] = px.s[1] = px.s[2] = q[0];
                    }
                }
            }
            if constexpr (Bare) {
                px.a = W == EWeight::Ink || W == EWeight::Replace ? c : int32_t((int64_t(c) * st.opacity) >> 15);
                if constexpr (W == EWeight::Replace) px.t8 = st.opacity == 0 ? 0 : Alpha8(st.opacity);
            } else {
                int32_t a = W == EWeight::Coverage || W == EWeight::EraseAlpha ? int32_t((int64_t(c) * st.opacity) >> 15) : c;
                if (st.texture && W != EWeight::Replace) a = st.texture->Apply(a, px.x, px.y);
                if (st.edge) {
                    if constexpr (N == 3 && (W == EWeight::Coverage || W == EWeight::Replace)) {
                        uint32_t r = uint32_t(px.s[2]), g = uint32_t(px.s[1]), b = uint32_t(px.s[0]);
                        st.edge->ApplyToColorPixel(px.x, px.y, r, g, b, a, 1);
                        px.s[0] = int32_t(b), px.s[1] = int32_t(g), px.s[2] = int32_t(r);
                    } else if constexpr (N == 1 && (W == EWeight::Coverage || W == EWeight::Replace)) {
                        uint32_t g = uint32_t(px.s[0]);
                        st.edge->ApplyToGrayPixel(px.x, px.y, g, a, 1);
                        px.s[0] = px.s[1] = px.s[2] = int32_t(g);
                    } else {
                        st.edge->ApplyToAlpha(px.x, px.y, a);
                    }
                }
                int32_t colorAlpha = 255;
                if (st.colorOffset) colorAlpha = cA ? cA[ptrdiff_t(i) * p.color.alphaStep] : 0;
                if constexpr (W == EWeight::Replace) {
                    int32_t t = st.opacity;
                    if (st.texture) t = st.texture->Apply(t, px.x, px.y);
                    int32_t t8 = t == 0 ? 0 : Alpha8(t);
                    if (st.colorOffset) t8 = t8 * colorAlpha / 255;
                    px.t8 = t8;
                } else if (st.colorOffset) {
                    a = int32_t(int64_t(a) * colorAlpha / 255);
                }
                if (lA) a = a * int32_t(lA[ptrdiff_t(i) * p.limit.alphaStep]) / 255;
                if constexpr (W == EWeight::Replace) px.c = a;
                px.a = a;
            }
            if (px.a == 0) continue;
            px.dA = dA + ptrdiff_t(i) * p.dst.alphaStep;
            if constexpr (N != 0) px.dC = dC + ptrdiff_t(i) * p.dst.colorStep;
            if constexpr (ReadBack) {
                if (bA) {
                    px.E = bA[ptrdiff_t(i) * p.back.alphaStep];
                    if constexpr (N == 3) {
                        const uint8_t* q = bC + ptrdiff_t(i) * p.back.colorStep;
                        px.b[0] = q[0], px.b[1] = q[1], px.b[2] = q[2];
                    } else if constexpr (N == 1) {
                        px.b[0] = bC[ptrdiff_t(i) * p.back.colorStep];
                    }
                }
            }
            kernel(px);
        }
    }
}

// The gray soft light, also the alpha-only kernel's on complements.
int32_t SoftLightGray(int32_t b, int32_t s);

// The kernels of a layout: empty says the backdrop of the piece is empty.
void RunColorKernel(const SKernelSetup& st, const SPart& part, bool empty);
void RunGrayKernel(const SKernelSetup& st, const SPart& part, bool empty);
void RunAlphaKernel(const SKernelSetup& st, const SPart& part, bool empty);

} // namespace Zantor::BrushCompositeDetail
