#pragma once
// The renderer's work image: a tiled image placed at a block-aligned position of the canvas, holding the
// rendered pixels of a rectangle. Preparing a rectangle re-places and grows it when needed (moving the
// blocks that still overlap) and clears what holds no rendered pixels; each cleared part stays pending
// in its block until the block is marked valid.
#include <cstdint>
#include <map>
#include <mutex>
#include <memory>
#include <utility>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/raster/ZTVBlockGetter.h"

namespace Zantor {

class ZTLayer;
class ZTVOffscreen;

class ZTRenderVOffscreen {
public:
    ZTRenderVOffscreen(int32_t bytesPerValue, int32_t channelOrder);
    static std::shared_ptr<ZTRenderVOffscreen> Create(int32_t bytesPerValue, int32_t channelOrder);

    // The visible canvas size; empties the placed rectangle.
    void Reset(int32_t width, int32_t height);
    void SetSize(int32_t width, int32_t height) { Reset(width, height); }

    // Empty without an image.
    SRect AlignedRect(const SRect& rect) const;
    // (0, 0) without an image.
    SPoint Origin() const;
    SPoint GetOrigin() const { return Origin(); }
    // -1 without an image.
    int32_t BlockIndexAt(int32_t x, int32_t y) const;
    int32_t ReleaseBlockAt(int32_t x, int32_t y);
    // 1 without an image.
    int32_t IsRectEmpty(const SRect& rect) const;
    SRect UsedRectOfBlock(int32_t index) const;
    ZTVBlockGetter BlockGetterFor(const SRect& rect, int32_t mode) const;
    ZTVBlockGetter GetBlockGetter(const SRect& rect, int32_t mode) const { return BlockGetterFor(rect, mode); }

    // Canvas rectangles. keepBlocks 0 empties each touched block first.
    void ClearRect(const SRect& rect, int32_t keepBlocks);
    // A new image for the rectangle holding the old image's blocks of the overlap.
    std::shared_ptr<ZTVOffscreen> RePlace(const SRect& rect, SRect& overlap);
    void Prepare(const SRect& rect, int32_t reset, int32_t force);

    // True when no part of the canvas rectangle is pending.
    bool IsAreaValid(const SRect& rect) const;
    // Ends the pending part of the block holding the canvas pixel; the pixels stay as they are.
    void MarkBlockValid(int32_t x, int32_t y);

    const std::shared_ptr<ZTVOffscreen>& GetImage() const { return m_image; }
    const SRect& GetPlacedRect() const { return m_placed; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

private:
    using BlockKey = std::pair<int32_t, int32_t>;
    BlockKey KeyAt(int32_t x, int32_t y) const;
    void ClearOutside(const SRect& rect, const SRect& inner);

    int32_t m_bytesPerValue;
    int32_t m_channelOrder;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::shared_ptr<ZTVOffscreen> m_image;
    SRect m_placed{0, 0, 0, 0};
    // Canvas-space pending parts of each block, keyed by the block's canvas column and row; the view
    // block jobs of a render mark blocks from several threads.
    mutable std::mutex m_pendingLock;
    std::map<BlockKey, std::vector<SRect>> m_pending;
};

// The rectangle (0, 0, width, height) of a record {x, y, width, height}.
SRect SizeRect(const int32_t record[4]);

// The renderer's per-layer flags.
struct SRenderLayerFlags {
    std::shared_ptr<ZTLayer> layer;
    int32_t firstFlag = 0;
    int32_t secondFlag = 0;
};

class ZTRenderLayerFlagList {
public:
    // Of the first entry of the layer, as 0 or 1; 0 without one.
    int32_t FirstFlagOf(const std::shared_ptr<ZTLayer>& layer) const;
    int32_t SecondFlagOf(const std::shared_ptr<ZTLayer>& layer) const;
    // Outside the list: an empty layer, the flags unchanged.
    void EntryAt(int32_t index, std::shared_ptr<ZTLayer>& layer, int32_t& firstFlag, int32_t& secondFlag) const;

    std::vector<SRenderLayerFlags> entries;
};

} // namespace Zantor
