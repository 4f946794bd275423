// Alert and notice windows on the headless desktop: the alert's result rules through scripted answers and
// an injected click, its access keys and layout, and the notice window's size and place at two scales.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/tests/AlertTestKit.h"
#include "framework/ui/app/ZTNoticeWindow.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/controls/ZTStaticIcon.h"
#include "testkit/FullRecordingContext.h"
#include "testkit/ChildProcess.h"
#include "testkit/PythonOracle.h"
#include "testkit/ScriptedModal.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

// Fixture for the alert tests. The desktop is chosen before the alert services are created, and
// the services go before the window test's own tear-down. The screen scale is reset last, so a
// test that switched desktops leaves no scale behind for the next one.
class AlertWindows : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        UseDesktop(desktop_);
        alerttest::SetUpAlertServices();
    }
    void TearDown() override {
        alerttest::TearDownAlertServices();
        WindowTest::TearDown();
        ResetScreenScaleForTesting();
    }
    // The old scale is dropped after the desktop changes and before the resolution is initialised
    // again. A test may call this a second time in its body, as the small screen test does, as
    // long as it does so before it lays out a window.
    static void UseDesktop(const char* spec) {
        ti::SetDesktop(spec);
        ResetScreenScaleForTesting();
        InitializeScreenResolution();
    }
    // Read in SetUp, so a derived class can replace it in its constructor. The pointer does not
    // own its text, which has to outlive SetUp.
    const char* desktop_ = "1600x1000@96";
    // The alert window of a modal loop's record.
    static std::shared_ptr<ZTWindow> WindowOf(Legacy::SPlatformWindow* record) {
        // A modal action receives just the platform record, so the framework window is found by
        // comparing records. Null means that no registered window has this one, which the callers
        // check first.
        for (const auto& window : ZTWindowRegistry::Get()->GetAllWindows())
            if (window->GetPlatformWindow() == record) return window;
        return nullptr;
    }
    // Presses the box's button of the command through the button's own command path.
    static testkit::ModalAction Press(uint32_t command, bool tick = false) {
        // The action runs later, inside the modal loop, so it takes its arguments by value. The
        // box is ticked before the command is sent, because the command ends the alert and the
        // state must be set by then. If the alert has no button for the command, the frame view
        // sends it instead, which lets a case try a command that the box does not offer.
        return [command, tick](Legacy::SPlatformWindow* record) {
            auto window = WindowOf(record);
            ASSERT_TRUE(window);
            if (tick) SetCheckBoxState(window->FindViewById(kAlertCheckBoxId), 1);
            auto button = FindPushButtonByCommand(window->GetContentView(), command, false);
            if (button)
                button->SendCommand(command, 0);
            else
                window->GetFrameView()->SendCommand(command, 0);
        };
    }
};

} // namespace

// Runs one scripted alert per case and compares the returned number: 1 for ok, 2 for cancel, 3 for
// yes and 4 for no, with 0x100 added when the check box was ticked.
TEST_F(AlertWindows, TheEndingCommandAndTheCheckBoxGiveTheResult) {
    struct Case {
        int32_t type;
        uint32_t options;
        int command;  // 0 ends the loop by other means
        bool tick;
        uint32_t result;
    };
    const uint32_t ok = OkCommand, cancel = CancelCommand, yes = YesCommand, no = NoCommand;
    // Example: {4, 1, yes, true} ticks the box and presses yes, so 3 + 0x100 gives 0x103. A loop
    // ended with 0 falls back on a result that depends on the type: 1 for type 1, 2 for types 2
    // and 6, 4 for type 3. Type 1 answers 1 even to the cancel command.
    const std::vector<Case> cases = {
        {1, 0, int(ok), false, 1},       {1, 0, int(cancel), false, 1}, {1, 0, 0, false, 1},
        {2, 0, int(ok), false, 1},       {2, 0, int(cancel), false, 2}, {2, 0, 0, false, 2},
        {3, 0, int(yes), false, 3},      {3, 0, int(no), false, 4},     {3, 0, 0, false, 4},
        {4, 1, int(yes), true, 0x103},   {4, 1, int(no), false, 4},     {4, 0, int(cancel), false, 2},
        {5, 0, int(yes), false, 3},      {6, 1, int(no), true, 0x104},  {6, 0, 0, false, 2},
    };
    testkit::ScriptedModal modal;
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " command " + std::to_string(c.command));
        // The answer is queued before ShowAlert, since that call does not return until the modal
        // loop has ended.
        if (c.command)
            modal.Then(Press(uint32_t(c.command), c.tick));
        else
            modal.Then([](Legacy::SPlatformWindow* record) { Legacy::EndModalLoop(record, 0); });
        EXPECT_EQ(ShowAlert(ZTString("Go on?"), ZTString(), c.type, 3, c.options), c.result);
        // An empty script proves that a modal loop ran and took the answer; one left over would
        // answer the next case instead.
        EXPECT_TRUE(testkit::ModalScript().empty());
    }
    // A type without buttons shows nothing: no modal loop starts.
    EXPECT_EQ(ShowAlert(ZTString("x"), ZTString(), 7, 1, 0), 2u);
    // A closed window may still be in the registry, so the check is that it has lost its platform
    // window, not that the registry is empty.
    for (const auto& window : ZTWindowRegistry::Get()->GetAllWindows())
        EXPECT_FALSE(window->GetPlatformWindow()) << "every box was closed";
}

// Reads the captions, access keys, roles and positions from a running type 6 alert, then lays out
// a second box directly, with other keys taken, to see the check box choose another letter.
TEST_F(AlertWindows, ButtonsGetTheirTextsKeysRolesAndTheCheckBoxAFreeAccessKey) {
    std::vector<std::string> seen;
    std::vector<int32_t> lefts;
    testkit::ScriptedModal modal;
    modal.Then([&](Legacy::SPlatformWindow* record) {
        auto window = WindowOf(record);
        ASSERT_TRUE(window);
        // ShowAlert gets an empty title below, and the application's name takes its place.
        EXPECT_TRUE(ZTString::IsEqual(window->GetTitle(), ZTString("Quilvane"))) << "the application's title";
        for (uint32_t command : {uint32_t(YesCommand), uint32_t(NoCommand), uint32_t(CancelCommand)}) {
            auto button = FindPushButtonByCommand(window->GetContentView(), command, false);
            ASSERT_TRUE(button);
            ZTString title;
            GetPushButtonTitle(button, title);
            // For these controls the style holds the access key as a character code, and 0 means
            // that there is none, written as "-" in the record. The yes button, for example,
            // becomes "Save s 2": caption, key, role.
            const uint16_t key = button->GetStyle();
            seen.push_back(testkit::Units(title) + " " + (key ? std::string(1, char(key)) : "-") + " " +
                           std::to_string(GetPushButtonRole(button)));
            lefts.push_back(button->GetFrame().left);
        }
        seen.push_back(std::string("box ") + char(window->FindViewById(kAlertCheckBoxId)->GetStyle()));
        // Nothing was pressed, so the loop has to be ended here for ShowAlert to return.
        Legacy::EndModalLoop(record, 0);
    });
    ShowAlert(ZTString("Save?"), ZTString(), 6, 4, kAlertOptionCheckBox);
    EXPECT_EQ(seen, (std::vector<std::string>{"Save s 2", "Don't Save n 1", "Cancel - 3", "box d"}))
        << "y is not among the keys, so the check box takes d";
    // The action may have stopped at a failed assertion before it stored three positions, so the
    // count is checked before indexing.
    ASSERT_EQ(lefts.size(), 3u);
    EXPECT_LT(lefts[0], lefts[1]) << "yes, no, cancel from left to right";
    EXPECT_LT(lefts[1], lefts[2]);

    // With d and n both in use, the letter d that the check box got above is no longer free, and
    // it moves on to a.
    SAlertButton taken[2];
    taken[0].caption = ZTString("Discard");
    taken[0].accessKey = u'd';
    taken[1].caption = ZTString("No");
    taken[1].accessKey = u'n';
    // LayoutAlertWindow builds the box without a modal loop, so the test itself has to close it.
    auto window = LayoutAlertWindow(ZTString("t"), ZTString("m"), ZTPiece(), kAlertOptionCheckBox, taken, 2);
    EXPECT_EQ(window->FindViewById(kAlertCheckBoxId)->GetStyle(), u'a') << "d and n are taken";
    window->Close();
}

int32_t Width(const SRect& r) { return r.right - r.left; }
int32_t Height(const SRect& r) { return r.bottom - r.top; }

// A message longer than three quarters of the work area wraps at that width; a short one keeps its
// single line.
TEST_F(AlertWindows, ALongMessageWrapsAtThreeQuartersOfTheWorkArea) {
    SMonitorInfo screen;
    GetPrimaryMonitorRects(screen);
    // The widest a message may get before it wraps: a work area 1600 wide gives 1600 * 3 / 4 =
    // 1200.
    const int32_t cap = Width(screen.workArea) * 3 / 4;
    ASSERT_GT(cap, 0);
    std::string longText;
    for (int i = 0; i < 400; ++i) longText += "word" + std::to_string(i) + " ";
    for (const std::string& message : {std::string("Go on?"), longText}) {
        SCOPED_TRACE(message.size());
        SAlertButton ok;
        ok.caption = ZTString("OK");
        auto window = LayoutAlertWindow(ZTString("t"), ZTString(message.c_str()), ZTPiece(), 0, &ok, 1);
        std::shared_ptr<ZTView> label;
        // Searches the view tree depth first and keeps the first static text it meets. It is a
        // std::function because the lambda has to call itself by name.
        std::function<void(const std::shared_ptr<ZTView>&)> walk = [&](const std::shared_ptr<ZTView>& v) {
            if (!label && std::dynamic_pointer_cast<ZTStaticText>(v)) label = v;
            ZTViewList children;
            v->GetSubviews(children);
            for (const auto& child : children) walk(child);
        };
        walk(window->GetContentView());
        ASSERT_TRUE(label);
        // A separate label with the same text and no width limit gives the size of the message on
        // one line, against which the laid out label is judged.
        auto single = ZTStaticText::Create();
        single->SetText(ZTString(message.c_str()));
        const SRect line = single->GetFittingRect();
        const SRect frame = label->GetFrame();
        // The measured width picks the expectation, not the position in the list, so the test does
        // not depend on the metrics of the test font.
        if (Width(line) <= cap) {
            EXPECT_EQ(Height(frame), Height(line)) << "one line";
        } else {
            EXPECT_LE(Width(frame), cap);
            EXPECT_GT(Height(frame), 3 * Height(line)) << "the message wraps onto lines of its own";
            // The window adds its margins to the message and so may exceed the cap; it is held
            // against the full work area instead.
            EXPECT_LE(Width(window->GetFrame()), Width(screen.workArea));
        }
        window->Close();
    }
}

// On a small screen a message too long for it scrolls inside a box held to the work area, so the buttons
// stay on the screen; scrolled to its end, the message shows its last line.
TEST_F(AlertWindows, ALongMessageOnASmallScreenScrollsAndKeepsTheButtonsOnIt) {
    // Replaces the fixture's desktop, and must come before the monitor is read and the box laid
    // out, as both depend on it.
    UseDesktop("640x480@96");
    SMonitorInfo screen;
    GetPrimaryMonitorRects(screen);
    std::string longText;
    for (int i = 0; i < 3000; ++i) longText += "word" + std::to_string(i) + " ";
    // The buttons need their commands here, because they are looked up by command further down.
    SAlertButton buttons[2];
    buttons[0].caption = ZTString("OK");
    buttons[0].command = OkCommand;
    buttons[1].caption = ZTString("Cancel");
    buttons[1].command = CancelCommand;
    auto window = LayoutAlertWindow(ZTString("t"), ZTString(longText.c_str()), ZTPiece(), kAlertOptionCheckBox,
                                    buttons, 2);
    const SRect work = screen.workArea, frame = window->GetFrame();
    EXPECT_GE(frame.top, work.top);
    EXPECT_LE(frame.bottom, work.bottom) << "the box is no taller than the work area";
    for (uint32_t command : {uint32_t(OkCommand), uint32_t(CancelCommand)}) {
        auto button = FindPushButtonByCommand(window->GetContentView(), command, false);
        ASSERT_TRUE(button);
        const SRect b = button->GetBounds();
        // Two corners of the button are taken from its own coordinates to the window's client area
        // and from there to the screen, where they can be compared with the work area.
        SPoint client, topLeft, bottomRight;
        button->ConvertPointToWindow(client, SPoint{b.left, b.top});
        window->ClientToScreen(topLeft, client);
        button->ConvertPointToWindow(client, SPoint{b.right, b.bottom});
        window->ClientToScreen(bottomRight, client);
        EXPECT_GE(topLeft.y, work.top);
        EXPECT_LE(bottomRight.y, work.bottom) << "button " << command << " lies on the screen";
        EXPECT_GE(topLeft.x, work.left);
        EXPECT_LE(bottomRight.x, work.right);
    }
    std::shared_ptr<ZTView> scroll, label;
    // One walk finds both the scroll view and the message label, keeping the first of each in
    // depth first order.
    std::function<void(const std::shared_ptr<ZTView>&)> walk = [&](const std::shared_ptr<ZTView>& v) {
        if (!scroll && std::dynamic_pointer_cast<ZTScrollView>(v)) scroll = v;
        if (!label && std::dynamic_pointer_cast<ZTStaticText>(v)) label = v;
        ZTViewList children;
        v->GetSubviews(children);
        for (const auto& child : children) walk(child);
    };
    walk(window->GetContentView());
    ASSERT_TRUE(scroll) << "the message scrolls";
    ASSERT_TRUE(label);
    ASSERT_TRUE(ZTScrollView::IsVerticallyScrollable(scroll));
    // The height of the whole text and the height of the viewport together give the furthest
    // scroll position checked below.
    SRect whole;
    ASSERT_TRUE(GetStaticTextFittingRect(label, whole));
    SSize visible;
    ASSERT_TRUE(ZTScrollView::GetVisibleSize(scroll, visible));
    // The tops and bottoms of the drawn lines, in the label's own frame as the viewport shows it.
    const auto drawnLines = [&] {
        // The label draws into a context that records its calls as text, so the line positions can
        // be read without comparing pixels. The lambda is called once before and once after
        // scrolling.
        auto context = std::make_shared<testkit::FullRecordingContext>();
        ZTDrawEventParameter p(DrawEvent);
        p.SetGraphicContext(context);
        p.SetUpdateRect(label->GetBounds());
        ZTEvent e;
        p.WriteTo(e);
        label->Draw(e);
        std::vector<std::pair<int32_t, int32_t>> lines;
        int32_t originY = 0;
        // A call reads as a name followed by its numbers. For SetOrigin the second number is the
        // vertical origin, and it applies to the text calls after it. A line drawn from 300 to 320
        // under an origin of -280 is recorded as 20 to 40. Other calls may hold fewer numbers, or
        // none, and are passed over.
        for (const std::string& call : context->calls) {
            std::istringstream in(call);
            std::string name;
            double l = 0, t = 0, r = 0, b = 0;
            in >> name >> l >> t >> r >> b;
            if (name == "SetOrigin") originY = int32_t(t);
            if (name == "DrawTextInRect") lines.emplace_back(int32_t(t) + originY, int32_t(b) + originY);
        }
        return lines;
    };
    const auto top = drawnLines();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.front().first, 0) << "unscrolled, the first line stands at the top";
    // Asks for more than there is to scroll, to see the position held at the end: with 2000 of
    // text and a viewport of 300, a request for 2000 must give 1700.
    ZTScrollView::SetScrollPosition(scroll, 0, Height(whole));
    SPoint end;
    ASSERT_TRUE(ZTScrollView::GetScrollPosition(scroll, end));
    EXPECT_EQ(end.y, Height(whole) - visible.height);
    const auto bottom = drawnLines();
    ASSERT_FALSE(bottom.empty());
    // Equality rules out both a last line that is cut off and an empty strip below it.
    EXPECT_EQ(bottom.back().second, visible.height) << "at the scroll's end the last line closes the viewport";
    window->Close();
}

// The action does not end the loop or send a command itself, so the result 4 has to come from the
// injected click on the no button.
TEST_F(AlertWindows, AnAlertAnsweredByAnInjectedClick) {
    testkit::ScriptedModal modal;
    modal.Then([](Legacy::SPlatformWindow* record) {
        auto window = WindowOf(record);
        ASSERT_TRUE(window);
        // The box is brought to the front first, so that the click at a screen position lands on
        // it.
        SetForegroundWindow(record->handle);
        auto button = FindPushButtonByCommand(window->GetContentView(), NoCommand, false);
        ASSERT_TRUE(button);
        const SRect b = button->GetBounds();
        SPoint client, screen;
        // The centre in the button's own coordinates: a button 80 by 24 is clicked at 40, 12. It
        // is then converted to the screen position that the injection takes.
        button->ConvertPointToWindow(client, SPoint{(b.right - b.left) / 2, (b.bottom - b.top) / 2});
        window->ClientToScreen(screen, client);
        ti::Click(screen.x, screen.y);
    });
    EXPECT_EQ(ShowAlert(ZTString("Replace it?"), ZTString("Files"), 3, 4, 0), 4u);
}

// Enter answers with the default button and Esc with the cancelling one, as injected keys reach them.
TEST_F(AlertWindows, AnAlertAnsweredByInjectedEnterAndEsc) {
    struct Case {
        BYTE key;
        uint32_t result;
    };
    // Both keys go to the same type 2 box, so the different results, 1 and 2, come from the key
    // alone.
    for (const Case& c : {Case{VK_RETURN, 1}, Case{VK_ESCAPE, 2}}) {
        testkit::ScriptedModal modal;
        modal.Then([key = c.key](Legacy::SPlatformWindow* record) {
            ASSERT_TRUE(WindowOf(record));
            SetForegroundWindow(record->handle);
            // Keys go to the window with the focus, so being in front is not enough.
            SetFocus(record->handle);
            ti::Key(key);
        });
        EXPECT_EQ(ShowAlert(ZTString("Go on?"), ZTString("Files"), 2, 3, 0), c.result) << int(c.key);
        EXPECT_TRUE(testkit::ModalScript().empty());
    }
}

namespace {

// Lets a child process use the fixture as a plain object. The empty TestBody makes the class
// concrete, and the using lines open protected members to the child's code. No test runner calls
// SetUp and TearDown here, so the child has to do so, in that order.
class AlertKit : public AlertWindows {
public:
    explicit AlertKit(const char* desktop) { desktop_ = desktop; }
    void TestBody() override {}
    using AlertWindows::SetUp;
    using AlertWindows::TearDown;
    using AlertWindows::WindowOf;
};

// Reports the notice's size, its distance from the work area's centre, its title and whether its text
// fills the client area.
QV_CHILD_MAIN(NoticeAt) {
    // The screen scale is state of the whole process, so the parent starts a child per desktop and
    // passes the desktop as the first argument, which outlives the kit.
    AlertKit kit(args.at(0).c_str());
    kit.SetUp();
    std::shared_ptr<ZTWindow> notice;
    ShowNoticeWindow(notice, ZTString("Starting the application..."), 400, 100);
    const SRect f = notice->GetFrame();
    SMonitorInfo monitor;
    GetMonitorRects(monitor, f);
    ZTViewList children;
    notice->GetContentView()->GetSubviews(children);
    std::ostringstream line;
    // The offsets are sums of both edges, that is, twice the distance between the centres, which
    // avoids halves. A notice from 599 to 1000 in a work area from 0 to 1600 gives 1599 - 1600 =
    // -1, half a pixel off.
    line << "size " << f.right - f.left << ' ' << f.bottom - f.top << " off "
         << (f.left + f.right) - (monitor.workArea.left + monitor.workArea.right) << ' '
         << (f.top + f.bottom) - (monitor.workArea.top + monitor.workArea.bottom) << " title "
         << testkit::Units(notice->GetTitle()) << " shown " << notice->IsVisible() << " filled "
         << (children.size() == 1 && children.front()->GetFrame() == notice->GetContentView()->GetBounds());
    testkit::ChildSend(line.str());
    notice->Close();
    // With the application's name emptied, a second notice shows what title is left when there is
    // none to use. The services are torn down soon after, so the change reaches no other test.
    SetFrameworkText(ApplicationNameTextId, ZTString());
    std::shared_ptr<ZTWindow> untitled;
    ShowNoticeWindow(untitled, ZTString(), 400, 100);
    testkit::ChildSend("untitled '" + testkit::Units(untitled->GetTitle()) + "'");
    untitled->Close();
    kit.TearDown();
    return 0;
}

} // namespace

// Both children ask for a notice of 400 by 100. At 96 it keeps that size, and at 144 it grows by
// 144 / 96 = 1.5 to 600 by 150.
TEST(NoticeWindow, IsScaledCentredAndTitledWithTheApplication) {
    for (const auto& [desktop, size] : {std::pair{"1600x1000@96", "400 100"}, std::pair{"1600x1000@144", "600 150"}}) {
        SCOPED_TRACE(desktop);
        testkit::ChildProcess child("NoticeAt", {desktop});
        const std::string line = child.Expect();
        // Twelve characters cover "size " and a size of seven characters, such as "400 100".
        EXPECT_EQ(line.substr(0, 12), std::string("size ") + size);
        // Centred to the pixel: the doubled offsets are at most 1.
        int dx = 0, dy = 0;
        // Skips the five characters of " off " to reach the two offsets.
        std::istringstream(line.substr(line.find(" off ") + 5)) >> dx >> dy;
        EXPECT_LE(std::abs(dx), 1) << line;
        EXPECT_LE(std::abs(dy), 1) << line;
        EXPECT_NE(line.find("title Quilvane shown 1 filled 1"), std::string::npos) << line;
        // The child's lines are read in the order they were sent: first the titled notice, then
        // the untitled one, then the exit code.
        EXPECT_EQ(child.Expect(), "untitled ''");
        EXPECT_EQ(child.Wait(), 0);
    }
}

namespace {

// The layout steps of the box, fed with the controls' fitting sizes; one line of frames per box.
const char* const kAlertLayoutModel = R"PY(
import sys
def rect(r): return '-' if r is None else '%d %d %d %d' % tuple(r)
for line in sys.stdin:
    a = list(map(int, line.split()))
    h, v, m, mw, mh, iw, ih, bw, bh, n = a[:10]
    fits = [(a[10 + 2 * i], a[11 + 2 * i]) for i in range(n)]
    if iw > 0 and ih > 0:
        cw, ch = iw + h + mw, max(ih, mh)
        iy = (mh - ih) // 2 if ih < mh else 0
        my = (ih - mh) // 2 if mh < ih else 0
        message, icon = [iw + h, my, iw + h + mw, my + mh], [0, iy, iw, iy + ih]
    else:
        cw, ch = mw, mh
        message, icon = [0, 0, mw, mh], None
    buttons = [(max(w, m), bh_) for w, bh_ in fits]
    rw = (bw + h if bw >= 0 else 0) + sum(w for w, _ in buttons) + h * (len(buttons) - 1)
    rh = max(([bh] if bw >= 0 else []) + [x for _, x in buttons])
    W = max(rw, cw)
    message[2] += W - cw
    box = None if bw < 0 else [0, (rh - bh) // 2, bw, (rh - bh) // 2 + bh]
    placed, right = [], rw
    for w, x in reversed(buttons):
        top = (rh - x) // 2
        placed.insert(0, [right - w + W - rw, top, right + W - rw, top + x])
        right -= w + h
    frames = [[h, v, h + W, v + ch], [h, 2 * v + ch, h + W, 2 * v + ch + rh], [0, 0, W + 2 * h, ch + rh + 3 * v],
              message, icon, box] + placed
    print('|'.join(rect(f) for f in frames))
)PY";

// Writes a frame just as the model's rect function does, since the two sides are compared as text.
std::string RectText(const SRect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

ZTViewList Children(const std::shared_ptr<ZTView>& view) {
    ZTViewList out;
    view->GetSubviews(out);
    return out;
}

} // namespace

// One line of the model's input and one of the frames for each box, then "end".
QV_CHILD_MAIN(AlertLayoutAt) {
    AlertKit kit(args.at(0).c_str());
    kit.SetUp();
    struct Case {
        const char* message;
        int32_t type, icon;
        uint32_t options;
    };
    // The boxes differ in what decides the layout: a message of one line or of several, content or
    // button row as the wider part, and with or without the check box.
    const std::vector<Case> cases = {
        {"Short.", 1, 1, 0},
        {"A longer message\nover\nthree lines than the icon is tall.", 4, 2, kAlertOptionCheckBox},
        {"Wide message that is wider than the row of buttons below it.", 3, 5, 0},
        {"x", 6, 4, kAlertOptionCheckBox},
    };
    {
        for (const Case& c : cases) {
            testkit::ScriptedModal modal;
            modal.Then([&](Legacy::SPlatformWindow* record) {
                auto window = AlertKit::WindowOf(record);
                ASSERT_TRUE(window);
                // The checks below rely on this tree: the content view holds a root with two
                // parts, the content above and the bar of controls below.
                const auto root = Children(window->GetContentView()).front();
                const ZTViewList parts = Children(root);
                ASSERT_EQ(parts.size(), 2u);
                const auto content = parts.front(), bar = parts.back();
                const ZTViewList inContent = Children(content), inBar = Children(bar);
                // The message comes last in the content; an icon, if there is one, stands before
                // it.
                const auto message = std::dynamic_pointer_cast<ZTStaticText>(inContent.back());
                ASSERT_TRUE(message);
                const SRect fit = message->GetFittingRect();
                // Collects the model's input in the order it unpacks: two spacings, the least
                // button width, then the sizes of message, icon and check box, the number of
                // buttons and a size for each button.
                std::ostringstream in;
                in << ScaleX(10) << ' ' << ScaleY(10) << ' ' << ScaleX(80) << ' ' << fit.right - fit.left << ' '
                   << fit.bottom - fit.top << ' ';
                // A dash is what the model prints for a missing icon or check box. In the input, a
                // missing icon has the size 0 0 and a missing check box the width -1.
                std::string iconFrame = "-";
                if (inContent.size() == 2) {
                    ZTPiece picture;
                    ASSERT_TRUE(GetStaticIconPicture(inContent.front(), picture));
                    in << picture.GetWidth() << ' ' << picture.GetHeight() << ' ';
                    iconFrame = RectText(inContent.front()->GetFrame());
                } else {
                    in << "0 0 ";
                }
                std::string boxFrame = "-";
                // The check box, when present, is the first view in the bar. Otherwise the first
                // view is a button and the cast gives null.
                auto box = std::dynamic_pointer_cast<ZTCheckBox>(inBar.front());
                if (box) {
                    const SRect b = box->GetFittingRect();
                    in << b.right - b.left << ' ' << b.bottom - b.top << ' ';
                    boxFrame = RectText(box->GetFrame());
                } else {
                    in << "-1 0 ";
                }
                std::string buttons;
                in << inBar.size() - (box ? 1 : 0);
                // The buttons are taken in the bar's order, which has to be the model's order from
                // left to right, because frames are matched by place.
                for (const auto& view : inBar) {
                    auto button = std::dynamic_pointer_cast<ZTPushButton>(view);
                    if (!button) continue;
                    const SRect b = button->GetFittingRect();
                    in << ' ' << b.right - b.left << ' ' << b.bottom - b.top;
                    buttons += "|" + RectText(button->GetFrame());
                }
                testkit::ChildSend("in " + in.str());
                // The frames follow the order of the model's list: content, bar, root, message,
                // icon, check box, then the buttons.
                testkit::ChildSend("out " + RectText(content->GetFrame()) + "|" + RectText(bar->GetFrame()) + "|" +
                                 RectText(root->GetFrame()) + "|" + RectText(message->GetFrame()) + "|" + iconFrame +
                                 "|" + boxFrame + buttons);
                Legacy::EndModalLoop(record, 0);
            });
            ShowAlert(ZTString(c.message), ZTString("Layout"), c.type, c.icon, c.options);
        }
    }
    kit.TearDown();
    // Tells the parent to stop reading; it is sent after the last box and the tear-down.
    testkit::ChildSend("end");
    return 0;
}

// The children report measured sizes and actual frames, and the model computes the frames again
// from the sizes. Text metrics are thus input and not expectation, and just the arithmetic of the
// layout is tested.
TEST(AlertLayout, EveryFrameFollowsTheLayoutStepsAtTwoScales) {
    std::vector<std::string> inputs, actual;
    for (const char* desktop : {"1600x1000@96", "1600x1000@144"}) {
        testkit::ChildProcess child("AlertLayoutAt", {desktop});
        // Inputs and frames go into separate lists and are matched by index, so a box has to send
        // one line of each kind.
        for (std::string line = child.Expect(); line != "end"; line = child.Expect()) {
            if (line.rfind("in ", 0) == 0) inputs.push_back(line.substr(3));
            if (line.rfind("out ", 0) == 0) actual.push_back(line.substr(4));
        }
        EXPECT_EQ(child.Wait(), 0);
    }
    // Four boxes on two desktops; the indexes 0 and 4 below are the same box at 96 and at 144.
    ASSERT_EQ(inputs.size(), 8u);
    // The first six characters cover the two spacings, such as "10 10 ", and leave out the
    // measured sizes.
    EXPECT_NE(inputs[0].substr(0, 6), inputs[4].substr(0, 6)) << "the spacings scale";
    // Example: spacings 10 and 10, least button width 80, message 40 by 20, icon 32 by 32, no
    // check box, one button fitting 50 by 25. The content is 32 + 10 + 40 = 82 wide and 32 high,
    // and the button widens to 80. The content lies at 10 10 92 42, the bar at 10 52 92 77 and the
    // root at 0 0 102 87. Inside them the message is at 42 6 82 26 and the button, pushed to the
    // right, at 2 0 82 25.
    const std::vector<std::string> expected = testkit::RunPython(kAlertLayoutModel, inputs);
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "box " << i << ": " << inputs[i];
}
