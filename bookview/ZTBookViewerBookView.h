#pragma once
// The book viewer's flat view: the current spread as two page images side by side, panned by dragging,
// zoomed with the wheel, turned by a click in the margin towards which the pages advance (forward) or the
// other one (backward).
#include <cstdint>
#include <memory>

#include "bookview/ZTBookViewerPageDrawer.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTBookViewerBook;

class ZTBookViewerBookView : public ZTView {
public:
    static constexpr int32_t kNoSide = 0;
    static constexpr int32_t kBackwardSide = 1;
    static constexpr int32_t kForwardSide = 2;
    static constexpr int32_t kMargin = 100;
    static constexpr double kZoomPerWheelStep = 0.1;

    static std::shared_ptr<ZTBookViewerBookView> Create();

    uint32_t HandleEvent(ZTEvent& event) override { return ZTView::HandleEvent(event); }
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouse(ZTEvent& event) override;

    void SetBook(const std::shared_ptr<ZTBookViewerBook>& book) { m_drawer.SetBook(book); }
    // Which margin the point lies in; the left margin is tested first.
    int32_t HitSide(int32_t x, int32_t y);

    ZTBookViewerPageDrawer& GetDrawer() noexcept { return m_drawer; }

private:
    ZTBookViewerPageDrawer m_drawer;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    int32_t m_pressed = 0;
    int32_t m_pressSide = kNoSide;
};

} // namespace Zantor
