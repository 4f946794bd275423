// The composer's pixel writers: coverage images from one-bit glyphs, glyph images put into the layer image
// block by block with one writer per plane and channel width, and the bands of underlines and strikeouts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "framework/document/text/composer/ZTQVText.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

constexpr int32_t kGrayPlane = 0x10;
// Tested as bits of the channel order, this one before kGrayPlane. A target with neither bit gets
// alpha only.
constexpr int32_t kColorPlane = 0x20;
constexpr int32_t kBlockSide = 4;
constexpr int32_t kFullCoverage = 255;
// Pixels in one square of kBlockSide by kBlockSide, so the ink count of a square runs from 0 to
// this value.
constexpr int32_t kBlockBits = 16;

// Ink bits of a nibble.
constexpr uint8_t kNibbleBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// The part of one block a glyph writes: rows and columns of the target and where the mask starts.
struct SPiece {
    ZTVOffscreenAccessor* a;
    // In target pixels; right and bottom are exclusive.
    SRect rect;
    const ZTBitmap* mask;
    // Target position of the mask's pixel (0, 0): target column c reads mask column c - maskX.
    int32_t maskX, maskY;
};

// Narrows a 32-bit component to the channel width by keeping its top bits: 0x80402010 gives 0x80
// for one byte, 0x8040 for two, and is unchanged for four.
template <class T>
T ChannelOf(uint32_t full32) {
    return T(full32 >> (32 - 8 * sizeof(T)));
}

// Calls apply for each pixel of the piece whose mask coverage is not zero; the others keep their
// old value. The address is looked up once per row and then stepped by the pixel size, so a piece
// must not reach beyond one block of the target.
template <class T>
void ForEachCovered(const SPiece& p, bool alphaPlane, void (*apply)(uint8_t*, int32_t, const void*), const void* data) {
    for (int32_t r = p.rect.top; r < p.rect.bottom; ++r) {
        // PixelAddress moves the accessor to the pixel, and AlphaAddress and ColorAddress below
        // refer to that position, so it has to come first.
        if (!p.a->PixelAddress(p.rect.left, r)) continue;
        uint8_t* at = alphaPlane ? p.a->AlphaAddress() : p.a->ColorAddress();
        if (!at) continue;
        const int32_t step = alphaPlane ? p.a->GetAlphaPixelBytes() : p.a->GetImagePixelBytes();
        // A row with no mask address counts as zero coverage and leaves the target untouched.
        const uint8_t* m = p.mask->PixelAddress(p.rect.left - p.maskX, r - p.maskY);
        for (int32_t c = p.rect.left; c < p.rect.right; ++c, at += step) {
            const int32_t coverage = m ? m[c - p.rect.left] : 0;
            if (coverage) apply(at, coverage, data);
        }
    }
}

template <class T>
void SetAlphaFull(uint8_t* at, int32_t, const void*) {
    *reinterpret_cast<T*>(at) = std::numeric_limits<T>::max();
}

// Adds the coverage, moved to the channel's top byte, and stops at the maximum, so overlapping
// glyphs saturate: 200 + 100 in one byte gives 255, not 44. The sum is 64 bits wide because a
// four-byte channel could wrap in 32.
template <class T>
void AddAlpha(uint8_t* at, int32_t m, const void*) {
    T& a = *reinterpret_cast<T*>(at);
    const uint64_t added = uint64_t(a) + (uint64_t(m) << (8 * (sizeof(T) - 1)));
    a = T(std::min<uint64_t>(added, std::numeric_limits<T>::max()));
}

// Stores blue, green, red in that memory order. The colour replaces what was there without
// blending; partial coverage is expressed by the alpha plane alone.
template <class T>
void SetColor(uint8_t* at, int32_t, const void* data) {
    const ZTRGBColor& c = *static_cast<const ZTRGBColor*>(data);
    T* px = reinterpret_cast<T*>(at);
    px[0] = ChannelOf<T>(c.GetBlue());
    px[1] = ChannelOf<T>(c.GetGreen());
    px[2] = ChannelOf<T>(c.GetRed());
}

// The gray value is the red component; green and blue are not read.
template <class T>
void SetGray(uint8_t* at, int32_t, const void* data) {
    *reinterpret_cast<T*>(at) = ChannelOf<T>(static_cast<const ZTRGBColor*>(data)->GetRed());
}

// These wrappers give the templates plain signatures so that DrawCoverageMask can pick them from
// tables. The bool selects the alpha plane (true) or the colour plane (false).
void SetAlphaRows8(const SPiece& p) { ForEachCovered<uint8_t>(p, true, &SetAlphaFull<uint8_t>, nullptr); }
void SetAlphaRows16(const SPiece& p) { ForEachCovered<uint16_t>(p, true, &SetAlphaFull<uint16_t>, nullptr); }
void SetAlphaRows32(const SPiece& p) { ForEachCovered<uint32_t>(p, true, &SetAlphaFull<uint32_t>, nullptr); }
void AddAlphaRows8(const SPiece& p) { ForEachCovered<uint8_t>(p, true, &AddAlpha<uint8_t>, nullptr); }
void AddAlphaRows16(const SPiece& p) { ForEachCovered<uint16_t>(p, true, &AddAlpha<uint16_t>, nullptr); }
void AddAlphaRows32(const SPiece& p) { ForEachCovered<uint32_t>(p, true, &AddAlpha<uint32_t>, nullptr); }
void SetColorRows8(const SPiece& p, const ZTRGBColor& c) { ForEachCovered<uint8_t>(p, false, &SetColor<uint8_t>, &c); }
void SetColorRows16(const SPiece& p, const ZTRGBColor& c) { ForEachCovered<uint16_t>(p, false, &SetColor<uint16_t>, &c); }
void SetColorRows32(const SPiece& p, const ZTRGBColor& c) { ForEachCovered<uint32_t>(p, false, &SetColor<uint32_t>, &c); }
void SetGrayRows8(const SPiece& p, const ZTRGBColor& c) { ForEachCovered<uint8_t>(p, false, &SetGray<uint8_t>, &c); }
void SetGrayRows16(const SPiece& p, const ZTRGBColor& c) { ForEachCovered<uint16_t>(p, false, &SetGray<uint16_t>, &c); }
void SetGrayRows32(const SPiece& p, const ZTRGBColor& c) { ForEachCovered<uint32_t>(p, false, &SetGray<uint32_t>, &c); }

using AlphaRows = void (*)(const SPiece&);
using ColorRows = void (*)(const SPiece&, const ZTRGBColor&);

// Index 0, 1, 2 for 1, 2, 4 bytes; -1 for another width.
int32_t WidthIndex(int32_t bytes) { return bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : -1; }

// x1 is inclusive. The address is looked up again for every pixel, so unlike a piece the row may
// cross block borders; pixels without an address are skipped.
template <class T>
void FillColorRow(const ZTRGBColor& colour, int32_t x0, ZTVOffscreenAccessor& a, int32_t x1, int32_t y) {
    for (int32_t x = x0; x <= x1; ++x) {
        if (!a.PixelAddress(x, y) || !a.ColorAddress()) continue;
        SetColor<T>(a.ColorAddress(), 1, &colour);
    }
}

} // namespace

void FillColorRow8(const ZTRGBColor& c, int32_t x0, ZTVOffscreenAccessor& a, int32_t x1, int32_t y) {
    FillColorRow<uint8_t>(c, x0, a, x1, y);
}
void FillColorRow16(const ZTRGBColor& c, int32_t x0, ZTVOffscreenAccessor& a, int32_t x1, int32_t y) {
    FillColorRow<uint16_t>(c, x0, a, x1, y);
}
void FillColorRow32(const ZTRGBColor& c, int32_t x0, ZTVOffscreenAccessor& a, int32_t x1, int32_t y) {
    FillColorRow<uint32_t>(c, x0, a, x1, y);
}

// At the oversample factor each 4 by 4 square of bits becomes one pixel; at any other scale one
// bit becomes one pixel of 0 or 255. The image is at least 1 by 1, and pixels beyond the bitmap
// stay as InitAlpha8 left them.
std::shared_ptr<ZTBitmap> CoverageFromBitmap1Bit(const ZTBitmap1Bit& bitmap, int32_t width, int32_t height,
                                                 double scale) {
    auto image = std::make_shared<ZTBitmap>();
    if (scale == ZTQVText::kOversampleFactor) {
        const int32_t w = std::max(1, width / kBlockSide), h = std::max(1, height / kBlockSide);
        image->InitAlpha8(w, h);
        // Only whole squares are counted: a width of 10 gives 2 columns and drops the last 2 bits.
        const int32_t rows = std::min(height, bitmap.GetHeight()) / kBlockSide;
        const int32_t columns = std::min(width, bitmap.GetWidth()) / kBlockSide;
        const uint8_t* bits = bitmap.GetBits();
        for (int32_t by = 0; by < std::min(rows, h); ++by)
            for (int32_t bx = 0; bx < std::min(columns, w); ++bx) {
                // Ink of the square, scaled to 0..255 with rounding down: 8 of 16 bits give 8 *
                // 255 / 16 = 127, and all 16 give 255.
                int32_t ink = 0;
                for (int32_t k = 0; k < kBlockSide; ++k) {
                    // A byte holds two squares' worth of a row, the left one in the high nibble:
                    // bx = 5 reads byte 2, low nibble, which is pixels 20 to 23.
                    const uint8_t byte = bits[(by * kBlockSide + k) * bitmap.GetRowBytes() + (bx >> 1)];
                    ink += kNibbleBits[(bx & 1) ? (byte & 0xF) : (byte >> 4)];
                }
                *image->PixelAddress(bx, by) = uint8_t(ink * kFullCoverage / kBlockBits);
            }
        return image;
    }
    const int32_t w = std::max(1, width), h = std::max(1, height);
    image->InitAlpha8(w, h);
    for (int32_t y = 0; y < std::min(h, bitmap.GetHeight()); ++y)
        for (int32_t x = 0; x < std::min(w, bitmap.GetWidth()); ++x)
            if (bitmap.GetPixel(x, y)) *image->PixelAddress(x, y) = uint8_t(kFullCoverage);
    return image;
}

// Draws the source part of the mask with its top left corner at (x, y) of the target. Nothing is
// drawn if the channel width is not 1, 2 or 4 bytes, the source is empty or the lock fails.
void DrawCoverageMask(ZTVOffscreen& target, int32_t x, int32_t y, const ZTBitmap& mask, const ZTRGBColor& colour,
                      const SRect& source) {
    const int32_t width = WidthIndex(target.GetChannelDepth());
    if (width < 0 || source.IsEmpty()) return;
    ZTVOffscreenAccessor a(&target);
    if (!a.LockAll(1)) return;
    static constexpr AlphaRows kSetAlpha[3] = {&SetAlphaRows8, &SetAlphaRows16, &SetAlphaRows32};
    static constexpr AlphaRows kAddAlpha[3] = {&AddAlphaRows8, &AddAlphaRows16, &AddAlphaRows32};
    static constexpr ColorRows kColor[3] = {&SetColorRows8, &SetColorRows16, &SetColorRows32};
    static constexpr ColorRows kGray[3] = {&SetGrayRows8, &SetGrayRows16, &SetGrayRows32};
    const int32_t order = target.GetChannelOrder();
    // Such a target has no partial alpha, so any non-zero coverage sets it to the maximum instead
    // of adding.
    const bool twoLevel = target.IsOneBitPerChannel();
    const SRect destination{x, y, x + source.right - source.left, y + source.bottom - source.top};
    ZTVBlockGetter blocks(a, destination, 1);
    SRect part;
    while (blocks.NextBlock(part)) {
        // With x = 100 and source.left = 3 the mask origin is 97, so target column 100 reads mask
        // column 3.
        const SPiece piece{&a, part, &mask, x - source.left, y - source.top};
        (twoLevel ? kSetAlpha : kAddAlpha)[width](piece);
        if (order & kColorPlane) kColor[width](piece, colour);
        else if (order & kGrayPlane) kGray[width](piece, colour);
    }
}

// Fills columns x0 to x1, both inclusive, between the fractional edges y0 and y1. Unlike glyphs,
// the band overwrites alpha instead of adding to it.
void DrawLineBand(int32_t x0, int32_t x1, double y0, double y1, const SRect& limit, ZTVOffscreen& target,
                  const ZTRGBColor& colour) {
    const int32_t width = WidthIndex(target.GetChannelDepth());
    if (width < 0) return;
    ZTVOffscreenAccessor a(&target);
    if (!a.LockAll(1)) return;
    // Whether there is a band is decided before the limit: a limited redraw then gives exactly the pixels
    // of the whole band inside the limit (its last column included).
    if (!(x0 < x1 && y0 < y1)) return;
    // An empty limit means no limit. Its right edge is exclusive while x1 is inclusive, hence the
    // - 1. Its top and bottom are whole rows, so clipping leaves the coverage of the remaining
    // edge rows unchanged.
    if (limit.IsNotEmpty()) {
        x0 = std::max(x0, limit.left);
        x1 = std::min(x1, limit.right - 1);
        y0 = std::max(y0, double(limit.top));
        y1 = std::min(y1, double(limit.bottom));
    }
    x0 = std::max(x0, 0);
    x1 = std::min(x1, target.GetWidth() - 1);
    // Here x0 may equal x1, because clipping can leave a single column of a wider band.
    if (!(x0 <= x1 && y0 < y1)) return;
    const int32_t order = target.GetChannelOrder();
    const bool twoLevel = target.IsOneBitPerChannel();
    const int32_t depth = target.GetChannelDepth();
    // Edge rows get the share of the row they cover. For y0 = 2.25 and y1 = 4.5, row 2 gets 191,
    // row 3 gets 255, row 4 gets 127, and row 5 ends the loop.
    for (int32_t r = int32_t(y0);; ++r) {
        int32_t coverage;
        if (y0 > r) coverage = int32_t(255 * (1 - (y0 - r)));
        else if (r < y1 && y1 < r + 1) coverage = int32_t(255 * (y1 - r));
        else if (y1 <= r) break;
        else coverage = kFullCoverage;
        coverage = std::min(coverage, kFullCoverage);
        if (r < 0 || r >= target.GetHeight()) continue;
        for (int32_t c = x0; c <= x1; ++c) {
            if (!a.PixelAddress(c, r) || !a.AlphaAddress()) continue;
            uint8_t* alpha = a.AlphaAddress();
            // A wider channel repeats the 8-bit value.
            const uint32_t value = twoLevel ? 0xFFFFFFFFu : uint32_t(coverage) * 0x01010101u;
            // A coverage of 127 is stored as 0x7F, 0x7F7F or 0x7F7F7F7F, so 255 reaches the
            // maximum at every width.
            if (depth == 1) *alpha = uint8_t(value);
            else if (depth == 2) *reinterpret_cast<uint16_t*>(alpha) = uint16_t(value);
            else *reinterpret_cast<uint32_t*>(alpha) = value;
        }
        // The colour goes in at full strength on edge rows too; their softness comes from the
        // alpha written above.
        if (order & kColorPlane) {
            if (width == 0) FillColorRow8(colour, x0, a, x1, r);
            else if (width == 1) FillColorRow16(colour, x0, a, x1, r);
            else FillColorRow32(colour, x0, a, x1, r);
        } else if (order & kGrayPlane) {
            for (int32_t c = x0; c <= x1; ++c) {
                if (!a.PixelAddress(c, r) || !a.ColorAddress()) continue;
                if (depth == 1) SetGray<uint8_t>(a.ColorAddress(), 1, &colour);
                else if (depth == 2) SetGray<uint16_t>(a.ColorAddress(), 1, &colour);
                else SetGray<uint32_t>(a.ColorAddress(), 1, &colour);
            }
        }
    }
}

} // namespace Zantor
