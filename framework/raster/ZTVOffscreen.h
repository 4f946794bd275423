#pragma once
// The framework's raster image: width x height pixels in a row-major grid of 256 x 256 blocks. A block
// owns its bytes through a block state of the process-wide swap memory, only once written (until then it
// is absent and reads as the initial colour); its data is the alpha plane followed by the colour plane,
// arranged as the layout record says. Pixels are reached through ZTVOffscreenAccessor and ZTVBlockGetter;
// GetBlockData / ReleaseBlockData are the raw fetch beneath them.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/raster/SVOffscreenOpenRect.h"
#include "framework/raster/ZTVBlockDataLayout.h"
#include "framework/raster/ZTVInitColorData.h"
#include "framework/raster/ZTVOffscreenBlock.h"

namespace Zantor {

class ZTDB;
class ZTExportStream;
class ZTImportStream;
class ZTVOffscreenAccessor;
struct SVOffscreenStretchParam;
struct SVOffscreenAffineParam;
struct SBlockRenderColorType;

// A colour at full scale (like a channel value: 8-bit 255 is 0xFFFFFFFF).
struct SVColorValue {
    uint32_t red = 0, green = 0, blue = 0;
};

// An image is also an element of a database-backed file (one row of "Offscreen"), see ZTVOffscreenStore.cpp.
class ZTVOffscreen : public ZTElement {
public:
    // A new image of 0 x 0 pixels with the alpha-only layout and no initial colour.
    static std::shared_ptr<ZTVOffscreen> Create();
    // Empty for an empty source; else a new image sharing the source's blocks (copied on the first write).
    static std::shared_ptr<ZTVOffscreen> Clone(const std::shared_ptr<ZTVOffscreen>& source);
    // A free-standing (never an element) copy that shares the source's blocks: Clone.
    static std::shared_ptr<ZTVOffscreen> CreateSharedCopy(const std::shared_ptr<ZTVOffscreen>& source) {
        return Clone(source);
    }
    virtual ~ZTVOffscreen();
    ZTVOffscreen(const ZTVOffscreen&) = delete;
    ZTVOffscreen& operator=(const ZTVOffscreen&) = delete;

    std::shared_ptr<ZTVOffscreen> GetSharedPointer() const { return m_self.lock(); }
    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

    // ---- Persistence (ZTVOffscreenStore.cpp) ----
    // As Create, but an element of the owner's file when the owner's scheme list is alive.
    static std::shared_ptr<ZTVOffscreen> CreateElement(const std::shared_ptr<ZTElement>& owner);
    // Finds or adds the schemes "Offscreen" and "VOffscreen"; answers "Offscreen".
    static std::shared_ptr<ZTElementScheme> DeclareSchemes(ZTElementSchemeArray& schemes);
    // Empty when the owner has no such image. status: 0, 1 a block record failed its check, 2 no block data.
    static std::shared_ptr<ZTVOffscreen> LoadElement(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                                     uint32_t mainId, int32_t& status);
    void SaveElement(ZTDB& db, bool keep);
    void WriteToStream(ZTExportStream& stream);
    // Lays the image out by what it reads; false on a wrong tag, a negative length or counts that
    // disagree with each other or with the stream.
    bool ReadFromStream(ZTImportStream& stream);
    std::shared_ptr<ZTData> MakeAttributeData(const std::vector<uint32_t>& recordSizes, int32_t storedOneByte);
    void WriteAttribute(ZTExportStream& stream, const std::vector<uint32_t>& recordSizes, int32_t storedOneByte);
    bool ReadAttribute(ZTImportStream& stream, int32_t& blockCount, int32_t& storedOneByte, int64_t& total);
    bool ReadAttributeData(const std::shared_ptr<ZTData>& data, int32_t& blockCount, int32_t& storedOneByte,
                           int64_t& total);
    void WriteBlockData(ZTExportStream& stream, std::vector<uint32_t>& recordSizes, int32_t compressedAhead,
                        int32_t storedOneByte);
    void ReadBlockData(ZTImportStream& stream, int32_t blockCount, int32_t storedOneByte, int64_t total,
                       int32_t& error);
    bool IsLoadedWithoutStatus() const { return m_loadedWithoutStatus != 0; }

    // Layout, initial colour, size and shared blocks of the source.
    void InitAs(const ZTVOffscreen& source);
    // Layout, initial colour and size of the source; every block absent.
    void InitFrom(const ZTVOffscreen& source);
    void InitLike(int32_t width, int32_t height, const ZTVOffscreen& source);
    void SetInitColor(const ZTVInitColorData& color);
    void CopyInitColor(const ZTVOffscreen& source);
    const ZTVInitColorData& GetInitColor() const noexcept { return m_initColor; }

    void InitAlpha(int32_t width, int32_t height, int32_t channelBytes);
    void InitGray(int32_t width, int32_t height, int32_t channelBytes);
    void InitColor(int32_t width, int32_t height, int32_t channelBytes);
    void InitColorKind65(int32_t width, int32_t height, int32_t channelBytes);
    // Orders 1, 17, 33 and 65; any other changes nothing.
    void InitKind(int32_t width, int32_t height, int32_t channelBytes, int32_t channelOrder);
    void InitAlpha1Bit(int32_t width, int32_t height);
    void InitGray1Bit(int32_t width, int32_t height);
    // One-bit layout of order 1 or 17 (answer 0); any other order changes nothing (nonzero).
    int32_t InitBinary(int32_t width, int32_t height, int32_t channelOrder);
    // Sizes come from files too: a size whose block table holds more than kMaxBlockCount blocks or whose
    // blocks hold more than kMaxPixelBytes is refused with ZTAllocException 400 before anything is
    // allocated, by every call that sets a size; the image is then left as it was.
    static constexpr int64_t kMaxBlockCount = int64_t(1) << 22;
    static constexpr int64_t kMaxPixelBytes = int64_t(1) << 40;
    // Whether an image of this size, of channel order 1, 17, 33 or 65, is within those bounds.
    static bool CanHoldSize(int64_t width, int64_t height, int32_t channelOrder, int32_t channelBytes);
    // Every block absent afterwards. Takes no lock and ignores open rectangles.
    void SetSize(int32_t width, int32_t height);
    // Keeps the blocks of the common part, anchored at the top-left; false while a rectangle is open.
    bool Resize(int32_t width, int32_t height);
    // Grows the grid to cover rect (new blocks on the left and top as needed); out = where the old image
    // area lies now. False while a rectangle is open or when the grown size is refused.
    bool GrowToInclude(const SRect& rect, SRect& out);

    int32_t GetWidth() const noexcept { return m_width; }
    int32_t GetHeight() const noexcept { return m_height; }
    SRect GetBounds() const noexcept { return SRect{0, 0, m_width, m_height}; }
    int32_t GetChannelOrder() const noexcept { return m_layout.ChannelOrder; }
    int32_t GetChannelDepth() const noexcept { return m_layout.ChannelBytes; }
    const ZTVBlockDataLayout& GetLayout() const noexcept { return m_layout; }
    bool IsOneBitPerChannel() const noexcept { return m_layout.IsBitmap != 0; }
    // Set when the colour bytes of the pixels carry an alpha byte of their own (clear after construction).
    bool KeepsAlpha() const noexcept { return m_keepsAlpha != 0; }
    void SetKeepsAlpha(bool keeps) noexcept { m_keepsAlpha = keeps ? 1 : 0; }

    int32_t GetBlockCount() const noexcept { return m_blocksAcross * m_blocksDown; }
    int32_t GetBlocksAcross() const noexcept { return m_blocksAcross; }
    int32_t GetBlocksDown() const noexcept { return m_blocksDown; }
    int32_t GetBlockWidth() const noexcept { return m_layout.HorizontalBlockWide; }
    // -1 outside the image.
    int32_t BlockIndexAt(int32_t x, int32_t y) const noexcept;
    // The whole 256 x 256 square, also where it passes the image's edge.
    SRect BlockRect(int32_t index) const noexcept;
    // Widened to whole blocks; negative values round toward minus infinity.
    static SRect BlockAlignedRect(const SRect& rect) noexcept;
    bool IsBlockAllocated(int32_t index) const noexcept;
    bool IsBlockAllocatedAt(int32_t x, int32_t y) const noexcept { return IsBlockAllocated(BlockIndexAt(x, y)); }
    bool IsBlockCompressed(int32_t index) const;
    // Throws std::out_of_range outside the table.
    ZTVOffscreenBlock& BlockAt(int32_t index) { return m_blocks.at(size_t(index)); }
    const ZTVOffscreenBlock& BlockAt(int32_t index) const { return m_blocks.at(size_t(index)); }
    uint32_t GetInitAlpha32() const noexcept { return m_initColor.DoInitialize ? m_initColor.AlphaValue : 0; }
    // The initial alpha at the channel depth.
    uint32_t GetInitAlpha() const noexcept;
    bool HasOpenRects();

    // The block's data. Write: an absent block first gets zero-filled data, then the initial colour when
    // the image initialises blocks; shared data is copied first; null for a layout without block bytes.
    // Read: null for an absent block unless the image initialises blocks and a scratch buffer (one block)
    // is given, which is then filled and returned. Null for an index outside the table. Every answer that
    // is not null and not the scratch buffer is ended by ReleaseBlockData with the same hold.
    uint8_t* GetBlockData(int32_t index, bool write, uint8_t* scratch, ZTVOffscreenBlock::Hold& held);
    void ReleaseBlockData(int32_t index, bool write, ZTVOffscreenBlock::Hold& held);
    // Writes the initial colour into a buffer of one block.
    void FillInitialColor(uint8_t* buffer) const;
    // The destination block takes the source block's data by shared reference.
    static bool ShareBlock(ZTVOffscreen* destination, int32_t destinationIndex, ZTVOffscreen* source,
                           int32_t sourceIndex);
    void FreeAllBlockData();
    // Destroys the block records (the counts stay); nothing while a rectangle is open.
    void ReleaseAllBlocks();
    // Drops the block's data unless another thread has it open.
    void DiscardBlock(int32_t index);

    // The open rectangles of accessors.
    int32_t OpenRect(const ZTVOffscreenAccessor* accessor, int32_t mode, int32_t left, int32_t top, int32_t right,
                     int32_t bottom);
    int32_t OpenAll(const ZTVOffscreenAccessor* accessor, int32_t mode);
    void CloseRects(const ZTVOffscreenAccessor* accessor);
    int32_t IsBlockOpenElsewhere(int32_t index);

    // Update marks of blocks.
    bool MarkBlockUpdated(int32_t index);
    void MarkAllUpdated();
    bool AddUpdateRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void MarkRectUpdated(int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool MarkBlockClean(int32_t index);
    bool MarkBlockCleanAt(int32_t x, int32_t y);
    // A redraw of the block at (x, y) takes its mark first and clears it with that mark: false, and the block
    // stays changed, where an edit marked it meanwhile (or it is open elsewhere).
    uint32_t BlockDirtyMarkAt(int32_t x, int32_t y) const;
    bool MarkBlockCleanAt(int32_t x, int32_t y, uint32_t dirtyMark);
    bool MarkRectClean(int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool IsBlockClean(int32_t index) const;
    bool IsBlockCleanAt(int32_t x, int32_t y) const { return IsBlockClean(BlockIndexAt(x, y)); }
    bool IsRectCleanAt(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    bool IsRectClean(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    // Relative to the image's corner; empty for a clean block or an index outside the table.
    SRect BlockUpdateRect(int32_t index) const;
    void GetUpdateBounds(SRect& out, const SRect* limit) const;
    bool HasChangedBlocks() const;
    void ResetChangeCounts();

    // Bounds of content.
    bool GetDataBounds(SRect& out) const;
    virtual bool GetAlphaBounds(SRect& out, const SRect* limit);
    // The rectangle of the pixels whose alpha is not 0.
    bool GetContentRect(SRect& out);
    bool GetCachedContentRect(SRect& out);
    void InvalidateContentRect();
    // Tight bounds inside rect of the alpha values that differ from value (at the channel depth).
    bool ScanAlphaBounds(SRect& out, const SRect& rect, uint32_t value, bool absentEqual);

    // Rectangle operations: 1 done, 0 refused (null image, write conflict, layout not handled).
    static int32_t FillRect(ZTVOffscreen* image, const SRect& rect, const SVColorValue& color, const uint32_t* alpha);
    // The same with the framework's colour and channel types (anything with GetRed/GetGreen/GetBlue and
    // Get32 at full scale).
    template <class Color, class Channel>
    static int32_t FillRect(ZTVOffscreen* image, const SRect& rect, const Color& color, const Channel* alpha) {
        const SVColorValue value{color.GetRed(), color.GetGreen(), color.GetBlue()};
        const uint32_t a = alpha ? alpha->Get32() : 0;
        return FillRect(image, rect, value, alpha ? &a : nullptr);
    }
    static int32_t ResetRect(ZTVOffscreen* image, const SRect& rect, int32_t toInitial);
    static int32_t ClearRect(ZTVOffscreen* image, const SRect& rect) { return ResetRect(image, rect, 0); }
    static int32_t ResetRectToInitial(ZTVOffscreen* image, const SRect& rect) { return ResetRect(image, rect, 1); }
    static int32_t CopyRect(ZTVOffscreen* destination, int32_t dx, int32_t dy, int32_t width, int32_t height,
                            ZTVOffscreen* source, int32_t sx, int32_t sy, int32_t inkMask);
    static void ConvertPixel(ZTVOffscreenAccessor& destination, ZTVOffscreenAccessor& source, int32_t inkMask);
    static void CopyPixelSameLayout(ZTVOffscreenAccessor& destination, ZTVOffscreenAccessor& source);
    static int32_t HasSameLayout(const ZTVOffscreen* a, const ZTVOffscreen* b);
    static int32_t ShareBlocks(ZTVOffscreen* destination, int32_t dx, int32_t dy, int32_t width, int32_t height,
                               ZTVOffscreen* source, int32_t sx, int32_t sy);
    static int32_t DiscardUniformBlocks(ZTVOffscreen* image);
    static int32_t DiscardBlockIfUniform(ZTVOffscreen* image, int32_t index);
    static int32_t UniformBlockIndex(ZTVOffscreenAccessor& accessor, const SRect& piece, uint32_t value);
    static int32_t ExtendToCover(ZTVOffscreen* image, const SRect& rect, int32_t* changed, SPoint* origin);
    // Resizes to exactly the union of rect and the pixels that hold content (both in its own coordinates),
    // keeping those pixels where they were; shift is the new top-left in the old coordinates.
    static int32_t ExtendToRect(ZTVOffscreen* image, const SRect& rect, int32_t* changed, SPoint* shift);
    static int32_t ExtendPairToCover(ZTVOffscreen* image, ZTVOffscreen* image2, const SRect& rect, int32_t* changed,
                                     SPoint* origin);

    // Compositing of one image onto another, block by block (ZTVOffscreenComposite.cpp). One byte a
    // channel only: images of two or four bytes answer 0 and are left alone. Opacity 0..256 (256 opaque);
    // lock keeps the destination's alpha. Pieces absent from the source are skipped.
    // Destinations of order 17 or 1 through ZTCompositeGray; gray32 is a full-scale channel value.
    static int32_t CompositeGray(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ZTVOffscreen* src,
                                 int32_t sx, int32_t sy, int32_t mode, int32_t opacity, int32_t lock, int32_t useGray,
                                 uint32_t gray32);
    template <class Channel>
    static int32_t CompositeGray(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ZTVOffscreen* src,
                                 int32_t sx, int32_t sy, int32_t mode, int32_t opacity, int32_t lock, int32_t useGray,
                                 const Channel& gray) {
        return CompositeGray(dst, dx, dy, w, h, src, sx, sy, mode, opacity, lock, useGray, uint32_t(gray.Get32()));
    }
    // Destinations of order 33 through ZTBlockRender, with the main and the sub colour when asked.
    // Modes 30, and 37 with a colour, need a source with four-byte colour pixels.
    static int32_t CompositeBlocks(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ZTVOffscreen* src,
                                   int32_t sx, int32_t sy, int32_t mode, int32_t opacity, int32_t lock, int32_t useColor,
                                   const SVColorValue& color, int32_t useSecond, const SVColorValue& second);
    static int32_t CompositePlain(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ZTVOffscreen* src,
                                  int32_t sx, int32_t sy, int32_t mode, int32_t opacity, int32_t lock) {
        return CompositeBlocks(dst, dx, dy, w, h, src, sx, sy, mode, opacity, lock, 0, SVColorValue{}, 0, SVColorValue{});
    }
    template <class Color>
    static int32_t CompositeColored(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                                    ZTVOffscreen* src, int32_t sx, int32_t sy, int32_t mode, int32_t opacity,
                                    int32_t lock, const Color& color) {
        return CompositeBlocks(dst, dx, dy, w, h, src, sx, sy, mode, opacity, lock, 1, ColorValueOf(color), 0,
                               SVColorValue{});
    }
    template <class Color>
    static int32_t CompositeTwoColors(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                                      ZTVOffscreen* src, int32_t sx, int32_t sy, int32_t mode, int32_t opacity,
                                      int32_t lock, const Color& color, const Color& second) {
        return CompositeBlocks(dst, dx, dy, w, h, src, sx, sy, mode, opacity, lock, 1, ColorValueOf(color), 1,
                               ColorValueOf(second));
    }
    // Order 33: CompositePlain; other destinations: CompositeGray without a gray.
    static int32_t Composite(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ZTVOffscreen* src,
                             int32_t sx, int32_t sy, int32_t mode, int32_t opacity, int32_t lock);
    // Order 33: CompositeBlocks with the colour; other destinations: CompositeGray with its luminance.
    static int32_t CompositeWithColor(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                                      ZTVOffscreen* src, int32_t sx, int32_t sy, int32_t mode, int32_t opacity,
                                      int32_t lock, const SVColorValue& color);
    template <class Color>
    static SVColorValue ColorValueOf(const Color& color) {
        return SVColorValue{uint32_t(color.GetRed()), uint32_t(color.GetGreen()), uint32_t(color.GetBlue())};
    }

    // Masks, colour types, tone tables and patterns (ZTVOffscreenMaskOps.cpp); 1 done, 0 refused.
    // An alpha-only mask of the same size and depth from the tones and alphas of a colour or gray image.
    static int32_t MaskFromImage(ZTVOffscreen* mask, ZTVOffscreen* src, const SBlockRenderColorType& record);
    // The gray or monochrome conversion of the rectangle by the record (asMask: by its mask binarise).
    static int32_t ApplyColorType(ZTVOffscreen* image, const SBlockRenderColorType& record, const SRect& rect,
                                  int32_t opacity, int32_t asMask);
    // table: 256 entries of 4 bytes, the fourth byte of each used.
    static int32_t ApplyToneTable(ZTVOffscreen* image, const SRect& rect, const uint8_t* table, int32_t grayColor,
                                  int32_t darkAsAlpha);
    // The image's alpha times the mask's placed at (x, y); alpha 0 outside the placement. Both images of
    // one channel depth.
    static int32_t ApplyMask(ZTVOffscreen* image, ZTVOffscreen* mask, int32_t x, int32_t y);
    // These write blue, green, red of colour destinations of order 33 at one byte; others answer 0.
    // The pattern: square, a power of two from 1 to 256 on a side, four-byte colour at one byte.
    static int32_t FillPatternThroughMask(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                                          ZTVOffscreen* mask, int32_t sx, int32_t sy, ZTVOffscreen* pattern);
    static int32_t InvertColorThroughMask(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                                          ZTVOffscreen* mask, int32_t sx, int32_t sy, const SVColorValue& color);
    template <class Color>
    static int32_t InvertColorThroughMask(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                                          ZTVOffscreen* mask, int32_t sx, int32_t sy, const Color& color) {
        return InvertColorThroughMask(dst, dx, dy, w, h, mask, sx, sy, ColorValueOf(color));
    }
    // The source's alpha as the mask and its colour (four-byte colour at one byte) as the colour.
    static int32_t InvertImageThroughAlpha(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                                           ZTVOffscreen* src, int32_t sx, int32_t sy);

    // Glyph masks (ZTVOffscreenDrawMask.cpp): the mask's alpha is coverage of the colour at 8-bit opacity
    // alpha, drawn at (x, y) of the target inside its bounds and the clip (target pixels). The source
    // rectangle (sx, sy, width, height) is in scaled mask units. fade: the columns near a side where the
    // mask was cut fade out. Alpha-only and gray targets take the coverage into their alpha.
    static void DrawMaskScaled(ZTVOffscreen* target, int32_t x, int32_t y, double scale, ZTVOffscreen* mask,
                               int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t fade,
                               const SVColorValue& color, uint32_t alpha8, const SRect& clip);
    template <class Color, class Channel>
    static void DrawMaskScaled(ZTVOffscreen* target, int32_t x, int32_t y, double scale, ZTVOffscreen* mask,
                               int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t fade,
                               const Color& color, const Channel& alpha, const SRect& clip) {
        DrawMaskScaled(target, x, y, scale, mask, sx, sy, width, height, fade, ColorValueOf(color),
                       uint32_t(alpha.Get8()), clip);
    }
    template <class Color, class Channel>
    static void DrawMask(ZTVOffscreen* target, int32_t x, int32_t y, ZTVOffscreen* mask, int32_t sx, int32_t sy,
                         int32_t width, int32_t height, int32_t fade, const Color& color, const Channel& alpha,
                         const SRect& clip) {
        DrawMaskScaled(target, x, y, 1.0, mask, sx, sy, width, height, fade, ColorValueOf(color),
                       uint32_t(alpha.Get8()), clip);
    }

    // Scaled copies between images of one layout (filters, tiling, flips), the halving and the
    // power-of-two reduction of mipmaps, and copies through an affine matrix; 1 done, 0 refused.
    static int32_t StretchCopy(SVOffscreenStretchParam param);
    static int32_t StretchCopyRect(const std::shared_ptr<ZTVOffscreen>& dst, const SRect& dstRect,
                                   const std::shared_ptr<ZTVOffscreen>& src, const SRect& srcRect, const SRect& limit,
                                   int32_t filter, int32_t flipX, int32_t flipY);
    static int32_t StretchCopyTiled(const std::shared_ptr<ZTVOffscreen>& dst, const SRect& dstRect,
                                    const std::shared_ptr<ZTVOffscreen>& src, const SRect& srcRect, const SRect& limit,
                                    int32_t filter, int32_t tiling, int32_t flipX, int32_t flipY);
    static int32_t StretchCopyNearest(const std::shared_ptr<ZTVOffscreen>& dst, const SRect& dstRect,
                                      const std::shared_ptr<ZTVOffscreen>& src, const SRect& srcRect, int32_t flipX,
                                      int32_t flipY);
    static int32_t StretchCopyTo(const std::shared_ptr<ZTVOffscreen>& dst, const SRect& dstRect,
                                 const std::shared_ptr<ZTVOffscreen>& src, const SRect& srcRect, int32_t filter);
    // When srcRect is not the whole source, no pixel outside it can enter the filters.
    static int32_t StretchCopyIsolated(const std::shared_ptr<ZTVOffscreen>& dst, const SRect& dstRect,
                                       const std::shared_ptr<ZTVOffscreen>& src, const SRect& srcRect, int32_t filter);
    static int32_t Halve(ZTVOffscreen* dst, ZTVOffscreen* src);
    static int32_t ReducePow2(ZTVOffscreen* dst, const SRect& dstRect, ZTVOffscreen* src, double scale);
    static int32_t AffineCopy(const SVOffscreenAffineParam& param);
    static int32_t AffineCopyWithKernel(const SVOffscreenAffineParam& param, int32_t tiling);
    static int32_t AffineCopyGeneral(const SVOffscreenAffineParam& param, int32_t tiling);

protected:
    ZTVOffscreen();
    explicit ZTVOffscreen(const ZTElementConstruction& construction);

private:
    static std::shared_ptr<ZTVOffscreen> MakeElement(const ZTElementConstruction& construction);
    static std::shared_ptr<ZTVOffscreen> LoadLegacyElement(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                                           const std::shared_ptr<ZTElementSchemeArray>& schemes,
                                                           uint32_t mainId);
    // Sets size, block grid and initial colour from stored values; false when they cannot be a layout.
    bool ApplyStoredLayout(int32_t width, int32_t height, int32_t channelOrder, int32_t channelBytes, bool oneBit);

    static ZTVBlockDataLayout ByteLayout(int32_t order, int32_t channelBytes, int32_t imageCount);
    // 0 for a size the bounds hold, else the count (blocks or bytes) that passes its bound.
    static int64_t SizeOverBound(int64_t width, int64_t height, const ZTVBlockDataLayout& layout);
    // Throws ZTAllocException 400 for a size the image refuses.
    static void CheckSize(int64_t width, int64_t height, const ZTVBlockDataLayout& layout);
    // The layout and the size, checked before either is taken.
    void Adopt(const ZTVBlockDataLayout& layout, int32_t width, int32_t height);
    void RebuildBlocks(int32_t across, int32_t down);
    // A table of across x down blocks that takes over the old records, the old (0, 0) at (shiftAcross,
    // shiftDown); what falls outside is dropped.
    void MoveBlockTable(int32_t across, int32_t down, int32_t shiftAcross, int32_t shiftDown);
    // Each block index of the table that the rectangle touches, row by row.
    void ForEachBlockIn(int32_t left, int32_t top, int32_t right, int32_t bottom,
                        const std::function<void(int32_t)>& visit) const;
    // Another thread holds a rectangle over rect open (for writing only, when writeOnly).
    bool IsOpenElsewhere(const SRect& rect, bool writeOnly);
    bool HasOpenWriteRects();
    bool IsValidIndex(int32_t index) const noexcept { return index >= 0 && size_t(index) < m_blocks.size(); }
    // Replaces layout, initial colour, size and blocks by those of the other image, sharing its blocks.
    void TakeOver(const ZTVOffscreen& other);

    std::weak_ptr<ZTVOffscreen> m_self;
    int32_t m_width = 0;
    int32_t m_height = 0;
    SRect m_contentCache{0, 0, 0, 0};
    int32_t m_contentCacheValid = 0;
    int32_t m_blocksAcross = 0;
    int32_t m_blocksDown = 0;
    ZTVBlockDataLayout m_layout;
    ZTVInitColorData m_initColor;
    std::vector<ZTVOffscreenBlock> m_blocks;
    std::vector<SVOffscreenOpenRect> m_openRects;
    ZTCriticalSection m_lock;
    // Loaded from block data without status lists: the next element save writes without the parallel
    // compression pass.
    int32_t m_loadedWithoutStatus = 0;
    int32_t m_keepsAlpha = 0;
};

// The union of rect and content, widened to a grid of 256 pixels anchored at rect's top-left corner.
void SnapToGrid256(const SRect& rect, SRect& out, const SRect& content);

// Copies the source rectangle into the destination rectangle, resampling by area when the sizes differ
// (colour averaged with alpha as weight). Both images must have the same channel order and depth.
// Source pixels outside the source image count as transparent. False when nothing could be done.
bool StretchOffscreen(const std::shared_ptr<ZTVOffscreen>& destination, const SRect& destinationRect,
                      const std::shared_ptr<ZTVOffscreen>& source, const SRect& sourceRect, int32_t mode);

} // namespace Zantor
