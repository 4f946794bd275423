#pragma once
// The pixel walker inside every accessor: holds one block of an image locked at a time and the addresses
// of the current pixel's alpha and colour in it, so that a row is walked by pointer additions. One-bit
// images are worked on as one byte a channel (0 or 255) in a small cache of expanded blocks, packed back
// when a written block is left. The layout is taken from the image with each block, so a cursor kept
// while its image is laid out again follows the new layout from the next block it takes.
#include <cstdint>
#include <vector>

#include "framework/raster/ZTVBlockDataLayout.h"
#include "framework/raster/ZTVOffscreenBlock.h"

namespace Zantor {

class ZTVOffscreen;

class ZTVOffscreenCursor {
public:
    static constexpr int32_t kCacheSize = 4;

    explicit ZTVOffscreenCursor(const ZTVOffscreen* image);
    // Does not unlock a held block: the owner moves the cursor to (-1, -1) first.
    virtual ~ZTVOffscreenCursor() = default;
    ZTVOffscreenCursor(const ZTVOffscreenCursor&) = delete;
    ZTVOffscreenCursor& operator=(const ZTVOffscreenCursor&) = delete;

    // How the writers may treat a pixel: kPixelColor8 is one byte a channel with four colour values (blue,
    // green, red and a fourth) behind the alpha plane, written without asking the layout again; decided
    // with the layout when a block is taken.
    static constexpr int32_t kPixelOther = 0;
    static constexpr int32_t kPixelColor8 = 1;

    // 1 when the pixel has data addresses.
    int32_t MoveTo(ZTVOffscreen* image, int32_t x, int32_t y, int32_t write);
    // Inside a block the next pixel is two pointer steps; the block's last pixel goes on in NextAcross.
    void NextPixel(ZTVOffscreen* image, int32_t write) {
        if (((m_x + 1) & (m_layout.HorizontalBlockWide - 1)) != 0) {
            ++m_x;
            if (m_blockData) {
                m_alpha += m_layout.OffsetAlphaPixelBytes;
                m_color += m_layout.OffsetImagePixelBytes;
            }
            return;
        }
        NextAcross(image, write);
    }
    void NextBlock(ZTVOffscreen* image, int32_t write);
    // Moves to another pixel of the held block without touching the image; 0 (and no move) when the pixel
    // lies outside that block or outside the image.
    int32_t MoveInBlock(int32_t x, int32_t y);
    // The pixels from the current one to the held block's right edge or the image's, the current one
    // included; 0 while no block is held.
    int32_t GetRunLength() const noexcept {
        if (m_blockIndex < 0 || m_x < 0) return 0;
        const int32_t end = (m_x | (m_layout.HorizontalBlockWide - 1)) + 1;
        return (end < m_imageWidth ? end : m_imageWidth) - m_x;
    }
    // Moves n pixels right inside the run (n below GetRunLength()).
    void StepInRun(int32_t n) noexcept {
        m_x += n;
        if (m_blockData) {
            m_alpha += size_t(n) * size_t(m_layout.OffsetAlphaPixelBytes);
            m_color += size_t(n) * size_t(m_layout.OffsetImagePixelBytes);
        }
    }

    // The layout the addresses follow (one byte a channel for one-bit images).
    const ZTVBlockDataLayout& GetLayout() const noexcept { return m_layout; }
    const ZTVBlockDataLayout& GetImageLayout() const noexcept { return m_imageLayout; }
    int32_t GetX() const noexcept { return m_x; }
    int32_t GetY() const noexcept { return m_y; }
    int32_t GetBlockIndex() const noexcept { return m_blockIndex; }
    uint8_t* GetBlockData() const noexcept { return m_blockData; }
    uint8_t* GetAlphaAddress() const noexcept { return m_alpha; }
    uint8_t* GetColorAddress() const noexcept { return m_color; }
    int32_t GetPixelForm() const noexcept { return m_pixelForm; }

private:
    void NextAcross(ZTVOffscreen* image, int32_t write);
    void AcquireBlock(ZTVOffscreen* image, int32_t write);
    void ReleaseBlock(ZTVOffscreen* image, int32_t write);
    void SetAddresses(int32_t dx, int32_t dy);
    // Takes the image's layout when it is not the one followed so far (no block held).
    void FollowLayout(const ZTVBlockDataLayout& imageLayout);
    // The cached expansion buffer of a block; isNew when it still has to be filled.
    uint8_t* CacheLookup(int32_t index, bool& isNew);
    void CacheInvalidate(int32_t index);

    struct CacheEntry {
        std::vector<uint8_t> buffer;
        int32_t index = -1;
    };

    // The two addresses apart: stored side by side, the compiler steps both with one wide store that the
    // next pixel's narrow loads cannot be forwarded from.
    uint8_t* m_alpha = nullptr;
    int32_t m_x = -1, m_y = -1;
    uint8_t* m_color = nullptr;
    int32_t m_blockIndex = -1;
    uint8_t* m_blockData = nullptr;
    std::vector<uint8_t> m_fallback;
    ZTVBlockDataLayout m_layout;
    int32_t m_pixelForm = kPixelOther;
    int32_t m_expanding = 0;
    ZTVBlockDataLayout m_imageLayout;
    uint8_t* m_packed = nullptr;
    // The block state this cursor locked.
    ZTVOffscreenBlock::Hold m_held;
    std::vector<CacheEntry> m_cache;
    // Size of the image whose block is held.
    int32_t m_imageWidth = 0, m_imageHeight = 0;
};

} // namespace Zantor
