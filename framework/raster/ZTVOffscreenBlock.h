#pragma once
// One block of a tiled image: what it holds (nothing changed, a changed rectangle, or everything), the
// shared reference to its swap memory, its lock and change counts, and its form as a chunk of a stream.
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/foundation/SRect.h"
#include "framework/raster/ZTVBlockDataLayout.h"

namespace Zantor {

class ZTExportStream;
class ZTImportStream;
class ZTSwapCompressedMemoryBlock;

class ZTVOffscreenBlock {
public:
    static constexpr uint32_t kClear = 0x10000000;
    static constexpr uint32_t kPartial = 0x20000000;
    static constexpr uint32_t kStateMask = 0x70000000;  // none of these set: Full

    ZTVOffscreenBlock();
    // Shares the memory and copies every field.
    ZTVOffscreenBlock(const ZTVOffscreenBlock& other);
    ZTVOffscreenBlock& operator=(const ZTVOffscreenBlock& other);
    virtual ~ZTVOffscreenBlock();

    void Reset();
    void InitFromLayout(const ZTVBlockDataLayout& layout);
    void MarkFull();
    void MarkClear();
    void AddChangedRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool IsClear() const;
    bool IsOutside(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    bool TestFlags(uint32_t mask) const;
    SRect GetChangedRect() const;
    // Counts the marks that changed the block. A task that redraws a changed block takes it before reading
    // and clears the block only if no mark came meanwhile, so that a change made during the redraw stays.
    uint32_t GetDirtyMark() const;
    bool MarkClearUnless(uint32_t dirtyMark);

    bool HasMemory() const;
    bool HasCompressedCopy() const;
    const std::shared_ptr<ZTSwapCompressedMemoryBlock>& GetMemory() const { return m_memory; }

    // The state a lock was taken on. A writer's copy-on-write replaces the block's state while readers
    // hold the old one: each holder releases the state it locked, never the block's state of the moment.
    using Hold = std::shared_ptr<ZTSwapCompressedMemoryBlock>;

    // Null without memory.
    uint8_t* LockRead(Hold& held);
    void UnlockRead(Hold& held);
    // Memory is made on the first write lock (created = 1) and reads as zeros; shared memory is copied first.
    // A block of data size 0 is refused (ZTException 1).
    uint8_t* LockWrite(int32_t& created, Hold& held);
    void UnlockWrite(Hold& held);
    void ReleaseMemory();
    void DiscardMemory();
    void DropMemoryReference() { m_memory.reset(); }
    void Touch(bool forWrite);
    void Compact(bool dropUncompressed);
    void ResetChangeCount() { m_changeCount = 0; }

    static void ShareFrom(ZTVOffscreenBlock& destination, const ZTVOffscreenBlock& source, bool copyState);
    static void MoveTo(ZTVOffscreenBlock& target, ZTVOffscreenBlock& source);

    void WriteChunk(ZTExportStream& stream, uint32_t blockIndex, uint32_t& chunkLength, uint32_t& checksum);
    // A chunk that does not start with the expected marker and index leaves the stream and the block as
    // they were. A damaged chunk (checksum, sizes that do not fit the block, a compressed form that does not
    // expand to exactly one block) sets error to 1 and keeps nothing.
    void ReadChunk(ZTImportStream& stream, uint32_t expectedIndex, uint32_t expectedChecksum, int32_t& error);
    static void WriteBitmapChunk(ZTExportStream& stream, uint32_t blockIndex, uint32_t& chunkLength, uint32_t& checksum,
                                 const ZTVBlockDataLayout& imageLayout, const ZTVOffscreenBlock& block);
    static void ReadBitmapChunk(ZTImportStream& stream, uint32_t expectedIndex, uint32_t expectedChecksum,
                                int32_t& error, const ZTVBlockDataLayout& imageLayout, ZTVOffscreenBlock& block);

    int32_t GetDataSize() const { return m_dataSize; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    uint32_t GetFlags() const;
    int32_t GetWriteLocks() const;
    int32_t GetReadLocks() const;
    int32_t GetChangeCount() const;

private:
    void Bump();
    void MarkClearLocked();
    // Both marks at one moment, and both set together.
    void GetMarks(uint32_t& flags, SRect& changed) const;
    void SetMarks(uint32_t flags, const SRect& changed);

    int32_t m_dataSize = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    // The marks: tasks compositing one image test and set them together, so they are read and written
    // under m_marksLock.
    uint32_t m_flags = 0;
    SRect m_changed{0, 0, 0, 0};
    uint32_t m_dirtyMark = 0;
    mutable std::mutex m_marksLock;
    int32_t m_writeLocks = 0;
    int32_t m_readLocks = 0;
    int32_t m_changeCount = 0;
    std::shared_ptr<ZTSwapCompressedMemoryBlock> m_memory;
    // Guards m_memory against a writer's replacement while other threads take their locks; not copied.
    mutable std::mutex m_memoryLock;
};

// One plane of pixelCount one-bit pixels, eight a byte with the first pixel in the most significant bit,
// against one byte a pixel (255 set, 0 clear; a byte of 128 or more packs to a set bit).
void PackBitmapPlane(int32_t pixelCount, const uint8_t* source, uint8_t* target);
void ExpandBitmapPlane(const uint8_t* source, int32_t pixelCount, uint8_t* target);
// The colour plane (unless the order is 1) and then the alpha plane of a block.
void PackBitmapBlock(uint8_t* target, int32_t targetImageOffset, const uint8_t* source, int32_t channelOrder,
                     int32_t sourceImageOffset, int32_t width, int32_t height);
void ExpandBitmapBlock(uint8_t* target, int32_t targetImageOffset, const uint8_t* source, int32_t channelOrder,
                       int32_t sourceImageOffset, int32_t width, int32_t height);

} // namespace Zantor
