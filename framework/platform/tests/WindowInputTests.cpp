#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/platform/PlatformNotificationWin.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/platform/tests/WindowProcTestKit.h"
#include "win32compat/user/Gestures.h"
#include "win32compat/imm/Imm.h"
#include "win32compat/testing/TestGesture.h"
#include "win32compat/testing/TestIme.h"

using namespace Zantor::Legacy;
using Zantor::SRect;
using Zantor::ZTString;
using Zantor::ZTFont;
using wpt::KindsOf;
using wpt::Of;
namespace ti = w32c::testinput;

namespace {

class WindowMouseTest : public wpt::WindowProcTest {};
class WindowKeyTest : public wpt::WindowProcTest {};
class WindowGestureTest : public wpt::WindowProcTest {
protected:
    void SetUp() override {
        WindowProcTest::SetUp();
        w32c::testgesture::Enable(true);
    }
    void TearDown() override {
        w32c::testgesture::Enable(false);
        WindowProcTest::TearDown();
    }
};

std::u16string Str(const ZTString& s) { return std::u16string(s.GetView()); }

// Mouse reports without the cursor queries that come with every move.
std::vector<SPlatformNotification> Mouse() {
    std::vector<SPlatformNotification> out;
    for (auto& n : Of(7))
        if (n.words[0] != 15) out.push_back(n);
    return out;
}
std::vector<int32_t> MouseKinds() {
    std::vector<int32_t> out;
    for (auto& n : Mouse()) out.push_back(n.words[0]);
    return out;
}

TEST_F(WindowMouseTest, EnterMoveLeaveAndEnterAgain) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    ti::MoveTo(150, 160);
    Drain();
    EXPECT_EQ(MouseKinds(), (std::vector<int32_t>{2, 1}));
    auto move = Mouse().back();
    double x = 0, y = 0;
    EXPECT_EQ(GetPointAsReals(&move, &x, &y), 1);
    EXPECT_EQ(x, 50.0);
    EXPECT_EQ(y, 60.0);
    EXPECT_EQ(GetRealPoint26(&move, &x, &y), 1);
    EXPECT_EQ(y, 60.0);
    int32_t w21 = 0, w23 = 0, w15 = 0;
    GetWord21(&move, &w21);
    GetWord23(&move, &w23);
    GetWord15(&move, &w15);
    EXPECT_EQ(w21, 90);
    EXPECT_EQ(w23, 1);
    EXPECT_EQ(w15, 15);
    int64_t time = 0;
    GetTime18(&move, &time);
    EXPECT_EQ(time, Zantor::GetTickMilliseconds());

    wpt::Calls().clear();
    ti::MoveTo(170, 170);
    ti::ButtonDown(VK_LBUTTON);
    ti::ButtonUp(VK_LBUTTON);
    Drain();
    EXPECT_EQ(MouseKinds(), (std::vector<int32_t>{1, 4, 6}));
    EXPECT_EQ(Mouse()[1].words[3], 1) << "left button held at the press";

    wpt::Calls().clear();
    ti::MoveTo(700, 700);
    Drain();
    EXPECT_EQ(MouseKinds(), (std::vector<int32_t>{3}));
    ti::MoveTo(120, 120);
    Drain();
    EXPECT_EQ(MouseKinds(), (std::vector<int32_t>{3, 2, 1}));
    (void)r;
}

TEST_F(WindowMouseTest, WheelNotchesAccumulatePerWheelAndKeepTheRemainder) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    ti::MoveTo(150, 150);
    Drain();
    struct Step {
        bool horizontal;
        int delta;
        int32_t notches;
    } steps[] = {{false, 40, 0}, {false, 40, 0}, {false, 40, 1},   {false, 40, 0},
                 {true, 60, 0},   {false, -200, -1}, {false, -40, -1}, {true, 240, 2}};
    for (const Step& st : steps) {
        wpt::Calls().clear();
        if (st.horizontal) ti::HorizontalWheel(st.delta);
        else ti::Wheel(st.delta);
        Drain();
        auto wheel = Mouse();
        ASSERT_EQ(wheel.size(), 1u);
        EXPECT_EQ(wheel[0].words[0], 13);
        EXPECT_EQ(wheel[0].words[4], st.notches) << st.delta;
        if (st.horizontal) {
            EXPECT_EQ(wheel[0].words[5], -st.notches);
            EXPECT_DOUBLE_EQ(wheel[0].Real(8), st.delta / -120.0);
        } else {
            EXPECT_EQ(wheel[0].words[6], st.notches);
            EXPECT_DOUBLE_EQ(wheel[0].Real(10), st.delta / 120.0);
        }
    }
    (void)r;
}

TEST_F(WindowMouseTest, AWheelOverAWindowTheMouseNeverEnteredIsDropped) {
    SPlatformWindow* a = Shown(0, {100, 100, 300, 300});
    SPlatformWindow* b = Shown(0, {400, 100, 600, 300});
    SetForegroundWindow(a->handle);
    wpt::Calls().clear();
    EXPECT_EQ(SendMessageW(a->handle, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(450, 150)), 0);
    EXPECT_TRUE(Of(7).empty());
    // Once entered, the window under the point gets it, whoever received the message.
    ti::MoveTo(450, 150);
    Drain();
    wpt::Calls().clear();
    SendMessageW(a->handle, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(450, 150));
    ASSERT_EQ(Mouse().size(), 1u);
    EXPECT_EQ(wpt::Calls()[0].record, b);
    EXPECT_EQ(Mouse()[0].words[1], 50);
}

TEST_F(WindowKeyTest, AltF4IsOnlyReportedAndFocusChangesAreReported) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    ti::KeyDown(VK_MENU);
    ti::Key(VK_F4);
    ti::KeyUp(VK_MENU);
    Drain();
    EXPECT_TRUE(IsWindow(r->handle)) << "only the framework closes windows";
    bool sawF4 = false;
    for (auto& n : Of(9))
        if (n.words[0] == 1 && n.words[6] == 1 && (n.words[9] & 1)) sawF4 = true;  // context flag, Alt held
    EXPECT_TRUE(sawF4);

    wpt::Calls().clear();
    ti::Type(u"a");
    Drain();
    EXPECT_EQ(KindsOf(9), (std::vector<int32_t>{1, 3, 2}));
    int32_t ch = 0;
    auto typed = Of(9)[1];
    EXPECT_EQ(GetWord2(&typed, &ch), 1);
    EXPECT_EQ(ch, int32_t(u'a'));

    SPlatformWindow* other = Shown(0, {500, 100, 700, 300});
    wpt::Calls().clear();
    SetFocus(r->handle);
    std::vector<std::pair<SPlatformWindow*, int32_t>> focus;
    for (auto& c : wpt::Calls())
        if (c.slot == 9) focus.emplace_back(c.record, c.n.words[0]);
    EXPECT_EQ(focus, (std::vector<std::pair<SPlatformWindow*, int32_t>>{{other, 5}, {r, 4}}));
}

// A view under edit as the input-method dialogue sees it.
struct View {
    bool accepts = true;
    bool open = false;
    int fontStyle = ZTFont::kStyleBold;
    int32_t selStart = 0, selLength = 0;
    std::u16string text = u"hello";
    std::vector<std::pair<int32_t, std::u16string>> reports;
    std::vector<int32_t> asks;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    std::vector<std::u16string> clauses;
};
View* g_view = nullptr;

void Answer(int slot, SPlatformNotification& n) {
    if (slot != 10 || !g_view) return;
    View& v = *g_view;
    const int32_t kind = n.words[0];
    if (kind <= 4) {
        ZTString text, clauses;
        GetText(&n, &text);
        GetSecondText(&n, &clauses);
        v.reports.emplace_back(kind, Str(text));
        int32_t s = 0, l = 0;
        GetRange(&n, &s, &l);
        v.ranges.emplace_back(s, l);
        v.clauses.push_back(Str(clauses));
        if (kind == 2) v.open = true;
        if (kind == 3 || kind == 4) v.open = false;
        return;
    }
    v.asks.push_back(kind);
    switch (kind) {
    case 5: SetNotificationValue2(&n, v.accepts); break;
    case 6: SetNotificationValue2(&n, v.accepts && v.open); break;
    case 7:
    case 14:
        SetRange(&n, v.selStart, v.selLength);
        SetNotificationValue2(&n, 1);
        break;
    case 8: {
        SetFont(&n, ZTFont(ZTString(u"Gothic", 6), 12, v.fontStyle));
        SetNotificationValue2(&n, 1);
        break;
    }
    case 9:
        SetRect(&n, SRect{10, 20, 12, 36});
        SetNotificationValue2(&n, 1);
        break;
    case 12:
        SetText(&n, ZTString(v.text.data(), int32_t(v.text.size())));
        SetNotificationValue2(&n, 1);
        break;
    default: break;
    }
}

class WindowImeTest : public wpt::WindowProcTest {
protected:
    void SetUp() override {
        WindowProcTest::SetUp();
        g_view = &view_;
        wpt::Answer() = Answer;
    }
    void TearDown() override {
        g_view = nullptr;
        WindowProcTest::TearDown();
    }
    View view_;
};

TEST_F(WindowImeTest, AWholeCompositionEndsWithTheCommittedTextInOrder) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    view_.selStart = 3;
    w32c::testime::Type(nullptr, u"かん", u"漢");
    Drain();
    std::vector<int32_t> kinds;
    for (auto& report : view_.reports) kinds.push_back(report.first);
    EXPECT_EQ(kinds, (std::vector<int32_t>{2, 2, 2, 1, 4}));
    ASSERT_EQ(view_.reports.size(), 5u);
    EXPECT_EQ(view_.reports[0].second, u"か");
    EXPECT_EQ(view_.reports[1].second, u"かん");
    EXPECT_EQ(view_.reports[2].second, u"漢");
    EXPECT_EQ(view_.reports[3].second, u"漢") << "the committed text";
    EXPECT_EQ(view_.ranges[3], std::make_pair(3, 0)) << "where the view said the composition starts";
    // The reading's cursor is the selection; the converted clause is one target clause.
    EXPECT_EQ(view_.ranges[1], std::make_pair(2, 0));
    EXPECT_EQ(view_.clauses[2], (std::u16string{1, 2}));
    // The result string is not typed a second time as characters.
    EXPECT_TRUE(Of(9).empty());

    HIMC himc = ImmGetContext(r->handle);
    LOGFONTW lf{};
    ImmGetCompositionFontW(himc, &lf);
    EXPECT_EQ(lf.lfHeight, -16) << "12 points at 96 dots per inch after the end";
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    COMPOSITIONFORM cf{};
    ImmGetCompositionWindow(himc, &cf);
    EXPECT_EQ(cf.dwStyle, DWORD(CFS_DEFAULT));
    CANDIDATEFORM cand{};
    ImmGetCandidateWindow(himc, 0, &cand);
    EXPECT_EQ(cand.dwStyle, DWORD(CFS_CANDIDATEPOS));
    EXPECT_EQ(cand.ptCurrentPos.x, 10);
    EXPECT_EQ(cand.ptCurrentPos.y, 20);
    ImmReleaseContext(r->handle, himc);
}

TEST_F(WindowImeTest, StartSetsTheViewsFontAndCaretPlace) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    w32c::testime::Start();
    HIMC himc = ImmGetContext(r->handle);
    LOGFONTW lf{};
    ImmGetCompositionFontW(himc, &lf);
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Gothic");
    EXPECT_EQ(lf.lfOutPrecision, 3);
    EXPECT_EQ(lf.lfPitchAndFamily, 0x32);
    COMPOSITIONFORM cf{};
    ImmGetCompositionWindow(himc, &cf);
    EXPECT_EQ(cf.dwStyle, DWORD(CFS_POINT));
    EXPECT_EQ(cf.ptCurrentPos.x, 10);
    EXPECT_EQ(cf.ptCurrentPos.y, 20);
    ImmReleaseContext(r->handle, himc);
    EXPECT_EQ(view_.asks, (std::vector<int32_t>{5, 6, 14, 8, 9}));
}

TEST_F(WindowImeTest, TheViewsFontStyleReachesTheCompositionFont) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    struct Case {
        int style;
        LONG weight, escapement;
        BYTE italic, underline, strikeOut;
        std::u16string face;
        LONG caretX;
    } cases[] = {
        {0, FW_NORMAL, 0, 0, 0, 0, u"Gothic", 10},
        {ZTFont::kStyleItalic | ZTFont::kStyleUnderline, FW_NORMAL, 0, 1, 1, 0, u"Gothic", 10},
        {ZTFont::kStyleStrikeout | ZTFont::kStyleBold, FW_BOLD, 0, 0, 0, 1, u"Gothic", 10},
        {ZTFont::kStyleVertical, FW_NORMAL, 2700, 0, 0, 0, u"@Gothic", 12},  // right edge for vertical text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        view_.fontStyle = c.style;
        w32c::testime::Start();
        HIMC himc = ImmGetContext(r->handle);
        LOGFONTW lf{};
        ImmGetCompositionFontW(himc, &lf);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfEscapement, c.escapement);
        EXPECT_EQ(lf.lfItalic, c.italic);
        EXPECT_EQ(lf.lfUnderline, c.underline);
        EXPECT_EQ(lf.lfStrikeOut, c.strikeOut);
        EXPECT_EQ(std::u16string(lf.lfFaceName), c.face);
        COMPOSITIONFORM cf{};
        ImmGetCompositionWindow(himc, &cf);
        EXPECT_EQ(cf.ptCurrentPos.x, c.caretX);
        ImmReleaseContext(r->handle, himc);
        w32c::testime::Cancel();
    }
}

TEST_F(WindowImeTest, ClauseStylesAndSelections) {
    Shown(0, {100, 100, 400, 300});
    using w32c::testime::Clause;
    struct Case {
        std::vector<Clause> clauses;
        int cursor;
        std::pair<int32_t, int32_t> selection;
        std::u16string clauseList;
    } cases[] = {
        {{{u"abcde", ATTR_INPUT}}, 3, {3, 0}, {5, 3}},
        {{{u"ab", ATTR_CONVERTED}, {u"cde", ATTR_TARGET_NOTCONVERTED}}, 0, {2, 3}, {2, 1, 3, 3}},
        {{{u"ab", ATTR_TARGET_CONVERTED}, {u"c", ATTR_CONVERTED}}, 0, {3, 0}, {2, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        view_.reports.clear();
        view_.ranges.clear();
        view_.clauses.clear();
        w32c::testime::Start();
        w32c::testime::Compose(nullptr, c.clauses, c.cursor);
        ASSERT_EQ(view_.reports.size(), 1u);
        EXPECT_EQ(view_.reports[0].first, 2);
        EXPECT_EQ(view_.ranges[0], c.selection);
        EXPECT_EQ(view_.clauses[0], c.clauseList);
        w32c::testime::Cancel();
    }
}

TEST_F(WindowImeTest, ANonAcceptingViewLeavesEverythingToTheSystem) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    view_.accepts = false;
    w32c::testime::Type(nullptr, u"a", u"A");
    Drain();
    ASSERT_EQ(view_.reports.size(), 2u) << "the composition is still shown to the view";
    auto keys = Of(9);
    ASSERT_EQ(keys.size(), 1u) << "the result arrives as a character";
    EXPECT_EQ(keys[0].words[0], 3);
    EXPECT_EQ(keys[0].words[2], int32_t(u'A'));
    w32c::testime::SetContext(r->handle, true);
    EXPECT_EQ(w32c::testime::ShownUi(r->handle), DWORD(ISC_SHOWUIALL));
    view_.accepts = true;
    w32c::testime::SetContext(r->handle, true);
    EXPECT_EQ(w32c::testime::ShownUi(r->handle), DWORD(ISC_SHOWUIALL & ~(ISC_SHOWUICOMPOSITIONWINDOW | ISC_SHOWUIGUIDELINE)));
}

TEST_F(WindowImeTest, ReconversionStringRespectsTheBufferSize) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    view_.selStart = 0;
    view_.selLength = 5;
    EXPECT_EQ(SendMessageW(r->handle, WM_IME_REQUEST, IMR_RECONVERTSTRING, 0), 44);
    std::u16string text;
    EXPECT_EQ(w32c::testime::Reconvert(r->handle, text), 44);
    EXPECT_EQ(text, u"hello");
    // A buffer the input method declares too small is left alone.
    EXPECT_EQ(w32c::testime::Reconvert(r->handle, text, 43), 0);
    EXPECT_TRUE(text.empty());
    // The view's text shorter than its selection: nothing.
    view_.text = u"hi";
    EXPECT_EQ(w32c::testime::Reconvert(r->handle, text), 0);
    view_.selLength = 0;
    EXPECT_EQ(SendMessageW(r->handle, WM_IME_REQUEST, IMR_RECONVERTSTRING, 0), 0);

    view_.selLength = 3;
    RECONVERTSTRING confirm{};
    confirm.dwStrLen = 3;
    EXPECT_EQ(SendMessageW(r->handle, WM_IME_REQUEST, IMR_CONFIRMRECONVERTSTRING, reinterpret_cast<LPARAM>(&confirm)), 1);
    confirm.dwStrLen = 2;
    EXPECT_EQ(SendMessageW(r->handle, WM_IME_REQUEST, IMR_CONFIRMRECONVERTSTRING, reinterpret_cast<LPARAM>(&confirm)), 0);

    IMECHARPOSITION pos{};
    pos.dwSize = sizeof pos;
    view_.selStart = 4;
    view_.selLength = 0;
    EXPECT_EQ(SendMessageW(r->handle, WM_IME_REQUEST, IMR_QUERYCHARPOSITION, reinterpret_cast<LPARAM>(&pos)), 1);
    EXPECT_EQ(pos.dwCharPos, 0u) << "an empty selection after the composition start moves to it";
    EXPECT_EQ(pos.pt.x, 110);
    EXPECT_EQ(pos.pt.y, 120);
    EXPECT_EQ(pos.cLineHeight, 16u);
    pos.dwSize = 35;
    EXPECT_EQ(SendMessageW(r->handle, WM_IME_REQUEST, IMR_QUERYCHARPOSITION, reinterpret_cast<LPARAM>(&pos)), 0);
}

TEST_F(WindowGestureTest, ConfigurationFollowsTheAnsweredFlags) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    uint32_t flags = 0;
    wpt::Answer() = [&](int slot, SPlatformNotification& n) {
        if (slot == 11 && n.words[0] == 1) SetNotificationValue2(&n, int32_t(flags));
    };
    auto config = [&] {
        GESTURECONFIG c[8]{};
        UINT count = 8;
        GetGestureConfig(r->handle, 0, 0, &count, c, sizeof(GESTURECONFIG));
        return std::vector<GESTURECONFIG>(c, c + count);
    };
    w32c::testgesture::Notify(r->handle, POINT{150, 170});
    auto all = config();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].dwID, 0u);
    EXPECT_EQ(all[0].dwBlock, DWORD(GC_ALLGESTURES));
    auto asked = Of(11);
    ASSERT_EQ(asked.size(), 1u);
    int32_t x = 0, y = 0;
    GetGesturePoint(&asked[0], &x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 70);

    flags = 1 | 4;
    w32c::testgesture::Notify(r->handle, POINT{150, 170});
    auto some = config();
    ASSERT_EQ(some.size(), 5u);
    EXPECT_EQ(some[0].dwID, DWORD(GID_PAN));
    EXPECT_EQ(some[0].dwWant, DWORD(GC_PAN | GC_PAN_WITH_SINGLE_FINGER_VERTICALLY));
    EXPECT_EQ(some[0].dwBlock, DWORD(GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY | GC_PAN_WITH_GUTTER));
    EXPECT_EQ(some[1].dwID, DWORD(GID_ZOOM));
    EXPECT_EQ(some[1].dwWant, 1u);
    for (size_t i = 2; i < 5; ++i) EXPECT_EQ(some[i].dwBlock, 1u) << i;

    // A left press right after the configuration comes from touch.
    wpt::Calls().clear();
    ti::Click(160, 160);
    ti::Click(160, 160);
    Drain();
    std::vector<int32_t> sources;
    for (auto& n : Of(7))
        if (n.words[0] == 4 || n.words[0] == 5) sources.push_back(n.words[23]);
    EXPECT_EQ(sources, (std::vector<int32_t>{4, 1}));
}

TEST_F(WindowGestureTest, FramesCarryTheirBeginValuesAndHandledOnesAreClosed) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    bool handle = true;
    wpt::Answer() = [&](int slot, SPlatformNotification& n) {
        if (slot == 11 && handle) SetGestureHandled(&n, 1);
    };
    using w32c::testgesture::Frame;
    EXPECT_EQ(Frame(r->handle, GID_BEGIN, GF_BEGIN, POINT{150, 150}, 0), 0);
    EXPECT_EQ(Frame(r->handle, GID_ZOOM, GF_BEGIN, POINT{150, 150}, 100), 0);
    EXPECT_EQ(Frame(r->handle, GID_ZOOM, 0, POINT{160, 155}, 150), 0);
    handle = false;
    Frame(r->handle, GID_ZOOM, GF_END | GF_INERTIA, POINT{170, 160}, 160);
    Frame(r->handle, GID_END, GF_END, POINT{170, 160}, 0);
    EXPECT_EQ(w32c::testgesture::OpenRecords(), 0) << "handled frames by the window, the rest by the system";
    EXPECT_EQ(KindsOf(11), (std::vector<int32_t>{2, 7, 8, 9, 3}));
    auto frames = Of(11);
    double begin = 0, now = 0;
    EXPECT_EQ(GetZoomBegin(&frames[2], &begin), 1);
    EXPECT_EQ(GetZoom(&frames[2], &now), 1);
    EXPECT_EQ(begin, 100.0);
    EXPECT_EQ(now, 150.0);
    int32_t bx = frames[3].words[kGestureBeginPoint], px = 0, py = 0, inertia = 0;
    GetGesturePoint(&frames[3], &px, &py);
    GetWord6(&frames[3], &inertia);
    EXPECT_EQ(bx, 50);
    EXPECT_EQ(px, 70);
    EXPECT_EQ(inertia, 1);
    double pan = -7;
    EXPECT_EQ(GetPanBegin(&frames[2], &pan), 0);
    EXPECT_EQ(pan, -7);
}

TEST(NotificationAccessorTest, RotationAnglesAndRefusals) {
    SPlatformNotification n;
    struct Case {
        uint64_t argument;
        double degrees;
    } cases[] = {{32767, 0.0}, {32768, 0.0}, {0, -360.0}, {65535, 360.0}};
    n.words[0] = 11;
    for (const Case& c : cases) {
        n.SetWord64(kGestureArgument, int64_t(c.argument));
        double angle = 0;
        EXPECT_EQ(GetRotate(&n, &angle), 1);
        EXPECT_NEAR(angle, c.degrees, 0.02) << c.argument;
    }
    n.words[0] = 8;
    double out = 5;
    EXPECT_EQ(GetRotateBegin(&n, &out), 0);
    EXPECT_EQ(out, 5);

    n = SPlatformNotification{};
    n.words[0] = 3;
    n.words[kMoveChanged] = 0;
    n.words[kMoveRect + 2] = 9;
    EXPECT_EQ(SetMoveRect(&n, SRect{0, 0, 9, 0}), 1);
    EXPECT_EQ(n.words[kMoveChanged], 0) << "the same rectangle changes nothing";
    n.words[0] = 2;
    EXPECT_EQ(SetMoveRect(&n, SRect{1, 1, 1, 1}), 0);
    SRect rect{};
    EXPECT_EQ(GetMoveRect(&n, &rect), 0);
    int32_t id = 7;
    n.words[0] = 1;
    EXPECT_EQ(GetDrawWord18(&n, &id), 0);
    EXPECT_EQ(id, 0) << "a refused call leaves 0";
    double scale = 0;
    EXPECT_EQ(GetScaleAnswer(&n, &scale), 0);
    EXPECT_EQ(scale, 1.0);
}

TEST(NotificationAccessorTest, EveryAccessorRefusesANullNotification) {
    int32_t i = 0;
    int64_t l = 0;
    double d = 0, e = 0;
    SRect r{};
    ZTString s;
    ZTFont f;
    Zantor::ZTTimeSecond t;
    const SPlatformNotification* c = nullptr;
    SPlatformNotification* m = nullptr;
    const int answers[] = {
        GetNotificationValue1(c, &i), GetNotificationValue2(c, &i), SetNotificationValue2(m, 1), SetNotificationKind(m, 1),
        GetWord2(c, &i), GetPointAsReals(c, &d, &e), GetWord3(c, &i), GetWord4(c, &i), GetWord6(c, &i), GetWord7(c, &i),
        GetReal8(c, &d), GetReal10(c, &d), GetReal12(c, &d), GetReal16(c, &d), GetReal30(c, &d), GetWord14(c, &i),
        GetWord15(c, &i), GetWord20(c, &i), GetWord21(c, &i), GetWord22(c, &i), GetWord23(c, &i), GetWord24(c, &i),
        GetTime18(c, &l), GetRealPoint26(c, &d, &e), SetWord32(m, 1), SetWord6(m, 1), GetHitPoint(c, &i, &i),
        SetHitAnswer(m, 1), GetSizingEdge(c, &i), GetMoveRect(c, &r), SetMoveRect(m, r), GetSize(c, &i, &i),
        GetUpdateRect(c, &r), GetDrawWord18(c, &i), GetTickTime(c, &t), GetTooltipId(c, &l), GetTooltipPoint(c, &d, &e),
        SetTooltipText(m, s), GetText(c, &s), SetText(m, s), GetSecondText(c, &s), SetSecondText(m, s), GetFont(c, &f),
        SetFont(m, f), GetRange(c, &i, &i), SetRange(m, 1, 1), GetRect(c, &r), SetRect(m, r), GetWords38(c, &i, &i),
        SetGestureHandled(m, 1), GetGesturePoint(c, &i, &i), GetGestureZero(c, &l), GetPanBegin(c, &d), GetPan(c, &d),
        GetZoomBegin(c, &d), GetZoom(c, &d), GetRotateBegin(c, &d), GetRotate(c, &d), GetGestureModifiers(c, &i)};
    for (size_t k = 0; k < std::size(answers); ++k) EXPECT_EQ(answers[k], 0) << k;
}

} // namespace

namespace {

TEST_F(WindowKeyTest, KeysHeldWhenTheApplicationLosesTheKeyboardAreReleasedForTheMainWindow) {
    SPlatformWindow* main = Shown(kMainWindowKind, {100, 100, 400, 300});
    ti::KeyDown(VK_LSHIFT);
    Drain();
    wpt::Calls().clear();
    SendMessageW(main->handle, WM_ACTIVATEAPP, FALSE, 0);
    bool released = false;
    for (auto& n : Of(9))
        if (n.words[0] == 2 && n.words[1] == kKeyCodeLeftShift) released = true;
    EXPECT_TRUE(released);
    EXPECT_FALSE(IsApplicationActive());
    ti::KeyUp(VK_LSHIFT);
    Drain();
}

} // namespace

namespace {

TEST_F(WindowMouseTest, WhileBusyTheCursorQueryShowsTheWaitCursor) {
    SPlatformWindow* r = Shown(0, {100, 100, 400, 300});
    ti::MoveTo(150, 150);
    Drain();
    BeginBusyCursor();
    wpt::Calls().clear();
    SendMessageW(r->handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(r->handle), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_TRUE(Of(7).empty());
    EndBusyCursor();
    wpt::Calls().clear();
    SendMessageW(r->handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(r->handle), MAKELPARAM(HTCAPTION, WM_MOUSEMOVE));
    auto queries = Of(7);
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ(queries.back().words[0], 15);
    EXPECT_EQ(queries.back().words[15], 2) << "the caption's framework code";
}

TEST_F(WindowKeyTest, LosingTheKeyboardForgetsTheKeysTheHookSawDown) {
    SPlatformWindow* main = Shown(kMainWindowKind, {100, 100, 400, 300});
    ti::KeyDown(VK_LCONTROL);
    Drain();
    ASSERT_EQ(GetHookedKeyState(VK_LCONTROL), 0x80);
    SendMessageW(main->handle, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(GetHookedKeyState(VK_LCONTROL), 0);
    wpt::Calls().clear();
    SendMessageW(main->handle, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageW(main->handle, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_TRUE(Of(9).empty()) << "released once only";
    ti::KeyUp(VK_LCONTROL);
    Drain();
}

} // namespace
