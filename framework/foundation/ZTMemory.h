#pragma once
// Raw memory and memory statistics, beneath the framework allocator and the swap memory.
#include <cstddef>
#include <cstdint>

namespace Zantor {

struct SMemoryStatus {
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t totalVirtual = 0;      // the process's user address space
    uint64_t availableVirtual = 0;  // not reserved or committed
    uint64_t processPrivate = 0;    // privately committed by the process
    uint32_t memoryLoad = 0;        // percent of physical memory in use
    uint32_t usedVirtual = 0;       // total minus available virtual, in whole MiB
};

// Whole pages, reserved and committed at once, read-write; null on failure.
void* AllocateVirtualMemory(size_t size);
void FreeVirtualMemory(void* block);
// The process heap; null on failure.
void* AllocateProcessHeap(size_t size);
void FreeProcessHeap(void* block);

// Fields whose query fails stay 0.
void GetMemoryStatus(SMemoryStatus& out);

void CopyBytes(void* destination, const void* source, size_t count);
// Blocks may overlap.
void MoveBytes(void* destination, const void* source, size_t count);
// True when the counts are equal and so are the bytes.
bool IsEqualMemory(const void* a, size_t countA, const void* b, size_t countB);
// count 32-bit words set to 0; nothing for a count of 0 or less.
void ZeroWords(void* block, int32_t count);

} // namespace Zantor
