#pragma once
// The title bar view of a window that draws its own frame: what the window gives it (its window, button
// flags, whether it moves the window itself, the border height it treats as top resize edge, the text).
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTWindow;

class ZTWindowTitleBar : public ZTView {
public:
    static std::shared_ptr<ZTWindowTitleBar> Create();

    void GetClassName(ZTString& out) const override;
    void AttachWindow(const std::shared_ptr<ZTWindow>& window) { m_window = window; }
    std::shared_ptr<ZTWindow> GetWindow() const { return m_window.lock(); }
    // 0x1 close, 0x2 minimise, 0x4 maximise, 0x8 small caption, 0x10.
    void SetButtonFlags(uint32_t flags) noexcept { m_buttonFlags = flags; }
    uint32_t GetButtonFlags() const noexcept { return m_buttonFlags; }
    void SetMovesWindow(bool on) noexcept { m_movesWindow = on ? 1 : 0; }
    bool MovesWindow() const noexcept { return m_movesWindow != 0; }
    void SetBorderHeight(int32_t height) noexcept { m_borderHeight = height; }
    int32_t GetBorderHeight() const noexcept { return m_borderHeight; }
    void SetText(const ZTString& text) { m_text = text; }
    const ZTString& GetText() const noexcept { return m_text; }

private:
    std::weak_ptr<ZTWindow> m_window;
    uint32_t m_buttonFlags = 0;
    int32_t m_movesWindow = 0;
    int32_t m_borderHeight = 0;
    ZTString m_text;
};

} // namespace Zantor
