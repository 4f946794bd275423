/*
 * Keeps an image as a table of 256 x 256 block records that get memory when written, and can read
 * a missing block as the initial colour. The Init methods choose a layout and rebuild the table
 * through Adopt and SetSize; Resize and GrowToInclude move existing records instead. GetBlockData
 * and ReleaseBlockData bracket access to a block's memory, while the list of open rectangles,
 * guarded by m_lock, holds back resizing, freeing and marking. On top of these sit the update
 * marks, the cached content rectangle found by scanning alpha, and an area-weighted stretch.
 */
#include "framework/raster/ZTVOffscreen.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"
#include "win32compat/kernel/Threads.h"

namespace Zantor {

namespace {

constexpr int32_t kBlock = 256;

// Images used before the framework's start-up (tools, tests of the codecs) still need somewhere for their
// blocks: the process-wide swap memory is made once, without swap file, and kept for the process's life.
void EnsureSwapMemory() {
    static std::mutex lock;
    if (GetSwapMemory()) return;
    std::lock_guard<std::mutex> hold(lock);
    // Looked at again under the lock, because another thread may have made it while this one
    // waited.
    if (!GetSwapMemory()) InitializeSwapMemory();
}

bool Overlaps(const SVOffscreenOpenRect& r, const SRect& b) {
    // Right and bottom are exclusive, so rectangles that merely touch, such as 0..256 and
    // 256..512, do not overlap.
    return r.left < b.right && b.left < r.right && r.top < b.bottom && b.top < r.bottom;
}

} // namespace

ZTVOffscreen::ZTVOffscreen() = default;
ZTVOffscreen::ZTVOffscreen(const ZTElementConstruction& construction) : ZTElement(construction) {}

ZTVOffscreen::~ZTVOffscreen() {
    // ReleaseAllBlocks returns early while a rectangle is open, so the table is cleared afterwards
    // in either case.
    ReleaseAllBlocks();
    m_blocks.clear();
}

std::shared_ptr<ZTVOffscreen> ZTVOffscreen::Create() {
    std::shared_ptr<ZTVOffscreen> image(new ZTVOffscreen());
    image->m_self = image;
    return image;
}

std::shared_ptr<ZTVOffscreen> ZTVOffscreen::Clone(const std::shared_ptr<ZTVOffscreen>& source) {
    if (!source) return nullptr;
    std::shared_ptr<ZTVOffscreen> image = Create();
    image->InitAs(*source);
    return image;
}

void ZTVOffscreen::InitAs(const ZTVOffscreen& source) {
    if (&source == this) return;
    SetInitColor(source.m_initColor);
    Adopt(source.m_layout, source.m_width, source.m_height);
    // Adopt has just built a table of fresh records for the same size, and each one now shares its
    // counterpart's content. The source's table can be shorter than its size asks for, since
    // ReleaseAllBlocks empties it, hence the second bound.
    for (size_t i = 0; i < m_blocks.size() && i < source.m_blocks.size(); ++i)
        ZTVOffscreenBlock::ShareFrom(m_blocks[i], source.m_blocks[i], true);
}

void ZTVOffscreen::InitFrom(const ZTVOffscreen& source) { InitLike(source.m_width, source.m_height, source); }

void ZTVOffscreen::InitLike(int32_t width, int32_t height, const ZTVOffscreen& source) {
    const ZTVBlockDataLayout layout = source.m_layout;
    // Tested before the initial colour is replaced, so a size refused by exception leaves the
    // image as it was.
    CheckSize(width, height, layout);
    if (&source != this) SetInitColor(source.m_initColor);
    Adopt(layout, width, height);
}

void ZTVOffscreen::SetInitColor(const ZTVInitColorData& color) {
    // Reset empties ImageValues, so an image handed its own colour would lose the values before
    // they were copied.
    if (&color == &m_initColor) return;
    ZTVInitColorData::Reset(m_initColor);
    m_initColor.DoInitialize = color.DoInitialize;
    m_initColor.AlphaValue = color.AlphaValue;
    m_initColor.ImageValues = color.ImageValues;
}

void ZTVOffscreen::CopyInitColor(const ZTVOffscreen& source) { SetInitColor(source.m_initColor); }

// A byte layout replaces every word, so an image that had a one-bit layout does not keep its packed flag
// or its colour pixel size.
ZTVBlockDataLayout ZTVOffscreen::ByteLayout(int32_t order, int32_t c, int32_t imageCount) {
    ZTVBlockDataLayout l;
    l.ChannelOrder = order;
    l.ChannelBytes = c;
    l.ChannelImageCount = imageCount;
    l.PixelBytes = (imageCount + 1) * c;
    l.OffsetAlphaPixelBytes = c;
    l.OffsetAlphaRowBytes = kBlock * c;
    l.OffsetImagePixelBytes = imageCount * c;
    l.OffsetImageRowBytes = kBlock * imageCount * c;
    l.OffsetImageBlockBytes = imageCount > 0 ? kBlock * kBlock * c : 0;
    l.OffsetImageBlock = imageCount > 0 ? kBlock * kBlock : 0;
    l.HorizontalBlockWide = l.VerticalBlockWide = kBlock;
    l.HorizontalBlockShift = l.VerticalBlockShift = 8;
    l.IsBitmap = 0;
    return l;
}

// Returns 0 when the size fits, otherwise the figure that broke a bound: the block count or, when
// that passes, the bytes. Blocks count whole even if the image covers them in part: 1000 x 600
// needs 4 x 3 = 12, which at 327680 bytes for a block of 8-bit colour and alpha makes 3932160
// bytes.
int64_t ZTVOffscreen::SizeOverBound(int64_t width, int64_t height, const ZTVBlockDataLayout& layout) {
    const int64_t across = (std::max<int64_t>(width, 0) + kBlock - 1) / kBlock;
    const int64_t down = (std::max<int64_t>(height, 0) + kBlock - 1) / kBlock;
    const int64_t blocks = across * down;
    if (blocks > kMaxBlockCount) return blocks;
    const int64_t bytes = blocks * std::max<int64_t>(ZTVBlockDataLayout::BlockBytes(layout), 0);
    return bytes > kMaxPixelBytes ? bytes : 0;
}

void ZTVOffscreen::CheckSize(int64_t width, int64_t height, const ZTVBlockDataLayout& layout) {
    if (const int64_t over = SizeOverBound(width, height, layout); over != 0)
        throw ZTAllocException(400, "", 0, "", over);
}

bool ZTVOffscreen::CanHoldSize(int64_t width, int64_t height, int32_t channelOrder, int32_t channelBytes) {
    const int32_t imageCount = channelOrder == 1 ? 0 : channelOrder == 17 ? 1 : 4;
    return SizeOverBound(width, height, ByteLayout(channelOrder, channelBytes, imageCount)) == 0;
}

void ZTVOffscreen::Adopt(const ZTVBlockDataLayout& layout, int32_t width, int32_t height) {
    // Tested against the new layout before m_layout changes, so a throw leaves the old layout
    // together with the blocks that match it.
    CheckSize(width, height, layout);
    m_layout = layout;
    SetSize(width, height);
}

void ZTVOffscreen::InitAlpha(int32_t width, int32_t height, int32_t channelBytes) {
    Adopt(ByteLayout(1, channelBytes, 0), width, height);
}

void ZTVOffscreen::InitGray(int32_t width, int32_t height, int32_t channelBytes) {
    Adopt(ByteLayout(17, channelBytes, 1), width, height);
}

void ZTVOffscreen::InitColor(int32_t width, int32_t height, int32_t channelBytes) {
    Adopt(ByteLayout(33, channelBytes, 4), width, height);
}

void ZTVOffscreen::InitColorKind65(int32_t width, int32_t height, int32_t channelBytes) {
    Adopt(ByteLayout(65, channelBytes, 4), width, height);
}

void ZTVOffscreen::InitKind(int32_t width, int32_t height, int32_t channelBytes, int32_t channelOrder) {
    switch (channelOrder) {
    case 1: InitAlpha(width, height, channelBytes); break;
    case 17: InitGray(width, height, channelBytes); break;
    case 33: InitColor(width, height, channelBytes); break;
    case 65: InitColorKind65(width, height, channelBytes); break;
    // An order other than these four leaves layout, size and blocks as they were.
    default: break;
    }
}

void ZTVOffscreen::InitAlpha1Bit(int32_t width, int32_t height) {
    ZTVBlockDataLayout layout;
    ZTVBlockDataLayout::Init1Bit(layout, 1);
    Adopt(layout, width, height);
}

void ZTVOffscreen::InitGray1Bit(int32_t width, int32_t height) {
    ZTVBlockDataLayout layout;
    ZTVBlockDataLayout::Init1Bit(layout, 17);
    Adopt(layout, width, height);
}

// Returns 0 when the image was set up, and 1 with nothing changed for an order other than 1 and
// 17.
int32_t ZTVOffscreen::InitBinary(int32_t width, int32_t height, int32_t channelOrder) {
    if (channelOrder == 1) {
        InitAlpha1Bit(width, height);
    } else if (channelOrder == 17) {
        InitGray1Bit(width, height);
    } else {
        return 1;
    }
    return 0;
}

// The new records carry the layout but no content, so whoever wants to keep pixels has to copy the
// old records first, as MoveBlockTable does. The product across * down is taken in 32 bits and
// relies on the callers having passed the size through CheckSize.
void ZTVOffscreen::RebuildBlocks(int32_t across, int32_t down) {
    m_blocks.clear();
    m_blocksAcross = across;
    m_blocksDown = down;
    m_blocks.reserve(size_t(across) * size_t(down));
    for (int32_t i = 0; i < across * down; ++i) {
        m_blocks.emplace_back();
        m_blocks.back().InitFromLayout(m_layout);
    }
}

// Rebuilds the table for a new block count and hands the old records to their new slots, shifted
// by whole blocks; no pixel is moved. The records are copied first because RebuildBlocks clears
// the table. Growing a table 2 across to 3 with shiftAcross 1 takes old index 2 (row 1, column 0)
// to 1 * 3 + 0 + 1 = 4.
void ZTVOffscreen::MoveBlockTable(int32_t across, int32_t down, int32_t shiftAcross, int32_t shiftDown) {
    std::vector<ZTVOffscreenBlock> old(m_blocks);
    for (ZTVOffscreenBlock& block : m_blocks) block.DropMemoryReference();
    const int32_t oldAcross = m_blocksAcross;
    const int32_t oldDown = m_blocksDown;
    RebuildBlocks(across, down);
    // A released table holds no records to take over.
    if (old.size() != size_t(oldAcross) * size_t(oldDown)) return;
    // The smaller extent on each axis: when the table shrinks, blocks beyond the new last row or
    // column are not taken over.
    const int32_t rows = std::min(down - shiftDown, oldDown), cols = std::min(across - shiftAcross, oldAcross);
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t col = 0; col < cols; ++col)
            ZTVOffscreenBlock::MoveTo(m_blocks[size_t((row + shiftDown) * across + col + shiftAcross)],
                                      old[size_t(row * oldAcross + col)]);
}

// Starts over with fresh blocks, unlike Resize, so the earlier pixels are lost. Negative sizes
// count as 0.
void ZTVOffscreen::SetSize(int32_t width, int32_t height) {
    CheckSize(width, height, m_layout);
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    RebuildBlocks((m_width + kBlock - 1) / kBlock, (m_height + kBlock - 1) / kBlock);
    InvalidateContentRect();
}

// Keeps the pixels of the blocks that remain. An open rectangle makes it return false, while a
// size over the bound throws; both happen before anything is changed.
bool ZTVOffscreen::Resize(int32_t width, int32_t height) {
    if (HasOpenRects()) return false;
    CheckSize(width, height, m_layout);
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int32_t across = (width + kBlock - 1) / kBlock;
    const int32_t down = (height + kBlock - 1) / kBlock;
    // Going from 300 to 500 pixels wide stays at 2 block columns, so the table can be left alone
    // and only the size changes.
    if (across != m_blocksAcross || down != m_blocksDown) MoveBlockTable(across, down, 0, 0);
    m_width = width;
    m_height = height;
    InvalidateContentRect();
    return true;
}

// Enlarges the image so that rect fits, and sets out to where the old picture lies afterwards.
// Space on the left and top is added in whole blocks, so existing blocks only change their slot.
// On the right and bottom the size grows to exactly what rect asks for. Callers must shift their
// own coordinates by out.left and out.top.
bool ZTVOffscreen::GrowToInclude(const SRect& rect, SRect& out) {
    if (HasOpenRects()) return false;
    out = GetBounds();
    if (rect.left >= 0 && rect.top >= 0 && rect.right <= m_width && rect.bottom <= m_height) return true;
    // A left of -10 gives (10 + 255) / 256 = 1 block. The sum runs in 64 bits because the smallest
    // int32_t has no 32-bit negation.
    const int64_t a64 = rect.left < 0 ? (-int64_t(rect.left) + kBlock - 1) / kBlock : 0;
    const int64_t b64 = rect.top < 0 ? (-int64_t(rect.top) + kBlock - 1) / kBlock : 0;
    const int64_t wide = std::max<int64_t>(m_width, rect.right) + kBlock * a64;
    const int64_t high = std::max<int64_t>(m_height, rect.bottom) + kBlock * b64;
    if (wide > INT32_MAX || high > INT32_MAX) return false;
    try {
        CheckSize(wide, high, m_layout);
    } catch (const ZTAllocException&) {
        return false;
    }
    const auto a = int32_t(a64), b = int32_t(b64);
    int32_t width = m_width + kBlock * a;
    int32_t height = m_height + kBlock * b;
    int32_t across = m_blocksAcross + a;
    int32_t down = m_blocksDown + b;
    if (rect.right > m_width) {
        width += rect.right - m_width;
        across += (rect.right + kBlock - 1) / kBlock - m_blocksAcross;
    }
    if (rect.bottom > m_height) {
        height += rect.bottom - m_height;
        down += (rect.bottom + kBlock - 1) / kBlock - m_blocksDown;
    }
    if (across != m_blocksAcross || down != m_blocksDown) {
        try {
            MoveBlockTable(across, down, a, b);
        } catch (const std::exception&) {
            // The table may be half rebuilt at this point, so its records are given up altogether.
            // The earlier returns of false leave the image unchanged; this one loses its pixels.
            ReleaseAllBlocks();
            return false;
        }
    }
    m_width = width;
    m_height = height;
    InvalidateContentRect();
    // For a 300 x 200 image and rect {-10, 0, 400, 100}, out becomes {256, 0, 556, 200} in an
    // image of 656 x 200. The strips around out, here 0..256 and 556..656, are new area and get
    // marked. This has to come after m_width and m_height are set, since marking looks blocks up
    // by the new size.
    out.Offset(kBlock * a, kBlock * b);
    if (out.left > 0) MarkRectUpdated(0, 0, out.left, height);
    if (out.top > 0) MarkRectUpdated(0, 0, width, out.top);
    if (out.right < width) MarkRectUpdated(out.right, 0, width, height);
    if (out.bottom < height) MarkRectUpdated(0, out.bottom, width, height);
    return true;
}

int32_t ZTVOffscreen::BlockIndexAt(int32_t x, int32_t y) const noexcept {
    // Positions outside the image give -1, which callers pass on to IsValidIndex. With 3 blocks
    // across, (300, 520) lies in column 1 of row 2, index 7.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return -1;
    return (x >> m_layout.HorizontalBlockShift) + (y >> m_layout.VerticalBlockShift) * m_blocksAcross;
}

// Gives the full 256 x 256 square, which for a block at the right or bottom edge can reach past
// the image. The index is not tested; an empty table yields an empty rectangle rather than a
// division by zero.
SRect ZTVOffscreen::BlockRect(int32_t index) const noexcept {
    if (m_blocksAcross == 0) return SRect{0, 0, 0, 0};
    const int32_t left = kBlock * (index % m_blocksAcross);
    const int32_t top = kBlock * (index / m_blocksAcross);
    return SRect{left, top, left + kBlock, top + kBlock};
}

SRect ZTVOffscreen::BlockAlignedRect(const SRect& r) noexcept {
    // The shift rounds toward minus infinity, so -10 goes to -256, where a division would give 0.
    // {10, -10, 300, 256} widens to {0, -256, 512, 256}: an edge already on a block border stays
    // put. Adding 255 in 64 bits keeps a very large right or bottom from overflowing.
    auto down = [](int64_t v) { return int32_t((v >> 8) << 8); };
    return SRect{down(r.left), down(r.top), down(int64_t(r.right) + 255), down(int64_t(r.bottom) + 255)};
}

bool ZTVOffscreen::IsBlockAllocated(int32_t index) const noexcept {
    return IsValidIndex(index) && m_blocks[size_t(index)].HasMemory();
}

bool ZTVOffscreen::IsBlockCompressed(int32_t index) const {
    return IsValidIndex(index) && m_blocks[size_t(index)].HasCompressedCopy();
}

uint32_t ZTVOffscreen::GetInitAlpha() const noexcept { return ChannelAtDepth(GetInitAlpha32(), m_layout.ChannelBytes); }

bool ZTVOffscreen::HasOpenRects() {
    ZTAutoCriticalSection hold(m_lock);
    return !m_openRects.empty();
}

bool ZTVOffscreen::HasOpenWriteRects() {
    ZTAutoCriticalSection hold(m_lock);
    for (const SVOffscreenOpenRect& r : m_openRects)
        if (r.mode) return true;
    return false;
}

// Locks a block's memory and returns its start. Writing creates missing memory; reading does not,
// and falls back to scratch filled with the initial colour, or to null when there is no initial
// colour or no scratch. Scratch must have room for a whole block. The same index, write flag and
// held go to ReleaseBlockData afterwards.
uint8_t* ZTVOffscreen::GetBlockData(int32_t index, bool write, uint8_t* scratch, ZTVOffscreenBlock::Hold& held) {
    if (!IsValidIndex(index)) return nullptr;
    ZTVOffscreenBlock& block = m_blocks[size_t(index)];
    if (write) {
        if (block.GetDataSize() <= 0) return nullptr;
        if (!block.HasMemory()) EnsureSwapMemory();
        int32_t created = 0;
        uint8_t* data = block.LockWrite(created, held);
        // Just for memory created by this very call; filling at any other time would wipe pixels
        // written earlier.
        if (created && m_initColor.DoInitialize) FillInitialColor(data);
        return data;
    }
    if (uint8_t* data = block.LockRead(held)) return data;
    if (m_initColor.DoInitialize && scratch) {
        FillInitialColor(scratch);
        return scratch;
    }
    return nullptr;
}

void ZTVOffscreen::ReleaseBlockData(int32_t index, bool write, ZTVOffscreenBlock::Hold& held) {
    if (!IsValidIndex(index)) return;
    ZTVOffscreenBlock& block = m_blocks[size_t(index)];
    if (write) {
        block.UnlockWrite(held);
    } else {
        block.UnlockRead(held);
    }
}

void ZTVOffscreen::FillInitialColor(uint8_t* buffer) const {
    const ZTVBlockDataLayout& l = m_layout;
    const int32_t c = l.ChannelBytes;
    // Only planes inside the layout's block are filled: a new image's layout has none.
    const size_t blockBytes = size_t(std::max(ZTVBlockDataLayout::BlockBytes(l), 0));
    const size_t alphaBytes = size_t(l.OffsetAlphaRowBytes) * size_t(l.VerticalBlockWide);
    const size_t colourBytes = size_t(l.OffsetImageRowBytes) * size_t(l.VerticalBlockWide);
    if (c <= 0 || alphaBytes == 0 || alphaBytes > blockBytes) return;
    // The colour plane is filled only if there is one value for each colour channel and the plane
    // fits the block; otherwise the alpha plane alone is set.
    const bool colour = (l.ChannelOrder & 0x70) && m_initColor.ImageValues.size() == size_t(l.ChannelImageCount) &&
                        size_t(l.OffsetImageBlockBytes) + colourBytes <= blockBytes;
    if (l.IsBitmap) {
        // Packed bits: every bit takes the top bit of the value.
        std::memset(buffer, (m_initColor.AlphaValue >> 31) ? 0xFF : 0, alphaBytes);
        if (colour)
            std::memset(buffer + l.OffsetImageBlockBytes, (m_initColor.ImageValues[0] >> 31) ? 0xFF : 0, colourBytes);
        return;
    }
    const size_t n = size_t(l.HorizontalBlockWide) * size_t(l.VerticalBlockWide);
    FillChannelValues(buffer, n, ChannelAtDepth(m_initColor.AlphaValue, c), c);
    if (!colour) return;
    uint8_t* plane = buffer + l.OffsetImageBlockBytes;
    const auto channels = size_t(l.ChannelImageCount);
    if (c == 1 && channels == 1) {
        std::memset(plane, int(m_initColor.ImageValues[0] >> 24), n);
        return;
    }
    // One pixel, then doubling copies.
    for (size_t k = 0; k < channels; ++k) FillChannelValues(plane + k * size_t(c), 1, ChannelAtDepth(m_initColor.ImageValues[k], c), c);
    const size_t pixel = channels * size_t(c);
    size_t done = pixel;
    const size_t total = n * pixel;
    while (done < total) {
        // Never more than what is already filled, so source and target of the copy do not overlap.
        // A 4-byte pixel grows to 8, 16, 32 bytes and so on, and the last step is cut to the
        // remainder.
        const size_t step = std::min(done, total - done);
        std::memcpy(plane + done, plane, step);
        done += step;
    }
}

bool ZTVOffscreen::ShareBlock(ZTVOffscreen* destination, int32_t destinationIndex, ZTVOffscreen* source,
                              int32_t sourceIndex) {
    if (!destination || !source || !destination->IsValidIndex(destinationIndex) || !source->IsValidIndex(sourceIndex))
        return false;
    // A block already shares with itself, so this counts as done.
    if (destination == source && destinationIndex == sourceIndex) return true;
    ZTVOffscreenBlock::ShareFrom(destination->m_blocks[size_t(destinationIndex)], source->m_blocks[size_t(sourceIndex)],
                                 false);
    return true;
}

// Discards the blocks' memory but keeps their records, so the table stays usable. Does nothing
// while a rectangle is open, whichever thread opened it.
void ZTVOffscreen::FreeAllBlockData() {
    ZTAutoCriticalSection hold(m_lock);
    if (!m_openRects.empty()) return;
    for (ZTVOffscreenBlock& block : m_blocks)
        if (block.HasMemory()) block.DiscardMemory();
}

void ZTVOffscreen::ReleaseAllBlocks() {
    ZTAutoCriticalSection hold(m_lock);
    if (!m_openRects.empty()) return;
    for (ZTVOffscreenBlock& block : m_blocks) block.ReleaseMemory();
    // The table is emptied while m_blocksAcross and m_blocksDown keep their values, which is why
    // MoveBlockTable compares the table's size with their product.
    m_blocks.clear();
}

void ZTVOffscreen::DiscardBlock(int32_t index) {
    // Here it is another thread's open rectangle over this block, for reading or writing, that
    // prevents the release; the caller's own do not count.
    if (HasOpenRects() && IsBlockOpenElsewhere(index)) return;
    if (!IsValidIndex(index)) return;
    m_blocks[size_t(index)].ReleaseMemory();
}

// Registers a rectangle, widened to whole blocks, for an accessor. A write request is refused with
// 0 when another thread already writes in one of the same blocks: {0, 0, 10, 10} and {200, 200,
// 210, 210} both widen to the first block and so exclude each other. Reading is not refused, and
// one thread may open overlapping rectangles.
int32_t ZTVOffscreen::OpenRect(const ZTVOffscreenAccessor* accessor, int32_t mode, int32_t left, int32_t top,
                               int32_t right, int32_t bottom) {
    if (!accessor) return 0;
    const SRect wide = BlockAlignedRect(SRect{left, top, right, bottom});
    const uint32_t thread = GetCurrentThreadId();
    ZTAutoCriticalSection hold(m_lock);
    if (mode) {
        for (const SVOffscreenOpenRect& r : m_openRects)
            if (r.mode && r.thread != thread && Overlaps(r, wide)) return 0;
        // The pixels are about to change, so a content rectangle found earlier can no longer be
        // relied on.
        InvalidateContentRect();
    }
    m_openRects.push_back(
        SVOffscreenOpenRect::Make(accessor, mode, wide.left, wide.top, wide.right, wide.bottom, thread));
    return 1;
}

int32_t ZTVOffscreen::OpenAll(const ZTVOffscreenAccessor* accessor, int32_t mode) {
    // OpenRect enters m_lock a second time on this thread, so the lock has to be re-entrant.
    // Holding it here already keeps the two steps together.
    ZTAutoCriticalSection hold(m_lock);
    return OpenRect(accessor, mode, 0, 0, m_width, m_height);
}

void ZTVOffscreen::CloseRects(const ZTVOffscreenAccessor* accessor) {
    ZTAutoCriticalSection hold(m_lock);
    // Entries are matched by accessor alone, so a single close ends all the rectangles that
    // accessor has opened, whatever their mode.
    std::erase_if(m_openRects, [accessor](const SVOffscreenOpenRect& r) { return r.accessor == accessor; });
}

// Tells whether another thread has a rectangle open that overlaps this one; with writeOnly set,
// read rectangles are passed over. Entries are stored widened to whole blocks, so a rectangle
// elsewhere in the same block counts as an overlap.
bool ZTVOffscreen::IsOpenElsewhere(const SRect& rect, bool writeOnly) {
    const uint32_t thread = GetCurrentThreadId();
    ZTAutoCriticalSection hold(m_lock);
    for (const SVOffscreenOpenRect& r : m_openRects)
        if ((r.mode || !writeOnly) && r.thread != thread && Overlaps(r, rect)) return true;
    return false;
}

int32_t ZTVOffscreen::IsBlockOpenElsewhere(int32_t index) {
    // BlockRect has no meaning without blocks, and nothing in an empty table can be open.
    if (m_blocksAcross == 0) return 0;
    return IsOpenElsewhere(BlockRect(index), false) ? 1 : 0;
}

// ---- update marks

bool ZTVOffscreen::MarkBlockUpdated(int32_t index) {
    // A block another thread reads or writes is not marked and gives false; an index outside the
    // table gives true with nothing marked.
    if (IsBlockOpenElsewhere(index)) return false;
    if (IsValidIndex(index)) m_blocks[size_t(index)].MarkFull();
    return true;
}

void ZTVOffscreen::MarkAllUpdated() {
    // Results are not collected, so blocks open on other threads are passed over silently.
    for (int32_t i = 0; i < GetBlockCount(); ++i) MarkBlockUpdated(i);
}

// Marks a part of the one block that holds the top left corner; MarkRectUpdated cuts larger
// rectangles into such pieces first. The block stores the area relative to itself: {300, 20, 310,
// 30} becomes {44, 20, 54, 30} in block 1. Returns false outside the image or while another thread
// writes to the block.
bool ZTVOffscreen::AddUpdateRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int32_t index = BlockIndexAt(left, top);
    if (!IsValidIndex(index)) return false;
    const SRect block = BlockRect(index);
    if (IsOpenElsewhere(block, true)) return false;
    m_blocks[size_t(index)].AddChangedRect(left - block.left, top - block.top, right - block.left,
                                           bottom - block.top);
    return true;
}

void ZTVOffscreen::ForEachBlockIn(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                  const std::function<void(int32_t)>& visit) const {
    // First column inclusive, last exclusive, both held within the table: 250..520 gives 0 and
    // (520 + 255) >> 8 = 3, thus columns 0, 1 and 2. The addition runs in 64 bits so that a very
    // large right cannot overflow.
    const int32_t c0 = std::max(0, left >> 8), c1 = std::min(m_blocksAcross, int32_t((int64_t(right) + 255) >> 8));
    const int32_t r0 = std::max(0, top >> 8), r1 = std::min(m_blocksDown, int32_t((int64_t(bottom) + 255) >> 8));
    for (int32_t row = r0; row < r1; ++row) {
        for (int32_t col = c0; col < c1; ++col) {
            const int32_t index = col + row * m_blocksAcross;
            if (IsValidIndex(index)) visit(index);
        }
    }
}

void ZTVOffscreen::MarkRectUpdated(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    ForEachBlockIn(left, top, right, bottom, [&](int32_t index) {
        const SRect block = BlockRect(index);
        SRect piece{left, top, right, bottom};
        if (!piece.Intersect(block)) return;
        // Compared with the full 256 square. In an image 200 pixels high, even marking the whole
        // image leaves pieces of 256 x 200 at most, which go the partial way.
        if (piece == block) {
            if (!IsBlockOpenElsewhere(index)) m_blocks[size_t(index)].MarkFull();
        } else {
            AddUpdateRect(piece.left, piece.top, piece.right, piece.bottom);
        }
    });
}

bool ZTVOffscreen::MarkBlockClean(int32_t index) {
    // False means another thread is writing there, so its changes could be lost by clearing the
    // mark now. An invalid index has nothing to clear and counts as success.
    if (IsValidIndex(index) && IsOpenElsewhere(BlockRect(index), true)) return false;
    if (IsValidIndex(index)) m_blocks[size_t(index)].MarkClear();
    return true;
}

bool ZTVOffscreen::MarkBlockCleanAt(int32_t x, int32_t y) {
    if (IsOpenElsewhere(SRect{x, y, x + 1, y + 1}, true)) return false;
    const int32_t index = BlockIndexAt(x, y);
    if (IsValidIndex(index)) m_blocks[size_t(index)].MarkClear();
    return true;
}

uint32_t ZTVOffscreen::BlockDirtyMarkAt(int32_t x, int32_t y) const {
    const int32_t index = BlockIndexAt(x, y);
    return IsValidIndex(index) ? m_blocks[size_t(index)].GetDirtyMark() : 0;
}

bool ZTVOffscreen::MarkBlockCleanAt(int32_t x, int32_t y, uint32_t dirtyMark) {
    if (IsOpenElsewhere(SRect{x, y, x + 1, y + 1}, true)) return false;
    const int32_t index = BlockIndexAt(x, y);
    // The block itself decides, through MarkClearUnless, whether the given mark lets it be
    // cleared, and its answer is passed on. Positions outside the image give true.
    // BlockDirtyMarkAt reads the current mark of the same block.
    return !IsValidIndex(index) || m_blocks[size_t(index)].MarkClearUnless(dirtyMark);
}

// Clears each block the rectangle touches as a whole, even if just a corner of it is covered.
// Blocks another thread writes to are left marked and turn the result to false, but do not stop
// the rest.
bool ZTVOffscreen::MarkRectClean(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    bool all = true;
    ForEachBlockIn(left, top, right, bottom, [&](int32_t index) {
        if (IsOpenElsewhere(BlockRect(index), true)) {
            all = false;
            return;
        }
        m_blocks[size_t(index)].MarkClear();
    });
    return all;
}

bool ZTVOffscreen::IsBlockClean(int32_t index) const { return IsValidIndex(index) && m_blocks[size_t(index)].IsClear(); }

// Looks only at the block holding the top left corner, in coordinates relative to that block; for
// a rectangle that may span several blocks, IsRectClean is the one to use.
bool ZTVOffscreen::IsRectCleanAt(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    const int32_t index = BlockIndexAt(left, top);
    if (!IsValidIndex(index)) return false;
    const SRect b = BlockRect(index);
    return m_blocks[size_t(index)].IsOutside(left - b.left, top - b.top, right - b.left, bottom - b.top);
}

// Cuts the rectangle into one piece per block and stops at the first with a change inside. A
// rectangle that misses the image yields no pieces and so counts as clean.
bool ZTVOffscreen::IsRectClean(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    ZTVBlockGetter getter(this, SRect{left, top, right, bottom}, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        const int32_t index = BlockIndexAt(piece.left, piece.top);
        if (!IsValidIndex(index)) return false;
        const SRect b = BlockRect(index);
        if (!m_blocks[size_t(index)].IsOutside(piece.left - b.left, piece.top - b.top, piece.right - b.left,
                                               piece.bottom - b.top))
            return false;
    }
    return true;
}

// Translates a block's state into image coordinates: empty when clear, the changed area when
// partial, otherwise the whole block. For an edge block the whole square can reach past the image.
SRect ZTVOffscreen::BlockUpdateRect(int32_t index) const {
    if (!IsValidIndex(index)) return SRect{0, 0, 0, 0};
    const ZTVOffscreenBlock& block = m_blocks[size_t(index)];
    if (block.TestFlags(ZTVOffscreenBlock::kClear)) return SRect{0, 0, 0, 0};
    const SRect b = BlockRect(index);
    if (block.TestFlags(ZTVOffscreenBlock::kPartial)) {
        SRect r = block.GetChangedRect();
        r.Offset(b.left, b.top);
        return r;
    }
    return b;
}

// Without a limit the result can extend beyond the image, because BlockUpdateRect returns whole
// blocks at the edges.
void ZTVOffscreen::GetUpdateBounds(SRect& out, const SRect* limit) const {
    out = SRect{0, 0, 0, 0};
    for (int32_t i = 0; i < GetBlockCount(); ++i) {
        SRect r = BlockUpdateRect(i);
        if (limit) r.Intersect(*limit);
        out.Union(r);
    }
}

bool ZTVOffscreen::HasChangedBlocks() const {
    return std::any_of(m_blocks.begin(), m_blocks.end(), [](const ZTVOffscreenBlock& b) { return b.GetChangeCount() > 0; });
}

void ZTVOffscreen::ResetChangeCounts() {
    for (ZTVOffscreenBlock& b : m_blocks) b.ResetChangeCount();
}

// ---- bounds

bool ZTVOffscreen::GetDataBounds(SRect& out) const {
    bool any = false;
    SRect u{0, 0, 0, 0};
    for (int32_t i = 0; i < int32_t(m_blocks.size()); ++i) {
        // Only blocks with memory count, each with its full 256 square, so callers cut the result
        // to the image themselves. If there are none, out is left untouched.
        if (!m_blocks[size_t(i)].HasMemory()) continue;
        u.Union(BlockRect(i));
        any = true;
    }
    if (any) out = u;
    return any;
}

// Finds the pixels whose alpha differs from the initial alpha. Blocks without memory read as that
// very value, so the search can start from the blocks that have memory and skip the gaps between
// them.
bool ZTVOffscreen::GetAlphaBounds(SRect& out, const SRect* limit) {
    SRect r;
    if (!GetDataBounds(r)) return false;
    if (limit && !r.Intersect(*limit)) return false;
    if (!r.Intersect(GetBounds())) return false;
    return ScanAlphaBounds(out, r, GetInitAlpha(), true);
}

bool ZTVOffscreen::GetContentRect(SRect& out) {
    // With a nonzero initial alpha, blocks never written are content too. The whole image is then
    // compared with 0, and missing blocks are not skipped.
    if (m_initColor.DoInitialize && GetInitAlpha() != 0) return ScanAlphaBounds(out, GetBounds(), 0, false);
    return GetAlphaBounds(out, nullptr);
}

bool ZTVOffscreen::GetCachedContentRect(SRect& out) {
    // While someone writes, the pixels may change at any moment, so the cache is neither read nor
    // filled.
    if (HasOpenWriteRects()) return GetContentRect(out);
    if (m_contentCacheValid) {
        out = m_contentCache;
        return out.IsNotEmpty();
    }
    const bool found = GetContentRect(out);
    // Only a find is kept; for an image without content the scan runs again on the next call.
    if (found) {
        m_contentCache = out;
        m_contentCacheValid = 1;
    } else {
        InvalidateContentRect();
    }
    return found;
}

void ZTVOffscreen::InvalidateContentRect() {
    m_contentCache = SRect{0, 0, 0, 0};
    m_contentCacheValid = 0;
}

namespace {

// Walks the alpha plane of one block of a scan; whole values are compared, whatever the channel size.
struct AlphaScan {
    ZTVOffscreenAccessor& accessor;
    uint32_t value;
    // True if blocks without memory are known to hold value, so the scan may pass over them.
    bool absentEqual;
    ZTVOffscreen& image;

    // Alpha address of pixel (x, y) and whether the block is to be scanned.
    const uint8_t* At(int32_t x, int32_t y) {
        // Null tells the scan loops to skip the block. The address holds for this block only, so
        // the loops ask again for each block and step by rows within it.
        if (absentEqual && !image.IsBlockAllocatedAt(x, y)) return nullptr;
        if (!accessor.PixelAddress(x, y)) return nullptr;
        return accessor.AlphaAddress();
    }
    bool Differs(const uint8_t* row, int32_t column) const {
        const int32_t c = accessor.GetChannelBytes();
        return ReadChannelValue(row + size_t(column) * size_t(accessor.GetAlphaPixelBytes()), c) != value;
    }
};

} // namespace

// Finds the smallest rectangle around the alpha values that differ from value, in four passes,
// each confined by what the earlier ones found. Take hits at (300, 40) and (10, 100) in a 512 x
// 256 image. The top pass finds 100 in the first block, then 40 above it in the second; the bottom
// pass finds 100, the left pass 10 and the right pass 300. The result is {10, 40, 301, 101}.
bool ZTVOffscreen::ScanAlphaBounds(SRect& out, const SRect& rect, uint32_t value, bool absentEqual) {
    ZTVOffscreenAccessor accessor(this);
    if (!accessor.Lock(0, rect)) return false;
    SRect r = rect;
    if (!r.Intersect(GetBounds())) {
        out = SRect{0, 0, 0, 0};
        return false;
    }
    AlphaScan scan{accessor, value, absentEqual, *this};
    const int32_t rowBytes = accessor.GetAlphaRowBytes();
    const int32_t c0 = r.left / kBlock, c1 = (r.right - 1) / kBlock;
    const int32_t r0 = r.top / kBlock, r1 = (r.bottom - 1) / kBlock;

    // Top: the first block row with a find decides it; later blocks of that row look only above it.
    int32_t top = INT32_MAX;
    for (int32_t br = r0; br <= r1 && top == INT32_MAX; ++br) {
        int32_t found = INT32_MAX;
        for (int32_t bc = c0; bc <= c1; ++bc) {
            const int32_t x0 = std::max(bc * kBlock, r.left), x1 = std::min(bc * kBlock + kBlock, r.right);
            // Once a block of this row has a find at y = 40, the following ones need only rows up
            // to 39, since a later row could not raise the top.
            const int32_t y0 = std::max(br * kBlock, r.top), y1 = std::min({br * kBlock + kBlock, r.bottom, found});
            if (y0 >= y1) continue;
            const uint8_t* p = scan.At(x0, y0);
            if (!p) continue;
            for (int32_t y = y0; y < y1; ++y, p += rowBytes) {
                bool hit = false;
                for (int32_t x = 0; x < x1 - x0 && !hit; ++x) hit = scan.Differs(p, x);
                if (hit) {
                    found = y;
                    break;
                }
            }
        }
        top = found;
    }
    if (top == INT32_MAX) {
        out = SRect{0, 0, 0, 0};
        return false;
    }

    // Bottom: from the last block row upward.
    int32_t bottom = INT32_MIN;
    // The loop cannot end without a find, because the row at top holds one; that makes bottom + 1
    // below a valid number.
    for (int32_t br = r1; br >= top / kBlock && bottom == INT32_MIN; --br) {
        for (int32_t bc = c0; bc <= c1; ++bc) {
            const int32_t x0 = std::max(bc * kBlock, r.left), x1 = std::min(bc * kBlock + kBlock, r.right);
            // Mirrors the top pass: after a find at y = 100, the other blocks of the row are
            // searched from 101 down to their end only.
            const int32_t yTop = std::max({br * kBlock, top, bottom == INT32_MIN ? INT32_MIN : bottom + 1});
            const int32_t yEnd = std::min(br * kBlock + kBlock, r.bottom);
            if (yTop >= yEnd) continue;
            const uint8_t* first = scan.At(x0, yTop);
            if (!first) continue;
            const uint8_t* p = first + size_t(yEnd - 1 - yTop) * size_t(rowBytes);
            for (int32_t y = yEnd - 1; y >= yTop; --y, p -= rowBytes) {
                bool hit = false;
                for (int32_t x = 0; x < x1 - x0 && !hit; ++x) hit = scan.Differs(p, x);
                if (hit) {
                    bottom = std::max(bottom, y);
                    break;
                }
            }
        }
    }
    const int32_t bottomExclusive = bottom + 1;

    // Left and right over the rows found.
    const int32_t rTop = top / kBlock, rBottom = (bottomExclusive - 1) / kBlock;
    int32_t left = INT32_MAX;
    // Columns of pixels are walked from left to right, each one downward over the rows between top
    // and bottom. The first block column with a find decides, and its other blocks look only left
    // of it.
    for (int32_t bc = c0; bc <= c1 && left == INT32_MAX; ++bc) {
        for (int32_t br = rTop; br <= rBottom; ++br) {
            const int32_t x0 = std::max(bc * kBlock, r.left);
            const int32_t x1 = std::min({bc * kBlock + kBlock, r.right, left});
            const int32_t y0 = std::max(br * kBlock, top), y1 = std::min(br * kBlock + kBlock, bottomExclusive);
            if (x0 >= x1 || y0 >= y1) continue;
            const uint8_t* first = scan.At(x0, y0);
            if (!first) continue;
            for (int32_t x = 0; x < x1 - x0; ++x) {
                bool hit = false;
                const uint8_t* p = first;
                for (int32_t y = y0; y < y1 && !hit; ++y, p += rowBytes) hit = scan.Differs(p, x);
                if (hit) {
                    left = std::min(left, x0 + x);
                    break;
                }
            }
        }
    }
    int32_t right = INT32_MIN;
    // The same from the right edge inward. The row range contains a hit at left or further right,
    // so this pass too ends with a find.
    for (int32_t bc = c1; bc >= left / kBlock && right == INT32_MIN; --bc) {
        for (int32_t br = rTop; br <= rBottom; ++br) {
            const int32_t xStart = std::max({bc * kBlock, left, right == INT32_MIN ? INT32_MIN : right + 1});
            const int32_t xEnd = std::min(bc * kBlock + kBlock, r.right);
            const int32_t y0 = std::max(br * kBlock, top), y1 = std::min(br * kBlock + kBlock, bottomExclusive);
            if (xStart >= xEnd || y0 >= y1) continue;
            const uint8_t* first = scan.At(xStart, y0);
            if (!first) continue;
            for (int32_t x = xEnd - 1 - xStart; x >= 0; --x) {
                bool hit = false;
                const uint8_t* p = first;
                for (int32_t y = y0; y < y1 && !hit; ++y, p += rowBytes) hit = scan.Differs(p, x);
                if (hit) {
                    right = std::max(right, xStart + x);
                    break;
                }
            }
        }
    }
    out = SRect{left, top, right + 1, bottomExclusive};
    return true;
}

// ---- resampling

namespace {

// The colour channels that resampling computes: blue, green and red of a colour image, every channel of
// the other kinds.
int32_t ComputedChannels(const ZTVBlockDataLayout& l) {
    // Order 33 gives 3, so StretchOffscreen neither reads nor writes the fourth colour value of
    // such a pixel. Order 17 gives 1, order 65 gives 4 and order 1 gives 0.
    if (l.ChannelOrder & 0x20) return 3;
    return l.ChannelImageCount;
}

// Maps the blocks of one image for the length of a resampling pass.
class BlockMap {
public:
    // Nothing is locked yet; the tables are sized once from the block count, so the image must not
    // be resized while the map lives.
    BlockMap(ZTVOffscreen& image, bool write)
        : m_image(image), m_write(write), m_data(size_t(image.GetBlockCount()), nullptr),
          m_holds(size_t(image.GetBlockCount())) {}
    ~BlockMap() {
        // Releases what Block obtained, with the same write flag and hold. Entries still null were
        // never locked and are passed over.
        for (size_t i = 0; i < m_data.size(); ++i)
            if (m_data[i]) m_image.ReleaseBlockData(int32_t(i), m_write, m_holds[i]);
    }
    uint8_t* Block(int32_t index) {
        if (index < 0) return nullptr;
        uint8_t*& d = m_data[size_t(index)];
        // The first request locks the block and later ones reuse the pointer, which spares a lock
        // per pixel. No scratch is passed, so a missing block stays null when reading; when
        // writing, memory is created for it.
        if (!d) d = m_image.GetBlockData(index, m_write, nullptr, m_holds[size_t(index)]);
        return d;
    }

private:
    ZTVOffscreen& m_image;
    bool m_write;
    std::vector<uint8_t*> m_data;
    std::vector<ZTVOffscreenBlock::Hold> m_holds;
};

struct Span {
    int32_t from;
    std::vector<double> weights;
};

// For each destination step, the source pixels it covers and how much of each.
std::vector<Span> Spans(int32_t sourceStart, int32_t sourceLength, int32_t destinationLength) {
    std::vector<Span> spans(static_cast<size_t>(destinationLength));
    // Shrinking 3 pixels to 2 gives a step of 1.5: the first span covers 0..1.5 with weights 1 and
    // 0.5, the second 1.5..3 with weights 0.5 and 1. Enlarging 2 to 4 gives spans of a single
    // weight of 0.5.
    const double step = double(sourceLength) / destinationLength;
    for (int32_t i = 0; i < destinationLength; ++i) {
        const double a = sourceStart + i * step;
        const double b = sourceStart + (i + 1) * step;
        auto first = int32_t(std::floor(a));
        auto last = int32_t(std::ceil(b)) - 1;
        // Keeps at least one pixel in a span that rounding has left without width.
        if (last < first) last = first;
        Span& s = spans[size_t(i)];
        s.from = first;
        for (int32_t p = first; p <= last; ++p) {
            const double w = std::min(b, double(p + 1)) - std::max(a, double(p));
            s.weights.push_back(w > 0 ? w : 0);
        }
    }
    return spans;
}

} // namespace

// Scales rectangle s of the source into rectangle d of the destination by averaging the source
// area under each destination pixel. Both images must have the same channel order and channel
// size. They must also be different images, as source blocks are held for reading while
// destination blocks are held for writing. Returns false when nothing could be done for these
// reasons or because a rectangle is empty.
bool StretchOffscreen(const std::shared_ptr<ZTVOffscreen>& destination, const SRect& d,
                      const std::shared_ptr<ZTVOffscreen>& source, const SRect& s, int32_t) {
    if (!destination || !source || destination == source) return false;
    const ZTVBlockDataLayout& sl = source->GetLayout();
    const ZTVBlockDataLayout& dl = destination->GetLayout();
    if (sl.ChannelOrder != dl.ChannelOrder || sl.ChannelBytes != dl.ChannelBytes) return false;
    if (s.IsEmpty() || d.IsEmpty()) return false;
    const int64_t dw = int64_t(d.right) - d.left;
    const int64_t dh = int64_t(d.bottom) - d.top;
    const int64_t sw = int64_t(s.right) - s.left;
    const int64_t sh = int64_t(s.bottom) - s.top;
    // Spans counts in 32 bits, so longer sides are turned away here.
    if (dw > INT32_MAX || dh > INT32_MAX || sw > INT32_MAX || sh > INT32_MAX) return false;
    SRect limit = d;
    // A destination rectangle wholly outside the image is a success with nothing to draw.
    if (!limit.Intersect(destination->GetBounds())) return true;

    // Computed over the whole of d, not just the visible part, so cutting at the image edge
    // changes neither scale nor position; the loops therefore index by x - d.left and y - d.top.
    const std::vector<Span> columns = Spans(s.left, int32_t(sw), int32_t(dw));
    const std::vector<Span> rows = Spans(s.top, int32_t(sh), int32_t(dh));
    const int32_t c = sl.ChannelBytes;
    const int32_t channels = ComputedChannels(sl);
    const uint32_t full = ChannelMaximum(c);
    BlockMap in(*source, false);
    BlockMap out(*destination, true);

    for (int32_t y = limit.top; y < limit.bottom; ++y) {
        const Span& rowSpan = rows[size_t(y - d.top)];
        for (int32_t x = limit.left; x < limit.right; ++x) {
            const Span& colSpan = columns[size_t(x - d.left)];
            double w = 0, wa = 0, sums[4] = {0, 0, 0, 0};
            for (size_t j = 0; j < rowSpan.weights.size(); ++j) {
                const int32_t sy = rowSpan.from + int32_t(j);
                for (size_t i = 0; i < colSpan.weights.size(); ++i) {
                    const int32_t sx = colSpan.from + int32_t(i);
                    const double weight = rowSpan.weights[j] * colSpan.weights[i];
                    // Counted before the block is looked up, so source positions that lie outside
                    // the image, have no data or have alpha 0 still weigh in and lower the
                    // resulting alpha.
                    w += weight;
                    const int32_t index = source->BlockIndexAt(sx, sy);
                    const uint8_t* block = in.Block(index);
                    if (!block) continue;
                    const int32_t bx = sx & 0xFF, by = sy & 0xFF;
                    const double a = ReadChannelValue(block + by * sl.OffsetAlphaRowBytes + bx * sl.OffsetAlphaPixelBytes, c);
                    if (a == 0) continue;
                    wa += a * weight;
                    const uint8_t* colour =
                        block + sl.OffsetImageBlockBytes + by * sl.OffsetImageRowBytes + bx * sl.OffsetImagePixelBytes;
                    // Weighted by alpha, so that transparent pixels add no colour of their own.
                    for (int32_t k = 0; k < channels; ++k) sums[k] += ReadChannelValue(colour + k * c, c) * a * weight;
                }
            }
            // Requested for each visible pixel, even where the result is transparent, so the
            // destination blocks under the rectangle all get memory.
            uint8_t* block = out.Block(destination->BlockIndexAt(x, y));
            if (!block) continue;
            const int32_t bx = x & 0xFF, by = y & 0xFF;
            uint8_t* alpha = block + by * dl.OffsetAlphaRowBytes + bx * dl.OffsetAlphaPixelBytes;
            uint8_t* colour = block + dl.OffsetImageBlockBytes + by * dl.OffsetImageRowBytes + bx * dl.OffsetImagePixelBytes;
            // Alpha is averaged over the whole area, colour over its alpha. For two 8-bit pixels
            // of equal weight 1, one with alpha 255 and blue 200, the other transparent, w is 2,
            // wa 255 and the blue sum 51000. Alpha becomes 127.5 + 0.5 = 128 and blue stays 200
            // instead of falling to 100. Adding 0.5 rounds to nearest, and the minimum keeps the
            // sum within the channel.
            if (wa != 0 && w != 0) {
                WriteChannelValue(alpha, c, uint32_t(std::min(wa / w + 0.5, double(full))));
                for (int32_t k = 0; k < channels; ++k)
                    WriteChannelValue(colour + k * c, c, uint32_t(std::min(sums[k] / wa + 0.5, double(full))));
            } else {
                // Nothing visible under this pixel and no alpha to divide by: it becomes
                // transparent, with the computed channels at their maximum.
                WriteChannelValue(alpha, c, 0);
                for (int32_t k = 0; k < channels; ++k) WriteChannelValue(colour + k * c, c, full);
            }
        }
    }
    return true;
}

} // namespace Zantor
