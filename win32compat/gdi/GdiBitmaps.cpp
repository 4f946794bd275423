// GDI objects and memory contexts, DIB sections, block transfers and layered window content.
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "win32compat/gdi/GdiObjects.h"
#include "win32compat/gdi/FontObjects.h"
#include "win32compat/gdi/GdiText.h"
#include "win32compat/user/Presenter.h"
#include "win32compat/gdi/StockObjects.h"

namespace w32c {
namespace {

// Keeps GDI objects in a process-wide handle table and moves pixels between bitmaps, memory
// contexts and windows. DrawOn and ReadFrom resolve a context to a DrawTarget (canvas, origin and
// clip rectangles), and the transfer functions work on that without knowing what lies behind it.
// BitBlt with SRCCOPY and UpdateLayeredWindow first read their source into a private BGRA block;
// StretchDIBits wraps the caller's bits in a Canvas instead. CopyPixels then does the transfer and
// chooses a path by pixel format. The table's mutex guards the handle map, not the contents of the
// objects. SelectObject and DeleteDC keep each bitmap's selected count, which DeleteObject
// consults before it lets a bitmap go.
struct ObjectTable {
    std::mutex lock;
    // Each entry holds one shared reference; lookups hand out further ones, so an object outlives
    // its entry while somebody still uses it.
    std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
    // Kept below 32 bits, where code that stores a handle in a word still finds it.
    uintptr_t next = 0x10000010;
};

// The table is allocated once and never destroyed, so destructors of static objects can still
// reach it at process exit.
ObjectTable& Objects() {
    static auto* t = new ObjectTable;
    return *t;
}

// The 1 x 1 bitmap every memory context starts with; never deleted.
HGDIOBJ StockBitmap() {
    static HGDIOBJ h = NewGdiObject(std::make_shared<Bitmap>(1, 1, true, PixelFormat{}));
    return h;
}

// Rows are padded to whole 32-bit words. Five 24-bit pixels are 120 bits, which round up to 4
// words or 16 bytes; 33 one-bit pixels take 2 words or 8 bytes.
ptrdiff_t RowBytes(int width, const PixelFormat& f) {
    const ptrdiff_t bits = f.mono ? 1 : ptrdiff_t(f.bytes) * 8;
    return ((ptrdiff_t(width) * bits + 31) / 32) * 4;
}

// The channel's byte position for a one-byte-wide mask, -1 for no mask, -2 for a mask GDI cannot take.
int MaskByte(DWORD mask) {
    switch (mask) {
    case 0: return -1;
    case 0x000000FF: return 0;
    case 0x0000FF00: return 1;
    case 0x00FF0000: return 2;
    case 0xFF000000: return 3;
    default: return -2;
    }
}

struct DibInfo {
    int width = 0;
    int height = 0;
    bool topDown = false;
    PixelFormat format;
};

bool ParseDib(const BITMAPINFO* info, DibInfo& out) {
    if (!info) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // INT32_MIN is refused because its negation below would overflow an int.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    out.width = h.biWidth;
    out.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    out.topDown = h.biHeight < 0;
    if (h.biCompression == BI_RGB) {
        if (h.biBitCount == 1) {
            // Two palette entries right after the header.
            const auto* colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
            if (h.biClrUsed > 2) return false;
            // A one-bit format has 0 bytes per pixel, so code that steps by format.bytes must
            // handle mono before it gets there.
            PixelFormat f{0, 2, 1, 0, -1};
            f.mono = true;
            for (int i = 0; i < 2; ++i) f.palette[i] = RGB(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue);
            out.format = f;
            return true;
        }
        if (h.biBitCount == 32)
            out.format = PixelFormat{4, 2, 1, 0, 3};
        else if (h.biBitCount == 24)
            out.format = PixelFormat{3, 2, 1, 0, -1};
        else
            return false;
        return true;
    }
    if (h.biCompression != BI_BITFIELDS || h.biBitCount != 32) return false;
    DWORD masks[4] = {0, 0, 0, 0};
    if (h.biSize >= 56) {
        // Version 4 and 5 headers carry the masks, alpha included, right after the 40 bytes.
        std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + 40, sizeof masks);
    } else {
        // With a shorter header the three colour masks lie where the palette would start. The
        // fourth mask stays 0, which MaskByte turns into -1, no alpha.
        std::memcpy(masks, info->bmiColors, 3 * sizeof(DWORD));
    }
    PixelFormat f{4, MaskByte(masks[0]), MaskByte(masks[1]), MaskByte(masks[2]), MaskByte(masks[3])};
    // The three colour channels are required, while alpha may be missing (-1) but not malformed
    // (-2).
    if (f.red < 0 || f.green < 0 || f.blue < 0 || f.alpha == -2) return false;
    // Two channels sharing a byte would overwrite each other on every write, so the positions must
    // all differ.
    if (f.red == f.green || f.red == f.blue || f.green == f.blue) return false;
    if (f.alpha >= 0 && (f.alpha == f.red || f.alpha == f.green || f.alpha == f.blue)) return false;
    out.format = f;
    return true;
}

// Makes row 0 the top row for either orientation. A bottom-up bitmap starts at its last stored row
// and has a negative stride: with 3 rows of 8 bytes the base is offset 16 and the stride -8, so
// row 2 lies at offset 0. The const is cast away because Canvas serves reading and writing alike;
// a canvas over a caller's const bits may only be read.
Canvas DibCanvas(const void* bits, const DibInfo& d) {
    const ptrdiff_t rowBytes = RowBytes(d.width, d.format);
    auto* base = static_cast<uint8_t*>(const_cast<void*>(bits));
    if (d.topDown) return Canvas{base, d.width, d.height, rowBytes, d.format};
    return Canvas{base + rowBytes * (d.height - 1), d.width, d.height, -rowBytes, d.format};
}

// The base is in pixel coordinates of the surface, the clip region in those of the context, so the
// region is shifted by the origin before it is cut to the base. The shift works on a copy and
// leaves the context's region as it was.
std::vector<RECT> ClipOf(const DeviceContext& d, const RECT& base, POINT origin) {
    std::vector<RECT> clip{base};
    if (d.hasClipRegion) {
        std::vector<RECT> region = d.clipRegion;
        for (RECT& r : region) OffsetRect(&r, origin.x, origin.y);
        clip = ClipRects(region, base);
    }
    return clip;
}

// A BGRA copy of a rectangle of a context's pixels; pixels outside the source stay 0.
bool ReadBlock(HDC src, int x, int y, int width, int height, std::vector<uint8_t>& out, bool& hasAlpha) {
    out.assign(size_t(width) * size_t(height) * 4, 0);
    return ReadFrom(src, [&](const DrawTarget& t) {
        // A window's target is marked opaque, so its alpha bytes do not count as transparency even
        // though its format may have them.
        hasAlpha = t.canvas.format.alpha >= 0 && !t.opaque;
        Canvas dst{out.data(), width, height, ptrdiff_t(width) * 4, PixelFormat{}};
        // The wanted rectangle may reach past the source. Only the common part is copied, at its
        // offset within the block: with a left edge at -3, the copy starts in the block's column
        // 3.
        RECT want{x + t.origin.x, y + t.origin.y, x + t.origin.x + width, y + t.origin.y + height};
        RECT box{0, 0, t.canvas.width, t.canvas.height}, part;
        if (!IntersectRect(&part, &want, &box)) return;
        CopyPixels(dst, part.left - want.left, part.top - want.top, t.canvas, part.left, part.top,
                   part.right - part.left, part.bottom - part.top, false);
    });
}

} // namespace

// The canvas points into storage_, so storage_ must not be resized or replaced once this has run.
// All pixels start at zero.
Bitmap::Bitmap(int width, int height, bool topDown, PixelFormat format) {
    const ptrdiff_t rowBytes = RowBytes(width, format);
    storage_.assign(size_t(rowBytes) * size_t(height), 0);
    DibInfo d{width, height, topDown, format};
    canvas_ = DibCanvas(storage_.data(), d);
}

// Handles grow by 4 and are not taken back after a deletion, so a stale handle does not soon name
// a newer object. The table takes over the reference passed in.
HGDIOBJ NewGdiObject(std::shared_ptr<GdiObject> object) {
    auto& t = Objects();
    std::lock_guard<std::mutex> g(t.lock);
    uintptr_t v = t.next;
    t.next += 4;
    t.objects.emplace(v, std::move(object));
    return reinterpret_cast<HGDIOBJ>(v);
}

// The returned reference keeps the object alive after the lock is released, even if another thread
// deletes the handle meanwhile.
std::shared_ptr<GdiObject> GdiObjectOf(HGDIOBJ handle) {
    auto& t = Objects();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

namespace {

// Streams eight pixels at a time from pixel i (whose destination is 32-byte aligned) and returns where it
// stopped. Under memory load, 16-byte streaming stores took up to twice as long here as whole 32-byte ones.
__attribute__((target("avx2"))) int StreamRowOpaque32(uint8_t* d, const uint8_t* s, int i, int width) {
    // Alpha is the highest byte of a little-endian BGRA pixel, so OR-ing this mask sets it to 255
    // and leaves the colours alone.
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    for (; i + 8 <= width; i += 8)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(d + i * 4),
                            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4)), alpha));
    // Up to seven pixels may remain, which the caller finishes.
    return i;
}

// Only StreamRowOpaque32 is compiled for AVX2, and a processor without it would fault there, so
// this check must come before each call. The answer is found once and kept.
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// One pass that copies BGRA pixels and sets their alpha; a streamed row is written past the cache and
// wants a store fence before anyone else reads it.
void CopyRowOpaque(uint8_t* d, const uint8_t* s, int width, bool stream) {
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    // Copies a single pixel without any alignment need, for the ends of a row.
    const auto one = [&] {
        std::memcpy(d + i * 4, s + i * 4, 3);
        d[i * 4 + 3] = 255;
        ++i;
    };
    if (stream) {
        // Plain stores into a line that streaming stores also write cost a read of the line: only the
        // row's ends, below 16 bytes, are written plainly.
        const auto four = [&] {
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + i * 4),
                             _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4)), alpha));
            i += 4;
        };
        while (i < width && (reinterpret_cast<uintptr_t>(d + i * 4) & 15)) one();
        // Single pixels have brought the destination to a 16-byte boundary; one step of four
        // reaches the 32-byte boundary the AVX2 stores require. A destination address ending in
        // 0x04 takes 3 single pixels to 0x10 and then four more to 0x20. A destination that is not
        // aligned to 4 bytes never meets the first boundary, and its whole row is written by
        // single pixels.
        if (i + 4 <= width && (reinterpret_cast<uintptr_t>(d + i * 4) & 31)) four();
        if (HasAvx2()) i = StreamRowOpaque32(d, s, i, width);
        while (i + 4 <= width) four();
    }
    // Does the bulk of a row that is not streamed. After streaming fewer than four pixels are
    // left, so it has nothing to do.
    for (; i + 4 <= width; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4)), alpha));
    while (i < width) one();
}

} // namespace

// In a one-bit row the leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it by 5.
// The coordinates are not checked against the width, so callers clip first.
COLORREF Canvas::Get(int x, int y) const {
    const uint8_t* row = Row(y);
    if (format.mono) return format.palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
    const uint8_t* p = row + ptrdiff_t(x) * format.bytes;
    return RGB(p[format.red], p[format.green], p[format.blue]);
}

// Writes the colour channels only; an alpha byte keeps its value.
void Canvas::Put(int x, int y, COLORREF color) const {
    uint8_t* row = Row(y);
    if (!format.mono) {
        uint8_t* p = row + ptrdiff_t(x) * format.bytes;
        p[format.red] = GetRValue(color);
        p[format.green] = GetGValue(color);
        p[format.blue] = GetBValue(color);
        return;
    }
    // A one-bit canvas takes the palette entry nearer to the colour by squared RGB distance. With
    // entry 0 black and entry 1 white, a grey of 128 is 49152 from black and 48387 from white, so
    // the bit is set; a tie goes to entry 0.
    const auto distance = [&](COLORREF c) {
        const int r = GetRValue(c) - GetRValue(color), g = GetGValue(c) - GetGValue(color), b = GetBValue(c) - GetBValue(color);
        return r * r + g * g + b * b;
    };
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    if (distance(format.palette[1]) < distance(format.palette[0])) row[x >> 3] |= bit;
    else row[x >> 3] &= uint8_t(~bit);
}

// Does no clipping: both rectangles must lie within their canvases. Source and destination must
// not overlap either, since rows are copied with memcpy and in a fixed order. With opaque set, the
// destination's alpha becomes 255 instead of the source's.
void CopyPixels(const Canvas& dst, int dx, int dy, const Canvas& src, int sx, int sy, int width, int height,
                bool opaque) {
    if (width <= 0 || height <= 0) return;
    const PixelFormat& df = dst.format;
    const PixelFormat& sf = src.format;
    // One-bit pixels do not start on byte boundaries, so they go one by one through Get and Put,
    // which also convert colours to the palette. The opaque flag has no effect on this path.
    if (df.mono || sf.mono) {
        for (int row = 0; row < height; ++row)
            for (int i = 0; i < width; ++i) dst.Put(dx + i, dy + row, src.Get(sx + i, sy + row));
        return;
    }
    const bool same = df.IsBgra() && sf.IsBgra();
    // Copies of 16 KB and more (a back buffer's blocks, the part blocks at its edges too) go past the
    // cache: written through it, a window's surface costs a read of every line it stores.
    const bool stream = same && opaque && width >= 64 && int64_t(width) * height >= 4096;
    for (int row = 0; row < height; ++row) {
        uint8_t* d = dst.Row(dy + row) + ptrdiff_t(dx) * df.bytes;
        const uint8_t* s = src.Row(sy + row) + ptrdiff_t(sx) * sf.bytes;
        if (same) {
            if (opaque)
                CopyRowOpaque(d, s, width, stream);
            else
                std::memcpy(d, s, size_t(width) * 4);
            continue;
        }
        for (int i = 0; i < width; ++i, d += df.bytes, s += sf.bytes) {
            d[df.red] = s[sf.red];
            d[df.green] = s[sf.green];
            d[df.blue] = s[sf.blue];
            // A source without alpha counts as fully opaque, so 24-bit pixels arrive in a 32-bit
            // bitmap with alpha 255.
            if (df.alpha >= 0) d[df.alpha] = opaque || sf.alpha < 0 ? 255 : s[sf.alpha];
        }
    }
    // Streaming stores are weakly ordered; a single fence after the last row makes them all
    // visible before any later store, such as the release of a lock.
    if (stream) _mm_sfence();
}

namespace {

// The target of a memory context, or of a window context (through the presenter, which then shows
// what draw touched). forDrawing limits the clip to the context's own area and region.
bool WithTarget(HDC dc, bool forDrawing, const std::function<RECT(DrawTarget&)>& draw) {
    // The shared reference keeps the context alive while draw runs.
    auto d = DeviceContextOf(dc);
    if (!d) return false;
    if (auto* m = dynamic_cast<MemoryContext*>(d.get())) {
        DrawTarget t;
        t.canvas = m->bitmap->GetCanvas();
        const RECT box{0, 0, t.canvas.width, t.canvas.height};
        // Reading ignores the clip region and sees the whole bitmap. The rectangle draw answers is
        // dropped here, as a memory context has nothing to show.
        t.clip = forDrawing ? ClipOf(*m, box, POINT{0, 0}) : std::vector<RECT>{box};
        draw(t);
        return true;
    }
    // A context with neither a bitmap nor a window has no pixels of its own; GetPixel handles that
    // case before it gets here.
    if (!d->window) return false;
    return presenter::WithWindowPixels(d->window, presenter::Content::Drawn,
                                       [&](Canvas& canvas, POINT origin, RECT clientBox) {
                                           DrawTarget t;
                                           t.canvas = canvas;
                                           t.origin = origin;
                                           // Makes the copy functions write alpha 255 into window
                                           // pixels, whatever alpha the source carries.
                                           t.opaque = true;
                                           t.clip = {clientBox};
                                           if (forDrawing) {
                                               // The context's clip is relative to its own origin,
                                               // so it is moved to surface coordinates before it is
                                               // cut to the client area.
                                               RECT base = d->clip, cut;
                                               OffsetRect(&base, origin.x, origin.y);
                                               // With nothing left to draw on, draw is not called
                                               // and an empty rectangle reports no change.
                                               if (!IntersectRect(&cut, &base, &clientBox)) return RECT{0, 0, 0, 0};
                                               t.clip = ClipOf(*d, cut, origin);
                                           }
                                           const RECT touched = draw(t);
                                           return forDrawing ? touched : RECT{0, 0, 0, 0};
                                       });
}

} // namespace

// The callback must draw only within t.clip, add t.origin to context coordinates, and answer the
// rectangle it touched in surface coordinates, which for a window decides what is shown again.
bool DrawOn(HDC dc, const std::function<RECT(DrawTarget&)>& draw) { return WithTarget(dc, true, draw); }

// Hands out the pixels without reporting any as touched, so reading a window does not cause it to
// be shown again.
bool ReadFrom(HDC dc, const std::function<void(const DrawTarget&)>& read) {
    return WithTarget(dc, false, [&](DrawTarget& t) {
        read(t);
        return RECT{0, 0, 0, 0};
    });
}

} // namespace w32c

using namespace w32c;

// The given context is only checked for validity, and null is accepted. The new one starts with
// the 1 x 1 stock bitmap and a clip to match, so a bitmap has to be selected before anything
// larger can be drawn.
HDC CreateCompatibleDC(HDC dc) {
    if (dc && !DeviceContextOf(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto m = std::make_shared<MemoryContext>();
    m->bitmapHandle = StockBitmap();
    m->bitmap = GdiObjectAs<Bitmap>(m->bitmapHandle);
    m->clip = RECT{0, 0, 1, 1};
    return NewDeviceContext(m);
}

BOOL DeleteDC(HDC dc) {
    auto d = DeviceContextOf(dc);
    auto* m = dynamic_cast<MemoryContext*>(d.get());
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Gives back the count SelectObject took; otherwise DeleteObject would refuse this bitmap for
    // good. The stock bitmap is shared by many contexts and is not counted.
    if (m->bitmapHandle != StockBitmap()) --m->bitmap->selected;
    m->bitmap.reset();
    ForgetContextPaths(dc);
    return ReleaseDeviceContext(dc) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    auto d = DeviceContextOf(dc);
    LOGFONTW lf;
    // Fonts are tried first, since a stock font's handle is recognised by its index and need not
    // be in the object table. They go into any context, window contexts included.
    if (d && LogFontOf(object, lf)) {
        HGDIOBJ previous = d->font ? d->font : GetStockObject(SYSTEM_FONT);
        d->font = object;
        return previous;
    }
    if (HGDIOBJ previousPen = SelectPen(dc, object)) return previousPen;
    auto o = GdiObjectOf(object);
    if (!d || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (dynamic_cast<Region*>(o.get())) {
        // The region's complexity is returned in place of a handle, so callers must not select
        // this result back or delete it.
        const int kind = SelectClipRgn(dc, static_cast<HRGN>(object));
        return kind == RGN_ERROR ? HGDI_ERROR : reinterpret_cast<HGDIOBJ>(intptr_t(kind));
    }
    auto bitmap = std::dynamic_pointer_cast<Bitmap>(o);
    auto* m = dynamic_cast<MemoryContext*>(d.get());
    if (!bitmap || !m) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Selecting the current bitmap again changes nothing. Without this early answer the check
    // below would refuse it, as its count is already 1.
    if (object == m->bitmapHandle) return object;
    // A bitmap lives in one memory context at a time.
    if (object != StockBitmap() && bitmap->selected > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HGDIOBJ previous = m->bitmapHandle;
    // The old bitmap's count has to drop before m->bitmap is replaced, as that is the reference it
    // is reached through.
    if (previous != StockBitmap()) --m->bitmap->selected;
    if (object != StockBitmap()) ++bitmap->selected;
    m->bitmap = bitmap;
    m->bitmapHandle = object;
    // The clip follows the new bitmap's size; a clip region set earlier stays in force and is
    // applied on top of it.
    m->clip = RECT{0, 0, bitmap->Width(), bitmap->Height()};
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    // Stock objects are left alone and reported as deleted. StockBitmap must be called before the
    // lock is taken: its first call creates the bitmap through NewGdiObject, which locks the same
    // non-recursive mutex.
    if (StockObjectIndex(object) >= 0 || (object && object == StockBitmap())) return TRUE;
    auto& t = Objects();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(object));
    if (it == t.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A selected bitmap is refused without setting a last error.
    if (auto* b = dynamic_cast<Bitmap*>(it->second.get()); b && b->selected > 0) return FALSE;
    // If this was the last reference, the object's destructor runs under the table's lock, so it
    // must not look up, create or delete GDI objects.
    t.objects.erase(it);
    return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    DibInfo d;
    // Cleared before any check, so each failure below leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    if (section || usage != DIB_RGB_COLORS || !ParseDib(info, d)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (RowBytes(d.width, d.format) * d.height > (ptrdiff_t(1) << 31)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::shared_ptr<Bitmap> bitmap;
    try {
        bitmap = std::make_shared<Bitmap>(d.width, d.height, d.topDown, d.format);
    } catch (const std::bad_alloc&) {
        // Short of memory GDI answers no bitmap; nothing throws through its callers.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (bits) *bits = bitmap->Bits();
    return static_cast<HBITMAP>(NewGdiObject(bitmap));
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    DibInfo d;
    if (!bits || rop != SRCCOPY || usage != DIB_RGB_COLORS || !ParseDib(info, d) || destWidth <= 0 ||
        destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The canvas already counts rows from the top, so the source rectangle is converted to match:
    // in a bottom-up bitmap 100 rows high, ySrc 10 with 20 rows begins at row 70.
    const Canvas src = DibCanvas(bits, d);
    // A bottom-up bitmap counts its source rows from the bottom.
    const int srcTop = d.topDown ? ySrc : d.height - ySrc - srcHeight;
    const bool oneToOne = destWidth == srcWidth && destHeight == srcHeight;
    const bool drawn = DrawOn(dc, [&](DrawTarget& t) {
        RECT touched{0, 0, 0, 0};
        const RECT dest{xDest + t.origin.x, yDest + t.origin.y, xDest + t.origin.x + destWidth,
                        yDest + t.origin.y + destHeight};
        for (const RECT& c : t.clip) {
            RECT part;
            if (!IntersectRect(&part, &dest, &c)) continue;
            for (int y = part.top; y < part.bottom; ++y) {
                // Scales the row's offset within the whole destination, not within the clipped
                // part, so neighbouring clip rectangles sample the same grid. Two source rows over
                // four lines give rows 0, 0, 1, 1. The product is taken in 64 bits, where an int
                // could overflow.
                const int sy = srcTop + int(int64_t(y - dest.top) * srcHeight / destHeight);
                // Lines whose source row lies outside the bitmap keep their pixels.
                if (sy < 0 || sy >= src.height) continue;
                if (oneToOne) {
                    // Every row from here that has a source row, in one copy.
                    const int rows = std::min(part.bottom - y, src.height - sy);
                    int x0 = part.left, x1 = part.right;
                    // Adding shift to a destination column gives its source column. With xSrc 5
                    // and a left edge of 20 it is -15, so the limits below keep columns from 15 up
                    // to the source width plus 15, which are the ones with a source pixel.
                    const int shift = xSrc - dest.left;
                    x0 = std::max(x0, -shift);
                    x1 = std::min(x1, src.width - shift);
                    if (x0 < x1) CopyPixels(t.canvas, x0, y, src, x0 + shift, sy, x1 - x0, rows, t.opaque);
                    // The loop's own increment supplies the last step past the copied rows.
                    y += rows - 1;
                    continue;
                }
                for (int x = part.left; x < part.right; ++x) {
                    const int sx = xSrc + int(int64_t(x - dest.left) * srcWidth / destWidth);
                    if (sx >= 0 && sx < src.width) CopyPixels(t.canvas, x, y, src, sx, sy, 1, 1, t.opaque);
                }
            }
            UnionRect(&touched, &touched, &part);
        }
        return touched;
    });
    // The full height is answered even when clipping left out some of the lines.
    return drawn ? destHeight : 0;
}

BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
    // An empty rectangle succeeds before either context or the operation is looked at.
    if (cx <= 0 || cy <= 0) return TRUE;
    std::vector<uint8_t> block;
    bool hasAlpha = false;
    if (rop == SRCCOPY) {
        // Read first, so that a copy within one window's pixels never holds them twice.
        if (!ReadBlock(src, x1, y1, cx, cy, block, hasAlpha)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    } else if (rop == BLACKNESS || rop == WHITENESS) {
        // These operations need no source, so src may be null. The loop after the fill makes black
        // pixels opaque too.
        block.assign(size_t(cx) * size_t(cy) * 4, rop == WHITENESS ? 255 : 0);
        for (size_t i = 3; i < block.size(); i += 4) block[i] = 255;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Since the block is a separate copy, source and destination may overlap within one bitmap,
    // which CopyPixels itself does not allow.
    const Canvas from{block.data(), cx, cy, ptrdiff_t(cx) * 4, PixelFormat{}};
    const bool drawn = DrawOn(dst, [&](DrawTarget& t) {
        RECT touched{0, 0, 0, 0};
        const RECT dest{x + t.origin.x, y + t.origin.y, x + t.origin.x + cx, y + t.origin.y + cy};
        for (const RECT& c : t.clip) {
            RECT part;
            if (!IntersectRect(&part, &dest, &c)) continue;
            // Offsets into the block are measured from the unclipped destination, so each clip
            // rectangle shows its own piece of the picture. A memory bitmap receives the source's
            // alpha, a window 255.
            CopyPixels(t.canvas, part.left, part.top, from, part.left - dest.left, part.top - dest.top,
                       part.right - part.left, part.bottom - part.top, t.opaque);
            UnionRect(&touched, &touched, &part);
        }
        return touched;
    });
    if (!drawn) SetLastError(ERROR_INVALID_HANDLE);
    return drawn ? TRUE : FALSE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    auto d = DeviceContextOf(dc);
    if (!d) return CLR_INVALID;
    // Neither a window nor a memory context means the screen's context.
    if (!d->window && !dynamic_cast<MemoryContext*>(d.get())) return presenter::ScreenPixel(POINT{x, y});
    COLORREF color = CLR_INVALID;
    // The target's clip here is the whole bitmap or client area, so a clip region does not hide a
    // pixel. A point outside leaves CLR_INVALID in place.
    ReadFrom(dc, [&](const DrawTarget& t) {
        const POINT at{t.origin.x + x, t.origin.y + y};
        for (const RECT& box : t.clip)
            if (PtInRect(&box, at)) color = t.canvas.Get(at.x, at.y);
    });
    return color;
}

int GetClipBox(HDC dc, LPRECT rect) {
    auto d = DeviceContextOf(dc);
    if (!d || !rect) return RGN_ERROR;
    // A temporary region, never given a handle, lends its box and complexity calculations to the
    // clip rectangles. The origin of 0 keeps the answer in the context's own coordinates.
    Region r;
    r.rects = ClipOf(*d, d->clip, POINT{0, 0});
    *rect = r.Box();
    return r.Complexity();
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* dstPoint, SIZE* size, HDC src, POINT* srcPoint, COLORREF key,
                         BLENDFUNCTION* blend, DWORD flags) {
    if (!IsWindow(hwnd) || !(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) ||
        (flags & ~DWORD(ULW_COLORKEY | ULW_ALPHA | ULW_OPAQUE)) || (size && (size->cx <= 0 || size->cy <= 0))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // A null position or size keeps the window's present one.
    const POINT at = dstPoint ? *dstPoint : POINT{wr.left, wr.top};
    const SIZE extent = size ? *size : SIZE{wr.right - wr.left, wr.bottom - wr.top};
    // The window is moved and resized before its pixels are written, so the content lands on a
    // surface of the new size.
    if (at.x != wr.left || at.y != wr.top || extent.cx != wr.right - wr.left || extent.cy != wr.bottom - wr.top)
        SetWindowPos(hwnd, nullptr, at.x, at.y, extent.cx, extent.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // Without a source the call only moves or resizes, and the content and constant alpha stay as
    // they were.
    if (!src) return TRUE;

    const POINT from = srcPoint ? *srcPoint : POINT{0, 0};
    std::vector<uint8_t> block;
    bool hasAlpha = false;
    if (!ReadBlock(src, from.x, from.y, extent.cx, extent.cy, block, hasAlpha)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The source's alpha is used only if the flags, the blend record and the source's format all
    // provide for it; otherwise each pixel the key does not match becomes opaque.
    const bool perPixel = (flags & ULW_ALPHA) && blend && (blend->AlphaFormat & AC_SRC_ALPHA) && hasAlpha;
    for (size_t i = 0; i < block.size(); i += 4) {
        uint8_t* p = &block[i];
        // The comparison uses the source's colours and ignores the key's top byte. A match clears
        // all four bytes, since a transparent premultiplied pixel has no colour either.
        if ((flags & ULW_COLORKEY) && RGB(p[2], p[1], p[0]) == (key & 0xFFFFFF)) {
            std::memset(p, 0, 4);
            continue;
        }
        if (!perPixel) p[3] = 255;
    }
    layered::Forget(hwnd);
    const Canvas content{block.data(), int(extent.cx), int(extent.cy), ptrdiff_t(extent.cx) * 4, PixelFormat{}};
    const BYTE constant = (flags & ULW_ALPHA) && blend ? blend->SourceConstantAlpha : 255;
    presenter::WithWindowPixels(hwnd, presenter::Content::Layered, [&](Canvas& canvas, POINT, RECT) {
        // The surface may differ in size from the requested extent, so the copy is limited to what
        // both have, and the whole surface is reported as touched.
        const int w = std::min(canvas.width, content.width), h = std::min(canvas.height, content.height);
        CopyPixels(canvas, 0, 0, content, 0, 0, w, h, false);
        return RECT{0, 0, canvas.width, canvas.height};
    });
    presenter::SetConstantAlpha(hwnd, constant);
    return TRUE;
}
