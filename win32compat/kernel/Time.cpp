/*
 * Converts between FILETIME ticks, SYSTEMTIME fields and Unix time, and derives the Win32 time
 * readings from w32c::clock. Ticks are the common form: SystemTimeToTicks validates fields and
 * makes ticks, Shift applies a zone offset, and TicksToSystemTime splits them into fields again.
 * Offsets come from OffsetAt, which asks the C library after RefreshZone has picked up a changed
 * TZ. Tick counts and the performance counter use the monotonic clock, calendar readings the
 * real-time one. The cached TZ state, behind its own mutex, is the only mutable state kept here.
 */
#include "win32compat/kernel/Time.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Errors.h"

namespace {

constexpr uint64_t kTicksPerMs = 10000;
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr int64_t kUnixEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01
// The same span as above in days: 134774 * 86400 = 11644473600. The two must agree.
constexpr int64_t kUnixEpochDays = 134774;
// The largest count that still fits a signed 64-bit integer; it falls within the year 30828.
constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;
constexpr int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last. 2000-03-01 gives era 5, yoe 0 and doy 0, hence 5 * 146097 - 719468 = 11017.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are moved down first: year -1 must fall in
    // era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Months from March repeat a pattern of 153 days in five months. For 1 April the month index
    // is 1, and (153 + 2) / 5 = 31 days precede it.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years: 11017 comes back as 2000-03-01.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out leap days before dividing by 365. Day 1460 is the leap day closing the fourth
    // year: (1460 - 1) / 365 = 3, where a plain division would give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Month index 0 is March, so 9 becomes December and 10 becomes January, which the next line
    // moves into the following calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; SystemTimeToTicks checks that before
// calling.
unsigned DaysInMonth(unsigned y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Anything finer than a millisecond is dropped. On failure st is left untouched.
bool TicksToSystemTime(uint64_t ticks, SYSTEMTIME& st) {
    if (ticks > kMaxFileTime) return false;
    uint64_t ms = ticks / kTicksPerMs;
    int64_t days = int64_t(ms / kMsPerDay);
    uint64_t msOfDay = ms % kMsPerDay;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days - kUnixEpochDays, y, m, d);
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    st.wDayOfWeek = WORD((days + 1) % 7);  // 1601-01-01 was a Monday
    st.wHour = WORD(msOfDay / 3600000);
    st.wMinute = WORD(msOfDay / 60000 % 60);
    st.wSecond = WORD(msOfDay / 1000 % 60);
    st.wMilliseconds = WORD(msOfDay % 1000);
    return true;
}

bool SystemTimeToTicks(const SYSTEMTIME& st, uint64_t& ticks) {
    // The year limit is the last whole year below kMaxFileTime, so the arithmetic below cannot
    // overflow. wDayOfWeek is not looked at.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999)
        return false;
    uint64_t days = uint64_t(DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kUnixEpochDays);
    uint64_t seconds = days * 86400 + st.wHour * 3600u + st.wMinute * 60u + st.wSecond;
    ticks = (seconds * 1000 + st.wMilliseconds) * kTicksPerMs;
    return true;
}

// The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
uint64_t TicksOf(const FILETIME& ft) { return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

void SetTicks(FILETIME& ft, uint64_t ticks) {
    ft.dwLowDateTime = DWORD(ticks);
    ft.dwHighDateTime = DWORD(ticks >> 32);
}

// Rounds down for negative values too: -1500 ms is second -2, where plain division gives -1.
// Moments before 1970 need this.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Reloads the zone when TZ changed since the last look. tzset itself is not called every time: without
// TZ it reads /etc/localtime again on each call.
void RefreshZone() {
    static std::mutex lock;
    static bool known = false, wasSet = false;
    static std::string last;
    const char* tz = std::getenv("TZ");
    std::lock_guard<std::mutex> guard(lock);
    // wasSet keeps an unset TZ apart from an empty one, as both leave last empty.
    if (known && wasSet == (tz != nullptr) && (!tz || last == tz)) return;
    tzset();
    known = true;
    wasSet = tz != nullptr;
    last = tz ? tz : "";
}

// Seconds east of UTC of the process's time zone at a moment.
int64_t OffsetAt(int64_t unixSeconds) {
    // localtime_r need not notice a changed TZ by itself, so the zone is refreshed first.
    RefreshZone();
    time_t t = time_t(unixSeconds);
    tm parts;
    // A moment the C library cannot convert is treated as UTC.
    if (!localtime_r(&t, &parts)) return 0;
    return parts.tm_gmtoff;
}

uint64_t TicksOfUnixMs(int64_t ms) { return uint64_t(ms + kUnixEpochSeconds * 1000) * kTicksPerMs; }

uint64_t NowTicks() { return TicksOfUnixMs(w32c::clock::RealTimeMs()); }

int64_t NowSeconds() { return FloorDiv(w32c::clock::RealTimeMs(), 1000); }

int64_t UnixSecondsOf(uint64_t ticks) { return int64_t(ticks / kTicksPerSecond) - kUnixEpochSeconds; }

// Adds an offset in seconds to a FILETIME count, refusing results outside its range.
bool Shift(uint64_t ticks, int64_t offsetSeconds, uint64_t& out) {
    int64_t delta = offsetSeconds * int64_t(kTicksPerSecond);
    // Checked before adding, as the unsigned result would wrap. At offset -3600 any count below
    // 36000000000 is refused.
    if (delta < 0 && ticks < uint64_t(-delta)) return false;
    // A negative delta becomes its 64-bit complement, so this addition subtracts.
    out = ticks + uint64_t(delta);
    return out <= kMaxFileTime;
}

BOOL InvalidParameter() { return w32c::FailWith(ERROR_INVALID_PARAMETER); }

} // namespace

// The cast drops the high bits. Unsigned subtraction still measures across the wrap: 0x10 -
// 0xFFFFFFF0 = 0x20, or 32 ms.
DWORD timeGetTime() { return DWORD(w32c::clock::MonotonicMs()); }

// Only the range is checked; no timer resolution changes, and begin and end calls are not paired
// up.
MMRESULT timeBeginPeriod(UINT periodMs) { return periodMs >= 1 && periodMs <= 1000000 ? TIMERR_NOERROR : TIMERR_NOCANDO; }

MMRESULT timeEndPeriod(UINT periodMs) { return periodMs >= 1 && periodMs <= 1000000 ? TIMERR_NOERROR : TIMERR_NOCANDO; }

DWORD GetTickCount() { return DWORD(w32c::clock::MonotonicMs()); }

ULONGLONG GetTickCount64() { return w32c::clock::MonotonicMs(); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return InvalidParameter();
    // Units of 100 ns, matching the 10000000 per second that QueryPerformanceFrequency answers;
    // change both together.
    count->QuadPart = LONGLONG(w32c::clock::MonotonicNs() / 100);
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return InvalidParameter();
    frequency->QuadPart = LONGLONG(kTicksPerSecond);
    return TRUE;
}

void GetSystemTime(LPSYSTEMTIME time) {
    if (time) TicksToSystemTime(NowTicks(), *time);
}

void GetLocalTime(LPSYSTEMTIME time) {
    if (!time) return;
    // The clock is read once, so the time and its zone offset belong to the same moment.
    int64_t ms = w32c::clock::RealTimeMs();
    uint64_t local;
    if (Shift(TicksOfUnixMs(ms), OffsetAt(FloorDiv(ms, 1000)), local)) TicksToSystemTime(local, *time);
}

void GetSystemTimeAsFileTime(LPFILETIME time) {
    if (time) SetTicks(*time, NowTicks());
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    if (!fileTime || !systemTime || !TicksToSystemTime(TicksOf(*fileTime), *systemTime)) return InvalidParameter();
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
    uint64_t ticks;
    if (!systemTime || !fileTime || !SystemTimeToTicks(*systemTime, ticks)) return InvalidParameter();
    SetTicks(*fileTime, ticks);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    uint64_t local;
    if (!fileTime || !localFileTime || !Shift(TicksOf(*fileTime), OffsetAt(NowSeconds()), local))
        return InvalidParameter();
    SetTicks(*localFileTime, local);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    // Subtracts the offset that FileTimeToLocalFileTime adds, so a round trip restores the count
    // as long as the current offset stays the same between the calls.
    uint64_t universal;
    if (!localFileTime || !fileTime || !Shift(TicksOf(*localFileTime), -OffsetAt(NowSeconds()), universal))
        return InvalidParameter();
    SetTicks(*fileTime, universal);
    return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universal,
                                     LPSYSTEMTIME local) {
    if (zone) return w32c::FailWith(ERROR_NOT_SUPPORTED);
    uint64_t ticks, shifted;
    // The input is fully read before local is written, so both pointers may name the same
    // structure.
    if (!universal || !local || !SystemTimeToTicks(*universal, ticks) ||
        !Shift(ticks, OffsetAt(UnixSecondsOf(ticks)), shifted) || !TicksToSystemTime(shifted, *local))
        return InvalidParameter();
    return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local,
                                     LPSYSTEMTIME universal) {
    if (zone) return w32c::FailWith(ERROR_NOT_SUPPORTED);
    uint64_t ticks, shifted;
    if (!local || !universal || !SystemTimeToTicks(*local, ticks)) return InvalidParameter();
    // The offset in force at the universal moment; the second look settles times near a change.
    int64_t localSeconds = UnixSecondsOf(ticks);
    // The inner call reads the local time as if it were UTC, for a first guess. Suppose a zone
    // moves from +1 to +2 hours at 01:00 UTC: local 01:30 that day guesses +2, which points to
    // 23:30 UTC the day before, where +1 holds. The result is 00:30 UTC.
    int64_t offset = OffsetAt(localSeconds - OffsetAt(localSeconds));
    // In the same zone the skipped local time 02:30 first yields +1 and then +2 here, so it
    // becomes 00:30 UTC.
    if (int64_t again = OffsetAt(localSeconds - offset); again != offset) offset = again;
    if (!Shift(ticks, -offset, shifted) || !TicksToSystemTime(shifted, *universal)) return InvalidParameter();
    return TRUE;
}

void Sleep(DWORD ms) {
    if (ms == INFINITE) {
        // Never returns, and unlike finite sleeps does not go through w32c::clock.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    w32c::clock::SleepMs(ms);
}
