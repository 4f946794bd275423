#pragma once
// Confines a brush to the closed area under each dab's centre: before a dab is drawn the limiter
// flood-fills, within a square around the centre, the region of a reference image connected to the centre
// that matches the colour there (or passes a kind test), keeps it as a one-bit result mask and answers
// its bounds. The reference is prepared one 256 x 256 block at a time, only where dabs reach, through a
// renderer the reference-layer code supplies. Only the drawer's thread uses a limiter.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "framework/document/brush/BrushAreaMaskKernels.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTBitmap1Bit;
class ZTProgress;
class ZTVOffscreen;

// Renders the reference source into a block of the reference image (reference pixels); 0 on failure. With
// the limiter's kRenderCoverage it also draws into the first coverage image over the same block.
class ZTBrushAreaReferenceRenderer {
public:
    virtual ~ZTBrushAreaReferenceRenderer() = default;
    virtual int32_t RenderBlock(ZTVOffscreen& reference, const SRect& rect) = 0;
    virtual void RenderCoverage(const std::shared_ptr<ZTVOffscreen>&, const SRect&) {}
};

struct SBrushAreaSettings {
    // Handed to the colour-match kernel; kRenderCoverage also renders the first coverage image per block,
    // kGrowDarker lets the area growth cross into darker, more opaque pixels.
    uint32_t flags = 0;
    // 0 compares with the colour under the seed, 1 to 8 are the kind tests.
    int32_t matchMode = 0;
    int32_t tolerance = 0;
    // Positive: passes of region growth; negative: the examined square widens by its magnitude.
    int32_t growth = 0;
    int32_t gapMargin = 0;
    int32_t gapClosing = 0;
    int32_t alphaIsWhite = 0;
    // Pixels of exactly these colours never belong to an area.
    std::vector<ZTRGBColor> colors;
    // 1, 2 or 4 bytes a channel for the colour list.
    int32_t colorWidth = 1;
};

class ZTBrushAreaLimiter {
public:
    static constexpr uint32_t kRenderCoverage = 0x10;
    static constexpr uint32_t kGrowDarker = 0x10000;
    // Block flags.
    static constexpr uint32_t kBlockRendered = 0x1;
    static constexpr uint32_t kBlockMatched = 0x2;
    static constexpr uint32_t kBlockGrown = 0x4;
    static constexpr uint32_t kBlockColorList = 0x8;

    ZTBrushAreaLimiter();
    virtual ~ZTBrushAreaLimiter();

    // reference pixel = image pixel - (offsetX, offsetY); nothing outside limit (image space) is filled.
    void Configure(const std::shared_ptr<ZTVOffscreen>& reference, int32_t offsetX, int32_t offsetY,
                   const std::shared_ptr<ZTBrushAreaReferenceRenderer>& renderer, const SRect& limit,
                   const SBrushAreaSettings& settings);
    void SetProgress(const std::shared_ptr<ZTProgress>& progress) { m_progress = progress; }
    void SetCoverageImages(const std::shared_ptr<ZTVOffscreen>& first, const std::shared_ptr<ZTVOffscreen>& second,
                           int32_t secondX, int32_t secondY, int32_t secondKind);
    void SetProtectedRect(const SRect& rect) { m_protected = rect; }

    // 1 when the dab at (x, y) may be drawn, with the filled region's bounds (image space) in out.
    int32_t Prepare(int32_t x, int32_t y, int32_t extent, SRect& out);

    const std::shared_ptr<ZTBitmap1Bit>& GetResultMask() const { return m_result; }
    int32_t GetMaskOriginX() const { return m_maskX; }
    int32_t GetMaskOriginY() const { return m_maskY; }
    uint32_t GetBlockFlags(int32_t index) const;
    bool IsCancelled() const { return m_cancelled != 0; }
    // The colour picked under the first seed (at the reference's channel width).
    void GetTargetColor(uint32_t& red, uint32_t& green, uint32_t& blue, uint32_t& alpha) const;

private:
    struct SSpan {
        int32_t row, left, right, direction;
    };
    // Mask pixels; 0 when the fill failed.
    int32_t SeedFill(ZTBitmap1Bit& result, const ZTBitmap1Bit& match, int32_t a, int32_t b, int32_t fill,
                     int32_t matchValue, bool prepareBlocks, bool strict, const SRect& bound, SRect& out,
                     int32_t& count);
    // 1 pass, 0 fail, -1 abort the fill.
    int32_t PixelCheck(int32_t x, int32_t y, bool prepareBlocks, bool strict, const SRect& bound);
    int32_t PrepareBlock(int32_t refX, int32_t refY);
    int32_t RenderBlock(int32_t index, const SRect& refRect);
    void PickColor(int32_t refX, int32_t refY);
    int32_t CheckGapSquare(int32_t refX, int32_t refY);
    void ApplyColorList(const SRect& refRect);
    int32_t GrowRegion(SRect& bounds, bool darker, const SRect& bound);
    int32_t CheckCancel();
    bool Fillable(const ZTBitmap1Bit& result, const ZTBitmap1Bit& match, int32_t x, int32_t y, int32_t fill,
                  int32_t matchValue) const;
    SAreaMask RefMask(const std::shared_ptr<ZTBitmap1Bit>& bits) const;

    std::shared_ptr<ZTBrushAreaReferenceRenderer> m_renderer;
    std::deque<SSpan> m_spans;
    std::vector<uint32_t> m_blockFlags;
    std::shared_ptr<ZTProgress> m_progress;
    SBrushAreaSettings m_settings;
    std::shared_ptr<ZTVOffscreen> m_reference;
    int32_t m_refX = 0;
    int32_t m_refY = 0;
    std::shared_ptr<ZTVOffscreen> m_coverage1;
    std::shared_ptr<ZTVOffscreen> m_coverage2;
    int32_t m_coverage2X = 0;
    int32_t m_coverage2Y = 0;
    int32_t m_coverage2Kind = 0;
    SRect m_limit{0, 0, 0, 0};
    uint32_t m_target[4] = {0, 0, 0, 0};
    int32_t m_picked = 0;
    std::shared_ptr<ZTBitmap1Bit> m_result;
    std::shared_ptr<ZTBitmap1Bit> m_match;
    std::shared_ptr<ZTBitmap1Bit> m_grown;
    std::shared_ptr<ZTBitmap1Bit> m_colorList;
    int32_t m_maskX = 0;
    int32_t m_maskY = 0;
    SRect m_protected{0, 0, 0, 0};
    int32_t m_cancelled = 0;
    // The seed of the current fill, for the colour pick.
    int32_t m_seedRefX = 0;
    int32_t m_seedRefY = 0;
};

} // namespace Zantor
