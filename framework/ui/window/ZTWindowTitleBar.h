#pragma once
// The caption of a window that draws its own frame: it draws the caption band and the title, carries the
// close, maximize, minimize and menu buttons, moves the window when dragged, maximizes or minimizes it on
// a double click and tells the window through its hit test which parts act as caption or resize edge.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTFont;
class ZTMenuButton;
class ZTVOffscreen;
class ZTWindow;

// The notification a bar sends when a press starts a drag; a handler that takes it runs the move.
extern ZTIdentifier TitleBarDragEvent;

struct SWindowTitleBarDragInfo {
    std::shared_ptr<ZTWindow> window;
    SPoint pressPoint{0, 0};
    SPoint currentPoint{0, 0};
    int32_t buttons = 0;
    int32_t modifiers = 0;
};

void SetTitleBarDragInfo(ZTEvent& event, const SWindowTitleBarDragInfo& info);
// False, and out left as it was, when the event carries none.
bool GetTitleBarDragInfo(const ZTEvent& event, SWindowTitleBarDragInfo& out);

class ZTWindowTitleBar : public ZTView {
public:
    // Button flags.
    enum : uint32_t {
        kClose = 0x1,
        kMinimize = 0x2,
        kMaximize = 0x4,
        kSmall = 0x8,
        kMenu = 0x10,
    };
    // Options: 0x1 snap while moving and keep no caption region, 0x2 keep no caption region.
    enum : uint32_t { kSnapWhileMoving = 0x1, kNoCaptionRegion = 0x2 };

    ZTWindowTitleBar();
    ~ZTWindowTitleBar() override;
    static std::shared_ptr<ZTWindowTitleBar> Create();

    void GetClassName(ZTString& out) const override;
    void SetWindow(const std::shared_ptr<ZTWindow>& window) { m_window = window; }
    std::shared_ptr<ZTWindow> GetWindow() const { return m_window.lock(); }
    void SetTitle(const ZTString& text);
    ZTString GetTitle() const { return m_title; }
    void SetButtons(uint32_t flags);
    uint32_t GetButtons() const noexcept { return m_buttons; }
    void SetOptions(uint32_t options) noexcept { m_options = options; }
    uint32_t GetOptions() const noexcept { return m_options; }
    void SetResizeBorder(int32_t height);
    int32_t GetResizeBorder() const noexcept { return m_resizeBorder; }
    bool GetPreferredSize(SSize& out) override;

    // The buttons, for the window and its tests.
    std::shared_ptr<ZTView> GetCloseButton() const { return m_closeButton; }
    std::shared_ptr<ZTView> GetMinimizeButton() const { return m_minimizeButton; }
    std::shared_ptr<ZTView> GetMaximizeButton() const { return m_maximizeButton; }
    std::shared_ptr<ZTView> GetMenuButton() const;
    const std::shared_ptr<ZTFont>& GetTitleFont() const noexcept { return m_titleFont; }
    const std::shared_ptr<ZTVOffscreen>& GetTitleImage() const noexcept { return m_titleImage; }
    bool IsPressPending() const noexcept { return m_pressPending != 0; }
    bool IsDragging() const noexcept { return m_dragging != 0; }

    bool HitTest(int32_t& code, const SPoint& point) override;
    void OnCreated() override;
    void NotifyFrameChanged() override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleCaptureLost(ZTEvent& event) override;
    uint32_t HandleBackingPropertyChange(ZTEvent& event) override;
    bool AcceptsMouseInput(int32_t category, int32_t pointerKind) override;
    void UpdateBoardWindowVisibility() override;

private:
    void DropTitleImage();
    void MakeTitleImage();
    void RefreshCaptionRegion();
    SSize TitleImageSize();

    std::weak_ptr<ZTWindow> m_window;
    std::shared_ptr<ZTFont> m_titleFont;
    double m_fontScale = 1.0;
    ZTString m_title;
    uint32_t m_buttons = 0;
    uint32_t m_options = 0;
    int32_t m_resizeBorder = 0;
    std::shared_ptr<ZTView> m_closeButton;
    std::shared_ptr<ZTView> m_minimizeButton;
    std::shared_ptr<ZTView> m_maximizeButton;
    std::shared_ptr<ZTMenuButton> m_menuButton;
    std::shared_ptr<ZTVOffscreen> m_titleImage;
    int32_t m_pressPending = 0;
    SPoint m_pressPoint{0, 0};
    int32_t m_dragging = 0;
    SRect m_dragStartFrame{0, 0, 0, 0};
};

// Free forms for any view: they do nothing, answering 0, when the view is no title bar.
int32_t SetTitleBarWindow(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTWindow>& window);
int32_t SetTitleBarTitle(const std::shared_ptr<ZTView>& view, const ZTString& text);
int32_t SetTitleBarButtons(const std::shared_ptr<ZTView>& view, uint32_t flags);
uint32_t GetTitleBarButtons(const std::shared_ptr<ZTView>& view);
int32_t SetTitleBarOptions(const std::shared_ptr<ZTView>& view, uint32_t options);
int32_t SetTitleBarResizeBorder(const std::shared_ptr<ZTView>& view, int32_t height);

} // namespace Zantor
