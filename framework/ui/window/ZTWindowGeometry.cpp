// Where a window is and how big: frame and client rectangles, conversions, sizes, show states and
// folding, placement on monitors, snapping of interactive moves and resizes, attached windows.
#include <cstdlib>

#include "framework/app/ZTRiseModeManager.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformNotificationWin.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowFrame.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "framework/ui/window/ZTWindowTitleBar.h"

namespace Zantor {

namespace {

using Legacy::SPlatformNotification;
using Legacy::SPlatformWindow;

// Right and bottom are exclusive, so {10, 0, 30, 5} is 20 wide and 5 high. Nothing checks the
// order of the edges: an inverted rectangle gives a negative size.
int32_t Width(const SRect& r) { return r.right - r.left; }
int32_t Height(const SRect& r) { return r.bottom - r.top; }

SRect Sized(int32_t left, int32_t top, int32_t width, int32_t height) {
    return SRect{left, top, left + width, top + height};
}

// One rectangle an edge may snap to: another window's frame, or a monitor's work area when
// isMonitor is set. SnapEdge limits which edges of a monitor may be used.
struct SSnapTarget {
    SRect rect;
    int32_t isMonitor;
};

// Both ends are inclusive, so spans that merely touch count as overlapping: 0..10 and 10..20 do,
// 0..10 and 11..20 do not. Testing both pairs of ends also covers one span lying inside the other.
bool SpansOverlap(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
    auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
    return within(b0, a0, a1) || within(b1, a0, a1) || within(a0, b0, b1) || within(a1, b0, b1);
}

// The nearest target edge to a value within 8 pixels; first/second are a target's near and far edges on
// the axis, and a monitor's far or near edge may be ruled out.
bool SnapEdge(int32_t value, const std::vector<SSnapTarget>& targets, bool horizontal, bool leading,
              int32_t spanStart, int32_t spanEnd, int32_t& out) {
    bool found = false;
    int32_t best = 0;
    for (const SSnapTarget& t : targets) {
        const int32_t lo = horizontal ? t.rect.left : t.rect.top;
        const int32_t hi = horizontal ? t.rect.right : t.rect.bottom;
        const int32_t spanLo = horizontal ? t.rect.top : t.rect.left;
        const int32_t spanHi = horizontal ? t.rect.bottom : t.rect.right;
        // The target must share some extent with the rectangle on the other axis. Without this
        // test a left edge would snap to a window far above or below that it could not touch.
        if (!SpansOverlap(spanStart, spanEnd, spanLo, spanHi)) continue;
        bool loAllowed = true, hiAllowed = true;
        // A leading edge at or past a monitor's far edge is not pulled back to it, and a trailing
        // edge before the near edge is not pulled forward. With a work area of 0..1920, a left
        // edge at 1917 snaps to 1920, but one at 1923 stays.
        if (t.isMonitor) {
            if (leading && value >= hi) hiAllowed = false;
            if (!leading && value < lo) loAllowed = false;
        }
        int32_t candidate;
        // When both edges are equally far, the near one wins.
        if (loAllowed && hiAllowed) candidate = std::abs(lo - value) <= std::abs(hi - value) ? lo : hi;
        else if (loAllowed) candidate = lo;
        else if (hiAllowed) candidate = hi;
        else continue;
        // The limit is inclusive: an edge exactly 8 pixels away still snaps, one 9 pixels away
        // does not.
        const int32_t distance = std::abs(candidate - value);
        if (distance > 8) continue;
        // The strict comparison keeps the earlier target on a tie. SnapRect lists windows before
        // monitors, so a window edge wins over a work area edge at the same distance.
        if (!found || distance < std::abs(best - value)) {
            best = candidate;
            found = true;
        }
    }
    // With no match out keeps what the caller put there.
    if (found) out = best;
    return found;
}

// Snaps the edges that edgeType lets move on one axis and leaves the opposite edge in place, so
// the rectangle changes size and is not shifted.
void SnapAxis(SRect& rect, const std::vector<SSnapTarget>& targets, int32_t edgeType, bool horizontal) {
    int32_t& first = horizontal ? rect.left : rect.top;
    int32_t& second = horizontal ? rect.right : rect.bottom;
    const int32_t spanStart = horizontal ? rect.top : rect.left;
    const int32_t spanEnd = horizontal ? rect.bottom : rect.right;
    // Both edges are looked up before either is written, because first and second are references
    // into rect and the lookups should see the rectangle as it came in.
    int32_t firstTo = first, secondTo = second;
    const bool hasFirst = SnapEdge(first, targets, horizontal, true, spanStart, spanEnd, firstTo);
    const bool hasSecond = SnapEdge(second, targets, horizontal, false, spanStart, spanEnd, secondTo);
    // The edge types read from these tests are 2 top, 3 top left, 4 top right, 5 left, 6 right, 7
    // bottom, 8 bottom left and 9 bottom right. Type 1, a move of the whole window, is in none of
    // the lists, so it changes nothing here.
    const bool movesFirst = horizontal ? (edgeType == 3 || edgeType == 5 || edgeType == 8)
                                       : (edgeType == 2 || edgeType == 3 || edgeType == 4);
    const bool movesSecond = horizontal ? (edgeType == 4 || edgeType == 6 || edgeType == 9)
                                        : (edgeType == 7 || edgeType == 8 || edgeType == 9);
    if (movesFirst && hasFirst) first = firstTo;
    if (movesSecond && hasSecond) second = secondTo;
}

// A size of (0, 0) is no limit: the platform is told to drop it. A folded window keeps one height.
void HandTrackSize(SPlatformWindow* record, bool maximum, SSize size, int32_t foldedHeight) {
    // Without a platform record there is nothing to tell. The size stays in the window's own
    // fields, and SetPlatformMinMax can hand it over later.
    if (!record) return;
    Legacy::STrackSize& slot = maximum ? record->maximumTrackSize : record->minimumTrackSize;
    // A positive foldedHeight replaces the height of either limit. With minimum and maximum at the
    // same height, the platform can change just the width.
    if (foldedHeight > 0) {
        // No maximum width stays unlimited while the height is held.
        if (maximum && size.width == 0) size.width = 0x7FFF;
        size.height = foldedHeight;
    } else if (size.width == 0 && size.height == 0) {
        // The record's slot is reset directly, without going through the platform setters. This
        // needs both parts to be zero: (0, 300) is still handed over as a size.
        slot = Legacy::STrackSize{};
        return;
    }
    if (maximum) Legacy::SetMaximumTrackSize(record, size);
    else Legacy::SetMinimumTrackSize(record, size);
}

} // namespace

bool RiseWindowsListed() {
    // The question can throw, and callers such as OnMoveSize and OnMouse need a plain answer, so
    // an exception counts as no rise windows.
    try {
        return HasRiseWindows();
    } catch (const ZTException&) {
        return false;
    }
}

// ---- Frame and coordinates ---------------------------------------------------------------------------

void ZTWindow::SetFrame(const SRect& frame) {
    // Setting the same frame again does nothing, which also spares callers like KeepOnMonitor a
    // check of their own.
    if (frame == m_frame) return;
    m_frame = frame;
    if (HasPlatformWindow()) {
        // With a native window the frame view is not touched here. Its size follows in OnMoveSize,
        // when the platform reports the new size with code 4.
        ApplyFrameToPlatform();
    } else if (m_frameView) {
        const SRect client = GetClientRect();
        // The comparison has to come before the view takes the new rectangle. Borders and title
        // bar are laid out again just for a real size change, and not while the frame mode is
        // still 0.
        const bool resized = m_frameView->GetFrame() != client;
        m_frameView->SetFrame(client);
        if (resized && m_frameMode != 0) LayoutFrame();
    }
}

// Hands m_frame to the platform and then takes over the frame the platform reports. The stored
// frame can therefore differ from the requested one, for example where a size limit applied.
void ZTWindow::ApplyFrameToPlatform() {
    Legacy::SetFrame(m_platform, m_frame);
    if (HasPlatformWindow()) m_frame = Legacy::GetFrame(m_platform);
}

// Scales the size alone. The rectangle passed to ScaleRect starts at (0, 0), and the caller's left
// and top go through unscaled as a screen position.
void ZTWindow::SetScaledFrame(const SRect& frame) {
    SRect size;
    ScaleRect(size, SRect{0, 0, Width(frame), Height(frame)});
    SetFrame(Sized(frame.left, frame.top, Width(size), Height(size)));
}

void ZTWindow::MoveTo(const SPoint& topLeft) { SetFrame(Sized(topLeft.x, topLeft.y, Width(m_frame), Height(m_frame))); }

// The result depends on the style: a system frame with a native window asks the platform, a system
// frame without one derives the size from m_frame, and a self-drawn frame uses the full window
// size. The last two start at (0, 0).
SRect ZTWindow::GetClientRect() const {
    if (GetStyle() & kWindowStyleSystemFrame) {
        if (HasPlatformWindow()) return Legacy::GetClient(m_platform);
        SRect content;
        ContentRectFromFrameRect(content, m_frame);
        return SRect{0, 0, Width(content), Height(content)};
    }
    // A window that draws its own frame has the whole window as its client area.
    return SRect{0, 0, Width(m_frame), Height(m_frame)};
}

// For a self-drawn frame the margins are measured from the current views, so the layout must be up
// to date. With bounds {0, 0, 200, 100} and a content view at {4, 24, 196, 96}, the content {100,
// 100, 292, 172} gives the frame {96, 76, 296, 176}. Without both views the content is returned as
// the frame.
void ZTWindow::FrameRectFromContentRect(SRect& out, const SRect& content) const {
    if (GetStyle() & kWindowStyleSystemFrame) {
        out = Legacy::FrameFromClient(content, GetKind(), GetStyle());
        return;
    }
    out = content;
    if (!m_frameView || !m_contentView) return;
    const SRect bounds = m_frameView->GetBounds();
    const SRect inner = m_contentView->GetFrame();
    out.left -= inner.left - bounds.left;
    out.top -= inner.top - bounds.top;
    out.right += bounds.right - inner.right;
    out.bottom += bounds.bottom - inner.bottom;
}

// The inverse of FrameRectFromContentRect with the same measured margins: in its example {96, 76,
// 296, 176} leads back to {100, 100, 292, 172}. GetClientRect relies on it for system frames that
// have no native window yet.
void ZTWindow::ContentRectFromFrameRect(SRect& out, const SRect& frame) const {
    if (GetStyle() & kWindowStyleSystemFrame) {
        out = Legacy::ClientFromFrame(frame, GetKind(), GetStyle());
        return;
    }
    out = frame;
    if (!m_frameView || !m_contentView) return;
    const SRect bounds = m_frameView->GetBounds();
    const SRect inner = m_contentView->GetFrame();
    out.left += inner.left - bounds.left;
    out.top += inner.top - bounds.top;
    out.right -= bounds.right - inner.right;
    out.bottom -= bounds.bottom - inner.bottom;
}

// The content is scaled at the origin, framed there, and moved last by its unscaled position.
// Margins of 4 and 24 put the frame's corner at (-4, -24), and an offset of (100, 100) then makes
// it (96, 76).
void ZTWindow::ScaledFrameRectFromContentRect(SRect& out, const SRect& content) const {
    SRect scaled;
    ScaleRect(scaled, SRect{0, 0, Width(content), Height(content)});
    FrameRectFromContentRect(out, scaled);
    out.Offset(content.left, content.top);
}

void ZTWindow::FitToView(const std::shared_ptr<ZTView>& view) {
    // The window takes the size that fits the view and keeps its own top-left corner. The view's
    // old position is dropped: it moves to (0, 0) and becomes a subview of the window. A null view
    // changes nothing.
    if (!view) return;
    const SRect viewFrame = view->GetFrame();
    const SRect size{0, 0, Width(viewFrame), Height(viewFrame)};
    SRect frame;
    FrameRectFromContentRect(frame, size);
    SetFrame(Sized(m_frame.left, m_frame.top, Width(frame), Height(frame)));
    view->SetFrame(size);
    AddSubview(view);
}

namespace {

// Through the platform with a native window, else by the frame's top-left corner (sign 1 to the screen).
template <class Point>
int32_t ConvertWindowPoint(const SPlatformWindow* record, bool native, const SRect& frame, int32_t sign, Point& out,
                           const Point& point) {
    // The platform calls convert in place, so out gets the point first. The template serves whole
    // and real coordinates alike.
    out = point;
    if (native)
        return (sign > 0 ? Legacy::ClientToScreenPoint(record, out) : Legacy::ScreenToClientPoint(record, out)) ? 1 : 0;
    // With the frame's left at 300, client x 10 becomes 310 on the screen, and sign -1 takes 310
    // back to 10. This path cannot fail.
    out.x += sign * frame.left;
    out.y += sign * frame.top;
    return 1;
}

} // namespace

int32_t ZTWindow::ClientToScreen(SPoint& out, const SPoint& point) const {
    return ConvertWindowPoint(m_platform, HasPlatformWindow(), m_frame, 1, out, point);
}

int32_t ZTWindow::ScreenToClient(SPoint& out, const SPoint& point) const {
    return ConvertWindowPoint(m_platform, HasPlatformWindow(), m_frame, -1, out, point);
}

int32_t ZTWindow::ClientToScreen(SPointD& out, const SPointD& point) const {
    return ConvertWindowPoint(m_platform, HasPlatformWindow(), m_frame, 1, out, point);
}

int32_t ZTWindow::ScreenToClient(SPointD& out, const SPointD& point) const {
    return ConvertWindowPoint(m_platform, HasPlatformWindow(), m_frame, -1, out, point);
}

// Converts the top-left corner and carries the size over. The rectangle is written even when the
// conversion fails, so the result must be checked before out is used.
int32_t ZTWindow::ClientToScreen(SRect& out, const SRect& rect) const {
    SPoint origin;
    const int32_t ok = ClientToScreen(origin, SPoint{rect.left, rect.top});
    out = Sized(origin.x, origin.y, Width(rect), Height(rect));
    return ok;
}

int32_t ZTWindow::ScreenToClient(SRect& out, const SRect& rect) const {
    SPoint origin;
    const int32_t ok = ScreenToClient(origin, SPoint{rect.left, rect.top});
    out = Sized(origin.x, origin.y, Width(rect), Height(rect));
    return ok;
}

bool ZTWindow::IsVisible() const { return Legacy::IsVisible(m_platform); }

// With a native window no further scaling is wanted and the factor is 1. Before that, the monitor
// that m_frame falls on decides.
double ZTWindow::GetScaleFactor() const {
    if (HasPlatformWindow()) return 1.0;
    SMonitorInfo monitor;
    GetMonitorRects(monitor, m_frame);
    return monitor.scale;
}

// ---- Sizes and show states ---------------------------------------------------------------------------

void ZTWindow::SetPlatformMinMax() {
    // Repeats both stored limits to the platform. A folded window passes its present height, so
    // the limits hold that height instead of the stored ones.
    const int32_t folded = IsFolded() ? Height(m_frame) : 0;
    HandTrackSize(m_platform, false, m_minimumSize, folded);
    HandTrackSize(m_platform, true, m_maximumSize, folded);
}

// The field keeps the limit of the unfolded window even while folded. The folded height is
// substituted on the way to the platform, which lets SetFolded bring the real limit back.
void ZTWindow::SetMinimumSize(int32_t width, int32_t height) {
    if (m_minimumSize == SSize{width, height}) return;
    m_minimumSize = SSize{width, height};
    HandTrackSize(m_platform, false, m_minimumSize, IsFolded() ? Height(m_frame) : 0);
}

void ZTWindow::SetMaximumSize(int32_t width, int32_t height) {
    if (m_maximumSize == SSize{width, height}) return;
    m_maximumSize = SSize{width, height};
    HandTrackSize(m_platform, true, m_maximumSize, IsFolded() ? Height(m_frame) : 0);
}

// Once a platform record exists the platform's answer counts. Until then m_showState holds the
// state asked for.
bool ZTWindow::IsMaximized() const { return m_platform ? Legacy::IsMaximised(m_platform) : m_showState == 3; }

// A window that folds is not minimised through the platform: Minimize calls SetFolded instead. The
// platform would not know about it, so m_showState answers for such windows.
bool ZTWindow::IsMinimized() const {
    if (!m_platform || (GetOptions() & kWindowOptionFolds)) return m_showState == 2;
    return Legacy::IsMinimised(m_platform);
}

// With a platform record the flag kept by SetFolded counts. Without one, a minimised window with
// the folding option already counts as folded, although its frame still has the full height.
bool ZTWindow::IsFolded() const {
    if (m_platform) return m_folded != 0;
    return m_showState == 2 && (GetOptions() & kWindowOptionFolds);
}

// While the flag is set, OnSystemCommand lets the notification pass without its refusal checks, so
// the program can minimise or restore a window that the user currently may not. The local object
// clears the flag even if the command throws.
void ZTWindow::RunSystemCommand(void (*command)(SPlatformWindow*)) {
    m_inSystemCommand = 1;
    struct Clear {
        int32_t& flag;
        ~Clear() { flag = 0; }
    } clear{m_inSystemCommand};
    command(m_platform);
}

void ZTWindow::Minimize() {
    m_showState = 2;
    if (m_platform) {
        if (GetOptions() & kWindowOptionFolds) SetFolded(true);
        else RunSystemCommand(&Legacy::Minimise);
    } else if ((GetOptions() & kWindowOptionFolds) && !m_folded) {
        // Without a platform record the show state alone makes IsFolded true, and GetRestoreFrame
        // then builds its result from m_unfoldedHeight. The height therefore has to be noted here.
        m_unfoldedHeight = Height(m_frame);
    }
}

void ZTWindow::Maximize() {
    m_showState = 3;
    if (m_platform) RunSystemCommand(&Legacy::Maximise);
}

// Setting m_showState first does not disturb the test below it, since with a platform record
// IsFolded reads m_folded. A folded window is unfolded and no platform command is run.
void ZTWindow::Restore() {
    m_showState = 1;
    if (IsFolded() && m_platform) SetFolded(false);
    else if (m_platform) RunSystemCommand(&Legacy::Restore);
}

// Adds up what remains visible when folded: the title bar and the borders at index 1 and 3, as far
// as they exist. With borders of 4 and a title bar of 24 that is 32.
int32_t ZTWindow::FoldedHeight() const {
    int32_t height = 0;
    if (m_borders[1]) height += m_borderHeight;
    if (m_titleBar) height += m_titleBarHeight;
    if (m_borders[3]) height += m_borderHeight;
    return height;
}

void ZTWindow::SetFolded(bool folded) {
    if ((m_folded != 0) == folded) return;
    // The flag changes before any resizing, so code that runs during SetFrame already sees the new
    // state. Without a platform record nothing else happens.
    m_folded = folded ? 1 : 0;
    if (!m_platform) return;
    if (folded) {
        // The full height must be saved before SetFrame shrinks the window, because unfolding
        // takes it from here.
        m_unfoldedHeight = Height(m_frame);
        const int32_t height = FoldedHeight();
        // The order matters: the minimum drops first, since the old one could stop the window from
        // shrinking, and the maximum closes in after the frame is small.
        HandTrackSize(m_platform, false, m_minimumSize, height);
        SetFrame(Sized(m_frame.left, m_frame.top, Width(m_frame), height));
        HandTrackSize(m_platform, true, m_maximumSize, height);
        LayoutFrame();
    } else {
        // The reverse of folding: the maximum opens up first so that the window can grow, and the
        // stored minimum returns once it has.
        HandTrackSize(m_platform, true, m_maximumSize, 0);
        SetFrame(Sized(m_frame.left, m_frame.top, Width(m_frame), m_unfoldedHeight));
        HandTrackSize(m_platform, false, m_minimumSize, 0);
    }
}

void ZTWindow::GetRestoreFrame(SRect& out) const {
    // A folded window restores at its present position and width, so moving or widening it while
    // folded is kept. The height alone comes from the saved value.
    if (IsFolded()) {
        out = Sized(m_frame.left, m_frame.top, Width(m_frame), m_unfoldedHeight);
    } else if (HasPlatformWindow() && (IsMaximized() || IsMinimized())) {
        out = Legacy::GetPlacement(m_platform);
    } else {
        out = m_frame;
    }
}

void ZTWindow::SetRestoreFrame(const SRect& frame) {
    // The counterpart of GetRestoreFrame, case by case. For a folded window just the height is
    // taken over; the position and width of the argument are ignored.
    if (IsFolded()) m_unfoldedHeight = Height(frame);
    else if (HasPlatformWindow() && (IsMaximized() || IsMinimized())) Legacy::SetPlacement(m_platform, frame);
    else SetFrame(frame);
}

// ---- Placement and relations -------------------------------------------------------------------------

void ZTWindow::GetPlacementArea(SMonitorInfo& out, const std::shared_ptr<ZTWindow>& window,
                                const std::shared_ptr<ZTWindow>& mainWindow) {
    // The main window itself, and any window while there is no main window, goes by the primary
    // monitor. Others go by the monitor the main window is on.
    if ((window && window->GetKind() == kWindowKindMain) || !mainWindow) GetPrimaryMonitorRects(out);
    else GetWindowMonitorRects(out, mainWindow);
}

namespace {

// The divisor says how the free height is split. With a work area 1040 high and a window 400 high,
// 2 puts the window 320 below the top and 3 puts it 213 below.
void PlaceOnWorkArea(ZTWindow& window, int32_t verticalDivisor) {
    SMonitorInfo area;
    ZTWindow::GetPlacementArea(area, window.GetShared(), ZTWindowRegistry::GetMainWindow());
    const SRect frame = window.GetFrame();
    const SRect& work = area.workArea;
    const int32_t left = work.left + (Width(work) - Width(frame)) / 2;
    const int32_t top = work.top + (Height(work) - Height(frame)) / verticalDivisor;
    SRect placed = Sized(left, top, Width(frame), Height(frame));
    // A window larger than the work area gets a negative offset from the division, so the position
    // is corrected afterwards.
    SRect::KeepInsideHorizontally(placed, placed, area);
    SRect::KeepInsideVertically(placed, placed, area);
    window.SetFrame(placed);
}

} // namespace

void ZTWindow::CenterOnMonitor() { PlaceOnWorkArea(*this, 2); }
void ZTWindow::PlaceInUpperThird() { PlaceOnWorkArea(*this, 3); }

void ZTWindow::PlaceOnMainWindow() {
    const std::shared_ptr<ZTWindow> main = ZTWindowRegistry::GetMainWindow();
    // A main window that is hidden, minimised or this very window gives no useful place to aim
    // for, so the window goes where it would without one.
    if (!main || main.get() == this || !main->IsVisible() || main->IsMinimized()) return PlaceInUpperThird();
    SMonitorInfo area;
    GetWindowMonitorRects(area, main);
    const SRect owner = main->GetFrame();
    // Horizontally a window wider than the owner sticks out on both sides: 1000 over 800 starts
    // 100 to the left. Vertically the difference is cut at 0, so a taller window starts at the
    // owner's top. With 900 over 300 it starts 200 below.
    SRect placed = Sized(owner.left + (Width(owner) - Width(m_frame)) / 2,
                         owner.top + std::max(0, Height(owner) - Height(m_frame)) / 3, Width(m_frame), Height(m_frame));
    // The area is that of the main window's monitor, even if this window was on another one
    // before.
    SRect::KeepInsideHorizontally(placed, placed, area);
    SRect::KeepInsideVertically(placed, placed, area);
    SetFrame(placed);
}

void ZTWindow::KeepOnMonitor() {
    SMonitorInfo area;
    GetMonitorRects(area, m_frame);
    SRect placed = m_frame;
    SRect::KeepInsideHorizontally(placed, placed, area);
    SRect::KeepInsideVertically(placed, placed, area);
    SetFrame(placed);
}

void ZTWindow::GetModalRoot(std::shared_ptr<ZTWindow>& out, const std::shared_ptr<ZTWindow>& window) {
    // out is cleared first, so each early return means that there is no modal root.
    out.reset();
    ZTWindowRegistry* registry = ZTWindowRegistry::Get();
    if (!registry || registry->GetModalDialogs().empty()) return;
    // Starts at the front entry of the dialog list and follows the child links to the end of the
    // chain.
    SPlatformWindow* end = registry->GetModalDialogs().front();
    while (Legacy::GetChildOf(end)) end = Legacy::GetChildOf(end);
    // A chain whose last window has a lower level than the given window is not reported for it. A
    // null window skips this test.
    if (window && Legacy::GetLevelOf(end) < window->GetLevel()) return;
    out = FromPlatformWindow(end);
}

std::shared_ptr<ZTWindow> ZTWindow::GetOwner() const { return FromPlatformWindow(Legacy::GetParentOf(m_platform)); }

// Climbs to the topmost parent. The walk begins at the parent and not at this window, unlike
// IsOwnedBy.
std::shared_ptr<ZTWindow> ZTWindow::GetRootOwner() const {
    SPlatformWindow* record = Legacy::GetParentOf(m_platform);
    while (record && Legacy::GetParentOf(record)) record = Legacy::GetParentOf(record);
    return FromPlatformWindow(record);
}

std::shared_ptr<ZTWindow> ZTWindow::GetAttachedWindow() const { return FromPlatformWindow(Legacy::GetChildOf(m_platform)); }

// Follows the child links to the end, where GetAttachedWindow stops at the first.
std::shared_ptr<ZTWindow> ZTWindow::GetLastAttachedWindow() const {
    SPlatformWindow* record = Legacy::GetChildOf(m_platform);
    while (record && Legacy::GetChildOf(record)) record = Legacy::GetChildOf(record);
    return FromPlatformWindow(record);
}

int32_t ZTWindow::IsOwnedBy(const ZTWindow* window) const {
    if (!window || !window->m_platform) return 0;
    // The walk begins with this window's own record, so a window counts as owned by itself.
    for (SPlatformWindow* record = m_platform; record; record = Legacy::GetParentOf(record))
        if (record == window->m_platform) return 1;
    return 0;
}

std::shared_ptr<ZTWindow> ZTWindow::AtScreenPoint(const SPoint& screenPoint) {
    return FromPlatformWindow(Legacy::WindowFromScreenPoint(POINT{screenPoint.x, screenPoint.y}));
}

// ---- Snapping and the move and size notification -----------------------------------------------------

int32_t ZTWindow::SnapRect(SRect& rect, const ZTWindow* window, int32_t edgeType, bool snapEdges) {
    ZTWindowRegistry* registry = ZTWindowRegistry::Get();
    // A move (type 1) goes on without edge snapping, because the title bar check below still
    // applies to it. A resize without snapping has nothing to do.
    if (!registry || (edgeType != 1 && !snapEdges)) return 0;
    const SRect given = rect;
    if (snapEdges) {
        std::vector<SSnapTarget> targets;
        for (const auto& other : registry->GetAllWindows())
            if (other && other.get() != window && other->IsVisible()) targets.push_back({other->GetFrame(), 0});
        std::vector<SMonitorInfo> monitors;
        GetAllMonitorRects(monitors);
        for (const auto& monitor : monitors) targets.push_back({monitor.workArea, 1});
        // The horizontal pass runs twice because the vertical one can change which targets
        // overlap. Take type 8, a rectangle with left 103 and bottom 495, and a target with left
        // 100 and top 500. At first the vertical spans miss each other. Then the bottom snaps to
        // 500, the spans touch, and the second pass takes the left edge to 100.
        SnapAxis(rect, targets, edgeType, true);
        SnapAxis(rect, targets, edgeType, false);
        SnapAxis(rect, targets, edgeType, true);
    }
    // Types 1 to 4 are the ones that can move the top edge, and with it the title bar, off the
    // monitor.
    if (window && window->m_titleBar && edgeType >= 1 && edgeType <= 4) {
        SRect bar = window->m_titleBar->GetFrame();
        // The title bar's frame is relative to the window, so it is moved to the proposed
        // position. The monitor is then chosen by the bar and not by the whole window.
        bar.Offset(rect.left, rect.top);
        SMonitorInfo monitor;
        GetMonitorRects(monitor, bar);
        SRect kept;
        SRect::KeepInsideVertically(kept, bar, monitor);
        // A bar at top -10 that comes back at 0 gives a shift of 10. A move shifts the whole
        // rectangle; a resize moves the top edge and leaves the bottom where it is.
        const int32_t shift = kept.top - bar.top;
        if (edgeType == 1) rect.Offset(0, shift);
        else rect.top += shift;
    }
    // Compares with the rectangle as given, so 1 means that the caller has something to write
    // back.
    return rect == given ? 0 : 1;
}

int ZTWindow::OnMoveSize(SPlatformNotification* n) {
    int32_t code = 0;
    if (!Legacy::GetNotificationValue1(n, &code)) return 0;
    const auto self = GetShared();
    // Any move or size notification of an ordinary window closes the rise windows. Rise windows
    // themselves, popups and hit-transparent windows are left out, so that their own placement
    // does not close them.
    if (RiseWindowsListed() && !IsRiseWindow(self) && GetKind() != kWindowKindPopup && !m_hitTransparent)
        CloseRiseWindows();
    // Codes 1 and 3 come while the user is still moving or resizing, so the proposed rectangle can
    // be changed. Modifier bit 4 turns the adjustment off.
    if ((code == 1 || code == 3) && (GetOptions() & kWindowOptionMovesItself) && !(GetModifierKeys() & 4)) {
        SRect proposed;
        if (Legacy::GetMoveRect(n, &proposed)) {
            int32_t edge = 0;
            if (code == 3) Legacy::GetSizingEdge(n, &edge);
            // A move keeps the title bar in reach without snapping to edges. Sizing edges are
            // numbered one lower than SnapRect's types, where 1 stands for a move: edge 4 becomes
            // type 5, the left edge.
            const bool changed = code == 1 ? SnapRect(proposed, this, 1, false) : SnapRect(proposed, this, edge + 1, true);
            if (changed) Legacy::SetMoveRect(n, proposed);
        }
    }
    // Codes 2 and 4 come after the change, so the stored frame is brought in line with the
    // platform before anything below uses it.
    if (code == 2 || code == 4) m_frame = Legacy::GetFrame(m_platform);
    if (code == 4) {
        int32_t width = 0, height = 0, sizeKind = 1;
        Legacy::GetSize(n, &width, &height);
        Legacy::GetNotificationValue2(n, &sizeKind);
        const int32_t mode = sizeKind == 2 ? 2 : sizeKind == 3 ? 3 : 1;
        const bool isMain = GetKind() == kWindowKindMain;
        const int32_t before = m_frameMode;
        bool resized = false;
        // A minimised main window gets frame mode 1 and its frame view keeps its size, so the
        // content is not laid out for a minimised size. Other windows take the reported mode and
        // size.
        if (isMain && mode == 2) {
            m_frameMode = 1;
        } else {
            m_frameMode = mode;
            if (m_frameView) {
                if (isMain) m_frameView->Invalidate();
                const SRect size{0, 0, width, height};
                resized = m_frameView->GetFrame() != size;
                m_frameView->SetFrame(size);
            }
        }
        // The borders do not follow a size change by themselves.
        if (m_frameMode != before || resized) LayoutFrame();
    }
    // A window that was moved on its own remembers its distance from the owner. Moves made by the
    // owner's code below are excluded through m_followingOwner, or each of them would overwrite
    // the offset.
    if (code == 2 && (GetOptions() & kWindowOptionAttached) && !m_followingOwner) {
        if (auto owner = GetOwner()) {
            m_ownerOffset = SPoint{m_frame.left - owner->m_frame.left, m_frame.top - owner->m_frame.top};
        }
    }
    if (code == 1 || code == 2) {
        auto attached = GetAttachedWindow();
        if (attached && (attached->GetOptions() & kWindowOptionAttached)) {
            SPoint origin{m_frame.left, m_frame.top};
            SRect proposed;
            // During a move m_frame still holds the old place, so the proposed one is used, read
            // after the snapping step may have changed it. With an offset of (300, 20) and an
            // owner going to (150, 100), the attached window goes to (450, 120).
            if (code == 1 && Legacy::GetMoveRect(n, &proposed)) origin = SPoint{proposed.left, proposed.top};
            const SRect& frame = attached->m_frame;
            attached->m_followingOwner = 1;
            attached->SetFrame(Sized(origin.x + attached->m_ownerOffset.x, origin.y + attached->m_ownerOffset.y,
                                     Width(frame), Height(frame)));
            attached->m_followingOwner = 0;
        }
    }
    // Sent last, so that handlers find the frame, the layout and the attached window up to date.
    // Codes 1 and 3 are proposals and send no event.
    uint32_t kind = 0;
    if (code == 2 || code == 4) kind = WindowFrameChangedEvent;
    else if (code == 5) kind = WindowSizeMoveBeganEvent;
    else if (code == 6) kind = WindowSizeMoveEndedEvent;
    if (kind) {
        ZTEvent event(kind);
        SendEvent(event);
    }
    return 1;
}

} // namespace Zantor
