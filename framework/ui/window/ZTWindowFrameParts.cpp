// The parts inside a window's root view: the content view, and for windows that draw their own frame the
// borders, the title bar and the menu bar, laid out for the normal, minimised and maximised modes.
#include "framework/app/ZTSystemInfo.h"
#include "framework/ui/controls/ZTMenuBar.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowFrame.h"
#include "framework/ui/window/ZTWindowTitleBar.h"

namespace Zantor {

namespace {

// Roles stored under this key by BuildFrameParts are 1 for the content view, 2 for the title bar
// and 3 for a border piece.
ZTIdentifier FramePartRoleKey;

// Null is accepted because the layout also names parts that the window's style did not create.
void Place(const std::shared_ptr<ZTView>& view, const SRect& frame) {
    if (!view) return;
    view->SetFrame(frame);
    view->SetVisible(true);
}

void Hide(const std::shared_ptr<ZTView>& view) {
    if (view) view->SetVisible(false);
}

} // namespace

void SetViewFramePartRole(const std::shared_ptr<ZTView>& view, uint32_t role) {
    if (view) view->GetVault().SetUInt(FramePartRoleKey, role);
}

// A null view and a view without a role both read as 0.
uint32_t GetViewFramePartRole(const std::shared_ptr<ZTView>& view) {
    uint32_t role = 0;
    if (view) view->GetVault().GetUIntOrZero(FramePartRoleKey, role);
    return role;
}

// Creates the parts that the window style asks for. Only the content view receives a frame here;
// borders and title bar get theirs from LayoutFrame.
void ZTWindow::BuildFrameParts(const SRect& bounds) {
    const uint32_t style = GetStyle();
    auto makeContent = [&] {
        m_contentView = ZTView::Create();
        SetViewFramePartRole(m_contentView, 1);
        m_frameView->AddSubview(m_contentView);
        m_contentView->SetFrame(bounds);
        m_contentView->SetResizeFlags(15);
        m_contentView->SetVisible(true);
        m_frameView->SetFocusChainRoot(m_contentView);
    };
    // The platform draws the border in this case, so the content view fills the bounds and no
    // other part is made.
    if (style & kWindowStyleSystemFrame) {
        makeContent();
        return;
    }
    const bool caption = (style & (kWindowStyleCaption | kWindowStyleSmallCaption | kWindowStyleBareCaption)) != 0;
    const bool resizable = (style & kWindowStyleResizable) != 0;
    // Resizable borders are 5 scaled units thick; fixed ones are 3 with a caption and 1 without,
    // both unscaled. kWindowStyleNoBorders leaves 0, and then no piece is built.
    int32_t bw = 0, bh = 0;
    if (!(style & kWindowStyleNoBorders)) {
        if (resizable) {
            bw = ScaleX(5);
            bh = ScaleY(5);
        } else {
            bw = bh = caption ? 3 : 1;
        }
    }
    const auto self = GetShared();
    if (bw > 0 && bh > 0) {
        const int32_t kind = resizable ? 2 : 1;
        for (int32_t side : {1, 3, 2, 4}) {
            // With a caption the title area takes the top edge, so m_borders[1] stays null. The
            // code below and LayoutFrame read that null as "no top piece".
            if (side == 2 && caption) continue;
            auto border = ZTWindowFrame::Create(kind, side, 4);
            SetViewFramePartRole(border, 3);
            m_frameView->AddSubview(border);
            border->SetThickness(side == 1 || side == 3 ? bw : bh);
            m_borders[side - 1] = border;
        }
        m_borderWidth = bw;
        m_borderHeight = bh;
    }
    if (caption) {
        // The height is set for a bare caption too, although it gets no title bar view. There it
        // only reaches the border pieces, since LayoutFrame reserves the height just for an
        // existing title bar.
        m_titleBarHeight = (style & kWindowStyleSmallCaption) ? ScaleY(18) : ScaleY(24);
        if (!(style & kWindowStyleBareCaption)) {
            m_titleBar = ZTWindowTitleBar::Create();
            m_titleBar->SetWindow(self);
            SetViewFramePartRole(m_titleBar, 2);
            m_frameView->AddSubview(m_titleBar);
            m_titleBar->SetResizeFlags(7);
            m_titleBar->SetEnabled(true);
            // Each style adds one bit: a close box with a maximise box gives 0x1 | 0x4 = 5.
            uint32_t buttons = 0;
            if (style & kWindowStyleCloseBox) buttons |= 0x1;
            if (style & kWindowStyleMinimizeBox) buttons |= 0x2;
            if (style & kWindowStyleMaximizeBox) buttons |= 0x4;
            if (style & kWindowStyleSmallCaption) buttons |= 0x8;
            if (style & kWindowStyleTitleBarFlag) buttons |= 0x10;
            m_titleBar->SetButtons(buttons);
            m_titleBar->SetOptions((GetOptions() & kWindowOptionMovesItself) ? uint32_t(ZTWindowTitleBar::kSnapWhileMoving) : 0u);
        }
    }
    // Without a top piece the title bar takes over resizing at the top edge, and the side pieces
    // need the title height to draw and answer beside it.
    if (!m_borders[1]) {
        if (m_titleBar) m_titleBar->SetResizeBorder(m_borderHeight);
        for (const auto& border : m_borders)
            if (border) border->SetTitleHeight(m_titleBarHeight);
    }
    makeContent();
}

// r is the space still free: each part placed cuts its strip off, and the content view gets the
// rest, so the order of the steps fixes the arrangement. In m_decorationMask, 1 shows the borders,
// 2 the title bar and 4 the menu bar.
void ZTWindow::LayoutFrame() {
    if (!m_frameView) return;
    SRect r = m_frameView->GetBounds();
    const int32_t bw = m_borderWidth, bh = m_borderHeight, th = m_titleBarHeight;
    const int32_t mh = Zantor::GetTitleBarHeight();
    const auto& left = m_borders[0];
    const auto& top = m_borders[1];
    const auto& right = m_borders[2];
    const auto& bottom = m_borders[3];
    auto hideBorders = [&] {
        for (const auto& border : m_borders) Hide(border);
    };
    auto placeMenuBar = [&] {
        if (!m_menuBar) return;
        if ((m_decorationMask & 4) && m_menuShown) {
            Place(m_menuBar, SRect{r.left, r.top, r.right, r.top + mh});
            r.top += mh;
        } else {
            Hide(m_menuBar);
        }
    };
    if (m_frameMode == 2) {
        // A folded window keeps its borders and title bar as they were; only the menu bar and
        // content are hidden.
        if (!IsFolded()) {
            hideBorders();
            Place(m_titleBar, r);
        }
        Hide(m_menuBar);
        Hide(m_contentView);
        return;
    }
    if (m_frameMode == 3) {
        hideBorders();
        SMonitorInfo monitor;
        GetWindowMonitorRects(monitor, GetShared());
        SRect work;
        ScreenToClient(work, monitor.workArea);
        // A maximised window may reach past the monitor's work area, so the parts are laid out
        // only in what both share.
        r.Intersect(work);
        if (m_titleBar) {
            if (m_decorationMask & 2) {
                // No resize zone remains on the title bar while maximised; the normal layout sets
                // it again.
                m_titleBar->SetResizeBorder(0);
                Place(m_titleBar, SRect{r.left, r.top, r.right, r.top + th});
                r.top += th;
            } else {
                Hide(m_titleBar);
            }
        }
        placeMenuBar();
        Place(m_contentView, r);
        return;
    }
    // Any mode other than 2 and 3 is treated as normal and stored as 1.
    m_frameMode = 1;
    if (m_decorationMask & 1) {
        // The side pieces start below the top piece, or at the window's top edge when the title
        // bar stands in for it.
        const int32_t sideTop = top ? r.top + bh : r.top;
        Place(left, SRect{r.left, sideTop, r.left + bw, r.bottom - bh});
        Place(right, SRect{r.right - bw, sideTop, r.right, r.bottom - bh});
        Place(top, SRect{r.left, r.top, r.right, r.top + bh});
        Place(bottom, SRect{r.left, r.bottom - bh, r.right, r.bottom});
        r.left += bw;
        r.right -= bw;
        // The top is cut even when there is no top piece; the steps below give that strip back.
        r.top += bh;
        r.bottom -= bh;
    } else {
        hideBorders();
    }
    bool titleLaidOut = false;
    if (m_titleBar && (m_decorationMask & 2)) {
        if (!top) {
            // With borders shown, this returns the strip cut above, so the title bar starts at the
            // window's edge. For a 400 by 300 area, borders of 5 and a title of 24, r.top goes 5,
            // 0, 24 and the content ends up at 5, 24, 395, 295.
            r.top -= bh;
            m_titleBar->SetResizeBorder(bh);
        }
        Place(m_titleBar, SRect{r.left, r.top, r.right, r.top + th});
        r.top += th;
        titleLaidOut = true;
    } else {
        Hide(m_titleBar);
    }
    // With neither title bar nor top piece, the strip goes to the menu bar or the content instead
    // of staying empty.
    if (!titleLaidOut && !top && (m_decorationMask & 1)) r.top -= bh;
    placeMenuBar();
    Place(m_contentView, r);
}

} // namespace Zantor
