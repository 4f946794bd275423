/*
 * Ties an image block's state to the memory that holds its plain and compressed bytes, and gives
 * scoped locking of it. The attach functions take a new block from the matching allocator of the
 * owner, make the state its owner object and swap it in. The displaced block goes back to the
 * caller, who thereby decides when it is let go. None of them changes m_compressedCurrent, so
 * saying which copy is current is left to the caller.
 */
#include "framework/raster/ZTSwapCompressedMemoryBlock.h"

#include <atomic>

#include "framework/raster/ZTSwapAllocator.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTSwapMemoryBlock.h"

namespace Zantor {
namespace {

std::atomic<int32_t> gSerial{0};

} // namespace

ZTSwapCompressedMemoryBlock::Ref ZTSwapCompressedMemoryBlock::Create(
    const std::shared_ptr<ZTSwapCompressedMemoryAllocator>& owner, int32_t uncompressedSize) {
    return std::make_shared<ZTSwapCompressedMemoryBlock>(owner, uncompressedSize);
}

ZTSwapCompressedMemoryBlock::ZTSwapCompressedMemoryBlock(const std::shared_ptr<ZTSwapCompressedMemoryAllocator>& owner,
                                                         int32_t uncompressedSize)
    : m_owner(owner),
      m_uncompressedSize(uncompressedSize),
      m_serial(gSerial.fetch_add(1, std::memory_order_relaxed) + 1) {}

ZTSwapCompressedMemoryBlock::~ZTSwapCompressedMemoryBlock() {
    // Both memory blocks go before the owner, because the owner holds the allocators they came
    // from.
    m_compressed.reset();
    m_uncompressed.reset();
    m_owner.reset();
}

ZTSwapCompressedMemoryBlock::MemoryRef ZTSwapCompressedMemoryBlock::AttachUncompressed(const Ref& ref) {
    if (!ref || !ref->m_owner) return {};
    MemoryRef memory = ref->m_owner->GetPlainAllocator()->NewBlock(ref->m_uncompressedSize);
    memory->SetOwnerObject(ref);
    ref->m_uncompressed.swap(memory);
    return memory;
}

ZTSwapCompressedMemoryBlock::MemoryRef ZTSwapCompressedMemoryBlock::AttachCompressed(const Ref& ref,
                                                                                     int32_t compressedSize) {
    if (!ref || !ref->m_owner) return {};
    MemoryRef memory = ref->m_owner->GetCompressedAllocator()->NewBlock(compressedSize);
    return ReplaceCompressed(ref, std::move(memory), compressedSize);
}

ZTSwapCompressedMemoryBlock::MemoryRef ZTSwapCompressedMemoryBlock::ReplaceCompressed(const Ref& ref, MemoryRef memory,
                                                                                      int32_t compressedSize) {
    if (!ref) return {};
    // An empty memory detaches the compressed copy; compressedSize is stored even then, so the
    // caller must pass a matching size.
    if (memory) memory->SetOwnerObject(ref);
    ref->m_compressed.swap(memory);
    ref->m_compressedSize = compressedSize;
    return memory;
}

SwapMemoryLockGuard::SwapMemoryLockGuard(const ZTSwapCompressedMemoryBlock::Ref& ref, bool readOnly) : m_ref(ref) {
    if (m_ref) m_address = ZTSwapCompressedMemoryAllocator::Lock(m_ref, readOnly);
}

SwapMemoryLockGuard::~SwapMemoryLockGuard() {
    // No address means nothing was locked, so there is nothing to unlock. Exceptions stop here
    // because one leaving a destructor would end the process.
    if (!m_address) return;
    try {
        ZTSwapCompressedMemoryAllocator::Unlock(m_ref);
    } catch (...) {
    }
}

} // namespace Zantor
