#pragma once
// The base of everything shown inside a framework window. A view owns its children (z-order: the first
// drawn first, the last hit first), knows its parent weakly, keeps its frame in the parent's coordinates
// and reaches every window service through the root view of its tree, whose overrides of the root-service
// operations forward to the window. Views are created in two phases: construct, then own through a
// shared pointer and complete (Create, MakeShared, CompleteCreation). UI thread only.
#include <any>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include <boost/signals2/trackable.hpp>

#include "framework/app/ZTEventSignalMap.h"
#include "framework/app/ZTHotKeyEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTTimeSecond.h"

struct HWND__;
typedef HWND__* HWND;

namespace Zantor {

class ZTCursor;
class ZTEventSender;
class ZTImportResourceStream;
class ZTResource;
class ZTVault;
class ZTView;
class ZTWindow;

// Events a view dispatches to itself about its tree, frame, size and state.
extern ZTIdentifier ViewAddedEvent;
extern ZTIdentifier ViewRemovedEvent;
extern ZTIdentifier ViewWillAttachEvent;
extern ZTIdentifier ViewAttachedEvent;
extern ZTIdentifier ViewWillDetachEvent;
extern ZTIdentifier ViewDetachedEvent;
extern ZTIdentifier FrameChangedEvent;
extern ZTIdentifier MeasureEvent;
extern ZTIdentifier PreferredSizeInvalidatedEvent;
extern ZTIdentifier VisibilityChangedEvent;
extern ZTIdentifier EnabledChangedEvent;
extern ZTIdentifier ActivationChangedEvent;
extern ZTIdentifier ColorSchemeChangedEvent;
extern ZTIdentifier ControlNotificationEvent;
extern ZTIdentifier RedrawRequestEvent;
extern ZTIdentifier AutoToolTipUpdateEvent;
extern ZTIdentifier BoardMessageEvent;
// Parameter keys.
extern ZTIdentifier AddedViewKey;
extern ZTIdentifier RemovedViewKey;
extern ZTIdentifier SenderIdKey;
extern ZTIdentifier SenderViewKey;
extern ZTIdentifier DirectDispatchKey;
extern ZTIdentifier BoardRequestTextKey;
extern ZTIdentifier BoardAnswerTextKey;

// Resize flags: how a child follows a size change of its parent.
enum : uint32_t {
    kResizeStretchWidth = 1,
    kResizeStretchHeight = 2,
    kResizeFollowRight = 4,
    kResizeFollowBottom = 8,
};

// Event parameters of the view vocabulary. A view value is stored as a shared pointer to ZTView; a
// missing or mistyped value reads as empty (0 for the sender id).
void SetSenderId(ZTEvent& event, uint64_t id);
uint64_t GetSenderId(const ZTEvent& event);
void SetSenderView(ZTEvent& event, const std::shared_ptr<ZTView>& view);
std::shared_ptr<ZTView> GetSenderView(const ZTEvent& event);
// The object whose handlers are running (the view, controller or model stored by its dispatch).
std::shared_ptr<ZTView> GetDispatchingView(const ZTEvent& event);
void SetAddedView(ZTEvent& event, const std::shared_ptr<ZTView>& view);
std::shared_ptr<ZTView> GetAddedView(const ZTEvent& event);
void SetRemovedView(ZTEvent& event, const std::shared_ptr<ZTView>& view);
std::shared_ptr<ZTView> GetRemovedView(const ZTEvent& event);
void SetBoardRequestText(ZTEvent& event, const ZTString& text);
bool GetBoardRequestText(const ZTEvent& event, ZTString& out);
void SetBoardAnswerText(ZTEvent& event, const ZTString& text);
bool GetBoardAnswerText(const ZTEvent& event, ZTString& out);

struct SOptionalSize {
    int32_t present = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class ZTView : public boost::signals2::trackable {
public:
    ZTView();
    ZTView(const ZTView&) = delete;
    ZTView& operator=(const ZTView&) = delete;

    // Creation.
    static std::shared_ptr<ZTView> Create();
    // Takes ownership of a newly constructed view and completes it.
    static std::shared_ptr<ZTView> MakeShared(ZTView* view);
    // ZTException code 1 for an empty pointer or a view completed before.
    static void CompleteCreation(const std::shared_ptr<ZTView>& view);

    // Virtual operations, in the order of their slots.
    virtual void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package);
    virtual ~ZTView();
    virtual std::shared_ptr<ZTView> GetFocusView();
    virtual std::shared_ptr<ZTView> GetMouseCaptureView();
    virtual std::shared_ptr<ZTView> GetGestureTargetView();
    virtual uint32_t QueryClose();
    virtual void Close();
    virtual void SetFrame(const SRect& frame);
    virtual bool GetPreferredSize(SSize& out);
    virtual void NotifyActivationChanged();
    virtual bool IsWindowActive();
    virtual void SetVisible(bool visible);
    virtual void SetEnabled(bool enabled);
    virtual void NotifyColorSchemeChanged();
    virtual std::shared_ptr<ZTCursor> GetCursor();
    virtual std::shared_ptr<ZTCursor> GetCursorAt(const SPoint& point);
    virtual bool IsInputEnabled();
    virtual bool HitTest(int32_t& code, const SPoint& point);
    virtual void SetStyle(uint16_t style);
    virtual uint16_t GetStyle();
    virtual bool AllowsFocusNavigation(ZTEvent& keyEvent);
    virtual bool ClaimsAccessKey(ZTEvent& keyDownEvent);
    virtual uint32_t SendCommand(uint32_t command, uint32_t value);
    virtual bool ConvertPointToScreen(SPoint& out, const SPoint& in);
    virtual bool ConvertRectToScreen(SRect& out, const SRect& in);
    virtual bool ConvertPointFromScreen(SPoint& out, const SPoint& in);
    virtual bool ConvertRectFromScreen(SRect& out, const SRect& in);
    virtual bool ConvertPointToScreenD(SPointD& out, const SPointD& in);
    virtual bool ConvertPointFromScreenD(SPointD& out, const SPointD& in);
    virtual void CollectAccessKeyCandidates(ZTViewList& out);
    virtual void CollectFocusCandidates(ZTViewList& out);
    virtual bool FindFocusTarget(ZTViewList& out);
    virtual bool TakeFocus();
    virtual void OnCreated();
    virtual void NotifyFrameChanged();
    virtual uint32_t HandleEvent(ZTEvent& event);
    virtual uint32_t Draw(ZTEvent& event);
    virtual uint32_t HandleMouse(ZTEvent& event);
    virtual uint32_t HandleMouseMove(ZTEvent& event);
    virtual uint32_t HandleLeftButton(ZTEvent& event);
    virtual uint32_t HandleRightButton(ZTEvent& event);
    virtual uint32_t HandleOtherButton(ZTEvent& event);
    virtual uint32_t HandleContextMenu(ZTEvent& event);
    virtual uint32_t HandleMouseWheel(ZTEvent& event);
    virtual uint32_t HandleCaptureLost(ZTEvent& event);
    virtual uint32_t HandleDropTargetRouting(ZTEvent& event);
    virtual uint32_t HandleKey(ZTEvent& event);
    virtual uint32_t HandleKeyInput(ZTEvent& event);
    virtual uint32_t HandleFocusChange(ZTEvent& event);
    virtual uint32_t HandleInputMethod(ZTEvent& event);
    virtual uint32_t HandleGesture(ZTEvent& event);
    virtual uint32_t HandlePanGesture(ZTEvent& event);
    virtual uint32_t HandleZoomGesture(ZTEvent& event);
    virtual uint32_t HandleRotateGesture(ZTEvent& event);
    virtual uint32_t HandleTimer(ZTEvent& event);
    virtual uint32_t HandleToolTip(ZTEvent& event);
    virtual uint32_t HandleBackingPropertyChange(ZTEvent& event);
    // Category 1 moves, 2 buttons, 3 wheel; only pointer kind 1 is taken.
    virtual bool AcceptsMouseInput(int32_t category, int32_t pointerKind);
    virtual bool AcceptsFocus(int32_t kind);
    virtual bool AcceptsGesture(int32_t family, int32_t pointerKind);
    virtual bool HandleDropTarget(ZTEvent& event);
    virtual void StyleChanged();
    virtual void UpdatePreferredSize();
    virtual void UpdateBoardWindowVisibility();
    virtual void UpdateBoardWindowEnabled();
    virtual void SetPropertyValue(uint32_t id, std::any& value);
    virtual const std::any& GetPropertyValue(uint32_t id);
    virtual void ErasePropertyValue(uint32_t id);
    // Mode 1 on its own, 2 and 3 owned by the view's window.
    virtual bool ShowWindowRelative(const std::shared_ptr<ZTWindow>& window, int32_t mode);

    // Root services: a subclass that overrides them is the root view of its tree; other views reach them
    // through the operations below, which find the root and call them on it. Views are passed by
    // identity: a view being destroyed can no longer be locked.
    virtual void InvalidateWindowRect(const SRect& windowRect);
    virtual void UpdateWindowNow();
    virtual void RefreshCursorFor(ZTView* view);
    virtual bool SetMouseCaptureView(ZTView* view);
    virtual void ReleaseMouseCaptureView(ZTView* view);
    virtual bool SetFocusView(ZTView* view);
    virtual void KillFocusView(ZTView* view);
    virtual void ValidateFocus();
    virtual void BeginTextInput(ZTView* view);
    virtual void EndTextInput(ZTView* view);
    virtual void CompleteInputMethodComposition();
    virtual void SetInputMethodOpen(int32_t open);
    virtual int32_t IsInputMethodOpen();
    virtual void SetInputMethodNativeMode();
    virtual void SetInputMethodMode(uint32_t mode);
    virtual void SetInputMethodConversion(int32_t kind);
    virtual bool StartViewTimer(ZTView* view, uint32_t id, const ZTTimeSecond& interval);
    virtual void StopViewTimer(ZTView* view, uint32_t id);
    // The region is given in the view's coordinates.
    virtual bool AddToolTipRegion(ZTView* view, int32_t wholeView, uint32_t key, const SRect& viewRect);
    virtual void RemoveToolTipRegion(ZTView* view, int32_t wholeView, uint32_t key);
    virtual void SetWindowCaptionArea(const SRect& area, const std::shared_ptr<std::vector<SRect>>& excluded);
    virtual double GetWindowScaleFactor();
    virtual bool GetPointerPosition(SPoint& out);
    virtual uint32_t GetInputStateFlags();
    virtual uint32_t IsKeyDown(int32_t keyCode);
    virtual void GetVisibleRect(SRect& out);
    virtual HWND CreateBoard(int32_t boardId);
    virtual void DestroyBoard(HWND board);
    virtual void ShowBoard(HWND board, bool show);
    virtual void EnableBoard(HWND board, bool enable);
    virtual void SetBoardFrame(HWND board, const SRect& windowRect);
    virtual int32_t TellBoard(HWND board, int32_t boardId, ZTString& answer, const ZTString& command);

    // Identity and ownership.
    std::shared_ptr<ZTView> GetSelf() const { return m_self.lock(); }
    bool IsOwned() const { return !m_self.expired(); }
    uint32_t GetIdentifier() const noexcept { return m_identifier; }
    void SetIdentifier(uint32_t id) noexcept { m_identifier = id; }
    // The text "ZTView"; subclasses name themselves the same way.
    virtual void GetClassName(ZTString& out) const;

    // Tree.
    void AddSubview(const std::shared_ptr<ZTView>& child);
    void RemoveFromParent();
    std::shared_ptr<ZTView> GetParent() const { return m_parent.lock(); }
    void GetSubviews(ZTViewList& out) const;
    size_t GetSubviewCount() const noexcept { return m_children.size(); }
    std::shared_ptr<ZTView> GetRootView();
    std::shared_ptr<ZTView> FindViewById(uint32_t id);
    std::shared_ptr<ZTView> FindViewByBoardWindow(HWND board);
    void Attach();
    void Detach();
    void AttachToRoot(const std::shared_ptr<ZTView>& root);
    void DetachFromRoot(const std::shared_ptr<ZTView>& root);
    bool IsAttached() const noexcept { return m_attached != 0; }

    // Frame and size.
    const SRect& GetFrame() const noexcept { return m_frame; }
    SRect GetBounds() const noexcept;
    uint32_t GetResizeFlags() const noexcept { return m_resizeFlags; }
    void SetResizeFlags(uint32_t flags) noexcept { m_resizeFlags = flags & 0xF; }
    bool ClipToParentVisible(SRect& rect);
    void SetPreferredSize(const SSize& size);
    bool HasPreferredSize();
    void GetCachedPreferredSize(SSize& out);
    void InvalidatePreferredSize();
    const SOptionalSize& GetSecondSize() const noexcept { return m_secondSize; }
    void SetSecondSize(const SOptionalSize& size) noexcept { m_secondSize = size; }
    const SOptionalSize& GetThirdSize() const noexcept { return m_thirdSize; }
    void SetThirdSize(const SOptionalSize& size) noexcept { m_thirdSize = size; }

    // Coordinates: to and from the parent (false without parent), the window (the root's own frame
    // origin is never added) and, through the root, the screen.
    bool ConvertPointToParent(SPoint& out, const SPoint& in) const;
    bool ConvertRectToParent(SRect& out, const SRect& in) const;
    bool ConvertPointToParentD(SPointD& out, const SPointD& in) const;
    bool ConvertPointFromParent(SPoint& out, const SPoint& in) const;
    bool ConvertRectFromParent(SRect& out, const SRect& in) const;
    bool ConvertPointFromParentD(SPointD& out, const SPointD& in) const;
    void ConvertPointToWindow(SPoint& out, const SPoint& in) const;
    void ConvertRectToWindow(SRect& out, const SRect& in) const;
    void ConvertPointToWindowD(SPointD& out, const SPointD& in) const;
    void ConvertPointFromWindow(SPoint& out, const SPoint& in) const;
    void ConvertRectFromWindow(SRect& out, const SRect& in) const;
    void ConvertPointFromWindowD(SPointD& out, const SPointD& in) const;

    // Events.
    ZTEventSender& GetEventSender() const { return *m_eventSender; }
    const std::shared_ptr<ZTEventSender>& GetEventSenderPtr() const noexcept { return m_eventSender; }
    boost::signals2::connection ConnectSenderHandler(const ZTEventSlot& handler, uint32_t senderId);
    boost::signals2::connection ConnectCommandHandler(const ZTEventSlot& handler, uint32_t commandId);
    uint32_t DispatchEvent(ZTEvent& event);
    uint32_t Notify(uint32_t senderId);
    uint32_t NotifyWith(uint32_t senderId, ZTEvent& event);
    uint32_t SendSimpleCommand(uint32_t command) { return SendCommand(command, 0); }
    uint32_t IsCommandEnabled(uint32_t command);
    uint32_t GetBubblingFlags() const noexcept { return m_bubbling; }
    void SetBubblingFlags(uint32_t flags) noexcept { m_bubbling = flags; }

    // Drawing, visibility and hit testing.
    void Invalidate();
    void InvalidateRect(const SRect& rect);
    bool IsVisible() const noexcept { return m_visible != 0; }
    bool IsEnabled() const noexcept { return m_enabled != 0; }
    bool IsEffectivelyVisible() const;
    bool IsEffectivelyEnabled() const;
    std::shared_ptr<ZTView> FindViewAt(const SPoint& point);
    bool GetChildrenHit() const noexcept { return m_childrenHit != 0; }
    void SetChildrenHit(bool on) noexcept { m_childrenHit = on ? 1 : 0; }

    // Properties and resources.
    ZTVault& GetVault() const { return *m_vault; }
    const std::shared_ptr<ZTVault>& GetVaultPtr() const noexcept { return m_vault; }
    // Store through the view's vault; ZTException code 2 for an empty pointer.
    static void SetUIntProperty(const std::shared_ptr<ZTView>& view, uint32_t id, uint32_t value);
    static void SetIntProperty(const std::shared_ptr<ZTView>& view, uint32_t id, int32_t value);

    // Cursor.
    void SetCursor(const std::shared_ptr<ZTCursor>& cursor);
    const std::shared_ptr<ZTCursor>& GetOwnCursor() const noexcept { return m_cursor; }

    // Tooltips.
    void SetToolTipText(const ZTString& text);
    void GetToolTipText(ZTString& out) const { out = m_toolTipText; }
    bool SetToolTipRect(uint32_t key, const SRect& rect, const ZTString& text);
    void RemoveToolTipRect(uint32_t key);
    void ClearToolTipRects();
    void SetAutoToolTipText(const ZTString& text);
    void SetAutoToolTipEnabled(bool on);
    bool RegisterToolTip();
    void UnregisterToolTip();
    void ReregisterToolTips();
    bool IsToolTipRegistered() const noexcept { return m_toolTipRegistered != 0; }
    // The visible part kept for a rectangle of that key; false when none is stored.
    bool GetToolTipRectVisiblePart(uint32_t key, SRect& out) const;

    // Focus and capture.
    bool SetFocus();
    bool IsFocusView();
    bool SetMouseCapture();
    void ReleaseMouseCapture();

    // Acceptance words.
    uint32_t GetMouseAcceptance() const noexcept { return m_mouseAcceptance; }
    void SetMouseAcceptance(uint32_t bits) noexcept { m_mouseAcceptance = bits; }
    uint32_t GetFocusAcceptance() const noexcept { return m_focusAcceptance; }
    void SetFocusAcceptance(uint32_t bits) noexcept { m_focusAcceptance = bits; }
    uint32_t GetGestureAcceptance() const noexcept { return m_gestureAcceptance; }
    void SetGestureAcceptance(uint32_t bits) noexcept { m_gestureAcceptance = bits; }
    uint32_t GetDropAcceptance() const noexcept { return m_dropAcceptance; }
    void SetDropAcceptance(uint32_t bits) noexcept { m_dropAcceptance = bits; }

    // Timers.
    bool SetTimer(uint32_t id, const ZTTimeSecond& interval);
    void KillTimer(uint32_t id);
    bool HasTimer(uint32_t id) const { return m_timers.count(id) != 0; }

    // Board windows.
    HWND GetBoardWindow() const noexcept { return m_boardWindow; }
    int32_t GetBoardKind() const noexcept { return m_boardKind; }
    int32_t GetBoardId() const noexcept { return m_boardId; }
    bool HostsBoard() const noexcept { return m_boardKind != 1 || m_boardId != 0; }
    void SetBoardKind(int32_t kind);
    void SetBoardId(int32_t id);
    void AttachBoardWindow(const std::shared_ptr<ZTView>& root);
    void DetachBoardWindow(const std::shared_ptr<ZTView>& root);
    void PlaceChildBoardWindows(const std::shared_ptr<ZTView>& root);
    int32_t SendBoardCommand(ZTString& answer, const ZTString& command);

    // Caption area, view coordinates.
    void SetCaptionArea(const SRect& area, const std::vector<SRect>& excluded);
    void ClearCaptionArea() { SetCaptionArea(SRect{0, 0, 0, 0}, {}); }

    // Input method and window queries, asked of the root view.
    void NotifyTextInputBegin();
    void NotifyTextInputEnd();
    void OpenInputMethod();
    void CloseInputMethod();
    void RequestInputMethodMode(uint32_t mode);
    void RequestInputMethodConversion(int32_t kind);
    double GetScaleFactor();
    bool IsKeyPressed(int32_t keyCode);
    bool ShowWindowOwned(const std::shared_ptr<ZTWindow>& window) { return ShowWindowRelative(window, 3); }

protected:
    // The root view when the view has a parent, else null: the target of forwarded root services.
    std::shared_ptr<ZTView> GetForwardRoot();

private:
    struct SToolTipRect {
        SRect area{0, 0, 0, 0};
        SRect visible{0, 0, 0, 0};
        std::shared_ptr<ZTString> text;
    };
    using ChildList = std::list<std::shared_ptr<ZTView>, ZTSTLHeapAllocator<std::shared_ptr<ZTView>>>;

    void ApplyAutoToolTip();
    void RecomputeToolTipVisibleParts();
    // The window rectangle of the visible part, or (-1, -1, 0, 0) when nothing is visible.
    SRect BoardFrameRect();

    std::weak_ptr<ZTView> m_self;
    std::weak_ptr<ZTView> m_parent;
    ChildList m_children;
    uint32_t m_identifier = 0;
    HWND m_boardWindow = nullptr;
    SRect m_frame{0, 0, 1, 1};
    uint32_t m_resizeFlags = 0;
    int32_t m_visible = 1;
    int32_t m_enabled = 1;
    uint32_t m_mouseAcceptance = 3;
    uint32_t m_focusAcceptance = 0;
    uint32_t m_gestureAcceptance = 0;
    uint32_t m_dropAcceptance = 0;
    uint32_t m_bubbling = 1;
    uint16_t m_style = 0;
    std::shared_ptr<ZTCursor> m_cursor;
    int32_t m_boardKind = 1;
    int32_t m_boardId = 0;
    std::map<uint32_t, ZTTimeSecond> m_timers;
    int32_t m_toolTipRegistered = 0;
    ZTString m_toolTipText;
    std::map<uint32_t, SToolTipRect> m_toolTipRects;
    int32_t m_explicitToolTip = 0;
    ZTString m_autoToolTipText;
    int32_t m_autoToolTipOn = 0;
    int32_t m_autoToolTipPending = 0;
    int32_t m_attached = 0;
    int32_t m_childrenHit = 1;
    std::shared_ptr<ZTVault> m_vault;
    std::shared_ptr<ZTEventSender> m_eventSender;
    ZTEventSignalMap m_senderHandlers;
    ZTEventSignalMap m_commandHandlers;
    SRect m_pendingCaption{0, 0, 0, 0};
    std::shared_ptr<std::vector<SRect>> m_pendingCaptionExcluded;
    int32_t m_preferredComputed = 0;
    SOptionalSize m_preferredSize;
    SOptionalSize m_secondSize;
    SOptionalSize m_thirdSize;
};

// Invalidate on the view when there is one.
void InvalidateView(const std::shared_ptr<ZTView>& view);

// Searches up the tree from a start view; each skips views that are not effectively visible and enabled.
std::shared_ptr<ZTView> FindMouseTarget(const std::shared_ptr<ZTView>& start, int32_t category, int32_t pointerKind);
std::shared_ptr<ZTView> FindGestureTarget(const std::shared_ptr<ZTView>& start, int32_t family, int32_t pointerKind);
std::shared_ptr<ZTView> FindDropTarget(const std::shared_ptr<ZTView>& start, const ZTEvent& event);
bool CanTakeFocus(const std::shared_ptr<ZTView>& view, int32_t kind);
// Without the visibility and enabled tests (for the window layer).
bool ViewAcceptsFocus(const std::shared_ptr<ZTView>& view, int32_t kind);

// Lets the mouse payload convert its positions between window and view coordinates (installed with the
// view factory at framework start-up).
void InstallViewPointConverters();

// The monitor nearest to the view's bounds taken to the screen; ZTException code 2 for an empty view.
void GetViewMonitorRects(SMonitorInfo& out, const std::shared_ptr<ZTView>& view);

} // namespace Zantor
