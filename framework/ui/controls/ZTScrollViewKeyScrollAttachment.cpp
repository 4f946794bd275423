#include "framework/ui/controls/ZTScrollViewKeyScrollAttachment.h"

#include <boost/bind/bind.hpp>

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTHitTestEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

ZTIdentifier kPropertyScrollPanKeys;

namespace {
using PanKeys = std::vector<uint32_t, ZTSTLHeapAllocator<uint32_t>>;

bool CanPan(const std::shared_ptr<ZTView>& scroll) {
    return ZTScrollView::IsVerticallyScrollable(scroll) || ZTScrollView::IsHorizontallyScrollable(scroll);
}
} // namespace

bool IsAnyPanKeyDown(const std::shared_ptr<ZTView>& view) {
    PanKeys keys;
    if (!view || !view->GetVault().GetTyped(kPropertyScrollPanKeys, keys)) return false;
    for (uint32_t key : keys)
        if (view->IsKeyPressed(int32_t(key))) return true;
    return false;
}

ZTScrollViewKeyScrollAttachment::ZTScrollViewKeyScrollAttachment(const std::shared_ptr<ZTView>& scrollView,
                                                                 const std::vector<uint32_t>& keys)
    : m_target(scrollView) {
    if (scrollView) scrollView->GetVault().SetTyped(kPropertyScrollPanKeys, PanKeys(keys.begin(), keys.end()));
}

ZTScrollViewKeyScrollAttachment::~ZTScrollViewKeyScrollAttachment() = default;

std::shared_ptr<ZTScrollViewKeyScrollAttachment> ZTScrollViewKeyScrollAttachment::Create(
    const std::shared_ptr<ZTView>& scrollView, const std::vector<uint32_t>& keys) {
    auto attachment = std::make_shared<ZTScrollViewKeyScrollAttachment>(scrollView, keys);
    Attach(attachment, scrollView);
    return attachment;
}

void ZTScrollViewKeyScrollAttachment::OnAttached() {
    auto target = m_target.lock();
    if (!target) return;
    using boost::placeholders::_1;
    // Bound to the trackable attachment: the connections end with it.
    if (auto viewport = ZTScrollView::GetViewport(target))
        viewport->GetEventSender().Connect(boost::bind(&ZTScrollViewKeyScrollAttachment::HandleViewportMouse, this, _1));
    if (auto content = ZTScrollView::GetContentView(target))
        content->GetEventSender().ConnectKind(
            boost::bind(&ZTScrollViewKeyScrollAttachment::HandleContentHitTest, this, _1), HitTestEvent);
}

uint32_t ZTScrollViewKeyScrollAttachment::HandleContentHitTest(ZTEvent& event) {
    auto target = m_target.lock();
    if (!target || !IsAnyPanKeyDown(target)) return 0;
    ZTHitTestEventParameter hit(event);
    hit.SetHit(0);
    hit.WriteTo(event);
    return 1;
}

uint32_t ZTScrollViewKeyScrollAttachment::HandleViewportMouse(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (!ZTMouseEventParameter::IsMouseEventKind(kind)) return 0;
    auto target = m_target.lock();
    auto viewport = target ? ZTScrollView::GetViewport(target) : nullptr;
    if (!viewport) return 0;
    const ZTMouseEventParameter mouse(event);
    auto screenPoint = [&] {
        SPoint p{0, 0};
        // Outside a window the window's own coordinates serve: only differences are used.
        if (!viewport->ConvertPointToScreen(p, mouse.GetPoint())) viewport->ConvertPointToWindow(p, mouse.GetPoint());
        return p;
    };
    if (kind == LeftButtonDownEvent) {
        if (!IsAnyPanKeyDown(target)) return 0;
        m_dragPoint = screenPoint();
        viewport->SetMouseCapture();
        ShowPanCursor();
        return 1;
    }
    if (kind == MouseMovedEvent) {
        if (m_dragPoint) {
            const SPoint p = screenPoint();
            const int32_t dx = p.x - m_dragPoint->x, dy = p.y - m_dragPoint->y;
            const bool horizontal = ZTScrollView::IsHorizontallyScrollable(target);
            const bool vertical = ZTScrollView::IsVerticallyScrollable(target);
            if (horizontal || vertical) {
                SPoint at;
                if (dx != 0 && horizontal) {
                    ZTScrollView::GetScrollPosition(target, at);
                    ZTScrollView::SetScrollPosition(target, at.x - dx, at.y);
                }
                if (dy != 0 && vertical) {
                    ZTScrollView::GetScrollPosition(target, at);
                    ZTScrollView::SetScrollPosition(target, at.x, at.y - dy);
                }
            }
            m_dragPoint = p;
            return 1;
        }
        if (IsAnyPanKeyDown(target)) {
            if (!(mouse.GetButtons() & 1) && !m_panCursorShown) ShowPanCursor();
            return 1;
        }
        RestoreCursor();
        return 0;
    }
    if (kind == MouseExitedEvent) {
        if (IsAnyPanKeyDown(target)) return 1;
        RestoreCursor();
        return 0;
    }
    if (kind == LeftButtonUpEvent || kind == MouseCaptureLostEvent) {
        uint32_t answer = 0;
        if (m_dragPoint) {
            // Cleared first: releasing brings the capture-lost event back here.
            m_dragPoint.reset();
            if (kind == LeftButtonUpEvent) viewport->ReleaseMouseCapture();
            answer = 1;
        }
        if (IsAnyPanKeyDown(target)) answer = 1;
        else RestoreCursor();
        return answer;
    }
    return 0;
}

void ZTScrollViewKeyScrollAttachment::ShowPanCursor() {
    auto target = m_target.lock();
    auto viewport = target ? ZTScrollView::GetViewport(target) : nullptr;
    if (!viewport || !CanPan(target)) return;
    if (!m_savedCursor && viewport->IsInputEnabled()) m_savedCursor = viewport->GetCursor();
    viewport->SetCursor(GetFrameworkCursor(CursorKey7));
    m_panCursorShown = 1;
}

void ZTScrollViewKeyScrollAttachment::RestoreCursor() {
    auto target = m_target.lock();
    auto viewport = target ? ZTScrollView::GetViewport(target) : nullptr;
    if (!viewport) return;
    if (m_savedCursor) {
        viewport->SetCursor(*m_savedCursor);
        m_savedCursor.reset();
    }
    m_panCursorShown = 0;
}

} // namespace Zantor
