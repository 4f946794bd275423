#pragma once
// The process-wide swap memory behind every image block. It owns two swap allocators: the plain one holds
// the pixels of image blocks as they are, the compressed-data one zlib-compressed copies of them. Before
// the plain allocator gives a collector's memory up, its blocks are compressed into the other allocator
// when that saves enough, so that most reclaimed collectors need no swap-file write at all.
//
// Lock order: block state spin lock, compression resource, collector lock stripe, collector spin lock,
// swap file. The reclaim hook, which runs inside another collector's stripe, takes block-state spin locks
// only by trying. Swap blocks are locked before a resource is taken, so a resource is never held while a
// plain collector is loaded.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"
#include "framework/raster/ZTSwapCompressedMemoryBlock.h"
#include "framework/raster/ZTSwapFile.h"

namespace Zantor {

class ZTCompressedMemoryStream;
class ZTSwapAllocator;
class ZTSwapCompressor;
class ZTSwapMemoryBlockCollector;

class ZTSwapCompressedMemoryAllocator : public std::enable_shared_from_this<ZTSwapCompressedMemoryAllocator> {
public:
    using StateRef = ZTSwapCompressedMemoryBlock::Ref;

    static constexpr int32_t kCollectorBytes = 1310720;
    static constexpr int64_t kOwnAllowance = 16777216;
    static constexpr int64_t kPoolUsageLimit = 67108864;
    static constexpr int32_t kHookTries = 4000;

    // A compression resource: a compressor and a stream, used by one thread at a time.
    struct ThreadResource {
        ZTCriticalSection lock;
        std::shared_ptr<ZTSwapCompressor> compressor;
        std::shared_ptr<ZTCompressedMemoryStream> stream;
        std::weak_ptr<ZTSwapCompressedMemoryBlock> lastServed;
    };

    static std::shared_ptr<ZTSwapCompressedMemoryAllocator> Create(int32_t collectorBytes);
    explicit ZTSwapCompressedMemoryAllocator(int32_t collectorBytes);
    virtual ~ZTSwapCompressedMemoryAllocator();
    ZTSwapCompressedMemoryAllocator(const ZTSwapCompressedMemoryAllocator&) = delete;
    ZTSwapCompressedMemoryAllocator& operator=(const ZTSwapCompressedMemoryAllocator&) = delete;

    static void CreateBlockState(StateRef& holder, const std::shared_ptr<ZTSwapCompressedMemoryAllocator>& swapMemory,
                                 int32_t size);
    // The address of the raw bytes; a current compressed copy is inflated first, and a writing lock drops it.
    static uint8_t* Lock(const StateRef& state, bool readOnly);
    // Copy-on-write for a state shared with another holder, then a writing lock.
    static uint8_t* LockForWriting(StateRef& holder, const std::shared_ptr<ZTSwapCompressedMemoryAllocator>& swapMemory);
    static void Unlock(const StateRef& state);
    static void Load(const StateRef& state, bool writing);
    static void Compress(const StateRef& state, bool markClean);
    // Gives a state its pixels from a compressed form read from outside. The form is checked first: its
    // prefix must name exactly the rest of it and it must inflate to exactly the raw size (else
    // ZTException 400, and the state is unchanged).
    static void StoreCompressed(const StateRef& state, const std::shared_ptr<ZTCompressedMemoryStream>& stream);
    static void WriteCompressed(const std::shared_ptr<ZTCompressedMemoryStream>& stream, const StateRef& state);
    static void CopyOut(const StateRef& state, void* destination);
    static void CopyBlockState(const StateRef& destination, const StateRef& source);
    static bool HasCompressedCopy(const StateRef& state);
    static void DropPlainCopy(const StateRef& state);
    // The plain allocator's reclaim hook.
    void CompressCollector(ZTSwapMemoryBlockCollector& collector);

    // max(round-up(C, 8192), 8192) < trunc(0.8 x round-up(S, 8192)).
    static bool IsWorthKeeping(int64_t compressedLength, int64_t rawSize);

    const std::shared_ptr<ZTSwapAllocator>& GetPlainAllocator() const { return m_plain; }
    const std::shared_ptr<ZTSwapAllocator>& GetCompressedAllocator() const { return m_compressed; }
    int32_t GetLevel();
    void SetLevel(int32_t level);
    void ClearResources();
    size_t GetResourceCount(bool compression);

private:
    std::shared_ptr<ThreadResource> AcquireResource(bool compression, const StateRef& state);
    // The operations with the state's spin lock held by the caller.
    static uint8_t* LockHeld(const StateRef& state, bool readOnly);
    static void CompressHeld(const StateRef& state, bool markClean, const ZTSwapMemoryBlockCollector* inPlace);
    static void DecompressInto(const StateRef& state, void* target);
    static ZTSwapCompressedMemoryBlock::MemoryRef MakeCompressedBlock(const StateRef& state, const void* bytes,
                                                                      int32_t length);

    std::shared_ptr<ZTSwapAllocator> m_plain;
    std::shared_ptr<ZTSwapAllocator> m_compressed;
    int32_t m_level = -1;
    std::vector<std::shared_ptr<ThreadResource>> m_decompressionResources;
    std::vector<std::shared_ptr<ThreadResource>> m_compressionResources;
    ZTCriticalSection m_lock;
};

// The process-wide instance: made by the first InitializeSwapMemory, released by the matching last
// TerminateSwapMemory.
bool InitializeSwapMemory();
// The same with the instance that make answers. A first call that fails (make throws or answers none)
// counts nothing, so the next call tries again.
bool InitializeSwapMemoryWith(const std::function<std::shared_ptr<ZTSwapCompressedMemoryAllocator>()>& make);
void TerminateSwapMemory();
std::shared_ptr<ZTSwapCompressedMemoryAllocator> GetSwapMemory();

// Sets the swap memory up: the memory pool with the limit, the swap file and its first segment, the stripe
// count and the reclaim hook. False when no swap file could be made. The limit is measured against what
// the swap memory itself holds; poolUsageLimit is what the plain allocator may hold before the pool
// evicts from it.
bool SetUpSwapMemory(const std::shared_ptr<ZTSwapCompressedMemoryAllocator>& swapMemory, int64_t processMemoryLimit,
                     const ZTSwapFolderList& baseFolders, int64_t initialSize, int64_t maximumSize,
                     const ZTString& applicationGuid, int32_t stripeCount, int32_t compressionLevel,
                     int64_t poolUsageLimit = ZTSwapCompressedMemoryAllocator::kPoolUsageLimit);

} // namespace Zantor
