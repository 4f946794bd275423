/*
 * Tests GDI regions, bitmap sections, copies to and from windows, layered windows and the saving
 * of captures as PNG. Most drawing tests follow one path: build source pixels with Pattern and a
 * header with Header32 or HeaderV5, copy them through a device context, then read back the
 * section's memory or a capture of the window and compare pixel by pixel. The sign of the height
 * in a header decides the row order, which many expected values depend on. A bitmap has to be
 * taken out of its context, by selecting the old one again, before it can be deleted.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "testkit/TempPrefix.h"
#include "win32compat/gdi/Gdi.h"
#include "win32compat/testing/TestSurface.h"
#include "win32compat/tests/UserTestKit.h"

namespace {

namespace ts = w32c::testsurface;

// The number of pixels inside, probed over the box: enough for the small shapes below.
int Area(HRGN rgn) {
    // Counts the points PtInRegion accepts, so the result doesn't depend on how the region is
    // split into rectangles.
    int n = 0;
    RECT box;
    // An empty region has no points to probe. For others the box's right and bottom lie just
    // outside it, hence the loops that stop before them.
    if (GetRgnBox(rgn, &box) == NULLREGION) return 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) n += PtInRegion(rgn, x, y) ? 1 : 0;
    return n;
}

// One combination and its outcome. expectKind is checked twice, as the result of CombineRgn and as
// that of GetRgnBox on the region it made.
struct CombineCase {
    int mode;
    int expectKind;
    RECT expectBox;
    int expectArea;
};

// The areas follow from 100 + 100 - 25 = 175 for the union, 175 - 25 = 150 without the shared
// corner, and 100 - 25 = 75 for the difference. Cutting a corner off the first square leaves its
// box as it was, and RGN_COPY takes the first square alone.
TEST(GdiRegionTest, CombineModesGiveTheRightAreaBoxAndComplexity) {
    // Two 10 x 10 squares overlapping in a 5 x 5 corner.
    const CombineCase cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, 25},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, 175},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, 150},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, 75},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, 100},
    };
    for (const auto& c : cases) {
        // CombineRgn fills a region that exists already, so d starts as an empty one and is then
        // replaced.
        HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.expectKind) << c.mode;
        RECT box;
        EXPECT_EQ(GetRgnBox(d, &box), c.expectKind);
        EXPECT_TRUE(EqualRect(&box, &c.expectBox)) << c.mode;
        EXPECT_EQ(Area(d), c.expectArea) << c.mode;
        for (HRGN r : {a, b, d}) EXPECT_TRUE(DeleteObject(r));
    }
}

// Checks that the complexity describes the shape that results and not the number of pieces it was
// made from, and that a region may be source and destination at once.
TEST(GdiRegionTest, TouchingPiecesMergeAndHolesSplit) {
    HRGN a = CreateRectRgn(0, 0, 10, 5), b = CreateRectRgn(0, 5, 10, 10), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), SIMPLEREGION);  // two halves make one rectangle again
    HRGN hole = CreateRectRgn(3, 3, 6, 6);
    EXPECT_EQ(CombineRgn(d, d, hole, RGN_DIFF), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(d, 4, 4));
    EXPECT_TRUE(PtInRegion(d, 2, 4));
    // The 10 x 10 square less the 3 x 3 hole: 100 - 9 = 91.
    EXPECT_EQ(Area(d), 91);
    // The same handle in all three places: a region less itself is empty.
    EXPECT_EQ(CombineRgn(d, d, d, RGN_DIFF), NULLREGION);
    EXPECT_EQ(OffsetRgn(hole, 10, 0), SIMPLEREGION);
    // The hole covered x from 3 to 6 and now covers 13 to 16.
    EXPECT_TRUE(PtInRegion(hole, 14, 4));
    // This mode needs two sources, so a null second one is an error.
    EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_AND), RGN_ERROR);
    for (HRGN r : {a, b, d, hole}) DeleteObject(r);
}

// Height decides the row order: positive means the bottom row comes first in memory, negative the
// top row. Without compression or masks a pixel reads as 0x00RRGGBB.
BITMAPINFO Header32(int width, int height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// A 32-bit V5 header with bit fields; green and alpha in their usual places.
BITMAPV5HEADER HeaderV5(int width, int height, DWORD red, DWORD blue) {
    // Callers pass this record as a BITMAPINFO; its size member tells the two kinds of header
    // apart. Red and blue are parameters so that a test can swap them.
    BITMAPV5HEADER v5{};
    v5.bV5Size = sizeof v5;
    v5.bV5Width = width;
    v5.bV5Height = height;
    v5.bV5Planes = 1;
    v5.bV5BitCount = 32;
    v5.bV5Compression = BI_BITFIELDS;
    v5.bV5RedMask = red;
    v5.bV5GreenMask = 0x0000FF00;
    v5.bV5BlueMask = blue;
    v5.bV5AlphaMask = 0xFF000000;
    return v5;
}

// A pattern whose every pixel differs: 0x00RRGGBB from the position, the fourth byte given.
std::vector<uint32_t> Pattern(int width, int height, uint8_t fourth = 0) {
    // Positions count modulo 256, so pixels differ only up to 256 in each direction; in a wider
    // pattern x = 0 and x = 256 of a row are equal. With 0x80 as the fourth byte, the pixel at (2,
    // 3) is 0x80020305.
    std::vector<uint32_t> p(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[size_t(y) * size_t(width) + size_t(x)] =
                uint32_t(fourth) << 24 | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
    return p;
}

class GdiTest : public ut::UserTest {};

// Follows one bitmap through two contexts: it can be in just one of them, can't be deleted while
// it is there, and can be deleted once.
TEST_F(GdiTest, MemoryContextsHoldOneBitmapAtATime) {
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(a && b);
    BITMAPINFO bi = Header32(4, -4);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(bmp && bits);
    // SelectObject returns what was selected before. That handle must be kept, as selecting it
    // again is how the bitmap gets out.
    HGDIOBJ stock = SelectObject(a, bmp);
    EXPECT_NE(stock, nullptr);
    EXPECT_EQ(SelectObject(b, bmp), nullptr);  // already in a
    EXPECT_FALSE(DeleteObject(bmp));           // still selected
    EXPECT_EQ(SelectObject(a, stock), bmp);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_FALSE(DeleteObject(bmp));
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_FALSE(DeleteDC(a));
}

TEST_F(GdiTest, DibSectionsRefuseWhatTheyCannotHold) {
    BITMAPINFO bi = Header32(4, 4);
    // Starts as something other than null, so the check below shows that a refused call clears it.
    void* bits = reinterpret_cast<void*>(1);
    bi.bmiHeader.biBitCount = 16;
    EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    bi = Header32(4, 4);
    bi.bmiHeader.biCompression = BI_BITFIELDS;
    DWORD masks[3] = {0x00F00000, 0x0000FF00, 0x000000FF};  // a red mask of four bits
    // The masks must follow the header directly, and BITMAPINFO has room for just one colour
    // entry, so the record is put together in a byte buffer.
    std::vector<uint8_t> raw(sizeof(BITMAPINFOHEADER) + sizeof masks);
    std::memcpy(raw.data(), &bi.bmiHeader, sizeof(BITMAPINFOHEADER));
    std::memcpy(raw.data() + sizeof(BITMAPINFOHEADER), masks, sizeof masks);
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(raw.data()), DIB_RGB_COLORS, &bits, nullptr, 0),
              nullptr);
    bi = Header32(4, 4);
    // The header is acceptable here; it is the section handle that gets refused.
    EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, reinterpret_cast<HANDLE>(8), 0), nullptr);
}

// Copies a 3 x 2 source into a V5 section with red and blue swapped and alpha in its own mask, from a
// top-down and a bottom-up source: the section must show the same picture both times.
TEST_F(GdiTest, StretchDIBitsConvertsChannelOrderAndRowOrder) {
    // Red sits in the lowest byte and blue in the third, the reverse of the source.
    BITMAPV5HEADER v5 = HeaderV5(3, -2, 0x000000FF, 0x00FF0000);
    const uint32_t topDown[6] = {0x11223344, 0x55667788, 0x99AABBCC, 0x01020304, 0x05060708, 0x090A0B0C};
    for (bool bottomUp : {false, true}) {
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&v5), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_TRUE(bmp);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        BITMAPINFO src = Header32(3, bottomUp ? 2 : -2);
        uint32_t pixels[6];
        // Swaps the two rows but not the pixels in them: i = 0 takes topDown[3] and i = 4 takes
        // topDown[1].
        for (int i = 0; i < 6; ++i) pixels[i] = bottomUp ? topDown[(1 - i / 3) * 3 + i % 3] : topDown[i];
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 2, 0, 0, 3, 2, pixels, &src, DIB_RGB_COLORS, SRCCOPY), 2);
        const auto* out = static_cast<const uint32_t*>(bits);
        for (int i = 0; i < 6; ++i) {
            const uint32_t s = topDown[i];
            // Red and blue change places and the rest stays: 0x11223344 becomes 0x11443322. The
            // fourth byte of the source arrives as alpha.
            const uint32_t expect = (s & 0xFF000000) | (s & 0xFF) << 16 | (s & 0xFF00) | (s >> 16 & 0xFF);
            EXPECT_EQ(out[i], expect) << "pixel " << i << (bottomUp ? " bottom-up" : " top-down");
        }
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
}

// The source has 0x12 in its fourth byte, yet the window must show each pixel with alpha 0xFF.
TEST_F(GdiTest, AWindowShowsWhatIsDrawnOnItOpaque) {
    HWND h = Shown({100, 50, 164, 98});
    EXPECT_EQ(ts::CaptureClient(h).width, 0);  // nothing presented yet
    const auto pic = Pattern(64, 48, 0x12);
    BITMAPINFO bi = Header32(64, -48);
    HDC dc = GetDC(h);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 64, 48, 0, 0, 64, 48, pic.data(), &bi, DIB_RGB_COLORS, SRCCOPY), 48);
    ReleaseDC(h, dc);
    ts::Capture c = ts::CaptureClient(h);
    ASSERT_EQ(c.width, 64);
    ASSERT_EQ(c.height, 48);
    EXPECT_FALSE(c.perPixelAlpha);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(c.At(x, y), pic[size_t(y) * 64 + size_t(x)] | 0xFF000000u) << x << "," << y;
}

// The way block-wise presenting calls it: a source row wider than the copy, an offset into it, and a
// destination that lies partly outside the client area.
TEST_F(GdiTest, PartialCopiesTakeTheSourceOffsetAndStayInTheClientArea) {
    HWND h = Shown({0, 0, 40, 30});
    const auto block = Pattern(256, 8);
    BITMAPINFO bi = Header32(256, -8);
    HDC dc = GetDC(h);
    // Only 10 columns and 5 rows of the 20 x 8 copy fall inside the 40 x 30 client area, but the
    // result still counts all 8 rows.
    ASSERT_EQ(StretchDIBits(dc, 30, 25, 20, 8, 100, 0, 20, 8, block.data(), &bi, DIB_RGB_COLORS, SRCCOPY), 8);
    ReleaseDC(h, dc);
    ts::Capture c = ts::CaptureClient(h);
    ASSERT_EQ(c.width, 40);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 30 && y >= 25;
            // Client pixel (30, 25) takes column 100 of row 0 in the block, and (39, 29) takes
            // column 109 of row 4. Pixels outside the copy stay 0.
            const uint32_t expect = inside ? (block[size_t(y - 25) * 256 + size_t(100 + x - 30)] | 0xFF000000u) : 0;
            ASSERT_EQ(c.At(x, y), expect) << x << "," << y;
        }
}

// Copies large enough to bypass the cache: every row lands whole and opaque, whatever the destination's
// alignment and row order, and rows without a source row stay untouched.
TEST_F(GdiTest, LargeCopiesLandWholeAtAnyAlignmentAndRowOrder) {
    // The copy is ten rows taller than the source, so some destination rows have nothing to show.
    // The widths fit: 5 + 509 = 514 of 517 columns.
    const int srcW = 517, srcH = 290, destH = 300, srcX = 5;
    const auto pic = Pattern(srcW, srcH, 0x37);
    for (bool bottomUp : {false, true})
        for (int destX : {0, 1, 3, 6})
            for (int destW : {509, 70}) {
                HWND h = Shown({0, 0, 600, 310});
                BITMAPINFO bi = Header32(srcW, bottomUp ? srcH : -srcH);
                HDC dc = GetDC(h);
                // Though only 290 rows exist, the result is the height asked for, 300.
                ASSERT_EQ(StretchDIBits(dc, destX, 2, destW, destH, srcX, 0, destW, destH, pic.data(), &bi,
                                        DIB_RGB_COLORS, SRCCOPY),
                          destH);
                ReleaseDC(h, dc);
                ts::Capture c = ts::CaptureClient(h);
                ASSERT_EQ(c.width, 600);
                // A bottom-up source counts from its last row, so its first ten destination rows have none.
                const int srcTop = bottomUp ? srcH - destH : 0;
                for (int y = 0; y < 310; ++y)
                    for (int x = 0; x < 600; ++x) {
                        // Top-down, the rows from y = 292 on have no source. Bottom-up, y = 2
                        // gives sy = -10 and y = 12 is the first row drawn.
                        const int sy = srcTop + (y - 2), sx = srcX + (x - destX);
                        const bool drawn =
                            x >= destX && x < destX + destW && y >= 2 && y < 2 + destH && sy >= 0 && sy < srcH;
                        // sy counts from the top of the picture, so in a bottom-up source sy = 0
                        // is the last row in memory, 289.
                        const int memoryRow = bottomUp ? srcH - 1 - sy : sy;
                        const uint32_t expect = drawn ? (pic[size_t(memoryRow) * srcW + size_t(sx)] | 0xFF000000u) : 0;
                        ASSERT_EQ(c.At(x, y), expect) << x << "," << y << (bottomUp ? " bottom-up" : " top-down")
                                                      << " at " << destX << ", " << destW << " wide";
                    }
                // Each of the 16 rounds needs a new window, since untouched pixels are expected to
                // be 0.
                DestroyWindow(h);
            }
}

// Draws a white frame through a clip region, then repaints a strip in red, so later captures show
// both what was drawn and what was kept.
TEST_F(GdiTest, ClipRegionsAndPaintAreasLimitDrawing) {
    HWND h = Shown({0, 0, 20, 20});
    const std::vector<uint32_t> white(400, 0x00FFFFFF);
    BITMAPINFO bi = Header32(20, -20);
    // A frame: the whole client area less a hole in the middle.
    HRGN all = CreateRectRgn(0, 0, 20, 20), hole = CreateRectRgn(5, 5, 15, 15);
    CombineRgn(all, all, hole, RGN_DIFF);
    HDC dc = GetDC(h);
    EXPECT_EQ(SelectClipRgn(dc, all), COMPLEXREGION);
    DeleteObject(all);  // the context keeps its own copy
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    StretchDIBits(dc, 0, 0, 20, 20, 0, 0, 20, 20, white.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(h, dc);
    ts::Capture c = ts::CaptureClient(h);
    EXPECT_EQ(c.At(0, 0), 0xFFFFFFFFu);
    // The hole was never drawn, so it keeps the 0 of an untouched window.
    EXPECT_EQ(c.At(10, 10), 0u);
    EXPECT_EQ(c.At(4, 10), 0xFFFFFFFFu);

    // BeginPaint's context reaches only the invalid part.
    const std::vector<uint32_t> red(400, 0x00FF0000);
    // Answers WM_PAINT alone. It holds red and bi by reference, so it may run only while this
    // test's body does.
    ut::CurrentHandler() = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC pdc = BeginPaint(w, &ps);
        StretchDIBits(pdc, 0, 0, 20, 20, 0, 0, 20, 20, red.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
        EndPaint(w, &ps);
        return 0;
    };
    RECT part{0, 0, 20, 2};
    InvalidateRect(h, &part, FALSE);
    // Sends WM_PAINT at once, without a message loop, so the capture that follows already has the
    // result.
    UpdateWindow(h);
    c = ts::CaptureClient(h);
    EXPECT_EQ(c.At(7, 1), 0xFFFF0000u);
    // Only rows 0 and 1 were invalid. Row 2 stays white although the handler drew the full 20 x 20
    // area.
    EXPECT_EQ(c.At(7, 2), 0xFFFFFFFFu);
    EXPECT_EQ(c.At(10, 10), 0u);
    DeleteObject(hole);
}

TEST_F(GdiTest, BitBltCopiesBetweenMemoryAndWindows) {
    HWND h = Shown({0, 0, 16, 16});
    BITMAPINFO bi = Header32(16, -16);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    const auto pic = Pattern(16, 16, 0x80);
    std::memcpy(bits, pic.data(), pic.size() * 4);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    HDC dc = GetDC(h);
    // Source (2, 3) goes to window (4, 4). The last pixel copied is (11, 11), from column 9 of row
    // 10, and (12, 12) is just outside.
    EXPECT_TRUE(BitBlt(dc, 4, 4, 8, 8, mem, 2, 3, SRCCOPY));
    ts::Capture c = ts::CaptureClient(h);
    EXPECT_EQ(c.At(4, 4), pic[3 * 16 + 2] | 0xFF000000u);
    EXPECT_EQ(c.At(11, 11), pic[10 * 16 + 9] | 0xFF000000u);
    EXPECT_EQ(c.At(12, 12), 0u);
    // And back: window pixels into the bitmap, opaque.
    std::memset(bits, 0, 16 * 16 * 4);
    EXPECT_TRUE(BitBlt(mem, 0, 0, 16, 16, dc, 0, 0, SRCCOPY));
    // Window pixel (5, 5) came from column 3, row 4 of the pattern, and the whole window is copied
    // back without a shift.
    EXPECT_EQ(static_cast<uint32_t*>(bits)[5 * 16 + 5], pic[4 * 16 + 3] | 0xFF000000u);
    // The only raster operation accepted in this test is a plain copy; this one is refused.
    EXPECT_FALSE(BitBlt(mem, 0, 0, 4, 4, dc, 0, 0, 0x00EE0086 /* SRCPAINT */));
    ReleaseDC(h, dc);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

// Updates one window with per-pixel alpha, as opaque and with a colour key, using the same section
// each time.
TEST_F(GdiTest, LayeredWindowsTakeTheirPixelsWholeWithAlpha) {
    HWND h = Make(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, nullptr, WS_EX_LAYERED);
    ASSERT_TRUE(h);
    BITMAPV5HEADER v5 = HeaderV5(8, -6, 0x00FF0000, 0x000000FF);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&v5), DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    // Each colour byte is at most the alpha, 0x80, as premultiplied pixels require.
    px[0] = 0x80193264;  // premultiplied: alpha 128
    px[8 * 6 - 1] = 0xFF010203;
    HDC screen = GetDC(nullptr), mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, section);
    POINT at{30, 40}, from{0, 0};
    SIZE size{8, 6};
    // The constant alpha, 200, is expected beside the pixels in the capture and not multiplied
    // into them.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(h, screen, &at, &size, mem, &from, 0, &blend, ULW_ALPHA));
    RECT wr;
    GetWindowRect(h, &wr);
    // The call moves the 10 x 10 window to (30, 40) and also gives it the size of the picture, 8 x
    // 6.
    const RECT moved{30, 40, 38, 46};
    EXPECT_TRUE(EqualRect(&wr, &moved));
    ts::Capture c = ts::CaptureWindow(h);
    ASSERT_EQ(c.width, 8);
    ASSERT_EQ(c.height, 6);
    EXPECT_TRUE(c.perPixelAlpha);
    EXPECT_EQ(c.constantAlpha, 200);
    EXPECT_EQ(c.At(0, 0), 0x80193264u);
    EXPECT_EQ(c.At(7, 5), 0xFF010203u);
    EXPECT_EQ(c.At(1, 0), 0u);  // untouched pixels stay transparent

    // Without per-pixel alpha the content is opaque; windows without the style refuse.
    ASSERT_TRUE(UpdateLayeredWindow(h, screen, nullptr, nullptr, mem, &from, 0, nullptr, ULW_OPAQUE));
    // Position and size were null, so the window keeps both; the pixel that was transparent is now
    // opaque black.
    EXPECT_EQ(ts::CaptureWindow(h).At(1, 0), 0xFF000000u);
    // A colour key makes its colour transparent.
    px[1] = 0x00ABCDEF;
    ASSERT_TRUE(UpdateLayeredWindow(h, screen, nullptr, nullptr, mem, &from, RGB(0xAB, 0xCD, 0xEF), nullptr,
                                    ULW_COLORKEY));
    EXPECT_EQ(ts::CaptureWindow(h).At(1, 0), 0u);
    // A pixel of another colour stays opaque.
    EXPECT_EQ(ts::CaptureWindow(h).At(2, 0), 0xFF000000u);
    HWND plain = Shown({0, 0, 8, 6});
    EXPECT_FALSE(UpdateLayeredWindow(plain, screen, nullptr, &size, mem, &from, 0, &blend, ULW_ALPHA));
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    DeleteObject(section);
}

// Reads the file back with libpng and not with the code that wrote it, so a mistake made the same
// way in writing and reading can't hide.
TEST_F(GdiTest, CapturesSaveAsPng) {
    HWND h = Shown({0, 0, 12, 7});
    const auto pic = Pattern(12, 7);
    BITMAPINFO bi = Header32(12, -7);
    HDC dc = GetDC(h);
    StretchDIBits(dc, 0, 0, 12, 7, 0, 0, 12, 7, pic.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(h, dc);
    const std::string path = testkit::CurrentPrefix() + "/shot.png";
    ts::Capture c = ts::CaptureClient(h);
    ASSERT_TRUE(ts::SavePng(c, path));
    // A capture without pixels must be refused.
    EXPECT_FALSE(ts::SavePng(ts::Capture{}, path + ".empty"));

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks libpng for rows without gaps, which lets one index run through both
    // pixel lists.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    ASSERT_EQ(image.width, 12u);
    ASSERT_EQ(image.height, 7u);
    for (size_t i = 0; i < c.pixels.size(); ++i) {
        // The capture packs alpha in the highest byte and blue in the lowest; the file gives the
        // bytes as red, green, blue, alpha.
        const uint32_t p = c.pixels[i];
        ASSERT_EQ(rgba[i * 4 + 0], uint8_t(p >> 16));
        ASSERT_EQ(rgba[i * 4 + 1], uint8_t(p >> 8));
        ASSERT_EQ(rgba[i * 4 + 2], uint8_t(p));
        ASSERT_EQ(rgba[i * 4 + 3], uint8_t(p >> 24));
    }
}

} // namespace
