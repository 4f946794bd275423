/*
 * Makes, hands out and destroys cursor records, either around a shared system cursor or around one
 * built from an image. An image cursor starts as a fully transparent colour bitmap and mask of the
 * system's cursor size; CopyPixels then fills in the visible pixels, and Windows builds the cursor
 * from the two bitmaps. The owned flag set on that path tells DestroyCursorRecord which handles it
 * may destroy. System beeps are played here as well.
 */
#include "framework/platform/CursorsWin.h"

#include <cstring>
#include <exception>
#include <vector>

#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "win32compat/user/Beep.h"
#include "win32compat/user/Icons.h"

namespace Zantor::Legacy {

namespace {

// The one list of known kinds: IsSystemCursorKind and CreateSystemCursor both rest on it. Numbers
// outside it, such as 6 to 9, give null.
LPCWSTR SystemCursorOf(int32_t kind) noexcept {
    switch (kind) {
    case 1: return IDC_ARROW;
    case 2: return IDC_IBEAM;
    case 3: return IDC_CROSS;
    case 4: return IDC_WAIT;
    case 5: return IDC_NO;
    case 10: return IDC_SIZENS;
    case 11: return IDC_SIZEWE;
    case 12: return IDC_SIZENWSE;
    case 13: return IDC_SIZENESW;
    case 14: return IDC_SIZEALL;
    default: return nullptr;
    }
}

} // namespace

bool IsSystemCursorKind(int32_t kind) noexcept { return SystemCursorOf(kind) != nullptr; }

SLegacyCursor* CreateSystemCursor(int32_t kind) {
    LPCWSTR id = SystemCursorOf(kind);
    if (!id) return nullptr;
    auto* cursor = new SLegacyCursor;
    // A cursor loaded from the system is shared and must not be destroyed, so owned is not set on
    // this path.
    cursor->handle = LoadCursorW(nullptr, id);
    return cursor;
}

namespace {

// The most significant byte of a little-endian channel value.
uint8_t TopByte(const uint8_t* channel, int32_t channelBytes) {
    // A 16-bit value 0x80FF is stored as FF 80 and gives 0x80. Channel sizes other than 1, 2 and 4
    // give 0, which for alpha means transparent.
    switch (channelBytes) {
    case 1: return channel[0];
    case 2: return channel[1];
    case 4: return channel[3];
    default: return 0;
    }
}

// Narrows [low, high) around its centre to at most size.
void Narrow(int32_t& low, int32_t& high, int32_t size) {
    // A span that already fits is left alone. For 0 to 100 and size 32, low becomes (0 + 100 - 32)
    // / 2 = 34 and high 66.
    if (high - low <= size) return;
    low = (low + high - size) / 2;
    high = low + size;
}

// Copies the opaque pixels of the rectangle into the cursor bitmap and clears their mask bits.
void CopyPixels(ZTVOffscreen* image, const SRect& rect, int32_t width, int32_t height, uint8_t* bgra,
                std::vector<uint8_t>& mask, size_t maskRowBytes) {
    ZTVOffscreenAccessor accessor(image);
    // When the lock fails nothing is copied, and the cursor stays fully transparent.
    if (!accessor.Lock(0, rect)) return;
    const int32_t channelBytes = accessor.GetChannelBytes();
    ZTVBlockGetter blocks(accessor, 1);
    SRect piece{};
    while (blocks.NextBlock(piece)) {
        for (int32_t y = piece.top; y < piece.bottom; ++y) {
            for (int32_t x = piece.left; x < piece.right; ++x) {
                // Selects the pixel as well as testing it: ColorAddress and AlphaAddress below
                // take no coordinates.
                if (!accessor.PixelAddress(x, y)) continue;
                const int32_t cx = x - rect.left, cy = y - rect.top;
                // Both writes below index by cx and cy without a further check, so this test keeps
                // them inside the bitmap and the mask.
                if (cx < 0 || cy < 0 || cx >= width || cy >= height) continue;
                const uint8_t* color = accessor.ColorAddress();
                const uint8_t* alphaPlane = accessor.AlphaAddress();
                const uint8_t alpha = alphaPlane ? TopByte(alphaPlane, channelBytes) : 255;
                // A skipped pixel keeps colour 0 and mask bit 1, the pair that leaves the screen
                // unchanged. An image without an alpha plane counts as opaque.
                if (alpha == 0 || !color) continue;
                uint8_t* out = bgra + (size_t(cy) * size_t(width) + size_t(cx)) * 4;
                // The bitmap stores blue, green, red, alpha in this byte order; the image's three
                // colour channels are taken in the order they lie in memory.
                out[0] = TopByte(color, channelBytes);
                out[1] = TopByte(color + channelBytes, channelBytes);
                out[2] = TopByte(color + 2 * channelBytes, channelBytes);
                out[3] = alpha;
                // The leftmost pixel is the highest bit. For cx = 10 the byte is 1 and the bit
                // 0x80 >> 2 = 0x20, so the byte is combined with 0xDF.
                mask[size_t(cy) * maskRowBytes + size_t(cx) / 8] &= uint8_t(~(0x80u >> (cx % 8)));
            }
        }
    }
    accessor.Unlock();
}

} // namespace

// Null comes back only when an exception was caught. When a Windows call fails without one, the
// caller gets a record whose handle was not filled with a cursor.
SLegacyCursor* CreateImageCursor(const std::shared_ptr<ZTVOffscreen>& image, const SRect& source, const SPoint& hotSpot) {
    auto* cursor = new SLegacyCursor;
    cursor->owned = 1;
    HBITMAP color = nullptr;
    HBITMAP maskBitmap = nullptr;
    try {
        const int32_t width = GetSystemMetrics(SM_CXCURSOR);
        const int32_t height = GetSystemMetrics(SM_CYCURSOR);
        SRect rect = source;
        Narrow(rect.left, rect.right, width);
        Narrow(rect.top, rect.bottom, height);

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the bitmap top-down, so row 0 is the first in memory, as
        // CopyPixels assumes.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (color && bits) {
            std::memset(bits, 0, size_t(width) * size_t(height) * 4);
            // Monochrome bitmap rows are padded to 16 bits.
            const size_t maskRowBytes = (size_t(width) + 15) / 16 * 2;
            // Set bits mean transparent, so the mask starts all ones. A width of 40 takes (40 +
            // 15) / 16 * 2 = 6 bytes a row, not 5.
            std::vector<uint8_t> mask(maskRowBytes * size_t(height), 0xFF);
            if (image) CopyPixels(image.get(), rect, width, height, static_cast<uint8_t*>(bits), mask, maskRowBytes);
            maskBitmap = CreateBitmap(width, height, 1, 1, mask.data());
            if (maskBitmap) {
                ICONINFO icon{};
                icon.fIcon = FALSE;
                // The hot spot is given in image coordinates and has to follow the narrowing: with
                // the left edge moved to 34, a hot spot at 50 becomes 16.
                icon.xHotspot = DWORD(hotSpot.x - rect.left);
                icon.yHotspot = DWORD(hotSpot.y - rect.top);
                icon.hbmMask = maskBitmap;
                icon.hbmColor = color;
                cursor->handle = CreateIconIndirect(&icon);
            }
        }
    } catch (...) {
        if (maskBitmap) DeleteObject(maskBitmap);
        if (color) DeleteObject(color);
        delete cursor;
        return nullptr;
    }
    // CreateIconIndirect copies both bitmaps, so they are released here whether or not a cursor
    // came of them.
    if (maskBitmap) DeleteObject(maskBitmap);
    if (color) DeleteObject(color);
    return cursor;
}

HCURSOR GetCursorHandle(const SLegacyCursor* cursor) noexcept { return cursor ? cursor->handle : nullptr; }

void DestroyCursorRecord(SLegacyCursor* cursor) {
    if (!cursor) return;
    // Only cursors built by CreateImageCursor are destroyed; a system cursor's record goes alone.
    if (cursor->owned && cursor->handle) DestroyCursor(cursor->handle);
    delete cursor;
}

void Beep(int32_t kind) {
    switch (kind) {
    case 1: MessageBeep(MB_ICONINFORMATION); break;
    case 2: MessageBeep(MB_ICONWARNING); break;
    // This value asks for the plain beep instead of a sound from the user's scheme. Kinds other
    // than 1 to 3 stay silent.
    case 3: MessageBeep(0xFFFFFFFF); break;
    default: break;
    }
}

} // namespace Zantor::Legacy
