// What a view asks of its root: tooltips, cursor, focus and capture, timers, board windows, the caption
// area, the input method and window queries; the acceptance words and the searches built on them.
#include <gtest/gtest.h>

#include "framework/app/ZTCursor.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTHitTestEventParameter.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTHotKeyEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTThread.h"
#include "framework/app/ZTToolTipEventParameter.h"
#include "framework/foundation/ZTException.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace viewtest;

namespace {

// A root of 100 x 100 with one child A at (10, 10, 60, 60), attached.
struct Tree {
    // Root and child carry identifiers 1 and 2, the numbers that name them in the recorded calls.
    std::shared_ptr<TestRootView> root = TestRootView::Create(1);
    std::shared_ptr<ZTView> a = MakeView(2, SRect{10, 10, 60, 60});
    // The frames are set before the attach, and the calls recorded up to then are dropped at the
    // end, so a test sees only what it causes itself.
    Tree() {
        root->SetFrame(SRect{0, 0, 100, 100});
        root->AddSubview(a);
        root->Attach();
        root->Clear();
    }
};

// Asks the way a tooltip window would: the key goes into a request event, the view's handlers run
// on it, and the text is read back out of the same event. Key 0 asks for the text of the whole
// view; a key the view doesn't know leaves the text empty.
ZTString Answer(ZTView& view, uint64_t key) {
    ZTToolTipEventParameter query(ToolTipRequestEvent);
    query.SetToolId(key);
    ZTEvent event;
    query.WriteTo(event);
    view.DispatchEvent(event);
    ZTString text;
    ZTToolTipEventParameter(event).GetText(text);
    return text;
}

// The application's message window for events a view posts to itself.
LRESULT CALLBACK PostedWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ZTAPPLICATIONEVENT) {
        // wParam carries the pool's number for the event, not a pointer. The event is taken out of
        // the pool here, and nothing runs when the pool has none under that number.
        if (auto event = TakeEvent(uint32_t(wParam))) InvokePostedHandler(*event);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

TEST_F(ViewTest, TheWholeViewTooltipRegistersWhileAttachedAndFollowsTheFrame) {
    Tree t;
    t.a->SetToolTipText(ZTString("hello"));
    // The recorded words are the view, 1 for the whole view or 0 for a rectangle, the key, and the
    // visible part in the view's own coordinates.
    EXPECT_EQ(t.root->calls, std::vector<std::string>{"AddToolTip 2 1 0 (0,0,50,50)"});
    EXPECT_EQ(Answer(*t.a, 0).GetView(), u"hello");
    t.root->Clear();
    // The frame now reaches past the 100 x 100 root: from 70 only 30 units are left each way, so
    // the region shrinks to (0,0,30,30). The region is added again under the same key, with no
    // removal in between.
    t.a->SetFrame(SRect{70, 70, 120, 120});
    EXPECT_EQ(t.root->calls, std::vector<std::string>{"AddToolTip 2 1 0 (0,0,30,30)"});
    t.root->Clear();
    t.a->SetFrame(SRect{200, 200, 250, 250});
    EXPECT_EQ(t.root->calls, std::vector<std::string>{"RemoveToolTip 2 1 0"}) << "nothing visible: the region goes";
    t.root->Clear();
    // Clearing the text asks for the removal again, although the region already went when the view
    // left the visible area. Only the next clearing, with nothing registered, stays silent.
    t.a->SetToolTipText(ZTString());
    EXPECT_EQ(t.root->calls, std::vector<std::string>{"RemoveToolTip 2 1 0"});
    EXPECT_FALSE(t.a->IsToolTipRegistered());
    t.root->Clear();
    t.a->SetToolTipText(ZTString());
    EXPECT_TRUE(t.root->calls.empty());
}

TEST_F(ViewTest, ARefusedRegionLeavesTheRegistrationAsItWas) {
    Tree t;
    // The root still records the request but answers false, and that answer has to come back
    // through both ways of registering.
    t.root->acceptToolTips = false;
    EXPECT_FALSE(t.a->RegisterToolTip());
    EXPECT_FALSE(t.a->IsToolTipRegistered());
    EXPECT_FALSE(t.a->SetToolTipRect(3, SRect{0, 0, 5, 5}, ZTString("x")));
    t.root->acceptToolTips = true;
    // The same key and rectangle pass once the root accepts, so the earlier refusal left nothing
    // behind that blocks a retry.
    EXPECT_TRUE(t.a->SetToolTipRect(3, SRect{0, 0, 5, 5}, ZTString("x")));
}

TEST_F(ViewTest, TooltipRectanglesAreKeptByKeyWithTheirVisiblePart) {
    Tree t;
    // Key 0 is refused for rectangles; it is the key under which the whole view's text is
    // registered.
    EXPECT_FALSE(t.a->SetToolTipRect(0, SRect{0, 0, 5, 5}, ZTString("zero")));
    // The rectangle reaches past the 50 x 50 view, so only (40,40,50,50) is registered.
    EXPECT_TRUE(t.a->SetToolTipRect(4, SRect{40, 40, 80, 80}, ZTString("corner")));
    EXPECT_EQ(t.root->calls, std::vector<std::string>{"AddToolTip 2 0 4 (40,40,50,50)"});
    EXPECT_EQ(Answer(*t.a, 4).GetView(), u"corner");
    EXPECT_EQ(Answer(*t.a, 5).GetLength(), 0);
    t.root->Clear();
    // The view grows to 70 x 70 and the visible part grows with it to (40,40,70,70). That works
    // only because the full rectangle up to 80 is kept, not the part clipped at the time it was
    // set.
    t.a->SetFrame(SRect{10, 10, 80, 80});
    SRect part;
    ASSERT_TRUE(t.a->GetToolTipRectVisiblePart(4, part));
    EXPECT_EQ(part, (SRect{40, 40, 70, 70}));
    EXPECT_EQ(t.root->calls, std::vector<std::string>{"AddToolTip 2 0 4 (40,40,70,70)"});
    t.root->Clear();
    EXPECT_TRUE(t.a->SetToolTipRect(4, SRect{0, 0, 5, 5}, ZTString()));
    EXPECT_EQ(t.root->calls, std::vector<std::string>{"RemoveToolTip 2 0 4"}) << "an empty text removes the key";
    EXPECT_FALSE(t.a->GetToolTipRectVisiblePart(4, part));
    t.a->SetToolTipRect(6, SRect{0, 0, 5, 5}, ZTString("x"));
    t.a->SetToolTipRect(7, SRect{0, 0, 5, 5}, ZTString("y"));
    t.root->Clear();
    t.a->SetVisible(false);
    t.a->SetToolTipRect(7, SRect{0, 0, 5, 5}, ZTString("z"));
    // Hiding registers the kept parts again; a rectangle set while hidden is removed instead of stored.
    EXPECT_EQ(t.root->calls, (std::vector<std::string>{"ValidateFocus", "AddToolTip 2 0 6 (0,0,5,5)",
                                                       "AddToolTip 2 0 7 (0,0,5,5)", "RemoveToolTip 2 0 7"}));
    t.root->Clear();
    // Only key 6 is still kept, as key 7 was dropped while the view was hidden, so one removal is
    // expected.
    t.a->ClearToolTipRects();
    EXPECT_EQ(t.root->calls, std::vector<std::string>{"RemoveToolTip 2 0 6"});
    // The key is already gone; the call merely has to return, and nothing is checked after it.
    t.a->RemoveToolTipRect(6);
}

TEST_F(ViewTest, AnExplicitTooltipWinsOverTheAutomaticOneUntilItIsCleared) {
    // Switching the automatic tooltip posts an event to the view itself, so this test needs the
    // event pool and a message window that takes posted events and runs their handlers.
    Zantor::CreateEventPool();
    WNDCLASSW wc{};
    wc.lpfnWndProc = PostedWindowProc;
    wc.lpszClassName = u"ViewServicesPostWindow";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, u"ViewServicesPostWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetApplicationMessageWindow(window);
    // Empties this thread's message queue and returns how many messages it dispatched. The count
    // lets the test tell a posted change from one that posted nothing.
    auto deliver = [] {
        int n = 0;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
            ++n;
        }
        return n;
    };

    Tree t;
    t.a->SetAutoToolTipText(ZTString("auto"));
    EXPECT_TRUE(t.root->calls.empty()) << "not on yet";
    // Switching on only posts the change; the region appears once the message has been dispatched.
    // A check of the root's calls without deliver() in between would still see nothing.
    t.a->SetAutoToolTipEnabled(true);
    EXPECT_TRUE(t.root->calls.empty()) << "applied later, on the UI thread";
    EXPECT_EQ(deliver(), 1);
    EXPECT_EQ(t.root->calls, std::vector<std::string>{"AddToolTip 2 1 0 (0,0,50,50)"});
    EXPECT_EQ(Answer(*t.a, 0).GetView(), u"auto");

    t.a->SetToolTipText(ZTString("explicit"));
    // While an explicit text is set, a new automatic text must not replace it.
    t.a->SetAutoToolTipText(ZTString("auto 2"));
    EXPECT_EQ(Answer(*t.a, 0).GetView(), u"explicit");
    // With the explicit text cleared, the next automatic text shows at once, with no message to
    // deliver, because the switch is still on.
    t.a->SetToolTipText(ZTString());
    t.a->SetAutoToolTipText(ZTString("auto 3"));
    EXPECT_EQ(Answer(*t.a, 0).GetView(), u"auto 3");
    t.a->SetAutoToolTipEnabled(true);
    EXPECT_EQ(deliver(), 0) << "an unchanged switch posts nothing";
    t.root->Clear();
    t.a->SetAutoToolTipEnabled(false);
    EXPECT_EQ(deliver(), 1);
    EXPECT_EQ(t.root->calls, std::vector<std::string>{"RemoveToolTip 2 1 0"});

    // The window is withdrawn as the target for posted events before it is destroyed, and its
    // class can be unregistered only when no window of it is left.
    SetApplicationMessageWindow(nullptr);
    DestroyWindow(window);
    UnregisterClassW(u"ViewServicesPostWindow", nullptr);
    Zantor::DestroyEventPool();
}

TEST_F(ViewTest, TheCursorIsTheViewsOwnWhileItTakesInput) {
    Tree t;
    auto cursor = std::make_shared<ZTCursor>(0);
    t.a->SetCursor(cursor);
    EXPECT_EQ(t.root->calls, std::vector<std::string>{"RefreshCursor 2"});
    EXPECT_EQ(t.a->GetCursor(), cursor);
    // The point (5, 5) lies outside A, which starts at (10, 10), so the root answers for itself.
    EXPECT_EQ(t.root->GetCursorAt(SPoint{5, 5}), nullptr) << "the root has no cursor of its own";
    t.a->SetMouseAcceptance(3);
    EXPECT_EQ(t.a->GetCursorAt(SPoint{1, 1}), cursor);
    // A disabled view no longer gives its own cursor but goes for the default one. No cursor table
    // is set up here, so that path shows itself by an exception of code 1.
    t.a->SetEnabled(false);
    try {
        t.a->GetCursor();
        FAIL() << "a disabled view asks for the default cursor";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1) << "there is no cursor table";
    }
}

TEST_F(ViewTest, FocusAndCaptureAreAskedOfTheRoot) {
    Tree t;
    // The refusal comes from the view's own acceptance before the root is asked: the list checked
    // below holds a single SetFocus, the one after the acceptance was set.
    EXPECT_FALSE(t.a->TakeFocus()) << "accepts no focus";
    t.a->SetFocusAcceptance(1);
    EXPECT_TRUE(t.a->TakeFocus());
    EXPECT_TRUE(t.a->IsFocusView());
    EXPECT_EQ(t.root->GetFocusView(), t.a);
    EXPECT_EQ(t.a->GetFocusView(), t.a);
    // GetFocusView answers only for a view's own subtree. A sibling of the focus view gets null
    // although the root does have a focus view.
    auto other = MakeView(3);
    t.root->AddSubview(other);
    EXPECT_EQ(other->GetFocusView(), nullptr) << "the focus is not inside it";
    EXPECT_TRUE(t.a->SetMouseCapture());
    t.a->ReleaseMouseCapture();
    EXPECT_EQ(t.root->calls, (std::vector<std::string>{"SetFocus 2", "SetCapture 2", "ReleaseCapture 2"}));
    // This view is in no tree, so there is no root to ask, and both requests must answer false
    // instead of failing.
    std::shared_ptr<ZTView> unowned(new ZTView);
    EXPECT_FALSE(unowned->SetFocus());
    EXPECT_FALSE(unowned->SetMouseCapture());
}

TEST_F(ViewTest, AcceptanceWordsAnswerByKind) {
    auto view = MakeView(1);
    // Kinds don't map to bits one to one. Bit 6 is enough for kind 8 but not for kind 7, while bit
    // 2, tried next, is enough for kinds 3 and 7 and no other from 1 to 9.
    view->SetFocusAcceptance(0x40);
    EXPECT_FALSE(view->AcceptsFocus(7)) << "bit 6 alone does not count for kind 7";
    EXPECT_TRUE(view->AcceptsFocus(8));
    view->SetFocusAcceptance(0x04);
    for (int kind = 1; kind <= 9; ++kind) EXPECT_EQ(view->AcceptsFocus(kind), kind == 3 || kind == 7) << kind;
    view->SetGestureAcceptance(0x02);
    EXPECT_TRUE(view->AcceptsGesture(1, 1));
    EXPECT_FALSE(view->AcceptsGesture(1, 2)) << "only pointer kind 1";
    // For gestures the family number is the bit number: 0x02 took family 1 above, and 0x10, which
    // is bit 4, takes family 4 alone.
    view->SetGestureAcceptance(0x10);
    for (int family = 1; family <= 6; ++family) EXPECT_EQ(view->AcceptsGesture(family, 1), family == 4) << family;
    // Even with the three low bits set, kinds 0 and 4 are refused as out of range, and kind 3
    // counts only for pointer kind 1.
    view->SetMouseAcceptance(7);
    EXPECT_TRUE(view->AcceptsMouseInput(3, 1));
    EXPECT_FALSE(view->AcceptsMouseInput(3, 2));
    EXPECT_FALSE(view->AcceptsMouseInput(0, 1));
    EXPECT_FALSE(view->AcceptsMouseInput(4, 1));
    EXPECT_TRUE(ViewAcceptsFocus(MakeView(2), 0) == false);
    // The free function may be given an empty view and then answers false, so a caller need not
    // test for null first.
    EXPECT_FALSE(ViewAcceptsFocus(nullptr, 1));
}

TEST_F(ViewTest, WheelEventsClimbToAnAcceptingAncestorButButtonsDoNot) {
    auto root = MakeView(1);
    auto panel = MakeView(2);
    auto leaf = MakeView(3);
    root->AddSubview(panel);
    panel->AddSubview(leaf);
    panel->SetMouseAcceptance(7);
    leaf->SetMouseAcceptance(1);
    // The leaf doesn't take kind 3, the wheel, so the search goes on to its parent, which does.
    EXPECT_EQ(FindMouseTarget(leaf, 3, 1), panel);
    // The panel would take kind 2 as well, but this kind is tried on the leaf alone, so the result
    // is null and not the panel.
    EXPECT_EQ(FindMouseTarget(leaf, 2, 1), nullptr);
    EXPECT_EQ(FindMouseTarget(leaf, 1, 1), leaf);
    // With the panel disabled the search finds nobody, since the root above it takes no wheel
    // input either.
    panel->SetEnabled(false);
    EXPECT_EQ(FindMouseTarget(leaf, 3, 1), nullptr) << "disabled views take nothing";
    panel->SetEnabled(true);
    // 0x04 is the bit of family 2. Gestures climb too, here over two views that don't accept them.
    root->SetGestureAcceptance(0x04);
    EXPECT_EQ(FindGestureTarget(leaf, 2, 1), root);
    EXPECT_EQ(FindGestureTarget(leaf, 3, 1), nullptr);
}

TEST_F(ViewTest, DropTargetsAreOfferedACopyInTheirOwnCoordinates) {
    auto root = MakeView(1, SRect{0, 0, 100, 100});
    auto panel = MakeView(2, SRect{10, 20, 90, 90});
    auto leaf = MakeView(3, SRect{5, 5, 30, 30});
    root->AddSubview(panel);
    panel->AddSubview(leaf);
    leaf->SetDropAcceptance(1);  // only drags of this process
    panel->SetDropAcceptance(2);
    SPointD offered{-1, -1};
    uint32_t offeredKind = 0;
    // The handler plays a willing target: it sees the effect reset to 0, sets 1 and must write the
    // parameter back into the event, as the parameter object is only a copy of its values.
    // Returning 1 marks the event as handled.
    panel->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        ZTDropTargetEventParameter p(e);
        offeredKind = e.GetKind();
        offered = p.GetViewLocation();
        EXPECT_EQ(p.GetEffect(), 0);
        p.SetEffect(1);
        p.WriteTo(e);
        return 1;
    });
    ZTDropTargetEventParameter drag(DragOverEvent);
    // The panel starts at (10, 20) in the window, so (20.5, 30) reaches it as (10.5, 10).
    drag.SetWindowLocation(SPointD{20.5, 30});
    // 5 differs both from the 0 the handler is offered and from the 1 it answers, so a change
    // leaking into the caller's event would show.
    drag.SetEffect(5);
    ZTEvent event;
    drag.WriteTo(event);
    // The leaf is passed over because this event isn't marked as a drag of this process. The panel
    // is then asked with an event of the search kind, not with the drag event itself.
    EXPECT_EQ(FindDropTarget(leaf, event), panel);
    EXPECT_EQ(offered, (SPointD{10.5, 10}));
    EXPECT_EQ(offeredKind, DropTargetSearchEvent.Get());
    EXPECT_EQ(ZTDropTargetEventParameter(event).GetEffect(), 5) << "the event passed in is unchanged";
    EXPECT_EQ(event.GetKind(), DragOverEvent.Get());
    // An event that is no drag event finds no target at all.
    EXPECT_EQ(FindDropTarget(leaf, ZTEvent(HitTestEvent)), nullptr);
}

TEST_F(ViewTest, FocusListsComeFromTheSubtreeUnlessAHandlerAnswers) {
    auto root = MakeView(1);
    auto a = MakeView(2);
    auto b = MakeView(3);
    auto b1 = MakeView(4);
    root->AddSubview(a);
    root->AddSubview(b);
    b->AddSubview(b1);
    a->SetFocusAcceptance(1);
    b1->SetFocusAcceptance(1);
    auto ids = [](const ZTViewList& list) {
        std::vector<uint32_t> out;
        for (const auto& v : list) out.push_back(v->GetIdentifier());
        return out;
    };
    ZTViewList list;
    // Parents come before their children and siblings in the order they were added. Each
    // collecting call replaces the list's content, so the same list can be used again without
    // clearing it.
    root->CollectFocusCandidates(list);
    EXPECT_EQ(ids(list), (std::vector<uint32_t>{2, 4}));
    root->CollectAccessKeyCandidates(list);
    EXPECT_EQ(ids(list), (std::vector<uint32_t>{2, 4}));
    EXPECT_FALSE(root->FindFocusTarget(list)) << "only handlers contribute";

    // Once b answers with itself, its answer stands for its whole subtree: view 4 drops out of
    // both lists although it still accepts focus, and view 3 takes its place without accepting
    // any.
    b->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        // A general handler sees other kinds of event as well; those are left unanswered with 0.
        if (!ZTHotKeyEventParameter::IsHotKeyEvent(e.GetKind())) return 0;
        ZTHotKeyEventParameter p(e);
        p.SetViews(ZTViewList{b});
        p.WriteTo(e);
        return 1;
    });
    root->CollectFocusCandidates(list);
    EXPECT_EQ(ids(list), (std::vector<uint32_t>{2, 3}));
    root->CollectAccessKeyCandidates(list);
    EXPECT_EQ(ids(list), (std::vector<uint32_t>{2, 3}));
    // The list is emptied by hand here, so that what it holds afterwards is only what
    // FindFocusTarget put in.
    list.clear();
    EXPECT_TRUE(root->FindFocusTarget(list));
    EXPECT_EQ(ids(list), std::vector<uint32_t>{3});
}

TEST_F(ViewTest, TheFocusViewStaysInTheTabListEvenWhenItNoLongerAcceptsFocus) {
    auto root = TestRootView::Create(1);
    auto a = MakeView(2);
    root->AddSubview(a);
    // The focus is put straight into the root, because a view without focus acceptance could not
    // take it by itself.
    root->focus = a.get();
    ZTViewList list;
    root->CollectFocusCandidates(list);
    EXPECT_EQ(list, ZTViewList{a});
    // The exception for the focus view holds for the tab list only; the access key list comes out
    // empty.
    root->CollectAccessKeyCandidates(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(ViewTest, TimersWaitForTheAttachAndARefusedTimerIsNotKept) {
    auto root = TestRootView::Create(1);
    auto a = MakeView(2);
    root->AddSubview(a);
    // Without a root to ask, the timer is kept and the call answers true; the root is asked to
    // start it at the attach.
    EXPECT_TRUE(a->SetTimer(4, ZTTimeSecond(0.1)));
    EXPECT_TRUE(root->calls.empty());
    root->Attach();
    EXPECT_EQ(root->calls, std::vector<std::string>{"StartTimer 2 4"});
    root->Clear();
    root->acceptTimers = false;
    EXPECT_FALSE(a->SetTimer(5, ZTTimeSecond(0.1)));
    EXPECT_FALSE(a->HasTimer(5));
    root->acceptTimers = true;
    // The root refused timer 5, so it was never kept, and killing it must not reach the root. Only
    // timer 4 is stopped.
    a->KillTimer(5);
    a->KillTimer(4);
    EXPECT_EQ(root->calls, (std::vector<std::string>{"StartTimer 2 5", "StopTimer 2 4"}));
    EXPECT_FALSE(a->HasTimer(4));
}

TEST_F(ViewTest, BoardWindowsFollowTheirViewsPlaceVisibilityAndState) {
    Tree t;
    auto host = MakeView(3, SRect{5, 5, 25, 25});
    t.a->AddSubview(host);
    t.root->Clear();
    // The root hands out board handles from 0x100, so the first one prints as 256. Its frame is in
    // window coordinates: A starts at 10 and the host at 5 inside it, which gives 15.
    host->SetBoardId(5);
    EXPECT_EQ(t.root->calls, (std::vector<std::string>{"CreateBoard 5", "BoardFrame 256 (15,15,35,35)",
                                                       "ShowBoard 256 1", "EnableBoard 256 1"}));
    EXPECT_EQ(t.root->FindViewByBoardWindow(host->GetBoardWindow()), host);
    t.root->Clear();
    // Only the parent moves, by 2 to the right, yet the board has to be placed again: 12 + 5 = 17.
    t.a->SetFrame(SRect{12, 10, 62, 60});
    EXPECT_EQ(t.root->calls, std::vector<std::string>{"BoardFrame 256 (17,15,37,35)"}) << "moved with its parent";
    t.root->Clear();
    // Hiding the parent hides the board and also moves it to (-1,-1,0,0). Showing the parent again
    // brings back the former place, (17,15,37,35).
    t.a->SetVisible(false);
    EXPECT_EQ(t.root->calls, (std::vector<std::string>{"ShowBoard 256 0", "BoardFrame 256 (-1,-1,0,0)", "ValidateFocus"}));
    t.root->Clear();
    t.a->SetVisible(true);
    EXPECT_EQ(t.root->calls, (std::vector<std::string>{"ShowBoard 256 1", "BoardFrame 256 (17,15,37,35)"}));
    t.root->Clear();
    t.a->SetEnabled(false);
    EXPECT_EQ(t.root->calls, (std::vector<std::string>{"EnableBoard 256 0", "ValidateFocus"}));
    t.root->Clear();
    ZTString answer("unchanged");
    // The test root answers with the command and a "!" added, so "ping!" shows that both the
    // command and the answer were passed through.
    EXPECT_EQ(host->SendBoardCommand(answer, ZTString("ping")), 1);
    EXPECT_EQ(answer.GetView(), u"ping!");
    host->SetBoardId(0);
    EXPECT_EQ(t.root->calls, (std::vector<std::string>{"TellBoard 256 5", "DestroyBoard 256"}));
    EXPECT_EQ(host->GetBoardWindow(), nullptr);
    // Without a board the command returns 0 and must leave the caller's text as it was.
    ZTString kept("kept");
    EXPECT_EQ(host->SendBoardCommand(kept, ZTString("ping")), 0);
    EXPECT_EQ(kept.GetView(), u"kept");
    t.root->Clear();
    // Kind 2 creates a board even though the id is 0. It gets the next handle, 257, which is the
    // one destroyed on the way back to kind 1.
    host->SetBoardKind(2);
    EXPECT_EQ(t.root->calls.front(), "CreateBoard 0");
    t.root->Clear();
    host->SetBoardKind(1);
    EXPECT_EQ(t.root->calls, std::vector<std::string>{"DestroyBoard 257"});
    t.root->Clear();
    // Setting the kind and id already in force must cause no calls, or boards would be torn down
    // and built again for nothing.
    host->SetBoardKind(1);
    host->SetBoardId(0);
    EXPECT_TRUE(t.root->calls.empty());
}

TEST_F(ViewTest, ABoardHostedBeforeTheAttachIsCreatedThenAndDestroyedOnDetach) {
    auto root = TestRootView::Create(1);
    root->SetFrame(SRect{0, 0, 50, 50});
    auto host = MakeView(2, SRect{0, 0, 10, 10});
    root->AddSubview(host);
    host->SetBoardId(9);
    EXPECT_TRUE(root->calls.empty());
    root->Attach();
    // Only the first call matters here: the board has to exist before it can be placed, shown or
    // enabled.
    EXPECT_EQ(root->calls.front(), "CreateBoard 9");
    root->Clear();
    root->Detach();
    EXPECT_EQ(root->calls, std::vector<std::string>{"DestroyBoard 256"});
}

TEST_F(ViewTest, TheCaptionAreaWaitsForTheAttach) {
    auto root = TestRootView::Create(1);
    root->SetFrame(SRect{0, 0, 100, 100});
    auto bar = MakeView(2, SRect{0, 10, 100, 30});
    root->AddSubview(bar);
    // The area and its excluded part are given in the bar's coordinates. The bar starts at y = 10,
    // so the window receives (0,10,100,30) and (80,10,100,30).
    bar->SetCaptionArea(SRect{0, 0, 100, 20}, {SRect{80, 0, 100, 20}});
    EXPECT_TRUE(root->calls.empty());
    root->Attach();
    EXPECT_EQ(root->calls, std::vector<std::string>{"Caption (0,10,100,30) (80,10,100,30)"});
    root->Clear();
    // The empty rectangle is moved by the bar's origin like any other and arrives as (0,10,0,10),
    // which is still empty.
    bar->ClearCaptionArea();
    EXPECT_EQ(root->calls, std::vector<std::string>{"Caption (0,10,0,10)"}) << "an empty area clears the window's";
    root->Detach();
    auto other = MakeView(3);
    root->AddSubview(other);
    // Cleared while detached, so there is only an empty area waiting when the root attaches again.
    other->ClearCaptionArea();
    root->Clear();
    root->Attach();
    EXPECT_TRUE(root->calls.empty()) << "an empty pending area is not passed on";
}

TEST_F(ViewTest, InputMethodAndWindowQueriesGoToTheRoot) {
    Tree t;
    t.a->NotifyTextInputBegin();
    t.a->NotifyTextInputEnd();
    t.a->OpenInputMethod();
    t.a->CloseInputMethod();
    t.a->RequestInputMethodMode(9);
    t.a->RequestInputMethodConversion(2);
    // ShowWindowOwned is ShowWindowRelative with mode 3, which is how the root records it.
    EXPECT_TRUE(t.a->ShowWindowOwned(nullptr));
    EXPECT_EQ(t.root->calls, (std::vector<std::string>{"BeginTextInput 2", "EndTextInput 2", "SetInputMethodOpen 1",
                                                       "SetInputMethodOpen 0", "SetInputMethodMode 9",
                                                       "SetInputMethodConversion 2", "ShowWindowRelative 3"}));
    t.root->scale = 1.5;
    EXPECT_EQ(t.a->GetScaleFactor(), 1.5);
    // The test root reports 0x8001 for key 42 and 0x8000 for the others, so a view that tested the
    // high bit would take key 41 as pressed too.
    EXPECT_TRUE(t.a->IsKeyPressed(42));
    EXPECT_FALSE(t.a->IsKeyPressed(41)) << "only bit 0 counts";
    EXPECT_TRUE(t.a->IsWindowActive());

    // A view outside a tree answers with neutral values: scale 1.0, and false for the rest.
    auto alone = MakeView(5);
    EXPECT_EQ(alone->GetScaleFactor(), 1.0);
    EXPECT_FALSE(alone->IsKeyPressed(42));
    EXPECT_FALSE(alone->ShowWindowRelative(nullptr, 1));
    EXPECT_FALSE(alone->IsWindowActive());
    // Starts at (0, 0) to show that a failed query overwrites the point with (-1, -1) instead of
    // leaving it alone.
    SPoint p{0, 0};
    EXPECT_FALSE(alone->GetPointerPosition(p));
    EXPECT_EQ(p, (SPoint{-1, -1}));
    SMonitorInfo info;
    try {
        GetViewMonitorRects(info, nullptr);
        FAIL() << "an empty view was accepted";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 2);
    }
}

TEST_F(ViewTest, AScaleChangeReachesEveryViewUnlessAHandlerStopsIt) {
    auto root = MakeView(1);
    auto a = MakeView(2);
    auto a1 = MakeView(3);
    auto b = MakeView(4);
    auto b1 = MakeView(5);
    root->AddSubview(a);
    a->AddSubview(a1);
    root->AddSubview(b);
    b->AddSubview(b1);
    std::vector<std::string> seen;
    // The views are listed in the order the change should reach them, each parent before its
    // children.
    for (auto v : {root, a, a1, b, b1}) {
        const uint32_t id = v->GetIdentifier();
        v->GetEventSender().ConnectKind(
            [&seen, id](ZTEvent& e) -> uint32_t {
                seen.push_back(std::to_string(id) + " at " +
                               std::to_string(ZTBackingPropertyEventParameter(e).GetScale()).substr(0, 3));
                // View 4 answers 1, which ends the way down into its own subtree: view 5 never
                // sees the change.
                return id == 4 ? 1 : 0;
            },
            BackingPropertyChangedEvent);
    }
    ZTBackingPropertyEventParameter change(BackingPropertyChangedEvent);
    change.SetScale(2.0);
    ZTEvent event;
    change.WriteTo(event);
    root->DispatchEvent(event);
    EXPECT_EQ(seen, (std::vector<std::string>{"1 at 2.0", "2 at 2.0", "3 at 2.0", "4 at 2.0"}));
    seen.clear();
    // An event of the update kind must not reach the handlers connected for the change kind.
    ZTBackingPropertyEventParameter update(BackingPropertyUpdateEvent);
    ZTEvent one;
    update.WriteTo(one);
    root->DispatchEvent(one);
    EXPECT_TRUE(seen.empty());
    // Reading a scale from an event of another kind gives the default 1.0.
    EXPECT_EQ(ZTBackingPropertyEventParameter(ZTEvent(HitTestEvent)).GetScale(), 1.0);
}

TEST_F(ViewTest, TheMonitorOfAViewIsTheOneNearestItsBoundsOnTheScreen) {
    // Static, so that the lambda below can write to it without a capture.
    static SRect asked;
    SPlatformServices services;
    services.getMonitorAtRect = [](SMonitorInfo& info, const SRect& rect) {
        asked = rect;
        info.monitor = SRect{0, 0, 1920, 1080};
    };
    SetPlatformServices(services);
    Tree t;
    SMonitorInfo info;
    GetViewMonitorRects(info, t.a);
    // A's frame (10,10,60,60) moved by the test root's screen origin (1000, 500).
    EXPECT_EQ(asked, (SRect{1010, 510, 1060, 560}));
    EXPECT_EQ(info.monitor, (SRect{0, 0, 1920, 1080}));
    // The services are shared by the whole process, so they are put back to empty ones for the
    // tests that follow.
    SetPlatformServices(SPlatformServices{});
}
