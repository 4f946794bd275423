// The popup button: segments, drawing of the single face, wheel, arrow keys and segment presses.
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/tests/ScrollTestKit.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace {

using namespace Zantor;
using namespace scrolltest;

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
    void TearDown() override {
        log.reset();
        button.reset();
        ScrollTest::TearDown();
    }
    void Items(int n, int32_t icon = 0) {
        ZTListBoxItems items(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            items[size_t(i)].SetText(ZTString(("item " + std::to_string(i)).c_str()));
            if (icon) items[size_t(i)].icon = controltest::MakePicture(icon, icon);
        }
        ZTPopupButton::SetItems(button, items);
    }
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
    EXPECT_EQ(Segments(), (std::vector<SRect>{{126, 0, 146, 20}, {146, 0, 166, 20}, {166, 0, 186, 20}, {186, 0, 200, 20}}));
    // Too narrow: the selected segment keeps its width, the others share the rest.
    button->SetFrame(SRect{0, 0, 50, 20});
    const auto narrow = Segments();
    EXPECT_EQ(narrow[0].right - narrow[0].left, 20);
    EXPECT_EQ(narrow[1].right - narrow[1].left, (50 - 14 - 2 - 20) / 2);
}

TEST_F(PopupButtonTest, TextSegmentsThatDoNotFitBehaveAsIconSegments) {
    Items(3, 16);
    ZTPopupButton::SetDisplayStyle(button, 2);
    const int32_t needed = button->GetSegmentsWidth();
    button->SetFrame(SRect{0, 0, needed, 20});
    EXPECT_TRUE(button->SegmentsFit());
    EXPECT_EQ(Segments().size(), 3u);
    int32_t widest = 0;
    for (int i = 0; i < 3; ++i) widest = std::max(widest, Measure(ZTString(("item " + std::to_string(i)).c_str())).first);
    EXPECT_EQ(Segments()[2].right - Segments()[2].left, 20 + widest) << "exactly the needed width keeps base-wide segments";
    button->SetFrame(SRect{0, 0, needed + 1, 20});
    EXPECT_EQ(Segments()[0].right - Segments()[0].left, (needed + 1 - 6 + 2) / 3);
    button->SetFrame(SRect{0, 0, needed - 1, 20});
    EXPECT_FALSE(button->SegmentsFit());
    EXPECT_EQ(Segments().size(), 4u);
    EXPECT_EQ(Segments()[3], (SRect{needed - 1 - 14, 0, needed - 1, 20}));
}

TEST_F(PopupButtonTest, TheSingleFaceArrowNarrowsInASmallButton) {
    Items(2);
    auto arrow = [&] {
        for (const auto& c : DrawCalls(*button))
            if (c.find("TriangleDown") != std::string::npos) return c;
        return std::string();
    };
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
    for (int i = 0; i < 3; ++i) Key(*button, KeyDownEvent, 120, 2);
    EXPECT_EQ(ZTPopupButton::GetSelectedIndex(button), 3);
    EXPECT_TRUE(log->lines.empty());
    Key(*button, KeyUpEvent, 120);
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
    Wheel(*button, 5, 5, 1);
    EXPECT_EQ(log->Count("selected"), 1);
    SetViewInt64(button, kPropertyPopupButtonCheckMode, 1);
    Wheel(*button, 5, 5, -1);
    EXPECT_EQ(ZTPopupButton::GetSelectedIndex(button), 0) << "check mode ignores the wheel";
}

TEST_F(PopupButtonTest, SegmentPressesSelectOrToggle) {
    Items(3, 16);
    ZTPopupButton::SetDisplayStyle(button, 1);
    ZTPopupButton::SetSelectedIndex(button, 2);
    Mouse(*button, LeftButtonDownEvent, 170, 5);
    Mouse(*button, LeftButtonDownEvent, 170, 5);
    EXPECT_EQ(log->Count("selected"), 2) << "pressing the selected segment notifies again";
    SetViewInt64(button, kPropertyPopupButtonCheckMode, 1);
    Mouse(*button, LeftButtonDownEvent, 130, 5);
    int32_t state = -1;
    EXPECT_TRUE(ZTPopupButton::GetItemCheckState(button, 0, state));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(log->Count("check"), 1);
    EXPECT_FALSE(ZTPopupButton::GetItemCheckState(button, 5, state));
}

} // namespace
