#pragma once
// Threads, thread and process identity. Thread handles are waitable: signalled when the thread ends.
#include "win32compat/kernel/Types.h"

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID parameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define STILL_ACTIVE 259L

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId);
// The C runtime's form: answers 0 and sets errno on failure.
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned(WINAPI* start)(void*), void* parameter,
                         unsigned flags, unsigned* threadId);
// Answers the suspend count before the call, (DWORD)-1 on failure.
DWORD ResumeThread(HANDLE thread);

// Small ids that stay the same for a thread's life and are never 0 nor reused within the process.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// Pseudo handles: need no closing, and stand for the calling thread or process wherever a handle goes.
HANDLE GetCurrentThread();
HANDLE GetCurrentProcess();

// The priority is recorded and answered back; the scheduler is not asked.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// STILL_ACTIVE while the thread runs; a thread ended by an uncaught exception answers kUncaughtException.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

namespace w32c {
// The exit code of a thread whose body let an exception escape (the code Windows reports for one).
constexpr DWORD kUncaughtException = 0xE06D7363u;
} // namespace w32c
