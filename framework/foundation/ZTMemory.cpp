/*
 * Wraps the Win32 page and heap allocators, the memory counters and the C byte routines in
 * stateless functions; a block must go back through the release function that pairs with its
 * allocator.
 */
#include "framework/foundation/ZTMemory.h"

#include <cstring>

#include "win32compat/kernel/Memory.h"
#include "win32compat/kernel/SystemInfo.h"
#include "win32compat/kernel/Threads.h"

namespace Zantor {

void* AllocateVirtualMemory(size_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
}

void FreeVirtualMemory(void* block) {
    // MEM_RELEASE demands a size of 0 and the base address that VirtualAlloc returned.
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}

void* AllocateProcessHeap(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void FreeProcessHeap(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

void GetMemoryStatus(SMemoryStatus& out) {
    out = SMemoryStatus();
    MEMORYSTATUSEX status{};
    // The call fails unless the structure's own size is filled in first.
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        out.totalPhysical = status.ullTotalPhys;
        out.availablePhysical = status.ullAvailPhys;
        out.totalVirtual = status.ullTotalVirtual;
        out.availableVirtual = status.ullAvailVirtual;
        out.memoryLoad = status.dwMemoryLoad;
        // Shifting by 20 divides by 1 MiB: 5 MiB plus 300 KiB in use gives 5.
        out.usedVirtual = uint32_t((status.ullTotalVirtual - status.ullAvailVirtual) >> 20);
    }
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PPROCESS_MEMORY_COUNTERS>(&counters),
                             sizeof counters))
        out.processPrivate = counters.PrivateUsage;
}

void CopyBytes(void* destination, const void* source, size_t count) {
    // memcpy must not be given null pointers even for no bytes, so an empty copy skips it.
    if (count) std::memcpy(destination, source, count);
}

void MoveBytes(void* destination, const void* source, size_t count) {
    if (count) std::memmove(destination, source, count);
}

bool IsEqualMemory(const void* a, size_t countA, const void* b, size_t countB) {
    if (countA != countB) return false;
    return countA == 0 || std::memcmp(a, b, countA) == 0;
}

void ZeroWords(void* block, int32_t count) {
    // 3 words clear 12 bytes; a negative count would turn into a huge size_t, hence the test.
    if (count > 0) std::memset(block, 0, size_t(count) * 4);
}

} // namespace Zantor
