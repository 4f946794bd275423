#pragma once
// Per-thread message queues of the window manager (internal to the stand-in).
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32compat/user/WinUser.h"

namespace w32c {

// The one lock of the window manager: windows, classes, queues and desktop state. Never held while a
// window procedure, hook or timer procedure runs.
std::mutex& UserLock();

// Holds UserLock. Queues woken while it is held are woken when it is released, so that the woken
// thread does not block on the lock at once.
class UserGuard {
public:
    explicit UserGuard(std::mutex& m) : m_(m) { m_.lock(); }
    ~UserGuard() {
        if (owns_) unlock();
    }
    UserGuard(const UserGuard&) = delete;
    UserGuard& operator=(const UserGuard&) = delete;
    void lock() {
        m_.lock();
        owns_ = true;
    }
    void unlock();

private:
    std::mutex& m_;
    bool owns_ = true;
};

struct MessageQueue;
struct ReplySink;

// A message sent from another thread, waiting for (or being handled by) the receiving thread.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::shared_ptr<MessageQueue> sender;  // null for a notification that nobody waits for
    // Where the answer goes besides the sender (a caller in another process); the receiving thread hands
    // it over itself. Also keeps the message's data alive until the receiver is finished with it.
    std::shared_ptr<ReplySink> sink;
    bool handedOver = false;     // the sink got the answer, so the sender gives none
    bool senderWatches = false;  // the sender goes on when the sink's watchFd turns readable
    bool started = false;
    bool replied = false;  // the answer is known (ReplyMessage or the procedure returned)
    bool done = false;     // the receiver is finished with it
    LRESULT result = 0;
};

// A step of the desktop's input method, played on the input context of the queue's focus window when the
// queue's thread reaches it among its input.
struct ImeStep {
    enum Kind { Start, Compose, Commit, Cancel } kind = Start;
    std::u16string text;             // Compose: the whole composition; Commit: the committed text
    std::vector<BYTE> attributes;    // Compose: one ATTR_ value a unit (empty: all ATTR_INPUT)
    int cursor = -1;                 // Compose: the caret in units, -1 at the end
    bool started = false;            // Commit: an earlier Start opened the composition it ends
};

// One piece of hardware input waiting in a thread's queue, as the desktop delivered it.
struct InputEvent {
    uint64_t id = 0;
    UINT message = 0;      // WM_MOUSEMOVE, WM_xBUTTONDOWN/UP, WM_MOUSEWHEEL/HWHEEL, WM_KEYDOWN/UP, WM_SYSKEYDOWN/UP
    POINT pt{};            // cursor on the screen
    DWORD time = 0;
    ULONG_PTR extraInfo = 0;
    DWORD mouseData = 0;   // wheel delta or X button
    WORD mk = 0;           // MK_ flags at the time of the event
    BYTE vk = 0;           // key messages: the generic virtual key (wParam)
    BYTE vkSide = 0;       // key messages: the side-specific key (VK_LSHIFT ...), else vk
    LPARAM keyData = 0;    // key messages: the lParam
    bool altDown = false;  // key messages: Alt held when the key came
    // Filled the first time the event is looked at, so that a peek and the following get agree.
    bool classified = false;
    bool doubleClick = false;
    std::shared_ptr<const ImeStep> ime;  // an input-method step instead of a message
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    uint64_t due = 0;
};

// Takes the answer of a sent message on the receiving thread, lock not held; called at most once.
struct ReplySink {
    virtual ~ReplySink() = default;
    virtual void Deliver(LRESULT result) = 0;
    // A descriptor that turns readable when the sender is needed again (the caller's next request), or
    // -1. The receiving thread then leaves the sender asleep once the sink has the answer.
    int watchFd = -1;
};

struct MessageQueue : std::enable_shared_from_this<MessageQueue> {
    DWORD tid = 0;
    bool alive = true;
    std::deque<MSG> posted;
    std::deque<InputEvent> input;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    std::vector<std::shared_ptr<SentMessage>> receiving;  // messages being handled, innermost last
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    HWND focus = nullptr;
    HWND capture = nullptr;
    BYTE keys[256] = {};
    DWORD newBits = 0;            // QS_ bits of what arrived since the thread last looked
    uint64_t lastLookMs = 0;      // when the thread last asked for messages (for hung detection)
    bool waitingForInput = false;  // inside GetMessageW, WaitMessage or MsgWait
    int kernelWaiters = 0;        // threads in MsgWaitForMultipleObjects on this queue
    // The queue's thread sleeps with the lock released, on a pipe of its own (or the futex wakeSeq).
    // Every wake bumps wakeSeq, so a wake between the last look and the sleep is not lost.
    std::atomic<uint32_t> wakeSeq{0};
    std::atomic<int> sleepers{0};
    std::atomic<int> wakeRead{-1}, wakeWrite{-1};
    MessageQueue() = default;
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;
    ~MessageQueue();
    MSG last{};                   // the last message retrieved (GetMessagePos, GetMessageTime)
    LPARAM lastExtra = 0;         // its extra information (GetMessageExtraInfo)
    // Double clicks.
    UINT lastClickMsg = 0;
    HWND lastClickHwnd = nullptr;
    DWORD lastClickTime = 0;
    POINT lastClickPt{};
    DWORD lastClickData = 0;
    // TrackMouseEvent.
    HWND trackHwnd = nullptr;
    DWORD trackFlags = 0;
};

DWORD CurrentThreadIdForUser();
// The calling thread's queue; made on first need when create is set. Call with UserLock held.
MessageQueue* CurrentQueueLocked(bool create);
std::shared_ptr<MessageQueue> CurrentQueueRefLocked(bool create);
std::shared_ptr<MessageQueue> QueueOfThreadLocked(DWORD tid);
std::vector<std::shared_ptr<MessageQueue>> AllQueuesLocked();
// Wakes the queue's thread after something arrived (lock held); the sleeping thread is woken when the
// lock is released.
void WakeQueueLocked(MessageQueue& q, DWORD bits);
void PostLocked(MessageQueue& q, const MSG& msg);
// Calls the window procedure of hwnd on this thread, or sends across threads (a notification when wait
// is false). Lock not held.
LRESULT SendInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// SendMessageTimeoutW to a window of this process. With a sink (a message from another process), the
// window's thread gives the answer to the sink itself when the sender still waits, and handedOver is
// set: the sender then passes no answer on. Lock not held.
LRESULT SendToLocalWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                          std::shared_ptr<ReplySink> sink, PDWORD_PTR result, bool& handedOver);
// Waits until fd turns readable or the clock reaches deadlineMs (0: none), handling the messages other
// threads send to the calling thread meanwhile, as a cross-thread send does; a thread without a queue
// only waits. Answers whether fd turned readable. Lock not held.
bool WaitReadableServingSent(int fd, uint64_t deadlineMs);
// A top-level window's new rectangle as the display gave it (another program moved or resized its X11
// window): posted to the window's thread, which sets it on dispatch, so that the display's thread never
// waits on the window's.
void PostPlaceFromDisplay(HWND hwnd, const RECT& rect);
// Sends to a window of this thread, or notifies a window of another thread without waiting for it.
void SendOrNotify(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Drops what the queue holds for a window that is going away (lock held).
void ForgetWindowInQueueLocked(MessageQueue& q, HWND hwnd);
// Runs the hooks of a kind for the calling thread; answers the first hook's result (0 without hooks).
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam);
bool HasHooks(int idHook);

} // namespace w32c
