#pragma once
// The top-level window of the framework: views in a tree under a root view, a store of properties, a sender
// of events, a back buffer and, after showing, a platform-layer window. Every setting is kept in the window too,
// so a window may be sized, titled and filled before its platform window exists; the pending state
// is passed on at the platform window's creation. UI thread only, except PostEvent.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/trackable.hpp>

#include "framework/app/ZTEvent.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTSpinLock.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTTimeSecond.h"

struct HWND__;
typedef HWND__* HWND;

namespace Zantor {

namespace Legacy {
struct SPlatformWindow;
struct SPlatformNotification;
} // namespace Legacy

class ZTCommandDispatcher;
class ZTCursor;
class ZTEncyclopedia;
class ZTEventSender;
class ZTImportResourceStream;
class ZTMenu;
class ZTMenuBar;
class ZTResource;
class ZTSash;
class ZTVault;
class ZTView;
class ZTVOffscreen;
class ZTWindowFrame;
class ZTWindowTitleBar;
class ZTWorkOrderDispatcher;
struct SMonitorInfo;

// Level (z-order band), style (appearance flags), kind (role) and options (behaviour flags).
struct SWindowDescription {
    int32_t level = 0;
    uint32_t style = 0;
    int32_t kind = 0;
    uint32_t options = 0;
};

// Kinds.
enum : int32_t {
    kWindowKindOrdinary = 1,
    kWindowKindMain = 2,
    kWindowKindModalDialog = 3,
    kWindowKindMenu = 4,
    kWindowKindPopup = 5,
    kWindowKindFloating = 6,
    kWindowKindDocument = 7,
};

// Style flags.
enum : uint32_t {
    kWindowStyleSystemFrame = 0x1,
    kWindowStyleResizable = 0x2,
    kWindowStyleCaption = 0x4,
    kWindowStyleSmallCaption = 0x8,
    kWindowStyleCloseBox = 0x10,
    kWindowStyleMinimizeBox = 0x20,
    kWindowStyleMaximizeBox = 0x40,
    kWindowStyleLayered = 0x80,
    kWindowStyleNoBorders = 0x100,
    kWindowStyleSecondClass = 0x200,
    kWindowStyleTitleBarFlag = 0x400,
    kWindowStyleBareCaption = 0x800,
};

// Option flags.
enum : uint32_t {
    kWindowOptionAttached = 0x1,
    kWindowOptionHighlight = 0x4,
    kWindowOptionNoBackground = 0x8,
    kWindowOptionPopupChain = 0x20,
    kWindowOptionNeverKey = 0x100,
    kWindowOptionFolds = 0x400,
    kWindowOptionMovesItself = 0x800,
};

// Event kinds and keys of the window.
extern ZTIdentifier WindowKey;
extern ZTIdentifier WindowActivatedEvent;
extern ZTIdentifier WindowNonClientActivationEvent;
extern ZTIdentifier WindowFrameChangedEvent;
extern ZTIdentifier WindowSizeMoveBeganEvent;
extern ZTIdentifier WindowSizeMoveEndedEvent;
extern ZTIdentifier WindowTitleChangedEvent;
extern ZTIdentifier WindowPopupCancelEvent;
extern ZTIdentifier WindowNoKeyWindowEvent;
extern ZTIdentifier PointerUpdateEvent;
// Named commands every window serves.
extern ZTIdentifier WindowCloseCommand;
extern ZTIdentifier WindowMinimizeCommand;
extern ZTIdentifier WindowMaximizeCommand;
extern ZTIdentifier OkCommand;
extern ZTIdentifier CancelCommand;
extern ZTIdentifier YesCommand;
extern ZTIdentifier NoCommand;
// The view property that makes a view under the pointer answer the pointer-focus query of the platform.
extern ZTIdentifier PointerFocusKey;
// The view property of a window's popup command dispatcher value (its pass-all flag).
extern ZTIdentifier MenuWindowDispatchKey;

class ZTWindow : public boost::signals2::trackable {
public:
    explicit ZTWindow(const SWindowDescription& description);
    ZTWindow(const ZTWindow&) = delete;
    ZTWindow& operator=(const ZTWindow&) = delete;

    static std::shared_ptr<ZTWindow> Create(const SWindowDescription& description);
    // Wraps a new window in a shared pointer, then completes it; a window already shared answers its
    // pointer and is not completed again.
    static std::shared_ptr<ZTWindow> MakeShared(ZTWindow* window);
    static std::shared_ptr<ZTWindow> FromPlatformWindow(const Legacy::SPlatformWindow* record);
    std::shared_ptr<ZTWindow> GetShared() const { return m_self.lock(); }
    static const char* GetClassName() noexcept { return "ZTWindow"; }

    // Virtual operations, ordered as their slots are.
    virtual void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package);
    virtual ~ZTWindow();
    virtual void CompleteCreation();
    virtual uint32_t HandleEvent(ZTEvent& event);
    virtual void SetPropertyValue(uint32_t id, std::any& value);
    virtual const std::any& GetPropertyValue(uint32_t id);
    virtual void ErasePropertyValue(uint32_t id);

    int32_t GetLevel() const;
    uint32_t GetStyle() const;
    int32_t GetKind() const;
    uint32_t GetOptions() const;
    const SWindowDescription& GetDescription() const noexcept { return m_description; }
    uint32_t GetIdentifier() const noexcept { return m_identifier; }
    void SetIdentifier(uint32_t id) noexcept { m_identifier = id; }

    ZTVault& GetVault() const { return *m_vault; }
    ZTEventSender& GetEventSender() const { return *m_eventSender; }
    std::shared_ptr<ZTSash> GetFrameView() const { return m_frameView; }
    std::shared_ptr<ZTView> GetContentView() const { return m_contentView; }
    std::shared_ptr<ZTWindowTitleBar> GetTitleBarView() const { return m_titleBar; }
    std::shared_ptr<ZTMenuBar> GetMenuBarView() const { return m_menuBar; }
    std::shared_ptr<ZTWindowFrame> GetBorderView(int32_t side) const;
    int32_t AddSubview(const std::shared_ptr<ZTView>& view);
    std::shared_ptr<ZTView> FindViewById(uint32_t id);
    ZTCommandDispatcher* GetCommandDispatcher() const noexcept { return m_commandDispatcher.get(); }

    // Platform window.
    Legacy::SPlatformWindow* GetPlatformWindow() const noexcept { return m_platform; }
    bool HasPlatformWindow() const noexcept;
    bool IsPlatformCreated() const noexcept { return m_platformCreated != 0; }
    bool IsPlatformDestroyed() const noexcept { return m_platformDestroyed != 0; }
    void Show(bool shown);
    void EnsurePlatformWindow();
    void CreateAsModalDialog();
    void CreateAsMenu(const std::shared_ptr<ZTWindow>& owner);
    void CreateAsPopup(const std::shared_ptr<ZTWindow>& owner);
    void CreatePlatformWindow(int32_t level, int32_t kind, uint32_t options, const std::shared_ptr<ZTWindow>& owner);

    // Events.
    uint32_t SendEvent(ZTEvent& event);
    static void PutIntoEvent(ZTEvent& event, const std::shared_ptr<ZTWindow>& window);
    static std::shared_ptr<ZTWindow> FromEvent(const ZTEvent& event);
    static void SetWindowParameter(ZTEncyclopedia& parameters, uint32_t id, const std::shared_ptr<ZTWindow>& window);

    // Frame parts.
    void LayoutFrame();
    int32_t GetFrameMode() const noexcept { return m_frameMode; }
    int32_t GetTitleBarHeight() const noexcept { return m_titleBarHeight; }
    int32_t GetBorderWidth() const noexcept { return m_borderWidth; }
    int32_t GetBorderHeight() const noexcept { return m_borderHeight; }

    // Geometry.
    const SRect& GetFrame() const noexcept { return m_frame; }
    void SetFrame(const SRect& frame);
    void SetScaledFrame(const SRect& frame);
    void MoveTo(const SPoint& topLeft);
    SRect GetClientRect() const;
    void FrameRectFromContentRect(SRect& out, const SRect& content) const;
    void ContentRectFromFrameRect(SRect& out, const SRect& frame) const;
    void ScaledFrameRectFromContentRect(SRect& out, const SRect& content) const;
    void FitToView(const std::shared_ptr<ZTView>& view);
    int32_t ClientToScreen(SPoint& out, const SPoint& point) const;
    int32_t ScreenToClient(SPoint& out, const SPoint& point) const;
    int32_t ClientToScreen(SPointD& out, const SPointD& point) const;
    int32_t ScreenToClient(SPointD& out, const SPointD& point) const;
    int32_t ClientToScreen(SRect& out, const SRect& rect) const;
    int32_t ScreenToClient(SRect& out, const SRect& rect) const;
    bool IsVisible() const;
    double GetScaleFactor() const;
    SSize GetMinimumSize() const noexcept { return m_minimumSize; }
    SSize GetMaximumSize() const noexcept { return m_maximumSize; }
    void SetMinimumSize(int32_t width, int32_t height);
    void SetMaximumSize(int32_t width, int32_t height);
    bool IsMaximized() const;
    bool IsMinimized() const;
    bool IsFolded() const;
    void Minimize();
    void Maximize();
    void Restore();
    void SetFolded(bool folded);
    void GetRestoreFrame(SRect& out) const;
    void SetRestoreFrame(const SRect& frame);
    static void GetPlacementArea(SMonitorInfo& out, const std::shared_ptr<ZTWindow>& window,
                                 const std::shared_ptr<ZTWindow>& mainWindow);
    void CenterOnMonitor();
    void PlaceInUpperThird();
    // Centred across the main window and in its upper third while that is shown (a notice of the program
    // stands on the window it speaks for, whatever the screen's size), else as PlaceInUpperThird.
    void PlaceOnMainWindow();
    void KeepOnMonitor();
    int32_t IsOnOwnerMonitor(const SRect&) const { return 1; }
    static void GetModalRoot(std::shared_ptr<ZTWindow>& out, const std::shared_ptr<ZTWindow>& window);
    std::shared_ptr<ZTWindow> GetOwner() const;
    std::shared_ptr<ZTWindow> GetRootOwner() const;
    std::shared_ptr<ZTWindow> GetAttachedWindow() const;
    std::shared_ptr<ZTWindow> GetLastAttachedWindow() const;
    int32_t IsOwnedBy(const ZTWindow* window) const;
    static std::shared_ptr<ZTWindow> AtScreenPoint(const SPoint& screenPoint);
    // Edge types: 1 move, 2 top, 3 top-left, 4 top-right, 5 left, 6 right, 7 bottom, 8 bottom-left,
    // 9 bottom-right.
    static int32_t SnapRect(SRect& rect, const ZTWindow* window, int32_t edgeType, bool snapEdges);

    // Registry questions about this window.
    bool IsKeyWindow() const;
    bool IsCapturedByOther() const;
    bool IsBlockedByModalDialog() const;
    bool HasOpenMenu() const;
    bool IsBlockedByPopup() const;
    // The in-place popup that blocks this window closed at once, as its deactivation would later.
    void CancelBlockingPopups();
    bool IsNotBlocked() const;
    // Neither minimised, maximised nor blocked.
    bool IsInNormalState() const;
    // A platform window not blocked by the modal mode of any other window.
    bool IsInputEnabled() const;
    std::shared_ptr<ZTView> GetKeyHandlingView() const;

    // Title, cursor, opacity, closing.
    int32_t Close();
    void SetTitle(const ZTString& title);
    const ZTString& GetTitle() const noexcept { return m_title; }
    void SetCursor(const std::shared_ptr<ZTCursor>& cursor);
    void RefreshCursor(const SRect& rect);
    void SetOpacity(const ZTChannel& alpha);
    const ZTChannel& GetOpacity() const noexcept { return m_opacity; }
    void SetHitTestTransparent(bool transparent);
    bool IsHitTestTransparent() const noexcept { return m_hitTransparent != 0; }

    // Capture, focus, input method.
    int32_t SetMouseCapture();
    void ReleaseMouseCapture();
    bool HasMouseCapture() const;
    int32_t GetCaptureCount() const noexcept { return m_captureCount; }
    int32_t SetFocus();
    bool HasFocus() const;
    void SetInputMethodOpen(bool open);
    bool IsInputMethodOpen() const;
    void SetNativeConversion();
    void CompleteComposition();
    int32_t GetPointerPosition(SPoint& out) const;
    uint32_t GetPressedButtons() const;
    uint32_t GetModifierKeys() const;
    bool IsKeyDown(int32_t keyCode) const;

    // Timers.
    int32_t StartTimer(const ZTTimeSecond& interval);
    void StopTimer();
    bool IsTimerRunning() const;
    int32_t StartHandlerTimer(const ZTTimeSecond& interval, std::function<uint32_t(ZTEvent&)> handler);
    // Drops the handler; the platform timer stops unless the view timer runs.
    void StopHandlerTimer();
    bool IsViewTimerRunning() const noexcept { return m_viewTimerRunning != 0; }

    // Modal loop, menus, highlight.
    intptr_t RunModal();
    void EndModal(intptr_t value);
    void SetMenu(const std::shared_ptr<ZTMenu>& menu, const std::shared_ptr<ZTMenu>& secondMenu);
    const std::shared_ptr<ZTMenu>& GetSecondMenu() const noexcept { return m_secondMenu; }
    bool IsMenuShown() const noexcept { return m_menuShown != 0; }
    // Whether the window shows an open menu (popup menu windows); the platform keeps no such state.
    void SetMenuState(int32_t state) noexcept { m_menuState = state ? 1 : 0; }
    int32_t GetMenuState() const noexcept { return m_menuState; }
    void SetHighlighted(int32_t value);
    bool IsHighlighted() const noexcept { return m_highlight != 0; }
    void SetActiveLook(bool active);
    bool HasActiveLook() const noexcept { return m_activeLook != 0; }
    bool ShowsActive() const;
    void NotifyOwnerView(const std::shared_ptr<ZTView>& view);

    // Posted events; only PostEvent may be called off the UI thread.
    int32_t PostEvent(const ZTEvent& event);
    size_t GetPostedCount() const;

    // The display scale changed (1.0 if unknown to the platform): the views hear of it, then all redraws.
    void NotifyBackingScaleChanged(double scale);

    // Drawing.
    // The invalid list never holds more rectangles than this; further ones are merged into the nearest.
    static constexpr size_t kInvalidRectLimit = 16;
    void Invalidate(const SRect& rect);
    void Update();
    const std::vector<SRect>& GetInvalidRects() const noexcept { return m_invalid; }

    // Hosted panels.
    int32_t GetPanelValue(uint32_t key);
    void AttachPanelView(uint32_t viewId);
    int32_t CallPanelFunction(int32_t value, uint32_t key, ZTString& out, const ZTString& in);
    int32_t AddPanelToolTip(const SRect& rect);
    void RemovePanelToolTip(int32_t id);
    void ShowPanelItem(int32_t itemId, bool show);
    void EnablePanelItem(int32_t itemId, bool enable);
    void MovePanelItem(int32_t itemId, const SRect& rect);
    // The child window of a board item; null when there is none.
    HWND GetPanelItemWindow(int32_t itemId) const;
    // Tells an in-process board that its item goes, then destroys the item's child window.
    void DestroyPanelItem(int32_t itemId, uint32_t boardKey);

    // The caption region the title bar hands over (window coordinates), kept for the platform's hit test.
    int32_t SetCaptionRegion(const SRect& area, const std::shared_ptr<std::vector<SRect>>& excluded);
    const SRect& GetCaptionArea() const noexcept { return m_captionArea; }
    std::shared_ptr<std::vector<SRect>> GetCaptionExcluded() const { return m_captionExcluded; }

    // Notifications of the platform window.
    int OnCreated(Legacy::SPlatformWindow* record);
    int OnClose(Legacy::SPlatformNotification* n);
    int OnSystemCommand(Legacy::SPlatformNotification* n);
    int OnActivation(Legacy::SPlatformNotification* n);
    int OnMoveSize(Legacy::SPlatformNotification* n);
    int OnHitTest(Legacy::SPlatformNotification* n);
    int OnDraw(Legacy::SPlatformNotification* n);
    int OnMouse(Legacy::SPlatformNotification* n);
    int OnDropTarget(Legacy::SPlatformNotification* n);
    int OnKeyboard(Legacy::SPlatformNotification* n);
    int OnInputMethod(Legacy::SPlatformNotification* n);
    int OnGesture(Legacy::SPlatformNotification* n);
    int OnTimer(Legacy::SPlatformNotification* n);
    int OnToolTip(Legacy::SPlatformNotification* n);
    int OnPanelTextRequest(Legacy::SPlatformNotification* n);
    int OnScaleChanged(Legacy::SPlatformNotification* n);
    int OnPostedEvent(uint32_t id);

    // Keyboard and input-method delivery to this window's focus view.
    int DeliverKeyRecord(Legacy::SPlatformNotification* n);
    int DeliverKeyEvent(ZTEvent& event);
    int DeliverInputMethod(Legacy::SPlatformNotification* n);
    // The view that takes this window's keys; direct is set when it is the capturing view itself.
    std::shared_ptr<ZTView> GetFocusView(bool& direct) const;
    // The deepest view of the window at a screen point; empty if there is none.
    std::shared_ptr<ZTView> ViewAtScreenPoint(const SPoint& screenPoint) const;

protected:
    // The parts of a new window, made inside the frame view (step 6 of completion).
    void BuildFrameParts(const SRect& bounds);

private:
    friend class ZTWindowRegistry;

    int DrawWindow(Legacy::SPlatformNotification* n);
    int DrawSurfaceView(Legacy::SPlatformNotification* n);
    // Draw state flags: 0x1 active look, 0x4 with it when the window takes the keys, 0x8 highlight.
    int32_t ComputeDrawFlags() const;
    int32_t ComputeHitCode(const SPoint& point, int32_t platformCode);

    int ApplyPendingState(Legacy::SPlatformWindow* record);
    void Destroyed();
    void ApplyFrameToPlatform();
    void RunSystemCommand(void (*command)(Legacy::SPlatformWindow*));
    void SetPlatformMinMax();
    int32_t FoldedHeight() const;
    void ReleasePostedEvents();
    // Takes the id off the posted list; false when it was not listed.
    bool UnlistPosted(uint32_t id);

    int32_t m_platformCreated = 0;
    int32_t m_platformDestroyed = 0;
    Legacy::SPlatformWindow* m_platform = nullptr;
    SWindowDescription m_description;
    std::weak_ptr<ZTWindow> m_self;
    uint32_t m_identifier = 0;
    ZTString m_title;
    SRect m_frame{0, 0, 0, 0};
    int32_t m_showState = 1;
    int32_t m_pendingCapture = 0;
    int32_t m_pendingFocus = 0;
    int32_t m_pendingImeGiven = 0;
    int32_t m_pendingImeOpen = 0;
    int32_t m_savedImeGiven = 0;
    int32_t m_savedImeOpen = 0;
    int32_t m_pendingConversion = 0;
    int32_t m_hitTransparent = 0;
    ZTChannel m_opacity;
    SSize m_minimumSize{0, 0};
    SSize m_maximumSize{0, 0};
    uint8_t m_decorationMask = 7;
    int32_t m_menuShown = 0;
    int32_t m_menuState = 0;
    int32_t m_folded = 0;
    int32_t m_unfoldedHeight = 0;
    std::vector<SRect> m_invalid;
    std::shared_ptr<ZTVOffscreen> m_backBuffer;
    std::shared_ptr<ZTSash> m_frameView;
    std::shared_ptr<ZTView> m_contentView;
    std::shared_ptr<ZTWindowTitleBar> m_titleBar;
    std::shared_ptr<ZTMenuBar> m_menuBar;
    std::shared_ptr<ZTWindowFrame> m_borders[4];
    int32_t m_frameMode = 0;
    int32_t m_titleBarHeight = 0;
    int32_t m_borderWidth = 0;
    int32_t m_borderHeight = 0;
    SPoint m_ownerOffset{0, 0};
    int32_t m_activeLook = 0;
    int32_t m_highlight = 0;
    std::shared_ptr<ZTCursor> m_defaultCursor;
    int32_t m_viewTimerRunning = 0;
    std::function<uint32_t(ZTEvent&)> m_timerHandler;
    std::shared_ptr<ZTEventSender> m_eventSender;
    std::shared_ptr<ZTVault> m_vault;
    std::shared_ptr<ZTCommandDispatcher> m_commandDispatcher;
    std::shared_ptr<ZTWorkOrderDispatcher> m_workOrderDispatcher;
    int32_t m_captureCount = 0;
    int32_t m_inSystemCommand = 0;
    int32_t m_followingOwner = 0;
    mutable ZTSpinLock m_postedLock = 0;
    std::vector<uint32_t> m_posted;
    std::shared_ptr<ZTMenu> m_secondMenu;
    SRect m_captionArea{0, 0, 0, 0};
    std::shared_ptr<std::vector<SRect>> m_captionExcluded;
    boost::signals2::scoped_connection m_menuBarConnection;
};

// Frees the platform records of destroyed windows whose native windows are gone.
void FreeRetiredPlatformRecords();

// Rise windows are listed only while the rise-mode manager exists.
bool RiseWindowsListed();

// The monitor closest to the frame of the window; an empty window throws ZTException with code 2.
void GetWindowMonitorRects(SMonitorInfo& out, const std::shared_ptr<ZTWindow>& window);

// The window that takes keyboard input: with includeCapture, the window holding the capture of a view;
// otherwise the key window; lacking a key window in a modal mode, the main window.
std::shared_ptr<ZTWindow> GetKeyboardTargetWindow(bool includeCapture);
// Sends the active-state notice, then the focus event, down the frame view tree of the window.
void SendFocusGained(const std::shared_ptr<ZTWindow>& window);
void SendFocusLost(const std::shared_ptr<ZTWindow>& window);

class ZTKeyboardEventParameter;
class ZTInputMethodEventParameter;
class ZTGraphicContext;

// Conversions between the platform's keyboard and input-method records and their payloads.
int MakeKeyboardParameter(ZTKeyboardEventParameter& parameter, const Legacy::SPlatformNotification* n);
int MakeInputMethodParameter(ZTInputMethodEventParameter& parameter, const Legacy::SPlatformNotification* n);
int WriteInputMethodAnswer(const ZTInputMethodEventParameter& parameter, Legacy::SPlatformNotification* n);

// The graphic context belonging to a view that has its own surface, kept in its property store.
extern ZTIdentifier ViewSurfaceContextKey;
void SetViewGraphicContext(const std::shared_ptr<ZTView>& view, uint32_t id,
                           const std::shared_ptr<ZTGraphicContext>& context);
int GetViewGraphicContext(const std::shared_ptr<ZTView>& view, uint32_t id, std::shared_ptr<ZTGraphicContext>& out);

// Unsigned values of a window's property store; nothing (0) when the window is empty or the value missing.
void SetWindowUInt(const std::shared_ptr<ZTWindow>& window, uint32_t id, uint32_t value);
uint32_t GetWindowUIntOrZero(const std::shared_ptr<ZTWindow>& window, uint32_t id);

// The command-pass value a popup's dispatcher takes as its pass-all flag; 0 when unset.
uint32_t GetMenuWindowDispatchValue(const std::shared_ptr<ZTWindow>& window);
void SetMenuWindowDispatchValue(const std::shared_ptr<ZTWindow>& window, uint32_t value);
inline uint32_t GetWindowCommandPassValue(const std::shared_ptr<ZTWindow>& window) {
    return GetMenuWindowDispatchValue(window);
}

// The frame-part role of a view: client 1, caption 2, frame edge 3; 0 when unset.
void SetViewFramePartRole(const std::shared_ptr<ZTView>& view, uint32_t role);
uint32_t GetViewFramePartRole(const std::shared_ptr<ZTView>& view);

// Hooks a handler onto the view's sender of events; the connection lasts while the window lives.
boost::signals2::connection ConnectViewHandler(const std::shared_ptr<ZTView>& view, ZTWindow* window,
                                               std::function<uint32_t(ZTEvent&)> handler);

} // namespace Zantor
