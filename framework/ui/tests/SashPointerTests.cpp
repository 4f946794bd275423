// The root view's pointer routing in a real window: hover, targets by class, capture, context menus,
// drop targets, gestures and tooltip regions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/ui/tests/SashTestKit.h"

using namespace Zantor;
using sashtest::Join;
using sashtest::Mouse;
using sashtest::Probe;

namespace {

class SashPointer : public sashtest::SashTest {};

struct Step {
    const ZTIdentifier* kind;
    double x, y;
    const char* expected;
};

} // namespace

TEST_F(SashPointer, HoverAndTargetsFollowTheClassesEachViewAccepts) {
    auto window = Open();
    auto content = window->GetContentView();
    auto a = Probe::Make("A", SRect{10, 10, 110, 110}, 7, log);
    auto d = Probe::Make("D", SRect{20, 20, 60, 60}, 2, log);
    auto b = Probe::Make("B", SRect{150, 10, 250, 110}, 2, log);
    content->AddSubview(a);
    a->AddSubview(d);
    content->AddSubview(b);
    const Step steps[] = {
        {&MouseMovedEvent, 15, 15, "A enter 5,5; A move 5,5"},
        // Over a child that takes no motion: the old hover view leaves, nobody gets the move.
        {&MouseMovedEvent, 40, 40, "A leave 30,30"},
        // The wheel climbs from the refusing child to its parent.
        {&MouseWheelEvent, 40, 40, "A wheel 30,30"},
        // A view that takes buttons but no motion gets the press and no enter.
        {&LeftButtonDownEvent, 160, 20, "B down 10,10"},
        {&MouseMovedEvent, 15, 15, "A enter 5,5; A move 5,5"},
        {&LeftButtonDownEvent, 160, 20, "A leave 150,10; B down 10,10"},
        {&MouseMovedEvent, 15, 15, "A enter 5,5; A move 5,5"},
        {&MouseExitedEvent, -1, -1, "A leave -11,-11"},
        {&MouseExitedEvent, -1, -1, ""},
        // The platform's enter makes the hover view but is not delivered again.
        {&MouseEnteredEvent, 15, 15, "A enter 5,5"},
        // Over the content, which takes nothing: no hit view.
        {&MouseMovedEvent, 200, 150, "A leave 190,140"},
        {&MouseWheelEvent, 200, 150, ""},
    };
    for (const Step& step : steps) {
        log.clear();
        Send(window, Mouse(*step.kind, step.x, step.y));
        EXPECT_EQ(Join(log), step.expected) << sashtest::KindName(*step.kind) << " " << step.x << "," << step.y;
    }
    EXPECT_EQ(window->GetFrameView()->GetHoverView(), nullptr);
}

TEST_F(SashPointer, TheCaptureViewTakesEverythingUntilItIsReleasedOrLost) {
    auto window = Open();
    auto content = window->GetContentView();
    auto a = Probe::Make("A", SRect{10, 10, 110, 110}, 3, log);
    auto b = Probe::Make("B", SRect{150, 10, 250, 110}, 3, log);
    content->AddSubview(a);
    content->AddSubview(b);
    auto root = window->GetFrameView();
    ASSERT_TRUE(a->SetMouseCapture());
    EXPECT_EQ(GetCapture(), window->GetPlatformWindow()->handle);
    EXPECT_EQ(window->GetCaptureCount(), 1);
    log.clear();
    Send(window, Mouse(MouseMovedEvent, 160, 20));
    EXPECT_EQ(Join(log), "A move 150,10");
    // A second view takes the capture: the first hears of the loss, the platform count stays.
    log.clear();
    ASSERT_TRUE(b->SetMouseCapture());
    EXPECT_EQ(Join(log), "A lost");
    EXPECT_EQ(window->GetCaptureCount(), 1);
    EXPECT_EQ(root->GetMouseCaptureView(), b);
    // Releasing by a view that does not hold it changes nothing; the holder's release sends it nothing.
    a->ReleaseMouseCapture();
    EXPECT_EQ(root->GetMouseCaptureView(), b);
    log.clear();
    b->ReleaseMouseCapture();
    EXPECT_EQ(root->GetMouseCaptureView(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    Pump();
    EXPECT_EQ(Join(log), "");
    // The platform's loss with nobody capturing reaches nobody; with a holder, the holder.
    Send(window, Mouse(MouseCaptureLostEvent, 0, 0));
    EXPECT_EQ(Join(log), "");
    ASSERT_TRUE(a->SetMouseCapture());
    Send(window, Mouse(MouseCaptureLostEvent, 0, 0));
    EXPECT_EQ(Join(log), "A lost");
    EXPECT_EQ(root->GetMouseCaptureView(), nullptr);
    // The root itself never holds the capture.
    EXPECT_FALSE(root->SetMouseCaptureView(root.get()));
}

TEST_F(SashPointer, ViewsInContextMenuModeGetMenuEventsInsteadOfRightButtons) {
    auto window = Open();
    auto e = Probe::Make("E", SRect{10, 10, 110, 110}, 3 | 8, log);
    window->GetContentView()->AddSubview(e);
    const Step steps[] = {
        {&RightButtonDownEvent, 20, 20, "E enter 10,10; E menudown 10,10"},
        {&RightButtonUpEvent, 20, 20, "E menuup 10,10"},
        {&RightButtonDoubleClickEvent, 20, 20, ""},
        {&LeftButtonDownEvent, 20, 20, "E down 10,10"},
    };
    for (const Step& step : steps) {
        log.clear();
        Send(window, Mouse(*step.kind, step.x, step.y));
        EXPECT_EQ(Join(log), step.expected) << sashtest::KindName(*step.kind);
    }
    // Holding the capture: the press releases it first.
    ASSERT_TRUE(e->SetMouseCapture());
    log.clear();
    Send(window, Mouse(RightButtonDownEvent, 300, 300));
    EXPECT_EQ(Join(log), "E menudown 290,290");
    EXPECT_EQ(window->GetFrameView()->GetMouseCaptureView(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

namespace {

ZTEvent Drag(uint32_t kind, double x, double y) {
    ZTDropTargetEventParameter drop(kind);
    drop.SetWindowLocation(SPointD{x, y});
    drop.SetEffect(7);
    ZTEvent event;
    drop.WriteTo(event);
    return event;
}

} // namespace

TEST_F(SashPointer, DragsFindTheNearestViewThatAnswersTheDropQuery) {
    auto window = Open();
    auto p = Probe::Make("P", SRect{10, 10, 110, 110}, 3, log);
    auto q = Probe::Make("Q", SRect{20, 20, 60, 60}, 3, log);
    auto r = Probe::Make("R", SRect{150, 10, 250, 110}, 3, log);
    window->GetContentView()->AddSubview(p);
    p->AddSubview(q);
    window->GetContentView()->AddSubview(r);
    p->SetDropAcceptance(3);
    p->dropEffect = 2;
    q->SetDropAcceptance(3);
    q->dropEffect = 0;
    r->SetDropAcceptance(3);
    r->dropEffect = 1;
    struct DragStep {
        const ZTIdentifier* kind;
        double x, y;
        const char* expected;
        int32_t effect;
    } steps[] = {
        {&DragEnteredEvent, 40, 40, "P dragenter 30,30", 2},
        {&DragOverEvent, 40, 40, "P dragover 30,30", 2},
        {&DragOverEvent, 160, 20, "P dragleave 150,10; R dragenter 10,10; R dragover 10,10", 1},
        // Over nothing that accepts: the drop view leaves.
        {&DragOverEvent, 200, 150, "R dragleave 50,140", 7},
        {&DragOverEvent, 40, 40, "P dragenter 30,30; P dragover 30,30", 2},
        {&DropEvent, 40, 40, "P drop 30,30", 2},
        {&DragLeftEvent, 40, 40, "P dragleave 30,30", 7},
    };
    for (const auto& step : steps) {
        log.clear();
        ZTEvent event = Drag(*step.kind, step.x, step.y);
        Send(window, event);
        EXPECT_EQ(Join(log), step.expected) << sashtest::KindName(*step.kind) << " " << step.x;
        EXPECT_EQ(ZTDropTargetEventParameter(event).GetEffect(), step.effect) << sashtest::KindName(*step.kind);
    }
}

namespace {

ZTEvent Gesture(uint32_t kind, double x, double y) {
    ZTGestureEventParameter gesture(kind);
    gesture.SetWindowLocation(SPointD{x, y});
    ZTEvent event;
    gesture.WriteTo(event);
    return event;
}

} // namespace

TEST_F(SashPointer, AGestureSequenceStaysWithTheViewItsFirstFamilyBeganOn) {
    auto window = Open();
    auto g = Probe::Make("G", SRect{10, 10, 110, 110}, 3, log);
    auto h = Probe::Make("H", SRect{150, 10, 250, 110}, 3, log);
    g->SetGestureAcceptance(1);
    window->GetContentView()->AddSubview(g);
    window->GetContentView()->AddSubview(h);
    const Step steps[] = {
        {&GestureSequenceBeganEvent, 20, 20, ""},
        // A changed kind without target is dropped; a view that takes no pans is never chosen.
        {&PanChangedEvent, 20, 20, ""},
        {&PanBeganEvent, 160, 20, ""},
        {&PanBeganEvent, 20, 20, "G panbegin 10,10"},
        {&PanChangedEvent, 160, 20, "G panchange 150,10"},
        {&GestureSequenceEndedEvent, 160, 20, "G seqend"},
        {&PanChangedEvent, 20, 20, ""},
    };
    for (const Step& step : steps) {
        log.clear();
        Send(window, Gesture(*step.kind, step.x, step.y));
        EXPECT_EQ(Join(log), step.expected) << sashtest::KindName(*step.kind);
    }
    EXPECT_EQ(window->GetFrameView()->GetGestureTargetView(), nullptr);
}

namespace {

ZTEvent ToolTip(uint64_t key, double x, double y) {
    ZTToolTipEventParameter tip(ToolTipRequestEvent);
    tip.SetToolId(key);
    tip.SetWindowLocation(SPointD{x, y});
    ZTEvent event;
    tip.WriteTo(event);
    return event;
}

std::string Text(const ZTEvent& event) {
    ZTString text;
    ZTToolTipEventParameter(event).GetText(text);
    return std::string(text.GetView().begin(), text.GetView().end());
}

} // namespace

TEST_F(SashPointer, TooltipRegionsFollowTheirViewsAndAnswerTheirTexts) {
    auto window = Open();
    auto root = window->GetFrameView();
    auto t = Probe::Make("T", SRect{10, 10, 110, 110}, 3, log);
    window->GetContentView()->AddSubview(t);
    t->SetToolTipText(ZTString("whole"));
    ASSERT_EQ(root->GetToolTipRegionCount(), 1u);
    ASSERT_TRUE(t->SetToolTipRect(5, SRect{0, 0, 20, 20}, ZTString("corner")));
    ASSERT_EQ(root->GetToolTipRegionCount(), 2u);
    // The window's keys are the platform's tool ids, 1 and 2 in order.
    ZTEvent whole = ToolTip(1, 50, 50);
    Send(window, whole);
    EXPECT_EQ(Join(log), "T tip 0 40,40");
    EXPECT_EQ(Text(whole), "whole");
    log.clear();
    ZTEvent corner = ToolTip(2, 15, 15);
    Send(window, corner);
    EXPECT_EQ(Join(log), "T areatip 5 5,5");
    EXPECT_EQ(Text(corner), "corner");
    // A key no region has goes to the view under the point.
    log.clear();
    Send(window, ToolTip(99, 15, 15));
    EXPECT_EQ(Join(log), "T tip 99 5,5");
    // A rectangle wholly outside the view registers nothing.
    EXPECT_FALSE(root->AddToolTipRegion(t.get(), 0, 6, SRect{200, 200, 220, 220}));
    EXPECT_EQ(root->GetToolTipRegionCount(), 2u);
    // Hidden, the view keeps no region and answers nothing.
    t->SetVisible(false);
    EXPECT_EQ(root->GetToolTipRegionCount(), 0u);
    log.clear();
    Send(window, ToolTip(1, 50, 50));
    EXPECT_EQ(Join(log), "");
    t->SetVisible(true);
    EXPECT_EQ(root->GetToolTipRegionCount(), 2u);
}

TEST_F(SashPointer, APanelOfTooltipViewsHiddenAndShownKeepsEveryRegionAndTheSmallestFreeToolIds) {
    auto window = Open();
    auto root = window->GetFrameView();
    auto panel = ZTView::Create();
    panel->SetFrame(SRect{0, 0, 200, 200});
    window->GetContentView()->AddSubview(panel);
    constexpr int32_t kViews = 60;
    std::vector<std::shared_ptr<ZTView>> views;
    for (int32_t i = 0; i < kViews; ++i) {
        auto v = ZTView::Create();
        v->SetFrame(SRect{(i % 10) * 12, (i / 10) * 12, (i % 10) * 12 + 10, (i / 10) * 12 + 10});
        panel->AddSubview(v);
        v->SetToolTipText(ZTString(("tip " + std::to_string(i)).c_str()));
        views.push_back(v);
    }
    const auto ids = [&] {
        std::vector<int32_t> out;
        for (const auto& [id, unused] : window->GetPlatformWindow()->tooltipIds) out.push_back(id);
        return out;
    };
    std::vector<int32_t> first(kViews);
    for (int32_t i = 0; i < kViews; ++i) first[size_t(i)] = i + 1;
    // Every key answers the text of one view, each view once.
    const auto answered = [&] {
        std::set<std::string> texts;
        for (int32_t id : ids()) {
            ZTEvent tip = ToolTip(uint64_t(id), 0, 0);
            Send(window, tip);
            texts.insert(Text(tip));
        }
        return texts.size();
    };
    ASSERT_EQ(ids(), first);
    panel->SetVisible(false);
    EXPECT_EQ(root->GetToolTipRegionCount(), 0u);
    EXPECT_TRUE(ids().empty());
    panel->SetVisible(true);
    EXPECT_EQ(root->GetToolTipRegionCount(), size_t(kViews));
    EXPECT_EQ(ids(), first) << "the ids given back are handed out again from the smallest";
    EXPECT_EQ(answered(), size_t(kViews));
    // Ids freed in the middle are the next ones taken, smallest first, before any past the end.
    const std::vector<int32_t> freed = {7, 3};
    for (int32_t id : freed) {
        ZTEvent tip = ToolTip(uint64_t(id), 0, 0);
        Send(window, tip);
        const std::string text = Text(tip);
        views[size_t(std::stoi(text.substr(4)))]->SetToolTipText(ZTString());
    }
    EXPECT_EQ(ids().size(), size_t(kViews - 2));
    auto extra = ZTView::Create();
    extra->SetFrame(SRect{0, 150, 10, 160});
    panel->AddSubview(extra);
    extra->SetToolTipText(ZTString("extra"));
    ZTEvent tip = ToolTip(3, 0, 0);
    Send(window, tip);
    EXPECT_EQ(Text(tip), "extra");
    auto second = ZTView::Create();
    second->SetFrame(SRect{20, 150, 30, 160});
    panel->AddSubview(second);
    second->SetToolTipText(ZTString("second"));
    EXPECT_EQ(ids(), first) << "7 was the last free id below the end";
}

TEST_F(SashPointer, ViewsRemovedOrGoneWhileHiddenLeaveNoRegionAndTheirIdsAnswerOnlyTheViewsShownAgain) {
    auto window = Open();
    auto root = window->GetFrameView();
    auto panel = ZTView::Create();
    panel->SetFrame(SRect{0, 0, 200, 200});
    window->GetContentView()->AddSubview(panel);
    constexpr int32_t kViews = 8;
    std::vector<std::shared_ptr<ZTView>> views;
    for (int32_t i = 0; i < kViews; ++i) {
        auto v = ZTView::Create();
        v->SetFrame(SRect{i * 20, 0, i * 20 + 15, 15});
        panel->AddSubview(v);
        v->SetToolTipText(ZTString(("tip " + std::to_string(i)).c_str()));
        ASSERT_TRUE(v->SetToolTipRect(9, SRect{0, 0, 5, 5}, ZTString(("area " + std::to_string(i)).c_str())));
        views.push_back(v);
    }
    ASSERT_EQ(root->GetToolTipRegionCount(), size_t(2 * kViews));
    panel->SetVisible(false);
    ASSERT_EQ(root->GetToolTipRegionCount(), 0u);
    // While hidden: two removed from the panel, one gone altogether, one moved to a shown parent.
    views[1]->RemoveFromParent();
    views[4]->RemoveFromParent();
    views[6]->RemoveFromParent();
    views[6].reset();
    views[7]->RemoveFromParent();
    window->GetContentView()->AddSubview(views[7]);
    views[7]->SetFrame(SRect{0, 180, 15, 195});
    EXPECT_EQ(root->GetToolTipRegionCount(), 2u) << "the moved view is shown again";
    panel->SetVisible(true);
    const std::set<int32_t> kept = {0, 2, 3, 5, 7};
    EXPECT_EQ(root->GetToolTipRegionCount(), 2 * kept.size());
    const auto& ids = window->GetPlatformWindow()->tooltipIds;
    EXPECT_EQ(ids.size(), 2 * kept.size());
    std::set<std::string> texts;
    for (const auto& [id, unused] : ids) {
        ZTEvent tip = ToolTip(uint64_t(id), 0, 0);
        Send(window, tip);
        texts.insert(Text(tip));
    }
    std::set<std::string> expected;
    for (const int32_t i : kept) {
        expected.insert("tip " + std::to_string(i));
        expected.insert("area " + std::to_string(i));
    }
    EXPECT_EQ(texts, expected);
    // The removed views, added back, take regions of their own again.
    panel->AddSubview(views[1]);
    panel->AddSubview(views[4]);
    EXPECT_EQ(root->GetToolTipRegionCount(), 2 * kept.size() + 4);
    EXPECT_EQ(ids.size(), 2 * kept.size() + 4);
}

TEST_F(SashPointer, RemovingARegionTakesTheFirstMatchByTagOrByFlag) {
    auto window = Open();
    auto root = window->GetFrameView();
    auto t = Probe::Make("T", SRect{10, 10, 110, 110}, 3, log);
    window->GetContentView()->AddSubview(t);
    ASSERT_TRUE(root->AddToolTipRegion(t.get(), 0, 1, SRect{0, 0, 10, 10}));
    ASSERT_TRUE(root->AddToolTipRegion(t.get(), 0, 2, SRect{10, 0, 20, 10}));
    ASSERT_TRUE(root->AddToolTipRegion(t.get(), 1, 7, SRect{20, 0, 30, 10}));
    EXPECT_EQ(root->GetToolTipRegionCount(), 3u);
    // A second region with a nonzero flag replaces the first one, whatever the tags.
    ASSERT_TRUE(root->AddToolTipRegion(t.get(), 1, 8, SRect{30, 0, 40, 10}));
    EXPECT_EQ(root->GetToolTipRegionCount(), 3u);
    Send(window, ToolTip(3, 45, 15));
    EXPECT_EQ(Join(log), "T tip 8 35,5");
    // Flag 0 removes the region of that tag only, once.
    root->RemoveToolTipRegion(t.get(), 0, 2);
    EXPECT_EQ(root->GetToolTipRegionCount(), 2u);
    root->RemoveToolTipRegion(t.get(), 0, 2);
    EXPECT_EQ(root->GetToolTipRegionCount(), 2u);
    // A nonzero flag removes the flagged region, whatever the tag asked for.
    root->RemoveToolTipRegion(t.get(), 1, 99);
    EXPECT_EQ(root->GetToolTipRegionCount(), 1u);
    log.clear();
    Send(window, ToolTip(1, 15, 15));
    EXPECT_EQ(Join(log), "T areatip 1 5,5");
    // The root refuses a region of its own.
    EXPECT_FALSE(root->AddToolTipRegion(root.get(), 0, 1, SRect{0, 0, 10, 10}));
}
