#include "velkor/file/VKUHugePages.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace Velkor {

void AdviseHugePages(void* bytes, size_t count) noexcept {
    const auto begin = reinterpret_cast<uintptr_t>(bytes);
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

} // namespace Velkor
