/*
 * Answers Windows queries about the machine, memory, version, boot time, user and language from
 * /proc, sysconf and the environment. Helpers in the unnamed namespace read and parse one source,
 * and the Windows-named calls at the end check their arguments, ask the helpers and fill the
 * caller's record. Two /proc files stay open between calls, while the boot time and page size are
 * read once and kept. Environment settings are read again at each call, so a change shows in the
 * next answer. Failures of the BOOL calls go through FailWith or FailWithErrno; the NTSTATUS calls
 * return their code directly.
 */
#include "win32compat/kernel/SystemInfo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Text.h"
#include "win32compat/kernel/Utf.h"

namespace w32c {
namespace {

// The user address space of a 64-bit Windows process.
constexpr uint64_t kLowestAddress = 0x10000;
// The last usable byte, not one past it: the size of the space is this plus 1 minus
// kLowestAddress, which gives 0x7FFFFFFE0000.
constexpr uint64_t kHighestAddress = 0x7FFFFFFEFFFFull;
constexpr int64_t kFileTimeOf1970 = 116444736000000000LL;  // 1970-01-01 in 100 ns units since 1601

size_t PageSize() {
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

// A /proc file kept open and read again from its start with one pread. A forked child opens its own,
// since "/proc/self" meant the parent when the file was opened.
class ProcFile {
public:
    explicit ProcFile(const char* path) : path_(path) {}

    // Returns the bytes read without the added null, or -1 on failure. size must be at least 1,
    // since one byte is kept for the null, and longer content is cut off. pread leaves the shared
    // file offset alone, so threads can read through one descriptor at once.
    ssize_t Read(char* buffer, size_t size) {
        int fd = fd_.load(std::memory_order_acquire);
        if (fd < 0) fd = Open();
        if (fd < 0) return -1;
        ssize_t n = pread(fd, buffer, size - 1, 0);
        if (n >= 0) buffer[n] = 0;
        return n;
    }

private:
    // Slow path of Read. A failed open stores -1 again, so the next Read tries anew.
    int Open() {
        static std::once_flag atFork;
        // One handler serves both files, so it is registered once for the process and not per
        // object.
        std::call_once(atFork, [] { pthread_atfork(nullptr, nullptr, &ForgetAllInChild); });
        std::lock_guard<std::mutex> g(lock_);
        // Another thread may have opened the file while this one waited for the lock; opening
        // again would leak its descriptor.
        int fd = fd_.load(std::memory_order_relaxed);
        if (fd >= 0) return fd;
        fd = open(path_, O_RDONLY | O_CLOEXEC);
        fd_.store(fd, std::memory_order_release);
        return fd;
    }
    static void ForgetAllInChild();

    const char* path_;
    std::atomic<int> fd_{-1};
    std::mutex lock_;
};

// The object is never deleted, so the fork handler and code that runs during static destruction
// can still use it.
ProcFile& Statm() {
    static auto* f = new ProcFile("/proc/self/statm");
    return *f;
}

ProcFile& Meminfo() {
    static auto* f = new ProcFile("/proc/meminfo");
    return *f;
}

// Runs in the child after fork. Only statm is dropped: /proc/meminfo describes the whole machine,
// so the inherited descriptor still gives the right answer there.
void ProcFile::ForgetAllInChild() {
    int fd = Statm().fd_.exchange(-1);
    if (fd >= 0) close(fd);
}

// The first fields of /proc/self/statm, in pages: size, resident, shared, text, lib, data.
bool ReadStatm(uint64_t (&fields)[6]) {
    char buf[256];
    if (Statm().Read(buf, sizeof buf) <= 0) return false;
    char* p = buf;
    for (auto& f : fields) {
        char* end;
        f = std::strtoull(p, &end, 10);
        // No digits were consumed, so the line has fewer than six fields; those already parsed
        // stay written in the array.
        if (end == p) return false;
        p = end;
    }
    return true;
}

// MemAvailable of /proc/meminfo in bytes, 0 when the kernel does not tell.
uint64_t MemAvailable() {
    char buf[4096];
    if (Meminfo().Read(buf, sizeof buf) <= 0) return 0;
    const char* p = std::strstr(buf, "MemAvailable:");
    if (!p) return 0;
    // 13 is the length of "MemAvailable:"; strtoull skips the blanks after it. The kernel gives
    // kB, so "MemAvailable:  2048 kB" becomes 2097152.
    return std::strtoull(p + 13, nullptr, 10) * 1024;
}

// Largest private size that any GetProcessMemoryInfo call has seen so far. Peaks between calls are
// not noticed.
std::atomic<uint64_t> gPeakPrivate{0};

struct Version {
    DWORD major = 10, minor = 0, build = 19045;
};

Version ConfiguredVersion() {
    const char* text = std::getenv("QUILVANE_WINVER");
    if (!text || !*text) return Version();
    DWORD parts[3] = {0, 0, 0};
    int count = 0;
    std::string_view rest = text;
    while (true) {
        size_t dot = rest.find('.');
        std::string_view part = rest.substr(0, dot);
        // The limit of nine digits keeps a part at or below 999999999, which fits a DWORD. The
        // count test comes first and stops a fourth part from being written past the array.
        if (count == 3 || part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != part.npos)
            return Version();
        parts[count++] = DWORD(std::strtoul(std::string(part).c_str(), nullptr, 10));
        if (dot == rest.npos) break;
        rest.remove_prefix(dot + 1);
    }
    if (count < 2) return Version();
    return Version{parts[0], parts[1], parts[2]};
}

// Fills either record form; false when the size field names neither.
bool FillVersion(OSVERSIONINFOW* info) {
    DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) return false;
    Version v = ConfiguredVersion();
    // Clears everything after the size field, which the caller set and which tells how long the
    // record is. The service pack text thus becomes empty.
    std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // wProductType exists only in the longer record; writing it into the plain one would run past
    // its end.
    if (size == sizeof(OSVERSIONINFOEXW)) reinterpret_cast<OSVERSIONINFOEXW*>(info)->wProductType = VER_NT_WORKSTATION;
    return true;
}

std::atomic<int64_t (*)()> gBootTimeSource{nullptr};

// The test source is asked first on each call, so it can be set or removed at any time, even after
// the kernel's value has been kept. That value is read once, so later changes of the wall clock do
// not move it; 0 stands for an unreadable one.
int64_t BootTimeSeconds() {
    if (auto source = gBootTimeSource.load()) return source();
    static const int64_t boot = [] {
        int fd = open("/proc/stat", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return int64_t(0);
        std::string text;
        char buf[8192];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
        close(fd);
        // The leading newline ties the match to the start of a line; 7 is the length of the whole
        // search text, so parsing starts at the number.
        size_t at = text.find("\nbtime ");
        return at == std::string::npos ? int64_t(0) : int64_t(std::strtoll(text.c_str() + at + 7, nullptr, 10));
    }();
    return boot;
}

// Name of the effective user: the password database first, then USER, then the numeric id, so the
// result is never empty. An entry too large for the buffer also falls through to USER.
std::string LinuxUserName() {
    std::string name;
    long bufSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buf(size_t(bufSize > 0 ? bufSize : 16384), '\0');
    passwd pw, *found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        name = found->pw_name;
    if (name.empty())
        if (const char* u = std::getenv("USER"); u && *u) name = u;
    if (name.empty()) name = std::to_string(geteuid());
    return name;
}

struct LanguageCode {
    const char* prefix;  // language, or language_territory
    LANGID id;
};

// The first matching row wins, so the zh_ rows must stand before plain zh: "zh_TW.UTF-8" gives
// 1028, while "zh_CN.UTF-8" passes them by and gives 2052. Unlisted locales such as "C" give 1033.
LANGID LanguageFromLocale(std::string_view locale) {
    static const LanguageCode table[] = {
        {"zh_TW", 1028}, {"zh_HK", 1028}, {"zh_MO", 1028}, {"zh", 2052}, {"ja", 1041}, {"en", 1033},
        {"fr", 1036},    {"es", 3082},    {"ko", 1042},    {"de", 1031},
    };
    for (auto& e : table) {
        std::string_view p = e.prefix;
        if (locale.substr(0, p.size()) != p) continue;
        char next = locale.size() > p.size() ? locale[p.size()] : 0;
        // The prefix must end where the language or territory ends, so "fra" does not count as
        // "fr".
        if (next == 0 || next == '_' || next == '.' || next == '@') return e.id;
    }
    return 1033;
}

LANGID UiLanguage() {
    if (const char* v = std::getenv("QUILVANE_UILANG"); v && *v) {
        char* end;
        unsigned long n = std::strtoul(v, &end, 10);
        // Zero, trailing text or a value that does not fit a LANGID makes the setting count as
        // absent, and the locale decides.
        if (*end == 0 && n > 0 && n <= 0xFFFF) return LANGID(n);
    }
    // The first variable that is not empty settles the matter, even if its language is unknown:
    // LC_ALL=C gives 1033 whatever LANG says.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* v = std::getenv(var); v && *v) return LanguageFromLocale(v);
    }
    return 1033;
}

// Compares with -1, the pseudo handle that GetCurrentProcess returns on Windows; a real handle to
// the same process does not match.
bool IsCurrentProcess(HANDLE process) { return process == reinterpret_cast<HANDLE>(intptr_t(-1)); }

} // namespace

void SetBootTimeSourceForTests(int64_t (*source)()) { gBootTimeSource = source; }

// Reads 16 hex digits, skips the dashes and packs two digits to a byte, so text starting "3f2a"
// gives 0x3F, 0x2A. On false, out may already be partly written.
bool GetKernelBootIdentifier(uint8_t out[8]) {
    const int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[64] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return false;
    int digits = 0;
    for (ssize_t i = 0; i < n && digits < 16; ++i) {
        const char c = text[i];
        if (c == '-') continue;
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return false;
        // The high digit assigns and the low one is ORed in, so the caller need not clear out
        // first.
        if (digits % 2 == 0) out[digits / 2] = uint8_t(v << 4);
        else out[digits / 2] |= uint8_t(v);
        ++digits;
    }
    return digits == 16;
}

} // namespace w32c

using namespace w32c;

void GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info) return;
    std::memset(info, 0, sizeof *info);
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    info->dwPageSize = DWORD(PageSize());
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(kLowestAddress);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(kHighestAddress);
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    if (cpus < 1) cpus = 1;
    info->dwNumberOfProcessors = DWORD(cpus);
    // One bit per processor: 4 give 0xF. From 64 on the shift would be as wide as the type, which
    // C++ leaves undefined, so all bits are set directly.
    info->dwActiveProcessorMask = cpus >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << cpus) - 1;
    info->dwProcessorType = PROCESSOR_AMD_X8664;
    info->dwAllocationGranularity = 0x10000;
    info->wProcessorLevel = 6;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) return FailWith(ERROR_INVALID_PARAMETER);
    struct sysinfo si;
    if (sysinfo(&si) != 0) return FailWithErrno();
    // The sysinfo figures are counted in units of mem_unit bytes.
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    uint64_t total = uint64_t(si.totalram) * unit;
    uint64_t avail = MemAvailable();
    // Without a usable MemAvailable, free and buffer memory stand in. The bound by total also
    // keeps the subtraction in the load formula from wrapping.
    if (avail == 0 || avail > total) avail = (uint64_t(si.freeram) + uint64_t(si.bufferram)) * unit;
    status->ullTotalPhys = total;
    status->ullAvailPhys = avail;
    // Percent in use, rounded down: 16000 in total with 4000 available gives 75.
    status->dwMemoryLoad = total ? DWORD((total - avail) * 100 / total) : 0;
    status->ullTotalPageFile = total + uint64_t(si.totalswap) * unit;
    status->ullAvailPageFile = avail + uint64_t(si.freeswap) * unit;
    const uint64_t space = kHighestAddress + 1 - kLowestAddress;
    uint64_t statm[6];
    // The first statm field is the mapped size in pages. If it cannot be read, the whole space is
    // reported as available instead of failing the call.
    uint64_t used = ReadStatm(statm) ? statm[0] * PageSize() : 0;
    status->ullTotalVirtual = space;
    status->ullAvailVirtual = used < space ? space - used : 0;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}

BOOL GetProcessMemoryInfo(HANDLE process, PPROCESS_MEMORY_COUNTERS counters, DWORD cb) {
    if (!IsCurrentProcess(process)) return FailWith(ERROR_INVALID_HANDLE);
    if (!counters || cb < sizeof(PROCESS_MEMORY_COUNTERS)) return FailWith(ERROR_INSUFFICIENT_BUFFER);
    uint64_t statm[6];
    if (!ReadStatm(statm)) return FailWithErrno();
    rusage ru;
    std::memset(&ru, 0, sizeof ru);
    getrusage(RUSAGE_SELF, &ru);
    const size_t page = PageSize();
    // Private committed bytes: writable private mappings and the stack ("data" of statm).
    SIZE_T priv = SIZE_T(statm[5] * page);
    uint64_t peak = gPeakPrivate.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this value is stored or a larger one
    // is found there.
    while (priv > peak && !gPeakPrivate.compare_exchange_weak(peak, priv)) {
    }
    // A size between the two forms, such as 76, is treated as the plain one, and nothing beyond
    // its 72 bytes is written.
    const bool ex = cb >= sizeof(PROCESS_MEMORY_COUNTERS_EX);
    std::memset(counters, 0, ex ? sizeof(PROCESS_MEMORY_COUNTERS_EX) : sizeof(PROCESS_MEMORY_COUNTERS));
    counters->cb = ex ? sizeof(PROCESS_MEMORY_COUNTERS_EX) : sizeof(PROCESS_MEMORY_COUNTERS);
    counters->PageFaultCount = DWORD(ru.ru_minflt + ru.ru_majflt);
    counters->WorkingSetSize = SIZE_T(statm[1] * page);
    // Linux gives ru_maxrss in kB. It comes from another source than the resident size, so the
    // larger of both keeps the peak from falling below the current value.
    counters->PeakWorkingSetSize = std::max<SIZE_T>(SIZE_T(ru.ru_maxrss) * 1024, counters->WorkingSetSize);
    counters->PagefileUsage = priv;
    // After a successful exchange peak still holds the old maximum, so priv must be compared once
    // more.
    counters->PeakPagefileUsage = std::max<SIZE_T>(SIZE_T(peak), priv);
    if (ex) reinterpret_cast<PPROCESS_MEMORY_COUNTERS_EX>(counters)->PrivateUsage = priv;
    return TRUE;
}

NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOW info) {
    if (!info || !FillVersion(info)) return STATUS_INVALID_PARAMETER;
    return STATUS_SUCCESS;
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (!info) return FailWith(ERROR_INVALID_PARAMETER);
    if (!FillVersion(info)) return FailWith(ERROR_INSUFFICIENT_BUFFER);
    return TRUE;
}

// The handle is only tested for null; it need not be that of the calling process.
BOOL IsWow64Process(HANDLE process, PBOOL wow64) {
    if (!process) return FailWith(ERROR_INVALID_HANDLE);
    if (!wow64) return FailWith(ERROR_INVALID_PARAMETER);
    *wow64 = FALSE;
    return TRUE;
}

NTSTATUS NtQuerySystemInformation(SYSTEM_INFORMATION_CLASS infoClass, PVOID info, ULONG infoBytes,
                                  PULONG returnBytes) {
    if (infoClass != SystemTimeOfDayInformation) return STATUS_INVALID_INFO_CLASS;
    // Shorter lengths are allowed and get the front of the record: 8 bytes return just BootTime.
    // Length 0 with a null pointer succeeds too.
    if (infoBytes > sizeof(SYSTEM_TIMEOFDAY_INFORMATION)) return STATUS_INFO_LENGTH_MISMATCH;
    if (!info && infoBytes) return STATUS_INVALID_PARAMETER;
    SYSTEM_TIMEOFDAY_INFORMATION t;
    std::memset(&t, 0, sizeof t);
    // A second is 10000000 units of 100 ns and a millisecond 10000, added to the offset of 1970.
    // An unknown boot time of 0 thus reads as the start of 1970.
    t.BootTime.QuadPart = BootTimeSeconds() * 10000000LL + kFileTimeOf1970;
    const int64_t nowMs = clock::RealTimeMs();
    t.CurrentTime.QuadPart = nowMs * 10000 + kFileTimeOf1970;
    time_t now = time_t(nowMs / 1000);
    tm local;
    // tm_gmtoff is positive east of Greenwich and the bias has the opposite sign: nine hours
    // ahead, 32400 s, gives -324000000000. If the conversion fails, the bias stays 0.
    if (localtime_r(&now, &local)) t.TimeZoneBias.QuadPart = -int64_t(local.tm_gmtoff) * 10000000LL;
    if (infoBytes) std::memcpy(info, &t, infoBytes);
    if (returnBytes) *returnBytes = infoBytes;
    return STATUS_SUCCESS;
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
    if (!size) return FailWith(ERROR_INVALID_PARAMETER);
    std::u16string name = Widen(LinuxUserName());
    // Equality is too small as well, because the null needs a place: "taro" needs 5, and a size of
    // 4 fails and reports 5.
    if (!buffer || *size <= name.size()) {
        *size = DWORD(name.size() + 1);
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    *size = DWORD(name.size() + 1);
    return TRUE;
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
    if (!size) return FailWith(ERROR_INVALID_PARAMETER);
    std::string name = LinuxUserName();
    std::u16string wide = Widen(name);
    int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    if (n > 0) {
        name.assign(size_t(n), '\0');
        // Repeats the arguments of the size query, so WideCharToMultiByte can hand over the result
        // it kept from that call.
        WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), name.data(), n, nullptr, nullptr);
    }
    if (!buffer || *size <= name.size()) {
        *size = DWORD(name.size() + 1);
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = DWORD(name.size() + 1);
    return TRUE;
}

// The size means two things: on failure it is the room needed with the null, on success the length
// without it. For a host called "build7" that is 7 and 6.
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
    if (!size) return FailWith(ERROR_INVALID_PARAMETER);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return FailWithErrno();
    std::string name(host, strnlen(host, sizeof host));
    name = name.substr(0, name.find('.'));
    // Only ASCII letters change, so bytes of a multi-byte character stay intact for Widen.
    for (auto& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    std::u16string wide = Widen(name).substr(0, MAX_COMPUTERNAME_LENGTH);
    if (!buffer || *size <= wide.size()) {
        *size = DWORD(wide.size() + 1);
        return FailWith(ERROR_BUFFER_OVERFLOW);
    }
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    *size = DWORD(wide.size());
    return TRUE;
}

LANGID GetUserDefaultUILanguage() { return UiLanguage(); }

LANGID GetSystemDefaultUILanguage() { return UiLanguage(); }
