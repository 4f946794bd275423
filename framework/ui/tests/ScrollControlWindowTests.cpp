// A scroll bar and a list box in a real framework window, worked by injected pointer input on the test
// clock: the window's routing delivers the presses, the drags, the timer repeats and the wheel.
#include <gtest/gtest.h>

#include "framework/ui/controls/ZTListBox.h"
#include "framework/ui/controls/ZTScrollBar.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/tests/WindowDrawTestKit.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

// Drives a 224 by 12 scroll bar and a list box in a real window through screen coordinates, as a
// user would. The fixture opens the window and gives the bar its range, page size and line step.
// At turns a point of the bar into a screen point for the injected pointer, and Settle has to run
// after injected input before a test reads a result. Wait moves the test clock on for the arrow
// that is held down.
class ScrollControlWindow : public drawtest::WindowDrawing {
protected:
    void SetUp() override {
        WindowDrawing::SetUp();
        window = Open();
        bar = ZTScrollBar::Create();
        bar->SetFrame(SRect{10, 10, 234, 22});
        window->AddSubview(bar);
        ZTScrollBar::SetOrientation(bar, 1);
        ZTScrollBar::SetRange(bar, 1000);
        ZTScrollBar::SetPageSize(bar, 100);
        ZTScrollBar::SetLineStep(bar, 5);
        SetForegroundWindow(Handle(window));
        Settle();
    }
    SPoint At(int32_t x, int32_t y) const {
        SPoint client, screen;
        bar->ConvertPointToWindow(client, SPoint{x, y});
        window->ClientToScreen(screen, client);
        return screen;
    }
    // Moves the test clock on in steps of 100 ms, letting the window run its timers at each.
    void Wait(int ms) {
        // The loop rounds up to whole steps, so Wait(250) would advance 300 ms. Win32 merges
        // pending timer messages, so one jump of 300 ms could give a single repeat instead of
        // three.
        for (int t = 0; t < ms; t += 100) {
            w32c::clock::Advance(100);
            Settle();
        }
    }
    int32_t Value() const { return ZTScrollBar::GetValue(bar); }
    std::shared_ptr<ZTWindow> window;
    std::shared_ptr<ZTScrollBar> bar;
};

TEST_F(ScrollControlWindow, AHeldArrowStepsThenRepeatsAfterHalfASecondUntilReleased) {
    // Six pixels from the right end of the bar, on its end arrow, where a press adds the line step
    // of 5.
    const SPoint arrow = At(218, 5);
    ti::MoveTo(arrow.x, arrow.y);
    ti::ButtonDown();
    Settle();
    EXPECT_EQ(Value(), 5);
    Wait(400);
    EXPECT_EQ(Value(), 5) << "no repeat before 500 ms";
    Wait(100);
    EXPECT_EQ(Value(), 10);
    // Three more steps of 100 ms give three repeats: 10 + 3 * 5 = 25.
    Wait(300);
    EXPECT_EQ(Value(), 25);
    ti::ButtonUp();
    Settle();
    Wait(300);
    EXPECT_EQ(Value(), 25);
    EXPECT_FALSE(bar->IsRepeatRunning());
}

TEST_F(ScrollControlWindow, TheWheelOverTheBarMovesItsValue) {
    const SPoint middle = At(100, 5);
    ti::MoveTo(middle.x, middle.y);
    Settle();
    // The down notch comes first because the value starts at 0 and has to rise before an up notch
    // can lower it.
    ti::Wheel(-120);
    Settle();
    EXPECT_GT(Value(), 0);
    const int32_t down = Value();
    ti::Wheel(120);
    Settle();
    EXPECT_LT(Value(), down);
}

TEST_F(ScrollControlWindow, AListChoosesTheRowUnderTheReleaseOfADrag) {
    auto scroll = ZTListBox::Create();
    scroll->SetFrame(SRect{10, 40, 212, 142});
    window->AddSubview(scroll);
    // A plain pointer that owns nothing; the scroll variable has to outlive its use.
    auto* list = static_cast<ZTListBox*>(ZTScrollView::GetContentView(scroll).get());
    ZTListBoxItems items(4);
    for (size_t i = 0; i < items.size(); ++i) items[i].SetText(ZTString(("row " + std::to_string(i)).c_str()));
    list->SetItems(items);
    Settle();
    const int32_t r = list->GetRowHeight();
    auto at = [&](int32_t x, int32_t y) {
        SPoint client, screen;
        list->ConvertPointToWindow(client, SPoint{x, y});
        window->ClientToScreen(screen, client);
        return screen;
    };
    // The second point lies one pixel inside the row of index 2, whose top is at 2 * r.
    const SPoint first = at(10, r / 2), third = at(10, 2 * r + 1);
    ti::MoveTo(first.x, first.y);
    ti::ButtonDown();
    Settle();
    EXPECT_EQ(list->GetPressedIndex(), 0);
    ti::MoveTo(third.x, third.y);
    Settle();
    EXPECT_EQ(list->GetHoverIndex(), 2);
    ti::ButtonUp();
    Settle();
    // The press was in row 0, so a selection of 2 shows that the release decides.
    EXPECT_EQ(list->GetSelection(), 2);
    EXPECT_FALSE(list->IsTracking());
}

} // namespace
