/*
 * Wraps the system clocks for the framework: calendar readings pass through one conversion into
 * SDateTime, while the tick readings widen an unsigned 32-bit count, so they are never negative
 * but still wrap.
 */
#include "framework/foundation/ZTClock.h"

#include "framework/foundation/ZTTimeSecond.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Threads.h"
#include "win32compat/kernel/Time.h"

namespace Zantor {
namespace {

// Milliseconds are dropped, not rounded: 12:00:00.999 becomes 12:00:00, so two readings within one
// second compare as equal.
void FromSystemTime(const SYSTEMTIME& time, SDateTime& out) {
    out.year = time.wYear;
    out.month = time.wMonth;
    out.day = time.wDay;
    out.hour = time.wHour;
    out.minute = time.wMinute;
    out.second = time.wSecond;
}

int32_t Sign(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

} // namespace

void BeginTimerPeriod() { timeBeginPeriod(1); }

void EndTimerPeriod() { timeEndPeriod(1); }

void GetTickTime(ZTTimeSecond& out) { out.SetMilliseconds(int64_t(timeGetTime())); }

int64_t GetTickMilliseconds() { return int64_t(timeGetTime()); }

int64_t GetMonotonicMilliseconds() { return int64_t(w32c::clock::MonotonicMs()); }

void GetLocalDateTime(SDateTime& out) {
    SYSTEMTIME time{};
    GetLocalTime(&time);
    FromSystemTime(time, out);
}

void GetUniversalDateTime(SDateTime& out) {
    SYSTEMTIME time{};
    GetSystemTime(&time);
    FromSystemTime(time, out);
}

// The first field that differs decides, so an earlier year gives -1 even with a later month. No
// zone is converted: both sides must be local or both UTC.
int32_t CompareDateTime(const SDateTime& a, const SDateTime& b) {
    if (int32_t s = Sign(a.year, b.year)) return s;
    if (int32_t s = Sign(a.month, b.month)) return s;
    if (int32_t s = Sign(a.day, b.day)) return s;
    if (int32_t s = Sign(a.hour, b.hour)) return s;
    if (int32_t s = Sign(a.minute, b.minute)) return s;
    return Sign(a.second, b.second);
}

uint32_t GetThreadId() { return GetCurrentThreadId(); }

} // namespace Zantor
