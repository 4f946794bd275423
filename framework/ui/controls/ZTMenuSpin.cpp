#include "framework/ui/controls/ZTMenuSpin.h"

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTMenuView.h"

namespace Zantor {

namespace {

constexpr uint32_t kScrollTimer = 1;
constexpr int64_t kScrollStepMs = 50;

int32_t Band() { return ScaleY(20); }

} // namespace

ZTMenuSpin::~ZTMenuSpin() {
    m_removedConnection.disconnect();
    m_hoverConnection.disconnect();
    m_content.reset();
    m_inner.reset();
}

std::shared_ptr<ZTMenuSpin> ZTMenuSpin::Create() {
    return std::static_pointer_cast<ZTMenuSpin>(ZTView::MakeShared(new ZTMenuSpin));
}

void ZTMenuSpin::GetClassName(ZTString& out) const { out = ZTString("ZTMenuSpin"); }

void ZTMenuSpin::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    LoadControlBase(*this, record, package, "ZTMenuSpin");
}

void ZTMenuSpin::OnCreated() {
    m_inner = ZTView::Create();
    m_inner->SetVisible(true);
    m_inner->SetEnabled(true);
    AddSubview(m_inner);
    const std::weak_ptr<ZTView> weak = GetSelf();
    auto forward = [weak](ZTEvent& event) -> uint32_t {
        const auto self = weak.lock();
        return self ? static_cast<ZTMenuSpin&>(*self).HandleInnerNotification(event) : 0;
    };
    m_removedConnection = m_inner->GetEventSender().ConnectKind(forward, ViewRemovedEvent);
    m_hoverConnection = m_inner->ConnectSenderHandler(forward, kNotifyMenuKeyboardHover);
}

void ZTMenuSpin::SetContent(const std::shared_ptr<ZTView>& view) {
    if (m_content) m_content->RemoveFromParent();
    if (!m_inner) return;
    m_inner->AddSubview(view);
    m_content = view;
    UpdateLayout();
}

void SetMenuSpinContent(const std::shared_ptr<ZTView>& spin, const std::shared_ptr<ZTView>& content) {
    if (auto* menuSpin = dynamic_cast<ZTMenuSpin*>(spin.get())) menuSpin->SetContent(content);
}

void ZTMenuSpin::NotifyFrameChanged() {
    UpdateLayout();
    ZTView::NotifyFrameChanged();
}

void ZTMenuSpin::UpdateLayout() {
    SRect r = GetBounds();
    int32_t scrolling = 0;
    if (m_inner && m_content) {
        const SRect cf = m_content->GetFrame();
        if (cf.bottom - cf.top > r.bottom - r.top) {
            r.top += Band();
            r.bottom -= Band();
            scrolling = 1;
        }
    }
    if (m_inner) m_inner->SetFrame(r);
    if (scrolling != m_scrolling) {
        m_scrolling = scrolling;
        m_upPossible = m_upHover = m_downPossible = m_downHover = 0;
        Invalidate();
        if (scrolling) {
            ZTTimeSecond interval;
            interval.SetMilliseconds(kScrollStepMs);
            SetTimer(kScrollTimer, interval);
        } else {
            KillTimer(kScrollTimer);
        }
    }
    UpdateArrows();
}

void ZTMenuSpin::UpdateArrows() {
    int32_t up = 0, down = 0;
    if (m_scrolling && m_inner && m_content) {
        const SRect ib = m_inner->GetBounds();
        SRect cf = m_content->GetFrame();
        const int32_t h = cf.bottom - cf.top;
        if (ib.bottom - ib.top < h) {
            up = 1;
            if (cf.top >= 0) {
                cf.top = ib.top;
                cf.bottom = ib.top + h;
                up = 0;
            }
            down = 1;
            if (ib.bottom - ib.top >= cf.bottom) {
                cf.bottom = ib.bottom;
                cf.top = ib.bottom - h;
                down = 0;
            }
        } else {
            cf.top = 0;
            cf.bottom = h;
        }
        m_content->SetFrame(cf);
    }
    const SRect b = GetBounds();
    if (up != m_upPossible) {
        m_upPossible = up;
        m_upHover = 0;
        InvalidateRect(SRect{b.left, b.top, b.right, b.top + Band()});
    }
    if (down != m_downPossible) {
        m_downPossible = down;
        m_downHover = 0;
        InvalidateRect(SRect{b.left, b.bottom - Band(), b.right, b.bottom});
    }
}

int32_t ZTMenuSpin::ArrowBandAt(const SPoint& point) const {
    if (!m_scrolling) return 0;
    const SRect b = GetBounds();
    if (point.x < b.left || point.x >= b.right) return 0;
    if (point.y >= b.top && point.y < b.top + Band()) return 1;
    if (point.y >= b.bottom - Band() && point.y < b.bottom) return 2;
    return 0;
}

uint32_t ZTMenuSpin::HandleMouseMove(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == MouseExitedEvent) {
        m_upHover = m_downHover = 0;
        return 1;
    }
    const int32_t band = ArrowBandAt(ZTMouseEventParameter(event).GetPoint());
    if (band) CancelMenuViewHover(m_content);
    m_upHover = band == 1 ? 1 : 0;
    m_downHover = band == 2 ? 1 : 0;
    return 1;
}

uint32_t ZTMenuSpin::HandleTimer(ZTEvent&) {
    if (!m_content) return 1;
    const int32_t line = GetMenuViewLineHeight(m_content);
    int32_t step = 0;
    if (m_upPossible && m_upHover) step = line / 2;
    else if (m_downPossible && m_downHover) step = line / -2;
    if (step != 0) {
        SRect cf = m_content->GetFrame();
        cf.Offset(0, step);
        m_content->SetFrame(cf);
        UpdateArrows();
    }
    return 1;
}

uint32_t ZTMenuSpin::HandleInnerNotification(ZTEvent& event) {
    if (event.GetKind() == ViewRemovedEvent) {
        if (m_content && GetRemovedView(event) == m_content) m_content.reset();
        return 0;
    }
    if (!m_scrolling || !m_inner || !m_content) return 0;
    SRect r = GetMenuViewHoverRect(m_content);
    const SRect ib = m_inner->GetBounds();
    SRect cf = m_content->GetFrame();
    if (r.IsEmpty() || ib.bottom - ib.top >= cf.bottom - cf.top) return 0;
    r.Offset(0, cf.top);
    int32_t shift = 0;
    if (r.top < ib.top) shift = ib.top - r.top;
    else if (r.bottom > ib.bottom) shift = ib.bottom - r.bottom;
    if (shift == 0) return 0;
    cf.Offset(0, shift);
    m_content->SetFrame(cf);
    UpdateArrows();
    return 0;
}

uint32_t ZTMenuSpin::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto context = draw.GetGraphicContext();
    if (context && m_scrolling) {
        const ZTChannel opaque(uint8_t(255));
        const int32_t b = Band(), d = b / 3;
        const ZTRGBColor arrow = draw.GetColor(6);
        ZTRGBColor dimmed;
        MixColors96(dimmed, arrow, draw.GetColor(5));
        const SRect r = GetBounds();
        context->FillTriangleUp(r.left, r.top + d, r.right, r.top + 2 * d, m_upPossible ? arrow : dimmed, opaque);
        context->FillTriangleDown(r.left, r.bottom - 2 * d, r.right, r.bottom - d, m_downPossible ? arrow : dimmed, opaque);
    }
    return ZTView::Draw(event);
}

} // namespace Zantor
