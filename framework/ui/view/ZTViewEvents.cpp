// Event routing of views: handlers by sender id, command id and kind first, then the view's own
// operations; notifications and commands climb the tree.
#include <unordered_map>

#include "framework/app/ZTCloseEventParameter.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTEventSourceScope.h"
#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTInputMethodEventParameter.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/app/ZTToolTipEventParameter.h"
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

// Kinds and parameter keys are identifier objects compared at run time, not compile-time
// constants, so the code below tests them with if chains instead of case labels.
ZTIdentifier ControlNotificationEvent;
ZTIdentifier ActivationChangedEvent;
ZTIdentifier ColorSchemeChangedEvent;
ZTIdentifier RedrawRequestEvent;
ZTIdentifier AutoToolTipUpdateEvent;
ZTIdentifier SenderIdKey;
ZTIdentifier SenderViewKey;
// A nonzero value under this key keeps a notification or command at the view it was dispatched to;
// HandleEvent then does not pass it to the parent. SendCommand sets it on both of its events.
ZTIdentifier DirectDispatchKey;

void SetSenderId(ZTEvent& event, uint64_t id) { event.GetParameters().SetInt64Value(SenderIdKey, int64_t(id)); }

// Answers 0 when the event carries no sender id, which is why Notify and NotifyWith refuse 0 as an
// id.
uint64_t GetSenderId(const ZTEvent& event) {
    int64_t id = 0;
    return event.GetParameters().GetInt64Value(SenderIdKey, id) ? uint64_t(id) : 0;
}

void SetSenderView(ZTEvent& event, const std::shared_ptr<ZTView>& view) {
    event.GetParameters().SetValue(SenderViewKey, view);
}

std::shared_ptr<ZTView> GetSenderView(const ZTEvent& event) {
    const auto* view = event.GetParameters().FindAs<std::shared_ptr<ZTView>>(SenderViewKey);
    return view ? *view : nullptr;
}

boost::signals2::connection ZTView::ConnectSenderHandler(const ZTEventSlot& handler, uint32_t senderId) {
    return m_senderHandlers.Connect(senderId, handler);
}

boost::signals2::connection ZTView::ConnectCommandHandler(const ZTEventSlot& handler, uint32_t commandId) {
    return m_commandHandlers.Connect(commandId, handler);
}

// Offers the event to the handlers connected to this view and, if none of them handles it, to
// HandleEvent. A handled event stops here, so a handler on a child keeps a notification from
// reaching the parent. The answer is 1 when a handler took the event, otherwise whatever
// HandleEvent returns.
uint32_t ZTView::DispatchEvent(ZTEvent& event) {
    // Handlers and the view's own operations may release its last outside owner.
    const std::shared_ptr<ZTView> self = m_self.lock();
    // With no handlers connected the source object is not set at all and the event goes straight
    // to HandleEvent.
    if (m_eventSender->HasHandlers() || !m_senderHandlers.IsEmpty() || !m_commandHandlers.IsEmpty()) {
        // The local copy keeps the sender object alive through SendToHandlers even if a handler
        // replaces or releases m_eventSender.
        const std::shared_ptr<ZTEventSender> sender = m_eventSender;
        uint32_t handled = 0;
        {
            // The inner block ends this scope before HandleEvent runs, so a climb to the parent
            // starts outside it and the parent opens a scope of its own.
            ZTEventSourceScope scope(event);
            event.GetParameters().SetValue(ZTEvent::SourceObjectKey, self);
            const uint32_t kind = event.GetKind();
            if (kind == ControlNotificationEvent) {
                // Handlers are keyed by 32 bits while the event stores 64, so the upper half is
                // cut off: 0x100000005 would reach the handlers of id 5. Ids set through
                // NotifyWith are 32-bit and lose nothing.
                handled = m_senderHandlers.Send(uint32_t(GetSenderId(event)), event);
            } else if (IsCommandEventKind(kind)) {
                const ZTCommandEventParameter command(event);
                handled = m_commandHandlers.Send(command.GetCommand(), event);
            }
            // The general handlers see the event only if no handler chosen by sender or command id
            // handled it.
            if (!handled) handled = sender->SendToHandlers(event);
        }
        if (handled) return 1;
    }
    return HandleEvent(event);
}

namespace {

// The destinations HandleEvent can choose for a kind. kClimb and kCommand name no operation of the
// view: unless they climb, they end as unhandled.
enum class Route : uint8_t {
    kNone,
    kClimb,
    kCommand,
    kDraw,
    kMouse,
    kDropTarget,
    kKey,
    kInputMethod,
    kGesture,
    kTimer,
    kToolTip,
    kBacking,
    kRedraw,
    kAutoToolTip,
};

// The first matching test wins, so the order matters if two tests could accept the same kind.
// ActivationChangedEvent and ColorSchemeChangedEvent have no test of their own here.
Route RouteOfKind(uint32_t kind) {
    // Tested first, so that an event without a kind cannot match an identifier that itself
    // compares equal to 0.
    if (kind == 0) return Route::kNone;
    if (kind == ControlNotificationEvent) return Route::kClimb;
    if (IsCommandEventKind(kind)) return Route::kCommand;
    if (ZTDrawEventParameter::IsDrawEventKind(kind)) return Route::kDraw;
    if (ZTMouseEventParameter::IsMouseEventKind(kind)) return Route::kMouse;
    if (ZTDropTargetEventParameter::IsDropTargetEventKind(kind)) return Route::kDropTarget;
    if (ZTKeyboardEventParameter::IsKeyboardEventKind(kind)) return Route::kKey;
    if (ZTInputMethodEventParameter::IsInputMethodEventKind(kind)) return Route::kInputMethod;
    if (ZTGestureEventParameter::IsGestureEventKind(kind)) return Route::kGesture;
    if (ZTTimerEventParameter::IsTimerEvent(kind)) return Route::kTimer;
    if (ZTToolTipEventParameter::IsToolTipEventKind(kind)) return Route::kToolTip;
    if (ZTBackingPropertyEventParameter::IsBackingPropertyEventKind(kind)) return Route::kBacking;
    if (kind == RedrawRequestEvent) return Route::kRedraw;
    if (kind == AutoToolTipUpdateEvent) return Route::kAutoToolTip;
    return Route::kNone;
}

// A kind's route is worked out once per thread and registry: a later registry (tests sharing a process
// make one each) hands the same numbers to other kinds.
Route CachedRoute(uint32_t kind) {
    // Being thread-local, the map needs no lock, and each thread fills its own.
    thread_local std::unordered_map<uint32_t, Route> routes;
    thread_local uint32_t generation = 0;
    const uint32_t current = ZTIdentifierRegistry::GetGeneration();
    if (generation != current) {
        routes.clear();
        generation = current;
    }
    auto found = routes.find(kind);
    if (found != routes.end()) return found->second;
    // kNone is stored as well, so an unknown kind also runs the chain of tests just once per
    // generation.
    const Route route = RouteOfKind(kind);
    routes.emplace(kind, route);
    return route;
}

} // namespace

// The view's own treatment of an event its handlers left alone: climb to the parent, run one
// operation, or answer 0.
uint32_t ZTView::HandleEvent(ZTEvent& event) {
    const Route route = CachedRoute(event.GetKind());
    // Notifications climb from any view, commands only from a view whose lowest m_bubbling bit is
    // set. A command that stays here falls through to the default case and answers 0.
    if (route == Route::kClimb || (route == Route::kCommand && (m_bubbling & 1))) {
        uint32_t direct = 0;
        event.FindUnsignedParameter(DirectDispatchKey, direct);
        if (!direct) {
            auto parent = m_parent.lock();
            // The parent runs its own handlers first and may climb further. The same event object
            // travels up, so the sender id and sender view still name the view that raised it.
            return parent ? parent->DispatchEvent(event) : 0;
        }
    }
    switch (route) {
    case Route::kDraw: Draw(event); break;
    case Route::kMouse: HandleMouse(event); break;
    case Route::kDropTarget: HandleDropTargetRouting(event); break;
    case Route::kKey: HandleKey(event); break;
    case Route::kInputMethod: HandleInputMethod(event); break;
    case Route::kGesture: HandleGesture(event); break;
    case Route::kTimer: HandleTimer(event); break;
    case Route::kToolTip: HandleToolTip(event); break;
    case Route::kBacking: HandleBackingPropertyChange(event); break;
    case Route::kRedraw: Invalidate(); break;
    case Route::kAutoToolTip: ApplyAutoToolTip(); break;
    default: return 0;
    }
    // The operations' results are not passed on: a kind with an operation answers 1 even when that
    // operation returned 0, as HandleTimer below does.
    return 1;
}

// Splits mouse kinds into families, so that down, double click and up of one button share an
// operation that must look at the kind again. A kind outside the list answers 0.
uint32_t ZTView::HandleMouse(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == MouseMovedEvent || kind == MouseEnteredEvent || kind == MouseExitedEvent) return HandleMouseMove(event);
    if (kind == LeftButtonDownEvent || kind == LeftButtonDoubleClickEvent || kind == LeftButtonUpEvent)
        return HandleLeftButton(event);
    if (kind == RightButtonDownEvent || kind == RightButtonDoubleClickEvent || kind == RightButtonUpEvent)
        return HandleRightButton(event);
    if (kind == OtherButtonDownEvent || kind == OtherButtonDoubleClickEvent || kind == OtherButtonUpEvent)
        return HandleOtherButton(event);
    if (kind == ContextMenuPressEvent || kind == ContextMenuReleaseEvent) return HandleContextMenu(event);
    if (kind == MouseWheelEvent) return HandleMouseWheel(event);
    if (kind == MouseCaptureLostEvent) return HandleCaptureLost(event);
    return 0;
}

uint32_t ZTView::HandleKey(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == KeyDownEvent || kind == KeyUpEvent || kind == KeyCharacterEvent) return HandleKeyInput(event);
    if (kind == KeyboardFocusGainedEvent || kind == KeyboardFocusLostEvent) return HandleFocusChange(event);
    return 0;
}

uint32_t ZTView::HandleGesture(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == PanBeganEvent || kind == PanChangedEvent || kind == PanEndedEvent) return HandlePanGesture(event);
    if (kind == ZoomBeganEvent || kind == ZoomChangedEvent || kind == ZoomEndedEvent) return HandleZoomGesture(event);
    if (kind == RotateBeganEvent || kind == RotateChangedEvent || kind == RotateEndedEvent)
        return HandleRotateGesture(event);
    return 0;
}

// These base operations do nothing and answer 0.
uint32_t ZTView::HandleMouseMove(ZTEvent&) { return 0; }
uint32_t ZTView::HandleLeftButton(ZTEvent&) { return 0; }
uint32_t ZTView::HandleRightButton(ZTEvent&) { return 0; }
uint32_t ZTView::HandleOtherButton(ZTEvent&) { return 0; }
uint32_t ZTView::HandleContextMenu(ZTEvent&) { return 0; }
uint32_t ZTView::HandleMouseWheel(ZTEvent&) { return 0; }
uint32_t ZTView::HandleCaptureLost(ZTEvent&) { return 0; }
uint32_t ZTView::HandleDropTargetRouting(ZTEvent&) { return 0; }
uint32_t ZTView::HandleKeyInput(ZTEvent&) { return 0; }
uint32_t ZTView::HandleFocusChange(ZTEvent&) { return 0; }
uint32_t ZTView::HandleInputMethod(ZTEvent&) { return 0; }
uint32_t ZTView::HandlePanGesture(ZTEvent&) { return 0; }
uint32_t ZTView::HandleZoomGesture(ZTEvent&) { return 0; }
uint32_t ZTView::HandleRotateGesture(ZTEvent&) { return 0; }
uint32_t ZTView::HandleTimer(ZTEvent&) { return 0; }

uint32_t ZTView::Notify(uint32_t senderId) {
    if (senderId == 0) return 0;
    ZTEvent event;
    return NotifyWith(senderId, event);
}

// The caller's event is reused: its kind, sender id and sender view are overwritten, other
// parameters stay, so a caller can pass extra data along and read back what handlers wrote.
uint32_t ZTView::NotifyWith(uint32_t senderId, ZTEvent& event) {
    if (senderId == 0) return 0;
    event.SetKind(ControlNotificationEvent);
    SetSenderId(event, senderId);
    SetSenderView(event, m_self.lock());
    return DispatchEvent(event);
}

// Works in two steps at each view, starting here: a query finds out whether the view answers for
// the command, then an execute event runs it if the answer says enabled. If a button leaves the
// query unhandled and its panel handles it, the panel gets the execute event and views above the
// panel see neither.
uint32_t ZTView::SendCommand(uint32_t command, uint32_t value) {
    if (command == 0) return 0;
    ZTCommandEventParameter query(CommandQueryEvent);
    query.SetCommand(command);
    // The argument is signed, so a value above 0x7FFFFFFF arrives negative: 0xFFFFFFFF becomes -1.
    query.SetArgument(int32_t(value));
    ZTEvent event;
    query.WriteTo(event);
    // Without this a bubbling view would pass the query up by itself, and an ancestor's answer
    // would be taken for this view's. The climb belongs to the recursion at the end.
    event.SetUnsignedParameter(DirectDispatchKey, 1);
    if (DispatchEvent(event)) {
        const ZTCommandEventParameter answer(event);
        if (answer.GetEnabled()) {
            ZTCommandEventParameter execute(CommandExecuteEvent);
            execute.SetCommand(command);
            execute.SetArgument(int32_t(value));
            ZTEvent run;
            execute.WriteTo(run);
            run.SetUnsignedParameter(DirectDispatchKey, 1);
            DispatchEvent(run);
        }
        // 1 means that a view answered the query, not that the command ran: a disabled command
        // also ends the search here.
        return 1;
    }
    auto parent = m_parent.lock();
    return parent ? parent->SendCommand(command, value) : 0;
}

// Sends the query without DirectDispatchKey, so it climbs through HandleEvent and stops with 0 at
// the first view that neither handles it nor bubbles commands. SendCommand climbs regardless of
// that bit.
uint32_t ZTView::IsCommandEnabled(uint32_t command) {
    if (command == 0) return 0;
    ZTCommandEventParameter query(CommandQueryEvent);
    query.SetCommand(command);
    ZTEvent event;
    query.WriteTo(event);
    if (!DispatchEvent(event)) return 0;
    return ZTCommandEventParameter(event).GetEnabled() ? 1 : 0;
}

// Asks this view before its subviews, depth first, and stops at the first refusal, so later views
// are not asked. Nothing is closed here.
uint32_t ZTView::QueryClose() {
    if (auto self = m_self.lock()) {
        ZTCloseEventParameter close(CloseRequestEvent);
        close.SetView(self);
        ZTEvent event;
        close.WriteTo(event);
        // A refusal takes both a handled event and a permission of 0; a view that leaves the
        // request unhandled consents.
        if (DispatchEvent(event) && ZTCloseEventParameter(event).GetPermission() == 0) return 0;
    }
    ZTViewList children;
    GetSubviews(children);
    for (const auto& child : children) {
        if (child && !child->QueryClose()) return 0;
    }
    return 1;
}

// Tells the subviews first and this view last, the reverse of QueryClose. It asks no permission,
// so a caller that wants consent must call QueryClose beforehand.
void ZTView::Close() {
    ZTViewList children;
    GetSubviews(children);
    for (const auto& child : children) {
        if (child) child->Close();
    }
    if (auto self = m_self.lock()) {
        ZTCloseEventParameter closed(ClosedEvent);
        closed.SetView(self);
        ZTEvent event;
        closed.WriteTo(event);
        DispatchEvent(event);
    }
}

// Goes from the view down to its subviews. The dispatch result is ignored, so a handler that
// handles the event does not keep it from the subviews.
void ZTView::NotifyActivationChanged() {
    ZTEvent event(ActivationChangedEvent);
    DispatchEvent(event);
    ZTViewList children;
    GetSubviews(children);
    for (const auto& child : children) {
        if (child) child->NotifyActivationChanged();
    }
}

void ZTView::NotifyColorSchemeChanged() {
    ZTEvent event(ColorSchemeChangedEvent);
    DispatchEvent(event);
    // The list is filled after the dispatch, so it reflects subviews that this view's handlers
    // have just added or removed.
    ZTViewList children;
    GetSubviews(children);
    for (const auto& child : children) {
        if (child) child->NotifyColorSchemeChanged();
    }
}

} // namespace Zantor
