/*
 * Wraps a plain record of pointer data in an event payload class, with kind tests and derived
 * readings on top. The class hands itself and its record type to the ZTEventParameter template,
 * from which it inherits the stored record and kind. Setters write a single field each and check
 * nothing, so window and view location agree only after ConvertToView or when the caller sets
 * both. Integer points, the kind group and the blocking state are worked out at each call, so
 * there is no cached result to refresh.
 */
#pragma once
// The payload of pointer events: positions, buttons, wheel steps, modifiers, the window's blocked
// states, pen values and the tracking position.
#include <cstdint>
#include <memory>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTView;

// A new mouse kind needs its declaration here, its definition in the source file and an entry in
// IsMouseEventKind; without that entry WriteTo does not store its record. GetKindGroup and
// IsContextMenuTrigger keep lists of their own.
extern ZTIdentifier MouseMovedEvent;
extern ZTIdentifier MouseEnteredEvent;
extern ZTIdentifier MouseExitedEvent;
extern ZTIdentifier LeftButtonDownEvent;
extern ZTIdentifier LeftButtonDoubleClickEvent;
extern ZTIdentifier LeftButtonUpEvent;
extern ZTIdentifier RightButtonDownEvent;
extern ZTIdentifier RightButtonDoubleClickEvent;
extern ZTIdentifier RightButtonUpEvent;
extern ZTIdentifier OtherButtonDownEvent;
extern ZTIdentifier OtherButtonDoubleClickEvent;
extern ZTIdentifier OtherButtonUpEvent;
extern ZTIdentifier ContextMenuPressEvent;
extern ZTIdentifier ContextMenuReleaseEvent;
extern ZTIdentifier MouseWheelEvent;
extern ZTIdentifier MouseCaptureLostEvent;
extern ZTIdentifier MouseEventKey;

// Clear assigns a default-built record, so the initializers here are also the values after a
// reset.
struct SMouseEventParameter {
    uint32_t cause = 0;
    SPointD windowLocation{0, 0};
    // Derived from windowLocation by ConvertToView; changing windowLocation alone leaves this at
    // its old value.
    SPointD viewLocation{0, 0};
    int32_t buttons = 0;
    // Kept apart from the per-axis steps and deltas below: setting one updates none of the others.
    int32_t wheelSteps = 0;
    int32_t horizontalWheelSteps = 0;
    int32_t verticalWheelSteps = 0;
    int32_t depthWheelSteps = 0;
    double horizontalWheelDelta = 0;
    double verticalWheelDelta = 0;
    double depthWheelDelta = 0;
    int32_t modifiers = 0;
    // Read as flags where any nonzero value counts; several may be set at once, and
    // BlockingStateOf then picks the first in the order of these three fields.
    int32_t blockedByModalDialog = 0;
    int32_t openMenuWindow = 0;
    int32_t blockedByPopup = 0;
    double pressure = 0;
    int64_t time = 0;
    int32_t penValue1 = 0;
    int32_t penValue2 = 0;
    int32_t penValue3 = 90;
    int32_t pointingDevice = 0;
    int32_t inputSource = 0;
    // Held in a view's own coordinates, not the window's. ConvertToView rewrites it in place, so
    // the following call must pass the view it was last converted to as previousView; converting
    // twice from the same old view would shift the point a second time.
    SPointD trackingLocation{0, 0};
    // Stored separately from pressure; neither setter touches the other.
    double pressureAgain = 0;
};

// The view toolkit's conversions between window coordinates and a view's own; installed by the toolkit.
using WindowToViewConverter = SPointD (*)(const std::shared_ptr<ZTView>& view, const SPointD& windowPoint);
using ViewToWindowConverter = SPointD (*)(const std::shared_ptr<ZTView>& view, const SPointD& viewPoint);
// Stores the two pointers in globals without a lock, replacing any earlier pair. Both must be
// non-null for ConvertToView, which otherwise throws when it has two views.
void SetViewPointConverters(WindowToViewConverter toView, ViewToWindowConverter toWindow);

class ZTMouseEventParameter : public ZTEventParameter<ZTMouseEventParameter, SMouseEventParameter> {
public:
    using SMouseEventParameter = Zantor::SMouseEventParameter;

    ZTMouseEventParameter();
    explicit ZTMouseEventParameter(uint32_t kind);
    explicit ZTMouseEventParameter(const ZTEvent& event);
    ~ZTMouseEventParameter() override;

    static uint32_t GetKey();
    static bool IsMouseEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsMouseEventKind(kind); }

    // Kind-gated: the record is stored only for a mouse kind.
    void WriteTo(ZTEvent& event) const { WriteGatedTo(event); }
    int SetKind(uint32_t kind) { return StoreKind(kind); }
    // Resets the kind along with the record: afterwards GetKindGroup gives 0 and
    // IsContextMenuTrigger false until a kind is set again.
    void Clear();

    // The view location, and the window location, as integer points (truncated toward zero).
    SPoint GetPoint() const noexcept;
    SPoint GetWindowPoint() const noexcept;
    // 1 motion, 2 button, 3 wheel, 0 otherwise.
    int32_t GetKindGroup() const;
    // 2 blocked by a modal dialog, 3 an open menu window, 4 blocked by a popup, else 1.
    int32_t GetBlockingState() const noexcept;
    // True for the three right-button kinds, up as well as down and double-click;
    // ContextMenuPressEvent and ContextMenuReleaseEvent give false.
    bool IsContextMenuTrigger() const;
    // Both views present: the view location from the window location, the tracking location from the
    // previous view's coordinates into the view's; 1. Otherwise 0 and nothing changes.
    int ConvertToView(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTView>& previousView);

    uint32_t GetCause() const noexcept { return m_record.cause; }
    void SetCause(uint32_t v) noexcept { m_record.cause = v; }
    // The reference points into the record, so a later setter or Clear changes what it shows; copy
    // the point to keep it.
    const SPointD& GetWindowLocation() const noexcept { return m_record.windowLocation; }
    // GetWindowPoint follows at once, but GetPoint keeps the old view position until ConvertToView
    // or SetViewLocation runs.
    void SetWindowLocation(const SPointD& v) noexcept { m_record.windowLocation = v; }
    const SPointD& GetViewLocation() const noexcept { return m_record.viewLocation; }
    void SetViewLocation(const SPointD& v) noexcept { m_record.viewLocation = v; }
    int32_t GetButtons() const noexcept { return m_record.buttons; }
    void SetButtons(int32_t v) noexcept { m_record.buttons = v; }
    int32_t GetWheelSteps() const noexcept { return m_record.wheelSteps; }
    void SetWheelSteps(int32_t v) noexcept { m_record.wheelSteps = v; }
    int32_t GetHorizontalWheelSteps() const noexcept { return m_record.horizontalWheelSteps; }
    void SetHorizontalWheelSteps(int32_t v) noexcept { m_record.horizontalWheelSteps = v; }
    int32_t GetVerticalWheelSteps() const noexcept { return m_record.verticalWheelSteps; }
    void SetVerticalWheelSteps(int32_t v) noexcept { m_record.verticalWheelSteps = v; }
    int32_t GetDepthWheelSteps() const noexcept { return m_record.depthWheelSteps; }
    void SetDepthWheelSteps(int32_t v) noexcept { m_record.depthWheelSteps = v; }
    double GetHorizontalWheelDelta() const noexcept { return m_record.horizontalWheelDelta; }
    void SetHorizontalWheelDelta(double v) noexcept { m_record.horizontalWheelDelta = v; }
    double GetVerticalWheelDelta() const noexcept { return m_record.verticalWheelDelta; }
    void SetVerticalWheelDelta(double v) noexcept { m_record.verticalWheelDelta = v; }
    double GetDepthWheelDelta() const noexcept { return m_record.depthWheelDelta; }
    void SetDepthWheelDelta(double v) noexcept { m_record.depthWheelDelta = v; }
    int32_t GetModifiers() const noexcept { return m_record.modifiers; }
    void SetModifiers(int32_t v) noexcept { m_record.modifiers = v; }
    int32_t GetBlockedByModalDialog() const noexcept { return m_record.blockedByModalDialog; }
    // GetBlockingState follows at once: with the menu and popup flags both at 1 it gives 3, and
    // setting this one to 1 as well gives 2.
    void SetBlockedByModalDialog(int32_t v) noexcept { m_record.blockedByModalDialog = v; }
    int32_t GetOpenMenuWindow() const noexcept { return m_record.openMenuWindow; }
    void SetOpenMenuWindow(int32_t v) noexcept { m_record.openMenuWindow = v; }
    int32_t GetBlockedByPopup() const noexcept { return m_record.blockedByPopup; }
    void SetBlockedByPopup(int32_t v) noexcept { m_record.blockedByPopup = v; }
    double GetPressure() const noexcept { return m_record.pressure; }
    void SetPressure(double v) noexcept { m_record.pressure = v; }
    int64_t GetTime() const noexcept { return m_record.time; }
    void SetTime(int64_t v) noexcept { m_record.time = v; }
    int32_t GetPenValue1() const noexcept { return m_record.penValue1; }
    void SetPenValue1(int32_t v) noexcept { m_record.penValue1 = v; }
    int32_t GetPenValue2() const noexcept { return m_record.penValue2; }
    void SetPenValue2(int32_t v) noexcept { m_record.penValue2 = v; }
    int32_t GetPenValue3() const noexcept { return m_record.penValue3; }
    void SetPenValue3(int32_t v) noexcept { m_record.penValue3 = v; }
    int32_t GetPointingDevice() const noexcept { return m_record.pointingDevice; }
    void SetPointingDevice(int32_t v) noexcept { m_record.pointingDevice = v; }
    int32_t GetInputSource() const noexcept { return m_record.inputSource; }
    void SetInputSource(int32_t v) noexcept { m_record.inputSource = v; }
    const SPointD& GetTrackingLocation() const noexcept { return m_record.trackingLocation; }
    void SetTrackingLocation(const SPointD& v) noexcept { m_record.trackingLocation = v; }
    double GetPressureAgain() const noexcept { return m_record.pressureAgain; }
    void SetPressureAgain(double v) noexcept { m_record.pressureAgain = v; }
};

// Truncates each coordinate toward zero.
SPoint TruncatePoint(const SPointD& point) noexcept;
// The blocking state of a window's three blocked flags: 2 modal dialog, 3 open menu, 4 popup, else 1.
int32_t BlockingStateOf(int32_t blockedByModalDialog, int32_t openMenuWindow, int32_t blockedByPopup) noexcept;

} // namespace Zantor
