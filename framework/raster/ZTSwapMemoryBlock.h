#pragma once
// One slot of a collector handed to a client: names its collector and slot and carries the slot's state.
#include <atomic>
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTSwapAllocator;
class ZTSwapMemoryBlockCollector;
class ZTSwapCompressedMemoryBlock;

class ZTSwapMemoryBlock {
public:
    enum Flag : uint32_t {
        kDirty = 1,        // written since the last write-out
        kInitialised = 2,  // the slot holds data
        kSwapped = 4,      // the swap file holds the current data; memory must be read back
    };
    static constexpr uint8_t kNoSlot = 255;

    static std::shared_ptr<ZTSwapMemoryBlock> Create(std::shared_ptr<ZTSwapAllocator> owner,
                                                     ZTSwapMemoryBlockCollector* collector, int32_t slot);
    ZTSwapMemoryBlock(std::shared_ptr<ZTSwapAllocator> owner, ZTSwapMemoryBlockCollector* collector, int32_t slot);
    // Hands the slot back through the owner allocator; never throws.
    ~ZTSwapMemoryBlock();
    ZTSwapMemoryBlock(const ZTSwapMemoryBlock&) = delete;
    ZTSwapMemoryBlock& operator=(const ZTSwapMemoryBlock&) = delete;

    bool IsInitialised() const { return GetFlags() & kInitialised; }
    // The data counts as gone: it is neither written out nor read back.
    void ClearFlags() { m_flags.store(0, std::memory_order_relaxed); }
    uint32_t GetFlags() const { return m_flags.load(std::memory_order_relaxed); }
    void SetFlags(uint32_t flags) { m_flags.store(flags, std::memory_order_relaxed); }

    ZTSwapMemoryBlockCollector* GetCollector() const { return m_collector; }
    int32_t GetSlot() const { return m_slot; }
    const std::shared_ptr<ZTSwapAllocator>& GetAllocator() const { return m_allocator; }

    // The memory object that holds this block as its copy; guarded by the collector's spin lock, since an
    // evictor looks for it while another thread attaches the block.
    void SetOwnerObject(const std::shared_ptr<ZTSwapCompressedMemoryBlock>& owner);
    std::weak_ptr<ZTSwapCompressedMemoryBlock> GetOwnerObject() const;

private:
    friend class ZTSwapMemoryBlockCollector;

    std::shared_ptr<ZTSwapAllocator> m_allocator;
    ZTSwapMemoryBlockCollector* m_collector;
    uint8_t m_slot;
    std::atomic<uint32_t> m_flags{0};
    std::weak_ptr<ZTSwapCompressedMemoryBlock> m_ownerObject;
};

// Locks a block through its allocator for the extent of a scope, unless Take hands the address out.
class SwapBlockLockGuard {
public:
    SwapBlockLockGuard(const std::shared_ptr<ZTSwapMemoryBlock>& block, bool readOnly);
    ~SwapBlockLockGuard();
    SwapBlockLockGuard(const SwapBlockLockGuard&) = delete;
    SwapBlockLockGuard& operator=(const SwapBlockLockGuard&) = delete;

    uint8_t* Get() const { return m_address; }
    // The block stays locked; the caller unlocks it.
    uint8_t* Take() {
        uint8_t* address = m_address;
        m_address = nullptr;
        return address;
    }

private:
    std::shared_ptr<ZTSwapMemoryBlock> m_block;
    uint8_t* m_address = nullptr;
};

} // namespace Zantor
