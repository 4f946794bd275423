#pragma once
// How the pixels of one 256 x 256 block lie in memory: the alpha plane first, then the colour plane.
#include <cstdint>

namespace Zantor {

struct ZTVBlockDataLayout {
    int32_t ChannelOrder = 1;  // 1 alpha, 17 gray + alpha, 33 colour + alpha, 65 four inks + alpha
    int32_t ChannelBytes = 1;
    int32_t ChannelImageCount = 0;
    int32_t PixelBytes = 1;
    int32_t OffsetImageBlockBytes = 0;  // the alpha plane's size; 0 without colour plane
    int32_t OffsetImagePixelBytes = 0;
    int32_t OffsetImageRowBytes = 0;
    int32_t OffsetAlphaPixelBytes = 0;
    int32_t OffsetAlphaRowBytes = 0;
    int32_t OffsetImageBlock = 0;  // the colour plane's offset in pixels
    int32_t HorizontalBlockWide = 256;
    int32_t VerticalBlockWide = 256;
    int32_t HorizontalBlockShift = 8;
    int32_t VerticalBlockShift = 8;
    int32_t IsBitmap = 0;  // one bit per channel; kept in memory only

    static constexpr int32_t kMaxBlockBytes = 1310720;  // four colour channels and alpha of 4 bytes each

    static void Reset(ZTVBlockDataLayout& layout);
    // Every field from the code (stored OR 1) and the bits per channel (1, 8, 16 or 32).
    static void Init(ZTVBlockDataLayout& layout, int32_t channelOrder, int32_t bits);
    static void Init1Bit(ZTVBlockDataLayout& layout, int32_t channelOrder) { Init(layout, channelOrder, 1); }
    static void Init8Bit(ZTVBlockDataLayout& layout, int32_t channelOrder) { Init(layout, channelOrder, 8); }
    static int32_t BlockBytes(const ZTVBlockDataLayout& layout);

    friend bool operator==(const ZTVBlockDataLayout&, const ZTVBlockDataLayout&) = default;
};

} // namespace Zantor
