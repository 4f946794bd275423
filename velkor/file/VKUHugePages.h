#pragma once
// Large buffers in transparent huge pages where the system offers them on request: a buffer written for
// the first time then takes one page fault per 2 MiB instead of one per 4 KiB. Advice only: where it is
// refused, nothing changes but the speed.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Velkor {

constexpr size_t kHugePageBytes = size_t(2) << 20;

// Advises the whole huge pages that lie inside [bytes, bytes + count); to be called before they are
// first written.
void AdviseHugePages(void* bytes, size_t count) noexcept;

struct VKUFreeDeleter {
    void operator()(uint8_t* p) const noexcept;
};
using VKUHugeBlock = std::unique_ptr<uint8_t[], VKUFreeDeleter>;

// count bytes (a multiple of kHugePageBytes) aligned to a huge page and advised, left uninitialised.
VKUHugeBlock AllocateHugeBlock(size_t count);

// Row tables of huge-page size are kept for the next load when they are freed, up to kKeptRowBytes in
// all: a load then writes memory the process already has instead of having the system clear fresh pages
// for it (most of a load's time otherwise).
constexpr size_t kKeptRowBytes = size_t(256) << 20;
// At least bytes (rounded up to huge pages): the smallest kept block that holds them, else a new one.
uint8_t* TakeRowBlock(size_t bytes);
// A block from TakeRowBlock with the size asked for; kept while the kept blocks stay within the limit.
void GiveRowBlock(uint8_t* block, size_t bytes) noexcept;
// Frees every kept block; answers the bytes they held.
size_t DropKeptRowBlocks() noexcept;

// The allocator of row tables: small tables from the heap, large ones through the kept blocks.
template <class T>
struct VKURowAllocator {
    using value_type = T;
    VKURowAllocator() noexcept = default;
    template <class U>
    VKURowAllocator(const VKURowAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n * sizeof(T) < kHugePageBytes) return std::allocator<T>().allocate(n);
        return reinterpret_cast<T*>(TakeRowBlock(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n * sizeof(T) < kHugePageBytes) {
            std::allocator<T>().deallocate(p, n);
            return;
        }
        GiveRowBlock(reinterpret_cast<uint8_t*>(p), n * sizeof(T));
    }
    template <class U>
    bool operator==(const VKURowAllocator<U>&) const noexcept {
        return true;
    }
};

} // namespace Velkor
