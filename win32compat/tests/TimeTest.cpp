/*
 * Checks tick counts, calendar conversion and time zones on a test clock that moves only when told
 * to, with Python's datetime as oracle for the calendar. FILETIME values are handled as one 64-bit
 * count of 100-nanosecond ticks since 1601, through Ft and Ticks, and dates are compared as text
 * that includes the weekday. The test clock and the TZ variable belong to the whole process, so
 * the fixture resets both after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Time.h"
#include "testkit/PythonOracle.h"

namespace {

constexpr int64_t k20210304 = 1614834367890;  // 2021-03-04 05:06:07.890 UTC, a Thursday
constexpr int64_t k20210701 = 1625140800000;  // 2021-07-01 12:00:00 UTC
// Ticks from 1601-01-01 to 1970-01-01: 134774 days of 864000000000 each.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;
// A POSIX zone rule: one hour east of UTC, and two from the last Sunday of March to the last
// Sunday of October. POSIX writes zones east of UTC with a minus sign, which the abbreviated form
// CET-1 shows.
const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

class Time : public ::testing::Test {
protected:
    // Leaves UTC behind, not the zone found at the start, so the next test begins in a known zone.
    void TearDown() override {
        w32c::clock::DisableTestClock();
        setenv("TZ", "UTC", 1);
        tzset();
    }
    static void Zone(const char* tz) {
        setenv("TZ", tz, 1);
        // The C library takes over a changed TZ when tzset runs; some of its functions do not look
        // at the variable themselves.
        tzset();
    }
};

// Leaves wDayOfWeek at 0, as the conversion to FILETIME ignores it. Fields are not checked, so
// impossible dates can be built on purpose.
SYSTEMTIME St(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    SYSTEMTIME st{};
    st.wYear = WORD(y);
    st.wMonth = WORD(mo);
    st.wDay = WORD(d);
    st.wHour = WORD(h);
    st.wMinute = WORD(mi);
    st.wSecond = WORD(s);
    st.wMilliseconds = WORD(ms);
    return st;
}

// The cast to DWORD keeps the low 32 bits and the shift supplies the high ones; Ticks joins them
// again.
FILETIME Ft(uint64_t ticks) { return FILETIME{DWORD(ticks), DWORD(ticks >> 32)}; }
uint64_t Ticks(const FILETIME& ft) { return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

std::string Text(const SYSTEMTIME& st) {
    char b[64];
    snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u.%03u w%u", st.wYear, st.wMonth, st.wDay, st.wHour,
             st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
    return b;
}

std::string TextOfTicks(uint64_t ticks) {
    SYSTEMTIME st{};
    FILETIME ft = Ft(ticks);
    // "fail" can never equal a formatted date, so a refused value also shows as a mismatch against
    // the oracle.
    if (!FileTimeToSystemTime(&ft, &st)) return "fail";
    return Text(st);
}

TEST_F(Time, TickCountsAreTheLow32BitsOfTheMonotonicClockAcrossTheWrap) {
    w32c::clock::EnableTestClock(0xFFFFFFFFull - 5);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFFAu);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFAu);
    EXPECT_EQ(GetTickCount64(), 0xFFFFFFFAull);
    // 0xFFFFFFFA plus 10 is 0x100000004: the 32-bit counters wrap to 4 while the 64-bit one keeps
    // the carry.
    w32c::clock::Advance(10);
    EXPECT_EQ(timeGetTime(), 4u);
    EXPECT_EQ(GetTickCount(), 4u);
    EXPECT_EQ(GetTickCount64(), 0x100000004ull);
}

TEST_F(Time, PerformanceCounterAndSleepRunOnTheTestClock) {
    w32c::clock::EnableTestClock(5000);
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    Sleep(1500);
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    // Sleep moves the test clock by 1500 ms, so the counter grows by one and a half times its
    // frequency, whatever that is.
    EXPECT_EQ(b.QuadPart - a.QuadPart, f.QuadPart * 3 / 2);
    EXPECT_EQ(timeGetTime(), 6500u);
}

TEST_F(Time, TimerPeriodAcceptsTheUsualRange) {
    EXPECT_EQ(timeBeginPeriod(1), MMRESULT(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(1), MMRESULT(TIMERR_NOERROR));
    EXPECT_EQ(timeBeginPeriod(0), MMRESULT(TIMERR_NOCANDO));
    EXPECT_EQ(timeEndPeriod(0), MMRESULT(TIMERR_NOCANDO));
}

TEST_F(Time, FileTimesMatchPythonCalendar) {
    // Python's datetime is the oracle for the Gregorian arithmetic over its whole range (to 9999).
    const char* script = R"(
import sys
from datetime import datetime, timedelta
for line in sys.stdin:
    t = datetime(1601, 1, 1) + timedelta(microseconds=int(line) // 10)
    print('%04d-%02d-%02d %02d:%02d:%02d.%03d w%d' % (t.year, t.month, t.day, t.hour, t.minute, t.second,
          t.microsecond // 1000, t.isoweekday() % 7))
)";
    const uint64_t max9999 = 2650467743999999999ull;  // 9999-12-31 23:59:59.9999999
    // Values at the edges: 9999 is one tick short of a millisecond and must print as .000, the
    // next is the last tick of the first day, and two lie on either side of midnight at the start
    // of 1970. 125962560000000000 is 59 days after 2000-01-01, so 2000-02-29, a leap day in a
    // century year.
    std::vector<uint64_t> ticks = {0, 9999, 864000000000ull - 1, kUnixEpochTicks, kUnixEpochTicks - 1,
                                   125911584000000000ull /* 2000-01-01 */, 125962560000000000ull, max9999};
    std::mt19937_64 rng(3);
    for (int i = 0; i < 3000; ++i) ticks.push_back(rng() % max9999);
    std::vector<std::string> lines;
    for (auto t : ticks) lines.push_back(std::to_string(t));
    auto answers = testkit::RunPython(script, lines);
    ASSERT_EQ(answers.size(), ticks.size()) << "python3 did not answer";
    int failures = 0;
    for (size_t i = 0; i < ticks.size() && failures < 20; ++i) {
        if (TextOfTicks(ticks[i]) != answers[i]) {
            ++failures;
            ADD_FAILURE() << ticks[i] << ": " << TextOfTicks(ticks[i]) << ", python " << answers[i];
        }
        // Back again, down to the millisecond.
        SYSTEMTIME st;
        FILETIME ft = Ft(ticks[i]), back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
        // SYSTEMTIME holds nothing finer than a millisecond, or 10000 ticks, so the rest is cut
        // off: 9999 comes back as 0.
        EXPECT_EQ(Ticks(back), ticks[i] / 10000 * 10000);
    }
}

TEST_F(Time, CalendarLimitsAndInvalidFields) {
    // The largest value without the top bit. The first 24 characters are the date and time; the
    // weekday after them is left out.
    EXPECT_EQ(TextOfTicks(0x7FFFFFFFFFFFFFFFull).substr(0, 24), "30828-09-14 02:48:05.477");
    EXPECT_EQ(TextOfTicks(0x8000000000000000ull), "fail");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    const std::vector<SYSTEMTIME> valid = {St(2000, 2, 29), St(2024, 2, 29, 23, 59, 59, 999), St(1601, 1, 1),
                                           St(30827, 12, 31, 23, 59, 59, 999)};
    for (auto st : valid) {
        st.wDayOfWeek = 6;  // ignored on the way in
        FILETIME ft;
        EXPECT_TRUE(SystemTimeToFileTime(&st, &ft)) << Text(st);
    }
    // Each entry breaks one limit. Year 30828 is refused going in, although the largest FILETIME
    // above still prints as a date in that year.
    const std::vector<SYSTEMTIME> invalid = {St(1900, 2, 29), St(2001, 2, 29), St(2021, 4, 31), St(2021, 0, 1),
                                             St(2021, 13, 1), St(2021, 1, 0), St(2021, 1, 32), St(2021, 1, 1, 24),
                                             St(2021, 1, 1, 0, 60), St(2021, 1, 1, 0, 0, 60),
                                             St(2021, 1, 1, 0, 0, 0, 1000), St(1600, 12, 31), St(30828, 1, 1)};
    for (const auto& st : invalid) {
        FILETIME ft;
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << Text(st);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << Text(st);
    }
}

TEST_F(Time, SystemTimeFollowsTheTestClock) {
    w32c::clock::EnableTestClock(1000, k20210304);
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_EQ(Text(st), "2021-03-04 05:06:07.890 w4");
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // Milliseconds since 1970 times 10000 gives ticks, to which the distance from 1601 is added.
    EXPECT_EQ(Ticks(ft), kUnixEpochTicks + uint64_t(k20210304) * 10000);
    // One day and 200 ms: 07.890 becomes 08.090, and the weekday goes from 4 to 5.
    w32c::clock::Advance(86400000 + 200);
    GetSystemTime(&st);
    EXPECT_EQ(Text(st), "2021-03-05 05:06:08.090 w5");
    GetLocalTime(&st);  // TZ=UTC
    EXPECT_EQ(Text(st), "2021-03-05 05:06:08.090 w5");
}

TEST_F(Time, LocalTimeUsesTheProcessZone) {
    w32c::clock::EnableTestClock(1000, k20210304);
    Zone("JST-9");
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ(Text(st), "2021-03-04 14:06:07.890 w4");
    // In early March this rule is still on standard time, five hours west, so 05:06 becomes 00:06.
    // The clock has not moved, so the new zone must be picked up by the next call.
    Zone("EST5EDT,M3.2.0,M11.1.0");
    GetLocalTime(&st);
    EXPECT_EQ(Text(st), "2021-03-04 00:06:07.890 w4");
}

TEST_F(Time, LocalFileTimesUseTodaysOffsetButZoneCallsTheDatesOwn) {
    w32c::clock::EnableTestClock(1000, k20210701);  // summer: CEST, two hours east
    Zone(kCentralEurope);
    SYSTEMTIME winterUtc = St(2021, 1, 15, 12), summerUtc = St(2021, 7, 15, 12), st;
    FILETIME utc, local, back;
    ASSERT_TRUE(SystemTimeToFileTime(&winterUtc, &utc));

    // Uses the offset in force now, in July, for a January date: 12:00 becomes 14:00. The call
    // that knows zones uses January's own offset further down and gives 13:00 for the same
    // instant.
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
    EXPECT_EQ(Text(st), "2021-01-15 14:00:00.000 w5");
    // The way back applies the same present offset, so the tick count returns unchanged.
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(Ticks(back), Ticks(utc));

    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &winterUtc, &st));
    EXPECT_EQ(Text(st), "2021-01-15 13:00:00.000 w5");
    SYSTEMTIME localWinter = St(2021, 1, 15, 13), localSummer = St(2021, 7, 15, 14);
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &localWinter, &st));
    EXPECT_EQ(Text(st), "2021-01-15 12:00:00.000 w5");
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &localSummer, &st));
    EXPECT_EQ(Text(st), "2021-07-15 12:00:00.000 w4");
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &summerUtc, &st));
    EXPECT_EQ(Text(st), "2021-07-15 14:00:00.000 w4");

    // Before 1970 and at the edge of the FILETIME range.
    Zone("JST-9");
    // Nine hours on from 23:30 is 08:30 the next day, so a time before the Unix epoch moves across
    // it.
    SYSTEMTIME early = St(1969, 12, 31, 23, 30);
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &early, &st));
    EXPECT_EQ(Text(st), "1970-01-01 08:30:00.000 w4");
    Zone("EST5");
    // Five hours west of 00:30 on the first day falls before 1601, which a FILETIME cannot
    // express, so the call must fail.
    SYSTEMTIME first = St(1601, 1, 1, 0, 30);
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(nullptr, &first, &st));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    TIME_ZONE_INFORMATION zone{};
    // Only a null zone, meaning the process's own, is supported. The expected error differs from
    // the one left above, so a stale value cannot pass for it.
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&zone, &summerUtc, &st));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
}

} // namespace
