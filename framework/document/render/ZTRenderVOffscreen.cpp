/*
 * Translates between canvas coordinates and the pixels of a tiled image whose origin is the
 * block-aligned corner of the placed rectangle. Prepare either carries the overlapping blocks into
 * a new image or clears within the present one; its clears end in ClearRect, which also records
 * pending parts under the block's key. MarkBlockValid ends a block's pending parts, and
 * IsAreaValid reports whether a region still has some. Reset has to supply the canvas size first,
 * because ClearRect clips to it. The lock guards the pending map, not the image or the placed
 * rectangle.
 */
#include "framework/document/render/ZTRenderVOffscreen.h"

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenPolygon.h"

namespace Zantor {

namespace {

SRect Moved(SRect rect, int32_t dx, int32_t dy) {
    rect.Offset(dx, dy);
    return rect;
}

bool Inside(const SRect& rect, const SRect& outer) {
    return rect.left >= outer.left && rect.right <= outer.right && rect.top >= outer.top &&
           rect.bottom <= outer.bottom;
}

// Rounds towards negative infinity, where plain division rounds towards zero: with d = 256, both
// -1 and -256 give -1, so pixels left of or above the canvas origin do not fall into block 0.
int32_t FloorDiv(int32_t v, int32_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

} // namespace

ZTRenderVOffscreen::ZTRenderVOffscreen(int32_t bytesPerValue, int32_t channelOrder)
    : m_bytesPerValue(bytesPerValue), m_channelOrder(channelOrder), m_image(ZTVOffscreen::Create()) {}

std::shared_ptr<ZTRenderVOffscreen> ZTRenderVOffscreen::Create(int32_t bytesPerValue, int32_t channelOrder) {
    return std::make_shared<ZTRenderVOffscreen>(bytesPerValue, channelOrder);
}

void ZTRenderVOffscreen::Reset(int32_t width, int32_t height) {
    m_width = width;
    m_height = height;
    m_placed = SRect{0, 0, 0, 0};
}

SRect ZTRenderVOffscreen::AlignedRect(const SRect& rect) const {
    if (!m_image) return SRect{0, 0, 0, 0};
    return ZTVOffscreen::BlockAlignedRect(rect);
}

SPoint ZTRenderVOffscreen::Origin() const {
    if (!m_image) return SPoint{0, 0};
    const SRect aligned = AlignedRect(m_placed);
    return SPoint{aligned.left, aligned.top};
}

int32_t ZTRenderVOffscreen::BlockIndexAt(int32_t x, int32_t y) const {
    if (!m_image) return -1;
    const SPoint o = Origin();
    return m_image->BlockIndexAt(x - o.x, y - o.y);
}

// Returns 1 whether or not a block was there. The -1 that BlockIndexAt gives without an image also
// keeps m_image from being dereferenced.
int32_t ZTRenderVOffscreen::ReleaseBlockAt(int32_t x, int32_t y) {
    const int32_t index = BlockIndexAt(x, y);
    if (index >= 0) m_image->DiscardBlock(index);
    return 1;
}

// Looks at block allocation, not at pixels: an allocated block with nothing drawn in it still
// makes the rectangle count as not empty.
int32_t ZTRenderVOffscreen::IsRectEmpty(const SRect& rect) const {
    if (!m_image) return 1;
    const SPoint o = Origin();
    ZTVBlockGetter getter(m_image.get(), Moved(rect, -o.x, -o.y), 1);
    SRect piece;
    while (getter.NextBlock(piece))
        if (m_image->IsBlockAllocatedAt(piece.left, piece.top)) return 0;
    return 1;
}

SRect ZTRenderVOffscreen::UsedRectOfBlock(int32_t index) const {
    if (!m_image || index < 0 || index >= m_image->GetBlockCount()) return SRect{0, 0, 0, 0};
    SRect used = m_image->BlockRect(index);
    if (!used.Intersect(m_image->GetBounds())) return SRect{0, 0, 0, 0};
    const SPoint o = Origin();
    return Moved(used, o.x, o.y);
}

ZTVBlockGetter ZTRenderVOffscreen::BlockGetterFor(const SRect& rect, int32_t mode) const {
    const SPoint o = Origin();
    return ZTVBlockGetter(m_image.get(), Moved(rect, -o.x, -o.y), mode);
}

// Keys come from canvas positions, not from image block indices, so they still fit after RePlace
// moves the image. With 256-pixel blocks, (300, -1) gives (1, -1).
ZTRenderVOffscreen::BlockKey ZTRenderVOffscreen::KeyAt(int32_t x, int32_t y) const {
    const int32_t size = m_image && m_image->GetBlockWidth() > 0 ? m_image->GetBlockWidth() : 256;
    return BlockKey{FloorDiv(x, size), FloorDiv(y, size)};
}

void ZTRenderVOffscreen::ClearRect(const SRect& rect, int32_t keepBlocks) {
    SRect r = rect;
    if (!r.Intersect(SRect{0, 0, m_width, m_height}) || !m_image) return;
    const SPoint o = Origin();
    ZTVBlockGetter getter(m_image.get(), Moved(r, -o.x, -o.y), 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        // Discarding drops the whole block, including pixels outside the piece, so 0 suits only
        // rectangles whose blocks hold nothing worth keeping.
        if (!keepBlocks) {
            const int32_t index = m_image->BlockIndexAt(piece.left, piece.top);
            if (index >= 0) m_image->DiscardBlock(index);
        }
        ZTVOffscreen::ClearRect(m_image.get(), piece);
        const SRect canvasPiece = Moved(piece, o.x, o.y);
        std::lock_guard<std::mutex> hold(m_pendingLock);
        m_pending[KeyAt(canvasPiece.left, canvasPiece.top)].push_back(canvasPiece);
    }
}

std::shared_ptr<ZTVOffscreen> ZTRenderVOffscreen::RePlace(const SRect& rect, SRect& overlap) {
    auto image = ZTVOffscreen::Create();
    const SPoint oldOrigin = Origin();
    const SRect aligned = AlignedRect(rect);
    image->InitKind(aligned.right - aligned.left, aligned.bottom - aligned.top, m_bytesPerValue, m_channelOrder);
    image->FreeAllBlockData();
    overlap = rect;
    if (!overlap.Intersect(m_placed) || !m_image) {
        overlap = SRect{0, 0, 0, 0};
        return image;
    }
    const SRect walk = ZTVOffscreen::BlockAlignedRect(overlap);
    const int32_t step = m_image->GetBlockWidth() > 0 ? m_image->GetBlockWidth() : 256;
    for (int32_t y = walk.top; y < walk.bottom; y += step)
        for (int32_t x = walk.left; x < walk.right; x += step) {
            // One canvas block has different indices in the two images: with 256-pixel blocks, an
            // old origin x of 0 and a new one of 256, canvas x = 256 is column 1 before and column
            // 0 after.
            const int32_t from = m_image->BlockIndexAt(x - oldOrigin.x, y - oldOrigin.y);
            const int32_t to = image->BlockIndexAt(x - aligned.left, y - aligned.top);
            if (from >= 0 && to >= 0 && m_image->IsBlockAllocated(from))
                ZTVOffscreen::ShareBlock(image.get(), to, m_image.get(), from);
        }
    return image;
}

void ZTRenderVOffscreen::ClearOutside(const SRect& rect, const SRect& inner) {
    // Keeps the blocks, because a cleared strip can share its block with pixels of inner.
    for (const SRect& part : SubtractRect(inner, rect)) ClearRect(part, 1);
}

void ZTRenderVOffscreen::Prepare(const SRect& rect, int32_t reset, int32_t force) {
    if (rect.IsEmpty()) return;
    const SRect current = AlignedRect(m_placed);
    if ((!reset && !Inside(rect, current)) || force) {
        SRect overlap;
        m_image = RePlace(rect, overlap);
        // RePlace reads the old m_placed through Origin, so it may change only after that call.
        m_placed = rect;
        // Pending marks of blocks that left the image go with them.
        const SRect aligned = AlignedRect(rect);
        std::unique_lock<std::mutex> hold(m_pendingLock);
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            // The first part stands for the whole entry, since parts under one key belong to the
            // same block.
            SRect r = it->second.empty() ? SRect{0, 0, 0, 0} : it->second.front();
            it = r.Intersect(aligned) ? std::next(it) : m_pending.erase(it);
        }
        // ClearRect takes the same non-recursive mutex, so still holding it here would deadlock.
        hold.unlock();
        if (overlap.IsNotEmpty())
            ClearOutside(rect, overlap);
        else
            ClearRect(rect, 0);
        return;
    }
    if (reset) {
        ClearRect(rect, 1);
        return;
    }
    SRect overlap = rect;
    if (overlap.Intersect(m_placed)) ClearOutside(rect, overlap);
}

bool ZTRenderVOffscreen::IsAreaValid(const SRect& rect) const {
    std::lock_guard<std::mutex> hold(m_pendingLock);
    for (const auto& [key, parts] : m_pending)
        for (SRect r : parts)
            if (r.Intersect(rect)) return false;
    return true;
}

void ZTRenderVOffscreen::MarkBlockValid(int32_t x, int32_t y) {
    // Drops all parts of that block at once, so the call belongs after the block's whole pending
    // area has been dealt with.
    std::lock_guard<std::mutex> hold(m_pendingLock);
    m_pending.erase(KeyAt(x, y));
}

SRect SizeRect(const int32_t record[4]) { return SRect{0, 0, record[2], record[3]}; }

int32_t ZTRenderLayerFlagList::FirstFlagOf(const std::shared_ptr<ZTLayer>& layer) const {
    // The first match decides, even with a flag of 0; a later entry for the same layer is not
    // consulted.
    for (const auto& entry : entries)
        if (entry.layer == layer) return entry.firstFlag != 0 ? 1 : 0;
    return 0;
}

int32_t ZTRenderLayerFlagList::SecondFlagOf(const std::shared_ptr<ZTLayer>& layer) const {
    for (const auto& entry : entries)
        if (entry.layer == layer) return entry.secondFlag != 0 ? 1 : 0;
    return 0;
}

void ZTRenderLayerFlagList::EntryAt(int32_t index, std::shared_ptr<ZTLayer>& layer, int32_t& firstFlag,
                                    int32_t& secondFlag) const {
    if (index < 0 || size_t(index) >= entries.size()) {
        layer.reset();
        return;
    }
    const auto& entry = entries[size_t(index)];
    layer = entry.layer;
    firstFlag = entry.firstFlag != 0 ? 1 : 0;
    secondFlag = entry.secondFlag != 0 ? 1 : 0;
}

} // namespace Zantor
