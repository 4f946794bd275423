#include "framework/platform/BootStampWin.h"

#include <cstring>
#include <optional>

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/MonitorsWin.h"
#include "win32compat/kernel/Modules.h"
#include "win32compat/kernel/NamedObjects.h"
#include "win32compat/kernel/SystemInfo.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

constexpr char16_t kStampEventName[] = u"{4e8b2f17-6ad3-4c91-b05e-92f7d1c3a684}";
constexpr char16_t kStampMutexName[] = u"{d3a06c59-1e7b-48f2-a6c4-5b89e02f7d31}";
constexpr char kStampFileName[] = "bootstamp.txt";
// A process that took the mutex and died before signalling leaves it abandoned: the next waiter that
// times out takes it over, and after this many rounds a waiter gives up without a stamp.
constexpr DWORD kStampWaitMs = 10000;
constexpr int kStampWaitRounds = 3;

HANDLE g_event = nullptr;
HANDLE g_mutex = nullptr;
std::optional<std::string> g_stamp;

ZTString UserObjectName(const char16_t* guid) {
    ZTString user;
    Legacy::GetUserNameHex(user);
    ZTString name(guid);
    name.Append(u"-", 1);
    name.Append(user);
    return name;
}

bool IsExistingFolder(const ZTString& path) {
    return PathExists(path) && IsFolder(path);
}

// The mutex is ours: write the stamp of this boot, or leave no stale file behind.
void WriteStamp(const ZTString& folder, const ZTString& file) {
    bool written = false;
    try {
        std::string stamp;
        if (GetBootStamp(stamp)) {
            if (!PathExists(folder)) CreateFolderTree(folder);
            if (IsExistingFolder(folder) && !IsExistingFolder(file)) {
                ZTFileHandle handle(file, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0);
                written = handle.Write(stamp.data(), int32_t(stamp.size())) == int32_t(stamp.size()) &&
                          handle.SetSize(int64_t(stamp.size()));
            }
        }
    } catch (...) {
    }
    if (!written) {
        try {
            if (PathExists(file) && !IsFolder(file)) DeleteFile(file);
        } catch (...) {
        }
    }
}

void ReadStamp(const ZTString& file) {
    if (!PathExists(file) || IsFolder(file)) return;
    ZTFileHandle handle(file, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadShared, 0);
    const uint64_t size = handle.GetSize();
    if (size > 4096) return;
    std::string bytes(size_t(size), '\0');
    if (handle.Read(bytes.data(), int32_t(size)) != int32_t(size)) return;
    g_stamp = std::move(bytes);
}

} // namespace

std::string FormatBootStamp(const uint8_t bytes[8]) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 8; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

bool GetBootStamp(std::string& out) {
    // The boot time moves with every clock step; the kernel's boot identifier does not, so that processes
    // started before and after a step keep one shared folder.
    uint8_t identifier[8];
    if (w32c::GetKernelBootIdentifier(identifier)) {
        out = FormatBootStamp(identifier);
        return true;
    }
    HMODULE ntdll = LoadLibraryW(u"ntdll.dll");
    if (!ntdll) return false;
    using Query = NTSTATUS (*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<Query>(GetProcAddress(ntdll, "NtQuerySystemInformation"));
    uint8_t buffer[48] = {};
    const bool ok = query && query(SystemTimeOfDayInformation, buffer, sizeof buffer, nullptr) == STATUS_SUCCESS;
    FreeLibrary(ntdll);
    if (!ok) return false;
    out = FormatBootStamp(buffer);
    return true;
}

void SettleBootStamp(const ZTString& folder) noexcept {
    if (g_stamp) return;
    try {
        // Only the Windows platform kind keeps a stamp per boot.
        if (GetPlatformKind() != 1) return;
        ZTString eventName, mutexName;
        GetBootStampObjectNames(eventName, mutexName);
        if (!g_event) g_event = CreateEventW(nullptr, TRUE, FALSE, eventName.GetBuffer());
        if (!g_mutex) g_mutex = CreateMutexW(nullptr, FALSE, mutexName.GetBuffer());
        if (!g_event || !g_mutex) return;
        ZTString file = folder;
        AppendPath(file, ZTString(kStampFileName));
        for (int round = 0; round < kStampWaitRounds; ++round) {
            if (WaitForSingleObject(g_event, 0) == WAIT_OBJECT_0) break;
            const DWORD taken = WaitForSingleObject(g_mutex, 0);
            if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) {
                // Held for the rest of the process's life: the stamp is settled once per boot.
                WriteStamp(folder, file);
                SetEvent(g_event);
                break;
            }
            if (WaitForSingleObject(g_event, kStampWaitMs) == WAIT_OBJECT_0) break;
        }
        if (WaitForSingleObject(g_event, 0) != WAIT_OBJECT_0) return;
        ReadStamp(file);
    } catch (...) {
    }
}

bool CopyBootStamp(char* buffer, int32_t& length) noexcept {
    if (!g_stamp || !buffer || length < int32_t(g_stamp->size())) return false;
    std::memcpy(buffer, g_stamp->data(), g_stamp->size());
    length = int32_t(g_stamp->size());
    return true;
}

void GetBootStampObjectNames(ZTString& eventName, ZTString& mutexName) {
    eventName = UserObjectName(kStampEventName);
    mutexName = UserObjectName(kStampMutexName);
}

void ReleaseBootStamp() noexcept {
    if (g_mutex) CloseHandle(g_mutex);
    if (g_event) CloseHandle(g_event);
    g_mutex = nullptr;
    g_event = nullptr;
    g_stamp.reset();
}

} // namespace Zantor
