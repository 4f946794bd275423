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

} // namespace Velkor
