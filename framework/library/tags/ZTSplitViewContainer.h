#pragma once
// A view dividing its area between two panes with a divider between them. Least form: panes side by
// side (or stacked), the divider position and its range kept as the view's own values, the panes laid
// out whenever the container's frame or divider moves; no dragging yet.
#include <cstdint>
#include <memory>

#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTSplitViewContainer : public ZTView {
public:
    static constexpr int32_t kUnset = -1;

    static std::shared_ptr<ZTSplitViewContainer> Create();

    // 0: side by side, the divider runs vertically; 1: stacked.
    void SetVertical(int32_t vertical);
    int32_t IsVertical() const noexcept { return m_vertical; }
    void SetRange(int32_t minimum, int32_t maximum, bool on);
    // The divider's centre on the split axis, from the container's origin; kept inside the range while
    // the range is on.
    void SetPosition(int32_t position);
    int32_t GetPosition() const noexcept { return m_position; }
    // Panes are added in order: the first, then the second.
    void AddPane(const std::shared_ptr<ZTView>& pane);
    // The divider's thickness (scaled) and its rectangle in the container.
    static int32_t GetDividerThickness();
    SRect GetDividerRect() const;

    void NotifyFrameChanged() override;
    uint32_t Draw(ZTEvent& event) override;

private:
    void Layout();

    int32_t m_vertical = 0;
    int32_t m_position = kUnset;
    int32_t m_minimum = 0, m_maximum = 0;
    bool m_rangeOn = false;
    std::weak_ptr<ZTView> m_panes[2];
};

} // namespace Zantor
