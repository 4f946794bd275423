#pragma once
// A plain bitmap: one buffer of rows, top row first, each padded to a multiple of four bytes, with an
// optional colour table; pixels in the channel order of a ZTVOffscreen of the same kind (kind 33: blue,
// green, red, alpha; 17: gray, alpha; 1: alpha), straight alpha, 8- or 16-bit units. Kernels that want
// row-major pixels use it; the free functions copy rectangles between bitmaps and tiled images. A bitmap
// has no lock: it belongs to the thread that uses it.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTChannel;
class ZTData;
class ZTRGBColor;
class ZTVOffscreen;

class ZTBitmap {
public:
    // Every field zero, no buffers.
    static std::shared_ptr<ZTBitmap> Create();
    ZTBitmap();
    virtual ~ZTBitmap();
    ZTBitmap(const ZTBitmap&) = delete;
    ZTBitmap& operator=(const ZTBitmap&) = delete;

    // Each sets the layout, then Init; the answer is Allocate's.
    bool InitAlpha8(int32_t width, int32_t height);
    bool InitColor32(int32_t width, int32_t height);
    bool InitKind(int32_t width, int32_t height, int32_t bytesPerChannel, int32_t kind);
    // Allocate, then the colour table once: one black entry for kind 1, a falling gray ramp of up to 256
    // entries for gray kinds.
    bool Init(int32_t width, int32_t height);
    // False for a negative size or one whose rows or buffer do not fit 32 bits (the bitmap is then left as
    // it was); a new zeroed buffer unless the size and the row length are unchanged and a buffer exists.
    bool Allocate(int32_t width, int32_t height);
    void Release();

    // Null outside the bitmap or without a buffer.
    uint8_t* PixelAddress(int32_t x, int32_t y) const;
    SRect GetBounds() const noexcept { return SRect{0, 0, m_width, m_height}; }
    // Nothing past the table's last entry.
    void SetPaletteColor(int32_t index, const ZTRGBColor& color);
    bool IsAlpha8() const noexcept { return m_kind == 1 && m_bitsPerPixel == 8; }
    bool IsColor32() const noexcept { return m_kind == 33 && m_bitsPerPixel == 32; }
    bool HasSameFormat(const ZTBitmap& other) const noexcept {
        return m_kind == other.m_kind && m_bitsPerPixel == other.m_bitsPerPixel;
    }
    bool MatchesOffscreen(const ZTVOffscreen& image) const;

    int32_t GetWidth() const noexcept { return m_width; }
    int32_t GetHeight() const noexcept { return m_height; }
    int32_t GetBitsPerPixel() const noexcept { return m_bitsPerPixel; }
    int32_t GetRowBytes() const noexcept { return m_rowBytes; }
    int32_t GetKind() const noexcept { return m_kind; }
    int32_t GetBytesPerChannel() const noexcept { return m_bytesPerChannel; }
    int32_t GetChannelCount() const noexcept { return m_channelCount; }
    int32_t GetColorChannelCount() const noexcept { return m_colorChannelCount; }
    int32_t GetBytesPerPixel() const noexcept { return m_bytesPerPixel; }
    const std::shared_ptr<ZTData>& GetPixels() const noexcept { return m_pixels; }
    const std::shared_ptr<ZTData>& GetColorTable() const noexcept { return m_colorTable; }

private:
    void SetLayout(int32_t bytesPerChannel, int32_t kind);

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bitsPerPixel = 0;
    int32_t m_rowBytes = 0;
    int32_t m_kind = 0;
    int32_t m_bytesPerChannel = 0;
    int32_t m_channelCount = 0;
    int32_t m_colorChannelCount = 0;
    int32_t m_bytesPerPixel = 0;
    std::shared_ptr<ZTData> m_pixels;
    uint8_t* m_pixelAddress = nullptr;
    std::shared_ptr<ZTData> m_colorTable;
};

// Rectangle copies, clipped to both sides (ClipBlitRects); 1 done, also when nothing overlaps, 0 refused.
// Refused: formats that differ, bits per pixel not a multiple of 8.
int32_t CopyBitmapRect(ZTBitmap& destination, int32_t dx, int32_t dy, int32_t width, int32_t height,
                       const ZTBitmap& source, int32_t sx, int32_t sy);
// Refused also when the bitmap does not match the image's layout or the image cannot be locked.
int32_t CopyBitmapToOffscreen(ZTVOffscreen& destination, int32_t dx, int32_t dy, int32_t width, int32_t height,
                              const ZTBitmap& source, int32_t sx, int32_t sy);
// Blocks of the image without data give zero bytes, whatever the image's initial colour.
int32_t CopyOffscreenToBitmap(ZTBitmap& destination, int32_t dx, int32_t dy, int32_t width, int32_t height,
                              ZTVOffscreen& source, int32_t sx, int32_t sy);
// The image's alpha plane into a kind-1 bitmap of the image's channel depth.
int32_t CopyOffscreenAlphaToBitmap(ZTBitmap& destination, int32_t dx, int32_t dy, int32_t width, int32_t height,
                                   ZTVOffscreen& source, int32_t sx, int32_t sy);
// A kind-1 coverage bitmap drawn into an image of 8-bit channels: the alpha becomes the coverage, the
// colour the given one (gray images its luminance). Images of other depths are left alone (result 1).
int32_t DrawCoverageBitmap(ZTVOffscreen& destination, int32_t dx, int32_t dy, int32_t width, int32_t height,
                           const ZTBitmap& coverage, int32_t sx, int32_t sy, const ZTRGBColor& color);
// The same with the bitmap turned: (sx, sy) and the clipping are in the turned view, whose x runs along
// the bitmap's height; turned (u, v) is bitmap pixel (v, height - 1 - u).
int32_t DrawCoverageBitmapRotated(ZTVOffscreen& destination, int32_t dx, int32_t dy, int32_t width, int32_t height,
                                  const ZTBitmap& coverage, int32_t sx, int32_t sy, const ZTRGBColor& color);
// Values written, not blended: kind 33 at 32 bits takes blue, green, red, alpha, kind 1 at 8 bits the
// alpha, others stay. No alpha means 255; alpha 0 changes nothing.
int32_t FillBitmapRect(ZTBitmap& bitmap, const SRect& rect, const ZTRGBColor& color, const ZTChannel* alpha);
int32_t ClearBitmapRect(ZTBitmap& bitmap, const SRect& rect);

} // namespace Zantor
