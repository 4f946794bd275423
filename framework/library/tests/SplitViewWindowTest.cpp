// The split view container in a real window of the stand-in: the pointer, injected at the platform layer,
// drags the divider and the owner hears of the move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/library/tags/ZTSplitViewContainer.h"
#include "framework/ui/tests/SashTestKit.h"

namespace {

using namespace Zantor;

class SplitViewWindow : public sashtest::SashTest {};

TEST_F(SplitViewWindow, TheInjectedPointerDragsTheDivider) {
    auto window = Open();
    auto content = window->GetContentView();
    auto split = ZTSplitViewContainer::Create();
    auto start = ZTView::Create();
    auto end = ZTView::Create();
    split->AddSubview(start);
    split->AddSubview(end);
    // In a width of 250 these margins leave the divider's centre a range of 40 + 2 = 42 to 250 -
    // 40 - 2 = 208.
    SetSplitLimits(split, 40, 40);
    SetSplitPosition(split, 100);
    split->SetFrame(SRect{0, 0, 250, 150});
    content->AddSubview(split);
    std::vector<std::string> moves;
    split->ConnectSenderHandler(
        [&](ZTEvent& e) -> uint32_t {
            int64_t before = 0, after = 0;
            e.GetParameters().GetInt64Value(ZTSplitViewContainer::OldPositionParameter, before);
            e.GetParameters().GetInt64Value(ZTSplitViewContainer::NewPositionParameter, after);
            moves.push_back(std::to_string(before) + ">" + std::to_string(after));
            return 1;
        },
        ZTSplitViewContainer::DividerMovedNotification);
    Pump();
    // Injected input takes screen positions, so the container's own coordinates are converted
    // first.
    auto screen = [&](int32_t x, int32_t y) {
        SPoint out{0, 0};
        EXPECT_TRUE(split->ConvertPointToScreen(out, SPoint{x, y}));
        return out;
    };
    // The divider covers 98 to 102: away misses it and on hits it. The target lies within the
    // range, while far lies beyond the maximum.
    const SPoint away = screen(20, 60), on = screen(100, 60), target = screen(180, 60), far = screen(240, 60);
    w32c::testinput::MoveTo(away.x, away.y);
    // Injected input reaches the view through the message loop, so each step is pumped before the
    // next one is injected or the state is read.
    Pump();
    w32c::testinput::MoveTo(on.x, on.y);
    Pump();
    EXPECT_TRUE(split->IsHovering());
    w32c::testinput::ButtonDown();
    Pump();
    EXPECT_TRUE(split->IsDragging());
    w32c::testinput::MoveTo(target.x, target.y);
    Pump();
    w32c::testinput::ButtonUp();
    Pump();
    EXPECT_FALSE(split->IsDragging());
    EXPECT_EQ(moves, (std::vector<std::string>{"100>180"}));
    EXPECT_EQ(GetSplitPosition(split), 180);
    EXPECT_EQ(start->GetFrame().right, 178);
    EXPECT_EQ(end->GetFrame().left, 182);
    // Beyond the end margin the divider stops at its maximum.
    w32c::testinput::MoveTo(on.x + 80, on.y);
    // The first drag left the divider at 180, which is 80 to the right of where on points, so the
    // second press has to start there.
    Pump();
    w32c::testinput::ButtonDown();
    Pump();
    w32c::testinput::MoveTo(far.x, far.y);
    Pump();
    w32c::testinput::ButtonUp();
    Pump();
    // The pointer was released at 240, but the move is reported with the position that was stored,
    // 208.
    EXPECT_EQ(moves.back(), "180>208");
    split->RemoveFromParent();
}

} // namespace
