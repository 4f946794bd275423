#pragma once
// The progress object handed to long operations as a shared pointer that may be empty. It decides by
// elapsed time how much the user sees: nothing for short operations, a wait cursor after a second, and
// in the interactive mode a progress window after three, fed with changed values at most every 50 ms;
// it polls for cancellation (the window's cancel button or the Escape key). Used on the thread that runs
// the operation, normally the UI thread.
#include <cstdint>
#include <memory>

#include "framework/app/ZTEventSignalFwd.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

// What the progress needs of the controls and the platform layer above it; each entry may be null
// (then it does nothing, and Escape counts as up). Installed at start-up and by tests.
struct SProgressHooks {
    void (*beginWaitCursor)() = nullptr;
    void (*endWaitCursor)() = nullptr;
    bool (*isEscapeDown)() = nullptr;
    // Handles the UI thread's waiting messages: 1 when the queue is empty and nothing asks the operation
    // to stop (a quit, or a close waiting for the operation to return, does).
    int (*drainMessages)() = nullptr;
};
void SetProgressHooks(const SProgressHooks& hooks);
const SProgressHooks& GetProgressHooks();

class ZTProgress {
public:
    // States: 1 idle, 2 busy (wait cursor shown), 3 window open, 4 ended.
    static constexpr int32_t kIdle = 1, kBusy = 2, kWindow = 3, kEnded = 4;

    // Modes: 1 interactive, 2 cursor only, 3 cursor at once; any other value gives no feedback.
    static std::shared_ptr<ZTProgress> Create(int32_t mode, bool cancellable);
    ZTProgress(int32_t mode, bool cancellable);
    // Closes the window or ends the wait cursor.
    virtual ~ZTProgress();
    ZTProgress(const ZTProgress&) = delete;
    ZTProgress& operator=(const ZTProgress&) = delete;

    // The time-driven refresh that operations call often (cheap: one tick read and two comparisons).
    void Update();
    // Leaves the current state and enters the new one; opening the window needs the progress window
    // registry (ZTException 1 without).
    void SetState(int32_t state);

    int32_t GetMode() const noexcept { return m_mode; }
    int32_t GetState() const noexcept { return m_state; }
    int32_t GetWindowId() const noexcept { return m_window; }
    bool IsCancellable() const noexcept { return m_cancellable != 0; }
    bool IsCancelRequested() const noexcept { return m_cancelRequested != 0; }
    // The hub is asked to close while the operation runs: it should stop where it safely can.
    bool IsStopRequested() const noexcept { return m_stopRequested != 0; }
    int64_t GetTotal() const noexcept { return m_total; }
    int64_t GetPosition() const noexcept { return m_position; }
    int32_t GetKind() const noexcept { return m_kind; }
    const ZTString& GetMessage() const noexcept { return m_message; }

protected:
    // Whether the user asked to cancel at this moment: the window's cancel button when a window is open,
    // else the Escape key.
    virtual bool PollCancel();

private:
    friend void ProgressSetRange(std::shared_ptr<ZTProgress> progress, int64_t total);
    friend void ProgressSetPosition(std::shared_ptr<ZTProgress> progress, int64_t position);
    friend void ProgressSetMessage(std::shared_ptr<ZTProgress> progress, const ZTString& text);
    friend void ProgressSetCancellable(std::shared_ptr<ZTProgress> progress, bool cancellable);
    friend void ProgressSetKind(std::shared_ptr<ZTProgress> progress, int32_t kind);

    void LeaveState();

    int32_t m_mode;
    int32_t m_cancellable;
    int32_t m_cancelRequested = 0;
    int32_t m_stopRequested = 0;
    int32_t m_kind = 0;
    int64_t m_total = 0;
    int64_t m_position = 0;
    ZTString m_message;
    int32_t m_kindDirty = 0;
    int32_t m_totalDirty = 0;
    int32_t m_positionDirty = 0;
    int32_t m_messageDirty = 0;
    int32_t m_state = kIdle;
    int64_t m_startTime = 0;
    int64_t m_lastRefresh = 0;
    int32_t m_window = 0;
};

// Every setter does nothing for an empty pointer and refreshes only when the value changed.
void ProgressUpdate(std::shared_ptr<ZTProgress> progress);
void ProgressSetRange(std::shared_ptr<ZTProgress> progress, int64_t total);
void ProgressSetPosition(std::shared_ptr<ZTProgress> progress, int64_t position);
void ProgressSetMessage(std::shared_ptr<ZTProgress> progress, const ZTString& text);
// An open window learns of it at once.
void ProgressSetCancellable(std::shared_ptr<ZTProgress> progress, bool cancellable);
// Only a change of truth is stored (a change between two non-zero values is ignored).
void ProgressSetKind(std::shared_ptr<ZTProgress> progress, int32_t kind);
int64_t ProgressGetRange(std::shared_ptr<ZTProgress> progress);
int64_t ProgressGetPosition(std::shared_ptr<ZTProgress> progress);
// Cancellable, and a cancel or a stop requested; false for an empty pointer.
bool ProgressIsCancelled(std::shared_ptr<ZTProgress> progress);
// A stop requested, cancellable or not: for an operation that is not cancelled by the user but may end
// early, leaving what it started as it was; false for an empty pointer.
bool ProgressIsStopRequested(std::shared_ptr<ZTProgress> progress);
// Connects to the progress window registry's events (window opened or closed); ZTException 1 without it.
boost::signals2::connection ConnectProgressWindowEvent(uint32_t kind, const ZTEventSlot& handler);

} // namespace Zantor
