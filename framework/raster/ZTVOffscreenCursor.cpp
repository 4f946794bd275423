/*
 * Finds the addresses of a pixel's alpha and colour bytes while holding one block of a tiled image
 * at a time. Moving to another block releases the held one and acquires the next; moves inside a
 * block only recompute addresses. For a one-bit image the addresses point into an expanded copy,
 * which is packed back on release, so pixels written there reach the image only then. The write
 * argument must therefore be the same when a block is acquired and when it is released.
 */
#include "framework/raster/ZTVOffscreenCursor.h"

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenBlock.h"

namespace Zantor {

ZTVOffscreenCursor::ZTVOffscreenCursor(const ZTVOffscreen* image) {
    if (!image) {
        ZTVBlockDataLayout::Reset(m_layout);
        ZTVBlockDataLayout::Reset(m_imageLayout);
        return;
    }
    FollowLayout(image->GetLayout());
}

// For a one-bit image the two layouts part: m_layout describes the expanded bytes the addresses
// use, m_imageLayout the packed block in the image.
void ZTVOffscreenCursor::FollowLayout(const ZTVBlockDataLayout& imageLayout) {
    m_imageLayout = imageLayout;
    m_layout = m_imageLayout;
    m_expanding = m_imageLayout.IsBitmap ? 1 : 0;
    // Expansions and the read fallback were made for the old layout.
    m_cache.clear();
    m_fallback.clear();
    if (m_expanding) {
        ZTVBlockDataLayout::Init8Bit(m_layout, m_imageLayout.ChannelOrder);
        m_cache.resize(kCacheSize);
    }
    // The writers' fast form follows the layout the addresses use.
    m_pixelForm = m_layout.ChannelBytes == 1 && m_layout.ChannelImageCount == 4 ? kPixelColor8 : kPixelOther;
}

void ZTVOffscreenCursor::SetAddresses(int32_t dx, int32_t dy) {
    m_alpha = m_blockData + size_t(dy) * size_t(m_layout.OffsetAlphaRowBytes) + size_t(dx) * size_t(m_layout.OffsetAlphaPixelBytes);
    m_color = m_blockData + size_t(m_layout.OffsetImageBlockBytes) + size_t(dy) * size_t(m_layout.OffsetImageRowBytes) +
              size_t(dx) * size_t(m_layout.OffsetImagePixelBytes);
}

// Returns 1 with addresses set, or 0 with null ones, either outside the image or where the block
// has no data. The position is stored in each case, so NextAcross can go on from a point outside.
int32_t ZTVOffscreenCursor::MoveTo(ZTVOffscreen* image, int32_t x, int32_t y, int32_t write) {
    if (!image || x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight()) {
        if (m_blockIndex >= 0) ReleaseBlock(image, write);
        m_blockIndex = -1;
        m_blockData = m_alpha = m_color = nullptr;
        m_x = x;
        m_y = y;
        return 0;
    }
    const int32_t index =
        (x >> m_layout.HorizontalBlockShift) + (y >> m_layout.VerticalBlockShift) * image->GetBlocksAcross();
    if (index != m_blockIndex) {
        if (m_blockIndex >= 0) ReleaseBlock(image, write);
        m_blockIndex = index;
        AcquireBlock(image, write);
    }
    m_x = x;
    m_y = y;
    if (!m_blockData) {
        m_alpha = m_color = nullptr;
        return 0;
    }
    // The mask leaves the offset inside the block, which relies on block sizes being powers of
    // two: with 256, x = 300 gives 44.
    SetAddresses(x & (m_layout.HorizontalBlockWide - 1), y & (m_layout.VerticalBlockWide - 1));
    return 1;
}

// Meant for the step off a block's last column: NextBlock goes to the following index and starts
// at its column 0. At the image's right edge the block is released instead, as the following index
// would belong to the next row of blocks.
void ZTVOffscreenCursor::NextAcross(ZTVOffscreen* image, int32_t write) {
    if (image && m_x + 1 < image->GetWidth()) {
        NextBlock(image, write);
        return;
    }
    ++m_x;
    if (m_blockIndex >= 0) ReleaseBlock(image, write);
    m_blockIndex = -1;
    m_blockData = m_alpha = m_color = nullptr;
}

void ZTVOffscreenCursor::NextBlock(ZTVOffscreen* image, int32_t write) {
    // Nothing held (the cursor stood outside the image, maybe above or below it): the next block in index
    // order need not hold the next pixel, which is found by its position instead.
    if (m_blockIndex < 0) {
        MoveTo(image, m_x + 1, m_y, write);
        return;
    }
    ReleaseBlock(image, write);
    if (image && m_blockIndex + 1 < image->GetBlockCount()) {
        ++m_x;
        ++m_blockIndex;
        AcquireBlock(image, write);
        if (m_blockData) {
            SetAddresses(0, m_y & (m_layout.VerticalBlockWide - 1));
        } else {
            m_alpha = m_color = nullptr;
        }
        return;
    }
    m_blockIndex = -1;
    m_blockData = m_alpha = m_color = nullptr;
}

// Compares the block parts of the old and new position. With blocks 256 wide and the cursor at x =
// 260, 511 is accepted and 512 refused. On 0 nothing has changed, and the caller has to use
// MoveTo.
int32_t ZTVOffscreenCursor::MoveInBlock(int32_t x, int32_t y) {
    if (!m_blockData || m_x < 0 || m_y < 0 || x < 0 || y < 0 || x >= m_imageWidth || y >= m_imageHeight) return 0;
    const int32_t xMask = ~(m_layout.HorizontalBlockWide - 1), yMask = ~(m_layout.VerticalBlockWide - 1);
    if ((x & xMask) != (m_x & xMask) || (y & yMask) != (m_y & yMask)) return 0;
    m_x = x;
    m_y = y;
    SetAddresses(x & ~xMask, y & ~yMask);
    return 1;
}

void ZTVOffscreenCursor::AcquireBlock(ZTVOffscreen* image, int32_t write) {
    // The image's layout may have changed since the last block; caches and address strides must
    // match it before any data is fetched.
    if (!(image->GetLayout() == m_imageLayout)) FollowLayout(image->GetLayout());
    m_imageWidth = image->GetWidth();
    m_imageHeight = image->GetHeight();
    m_blockData =
        image->GetBlockData(m_blockIndex, write != 0, m_fallback.empty() ? nullptr : m_fallback.data(), m_held);
    // The read fallback (an absent block's initial colour) is made the first time a block turns out
    // absent, not for every cursor that reads.
    if (!m_blockData && !write && m_fallback.empty() &&
        (image->IsBlockCompressed(m_blockIndex) || image->GetInitColor().DoInitialize)) {
        m_fallback.resize(size_t(ZTVBlockDataLayout::BlockBytes(m_imageLayout)));
        m_blockData = image->GetBlockData(m_blockIndex, false, m_fallback.data(), m_held);
    }
    if (!m_expanding) return;
    // m_packed keeps the image's own data, since m_blockData is about to point to the expansion.
    m_packed = m_blockData;
    if (!m_packed) return;
    // A write starts from the packed block as it is now: an expansion kept from an earlier read may be
    // older than another writer's changes, which packing it back would undo.
    if (write) CacheInvalidate(m_blockIndex);
    bool isNew = false;
    m_blockData = CacheLookup(m_blockIndex, isNew);
    if (isNew)
        ExpandBitmapBlock(m_blockData, m_layout.OffsetImageBlockBytes, m_packed, m_imageLayout.ChannelOrder,
                          m_imageLayout.OffsetImageBlockBytes, m_imageLayout.HorizontalBlockWide,
                          m_imageLayout.VerticalBlockWide);
}

// Packing back has to come before the image gets its data back, because m_packed points into it.
void ZTVOffscreenCursor::ReleaseBlock(ZTVOffscreen* image, int32_t write) {
    if (m_blockIndex >= 0 && (m_blockData || m_packed)) {
        if (m_expanding) {
            if (write && m_packed && m_blockData)
                PackBitmapBlock(m_packed, m_imageLayout.OffsetImageBlockBytes, m_blockData, m_layout.ChannelOrder,
                                m_layout.OffsetImageBlockBytes, m_layout.HorizontalBlockWide, m_layout.VerticalBlockWide);
            // An expansion kept past the release would show pixels from before another accessor's write.
            CacheInvalidate(m_blockIndex);
        }
        // The fallback buffer belongs to the cursor, so it is not returned to the image. For a
        // one-bit image the pointer to compare is m_packed, as m_blockData points into the cache.
        const bool fromFallback = !m_fallback.empty() && (m_expanding ? m_packed : m_blockData) == m_fallback.data();
        if (image && !fromFallback) image->ReleaseBlockData(m_blockIndex, write != 0, m_held);
    }
    m_blockData = m_alpha = m_color = m_packed = nullptr;
}

// Returns the buffer kept for a block, or assigns one and sets isNew. A reused buffer still holds
// old pixels, so on isNew the caller must expand over it.
uint8_t* ZTVOffscreenCursor::CacheLookup(int32_t index, bool& isNew) {
    for (CacheEntry& e : m_cache)
        if (e.index == index) {
            isNew = false;
            return e.buffer.data();
        }
    isNew = true;
    CacheEntry* entry = nullptr;
    for (CacheEntry& e : m_cache)
        if (e.index < 0) {
            entry = &e;
            break;
        }
    if (!entry) {
        // With no free entry the front one is reused and moved to the back: blocks 5, 6, 7 become
        // 6, 7 and the new one.
        CacheEntry first = std::move(m_cache.front());
        for (size_t i = 1; i < m_cache.size(); ++i) m_cache[i - 1] = std::move(m_cache[i]);
        m_cache.back() = std::move(first);
        entry = &m_cache.back();
    }
    const size_t size = size_t(ZTVBlockDataLayout::BlockBytes(m_layout));
    if (entry->buffer.size() != size) entry->buffer.assign(size, 0);
    entry->index = index;
    return entry->buffer.data();
}

void ZTVOffscreenCursor::CacheInvalidate(int32_t index) {
    for (CacheEntry& e : m_cache)
        if (e.index == index) e.index = -1;
}

} // namespace Zantor
