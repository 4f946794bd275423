#pragma once
// Frame for a popup menu needing more height than it is given: the content lives in an inner view; while
// it does not fit, a band at the top and at the bottom shows an arrow and scrolls the content as long as
// the pointer rests on it, and an item selected by keyboard is scrolled into view.
#include <cstdint>
#include <memory>

#include <boost/signals2/connection.hpp>

#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTMenuSpin : public ZTView {
public:
    ZTMenuSpin() = default;
    ~ZTMenuSpin() override;

    static std::shared_ptr<ZTMenuSpin> Create();
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    void OnCreated() override;
    void NotifyFrameChanged() override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleTimer(ZTEvent& event) override;
    // Content removal and keyboard selection; answers 0 in every case.
    virtual uint32_t HandleInnerNotification(ZTEvent& event);

    void SetContent(const std::shared_ptr<ZTView>& view);
    const std::shared_ptr<ZTView>& GetContent() const noexcept { return m_content; }
    const std::shared_ptr<ZTView>& GetInnerView() const noexcept { return m_inner; }
    bool IsScrolling() const noexcept { return m_scrolling != 0; }
    bool CanScrollUp() const noexcept { return m_upPossible != 0; }
    bool CanScrollDown() const noexcept { return m_downPossible != 0; }
    bool IsUpHover() const noexcept { return m_upHover != 0; }
    bool IsDownHover() const noexcept { return m_downHover != 0; }

    void UpdateLayout();
    void UpdateArrows();
    // 1 top band, 2 bottom band, 0 neither (point relative to the spin).
    int32_t ArrowBandAt(const SPoint& point) const;

private:
    std::shared_ptr<ZTView> m_inner;
    std::shared_ptr<ZTView> m_content;
    int32_t m_scrolling = 0;
    int32_t m_upPossible = 0;
    int32_t m_upHover = 0;
    int32_t m_downPossible = 0;
    int32_t m_downHover = 0;
    boost::signals2::scoped_connection m_removedConnection;
    boost::signals2::scoped_connection m_hoverConnection;
};

// Runs SetContent provided spin is a menu spin.
void SetMenuSpinContent(const std::shared_ptr<ZTView>& spin, const std::shared_ptr<ZTView>& content);

} // namespace Zantor
