/*
 * Runs the 3D book as a small state machine driven by timer, mouse and draw events. A command or a
 * click on a page area starts an animation only while the kind is idle; each timer tick then moves
 * the progress towards 1, and the end of the animation notifies listeners and refreshes the
 * cursor. Drawing supplies the graphics context that ticks and hit tests reuse, and its measured
 * time sets the size of the next step. Setting a book or starting the timer only clears the
 * initialised flag, and the next draw does the set-up.
 */
#include "bookview/ZTBookViewerBook3DView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerPageImages.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/gl/ZTOpenGLGraphicContext.h"
#include "framework/gl/ZTOpenGLSharedResource.h"
#include "framework/graphics/context/ZTHighGraphicContext.h"

namespace Zantor {

ZTIdentifier BookViewerPageChangedNotification;
ZTIdentifier BookViewerTurnCursorKey;
ZTIdentifier BookViewerTurnBackCursorKey;

namespace {

ZTIdentifier AnimationTimerId;

constexpr double kWheelDeadZone = 1e-8;
constexpr float kWheelNearer = 0.9f;
constexpr float kWheelFarther = 1.1f;
constexpr uint32_t kWheelBit = 4;

// Without the cursor table or the package the view keeps the pointer it has.
void RegisterCursor(const ZTIdentifier& key, uint32_t id) {
    try {
        std::shared_ptr<ZTCursor> cursor;
        GetResourceCursor(cursor, id, GetBookViewerResourceID());
        if (cursor) SetFrameworkCursor(key.Get(), cursor);
    } catch (const ZTException&) {
    }
}

std::shared_ptr<ZTCursor> SharedCursor(const ZTIdentifier& key) {
    try {
        return GetFrameworkCursor(key.Get());
    } catch (const ZTException&) {
        return {};
    }
}

} // namespace

// CompleteCreation takes the shared pointer, which does not exist yet while the constructor runs,
// so the two steps cannot be merged into the constructor.
std::shared_ptr<ZTBookViewerBook3DView> ZTBookViewerBook3DView::Create() {
    auto view = std::make_shared<ZTBookViewerBook3DView>();
    ZTView::CompleteCreation(view);
    return view;
}

ZTBookViewerBook3DView::ZTBookViewerBook3DView() {
    SetMouseAcceptance(GetMouseAcceptance() | kWheelBit);
    RegisterCursor(BookViewerTurnCursorKey, kBookViewerTurnCursor);
    RegisterCursor(BookViewerTurnBackCursorKey, kBookViewerTurnBackCursor);
}

ZTBookViewerBook3DView::~ZTBookViewerBook3DView() { m_context.reset(); }

// Makes no textures here: clearing the flag leaves that to the next Draw, which has a context
// current.
void ZTBookViewerBook3DView::SetBook(const std::shared_ptr<ZTBookViewerBook>& book) {
    m_book = book;
    m_model.SetBook(book);
    m_initialised = 0;
}

void ZTBookViewerBook3DView::StartAnimationTimer() {
    // HandleEvent follows frame changes only while the board kind is 2.
    SetBoardKind(2);
    m_initialised = 0;
    SetTimer(AnimationTimerId.Get(), ZTTimeSecond(int64_t(kTimerInterval)));
}

void ZTBookViewerBook3DView::StopAnimationTimer() { KillTimer(AnimationTimerId.Get()); }

void ZTBookViewerBook3DView::ReconfigureModel() { m_model.Configure(false); }

// Uses the context kept from the latest Draw, which is null before the first one. A high graphic
// context is a wrapper, so its inner context is the one made current.
void ZTBookViewerBook3DView::MakeContextCurrent() {
    std::shared_ptr<ZTGraphicContext> context = m_context;
    if (auto high = std::dynamic_pointer_cast<ZTHighGraphicContext>(context)) context = high->GetInner();
    ZTOpenGLGraphicContext::MakeCurrentIfOpenGL(context);
}

int32_t ZTBookViewerBook3DView::FirstInnerSpread() const {
    int32_t next = 0;
    if (m_book && m_book->GetNextSpread(next, 0)) return next;
    return 1;
}

// The spread before the last page index, or count - 3 if the book reports none. For 10 pages it
// asks for the spread before 9 and falls back to 7. Without a book the result is -3, below any
// first spread.
int32_t ZTBookViewerBook3DView::LastInnerSpread() const {
    const int32_t count = m_book ? m_book->GetPageCount() : 0;
    int32_t previous = count - 1;
    if (m_book && m_book->GetPreviousSpread(previous, count - 1)) return previous;
    return count - 3;
}

// The finish call comes first because it turns the cursor refresh on and clears the pause; the
// refresh is switched off at the end so that hovering does not hit-test a moving page.
void ZTBookViewerBook3DView::StartAnimation(int32_t viewKind, int32_t modelKind) {
    FinishAnimation(m_animationKind);
    m_lastDrawingTime = 0;
    m_animationKind = viewKind;
    MakeContextCurrent();
    m_model.StartAnimation(modelKind);
    m_progress = 0;
    m_cursorRefresh = 0;
}

// For the idle kind this only lifts the pause and refreshes the cursor. Opening or closing also
// reconfigures the model before listeners are told.
void ZTBookViewerBook3DView::FinishAnimation(int32_t kind) {
    m_paused = 0;
    if (kind == kOpenClose) {
        MakeContextCurrent();
        m_model.FinishAnimation();
        m_model.Configure(true);
        Notify(BookViewerPageChangedNotification.Get());
    } else if (kind == kTurnForward || kind == kTurnBackward || kind == kJump) {
        MakeContextCurrent();
        m_model.FinishAnimation();
        Notify(BookViewerPageChangedNotification.Get());
    }
    m_cursorRefresh = 1;
    UpdateCursor();
}

// While paused, the command just resumes. An open book turns until the last inner spread and
// closes from there: with 7 as the last, 5 turns and 7 closes. A closed book is set to its first
// inner spread before it opens.
void ZTBookViewerBook3DView::TurnForward() {
    if (m_paused) {
        m_paused = 0;
        return;
    }
    if (m_animationKind != kIdle) return;
    if (m_model.GetOpenState() != 0) {
        if (m_model.GetCurrentSpread() < LastInnerSpread())
            StartTurnForward();
        else
            StartOpenClose();
        return;
    }
    m_model.SetCurrentSpread(FirstInnerSpread());
    m_model.ShowCurrentSpread();
    StartOpenClose();
}

// The mirror of TurnForward: an open book closes from the first inner spread, and a closed one
// opens at the last.
void ZTBookViewerBook3DView::TurnBackward() {
    if (m_paused) {
        m_paused = 0;
        return;
    }
    if (m_animationKind != kIdle) return;
    if (m_model.GetOpenState() != 0) {
        if (FirstInnerSpread() < m_model.GetCurrentSpread())
            StartTurnBackward();
        else
            StartOpenClose();
        return;
    }
    m_model.SetCurrentSpread(LastInnerSpread());
    m_model.ShowCurrentSpread();
    StartOpenClose();
}

void ZTBookViewerBook3DView::GoToPage(int32_t number) {
    if (m_paused) {
        m_paused = 0;
        return;
    }
    if (m_animationKind != kIdle) return;
    // Rounds up to an odd number and steps back by 2, so pages 6 and 7 both lead to spread 5.
    // Pages 0 and 1 give 0.
    const int32_t m = number % 2 != 0 ? number : number + 1;
    const int32_t e = std::max(0, m - 2);
    const int32_t first = FirstInnerSpread(), last = LastInnerSpread();
    const bool open = m_model.GetOpenState() != 0;
    // A target outside the inner spreads closes an open book at the nearer end; a closed book
    // stays as it is.
    if (e < first || e > last) {
        if (!open) return;
        m_model.SetCurrentSpread(e < first ? first : last);
        StartOpenClose();
        return;
    }
    if (open) {
        if (e == m_model.GetCurrentSpread()) return;
        m_model.SetTargetSpread(e);
        StartJump();
        return;
    }
    m_model.SetCurrentSpread(e);
    m_model.ShowCurrentSpread();
    StartOpenClose();
}

void ZTBookViewerBook3DView::OpenOrClose() {
    if (m_animationKind == kIdle) StartOpenClose();
}

uint32_t ZTBookViewerBook3DView::HandleEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == FrameChangedEvent.Get()) {
        if (GetBoardKind() == 2) {
            m_model.Configure(false);
            const SRect b = GetBounds();
            m_model.SetViewport(b.left, b.top, b.right, b.bottom);
        }
    } else if (kind == TimerEvent.Get()) {
        // A paused view is still redrawn, but without Tick neither the progress nor the pending
        // textures advance.
        if (m_paused) {
            Invalidate();
            return 0;
        }
        Tick();
        Invalidate();
    }
    return ZTView::HandleEvent(event);
}

void ZTBookViewerBook3DView::Tick() {
    // One texture per tick spreads the work for new pages over several ticks. Making it needs the
    // context current, as this runs outside Draw.
    if (!m_model.GetTextureBank().AllTexturesReady()) {
        MakeContextCurrent();
        m_model.GetTextureBank().MakeOnePendingTexture();
    }
    // A page turned to before its texture was made shows it once the bank has it.
    m_model.FillEmptySlots();
    // With a drawing time of 0 the factor is 33 / 17, about 1.94, and a turn takes 26 ticks. With
    // 18 it is 51 / 17 = 3, the step is 0.06 and a turn takes 17 ticks, so slow frames mean fewer,
    // larger steps.
    m_stepFactor = std::max(1.0, (double(kTimerInterval) + m_lastDrawingTime) / kStepDivisor);
    if (m_animationKind == kIdle) return;
    m_progress += m_stepFactor * (m_animationKind == kOpenClose ? kOpenStep : kTurnStep);
    m_progress = std::clamp(m_progress, 0.0, 1.0);
    m_model.Animate(float(m_progress));
    if (m_progress >= 1) {
        // The kind is set to idle before finishing, so listeners notified there already see an
        // idle view.
        const int32_t kind = m_animationKind;
        m_animationKind = kIdle;
        FinishAnimation(kind);
    }
}

uint32_t ZTBookViewerBook3DView::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    try {
        ZTOpenGLSharedResource::GetSharedGraphicContext().MakeCurrent();
    } catch (const ZTException&) {
    }
    // Kept for the ticks and hit tests between draws. It is made current after the shared context,
    // so the model draws into this one.
    m_context = draw.GetGraphicContext();
    MakeContextCurrent();
    if (!m_initialised) {
        m_model.InitTextures();
        const SRect b = GetBounds();
        m_model.SetViewport(b.left, b.top, b.right, b.bottom);
        m_model.Configure(true);
        // An animation still under way when the set-up is repeated is ended here, with its
        // notification, instead of running on over the fresh model.
        const int32_t kind = m_animationKind;
        m_animationKind = kIdle;
        FinishAnimation(kind);
        m_initialised = 1;
    }
    m_lastDrawingTime = m_model.DrawFrame(GetScaleFactor());
    return 1;
}

uint32_t ZTBookViewerBook3DView::HandleMouse(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const ZTMouseEventParameter mouse(event);
    const SPoint p = mouse.GetPoint();
    // Stored for every mouse event, so that UpdateCursor can test the right spot when an animation
    // ends without the mouse moving.
    m_pointerX = p.x;
    m_pointerY = p.y;
    if (kind == LeftButtonDoubleClickEvent.Get()) {
        OpenOrClose();
    } else if (kind == RightButtonDownEvent.Get()) {
        m_paused = m_paused ? 0 : 1;
    } else if (kind == LeftButtonDownEvent.Get()) {
        m_pressed = 1;
        m_dragging = 0;
        SetMouseCapture();
        m_pressX = m_lastX = p.x;
        m_pressY = m_lastY = p.y;
        // Stays 0 while an animation runs, so such a press can orbit the book but not turn a page.
        m_pressHit = 0;
        if (m_animationKind == kIdle) {
            MakeContextCurrent();
            m_pressHit = m_model.HitTest(float(p.x), float(p.y));
        }
    } else if (kind == MouseMovedEvent.Get()) {
        if (!m_pressed) {
            if (m_cursorRefresh) UpdateCursor();
            return 1;
        }
        bool first = false;
        if (!m_dragging) {
            // On a page area the press may still be a click: 10 pixels of movement keep it one, 11
            // make it a drag. Anywhere else the first move starts the drag.
            if (m_pressHit == 2 || m_pressHit == 3) {
                if (std::abs(p.x - m_pressX) > kDragThreshold || std::abs(p.y - m_pressY) > kDragThreshold) {
                    m_dragging = 1;
                    first = true;
                    if (m_cursorRefresh) ShowDefaultCursor();
                }
            } else {
                m_dragging = 1;
                first = true;
            }
        }
        // Orbits by the movement since the last event, not since the press. Pressed at 100 on a
        // page area and moved to 106, then 111, the first orbit gets 5, so the book does not jump
        // by the threshold.
        if (m_dragging) m_model.Orbit(float(p.x - m_lastX), float(p.y - m_lastY), first);
        m_lastX = p.x;
        m_lastY = p.y;
    } else if (kind == LeftButtonUpEvent.Get()) {
        if (!m_pressed) return 1;
        m_pressed = 0;
        ReleaseMouseCapture();
        if (m_animationKind != kIdle) return 1;
        if (m_dragging) {
            m_dragging = 0;
            return 1;
        }
        // The reading direction decides what an area does: with bind 1, or no book, area 2 goes
        // forward and area 3 back; otherwise the two swap.
        const bool rightToLeft = !m_book || m_book->GetBind() == 1;
        if (m_pressHit == 2) rightToLeft ? TurnForward() : TurnBackward();
        else if (m_pressHit == 3) rightToLeft ? TurnBackward() : TurnForward();
    } else if (kind == MouseWheelEvent.Get()) {
        const double delta = mouse.GetVerticalWheelDelta();
        // Only the sign of the delta counts, not its size.
        if (std::fabs(delta) > kWheelDeadZone) m_model.Zoom(delta > 0 ? kWheelNearer : kWheelFarther);
    } else if (kind == MouseCaptureLostEvent.Get()) {
        // A press the view never sees end is over.
        m_pressed = 0;
        m_dragging = 0;
    } else {
        return ZTView::HandleMouse(event);
    }
    return 1;
}

void ZTBookViewerBook3DView::SetCursorIfChanged(const std::shared_ptr<ZTCursor>& cursor) {
    // Hovering asks for the cursor on each move, so an unchanged one is not set again.
    if (cursor != GetOwnCursor()) SetCursor(cursor);
}

void ZTBookViewerBook3DView::UpdateCursor() {
    MakeContextCurrent();
    // The same codes as for a press, so the cursor shows the area a click would act on.
    const int32_t h = m_model.HitTest(float(m_pointerX), float(m_pointerY));
    if (h == 2) SetCursorIfChanged(SharedCursor(BookViewerTurnCursorKey));
    else if (h == 3) SetCursorIfChanged(SharedCursor(BookViewerTurnBackCursorKey));
    else ShowDefaultCursor();
}

void ZTBookViewerBook3DView::ShowDefaultCursor() { SetCursorIfChanged(SharedCursor(CursorKey1)); }

} // namespace Zantor
