/*
 * Hands out large buffers aligned to huge pages and keeps freed row tables for reuse. TakeRowBlock
 * looks among the kept blocks before allocating, and GiveRowBlock puts a block back or frees it.
 * Both share one record under a mutex, so they may be called from several threads.
 */
#include "velkor/file/VKUHugePages.h"

#include <sys/mman.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

namespace Velkor {

void AdviseHugePages(void* bytes, size_t count) noexcept {
    const auto begin = reinterpret_cast<uintptr_t>(bytes);
    // The start is rounded up and the end down: 4 MiB beginning at address 1 MiB advises only 2 to
    // 4 MiB. A range without a whole huge page makes no call.
    const uintptr_t first = (begin + kHugePageBytes - 1) & ~uintptr_t(kHugePageBytes - 1);
    const uintptr_t last = (begin + count) & ~uintptr_t(kHugePageBytes - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void VKUFreeDeleter::operator()(uint8_t* p) const noexcept { std::free(p); }

VKUHugeBlock AllocateHugeBlock(size_t count) {
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(kHugePageBytes, count));
    if (!p) throw std::bad_alloc();
    AdviseHugePages(p, count);
    return VKUHugeBlock(p);
}

namespace {

// 2 MiB + 1 byte becomes 4 MiB; 0 stays 0.
size_t WholeHugePages(size_t bytes) { return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1); }

// Between calls a block is in blocks or in given, not both, and bytes is the sum of the sizes in
// blocks.
struct KeptRows {
    std::mutex lock;
    std::multimap<size_t, uint8_t*> blocks;  // by size
    size_t bytes = 0;
    // The true size of each block handed out, which may be larger than the table asked for.
    std::map<uint8_t*, size_t> given;
};

KeptRows& Kept() {
    // Never destroyed, so tables freed during program exit still find it.
    static auto* kept = new KeptRows;
    return *kept;
}

} // namespace

uint8_t* TakeRowBlock(size_t bytes) {
    const size_t size = WholeHugePages(bytes);
    KeptRows& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    // A kept block far larger than asked stays for a table of its own size.
    const auto it = kept.blocks.lower_bound(size);
    // A request for three huge pages takes the smallest kept block of three to six. Its old
    // content is not cleared.
    if (it != kept.blocks.end() && it->first <= 2 * size) {
        uint8_t* block = it->second;
        const size_t blockSize = it->first;
        // Recorded first: if this throws, the block is still among the kept ones.
        kept.given.emplace(block, blockSize);
        kept.bytes -= blockSize;
        kept.blocks.erase(it);
        return block;
    }
    VKUHugeBlock fresh = AllocateHugeBlock(size);
    // fresh owns the block until it is recorded, so a throw here frees it.
    kept.given.emplace(fresh.get(), size);
    return fresh.release();
}

void GiveRowBlock(uint8_t* block, size_t bytes) noexcept {
    if (!block) return;
    size_t size = WholeHugePages(bytes);
    {
        KeptRows& kept = Kept();
        std::lock_guard<std::mutex> guard(kept.lock);
        if (const auto it = kept.given.find(block); it != kept.given.end()) {
            // A four-page block lent to a three-page table goes back as four.
            size = it->second;
            kept.given.erase(it);
        }
        if (kept.bytes + size <= kKeptRowBytes) {
            try {
                kept.blocks.emplace(size, block);
                kept.bytes += size;
                return;
            } catch (...) {
                // No room to remember it: freed below.
            }
        }
    }
    // Outside the lock's scope, so other threads need not wait for the free.
    std::free(block);
}

size_t DropKeptRowBlocks() noexcept {
    KeptRows& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    const size_t bytes = kept.bytes;
    for (auto& [size, block] : kept.blocks) std::free(block);
    kept.blocks.clear();
    kept.bytes = 0;
    return bytes;
}

} // namespace Velkor
