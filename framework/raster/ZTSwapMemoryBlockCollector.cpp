#include "framework/raster/ZTSwapMemoryBlockCollector.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "framework/raster/ZTSwapFile.h"
#include "framework/raster/ZTSwapMemoryBlock.h"

namespace Zantor {
namespace {

std::atomic<int32_t> gSerial{0};

// Position of the lowest set bit, found by halving.
int32_t LowestBit(uint32_t word) {
    uint32_t w = word & (0u - word);
    int32_t position = 0;
    for (int shift : {16, 8, 4, 2, 1}) {
        if (w >> shift) {
            w >>= shift;
            position += shift;
        }
    }
    return position;
}

// Sixteen lanes of 32-bit words: four vector sums side by side.
constexpr int32_t kChecksumLanes = 16;
constexpr size_t kChecksumStep = kChecksumLanes * sizeof(uint32_t);
constexpr uint64_t kChecksumMix = 0x9E3779B97F4A7C15ull;

// A slot's checksum, which only has to tell its bytes from what a cut or a foreign write leaves in their
// place: in each lane of 32-bit words a running sum and a sum of the running sums (which weighs every
// word by its place), folded into 64 bits with the length and the bytes past the last whole step.
uint64_t SlotChecksum(const uint8_t* bytes, size_t n) {
    uint32_t a[kChecksumLanes] = {}, b[kChecksumLanes] = {};
    size_t i = 0;
#ifdef __SSE2__
    // Four named pairs, so that they stay in registers.
    __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    for (; i + kChecksumStep <= n; i += kChecksumStep) {
        const auto* v = reinterpret_cast<const __m128i*>(bytes + i);
        a0 = _mm_add_epi32(a0, _mm_loadu_si128(v));
        a1 = _mm_add_epi32(a1, _mm_loadu_si128(v + 1));
        a2 = _mm_add_epi32(a2, _mm_loadu_si128(v + 2));
        a3 = _mm_add_epi32(a3, _mm_loadu_si128(v + 3));
        b0 = _mm_add_epi32(b0, a0);
        b1 = _mm_add_epi32(b1, a1);
        b2 = _mm_add_epi32(b2, a2);
        b3 = _mm_add_epi32(b3, a3);
    }
    auto* la = reinterpret_cast<__m128i*>(a);
    auto* lb = reinterpret_cast<__m128i*>(b);
    _mm_storeu_si128(la, a0);
    _mm_storeu_si128(la + 1, a1);
    _mm_storeu_si128(la + 2, a2);
    _mm_storeu_si128(la + 3, a3);
    _mm_storeu_si128(lb, b0);
    _mm_storeu_si128(lb + 1, b1);
    _mm_storeu_si128(lb + 2, b2);
    _mm_storeu_si128(lb + 3, b3);
#else
    for (; i + kChecksumStep <= n; i += kChecksumStep) {
        uint32_t words[kChecksumLanes];
        std::memcpy(words, bytes + i, kChecksumStep);
        for (int32_t k = 0; k < kChecksumLanes; ++k) {
            a[k] += words[k];
            b[k] += a[k];
        }
    }
#endif
    uint64_t sum = n;
    for (int32_t k = 0; k < kChecksumLanes; ++k) sum = (sum ^ (uint64_t(b[k]) << 32 | a[k])) * kChecksumMix;
    for (; i < n; ++i) sum = (sum ^ bytes[i]) * kChecksumMix;
    return sum ^ (sum >> 29);
}

} // namespace

ZTSwapMemoryBlockCollector* ZTSwapMemoryBlockCollector::Create(const std::shared_ptr<ZTSwapAllocator>& owner,
                                                               int32_t slotBytes, int32_t slotCount, int32_t kind) {
    auto* collector = new ZTSwapMemoryBlockCollector(slotBytes, slotCount);
    collector->m_self = collector;
    collector->m_owner = owner;
    collector->m_serial = gSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    collector->m_kind = kind;
    return collector;
}

ZTSwapMemoryBlockCollector::ZTSwapMemoryBlockCollector(int32_t slotBytes, int32_t slotCount)
    : m_slotBytes(slotBytes),
      m_slotCount(slotCount < 0 ? 0 : (slotCount > kMaxSlots ? kMaxSlots : slotCount)),
      m_slots(size_t(m_slotCount)),
      m_slotBlocks(size_t(m_slotCount), nullptr),
      m_freeBits(size_t((m_slotCount + 31) / 32), 0u),
      m_zeroBits(size_t((m_slotCount + 31) / 32), 0u),
      m_slotSums(size_t(m_slotCount), 0u),
      m_freeCount(m_slotCount) {
    for (int32_t i = 0; i < m_slotCount; ++i) m_freeBits[size_t(i / 32)] |= 1u << (i % 32);
}

ZTSwapMemoryBlockCollector::~ZTSwapMemoryBlockCollector() {
    for (auto& slot : m_slots) slot.reset();
    m_slots.clear();
    m_freeBits.clear();
    if (m_area.address) ZTAllocator::FreeVirtualRegion(m_area);
    m_owner.reset();
}

bool ZTSwapMemoryBlockCollector::HasArea() const {
    return m_area.address && int64_t(m_area.size) >= GetByteSize();
}

void ZTSwapMemoryBlockCollector::ClearBusy() {
    int32_t count = m_busyCount.load(std::memory_order_relaxed);
    while (count > 0 && !m_busyCount.compare_exchange_weak(count, count - 1, std::memory_order_release,
                                                           std::memory_order_relaxed)) {
    }
}

void ZTSwapMemoryBlockCollector::InsertAfter(ZTSwapMemoryBlockCollector* other) {
    other->m_previous = this;
    other->m_next = m_next;
    if (m_next) m_next->m_previous = other;
    m_next = other;
}

void ZTSwapMemoryBlockCollector::Unlink() {
    if (m_previous) m_previous->m_next = m_next;
    if (m_next) m_next->m_previous = m_previous;
    m_previous = nullptr;
    m_next = nullptr;
}

SSwapFileLocation ZTSwapMemoryBlockCollector::TakeFileSegment() {
    SSwapFileLocation segment = m_segment;
    m_segment = SSwapFileLocation();
    return segment;
}

void ZTSwapMemoryBlockCollector::AttachArea(SVirtualMemoryArea&& area) {
    const bool zeroed = area.zeroed;
    m_area = std::move(area);
    m_area.zeroed = false;
    area = SVirtualMemoryArea();
    std::fill(m_zeroBits.begin(), m_zeroBits.end(), zeroed ? ~0u : 0u);
}

SVirtualMemoryArea ZTSwapMemoryBlockCollector::DetachArea() {
    SVirtualMemoryArea area = std::move(m_area);
    m_area = SVirtualMemoryArea();
    std::fill(m_zeroBits.begin(), m_zeroBits.end(), 0u);
    return area;
}

bool ZTSwapMemoryBlockCollector::TakeZeroedSlot(int32_t slot) {
    uint32_t& word = m_zeroBits[size_t(slot / 32)];
    const uint32_t bit = 1u << (slot % 32);
    const bool zeroed = (word & bit) != 0;
    word &= ~bit;
    return zeroed;
}

int32_t ZTSwapMemoryBlockCollector::FindFreeSlot(int32_t start) const {
    if (start < 0) start = 0;
    if (start >= m_slotCount) return -1;
    for (size_t w = size_t(start / 32); w < m_freeBits.size(); ++w) {
        uint32_t word = m_freeBits[w];
        if (w == size_t(start / 32)) word &= ~0u << (start % 32);
        if (word) return int32_t(w) * 32 + LowestBit(word);
    }
    return -1;
}

bool ZTSwapMemoryBlockCollector::IsSlotInUse(int32_t slot) const {
    if (slot < 0 || slot >= m_slotCount) return false;
    return (m_freeBits[size_t(slot / 32)] & (1u << (slot % 32))) == 0;
}

ZTSwapMemoryBlock* ZTSwapMemoryBlockCollector::GetLiveBlock(int32_t slot) const {
    if (slot < 0 || slot >= m_slotCount || m_slots[size_t(slot)].expired()) return nullptr;
    return m_slotBlocks[size_t(slot)];
}

std::shared_ptr<ZTSwapMemoryBlock> ZTSwapMemoryBlockCollector::TakeSlot() {
    if (m_freeCount <= 0) return {};
    const int32_t slot = FindFreeSlot(0);
    if (slot < 0) return {};
    std::shared_ptr<ZTSwapMemoryBlock> block = m_slots[size_t(slot)].lock();
    if (block) {
        block->ClearFlags();
    } else {
        block = ZTSwapMemoryBlock::Create(m_owner.lock(), this, slot);
        m_slots[size_t(slot)] = block;
        m_slotBlocks[size_t(slot)] = block.get();
    }
    m_freeBits[size_t(slot / 32)] &= ~(1u << (slot % 32));
    --m_freeCount;
    return block;
}

void ZTSwapMemoryBlockCollector::FreeSlot(ZTSwapMemoryBlock& block) {
    const int32_t slot = block.m_slot;
    if (slot >= 0 && slot < m_slotCount && IsSlotInUse(slot)) {
        m_freeBits[size_t(slot / 32)] |= 1u << (slot % 32);
        ++m_freeCount;
        m_slots[size_t(slot)].reset();
        m_slotBlocks[size_t(slot)] = nullptr;
    }
    block.m_allocator.reset();
    block.m_collector = nullptr;
    block.m_slot = ZTSwapMemoryBlock::kNoSlot;
}

uint8_t* ZTSwapMemoryBlockCollector::SlotPointer(const ZTSwapMemoryBlock& block) const {
    if (!HasArea() || block.m_slot >= m_slotCount) return nullptr;
    return static_cast<uint8_t*>(m_area.address) + size_t(block.m_slot) * size_t(m_slotBytes);
}

uint8_t* ZTSwapMemoryBlockCollector::LockSlot(ZTSwapMemoryBlock& block, bool readOnly) {
    uint8_t* address = SlotPointer(block);
    if (!address) return nullptr;
    m_lockCount.fetch_add(1, std::memory_order_relaxed);
    uint32_t flags = block.GetFlags();
    if (!readOnly) flags |= ZTSwapMemoryBlock::kDirty;
    if (!(flags & ZTSwapMemoryBlock::kInitialised)) {
        if (!TakeZeroedSlot(block.m_slot)) std::memset(address, 0, size_t(m_slotBytes));
        flags |= ZTSwapMemoryBlock::kInitialised | ZTSwapMemoryBlock::kDirty;
    }
    block.SetFlags(flags);
    return address;
}

void ZTSwapMemoryBlockCollector::UnlockSlot(ZTSwapMemoryBlock&) { m_lockCount.fetch_sub(1, std::memory_order_relaxed); }

bool ZTSwapMemoryBlockCollector::WriteOut(ZTSwapMemoryMappedFileHandle& handle) {
    if (!HasArea()) return false;
    const auto* base = static_cast<const uint8_t*>(m_area.address);
    bool ok = true;
    for (int32_t i = 0; i < m_slotCount; ++i) {
        ZTSwapMemoryBlock* block = GetLiveBlock(i);
        if (!block) continue;
        const uint32_t flags = block->GetFlags();
        if (!(flags & ZTSwapMemoryBlock::kDirty)) continue;
        const int64_t position = m_segment.offset + int64_t(i) * m_slotBytes;
        const uint8_t* slot = base + size_t(i) * size_t(m_slotBytes);
        const uint64_t sum = SlotChecksum(slot, size_t(m_slotBytes));
        if (handle.WriteAt(slot, position, m_slotBytes)) {
            m_slotSums[size_t(i)] = sum;
            block->SetFlags(flags & ~uint32_t(ZTSwapMemoryBlock::kDirty));
        } else {
            ok = false;
        }
    }
    if (!ok) return false;
    for (int32_t i = 0; i < m_slotCount; ++i) {
        if (ZTSwapMemoryBlock* block = GetLiveBlock(i))
            block->SetFlags(block->GetFlags() | ZTSwapMemoryBlock::kSwapped);
    }
    return true;
}

void ZTSwapMemoryBlockCollector::MarkContentDirty() {
    for (int32_t i = 0; i < m_slotCount; ++i) {
        ZTSwapMemoryBlock* block = GetLiveBlock(i);
        if (block && (block->GetFlags() & ZTSwapMemoryBlock::kInitialised))
            block->SetFlags(block->GetFlags() | ZTSwapMemoryBlock::kDirty);
    }
}

bool ZTSwapMemoryBlockCollector::ReadIn(ZTSwapMemoryMappedFileHandle& handle) {
    if (!HasArea()) return false;
    auto* base = static_cast<uint8_t*>(m_area.address);
    constexpr uint32_t kHeld = ZTSwapMemoryBlock::kSwapped | ZTSwapMemoryBlock::kInitialised;
    for (int32_t i = 0; i < m_slotCount; ++i) {
        ZTSwapMemoryBlock* block = GetLiveBlock(i);
        if (!block || (block->GetFlags() & kHeld) != kHeld) continue;
        const int64_t position = m_segment.offset + int64_t(i) * m_slotBytes;
        TakeZeroedSlot(i);
        uint8_t* slot = base + size_t(i) * size_t(m_slotBytes);
        if (!handle.ReadAt(slot, position, m_slotBytes)) return false;
        if (SlotChecksum(slot, size_t(m_slotBytes)) != m_slotSums[size_t(i)]) return false;
    }
    for (int32_t i = 0; i < m_slotCount; ++i) {
        if (ZTSwapMemoryBlock* block = GetLiveBlock(i))
            block->SetFlags(block->GetFlags() & ~uint32_t(ZTSwapMemoryBlock::kSwapped));
    }
    return true;
}

void CollectorBusyGuard::Release() {
    if (m_collector) m_collector->ClearBusy();
    m_collector = nullptr;
}

} // namespace Zantor
