/*
 * Holds the Windows system queries against what Linux reports through sysconf, sysinfo, getpwuid
 * and gethostname, and against settings placed in the environment. Many structures are filled with
 * junk or opposite values before a call, so a field that is not written shows up. Wrong sizes and
 * handles are tried as well, with the last error or status each must give. Tests that change the
 * environment do it through one helper that restores it when they end, and a child process is
 * started where an answer must be the same in every process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/SystemInfo.h"
#include "win32compat/kernel/Utf.h"

namespace {

// The pseudo handle that stands for the calling process.
const HANDLE kSelf = reinterpret_cast<HANDLE>(intptr_t(-1));

// Sets environment variables for one test and puts the old values back.
class Env {
public:
    // Only the first Set of a name saves the old value, so a loop that sets it many times still
    // gets back what was there before the test. A null value removes the variable.
    void Set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // Copied into a string, because a later setenv may overwrite what getenv points to. An
            // unset variable is kept as nullopt, apart from an empty one.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Runs on every way out of the test, including the early return of a failed ASSERT.
    ~Env() {
        for (auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(SystemInfo, ProcessorsPagesAndGranularity) {
    SYSTEM_INFO si;
    std::memset(&si, 0xAB, sizeof si);
    GetSystemInfo(&si);
    EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(si.dwPageSize, DWORD(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(si.dwNumberOfProcessors, DWORD(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(si.dwAllocationGranularity, 0x10000u);
    EXPECT_LT(si.lpMinimumApplicationAddress, si.lpMaximumApplicationAddress);
    EXPECT_NE(si.dwActiveProcessorMask, 0u);
}

TEST(SystemInfo, GlobalMemoryStatusFollowsTheSystemAndTheAddressSpace) {
    MEMORYSTATUSEX ms{};
    // One byte short of the real size, which must be refused.
    ms.dwLength = sizeof ms - 1;
    SetLastError(0);
    EXPECT_FALSE(GlobalMemoryStatusEx(&ms));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    ms.dwLength = sizeof ms;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ms));
    struct sysinfo si;
    ASSERT_EQ(sysinfo(&si), 0);
    // sysinfo counts memory in units of mem_unit bytes, so the product is the figure to compare.
    // It is widened first so that it cannot overflow.
    EXPECT_EQ(ms.ullTotalPhys, uint64_t(si.totalram) * si.mem_unit);
    EXPECT_GT(ms.ullAvailPhys, 0u);
    EXPECT_LE(ms.ullAvailPhys, ms.ullTotalPhys);
    EXPECT_LE(ms.dwMemoryLoad, 100u);
    EXPECT_GE(ms.ullTotalPageFile, ms.ullTotalPhys);
    EXPECT_GT(ms.ullTotalVirtual, 1ull << 46);  // a 64-bit address space
    EXPECT_LT(ms.ullAvailVirtual, ms.ullTotalVirtual);

    // Reserving address space shows in the available virtual figure.
    const size_t gib = size_t(1) << 30;
    // PROT_NONE with MAP_NORESERVE takes up addresses without using memory, which is all that this
    // figure should notice.
    void* p = mmap(nullptr, 4 * gib, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    MEMORYSTATUSEX after{};
    after.dwLength = sizeof after;
    ASSERT_TRUE(GlobalMemoryStatusEx(&after));
    munmap(p, 4 * gib);
    // The drop should be about 4 GiB, with 1 GiB of room either way for other mappings. The
    // difference is unsigned, so a figure that grew would wrap to a huge number and fail the upper
    // bound.
    EXPECT_GE(ms.ullAvailVirtual - after.ullAvailVirtual, 3 * gib);
    EXPECT_LE(ms.ullAvailVirtual - after.ullAvailVirtual, 5 * gib);
}

TEST(SystemInfo, ProcessMemoryCountersSeeCommittedAndTouchedMemory) {
    PROCESS_MEMORY_COUNTERS_EX before{};
    SetLastError(0);
    // 8 bytes cannot hold the counters. The next call has a proper size but a handle that is not a
    // process.
    EXPECT_FALSE(GetProcessMemoryInfo(kSelf, reinterpret_cast<PPROCESS_MEMORY_COUNTERS>(&before), 8));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(GetProcessMemoryInfo(reinterpret_cast<HANDLE>(0x1234), reinterpret_cast<PPROCESS_MEMORY_COUNTERS>(&before),
                                      sizeof before));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    ASSERT_TRUE(GetProcessMemoryInfo(kSelf, reinterpret_cast<PPROCESS_MEMORY_COUNTERS>(&before), sizeof before));
    // The test never sets cb, so the size found here was written by the call.
    EXPECT_EQ(before.cb, sizeof before);
    EXPECT_GT(before.WorkingSetSize, 0u);
    EXPECT_GE(before.PeakWorkingSetSize, before.WorkingSetSize);
    EXPECT_GT(before.PrivateUsage, 0u);
    EXPECT_EQ(before.PagefileUsage, before.PrivateUsage);

    const size_t size = size_t(16) << 20;
    auto* p = static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(p, MAP_FAILED);
    // Writing to every page makes it resident. A mapping that is never touched would not add to
    // the working set.
    std::memset(p, 1, size);
    PROCESS_MEMORY_COUNTERS_EX after{};
    ASSERT_TRUE(GetProcessMemoryInfo(kSelf, reinterpret_cast<PPROCESS_MEMORY_COUNTERS>(&after), sizeof after));
    munmap(p, size);
    // An eighth is allowed for other changes in the process: of 16 MiB at least 14 must show.
    EXPECT_GE(after.PrivateUsage - before.PrivateUsage, size - (size >> 3));
    EXPECT_GE(after.WorkingSetSize - before.WorkingSetSize, size - (size >> 3));
    // 16 MiB are 4096 pages of 4 KiB, so 500 faults is a low floor.
    EXPECT_GE(after.PageFaultCount, before.PageFaultCount + 500);
    // The shorter structure, without PrivateUsage, must be accepted too, and cb tells which size
    // was filled.
    PROCESS_MEMORY_COUNTERS later{};
    ASSERT_TRUE(GetProcessMemoryInfo(kSelf, &later, sizeof later));
    EXPECT_EQ(later.cb, sizeof later);
    EXPECT_GE(later.PeakPagefileUsage, after.PrivateUsage);  // the peak outlives the memory
}

TEST(SystemInfo, VersionComesFromTheSettingOrIsWindows10) {
    Env env;
    // A setting counts with two or three numbers, and a missing build becomes 0, so "6.2" gives
    // 6.2.0. One number, four numbers, an empty part, a sign or letters give the default
    // 10.0.19045.
    struct Case {
        const char* setting;
        DWORD major, minor, build;
    } cases[] = {
        {nullptr, 10, 0, 19045},   {"6.1.7601", 6, 1, 7601}, {"10.0.22631", 10, 0, 22631}, {"6.2", 6, 2, 0},
        {"abc", 10, 0, 19045},     {"10", 10, 0, 19045},     {"1.2.3.4", 10, 0, 19045},    {"6..1", 10, 0, 19045},
        {"-6.1.1", 10, 0, 19045},
    };
    for (auto& c : cases) {
        env.Set("QUILVANE_WINVER", c.setting);
        const char* label = c.setting ? c.setting : "(none)";
        RTL_OSVERSIONINFOEXW ex;
        // The junk shows whether fields such as the service pack text are really written. The size
        // has to be set after it, or it would be overwritten.
        std::memset(&ex, 0xAB, sizeof ex);
        ex.dwOSVersionInfoSize = sizeof ex;
        ASSERT_EQ(RtlGetVersion(reinterpret_cast<PRTL_OSVERSIONINFOW>(&ex)), STATUS_SUCCESS) << label;
        EXPECT_EQ(ex.dwMajorVersion, c.major) << label;
        EXPECT_EQ(ex.dwMinorVersion, c.minor) << label;
        EXPECT_EQ(ex.dwBuildNumber, c.build) << label;
        EXPECT_EQ(ex.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
        EXPECT_EQ(ex.szCSDVersion[0], 0);
        EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
        // The second way to ask takes the shorter structure and must agree with the first.
        OSVERSIONINFOW plain{};
        plain.dwOSVersionInfoSize = sizeof plain;
        ASSERT_TRUE(GetVersionExW(&plain)) << label;
        EXPECT_EQ(plain.dwMajorVersion, c.major) << label;
        EXPECT_EQ(plain.dwBuildNumber, c.build) << label;
    }
    OSVERSIONINFOW bad{};
    // Fits neither of the two structures. One function reports this in its status, the other
    // through the last error, and with different codes.
    bad.dwOSVersionInfoSize = 100;
    EXPECT_EQ(RtlGetVersion(&bad), STATUS_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(&bad));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(SystemInfo, NeverWow64) {
    // Starts as TRUE, so the FALSE below must come from the call.
    BOOL wow = TRUE;
    EXPECT_TRUE(IsWow64Process(kSelf, &wow));
    EXPECT_FALSE(wow);
}

// Boot time in 100 ns units since 1601, as the time-of-day information gives it.
int64_t BootTime() {
    SYSTEM_TIMEOFDAY_INFORMATION t{};
    ULONG got = 0;
    // Success must also report the full record of 48 bytes. The -1 can never equal a real stamp,
    // so a failure in the child shows in the comparison.
    if (NtQuerySystemInformation(SystemTimeOfDayInformation, &t, sizeof t, &got) != STATUS_SUCCESS || got != 48) return -1;
    return t.BootTime.QuadPart;
}

// Runs in a process of its own, started by this name in the next test, and sends its stamp back as
// text.
QV_CHILD_MAIN(SysInfoBootTime) {
    testkit::ChildSend(std::to_string(BootTime()));
    return 0;
}

TEST(SystemInfo, BootTimeIsOneStampForEveryProcess) {
    SYSTEM_TIMEOFDAY_INFORMATION t{};
    ASSERT_EQ(NtQuerySystemInformation(SystemTimeOfDayInformation, &t, sizeof t, nullptr), STATUS_SUCCESS);
    // The time from 1601 to 1970 in units of 100 ns. One millisecond is 10000 such units, hence
    // the factor on the next line.
    const int64_t unixEpoch = 116444736000000000LL;
    const int64_t now = w32c::clock::RealTimeMs() * 10000 + unixEpoch;
    EXPECT_GT(t.BootTime.QuadPart, unixEpoch);
    EXPECT_LT(t.BootTime.QuadPart, t.CurrentTime.QuadPart);
    EXPECT_LT(std::llabs(t.CurrentTime.QuadPart - now), 600000000LL);  // within a minute
    EXPECT_EQ(t.TimeZoneBias.QuadPart, 0);                             // the tests run in UTC
    testkit::ChildProcess child("SysInfoBootTime");
    // Compared to the last digit. If each process worked the stamp out anew from the current time,
    // small differences would fail here.
    EXPECT_EQ(child.Expect(), std::to_string(t.BootTime.QuadPart));

    // A buffer larger than the 48 bytes is refused as well: the length has to match exactly.
    BYTE big[64];
    EXPECT_EQ(NtQuerySystemInformation(SystemTimeOfDayInformation, big, sizeof big, nullptr), STATUS_INFO_LENGTH_MISMATCH);
    EXPECT_EQ(NtQuerySystemInformation(SystemBasicInformation, big, sizeof big, nullptr), STATUS_INVALID_INFO_CLASS);
}

TEST(SystemInfo, UserNameInBothFormsWithWindowsSizes) {
    passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    // Copied, because getpwuid returns storage that a later call may overwrite.
    std::string expected = pw->pw_name;

    char name[513];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetUserNameA(name, &size));
    EXPECT_EQ(std::string(name), expected);
    EXPECT_EQ(size, expected.size() + 1);  // with the null

    size = DWORD(expected.size());  // no room for the null
    SetLastError(0);
    EXPECT_FALSE(GetUserNameA(name, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // On failure the size becomes the one that is needed, with the null, so the caller can try
    // again.
    EXPECT_EQ(size, expected.size() + 1);

    WCHAR wide[257];
    // Counted in characters here, not in bytes.
    size = 257;
    ASSERT_TRUE(GetUserNameW(wide, &size));
    EXPECT_EQ(w32c::Narrow(wide), expected);
    EXPECT_EQ(size, expected.size() + 1);
}

TEST(SystemInfo, ComputerNameIsTheUpperCaseHostName) {
    char host[256] = {};
    // The last byte is held back and stays 0, because a name that is cut off may come without its
    // null.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::string expected(host);
    // Only the part before the first dot counts, cut to 15 characters: "host.lan" becomes HOST.
    // Without a dot, find gives npos and the whole name is kept.
    expected = expected.substr(0, expected.find('.')).substr(0, MAX_COMPUTERNAME_LENGTH);
    for (auto& c : expected) c = char(std::toupper(static_cast<unsigned char>(c)));

    WCHAR name[16];
    DWORD size = 16;
    ASSERT_TRUE(GetComputerNameW(name, &size));
    EXPECT_EQ(w32c::Narrow(name), expected);
    EXPECT_EQ(size, expected.size());  // without the null

    // There is no room for the null. The error differs from the one for user names, and the size
    // now includes the null although it does not on success.
    size = DWORD(expected.size());
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameW(name, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, expected.size() + 1);
}

TEST(SystemInfo, UiLanguageFromTheSettingElseTheLocale) {
    Env env;
    // Both would outrank LANG, so they have to be gone before the table is tried.
    env.Set("LC_ALL", nullptr);
    env.Set("LC_MESSAGES", nullptr);
    // A number other than 0 in the setting wins, while "x" and "0" fall back to the locale. There
    // the encoding and the part after @ are ignored and a bare "de" is enough. Languages that are
    // not known give 1033, and "jav_ID" must not pass for "ja".
    struct Case {
        const char* setting;
        const char* lang;
        LANGID id;
    } cases[] = {
        {nullptr, "ja_JP.UTF-8", 1041}, {nullptr, "en_US.UTF-8", 1033}, {nullptr, "zh_CN.UTF-8", 2052},
        {nullptr, "zh_TW.UTF-8", 1028}, {nullptr, "fr_FR", 1036},        {nullptr, "es_ES.UTF-8", 3082},
        {nullptr, "ko_KR.UTF-8", 1042}, {nullptr, "de_DE@euro", 1031},   {nullptr, "de", 1031},
        {nullptr, "it_IT.UTF-8", 1033}, {nullptr, "C", 1033},            {nullptr, "jav_ID", 1033},
        {nullptr, nullptr, 1033},       {"1041", "de_DE.UTF-8", 1041},   {"2052", nullptr, 2052},
        {"x", "fr_FR.UTF-8", 1036},     {"0", "ko_KR", 1042},
    };
    for (auto& c : cases) {
        env.Set("QUILVANE_UILANG", c.setting);
        env.Set("LANG", c.lang);
        std::string label = std::string(c.setting ? c.setting : "-") + " " + (c.lang ? c.lang : "-");
        EXPECT_EQ(GetUserDefaultUILanguage(), c.id) << label;
        EXPECT_EQ(GetSystemDefaultUILanguage(), c.id) << label;
    }
    // From here on the order of the variables is tested: LC_MESSAGES beats LANG, then LC_ALL beats
    // both.
    env.Set("QUILVANE_UILANG", nullptr);
    env.Set("LANG", "en_US.UTF-8");
    env.Set("LC_MESSAGES", "ja_JP.UTF-8");
    EXPECT_EQ(GetUserDefaultUILanguage(), 1041);
    env.Set("LC_ALL", "ko_KR.UTF-8");
    EXPECT_EQ(GetUserDefaultUILanguage(), 1042);
}

} // namespace
