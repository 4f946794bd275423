/*
 * Runs a colour conversion or an alpha cut in place over a rectangle of a tiled image. Both
 * functions begin with a default record, fill in the words that their settings cover and pass it
 * to the same ZTVOffscreen call, so the words they leave out keep their defaults. A null image
 * returns 0 before the settings are read.
 */
#include "framework/document/3d/ZTOffscreenColorPass.h"

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

int32_t CompositeOffscreenBlocks(ZTVOffscreen* image, const SPreviewRenderColorType& settings, int32_t left,
                                 int32_t top, int32_t right, int32_t bottom, int32_t opacity) {
    if (!image) return 0;
    // Words 8 and 9 keep their defaults: the second variant stays off.
    SBlockRenderColorType record;
    record.PreviewColorTypeIndex = settings.index;
    record.PreviewColorTypeBlackChecked = int32_t(settings.black);
    record.PreviewColorTypeWhiteChecked = int32_t(settings.white);
    record.PreviewColorTypeColorToAlpha = int32_t(settings.colorToAlpha);
    record.PreviewColorTypeThresholdImage = settings.imageThreshold;
    record.PreviewColorTypeThresholdAlpha = settings.alphaThreshold;
    record.PreviewColorTypeApplyOpacity = int32_t(settings.applyOpacity);
    record.AlphaThresholdOn = int32_t(settings.mask);
    return ZTVOffscreen::ApplyColorType(image, record, SRect{left, top, right, bottom}, opacity, 0);
}

int32_t ThresholdOffscreenAlpha(ZTVOffscreen* image, const SPreviewMaskColorType& pair, int32_t left, int32_t top,
                                int32_t right, int32_t bottom) {
    if (!image) return 0;
    SBlockRenderColorType record;
    record.PreviewMaskBinarize = int32_t(pair.binarize);
    record.PreviewMaskThreshold = pair.threshold;
    // The conversion words stay at their defaults, so the cut is the only change asked for. Full
    // opacity is 256 on this scale, not 255.
    return ZTVOffscreen::ApplyColorType(image, record, SRect{left, top, right, bottom}, 256, 1);
}

} // namespace Zantor
