#include "framework/raster/ZTSwapMemoryBlock.h"

#include "framework/foundation/ZTSpinLock.h"
#include "framework/raster/ZTSwapAllocator.h"
#include "framework/raster/ZTSwapMemoryBlockCollector.h"

namespace Zantor {

std::shared_ptr<ZTSwapMemoryBlock> ZTSwapMemoryBlock::Create(std::shared_ptr<ZTSwapAllocator> owner,
                                                             ZTSwapMemoryBlockCollector* collector, int32_t slot) {
    return std::make_shared<ZTSwapMemoryBlock>(std::move(owner), collector, slot);
}

ZTSwapMemoryBlock::ZTSwapMemoryBlock(std::shared_ptr<ZTSwapAllocator> owner, ZTSwapMemoryBlockCollector* collector,
                                     int32_t slot)
    : m_allocator(std::move(owner)), m_collector(collector), m_slot(uint8_t(slot)) {}

ZTSwapMemoryBlock::~ZTSwapMemoryBlock() {
    if (m_collector && m_allocator) {
        try {
            m_allocator->ReleaseBlock(*this);
        } catch (...) {
        }
    }
    m_ownerObject.reset();
    m_allocator.reset();
}

void ZTSwapMemoryBlock::SetOwnerObject(const std::shared_ptr<ZTSwapCompressedMemoryBlock>& owner) {
    if (!m_collector) {
        m_ownerObject = owner;
        return;
    }
    ZTAutoSpinLock spin(m_collector->GetSpinLock());
    m_ownerObject = owner;
}

std::weak_ptr<ZTSwapCompressedMemoryBlock> ZTSwapMemoryBlock::GetOwnerObject() const {
    if (!m_collector) return m_ownerObject;
    ZTAutoSpinLock spin(m_collector->GetSpinLock());
    return m_ownerObject;
}

SwapBlockLockGuard::SwapBlockLockGuard(const std::shared_ptr<ZTSwapMemoryBlock>& block, bool readOnly) : m_block(block) {
    if (m_block && m_block->GetAllocator()) m_address = m_block->GetAllocator()->Lock(*m_block, readOnly);
}

SwapBlockLockGuard::~SwapBlockLockGuard() {
    if (!m_address || !m_block || !m_block->GetAllocator()) return;
    try {
        m_block->GetAllocator()->Unlock(*m_block);
    } catch (...) {
    }
}

} // namespace Zantor
