#include "framework/library/tags/ZTSplitViewContainer.h"

#include <algorithm>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTColor.h"
#include "framework/graphics/context/ZTGraphicContext.h"

namespace Zantor {

std::shared_ptr<ZTSplitViewContainer> ZTSplitViewContainer::Create() {
    auto view = std::shared_ptr<ZTSplitViewContainer>(new ZTSplitViewContainer());
    ZTView::CompleteCreation(view);
    return view;
}

void ZTSplitViewContainer::SetVertical(int32_t vertical) {
    m_vertical = vertical ? 1 : 0;
    Layout();
}

void ZTSplitViewContainer::SetRange(int32_t minimum, int32_t maximum, bool on) {
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
    m_rangeOn = on;
    if (m_position != kUnset) SetPosition(m_position);
}

void ZTSplitViewContainer::SetPosition(int32_t position) {
    if (m_rangeOn) position = std::clamp(position, m_minimum, m_maximum);
    m_position = position;
    Layout();
    Invalidate();
}

void ZTSplitViewContainer::AddPane(const std::shared_ptr<ZTView>& pane) {
    if (!pane) return;
    const int slot = m_panes[0].expired() ? 0 : 1;
    m_panes[slot] = pane;
    AddSubview(pane);
    Layout();
}

int32_t ZTSplitViewContainer::GetDividerThickness() { return std::max(1, ScaleX(4)); }

SRect ZTSplitViewContainer::GetDividerRect() const {
    const SRect b = GetBounds();
    const int32_t t = GetDividerThickness();
    const int32_t at = m_position == kUnset ? (m_vertical ? b.bottom - b.top : b.right - b.left) / 2 : m_position;
    const int32_t start = at - t / 2;
    return m_vertical ? SRect{b.left, b.top + start, b.right, b.top + start + t}
                      : SRect{b.left + start, b.top, b.left + start + t, b.bottom};
}

void ZTSplitViewContainer::Layout() {
    const SRect b = GetBounds(), d = GetDividerRect();
    const SRect first = m_vertical ? SRect{b.left, b.top, b.right, d.top} : SRect{b.left, b.top, d.left, b.bottom};
    const SRect second = m_vertical ? SRect{b.left, d.bottom, b.right, b.bottom} : SRect{d.right, b.top, b.right, b.bottom};
    auto a = m_panes[0].lock(), c = m_panes[1].lock();
    if (a && c) {
        a->SetFrame(first);
        c->SetFrame(second);
    } else if (a) {
        a->SetFrame(b);
    }
}

void ZTSplitViewContainer::NotifyFrameChanged() {
    ZTView::NotifyFrameChanged();
    Layout();
}

uint32_t ZTSplitViewContainer::Draw(ZTEvent& event) {
    ZTDrawEventParameter draw(event);
    if (const auto& context = draw.GetGraphicContext()) {
        const SRect d = GetDividerRect();
        context->FillRect(d.left, d.top, d.right, d.bottom, draw.GetColor(9), ZTChannel(uint8_t(255)));
    }
    return ZTView::Draw(event);
}

} // namespace Zantor
