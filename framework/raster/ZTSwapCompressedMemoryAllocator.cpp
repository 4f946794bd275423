/*
 * Keeps the bytes of an image block as a plain copy, a compressed copy or both, in two separate
 * swap allocators. While m_compressedCurrent is set the compressed copy is the valid one and Lock
 * inflates it into the plain slot; a lock for writing drops the compressed copy, so one that
 * exists matches the block's contents. Compression happens on request, or when the plain allocator
 * evicts a collector and its hook calls CompressCollector. A state's spin lock guards its copies,
 * while m_lock guards the lists of reusable compressors. One counted instance serves the process:
 * InitializeSwapMemory makes it, SetUpSwapMemory gives it limits and a swap file, and the last
 * TerminateSwapMemory lets it go.
 */
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTSpinLock.h"
#include "framework/raster/ZTCompressedMemoryStream.h"
#include "framework/raster/ZTSwapAllocator.h"
#include "framework/raster/ZTSwapMemoryBlock.h"
#include "framework/raster/ZTSwapMemoryBlockCollector.h"
#include "framework/raster/ZTSwapVirtualMemoryPool.h"
#include "framework/raster/ZTZLibSwapCompressor.h"

namespace Zantor {
namespace {

// Guards count and holder together: whenever this lock is free, the holder is set exactly if the
// count is above zero.
std::mutex gInstanceLock;
std::atomic<int32_t> gInitializeCount{0};
std::shared_ptr<ZTSwapCompressedMemoryAllocator>* gHolder = nullptr;

[[noreturn]] void ThrowBadForm() { throw ZTException(400, "", 0, ""); }

// Compares ownership, so no strong reference has to be taken from the weak one. The expired test
// keeps an empty reference from matching an empty state.
bool SameState(const std::weak_ptr<ZTSwapCompressedMemoryBlock>& a, const ZTSwapCompressedMemoryAllocator::StateRef& b) {
    return !a.owner_before(b) && !b.owner_before(a) && !a.expired();
}

// Little-endian whatever the machine: the bytes 0x10, 0x27, 0, 0 give 10000. The caller makes sure
// that four bytes are there.
uint32_t PrefixOf(const uint8_t* form) {
    return uint32_t(form[0]) | uint32_t(form[1]) << 8 | uint32_t(form[2]) << 16 | uint32_t(form[3]) << 24;
}

} // namespace

std::shared_ptr<ZTSwapCompressedMemoryAllocator> ZTSwapCompressedMemoryAllocator::Create(int32_t collectorBytes) {
    auto memory = std::make_shared<ZTSwapCompressedMemoryAllocator>(collectorBytes);
    if (!memory->m_plain || !memory->m_compressed) return {};
    return memory;
}

// The compressed allocator reserves swap ranges as collectors are made, so once a swap file is set
// up a lack of room shows when a block is created and not first at eviction. The plain one
// reserves on the first write.
ZTSwapCompressedMemoryAllocator::ZTSwapCompressedMemoryAllocator(int32_t collectorBytes)
    : m_plain(ZTSwapAllocator::Create(collectorBytes, kOwnAllowance, false)),
      m_compressed(ZTSwapAllocator::Create(collectorBytes, kOwnAllowance, true)) {}

ZTSwapCompressedMemoryAllocator::~ZTSwapCompressedMemoryAllocator() {
    // Blocks can keep the plain allocator alive longer than this object, so the hook is taken off
    // it here.
    if (m_plain) m_plain->SetReclaimHook(nullptr);
}

int32_t ZTSwapCompressedMemoryAllocator::GetLevel() {
    ZTAutoCriticalSection hold(m_lock);
    return m_level;
}

// Reaches compressors made from now on; those in the lists keep their level until ClearResources
// drops them.
void ZTSwapCompressedMemoryAllocator::SetLevel(int32_t level) {
    ZTAutoCriticalSection hold(m_lock);
    m_level = level;
}

void ZTSwapCompressedMemoryAllocator::ClearResources() {
    ZTAutoCriticalSection hold(m_lock);
    // A resource in use at this moment lives on through the shared pointer its user holds.
    m_decompressionResources.clear();
    m_compressionResources.clear();
}

size_t ZTSwapCompressedMemoryAllocator::GetResourceCount(bool compression) {
    ZTAutoCriticalSection hold(m_lock);
    return compression ? m_compressionResources.size() : m_decompressionResources.size();
}

bool ZTSwapCompressedMemoryAllocator::IsWorthKeeping(int64_t compressedLength, int64_t rawSize) {
    // Slots come in steps of 8192, so the saving is measured in rounded sizes. For 65536 raw bytes
    // the bound is 52428: 45057 compressed bytes round to 49152 and are kept, 49153 round to 57344
    // and are not. A raw size of up to 8192 is not worth keeping at any length.
    const int64_t kept = std::max<int64_t>(RoundUpToMultiple(compressedLength, 8192), 8192);
    return kept < RoundUpToMultiple(rawSize, 8192) * 4 / 5;
}

std::shared_ptr<ZTSwapCompressedMemoryAllocator::ThreadResource> ZTSwapCompressedMemoryAllocator::AcquireResource(
    bool compression, const StateRef& state) {
    ZTAutoCriticalSection hold(m_lock);
    auto& list = compression ? m_compressionResources : m_decompressionResources;
    for (auto& resource : list) {
        // A match by state may hand out a resource that is still in use, so callers take its own
        // lock before they touch compressor or stream.
        if (SameState(resource->lastServed, state)) return resource;
    }
    for (auto& resource : list) {
        // A count of one means that the list alone holds the resource. No other thread can gain a
        // reference meanwhile, as they are given out under m_lock.
        if (resource.use_count() == 1) {
            resource->lastServed = state;
            return resource;
        }
    }
    // Sized for a whole collector, the largest block the plain allocator gives out, so a resource
    // can serve a state of another size later.
    const int32_t capacity = CompressedCapacity(m_plain->GetCollectorBytes());
    auto resource = std::make_shared<ThreadResource>();
    resource->compressor = ZTZLibSwapCompressor::Create(m_level, capacity);
    resource->stream = ZTCompressedMemoryStream::Create(capacity);
    resource->lastServed = state;
    list.push_back(resource);
    return resource;
}

void ZTSwapCompressedMemoryAllocator::CreateBlockState(StateRef& holder,
                                                       const std::shared_ptr<ZTSwapCompressedMemoryAllocator>& swapMemory,
                                                       int32_t size) {
    if (!holder) holder = ZTSwapCompressedMemoryBlock::Create(swapMemory, size);
}

ZTSwapCompressedMemoryBlock::MemoryRef ZTSwapCompressedMemoryAllocator::MakeCompressedBlock(const StateRef& state,
                                                                                            const void* bytes,
                                                                                            int32_t length) {
    // The block is filled before the caller swaps it into the state, so a throw for lack of room
    // or memory leaves the state's present copies in place.
    ZTSwapCompressedMemoryBlock::MemoryRef block = state->m_owner->m_compressed->NewBlock(length);
    block->SetOwnerObject(state);
    SwapBlockLockGuard target(block, false);
    std::memcpy(target.Get(), bytes, size_t(length));
    return block;
}

// The caller holds the state's spin lock and has made sure of a compressed copy; the target needs
// room for m_uncompressedSize bytes.
void ZTSwapCompressedMemoryAllocator::DecompressInto(const StateRef& state, void* target) {
    ZTSwapCompressedMemoryBlock& s = *state;
    SwapBlockLockGuard source(s.m_compressed, true);
    auto resource = s.m_owner->AcquireResource(false, state);
    ZTAutoCriticalSection hold(resource->lock);
    resource->compressor->Decompress(target, uint32_t(s.m_uncompressedSize), source.Get(), uint32_t(s.m_compressedSize));
}

uint8_t* ZTSwapCompressedMemoryAllocator::LockHeld(const StateRef& state, bool readOnly) {
    ZTSwapCompressedMemoryBlock& s = *state;
    if (s.m_compressedCurrent) {
        if (!s.m_uncompressed) ZTSwapCompressedMemoryBlock::AttachUncompressed(state);
        {
            // The fill has a lock for writing of its own, released before the lock that goes to
            // the caller, who may have asked for reading only.
            SwapBlockLockGuard target(s.m_uncompressed, false);
            DecompressInto(state, target.Get());
        }
        // After a lock for reading both copies stay and match, so a later Compress has no work but
        // to set flags.
        if (!readOnly) ZTSwapCompressedMemoryBlock::ReplaceCompressed(state, nullptr, 0);
        s.m_compressedCurrent = 0;
    } else if (s.m_uncompressed) {
        // A copy about to be written would go stale.
        if (!readOnly && s.m_compressed) ZTSwapCompressedMemoryBlock::ReplaceCompressed(state, nullptr, 0);
    } else {
        // Neither copy exists, as before the first use, so there is nothing to inflate and a new
        // plain block is enough.
        ZTSwapCompressedMemoryBlock::AttachUncompressed(state);
    }
    return s.m_owner->m_plain->Lock(*s.m_uncompressed, readOnly);
}

uint8_t* ZTSwapCompressedMemoryAllocator::Lock(const StateRef& state, bool readOnly) {
    if (!state) return nullptr;
    // Covers the choice and refresh of the copies and ends on return; the plain block itself stays
    // locked until Unlock.
    ZTAutoSpinLock spin(state->GetSpinLock());
    return LockHeld(state, readOnly);
}

uint8_t* ZTSwapCompressedMemoryAllocator::LockForWriting(StateRef& holder,
                                                         const std::shared_ptr<ZTSwapCompressedMemoryAllocator>& swapMemory) {
    if (!holder) return nullptr;
    // A shared state is copied before it is written, so other holders keep the old bytes. The
    // holder changes after the copy has succeeded, and a throw therefore leaves it as it was.
    // Without swapMemory the copy stays with the owner of the original.
    if (ZTSwapCompressedMemoryBlock::IsShared(holder)) {
        StateRef own;
        CreateBlockState(own, swapMemory ? swapMemory : holder->m_owner, holder->m_uncompressedSize);
        CopyBlockState(own, holder);
        holder = own;
    }
    return Lock(holder, false);
}

void ZTSwapCompressedMemoryAllocator::Unlock(const StateRef& state) {
    if (!state) return;
    ZTAutoSpinLock spin(state->GetSpinLock());
    if (state->m_uncompressed) state->m_owner->m_plain->Unlock(*state->m_uncompressed);
}

void ZTSwapCompressedMemoryAllocator::Load(const StateRef& state, bool writing) {
    if (!state) return;
    // The lock and unlock are done for their effect: the plain copy is brought up to date, and
    // with writing set the compressed copy is dropped.
    Lock(state, !writing);
    Unlock(state);
}

// Expects the state's spin lock to be held. With markClean the compressed copy becomes the valid
// one; without it the plain copy stays valid beside it. inPlace names the collector under
// eviction, or is null.
void ZTSwapCompressedMemoryAllocator::CompressHeld(const StateRef& state, bool markClean,
                                                   const ZTSwapMemoryBlockCollector* inPlace) {
    ZTSwapCompressedMemoryBlock& s = *state;
    if (!s.m_compressed && s.m_uncompressed) {
        s.m_compressedCurrent = 0;
        const ZTSwapCompressedMemoryBlock::MemoryRef plain = s.m_uncompressed;
        ZTSwapMemoryBlockCollector* collector = plain->GetCollector();
        std::optional<SwapBlockLockGuard> locked;
        const uint8_t* bytes = nullptr;
        if (inPlace && collector == inPlace) {
            // The collector being reclaimed on this thread: its slot is read where it lies. A slot that
            // never held data has nothing to compress.
            if (plain->IsInitialised()) bytes = collector->SlotPointer(*plain);
        } else {
            locked.emplace(plain, true);
            bytes = locked->Get();
        }
        if (bytes) {
            auto resource = s.m_owner->AcquireResource(true, state);
            ZTAutoCriticalSection hold(resource->lock);
            // Goes in as the room in the stream and comes back as the length of the compressed
            // form.
            uint32_t length = uint32_t(resource->stream->GetCapacity());
            resource->compressor->Compress(resource->stream->GetData(), length, bytes, uint32_t(s.m_uncompressedSize));
            resource->stream->SetLength(int32_t(length));
            resource->stream->SetUncompressedSize(s.m_uncompressedSize);
            // A form that saves too little is discarded; the plain copy then stays the sole and
            // valid one, and an eviction writes it to the swap file as it is.
            if (IsWorthKeeping(length, s.m_uncompressedSize)) {
                ZTSwapCompressedMemoryBlock::ReplaceCompressed(
                    state, MakeCompressedBlock(state, resource->stream->GetData(), int32_t(length)), int32_t(length));
            }
        }
        // The plain copy is still locked here, so no eviction sees its flags change.
        if (s.m_compressed && markClean) {
            plain->ClearFlags();
            s.m_compressedCurrent = 1;
        }
        return;
    }
    // An existing compressed copy matches the plain one, since a lock for writing would have
    // dropped it, so the flags change without compressing again.
    if (s.m_compressed && markClean) {
        if (s.m_uncompressed) s.m_uncompressed->ClearFlags();
        s.m_compressedCurrent = 1;
    }
}

void ZTSwapCompressedMemoryAllocator::Compress(const StateRef& state, bool markClean) {
    if (!state) return;
    ZTAutoSpinLock spin(state->GetSpinLock());
    CompressHeld(state, markClean, nullptr);
}

void ZTSwapCompressedMemoryAllocator::StoreCompressed(const StateRef& state,
                                                      const std::shared_ptr<ZTCompressedMemoryStream>& stream) {
    if (!state || !stream) return;
    ZTAutoSpinLock spin(state->GetSpinLock());
    ZTSwapCompressedMemoryBlock& s = *state;
    const int32_t length = stream->GetLength();
    const uint8_t* form = stream->GetData();
    // The first four bytes hold the length of what follows them: a form of 1004 bytes must begin
    // with 1000. The length is tested first so that the prefix is not read from a shorter form.
    if (length < 4 || PrefixOf(form) != uint32_t(length - 4)) ThrowBadForm();

    // Inflating once proves the form before anything of the state changes.
    ZTData scratch;
    uint8_t* raw = scratch.SetSize(s.m_uncompressedSize);
    {
        auto resource = s.m_owner->AcquireResource(false, state);
        ZTAutoCriticalSection hold(resource->lock);
        resource->compressor->Decompress(raw, uint32_t(s.m_uncompressedSize), form, uint32_t(length));
    }
    if (IsWorthKeeping(length, s.m_uncompressedSize)) {
        ZTSwapCompressedMemoryBlock::ReplaceCompressed(state, MakeCompressedBlock(state, form, length), length);
        if (s.m_uncompressed) s.m_uncompressed->ClearFlags();
        s.m_compressedCurrent = 1;
        return;
    }
    // The form saves too little, so the inflated bytes are stored instead. The old compressed copy
    // is dropped after they are in place; a throw from the lock leaves that copy and its flag
    // untouched.
    if (!s.m_uncompressed) ZTSwapCompressedMemoryBlock::AttachUncompressed(state);
    {
        SwapBlockLockGuard target(s.m_uncompressed, false);
        std::memcpy(target.Get(), raw, size_t(s.m_uncompressedSize));
    }
    ZTSwapCompressedMemoryBlock::ReplaceCompressed(state, nullptr, 0);
    s.m_compressedCurrent = 0;
}

void ZTSwapCompressedMemoryAllocator::WriteCompressed(const std::shared_ptr<ZTCompressedMemoryStream>& stream,
                                                      const StateRef& state) {
    if (!state || !stream) return;
    ZTAutoSpinLock spin(state->GetSpinLock());
    ZTSwapCompressedMemoryBlock& s = *state;
    // A compressed copy is passed on without looking at m_compressedCurrent, because it matches
    // the contents either way. Otherwise the plain copy is compressed straight into the caller's
    // stream, whatever it saves, and the state gains no copy. With neither copy the stream is left
    // as it came.
    if (s.m_compressed) {
        SwapBlockLockGuard source(s.m_compressed, true);
        stream->Assign(source.Get(), s.m_compressedSize, s.m_uncompressedSize);
    } else if (s.m_uncompressed) {
        SwapBlockLockGuard source(s.m_uncompressed, true);
        auto resource = s.m_owner->AcquireResource(true, state);
        ZTAutoCriticalSection hold(resource->lock);
        uint32_t length = uint32_t(stream->GetCapacity());
        resource->compressor->Compress(stream->GetData(), length, source.Get(), uint32_t(s.m_uncompressedSize));
        stream->SetLength(int32_t(length));
        stream->SetUncompressedSize(s.m_uncompressedSize);
    }
}

void ZTSwapCompressedMemoryAllocator::CopyOut(const StateRef& state, void* destination) {
    if (!state || !destination) return;
    ZTAutoSpinLock spin(state->GetSpinLock());
    ZTSwapCompressedMemoryBlock& s = *state;
    // Inflates straight into the destination, so reading a compressed state costs no plain block.
    if (s.m_compressedCurrent) {
        DecompressInto(state, destination);
    } else if (s.m_uncompressed) {
        SwapBlockLockGuard source(s.m_uncompressed, true);
        // memmove allows the destination to be the block's own memory, as when CopyBlockState is
        // given one state twice.
        std::memmove(destination, source.Get(), size_t(s.m_uncompressedSize));
    } else {
        // A state that has neither copy reads as zeros.
        std::memset(destination, 0, size_t(s.m_uncompressedSize));
    }
}

void ZTSwapCompressedMemoryAllocator::CopyBlockState(const StateRef& destination, const StateRef& source) {
    if (!destination || !source) return;
    // Lock lets go of the destination's spin lock before CopyOut takes the source's, so two copies
    // in opposite directions cannot block each other there. The destination needs at least the
    // source's size, as CopyOut writes that many bytes.
    uint8_t* target = Lock(destination, false);
    if (!target) return;
    try {
        CopyOut(source, target);
    } catch (...) {
        Unlock(destination);
        throw;
    }
    Unlock(destination);
}

bool ZTSwapCompressedMemoryAllocator::HasCompressedCopy(const StateRef& state) {
    if (!state) return false;
    ZTAutoSpinLock spin(state->GetSpinLock());
    return state->m_compressed != nullptr;
}

void ZTSwapCompressedMemoryAllocator::DropPlainCopy(const StateRef& state) {
    if (!state) return;
    ZTAutoSpinLock spin(state->GetSpinLock());
    // Without a compressed copy the plain one holds the sole contents and has to stay.
    if (!state->m_compressed) return;
    state->m_uncompressed.reset();
    state->m_compressedCurrent = 1;
}

void ZTSwapCompressedMemoryAllocator::CompressCollector(ZTSwapMemoryBlockCollector& collector) {
    std::shared_ptr<ZTSwapCompressedMemoryAllocator> self = shared_from_this();
    for (int32_t i = 0; i < collector.GetSlotCount(); ++i) {
        ZTSwapMemoryBlock* block = collector.GetLiveBlock(i);
        if (!block) continue;
        StateRef state = block->GetOwnerObject().lock();
        if (!state) continue;
        // The tries are limited because this runs inside an eviction: the lock's holder may be
        // waiting for memory, or be this very thread, whose Lock call led here through the plain
        // allocator. A block that is skipped keeps its plain bytes and goes to the swap file with
        // the collector.
        ZTAutoSpinLock spin(state->GetSpinLock(), true, kHookTries);
        // The state may have moved to another plain block before its lock was taken.
        if (!spin.IsTaken() || state->m_uncompressed.get() != block) continue;
        CompressHeld(state, true, &collector);
        // Lets go of the state's plain block. When the collector's blocks have gone this way,
        // Reclaim finds it empty and needs no write.
        if (state->m_compressed && state->m_compressedCurrent) state->m_uncompressed.reset();
    }
}

bool InitializeSwapMemory() {
    return InitializeSwapMemoryWith(
        [] { return ZTSwapCompressedMemoryAllocator::Create(ZTSwapCompressedMemoryAllocator::kCollectorBytes); });
}

bool InitializeSwapMemoryWith(const std::function<std::shared_ptr<ZTSwapCompressedMemoryAllocator>()>& make) {
    std::lock_guard<std::mutex> hold(gInstanceLock);
    // Later calls just raise the count and do not run make. A failed first call leaves the count
    // at zero, so the next one tries again.
    if (gInitializeCount.load() != 0) {
        gInitializeCount.fetch_add(1);
        return true;
    }
    try {
        // Runs with gInstanceLock held, so make must not call GetSwapMemory or the other functions
        // that take this lock.
        auto memory = make();
        if (!memory) return false;
        gHolder = new std::shared_ptr<ZTSwapCompressedMemoryAllocator>(std::move(memory));
    } catch (const std::exception&) {
        return false;
    }
    gInitializeCount.store(1);
    return true;
}

void TerminateSwapMemory() {
    std::shared_ptr<ZTSwapCompressedMemoryAllocator>* holder = nullptr;
    {
        std::lock_guard<std::mutex> hold(gInstanceLock);
        // After two initialisations the first call lowers the count from 2 to 1 and returns, and
        // the second goes on to the holder. Calls beyond that find zero and do nothing.
        if (gInitializeCount.load() <= 0 || gInitializeCount.fetch_sub(1) != 1) return;
        holder = gHolder;
        gHolder = nullptr;
    }
    // Done after the lock is released, so a destructor that asks for the swap memory would not
    // block itself. Callers that still hold the pointer keep the allocator alive.
    delete holder;
}

std::shared_ptr<ZTSwapCompressedMemoryAllocator> GetSwapMemory() {
    std::lock_guard<std::mutex> hold(gInstanceLock);
    return gHolder ? *gHolder : nullptr;
}

bool SetUpSwapMemory(const std::shared_ptr<ZTSwapCompressedMemoryAllocator>& swapMemory, int64_t processMemoryLimit,
                     const ZTSwapFolderList& baseFolders, int64_t initialSize, int64_t maximumSize,
                     const ZTString& applicationGuid, int32_t stripeCount, int32_t compressionLevel,
                     int64_t poolUsageLimit) {
    if (!swapMemory) return true;
    swapMemory->SetLevel(compressionLevel);
    // Follows SetLevel, so that the next use makes compressors with the new level.
    swapMemory->ClearResources();
    stripeCount = std::max(stripeCount, 1);
    const auto& plain = swapMemory->GetPlainAllocator();
    const auto& compressed = swapMemory->GetCompressedAllocator();
    // The limit is measured against what the swap memory itself holds, which it never drops below.
    int64_t held = 0;
    if (plain) held += plain->GetUsedBytes();
    if (compressed) held += compressed->GetUsedBytes();
    // With a requested limit of 100 MiB and 130 MiB already held, the limit becomes 130 MiB.
    const int64_t limit = std::max(processMemoryLimit, held);
    auto pool = ZTSwapVirtualMemoryPool::Create(5, 15, limit, plain, poolUsageLimit, compressed);
    bool answer = true;
    // The plain allocator goes first because the compressed one shares the swap file made here.
    // The answer of the last one set up counts.
    if (plain)
        answer = plain->SetUpSwapFile(limit, baseFolders, initialSize, maximumSize, applicationGuid, stripeCount, pool);
    if (compressed)
        answer = compressed->SetUpSharedSwapFile(limit, plain ? plain->GetSwapFile() : nullptr, stripeCount, pool);
    if (plain) {
        // A strong reference would close a circle, as the swap memory owns the plain allocator and
        // that owns the hook.
        std::weak_ptr<ZTSwapCompressedMemoryAllocator> weak = swapMemory;
        plain->SetReclaimHook([weak](ZTSwapMemoryBlockCollector& collector) {
            if (auto memory = weak.lock()) memory->CompressCollector(collector);
        });
    }
    return answer;
}

} // namespace Zantor
