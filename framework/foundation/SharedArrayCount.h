#pragma once
// The use count in front of a heap array shared by copies of ZTString and ZTData. Count and elements
// share one allocation; the count changes atomically so that sharers may live on different threads.
#include <atomic>
#include <cstddef>
#include <new>

namespace Zantor::detail {

struct SharedArrayCount {
    std::atomic<long> uses;
};

// A new array of `bytes` bytes used once; answers the elements, the count in `count`.
inline void* NewSharedArray(size_t bytes, SharedArrayCount*& count) {
    void* block = ::operator new(sizeof(SharedArrayCount) + bytes);
    count = new (block) SharedArrayCount{1};
    return count + 1;
}

inline void AddUse(SharedArrayCount* count) noexcept { count->uses.fetch_add(1, std::memory_order_relaxed); }

inline void DropUse(SharedArrayCount* count) noexcept {
    if (count->uses.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        count->~SharedArrayCount();
        ::operator delete(count);
    }
}

// Acquire pairs with the release of other sharers' DropUse, so their reads are over before we write.
inline bool IsUnique(const SharedArrayCount* count) noexcept {
    return count->uses.load(std::memory_order_acquire) == 1;
}

} // namespace Zantor::detail
