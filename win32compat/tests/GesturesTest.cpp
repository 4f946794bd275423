/*
 * Plays simulated touch gestures into a window and checks what arrives, how long a gesture record
 * lives and how configuration is kept. Delivery depends on a switch that lives outside the fixture
 * object, so a test that wants frames turns it on first, and the teardown turns it off again
 * before the base class cleans up. The handler gets WM_GESTURE with the record's handle in lParam,
 * and OpenRecords tells how many records are still open.
 */
#include <gtest/gtest.h>

#include "win32compat/user/Gestures.h"
#include "win32compat/kernel/Modules.h"
#include "win32compat/testing/TestGesture.h"
#include "win32compat/tests/UserTestKit.h"

namespace {

namespace tg = w32c::testgesture;

class GesturesTest : public ut::UserTest {
protected:
    void TearDown() override {
        tg::Enable(false);
        UserTest::TearDown();
    }
};

TEST_F(GesturesTest, NothingArrivesUntilATestTurnsGesturesOn) {
    HWND h = Shown({100, 100, 300, 300});
    EXPECT_EQ(tg::Frame(h, GID_PAN, GF_BEGIN, POINT{150, 150}, 0), 0);
    tg::Notify(h, POINT{150, 150});
    EXPECT_EQ(ut::Count(h, WM_GESTURE) + ut::Count(h, WM_GESTURENOTIFY), 0);
    EXPECT_EQ(tg::OpenRecords(), 0);
}

TEST_F(GesturesTest, FramesCarryTheirRecordUntilClosedAndTheSystemClosesUnhandledOnes) {
    HWND h = Shown({100, 100, 300, 300});
    tg::Enable(true);
    GESTUREINFO seen{};
    bool handle = true;
    ut::CurrentHandler() = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg != WM_GESTURE) return std::nullopt;
        seen = GESTUREINFO{};
        seen.cbSize = sizeof seen;
        EXPECT_TRUE(GetGestureInfo(reinterpret_cast<HGESTUREINFO>(lParam), &seen));
        if (!handle) return std::nullopt;
        return 0;
    };
    tg::Frame(h, GID_ZOOM, GF_BEGIN, POINT{150, 160}, 1234);
    EXPECT_EQ(seen.dwID, DWORD(GID_ZOOM));
    EXPECT_EQ(seen.dwFlags, DWORD(GF_BEGIN));
    EXPECT_EQ(seen.ptsLocation.x, 150);
    EXPECT_EQ(seen.ptsLocation.y, 160);
    EXPECT_EQ(seen.ullArguments, 1234u);
    EXPECT_EQ(tg::OpenRecords(), 1) << "handled without closing: the window's leak";
    // With the handler now passing the message on, default handling closes the second record, so
    // the count stays at the 1 left by the first frame; unclosed it would be 2.
    handle = false;
    tg::Frame(h, GID_ZOOM, GF_END, POINT{150, 160}, 1300);
    EXPECT_EQ(tg::OpenRecords(), 1);

    GESTUREINFO bad{};
    bad.cbSize = sizeof bad;
    EXPECT_FALSE(GetGestureInfo(reinterpret_cast<HGESTUREINFO>(uintptr_t(7)), &bad));
    EXPECT_FALSE(CloseGestureInfoHandle(reinterpret_cast<HGESTUREINFO>(uintptr_t(7))));
}

TEST_F(GesturesTest, ConfigurationIsKeptPerWindowAndFoundThroughUser32) {
    HWND h = Shown({100, 100, 300, 300});
    using SetConfig = BOOL (*)(HWND, DWORD, UINT, PGESTURECONFIG, UINT);
    HMODULE user32 = GetModuleHandleW(u"user32");
    ASSERT_NE(user32, nullptr);
    auto set = w32c::ProcAs<SetConfig>(GetProcAddress(user32, "SetGestureConfig"));
    ASSERT_NE(set, nullptr);
    EXPECT_NE(GetProcAddress(user32, "GetGestureInfo"), nullptr);
    EXPECT_NE(GetProcAddress(user32, "CloseGestureInfoHandle"), nullptr);
    // The fields run dwID, dwWant, dwBlock: zoom is wanted and rotation is blocked.
    GESTURECONFIG configs[2] = {{GID_ZOOM, GC_ZOOM, 0}, {GID_ROTATE, 0, GC_ROTATE}};
    EXPECT_TRUE(set(h, 0, 2, configs, sizeof(GESTURECONFIG)));
    // The structure size must match exactly; one byte more is refused.
    EXPECT_FALSE(set(h, 0, 2, configs, sizeof(GESTURECONFIG) + 1));
    EXPECT_FALSE(SetGestureConfig(reinterpret_cast<HWND>(uintptr_t(0x1234)), 0, 2, configs, sizeof(GESTURECONFIG)));
    GESTURECONFIG back[4]{};
    // Goes in as the room in back, 4 entries, and comes out as the 2 that were stored.
    UINT count = 4;
    EXPECT_TRUE(GetGestureConfig(h, 0, 0, &count, back, sizeof(GESTURECONFIG)));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(back[1].dwID, DWORD(GID_ROTATE));
    EXPECT_EQ(back[1].dwBlock, DWORD(GC_ROTATE));
}

} // namespace
