// The view tree, frames, the preferred-size cache, coordinates and two-phase creation.
#include <gtest/gtest.h>

#include "framework/app/ZTEventSignal.h"
#include "framework/foundation/ZTException.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"
#include "framework/ui/view/ZTVault.h"

using namespace Zantor;
using namespace viewtest;

namespace {

// Pairs the tree's event identifiers with the short names that the logs hold. A test compares its
// whole log with an expected vector, so order and repeated events count as much as the names.
EventNames TreeNames() {
    EventNames n;
    n.Add(ViewAddedEvent, "Added");
    n.Add(ViewRemovedEvent, "Removed");
    n.Add(ViewWillAttachEvent, "WillAttach");
    n.Add(ViewAttachedEvent, "Attached");
    n.Add(ViewWillDetachEvent, "WillDetach");
    n.Add(ViewDetachedEvent, "Detached");
    n.Add(FrameChangedEvent, "FrameChanged");
    n.Add(MeasureEvent, "Measure");
    n.Add(PreferredSizeInvalidatedEvent, "SizeInvalidated");
    n.Add(BackingPropertyUpdateEvent, "BackingUpdate");
    return n;
}

// Returns the children's identifiers in GetSubviews order. The last entry is the topmost child, so
// moving a child to the top shows up as its identifier moving to the end.
std::vector<uint32_t> Ids(const ZTView& view) {
    ZTViewList children;
    view.GetSubviews(children);
    std::vector<uint32_t> ids;
    for (const auto& c : children) ids.push_back(c->GetIdentifier());
    return ids;
}

class CountingView : public ZTView {
public:
    int setFrames = 0;
    // Counts the call before the base class compares frames, so a call that changes nothing still
    // counts. Make also sets a frame, which is why a test must zero the counter before it
    // measures.
    void SetFrame(const SRect& frame) override {
        ++setFrames;
        ZTView::SetFrame(frame);
    }
};

class SizedView : public ZTView {
public:
    bool answers = false;
    SSize size{0, 0};
    // Leaves out alone when it gives no answer. The return value, not the size, tells the parent
    // whether this child takes part, so a size of 0,0 with answers set would still be an answer.
    bool GetPreferredSize(SSize& out) override {
        if (answers) out = size;
        return answers;
    }
};

// Builds a view of a test class in the order creation needs: the shared pointer first, because
// CompleteCreation takes it, then completion, then identifier and frame. Without completion the
// view would silently refuse subviews.
template <class T>
std::shared_ptr<T> Make(uint32_t id, const SRect& frame) {
    auto view = std::make_shared<T>();
    ZTView::CompleteCreation(view);
    view->SetIdentifier(id);
    view->SetFrame(frame);
    return view;
}

} // namespace

TEST_F(ViewTest, FreshViewHasTheDocumentedDefaults) {
    auto view = ZTView::Create();
    EXPECT_EQ(view->GetFrame(), (SRect{0, 0, 1, 1}));
    EXPECT_TRUE(view->IsVisible());
    EXPECT_TRUE(view->IsEnabled());
    EXPECT_TRUE(view->AcceptsMouseInput(1, 1));
    EXPECT_TRUE(view->AcceptsMouseInput(2, 1));
    EXPECT_FALSE(view->AcceptsMouseInput(3, 1));
    // The sweeps over kinds 0 to 9 and families 1 to 5 pin the refusal for the whole range. The
    // streamed index names the value that failed.
    for (int kind = 0; kind <= 9; ++kind) EXPECT_FALSE(view->AcceptsFocus(kind)) << kind;
    for (int family = 1; family <= 5; ++family) EXPECT_FALSE(view->AcceptsGesture(family, 1)) << family;
    EXPECT_EQ(view->GetDropAcceptance(), 0u);
    EXPECT_EQ(view->GetBubblingFlags(), 1u);
    EXPECT_TRUE(view->GetChildrenHit());
    EXPECT_FALSE(view->IsAttached());
    EXPECT_EQ(view->GetBoardKind(), 1);
    EXPECT_FALSE(view->HostsBoard());
    ZTString name;
    view->GetClassName(name);
    EXPECT_EQ(name.GetView(), u"ZTView");
}

TEST_F(ViewTest, CompletionFailsForAnEmptyPointerAndASecondCall) {
    // Create has already completed this view, so the explicit call below is the second one. Both
    // misuses, second call and empty pointer, must report the same code 1.
    auto view = ZTView::Create();
    try {
        ZTView::CompleteCreation(view);
        FAIL() << "second completion accepted";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
    try {
        ZTView::CompleteCreation(nullptr);
        FAIL() << "empty pointer accepted";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
}

TEST_F(ViewTest, OnCreatedRunsOnceWhenTheViewIsOwned) {
    struct Builder : ZTView {
        int created = 0;
        bool ownedThen = false;
        void OnCreated() override {
            ++created;
            // Ownership has to be in place before this hook runs. The AddSubview below depends on
            // it, since a view that isn't completed takes no children, and the final check for
            // child 9 would then fail.
            ownedThen = IsOwned();
            AddSubview(MakeView(9));
        }
    };
    // The raw pointer stays usable because view owns the object until the test ends. It is kept to
    // read the Builder's own fields, which the ZTView pointer doesn't expose.
    auto* raw = new Builder;
    auto view = ZTView::MakeShared(raw);
    EXPECT_EQ(raw->created, 1);
    EXPECT_TRUE(raw->ownedThen);
    EXPECT_EQ(Ids(*view), std::vector<uint32_t>{9});
}

TEST_F(ViewTest, AddingToAViewNeverCompletedChangesNothing) {
    // Wrapping a plain new skips CompleteCreation. AddSubview then does nothing and throws
    // nothing: the parent's count stays 0 and the child gets no parent.
    std::shared_ptr<ZTView> parent(new ZTView);
    auto child = MakeView(2);
    parent->AddSubview(child);
    EXPECT_EQ(parent->GetSubviewCount(), 0u);
    EXPECT_EQ(child->GetParent(), nullptr);
    // An empty child is ignored too. There is no value to check here; the test passes by getting
    // past the call without an exception.
    parent->AddSubview(nullptr);
}

TEST_F(ViewTest, ReAddingAChildMovesItOnTopAndRestartsItsTimers) {
    const EventNames names = TreeNames();
    auto root = TestRootView::Create(1);
    auto a = MakeView(2);
    auto c = MakeView(3);
    auto d = MakeView(4);
    root->AddSubview(a);
    a->AddSubview(c);
    a->AddSubview(d);
    root->Attach();
    ASSERT_TRUE(c->IsAttached());
    ASSERT_TRUE(c->SetTimer(5, ZTTimeSecond(0.5)));
    // Drops the calls made by attaching and by SetTimer, so that the comparison below sees just
    // what adding the child again causes.
    root->Clear();
    std::vector<std::string> log;
    EventLog watch(*a, names, log);
    a->AddSubview(c);
    // The children were 3, 4. Adding 3 again takes it out and appends it, which gives 4, 3 with no
    // duplicate. Timer 5 of view 3 is stopped on the way out and started on the way back in,
    // because the view keeps its timer record while it is detached.
    EXPECT_EQ(Ids(*a), (std::vector<uint32_t>{4, 3}));
    EXPECT_EQ(log, (std::vector<std::string>{"Removed", "Added"}));
    EXPECT_EQ(root->calls, (std::vector<std::string>{"StopTimer 3 5", "StartTimer 3 5"}));
    EXPECT_TRUE(c->IsAttached());
    EXPECT_EQ(c->GetParent(), a);
}

TEST_F(ViewTest, MovingAChildToADetachedTreeLeavesItDetached) {
    const EventNames names = TreeNames();
    auto root = TestRootView::Create(1);
    auto a = MakeView(2);
    auto b = MakeView(3);
    auto c = MakeView(4);
    root->AddSubview(a);
    a->AddSubview(c);
    root->Attach();
    std::vector<std::string> log;
    // The three logs write into one vector, with a prefix for each view. That makes the order
    // between views testable, which separate vectors could not show.
    EventLog watchA(*a, names, log, "A:");
    EventLog watchB(*b, names, log, "B:");
    EventLog watchC(*c, names, log, "C:");
    b->AddSubview(c);
    // The child finishes leaving the attached tree before its old parent reports the removal, and
    // the new parent reports last. No WillAttach follows, because b belongs to no attached tree. A
    // handler for Removed can therefore rely on the child being detached already.
    EXPECT_EQ(log, (std::vector<std::string>{"C:WillDetach", "C:Detached", "C:BackingUpdate", "A:Removed", "B:Added"}));
    EXPECT_FALSE(c->IsAttached());
    EXPECT_EQ(a->GetSubviewCount(), 0u);
    EXPECT_EQ(c->GetParent(), b);
}

TEST_F(ViewTest, ARemovedChildOwnedOnlyByItsParentLivesThroughTheRemovedEvent) {
    auto parent = MakeView(1);
    std::weak_ptr<ZTView> weak;
    {
        // The block ends the test's own strong reference, leaving the parent's child list as the
        // owner. The weak pointer can then show at the end that removal let the view go.
        auto child = MakeView(2);
        weak = child;
        parent->AddSubview(child);
    }
    bool seenAlive = false;
    parent->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            seenAlive = GetRemovedView(e) != nullptr && !weak.expired();
            return 0;
        },
        ViewRemovedEvent);
    weak.lock()->RemoveFromParent();
    EXPECT_TRUE(seenAlive);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ViewTest, AttachAndDetachRegisterWithTheRootAndAnnounceThemselves) {
    const EventNames names = TreeNames();
    auto root = TestRootView::Create(1);
    root->SetFrame(SRect{0, 0, 200, 100});
    auto a = MakeView(2, SRect{10, 20, 110, 70});
    root->AddSubview(a);
    // Timers, tooltips and the caption area set before attaching are just recorded in the view.
    // The timers are set as 9 then 3 but start as 3 then 9, so registration goes by identifier and
    // not by the order of the calls.
    a->SetTimer(9, ZTTimeSecond(1.0));
    a->SetTimer(3, ZTTimeSecond(1.0));
    a->SetToolTipText(ZTString("tip"));
    a->SetToolTipRect(7, SRect{0, 0, 5, 5}, ZTString("part"));
    a->SetCaptionArea(SRect{0, 0, 100, 10}, {SRect{90, 0, 100, 10}});
    EXPECT_TRUE(root->calls.empty()) << "nothing registers before the tree is attached";

    std::vector<std::string> log;
    EventLog watch(*a, names, log);
    std::vector<int32_t> attachedValues;
    a->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            // The attached state is published as a backing property. Its value is 1 in the update
            // that ends attaching and 0 in the one that ends detaching, which attachedValues
            // collects in that order.
            attachedValues.push_back(ZTBackingPropertyEventParameter(e).GetAttached());
            return 0;
        },
        BackingPropertyUpdateEvent);
    root->Attach();
    // The tooltip rectangle is in the view's own coordinates: the frame 10,20,110,70 becomes
    // 0,0,100,50. The caption area is converted to window coordinates by adding 10,20, so
    // 0,0,100,10 becomes 10,20,110,30 and the inner 90,0,100,10 becomes 100,20,110,30.
    EXPECT_EQ(root->calls, (std::vector<std::string>{"StartTimer 2 3", "StartTimer 2 9", "AddToolTip 2 1 0 (0,0,100,50)",
                                                     "AddToolTip 2 0 7 (0,0,5,5)",
                                                     "Caption (10,20,110,30) (100,20,110,30)"}));
    EXPECT_EQ(log, (std::vector<std::string>{"WillAttach", "Attached", "BackingUpdate"}));

    root->Clear();
    log.clear();
    root->Detach();
    EXPECT_EQ(root->calls,
              (std::vector<std::string>{"StopTimer 2 3", "StopTimer 2 9", "RemoveToolTip 2 1 0", "RemoveToolTip 2 0 7"}));
    EXPECT_EQ(log, (std::vector<std::string>{"WillDetach", "Detached", "BackingUpdate"}));
    EXPECT_EQ(attachedValues, (std::vector<int32_t>{1, 0}));

    // Timers and tooltips stay with the view; the caption area was passed once and is gone.
    root->Clear();
    root->Attach();
    EXPECT_EQ(root->calls, (std::vector<std::string>{"StartTimer 2 3", "StartTimer 2 9", "AddToolTip 2 1 0 (0,0,100,50)",
                                                     "AddToolTip 2 0 7 (0,0,5,5)"}));
}

TEST_F(ViewTest, AViewOutsideAnAttachedTreeIsNotAttachedByItsOwnRoot) {
    auto root = MakeView(1);
    auto child = MakeView(2);
    root->AddSubview(child);
    child->Attach();  // its root is not attached
    EXPECT_FALSE(child->IsAttached());
    // Attaching the root is what carries the state down to the child. The earlier call on the
    // child had no effect and left nothing behind that would disturb this one.
    root->Attach();
    EXPECT_TRUE(root->IsAttached());
    EXPECT_TRUE(child->IsAttached());
}

TEST_F(ViewTest, SettingTheSameFrameChangesNothing) {
    const EventNames names = TreeNames();
    auto root = TestRootView::Create(1);
    root->SetFrame(SRect{0, 0, 100, 100});
    auto a = MakeView(2, SRect{5, 5, 50, 50});
    root->AddSubview(a);
    root->Attach();
    // Attaching causes calls and redraw requests of its own. They have to go first, or the check
    // for an empty invalidated list would fail for a reason unrelated to SetFrame.
    root->Clear();
    std::vector<std::string> log;
    EventLog watch(*a, names, log);
    a->SetFrame(SRect{5, 5, 50, 50});
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(root->invalidated.empty());
    // Moves the view one pixel to the right at the same size. A pure move still counts as a frame
    // change and still redraws both places, since the pixels it leaves must be filled by what lies
    // behind.
    a->SetFrame(SRect{6, 5, 51, 50});
    EXPECT_EQ(log, std::vector<std::string>{"FrameChanged"});
    // The old area, then the new one, in window coordinates.
    EXPECT_EQ(root->invalidated, (std::vector<SRect>{SRect{5, 5, 50, 50}, SRect{6, 5, 51, 50}}));
}

TEST_F(ViewTest, ChildrenFollowAResizedParentByTheirResizeFlags) {
    // The parent grows by 20 in width and 10 in height. Following the right edge moves the child
    // from 10..30 to 30..50; adding the stretch flag keeps its left edge, giving 10..50. The
    // vertical pair works alike with 10. Stretch flags without the follow flags change nothing,
    // and 15 gives the result of both pairs together.
    struct Case {
        uint32_t flags;
        SRect expected;
    } cases[] = {
        {0, {10, 10, 30, 20}},
        {kResizeFollowRight | kResizeStretchWidth, {10, 10, 50, 20}},
        {kResizeFollowRight, {30, 10, 50, 20}},
        {kResizeFollowBottom | kResizeStretchHeight, {10, 10, 30, 30}},
        {kResizeFollowBottom, {10, 20, 30, 30}},
        {kResizeStretchWidth | kResizeStretchHeight, {10, 10, 30, 20}},
        {15, {10, 10, 50, 30}},
    };
    for (const Case& c : cases) {
        // A fresh pair for each case, because resizing changes the child's frame and a reused one
        // would carry the previous case's result into the next.
        auto parent = MakeView(1, SRect{0, 0, 100, 50});
        auto child = MakeView(2, SRect{10, 10, 30, 20});
        child->SetResizeFlags(c.flags);
        parent->AddSubview(child);
        parent->SetFrame(SRect{0, 0, 120, 60});
        EXPECT_EQ(child->GetFrame(), c.expected) << "flags " << c.flags;
    }
}

TEST_F(ViewTest, AMoveWithoutResizeLeavesTheChildrenAlone) {
    auto parent = MakeView(1, SRect{0, 0, 100, 50});
    auto child = Make<CountingView>(2, SRect{10, 10, 30, 20});
    child->SetResizeFlags(15);
    parent->AddSubview(child);
    child->setFrames = 0;
    // From 0,0,100,50 to 7,3,107,53 the size stays 100 by 50, so the children are not visited. The
    // next frame is 101 wide, and that one pixel is enough to reach them.
    parent->SetFrame(SRect{7, 3, 107, 53});
    EXPECT_EQ(child->setFrames, 0);
    parent->SetFrame(SRect{7, 3, 108, 53});
    EXPECT_EQ(child->setFrames, 1);
    // Every child is told, also one whose frame stays.
    child->SetResizeFlags(0);
    parent->SetFrame(SRect{7, 3, 109, 53});
    EXPECT_EQ(child->setFrames, 2);
    EXPECT_EQ(child->GetFrame(), (SRect{10, 10, 31, 20}));
}

TEST_F(ViewTest, PreferredSizeComesFromExactlyOneAnsweringChild) {
    auto parent = MakeView(1, SRect{0, 0, 120, 40});
    // The output parameter is a non-const reference, so it needs a real object. The temporary
    // unique_ptr supplies one that lives until the call's full expression ends.
    EXPECT_FALSE(parent->GetPreferredSize(*std::make_unique<SSize>())) << "a leaf has no answer";
    auto first = Make<SizedView>(2, SRect{10, 10, 110, 30});
    first->answers = true;
    first->size = SSize{100, 20};
    parent->AddSubview(first);
    SSize size{0, 0};
    ASSERT_TRUE(parent->GetPreferredSize(size));
    // The parent adds its own margins to the child's answer. It measures 120 by 40 around a child
    // frame of 100 by 20, so the margins are 20 and 20. An answer of 100,20 gives 120,40, and
    // 150,25 gives 170,45.
    EXPECT_EQ(size, (SSize{120, 40}));
    first->size = SSize{150, 25};
    ASSERT_TRUE(parent->GetPreferredSize(size));
    EXPECT_EQ(size, (SSize{170, 45}));
    // A child without an answer is skipped, so the result still comes from the first one. Once a
    // second child answers, the parent no longer picks between them and returns false.
    auto quiet = Make<SizedView>(3, SRect{0, 0, 5, 5});
    parent->AddSubview(quiet);
    EXPECT_TRUE(parent->GetPreferredSize(size));
    auto second = Make<SizedView>(4, SRect{0, 0, 5, 5});
    second->answers = true;
    parent->AddSubview(second);
    EXPECT_FALSE(parent->GetPreferredSize(size));
}

TEST_F(ViewTest, PreferredSizeCacheAsksMeasureOnlyWhileUncomputed) {
    const EventNames names = TreeNames();
    auto view = MakeView(1);
    std::vector<std::string> log;
    EventLog watch(*view, names, log);
    // Starts at 7,7 to show that an unanswered request writes 0,0 and does not leave the output as
    // it was. The two Measure entries come from the two calls: with no handler the size stays
    // uncomputed, so the second call asks again.
    SSize size{7, 7};
    EXPECT_FALSE(view->HasPreferredSize());
    view->GetCachedPreferredSize(size);
    EXPECT_EQ(size, (SSize{0, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"Measure", "Measure"}));

    auto measure = view->GetEventSender().ConnectKind(
        [&](ZTEvent&) -> uint32_t {
            view->SetPreferredSize(SSize{30, 12});
            return 1;
        },
        MeasureEvent);
    // Sets a second size that is present before measuring. After the measure it reads as not
    // present, so a new preferred size does not leave an outdated second size beside it.
    view->SetSecondSize(SOptionalSize{1, 3, 4});
    log.clear();
    EXPECT_TRUE(view->HasPreferredSize());
    view->GetCachedPreferredSize(size);
    EXPECT_EQ(size, (SSize{30, 12}));
    EXPECT_EQ(view->GetSecondSize().present, 0);
    view->InvalidatePreferredSize();
    EXPECT_EQ(log, std::vector<std::string>{"SizeInvalidated"}) << "the handler took the one measure";
    measure.disconnect();
    // The size was invalidated and the handler is now gone, so the view asks once more, gets no
    // answer and reports no size. A cached 30,12 surviving the invalidation would make this true.
    EXPECT_FALSE(view->HasPreferredSize());
}

TEST_F(ViewTest, FindViewByIdSearchesDepthFirstAndNeverMatchesZero) {
    // The root carries identifier 0 on purpose, so a search for 0 would find it if zero weren't
    // excluded. Two views carry 7: a1 lies deeper but under the first child, b directly below the
    // root. Getting a1 tells depth-first from breadth-first search.
    auto root = MakeView(0);
    auto a = MakeView(5);
    auto a1 = MakeView(7);
    auto b = MakeView(7);
    root->AddSubview(a);
    a->AddSubview(a1);
    root->AddSubview(b);
    EXPECT_EQ(root->FindViewById(0), nullptr);
    EXPECT_EQ(root->FindViewById(7), a1);
    EXPECT_EQ(root->FindViewById(5), a);
    EXPECT_EQ(a->FindViewById(5), a);
    EXPECT_EQ(root->FindViewById(8), nullptr);
    EXPECT_EQ(a1->GetRootView(), root);
    EXPECT_EQ(root->GetRootView(), root);
    EXPECT_EQ(root->FindViewByBoardWindow(nullptr), nullptr);
}

TEST_F(ViewTest, CoordinatesPassThroughEveryAncestorButTheRoot) {
    // The root's own offset of 100,200 must not appear in any result, because window coordinates
    // start at the root's corner. For b, the point 1,1 becomes 1+3+10 = 14 and 1+4+20 = 25.
    auto root = MakeView(1, SRect{100, 200, 400, 500});
    auto a = MakeView(2, SRect{10, 20, 200, 200});
    auto b = MakeView(3, SRect{3, 4, 50, 50});
    root->AddSubview(a);
    a->AddSubview(b);
    SPoint p{0, 0};
    root->ConvertPointToWindow(p, SPoint{5, 6});
    EXPECT_EQ(p, (SPoint{5, 6}));
    b->ConvertPointToWindow(p, SPoint{1, 1});
    EXPECT_EQ(p, (SPoint{14, 25}));
    b->ConvertPointFromWindow(p, SPoint{14, 25});
    EXPECT_EQ(p, (SPoint{1, 1}));
    SRect r{0, 0, 0, 0};
    b->ConvertRectToWindow(r, SRect{0, 0, 2, 2});
    EXPECT_EQ(r, (SRect{13, 24, 15, 26}));
    // Input and output are the same variable here, and again in the double version below. The
    // conversion must not read a field of the input after it has overwritten it.
    b->ConvertRectFromWindow(r, r);
    EXPECT_EQ(r, (SRect{0, 0, 2, 2}));
    SPointD d{0, 0};
    b->ConvertPointToWindowD(d, SPointD{0.5, 0.25});
    EXPECT_EQ(d, (SPointD{13.5, 24.25}));
    b->ConvertPointFromWindowD(d, d);
    EXPECT_EQ(d, (SPointD{0.5, 0.25}));

    // The root has no parent to convert to. The call returns false and must leave the output as it
    // was, which the odd start value makes visible.
    SPoint untouched{-9, -9};
    EXPECT_FALSE(root->ConvertPointToParent(untouched, SPoint{1, 1}));
    EXPECT_EQ(untouched, (SPoint{-9, -9}));
    EXPECT_TRUE(b->ConvertPointToParent(p, SPoint{1, 1}));
    EXPECT_EQ(p, (SPoint{4, 5}));
    EXPECT_TRUE(b->ConvertPointFromParent(p, SPoint{4, 5}));
    EXPECT_EQ(p, (SPoint{1, 1}));
    EXPECT_FALSE(b->ConvertPointToScreen(p, SPoint{1, 1})) << "only a root that knows its window converts";
    EXPECT_FALSE(root->ConvertPointToScreen(p, SPoint{1, 1}));
}

TEST_F(ViewTest, AVaultThatOutlivesItsViewStoresDirectly) {
    struct Watching : ZTView {
        // The counter lives in the test and is reached by pointer, because it is read after the
        // view has been destroyed. A member would be gone by then.
        int* sets;
        explicit Watching(int* s) : sets(s) {}
        void SetPropertyValue(uint32_t id, std::any& value) override {
            ++*sets;
            ZTView::SetPropertyValue(id, value);
        }
    };
    int sets = 0;
    auto view = ZTView::MakeShared(new Watching(&sets));
    std::shared_ptr<ZTVault> vault = view->GetVaultPtr();
    // While the view lives, the vault passes stores through the view's SetPropertyValue, so sets
    // becomes 1. After the reset the same call writes straight into the vault: sets stays 1, yet
    // the value read back is 6.
    vault->SetUInt(1, 5);
    EXPECT_EQ(sets, 1);
    view.reset();
    vault->SetUInt(1, 6);
    EXPECT_EQ(sets, 1);
    uint32_t value = 0;
    EXPECT_EQ(vault->GetUIntValue(1, value), 1);
    EXPECT_EQ(value, 6u);
}

TEST_F(ViewTest, AnEventSenderThatOutlivesItsViewReachesNothing) {
    auto view = MakeView(1);
    // Takes shared ownership of the sender before the view goes. Sending must then return 0 and
    // not reach for the destroyed view.
    std::shared_ptr<ZTEventSender> sender = view->GetEventSenderPtr();
    view.reset();
    ZTEvent event(FrameChangedEvent);
    EXPECT_EQ(sender->Send(event), 0u);
}

TEST_F(ViewTest, AnAncestorIsNeverAddedBelowItsDescendant) {
    auto root = MakeView(1);
    auto middle = MakeView(2);
    auto leaf = MakeView(3);
    root->AddSubview(middle);
    middle->AddSubview(leaf);
    // Tries the indirect ancestor and the direct parent, since a check of the parent alone would
    // let the root through. After each refusal the existing links must still be intact.
    for (const auto& ancestor : {root, middle}) {
        SCOPED_TRACE(ancestor->GetIdentifier());
        leaf->AddSubview(ancestor);
        // Accepted, it would make a cycle in which the walk to the root never ends.
        ASSERT_EQ(leaf->GetSubviewCount(), 0u);
        EXPECT_EQ(root->GetParent(), nullptr);
        EXPECT_EQ(middle->GetParent(), root);
        EXPECT_EQ(leaf->GetRootView(), root);
    }
}
