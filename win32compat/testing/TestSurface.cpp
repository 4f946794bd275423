/*
 * Gives tests the pixels the presenter holds for a window and passes requests on to the X11
 * display. The capture functions take a copy of the surface and cut the wanted rectangle out of
 * it, so a capture does not change with later drawing. FillWindow draws through ordinary GDI
 * calls, and PresentFilled chains it with a sync to get an X11 window.
 */
#include "win32compat/testing/TestSurface.h"

#include <png.h>

#include <cstring>

#include "win32compat/user/Presenter.h"

namespace w32c::testsurface {
namespace {

// The rectangle is clipped to the surface: on one 100 wide, columns 90 to 120 give a capture 10
// wide. Without content or overlap the result is a default Capture with no pixels, on which At
// must not be called.
Capture Cut(const presenter::Surface& s, const RECT& r) {
    Capture c;
    RECT box{0, 0, s.width, s.height}, part;
    if (!s.hasContent || !IntersectRect(&part, &r, &box)) return c;
    c.width = part.right - part.left;
    c.height = part.bottom - part.top;
    c.perPixelAlpha = s.perPixelAlpha;
    c.constantAlpha = s.constantAlpha;
    c.pixels.resize(size_t(c.width) * size_t(c.height));
    // Rows are copied singly because the surface's rows are as long as the surface, not the
    // capture. With a surface 100 wide, left 10 and top 2, the first row starts at byte (2 * 100 +
    // 10) * 4 = 840.
    for (int y = 0; y < c.height; ++y)
        std::memcpy(&c.pixels[size_t(y) * size_t(c.width)],
                    s.pixels.data() + (size_t(part.top + y) * size_t(s.width) + size_t(part.left)) * 4,
                    size_t(c.width) * 4);
    return c;
}

} // namespace

Capture CaptureClient(HWND hwnd) {
    presenter::Surface s;
    RECT client;
    if (!presenter::CopySurface(hwnd, s, &client)) return {};
    return Cut(s, client);
}

Capture CaptureWindow(HWND hwnd) {
    presenter::Surface s;
    if (!presenter::CopySurface(hwnd, s, nullptr)) return {};
    return Cut(s, RECT{0, 0, s.width, s.height});
}

bool SavePng(const Capture& capture, const std::string& path) {
    if (capture.width <= 0 || capture.height <= 0) return false;
    png_image image;
    // libpng expects the structure to be zeroed and its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(capture.width);
    image.height = png_uint_32(capture.height);
    // 0xAARRGGBB words lie in memory as blue, green, red, alpha.
    image.format = PNG_FORMAT_BGRA;
    // A row stride of 0 means rows packed without gaps, which is how Cut lays them out.
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, capture.pixels.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

bool ConnectDisplay(const char* name) { return display::Connect(name); }
void DisconnectDisplay() { display::Disconnect(); }

bool DisplayConnected() {
    // The display functions ending in Locked are called with the presenter's lock held; Connect,
    // Disconnect and Sync are called without it.
    std::lock_guard<std::mutex> g(presenter::Lock());
    return display::ConnectedLocked();
}

bool DisplayUsesShm() {
    std::lock_guard<std::mutex> g(presenter::Lock());
    return display::UsesShmLocked();
}

void SyncDisplay() { display::Sync(); }

unsigned long DisplayWindowOf(HWND hwnd) {
    std::lock_guard<std::mutex> g(presenter::Lock());
    return display::WindowOfLocked(hwnd);
}

// Passing a text makes the callback a draw; PlayPreeditCaret passes null instead, along with a
// direction.
int PlayPreeditDraw(HWND hwnd, const std::u16string& text, int caret) {
    return display::PlayPreeditCallback(hwnd, &text, caret, 0);
}

int PlayPreeditCaret(HWND hwnd, int direction, int position) {
    return display::PlayPreeditCallback(hwnd, nullptr, position, direction);
}

void FillWindow(HWND hwnd, uint32_t color) {
    RECT r;
    GetWindowRect(hwnd, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    std::vector<uint32_t> face(size_t(width) * size_t(height), color);
    BITMAPINFO bi{};
    // The negative height declares the rows top-down. Rows of 32-bit pixels need no padding, so
    // width * height words fill the bitmap exactly.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = GetDC(hwnd);
    StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, face.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(hwnd, dc);
}

unsigned long PresentFilled(HWND hwnd, uint32_t color) {
    FillWindow(hwnd, color);
    SyncDisplay();
    return DisplayWindowOf(hwnd);
}

} // namespace w32c::testsurface
