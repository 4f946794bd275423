#include "framework/platform/PlatformThreadWin.h"

#include "framework/foundation/ZTTimeSecond.h"
#include "framework/platform/MessageLoopWin.h"
#include "win32compat/kernel/Time.h"

namespace Zantor::Legacy {

SPlatformThread* StartThread(PlatformThreadFunction function, int32_t queueFlag, void* userData) {
    return Zantor::StartThreadRecord(function, queueFlag, userData);
}

bool ReleaseThread(SPlatformThread* record) { return Zantor::ReleaseThreadRecord(record); }

void SetThreadPriorityLevel(SPlatformThread* record, int32_t kind) { Zantor::SetThreadRecordPriority(record, kind); }

void JoinThread(SPlatformThread* record) { Zantor::JoinThreadRecord(record); }

void StopThread(SPlatformThread* record) { Zantor::StopThreadRecord(record); }

BOOL PostThreadEvent(SPlatformThread* record, uint32_t word) {
    if (!record || !record->thread) return FALSE;
    return PostThreadMessageW(record->threadId, WM_ZTWINDOWEVENT, word, 0);
}

BOOL WaitThreadEvent(uint32_t* word) {
    MSG m{};
    BOOL r = GetMessageW(&m, reinterpret_cast<HWND>(-1), WM_ZTWINDOWEVENT, WM_ZTWINDOWEVENT);
    if (r > 0 && word) *word = static_cast<uint32_t>(m.wParam);
    return r;
}

int PeekThreadEvent(uint32_t* word) {
    MSG m{};
    if (!PeekMessageW(&m, reinterpret_cast<HWND>(-1), WM_ZTWINDOWEVENT, WM_ZTWINDOWEVENT, PM_REMOVE)) return 0;
    if (word) *word = static_cast<uint32_t>(m.wParam);
    return 1;
}

int PostEventToApplication(uint32_t word, bool synchronous) { return PostApplicationEvent(word, synchronous); }

void SleepFor(const ZTTimeSecond& time) {
    int64_t ms = time.GetMilliseconds();
    Sleep(ms <= 0 ? 0 : static_cast<DWORD>(ms));
}

} // namespace Zantor::Legacy
