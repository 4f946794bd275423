// The menu list: its entries by the browser bridge and the module switch, the choice and marking rules,
// clicks injected at the platform layer in a real window (a hit is the entry's measured width, a release
// elsewhere or a lost capture chooses nothing), and the tints and title colours it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "hub/mainwindow/RDMenuArea.h"
#include "hub/mainwindow/RDMenuList.h"
#include "hub/tests/BrowserTestKit.h"
#include "testkit/RecordingGraphicContext.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace menulisttest {

namespace ti = w32c::testinput;

// Starts from the kit's strings and overrides the module switch and the titles. The title id is
// 0x1D0001 plus the entry number, so entry 3 reads 0x1D0004 and is called "Entry3". Titles are
// given for all of 0 to 11, also for numbers such as 2 and 5 that the list has no entry for.
std::map<uint32_t, std::string> Strings(bool moduleSwitch) {
    auto strings = browsertest::TestHubStrings();
    strings[0x200001] = moduleSwitch ? "1" : "0";
    for (uint32_t number = 0; number <= 11; ++number) strings[0x1D0001 + number] = "Entry" + std::to_string(number);
    return strings;
}

std::u16string U16(const ZTString& s) { return std::u16string(s.GetView()); }

// The last four words of a recorded call: its colour and opacity.
std::string ColorOf(const std::string& call) {
    // Steps back over four spaces from the end: "F 1 2 3 4 15 15 15 96" gives "15 15 15 96". A
    // call with fewer spaces is returned whole, so a failed comparison shows it.
    size_t at = call.size();
    for (int words = 0; words < 4 && at != std::string::npos; ++words) at = call.rfind(' ', at - 1);
    return at == std::string::npos ? call : call.substr(at + 1);
}

// Writes each entry as number, "h" for a heading, and kind, in list order. Heading 6 of kind 0
// becomes "6h:0 "; the blank after the last entry is part of the expected strings.
std::string Layout(const std::shared_ptr<RDMenuList>& list) {
    std::string out;
    for (const auto& e : list->GetEntries())
        out += std::to_string(e->number) + (e->heading ? "h" : "") + ":" + std::to_string(e->kind) + " ";
    return out;
}

// The tests install their packages themselves, so the fixture only has to drop the resource
// manager, before the base class takes down its part.
class MenuListWithoutBridge : public wintest::WindowTest {
protected:
    void TearDown() override {
        DestroyResourceManager();
        WindowTest::TearDown();
    }
};

TEST_F(MenuListWithoutBridge, OnlyEntryElevenCanBeChosenAndTheSwitchDropsTheServiceEntries) {
    ASSERT_FALSE(IsBrowserBridgeLoaded());
    for (const bool on : {true, false}) {
        // The packages go in before the list is created, so that it is built under this pass's
        // switch value.
        browsertest::InstallPackages({}, Strings(on));
        auto list = GetMenuList(CreateMenuList());
        ASSERT_TRUE(list);
        EXPECT_EQ(Layout(list), on ? "0h:0 1:0 3:0 4:0 6h:0 7:0 11:2 10:0 9:0 8:0 " : "0h:0 1:0 4:0 ") << on;
        // SelectEntry takes a place in the list, not an entry number. With the switch off there is
        // no entry 11, so every call returns 0.
        for (size_t i = 0; i < list->GetEntries().size(); ++i)
            EXPECT_EQ(list->SelectEntry(int32_t(i)), list->GetEntries()[i]->number == 11 ? 1 : 0) << i;
        EXPECT_EQ(U16(*list->GetEntries()[1]->title), u"Entry1");
    }
}

// Puts the menu into a real window below an extra holder view. Clicks enter at the platform layer,
// the list raises its notification, and the handler on the holder collects the numbers in chosen_;
// what is marked is read from the list itself through Selected.
class MenuListWindow : public browsertest::WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        browsertest::InstallPackages({}, Strings(true));
        texttest::EnsureTestFace();
        SetFont(FontIdInterface, texttest::TestFont());
        SetFont(FontIdCaption, texttest::TestFont());
        menu_ = CreateMenuList();
        list_ = GetMenuList(menu_);
        ASSERT_TRUE(list_);
        holder_ = ZTView::Create();
        holder_->SetFrame(SRect{0, 0, 300, 500});
        holder_->SetVisible(true);
        menu_->SetFrame(SRect{0, 0, 300, 500});
        menu_->SetVisible(true);
        holder_->AddSubview(menu_);
        window_->GetContentView()->AddSubview(holder_);
        holder_->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            // Other events also pass through this sender, so both the event kind and the
            // notification id are checked before a number is read.
            if (e.GetKind() == ControlNotificationEvent && GetSenderId(e) == MenuEntrySelectedNotification.Get()) {
                uint32_t number = 0;
                EXPECT_TRUE(ReadMenuEntryNumber(e, number));
                chosen_.push_back(number);
            }
            return 0;
        });
        Pump();
    }
    // The screen point of a point of the list.
    SPoint Screen(int32_t x, int32_t y) {
        SPoint at{0, 0};
        // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand
        // in a function that returns one.
        EXPECT_TRUE(list_->ConvertPointToScreen(at, SPoint{x, y}));
        return at;
    }
    SPoint EntryPoint(int32_t number) {
        // The number must belong to an entry, since a negative index is not caught here.
        const SRect r = list_->GetEntries()[size_t(list_->FindByNumber(number))]->entry;
        return Screen((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void ClickAt(const SPoint& p) {
        // The move is pumped before the click, so the list has handled the pointer's arrival by
        // the time the button goes down.
        ti::MoveTo(p.x, p.y);
        Pump();
        ti::Click(p.x, p.y);
        Pump();
    }
    std::vector<int32_t> Selected() {
        // Collects every marked entry, so comparing with a one-element vector also shows that no
        // second entry is marked.
        std::vector<int32_t> out;
        for (const auto& e : list_->GetEntries())
            if (e->selected) out.push_back(e->number);
        return out;
    }
    std::vector<std::string> DrawList() {
        auto context = std::make_shared<testkit::RecordingGraphicContext>();
        context->recordText = true;
        ZTDrawEventParameter p(DrawEvent);
        p.SetGraphicContext(context);
        p.SetUpdateRect(list_->GetBounds());
        auto colors = std::make_shared<std::vector<ZTRGBColor>>();
        // Colour i of the table is (i, i, i), so a recorded colour tells its place: "15 15 15" was
        // read from entry 15 and "6 6 6" from entry 6.
        for (int i = 0; i < 20; ++i) colors->push_back(ZTRGBColor(uint8_t(i), uint8_t(i), uint8_t(i)));
        p.SetColorTable(colors);
        ZTEvent event;
        // Draw gets the context, update rectangle and colours through the event, so they have to
        // be written into it first.
        p.WriteTo(event);
        list_->Draw(event);
        return context->calls;
    }
    std::shared_ptr<ZTView> menu_, holder_;
    std::shared_ptr<RDMenuList> list_;
    std::vector<uint32_t> chosen_;
};

TEST_F(MenuListWindow, WithTheBridgePageEntriesAreMarkedAndCommandEntriesOnlyRaiseTheirNumber) {
    ASSERT_TRUE(IsBrowserBridgeLoaded());
    // Kind 2 entries take the mark and raise their number, kind 1 entries raise the number alone,
    // and kind 0 entries do neither, as the clicks on 3, 7, 0 and 6 show.
    EXPECT_EQ(Layout(list_), "0h:0 1:2 3:2 4:2 6h:0 7:1 11:2 10:2 9:2 8:2 ");
    ClickAt(EntryPoint(3));
    EXPECT_EQ(chosen_, std::vector<uint32_t>{3});
    EXPECT_EQ(Selected(), std::vector<int32_t>{3});
    ClickAt(EntryPoint(7));
    EXPECT_EQ(chosen_, (std::vector<uint32_t>{3, 7}));
    EXPECT_EQ(Selected(), std::vector<int32_t>{3}) << "a command entry leaves the mark";
    ClickAt(EntryPoint(0));
    ClickAt(EntryPoint(6));
    EXPECT_EQ(chosen_.size(), 2u) << "headings are never chosen";
    // The mark follows the pages; numbers without an entry clear it.
    for (int32_t number : {2, 5, 1000}) {
        // Entry 9 is marked anew in each round, so the empty result must come from the number
        // tried after it.
        EXPECT_TRUE(SelectMenuEntryByNumber(menu_, 9));
        EXPECT_EQ(Selected(), std::vector<int32_t>{9});
        EXPECT_TRUE(SelectMenuEntryByNumber(menu_, number));
        EXPECT_TRUE(Selected().empty()) << number;
    }
    EXPECT_FALSE(SelectMenuEntryByNumber(holder_, 1)) << "not a menu view";
    // The menu area marks the entry of a page; pages outside 13-21 clear the mark.
    auto area = CreateMenuAreaController();
    ASSERT_TRUE(area->GetView());
    auto areaList = GetMenuList(GetMenuAreaMenuView(area));
    ASSERT_TRUE(areaList);
    // The entry is not a fixed distance from the page: 13 gives 1 and 15 gives 3, but 21 gives 11.
    // Pages 22 and 12 each follow a page that set a mark, so there is one to clear.
    for (const auto& [page, number] : std::vector<std::pair<int32_t, int32_t>>{{15, 3}, {21, 11}, {22, -1}, {13, 1}, {12, -1}}) {
        MarkMenuAreaPage(area, page);
        std::vector<int32_t> marked;
        for (const auto& e : areaList->GetEntries())
            if (e->selected) marked.push_back(e->number);
        EXPECT_EQ(marked, number < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{number}) << page;
    }
    EXPECT_EQ(GetMenuContentHeight(holder_), 0);
    // Two headings, 0 and 6, and eight other entries: 48 + 376 = 424 where ScaleY leaves values
    // unchanged.
    EXPECT_EQ(GetMenuContentHeight(menu_), 2 * ScaleY(24) + 8 * ScaleY(47));
}

TEST_F(MenuListWindow, AReleaseElsewhereBeyondTheTitleOrAfterALostCaptureChoosesNothing) {
    // Pressed on one entry, released on another.
    ti::MoveTo(EntryPoint(1).x, EntryPoint(1).y);
    Pump();
    ti::ButtonDown();
    Pump();
    EXPECT_EQ(list_->GetPressedIndex(), list_->FindByNumber(1));
    ti::MoveTo(EntryPoint(4).x, EntryPoint(4).y);
    ti::ButtonUp();
    Pump();
    EXPECT_TRUE(chosen_.empty());
    EXPECT_EQ(list_->GetPressedIndex(), -1);
    // The hit area is the entry's measured width, not the tinted strip.
    const SRect r = list_->GetEntries()[size_t(list_->FindByNumber(1))]->entry;
    // Makes sure the point 5 past the entry still lies inside the list, so that the click misses
    // the entry and not the whole view.
    ASSERT_LT(r.right + 10, list_->GetBounds().right);
    ClickAt(Screen(r.right + 5, (r.top + r.bottom) / 2));
    EXPECT_TRUE(chosen_.empty());
    ClickAt(Screen(r.right - 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(chosen_, std::vector<uint32_t>{1});
    // The capture taken away mid-press.
    chosen_.clear();
    ti::MoveTo(EntryPoint(4).x, EntryPoint(4).y);
    Pump();
    ti::ButtonDown();
    Pump();
    ASSERT_EQ(list_->GetPressedIndex(), list_->FindByNumber(4));
    // Ends the press without a button release. The release that follows is still over entry 4,
    // where an intact press would have chosen it.
    ReleaseCapture();
    Pump();
    EXPECT_EQ(list_->GetPressedIndex(), -1);
    ti::ButtonUp();
    Pump();
    EXPECT_TRUE(chosen_.empty());
}

TEST_F(MenuListWindow, HoverAndMarkTintsAndTheWhiteTitleOfTheMarkedEntry) {
    SelectMenuEntryByNumber(menu_, 4);
    const SRect e4 = list_->GetEntries()[size_t(list_->FindByNumber(4))]->entry;
    const int32_t right = list_->GetBounds().right;
    const std::string strip =
        "F 1 " + std::to_string(e4.top) + " " + std::to_string(right - 1) + " " + std::to_string(e4.bottom - ScaleY(1));
    auto has = [](const std::vector<std::string>& calls, const std::string& line) {
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    };
    // The title is drawn as a text mask inside its entry's rows.
    auto titleColor = [this](const std::vector<std::string>& calls, int32_t number) {
        const SRect e = list_->GetEntries()[size_t(list_->FindByNumber(number))]->entry;
        for (const auto& c : calls) {
            int x = 0, y = 0;
            // Takes the first mask whose top lies in the entry's rows; the bottom row bound is
            // exclusive because the next entry may start there.
            if (std::sscanf(c.c_str(), "M %d %d", &x, &y) == 2 && y >= e.top && y < e.bottom) return ColorOf(c);
        }
        return std::string("<none>");
    };
    auto calls = DrawList();
    EXPECT_TRUE(has(calls, strip + " 15 15 15 96")) << "the marked entry";
    EXPECT_EQ(titleColor(calls, 4), "255 255 255 255");
    EXPECT_EQ(titleColor(calls, 3), "6 6 6 255");
    // Hovering the marked entry: the hover tint and the ordinary title colour.
    const SPoint p = EntryPoint(4);
    ti::MoveTo(p.x, p.y);
    Pump();
    EXPECT_EQ(list_->GetHoverIndex(), list_->FindByNumber(4));
    calls = DrawList();
    EXPECT_TRUE(has(calls, strip + " 15 15 15 70"));
    // The hover tint replaces the mark's tint; the two are not laid over each other.
    EXPECT_FALSE(has(calls, strip + " 15 15 15 96"));
    EXPECT_EQ(titleColor(calls, 4), "6 6 6 255");
}

} // namespace menulisttest
