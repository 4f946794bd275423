#pragma once
// The framework's accounting allocator. Blocks carry a 16-byte header naming their allocator, kind and
// size, so that any block can be freed and its owner found without a lookup; each allocator keeps a byte
// total per kind. While any of its blocks is still allocated, an allocator stays alive.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

namespace Zantor {

class ZTAllocator;

// Pages for a large buffer, without a header.
struct SVirtualMemoryArea {
    void* address = nullptr;
    size_t size = 0;
    std::shared_ptr<ZTAllocator> allocator;
    // Every byte still as the system handed it out (zero): a user that may have written it clears this.
    bool zeroed = false;
};

class ZTAllocator {
public:
    static constexpr size_t kHeaderSize = 16;
    enum Kind : uint32_t { kVirtual = 0, kHeap = 1 };

    ZTAllocator() = default;
    virtual ~ZTAllocator();
    ZTAllocator(const ZTAllocator&) = delete;
    ZTAllocator& operator=(const ZTAllocator&) = delete;

    // One more, or one fewer, user of the process-wide default allocator; the first creates it and the
    // last drops it. Called while static objects are made and destroyed.
    static void AcquireDefault();
    static void ReleaseDefault();
    // Empty if no default exists, and always empty after the shut-down mark.
    static std::shared_ptr<ZTAllocator> GetDefault();
    // Last thing the application does on exit: blocks allocated after it have no owner.
    static void MarkShutDown();

    // size bytes behind a header, of whole pages or from the process heap; an empty owner counts nothing.
    // Failure throws ZTAllocException 400 and counts nothing.
    static void* AllocateVirtual(const std::shared_ptr<ZTAllocator>& owner, size_t size);
    static void* AllocateHeap(const std::shared_ptr<ZTAllocator>& owner, size_t size);
    // Either kind; null is ignored.
    static void Free(void* block);
    // The requested size; 0 for null.
    static int64_t GetBlockSize(const void* block);
    // Empty when block is null or was made without an owner.
    static std::shared_ptr<ZTAllocator> GetOwner(const void* block);

    // Exactly size bytes of pages, no header; counted in the owner's virtual total.
    static void AllocateVirtualRegion(SVirtualMemoryArea& region, const std::shared_ptr<ZTAllocator>& owner,
                                      size_t size);
    static void FreeVirtualRegion(SVirtualMemoryArea& region);

    // Bytes held, headers included.
    int64_t GetVirtualTotal() const { return m_virtualTotal.load(std::memory_order_relaxed); }
    int64_t GetHeapTotal() const { return m_heapTotal.load(std::memory_order_relaxed); }
    // The totals when the allocator was made.
    int64_t GetVirtualMark() const { return m_virtualMark; }
    int64_t GetHeapMark() const { return m_heapMark; }

private:
    static void* Allocate(const std::shared_ptr<ZTAllocator>& owner, size_t size, Kind kind);
    std::atomic<int64_t>& TotalOf(uint32_t kind) { return kind == kVirtual ? m_virtualTotal : m_heapTotal; }
    // A block's share in its allocator: the allocator keeps a reference to itself while it has blocks.
    void RetainForBlock(const std::shared_ptr<ZTAllocator>& self);
    void ReleaseForBlock();

    std::atomic<int64_t> m_virtualTotal{0};
    std::atomic<int64_t> m_heapTotal{0};
    const int64_t m_virtualMark = 0;
    const int64_t m_heapMark = 0;
    std::atomic<int64_t> m_blocks{0};
    std::mutex m_selfLock;
    std::shared_ptr<ZTAllocator> m_self;
};

// Keeps the default allocator for as long as a unit's static objects live.
struct ZTDefaultAllocatorUser {
    ZTDefaultAllocatorUser() { ZTAllocator::AcquireDefault(); }
    ~ZTDefaultAllocatorUser() { ZTAllocator::ReleaseDefault(); }
    ZTDefaultAllocatorUser(const ZTDefaultAllocatorUser&) = delete;
    ZTDefaultAllocatorUser& operator=(const ZTDefaultAllocatorUser&) = delete;
};

// Container allocator over heap blocks of the default allocator.
template <class T>
class ZTSTLHeapAllocator {
public:
    using value_type = T;
    static_assert(alignof(T) <= ZTAllocator::kHeaderSize, "blocks are aligned to 16 bytes");

    ZTSTLHeapAllocator() noexcept = default;
    template <class U>
    ZTSTLHeapAllocator(const ZTSTLHeapAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(ZTAllocator::AllocateHeap(ZTAllocator::GetDefault(), n * sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept { ZTAllocator::Free(p); }

    template <class U>
    bool operator==(const ZTSTLHeapAllocator<U>&) const noexcept {
        return true;
    }
};

} // namespace Zantor
