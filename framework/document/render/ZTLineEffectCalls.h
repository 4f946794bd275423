#pragma once
// The line effect's five calls on its line filter, in the effect's own terms: the level-switch line is the
// kernel method, the image-table line the edge-following method, whose histogram is the table that is
// built once per image.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZT2DLT;
class ZTVOffscreen;

// p and q (0..1) are the low and high shares of the magnitudes.
int32_t BuildLineTable(ZT2DLT& table, const std::shared_ptr<ZTVOffscreen>& image, double p, double q);
bool IsLineTableBuilt(const ZT2DLT& table);
// switches in the effect's order: rising to the right, downwards, to the left, upwards.
int32_t LevelSwitchLine(ZT2DLT& table, const std::shared_ptr<ZTVOffscreen>& output,
                        const std::shared_ptr<ZTVOffscreen>& source, const SRect& rect, int32_t level,
                        const int32_t switches[4], int32_t threshold, int32_t mode, uint32_t baseLevel, int32_t flag,
                        int32_t wideMargin);
int32_t ImageTableLine(ZT2DLT& table, const std::shared_ptr<ZTVOffscreen>& output,
                       const std::shared_ptr<ZTVOffscreen>& source, const SRect& rect, int32_t level, double weightB,
                       double weightA, int32_t passThrough, int32_t mode, uint32_t baseLevel, int32_t flag,
                       int32_t wideMargin);
// The alpha-only line image into a destination of another channel order.
void MergeLine(const std::shared_ptr<ZTVOffscreen>& destination, const std::shared_ptr<ZTVOffscreen>& lines,
               const SRect& rect);

} // namespace Zantor
