/*
 * Mouse input drives a page drawer that holds the book, the zoom and the pan, and Draw lets it
 * paint the update area. A press records its point and margin, moves pan by the distance since the
 * last event, and the release decides whether to turn a spread.
 */
#include "bookview/ZTBookViewerBookView.h"

#include "bookview/ZTBookViewerBook.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"

namespace Zantor {

std::shared_ptr<ZTBookViewerBookView> ZTBookViewerBookView::Create() {
    auto view = std::make_shared<ZTBookViewerBookView>();
    ZTView::CompleteCreation(view);
    return view;
}

int32_t ZTBookViewerBookView::HitSide(int32_t x, int32_t) {
    // For a margin of 100 and a width of 800, x from 0 to 100 and from 700 to 800 count, ends
    // included. A missing book is treated as right to left, so its left margin is the forward one.
    const int32_t m = ScaleX(kMargin), w = GetBounds().right;
    const bool rightToLeft = !m_drawer.book || m_drawer.book->GetBind() == 1;
    if (x >= 0 && x <= m) return rightToLeft ? kForwardSide : kBackwardSide;
    if (x >= w - m && x <= w) return rightToLeft ? kBackwardSide : kForwardSide;
    return kNoSide;
}

uint32_t ZTBookViewerBookView::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    if (const auto& context = draw.GetGraphicContext()) m_drawer.Draw(*context, draw.GetUpdateRect());
    return 1;
}

uint32_t ZTBookViewerBookView::HandleMouse(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const ZTMouseEventParameter mouse(event);
    const SPoint p = mouse.GetPoint();
    // A double click counts as a press too, so the second of two quick clicks can also turn a
    // spread.
    if (kind == LeftButtonDownEvent.Get() || kind == LeftButtonDoubleClickEvent.Get()) {
        m_pressed = 1;
        SetMouseCapture();
        m_pressX = m_lastX = p.x;
        m_pressY = m_lastY = p.y;
        m_pressSide = HitSide(p.x, p.y);
    } else if (kind == MouseMovedEvent.Get()) {
        if (!m_pressed) return 1;
        m_drawer.Pan(double(p.x - m_lastX), double(p.y - m_lastY));
        m_lastX = p.x;
        m_lastY = p.y;
        Invalidate();
    } else if (kind == LeftButtonUpEvent.Get()) {
        // A release without a press that began here, or after the capture was lost, is swallowed
        // without effect.
        if (!m_pressed) return 1;
        m_pressed = 0;
        ReleaseMouseCapture();
        const int32_t side = HitSide(p.x, p.y);
        bool changed = false;
        // Press and release must lie in the same margin for a turn.
        if (side == m_pressSide && side == kForwardSide) changed = m_drawer.NextSpread();
        else if (side == m_pressSide && side == kBackwardSide) changed = m_drawer.PreviousSpread();
        if (changed) {
            // The new spread is fitted to the view, but only if the drawer really moved to another
            // one.
            const SRect b = GetBounds();
            m_drawer.FitToRect(b.left, b.top, b.right, b.bottom);
            Invalidate();
        }
        m_pressSide = kNoSide;
    } else if (kind == MouseWheelEvent.Get()) {
        const int32_t n = mouse.GetWheelSteps();
        if (n != 0) {
            // Each wheel step adds 0.1 to the zoom: two steps from 1.0 ask for 1.2, with the
            // pointer's position as the centre.
            m_drawer.ZoomAt(m_drawer.zoom + n * kZoomPerWheelStep, p.x, p.y);
            Invalidate();
        }
    } else if (kind == MouseCaptureLostEvent.Get()) {
        // Ends the drag without a turn when the capture goes elsewhere.
        m_pressed = 0;
        m_pressSide = kNoSide;
    } else {
        return ZTView::HandleMouse(event);
    }
    return 1;
}

} // namespace Zantor
