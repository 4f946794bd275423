/*
 * Implements a view that shows one content view through a viewport, with a horizontal and a
 * vertical bar beside it. Position, sizes, steps, placement and content live in the property
 * store: the static setters write them, and SetPropertyValue applies each write to the bars, the
 * viewport or the content. The bars decide which position is valid, so a written position passes
 * through them before it is stored. Events of the parts return through Observe, while wheel, pan
 * and the auto-scroll timer enter through the handlers. Scrolling does not move the content's
 * frame; the content has to apply the position itself. It reaches its scroll view through the
 * Content functions at the end.
 */
#include "framework/ui/controls/ZTScrollView.h"

#include <algorithm>
#include <cstdlib>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTHotKeyEventParameter.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTScrollBar.h"
#include "framework/ui/view/ZTVault.h"

namespace Zantor {

namespace {

ZTIdentifier kScrollViewPlacement;
ZTIdentifier kScrollViewPosition;
ZTIdentifier kScrollViewContentSize;
ZTIdentifier kScrollViewVisibleSize;
ZTIdentifier kScrollViewHorizontalStep;
ZTIdentifier kScrollViewVerticalStep;
ZTIdentifier kScrollViewContent;
ZTIdentifier kScrollViewTracksViewport;
ZTIdentifier kScrollViewDrawsBorder;
// Unlike the keys above, this one is stored in the content view and leads back to the scroll view.
ZTIdentifier kEnclosingScrollView;

constexpr uint32_t kAutoScrollTimer = 1;
// Tags that Connect binds into each slot, so that Observe can tell which part an event came from.
enum : int32_t { kFromViewport = 0, kFromHorizontalBar = 1, kFromVerticalBar = 2, kFromContent = 3 };

// Null for a null pointer and for a view of another class. The static operations use this test to
// turn such a call into a no-op or a zero answer.
ZTScrollView* AsScrollView(const std::shared_ptr<ZTView>& view) { return dynamic_cast<ZTScrollView*>(view.get()); }

template <class T>
bool ReadStored(ZTView& view, uint32_t id, T& out) {
    return view.GetVault().GetTyped(id, out) != 0;
}

// Starts from 0, so a property that was never written reads as 0.
int64_t StoredWord(ZTView& view, uint32_t id) {
    int64_t v = 0;
    view.GetVault().GetInt64Value(id, v);
    return v;
}

// Placement is a bit set: 1 puts the horizontal bar at the bottom, 2 at the top; 4 puts the
// vertical bar on the right, 8 on the left; 0x10 asks for the edge fades. A value of 5 means bars
// at the bottom and on the right.
bool HasHorizontal(uint32_t placement) { return (placement & 3) != 0; }
bool HasVertical(uint32_t placement) { return (placement & 12) != 0; }

// There is something to scroll only when the page is smaller than the range: page 100 of range 101
// scrolls, page 100 of range 100 does not. A true answer also proves that the bar exists.
bool BarScrollable(const std::shared_ptr<ZTScrollBar>& bar) {
    return bar && ZTScrollBar::GetPageSize(bar) < ZTScrollBar::GetRange(bar);
}

} // namespace

ZTScrollView::ZTScrollView() {
    SetMouseAcceptance(4);
    SetFocusAcceptance(32);
    SetGestureAcceptance(3);
}

ZTScrollView::~ZTScrollView() = default;

std::shared_ptr<ZTScrollView> ZTScrollView::Create() { return CreateControl<ZTScrollView>(); }

void ZTScrollView::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

// The slot holds the scroll view weakly and tracks it, so the connection ends with the view and
// does not keep it alive. It answers 0 whatever Observe does, leaving the event to other handlers.
// Only the content asks for the connection in keep, because it can be replaced while the viewport
// and the bars stay.
void ZTScrollView::Connect(const std::shared_ptr<ZTView>& view, int32_t source, boost::signals2::connection* keep) {
    std::weak_ptr<ZTView> weak = GetSelf();
    ZTEventSlot slot([weak, source](ZTEvent& event) -> uint32_t {
        if (auto self = weak.lock()) static_cast<ZTScrollView&>(*self).Observe(source, event);
        return 0;
    });
    slot.track_foreign(weak);
    boost::signals2::connection c = view->GetEventSender().Connect(slot);
    if (keep) *keep = c;
}

void ZTScrollView::OnCreated() {
    const SRect b = GetBounds();
    SRect inner = b;
    // Leaves one pixel on each side for the border that Draw paints.
    inner.Deflate(1, 1);
    m_viewport = ZTView::Create();
    m_viewport->SetFrame(inner);
    m_viewport->SetResizeFlags(15);
    AddSubview(m_viewport);
    m_horizontalBar = ZTScrollBar::Create();
    ZTScrollBar::SetOrientation(m_horizontalBar, 1);
    // Both bars start just outside the bounds, this one below and the other to the right. They
    // come into view only when a placement is set and LayOutBars moves them.
    m_horizontalBar->SetFrame(SRect{b.left, b.bottom, b.right, b.bottom + ScaleY(12)});
    m_horizontalBar->SetResizeFlags(13);
    AddSubview(m_horizontalBar);
    m_verticalBar = ZTScrollBar::Create();
    ZTScrollBar::SetOrientation(m_verticalBar, 2);
    m_verticalBar->SetFrame(SRect{b.right, b.top, b.right + ScaleX(12), b.bottom});
    m_verticalBar->SetResizeFlags(14);
    AddSubview(m_verticalBar);
    Connect(m_viewport, kFromViewport, nullptr);
    Connect(m_horizontalBar, kFromHorizontalBar, nullptr);
    Connect(m_verticalBar, kFromVerticalBar, nullptr);
    // By default the visible size follows the viewport's frame. A content that measures its own
    // visible area switches this off through SetTracksViewportSize.
    GetVault().SetUInt(kScrollViewTracksViewport, 1);
}

// ---- operations ----

std::shared_ptr<ZTView> ZTScrollView::GetContentView(const std::shared_ptr<ZTView>& view) {
    std::weak_ptr<ZTView> content;
    if (!AsScrollView(view) || !ReadStored(*view, kScrollViewContent, content)) return nullptr;
    return content.lock();
}

void ZTScrollView::SetContentView(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTView>& content) {
    // Only the store is written here; SetPropertyValue detaches the old content and attaches the
    // new one. A null content is valid and leaves the viewport empty. The reference is weak, so
    // this property does not keep the content alive.
    if (!AsScrollView(view)) return;
    view->GetVault().SetTyped(kScrollViewContent, std::weak_ptr<ZTView>(content));
}

bool ZTScrollView::GetScrollPosition(const std::shared_ptr<ZTView>& view, SPoint& out) {
    // Cleared first, so that a caller who ignores the false answer still works with 0, 0.
    out = SPoint{0, 0};
    return AsScrollView(view) && ReadStored(*view, kScrollViewPosition, out);
}

uint32_t ZTScrollView::SetScrollPosition(const std::shared_ptr<ZTView>& view, int32_t x, int32_t y) {
    if (!AsScrollView(view)) return 0;
    SPoint stored;
    // The comparison uses the position asked for, not the one that results. If 90 is asked while
    // 40 is stored, the answer is 1 even when the bars cut 90 back to 40.
    if (ReadStored(*view, kScrollViewPosition, stored) && stored == SPoint{x, y}) return 0;
    view->GetVault().SetTyped(kScrollViewPosition, SPoint{x, y});
    return 1;
}

bool ZTScrollView::GetContentSize(const std::shared_ptr<ZTView>& view, SSize& out) {
    out = SSize{0, 0};
    return AsScrollView(view) && ReadStored(*view, kScrollViewContentSize, out);
}

int32_t ZTScrollView::GetContentWidth(const std::shared_ptr<ZTView>& view) {
    SSize s;
    GetContentSize(view, s);
    return s.width;
}

int32_t ZTScrollView::GetContentHeight(const std::shared_ptr<ZTView>& view) {
    SSize s;
    GetContentSize(view, s);
    return s.height;
}

void ZTScrollView::SetContentSize(const std::shared_ptr<ZTView>& view, int32_t width, int32_t height) {
    if (!AsScrollView(view)) return;
    SSize stored;
    // An unchanged size ends here, so the bars are not updated again.
    if (ReadStored(*view, kScrollViewContentSize, stored) && stored == SSize{width, height}) return;
    view->GetVault().SetTyped(kScrollViewContentSize, SSize{width, height});
    // Only one kind of bar: the axis without one never scrolls.
    const uint32_t placement = GetScrollBarPlacement(view);
    // With both kinds of bar, or with neither, both axes may scroll and the visible size stays as
    // it is. With placement 4, content 500 x 2000 and visible 300 x 200, the visible width becomes
    // 500. The horizontal page then equals its range and that axis is fixed.
    if (HasHorizontal(placement) == HasVertical(placement)) return;
    SSize visible{0, 0};
    ReadStored(*view, kScrollViewVisibleSize, visible);
    if (HasHorizontal(placement)) visible.height = height;
    else visible.width = width;
    view->GetVault().SetTyped(kScrollViewVisibleSize, visible);
}

bool ZTScrollView::GetVisibleSize(const std::shared_ptr<ZTView>& view, SSize& out) {
    out = SSize{0, 0};
    return AsScrollView(view) && ReadStored(*view, kScrollViewVisibleSize, out);
}

void ZTScrollView::SetVisibleSize(const std::shared_ptr<ZTView>& view, int32_t width, int32_t height) {
    if (!AsScrollView(view)) return;
    // Applies the same rule as SetContentSize from the other side: on the axis without a bar the
    // given value is replaced by the content's extent. There is no test for an equal size, so each
    // call sets the bars' pages again.
    const uint32_t placement = GetScrollBarPlacement(view);
    if (HasHorizontal(placement) != HasVertical(placement)) {
        SSize content{0, 0};
        ReadStored(*view, kScrollViewContentSize, content);
        if (HasHorizontal(placement)) height = content.height;
        else width = content.width;
    }
    view->GetVault().SetTyped(kScrollViewVisibleSize, SSize{width, height});
}

uint32_t ZTScrollView::GetScrollBarPlacement(const std::shared_ptr<ZTView>& view) {
    return AsScrollView(view) ? uint32_t(StoredWord(*view, kScrollViewPlacement)) : 0;
}

uint32_t ZTScrollView::SetScrollBarPlacement(const std::shared_ptr<ZTView>& view, uint32_t placement) {
    if (!AsScrollView(view)) return 0;
    int64_t stored = 0;
    // A first placement of 0 is still written and laid out, because a missing value differs from a
    // stored 0.
    if (view->GetVault().GetInt64Value(kScrollViewPlacement, stored) && stored == int64_t(placement)) return 0;
    view->GetVault().SetInt64Value(kScrollViewPlacement, int64_t(placement));
    return 1;
}

int32_t ZTScrollView::GetHorizontalStep(const std::shared_ptr<ZTView>& view) {
    return AsScrollView(view) ? int32_t(StoredWord(*view, kScrollViewHorizontalStep)) : 0;
}

int32_t ZTScrollView::GetVerticalStep(const std::shared_ptr<ZTView>& view) {
    return AsScrollView(view) ? int32_t(StoredWord(*view, kScrollViewVerticalStep)) : 0;
}

namespace {
// Shared by both axes; answers 1 only when the store was written. The step goes in as a 64-bit
// integer, the type SetPropertyValue looks for before it passes the step to the bar.
uint32_t SetStep(const std::shared_ptr<ZTView>& view, uint32_t id, int32_t step) {
    if (!AsScrollView(view)) return 0;
    int64_t stored = 0;
    if (view->GetVault().GetInt64Value(id, stored) && stored == step) return 0;
    view->GetVault().SetInt64Value(id, step);
    return 1;
}
} // namespace

uint32_t ZTScrollView::SetHorizontalStep(const std::shared_ptr<ZTView>& view, int32_t step) {
    return SetStep(view, kScrollViewHorizontalStep, step);
}

uint32_t ZTScrollView::SetVerticalStep(const std::shared_ptr<ZTView>& view, int32_t step) {
    return SetStep(view, kScrollViewVerticalStep, step);
}

void ZTScrollView::SetDrawsBorder(const std::shared_ptr<ZTView>& view, uint32_t draws) {
    if (AsScrollView(view)) view->GetVault().SetUInt(kScrollViewDrawsBorder, draws);
}

void ZTScrollView::SetTracksViewportSize(const std::shared_ptr<ZTView>& view, uint32_t tracks) {
    // With 0 the viewport's frame changes no longer set the visible size, and whoever switched it
    // off has to supply it through SetVisibleSize.
    if (AsScrollView(view)) view->GetVault().SetUInt(kScrollViewTracksViewport, tracks);
}

uint32_t ZTScrollView::DrawsBorder(const std::shared_ptr<ZTView>& view) {
    if (!AsScrollView(view)) return 0;
    // The border is on unless it was switched off, so a missing value must read as 1.
    uint32_t draws = 1;
    view->GetVault().GetUIntValue(kScrollViewDrawsBorder, draws);
    return draws;
}

void ZTScrollView::ScrollRectToVisible(const std::shared_ptr<ZTView>& view, const SRect& r) {
    // Moves as little as needed on each axis that can scroll. With y 100 and a visible height of
    // 200, a rectangle from 280 to 320 ends below 300, so y becomes 320 - 200 = 120. One that is
    // taller than the visible area, or starts above it, is aligned at its top. A rectangle already
    // in view leaves the position alone.
    SPoint p;
    SSize content, visible;
    if (!GetScrollPosition(view, p) || !GetContentSize(view, content) || !GetVisibleSize(view, visible)) return;
    if (content.width > visible.width) {
        if (visible.width < r.right - r.left || r.left < p.x) p.x = r.left;
        else if (p.x + visible.width < r.right) p.x = r.right - visible.width;
    }
    if (content.height > visible.height) {
        if (visible.height < r.bottom - r.top || r.top < p.y) p.y = r.top;
        else if (p.y + visible.height < r.bottom) p.y = r.bottom - visible.height;
    }
    SetScrollPosition(view, p.x, p.y);
}

void ZTScrollView::GetFrameForContentRect(const std::shared_ptr<ZTView>& view, SRect& out, const SRect& content) {
    // The reverse of LayOutBars: grows a content rectangle by the bars and the border. With bars
    // 12 pixels thick and placement 5, a content of 0, 0, 100, 50 needs the frame -1, -1, 113, 63.
    out = content;
    const uint32_t placement = GetScrollBarPlacement(view);
    if (placement & 1) out.bottom += ScaleY(12);
    else if (placement & 2) out.top -= ScaleY(12);
    if (placement & 4) out.right += ScaleX(12);
    if (placement & 8) out.left -= ScaleX(12);
    out.Inflate(1, 1);
}

bool ZTScrollView::IsHorizontallyScrollable(const std::shared_ptr<ZTView>& view) {
    ZTScrollView* s = AsScrollView(view);
    return s && BarScrollable(s->m_horizontalBar);
}

bool ZTScrollView::IsVerticallyScrollable(const std::shared_ptr<ZTView>& view) {
    ZTScrollView* s = AsScrollView(view);
    return s && BarScrollable(s->m_verticalBar);
}

std::shared_ptr<ZTView> ZTScrollView::GetViewport(const std::shared_ptr<ZTView>& view) {
    ZTScrollView* s = AsScrollView(view);
    return s ? s->m_viewport : nullptr;
}

void ZTScrollView::SetAutoScroll(const std::shared_ptr<ZTView>& view, int32_t dx, int32_t dy) {
    ZTScrollView* s = AsScrollView(view);
    if (!s) return;
    // The timer is started only when the step leaves zero and stopped only when it returns to
    // zero. Repeated calls during a drag just replace the step, so they do not keep restarting the
    // interval.
    const bool stepSet = s->m_autoStep != SPoint{0, 0};
    if (stepSet && dx == 0 && dy == 0) s->KillTimer(kAutoScrollTimer);
    else if (!stepSet && (dx != 0 || dy != 0)) s->SetTimer(kAutoScrollTimer, ZTTimeSecond(int64_t{100}));
    s->m_autoStep = SPoint{dx, dy};
}

// ---- the store's hook ----

void ZTScrollView::ApplyPosition(std::any& value) {
    // A value of another type gives null here and is passed on unchanged.
    const SPoint* asked = std::any_cast<SPoint>(&value);
    if (!asked) return;
    ZTScrollBar::SetValue(m_horizontalBar, asked->x);
    ZTScrollBar::SetValue(m_verticalBar, asked->y);
    // Rewrites the caller's value in place, so that the store receives what the bars accepted and
    // the two cannot disagree.
    value = SPoint{ZTScrollBar::GetValue(m_horizontalBar), ZTScrollBar::GetValue(m_verticalBar)};
}

void ZTScrollView::SetPositionFromBars() {
    // Used after a bar has moved and after a size change. It ends without a loop: setting a bar's
    // value does not notify, and an equal position is not written again.
    SetScrollPosition(GetSelf(), ZTScrollBar::GetValue(m_horizontalBar), ZTScrollBar::GetValue(m_verticalBar));
}

void ZTScrollView::DetachContent() {
    // Must run while the store still names the old content. If that view has already gone, only
    // the connection needs cutting.
    std::weak_ptr<ZTView> weak;
    if (!ReadStored(*this, kScrollViewContent, weak)) return;
    m_contentConnection.disconnect();
    if (auto content = weak.lock()) {
        content->GetVault().Erase(kEnclosingScrollView);
        content->RemoveFromParent();
    }
}

void ZTScrollView::AttachContent() {
    std::weak_ptr<ZTView> weak;
    ReadStored(*this, kScrollViewContent, weak);
    auto content = weak.lock();
    if (!m_viewport || !content) return;
    auto other = GetEnclosingScrollView(content);
    // Content taken from another scroll view is released there first. That step removes the view
    // from its parent and erases its back link, so doing it after the lines below would undo the
    // new attachment.
    if (other && other.get() != this) SetContentView(other, nullptr);
    m_viewport->AddSubview(content);
    content->GetVault().SetTyped(kEnclosingScrollView, std::weak_ptr<ZTView>(GetSelf()));
    // The content always starts out filling the viewport, however large its content size is.
    content->SetFrame(m_viewport->GetBounds());
    content->SetResizeFlags(15);
    boost::signals2::connection c;
    Connect(content, kFromContent, &c);
    m_contentConnection = c;
}

void ZTScrollView::SetPropertyValue(uint32_t id, std::any& value) {
    if (id == kScrollViewPosition) {
        // The position is the one property adjusted before it is stored; the base call then keeps
        // the bars' answer.
        ApplyPosition(value);
        ZTView::SetPropertyValue(id, value);
        if (m_viewport) m_viewport->Invalidate();
    } else if (id == kScrollViewContent) {
        // Detaching reads the old content from the store and attaching reads the new one, so the
        // write has to stand between them.
        DetachContent();
        ZTView::SetPropertyValue(id, value);
        AttachContent();
    } else if (id == kScrollViewPlacement) {
        ZTView::SetPropertyValue(id, value);
        // LayOutBars reads the placement from the store, so it must follow the write.
        LayOutBars();
    } else if (id == kScrollViewContentSize) {
        ZTView::SetPropertyValue(id, value);
        // Reads what was stored instead of value, since the base call receives value by non-const
        // reference and may change it.
        if (const SSize* s = std::any_cast<SSize>(&GetVault().GetDirect(id))) {
            ZTScrollBar::SetRange(m_horizontalBar, s->width);
            ZTScrollBar::SetRange(m_verticalBar, s->height);
        }
        // A new range can change the values the bars report, for instance when the content shrinks
        // while scrolled to its end. The stored position has to follow them.
        SetPositionFromBars();
    } else if (id == kScrollViewVisibleSize) {
        ZTView::SetPropertyValue(id, value);
        if (const SSize* s = std::any_cast<SSize>(&GetVault().GetDirect(id))) {
            ZTScrollBar::SetPageSize(m_horizontalBar, s->width);
            ZTScrollBar::SetPageSize(m_verticalBar, s->height);
        }
        SetPositionFromBars();
    } else if (id == kScrollViewHorizontalStep || id == kScrollViewVerticalStep) {
        ZTView::SetPropertyValue(id, value);
        const int64_t* step = std::any_cast<int64_t>(&GetVault().GetDirect(id));
        if (step) ZTScrollBar::SetLineStep(id == kScrollViewHorizontalStep ? m_horizontalBar : m_verticalBar, int32_t(*step));
    } else {
        ZTView::SetPropertyValue(id, value);
    }
}

void ZTScrollView::LayOutBars() {
    // Example with bounds 0, 0, 200, 100, bars 12 thick and placement 5: the inner area is 1, 1,
    // 199, 99, the viewport becomes 1, 1, 187, 87, the horizontal bar spans y 87 to 99 and the
    // vertical bar x 187 to 199. The corner square between them belongs to neither bar and is
    // painted by Draw.
    const uint32_t placement = uint32_t(StoredWord(*this, kScrollViewPlacement));
    const SRect b = GetBounds();
    SRect inner = b;
    inner.Deflate(1, 1);
    const int32_t w = ScaleX(12), h = ScaleY(12);
    SRect c = inner;
    // Starting frames outside the bounds. A bar whose placement bits are not set stays there, out
    // of sight.
    SRect hb{inner.left, b.bottom, inner.right, b.bottom + h};
    SRect vb{b.right, inner.top, b.right + w, inner.bottom};
    uint32_t hFlags = 13, vFlags = 14;
    if (placement != 0) {
        if (placement & 1) {
            c.bottom -= h;
            hb.top = inner.bottom - h;
            hb.bottom = inner.bottom;
        } else if (placement & 2) {
            c.top += h;
            hb.top = inner.top;
            hb.bottom = inner.top + h;
            hFlags = 7;
        }
        // The vertical bar takes its height only after the horizontal bar has been cut from the
        // viewport area; further down the horizontal bar takes its width after the vertical cut.
        // Changing this order would make the bars overlap in the corner.
        vb.top = c.top;
        vb.bottom = c.bottom;
        if (placement & 4) {
            c.right -= w;
            vb.left = inner.right - w;
            vb.right = inner.right;
        } else if (placement & 8) {
            c.left += w;
            vb.left = inner.left;
            vb.right = inner.left + w;
            vFlags = 11;
        }
        hb.left = c.left;
        hb.right = c.right;
    }
    // When the viewport reports its changed frame, Observe updates the visible size from it,
    // provided tracking is on.
    if (m_viewport) m_viewport->SetFrame(c);
    if (m_horizontalBar) {
        m_horizontalBar->SetFrame(hb);
        m_horizontalBar->SetResizeFlags(hFlags);
    }
    if (m_verticalBar) {
        m_verticalBar->SetFrame(vb);
        m_verticalBar->SetResizeFlags(vFlags);
    }
}

// ---- observing the parts ----

uint32_t ZTScrollView::Observe(int32_t source, ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const auto self = GetSelf();
    if (kind == FrameChangedEvent) {
        uint32_t tracks = 0;
        GetVault().GetUIntValue(kScrollViewTracksViewport, tracks);
        // Frame changes of the bars and the content say nothing about the visible area and are
        // ignored.
        if (tracks && source == kFromViewport && m_viewport) {
            const SRect f = m_viewport->GetFrame();
            SetVisibleSize(self, f.right - f.left, f.bottom - f.top);
        }
    } else if (kind == ControlNotificationEvent) {
        if (GetSenderId(event) == uint64_t(uint32_t(kNotifyScrollBarValueChanged))) SetPositionFromBars();
    } else if (kind == KeyboardFocusGainedEvent) {
        // Focus that lands on a bar or the viewport is handed to the content. The content's own
        // gain must not ask for focus again; it only needs the redraw below, because Draw colours
        // the frame by focus.
        if (source != kFromContent) {
            if (auto content = GetContentView(self)) content->SetFocus();
        }
        Invalidate();
    } else if (kind == KeyboardFocusLostEvent || kind == RedrawRequestEvent) {
        Invalidate();
    } else if (kind == DragEnteredEvent || kind == DragOverEvent) {
        AutoScrollForDrag(event);
    } else if (kind == DragLeftEvent || kind == DropEvent) {
        // The drag has left or ended, so the timer must not go on scrolling.
        SetAutoScroll(self, 0, 0);
    }
    return 0;
}

void ZTScrollView::AutoScrollForDrag(ZTEvent& event) {
    if (!m_viewport) return;
    const ZTDropTargetEventParameter drop(event);
    // The position arrives in the receiving view's frame; the window location brings it into the viewport's.
    SPoint p;
    m_viewport->ConvertPointFromWindow(p, drop.GetWindowPoint());
    const SRect k = m_viewport->GetBounds();
    const int32_t l = GetHorizontalStep(GetSelf()), m = GetVerticalStep(GetSelf());
    // Each edge has an active band one step wide, and the speed grows towards the edge. With a
    // viewport from 0 to 100 and a step of 20, a pointer at 95 gives 95 + 20 - 100 = 15 forwards,
    // and one at 5 gives 15 backwards. Outside the bands, outside the viewport or with a step of 0
    // the result is 0.
    const int32_t left = (p.x >= k.left && p.x < k.left + l) ? k.left + l - p.x : 0;
    const int32_t right = (p.x >= k.right - l && p.x < k.right) ? p.x + l - k.right : 0;
    const int32_t top = (p.y >= k.top && p.y < k.top + m) ? k.top + m - p.y : 0;
    const int32_t bottom = (p.y >= k.bottom - m && p.y < k.bottom) ? p.y + m - k.bottom : 0;
    // In a viewport so small that opposite bands overlap, the larger value wins; a tie scrolls
    // left or up.
    SetAutoScroll(GetSelf(), left < right ? right : -left, top < bottom ? bottom : -top);
}

// ---- input ----

uint32_t ZTScrollView::HandleMouseWheel(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    const SPoint p = mouse.GetPoint();
    SRect inner = GetBounds();
    inner.Deflate(1, 1);
    // A wheel turn over the border or outside the bounds is consumed without scrolling.
    if (p.x < inner.left || p.x >= inner.right || p.y < inner.top || p.y >= inner.bottom) return 1;
    const int32_t e = mouse.GetHorizontalWheelSteps(), f = mouse.GetVerticalWheelSteps();
    auto send = [&](const std::shared_ptr<ZTScrollBar>& bar, int32_t amount) {
        // Works on a copy, so the event of the caller keeps its location and steps. The location
        // is shifted by the bar's origin because the bar expects its own coordinates.
        ZTEvent copy = event;
        ZTMouseEventParameter moved(copy);
        const SRect frame = bar->GetFrame();
        const SPointD at = mouse.GetViewLocation();
        moved.SetViewLocation(SPointD{at.x - frame.left, at.y - frame.top});
        moved.SetWheelSteps(amount);
        moved.WriteTo(copy);
        bar->DispatchEvent(copy);
    };
    // Only the bar's page and range count, not whether it is placed in view, so the wheel also
    // works with placement 0.
    const bool h = BarScrollable(m_horizontalBar), v = BarScrollable(m_verticalBar);
    if (h && v) {
        if (e != 0) send(m_horizontalBar, e);
        if (f != 0) send(m_verticalBar, f);
    } else if (v) {
        // With a single scrollable axis the stronger of the two wheel directions drives it. An
        // ordinary vertical wheel therefore also scrolls a view that only moves sideways.
        send(m_verticalBar, std::abs(e) < std::abs(f) ? f : e);
    } else if (h) {
        send(m_horizontalBar, std::abs(f) < std::abs(e) ? e : f);
    }
    return 1;
}

uint32_t ZTScrollView::HandleFocusChange(ZTEvent& event) {
    if (event.GetKind() == KeyboardFocusGainedEvent) {
        // The scroll view passes focus on at once; it keeps it only while it has no content.
        if (auto content = GetContentView(GetSelf())) content->SetFocus();
    }
    return 1;
}

uint32_t ZTScrollView::HandlePanGesture(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const auto self = GetSelf();
    if (kind == PanBeganEvent) {
        GetScrollPosition(self, m_panStart);
    } else if (kind == PanChangedEvent) {
        const ZTGestureEventParameter gesture(event);
        const SPoint p1 = gesture.GetLocation(), p2 = gesture.GetSecondLocation();
        // Measured from the start of the pan each time, so a position cut back at an end leaves no
        // error behind when the movement returns. With a start x of 40 and locations at x 10 and
        // 30 the result is 20.
        SetScrollPosition(self, m_panStart.x + p1.x - p2.x, m_panStart.y + p1.y - p2.y);
        Invalidate();
    } else if (kind == PanEndedEvent) {
        m_panStart = SPoint{0, 0};
    }
    return 1;
}

uint32_t ZTScrollView::HandleTimer(ZTEvent& event) {
    const ZTTimerEventParameter timer(event);
    // Ignores other timers, and also a tick that arrives after the step was set back to zero.
    if (timer.GetTarget() != kAutoScrollTimer || m_autoStep == SPoint{0, 0}) return 1;
    SPoint p;
    if (GetScrollPosition(GetSelf(), p)) SetScrollPosition(GetSelf(), p.x + m_autoStep.x, p.y + m_autoStep.y);
    return 1;
}

// ---- style, focus candidates, resources ----

void ZTScrollView::SetStyle(uint16_t style) {
    // The style belongs to the content: without one a new style is dropped, and GetStyle answers
    // 0.
    if (auto content = GetContentView(GetSelf())) content->SetStyle(style);
}

uint16_t ZTScrollView::GetStyle() {
    auto content = GetContentView(GetSelf());
    return content ? content->GetStyle() : 0;
}

void ZTScrollView::CollectFocusCandidates(ZTViewList& out) {
    out.clear();
    ZTHotKeyEventParameter query(CollectKeyViewsEvent);
    ZTEvent event;
    query.WriteTo(event);
    // The view's own event handlers are asked first and their list is final if one answers.
    // Otherwise the viewport collects the candidates from its side.
    if (DispatchEvent(event)) {
        ZTHotKeyEventParameter(event).GetViews(out);
        return;
    }
    if (m_viewport) m_viewport->CollectFocusCandidates(out);
}

void ZTScrollView::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!LoadControlBase(*this, record, package, GetClassName())) return;
    if (auto content = GetContentView(GetSelf())) {
        // The content reads its settings from a stream of its own, made from this record, and only
        // if a content view is already set.
        ZTImportResourceStream own(record, 2);
        content->LoadFromResource(own, package);
    }
    // The mask keeps the four bar bits, so the fade bit 0x10 cannot be switched on from a
    // resource. A result of 0 leaves the current placement unchanged.
    if (const uint32_t placement = record.ReadUInt32(3) & 0xF) SetScrollBarPlacement(GetSelf(), placement);
}

// ---- drawing ----

void ZTScrollView::DrawFades(ZTGraphicContext& context, uint32_t placement) {
    const auto self = GetSelf();
    SPoint p;
    SSize content, visible;
    GetScrollPosition(self, p);
    GetContentSize(self, content);
    GetVisibleSize(self, visible);
    // Reduced to the area the content is seen in, so that the fades lie beside the bars and not on
    // them.
    SRect r = GetBounds();
    r.Deflate(1, 1);
    const int32_t w = ScaleX(12), h = ScaleY(12);
    if (placement & 1) r.bottom -= h;
    else if (placement & 2) r.top += h;
    if (placement & 4) r.right -= w;
    else if (placement & 8) r.left += w;
    const ZTRGBColor black(uint8_t(0), uint8_t(0), uint8_t(0));
    auto fade = [&](int64_t depth, auto line) {
        // At most 12 lines, each fainter than the one nearer the edge. A hidden depth of 50 gives
        // the alpha values 48, 44 and so on down to 4; a depth of 3 gives 12, 8, 4. The shadow
        // thus grows in gradually as scrolling begins.
        const int32_t n = int32_t(std::min<int64_t>(depth, 12));
        for (int32_t i = 0; i < n; ++i) line(i, ZTChannel(uint8_t(4 * (n - i))));
    };
    if (HasHorizontal(placement)) {
        if (p.x > 0)
            fade(p.x, [&](int32_t i, const ZTChannel& a) { context.DrawLine(r.left + i, r.top, r.left + i, r.bottom, 1, black, a); });
        // What is still hidden beyond the far edge: content 500, visible 300 and position 150
        // leave 50. Computed in 64 bits so that extreme sizes cannot overflow.
        const int64_t rest = int64_t(content.width) - visible.width - p.x;
        if (rest > 0)
            fade(rest, [&](int32_t i, const ZTChannel& a) {
                context.DrawLine(r.right - 1 - i, r.top, r.right - 1 - i, r.bottom, 1, black, a);
            });
    }
    if (HasVertical(placement)) {
        if (p.y > 0)
            fade(p.y, [&](int32_t i, const ZTChannel& a) { context.DrawLine(r.left, r.top + i, r.right, r.top + i, 1, black, a); });
        const int64_t rest = int64_t(content.height) - visible.height - p.y;
        if (rest > 0)
            fade(rest, [&](int32_t i, const ZTChannel& a) {
                context.DrawLine(r.left, r.bottom - 1 - i, r.right, r.bottom - 1 - i, 1, black, a);
            });
    }
}

uint32_t ZTScrollView::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 1;
    const auto self = GetSelf();
    const ZTChannel opaque(uint8_t(255));
    const SRect b = GetBounds();
    SRect inner = b;
    inner.Deflate(1, 1);
    const int32_t w = ScaleX(12), h = ScaleY(12);
    ZTRGBColor frame = parameter.GetColor(9);
    bool focusShown = false;
    if (parameter.GetDrawFlags() & 0x100) {
        auto content = GetContentView(self);
        // The frame takes its focus colour only when the content itself holds the focus and the
        // draw flags ask for it.
        if (content && content->IsFocusView()) {
            frame = parameter.GetColor(16);
            focusShown = true;
        }
    }
    if (DrawsBorder(self)) context->DrawBevel(b.left, b.top, b.right, b.bottom, 1, 0, frame, opaque);
    const uint32_t placement = GetScrollBarPlacement(self);
    if (HasHorizontal(placement) && HasVertical(placement)) {
        // The square where the two bars would meet. Its side follows from the placement: bit 4
        // selects the right edge, otherwise the left; bit 1 the bottom, otherwise the top.
        SRect corner{(placement & 4) ? inner.right - w : inner.left, (placement & 1) ? inner.bottom - h : inner.top, 0, 0};
        corner.right = corner.left + w;
        corner.bottom = corner.top + h;
        const ZTRGBColor& face = parameter.GetColor(5);
        context->DrawBevel(corner.left, corner.top, corner.right, corner.bottom, 1, 1, face, opaque);
        corner.Deflate(1, 1);
        context->FillRect(corner.left, corner.top, corner.right, corner.bottom, face, opaque);
    }
    if (focusShown) {
        // The focus is already shown by the frame, so the base drawing gets a copy with that flag
        // cleared. The caller's event keeps its flags.
        ZTEvent copy = event;
        ZTDrawEventParameter plain(copy);
        plain.SetDrawFlags(plain.GetDrawFlags() & ~0x100);
        plain.WriteTo(copy);
        ZTView::Draw(copy);
    } else {
        ZTView::Draw(event);
    }
    // Painted last, so that the fades lie on top of what the base drawing produced. They need the
    // fade bit and at least one bar bit.
    if ((placement & 0x10) && (placement & 0xF)) DrawFades(*context, placement);
    return 1;
}

// ---- content side ----

std::shared_ptr<ZTView> GetEnclosingScrollView(const std::shared_ptr<ZTView>& content) {
    // Null for a null content, for a view that is not attached and for a scroll view that no
    // longer exists.
    std::weak_ptr<ZTView> weak;
    if (!content || !content->GetVault().GetTyped(kEnclosingScrollView, weak)) return nullptr;
    return weak.lock();
}

bool ContentGetScrollPosition(const std::shared_ptr<ZTView>& content, SPoint& out) {
    // This and the following functions hand on a possibly null scroll view without a test, because
    // the static operations accept null and then answer 0 or false, or do nothing.
    return ZTScrollView::GetScrollPosition(GetEnclosingScrollView(content), out);
}
uint32_t ContentSetScrollPosition(const std::shared_ptr<ZTView>& content, int32_t x, int32_t y) {
    return ZTScrollView::SetScrollPosition(GetEnclosingScrollView(content), x, y);
}
bool ContentGetContentSize(const std::shared_ptr<ZTView>& content, SSize& out) {
    return ZTScrollView::GetContentSize(GetEnclosingScrollView(content), out);
}
void ContentSetContentSize(const std::shared_ptr<ZTView>& content, int32_t width, int32_t height) {
    ZTScrollView::SetContentSize(GetEnclosingScrollView(content), width, height);
}
void ContentSetVisibleSize(const std::shared_ptr<ZTView>& content, int32_t width, int32_t height) {
    ZTScrollView::SetVisibleSize(GetEnclosingScrollView(content), width, height);
}
uint32_t ContentGetScrollBarPlacement(const std::shared_ptr<ZTView>& content) {
    return ZTScrollView::GetScrollBarPlacement(GetEnclosingScrollView(content));
}
uint32_t ContentSetHorizontalStep(const std::shared_ptr<ZTView>& content, int32_t step) {
    return ZTScrollView::SetHorizontalStep(GetEnclosingScrollView(content), step);
}
uint32_t ContentSetVerticalStep(const std::shared_ptr<ZTView>& content, int32_t step) {
    return ZTScrollView::SetVerticalStep(GetEnclosingScrollView(content), step);
}
void ContentScrollRectToVisible(const std::shared_ptr<ZTView>& content, const SRect& rect) {
    ZTScrollView::ScrollRectToVisible(GetEnclosingScrollView(content), rect);
}
uint32_t ContentDispatchToScrollView(const std::shared_ptr<ZTView>& content, ZTEvent& event) {
    auto scroll = GetEnclosingScrollView(content);
    // Here a member is called, so the null case must be handled on the spot; 0 is also the answer
    // for an event nobody handled.
    return scroll ? scroll->DispatchEvent(event) : 0;
}
uint32_t ContentNotifyScrollView(const std::shared_ptr<ZTView>& content, uint32_t senderId) {
    auto scroll = GetEnclosingScrollView(content);
    return scroll ? scroll->Notify(senderId) : 0;
}
uint32_t ContentNotifyScrollViewWith(const std::shared_ptr<ZTView>& content, uint32_t senderId, ZTEvent& event) {
    auto scroll = GetEnclosingScrollView(content);
    return scroll ? scroll->NotifyWith(senderId, event) : 0;
}

} // namespace Zantor
