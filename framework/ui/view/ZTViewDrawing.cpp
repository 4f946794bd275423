// Drawing of the children, invalidation, the visible and enabled flags and hit testing.
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTHitTestEventParameter.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

ZTIdentifier VisibilityChangedEvent;
ZTIdentifier EnabledChangedEvent;

uint32_t ZTView::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 0;
    const SRect update = parameter.GetUpdateRect();
    const SPoint origin = context->GetOrigin();
    const SRect clip = context->GetClipRect();
    ZTGraphicContextState state;
    state.Save(*context);
    std::shared_ptr<ZTView> focus;
    if (parameter.GetDrawFlags() & 0x100) focus = GetFocusView();

    // Only the children inside the update are held for the drawing, which may change the list.
    ZTViewList children;
    for (const auto& child : m_children) {
        if (!child || !child->m_visible || child->m_boardWindow) continue;
        SRect r1 = child->m_frame;
        if (r1.Intersect(update)) children.push_back(child);
    }
    for (const auto& child : children) {
        if (!child->m_visible || child->m_boardWindow) continue;
        const SRect frame = child->m_frame;
        SRect r1 = frame;
        if (!r1.Intersect(update)) continue;
        SRect r2 = frame;
        if (!r2.Intersect(clip)) continue;
        r1.Offset(-frame.left, -frame.top);
        r2.Offset(-frame.left, -frame.top);
        SRect r3 = r2;
        if (!r3.Intersect(r1)) continue;
        state.Restore();
        context->SetOrigin(SPoint{origin.x + frame.left, origin.y + frame.top});
        context->SetClipRect(r3);
        ZTDrawEventParameter childParameter(parameter);
        childParameter.SetUpdateRect(r1);
        if (focus && child == focus) childParameter.SetDrawFlags(childParameter.GetDrawFlags() | 2);
        ZTEvent childEvent(event);
        childParameter.WriteTo(childEvent);
        try {
            child->DispatchEvent(childEvent);
        } catch (...) {
            // A failing child must not keep its siblings from drawing.
        }
    }
    state.Restore();
    return 0;
}

void ZTView::Invalidate() { InvalidateRect(GetBounds()); }

void ZTView::InvalidateRect(const SRect& rect) {
    SRect visible;
    GetVisibleRect(visible);
    SRect area = rect;
    if (!area.Intersect(visible)) return;
    std::shared_ptr<ZTView> root = GetRootView();
    if (!root) return;
    SRect window;
    ConvertRectToWindow(window, area);
    root->InvalidateWindowRect(window);
}

void InvalidateView(const std::shared_ptr<ZTView>& view) {
    if (view) view->Invalidate();
}

bool ZTView::IsEffectivelyVisible() const {
    if (!m_visible || m_self.expired()) return false;
    for (auto v = m_parent.lock(); v; v = v->m_parent.lock()) {
        if (!v->m_visible) return false;
    }
    return true;
}

bool ZTView::IsEffectivelyEnabled() const {
    if (!m_enabled || m_self.expired()) return false;
    for (auto v = m_parent.lock(); v; v = v->m_parent.lock()) {
        if (!v->m_enabled) return false;
    }
    return true;
}

void ZTView::SetVisible(bool visible) {
    const bool changed = visible != (m_visible != 0);
    if (visible) m_visible = 1;
    if (m_boardWindow) {
        if (auto root = GetRootView()) {
            root->ShowBoard(m_boardWindow, IsEffectivelyVisible());
            root->SetBoardFrame(m_boardWindow, BoardFrameRect());
        }
    }
    if (!changed) return;
    auto parent = m_parent.lock();
    if (!parent || parent->IsEffectivelyVisible()) Invalidate();
    if (!visible) m_visible = 0;
    ZTEvent event(VisibilityChangedEvent);
    DispatchEvent(event);
    UpdateBoardWindowVisibility();
    if (!visible) {
        if (auto root = GetRootView()) root->ValidateFocus();
    }
    ReregisterToolTips();
}

void ZTView::SetEnabled(bool enabled) {
    if (enabled == (m_enabled != 0)) return;
    m_enabled = enabled ? 1 : 0;
    auto parent = m_parent.lock();
    if (IsEffectivelyVisible() && (!parent || parent->IsEffectivelyEnabled())) Invalidate();
    ZTEvent event(EnabledChangedEvent);
    DispatchEvent(event);
    UpdateBoardWindowEnabled();
    if (!enabled) {
        if (auto root = GetRootView()) root->ValidateFocus();
    }
}

bool ZTView::IsInputEnabled() {
    if (!IsEffectivelyEnabled()) return false;
    auto root = GetForwardRoot();
    return root ? root->IsInputEnabled() : false;
}

void ZTView::GetVisibleRect(SRect& out) {
    if (!IsEffectivelyVisible()) {
        out = SRect{0, 0, 0, 0};
        return;
    }
    out = GetBounds();
    if (auto parent = m_parent.lock()) {
        SRect parentVisible;
        parent->GetVisibleRect(parentVisible);
        parentVisible.Offset(-m_frame.left, -m_frame.top);
        out.Intersect(parentVisible);
    }
}

bool ZTView::HitTest(int32_t& code, const SPoint& point) {
    code = 0;
    if (m_mouseAcceptance == 0) return false;
    const SRect bounds = GetBounds();
    if (point.x < bounds.left || point.x >= bounds.right || point.y < bounds.top || point.y >= bounds.bottom)
        return false;
    ZTHitTestEventParameter hit(HitTestEvent);
    hit.SetPoint(point);
    hit.SetHit(1);
    hit.SetHitPart(0);
    ZTEvent event;
    hit.WriteTo(event);
    if (!DispatchEvent(event)) return true;
    const ZTHitTestEventParameter answer(event);
    if (!answer.GetHit()) return false;
    code = answer.GetHitPart();
    return true;
}

std::shared_ptr<ZTView> ZTView::FindViewAt(const SPoint& point) {
    int32_t code = 0;
    if (!m_visible || !HitTest(code, point)) return nullptr;
    if (!m_childrenHit) return m_self.lock();
    // Only the children whose frame holds the point can answer; they are held, topmost first, because hit
    // test handlers may change the list.
    ZTViewList candidates;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const ZTView* child = it->get();
        if (!child || !child->m_visible) continue;
        const SRect& f = child->m_frame;
        if (point.x >= f.left && point.x < f.right && point.y >= f.top && point.y < f.bottom) candidates.push_back(*it);
    }
    for (const auto& child : candidates) {
        const SPoint local{point.x - child->m_frame.left, point.y - child->m_frame.top};
        if (auto found = child->FindViewAt(local)) return found;
    }
    return m_self.lock();
}

} // namespace Zantor
