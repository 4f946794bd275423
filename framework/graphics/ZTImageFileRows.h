#pragma once
// The walk codecs use to move a band of rows between a file buffer and an image: block column by block
// column, one row segment of at most a block's width at a time, through the planes of the block that the
// accessor's cursor holds (a per-pixel cursor call would cost many times more).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "framework/foundation/ZTExportStream.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

struct SRowSegment {
    int32_t row = 0;    // band row
    int32_t x = 0;      // first image column
    int32_t count = 0;  // pixels
    uint8_t* alpha = nullptr;   // null when the block holds no data
    uint8_t* colour = nullptr;  // null when the block holds no data or the image has no colour plane
    int32_t alphaStep = 0;
    int32_t colourStep = 0;
};

// visit(const SRowSegment&) for every segment of image rows top .. top + rows - 1.
template <class Visit>
void ForEachRowSegment(ZTVOffscreenAccessor& accessor, int32_t width, int32_t top, int32_t rows, Visit&& visit) {
    const ZTVBlockDataLayout& layout = accessor.GetLayout();
    const int32_t blockWidth = layout.HorizontalBlockWide;
    const bool hasColour = layout.ChannelImageCount > 0;
    SRowSegment s;
    s.alphaStep = layout.OffsetAlphaPixelBytes;
    s.colourStep = layout.OffsetImagePixelBytes;
    for (int32_t x0 = 0; x0 < width; x0 += blockWidth) {
        s.x = x0;
        s.count = std::min(blockWidth, width - x0);
        for (int32_t r = 0; r < rows; ++r) {
            s.row = r;
            if (accessor.PixelAddress(x0, top + r)) {
                s.alpha = accessor.AlphaAddress();
                s.colour = hasColour ? accessor.ColorAddress() : nullptr;
            } else {
                s.alpha = s.colour = nullptr;
            }
            visit(s);
        }
    }
}

// ---- A segment into file bytes; pixels of blocks without data count as transparent ----

// One gray byte a pixel composited over white.
inline void SegmentGrayOnWhite(uint8_t* out, const SRowSegment& s) {
    const uint8_t* a = s.alpha;
    const uint8_t* c = s.colour;
    if (!a || !c) {
        std::memset(out, 255, size_t(s.count));
        return;
    }
    for (int32_t i = 0; i < s.count; ++i, a += s.alphaStep, c += s.colourStep) {
        const uint32_t al = *a;
        out[i] = al == 0 ? 255 : al == 255 ? *c : uint8_t(*c * al / 255 + 255 - al);
    }
}

// Blue, green, red; composited over white when asked, else the colour as stored (white without data).
inline void SegmentColour(uint8_t* out, const SRowSegment& s, bool onWhite) {
    const uint8_t* a = s.alpha;
    const uint8_t* c = s.colour;
    if (!c || (onWhite && !a)) {
        std::memset(out, 255, size_t(s.count) * 3);
        return;
    }
    for (int32_t i = 0; i < s.count; ++i, a += s.alphaStep, c += s.colourStep, out += 3) {
        const uint32_t al = onWhite ? *a : 255;
        if (al == 255) {
            out[0] = c[0];
            out[1] = c[1];
            out[2] = c[2];
        } else if (al == 0) {
            out[0] = out[1] = out[2] = 255;
        } else {
            for (int k = 0; k < 3; ++k) out[k] = uint8_t(c[k] * al / 255 + 255 - al);
        }
    }
}

// Blue, green, red, alpha as stored; transparent pixels white with alpha 0.
inline void SegmentColourAlpha(uint8_t* out, const SRowSegment& s) {
    const uint8_t* a = s.alpha;
    const uint8_t* c = s.colour;
    for (int32_t i = 0; i < s.count; ++i, out += 4) {
        if (!a || !c || *a == 0) {
            out[0] = out[1] = out[2] = 255;
            out[3] = 0;
        } else {
            out[0] = c[0];
            out[1] = c[1];
            out[2] = c[2];
            out[3] = *a;
        }
        if (a) a += s.alphaStep;
        if (c) c += s.colourStep;
    }
}

// ---- File bytes into a segment (which holds data) ----

// Gray bytes, opaque.
inline void StoreGray(const SRowSegment& s, const uint8_t* in) {
    uint8_t* a = s.alpha;
    uint8_t* c = s.colour;
    for (int32_t i = 0; i < s.count; ++i, a += s.alphaStep, c += s.colourStep) {
        *c = in[i];
        *a = 255;
    }
}

// Blue, green, red (pixelBytes 3, opaque) or blue, green, red, alpha (pixelBytes 4).
inline void StoreColour(const SRowSegment& s, const uint8_t* in, int32_t pixelBytes) {
    uint8_t* a = s.alpha;
    uint8_t* c = s.colour;
    for (int32_t i = 0; i < s.count; ++i, in += pixelBytes, a += s.alphaStep, c += s.colourStep) {
        c[0] = in[0];
        c[1] = in[1];
        c[2] = in[2];
        *a = pixelBytes == 4 ? in[3] : 255;
    }
}

// ---- Units of 1 or 2 bytes (T uint8_t or uint16_t; 16-bit units in host order) ----

template <class T> inline T LoadUnit(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <class T> inline void StoreUnit(uint8_t* p, T v) { std::memcpy(p, &v, sizeof(T)); }
template <class T> inline constexpr uint32_t kUnitMax = sizeof(T) == 1 ? 255u : 65535u;

// Gray (colours 1) or red, green, blue (colours 3) units composited over white: alpha 0 or a block
// without data gives white, full alpha the colour, else v a / M + M - a.
template <class T> inline void SegmentOnWhite(T* out, const SRowSegment& s, int32_t colours) {
    constexpr uint32_t M = kUnitMax<T>;
    const uint8_t* a = s.alpha;
    const uint8_t* c = s.colour;
    if (!a || !c) {
        std::fill(out, out + size_t(s.count) * size_t(colours), T(M));
        return;
    }
    for (int32_t i = 0; i < s.count; ++i, a += s.alphaStep, c += s.colourStep, out += colours) {
        const uint32_t al = LoadUnit<T>(a);
        for (int32_t k = 0; k < colours; ++k) {
            // blue, green, red in the image; red first in the file
            const uint32_t v = LoadUnit<T>(c + sizeof(T) * size_t(colours == 1 ? 0 : 2 - k));
            out[k] = al == M ? T(v) : al == 0 ? T(M) : T(v * al / M + M - al);
        }
    }
}

// Gray, alpha (colours 1) or red, green, blue, alpha (colours 3) as stored; transparent pixels and
// blocks without data white with alpha 0.
template <class T> inline void SegmentWithAlpha(T* out, const SRowSegment& s, int32_t colours) {
    constexpr T M = T(kUnitMax<T>);
    const uint8_t* a = s.alpha;
    const uint8_t* c = s.colour;
    for (int32_t i = 0; i < s.count; ++i, out += colours + 1) {
        const T al = a && c ? LoadUnit<T>(a) : T(0);
        if (al == 0) {
            std::fill(out, out + colours, M);
        } else {
            for (int32_t k = 0; k < colours; ++k) out[k] = LoadUnit<T>(c + sizeof(T) * size_t(colours == 1 ? 0 : 2 - k));
        }
        out[colours] = al;
        if (a) a += s.alphaStep;
        if (c) c += s.colourStep;
    }
}

// Cyan, magenta, yellow, black inks faded by alpha (v a / M); transparent pixels and blocks without data
// carry no ink. inverted stores M - ink (255 meaning no ink).
template <class T> inline void SegmentInk(T* out, const SRowSegment& s, bool inverted) {
    constexpr uint32_t M = kUnitMax<T>;
    const uint8_t* a = s.alpha;
    const uint8_t* c = s.colour;
    for (int32_t i = 0; i < s.count; ++i, out += 4) {
        const uint32_t al = a && c ? LoadUnit<T>(a) : 0;
        for (int32_t k = 0; k < 4; ++k) {
            const uint32_t v = al == 0 ? 0 : LoadUnit<T>(c + sizeof(T) * size_t(k));
            const uint32_t ink = al == M ? v : v * al / M;
            out[k] = T(inverted ? M - ink : ink);
        }
        if (a) a += s.alphaStep;
        if (c) c += s.colourStep;
    }
}

// File units into a segment that holds data. colours 1 (gray) or 3 (red, green, blue, stored blue, green,
// red) or 4 (stored as they come); step is the units from one pixel to the next in the input; withAlpha
// takes the alpha from the unit after the colours, else the pixel is opaque. Answers whether any alpha
// is not 0.
template <class T>
inline bool StoreUnits(const SRowSegment& s, const T* in, int32_t colours, int32_t step, bool withAlpha) {
    uint8_t* a = s.alpha;
    uint8_t* c = s.colour;
    T any = withAlpha ? T(0) : T(1);
    for (int32_t i = 0; i < s.count; ++i, in += step, a += s.alphaStep, c += s.colourStep) {
        if (colours == 3) {
            StoreUnit<T>(c, in[2]);
            StoreUnit<T>(c + sizeof(T), in[1]);
            StoreUnit<T>(c + 2 * sizeof(T), in[0]);
        } else {
            for (int32_t k = 0; k < colours; ++k) StoreUnit<T>(c + sizeof(T) * size_t(k), in[k]);
        }
        const T al = withAlpha ? in[colours] : T(kUnitMax<T>);
        any |= al;
        StoreUnit<T>(a, al);
    }
    return any != 0;
}

// The end of a stream writer: flushes and records the bytes written. A cut file is not a success: the
// caller would commit it over its target.
inline bool FinishImageWrite(ZTImageFileParameter& parameter, ZTExportStream& stream, int64_t start, bool cancelled) {
    stream.Flush();
    parameter.SetWrittenSize(int32_t(stream.GetPosition() - start));
    return !cancelled;
}

} // namespace Zantor
