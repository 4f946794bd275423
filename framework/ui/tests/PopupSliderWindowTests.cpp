// The slider bar and the popup slider button in real windows, worked by injected input on the test clock; the
// button's popups run as real nested loops whose input is played as each loop starts.
#include <gtest/gtest.h>

#include "framework/app/ZTEventSender.h"
#include "framework/ui/color/ZTPopupSliderView.h"
#include "framework/ui/controls/ZTNumberEditView.h"
#include "framework/ui/controls/ZTPopupSliderButton.h"
#include "framework/ui/controls/ZTSliderBar.h"
#include "framework/ui/tests/NumberEntryTestKit.h"
#include "win32compat/testing/TestGesture.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

// Writes a rectangle as "left,top widthxheight", so position and size can be compared as separate
// parts of the text.
std::string Frame(const SRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// Puts a 100 x 30 slider bar in a real window and listens on the content view, which the bar's
// notices reach. Injected input is handled when Settle runs, so a test settles first and then
// reads Value and Take.
class SliderWindow : public numbertest::NumberEntryWindow {
protected:
    void SetUp() override {
        NumberEntryWindow::SetUp();
        bar = Add(ZTSliderBar::Create(), SRect{10, 10, 110, 40});
        owner->GetContentView()->GetEventSender().ConnectKind(
            [this](ZTEvent& e) -> uint32_t {
                const uint64_t id = GetSenderId(e);
                // The number after "user" is the bar's value at the moment of the notice, not one
                // carried by the event. Other notices add nothing to the log.
                log += id == kNotifySliderUserChanged.Get()     ? "user" + std::to_string(Value()) + " "
                       : id == kNotifySliderTrackingBegan.Get() ? "began "
                       : id == kNotifySliderTrackingEnded.Get() ? "ended "
                                                                : "";
                return 0;
            },
            ControlNotificationEvent);
        Settle();
    }
    // Takes the bar's coordinates and settles, so the move has been handled before a button is
    // pressed or released.
    void MoveTo(int32_t x, int32_t y) {
        const SPoint p = Screen(bar, x, y);
        ti::MoveTo(p.x, p.y);
        Settle();
    }
    std::string Take() {
        std::string out = log;
        log.clear();
        return out;
    }
    int32_t Value() { return ZTSliderBar::GetValue(bar); }
    std::shared_ptr<ZTSliderBar> bar;
    std::string log;
};

} // namespace

TEST_F(SliderWindow, ADragFollowsThePointerAndReportsInOrder) {
    // 22 pixels, from x 50 to 72, are worth 25, so the full range takes 88 of the bar's 100
    // pixels. x 200 lies beyond the bar but is still followed during a drag, clamped to 100. A
    // press where the value already is gives "began" without "user", and a move with no button
    // down changes nothing.
    struct Step {
        const char* action;
        int32_t x;
        int32_t value;
        const char* notices;
    } steps[] = {
        {"move", 50, 0, ""},           {"down", 50, 50, "began user50 "}, {"move", 72, 75, "user75 "},
        {"move", 200, 100, "user100 "}, {"move", 72, 75, "user75 "},       {"up", 72, 75, "ended "},
        {"move", 20, 75, ""},         {"down", 72, 75, "began "},      {"up", 72, 75, "ended "},
    };
    for (const Step& s : steps) {
        // Every row moves first, so a press or release happens at that row's x.
        MoveTo(s.x, 15);
        if (std::string(s.action) == "down") ti::ButtonDown();
        if (std::string(s.action) == "up") ti::ButtonUp();
        Settle();
        EXPECT_EQ(Value(), s.value) << s.action << " " << s.x;
        EXPECT_EQ(Take(), s.notices) << s.action << " " << s.x;
    }
}

TEST_F(SliderWindow, LosingTheCaptureEndsTheDragAndTheWheelIsIgnoredDuringIt) {
    MoveTo(50, 15);
    ti::ButtonDown();
    Settle();
    ti::Wheel(120);
    Settle();
    EXPECT_EQ(Value(), 50) << "the wheel is ignored during a drag";
    // Throws away the notices of the press, so the next check sees what the lost capture alone
    // causes.
    Take();
    ReleaseCapture();
    Settle();
    EXPECT_EQ(Take(), "ended ");
    EXPECT_FALSE(bar->IsTracking());
    // The injected button is still down here. With the drag over, neither this move nor the
    // release may change the value or send a second "ended".
    MoveTo(80, 15);
    ti::ButtonUp();
    Settle();
    EXPECT_EQ(Value(), 50);
    EXPECT_EQ(Take(), "");
    // Its mouse word takes no wheel: outside a drag the wheel is left to the views around it.
    ti::Wheel(120);
    Settle();
    EXPECT_EQ(Value(), 50);
}

TEST_F(SliderWindow, ArrowKeysStepAFocusedBarAndAZeroStepDoesNothing) {
    // Set before the click, because the click is what gives the bar its focus, and the arrow keys
    // go to the focused view.
    bar->SetFocusAcceptance(0x1F);
    MoveTo(50, 15);
    ti::ButtonDown();
    ti::ButtonUp();
    Settle();
    ASSERT_TRUE(bar->IsFocusView());
    ti::Key(VK_RIGHT);
    Settle();
    EXPECT_EQ(Value(), 51);
    // With a step of 0 the keys must leave no notice either, not even one repeating the same
    // value.
    ZTSliderBar::SetStep(bar, 0);
    Take();
    ti::Key(VK_RIGHT);
    ti::Key(VK_DOWN);
    Settle();
    EXPECT_EQ(Value(), 51);
    EXPECT_EQ(Take(), "");
}

TEST_F(SliderWindow, APanTracksBetweenItsEnds) {
    // Played gestures are a switch outside the fixture, so it is turned off again once the frames
    // are sent, before any check.
    w32c::testgesture::Enable(true);
    const SPoint at = Screen(bar, 50, 15);
    const POINT p{at.x, at.y};
    // The frames keep the order of a real pan: the notice, the begin, the pan with its begin and
    // end flags, then the closing end. Points are in screen coordinates.
    w32c::testgesture::Notify(Handle(owner), p);
    w32c::testgesture::Frame(Handle(owner), GID_BEGIN, 0, p, 0);
    w32c::testgesture::Frame(Handle(owner), GID_PAN, GF_BEGIN, p, 0);
    w32c::testgesture::Frame(Handle(owner), GID_PAN, 0, POINT{p.x + 22, p.y}, 22);
    w32c::testgesture::Frame(Handle(owner), GID_PAN, GF_END, POINT{p.x + 30, p.y}, 30);
    w32c::testgesture::Frame(Handle(owner), GID_END, 0, POINT{p.x + 30, p.y}, 0);
    w32c::testgesture::Enable(false);
    Settle();
    const std::string notices = Take();
    EXPECT_GT(Value(), 50) << "the pan moved the value to the right: " << notices;
    // How many "user" notices come in between is left open; the first and last notices and the
    // direction are fixed.
    EXPECT_EQ(notices.rfind("began user", 0), 0u) << notices;
    EXPECT_EQ(notices.substr(notices.size() - 6), "ended ") << notices;
    EXPECT_FALSE(bar->IsTracking());
}

namespace {

// Puts a 20 x 20 popup button in a real window, with the range 0 to 100 and the value 50. The
// popup runs its own loop inside the handling of the click, so ExpectSlider has to be queued
// before the input that opens it. Slider notices and value popup events go into the same log,
// which shows which kind of popup ran.
class PopupSliderButtonWindow : public numbertest::NumberEntryWindow {
protected:
    void SetUp() override {
        NumberEntryWindow::SetUp();
        button = Add(ZTPopupSliderButton::Create(), SRect{150, 20, 170, 40});
        ZTPopupSliderButton::SetMinimum(button, 0);
        ZTPopupSliderButton::SetMaximum(button, 100);
        ZTPopupSliderButton::SetValue(button, 50);
        button->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            const uint64_t id = GetSenderId(e);
            if (e.GetKind() == ControlNotificationEvent) {
                if (id == kNotifyPopupSliderOpening.Get()) log += "opening ";
                else if (id == kNotifyPopupSliderClosed.Get()) log += "closed ";
                else if (id == kNotifyPopupSliderValue.Get()) {
                    int64_t v = 0;
                    e.GetParameters().GetInt64Value(kParamPopupSliderValue, v);
                    log += "value " + std::to_string(v) + " ";
                } else if (id == ZTPopupSliderView::ValueChangedId.Get()) {
                    log += "done ";
                }
            } else if (e.GetKind() == kEventValuePopup) {
                ZTRational v(0);
                if (id == kValuePopupPrepare.Get()) log += "prepare ";
                else if (id == kValuePopupFinished.Get()) log += "finished ";
                else if (id == kValuePopupValue.Get() && GetValuePopupValue(e, v))
                    log += "entered " + std::to_string(v.numerator()) + "/" + std::to_string(v.denominator()) + " ";
            }
            return 0;
        });
        Settle();
    }
    // The next loop: what its popup shows, then the input.
    void ExpectSlider(std::function<void()> input) {
        // The popup's frame, mode and value are noted before the input is played, so shown
        // describes how it opened, not how it ended.
        script.Then([this, input](Legacy::SPlatformWindow* record) {
            auto popup = ZTWindow::FromPlatformWindow(record);
            auto view = std::dynamic_pointer_cast<ZTPopupSliderView>(popup->FindViewById(1));
            shown = view ? Frame(popup->GetFrame()) + " mode " + std::to_string(view->GetMode()) + " value " +
                               std::to_string(view->GetValue())
                         : "no slider";
            PlayInto(record, input);
        });
    }
    SPoint Middle() { return Screen(button, 10, 10); }
    std::string Take() {
        std::string out = log;
        log.clear();
        return out;
    }
    std::shared_ptr<ZTPopupSliderButton> button;
    std::string log;
    std::string shown;
};

} // namespace

TEST_F(PopupSliderButtonWindow, AClickOpensTheClickModePopupAtTheReleasePoint) {
    const SPoint m = Middle();
    ExpectSlider([] {
        // Each Up is a full key press, so each one steps by 1 and completes: 51 done, then 52
        // done.
        ti::Key(VK_UP);
        ti::Key(VK_UP);
    });
    ti::MoveTo(m.x, m.y);
    ti::ButtonDown();
    Settle();
    ti::ButtonUp();
    Settle();
    // Centred on the point, the thumb of 50 (32 of 64 above the track's bottom) on its line.
    EXPECT_EQ(shown, std::to_string(m.x - 9) + "," + std::to_string(m.y - 38) + " 38x76 mode 0 value 50");
    EXPECT_EQ(Take(), "opening value 51 done value 52 done closed ");
    EXPECT_FALSE(button->IsPressed());
}

TEST_F(PopupSliderButtonWindow, AHeldPressOpensTheHoldModePopupAtThePressPointAndDragsOn) {
    const SPoint m = Middle();
    ExpectSlider([m] {
        // 16 of the track's 64 pixels are worth 25, so the drag goes from 50 to 75.
        ti::MoveTo(m.x, m.y - 16);  // a quarter of the track up
        ti::ButtonUp();
    });
    ti::MoveTo(m.x, m.y);
    ti::ButtonDown();
    Settle();
    // The waits add up to exactly 500, which pins the delay from both sides: no popup at 400 and
    // one at 500.
    Wait(400);
    EXPECT_EQ(shown, "") << "not before 500 ms";
    Wait(100);
    // The top is 38 above the press because the thumb of 50 is centred at 6 + 64 - 32 = 38. That
    // puts the thumb under the held pointer, so the drag starts without a jump. Mode 1 has no
    // buttons and is 18 wide instead of 38.
    EXPECT_EQ(shown, std::to_string(m.x - 9) + "," + std::to_string(m.y - 38) + " 18x76 mode 1 value 50");
    EXPECT_EQ(Take(), "opening value 75 done closed ");
    EXPECT_FALSE(button->IsPressed()) << "the release that ended the drag opens nothing";
    Settle();
}

TEST_F(PopupSliderButtonWindow, AMoveOfSixPixelsCancelsTheHoldAndTheReleaseOpensTheClickMode) {
    const SPoint m = Middle();
    ti::MoveTo(m.x, m.y);
    ti::ButtonDown();
    Settle();
    ti::MoveTo(m.x + 6, m.y);
    Settle();
    // Well past the 500 of a hold, so an empty shown means the move cancelled it and did not just
    // delay it.
    Wait(700);
    EXPECT_EQ(shown, "") << "no popup for a press that moved";
    ExpectSlider([] {});
    // The release opens the popup around the moved point, which is why the expected left edge
    // includes the 6.
    ti::ButtonUp();
    Settle();
    EXPECT_EQ(shown, std::to_string(m.x + 6 - 9) + "," + std::to_string(m.y - 38) + " 38x76 mode 0 value 50");
    // Five pixels keep the hold.
    shown.clear();
    ExpectSlider([m] {
        ti::MoveTo(m.x, m.y);
        ti::ButtonUp();
    });
    ti::MoveTo(m.x, m.y);
    ti::ButtonDown();
    Settle();
    // Five pixels on both axes are about 7 in a straight line, yet the hold survives: each axis is
    // measured by itself.
    ti::MoveTo(m.x + 5, m.y - 5);
    Settle();
    Wait(500);
    // Compares from the first space on, so the position is left out and the size, mode and value
    // are checked.
    EXPECT_EQ(shown.substr(shown.find(' ')), " 18x76 mode 1 value 50");
}

TEST_F(PopupSliderButtonWindow, AnEmptyRangeOpensWithTheThumbAtTheBottom) {
    ZTPopupSliderButton::SetMinimum(button, 5);
    ZTPopupSliderButton::SetMaximum(button, 5);
    ZTPopupSliderButton::SetValue(button, 5);
    const SPoint m = Middle();
    ExpectSlider([] { ti::Key(VK_UP); });
    ti::Click(m.x, m.y);
    Settle();
    // The thumb of an empty range is centred at the track's bottom, y 70, so the popup opens 70
    // above the point instead of 38.
    EXPECT_EQ(shown, std::to_string(m.x - 9) + "," + std::to_string(m.y - 70) + " 38x76 mode 0 value 5");
    EXPECT_EQ(Take(), "opening value 5 done closed ") << "a step at the limit reports the same value";
}

TEST_F(PopupSliderButtonWindow, ATouchPressOpensTheNumberEditorWhoseValuesReachTheButton) {
    // The number editor works with rationals, so its range and value are given through the
    // rational setters.
    ZTPopupSliderButton::SetRationalMinimum(button, ZTRational(0));
    ZTPopupSliderButton::SetRationalMaximum(button, ZTRational(100));
    ZTPopupSliderButton::SetRationalValue(button, ZTRational(5));
    ZTPopupSliderButton::SetInputKind(button, 2);
    std::string panel;
    script.Then([&](Legacy::SPlatformWindow* record) {
        auto popup = ZTWindow::FromPlatformWindow(record);
        auto view = std::dynamic_pointer_cast<ZTNumberEditView>(popup->FindViewById(1));
        panel = view ? "panel " + Frame(popup->GetFrame()) : "no panel";
        PlayInto(record, [&] {
            if (!view) return;
            // Lets the panel finish its pending work before the key's bounds are read for the
            // click.
            Settle();
            const auto seven = view->FindViewById(0x4000F);
            const SRect b = seven->GetBounds();
            const SPoint at = Screen(seven, b.right / 2, b.bottom / 2);
            ti::Click(at.x, at.y);
            // The click on seven is handled before Return is sent; otherwise the editor could be
            // confirmed without the 7.
            for (int i = 0; i < 10 && ti::Pump() > 0; ++i) {
            }
            ti::Key(VK_RETURN);
        });
    });
    w32c::testgesture::Enable(true);
    const SPoint m = Middle();
    // The gesture notice comes before the press and at the same point, so the press counts as
    // touch and opens the number panel.
    w32c::testgesture::Notify(Handle(owner), POINT{m.x, m.y});
    ti::MoveTo(m.x, m.y);
    ti::ButtonDown();
    Settle();
    ti::ButtonUp();
    Settle();
    w32c::testgesture::Enable(false);
    EXPECT_EQ(panel.rfind("panel ", 0), 0u) << panel;
    // The 7 is reported once, when it is entered; Return adds just "finished". None of the
    // slider's notices appear, so no slider popup ran.
    EXPECT_EQ(Take(), "prepare entered 7/1 finished ");
}
