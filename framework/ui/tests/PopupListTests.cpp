// The popup button's list in its own popup window: chosen by a drag from the button onto a row, kept open
// by a quick release, closed by a late one, chosen with Space, kept open in check mode, and opened above
// the button near the work area's bottom.
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/ui/controls/ZTListBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace {

using namespace Zantor;

// Gives each test a button in a shown window and lets it open the list in a popup window of its
// own. Mouse and key events are dispatched straight to the views, while closing and notifying are
// completed by Pump.
class PopupList : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        w32c::testinput::SetDesktop("1600x1000@96");
        texttest::EnsureTestFace();
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
    }
    void TearDown() override {
        // The button goes before the font manager and the windows, and the scripted desktop is
        // taken back last, when no window uses it.
        button.reset();
        DeleteFontManager();
        WindowTest::TearDown();
        w32c::testinput::SetDesktop(nullptr);
    }
    // A button in a window at that screen top, with items.
    void Make(int32_t windowTop, int items) {
        owner = Shown(1, 0x16, 1, 0, SRect{100, windowTop, 500, windowTop + 100});
        button = ZTPopupButton::Create();
        button->SetIdentifier(9);
        button->SetFrame(SRect{10, 10, 150, 30});
        owner->AddSubview(button);
        std::vector<std::shared_ptr<ZTString>> texts;
        for (int i = 0; i < items; ++i) texts.push_back(std::make_shared<ZTString>(("choice " + std::to_string(i)).c_str()));
        ZTPopupButton::SetItemTexts(button, texts);
        // The first selection is made before the handler is connected, so selected counts only
        // what the test itself causes.
        ZTPopupButton::SetSelectedIndex(button, 0);
        selected = 0;
        // The comma expression counts the notification and then returns 0 as the handler's result.
        button->ConnectSenderHandler([this](ZTEvent&) -> uint32_t { return ++selected, 0u; }, kNotifyPopupButtonSelected);
        Pump();
    }
    // Returns the scroll view, which has id 1 in the popup window, or null while no list is open.
    std::shared_ptr<ZTView> List() {
        auto window = button->GetListWindow();
        return window ? window->FindViewById(1) : nullptr;
    }
    // Needs an open list: the scroll view's content is dereferenced unchecked, so tests assert
    // List() or open the list first.
    ZTListBox& Box() { return static_cast<ZTListBox&>(*ZTScrollView::GetContentView(List())); }
    // The position is in the view's own coordinates, and the real pointer does not move.
    static void Mouse(ZTView& view, uint32_t kind, int32_t x, int32_t y) {
        ZTMouseEventParameter p(kind);
        p.SetViewLocation(SPointD{double(x), double(y)});
        ZTEvent event;
        p.WriteTo(event);
        view.DispatchEvent(event);
    }
    std::shared_ptr<ZTWindow> owner;
    std::shared_ptr<ZTPopupButton> button;
    int selected = 0;
};

TEST_F(PopupList, DraggingFromTheButtonOntoTheThirdRowChoosesIt) {
    Make(200, 6);
    Mouse(*button, LeftButtonDownEvent, 20, 10);
    ASSERT_TRUE(List());
    auto window = button->GetListWindow();
    SRect buttonOnScreen;
    button->ConvertRectToScreen(buttonOnScreen, button->GetBounds());
    EXPECT_EQ(window->GetFrame().top, buttonOnScreen.bottom) << "below the button";
    EXPECT_EQ(window->GetFrame().left, buttonOnScreen.left);
    EXPECT_TRUE(Box().IsTracking()) << "the press goes on in the list";
    const int32_t r = Box().GetRowHeight();
    // Rows start at 0, so y = 2 * r + 2 is two pixels into the third row, index 2. The release
    // there chooses it and closes the list, with a single notification.
    Mouse(Box(), MouseMovedEvent, 20, 2 * r + 2);
    Mouse(Box(), LeftButtonUpEvent, 20, 2 * r + 2);
    Pump();
    EXPECT_EQ(ZTPopupButton::GetSelectedIndex(button), 2);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(button->GetListWindow(), nullptr) << "closed";
}

TEST_F(PopupList, AQuickReleaseKeepsTheListOpenALateOneClosesIt) {
    Make(200, 6);
    Mouse(*button, LeftButtonDownEvent, 20, 10);
    // y = -5 is above the list, so no row is chosen. The clock has not moved since the press,
    // which makes this a quick release.
    Mouse(Box(), LeftButtonUpEvent, 20, -5);
    Pump();
    ASSERT_TRUE(button->GetListWindow()) << "within 500 ms";
    // Closed by hand so that the next press opens a new list and starts a new time measurement.
    button->GetListWindow()->Close();
    Pump();
    Mouse(*button, LeftButtonDownEvent, 20, 10);
    // 600 ms is past the 500 ms limit, so the same release outside the rows now closes the list,
    // still without a selection.
    w32c::clock::Advance(600);
    Mouse(Box(), LeftButtonUpEvent, 20, -5);
    Pump();
    EXPECT_EQ(button->GetListWindow(), nullptr);
    EXPECT_EQ(selected, 0);
}

TEST_F(PopupList, SpaceChoosesTheSelectedRow) {
    Make(200, 6);
    ZTKeyboardEventParameter down(KeyDownEvent);
    // The same key code opens the list when sent to the button and chooses a row when sent to the
    // list.
    down.SetKeyCode(95);
    down.SetRepeat(1);
    ZTEvent open;
    down.WriteTo(open);
    button->DispatchEvent(open);
    ASSERT_TRUE(List());
    EXPECT_FALSE(Box().IsTracking()) << "opened by the keyboard";
    // Moves the selection in the list only; the button takes index 4 over when the key arrives,
    // which is why one notification is expected.
    Box().SetSelection(4);
    ZTEvent choose;
    down.WriteTo(choose);
    Box().DispatchEvent(choose);
    Pump();
    EXPECT_EQ(ZTPopupButton::GetSelectedIndex(button), 4);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(button->GetListWindow(), nullptr);
}

TEST_F(PopupList, CheckModeTogglesAndStaysOpen) {
    Make(200, 3);
    SetViewInt64(button, kPropertyPopupButtonCheckMode, 1);
    int toggles = 0;
    button->ConnectSenderHandler([&](ZTEvent&) -> uint32_t { return ++toggles, 0u; }, kNotifyPopupButtonCheckChanged);
    ASSERT_TRUE(button->OpenList(true));
    // The button puts its list box into mode 2 for check mode, where a click toggles a row and
    // does not end the list.
    EXPECT_EQ(Box().GetMode(), 2);
    const int32_t r = Box().GetRowHeight();
    // y = r + 2 is in the second row, so item 1 is toggled. Press and release fall on the same
    // row.
    Mouse(Box(), LeftButtonDownEvent, 60, r + 2);
    Mouse(Box(), LeftButtonUpEvent, 60, r + 2);
    Pump();
    // -1 is no result of the toggle, so a call that leaves the state unwritten would fail the
    // check.
    int32_t state = -1;
    ZTPopupButton::GetItemCheckState(button, 1, state);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(toggles, 1);
    EXPECT_NE(button->GetListWindow(), nullptr);
}

TEST_F(PopupList, NearTheBottomOfTheWorkAreaItOpensAbove) {
    SMonitorInfo probe;
    // The window is first made at an ordinary place, because the work area is asked for through a
    // view that is already on a monitor.
    Make(100, 40);
    GetViewMonitorRects(probe, button);
    // The window fills the last 60 pixels of the work area, so less than that remains under the
    // button, far too little for forty rows.
    owner->SetFrame(SRect{100, probe.workArea.bottom - 60, 500, probe.workArea.bottom});
    Pump();
    ASSERT_TRUE(button->OpenList(false));
    SRect buttonOnScreen;
    button->ConvertRectToScreen(buttonOnScreen, button->GetBounds());
    // An upward list ends exactly at the button's top edge, with neither gap nor overlap.
    EXPECT_EQ(button->GetListWindow()->GetFrame().bottom, buttonOnScreen.top);
    EXPECT_EQ(ZTScrollView::GetScrollBarPlacement(List()), 4u) << "taller than the room: a vertical bar";
}

} // namespace
