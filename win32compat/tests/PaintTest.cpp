#include <gtest/gtest.h>

#include "win32compat/tests/UserTestKit.h"
#include "win32compat/user/Presenter.h"

namespace {

namespace ti = w32c::testinput;
using ut::Messages;

class PaintTest : public ut::UserTest {
protected:
    // Paints with BeginPaint and EndPaint and keeps what BeginPaint handed out.
    void RecordPaints() {
        ut::CurrentHandler() = [this](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_PAINT) return std::nullopt;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            EXPECT_EQ(dc, ps.hdc);
            paints_.push_back({h, ps.rcPaint, ps.fErase != FALSE});
            EndPaint(h, &ps);
            return 0;
        };
    }
    struct Paint {
        HWND hwnd;
        RECT rc;
        bool erase;
    };
    std::vector<Paint> paints_;
};

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b); }

TEST_F(PaintTest, AShownWindowIsPaintedWholeAfterEverythingElse) {
    RecordPaints();
    HWND h = Make(WS_POPUP, {0, 0, 100, 80});
    ti::Pump();
    EXPECT_TRUE(paints_.empty());  // hidden windows are never painted
    ut::ClearLog();
    ShowWindow(h, SW_SHOW);
    PostMessageW(h, WM_USER, 0, 0);
    ti::Pump();
    EXPECT_EQ(Messages(h, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_NCACTIVATE,
                           WM_ACTIVATE, WM_SETFOCUS}),
              (std::vector<UINT>{WM_USER, WM_PAINT, WM_ERASEBKGND}));
    ASSERT_EQ(paints_.size(), 1u);
    EXPECT_TRUE(Same(paints_[0].rc, RECT{0, 0, 100, 80}));
    EXPECT_TRUE(paints_[0].erase);  // no class brush: the background is left to the painter
    ti::Pump();
    EXPECT_EQ(paints_.size(), 1u);
}

TEST_F(PaintTest, AClassBrushErasesTheBackground) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ut::RecordingProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(6));
    wc.lpszClassName = u"QvBrushed";
    ASSERT_TRUE(RegisterClassExW(&wc));
    RecordPaints();
    Make(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, nullptr, 0, u"QvBrushed");
    ti::Pump();
    ASSERT_EQ(paints_.size(), 1u);
    EXPECT_FALSE(paints_[0].erase);
    for (HWND h : made_) DestroyWindow(h);
    UnregisterClassW(u"QvBrushed", nullptr);
}

TEST_F(PaintTest, InvalidAreasUniteAndValidationShrinksThem) {
    RecordPaints();
    HWND h = Shown({0, 0, 200, 100});
    ti::Pump();
    paints_.clear();
    RECT a{10, 10, 20, 20}, b{50, 30, 60, 90};
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, FALSE);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_TRUE(Same(u, RECT{10, 10, 60, 90}));
    RECT band{0, 0, 200, 40};  // takes the top off
    ValidateRect(h, &band);
    GetUpdateRect(h, &u, FALSE);
    EXPECT_TRUE(Same(u, RECT{10, 40, 60, 90}));
    RECT corner{0, 0, 20, 50};  // not a whole band: the rectangle stays as it is
    ValidateRect(h, &corner);
    GetUpdateRect(h, &u, FALSE);
    EXPECT_TRUE(Same(u, RECT{10, 40, 60, 90}));
    ti::Pump();
    ASSERT_EQ(paints_.size(), 1u);
    EXPECT_TRUE(Same(paints_[0].rc, RECT{10, 40, 60, 90}));
    EXPECT_FALSE(paints_[0].erase);
    EXPECT_EQ(ut::Count(h, WM_ERASEBKGND), 0);

    RECT outside{300, 300, 400, 400};
    InvalidateRect(h, &outside, TRUE);
    EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
    InvalidateRect(h, nullptr, TRUE);
    ValidateRect(h, nullptr);
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
    ti::Pump();
    EXPECT_EQ(paints_.size(), 1u);
}

TEST_F(PaintTest, UpdateWindowPaintsAtOnceWithoutTheQueue) {
    RecordPaints();
    HWND h = Shown({0, 0, 50, 50});
    ti::Pump();
    paints_.clear();
    InvalidateRect(h, nullptr, FALSE);
    EXPECT_TRUE(UpdateWindow(h));
    ASSERT_EQ(paints_.size(), 1u);
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_TRUE(UpdateWindow(h));  // nothing to paint: nothing sent
    EXPECT_EQ(paints_.size(), 1u);
}

TEST_F(PaintTest, ChildrenShareTheParentsInvalidationUnlessClipped) {
    RecordPaints();
    for (DWORD clip : {DWORD(0), DWORD(WS_CLIPCHILDREN)}) {
        HWND p = Shown({0, 0, 200, 200}, WS_POPUP | clip);
        HWND c = Make(WS_CHILD | WS_VISIBLE, {10, 10, 60, 60}, p);
        ti::Pump();
        paints_.clear();
        RECT r{0, 0, 30, 30};
        InvalidateRect(p, &r, FALSE);
        RECT u;
        if (clip) {
            EXPECT_FALSE(GetUpdateRect(c, &u, FALSE));
        } else {
            ASSERT_TRUE(GetUpdateRect(c, &u, FALSE));
            EXPECT_TRUE(Same(u, RECT{0, 0, 20, 20}));
        }
        ti::Pump();
        ASSERT_EQ(paints_.size(), clip ? 1u : 2u);
        EXPECT_EQ(paints_[0].hwnd, p);  // the parent before its children
        DestroyWindow(p);
    }
}

TEST_F(PaintTest, ResizingRepaintsAllOrOnlyWhatIsNewByClassStyle) {
    RecordPaints();
    struct Case {
        const WCHAR* cls;
        RECT expected;
    } cases[] = {{ut::kClass, {0, 0, 150, 80}}, {ut::kPlainClass, {100, 0, 150, 80}}};
    for (auto& c : cases) {
        HWND h = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 80}, nullptr, 0, c.cls);
        ti::Pump();
        paints_.clear();
        SetWindowPos(h, nullptr, 0, 0, 150, 80, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ti::Pump();
        ASSERT_EQ(paints_.size(), 1u);
        EXPECT_TRUE(Same(paints_[0].rc, c.expected)) << paints_[0].rc.left;
        DestroyWindow(h);
    }
}

TEST_F(PaintTest, HiddenWindowsAreNotPainted) {
    RecordPaints();
    HWND h = Shown({0, 0, 50, 50});
    ti::Pump();
    paints_.clear();
    InvalidateRect(h, nullptr, TRUE);
    ShowWindow(h, SW_HIDE);
    ti::Pump();
    EXPECT_TRUE(paints_.empty());
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
}

TEST_F(PaintTest, DeviceContextsOfWindowsAndTheScreen) {
    HWND h = Shown({0, 0, 50, 50});
    HDC dc = GetDC(h);
    ASSERT_TRUE(dc);
    EXPECT_EQ(WindowFromDC(dc), h);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(ReleaseDC(h, dc), 1);
    EXPECT_EQ(ReleaseDC(h, dc), 0);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 0);  // gone

    HDC screen = GetDC(nullptr);
    EXPECT_EQ(WindowFromDC(screen), nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 1080);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    ReleaseDC(nullptr, screen);

    InvalidateRect(h, nullptr, FALSE);
    PAINTSTRUCT ps;
    HDC pdc = BeginPaint(h, &ps);
    EXPECT_EQ(ReleaseDC(h, pdc), 0);  // a paint DC goes back through EndPaint only
    EXPECT_TRUE(EndPaint(h, &ps));
    EXPECT_EQ(WindowFromDC(pdc), nullptr);
}

} // namespace

namespace {

// The pixels the presenter holds for the windows there are, in bytes.
size_t PresentedBytes() {
    std::lock_guard<std::mutex> g(w32c::presenter::Lock());
    size_t bytes = 0;
    w32c::presenter::ForEachSurfaceLocked([&](HWND, w32c::presenter::Surface& s) { bytes += s.pixels.size(); });
    return bytes;
}

// With or without a display, a window that is destroyed takes the pixels presented for it along.
TEST_F(PaintTest, ADestroyedWindowTakesItsPresentedPixelsWithIt) {
    const size_t before = PresentedBytes();
    constexpr int kWindows = 20;
    for (int i = 0; i < kWindows; ++i) {
        HWND h = Make(WS_POPUP | WS_VISIBLE, {0, 0, 400, 300});
        HWND child = CreateWindowExW(0, ut::kClass, u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 40, h, nullptr, nullptr,
                                     nullptr);
        ASSERT_NE(child, nullptr);
        for (HWND drawn : {h, child})
            ASSERT_TRUE(w32c::presenter::WithWindowPixels(drawn, w32c::presenter::Content::Drawn,
                                                          [](w32c::Canvas&, POINT, RECT box) { return box; }));
        EXPECT_GE(PresentedBytes(), before + size_t(400 * 300 * 4));
        ASSERT_TRUE(DestroyWindow(h));
    }
    EXPECT_EQ(PresentedBytes(), before) << "after " << kWindows << " windows of 400 x 300 presented and destroyed";
}

} // namespace
