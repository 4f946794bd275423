#include <gtest/gtest.h>

#include "win32compat/user/WindowRegion.h"
#include "win32compat/tests/UserTestKit.h"

namespace {

class WindowRegionTest : public ut::UserTest {};

TEST_F(WindowRegionTest, TheWindowKeepsItsLastRegionUntilItIsRemoved) {
    HWND h = Shown({100, 100, 300, 300});
    RECT box{};
    EXPECT_EQ(GetWindowRgnBox(h, &box), 0);
    EXPECT_NE(SetWindowRgn(h, CreateRectRgn(0, 0, 50, 60), FALSE), 0);
    EXPECT_NE(SetWindowRgn(h, CreateRectRgn(5, 5, 70, 80), TRUE), 0);
    ASSERT_NE(GetWindowRgnBox(h, &box), 0);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.bottom, 80);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(h, &update, FALSE)) << "redraw asked";
    EXPECT_NE(SetWindowRgn(h, nullptr, FALSE), 0);
    EXPECT_EQ(GetWindowRgnBox(h, &box), 0);
    EXPECT_EQ(SetWindowRgn(reinterpret_cast<HWND>(uintptr_t(0x4321)), nullptr, FALSE), 0);
}

} // namespace
