/*
 * Keeps the state of one tile of an image: a reference to swap memory that blocks may share, marks
 * for what changed, and counts of locks and changes. A caller locks for reading or writing, gets a
 * pointer together with a Hold, and passes that same Hold to the matching unlock. The marks and
 * the memory reference have a mutex each, while locking and Bump change the counts atomically.
 * Chunks carry the block through a stream in compressed form; a one-bit block passes through a
 * temporary block with one byte a pixel in both directions, converted by the plane functions at
 * the end.
 */
#include "framework/raster/ZTVOffscreenBlock.h"

#include <cstring>
#include <string_view>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTSpinLock.h"
#include "framework/raster/ZTCompressedMemoryStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTString.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTZLib.h"

namespace Zantor {
namespace {

using SM = ZTSwapCompressedMemoryAllocator;

constexpr std::string_view kBeginMarker = "BlockDataBeginChunk";
constexpr std::string_view kEndMarker = "BlockDataEndChunk";

// Reads the units of a marker whose count was read; their text does not matter.
void SkipMarkerUnits(ZTImportStream& stream, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) stream.ReadUInt16BE();
}

// Adding 0 makes this an atomic read that leaves the value as it is. The cast is needed because
// the exchange takes a pointer to non-const.
int32_t Load(const int32_t& word) { return AtomicExchangeAdd(const_cast<int32_t*>(&word), 0); }

// Moves the stream over bytes it does not keep; past the end is a read past the end.
void Skip(ZTImportStream& stream, int64_t count) {
    // The sum is made in 64 bits, so a 32-bit length taken from the stream cannot wrap before it
    // is tested. Ending exactly at the stream's size is allowed.
    const int64_t to = stream.GetPosition() + count;
    if (to > stream.GetStreamSize()) throw ZTException(1, "", 0, "");
    stream.Seek(to);
}

} // namespace

ZTVOffscreenBlock::ZTVOffscreenBlock() { Reset(); }

ZTVOffscreenBlock::ZTVOffscreenBlock(const ZTVOffscreenBlock& other) { *this = other; }

// Afterwards both blocks refer to the same memory state; the pixels are not copied here. The marks
// go through a local pair, so the two blocks' mark mutexes are held one after the other and not
// together. m_dirtyMark is not taken from the other block: SetMarks advances this block's own
// count, so a MarkClearUnless still pending on it is refused.
ZTVOffscreenBlock& ZTVOffscreenBlock::operator=(const ZTVOffscreenBlock& other) {
    if (this == &other) return *this;
    m_dataSize = other.m_dataSize;
    m_width = other.m_width;
    m_height = other.m_height;
    uint32_t flags = 0;
    SRect changed{0, 0, 0, 0};
    other.GetMarks(flags, changed);
    SetMarks(flags, changed);
    m_writeLocks = other.GetWriteLocks();
    m_readLocks = other.GetReadLocks();
    m_changeCount = other.GetChangeCount();
    m_memory = other.m_memory;
    return *this;
}

ZTVOffscreenBlock::~ZTVOffscreenBlock() {
    ReleaseMemory();
    m_memory.reset();
}

int32_t ZTVOffscreenBlock::GetWriteLocks() const { return Load(m_writeLocks); }
int32_t ZTVOffscreenBlock::GetReadLocks() const { return Load(m_readLocks); }
int32_t ZTVOffscreenBlock::GetChangeCount() const { return Load(m_changeCount); }

void ZTVOffscreenBlock::Bump() { AtomicIncrement(&m_changeCount); }

// Flags of 0 with an empty rectangle do not count as clear: IsClear also needs kClear to be set.
// The data size of 0 makes LockWrite refuse the block until a size is set.
void ZTVOffscreenBlock::Reset() {
    m_dataSize = m_width = m_height = 0;
    SetMarks(0, SRect{0, 0, 0, 0});
    m_writeLocks = m_readLocks = m_changeCount = 0;
    m_memory.reset();
}

// The sizes must be set before MarkFull, which builds the changed rectangle from them. No memory
// is made here; that waits for the first LockWrite.
void ZTVOffscreenBlock::InitFromLayout(const ZTVBlockDataLayout& layout) {
    m_dataSize = ZTVBlockDataLayout::BlockBytes(layout);
    m_width = layout.HorizontalBlockWide;
    m_height = layout.VerticalBlockWide;
    MarkFull();
    Bump();
}

void ZTVOffscreenBlock::GetMarks(uint32_t& flags, SRect& changed) const {
    std::lock_guard<std::mutex> guard(m_marksLock);
    flags = m_flags;
    changed = m_changed;
}

void ZTVOffscreenBlock::SetMarks(uint32_t flags, const SRect& changed) {
    std::lock_guard<std::mutex> guard(m_marksLock);
    m_flags = flags;
    m_changed = changed;
    ++m_dirtyMark;
}

// Full is the state with no bit of kStateMask set, so removing those bits is the mark itself. The
// change count moves here only if the block was clear, but the dirty mark moves on each call, so
// that a redraw already under way cannot clear the block afterwards.
void ZTVOffscreenBlock::MarkFull() {
    std::lock_guard<std::mutex> guard(m_marksLock);
    if ((m_flags & kClear) && m_changed.IsEmpty()) Bump();
    m_flags &= ~kStateMask;
    m_changed = SRect{0, 0, m_width, m_height};
    ++m_dirtyMark;
}

// The caller must hold m_marksLock, which is not recursive and so is not taken again here.
// Clearing a block that is already clear leaves the change count alone. The dirty mark does not
// move, since it counts changes that still have to be handled.
void ZTVOffscreenBlock::MarkClearLocked() {
    if (!(m_flags & kClear) || !m_changed.IsEmpty()) Bump();
    m_flags = (m_flags & ~kStateMask) | kClear;
    m_changed = SRect{0, 0, 0, 0};
}

void ZTVOffscreenBlock::MarkClear() {
    std::lock_guard<std::mutex> guard(m_marksLock);
    MarkClearLocked();
}

uint32_t ZTVOffscreenBlock::GetDirtyMark() const {
    std::lock_guard<std::mutex> guard(m_marksLock);
    return m_dirtyMark;
}

// The comparison and the clearing happen under one lock, so no mark can slip in between. Example:
// a task takes mark 7 and redraws; an AddChangedRect meanwhile makes it 8, the call returns false
// and the new rectangle stays.
bool ZTVOffscreenBlock::MarkClearUnless(uint32_t dirtyMark) {
    std::lock_guard<std::mutex> guard(m_marksLock);
    if (m_dirtyMark != dirtyMark) return false;
    MarkClearLocked();
    return true;
}

// A clear block takes the given rectangle and becomes partial, a partial one grows to the union,
// and a full one keeps its rectangle. The result is then cut to the block. Example for a clear
// block of 256 x 256: (-4, 0, 300, 256) becomes (0, 0, 256, 256), all four sides count as limited
// and the block turns full; with left = 10 only three do, and it stays partial.
void ZTVOffscreenBlock::AddChangedRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const SRect given{left, top, right, bottom};
    std::lock_guard<std::mutex> guard(m_marksLock);
    ++m_dirtyMark;
    if ((m_flags & kClear) && m_changed.IsEmpty()) Bump();
    if (m_flags & kClear) {
        m_changed = given;
        m_flags = (m_flags & ~kStateMask) | kPartial;
    } else if (m_flags & kPartial) {
        m_changed.Union(given);
    }
    int32_t limited = 0;
    // Equality counts as reaching the edge, so a rectangle that fits the block exactly is
    // recognised as full without having been cut.
    if (m_changed.left <= 0) m_changed.left = 0, ++limited;
    if (m_changed.top <= 0) m_changed.top = 0, ++limited;
    if (m_changed.right >= m_width) m_changed.right = m_width, ++limited;
    if (m_changed.bottom >= m_height) m_changed.bottom = m_height, ++limited;
    if (limited == 4) m_flags &= ~kStateMask;
}

bool ZTVOffscreenBlock::TestFlags(uint32_t mask) const { return (GetFlags() & mask) != 0; }

uint32_t ZTVOffscreenBlock::GetFlags() const {
    std::lock_guard<std::mutex> guard(m_marksLock);
    return m_flags;
}

SRect ZTVOffscreenBlock::GetChangedRect() const {
    std::lock_guard<std::mutex> guard(m_marksLock);
    return m_changed;
}

bool ZTVOffscreenBlock::IsClear() const {
    std::lock_guard<std::mutex> guard(m_marksLock);
    return m_changed.IsEmpty() && (m_flags & kClear);
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not overlap: with a
// changed area from 0 to 64 across, a query starting at left = 64 is outside. A clear block is
// outside for any query.
bool ZTVOffscreenBlock::IsOutside(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    std::lock_guard<std::mutex> guard(m_marksLock);
    if (m_changed.IsEmpty() && (m_flags & kClear)) return true;
    return left >= m_changed.right || m_changed.left >= right || top >= m_changed.bottom || m_changed.top >= bottom;
}

bool ZTVOffscreenBlock::HasMemory() const {
    std::lock_guard<std::mutex> guard(m_memoryLock);
    return m_memory != nullptr;
}

bool ZTVOffscreenBlock::HasCompressedCopy() const {
    // A copy taken under the lock: a writer on another thread may replace the state meanwhile.
    Hold memory;
    {
        std::lock_guard<std::mutex> guard(m_memoryLock);
        memory = m_memory;
    }
    return memory && SM::HasCompressedCopy(memory);
}

namespace {

// The hold is dropped before the reference, because this may be the last reference to the state.
void Release(ZTVOffscreenBlock::Hold& held) {
    if (!held) return;
    held->DropHold();
    held.reset();
}

} // namespace

// The state is picked and its hold added under m_memoryLock, so a writer replacing m_memory cannot
// come between the two. SM::Lock then runs outside that mutex, on the held state and not on
// m_memory, which may already be another one.
uint8_t* ZTVOffscreenBlock::LockRead(Hold& held) {
    {
        std::lock_guard<std::mutex> guard(m_memoryLock);
        if (!m_memory) return nullptr;
        held = m_memory;
        held->AddHold();
    }
    AtomicIncrement(&m_readLocks);
    try {
        return SM::Lock(held, true);
    } catch (...) {
        // A failed lock hands nothing to the caller, so the count and the hold are both taken back
        // here; held is empty when the exception leaves.
        AtomicDecrement(&m_readLocks);
        Release(held);
        throw;
    }
}

// An empty Hold, as left by a LockRead that returned null, changes nothing, so the counts stay
// paired. The state is unlocked while the hold still stands.
void ZTVOffscreenBlock::UnlockRead(Hold& held) {
    if (!held) return;
    SM::Unlock(held);
    AtomicDecrement(&m_readLocks);
    Release(held);
}

// Unlike LockRead this keeps m_memoryLock to the end, because both making the memory and copying
// shared memory may put a new state into m_memory. The hold is therefore taken after
// LockForWriting, on the state the returned pointer belongs to.
uint8_t* ZTVOffscreenBlock::LockWrite(int32_t& created, Hold& held) {
    created = 0;
    if (m_dataSize <= 0) throw ZTException(1, "", 0, "");
    std::lock_guard<std::mutex> guard(m_memoryLock);
    // Existing memory stays with the allocator that owns it; the one from GetSwapMemory serves
    // only a block that has none yet.
    std::shared_ptr<SM> swapMemory = m_memory ? m_memory->GetOwner() : GetSwapMemory();
    if (!m_memory) {
        if (!swapMemory) throw ZTException(1, "", 0, "");
        SM::CreateBlockState(m_memory, swapMemory, m_dataSize);
        created = 1;
    }
    AtomicIncrement(&m_writeLocks);
    // The change is counted when the lock is taken, before any byte is written, and the count is
    // not taken back if locking fails.
    Bump();
    try {
        uint8_t* data = SM::LockForWriting(m_memory, swapMemory);
        held = m_memory;
        held->AddHold();
        return data;
    } catch (...) {
        AtomicDecrement(&m_writeLocks);
        throw;
    }
}

void ZTVOffscreenBlock::UnlockWrite(Hold& held) {
    if (!held) return;
    SM::Unlock(held);
    AtomicDecrement(&m_writeLocks);
    Release(held);
}

// Holders keep the states they locked and release them themselves.
void ZTVOffscreenBlock::ReleaseMemory() {
    {
        std::lock_guard<std::mutex> guard(m_memoryLock);
        m_memory.reset();
    }
    // The count moves even if there was no memory to let go. The data size and the marks stay, so
    // a later LockWrite can make new memory.
    Bump();
}

void ZTVOffscreenBlock::DiscardMemory() { ReleaseMemory(); }

void ZTVOffscreenBlock::Touch(bool forWrite) {
    if (m_memory) SM::Load(m_memory, forWrite);
}

// Compression is asked for before the plain copy is dropped, so that the pixels are not left
// without a form to be restored from.
void ZTVOffscreenBlock::Compact(bool dropUncompressed) {
    if (!m_memory) return;
    SM::Compress(m_memory, false);
    if (dropUncompressed) SM::DropPlainCopy(m_memory);
}

// Width, height and lock counts remain the destination's own. Without copyState its marks stay
// too, although its contents are now those of the source; the change count moves in either case.
void ZTVOffscreenBlock::ShareFrom(ZTVOffscreenBlock& destination, const ZTVOffscreenBlock& source, bool copyState) {
    destination.m_dataSize = source.m_dataSize;
    if (copyState) {
        uint32_t flags = 0;
        SRect changed{0, 0, 0, 0};
        source.GetMarks(flags, changed);
        destination.SetMarks(flags, changed);
    }
    destination.m_memory = source.m_memory;
    destination.Bump();
}

// Moving a block onto itself must stop here, since the reset below would otherwise drop its only
// reference. The source loses its memory but keeps its sizes and marks.
void ZTVOffscreenBlock::MoveTo(ZTVOffscreenBlock& target, ZTVOffscreenBlock& source) {
    if (&target == &source) return;
    target = source;
    source.m_memory.reset();
}

// Writes, in order: chunk length, begin marker, index, data size, width, height, a data flag, then
// the compressed length and bytes if there is memory, and the end marker. Without memory the
// checksum stays 0, which ReadChunk takes as nothing to compare.
void ZTVOffscreenBlock::WriteChunk(ZTExportStream& stream, uint32_t blockIndex, uint32_t& chunkLength,
                                   uint32_t& checksum) {
    checksum = 0;
    const int64_t start = stream.GetPosition();
    // This holds the place of the length, which is known only at the end. The stream then goes
    // back to fill it in and returns to the end, so the next chunk follows this one. The length
    // counts its own four bytes as well.
    stream.WriteUInt32BE(0);
    WriteString(stream, ZTString(kBeginMarker.data()));
    stream.WriteUInt32BE(blockIndex);
    stream.WriteUInt32BE(uint32_t(m_dataSize));
    stream.WriteUInt32BE(uint32_t(m_width));
    stream.WriteUInt32BE(uint32_t(m_height));
    if (!m_memory) {
        stream.WriteUInt32BE(0);
    } else {
        Compact(false);
        auto form = ZTCompressedMemoryStream::Create(CompressedCapacity(m_dataSize));
        SM::WriteCompressed(form, m_memory);
        stream.WriteUInt32BE(1);
        stream.WriteUInt32BE(uint32_t(form->GetLength()));
        stream.WriteBytes(form->GetData(), form->GetLength());
        // The checksum covers the compressed bytes, not the pixels, so the reader can test it
        // before expanding anything.
        checksum = ComputeAdler32(form->GetData(), uint32_t(form->GetLength()));
    }
    WriteString(stream, ZTString(kEndMarker.data()));
    const int64_t end = stream.GetPosition();
    chunkLength = uint32_t(end - start);
    stream.Seek(start);
    stream.WriteUInt32BE(chunkLength);
    stream.Seek(end);
}

// Takes the fields in the order WriteChunk puts them. Damage found in the sizes or the data sets
// error but reading goes on to the end marker, while a read past the end or a missing allocator is
// thrown.
void ZTVOffscreenBlock::ReadChunk(ZTImportStream& stream, uint32_t expectedIndex, uint32_t expectedChecksum,
                                  int32_t& error) {
    error = 0;
    const int64_t start = stream.GetPosition();
    stream.ReadUInt32BE();
    // The index is read only once the marker has matched. Either mismatch returns with error still
    // 0, so error alone does not tell the caller that a chunk was read.
    if (!ReadStringEquals(stream, ZTString(kBeginMarker.data())) || stream.ReadUInt32BE() != expectedIndex) {
        stream.Seek(start);
        return;
    }
    const uint32_t dataSize = stream.ReadUInt32BE();
    const uint32_t width = stream.ReadUInt32BE();
    const uint32_t height = stream.ReadUInt32BE();
    const uint32_t hasData = stream.ReadUInt32BE();
    // The sizes must be those of a block of this image: anything else is damage, not a new layout.
    const bool fits = width == 256 && height == 256 && dataSize > 0 &&
                      dataSize <= uint32_t(ZTVBlockDataLayout::kMaxBlockBytes) &&
                      (m_dataSize == 0 || dataSize == uint32_t(m_dataSize)) &&
                      (!m_memory || m_memory->GetUncompressedSize() == int32_t(dataSize));
    if (fits) {
        m_dataSize = int32_t(dataSize);
        m_width = int32_t(width);
        m_height = int32_t(height);
    } else {
        error = 1;
    }
    if (hasData) {
        // The length is read even when the sizes were refused, because it tells how many bytes to
        // pass over to reach the end marker.
        const uint32_t length = stream.ReadUInt32BE();
        if (!fits || length < 4 || length > uint32_t(CompressedCapacity(int32_t(dataSize)))) {
            error = 1;
            Skip(stream, int64_t(length));
        } else {
            auto form = ZTCompressedMemoryStream::Create(int32_t(length));
            form->ReadFrom(stream, int32_t(length), int32_t(dataSize));
            if (expectedChecksum != 0 && expectedChecksum != ComputeAdler32(form->GetData(), length)) {
                error = 1;
            } else {
                std::shared_ptr<SM> swapMemory = m_memory ? m_memory->GetOwner() : GetSwapMemory();
                if (!swapMemory) throw ZTException(1, "", 0, "");
                std::shared_ptr<ZTSwapCompressedMemoryBlock> memory = m_memory;
                SM::CreateBlockState(memory, swapMemory, int32_t(dataSize));
                try {
                    SM::StoreCompressed(memory, form);
                    // The new state was built through a local reference, and the block takes it
                    // over only after StoreCompressed has returned.
                    m_memory = memory;
                } catch (const ZTAllocException&) {
                    // Running out of memory is passed on, so it is not mistaken for a damaged
                    // chunk.
                    throw;
                } catch (const ZTException& e) {
                    // Code 400 alone is turned into an error result; other codes go on to the
                    // caller.
                    if (e.GetCode() != 400) throw;
                    error = 1;
                }
            }
        }
    }
    // The marker's units are consumed only if the count just read is 17, its length.
    if (stream.ReadUInt32BE() == kEndMarker.size()) SkipMarkerUnits(stream, kEndMarker);
    MarkFull();
}

// The stream form has one byte a pixel: a plane of 256 x 256 pixels takes 8192 bytes packed and
// 65536 expanded. Both planes are expanded into a temporary block, which WriteChunk then writes
// like any other, so the source block's marks do not change.
void ZTVOffscreenBlock::WriteBitmapChunk(ZTExportStream& stream, uint32_t blockIndex, uint32_t& chunkLength,
                                         uint32_t& checksum, const ZTVBlockDataLayout& imageLayout,
                                         const ZTVOffscreenBlock& block) {
    ZTVBlockDataLayout wide;
    ZTVBlockDataLayout::Init8Bit(wide, imageLayout.ChannelOrder);
    ZTVOffscreenBlock temporary;
    temporary.InitFromLayout(wide);
    if (block.m_memory) {
        ZTData packed;
        uint8_t* bytes = packed.SetSize(block.m_memory->GetUncompressedSize());
        SM::CopyOut(block.m_memory, bytes);
        // A copy shorter than the layout needs would be read past its end, so it is not expanded;
        // the temporary block then has no memory and its chunk says so.
        if (packed.GetSize() >= ZTVBlockDataLayout::BlockBytes(imageLayout)) {
            int32_t created = 0;
            Hold held;
            uint8_t* target = temporary.LockWrite(created, held);
            ExpandBitmapBlock(target, wide.OffsetImageBlockBytes, bytes, imageLayout.ChannelOrder,
                              imageLayout.OffsetImageBlockBytes, wide.HorizontalBlockWide, wide.VerticalBlockWide);
            temporary.UnlockWrite(held);
        }
    }
    temporary.WriteChunk(stream, blockIndex, chunkLength, checksum);
}

// The temporary block already has the expanded size, so ReadChunk refuses a chunk of any other
// size. The target's pixels are touched only if error is 0 and the chunk brought data.
void ZTVOffscreenBlock::ReadBitmapChunk(ZTImportStream& stream, uint32_t expectedIndex, uint32_t expectedChecksum,
                                        int32_t& error, const ZTVBlockDataLayout& imageLayout,
                                        ZTVOffscreenBlock& block) {
    ZTVBlockDataLayout wide;
    ZTVBlockDataLayout::Init8Bit(wide, imageLayout.ChannelOrder);
    ZTVOffscreenBlock temporary;
    temporary.InitFromLayout(wide);
    temporary.ReadChunk(stream, expectedIndex, expectedChecksum, error);
    if (error == 0 && temporary.m_memory) {
        ZTData raw;
        uint8_t* bytes = raw.SetSize(temporary.m_dataSize);
        SM::CopyOut(temporary.m_memory, bytes);
        // LockWrite refuses a data size of 0, so a block not yet set up gets its size first.
        if (block.m_dataSize == 0) block.m_dataSize = ZTVBlockDataLayout::BlockBytes(imageLayout);
        int32_t created = 0;
        Hold held;
        uint8_t* target = block.LockWrite(created, held);
        PackBitmapBlock(target, imageLayout.OffsetImageBlockBytes, bytes, imageLayout.ChannelOrder,
                        wide.OffsetImageBlockBytes, wide.HorizontalBlockWide, wide.VerticalBlockWide);
        block.UnlockWrite(held);
    }
    block.MarkFull();
}

// Works in whole groups of eight; a remainder below eight is left out. Example: the bytes 255, 0,
// 0, 0, 0, 0, 0, 200 give 0x81, and 127 would give a clear bit where 128 gives a set one.
void PackBitmapPlane(int32_t pixelCount, const uint8_t* source, uint8_t* target) {
    for (int32_t i = 0; i + 8 <= pixelCount; i += 8) {
        uint8_t byte = 0;
        for (int32_t bit = 0; bit < 8; ++bit) byte = uint8_t(byte << 1 | (source[i + bit] >= 128 ? 1 : 0));
        target[i / 8] = byte;
    }
}

// The mask 0x80 moves right with the pixel, mirroring the shift in PackBitmapPlane: 0x81 gives
// 255, six zeros, 255.
void ExpandBitmapPlane(const uint8_t* source, int32_t pixelCount, uint8_t* target) {
    for (int32_t i = 0; i + 8 <= pixelCount; i += 8) {
        const uint8_t byte = source[i / 8];
        for (int32_t bit = 0; bit < 8; ++bit) target[i + bit] = (byte & (0x80 >> bit)) ? 255 : 0;
    }
}

// The alpha plane starts at offset 0 and the colour plane at the image offset, which differs
// between the packed and the expanded form and so is passed for each side. Order 1 has just the
// first plane.
void PackBitmapBlock(uint8_t* target, int32_t targetImageOffset, const uint8_t* source, int32_t channelOrder,
                     int32_t sourceImageOffset, int32_t width, int32_t height) {
    if (!target || !source) return;
    const int32_t pixels = width * height;
    if (channelOrder != 1) PackBitmapPlane(pixels, source + sourceImageOffset, target + targetImageOffset);
    PackBitmapPlane(pixels, source, target);
}

void ExpandBitmapBlock(uint8_t* target, int32_t targetImageOffset, const uint8_t* source, int32_t channelOrder,
                       int32_t sourceImageOffset, int32_t width, int32_t height) {
    if (!target || !source) return;
    const int32_t pixels = width * height;
    if (channelOrder != 1) ExpandBitmapPlane(source + sourceImageOffset, pixels, target + targetImageOffset);
    ExpandBitmapPlane(source, pixels, target);
}

} // namespace Zantor
