// The tiled menu window in real windows on the test clock: its frame at scales 1 and 2, the title and path
// line as tiles are chosen and Back is pressed, and a menu button opening it for a touch press.
#include <gtest/gtest.h>

#include <boost/rational.hpp>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/controls/ZTMenuButton.h"
#include "framework/ui/controls/ZTMenuTilingView.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/controls/ZTTiledMenuWindow.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowDrawTestKit.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "framework/ui/window/ZTContextMenu.h"
#include "testkit/FullRecordingContext.h"
#include "win32compat/testing/TestGesture.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace tiledwindowtest {

// A handler is connected for each of these ids. A test that needs a command nobody answers has to
// use an id outside this list, as 0x6DFF is used below.
constexpr uint32_t kAlpha = 0x6D01, kBeta = 0x6D02, kGamma = 0x6D03, kQuiet = 0x6D04;

std::shared_ptr<ZTMenuItem> Entry(const char* caption, uint32_t command) {
    auto item = std::make_shared<ZTMenuItem>();
    item->SetCaption(ZTString(caption));
    item->SetCommand(command);
    item->SetEnabled(1);
    return item;
}

std::shared_ptr<ZTMenu> MenuWith(std::initializer_list<std::shared_ptr<ZTMenuItem>> items) {
    auto menu = std::make_shared<ZTMenu>();
    for (const auto& item : items) menu->Append(item);
    return menu;
}

std::string TextOf(const std::shared_ptr<ZTView>& view) {
    ZTString text;
    GetStaticText(view, text);
    return testkit::Units(text);
}

// Opens real windows on a simulated desktop and clicks them at screen positions, so a click passes
// through the window before it reaches a tile or button. Desktop, fonts, scale, gestures and the
// touch switch are settings outside the fixture object, which is why SetUp and TearDown handle
// them explicitly.
class TiledMenuWindows : public drawtest::WindowDrawing {
protected:
    void SetUp() override {
        WindowDrawing::SetUp();
        // The desktop is set before a window is opened, because the tiled window takes its frame
        // from the monitor's work area.
        UseDesktop("1600x1000@96");
        texttest::EnsureTestFace();
        CreateFontManager();
        // The scale test compares the title and path fonts with this font's size, so it must be
        // set before a window is created.
        SetFont(FontIdInterface, texttest::TestFont());
        SetFont(FontIdMenu, texttest::TestFont());
        // The global chain answers Alpha, Beta and Gamma enabled, Quiet disabled, anything else not at all.
        dispatcher = std::make_unique<ZTCommandDispatcher>(0, 0, 0);
        // One handler per id, each holding its own copy of the id, since the loop variable is gone
        // by the time a command arrives.
        for (uint32_t command : {kAlpha, kBeta, kGamma, kQuiet}) {
            connections.push_back(dispatcher->Connect(
                [this, command](ZTEvent& e) -> uint32_t {
                    ZTCommandEventParameter p(e);
                    // An execution is logged and answered at once; what remains below is the
                    // query, whose enabled value must be written back to the event.
                    if (e.GetKind() == CommandExecuteEvent) {
                        log.push_back("command " + std::to_string(command));
                        return 1;
                    }
                    p.SetEnabled(command != kQuiet);
                    p.WriteTo(e);
                    return 1;
                },
                command));
        }
    }
    void TearDown() override {
        // The handlers capture this fixture, so they go first, then the dispatcher they were
        // connected to.
        connections.clear();
        dispatcher.reset();
        w32c::testgesture::Enable(false);
        // Gesture simulation and the touch switch would otherwise stay on for the next test, where
        // a press on a menu button could open a tiled window instead of the popup.
        SetTouchMenuEnabled(false);
        WindowDrawing::TearDown();
        // The font manager was created after the base class was set up, yet it is deleted after
        // the base teardown, so fonts are still there while the base class cleans up.
        DeleteFontManager();
        UseDesktop(nullptr);
    }
    // The scale is reset on each change of desktop so that it is worked out again. A null spec
    // returns to no simulated desktop, and then there is no resolution to initialize.
    static void UseDesktop(const char* spec) {
        ti::SetDesktop(spec);
        ResetScreenScaleForTesting();
        if (spec) InitializeScreenResolution();
    }
    // Interface lengths at a factor of the 96-dpi screen.
    static void UseScale(int factor) {
        // The lambda below captures nothing and reads this static, so the factor outlives the call
        // and the last one set counts. Setting the services alone is not enough: the screen scale
        // is reset afterwards so that the new factor is taken up.
        static int current = 1;
        current = factor;
        SPlatformServices s = GetPlatformServices();
        s.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(current, 1); };
        SetPlatformServices(s);
        ResetScreenScaleForTesting();
    }
    // Fills the window before showing it. The tiles start at level 1, so a sub-menu opened from
    // here is at level 2. The small rectangle at the origin is the same one WorkArea uses, so both
    // refer to the same monitor.
    std::shared_ptr<ZTWindow> OpenTiled(const char* title, const std::shared_ptr<ZTMenu>& menu) {
        auto window = CreateTiledMenuWindow(ZTString(title));
        kept_.push_back(window);
        ShowTiledMenuWindow(window, menu, 1, nullptr, SRect{0, 0, 1, 1});
        window->Show(true);
        Settle();
        return window;
    }
    // The cast is unchecked, so this may be called just for a window that has a tiled scroll view.
    // For a plain window GetTiledMenuScrollView gives null and the dereference would fail.
    static ZTMenuTilingView& TilesOf(const std::shared_ptr<ZTWindow>& window) {
        return static_cast<ZTMenuTilingView&>(*ZTScrollView::GetContentView(GetTiledMenuScrollView(window)));
    }
    // The title and path views are reached through references stored as properties of the scroll
    // view. The result is null if the property is not there, so the scale test asserts both before
    // use.
    static std::shared_ptr<ZTView> Linked(const std::shared_ptr<ZTWindow>& window, uint32_t id) {
        std::shared_ptr<ZTView> view;
        GetViewRefProperty(GetTiledMenuScrollView(window), id, view);
        return view;
    }
    // Takes the tile from the menu shown at the moment of the click, so the same index can mean
    // another item after a sub-menu has opened.
    void ClickTile(const std::shared_ptr<ZTWindow>& window, size_t index) {
        auto& tiles = TilesOf(window);
        SPoint scroll{0, 0};
        ZTScrollView::GetScrollPosition(GetTiledMenuScrollView(window), scroll);
        SPoint center = tiles.GetItems()[index].rectangle.Center(), screen;
        // From content to view coordinates. The horizontal part is enough because the tiles scroll
        // sideways only.
        center.x -= scroll.x;
        tiles.ConvertPointToScreen(screen, center);
        ti::Click(screen.x, screen.y);
        Settle();
    }
    void ClickView(const std::shared_ptr<ZTView>& view) {
        SPoint screen;
        view->ConvertPointToScreen(screen, view->GetBounds().Center());
        ti::Click(screen.x, screen.y);
        Settle();
    }
    // The window's back (first) or close (second) button.
    static std::shared_ptr<ZTView> Button(const std::shared_ptr<ZTWindow>& window, int which) {
        // Finds the buttons by their order among the content view's subviews. The counter moves on
        // just for push buttons, as the cast is tested first, so other views in between do not
        // matter. Gives null if there are too few.
        ZTViewList views;
        window->GetContentView()->GetSubviews(views);
        int seen = 0;
        for (const auto& v : views)
            if (dynamic_cast<ZTPushButton*>(v.get()) && seen++ == which) return v;
        return nullptr;
    }
    std::string Log() {
        std::string out;
        for (const auto& line : log) out += (out.empty() ? "" : "; ") + line;
        log.clear();
        return out;
    }
    // The area of the monitor at the origin, which a tiled window is expected to fill completely.
    static SRect WorkArea() {
        SMonitorInfo monitor;
        GetMonitorRects(monitor, SRect{0, 0, 1, 1});
        return monitor.workArea;
    }

    std::unique_ptr<ZTCommandDispatcher> dispatcher;
    std::vector<std::string> log;
    std::vector<boost::signals2::scoped_connection> connections;
};

} // namespace tiledwindowtest

using namespace tiledwindowtest;

TEST_F(TiledMenuWindows, TheFrameOfControlsFollowsTheScreenScale) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        // Set before the window is opened, since its controls are sized for the scale in force at
        // that time.
        UseScale(scale);
        auto window = OpenTiled("Root", MenuWith({Entry("Alpha", kAlpha)}));
        // Sizes scale but the margins of 10 do not. At scale 1 the back button is (10, 10, 60, 70)
        // and the tiles start at (70, 70); at scale 2 the button is (10, 10, 110, 130) and the
        // tiles start at (120, 130).
        const int32_t X = 50 * scale, Y = 60 * scale, H1 = 40 * scale, H2 = 20 * scale;
        EXPECT_EQ(window->GetFrame(), WorkArea());
        const SRect c = window->GetClientRect();
        // The client rectangle moved to the origin, because the frames of the controls are
        // measured from there.
        const SRect client{0, 0, c.right - c.left, c.bottom - c.top};
        EXPECT_EQ(Button(window, 0)->GetFrame(), (SRect{10, 10, X + 10, Y + 10}));
        EXPECT_EQ(Button(window, 1)->GetFrame(), (SRect{10, Y + 20, X + 10, 2 * Y + 20}));
        const auto title = Linked(window, kPropertyTiledMenuTitleView);
        const auto path = Linked(window, kPropertyTiledMenuPathView);
        ASSERT_TRUE(title && path);
        EXPECT_EQ(title->GetFrame(), (SRect{X + 20, 10, client.right, H1 + 10}));
        EXPECT_EQ(path->GetFrame(), (SRect{X + 20, H1 + 10, client.right, H1 + H2 + 10}));
        EXPECT_EQ(GetTiledMenuScrollView(window)->GetFrame(), (SRect{X + 20, H1 + H2 + 10, client.right, client.bottom}));
        EXPECT_DOUBLE_EQ(GetStaticTextFont(title)->GetSize(), 2 * GetFont(FontIdInterface)->GetSize());
        EXPECT_DOUBLE_EQ(GetStaticTextFont(path)->GetSize(), 1.2 * GetFont(FontIdInterface)->GetSize());
        EXPECT_EQ(TextOf(title), "Root");
        // The path stays empty while the first menu is shown; its name appears in the title alone.
        EXPECT_EQ(TextOf(path), "");
        EXPECT_EQ(TilesOf(window).GetLevel(), 1);
        // Above level 0 a tile keeps its fixed width and is not stretched to fill the window, so
        // the width depends on the scale alone: 215, then 430.
        EXPECT_EQ(TilesOf(window).GetItems()[0].rectangle.right - TilesOf(window).GetItems()[0].rectangle.left,
                  215 * scale);
        // Closed before the next round, so that no window built for the old scale is left open.
        window->Close();
        Settle();
    }
}

TEST_F(TiledMenuWindows, TwoChoicesThenTwoBacksWalkTheTitleAndThePath) {
    auto window = OpenTiled("R", MenuWith({Entry("A", kAlpha), Entry("B", kBeta)}));
    const auto title = Linked(window, kPropertyTiledMenuTitleView), path = Linked(window, kPropertyTiledMenuPathView);
    // A is a plain command, yet an answered choice moves the title and lengthens the path as a
    // sub-menu would. The tiles themselves stay, which is why index 1 below is still B.
    ClickTile(window, 0);
    EXPECT_EQ(TextOf(title), "A");
    EXPECT_EQ(TextOf(path), "R > A");
    ClickTile(window, 1);
    EXPECT_EQ(TextOf(title), "B");
    EXPECT_EQ(TextOf(path), "R > A > B");
    ClickView(Button(window, 0));
    EXPECT_EQ(TextOf(title), "A");
    EXPECT_EQ(TextOf(path), "R > A");
    ClickView(Button(window, 0));
    EXPECT_EQ(TextOf(title), "R");
    // Back at one entry the path is empty again, not "R", just as it was when the window opened.
    EXPECT_EQ(TextOf(path), "");
}

TEST_F(TiledMenuWindows, ASubmenuTileMovesTheTitleAndBackReturnsWithIt) {
    auto more = Entry("More", 0);
    more->SetSubmenu(MenuWith({Entry("G", kGamma)}));
    auto window = OpenTiled("R", MenuWith({Entry("A", kAlpha), more}));
    const auto title = Linked(window, kPropertyTiledMenuTitleView), path = Linked(window, kPropertyTiledMenuPathView);
    ClickTile(window, 1);
    EXPECT_EQ(TextOf(title), "More");
    EXPECT_EQ(TextOf(path), "R > More");
    ASSERT_EQ(TilesOf(window).GetItems().size(), 1u);
    // The window was opened at level 1, so its first sub-menu is at level 2.
    EXPECT_EQ(TilesOf(window).GetLevel(), 2);
    ClickView(Button(window, 0));
    EXPECT_EQ(TilesOf(window).GetItems().size(), 2u) << "the tiles went back with the title";
    EXPECT_EQ(TextOf(title), "R");
    EXPECT_EQ(TextOf(path), "");
    // Neither opening the sub-menu nor going back may run a command.
    EXPECT_EQ(Log(), "");
}

TEST_F(TiledMenuWindows, ADisabledOrUnansweredChoiceChangesNothing) {
    // Two ways to fail: kQuiet has a handler that answers disabled, while 0x6DFF has no handler at
    // all. Both must leave the title and path as they were.
    auto window = OpenTiled("R", MenuWith({Entry("Quiet", kQuiet), Entry("Nobody", 0x6DFF)}));
    const auto title = Linked(window, kPropertyTiledMenuTitleView), path = Linked(window, kPropertyTiledMenuPathView);
    // Clicking the disabled tile directly through the notification, as the view would send it.
    for (int32_t index : {0, 1}) {
        ZTEvent event;
        SetTiledMenuChosenIndex(event, index);
        // Sent by hand because the window's own check is under test here: it must refuse the
        // choice even when the notification does arrive.
        GetTiledMenuScrollView(window)->NotifyWith(kNotifyTiledMenuItemChosen, event);
    }
    EXPECT_EQ(TextOf(title), "R");
    EXPECT_EQ(TextOf(path), "");
    ZTStringListPtr list;
    ASSERT_TRUE(GetViewStringList(path, kPropertyTiledMenuPath, list));
    // The list holds the first menu's title although the path text is empty, so the text alone
    // could not show that no entry was added.
    EXPECT_EQ(list->size(), 1u);
    // Back from the first menu empties both texts and asks to be dismissed.
    ClickView(Button(window, 0));
    // Unlike Back from a second entry, which restores the title before it, this removes the last
    // entry and leaves no title to show.
    EXPECT_EQ(TextOf(title), "");
    EXPECT_EQ(TextOf(path), "");
}

TEST_F(TiledMenuWindows, ShowingOnAPlainWindowChangesNothing) {
    auto plain = Shown(6, 258, 5, 0, SRect{10, 20, 210, 220});
    const SRect before = plain->GetFrame();
    // A tiled window would be moved to the whole work area by this call, so the unchanged frame
    // shows that a window without the tiled controls is left alone.
    ShowTiledMenuWindow(plain, MenuWith({Entry("A", kAlpha)}), 1, nullptr, SRect{0, 0, 1, 1});
    EXPECT_EQ(plain->GetFrame(), before);
    EXPECT_FALSE(GetTiledMenuScrollView(plain));
    std::shared_ptr<ZTView> none;
    // A null window is a valid argument to both property functions: they report failure instead of
    // using it.
    EXPECT_FALSE(GetWindowViewRefProperty(nullptr, kPropertyTiledMenuView, none));
    EXPECT_FALSE(SetWindowViewRefProperty(nullptr, kPropertyTiledMenuView, none));
}

TEST_F(TiledMenuWindows, ATouchPressOnAMenuButtonOpensTheTiledWindowAndAChoiceClosesIt) {
    auto owner = Open();
    // The owner answers every command itself, so the dispatcher's handlers should not be reached.
    // The log tells the two apart by the words "owner" and "command".
    connections.push_back(owner->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
        if (!IsCommandEventKind(e.GetKind())) return 0;
        ZTCommandEventParameter command(e);
        if (e.GetKind() == CommandExecuteEvent) log.push_back("owner " + std::to_string(command.GetCommand()));
        command.SetEnabled(1);
        command.WriteTo(e);
        return 1;
    }));
    auto button = ZTMenuButton::Create();
    button->SetFrame(SRect{10, 10, 34, 26});
    owner->AddSubview(button);
    SetMenuButtonMenu(button, MenuWith({Entry("A", kAlpha), Entry("B", kBeta)}));
    // The Escape keys sent later go to the foreground window's thread, so the owner is brought
    // forward first.
    SetForegroundWindow(Handle(owner));
    Settle();
    // One screen point serves all three presses. (5, 5) lies inside the button, which is 24 x 16.
    SPoint at;
    button->ConvertPointToScreen(at, SPoint{5, 5});
    w32c::testgesture::Enable(true);

    // With the switch off a touch press opens the ordinary popup.
    w32c::testgesture::Notify(Handle(owner), POINT{at.x, at.y});
    ti::Click(at.x, at.y);
    Settle();
    ASSERT_TRUE(button->GetPopupWindow());
    // The popup is told from the tiled window by its lack of a tiled scroll view.
    EXPECT_FALSE(GetTiledMenuScrollView(button->GetPopupWindow()));
    // The popup must be closed before the next stage, or the following click would meet an open
    // menu.
    ti::Key(VK_ESCAPE);
    Settle();

    SetTouchMenuEnabled(true);
    // A plain click still gives the popup.
    ti::Click(at.x, at.y);
    Settle();
    // The switch alone is not enough: a click without a fresh gesture still opens the popup, and
    // the gesture notified for the first press does not count for this one.
    ASSERT_TRUE(button->GetPopupWindow());
    EXPECT_FALSE(GetTiledMenuScrollView(button->GetPopupWindow()));
    ti::Key(VK_ESCAPE);
    Settle();

    w32c::testgesture::Notify(Handle(owner), POINT{at.x, at.y});
    // Moves the test clock by 200 ms, inside the 300 ms limit, so the result does not depend on
    // how fast the machine runs.
    w32c::clock::Advance(200);
    ti::Click(at.x, at.y);
    Settle();
    // This copy keeps the window object alive after the button has let go of it, so the last line
    // can still ask whether its platform window is gone.
    auto tiled = button->GetPopupWindow();
    ASSERT_TRUE(tiled);
    ASSERT_TRUE(GetTiledMenuScrollView(tiled)) << "a press within 300 ms of the gesture opens the tiled window";
    EXPECT_TRUE(tiled->IsVisible());
    EXPECT_EQ(tiled->GetFrame(), WorkArea());
    EXPECT_EQ(TilesOf(tiled).GetItems().size(), 2u);
    EXPECT_EQ(TilesOf(tiled).GetLevel(), 1);
    ClickTile(tiled, 1);
    // A single entry, "owner 27906": the command ran once, went to the button's owner and did not
    // reach the dispatcher.
    EXPECT_EQ(Log(), "owner " + std::to_string(kBeta));
    EXPECT_FALSE(button->GetPopupWindow()) << "the chosen command closed the window";
    EXPECT_FALSE(tiled->HasPlatformWindow());
}
