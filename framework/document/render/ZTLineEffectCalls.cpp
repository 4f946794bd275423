/*
 * Translates the line effect's argument lists into the settings structures of ZT2DLT and hands
 * back that class's results. BuildLineTable prepares the histogram and IsLineTableBuilt tells
 * whether it is valid. The two line functions fill fresh settings on each call, so only the table
 * itself can carry state from one call to the next.
 */
#include "framework/document/render/ZTLineEffectCalls.h"

#include "framework/document/render/ZT2DLT.h"

namespace Zantor {

int32_t BuildLineTable(ZT2DLT& table, const std::shared_ptr<ZTVOffscreen>& image, double p, double q) {
    // Without an image the table is left as it was and 0 comes back.
    if (!image) return 0;
    return table.PrepareEdgeHistogram(image, p, q, 0);
}

bool IsLineTableBuilt(const ZT2DLT& table) { return table.IsHistogramValid(); }

int32_t LevelSwitchLine(ZT2DLT& table, const std::shared_ptr<ZTVOffscreen>& output,
                        const std::shared_ptr<ZTVOffscreen>& source, const SRect& rect, int32_t level,
                        const int32_t switches[4], int32_t threshold, int32_t mode, uint32_t baseLevel, int32_t flag,
                        int32_t) {
    SLineKernelSettings settings;
    settings.target = output;
    settings.source = source;
    settings.rect = rect;
    settings.reduction = level;
    // The switches are copied index for index, so the caller's order must be the order of enable.
    for (int32_t i = 0; i < 4; ++i) settings.enable[i] = switches[i];
    settings.threshold = threshold;
    settings.areaFlag = mode;
    settings.areaLevel = baseLevel;
    settings.thickness = flag;
    return table.ExtractLinesByKernels(settings);
}

int32_t ImageTableLine(ZT2DLT& table, const std::shared_ptr<ZTVOffscreen>& output,
                       const std::shared_ptr<ZTVOffscreen>& source, const SRect& rect, int32_t level, double weightB,
                       double weightA, int32_t passThrough, int32_t mode, uint32_t baseLevel, int32_t flag,
                       int32_t wideMargin) {
    SLineEdgeSettings settings;
    settings.target = output;
    settings.source = source;
    settings.rect = rect;
    settings.reduction = level;
    // weightB comes first in the argument list and is the low ratio; weightA is the high one.
    // Swapping them at a call site still compiles.
    settings.lowRatio = weightB;
    settings.highRatio = weightA;
    settings.passThrough = passThrough;
    settings.areaFlag = mode;
    settings.areaLevel = baseLevel;
    settings.postPass = wideMargin;
    settings.thickness = flag;
    return table.ExtractEdges(settings);
}

void MergeLine(const std::shared_ptr<ZTVOffscreen>& destination, const std::shared_ptr<ZTVOffscreen>& lines,
               const SRect& rect) {
    ComposeLineImage(destination, nullptr, lines, rect);
}

} // namespace Zantor
