#pragma once
// The root view of a window: it fills the window's client area and is the only view that knows its
// window. It routes the window's pointer, key, input-method, gesture, drag, tooltip and timer events to
// the views below it, owns their focus, capture, hover and timers, and forwards the root services its
// tree asks for to the window. Views are held weakly: an expired reference behaves as none.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTWindow;

class ZTSash : public ZTView {
public:
    explicit ZTSash(const std::shared_ptr<ZTWindow>& window);
    ~ZTSash() override;
    static std::shared_ptr<ZTSash> Create(const std::shared_ptr<ZTWindow>& window);

    std::shared_ptr<ZTWindow> GetWindow() const { return m_window.lock(); }
    void SetFocusChainRoot(const std::shared_ptr<ZTView>& view);
    std::shared_ptr<ZTView> GetFocusChainRoot();

    void GetClassName(ZTString& out) const override;

    // Routing.
    std::shared_ptr<ZTView> GetFocusView() override;
    std::shared_ptr<ZTView> GetMouseCaptureView() override;
    std::shared_ptr<ZTView> GetGestureTargetView() override;
    std::shared_ptr<ZTView> GetHoverView() const { return m_hoverView.lock(); }
    std::shared_ptr<ZTView> GetDropView() const { return m_dropView.lock(); }
    std::shared_ptr<ZTCursor> GetCursorAt(const SPoint& point) override;
    bool HitTest(int32_t& code, const SPoint& point) override;
    bool AllowsFocusNavigation(ZTEvent& keyEvent) override;
    uint32_t HandleEvent(ZTEvent& event) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouse(ZTEvent& event) override;
    uint32_t HandleDropTargetRouting(ZTEvent& event) override;
    uint32_t HandleKey(ZTEvent& event) override;
    uint32_t HandleInputMethod(ZTEvent& event) override;
    uint32_t HandleGesture(ZTEvent& event) override;
    uint32_t HandleTimer(ZTEvent& event) override;
    uint32_t HandleToolTip(ZTEvent& event) override;
    void SendContextMenuEvents(const std::shared_ptr<ZTView>& receiver, ZTEvent& event);
    void UpdateCursor(const ZTEvent& event);

    // Button search: depth first; the start view when it matches, else a visible and enabled match,
    // else the last match found.
    static std::shared_ptr<ZTView> FindButton(const std::shared_ptr<ZTView>& root,
                                              const std::function<bool(const std::shared_ptr<ZTView>&)>& predicate, bool includeHidden);

    // Window services of the tree.
    bool IsWindowActive() override;
    bool IsInputEnabled() override;
    uint32_t SendCommand(uint32_t command, uint32_t value) override;
    bool ConvertPointToScreen(SPoint& out, const SPoint& in) override;
    bool ConvertRectToScreen(SRect& out, const SRect& in) override;
    bool ConvertPointFromScreen(SPoint& out, const SPoint& in) override;
    bool ConvertRectFromScreen(SRect& out, const SRect& in) override;
    bool ConvertPointToScreenD(SPointD& out, const SPointD& in) override;
    bool ConvertPointFromScreenD(SPointD& out, const SPointD& in) override;
    bool ShowWindowRelative(const std::shared_ptr<ZTWindow>& window, int32_t mode) override;
    void InvalidateWindowRect(const SRect& windowRect) override;
    void UpdateWindowNow() override;
    void RefreshCursorFor(ZTView* view) override;
    bool SetMouseCaptureView(ZTView* view) override;
    void ReleaseMouseCaptureView(ZTView* view) override;
    bool SetFocusView(ZTView* view) override;
    void KillFocusView(ZTView* view) override;
    void ValidateFocus() override;
    void BeginTextInput(ZTView* view) override;
    void EndTextInput(ZTView* view) override;
    void CompleteInputMethodComposition() override;
    void SetInputMethodOpen(int32_t open) override;
    int32_t IsInputMethodOpen() override;
    void SetInputMethodNativeMode() override;
    void SetInputMethodMode(uint32_t mode) override;
    void SetInputMethodConversion(int32_t kind) override;
    bool StartViewTimer(ZTView* view, uint32_t id, const ZTTimeSecond& interval) override;
    void StopViewTimer(ZTView* view, uint32_t id) override;
    bool AddToolTipRegion(ZTView* view, int32_t flag, uint32_t tag, const SRect& viewRect) override;
    void RemoveToolTipRegion(ZTView* view, int32_t flag, uint32_t tag) override;
    void SetWindowCaptionArea(const SRect& area, const std::shared_ptr<std::vector<SRect>>& excluded) override;
    double GetWindowScaleFactor() override;
    bool GetPointerPosition(SPoint& out) override;
    uint32_t GetInputStateFlags() override;
    uint32_t IsKeyDown(int32_t keyCode) override;
    void GetVisibleRect(SRect& out) override;
    HWND CreateBoard(int32_t boardId) override;
    void DestroyBoard(HWND board) override;
    void ShowBoard(HWND board, bool show) override;
    void EnableBoard(HWND board, bool enable) override;
    void SetBoardFrame(HWND board, const SRect& windowRect) override;
    int32_t TellBoard(HWND board, int32_t boardId, ZTString& answer, const ZTString& command) override;

    size_t GetViewTimerCount() const noexcept { return m_timers.size(); }
    size_t GetToolTipRegionCount() const noexcept { return m_toolTips.size(); }

private:
    struct STimerRecord {
        std::weak_ptr<ZTView> view;
        const ZTView* identity = nullptr;
        uint32_t id = 0;
        ZTTimeSecond start;
        ZTTimeSecond last;
        ZTTimeSecond interval;
    };
    struct SToolTipRegion {
        std::weak_ptr<ZTView> view;
        const ZTView* identity = nullptr;
        int32_t flag = 0;
        uint32_t tag = 0;
        uint64_t key = 0;
        SRect rect{0, 0, 0, 0};
    };

    uint32_t Deliver(const std::shared_ptr<ZTView>& receiver, const ZTEvent& event, uint32_t kind);
    uint32_t DeliverCopy(const std::shared_ptr<ZTView>& receiver, const ZTEvent& event, uint32_t kind,
                         uint32_t cause);
    void LeaveHoverView(const ZTEvent& event);
    int32_t DeliverDrop(const std::shared_ptr<ZTView>& receiver, const ZTEvent& event, uint32_t kind);
    void LeaveDropView(const ZTEvent& event);
    void SendFocusEvent(const std::shared_ptr<ZTView>& view, uint32_t kind, uint32_t style);
    void PruneExpiredTimers();
    void StopPlatformTimerWhenIdle();

    std::weak_ptr<ZTWindow> m_window;
    std::weak_ptr<ZTView> m_hoverView;
    std::weak_ptr<ZTView> m_captureView;
    std::weak_ptr<ZTView> m_focusView;
    std::weak_ptr<ZTView> m_gestureTarget;
    std::weak_ptr<ZTView> m_dropView;
    using TimerList = std::list<STimerRecord, ZTSTLHeapAllocator<STimerRecord>>;
    // The timers in start order, found by view and id.
    TimerList m_timers;
    std::map<std::pair<const ZTView*, uint32_t>, TimerList::iterator> m_timersByView;
    using ToolTipRegionList = std::list<SToolTipRegion, ZTSTLHeapAllocator<SToolTipRegion>>;
    // The regions in the order they were registered, found by their view and by the window's key for them.
    ToolTipRegionList m_toolTips;
    std::unordered_map<const ZTView*, std::vector<ToolTipRegionList::iterator>> m_toolTipsByView;
    std::unordered_map<uint64_t, ToolTipRegionList::iterator> m_toolTipsByKey;
};

// The next view of a navigation list: forward after the current view's first occurrence, backward
// before its last, wrapping; the first or last entry without a current view; none for a current view
// not in the list.
std::shared_ptr<ZTView> FindAdjacentView(const ZTViewList& list, const std::shared_ptr<ZTView>& current,
                                         bool backward);

} // namespace Zantor
