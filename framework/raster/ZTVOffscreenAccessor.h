#pragma once
// The way to the pixels of a tiled image: opens a rectangle for reading or writing (writers of different
// threads exclude each other block by block, readers are never refused), then addresses single pixels
// through its cursor, one block held at a time. Strides and addresses describe one byte a channel also for
// one-bit images.
#include <cstdint>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/raster/ZTVOffscreenCursor.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"

namespace Zantor {

class ZTVOffscreen;

class ZTVOffscreenAccessor {
public:
    // The image is not owned and may be null (every open then fails).
    explicit ZTVOffscreenAccessor(ZTVOffscreen* image);
    virtual ~ZTVOffscreenAccessor();
    ZTVOffscreenAccessor(const ZTVOffscreenAccessor&) = delete;
    ZTVOffscreenAccessor& operator=(const ZTVOffscreenAccessor&) = delete;

    // mode 0 read, 1 write; 1 when opened. A rectangle already open is closed first.
    int32_t Lock(int32_t mode, const SRect& rect);
    int32_t LockAll(int32_t mode);
    // Closes, then drops the blocks queued for discarding (also when nothing was open).
    void Unlock();

    // 1 when the pixel (inside the open rectangle's blocks) has data addresses.
    int32_t PixelAddress(int32_t x, int32_t y);
    void NextPixel();

    // Writes at the current pixel (values at the image's channel depth; colour values blue, green, red);
    // nothing while there is no current pixel.
    void SetPixel(uint32_t alpha, uint32_t c0, uint32_t c1, uint32_t c2) {
        ZTVOffscreenPixelWriter::SetPixel(m_cursor, alpha, c0, c1, c2);
    }
    void SetAlpha(uint32_t alpha) { ZTVOffscreenPixelWriter::SetAlpha(m_cursor, alpha); }
    void BlendPixel(uint32_t opacity, uint32_t c0, uint32_t c1, uint32_t c2) {
        ZTVOffscreenPixelWriter::BlendPixel(m_cursor, opacity, c0, c1, c2);
    }
    void CompositePixel(uint32_t opacity, uint32_t c0, uint32_t c1, uint32_t c2) {
        ZTVOffscreenPixelWriter::CompositePixel(m_cursor, opacity, c0, c1, c2);
    }
    void XorPixel(uint32_t opacity, uint32_t c0, uint32_t c1, uint32_t c2) {
        ZTVOffscreenPixelWriter::XorPixel(m_cursor, opacity, c0, c1, c2);
    }
    template <class Color>
    void SetPixelColor(const Color& color) {
        ZTVOffscreenPixelWriter::SetPixelColor(m_cursor, color);
    }
    template <class Color, class Channel>
    void BlendPixelColor(const Color& color, const Channel& opacity) {
        ZTVOffscreenPixelWriter::BlendPixelColor(m_cursor, color, opacity);
    }
    // The whole current block, or the part of rect (image positions) inside it.
    template <class Color, class Channel>
    void FillBlock(const Color& color, const Channel* alpha) {
        ZTVOffscreenPixelWriter::FillBlock(m_cursor, color, alpha);
    }
    template <class Color, class Channel>
    void FillBlockRect(const SRect& rect, const Color& color, const Channel* alpha) {
        ZTVOffscreenPixelWriter::FillBlockRect(m_cursor, rect, color, alpha);
    }

    void DiscardOnClose(int32_t index);
    void DiscardOnCloseAt(int32_t x, int32_t y);

    ZTVOffscreen* GetImage() const noexcept { return m_image; }
    int32_t GetMode() const noexcept { return m_mode; }
    bool IsOpen() const noexcept { return m_open != 0; }
    const SRect& GetOpenRect() const noexcept { return m_openRect; }
    const SRect& GetBlockRect() const noexcept { return m_blockRect; }
    const ZTVBlockDataLayout& GetLayout() const noexcept { return m_cursor.GetLayout(); }
    int32_t GetChannelOrder() const noexcept { return GetLayout().ChannelOrder; }
    int32_t GetChannelBytes() const noexcept { return GetLayout().ChannelBytes; }
    int32_t GetChannelImageCount() const noexcept { return GetLayout().ChannelImageCount; }
    int32_t GetImagePixelBytes() const noexcept { return GetLayout().OffsetImagePixelBytes; }
    int32_t GetImageRowBytes() const noexcept { return GetLayout().OffsetImageRowBytes; }
    int32_t GetAlphaPixelBytes() const noexcept { return GetLayout().OffsetAlphaPixelBytes; }
    int32_t GetAlphaRowBytes() const noexcept { return GetLayout().OffsetAlphaRowBytes; }
    int32_t GetBlockWidth() const noexcept { return GetLayout().HorizontalBlockWide; }
    // Start of the current block's data; addresses of the current pixel (null when there is none).
    uint8_t* BlockData() const noexcept { return m_cursor.GetBlockData(); }
    uint8_t* AlphaAddress() const noexcept { return m_cursor.GetAlphaAddress(); }
    uint8_t* ColorAddress() const noexcept { return m_cursor.GetColorAddress(); }
    ZTVOffscreenCursor& GetCursor() noexcept { return m_cursor; }

private:
    ZTVOffscreen* m_image;
    int32_t m_mode = 0;
    int32_t m_open = 0;
    SRect m_openRect{0, 0, 0, 0};
    SRect m_blockRect{0, 0, 0, 0};
    ZTVOffscreenCursor m_cursor;
    std::vector<int32_t> m_discard;
};

} // namespace Zantor
