/*
 * Brings a window's back buffer to the screen. Present is the entry: it clips out visible board
 * children, then either copies the changed rectangle block by block to the notification's device
 * context or, for a layered window, passes the whole image to PresentLayered. Both paths lock the
 * image through an accessor and walk its blocks, calling PixelAddress for a block before reading
 * the plane addresses. The record's backBufferValid flag carries over from one call to the next
 * and decides whether clipping applies.
 */
#include "framework/platform/PresentWin.h"

#include <memory>
#include <vector>

#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor::Legacy {
namespace {

SPlatformWindow* RecordOf(const SPlatformNotification* n) {
    return n ? static_cast<SPlatformWindow*>(n->object) : nullptr;
}

// The client area less every visible board child.
std::unique_ptr<ZTRgn> BoardClip(const SPlatformWindow& record) {
    auto region = std::make_unique<ZTRgn>();
    RECT client;
    GetClientRect(record.handle, &client);
    region->SetRect(client);
    for (const auto& board : record.boards) {
        HWND child = GetDlgItem(record.handle, board.first);
        if (!child || !IsWindowVisible(child)) continue;
        RECT r;
        GetWindowRect(child, &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(record.handle, &a);
        ScreenToClient(record.handle, &b);
        region->Subtract(RECT{a.x, a.y, b.x, b.y});
    }
    return region;
}

BITMAPINFO BlockHeader(const ZTVOffscreen& image) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.GetLayout().HorizontalBlockWide;
    // A negative height marks the rows as running from top to bottom.
    info.bmiHeader.biHeight = -image.GetLayout().VerticalBlockWide;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// 8-bit colour planes are handed over as they lie: four bytes a pixel, one block row after another.
void PresentBlocks8(HDC dc, ZTVOffscreenAccessor& accessor, const SRect& rect, BITMAPINFO& info) {
    ZTVBlockGetter getter(accessor, rect, 0);
    SRect block;
    while (getter.NextBlock(block)) {
        SRect part = block;
        if (!part.Intersect(rect)) continue;
        // The address is taken at the block's left edge so that the rows match the header's width,
        // and the offset goes in as source x. The mask needs a block width that is a power of two:
        // with 256, a left edge of 300 gives 256 and a source x of 44.
        const int32_t blockLeft = block.left & ~(accessor.GetBlockWidth() - 1);
        if (!accessor.PixelAddress(blockLeft, part.top)) continue;
        const int32_t width = part.right - part.left, height = part.bottom - part.top;
        // The address already points at the part's first row, so the header describes just the
        // part's rows.
        info.bmiHeader.biHeight = -height;
        StretchDIBits(dc, part.left, part.top, width, height, part.left - blockLeft, 0, width, height,
                      accessor.ColorAddress(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
}

// Deeper channels: the top byte of blue, green and red, opaque, through one block-sized buffer.
void PresentBlocksDeep(HDC dc, ZTVOffscreenAccessor& accessor, const SRect& rect, const BITMAPINFO& info) {
    const int32_t channelBytes = accessor.GetChannelBytes();
    const int32_t pixelBytes = accessor.GetImagePixelBytes(), rowBytes = accessor.GetImageRowBytes();
    const int32_t stride = info.bmiHeader.biWidth;
    // The buffer has the size of a full block, so one header fits every piece. The header's height
    // is negative and is turned round for the count.
    std::vector<uint32_t> scratch(size_t(stride) * size_t(-info.bmiHeader.biHeight));
    ZTVBlockGetter getter(accessor, rect, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        if (!accessor.PixelAddress(piece.left, piece.top)) continue;
        const uint8_t* plane = accessor.ColorAddress();
        const int32_t width = piece.right - piece.left, height = piece.bottom - piece.top;
        // Channels are stored low byte first, so the top byte is the last. With two bytes a
        // channel, blue, green and red come from bytes 1, 3 and 5.
        const int32_t high = channelBytes - 1;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* p = plane + ptrdiff_t(y) * rowBytes;
            uint32_t* out = &scratch[size_t(y) * size_t(stride)];
            for (int32_t x = 0; x < width; ++x, p += pixelBytes)
                out[x] = 0xFF000000u | uint32_t(p[2 * channelBytes + high]) << 16 |
                         uint32_t(p[channelBytes + high]) << 8 | p[high];
        }
        StretchDIBits(dc, piece.left, piece.top, width, height, 0, 0, width, height, scratch.data(), &info,
                      DIB_RGB_COLORS, SRCCOPY);
    }
}

} // namespace

ZTRgn::~ZTRgn() {
    if (m_region) DeleteObject(m_region);
}

void ZTRgn::SetRect(const RECT& rect) {
    HRGN old = m_region;
    m_region = CreateRectRgnIndirect(&rect);
    if (old) DeleteObject(old);
}

void ZTRgn::Subtract(const RECT& rect) {
    if (IsRectEmpty(&rect) || !m_region) return;
    // CombineRgn needs a destination region that already exists, so an empty one is made for it.
    // The old region and the cut are deleted once combined, and the object goes on owning a single
    // region.
    HRGN next = CreateRectRgn(0, 0, 0, 0);
    HRGN cut = CreateRectRgnIndirect(&rect);
    CombineRgn(next, m_region, cut, RGN_DIFF);
    DeleteObject(m_region);
    DeleteObject(cut);
    m_region = next;
}

ZTClipRgn::ZTClipRgn(HDC dc, HRGN region) : m_dc(dc) {
    if (m_dc && region) SelectClipRgn(m_dc, region);
}

// Removes the clip altogether; a region selected earlier is not put back.
ZTClipRgn::~ZTClipRgn() {
    if (m_dc) SelectClipRgn(m_dc, nullptr);
}

void Present(SPlatformNotification* notification, ZTVOffscreen* backBuffer, const SRect& rect) {
    SPlatformWindow* record = RecordOf(notification);
    if (!record || !record->handle) return;
    // The first presentation is never clipped, so board children start over a drawn background.
    std::unique_ptr<ZTRgn> region;
    if (record->boardCount > 0 && record->backBufferValid) region = BoardClip(*record);
    record->backBufferValid = 1;
    HDC dc = notification->dc;
    // Without a region the device context is passed as null too, so neither constructor nor
    // destructor changes its clip.
    ZTClipRgn clip(region ? dc : nullptr, region ? region->Get() : nullptr);
    if (!backBuffer) return;

    // The layered path ignores rect and sends the full back buffer.
    if ((record->styleFlags & kWindowLayered) && notification->Word(0) == 1) {
        PresentLayered(SSize{backBuffer->GetWidth(), backBuffer->GetHeight()}, backBuffer, notification, SPoint{0, 0});
        return;
    }
    ZTVOffscreenAccessor accessor(backBuffer);
    if (!accessor.Lock(0, rect)) return;
    // Only colour planes of four channels can be handed over as 32-bit pixels.
    if (accessor.GetChannelImageCount() != 4) return;
    BITMAPINFO info = BlockHeader(*backBuffer);
    if (accessor.GetChannelBytes() == 1)
        PresentBlocks8(dc, accessor, rect, info);
    else
        PresentBlocksDeep(dc, accessor, rect, info);
}

void PresentLayered(const SSize& size, ZTVOffscreen* image, SPlatformNotification* notification, const SPoint& origin) {
    SPlatformWindow* record = RecordOf(notification);
    if (!record || !record->handle || !image) return;
    ZTVOffscreenAccessor accessor(image);
    if (!accessor.Lock(0, SRect{origin.x, origin.y, origin.x + size.width, origin.y + size.height})) return;

    BITMAPV5HEADER v5{};
    v5.bV5Size = sizeof v5;
    v5.bV5Width = size.width;
    v5.bV5Height = -size.height;
    v5.bV5Planes = 1;
    v5.bV5BitCount = 32;
    v5.bV5Compression = BI_BITFIELDS;
    v5.bV5RedMask = 0x00FF0000;
    v5.bV5GreenMask = 0x0000FF00;
    v5.bV5BlueMask = 0x000000FF;
    v5.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&v5), DIB_RGB_COLORS, &bits, nullptr, 0);
    // A section that could not be made has nothing to show.
    if (!section || !bits) return;

    if (accessor.GetChannelBytes() == 1 && accessor.GetChannelImageCount() == 4) {
        auto* out = static_cast<uint32_t*>(bits);
        const int32_t alphaBytes = accessor.GetAlphaPixelBytes(), alphaRow = accessor.GetAlphaRowBytes();
        const int32_t pixelBytes = accessor.GetImagePixelBytes(), rowBytes = accessor.GetImageRowBytes();
        ZTVBlockGetter getter(accessor, 1);
        SRect piece;
        while (getter.NextBlock(piece)) {
            if (!accessor.PixelAddress(piece.left, piece.top)) continue;
            const uint8_t* alphaPlane = accessor.AlphaAddress();
            const uint8_t* colorPlane = accessor.ColorAddress();
            for (int32_t y = piece.top; y < piece.bottom; ++y) {
                const uint8_t* a = alphaPlane + ptrdiff_t(y - piece.top) * alphaRow;
                const uint8_t* c = colorPlane + ptrdiff_t(y - piece.top) * rowBytes;
                // The row pointer is shifted so that image coordinates can index it. With origin
                // (10, 20) and width 100, pixel (10, 21) lands at 100 - 10 + 10 = 100, the first
                // pixel of the second row.
                uint32_t* row = out + ptrdiff_t(y - origin.y) * size.width - origin.x;
                for (int32_t x = piece.left; x < piece.right; ++x, a += alphaBytes, c += pixelBytes) {
                    const uint32_t alpha = *a;
                    // AC_SRC_ALPHA expects colours already multiplied by alpha: 200 at alpha 128
                    // becomes 200 * 128 / 255 = 100.
                    row[x] = alpha << 24 | (c[2] * alpha / 255) << 16 | (c[1] * alpha / 255) << 8 | (c[0] * alpha / 255);
                }
            }
        }
    }

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(memory, section);
    RECT window;
    GetWindowRect(record->handle, &window);
    // The window's present position and size are passed back, so the update changes its picture
    // without moving it.
    POINT position{window.left, window.top}, source{0, 0};
    SIZE extent{window.right - window.left, window.bottom - window.top};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(record->handle, screen, &position, &extent, memory, &source, 0, &blend, ULW_ALPHA);
    // The section must leave the memory context before it is deleted, as GDI does not delete a
    // bitmap that is still selected.
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DeleteObject(section);
}

} // namespace Zantor::Legacy
