#pragma once
// The mask kind's drawing hooks: a frame's area and outline drawn into a layer's images from its frame
// vector data, only where the images are stale; a comic frame folder's mask and frame-line levels kept in
// step; layers whose pixels cut away or keep what lies below them; and the alpha masking of the
// renderer's block buffer that these share. The hooks run under the layer's lock, taken by their callers.
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTBlockRender;
class ZTLayer;
class ZTMipmap;
class ZTProgress;
class ZTVOffscreen;
class ZTVOffscreenAccessor;

// ---- hooks (type numbers in the mask kind's table) ----
// Type 30: the outline into the render offscreen; type 20: the area into the mask offscreen.
void ComicFrameDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect area, std::shared_ptr<ZTProgress> progress);
void ComicFrameDrawToMaskOffscreen(std::shared_ptr<ZTLayer> layer, SRect area, std::shared_ptr<ZTProgress> progress);
// Type 21: the area into the mask offscreen and the outline into the frame line's base image, over the
// mask's stale part.
void ComicFrameFolderDrawToMaskOffscreen(std::shared_ptr<ZTLayer> layer, SRect area,
                                         std::shared_ptr<ZTProgress> progress);
// Type 10.
void ComicFrameFolderDrawToMaskMipmap(std::shared_ptr<ZTLayer> layer, SRect area, int32_t level);
// Types 10 and 11: the layer's pixels (through its mask) erase or keep what lies below.
void CutBelowSpecialRender(std::shared_ptr<ZTLayer> layer, SRect area, int32_t opacity, ZTVOffscreenAccessor& destination,
                           ZTBlockRender& render, double scale, int32_t mode, uint32_t inClip, uint32_t maskSwitch,
                           std::shared_ptr<ZTMipmap> source);
void KeepBelowSpecialRender(std::shared_ptr<ZTLayer> layer, SRect area, int32_t opacity,
                            ZTVOffscreenAccessor& destination, ZTBlockRender& render, double scale, int32_t mode,
                            uint32_t inClip, uint32_t maskSwitch, std::shared_ptr<ZTMipmap> source);
// Type 12: what lies below is cut to the mask, then the layer is drawn in its drawing colour when enabled.
void ComicFrameSpecialRender(std::shared_ptr<ZTLayer> layer, SRect area, int32_t opacity,
                             ZTVOffscreenAccessor& destination, ZTBlockRender& render, double scale, int32_t mode,
                             uint32_t inClip, uint32_t maskSwitch, std::shared_ptr<ZTMipmap> source);
// Type 14: the folder's composited children (source) through the frame's mask, then the frame line.
void ComicFrameFolderSpecialRender(std::shared_ptr<ZTLayer> layer, SRect area, int32_t opacity,
                                   ZTVOffscreenAccessor& destination, ZTBlockRender& render, double scale,
                                   int32_t mode, uint32_t inClip, uint32_t maskSwitch, std::shared_ptr<ZTMipmap> source);
// Type 40. 0 without a frame-line mipmap; the frame line grows with the mask offscreen.
uint32_t ComicFrameFolderMoveOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t canvasWidth, int32_t canvasHeight,
                                             uint32_t word, uint32_t& changed);
// Type 40. 0 without a frame-line mipmap or mask offscreen, or when either image is open elsewhere; else
// both are refitted together to the canvas and their content.
uint32_t ComicFrameFolderFixOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t canvasWidth, int32_t canvasHeight,
                                            uint32_t& changed, std::shared_ptr<ZTProgress> progress);
// Type 40. 0 without vector data; else the common bound of the objects' bounds united with the area.
uint32_t ComicFrameFolderMaskBoundForLayerMove(std::shared_ptr<ZTLayer> layer, int32_t, int32_t, const SPoint& move,
                                               const SRect& area, const SPoint& grow, SRect& bound);

// ---- shared steps ----
// rect in level pixels; the layer's own draw hook redraws level 0 where stale, then level n is reduced.
void UpdateLayerMipmapLevelRect(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t level, bool mask);
// The level image for the scale (percent) with its origin; rect comes in in canvas pixels of that level and
// goes out in the image's pixels, widened to whole blocks. Null without the mipmap or level.
ZTVOffscreen* PrepareRenderMipmapLevel(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTMipmap>& mipmap,
                                       double scale, SRect* rect, SPoint* origin);
// Null when the mask is not shown or there is no mask mipmap.
ZTVOffscreen* PrepareMaskMipmapLevel(const std::shared_ptr<ZTLayer>& layer, double scale, SRect* rect, SPoint* origin);
// The frame line's and the mask's level images at one level, stale mask blocks carried over to the frame
// line before both are reduced; both stay null without either mipmap.
void PrepareComicFrameLevels(const std::shared_ptr<ZTLayer>& layer, double scale, SRect* rect, SPoint* origin,
                             ZTVOffscreen** line, ZTVOffscreen** mask);
// The common body of types 10 (erase) and 11.
void RenderLayerLevel(const std::shared_ptr<ZTLayer>& layer, const SRect& area, int32_t opacity,
                      ZTVOffscreenAccessor& destination, double scale, uint32_t maskSwitch,
                      const std::shared_ptr<ZTMipmap>& source, bool erase);

// The frame line's preview record and its switch meet the layer's output record: an unset switch takes the
// output; a grey preview meets a monochrome output as monochrome; a colour preview takes the output.
void MergeComicFramePreview(SPreviewColorRecord& preview, uint32_t& usePreview, const SPreviewColorRecord& output);

// ---- alpha masking of an 8-bit destination opened for writing ----
// One destination alpha t under source alpha s at amount a (256 is full).
uint8_t MultiplyAlphaValue(uint8_t t, uint8_t s, int32_t amount, bool erase);
// One destination alpha under the alphas m and o of an image pair.
uint8_t MultiplyAlphaPairValue(uint8_t t, uint8_t m, uint8_t o, int32_t amount, bool erase, bool invert);
// count pixels, strides in bytes.
void MultiplyAlphaRows(uint8_t* destination, int32_t destinationStride, const uint8_t* source, int32_t sourceStride,
                       int32_t count, int32_t amount, bool erase);
void MultiplyAlphaRowsPair(uint8_t* destination, int32_t destinationStride, const uint8_t* first, int32_t firstStride,
                           const uint8_t* second, int32_t secondStride, int32_t count, int32_t amount, bool erase,
                           bool invert);
// The destination's pixels of rect outside inner become transparent, where it holds blocks.
void ClearOutsideRect(ZTVOffscreenAccessor& destination, const SRect& rect, const SRect& inner);
// The source lies at (x, y) in the destination. Without erase, what the source does not cover (blocks
// without data, the area outside it) becomes transparent.
void MultiplyAlphaByImage(ZTVOffscreen* source, ZTVOffscreenAccessor& destination, int32_t amount, const SRect& rect,
                          int32_t x, int32_t y, bool erase);
void MultiplyAlphaByImagePair(ZTVOffscreen* first, ZTVOffscreen* second, ZTVOffscreenAccessor& destination,
                              int32_t amount, const SRect& rect, const SPoint& firstOrigin, const SPoint& secondOrigin,
                              bool erase, bool invert);

} // namespace Zantor
