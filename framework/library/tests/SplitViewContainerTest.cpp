// The split view container: its divider range from the margins, the panes' frames, hidden panes, the
// pointer's drag with its notification, the lock, and what it draws, at two screen scales.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/library/tags/ZTSplitViewContainer.h"
#include "framework/library/tests/TagViewTestKit.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace {

using namespace Zantor;

using tagviewtest::Text;

// Holds a container with a handler for its divider-moved notification, and two panes that are not
// yet its children, so that a test decides how many to add. Each notification ends up in moves as
// "old>new", for example "200>52".
class SplitViewTest : public tagviewtest::TagViewTest {
protected:
    void SetUp() override {
        TagViewTest::SetUp();
        split = Place(ZTSplitViewContainer::Create(), SRect{0, 0, 400, 200});
        start = ZTView::Create();
        end = ZTView::Create();
        split->ConnectSenderHandler(
            [this](ZTEvent& e) -> uint32_t {
                int64_t before = 0, after = 0;
                e.GetParameters().GetInt64Value(ZTSplitViewContainer::OldPositionParameter, before);
                e.GetParameters().GetInt64Value(ZTSplitViewContainer::NewPositionParameter, after);
                moves.push_back(std::to_string(before) + ">" + std::to_string(after));
                return 1;
            },
            ZTSplitViewContainer::DividerMovedNotification);
    }
    void TearDown() override {
        split.reset();
        start.reset();
        end.reset();
        TagViewTest::TearDown();
    }
    // The frame is set last, because the panes and the divider's range are read from the layout
    // that follows from it, with the limits and position a test asked for beforehand. The default
    // frame repeats the one from SetUp.
    void TwoPanes(const SRect& frame = SRect{0, 0, 400, 200}) {
        split->AddSubview(start);
        split->AddSubview(end);
        split->SetFrame(frame);
    }
    std::string Panes() { return Text(start->GetFrame()) + " " + Text(end->GetFrame()); }
    // Keeps the calls that start with "P " (the grip's dots) and "F " (the bar shown during a
    // drag), in drawing order, and drops the rest. An empty result means that neither was drawn.
    std::vector<std::string> Pixels() {
        std::vector<std::string> out;
        for (const auto& call : DrawCalls(*split))
            if (call.rfind("P ", 0) == 0 || call.rfind("F ", 0) == 0) out.push_back(call);
        return out;
    }
    std::shared_ptr<ZTSplitViewContainer> split;
    std::shared_ptr<ZTView> start, end;
    std::vector<std::string> moves;
};

TEST_F(SplitViewTest, ANewContainerIsSideBySideWithoutAPosition) {
    EXPECT_FALSE(IsSplitVertical(split));
    EXPECT_EQ(GetSplitPosition(split), -1);
    EXPECT_EQ(GetSplitRequestedPosition(split), -1);
    EXPECT_EQ(GetSplitLimitsEnabled(split), 0);
    EXPECT_EQ(split->GetMouseAcceptance(), 3u);
    // The sum is still 7 + 8 afterwards: a failed call has put no margins into its outputs.
    int32_t a = 7, b = 8;
    EXPECT_FALSE(GetSplitMargins(split, a, b));
    EXPECT_EQ(a + b, 15);
    EXPECT_EQ(AsSplitViewContainer(split), split);
    EXPECT_FALSE(AsSplitViewContainer(ZTView::Create()));
    ZTString name;
    split->GetClassName(name);
    EXPECT_EQ(name.GetView(), u"ZTSplitViewContainer");
}

TEST_F(SplitViewTest, OneChildTakesEverythingAndTheDividerIsLocked) {
    split->AddSubview(start);
    split->SetFrame(SRect{0, 0, 300, 100});
    EXPECT_EQ(Text(start->GetFrame()), "0,0,300,100");
    EXPECT_EQ(GetViewFlag(split, ZTSplitViewContainer::DividerLockedProperty), 1u);
    EXPECT_FALSE(split->CanDrag());
    EXPECT_TRUE(Pixels().empty()) << "no grip";
}

TEST_F(SplitViewTest, TheRangeComesFromTheMarginsOnEachResize) {
    // The divider is 4 thick at scale 1 and its position is its centre, so half of it, 2, comes on
    // top of each margin: 100 + 2 = 102 and 400 - 50 - 2 = 348. The asked 10 becomes 102, and the
    // panes end at 100 and begin at 104.
    SetSplitLimits(split, 100, 50);
    SetSplitPosition(split, 10);
    TwoPanes();
    EXPECT_EQ(GetSplitMinimum(split), 102);
    EXPECT_EQ(GetSplitMaximum(split), 348);
    EXPECT_EQ(GetSplitPosition(split), 102) << "raised to the minimum";
    EXPECT_EQ(Panes(), "0,0,100,200 104,0,400,200");
    EXPECT_EQ(GetViewFlag(split, ZTSplitViewContainer::DividerLockedProperty), 0u);

    // The requested and the effective position are held apart. At a width of 1000 the maximum is
    // 1000 - 50 - 2 = 948, so the 900 that was cut to 348 before now fits.
    SetSplitPosition(split, 900);
    split->SetFrame(SRect{0, 0, 400, 200});
    EXPECT_EQ(GetSplitPosition(split), 348) << "brought back to the maximum";
    EXPECT_EQ(GetSplitRequestedPosition(split), 900) << "the restored value is kept";
    split->SetFrame(SRect{0, 0, 1000, 200});
    EXPECT_EQ(GetSplitPosition(split), 900) << "and taken once there is room";

    auto stacked = Place(ZTSplitViewContainer::Create(), SRect{0, 0, 10, 10}, 3);
    SetSplitVertical(stacked, true);
    stacked->AddSubview(ZTView::Create());
    stacked->AddSubview(ZTView::Create());
    // Stacked panes are divided along the height: half of 300 is 150, and the divider covers 148
    // to 152.
    stacked->SetFrame(SRect{0, 0, 100, 300});
    EXPECT_EQ(GetSplitPosition(stacked), 150) << "the centre when nothing was asked";
    EXPECT_EQ(Text(stacked->GetDividerRect()), "0,148,100,152");
}

TEST_F(SplitViewTest, AHiddenPaneGivesTheOtherTheWholeArea) {
    for (bool vertical : {false, true}) {
        SetSplitVertical(split, vertical);
        SetSplitPosition(split, 120);
        TwoPanes();
        EXPECT_EQ(Panes(), vertical ? "0,0,400,118 0,122,400,200" : "0,0,118,200 122,0,400,200");
        end->SetVisible(false);
        RequestSplitLayout(split);
        EXPECT_EQ(Text(start->GetFrame()), "0,0,400,200") << vertical;
        end->SetVisible(true);
        start->SetVisible(false);
        RequestSplitLayout(split);
        EXPECT_EQ(Text(end->GetFrame()), "0,0,400,200") << vertical;
        start->SetVisible(true);
        RequestSplitLayout(split);
        EXPECT_EQ(Panes(), vertical ? "0,0,400,118 0,122,400,200" : "0,0,118,200 122,0,400,200")
            << "the stored position comes back";
        // Both panes leave the container, so that TwoPanes can add them afresh when the loop comes
        // round with the other orientation.
        start->RemoveFromParent();
        end->RemoveFromParent();
    }
}

TEST_F(SplitViewTest, ThePointerDragsTheDividerWithinItsRange) {
    // The range is 52 to 348. With its centre at 200 the divider covers 198 to 202, so the pointer
    // misses it at 150 and hits it at 199.
    SetSplitLimits(split, 50, 50);
    SetSplitPosition(split, 200);
    TwoPanes();
    ASSERT_TRUE(split->CanDrag());
    Mouse(*split, MouseMovedEvent, 150, 50);
    EXPECT_FALSE(split->IsHovering());
    Mouse(*split, MouseMovedEvent, 199, 50);
    EXPECT_TRUE(split->IsHovering());
    EXPECT_EQ(split->GetOwnCursor(), GetFrameworkCursor(CursorKey11)) << "the left-right cursor";
    Mouse(*split, LeftButtonDownEvent, 199, 50);
    EXPECT_TRUE(split->IsDragging());
    // The pointer is below the range, so the bar is drawn around 52, from 50 to 54, in black at
    // alpha 128. The stored position and the panes wait for the release.
    Mouse(*split, MouseMovedEvent, 10, 50);
    EXPECT_EQ(GetSplitPosition(split), 200) << "nothing moves before the release";
    const auto during = Pixels();
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during.back(), "F 50 0 54 200 0 0 0 128") << "the bar sits at the minimum";
    Mouse(*split, LeftButtonUpEvent, 10, 50);
    EXPECT_FALSE(split->IsDragging());
    EXPECT_EQ(GetSplitPosition(split), 52);
    EXPECT_EQ(Panes(), "0,0,50,200 54,0,400,200");
    // A release where the drag began still tells the owner.
    Mouse(*split, MouseMovedEvent, 200, 50);
    Mouse(*split, MouseMovedEvent, 52, 50);
    Mouse(*split, LeftButtonDownEvent, 52, 50);
    Mouse(*split, LeftButtonUpEvent, 52, 50);
    // Leaving the container mid-drag commits where the pointer left.
    Mouse(*split, LeftButtonDownEvent, 52, 50);
    Mouse(*split, MouseMovedEvent, 300, 50);
    Mouse(*split, MouseExitedEvent, 300, 50);
    EXPECT_FALSE(split->IsHovering());
    EXPECT_FALSE(split->IsDragging());
    EXPECT_FALSE(split->GetOwnCursor());
    EXPECT_EQ(moves, (std::vector<std::string>{"200>52", "52>52", "52>300"}));
    EXPECT_EQ(GetSplitPosition(split), 300);
}

TEST_F(SplitViewTest, WithoutLimitsOrWhileLockedThePointerDoesNothing) {
    TwoPanes();
    EXPECT_FALSE(split->CanDrag()) << "no range";
    Mouse(*split, MouseMovedEvent, 200, 50);
    EXPECT_TRUE(split->IsHovering());
    EXPECT_FALSE(split->GetOwnCursor());
    Mouse(*split, LeftButtonDownEvent, 200, 50);
    EXPECT_FALSE(split->IsDragging());
    EXPECT_TRUE(Pixels().empty()) << "no grip";
    // The pointer has to be off the divider before the lock is set: a locked container ignores
    // moves, so a hover left on here would stay on and fail the check below.
    Mouse(*split, MouseMovedEvent, 10, 50);

    SetSplitLimits(split, 20, 20);
    split->SetFrame(SRect{0, 0, 400, 200});
    // By now the limits and the resize have given a range of 22 to 378, so it is the lock and not
    // a missing range that keeps the pointer out.
    SetViewFlag(split, ZTSplitViewContainer::DividerLockedProperty, 1, false);
    Mouse(*split, MouseMovedEvent, 200, 50);
    EXPECT_FALSE(split->IsHovering()) << "the lock ignores the pointer";
    EXPECT_FALSE(split->GetOwnCursor());
    EXPECT_TRUE(moves.empty());
}

TEST_F(SplitViewTest, TheGripIsFivePixelsAlongTheDivider) {
    SetSplitLimits(split, 20, 20);
    SetSplitPosition(split, 100);
    TwoPanes();
    const std::string colour = " " + controltest::Color(controltest::Entry(17)) + " 255";
    // The dots are 4 apart and centred on the height: 200 / 2 = 100, so they run from 100 - 8 = 92
    // to 100 + 8 = 108, on the divider's centre line.
    EXPECT_EQ(Pixels(), (std::vector<std::string>{"P 100 92" + colour, "P 100 96" + colour,
                                                  "P 100 100" + colour, "P 100 104" + colour,
                                                  "P 100 108" + colour}));
    SetSplitVertical(split, true);
    SetSplitPosition(split, 60);
    // Once stacked, the grip runs along x, so its first dot is at 400 / 2 - 8 = 192, and y is the
    // divider's position.
    split->SetFrame(SRect{0, 0, 400, 200});
    EXPECT_EQ(Pixels().front(), "P 192 60" + colour);
}

TEST_F(SplitViewTest, TheDividerGrowsWithTheScreenScale) {
    UseScreenScale(1.5);
    // The thickness scales, 4 * 1.5 = 6, while the position is taken as given: the panes end at
    // 100 - 3 = 97 and begin at 100 + 3 = 103.
    SetSplitPosition(split, 100);
    TwoPanes();
    EXPECT_EQ(split->GetDividerThickness(), 6);
    EXPECT_EQ(Panes(), "0,0,97,200 103,0,400,200");
}

} // namespace
