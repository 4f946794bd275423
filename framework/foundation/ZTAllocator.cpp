/*
 * Hands out memory blocks with a header in front, so that Free, GetBlockSize and GetOwner need
 * nothing but the block's address. While blocks are outstanding the owning allocator holds a
 * shared reference to itself, so it lives until the last one is freed, even when nobody else holds
 * it. Virtual regions go another way: their record carries size and owner, and they have no
 * header. A counted process-wide default allocator is kept beside this.
 */
#include "framework/foundation/ZTAllocator.h"

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTMemory.h"

namespace Zantor {
namespace {

// In front of every block. 64-bit sizes: a block may exceed 2 GB here.
struct BlockHeader {
    // A plain pointer is enough, because the owner's reference to itself lasts as long as its
    // blocks. It is null for a block allocated without an owner.
    ZTAllocator* owner;
    uint64_t size : 56;
    uint64_t kind : 8;
};
static_assert(sizeof(BlockHeader) == ZTAllocator::kHeaderSize);
// Keeps a size within its 56-bit field and the later addition of the header from wrapping.
constexpr size_t kMaxBlockSize = (size_t(1) << 56) - 1 - ZTAllocator::kHeaderSize;

// Valid only for addresses that Allocate returned; the memory of a virtual region has no header to
// step back to.
BlockHeader* HeaderOf(const void* block) {
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(const_cast<void*>(block)) - ZTAllocator::kHeaderSize);
}

[[noreturn]] void ThrowNoMemory(size_t size) { throw ZTAllocException(400, "", 0, "", int64_t(size)); }

// The process-wide default: its holder, the user count and the shut-down mark.
struct DefaultHolder {
    std::shared_ptr<ZTAllocator> allocator;
};
// Constant initialisation makes these usable from constructors of other static objects, and a
// plain holder pointer means that nothing is destroyed automatically at process exit.
constinit std::atomic<DefaultHolder*> gDefault{nullptr};
constinit std::atomic<int32_t> gDefaultUsers{0};
constinit std::atomic<bool> gShutDown{false};

} // namespace

ZTAllocator::~ZTAllocator() = default;

void ZTAllocator::AcquireDefault() {
    if (gDefaultUsers.fetch_add(1) == 0) gDefault.store(new DefaultHolder{std::make_shared<ZTAllocator>()});
}

void ZTAllocator::ReleaseDefault() {
    // Only the holder's reference goes here; the allocator itself stays alive while other holders
    // or its own blocks keep it.
    if (gDefaultUsers.fetch_sub(1) == 1) delete gDefault.exchange(nullptr);
}

std::shared_ptr<ZTAllocator> ZTAllocator::GetDefault() {
    // Once marked, the answer is empty even while the holder still exists.
    if (gShutDown.load()) return {};
    DefaultHolder* holder = gDefault.load();
    return holder ? holder->allocator : std::shared_ptr<ZTAllocator>();
}

void ZTAllocator::MarkShutDown() { gShutDown.store(true); }

void ZTAllocator::RetainForBlock(const std::shared_ptr<ZTAllocator>& self) {
    // Above 0 the self reference is already set, so counting needs no lock. A failed exchange
    // reloads n, and the loop tests it again.
    int64_t n = m_blocks.load();
    while (n > 0)
        if (m_blocks.compare_exchange_weak(n, n + 1)) return;
    // Crossing 0 happens only under the lock, so that the self reference follows the count.
    std::lock_guard<std::mutex> hold(m_selfLock);
    // Another thread may have raised the count before the lock was taken, so only the one that
    // really leaves 0 sets the reference.
    if (m_blocks.fetch_add(1) == 0) m_self = self;
}

void ZTAllocator::ReleaseForBlock() {
    int64_t n = m_blocks.load();
    // The mirror of RetainForBlock: counts above 1 drop without the lock, and the step that may
    // reach 0 is left to the locked part.
    while (n > 1)
        if (m_blocks.compare_exchange_weak(n, n - 1)) return;
    std::shared_ptr<ZTAllocator> last;  // dropped after the lock is let go: it may end this allocator
    {
        std::lock_guard<std::mutex> hold(m_selfLock);
        if (m_blocks.fetch_sub(1) == 1) last.swap(m_self);
    }
}

void* ZTAllocator::Allocate(const std::shared_ptr<ZTAllocator>& owner, size_t size, Kind kind) {
    if (size > kMaxBlockSize) ThrowNoMemory(size);
    const size_t total = size + kHeaderSize;
    void* memory = kind == kVirtual ? AllocateVirtualMemory(total) : AllocateProcessHeap(total);
    if (!memory) ThrowNoMemory(size);
    auto* header = static_cast<BlockHeader*>(memory);
    header->owner = owner.get();
    header->size = size;
    header->kind = kind;
    if (owner) {
        owner->RetainForBlock(owner);
        // The total includes the header, and Free subtracts the same sum, so both sides have to
        // change together.
        owner->TotalOf(kind).fetch_add(int64_t(total));
    }
    return static_cast<char*>(memory) + kHeaderSize;
}

void* ZTAllocator::AllocateVirtual(const std::shared_ptr<ZTAllocator>& owner, size_t size) {
    return Allocate(owner, size, kVirtual);
}

void* ZTAllocator::AllocateHeap(const std::shared_ptr<ZTAllocator>& owner, size_t size) {
    return Allocate(owner, size, kHeap);
}

void ZTAllocator::Free(void* block) {
    if (!block) return;
    BlockHeader* header = HeaderOf(block);
    // Owner, kind and size are copied out first, since the header is released together with the
    // block.
    ZTAllocator* owner = header->owner;
    const uint32_t kind = header->kind;
    const int64_t total = int64_t(header->size) + int64_t(kHeaderSize);
    if (owner) owner->TotalOf(kind).fetch_sub(total);
    if (kind == kVirtual)
        FreeVirtualMemory(header);
    else
        FreeProcessHeap(header);
    // Comes last because it may end the allocator; the total above has to be adjusted while the
    // owner is sure to exist.
    if (owner) owner->ReleaseForBlock();
}

int64_t ZTAllocator::GetBlockSize(const void* block) { return block ? int64_t(HeaderOf(block)->size) : 0; }

std::shared_ptr<ZTAllocator> ZTAllocator::GetOwner(const void* block) {
    if (!block) return {};
    ZTAllocator* owner = HeaderOf(block)->owner;
    if (!owner) return {};
    // The lock keeps m_self from being set or swapped out during the copy. The caller keeps the
    // block allocated throughout, which also keeps the owner alive.
    std::lock_guard<std::mutex> hold(owner->m_selfLock);
    return owner->m_self;
}

void ZTAllocator::AllocateVirtualRegion(SVirtualMemoryArea& region, const std::shared_ptr<ZTAllocator>& owner,
                                        size_t size) {
    void* memory = AllocateVirtualMemory(size);
    if (!memory) ThrowNoMemory(size);
    // A region adds to the virtual total but not to the block count; the shared reference stored
    // in the region keeps the owner alive instead.
    if (owner) owner->m_virtualTotal.fetch_add(int64_t(size));
    region.address = memory;
    region.size = size;
    region.allocator = owner;
    region.zeroed = true;
}

void ZTAllocator::FreeVirtualRegion(SVirtualMemoryArea& region) {
    // Done before the reset below, which may drop the last reference to the allocator.
    if (region.allocator) region.allocator->m_virtualTotal.fetch_sub(int64_t(region.size));
    FreeVirtualMemory(region.address);
    region.address = nullptr;
    region.size = 0;
    region.allocator.reset();
    region.zeroed = false;
}

} // namespace Zantor
