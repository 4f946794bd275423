#pragma once
// The in-place colour pass of a rectangle of a tiled image, with its record filled from the defaults and
// the caller's words: a preview colour type's conversion, or the alpha cut of a mask colour type alone.
#include <cstdint>

namespace Zantor {

class ZTVOffscreen;
struct SPreviewMaskColorType;
struct SPreviewRenderColorType;

// 0 for a null image, else 1; an index of 0 or -1 converts nothing.
int32_t CompositeOffscreenBlocks(ZTVOffscreen* image, const SPreviewRenderColorType& settings, int32_t left,
                                 int32_t top, int32_t right, int32_t bottom, int32_t opacity);
// At full opacity; a pair whose switch is 0 cuts nothing.
int32_t ThresholdOffscreenAlpha(ZTVOffscreen* image, const SPreviewMaskColorType& pair, int32_t left, int32_t top,
                                int32_t right, int32_t bottom);

} // namespace Zantor
