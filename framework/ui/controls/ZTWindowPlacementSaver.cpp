/*
 * Stores a window's restore frame and state under a key when the window closes, and applies them
 * again when a saver is attached to a window. Restore loads the rectangle, has PlaceStoredFrame
 * check and shift it, and sets it before the maximized or minimized state. OnWindowClosed is the
 * saving side and is connected in DidCompleteCreation. Both DidCompleteCreation and
 * LoadFromResource call Restore, and m_restored keeps the second call from moving the window
 * again.
 */
#include "framework/ui/controls/ZTWindowPlacementSaver.h"

#include <algorithm>

#include <boost/bind/bind.hpp>

#include "framework/app/ZTCloseEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/platform/PlacementHooksWin.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindowTitleBar.h"

namespace Zantor {

namespace {

// A stored size more than this many work areas across can only come from a damaged store.
constexpr int64_t kStoredSizeWorkAreas = 4;

// A width or height of zero is not inverted; IsPlausibleSize turns such a size down later.
bool IsInverted(const SRect& r) { return r.right < r.left || r.bottom < r.top; }

// Whether a window can have had the size: not empty, and not far past the monitor it lands on.
bool IsPlausibleSize(const SRect& r, const SMonitorInfo& monitor) {
    // Computed in 64 bits, because the difference of two stored 32-bit coordinates can overflow.
    // On a work area 1920 wide, a width of 7680 is still accepted and 7681 is not.
    const int64_t width = int64_t(r.right) - r.left, height = int64_t(r.bottom) - r.top;
    const SRect& w = monitor.workArea;
    return width > 0 && height > 0 && width <= kStoredSizeWorkAreas * (int64_t(w.right) - w.left) &&
           height <= kStoredSizeWorkAreas * (int64_t(w.bottom) - w.top);
}

} // namespace

// The rectangle is both input and output. It may already have been changed when the answer is
// false, so a caller must not use it then.
bool PlaceStoredFrame(ZTWindow& window, SRect& r, int32_t keepInside) {
    if (IsInverted(r)) return false;
    const SRect frame = window.GetFrame();
    if (!(window.GetStyle() & kWindowStyleResizable)) {
        // Its own size at the stored place, drawn back from the plane's far edge so that the size survives.
        const int64_t width = int64_t(frame.right) - frame.left, height = int64_t(frame.bottom) - frame.top;
        // For a width of 800 the left edge is held to at most 2147482847, so that left + width
        // does not pass INT32_MAX.
        const int64_t left = std::min<int64_t>(r.left, INT32_MAX - width), top = std::min<int64_t>(r.top, INT32_MAX - height);
        r = SRect{HeldCoordinate(left), HeldCoordinate(top), HeldCoordinate(left + width), HeldCoordinate(top + height)};
    }
    SMonitorInfo monitor;
    // Looked up only now, since a window of fixed size has just had its own size put in place of
    // the stored one.
    GetMonitorRects(monitor, r);
    if (!IsPlausibleSize(r, monitor)) return false;
    if (keepInside) {
        SRect::KeepInsideHorizontally(r, r, monitor);
        SRect::KeepInsideVertically(r, r, monitor);
        return true;
    }
    // Used when there is no title bar or its position on screen cannot be found.
    int32_t grab = ScaleY(30);
    if (const auto bar = window.GetTitleBarView()) {
        SRect onScreen;
        // The distance from the window's top edge to the bottom of its title bar: a bar ending at
        // 131 in a frame starting at 100 gives 31.
        if (bar->ConvertRectToScreen(onScreen, bar->GetBounds())) grab = onScreen.bottom - frame.top;
    }
    SRect::KeepReachable(r, r, grab, monitor);
    return true;
}

ZTWindowPlacementSaver::ZTWindowPlacementSaver(const ZTString& key, int32_t keepInside)
    : m_key(key), m_keepInside(keepInside) {}

ZTWindowPlacementSaver::~ZTWindowPlacementSaver() = default;

std::shared_ptr<ZTWindowPlacementSaver> ZTWindowPlacementSaver::Create(const std::shared_ptr<ZTWindow>& window,
                                                                       const ZTString& key, int32_t keepInside) {
    if (!window) throw ZTException(1, "", 0, "");
    auto saver = std::make_shared<ZTWindowPlacementSaver>(key, keepInside);
    Attach(saver, window);
    return saver;
}

void ZTWindowPlacementSaver::OnAttached() { DidCompleteCreation(); }

void ZTWindowPlacementSaver::DidCompleteCreation() {
    if (auto window = GetOwner()) {
        // The connection is held by the window's signal; it ends with the saver.
        window->GetEventSender().ConnectKind(
            boost::bind(&ZTWindowPlacementSaver::OnWindowClosed, this, boost::placeholders::_1), ClosedEvent);
        Restore();
    }
}

void ZTWindowPlacementSaver::LoadFromResource(ZTImportResourceStream& record,
                                              const std::shared_ptr<ZTResource>& package) {
    // The base class data may sit in field 1 of a section named after this class; otherwise the
    // record is handed to the base class as it is.
    if (record.IsSection(ZTString(GetClassName())) && record.FindField(1, 1)) {
        ZTImportResourceStream nested(record, 1);
        ZTWindowAttachment::LoadFromResource(nested, package);
    } else {
        ZTWindowAttachment::LoadFromResource(record, package);
    }
    Restore();
}

uint32_t ZTWindowPlacementSaver::OnWindowClosed(ZTEvent& event) {
    if (event.GetKind() != ClosedEvent) return 0;
    const auto window = GetOwner();
    if (!window) return 0;
    SRect rect;
    // The restore frame is saved rather than the current one, so a window closed while maximized
    // keeps its normal size and place.
    window->GetRestoreFrame(rect);
    // A visible, maximized window gives 0x8002. Restore acts on the maximized and minimized bits
    // only.
    int32_t state = window->IsVisible() ? kStateVisible : 0;
    if (window->IsMaximized())
        state |= kStateMaximized;
    else if (window->IsMinimized())
        state |= kStateMinimized;
    Legacy::SavePlacementRect(m_key, rect);
    Legacy::SavePlacementState(m_key, state);
    // The window's own close handling goes on.
    return 0;
}

void ZTWindowPlacementSaver::Restore() {
    // Returning here leaves m_restored unset, so a call without a key or an owner does not use up
    // the one restore.
    if (m_key.GetLength() == 0 || m_restored) return;
    const auto window = GetOwner();
    if (!window) return;
    // Set before the work starts, so an attempt that throws is not repeated.
    m_restored = true;
    try {
        SRect r;
        // The frame goes in before the state, so that a window maximized below has its stored
        // place to return to. Rectangle and state load separately, and either may be absent.
        if (Legacy::LoadPlacementRect(r, m_key) && PlaceStoredFrame(*window, r, m_keepInside)) window->SetRestoreFrame(r);
        int32_t state = 0;
        if (Legacy::LoadPlacementState(state, m_key)) {
            if (state & kStateMaximized)
                window->Maximize();
            else if ((state & kStateMinimized) && !window->IsMinimized())
                window->Minimize();
        }
    } catch (...) {
        // A placement that cannot be applied leaves the window where it is.
    }
}

} // namespace Zantor
