// The presenter on a real X11 server: a private Xvfb started by the test.
#include <gtest/gtest.h>
#include <poll.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "win32compat/gdi/Gdi.h"
#include "win32compat/imm/Imm.h"
#include "win32compat/testing/TestSurface.h"
#include "win32compat/testing/TestSettings.h"
#include "win32compat/tests/UserTestKit.h"
#include "testkit/SessionBus.h"
#include "testkit/TempPrefix.h"
#include "testkit/XimInputMethod.h"
#include "testkit/XvfbServer.h"

#include <X11/extensions/XTest.h>


namespace {

namespace ts = w32c::testsurface;
namespace ti = w32c::testinput;

// Checks the presenter from both sides of the X connection. Drawing made through GDI is read back
// from the X window by viewer_, a second and independent client, and events which that client
// sends must come out as window messages in the test log. Data crosses in a fixed order: XSync on
// viewer_ puts its requests into the server, SyncDisplay lets the presenter take in what the
// server has, and Pump dispatches the resulting messages. This fixture leaves the presenter
// unconnected, so a test or a derived SetUp calls ConnectDisplay before it draws. Derived fixtures
// add a ready window for keys, and a running input method.
class PresenterDisplayTest : public ut::UserTest {
protected:
    // A skip or a failed assertion returns from this function alone, so a derived SetUp goes on
    // running after it and has to ask IsSkipped() before it uses the server.
    void SetUp() override {
        ut::UserTest::SetUp();
        const std::string program = xvfb::FindProgram();
        if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_.Start(program));
        viewer_ = XOpenDisplay(server_.Name().c_str());
        ASSERT_NE(viewer_, nullptr);
    }
    // Runs after a skipped or failed SetUp too, hence the null check on viewer_. Both clients
    // disconnect here, while server_, a member, still runs. The variable is cleared because the
    // environment belongs to the process and would reach later tests.
    void TearDown() override {
        ts::DisconnectDisplay();
        unsetenv("QUILVANE_NO_XSHM");
        if (viewer_) XCloseDisplay(viewer_);
        ut::UserTest::TearDown();
    }

    std::vector<uint32_t> Screenshot(unsigned long window, int width, int height) {
        return xvfb::Screenshot(viewer_, window, width, height);
    }

    // Fills the client area's top left with a pattern that differs by position, so shifted,
    // swapped or flipped rows show up. Red is x * 7 + seed, green y * 3, blue x ^ y, each cut to
    // eight bits: with seed 5, the pixel at x 10, y 4 is 0x4B0C0E. The seed changes red alone,
    // enough to tell one drawing from another.
    void Draw(HWND h, int width, int height, uint32_t seed) {
        std::vector<uint32_t> pic(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pic[size_t(y) * size_t(width) + size_t(x)] = (uint32_t(x * 7 + seed) & 0xFF) << 16 |
                                                             (uint32_t(y * 3) & 0xFF) << 8 | (uint32_t(x ^ y) & 0xFF);
        BITMAPINFO bi{};
        // The negative height makes the rows run from the top down, as pic is filled; a positive
        // one would turn the picture over.
        bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        HDC dc = GetDC(h);
        StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, pic.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
        ReleaseDC(h, dc);
    }

    xvfb::Server server_;
    Display* viewer_ = nullptr;
};

TEST_F(PresenterDisplayTest, TheScreenshotEqualsThePresentedPixels) {
    // One pass for each way of transfer. The variable is set before the second connection is made
    // and stays set until TearDown.
    for (bool shm : {true, false}) {
        if (!shm) setenv("QUILVANE_NO_XSHM", "1", 1);
        ASSERT_TRUE(ts::ConnectDisplay(server_.Name().c_str()));
        // Strict in the second pass only: with the variable set, shared memory must not be used.
        // In the first pass either answer is accepted, and the property recorded below tells which
        // one it was.
        EXPECT_EQ(ts::DisplayUsesShm() && !shm, false);
        HWND h = Shown({40, 30, 40 + 300, 30 + 200});
        // Another seed in the second pass, so that pixels left over from the first could not pass
        // for new ones.
        Draw(h, 300, 200, shm ? 0 : 5);
        ts::SyncDisplay();
        const unsigned long xw = ts::DisplayWindowOf(h);
        ASSERT_NE(xw, 0u);
        if (shm) RecordProperty("shared_memory", ts::DisplayUsesShm() ? "yes" : "no");
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(viewer_, xw, &a));
        EXPECT_EQ(a.x, 40);
        EXPECT_EQ(a.y, 30);
        EXPECT_EQ(a.map_state, IsViewable);
        // The window's own pixels are the reference, compared with what the server holds.
        const ts::Capture c = ts::CaptureClient(h);
        ASSERT_EQ(c.width, 300);
        const auto shot = Screenshot(xw, 300, 200);
        // The loop below indexes both pictures by one counter, so their sizes have to agree first.
        ASSERT_EQ(shot.size(), c.pixels.size());
        int wrong = 0;
        // Differences are counted instead of expected one by one, so a broken transfer of 60,000
        // pixels gives one failure. The capture's top byte is masked off because the screenshot
        // holds colour alone.
        for (size_t i = 0; i < shot.size(); ++i) wrong += shot[i] != (c.pixels[i] & 0xFFFFFF);
        EXPECT_EQ(wrong, 0) << (shm ? "shared memory" : "plain transfers");

        // A later partial draw reaches the screen too; hiding the window unmaps it.
        Draw(h, 50, 40, 99);
        ts::SyncDisplay();
        // The whole window is compared, not just the 50 x 40 corner: the pixels outside it must
        // still be those of the first draw.
        EXPECT_EQ(Screenshot(xw, 300, 200), [&] {
            std::vector<uint32_t> v;
            for (uint32_t p : ts::CaptureClient(h).pixels) v.push_back(p & 0xFFFFFF);
            return v;
        }());
        // Hiding keeps the X window: its attributes can still be read, with another map state.
        // Destroying the window is what makes DisplayWindowOf answer 0.
        ShowWindow(h, SW_HIDE);
        ts::SyncDisplay();
        ASSERT_TRUE(XGetWindowAttributes(viewer_, xw, &a));
        EXPECT_NE(a.map_state, IsViewable);
        DestroyWindow(h);
        ts::SyncDisplay();
        EXPECT_EQ(ts::DisplayWindowOf(h), 0u);
        // The next pass needs a fresh connection, made under the changed environment.
        ts::DisconnectDisplay();
    }
}

// Layered windows show only with content someone can see: the level anchors (constant alpha 0) never.
TEST_F(PresenterDisplayTest, LayeredWindowsShowOnlyWhenTheyCanBeSeen) {
    ASSERT_TRUE(ts::ConnectDisplay(server_.Name().c_str()));
    HWND hidden = Make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 40}, nullptr, WS_EX_LAYERED);
    HWND faint = Make(WS_POPUP | WS_VISIBLE, {60, 0, 110, 40}, nullptr, WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(hidden, 0, 0, LWA_ALPHA));
    ASSERT_TRUE(SetLayeredWindowAttributes(faint, 0, 100, LWA_ALPHA));
    // Both windows are drawn into, so the constant alpha, 0 against 100, is what separates them
    // and not a lack of content.
    Draw(hidden, 50, 40, 2);
    Draw(faint, 50, 40, 3);
    ts::SyncDisplay();
    EXPECT_EQ(ts::DisplayWindowOf(hidden), 0u);
    EXPECT_NE(ts::DisplayWindowOf(faint), 0u);
    // Given pixels of its own, the hidden one shows.
    HDC screen = GetDC(nullptr), mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 50, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, section);
    // A constant alpha of 255 leaves the blending to the alpha of the source's own pixels.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    POINT from{0, 0};
    ASSERT_TRUE(UpdateLayeredWindow(hidden, screen, nullptr, nullptr, mem, &from, 0, &blend, ULW_ALPHA));
    ts::SyncDisplay();
    EXPECT_NE(ts::DisplayWindowOf(hidden), 0u);
    // The section has to leave the device context before it is deleted, as GDI does not delete a
    // bitmap that is still selected.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    DeleteObject(section);
}

TEST_F(PresenterDisplayTest, InputOnTheX11WindowArrivesAsWindowMessages) {
    ASSERT_TRUE(ts::ConnectDisplay(server_.Name().c_str()));
    HWND h = Shown({100, 100, 200, 180});
    Draw(h, 100, 80, 1);
    ts::SyncDisplay();
    const unsigned long xw = ts::DisplayWindowOf(h);
    ASSERT_NE(xw, 0u);
    ut::ClearLog();

    // XSendEvent aims at the window itself, so neither the pointer's place nor the input focus
    // matters. The window's corner is at 100, 100, which makes the client point 12, 34 the root
    // point 112, 134.
    XEvent e{};
    e.xbutton.type = ButtonPress;
    e.xbutton.display = viewer_;
    e.xbutton.window = xw;
    e.xbutton.root = DefaultRootWindow(viewer_);
    e.xbutton.x = 12;
    e.xbutton.y = 34;
    e.xbutton.x_root = 112;
    e.xbutton.y_root = 134;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XSendEvent(viewer_, xw, False, ButtonPressMask, &e);
    // The release reuses the press with its type changed, so it happens at the same point.
    e.xbutton.type = ButtonRelease;
    XSendEvent(viewer_, xw, False, ButtonReleaseMask, &e);
    XKeyEvent k{};
    k.type = KeyPress;
    k.display = viewer_;
    k.window = xw;
    k.root = DefaultRootWindow(viewer_);
    k.keycode = XKeysymToKeycode(viewer_, 'a');
    k.same_screen = True;
    XSendEvent(viewer_, xw, False, KeyPressMask, reinterpret_cast<XEvent*>(&k));
    XSync(viewer_, False);

    ts::SyncDisplay();
    ti::Pump();
    auto down = ut::Last(h, WM_LBUTTONDOWN);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(GET_X_LPARAM(down->lParam), 12);
    EXPECT_EQ(GET_Y_LPARAM(down->lParam), 34);
    EXPECT_TRUE(ut::Last(h, WM_LBUTTONUP).has_value());
    auto key = ut::Last(h, WM_KEYDOWN);
    ASSERT_TRUE(key.has_value());
    // WM_KEYDOWN carries the virtual key, which for the letter is 'A' (0x41) even though the
    // keysym sent was the small 'a'.
    EXPECT_EQ(key->wParam, WPARAM('A'));
    // No release was sent through X, so the key is let go here; otherwise it would stay down in
    // the keyboard state.
    ti::KeyUp('A');
    ti::Pump();
}

// Key events as the server sends them for a window of ours.
class PresenterKeysTest : public PresenterDisplayTest {
protected:
    // Leaves a shown window, known to the server, and an empty log, so that Keys() reports what
    // the test itself sends.
    void SetUp() override {
        PresenterDisplayTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(ts::ConnectDisplay(server_.Name().c_str()));
        h_ = Shown({100, 100, 200, 180});
        Draw(h_, 100, 80, 1);
        ts::SyncDisplay();
        xw_ = ts::DisplayWindowOf(h_);
        ASSERT_NE(xw_, 0u);
        ut::ClearLog();
    }
    // Leaves the event unsynced on purpose: Deliver() does the XSync once the whole series has
    // been sent. The time matters as well, since a release and a press of the same time are how a
    // server reports a repeat.
    void Send(int type, unsigned keycode, Time time) {
        XKeyEvent k{};
        k.type = type;
        k.display = viewer_;
        k.window = xw_;
        k.root = DefaultRootWindow(viewer_);
        k.keycode = keycode;
        k.time = time;
        k.same_screen = True;
        // Both in one request stream, so that the presenter finds the pair together.
        XSendEvent(viewer_, xw_, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&k));
    }
    // The order is needed: without the first step the events may still be on their way when the
    // presenter looks, and without the last they would wait in the queue and be missing from the
    // log.
    void Deliver() {
        XSync(viewer_, False);
        ts::SyncDisplay();
        ti::Pump();
    }
    // The key messages and characters the window got, in order.
    std::vector<std::string> Keys() {
        std::vector<std::string> out;
        for (const auto& e : ut::Events()) {
            if (e.hwnd != h_) continue;
            char text[48];
            // Bit 30 of lParam says that the key was already down before this message. The first
            // press of a held 'a' therefore reads "down 41", a later one "down 41 repeat".
            if (e.msg == WM_KEYDOWN)
                std::snprintf(text, sizeof text, "down %02X%s", unsigned(e.wParam), (e.lParam >> 30 & 1) ? " repeat" : "");
            else if (e.msg == WM_KEYUP)
                std::snprintf(text, sizeof text, "up %02X", unsigned(e.wParam));
            else if (e.msg == WM_CHAR)
                std::snprintf(text, sizeof text, "char %04X", unsigned(e.wParam));
            else
                continue;
            out.push_back(text);
        }
        return out;
    }
    HWND h_ = nullptr;
    unsigned long xw_ = 0;
};

// A held key reaches the window as repeated presses with the repeat bit, whether the server sends the
// repeats as presses alone or as release and press pairs of one time.
TEST_F(PresenterKeysTest, AHeldKeyArrivesAsRepeatsNotAsNewPresses) {
    const unsigned a = XKeysymToKeycode(viewer_, 'a');
    // Two presses alone, then two release and press pairs, at 1060 and 1090. Together they make
    // four downs, the last three with the repeat bit, and neither paired release may show up as
    // "up 41".
    Send(KeyPress, a, 1000);
    Send(KeyPress, a, 1030);
    Send(KeyRelease, a, 1060);
    Send(KeyPress, a, 1060);
    Send(KeyRelease, a, 1090);
    Send(KeyPress, a, 1090);
    Deliver();
    // Sent after the others were delivered and with no press of the same time behind it, so this
    // is the real release and gives the one "up 41".
    Send(KeyRelease, a, 1200);
    Deliver();
    const std::vector<std::string> expected = {"down 41", "char 0061", "down 41 repeat", "char 0061",
                                               "down 41 repeat", "char 0061", "down 41 repeat", "char 0061",
                                               "up 41"};
    EXPECT_EQ(Keys(), expected);
}

// Characters beyond Latin-1, in the plane of the basic characters and beyond it, reach the window as
// characters (a pair of units for the second).
TEST_F(PresenterKeysTest, CharactersBeyondLatin1AreTyped) {
    int low = 0, high = 0;
    XDisplayKeycodes(viewer_, &low, &high);
    // A keysym of 0x1000000 plus a code point stands for that character, so the first two are
    // U+30A2 and U+20000. The Cyrillic one is a keysym from before that scheme and has to be
    // translated to U+0430.
    KeySym katakana = 0x10030A2, ideograph = 0x1020000, cyrillic = XK_Cyrillic_a;
    XChangeKeyboardMapping(viewer_, high, 1, &katakana, 1);
    XChangeKeyboardMapping(viewer_, high - 1, 1, &ideograph, 1);
    XChangeKeyboardMapping(viewer_, high - 2, 1, &cyrillic, 1);
    XSync(viewer_, False);
    // The server tells its clients that the mapping changed. The presenter has to take that in
    // before the keys come, or it would look them up in its old mapping.
    Deliver();
    for (int code : {high, high - 1, high - 2}) {
        Send(KeyPress, unsigned(code), 2000);
        Send(KeyRelease, unsigned(code), 2010);
    }
    Deliver();
    std::vector<std::string> chars;
    for (const std::string& k : Keys())
        if (k.rfind("char", 0) == 0) chars.push_back(k);
    // Three keys give four messages. U+20000 lies 0x10000 past the basic plane, so its high unit
    // is 0xD800 + (0x10000 >> 10) = 0xD840 and its low unit 0xDC00.
    EXPECT_EQ(chars, (std::vector<std::string>{"char 30A2", "char D840", "char DC00", "char 0430"}));
}

TEST_F(PresenterDisplayTest, APopupShownDuringAPressGetsTheGrabbedDragAndRelease) {
    ASSERT_TRUE(ts::ConnectDisplay(server_.Name().c_str()));
    HWND a = Shown({100, 100, 200, 180});
    HWND popup = nullptr;
    // An answer from the handler takes the place of the usual handling, while nullopt lets the
    // message go on. The test on popup keeps a second press from making another window.
    ut::CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == a && m == WM_LBUTTONDOWN && !popup) {
            popup = Make(WS_POPUP, {100, 180, 200, 300});
            ShowWindow(popup, SW_SHOWNOACTIVATE);
            SetCapture(popup);
            return 0;
        }
        return std::nullopt;
    };
    Draw(a, 100, 80, 2);
    ts::SyncDisplay();
    const unsigned long xw = ts::DisplayWindowOf(a);
    ASSERT_NE(xw, 0u);
    // X keeps sending the pointer to the pressed window (its implicit grab); the root coordinates decide.
    auto send = [&](int type, long mask, int rootX, int rootY) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = viewer_;
        e.xbutton.window = xw;
        e.xbutton.root = DefaultRootWindow(viewer_);
        e.xbutton.x = rootX - 100;
        e.xbutton.y = rootY - 100;
        e.xbutton.x_root = rootX;
        e.xbutton.y_root = rootY;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        // Motion and button events lay out their window, coordinates and state alike, so the
        // fields filled through xbutton serve both. A motion must also say in its state that the
        // button is held.
        if (type == MotionNotify) e.xmotion.state = Button1Mask;
        XSendEvent(viewer_, xw, False, mask, &e);
        // Each event is carried through to its handler before the next one is sent: the popup and
        // its capture have to exist when the motion arrives.
        XSync(viewer_, False);
        ts::SyncDisplay();
        ti::Pump();
    };
    send(ButtonPress, ButtonPressMask, 150, 150);
    ASSERT_NE(popup, nullptr);
    ut::ClearLog();
    // The point 150, 250 is below the pressed window, which ends at 180, and inside the popup,
    // which spans 180 to 300. The event still names the pressed window as its target.
    send(MotionNotify, PointerMotionMask, 150, 250);
    send(ButtonRelease, ButtonReleaseMask, 150, 250);
    EXPECT_EQ(ut::Count(a, WM_MOUSEMOVE), 0);
    EXPECT_EQ(ut::Count(a, WM_LBUTTONUP), 0);
    EXPECT_GE(ut::Count(popup, WM_MOUSEMOVE), 1);
    auto up = ut::Last(popup, WM_LBUTTONUP);
    ASSERT_TRUE(up.has_value());
    // Relative to the popup's corner at 100, 180, the root point 150, 250 becomes 50, 70.
    EXPECT_EQ(GET_X_LPARAM(up->lParam), 50);
    EXPECT_EQ(GET_Y_LPARAM(up->lParam), 70);
    // The handler refers to local variables of this test and must not outlive them.
    ut::CurrentHandler() = nullptr;
}

// An input method that moves the caret inside its composition without drawing it again: the caret's new
// place is answered to the method and the composition reaches the window again with it, its text as it was.
TEST_F(PresenterDisplayTest, ACaretMovedAloneRedrawsTheCompositionAtItsNewPlace) {
    ASSERT_TRUE(ts::ConnectDisplay(server_.Name().c_str()));
    HWND h = Shown({100, 100, 300, 180});
    Draw(h, 200, 80, 1);
    ts::SyncDisplay();
    ASSERT_NE(ts::DisplayWindowOf(h), 0u);
    std::u16string text;
    // A value no caret position can have, so a composition that never arrived is not mistaken for
    // one at the start.
    LONG cursor = -2;
    int compositions = 0;
    ut::CurrentHandler() = [&](HWND w, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg != WM_IME_COMPOSITION || !(lParam & GCS_COMPSTR)) return std::nullopt;
        HIMC himc = ImmGetContext(w);
        // The length comes back in bytes. The text used below has four units, one for each kana
        // and two for the character between them, so the call answers 8.
        text.resize(size_t(ImmGetCompositionStringW(himc, GCS_COMPSTR, nullptr, 0)) / sizeof(char16_t));
        ImmGetCompositionStringW(himc, GCS_COMPSTR, text.data(), DWORD(text.size() * sizeof(char16_t)));
        // The caret position is the return value itself; no buffer is filled.
        cursor = ImmGetCompositionStringW(himc, GCS_CURSORPOS, nullptr, 0);
        ++compositions;
        ImmReleaseContext(w, himc);
        return std::nullopt;
    };
    // A character beyond the basic plane counts once for the method and twice in the window's units.
    const std::u16string preedit = u"か\U0001F600な";
    EXPECT_EQ(ts::PlayPreeditDraw(h, preedit, 1), 1);
    ti::Pump();
    ASSERT_EQ(text, preedit);
    ASSERT_EQ(cursor, 1);
    // The rows depend on each other: each starts where the last one left the caret, the first at
    // character 1. Forward goes to character 2, which is unit 1 + 2 = 3, and again to character 3,
    // unit 4. A move that would leave the text stops at its end, so position 9 answers 3. A row
    // whose caret stays put expects no new composition, and a word back leaves it where it is. The
    // position counts for XIMAbsolutePosition alone.
    const struct {
        const char* name;
        int direction, position;
        int answer;  // in characters
        LONG cursor; // in units
        bool redrawn;
    } cases[] = {
        {"forward", XIMForwardChar, 0, 2, 3, true},
        {"forward past the end", XIMForwardChar, 0, 3, 4, true},
        {"forward at the end", XIMForwardChar, 0, 3, 4, false},
        {"backward", XIMBackwardChar, 0, 2, 3, true},
        {"to the line's start", XIMLineStart, 0, 0, 0, true},
        {"backward at the start", XIMBackwardChar, 0, 0, 0, false},
        {"to a place", XIMAbsolutePosition, 1, 1, 1, true},
        {"to a place past the end", XIMAbsolutePosition, 9, 3, 4, true},
        {"to the line's end", XIMLineEnd, 0, 3, 4, false},
        {"a word back", XIMBackwardWord, 0, 3, 4, false},
        {"no change", XIMDontChange, 0, 3, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = compositions;
        EXPECT_EQ(ts::PlayPreeditCaret(h, c.direction, c.position), c.answer);
        ti::Pump();
        EXPECT_EQ(compositions, before + (c.redrawn ? 1 : 0));
        EXPECT_EQ(text, preedit);
        EXPECT_EQ(cursor, c.cursor);
    }
    ut::CurrentHandler() = nullptr;
}

// The desktop's input method (ibus with anthy over XIM) typing into a window of ours, through the server's
// keyboard as a user types.
class PresenterInputMethodTest : public PresenterDisplayTest {
protected:
    // The bound of a single wait, not a delay: the loops below leave as soon as their condition
    // holds.
    static constexpr int kLimitMs = 20000;

    // The bus comes first because the method is started with its environment, and the method is
    // started before the presenter connects. XMODIFIERS is set even earlier, when the member
    // modifiers_ is constructed.
    void SetUp() override {
        PresenterDisplayTest::SetUp();
        if (IsSkipped()) return;
        if (!testkit::XimInputMethod::Available() || !testkit::SessionBus::Available())
            GTEST_SKIP() << "ibus with anthy or dbus-daemon is not installed";
        ASSERT_TRUE(bus_.Start());
        ASSERT_TRUE(StartMethod());
        ASSERT_TRUE(ts::ConnectDisplay(server_.Name().c_str()));
        h_ = Shown({100, 100, 300, 180});
        Draw(h_, 200, 80, 1);
        ts::SyncDisplay();
        xw_ = ts::DisplayWindowOf(h_);
        ASSERT_NE(xw_, 0u);
        // Keys made by XTEST go to the window that has the focus, unlike events sent to a named
        // window, so the focus is set explicitly once the window is on the server.
        XSetInputFocus(viewer_, xw_, RevertToPointerRoot, CurrentTime);
        XSync(viewer_, False);
        ts::SyncDisplay();
        ut::ClearLog();
    }

    // The modifier goes down before the key and up after it, as a hand would do it. Zero can mean
    // no modifier because X keycodes start at 8. A keysym that needs Shift gets it only if the
    // caller passes it as the modifier.
    void Key(KeySym sym, KeySym modifier = 0) {
        const unsigned held = modifier ? XKeysymToKeycode(viewer_, modifier) : 0;
        const unsigned code = XKeysymToKeycode(viewer_, sym);
        if (held) XTestFakeKeyEvent(viewer_, held, True, 0);
        XTestFakeKeyEvent(viewer_, code, True, 0);
        XTestFakeKeyEvent(viewer_, code, False, 0);
        if (held) XTestFakeKeyEvent(viewer_, held, False, 0);
        XSync(viewer_, False);
    }
    // Each character is looked up as a keysym name. That works for letters and digits, whose names
    // are the characters themselves, but not for punctuation, whose names are words such as
    // "comma".
    void Type(const std::string& letters) {
        for (char c : letters) Key(XStringToKeysym(std::string(1, c).c_str()));
    }
    // The characters the window got, once they end with text, at most the limit.
    std::u16string TypedUntil(const std::u16string& text) {
        std::u16string typed;
        for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
             std::chrono::steady_clock::now() < until;) {
            ts::SyncDisplay();
            ti::Pump();
            // The log keeps growing, so the text is gathered anew in each round instead of being
            // added to.
            typed.clear();
            for (const auto& e : ut::Events())
                if (e.hwnd == h_ && e.msg == WM_CHAR) typed.push_back(char16_t(e.wParam));
            // Comparing the end alone stops the wait even when stray characters came first; the
            // caller compares the whole result and so still sees them. The size test comes first
            // because the subtraction would wrap on a shorter text. After the limit, whatever was
            // typed is returned for the failure message.
            if (typed.size() >= text.size() && typed.compare(typed.size() - text.size(), text.size(), text) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return typed;
    }
    // The method's composition reached the window, at most the limit.
    bool Composing() {
        for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
             std::chrono::steady_clock::now() < until;) {
            ts::SyncDisplay();
            ti::Pump();
            // Looks through the whole log, so the caller clears it beforehand; an earlier
            // composition would otherwise answer at once.
            if (ut::Last(h_, WM_IME_STARTCOMPOSITION)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // A change of the root window's list of input-method servers, at most the limit.
    bool ServersNamed() {
        // The caller must already have selected property changes on the root window for viewer_,
        // as the server sends no notice of changes made before that.
        const Atom servers = XInternAtom(viewer_, "XIM_SERVERS", False);
        for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
             std::chrono::steady_clock::now() < until;) {
            // Xlib's own queue is emptied before the wait on the socket: an event Xlib has already
            // read no longer makes the socket readable, and poll alone would miss it.
            while (XPending(viewer_)) {
                XEvent e;
                XNextEvent(viewer_, &e);
                if (e.type == PropertyNotify && e.xproperty.atom == servers) return true;
            }
            pollfd p{ConnectionNumber(viewer_), POLLIN, 0};
            poll(&p, 1, 50);
        }
        return false;
    }
    // Hiragana typed in the method's kana mode and committed.
    void TypeKana() {
        // Control+J puts the method into its kana mode, and Return commits the composition, which
        // is what brings the text to the window as WM_CHAR.
        Key(XK_j, XK_Control_L);
        Type("kana");
        Key(XK_Return);
    }

    // Serves the first start and the later restart, on the same bus and with the same directory.
    bool StartMethod() {
        method_ = std::make_unique<testkit::XimInputMethod>();
        return method_->Start(server_.Name(), bus_.Environment(), testkit::CurrentPrefix() + "/im");
    }

    // Members are destroyed in reverse order, so the method ends before the bus it was started on,
    // and both before the X server held by the base class.
    w32c::testsettings::ScopedSetting modifiers_{"XMODIFIERS", "@im=ibus"};
    testkit::SessionBus bus_;
    std::unique_ptr<testkit::XimInputMethod> method_;
    HWND h_ = nullptr;
    unsigned long xw_ = 0;
};

// The server of the input method ends (as in a crash) while a composition is open: keys still type, and
// once a server serves again the method composes again, with no new window.
TEST_F(PresenterInputMethodTest, AVanishedServerIsSurvivedAndOneThatComesBackIsUsedAgain) {
    // Shows first that the method works at all; without this, plain keys after the loss of the
    // server would prove nothing.
    TypeKana();
    EXPECT_EQ(TypedUntil(u"かな"), u"かな");
    // A composition is open when the server goes (the method stays in its kana mode).
    ut::ClearLog();
    Type("ka");
    ASSERT_TRUE(Composing()) << "the method composed nothing";
    ASSERT_TRUE(method_->KillServer());
    // Gives the presenter the chance to take in the loss before the next keys, and the log is then
    // cleared of what the open composition left.
    ts::SyncDisplay();
    ut::ClearLog();
    Type("ab");
    EXPECT_EQ(TypedUntil(u"ab"), u"ab") << "keys without the method";
    // The user starts the method again.
    XSelectInput(viewer_, DefaultRootWindow(viewer_), PropertyChangeMask);
    // The selection has to be in force at the server before the method starts again, or its notice
    // could come too early to be seen.
    XSync(viewer_, False);
    method_.reset();
    ASSERT_TRUE(StartMethod());
    // The server names itself on the root window; the notice reaches the presenter too.
    ASSERT_TRUE(ServersNamed()) << "the server never named itself";
    ts::SyncDisplay();
    ut::ClearLog();
    TypeKana();
    EXPECT_EQ(TypedUntil(u"かな"), u"かな") << "the method is used again";
}

} // namespace
