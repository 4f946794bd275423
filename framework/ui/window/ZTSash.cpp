// The root view's pointer routing: mouse events to the capturing view or the view under the pointer,
// hover enter and leave, context-menu events, gestures, drop targets, tooltip regions and the cursor.
#include "framework/ui/window/ZTSash.h"

#include "framework/app/ZTCursor.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTToolTipEventParameter.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

ZTSash::ZTSash(const std::shared_ptr<ZTWindow>& window) : m_window(window) {
    // The root itself never becomes the target of a mouse or key event.
    SetMouseAcceptance(0);
    SetFocusAcceptance(0);
}

ZTSash::~ZTSash() = default;

std::shared_ptr<ZTSash> ZTSash::Create(const std::shared_ptr<ZTWindow>& window) {
    return std::static_pointer_cast<ZTSash>(ZTView::MakeShared(new ZTSash(window)));
}

void ZTSash::GetClassName(ZTString& out) const { out = ZTString("ZTSash"); }

std::shared_ptr<ZTView> ZTSash::GetMouseCaptureView() { return m_captureView.lock(); }
std::shared_ptr<ZTView> ZTSash::GetGestureTargetView() { return m_gestureTarget.lock(); }

bool ZTSash::HitTest(int32_t& code, const SPoint& point) {
    code = 0;
    const SRect bounds = GetBounds();
    return bounds.ContainsPoint(point);
}

std::shared_ptr<ZTCursor> ZTSash::GetCursorAt(const SPoint& point) {
    if (auto capture = m_captureView.lock()) return capture->GetCursor();
    return ZTView::GetCursorAt(point);
}

// ---- Capture ----

bool ZTSash::SetMouseCaptureView(ZTView* view) {
    auto window = GetWindow();
    if (!view || view == this || !view->IsOwned() || !window) return false;
    auto next = view->GetSelf();
    if (window->HasMouseCapture()) {
        auto current = m_captureView.lock();
        if (current != next) {
            m_captureView = next;
            if (current) {
                ZTEvent lost(MouseCaptureLostEvent);
                current->DispatchEvent(lost);
            }
        }
        return true;
    }
    m_captureView = next;
    if (!window->SetMouseCapture()) {
        m_captureView.reset();
        return false;
    }
    return true;
}

void ZTSash::ReleaseMouseCaptureView(ZTView* view) {
    auto current = m_captureView.lock();
    if (!current || current.get() != view) return;
    // Forgotten first: the platform reports the loss of its capture at once, and the view letting go is
    // not told that it lost it.
    m_captureView.reset();
    if (auto window = GetWindow()) window->ReleaseMouseCapture();
}

// ---- Deliveries ----

uint32_t ZTSash::Deliver(const std::shared_ptr<ZTView>& receiver, const ZTEvent& event, uint32_t kind) {
    return DeliverCopy(receiver, event, kind, 0);
}

uint32_t ZTSash::DeliverCopy(const std::shared_ptr<ZTView>& receiver, const ZTEvent& event, uint32_t kind,
                             uint32_t cause) {
    if (!receiver) return 0;
    // The receiver gets a fresh event holding only the payload, in its own coordinates.
    ZTMouseEventParameter mouse(event);
    mouse.SetKind(kind);
    if (cause) mouse.SetCause(cause);
    SPointD local;
    receiver->ConvertPointFromWindowD(local, mouse.GetWindowLocation());
    mouse.SetViewLocation(local);
    SPointD tracking;
    receiver->ConvertPointFromWindowD(tracking, mouse.GetTrackingLocation());
    mouse.SetTrackingLocation(tracking);
    ZTEvent copy(kind);
    mouse.WriteTo(copy);
    return receiver->DispatchEvent(copy);
}

void ZTSash::LeaveHoverView(const ZTEvent& event) {
    if (auto hover = m_hoverView.lock()) {
        m_hoverView.reset();
        DeliverCopy(hover, event, MouseExitedEvent, event.GetKind());
    }
    m_hoverView.reset();
}

void ZTSash::SendContextMenuEvents(const std::shared_ptr<ZTView>& receiver, ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == RightButtonDownEvent) {
        if (auto capture = m_captureView.lock()) capture->ReleaseMouseCapture();
        Deliver(receiver, event, ContextMenuPressEvent);
    } else if (kind == RightButtonUpEvent) {
        Deliver(receiver, event, ContextMenuReleaseEvent);
    }
}

namespace {

bool InContextMenuMode(const ZTView& view) { return (view.GetMouseAcceptance() & 0x8) != 0; }

} // namespace

uint32_t ZTSash::HandleMouse(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const ZTMouseEventParameter mouse(event);
    if (kind == MouseCaptureLostEvent) {
        if (auto former = m_captureView.lock()) {
            m_captureView.reset();
            Deliver(former, event, kind);
        }
        UpdateCursor(event);
        return 0;
    }
    if (auto capture = m_captureView.lock()) {
        if (InContextMenuMode(*capture) && mouse.IsContextMenuTrigger()) {
            SendContextMenuEvents(capture, event);
            return 1;
        }
        return Deliver(capture, event, kind);
    }
    if (kind == MouseExitedEvent) {
        LeaveHoverView(event);
        return 0;
    }
    const auto self = GetSelf();
    std::shared_ptr<ZTView> hit = FindViewAt(mouse.GetWindowPoint());
    if (hit == self) hit.reset();
    std::shared_ptr<ZTView> target;
    if (hit) {
        target = FindMouseTarget(hit, mouse.GetKindGroup(), mouse.GetBlockingState());
        if (target == self) target.reset();
    }
    if (hit) {
        if (hit != m_hoverView.lock()) {
            LeaveHoverView(event);
            // Only a view that follows motion is told that the pointer entered it.
            if (hit == target && target->AcceptsMouseInput(1, mouse.GetBlockingState())) {
                m_hoverView = hit;
                DeliverCopy(hit, event, MouseEnteredEvent, kind);
            }
        }
    } else {
        LeaveHoverView(event);
    }
    uint32_t result = 0;
    if (kind != MouseEnteredEvent && target) {
        if (InContextMenuMode(*target) && mouse.IsContextMenuTrigger()) {
            SendContextMenuEvents(target, event);
            result = 1;
        } else {
            result = Deliver(target, event, kind);
        }
    }
    UpdateCursor(event);
    return result;
}

void ZTSash::UpdateCursor(const ZTEvent& event) {
    auto window = GetWindow();
    if (!window) return;
    const ZTMouseEventParameter mouse(event);
    if (auto view = FindViewAt(mouse.GetWindowPoint())) window->SetCursor(view->GetCursor());
}

// ---- Gestures ----

uint32_t ZTSash::HandleGesture(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    auto deliver = [&](const std::shared_ptr<ZTView>& receiver) -> uint32_t {
        ZTGestureEventParameter gesture(event);
        SPointD local;
        receiver->ConvertPointFromWindowD(local, gesture.GetWindowLocation());
        gesture.SetViewLocation(local);
        SPointD second;
        receiver->ConvertPointFromWindowD(second, gesture.GetPreviousViewLocation());
        gesture.SetPreviousViewLocation(second);
        ZTEvent copy(event);
        gesture.WriteTo(copy);
        return receiver->DispatchEvent(copy);
    };
    if (kind == GestureSequenceBeganEvent) {
        m_gestureTarget.reset();
        return 0;
    }
    if (kind == GestureSequenceEndedEvent) {
        auto former = m_gestureTarget.lock();
        m_gestureTarget.reset();
        return former ? deliver(former) : 0;
    }
    if (auto target = m_gestureTarget.lock()) return deliver(target);
    if (!ZTGestureEventParameter::IsGestureBegan(kind)) return 0;
    const ZTGestureEventParameter gesture(event);
    const auto self = GetSelf();
    auto hit = FindViewAt(TruncatePoint(gesture.GetWindowLocation()));
    if (!hit || hit == self) return 0;
    auto target = FindGestureTarget(hit, gesture.GetGestureGroup(), gesture.GetBlockingState());
    if (!target || target == self) return 0;
    m_gestureTarget = target;
    return deliver(target);
}

// ---- Drop targets ----

int32_t ZTSash::DeliverDrop(const std::shared_ptr<ZTView>& receiver, const ZTEvent& event, uint32_t kind) {
    ZTDropTargetEventParameter drop(event);
    drop.SetKind(kind);
    SPointD local;
    receiver->ConvertPointFromWindowD(local, drop.GetWindowLocation());
    drop.SetViewLocation(local);
    ZTEvent copy(event);
    copy.SetKind(kind);
    drop.WriteTo(copy);
    if (!receiver->DispatchEvent(copy)) return 0;
    return ZTDropTargetEventParameter(copy).GetEffect();
}

void ZTSash::LeaveDropView(const ZTEvent& event) {
    auto former = m_dropView.lock();
    m_dropView.reset();
    if (former) DeliverDrop(former, event, DragLeftEvent);
}

uint32_t ZTSash::HandleDropTargetRouting(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    ZTDropTargetEventParameter drop(event);
    if (kind == DragLeftEvent) {
        LeaveDropView(event);
    } else {
        const auto self = GetSelf();
        std::shared_ptr<ZTView> target;
        if (auto hit = FindViewAt(drop.GetWindowPoint())) target = FindDropTarget(hit, event);
        if (target == self) target.reset();
        if (target) {
            if (target != m_dropView.lock()) {
                LeaveDropView(event);
                m_dropView = target;
                drop.SetEffect(DeliverDrop(target, event, DragEnteredEvent));
            }
            if (kind != DragEnteredEvent) drop.SetEffect(DeliverDrop(target, event, kind));
        } else {
            LeaveDropView(event);
        }
    }
    drop.WriteTo(event);
    return 1;
}

// ---- Tooltip regions ----

bool ZTSash::AddToolTipRegion(ZTView* view, int32_t flag, uint32_t tag, const SRect& viewRect) {
    auto window = GetWindow();
    if (!view || view == this || !view->IsOwned() || !window) return false;
    RemoveToolTipRegion(view, flag, tag);
    // A hidden view keeps no region, whatever part of it was visible when it was registered.
    if (!view->IsEffectivelyVisible()) return false;
    SRect rect = viewRect;
    if (!rect.Intersect(view->GetBounds())) return false;
    SRect windowRect;
    view->ConvertRectToWindow(windowRect, rect);
    const int32_t id = window->AddPanelToolTip(windowRect);
    if (id == 0) return false;
    const uint64_t key = uint64_t(uint32_t(id));
    const auto it = m_toolTips.insert(m_toolTips.end(), SToolTipRegion{view->GetSelf(), view, flag, tag, key, windowRect});
    m_toolTipsByView[view].push_back(it);
    m_toolTipsByKey.emplace(key, it);
    return true;
}

void ZTSash::RemoveToolTipRegion(ZTView* view, int32_t flag, uint32_t tag) {
    const auto byView = m_toolTipsByView.find(view);
    if (byView == m_toolTipsByView.end()) return;
    auto& regions = byView->second;
    for (auto at = regions.begin(); at != regions.end(); ++at) {
        const auto it = *at;
        if (!((flag != 0 && it->flag != 0) || it->tag == tag)) continue;
        if (auto window = GetWindow()) window->RemovePanelToolTip(int32_t(it->key));
        if (const auto byKey = m_toolTipsByKey.find(it->key); byKey != m_toolTipsByKey.end() && byKey->second == it)
            m_toolTipsByKey.erase(byKey);
        m_toolTips.erase(it);
        regions.erase(at);
        if (regions.empty()) m_toolTipsByView.erase(byView);
        return;
    }
}

uint32_t ZTSash::HandleToolTip(ZTEvent& event) {
    ZTToolTipEventParameter tip(event);
    auto deliver = [&](const std::shared_ptr<ZTView>& view, const SToolTipRegion* region) -> uint32_t {
        if (!view || !view->IsEffectivelyVisible()) return 0;
        SPointD local;
        view->ConvertPointFromWindowD(local, tip.GetWindowLocation());
        tip.SetViewLocation(local);
        ZTEvent copy(event);
        if (region) {
            // The view looks its text up by the region's tag (0 for its whole-view text).
            tip.SetToolId(region->tag);
            if (region->flag == 0) tip.SetKind(AreaToolTipRequestEvent);
        }
        tip.WriteTo(copy);
        const uint32_t handled = view->DispatchEvent(copy);
        // The answer text goes back to the window through the event it passed.
        ZTToolTipEventParameter answer(copy);
        ZTString text;
        answer.GetText(text);
        ZTToolTipEventParameter back(event);
        back.SetText(text);
        back.WriteTo(event);
        return handled;
    };
    if (const auto it = m_toolTipsByKey.find(tip.GetToolId()); it != m_toolTipsByKey.end())
        return deliver(it->second->view.lock(), &*it->second);
    auto view = FindViewAt(tip.GetWindowPoint());
    if (view == GetSelf()) return 0;
    return deliver(view, nullptr);
}

} // namespace Zantor
