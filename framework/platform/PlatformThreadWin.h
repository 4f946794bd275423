#pragma once
// Worker threads with their own message queues: the creator waits until the new thread owns its queue,
// the thread waits at a gate until its creator has set its priority, and events cross as posted thread
// messages whose word is an event-pool ticket.
#include <cstdint>

#include "framework/app/ZTThreadRecord.h"
#include "win32compat/Windows.h"

namespace Zantor {
class ZTTimeSecond;
}

namespace Zantor::Legacy {

// One record serves the application shell's threads and these.
using SPlatformThread = Zantor::ZTThreadRecord;
using PlatformThreadFunction = Zantor::ZTThreadFunction;

// Null when an event or the thread cannot be made (what was made is released).
SPlatformThread* StartThread(PlatformThreadFunction function, int32_t queueFlag, void* userData);
// Opens the gate; true when the record has one.
bool ReleaseThread(SPlatformThread* record);
// 1 lowest, 2 below normal, 4 above normal, 5 highest, anything else normal.
void SetThreadPriorityLevel(SPlatformThread* record, int32_t kind);
void JoinThread(SPlatformThread* record);
// Waits for the thread's end and frees the record; never call it from the thread itself.
void StopThread(SPlatformThread* record);

// PostThreadMessageW with WM_ZTWINDOWEVENT; 0 without a thread or a queue.
BOOL PostThreadEvent(SPlatformThread* record, uint32_t word);
// On the calling thread: GetMessageW's result (0 after WM_QUIT, -1 on error).
BOOL WaitThreadEvent(uint32_t* word);
// 1 and the word when one was waiting, else 0 with the word untouched.
int PeekThreadEvent(uint32_t* word);

int PostEventToApplication(uint32_t word, bool synchronous);
void SleepFor(const ZTTimeSecond& time);

} // namespace Zantor::Legacy
