#pragma once
// The memory of one image block: its bytes uncompressed (a block of the swap memory's uncompressed-data
// allocator), compressed (a block of its compressed-data allocator), or both, and which copy is current.
// Callers hold the object's spin lock around every operation.
#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTSpinLock.h"

namespace Zantor {

class ZTSwapCompressedMemoryAllocator;
class ZTSwapMemoryBlock;

class ZTSwapCompressedMemoryBlock {
public:
    using Ref = std::shared_ptr<ZTSwapCompressedMemoryBlock>;
    using MemoryRef = std::shared_ptr<ZTSwapMemoryBlock>;

    static Ref Create(const std::shared_ptr<ZTSwapCompressedMemoryAllocator>& owner, int32_t uncompressedSize);
    ZTSwapCompressedMemoryBlock(const std::shared_ptr<ZTSwapCompressedMemoryAllocator>& owner, int32_t uncompressedSize);
    ~ZTSwapCompressedMemoryBlock();
    ZTSwapCompressedMemoryBlock(const ZTSwapCompressedMemoryBlock&) = delete;
    ZTSwapCompressedMemoryBlock& operator=(const ZTSwapCompressedMemoryBlock&) = delete;

    // New uncompressed memory of the uncompressed size; answers the previous memory. Nothing for an empty ref.
    static MemoryRef AttachUncompressed(const Ref& ref);
    // New compressed memory of compressedSize bytes; answers the previous compressed memory.
    static MemoryRef AttachCompressed(const Ref& ref, int32_t compressedSize);
    static MemoryRef ReplaceCompressed(const Ref& ref, MemoryRef memory, int32_t compressedSize);

    const std::shared_ptr<ZTSwapCompressedMemoryAllocator>& GetOwner() const { return m_owner; }
    const MemoryRef& GetUncompressed() const { return m_uncompressed; }
    const MemoryRef& GetCompressed() const { return m_compressed; }
    int32_t GetUncompressedSize() const { return m_uncompressedSize; }
    int32_t GetCompressedSize() const { return m_compressedSize; }
    bool IsCompressedCurrent() const { return m_compressedCurrent != 0; }
    int32_t GetSerial() const { return m_serial; }
    ZTSpinLock* GetSpinLock() { return &m_spinLock; }

    // References that lock holders keep so that they release what they locked: they do not make the
    // state shared for copy-on-write. Taken after the reference is copied, given back before it is dropped,
    // so that a racing look only overcounts the sharing.
    void AddHold() { m_holds.fetch_add(1, std::memory_order_acq_rel); }
    void DropHold() { m_holds.fetch_sub(1, std::memory_order_acq_rel); }
    // Holders of the reference other than lock holds, given one reference already in hand.
    static bool IsShared(const Ref& ref) { return ref.use_count() - ref->m_holds.load(std::memory_order_acquire) > 1; }

private:
    friend class ZTSwapCompressedMemoryAllocator;

    std::shared_ptr<ZTSwapCompressedMemoryAllocator> m_owner;
    MemoryRef m_uncompressed;
    MemoryRef m_compressed;
    int32_t m_uncompressedSize;
    int32_t m_compressedSize = 0;
    int32_t m_compressedCurrent = 0;
    int32_t m_serial;
    ZTSpinLock m_spinLock = 0;
    std::atomic<int32_t> m_holds{0};
};

// Locks a memory reference (through the swap memory) for the extent of a scope.
class SwapMemoryLockGuard {
public:
    SwapMemoryLockGuard(const ZTSwapCompressedMemoryBlock::Ref& ref, bool readOnly);
    ~SwapMemoryLockGuard();
    SwapMemoryLockGuard(const SwapMemoryLockGuard&) = delete;
    SwapMemoryLockGuard& operator=(const SwapMemoryLockGuard&) = delete;

    uint8_t* Get() const { return m_address; }

private:
    ZTSwapCompressedMemoryBlock::Ref m_ref;
    uint8_t* m_address = nullptr;
};

} // namespace Zantor
