#pragma once
// A bordered viewport onto a larger content view, with optional horizontal and vertical bars on either
// side. The content view keeps the viewport's size and offsets its own drawing by the scroll position,
// which it reads and writes via the content-side functions further down. The scroll view handles the wheel,
// drag-over auto-scroll, panning gestures and focus, and paints its border, the square in the corner and edge fades.
#include <cstdint>
#include <memory>

#include <boost/signals2/connection.hpp>

#include "framework/foundation/SRect.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTGraphicContext;
class ZTScrollBar;

class ZTScrollView : public ZTView {
public:
    ZTScrollView();
    ~ZTScrollView() override;

    static std::shared_ptr<ZTScrollView> Create();
    static const char* GetClassName() noexcept { return "ZTScrollView"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    void SetStyle(uint16_t style) override;
    uint16_t GetStyle() override;
    void CollectFocusCandidates(ZTViewList& out) override;
    void OnCreated() override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseWheel(ZTEvent& event) override;
    uint32_t HandleFocusChange(ZTEvent& event) override;
    uint32_t HandlePanGesture(ZTEvent& event) override;
    uint32_t HandleTimer(ZTEvent& event) override;
    void SetPropertyValue(uint32_t id, std::any& value) override;

    // Operations on a scroll view; given an empty or different view, getters return false, 0 or empty, while
    // setters change nothing and return 0.
    static std::shared_ptr<ZTView> GetContentView(const std::shared_ptr<ZTView>& view);
    static void SetContentView(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTView>& content);
    static bool GetScrollPosition(const std::shared_ptr<ZTView>& view, SPoint& out);
    static uint32_t SetScrollPosition(const std::shared_ptr<ZTView>& view, int32_t x, int32_t y);
    static bool GetContentSize(const std::shared_ptr<ZTView>& view, SSize& out);
    static int32_t GetContentWidth(const std::shared_ptr<ZTView>& view);
    static int32_t GetContentHeight(const std::shared_ptr<ZTView>& view);
    static void SetContentSize(const std::shared_ptr<ZTView>& view, int32_t width, int32_t height);
    static bool GetVisibleSize(const std::shared_ptr<ZTView>& view, SSize& out);
    static void SetVisibleSize(const std::shared_ptr<ZTView>& view, int32_t width, int32_t height);
    static uint32_t GetScrollBarPlacement(const std::shared_ptr<ZTView>& view);
    static uint32_t SetScrollBarPlacement(const std::shared_ptr<ZTView>& view, uint32_t placement);
    static int32_t GetHorizontalStep(const std::shared_ptr<ZTView>& view);
    static int32_t GetVerticalStep(const std::shared_ptr<ZTView>& view);
    static uint32_t SetHorizontalStep(const std::shared_ptr<ZTView>& view, int32_t step);
    static uint32_t SetVerticalStep(const std::shared_ptr<ZTView>& view, int32_t step);
    static void SetDrawsBorder(const std::shared_ptr<ZTView>& view, uint32_t draws);
    static uint32_t DrawsBorder(const std::shared_ptr<ZTView>& view);
    // While set (the default), the visible size follows any change to the viewport's frame.
    static void SetTracksViewportSize(const std::shared_ptr<ZTView>& view, uint32_t tracks);
    static void ScrollRectToVisible(const std::shared_ptr<ZTView>& view, const SRect& rect);
    static void GetFrameForContentRect(const std::shared_ptr<ZTView>& view, SRect& out, const SRect& content);
    static bool IsHorizontallyScrollable(const std::shared_ptr<ZTView>& view);
    static bool IsVerticallyScrollable(const std::shared_ptr<ZTView>& view);
    static std::shared_ptr<ZTView> GetViewport(const std::shared_ptr<ZTView>& view);
    static void SetAutoScroll(const std::shared_ptr<ZTView>& view, int32_t dx, int32_t dy);

    const std::shared_ptr<ZTScrollBar>& GetHorizontalBar() const noexcept { return m_horizontalBar; }
    const std::shared_ptr<ZTScrollBar>& GetVerticalBar() const noexcept { return m_verticalBar; }
    SPoint GetAutoScrollStep() const noexcept { return m_autoStep; }

private:
    void LayOutBars();
    void ApplyPosition(std::any& value);
    void DetachContent();
    void AttachContent();
    uint32_t Observe(int32_t source, ZTEvent& event);
    void AutoScrollForDrag(ZTEvent& event);
    void Connect(const std::shared_ptr<ZTView>& view, int32_t source, boost::signals2::connection* keep);
    void SetPositionFromBars();
    void DrawFades(ZTGraphicContext& context, uint32_t placement);

    std::shared_ptr<ZTScrollBar> m_horizontalBar;
    std::shared_ptr<ZTScrollBar> m_verticalBar;
    std::shared_ptr<ZTView> m_viewport;
    boost::signals2::scoped_connection m_contentConnection;
    SPoint m_autoStep{0, 0};
    SPoint m_panStart{0, 0};
};

// Content side: the enclosing scroll view of a content view; empty if it has none (or that one is gone).
std::shared_ptr<ZTView> GetEnclosingScrollView(const std::shared_ptr<ZTView>& content);
bool ContentGetScrollPosition(const std::shared_ptr<ZTView>& content, SPoint& out);
uint32_t ContentSetScrollPosition(const std::shared_ptr<ZTView>& content, int32_t x, int32_t y);
bool ContentGetContentSize(const std::shared_ptr<ZTView>& content, SSize& out);
void ContentSetContentSize(const std::shared_ptr<ZTView>& content, int32_t width, int32_t height);
void ContentSetVisibleSize(const std::shared_ptr<ZTView>& content, int32_t width, int32_t height);
uint32_t ContentGetScrollBarPlacement(const std::shared_ptr<ZTView>& content);
uint32_t ContentSetHorizontalStep(const std::shared_ptr<ZTView>& content, int32_t step);
uint32_t ContentSetVerticalStep(const std::shared_ptr<ZTView>& content, int32_t step);
void ContentScrollRectToVisible(const std::shared_ptr<ZTView>& content, const SRect& rect);
uint32_t ContentDispatchToScrollView(const std::shared_ptr<ZTView>& content, ZTEvent& event);
uint32_t ContentNotifyScrollView(const std::shared_ptr<ZTView>& content, uint32_t senderId);
uint32_t ContentNotifyScrollViewWith(const std::shared_ptr<ZTView>& content, uint32_t senderId, ZTEvent& event);

} // namespace Zantor
