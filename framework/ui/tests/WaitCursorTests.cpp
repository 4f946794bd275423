// The wait cursor over the window under the pointer, the Escape test, and both reaching the progress
// object through its hooks.
#include <gtest/gtest.h>

#include "framework/graphics/ZTProgress.h"
#include "framework/ui/ZTWaitCursor.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;

namespace {

// Runs on a test clock with simulated input and checks that wait cursor calls nest, and that a
// progress object shows the cursor and sees Escape once the hooks are installed. Each test gets a
// real window whose class cursor is an I-beam, so a change shows up as a different class cursor.
// TearDown undoes each step of SetUp, because the hooks, window class, input state and clock
// outlive a single test.
class WaitCursor : public ::testing::Test {
protected:
    void SetUp() override {
        w32c::clock::EnableTestClock();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"WaitCursorTestWindow";
        wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        // The point must lie inside the window's 100 to 300 square, since the cursor is changed on
        // the window under the pointer.
        w32c::testinput::MoveTo(150, 150);
        w32c::testinput::Pump();
        InstallProgressHooks();
    }
    void TearDown() override {
        SetProgressHooks(SProgressHooks());
        DestroyWindow(window);
        UnregisterClassW(u"WaitCursorTestWindow", nullptr);
        w32c::testinput::Reset();
        w32c::clock::DisableTestClock();
    }
    HCURSOR ClassCursor() const { return reinterpret_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR)); }
    HWND window = nullptr;
};

} // namespace

TEST_F(WaitCursor, NestedCallsShowTheWaitCursorOnceAndRestoreTheWindowsOwn) {
    ASSERT_EQ(WindowFromPoint(POINT{150, 150}), window);
    const HCURSOR own = ClassCursor();
    BeginWaitCursor();
    BeginWaitCursor();
    EXPECT_EQ(GetWaitCursorDepth(), 2);
    EXPECT_EQ(ClassCursor(), LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    // This end only takes the depth from 2 to 1, so the wait cursor has to stay.
    EndWaitCursor();
    EXPECT_EQ(ClassCursor(), LoadCursorW(nullptr, IDC_WAIT));
    EndWaitCursor();
    EXPECT_EQ(ClassCursor(), own);
    EndWaitCursor();
    EXPECT_EQ(GetWaitCursorDepth(), 0) << "an unmatched end does nothing";
}

TEST_F(WaitCursor, AProgressShowsItAndEscapeCancels) {
    EXPECT_FALSE(IsEscapeKeyDown());
    auto p = ZTProgress::Create(2, true);
    w32c::clock::Advance(1500);
    ProgressUpdate(p);
    EXPECT_EQ(ClassCursor(), LoadCursorW(nullptr, IDC_WAIT));
    w32c::testinput::KeyDown(VK_ESCAPE);
    EXPECT_TRUE(IsEscapeKeyDown());
    w32c::clock::Advance(60);
    ProgressUpdate(p);
    EXPECT_TRUE(ProgressIsCancelled(p));
    w32c::testinput::KeyUp(VK_ESCAPE);
    // No EndWaitCursor is called here: dropping the progress object is what brings the I-beam
    // back.
    p.reset();
    EXPECT_EQ(ClassCursor(), LoadCursorW(nullptr, IDC_IBEAM));
}
