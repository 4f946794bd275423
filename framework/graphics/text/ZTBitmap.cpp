/*
 * Keeps row-major pixel buffers and moves rectangles of pixels between them and tiled images. The
 * Init calls set a layout, allocate a buffer and may add a colour table. The rectangle copies and
 * coverage draws refuse an unsuitable format first, then clip both sides with ClipBlitRects, and
 * touch pixels only after that. Work on a tiled image locks the clipped rectangle through an
 * accessor and walks it with ForEachImageRow, whose callback converts image coordinates to bitmap
 * coordinates. Both coverage draws share DrawCoverage and differ in the function that fetches a
 * coverage byte.
 */
#include "framework/graphics/text/ZTBitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// Bit 0x10 stands for one colour value, 0x20 for three, 0x40 for four, and the lowest bit, added
// by the callers, for alpha. Kind 33 is 0x21, so 3 here; kind 17 is 0x11, so 1; kind 1 has no
// colour and gives 0. The lower bit wins if several are set.
int32_t ColorChannelsOf(int32_t kind) { return kind & 0x10 ? 1 : kind & 0x20 ? 3 : kind & 0x40 ? 4 : 0; }

// The planes of an image pixel row inside one block piece, with their steps.
struct PlaneRow {
    uint8_t* alpha;
    uint8_t* color;
    // The loops advance each plane by its own step, so colour and alpha need not have the same
    // pixel size.
    int32_t alphaStep, colorStep;
};

// Walks the image rectangle rect (open in acc) block piece by block piece and calls row(image x, image y,
// count, planes or null) for each row of each piece; null when the piece's block holds no data (or, when
// dataOnly, when the image holds none there, whatever the accessor reads).
template <class Row>
void ForEachImageRow(ZTVOffscreenAccessor& acc, bool dataOnly, Row row) {
    ZTVOffscreen* image = acc.GetImage();
    ZTVBlockGetter pieces(acc, 1);
    SRect p;
    while (pieces.NextBlock(p)) {
        // One probe at the corner decides for the whole piece, since a piece lies inside a single
        // block. PixelAddress also positions the accessor, so it has to run before AlphaAddress is
        // asked.
        const bool present = acc.PixelAddress(p.left, p.top) && acc.AlphaAddress() &&
                             (!dataOnly || image->IsBlockAllocatedAt(p.left, p.top));
        for (int32_t y = p.top; y < p.bottom; ++y) {
            // Absent pieces are still reported row by row, because the copies into a bitmap must
            // overwrite its old pixels there.
            if (!present) {
                row(p.left, y, p.right - p.left, static_cast<const PlaneRow*>(nullptr));
                continue;
            }
            // Called for its effect on the accessor: the plane addresses taken next belong to the
            // position set here.
            acc.PixelAddress(p.left, y);
            const PlaneRow planes{acc.AlphaAddress(), acc.ColorAddress(), acc.GetAlphaPixelBytes(),
                                  acc.GetImagePixelBytes()};
            row(p.left, y, p.right - p.left, &planes);
        }
    }
}

bool WholeBytes(const ZTBitmap& b) { return b.GetBitsPerPixel() % 8 == 0; }

// Calls f(colour bytes, alpha bytes) with compile-time sizes for the usual layouts, so that the per-pixel
// copies become plain moves.
template <class F>
void WithPixelSizes(int32_t colorBytes, int32_t alphaBytes, F f) {
    using std::integral_constant;
    // An integral_constant converts to its value, so one generic lambda accepts these constants as
    // well as the plain integers of the last call. Kind 33 has 3 colour bytes and 1 alpha byte at
    // 8 bits per channel, 6 and 2 at 16 bits.
    if (alphaBytes == 1 && colorBytes == 3) return f(integral_constant<int32_t, 3>{}, integral_constant<int32_t, 1>{});
    if (alphaBytes == 1 && colorBytes == 1) return f(integral_constant<int32_t, 1>{}, integral_constant<int32_t, 1>{});
    if (alphaBytes == 1 && colorBytes == 0) return f(integral_constant<int32_t, 0>{}, integral_constant<int32_t, 1>{});
    if (alphaBytes == 2 && colorBytes == 6) return f(integral_constant<int32_t, 6>{}, integral_constant<int32_t, 2>{});
    // Layouts not listed, such as 16-bit gray with two colour and two alpha bytes, run the same
    // loop with sizes known only at run time.
    f(colorBytes, alphaBytes);
}

} // namespace

std::shared_ptr<ZTBitmap> ZTBitmap::Create() { return std::make_shared<ZTBitmap>(); }
ZTBitmap::ZTBitmap() = default;
ZTBitmap::~ZTBitmap() { Release(); }

// Derives every size field from the two arguments and must run before Allocate, which reads the
// bits per pixel. Kind 33 with 1 byte per channel gives 3 colour channels, 4 channels, 4 bytes and
// 32 bits; kind 17 with 2 bytes gives 1, 2, 4 and 32.
void ZTBitmap::SetLayout(int32_t bytesPerChannel, int32_t kind) {
    m_kind = kind;
    m_bytesPerChannel = bytesPerChannel;
    m_colorChannelCount = ColorChannelsOf(kind);
    m_channelCount = m_colorChannelCount + (kind & 1);
    m_bytesPerPixel = bytesPerChannel * m_channelCount;
    m_bitsPerPixel = 8 * m_bytesPerPixel;
}

bool ZTBitmap::InitAlpha8(int32_t width, int32_t height) {
    SetLayout(1, 1);
    return Init(width, height);
}

bool ZTBitmap::InitColor32(int32_t width, int32_t height) {
    SetLayout(1, 33);
    return Init(width, height);
}

bool ZTBitmap::InitKind(int32_t width, int32_t height, int32_t bytesPerChannel, int32_t kind) {
    SetLayout(bytesPerChannel, kind);
    return Init(width, height);
}

bool ZTBitmap::Init(int32_t width, int32_t height) {
    const bool allocated = Allocate(width, height);
    // An existing table is kept, so colours set with SetPaletteColor survive another Init; Release
    // is what drops it.
    if (m_colorTable) return allocated;
    // Capped before the shift: a shift by 16 or 32 bits would overflow.
    int32_t count = 0;
    if (m_kind == 1) count = 1;
    else if (m_kind & 0x10) count = m_bitsPerPixel >= 8 ? 256 : std::min(256, m_channelCount << m_bitsPerPixel);
    // Kinds with three or four colour values, such as 33, reach this point with 0 and get no
    // table.
    if (count == 0) return allocated;
    m_colorTable = std::make_shared<ZTData>();
    uint8_t* t = m_colorTable->SetSize(4 * count);
    std::memset(t, 0, size_t(4 * count));
    // The ramp falls from 255 at entry 0 over 128 at entry 128 to 1 at entry 255, since 255 * 255
    // / 256 is 254. The fourth byte of each entry stays 0. The single entry of kind 1 skips the
    // loop and remains black.
    if (count > 1)
        for (int32_t i = 0; i < count; ++i) std::memset(t + 4 * i, 255 - 255 * i / count, 3);
    return allocated;
}

bool ZTBitmap::Allocate(int32_t width, int32_t height) {
    if (width < 0 || height < 0) return false;
    // Rounds the bits of a row up to whole 32-bit words: 5 pixels of 8 bits give (40 + 31) / 32 *
    // 4 = 8 bytes. The 64-bit arithmetic lets the limits be tested before the values are narrowed.
    const int64_t rowBytes = (int64_t(m_bitsPerPixel) * width + 31) / 32 * 4;
    const int64_t total = rowBytes * height;
    // The row length is tested on its own because a height of 0 makes the total 0 however long the
    // row is.
    if (rowBytes > std::numeric_limits<int32_t>::max() || total > std::numeric_limits<int32_t>::max()) return false;
    // The row length too: a new layout of the same size needs another buffer.
    if (m_pixels && width == m_width && height == m_height && rowBytes == m_rowBytes) return true;
    auto pixels = std::make_shared<ZTData>();
    uint8_t* bytes = pixels->SetSize(int32_t(total));
    std::memset(bytes, 0, size_t(total));
    m_pixels = pixels;
    // A raw pointer into m_pixels, so the two have to change together.
    m_pixelAddress = bytes;
    m_width = width;
    m_height = height;
    m_rowBytes = int32_t(rowBytes);
    return true;
}

// Size and layout stay. The emptied m_pixels makes the next Allocate build a new buffer even for
// the same size.
void ZTBitmap::Release() {
    m_pixels.reset();
    m_colorTable.reset();
    m_pixelAddress = nullptr;
}

uint8_t* ZTBitmap::PixelAddress(int32_t x, int32_t y) const {
    if (!m_pixelAddress || x < 0 || y < 0 || x >= m_width || y >= m_height) return nullptr;
    // With 3 pixels of 4 bytes the row length is 12, so pixel (2, 1) lies at byte 12 + 8 = 20.
    return m_pixelAddress + size_t(y) * size_t(m_rowBytes) + size_t(x) * size_t(m_bytesPerPixel);
}

void ZTBitmap::SetPaletteColor(int32_t index, const ZTRGBColor& color) {
    // The table size is in bytes and an entry takes four, so the 4-byte table of kind 1 accepts
    // index 0 alone.
    if (!m_colorTable || index < 0 || index >= m_colorTable->GetSize() / 4) return;
    uint8_t* e = m_colorTable->GetWritableBytes() + 4 * index;
    e[0] = uint8_t(color.GetBlue8());
    e[1] = uint8_t(color.GetGreen8());
    e[2] = uint8_t(color.GetRed8());
    e[3] = 0;
}

bool ZTBitmap::MatchesOffscreen(const ZTVOffscreen& image) const {
    const int32_t order = image.GetChannelOrder();
    // Equal kinds fix the channel order, and the product compares the sample size. A kind-33 image
    // of depth 1 has (3 + 1) * 1 * 8 = 32 bits and matches an InitColor32 bitmap; depth 2 gives 64
    // and does not.
    return order == m_kind && (ColorChannelsOf(order) + (order & 1)) * image.GetChannelDepth() * 8 == m_bitsPerPixel;
}

int32_t CopyBitmapRect(ZTBitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const ZTBitmap& src, int32_t sx,
                       int32_t sy) {
    if (!dst.HasSameFormat(src) || !WholeBytes(dst)) return 0;
    SRect d, s;
    // The loop takes its extent from d and uses it for the source too, so it depends on both
    // clipped rectangles having the same size.
    if (!ClipBlitRects(dx, dy, w, h, sx, sy, dst.GetWidth(), dst.GetHeight(), src.GetWidth(), src.GetHeight(), d, s))
        return 1;
    // Covers the clipped pixels without the row padding: ten pixels of 4 bytes make 40.
    const size_t n = size_t(d.right - d.left) * size_t(dst.GetBytesPerPixel());
    for (int32_t j = 0; j < d.bottom - d.top; ++j)
        std::memmove(dst.PixelAddress(d.left, d.top + j), src.PixelAddress(s.left, s.top + j), n);
    return 1;
}

int32_t CopyBitmapToOffscreen(ZTVOffscreen& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const ZTBitmap& src,
                              int32_t sx, int32_t sy) {
    // Once this test has passed, the byte sizes taken from the bitmap below also hold for the
    // image.
    if (!src.MatchesOffscreen(dst) || !WholeBytes(src)) return 0;
    SRect d, s;
    if (!ClipBlitRects(dx, dy, w, h, sx, sy, dst.GetWidth(), dst.GetHeight(), src.GetWidth(), src.GetHeight(), d, s))
        return 1;
    ZTVOffscreenAccessor acc(&dst);
    // Mode 1 is used where the image is written, mode 0 where it is only read. Just the clipped
    // rectangle is locked.
    if (acc.Lock(1, d) != 1) return 0;
    const int32_t step = src.GetBytesPerPixel();
    // Every kind a tiled image has carries alpha, stored after the colour values.
    WithPixelSizes(src.GetColorChannelCount() * src.GetBytesPerChannel(), src.GetBytesPerChannel(), [&](auto n, auto c) {
        ForEachImageRow(acc, false, [&](int32_t x, int32_t y, int32_t count, const PlaneRow* p) {
            // Without plane addresses there is nowhere to write, so the piece is passed over.
            if (!p) return;
            // x and y are image coordinates; taking off one clipped corner and adding the other
            // gives the bitmap pixel. With d.left 10 and s.left 4, image column 12 reads bitmap
            // column 6.
            const uint8_t* b = src.PixelAddress(x - d.left + s.left, y - d.top + s.top);
            uint8_t* a = p->alpha;
            uint8_t* col = p->color;
            for (int32_t i = 0; i < count; ++i, b += step, a += p->alphaStep, col += p->colorStep) {
                std::memcpy(col, b, size_t(n));
                // The alpha starts n bytes into the bitmap pixel. For kind 1, n is 0 and the alpha
                // is the whole pixel.
                std::memcpy(a, b + n, size_t(c));
            }
        });
    });
    return 1;
}

int32_t CopyOffscreenToBitmap(ZTBitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ZTVOffscreen& src,
                              int32_t sx, int32_t sy) {
    if (!dst.MatchesOffscreen(src) || !WholeBytes(dst)) return 0;
    SRect d, s;
    if (!ClipBlitRects(dx, dy, w, h, sx, sy, dst.GetWidth(), dst.GetHeight(), src.GetWidth(), src.GetHeight(), d, s))
        return 1;
    ZTVOffscreenAccessor acc(&src);
    if (acc.Lock(0, s) != 1) return 0;
    const int32_t step = dst.GetBytesPerPixel();
    WithPixelSizes(dst.GetColorChannelCount() * dst.GetBytesPerChannel(), dst.GetBytesPerChannel(), [&](auto n, auto c) {
        ForEachImageRow(acc, true, [&](int32_t x, int32_t y, int32_t count, const PlaneRow* p) {
            uint8_t* b = dst.PixelAddress(x - s.left + d.left, y - s.top + d.top);
            if (!p) {
                // A piece's row is contiguous in the bitmap, so one call clears all count pixels.
                std::memset(b, 0, size_t(count) * size_t(step));
                return;
            }
            const uint8_t* a = p->alpha;
            const uint8_t* col = p->color;
            for (int32_t i = 0; i < count; ++i, b += step, a += p->alphaStep, col += p->colorStep) {
                std::memcpy(b, col, size_t(n));
                std::memcpy(b + n, a, size_t(c));
            }
        });
    });
    return 1;
}

int32_t CopyOffscreenAlphaToBitmap(ZTBitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ZTVOffscreen& src,
                                   int32_t sx, int32_t sy) {
    // The kinds need not match here, only the sample size: an 8-bit alpha bitmap can take the
    // alpha of a kind-33 or a kind-17 image.
    if (dst.GetKind() != 1 || dst.GetBytesPerChannel() != src.GetChannelDepth() || !WholeBytes(dst)) return 0;
    SRect d, s;
    if (!ClipBlitRects(dx, dy, w, h, sx, sy, dst.GetWidth(), dst.GetHeight(), src.GetWidth(), src.GetHeight(), d, s))
        return 1;
    ZTVOffscreenAccessor acc(&src);
    if (acc.Lock(0, s) != 1) return 0;
    // A kind-1 pixel is a single channel, so c serves both as sample size and as step through the
    // bitmap.
    const int32_t c = dst.GetBytesPerChannel();
    ForEachImageRow(acc, true, [&](int32_t x, int32_t y, int32_t count, const PlaneRow* p) {
        uint8_t* b = dst.PixelAddress(x - s.left + d.left, y - s.top + d.top);
        if (!p) {
            std::memset(b, 0, size_t(count) * size_t(c));
            return;
        }
        const uint8_t* a = p->alpha;
        for (int32_t i = 0; i < count; ++i, b += c, a += p->alphaStep) std::memcpy(b, a, size_t(c));
    });
    return 1;
}

namespace {

// The coverage draw of both forms; at(i, j) is the coverage byte of destination offset (i, j).
template <class At>
int32_t DrawCoverage(ZTVOffscreen& dst, const SRect& d, const ZTRGBColor& color, At at) {
    // The loop below writes single bytes for the alpha and for each colour value, which fits
    // one-byte channels only.
    if (dst.GetChannelDepth() != 1) return 1;
    ZTVOffscreenAccessor acc(&dst);
    if (acc.Lock(1, d) != 1) return 0;
    const int32_t order = dst.GetChannelOrder();
    const uint8_t bgr[3] = {uint8_t(color.GetBlue8()), uint8_t(color.GetGreen8()), uint8_t(color.GetRed8())};
    // The colour is the same for every pixel, so its gray value is worked out once, scaled to 0 to
    // 255 and rounded.
    const auto gray =
        uint8_t(RoundToNearest(Luminance(color.GetRed8(), color.GetGreen8(), color.GetBlue8(), 255) * 255) & 0xFF);
    ForEachImageRow(acc, false, [&](int32_t x, int32_t y, int32_t count, const PlaneRow* p) {
        if (!p) return;
        uint8_t* a = p->alpha;
        uint8_t* col = p->color;
        for (int32_t i = 0; i < count; ++i, a += p->alphaStep, col += p->colorStep) {
            *a = at(x + i - d.left, y - d.top);
            // Colour is written even where the coverage is 0, and nothing is blended with the old
            // pixel. An alpha-only image has neither bit set and changes in its alpha alone.
            if (order & 0x20) std::memcpy(col, bgr, 3);
            else if (order & 0x10) *col = gray;
        }
    });
    return 1;
}

bool CoverageUsable(const ZTVOffscreen& dst, const ZTBitmap& cov) {
    // A 16-bit bitmap with a 16-bit image passes here and is then left alone by DrawCoverage with
    // result 1, while a pair of different depths is refused with 0.
    return cov.GetKind() == 1 && cov.GetBytesPerChannel() == dst.GetChannelDepth() && WholeBytes(cov);
}

} // namespace

int32_t DrawCoverageBitmap(ZTVOffscreen& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const ZTBitmap& cov,
                           int32_t sx, int32_t sy, const ZTRGBColor& color) {
    if (!CoverageUsable(dst, cov)) return 0;
    SRect d, s;
    if (!ClipBlitRects(dx, dy, w, h, sx, sy, dst.GetWidth(), dst.GetHeight(), cov.GetWidth(), cov.GetHeight(), d, s))
        return 1;
    // The pointer is read without a null test, which relies on the clipping having kept s inside
    // the bitmap.
    return DrawCoverage(dst, d, color, [&](int32_t i, int32_t j) { return *cov.PixelAddress(s.left + i, s.top + j); });
}

int32_t DrawCoverageBitmapRotated(ZTVOffscreen& dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                                  const ZTBitmap& cov, int32_t sx, int32_t sy, const ZTRGBColor& color) {
    if (!CoverageUsable(dst, cov)) return 0;
    SRect d, s;
    // Height and width of the bitmap are passed swapped, because the turned view is as wide as the
    // bitmap is high.
    if (!ClipBlitRects(dx, dy, w, h, sx, sy, dst.GetWidth(), dst.GetHeight(), cov.GetHeight(), cov.GetWidth(), d, s))
        return 1;
    // A quarter turn clockwise. For a bitmap 5 wide and 8 high, last is 7: turned (0, 0) reads the
    // bottom left pixel (0, 7), turned (7, 4) the top right one (4, 0).
    const int32_t last = cov.GetHeight() - 1;
    return DrawCoverage(dst, d, color,
                        [&](int32_t i, int32_t j) { return *cov.PixelAddress(s.top + j, last - (s.left + i)); });
}

int32_t FillBitmapRect(ZTBitmap& bitmap, const SRect& rect, const ZTRGBColor& color, const ZTChannel* alpha) {
    if (!WholeBytes(bitmap)) return 0;
    SRect r = rect;
    if (!r.Intersect(bitmap.GetBounds())) return 1;
    const auto a = uint8_t(alpha ? alpha->Get8() : 255);
    // An alpha of 0 leaves before anything is written, so zeroing pixels takes ClearBitmapRect.
    if (a == 0) return 1;
    const uint8_t pixel[4] = {uint8_t(color.GetBlue8()), uint8_t(color.GetGreen8()), uint8_t(color.GetRed8()), a};
    const bool color32 = bitmap.IsColor32();
    // After this test a bitmap that is not color32 has exactly one byte per pixel, which the
    // memset in the loop depends on.
    if (!color32 && !bitmap.IsAlpha8()) return 1;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* p = bitmap.PixelAddress(r.left, y);
        if (!color32) {
            std::memset(p, a, size_t(r.right - r.left));
            continue;
        }
        for (int32_t x = r.left; x < r.right; ++x, p += 4) std::memcpy(p, pixel, 4);
    }
    return 1;
}

int32_t ClearBitmapRect(ZTBitmap& bitmap, const SRect& rect) {
    if (!WholeBytes(bitmap)) return 0;
    SRect r = rect;
    if (!r.Intersect(bitmap.GetBounds())) return 1;
    // The length comes from the bytes per pixel, so unlike the fill this works for other
    // whole-byte layouts too.
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memset(bitmap.PixelAddress(r.left, y), 0, size_t(r.right - r.left) * size_t(bitmap.GetBytesPerPixel()));
    return 1;
}

} // namespace Zantor
