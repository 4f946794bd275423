#pragma once
// GDI objects behind HGDIOBJ handles (internal): bitmaps, regions and memory contexts, and the pixel
// canvases that drawing calls write into.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "win32compat/gdi/DeviceContext.h"
#include "win32compat/gdi/Gdi.h"

namespace w32c {

// Byte positions of the channels inside one pixel; alpha -1 when the format has none.
struct PixelFormat {
    int bytes = 4;
    int red = 2;
    int green = 1;
    int blue = 0;
    int alpha = 3;
    // One bit a pixel (bytes 0), the most significant bit leftmost, indexes into the two-colour palette.
    bool mono = false;
    COLORREF palette[2] = {0, 0};

    bool IsBgra() const { return !mono && bytes == 4 && red == 2 && green == 1 && blue == 0 && alpha == 3; }
};

// A rectangle of pixels in memory; rows may run bottom-up (negative stride).
struct Canvas {
    uint8_t* bits = nullptr;  // first pixel of the top row
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;  // bytes from one row to the next one down
    PixelFormat format;

    uint8_t* Row(int y) const { return bits + stride * y; }
    // Any format, one-bit ones through their palette.
    COLORREF Get(int x, int y) const;
    // One-bit canvases take the palette entry nearer the colour; no alpha is written.
    void Put(int x, int y, COLORREF color) const;
};

class GdiObject {
public:
    virtual ~GdiObject() = default;
};

class Bitmap : public GdiObject {
public:
    Bitmap(int width, int height, bool topDown, PixelFormat format);
    Canvas GetCanvas() { return canvas_; }
    void* Bits() { return storage_.data(); }
    int Width() const { return canvas_.width; }
    int Height() const { return canvas_.height; }

    int selected = 0;  // memory contexts holding it

private:
    std::vector<uint8_t> storage_;
    Canvas canvas_;
};

// Disjoint rectangles in bands from top to bottom, each band's rectangles from left to right; adjacent
// bands with the same spans are merged, so equal areas have equal lists.
class Region : public GdiObject {
public:
    std::vector<RECT> rects;

    int Complexity() const { return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }
    RECT Box() const;
};

// The combination of two rectangle lists (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF) in banded form.
std::vector<RECT> CombineRects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode);
// Cuts every rectangle of the list to the box.
std::vector<RECT> ClipRects(const std::vector<RECT>& rects, const RECT& box);

class MemoryContext : public DeviceContext {
public:
    std::shared_ptr<Bitmap> bitmap;  // the stock 1 x 1 bitmap until one is selected
    HGDIOBJ bitmapHandle = nullptr;
};

HGDIOBJ NewGdiObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> GdiObjectOf(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> GdiObjectAs(HGDIOBJ handle) {
    return std::dynamic_pointer_cast<T>(GdiObjectOf(handle));
}

// Where a context's drawing lands: a canvas, the offset from the context's coordinates to the canvas,
// and the rectangles of the canvas that may be touched. Window contexts draw into their top-level
// window's pixels; the draw runs with those pixels locked and shows the touched part afterwards.
struct DrawTarget {
    Canvas canvas;
    POINT origin{};
    std::vector<RECT> clip;
    bool opaque = false;  // window pixels have no alpha of their own: written pixels become opaque
    bool blendAlpha = false;  // the alpha byte takes coverage over what it holds (GDI+ on ARGB pixels)
};

// Runs draw over the context's target; false (draw not called) for a context without pixels. draw
// answers the touched rectangle in canvas coordinates.
bool DrawOn(HDC dc, const std::function<RECT(DrawTarget&)>& draw);
// Reads a context's pixels (a memory context's bitmap or a window's pixels) under the same rules.
bool ReadFrom(HDC dc, const std::function<void(const DrawTarget&)>& read);

// Copies a width x height block (already known to lie in both canvases) from src to dst, converting
// formats. Opaque writes set the alpha to 255.
void CopyPixels(const Canvas& dst, int dx, int dy, const Canvas& src, int sx, int sy, int width, int height,
                bool opaque);

} // namespace w32c
