/*
 * Checks the clock, date, thread id and memory functions of the foundation layer against fixed
 * values or against what Linux itself reports. Clock tests either freeze time with EnableTestClock
 * and move it by hand with Advance, or read the running system clock. That replacement clock is
 * shared by the whole process, so the fixture switches it off after each of its tests. Memory
 * tests compare results with the kernel's view through mincore and /proc/meminfo.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTMemory.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;

namespace {

class TestClock : public ::testing::Test {
protected:
    // Runs even when a test stops at a failed assertion, so a frozen clock can't leak into later
    // tests that expect real time, such as SystemTimeIsNow.
    void TearDown() override { w32c::clock::DisableTestClock(); }
};

SDateTime Make(int y, int mo, int d, int h, int mi, int s) {
    SDateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

// Gives dates as text so that a failed comparison prints the whole date instead of one differing
// field.
std::string Text(const SDateTime& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

// Sets TZ for one scope.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        // The old value must be copied before setenv, which may invalidate the pointer getenv
        // returned.
        const char* old = std::getenv("TZ");
        // Keeps an unset TZ apart from one set to an empty text, since the destructor restores the
        // two differently.
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library caches the zone, so restoring the variable needs another tzset to take
        // effect.
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST_F(TestClock, TickWrapsAfter32BitsWhileTheMonotonicCountGoesOn) {
    // Starts 0x100 (256) milliseconds before the 32-bit tick runs over, so the first Advance lands
    // exactly on the wrap.
    w32c::clock::EnableTestClock(0xFFFFFF00ull);
    EXPECT_EQ(GetTickMilliseconds(), 0xFFFFFF00ll);
    ZTTimeSecond tick;
    GetTickTime(tick);
    EXPECT_EQ(tick.GetNanoseconds(), 0xFFFFFF00ll * 1000000);
    const int64_t before = GetMonotonicMilliseconds();

    w32c::clock::Advance(0x100);
    EXPECT_EQ(GetTickMilliseconds(), 0);  // no carry into the upper half
    w32c::clock::Advance(0x10);
    EXPECT_EQ(GetTickMilliseconds(), 0x10);
    GetTickTime(tick);
    EXPECT_EQ(tick.GetMilliseconds(), 0x10);

    // Due times compared on the monotonic count stay in order across the wrap.
    EXPECT_EQ(GetMonotonicMilliseconds() - before, 0x110);
    EXPECT_GT(GetMonotonicMilliseconds(), before);
}

TEST_F(TestClock, TickFollowsTheSystemClock) {
    const int64_t a = GetTickMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int64_t b = GetTickMilliseconds();
    EXPECT_GE(b, 0);
    EXPECT_LE(b, 0xFFFFFFFFll);
    // Unsigned subtraction gives the right distance even if the tick wraps during the sleep: from
    // 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms. The wide upper bound leaves room for a busy machine.
    EXPECT_GE(uint32_t(b - a), 20u);
    EXPECT_LT(uint32_t(b - a), 10000u);
}

// In the unequal pairs up to the minute, the lower fields point the other way, so a comparison
// that weighs them first fails. For example, 2021-02-01 00:00:00 must come after 2021-01-31
// 23:59:59.
TEST(DateTime, CompareOrdersFieldByFieldFromTheYearDown) {
    struct Case {
        SDateTime a, b;
        int expected;
    } cases[] = {
        {Make(2020, 12, 31, 23, 59, 59), Make(2021, 1, 1, 0, 0, 0), -1},
        {Make(2021, 1, 1, 0, 0, 0), Make(2020, 12, 31, 23, 59, 59), 1},
        {Make(2021, 5, 6, 7, 8, 9), Make(2021, 5, 6, 7, 8, 9), 0},
        {Make(2021, 2, 1, 0, 0, 0), Make(2021, 1, 31, 23, 59, 59), 1},
        {Make(2021, 1, 2, 0, 0, 0), Make(2021, 1, 1, 23, 59, 59), 1},
        {Make(2021, 1, 1, 1, 0, 0), Make(2021, 1, 1, 0, 59, 59), 1},
        {Make(2021, 1, 1, 0, 1, 0), Make(2021, 1, 1, 0, 0, 59), 1},
        {Make(2021, 1, 1, 0, 0, 1), Make(2021, 1, 1, 0, 0, 2), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.a) + " vs " + Text(c.b));
        EXPECT_EQ(CompareDateTime(c.a, c.b), c.expected);
    }
}

TEST_F(TestClock, UniversalAndLocalTimeFollowTheClock) {
    // 2020-12-31 23:59:59.500 UTC
    w32c::clock::EnableTestClock(1000, 1609459199500ll);
    SDateTime utc;
    GetUniversalDateTime(utc);
    EXPECT_EQ(Text(utc), "2020-12-31 23:59:59");
    // The missing half second completes the minute, and the carry runs through every field up to
    // the year.
    w32c::clock::Advance(500);
    GetUniversalDateTime(utc);
    EXPECT_EQ(Text(utc), "2021-01-01 00:00:00");

    SDateTime local;
    {
        ZoneScope zone("UTC0");
        GetLocalDateTime(local);
        EXPECT_EQ(Text(local), "2021-01-01 00:00:00");
    }
    {
        // POSIX zone texts give the hours to add to local time to reach UTC, so "JST-9" lies nine
        // hours ahead of UTC and "EST5" five hours behind it.
        ZoneScope zone("JST-9");
        GetLocalDateTime(local);
        EXPECT_EQ(Text(local), "2021-01-01 09:00:00");
    }
    {
        ZoneScope zone("EST5");
        GetLocalDateTime(local);
        EXPECT_EQ(Text(local), "2020-12-31 19:00:00");
    }
}

TEST_F(TestClock, MillisecondsAreDropped) {
    w32c::clock::EnableTestClock(1000, 0);
    // 1999 ms is one whole second and 999 ms; rounding instead of cutting off would give 00:00:02.
    w32c::clock::Advance(1999);
    SDateTime utc;
    GetUniversalDateTime(utc);
    EXPECT_EQ(Text(utc), "1970-01-01 00:00:01");
}

TEST(DateTime, SystemTimeIsNow) {
    SDateTime utc;
    GetUniversalDateTime(utc);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    EXPECT_EQ(utc.year, tm.tm_year + 1900);
    EXPECT_GE(utc.month, 1);
    EXPECT_LE(utc.month, 12);
}

TEST(ThreadId, StableWithinAThreadAndDistinctBetweenThreads) {
    const uint32_t mine = GetThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetThreadId(), mine);
    uint32_t other = 0;
    std::thread t([&] { other = GetThreadId(); });
    // The join must come before other is read, as it makes the thread's write visible here. The
    // calling thread is still alive, so the two ids can't be one reused id.
    t.join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(Memory, VirtualMemoryIsWholeWritablePages) {
    // Five bytes over three pages, 12293 in all, so the last byte written below lies in a fourth
    // page.
    const size_t size = 3 * 4096 + 5;
    auto* block = static_cast<uint8_t*>(AllocateVirtualMemory(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4096, 0u);
    for (size_t i = 0; i < size; ++i) EXPECT_EQ(block[i], 0) << i;  // committed pages read as zero
    std::memset(block, 0xAB, size);
    EXPECT_EQ(block[size - 1], 0xAB);
    FreeVirtualMemory(block);
    // The pages went back to the system: the range is no longer mapped.
    unsigned char residency = 0;
    // The block is used only as an address here, never read. mincore answers ENOMEM for an
    // unmapped range, and errno must be checked before another call can change it.
    EXPECT_EQ(mincore(block, 4096, &residency), -1);
    EXPECT_EQ(errno, ENOMEM);
    FreeVirtualMemory(nullptr);
}

TEST(Memory, VirtualMemoryRefusal) {
    // 2^60 bytes is more than a process can map. SIZE_MAX also covers the arithmetic, since
    // rounding it up to whole pages would overflow.
    EXPECT_EQ(AllocateVirtualMemory(size_t(1) << 60), nullptr);
    EXPECT_EQ(AllocateVirtualMemory(SIZE_MAX), nullptr);
}

TEST(Memory, ProcessHeap) {
    auto* block = static_cast<char*>(AllocateProcessHeap(100));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 100);
    FreeProcessHeap(block);
}

TEST(Memory, IsEqualMemoryNeedsEqualCountsAndBytes) {
    const char a[] = "abcdef";
    const char b[] = "abcdeX";
    EXPECT_TRUE(IsEqualMemory(nullptr, 0, nullptr, 0));
    // With a count of zero the pointers don't matter, whether null or pointing at different texts.
    EXPECT_TRUE(IsEqualMemory(a, 0, b, 0));
    EXPECT_FALSE(IsEqualMemory(a, 3, a, 4));  // equal leading bytes, different lengths
    EXPECT_TRUE(IsEqualMemory(a, 5, b, 5));
    EXPECT_FALSE(IsEqualMemory(a, 6, b, 6));
}

TEST(Memory, CopyMoveAndZero) {
    uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The target starts inside the source, so a plain ascending copy would overwrite 3 and 4
    // before reading them and repeat 1, 2 all along.
    MoveBytes(bytes + 2, bytes, 8);  // overlapping forwards
    const uint8_t moved[12] = {1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12};
    EXPECT_EQ(std::memcmp(bytes, moved, 12), 0);
    // Now the target lies below the source. Positions 8 and 9 are outside the target and keep 7
    // and 8 from the first move.
    MoveBytes(bytes, bytes + 2, 8);  // and back
    const uint8_t back[12] = {1, 2, 3, 4, 5, 6, 7, 8, 7, 8, 11, 12};
    EXPECT_EQ(std::memcmp(bytes, back, 12), 0);

    uint8_t copy[4] = {};
    CopyBytes(copy, "wxyz", 4);
    EXPECT_EQ(std::memcmp(copy, "wxyz", 4), 0);
    CopyBytes(nullptr, nullptr, 0);

    uint32_t words[4] = {1, 2, 3, 4};
    ZeroWords(words, 0);
    // Zero and negative counts must leave the words alone; a negative count taken as unsigned
    // would run far past the array.
    ZeroWords(words, -3);
    EXPECT_EQ(words[0], 1u);
    ZeroWords(words + 1, 2);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[2], 0u);
    EXPECT_EQ(words[3], 4u);
}

TEST(Memory, StatusAgreesWithTheSystem) {
    SMemoryStatus status;
    // A value outside 0 to 100, so the range check below fails unless the call really fills the
    // field.
    status.memoryLoad = 12345;
    GetMemoryStatus(status);

    uint64_t memTotalKb = 0;
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemTotal: %lu kB", &memTotalKb) == 1) break;
        std::fclose(f);
    }
    // Stops here if the total couldn't be read, rather than comparing the status with zero.
    ASSERT_GT(memTotalKb, 0u);
    EXPECT_EQ(status.totalPhysical, memTotalKb * 1024);
    EXPECT_GT(status.availablePhysical, 0u);
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
    EXPECT_LE(status.memoryLoad, 100u);
    EXPECT_GT(status.totalVirtual, 0u);
    EXPECT_LE(status.availableVirtual, status.totalVirtual);
    // The shift turns bytes into whole mebibytes: 3 GiB in use gives 3072.
    EXPECT_EQ(status.usedVirtual, uint32_t((status.totalVirtual - status.availableVirtual) >> 20));
    EXPECT_GT(status.processPrivate, 0u);
}
