// The list box: row layout against a model, selection, hover, keys, presses and check toggles through its
// scroll view, the mended scrolling below separators, and its drawing.
#include <random>

#include "framework/ui/controls/ZTListBox.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/tests/ScrollTestKit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace scrolltest;

const char* const kRowModel = R"(
import sys
lines = sys.stdin.read().split('\n')
i = 0
while i < len(lines) and lines[i]:
    mode, n, sw, sh = map(int, lines[i].split()); i += 1
    rows = [list(map(int, lines[i + k].split())) for k in range(n)]; i += n
    tw, th = sw, sh
    iw = ih = 0
    for cw, ch, w, h, sep in rows:
        tw = max(tw, cw); th = max(th, ch); iw = max(iw, w); ih = max(ih, h)
    px = py = 3
    cbw = cbh = 0
    if mode in (2, 3):
        cbw = 14 if iw > 0 and ih > 0 else th
        cbh = th
    cl = px if cbw > 0 else 0
    cr = cl + cbw
    il = cr + px
    ir = il + iw
    tl = ir + (px if iw != 0 else 0)
    tr = tl + tw
    rr = tr + px
    rh = max(th, ih) + 2 * py
    out = []
    y = 0
    for cw, ch, w, h, sep in rows:
        out.append('%d %d %d %d' % (y, il, cl, tl))
        y += rh + (5 if sep == 1 else 0)
    print(' '.join([str(rr), str(y), str(rh)] + out))
)";

class ListBoxTest : public ScrollTest {
protected:
    void SetUp() override {
        ScrollTest::SetUp();
        scroll = ZTListBox::Create();
        Place(scroll, SRect{0, 0, 202, 102});
        list = static_cast<ZTListBox*>(ZTScrollView::GetContentView(scroll).get());
        log = std::make_unique<NotificationLog>(*root, std::map<uint32_t, std::string>{
                                                           {kNotifyListBoxItemClicked, "clicked"},
                                                           {kNotifyListBoxCheckChanged, "check"},
                                                           {kNotifyListBoxReleasedOutside, "outside"},
                                                           {kNotifyListBoxKeySelection, "key"}});
    }
    void TearDown() override {
        log.reset();
        scroll.reset();
        ScrollTest::TearDown();
    }
    void Fill(int n, int separatorAfter = -1) {
        ZTListBoxItems items(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            items[size_t(i)].SetText(ZTString(("row " + std::to_string(i)).c_str()));
            items[size_t(i)].separator = i == separatorAfter ? 1 : 0;
        }
        list->SetItems(items);
    }
    std::shared_ptr<ZTView> Self() { return list->GetSelf(); }
    int32_t ScrollY() {
        SPoint p;
        ZTScrollView::GetScrollPosition(scroll, p);
        return p.y;
    }
    std::shared_ptr<ZTView> scroll;
    ZTListBox* list = nullptr;
    std::unique_ptr<NotificationLog> log;
};

TEST_F(ListBoxTest, RowsAreLaidOutAsTheModelSays) {
    std::mt19937 random(56161);
    std::vector<std::string> input, mine;
    const auto [sw, sh] = Measure(ZTString(" "));
    for (int round = 0; round < 60; ++round) {
        const int32_t mode = 1 + int32_t(random() % 3);
        const int n = int(random() % 12);
        ZTListBoxItems items(static_cast<size_t>(n));
        std::vector<std::string> rows;
        for (int i = 0; i < n; ++i) {
            std::string text(size_t(random() % 20), 'x');
            items[size_t(i)].SetText(ZTString(text.c_str()));
            if (random() % 3 == 0) items[size_t(i)].icon = controltest::MakePicture(8 + int32_t(random() % 20), 8 + int32_t(random() % 30));
            items[size_t(i)].separator = random() % 4 == 0 ? 1 : 0;
            const auto [cw, ch] = Measure(ZTString(text.c_str()));
            rows.push_back(std::to_string(cw) + " " + std::to_string(ch) + " " + std::to_string(items[size_t(i)].icon.GetWidth()) +
                           " " + std::to_string(items[size_t(i)].icon.GetHeight()) + " " + std::to_string(items[size_t(i)].separator));
        }
        list->SetMode(mode);
        list->SetItems(items);
        input.push_back(std::to_string(mode) + " " + std::to_string(n) + " " + std::to_string(sw) + " " + std::to_string(sh));
        input.insert(input.end(), rows.begin(), rows.end());
        SSize content;
        ZTScrollView::GetContentSize(scroll, content);
        std::string line = std::to_string(content.width) + " " + std::to_string(content.height) + " " +
                           std::to_string(list->GetRowHeight()) + " ";
        for (size_t i = 0; i < list->GetRowCount(); ++i) {
            const auto& r = list->GetRow(i);
            line += std::to_string(r.row.top) + " " + std::to_string(r.icon.left) + " " + std::to_string(r.checkBox.left) + " " +
                    std::to_string(r.text.left) + " ";
        }
        line.pop_back();
        mine.push_back(line);
    }
    const auto model = testkit::RunPython(kRowModel, input);
    ASSERT_EQ(model.size(), mine.size());
    for (size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(mine[i], model[i]) << "list " << i;
}

TEST_F(ListBoxTest, AnEmptyListHasTheRowHeightOfASpaceAndAReleaseClearsTheSelection) {
    list->SetItems({});
    SSize content;
    ZTScrollView::GetContentSize(scroll, content);
    EXPECT_EQ(content.height, 0);
    EXPECT_EQ(list->GetRowHeight(), Measure(ZTString(" ")).second + 6);
    Key(*list, KeyDownEvent, 122);
    EXPECT_TRUE(log->lines.empty());
    Mouse(*list, LeftButtonDownEvent, 10, 10);
    Mouse(*list, LeftButtonUpEvent, 10, 10);
    EXPECT_EQ(log->lines, std::vector<std::string>{"clicked"});
    EXPECT_EQ(list->GetSelection(), -1);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndScrollItIntoView) {
    Fill(30);
    const int32_t r = list->GetRowHeight();
    Key(*list, KeyDownEvent, 122);
    EXPECT_EQ(list->GetSelection(), 0) << "nothing selected or hovered: row 0";
    EXPECT_EQ(log->lines, std::vector<std::string>{"key"});
    Key(*list, KeyDownEvent, 118);
    EXPECT_EQ(list->GetSelection(), list->GetBounds().bottom / r);
    Key(*list, KeyDownEvent, 116);
    EXPECT_EQ(list->GetSelection(), 29);
    EXPECT_EQ(ScrollY(), 30 * r - list->GetBounds().bottom);
    Key(*list, KeyDownEvent, 116);
    EXPECT_EQ(log->Count("key"), 3) << "no move, no notification";
    Key(*list, KeyDownEvent, 115);
    EXPECT_EQ(ScrollY(), 0);
}

TEST_F(ListBoxTest, PressAndReleaseChooseTheRowUnderTheRelease) {
    Fill(4);
    const int32_t r = list->GetRowHeight();
    Mouse(*list, LeftButtonDownEvent, 10, r / 2);
    EXPECT_TRUE(list->IsTracking());
    EXPECT_EQ(list->GetPressedIndex(), 0);
    Wheel(*list, 10, 10, -1, 0, -1);
    EXPECT_EQ(ScrollY(), 0) << "no scrolling while tracking";
    Mouse(*list, MouseMovedEvent, 10, 2 * r + 1);
    EXPECT_EQ(list->GetHoverIndex(), 2);
    Mouse(*list, LeftButtonUpEvent, 10, 2 * r + 1);
    EXPECT_EQ(list->GetSelection(), 2);
    EXPECT_EQ(log->lines, std::vector<std::string>{"clicked"});
    list->BeginTracking();
    Mouse(*list, LeftButtonUpEvent, 10, 5 * r);
    EXPECT_EQ(log->lines.back(), "outside");
}

TEST_F(ListBoxTest, CheckModeTogglesThePressedRowAndReportsWhereTheClickCounted) {
    Fill(3);
    list->SetMode(2);
    list->SetItems({ZTListBoxItem(), ZTListBoxItem(), ZTListBoxItem()});
    std::vector<std::string> seen;
    auto c = scroll->ConnectSenderHandler(
        [&](ZTEvent& e) -> uint32_t {
            int32_t index, state;
            uint32_t box, icon;
            GetChangedCheckParameters(e, index, state, box, icon);
            seen.push_back(std::to_string(index) + " " + std::to_string(state) + " " + std::to_string(box) + " " +
                           std::to_string(icon));
            return 0;
        },
        kNotifyListBoxCheckChanged);
    const auto& row0 = list->GetRow(0);
    const SPoint inBox = row0.checkBox.Center();
    Mouse(*list, LeftButtonDownEvent, inBox.x, inBox.y);
    Mouse(*list, LeftButtonUpEvent, inBox.x, inBox.y);
    const int32_t r = list->GetRowHeight();
    Mouse(*list, LeftButtonDownEvent, row0.text.left + 30, r / 2);
    Mouse(*list, LeftButtonUpEvent, row0.text.left + 30, r + r / 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"0 1 1 0", "0 0 0 0"}));
    c.disconnect();
}

TEST_F(ListBoxTest, RowsBelowSeparatorsAreScrolledToTheirOwnBand) {
    Fill(30, 2);
    const int32_t r = list->GetRowHeight();
    list->ScrollToItem(10, true);
    EXPECT_EQ(ScrollY(), 10 * r + 5);
    list->ScrollItemIntoView(0);
    list->ScrollItemIntoView(20);
    EXPECT_EQ(ScrollY(), 21 * r + 5 - list->GetBounds().bottom);
    EXPECT_TRUE(list->HasSeparator());
}

TEST_F(ListBoxTest, NewItemsDropIndicesThatNameNoRow) {
    Fill(10);
    list->SetSelection(8);
    Mouse(*list, MouseMovedEvent, 10, 1);
    EXPECT_EQ(list->GetHoverIndex(), 0);
    Fill(5);
    EXPECT_EQ(list->GetSelection(), -1);
    EXPECT_EQ(list->GetHoverIndex(), 0);
    list->SetSelection(3);
    EXPECT_EQ(list->GetSelection(), 3);
}

TEST_F(ListBoxTest, FittedHeightsAreWholeRowsUnlessThereIsASeparator) {
    Fill(10);
    const int32_t r = list->GetRowHeight();
    EXPECT_EQ(FitHeightToListBoxRows(scroll, 2 * r + 6), 2 * r);
    EXPECT_EQ(FitHeightToListBoxRows(scroll, r - 1), 1);
    EXPECT_EQ(FitHeightToListBoxRows(nullptr, 50), 1);
    Fill(10, 3);
    EXPECT_EQ(FitHeightToListBoxRows(scroll, 2 * r + 6), 2 * r + 6);
}

TEST_F(ListBoxTest, HoverAndSelectionAreHighlightedWithTheirAlphas) {
    Fill(4);
    const int32_t r = list->GetRowHeight();
    list->SetSelection(1);
    Mouse(*list, MouseMovedEvent, 10, r / 2);
    auto faces = [&] {
        std::vector<std::string> out;
        for (const auto& c : DrawCalls(*list))
            if (c.rfind("Face", 0) == 0) out.push_back(c.substr(c.rfind(' ') + 1));
        return out;
    };
    EXPECT_EQ(faces(), (std::vector<std::string>{"96", "144"}));
    Mouse(*list, MouseMovedEvent, 10, r + 2);
    EXPECT_EQ(faces(), (std::vector<std::string>{"192"}));
}

} // namespace

namespace {

TEST_F(ListBoxTest, DrawsCaptionsCheckBoxesAndSeparatorLines) {
    ZTListBoxItems items(3);
    for (int i = 0; i < 3; ++i) items[size_t(i)].SetText(ZTString(("row " + std::to_string(i)).c_str()));
    items[0].separator = 1;
    items[1].SetCheckState(1);
    items[2].SetCheckState(0);
    items[2].ownColor = 1;
    items[2].color = ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3));
    list->SetMode(2);
    list->SetItems(items);
    const int32_t r = list->GetRowHeight();
    const auto calls = DrawCalls(*list);
    std::string all;
    for (const auto& c : calls) all += c + "\n";
    const auto& row0 = list->GetRow(0);
    const int32_t dy = (row0.text.bottom - row0.text.top - row0.captionHeight) / 2;
    // No horizontal bar: captions end at the list's right edge with an ellipsis.
    const std::string text0 = "Text 'row 0' " + std::to_string(row0.text.left) + " " + std::to_string(row0.text.top + dy) + " " +
                              std::to_string(std::min(row0.text.right, list->GetBounds().right)) + " " +
                              std::to_string(row0.text.top + dy + row0.captionHeight) + " 5 1 60 106 194 255";
    EXPECT_NE(all.find(text0), std::string::npos) << text0 << "\n" << all;
    EXPECT_NE(all.find("'row 2' "), std::string::npos);
    EXPECT_NE(all.find(" 1 2 3 255"), std::string::npos) << "the row's own colour";
    const std::string right = std::to_string(list->GetBounds().right - 2);
    EXPECT_NE(all.find("L 2 " + std::to_string(r + 2) + " " + right + " " + std::to_string(r + 2) + " 1 90 109 191 255"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("L 2 " + std::to_string(r + 3) + " " + right + " " + std::to_string(r + 3) + " 1 255 255 255 255"),
              std::string::npos)
        << all;
    int marks = 0;
    for (const auto& c : calls) marks += c.rfind("Check ", 0) == 0;
    EXPECT_EQ(marks, 1) << "one checked row\n" << all;
}

} // namespace
