// The view's services that do not draw: properties, resource loading, style, cursor, tooltips, focus,
// capture, the acceptance words with their searches, and timers.
#include <algorithm>

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTHotKeyEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTToolTipEventParameter.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTNestingLevel.h"
#include "framework/foundation/ZTResource.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/view/ZTViewFactory.h"

namespace Zantor {

// ---- Properties ----

void ZTView::SetPropertyValue(uint32_t id, std::any& value) { m_vault->SetDirect(id, value); }
const std::any& ZTView::GetPropertyValue(uint32_t id) { return m_vault->GetDirect(id); }
void ZTView::ErasePropertyValue(uint32_t id) { m_vault->EraseDirect(id); }

void ZTView::SetUIntProperty(const std::shared_ptr<ZTView>& view, uint32_t id, uint32_t value) {
    if (!view) throw ZTException(2, __FILE__, __LINE__, "no view");
    view->GetVault().SetUIntValue(id, value);
}

void ZTView::SetIntProperty(const std::shared_ptr<ZTView>& view, uint32_t id, int32_t value) {
    if (!view) throw ZTException(2, __FILE__, __LINE__, "no view");
    view->GetVault().SetTyped(id, value);
}

// ---- Resources ----

namespace {
constexpr int32_t kLayoutCoordinateLimit = 1 << 20;
// Far deeper than any window's layout nests; each level is a few frames of stack.
constexpr int32_t kLayoutNestingLimit = 64;
thread_local int32_t t_layoutNesting = 0;
} // namespace

void ZTView::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!record.IsSection(ZTString("ZTView"))) return;
    {
        ZTImportResourceStream properties(record, 1);
        m_identifier = properties.ReadUInt32(1);
        // Beyond a million design units a frame can only come from a damaged record; kept within that, no
        // sum of frame offsets down a tree leaves 32 bits.
        SRect designed = properties.ReadRect(2);
        for (int32_t* edge : {&designed.left, &designed.top, &designed.right, &designed.bottom})
            *edge = std::clamp(*edge, -kLayoutCoordinateLimit, kLayoutCoordinateLimit);
        SRect frame;
        ScaleRect(frame, designed);
        SetFrame(frame);
        if (const uint32_t kind = properties.ReadUInt32(4)) m_boardKind = int32_t(kind);
        if (const uint32_t tip = properties.ReadUInt32(5)) {
            ZTString text;
            GetResourceString(text, tip, package);
            SetToolTipText(text);
        }
        m_style = properties.ReadUInt16(6);
        // Applied last, so that a record without flags leaves the view hidden and disabled.
        const uint32_t flags = properties.ReadUInt32(3);
        m_resizeFlags = flags & 0xF;
        m_enabled = (flags >> 5) & 1;
        m_visible = (flags >> 6) & 1;
    }
    const int32_t count = record.ReadInt32(2);
    if (count <= 0) return;
    const ZTNestingLevel level(t_layoutNesting, kLayoutNestingLimit, "layout record nests views too deep");
    ZTImportResourceStream children(record, 3);
    for (int32_t i = 1; i <= count; ++i) {
        std::shared_ptr<ZTView> child;
        {
            ZTImportResourceStream childRecord(children, i);
            child = CreateViewFromResource(childRecord, package);
        }
        AddSubview(child);
    }
}

// ---- Style ----

void ZTView::SetStyle(uint16_t style) {
    if (style == m_style) return;
    m_style = style;
    StyleChanged();
}

uint16_t ZTView::GetStyle() { return m_style; }
void ZTView::StyleChanged() {}

// ---- Cursor ----

void ZTView::SetCursor(const std::shared_ptr<ZTCursor>& cursor) {
    m_cursor = cursor;
    if (auto root = GetRootView()) root->RefreshCursorFor(this);
}

std::shared_ptr<ZTCursor> ZTView::GetCursor() {
    if (IsInputEnabled()) return m_cursor;
    return GetFrameworkCursor(CursorKey1);
}

std::shared_ptr<ZTCursor> ZTView::GetCursorAt(const SPoint& point) {
    if (auto view = FindViewAt(point)) return view->GetCursor();
    return GetFrameworkCursor(CursorKey1);
}

// ---- Tooltips ----

void ZTView::SetToolTipText(const ZTString& text) {
    m_toolTipText = text;
    if (text.GetLength() == 0) {
        m_explicitToolTip = 0;
        UnregisterToolTip();
    } else {
        m_explicitToolTip = 1;
        RegisterToolTip();
    }
}

bool ZTView::RegisterToolTip() {
    if (m_attached) {
        auto root = GetRootView();
        if (!root) return false;
        SRect visible;
        GetVisibleRect(visible);
        if (visible.IsNotEmpty()) {
            if (!root->AddToolTipRegion(this, 1, 0, visible)) return false;
        } else if (m_toolTipRegistered) {
            root->RemoveToolTipRegion(this, 1, 0);
        }
    }
    m_toolTipRegistered = 1;
    return true;
}

void ZTView::UnregisterToolTip() {
    if (!m_toolTipRegistered) return;
    m_toolTipRegistered = 0;
    if (m_attached) {
        if (auto root = GetRootView()) root->RemoveToolTipRegion(this, 1, 0);
    }
}

void ZTView::ReregisterToolTips() {
    if (!m_attached) return;
    if (m_toolTipRegistered) RegisterToolTip();
    if (!m_toolTipRects.empty()) {
        if (auto root = GetRootView()) {
            for (const auto& entry : m_toolTipRects) root->AddToolTipRegion(this, 0, entry.first, entry.second.visible);
        }
    }
    ZTViewList children;
    GetSubviews(children);
    for (const auto& child : children) {
        if (child) child->ReregisterToolTips();
    }
}

void ZTView::RecomputeToolTipVisibleParts() {
    if (m_toolTipRects.empty()) return;
    SRect visible;
    GetVisibleRect(visible);
    for (auto& entry : m_toolTipRects) {
        entry.second.visible = entry.second.area;
        entry.second.visible.Intersect(visible);
    }
}

bool ZTView::SetToolTipRect(uint32_t key, const SRect& rect, const ZTString& text) {
    if (key == 0) return false;
    SRect visible;
    GetVisibleRect(visible);
    visible.Intersect(rect);
    if (visible.IsEmpty() || text.GetLength() == 0) {
        RemoveToolTipRect(key);
        return true;
    }
    m_toolTipRects[key] = SToolTipRect{rect, visible, std::make_shared<ZTString>(text)};
    if (!m_attached) return true;
    auto root = GetRootView();
    return root ? root->AddToolTipRegion(this, 0, key, visible) : false;
}

void ZTView::RemoveToolTipRect(uint32_t key) {
    if (key == 0) return;
    auto found = m_toolTipRects.find(key);
    if (found == m_toolTipRects.end()) return;
    if (m_attached) {
        if (auto root = GetRootView()) root->RemoveToolTipRegion(this, 0, key);
    }
    m_toolTipRects.erase(found);
}

void ZTView::ClearToolTipRects() {
    if (m_attached) {
        if (auto root = GetRootView()) {
            for (const auto& entry : m_toolTipRects) root->RemoveToolTipRegion(this, 0, entry.first);
        }
    }
    m_toolTipRects.clear();
}

bool ZTView::GetToolTipRectVisiblePart(uint32_t key, SRect& out) const {
    auto found = m_toolTipRects.find(key);
    if (found == m_toolTipRects.end()) return false;
    out = found->second.visible;
    return true;
}

uint32_t ZTView::HandleToolTip(ZTEvent& event) {
    ZTToolTipEventParameter parameter(event);
    if (const uint64_t key = parameter.GetToolId()) {
        auto found = key <= UINT32_MAX ? m_toolTipRects.find(uint32_t(key)) : m_toolTipRects.end();
        if (found != m_toolTipRects.end() && found->second.text) parameter.SetText(*found->second.text);
    } else if (m_toolTipText.GetLength() != 0) {
        parameter.SetText(m_toolTipText);
    }
    parameter.WriteTo(event);
    return 1;
}

void ZTView::SetAutoToolTipText(const ZTString& text) {
    if (ZTString::IsEqual(text, m_autoToolTipText)) return;
    m_autoToolTipText = text;
    m_autoToolTipPending = 1;
    ZTEvent event(AutoToolTipUpdateEvent);
    DispatchEvent(event);
}

void ZTView::SetAutoToolTipEnabled(bool on) {
    if (on == (m_autoToolTipOn != 0)) return;
    m_autoToolTipOn = on ? 1 : 0;
    m_autoToolTipPending = 1;
    m_eventSender->PostEvent(ZTEvent(AutoToolTipUpdateEvent));
}

void ZTView::ApplyAutoToolTip() {
    if (m_explicitToolTip || !m_autoToolTipPending) return;
    m_autoToolTipPending = 0;
    if (!m_autoToolTipOn || m_autoToolTipText.GetLength() == 0) {
        UnregisterToolTip();
        return;
    }
    m_toolTipText = m_autoToolTipText;
    RegisterToolTip();
}

// ---- Focus and capture ----

bool ZTView::SetFocus() {
    if (!IsOwned()) return false;
    auto root = GetRootView();
    return root ? root->SetFocusView(this) : false;
}

bool ZTView::TakeFocus() { return CanTakeFocus(m_self.lock(), 7) ? SetFocus() : false; }

bool ZTView::IsFocusView() { return GetFocusView().get() == this; }

bool ZTView::SetMouseCapture() {
    if (!IsOwned()) return false;
    auto root = GetRootView();
    return root ? root->SetMouseCaptureView(this) : false;
}

void ZTView::ReleaseMouseCapture() {
    if (auto root = GetRootView()) root->ReleaseMouseCaptureView(this);
}

namespace {

// Collects through a query of the kind, or, when no handler answers, from the view and its subtree.
template <class Include, class Recurse>
void CollectCandidates(ZTView& view, ZTViewList& out, uint32_t kind, Include include, Recurse recurse) {
    out.clear();
    out.reserve(256);
    ZTHotKeyEventParameter query(kind);
    ZTEvent event;
    query.WriteTo(event);
    if (view.DispatchEvent(event)) {
        ZTHotKeyEventParameter(event).GetViews(out);
        return;
    }
    if (include()) out.push_back(view.GetSelf());
    ZTViewList children;
    view.GetSubviews(children);
    for (const auto& child : children) {
        if (!child) continue;
        ZTViewList sub;
        recurse(*child, sub);
        out.insert(out.end(), sub.begin(), sub.end());
    }
}

} // namespace

void ZTView::CollectAccessKeyCandidates(ZTViewList& out) {
    CollectCandidates(
        *this, out, AccessKeyQueryEvent, [this] { return CanTakeFocus(m_self.lock(), 7); },
        [](ZTView& child, ZTViewList& sub) { child.CollectAccessKeyCandidates(sub); });
}

void ZTView::CollectFocusCandidates(ZTViewList& out) {
    CollectCandidates(
        *this, out, CollectKeyViewsEvent, [this] { return CanTakeFocus(m_self.lock(), 7) || IsFocusView(); },
        [](ZTView& child, ZTViewList& sub) { child.CollectFocusCandidates(sub); });
}

bool ZTView::FindFocusTarget(ZTViewList& out) {
    ZTHotKeyEventParameter query(FindKeyViewsEvent);
    ZTEvent event;
    query.WriteTo(event);
    if (DispatchEvent(event)) {
        ZTHotKeyEventParameter(event).GetViews(out);
        return true;
    }
    ZTViewList children;
    GetSubviews(children);
    for (const auto& child : children) {
        if (child && child->FindFocusTarget(out)) return true;
    }
    return false;
}

// ---- Acceptance ----

bool ZTView::AcceptsMouseInput(int32_t category, int32_t pointerKind) {
    if (pointerKind != 1 || category < 1 || category > 3) return false;
    return (m_mouseAcceptance >> (category - 1)) & 1;
}

bool ZTView::AcceptsFocus(int32_t kind) {
    if (kind >= 1 && kind <= 6) return (m_focusAcceptance >> (kind - 1)) & 1;
    if (kind == 7) return (m_focusAcceptance & ~0x40u) != 0;
    if (kind == 8) return (m_focusAcceptance >> 6) & 1;
    return false;
}

bool ZTView::AcceptsGesture(int32_t family, int32_t pointerKind) {
    if (pointerKind != 1) return false;
    if (family == 1) return (m_gestureAcceptance & 3) != 0;
    if (family >= 2 && family <= 5) return (m_gestureAcceptance >> family) & 1;
    return false;
}

bool ZTView::HandleDropTarget(ZTEvent& event) {
    if (m_dropAcceptance == 0) return false;
    const ZTDropTargetEventParameter parameter(event);
    const uint32_t bit = parameter.GetFromThisProcess() ? 1 : 2;
    if (!(m_dropAcceptance & bit)) return false;
    if (!DispatchEvent(event)) return false;
    return ZTDropTargetEventParameter(event).GetEffect() != 0;
}

namespace {

bool Usable(const ZTView& view) { return view.IsEffectivelyVisible() && view.IsEffectivelyEnabled(); }

} // namespace

std::shared_ptr<ZTView> FindMouseTarget(const std::shared_ptr<ZTView>& start, int32_t category, int32_t pointerKind) {
    for (auto view = start; view; view = view->GetParent()) {
        if (Usable(*view) && view->AcceptsMouseInput(category, pointerKind)) return view;
        if (category != 3) return nullptr;
    }
    return nullptr;
}

std::shared_ptr<ZTView> FindGestureTarget(const std::shared_ptr<ZTView>& start, int32_t family, int32_t pointerKind) {
    for (auto view = start; view; view = view->GetParent()) {
        if (Usable(*view) && view->AcceptsGesture(family, pointerKind)) return view;
    }
    return nullptr;
}

std::shared_ptr<ZTView> FindDropTarget(const std::shared_ptr<ZTView>& start, const ZTEvent& event) {
    if (!ZTDropTargetEventParameter::IsDropTargetEventKind(event.GetKind())) return nullptr;
    const ZTDropTargetEventParameter incoming(event);
    for (auto view = start; view; view = view->GetParent()) {
        if (!Usable(*view)) continue;
        ZTDropTargetEventParameter offer(incoming);
        offer.SetKind(DropTargetSearchEvent);
        offer.SetEffect(0);
        SPointD local;
        view->ConvertPointFromWindowD(local, incoming.GetWindowLocation());
        offer.SetViewLocation(local);
        ZTEvent query(event);
        offer.WriteTo(query);
        if (view->HandleDropTarget(query)) return view;
    }
    return nullptr;
}

bool CanTakeFocus(const std::shared_ptr<ZTView>& view, int32_t kind) {
    return view && view->IsEffectivelyVisible() && view->IsEffectivelyEnabled() && view->AcceptsFocus(kind);
}

bool ViewAcceptsFocus(const std::shared_ptr<ZTView>& view, int32_t kind) { return view && view->AcceptsFocus(kind); }

// ---- Timers ----

bool ZTView::SetTimer(uint32_t id, const ZTTimeSecond& interval) {
    if (m_attached) {
        auto root = GetRootView();
        if (!root || !root->StartViewTimer(this, id, interval)) return false;
    }
    m_timers.insert_or_assign(id, interval);
    return true;
}

void ZTView::KillTimer(uint32_t id) {
    auto found = m_timers.find(id);
    if (found == m_timers.end()) return;
    m_timers.erase(found);
    if (m_attached) {
        if (auto root = GetRootView()) root->StopViewTimer(this, id);
    }
}

} // namespace Zantor
