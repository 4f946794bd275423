// Event routing of views: handlers first, own operations second; notifications and commands climbing.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/app/ZTCloseEventParameter.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTEventSourceScope.h"
#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTInputMethodEventParameter.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/app/ZTToolTipEventParameter.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"

using namespace Zantor;
using namespace viewtest;

namespace {

// A kind that no operation of a view serves, for dispatches in which routing must play no part.
ZTIdentifier UnrelatedKind;

// Drops its last outside owner from inside its own operation, as a window closed there does; what it
// reads after the drop is static, where a freed view's members are not.
class ReleasingView : public ZTView {
public:
    static inline std::shared_ptr<ZTView>* owner = nullptr;
    // Expires together with the view's own member, so it can tell whether the view is still there
    // without touching it.
    static inline std::weak_ptr<int> token;
    static inline bool aliveAfterRelease = false;
    std::shared_ptr<int> own = std::make_shared<int>(1);

    uint32_t HandleEvent(ZTEvent&) override {
        // Taken before the owner is reset, since afterwards no member may be read if the view has
        // gone.
        token = own;
        owner->reset();
        aliveAfterRelease = !token.expired();
        return 1;
    }
};

// Records which of its own operations the routing reached.
class RoutingView : public ZTView {
public:
    std::vector<std::string> reached;
    int handleEvents = 0;

    // Counts the arrival and then lets the base choose the operation, so that a test can tell an
    // event held back by a handler from one that reached the view.
    uint32_t HandleEvent(ZTEvent& e) override {
        ++handleEvents;
        return ZTView::HandleEvent(e);
    }
    uint32_t Draw(ZTEvent&) override { return Hit("Draw"); }
    uint32_t HandleMouseMove(ZTEvent&) override { return Hit("MouseMove"); }
    uint32_t HandleLeftButton(ZTEvent&) override { return Hit("LeftButton"); }
    uint32_t HandleRightButton(ZTEvent&) override { return Hit("RightButton"); }
    uint32_t HandleOtherButton(ZTEvent&) override { return Hit("OtherButton"); }
    uint32_t HandleContextMenu(ZTEvent&) override { return Hit("ContextMenu"); }
    uint32_t HandleMouseWheel(ZTEvent&) override { return Hit("Wheel"); }
    uint32_t HandleCaptureLost(ZTEvent&) override { return Hit("CaptureLost"); }
    uint32_t HandleDropTargetRouting(ZTEvent&) override { return Hit("DropTarget"); }
    uint32_t HandleKeyInput(ZTEvent&) override { return Hit("KeyInput"); }
    uint32_t HandleFocusChange(ZTEvent&) override { return Hit("FocusChange"); }
    uint32_t HandleInputMethod(ZTEvent&) override { return Hit("InputMethod"); }
    uint32_t HandlePanGesture(ZTEvent&) override { return Hit("Pan"); }
    uint32_t HandleZoomGesture(ZTEvent&) override { return Hit("Zoom"); }
    uint32_t HandleRotateGesture(ZTEvent&) override { return Hit("Rotate"); }
    uint32_t HandleTimer(ZTEvent&) override { return Hit("Timer"); }
    uint32_t HandleToolTip(ZTEvent&) override { return Hit("ToolTip"); }
    uint32_t HandleBackingPropertyChange(ZTEvent&) override { return Hit("Backing"); }

private:
    // The 0 returned here shows that the 1 expected from DispatchEvent does not come from the
    // operation's own answer.
    uint32_t Hit(const char* name) {
        reached.push_back(name);
        return 0;
    }
};

std::shared_ptr<RoutingView> MakeRouting(uint32_t id) {
    auto view = std::make_shared<RoutingView>();
    ZTView::CompleteCreation(view);
    view->SetIdentifier(id);
    return view;
}

// Logs "<view id>:<what>" for the notifications and commands a view's handlers see.
ZTEventSlot Logger(std::vector<std::string>& log, const std::string& tag, uint32_t answer = 0) {
    // The log is captured by reference and must outlive the view's connections, while the tag is
    // copied. Other kinds are not logged but still get the same answer.
    return [&log, tag, answer](ZTEvent& e) -> uint32_t {
        std::string what = "?";
        if (e.GetKind() == ControlNotificationEvent) what = "notify";
        if (e.GetKind() == CommandQueryEvent) what = "query";
        if (e.GetKind() == CommandExecuteEvent) what = "execute";
        if (what != "?") log.push_back(tag + ":" + what);
        return answer;
    };
}

} // namespace

namespace {

struct RouteCase {
    // A reference to the global identifier, not its number: the number can change with a new
    // registry and has to be read at each use. Binding it also needs no particular order of static
    // initialisation.
    const ZTIdentifier& kind;
    // An empty name stands for a kind that is answered with 1 although none of the recorded
    // operations is reached.
    const char* reached;
};

const RouteCase kRouteCases[] = {
        {DrawEvent, "Draw"},
        {MouseMovedEvent, "MouseMove"},
        {MouseEnteredEvent, "MouseMove"},
        {MouseExitedEvent, "MouseMove"},
        {LeftButtonDownEvent, "LeftButton"},
        {LeftButtonDoubleClickEvent, "LeftButton"},
        {LeftButtonUpEvent, "LeftButton"},
        {RightButtonDownEvent, "RightButton"},
        {RightButtonDoubleClickEvent, "RightButton"},
        {RightButtonUpEvent, "RightButton"},
        {OtherButtonDownEvent, "OtherButton"},
        {OtherButtonDoubleClickEvent, "OtherButton"},
        {OtherButtonUpEvent, "OtherButton"},
        {ContextMenuPressEvent, "ContextMenu"},
        {ContextMenuReleaseEvent, "ContextMenu"},
        {MouseWheelEvent, "Wheel"},
        {MouseCaptureLostEvent, "CaptureLost"},
        {DragOverEvent, "DropTarget"},
        {DropEvent, "DropTarget"},
        {KeyDownEvent, "KeyInput"},
        {KeyUpEvent, "KeyInput"},
        {KeyCharacterEvent, "KeyInput"},
        {KeyboardFocusGainedEvent, "FocusChange"},
        {KeyboardFocusLostEvent, "FocusChange"},
        {InsertTextEvent, "InputMethod"},
        {PanBeganEvent, "Pan"},
        {PanChangedEvent, "Pan"},
        {PanEndedEvent, "Pan"},
        {ZoomChangedEvent, "Zoom"},
        {RotateEndedEvent, "Rotate"},
        {TwoFingerTapBeganEvent, ""},
        {PressAndTapEndedEvent, ""},
        {GestureSequenceBeganEvent, ""},
        {TimerEvent, "Timer"},
        {ToolTipRequestEvent, "ToolTip"},
        {AreaToolTipRequestEvent, "ToolTip"},
        {BackingPropertyChangedEvent, "Backing"},
        {BackingPropertyUpdateEvent, "Backing"},
};

void ExpectEveryKindRouted() {
    for (const RouteCase& c : kRouteCases) {
        // A fresh view for each case, so that the record can hold that one event's operation and
        // nothing older.
        auto view = MakeRouting(1);
        ZTEvent event(c.kind);
        EXPECT_EQ(view->DispatchEvent(event), 1u) << c.reached;
        const std::vector<std::string> expected =
            *c.reached ? std::vector<std::string>{c.reached} : std::vector<std::string>{};
        EXPECT_EQ(view->reached, expected) << c.reached;
    }
    auto view = MakeRouting(1);
    ZTEvent other(UnrelatedKind);
    // A kind without a route is answered with 0, in contrast to the table's gesture kinds that
    // reach no operation but give 1.
    EXPECT_EQ(view->DispatchEvent(other), 0u);
    EXPECT_TRUE(view->reached.empty());
}

} // namespace

TEST_F(ViewTest, EveryRoutedKindReachesItsOperation) { ExpectEveryKindRouted(); }

// A later registry hands the same numbers to other kinds; the routes learnt under the first must not stay.
TEST_F(ViewTest, RoutesFollowANewIdentifierRegistry) {
    // This first run makes the views learn their routes under the old numbers; without it nothing
    // stale could show up in the second run.
    ExpectEveryKindRouted();
    ZTIdentifierRegistry::Destroy();
    ZTIdentifierRegistry::Create();
    // Resolved backwards, so that each kind's number is another kind's number of the first registry.
    UnrelatedKind.Get();
    // Kinds receive numbers as they are first read, so reading them from the end hands them out in
    // a different order.
    for (auto c = std::rbegin(kRouteCases); c != std::rend(kRouteCases); ++c) c->kind.Get();
    ExpectEveryKindRouted();
}

TEST_F(ViewTest, AViewWithoutHandlersLeavesTheSenderParameterAlone) {
    auto view = MakeRouting(1);
    ZTEvent event(UnrelatedKind);
    view->DispatchEvent(event);
    // With no handlers connected, the dispatch skips the step that would record the view in the
    // event.
    EXPECT_FALSE(event.GetParameters().Contains(ZTEvent::SourceObjectKey));
    EXPECT_EQ(view->handleEvents, 1);

    // One sender handler is enough for every event to pass the handler step.
    view->ConnectSenderHandler([](ZTEvent&) -> uint32_t { return 1; }, 7);
    view->DispatchEvent(event);
    EXPECT_TRUE(event.GetParameters().Contains(ZTEvent::SourceObjectKey));
    // The parameter stays in the event, but without a view, because there was none before the
    // dispatch.
    EXPECT_EQ(GetDispatchingView(event), nullptr) << "put back as an empty value";
    // The handler listens for sender 7, which this event does not name, so its answer of 1 does
    // not keep the event from the view.
    EXPECT_EQ(view->handleEvents, 2);
}

// Through a raw caller, with and without handlers that leave the event: the view outlives its own
// operation and goes when the dispatch ends.
TEST_F(ViewTest, AViewReleasedInItsOwnOperationLivesUntilTheDispatchEnds) {
    for (const bool withHandler : {false, true}) {
        SCOPED_TRACE(withHandler);
        // The holder is the sole owner, so the reset inside the operation drops the last reference
        // outside the dispatch.
        std::shared_ptr<ZTView> holder = std::make_shared<ReleasingView>();
        ZTView::CompleteCreation(holder);
        // Answers 0 to let the event go on to the view's operation, which is where the release
        // happens.
        if (withHandler) holder->GetEventSender().Connect([](ZTEvent&) -> uint32_t { return 0; });
        // The address of a variable local to this pass, so it has to be set anew each time round.
        ReleasingView::owner = &holder;
        ReleasingView::aliveAfterRelease = false;
        const std::weak_ptr<ZTView> weak = holder;
        // Called through a raw pointer so that the caller holds no reference; keeping the view
        // alive is then up to the dispatch alone.
        ZTView* raw = holder.get();
        ZTEvent event(UnrelatedKind);
        EXPECT_EQ(raw->DispatchEvent(event), 1u);
        EXPECT_TRUE(ReleasingView::aliveAfterRelease);
        // The reference held during the dispatch has to be dropped at its end, otherwise the view
        // would leak.
        EXPECT_TRUE(weak.expired());
        EXPECT_TRUE(ReleasingView::token.expired());
    }
}

TEST_F(ViewTest, HandlersRunWithTheViewRecordedAndThePreviousValuePutBackAfterAThrow) {
    auto view = MakeRouting(1);
    auto outer = MakeView(9);
    std::shared_ptr<ZTView> seen;
    view->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            seen = GetDispatchingView(e);
            throw std::runtime_error("handler failed");
        },
        UnrelatedKind);
    ZTEvent event(UnrelatedKind);
    // Stands for an enclosing dispatch by another view, whose record the inner one has to restore
    // even when it is left by an exception.
    event.GetParameters().SetValue(ZTEvent::SourceObjectKey, outer);
    EXPECT_THROW(view->DispatchEvent(event), std::runtime_error);
    EXPECT_EQ(seen, view);
    EXPECT_EQ(GetDispatchingView(event), outer);
}

TEST_F(ViewTest, ANotificationClimbsUntilAHandlerTakesIt) {
    // The first view of the chain is the top and each later one a child of the one before.
    const auto chain = MakeChain(3);
    const auto &screen = chain[0], &panel = chain[1], &button = chain[2];
    std::vector<std::string> log;
    button->GetEventSender().Connect(Logger(log, "button"));
    panel->GetEventSender().Connect(Logger(log, "panel"));
    // Bound to sender 99, so it must stay silent for both 44 and 45 while the panel's general
    // handler is asked.
    panel->ConnectSenderHandler(Logger(log, "panel-other"), 99);
    uint64_t senderId = 0;
    std::shared_ptr<ZTView> senderView, dispatching;
    screen->ConnectSenderHandler(
        [&](ZTEvent& e) -> uint32_t {
            log.push_back("screen:taken");
            senderId = GetSenderId(e);
            senderView = GetSenderView(e);
            dispatching = GetDispatchingView(e);
            return 1;
        },
        44);
    // For sender 44 this handler is absent from the log: the one bound to the id runs first, and
    // its 1 ends the search.
    screen->GetEventSender().Connect(Logger(log, "screen-general"));
    EXPECT_EQ(button->Notify(44), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"button:notify", "panel:notify", "screen:taken"}));
    EXPECT_EQ(senderId, 44u);
    // The sender remains the button that notified, while the dispatching view changes with each
    // step of the climb.
    EXPECT_EQ(senderView, button);
    EXPECT_EQ(dispatching, screen);
    // Zero is no valid sender id, and the notification counts as not taken.
    EXPECT_EQ(button->Notify(0), 0u);
    log.clear();
    EXPECT_EQ(button->Notify(45), 0u) << "nobody takes it at the top";
    // No handler is bound to 45, so the screen's general one is asked this time, and its 0 leaves
    // the result at 0.
    EXPECT_EQ(log, (std::vector<std::string>{"button:notify", "panel:notify", "screen-general:notify"}));
}

TEST_F(ViewTest, NotifyWithKeepsTheCallersParameters) {
    ZTIdentifier valueKey;
    auto view = MakeView(1);
    uint32_t value = 0;
    view->ConnectSenderHandler(
        [&](ZTEvent& e) -> uint32_t {
            e.FindUnsignedParameter(valueKey, value);
            return 1;
        },
        5);
    ZTEvent event;
    // Set before the call and read by the handler, which shows that the event is passed on itself.
    // NotifyWith adds the kind and the sender to it.
    event.SetUnsignedParameter(valueKey, 17);
    EXPECT_EQ(view->NotifyWith(5, event), 1u);
    EXPECT_EQ(value, 17u);
    EXPECT_EQ(event.GetKind(), ControlNotificationEvent.Get());
}

TEST_F(ViewTest, SenderIdOfAnotherTypeReadsAsZero) {
    ZTEvent event;
    // The value is stored as 32 bits, whereas the sender id is read as 64. The types must match
    // exactly; a 12 of the wrong type is not converted.
    event.GetParameters().SetValue<uint32_t>(SenderIdKey, 12);
    EXPECT_EQ(GetSenderId(event), 0u);
    SetSenderId(event, 12);
    EXPECT_EQ(GetSenderId(event), 12u);
    // The same holds for the view: an int under its key reads as no view.
    event.GetParameters().SetValue<int>(SenderViewKey, 3);
    EXPECT_EQ(GetSenderView(event), nullptr);
}

TEST_F(ViewTest, ACommandIsQueriedAndRunOnTheFirstViewThatAnswers) {
    const auto chain = MakeChain(3);
    const auto &top = chain[0], &middle = chain[1], &leaf = chain[2];
    std::vector<std::string> log;
    leaf->GetEventSender().Connect(Logger(log, "leaf"));
    middle->GetEventSender().Connect(Logger(log, "middle"));
    int32_t executedWith = -1;
    top->ConnectCommandHandler(
        [&](ZTEvent& e) -> uint32_t {
            ZTCommandEventParameter command(e);
            // Starts at 0, which also covers the events that do not carry the key.
            uint32_t direct = 0;
            e.FindUnsignedParameter(DirectDispatchKey, direct);
            log.push_back(std::string("top:") + (e.GetKind() == CommandQueryEvent ? "query" : "execute") +
                          (direct ? " direct" : ""));
            if (e.GetKind() == CommandQueryEvent) {
                // The command is carried out only if the query was answered with this set and
                // written back into the event.
                command.SetEnabled(1);
                command.WriteTo(e);
            } else {
                executedWith = command.GetArgument();
            }
            return 1;
        },
        600);
    EXPECT_EQ(leaf->SendCommand(600, 8), 1u);
    // The query climbs until the top answers. The execution then goes straight to that view, so
    // neither the leaf nor the middle logs an execute.
    EXPECT_EQ(log, (std::vector<std::string>{"leaf:query", "middle:query", "top:query direct", "top:execute direct"}));
    EXPECT_EQ(executedWith, 8);
    // Command id 0 is refused with 0.
    EXPECT_EQ(leaf->SendSimpleCommand(0), 0u);
}

TEST_F(ViewTest, AnsweringAQueryWithoutEnablingRunsNothing) {
    auto view = MakeView(1);
    int executions = 0;
    view->ConnectCommandHandler(
        [&](ZTEvent& e) -> uint32_t {
            if (e.GetKind() == CommandExecuteEvent) ++executions;
            // Answers the query but never sets the enabled value.
            return 1;
        },
        5);
    // The 1 means that some view answered for the command, not that it was executed.
    EXPECT_EQ(view->SendCommand(5, 0), 1u);
    EXPECT_EQ(executions, 0);
    EXPECT_EQ(view->IsCommandEnabled(5), 0u);
}

TEST_F(ViewTest, AnUnansweredCommandAsksEachAncestorOnce) {
    const auto chain = MakeChain(2);
    const auto &top = chain[0], &leaf = chain[1];
    std::vector<std::string> log;
    leaf->GetEventSender().Connect(Logger(log, "leaf"));
    top->GetEventSender().Connect(Logger(log, "top"));
    EXPECT_EQ(leaf->SendCommand(77, 0), 0u);
    // With no answer to the query there is no execution to send, and no view is asked twice.
    EXPECT_EQ(log, (std::vector<std::string>{"leaf:query", "top:query"}));
}

TEST_F(ViewTest, AnEnabledQueryClimbsWhileTheBubblingBitIsSet) {
    const auto chain = MakeChain(3);
    const auto &top = chain[0], &middle = chain[1], &leaf = chain[2];
    top->ConnectCommandHandler(
        [](ZTEvent& e) -> uint32_t {
            ZTCommandEventParameter command(e);
            command.SetEnabled(1);
            command.WriteTo(e);
            return 1;
        },
        31);
    EXPECT_EQ(leaf->IsCommandEnabled(31), 1u);
    EXPECT_EQ(leaf->IsCommandEnabled(0), 0u);
    // The query still reaches the middle view from the leaf, but is not passed on from there, so
    // the top, which would enable the command, is not asked.
    middle->SetBubblingFlags(0);
    EXPECT_EQ(leaf->IsCommandEnabled(31), 0u);
}

TEST_F(ViewTest, ClosingAsksDepthFirstAndStopsAtTheFirstRefusal) {
    auto root = MakeView(1);
    auto a = MakeView(2);
    auto a1 = MakeView(3);
    auto b = MakeView(4);
    root->AddSubview(a);
    a->AddSubview(a1);
    root->AddSubview(b);
    std::vector<std::string> log;
    // Connects one handler for both close kinds. With refuse set it writes a permission of 0, and
    // answer decides separately whether that refusal counts.
    auto watch = [&](const std::shared_ptr<ZTView>& v, bool refuse, uint32_t answer) {
        // The handler names its view by identity: a shared reference would keep the view alive for ever.
        ZTView* self = v.get();
        v->GetEventSender().Connect([&log, self, refuse, answer](ZTEvent& e) -> uint32_t {
            if (e.GetKind() == CloseRequestEvent) {
                log.push_back(std::to_string(self->GetIdentifier()) + ":query");
                ZTCloseEventParameter close(e);
                EXPECT_EQ(close.GetView().get(), self);
                if (refuse) {
                    close.SetPermission(0);
                    close.WriteTo(e);
                }
                return answer;
            }
            if (e.GetKind() == ClosedEvent) log.push_back(std::to_string(self->GetIdentifier()) + ":closed");
            return 0;
        });
    };
    watch(root, false, 1);
    watch(a, false, 0);
    watch(a1, true, 1);
    watch(b, false, 1);
    // View 2 answers 0 and its child is asked all the same. The refusal of view 3 ends the search,
    // so view 4 does not appear in the log.
    EXPECT_EQ(root->QueryClose(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"1:query", "2:query", "3:query"}));

    // A handler that answers 0 cannot refuse.
    auto lone = MakeView(5);
    // The same written refusal as before, but with an answer of 0, and the view may close.
    watch(lone, true, 0);
    EXPECT_EQ(lone->QueryClose(), 1u);

    log.clear();
    root->Close();
    // The closed events run from the children up to the root, the reverse of the query, and Close
    // asks nobody again: even view 3, which refused, is closed.
    EXPECT_EQ(log, (std::vector<std::string>{"3:closed", "2:closed", "4:closed", "1:closed"}));
}

TEST_F(ViewTest, ActivationAndColourChangesReachTheTreeParentFirst) {
    auto root = MakeView(1);
    auto a = MakeView(2);
    auto a1 = MakeView(3);
    auto b = MakeView(4);
    root->AddSubview(a);
    a->AddSubview(a1);
    root->AddSubview(b);
    EventNames names;
    names.Add(ActivationChangedEvent, "activation");
    names.Add(ColorSchemeChangedEvent, "colours");
    std::vector<std::string> log;
    // All four share one log, so its order is the order in which the events arrived across the
    // tree.
    EventLog l1(*root, names, log, "1:"), l2(*a, names, log, "2:"), l3(*a1, names, log, "3:"), l4(*b, names, log, "4:");
    root->NotifyActivationChanged();
    // Sent from view 2, so it reaches that view and its child but neither the root above nor the
    // sibling, view 4.
    a->NotifyColorSchemeChanged();
    EXPECT_EQ(log, (std::vector<std::string>{"1:activation", "2:activation", "3:activation", "4:activation",
                                             "2:colours", "3:colours"}));
}
