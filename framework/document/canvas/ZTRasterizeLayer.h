#pragma once
// The steps of a layer's rasterised copy: its single fill colour, the fill of an image with it, the
// conversion of its pixels to another colour type, and the look the copy takes over from it.
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTCanvas;
class ZTLayer;
class ZTVOffscreen;

// True for a fill layer with a colour (a tone of area kind 2 turns it into its grey, a monochrome fill
// gives black).
bool GetLayerFillColor(const std::shared_ptr<ZTLayer>& layer, ZTRGBColor& color);
// Opaque colour on a colour image, its luma L as grey on a grey one, black at alpha NOT L on a monochrome one.
void FillImageWithLayerColor(ZTVOffscreen& image, const SRect& rect, const ZTRGBColor& color);
// The source rectangle at (sx, sy) converted into the target at (x, y); the source is never changed.
void ConvertLayerPixels(ZTVOffscreen& target, const SLayerColorType& targetType, int32_t x, int32_t y, int32_t width,
                        int32_t height, const std::shared_ptr<ZTVOffscreen>& source, const SLayerColorType& sourceType,
                        int32_t sx, int32_t sy, bool usePreview, const SPreviewRenderColorType& preview,
                        int32_t opacity);
void CopyLayerAppearance(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTLayer>& source, bool preview);
// A layer's own pixels (over transparency, never composited) as a new image-material layer of the canvas
// with its look and name; empty for an adjustment layer or a layer without pixels.
std::shared_ptr<ZTLayer> ConvertToImageLayer(const std::shared_ptr<ZTCanvas>& canvas,
                                             const std::shared_ptr<ZTLayer>& source);
void CopyLightTableReference(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTLayer>& source);

} // namespace Zantor
