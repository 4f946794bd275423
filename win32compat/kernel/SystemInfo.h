#pragma once
// System, version, user and memory information. The Windows version answered is QUILVANE_WINVER
// ("major.minor.build", default "10.0.19045"); the user interface language is QUILVANE_UILANG (a LANGID
// in decimal, such as 1041), else the one the locale's language names (LC_ALL, LC_MESSAGES, LANG).
#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Types.h"

typedef LONG NTSTATUS;
#ifndef STATUS_SUCCESS
#define STATUS_SUCCESS ((NTSTATUS)0x00000000L)
#endif
#ifndef STATUS_INVALID_INFO_CLASS
#define STATUS_INVALID_INFO_CLASS ((NTSTATUS)0xC0000003L)
#endif
#ifndef STATUS_INFO_LENGTH_MISMATCH
#define STATUS_INFO_LENGTH_MISMATCH ((NTSTATUS)0xC0000004L)
#endif
#ifndef STATUS_INVALID_PARAMETER
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000DL)
#endif
#ifndef NT_SUCCESS
#define NT_SUCCESS(status) (((NTSTATUS)(status)) >= 0)
#endif

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_AMD_X8664 8664

typedef struct _SYSTEM_INFO {
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

typedef ULONGLONG DWORDLONG;

typedef struct _MEMORYSTATUSEX {
    DWORD dwLength;  // must be sizeof(MEMORYSTATUSEX)
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;

typedef struct _PROCESS_MEMORY_COUNTERS {
    DWORD cb;
    DWORD PageFaultCount;
    SIZE_T PeakWorkingSetSize;
    SIZE_T WorkingSetSize;
    SIZE_T QuotaPeakPagedPoolUsage;
    SIZE_T QuotaPagedPoolUsage;
    SIZE_T QuotaPeakNonPagedPoolUsage;
    SIZE_T QuotaNonPagedPoolUsage;
    SIZE_T PagefileUsage;
    SIZE_T PeakPagefileUsage;
} PROCESS_MEMORY_COUNTERS, *PPROCESS_MEMORY_COUNTERS;

typedef struct _PROCESS_MEMORY_COUNTERS_EX {
    DWORD cb;
    DWORD PageFaultCount;
    SIZE_T PeakWorkingSetSize;
    SIZE_T WorkingSetSize;
    SIZE_T QuotaPeakPagedPoolUsage;
    SIZE_T QuotaPagedPoolUsage;
    SIZE_T QuotaPeakNonPagedPoolUsage;
    SIZE_T QuotaNonPagedPoolUsage;
    SIZE_T PagefileUsage;
    SIZE_T PeakPagefileUsage;
    SIZE_T PrivateUsage;
} PROCESS_MEMORY_COUNTERS_EX, *PPROCESS_MEMORY_COUNTERS_EX;

#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001

typedef struct _OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW, RTL_OSVERSIONINFOW, *PRTL_OSVERSIONINFOW;

typedef struct _OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW, RTL_OSVERSIONINFOEXW, *PRTL_OSVERSIONINFOEXW;

typedef enum _SYSTEM_INFORMATION_CLASS {
    SystemBasicInformation = 0,
    SystemTimeOfDayInformation = 3,
} SYSTEM_INFORMATION_CLASS;

typedef struct _SYSTEM_TIMEOFDAY_INFORMATION {
    LARGE_INTEGER BootTime;     // 100 ns units since 1601-01-01 UTC
    LARGE_INTEGER CurrentTime;
    LARGE_INTEGER TimeZoneBias; // UTC minus local time, 100 ns units
    ULONG TimeZoneId;
    ULONG Reserved;
    ULONGLONG BootTimeBias;
    ULONGLONG SleepTimeBias;
} SYSTEM_TIMEOFDAY_INFORMATION, *PSYSTEM_TIMEOFDAY_INFORMATION;

static_assert(sizeof(SYSTEM_INFO) == 48 && sizeof(MEMORYSTATUSEX) == 64);
static_assert(sizeof(PROCESS_MEMORY_COUNTERS) == 72 && sizeof(PROCESS_MEMORY_COUNTERS_EX) == 80);
static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOEXW) == 284);
static_assert(sizeof(SYSTEM_TIMEOFDAY_INFORMATION) == 48);

#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256

void GetSystemInfo(LPSYSTEM_INFO info);
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status);
// Only the calling process (GetCurrentProcess()); cb is sizeof PROCESS_MEMORY_COUNTERS or of the _EX form.
BOOL GetProcessMemoryInfo(HANDLE process, PPROCESS_MEMORY_COUNTERS counters, DWORD cb);
// Both take the plain or the EX record, told apart by its size field.
NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOW info);
BOOL GetVersionExW(LPOSVERSIONINFOW info);
// Every process here is a native 64-bit one: always FALSE.
BOOL IsWow64Process(HANDLE process, PBOOL wow64);
// Only SystemTimeOfDayInformation; the boot time stays the same for the life of the machine's boot.
NTSTATUS NtQuerySystemInformation(SYSTEM_INFORMATION_CLASS infoClass, PVOID info, ULONG infoBytes, PULONG returnBytes);
// The Linux user; the A form in the ANSI code page. *size is in characters with the null, both ways.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
// The host name up to its first dot, upper-case, at most MAX_COMPUTERNAME_LENGTH characters.
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
LANGID GetUserDefaultUILanguage();
LANGID GetSystemDefaultUILanguage();

namespace w32c {

// The first eight bytes of the kernel's identifier of this boot (fixed from boot to shutdown, whatever
// the clock does); false where the system has none.
bool GetKernelBootIdentifier(uint8_t out[8]);
// Tests: the boot time (seconds since 1970) the system queries answer, instead of the kernel's, which
// it derives from the wall clock; nullptr restores it.
void SetBootTimeSourceForTests(int64_t (*source)());

} // namespace w32c
