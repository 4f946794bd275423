/*
 * Checks how Present copies an image to a window by comparing captured surface pixels with values
 * computed from the image's coordinates. Image fills a picture from a pixel function, Window opens
 * a native popup and stores its handle in the fixture's record_, and PresentRect packs that record
 * and a device context into a notification for Present. The record is filled by hand and persists
 * between calls, so state set by a first presentation affects the second one in the same test.
 * Swap memory is set up before a test creates images and ended after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "framework/platform/PresentWin.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/tests/SwapTestKit.h"
#include "framework/platform/tests/PlatformTestKit.h"
#include "win32compat/testing/TestSurface.h"

using namespace Zantor;
using namespace Zantor::Legacy;
namespace ts = w32c::testsurface;

namespace {

// The channels of one pixel at full depth: blue, green, red, fourth, alpha.
struct Channels {
    uint32_t b, g, r, x, a;
};
using PixelFn = std::function<Channels(int32_t, int32_t)>;

// Copies the low bytes of v, as the machine is little-endian: 0x1234 with bytes 1 stores 0x34.
// memcpy also spares the caller any concern about alignment.
void Put(uint8_t* p, int32_t bytes, uint32_t v) { std::memcpy(p, &v, size_t(bytes)); }

// A colour image whose every pixel comes from fn, written through the accessor.
std::shared_ptr<ZTVOffscreen> Image(int32_t width, int32_t height, int32_t channelBytes, const PixelFn& fn) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(width, height, channelBytes);
    ZTVOffscreenAccessor a(image.get());
    EXPECT_TRUE(a.LockAll(1));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            EXPECT_TRUE(a.PixelAddress(x, y));
            const Channels c = fn(x, y);
            Put(a.AlphaAddress(), channelBytes, c.a);
            // Colour channels lie side by side, so channel k starts k times channelBytes in: red
            // of a two-byte image is at offset 4. Alpha has an address of its own.
            const uint32_t v[4] = {c.b, c.g, c.r, c.x};
            for (int k = 0; k < 4; ++k) Put(a.ColorAddress() + k * channelBytes, channelBytes, v[k]);
        }
    return image;
}

// The fourth channel, 0x5A, is never expected on screen; it would show up in the top byte if raw
// pixels were passed on unchanged.
Channels Pattern8(int32_t x, int32_t y) {
    return {uint32_t(x & 0xFF), uint32_t(y & 0xFF), uint32_t((x * 3 + y) & 0xFF), 0x5A, 0xFF};
}

// The pixel as a capture reports it, with opaque alpha on top: (10, 20) has blue 10, green 20 and
// red 50 and reads 0xFF32140A.
uint32_t Shown8(int32_t x, int32_t y) {
    const Channels c = Pattern8(x, y);
    return 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
}

class PresentTest : public pt::PlatformTest {
protected:
    void SetUp() override {
        pt::PlatformTest::SetUp();
        ASSERT_TRUE(InitializeSwapMemory());
        swaptest::MakeBase("swap");
        ASSERT_TRUE(SetUpSwapMemory(GetSwapMemory(), int64_t(1) << 32, swaptest::Folders({"C:\\swap"}), 1 << 22,
                                    int64_t(1) << 30, swaptest::Guid(), 2, 1));
    }
    void TearDown() override {
        TerminateSwapMemory();
        pt::PlatformTest::TearDown();
    }

    HWND Window(RECT r, DWORD exStyle = 0) {
        HWND h = CreateWindowExW(exStyle, pt::kTestClass, u"", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        if (h) made_.push_back(h);
        // Points the shared record at the newest window, so a test that opens several presents
        // into the last one.
        record_.handle = h;
        return h;
    }

    // Presents as the draw handler does, through a window context.
    void PresentRect(ZTVOffscreen* image, const SRect& rect) {
        SPlatformNotification n;
        n.words[0] = 1;
        n.object = &record_;
        // A layered window is updated as a whole rather than painted through a context, so it gets
        // none.
        n.dc = (record_.styleFlags & kWindowLayered) ? nullptr : GetDC(record_.handle);
        Present(&n, image, rect);
        if (n.dc) ReleaseDC(record_.handle, n.dc);
    }

    SPlatformWindow record_;
};

TEST_F(PresentTest, EightBitBlocksArePresentedAsTheyLieOpaque) {
    HWND h = Window({0, 0, 300, 280});
    auto image = Image(300, 280, 1, Pattern8);
    PresentRect(image.get(), image->GetBounds());
    EXPECT_EQ(record_.backBufferValid, 1);
    const ts::Capture c = ts::CaptureClient(h);
    ASSERT_EQ(c.width, 300);
    ASSERT_EQ(c.height, 280);
    for (int y = 0; y < 280; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_EQ(c.At(x, y), Shown8(x, y)) << x << "," << y;
}

// Only the wanted rectangle changes, across block edges, and only where it lies inside the image.
TEST_F(PresentTest, OnlyTheRectangleInsideTheImageIsPresented) {
    // The second case reaches past the image, so 20 by 30 pixels at its lower right corner are
    // left; the third starts above and left of it and leaves 5 by 3. Pixels outside must stay 0,
    // which needs a new window each round.
    const SRect cases[] = {{250, 10, 270, 300}, {280, 250, 400, 400}, {-20, -20, 5, 3}};
    for (const SRect& rect : cases) {
        HWND h = Window({0, 0, 330, 310});
        auto image = Image(300, 280, 1, Pattern8);
        PresentRect(image.get(), rect);
        const ts::Capture c = ts::CaptureClient(h);
        ASSERT_EQ(c.width, 330);
        for (int y = 0; y < 310; ++y)
            for (int x = 0; x < 330; ++x) {
                const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom && x < 300 &&
                                    y < 280 && x >= 0 && y >= 0;
                ASSERT_EQ(c.At(x, y), inside ? Shown8(x, y) : 0u) << x << "," << y << " of " << rect.left;
            }
        DestroyWindow(h);
    }
}

TEST_F(PresentTest, DeeperChannelsShowTheirHighByteOpaque) {
    for (int32_t bytes : {2, 4}) {
        HWND h = Window({0, 0, 260, 20});
        // The shift puts the pattern into the highest byte: 8 for two-byte channels, 24 for
        // four-byte ones. Alpha is written as 0, so the opaque result also shows that a plain
        // window ignores it.
        const int shift = bytes * 8 - 8;
        auto image = Image(260, 20, bytes, [&](int32_t x, int32_t y) {
            const Channels c = Pattern8(x, y);
            // Low bytes that would show if the wrong byte were taken.
            return Channels{c.b << shift | 0x11, c.g << shift | 0x22, c.r << shift | 0x33, 0, 0};
        });
        PresentRect(image.get(), image->GetBounds());
        const ts::Capture c = ts::CaptureClient(h);
        ASSERT_EQ(c.width, 260);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 260; ++x) ASSERT_EQ(c.At(x, y), Shown8(x, y)) << bytes << ": " << x << "," << y;
        DestroyWindow(h);
    }
}

TEST_F(PresentTest, LayeredWindowsGetPremultipliedPixelsWhole) {
    HWND h = Window({10, 10, 270, 30}, WS_EX_LAYERED);
    record_.styleFlags = kWindowLayered;
    auto image = Image(260, 20, 1, [](int32_t x, int32_t y) {
        if (x == 3 && y == 2) return Channels{200, 100, 50, 0, 128};
        return Channels{uint32_t(x & 0xFF), uint32_t(y), 255, 0, uint32_t(x == 257 ? 0 : 255)};
    });
    PresentRect(image.get(), SRect{0, 0, 1, 1});  // the rectangle does not matter: the whole image goes
    const ts::Capture c = ts::CaptureWindow(h);
    ASSERT_EQ(c.width, 260);
    EXPECT_TRUE(c.perPixelAlpha);
    // Colours are scaled by 128/255, giving 100, 50 and 25, or 0x64, 0x32 and 0x19, below the
    // alpha 0x80.
    EXPECT_EQ(c.At(3, 2), 0x80193264u);  // 200, 100, 50 at alpha 128
    EXPECT_EQ(c.At(257, 5), 0u);
    EXPECT_EQ(c.At(258, 19), 0xFFFF1302u);

    // With two-byte channels a layered window ends up fully transparent, replacing the earlier
    // picture, although the image is opaque white.
    auto deep = Image(260, 20, 2, [](int32_t, int32_t) { return Channels{0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF}; });
    PresentRect(deep.get(), deep->GetBounds());
    const ts::Capture t = ts::CaptureWindow(h);
    ASSERT_EQ(t.width, 260);
    for (uint32_t p : t.pixels) ASSERT_EQ(p, 0u);
}

// After the first presentation, visible board children keep their pixels; a hidden one does not.
TEST_F(PresentTest, BoardChildrenAreClippedOutAfterTheFirstPresentation) {
    HWND h = Window({0, 0, 100, 100});
    const RECT boards[3] = {{10, 10, 30, 30}, {50, 50, 70, 80}, {80, 5, 95, 20}};
    for (int id = 1; id <= 3; ++id) {
        // Board ids start at 1 and index record_.boards directly, hence the minus one for the
        // local array. For a child window the menu argument carries the id. Only child 3 is left
        // invisible.
        const RECT& r = boards[id - 1];
        HWND child = CreateWindowExW(0, pt::kTestClass, u"", WS_CHILD | (id == 3 ? 0 : WS_VISIBLE), r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, h, reinterpret_cast<HMENU>(intptr_t(id)),
                                     nullptr, nullptr);
        ASSERT_TRUE(child);
        record_.boards[id] = SBoardEntry{1, 1};
    }
    record_.boardCount = 3;
    auto first = Image(100, 100, 1, [](int32_t, int32_t) { return Channels{1, 1, 1, 0, 255}; });
    PresentRect(first.get(), first->GetBounds());
    EXPECT_EQ(ts::CaptureClient(h).At(15, 15), 0xFF010101u);  // the first one is not clipped

    auto second = Image(100, 100, 1, [](int32_t, int32_t) { return Channels{2, 2, 2, 0, 255}; });
    PresentRect(second.get(), second->GetBounds());
    const ts::Capture c = ts::CaptureClient(h);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const POINT p{x, y};
            // The third rectangle is absent because its child is hidden, so the second picture
            // covers it.
            const bool under = PtInRect(&boards[0], p) || PtInRect(&boards[1], p);
            ASSERT_EQ(c.At(x, y), under ? 0xFF010101u : 0xFF020202u) << x << "," << y;
        }
    // The clip is gone afterwards: the context draws everywhere again.
    HDC dc = GetDC(h);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    ReleaseDC(h, dc);
}

TEST_F(PresentTest, MissingPiecesPresentNothing) {
    auto image = Image(10, 10, 1, Pattern8);
    Present(nullptr, image.get(), image->GetBounds());
    SPlatformNotification n;
    n.words[0] = 1;
    Present(&n, image.get(), image->GetBounds());  // no record
    n.object = &record_;
    Present(&n, image.get(), image->GetBounds());  // a record without window
    EXPECT_EQ(record_.backBufferValid, 0);

    HWND h = Window({0, 0, 10, 10});
    auto gray = ZTVOffscreen::Create();
    gray->InitGray(10, 10, 1);
    PresentRect(gray.get(), gray->GetBounds());  // not a colour image: nothing to hand over
    EXPECT_EQ(ts::CaptureClient(h).width, 0);
    // The flag is set although nothing reached the surface, so it does not prove that pixels were
    // shown.
    EXPECT_EQ(record_.backBufferValid, 1);
}

TEST_F(PresentTest, RegionsCutRectanglesAndClipsComeOffAgain) {
    HWND h = Window({0, 0, 40, 40});
    ZTRgn region;
    region.Subtract(RECT{0, 0, 5, 5});  // nothing to cut from yet
    EXPECT_EQ(region.Get(), nullptr);
    region.SetRect(RECT{0, 0, 40, 40});
    region.Subtract(RECT{10, 10, 10, 30});  // empty
    RECT box;
    EXPECT_EQ(GetRgnBox(region.Get(), &box), SIMPLEREGION);
    // Cutting the upper half leaves one rectangle from 20 to 40, so the box now starts at 20.
    region.Subtract(RECT{0, 0, 40, 20});
    EXPECT_EQ(GetRgnBox(region.Get(), &box), SIMPLEREGION);
    EXPECT_EQ(box.top, 20);
    HDC dc = GetDC(h);
    {
        // The clip lasts as long as this object; the inner block ends it, and the box starts at 0
        // again.
        ZTClipRgn clip(dc, region.Get());
        EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
        EXPECT_EQ(box.top, 20);
    }
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.top, 0);
    ReleaseDC(h, dc);
}

} // namespace
