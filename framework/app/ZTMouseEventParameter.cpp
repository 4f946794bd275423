/*
 * Sorts mouse kinds by comparing ids with the identifiers defined here, and turns pointer
 * positions into integer points and view coordinates. The kind tests share one comparison helper;
 * the point and blocking methods read only the record. View conversion runs through two
 * process-wide function pointers, which must be installed before ConvertToView is given two views.
 */
#include "framework/app/ZTMouseEventParameter.h"

#include <initializer_list>

#include "framework/foundation/ZTException.h"

namespace Zantor {

ZTIdentifier MouseMovedEvent;
ZTIdentifier MouseEnteredEvent;
ZTIdentifier MouseExitedEvent;
ZTIdentifier LeftButtonDownEvent;
ZTIdentifier LeftButtonDoubleClickEvent;
ZTIdentifier LeftButtonUpEvent;
ZTIdentifier RightButtonDownEvent;
ZTIdentifier RightButtonDoubleClickEvent;
ZTIdentifier RightButtonUpEvent;
ZTIdentifier OtherButtonDownEvent;
ZTIdentifier OtherButtonDoubleClickEvent;
ZTIdentifier OtherButtonUpEvent;
ZTIdentifier ContextMenuPressEvent;
ZTIdentifier ContextMenuReleaseEvent;
ZTIdentifier MouseWheelEvent;
ZTIdentifier MouseCaptureLostEvent;
ZTIdentifier MouseEventKey;

namespace {

WindowToViewConverter g_toView = nullptr;
ViewToWindowConverter g_toWindow = nullptr;

// Id 0 is refused before the loop, so a cleared parameter belongs to no group even if a listed
// identifier were to yield 0.
bool IsOneOf(uint32_t kind, std::initializer_list<const ZTIdentifier*> kinds) {
    if (kind == 0) return false;
    for (const ZTIdentifier* k : kinds)
        if (k->Get() == kind) return true;
    return false;
}

} // namespace

void SetViewPointConverters(WindowToViewConverter toView, ViewToWindowConverter toWindow) {
    g_toView = toView;
    g_toWindow = toWindow;
}

// The order of the tests is the precedence, and any nonzero value counts as set: (0, 5, 1) gives 3
// because the menu is tested before the popup, and (1, 5, 1) gives 2.
int32_t BlockingStateOf(int32_t blockedByModalDialog, int32_t openMenuWindow, int32_t blockedByPopup) noexcept {
    if (blockedByModalDialog) return 2;
    if (openMenuWindow) return 3;
    if (blockedByPopup) return 4;
    return 1;
}

SPoint TruncatePoint(const SPointD& point) noexcept {
    // 3.9 becomes 3 and -3.9 becomes -3; the cast is defined only while the truncated value fits
    // int32_t.
    return SPoint{static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)};
}

ZTMouseEventParameter::ZTMouseEventParameter() = default;
ZTMouseEventParameter::ZTMouseEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTMouseEventParameter::ZTMouseEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTMouseEventParameter::~ZTMouseEventParameter() = default;

uint32_t ZTMouseEventParameter::GetKey() { return MouseEventKey; }

bool ZTMouseEventParameter::IsMouseEventKind(uint32_t kind) {
    return IsOneOf(kind, {&MouseMovedEvent, &MouseEnteredEvent, &MouseExitedEvent, &LeftButtonDownEvent,
                          &LeftButtonDoubleClickEvent, &LeftButtonUpEvent, &RightButtonDownEvent,
                          &RightButtonDoubleClickEvent, &RightButtonUpEvent, &OtherButtonDownEvent,
                          &OtherButtonDoubleClickEvent, &OtherButtonUpEvent, &ContextMenuPressEvent,
                          &ContextMenuReleaseEvent, &MouseWheelEvent, &MouseCaptureLostEvent});
}

void ZTMouseEventParameter::Clear() {
    // Assigning a fresh record restores the field defaults, so penValue3 goes back to 90 rather
    // than 0.
    m_record = SMouseEventParameter();
    m_kind = 0;
}

SPoint ZTMouseEventParameter::GetPoint() const noexcept { return TruncatePoint(m_record.viewLocation); }

SPoint ZTMouseEventParameter::GetWindowPoint() const noexcept { return TruncatePoint(m_record.windowLocation); }

// A result of 0 does not mean a foreign kind: the context menu and capture-lost kinds pass
// IsMouseEventKind yet fall through to 0.
int32_t ZTMouseEventParameter::GetKindGroup() const {
    if (IsOneOf(m_kind, {&MouseMovedEvent, &MouseEnteredEvent, &MouseExitedEvent})) return 1;
    if (IsOneOf(m_kind, {&LeftButtonDownEvent, &LeftButtonDoubleClickEvent, &LeftButtonUpEvent, &RightButtonDownEvent,
                         &RightButtonDoubleClickEvent, &RightButtonUpEvent, &OtherButtonDownEvent,
                         &OtherButtonDoubleClickEvent, &OtherButtonUpEvent}))
        return 2;
    if (IsOneOf(m_kind, {&MouseWheelEvent})) return 3;
    return 0;
}

int32_t ZTMouseEventParameter::GetBlockingState() const noexcept {
    return BlockingStateOf(m_record.blockedByModalDialog, m_record.openMenuWindow, m_record.blockedByPopup);
}

bool ZTMouseEventParameter::IsContextMenuTrigger() const {
    return IsOneOf(m_kind, {&RightButtonDownEvent, &RightButtonDoubleClickEvent, &RightButtonUpEvent});
}

int ZTMouseEventParameter::ConvertToView(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTView>& previousView) {
    if (!view || !previousView) return 0;
    if (!g_toView || !g_toWindow) throw ZTException(1, "", 0, "");
    // Both results are computed before either is stored, so a converter that throws leaves the
    // record as it was.
    const SPointD viewLocation = g_toView(view, m_record.windowLocation);
    // The tracking point goes from the previous view to the window and on to the new view. If the
    // views differ only by their origins, at window (100, 50) and (30, 20), a stored (5, 5)
    // becomes (105, 55), then (75, 35).
    const SPointD tracking = g_toView(view, g_toWindow(previousView, m_record.trackingLocation));
    m_record.viewLocation = viewLocation;
    m_record.trackingLocation = tracking;
    return 1;
}

} // namespace Zantor
