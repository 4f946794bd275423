/*
 * Keeps two child panes on either side of a divider whose position and limits sit in the view's
 * property store. SetFrame turns the margins into a minimum and maximum, holds the requested
 * position within them, stores the result and then frames the panes from it. Mouse moves set the
 * hover flag that a button press relies on, and a drag moves just a preview bar until EndDrag
 * stores the new position and sends the notice. The free functions at the end work on the same
 * properties, so owners and the container share one state.
 */
#include "framework/library/tags/ZTSplitViewContainer.h"

#include <algorithm>

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace Zantor {

ZTIdentifier ZTSplitViewContainer::VerticalProperty;
ZTIdentifier ZTSplitViewContainer::PositionProperty;
ZTIdentifier ZTSplitViewContainer::RequestedPositionProperty;
ZTIdentifier ZTSplitViewContainer::DividerLockedProperty;
ZTIdentifier ZTSplitViewContainer::LimitsEnabledProperty;
ZTIdentifier ZTSplitViewContainer::StartMarginProperty;
ZTIdentifier ZTSplitViewContainer::EndMarginProperty;
ZTIdentifier ZTSplitViewContainer::MinimumProperty;
ZTIdentifier ZTSplitViewContainer::MaximumProperty;
ZTIdentifier ZTSplitViewContainer::DividerMovedNotification;
ZTIdentifier ZTSplitViewContainer::OldPositionParameter;
ZTIdentifier ZTSplitViewContainer::NewPositionParameter;
ZTIdentifier ZTSplitViewContainer::LayoutRequestNotification;

namespace {

constexpr int32_t kDividerThickness = 4;
constexpr int32_t kGripColor = 17;
// Stands for an unset position and for an unset limit alike, so every clamp tests for it before
// comparing.
constexpr int32_t kNone = -1;

// False for a null view as well as for a property without a value, which lets callers tell a
// stored 0 from nothing stored.
bool ReadInt(const std::shared_ptr<ZTView>& view, uint32_t id, int64_t& out) {
    return view && view->GetVault().GetInt64Value(id, out) != 0;
}

int32_t IntOr(const std::shared_ptr<ZTView>& view, uint32_t id, int32_t fallback) {
    int64_t v = 0;
    return ReadInt(view, id, v) ? int32_t(v) : fallback;
}

void WriteInt(const std::shared_ptr<ZTView>& view, uint32_t id, int32_t value) {
    if (view) view->GetVault().SetInt64Value(id, int64_t(value));
}

// The panes: the first two children, in the order they were added.
void Panes(ZTView& view, ZTViewList& out) { view.GetSubviews(out); }

} // namespace

ZTSplitViewContainer::ZTSplitViewContainer() { SetMouseAcceptance(3); }

ZTSplitViewContainer::~ZTSplitViewContainer() = default;

std::shared_ptr<ZTSplitViewContainer> ZTSplitViewContainer::Create() {
    auto view = CreateControl<ZTSplitViewContainer>();
    // The property functions take the shared pointer, so these defaults are written once the view
    // exists and not in the constructor.
    SetSplitVertical(view, false);
    SetSplitPosition(view, kNone);
    return view;
}

void ZTSplitViewContainer::GetClassName(ZTString& out) const { out = ZTString("ZTSplitViewContainer"); }

int32_t ZTSplitViewContainer::GetDividerThickness() {
    SSize scaled{0, 0};
    ScaleSize(scaled, SSize{kDividerThickness, kDividerThickness});
    return std::max(scaled.width, scaled.height);
}

SRect ZTSplitViewContainer::GetDividerRect() {
    const auto self = GetSelf();
    SRect r = GetBounds();
    const bool vertical = IsSplitVertical(self);
    int32_t position = GetEffectiveSplitPosition(self);
    // With no position stored, the middle is written as the requested position too, so it stays
    // put from then on: bounds from 0 to 400 fix it at 200, whatever the later size.
    if (position == kNone) {
        position = vertical ? (r.top + r.bottom) / 2 : (r.left + r.right) / 2;
        SetSplitPosition(self, position);
    }
    // The far edge is built from the near one, so an odd thickness loses no pixel: 5 at position
    // 100 covers 98 to 103.
    const int32_t t = GetDividerThickness(), h = t / 2;
    if (vertical) {
        r.top = position - h;
        r.bottom = position - h + t;
    } else {
        r.left = position - h;
        r.right = position - h + t;
    }
    return r;
}

void ZTSplitViewContainer::Layout() {
    ZTViewList children;
    Panes(*this, children);
    // A third child is tolerated but gets no frame here; with four or more nothing is laid out.
    if (children.empty() || children.size() > 3) return;
    if (children.size() == 1) {
        if (children[0]) children[0]->SetFrame(GetBounds());
        return;
    }
    if (children[0] && children[1]) LayoutPanes();
}

// Frames the panes from the stored position as it stands, with no midpoint for -1, so a position
// has to be stored first, as SetFrame does. With bounds from 0 to 400, thickness 4 and position
// 100, the first pane ends at 98 and the second starts at 102.
void ZTSplitViewContainer::LayoutPanes() {
    ZTViewList children;
    Panes(*this, children);
    if (children.size() < 2 || !children[0] || !children[1]) return;
    // Storing the position lays the panes out again: this guard keeps that from recursing.
    if (m_laying) return;
    m_laying = 1;
    const auto self = GetSelf();
    const bool vertical = IsSplitVertical(self);
    const SRect bounds = GetBounds();
    const int32_t t = GetDividerThickness();
    int32_t h = t / 2, r = t - h;
    int32_t p = GetSplitPosition(self);
    // With one pane hidden the divider takes no room and its edge moves to the hidden pane's side.
    // Only the local position changes, so the old split comes back at the next layout after the
    // pane is shown again.
    if (!children[0]->IsVisible()) {
        h = r = 0;
        p = 0;
    } else if (!children[1]->IsVisible()) {
        h = r = 0;
        p = vertical ? bounds.bottom : bounds.right;
    }
    SRect start = bounds, end = bounds;
    if (vertical) {
        start.bottom = p - h;
        end.top = p + r;
    } else {
        start.right = p - h;
        end.left = p + r;
    }
    children[0]->SetFrame(start);
    children[1]->SetFrame(end);
    m_laying = 0;
}

void ZTSplitViewContainer::SetFrame(const SRect& frame) {
    ZTView::SetFrame(frame);
    ZTViewList children;
    Panes(*this, children);
    if (children.size() >= 2 && children[0] && children[1]) {
        const auto self = GetSelf();
        const bool vertical = IsSplitVertical(self);
        const SRect bounds = GetBounds();
        const int32_t t = GetDividerThickness();
        int32_t startMargin = 0, endMargin = 0;
        if ((GetSplitLimitsEnabled(self) & 1) && GetSplitMargins(self, startMargin, endMargin)) {
            // Half the divider is added to each margin because the position is the divider's
            // middle. Margins 50 and 80 with thickness 4 in a width of 400 give 52 and 318, which
            // leaves the panes exactly 50 and 80 at the two extremes. Both must be stored before
            // the position is clamped below.
            SetSplitMinimum(self, startMargin + t / 2);
            SetSplitMaximum(self, (vertical ? bounds.bottom - bounds.top : bounds.right - bounds.left) - endMargin - t / 2);
        }
        int32_t position = GetEffectiveSplitPosition(self);
        if (position == kNone) position = vertical ? (bounds.top + bounds.bottom) / 2 : (bounds.left + bounds.right) / 2;
        // Stores the position alone. The requested one stays -1 for a centred divider, so the next
        // resize centres it again until GetDividerRect or a drag fixes a place.
        SetSplitPositionValue(self, position);
    }
    UpdateDividerLock();
    Layout();
}

// Locks the divider while there are fewer than two children. HandleMouseMove then returns at once,
// so no hover starts and with it no drag.
void ZTSplitViewContainer::UpdateDividerLock() {
    SetViewFlag(GetSelf(), DividerLockedProperty, GetSubviewCount() < 2 ? 1 : 0, false);
}

bool ZTSplitViewContainer::CanDrag() {
    ZTViewList children;
    Panes(*this, children);
    if (children.size() < 2) return false;
    const auto self = GetSelf();
    // Limits that were never stored are both -1, and -1 < -1 is false, so a container without a
    // range cannot be dragged. The same test stops a drag when the margins leave no room between
    // them.
    if (!(GetSplitMinimum(self) < GetSplitMaximum(self))) return false;
    int32_t visible = 0;
    for (const auto& child : children)
        if (child && child->IsVisible()) ++visible;
    return visible >= 2;
}

int32_t ZTSplitViewContainer::PositionFromPoint(const SPoint& point) {
    const auto self = GetSelf();
    int32_t v = IsSplitVertical(self) ? point.y : point.x;
    const int32_t minimum = GetSplitMinimum(self), maximum = GetSplitMaximum(self);
    if (minimum != kNone && v < minimum) v = minimum;
    if (maximum != kNone && v > maximum) v = maximum;
    return v;
}

uint32_t ZTSplitViewContainer::HandleMouseMove(ZTEvent& event) {
    const auto self = GetSelf();
    if (GetViewFlag(self, DividerLockedProperty)) return 0;
    const SPoint point = ZTMouseEventParameter(event).GetPoint();
    const uint32_t kind = event.GetKind();
    // Leaving the view in the middle of a drag commits it at the exit point, just as a button
    // release would. EndDrag has to run before StopDrag clears the drag flag and before the hover
    // flag goes.
    if (kind == MouseExitedEvent) {
        if (m_hovering) {
            if (m_dragging) EndDrag(point);
            StopDrag();
            m_hovering = 0;
            SetCursor(nullptr);
        }
        return 1;
    }
    // The panes keep their frames during the drag; only the preview bar follows. Returning before
    // the hover test keeps m_hovering set when the pointer runs off the old divider place, and the
    // release needs that flag to commit.
    if (m_dragging) {
        m_dragPosition = PositionFromPoint(point);
        Invalidate();
        return 1;
    }
    const SRect divider = GetDividerRect();
    const bool inside = point.x >= divider.left && point.x < divider.right && point.y >= divider.top &&
                        point.y < divider.bottom;
    // The cursor changes only when the pointer crosses the divider's edge, not on each move. Hover
    // is noted even if dragging is impossible, so the press checks CanDrag again.
    if (inside && !m_hovering) {
        m_hovering = 1;
        if (CanDrag()) SetCursor(GetFrameworkCursor(IsSplitVertical(self) ? CursorKey10 : CursorKey11));
    } else if (!inside && m_hovering) {
        m_hovering = 0;
        SetCursor(nullptr);
    }
    return 1;
}

// Does no hit test of its own: a press counts if the last mouse move left m_hovering set. StopDrag
// runs on each release, with or without a drag, so the capture is given back in both cases.
uint32_t ZTSplitViewContainer::HandleLeftButton(ZTEvent& event) {
    const SPoint point = ZTMouseEventParameter(event).GetPoint();
    const uint32_t kind = event.GetKind();
    if (kind == LeftButtonDownEvent) {
        if (m_hovering && CanDrag()) {
            m_dragging = 1;
            SetMouseCapture();
            m_dragPosition = PositionFromPoint(point);
            Invalidate();
        }
    } else if (kind == LeftButtonUpEvent) {
        if (m_hovering && m_dragging) EndDrag(point);
        StopDrag();
    }
    return 1;
}

void ZTSplitViewContainer::StopDrag() {
    ReleaseMouseCapture();
    // Tested before the flag is cleared, so that the preview bar is painted away after a real drag
    // and a plain click costs no repaint.
    if (m_dragging) Invalidate();
    m_dragging = 0;
}

// Stores the clamped point as both requested and actual position, so later resizes start from the
// user's choice. The old value is read first because the write replaces it, and the notice goes
// out last so that listeners already find the new position. IsDragging still answers true for
// them, since StopDrag follows.
void ZTSplitViewContainer::EndDrag(const SPoint& point) {
    const auto self = GetSelf();
    const int32_t before = GetSplitPosition(self);
    const int32_t after = PositionFromPoint(point);
    SetSplitPosition(self, after);
    Invalidate();
    ZTEvent notice(ControlNotificationEvent);
    SetSenderId(notice, DividerMovedNotification.Get());
    SetSenderView(notice, self);
    notice.GetParameters().SetInt64Value(OldPositionParameter, int64_t(before));
    notice.GetParameters().SetInt64Value(NewPositionParameter, int64_t(after));
    DispatchEvent(notice);
}

void ZTSplitViewContainer::SetPropertyValue(uint32_t id, std::any& value) {
    ZTView::SetPropertyValue(id, value);
    // A position that is being removed arrives without a value and leaves the panes where they
    // are.
    if (id == PositionProperty.Get() && value.has_value()) LayoutPanes();
}

uint32_t ZTSplitViewContainer::HandleEvent(ZTEvent& event) {
    // The receiving end of RequestSplitLayout. It goes straight to LayoutPanes, so a lone child is
    // not given a new frame by this route.
    if (event.GetKind() == ControlNotificationEvent && GetSenderId(event) == LayoutRequestNotification.Get()) {
        LayoutPanes();
        return 1;
    }
    return ZTView::HandleEvent(event);
}

uint32_t ZTSplitViewContainer::Draw(ZTEvent& event) {
    // The base draws first so that the grip and the preview bar lie on top of it.
    const uint32_t handled = ZTView::Draw(event);
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return handled;
    const bool vertical = IsSplitVertical(GetSelf());
    if (CanDrag()) {
        const SRect r = GetDividerRect();
        const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        const ZTRGBColor grip = draw.GetColor(kGripColor);
        // Five dots run along the divider, 4 pixels apart and centred: with cx at 100 a vertical
        // split gets them at 92, 96, 100, 104 and 108.
        for (int32_t d : {-8, -4, 0, 4, 8})
            context->DrawPixel(vertical ? cx + d : cx, vertical ? cy : cy + d, grip, ZTChannel(uint8_t(255)));
    }
    if (m_dragging) {
        // The bar spans the whole container across the split and sits at the drag position, while
        // the grip above stays at the stored one.
        const SRect bounds = GetBounds();
        const int32_t t = GetDividerThickness(), h = t / 2;
        SRect bar = bounds;
        if (vertical) {
            bar.top = m_dragPosition - h;
            bar.bottom = bar.top + t;
        } else {
            bar.left = m_dragPosition - h;
            bar.right = bar.left + t;
        }
        context->FillRect(bar.left, bar.top, bar.right, bar.bottom, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)),
                          ZTChannel(uint8_t(0x80)));
    }
    return handled;
}

void SetSplitVertical(const std::shared_ptr<ZTView>& view, bool vertical) {
    if (view) view->GetVault().SetUIntValue(ZTSplitViewContainer::VerticalProperty, vertical ? 1u : 0u);
}

bool IsSplitVertical(const std::shared_ptr<ZTView>& view) {
    return GetViewFlag(view, ZTSplitViewContainer::VerticalProperty) != 0;
}

void SetSplitPosition(const std::shared_ptr<ZTView>& view, int32_t position) {
    // The requested value goes first, so whatever reacts to the position write already reads a
    // matching pair.
    WriteInt(view, ZTSplitViewContainer::RequestedPositionProperty, position);
    WriteInt(view, ZTSplitViewContainer::PositionProperty, position);
}

void SetSplitPositionValue(const std::shared_ptr<ZTView>& view, int32_t position) {
    WriteInt(view, ZTSplitViewContainer::PositionProperty, position);
}

int32_t GetSplitPosition(const std::shared_ptr<ZTView>& view) {
    return IntOr(view, ZTSplitViewContainer::PositionProperty, kNone);
}

int32_t GetSplitRequestedPosition(const std::shared_ptr<ZTView>& view) {
    return IntOr(view, ZTSplitViewContainer::RequestedPositionProperty, GetSplitPosition(view));
}

// Reading has a side effect: the clamped value is stored as the position, while the requested one
// is kept. A request of 300 under a maximum of 200 gives 200, and once the container grows and the
// maximum reaches 400 the divider returns to 300.
int32_t GetEffectiveSplitPosition(const std::shared_ptr<ZTView>& view) {
    int32_t v = GetSplitRequestedPosition(view);
    const int32_t minimum = GetSplitMinimum(view), maximum = GetSplitMaximum(view);
    if (minimum != kNone && v < minimum)
        v = minimum;
    else if (maximum != kNone && v > maximum)
        v = maximum;
    SetSplitPositionValue(view, v);
    return v;
}

// Stores margins only. The minimum and maximum that clamping uses are worked out from them in the
// next SetFrame.
void SetSplitLimits(const std::shared_ptr<ZTView>& view, int32_t startMargin, int32_t endMargin) {
    WriteInt(view, ZTSplitViewContainer::LimitsEnabledProperty, 1);
    WriteInt(view, ZTSplitViewContainer::StartMarginProperty, startMargin);
    WriteInt(view, ZTSplitViewContainer::EndMarginProperty, endMargin);
}

int32_t GetSplitLimitsEnabled(const std::shared_ptr<ZTView>& view) {
    return IntOr(view, ZTSplitViewContainer::LimitsEnabledProperty, 0);
}

// Both values are read before either output is written, so on false the caller's variables are
// unchanged.
bool GetSplitMargins(const std::shared_ptr<ZTView>& view, int32_t& startMargin, int32_t& endMargin) {
    int64_t s = 0, e = 0;
    if (!ReadInt(view, ZTSplitViewContainer::StartMarginProperty, s) ||
        !ReadInt(view, ZTSplitViewContainer::EndMarginProperty, e))
        return false;
    startMargin = int32_t(s);
    endMargin = int32_t(e);
    return true;
}

void SetSplitMinimum(const std::shared_ptr<ZTView>& view, int32_t value) {
    WriteInt(view, ZTSplitViewContainer::MinimumProperty, value);
}

int32_t GetSplitMinimum(const std::shared_ptr<ZTView>& view) {
    return IntOr(view, ZTSplitViewContainer::MinimumProperty, kNone);
}

void SetSplitMaximum(const std::shared_ptr<ZTView>& view, int32_t value) {
    WriteInt(view, ZTSplitViewContainer::MaximumProperty, value);
}

int32_t GetSplitMaximum(const std::shared_ptr<ZTView>& view) {
    return IntOr(view, ZTSplitViewContainer::MaximumProperty, kNone);
}

void RequestSplitLayout(const std::shared_ptr<ZTView>& view) {
    // A null or unowned view is skipped without an error; otherwise the notice reaches LayoutPanes
    // through HandleEvent.
    if (!view || !view->IsOwned()) return;
    ZTEvent notice(ControlNotificationEvent);
    SetSenderId(notice, ZTSplitViewContainer::LayoutRequestNotification.Get());
    SetSenderView(notice, view);
    view->DispatchEvent(notice);
}

// Null for a null view and for a view of another type.
std::shared_ptr<ZTSplitViewContainer> AsSplitViewContainer(const std::shared_ptr<ZTView>& view) {
    return std::dynamic_pointer_cast<ZTSplitViewContainer>(view);
}

} // namespace Zantor
