// The tiled menu view under a recording root: its layout against a Python model over random menus and view
// sizes, the command query answers, press and release, drag-scrolling, dismissal and the tile faces.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTKeyNames.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/ZTTileFace.h"
#include "framework/ui/controls/ZTMenuButton.h"
#include "framework/ui/controls/ZTMenuTilingView.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace tiledviewtest {

// The handler connected in SetUp picks its answer by these ids, so they must stay distinct. Zero
// is kept for tiles that have no command, such as the ones Folder makes.
constexpr uint32_t kCut = 0x6C01, kCopy = 0x6C02, kPaste = 0x6C03, kOff = 0x6C04, kMute = 0x6C05;

// The enabled value given here is the item's own state. It shows on the tile when no owner answers
// the query, as with kOff; an answered query replaces it, so Paste ends up disabled although its
// item is enabled.
std::shared_ptr<ZTMenuItem> Tile(const char* caption, uint32_t command, int32_t enabled = 1) {
    auto item = std::make_shared<ZTMenuItem>();
    item->SetCaption(ZTString(caption));
    item->SetCommand(command);
    item->SetEnabled(enabled);
    return item;
}

std::shared_ptr<ZTMenuItem> Separator() { return ZTMenuItem::CreateSeparator(); }

std::shared_ptr<ZTMenu> Menu(std::initializer_list<std::shared_ptr<ZTMenuItem>> items) {
    auto menu = std::make_shared<ZTMenu>();
    for (const auto& item : items) menu->Append(item);
    return menu;
}

// A folder carries command 0, so choosing its tile can open the sub-menu without sending a
// command.
std::shared_ptr<ZTMenuItem> Folder(const char* caption, std::shared_ptr<ZTMenu> submenu) {
    auto item = Tile(caption, 0);
    item->SetSubmenu(std::move(submenu));
    return item;
}

// The layout as the tiled view's rules give it, written without the C++ code: one input line per case
// ("level width height" and the group-end flags), one answer line ("cw ch" and the tile rectangles).
const char* const kLayoutModel = R"PY(
import math, sys

def layout(level, W, H, ends):
    n = len(ends)
    if n == 0:
        return 1, 1, []
    tw, th = 120, 120
    gx = 20 if level == 0 else 10
    gy, gg = 10, 20
    if level > 0:
        tw, th = 215, 60
    R = 1
    if th + 2 * gy < H:
        R = (H - gy) // (gy + th)
    groups, size = [], 0
    for i, e in enumerate(ends):
        size += 1
        if e or i == n - 1:
            groups.append(size)
            size = 0
    cols = []  # [count, gap after]
    a = 0
    for gi, g in enumerate(groups):
        if g <= R:
            a += g
            if gi == len(groups) - 1:
                continue
            if groups[gi + 1] + a <= R:
                continue
            cols.append([a, True])
            a = 0
        else:
            k = 1
            while g / k > R:
                k += 1
            r = g
            for j in range(k):
                take = math.ceil(r / (k - j))
                cols.append([take, j == k - 1])
                r -= take
    if a > 0:
        cols.append([a, False])
    C = len(cols)
    if level == 0:
        m = max(c for c, _ in cols)
        pc, pr = tw + gx, th + gy
        cw, ch = pc * C + gx, pr * m + gy
        if cw < W:
            tw = (W - gx) // C - gx
            pc = tw + gx
            cw = pc * C + gx
        if ch < H:
            th = min((H - gy) // m - gy, tw)
            pr = th + gy
            ch = pr * m + gy
        if 2 * th < tw:
            tw = 2 * th
            pc = tw + gx
            cw = pc * C + gx
    else:
        pc, pr = tw + gx, th + gy
        cw = pc * C + C * gg + gx
        ch = pr * R + gy
    ox = oy = 0
    if cw < W:
        ox = min((W - cw) // 2, gx)
        cw = W
    if ch < H:
        oy = min((H - ch) // 2, gy)
        ch = H
    rects, x0, e, p = [], 0, 0, 0
    for c, gap in cols:
        if p + c > n:
            break
        x = x0 + e + ox + gx
        y = gy + oy
        for _ in range(c):
            rects.append((x, y, x + tw, y + th))
            y += pr
        if gap:
            e += gg
        x0 += pc
        p += c
    return cw, ch, rects

for line in sys.stdin:
    v = [int(t) for t in line.split()]
    cw, ch, rects = layout(v[0], v[1], v[2], v[3:])
    print(" ".join(str(t) for t in [cw, ch] + [q for r in rects for q in r]))
)PY";

// Writes the same text as the model's print statement: content width and height, then left, top,
// right and bottom per tile, with single spaces and none at the end. The two sides are compared as
// strings, so a change of order or spacing here must be made in the Python as well. With no tiles
// both give "1 1".
std::string LayoutLine(const STiledMenuLayout& layout) {
    std::ostringstream s;
    s << layout.contentWidth << " " << layout.contentHeight;
    for (const SRect& r : layout.tiles) s << " " << r.left << " " << r.top << " " << r.right << " " << r.bottom;
    return s.str();
}

// Holds the scroll view, which the menu functions take, and its content view, which receives the
// mouse and key events directly. One handler on the scroll view's sender writes both notifications
// and executed commands into one log, so a test can check their order as well as their number.
class TiledMenuView : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        scroll = ZTMenuTilingView::Create();
        // At level 0 a 400 x 300 view has room for two rows: (300 - 10) / (10 + 120) gives 2. The
        // drag test depends on this size being too narrow for its thirteen tiles.
        scroll->SetFrame(SRect{0, 0, 400, 300});
        root->AddSubview(scroll);
        tiles = std::dynamic_pointer_cast<ZTMenuTilingView>(ZTScrollView::GetContentView(scroll));
        // The owner's answers: Paste disabled, Mute checked and renamed, Off unanswered; executions logged.
        connections.push_back(scroll->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() == ControlNotificationEvent) {
                int32_t index = -1;
                // The sender id is checked before the index is read, so other control
                // notifications leave no entry in the log.
                if (GetSenderId(e) == kNotifyTiledMenuItemChosen && GetTiledMenuChosenIndex(e, index))
                    log.push_back("chosen " + std::to_string(index));
                return 0;
            }
            if (!IsCommandEventKind(e.GetKind())) return 0;
            ZTCommandEventParameter command(e);
            // This test stands before the split into execution and query, so for kOff neither one
            // is answered or logged, and the tile must fall back on its item's own state.
            if (command.GetCommand() == kOff) return 0;
            // Below this block an event can only be a query. An execution must return here, or the
            // code that fills in text and state would run for it too.
            if (e.GetKind() == CommandExecuteEvent) {
                log.push_back(command.GetCommand() == kCommandDismissPopup ? std::string("dismiss")
                                                                          : "command " + std::to_string(command.GetCommand()));
                return 1;
            }
            if (command.GetCommand() == kMute) {
                command.SetChecked(1);
                command.SetText(ZTString("Muted"));
            }
            command.SetEnabled(command.GetCommand() != kPaste);
            // The answers are set on the parameter object, not on the event, so they must be
            // written back before returning 1.
            command.WriteTo(e);
            return 1;
        }));
    }
    void TearDown() override {
        // The handler captures this fixture and writes to its log, so it is disconnected before
        // the views are released and before the base class takes down the root.
        connections.clear();
        tiles.reset();
        scroll.reset();
        ControlTest::TearDown();
    }
    // Joins the entries and empties the log, so an expectation sees just what happened since the
    // previous call. A click on Cut gives "chosen 0; command 27649", 27649 being 0x6C01. Calling
    // it twice for one action gives an empty string the second time.
    std::string Log() {
        std::string out;
        for (const auto& line : log) out += (out.empty() ? "" : "; ") + line;
        log.clear();
        return out;
    }
    // Tile rectangles are in content coordinates, while mouse events carry a place in the view, so
    // the scroll position is taken off. A tile centred at x = 80 lies at -20 once the view is
    // scrolled by 100. The result therefore holds only until the next scroll.
    SPoint CenterOf(size_t i) {
        SPoint p{0, 0};
        ZTScrollView::GetScrollPosition(scroll, p);
        const SRect r = tiles->GetItems()[i].rectangle;
        return SPoint{(r.left + r.right) / 2 - p.x, (r.top + r.bottom) / 2 - p.y};
    }
    void PressAt(const SPoint& p) { Mouse(*tiles, LeftButtonDownEvent, p.x, p.y); }
    void ReleaseAt(const SPoint& p) { Mouse(*tiles, LeftButtonUpEvent, p.x, p.y); }
    // Sends a move with a chosen button state: 1 stands for a held button in these tests and 0 for
    // plain hovering. The point may lie outside the view, which the drag test uses.
    void MoveTo(const SPoint& p, int32_t buttons) {
        ZTMouseEventParameter m(MouseMovedEvent);
        m.SetViewLocation(SPointD{double(p.x), double(p.y)});
        m.SetButtons(buttons);
        ZTEvent event;
        m.WriteTo(event);
        tiles->DispatchEvent(event);
    }

    std::shared_ptr<ZTView> scroll;
    std::shared_ptr<ZTMenuTilingView> tiles;
    std::vector<std::string> log;
    std::vector<boost::signals2::scoped_connection> connections;
};

} // namespace tiledviewtest

using namespace tiledviewtest;

TEST_F(TiledMenuView, LayoutFollowsThePythonModelOverRandomMenusAndSizes) {
    // The fixed seed gives the same cases in every run, and the plain remainder is used instead of
    // a distribution because the standard fixes the engine's numbers but not those of the
    // distributions.
    std::mt19937 random(2026);
    std::vector<std::string> input, ours;
    // The worked examples first: eight plain tiles, two groups of 2 then one of 3, one group of 9.
    std::vector<std::vector<int32_t>> cases = {
        {0, 1000, 600, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 1000, 600, 0, 1, 0, 1, 0, 0, 0},
        {0, 1000, 600, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 900, 300, 0, 0, 1, 0, 0, 0, 0, 1, 0},
    };
    for (int i = 0; i < 300; ++i) {
        // Levels run from 0 to 2, widths from 50 to 1549 and heights from 40 to 939. The small
        // heights reach the one-row rule: at level 0 a second row is not even considered until the
        // height exceeds 120 + 2 * 10 = 140.
        std::vector<int32_t> c{int32_t(random() % 3), int32_t(50 + random() % 1500), int32_t(40 + random() % 900)};
        // Between 0 and 24 tiles, so the empty menu is among the possible cases.
        const int n = int(random() % 25);
        for (int t = 0; t < n; ++t) c.push_back(random() % 4 == 0 ? 1 : 0);
        cases.push_back(c);
    }
    for (const auto& c : cases) {
        std::ostringstream line;
        for (int32_t v : c) line << v << " ";
        input.push_back(line.str());
        STiledMenuLayout layout;
        // The first three numbers of a case are level, width and height and the rest are group-end
        // flags. The model reads them in that order, while the C++ function takes the flags first.
        ComputeTiledMenuLayout(layout, std::vector<int32_t>(c.begin() + 3, c.end()), c[0], c[1], c[2]);
        ours.push_back(LayoutLine(layout));
    }
    const auto expected = testkit::RunPython(kLayoutModel, input);
    // Stops the test on a difference in length, since the loop below indexes both lists by the
    // size of one.
    ASSERT_EQ(expected.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], expected[i]) << "case " << input[i];

    // Eight tiles in 1000 x 600: two columns of four, 274 x 137, left margin extra 20, top 1.
    STiledMenuLayout eight;
    // Four rows fit, (600 - 10) / 130, so eight tiles need two columns. Stretching gives a width
    // of (1000 - 20) / 2 - 20 = 470 and a height of 590 / 4 - 10 = 137. A tile may be at most
    // twice as wide as high, which cuts 470 to 274.
    ComputeTiledMenuLayout(eight, std::vector<int32_t>(8, 0), 0, 1000, 600);
    ASSERT_EQ(eight.tiles.size(), 8u);
    EXPECT_EQ(eight.contentWidth, 1000);
    EXPECT_EQ(eight.contentHeight, 600);
    // The columns now take 2 * 294 + 20 = 608 of 1000, so the extra margin is half the rest,
    // capped at 20: left is 20 + 20. The rows take 4 * 147 + 10 = 598 of 600, so the top is 10 +
    // 1.
    EXPECT_EQ(eight.tiles[0], (SRect{40, 11, 314, 148}));
    EXPECT_EQ(eight.tiles[4].left, 40 + 294);
    // Two groups of 2 then one of 3: the first two share a column, the third begins after a group gap.
    STiledMenuLayout groups;
    // With four rows, 2 + 2 fills a column exactly and adding 3 would make 7, so the column is
    // closed there. The model puts the second column at 40 + 294 + 20 = 354, where the last 20 is
    // the group gap.
    ComputeTiledMenuLayout(groups, {0, 1, 0, 1, 0, 0, 0}, 0, 1000, 600);
    EXPECT_EQ(groups.tiles[3].left, groups.tiles[0].left);
    EXPECT_GT(groups.tiles[4].left, groups.tiles[3].right);
    // Nine in one group with four rows: three columns of three.
    STiledMenuLayout nine;
    // Two columns would need 4.5 rows, so the group is cut into three. The tiles are shared out
    // evenly, 3 + 3 + 3, and not packed as 4 + 4 + 1, which is why tiles 3 and 6 start at the top.
    ComputeTiledMenuLayout(nine, std::vector<int32_t>(9, 0), 0, 1000, 600);
    EXPECT_EQ(nine.tiles[2].left, nine.tiles[0].left);
    EXPECT_NE(nine.tiles[3].left, nine.tiles[0].left);
    EXPECT_EQ(nine.tiles[3].top, nine.tiles[0].top);
    EXPECT_EQ(nine.tiles[6].top, nine.tiles[0].top);
}

TEST_F(TiledMenuView, QueryAnswersSeparatorsAndOnlySeparators) {
    ShowTiledMenu(scroll, Menu({Separator(), Separator()}));
    EXPECT_TRUE(tiles->GetItems().empty()) << "a menu of separators makes no tiles";
    EXPECT_FALSE(GetTiledMenuCurrentMenu(scroll));

    // Disabled and checked on the item itself. Since the owner does not answer kOff, both values
    // must reach the tile unchanged.
    auto off = Tile("Off", kOff, 0);
    off->SetChecked(1);
    const auto menu = Menu({Tile("Cut", kCut), Separator(), Tile("Paste", kPaste), off, Tile("Mute", kMute),
                            Folder("More", Menu({Tile("Copy", kCopy)}))});
    ShowTiledMenu(scroll, menu);
    EXPECT_EQ(GetTiledMenuCurrentMenu(scroll), menu);
    const auto& items = tiles->GetItems();
    ASSERT_EQ(items.size(), 5u);
    // The index is the place in the menu with separators counted, so Paste has 2 although it is
    // the second tile. A separator makes no tile but marks the one before it as a group end, which
    // here is Cut; the last tile is not marked. The title "Muted" comes from the owner's answer.
    struct Expect {
        const char* title;
        int32_t enabled, checked, index, groupEnd, submenu;
    } expected[] = {{"Cut", 1, 0, 0, 1, 0},
                    {"Paste", 0, 0, 2, 0, 0},
                    {"Off", 0, 1, 3, 0, 0},
                    {"Muted", 1, 1, 4, 0, 0},
                    {"More", 1, 0, 5, 0, 1}};
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(testkit::Units(items[i].title), expected[i].title);
        EXPECT_EQ(items[i].enabled, expected[i].enabled);
        EXPECT_EQ(items[i].checked, expected[i].checked);
        EXPECT_EQ(items[i].index, expected[i].index);
        EXPECT_EQ(items[i].groupEnd, expected[i].groupEnd);
        EXPECT_EQ(items[i].hasSubmenu, expected[i].submenu);
        EXPECT_EQ(items[i].commandItem, 1 - expected[i].submenu);
    }
    // Showing a menu of separators now leaves the shown one in place.
    ShowTiledMenu(scroll, Menu({Separator()}));
    // Compares with the menu shown before, where the first call of this test left no current menu
    // because nothing had been shown yet.
    EXPECT_EQ(GetTiledMenuCurrentMenu(scroll), menu);
    EXPECT_EQ(tiles->GetItems().size(), 5u);
}

TEST_F(TiledMenuView, AChoiceNotifiesThenSendsItsCommandAndASubmenuTileOpensALevel) {
    const auto sub = Menu({Tile("Copy", kCopy)});
    ShowTiledMenu(scroll, Menu({Tile("Cut", kCut), Folder("More", sub)}));
    // Pressed, moved off and released elsewhere: nothing.
    PressAt(CenterOf(0));
    EXPECT_EQ(tiles->GetPressedItem(), tiles->GetItems()[0].menuItem);
    // The far corner of the 400 x 300 view. By the layout rules the two tiles end at x = 310, so
    // the release hits neither of them.
    ReleaseAt(SPoint{399, 299});
    EXPECT_EQ(Log(), "");
    EXPECT_FALSE(tiles->GetPressedItem());
    PressAt(CenterOf(0));
    ReleaseAt(CenterOf(0));
    // The notification has to come before the command, so a listener can react to the choice
    // before the command runs. The level stays 0, as a command tile opens nothing.
    EXPECT_EQ(Log(), "chosen 0; command " + std::to_string(kCut));
    EXPECT_EQ(tiles->GetLevel(), 0);
    PressAt(CenterOf(1));
    ReleaseAt(CenterOf(1));
    // No command entry follows, because the folder's tile opens its sub-menu instead. The level
    // rises by one and the first menu goes onto the history that Back takes it from.
    EXPECT_EQ(Log(), "chosen 1");
    EXPECT_EQ(GetTiledMenuCurrentMenu(scroll), sub);
    EXPECT_EQ(tiles->GetLevel(), 1);
    EXPECT_EQ(tiles->GetHistoryDepth(), 1u);
    // Back returns to the first menu; Back from there and Esc ask to be dismissed.
    TiledMenuGoBack(scroll);
    EXPECT_EQ(tiles->GetLevel(), 0);
    EXPECT_EQ(tiles->GetItems().size(), 2u);
    EXPECT_EQ(Log(), "");
    TiledMenuGoBack(scroll);
    // With the history empty, Back has nothing to return to and sends the dismiss command instead.
    // The handler merely logs it, so the view stays usable for the steps that follow.
    EXPECT_EQ(Log(), "dismiss");
    Key(*tiles, KeyDownEvent, int32_t(kKeyEscape));
    // Enter is sent after Esc and before the log is read: a single "dismiss" shows that Esc sent
    // it once and Enter added nothing.
    Key(*tiles, KeyDownEvent, int32_t(kKeyEnter));
    EXPECT_EQ(Log(), "dismiss");
    DismissTiledMenu(scroll);
    EXPECT_EQ(Log(), "dismiss");
}

TEST_F(TiledMenuView, APressOffAUsableTileArmsDragScrollingWhichIsHorizontalOnly) {
    std::vector<std::shared_ptr<ZTMenuItem>> many;
    auto menu = std::make_shared<ZTMenu>();
    // An item with neither command nor sub-menu first.
    menu->Append(Tile("Idle", 0));
    for (int i = 0; i < 12; ++i) menu->Append(Tile("Cut", kCut));
    ShowTiledMenu(scroll, menu);
    SSize content{0, 0};
    ZTScrollView::GetContentSize(scroll, content);
    // Thirteen tiles in two rows make seven columns, 7 * 140 + 20 = 1000 wide by the model, which
    // leaves 600 to scroll. Without that room the moves below would prove nothing.
    ASSERT_GT(content.width, 400) << "wider than the view";
    PressAt(CenterOf(0));
    EXPECT_TRUE(tiles->IsDragArmed()) << "a tile without command or sub-menu drags";
    EXPECT_FALSE(tiles->GetPressedItem());
    // Taken before any scrolling and reused for the later moves. Calling CenterOf again after the
    // scroll would give a point 100 further left.
    const SPoint start = CenterOf(0);
    // The content follows the pointer: 100 to the left raises the horizontal position from 0 to
    // 100, while the 40 downwards must have no effect.
    MoveTo(SPoint{start.x - 100, start.y + 40}, 1);
    SPoint at{0, 0};
    ZTScrollView::GetScrollPosition(scroll, at);
    EXPECT_EQ(at, (SPoint{100, 0}));
    // Without the button held the pointer only hovers.
    MoveTo(SPoint{start.x - 150, start.y}, 0);
    ZTScrollView::GetScrollPosition(scroll, at);
    EXPECT_EQ(at.x, 100);
    // A lost capture disarms.
    ZTEvent lost;
    ZTMouseEventParameter(MouseCaptureLostEvent).WriteTo(lost);
    tiles->DispatchEvent(lost);
    EXPECT_FALSE(tiles->IsDragArmed());
    // The button is reported as held, so the unchanged position can only come from the drag having
    // been disarmed by the lost capture.
    MoveTo(SPoint{start.x - 300, start.y}, 1);
    ZTScrollView::GetScrollPosition(scroll, at);
    EXPECT_EQ(at.x, 100);
    ReleaseAt(SPoint{0, 0});
    EXPECT_EQ(Log(), "");
}

TEST_F(TiledMenuView, TileFacesCarryTheirStateWords) {
    auto off = Tile("Off", kOff, 1);
    off->SetChecked(1);
    auto ellipsis = Tile("Save", kCopy);
    // With number 1 the expected title is "Save...", so the dots are added for the face and are
    // not part of the caption.
    ellipsis->SetNumber(1);
    ShowTiledMenu(scroll, Menu({Tile("Cut", kCut), Tile("Paste", kPaste), off, Folder("More", Menu({Tile("x", kCut)})),
                                ellipsis}));
    SetTiledMenuLevel(scroll, 0);
    // Hovers the first tile, then presses the folder and moves over it with the button held. This
    // leaves the folder both pressed and hovered, and the first tile must have lost its hover.
    MoveTo(CenterOf(0), 0);
    PressAt(CenterOf(3));
    MoveTo(CenterOf(3), 1);
    ASSERT_EQ(tiles->GetHoverItem(), tiles->GetItems()[3].menuItem);
    const auto drawn = DrawCalls(*tiles);
    // The same faces drawn directly with the state words the tiles must carry.
    controltest::ControlContext reference;
    // Cut and the untouched Save tile share one word, so the hover left no trace on Cut. Paste,
    // disabled by the owner, has 2 where they have 3. Off, checked by its own item, adds 0x40. The
    // pressed folder has 23, and 0x200 in place of 0x400.
    const uint32_t states[] = {3 | 0x400, 2 | 0x400, 3 | 0x40 | 0x400, 23 | 0x200, 3 | 0x400};
    const char* titles[] = {"Cut", "Paste", "Off", "More", "Save..."};
    const auto font = GetFont(FontIdInterface);
    for (size_t i = 0; i < 5; ++i)
        DrawTileFace(reference, tiles->GetItems()[i].rectangle, ZTPiece(), ZTString(titles[i]), 5, states[i], 1,
                     controltest::Entry(5), controltest::Entry(15), controltest::Entry(16), controltest::Entry(6), *font);
    // Searching from position 0 tests for a prefix. Origin and clip calls are dropped from the
    // direct drawing so that the comparison is about the faces alone.
    std::vector<std::string> faces;
    for (const auto& call : reference.calls)
        if (call.rfind("SetOrigin", 0) != 0 && call.rfind("SetClipRect", 0) != 0) faces.push_back(call);
    EXPECT_EQ(drawn, faces);
    EXPECT_EQ(tiles->GetTileState(tiles->GetItems()[0]), 3u | 0x400u) << "hover moved to the pressed tile";
    // A level above 0 draws list tiles.
    SetTiledMenuLevel(scroll, 1);
    controltest::ControlContext listed;
    DrawTileFace(listed, tiles->GetItems()[0].rectangle, ZTPiece(), ZTString("Cut"), 5, 3 | 0x400, 2,
                 controltest::Entry(5), controltest::Entry(15), controltest::Entry(16), controltest::Entry(6), *font);
    const auto level1 = DrawCalls(*tiles);
    // Calling front on an empty vector is undefined, so the test must stop here if nothing was
    // drawn.
    ASSERT_FALSE(level1.empty());
    // The rectangle was read after the level changed, since the layout differs by level. Comparing
    // the first call is enough to tell the list shape, drawn with 2, from the shape drawn with 1
    // above.
    EXPECT_EQ(level1.front(), listed.calls.front());
}
