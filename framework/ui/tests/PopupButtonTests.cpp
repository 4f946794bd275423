// The popup button: segments, drawing of the single face, wheel, arrow keys and segment presses.
#include <random>
#include <tuple>

#include "framework/ui/controls/ZTPopupButton.h"
#include "testkit/PythonOracle.h"
#include "framework/ui/tests/ScrollTestKit.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace {

using namespace Zantor;
using namespace scrolltest;

// Places a 200 by 20 button under the test root and logs its two notifications, selection and
// check change, under short names.
class PopupButtonTest : public ScrollTest {
protected:
    void SetUp() override {
        ScrollTest::SetUp();
        button = Place(ZTPopupButton::Create(), SRect{0, 0, 200, 20});
        button->SetDoubleArrow(0);
        log = std::make_unique<NotificationLog>(
            *root, std::map<uint32_t, std::string>{{kNotifyPopupButtonSelected, "selected"},
                                                   {kNotifyPopupButtonCheckChanged, "check"}});
    }
    // The log and the button are released before the base fixture takes down the root they are
    // attached to.
    void TearDown() override {
        log.reset();
        button.reset();
        ScrollTest::TearDown();
    }
    // Items are named "item 0", "item 1" and so on. With icon 0 they carry no picture; otherwise
    // each gets a square one of that size.
    void Items(int n, int32_t icon = 0) {
        ZTListBoxItems items(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            items[size_t(i)].SetText(ZTString(("item " + std::to_string(i)).c_str()));
            if (icon) items[size_t(i)].icon = controltest::MakePicture(icon, icon);
        }
        ZTPopupButton::SetItems(button, items);
    }
    // Reads the rectangles through the view property, as a client would; a property without a list
    // gives an empty vector.
    std::vector<SRect> Segments() {
        ZTRectListPtr rects;
        GetViewRectList(button, kPropertyPopupButtonSegmentRects, rects);
        return rects ? *rects : std::vector<SRect>{};
    }
    std::shared_ptr<ZTPopupButton> button;
    std::unique_ptr<NotificationLog> log;
};

TEST_F(PopupButtonTest, IconSegmentsAreRightAlignedBesideTheArrowSegment) {
    Items(3, 16);
    ZTPopupButton::SetDisplayStyle(button, 1);
    ZTPopupButton::SetSelectedIndex(button, 0);
    // Each 16-pixel icon gets 4 pixels of padding, so a segment is 20 wide. The arrow segment
    // takes the last 14 pixels, 186 to 200, and the icons are laid leftwards from 186, leaving 0
    // to 126 free.
    EXPECT_EQ(Segments(), (std::vector<SRect>{{126, 0, 146, 20}, {146, 0, 166, 20}, {166, 0, 186, 20}, {186, 0, 200, 20}}));
    // Too narrow: the selected segment keeps its width, the others share the rest.
    button->SetFrame(SRect{0, 0, 50, 20});
    const auto narrow = Segments();
    EXPECT_EQ(narrow[0].right - narrow[0].left, 20);
    // Three segments need 60 pixels, but 50 - 14 - 2 leaves 34. The selected one keeps 20 and the
    // other two get (34 - 20) / 2 = 7 each.
    EXPECT_EQ(narrow[1].right - narrow[1].left, (50 - 14 - 2 - 20) / 2);
}

TEST_F(PopupButtonTest, TextSegmentsThatDoNotFitBehaveAsIconSegments) {
    Items(3, 16);
    ZTPopupButton::SetDisplayStyle(button, 2);
    // The width at which every text segment has its base width, with 2 pixels between neighbours.
    // The frames below sit exactly on it, one pixel above and one below.
    const int32_t needed = button->GetSegmentsWidth();
    button->SetFrame(SRect{0, 0, needed, 20});
    EXPECT_TRUE(button->SegmentsFit());
    // Fitting text segments have no arrow segment, so there is one rectangle per item.
    EXPECT_EQ(Segments().size(), 3u);
    int32_t widest = 0;
    for (int i = 0; i < 3; ++i) widest = std::max(widest, Measure(ZTString(("item " + std::to_string(i)).c_str())).first);
    EXPECT_EQ(Segments()[2].right - Segments()[2].left, 20 + widest) << "exactly the needed width keeps base-wide segments";
    button->SetFrame(SRect{0, 0, needed + 1, 20});
    // Two gaps of 2 pixels leave needed + 1 - 4 for three segments. The division drops the one
    // spare pixel, so the width is still the base width.
    EXPECT_EQ(Segments()[0].right - Segments()[0].left, (needed + 1 - 6 + 2) / 3);
    button->SetFrame(SRect{0, 0, needed - 1, 20});
    EXPECT_FALSE(button->SegmentsFit());
    // One pixel short is enough to switch to the icon layout, whose fourth rectangle is the
    // 14-pixel arrow segment at the right edge.
    EXPECT_EQ(Segments().size(), 4u);
    EXPECT_EQ(Segments()[3], (SRect{needed - 1 - 14, 0, needed - 1, 20}));
}

TEST_F(PopupButtonTest, TheSingleFaceArrowNarrowsInASmallButton) {
    Items(2);
    // Returns the first draw call that names a downward triangle, or an empty string, in which no
    // coordinates are found and the expectation fails.
    auto arrow = [&] {
        for (const auto& c : DrawCalls(*button))
            if (c.find("TriangleDown") != std::string::npos) return c;
        return std::string();
    };
    // The arrow is 9 wide and ends 3 pixels before the right edge: 188 to 197 of 200. In the
    // 10-pixel button it shrinks to 6 but keeps that margin, and with the arrow alone it is
    // centred: (200 - 9) / 2 = 95.
    EXPECT_NE(arrow().find(" 188 0 197 20"), std::string::npos) << arrow();
    button->SetFrame(SRect{0, 0, 10, 20});
    EXPECT_NE(arrow().find(" 1 0 7 20"), std::string::npos) << arrow();
    ZTPopupButton::SetArrowOnly(button, 1);
    button->SetFrame(SRect{0, 0, 200, 20});
    EXPECT_NE(arrow().find(" 95 0 104 20"), std::string::npos) << arrow();
}

TEST_F(PopupButtonTest, ArrowKeysStepAndNotifyOnceOnRelease) {
    Items(4);
    ZTPopupButton::SetSelectedIndex(button, 0);
    Key(*button, KeyDownEvent, 120);
    // The first press went from 0 to 1. Of these three the first two reach 2 and 3, and the last
    // stays at 3, the end of the list.
    for (int i = 0; i < 3; ++i) Key(*button, KeyDownEvent, 120, 2);
    EXPECT_EQ(ZTPopupButton::GetSelectedIndex(button), 3);
    EXPECT_TRUE(log->lines.empty());
    Key(*button, KeyUpEvent, 120);
    // The steps are gathered while the key is down, and the release reports them as one change.
    EXPECT_EQ(log->lines, std::vector<std::string>{"selected"});
    Key(*button, KeyDownEvent, 120);
    Key(*button, KeyUpEvent, 120);
    EXPECT_EQ(log->lines.size(), 1u) << "at the last item nothing changes";
}

TEST_F(PopupButtonTest, WheelStepsTheSelectionUntilTheEnds) {
    Items(3);
    ZTPopupButton::SetSelectedIndex(button, 1);
    Wheel(*button, 5, 5, 1);
    EXPECT_EQ(ZTPopupButton::GetSelectedIndex(button), 0);
    // The selection is already at the first item, so this step changes nothing and adds no
    // notification.
    Wheel(*button, 5, 5, 1);
    EXPECT_EQ(log->Count("selected"), 1);
    SetViewInt64(button, kPropertyPopupButtonCheckMode, 1);
    // Outside check mode this direction would move from 0 to 1.
    Wheel(*button, 5, 5, -1);
    EXPECT_EQ(ZTPopupButton::GetSelectedIndex(button), 0) << "check mode ignores the wheel";
}

TEST_F(PopupButtonTest, SegmentPressesSelectOrToggle) {
    Items(3, 16);
    ZTPopupButton::SetDisplayStyle(button, 1);
    ZTPopupButton::SetSelectedIndex(button, 2);
    // With the 200-pixel frame the third segment spans 166 to 186, so x = 170 hits the item that
    // is already selected.
    Mouse(*button, LeftButtonDownEvent, 170, 5);
    Mouse(*button, LeftButtonDownEvent, 170, 5);
    EXPECT_EQ(log->Count("selected"), 2) << "pressing the selected segment notifies again";
    SetViewInt64(button, kPropertyPopupButtonCheckMode, 1);
    // x = 130 lies in the first segment, 126 to 146. In check mode the press toggles that item and
    // raises the check notification in place of the selection one.
    Mouse(*button, LeftButtonDownEvent, 130, 5);
    int32_t state = -1;
    EXPECT_TRUE(ZTPopupButton::GetItemCheckState(button, 0, state));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(log->Count("check"), 1);
    // There are only three items, so index 5 has no state and the call reports false.
    EXPECT_FALSE(ZTPopupButton::GetItemCheckState(button, 5, state));
}

} // namespace

namespace {

// Each line gives style, width, height, selected index and item count, then icon width, icon
// height and text width per item. The icon total adds the running maximum, so it depends on order:
// widths 10 then 20 give 14 + 24 = 38, 20 then 10 give 48. div cuts toward zero as C++ does, while
// Python's // would floor; this matters because narrow frames make the widths negative. Segments
// are laid from right to left, with 2-pixel gaps in style 2 only.
const char* const kSegmentModel = R"(
import sys
for line in sys.stdin:
    v = list(map(int, line.split()))
    style, W, H, sel, n = v[:5]
    items = [v[5 + 3 * i: 8 + 3 * i] for i in range(n)]
    m = I = widest = 0
    for iw, ih, tw in items:
        widest = max(widest, tw)
        if iw > 0 and ih > 0:
            m = max(m, iw + 4)
            I += m
    base, needed = m, I
    if style == 2:
        base = m + widest
        needed = I + n * (widest + 2) - 2
    def div(a, b):
        q = abs(a) // abs(b)
        return q if (a >= 0) == (b > 0) else -q
    sw = ow = base
    if style == 1:
        avail = W - 14 - 2
        if avail < needed and n >= 2:
            ow = div(avail - base, n - 1)
    elif W != needed and n >= 2:
        sw = ow = div(W - 2 * n + 2, n)
    rects = [None] * (n if style == 2 else n + 1)
    x = W
    if style != 2:
        rects[n] = (W - 14, 0, W, H)
        x = W - 14
    for i in range(n - 1, -1, -1):
        right = x - 2 if style == 2 and i != n - 1 else x
        left = right - (sw if i == sel else ow)
        rects[i] = (left, 0, right, H)
        x = left
    print(' '.join('%d %d %d %d' % r for r in rects))
)";

// The content height is capped by a nonzero limit, then cut to whole rows unless there are
// separators; a space too small for one row gives 1. The list goes below if it fits there. If not,
// it goes above when the full height fits there or when that side is strictly larger, so equal
// rooms keep it below.
const char* const kPlacementModel = R"(
import sys
def fit(r, sep, h):
    if r > 0 and h >= r:
        return h if sep else r * (h // r)
    return 1
for line in sys.stdin:
    st, sb, wt, wb, ch, mx, r, sep = map(int, line.split())
    h = ch
    if mx != 0 and mx < h:
        h = mx
    h = fit(r, sep, h)
    below = 1
    if wb - sb < h:
        above = st - wt
        if above < h:
            if wb - sb < above:
                h = fit(r, sep, above); below = 0
            else:
                h = fit(r, sep, wb - sb)
        else:
            below = 0
    print(h, below)
)";

// Writes four numbers per rectangle with single spaces, exactly as the segment model prints them,
// so a whole layout is compared as one string.
std::string Rects(const std::vector<SRect>& rects) {
    std::string out;
    for (const SRect& r : rects)
        out += (out.empty() ? "" : " ") + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
               " " + std::to_string(r.bottom);
    return out;
}

// Both tests call free functions with plain numbers and compare them with a Python model, so no
// button is created here.
class PopupModels : public controltest::ControlTest {};

TEST_F(PopupModels, SegmentsFollowTheModel) {
    // The fixed seed gives the same cases on every run of a build, so a reported input line can be
    // met again.
    std::mt19937 random(56170);
    std::vector<std::string> input, mine;
    // The Part's example: three 16-pixel icons in a 200-pixel frame.
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, std::vector<SPopupSegmentItem>>> cases{
        {1, 200, 20, 0, {{16, 16, 0}, {16, 16, 0}, {16, 16, 0}}}};
    for (int i = 0; i < 400; ++i) {
        const int32_t n = 1 + int32_t(random() % 6);
        std::vector<SPopupSegmentItem> items;
        for (int32_t k = 0; k < n; ++k) {
            // About one item in three has no icon; the others are 8 to 32 pixels wide. Missing
            // icons matter because they add nothing to the icon total.
            const int32_t icon = random() % 3 == 0 ? 0 : 8 + int32_t(random() % 25);
            items.push_back({icon, icon ? 8 + int32_t(random() % 25) : 0, int32_t(random() % 80)});
        }
        // The selected index runs from -1 to n, and both ends name no item, so layouts without a
        // selected segment are covered as well. Widths start at 10, less than the arrow segment
        // alone.
        cases.emplace_back(1 + int32_t(random() % 2), 10 + int32_t(random() % 400), 10 + int32_t(random() % 30),
                           int32_t(random() % uint32_t(n + 2)) - 1, items);
    }
    for (const auto& [style, w, h, selected, items] : cases) {
        std::string line = std::to_string(style) + " " + std::to_string(w) + " " + std::to_string(h) + " " +
                           std::to_string(selected) + " " + std::to_string(items.size());
        for (const auto& item : items)
            line += " " + std::to_string(item.iconWidth) + " " + std::to_string(item.iconHeight) + " " + std::to_string(item.textWidth);
        input.push_back(line);
        mine.push_back(Rects(ComputePopupSegments(style, w, h, selected, items)));
    }
    const auto model = testkit::RunPython(kSegmentModel, input);
    ASSERT_EQ(model.size(), mine.size());
    // Ties the model itself to the worked example: 16 + 4 = 20 per icon, laid leftwards from 200 -
    // 14 = 186. Without this a mistake shared by model and code would pass.
    EXPECT_EQ(model[0], "126 0 146 20 146 0 166 20 166 0 186 20 186 0 200 20");
    int wrong = 0;
    // Only the first five mismatches are printed, but wrong goes on counting, so the check after
    // the loop sees them all.
    for (size_t i = 0; i < mine.size(); ++i)
        if (model[i] != mine[i] && wrong++ < 5) ADD_FAILURE() << input[i] << ": " << mine[i] << " model " << model[i];
    EXPECT_EQ(wrong, 0);
}

TEST_F(PopupModels, ListPlacementFollowsTheModel) {
    const SRect work{0, 0, 1600, 1000};
    struct Case {
        SRect button;
        SRect workArea;
        int32_t content, maxHeight, row;
        bool separator;
        // Results worked by hand, or -1 for random cases that only the model judges. In the second
        // row 200 pixels fit neither in the 100 below nor in the 150 above; above is larger and
        // holds seven rows of 20, so 140. In the fourth, the limit of 120 holds five rows of 22,
        // so 110.
        int32_t height;
        int below;
    };
    // The Part's rows: 300 above and 100 below; 150 and 100; 80 and 100; a limit of 120 with 22-pixel rows.
    std::vector<Case> cases{{{10, 300, 100, 900}, work, 200, 0, 20, false, 200, 0},
                            {{10, 150, 100, 900}, work, 200, 0, 20, false, 140, 0},
                            {{10, 80, 100, 900}, work, 200, 0, 20, false, 100, 1},
                            {{10, 100, 100, 120}, work, 22 * 30, 120, 22, false, 110, 1}};
    std::mt19937 random(56173);
    for (int i = 0; i < 500; ++i) {
        // The top may be as low as 999, so the bottom is held at 1000 to keep the button inside
        // the work area.
        const int32_t top = int32_t(random() % 1000), height = 10 + int32_t(random() % 30);
        cases.push_back({{0, top, 100, std::min(top + height, 1000)}, work, int32_t(random() % 900),
                         random() % 3 ? 0 : int32_t(random() % 400), 8 + int32_t(random() % 30), random() % 4 == 0, -1, -1});
    }
    std::vector<std::string> input, mine;
    for (const Case& c : cases) {
        input.push_back(std::to_string(c.button.top) + " " + std::to_string(c.button.bottom) + " " + std::to_string(c.workArea.top) +
                        " " + std::to_string(c.workArea.bottom) + " " + std::to_string(c.content) + " " +
                        std::to_string(c.maxHeight) + " " + std::to_string(c.row) + " " + std::to_string(c.separator ? 1 : 0));
        // A separator list skips the cut to whole rows, since its rows do not all share one
        // height; one case in four takes that path.
        const SPopupListPlacement p = PlacePopupList(c.button, c.workArea, c.content, c.maxHeight, c.row, c.separator);
        mine.push_back(std::to_string(p.height) + " " + std::to_string(p.below ? 1 : 0));
        // The fixed rows are checked against their written results as well as the model, so both
        // must agree with them.
        if (c.height >= 0) {
            EXPECT_EQ(mine.back(), std::to_string(c.height) + " " + std::to_string(c.below)) << input.back();
        }
    }
    const auto model = testkit::RunPython(kPlacementModel, input);
    ASSERT_EQ(model.size(), mine.size());
    int wrong = 0;
    for (size_t i = 0; i < mine.size(); ++i)
        if (model[i] != mine[i] && wrong++ < 5) ADD_FAILURE() << input[i] << ": " << mine[i] << " model " << model[i];
    EXPECT_EQ(wrong, 0);
}

} // namespace

namespace {

TEST_F(PopupButtonTest, SegmentsShowTheirHighlightsTextsAndTheArrow) {
    Items(3, 16);
    ZTPopupButton::SetDisplayStyle(button, 2);
    // Exactly the needed width keeps the text segments; one pixel less would show icons and the
    // arrow instead.
    button->SetFrame(SRect{0, 0, button->GetSegmentsWidth(), 20});
    ZTPopupButton::SetSelectedIndex(button, 1);
    Mouse(*button, MouseEnteredEvent, 2, 2);
    const auto segments = Segments();
    // One pixel inside the first segment makes it the hovered one, while the second is the
    // selected one, so both highlights appear in one drawing.
    Mouse(*button, MouseMovedEvent, segments[0].left + 1, 5);
    std::vector<std::string> faces, texts;
    for (const auto& c : DrawCalls(*button)) {
        // The last number of a face call tells the highlights apart: faces drawn with 255 are left
        // out, and the rest come in segment order.
        if (c.rfind("Face", 0) == 0 && c.substr(c.rfind(' ') + 1) != "255") faces.push_back(c);
        // The opening quote is at index 7 of "Fitted '", so the search from 8 finds the closing
        // one, and the coordinates after it are dropped.
        if (c.rfind("Fitted", 0) == 0) texts.push_back(c.substr(0, c.find('\'', 8) + 1));
    }
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].substr(faces[0].rfind(' ') + 1), "128") << "hovered";
    EXPECT_EQ(faces[1].substr(faces[1].rfind(' ') + 1), "192") << "selected";
    EXPECT_EQ(texts, (std::vector<std::string>{"Fitted 'item 0'", "Fitted 'item 1'", "Fitted 'item 2'"}));
    // Too narrow: icon segments and the arrow segment.
    button->SetFrame(SRect{0, 0, 100, 20});
    bool arrow = false;
    for (const auto& c : DrawCalls(*button)) arrow |= c.rfind("FillTriangleDown", 0) == 0;
    EXPECT_TRUE(arrow);
}

} // namespace
