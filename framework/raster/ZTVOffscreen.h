#pragma once
// The framework's raster image: width x height pixels in a row-major grid of 256 x 256 blocks. A block
// holds its bytes only once written (until then it is absent); its data is the alpha plane followed by
// the colour plane, arranged as the layout record says. Blocks are kept in memory here, outside the
// swap memory.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/raster/ZTVBlockDataLayout.h"

namespace Zantor {

class ZTVOffscreen {
public:
    // A new image of 0 x 0 pixels with the alpha-only layout.
    static std::shared_ptr<ZTVOffscreen> Create();
    virtual ~ZTVOffscreen();
    ZTVOffscreen(const ZTVOffscreen&) = delete;
    ZTVOffscreen& operator=(const ZTVOffscreen&) = delete;

    std::shared_ptr<ZTVOffscreen> GetSharedPointer() const { return m_self.lock(); }

    void InitAlpha(int32_t width, int32_t height, int32_t channelBytes);
    void InitGray(int32_t width, int32_t height, int32_t channelBytes);
    void InitColor(int32_t width, int32_t height, int32_t channelBytes);
    void InitColorKind65(int32_t width, int32_t height, int32_t channelBytes);
    // Orders 1, 17, 33 and 65; any other changes nothing.
    void InitKind(int32_t width, int32_t height, int32_t channelBytes, int32_t channelOrder);
    // Every block absent afterwards.
    void SetSize(int32_t width, int32_t height);
    // Keeps the blocks of the common part, anchored at the top-left.
    bool Resize(int32_t width, int32_t height);

    int32_t GetWidth() const noexcept { return m_width; }
    int32_t GetHeight() const noexcept { return m_height; }
    SRect GetBounds() const noexcept { return SRect{0, 0, m_width, m_height}; }
    int32_t GetChannelOrder() const noexcept { return m_layout.ChannelOrder; }
    int32_t GetChannelDepth() const noexcept { return m_layout.ChannelBytes; }
    const ZTVBlockDataLayout& GetLayout() const noexcept { return m_layout; }

    int32_t GetBlockCount() const noexcept { return m_blocksAcross * m_blocksDown; }
    int32_t GetBlocksAcross() const noexcept { return m_blocksAcross; }
    // -1 outside the image.
    int32_t BlockIndexAt(int32_t x, int32_t y) const noexcept;
    SRect BlockRect(int32_t index) const noexcept;
    bool IsBlockAllocated(int32_t index) const noexcept;

    // The block's data: for writing, an absent block first gets zero-filled data; for reading, null when
    // the block is absent. Null for an index outside the table.
    uint8_t* GetBlockData(int32_t index, bool write, uint8_t* scratch);
    void ReleaseBlockData(int32_t index, bool write);
    // Makes the block absent again.
    void DiscardBlock(int32_t index);

private:
    ZTVOffscreen();
    void SetLayoutWords(int32_t order, int32_t channelBytes, int32_t imageCount, int32_t pixelChannels);
    void RebuildBlocks();

    std::weak_ptr<ZTVOffscreen> m_self;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_blocksAcross = 0;
    int32_t m_blocksDown = 0;
    ZTVBlockDataLayout m_layout;
    std::vector<std::shared_ptr<std::vector<uint8_t>>> m_blocks;  // null while a block is absent
};

// Copies the source rectangle into the destination rectangle, resampling by area when the sizes differ
// (colour averaged with alpha as weight). Both images must have the same channel order and depth.
// Source pixels outside the source image count as transparent. False when nothing could be done.
bool StretchOffscreen(const std::shared_ptr<ZTVOffscreen>& destination, const SRect& destinationRect,
                      const std::shared_ptr<ZTVOffscreen>& source, const SRect& sourceRect, int32_t mode);

} // namespace Zantor
