#include "framework/ui/view/ZTView.h"

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSourceScope.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/ZTException.h"
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"
#include "framework/ui/view/ZTVault.h"

namespace Zantor {

ZTIdentifier ViewAddedEvent;
ZTIdentifier ViewRemovedEvent;
ZTIdentifier ViewWillAttachEvent;
ZTIdentifier ViewAttachedEvent;
ZTIdentifier ViewWillDetachEvent;
ZTIdentifier ViewDetachedEvent;
ZTIdentifier FrameChangedEvent;
ZTIdentifier MeasureEvent;
ZTIdentifier PreferredSizeInvalidatedEvent;
ZTIdentifier AddedViewKey;
ZTIdentifier RemovedViewKey;

namespace {

std::shared_ptr<ZTView> ReadView(const ZTEvent& event, uint32_t key) {
    const auto* view = event.GetParameters().FindAs<std::shared_ptr<ZTView>>(key);
    return view ? *view : nullptr;
}

void DispatchSimple(ZTView& view, uint32_t kind) {
    ZTEvent event(kind);
    view.DispatchEvent(event);
}

void DispatchBackingUpdate(ZTView& view, int32_t attached) {
    ZTBackingPropertyEventParameter parameter(BackingPropertyUpdateEvent);
    parameter.SetAttached(attached);
    ZTEvent event;
    parameter.WriteTo(event);
    view.DispatchEvent(event);
}

} // namespace

void SetAddedView(ZTEvent& event, const std::shared_ptr<ZTView>& view) {
    event.GetParameters().SetValue(AddedViewKey, view);
}
std::shared_ptr<ZTView> GetAddedView(const ZTEvent& event) { return ReadView(event, AddedViewKey); }
void SetRemovedView(ZTEvent& event, const std::shared_ptr<ZTView>& view) {
    event.GetParameters().SetValue(RemovedViewKey, view);
}
std::shared_ptr<ZTView> GetRemovedView(const ZTEvent& event) { return ReadView(event, RemovedViewKey); }
std::shared_ptr<ZTView> GetDispatchingView(const ZTEvent& event) { return ReadView(event, ZTEvent::SourceObjectKey); }

ZTView::ZTView()
    : m_vault(std::make_shared<ZTVault>(this, &ZTView::SetPropertyValue, &ZTView::GetPropertyValue,
                                        &ZTView::ErasePropertyValue)),
      m_eventSender(std::make_shared<ZTEventSender>(this, &ZTView::DispatchEvent)) {}

ZTView::~ZTView() {
    if (!m_timers.empty() && m_attached) {
        // The weak self has expired: the root finds the view by identity.
        ZTView* root = this;
        std::shared_ptr<ZTView> holder;
        for (auto parent = m_parent.lock(); parent; parent = parent->m_parent.lock()) {
            holder = parent;
            root = parent.get();
        }
        for (const auto& timer : m_timers) root->StopViewTimer(this, timer.first);
        m_timers.clear();
    }
    // The vault and the sender are handed out and may outlive the view: they must not call back into it.
    m_vault->ClearHooks();
    m_eventSender->SetHook(nullptr);
}

std::shared_ptr<ZTView> ZTView::Create() { return MakeShared(new ZTView); }

std::shared_ptr<ZTView> ZTView::MakeShared(ZTView* view) {
    std::shared_ptr<ZTView> owned(view);
    CompleteCreation(owned);
    return owned;
}

void ZTView::CompleteCreation(const std::shared_ptr<ZTView>& view) {
    if (!view || !view->m_self.expired()) throw ZTException(1, "", 0, "");
    view->m_self = view;
    view->OnCreated();
}

void ZTView::GetClassName(ZTString& out) const { out = ZTString("ZTView"); }

// ---- Tree ----

void ZTView::AddSubview(const std::shared_ptr<ZTView>& child) {
    if (!child || m_self.expired() || child.get() == this) return;
    // An ancestor below its own descendant would make a cycle no walk up the tree ever leaves.
    for (auto up = m_parent.lock(); up; up = up->m_parent.lock())
        if (up == child) return;
    m_children.push_back(child);
    child->RemoveFromParent();
    child->m_parent = m_self;
    if (m_attached) {
        child->AttachToRoot(child->GetRootView());
        child->Invalidate();
    }
    ZTEvent event(ViewAddedEvent);
    SetAddedView(event, child);
    DispatchEvent(event);
}

void ZTView::RemoveFromParent() {
    std::shared_ptr<ZTView> parent = m_parent.lock();
    if (!parent) return;
    if (m_attached) {
        Invalidate();
        DetachFromRoot(GetRootView());
    }
    m_parent.reset();
    std::shared_ptr<ZTView> keep;
    for (auto it = parent->m_children.begin(); it != parent->m_children.end(); ++it) {
        if (it->get() == this) {
            keep = *it;
            parent->m_children.erase(it);
            break;
        }
    }
    ZTEvent event(ViewRemovedEvent);
    SetRemovedView(event, keep ? keep : m_self.lock());
    parent->DispatchEvent(event);
}

void ZTView::GetSubviews(ZTViewList& out) const {
    out.clear();
    out.reserve(m_children.size());
    for (const auto& child : m_children) out.push_back(child);
}

std::shared_ptr<ZTView> ZTView::GetRootView() {
    std::shared_ptr<ZTView> current = m_parent.lock();
    if (!current) return m_self.lock();
    while (auto parent = current->m_parent.lock()) current = std::move(parent);
    return current;
}

std::shared_ptr<ZTView> ZTView::GetForwardRoot() {
    if (m_parent.expired()) return nullptr;
    return GetRootView();
}

std::shared_ptr<ZTView> ZTView::FindViewById(uint32_t id) {
    if (id == 0) return nullptr;
    if (m_identifier == id) return m_self.lock();
    for (const auto& child : m_children) {
        if (!child) continue;
        if (auto found = child->FindViewById(id)) return found;
    }
    return nullptr;
}

std::shared_ptr<ZTView> ZTView::FindViewByBoardWindow(HWND board) {
    if (!board) return nullptr;
    if (m_boardWindow == board) return m_self.lock();
    for (const auto& child : m_children) {
        if (!child) continue;
        if (auto found = child->FindViewByBoardWindow(board)) return found;
    }
    return nullptr;
}

void ZTView::Attach() { AttachToRoot(GetRootView()); }

void ZTView::Detach() { DetachFromRoot(GetRootView()); }

void ZTView::AttachToRoot(const std::shared_ptr<ZTView>& root) {
    if (!root) return;
    if (m_attached || !(root->m_attached || root.get() == this)) return;
    const bool owned = IsOwned();
    if (owned) DispatchSimple(*this, ViewWillAttachEvent);
    m_attached = 1;
    if (owned) {
        for (const auto& timer : m_timers) root->StartViewTimer(this, timer.first, timer.second);
        if (m_toolTipRegistered) {
            SRect visible;
            GetVisibleRect(visible);
            root->AddToolTipRegion(this, 1, 0, visible);
        }
        for (const auto& entry : m_toolTipRects) root->AddToolTipRegion(this, 0, entry.first, entry.second.visible);
        if (HostsBoard()) AttachBoardWindow(root);
        if (m_pendingCaption.IsNotEmpty() && m_pendingCaptionExcluded) {
            SRect area;
            ConvertRectToWindow(area, m_pendingCaption);
            auto excluded = std::make_shared<std::vector<SRect>>();
            for (const SRect& r : *m_pendingCaptionExcluded) {
                SRect converted;
                ConvertRectToWindow(converted, r);
                excluded->push_back(converted);
            }
            root->SetWindowCaptionArea(area, excluded);
            m_pendingCaption = SRect{0, 0, 0, 0};
            m_pendingCaptionExcluded.reset();
        }
        DispatchSimple(*this, ViewAttachedEvent);
        DispatchBackingUpdate(*this, 1);
    }
    ZTViewList children;
    GetSubviews(children);
    for (const auto& child : children) {
        if (child) child->AttachToRoot(root);
    }
}

void ZTView::DetachFromRoot(const std::shared_ptr<ZTView>& root) {
    if (!root || !m_attached) return;
    const bool owned = IsOwned();
    if (owned) DispatchSimple(*this, ViewWillDetachEvent);
    // A view out of its window takes no more keys, commands or pointer input.
    if (owned && root.get() != this) {
        if (root->GetMouseCaptureView().get() == this) {
            root->ReleaseMouseCaptureView(this);
            ZTEvent lost(MouseCaptureLostEvent);
            DispatchEvent(lost);
        }
        if (root->GetFocusView().get() == this) root->KillFocusView(this);
    }
    m_attached = 0;
    if (owned) {
        for (const auto& timer : m_timers) root->StopViewTimer(this, timer.first);
        if (m_toolTipRegistered) root->RemoveToolTipRegion(this, 1, 0);
        for (const auto& entry : m_toolTipRects) root->RemoveToolTipRegion(this, 0, entry.first);
        if (m_boardWindow) DetachBoardWindow(root);
        DispatchSimple(*this, ViewDetachedEvent);
        DispatchBackingUpdate(*this, 0);
    }
    ZTViewList children;
    GetSubviews(children);
    for (const auto& child : children) {
        if (child) child->DetachFromRoot(root);
    }
}

// ---- Frame and size ----

SRect ZTView::GetBounds() const noexcept {
    return SRect{0, 0, m_frame.right - m_frame.left, m_frame.bottom - m_frame.top};
}

bool ZTView::ClipToParentVisible(SRect& rect) {
    if (!IsEffectivelyVisible()) {
        rect = SRect{0, 0, 0, 0};
        return false;
    }
    if (auto parent = m_parent.lock()) {
        SRect visible;
        parent->GetVisibleRect(visible);
        return rect.Intersect(visible);
    }
    if (rect.IsEmpty()) {
        rect = SRect{0, 0, 0, 0};
        return false;
    }
    return true;
}

void ZTView::SetFrame(const SRect& frame) {
    std::shared_ptr<ZTView> parent = m_parent.lock();
    std::shared_ptr<ZTView> root = GetRootView();
    if (m_boardWindow && root && parent) {
        SRect placed = frame;
        if (ClipToParentVisible(placed))
            parent->ConvertRectToWindow(placed, placed);
        else
            placed = SRect{-1, -1, 0, 0};
        root->SetBoardFrame(m_boardWindow, placed);
    }
    if (frame == m_frame) {
        PlaceChildBoardWindows(root);
        return;
    }
    Invalidate();
    const SRect old = m_frame;
    m_frame = frame;
    const int32_t dw = (frame.right - frame.left) - (old.right - old.left);
    const int32_t dh = (frame.bottom - frame.top) - (old.bottom - old.top);
    if (dw == 0 && dh == 0) {
        PlaceChildBoardWindows(root);
    } else {
        ZTViewList children;
        GetSubviews(children);
        for (const auto& child : children) {
            if (!child) continue;
            SRect r = child->m_frame;
            const uint32_t flags = child->m_resizeFlags;
            if (flags & kResizeFollowRight) {
                if (!(flags & kResizeStretchWidth)) r.left += dw;
                r.right += dw;
            }
            if (flags & kResizeFollowBottom) {
                if (!(flags & kResizeStretchHeight)) r.top += dh;
                r.bottom += dh;
            }
            child->SetFrame(r);
        }
    }
    RecomputeToolTipVisibleParts();
    InvalidateRect(GetBounds());
    NotifyFrameChanged();
    ReregisterToolTips();
}

void ZTView::NotifyFrameChanged() { DispatchSimple(*this, FrameChangedEvent); }

bool ZTView::GetPreferredSize(SSize& out) {
    int answers = 0;
    SSize wanted{0, 0};
    SRect childFrame{0, 0, 0, 0};
    ZTViewList children;
    GetSubviews(children);
    for (const auto& child : children) {
        if (!child) continue;
        SSize size{0, 0};
        if (!child->GetPreferredSize(size)) continue;
        if (++answers > 1) return false;
        wanted = size;
        childFrame = child->m_frame;
    }
    if (answers != 1) return false;
    const SRect own = GetBounds();
    out.width = wanted.width + own.right - (childFrame.right - childFrame.left);
    out.height = wanted.height + own.bottom - (childFrame.bottom - childFrame.top);
    return true;
}

void ZTView::UpdatePreferredSize() { DispatchSimple(*this, MeasureEvent); }

void ZTView::SetPreferredSize(const SSize& size) {
    m_preferredSize = SOptionalSize{1, size.width, size.height};
    m_secondSize = SOptionalSize{};
    m_thirdSize = SOptionalSize{};
    m_preferredComputed = 1;
}

bool ZTView::HasPreferredSize() {
    if (!m_preferredComputed) UpdatePreferredSize();
    if (!m_preferredComputed) return false;
    return m_preferredSize.present != 0;
}

void ZTView::GetCachedPreferredSize(SSize& out) {
    if (!m_preferredComputed) UpdatePreferredSize();
    if (!m_preferredComputed) {
        out = SSize{0, 0};
        return;
    }
    out = SSize{m_preferredSize.width, m_preferredSize.height};
}

void ZTView::InvalidatePreferredSize() {
    m_preferredComputed = 0;
    DispatchSimple(*this, PreferredSizeInvalidatedEvent);
}

// ---- Coordinates ----

bool ZTView::ConvertPointToParent(SPoint& out, const SPoint& in) const {
    if (m_parent.expired()) return false;
    out = SPoint{in.x + m_frame.left, in.y + m_frame.top};
    return true;
}

bool ZTView::ConvertRectToParent(SRect& out, const SRect& in) const {
    if (m_parent.expired()) return false;
    out = in;
    out.Offset(m_frame.left, m_frame.top);
    return true;
}

bool ZTView::ConvertPointToParentD(SPointD& out, const SPointD& in) const {
    if (m_parent.expired()) return false;
    out = SPointD{in.x + m_frame.left, in.y + m_frame.top};
    return true;
}

bool ZTView::ConvertPointFromParent(SPoint& out, const SPoint& in) const {
    if (m_parent.expired()) return false;
    out = SPoint{in.x - m_frame.left, in.y - m_frame.top};
    return true;
}

bool ZTView::ConvertRectFromParent(SRect& out, const SRect& in) const {
    if (m_parent.expired()) return false;
    out = in;
    out.Offset(-m_frame.left, -m_frame.top);
    return true;
}

bool ZTView::ConvertPointFromParentD(SPointD& out, const SPointD& in) const {
    if (m_parent.expired()) return false;
    out = SPointD{in.x - m_frame.left, in.y - m_frame.top};
    return true;
}

namespace {

// The sum of the frame origins of a view and its ancestors that have a parent.
template <class View>
void WindowOffset(const View* view, int32_t& dx, int32_t& dy) {
    dx = 0;
    dy = 0;
    std::shared_ptr<ZTView> holder;
    for (const ZTView* v = view;;) {
        std::shared_ptr<ZTView> parent = v->GetParent();
        if (!parent) break;
        dx += v->GetFrame().left;
        dy += v->GetFrame().top;
        holder = std::move(parent);
        v = holder.get();
    }
}

} // namespace

void ZTView::ConvertPointToWindow(SPoint& out, const SPoint& in) const {
    int32_t dx, dy;
    WindowOffset(this, dx, dy);
    out = SPoint{in.x + dx, in.y + dy};
}

void ZTView::ConvertRectToWindow(SRect& out, const SRect& in) const {
    int32_t dx, dy;
    WindowOffset(this, dx, dy);
    out = in;
    out.Offset(dx, dy);
}

void ZTView::ConvertPointToWindowD(SPointD& out, const SPointD& in) const {
    int32_t dx, dy;
    WindowOffset(this, dx, dy);
    out = SPointD{in.x + dx, in.y + dy};
}

void ZTView::ConvertPointFromWindow(SPoint& out, const SPoint& in) const {
    int32_t dx, dy;
    WindowOffset(this, dx, dy);
    out = SPoint{in.x - dx, in.y - dy};
}

void ZTView::ConvertRectFromWindow(SRect& out, const SRect& in) const {
    int32_t dx, dy;
    WindowOffset(this, dx, dy);
    out = in;
    out.Offset(-dx, -dy);
}

void ZTView::ConvertPointFromWindowD(SPointD& out, const SPointD& in) const {
    int32_t dx, dy;
    WindowOffset(this, dx, dy);
    out = SPointD{in.x - dx, in.y - dy};
}

bool ZTView::ConvertPointToScreen(SPoint& out, const SPoint& in) {
    auto root = GetForwardRoot();
    if (!root) return false;
    SPoint window;
    ConvertPointToWindow(window, in);
    return root->ConvertPointToScreen(out, window);
}

bool ZTView::ConvertRectToScreen(SRect& out, const SRect& in) {
    auto root = GetForwardRoot();
    if (!root) return false;
    SRect window;
    ConvertRectToWindow(window, in);
    return root->ConvertRectToScreen(out, window);
}

bool ZTView::ConvertPointFromScreen(SPoint& out, const SPoint& in) {
    auto root = GetForwardRoot();
    if (!root) return false;
    SPoint window;
    if (!root->ConvertPointFromScreen(window, in)) return false;
    ConvertPointFromWindow(out, window);
    return true;
}

bool ZTView::ConvertRectFromScreen(SRect& out, const SRect& in) {
    auto root = GetForwardRoot();
    if (!root) return false;
    SRect window;
    if (!root->ConvertRectFromScreen(window, in)) return false;
    ConvertRectFromWindow(out, window);
    return true;
}

bool ZTView::ConvertPointToScreenD(SPointD& out, const SPointD& in) {
    auto root = GetForwardRoot();
    if (!root) return false;
    SPointD window;
    ConvertPointToWindowD(window, in);
    return root->ConvertPointToScreenD(out, window);
}

bool ZTView::ConvertPointFromScreenD(SPointD& out, const SPointD& in) {
    auto root = GetForwardRoot();
    if (!root) return false;
    SPointD window;
    if (!root->ConvertPointFromScreenD(window, in)) return false;
    ConvertPointFromWindowD(out, window);
    return true;
}

void InstallViewPointConverters() {
    SetViewPointConverters(
        [](const std::shared_ptr<ZTView>& view, const SPointD& window) {
            SPointD local = window;
            if (view) view->ConvertPointFromWindowD(local, window);
            return local;
        },
        [](const std::shared_ptr<ZTView>& view, const SPointD& local) {
            SPointD window = local;
            if (view) view->ConvertPointToWindowD(window, local);
            return window;
        });
}

// ---- Hooks and defaults of the base ----

void ZTView::OnCreated() {}

std::shared_ptr<ZTView> ZTView::GetFocusView() {
    auto root = GetForwardRoot();
    if (!root) return nullptr;
    std::shared_ptr<ZTView> focus = root->GetFocusView();
    for (auto v = focus; v; v = v->GetParent()) {
        if (v.get() == this) return focus;
    }
    return nullptr;
}

std::shared_ptr<ZTView> ZTView::GetMouseCaptureView() { return nullptr; }
std::shared_ptr<ZTView> ZTView::GetGestureTargetView() { return nullptr; }

bool ZTView::IsWindowActive() {
    auto root = GetForwardRoot();
    return root ? root->IsWindowActive() : false;
}

bool ZTView::AllowsFocusNavigation(ZTEvent&) { return true; }
bool ZTView::ClaimsAccessKey(ZTEvent&) { return false; }

bool ZTView::ShowWindowRelative(const std::shared_ptr<ZTWindow>& window, int32_t mode) {
    auto root = GetForwardRoot();
    return root ? root->ShowWindowRelative(window, mode) : false;
}

void ZTView::InvalidateWindowRect(const SRect&) {}
void ZTView::UpdateWindowNow() {}
void ZTView::RefreshCursorFor(ZTView*) {}
bool ZTView::SetMouseCaptureView(ZTView*) { return false; }
void ZTView::ReleaseMouseCaptureView(ZTView*) {}
bool ZTView::SetFocusView(ZTView*) { return false; }
void ZTView::KillFocusView(ZTView*) {}
void ZTView::ValidateFocus() {}
void ZTView::BeginTextInput(ZTView*) {}
void ZTView::EndTextInput(ZTView*) {}
void ZTView::CompleteInputMethodComposition() {}
void ZTView::SetInputMethodOpen(int32_t) {}
int32_t ZTView::IsInputMethodOpen() { return 0; }
void ZTView::SetInputMethodNativeMode() {}
void ZTView::SetInputMethodMode(uint32_t) {}
void ZTView::SetInputMethodConversion(int32_t) {}
bool ZTView::StartViewTimer(ZTView*, uint32_t, const ZTTimeSecond&) { return false; }
void ZTView::StopViewTimer(ZTView*, uint32_t) {}
bool ZTView::AddToolTipRegion(ZTView*, int32_t, uint32_t, const SRect&) { return false; }
void ZTView::RemoveToolTipRegion(ZTView*, int32_t, uint32_t) {}
void ZTView::SetWindowCaptionArea(const SRect&, const std::shared_ptr<std::vector<SRect>>&) {}
double ZTView::GetWindowScaleFactor() { return 1.0; }
bool ZTView::GetPointerPosition(SPoint& out) {
    out = SPoint{-1, -1};
    return false;
}
uint32_t ZTView::GetInputStateFlags() { return 0; }
uint32_t ZTView::IsKeyDown(int32_t) { return 0; }
HWND ZTView::CreateBoard(int32_t) { return nullptr; }
void ZTView::DestroyBoard(HWND) {}
void ZTView::ShowBoard(HWND, bool) {}
void ZTView::EnableBoard(HWND, bool) {}
void ZTView::SetBoardFrame(HWND, const SRect&) {}
int32_t ZTView::TellBoard(HWND, int32_t, ZTString&, const ZTString&) { return 0; }

} // namespace Zantor
