#pragma once
// The record of one platform thread and its start handshake: the creator waits until the new thread owns
// its queue, and the thread waits at a gate until its creator has set its priority. `ZTThread` runs on
// it; the platform layer hands out the same record under its own names.
#include <atomic>
#include <cstdint>

#include "win32compat/kernel/Types.h"

namespace Zantor {

struct ZTThreadRecord;
using ZTThreadFunction = void (*)(ZTThreadRecord* record, void* userData);

struct ZTThreadRecord {
    HANDLE thread = nullptr;
    HANDLE readyEvent = nullptr;  // set by the new thread once its queue exists
    HANDLE gateEvent = nullptr;   // opened by the creator after setting the priority
    void* userData = nullptr;
    // Cleared by a stop before the gate opened, so the thread ends without running it.
    std::atomic<ZTThreadFunction> function{nullptr};
    DWORD threadId = 0;
    int32_t queueFlag = 0;
};

// Null when an event or the thread cannot be made (what was made is released).
ZTThreadRecord* StartThreadRecord(ZTThreadFunction function, int32_t queueFlag, void* userData);
// Opens the gate; true when the record has one.
bool ReleaseThreadRecord(ZTThreadRecord* record);
// 1 lowest, 2 below normal, 4 above normal, 5 highest, anything else normal.
void SetThreadRecordPriority(ZTThreadRecord* record, int32_t kind);
void JoinThreadRecord(ZTThreadRecord* record);
// Waits for the thread's end and frees the record; never call it from the thread itself.
void StopThreadRecord(ZTThreadRecord* record);

} // namespace Zantor
