// Menus in real popup windows, worked by injected pointer and key input on the test clock: the menu
// button and its sub-menus, the context menu's modal run, the menu bar, and the spin of a menu taller
// than the work area.
#include <gtest/gtest.h>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTKeyNames.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/controls/ZTMenuBar.h"
#include "framework/ui/controls/ZTMenuButton.h"
#include "framework/ui/controls/ZTMenuSpin.h"
#include "framework/ui/controls/ZTMenuView.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowDrawTestKit.h"
#include "framework/ui/window/ZTContextMenu.h"
#include "testkit/ScriptedModal.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

// Ids must be non-zero, because 0 already has two meanings here: Sub gives it to items that only
// open a menu, and the context menu answers it when nothing was chosen. The log prints them in
// decimal, so kDeep (0x6B03) shows up as "command 27395".
constexpr uint32_t kOpen = 0x6B01, kSave = 0x6B02, kDeep = 0x6B03, kFile = 0x6B04, kEdit = 0x6B05;

// Enables the item explicitly, so no test depends on the default state of ZTMenuItem. A key of 0
// is handed to SetAccessKey as it is, for items that tests reach by pointer or arrow keys.
std::shared_ptr<ZTMenuItem> Item(const char* caption, uint32_t command, char16_t key = 0) {
    auto item = std::make_shared<ZTMenuItem>();
    item->SetCaption(ZTString(caption));
    item->SetCommand(command);
    item->SetAccessKey(key);
    item->SetEnabled(1);
    return item;
}

std::shared_ptr<ZTMenuItem> Sub(const char* caption, std::shared_ptr<ZTMenu> submenu, char16_t key = 0) {
    auto item = Item(caption, 0, key);
    item->SetSubmenu(std::move(submenu));
    return item;
}

// List order becomes item order, and the tests address items by that zero-based index, so
// inserting an item shifts the expected numbers. The elements of an initializer_list are const, so
// the pointers are copied rather than moved.
std::shared_ptr<ZTMenu> MenuOf(std::initializer_list<std::shared_ptr<ZTMenuItem>> items) {
    auto menu = std::make_shared<ZTMenu>();
    for (const auto& item : items) menu->Append(item);
    return menu;
}

// Base fixture: a focused owner window that answers every command event as enabled and records the
// executed ones. A test can therefore check a menu choice by what arrived at the owner.
class MenuWindows : public drawtest::WindowDrawing {
protected:
    // Order matters. The desktop string is read here, so a derived fixture has to change it before
    // calling this method. The font manager must exist before SetFont, and both fonts are set
    // before the window opens.
    void SetUp() override {
        WindowDrawing::SetUp();
        ti::SetDesktop(desktop);
        texttest::EnsureTestFace();
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
        SetFont(FontIdMenu, texttest::TestFont());
        window = Open();
        // Events of other kinds get 0 and are left alone. For a command event the enabled state is
        // set on a parsed parameter and has to be written back into the event to reach the sender.
        // Only execute events enter the log, so a mere state query does not look like a choice.
        connections.push_back(window->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (!IsCommandEventKind(e.GetKind())) return 0;
            ZTCommandEventParameter command(e);
            if (e.GetKind() == CommandExecuteEvent) log.push_back("command " + std::to_string(command.GetCommand()));
            command.SetEnabled(1);
            command.WriteTo(e);
            return 1;
        }));
        // Injected keys depend on the owner being the foreground window with the focus, so this is
        // settled before a test starts.
        SetForegroundWindow(Handle(window));
        SetFocus(Handle(window));
        Settle();
    }
    // The connections go first, since their handler captures the fixture and would otherwise stay
    // connected while the base class tears down. The font manager is kept until the base class has
    // finished.
    void TearDown() override {
        connections.clear();
        WindowDrawing::TearDown();
        DeleteFontManager();
        ti::SetDesktop(nullptr);
    }
    // Popup windows the registry still lists.
    static int Popups() {
        // Both conditions are needed: a closed popup can stay alive through a shared pointer held
        // by a test, and it counts as gone once it has no platform window.
        int n = 0;
        for (const auto& w : ZTWindowRegistry::Get()->GetAllWindows())
            if (w->GetKind() == kWindowKindPopup && w->HasPlatformWindow()) ++n;
        return n;
    }
    static SPoint Screen(ZTView& view, const SPoint& p) {
        SPoint out;
        view.ConvertPointToScreen(out, p);
        return out;
    }
    // The index is not checked, so a negative one would wrap to a huge size_t; callers pass
    // positions they know from MenuOf. The item rectangle is in view coordinates, while injected
    // input needs screen coordinates.
    static SPoint ItemPoint(const std::shared_ptr<ZTView>& menuView, int32_t index) {
        auto& view = static_cast<ZTMenuView&>(*menuView);
        return Screen(view, view.GetItems()[size_t(index)].itemRect.Center());
    }
    // Moving the clock only makes timers due; Settle then lets their messages run, so the two
    // belong together when a delay is tested.
    void Advance(uint64_t ms) {
        w32c::clock::Advance(ms);
        Settle();
    }
    // Reading also empties the log, so each call covers only what came since the last one. Two
    // choices would read "command 27393; command 27394", and an empty string means no command was
    // executed.
    std::string Log() {
        std::string out;
        for (const auto& line : log) out += (out.empty() ? "" : "; ") + line;
        log.clear();
        return out;
    }
    // The cast is unchecked and the result is a plain reference, so it may be used only while the
    // popup's view is alive.
    static ZTMenuView& ViewOf(const std::shared_ptr<ZTWindow>& popup) {
        return static_cast<ZTMenuView&>(*GetMenuWindowView(popup));
    }

    // Handed to SetDesktop during SetUp; assigning it later has no effect on the running test.
    const char* desktop = "1600x1000@96";
    std::shared_ptr<ZTWindow> window;
    std::vector<std::string> log;
    // Scoped connections disconnect when destroyed, so clearing the vector is enough to detach the
    // handlers.
    std::vector<boost::signals2::scoped_connection> connections;
};

class MenuButtonWindow : public MenuWindows {
protected:
    // The menu's indexes are used throughout the tests: 0 is Open, 1 is More with its sub-menu, 2
    // is Save.
    void SetUp() override {
        MenuWindows::SetUp();
        button = ZTMenuButton::Create();
        button->SetFrame(SRect{10, 10, 34, 26});
        window->AddSubview(button);
        SetMenuButtonMenu(button, MenuOf({Item("Open", kOpen, u'o'), Sub("More", MenuOf({Item("Deep", kDeep, u'd')}), u'm'),
                                          Item("Save", kSave, u's')}));
        Settle();
    }
    // The point is converted anew at each call and lies well inside the 24 by 16 button. The same
    // click opens the menu and, while a popup is up, presses the button again.
    void ClickButton() {
        const SPoint p = Screen(*button, SPoint{5, 5});
        ti::Click(p.x, p.y);
        Settle();
    }
    std::shared_ptr<ZTMenuButton> button;
};

TEST_F(MenuButtonWindow, OpensBelowAndASubmenuChoiceReachesTheOwnerWithNoPopupLeft) {
    ClickButton();
    auto popup = button->GetPopupWindow();
    ASSERT_TRUE(popup);
    SRect anchor;
    button->ConvertRectToScreen(anchor, button->GetBounds());
    EXPECT_EQ(popup->GetFrame().top, anchor.bottom);
    EXPECT_EQ(popup->GetFrame().left, anchor.left);
    EXPECT_EQ(Popups(), 1);
    auto& menu = ViewOf(popup);
    const SPoint more = ItemPoint(GetMenuWindowView(popup), 1);
    ti::MoveTo(more.x, more.y);
    Settle();
    EXPECT_EQ(menu.GetSelectedIndex(), 1);
    // One millisecond short of the delay. Together with the 20 ms below, 309 ms have passed, which
    // is beyond 290.
    Advance(289);
    EXPECT_EQ(menu.GetOpenSubmenuIndex(), -1) << "not before 290 ms";
    // Timer messages come with the platform's tick granularity: shortly after the delay, not before.
    Advance(20);
    ASSERT_EQ(menu.GetOpenSubmenuIndex(), 1);
    auto sub = menu.GetSubmenuWindow();
    ASSERT_TRUE(sub);
    SRect itemOnScreen;
    menu.ConvertRectToScreen(itemOnScreen, menu.GetItems()[1].itemRect);
    EXPECT_EQ(sub->GetFrame().top, itemOnScreen.top) << "beside its item";
    EXPECT_EQ(sub->GetFrame().left, itemOnScreen.right);
    EXPECT_EQ(Popups(), 2);
    const SPoint deep = ItemPoint(GetMenuWindowView(sub), 0);
    // The move is settled separately from the click, so the sub-menu also has to survive the
    // pointer leaving its parent item.
    ti::MoveTo(deep.x, deep.y);
    Settle();
    ti::Click(deep.x, deep.y);
    Settle();
    EXPECT_EQ(Log(), "command " + std::to_string(kDeep));
    EXPECT_EQ(Popups(), 0) << "every popup closed";
    // The local pointer still holds the popup object, so this checks that the button dropped its
    // own reference, not that the window object was destroyed.
    EXPECT_FALSE(button->GetPopupWindow());
}

TEST_F(MenuButtonWindow, EscClosesOnItsFirstPressAndSwallowsRepeats) {
    ClickButton();
    auto popup = button->GetPopupWindow();
    ASSERT_TRUE(popup);
    // The event is built by hand and sent straight to the menu view, which allows its repeat count
    // to be chosen. A count of 2 is a repeat; a first press carries 1, as in the menu bar tests.
    ZTKeyboardEventParameter repeat(KeyDownEvent);
    repeat.SetKeyCode(int32_t(kKeyEscape));
    repeat.SetRepeat(2);
    ZTEvent event;
    repeat.WriteTo(event);
    EXPECT_EQ(GetMenuWindowView(popup)->DispatchEvent(event), 1u);
    EXPECT_EQ(Popups(), 1) << "a repeat is taken but closes nothing";
    ti::Key(VK_ESCAPE);
    Settle();
    EXPECT_EQ(Popups(), 0);
    EXPECT_EQ(Log(), "");
}

TEST_F(MenuButtonWindow, KeysOpenMoveWrapAndChoose) {
    ASSERT_TRUE(button->SetFocus());
    ti::Key(VK_SPACE);
    Settle();
    auto popup = button->GetPopupWindow();
    ASSERT_TRUE(popup);
    auto& menu = ViewOf(popup);
    EXPECT_EQ(menu.GetSelectedIndex(), -1) << "opened without keyboard mode";
    ti::Key(VK_UP);
    Settle();
    EXPECT_EQ(menu.GetSelectedIndex(), 2) << "Up from nothing goes to the last item";
    ti::Key(VK_DOWN);
    Settle();
    EXPECT_EQ(menu.GetSelectedIndex(), 0) << "and Down wraps to the first";
    // The virtual key is the capital letter, while the item was given a lower-case 'm', so the
    // match ignores case. Item 0 is selected at this point, so the sub-menu opens by its access
    // key and not by the selection.
    ti::Key('M');
    Settle();
    ASSERT_EQ(menu.GetOpenSubmenuIndex(), 1) << "a lone access key opens its sub-menu";
    auto& sub = ViewOf(menu.GetSubmenuWindow());
    EXPECT_EQ(sub.GetSelectedIndex(), 0) << "opened by key, with its first item selected";
    // The reference sub must not be used after this key, because its menu closes; the checks below
    // go through the parent menu.
    ti::Key(VK_LEFT);
    Settle();
    EXPECT_EQ(menu.GetOpenSubmenuIndex(), -1) << "Left closes only the sub-menu";
    EXPECT_EQ(Popups(), 1);
    // Right opens the same sub-menu again without another selection step, which shows that Left
    // kept the parent's selection on item 1. Return then acts on Deep, the first item selected in
    // it.
    ti::Key(VK_RIGHT);
    Settle();
    ASSERT_EQ(menu.GetOpenSubmenuIndex(), 1);
    ti::Key(VK_RETURN);
    Settle();
    EXPECT_EQ(Log(), "command " + std::to_string(kDeep));
    EXPECT_EQ(Popups(), 0);
}

TEST_F(MenuButtonWindow, PressingAgainReopensAndAnEmptyAnswerSuppressesTheMenu) {
    ClickButton();
    // Holding the first popup keeps its object alive, so its address cannot be reused and the
    // inequality below really means a new window.
    auto first = button->GetPopupWindow();
    ASSERT_TRUE(first);
    // Real input: the rest of the window is blocked while the popup is open, the button itself is not.
    ClickButton();
    EXPECT_NE(button->GetPopupWindow(), first);
    EXPECT_FALSE(first->HasPlatformWindow());
    EXPECT_EQ(Popups(), 1);
    // The handler answers the menu query with a parameter in which no menu was set, and returns 1
    // to mark it answered. The click that follows comes while a popup is open, so it must close
    // that one and open none. The connection has to be cut before the menu can appear again.
    boost::signals2::scoped_connection c = button->GetEventSender().ConnectKind(
        [](ZTEvent& e) -> uint32_t {
            ZTMenuEventParameter answer(kEventMenuQuery);
            answer.WriteTo(e);
            return 1;
        },
        kEventMenuQuery);
    ClickButton();
    EXPECT_EQ(Popups(), 0);
    EXPECT_FALSE(button->GetPopupWindow());
    // The popup's rule is the button's own: the rest of the window stays blocked while a popup is open.
    auto other = ZTView::Create();
    other->SetFrame(SRect{60, 10, 90, 26});
    int presses = 0;
    // Clicks come quickly on a test clock, so a press could arrive as a double click; both kinds
    // are counted so that neither slips through. Returning 0 leaves the event to the view.
    boost::signals2::scoped_connection counting = other->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        presses += e.GetKind() == LeftButtonDownEvent || e.GetKind() == LeftButtonDoubleClickEvent;
        return 0;
    });
    window->AddSubview(other);
    c.disconnect();
    ClickButton();
    ASSERT_TRUE(button->GetPopupWindow());
    EXPECT_EQ(Popups(), 1);
    const SPoint p = Screen(*other, SPoint{5, 5});
    ti::Click(p.x, p.y);
    Settle();
    EXPECT_EQ(presses, 0);
}

TEST_F(MenuWindows, AContextMenuAnswersTheChoiceOrZeroOnEsc) {
    // ShowContextMenu does not return until its menu has ended, so the input has to be queued in
    // the script beforehand and runs inside the modal loop.
    testkit::ScriptedModal script;
    auto menu = MenuOf({Item("Open", kOpen), Item("Save", kSave)});
    script.Then([](Legacy::SPlatformWindow*) {
        // The selection starts at nothing: the first Down selects Open (0), the second Save (1),
        // and Return chooses it.
        ti::Key(VK_DOWN);
        ti::Key(VK_DOWN);
        ti::Key(VK_RETURN);
    });
    // 99 is neither 0 nor one of the command ids, so both results below prove that the call wrote
    // its answer.
    uint32_t chosen = 99;
    SRect client = window->GetClientRect();
    const SPoint at{client.left + 50, client.top + 40};
    EXPECT_EQ(ShowContextMenu(chosen, menu, window->GetContentView(), at), 1);
    EXPECT_EQ(chosen, kSave);
    EXPECT_EQ(Popups(), 0);
    script.Then([](Legacy::SPlatformWindow*) {
        // A held Esc: two key downs before one key up. The run still ends with a return value of 0
        // and a command of 0.
        ti::KeyDown(VK_ESCAPE);
        ti::KeyDown(VK_ESCAPE);
        ti::KeyUp(VK_ESCAPE);
    });
    chosen = 99;
    EXPECT_EQ(ShowContextMenu(chosen, menu, window->GetContentView(), at), 0);
    EXPECT_EQ(chosen, 0u);
    EXPECT_EQ(Popups(), 0);
    EXPECT_EQ(Log(), "") << "without the command chain the choice is only answered";
}

TEST_F(MenuWindows, AContextMenuClosesOnTheViewsDismissal) {
    testkit::ScriptedModal script;
    // No arrow key comes first, so no item is selected when Return arrives, and the call returns 0
    // just as it does for Esc.
    script.Then([](Legacy::SPlatformWindow*) { ti::Key(VK_RETURN); });
    uint32_t chosen = 99;
    EXPECT_EQ(ShowContextMenu(chosen, MenuOf({Item("Open", kOpen)}), window->GetContentView(), SPoint{300, 300}), 0)
        << "Return on nothing asks for dismissal";
    EXPECT_EQ(Popups(), 0);
}

class MenuBarWindow : public MenuWindows {
protected:
    // File and Find share the access key 'f' on purpose, for the test that moves between equal
    // keys; Edit has a key of its own. The window supplies the bar view, so it is fetched only
    // after SetMenu.
    void SetUp() override {
        MenuWindows::SetUp();
        window->SetMenu(MenuOf({Sub("File", MenuOf({Item("Open", kOpen), Item("Save", kSave)}), u'f'),
                                Sub("Edit", MenuOf({Item("Edit", kEdit)}), u'e'),
                                Sub("Find", MenuOf({Item("Find", kFile)}), u'f')}),
                        nullptr);
        bar = window->GetMenuBarView();
        Settle();
    }
    SPoint Title(int32_t index) { return Screen(*bar, bar->GetItems()[size_t(index)].titleRect.Center()); }
    std::shared_ptr<ZTMenuBar> bar;
};

TEST_F(MenuBarWindow, TitlesFollowEachOtherAndAClickOpensBelowTheTitle) {
    ASSERT_TRUE(bar);
    const auto& items = bar->GetItems();
    ASSERT_EQ(items.size(), 3u);
    const SRect b = bar->GetBounds();
    // The first title starts 4 from the left, is inset by 2 above and below, and is 16 wider than
    // its label. A label 30 wide gives a title from 4 to 50, and the next one starts at 50 with no
    // gap.
    EXPECT_EQ(items[0].titleRect, (SRect{4, 2, 4 + items[0].labelWidth + 16, b.bottom - 2}));
    EXPECT_EQ(items[1].titleRect.left, items[0].titleRect.right);
    const SPoint file = Title(0);
    ti::Click(file.x, file.y);
    Settle();
    ASSERT_TRUE(bar->GetPopupWindow());
    EXPECT_TRUE(bar->IsInMenuMode());
    EXPECT_EQ(bar->GetOpenIndex(), 0);
    SRect anchor;
    bar->ConvertRectToScreen(anchor, items[0].titleRect);
    EXPECT_EQ(bar->GetPopupWindow()->GetFrame().top, anchor.bottom);
    EXPECT_EQ(bar->GetPopupWindow()->GetFrame().left, anchor.left);
    // Pointing at another title switches the open menu, in the same popup.
    auto popup = bar->GetPopupWindow();
    const SPoint edit = Title(1);
    ti::MoveTo(edit.x, edit.y);
    Settle();
    EXPECT_EQ(bar->GetOpenIndex(), 1);
    EXPECT_EQ(bar->GetPopupWindow(), popup);
    // Right and Left wrap, by the popup's unused keys.
    ti::Key(VK_RIGHT);
    Settle();
    ti::Key(VK_RIGHT);
    Settle();
    EXPECT_EQ(bar->GetOpenIndex(), 0) << "Right from the last title wraps to the first";
    EXPECT_EQ(ViewOf(popup).GetSelectedIndex(), 0) << "a menu switched by key starts on its first item";
    ti::Key(VK_LEFT);
    Settle();
    EXPECT_EQ(bar->GetOpenIndex(), 2);
    ti::Key(VK_TAB);
    Settle();
    EXPECT_EQ(bar->GetOpenIndex(), 0);
    // Picking an item ends menu mode; the command reaches the window from the bar.
    ti::Key(VK_DOWN);
    ti::Key(VK_RETURN);
    Settle();
    EXPECT_EQ(Log(), "command " + std::to_string(kSave));
    EXPECT_FALSE(bar->IsInMenuMode());
    EXPECT_EQ(Popups(), 0);
}

TEST_F(MenuBarWindow, EscKeepsMenuModeAndASecondEscLeavesIt) {
    const SPoint file = Title(0);
    ti::Click(file.x, file.y);
    Settle();
    ASSERT_TRUE(bar->GetPopupWindow());
    ti::Key(VK_ESCAPE);
    Settle();
    EXPECT_EQ(Popups(), 0);
    EXPECT_TRUE(bar->IsInMenuMode());
    EXPECT_EQ(bar->GetHoverIndex(), 0);
    // The first Esc went to the popup. This one is dispatched directly to the bar, so the bar's
    // own handling is tested whatever has the focus.
    ZTKeyboardEventParameter esc(KeyDownEvent);
    esc.SetKeyCode(int32_t(kKeyEscape));
    esc.SetRepeat(1);
    ZTEvent event;
    esc.WriteTo(event);
    bar->DispatchEvent(event);
    EXPECT_FALSE(bar->IsInMenuMode());
}

TEST_F(MenuBarWindow, TheWindowsThreeEventsDriveTheModes) {
    // An access key of 0 asks for plain activation: the first title is highlighted and the cues
    // show, but no menu opens.
    EXPECT_EQ(SendSetMenuBarMode(bar, 0), 1u);
    EXPECT_TRUE(bar->IsInMenuMode());
    EXPECT_EQ(bar->GetHoverIndex(), 0);
    EXPECT_TRUE(bar->AreCuesShown());
    EXPECT_EQ(Popups(), 0) << "plain activation opens nothing";
    // The Down key is injected and not dispatched to the bar, so the bar needs the focus to
    // receive it.
    bar->SetFocus();
    ti::Key(VK_DOWN);
    Settle();
    ASSERT_TRUE(bar->GetPopupWindow());
    EXPECT_EQ(ViewOf(bar->GetPopupWindow()).GetSelectedIndex(), 0);
    EXPECT_TRUE(ViewOf(bar->GetPopupWindow()).AreCuesShown()) << "a menu opened while the cues show gets them";
    EXPECT_TRUE(bar->GetPopupWindow()->IsHighlighted());
    // The second argument decides about the popup: 0 ends menu mode and leaves the window open, 1
    // closes it as well. The popup left here is removed by the later call with 1.
    EXPECT_EQ(SendCloseMenuBarMenu(bar, 0), 1u);
    EXPECT_FALSE(bar->IsInMenuMode());
    EXPECT_EQ(Popups(), 1) << "a close request of 0 leaves the popup";
    EXPECT_EQ(SendSetMenuBarMode(bar, u'E'), 1u);
    SendCloseMenuBarMenu(bar, 1);
    Settle();
    EXPECT_EQ(Popups(), 0);
    EXPECT_EQ(SendSetMenuBarMode(bar, u'Z'), 0u) << "an access key no title has is left to the window";
    EXPECT_EQ(SendSetMenuBarMode(bar, u'E'), 1u);
    Settle();
    EXPECT_EQ(bar->GetOpenIndex(), 1);
    // The same request twice: the first is answered with 1, the repeated one with 0.
    EXPECT_EQ(SendSetVisibleMenuAccessKey(bar, 0), 1u);
    EXPECT_EQ(SendSetVisibleMenuAccessKey(bar, 0), 0u);
    SendCloseMenuBarMenu(bar, 1);
    Settle();
    // Two titles with F: each access key the bar receives moves between them.
    ZTKeyboardEventParameter f(KeyDownEvent);
    f.SetKeyCode(6);
    f.SetRepeat(1);
    ZTEvent event;
    f.WriteTo(event);
    bar->DispatchEvent(event);
    EXPECT_EQ(bar->GetHoverIndex(), 0);
    // The same event again moves from File (0) to Find (2), passing over Edit, and only the
    // highlight moves: no menu opens.
    bar->DispatchEvent(event);
    EXPECT_EQ(bar->GetHoverIndex(), 2);
    EXPECT_EQ(Popups(), 0);
}

TEST_F(MenuBarWindow, AClickOutsideClosesTheMenuAndLeavesMenuMode) {
    const SPoint file = Title(0);
    ti::Click(file.x, file.y);
    Settle();
    ASSERT_TRUE(bar->GetPopupWindow());
    SRect frame = window->GetFrame();
    // The point lies 20 in from the window's lower right corner, inside the owner window but away
    // from the bar and the menu.
    ti::Click(frame.right - 20, frame.bottom - 20);
    Settle();
    EXPECT_EQ(Popups(), 0);
    EXPECT_FALSE(bar->IsInMenuMode());
    EXPECT_EQ(bar->GetOpenIndex(), -1);
}

class MenuSpinWindow : public MenuWindows {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which reads the string. The low height is what makes a
        // 30-item menu exceed the work area.
        desktop = "800x240@96";
        MenuWindows::SetUp();
    }
};

TEST_F(MenuSpinWindow, ATallMenuScrollsByBandsAndByKeyboard) {
    SMonitorInfo monitor;
    GetPrimaryMonitorRects(monitor);
    // The heights expected below rest on this value, so the test stops here if the work area
    // differs.
    ASSERT_EQ(monitor.workArea.bottom - monitor.workArea.top, 200);
    auto menu = std::make_shared<ZTMenu>();
    // All items share one command because none is chosen; only their number and their indexes, 0
    // to 29, matter.
    for (int i = 0; i < 30; ++i) menu->Append(Item(("Item " + std::to_string(i)).c_str(), kOpen));
    auto button = ZTMenuButton::Create();
    button->SetFrame(SRect{10, 10, 34, 26});
    window->AddSubview(button);
    SetMenuButtonMenu(button, menu);
    const SPoint p = Screen(*button, SPoint{5, 5});
    ti::Click(p.x, p.y);
    Settle();
    auto popup = button->GetPopupWindow();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetFrame().bottom - popup->GetFrame().top, 200) << "cut to the work area";
    auto view = GetMenuWindowView(popup);
    // The spin is two levels above the menu view. The raw pointer stays valid only while the
    // popup's view tree lives, so it is not used after the final Esc. A different nesting makes
    // the cast null, which the next check catches.
    auto* spin = dynamic_cast<ZTMenuSpin*>(view->GetParent()->GetParent().get());
    ASSERT_TRUE(spin);
    ASSERT_TRUE(spin->IsScrolling());
    const SRect sb = spin->GetBounds();
    // The scroll bands take 20 each at the top and bottom. With a bounds bottom of 200, the inner
    // view would run from 20 to 180.
    EXPECT_EQ(spin->GetInnerView()->GetFrame(), (SRect{0, 20, sb.right, sb.bottom - 20}));
    EXPECT_EQ(view->GetFrame().top, 0);
    EXPECT_FALSE(spin->CanScrollUp());
    EXPECT_TRUE(spin->CanScrollDown());
    // Resting on the bottom band moves the content up by L/2 at 50 ms intervals until its bottom lines up
    // with the inner view's bottom.
    const int32_t L = GetMenuViewLineHeight(view), h = view->GetFrame().bottom - view->GetFrame().top;
    // The visible height between the two bands. The menu view's top can range from 0 down to inner
    // - h: with 160 visible and a height of 600, the lowest value is -440.
    const int32_t inner = sb.bottom - 40;
    const SPoint band = Screen(*spin, SPoint{sb.right / 2, sb.bottom - 5});
    ti::MoveTo(band.x, band.y);
    Settle();
    EXPECT_TRUE(spin->IsDownHover());
    Advance(50);
    EXPECT_EQ(view->GetFrame().top, -(L / 2));
    Advance(50);
    // The halving is an integer division done for each step: a line height of 21 moves 10 a step,
    // so two steps give -20 and not -21.
    EXPECT_EQ(view->GetFrame().top, -2 * (L / 2));
    // The count limits the loop, so a spin that never reaches its end fails the checks below
    // instead of hanging the test. The last step may be shorter than L / 2, since the position
    // must end exactly at inner - h.
    for (int i = 0; i < 200 && spin->CanScrollDown(); ++i) Advance(50);
    EXPECT_EQ(view->GetFrame().top, inner - h) << "pinned at the bottom";
    EXPECT_FALSE(spin->CanScrollDown());
    EXPECT_TRUE(spin->CanScrollUp());
    // Entering a band drops the highlighted item.
    const SPoint middle = Screen(*spin, SPoint{sb.right / 2, sb.bottom / 2});
    // An item has to be highlighted first, or the -1 checked below would prove nothing. Which item
    // lies in the middle depends on the line height, so any valid index will do.
    ti::MoveTo(middle.x, middle.y);
    Settle();
    EXPECT_GE(static_cast<ZTMenuView&>(*view).GetSelectedIndex(), 0);
    const SPoint top = Screen(*spin, SPoint{sb.right / 2, 5});
    ti::MoveTo(top.x, top.y);
    Settle();
    EXPECT_EQ(static_cast<ZTMenuView&>(*view).GetSelectedIndex(), -1);
    EXPECT_TRUE(spin->IsUpHover());
    // The keyboard selection is scrolled into view: the first item to the top, the last to the bottom.
    ti::Key(VK_DOWN);
    Settle();
    EXPECT_EQ(static_cast<ZTMenuView&>(*view).GetSelectedIndex(), 0);
    EXPECT_EQ(view->GetFrame().top, 0);
    ti::Key(VK_UP);
    Settle();
    EXPECT_EQ(static_cast<ZTMenuView&>(*view).GetSelectedIndex(), 29);
    EXPECT_EQ(view->GetFrame().top, inner - h);
    ti::Key(VK_ESCAPE);
    Settle();
    EXPECT_EQ(Popups(), 0);
}

} // namespace
