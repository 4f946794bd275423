// Drawing of the children into a recording context, invalidation, visibility and hit testing.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTHitTestEventParameter.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "testkit/RecordingGraphicContext.h"

using namespace Zantor;
using namespace viewtest;

namespace {

// Records each fill with the origin and clip the context had at that moment.
class StateRecordingContext : public testkit::RecordingGraphicContext {
public:
    // The rectangle is logged in the drawing view's own coordinates, with the origin and clip read
    // at the moment of the call, since they change again once the view has been drawn.
    void FillRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c, const ZTChannel& a) override {
        const SPoint o = GetOrigin();
        calls.push_back("F " + Rect(SRect{l, t, r, b}) + " origin " + std::to_string(o.x) + "," + std::to_string(o.y) +
                        " clip " + Rect(GetClipRect()));
        (void)c;
        (void)a;
    }
};

// Fills its update rectangle and remembers the flags it was drawn with; may throw instead.
class PaintingView : public ZTView {
public:
    bool fail = false;
    // Stays at -1 until the view is drawn, which no flags used here can be mistaken for.
    int32_t flags = -1;
    int draws = 0;
    uint32_t Draw(ZTEvent& event) override {
        // Counted and the flags stored before the possible throw, so a failed draw still leaves
        // its trace.
        ++draws;
        const ZTDrawEventParameter p(event);
        flags = p.GetDrawFlags();
        if (fail) throw std::runtime_error("cannot draw");
        const SRect u = p.GetUpdateRect();
        // The update rectangle is filled exactly as received, so the recorded numbers show what
        // the parent handed down.
        p.GetGraphicContext()->FillRect(u.left, u.top, u.right, u.bottom, ZTRGBColor(), ZTChannel());
        // The base operation comes after the fill, which puts a view's own call ahead of those of
        // its children in the record.
        return ZTView::Draw(event);
    }
};

// A derived view is constructed directly, so its creation has to be completed by hand before it is
// used.
std::shared_ptr<PaintingView> MakePainting(uint32_t id, const SRect& frame) {
    auto view = std::make_shared<PaintingView>();
    ZTView::CompleteCreation(view);
    view->SetIdentifier(id);
    view->SetFrame(frame);
    return view;
}

// The caller gives the update in the coordinates of the view the event is dispatched to. WriteTo
// carries the values and the draw kind into the otherwise empty event.
ZTEvent DrawEventFor(const std::shared_ptr<ZTGraphicContext>& context, const SRect& update, int32_t flags = 0) {
    ZTDrawEventParameter p(DrawEvent);
    p.SetGraphicContext(context);
    p.SetUpdateRect(update);
    p.SetDrawFlags(flags);
    ZTEvent event;
    p.WriteTo(event);
    return event;
}

} // namespace

TEST_F(ViewTest, AChildDrawsItsShareOfTheUpdateWithItsOriginAndClip) {
    auto parent = MakeView(1, SRect{0, 0, 100, 100});
    auto child = MakePainting(2, SRect{10, 10, 50, 30});
    parent->AddSubview(child);
    auto context = std::make_shared<StateRecordingContext>();
    context->SetClipRect(SRect{0, 0, 100, 100});
    ZTEvent event = DrawEventFor(context, SRect{0, 0, 20, 20});
    parent->DispatchEvent(event);
    // The update 0,0,20,20 meets the frame 10,10,50,30 in 10,10,20,20. Less the child's corner at
    // 10,10 that is 0,0,10,10, and the clip comes out the same way.
    EXPECT_EQ(context->calls, std::vector<std::string>{"F (0,0,10,10) origin 10,10 clip (0,0,10,10)"});
    // The parent must put origin and clip back after the child, or the next drawing would be
    // shifted and cut.
    EXPECT_EQ(context->GetOrigin(), (SPoint{0, 0}));
    EXPECT_EQ(context->GetClipRect(), (SRect{0, 0, 100, 100}));
}

TEST_F(ViewTest, NestedChildrenGetTheClipOfEveryAncestor) {
    auto root = MakeView(1, SRect{0, 0, 200, 200});
    auto a = MakePainting(2, SRect{20, 30, 120, 130});
    auto b = MakePainting(3, SRect{-10, 50, 60, 90});
    root->AddSubview(a);
    a->AddSubview(b);
    auto context = std::make_shared<StateRecordingContext>();
    context->SetOrigin(SPoint{5, 5});
    context->SetClipRect(SRect{0, 0, 100, 100});
    ZTEvent event = DrawEventFor(context, SRect{0, 0, 200, 200});
    root->DispatchEvent(event);
    // Origins add up: 5+20, 5+30 gives 25,35, then 25-10, 35+50 gives 15,85. The context's clip
    // meets the first frame in 20,30,100,100, locally 0,0,80,70; that meets the second frame in
    // 0,50,60,70, locally 10,0,70,20. The update is cut by the frames alone, so the second fill is
    // 10,0,70,40, taller than its clip.
    EXPECT_EQ(context->calls, (std::vector<std::string>{
                                  "F (0,0,100,100) origin 25,35 clip (0,0,80,70)",
                                  "F (10,0,70,40) origin 15,85 clip (10,0,70,20)",
                              }));
    EXPECT_EQ(context->GetOrigin(), (SPoint{5, 5}));
    EXPECT_EQ(context->GetClipRect(), (SRect{0, 0, 100, 100}));
}

TEST_F(ViewTest, HiddenChildrenBoardHostsAndChildrenOutsideTheUpdateAreNotDrawn) {
    auto root = TestRootView::Create(1);
    root->SetFrame(SRect{0, 0, 100, 100});
    auto hidden = MakePainting(2, SRect{0, 0, 10, 10});
    auto board = MakePainting(3, SRect{0, 0, 10, 10});
    auto outside = MakePainting(4, SRect{50, 50, 60, 60});
    auto drawn = MakePainting(5, SRect{0, 0, 10, 10});
    for (auto v : {hidden, board, outside, drawn}) root->AddSubview(v);
    hidden->SetVisible(false);
    // The root is attached before the board id is set, and the assertion below makes sure that the
    // view really got a window of its own.
    root->Attach();
    board->SetBoardId(3);
    ASSERT_NE(board->GetBoardWindow(), nullptr);
    auto context = std::make_shared<StateRecordingContext>();
    context->SetClipRect(SRect{0, 0, 100, 100});
    // The hidden view and the board host overlap this update, so only their state can keep them
    // from being drawn. The view at 50,50 is left out by position.
    ZTEvent event = DrawEventFor(context, SRect{0, 0, 40, 40});
    root->DispatchEvent(event);
    EXPECT_EQ(hidden->draws, 0);
    EXPECT_EQ(board->draws, 0);
    EXPECT_EQ(outside->draws, 0);
    EXPECT_EQ(drawn->draws, 1);
}

TEST_F(ViewTest, AChildThatThrowsStopsNeitherItsSiblingsNorTheContextsState) {
    auto root = MakeView(1, SRect{0, 0, 100, 100});
    auto first = MakePainting(2, SRect{0, 0, 10, 10});
    auto second = MakePainting(3, SRect{20, 0, 30, 10});
    root->AddSubview(first);
    root->AddSubview(second);
    // The failing view was added first, so its sibling's draw shows that the loop over the
    // children went on.
    first->fail = true;
    auto context = std::make_shared<StateRecordingContext>();
    context->SetOrigin(SPoint{3, 4});
    context->SetClipRect(SRect{0, 0, 90, 90});
    ZTEvent event = DrawEventFor(context, SRect{0, 0, 100, 100});
    // The child's exception is held back inside the parent's drawing and does not reach whoever
    // dispatched the event.
    EXPECT_NO_THROW(root->DispatchEvent(event));
    EXPECT_EQ(second->draws, 1);
    EXPECT_EQ(context->GetOrigin(), (SPoint{3, 4}));
    EXPECT_EQ(context->GetClipRect(), (SRect{0, 0, 90, 90}));
}

TEST_F(ViewTest, OnlyTheFocusViewIsDrawnAsFocusedAndOnlyWhenTheWindowShowsFocus) {
    auto root = TestRootView::Create(1);
    root->SetFrame(SRect{0, 0, 100, 100});
    auto a = MakePainting(2, SRect{0, 0, 10, 10});
    auto b = MakePainting(3, SRect{10, 0, 20, 10});
    root->AddSubview(a);
    root->AddSubview(b);
    root->focus = b.get();
    auto context = std::make_shared<StateRecordingContext>();
    context->SetClipRect(SRect{0, 0, 100, 100});
    // Flag 0x100 says that the window shows focus. With it the focus view gets bit 2 added, 0x101
    // becoming 0x103, while its sibling receives the flags unchanged.
    ZTEvent event = DrawEventFor(context, SRect{0, 0, 100, 100}, 0x100 | 1);
    root->DispatchEvent(event);
    EXPECT_EQ(a->flags, 0x101);
    EXPECT_EQ(b->flags, 0x103);
    // Without 0x100 the focus view gets the plain 1, although it still has the focus.
    ZTEvent plain = DrawEventFor(context, SRect{0, 0, 100, 100}, 1);
    root->DispatchEvent(plain);
    EXPECT_EQ(b->flags, 1);
}

TEST_F(ViewTest, InvalidationIsClippedToWhatIsVisibleAndGivenInWindowCoordinates) {
    auto root = TestRootView::Create(1);
    root->SetFrame(SRect{0, 0, 100, 100});
    auto panel = MakeView(2, SRect{10, 10, 60, 60});
    auto child = MakeView(3, SRect{40, 40, 80, 80});
    root->AddSubview(panel);
    panel->AddSubview(child);
    // Building the tree may itself have caused redraws, which must not count.
    root->Clear();
    child->Invalidate();
    // The panel is 50 wide and high, so of the child's 40,40,80,80 only 40,40,50,50 shows. Moved
    // by the panel's corner at 10,10 that is 50,50,60,60.
    EXPECT_EQ(root->invalidated, std::vector<SRect>{(SRect{50, 50, 60, 60})});
    root->Clear();
    // In the panel this is 70,70,80,80, beyond its edge at 50, so nothing is left to redraw.
    child->InvalidateRect(SRect{30, 30, 40, 40});
    EXPECT_TRUE(root->invalidated.empty()) << "outside the visible part";
    panel->SetVisible(false);
    // Cleared after the hiding, because hiding the panel redraws its own area.
    root->Clear();
    child->Invalidate();
    EXPECT_TRUE(root->invalidated.empty()) << "inside a hidden parent";
    // A null view is accepted and simply ignored.
    InvalidateView(nullptr);
}

TEST_F(ViewTest, HidingTheFocusViewRedrawsItsAreaThenTellsThenMovesTheFocus) {
    auto root = TestRootView::Create(1);
    root->SetFrame(SRect{0, 0, 100, 100});
    auto view = MakeView(2, SRect{5, 5, 25, 25});
    root->AddSubview(view);
    root->focus = view.get();
    root->Clear();
    std::vector<std::string> order;
    view->GetEventSender().ConnectKind(
        [&](ZTEvent&) -> uint32_t {
            // Takes the counts at the moment of the event, which turns the order of the steps into
            // something comparable: one redraw already recorded, the focus not yet validated.
            order.push_back("changed after " + std::to_string(root->invalidated.size()) + " redraws, " +
                            std::to_string(root->calls.size()) + " calls");
            return 0;
        },
        VisibilityChangedEvent);
    view->SetVisible(false);
    EXPECT_EQ(root->invalidated, std::vector<SRect>{(SRect{5, 5, 25, 25})});
    EXPECT_EQ(order, std::vector<std::string>{"changed after 1 redraws, 0 calls"});
    EXPECT_EQ(root->calls, std::vector<std::string>{"ValidateFocus"});
    view->SetVisible(false);
    EXPECT_EQ(order.size(), 1u) << "no event for an unchanged flag";
    root->Clear();
    view->SetVisible(true);
    EXPECT_EQ(root->invalidated, std::vector<SRect>{(SRect{5, 5, 25, 25})});
    // Showing a view redraws it but leaves the focus alone.
    EXPECT_TRUE(root->calls.empty());
}

TEST_F(ViewTest, EnablingChangesAreAnnouncedOnceAndDisablingValidatesTheFocus) {
    auto root = TestRootView::Create(1);
    root->SetFrame(SRect{0, 0, 100, 100});
    auto view = MakeView(2, SRect{5, 5, 25, 25});
    root->AddSubview(view);
    root->Clear();
    int changes = 0;
    view->GetEventSender().ConnectKind(
        [&](ZTEvent&) -> uint32_t {
            ++changes;
            return 0;
        },
        EnabledChangedEvent);
    // The view is already enabled, so setting the same value neither sends an event nor redraws.
    view->SetEnabled(true);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(root->invalidated.empty());
    view->SetEnabled(false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(root->invalidated.size(), 1u);
    EXPECT_EQ(root->calls, std::vector<std::string>{"ValidateFocus"});
    EXPECT_FALSE(view->IsEffectivelyEnabled());
    EXPECT_FALSE(view->IsInputEnabled());
    view->SetEnabled(true);
    EXPECT_TRUE(view->IsInputEnabled());
    // The view's own flag is still set here; input also depends on the window's answer.
    root->inputEnabled = false;
    EXPECT_FALSE(view->IsInputEnabled()) << "the window decides";
    // A disabled ancestor is enough to disable the view in effect.
    root->SetEnabled(false);
    EXPECT_FALSE(view->IsEffectivelyEnabled());
}

TEST_F(ViewTest, HitTestsRespectTheEdgesTheAcceptanceWordAndTheHandlersAnswer) {
    auto view = MakeView(1, SRect{0, 0, 10, 10});
    // Starts at -1 so that the 0 of a plain hit is seen to be written.
    int32_t code = -1;
    EXPECT_TRUE(view->HitTest(code, SPoint{0, 0}));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(view->HitTest(code, SPoint{9, 9}));
    // The right and bottom edges are outside: in a view of 10 by 10, coordinate 9 hits and 10
    // misses.
    EXPECT_FALSE(view->HitTest(code, SPoint{10, 5}));
    EXPECT_FALSE(view->HitTest(code, SPoint{5, 10}));
    EXPECT_FALSE(view->HitTest(code, SPoint{-1, 5}));
    view->GetEventSender().ConnectKind(
        [](ZTEvent& e) -> uint32_t {
            ZTHitTestEventParameter hit(e);
            if (hit.GetPoint().x < 5) {
                // The handler can turn a point inside the view into a miss, or name a part, whose
                // number then becomes the code.
                hit.SetHit(0);
            } else {
                hit.SetHitPart(17);
            }
            hit.WriteTo(e);
            return 1;
        },
        HitTestEvent);
    EXPECT_FALSE(view->HitTest(code, SPoint{2, 2}));
    EXPECT_TRUE(view->HitTest(code, SPoint{7, 2}));
    EXPECT_EQ(code, 17);
    // A zero acceptance word outweighs the handler, which would take this point as part 17. The
    // code is also reset to 0 instead of keeping the old 17.
    view->SetMouseAcceptance(0);
    EXPECT_FALSE(view->HitTest(code, SPoint{7, 2}));
    EXPECT_EQ(code, 0);
}

TEST_F(ViewTest, FindViewAtPrefersTheTopmostChildThatIsHit) {
    auto root = MakeView(1, SRect{0, 0, 100, 100});
    auto lower = MakeView(2, SRect{0, 0, 50, 50});
    auto upper = MakeView(3, SRect{20, 20, 70, 70});
    auto inner = MakeView(4, SRect{5, 5, 10, 10});
    root->AddSubview(lower);
    root->AddSubview(upper);
    upper->AddSubview(inner);
    // In the upper view this is 10,10, just past the exclusive edge of the inner one, so the upper
    // view itself is found. It also covers the lower view here because it was added later.
    EXPECT_EQ(root->FindViewAt(SPoint{30, 30}), upper);
    // Less the upper view's corner, 26,27 becomes 6,7, inside the inner frame 5,5,10,10.
    EXPECT_EQ(root->FindViewAt(SPoint{26, 27}), inner);
    EXPECT_EQ(root->FindViewAt(SPoint{10, 10}), lower);
    EXPECT_EQ(root->FindViewAt(SPoint{90, 90}), root);
    EXPECT_EQ(root->FindViewAt(SPoint{100, 90}), nullptr);
    // With its children closed to hits, the view answers for their area itself.
    upper->SetChildrenHit(false);
    EXPECT_EQ(root->FindViewAt(SPoint{26, 27}), upper);
    upper->SetMouseAcceptance(0);
    EXPECT_EQ(root->FindViewAt(SPoint{30, 30}), lower) << "a transparent view lets the lower one be hit";
    lower->SetVisible(false);
    EXPECT_EQ(root->FindViewAt(SPoint{30, 30}), root);
}

TEST_F(ViewTest, AViewOutsideItsParentHasNothingVisible) {
    auto root = MakeView(1, SRect{0, 0, 100, 100});
    auto panel = MakeView(2, SRect{10, 10, 50, 50});
    auto child = MakeView(3, SRect{45, 0, 90, 20});
    root->AddSubview(panel);
    panel->AddSubview(child);
    SRect visible;
    child->GetVisibleRect(visible);
    // The child begins at 45 but the panel is 40 wide, and the empty result is all zeros rather
    // than a rectangle turned inside out.
    EXPECT_EQ(visible, (SRect{0, 0, 0, 0}));
    child->SetFrame(SRect{30, -5, 60, 20});
    child->GetVisibleRect(visible);
    // The panel shows 30,0,40,20 of the child. Taking off the child's corner at 30,-5 gives
    // 0,5,10,25 in its own coordinates.
    EXPECT_EQ(visible, (SRect{0, 5, 10, 25}));
    panel->SetVisible(false);
    child->GetVisibleRect(visible);
    EXPECT_EQ(visible, (SRect{0, 0, 0, 0}));
    // Constructed without completing its creation; the question must still be answered, with
    // false.
    std::shared_ptr<ZTView> unowned(new ZTView);
    EXPECT_FALSE(unowned->IsEffectivelyVisible());
}
