// Icons and cursors from bitmaps, and the monochrome masks they take.
#include <gtest/gtest.h>

#include <cstring>

#include "win32compat/gdi/Gdi.h"
#include "win32compat/user/Icons.h"

namespace {

HBITMAP Section(int width, int height, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run top-down, so row 1 of a 20-wide section starts at byte
    // 20 * 4 = 80.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

} // namespace

TEST(Icons, CursorKeepsPixelsMaskAndHotSpotUntilDestroyed) {
    void* bits = nullptr;
    HBITMAP color = Section(20, 3, &bits);
    ASSERT_NE(color, nullptr);
    auto* px = static_cast<uint8_t*>(bits);
    const uint8_t first[4] = {1, 2, 3, 4};
    // Pixel 1 * 20 + 17 = 37 sits at byte 148, as 32-bit rows need no padding.
    std::memcpy(px + (1 * 20 + 17) * 4, first, 4);
    // Rows of 20 bits take 4 bytes (16-bit padding); all set except row 1, column 17.
    uint8_t mask[3 * 4];
    std::memset(mask, 0xFF, sizeof mask);
    // Column 17 is in byte 17 / 8 = 2 of its row. The highest bit of a byte is its leftmost pixel,
    // so the second pixel of that byte is 0x40.
    mask[1 * 4 + 2] = uint8_t(~0x40);
    HBITMAP monochrome = CreateBitmap(20, 3, 1, 1, mask);
    ASSERT_NE(monochrome, nullptr);
    // FALSE asks for a cursor, which keeps the given hot spot of 17, 2.
    ICONINFO info{FALSE, 17, 2, monochrome, color};
    HICON cursor = CreateIconIndirect(&info);
    ASSERT_NE(cursor, nullptr);
    // The bitmaps stay the caller's; the cursor holds its own copy.
    EXPECT_TRUE(DeleteObject(monochrome));
    EXPECT_TRUE(DeleteObject(color));

    w32c::icons::IconImage image;
    ASSERT_TRUE(w32c::icons::ImageOf(cursor, image));
    EXPECT_TRUE(image.cursor);
    EXPECT_EQ(image.width, 20);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.hotSpot.x, 17);
    EXPECT_EQ(image.hotSpot.y, 2);
    // The image holds one mask entry per pixel instead of packed bits: entry 37 is the cleared one
    // and its neighbour 36 is still set.
    EXPECT_EQ(image.mask[1 * 20 + 17], 0);
    EXPECT_EQ(image.mask[1 * 20 + 16], 1);
    EXPECT_EQ(std::memcmp(&image.bgra[(1 * 20 + 17) * 4], first, 4), 0);

    size_t live = w32c::icons::LiveCount();
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_EQ(w32c::icons::LiveCount(), live - 1);
    // Once destroyed, the handle is refused by both calls, and the live count has dropped just
    // once.
    EXPECT_FALSE(DestroyCursor(cursor));
    EXPECT_FALSE(DestroyIcon(cursor));
    EXPECT_TRUE(DestroyCursor(LoadCursorW(nullptr, IDC_ARROW)));  // shared: harmless
}

TEST(Icons, RefusedShapes) {
    EXPECT_EQ(CreateBitmap(8, 8, 1, 32, nullptr), nullptr);  // only masks
    EXPECT_EQ(CreateBitmap(0, 8, 1, 1, nullptr), nullptr);
    HBITMAP mask = CreateBitmap(8, 8, 1, 1, nullptr);
    ASSERT_NE(mask, nullptr);
    void* bits = nullptr;
    // Twice as wide as the 8 x 8 mask, so the pair is refused.
    HBITMAP other = Section(16, 8, &bits);
    ICONINFO sizes{FALSE, 0, 0, mask, other};
    EXPECT_EQ(CreateIconIndirect(&sizes), nullptr);
    ICONINFO noColor{FALSE, 0, 0, mask, nullptr};
    EXPECT_EQ(CreateIconIndirect(&noColor), nullptr);
    EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
    // An icon takes its hot spot from the middle.
    HBITMAP color = Section(8, 8, &bits);
    // TRUE makes an icon, so the 1, 1 given here is ignored and x becomes 8 / 2 = 4.
    ICONINFO icon{TRUE, 1, 1, mask, color};
    HICON made = CreateIconIndirect(&icon);
    w32c::icons::IconImage image;
    ASSERT_TRUE(w32c::icons::ImageOf(made, image));
    EXPECT_FALSE(image.cursor);
    EXPECT_EQ(image.hotSpot.x, 4);
    EXPECT_EQ(image.mask[0], 0);  // a mask made without bits is cleared
    EXPECT_TRUE(DestroyIcon(made));
    DeleteObject(mask);
    DeleteObject(other);
    DeleteObject(color);
}
