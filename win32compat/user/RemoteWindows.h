#pragma once
// Windows of the other processes of the data root: each process that has a top-level window listens on
// a Unix socket in the run folder ("windows/<pid>.sock") next to a lock file ("windows/<pid>.lock") it
// keeps locked while it runs, so that a dead process's entries are recognised and removed. Only a fixed
// list of pointer-free messages (and WM_COPYDATA, copied) crosses. Internal to the stand-in.
#include <cstdint>
#include <string>

#include "win32compat/user/WinUser.h"

namespace w32c {

// Handles of other processes' windows carry the owner's process id in the upper half.
bool IsRemoteHandle(HWND hwnd);
DWORD RemoteProcessOf(HWND hwnd);

// Starts this process's listener and publishes its entry (idempotent). Called when the first top-level
// window is made.
void StartProcessListener();

// Top-level windows of the other live processes after childAfter (null: from the first); lock not held.
// Null with ERROR_TIMEOUT when a live process that did not answer may hold such a window.
HWND RemoteFindWindow(HWND childAfter, LPCWSTR className, LPCWSTR windowName);

// Counterparts of the Windows calls for a remote handle (IsRemoteHandle is true).
BOOL RemoteIsWindow(HWND hwnd);
BOOL RemoteIsWindowVisible(HWND hwnd);
BOOL RemoteIsIconic(HWND hwnd);
DWORD RemoteGetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
BOOL RemotePostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool notify);
LRESULT RemoteSendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                                 PDWORD_PTR result);
BOOL RemoteShowWindow(HWND hwnd, int cmd);
BOOL RemoteSetForegroundWindow(HWND hwnd);

// While it lives, every call of this thread to another process (lookups, posts and sends) ends within
// timeoutMs of its making, on the stand-in clock: a caller with a limit spends it once, however many
// processes a lookup asks. A call past it answers ERROR_TIMEOUT.
class ScopedRemoteDeadline {
public:
    explicit ScopedRemoteDeadline(uint32_t timeoutMs);
    ~ScopedRemoteDeadline();
    // What is left of the limit now (0 once it passed): the time-out a send inside it is to give.
    uint32_t RemainingMs() const;
    ScopedRemoteDeadline(const ScopedRemoteDeadline&) = delete;
    ScopedRemoteDeadline& operator=(const ScopedRemoteDeadline&) = delete;

private:
    uint64_t m_previous;
    uint64_t m_deadline;
};

// Whether a process of the data root still runs with its listener (this process: true).
bool RemoteProcessAlive(DWORD pid);
// Tells every other live process that the clipboard changed (its viewer chain hears of it).
void RemoteNotifyClipboardChanged();

// The one window of this process that a WM_CLOSE from another process reaches (the program's main
// window); until one is set, any top-level window nobody owns. Others refuse it.
void SetRemoteCloseTarget(HWND hwnd);

// Largest WM_COPYDATA payload that crosses.
constexpr DWORD kMaxCopyData = 1u << 20;
// Private messages of the hand-over between a second start and the running instance.
constexpr UINT kOpenArgumentMessage = 0x8003;
constexpr UINT kHandOverFileMessage = 0x800B;

// The socket and the lock file path of a process (tests use them to speak to a receiver directly, or to
// leave its entry as a program that was killed leaves it).
std::string ProcessSocketPath(DWORD pid);
std::string ProcessLockPath(DWORD pid);

// Connections this process's listener serves now. Callers keep their connections between messages; the
// listener drops one that stays idle past its time-out.
int OpenRemoteConnectionsForTests();

// Connections this process's listener has accepted since it started, those it refused at once included.
uint64_t AcceptedRemoteConnectionsForTests();

// Whether every thread that served a connection has ended (joined, its thread-local state gone), waiting
// up to waitMs for those still serving.
bool ServingThreadsEndedForTests(DWORD waitMs);

} // namespace w32c
