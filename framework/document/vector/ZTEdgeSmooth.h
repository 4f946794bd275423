#pragma once
// Smoothing of hard stair-step edges: runs of like colour are found along rows, then along columns, and
// the pixels next to each step are blended with the colour across it. The work goes through strips of at
// most 258 rows or columns, so memory stays bounded whatever the image size.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTBitmap;
class ZTVOffscreen;

struct SEdgeSmoothPixel {
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    friend bool operator==(const SEdgeSmoothPixel&, const SEdgeSmoothPixel&) = default;
};

struct SEdgeSmoothRun {
    uint32_t start = 0, end = 0;  // end exclusive
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;  // mean of the run's first and last pixel
};

// One line of a strip: rows (positions left to right) or columns (positions from the bottom upwards).
struct SEdgeSmoothLine {
    const ZTBitmap* bitmap = nullptr;
    bool vertical = false;
    int32_t line = 0;    // image row or column
    int32_t first = 0;   // image coordinate of position 0 along the line (a column's bottom row)
    int32_t length = 0;
};

struct SEdgeSmoothWork {
    std::vector<SEdgeSmoothRun> runTable;  // three line slots of stride records
    std::vector<int32_t> runIndex;         // three line slots of stride entries
    int32_t runCount[3] = {0, 0, 0};
    int32_t stride = 0;
    int32_t layout = 1;
    int32_t channelBytes = 1;
    int32_t lineOriginX = 0, lineOriginY = 0;

    // Layout and channel width only; the tables are sized by Run.
    SEdgeSmoothWork(int32_t layoutCode, int32_t bytes) : layout(layoutCode), channelBytes(bytes) {}

    uint32_t Max() const noexcept;
    bool IsAlphaOnly() const noexcept { return (layout & 0x30) == 0; }
    SEdgeSmoothPixel Empty() const noexcept;
    bool IsUntouched(const SEdgeSmoothPixel& p) const noexcept;

    // Image coordinates, less the line origin; {0, 0, 0, 0} outside; writing outside does nothing.
    SEdgeSmoothPixel ReadPixel(const ZTBitmap& bitmap, int32_t x, int32_t y) const;
    void WritePixel(ZTBitmap& bitmap, int32_t x, int32_t y, const SEdgeSmoothPixel& p) const;
    SEdgeSmoothPixel ReadAt(const SEdgeSmoothLine& line, int32_t position) const;
    void WriteAt(ZTBitmap& bitmap, const SEdgeSmoothLine& line, int32_t position, const SEdgeSmoothPixel& p) const;

    bool IsEdge(const SEdgeSmoothPixel& p, const SEdgeSmoothPixel& q, bool strict) const noexcept;
    SEdgeSmoothPixel BlendPixel(const SEdgeSmoothPixel& p, const SEdgeSmoothPixel& q, double w, double e) const noexcept;
    void SegmentLine(int32_t slot, const SEdgeSmoothLine& line);
    // Lines [firstLine, lastLine) of the strip; the rectangle's own first and last lines bound the context.
    void SmoothLines(bool vertical, const ZTBitmap& source, ZTBitmap& result, ZTBitmap& marker, const SRect& rect,
                     int32_t firstLine, int32_t lastLine);
    SEdgeSmoothPixel CombinePixel(const SEdgeSmoothPixel& p, const SEdgeSmoothPixel& a, const SEdgeSmoothPixel& b,
                                  bool keepAlpha) const noexcept;
    // Over the image rectangle area, all three bitmaps addressed through the line origin.
    void CombinePasses(const ZTBitmap& source, ZTBitmap& result, const ZTBitmap& marker, const SRect& area,
                       bool keepAlpha);
    void Run(ZTVOffscreen& target, ZTVOffscreen& source, const SRect& rect, bool keepAlpha);

private:
    void SmoothRun(const SEdgeSmoothLine& cur, const SEdgeSmoothLine* prev, int32_t prevSlot,
                   const SEdgeSmoothLine* next, int32_t nextSlot, const SEdgeSmoothRun& run, ZTBitmap& result,
                   ZTBitmap& marker);
};

// Nothing for an empty overlap with the target, or images of differing layouts or channel widths.
void SmoothOffscreenEdges(const std::shared_ptr<ZTVOffscreen>& target, const std::shared_ptr<ZTVOffscreen>& source,
                          const SRect& rect, bool keepAlpha);
// The pass over a line image after line extraction: its stair steps smoothed from the copy, alpha free.
void RunLineEdgePass(const std::shared_ptr<ZTVOffscreen>& copy, const std::shared_ptr<ZTVOffscreen>& lines,
                     const SRect& rect);

} // namespace Zantor
