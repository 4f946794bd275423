// The menu spin, the menu button and the menu bar under a recording root: the spin's layout, timer and
// arrows, the button's triangle, the bar's titles and separators; and the refresh of item states by
// command queries.
#include <gtest/gtest.h>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/ui/controls/ZTMenuBar.h"
#include "framework/ui/controls/ZTMenuButton.h"
#include "framework/ui/controls/ZTMenuSpin.h"
#include "framework/ui/controls/ZTMenuView.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "framework/ui/window/ZTContextMenu.h"

using namespace Zantor;
using controltest::Color;
using controltest::Entry;

namespace {

std::shared_ptr<ZTMenuItem> Item(const char* caption, uint32_t command, char16_t key = 0) {
    auto item = std::make_shared<ZTMenuItem>();
    item->SetCaption(ZTString(caption));
    item->SetCommand(command);
    item->SetAccessKey(key);
    item->SetEnabled(1);
    return item;
}

bool Has(const std::vector<std::string>& calls, const std::string& line) {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

class MenuDrawing : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        SetFont(FontIdMenu, texttest::TestFont());
    }
};

TEST_F(MenuDrawing, ASpinShowsBandsWhileItsContentIsTallerAndDimsTheArrowThatCannotMove) {
    auto spin = ZTMenuSpin::Create();
    auto content = ZTView::Create();
    content->SetFrame(SRect{0, 0, 100, 300});
    Place(spin, SRect{0, 0, 100, 200});
    SetMenuSpinContent(spin, content);
    ASSERT_TRUE(spin->IsScrolling());
    EXPECT_EQ(spin->GetInnerView()->GetFrame(), (SRect{0, 20, 100, 180}));
    EXPECT_EQ(content->GetFrame(), (SRect{0, 0, 100, 300}));
    EXPECT_FALSE(spin->CanScrollUp());
    EXPECT_TRUE(spin->CanScrollDown());
    EXPECT_TRUE(spin->HasTimer(1));
    ZTRGBColor dimmed;
    MixColors96(dimmed, Entry(6), Entry(5));
    const auto calls = DrawCalls(*spin);
    EXPECT_TRUE(Has(calls, "FillTriangleUp 0 6 100 12 " + Color(dimmed) + " 255"));
    EXPECT_TRUE(Has(calls, "FillTriangleDown 0 188 100 194 " + Color(Entry(6)) + " 255"));
    // A band is hit across the whole width only; elsewhere nothing.
    EXPECT_EQ(spin->ArrowBandAt(SPoint{0, 0}), 1);
    EXPECT_EQ(spin->ArrowBandAt(SPoint{99, 199}), 2);
    EXPECT_EQ(spin->ArrowBandAt(SPoint{50, 20}), 0);
    EXPECT_EQ(spin->ArrowBandAt(SPoint{100, 5}), 0);
    // Once the spin is grown enough for the content to fit, the bands vanish and the timer stops.
    spin->SetFrame(SRect{0, 0, 100, 320});
    EXPECT_FALSE(spin->IsScrolling());
    EXPECT_EQ(spin->GetInnerView()->GetFrame(), (SRect{0, 0, 100, 320}));
    EXPECT_FALSE(spin->HasTimer(1));
    for (const auto& call : DrawCalls(*spin)) EXPECT_EQ(call.find("FillTriangle"), std::string::npos) << call;
    // Removing the content from the inner view drops the spin's reference.
    content->RemoveFromParent();
    EXPECT_FALSE(spin->GetContent());
}

TEST_F(MenuDrawing, TheSpinStepsHalfALineAndPinsTheContent) {
    auto spin = ZTMenuSpin::Create();
    auto view = ZTMenuView::Create();
    auto menu = std::make_shared<ZTMenu>();
    for (int i = 0; i < 20; ++i) menu->Append(Item("Row", 0x6C00 + uint32_t(i)));
    SetUpMenuView(view, menu, nullptr, 0);
    view->SetFrame(GetMenuViewContentRect(view));
    Place(spin, SRect{0, 0, 200, 200});
    SetMenuSpinContent(spin, view);
    const int32_t L = view->GetLineHeight(), h = view->GetFrame().bottom - view->GetFrame().top;
    ZTTimerEventParameter tick(TimerEvent);
    ZTEvent event;
    tick.WriteTo(event);
    spin->DispatchEvent(event);
    EXPECT_EQ(view->GetFrame().top, 0) << "no band under the pointer";
    Mouse(*spin, MouseMovedEvent, 50, 195);
    EXPECT_TRUE(spin->IsDownHover());
    for (int i = 1; i <= 3; ++i) {
        spin->DispatchEvent(event);
        EXPECT_EQ(view->GetFrame().top, i * (L / -2));
    }
    for (int i = 0; i < 200; ++i) spin->DispatchEvent(event);
    EXPECT_EQ(view->GetFrame().bottom, 160) << "pinned at the inner view's bottom";
    EXPECT_EQ(view->GetFrame().top, 160 - h);
    EXPECT_FALSE(spin->CanScrollDown());
    Mouse(*spin, MouseExitedEvent, 0, 0);
    EXPECT_FALSE(spin->IsDownHover());
}

TEST_F(MenuDrawing, AMenuButtonWithoutPictureDrawsItsTriangle) {
    auto button = Place(ZTMenuButton::Create(), SRect{0, 0, 24, 16});
    const auto calls = DrawCalls(*button);
    EXPECT_TRUE(Has(calls, "FillTriangleDown 7 3 17 13 " + Color(Entry(17)) + " 255"));
    button->SetEnabled(false);
    ZTRGBColor dimmed;
    MixColors96(dimmed, Entry(17), Entry(5));
    EXPECT_TRUE(Has(DrawCalls(*button), "FillTriangleDown 7 3 17 13 " + Color(dimmed) + " 255"));
    SetMenuButtonPicture(button, controltest::MakePicture(16, 16));
    for (const auto& call : DrawCalls(*button)) EXPECT_EQ(call.find("FillTriangleDown"), std::string::npos) << call;
}

TEST_F(MenuDrawing, TheBarDrawsTitlesSeparatorsAndTheHoveredFace) {
    auto bar = Place(ZTMenuBar::Create(), SRect{0, 0, 400, 24});
    auto menu = std::make_shared<ZTMenu>();
    menu->Append(Item("File", 1, u'f'));
    menu->Append(ZTMenuItem::CreateSeparator());
    menu->Append(Item("Help", 2));
    SetMenuBarMenu(bar, menu, nullptr);
    const auto& items = bar->GetItems();
    ASSERT_EQ(items.size(), 3u);
    const int32_t w = items[0].labelWidth;
    EXPECT_EQ(items[0].titleRect, (SRect{4, 2, 4 + w + 16, 22}));
    EXPECT_EQ(items[1].titleRect, (SRect{4 + w + 16, 2, 4 + w + 20, 22}));
    EXPECT_EQ(items[2].titleRect.left, 4 + w + 20);
    Mouse(*bar, MouseMovedEvent, 6, 10);
    EXPECT_EQ(bar->GetHoverIndex(), 0);
    const auto calls = DrawCalls(*bar);
    const SRect& f = items[0].titleRect;
    const std::string rect = std::to_string(f.left) + " " + std::to_string(f.top) + " " + std::to_string(f.right) + " " +
                             std::to_string(f.bottom);
    EXPECT_TRUE(Has(calls, "Bevel 0 0 400 24 1 1 " + Color(Entry(5)) + " 255"));
    EXPECT_TRUE(Has(calls, "Face " + rect + " 0 0 1 1 " + Color(Entry(5)) + " 255")) << "outside menu mode";
    EXPECT_TRUE(Has(calls, "Text '&File' " + rect + " 10 16 " + Color(Entry(6)) + " 255"));
    const int32_t x = items[1].titleRect.left + 1;
    EXPECT_TRUE(Has(calls, "Bevel " + std::to_string(x) + " 2 " + std::to_string(x + 2) + " 22 1 0 " + Color(Entry(5)) + " 255"));
    // In menu mode the face takes the highlight and the cues show.
    SendSetMenuBarMode(bar, 0);
    ZTRGBColor highlight;
    MixColorsEqually(highlight, Entry(5), Entry(15));
    const auto active = DrawCalls(*bar);
    EXPECT_TRUE(Has(active, "Face " + rect + " 0 0 1 1 " + Color(highlight) + " 255"));
    EXPECT_TRUE(Has(active, "Text '&File' " + rect + " 10 8 " + Color(Entry(6)) + " 255"));
    // In menu mode the highlight survives leaving the bar; outside menu mode, it goes.
    Mouse(*bar, MouseExitedEvent, 0, 0);
    EXPECT_EQ(bar->GetHoverIndex(), 0);
    SendCloseMenuBarMenu(bar, 1);
    EXPECT_EQ(bar->GetHoverIndex(), -1);
}

TEST_F(MenuDrawing, CommandQueriesRefreshItemStatesAndAnUnansweredItemIsDisabled) {
    auto inner = std::make_shared<ZTMenu>();
    inner->Append(Item("Deep", 3));
    auto withSub = Item("More", 0);
    withSub->SetSubmenu(inner);
    auto menu = std::make_shared<ZTMenu>();
    auto checked = Item("Grid", 1);
    checked->SetChecked(1);
    menu->Append(checked);
    menu->Append(withSub);
    auto target = Place(ZTView::Create(), SRect{0, 0, 10, 10});
    UpdateMenuFromCommands(menu, target);
    EXPECT_EQ(checked->GetEnabled(), 0);
    EXPECT_EQ(checked->GetChecked(), 0);
    EXPECT_EQ(inner->GetItem(0)->GetEnabled(), 0) << "sub-menus too";
    EXPECT_EQ(withSub->GetEnabled(), 1) << "an item without command is not asked";
    boost::signals2::scoped_connection c = target->GetEventSender().ConnectKind(
        [](ZTEvent& e) -> uint32_t {
            ZTCommandEventParameter query(e);
            query.SetEnabled(1);
            if (query.GetCommand() == 3) query.SetText(ZTString("Deeper"));
            query.WriteTo(e);
            return 1;
        },
        CommandQueryEvent);
    UpdateMenuFromCommands(menu, target);
    EXPECT_EQ(checked->GetEnabled(), 1);
    EXPECT_EQ(testkit::Units(inner->GetItem(0)->GetCaption()), "Deeper");
    UpdateMenuFromCommands(nullptr, target);
}

} // namespace
