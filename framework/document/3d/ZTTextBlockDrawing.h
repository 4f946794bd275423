#pragma once
// Where a text block's laid-out text sits inside its frame, and the block drawn with its background into a
// target image. Both follow the process-wide text drawing mode that the text layer code sets: 1 and 2 place
// by the block's stored text rectangle, other modes by the bounds its layout reports; only mode 2 draws.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTTextObject;
class ZTVOffscreen;

int32_t GetTextDrawingMode();
void SetTextDrawingMode(int32_t mode);

// An 8-bit colour image of that size whose every pixel holds the colour and alpha; null for an empty size.
std::shared_ptr<ZTVOffscreen> MakeSolidBlock(int32_t width, int32_t height, const ZTRGBColor& color,
                                             const ZTChannel& alpha);

SPoint GetTextBlockDrawOffset(ZTTextObject& block);
// The frame's top-left corner at (x, y), inside limit.
void DrawTextBlock(ZTTextObject& block, const std::shared_ptr<ZTVOffscreen>& target, const SRect& limit, int32_t x,
                   int32_t y);

} // namespace Zantor
