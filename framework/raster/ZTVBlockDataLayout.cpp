/*
 * Derives the sizes and offsets of a block from a channel order code and a bit depth, rounding
 * bits up to whole bytes, and adds up the two planes for BlockBytes.
 */
#include "framework/raster/ZTVBlockDataLayout.h"

namespace Zantor {

void ZTVBlockDataLayout::Reset(ZTVBlockDataLayout& layout) { layout = ZTVBlockDataLayout(); }

void ZTVBlockDataLayout::Init(ZTVBlockDataLayout& layout, int32_t channelOrder, int32_t bits) {
    const int32_t kind = channelOrder & 0x70;
    const int32_t colours = kind == 0x10 ? 1 : (kind == 0x20 || kind == 0x40) ? 4 : 0;
    layout = ZTVBlockDataLayout();
    layout.ChannelOrder = channelOrder | 1;
    layout.ChannelBytes = (bits + 7) / 8;
    layout.PixelBytes = (bits * (colours + 1) + 7) / 8;
    layout.OffsetAlphaPixelBytes = (bits + 7) / 8;
    // 8 bits with order 33 give an alpha row of 256 bytes, a colour row of 1024 and a colour plane
    // starting at byte 65536; 1 bit gives alpha rows of 32 bytes.
    layout.OffsetAlphaRowBytes = (bits * 256 + 7) / 8;
    if (colours) {
        layout.ChannelImageCount = colours;
        layout.OffsetImagePixelBytes = (bits * colours + 7) / 8;
        layout.OffsetImageRowBytes = (bits * colours * 256 + 7) / 8;
        layout.OffsetImageBlockBytes = 256 * layout.OffsetAlphaRowBytes;
        layout.OffsetImageBlock = 65536;
    }
    layout.IsBitmap = bits == 1 ? 1 : 0;
}

int32_t ZTVBlockDataLayout::BlockBytes(const ZTVBlockDataLayout& layout) {
    return (layout.ChannelOrder == 1 ? 0 : layout.VerticalBlockWide * layout.OffsetImageRowBytes) +
           layout.VerticalBlockWide * layout.OffsetAlphaRowBytes;
}

} // namespace Zantor
