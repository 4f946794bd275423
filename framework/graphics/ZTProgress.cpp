/*
 * Decides from elapsed time how much feedback a long operation shows, and gathers requests to
 * cancel or stop it. Operations call the free functions, which store a changed value in the
 * progress object and then call Update. Update moves the state from idle to wait cursor to window
 * as the mode allows, and at most once per refresh gate sends changed values to the window, drains
 * messages and polls for cancellation. The platform is reached through one set of hooks shared by
 * the whole process.
 */
#include "framework/graphics/ZTProgress.h"

#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/foundation/ZTClock.h"

namespace Zantor {

namespace {

SProgressHooks g_hooks;

// The three limits are in milliseconds and must be exceeded, not just reached.
constexpr int64_t kCursorDelay = 1000;
constexpr int64_t kWindowDelay = 3000;
constexpr int64_t kRefreshGate = 50;
// The drain hook's answer when the operation may go on; above it a quit, a failure or a close from
// outside came while the queue was drained.
constexpr int kQueueEmpty = 1;

void BeginWait() {
    if (g_hooks.beginWaitCursor) g_hooks.beginWaitCursor();
}

void EndWait() {
    if (g_hooks.endWaitCursor) g_hooks.endWaitCursor();
}

} // namespace

void SetProgressHooks(const SProgressHooks& hooks) { g_hooks = hooks; }

const SProgressHooks& GetProgressHooks() { return g_hooks; }

std::shared_ptr<ZTProgress> ZTProgress::Create(int32_t mode, bool cancellable) {
    return std::make_shared<ZTProgress>(mode, cancellable);
}

ZTProgress::ZTProgress(int32_t mode, bool cancellable)
    : m_mode(mode), m_cancellable(cancellable ? 1 : 0), m_startTime(GetMonotonicMilliseconds()) {
    if (m_mode == 3) SetState(kBusy);
}

ZTProgress::~ZTProgress() {
    // A destructor that lets an exception out ends the process, so a failure while leaving the
    // state is dropped here.
    try {
        LeaveState();
    } catch (...) {
    }
    m_state = kEnded;
}

void ZTProgress::LeaveState() {
    if (m_state == kBusy) EndWait();
    if (m_state == kWindow && m_window != 0) {
        // The id is cleared before the close, so the object keeps no id of a closed window even if
        // Close throws.
        const int32_t id = m_window;
        m_window = 0;
        ZTProgressWindow::Close(id);
    }
}

void ZTProgress::SetState(int32_t state) {
    // Entering the same state again does nothing, which keeps the calls that begin and end the
    // wait cursor in pairs.
    if (state == m_state) return;
    LeaveState();
    m_state = state;
    switch (state) {
    case kIdle: m_startTime = GetMonotonicMilliseconds(); break;
    case kBusy: BeginWait(); break;
    // Values set before the window existed were stored without a dirty flag, so all of them are
    // sent now and the flags start clean.
    case kWindow:
        m_window = ZTProgressWindow::Open(m_cancellable != 0);
        ZTProgressWindow::SetBusy(m_window, m_kind != 0);
        ZTProgressWindow::SetTotal(m_window, m_total);
        ZTProgressWindow::SetPosition(m_window, m_position);
        ZTProgressWindow::SetMessage(m_window, m_message);
        m_kindDirty = m_totalDirty = m_positionDirty = m_messageDirty = 0;
        break;
    default: break;
    }
}

void ZTProgress::Update() {
    const int64_t now = GetMonotonicMilliseconds();
    // Both delays count from the same start, as entering the busy state does not reset it. If the
    // first call comes after 3500 ms in mode 1, both steps happen in that call.
    if (m_state == kIdle && (m_mode == 1 || m_mode == 2) && now - m_startTime > kCursorDelay) SetState(kBusy);
    if (m_state == kBusy && m_mode == 1 && now - m_startTime > kWindowDelay) SetState(kWindow);
    // Values held back by the gate keep their dirty flags and go out with the first Update after
    // it.
    if (now - m_lastRefresh <= kRefreshGate) return;
    if (m_state == kWindow) {
        if (m_kindDirty) ZTProgressWindow::SetBusy(m_window, m_kind != 0);
        if (m_totalDirty) ZTProgressWindow::SetTotal(m_window, m_total);
        if (m_positionDirty) ZTProgressWindow::SetPosition(m_window, m_position);
        if (m_messageDirty) ZTProgressWindow::SetMessage(m_window, m_message);
        m_kindDirty = m_totalDirty = m_positionDirty = m_messageDirty = 0;
        // The window redraws and its cancel button works while the operation runs on the UI thread.
        if (g_hooks.drainMessages && g_hooks.drainMessages() > kQueueEmpty) m_stopRequested = 1;
    }
    // Polled after the messages are drained, so a click handled there counts in the same refresh.
    // The request is latched and is not taken back.
    if (m_cancellable && !m_cancelRequested && PollCancel()) m_cancelRequested = 1;
    m_lastRefresh = now;
}

bool ZTProgress::PollCancel() {
    if (m_state == kWindow && m_window != 0) return ZTProgressWindow::IsCancelled(m_window);
    return g_hooks.isEscapeDown && g_hooks.isEscapeDown();
}

void ProgressUpdate(std::shared_ptr<ZTProgress> progress) {
    if (progress) progress->Update();
}

void ProgressSetRange(std::shared_ptr<ZTProgress> progress, int64_t total) {
    if (!progress || progress->m_total == total) return;
    progress->m_total = total;
    // In other states no flag is needed, because opening the window sends every value.
    if (progress->m_state == ZTProgress::kWindow) progress->m_totalDirty = 1;
    progress->Update();
}

void ProgressSetPosition(std::shared_ptr<ZTProgress> progress, int64_t position) {
    if (!progress || progress->m_position == position) return;
    progress->m_position = position;
    if (progress->m_state == ZTProgress::kWindow) progress->m_positionDirty = 1;
    progress->Update();
}

void ProgressSetMessage(std::shared_ptr<ZTProgress> progress, const ZTString& text) {
    if (!progress || ZTString::IsEqual(progress->m_message, text)) return;
    progress->m_message = text;
    if (progress->m_state == ZTProgress::kWindow) progress->m_messageDirty = 1;
    progress->Update();
}

void ProgressSetCancellable(std::shared_ptr<ZTProgress> progress, bool cancellable) {
    if (!progress || (progress->m_cancellable != 0) == cancellable) return;
    progress->m_cancellable = cancellable ? 1 : 0;
    if (progress->m_state == ZTProgress::kWindow) ZTProgressWindow::SetCancellable(progress->m_window, cancellable);
    progress->Update();
}

void ProgressSetKind(std::shared_ptr<ZTProgress> progress, int32_t kind) {
    if (!progress || (progress->m_kind != 0) == (kind != 0)) return;
    progress->m_kind = kind;
    if (progress->m_state == ZTProgress::kWindow) progress->m_kindDirty = 1;
    progress->Update();
}

int64_t ProgressGetRange(std::shared_ptr<ZTProgress> progress) { return progress ? progress->GetTotal() : 0; }

int64_t ProgressGetPosition(std::shared_ptr<ZTProgress> progress) { return progress ? progress->GetPosition() : 0; }

bool ProgressIsCancelled(std::shared_ptr<ZTProgress> progress) {
    return progress && progress->IsCancellable() && (progress->IsCancelRequested() || progress->IsStopRequested());
}

bool ProgressIsStopRequested(std::shared_ptr<ZTProgress> progress) { return progress && progress->IsStopRequested(); }

boost::signals2::connection ConnectProgressWindowEvent(uint32_t kind, const ZTEventSlot& handler) {
    boost::signals2::connection c;
    ZTProgressWindow::ConnectEvents(c, kind, handler);
    return c;
}

} // namespace Zantor
