// A window's notifications: the non-client hit test over grids against a Python model, injected pointer,
// key, input-method and gesture input reaching the views, drops through the platform's drag loop,
// tooltips, board text requests, system commands and scale changes.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCursor.h"
#include "framework/app/ZTDropSourceEventParameter.h"
#include "framework/app/ZTFormDataEventParameter.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTHitTestEventParameter.h"
#include "framework/app/ZTInputMethodEventParameter.h"
#include "framework/app/ZTModalMode.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/platform/CursorsWin.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "framework/platform/PlatformNotificationWin.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/ui/tests/SashTestKit.h"
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/window/ZTDragDrop.h"
#include "framework/ui/window/ZTWindowFrame.h"
#include "framework/ui/window/ZTWindowTitleBar.h"
#include "testkit/PythonOracle.h"
#include "win32compat/testing/TestGesture.h"
#include "win32compat/testing/TestIme.h"

using namespace Zantor;
using Legacy::SPlatformNotification;
using sashtest::Join;
using sashtest::Probe;
namespace ti = w32c::testinput;

namespace {

// Drives real windows in two ways and checks what comes back. Some tests inject input or send
// platform messages and read the log that the probe views share; others fill an
// SPlatformNotification by hand, pass it to one of the window's handlers and read the answer from
// the same record. The words of a record are positional, so each test depends on the indexes its
// handler uses. Injected input has to be pumped through before the log is read, and the log is
// cleared after the setup so that only the tested input remains. The hit test is compared with a
// Python model over a grid of points.
std::string U8(const ZTString& s) {
    ZTData d;
    StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

// Turns the part code a view reports into the short name that the Python model uses as its key.
// Part 0 and codes outside the table give "none", which the model maps to its code 11 and from
// there to the answer 14.
const char* PartName(int32_t part) {
    struct Row {
        const ZTIdentifier* id;
        const char* name;
    };
    // The rows hold addresses, so the identifier's value is read with Get at each lookup and not
    // when the table is built.
    static const Row rows[] = {
        {&HitCaption, "caption"},       {&HitTopEdge, "top"},           {&HitTopLeftCorner, "tl"},
        {&HitTopLeftTopArm, "tl-top"},  {&HitTopLeftSideArm, "tl-side"}, {&HitTopRightCorner, "tr"},
        {&HitTopRightTopArm, "tr-top"}, {&HitTopRightSideArm, "tr-side"}, {&HitLeftEdge, "left"},
        {&HitRightEdge, "right"},       {&HitBottomEdge, "bottom"},     {&HitBottomLeftCorner, "bl"},
        {&HitBottomLeftBottomArm, "bl-bottom"}, {&HitBottomLeftSideArm, "bl-side"},
        {&HitBottomRightCorner, "br"},  {&HitBottomRightBottomArm, "br-bottom"},
        {&HitBottomRightSideArm, "br-side"},
    };
    for (const Row& row : rows)
        if (part != 0 && uint32_t(part) == row.id->Get()) return row.name;
    return "none";
}

// The window's hit-test answer, written from its description: the frame part under the point (role and
// part of the view found), the window's style, state and blocked flags, and the platform's own code.
const char* kHitModel = R"PY(
import sys

FOLDED = {"tl-side": 6, "tl": 6, "bl-side": 6, "bl": 6, "tr-side": 7, "tr": 7, "br-side": 7, "br": 7,
          "caption": 2, "top": 2, "bottom": 2, "tl-top": 2, "tr-top": 2, "bl-bottom": 2, "br-bottom": 2}
PLAIN = {"caption": 2, "top": 3, "tl": 4, "tl-top": 4, "tl-side": 4, "tr": 5, "tr-top": 5, "tr-side": 5,
         "left": 6, "right": 7, "bottom": 8, "bl": 9, "bl-bottom": 9, "bl-side": 9, "br": 10,
         "br-bottom": 10, "br-side": 10}
TO_PLATFORM = {1: 1, 2: 2, 3: 6, 4: 7, 5: 8, 6: 9, 7: 10, 8: 11, 9: 12, 10: 13}

def answer(f):
    native, found, role, part, resizable, folded, caption, moves, transparent, modal, menu, popup = f
    native, found, role, resizable, folded, caption, moves = map(int, (native, found, role, resizable, folded, caption, moves))
    transparent, modal, menu, popup = map(int, (transparent, modal, menu, popup))
    if transparent:
        return 17
    if not found:
        a = native
    else:
        if role == 2 and not resizable:
            c = 2
        elif role in (2, 3):
            c = (FOLDED if folded else PLAIN).get(part, 11)
        else:
            c = 2 if caption else 1
        if c == 2 and moves:
            c = 1
        a = TO_PLATFORM.get(c, 14)
    if (modal or menu) and a in (3, 4, 5, 14):
        a = 15
    if popup and 2 <= a <= 13:
        a = 1
    return a

for line in sys.stdin:
    print(answer(line.split()))
)PY";

// Fills the words from index 0 in the order given and leaves the others as the record's
// constructor set them. Record({16, 20, 20}) sets words 0, 1 and 2.
SPlatformNotification Record(std::initializer_list<int32_t> words) {
    SPlatformNotification n;
    int i = 0;
    for (int32_t w : words) n.words[i++] = w;
    return n;
}

// A view that answers the input-method questions from its own state and logs what it is told.
class TextProbe : public ZTView {
public:
    // CompleteCreation takes the shared pointer, so it can only run once make_shared has returned;
    // that is why views are made here and not by the constructor alone. The tests call TakeFocus
    // on the view, for which it is given a focus acceptance.
    static std::shared_ptr<TextProbe> Make(const SRect& frame) {
        auto view = std::make_shared<TextProbe>();
        ZTView::CompleteCreation(view);
        view->SetFrame(frame);
        view->SetFocusAcceptance(0xFF);
        return view;
    }
    // Logs the question as code, text, range and point, for example "10 '' 3+4 @7,8", then fills
    // in all the answer fields whatever the code is. The window decides which of them go back to
    // the record, and that choice is what the test on the single codes observes.
    uint32_t HandleInputMethod(ZTEvent& event) override {
        ZTInputMethodEventParameter p(event);
        const int32_t code = ZTInputMethodEventParameter::PlatformCodeOfKind(event.GetKind());
        std::ostringstream s;
        s << code << " '" << U8(p.GetText()) << "' " << p.GetRange().start << "+"
          << p.GetRange().length << " @" << p.GetPoint().x << "," << p.GetPoint().y;
        if (code == 2) s << " attr" << p.GetAttributeText().GetLength();
        seen.push_back(s.str());
        // Committed text adds up over several events, while marked text is replaced, since each
        // composition step brings the whole reading anew.
        if (code == 1) committed += U8(p.GetText());
        if (code == 2) marked = U8(p.GetText());
        // Every answer field gets a value derived from the code, so that what is copied back shows.
        p.SetResult(code == 5 ? 1 : code == 6 ? (marked.empty() ? 0 : 1) : 100 + code);
        // For code 7 this is start 7 and length 17, for code 14 it is 14 and 24, so a copied range
        // shows which event it came from.
        p.SetRange(SRange{code, 10 + code});
        p.SetRect(SRect{code, code, code + 20, code + 16});
        p.SetText(ZTString(("answer" + std::to_string(code)).c_str()));
        SFontDescription font;
        font.faceName = ZTString("Answer");
        // Code 8 gives 18, the one font size expected to reach a record.
        font.size = 10.0 + code;
        p.SetFont(font);
        // The answers have so far been set on the parameter object only; this puts them into the
        // event, where the sender reads them.
        p.WriteTo(event);
        return 1;
    }
    std::vector<std::string> seen;
    std::string committed;
    std::string marked;
};

// Adds window helpers to the sash fixture, whose shared log the probe views write to. Coordinates
// in the tests are client coordinates until Screen converts them, because injected pointer input
// takes screen positions.
class WindowNotifications : public sashtest::SashTest {
protected:
    // Handling input can post more input, so the queue is pumped until a round finds nothing. The
    // limit of 20 rounds keeps a window that goes on producing messages from hanging the test.
    void Settle() {
        for (int i = 0; i < 20 && ti::Pump() > 0; ++i) {
        }
        Pump();
    }
    static SPoint Screen(const std::shared_ptr<ZTWindow>& window, int32_t x, int32_t y) {
        SPoint out;
        window->ClientToScreen(out, SPoint{x, y});
        return out;
    }
    static HWND Handle(const std::shared_ptr<ZTWindow>& window) { return window->GetPlatformWindow()->handle; }
    // Injected keys go to the window that has the keyboard focus, so tests that type call this
    // before a view takes the focus inside the window.
    static void Activate(const std::shared_ptr<ZTWindow>& window) {
        SetForegroundWindow(Handle(window));
        SetFocus(Handle(window));
    }
    // A window of the hub's own chrome at the given frame.
    std::shared_ptr<ZTWindow> Chrome(uint32_t style, uint32_t options, SRect frame = SRect{200, 150, 520, 390}) {
        return Shown(1, style, 1, options, frame);
    }
};

// ---- Hit test ----------------------------------------------------------------------------------------

TEST_F(WindowNotifications, HitTestOverGridsOfWindowsAndStatesMatchesTheModel) {
    constexpr uint32_t kResizable = kWindowStyleCaption | kWindowStyleResizable | kWindowStyleCloseBox |
                                    kWindowStyleMinimizeBox | kWindowStyleMaximizeBox;
    constexpr uint32_t kFixed = kWindowStyleCaption | kWindowStyleCloseBox;
    struct Case {
        const char* name;
        uint32_t style;
        uint32_t options;
        bool folded;
        bool transparent;
        // At most one blocker per case, so that a wrong answer points to a single rule of the
        // model.
        int blocker;  // 0 none, 1 modal dialog, 2 open menu, 3 popup
        bool captionRegion;
    };
    const Case cases[] = {
        {"resizable", kResizable, 0, false, false, 0, false},
        {"fixed", kFixed, 0, false, false, 0, false},
        {"small caption", kWindowStyleSmallCaption | kWindowStyleResizable | kWindowStyleCloseBox, 0, false, false, 0, false},
        {"moves itself", kResizable, kWindowOptionMovesItself, false, false, 0, false},
        {"folded", kResizable, kWindowOptionFolds, true, false, 0, false},
        {"transparent", kResizable, 0, false, true, 0, false},
        {"modal dialog", kResizable, 0, false, false, 1, false},
        {"open menu", kResizable, 0, false, false, 2, false},
        {"popup", kResizable, 0, false, false, 3, false},
        {"caption region", kFixed, 0, false, false, 0, true},
    };
    // Three lists with a common index: the input line for the model, the window's answer, and a
    // readable place for the failure message. Each grid point has to add to all of them.
    std::vector<std::string> lines, got, where;
    for (const char* desktop : {"1280x800@96", "1280x800@144"})
    for (const Case& c : cases) {
        ti::SetDesktop(desktop);
        auto window = Chrome(c.style, c.options);
        if (c.folded) window->SetFolded(true);
        if (c.transparent) window->SetHitTestTransparent(true);
        std::shared_ptr<ZTWindow> other;
        // The blocker is kept in a variable of the loop body, so it lives through the whole grid
        // and can be destroyed before the window it blocks.
        if (c.blocker == 1) {
            other = ShownModalDialog();
        } else if (c.blocker == 2) {
            other = Make(1, 0, kWindowKindMenu, 0);
            other->SetFrame(SRect{700, 500, 800, 560});
            other->CreateAsMenu(window);
            other->Show(true);
        } else if (c.blocker == 3) {
            other = Make(1, 0, kWindowKindPopup, 0);
            other->SetFrame(SRect{700, 500, 800, 560});
            other->Show(true);
        }
        Pump();
        if (c.captionRegion) {
            // The hole is cut out of the caption region, so points inside it have to answer like
            // ordinary content.
            auto holes = std::make_shared<std::vector<SRect>>(std::vector<SRect>{SRect{60, 40, 90, 60}});
            window->SetCaptionRegion(SRect{40, 30, 200, 70}, holes);
        }
        const SRect client = window->GetClientRect();
        const SRect area = window->GetCaptionArea();
        // A client area of 320 by 240 gives 46 columns and 80 rows, 3680 points per case. The
        // steps are small because borders and corner arms are only a few pixels wide.
        for (int32_t y = 0; y < client.bottom; y += 3) {
            for (int32_t x = 0; x < client.right; x += 7) {
                const SPoint p{x, y};
                auto view = window->GetFrameView()->FindViewAt(p);
                const uint32_t role = view ? GetViewFramePartRole(view) : 0;
                int32_t part = 0;
                // Parts are asked for only where the model looks at them, in views with role 2 or
                // 3. HitTest works in the view's own coordinates, so the point is converted first;
                // elsewhere the part stays 0 and prints as "none".
                if (view && (role == 2 || role == 3)) {
                    SPoint local;
                    view->ConvertPointFromWindow(local, p);
                    view->HitTest(part, local);
                }
                // Computed here from the rectangles and not asked of the window, so that the
                // window's own region test is checked too. Right and bottom edges are exclusive:
                // 60,40 lies in the hole, while 90,40 is caption again.
                bool inCaption = c.captionRegion && x >= area.left && x < area.right && y >= area.top && y < area.bottom &&
                                 !(x >= 60 && x < 90 && y >= 40 && y < 60);
                const bool resizable = (window->GetStyle() & kWindowStyleResizable) != 0;
                std::ostringstream line;
                // The field order has to match the unpacking in the model's answer function. The
                // leading 1 is the native code, which the model returns where no view is found.
                line << 1 << ' ' << (view ? 1 : 0) << ' ' << role << ' ' << PartName(part) << ' ' << resizable << ' '
                     << window->IsFolded() << ' ' << inCaption << ' ' << ((c.options & kWindowOptionMovesItself) != 0)
                     << ' ' << c.transparent << ' ' << window->IsBlockedByModalDialog() << ' ' << window->HasOpenMenu()
                     << ' ' << window->IsBlockedByPopup();
                lines.push_back(line.str());
                SPlatformNotification n = Record({1, x, y, 1, 14});
                window->OnHitTest(&n);
                // Word 4 holds the answer. It went in as 14, so a handler that wrote nothing would
                // be compared as 14.
                got.push_back(std::to_string(n.Word(4)));
                where.push_back(std::string(desktop) + " " + c.name + " at " + std::to_string(x) + "," + std::to_string(y));
            }
        }
        if (other) Legacy::DestroyPlatformWindow(other->GetPlatformWindow(), false);
        Legacy::DestroyPlatformWindow(window->GetPlatformWindow(), false);
        Pump();
    }
    ti::SetDesktop(nullptr);
    // A point on the part "top" of a plain resizable window gives code 3 and then answer 6.
    // Folded, the same part gives 2, as the caption does. On the left edge the plain answer is 9,
    // which a modal dialog leaves alone and a popup turns into 1.
    const auto expected = testkit::RunPython(kHitModel, lines);
    ASSERT_EQ(expected.size(), got.size());
    // Agreement with the model means little if the points miss the interesting parts, so at least
    // twelve different answers have to turn up.
    EXPECT_GE(std::set<std::string>(got.begin(), got.end()).size(), 12u) << "the grids reach most answers";
    // Reporting stops after ten differences, because one wrong rule can affect thousands of
    // points.
    size_t wrong = 0;
    for (size_t i = 0; i < got.size() && wrong < 10; ++i)
        if (got[i] != expected[i]) {
            ++wrong;
            ADD_FAILURE() << where[i] << ": " << lines[i] << " gives " << got[i] << ", model " << expected[i];
        }
}

TEST_F(WindowNotifications, TheNativeHitTestAsksTheWindowAndAHandlerMayRefuseOrReplaceTheCode) {
    auto window = Chrome(kWindowStyleCaption | kWindowStyleResizable | kWindowStyleCloseBox, 0);
    // WM_NCHITTEST carries screen coordinates in its LPARAM, so the client point is converted
    // before the message is sent.
    auto ask = [&](int32_t x, int32_t y) {
        const SPoint s = Screen(window, x, y);
        return SendMessageW(Handle(window), WM_NCHITTEST, 0, MAKELPARAM(s.x, s.y));
    };
    const SRect client = window->GetClientRect();
    EXPECT_EQ(ask(client.right / 2, client.bottom / 2), HTCLIENT);
    EXPECT_EQ(ask(client.right / 2, 0), HTTOP);
    EXPECT_EQ(ask(client.right - 1, client.bottom - 1), HTBOTTOMRIGHT);
    EXPECT_EQ(ask(client.right / 3, window->GetTitleBarHeight() - 2), HTCAPTION);
    int32_t mode = 0;
    // The handler sees each event the window sends but reacts to hit tests alone. Returning 0
    // leaves the window's own answer in place, which is also what mode 0 does; returning 1 makes
    // the changed parameter count.
    auto connection = window->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        if (e.GetKind() != HitTestEvent || mode == 0) return 0;
        ZTHitTestEventParameter p(e);
        if (mode == 1) p.SetHit(0);
        else p.SetHitPart(7);
        p.WriteTo(e);
        return 1;
    });
    mode = 1;
    EXPECT_EQ(ask(client.right / 2, client.bottom / 2), HTTRANSPARENT) << "a cleared flag lets the point through";
    mode = 2;
    EXPECT_EQ(ask(client.right / 2, client.bottom / 2), HTRIGHT) << "the handler's framework code 7";
    // The handler refers to the local variable mode, which goes out of scope before the window
    // does, so it is disconnected while both still exist.
    connection.disconnect();
}

// ---- Pointer -----------------------------------------------------------------------------------------

TEST_F(WindowNotifications, InjectedClicksMovesAndWheelReachTheViewsAtTheirPositions) {
    auto window = Open();
    auto a = Probe::Make("A", SRect{10, 10, 110, 60}, 7, log);
    auto b = Probe::Make("B", SRect{150, 20, 250, 120}, 7, log);
    window->AddSubview(a);
    window->AddSubview(b);
    Activate(window);
    Settle();
    const SPoint pa = Screen(window, 30, 25), pb = Screen(window, 160, 100);
    ti::MoveTo(pa.x, pa.y);
    Settle();
    // The first move and its enter line belong to the setup; clearing here leaves the click, the
    // move to B and the wheel turn in the log.
    log.clear();
    ti::Click(pa.x, pa.y);
    ti::MoveTo(pb.x, pb.y);
    // 240 is two notches of the platform's 120 units. The log still gets a single wheel line.
    ti::Wheel(240);
    Settle();
    // The root view tells A that the pointer left with the position of the move that took it out.
    EXPECT_EQ(Join(log), "A move 20,15; A down 20,15; A up 20,15; A leave 150,90; B enter 10,80; B move 10,80; B wheel 10,80");
}

// Fills a record word by word with mostly different values and checks that each getter returns the
// one meant for it. The handler is called directly, so no platform message has a part in the
// values.
TEST_F(WindowNotifications, MousePayloadsCarryTheRecordsValuesAndTheBlockedFlags) {
    auto window = Open();
    // The payload as the window built it, before the root view routes it (a blocked window's views get no
    // pointer input).
    std::vector<ZTMouseEventParameter> seen;
    // Connected to the frame view, where the event arrives first. The payload is copied into the
    // list, since the event is gone when the test reads it, and 0 lets the routing go on.
    window->GetFrameView()->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        if (e.GetKind() == MouseWheelEvent) seen.emplace_back(e);
        return 0;
    });
    auto dialog = ShownModalDialog();
    SPlatformNotification n;
    n.words[0] = 13;
    n.words[1] = 40;
    n.words[2] = 30;
    n.words[3] = 2;
    n.words[4] = 3;
    n.words[6] = 3;
    n.SetReal(10, 3.25);
    n.words[14] = 4;
    n.SetReal(16, 0.5);
    n.SetWord64(18, 12345);
    n.words[21] = 90;
    n.words[23] = 4;
    window->OnMouse(&n);
    ASSERT_EQ(seen.size(), 1u);
    const ZTMouseEventParameter& m = seen[0];
    EXPECT_EQ(m.GetWindowLocation().x, 40);
    EXPECT_EQ(m.GetTrackingLocation().y, 30);
    EXPECT_EQ(m.GetButtons(), 2);
    EXPECT_EQ(m.GetWheelSteps(), 3);
    EXPECT_EQ(m.GetVerticalWheelSteps(), 3);
    EXPECT_EQ(m.GetVerticalWheelDelta(), 3.25);
    EXPECT_EQ(m.GetModifiers(), 4);
    EXPECT_EQ(m.GetPressure(), 0.5);
    EXPECT_EQ(m.GetPressureAgain(), 0.5);
    EXPECT_EQ(m.GetTime(), 12345);
    EXPECT_EQ(m.GetPenValue2(), 90);
    EXPECT_EQ(m.GetPointingDevice(), 4);
    // The dialog sets one of the three blocking flags; the other two have to stay 0, which shows
    // that they are filled separately.
    EXPECT_EQ(m.GetBlockedByModalDialog(), 1);
    EXPECT_EQ(m.GetOpenMenuWindow(), 0);
    EXPECT_EQ(m.GetBlockedByPopup(), 0);
}

TEST_F(WindowNotifications, CaptureLossLowersTheCount) {
    auto window = Open();
    auto a = Probe::Make("A", SRect{10, 10, 110, 60}, 7, log);
    window->AddSubview(a);
    Activate(window);
    Settle();
    ASSERT_TRUE(a->SetMouseCapture());
    // The count is read after the capture and compared relatively afterwards, so the test does not
    // depend on how many steps taking the capture adds.
    const int32_t raised = window->GetCaptureCount();
    EXPECT_GT(raised, 0);
    log.clear();
    // The platform call is used and not the view's own release, so the window learns of the loss
    // from a notification, as when another window takes the capture.
    ReleaseCapture();
    Settle();
    EXPECT_EQ(window->GetCaptureCount(), raised - 1);
    EXPECT_NE(Join(log).find("A lost"), std::string::npos) << Join(log);

}

TEST_F(WindowNotifications, TheCursorFollowsTheHitCode) {
    // The framework's cursors, from its own package.
    DestroyCursorTable();
    // The old table is destroyed first and the resource manager created before the new table, so
    // that the table is built with the package at hand.
    ZTResourceManager::Create();
    CreateCursorTable();
    auto window = Open();
    auto a = Probe::Make("A", SRect{10, 10, 110, 60}, 7, log);
    a->SetCursor(GetFrameworkCursor(CursorKey2));
    window->AddSubview(a);
    Settle();
    struct Row {
        WORD hit;
        const ZTIdentifier* key;
    };
    // Opposite edges share a cursor, and so do diagonally opposite corners: top left and bottom
    // right both use CursorKey12, top right and bottom left CursorKey13.
    const Row rows[] = {{HTTOP, &CursorKey10},      {HTBOTTOM, &CursorKey10},     {HTLEFT, &CursorKey11},
                        {HTRIGHT, &CursorKey11},    {HTTOPLEFT, &CursorKey12},    {HTBOTTOMRIGHT, &CursorKey12},
                        {HTTOPRIGHT, &CursorKey13}, {HTBOTTOMLEFT, &CursorKey13}, {HTCAPTION, &CursorKey1}};
    for (const Row& row : rows) {
        // The low word of the LPARAM is the hit code and the high word the mouse message that
        // caused the request.
        SendMessageW(Handle(window), WM_SETCURSOR, WPARAM(Handle(window)), MAKELPARAM(row.hit, WM_MOUSEMOVE));
        const auto cursor = GetFrameworkCursor(*row.key);
        EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(Handle(window), GCLP_HCURSOR)),
                  Legacy::GetCursorHandle(cursor->GetPlatformCursor()))
            << "hit code " << row.hit;
    }
    // In the client area the view under the pointer names its cursor.
    const SPoint inside = Screen(window, 20, 20);
    // WM_SETCURSOR has no coordinates, so for HTCLIENT the pointer really has to be over A, at
    // client 20,20, for its cursor to be found.
    SetCursorPos(inside.x, inside.y);
    SendMessageW(Handle(window), WM_SETCURSOR, WPARAM(Handle(window)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(Handle(window), GCLP_HCURSOR)),
              Legacy::GetCursorHandle(GetFrameworkCursor(CursorKey2)->GetPlatformCursor()));
    // Taken down in the reverse order of creation, the table before the resource manager.
    DestroyCursorTable();
    DestroyResourceManager();
}

TEST_F(WindowNotifications, ThePointerFocusQueryAnswersTheViewsProperty) {
    auto window = Open();
    auto a = Probe::Make("A", SRect{10, 10, 110, 60}, 7, log);
    window->AddSubview(a);
    Settle();
    SPlatformNotification n = Record({16, 20, 20});
    window->OnMouse(&n);
    // Word 32 is the answer: 0 while A lacks the property, 1 once its vault holds it.
    EXPECT_EQ(n.Word(32), 0);
    a->GetVault().SetUInt(PointerFocusKey, 1);
    window->OnMouse(&n);
    EXPECT_EQ(n.Word(32), 1);
    // A fresh record, because the old one still holds the 1 from the query before. The point
    // 200,150 lies outside A, which ends at 110,60.
    n = Record({16, 200, 150});
    window->OnMouse(&n);
    EXPECT_EQ(n.Word(32), 0) << "no property on the view there";
}

// ---- Keys --------------------------------------------------------------------------------------------

TEST_F(WindowNotifications, KeysReachTheFocusViewAndAnAltReleaseClearsTheHighlight) {
    auto window = Open(kWindowOptionHighlight);
    auto a = Probe::Make("A", SRect{10, 10, 110, 60}, 7, log);
    a->SetFocusAcceptance(0xFF);
    window->AddSubview(a);
    Activate(window);
    Settle();
    ASSERT_TRUE(a->TakeFocus());
    log.clear();
    ti::Key('Q');
    Settle();
    EXPECT_EQ(Join(log), "A keydown; A char; A keyup");
    // The highlight is set directly, so the press and release of Alt that follow are what has to
    // clear it.
    window->SetHighlighted(1);
    ti::KeyDown(VK_MENU);
    ti::KeyUp(VK_MENU);
    Settle();
    EXPECT_FALSE(window->IsHighlighted());
}

TEST_F(WindowNotifications, KeysAreDroppedWhileAnotherWindowHoldsTheCapture) {
    auto window = Open();
    auto a = Probe::Make("A", SRect{10, 10, 110, 60}, 7, log);
    a->SetFocusAcceptance(0xFF);
    window->AddSubview(a);
    auto other = Shown(1, 0x1, 1, 0, SRect{500, 400, 600, 480});
    Activate(window);
    Settle();
    ASSERT_TRUE(a->TakeFocus());
    // The capture goes to the second window while the focus stays with A, so the capture alone
    // accounts for the missing keys. The same key after the release shows that A could have
    // received it.
    SetCapture(Handle(other));
    log.clear();
    ti::Key('Q');
    Settle();
    EXPECT_EQ(Join(log), "");
    ReleaseCapture();
    Settle();
    log.clear();
    ti::Key('Q');
    Settle();
    EXPECT_EQ(Join(log), "A keydown; A char; A keyup");
}

// ---- Input method ------------------------------------------------------------------------------------

TEST_F(WindowNotifications, AnInputMethodCompositionReachesTheFocusView) {
    auto window = Open();
    auto text = TextProbe::Make(SRect{10, 10, 200, 40});
    window->AddSubview(text);
    Activate(window);
    Settle();
    ASSERT_TRUE(text->TakeFocus());
    w32c::testime::Type(Handle(window), u"kanji", u"\u6f22\u5b57");
    Settle();
    // The two committed characters as six UTF-8 bytes. The comparison is exact, so a character
    // committed twice would fail too.
    EXPECT_EQ(text->committed, "\xe6\xbc\xa2\xe5\xad\x97");
    EXPECT_FALSE(text->marked.empty()) << "the reading was shown as marked text first";
}

// Sends the codes 1 to 16 one at a time and checks both directions: which fields of the record the
// view gets to see, and which of its answers come back. The view answers everything, so a field
// that keeps its preset value was not copied.
TEST_F(WindowNotifications, EachInputMethodCodeCopiesItsInAndOutFields) {
    auto window = Open();
    auto text = TextProbe::Make(SRect{10, 10, 200, 40});
    window->AddSubview(text);
    Activate(window);
    Settle();
    ASSERT_TRUE(text->TakeFocus());
    struct Row {
        int32_t code;
        const char* in;   // what the view saw
        const char* out;  // what the record holds afterwards: result, range, rect, text, font size
    };
    // In the second row, attr2 is the length of "ab". Text goes in for codes 1 and 2 only, the
    // point for 10 and 11. On the way back the rectangle returns for code 9, the text for 12 and
    // the font for 8.
    const Row rows[] = {
        {1, "1 'in' 3+4 @0,0", "101 5:6 1,1 in 0"},      {2, "2 'in' 3+4 @0,0 attr2", "102 5:6 1,1 in 0"},
        {3, "3 '' 0+0 @0,0", "103 5:6 1,1 in 0"},        {4, "4 '' 0+0 @0,0", "104 5:6 1,1 in 0"},
        {5, "5 '' 0+0 @0,0", "1 5:6 1,1 in 0"},          {6, "6 '' 0+0 @0,0", "1 5:6 1,1 in 0"},
        {7, "7 '' 0+0 @0,0", "107 7:17 1,1 in 0"},       {8, "8 '' 3+4 @0,0", "108 5:6 1,1 in 18"},
        {9, "9 '' 3+4 @0,0", "109 5:6 9,9 in 0"},        {10, "10 '' 3+4 @7,8", "110 10:20 1,1 in 0"},
        {11, "11 '' 3+4 @7,8", "111 11:21 1,1 in 0"},    {12, "12 '' 3+4 @0,0", "112 5:6 1,1 answer12 0"},
        {13, "13 '' 0+0 @0,0", "113 13:23 1,1 in 0"},    {14, "14 '' 0+0 @0,0", "114 14:24 1,1 in 0"},
        {15, "15 '' 3+4 @0,0", "115 5:6 1,1 in 0"},      {16, "16 '' 0+0 @0,0", "116 5:6 1,1 in 0"},
    };
    // Code 6 is answered from the marked text: 1 when there is some, 0 when it is empty.
    text->marked = "x";
    for (const Row& row : rows) {
        SPlatformNotification n;
        n.words[0] = row.code;
        n.text = ZTString("in");
        n.secondText = ZTString("ab");
        n.words[Legacy::kImeRange] = 3;
        n.words[Legacy::kImeRange + 1] = 4;
        n.words[38] = 7;
        n.words[39] = 8;
        // Answer fields preset, so that a field the code does not copy back keeps its value.
        Legacy::SetRect(&n, SRect{1, 1, 2, 2});
        text->seen.clear();
        window->OnInputMethod(&n);
        ASSERT_EQ(text->seen.size(), 1u) << row.code;
        EXPECT_EQ(text->seen[0], row.in) << row.code;
        std::ostringstream out;
        // For codes that return no range, the fixed text 5:6 is printed in its place, so the
        // tables keep one format; the check below then makes sure that the record still holds 3
        // and 4.
        const bool rangeCopied = row.code == 7 || row.code == 10 || row.code == 11 || row.code == 13 || row.code == 14;
        out << n.Word(1) << ' ' << (rangeCopied ? n.Word(Legacy::kImeRange) : 5) << ':'
            << (rangeCopied ? n.Word(Legacy::kImeRange + 1) : 6) << ' ' << n.Word(Legacy::kImeRect) << ','
            << n.Word(Legacy::kImeRect + 1) << ' ' << U8(n.text) << ' ' << int(n.font.GetSize());
        if (!rangeCopied) {
            EXPECT_EQ(n.Word(Legacy::kImeRange), 3) << "range left alone by code " << row.code;
            EXPECT_EQ(n.Word(Legacy::kImeRange + 1), 4);
        }
        EXPECT_EQ(out.str(), row.out) << row.code;
    }
}

// ---- Gestures ----------------------------------------------------------------------------------------

TEST_F(WindowNotifications, GestureConfigurationBitsComeFromTheViewsThatHandleEachGesture) {
    auto window = Open();
    auto a = Probe::Make("A", SRect{10, 10, 110, 60}, 7, log);
    window->AddSubview(a);
    Settle();
    // The acceptance bits of the view under the point come back unchanged as flags, alone or
    // combined: 0x3F for all six.
    struct Row {
        uint32_t acceptance;
        int32_t flags;
    };
    const Row rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0x4, 0x4}, {0x8, 0x8}, {0x10, 0x10}, {0x20, 0x20}, {0x3F, 0x3F}};
    for (const Row& row : rows) {
        a->SetGestureAcceptance(row.acceptance);
        SPlatformNotification n;
        n.words[0] = 1;
        n.words[Legacy::kGesturePoint] = 20;
        n.words[Legacy::kGesturePoint + 1] = 20;
        window->OnGesture(&n);
        EXPECT_EQ(n.Word(Legacy::kGestureFlags), row.flags) << row.acceptance;
    }
    // A still accepts 0x3F from the last row, so the 0 expected here can only come from the
    // dialog.
    SPlatformNotification blocked;
    blocked.words[0] = 1;
    blocked.words[Legacy::kGesturePoint] = 20;
    blocked.words[Legacy::kGesturePoint + 1] = 20;
    auto dialog = ShownModalDialog();
    window->OnGesture(&blocked);
    EXPECT_EQ(blocked.Word(Legacy::kGestureFlags), 0) << "a blocked window's views take no gesture";
}

TEST_F(WindowNotifications, AnInjectedPanReachesTheViewThatHandlesIt) {
    auto window = Open();
    auto a = Probe::Make("A", SRect{10, 10, 110, 60}, 7, log);
    a->SetGestureAcceptance(3);
    window->AddSubview(a);
    Activate(window);
    Settle();
    w32c::testgesture::Enable(true);
    // Client 30,30 is 20,20 in A. The pan then moves by 5 and by 9 pixels from the start, which
    // gives 25 and 29 in the expected log.
    const SPoint p = Screen(window, 30, 30);
    const POINT sp{p.x, p.y};
    // The platform announces a gesture before its first frame, and the injected sequence keeps to
    // that order.
    w32c::testgesture::Notify(Handle(window), sp);
    log.clear();
    w32c::testgesture::Frame(Handle(window), GID_BEGIN, 0, sp, 0);
    w32c::testgesture::Frame(Handle(window), GID_PAN, GF_BEGIN, sp, 0);
    w32c::testgesture::Frame(Handle(window), GID_PAN, 0, POINT{sp.x + 5, sp.y}, 5);
    w32c::testgesture::Frame(Handle(window), GID_PAN, GF_END, POINT{sp.x + 9, sp.y}, 9);
    // The pan has ended by now but the sequence has not, so the capture is still counted; the
    // GID_END frame below brings it back to 0.
    EXPECT_EQ(window->GetCaptureCount(), 1) << "a running gesture counts as a capture";
    w32c::testgesture::Frame(Handle(window), GID_END, 0, POINT{sp.x + 9, sp.y}, 0);
    EXPECT_EQ(window->GetCaptureCount(), 0);
    w32c::testgesture::Enable(false);
    EXPECT_EQ(Join(log), "A panbegin 20,20; A panchange 25,20; A panend 29,20; A seqend");
}

// ---- Drops -------------------------------------------------------------------------------------------

class WindowDrops : public WindowNotifications {
protected:
    // The base fixture comes first, then the format table, OLE and the modal loop notifier. The
    // drag loop needs OLE on this thread, and TearDown undoes the steps in the opposite order.
    void SetUp() override {
        WindowNotifications::SetUp();
        CreateFormDataFormatTable();
        OleInitialize(nullptr);
        CreateModalLoopNotifier();
    }
    void TearDown() override {
        DestroyModalLoopNotifier();
        OleUninitialize();
        DestroyFormDataFormatTable();
        WindowNotifications::TearDown();
    }
    // Presses at from, then moves to to and releases there inside the platform's drag loop.
    uint32_t DragTo(const SPoint& from, const SPoint& to) {
        ti::MoveTo(from.x, from.y);
        ti::ButtonDown();
        ti::Pump();
        int step = 0;
        // DoDragDrop returns only when the drag is over, so the pointer cannot be moved by the
        // code after it. The moves are injected from the callback instead, one step for each
        // DragMovedEvent.
        const uint32_t result = DoDragDrop({std::make_shared<ZTFreeFormData>(std::make_shared<ZTString>("dragged"))}, 1,
                                           [&](ZTEvent& event) -> uint32_t {
                                               if (event.GetKind() != DragMovedEvent) return 0;
                                               // The pointer first lands three pixels short of the
                                               // goal, so that the target sees it enter and then
                                               // move before the button is released.
                                               if (step == 0) ti::MoveTo(to.x - 3, to.y);
                                               if (step == 1) ti::MoveTo(to.x, to.y);
                                               if (step == 2) ti::ButtonUp();
                                               // One event after the release passes without action.
                                               // If the loop is still running after that, Escape
                                               // cancels the drag, so a lost release cannot hang
                                               // the test.
                                               if (step > 3) ti::Key(VK_ESCAPE);
                                               ++step;
                                               return 0;
                                           });
        // Runs also when the drag ended early, so the button is not left down for the next test.
        ti::ButtonUp();
        ti::Pump();
        return result;
    }
    // The drag and drop lines of the log (the pointer's own moves reach the views too).
    std::vector<std::string> DragLines() const {
        std::vector<std::string> out;
        // The space in front matters: log lines start with the view's name, and the search is for
        // the word after it.
        for (const auto& line : log)
            if (line.find(" drag") != std::string::npos || line.find(" drop") != std::string::npos) out.push_back(line);
        return out;
    }
};

TEST_F(WindowDrops, ADropThroughTheDragLoopReachesTheViewAndIsRefusedWhileBlocked) {
    auto source = Shown(1, 0x1, 1, 0, SRect{50, 50, 250, 250});
    auto target = Open();
    auto a = Probe::Make("A", SRect{10, 10, 150, 100}, 7, log);
    a->SetDropAcceptance(3);
    a->dropEffect = 1;
    target->AddSubview(a);
    Settle();
    const SPoint from = Screen(source, 100, 100), to = Screen(target, 60, 50);
    log.clear();
    // The result is the effect the target chose, 1 here from dropEffect; 0 means that the drop was
    // refused.
    EXPECT_EQ(DragTo(from, to), 1u) << Join(log);
    const auto drags = DragLines();
    ASSERT_FALSE(drags.empty()) << Join(log);
    // Only the eleven characters of the name and the event are compared, since the place of entry
    // depends on the injected path. The drop is exact: client 60,50 is 50,40 in A.
    EXPECT_EQ(drags.front().substr(0, 11), "A dragenter");
    EXPECT_EQ(drags.back(), "A drop 50,40");

    auto dialog = ShownModalDialog();
    Settle();
    log.clear();
    EXPECT_EQ(DragTo(from, to), 0u) << "refused while a modal dialog blocks the window";
    EXPECT_EQ(Join(DragLines()), "");
}

// ---- Tooltips, board text, system commands, scale ------------------------------------------------------

TEST_F(WindowNotifications, ATooltipRequestAnswersTheViewsText) {
    auto window = Open();
    auto a = Probe::Make("A", SRect{10, 10, 110, 60}, 7, log);
    window->AddSubview(a);
    Settle();
    a->SetToolTipText(ZTString("hello tip"));
    ASSERT_TRUE(a->IsToolTipRegistered());
    // The view's text was registered as a tool on the platform window; its id is what the
    // notification has to carry in idFrom.
    const int32_t id = window->GetPlatformWindow()->tooltipIds.begin()->first;
    // The pointer is put over A, as it would be when the tooltip control asks for its text.
    SetCursorPos(Screen(window, 30, 30).x, Screen(window, 30, 30).y);
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = nullptr;
    info.hdr.idFrom = UINT_PTR(id);
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(Handle(window), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_EQ(std::u16string(info.lpszText), u"hello tip");
}

// Follows one tool id through three texts and two views. Clearing A's text gives the id back and B
// takes it, so an answer remembered by id alone would be out of date.
TEST_F(WindowNotifications, AToolIdGivenBackAndTakenAgainAnswersTheTextOfItsNewView) {
    auto window = Open();
    auto a = Probe::Make("A", SRect{10, 10, 110, 60}, 7, log);
    auto b = Probe::Make("B", SRect{120, 10, 220, 60}, 8, log);
    window->AddSubview(a);
    window->AddSubview(b);
    Settle();
    const auto ask = [&](const SPoint& at) {
        const auto& ids = window->GetPlatformWindow()->tooltipIds;
        EXPECT_EQ(ids.size(), 1u);
        // The size check above does not stop the test, so the empty case returns before begin is
        // used.
        if (ids.empty()) return std::u16string();
        SetCursorPos(Screen(window, at.x, at.y).x, Screen(window, at.x, at.y).y);
        NMTTDISPINFOW info{};
        info.hdr.idFrom = UINT_PTR(ids.begin()->first);
        info.hdr.code = TTN_GETDISPINFOW;
        SendMessageW(Handle(window), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return info.lpszText ? std::u16string(info.lpszText) : std::u16string();
    };
    a->SetToolTipText(ZTString("first"));
    EXPECT_EQ(ask(SPoint{30, 30}), u"first");
    a->SetToolTipText(ZTString("changed"));
    EXPECT_EQ(ask(SPoint{30, 30}), u"changed") << "the view's new text, not the one asked for its old tool";
    a->SetToolTipText(ZTString());
    b->SetToolTipText(ZTString("other view"));
    EXPECT_EQ(ask(SPoint{150, 30}), u"other view") << "the id is the same; the view is not";
}

TEST_F(WindowNotifications, ABoardTextRequestGoesToTheViewWithThatIdentifier) {
    auto window = Open();
    auto a = Probe::Make("A", SRect{10, 10, 110, 60}, 7, log);
    a->SetIdentifier(77);
    window->AddSubview(a);
    a->GetEventSender().Connect([](ZTEvent& e) -> uint32_t {
        if (e.GetKind() != BoardMessageEvent) return 0;
        ZTString request;
        GetBoardRequestText(e, request);
        SetBoardAnswerText(e, ZTString(("re: " + U8(request)).c_str()));
        return 1;
    });
    // Word 1 is the identifier of the view that is asked. With 77 the handler of A answers; with
    // 78 no view matches and the answer text stays empty.
    SPlatformNotification n = Record({1, 77});
    n.text = ZTString("ping");
    window->OnPanelTextRequest(&n);
    EXPECT_EQ(U8(n.secondText), "re: ping");
    SPlatformNotification none = Record({1, 78});
    none.text = ZTString("ping");
    window->OnPanelTextRequest(&none);
    EXPECT_EQ(none.secondText.GetLength(), 0);
}

TEST_F(WindowNotifications, SystemCommandsAreRefusedByTheRules) {
    auto main = Shown(1, 0x1, kWindowKindMain, 0, SRect{100, 100, 300, 300});
    auto plain = Shown(1, 0x1, kWindowKindOrdinary, 0, SRect{350, 100, 550, 300});
    // Word 1 starts as 0 and is set to 1 when the window refuses the command.
    auto ask = [](const std::shared_ptr<ZTWindow>& w, int32_t code) {
        SPlatformNotification n = Record({code, 0});
        w->OnSystemCommand(&n);
        return n.Word(1);
    };
    // Asks the six codes in order and writes one digit for each, so the position in the string is
    // the code minus one: "100100" refuses codes 1 and 4.
    auto row = [&](const std::shared_ptr<ZTWindow>& w) {
        std::string s;
        for (int32_t code = 1; code <= 6; ++code) s += char('0' + ask(w, code));
        return s;
    };
    // Codes 1 minimise, 2 maximise, 3 restore, 4 close, 5 move, 6 size; 1 = refused.
    EXPECT_EQ(row(main), "000000");
    EXPECT_EQ(row(plain), "000000");
    {
        // The block limits the modal mode to these two checks, so that the dialog opened after it
        // is tested alone.
        ZTModalMode mode(0, 1);
        EXPECT_EQ(row(main), "000100") << "modal mode: the main window keeps all but close";
        EXPECT_EQ(row(plain), "100100") << "others lose minimise and close";
    }
    auto dialog = ShownModalDialog();
    EXPECT_EQ(row(main), "100100") << "blocked: minimise and close";
    EXPECT_EQ(row(plain), "110100") << "blocked: minimise, maximise and close";
    // Called directly, not as a system command, so the refusal just checked does not stand in its
    // way.
    plain->Minimize();
    Pump();
    EXPECT_EQ(row(plain), "111111") << "a minimised blocked window keeps nothing";
    // The same rule through the platform: the message is answered with 0, and the window must not
    // end up minimised.
    EXPECT_EQ(SendMessageW(Handle(main), WM_SYSCOMMAND, SC_MINIMIZE, 0), 0);
    Pump();
    EXPECT_FALSE(main->IsMinimized()) << "the refused command is not carried out";
}

TEST_F(WindowNotifications, AScaleChangeTellsTheViewsAndRedrawsTheClientArea) {
    auto window = Open();
    auto a = Probe::Make("A", SRect{10, 10, 110, 60}, 7, log);
    std::vector<double> scales;
    a->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        if (e.GetKind() == BackingPropertyChangedEvent) scales.push_back(ZTBackingPropertyEventParameter(e).GetScale());
        return 0;
    });
    window->AddSubview(a);
    Settle();
    // Nothing may be waiting for a redraw beforehand, or the single rectangle expected below would
    // prove nothing.
    ASSERT_TRUE(window->GetInvalidRects().empty());
    SPlatformNotification n;
    EXPECT_EQ(window->OnScaleChanged(&n), 0);
    // Exactly one event with the scale 1.0 has to arrive; a second one would make the list longer
    // and fail the comparison.
    EXPECT_EQ(scales, std::vector<double>{1.0});
    ASSERT_EQ(window->GetInvalidRects().size(), 1u);
    EXPECT_EQ(window->GetInvalidRects()[0], window->GetFrameView()->GetBounds());
}

} // namespace
