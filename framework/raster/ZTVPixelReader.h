#pragma once
// Random reads of a tiled image's pixels through an accessor's cursor, one block held at a time: the
// block's plane starts are kept, so pixels of the held block cost no cursor call.
#include <cstdint>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"

namespace Zantor {

class ZTVPixelReader {
public:
    explicit ZTVPixelReader(ZTVOffscreenAccessor& accessor)
        : m_accessor(accessor), m_layout(accessor.GetLayout()), m_image(accessor.GetImage()),
          m_width(m_image ? m_image->GetWidth() : 0), m_height(m_image ? m_image->GetHeight() : 0),
          m_across(m_image ? m_image->GetBlocksAcross() : 0) {}

    // The pixel's alpha and colour addresses; false when it has no data (outside the image or the
    // accessor's open blocks, or in a block without data).
    bool At(int32_t x, int32_t y, const uint8_t*& alpha, const uint8_t*& color) {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
        const int32_t index = (y >> 8) * m_across + (x >> 8);
        if (index != m_index) {
            m_index = index;
            m_alpha = m_color = nullptr;
            if (m_accessor.PixelAddress(x & ~255, y & ~255)) {
                m_alpha = m_accessor.AlphaAddress();
                m_color = m_accessor.ColorAddress();
            }
        }
        if (!m_alpha) return false;
        alpha = m_alpha + (y & 255) * m_layout.OffsetAlphaRowBytes + (x & 255) * m_layout.OffsetAlphaPixelBytes;
        color = m_color + (y & 255) * m_layout.OffsetImageRowBytes + (x & 255) * m_layout.OffsetImagePixelBytes;
        return true;
    }
    int32_t Width() const noexcept { return m_width; }
    int32_t Height() const noexcept { return m_height; }
    const ZTVBlockDataLayout& Layout() const noexcept { return m_layout; }

private:
    ZTVOffscreenAccessor& m_accessor;
    ZTVBlockDataLayout m_layout;
    ZTVOffscreen* m_image;
    int32_t m_width, m_height, m_across;
    int32_t m_index = -1;
    const uint8_t* m_alpha = nullptr;
    const uint8_t* m_color = nullptr;
};

// The colour channels the filtering kernels compute: blue, green, red of the four-channel colour
// layout, else every channel of the colour plane.
inline int32_t ComputedColorChannels(const ZTVBlockDataLayout& l) {
    return (l.ChannelOrder & 0x20) ? 3 : l.ChannelImageCount;
}

inline uint32_t FullChannel(int32_t bytes) { return bytes == 1 ? 0xFFu : bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

} // namespace Zantor
