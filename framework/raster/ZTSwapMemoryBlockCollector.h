#pragma once
// A collector: one memory area split into same-sized slots, a bitmap of free slots, and a swap-file region
// matching the area slot by slot. With an area it counts as loaded; without one, as unloaded.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTSpinLock.h"

namespace Zantor {

class ZTSwapAllocator;
class ZTSwapMemoryBlock;
class ZTSwapMemoryMappedFileHandle;

// Where a collector's slots lie in the swap file; set when the segment id and the length are not 0.
struct SSwapFileLocation {
    int32_t segmentId = 0;
    int32_t spare = 0;
    int64_t offset = 0;
    int64_t length = 0;

    bool IsSet() const { return segmentId != 0 && length != 0; }
};

class ZTSwapMemoryBlockCollector {
public:
    static constexpr int32_t kMaxSlots = 255;  // a block keeps its slot in 8 bits; 255 marks a freed block

    // Owned by whoever keeps it (the container, or the evictor of a collector that left it).
    static ZTSwapMemoryBlockCollector* Create(const std::shared_ptr<ZTSwapAllocator>& owner, int32_t slotBytes,
                                              int32_t slotCount, int32_t kind);
    ZTSwapMemoryBlockCollector(int32_t slotBytes, int32_t slotCount);
    ~ZTSwapMemoryBlockCollector();
    ZTSwapMemoryBlockCollector(const ZTSwapMemoryBlockCollector&) = delete;
    ZTSwapMemoryBlockCollector& operator=(const ZTSwapMemoryBlockCollector&) = delete;

    bool HasArea() const;
    bool HasFileSegment() const { return m_segment.IsSet(); }
    bool HasFreeSlot() const { return m_freeCount > 0; }
    bool IsLocked() const { return m_lockCount.load(std::memory_order_relaxed) > 0; }
    bool IsEmpty() const { return m_freeCount == m_slotCount; }
    // Acquires what the last ClearBusy released: a swap-out's reads of the slots come before a lock's writes.
    bool IsBusy() const { return m_busyCount.load(std::memory_order_acquire) > 0; }
    int32_t GetSlotBytes() const { return m_slotBytes; }
    int32_t GetSlotCount() const { return m_slotCount; }
    int64_t GetByteSize() const { return int64_t(m_slotBytes) * m_slotCount; }
    int32_t GetFreeCount() const { return m_freeCount; }
    int32_t GetLockCount() const { return m_lockCount.load(std::memory_order_relaxed); }
    int32_t GetKind() const { return m_kind; }
    int32_t GetSerial() const { return m_serial; }
    uint64_t GetStamp() const { return m_stamp.load(std::memory_order_relaxed); }
    void SetStamp(uint64_t stamp) { m_stamp.store(stamp, std::memory_order_relaxed); }
    std::weak_ptr<ZTSwapAllocator> GetOwner() const { return m_owner; }
    const std::vector<std::weak_ptr<ZTSwapMemoryBlock>>& GetSlots() const { return m_slots; }
    // The block in a slot while it lives, else null. The pointer stays valid while the caller holds the
    // collector's stripe: a dying block waits for that stripe to free its slot. Taking no reference here
    // keeps a block from being destroyed on the walking thread.
    ZTSwapMemoryBlock* GetLiveBlock(int32_t slot) const;
    ZTSpinLock* GetSpinLock() { return &m_spinLock; }
    const std::vector<uint32_t>& GetFreeBitmap() const { return m_freeBits; }

    // Set while the collector's last swap write failed: it stays out of the eviction order until the
    // container readmits it.
    bool HasFailedWrite() const { return m_failedWrite.load(std::memory_order_relaxed); }
    void SetFailedWrite(bool on) { m_failedWrite.store(on, std::memory_order_relaxed); }

    // Busy count + 1; answers the count before.
    int32_t MarkBusy() { return m_busyCount.fetch_add(1, std::memory_order_relaxed); }
    // Busy count - 1 when above 0.
    void ClearBusy();

    // Links of the container's lists.
    void InsertAfter(ZTSwapMemoryBlockCollector* other);
    void Unlink();
    ZTSwapMemoryBlockCollector* GetNext() const { return m_next; }
    ZTSwapMemoryBlockCollector* GetPrevious() const { return m_previous; }

    void SetFileSegment(const SSwapFileLocation& segment) { m_segment = segment; }
    SSwapFileLocation GetFileSegment() const { return m_segment; }
    SSwapFileLocation TakeFileSegment();

    void AttachArea(SVirtualMemoryArea&& area);
    SVirtualMemoryArea DetachArea();

    // The lowest free slot as a new block; empty when none is free.
    std::shared_ptr<ZTSwapMemoryBlock> TakeSlot();
    // Frees the block's slot and detaches the block from it.
    void FreeSlot(ZTSwapMemoryBlock& block);
    // Null without an area. Locking a slot for the first time zero-fills it (zeros count as written data).
    uint8_t* LockSlot(ZTSwapMemoryBlock& block, bool readOnly);
    void UnlockSlot(ZTSwapMemoryBlock& block);
    // Whether the slot still held the area's first zeros; either way it counts as written from now on.
    bool TakeZeroedSlot(int32_t slot);
    uint8_t* SlotPointer(const ZTSwapMemoryBlock& block) const;
    bool IsSlotInUse(int32_t slot) const;
    // Lowest free slot at or after start, -1 when none.
    int32_t FindFreeSlot(int32_t start) const;

    // Writes the dirty slots to the file and marks every live block as held by the file. A failed write
    // leaves that block dirty and marks nothing as held by the file. True when every write succeeded.
    bool WriteOut(ZTSwapMemoryMappedFileHandle& handle);
    // Reads back the live blocks held by the file, each checked against the checksum of what was written.
    // Flags change only when every read succeeded, so that a collector whose read failed can be read
    // again. True when every read succeeded.
    bool ReadIn(ZTSwapMemoryMappedFileHandle& handle);
    // Every live block with content counts as not yet written (its range in the file is gone).
    void MarkContentDirty();

    // Which of the container's lists holds the collector (the container's own bookkeeping).
    enum ListKind : int32_t { kInNoList = 0, kInLoadedList = 1, kInUnloadedList = 2 };
    ListKind GetList() const { return m_list; }
    void SetList(ListKind list) { m_list = list; }

private:
    std::weak_ptr<ZTSwapAllocator> m_owner;
    ZTSwapMemoryBlockCollector* m_self = nullptr;
    int32_t m_slotBytes;
    int32_t m_slotCount;
    SSwapFileLocation m_segment;
    SVirtualMemoryArea m_area;
    std::vector<std::weak_ptr<ZTSwapMemoryBlock>> m_slots;
    std::vector<ZTSwapMemoryBlock*> m_slotBlocks;
    std::vector<uint32_t> m_freeBits;
    // Slots of the area not written since the system handed it out: their first lock needs no zero fill,
    // which would only fault in every page ahead of the writer that fills the block anyway.
    std::vector<uint32_t> m_zeroBits;
    // The checksum of what each slot last wrote to the file.
    std::vector<uint64_t> m_slotSums;
    int32_t m_freeCount;
    std::atomic<int32_t> m_lockCount{0};
    std::atomic<int32_t> m_busyCount{0};
    std::atomic<uint64_t> m_stamp{0};
    std::atomic<bool> m_failedWrite{false};
    int32_t m_serial = 0;
    int32_t m_kind = 0;
    ZTSwapMemoryBlockCollector* m_previous = nullptr;
    ZTSwapMemoryBlockCollector* m_next = nullptr;
    ZTSpinLock m_spinLock = 0;
    ListKind m_list = kInNoList;
};

// Keeps a collector busy until released; on release the busy count falls by one when above 0.
class CollectorBusyGuard {
public:
    CollectorBusyGuard() = default;
    explicit CollectorBusyGuard(ZTSwapMemoryBlockCollector* collector) : m_collector(collector) {}
    ~CollectorBusyGuard() { Release(); }
    CollectorBusyGuard(const CollectorBusyGuard&) = delete;
    CollectorBusyGuard& operator=(const CollectorBusyGuard&) = delete;

    void Reset(ZTSwapMemoryBlockCollector* collector) {
        Release();
        m_collector = collector;
    }
    void Release();
    // Stops guarding without lowering the count.
    void Dismiss() { m_collector = nullptr; }

private:
    ZTSwapMemoryBlockCollector* m_collector = nullptr;
};

} // namespace Zantor
