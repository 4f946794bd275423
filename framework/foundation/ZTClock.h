#pragma once
// The clocks and the calendar as the framework reads them, and the system timer resolution.
#include <cstdint>

namespace Zantor {

class ZTTimeSecond;

// A calendar time without milliseconds or zone; the filling operation tells whether it is local or UTC.
struct SDateTime {
    int32_t year = 0;
    int32_t month = 0;  // 1..12
    int32_t day = 0;    // 1..31
    int32_t hour = 0;   // 0..23
    int32_t minute = 0;
    int32_t second = 0;
};

// Ask for, and end asking for, a 1 ms system timer resolution.
void BeginTimerPeriod();
void EndTimerPeriod();

// Milliseconds since the system started, a 32-bit count that wraps after about 49.7 days.
void GetTickTime(ZTTimeSecond& out);
// The same 32-bit count widened to 64 bits: small again after the wrap, never carried.
int64_t GetTickMilliseconds();
// A 64-bit monotonic millisecond count that never wraps: what due times must be compared on.
int64_t GetMonotonicMilliseconds();

void GetLocalDateTime(SDateTime& out);
void GetUniversalDateTime(SDateTime& out);
// -1, 0 or 1, field by field from the year down.
int32_t CompareDateTime(const SDateTime& a, const SDateTime& b);

// The system identifier of the calling thread.
uint32_t GetThreadId();

} // namespace Zantor
