#include "framework/foundation/ZTMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace Zantor {
namespace {

// Releasing pages needs their length, which the caller does not pass back.
struct VirtualBlocks {
    std::mutex lock;
    std::unordered_map<void*, size_t> sizes;
};

VirtualBlocks& Blocks() {
    static VirtualBlocks* blocks = new VirtualBlocks;  // outlives every static destructor that frees pages
    return *blocks;
}

size_t PageSize() {
    static const size_t size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

void* AllocateVirtualMemory(size_t size) {
    if (size == 0) return nullptr;
    const size_t page = PageSize();
    if (size > SIZE_MAX - page) return nullptr;
    const size_t length = (size + page - 1) / page * page;
    void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    try {
        VirtualBlocks& blocks = Blocks();
        std::lock_guard<std::mutex> hold(blocks.lock);
        blocks.sizes.emplace(block, length);
    } catch (...) {
        munmap(block, length);
        return nullptr;
    }
    return block;
}

void FreeVirtualMemory(void* block) {
    if (!block) return;
    size_t length = 0;
    {
        VirtualBlocks& blocks = Blocks();
        std::lock_guard<std::mutex> hold(blocks.lock);
        auto it = blocks.sizes.find(block);
        if (it == blocks.sizes.end()) return;
        length = it->second;
        blocks.sizes.erase(it);
    }
    munmap(block, length);
}

void* AllocateProcessHeap(size_t size) { return std::malloc(size); }

void FreeProcessHeap(void* block) { std::free(block); }

void CopyBytes(void* destination, const void* source, size_t count) {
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
    if (count > 0) std::memset(block, 0, size_t(count) * 4);
}

} // namespace Zantor
